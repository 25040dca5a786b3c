// The repairs of a tag list before the walk: records that share a handle, root dictionary
// entries the writers would take over, layouts without a name of their own, and the warnings
// for the file's structure and for the damage kept as read.
#include <algorithm>
#include <optional>
#include <string>
#include <utility>
#include <vector>
#include <unordered_map>
#include <unordered_set>

#include "base/ascii.hpp"
#include "base/parallel.hpp"
#include "doc/handle.hpp"
#include "dxf/group_code.hpp"
#include "dxf/number.hpp"
#include "dxf/well_formed.hpp"
#include "doc/foreign.hpp"
#include "io/dxf_read/names.hpp"
#include "io/dxf_read/read_steps.hpp"
#include "io/dxf_read/state.hpp"
#include "io/dxf_raw/scan.hpp"

namespace brivok_io::dxf_read::internal {

namespace gc = brivok_dxf::gc;

using brivok_doc::Drawing;
using brivok_doc::store::EntityStore;

namespace {

// " and "-joined list of names: "A", "A and B", "A, B and C".
std::string joined(const std::vector<std::string>& names) {
    std::string out;
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (i > 0) out += i + 1 == names.size() ? " and " : ", ";
        out += names[i];
    }
    return out;
}

// Root dictionary entries whose record the writers make a dictionary of: the DXF writer its own
// ones, the DWG writer those every drawing of the newer releases holds.
constexpr std::string_view kDictionaryEntries[] = {
    "ACAD_GROUP",      "ACAD_LAYOUT",         "ACAD_PLOTSETTINGS",    "ACAD_PLOTSTYLENAME",     "ACAD_MATERIAL",
    "ACAD_COLOR",      "ACAD_VISUALSTYLE",    "ACAD_MLINESTYLE",      "ACAD_TABLESTYLE",        "ACAD_MLEADERSTYLE",
    "ACAD_SCALELIST",  "ACAD_IMAGE_DICT",     "ACAD_DETAILVIEWSTYLE", "ACAD_SECTIONVIEWSTYLE", "ACDBVARIABLEDICTIONARY",
};

}  // namespace

// The repairs of the file's structure that `brivok_dxf::sections` made, and a file that ends
// before its 0 EOF.
void structure_warnings(std::span<const brivok_dxf::Tag> tags, const std::vector<Section>& sections, Warnings& w) {
    std::vector<std::pair<std::string, std::size_t>> seen, stray;  // name and count, in order of first meeting
    auto count = [](std::vector<std::pair<std::string, std::size_t>>& list, const std::string& name) {
        for (auto& [n, c] : list)
            if (n == name) return ++c;
        list.emplace_back(name, 1);
        return std::size_t{1};
    };
    for (const Section& s : sections) {
        if (s.resumed) count(stray, s.name);
        else count(seen, s.name);
        if (s.end == brivok_dxf::SectionEnd::NextSection || s.end == brivok_dxf::SectionEnd::Eof)
            w.add(Warnings::no_endsec(s.name, s.end == brivok_dxf::SectionEnd::Eof));
    }
    for (const auto& [name, n] : stray) w.add(Warnings::stray_endsec(name, n));
    for (const auto& [name, n] : seen)
        if (n > 1) w.add(Warnings::repeated_section(name, n));

    if (tags.empty() || tags.back().is(gc::kType, "EOF")) return;
    const bool inside = sections.back().end == brivok_dxf::SectionEnd::EndOfList;
    std::vector<std::string> read;
    for (const auto& [name, n] : seen) read.push_back(Warnings::listed(name));
    if (inside) {
        const std::string& last = sections.back().name;
        // The section the file ends in counts as read in part, unless an earlier one of that name is whole.
        auto whole = std::count_if(sections.begin(), sections.end(), [&](const Section& s) { return s.name == last; }) > 1;
        if (!whole) {
            std::erase(read, Warnings::listed(last));
            read.push_back("part of " + Warnings::listed(last));
        }
    }
    w.add(Warnings::ends_early(sections.back().name, inside, joined(read)));
}

bool keeps_by_handle(std::span<const brivok_dxf::Tag> body) {
    return std::any_of(body.begin(), body.end(), [](const brivok_dxf::Tag& t) {
        return t.code == gc::kXdataApp || t.code == 284 || t.code == 347 || t.code == 430;
    });
}

