#include "io/dxf_raw/as_read.hpp"

#include <algorithm>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "base/ascii.hpp"
#include "doc/drawing.hpp"
#include "doc/entity/entity.hpp"
#include "dxf/group_code.hpp"
#include "dxf/number.hpp"
#include "io/dxf_raw/keys.hpp"
#include "io/dxf_write/plan.hpp"

namespace brivok_io::dxf_raw {

namespace gc = brivok_dxf::gc;

namespace {

using brivok_doc::Handle;
using brivok_doc::store::EntityPtr;
using Type = brivok_doc::entity::EntityKind::Type;

// The groups of a text style record that describe it (its name, flags, sizes and font files),
// in file order; its head and extended data are the writer's.
bool style_group(std::int32_t code) {
    switch (code) {
    case 2: case 3: case 4: case 40: case 41: case 42: case 50: case 70: case 71: return true;
    default: return false;
    }
}

// The entities of some handles, looked for in model space and the layouts through their
// indexes, then in the blocks in one walk for those not found there.
std::unordered_map<std::uint64_t, EntityPtr> entities_of(const brivok_doc::Drawing& d,
                                                         const std::unordered_set<std::uint64_t>& wanted) {
    std::unordered_map<std::uint64_t, EntityPtr> out;
    out.reserve(wanted.size());
    std::size_t missing = 0;
    for (const std::uint64_t v : wanted) {
        const Handle h(v);
        EntityPtr e = d.model.get(h);
        for (std::size_t i = 0; e == nullptr && i < d.layouts.size(); ++i) e = d.layouts[i].entities.get(h);
        if (e != nullptr) out.emplace(v, std::move(e));
        else ++missing;
    }
    for (auto b = d.blocks.begin(); missing > 0 && b != d.blocks.end(); ++b)
        for (const EntityPtr& e : b->second->entities)
            if (wanted.contains(e->handle.value()) && out.try_emplace(e->handle.value(), e).second && --missing == 0) break;
    return out;
}

// The entries of a kept dictionary: (upper-cased name, target handle).
std::vector<std::pair<std::string, std::uint64_t>> kept_entries(const ForeignObject& o) {
    std::vector<std::pair<std::string, std::uint64_t>> out;
    const auto& g = o.tags;
    for (std::size_t k = 0; k + 1 < g.size(); ++k) {
        if (g[k].code >= gc::kXdataString) break;
        if (g[k].code != gc::kEntryName || (g[k + 1].code != gc::kEntry && g[k + 1].code != gc::kHardOwner)) continue;
        if (auto v = usable(g[k + 1].value)) out.emplace_back(up(g[k].value), *v);
        ++k;
    }
    return out;
}

bool entity_data_entry(std::string_view upped) {
    return upped == "ACAD_DIMASSOC" || upped == "ACDBCONTEXTDATAMANAGER" || upped == "ACAD_FIELD";
}

// Whether an entity shows the text it was read with: a field kept for that text goes back only
// then, or the program reading the file would put the field's old result over a text a command
// gave it. For a block reference (which stands for its attribute holding the field), every
// attribute it was read with still there, by its tag, with its value, in any order, as the
// attributes take back their records by tag. Kinds without such a text keep their fields.
bool same_text(const brivok_doc::entity::Entity& read, const brivok_doc::entity::Entity& now) {
    using brivok_doc::entity::Attrib;
    if (read.kind.type() != now.kind.type()) return false;
    if (const auto* t = read.kind.get_if<Type::Text>()) return t->value == now.kind.get_if<Type::Text>()->value;
    if (const auto* m = read.kind.get_if<Type::MText>()) return m->contents == now.kind.get_if<Type::MText>()->contents;
    if (const auto* a = read.kind.get_if<Type::AttDef>()) return a->text.value == now.kind.get_if<Type::AttDef>()->text.value;
    if (const auto* i = read.kind.get_if<Type::Insert>()) {
        // (tag, value) of each attribute, the tags in ASCII upper case, sorted.
        auto pairs = [](const std::vector<Attrib>& list) {
            std::vector<std::pair<std::string, std::string_view>> out;
            for (const Attrib& a : list) out.emplace_back(brivok_base::ascii::upper(a.tag), a.text.value);
            std::sort(out.begin(), out.end());
            return out;
        };
        const auto before = pairs(i->attribs);
        const auto after = pairs(now.kind.get_if<Type::Insert>()->attribs);
        return std::includes(after.begin(), after.end(), before.begin(), before.end());
    }
    return true;
}

// The kept extension dictionaries of the drawing's entities among `entities` (entity -> the
// dictionary's entries), found in one walk over the kept objects.
std::unordered_map<std::uint64_t, std::vector<std::pair<std::string, std::uint64_t>>> xdict_entries(
    const Foreign& f, const std::unordered_set<std::uint64_t>* entities) {
    std::unordered_map<std::uint64_t, std::uint64_t> owner_of;  // dictionary -> entity
    for (const auto& [h, x] : f.by_handle)
        if (x.xdict && (entities == nullptr || entities->contains(h.value()))) owner_of.emplace(x.xdict->value(), h.value());
    std::unordered_map<std::uint64_t, std::vector<std::pair<std::string, std::uint64_t>>> out;
    if (owner_of.empty()) return out;
    for (const ForeignObject& o : f.objects) {
        if (!is_dictionary(o.dxf_type)) continue;
        auto it = owner_of.find(o.handle.value());
        if (it != owner_of.end()) out.try_emplace(it->second, kept_entries(o));
    }
    return out;
}

}  // namespace

bool leader_group_before_path(std::int32_t code) {
    return code == 73 || code == 74 || code == 75 || code == 40 || code == 41 || code == 77;
}

namespace {

// The annotation's handle (340); the normal (210), the horizontal direction (211) and the
// offsets of the block and of the annotation (212, 213), each as three groups.
constexpr std::int32_t kLeaderAnnotation = 340;
bool leader_link_group(std::int32_t code) {
    if (leader_group_before_path(code) || code == kLeaderAnnotation) return true;
    return code >= 210 && code <= 233 && code % 10 <= 3;
}

std::optional<std::uint64_t> leader_annotation(const std::vector<RawTag>& groups) {
    for (const RawTag& g : groups)
        if (g.code == kLeaderAnnotation) return usable(g.value);
    return std::nullopt;
}

// The groups of each LEADER record that tie it to an annotation (it names one by a usable handle).
std::unordered_map<std::uint64_t, std::vector<RawTag>> leader_ties_of(std::span<const Record> leaders) {
    std::unordered_map<std::uint64_t, std::vector<RawTag>> found;
    for (const Record& r : leaders) {
        const auto v = head_handle_value(r.body);
        if (!v) continue;
        std::vector<RawTag> groups;
        bool own = false;
        for (const Tag& t : r.body) {
            if (t.code >= gc::kXdataString) break;
            if (t.code == gc::kSubclass) own = brivok_dxf::trim(text_of(t)) == "AcDbLeader";
            else if (own && leader_link_group(t.code)) groups.push_back(raw(t));
        }
        if (leader_annotation(groups)) found.try_emplace(*v, std::move(groups));
    }
    return found;
}

}  // namespace

bool unchanged(const Foreign& f, const brivok_doc::entity::Entity& e) { return f.unchanged(e); }

void note_as_read(std::span<const Record> tables, std::span<const Record> objects, std::span<const Record> table_records,
                  std::span<const Record> leaders, const std::unordered_map<std::uint64_t, std::uint64_t>& attached,
                  const brivok_doc::Drawing& d, Foreign& f) {
    // The layouts, each with the handle of its block record: the block records looked at below
    // are those alone (a drawing may hold one for each of many dimensions).
    struct LayoutOf {
        std::optional<std::string> name;
        std::optional<std::uint64_t> record;
    };
    std::vector<LayoutOf> layouts;
    std::unordered_set<std::uint64_t> layout_records;
    for (const Record& o : objects) {
        if (o.type != "LAYOUT") continue;
        std::optional<std::string> name, record;
        bool own = false;
        for (const Tag& t : o.body) {
            if (t.code >= gc::kXdataString) break;
            if (t.code == gc::kSubclass) own = brivok_dxf::trim(text_of(t)) == "AcDbLayout";
            if (own && t.code == 1 && !name) name = text_of(t);
            if (t.code == gc::kOwner) record = text_of(t);
        }
        LayoutOf& l = layouts.emplace_back(LayoutOf{std::move(name), record ? usable(*record) : std::nullopt});
        if (l.record) layout_records.insert(*l.record);
    }

    // Text styles without a name: shape files, which linetypes and shapes use by their file.
    std::unordered_map<std::uint64_t, std::string> records;  // block record handle -> upper-cased name
    for (const Record& r : tables) {
        if (r.type == "BLOCK_RECORD") {
            if (auto v = head_handle_value(r.body); v && layout_records.contains(*v))
                records.try_emplace(*v, up(val(r.body, 2).value_or("")));
            continue;
        }
        if (r.type != "STYLE" || !brivok_dxf::trim(val(r.body, 2).value_or("")).empty()) continue;
        std::vector<RawTag> groups;
        for (const Tag& t : r.body) {
            if (t.code >= gc::kXdataString) break;
            if (style_group(t.code)) groups.push_back(raw(t));
        }
        f.shape_styles.push_back(std::move(groups));
    }

    // The layout whose block record is the active paper space's.
    for (const LayoutOf& l : layouts) {
        auto rec = l.record ? records.find(*l.record) : records.end();
        if (!l.name || rec == records.end() || rec->second != "*PAPER_SPACE") continue;
        if (const auto* layout = d.layout(*l.name)) f.active_layout = layout->name;
        break;
    }

    // The blocks of the tables, and the entities whose extension dictionaries hold their data.
    std::unordered_map<std::uint64_t, std::string> table_blocks;
    for (const Record& r : table_records) {
        auto v = head_handle_value(r.body);
        auto name = val(r.body, 2);
        if (v && name && !brivok_dxf::trim(*name).empty()) table_blocks.try_emplace(*v, *name);
    }
    std::unordered_set<std::uint64_t> wanted;
    std::vector<std::pair<std::uint64_t, std::uint64_t>> with_data;  // (record, the entity that stands for it)
    for (const auto& [v, name] : table_blocks) wanted.insert(v);
    for (const auto& [record, list] : xdict_entries(f, nullptr))
        if (std::any_of(list.begin(), list.end(), [](const auto& e) { return entity_data_entry(e.first); })) {
            auto owner = attached.find(record);
            with_data.emplace_back(record, owner == attached.end() ? record : owner->second);
            wanted.insert(with_data.back().second);
        }
    auto ties = leader_ties_of(leaders);
    for (const auto& [v, groups] : ties) wanted.insert(v);
    // One walk over the drawing finds every entity wanted.
    if (wanted.empty()) return;
    const auto found = entities_of(d, wanted);
    for (const auto& [v, name] : table_blocks) {
        auto e = found.find(v);
        if (e == found.end() || e->second->kind.type() != Type::Table) continue;
        f.table_blocks.emplace(Handle(v), name);
        f.as_read.emplace(Handle(v), e->second);
    }
    if (!f.table_blocks.empty()) {
        f.text_styles_as_read = d.text_styles;
        f.table_styles_as_read = d.table_styles;
    }
    for (const auto& [record, entity] : with_data)
        if (auto e = found.find(entity); e != found.end()) f.as_read.emplace(Handle(record), e->second);
    for (auto& [v, groups] : ties) {
        auto e = found.find(v);
        if (e == found.end() || e->second->kind.type() != Type::Leader) continue;
        f.leader_links.emplace(Handle(v), std::move(groups));
        f.as_read.emplace(Handle(v), e->second);
    }
}

std::unordered_map<std::uint64_t, std::uint64_t> leader_links(const brivok_doc::Drawing& d) {
    std::unordered_map<std::uint64_t, std::uint64_t> out;
    if (!d.foreign || d.foreign->leader_links.empty()) return out;
    const Foreign& f = *d.foreign;
    std::unordered_map<std::uint64_t, std::uint64_t> annotation_of;
    std::unordered_set<std::uint64_t> wanted;
    for (const auto& [h, groups] : f.leader_links) {
        const auto a = leader_annotation(groups);
        if (!a) continue;
        annotation_of.emplace(h.value(), *a);
        wanted.insert(h.value());
        wanted.insert(*a);
    }
    const auto now = entities_of(d, wanted);
    for (const auto& [leader, annotation] : annotation_of) {
        const auto l = now.find(leader);
        const auto a = now.find(annotation);
        if (l == now.end() || a == now.end() || !f.unchanged(*l->second)) continue;
        const Type t = a->second->kind.type();
        if (t == Type::MText || t == Type::Tolerance || t == Type::Insert) out.emplace(leader, annotation);
    }
    return out;
}

EntityData entity_data(const brivok_doc::Drawing& d) {
    EntityData out;
    if (!d.foreign || d.foreign->as_read.empty()) return out;
    const Foreign& f = *d.foreign;
    std::unordered_set<std::uint64_t> noted;
    for (const auto& [h, e] : f.as_read) noted.insert(h.value());
    const auto dicts = xdict_entries(f, &noted);
    // The entity that stands for each record: itself, or the one an attribute belongs to.
    std::unordered_set<std::uint64_t> owners;
    for (const auto& [record, list] : dicts) owners.insert(f.as_read.at(Handle(record))->handle.value());
    const auto now = entities_of(d, owners);
    for (const auto& [record, list] : dicts) {
        const brivok_doc::entity::Entity& read = *f.as_read.at(Handle(record));
        auto it = now.find(read.handle.value());
        const brivok_doc::entity::Entity* current = it == now.end() ? nullptr : it->second.get();
        const bool same = current != nullptr && (current == &read || *current == read);
        // A dimension's association goes back while the dimension keeps the block and the
        // associations it was read with: moving it clears its block, and commands that bind or
        // free it change its associations. Another entity's goes back while it is unchanged.
        bool assoc_kept = same;
        if (current != nullptr && read.handle.value() == record) {
            const auto* dim = current->kind.get_if<Type::Dimension>();
            const auto* read_dim = read.kind.get_if<Type::Dimension>();
            if (dim != nullptr && read_dim != nullptr)
                assoc_kept = dxf_write::keeps_block(d, *dim) && dim->assoc == read_dim->assoc;
        }
        const bool text_kept = current != nullptr && (same || same_text(read, *current));
        std::size_t stale = 0;
        for (const auto& [name, target] : list) {
            const bool gone = name == "ACAD_DIMASSOC"            ? !assoc_kept
                              : name == "ACDBCONTEXTDATAMANAGER" ? !same
                                                                 : name == "ACAD_FIELD" && !text_kept;
            if (gone) {
                out.stale.insert(target);
                ++stale;
            } else if (name == "ACAD_DIMASSOC") {
                out.dims_keeping_assoc.insert(record);
            } else if (name == "ACDBCONTEXTDATAMANAGER") {
                out.annotation_kept.insert(record);
            }
        }
        // A dictionary that would be left empty goes too.
        if (stale > 0 && stale == list.size()) out.stale.insert(f.by_handle.at(Handle(record)).xdict->value());
    }
    return out;
}

}  // namespace brivok_io::dxf_raw
