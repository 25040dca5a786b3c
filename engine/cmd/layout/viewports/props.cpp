// viewport.set: the view scale, view height and centre, display lock, per-viewport frozen layers
// and layer colours of viewports, and the report of the viewports changed.
#include <cmath>

#include "base/ascii.hpp"
#include "base/unicode.hpp"
#include "color/color.hpp"
#include "doc/drawing.hpp"
#include "doc/entity/entity.hpp"
#include "doc/json.hpp"
#include "engine/cmd/kit/answers.hpp"
#include "engine/cmd/kit/command.hpp"
#include "engine/cmd/kit/hand_on.hpp"
#include "engine/cmd/kit/json_answer.hpp"
#include "engine/cmd/layout/layout.hpp"
#include "engine/cmd/layout/msg.hpp"
#include "engine/cmd/layout/viewports/viewports.hpp"
#include "engine/range.hpp"
#include "engine/params.hpp"
#include "engine/session.hpp"

namespace brivok_engine::cmd::layout {

namespace ascii = brivok_base::ascii;
namespace unicode = brivok_base::unicode;
using brivok_color::Color;
using brivok_doc::entity::EntityKind;

namespace {

constexpr std::size_t kMaxNames = 10000;
constexpr std::string_view kViewportSetId = "viewport.set";

struct Edit {
    std::optional<double> scale;
    std::optional<double> view_height;
    std::optional<Vec2> center;
    std::optional<bool> locked;
    std::vector<std::string> freeze;
    std::vector<std::string> thaw;
    std::vector<std::pair<std::string, std::optional<Color>>> colors;

