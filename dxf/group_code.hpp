// Group codes and the kind of value each one carries.
//
// A DXF group is a code and one value whose type the code alone decides. `kind_of` is the one
// table by which both serialisations (ASCII and binary) type values, so a tokenizer and a
// serialiser can never disagree about a code. Every code has a kind: codes outside the known
// ranges, negative codes included, carry text.
#pragma once

#include <array>
#include <cstdint>

namespace brivok_dxf {

enum class ValueKind : std::uint8_t { Text, Real, Int16, Int32, Int64, Bool, Binary };

namespace internal {
// Kinds of the codes 0..1071; every code outside that range is text. Defined in group_code.cpp.
inline constexpr std::uint32_t kind_table_size = 1072;
extern const std::array<ValueKind, kind_table_size> kind_table;
}  // namespace internal

// The kind of value that `code` carries. Codes are compared as unsigned numbers, so negative
// codes fall through to text.
inline ValueKind kind_of(std::int32_t code) noexcept {
    auto u = static_cast<std::uint32_t>(code);
    return u < internal::kind_table_size ? internal::kind_table[u] : ValueKind::Text;
}

// The codes that give a file its structure rather than a value of one record: readers and
// writers name them here instead of spelling the numbers. The extended data's codes are here too,
// since every record may end with it and the readers take it apart by code.
namespace gc {
inline constexpr std::int32_t kType = 0;          // a record's type; SECTION, ENDSEC, TABLE, EOF
inline constexpr std::int32_t kName = 2;          // the name of a section, table, block or entry
inline constexpr std::int32_t kEntryName = 3;     // a dictionary entry's name (its object follows)
inline constexpr std::int32_t kHandle = 5;        // a record's handle
inline constexpr std::int32_t kVariable = 9;      // a header variable's name
inline constexpr std::int32_t kSubclass = 100;    // a subclass marker ("AcDbEntity")
inline constexpr std::int32_t kAppGroup = 102;    // "{NAME" opens an application's group, "}" ends it
inline constexpr std::int32_t kStyleHandle = 105;  // the handle of a DIMSTYLE entry, in place of 5
inline constexpr std::int32_t kOwner = 330;       // soft owner: the owner, or a reactor in {ACAD_REACTORS
inline constexpr std::int32_t kEntry = 350;       // soft owner: a dictionary entry's object
inline constexpr std::int32_t kHardOwner = 360;   // hard owner: an extension dictionary or an entry's object
inline constexpr std::int32_t kComment = 999;
// Extended data: every code from kXdataString on; kXdataApp opens one application's part.
inline constexpr std::int32_t kXdataString = 1000;
inline constexpr std::int32_t kXdataApp = 1001;
inline constexpr std::int32_t kXdataControl = 1002;  // "{" and "}"
inline constexpr std::int32_t kXdataLayer = 1003;
inline constexpr std::int32_t kXdataBinary = 1004;
inline constexpr std::int32_t kXdataHandle = 1005;
inline constexpr std::int32_t kXdataPoint = 1010;       // X; Y and Z at +10 and +20
inline constexpr std::int32_t kXdataWorldPoint = 1011;  // a point in world space; Y and Z at +10 and +20
inline constexpr std::int32_t kXdataReal = 1040;
inline constexpr std::int32_t kXdataInt16 = 1070;
inline constexpr std::int32_t kXdataInt32 = 1071;

// True for the codes of extended data.
inline constexpr bool is_xdata(std::int32_t code) noexcept { return code >= kXdataString; }
}  // namespace gc

// True for the three integer kinds.
inline bool is_integer_kind(ValueKind k) noexcept {
    return k == ValueKind::Int16 || k == ValueKind::Int32 || k == ValueKind::Int64;
}

}  // namespace brivok_dxf
