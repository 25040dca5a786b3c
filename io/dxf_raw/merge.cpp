#include "io/dxf_raw/merge.hpp"

#include <algorithm>
#include <iterator>
#include <limits>

#include "base/pages.hpp"
#include "base/parallel.hpp"
#include "doc/drawing.hpp"
#include "doc/entity/entity.hpp"
#include "dxf/group_code.hpp"
#include "dxf/number.hpp"
#include "dxf/well_formed.hpp"
#include "io/dxf_raw/as_read.hpp"
#include "io/dxf_raw/capture.hpp"
#include "io/dxf_raw/scan.hpp"
#include "io/dxf_write/plan.hpp"

namespace brivok_io::dxf_raw {

namespace gc = brivok_dxf::gc;

namespace {

using brivok_doc::Handle;

constexpr std::uint64_t kLast = std::numeric_limits<std::uint64_t>::max();

std::optional<std::uint64_t> parsed(const std::optional<std::string>& text) {
    if (!text) return std::nullopt;
    if (auto h = Handle::parse_hex(*text)) return h->value();
    return std::nullopt;
}

std::vector<Record> section_list(std::span<const Tag> tags, std::span<const Rec> recs, std::string_view name) {
    std::vector<Record> out;
    for (const Rec& r : recs)
        if (r.section == name && r.type != "SECTION" && r.type != "ENDSEC") out.push_back(Record{r.type, r.start, body_of(tags, r)});
    return out;
}

// A kept object written under its new handle, its references mapped: handle groups without the
// records that are gone, dictionary entries only for targets that are written.
void render(const Map& m, const ForeignObject& o, TagList& out) {
    out.push_back(Tag::text(gc::kType, o.dxf_type));
    const bool dict = is_dictionary(o.dxf_type);
    const auto& g = o.tags;
    for (std::size_t k = 0; k < g.size(); ++k) {
        const RawTag& t = g[k];
        if (t.code == gc::kAppGroup) {
            std::string_view v = brivok_dxf::trim(t.value);
            // A group of handles (reactors, extension dictionary). Braced groups of other
            // data, as record data may hold, are written group by group instead: read as
            // handles they would lose their values.
            std::size_t j = k + 1;
            bool handles = true;
            for (; j < g.size() && g[j].code != gc::kAppGroup; ++j) handles = handles && is_handle_code(g[j].code);
            if (!v.empty() && v.front() == '{' && handles) {
                while (!v.empty() && v.front() == '{') v.remove_prefix(1);
                std::vector<std::string> members;
                std::int32_t code = gc::kOwner;
                for (std::size_t i = k + 1; i < j; ++i) {
                    members.push_back(g[i].value);
                    code = g[i].code;
                }
                if (j < g.size() && brivok_dxf::trim(g[j].value) == "}") ++j;
                m.handle_group(out, v, members, code);
                k = j - 1;
                continue;
            }
        }
        if (dict && t.code == gc::kEntryName && k + 1 < g.size() && (g[k + 1].code == gc::kEntry || g[k + 1].code == gc::kHardOwner)) {
            auto target = m.get(g[k + 1].value);
            if (target && *target != "0") {
                out.push_back(written_tag(t));
                out.push_back(Tag::text(g[k + 1].code, *target));
            }
            ++k;
            continue;
        }
        if (t.code == gc::kHandle || is_handle_code(t.code)) {
            out.push_back(Tag::text(t.code, m.get(t.value).value_or("0")));
            continue;
        }
        out.push_back(written_tag(t));
    }
}

// A kept object rendered with `now` in place of the first group of its code (no `now`, or no
// such group, leaves the object as read).
void render_replacing(const Map& m, const ForeignObject& o, const std::optional<Tag>& now, TagList& out) {
    const std::size_t from = out.size();
    render(m, o, out);
    if (!now) return;
    for (std::size_t i = from; i < out.size(); ++i)
        if (out[i].code == now->code) {
            out[i] = *now;
            return;
        }
}

// The wipeout settings written as the drawing holds them now: group 70 is the frame mode,
// WIPEOUTFRAME (a value outside 0 to 2 leaves the group as read).
void render_wipeout_vars(const Map& m, const ForeignObject& o, const brivok_doc::Drawing& d, TagList& out) {
    const auto* v = d.header.get("WIPEOUTFRAME");
    const std::optional<std::int64_t> mode = v != nullptr ? v->as_i64() : std::nullopt;
    const bool known = mode && *mode >= 0 && *mode <= 2;
    render_replacing(m, o, known ? std::optional<Tag>(Tag::integer(70, *mode)) : std::nullopt, out);
}

// The drawing's variable of the current annotation scale written as the drawing holds it now:
// group 1 is CANNOSCALE (a drawing without one leaves the group as read).
void render_current_anno_scale(const Map& m, const ForeignObject& o, const brivok_doc::Drawing& d, TagList& out) {
    const auto* v = d.header.get("CANNOSCALE");
    const std::string* name = v != nullptr ? v->if_text() : nullptr;
    const bool known = name != nullptr && !brivok_dxf::trim(*name).empty();
    render_replacing(m, o, known ? std::optional<Tag>(Tag::text(1, *name)) : std::nullopt, out);
}

// The kept variables named CANNOSCALE in a kept dictionary, by handle.
std::unordered_set<std::uint64_t> current_anno_scale_vars(const Foreign& f) {
    std::unordered_set<std::uint64_t> out;
    for (const ForeignObject& o : f.objects) {
        if (!is_dictionary(o.dxf_type)) continue;
        const auto& g = o.tags;
        for (std::size_t k = 0; k + 1 < g.size(); ++k)
            if (g[k].code == gc::kEntryName && g[k].value == "CANNOSCALE" &&
                (g[k + 1].code == gc::kEntry || g[k + 1].code == gc::kHardOwner))
                if (auto v = usable(g[k + 1].value)) out.insert(*v);
    }
    return out;
}

// Proxies name their class by its place among the file's CLASS records (from 500), which the
// written file has in another order: each kept proxy's group 91 gets the number its class has
// in `out`. A class the written file lacks leaves the number as it was.
void renumber_proxy_classes(const Foreign& f, TagList& out) {
    if (f.proxy_classes.empty()) return;
    std::unordered_map<std::string, std::int64_t> number;
    std::int64_t next = 500;
    std::string section;
    for (std::size_t i = 0; i + 1 < out.size(); ++i) {
        if (out[i].code == gc::kType && text_of(out[i]) == "SECTION" && out[i + 1].code == gc::kName) section = text_of(out[i + 1]);
        if (section != "CLASSES" || out[i].code != gc::kType || text_of(out[i]) != "CLASS") continue;
        for (std::size_t k = i + 1; k < out.size() && out[k].code != gc::kType; ++k)
            if (out[k].code == 1) {
                number.try_emplace(up(text_of(out[k])), next);
                break;
            }
        ++next;
    }
    bool proxy = false;
    for (Tag& t : out) {
        if (t.code == gc::kType) {
            std::string type = up(text_of(t));
            proxy = type == "ACAD_PROXY_ENTITY" || type == "ACAD_PROXY_OBJECT";
            continue;
        }
        if (t.code == gc::kSubclass) {
            std::string marker = text_of(t);
            if (marker == "AcDbProxyEntity" || marker == "AcDbProxyObject") proxy = true;
        }
        if (!proxy || t.code != 91) continue;
        proxy = false;  // the first 91 only
        auto old = f.proxy_classes.find(t.i64());
        if (old == f.proxy_classes.end()) continue;
        if (auto n = number.find(old->second); n != number.end()) t = Tag::integer(91, n->second);
    }
}

// The list mended record by record (dxf/well_formed.hpp), its parts cut at records' starts and
// gone through side by side: records are mended each on its own, and few need it.
void mend(TagList& tags) {
    const std::size_t parts = std::clamp<std::size_t>(tags.size() >> 18, 1, brivok_base::hardware_threads());
    std::vector<std::size_t> cut(parts + 1, tags.size());
    cut[0] = 0;
    for (std::size_t k = 1; k < parts; ++k) {
        std::size_t c = std::max(cut[k - 1], tags.size() * k / parts);
        while (c < tags.size() && tags[c].code != gc::kType) ++c;
        cut[k] = c;
    }
    std::vector<std::optional<TagList>> well(parts);
    brivok_base::parallel_tasks(parts, [&](std::size_t k) {
        std::size_t mended = 0;
        well[k] = brivok_dxf::well_formed::mend(std::span<const Tag>(tags).subspan(cut[k], cut[k + 1] - cut[k]), mended);
    });
    if (std::none_of(well.begin(), well.end(), [](const auto& w) { return w.has_value(); })) return;
    std::size_t size = 0;
    for (std::size_t k = 0; k < parts; ++k) size += well[k] ? well[k]->size() : cut[k + 1] - cut[k];
    TagList out;
    out.reserve(size);
    for (std::size_t k = 0; k < parts; ++k) {
        if (well[k]) {
            out.insert(out.end(), std::make_move_iterator(well[k]->begin()), std::make_move_iterator(well[k]->end()));
            TagList().swap(*well[k]);
        } else {
            const auto from = tags.begin() + static_cast<std::ptrdiff_t>(cut[k]);
            out.insert(out.end(), std::make_move_iterator(from), std::make_move_iterator(from + static_cast<std::ptrdiff_t>(cut[k + 1] - cut[k])));
        }
    }
    tags = std::move(out);
}

// A kept draw-order table: the block record it orders and its (entity, sort handle) pairs.
struct SortTable {
    std::string owner;  // the block record, as read
    std::vector<std::pair<std::uint64_t, std::uint64_t>> pairs;
};

SortTable sort_table(const ForeignObject& o) {
    SortTable t;
    bool own = false;
    std::uint64_t entity = 0;  // of a pair begun, 0 for none
    for (const RawTag& g : o.tags) {
        if (g.code >= gc::kXdataString) break;
        if (g.code == gc::kSubclass) own = brivok_dxf::trim(g.value) == "AcDbSortentsTable";
        if (!own) continue;
        if (g.code == gc::kOwner && t.owner.empty()) t.owner = g.value;
        if (g.code == 331) entity = usable(g.value).value_or(0);
        if (g.code == gc::kHandle && entity != 0) {
            if (auto sort = usable(g.value)) t.pairs.emplace_back(entity, *sort);
            entity = 0;
        }
    }
    return t;
}

// The entity handles of a written list, by the block record that owns them (the head's 330), in
// file order, with the unknown entities the merge puts among them.
std::unordered_map<std::uint64_t, std::vector<std::uint64_t>> entities_by_owner(std::span<const Tag> tags,
                                                                                std::span<const Rec> recs,
                                                                                const Insertions& inserts) {
    std::unordered_map<std::uint64_t, std::vector<std::uint64_t>> out;
    auto note = [&](std::span<const Tag> body) {
        const Head h = head(body);
        auto v = h.handle ? usable(*h.handle) : std::nullopt;
        auto owner = h.owner ? usable(*h.owner) : std::nullopt;
        if (v && owner) out[*owner].push_back(*v);
    };
    for (const Rec& r : recs) {
        if (auto it = inserts.find(r.start); it != inserts.end())
            for (const auto& [section, t] : it->second) note(std::span<const Tag>(t).subspan(1));
        const bool entity = r.section == "ENTITIES" ||
                            (r.section == "BLOCKS" && r.type != "BLOCK" && r.type != "ENDBLK");
        if (entity && r.type != "SECTION" && r.type != "ENDSEC") note(body_of(tags, r));
    }
    return out;
}

// A kept draw-order table goes back only while the written order of its entities is the one it
// gives (the reader ordered them by it; a command that changed the draw order since made the
// file's order the one to keep, without the table): their sort handles, an entity's own handle
// where the table lists none, never decrease along the written list.
bool still_ordered(const SortTable& t, const std::vector<std::uint64_t>& written) {
    std::unordered_map<std::uint64_t, std::uint64_t> key;
    for (const auto& [entity, sort] : t.pairs) key.insert_or_assign(entity, sort);
    std::uint64_t last = 0;
    for (const std::uint64_t e : written) {
        auto it = key.find(e);
        const std::uint64_t k = it == key.end() ? e : it->second;
        if (k < last) return false;
        last = k;
    }
    return true;
}

// A kept draw-order table written under its new handle: its sort handles are keys, not
// references, and stay as they are; pairs of entities no longer written are left out.
void render_sort_table(const Map& m, const ForeignObject& o, TagList& out) {
    out.push_back(Tag::text(gc::kType, o.dxf_type));
    const auto& g = o.tags;
    bool own = false;
    for (std::size_t k = 0; k < g.size(); ++k) {
        const RawTag& t = g[k];
        if (t.code == gc::kSubclass) own = brivok_dxf::trim(t.value) == "AcDbSortentsTable";
        if (own && t.code == 331) {
            auto entity = m.get(t.value);
            const bool pair = k + 1 < g.size() && g[k + 1].code == gc::kHandle;
            if (entity && *entity != "0") {
                out.push_back(Tag::text(331, *entity));
                if (pair) out.push_back(Tag::text(gc::kHandle, g[k + 1].value));
            }
            if (pair) ++k;
            continue;
        }
        if (t.code == gc::kAppGroup) {
            // The reactors and extension dictionary of its head, mapped.
            std::size_t j = k + 1;
            std::vector<std::string> members;
            std::int32_t code = gc::kOwner;
            for (; j < g.size() && g[j].code != gc::kAppGroup; ++j) {
                members.push_back(g[j].value);
                code = g[j].code;
            }
            std::string_view v = brivok_dxf::trim(t.value);
            while (!v.empty() && v.front() == '{') v.remove_prefix(1);
            m.handle_group(out, v, members, code);
            k = j < g.size() ? j : j - 1;
            continue;
        }
        if (t.code == gc::kHandle || is_handle_code(t.code)) {
            out.push_back(Tag::text(t.code, m.get(t.value).value_or("0")));
            continue;
        }
        out.push_back(written_tag(t));
    }
}

}  // namespace

bool finish(TagList& tags, const brivok_doc::Drawing& d) { return finish(tags, d, unknown_handles(d)); }

bool finish(TagList& tags, const brivok_doc::Drawing& d, std::unordered_set<std::uint64_t> unknown) {
    static const Foreign kNothing;
    const Foreign& f = d.foreign ? *d.foreign : kNothing;
    // 1-2. Nothing kept and nothing unknown: the list stays exactly as written.
    if (f.nothing_to_merge() && unknown.empty()) return false;

    // 3-4. The written records and the identities of the named ones.
    const std::vector<Rec> recs = written_records(tags);
    const std::vector<Record> tables = section_list(tags, recs, "TABLES");
    const std::vector<Record> blocks = section_list(tags, recs, "BLOCKS");
    const std::vector<Record> objects = section_list(tags, recs, "OBJECTS");
    Map m{f, {}, {}, {}, {}, {}};
    // The written objects that have an identity (by handle), for the extras of kept ones.
    Identities object_ids;
    std::unordered_map<Identity, std::uint64_t, IdentityHash> smallest;
    for (const auto& [h, id] : identities(tables, blocks, objects)) {
        if (id.first.starts_with("NOD/")) object_ids.emplace(h, id);
        // Several records with one identity: the smallest handle, so the choice never depends on
        // the order of a hash table.
        auto [it, fresh] = smallest.try_emplace(id, h);
        if (!fresh && h < it->second) it->second = h;
    }
    m.ids.reserve(smallest.size());
    for (const auto& [id, h] : smallest) m.ids.emplace(id, hex(h));

    // 5. The written handles, each record's read side by side.
    std::unordered_set<std::uint64_t> written;
    written.reserve(recs.size());
    {
        std::vector<std::optional<std::uint64_t>> heads(recs.size());
        const std::size_t parts = std::clamp<std::size_t>(recs.size() >> 14, 1, brivok_base::hardware_threads());
        brivok_base::parallel_tasks(parts, [&](std::size_t k) {
            for (std::size_t i = recs.size() * k / parts; i < recs.size() * (k + 1) / parts; ++i)
                heads[i] = head_handle_number(body_of(tags, recs[i]));
        });
        for (const auto& v : heads)
            if (v) written.insert(*v);
    }

    // 6. The unknown entities and where they go.
    Insertions inserts = unknown.empty() ? Insertions{} : plan_unknown(recs, tags, m.ids, d);
    for (const auto& [at, list] : inserts)
        for (const auto& [section, t] : list)
            if (auto v = head_handle_number(std::span<const Tag>(t).subspan(1))) written.insert(*v);

    // 7. The written root dictionary.
    const Record* root = !objects.empty() && is_dictionary(objects.front().type) ? &objects.front() : nullptr;
    std::unordered_set<std::string> root_names;
    if (root != nullptr)
        for (const auto& [name, h] : entries(root->body)) root_names.insert(up(name));

    // Dictionaries the written root lists, by entry name, and their written records.
    std::unordered_map<std::string, std::uint64_t> written_root;
    std::unordered_map<std::uint64_t, const Record*> written_dicts;
    if (root != nullptr) {
        for (const auto& [name, h] : entries(root->body))
            if (auto v = Handle::parse_hex(h)) written_root.try_emplace(up(name), v->value());
        std::unordered_set<std::uint64_t> listed;
        for (const auto& [name, v] : written_root) listed.insert(v);
        for (const Record& r : objects)
            if (is_dictionary(r.type))
                if (auto v = head_handle_number(r.body); v && listed.contains(*v)) written_dicts.try_emplace(*v, &r);
    }

    // 8. Extension dictionaries that written records still point at through their extras.
    // The records that have an extra, by their place in `recs`, for the merged list (13): the
    // list is filled side by side, and which block a record lies in follows from those before.
    std::unordered_set<std::uint64_t> xdicts;
    std::vector<std::pair<std::size_t, const ForeignExtra*>> extras;
    {
        // A block's extra goes by the block's own name, so each record is looked at on its own.
        auto extra_of = [&](std::size_t i) {
            const Rec& r = recs[i];
            std::span<const Tag> body = body_of(tags, r);
            const std::string block = r.type == "BLOCK" ? up(val(body, 2).value_or("")) : std::string();
            return extra_for(f, r, body, block, object_ids);
        };
        for (const std::size_t i : brivok_base::parallel_indexes(recs.size(), std::size_t{1} << 14, [&](std::size_t i) { return extra_of(i) != nullptr; })) {
            const ForeignExtra* x = extra_of(i);
            extras.emplace_back(i, x);
            if (x->xdict && !head(body_of(tags, recs[i])).xdict) xdicts.insert(x->xdict->value());
        }
        for (const auto& [at, list] : inserts)
            for (const auto& [section, t] : list) {
                auto v = head_handle_number(std::span<const Tag>(t).subspan(1));
                if (!v || !usable(hex(*v))) continue;
                auto it = f.by_handle.find(Handle(*v));
                if (it != f.by_handle.end() && it->second.xdict) xdicts.insert(it->second.xdict->value());
            }
    }

    // 9. Owners, root entries, the old root and the kept objects by handle.
    std::unordered_map<std::uint64_t, std::optional<std::uint64_t>> owner_of;  // none: an owner text that is no handle
    std::unordered_map<std::uint64_t, std::size_t> index;
    owner_of.reserve(f.objects.size());
    index.reserve(f.objects.size());
    for (std::size_t i = 0; i < f.objects.size(); ++i) {
        const ForeignObject& o = f.objects[i];
        m.foreign_olds.insert(o.handle.value());
        index[o.handle.value()] = i;
        Head h = head(std::span<const RawTag>(o.tags));
        if (h.owner) owner_of[o.handle.value()] = parsed(h.owner);
        else owner_of.erase(o.handle.value());
    }
    std::unordered_map<std::uint64_t, const std::string*> root_entry;
    for (const auto& [name, h] : f.root_entries) root_entry.try_emplace(h.value(), &name);
    std::unordered_set<std::uint64_t> old_roots;
    for (const auto& [h, id] : f.refs)
        if (id.first == "NOD" && id.second.empty()) old_roots.insert(h.value());

    // A kept dictionary that the written root already lists under its name gives way to the
    // written one. When the writer left that one empty (the model holds none of its records
    // yet), it takes over the kept entries, so that what refers to them still finds them.
    std::unordered_map<std::uint64_t, std::uint64_t> adopted;  // kept dictionary -> written one
    for (const ForeignObject& o : f.objects) {
        if (!is_dictionary(o.dxf_type)) continue;
        auto ow = owner_of.find(o.handle.value());
        if (ow == owner_of.end() || !ow->second || !old_roots.contains(*ow->second)) continue;
        auto re = root_entry.find(o.handle.value());
        if (re == root_entry.end()) continue;
        auto wr = written_root.find(up(*re->second));
        if (wr == written_root.end() || !written_dicts.contains(wr->second)) continue;
        if (!entries(written_dicts[wr->second]->body).empty()) continue;
        adopted.try_emplace(o.handle.value(), wr->second);
    }

    // 10. Which kept objects survive: their owner chain must end at something still written.
    // Data that belongs to an entity changed since it was read does not, nor a draw-order table
    // whose order the written list no longer has (with a dictionary that would be left empty).
    std::unordered_map<std::uint64_t, bool> decided;
    EntityData data = entity_data(d);
    for (const std::uint64_t h : data.stale) decided.emplace(h, false);
    m.annotation_kept = std::move(data.annotation_kept);
    {
        std::optional<std::unordered_map<std::uint64_t, std::vector<std::uint64_t>>> owned;
        for (const ForeignObject& o : f.objects) {
            if (up(o.dxf_type) != "SORTENTSTABLE") continue;
            const SortTable t = sort_table(o);
            const std::optional<std::string> record = m.get(t.owner);
            const std::uint64_t v = record ? usable(*record).value_or(0) : 0;
            if (!owned) owned = entities_by_owner(tags, recs, inserts);
            static const std::vector<std::uint64_t> none;
            auto it = owned->find(v);
            if (v != 0 && still_ordered(t, it == owned->end() ? none : it->second)) continue;
            decided[o.handle.value()] = false;
            auto ow = owner_of.find(o.handle.value());
            if (ow == owner_of.end() || !ow->second) continue;
            auto dict = index.find(*ow->second);
            if (dict == index.end() || !is_dictionary(f.objects[dict->second].dxf_type)) continue;
            std::size_t listed = 0;
            for (const RawTag& g : f.objects[dict->second].tags) listed += g.code == gc::kEntry || g.code == gc::kHardOwner ? 1 : 0;
            if (listed == 1) decided[*ow->second] = false;
        }
    }
    std::vector<std::uint64_t> chain;
    for (const ForeignObject& o : f.objects) {
        chain.clear();
        std::uint64_t cur = o.handle.value();
        bool keep = false;
        while (true) {
            if (auto it = decided.find(cur); it != decided.end()) {
                keep = it->second;
                break;
            }
            if (std::find(chain.begin(), chain.end(), cur) != chain.end() || chain.size() >= kMaxOwnerChain) break;
            chain.push_back(cur);
            auto ow = owner_of.find(cur);
            if (ow == owner_of.end()) break;
            const std::optional<std::uint64_t> owner = ow->second;
            if (owner && index.contains(*owner)) {
                if (adopted.contains(*owner)) {
                    keep = true;
                    break;
                }
                cur = *owner;
                continue;
            }
            if (owner && old_roots.contains(*owner)) {
                auto re = root_entry.find(cur);
                keep = re != root_entry.end() && root != nullptr && !root_names.contains(up(*re->second));
                break;
            }
            if (xdicts.contains(cur)) {
                keep = true;
                break;
            }
            keep = owner && unknown.contains(*owner) && written.contains(*owner);
            break;
        }
        for (std::uint64_t c : chain) decided[c] = keep;
    }

    // 11. Handles for the survivors: each keeps the one it was read with, so that writing a
    // drawing again changes none; one that a written record holds gets a fresh handle above
    // everything written.
    auto survives = [&](const ForeignObject& o) {
        auto it = decided.find(o.handle.value());
        return it != decided.end() && it->second && !m.new_of.contains(o.handle.value());
    };
    for (const ForeignObject& o : f.objects)
        if (survives(o) && !written.contains(o.handle.value())) m.new_of.emplace(o.handle.value(), o.handle.value());
    const std::uint64_t top = max_handle(tags);
    std::uint64_t next = std::max(seed(tags), top == kLast ? kLast : top + 1);
    for (const ForeignObject& o : f.objects) {
        if (!survives(o)) continue;
        m.new_of.emplace(o.handle.value(), next);
        if (next != kLast) ++next;
    }

    // References to an adopted dictionary go to the written one (it is not written itself).
    std::unordered_set<std::uint64_t> rendered_ok;
    for (const auto& [old, n] : m.new_of) rendered_ok.insert(old);
    for (const auto& [old, target] : adopted) m.new_of.try_emplace(old, target);
    std::unordered_map<std::uint64_t, std::vector<const ForeignObject*>> adopters;  // written -> kept
    for (const ForeignObject& o : f.objects)
        if (auto a = adopted.find(o.handle.value()); a != adopted.end()) adopters[a->second].push_back(&o);

    // 12. Model entities that are written keep their handles, and so do the attributes of block
    // references (written again in their places, they took back the handles they were read with).
    for (const auto* e : all_entities(d))
        if (written.contains(e->handle.value())) m.live.insert(e->handle.value());
    for (const Rec& r : recs)
        if (r.type == "ATTRIB")
            if (auto v = head_handle_number(body_of(tags, r))) m.live.insert(*v);
    std::unordered_set<std::string> written_classes;
    for (const Rec& r : recs)
        if (r.type == "CLASS")
            if (auto name = val(body_of(tags, r), 1)) written_classes.insert(up(*name));

    // 13. The merged list. Most records go over as they were written, moved: the parts of the
    // records first make the few that change, so that every record's place in the list is known,
    // then fill the list side by side.
    // The groups of a record that does not go over as it is, appended to `out`; false for one that
    // does, `out` left as it was. `x`: its extra.
    auto changed = [&](const Rec& r, const ForeignExtra* x, TagList& out) {
        std::span<const Tag> body = body_of(tags, r);
        const bool classes_end = r.type == "ENDSEC" && r.section == "CLASSES";
        const bool objects_end = r.type == "ENDSEC" && r.section == "OBJECTS";
        const auto inserted = inserts.empty() ? inserts.end() : inserts.find(r.start);
        auto adopter = adopters.end();
        if (!adopters.empty() && r.section == "OBJECTS" && is_dictionary(r.type))
            if (auto v = head_handle_number(body)) adopter = adopters.find(*v);
        const bool is_root = root != nullptr && r.start == root->pos;
        if (!classes_end && !objects_end && inserted == inserts.end() && adopter == adopters.end() && x == nullptr && !is_root)
            return false;
        if (classes_end) {
            for (const auto& c : f.classes) {
                auto name = std::find_if(c.begin(), c.end(), [](const RawTag& g) { return g.code == 1; });
                if (name == c.end() || written_classes.contains(up(name->value))) continue;
                out.push_back(Tag::text(gc::kType, "CLASS"));
                for (const RawTag& g : c) out.push_back(written_tag(g));
            }
        }
        if (objects_end) {
            const std::unordered_set<std::uint64_t> scale_vars = current_anno_scale_vars(f);
            std::unordered_set<std::uint64_t> rendered;
            for (const ForeignObject& o : f.objects)
                if (rendered_ok.contains(o.handle.value()) && rendered.insert(o.handle.value()).second) {
                    if (up(o.dxf_type) == "SORTENTSTABLE") render_sort_table(m, o, out);
                    else if (up(o.dxf_type) == "WIPEOUTVARIABLES") render_wipeout_vars(m, o, d, out);
                    else if (up(o.dxf_type) == "DICTIONARYVAR" && scale_vars.contains(o.handle.value()))
                        render_current_anno_scale(m, o, d, out);
                    else render(m, o, out);
                }
        }
        if (inserted != inserts.end()) {
            for (const auto& [section, t] : inserted->second) {
                out.push_back(t.front());
                std::span<const Tag> ubody = std::span<const Tag>(t).subspan(1);
                const ForeignExtra* ux = nullptr;
                if (auto v = head_handle_number(ubody); v && usable(hex(*v))) {
                    auto e = f.by_handle.find(Handle(*v));
                    if (e != f.by_handle.end()) ux = &e->second;
                }
                record(m, Rec{section, text_of(t.front()), 0, 0}, ubody, ux, true, false, out);
            }
        }
        // The written list is dropped afterwards, and each of its groups belongs to one record:
        // records written as they are move their groups over instead of copying them.
        if (r.start < tags.size()) out.push_back(std::move(tags[r.start]));
        if (x != nullptr) {
            record(m, r, body, x, false, is_root, out);
        } else if (is_root) {
            record(m, r, body, nullptr, false, true, out);
        } else {
            const auto from = tags.begin() + (body.data() - tags.data());
            out.insert(out.end(), std::make_move_iterator(from), std::make_move_iterator(from + static_cast<std::ptrdiff_t>(body.size())));
        }
        if (adopter != adopters.end()) {
            for (const ForeignObject* o : adopter->second)
                for (std::size_t k = 0; k + 1 < o->tags.size(); ++k) {
                    const RawTag& name = o->tags[k];
                    const RawTag& target = o->tags[k + 1];
                    if (name.code != gc::kEntryName || (target.code != gc::kEntry && target.code != gc::kHardOwner)) continue;
                    auto t = usable(target.value);
                    if (!t || !rendered_ok.contains(*t)) continue;
                    out.push_back(written_tag(name));
                    out.push_back(Tag::text(target.code, hex(m.new_of.at(*t))));
                    ++k;
                }
        }
        return true;
    };
    struct Part {
        std::size_t size = 0;                                 // its records' groups in the merged list
        std::vector<std::pair<std::size_t, TagList>> made;  // the changed records, by place in `recs`
    };
    // Parts of a few thousand records, taken by the threads as they get free: the records that
    // change lie together (a drawing's blocks, its objects), and a few parts would leave them to one.
    const std::size_t parts = std::max<std::size_t>(recs.size() >> 12, 1);
    std::vector<Part> made(parts);
    auto first = [&](std::size_t k) { return recs.size() * k / parts; };
    brivok_base::parallel_each(parts, [&](std::size_t k) {
        Part part;
        auto x = std::lower_bound(extras.begin(), extras.end(), first(k), [](const auto& e, std::size_t i) { return e.first < i; });
        for (std::size_t i = first(k); i < first(k + 1); ++i) {
            const ForeignExtra* extra = nullptr;
            if (x != extras.end() && x->first == i) extra = (x++)->second;
            TagList own;
            if (changed(recs[i], extra, own)) {
                part.size += own.size();
                part.made.emplace_back(i, std::move(own));
            } else {
                part.size += (recs[i].start < tags.size() ? 1 : 0) + body_of(tags, recs[i]).size();
            }
        }
        made[k] = std::move(part);
    });
    std::vector<std::size_t> at(parts + 1, 0);
    for (std::size_t k = 0; k < parts; ++k) at[k + 1] = at[k] + made[k].size;
    TagList out;
    brivok_base::resize_populated(out, at[parts]);
    brivok_base::parallel_each(parts, [&](std::size_t k) {
        auto to = out.begin() + static_cast<std::ptrdiff_t>(at[k]);
        auto next = made[k].made.begin();
        for (std::size_t i = first(k); i < first(k + 1); ++i) {
            if (next != made[k].made.end() && next->first == i) {
                to = std::move(next->second.begin(), next->second.end(), to);
                TagList().swap(next->second);
                ++next;
                continue;
            }
            const Rec& r = recs[i];
            if (r.start < tags.size()) *to++ = std::move(tags[r.start]);
            const std::span<const Tag> body = body_of(tags, r);
            const auto from = tags.begin() + (body.data() - tags.data());
            to = std::move(from, from + static_cast<std::ptrdiff_t>(body.size()), to);
        }
    });
    std::vector<Part>().swap(made);

    renumber_proxy_classes(f, out);
    // What the reading kept as it was (other programs' records, their groups) is written as other
    // readers take it: an application group left open is closed, a lone point group dropped.
    mend(out);

    // 14-15. Application ids, then a handle seed above every handle. The written list goes
    // first: adding the ids may take a longer list.
    tags = std::move(out);
    add_appids(tags, f);
    const std::uint64_t high_top = max_handle(tags);
    const std::uint64_t high = high_top == kLast ? kLast : high_top + 1;
    if (auto i = seed_index(tags); i && *i < tags.size()) {
        auto cur = Handle::parse_hex(text_of(tags[*i]));
        if (!cur || cur->value() < high) tags[*i] = Tag::text(gc::kHandle, hex(high));
    }
    return true;
}

}  // namespace brivok_io::dxf_raw

namespace brivok_io::dxf_write {

bool round_trip_finish(W& w, const Drawing& d, std::unordered_set<std::uint64_t> unknown) {
    static const brivok_doc::Foreign kNothing;
    const brivok_doc::Foreign& f = d.foreign ? *d.foreign : kNothing;
    // Nothing kept and nothing unknown: the list stays exactly as written, wherever its parts are.
    if (f.nothing_to_merge() && unknown.empty()) return false;
    w.merge_deferred();
    return dxf_raw::finish(w.tags, d, std::move(unknown));
}

}  // namespace brivok_io::dxf_write
