// GroupTable (see group_table.hpp).
#include "doc/tables/group_table.hpp"

#include <algorithm>

#include "doc/cow.hpp"

namespace brivok_doc::tables {

namespace {

// A chunk this small is joined to a neighbour when the two fit in one, so that erasing many
// groups does not leave a long list of near-empty chunks for every version to copy.
constexpr std::size_t kGroupChunkLow = GroupTable::kChunk / 4;

}  // namespace

GroupTable::const_iterator& GroupTable::const_iterator::operator+=(difference_type n) {
    auto left = static_cast<std::size_t>(n);
    while (left > 0 && at_ != nullptr) {
        const auto here = static_cast<std::size_t>(stop_ - at_);
        if (left < here) {
            at_ += left;
            break;
        }
        left -= here;
        enter(slot_ + 1);
    }
    return *this;
}

GroupTable::GroupTable(std::vector<Group> groups) : size_(groups.size()) {
    slots_.reserve((groups.size() + kChunk - 1) / kChunk);
    for (std::size_t at = 0; at < groups.size(); at += kChunk) {
        const std::size_t n = std::min(kChunk, groups.size() - at);
        const auto first = groups.begin() + static_cast<std::ptrdiff_t>(at);
        auto chunk = std::make_shared<Chunk>(std::make_move_iterator(first),
                                             std::make_move_iterator(first + static_cast<std::ptrdiff_t>(n)));
        slots_.push_back(Slot{std::move(chunk), at});
    }
}

std::size_t GroupTable::search(std::size_t i) const {
    auto after = std::upper_bound(slots_.begin(), slots_.end(), i,
                                  [](std::size_t v, const Slot& s) { return v < s.start; });
    return static_cast<std::size_t>(after - slots_.begin()) - 1;
}

Group& GroupTable::operator[](std::size_t i) {
    Slot& s = slots_[slot_of(i)];
    return own(s)[i - s.start];
}

GroupTable::Chunk& GroupTable::own(Slot& s) { return *cow::make_mut(s.chunk); }

GroupTable::Chunk& GroupTable::open_last() {
    if (slots_.empty() || slots_.back().chunk->size() >= kChunk) {
        slots_.push_back(Slot{std::make_shared<Chunk>(), size_});
        return const_cast<Chunk&>(*slots_.back().chunk);  // just made, as a non-const Chunk
    }
    return own(slots_.back());
}

void GroupTable::push_back(Group g) {
    open_last().push_back(std::move(g));
    ++size_;
}

GroupTable::const_iterator GroupTable::erase(const_iterator pos) {
    const auto k = static_cast<std::size_t>(pos.slot_ - slots_.data());
    const auto offset = static_cast<std::size_t>(pos.at_ - pos.slot_->chunk->data());
    const std::size_t at = slots_[k].start + offset;
    Chunk& c = own(slots_[k]);
    c.erase(c.begin() + static_cast<std::ptrdiff_t>(offset));
    settle();
    const_iterator next(slots_.data() + (at < size_ ? slot_of(at) : slots_.size()), slots_.data() + slots_.size());
    if (next.at_ != nullptr) next.at_ += at - next.slot_->start;
    return next;
}

void GroupTable::clear() {
    slots_.clear();
    size_ = 0;
}

void GroupTable::settle() {
    std::vector<Slot> kept;
    kept.reserve(slots_.size());
    for (Slot& s : slots_) {
        if (s.chunk->empty()) continue;
        if (!kept.empty()) {
            Slot& prev = kept.back();
            const std::size_t a = prev.chunk->size();
            const std::size_t b = s.chunk->size();
            if ((a < kGroupChunkLow || b < kGroupChunkLow) && a + b <= kChunk) {
                Chunk& into = own(prev);
                into.insert(into.end(), s.chunk->begin(), s.chunk->end());
                continue;
            }
        }
        kept.push_back(std::move(s));
    }
    std::size_t start = 0;
    for (Slot& s : kept) {
        s.start = start;
        start += s.chunk->size();
    }
    slots_ = std::move(kept);
    size_ = start;
}

bool operator==(const GroupTable& a, const GroupTable& b) {
    if (a.size_ != b.size_) return false;
    auto i = a.begin();
    auto j = b.begin();
    const auto end = a.end();
    while (i != end) {
        // Equal sizes keep j short of its end while i is.
        if (i.slot_->chunk == j.slot_->chunk && i.at_chunk_start() && j.at_chunk_start()) {
            i.enter(i.slot_ + 1);
            j.enter(j.slot_ + 1);
            continue;
        }
        if (*i != *j) return false;
        ++i;
        ++j;
    }
    return true;
}

}  // namespace brivok_doc::tables
