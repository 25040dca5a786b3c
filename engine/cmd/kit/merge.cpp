// Merging another drawing into one: table records, the block-name plan, adoption of entities with
// fresh handles, and the relinking of references between adopted objects.
#include "engine/cmd/kit/merge.hpp"

#include <memory>
#include <set>
#include <vector>

#include "base/ascii.hpp"
#include "doc/anno.hpp"
#include "doc/anno_scale.hpp"
#include "doc/drawing.hpp"
#include "doc/entity/entity.hpp"
#include "doc/entity/insert.hpp"
#include "doc/entity/leader.hpp"
#include "doc/entity/mline/mline.hpp"
#include "doc/tables/name.hpp"
#include "engine/cmd/kit/answers.hpp"
#include "engine/cmd/kit/msg.hpp"
#include "engine/cmd/kit/table_recalc.hpp"
#include "engine/cmd/kit/transform.hpp"
#include "engine/doc_state.hpp"
#include "engine/hooks.hpp"
#include "engine/session.hpp"
#include "geom/mat.hpp"

namespace brivok_engine::cmd::kit {

namespace ent = brivok_doc::entity;
namespace ascii = brivok_base::ascii;
using Type = ent::EntityKind::Type;

namespace {

// The target lists the scales a brought annotative object shows at, so that they can be made
// current there; a same-named scale of the target stays as it is.
void list_brought_scales(brivok_doc::Drawing& target, const ent::Entity& e) {
    if (!brivok_doc::anno::is_annotative(e)) return;
    for (const brivok_doc::AnnoScale& scale : e.common.annoScales) {
        if (target.anno_scales.size() >= brivok_doc::anno::kMaxScales) return;
        if (brivok_doc::tables::find_named(target.anno_scales, scale.name) == nullptr) {
            target.anno_scales.push_back(scale);
        }
    }
}

template <class T>
std::size_t merge_records(std::vector<T>& target, const std::vector<T>& source, brivok_doc::Drawing::Named kind,
                          BroughtRecords& brought) {
    std::size_t added = 0;
    for (const T& record : source) {
        bool found = false;
        for (const T& have : target) found = found || ascii::iequals(have.name, record.name);
        if (!found) {
            target.push_back(record);
            brought.push_back({kind, record.name, record.name});
            ++added;
        }
    }
    return added;
}

// The characters before the first ASCII digit.
std::string name_prefix(std::string_view name) {
    std::size_t i = 0;
    while (i < name.size() && !ascii::is_digit(name[i])) ++i;
    return std::string(name.substr(0, i));
}

// Hands out names for clashing anonymous blocks: per prefix, the first number whose name is not
// taken. Names are only ever added while a plan is made, so that number never goes down and each
// prefix's search goes on where the last one stopped: many clashes cost one pass over the numbers.
class AnonymousNames {
public:
    explicit AnonymousNames(std::set<std::string>& taken) : taken_(taken) {}