    bool moves_view() const { return scale || view_height || center; }
};

std::expected<std::optional<Color>, EngineError> colour_value(const std::string& layer, const Json& v) {
    if (v.is_null()) return std::nullopt;
    if (v.is_number()) {
        const double n = v.get<double>();
        if (!(n >= 1 && n <= 255) || n != std::floor(n)) return std::unexpected(bad(kViewportSetId, msg::kColourIndex));
        return Color::index(static_cast<std::uint8_t>(n));
    }
    if (v.is_string()) {
        auto c = Color::parse(v.get_ref<const std::string&>());
        if (!c) return std::unexpected(bad(kViewportSetId, msg::bad_colour(layer)));
        if (c->kind() == Color::Kind::ByLayer || c->kind() == Color::Kind::ByBlock) {
            return std::unexpected(bad(kViewportSetId, msg::kLogicalColour));
        }
        return c;
    }
    return std::unexpected(bad(kViewportSetId, msg::kColourValues));
}

// The value as given, null included: a null scale, height or centre is refused, not absent.
std::expected<const Json*, EngineError> given(const kit::Params& p, std::string_view key) {
    return kit::given_or_null(p, key);
}

std::expected<Edit, EngineError> read_edit(const kit::Params& p) {
    Edit edit;
    auto given_scale = given(p, "scale");
    if (!given_scale) return std::unexpected(given_scale.error());
    if (const Json* scale = *given_scale) {
        edit.scale = parse_scale(*scale);
        if (!edit.scale) return std::unexpected(bad(kViewportSetId, msg::kBadScale));
    }
    auto given_height = given(p, "viewHeight");
    if (!given_height) return std::unexpected(given_height.error());
    if (const Json* height = *given_height) {
        if (!height->is_number() || !std::isfinite(height->get<double>()) || !(height->get<double>() > 0)) {
            return std::unexpected(bad(kViewportSetId, msg::kViewHeightPositive));
        }
        edit.view_height = height->get<double>();
        if (*edit.view_height > range::kMaxCoordinate) {
            return std::unexpected(bad(kViewportSetId, range::msg::size_beyond("viewHeight")));
        }
    }
    auto given_center = given(p, "center");
    if (!given_center) return std::unexpected(given_center.error());
    if (const Json* center = *given_center) {
        edit.center = point_value(*center);
        if (!edit.center) return std::unexpected(bad(kViewportSetId, msg::kCenterPoint));
        if (!range::within(*edit.center)) return std::unexpected(bad(kViewportSetId, range::msg::beyond("center")));
    }
    auto locked = p.opt_boolean("locked");
    if (!locked) return std::unexpected(locked.error());
    edit.locked = *locked;
    auto freeze = p.opt_value("freeze");
    if (!freeze) return std::unexpected(freeze.error());
    if (*freeze != nullptr) edit.freeze = layer_list(**freeze);
    auto thaw = p.opt_value("thaw");
    if (!thaw) return std::unexpected(thaw.error());
    if (*thaw != nullptr) edit.thaw = layer_list(**thaw);
    auto given_colors = p.opt_value("colors");
    if (!given_colors) return std::unexpected(given_colors.error());
    if (const Json* colors = *given_colors; colors != nullptr && colors->is_object()) {
        for (const auto& [layer, value] : colors->items()) {
            if (edit.colors.size() == kMaxNames) break;
            auto c = colour_value(layer, value);
            if (!c) return std::unexpected(c.error());
            edit.colors.emplace_back(layer, *c);
        }
    }
    return edit;
}

void apply(Viewport& vp, const Edit& edit) {
    if (edit.scale) {
        const double h = vp.height / *edit.scale;
        if (std::isfinite(h) && h > 0) vp.viewHeight = h;
    }
    if (edit.view_height) vp.viewHeight = *edit.view_height;
    if (edit.center) vp.viewCenter = *edit.center;
    if (edit.locked) vp.locked = *edit.locked;
    for (const std::string& name : edit.freeze) {
        const bool has = std::any_of(vp.frozenLayers.begin(), vp.frozenLayers.end(),
                                     [&](const std::string& f) { return ascii::iequals(f, name); });
        if (!has) vp.frozenLayers.push_back(name);
    }
    for (const std::string& name : edit.thaw) {
        std::erase_if(vp.frozenLayers, [&](const std::string& f) { return ascii::iequals(f, name); });
    }
    for (const auto& [layer, colour] : edit.colors) {
        std::erase_if(vp.layerColors, [&](const auto& pair) { return ascii::iequals(pair.first, layer); });
        if (colour) vp.layerColors.emplace_back(layer, *colour);
    }
}

}  // namespace

std::vector<std::string> layer_list(const Json& value) {
    std::vector<std::string> pieces;
    if (value.is_string()) {
        std::string_view text = value.get_ref<const std::string&>();
        while (true) {
            const std::size_t comma = text.find(',');
            pieces.emplace_back(text.substr(0, comma));
            if (comma == std::string_view::npos) break;
            text.remove_prefix(comma + 1);
        }
    } else if (value.is_array()) {
        for (const Json& v : value) {
            if (v.is_string()) pieces.push_back(v.get<std::string>());
        }
    }
    std::vector<std::string> out;
    for (const std::string& piece : pieces) {
        if (out.size() == kMaxNames) break;
        const std::string_view name = unicode::trim(piece);
        if (!name.empty()) out.emplace_back(name);
    }
    return out;
}

Json viewport_json(Handle handle, const Viewport& vp) {
    Json colours = Json::array();
    for (const auto& [layer, colour] : vp.layerColors) colours.push_back(Json{{"layer", layer}, {"color", colour.name()}});
    return Json{{"center", kit::point({vp.center.x, vp.center.y})},
                {"clip", vp.clip ? Json(vp.clip->hex()) : Json()},
                {"frozenLayers", vp.frozenLayers},
                {"handle", handle.hex()},
                {"height", kit::number(vp.height)},
                {"id", vp.id},
                {"layerColors", std::move(colours)},
                {"locked", vp.locked},
                {"on", vp.on},
                {"scale", kit::number(vp.viewHeight > 0 ? vp.height / vp.viewHeight : 0.0)},
                {"viewCenter", kit::point(vp.viewCenter)},
                {"viewHeight", kit::number(vp.viewHeight)},
                {"width", kit::number(vp.width)}};
}

namespace {

constexpr kit::Param kViewportSetParams[] = {
    kit::handles(),        kit::value("scale"),  kit::value("viewHeight"), kit::value("center"),
    kit::boolean("locked"), kit::value("freeze"), kit::value("thaw"),       kit::value("colors"),
};
// VPLAYER's JSON face is viewport.set: the same entries, those its row leaves out unlisted.
constexpr kit::Param kVplayerParams[] = {
    kit::handles(),
    kit::value("scale").unlisted(),
    kit::value("viewHeight").unlisted(),
    kit::value("center").unlisted(),
    kit::boolean("locked").unlisted(),
    kit::value("freeze"),
    kit::value("thaw"),
    kit::value("colors"),
};

std::expected<Json, EngineError> viewport_set(Session& session, const kit::Params& p) {
    auto state = session.state();
    if (!state) return std::unexpected(state.error());
    auto handles = p.handles();
    if (!handles) return std::unexpected(handles.error());
    auto is_viewport = [&](Handle h) {
        auto e = (*state)->current->entity(h);
        const auto* vp = e ? e->kind.get_if<EntityKind::Type::Viewport>() : nullptr;
        return vp != nullptr && vp->id != 1;
    };
    std::vector<Handle> chosen_vps;
    for (Handle h : *handles) {
        if (is_viewport(h)) chosen_vps.push_back(h);
    }
    auto null_handle = p.given_null("handles");
    if (!null_handle) return std::unexpected(null_handle.error());
    const bool named = p.has("handle") || p.has("handles") || *null_handle;
    if (chosen_vps.empty() && !named) {
        if (auto active = (*state)->active_viewport()) chosen_vps.push_back(active->handle);
    }
    if (chosen_vps.empty()) return std::unexpected(bad(kViewportSetId, msg::kNoViewportGiven));
    auto edit = read_edit(p);
    if (!edit) return std::unexpected(edit.error());

    Json out = Json::array();
    for (Handle h : chosen_vps) {
        auto e = (*state)->current->entity(h);
        const auto* found = e ? e->kind.get_if<EntityKind::Type::Viewport>() : nullptr;
        if (found == nullptr) continue;
        if (found->locked && edit->moves_view() && edit->locked != false) {
            return std::unexpected(bad(kViewportSetId, msg::viewport_locked(h.hex())));
        }
        // A view height from the scale stays within the drawing's range, as a given one must.
        if (edit->scale && !edit->view_height && found->height / *edit->scale > range::kMaxCoordinate) {
            return std::unexpected(bad(kViewportSetId, msg::scale_too_small(h.hex())));
        }
        Viewport vp = *found;
        apply(vp, *edit);
        out.push_back(viewport_json(h, vp));
        auto drawing = session.doc_mut();
        if (!drawing) return std::unexpected(drawing.error());
        auto done = (*drawing)->modify_entity(h, [&](brivok_doc::entity::Entity& target) { target.kind = EntityKind(vp); });
        if (!done) return std::unexpected(bad(kViewportSetId, EngineError::from(done.error()).text()));
    }
    return out;
}

std::expected<kit::Answer, EngineError> run_viewport_set(Session& session, const kit::Params& p) {
    auto r = viewport_set(session, p);
    if (!r) return std::unexpected(r.error());
    return kit::answer_of(*r);
}

}  // namespace

const kit::Register props_commands{
    kit::Command("viewport.set", "Viewport Properties", {.enabled = &has_doc, .undo = true})
        .params(
            "{handle? (default: selected viewports), scale?: paper units per model unit | \"1:50\", viewHeight?, "
            "center?: [x,y], locked?, freeze?: [layer], thaw?: [layer], colors?: {layer: color | null}}")
        .schema(kViewportSetParams)
        .run(&run_viewport_set),
    kit::Command("vplayer", "Viewport Layer Freeze", {.enabled = &has_doc, .undo = true})
        .params(
            "{handle?, freeze?: [layer], thaw?: [layer], colors?: {layer: color (\"red\" | 1..255 | \"r,g,b\") | "
            "null to clear}} (typed: option prompts)")
        .schema(kVplayerParams)
        .machine(&vplayer_machine)
        .run(&run_viewport_set),
};

}  // namespace brivok_engine::cmd::layout
