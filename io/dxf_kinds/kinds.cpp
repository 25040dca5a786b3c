#include "io/dxf_kinds/kinds.hpp"

#include <algorithm>
#include <array>
#include <cstddef>
#include <utility>

#include "io/dxf_kinds/entries.hpp"  // written by the build

namespace brivok_io::dxf_kinds {

namespace {

constexpr std::size_t kKindCount = brivok_doc::entity::EntityKind::kCount;

// In kind order; null for Unknown.
constexpr std::array<const KindIo*, kKindCount> kKinds = [] {
    std::array<const KindIo*, kKindCount> out{};
    for (const auto& [type, io] : kEntries)
        out[static_cast<std::size_t>(type)] = io;
    return out;
}();

constexpr std::size_t entries_of(Type k) {
    return static_cast<std::size_t>(std::ranges::count(kEntries, k, &std::pair<Type, const KindIo*>::first));
}

// Named in the error of a kind that has no file here, or that two entries claim: each is instantiated for such a kind only.
template <Type K>
struct KindWithoutReaderOrWriter;
template <Type K>
struct KindWithTwoEntries;

template <std::size_t I>
constexpr bool has_one_reader_and_writer() {
    constexpr Type k = static_cast<Type>(I);
    if constexpr (entries_of(k) > 1)
        return sizeof(KindWithTwoEntries<k>) != 0;
    else if constexpr (entries_of(k) == 0 && k != Type::Unknown)
        return sizeof(KindWithoutReaderOrWriter<k>) != 0;
    else
        return true;
}

static_assert([]<std::size_t... I>(std::index_sequence<I...>) {
    return (has_one_reader_and_writer<I>() && ...);
}(std::make_index_sequence<kKindCount>{}));

}  // namespace

const KindIo* kind_io(Type t) { return kKinds[static_cast<std::size_t>(t)]; }

}  // namespace brivok_io::dxf_kinds