    std::optional<std::string> next(const std::string& prefix) {
        std::uint64_t& n = next_.try_emplace(ascii::upper(prefix), 1).first->second;
        for (; n <= kLastNumber; ++n) {
            std::string candidate = prefix + std::to_string(n);
            if (!taken_.contains(ascii::upper(candidate))) {
                ++n;
                return candidate;
            }
        }
        return std::nullopt;
    }

private:
    static constexpr std::uint64_t kLastNumber = 1'000'000;
    std::set<std::string>& taken_;
    std::map<std::string, std::uint64_t> next_;
};

void rename_block(std::string& block, const NameMap& names) {
    if (auto it = names.find(block); it != names.end()) block = it->second;
}

void relink_one(Handle& h, const HandleMap& handles, bool& kept) {
    if (auto it = handles.find(h); it != handles.end()) {
        h = it->second;
        kept = true;
    } else {
        kept = false;
    }
}

}  // namespace

std::expected<TableCounts, EngineError> merge_tables(brivok_doc::Drawing& target, const brivok_doc::Drawing& source,
                                                    BroughtRecords& brought) {
    using N = brivok_doc::Drawing::Named;
    TableCounts counts;
    counts.layers = merge_records(target.layers, source.layers, N::Layer, brought);
    counts.styles += merge_records(target.linetypes, source.linetypes, N::Linetype, brought);
    counts.styles += merge_records(target.text_styles, source.text_styles, N::TextStyle, brought);
    counts.styles += merge_records(target.dim_styles, source.dim_styles, N::DimStyle, brought);
    counts.styles += merge_records(target.mleader_styles, source.mleader_styles, N::MLeaderStyle, brought);
    counts.styles += merge_records(target.table_styles, source.table_styles, N::TableStyle, brought);
    const std::size_t mline_styles = merge_records(target.mline_styles, source.mline_styles, N::MLineStyle, brought);
    // More would be lost on the next save and reopen.
    if (mline_styles > 0 && target.mline_styles.size() > kMaxMlineStyles) {
        return std::unexpected(message(msg::too_many_mline_styles(kMaxMlineStyles)));
    }
    counts.styles += mline_styles;
    return counts;
}

NameMap block_names(const brivok_doc::Drawing& target, const brivok_doc::Drawing& source,
                    std::span<const std::string> reserved) {
    std::set<std::string> taken;
    for (const auto& [key, block] : target.blocks) taken.insert(ascii::upper(key));
    for (const std::string& name : reserved) taken.insert(ascii::upper(name));
    AnonymousNames anonymous(taken);
    NameMap names;
    for (const auto& [key, block] : source.blocks) {
        const std::string upper = ascii::upper(key);
        if (upper.starts_with("*MODEL_SPACE") || upper.starts_with("*PAPER_SPACE")) continue;
        std::string chosen = key;
        if (taken.contains(upper)) {
            // A named block of the target serves the source's objects as it is.
            if (!block->anonymous && !key.starts_with('*')) continue;
            auto fresh = anonymous.next(name_prefix(key));
            if (!fresh) continue;
            chosen = std::move(*fresh);
        }
        taken.insert(ascii::upper(chosen));
        names.emplace(key, std::move(chosen));
    }
    return names;
}

std::expected<ent::Entity, EngineError> adopt(brivok_doc::Drawing& target, const ent::Entity& source,
                                              const NameMap& names, HandleMap& handles) {
    ent::Entity e = source;
    auto h = target.next_handle.take();
    // A counter that runs behind the stored handles never hands one of them out twice.
    while (h && target.space_of(*h)) h = target.next_handle.take();
    if (!h) return std::unexpected(EngineError::from(h.error()));
    e.handle = *h;
    handles[source.handle] = *h;
    list_brought_scales(target, e);
    if (auto* ins = e.kind.get_if<Type::Insert>()) {
        rename_block(ins->block, names);
    } else if (auto* dim = e.kind.get_if<Type::Dimension>()) {
        if (dim->block) rename_block(*dim->block, names);
    } else if (auto* ml = e.kind.get_if<Type::MLeader>()) {
        // Its content block follows a rename like a reference does.
        if (ml->block) rename_block(ml->block->block, names);
    } else if (auto* m = e.kind.get_if<Type::MLine>()) {
        // The target's same-named style wins, as for every named record: a file holds a multiline
        // only by its style, so it takes that shape now, not a mixed one after a save. With fewer
        // elements there, the gaps of the elements it lacks go.
        if (const auto* style = target.mline_style(m->style)) {
            const std::size_t n = style->elements.size();
            m->def = *style;
            for (auto& v : m->vertices) std::erase_if(v.cuts, [n](const auto& cut) { return cut.element >= n; });
        }
    } else if (auto* t = e.kind.get_if<Type::Table>()) {
        // Likewise the target's same-named table style: formula results take its formats.
        if (const TableFormulasFn recalc = table_formulas()) recalc(target, *t);
    }
    return e;
}

bool place(ent::Entity& entity, const brivok_geom::Mat3& matrix, Handle source, HandleMap& handles) {
    if (!transformable(entity.kind)) {
        handles.erase(source);
        return false;
    }
    entity.kind.transform(matrix);
    return true;
}

void carry_kept(brivok_doc::Drawing& target, const brivok_doc::KeptData& from, const HandleMap& handles,
                KeptFrom where, const BroughtRecords& records) {
    if (handles.empty() && records.empty()) return;
    std::vector<std::pair<Handle, Handle>> pairs(handles.begin(), handles.end());
    if (where == KeptFrom::Other) {
        target.bring_kept(from, pairs, records);
    } else {
        target.carry_kept(from, pairs);
        target.carry_kept_records(from, records);
    }
}

void carry_kept(brivok_doc::Drawing& target, const brivok_doc::KeptData& from, const HandleMap& handles,
                KeptFrom where, std::span<const Handle> placed, const brivok_geom::Mat3& matrix,
                const BroughtRecords& records) {
    carry_kept(target, from, handles, where, records);
    target.transform_kept(placed, matrix);
}

void relink(ent::Entity& entity, const HandleMap& handles) {
    if (auto* hatch = entity.kind.get_if<Type::Hatch>()) {
        bool any = false;
        for (ent::HatchLoop& loop : hatch->loops) {
            std::erase_if(loop.sources, [&](Handle& h) {
                bool kept = false;
                relink_one(h, handles, kept);
                return !kept;
            });
            any = any || !loop.sources.empty();
        }
        // With no boundary object left there is nothing to follow.
        if (!any) hatch->associative = false;
    } else if (auto* dim = entity.kind.get_if<Type::Dimension>()) {
        // A dimension adopted with the objects it follows follows their copies.
        std::erase_if(dim->assoc, [&](ent::DimAssoc& a) {
            bool kept = false;
            relink_one(a.handle, handles, kept);
            if (kept && a.snap.tag == ent::AssocSnap::Tag::Intersection) relink_one(a.snap.other, handles, kept);
            return !kept;
        });
    } else if (auto* vp = entity.kind.get_if<Type::Viewport>()) {
        if (vp->clip) {
            bool kept = false;
            relink_one(*vp->clip, handles, kept);
            if (!kept) vp->clip.reset();
        }
    }
}

std::optional<std::string> document_path(const Session& session) {
    auto state = session.state();
    return state ? (*state)->path : std::nullopt;
}

std::shared_ptr<const brivok_doc::Drawing> xrefs_moved(const brivok_doc::Drawing& drawing,
                                                       const std::optional<std::string>& from,
                                                       const std::optional<std::string>& to) {
    const auto rebase = hooks::rebase();
    if (rebase == nullptr) return nullptr;
    // An empty path has no folder: the working folder, as for a document never saved.
    return rebase(drawing, from, to.value_or(std::string()));
}

std::vector<std::string> load_copied_xrefs(brivok_doc::Drawing& target, const NameMap& names,
                                           const std::optional<std::string>& host_path) {
    const auto load = hooks::load_xrefs();
    if (load == nullptr) return {};
    std::vector<std::string> xrefs;
    for (const auto& [key, chosen] : names) {
        if (auto it = target.blocks.find(chosen); it != target.blocks.end() && it->second->xrefPath) {
            xrefs.push_back(chosen);
        }
    }
    if (xrefs.empty()) return {};
    return load(target, xrefs, host_path);
}

std::expected<void, EngineError> copy_blocks(brivok_doc::Drawing& target, const brivok_doc::Drawing& source,
                                             const NameMap& names, HandleMap& handles, BroughtRecords& brought) {
    struct Copy {
        std::shared_ptr<brivok_doc::tables::Block> block;
        std::vector<ent::Entity> entities;
    };
    std::vector<Copy> copies;
    for (const auto& [key, chosen] : names) {
        const auto& from = source.blocks.at(key);
        auto block = std::make_shared<brivok_doc::tables::Block>(chosen);
        block->description = from->description;
        block->xrefPath = from->xrefPath;
        block->xrefStatus = from->xrefStatus;
        block->overlay = from->overlay;
        block->array = from->array;
        if (block->array) {
            // The array's blocks follow the renaming; an open source edit belongs to its session.
            rename_block(block->array->source, names);
            for (auto& r : block->array->replaced) rename_block(r.block, names);
            block->array->edit.reset();
        }
        block->base = from->base;
        block->annotative = from->annotative;
        block->anonymous = from->anonymous;
        block->explodable = from->explodable;
        block->units = from->units;
        block->uniformScale = from->uniformScale;
        Copy copy{std::move(block), {}};
        for (const auto& e : from->entities) {
            auto adopted = adopt(target, *e, names, handles);
            if (!adopted) return std::unexpected(adopted.error());
            copy.entities.push_back(std::move(*adopted));
        }
        copies.push_back(std::move(copy));
    }
    for (const auto& [key, chosen] : names) brought.push_back({brivok_doc::Drawing::Named::Block, key, chosen});
    for (Copy& copy : copies) {
        for (ent::Entity& e : copy.entities) {
            relink(e, handles);
            (void)copy.block->entities.push(std::move(e));
        }
        const std::string name = copy.block->name;
        target.blocks[name] = std::move(copy.block);
    }
    return {};
}

}  // namespace brivok_engine::cmd::kit
