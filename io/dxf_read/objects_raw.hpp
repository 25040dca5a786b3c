// The kept-group conversions of the round trip: groups the model does not own are kept as
// `RawTag` (a code and its value as text) and turned back into typed groups on writing; handle
// texts are compared in one normal form; and the small selections both directions rely on
// (which codes hold handle references, which groups of a modelled entity are kept, which handles
// are known, how a handle group is rewritten, which application names need a record, the records
// of a written section, the body of a kept record). Each is a pure function of its inputs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "doc/entity/unknown.hpp"
#include "dxf/group_code.hpp"
#include "dxf/tag.hpp"

namespace brivok_io::dxf_raw {

using brivok_doc::entity::RawTag;
using brivok_dxf::Tag;

// The code and the value's text form (Tag::str: reals through format_real).
RawTag raw(const Tag& t);
// The value typed by the code's kind, parsed from the trimmed text; a text that does not parse
// as that kind (or a real that is not finite) stays text, untrimmed.
Tag tag(const RawTag& r);
// `tag` of a kept group going into a written file: a text that holds what reads as an escape is
// guarded, since the reader resolves escapes and the group was kept as resolved.
Tag written_tag(const RawTag& r);
// A handle text in normal form: upper-case hexadecimal without leading zeros when it parses as
// a handle, else the text trimmed and in ASCII upper case.
std::string norm(std::string_view text);

// Codes whose groups hold handle references: 320 to 369, 390 to 399, 480, 481 and 1005. Inline:
// whole written lists are gone through group by group with it.
constexpr bool is_handle_code(std::int32_t code) {
    return (code >= 320 && code <= 369) || (code >= 390 && code <= 399) || code == 480 || code == 481 || code == brivok_dxf::gc::kXdataHandle;
}
// The handle references of kept groups, in normal form and group order.
std::vector<std::string> handle_refs(std::span<const RawTag> groups);
// The groups kept from a modelled entity: those of code 284 or 347, in order.
std::vector<RawTag> kept_entity_groups(std::span<const Tag> groups);
// Of a list of handle texts, those in `known` that parse to a handle from 1 to 2^48, in order.
std::vector<std::string> known_handles(std::span<const std::string> texts, const std::unordered_set<std::string>& known);

// A handle group rewritten with new handles: each text looked up through `lookup` (old text to
// new text, or none); texts without a new one, and new texts that are exactly "0", are dropped.
template <class Lookup>
std::vector<Tag> handle_group(std::int32_t code, std::span<const std::string> texts, Lookup&& lookup) {
    std::vector<Tag> out;
    for (const std::string& t : texts) {
        std::optional<std::string> n = lookup(std::string_view(t));
        if (n && *n != "0") out.push_back(Tag::text(code, *n));
    }
    return out;
}

// The application names of the groups 1001 of `written` that need a record: trimmed, one per
// upper-cased name (the last spelling wins), in upper-cased order, leaving out those whose
// upper-cased name is in `existing`.
std::vector<std::string> needed_appids(std::span<const Tag> written, const std::set<std::string, std::less<>>& existing);

// One record of a written section: its type, the position of its group 0 and its groups.
struct SectionRecord {
    std::string type;
    std::size_t position = 0;
    std::span<const Tag> body;
};
// The records of the section of that exact name in a written tag list (SECTION and ENDSEC left
// out), in order.
std::vector<SectionRecord> section_records(std::span<const Tag> written, std::string_view section);

// The body of a kept record: its groups before the first one of code 1000 or more, typed.
std::vector<Tag> kept_body(std::span<const RawTag> groups);

}  // namespace brivok_io::dxf_raw
