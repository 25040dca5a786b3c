// Decoding one object of the object section: its frame (size, type, bit size or handle-stream
// size, CRC), the common data of every object and entity, the type's field program, and the
// check that each stream was read exactly to its end.
#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <memory>
#include <memory_resource>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "base/pages.hpp"
#include "dwg/document.hpp"

namespace brivok_dwg::internal {

struct Schema;

// Thrown when a read would take more memory than its arena allows.
struct ArenaFull {};

// The arena's source of memory: it hands out at most `limit` bytes in all, so that the counts
// of a damaged file cannot turn a few bits into gigabytes of empty records. Arenas filled side by
// side may share one.
class LimitedResource : public std::pmr::memory_resource {
public:
    // Blocks of this size and more come straight from the system and go back to it when freed
    // (the allocator would keep them, which a read's records fill by the gigabyte).
    static constexpr std::size_t system_block = std::size_t{1} << 20;

    explicit LimitedResource(std::uint64_t limit) : limit_(limit) {}
    // With `room` bytes of addresses taken from the system at once, for the blocks of
    // `system_block` and more that they can hold: each taking of addresses writes the process's
    // memory map, which holds up the page faults of every thread filling records meanwhile. The
    // blocks go back one by one as before; what the room cannot hold comes as before.
    LimitedResource(std::uint64_t limit, std::size_t room);
    ~LimitedResource() override;
    LimitedResource(const LimitedResource&) = delete;
    LimitedResource& operator=(const LimitedResource&) = delete;
    std::uint64_t used() const { return used_.load(std::memory_order_relaxed); }

    // A block for an arena: a rest given back (below) of at least `least` bytes where there is
    // one, else `want` bytes as `allocate` gives them. Its size with it.
    std::pair<void*, std::size_t> take_block(std::size_t least, std::size_t want);
    // Takes back [from, end), the whole pages at the end of a block of the room that its arena
    // will not fill, for the next block asked: rests left empty would use the room up. False
    // where the block is not of the room (then it stays with its arena).
    bool take_rest(char* from, char* end) noexcept;
    std::size_t page() const { return page_; }

private:
    void* do_allocate(std::size_t n, std::size_t align) override {
        count(n);
        try {
            if (n >= system_block) {
                if (void* p = from_room(n)) return p;
                return brivok_base::system_pages(n);
            }
            return std::pmr::new_delete_resource()->allocate(n, align);
        } catch (...) {
            used_.fetch_sub(n, std::memory_order_relaxed);
            throw;
        }
    }
    void do_deallocate(void* p, std::size_t n, std::size_t align) override {
        used_.fetch_sub(n, std::memory_order_relaxed);
        // A block of the room cut short by `take_rest` may be smaller than any it handed out.
        if (n >= system_block || in_room(p)) return brivok_base::free_system_pages(p, n);
        std::pmr::new_delete_resource()->deallocate(p, n, align);
    }
    bool do_is_equal(const std::pmr::memory_resource& o) const noexcept override { return this == &o; }
    // Counts `n` bytes more, or throws ArenaFull where that would pass the limit.
    void count(std::size_t n) {
        const std::uint64_t was = used_.fetch_add(n, std::memory_order_relaxed);
        if (n > limit_ || was > limit_ - n) {
            used_.fetch_sub(n, std::memory_order_relaxed);
            throw ArenaFull{};
        }
    }
    // The next whole pages of the room for `n` bytes; null once it cannot hold them.
    void* from_room(std::size_t n) noexcept;
    bool in_room(const void* p) const noexcept {
        const auto* c = static_cast<const char*>(p);
        return room_ && c >= room_ && c < room_ + room_size_;
    }

    std::uint64_t limit_;
    std::atomic<std::uint64_t> used_ = 0;
    char* room_ = nullptr;
    std::size_t room_size_ = 0, page_ = 0;
    std::atomic<std::size_t> room_taken_ = 0;
    std::mutex rests_guard_;
    std::vector<std::pair<char*, std::size_t>> rests_;  // given back by `take_rest`, not yet taken
};

// Growing buffers drawn from a source, the first of `first` bytes, each half again as large as
// the one before, freed together when it ends; what is handed out is never freed alone.
class ArenaMemory final : public std::pmr::memory_resource {
public:
    ArenaMemory(std::size_t first, LimitedResource* source) : next_(first), source_(source) {}
    ~ArenaMemory() override;
    ArenaMemory(const ArenaMemory&) = delete;
    ArenaMemory& operator=(const ArenaMemory&) = delete;
    // The part of the last buffer not handed out goes back to the source where it takes it (see
    // `LimitedResource::take_rest`); what is asked for later comes from a buffer after it.
    void give_back_rest() noexcept;
    // The last buffer's bytes not handed out so far, [first, second); both null before any.
    std::pair<char*, char*> rest() const noexcept { return {free_, end_}; }
    // Counts those bytes as handed out: what is asked for later comes from a buffer after it.
    void hand_out_rest() noexcept { free_ = end_; }

private:
    void* do_allocate(std::size_t n, std::size_t align) override;
    void do_deallocate(void*, std::size_t, std::size_t) override {}
    bool do_is_equal(const std::pmr::memory_resource& o) const noexcept override { return this == &o; }
    void* fit(std::size_t n, std::size_t align) noexcept;
    // Makes the last buffer's pages present a step past what is handed out.
    void make_present() noexcept;

