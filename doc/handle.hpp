// Handle: the unsigned 64-bit identity of an entity or table object. Handles compare, order and
// hash by their number. Text form (DXF handle groups, users): upper-case hexadecimal without
// leading zeros ("2A3"); debug form "Handle(675)"; JSON form the unsigned decimal number.
#pragma once

#include <compare>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/json_sink.hpp"

namespace brivok_doc {

class Handle {
public:
    constexpr Handle() = default;
    constexpr explicit Handle(std::uint64_t value) : value_(value) {}

    constexpr std::uint64_t value() const { return value_; }
    friend constexpr auto operator<=>(Handle, Handle) = default;

    // "0", "FF", "2A3".
    std::string hex() const;
    // "Handle(675)".
    std::string debug() const;
    // Trims white space; then an optional "+" and hexadecimal digits (either case, any number of
    // leading zeros) whose value fits 64 bits. None otherwise.
    static std::optional<Handle> parse_hex(std::string_view text);

    // Handles taken from a file or a handle seed stay at or below this: a larger one is treated
    // as absent (the object gets a fresh handle), so a counter seeded from a file can never come
    // near the end of the 64-bit range and hand out a handle twice.
    static constexpr std::uint64_t kMaxFromFile = std::uint64_t{1} << 48;
    // The handle of a value read from a file, or none when it is above kMaxFromFile.
    static constexpr std::optional<Handle> from_file(std::uint64_t value) {
        if (value > kMaxFromFile) return std::nullopt;
        return Handle(value);
    }

private:
    std::uint64_t value_ = 0;
};

// A handle value that occurs twice among `values`, if any (the smallest such value when the
// values are spread too thinly for a bitmap over their span). Handles come in a few dense runs,
// so a bitmap over their span is small and filled almost in order; others are sorted.
std::optional<std::uint64_t> repeated_handle(std::vector<std::uint64_t> values);
// `repeated_handle` of the runs' values joined in order, the same value named. Whether any value
// repeats is found side by side for a long list, each value's bit set at once in one table; the
// runs are joined only where one does (a refusal), for the same value to be named.
std::optional<std::uint64_t> repeated_handle_in(std::span<const std::span<const std::uint64_t>> runs);

// JSON: the unsigned number; a list of handles is an array of them. Handles hold no doubles.
void serialize(brivok_base::json::Sink& s, Handle h);
void serialize(brivok_base::json::Sink& s, const std::vector<Handle>& handles);

}  // namespace brivok_doc

template <>
struct std::hash<brivok_doc::Handle> {
    std::size_t operator()(brivok_doc::Handle h) const noexcept { return std::hash<std::uint64_t>{}(h.value()); }
};