// A record of `section` whose head handle group is `head` that has none and keeps something by
// it; a block's own records are kept by its name.
static bool keeps_without_handle(std::string_view section, const brivok_dxf::Record& r, const brivok_dxf::Tag* head) {
    if (head != nullptr || r.tags.empty() || (section != "BLOCKS" && section != "ENTITIES")) return false;
    return r.type != "BLOCK" && r.type != "ENDBLK" && keeps_by_handle(r.tags);
}

std::vector<std::size_t> headless_keeping(std::span<const brivok_dxf::Tag> tags, const std::vector<Section>& sections) {
    std::vector<std::size_t> out;
    for (const Section& s : sections) {
        if (s.name != "BLOCKS" && s.name != "ENTITIES") continue;
        for (const auto& r : brivok_dxf::records(s.tags))
            if (keeps_without_handle(s.name, r, dxf_raw::head_handle_group(r.tags)))
                out.push_back(static_cast<std::size_t>(r.tags.data() - tags.data()));
    }
    return out;
}

// Records that share a handle with an earlier record of the file (entities, block and table
// records, objects alike) get fresh handles above every handle of the file, so that each handle
// keeps one holder, the first, and references to it keep pointing there. So do records whose
// handle is 0, the null handle that references use for "none": such a record is kept, never
// dropped. The repaired list, or none when every record's handle is its own.
std::optional<brivok_dxf::TagList> unshare_handles(std::span<const brivok_dxf::Tag> tags,
                                                   const std::vector<Section>& sections, Warnings& w) {
    struct Own {
        std::uint64_t value;
        std::size_t at;       // of the handle group in `tags`
        std::size_t section;  // in `sections`
    };
    std::vector<Own> owns;
    std::vector<std::uint64_t> values;
    // Records to be given a handle (those of `headless_keeping`, and a block reference whose
    // attribute is one), with the owner an attribute without one is to name.
    struct Headless {
        std::size_t at;  // where its groups after the group 0 begin in `tags`
        std::optional<std::size_t> owner;  // the reference among these
        std::string owner_text;  // the reference's own handle
    };
    std::vector<Headless> headless;
    std::string buf;
    for (std::size_t si = 0; si < sections.size(); ++si) {
        if (sections[si].name == "HEADER") continue;  // its group 5 is the seed, not a record's
        // The block reference the attributes that follow belong to.
        bool in_insert = false;
        const brivok_dxf::Tag* insert_head = nullptr;
        std::size_t insert_at = 0;
        std::optional<std::size_t> insert_given;
        for (const auto& r : brivok_dxf::records(sections[si].tags)) {
            const brivok_dxf::Tag* g = dxf_raw::head_handle_group(r.tags);
            const std::size_t at = static_cast<std::size_t>(r.tags.data() - tags.data());
            if (r.type == "INSERT") {
                in_insert = true;
                insert_head = g;
                insert_at = at;
                insert_given.reset();
            } else if (r.type != "ATTRIB") {
                in_insert = false;
            }
            if (keeps_without_handle(sections[si].name, r, g)) {
                Headless h{at, std::nullopt, {}};
                // An attribute is known by its reference's handle, which older files do not write.
                if (r.type == "ATTRIB" && in_insert && !dxf_raw::head_owner_value(r.tags)) {
                    if (insert_head != nullptr) {
                        h.owner_text = std::string(text_view(*insert_head, buf));
                    } else {
                        if (!insert_given) {
                            insert_given = headless.size();
                            headless.push_back({insert_at, std::nullopt, {}});
                        }
                        h.owner = insert_given;
                    }
                }
                if (r.type == "INSERT") insert_given = headless.size();
                headless.push_back(std::move(h));
            }
            if (g == nullptr) continue;
            auto h = parse_handle(text_view(*g, buf));
            if (!h || !brivok_doc::Handle::from_file(h->value())) continue;
            owns.push_back(Own{h->value(), static_cast<std::size_t>(g - tags.data()), si});
            if (h->value() != 0) values.push_back(h->value());
        }
    }
    const bool null_handles = values.size() < owns.size();
    if (!null_handles && headless.empty() && !brivok_doc::repeated_handle(values)) return std::nullopt;
    std::uint64_t next = values.empty() ? 1 : *std::max_element(values.begin(), values.end()) + 1;
    values = {};
    brivok_dxf::TagList out(tags.begin(), tags.end());
    std::unordered_set<std::uint64_t> seen;
    seen.reserve(owns.size());
    // Section name and count, in file order: records given a new handle for a shared one, and
    // for the null handle.
    std::vector<std::pair<std::string, std::size_t>> renamed, unnamed;
    for (const Own& o : owns) {
        if (o.value != 0 && seen.insert(o.value).second) continue;
        out[o.at] = brivok_dxf::Tag::text(out[o.at].code, brivok_doc::Handle(next++).hex());
        auto& list = o.value == 0 ? unnamed : renamed;
        const std::string& name = sections[o.section].name;
        if (list.empty() || list.back().first != name) list.emplace_back(name, 0);
        ++list.back().second;
    }
    for (const auto& [name, n] : renamed) w.add(Warnings::shared_handles(n, name));
    for (const auto& [name, n] : unnamed) w.add(Warnings::null_handles(n, name));
    if (headless.empty()) return out;
    // Older files write no handles: a record without one that keeps something is given one, so
    // that what it keeps, found by its handle, stays with it. Not a damage, so no warning.
    std::vector<std::uint64_t> given(headless.size());
    for (std::uint64_t& v : given) v = next++;
    std::vector<std::size_t> order(headless.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return headless[a].at < headless[b].at; });
    brivok_dxf::TagList with;
    with.reserve(out.size() + 2 * headless.size());
    std::size_t from = 0;
    for (const std::size_t i : order) {
        const Headless& h = headless[i];
        with.insert(with.end(), out.begin() + static_cast<std::ptrdiff_t>(from), out.begin() + static_cast<std::ptrdiff_t>(h.at));
        with.push_back(brivok_dxf::Tag::text(gc::kHandle, brivok_doc::Handle(given[i]).hex()));
        if (h.owner) with.push_back(brivok_dxf::Tag::text(gc::kOwner, brivok_doc::Handle(given[*h.owner]).hex()));
        if (!h.owner_text.empty()) with.push_back(brivok_dxf::Tag::text(gc::kOwner, h.owner_text));
        from = h.at;
    }
    with.insert(with.end(), out.begin() + static_cast<std::ptrdiff_t>(from), out.end());
    return with;
}

