// MATCHPROP's groups, the copy between two objects and the JSON command.
#include "engine/cmd/props/matchprop/matchprop.hpp"

#include <cmath>
#include <string>

#include "base/ascii.hpp"
#include "doc/drawing.hpp"
#include "doc/entity/entity.hpp"
#include "doc/json.hpp"
#include "engine/cmd/kit/answer.hpp"
#include "engine/cmd/kit/command.hpp"
#include "engine/cmd/kit/dim_overrides.hpp"
#include "engine/cmd/kit/entity_layers.hpp"
#include "engine/cmd/kit/object_edit.hpp"
#include "engine/cmd/kit/params.hpp"
#include "engine/cmd/kit/table_recalc.hpp"
#include "engine/cmd/props/msg.hpp"
#include "engine/command.hpp"
#include "engine/params.hpp"
#include "engine/session.hpp"

namespace brivok_engine::cmd::props::matchprop {

namespace {

namespace ascii = brivok_base::ascii;
namespace ent = brivok_doc::entity;
using Type = ent::EntityKind::Type;

constexpr std::string_view kId = "matchprop";

// The group indexes, in the order of kFields.
enum Group : std::size_t {
    kColor, kLayer, kLinetype, kLtscale, kLineweight, kTransparency, kThickness, kPlotStyle,
    kDimension, kText, kHatch, kPolyline, kViewport, kTable, kMultileader,
};

std::string known_names() {
    std::string out;
    for (const auto& f : kFields) {
        if (!out.empty()) out += ", ";
        out += f.json;
    }
    return out;
}

void copy_common(const ent::Common& s, ent::Common& d, const MatchProps& g) {
    if (g.has(kColor)) d.color = s.color;
    if (g.has(kLayer)) d.layer = s.layer;
    if (g.has(kLinetype)) d.linetype = s.linetype;
    if (g.has(kLtscale)) d.ltscale = s.ltscale;
    if (g.has(kLineweight)) d.lineweight = s.lineweight;
    if (g.has(kTransparency)) d.transparency = s.transparency;
    if (g.has(kThickness)) d.thickness = s.thickness;
    if (g.has(kPlotStyle)) d.plotStyle = s.plotStyle;
}

// Text and multiline text share a style and a height; two texts also share the width factor
// and the oblique angle.
void copy_text(const ent::EntityKind& s, ent::EntityKind& d) {
    const auto* st = s.get_if<Type::Text>();
    const auto* sm = s.get_if<Type::MText>();
    if (st == nullptr && sm == nullptr) return;
    const std::string& style = st != nullptr ? st->style : sm->style;
    const double height = st != nullptr ? st->height : sm->height;
    if (auto* dt = d.get_if<Type::Text>()) {
        dt->style = style;
        dt->height = height;
        if (st != nullptr) {
            dt->widthFactor = st->widthFactor;
            dt->oblique = st->oblique;
        }
    } else if (auto* dm = d.get_if<Type::MText>()) {
        dm->style = style;
        dm->height = height;
    }
}

void copy_kind(const ent::EntityKind& s, ent::EntityKind& d, const MatchProps& g) {
    if (g.has(kDimension)) {
        if (const auto* sd = s.get_if<Type::Dimension>()) {
            auto* dd = d.get_if<Type::Dimension>();
            if (dd != nullptr && (dd->style != sd->style || !(dd->overrides == sd->overrides))) {
                dd->style = sd->style;
                dd->overrides = sd->overrides;
                dd->block.reset();  // drawn again with the new style
            }
        } else if (const auto* sl = s.get_if<Type::Leader>()) {
            if (auto* dl = d.get_if<Type::Leader>()) dl->style = sl->style;
        }
    }
    if (g.has(kText)) copy_text(s, d);
    if (g.has(kHatch)) {
        const auto* sh = s.get_if<Type::Hatch>();
        if (auto* dh = d.get_if<Type::Hatch>(); sh != nullptr && dh != nullptr) {
            dh->pattern = sh->pattern;
            dh->solid = sh->solid;
            dh->scale = sh->scale;
            dh->angle = sh->angle;
            dh->gradient = sh->gradient;
            dh->patternLines = sh->patternLines;
        }
    }
    if (g.has(kPolyline)) {
        const auto* sp = s.get_if<Type::LwPolyline>();
        if (auto* dp = d.get_if<Type::LwPolyline>(); sp != nullptr && dp != nullptr) {
            dp->plinegen = sp->plinegen;
            // A width of 0 is no width to give: the destination's own vertex widths stay.
            if (sp->const_width > 0.0) {
                kit::set_global_width(*dp, sp->const_width);
            } else {
                dp->const_width = sp->const_width;
            }
        }
    }
    if (g.has(kViewport)) {
        const auto* sv = s.get_if<Type::Viewport>();
        if (auto* dv = d.get_if<Type::Viewport>(); sv != nullptr && dv != nullptr) {
            dv->locked = sv->locked;
            if (sv->height > 0.0 && dv->height > 0.0) {
                const double ratio = sv->viewHeight / sv->height;
                if (std::isfinite(ratio) && ratio > 0.0) dv->viewHeight = dv->height * ratio;
            }
        }
    }
    if (g.has(kTable)) {
        const auto* st = s.get_if<Type::Table>();
        if (auto* dt = d.get_if<Type::Table>(); st != nullptr && dt != nullptr) dt->style = st->style;
    }
    if (g.has(kMultileader)) {
        const auto* sm = s.get_if<Type::MLeader>();
        if (auto* dm = d.get_if<Type::MLeader>(); sm != nullptr && dm != nullptr) {
            dm->style = sm->style;
            dm->set_dogleg(sm->dogleg);
            dm->arrowSize = sm->arrowSize;
            dm->spline = sm->spline;
        }
    }
}

// The handles of a value read as cmd::targets reads `key`.
std::expected<std::vector<Handle>, EngineError> handles_of(const Session& session, std::string_view key,
                                                           const Json& value) {
    return cmd::targets(session, Json{{std::string(key), value}});
}

}  // namespace

std::expected<MatchProps, EngineError> MatchProps::from_json(const Json& value) {
    MatchProps out;
    if (value.is_array()) {
        out.set_all(false);
        for (const Json& name : value) {
            if (!name.is_string()) return std::unexpected(bad(kId, msg::properties_name(name.dump())));
            if (!out.set(name.get_ref<const std::string&>(), true)) {
                return std::unexpected(bad(kId, msg::unknown_property(name.get_ref<const std::string&>(), known_names())));
            }
        }
        return out;
    }
    if (value.is_object()) {
        for (const auto& [key, flag] : value.items()) {
            if (!flag.is_boolean()) return std::unexpected(bad(kId, msg::properties_flag(key)));
            if (!out.set(key, flag.get<bool>())) return std::unexpected(bad(kId, msg::unknown_property(key, known_names())));
        }
        return out;
    }
    return std::unexpected(bad(kId, msg::properties_kind(value.dump())));
}

std::optional<std::size_t> MatchProps::index_of(std::string_view name) {
    for (std::size_t i = 0; i < kFields.size(); ++i) {
        if (ascii::iequals(kFields[i].json, name) || ascii::iequals(kFields[i].keyword, name)) return i;
    }
    return std::nullopt;
}

bool MatchProps::set(std::string_view name, bool flag) {
    const auto i = index_of(name);
    if (i) on[*i] = flag;
    return i.has_value();
}

void copy_props(const ent::Entity& source, ent::Entity& destination, const MatchProps& groups) {
    copy_common(source.common, destination.common, groups);
    copy_kind(source.kind, destination.kind, groups);
}

std::expected<std::size_t, EngineError> match_onto(Session& session, Handle source,
                                                   const std::vector<Handle>& destinations, const MatchProps& groups) {
    auto doc = session.doc();
    if (!doc) return std::unexpected(doc.error());
    const auto found = (*doc)->entity(source);
    if (!found) return std::unexpected(bad(kId, msg::kNoSource));
    // A copy: changing destinations never changes what is applied.
    const ent::Entity src = *found;
    std::vector<Handle> chosen;
    for (Handle h : destinations) {
        if (h == source) continue;
        const auto target = (*doc)->entity(h);
        if (!target) continue;
        if ((*doc)->on_locked_layer(*target)) continue;
        chosen.push_back(h);
    }
    const bool new_layer = groups.has(kLayer) && (*doc)->layer(src.common.layer) == nullptr;
    // Nothing to write: the drawing is not taken for writing, so no empty undo step is recorded.
    if (chosen.empty() && !new_layer) return 0;
    auto d = session.doc_mut();
    if (!d) return std::unexpected(d.error());
    if (new_layer) (*d)->ensure_layer(src.common.layer);
    // A destination that already has every property matched is not counted.
    std::size_t changed = 0;
    for (Handle h : chosen) {
        const brivok_doc::Drawing& drawing = **d;
        auto done = (*d)->modify_entity_changed(h, [&](ent::Entity& e) {
            const std::string was = e.common.layer;
            copy_props(src, e, groups);
            kit::layers::moved_from(drawing, e, was);
            // A dimension of another style puts its text where that style draws it.
            if (auto* dim = e.kind.get_if<Type::Dimension>(); dim != nullptr && groups.has(kDimension)) {
                kit::settle_dim_text(drawing, e, *dim);
            }
            // A table of another style shows its formula results in that style's formats.
            if (auto* t = e.kind.get_if<Type::Table>(); t != nullptr && groups.has(kTable)) {
                if (const kit::TableFormulasFn recalc = kit::table_formulas()) recalc(drawing, *t);
            }
        });
        if (!done) return std::unexpected(EngineError::from(done.error()));
        if (*done) ++changed;
    }
    return changed;
}

namespace {

// `source` and `targets` are read as the handle lists of other commands are; `properties` is a
// list of names or an object of flags, read by MatchProps.
constexpr kit::Param kMatchpropParams[] = {kit::value("source").required().described("object handle"),
                                           kit::value("targets"), kit::value("properties")};

std::expected<kit::Answer, EngineError> run_matchprop(Session& session, const kit::Params& p) {
    const auto source_value = p.given_value("source");
    if (!source_value) return std::unexpected(source_value.error());
    const auto sources = handles_of(session, "handle", **source_value);
    if (!sources) return std::unexpected(sources.error());
    if (sources->empty()) return std::unexpected(p.bad(msg::kSourceEmpty));
    const auto targets_value = p.opt_value("targets");
    if (!targets_value) return std::unexpected(targets_value.error());
    const auto targets = *targets_value != nullptr ? handles_of(session, "handles", **targets_value)
                                                   : std::expected<std::vector<Handle>, EngineError>(session.selection());
    if (!targets) return std::unexpected(targets.error());
    const auto properties = p.opt_value("properties");
    if (!properties) return std::unexpected(properties.error());
    MatchProps groups;
    if (*properties != nullptr) {
        auto read = MatchProps::from_json(**properties);
        if (!read) return std::unexpected(read.error());
        groups = *read;
    }
    const auto changed = match_onto(session, sources->front(), *targets, groups);
    if (!changed) return std::unexpected(changed.error());
    kit::Answer a = kit::Answer::object();
    a.set("changed", *changed);
    return a;
}

}  // namespace

// Defined with the typed face.
MachineResult matchprop_machine(Session& session);

const kit::Register matchprop_commands{
    kit::Command("matchprop", "Match Properties", {.enabled = &has_doc, .undo = true})
        .menu({"Modify", "Match Properties"})
        .aliases({"ma", "painter"})
        .params(
            "{source, targets?: [hex] (default: selection), properties?: [name] | {name: bool} (default: all; names: "
            "color, layer, linetype, ltscale, lineweight, transparency, thickness, plotStyle, dimension, text, hatch, "
            "polyline, viewport, table, multileader)} → {changed}")
        .machine(&matchprop_machine)
        .schema(kMatchpropParams)
        .run(&run_matchprop),
};

}  // namespace brivok_engine::cmd::props::matchprop
