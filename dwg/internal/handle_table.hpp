// A table of records by handle.
#pragma once

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <optional>
#include <utility>
#include <vector>

#include "base/pages.hpp"
#include "base/parallel.hpp"

namespace brivok_dwg::internal {

namespace detail {

// A large table's pages are faulted in, and its empty slots made, on every core: the slots
// are made as their room is taken, and the table's own making of them then does nothing.
// Only for a table made whole at its size, as `grow` makes it.
template <class T>
struct FaultedIn {
    using value_type = T;
    FaultedIn() = default;
    template <class U>
    FaultedIn(const FaultedIn<U>&) {}
    T* allocate(std::size_t n) {
        T* p = std::allocator<T>().allocate(n);
        brivok_base::populate_pages(p, n * sizeof(T));
        brivok_base::parallel_runs(n, std::size_t{1} << 16, [p](std::size_t from, std::size_t to) {
            std::uninitialized_value_construct(p + from, p + to);
        });
        return p;
    }
    template <class U>
    void construct(U*) noexcept {}
    template <class U, class... Args>
    void construct(U* p, Args&&... args) {
        ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
    }
    void deallocate(T* p, std::size_t n) noexcept { std::allocator<T>().deallocate(p, n); }
    template <class U>
    bool operator==(const FaultedIn<U>&) const noexcept { return true; }
};

// Handles are mostly numbered one after another, and the big passes take them in that order:
// runs of `near` handles keep their order in the table, so that those passes read it much as a
// list, and only the runs are scattered. `mask`: the table's size less one.
inline std::size_t handle_place(std::uint64_t h, std::size_t mask) {
    constexpr unsigned near_bits = 6;
    const std::uint64_t run = ((h >> near_bits) * 0x9E3779B97F4A7C15ull) >> 20;
    return static_cast<std::size_t>((run << near_bits) | (h & ((1u << near_bits) - 1))) & mask;
}

// Runs `step(i, mine)` for i in [0, n) in runs side by side, each run stopping early when `step`
// gives false; `step` adds the free slots it takes to `mine`. Gives the slots taken.
template <class Step>
std::size_t claim_apart(std::size_t n, Step&& step) {
    std::atomic<std::size_t> used{0};
    brivok_base::parallel_runs(n, std::size_t{1} << 15, [&](std::size_t from, std::size_t to) {
        std::size_t mine = 0;
        for (std::size_t i = from; i < to && step(i, mine); ++i) {
        }
        used += mine;
    });
    return used;
}

}  // namespace detail

// Records by handle (`Ptr`: a pointer to a record, null for none), for the million lookups a
// large drawing's completion or DXF output makes: open addressing over a power-of-two table. An
// erased record leaves its handle behind, without the record, so that erasing never moves
// others (the table is walked while records are erased).
template <class Ptr>
class HandleTable {
public:
    void reserve(std::size_t n) {
        std::size_t want = 16;
        while (want < 2 * n) want *= 2;
        if (want > slots_.size()) grow(want);
    }
    Ptr& operator[](std::uint64_t h) {
        if (h == 0) return zero_;
        if (2 * (used_ + 1) > slots_.size()) grow(std::max<std::size_t>(16, 2 * slots_.size()));
        Slot& s = probe(h);
        if (s.key == 0) {
            s.key = h;
            ++used_;
        }
        return s.rec;
    }
    const Ptr* get(std::uint64_t h) const {
        if (h == 0) return &zero_;
        if (slots_.empty()) return nullptr;
        const Slot& s = const_cast<HandleTable*>(this)->probe(h);
        return s.key == h ? &s.rec : nullptr;
    }
    // The record's place, to be set where the table itself may not grow (side by side).
    Ptr* get(std::uint64_t h) { return const_cast<Ptr*>(std::as_const(*this).get(h)); }
    bool contains(std::uint64_t h) const {
        const Ptr* r = get(h);
        return r && *r;
    }
    void erase(std::uint64_t h) {
        if (h == 0) zero_ = Ptr();
        else if (!slots_.empty())
            if (Slot& s = probe(h); s.key == h) s.rec = Ptr();
    }
    // Calls `f(rec)` for every record held; `f` may erase it (by setting it to null).
    template <class F>
    void for_each(F&& f) {
        if (zero_) f(zero_);
        for (Slot& s : slots_)
            if (s.rec) f(s.rec);
    }

