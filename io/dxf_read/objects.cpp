// Collecting the records of the OBJECTS section while the sections are walked: dictionary
// entries, scales, groups, table and multileader styles, XRECORDs, sort tables and dimension
// associations; the plot style names read before the walk; the payload texts and the handle seed.
#include "io/dxf_read/objects.hpp"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <string>

#include "base/utf8.hpp"
#include "doc/anno_scale.hpp"
#include "dxf/group_code.hpp"
#include "dxf/number.hpp"
#include "io/dxf_ext/payloads.hpp"
#include "io/dxf_read/ext.hpp"
#include "io/dxf_read/sequence.hpp"
#include "io/dxf_read/tables.hpp"

namespace brivok_io::dxf_read {

namespace gc = brivok_dxf::gc;

namespace {

constexpr std::size_t kMaxScales = brivok_doc::anno::kMaxScales;
constexpr std::size_t kMaxRecords = 1'000'000;  // groups, styles, XRECORDs, entries, sort tables
constexpr std::size_t kMaxPlotStyleEntries = 100'000;
constexpr std::size_t kMaxNameChars = 255;
// The names of this program's payload records all begin so.
constexpr std::string_view kPayloadPrefix = "BRIVOK";
// The root dictionary's entry that names the drawing's wipeout settings.
constexpr std::string_view kWipeoutVarsEntry = "ACAD_WIPEOUT_VARS";

// The handle text of a record: its first group 5, trimmed and in ASCII upper case.
std::string record_handle(Tags tags) {
    std::string buf;
    for (const Tag& t : tags)
        if (t.code == gc::kHandle) return handle_key(text_view(t, buf));
    return {};
}

void collect_dictionary(Tags tags, Objects& o) {
    const bool root = !o.root_dictionary_seen;
    o.root_dictionary_seen = true;
    std::string buf;
    std::optional<std::string> pending;
    for (const Tag& t : tags) {
        if (t.code == gc::kEntryName) {
            pending = text_of(t);
        } else if (t.code == gc::kEntry || t.code == gc::kHardOwner) {
            if (!pending) continue;
            std::string key = handle_key(text_view(t, buf));
            o.dictionary_entries.set(key, *pending, kMaxRecords);
            // The entry a payload name is found by: the root's, else the first of the name.
            if (pending->starts_with(kPayloadPrefix) || *pending == kWipeoutVarsEntry) {
                auto named = o.entry_by_name.find(*pending);
                if (named == o.entry_by_name.end()) {
                    if (o.entry_by_name.size() < kMaxRecords)
                        o.entry_by_name.emplace(*pending, std::make_pair(std::move(key), root));
                } else if (root && !named->second.second) {
                    named->second = {std::move(key), true};
                }
            }
            pending.reset();
        }
    }
}

void collect_scale(Tags tags, Objects& o) {
    if (o.scales.size() >= kMaxScales) return;
    std::optional<brivok_doc::AnnoScale> s = read_scale(tags);
    if (!s) return;
    for (const auto& have : o.scales)
        if (brivok_dxf::iequals(have.name, s->name)) return;
    o.scales.push_back(std::move(*s));
}

void collect_sort_table(Tags tags, Objects& o) {
    if (o.sort_tables.size() >= kMaxRecords || tags.empty()) return;
    std::string buf;
    std::size_t m = 0;
    for (; m < tags.size(); ++m)
        if (tags[m].code == gc::kSubclass && text_view(tags[m], buf) == "AcDbSortentsTable") break;
    if (m == tags.size()) return;
    std::optional<std::string> owner;
    for (std::size_t i = m + 1; i < tags.size(); ++i)
        if (tags[i].code == gc::kOwner) {
            owner = handle_key(text_view(tags[i], buf));
            break;
        }
    if (!owner) return;
    std::unordered_map<Handle, Handle> map;
    Handle pending;
    bool has_pending = false;
    for (std::size_t i = m + 1; i < tags.size(); ++i) {
        const Tag& t = tags[i];
        if (t.code == 331) {
            const auto h = parse_handle(text_view(t, buf));
            has_pending = h.has_value();
            pending = h.value_or(Handle());
        } else if (t.code == gc::kHandle) {
            if (auto sort = parse_handle(text_view(t, buf)); sort && has_pending) {
                auto it = map.find(pending);
                if (it != map.end()) it->second = *sort;
                else if (map.size() < kMaxRecords) map.emplace(pending, *sort);
            }
            has_pending = false;
        }
    }
    if (!map.empty()) o.sort_tables.emplace_back(std::move(*owner), std::move(map));
}

}  // namespace

std::vector<std::pair<std::string, std::string>> dictionary_pairs(Tags tags) {
    std::vector<std::pair<std::string, std::string>> out;
    std::string buf;
    std::optional<std::string> pending;
    for (const Tag& t : tags) {
        if (t.code == gc::kEntryName) {
            pending = text_of(t);
        } else if ((t.code == gc::kEntry || t.code == gc::kHardOwner) && pending) {
            out.emplace_back(std::move(*pending), handle_key(text_view(t, buf)));
            pending.reset();
        }
    }
    return out;
}

std::optional<std::string> xrecord_text(const Objects& objects, std::string_view name) {
    auto entry = objects.entry_by_name.find(name);
    if (entry == objects.entry_by_name.end()) return std::nullopt;
    // The last XRECORD of the handle, as a later record of one handle replaces an earlier one.
    auto rec = std::find_if(objects.xrecords.rbegin(), objects.xrecords.rend(),
                            [&](const auto& x) { return x.first == entry->second.first; });
    if (rec == objects.xrecords.rend()) return std::nullopt;
    std::string out;
    for (const Tag& t : rec->second) {
        if (t.code != 1 && t.code != 3) continue;
        if (out.size() > kPayloadLimit) break;
        t.value.append_str(out);
    }
    return out;
}

std::optional<brivok_doc::AnnoScale> read_scale(Tags tags) {
    const T g(tags);
    const Tag* name = g.find(300);
    const Tag* paper = g.find(140);
    const Tag* drawing = g.find(141);
    if (name == nullptr || paper == nullptr || drawing == nullptr) return std::nullopt;
    std::string buf;
    const std::string_view n = brivok_dxf::trim(text_view(*name, buf));
    if (n.empty() || n.size() >= 256) return std::nullopt;
    brivok_doc::AnnoScale s;
    s.name = std::string(n);
    s.paperUnits = num(*paper);
    s.drawingUnits = num(*drawing);
    const double ratio = s.drawingUnits / s.paperUnits;
    auto positive = [](double v) { return std::isfinite(v) && v > 0.0; };
    if (!positive(s.paperUnits) || !positive(s.drawingUnits) || !positive(ratio)) return std::nullopt;
    return s;
}

namespace ext {

void plot_style_names(Tags objects_section, Rx& rx) {
    std::optional<std::string> wanted;
    std::string buf;
    for (RecordCursor cur(objects_section); !cur.done(); cur.advance()) {
        const RecordView& r = cur.current();
        if (!wanted) {
            if (r.type != "DICTIONARY") continue;
            // The root dictionary: where it lists the plot style dictionary.
            for (auto& [name, handle] : dictionary_pairs(r.tags))
                if (brivok_dxf::iequals(name, "ACAD_PLOTSTYLENAME")) {
                    wanted = std::move(handle);
                    break;
                }
            if (!wanted) return;
            continue;
        }
        if (r.type != "DICTIONARY" && r.type != "ACDBDICTIONARYWDFLT") continue;
        const Tag* h = T(r.tags).find(gc::kHandle);
        if (h == nullptr || !brivok_dxf::iequals(brivok_dxf::trim(text_view(*h, buf)), *wanted)) continue;
        std::vector<std::pair<std::string, std::string>> pairs = dictionary_pairs(r.tags);
        if (pairs.size() > kMaxPlotStyleEntries) pairs.resize(kMaxPlotStyleEntries);
        for (auto& [name, handle] : pairs) {
            const std::string_view n = brivok_dxf::trim(name);
            if (n.empty()) continue;
            rx.plot_styles_by_handle.insert_or_assign(std::move(handle), std::string(brivok_base::utf8::first_chars(n, kMaxNameChars)));
        }
        return;
    }
}

void collect_object(std::string_view type, Tags tags, Objects& objects) {
    if (type == "DICTIONARY") {
        collect_dictionary(tags, objects);
    } else if (type == "SCALE") {
        collect_scale(tags, objects);
    } else if (type == "GROUP") {
        if (objects.groups.size() < kMaxRecords) objects.groups.emplace_back(record_handle(tags), tags);
    } else if (type == "TABLESTYLE") {
        if (objects.table_styles.size() < kMaxRecords) objects.table_styles.emplace_back(record_handle(tags), tags);
    } else if (type == "MLEADERSTYLE") {
        if (objects.mleader_styles.size() < kMaxRecords) objects.mleader_styles.emplace_back(record_handle(tags), tags);
    } else if (type == "XRECORD") {
        if (objects.xrecords.size() < kMaxRecords) objects.xrecords.emplace_back(record_handle(tags), tags);
    } else if (type == "SORTENTSTABLE") {
        collect_sort_table(tags, objects);
    } else if (type == "DIMASSOC") {
        if (objects.dim_assocs.size() < kMaxRecords) objects.dim_assocs.push_back(tags);
    } else if (type == "DICTIONARYVAR") {
        if (const Tag* v = T(tags).find(1); v != nullptr && objects.dictionary_vars.size() < kMaxRecords)
            objects.dictionary_vars.emplace_back(record_handle(tags), text_of(*v));
    } else if (type == "WIPEOUTVARIABLES") {
        if (auto frame = T(tags).i(70); frame && objects.wipeout_vars.size() < kMaxRecords)
            objects.wipeout_vars.emplace_back(record_handle(tags), *frame);
    }
}

void apply_wipeout_frame(brivok_doc::Drawing& d, const Objects& objects) {
    // A header value wins: the object only speaks for a drawing that holds none.
    if (d.header.get("WIPEOUTFRAME") != nullptr) return;
    auto entry = objects.entry_by_name.find(kWipeoutVarsEntry);
    if (entry == objects.entry_by_name.end()) return;
    auto rec = std::find_if(objects.wipeout_vars.rbegin(), objects.wipeout_vars.rend(),
                            [&](const auto& x) { return x.first == entry->second.first; });
    if (rec == objects.wipeout_vars.rend() || rec->second < 0 || rec->second > 2) return;
    d.header.set_i64("WIPEOUTFRAME", rec->second);
}

void apply_dimension_variables(brivok_doc::Drawing& d, const Objects& objects) {
    // The variables and the groups a header gives them.
    static constexpr std::pair<std::string_view, std::int32_t> held[] = {
        {"DIMASSOC", 280}, {"DIMFXL", 40},   {"DIMJOGANG", 40}, {"DIMTFILL", 70},  {"DIMTFILLCLR", 70},
        {"DIMARCSYM", 70}, {"DIMFXLON", 70}, {"DIMTXTDIRECTION", 70}, {"DIMLTYPE", 6}, {"DIMLTEX1", 6},
        {"DIMLTEX2", 6}};
    for (const auto& [handle, value] : objects.dictionary_vars) {
        const std::string* name = objects.dictionary_entries.find(handle);
        if (name == nullptr) continue;
        const auto* var = std::find_if(std::begin(held), std::end(held), [&](const auto& h) { return h.first == *name; });
        // A header value wins.
        if (var == std::end(held) || d.header.get(var->first) != nullptr) continue;
        brivok_dxf::TagList groups;
        std::string variable(1, '$');
        variable += var->first;
        groups.push_back(brivok_dxf::Tag::text(gc::kVariable, variable));
        const std::string_view digits = brivok_dxf::trim(value);
        if (var->second == 6) {
            groups.push_back(brivok_dxf::Tag::text(6, value));
        } else if (var->second == 40) {
            auto x = brivok_dxf::parse_real(digits);
            if (!x || !std::isfinite(*x)) continue;
            groups.push_back(brivok_dxf::Tag::real(40, *x));
        } else {
            auto n = brivok_dxf::parse_int(digits);
            if (!n) continue;
            groups.push_back(brivok_dxf::Tag::integer(var->second, *n));
        }
        header_section(groups, d);
    }
}

void apply_current_anno_scale(brivok_doc::Drawing& d, const Objects& objects) {
    for (const auto& [handle, value] : objects.dictionary_vars) {
        const std::string* name = objects.dictionary_entries.find(handle);
        if (name == nullptr || *name != "CANNOSCALE") continue;
        // As the annotation payload takes it.
        dxf_ext::set_current_anno_scale(d, value);
        return;
    }
}

std::optional<std::uint64_t> handle_seed(const Objects& objects) {
    const std::optional<std::string> text = xrecord_text(objects, "BRIVOK_HANDSEED");
    if (!text) return std::nullopt;
    const auto h = Handle::parse_hex(*text);
    if (!h) return std::nullopt;
    return h->value();
}

}  // namespace ext

}  // namespace brivok_io::dxf_read
