// EntityStore: the entities of one space (model space, a layout, a block definition) in draw
// order, found by handle, and copied on write.
//
// Entities sit in chunks of at most 1024 (draw-order moves may fill a chunk to 2048; beyond that
// it is split in halves). Chunks, the 64 shards of the handle index and the entities are shared,
// reference-counted parts: copying a store copies a list of chunk pointers and nothing else, and
// the first change after a copy copies one chunk's pointer list, at most one shard and the entity
// it edits. So undo snapshots of a large drawing share everything a command did not touch.
//
// Store order is draw order: an entity later in the store is drawn over one earlier.
//
// Entities handed out (get, iteration, remove) are shared, immutable values: a holder keeps its
// version however the store changes afterwards, because the store copies an entity before editing
// one that anyone else holds. Iterators and chunk views, in contrast, are valid only until the
// next change of the store.
//
// A handle is in a store at most once. Adding an entity whose handle the store already holds is
// refused (push and push_front answer false and leave both the store and the given entity as they
// were); replacing is always explicit (replace).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <memory>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "doc/entity_fwd.hpp"
#include "doc/handle.hpp"

namespace brivok_doc::store {

using entity::Entity;
using EntityPtr = std::shared_ptr<const Entity>;

// A run of consecutive entities of a store.
class Chunk {
public:
    Chunk() : serial_(new_serial()) {}
    // A copy (made when a shared chunk is about to change) keeps the id and shares the entities,
    // but is a new chunk object with a serial of its own.
    Chunk(const Chunk& other)
        : entities(other.entities), handles(other.handles), id(other.id), serial_(new_serial()) {}
    Chunk& operator=(const Chunk&) = delete;

    std::vector<EntityPtr> entities;  // in store order
    std::vector<Handle> handles;      // handles[i] is entities[i]->handle, searched without touching entities
    std::uint32_t id = 0;             // unique within its store; the handle index maps to it

    // Identity of this chunk object, unique in the process and never reused (unlike its address,
    // which a later chunk may get once this one is freed). Caches keyed by chunk use it.
    std::uint64_t serial() const { return serial_; }

private:
    static std::uint64_t new_serial();
    std::uint64_t serial_;
};
using ChunkPtr = std::shared_ptr<const Chunk>;

class EntityStore {
public:
    static constexpr std::size_t kShards = 64;
    // push and push_front open a new chunk rather than fill one beyond this.
    static constexpr std::size_t kChunkFill = 1024;
    // move_next_to splits a chunk that grows beyond this.
    static constexpr std::size_t kChunkMax = 2048;

    EntityStore() = default;

    std::uint64_t len() const { return len_; }
    bool empty() const { return len_ == 0; }

    // The entity of a handle, or null. One hash lookup in the handle's shard gives the chunk; the
    // entity is then found at the slot remembered with it, or near it after changes in that chunk.
    EntityPtr get(Handle h) const;
    // The entities of the handles, null for one not held. Long lists are looked up side by side,
    // and a list that follows store order (a selection of a whole space) is read along the
    // chunks rather than through the index.
    std::vector<EntityPtr> get_many(std::span<const Handle> handles) const;
    // Whether the index holds the handle.
    bool contains(Handle h) const;
    // The id of the chunk that holds the handle.
    std::optional<std::uint32_t> chunk_id(Handle h) const;
    // The position in the chunk list of the chunk with that id.
    std::optional<std::size_t> chunk_pos(std::uint32_t id) const;
    // Read as the store a command started from: the chunk of `now`'s id here (null: none), and
    // the record the entity at slot j of `now` had here, `was` being that chunk: the same slot
    // when it holds the same handle, else found by handle and held alive in `keep` (null: new).
    const Chunk* former_chunk(const Chunk& now) const;
    // Read as the store a command ended with: its chunks that are not the very chunk objects of
    // `before` (every chunk with `all`, or without `before`), each with its former chunk of the
    // same id there (null: none). A chunk keeps its id when copied or moved, and its serial is
    // the chunk object's own.
    std::vector<std::pair<const Chunk*, const Chunk*>> changed_chunks(const EntityStore* before, bool all = false) const;
    const Entity* former_entity(const Chunk* was, const Chunk& now, std::size_t j, EntityPtr& keep) const {
        if (was != nullptr && j < was->handles.size() && was->handles[j] == now.handles[j]) return was->entities[j].get();
        keep = get(now.handles[j]);
        return keep.get();
    }

