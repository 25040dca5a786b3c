// The handle map and the writer of written records with their kept groups spliced in.
#include <algorithm>

#include "base/parallel.hpp"
#include "doc/drawing.hpp"
#include "doc/entity/entity.hpp"
#include "dxf/group_code.hpp"
#include "dxf/number.hpp"
#include "io/dxf_raw/merge.hpp"

namespace brivok_io::dxf_raw {

namespace gc = brivok_dxf::gc;

using brivok_doc::Handle;

// Turns a handle text of the read file into its text in the written file. Empty text and zero give
// "0", a null reference, while nullopt means the target has no place there. Callers treat the two
// differently or alike: group writes "0" for both, handle_group drops both.
std::optional<std::string> Map::get(std::string_view text) const {
    std::string_view t = brivok_dxf::trim(text);
    if (t.empty()) return "0";
    auto h = Handle::parse_hex(t);
    // Every handle the map knows parses; a text that does not is no handle of either file.
    if (!h) return std::nullopt;
    const std::uint64_t v = h->value();
    if (v == 0) return "0";
    // A kept object that got no new handle falls through on purpose: a named record may have taken
    // its place, and refs finds that one.
    const bool kept = foreign_olds.contains(v);
    if (kept) {
        if (auto it = new_of.find(v); it != new_of.end()) return hex(it->second);
    }
    // Tested after the kept objects, so one with a greater handle still maps through new_of; from
    // here on no larger value is looked up.
    if (v > Handle::kMaxFromFile) return std::nullopt;
    // A named record: its namesake in the written file. That is also where a reference to a kept
    // object goes when the object gave way to a record the writer made itself.
    if (auto r = foreign.refs.find(Handle(v)); r != foreign.refs.end()) {
        auto it = ids.find(r->second);
        if (it == ids.end()) return std::nullopt;
        return it->second;
    }
    // The test of kept matters when a dropped kept object and a live entity share a number: the
    // text meant the object, so it must not end up pointing at the entity.
    if (!kept && live.contains(v)) return hex(v);
    return std::nullopt;
}

// A reference without a target becomes "0" instead of vanishing, so the groups around it keep
// their places.
Tag Map::group(const RawTag& g) const {
    if (is_handle_code(g.code)) return Tag::text(g.code, get(g.value).value_or("0"));
    return written_tag(g);
}

// Writes a braced group of handles. The name comes without its brace, which is added here. With
// olds "1F" and "0", where 1F maps to 2A, the result is the opening group, one handle group with
// 2A, and the closing group.
void Map::handle_group(TagList& out, std::string_view name, std::span<const std::string> olds,
                       std::int32_t code) const {
    std::vector<std::string> mapped;
    for (const std::string& o : olds) {
        auto n = get(o);
        if (n && *n != "0") mapped.push_back(std::move(*n));
    }
    // With no handle left nothing is written, not even an empty pair of braces.
    if (mapped.empty()) return;
    std::string open(1, '{');
    open.append(name);
    out.push_back(Tag::text(gc::kAppGroup, open));
    for (std::string& n : mapped) out.push_back(Tag::text(code, n));
    out.push_back(Tag::text(gc::kAppGroup, "}"));
}

namespace {

// Below this many groups a list is gone through by one thread.
constexpr std::size_t kMapParallelGroups = std::size_t{1} << 18;

// The quotient is rounded down and held between 1 and the thread count: 600000 groups give 600000
// / 262144 = 2 parts, 1000 groups give 1. Never 0, which the divisions by the part count rely on.
std::size_t map_parts(std::size_t n) { return std::clamp<std::size_t>(n / kMapParallelGroups, 1, brivok_base::hardware_threads()); }

}  // namespace

// Cuts the list into records, each running from its type group up to the next type group or the
// end of the list. Groups ahead of the first type group belong to no record.
std::vector<Rec> written_records(std::span<const Tag> tags) {
    // The records' starts and types found side by side; the sections, which follow from the
    // records before, in one pass over the records; the records made side by side.
    const std::size_t parts = map_parts(tags.size());
    std::vector<std::vector<std::size_t>> found(parts);
    brivok_base::parallel_tasks(parts, [&](std::size_t k) {
        // Filled here and handed over once: the parts' lists share cache lines.
        std::vector<std::size_t> mine;
        // The bounds tile the list, as a part ends where the next begins: 10 groups in 3 parts
        // give 0 to 3, 3 to 6 and 6 to 10. No group is seen twice or passed over.
        for (std::size_t i = tags.size() * k / parts; i < tags.size() * (k + 1) / parts; ++i)
            if (tags[i].code == gc::kType) mine.push_back(i);
        found[k] = std::move(mine);
    });
    std::vector<std::size_t> starts;
    std::size_t count = 0;
    for (const auto& f : found) count += f.size();
    starts.reserve(count);
    // Joined in part order, so the starts ascend; a record's end is taken from the start after it.
    for (const auto& f : found) starts.insert(starts.end(), f.begin(), f.end());
    std::vector<std::vector<std::size_t>>().swap(found);

    // Texts are made below: a failure to make one goes to the caller.
    const std::size_t record_parts = std::clamp<std::size_t>(count >> 14, 1, brivok_base::hardware_threads());
    // Calls f for different records at once and in no set order, so f may write only to the slot
    // of its own record.
    auto each_record = [&](auto&& f) {
        brivok_base::parallel_tasks(record_parts, [&](std::size_t k) {
            for (std::size_t r = count * k / record_parts; r < count * (k + 1) / record_parts; ++r) f(r);
        });
    };
    std::vector<std::string> types(count);
    each_record([&](std::size_t r) { types[r] = text_of(tags[starts[r]]); });
    // Each record's section, as a place in `names`.
    std::vector<std::string> names{std::string()};
    // Place 0 in names is the empty name, for records outside a section.
    std::vector<std::uint32_t> section_of(count, 0);
    std::uint32_t section = 0;
    bool after_end = false;
    for (std::size_t r = 0; r < count; ++r) {
        // The reset waits one record so that ENDSEC still carries the name of the section it
        // closes. The merge depends on this: it puts kept classes and objects in front of the
        // ENDSEC whose section is CLASSES or OBJECTS.
        if (after_end) {
            section = 0;
            after_end = false;
        }
        if (types[r] == "SECTION") {
            std::string name;
            // Stops at the next type group, so a SECTION without a name gets the empty one and not
            // the name of a record after it.
            for (std::size_t j = starts[r] + 1; j < tags.size() && tags[j].code != gc::kType; ++j)
                if (tags[j].code == gc::kName) {
                    name = text_of(tags[j]);
                    break;
                }
            names.push_back(std::move(name));
            section = static_cast<std::uint32_t>(names.size() - 1);
        } else if (types[r] == "ENDSEC") {
            after_end = true;
        }
        section_of[r] = section;
    }
    std::vector<Rec> out(count);
    each_record([&](std::size_t r) {
        // The type is moved out, which is fine as each record is visited once; the section name is
        // shared between records and has to be copied. Starts 0, 2 and 7 in a list of 9 groups
        // give the ranges 0 to 2, 2 to 7 and 7 to 9.
        out[r] = Rec{names[section_of[r]], std::move(types[r]), starts[r], r + 1 < count ? starts[r + 1] : tags.size()};
    });
    return out;
}

// The groups after the type group, as a view into the list: it holds only while the list is
// neither resized nor replaced. A range that does not fit the list gives an empty view.
std::span<const Tag> body_of(std::span<const Tag> tags, const Rec& r) {
    if (r.start >= tags.size() || r.end > tags.size() || r.start + 1 > r.end) return {};
    return tags.subspan(r.start + 1, r.end - r.start - 1);
}

std::optional<std::size_t> seed_index(std::span<const Tag> tags) {
    // Begins at 1 because a value is recognised by the variable name right before it. The index
    // returned is that of the value, not of the name.
    for (std::size_t i = 1; i < tags.size(); ++i)
        if (tags[i].code == gc::kHandle && tags[i - 1].code == gc::kVariable && text_of(tags[i - 1]) == "$HANDSEED") return i;
    return std::nullopt;
}

// Gives 0 both when there is no seed and when its text does not parse; finish takes the larger of
// this and the top handle plus one, so 0 has no effect there.
std::uint64_t seed(std::span<const Tag> tags) {
    auto i = seed_index(tags);
    if (!i) return 0;
    auto h = Handle::parse_hex(text_of(tags[*i]));
    return h ? h->value() : 0;
}

// The $HANDSEED value is no record's handle: it is left out, so that a seed already above every
// handle stays as it is.
std::uint64_t max_handle(std::span<const Tag> tags) {
    // The largest of each part's largest, parts side by side.
    const std::size_t parts = map_parts(tags.size());
    std::vector<std::uint64_t> most(parts, 0);
    brivok_base::parallel_tasks(parts, [&](std::size_t k) {
        std::uint64_t m = 0;
        for (std::size_t i = tags.size() * k / parts; i < tags.size() * (k + 1) / parts; ++i) {
            const Tag& t = tags[i];
            if (t.code != gc::kHandle && t.code != gc::kStyleHandle) continue;
            // The group before may lie in the neighbouring part; that is no conflict, since the
            // parts only read the list.
            if (t.code == gc::kHandle && i > 0 && tags[i - 1].code == gc::kVariable && text_of(tags[i - 1]) == "$HANDSEED") continue;
            if (auto h = Handle::parse_hex(text_of(t))) m = std::max(m, h->value());
        }
        most[k] = m;
    });
    // There is at least one part, so there is an element to point at; a list without handles gives
    // 0.
    return *std::max_element(most.begin(), most.end());
}

// Goes through the model, the layouts and the blocks, since an entity of type Unknown can lie in
// any of them.
std::unordered_set<std::uint64_t> unknown_handles(const brivok_doc::Drawing& d) {
    std::unordered_set<std::uint64_t> out;
    auto scan = [&](const brivok_doc::store::EntityStore& s) {
        for (const auto& e : s)
            if (e->kind.type() == brivok_doc::entity::EntityKind::Type::Unknown) out.insert(e->handle.value());
    };
    scan(d.model);
    for (const auto& l : d.layouts) scan(l.entities);
    for (const auto& [name, b] : d.blocks) scan(b->entities);
    return out;
}

// Writes kept extended data, leaving out whole applications. An application group sets the flag
// and it holds until the next one, so the groups under a skipped name go with it. The names in
// skip must already be in the form up() gives.
void xdata(const Map& m, std::span<const RawTag> kept, const std::unordered_set<std::string>& skip, TagList& out) {
    bool skipping = false;
    for (const RawTag& g : kept) {
        if (g.code == gc::kXdataApp) skipping = skip.contains(up(g.value));
        if (!skipping) out.push_back(m.group(g));
    }
}

// Finds what was kept for a written record: by handle for entities, by identity for blocks, table
// records and objects. The pointer leads into f, so f must outlive its use; null means nothing was
// kept.
const ForeignExtra* extra_for(const Foreign& f, const Rec& r, std::span<const Tag> body, std::string_view block,
                              const Identities& object_ids) {
    auto by_handle = [&]() -> const ForeignExtra* {
        if (f.by_handle.empty()) return nullptr;
        auto h = head_handle(body);
        auto v = h ? usable(*h) : std::nullopt;
        if (!v) return nullptr;
        auto it = f.by_handle.find(Handle(*v));
        return it == f.by_handle.end() ? nullptr : &it->second;
    };
    auto by_name = [&](Identity id) -> const ForeignExtra* {
        auto it = f.by_name.find(id);
        return it == f.by_name.end() ? nullptr : &it->second;
    };
    if (r.section == "ENTITIES") return by_handle();
    if (r.section == "BLOCKS") {
        if (r.type == "BLOCK") return f.by_name.empty() ? nullptr : by_name({"BLOCK", std::string(block)});
        if (r.type == "ENDBLK") return nullptr;
        return by_handle();
    }
    if (r.section == "TABLES") return f.by_name.empty() ? nullptr : by_name({r.type, up(val(body, 2).value_or(""))});
    if (r.section == "OBJECTS" && !f.by_name.empty()) {
        // An object is found only through object_ids, which finish fills with identities beginning
        // with "NOD/"; an object without such an identity gets no extra.
        auto h = head_handle(body);
        if (const Identity* id = h ? identity_of(object_ids, *h) : nullptr) return by_name(*id);
    }
    return nullptr;
}

// Appends a record's body with its kept groups spliced in; the caller has already written the type
// group. The places for the splices are worked out first as indexes into the body, with n standing
// for the end or for no such place, and one pass then copies the groups. With remap, the body
// still holds handles of the read file.
void record(const Map& m, const Rec& r, std::span<const Tag> body, const ForeignExtra* extra, bool remap, bool root,
            TagList& out) {
    const std::size_t n = body.size();
    std::size_t x = 0;
    while (x < n && body[x].code != gc::kXdataApp) ++x;
    const bool entity = r.section == "ENTITIES" || (r.section == "BLOCKS" && r.type != "BLOCK");
    // Kept groups go before the extended data, or for an entity at the end of its AcDbEntity part.
    // For handle, owner, AcDbEntity, layer, AcDbLine, point, application name, x is 6 and p is 4,
    // the AcDbLine marker.
    std::size_t p = x;
    if (entity) {
        std::size_t i = 0;
        while (i < x && !(body[i].code == gc::kSubclass && brivok_dxf::trim(text_of(body[i])) == "AcDbEntity")) ++i;
        if (i < x) {
            std::size_t j = i + 1;
            while (j < x && body[j].code != gc::kSubclass) ++j;
            p = j;  // x when no later subclass marker comes before the xdata
        }
    }
    std::unordered_set<std::string> written_apps;
    for (std::size_t i = x; i < n; ++i)
        if (body[i].code == gc::kXdataApp) written_apps.insert(up(text_of(body[i])));
    // An entity's annotative mark without the scale data it names would leave it annotative at no scale.
    if (entity && extra != nullptr) {
        const auto v = head_handle_number(body);
        // Listing the name as already written makes xdata pass over the kept mark. A record whose
        // handle cannot be read is treated the same way.
        if (!v || !m.annotation_kept.contains(*v)) written_apps.insert("ACADANNOTATIVE");
    }
    // The owner is the first 330 outside the reactor and dictionary groups.
    std::size_t first5 = n, first330 = n;
    bool grouped = false;
    for (std::size_t i = 0; i < n; ++i) {
        if (first5 == n && (body[i].code == gc::kHandle || body[i].code == gc::kStyleHandle)) first5 = i;
        if (i < x && body[i].code == gc::kAppGroup) {
            const std::string text = text_of(body[i]);
            const std::string_view v = brivok_dxf::trim(text);
            // A closing brace clears the flag again. In "{ACAD_REACTORS", 330, "}", 330 the second
            // 330 is therefore taken as the owner, not the reactor.
            grouped = !v.empty() && v.front() == '{';
        }
        if (first330 == n && !grouped && body[i].code == gc::kOwner) first330 = i;
    }
    Head h;
    if (extra != nullptr && first5 < n) h = head(body);
    // A kept extension dictionary follows the record's own reactors, as in files written elsewhere.
    std::size_t xdict_at = first5;
    if (extra != nullptr && first5 < n && h.has_reactors && !h.xdict && extra->xdict) {
        // Moves the place from the handle to the brace closing the first group: with the handle at
        // 0, the reactors opening at 1, one reactor at 2 and the brace at 3, the dictionary
        // follows 3.
        for (std::size_t i = first5 + 1; i < n && body[i].code != gc::kSubclass; ++i)
            if (body[i].code == gc::kAppGroup && brivok_dxf::trim(text_of(body[i])) == "}") {
                xdict_at = i;
                break;
            }
    }

    // The record writes reactors of its own (the hatches that follow it, its dimension
    // association): the kept ones join that group, before its closing brace.
    std::size_t reactors_end = n;
    if (extra != nullptr && first5 < n && h.has_reactors && !extra->reactors.empty()) {
        bool in = false;
        // Only a brace that closes the reactors counts, not that of another group. If none is
        // found, reactors_end stays n and the loop below never meets it.
        for (std::size_t i = first5 + 1; i < n && body[i].code != gc::kSubclass; ++i) {
            if (body[i].code != gc::kAppGroup) continue;
            const std::string text = text_of(body[i]);
            const std::string_view v = brivok_dxf::trim(text);
            if (v == "{ACAD_REACTORS") {
                in = true;
            } else if (in && v == "}") {
                reactors_end = i;
                break;
            }
        }
    }

    auto common_groups = [&] {
        // The kept colour name belongs to one true colour. It goes back only while group 420 still
        // has the text it was read with, and not when the record writes a 430 itself.
        if (extra->color_book) {
            bool has420 = false, has430 = false;
            for (std::size_t i = 0; i < x; ++i) {
                if (body[i].code == 420 && text_of(body[i]) == extra->color_book->first) has420 = true;
                if (body[i].code == 430) has430 = true;
            }
            if (has420 && !has430) out.push_back(Tag::text(430, extra->color_book->second));
        }
        for (const RawTag& g : extra->groups) out.push_back(m.group(g));
    };
    // Insertions at p and x come before the group there. Where both are the same place, the common
    // groups go first, so that the extended data stays last.
    for (std::size_t i = 0; i < n; ++i) {
        if (extra != nullptr && i == p) common_groups();
        if (extra != nullptr && i == x) xdata(m, extra->xdata, written_apps, out);
        const Tag& t = body[i];
        if (i == reactors_end) {
            for (Handle r2 : extra->reactors)
                if (auto mapped = m.get(r2.hex()); mapped && *mapped != "0") out.push_back(Tag::text(gc::kOwner, *mapped));
        }
        // The owner is left as the body gives it, and extended data is not mapped here. A
        // reference without a target becomes "0".
        if (remap && i < x && i != first330 && is_handle_code(t.code))
            out.push_back(Tag::text(t.code, m.get(text_of(t)).value_or("0")));
        else
            out.push_back(t);
        if (extra != nullptr && i == first5) {
            if (!h.has_reactors && !extra->reactors.empty()) {
                std::vector<std::string> olds;
                for (Handle r2 : extra->reactors) olds.push_back(r2.hex());
                m.handle_group(out, "ACAD_REACTORS", olds, gc::kOwner);
            }
        }
        // Tested after the reactors, so when both groups are added right behind the handle, the
        // reactors come first.
        if (extra != nullptr && i == xdict_at) {
            if (!h.xdict && extra->xdict) {
                const std::string old = extra->xdict->hex();
                m.handle_group(out, "ACAD_XDICTIONARY", std::span<const std::string>(&old, 1), gc::kHardOwner);
            }
        }
    }
    // The loop never reaches index n, so insertions due at the very end are made here, in the same
    // order.
    if (extra != nullptr && p == n) common_groups();
    if (extra != nullptr && x == n) xdata(m, extra->xdata, written_apps, out);
    if (root) {
        std::unordered_set<std::string> names;
        for (const Tag& t : body)
            if (t.code == gc::kEntryName) names.insert(up(text_of(t)));
        for (const auto& [name, h2] : m.foreign.root_entries) {
            auto it = m.new_of.find(h2.value());
            // Only objects with a handle in the written file are listed. The insert fails for a
            // name the root already has, whatever its case, and for a kept name seen before, so no
            // entry appears twice.
            if (it == m.new_of.end() || !names.insert(up(name)).second) continue;
            out.push_back(Tag::text(gc::kEntryName, name));
            out.push_back(Tag::text(gc::kEntry, hex(it->second)));
        }
    }
}

}  // namespace brivok_io::dxf_raw
