// Letting go of long lists of records on every core: a million records take their owners a
// good part of a second to free one after another.
#pragma once

#include <algorithm>
#include <cstddef>
#include <vector>

#include "base/parallel.hpp"

namespace brivok_dwg::internal {

// Empties `v`, its elements destroyed in runs side by side. Records differ much in what they
// hold, so the runs are many, each taken by the next thread free.
template <class T>
void drop_in_parts(std::vector<T>& v) {
    const std::size_t n = v.size();
    const std::size_t threads = brivok_base::hardware_threads();
    if (std::min(threads, n / 16384) >= 2) {
        const std::size_t runs = std::min(n / 4096, threads * 8);
        brivok_base::parallel_each(runs, [&](std::size_t k) {
            for (std::size_t i = n * k / runs; i < n * (k + 1) / runs; ++i) v[i] = T();
        });
    }
    std::vector<T>().swap(v);
}

}  // namespace brivok_dwg::internal
