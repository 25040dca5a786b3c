/*
 * Builds the hatch commands' messages that carry values, as the counterpart of the fixed texts in
 * the header. Each function only formats its arguments and returns a new string, so showing the
 * message is left to the caller. Names and handles go in as given, except in `unknown_pattern`,
 * which does its own quoting.
 */
#include "engine/cmd/hatch/msg.hpp"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "base/quote.hpp"

namespace brivok_engine::cmd::hatch::msg {

std::string too_many_points(std::size_t max) { return fmt::format("at most {} internal points in one run", max); }

std::string boundary_created(std::size_t count) { return fmt::format("BOUNDARY created {} polyline(s)", count); }

std::string regions_created(std::size_t count) { return fmt::format("{} Region(s) created.", count); }

// With no warnings the text ends right after the colon and space.
std::string nothing_read(std::string_view label, const std::vector<std::string>& warnings) {
    return fmt::format("no hatch pattern could be read from {}: {}", label, fmt::join(warnings, "; "));
}

std::string loaded_from(std::string_view typed, const std::vector<std::string>& names) {
    return fmt::format("{} pattern(s) loaded from {}: {}", names.size(), typed, fmt::join(names, ", "));
}

// The reason has to read on from "its boundary", as `kErased` ("was erased") and `kOpen` do.
std::string detached(std::string_view handle, std::string_view reason) {
    return fmt::format("Hatch {}: its boundary {}; the hatch is no longer associative.", handle, reason);
}

std::string current_pattern(std::string_view pattern, double scale, double degrees) {
    return fmt::format("Current pattern: {}  Scale: {:.4f}  Angle: {:.0f}", pattern, scale, degrees);
}

std::string unknown_available(std::string_view quoted, const std::vector<std::string>& names) {
    return fmt::format("Unknown pattern {}. Available: {}", quoted, fmt::join(names, ", "));
}

std::string analyzing(std::size_t loops) { return fmt::format("Analyzing the selected data... {} loop(s)", loops); }

std::string found(std::size_t objects) { return fmt::format("{} found", objects); }

// The name as given, control characters shown escaped.
std::string unknown_pattern(std::string_view name) {
    // Pass the raw name here; one already quoted, as `unknown_pattern_typed` expects, would be
    // quoted twice.
    return fmt::format("unknown pattern {}", brivok_base::quote::text(name));
}

std::string not_linked(std::string_view handle, std::size_t missing) {
    return fmt::format("Hatch {}: no boundary object found for {} loop(s); it stays non-associative.", handle, missing);
}

std::string too_many_loops(std::size_t cap) { return fmt::format("a hatch with more than {} loops can't be separated", cap); }

std::string unknown_pattern_typed(std::string_view quoted) { return fmt::format("Unknown pattern {}.", quoted); }

std::string created(std::size_t count) { return fmt::format("{} object(s) created.", count); }

}  // namespace brivok_engine::cmd::hatch::msg
