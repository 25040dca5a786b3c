// The autosave settings and the names of the files a desktop host leaves in the autosave folder.
//
// The engine never writes autosave copies or lock files: a host application does, into the
// folder SAVEFILEPATH names, every SAVETIME. The engine only holds the two settings (process-wide)
// and reads the names back:
//
//   copy   {drawing}_{digits}-{hex}_{serial}.sv$   e.g. plan_123-ab12_7.sv$
//   lock   {digits}-{hex}.lock                      e.g. 123-ab12.lock
//
// where {digits}-{hex} names one running instance of the host (1 to 10 decimal digits, 1 to 32
// lower-case hexadecimal digits) and {serial} is a decimal number that fits 64 bits. The grammar
// is strict on purpose: only names that match it are ever deleted (native.hpp).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace brivok_engine::autosave {

// The largest SAVETIME.
inline constexpr std::uint32_t kMaxSavetime = 600;

// SAVETIME: 10 at start; stored as min(value, 600), atomically.
std::uint32_t savetime();
void set_savetime(std::uint32_t value);
// SAVEFILEPATH: empty at start; stored trimmed of white space, under a lock.
std::string savefilepath();
void set_savefilepath(std::string_view text);

struct CopyName {
    std::string_view drawing;   // at least one character; may hold "_" itself
    std::string_view instance;  // "{digits}-{hex}"
    std::uint64_t serial = 0;
};

// The parts of an autosave copy's file name, slices of `name`; none for any other name.
std::optional<CopyName> parse_file_name(std::string_view name);
// The instance of a lock file's name; none for any other name.
std::optional<std::string_view> parse_lock_name(std::string_view name);

}  // namespace brivok_engine::autosave
