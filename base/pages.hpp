// Memory pages of large buffers made present before they are filled, and given back early.
#pragma once

#include <cstddef>
#include <memory>
#include <mutex>
#include <new>
#include <span>
#include <string>
#include <type_traits>

namespace brivok_base {

// `n` bytes straight from the system, given back to it by `free_system_pages`: the allocator
// would keep a freed block, in the arena of the thread that made it. Throws std::bad_alloc.
// In small pages, as all memory here: where the host of a virtual machine takes back the memory
// its guest frees, a large page made of that memory costs several times the small pages it
// stands for at its first touch (a large open took twice as long in them).
void* system_pages(std::size_t n);
void free_system_pages(void* p, std::size_t n) noexcept;

// While one is held (on any thread), `free_system_pages` gives a block's pages back at once but
// keeps its addresses until the last one held ends, which gives them back too. Giving back
// addresses takes the process's memory map for writing, which stalls every thread faulting pages
// in meanwhile; giving back pages alone only reads it. For a stage that frees many blocks while
// other threads fill fresh memory.
class UnmapLater {
public:
    UnmapLater() noexcept;
    ~UnmapLater();
    UnmapLater(const UnmapLater&) = delete;
    UnmapLater& operator=(const UnmapLater&) = delete;
};

// While one is held (on any thread), `free_system_pages` keeps whole blocks with their pages
// present, up to 64 MB at once, for `fill_lent_pages` to move into the room of a list that grows
// meanwhile: pages the system would otherwise clear again for it. What is left is given back when
// the last one held ends.
class LendFreedPages {
public:
    LendFreedPages() noexcept;
    ~LendFreedPages();
    LendFreedPages(const LendFreedPages&) = delete;
    LendFreedPages& operator=(const LendFreedPages&) = delete;
};
// Moves pages kept into the whole pages inside [to, to + n), a room not written so far, from its
// start on; returns how far from `to` the pages moved reach (0 when none moved), the rest left to
// fresh pages.
std::size_t fill_lent_pages(void* to, std::size_t n) noexcept;

// Asks the system to back the pages of [p, p + n) with memory now, from several threads, rather
// than page by page at each first write from the one thread that fills them. The bytes do not
// change. Does nothing where the system cannot, or for ranges too small to share out.
void populate_pages(void* p, std::size_t n) noexcept;
// The same for the whole pages inside [p, p + n) in one call on this thread, whatever its size.
void populate_pages_here(void* p, std::size_t n) noexcept;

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

// Holds `value` until the process ends, in place of the one of its type held before: the end of
// the process takes its memory back whole, sooner than freeing it piece by piece would. For a
// process that ends once its one file is done. Without the memory for that, `value` is left as
// it is, to be freed by its owner.
template <class T>
void keep_to_exit(T&& value) noexcept {
    static_assert(!std::is_lvalue_reference_v<T>, "only what the caller gives up");
    static T* kept = nullptr;
    static std::mutex guard;
    std::unique_ptr<T> held;
    try {
        held = std::make_unique<T>(std::move(value));
    } catch (const std::bad_alloc&) {
        return;
    }
    const std::scoped_lock lock(guard);
    delete kept;
    kept = held.release();
}

// Gives the whole pages inside [p, p + n) back to the system at once, rather than when the
// buffer's memory is freed (which may keep them). The bytes read as zeros afterwards: only for a
// buffer about to be freed. Does nothing where the system cannot.
void release_pages(void* p, std::size_t n) noexcept;

// The texts one after the other. Each piece's pages are given back to the system as soon as they
// are copied and the piece is emptied, so that the whole is never held twice.
std::string join_releasing(std::span<std::string> pieces);

// Ends the process with `code` now, without its exit handlers and destructors, the memory it holds
// given back to the system from several threads first: the system's own end of a process frees
// it on one thread, a tenth of a second for a large drawing on any number of cores. Only for a
// process whose work is done (its files written and closed, its output written straight to the
// descriptors); C streams are flushed first. Builds with a sanitizer, and systems where this is
// not known to hold, end through `std::exit` as usual.
[[noreturn]] void end_process(int code) noexcept;

// Closes `fd` on a thread of its own, not waited for: the last close of a file already unlinked
// frees its blocks, which for a large file takes a while. `end_process` lets such a close go on
// through the quick end rather than wait for it. Closed here when no thread can be taken.
void close_aside(int fd) noexcept;

// Gives memory the allocator holds free back to the system (between the phases of a long run
// whose next phase needs memory of another size). Does nothing where the allocator cannot.
void trim_free_memory() noexcept;
// The same on a thread of its own, not waited for (beside a wait for the disk), unless one is
// still under way; `end_process` waits for it before the memory goes. Nothing where no thread
// can be had.
void trim_free_memory_aside() noexcept;

}  // namespace brivok_base