    // Adds the entity at the end of store order (drawn last). False, with the store and `e`
    // unchanged, when the store already holds its handle.
    [[nodiscard]] bool push(Entity&& e);
    // The same for an entity already shared, which is stored as it is (not copied); whoever else
    // holds it must not change it any more.
    [[nodiscard]] bool push_shared(EntityPtr e);
    // The same at the start of store order (drawn first).
    [[nodiscard]] bool push_front(Entity&& e);
    // What a build of a store from a list reads of every entity beside its handle, in the same
    // pass (the entities lie all over memory: one pass over them instead of two). The list is cut
    // into contiguous parts, told first; the parts are looked at side by side, each one's entities
    // in list order on one thread.
    class EntityLook {
    public:
        virtual void parts(std::size_t n) = 0;
        virtual void entity(std::size_t part, const Entity& e) = 0;

    protected:
        ~EntityLook() = default;
    };
    // A store of these entities in this order, as pushing them one after the other makes it, built
    // on several cores when they are many. None, with the list as it was, when two of them share a
    // handle (or one is null). The store takes the entities as they are, shared. Should the memory
    // run out, what is thrown leaves the list as it was too. `look`, when given, sees every entity
    // of a list that holds no null (whatever the answer), and may throw as the memory does.
    // With `spent`, a list taken is left empty by handing its room (its entries moved from) there,
    // for the caller to let go, rather than by emptying it here on one thread.
    static std::optional<EntityStore> of(std::vector<EntityPtr>& entities, EntityLook* look = nullptr,
                                         std::vector<EntityPtr>* spent = nullptr);
    // Takes the entity out; null when the store does not hold the handle.
    EntityPtr remove(Handle h);
    // Takes out every listed entity the store holds, leaving the store as removing them one after
    // the other does; a handle listed twice is taken once. Returns how many were taken; the
    // handles the store does not hold go to `missing` (when given), in list order. Long lists are
    // taken on several cores, chunk by chunk and shard by shard.
    std::size_t remove_many(std::span<const Handle> handles, std::vector<Handle>* missing = nullptr);
    // Puts each entity in the place of the stored entity with its handle, as replace does one
    // after the other, on several cores for long lists; null entries are passed over. False, with
    // nothing changed, when a handle is not held or two entries share one.
    [[nodiscard]] bool replace_many(std::span<const EntityPtr> entities);
    // The same, moving the entities into the store (the entries are left null) when it answers
    // true; the list is left as it was when it answers false.
    [[nodiscard]] bool replace_many(std::vector<EntityPtr>&& entities);
    // What edit_many makes of each listed entity: told first how many workers there are, then
    // given the entities, each with its index in the list and the worker it runs on (a worker's
    // entities one after the other on one thread, the workers side by side). It answers the
    // entity's replacement, which keeps its handle, or null to leave it as it is.
    class EntityEdit {
    public:
        virtual void workers(std::size_t n) = 0;
        virtual EntityPtr edit(std::size_t worker, std::size_t index, const Entity& e) = 0;

    protected:
        ~EntityEdit() = default;
    };
    // Puts what `edit` makes of each listed entity in its place, as replace_many does, on several
    // cores for long lists; the chunks changed are made anew, those an undo step shares left to
    // it. None, with nothing edited or changed, when a handle is not held or is listed twice.
    // Should an edit throw, the store is left as it was and the exception thrown again. Else how
    // many entities were replaced.
    std::optional<std::size_t> edit_many(std::span<const Handle> handles, EntityEdit& edit);
    // Puts `e` in the place of the stored entity with its handle; store order is kept. False, with
    // `e` unchanged, when the store does not hold the handle.
    bool replace(Entity&& e);
    // Runs edit(Entity&) on the entity of `h`, copy on write; false (edit not run) when the store
    // does not hold the handle. The edit cannot change the handle: it is restored afterwards.
    template <class F>
    bool modify(Handle h, F&& edit) {
        Entity* e = begin_edit(h);
        if (e == nullptr) return false;
        std::forward<F>(edit)(*e);
        end_edit(*e, h);
        return true;
    }

    // Moves entity a directly before entity b (after it with `after`). False when a is b or
    // either is not in the store; nothing changes then.
    bool move_next_to(Handle a, Handle b, bool after);
    // Moves the entity to the start (drawn under everything) or to the end (drawn over all).
    bool send_to_back(Handle h);
    bool bring_to_front(Handle h);
    // Splits the chunk at position `pos` in two halves (the first keeps n / 2 entities); does
    // nothing when there is no such chunk.
    void split_chunk(std::size_t pos);