std::vector<MisplacedEntry> misplaced_root_entries(const std::vector<Section>& sections) {
    std::vector<MisplacedEntry> out;
    auto objects = std::find_if(sections.begin(), sections.end(), [](const Section& s) { return s.name == "OBJECTS"; });
    if (objects == sections.end()) return out;
    const brivok_dxf::Records recs = brivok_dxf::records(objects->tags);
    if (recs.empty() || recs[0].type != "DICTIONARY") return out;
    auto wanted = [](std::string_view key) {
        return std::find(std::begin(kDictionaryEntries), std::end(kDictionaryEntries), key) != std::end(kDictionaryEntries);
    };
    std::string buf;
    const std::span<const brivok_dxf::Tag> root = recs[0].tags;
    std::vector<std::pair<std::size_t, std::uint64_t>> named;  // group 3 in `root`, target
    for (std::size_t i = 0; i + 1 < root.size(); ++i) {
        if (root[i].code != gc::kEntryName || (root[i + 1].code != gc::kEntry && root[i + 1].code != gc::kHardOwner)) continue;
        if (!wanted(brivok_base::ascii::upper(text_view(root[i], buf)))) continue;
        if (auto h = parse_handle(text_view(root[i + 1], buf))) named.emplace_back(i, h->value());
    }
    if (named.empty()) return out;
    std::unordered_map<std::uint64_t, std::string_view> type_of;
    for (const auto& r : recs) {
        if (r.type == "DICTIONARY" || r.type == "ACDBDICTIONARYWDFLT") continue;
        const brivok_dxf::Tag* g = dxf_raw::head_handle_group(r.tags);
        if (g == nullptr) continue;
        if (auto h = parse_handle(text_view(*g, buf))) type_of.try_emplace(h->value(), r.type);
    }
    for (const auto& [i, target] : named)
        if (auto t = type_of.find(target); t != type_of.end())
            out.push_back({&root[i], std::string(text_view(root[i], buf)), std::string(t->second)});
    return out;
}

