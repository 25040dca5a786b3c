// Where values go in an open hash table of integers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace brivok_io {

// The places of an open hash table at most half full for `count` entries, probed linearly from
// the top bits of a value times a fixed odd constant: a file's handles often step by a fixed
// amount, and those bits depend on all of a value's bits.
struct OpenPlaces {
    explicit OpenPlaces(std::size_t count) {
        while (size < 2 * count) {
            size *= 2;
            --shift;
        }
    }
    static constexpr std::uint64_t kSpread = 0x9E3779B97F4A7C15ULL;
    std::size_t first(std::uint64_t v) const { return static_cast<std::size_t>((v * kSpread) >> shift); }
    std::size_t next(std::size_t at) const { return (at + 1) & (size - 1); }
    std::size_t size = 16;
    unsigned shift = 60;
};

// A place (any number but kNone) for each integer key in such a table, the first one given for a
// key kept; it grows as keys come. Built for tens of thousands of keys and more, where a map's
// node per entry costs more than the lookups.
class FirstPlaceOf {
public:
    static constexpr std::size_t kNone = SIZE_MAX;

    explicit FirstPlaceOf(std::size_t count = 0) { reserve(count); }
    // Notes `place` for `key` unless it has one; whether it was noted.
    bool add(std::uint64_t key, std::size_t place) {
        if (2 * (count_ + 1) > slots_.size()) reserve(count_ + 1);
        std::size_t k = places_.first(key);
        for (; slots_[k].place != kNone; k = places_.next(k))
            if (slots_[k].key == key) return false;
        slots_[k] = Slot{key, place};
        ++count_;
        return true;
    }
    // The place of `key`, or kNone.
    std::size_t find(std::uint64_t key) const {
        if (slots_.empty()) return kNone;
        for (std::size_t k = places_.first(key);; k = places_.next(k)) {
            const Slot& at = slots_[k];
            if (at.place == kNone || at.key == key) return at.place;
        }
    }
    std::size_t size() const { return count_; }
    // Room for `count` keys in all without growing.
    void reserve(std::size_t count) {
        if (count == 0 || 2 * count <= slots_.size()) return;
        const OpenPlaces places(count);
        std::vector<Slot> old(places.size, Slot{0, kNone});
        old.swap(slots_);
        places_ = places;
        for (const Slot& s : old) {
            if (s.place == kNone) continue;
            std::size_t k = places_.first(s.key);
            while (slots_[k].place != kNone) k = places_.next(k);
            slots_[k] = s;
        }
    }

private:
    struct Slot {
        std::uint64_t key;
        std::size_t place;
    };
    OpenPlaces places_{0};
    std::vector<Slot> slots_;
    std::size_t count_ = 0;
};

}  // namespace brivok_io
