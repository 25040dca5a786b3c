#include "doc/store.hpp"

#include <algorithm>
#include <atomic>
#include <limits>
#include <memory>
#include <numeric>

#include "base/crew.hpp"
#include "base/parallel.hpp"
#include "doc/cow.hpp"
#include "doc/entity/entity.hpp"

namespace brivok_doc::store {

namespace {

constexpr std::uint64_t kGolden = 0x9E3779B97F4A7C15ull;
constexpr std::uint32_t kNoPos = std::numeric_limits<std::uint32_t>::max();
// Chunk ids stay below this (kNoChunk marks a free slot of a shard); a store renumbers its
// chunks long before, see new_chunk.
constexpr std::uint32_t kNoChunk = std::numeric_limits<std::uint32_t>::max();
constexpr std::uint32_t kMaxChunkIds = kNoChunk - 1;

std::atomic<std::uint64_t> g_chunk_serial{1};

}  // namespace

std::uint64_t Chunk::new_serial() { return g_chunk_serial.fetch_add(1, std::memory_order_relaxed); }

// One shard of the handle index: an open-addressing table (linear probing, power-of-two size)
// from handle to chunk id and the slot the entity had in that chunk when last placed. Copying a
// shard is one flat copy, which is what a copy-on-write change of the index costs.
class EntityStore::Shard {
public:
    struct Entry {
        std::uint64_t key = 0;
        std::uint32_t chunk = kNoChunk;  // kNoChunk: free
        std::uint32_t slot = 0;
    };

    // The entry that holds `key`, or the free one where it would go; the table has room.
    Entry& place_of(std::uint64_t key) {
        const std::size_t mask = entries_.size() - 1;
        for (std::size_t i = home(key); ; i = (i + 1) & mask) {
            Entry& e = entries_[i];
            if (e.chunk == kNoChunk || e.key == key) return e;
        }
    }

    const Entry* find(std::uint64_t key) const {
        if (entries_.empty()) return nullptr;
        const std::size_t mask = entries_.size() - 1;
        for (std::size_t i = home(key); ; i = (i + 1) & mask) {
            const Entry& e = entries_[i];
            if (e.chunk == kNoChunk) return nullptr;
            if (e.key == key) return &e;
        }
    }

    void put(std::uint64_t key, std::uint32_t chunk, std::uint32_t slot) {
        // Keep at most three quarters of the table in use, so that probe runs stay short.
        if ((size_ + 1) * 4 > entries_.size() * 3) grow();
        Entry& e = place_of(key);
        if (e.chunk == kNoChunk) ++size_;
        e = Entry{key, chunk, slot};
    }

    // Room for `n` keys, as the table has after `n` puts into an empty one; only while empty.
    void reserve(std::size_t n) {
        unsigned bits = 1;
        while (n * 4 > (std::size_t{1} << bits) * 3) ++bits;
        bits_ = bits;
        entries_.assign(std::size_t{1} << bits_, Entry{});
    }
    // Puts a key into a table reserved for it (one probe, no growth); false, with nothing put,
    // when the table holds the key already.
    bool insert_reserved(std::uint64_t key, std::uint32_t chunk, std::uint32_t slot) {
        Entry& e = place_of(key);
        if (e.chunk != kNoChunk) return false;
        e = Entry{key, chunk, slot};
        ++size_;
        return true;
    }

    void erase(std::uint64_t key) {
        if (entries_.empty()) return;
        const std::size_t mask = entries_.size() - 1;
        std::size_t i = home(key);
        while (true) {
            if (entries_[i].chunk == kNoChunk) return;
            if (entries_[i].key == key) break;
            i = (i + 1) & mask;
        }
        // Backward-shift deletion: pull later entries of the run into the hole unless their home
        // lies cyclically within (hole, entry], so that every entry stays reachable from its home.
        std::size_t j = i;
        while (true) {
            j = (j + 1) & mask;
            if (entries_[j].chunk == kNoChunk) break;
            const std::size_t k = home(entries_[j].key);
            const bool stays = i <= j ? (i < k && k <= j) : (i < k || k <= j);
            if (stays) continue;
            entries_[i] = entries_[j];
            i = j;
        }
        entries_[i].chunk = kNoChunk;
        --size_;
    }

    std::size_t size() const { return size_; }

private:
    // The bits right below the six that chose the shard.
    std::size_t home(std::uint64_t key) const {
        return static_cast<std::size_t>(((key * kGolden) << 6) >> (64 - bits_));
    }

    void grow() {
        std::vector<Entry> old = std::move(entries_);
        // Small to begin with: a drawing's many small stores (the blocks of its dimensions)
        // each touch a few of their shards once.
        bits_ = old.empty() ? 1 : bits_ + 1;
        entries_.assign(std::size_t{1} << bits_, Entry{});
        size_ = 0;
        for (const Entry& e : old) {
            if (e.chunk != kNoChunk) put(e.key, e.chunk, e.slot);
        }
    }