// Each misplaced entry takes the first free key "{key}-1", "{key}-2", ..., so that its record is
// kept and the key is free for the dictionary. The repaired list, or none when there is none.
std::optional<brivok_dxf::TagList> move_root_entries(std::span<const brivok_dxf::Tag> tags,
                                                     const std::vector<Section>& sections, Warnings& w) {
    const std::vector<MisplacedEntry> misplaced = misplaced_root_entries(sections);
    if (misplaced.empty()) return std::nullopt;
    std::string buf;
    std::unordered_set<std::string> keys;  // of the root's entries, in capitals
    for (const Section& s : sections) {
        if (s.name != "OBJECTS") continue;
        const brivok_dxf::Records recs = brivok_dxf::records(s.tags);
        if (!recs.empty())
            for (const brivok_dxf::Tag& t : recs[0].tags)
                if (t.code == gc::kEntryName) keys.insert(brivok_base::ascii::upper(text_view(t, buf)));
        break;
    }
    brivok_dxf::TagList out(tags.begin(), tags.end());
    for (const MisplacedEntry& m : misplaced) {
        std::string kept_as;
        for (int n = 1; kept_as.empty() || keys.contains(brivok_base::ascii::upper(kept_as)); ++n)
            kept_as = m.key + "-" + std::to_string(n);
        keys.insert(brivok_base::ascii::upper(kept_as));
        out[static_cast<std::size_t>(m.group - tags.data())] = brivok_dxf::Tag::text(gc::kEntryName, kept_as);
        w.add(Warnings::root_entry_moved(m.key, m.type, kept_as));
    }
    return out;
}

// Layout records without a name of their own (no AcDbLayout part, an empty name, or the name of
// an earlier layout, ASCII case ignored) would come back as layouts that other readers refuse:
// each is named anew, "Model" for the model space's when that is free, else the first free
// "Layout{n}", with a warning. The repaired list, or none when every layout has its own name.
std::optional<brivok_dxf::TagList> name_layouts(std::span<const brivok_dxf::Tag> tags, const std::vector<Section>& sections,
                                                Warnings& w) {
    std::string buf;
    struct Layout {
        const brivok_dxf::Tag* head;         // the group 0
        const brivok_dxf::Tag* marker;       // 100 AcDbLayout, or null
        const brivok_dxf::Tag* name;         // its group 1, or null
        const brivok_dxf::Tag* owner_block;  // the last group 330, or null
        std::size_t end;                     // of the record in `tags`
        std::string given;                   // the name read, in capitals
    };
    std::vector<Layout> layouts;
    for (const Section& s : sections) {
        if (s.name != "OBJECTS") continue;
        for (const auto& r : brivok_dxf::records(s.tags)) {
            if (r.type != "LAYOUT" || r.head == nullptr) continue;
            Layout l{r.head, nullptr, nullptr, nullptr, static_cast<std::size_t>(r.tags.data() + r.tags.size() - tags.data()), {}};
            // As the reader takes the name: the first group 1 after the marker, or of the whole
            // record when it has none.
            const brivok_dxf::Tag* first_name = nullptr;
            for (const brivok_dxf::Tag& t : r.tags) {
                if (t.code >= gc::kXdataString) break;
                if (t.code == gc::kSubclass && brivok_dxf::trim(text_view(t, buf)) == "AcDbLayout" && l.marker == nullptr) l.marker = &t;
                else if (t.code == 1 && l.marker != nullptr && l.name == nullptr) l.name = &t;
                else if (t.code == 1 && first_name == nullptr) first_name = &t;
                else if (t.code == gc::kOwner) l.owner_block = &t;
            }
            if (l.marker == nullptr) l.name = first_name;
            if (l.name != nullptr) l.given = brivok_base::ascii::upper(brivok_dxf::trim(text_view(*l.name, buf)));
            layouts.push_back(std::move(l));
        }
    }
    std::unordered_set<std::string> taken;
    std::vector<const Layout*> unnamed;
    for (const Layout& l : layouts)
        if (l.given.empty() || !taken.insert(l.given).second) unnamed.push_back(&l);
    if (unnamed.empty()) return std::nullopt;
    // Only now: a drawing may have a block record for each of a hundred thousand blocks.
    std::unordered_map<std::uint64_t, std::string> block_records;  // handle -> name, in capitals
    for (const Section& s : sections) {
        if (s.name != "TABLES") continue;
        for (const auto& r : brivok_dxf::records(s.tags)) {
            if (r.type != "BLOCK_RECORD") continue;
            const brivok_dxf::Tag* g = dxf_raw::head_handle_group(r.tags);
            auto h = g != nullptr ? parse_handle(text_view(*g, buf)) : std::nullopt;
            if (!h) continue;
            for (const brivok_dxf::Tag& t : r.tags)
                if (t.code == gc::kName) {
                    block_records.try_emplace(h->value(), brivok_base::ascii::upper(text_view(t, buf)));
                    break;
                }
        }
    }
    // Insertions go from the end, so that the positions before them stay.
    struct Edit {
        std::size_t at;
        bool replace;
        std::vector<brivok_dxf::Tag> groups;
    };
    std::vector<Edit> edits;
    for (const Layout* l : unnamed) {
        bool model = false;
        if (l->owner_block != nullptr)
            if (auto h = parse_handle(text_view(*l->owner_block, buf)))
                if (auto b = block_records.find(h->value()); b != block_records.end()) model = b->second == "*MODEL_SPACE";
        std::string name = "Model";
        if (!model || taken.contains("MODEL"))
            for (int n = 1; name == "Model" || taken.contains(brivok_base::ascii::upper(name)); ++n) name = "Layout" + std::to_string(n);
        taken.insert(brivok_base::ascii::upper(name));
        std::string was = l->name != nullptr ? std::string(brivok_dxf::trim(text_view(*l->name, buf))) : std::string();
        w.add(Warnings::layout_named(was, name));
        if (l->name != nullptr) {
            edits.push_back({static_cast<std::size_t>(l->name - tags.data()), true, {brivok_dxf::Tag::text(1, name)}});
        } else if (l->marker != nullptr) {
            edits.push_back({static_cast<std::size_t>(l->marker - tags.data()) + 1, false, {brivok_dxf::Tag::text(1, name)}});
        } else {
            // Without its part, the record is read as the layout's own: the name goes before its
            // block record (or at its end).
            const std::size_t at = l->owner_block != nullptr ? static_cast<std::size_t>(l->owner_block - tags.data()) : l->end;
            edits.push_back({at, false, {brivok_dxf::Tag::text(1, name)}});
        }
    }
    std::sort(edits.begin(), edits.end(), [](const Edit& a, const Edit& b) { return a.at > b.at; });
    brivok_dxf::TagList out(tags.begin(), tags.end());
    for (Edit& e : edits) {
        if (e.replace) out[e.at] = std::move(e.groups.front());
        else out.insert(out.begin() + static_cast<std::ptrdiff_t>(e.at), e.groups.begin(), e.groups.end());
    }
    return out;
}