    // Fills an empty table with the entries `at(i)` gives for i in [0, n) (none: nothing), side
    // by side. What one after another would make, when no two share a handle and none is 0; false
    // otherwise, with the table left empty.
    template <class At>
    bool fill_apart(std::size_t n, At at) {
        if (used_ != 0 || zero_) return false;
        reserve(n);
        std::atomic<bool> clash{false};
        const std::size_t mask = slots_.size() - 1;
        const std::size_t used = detail::claim_apart(n, [&](std::size_t i, std::size_t& mine) {
            if (clash.load(std::memory_order_relaxed)) return false;
            const std::optional<std::pair<std::uint64_t, Ptr>> e = at(i);
            if (!e) return true;
            const std::uint64_t h = e->first;
            if (h == 0) {
                clash = true;
                return false;
            }
            for (std::size_t j = place(h);; j = (j + 1) & mask) {
                std::uint64_t seen = 0;
                if (std::atomic_ref<std::uint64_t>(slots_[j].key).compare_exchange_strong(seen, h)) {
                    slots_[j].rec = e->second;
                    ++mine;
                    return true;
                }
                if (seen == h) {
                    clash = true;
                    return false;
                }
            }
        });
        if (clash) {
            std::fill(slots_.begin(), slots_.end(), Slot{});
            return false;
        }
        used_ = used;
        return true;
    }

    // Sets the record of each handle that `at(i)` gives for i in [0, n) (none: skipped; never 0)
    // to `value`, side by side. True when none of the handles held a record before and no two were
    // the same, which is what setting them one after another would tell; false otherwise (then
    // which of two same handles came first is not known, and every handle given holds `value`).
    template <class At>
    bool set_apart(std::size_t n, At at, Ptr value) {
        reserve(used_ + n);
        std::atomic<bool> held{false};
        const std::size_t mask = slots_.size() - 1;
        used_ += detail::claim_apart(n, [&](std::size_t i, std::size_t& mine) {
            const std::optional<std::uint64_t> h = at(i);
            if (!h) return true;
            for (std::size_t j = place(*h);; j = (j + 1) & mask) {
                std::uint64_t seen = 0;
                if (std::atomic_ref<std::uint64_t>(slots_[j].key).compare_exchange_strong(seen, *h)) ++mine;
                else if (seen != *h) continue;
                if (std::atomic_ref<Ptr>(slots_[j].rec).exchange(value)) held = true;
                return true;
            }
        });
        return !held;
    }

    // Asks the cache for the place of `h` ahead of a lookup, for loops that know their next keys.
    void prefetch(std::uint64_t h) const {
        if (!slots_.empty()) __builtin_prefetch(&slots_[place(h)]);
    }

