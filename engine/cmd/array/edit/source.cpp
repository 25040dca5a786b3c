// Opening an array's source objects for editing in place and closing the edit, and the blocks
// made from selected objects that replace items.
#include <fmt/format.h>
#include <map>
#include <unordered_map>
#include <unordered_set>

#include "base/ascii.hpp"

#include "doc/drawing.hpp"
#include "doc/entity/entity.hpp"
#include "doc/tables/block.hpp"
#include "engine/assoc/copies.hpp"
#include "engine/cmd/array/array.hpp"
#include "engine/cmd/array/edit/edit.hpp"
#include "engine/cmd/array/edit/msg.hpp"
#include "engine/cmd/array/msg.hpp"
#include "engine/cmd/kit/block_refs.hpp"
#include "engine/cmd/kit/answers.hpp"
#include "engine/hooks.hpp"
#include "engine/session.hpp"

namespace brivok_engine::cmd::array::edit {

namespace ent = brivok_doc::entity;
using brivok_doc::SourceEdit;
using brivok_geom::Mat3;
using brivok_geom::Vec2;

namespace {

// Deepest nesting below objects that become a block the array places (the array adds two).
constexpr std::uint64_t kMaxObjectNesting = kMaxNesting - 2;

brivok_doc::Space space_or_model(const brivok_doc::Drawing& d, Handle h) {
    return d.space_of(h).value_or(brivok_doc::Space::model());
}

std::optional<EngineError> too_deep(const brivok_doc::Drawing& d, std::span<const ent::Entity> copies) {
    std::map<std::string, std::uint64_t> memo;
    if (nesting(d, copies, memo, 0) > kMaxObjectNesting) {
        return kit::message(array::msg::too_deep(kMaxNesting));
    }
    return std::nullopt;
}

bool refers_to_any(const brivok_doc::Drawing& d, std::span<const ent::Entity> entities, std::span<const std::string> names) {
    for (const auto& n : names) {
        if (kit::references_block(d, entities, n)) return true;
    }
    return false;
}

// A new anonymous block based at the origin of the copies, each copy with a new handle, moved by
// the matrix and raised by dz, or taking the kind given for it in `as_is` unmoved; its name.
std::expected<std::string, EngineError> add_block(brivok_doc::Drawing& d, std::vector<ent::Entity> copies,
                                                  const Mat3& m, Vec2 base, double dz = 0.0,
                                                  std::vector<std::optional<ent::EntityKind>> as_is = {}) {
    auto name = d.anonymous_block_name("*U");
    if (!name) return std::unexpected(kit::message(array::msg::kNoBlockName));
    auto block = std::make_shared<brivok_doc::tables::Block>(*name);
    block->base = {base.x, base.y, 0.0};
    // The copies keep their ties among themselves (a hatch and its boundary, a dimension and its
    // object) and what is kept of the objects they come from.
    auto fresh = assoc::fresh_handles(copies, d.next_handle);
    if (!fresh) return std::unexpected(EngineError::from(fresh.error()));
    d.carry_kept(*fresh, m);
    for (std::size_t k = 0; k < copies.size(); ++k) {
        ent::Entity& e = copies[k];
        if (k < as_is.size() && as_is[k]) {
            e.kind = std::move(*as_is[k]);
        } else {
            e.kind.transform(m, ent::TextMirror::Readable, dz);
        }
        if (!block->entities.push(std::move(e))) return std::unexpected(kit::message(array::msg::kBadParams));
    }
    d.blocks[*name] = std::move(block);
    return *name;
}

// A turn with a uniform scale, mirrored or not.
bool turns_alike(const Mat3& m) { return (m.a == m.d && m.b == -m.c) || (m.a == -m.d && m.b == m.c); }

// Where opening puts the source objects of an item: its placement, then the array's. Under an
// array turned as a whole the item's reference turned with it places them, the two turns added
// into one exact turn, as the pieces of an exploded item lie.
Mat3 item_matrix(const Found& array, Triple item, const Mat3& place, Vec2 source_base) {
    const Mat3 outer = array.transform();
    const auto it = array.params.item(item[0], item[1], item[2]);
    if (!it || !turns_alike(outer)) return Mat3::translation(-source_base).then(place).then(outer);
    ent::Insert ref;
    ref.insert = {it->position.x, it->position.y, 0.0};
    ref.rotation = it->rotation;
    ent::EntityKind kind(std::move(ref));
    kind.transform(outer);
    return kind.get_if<ent::EntityKind::Type::Insert>()->transform(source_base);
}

// For each copy whose geometry is still as opening placed it, its source object's kind as the new
// source block (based at the origin) holds it: mapped there and back far from the origin, it
// would take the rounding of the drawing's coordinates, so every save of an untouched source
// moved it a little.
std::vector<std::optional<ent::EntityKind>> untouched(const brivok_doc::Drawing& d, const Found& array,
                                                      const SourceEdit& record, const Mat3& place,
                                                      std::span<const ent::Entity> copies) {
    std::vector<std::optional<ent::EntityKind>> out(copies.size());
    const auto source = d.block(array.params.source);
    if (!source || source->entities.len() != record.handles.size()) return out;
    const Mat3 m = item_matrix(array, {record.i, record.j, record.level}, place, source->base.xy());
    const double lift = array.height({record.i, record.j, record.level}) - source->base.z;
    const Mat3 to_origin = Mat3::translation(-source->base.xy());
    // Opening placed one copy per source object, in the source's order.
    std::unordered_map<Handle, const ent::Entity*> from;
    auto copy_of = record.handles.begin();
    for (const auto& e : source->entities) from.emplace(*copy_of++, e.get());
    for (std::size_t c = 0; c < copies.size(); ++c) {
        const auto at = from.find(copies[c].handle);
        if (at == from.end()) continue;
        const ent::Entity& original = *at->second;
        ent::EntityKind placed = original.kind;
        placed.transform(m, ent::TextMirror::Readable, lift);
        // Only the geometry counts: a copy given another layer or colour keeps that, on the kind
        // it was placed from.
        if (!(placed == copies[c].kind)) continue;
        ent::EntityKind kept = original.kind;
        kept.transform(to_origin, ent::TextMirror::Readable, -source->base.z);
        out[c] = std::move(kept);
    }
    return out;
}

}  // namespace

std::optional<OpenEdit> open_edit(const brivok_doc::Drawing& drawing) {
    for (const auto& [name, block] : drawing.blocks) {
        if (block->array && block->array->edit) return OpenEdit{name, *block->array->edit};
    }
    return std::nullopt;
}

std::optional<EngineError> refuse_while_editing(const Session& session) {
    auto drawing = session.doc();
    if (!drawing) return drawing.error();
    if (open_edit(**drawing)) return kit::message(msg::kEditing);
    return std::nullopt;
}

std::expected<std::vector<Handle>, EngineError> open_source(Session& session, Handle array, Triple item) {
    if (auto e = refuse_while_editing(session)) return std::unexpected(*e);
    Mat3 m;
    double lift = 0.0;
    brivok_doc::Space space;
    std::shared_ptr<const brivok_doc::tables::Block> source;
    std::string array_block;
    {
        auto drawing = session.doc();
        if (!drawing) return std::unexpected(drawing.error());
        auto found = array_of(**drawing, array);
        if (!found) return std::unexpected(found.error());
        source = (*drawing)->block(found->params.source);
        if (!source) return std::unexpected(kit::message(msg::kNoSource));
        auto place = item_place(found->params, item);
        if (!place) return std::unexpected(place.error());
        m = item_matrix(*found, item, *place, source->base.xy());
        // The copies stand where the item is drawn, at its level too.
        lift = found->height(item) - source->base.z;
        space = space_or_model(**drawing, array);
        array_block = found->ref.block;
    }
    auto w = session.doc_mut();
    if (!w) return std::unexpected(w.error());
    brivok_doc::Drawing& d = **w;
    std::vector<Handle> copies;
    std::vector<assoc::CopyPair> pairs;
    for (const auto& e : source->entities) {
        ent::EntityKind kind = e->kind;
        kind.transform(m, ent::TextMirror::Readable, lift);
        auto h = d.add(space, e->common, std::move(kind));
        if (!h) return std::unexpected(EngineError::from(h.error()));
        copies.push_back(*h);
        pairs.emplace_back(e->handle, *h);
    }
    // Ties among the source objects hold among the copies, as when an item is exploded.
    assoc::repoint_copies(d, pairs);
    d.carry_kept(pairs, m);
    brivok_doc::tables::Block* block = d.block_mut(array_block);
    if (block == nullptr || !block->array) return std::unexpected(kit::message(msg::kNoArrayBlock));
    block->array->edit = SourceEdit{array, item[0], item[1], item[2], copies, d.next_handle.next(), {}};
    session.set_selection(copies);
    session.echo(msg::kOpened);
    return copies;
}

std::expected<bool, EngineError> close_source(Session& session, bool save) {
    std::string block_name;
    SourceEdit record;
    std::vector<Handle> edited;
    std::vector<Handle> kept;  // of those, what the source can hold; the rest stays where it is
    bool present = false;
    {
        auto drawing = session.doc();
        if (!drawing) return std::unexpected(drawing.error());
        const brivok_doc::Drawing& d = **drawing;
        auto open = open_edit(d);
        if (!open) return std::unexpected(kit::message(msg::kNotEditing));
        block_name = open->block;
        record = open->record;
        std::vector<std::string> names{block_name};
        if (auto b = d.block(block_name); b && b->array) names.push_back(b->array->source);
        std::unordered_set<Handle> taken;
        for (Handle h : record.handles) {
            if (d.entity(h)) {
                edited.push_back(h);
                taken.insert(h);
            }
        }
        const std::unordered_set<Handle> foreign(record.foreign.begin(), record.foreign.end());
        if (const auto* store = d.space(space_or_model(d, record.array))) {
            for (const auto& e : *store) {
                if (e->handle.value() < record.first_new_handle || e->handle == record.array ||
                    taken.contains(e->handle) || foreign.contains(e->handle)) {
                    continue;
                }
                if (refers_to_any(d, std::span(&*e, 1), names)) continue;
                edited.push_back(e->handle);
            }
        }
        for (Handle h : edited) {
            if (auto e = d.entity(h); e && array_content(e->kind)) kept.push_back(h);
        }
        if (auto a = d.entity(record.array)) {
            const auto* ref = a->kind.get_if<ent::EntityKind::Type::Insert>();
            present = ref != nullptr && brivok_base::ascii::iequals(ref->block, block_name);
        }
    }
    if (save && present && kept.empty()) return std::unexpected(kit::message(msg::kEmptySource));

    auto w = session.doc_mut();
    if (!w) return std::unexpected(w.error());
    if (auto* b = (*w)->block_mut(block_name); b != nullptr && b->array) b->array->edit.reset();
    if (!save) {
        for (Handle h : edited) (*w)->remove_entity(h);
        session.set_selection({});
        session.echo(msg::kDiscarded);
        return false;
    }
    if (!present) {
        session.echo(msg::kArrayGone);
        return false;
    }
    auto found = array_of(**w, record.array);
    if (!found) return std::unexpected(found.error());
    auto place = item_place(found->params, {record.i, record.j, record.level});
    if (!place) return std::unexpected(place.error());
    const auto back = place->then(found->transform()).inverse();
    if (!back) return std::unexpected(kit::message(msg::kZeroScale));
    std::vector<ent::Entity> copies;
    for (Handle h : kept) {
        if (auto e = (*w)->entity(h)) copies.push_back(*e);
    }
    if (auto e = too_deep(**w, copies)) return std::unexpected(*e);
    const double lift = found->height({record.i, record.j, record.level});
    auto as_is = untouched(**w, *found, record, *place, copies);
    auto name = add_block(**w, std::move(copies), *back, {0.0, 0.0}, -lift, std::move(as_is));
    if (!name) return std::unexpected(name.error());
    for (Handle h : kept) (*w)->remove_entity(h);
    brivok_doc::ArrayParams params = std::move(found->params);
    params.source = *name;
    if (auto e = rebuild(session, record.array, std::move(params))) return std::unexpected(*e);
    session.set_selection({});
    return true;
}

std::expected<std::string, EngineError> block_from(Session& session, Handle array, std::span<const Handle> objects,
                                                   Vec2 base) {
    auto w = session.doc_mut();
    if (!w) return std::unexpected(w.error());
    brivok_doc::Drawing& d = **w;
    auto found = array_of(d, array);
    if (!found) return std::unexpected(found.error());
    const auto to_array = found->transform().inverse();
    if (!to_array) return std::unexpected(kit::message(msg::kZeroScale));
    std::vector<ent::Entity> copies;
    for (Handle h : objects) {
        if (h == array) continue;
        if (auto e = d.entity(h); e && array_content(e->kind)) copies.push_back(*e);
    }
    if (copies.empty()) return std::unexpected(kit::message(msg::kOnlyArray));
    const std::string names[] = {found->ref.block, found->params.source};
    if (refers_to_any(d, copies, names)) return std::unexpected(kit::message(msg::kSelfItem));
    if (auto e = too_deep(d, copies)) return std::unexpected(*e);
    return add_block(d, std::move(copies), *to_array, to_array->apply(base));
}

namespace {

template <class F>
void each_space(const brivok_doc::Drawing& d, F&& f) {
    for (const auto& e : d.model) f(*e);
    for (const auto& layout : d.layouts) {
        for (const auto& e : layout.entities) f(*e);
    }
}

}  // namespace

void track_edit(Session& session, const hooks::DrawingPtr& before) {
    if (!before) return;
    auto now = session.doc();
    if (!now || *now == before) return;
    const brivok_doc::Drawing& d = **now;
    auto open = open_edit(d);
    if (!open) return;
    auto was = open_edit(*before);
    if (!was || was->record.array != open->record.array) return;  // the command that opened it
    const SourceEdit& record = open->record;
    // Pieces that a command makes of objects from outside the edit (trimming, breaking or
    // exploding them) are no additions: only objects drawn anew or made from the copies are.
    const std::unordered_set<Handle> copies(record.handles.begin(), record.handles.end());
    const std::unordered_set<Handle> foreign(record.foreign.begin(), record.foreign.end());
    bool outside_gone = false;
    each_space(*before, [&](const ent::Entity& e) {
        if (outside_gone || d.entity(e.handle)) return;
        outside_gone = foreign.contains(e.handle) ||
                       (e.handle.value() < record.first_new_handle && !copies.contains(e.handle));
    });
    if (!outside_gone) return;
    std::vector<Handle> made;
    each_space(d, [&](const ent::Entity& e) {
        if (e.handle.value() >= record.first_new_handle && !before->entity(e.handle)) made.push_back(e.handle);
    });
    if (made.empty()) return;
    auto w = session.doc_mut();
    if (!w) return;
    if (auto* b = (*w)->block_mut(open->block); b != nullptr && b->array && b->array->edit) {
        auto& list = b->array->edit->foreign;
        list.insert(list.end(), made.begin(), made.end());
    }
}

}  // namespace brivok_engine::cmd::array::edit
