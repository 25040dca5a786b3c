#include "base/slab.hpp"

#include <algorithm>
#include <cstdint>
#include <mutex>

#include "base/pages.hpp"

namespace brivok_base {

struct SlabRoom::Block {
    std::atomic<std::size_t> refs{1};
    std::size_t size = 0;
};

namespace {

// A drawing's entities fill hundreds of megabytes: blocks of their own, whose pages are made
// present a step at a time ahead of the carving, far cheaper than a fault for each.
constexpr std::size_t kBlockBytes = std::size_t{8} << 20;
constexpr std::size_t kStepBytes = std::size_t{512} << 10;

// Emptied blocks kept for the next edit, as the allocator keeps what is freed: a drawing edited
// whole again and again would otherwise take all its pages anew each time.
constexpr std::size_t kKeptBlocks = 64;
constexpr std::size_t kKeptMark = SIZE_MAX;
std::mutex g_kept_guard;
SlabRoom::Block* g_kept[kKeptBlocks];
std::size_t g_kept_count = 0;

SlabRoom::Block* take_kept() noexcept {
    const std::scoped_lock lock(g_kept_guard);
    return g_kept_count == 0 ? nullptr : g_kept[--g_kept_count];
}

char* aligned(char* p, std::size_t align) {
    const auto v = reinterpret_cast<std::uintptr_t>(p);
    return reinterpret_cast<char*>((v + align - 1) / align * align);
}

}  // namespace

SlabRoom::~SlabRoom() {
    if (block_ != nullptr) release(block_);
}

SlabRoom::Block* SlabRoom::reserve(std::size_t n) {
    if (n > kLargest) throw std::bad_alloc();
    if (block_ != nullptr && aligned(at_, alignof(std::max_align_t)) + n <= end_) {
        if (at_ + n > present_) present_ahead(n);
        return block_;
    }
    Block* fresh = take_kept();
    char* room = reinterpret_cast<char*>(fresh);
    if (fresh == nullptr) {
        room = static_cast<char*>(system_pages(kBlockBytes));
        fresh = ::new (room) Block;
        fresh->size = kBlockBytes;
    }
    if (block_ != nullptr) release(block_);
    block_ = fresh;
    at_ = room + sizeof(Block);
    end_ = room + kBlockBytes;
    // A kept block's pages are present still.
    present_ = fresh->refs.load(std::memory_order_relaxed) == kKeptMark ? end_ : room;
    fresh->refs.store(1, std::memory_order_relaxed);
    present_ahead(n);
    return block_;
}

void SlabRoom::present_ahead(std::size_t n) noexcept {
    char* const to = std::min(end_, aligned(at_ + n, kStepBytes) + kStepBytes);
    if (to > present_) {
        // Both ends lie on pages' starts (the block's own and steps from it).
        populate_pages_here(present_, static_cast<std::size_t>(to - present_));
        present_ = to;
    }
}

void* SlabRoom::carve(std::size_t n, std::size_t align) noexcept {
    char* p = aligned(at_, align);
    at_ = p + n;
    block_->refs.fetch_add(1, std::memory_order_relaxed);
    return p;
}

void SlabRoom::release(Block* block) noexcept {
    if (block->refs.fetch_sub(1, std::memory_order_acq_rel) != 1) return;
    {
        const std::scoped_lock lock(g_kept_guard);
        if (g_kept_count < kKeptBlocks) {
            block->refs.store(kKeptMark, std::memory_order_relaxed);
            g_kept[g_kept_count++] = block;
            return;
        }
    }
    const std::size_t size = block->size;
    block->~Block();
    free_system_pages(block, size);
}

}  // namespace brivok_base