    // The slots one by one, for scans side by side: `slot(i)` is null where none is held (the
    // record of handle 0 is `(*this)[0]`, in no slot).
    std::size_t slot_count() const { return slots_.size(); }
    Ptr& slot(std::size_t i) { return slots_[i].rec; }

private:
    struct Slot {
        std::uint64_t key = 0;  // 0: free
        Ptr rec{};
    };
    std::size_t place(std::uint64_t h) const { return detail::handle_place(h, slots_.size() - 1); }
    Slot& probe(std::uint64_t h) {
        const std::size_t mask = slots_.size() - 1;
        std::size_t i = place(h);
        while (slots_[i].key != 0 && slots_[i].key != h) i = (i + 1) & mask;
        return slots_[i];
    }
    void grow(std::size_t n) {
        std::vector<Slot, detail::FaultedIn<Slot>> old(n);
        old.swap(slots_);
        for (Slot& s : old)
            if (s.key != 0) {
                Slot& t = probe(s.key);
                t.key = s.key;
                t.rec = std::move(s.rec);
            }
    }
    std::vector<Slot, detail::FaultedIn<Slot>> slots_;
    std::size_t used_ = 0;
    Ptr zero_{};
};

// Handles marked (an entity written, say), for as many handles as a `HandleTable` holds in half
// its room: the same open addressing, with each slot's mark in a byte of its own beside the keys
// rather than in a slot of twice the key's size.
class HandleMarks {
public:
    void reserve(std::size_t n) {
        std::size_t want = 16;
        while (want < 2 * n) want *= 2;
        if (want > keys_.size()) grow(want);
    }
    // Marks `h`; false when it was marked already.
    bool mark(std::uint64_t h) {
        if (h == 0) return !std::exchange(zero_, true);
        if (2 * (used_ + 1) > keys_.size()) grow(std::max<std::size_t>(16, 2 * keys_.size()));
        const std::size_t i = probe(h);
        if (keys_[i] == 0) {
            keys_[i] = h;
            ++used_;
        }
        return !std::exchange(marks_[i], std::uint8_t{1});
    }
    bool contains(std::uint64_t h) const {
        if (h == 0) return zero_;
        if (keys_.empty()) return false;
        const std::size_t i = probe(h);
        return keys_[i] == h && marks_[i] != 0;
    }
    void erase(std::uint64_t h) {
        if (h == 0) zero_ = false;
        else if (!keys_.empty())
            if (const std::size_t i = probe(h); keys_[i] == h) marks_[i] = 0;
    }
    // Marks each handle that `at(i)` gives for i in [0, n) (none: skipped; never 0), side by
    // side. True when none was marked before and no two were the same (see
    // `HandleTable::set_apart`); every handle given is marked either way.
    template <class At>
    bool set_apart(std::size_t n, At at) {
        reserve(used_ + n);
        std::atomic<bool> held{false};
        const std::size_t mask = keys_.size() - 1;
        used_ += detail::claim_apart(n, [&](std::size_t i, std::size_t& mine) {
            const std::optional<std::uint64_t> h = at(i);
            if (!h) return true;
            for (std::size_t j = detail::handle_place(*h, mask);; j = (j + 1) & mask) {
                std::uint64_t seen = 0;
                if (std::atomic_ref<std::uint64_t>(keys_[j]).compare_exchange_strong(seen, *h)) ++mine;
                else if (seen != *h) continue;
                if (std::atomic_ref<std::uint8_t>(marks_[j]).exchange(1)) held = true;
                return true;
            }
        });
        return !held;
    }
    void prefetch(std::uint64_t h) const {
        if (keys_.empty()) return;
        const std::size_t i = detail::handle_place(h, keys_.size() - 1);
        __builtin_prefetch(&keys_[i]);
        __builtin_prefetch(&marks_[i]);
    }

private:
    std::size_t probe(std::uint64_t h) const {
        const std::size_t mask = keys_.size() - 1;
        std::size_t i = detail::handle_place(h, mask);
        while (keys_[i] != 0 && keys_[i] != h) i = (i + 1) & mask;
        return i;
    }
    void grow(std::size_t n) {
        std::vector<std::uint64_t, detail::FaultedIn<std::uint64_t>> keys(n);
        std::vector<std::uint8_t, detail::FaultedIn<std::uint8_t>> marks(n);
        keys.swap(keys_);
        marks.swap(marks_);
        for (std::size_t i = 0; i < keys.size(); ++i)
            if (keys[i] != 0) {
                const std::size_t j = probe(keys[i]);
                keys_[j] = keys[i];
                marks_[j] = marks[i];
            }
    }
    std::vector<std::uint64_t, detail::FaultedIn<std::uint64_t>> keys_;  // 0: free
    std::vector<std::uint8_t, detail::FaultedIn<std::uint8_t>> marks_;
    std::size_t used_ = 0;
    bool zero_ = false;
};

}  // namespace brivok_dwg::internal