    struct Buffer {
        void* at;
        std::size_t size;
    };
    std::vector<Buffer> buffers_;
    char* free_ = nullptr;  // the last buffer's bytes not handed out: [free_, end_)
    char* end_ = nullptr;
    char* present_ = nullptr;  // the last buffer's pages are present up to here
    std::size_t next_;
    LimitedResource* source_;
};

// Where the records of one read come from: growing buffers, the first of `first` bytes, freed
// when the last record goes.
struct Arena {
    explicit Arena(std::uint64_t limit = UINT64_MAX) : Arena(std::make_shared<LimitedResource>(limit)) {}
    explicit Arena(std::shared_ptr<LimitedResource> source, std::size_t first = std::size_t{1} << 16)
        : upstream(std::move(source)), memory(first, upstream.get()) {}
    std::shared_ptr<LimitedResource> upstream;
    ArenaMemory memory;

    // The allocators held by records' control blocks (see `ArenaAllocator`), and while any is,
    // the arena's own keeping alive: a record's control block then holds one pointer to its
    // arena, not a shared pointer of its own.
    std::atomic<std::size_t> holders = 0;
    std::mutex keeping;
    std::shared_ptr<Arena> self;
};

// The end of the arena's own keeping, once its last holder went (out of line: rare, and the
// allocators' copies that come and go at every record stay small enough to be inlined).
void end_keeping(Arena* arena) noexcept;

// Takes `n` holders off `arena`'s count; the last one's going ends the arena's own keeping.
inline void drop_holders(Arena* arena, std::size_t n) noexcept {
    if (arena->holders.fetch_sub(n, std::memory_order_acq_rel) == n) end_keeping(arena);
}

// While one is held on a thread, the changes that thread makes to arenas' holder counts wait for
// its end and are then made once an arena: threads letting records go side by side would
// otherwise write the counts of the same few arenas at every record, each a line they all fight
// over. Only around letting records go: there every allocator the thread copies is one of a
// record it lets go itself, so a count raised late cannot let the arena end early, and one
// lowered late only keeps it a little longer.
class HoldersLater {
public:
    HoldersLater() noexcept : outer_(current_) { current_ = this; }
    ~HoldersLater() {
        current_ = outer_;
        for (std::size_t i = 0; i < used_; ++i) {
            const auto [arena, delta] = changes_[i];
            if (delta > 0) arena->holders.fetch_add(static_cast<std::size_t>(delta), std::memory_order_relaxed);
            else if (delta < 0) drop_holders(arena, static_cast<std::size_t>(-delta));
        }
    }
    HoldersLater(const HoldersLater&) = delete;
    HoldersLater& operator=(const HoldersLater&) = delete;

    // Takes the change for later where one is held on this thread. False where none is, or it
    // has no room for another arena: the caller then makes the change itself, as it does for
    // every change of that arena from then on, since an arena's changes never start waiting
    // midway.
    static bool take(Arena* arena, std::ptrdiff_t delta) noexcept {
        HoldersLater* h = current_;
        if (!h) return false;
        for (std::size_t i = h->used_; i-- > 0;) {
            if (h->changes_[i].arena == arena) {
                h->changes_[i].delta += delta;
                return true;
            }
        }
        if (h->used_ == h->changes_.size()) return false;
        h->changes_[h->used_++] = {arena, delta};
        return true;
    }

private:
    struct Change {
        Arena* arena;
        std::ptrdiff_t delta;
    };
    // A piece of records let go comes from a few arenas: those read near each other.
    std::array<Change, 16> changes_{};
    std::size_t used_ = 0;
    HoldersLater* outer_;
    static inline thread_local HoldersLater* current_ = nullptr;
};

// An allocator drawing from an arena and keeping it alive for as long as it is held (by a
// record's control block, so the arena outlives the record's values).
template <class T>
struct ArenaAllocator {
    using value_type = T;
    Arena* arena;

    explicit ArenaAllocator(const std::shared_ptr<Arena>& a) : arena(a.get()) {
        if (arena->holders.fetch_add(1, std::memory_order_relaxed) == 0) {
            // The first holder, or the first since the last went (whose keeping may not have
            // been let go yet: then it stays).
            std::lock_guard lock(arena->keeping);
            if (!arena->self) arena->self = a;
        }
    }
    ArenaAllocator(const ArenaAllocator& o) noexcept : arena(o.arena) { hold(); }
    template <class U>
    ArenaAllocator(const ArenaAllocator<U>& o) noexcept : arena(o.arena) {
        hold();
    }
    ArenaAllocator& operator=(const ArenaAllocator&) = delete;
    ~ArenaAllocator() {
        if (!HoldersLater::take(arena, -1)) drop_holders(arena, 1);
    }

