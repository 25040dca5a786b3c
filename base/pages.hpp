// Memory pages of large buffers made present before they are filled, and given back early.
#pragma once

#include <cstddef>
#include <span>
#include <string>

namespace brivok_base {

// Asks the system to back the pages of [p, p + n) with memory now, from several threads, rather
// than page by page at each first write from the one thread that fills them. The bytes do not
// change. Does nothing where the system cannot, or for small ranges.
void populate_pages(void* p, std::size_t n) noexcept;

// Grows `list` to `n` values, the pages of its new room made present first as `populate_pages`
// makes them.
template <class List>
void resize_populated(List& list, std::size_t n) {
    if (n > list.size()) {
        list.reserve(n);
        populate_pages(list.data() + list.size(), (n - list.size()) * sizeof(typename List::value_type));
    }
    list.resize(n);
}

// Gives the whole pages inside [p, p + n) back to the system at once, rather than when the
// buffer's memory is freed (which may keep them). The bytes read as zeros afterwards: only for a
// buffer about to be freed. Does nothing where the system cannot.
void release_pages(void* p, std::size_t n) noexcept;

// The texts one after the other. Each piece's pages are given back to the system as soon as they
// are copied and the piece is emptied, so that the whole is never held twice.
std::string join_releasing(std::span<std::string> pieces);

// Gives memory the allocator holds free back to the system (between the phases of a long run
// whose next phase needs memory of another size). Does nothing where the allocator cannot.
void trim_free_memory() noexcept;

}  // namespace brivok_base
