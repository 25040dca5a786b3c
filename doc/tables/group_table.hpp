// GroupTable: the groups of a drawing in table order, shared between the drawing's versions.
//
// Groups sit in chunks of at most 64, held as shared, immutable parts (doc/cow.hpp): copying a
// table copies its short list of chunk pointers, and a change copies only the chunk it touches.
// Every undo snapshot keeps a drawing, so with a plain list making N groups one at a time kept N
// growing copies (quadratic memory); here the versions share every chunk but the last.
//
// Reading is as with std::vector: size, index, iteration in order. An iterator points into its
// chunk and knows where the chunk ends, so a step costs what a vector's does (finding the chunk
// again at each step measured twice the time); an index finds its chunk directly while the
// chunks are full (the common case: groups are added at the end) and by a binary
// search of the chunk starts otherwise. Iteration is read-only even on a mutable table; a
// change goes through push_back, emplace_back, erase, erase_if, clear or the non-const
// operator[], which makes the group's chunk this table's own first (copying it when another
// version shares it), so take it only to change the group.
//
// Iterators and references are valid until the table next changes.
#pragma once

#include <cstddef>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <span>
#include <utility>
#include <vector>

#include "doc/tables/group.hpp"

namespace brivok_doc::tables {

class GroupTable {
public:
    using Chunk = std::vector<Group>;
    using ChunkPtr = std::shared_ptr<const Chunk>;
    // push_back opens a new chunk rather than fill one beyond this. 64 groups copy in well under
    // a microsecond, and a version of a 10,000-group table is then 157 chunk slots.
    static constexpr std::size_t kChunk = 64;

    // A chunk and the position of its first group in the table.
    struct Slot {
        ChunkPtr chunk;  // never null, never empty
        std::size_t start = 0;
    };

    class const_iterator {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = Group;
        using difference_type = std::ptrdiff_t;
        using pointer = const Group*;
        using reference = const Group&;

        const_iterator() = default;
        reference operator*() const { return *at_; }
        pointer operator->() const { return at_; }
        // Within a chunk a step is a pointer's; the chunk is looked up only when it is left.
        const_iterator& operator++() {
            if (++at_ == stop_) enter(slot_ + 1);
            return *this;
        }
        const_iterator operator++(int) {
            const_iterator old = *this;
            ++*this;
            return old;
        }
        // n steps forward (n >= 0), chunk by chunk.
        const_iterator& operator+=(difference_type n);
        friend const_iterator operator+(const_iterator it, difference_type n) { return it += n; }
        friend bool operator==(const const_iterator& a, const const_iterator& b) { return a.at_ == b.at_; }

    private:
        friend class GroupTable;
        friend bool operator==(const GroupTable& a, const GroupTable& b);
        // At the first group of `slot`: chunks are never empty, so that is a group unless `slot`
        // is `last`, which gives the end.
        const_iterator(const Slot* slot, const Slot* last) : last_(last) { enter(slot); }
        void enter(const Slot* slot) {
            slot_ = slot;
            if (slot == last_) {
                at_ = stop_ = nullptr;
                return;
            }
            at_ = slot->chunk->data();
            stop_ = at_ + slot->chunk->size();
        }
        bool at_chunk_start() const { return at_ == slot_->chunk->data(); }

        const Group* at_ = nullptr;    // null at the end
        const Group* stop_ = nullptr;  // past the current chunk's last group
        const Slot* slot_ = nullptr;
        const Slot* last_ = nullptr;   // past the table's last chunk
    };
    using iterator = const_iterator;
    using value_type = Group;
    using size_type = std::size_t;
    using reference = const Group&;
    using const_reference = const Group&;

    GroupTable() = default;
    // The groups in this order (a table is a list of groups, so a list converts to one).
    GroupTable(std::vector<Group> groups);  // NOLINT: a list of groups is a table
    GroupTable(std::initializer_list<Group> groups) : GroupTable(std::vector<Group>(groups)) {}

    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }

    const Group& operator[](std::size_t i) const {
        const Slot& s = slots_[slot_of(i)];
        return (*s.chunk)[i - s.start];
    }
    // The group, its chunk made this table's own first. Valid until the table next changes.
    Group& operator[](std::size_t i);
    const Group& front() const { return (*this)[0]; }
    const Group& back() const { return slots_.back().chunk->back(); }

    const_iterator begin() const { return {slots_.data(), slots_.data() + slots_.size()}; }
    const_iterator end() const { return {slots_.data() + slots_.size(), slots_.data() + slots_.size()}; }

    void push_back(Group g);
    template <class... A>
    Group& emplace_back(A&&... args) {
        Chunk& last = open_last();
        last.emplace_back(std::forward<A>(args)...);
        ++size_;
        return last.back();
    }
    // Takes the group out; gives the position after it.
    const_iterator erase(const_iterator pos);
    // Takes out the groups pred(const Group&) holds for, asking it once for each group in table
    // order; chunks without one are left shared. Gives how many went.
    template <class P>
    std::size_t erase_if(P&& pred) {
        std::size_t gone = 0;
        for (Slot& s : slots_) {
            const Chunk& seen = *s.chunk;
            std::size_t out = 0;
            while (out < seen.size() && !pred(seen[out])) ++out;
            if (out == seen.size()) continue;
            Chunk& c = own(s);
            for (std::size_t k = out + 1; k < c.size(); ++k) {
                if (!pred(std::as_const(c[k]))) c[out++] = std::move(c[k]);
            }
            gone += c.size() - out;
            c.erase(c.begin() + static_cast<std::ptrdiff_t>(out), c.end());
        }
        if (gone != 0) settle();
        return gone;
    }
    void clear();

    // The chunks in order, for callers that look at what two versions share.
    std::span<const Slot> chunk_slices() const { return slots_; }

    // Same groups in the same order; chunks the two share are skipped without looking inside.
    friend bool operator==(const GroupTable& a, const GroupTable& b);

private:
    Chunk& own(Slot& s);
    // The last chunk, made this table's own, or a new one when it is full.
    Chunk& open_last();
    // After erasing: drops empty chunks, joins a small chunk to a neighbour they fit in
    // together, and counts the starts again.
    void settle();
    std::size_t slot_of(std::size_t i) const {
        // While every chunk before it is full, the chunk of i is i / kChunk.
        const std::size_t guess = i / kChunk;
        if (guess < slots_.size() && slots_[guess].start == guess * kChunk &&
            i - guess * kChunk < slots_[guess].chunk->size()) {
            return guess;
        }
        return search(i);
    }
    std::size_t search(std::size_t i) const;

    std::vector<Slot> slots_;
    std::size_t size_ = 0;
};

}  // namespace brivok_doc::tables
