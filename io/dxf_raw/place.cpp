// Where the unknown entities of each space go in the written list: each just before the next
// written entity that followed it in its space, or at the end of the space's part of the file.
#include <algorithm>
#include <array>
#include <unordered_map>
#include <vector>

#include "doc/drawing.hpp"
#include "doc/entity/entity.hpp"
#include "dxf/group_code.hpp"
#include "dxf/number.hpp"
#include "io/dxf_raw/merge.hpp"
#include "io/dxf_read/entity.hpp"
#include "io/dxf_write/entity.hpp"
#include "io/dxf_write/writer.hpp"

namespace brivok_io::dxf_raw {

namespace gc = brivok_dxf::gc;

namespace {

using brivok_doc::entity::Entity;
using brivok_doc::entity::EntityKind;

struct PlanEntry {
    std::optional<std::size_t> position;
    std::optional<std::string> owner;
    const brivok_doc::store::EntityStore* store = nullptr;
    bool paper = false;
    std::string section;
};

// Record types that only stand inside the structure the writer makes itself.
bool rejected(std::string_view upped) {
    static constexpr std::array<std::string_view, 11> kTypes = {"EOF",   "SECTION", "ENDSEC", "TABLE",
                                                                 "ENDTAB", "BLOCK", "ENDBLK", "CLASS",
                                                                 "SEQEND", "VERTEX", "ATTRIB"};
    return upped.empty() || std::find(kTypes.begin(), kTypes.end(), upped) != kTypes.end();
}

// The common properties besides the layer that an edit set on an unknown entity since it was
// read (colour, linetype, lineweight, linetype scale, visibility, transparency): the kept groups
// that gave the old ones, and the model's groups that replace them. None while the record's own
// groups still say what the model holds, so an untouched record is written as it was read.
struct CommonEdit {
    std::vector<bool> replaced;  // by position among the kept groups before the extended data
    TagList groups;              // written after the layer
};

std::optional<CommonEdit> common_edit(const Entity& e, const brivok_doc::entity::Unknown& u) {
    TagList kept;
    for (const RawTag& g : u.tags) {
        if (g.code >= gc::kXdataString) break;
        kept.push_back(tag(g));
    }
    const dxf_read::Scan s = dxf_read::scan(kept);
    const brivok_doc::entity::Common was = dxf_read::common(s);
    const brivok_doc::entity::Common& now = e.common;
    if (was.color == now.color && was.linetype == now.linetype && was.lineweight == now.lineweight &&
        was.ltscale == now.ltscale && was.visible == now.visible && was.transparency == now.transparency) {
        return std::nullopt;
    }
    CommonEdit out;
    out.replaced.assign(kept.size(), false);
    for (const Tag* t : {s.g6, s.g62, s.g420, s.g370, s.g48, s.g60, s.g440}) {
        if (t != nullptr) out.replaced[static_cast<std::size_t>(t - kept.data())] = true;
    }
    // A colour book name of the common groups named the colour the record had.
    if (was.color != now.color) {
        for (std::size_t i = 0; i < kept.size(); ++i) {
            if (kept[i].code == gc::kSubclass && brivok_dxf::trim(kept[i].str()) != "AcDbEntity") break;
            if (kept[i].code == 430) out.replaced[i] = true;
        }
    }
    dxf_write::W w(0);
    dxf_write::layer_and_props(w, now, nullptr);
    dxf_write::scale_and_visibility(w, now);
    out.groups.assign(std::make_move_iterator(w.tags.begin() + 1), std::make_move_iterator(w.tags.end()));
    return out;
}

// The tags of one unknown entity: 0 type, 5 handle, 330 owner, then its kept groups before the
// extended data with the reactor and dictionary groups, its own handle, owner and paper flag
// left out and its layer taken from the model, as are the other common properties an edit set.
std::optional<TagList> convert(const Entity& e, const brivok_doc::entity::Unknown& u, const std::string& owner,
                               bool paper, const std::vector<std::uint64_t>* followers) {
    if (rejected(up(u.dxf_type)) || brivok_dxf::trim(u.dxf_type).size() != u.dxf_type.size()) return std::nullopt;
    std::optional<CommonEdit> edit = common_edit(e, u);
    TagList out;
    out.reserve(u.tags.size() + 5);
    out.push_back(Tag::text(gc::kType, u.dxf_type));
    out.push_back(Tag::text(gc::kHandle, e.handle.hex()));
    out.push_back(Tag::text(gc::kOwner, owner));
    bool open = false, seen330 = false, seen8 = false, added67 = false;
    for (std::size_t i = 0; i < u.tags.size(); ++i) {
        const RawTag& g = u.tags[i];
        if (g.code >= gc::kXdataString) break;
        if (g.code == gc::kAppGroup) {
            std::string_view v = brivok_dxf::trim(g.value);
            open = !v.empty() && v.front() == '{';
            continue;
        }
        if (open || g.code == gc::kHandle || g.code == 67) continue;
        if (edit && edit->replaced[i]) continue;
        if (g.code == 8) {
            out.push_back(Tag::text(8, e.common.layer));
            if (edit && !seen8) out.insert(out.end(), edit->groups.begin(), edit->groups.end());
            seen8 = true;
            continue;
        }
        if (g.code == gc::kOwner && !seen330) {
            seen330 = true;
            continue;
        }
        out.push_back(written_tag(g));
        if (paper && !added67 && g.code == gc::kSubclass && brivok_dxf::trim(g.value) == "AcDbEntity") {
            out.push_back(Tag::integer(67, 1));
            added67 = true;
        }
    }
    TagList head;
    if (paper && !added67) head.push_back(Tag::integer(67, 1));
    if (!seen8) {
        head.push_back(Tag::text(8, e.common.layer));
        if (edit) head.insert(head.end(), edit->groups.begin(), edit->groups.end());
    }
    out.insert(out.begin() + 3, std::make_move_iterator(head.begin()), std::make_move_iterator(head.end()));
    // The associative hatches it bounds, as the writer names them on the boundaries it writes.
    if (followers != nullptr && !followers->empty()) {
        TagList reactors;
        reactors.push_back(Tag::text(gc::kAppGroup, "{ACAD_REACTORS"));
        for (std::uint64_t h : *followers) reactors.push_back(Tag::text(gc::kOwner, brivok_doc::Handle(h).hex()));
        reactors.push_back(Tag::text(gc::kAppGroup, "}"));
        out.insert(out.begin() + 2, std::make_move_iterator(reactors.begin()), std::make_move_iterator(reactors.end()));
    }
    return out;
}

// Each entity that associative hatches name as a boundary object -> those hatches, in the order
// the stores hold them.
std::unordered_map<std::uint64_t, std::vector<std::uint64_t>> hatches_following(const std::vector<PlanEntry>& plan) {
    std::unordered_map<std::uint64_t, std::vector<std::uint64_t>> out;
    for (const PlanEntry& p : plan)
        for (const auto& ep : *p.store) {
            const auto* hatch = ep->kind.get_if<EntityKind::Type::Hatch>();
            if (hatch == nullptr || !hatch->associative) continue;
            for (const auto& loop : hatch->loops)
                for (brivok_doc::Handle b : loop.sources) {
                    auto& list = out[b.value()];
                    if (std::find(list.begin(), list.end(), ep->handle.value()) == list.end()) list.push_back(ep->handle.value());
                }
        }
    return out;
}

}  // namespace

Insertions plan_unknown(std::span<const Rec> recs, std::span<const Tag> tags,
                        const std::unordered_map<Identity, std::string, IdentityHash>& ids,
                        const brivok_doc::Drawing& d) {
    // Entity handle -> start of its written record; the end of ENTITIES; block name -> ENDBLK.
    std::unordered_map<std::uint64_t, std::size_t> starts;
    std::optional<std::size_t> entities_end;
    std::unordered_map<std::string, std::size_t> block_ends;
    std::vector<std::string> waiting;  // blocks still looking for their ENDBLK
    for (const Rec& r : recs) {
        if ((r.section == "ENTITIES" || r.section == "BLOCKS") && r.type != "BLOCK" && r.type != "ENDBLK") {
            if (auto h = head_handle(body_of(tags, r)))
                if (auto v = brivok_doc::Handle::parse_hex(*h)) starts.try_emplace(v->value(), r.start);
        }
        if (r.section == "ENTITIES" && r.type == "ENDSEC" && !entities_end) entities_end = r.start;
        if (r.section == "BLOCKS" && r.type == "BLOCK") {
            // The first BLOCK of a name counts; later ones with the same name are passed over.
            std::string name = up(val(body_of(tags, r), 2).value_or(""));
            if (block_ends.emplace(name, tags.size()).second) waiting.push_back(std::move(name));
        }
        if (r.type == "ENDBLK") {
            for (const std::string& name : waiting) block_ends[name] = r.start;
            waiting.clear();
        }
    }
    auto block_end = [&](std::string_view name) -> std::optional<std::size_t> {
        auto it = block_ends.find(up(name));
        if (it == block_ends.end() || it->second >= tags.size()) return std::nullopt;
        return it->second;
    };
    auto owner_of = [&](std::string_view name) -> std::optional<std::string> {
        auto it = ids.find(Identity{"BLOCK_RECORD", up(name)});
        if (it == ids.end()) return std::nullopt;
        return it->second;
    };

    std::vector<const brivok_doc::tables::Layout*> layouts;
    for (const auto& l : d.layouts) layouts.push_back(&l);
    std::stable_sort(layouts.begin(), layouts.end(), [](auto* a, auto* b) { return a->tabOrder < b->tabOrder; });

    std::vector<PlanEntry> plan;
    {
        PlanEntry model{entities_end, owner_of("*Model_Space"), &d.model, false, "ENTITIES"};
        if (!layouts.empty()) {
            for (const auto& e : layouts.front()->entities) {
                auto it = starts.find(e->handle.value());
                if (it != starts.end()) {
                    model.position = it->second;
                    break;
                }
            }
        }
        plan.push_back(std::move(model));
    }
    if (!layouts.empty()) plan.push_back({entities_end, owner_of("*Paper_Space"), &layouts.front()->entities, true, "ENTITIES"});
    for (std::size_t i = 1; i < layouts.size(); ++i) {
        std::string name = "*Paper_Space" + std::to_string(i - 1);
        plan.push_back({block_end(name), owner_of(name), &layouts[i]->entities, true, "BLOCKS"});
    }
    for (const auto& [name, b] : d.blocks) plan.push_back({block_end(name), owner_of(name), &b->entities, false, "BLOCKS"});

    const auto followers = hatches_following(plan);
    Insertions out;
    for (const PlanEntry& p : plan) {
        if (!p.position || !p.owner) continue;
        std::vector<std::pair<std::string, TagList>> pending;
        for (const auto& ep : *p.store) {
            const Entity& e = *ep;
            if (const auto* u = e.kind.get_if<EntityKind::Type::Unknown>()) {
                auto f = followers.find(e.handle.value());
                if (auto t = convert(e, *u, *p.owner, p.paper, f == followers.end() ? nullptr : &f->second))
                    pending.emplace_back(p.section, std::move(*t));
                continue;
            }
            if (pending.empty()) continue;
            auto it = starts.find(e.handle.value());
            if (it == starts.end()) continue;
            auto& slot = out[it->second];
            for (auto& item : pending) slot.push_back(std::move(item));
            pending.clear();
        }
        if (!pending.empty()) {
            auto& slot = out[*p.position];
            for (auto& item : pending) slot.push_back(std::move(item));
        }
    }
    return out;
}

}  // namespace brivok_io::dxf_raw
