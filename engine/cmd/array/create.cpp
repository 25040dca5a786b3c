// Making an array: associative (source block, array block, one reference) or plain copies; the
// MAXARRAY checks, block nesting and the explosion of an array.
#include <cmath>
#include <fmt/format.h>
#include <limits>

#include "base/ascii.hpp"
#include "doc/drawing.hpp"
#include "doc/entity/entity.hpp"
#include "doc/extents.hpp"
#include "engine/assoc/copies.hpp"
#include "engine/cmd/array/array.hpp"
#include "engine/cmd/array/edit/edit.hpp"
#include "engine/cmd/array/msg.hpp"
#include "engine/cmd/kit/answers.hpp"
#include "engine/cmd/kit/block_place.hpp"
#include "engine/cmd/kit/curves.hpp"
#include "engine/cmd/kit/explode.hpp"
#include "engine/cmd/kit/msg.hpp"
#include "engine/cmd/kit/object_edit.hpp"
#include "engine/cmd/kit/transform.hpp"
#include "engine/hooks.hpp"
#include "engine/session.hpp"

namespace brivok_engine::cmd::array {

namespace ent = brivok_doc::entity;
using brivok_geom::Mat3;
using brivok_geom::Vec2;
using Type = ent::EntityKind::Type;

std::uint64_t sat_mul(std::uint64_t a, std::uint64_t b) {
    if (a != 0 && b > std::numeric_limits<std::uint64_t>::max() / a) return std::numeric_limits<std::uint64_t>::max();
    return a * b;
}

std::uint32_t clamp32(std::uint64_t n) {
    return static_cast<std::uint32_t>(std::min<std::uint64_t>(n, std::numeric_limits<std::uint32_t>::max()));
}

std::optional<EngineError> check_size(const Session& session, std::uint64_t items, std::span<const Handle> objects) {
    std::uint64_t made = objects.size();
    if (auto d = session.doc()) made += kit::boundaries_copied_along(**d, objects);
    return check_size(session, items, made);
}

std::optional<EngineError> check_size(const Session& session, std::uint64_t items, std::uint64_t objects) {
    const std::uint64_t total = sat_mul(items, std::max<std::uint64_t>(objects, 1));
    const std::uint64_t limit = session.settings().maxarray;
    if (total > limit) return kit::message(kit::msg::array_limit(total, limit));
    return std::nullopt;
}

std::uint64_t max_count(const Session& session, std::uint64_t others, std::uint64_t objects) {
    const std::uint64_t per = sat_mul(std::max<std::uint64_t>(others, 1), std::max<std::uint64_t>(objects, 1));
    return std::max<std::uint64_t>(1, session.settings().maxarray / per);
}

std::uint64_t nesting(const brivok_doc::Drawing& drawing, std::span<const ent::Entity> entities,
                      std::map<std::string, std::uint64_t>& memo, std::uint64_t depth) {
    constexpr std::uint64_t kCap = kMaxNesting + 1;
    std::uint64_t deepest = 0;
    for (const ent::Entity& e : entities) {
        const auto* ref = e.kind.get_if<Type::Insert>();
        if (ref == nullptr) continue;
        std::string key = brivok_base::ascii::upper(ref->block);
        std::uint64_t d = 0;
        if (auto it = memo.find(key); it != memo.end()) {
            d = it->second;
        } else if (depth > kMaxNesting) {
            d = kCap;
        } else {
            memo[key] = kCap;  // a block that holds a reference to itself ends here
            std::uint64_t inner = 0;
            if (const auto block = drawing.block(ref->block)) {
                std::vector<ent::Entity> contents;
                contents.reserve(static_cast<std::size_t>(block->entities.len()));
                for (const auto& c : block->entities) {
                    if (c->kind.type() == Type::Insert) contents.push_back(*c);
                }
                inner = nesting(drawing, contents, memo, depth + 1);
            }
            d = std::min(inner + 1, kCap);
            memo[key] = d;
        }
        deepest = std::max(deepest, d);
    }
    return deepest;
}

bool array_content(const ent::EntityKind& kind) { return kit::transformable(kind) && kit::block_content(kind); }

std::vector<Mat3> item_mats(std::span<const brivok_doc::ArrayItem> items, Vec2 base) {
    std::vector<Mat3> out;
    for (const auto& item : items) {
        if (item.level != 0 || (item.i == 0 && item.j == 0)) continue;
        out.push_back(Mat3::rotate_about(base, item.rotation).then(Mat3::translation(item.position)));
    }
    return out;
}

ent::Entity placed(const ent::Entity& parent, const ent::Entity& e, const Mat3& m, double dz) {
    ent::Entity out = e;
    out.kind.transform(m, ent::TextMirror::Readable, dz);
    if (out.common.layer == "0") out.common.layer = parent.common.layer;
    if (out.common.color.kind() == brivok_color::Color::Kind::ByBlock) out.common.color = parent.common.color;
    if (brivok_base::ascii::iequals(out.common.linetype, "ByBlock")) out.common.linetype = parent.common.linetype;
    if (out.common.lineweight == ent::Lineweight::by_block()) out.common.lineweight = parent.common.lineweight;
    kit::out_of_block(out.common);
    return out;
}

namespace {

// A turn with a uniform scale, mirrored or not: a block reference transformed by it is placed as
// the transform places the block.
bool uniform(const Mat3& m) { return (m.a == m.d && m.b == -m.c) || (m.a == -m.d && m.b == m.c); }

}  // namespace

std::optional<std::vector<ent::Entity>> explode_array(const brivok_doc::Drawing& drawing, const ent::Entity& e,
                                                      std::vector<Mat3>* places) {
    const auto* ref = e.kind.get_if<Type::Insert>();
    if (ref == nullptr) return std::nullopt;
    const auto params = drawing.array_params(e);
    const auto block = drawing.block(ref->block);
    if (!params || !block) return std::nullopt;
    const Mat3 outer = ref->transform(block->base.xy());
    // The pieces stand at the height of their item (levels, row elevation) above the reference.
    const double up = ref->insert.z - ref->scale.z * block->base.z;
    const auto source = drawing.block(params->source);
    std::vector<ent::Entity> out;
    for (const auto& inner : block->entities) {
        ent::Entity item = placed(e, *inner, outer, up);
        const auto* item_ref = item.kind.get_if<Type::Insert>();
        if (item_ref == nullptr || source == nullptr || !brivok_base::ascii::iequals(item_ref->block, params->source)) {
            out.push_back(std::move(item));
            if (places != nullptr) places->push_back(outer);
            continue;
        }
        // The item's own placement followed by the array's: placing by the item reference as
        // transformed would keep only a uniform share of a non-uniform array scale. Under a turn
        // (uniformly scaled, mirrored or not) the transformed reference places it alike, with the
        // two turns added up into one exact turn rather than multiplied with their rounding.
        const Mat3 at = uniform(outer) ? item_ref->transform(source->base.xy())
                                       : inner->kind.get_if<Type::Insert>()->transform(source->base.xy()).then(outer);
        const double lift = item_ref->insert.z - item_ref->scale.z * source->base.z;
        for (const auto& s : source->entities) {
            out.push_back(placed(item, *s, at, lift));
            if (places != nullptr) places->push_back(at);
        }
    }
    return out;
}

namespace {

// Every item lands on a finite point: a record whose spacings overflow makes no drawing.
bool finite_items(const std::vector<brivok_doc::ArrayItem>& items) {
    for (const auto& it : items) {
        if (!std::isfinite(it.position.x) || !std::isfinite(it.position.y) || !std::isfinite(it.elevation) ||
            !std::isfinite(it.rotation)) {
            return false;
        }
    }
    return true;
}

std::expected<Made, EngineError> make_assoc(Session& session, std::span<const Handle> handles, Vec2 base,
                                            brivok_doc::ArrayParams params) {
    if (!session.has_document()) return std::unexpected(EngineError::no_document());
    std::vector<ent::Entity> sources;
    {
        auto drawing = session.doc();
        if (!drawing) return std::unexpected(drawing.error());
        for (Handle h : handles) {
            if (curves::is_locked(session, h)) continue;
            // Its items are placed by matrices, which an object kept as read cannot follow.
            if (auto e = (*drawing)->entity(h); e && array_content(e->kind)) sources.push_back(*e);
        }
        if (sources.empty()) return std::unexpected(kit::message(msg::kNoObjects));
        std::map<std::string, std::uint64_t> memo;
        if (nesting(**drawing, sources, memo, 0) + 2 > kMaxNesting) {
            return std::unexpected(kit::message(msg::too_deep(kMaxNesting)));
        }
    }
    if (!std::isfinite(base.x) || !std::isfinite(base.y)) return std::unexpected(kit::message(msg::kBadBase));
    const auto items = params.items();
    if (!items || !finite_items(*items)) return std::unexpected(kit::message(msg::kBadParams));

    auto w = session.doc_mut();
    if (!w) return std::unexpected(w.error());
    brivok_doc::Drawing& d = **w;
    // Both names are found before anything is added, so a drawing without free names is left
    // as it was.
    auto source_name = d.anonymous_block_name("*U");
    if (!source_name) return std::unexpected(kit::message(msg::kNoBlockName));
    auto source = std::make_shared<brivok_doc::tables::Block>(*source_name);
    const Mat3 to_origin = Mat3::translation(-base);
    // The source block's objects take handles of their own and keep their ties among themselves.
    std::vector<ent::Entity> contents = sources;
    auto fresh = assoc::fresh_handles(contents, d.next_handle);
    if (!fresh) return std::unexpected(EngineError::from(fresh.error()));
    d.carry_kept(*fresh, to_origin);
    for (ent::Entity& e : contents) {
        e.kind.transform(to_origin);
        if (!source->entities.push(std::move(e))) return std::unexpected(kit::message(msg::kBadParams));
    }
    d.blocks[*source_name] = std::move(source);

    params.source = *source_name;
    auto refs = params.item_entities(d);
    if (!refs) return std::unexpected(EngineError::from(refs.error()));
    if (refs->empty()) return std::unexpected(kit::message(msg::kBadParams));
    auto array_name = d.anonymous_block_name("*U");
    if (!array_name) return std::unexpected(kit::message(msg::kNoBlockName));
    auto block = std::make_shared<brivok_doc::tables::Block>(*array_name);
    for (auto& r : *refs) {
        if (!block->entities.push(std::move(r))) return std::unexpected(kit::message(msg::kBadParams));
    }
    block->array = std::move(params);
    d.blocks[*array_name] = std::move(block);

    ent::Insert ref;
    ref.block = *array_name;
    ref.insert = {base.x, base.y, 0.0};
    auto h = session.add_entity(std::move(ref));
    if (!h) return std::unexpected(h.error());
    // The array stands where its objects stood: objects of a sheet stay on that sheet.
    const Handle made[] = {*h};
    if (auto moved = kit::beside_source(session, sources.front().handle, made); !moved) {
        return std::unexpected(moved.error());
    }
    std::vector<Handle> taken;
    taken.reserve(sources.size());
    for (const auto& e : sources) taken.push_back(e.handle);
    auto placed = session.doc_mut();
    if (!placed) return std::unexpected(placed.error());
    kit::stand_in(**placed, taken, *h);
    // Objects left out on locked layers are not counted: they were not arrayed.
    const std::uint64_t created = sat_mul(items->size() - 1, sources.size());
    return Made{*h, created};
}

std::expected<Made, EngineError> make_copies(Session& session, std::span<const Handle> handles, Vec2 base,
                                             brivok_doc::ArrayParams params) {
    if (params.levels > 1) {
        session.echo(msg::kLevelsPlain);
        params.levels = 1;
    }
    const auto items = params.items();
    if (!items) return Made{};
    if (!finite_items(*items)) return std::unexpected(kit::message(msg::kBadParams));
    std::uint64_t created = 0;
    for (const Mat3& m : item_mats(*items, base)) {
        auto made = kit::transform_entities(session, handles, m, true);
        if (!made) return std::unexpected(made.error());
        created += made->size();
    }
    return Made{std::nullopt, created};
}

}  // namespace

std::expected<Made, EngineError> create(Session& session, std::span<const Handle> handles, Vec2 base,
                                        brivok_doc::ArrayParams params, bool associative) {
    // Each item covers its objects one with another as the drawing does, whatever the pick order.
    std::vector<Handle> drawn;
    if (auto d = session.doc()) drawn = (*d)->in_draw_order(handles);
    // Handles that name nothing make no array: answered as made, nothing would have been.
    if (drawn.empty()) return std::unexpected(kit::message(msg::kNoObjects));
    return associative ? make_assoc(session, drawn, base, std::move(params))
                       : make_copies(session, drawn, base, std::move(params));
}

namespace {

// Spacings, elevations and angles beyond this make no drawing.
constexpr double kMaxLength = 1e12;

}  // namespace

kit::Params::Read<std::uint64_t> read_count(const kit::Params& p, std::string_view key, std::uint64_t fallback) {
    auto n = p.opt_integer(key);
    if (!n) return std::unexpected(n.error());
    if (!*n) return fallback;
    return **n == 0 ? std::uint64_t{1} : static_cast<std::uint64_t>(**n);
}

kit::Params::Read<double> read_length(const kit::Params& p, std::string_view key, double fallback) {
    auto v = p.opt_number(key);
    if (!v) return std::unexpected(v.error());
    const double d = v->value_or(fallback);
    if (std::abs(d) > kMaxLength) return std::unexpected(p.bad(msg::at_most(key)));
    return d;
}

kit::Params::Read<bool> read_associative(const Session& session, const kit::Params& p) {
    auto on = p.opt_boolean("associative");
    if (!on) return std::unexpected(on.error());
    return on->value_or(associativity(session));
}

Vec2 box_centre(const brivok_geom::Bounds2& b, Vec2 fallback) {
    if (b.is_empty()) return {0.0, 0.0};
    const Vec2 c{(b.min.x + b.max.x) / 2.0, (b.min.y + b.max.y) / 2.0};
    return std::isfinite(c.x) && std::isfinite(c.y) ? c : fallback;
}

Vec2 first_centre(const Session& session, std::span<const Handle> handles, Vec2 fallback) {
    auto drawing = session.doc();
    if (!drawing || handles.empty()) return fallback;
    const auto e = (*drawing)->entity(handles.front());
    if (!e) return fallback;
    return box_centre(brivok_doc::extents::entity_bounds(**drawing, *e, 0), fallback);
}

kit::Answer made_answer(const Made& made) {
    kit::Answer a = kit::Answer::object();
    a.set("created", made.created);
    if (made.array) a.set("handle", *made.array).set("associative", true);
    return a;
}

void install() {
    kit::set_array_explode(&explode_array);
    hooks::set_array_edit(&edit::track_edit);
}

}  // namespace brivok_engine::cmd::array