    std::vector<Entry> entries_;
    std::size_t size_ = 0;
    unsigned bits_ = 0;
};

std::size_t EntityStore::shard_of(Handle h) { return static_cast<std::size_t>((h.value() * kGolden) >> 58); }

std::optional<EntityStore::Place> EntityStore::locate(Handle h) const {
    const Shard* shard = index_[shard_of(h)].get();
    if (shard == nullptr) return std::nullopt;
    const Shard::Entry* entry = shard->find(h.value());
    if (entry == nullptr || entry->chunk >= pos_of_id_.size()) return std::nullopt;
    const std::uint32_t pos = pos_of_id_[entry->chunk];
    if (pos == kNoPos) return std::nullopt;
    const Chunk& chunk = *chunks_[pos];
    const std::size_t n = chunk.handles.size();
    if (n == 0) return std::nullopt;
    // The remembered slot is exact unless entities were inserted or removed before it in the
    // chunk since. Test it on the entity itself, which the caller touches next anyway (a test on
    // the handle list would cost one more cache miss on a large store).
    if (entry->slot < n && chunk.entities[entry->slot]->handle == h) return Place{pos, entry->slot};
    // The entity has moved by as many places as were inserted or removed before it: search
    // outwards from the remembered slot.
    const std::vector<Handle>& hs = chunk.handles;
    const std::size_t c = std::min<std::size_t>(entry->slot, n - 1);
    for (std::size_t d = 0; d <= c || c + d < n; ++d) {
        if (d <= c && hs[c - d] == h) return Place{pos, c - d};
        if (d > 0 && c + d < n && hs[c + d] == h) return Place{pos, c + d};
    }
    return std::nullopt;
}

Chunk& EntityStore::own_chunk(std::size_t pos) { return *cow::make_mut(chunks_[pos]); }

EntityStore::Shard& EntityStore::own_shard(std::size_t s) {
    if (!index_[s]) index_[s] = std::make_shared<Shard>();
    return *cow::make_mut(index_[s]);
}

void EntityStore::set_index(Handle h, std::uint32_t chunk_id, std::size_t slot) {
    own_shard(shard_of(h)).put(h.value(), chunk_id, static_cast<std::uint32_t>(slot));
}

void EntityStore::unset_index(Handle h) {
    const std::size_t s = shard_of(h);
    if (!index_[s] || index_[s]->find(h.value()) == nullptr) return;
    own_shard(s).erase(h.value());
}

ChunkPtr EntityStore::new_chunk() {
    // Ids of removed chunks are not reused, so the id table only grows; renumber the chunks when
    // it holds many more ids than there are chunks (it must stay proportional to the chunks,
    // since every copy of the store copies it) or when ids would run out.
    if (pos_of_id_.size() >= kMaxChunkIds || pos_of_id_.size() >= 2 * chunks_.size() + 64) renumber();
    auto c = std::make_shared<Chunk>();
    c->id = static_cast<std::uint32_t>(pos_of_id_.size());
    c->entities.reserve(8);
    c->handles.reserve(8);
    pos_of_id_.push_back(kNoPos);
    return c;
}

void EntityStore::reposition(std::size_t from) {
    for (std::size_t p = from; p < chunks_.size(); ++p) pos_of_id_[chunks_[p]->id] = static_cast<std::uint32_t>(p);
}

void EntityStore::renumber() {
    pos_of_id_.assign(chunks_.size(), kNoPos);
    for (std::size_t p = 0; p < chunks_.size(); ++p) {
        const auto id = static_cast<std::uint32_t>(p);
        pos_of_id_[p] = id;
        if (chunks_[p]->id == id) continue;
        Chunk& c = own_chunk(p);
        c.id = id;
        for (std::size_t i = 0; i < c.handles.size(); ++i) set_index(c.handles[i], id, i);
    }
}

void EntityStore::push_back_ptr(EntityPtr e) {
    if (chunks_.empty() || chunks_.back()->entities.size() >= kChunkFill) {
        chunks_.push_back(new_chunk());
        pos_of_id_[chunks_.back()->id] = static_cast<std::uint32_t>(chunks_.size() - 1);
    }
    Chunk& c = own_chunk(chunks_.size() - 1);
    const Handle h = e->handle;
    c.entities.push_back(std::move(e));
    c.handles.push_back(h);
    set_index(h, c.id, c.entities.size() - 1);
    ++len_;
}

void EntityStore::push_front_ptr(EntityPtr e) {
    if (chunks_.empty() || chunks_.front()->entities.size() >= kChunkFill) {
        chunks_.insert(chunks_.begin(), new_chunk());
        reposition(0);
    }
    Chunk& c = own_chunk(0);
    const Handle h = e->handle;
    c.entities.insert(c.entities.begin(), std::move(e));
    c.handles.insert(c.handles.begin(), h);
    set_index(h, c.id, 0);
    ++len_;
}

EntityPtr EntityStore::get(Handle h) const {
    const auto at = locate(h);
    if (!at) return nullptr;
    return chunks_[at->chunk]->entities[at->slot];
}

bool EntityStore::contains(Handle h) const {
    const Shard* shard = index_[shard_of(h)].get();
    return shard != nullptr && shard->find(h.value()) != nullptr;
}

std::optional<std::uint32_t> EntityStore::chunk_id(Handle h) const {
    const Shard* shard = index_[shard_of(h)].get();
    if (shard == nullptr) return std::nullopt;
    const Shard::Entry* e = shard->find(h.value());
    if (e == nullptr) return std::nullopt;
    return e->chunk;
}

std::optional<std::size_t> EntityStore::chunk_pos(std::uint32_t id) const {
    if (id >= pos_of_id_.size() || pos_of_id_[id] == kNoPos) return std::nullopt;
    return pos_of_id_[id];
}

const Chunk* EntityStore::former_chunk(const Chunk& now) const {
    const auto pos = chunk_pos(now.id);
    return pos && *pos < chunks_.size() ? chunks_[*pos].get() : nullptr;
}

std::vector<std::pair<const Chunk*, const Chunk*>> EntityStore::changed_chunks(const EntityStore* before, bool all) const {
    std::vector<std::pair<const Chunk*, const Chunk*>> out;
    for (const auto& chunk : chunks_) {
        const Chunk* was = before != nullptr ? before->former_chunk(*chunk) : nullptr;
        if (!all && was != nullptr && was->serial() == chunk->serial()) continue;
        out.emplace_back(chunk.get(), was);
    }
    return out;
}

bool EntityStore::push(Entity&& e) {
    if (contains(e.handle)) return false;
    push_back_ptr(std::make_shared<Entity>(std::move(e)));
    return true;
}

bool EntityStore::push_shared(EntityPtr e) {
    if (e == nullptr || contains(e->handle)) return false;
    push_back_ptr(std::move(e));
    return true;
}

std::optional<EntityStore> EntityStore::of(std::vector<EntityPtr>& entities, EntityLook* look, std::vector<EntityPtr>* spent) {
    const std::size_t n = entities.size();
    if (n >= kMaxChunkIds / 2 * kChunkFill) return std::nullopt;
    // Below this many entities one thread builds the store.
    constexpr std::size_t kParallelFrom = std::size_t{1} << 16;
    const bool one = n < kParallelFrom || brivok_base::hardware_threads() < 2;
    const std::size_t chunks = (n + kChunkFill - 1) / kChunkFill;
    // Each step in pieces taken as threads get free: a thread held up (its core shared with other
    // work) holds a step up by one piece, not by a whole share. A piece is whole chunks.
    const std::size_t pieces = one ? 1 : std::min<std::size_t>(kShards, n / 4096);
    // The three steps on threads started once: a step takes a few milliseconds, and starting
    // threads for each would add a quarter of one to each on the caller's thread alone.
    brivok_base::Steps steps(brivok_base::Steps::when(!one));
    auto each = [&](std::size_t count, auto&& task) {
        if (one) {
            for (std::size_t k = 0; k < count; ++k) task(k);
        } else {
            steps.each(count, task);
        }
    };
    auto chunk_of = [&](std::size_t k) { return chunks * k / pieces; };
    auto from_of = [&](std::size_t k) { return std::min(n, chunk_of(k) * kChunkFill); };
    if (look != nullptr) look->parts(pieces);
    std::atomic<bool> refused{false};
    // A handle with its place. Each piece lists its own by shard, in store order: the shards are
    // then filled from short runs read in order, not from handles looked up all over a list of a
    // million.
    struct Keyed {
        std::uint64_t handle;
        std::uint32_t chunk, slot;
    };
    // One list for all pieces, each piece's keys where its entities lie: one block of memory,
    // given back whole.
    const auto keys = std::make_unique_for_overwrite<Keyed[]>(n);
    // Where each piece's run of each shard begins in it.
    std::vector<std::array<std::size_t, kShards + 1>> runs(pieces);
    // Every chunk is made and sized before any entity moves into one, so that a failure to get
    // the memory (or a repeated handle) leaves the list as it was.
    std::vector<std::shared_ptr<Chunk>> made(chunks);
    constexpr std::size_t kAhead = 8;
    // The one pass over the entities themselves: each piece's chunks with their handles, what the
    // look reads, and how many of its handles each shard gets; then its keys placed by shard from
    // the handles just written, still in the cache.
    each(pieces, [&](std::size_t k) {
        for (std::size_t c = chunk_of(k); c < chunk_of(k + 1); ++c) {
            made[c] = std::make_shared<Chunk>();
            made[c]->id = static_cast<std::uint32_t>(c);
            const std::size_t size = std::min(n, (c + 1) * kChunkFill) - c * kChunkFill;
            made[c]->entities.reserve(size);
            made[c]->handles.reserve(size);
        }
        const std::size_t from = from_of(k), to = from_of(k + 1);
        std::array<std::size_t, kShards + 1> at{};  // here, not beside the other pieces' counts
        at[0] = from;
        for (std::size_t i = from; i < to; ++i) {
            // The entities lie all over memory: the next ones are asked for while this one is read.
            if (i + kAhead < to && entities[i + kAhead] != nullptr) {
                const Entity* ahead = entities[i + kAhead].get();
                __builtin_prefetch(ahead);
                // The layer's text may reach into the next line; the kind's tag lies at its end.
                if (look != nullptr) {
                    __builtin_prefetch(&ahead->common.layer + 1);
                    __builtin_prefetch(reinterpret_cast<const char*>(&ahead->kind + 1) - 1);
                }
            }
            if (entities[i] == nullptr) {
                refused.store(true, std::memory_order_relaxed);
                return;
            }
            const Entity& e = *entities[i];
            made[i / kChunkFill]->handles.push_back(e.handle);
            ++at[shard_of(e.handle) + 1];
            if (look != nullptr) look->entity(k, e);
        }
        for (std::size_t s = 0; s < kShards; ++s) at[s + 1] += at[s];
        runs[k] = at;
        for (std::size_t c = chunk_of(k); c < chunk_of(k + 1); ++c) {
            const std::vector<Handle>& hs = made[c]->handles;
            for (std::size_t slot = 0; slot < hs.size(); ++slot)
                keys[at[shard_of(hs[slot])]++] =
                    Keyed{hs[slot].value(), static_cast<std::uint32_t>(c), static_cast<std::uint32_t>(slot)};
        }
    });
    if (refused.load()) return std::nullopt;
    // The index, shard by shard, each shard's keys in store order (the pieces' lists in turn).
    std::array<std::shared_ptr<Shard>, kShards> shards;
    each(kShards, [&](std::size_t s) {
        std::size_t size = 0;
        for (const auto& at : runs) size += at[s + 1] - at[s];
        if (size == 0) return;
        auto shard = std::make_shared<Shard>();
        shard->reserve(size);
        for (const auto& at : runs) {
            for (std::size_t j = at[s]; j < at[s + 1]; ++j) {
                const Keyed& key = keys[j];
                if (!shard->insert_reserved(key.handle, key.chunk, key.slot)) {
                    refused.store(true, std::memory_order_relaxed);
                    return;
                }
            }
        }
        shards[s] = std::move(shard);
    });
    if (refused.load()) return std::nullopt;
    EntityStore out;
    for (std::size_t s = 0; s < kShards; ++s) out.index_[s] = std::move(shards[s]);
    out.chunks_.resize(chunks);
    out.pos_of_id_.resize(chunks);
    each(pieces, [&](std::size_t k) {
        for (std::size_t c = chunk_of(k); c < chunk_of(k + 1); ++c) {
            const std::size_t from = c * kChunkFill, to = std::min(n, from + kChunkFill);
            made[c]->entities.assign(std::make_move_iterator(entities.begin() + static_cast<std::ptrdiff_t>(from)),
                                     std::make_move_iterator(entities.begin() + static_cast<std::ptrdiff_t>(to)));
            out.chunks_[c] = std::move(made[c]);
            out.pos_of_id_[c] = static_cast<std::uint32_t>(c);
        }
    });
    out.len_ = n;
    if (spent != nullptr) {
        spent->clear();
        spent->swap(entities);
    } else {
        entities.clear();
    }
    return out;
}

struct EntityStore::Located {
    struct Item {
        std::size_t slot;
        std::size_t index;  // in the list looked up
    };
    std::vector<std::size_t> chunk;  // the chunk position of each run
    std::vector<std::size_t> end;    // where each run of `items` ends
    std::vector<Item> items;         // by chunk position, then by slot
    std::vector<std::size_t> missing;  // list indexes of the handles not held, ascending
    // A list of held handles in store order needs no items: item k is its handle k, at the slot
    // `slots[k]`, and no slot comes twice.
    bool in_order = false;
    std::vector<std::uint32_t> slots;

