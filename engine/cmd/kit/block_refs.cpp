/*
 * Turns a block name and a placement into a reference entity in the session, and answers questions
 * about block names and nesting. insert_with is the centre: it finds the block, refuses one that
 * belongs to an xref, builds the bare reference with insert_entity, derives the transform and
 * height from that same reference, and fills in the attributes before the single add_entity call.
 * insert is its uniform-scale form. The file also splits paths into names and holds the
 * process-wide factory for placing a block by hand.
 */
#include "engine/cmd/kit/block_refs.hpp"

#include <cmath>
#include <set>
#include <vector>

#include <fmt/format.h>

#include "base/ascii.hpp"
#include "base/quote.hpp"
#include "base/unicode.hpp"
#include "doc/drawing.hpp"
#include "doc/entity/entity.hpp"
#include "doc/entity/insert.hpp"
#include "doc/json.hpp"
#include "doc/tables/name.hpp"
#include "engine/block_names.hpp"
#include "engine/cmd/kit/answers.hpp"
#include "engine/cmd/kit/name_refs.hpp"
#include "engine/cmd/kit/names.hpp"
#include "engine/params.hpp"
#include "engine/session.hpp"

namespace brivok_engine::cmd::kit {

namespace ent = brivok_doc::entity;
namespace ascii = brivok_base::ascii;
using Type = ent::EntityKind::Type;
using brivok_geom::Vec2;

std::string block_msg::not_found(std::string_view name) {
    return fmt::format("Block \"{}\" not found.", brivok_base::quote::text(name));
}

bool valid_block_name(std::string_view name) {
    // The order matters: front() may not be called on an empty name, so plain_name has to refuse
    // that first.
    return plain_name(name) && name.front() != '*';
}

std::string given_block_name(const brivok_doc::Drawing* drawing, std::string_view text) {
    // The caller's own spelling is returned, not the one in the block table.
    if (drawing != nullptr && drawing->block(text) != nullptr) return std::string(text);
    return std::string(brivok_base::unicode::trim(text));
}

// A work list replaces recursion: it starts with the blocks the entities show, and each definition
// taken from it adds the blocks that it shows in turn. The name is compared before the definition
// is looked up, so a reference to a block the drawing does not define still counts.
bool references_block(const brivok_doc::Drawing& drawing, std::span<const ent::Entity> entities,
                      std::string_view name) {
    std::vector<std::string> work;
    auto push = [&](const std::string& b) { work.push_back(b); };
    for (const ent::Entity& e : entities) brivok_engine::each_drawn_block(e, push);
    std::set<std::string> expanded;
    while (!work.empty()) {
        std::string next = std::move(work.back());
        work.pop_back();
        if (ascii::iequals(next, name)) return true;
        // Keys are lower case because block names compare without ASCII case. If A holds B and B
        // holds A, the second A is skipped here; without the set the loop would not end.
        if (!expanded.insert(ascii::lower(next)).second) continue;
        if (auto def = drawing.block(next)) {
            for (const auto& e : def->entities) brivok_engine::each_drawn_block(*e, push);
        }
    }
    return false;
}

ent::Insert insert_entity(const brivok_doc::tables::Block& block, Vec2 at, double sx, double sy, double rotation,
                          std::optional<Vec2> base) {
    ent::Insert ins;
    ins.block = block.name;
    Vec2 p = at;
    if (base) {
        // R(r)·S(sx, sy)·(b − B), so that the block point b lands on `at`.
        const Vec2 d{(base->x - block.base.x) * sx, (base->y - block.base.y) * sy};
        const double c = std::cos(rotation);
        const double s = std::sin(rotation);
        p = Vec2{at.x - (c * d.x - s * d.y), at.y - (s * d.x + c * d.y)};
    }
    ins.insert = p.to3();
    // The Z factor follows sx, and reference_lift later scales the height of the block's base by
    // it.
    ins.scale = {sx, sy, sx};
    ins.rotation = rotation;
    return ins;
}

ent::Attrib attribute_of(const ent::Attrib& def, const brivok_geom::Mat3& m, std::string value,
                         ent::TextMirror mirror, double up) {
    // The text is wrapped as an entity kind to use the general transform, then taken out again.
    // The get_if below cannot be null, since the kind was just made as Text.
    auto text = ent::EntityKind::of<Type::Text>(def.text);
    text.transform(m, mirror, up);
    ent::Attrib a;
    a.text = *text.get_if<Type::Text>();
    a.text.value = std::move(value);
    a.tag = def.tag;
    a.invisible = def.invisible;
    a.verify = def.verify;
    a.preset = def.preset;
    a.lock_position = def.lock_position;
    return a;
}

double reference_lift(const ent::Insert& ref, const brivok_doc::tables::Block& block) {
    // With insertion height 5, Z factor 2 and base height 3 the lift is 5 - 6 = -1, so an object
    // at the base's height, scaled to 6, ends at 5.
    return ref.insert.z - ref.scale.z * block.base.z;
}

std::expected<Handle, EngineError> insert_with(Session& session, std::string_view name, Vec2 at, double sx,
                                               double sy, double rotation, std::optional<Vec2> base,
                                               const Json& tags) {
    auto drawing = session.doc();
    if (!drawing) return std::unexpected(drawing.error());
    auto block = (*drawing)->block(name);
    // All refusals come before the reference is built, so a failed lookup leaves the drawing as it
    // was.
    if (!block) return std::unexpected(message(block_msg::not_found(name)));
    // An xref's block goes with the xref: the saved file leaves it out, a detach erases what
    // names it, so a reference of the host's own would be left naming nothing.
    if (auto why = brivok_engine::msg::xref_refusal("block", block->name)) return std::unexpected(message(*why));
    ent::Insert ins = insert_entity(*block, at, sx, sy, rotation, base);
    // The transform is taken from the finished reference, because a given base has already shifted
    // its insertion point; using `at` instead would misplace the attributes.
    const brivok_geom::Mat3 m = ins.transform(Vec2{block->base.x, block->base.y});
    const double up = reference_lift(ins, *block);
    for (const auto& e : block->entities) {
        const auto* def = e->kind.get_if<Type::AttDef>();
        // Constant definitions get no attribute on the reference.
        if (def == nullptr || def->constant) continue;
        // A tag that is missing, or whose value is null, an array or an object, falls back to the
        // definition's text. An empty string is a value and is kept.
        ins.attribs.push_back(attribute_of(*def, m, value_for(tags, def->tag).value_or(def->text.value),
                                           ent::text_mirror((*drawing)->header), up));
    }
    return session.add_entity(ent::EntityKind(std::move(ins)));
}

std::expected<Handle, EngineError> insert(Session& session, std::string_view name, Vec2 at, double scale,
                                          double rotation, const Json& tags) {
    return insert_with(session, name, at, scale, scale, rotation, std::nullopt, tags);
}

std::optional<std::string> value_for(const Json& tags, std::string_view tag) {
    if (!tags.is_object()) return std::nullopt;
    const Json* found = nullptr;
    // An exact match ends the search even when its value is unusable: a null under the exact name
    // is not replaced by a case-blind match.
    if (auto it = tags.find(std::string(tag)); it != tags.end()) {
        found = &*it;
    } else {
        // Members iterate in byte order, so the first case-blind match is the one that sorts first.
        for (auto it2 = tags.begin(); it2 != tags.end(); ++it2) {
            if (ascii::iequals(it2.key(), tag)) {
                found = &*it2;
                break;
            }
        }
    }
    if (found == nullptr) return std::nullopt;
    if (found->is_string()) return found->get<std::string>();
    if (found->is_boolean()) return found->get<bool>() ? "true" : "false";
    if (found->is_number()) return found->dump();
    return std::nullopt;
}

// More lenient than opt_scale_factors: a string or an object here gives 1 and 1 instead of a
// refusal, and only an array that is no point gives none.
std::optional<std::pair<double, double>> scale_factors(const Json& params) {
    const Json* s = cmd::member(params, "scale");
    if (s == nullptr) return std::pair{1.0, 1.0};
    if (s->is_array()) {
        auto xy = point_value(*s);
        if (!xy) return std::nullopt;
        return std::pair{xy->x, xy->y};
    }
    if (s->is_number()) {
        const double v = s->get<double>();
        return std::isfinite(v) ? std::pair{v, v} : std::pair{1.0, 1.0};
    }
    return std::pair{1.0, 1.0};
}

namespace insert_file {

std::string_view file_name(std::string_view path) {
    // Counting i one past the character looked at keeps the unsigned index from wrapping at 0. For
    // "a/b.dwg" the separator is found at i = 2 and the rest is "b.dwg"; a path that ends in a
    // separator gives an empty name.
    for (std::size_t i = path.size(); i > 0; --i) {
        if (is_separator(path[i - 1])) return path.substr(i);
    }
    return path;
}

std::string stem(std::string_view path) {
    // Paths come from drawings made on any system: either separator ends a folder.
    std::string_view name = path.substr(path.find_last_of("/\\") + 1);
    const std::size_t dot = name.rfind('.');
    // Only the last extension goes, so "plan.v2.dwg" gives "plan.v2". A dot in first place is part
    // of the name, so ".plan" stays whole.
    if (dot != std::string_view::npos && dot > 0) name = name.substr(0, dot);
    return std::string(name);
}

}  // namespace insert_file

namespace {

// A function-local slot: the block family sets it while the program starts.
PlaceMachine& place_slot() {
    static PlaceMachine factory = nullptr;
    return factory;
}

}  // namespace

// A later call replaces the factory set before it.
void set_place_machine(PlaceMachine factory) { place_slot() = factory; }
PlaceMachine place_machine() { return place_slot(); }

}  // namespace brivok_engine::cmd::kit
