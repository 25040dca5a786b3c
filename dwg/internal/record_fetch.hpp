// Passes over many records wait on memory, record after record: the lines a pass reads of a
// record (its head, its styles, its mode and where its values are) are fetched some records ahead.
// Only records no other thread may be letting go of.
#pragma once

#include <algorithm>
#include <cstddef>

#include "dwg/document.hpp"

namespace brivok_dwg::internal {

inline void fetch_record(const Record* r) {
    __builtin_prefetch(r);
    __builtin_prefetch(&r->common.layer);
    __builtin_prefetch(&r->common.entmode);
    __builtin_prefetch(&r->fields);
}

// The first `count` values of a record whose lines were fetched a while before.
inline void fetch_values(const Record* r, std::size_t count) {
    const char* v = reinterpret_cast<const char*>(r->fields.data());
    for (std::size_t at = 0; at < std::min(r->fields.size(), count) * sizeof(Value); at += 64) __builtin_prefetch(v + at);
}

}  // namespace brivok_dwg::internal
