/*
 * Converts kept groups between text and typed tags, and picks handles, application names and
 * records out of group lists. A group enters as text through `raw` and leaves through `tag`, or
 * through `written_tag` when its text may need guarding. `norm` gives handle texts one spelling,
 * so that plain string comparison works in sets and lookups. Nothing is shared between calls, but
 * section records hold views into the caller's list.
 */
#include "io/dxf_read/objects_raw.hpp"

#include <cmath>
#include <map>

#include "base/ascii.hpp"
#include "dxf/codepage.hpp"
#include "doc/handle.hpp"
#include "dxf/group_code.hpp"
#include "dxf/number.hpp"

namespace brivok_io::dxf_raw {

namespace gc = brivok_dxf::gc;

RawTag raw(const Tag& t) { return RawTag{t.code, t.str()}; }

Tag tag(const RawTag& r) {
    using brivok_dxf::ValueKind;
    const std::string_view trimmed = brivok_dxf::trim(r.value);
    switch (brivok_dxf::kind_of(r.code)) {
    case ValueKind::Real:
        // A value such as 1e999 or nan must not become a real; it leaves the switch and is kept as
        // text.
        if (auto d = brivok_dxf::parse_real(trimmed); d && std::isfinite(*d)) return Tag::real(r.code, *d);
        break;
    case ValueKind::Int16:
    case ValueKind::Int32:
    case ValueKind::Int64:
        if (auto i = brivok_dxf::parse_int(trimmed)) return Tag::integer(r.code, *i);
        break;
    case ValueKind::Bool:
        // Any non-zero integer becomes true, so 2 and 1 give the same tag.
        if (auto i = brivok_dxf::parse_int(trimmed)) return Tag::boolean(r.code, *i != 0);
        break;
    case ValueKind::Binary:
        return Tag::binary(r.code, trimmed);
    case ValueKind::Text:
        break;
    }
    // Uses the untrimmed value, so a text that failed to parse keeps its surrounding spaces.
    return Tag::text(r.code, r.value);
}

Tag written_tag(const RawTag& r) {
    if (brivok_dxf::kind_of(r.code) != brivok_dxf::ValueKind::Text || !brivok_dxf::has_unicode_escape(r.value)) [[likely]]
        return tag(r);
    std::string guarded;
    brivok_dxf::append_guarded(guarded, r.value);
    return Tag::text(r.code, guarded);
}

std::string norm(std::string_view text) {
    if (auto h = brivok_doc::Handle::parse_hex(text)) return h->hex();
    return brivok_base::ascii::upper(brivok_dxf::trim(text));
}

std::vector<std::string> handle_refs(std::span<const RawTag> groups) {
    std::vector<std::string> out;
    for (const RawTag& g : groups)
        if (is_handle_code(g.code)) out.push_back(norm(g.value));
    return out;
}

std::vector<RawTag> kept_entity_groups(std::span<const Tag> groups) {
    std::vector<RawTag> out;
    for (const Tag& g : groups)
        if (g.code == 284 || g.code == 347) out.push_back(raw(g));
    return out;
}

std::vector<std::string> known_handles(std::span<const std::string> texts, const std::unordered_set<std::string>& known) {
    std::vector<std::string> out;
    if (known.empty()) return out;
    for (const std::string& t : texts) {
        // The lookup is by exact text, so both sides must already be in the form `norm` gives:
        // "0a" would miss a known "A".
        if (!known.contains(t)) continue;
        auto h = brivok_doc::Handle::parse_hex(t);
        if (h && h->value() >= 1 && h->value() <= brivok_doc::Handle::kMaxFromFile) out.push_back(t);
    }
    return out;
}

std::vector<std::string> needed_appids(std::span<const Tag> written, const std::set<std::string, std::less<>>& existing) {
    std::map<std::string, std::string> names;  // upper-cased -> trimmed, the last spelling
    for (const Tag& t : written) {
        if (t.code != gc::kXdataApp) continue;
        const std::string text = t.str();
        const std::string_view trimmed = brivok_dxf::trim(text);
        // The map's key order also sets the order of the result. "Abc" followed by "ABC " leaves
        // one entry, "ABC".
        names.insert_or_assign(brivok_base::ascii::upper(trimmed), std::string(trimmed));
    }
    std::vector<std::string> out;
    for (auto& [up, name] : names)
        if (!existing.contains(up)) out.push_back(std::move(name));
    return out;
}

// Each body points into `written`, which must outlive the records and stay unchanged.
std::vector<SectionRecord> section_records(std::span<const Tag> written, std::string_view section) {
    std::vector<SectionRecord> out;
    std::string current;
    for (std::size_t i = 0; i < written.size(); ++i) {
        if (written[i].code != gc::kType) continue;
        const std::string type = written[i].str();
        // `end` stops at the next group 0 or the list's end: for codes 0, 8, 62, 0 with `i` 0 it
        // is 3, and the body is the two groups between.
        std::size_t end = i + 1;
        while (end < written.size() && written[end].code != gc::kType) ++end;
        if (type == "SECTION") {
            // Cleared first, so a SECTION without a name group does not inherit the previous
            // section's name.
            current.clear();
            for (std::size_t j = i + 1; j < end; ++j)
                if (written[j].code == gc::kName) {
                    current = written[j].str();
                    break;
                }
            continue;
        }
        if (type == "ENDSEC") {
            current.clear();
            continue;
        }
        if (current == section) out.push_back(SectionRecord{type, i, written.subspan(i + 1, end - i - 1)});
    }
    return out;
}

std::vector<Tag> kept_body(std::span<const RawTag> groups) {
    std::vector<Tag> out;
    for (const RawTag& g : groups) {
        if (g.code >= gc::kXdataString) break;
        out.push_back(tag(g));
    }
    return out;
}

}  // namespace brivok_io::dxf_raw
