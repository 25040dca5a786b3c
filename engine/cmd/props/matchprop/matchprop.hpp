// MATCHPROP: copies chosen groups of properties from one source object onto others. Eight groups
// of common properties apply to every object; seven kind groups apply only between kinds that
// share the properties (text and multiline text, two hatches, two polylines ...).
#pragma once

#include <array>
#include <cstddef>
#include <expected>
#include <optional>
#include <string_view>
#include <vector>

#include "engine/doc_fwd.hpp"
#include "engine/error.hpp"
#include "engine/json_fwd.hpp"

namespace brivok_doc::entity {
struct Entity;
}

namespace brivok_engine {
class Session;
}

namespace brivok_engine::cmd::props::matchprop {

// One property group: its keyword (capitals are its abbreviation), its JSON name and the label
// the settings echo shows.
struct Field {
    std::string_view keyword;
    std::string_view json;
    std::string_view label;
};

// The groups in their fixed order; MatchProps keeps one flag per row.
inline constexpr std::array<Field, 15> kFields{{
    {"Color", "color", "Color"},
    {"LAyer", "layer", "Layer"},
    {"LType", "linetype", "Ltype"},
    {"LTScale", "ltscale", "Ltscale"},
    {"LWeight", "lineweight", "Lineweight"},
    {"TRansparency", "transparency", "Transparency"},
    {"THickness", "thickness", "Thickness"},
    {"PLotstyle", "plotStyle", "PlotStyle"},
    {"DImension", "dimension", "Dim"},
    {"TExt", "text", "Text"},
    {"Hatch", "hatch", "Hatch"},
    {"POlyline", "polyline", "Polyline"},
    {"Viewport", "viewport", "Viewport"},
    {"TAble", "table", "Table"},
    {"Multileader", "multileader", "Multileader"},
}};

// Which groups are copied; every one by default.
struct MatchProps {
    std::array<bool, kFields.size()> on{true, true, true, true, true, true, true, true,
                                        true, true, true, true, true, true, true};

    // The "properties" parameter: a list of names switches on exactly those; an object
    // {name: bool} starts from all on. Refusals are parameter failures of `matchprop`.
    static std::expected<MatchProps, EngineError> from_json(const Json& value);
    // The first group whose JSON name or keyword equals the name, ASCII case ignored.
    static std::optional<std::size_t> index_of(std::string_view name);
    // Sets the group `index_of` finds; false when it finds none.
    bool set(std::string_view name, bool flag);
    void set_all(bool flag) { on.fill(flag); }
    bool has(std::size_t index) const { return on[index]; }
};

// Copies the groups that are on from the source onto the destination.
void copy_props(const brivok_doc::entity::Entity& source, brivok_doc::entity::Entity& destination,
                const MatchProps& groups);

// Applies the source's groups to each destination of model space or a layout, skipping the
// source itself, handles nothing holds and objects on locked layers; the number changed.
std::expected<std::size_t, EngineError> match_onto(Session& session, Handle source,
                                                   const std::vector<Handle>& destinations, const MatchProps& groups);

}  // namespace brivok_engine::cmd::props::matchprop
