/*
 * Builds the message texts that carry a run-time value, while the fixed texts are constants in the
 * header. Every function fills one format string and returns a new string, with no state between
 * calls. Names, units and expression rests go through quote::text, but takes_args, needs_number,
 * needs_point, convert_required and find_too_long insert their text as given.
 */
#include "engine/cmd/utility/msg.hpp"

#include <fmt/format.h>

#include "base/quote.hpp"

namespace brivok_engine::cmd::utility::msg {

namespace quote = brivok_base::quote;

std::string bad_number(std::string_view text) { return fmt::format("bad number `{}`", quote::text(text)); }
std::string missing(char c) { return fmt::format("missing {}", c); }
std::string unknown_name(std::string_view name) { return fmt::format("unknown name `{}`", quote::text(name)); }
std::string too_many_args(std::string_view name) {
    return fmt::format("too many arguments to `{}`", quote::text(name));
}
std::string unexpected(std::string_view rest) { return fmt::format("unexpected `{}`", quote::text(rest)); }
std::string unknown_function(std::string_view name) {
    return fmt::format("unknown function `{}`", quote::text(name));
}
std::string takes_args(std::string_view name, std::size_t min, std::size_t max) {
    if (min == max) return fmt::format("`{}` takes {} argument(s)", name, min);
    // The escaped bytes are the UTF-8 en dash, so counts 1 and 3 read as 1–3 whatever the encoding
    // of the source.
    return fmt::format("`{}` takes {}\xE2\x80\x93{} argument(s)", name, min, max);
}
std::string needs_number(std::string_view what) { return fmt::format("{} needs a number, not a point", what); }
std::string needs_point(std::string_view what) { return fmt::format("{} needs a point, not a number", what); }
std::string points_needed(std::size_t n) { return fmt::format("{} point(s) are needed", n); }
std::string bad_unit_type(std::string_view type) {
    return fmt::format("unit type must be length, area, volume or angle, got `{}`", quote::text(type));
}
std::string cant_convert(std::string_view from, std::string_view to) {
    return fmt::format("can't convert `{}` to `{}`", quote::text(from), quote::text(to));
}
std::string convert_required(std::string_view key) { return fmt::format("`convert.{}` is required", key); }

// Takes finished texts, not numbers: run_radius_measure formats both figures with
// kit::shown_distance first.
std::string radius(std::string_view r, std::string_view diameter) {
    return fmt::format("Radius = {}\nDiameter = {}", r, diameter);
}
// Rounds for display only: 179.99996 reads 180.0000°, while the command's `angle` value keeps the
// unrounded figure.
std::string angle(double deg) { return fmt::format("Angle = {:.4f}\xC2\xB0", deg); }

std::string matches(std::size_t total, std::size_t objects) {
    return fmt::format("{} match(es) in {} object(s)", total, objects);
}
std::string replacements(std::size_t total, std::size_t objects) {
    return fmt::format("{} replacement(s) in {} object(s)", total, objects);
}

std::string find_too_long(std::string_view handle) {
    // The limit is written into the text, so a different limit needs an edit here too.
    return fmt::format("the replacement would make a text of {} longer than 1000000 bytes", handle);
}

}  // namespace brivok_engine::cmd::utility::msg
