/*
 * Formats the group commands' messages, each function building a new string from its arguments
 * alone. Refusals start in lower case and have no full stop, while echoed lines are full
 * sentences, which is why some messages exist in both forms. Names pass through cut() on their way
 * in, except in the listing, which shows them whole. Counts and positions are printed as the
 * caller gives them.
 */
#include "engine/cmd/groups/msg.hpp"

#include <fmt/format.h>

#include "base/quote.hpp"

namespace brivok_engine::cmd::groups::msg {

namespace {

// The single place that decides how a given text is quoted in a message, so a change here reaches
// every factory that calls it.
std::string cut(std::string_view text) { return brivok_base::quote::text(text); }

}  // namespace

std::string invalid_name(std::string_view name) { return fmt::format("\"{}\" is not a valid group name", cut(name)); }
std::string name_taken(std::string_view name) { return fmt::format("a group named \"{}\" already exists", cut(name)); }
std::string no_group_named(std::string_view name) { return fmt::format("no group named \"{}\"", cut(name)); }
// The key and the value go in as they come, without cut(), so any shortening is up to the caller.
// The same holds for not_a_handle_array().
std::string not_a_handle(std::string_view key, std::string_view value) {
    return fmt::format("`{}`: {} is not an object handle", key, value);
}
std::string not_a_handle_array(std::string_view key, std::string_view value) {
    return fmt::format("`{}` must be an array of object handles, got {}", key, value);
}
// Unlike the two handle refusals above, this one cuts the value itself.
std::string not_names(std::string_view value) {
    return fmt::format("`name` must be a group name or an array of names, got {}", cut(value));
}
std::string no_object_to_add(std::string_view hex) { return fmt::format("`add`: no object with handle {}", hex); }
// One text for two causes, because run_groupedit tests validity and a clash with another group in
// a single condition.
std::string invalid_new_name(std::string_view name) {
    return fmt::format("\"{}\" is not a valid new group name, or a group of that name exists", cut(name));
}
std::string unknown_option(std::string_view option) { return fmt::format("unknown option `{}`", cut(option)); }
std::string not_a_position(std::string_view key) { return fmt::format("`{}` must be a whole number from 0", key); }
// Takes the last position, not the count: for five objects the caller passes 4 and the text reads
// 0-4.
std::string positions_within(std::size_t last) { return fmt::format("positions must be within 0-{}", last); }

std::string echo_invalid_name(std::string_view name) {
    return fmt::format("\"{}\" is not a valid group name.", cut(name));
}
std::string echo_name_taken(std::string_view name) {
    return fmt::format("A group named \"{}\" already exists.", cut(name));
}
std::string echo_no_group_named(std::string_view name) {
    return fmt::format("No group named \"{}\".", cut(name));
}
std::string ungrouped(std::string_view name) { return fmt::format("Group {} ungrouped.", cut(name)); }
std::string renamed(std::string_view old_name, std::string_view name) {
    return fmt::format("Group {} renamed to {}.", cut(old_name), cut(name));
}
// The caller says whether the group is unnamed; the name is not inspected here. A name like *A1 is
// then shown without quotation marks, and a chosen name with them.
std::string created(std::string_view name, bool unnamed, std::size_t n) {
    if (unnamed) return fmt::format("Unnamed group {} created with {} object(s).", cut(name), n);
    return fmt::format("Group \"{}\" created with {} object(s).", cut(name), n);
}
// The same report with no quotation marks and no distinction for unnamed groups.
std::string created_plain(std::string_view name, std::size_t n) {
    return fmt::format("Group {} created with {} object(s).", cut(name), n);
}
std::string added_to(std::size_t n, std::string_view name) {
    return fmt::format("{} object(s) added to group {}.", n, cut(name));
}
std::string removed_from(std::size_t n, std::string_view name) {
    return fmt::format("{} object(s) removed from group {}.", n, cut(name));
}
std::string deleted(std::string_view name) {
    return fmt::format("Group {} has no objects left and was deleted.", cut(name));
}
// This and the next are the short forms, for use where the group need not be named.
std::string added(std::size_t n) { return fmt::format("{} object(s) added.", n); }
std::string removed(std::size_t n) { return fmt::format("{} object(s) removed.", n); }
// For the name Walls, the description Outer and 3 objects the line is "Walls: Outer, 3 object(s),
// selectable".
std::string list_line(std::string_view name, std::string_view description, std::size_t n, bool selectable) {
    const std::string_view s = selectable ? "selectable" : "not selectable";
    // The listing shows names and descriptions whole, only made safe to print.
    const std::string shown = brivok_base::quote::path(name);
    // A separate pattern, since an empty description would otherwise leave a stray comma, as in
    // "Walls: , 3 object(s)".
    if (description.empty()) return fmt::format("{}: {} object(s), {}", shown, n, s);
    return fmt::format("{}: {}, {} object(s), {}", shown, brivok_base::quote::path(description), n, s);
}
std::string whole_between(std::size_t low, std::size_t high) {
    return fmt::format("Requires a whole number between {} and {}.", low, high);
}
// States the present setting and asks about the opposite one, so a yes means switching it.
std::string selectable_question(std::string_view name, bool selectable) {
    if (selectable) return fmt::format("Group {} is selectable. Make it unselectable?", cut(name));
    return fmt::format("Group {} is not selectable. Make it selectable?", cut(name));
}
// As in positions_within(), the argument is the highest position and not the number of objects.
std::string first_position(std::size_t last) {
    return fmt::format("Enter the position of the first object to move (0-{})", last);
}
std::string target_position(std::size_t last) { return fmt::format("Enter the position to move it to (0-{})", last); }
std::string selection_state(bool on) { return fmt::format("<Group selection {}>", on ? "on" : "off"); }

}  // namespace brivok_engine::cmd::groups::msg
