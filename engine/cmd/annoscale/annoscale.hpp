// The annotation-scale commands: the drawing's list of named scales (add, delete, reset, list),
// the scales that annotative objects carry, the current scale (CANNOSCALE) and whether annotative
// objects of other scales are shown (ANNOALLVISIBLE).
#pragma once

#include <cstddef>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "doc/anno_scale.hpp"
#include "engine/command.hpp"
#include "engine/doc_fwd.hpp"
#include "engine/error.hpp"
#include "engine/interactive.hpp"
#include "engine/json_fwd.hpp"

namespace brivok_engine::sysvars {
struct TableVar;
}

namespace brivok_engine::cmd::annoscale {

using brivok_doc::AnnoScale;

// The most scales the list, or one object, holds through these commands.
inline constexpr std::size_t kMaxScales = 1000;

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
// A name or an array of names (each trimmed); null or missing gives none.
std::expected<std::vector<std::string>, EngineError> names(std::string_view id, const Json* value);
Json scale_json(const AnnoScale& scale);
// {"scales": [...], "current": name}
Json list_json(const brivok_doc::Drawing& drawing);
void echo_list(Session& session);
// Rounded to six decimals, without a fraction when integral and without exponent.
std::string fmt_units(double value);

// ---- scales of annotative objects ----
struct Targets {
    std::vector<Handle> annotative;  // in target order
    std::size_t given = 0;           // targets before filtering
};
std::expected<Targets, EngineError> annotative_targets(Session& session, const Json& params, std::string_view id);
bool add_scale(brivok_doc::Drawing& drawing, Handle h, const AnnoScale& scale);
enum class Removal : std::uint8_t { NotCarried, Refused, Removed };
Removal remove_scale(brivok_doc::Drawing& drawing, Handle h, std::string_view name);
Json objects_json(const brivok_doc::Drawing& drawing, const std::vector<Handle>& handles);

// ---- the current scale ----
std::expected<void, EngineError> set_current(Session& session, std::string_view name);
enum class Visibility : std::uint8_t { CurrentOnly, All, Toggle };
std::expected<Json, EngineError> set_all_visible(Session& session, Visibility mode);

// ---- run functions and machines ----
std::expected<Json, EngineError> run_scalelistedit(Session& session, const Json& params);
std::expected<Json, EngineError> run_objectscale(Session& session, const Json& params);
std::expected<Json, EngineError> run_add_current(Session& session, const Json& params);
std::expected<Json, EngineError> run_remove_current(Session& session, const Json& params);
std::expected<Json, EngineError> run_annoreset(Session& session, const Json& params);
std::expected<Json, EngineError> run_annoupdate(Session& session, const Json& params);
std::expected<Json, EngineError> run_visible_current(Session& session, const Json& params);
std::expected<Json, EngineError> run_visible_all(Session& session, const Json& params);
std::expected<Json, EngineError> run_visible_toggle(Session& session, const Json& params);

MachineResult scalelist_machine(Session& session);
MachineResult objectscale_machine(Session& session);
MachineResult add_current_machine(Session& session);
MachineResult remove_current_machine(Session& session);
MachineResult annoreset_machine(Session& session);
MachineResult annoupdate_machine(Session& session);

// What the machines' text prompts take: a typed text or keyword, trimmed, or Enter as the empty
// text; none for any other input (points, picks), which leaves the prompt as it is.
std::optional<std::string> typed_text(const Input& in);

// CANNOSCALE, set through `set_current`.
sysvars::TableVar cannoscale_variable();

}  // namespace brivok_engine::cmd::annoscale
