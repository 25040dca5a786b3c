// Regenerating an array from changed parameters, moving its base point, and dropping the
// anonymous blocks that editing leaves unused.
#include <fmt/format.h>
#include <map>
#include <set>

#include "base/ascii.hpp"
#include "doc/drawing.hpp"
#include "doc/entity/entity.hpp"
#include "doc/tables/block.hpp"
#include "engine/assoc/copies.hpp"
#include "engine/cmd/array/array.hpp"
#include "engine/cmd/array/edit/edit.hpp"
#include "engine/cmd/array/edit/msg.hpp"
#include "engine/cmd/array/msg.hpp"
#include "engine/cmd/kit/answers.hpp"
#include "engine/session.hpp"

namespace brivok_engine::cmd::array::edit {

namespace ent = brivok_doc::entity;
using brivok_geom::Mat3;
using brivok_geom::Vec2;
namespace ascii = brivok_base::ascii;

std::optional<EngineError> rebuild(Session& session, Handle array, brivok_doc::ArrayParams params,
                                   std::optional<Vec2> insert) {
    if (!params.is_valid()) return kit::message(array::msg::kBadParams);
    // What a save would drop (the array saved as a plain block) is refused here instead.
    if (!params.fits_a_file()) {
        return kit::message(fmt::format(msg::kTooLongForFile, brivok_doc::ArrayParams::kMaxFileWeight));
    }
    std::vector<std::string> old_names;
    {
        auto drawing = session.doc();
        if (!drawing) return drawing.error();
        auto found = array_of(**drawing, array);
        if (!found) return found.error();
        // Rebuilding with what the array already holds would change only block names and
        // handles, leaving an undo step that restores nothing visible.
        if (!insert && params == found->params) return std::nullopt;
        const auto source = (*drawing)->block(params.source);
        if (!source) return kit::message(msg::kNoSource);
        if (auto e = check_size(session, params.item_count(), source->entities.len())) return e;
        old_names.push_back(found->ref.block);
        old_names.push_back(found->params.source);
        for (const auto& r : found->params.replaced) old_names.push_back(r.block);
    }
    auto w = session.doc_mut();
    if (!w) return w.error();
    brivok_doc::Drawing& d = **w;
    auto name = d.anonymous_block_name("*U");
    if (!name) return kit::message(array::msg::kNoBlockName);
    auto refs = params.item_entities(d);
    if (!refs || refs->empty()) return kit::message(array::msg::kBadParams);
    auto block = std::make_shared<brivok_doc::tables::Block>(*name);
    for (auto& r : *refs) {
        if (!block->entities.push(std::move(r))) return kit::message(array::msg::kBadParams);
    }
    block->array = std::move(params);
    d.blocks[*name] = std::move(block);
    auto changed = d.modify_entity(array, [&](ent::Entity& e) {
        if (auto* ref = e.kind.get_if<ent::EntityKind::Type::Insert>()) {
            ref->block = *name;
            if (insert) {
                ref->insert.x = insert->x;
                ref->insert.y = insert->y;
            }
        }
    });
    if (!changed) return EngineError::from(changed.error());
    drop_unused(d, old_names);
    return std::nullopt;
}

namespace {

// A copy of a block under a new anonymous name with its base point moved by d; its objects take
// handles of their own, their ties moving along, as the block copied may stay in use (by a copy
// of the array) and no handle may be held twice.
std::expected<std::string, EngineError> moved_copy(brivok_doc::Drawing& d, const brivok_doc::tables::Block& from,
                                                   Vec2 by) {
    auto name = d.anonymous_block_name("*U");
    if (!name) return std::unexpected(kit::message(array::msg::kNoBlockName));
    auto moved = std::make_shared<brivok_doc::tables::Block>(from);
    moved->name = *name;
    moved->anonymous = true;
    moved->base.x += by.x;
    moved->base.y += by.y;
    std::vector<ent::Entity> contents;
    contents.reserve(static_cast<std::size_t>(from.entities.len()));
    for (const auto& e : from.entities) contents.push_back(*e);
    auto fresh = assoc::fresh_handles(contents, d.next_handle);
    if (!fresh) return std::unexpected(EngineError::from(fresh.error()));
    d.carry_kept(*fresh);
    moved->entities = brivok_doc::store::EntityStore{};
    for (auto& e : contents) {
        if (!moved->entities.push(std::move(e))) return std::unexpected(kit::message(array::msg::kBadParams));
    }
    d.blocks[*name] = std::move(moved);
    return *name;
}

}  // namespace

std::optional<EngineError> rebase(Session& session, Handle array, Vec2 point) {
    brivok_doc::ArrayParams params;
    Vec2 d_local;
    std::shared_ptr<const brivok_doc::tables::Block> source;
    {
        auto drawing = session.doc();
        if (!drawing) return drawing.error();
        auto found = array_of(**drawing, array);
        if (!found) return found.error();
        // The array transform maps q to L q + t; its inverse carries the new base point into
        // array-block coordinates.
        const Mat3 a = found->transform();
        const Mat3 linear{a.a, a.b, a.c, a.d, 0.0, 0.0};
        const auto inv = linear.inverse();
        if (!inv) return kit::message(msg::kZeroScale);
        d_local = inv->apply(point - a.apply({0.0, 0.0}));
        if (!std::isfinite(d_local.x) || !std::isfinite(d_local.y)) return kit::message(msg::kBadBase);
        // The base point already there: nothing moves, so nothing is rebuilt.
        if (d_local.x == 0.0 && d_local.y == 0.0) return std::nullopt;
        source = (*drawing)->block(found->params.source);
        if (!source) return kit::message(msg::kNoSource);
        params = std::move(found->params);
    }
    auto w = session.doc_mut();
    if (!w) return w.error();
    brivok_doc::Drawing& d = **w;
    auto name = moved_copy(d, *source, d_local);
    if (!name) return name.error();
    params.source = *name;
    // A replaced item moves back by as much as the reference moves, like the others: its block's
    // base point moves too, each block once.
    std::map<std::string, std::string> moved;  // upper-cased old name to the new one
    for (auto& r : params.replaced) {
        const std::string key = ascii::upper(r.block);
        auto it = moved.find(key);
        if (it == moved.end()) {
            const auto block = d.block(r.block);
            if (!block) continue;  // a missing block places nothing, wherever its base is
            auto copy = moved_copy(d, *block, d_local);
            if (!copy) return copy.error();
            it = moved.emplace(key, *copy).first;
        }
        r.block = it->second;
    }
    if (auto* polar = std::get_if<brivok_doc::PolarArray>(&params.kind)) polar->center = polar->center - d_local;
    return rebuild(session, array, std::move(params), point);
}

void drop_unused(brivok_doc::Drawing& drawing, std::span<const std::string> names) {
    // The anonymous blocks that may go, each once, in the given order.
    std::vector<std::string> candidates;  // the keys of the block map
    std::set<std::string> upper;
    for (const auto& n : names) {
        if (n.empty() || n.front() != '*' || upper.contains(ascii::upper(n))) continue;
        const auto b = drawing.block(n);
        if (!b) continue;
        std::string key = drawing.blocks.contains(n) ? n : b->name;
        if (!drawing.blocks.contains(key)) {
            for (const auto& [k, v] : drawing.blocks) {
                if (v == b) key = k;
            }
        }
        upper.insert(ascii::upper(n));
        candidates.push_back(std::move(key));
    }
    if (candidates.empty()) return;

    auto note = [](const ent::Entity& e, std::set<std::string>& into) {
        if (const auto* ref = e.kind.get_if<ent::EntityKind::Type::Insert>()) into.insert(ascii::upper(ref->block));
        if (const auto* ml = e.kind.get_if<ent::EntityKind::Type::MLeader>(); ml != nullptr && ml->block) {
            into.insert(ascii::upper(ml->block->block));
        }
    };
    // Users outside the candidates are read once; each candidate's own uses are kept apart, as
    // they stop counting once it is dropped.
    std::set<std::string> used;
    for (const auto& e : drawing.model) note(*e, used);
    for (const auto& layout : drawing.layouts) {
        for (const auto& e : layout.entities) note(*e, used);
    }
    std::map<std::string, std::set<std::string>> by_candidate;
    for (const auto& [key, block] : drawing.blocks) {
        const std::string key_upper = ascii::upper(key);
        std::set<std::string>& into = upper.contains(key_upper) ? by_candidate[key_upper] : used;
        for (const auto& e : block->entities) note(*e, into);
        if (block->array) block->array->each_block([&](const std::string& n) { into.insert(ascii::upper(n)); });
    }
    for (const auto& name : candidates) {
        const std::string u = ascii::upper(name);
        bool in_use = used.contains(u);
        for (auto it = by_candidate.begin(); !in_use && it != by_candidate.end(); ++it) {
            in_use = it->first != u && it->second.contains(u);
        }
        if (in_use) continue;
        drawing.blocks.erase(name);
        by_candidate.erase(u);
    }
}

}  // namespace brivok_engine::cmd::array::edit
