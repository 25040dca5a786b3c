#include "engine/cmd/kit/dim_overrides.hpp"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <vector>

#include <fmt/format.h>

#include "base/quote.hpp"
#include "doc/anno.hpp"
#include "doc/dim_style.hpp"
#include "doc/dim_vars.hpp"
#include "doc/drawing.hpp"
#include "doc/entity/entity.hpp"
#include "doc/json.hpp"
#include "engine/cmd/kit/dim_style.hpp"
#include "engine/cmd/kit/locks.hpp"
#include "engine/command.hpp"
#include "engine/params.hpp"
#include "engine/session.hpp"
#include "render/dim/arrowhead.hpp"
#include "render/dim/dimension.hpp"

namespace brivok_engine::cmd::kit {

namespace {

using brivok_doc::tables::DimStyle;

void settle_drawn(const brivok_doc::entity::Dimension& drawn, brivok_doc::entity::Dimension& dimension,
                  const brivok_doc::Drawing& drawing) {
    const brivok_geom::Vec2 at = brivok_render::dimension_in(drawing, drawn).text_pos;
    if (std::isfinite(at.x) && std::isfinite(at.y)) dimension.textMid = at.to3();
}

}  // namespace

void settle_dim_text(const brivok_doc::Drawing& drawing, brivok_doc::entity::Dimension& dimension, double scale) {
    if (dimension.userTextPos) return;
    // Drawn as an annotative one is drawn at its scale: with the scale as its own override.
    brivok_doc::entity::Dimension drawn = dimension;
    drawn.overrides.edit()["scale"] = scale;
    settle_drawn(drawn, dimension, drawing);
}

void settle_dim_text(const brivok_doc::Drawing& drawing, const brivok_doc::entity::Entity& stored,
                     brivok_doc::entity::Dimension& dimension) {
    if (dimension.userTextPos) return;
    if (brivok_doc::anno::is_annotative(stored)) {
        settle_dim_text(drawing, dimension, drawn_scale(drawing, stored));
        return;
    }
    settle_drawn(dimension, dimension, drawing);
}

void settle_dim_texts(brivok_doc::Drawing& drawing, std::span<const Handle> handles) {
    namespace ent = brivok_doc::entity;
    for (Handle h : handles) {
        const auto e = drawing.entity(h);
        const auto* dim = e ? e->kind.get_if<ent::EntityKind::Type::Dimension>() : nullptr;
        if (dim == nullptr || dim->userTextPos) continue;
        ent::Dimension settled = *dim;
        settle_dim_text(drawing, *e, settled);
        if (settled.textMid == dim->textMid) continue;
        (void)drawing.modify_entity(h, [&](ent::Entity& x) { x.kind = ent::EntityKind(std::move(settled)); });
    }
}

void redrawn(const brivok_doc::Drawing& drawing, const brivok_doc::entity::Entity& stored,
             brivok_doc::entity::Dimension& dimension) {
    dimension.block.reset();
    settle_dim_text(drawing, stored, dimension);
}

void redrawn(const brivok_doc::Drawing& drawing, const brivok_doc::entity::Entity& stored,
             brivok_doc::entity::Dimension& dimension, const brivok_doc::entity::Dimension& was) {
    redrawn(drawing, stored, dimension);
    dimension.block = was.block;
    if (dimension != was) dimension.block.reset();
}

Json without_keys(const Json& params, std::initializer_list<std::string_view> keys) {
    Json out = Json::object();
    if (!params.is_object()) return out;
    for (const auto& [key, value] : params.items()) {
        bool skip = false;
        for (std::string_view k : keys) skip = skip || key == k;
        if (!skip) out[key] = value;
    }
    return out;
}

std::string dim_msg::no_valid_variables(const std::vector<std::string>& ignored) {
    std::string keys;
    for (const std::string& k : ignored) keys += (keys.empty() ? "" : ", ") + brivok_base::quote::text(k);
    return fmt::format("no valid dimension variables given (ignored: {})", keys);
}

std::vector<std::string> apply_held(const brivok_doc::Drawing& drawing, DimStyle& style, const Json& fields) {
    std::vector<std::string> unheld = brivok_doc::tables::unheld_names(drawing, fields, &brivok_render::Arrowhead::is_builtin_name);
    Json rest = fields;
    for (const std::string& k : unheld) rest.erase(k);
    std::vector<std::string> ignored = style.apply_fields(rest);
    ignored.insert(ignored.end(), unheld.begin(), unheld.end());
    std::sort(ignored.begin(), ignored.end());
    return ignored;
}

std::expected<Json, EngineError> dim_override(Session& session, const Json& params) {
    auto targets = cmd::targets(session, params);
    if (!targets) return std::unexpected(targets.error());
    const auto clear_given = opt_bool("dimoverride", params, "clear");
    if (!clear_given) return std::unexpected(clear_given.error());
    const bool clear = clear_given->value_or(false);
    const Json given = without_keys(params, {"clear", "handle", "handles"});
    // A default style only checks the values; the keys it refuses are reported, and so are names
    // of records the drawing does not hold (without a drawing, the no-document error follows).
    DimStyle checked;
    auto doc = session.doc();
    const std::vector<std::string> ignored = doc ? apply_held(**doc, checked, given) : checked.apply_fields(given);
    Json overrides = Json::object();
    // Keys in byte order: of two keys naming one field, the later one wins.
    for (const auto& [key, value] : given.items()) {
        if (std::find(ignored.begin(), ignored.end(), key) != ignored.end()) continue;
        if (const auto field = DimStyle::field_name(key)) overrides[std::string(*field)] = value;
    }
    if (!clear && overrides.empty()) {
        return std::unexpected(bad("dimoverride", dim_msg::no_valid_variables(ignored)));
    }
    auto d = session.doc_mut();
    if (!d) return std::unexpected(d.error());
    const brivok_doc::Drawing& drawing = **d;
    std::uint64_t changed = 0;
    // Dimensions on locked layers keep their overrides and are not counted.
    for (Handle h : kit::unlocked(session, *targets)) {
        auto edited = (*d)->modify_entity(h, [&](brivok_doc::entity::Entity& e) {
            auto* dim = e.kind.get_if<brivok_doc::entity::EntityKind::Type::Dimension>();
            if (dim == nullptr) return;
            const brivok_doc::entity::Dimension was = *dim;
            Json& map = dim->overrides.edit();
            if (clear) map = Json::object();
            for (const auto& [key, value] : overrides.items()) map[key] = value;
            redrawn(drawing, e, *dim, was);
            ++changed;
        });
        if (!edited) return std::unexpected(EngineError::from(edited.error()));
    }
    return Json{{"changed", changed}, {"ignored", ignored}};
}

}  // namespace brivok_engine::cmd::kit
