// Memory pages of large buffers made present before they are filled.
#pragma once

#include <cstddef>

namespace brivok_base {

// Asks the system to back the pages of [p, p + n) with memory now, from several threads, rather
// than page by page at each first write from the one thread that fills them. The bytes do not
// change. Does nothing where the system cannot, or for small ranges.
void populate_pages(void* p, std::size_t n) noexcept;

}  // namespace brivok_base