    T* allocate(std::size_t n) { return static_cast<T*>(arena->memory.allocate(n * sizeof(T), alignof(T))); }
    void deallocate(T*, std::size_t) noexcept {}
    template <class U>
    bool operator==(const ArenaAllocator<U>& o) const { return arena == o.arena; }

private:
    // Another holder beside one that keeps the arena already.
    void hold() noexcept {
        if (!HoldersLater::take(arena, 1)) arena->holders.fetch_add(1, std::memory_order_relaxed);
    }
};

struct ObjectContext {
    Release release = Release::AC1015;
    const std::vector<Class>* classes = nullptr;
    std::vector<const Schema*> class_schemas;  // by type - 500, looked up once per file
    std::shared_ptr<const ObjectBytes> buffer;  // the object data, for raw records
    std::shared_ptr<Arena> arena = std::make_shared<Arena>();
};

enum class Outcome : std::uint8_t {
    Decoded,  // `rec` holds the record (a proxy for a type without a field program)
    Misread,  // the program did not end where the streams end: `rec` holds the record as a proxy
};

struct Decoded {
    Outcome outcome = Outcome::Decoded;
    std::shared_ptr<Record> rec;
    std::shared_ptr<Record> misread;  // what the program read before the streams disagreed
    std::uint16_t type = 0;
    std::uint64_t size = 0;  // the bytes of the object, its size and CRC included
    std::string_view name;  // the type's DXF or class name (static, or the file's class list)
    std::string detail;  // for a misread: which stream ended where
};

// Decodes the object at `offset` of `objects`, whose object map entry says `handle`. Fails only
// for a damaged frame (bounds, CRC, a handle that differs from the map's).
std::expected<Decoded, std::string> decode_object(std::uint64_t offset, std::uint64_t handle,
                                                  const ObjectContext& ctx);

// What can still be told of an object that `decode_object` refused: its type's name as its frame
// stores it ("" when even that cannot be read) and whether its CRC fails.
struct Refused {
    std::string_view type;
    bool checksum = false;
};
Refused refused_object(std::uint64_t offset, const ObjectContext& ctx);

// An object found where the object map does not tell (a file cut short): the handle its frame
// holds and where the next object begins, when its size, CRC and type hold.
struct Frame {
    std::uint64_t handle = 0;
    std::uint64_t next = 0;
};
std::optional<Frame> frame_at(std::uint64_t offset, const ObjectContext& ctx);

// The DXF name of a fixed DWG type, "" when the number is not a known one.
std::string_view fixed_type_name(std::uint16_t type);
bool fixed_type_is_entity(std::uint16_t type);

// The ACI number of an R2004+ colour: the method byte of its RGB word says ByLayer (0xC0),
// ByBlock (0xC1) or an index in the low byte (0xC3); otherwise the stored index stands.
std::int16_t cmc_index(std::int16_t index, std::uint32_t rgb);

// A CMC colour held as one integer: the ACI number in the low 16 bits (signed); a true colour
// adds its RGB in bits 16-39, flagged by bit 48.
std::int64_t cmc_pack(std::int16_t aci, std::optional<std::uint32_t> rgb);
std::int16_t cmc_aci(std::int64_t packed);
std::optional<std::uint32_t> cmc_rgb(std::int64_t packed);

// DWG lineweight index to the DXF 370 value, and back (the nearest weight for values between).
std::int16_t lineweight_from_index(std::uint8_t index);
std::uint8_t lineweight_to_index(std::int16_t dxf);

class TextOut;

// What encoding a record needs beyond the record itself.
struct EncodeContext {
    Release release = Release::AC1015;
    const TextOut* text_out = nullptr;
    // For tests: the bit (from the start of the data) where each field began.
    std::vector<std::pair<std::uint64_t, std::string>>* trace = nullptr;
    // The document's classes: a record kept whole may go under its class to another release.
    const std::vector<Class>* classes = nullptr;
};

// The handle codes of the common data: real files store owners, reactors and entity links as
// soft pointers and the layer and other styles as hard pointers; the reader keeps only the
// values, so the writer picks these.
inline constexpr std::uint8_t owner_code = 4, reactor_code = 4, xdict_code = 3, link_code = 4,
                              style_code = 5;

// Appends the record as one object of the object data: its size, its bits and its CRC.
void encode_object(const Record& rec, const EncodeContext& ctx, std::vector<std::uint8_t>& out);

// The same for many records: the streams' memory is kept from one record to the next.
class ObjectEncoder {
public:
    ObjectEncoder();
    ~ObjectEncoder();
    ObjectEncoder(const ObjectEncoder&) = delete;
    ObjectEncoder& operator=(const ObjectEncoder&) = delete;

    void encode(const Record& rec, const EncodeContext& ctx, std::vector<std::uint8_t>& out);

private:
    struct Streams;
    std::unique_ptr<Streams> s_;
};

}  // namespace brivok_dwg::internal
