#include "dxf/group_code.hpp"

namespace brivok_dxf {

namespace {

struct Range {
    std::uint32_t first, last;
    ValueKind kind;
};

// Everything not listed here is text.
constexpr Range ranges[] = {
    {10, 59, ValueKind::Real},      {60, 79, ValueKind::Int16},     {90, 99, ValueKind::Int32},
    {110, 149, ValueKind::Real},    {160, 169, ValueKind::Int64},   {170, 179, ValueKind::Int16},
    {210, 239, ValueKind::Real},    {270, 289, ValueKind::Int16},   {290, 299, ValueKind::Bool},
    {310, 319, ValueKind::Binary},  {370, 389, ValueKind::Int16},   {400, 409, ValueKind::Int16},
    {420, 429, ValueKind::Int32},   {440, 459, ValueKind::Int32},   {460, 469, ValueKind::Real},
    {1004, 1004, ValueKind::Binary}, {1010, 1059, ValueKind::Real}, {1060, 1070, ValueKind::Int16},
    {1071, 1071, ValueKind::Int32},
};

constexpr std::array<ValueKind, internal::kind_table_size> build() {
    std::array<ValueKind, internal::kind_table_size> t{};
    for (auto& k : t) k = ValueKind::Text;
    for (const Range& r : ranges)
        for (std::uint32_t c = r.first; c <= r.last; ++c) t[c] = r.kind;
    return t;
}

}  // namespace

namespace internal {
constexpr std::array<ValueKind, kind_table_size> kind_table = build();
}  // namespace internal

}  // namespace brivok_dxf
