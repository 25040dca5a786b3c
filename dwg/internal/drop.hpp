// Letting go of long lists of records on every core: a million records take their owners a
// good part of a second to free one after another.
#pragma once

#include <algorithm>
#include <cstddef>
#include <vector>

#include "base/parallel.hpp"

namespace brivok_dwg::internal {

// Empties `v`, its elements destroyed in runs side by side.
template <class T>
void drop_in_parts(std::vector<T>& v) {
    const std::size_t n = v.size();
    const std::size_t parts = std::min(brivok_base::hardware_threads(), n / 16384);
    if (parts >= 2)
        brivok_base::parallel_tasks(parts, [&](std::size_t k) {
            for (std::size_t i = n * k / parts; i < n * (k + 1) / parts; ++i) v[i] = T();
        });
    std::vector<T>().swap(v);
}

}  // namespace brivok_dwg::internal
