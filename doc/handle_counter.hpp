// HandleCounter: gives out handles in rising order, each at most once. A drawing starts it at
// 256. It never wraps and never repeats: once the largest 64-bit handle has been given out, every
// further take fails (a counter that stayed at its largest value would give one handle to two
// objects, and a store would then silently replace the first).
#pragma once

#include <cstdint>
#include <expected>

#include "doc/error.hpp"
#include "doc/handle.hpp"

namespace brivok_doc {

class HandleCounter {
public:
    static constexpr std::uint64_t kFirst = 256;

    constexpr HandleCounter() = default;
    constexpr explicit HandleCounter(std::uint64_t next) : next_(next) {}

    // The handle the next take gives out; meaningless once exhausted.
    constexpr std::uint64_t next() const { return next_; }
    constexpr bool exhausted() const { return exhausted_; }

    // The next handle, or DocError::handles_exhausted.
    std::expected<Handle, DocError> take();
    // Moves the counter up to a seed read from a file (the larger of the two wins); a seed above
    // Handle::kMaxFromFile is ignored.
    void raise_to(std::uint64_t seed);

    friend constexpr bool operator==(const HandleCounter&, const HandleCounter&) = default;

private:
    std::uint64_t next_ = kFirst;
    bool exhausted_ = false;
};

}  // namespace brivok_doc
