/*
 * Builds the property commands' messages that carry a value: a public function fills one fixed
 * sentence and returns it as a string of its own, so the views passed in need to last only for the
 * call. User-given names, keys and JSON pass through q on the way in, while the words and lists
 * supplied by the calling code go in unchanged. Nothing is shared or remembered between calls, so
 * they can be made in any order. The caller decides what becomes of the text, for example wrapping
 * it in an error with bad.
 */
#include "engine/cmd/props/msg.hpp"

#include <fmt/format.h>

#include "base/quote.hpp"

namespace brivok_engine::cmd::props::msg {

namespace {
// The result is a temporary that lives to the end of the calling return statement, long enough for
// fmt to copy it. Surrounding backticks or double quotes belong to each format string, since some
// messages have none.
std::string q(std::string_view s) { return brivok_base::quote::text(s); }
}  // namespace

// ByLayer and ByBlock never reach this from properties.set, which accepts both before it looks in
// the drawing.
std::string linetype_not_loaded(std::string_view name) {
    return fmt::format("linetype `{}` is not loaded", q(name));
}
std::string no_dim_style(std::string_view name) { return fmt::format("dimension style `{}` not found", q(name)); }
// properties.set answers with this only when a target hatch carries a different pattern; without
// such a hatch the unknown name is passed over.
std::string unknown_pattern(std::string_view name) { return fmt::format("unknown pattern {}", q(name)); }

// Doubled braces are fmt's escape, so the message shows {name: bool} and only the last {} takes a
// value.
std::string properties_kind(std::string_view json) {
    return fmt::format("`properties` must be a list of names or {{name: bool}}, got {}", q(json));
}
std::string properties_name(std::string_view json) { return fmt::format("`properties` holds names, got {}", q(json)); }
std::string properties_flag(std::string_view key) { return fmt::format("`properties.{}` must be true or false", q(key)); }
// The list of known names is inserted as it stands, so it must arrive ready to read.
std::string unknown_property(std::string_view name, std::string_view known) {
    return fmt::format("unknown property `{}` (known: {})", q(name), known);
}
std::string active_settings(std::string_view labels) { return fmt::format("Current active settings: {}", labels); }

std::string text_style_exists(std::string_view name) { return fmt::format("a text style `{}` already exists", q(name)); }
std::string text_style_in_use(std::string_view name) { return fmt::format("text style `{}` is in use", q(name)); }
std::string no_text_style(std::string_view name) { return fmt::format("no text style `{}`", q(name)); }
std::string dim_style_exists(std::string_view name) {
    return fmt::format("a dimension style `{}` already exists", q(name));
}
std::string dim_style_in_use(std::string_view name) { return fmt::format("dimension style `{}` is in use", q(name)); }
std::string no_dimension_style(std::string_view name) { return fmt::format("no dimension style `{}`", q(name)); }

std::string not_in_library(std::string_view name) {
    return fmt::format("linetype `{}` not found in the library", q(name));
}
// Both parameters are string views, so swapped arguments would still compile: the pattern comes
// first, then where it was sought.
std::string no_linetype_matching(std::string_view load, std::string_view source) {
    return fmt::format("no linetype matching `{}` in {}", q(load), q(source));
}
std::string reserved_linetype(std::string_view name) { return fmt::format("{} is a reserved name; not loaded", q(name)); }
std::string invalid_linetype_name(std::string_view name) {
    return fmt::format("{} is not a valid linetype name; not loaded", q(name));
}
std::string missing_text_style(std::string_view linetype, std::string_view style) {
    return fmt::format("{}: text style {} is not in this drawing; its text uses the default style", q(linetype),
                       q(style));
}
std::string current_linetype(std::string_view name) { return fmt::format("Current linetype: \"{}\"", q(name)); }
std::string reload_question(std::string_view name) {
    return fmt::format("Linetype {} is already loaded. Reload it?", q(name));
}
std::string loaded_some(std::string_view piece) { return fmt::format("Linetype(s) {} loaded.", q(piece)); }
std::string already_loaded(std::string_view name) { return fmt::format("Linetype {} is already loaded.", q(name)); }
std::string no_match_in_file(std::string_view names, std::string_view path) {
    return fmt::format("No linetype matching {} in {}.", q(names), q(path));
}
std::string loaded_one(std::string_view name) { return fmt::format("Linetype {} loaded.", q(name)); }
std::string reloaded_one(std::string_view name) { return fmt::format("Linetype {} reloaded.", q(name)); }

std::string fixed_linetype(std::string_view name) { return fmt::format("the {} linetype cannot be renamed", q(name)); }
std::string linetype_exists(std::string_view name) { return fmt::format("a linetype `{}` already exists", q(name)); }
std::string block_exists(std::string_view name) { return fmt::format("a block `{}` already exists", q(name)); }
std::string record_exists(std::string_view name) { return fmt::format("`{}` already exists", q(name)); }
// The word completes the sentence unquoted: "block" gives "no block" followed by the quoted name.
std::string no_record(std::string_view word, std::string_view name) { return fmt::format("no {} `{}`", word, q(name)); }
std::string old_name_prompt(std::string_view kind) { return fmt::format("Enter old {} name", kind); }
std::string new_name_prompt(std::string_view kind) { return fmt::format("Enter new {} name", kind); }
// Only the name is quoted; the kind is a plain noun, as in the prompts above.
std::string no_named(std::string_view kind, std::string_view name) {
    return fmt::format("No {} named \"{}\".", kind, q(name));
}
std::string rename_unavailable(std::string_view kind) { return fmt::format("Renaming a {} is not available yet.", kind); }

}  // namespace brivok_engine::cmd::props::msg