    std::size_t slot(std::size_t k) const { return in_order ? slots[k] : items[k].slot; }
    std::size_t index(std::size_t k) const { return in_order ? k : items[k].index; }
};

namespace {

// Lists shorter than this are looked up and changed on one thread.
constexpr std::size_t kManyRun = 4096;

// How many contiguous parts work over n items is cut into: one per core, each at least
// `min_part` long (one when n is small); part k is [n * k / parts, n * (k + 1) / parts).
std::size_t parts_of(std::size_t n, std::size_t min_part) {
    const std::size_t most = n / std::max<std::size_t>(1, min_part);
    return most < 2 ? 1 : std::min(brivok_base::hardware_threads(), most);
}

// A copy of a shared chunk (an undo step holds it) with new entities in the places of the located
// items [begin, end), whose slots `slot(k)` ascend: `made(k)` for item k, the old entity where that
// is null. Copied so, rather than whole and then changed, the entities it replaces are neither
// counted up nor down. Also how many entities it took.
template <class Slot, class Made>
std::pair<std::shared_ptr<Chunk>, std::size_t> copy_with(const Chunk& old, std::size_t begin, std::size_t end, Slot slot, Made made) {
    auto c = std::make_shared<Chunk>();
    c->id = old.id;
    c->handles = old.handles;
    c->entities.reserve(old.entities.size());
    std::size_t took = 0;
    for (std::size_t i = 0, k = begin; i < old.entities.size(); ++i) {
        EntityPtr e;
        if (k < end && slot(k) == i) e = made(k++);
        if (e != nullptr) {
            c->entities.push_back(std::move(e));
            ++took;
        } else {
            c->entities.push_back(old.entities[i]);
        }
    }
    return {std::move(c), took};
}

}  // namespace

void EntityStore::locate_each(std::span<const Handle> handles, std::vector<std::uint32_t>& pos,
                              std::vector<std::uint32_t>& slot) const {
    const std::size_t n = handles.size();
    pos.assign(n, kNoPos);
    slot.assign(n, 0);
    // The lookups miss the cache on a large store: side by side. A list in store order is
    // followed along the chunks' handle lists instead.
    brivok_base::parallel_runs(n, kManyRun, [&](std::size_t from, std::size_t to) {
        std::size_t c = chunks_.size(), k = 0;  // the place after the last found
        for (std::size_t i = from; i < to; ++i) {
            const Handle h = handles[i];
            if (c < chunks_.size() && k == chunks_[c]->handles.size()) {
                ++c;
                k = 0;
            }
            if (c < chunks_.size() && chunks_[c]->handles[k] == h) {
                pos[i] = static_cast<std::uint32_t>(c);
                slot[i] = static_cast<std::uint32_t>(k++);
                continue;
            }
            const auto at = locate(h);
            if (!at) continue;
            pos[i] = static_cast<std::uint32_t>(at->chunk);
            slot[i] = static_cast<std::uint32_t>(at->slot);
            c = at->chunk;
            k = at->slot + 1;
        }
    });
}

std::vector<EntityPtr> EntityStore::get_many(std::span<const Handle> handles) const {
    std::vector<std::uint32_t> pos, slot;
    locate_each(handles, pos, slot);
    std::vector<EntityPtr> out(handles.size());
    brivok_base::parallel_runs(handles.size(), kManyRun, [&](std::size_t from, std::size_t to) {
        for (std::size_t i = from; i < to; ++i) {
            if (pos[i] != kNoPos) out[i] = chunks_[pos[i]]->entities[slot[i]];
        }
    });
    return out;
}

EntityStore::Located EntityStore::locate_grouped(std::span<const Handle> handles) const {
    const std::size_t n = handles.size();
    std::vector<std::uint32_t> pos, slot;
    locate_each(handles, pos, slot);
    Located out;
    // A list of held handles in store order (a whole space selected) is grouped as it stands:
    // checked and laid out side by side, with no count by chunk and no sort.
    std::atomic<bool> in_order{true};
    brivok_base::parallel_runs(n, kManyRun, [&](std::size_t from, std::size_t to) {
        for (std::size_t i = from; i < to; ++i) {
            const bool after_last = i == 0 || pos[i - 1] < pos[i] || (pos[i - 1] == pos[i] && slot[i - 1] < slot[i]);
            if (pos[i] == kNoPos || !after_last) {
                in_order.store(false, std::memory_order_relaxed);
                return;
            }
        }
    });
    if (in_order.load()) {
        // Each part finds where its chunks' runs start.
        const std::size_t parts = parts_of(n, kManyRun);
        std::vector<std::vector<std::size_t>> starts(parts);
        brivok_base::parallel_tasks(parts, [&](std::size_t k) {
            for (std::size_t i = n * k / parts; i < n * (k + 1) / parts; ++i) {
                if (i == 0 || pos[i] != pos[i - 1]) starts[k].push_back(i);
            }
        });
        for (const auto& part : starts) {
            for (std::size_t i : part) {
                if (i != 0) out.end.push_back(i);
                out.chunk.push_back(pos[i]);
            }
        }
        if (n != 0) out.end.push_back(n);
        out.in_order = true;
        out.slots = std::move(slot);
        return out;
    }
    std::vector<std::size_t> count(chunks_.size(), 0);
    for (std::size_t i = 0; i < n; ++i) {
        if (pos[i] == kNoPos) {
            out.missing.push_back(i);
        } else {
            ++count[pos[i]];
        }
    }
    std::vector<std::size_t> next(chunks_.size(), 0);
    for (std::size_t c = 0, at = 0; c < chunks_.size(); ++c) {
        if (count[c] == 0) continue;
        out.chunk.push_back(c);
        next[c] = at;
        at += count[c];
        out.end.push_back(at);
    }
    out.items.resize(n - out.missing.size());
    for (std::size_t i = 0; i < n; ++i) {
        if (pos[i] != kNoPos) out.items[next[pos[i]]++] = Located::Item{slot[i], i};
    }
    brivok_base::parallel_runs(out.chunk.size(), 1, [&](std::size_t from, std::size_t to) {
        for (std::size_t g = from; g < to; ++g) {
            auto first = out.items.begin() + static_cast<std::ptrdiff_t>(g == 0 ? 0 : out.end[g - 1]);
            auto last = out.items.begin() + static_cast<std::ptrdiff_t>(out.end[g]);
            std::sort(first, last, [](const Located::Item& a, const Located::Item& b) {
                return a.slot != b.slot ? a.slot < b.slot : a.index < b.index;
            });
        }
    });
    return out;
}

std::size_t EntityStore::remove_many(std::span<const Handle> handles, std::vector<Handle>* missing) {
    const Located at = locate_grouped(handles);
    if (missing != nullptr) {
        for (std::size_t i : at.missing) missing->push_back(handles[i]);
    }
    const std::size_t groups = at.chunk.size();
    if (groups == 0) return 0;
    // Each touched chunk loses the slots of its run (a slot listed twice once); one that loses
    // all is dropped below without being copied.
    std::vector<char> emptied(groups, 0);
    std::vector<std::size_t> taken(groups, 0);
    const std::size_t min_groups = std::max<std::size_t>(1, kManyRun / kChunkFill);
    brivok_base::parallel_runs(groups, min_groups, [&](std::size_t from, std::size_t to) {
        for (std::size_t g = from; g < to; ++g) {
            const std::size_t begin = g == 0 ? 0 : at.end[g - 1], end = at.end[g];
            std::size_t distinct = 0;
            for (std::size_t k = begin; k < end; ++k) distinct += k == begin || at.slot(k) != at.slot(k - 1);
            taken[g] = distinct;
            if (distinct == chunks_[at.chunk[g]]->entities.size()) {
                emptied[g] = 1;
                continue;
            }
            Chunk& c = own_chunk(at.chunk[g]);
            std::size_t kept = 0;
            for (std::size_t i = 0, k = begin; i < c.entities.size(); ++i) {
                if (k < end && at.slot(k) == i) {
                    while (k < end && at.slot(k) == i) ++k;
                    continue;
                }
                if (kept != i) {
                    c.entities[kept] = std::move(c.entities[i]);
                    c.handles[kept] = c.handles[i];
                }
                ++kept;
            }
            c.entities.resize(kept);
            c.handles.resize(kept);
        }
    });
    // The index loses the handles taken, shard by shard; a shard that loses every key is let go.
    std::array<std::vector<std::uint64_t>, kShards> by_shard;
    std::size_t removed = 0;
    for (std::size_t g = 0; g < groups; ++g) {
        const std::size_t begin = g == 0 ? 0 : at.end[g - 1];
        for (std::size_t k = begin; k < at.end[g]; ++k) {
            if (k != begin && at.slot(k) == at.slot(k - 1)) continue;
            const Handle h = handles[at.index(k)];
            by_shard[shard_of(h)].push_back(h.value());
        }
        removed += taken[g];
    }
    brivok_base::parallel_runs(kShards, removed < kManyRun ? kShards : 1, [&](std::size_t from, std::size_t to) {
        for (std::size_t s = from; s < to; ++s) {
            if (by_shard[s].empty()) continue;
            if (index_[s] && index_[s]->size() == by_shard[s].size()) {
                index_[s].reset();
                continue;
            }
            Shard& shard = own_shard(s);
            for (std::uint64_t key : by_shard[s]) shard.erase(key);
        }
    });
    // The emptied chunks leave the list; those after them move up.
    std::size_t first_gone = chunks_.size();
    for (std::size_t g = 0; g < groups; ++g) {
        if (!emptied[g]) continue;
        const std::size_t p = at.chunk[g];
        pos_of_id_[chunks_[p]->id] = kNoPos;
        chunks_[p].reset();
        first_gone = std::min(first_gone, p);
    }
    if (first_gone < chunks_.size()) {
        std::erase_if(chunks_, [](const ChunkPtr& c) { return c == nullptr; });
        reposition(first_gone);
    }
    len_ -= std::min<std::uint64_t>(len_, removed);
    return removed;
}

bool EntityStore::listed_twice(const Located& at, std::size_t listed) {
    // Repeats show as equal neighbours in a chunk's run (none in a list in store order); short
    // lists are looked through on this thread.
    std::atomic<bool> twice{false};
    const std::size_t groups = at.in_order ? 0 : at.chunk.size();
    brivok_base::parallel_runs(groups, listed < kManyRun ? groups : 1, [&](std::size_t first, std::size_t last) {
        for (std::size_t g = first; g < last; ++g) {
            const std::size_t begin = g == 0 ? 0 : at.end[g - 1];
            for (std::size_t k = begin + 1; k < at.end[g]; ++k) {
                if (at.slot(k) == at.slot(k - 1)) twice.store(true, std::memory_order_relaxed);
            }
        }
    });
    return twice.load();
}

std::optional<std::size_t> EntityStore::edit_many(std::span<const Handle> handles, EntityEdit& edit) {
    const Located at = locate_grouped(handles);
    if (!at.missing.empty() || listed_twice(at, handles.size())) return std::nullopt;
    const std::size_t groups = at.chunk.size();
    // The chunks' runs taken by the next free worker (the edits differ in cost by kind); each
    // chunk with a replacement is made anew beside the others and put in place once all are made.
    const std::size_t workers = std::max<std::size_t>(1, handles.size() < kManyRun ? 1 : std::min(groups, brivok_base::hardware_threads()));
    edit.workers(workers);
    std::vector<ChunkPtr> made(groups);
    std::vector<std::size_t> replaced(workers, 0);
    std::atomic<std::size_t> next{0};
    brivok_base::parallel_tasks(workers, [&](std::size_t w) {
        std::size_t count = 0;
        for (std::size_t g; (g = next.fetch_add(1, std::memory_order_relaxed)) < groups;) {
            const std::size_t begin = g == 0 ? 0 : at.end[g - 1], end = at.end[g];
            const Chunk& old = *chunks_[at.chunk[g]];
            auto [c, here] = copy_with(
                old, begin, end, [&](std::size_t k) { return at.slot(k); },
                [&](std::size_t k) { return edit.edit(w, at.index(k), *old.entities[at.slot(k)]); });
            if (here > 0) made[g] = std::move(c);
            count += here;
        }
        replaced[w] = count;
    });
    for (std::size_t g = 0; g < groups; ++g) {
        if (made[g]) chunks_[at.chunk[g]] = std::move(made[g]);
    }
    return std::accumulate(replaced.begin(), replaced.end(), std::size_t{0});
}

bool EntityStore::replace_many(std::span<const EntityPtr> entities) { return replace_each(entities, nullptr); }

bool EntityStore::replace_many(std::vector<EntityPtr>&& entities) { return replace_each(entities, entities.data()); }

bool EntityStore::replace_each(std::span<const EntityPtr> entities, EntityPtr* take) {
    const std::size_t n = entities.size();
    // The handles of the entries that are not null, in list order: each part counts its entries,
    // then lays out their handles where the counts before it end.
    const std::size_t parts = parts_of(n, kManyRun);
    std::vector<std::size_t> part_at(parts + 1, 0);
    brivok_base::parallel_tasks(parts, [&](std::size_t k) {
        part_at[k + 1] = static_cast<std::size_t>(std::count_if(entities.begin() + static_cast<std::ptrdiff_t>(n * k / parts),
                                                                entities.begin() + static_cast<std::ptrdiff_t>(n * (k + 1) / parts),
                                                                [](const EntityPtr& e) { return e != nullptr; }));
    });
    for (std::size_t k = 0; k < parts; ++k) part_at[k + 1] += part_at[k];
    const std::size_t listed = part_at[parts];
    std::vector<Handle> hs(listed);
    // The list index of each handle; left empty when no entry is null (the indexes are the same).
    std::vector<std::size_t> from(listed == n ? 0 : listed);
    brivok_base::parallel_tasks(parts, [&](std::size_t k) {
        for (std::size_t i = n * k / parts, at = part_at[k]; i < n * (k + 1) / parts; ++i) {
            if (entities[i] == nullptr) continue;
            hs[at] = entities[i]->handle;
            if (!from.empty()) from[at] = i;
            ++at;
        }
    });
    const Located at = locate_grouped(hs);
    if (!at.missing.empty() || listed_twice(at, listed)) return false;
    auto give = [&](std::size_t item) -> EntityPtr {
        const std::size_t i = from.empty() ? item : from[item];
        return take != nullptr ? std::move(take[i]) : entities[i];
    };
    const std::size_t min_groups = std::max<std::size_t>(1, kManyRun / kChunkFill);
    brivok_base::parallel_runs(at.chunk.size(), min_groups, [&](std::size_t first, std::size_t last) {
        for (std::size_t g = first; g < last; ++g) {
            const std::size_t begin = g == 0 ? 0 : at.end[g - 1], end = at.end[g];
            ChunkPtr& slot = chunks_[at.chunk[g]];
            if (slot.use_count() == 1) {
                Chunk& c = own_chunk(at.chunk[g]);
                for (std::size_t k = begin; k < end; ++k) c.entities[at.slot(k)] = give(at.index(k));
                continue;
            }
            slot = copy_with(
                       *slot, begin, end, [&](std::size_t k) { return at.slot(k); }, [&](std::size_t k) { return give(at.index(k)); })
                       .first;
        }
    });
    return true;
}

bool EntityStore::push_front(Entity&& e) {
    if (contains(e.handle)) return false;
    push_front_ptr(std::make_shared<Entity>(std::move(e)));
    return true;
}

EntityPtr EntityStore::remove(Handle h) {
    const auto at = locate(h);
    if (!at) return nullptr;
    Chunk& c = own_chunk(at->chunk);
    EntityPtr out = std::move(c.entities[at->slot]);
    c.entities.erase(c.entities.begin() + static_cast<std::ptrdiff_t>(at->slot));
    c.handles.erase(c.handles.begin() + static_cast<std::ptrdiff_t>(at->slot));
    if (c.entities.empty()) {
        pos_of_id_[c.id] = kNoPos;
        chunks_.erase(chunks_.begin() + static_cast<std::ptrdiff_t>(at->chunk));
        reposition(at->chunk);
    }
    unset_index(h);
    if (len_ > 0) --len_;
    return out;
}

bool EntityStore::replace(Entity&& e) {
    const auto at = locate(e.handle);
    if (!at) return false;
    own_chunk(at->chunk).entities[at->slot] = std::make_shared<Entity>(std::move(e));
    return true;
}

Entity* EntityStore::begin_edit(Handle h) {
    const auto at = locate(h);
    if (!at) return nullptr;
    return cow::make_mut(own_chunk(at->chunk).entities[at->slot]);
}

void EntityStore::end_edit(Entity& e, Handle h) { e.handle = h; }

bool EntityStore::move_next_to(Handle a, Handle b, bool after) {
    if (a == b || !contains(b)) return false;
    EntityPtr moving = remove(a);
    if (!moving) return false;
    const auto at = locate(b);
    if (!at) {
        push_back_ptr(std::move(moving));
        return false;
    }
    Chunk& c = own_chunk(at->chunk);
    const std::size_t slot = after ? std::min(at->slot + 1, c.entities.size()) : at->slot;
    c.entities.insert(c.entities.begin() + static_cast<std::ptrdiff_t>(slot), std::move(moving));
    c.handles.insert(c.handles.begin() + static_cast<std::ptrdiff_t>(slot), a);
    set_index(a, c.id, slot);
    ++len_;
    if (c.entities.size() > kChunkMax) split_chunk(at->chunk);
    return true;
}

bool EntityStore::send_to_back(Handle h) {
    EntityPtr e = remove(h);
    if (!e) return false;
    push_front_ptr(std::move(e));
    return true;
}

bool EntityStore::bring_to_front(Handle h) {
    EntityPtr e = remove(h);
    if (!e) return false;
    push_back_ptr(std::move(e));
    return true;
}

void EntityStore::split_chunk(std::size_t pos) {
    ChunkPtr fresh = new_chunk();
    if (pos >= chunks_.size()) return;
    auto& tail = const_cast<Chunk&>(*fresh);  // made just now as a non-const Chunk
    Chunk& head = own_chunk(pos);
    const std::size_t keep = head.entities.size() / 2;
    tail.entities.assign(std::make_move_iterator(head.entities.begin() + static_cast<std::ptrdiff_t>(keep)),
                         std::make_move_iterator(head.entities.end()));
    tail.handles.assign(head.handles.begin() + static_cast<std::ptrdiff_t>(keep), head.handles.end());
    head.entities.resize(keep);
    head.handles.resize(keep);
    for (std::size_t i = 0; i < tail.handles.size(); ++i) set_index(tail.handles[i], tail.id, i);
    chunks_.insert(chunks_.begin() + static_cast<std::ptrdiff_t>(pos + 1), std::move(fresh));
    reposition(pos + 1);
}

std::vector<Handle> EntityStore::handles() const {
    std::vector<Handle> out;
    out.reserve(static_cast<std::size_t>(len_));
    for (const ChunkPtr& c : chunks_) out.insert(out.end(), c->handles.begin(), c->handles.end());
    return out;
}

std::vector<Handle> EntityStore::in_order(std::span<const Handle> handles) const {
    // The place of each held handle is its store position: sorting the places orders them
    // without reading the chunks' handle lists.
    struct Held {
        std::size_t chunk, slot;
        Handle handle;
    };
    std::vector<Held> held;
    held.reserve(handles.size());
    for (Handle h : handles) {
        if (const auto at = locate(h)) held.push_back({at->chunk, at->slot, h});
    }
    const auto place = [](const Held& a) { return std::pair{a.chunk, a.slot}; };
    std::ranges::sort(held, {}, place);
    const auto same = std::ranges::unique(held, {}, place);
    held.erase(same.begin(), same.end());
    std::vector<Handle> out;
    out.reserve(held.size());
    for (const Held& x : held) out.push_back(x.handle);
    return out;
}

bool EntityStore::same_as(const EntityStore& other) const {
    return len_ == other.len_ && chunks_ == other.chunks_;
}

bool EntityStore::same_entities(const EntityStore& other) const {
    if (len_ != other.len_) return false;
    const auto& a = chunks_;
    const auto& b = other.chunks_;
    std::size_t ca = 0, cb = 0, ia = 0, ib = 0;
    while (ca < a.size() && cb < b.size()) {
        // Chunks shared at the same position hold the same entities: skip them whole.
        if (ia == 0 && ib == 0 && a[ca] == b[cb]) {
            ++ca;
            ++cb;
            continue;
        }
        const EntityPtr& x = a[ca]->entities[ia];
        const EntityPtr& y = b[cb]->entities[ib];
        if (x != y && !(*x == *y)) return false;
        if (++ia == a[ca]->entities.size()) ++ca, ia = 0;
        if (++ib == b[cb]->entities.size()) ++cb, ib = 0;
    }
    return ca == a.size() && cb == b.size();
}

void EntityStore::sort_by_keys(const std::vector<std::uint64_t>& keys) {
    std::vector<EntityPtr> order;
    order.reserve(static_cast<std::size_t>(len_));
    for (const EntityPtr& e : *this) order.push_back(e);
    if (order.size() >= 2) {
        std::vector<std::size_t> idx(order.size());
        for (std::size_t i = 0; i < idx.size(); ++i) idx[i] = i;
        std::stable_sort(idx.begin(), idx.end(), [&](std::size_t x, std::size_t y) { return keys[x] < keys[y]; });
        std::vector<EntityPtr> sorted;
        sorted.reserve(order.size());
        for (std::size_t i : idx) sorted.push_back(std::move(order[i]));
        order = std::move(sorted);
    }
    // Built in one go (on several cores when many), as pushing them one by one would.
    if (auto built = EntityStore::of(order)) {
        *this = std::move(*built);
        return;
    }
    *this = EntityStore();
    for (EntityPtr& e : order) push_back_ptr(std::move(e));
}

}  // namespace brivok_doc::store