namespace {

bool damaged_groups(std::vector<brivok_dxf::well_formed::Group>& groups, std::span<const brivok_doc::entity::RawTag> tags,
                    std::string_view type = {}) {
    groups.clear();
    for (const auto& t : tags) groups.push_back({t.code, t.value});
    return !brivok_dxf::well_formed::fixes(groups, type).empty();
}

}  // namespace

std::size_t kept_damage_of_entities(std::span<const brivok_doc::entity::Entity* const> unknowns) {
    // A long list in runs side by side.
    constexpr std::size_t kRun = 1024;
    const std::size_t runs = (unknowns.size() + kRun - 1) / kRun;
    std::vector<std::size_t> found(runs, 0);
    brivok_base::parallel_runs(runs, 4, [&](std::size_t from, std::size_t to) {
        std::vector<brivok_dxf::well_formed::Group> own;
        for (std::size_t r = from; r < to; ++r)
            for (std::size_t i = r * kRun; i < std::min(unknowns.size(), (r + 1) * kRun); ++i)
                if (const auto* u = unknowns[i]->kind.get_if<brivok_doc::entity::EntityKind::Type::Unknown>())
                    found[r] += damaged_groups(own, u->tags) ? 1 : 0;
    });
    std::size_t n = 0;
    for (std::size_t f : found) n += f;
    return n;
}

std::size_t kept_damage_of_foreign(const Drawing& d) {
    if (!d.foreign) return 0;
    std::vector<brivok_dxf::well_formed::Group> groups;
    std::size_t n = 0;
    for (const auto& o : d.foreign->objects) n += damaged_groups(groups, o.tags, o.dxf_type) ? 1 : 0;
    for (const auto& c : d.foreign->classes) n += damaged_groups(groups, c) ? 1 : 0;
    for (const auto& [h, x] : d.foreign->by_handle) n += damaged_groups(groups, x.xdata) ? 1 : 0;
    for (const auto& [id, x] : d.foreign->by_name) n += damaged_groups(groups, x.xdata) ? 1 : 0;
    return n;
}

void note_kept_damage(std::size_t records, Warnings& w) {
    if (records > 0) w.add(Warnings::kept_damage(records));
}

bool heads_need_repair(std::span<const std::span<const std::uint64_t>> runs, bool null_seen) {
    return null_seen || brivok_doc::repeated_handle_in(runs).has_value();
}

}  // namespace brivok_io::dxf_read::internal