    // Reorders all entities by a 64-bit unsigned key computed once per entity, key(const Entity&);
    // equal keys keep their order. The store is rebuilt: every chunk is new, filled to 1024.
    template <class K>
    void sort_by_key(K&& key) {
        std::vector<std::uint64_t> keys;
        keys.reserve(static_cast<std::size_t>(len_));
        for (const EntityPtr& e : *this) keys.push_back(key(*e));
        sort_by_keys(keys);
    }

    // The handles in store order.
    std::vector<Handle> handles() const;
    // Of the given handles, those the store holds, each once, in store order. Only the chunks
    // that hold them are read, so a few handles in a large store cost little.
    std::vector<Handle> in_order(std::span<const Handle> handles) const;
    // True when both stores hold the very same chunks in the same order (and so the same
    // entities): a cheap test that a store is unchanged since it was copied.
    bool same_as(const EntityStore& other) const;
    // True when both stores hold equal entities in the same order, however they are chunked:
    // chunks and entities the two share are skipped without looking inside them, so the cost
    // follows what differs (a NaN compares unequal, which only makes a store count as changed).
    bool same_entities(const EntityStore& other) const;
    // The chunks in store order, for callers that find changed entities by chunk identity (a
    // chunk that is not changed keeps its object and serial across copies of the store).
    std::span<const ChunkPtr> chunk_slices() const { return chunks_; }
    std::size_t chunk_count() const { return chunks_.size(); }

    // Store order, chunk by chunk.
    class const_iterator {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = EntityPtr;
        using difference_type = std::ptrdiff_t;
        using pointer = const EntityPtr*;
        using reference = const EntityPtr&;

        const_iterator() = default;
        reference operator*() const { return (*chunk_)->entities[i_]; }
        pointer operator->() const { return &**this; }
        const_iterator& operator++() {
            if (++i_ == (*chunk_)->entities.size()) {
                ++chunk_;
                i_ = 0;
            }
            return *this;
        }
        const_iterator operator++(int) {
            const_iterator old = *this;
            ++*this;
            return old;
        }
        friend bool operator==(const const_iterator& a, const const_iterator& b) {
            return a.chunk_ == b.chunk_ && a.i_ == b.i_;
        }

    private:
        friend class EntityStore;
        // Chunks are never empty, so (chunk, 0) is a valid position unless chunk is the end.
        explicit const_iterator(const ChunkPtr* chunk) : chunk_(chunk) {}
        const ChunkPtr* chunk_ = nullptr;
        std::size_t i_ = 0;
    };
    const_iterator begin() const { return const_iterator(chunks_.data()); }
    const_iterator end() const { return const_iterator(chunks_.data() + chunks_.size()); }

private:
    class Shard;
    struct Place {
        std::size_t chunk;  // position in chunks_
        std::size_t slot;   // position in that chunk
    };

    static std::size_t shard_of(Handle h);
    std::optional<Place> locate(Handle h) const;
    // The places of the handles (kNowhere for one not held), sorted by chunk, each chunk's run
    // given by `runs`: a chunk position and where its run of `places` ends.
    struct Located;
    Located locate_grouped(std::span<const Handle> handles) const;
    // The chunk position and slot of each handle (kNoPos as the position of one not held), found
    // side by side; within a run, a handle that is the one after the last found in store order is
    // taken from there without the index.
    void locate_each(std::span<const Handle> handles, std::vector<std::uint32_t>& pos, std::vector<std::uint32_t>& slot) const;
    // replace_many: the entries are moved from `take` (the list's own data) when it is not null.
    bool replace_each(std::span<const EntityPtr> entities, EntityPtr* take);
    // Whether a handle of the located list (of `listed` handles) comes twice.
    static bool listed_twice(const Located& at, std::size_t listed);
    Chunk& own_chunk(std::size_t pos);
    Shard& own_shard(std::size_t s);
    void set_index(Handle h, std::uint32_t chunk_id, std::size_t slot);
    void unset_index(Handle h);
    ChunkPtr new_chunk();
    void reposition(std::size_t from);
    void renumber();
    void push_back_ptr(EntityPtr e);
    void push_front_ptr(EntityPtr e);
    Entity* begin_edit(Handle h);
    static void end_edit(Entity& e, Handle h);
    void sort_by_keys(const std::vector<std::uint64_t>& keys);

    std::vector<ChunkPtr> chunks_;
    // Null shards are empty ones, so that the many small stores of block definitions cost nothing.
    std::array<std::shared_ptr<const Shard>, kShards> index_;
    // Chunk id -> position in chunks_ (kNoPos once the chunk is gone); its size is the next id.
    std::vector<std::uint32_t> pos_of_id_;
    std::uint64_t len_ = 0;
};

}  // namespace brivok_doc::store
