// The autosave folder on disk: which copies can be recovered, deleting one, and clearing away
// lock files nobody needs any more.
//
// A copy can be recovered when the instance that wrote it is gone: its lock file is missing or
// has not been written for 300 seconds. Everything here deletes only names that match the strict
// grammar of autosave.hpp, only regular files, and never through a symbolic link; a folder that
// can't be read gives an empty listing. At most 10,000 folder entries are examined per listing.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/json_fwd.hpp"

namespace brivok_engine::autosave::native {

// Folder entries examined per listing, and lock ages (seconds) below which an instance counts
// as running.
inline constexpr std::size_t kMaxEntries = 10000;
inline constexpr double kLiveSeconds = 300;

struct Recoverable {
    std::string path;      // the folder joined with the file name, as text
    // The copy on disk: `path` with the name's own bytes, which differ where the name is not
    // valid text. What opening and discarding act on.
    std::string file;
    std::string drawing;   // the drawing part of the name
    std::uint64_t modified = 0;  // last write, whole seconds since 1970 (0 before)
    std::uint64_t bytes = 0;

    friend bool operator==(const Recoverable&, const Recoverable&) = default;
};

// {"bytes", "drawing", "modified", "path"}
Json to_json(const Recoverable& r);

// Seconds since the instance's lock file in the folder was last written (0 for a time in the
// future); none when it can't be read.
std::optional<double> lock_age(const std::string& folder, std::string_view instance);
// The copies of instances other than `own` whose lock is not live, as regular files; oldest
// first, equal times in path order.
std::vector<Recoverable> recoverable(const std::string& folder, std::string_view own);
// Deletes one autosave copy, named as a listing's `file` names it, and then prunes the locks of
// its folder. Never fails: a refusal or a
// failed deletion is given back as a warning text for the host's log ("autosave: not deleting
// {path}: not an autosave file", "autosave: can't delete {path}: {reason}").
std::optional<std::string> discard(const std::string& path);
// Deletes the lock files of the folder that no copy names and whose instance is not running.
void prune_locks(const std::string& folder);

}  // namespace brivok_engine::autosave::native
