// The objects every drawing of the newer releases holds (materials, visual styles, the scale
// list, the standard table and multileader styles, the section and detail view styles), as
// minimal real files of each release have them: the bits of each record's own fields, and the
// handles it refers to by what they name.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "dwg/release.hpp"

namespace brivok_dwg::internal {

struct Schema;
class BitWriter;

// Bits as hex digits, first bit most significant, and their count.
struct DefaultBits {
    std::string_view hex;
    std::uint32_t bits = 0;
};

struct DefaultObject {
    std::string_view type;  // DXF record name
    std::string_view dict;  // entry of the named-object dictionary holding it; empty for a
                            // table entry (a linetype that others name)
    std::string_view key;   // its entry name there
    std::string_view description;
    // Per written release (AC1015, AC1018, AC1024, AC1027, AC1032): the data stream and (from
    // R2007) the string stream of its fields (of the part past its names for the records whose
    // programs keep the rest as read); empty when the release has no such record.
    DefaultBits data[5];
    DefaultBits strings[5];
    // Per release, the handles of its fields in order, each "code:TYPE:name" (a table entry),
    // "code:@DICT:key" (an entry of a dictionary of the named-object dictionary) or "code:" (a
    // null handle), joined by ';'.
    std::string_view handles[5];
};

// Index of a written release in `DefaultObject::data`; -1 for AC1021.
int default_release_index(Release r);

std::span<const DefaultObject> default_objects();

// The default record of `type` named `key` with bits for release `r`; when no name matches, the
// global material for a material, else the first of its type; null when the type has none.
const DefaultObject* default_object(std::string_view type, std::string_view key, Release r);

// The data and string bits of a default-only record (one whose program keeps the rest of its
// fields as bits) for release `r`; empty when the release has none.
std::pair<DefaultBits, DefaultBits> default_rest_bits(const DefaultObject& d, Release r);

// The key under which the program of a default-only type (one whose DXF form is not known, so
// that readers leave it out) is registered; `default_schema` finds either kind.
std::string default_only_key(std::string_view type);
const Schema* default_schema(std::string_view type);

// Writes the bits `b` holds.
void write_default_bits(BitWriter& w, const DefaultBits& b);

// Hex digits to bytes (whole bytes; an odd last digit padded with zero bits), with `spare`
// zero bytes after them.
std::vector<std::uint8_t> hex_to_bytes(std::string_view hex, std::size_t spare = 0);

}  // namespace brivok_dwg::internal
