// The texts of the group commands: fixed texts here, formatted ones from the factories of
// msg.cpp. Parameter refusals of the typed commands come from the command kit's reader
// (engine/cmd/kit/params.hpp). A name a factory takes is shown cut as the messages quote a
// given value (base/quote.hpp).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace brivok_engine::cmd::groups::msg {

// ---- refusals ----
inline constexpr std::string_view kNoObjects = "no objects to group";
inline constexpr std::string_view kTooMany = "the drawing has too many groups";
inline constexpr std::string_view kNoSuchGroup = "no such group";
inline constexpr std::string_view kNameRequired = "`name` is required";
inline constexpr std::string_view kNewNameRequired = "`newName` is required";
inline constexpr std::string_view kFromRequired = "`from` is required";
inline constexpr std::string_view kToRequired = "`to` is required";
inline constexpr std::string_view kNotInGroup = "the objects are not in a group";
inline constexpr std::string_view kNamesHeld = "`name` must hold group names";
// "\"{name}\" is not a valid group name"
std::string invalid_name(std::string_view name);
// "a group named \"{name}\" already exists"
std::string name_taken(std::string_view name);
// "no group named \"{name}\""
std::string no_group_named(std::string_view name);
// "`{key}`: {value} is not an object handle"
std::string not_a_handle(std::string_view key, std::string_view value);
// "`{key}` must be an array of object handles, got {value}"
std::string not_a_handle_array(std::string_view key, std::string_view value);
// "`name` must be a group name or an array of names, got {value}"
std::string not_names(std::string_view value);
// "`add`: no object with handle {hex}"
std::string no_object_to_add(std::string_view hex);
// "\"{name}\" is not a valid new group name, or a group of that name exists"
std::string invalid_new_name(std::string_view name);
// "unknown option `{option}`"
std::string unknown_option(std::string_view option);
// "`{key}` must be a whole number from 0"
std::string not_a_position(std::string_view key);
// "positions must be within 0-{last}"
std::string positions_within(std::size_t last);

// ---- echoed by the typed faces ----
inline constexpr std::string_view kNoGroups = "No groups defined.";
inline constexpr std::string_view kNotMember = "The object is not a member of any group.";
inline constexpr std::string_view kZeroFound = "0 found";
inline constexpr std::string_view kInvalidOption = "Invalid option.";
inline constexpr std::string_view kInvalidOptionKeyword = "Invalid option keyword.";
inline constexpr std::string_view kNoMatching = "No matching groups found.";
inline constexpr std::string_view kNoneLeft = "The group has no objects left and was deleted.";
inline constexpr std::string_view kReordered = "Group reordered.";
inline constexpr std::string_view kPickstyleRange = "Requires an integer between 0 and 3.";
// "\"{name}\" is not a valid group name."
std::string echo_invalid_name(std::string_view name);
// "A group named \"{name}\" already exists."
std::string echo_name_taken(std::string_view name);
// "No group named \"{name}\"."
std::string echo_no_group_named(std::string_view name);
// "Group {name} ungrouped."
std::string ungrouped(std::string_view name);
// "Group {old} renamed to {name}."
std::string renamed(std::string_view old_name, std::string_view name);
// "Group \"{name}\" created with {n} object(s)." or, unnamed, "Unnamed group {name} created with
// {n} object(s)."
std::string created(std::string_view name, bool unnamed, std::size_t n);
// "Group {name} created with {n} object(s)."
std::string created_plain(std::string_view name, std::size_t n);
// "{n} object(s) added to group {name}."
std::string added_to(std::size_t n, std::string_view name);
// "{n} object(s) removed from group {name}."
std::string removed_from(std::size_t n, std::string_view name);
// "Group {name} has no objects left and was deleted."
std::string deleted(std::string_view name);
// "{n} object(s) added."
std::string added(std::size_t n);
// "{n} object(s) removed."
std::string removed(std::size_t n);
// "{name}: {description, }{n} object(s), selectable|not selectable" (no description: no ", ")
std::string list_line(std::string_view name, std::string_view description, std::size_t n, bool selectable);
// "Requires a whole number between {low} and {high}."
std::string whole_between(std::size_t low, std::size_t high);
// "Group {name} is selectable. Make it unselectable?" or "... is not selectable. Make it
// selectable?"
std::string selectable_question(std::string_view name, bool selectable);
// "Enter the position of the first object to move (0-{last})"
std::string first_position(std::size_t last);
// "Enter the position to move it to (0-{last})"
std::string target_position(std::size_t last);
// "<Group selection on>" or "<Group selection off>"
std::string selection_state(bool on);

}  // namespace brivok_engine::cmd::groups::msg
