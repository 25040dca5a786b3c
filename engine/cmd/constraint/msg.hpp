// The texts of the parametric constraint commands.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace brivok_engine::cmd::constraints::msg {

inline constexpr std::string_view kTypeRequired = "`type` is required";
inline constexpr std::string_view kH1Required = "`h1` is required";
inline constexpr std::string_view kSelectTwoPoints = "Select two points";
inline constexpr std::string_view kWantCurve = "Select an arc, circle or ellipse";
inline constexpr std::string_view kWantLine = "Select a line or polyline segment";
inline constexpr std::string_view kWantLineOrEllipse = "Select a line, polyline segment or ellipse";
inline constexpr std::string_view kNoActiveDocument = "no active document";
inline constexpr std::string_view kInvalidSelection = "*Invalid selection*";
inline constexpr std::string_view kInvalidKeyword = "Invalid option keyword.";

inline constexpr std::string_view kNoParameters = "No parameters.";
inline constexpr std::string_view kExprRequired = "`expr` or `value` is required";

inline constexpr std::string_view kSelectObjectsOrIds = "select objects (or pass `handles` / `ids`)";


inline constexpr std::string_view kSelectObjects = "select objects (or pass `handles`)";
inline constexpr std::string_view kBadInferValue = "`value` must be 0 or 1";
inline constexpr std::string_view kInferPrompt = "Enter new value for CONSTRAINTINFER";
inline constexpr std::string_view kInferRetry = "Requires an integer between 0 and 1.";

// ---- formatted (msg.cpp); a given name or value is cut as the messages quote one ----
// "unknown constraint type `{}`"
std::string unknown_type(std::string_view type);
// "`{}`: unknown point `{}`"
std::string unknown_point(std::string_view key, std::string_view point);
// "`{}` must be a point name or [x, y]"
std::string not_a_point(std::string_view key);
// "{} needs {} object(s)"
std::string needs(std::string_view kind, std::size_t n);
// "no such object {}"
std::string no_object(std::string_view hex);
// "{} objects cannot be constrained"
std::string cannot_constrain(std::string_view type);
// "cannot use this {} here"
std::string cannot_use(std::string_view type);
// "{} constraint #{} applied."
std::string applied(std::string_view kind, std::uint32_t id);
// "unknown type `{}`"
std::string unknown_dc_type(std::string_view type);
// "{} = {}"
std::string dc_set(std::string_view name, std::string_view expr);
// "{} = {} ({})"
std::string param_line(std::string_view name, std::string_view expr, std::string_view value);
// "`{}` belongs to a dimensional constraint; delete the constraint instead"
std::string belongs_to_constraint(std::string_view name);
// "no parameter `{}`"
std::string no_parameter(std::string_view name);
// "`{}` is used by `{}`"
std::string used_by(std::string_view name, std::string_view user);
// "{} constraint(s) removed"
std::string deleted(std::size_t n);
// "unknown mode `{}`"
std::string unknown_mode(std::string_view mode);
// "{}: {}"
std::string display_mode(std::string_view label, std::string_view mode);
// "{} constraint(s) removed with their objects."
std::string removed(std::size_t n);
// "Constraints could not be satisfied: {}"
std::string unsatisfied(std::string_view why);
// "{} constraint(s) applied to {} object(s)"
std::string auto_applied(std::size_t added, std::size_t objects);
// "CONSTRAINTINFER = {}"
std::string infer_value(int value);

// "`{key}` must be an object handle"
std::string not_an_object(std::string_view key);

}  // namespace brivok_engine::cmd::constraints::msg
