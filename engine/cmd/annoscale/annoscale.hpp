// The annotation-scale commands: the drawing's list of named scales (add, delete, reset, list:
// scale_list.cpp), the scales that annotative objects carry (object_scale.cpp), the current scale
// (CANNOSCALE, cannoscale.cpp), ANNORESET and ANNOUPDATE (current.cpp) and whether annotative
// objects of other scales are shown (ANNOALLVISIBLE, visible.cpp). This header holds what those
// files share; the readers of the parameters that take several forms are fields.cpp.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "doc/anno_scale.hpp"
#include "engine/cmd/kit/command.hpp"
#include "engine/doc_fwd.hpp"
#include "engine/error.hpp"
#include "engine/interactive.hpp"
#include "engine/json_fwd.hpp"

namespace brivok_engine::cmd::annoscale {

using brivok_doc::AnnoScale;

// The row fields every annotation-scale command shares.
inline constexpr kit::Defaults kRowDefaults{.enabled = &has_doc, .undo = true};

// The most scales the list, or one object, holds through these commands.
inline constexpr std::size_t kMaxScales = brivok_doc::anno::kMaxScales;

// ---- the scale list ----
// A copy of the listed scale whose name equals the trimmed name (ASCII case ignored); else
// "`{name}` is not in the scale list" under `id`, quoting the name as given.
std::expected<AnnoScale, EngineError> find_scale(const brivok_doc::Drawing& drawing, std::string_view id,
                                                 std::string_view name);
// Appends the scale with its name trimmed, after checking the name, the units, duplicates and the
// list's size; the list is unchanged on failure.
std::expected<void, EngineError> add_to_list(brivok_doc::Drawing& drawing, AnnoScale scale);
// Removes the named scale unless it is the current one or annotative objects carry it.
std::expected<void, EngineError> delete_from_list(brivok_doc::Drawing& drawing, std::string_view name);
// The metric or imperial defaults followed by the used scales that are not among them.
void reset_list(brivok_doc::Drawing& drawing, bool metric);
// The current scale, then every scale annotative objects of model space and the layouts carry,
// each name once, at most 1000.
std::vector<AnnoScale> in_use(const brivok_doc::Drawing& drawing);
// "paper:drawing" (or "paper=drawing" without a colon), both distances above 0.
std::optional<std::pair<double, double>> parse_ratio(std::string_view text);
void echo_list(Session& session);
// Rounded to six decimals, without a fraction when integral and without exponent.
std::string fmt_units(double value);

// ---- parameters of several forms (fields.cpp) ----
// A name or an array of names (each trimmed), refused under `id`; none when absent.
std::expected<std::vector<std::string>, EngineError> names(std::string_view id, const Json* value);
enum class Reset : std::uint8_t { None, Metric, Imperial };
// SCALELISTEDIT's "reset": true (the drawing's measurement, metric when `metric_drawing`),
// "metric" or "imperial"; none when absent or false.
std::expected<Reset, EngineError> reset_value(const Json* value, bool metric_drawing);
// SCALELISTEDIT's "add": {name, ratio | paperUnits + drawingUnits}; none when absent.
std::expected<std::optional<AnnoScale>, EngineError> addition_value(const Json* value);

// ---- scales of annotative objects ----
struct Targets {
    std::vector<Handle> annotative;  // in target order
    std::size_t given = 0;           // targets on unlocked layers, before keeping the annotative
};
// The annotative objects among the given ones; "nothing selected" under `id` when none is given.
std::expected<Targets, EngineError> annotative_targets(Session& session, const std::vector<Handle>& given,
                                                       std::string_view id);
bool add_scale(brivok_doc::Drawing& drawing, Handle h, const AnnoScale& scale);

// ---- the current scale ----
std::expected<void, EngineError> set_current(Session& session, std::string_view name);

// What the machines' text prompts take: a typed text or keyword, trimmed, or Enter as the empty
// text; none for any other input (points, picks), which leaves the prompt as it is.
std::optional<std::string> typed_text(const Input& in);

}  // namespace brivok_engine::cmd::annoscale
