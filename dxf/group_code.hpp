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

// True for the three integer kinds.
inline bool is_integer_kind(ValueKind k) noexcept {
    return k == ValueKind::Int16 || k == ValueKind::Int32 || k == ValueKind::Int64;
}

}  // namespace brivok_dxf
