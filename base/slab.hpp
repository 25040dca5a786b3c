// Room for many small objects made by one thread, carved in order from large blocks taken straight
// from the system, their pages made present a step at a time ahead. A block goes back to the
// system when the last object made in it is freed and no room carves from it any more. For the
// copies a whole-drawing edit makes: no page fault for each page they fill, no allocator
// bookkeeping for each object, and the copies side by side in memory in the order made.
#pragma once

#include <atomic>
#include <cstddef>
#include <memory>
#include <new>
#include <utility>

#include "base/sanitized.hpp"

namespace brivok_base {

class SlabRoom {
public:
    struct Block;

    SlabRoom() = default;
    SlabRoom(const SlabRoom&) = delete;
    SlabRoom& operator=(const SlabRoom&) = delete;
    ~SlabRoom();

    // Makes sure the block carved next holds `n` more bytes at any alignment up to that of
    // max_align_t; the block it will be. Throws std::bad_alloc.
    Block* reserve(std::size_t n);
    // `n` bytes of the current block, which `reserve` made room for; counted as one object.
    void* carve(std::size_t n, std::size_t align) noexcept;
    // Frees an object carved from `block`.
    static void release(Block* block) noexcept;
    // The most bytes `reserve` takes.
    static constexpr std::size_t kLargest = std::size_t{4} << 10;

private:
    void present_ahead(std::size_t n) noexcept;

    Block* block_ = nullptr;
    char* at_ = nullptr;
    char* end_ = nullptr;
    char* present_ = nullptr;  // the block's pages below it made present
};

// An allocator of one object at a time from a SlabRoom, for std::allocate_shared: the shared
// record it makes keeps a copy of it, which knows the block to give the object back to. The
// block is fixed when the allocator is made, so the room must hold the object then.
template <class T>
class SlabAllocator {
public:
    using value_type = T;

    SlabAllocator(SlabRoom& room, SlabRoom::Block* block) noexcept : room_(&room), block_(block) {}
    template <class U>
    SlabAllocator(const SlabAllocator<U>& other) noexcept : room_(other.room_), block_(other.block_) {}

    T* allocate(std::size_t n) {
        // Only the one object the shared record is fits the room made for it.
        if (n != 1 || sizeof(T) > SlabRoom::kLargest || alignof(T) > alignof(std::max_align_t)) throw std::bad_alloc();
        return static_cast<T*>(room_->carve(sizeof(T), alignof(T)));
    }
    void deallocate(T*, std::size_t) noexcept { SlabRoom::release(block_); }

    template <class U>
    bool operator==(const SlabAllocator<U>& other) const noexcept {
        return block_ == other.block_;
    }

private:
    template <class U>
    friend class SlabAllocator;
    SlabRoom* room_;
    SlabRoom::Block* block_;
};

// A shared T made in `room` from `args`.
template <class T, class... Args>
std::shared_ptr<T> make_shared_in(SlabRoom& room, Args&&... args) {
#if defined(BRIVOK_SANITIZED)
    // With a sanitizer the objects come from the heap as usual, so that its checks see them.
    (void)room;
    return std::make_shared<T>(std::forward<Args>(args)...);
#else
    // The shared record of allocate_shared: the object, its counts and the allocator.
    SlabRoom::Block* block = room.reserve(sizeof(T) + 8 * sizeof(void*));
    return std::allocate_shared<T>(SlabAllocator<T>(room, block), std::forward<Args>(args)...);
#endif
}

}  // namespace brivok_base
