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
    while (left > 0) {
        const std::size_t here = slot_->chunk->size() - i_;
        if (left < here) {
            i_ += left;
            break;
        }
        left -= here;
        ++slot_;
        i_ = 0;
    }
    return *this;
}

GroupTable::GroupTable(std::vector<Group> groups) : size_(groups.size()) {
    slots_.reserve((groups.size() + kChunk - 1) / kChunk);
    for (std::size_t at = 0; at < groups.size(); at += kChunk) {
        const std::size_t n = std::min(kChunk, groups.size() - at);
        auto chunk = std::make_shared<Chunk>(std::make_move_iterator(groups.begin() + static_cast<std::ptrdiff_t>(at)),
                                             std::make_move_iterator(groups.begin() + static_cast<std::ptrdiff_t>(at + n)));
        slots_.push_back(Slot{std::move(chunk), at});
    }
}

std::size_t GroupTable::slot_of(std::size_t i) const {
    // While every chunk before it is full, the chunk of i is i / kChunk.
    const std::size_t guess = i / kChunk;
    if (guess < slots_.size() && slots_[guess].start == guess * kChunk && i - slots_[guess].start < slots_[guess].chunk->size()) {
        return guess;
    }
    auto after = std::upper_bound(slots_.begin(), slots_.end(), i, [](std::size_t v, const Slot& s) { return v < s.start; });
    return static_cast<std::size_t>(after - slots_.begin()) - 1;
}

const Group& GroupTable::operator[](std::size_t i) const {
    const Slot& s = slots_[slot_of(i)];
    return (*s.chunk)[i - s.start];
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
    const std::size_t at = slots_[k].start + pos.i_;
    Chunk& c = own(slots_[k]);
    c.erase(c.begin() + static_cast<std::ptrdiff_t>(pos.i_));
    settle();
    if (at >= size_) return end();
    const std::size_t s = slot_of(at);
    return {slots_.data() + s, at - slots_[s].start};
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
        if (i.i_ == 0 && j.i_ == 0 && i.slot_->chunk == j.slot_->chunk) {
            ++i.slot_;
            ++j.slot_;
            continue;
        }
        if (*i != *j) return false;
        ++i;
        ++j;
    }
    return true;
}

}  // namespace brivok_doc::tables
