// The clipboard record, the definitions a copy takes along, and pasting through the kit's merge.
#include "engine/cmd/edit/clipboard_store.hpp"

#include <fmt/format.h>
#include <set>
#include <unordered_map>

#include "base/ascii.hpp"
#include "doc/drawing.hpp"
#include "doc/entity/dimension.hpp"
#include "doc/extents_context.hpp"
#include "doc/entity/entity.hpp"
#include "doc/entity/insert.hpp"
#include "doc/entity/leader.hpp"
#include "doc/entity/table.hpp"
#include "doc/gdt.hpp"
#include "engine/cmd/kit/block_refs.hpp"
#include "engine/cmd/edit/clipboard_msg.hpp"
#include "engine/cmd/kit/answers.hpp"
#include "engine/cmd/kit/entity_layers.hpp"
#include "engine/cmd/kit/merge.hpp"
#include "engine/cmd/kit/msg.hpp"
#include "engine/cmd/kit/name_refs.hpp"
#include "engine/cmd/kit/transform.hpp"
#include "engine/command.hpp"
#include "engine/session.hpp"

namespace brivok_engine::cmd::clipboard {

namespace ent = brivok_doc::entity;
namespace ascii = brivok_base::ascii;
using Type = ent::EntityKind::Type;

namespace {

template <class T>
std::vector<T> pick(const std::vector<T>& records, const std::unordered_set<std::string>& names) {
    std::vector<T> out;
    for (const T& r : records) {
        if (names.contains(ascii::upper(r.name))) out.push_back(r);
    }
    return out;
}

// What a paste merges into: a copy of the active drawing (so a failure changes no document), the
// clipboard's definitions merged in, and the rename plan the objects follow.
struct Target {
    brivok_doc::Drawing drawing;
    kit::NameMap names;
    kit::HandleMap handles;
    // The records merged in, which take what the source kept of them with the objects.
    kit::BroughtRecords brought;
    // Whether the objects come from another document, whose handles name other objects here.
    kit::KeptFrom kept_from = kit::KeptFrom::Other;
};

std::expected<Target, EngineError> merged(const Session& session, const edit::Clipboard& clip) {
    auto current = session.doc();
    if (!current) return std::unexpected(current.error());
    Target t{**current, {}, {}, {}};
    if (auto state = session.state(); state && clip.meta && clip.meta->source == (*state)->uid()) {
        t.kept_from = kit::KeptFrom::Target;
    }
    if (clip.meta && clip.meta->defs) {
        // Its xrefs keep naming the files they name from the folder of the drawing copied from.
        const auto moved = kit::xrefs_moved(*clip.meta->defs, clip.meta->path, kit::document_path(session));
        const brivok_doc::Drawing& defs = moved ? *moved : *clip.meta->defs;
        // The definitions drawing holds records only: what the source kept of them is the clip's.
        if (auto merged_tables = kit::merge_tables(t.drawing, defs, t.brought); !merged_tables) {
            return std::unexpected(merged_tables.error());
        }
        t.names = kit::block_names(t.drawing, defs);
        if (auto copied = kit::copy_blocks(t.drawing, defs, t.names, t.handles, t.brought); !copied) {
            return std::unexpected(copied.error());
        }
    }
    return t;
}

// What a paste leaves out: objects that cannot follow its point, and viewports where no sheet
// holds them (model space, a block).
struct LeftOut {
    std::size_t unplaced = 0;
    std::size_t viewports = 0;
};

// The clipboard objects adopted into the target (fresh handles, renamed blocks), each with its
// layer; not yet stored.
std::expected<std::vector<ent::Entity>, EngineError> adopted(Target& t, const edit::Clipboard& clip,
                                                             const brivok_geom::Mat3* place, bool on_sheet,
                                                             LeftOut& left) {
    std::vector<ent::Entity> out;
    out.reserve(clip.objects.size());
    for (const ent::Entity& e : clip.objects) {
        if (!on_sheet && !kit::block_content(e.kind)) {
            ++left.viewports;
            continue;
        }
        auto a = kit::adopt(t.drawing, e, t.names, t.handles);
        if (!a) return std::unexpected(a.error());
        if (place != nullptr && !kit::place(*a, *place, e.handle, t.handles)) {
            ++left.unplaced;
            continue;
        }
        t.drawing.ensure_layer(a->common.layer);
        out.push_back(std::move(*a));
    }
    // Ties among the pasted objects follow their copies; those to objects left behind go.
    for (ent::Entity& e : out) kit::relink(e, t.handles);
    if (clip.meta) {
        // Pasted elsewhere, what each took of its source's kept positions goes with it.
        std::vector<Handle> placed;
        if (place != nullptr) {
            placed.reserve(out.size());
            for (const ent::Entity& e : out) placed.push_back(e.handle);
        }
        kit::carry_kept(t.drawing, clip.meta->kept, t.handles, t.kept_from, placed,
                        place != nullptr ? *place : brivok_geom::Mat3::identity(), t.brought);
    }
    return out;
}

// The merged copy becomes the active drawing as it is: taking the current one for writing would
// copy it (the undo step still shares it) only to overwrite it.
std::expected<void, EngineError> adopt(Session& session, brivok_doc::Drawing merged) {
    auto state = session.state();
    if (!state) return std::unexpected(state.error());
    (*state)->current = std::make_shared<const brivok_doc::Drawing>(std::move(merged));
    return {};
}

}  // namespace

// One block definition's own needs: what its entities use and the blocks they refer to, in
// entity order. Definitions are shared records that never change, so the needs of one stay
// right for as long as the memo holds it.
struct BlockNeeds {
    Used used;
    std::vector<std::string> refs;
    std::uint64_t entities = 0;
};

struct CopyMemo {
    brivok_doc::extents::KeptBoxes boxes;
    std::unordered_map<const brivok_doc::tables::Block*,
                       std::pair<std::shared_ptr<const brivok_doc::tables::Block>, BlockNeeds>>
        needs;
};

void Used::add(const Used& o) {
    layers.insert(o.layers.begin(), o.layers.end());
    linetypes.insert(o.linetypes.begin(), o.linetypes.end());
    text_styles.insert(o.text_styles.begin(), o.text_styles.end());
    dim_styles.insert(o.dim_styles.begin(), o.dim_styles.end());
    mleader_styles.insert(o.mleader_styles.begin(), o.mleader_styles.end());
    table_styles.insert(o.table_styles.begin(), o.table_styles.end());
    mline_styles.insert(o.mline_styles.begin(), o.mline_styles.end());
}

void Used::note(const ent::Entity& e, std::vector<std::string>& blocks) {
    namespace rename = kit::rename;
    kit::layers::for_each_layer(e, [&](std::string_view layer) { layers.insert(ascii::upper(layer)); });
    // The names the rename walk follows: besides the obvious fields, attributes' linetype
    // overrides and a dimension's overrides (linetypes, text style, arrowheads) go too, or a
    // pasted object would name records the drawing it lands in lacks.
    const auto into = [](std::unordered_set<std::string>& set) {
        return [&set](const std::string& name) { set.insert(ascii::upper(name)); };
    };
    rename::each_name(e, rename::Ref::Linetype, into(linetypes));
    rename::each_name(e, rename::Ref::TextStyle, into(text_styles));
    rename::each_name(e, rename::Ref::DimStyle, into(dim_styles));
    rename::each_name(e, rename::Ref::MLeaderStyle, into(mleader_styles));
    rename::each_name(e, rename::Ref::TableStyle, into(table_styles));
    rename::each_name(e, rename::Ref::Block, [&](const std::string& name) { blocks.push_back(name); });
    if (const auto* dim = e.kind.get_if<Type::Dimension>(); dim && dim->block) blocks.push_back(*dim->block);
    if (const auto* ml = e.kind.get_if<Type::MLine>()) {
        mline_styles.insert(ascii::upper(ml->style));
        // Its elements are drawn in linetypes of their own.
        for (const auto& el : ml->def.elements) linetypes.insert(ascii::upper(el.linetype));
    }
}

brivok_doc::Drawing defs_for(const brivok_doc::Drawing& source, const std::vector<ent::Entity>& objects,
                             CopyMemo* memo) {
    Used used;
    std::unordered_set<std::string> visited;
    std::vector<std::string> stack;
    for (const ent::Entity& e : objects) {
        used.note(e, stack);
    }
    // Only the definitions this copy reached stay in the memo.
    decltype(CopyMemo::needs) kept;
    std::uint64_t budget = kWalkBudget;
    const auto walk = [&] {
        while (!stack.empty()) {
            const std::string name = std::move(stack.back());
            stack.pop_back();
            if (!visited.insert(ascii::upper(name)).second) continue;
            if (budget == 0) continue;
            const auto block = source.block(name);
            if (!block) continue;
            // A remembered definition counts against the budget as its walk did, so the result is
            // the same as walking it again.
            if (memo != nullptr) {
                if (auto it = memo->needs.find(block.get());
                    it != memo->needs.end() && it->second.second.entities <= budget) {
                    const BlockNeeds& own = it->second.second;
                    used.add(own.used);
                    stack.insert(stack.end(), own.refs.begin(), own.refs.end());
                    budget -= own.entities;
                    kept.insert(memo->needs.extract(it));
                    continue;
                }
            }
            BlockNeeds own;
            bool whole = true;
            for (const auto& e : block->entities) {
                if (budget == 0) {
                    whole = false;
                    break;
                }
                --budget;
                ++own.entities;
                own.used.note(*e, own.refs);
            }
            // The blocks an array's record names go with it, shown by an item or not.
            if (block->array) block->array->each_block([&](const std::string& n) { own.refs.push_back(n); });
            used.add(own.used);
            stack.insert(stack.end(), own.refs.begin(), own.refs.end());
            if (memo != nullptr && whole) kept.emplace(block.get(), std::pair(block, std::move(own)));
        }
    };
    walk();
    // The arrowheads of the dimension styles taken along are blocks the copy needs as well, and
    // what those blocks hold may need more.
    for (bool more = true; more;) {
        more = false;
        for (const auto& ds : source.dim_styles) {
            if (!used.dim_styles.contains(ascii::upper(ds.name))) continue;
            for (const std::string* b : {&ds.arrowBlock, &ds.arrowBlock1, &ds.arrowBlock2, &ds.leaderArrowBlock}) {
                if (b->empty() || visited.contains(ascii::upper(*b))) continue;
                stack.push_back(*b);
                more = true;
            }
        }
        walk();
    }
    if (memo != nullptr) memo->needs = std::move(kept);
    for (const auto& layer : source.layers) {
        if (used.layers.contains(ascii::upper(layer.name))) used.linetypes.insert(ascii::upper(layer.linetype));
    }
    // A style taken along names its linetypes and text styles: without them in the drawing pasted
    // into, the style would lose them there on the next save.
    for (const auto& ds : source.dim_styles) {
        if (!used.dim_styles.contains(ascii::upper(ds.name))) continue;
        for (const std::string* lt : {&ds.dimLinetype, &ds.extLinetype1, &ds.extLinetype2}) {
            if (!lt->empty()) used.linetypes.insert(ascii::upper(*lt));
        }
    }
    for (const auto& ms : source.mline_styles) {
        if (!used.mline_styles.contains(ascii::upper(ms.name))) continue;
        for (const auto& el : ms.elements) used.linetypes.insert(ascii::upper(el.linetype));
    }
    for (const auto& lt : source.linetypes) {
        if (!used.linetypes.contains(ascii::upper(lt.name))) continue;
        for (const auto& el : lt.elements) {
            if (el.style) used.text_styles.insert(ascii::upper(*el.style));
        }
    }
    for (const auto& ds : source.dim_styles) {
        if (used.dim_styles.contains(ascii::upper(ds.name))) used.text_styles.insert(ascii::upper(ds.textStyle));
    }
    for (const auto& ms : source.mleader_styles) {
        if (used.mleader_styles.contains(ascii::upper(ms.name))) used.text_styles.insert(ascii::upper(ms.textStyle));
    }
    for (const auto& ts : source.table_styles) {
        if (!used.table_styles.contains(ascii::upper(ts.name))) continue;
        for (const auto& cell : ts.cellStyles) used.text_styles.insert(ascii::upper(cell.textStyle));
    }
    brivok_doc::Drawing defs = brivok_doc::Drawing::new_imperial();
    defs.layers = pick(source.layers, used.layers);
    defs.linetypes = pick(source.linetypes, used.linetypes);
    defs.text_styles = pick(source.text_styles, used.text_styles);
    defs.dim_styles = pick(source.dim_styles, used.dim_styles);
    defs.mleader_styles = pick(source.mleader_styles, used.mleader_styles);
    defs.table_styles = pick(source.table_styles, used.table_styles);
    defs.mline_styles = pick(source.mline_styles, used.mline_styles);
    defs.blocks.clear();
    for (const auto& [key, block] : source.blocks) {
        if (visited.contains(ascii::upper(key))) defs.blocks.emplace(key, block);
    }
    defs.layouts.clear();
    return defs;
}

void set(Session& session, std::vector<ent::Entity> objects, Vec2 base, brivok_doc::Drawing defs,
         std::optional<std::uint64_t> source) {
    auto& clip = session.module_state<edit::Clipboard>();
    clip.objects = std::move(objects);
    clip.base = base;
    auto d = session.doc();
    clip.meta = edit::ClipMeta{source, std::make_shared<const brivok_doc::Drawing>(std::move(defs)),
                               d ? (*d)->kept() : brivok_doc::KeptData{}, kit::document_path(session)};
}

std::expected<void, EngineError> copy(Session& session, std::vector<ent::Entity> objects, Vec2 base) {
    auto state = session.state();
    if (!state) return std::unexpected(state.error());
    auto d = session.doc();
    if (!d) return std::unexpected(d.error());
    brivok_doc::Drawing defs = defs_for(**d, objects, &session.module_state<CopyMemo>());
    set(session, std::move(objects), base, std::move(defs), (*state)->uid());
    return {};
}

std::expected<Vec2, EngineError> lower_left(Session& session, const std::vector<ent::Entity>& objects) {
    auto d = session.doc();
    if (!d) return std::unexpected(d.error());
    auto& boxes = session.module_state<CopyMemo>().boxes;
    boxes.bind(**d);
    brivok_geom::Bounds2 box;
    for (const ent::Entity& e : objects) {
        const auto b = boxes.entity_bounds(**d, e);
        if (!b.is_empty()) box = box.union_with(b);
    }
    return box.is_empty() ? Vec2{0, 0} : box.min;
}

const edit::Clipboard* find(const Session& session) { return session.find_module_state<edit::Clipboard>(); }

std::optional<std::string> has_clip(const Session& session) {
    if (auto reason = has_doc(session)) return reason;
    const auto* clip = find(session);
    if (clip == nullptr || clip->objects.empty()) return std::string(msg::kEmpty);
    return std::nullopt;
}

std::optional<std::string> can_paste_orig(const Session& session) {
    if (auto reason = has_clip(session)) return reason;
    const auto* clip = find(session);
    auto state = session.state();
    if (clip->meta && clip->meta->source && state && clip->meta->source == (*state)->uid()) {
        return std::string(msg::kSameDrawing);
    }
    return std::nullopt;
}

std::expected<std::vector<Handle>, EngineError> paste(Session& session, const brivok_geom::Mat3& place) {
    // A copy: the clipboard stays as it is whatever the paste does.
    const edit::Clipboard clip = find(session) ? *find(session) : edit::Clipboard{};
    const brivok_doc::Space space = session.space();
    auto t = merged(session, clip);
    if (!t) return std::unexpected(t.error());
    const bool moved = place != brivok_geom::Mat3::identity();
    LeftOut left;
    auto objects = adopted(*t, clip, moved ? &place : nullptr, !space.is_model(), left);
    if (!objects) return std::unexpected(objects.error());
    brivok_doc::store::EntityStore* store = t->drawing.space_mut(space);
    if (store == nullptr) return std::unexpected(EngineError::from(brivok_doc::DocError::no_such_space(space.debug())));
    std::vector<Handle> list;
    for (ent::Entity& e : *objects) {
        list.push_back(e.handle);
        t->drawing.free_viewport_id(e.kind);
        (void)store->push(std::move(e));
    }
    if (auto put = adopt(session, std::move(t->drawing)); !put) return std::unexpected(put.error());
    if (left.unplaced > 0) session.echo(kit::msg::unplaced(left.unplaced));
    if (left.viewports > 0) session.echo(kit::msg::viewports_left_out(left.viewports));
    session.set_selection(list);
    return list;
}

std::expected<Handle, EngineError> paste_block(Session& session, Vec2 at) {
    static constexpr std::string_view kId = "pasteblock";
    const auto* found = find(session);
    if (found == nullptr || found->objects.empty()) return std::unexpected(bad(kId, msg::kEmpty));
    const edit::Clipboard clip = *found;
    auto t = merged(session, clip);
    if (!t) return std::unexpected(t.error());

    std::set<std::string> taken;
    for (const auto& [key, block] : t->drawing.blocks) taken.insert(ascii::upper(key));
    const std::uint64_t h = t->drawing.next_handle.next();
    std::optional<std::string> name;
    for (std::uint64_t k = 0; k < 1'000'000 && !name; ++k) {
        std::string candidate = fmt::format("A$C{:08X}", static_cast<std::uint32_t>(h + k));
        if (!taken.contains(candidate)) name = std::move(candidate);
    }
    if (!name) return std::unexpected(bad(kId, msg::kNoFreeBlockName));

    auto block = std::make_shared<brivok_doc::tables::Block>(*name);
    block->base = {clip.base.x, clip.base.y, 0};
    LeftOut left;  // nothing is moved: the block's base places them
    auto objects = adopted(*t, clip, nullptr, false, left);
    if (!objects) return std::unexpected(objects.error());
    if (objects->empty()) return std::unexpected(bad(kId, msg::kOnlyViewports));
    for (ent::Entity& e : *objects) (void)block->entities.push(std::move(e));
    t->drawing.blocks[*name] = std::move(block);

    if (auto put = adopt(session, std::move(t->drawing)); !put) return std::unexpected(put.error());
    // The session's failure guard puts the drawing back when placing fails.
    auto ref = kit::insert_with(session, *name, at, 1, 1, 0, std::nullopt, kit::empty_object());
    if (!ref) return std::unexpected(ref.error());
    if (left.viewports > 0) session.echo(kit::msg::viewports_left_out(left.viewports));
    session.set_selection(std::vector<Handle>{*ref});
    return *ref;
}

}  // namespace brivok_engine::cmd::clipboard
