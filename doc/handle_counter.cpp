/*
 * Hands out next_ and then steps past it; raise_to only ever moves it up.
 */
#include "doc/handle_counter.hpp"

#include <limits>

namespace brivok_doc {

std::expected<Handle, DocError> HandleCounter::take() {
    if (exhausted_) return std::unexpected(DocError::handles_exhausted());
    const Handle h(next_);
    if (next_ == std::numeric_limits<std::uint64_t>::max()) {
        // The largest value is still given out here; the next take fails.
        exhausted_ = true;
    } else {
        ++next_;
    }
    return h;
}

void HandleCounter::raise_to(std::uint64_t seed) {
    if (seed > Handle::kMaxFromFile || exhausted_) return;
    if (seed > next_) next_ = seed;
}

}  // namespace brivok_doc
