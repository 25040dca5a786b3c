/*
 * Turns drawing objects into bytes and back, and supplies the memory that decoded records live in.
 * An object is framed by its size and a checksum; between them lie data, strings and handles, in
 * an order that depends on the release. ObjectEncoder::encode fills separate streams for these and
 * joins them, while decode_object opens readers at the matching places of the frame, so a change
 * to the field order in one needs the same change in the other. A record that its schema cannot
 * read is read again as a proxy. ArenaMemory cuts allocations from blocks that LimitedResource
 * hands out and can return the unused tail of its last one.
 */
#include "dwg/internal/objects.hpp"

#include <array>
#include <cstdlib>
#include <cstring>

#include <fmt/format.h>

#include "dwg/error.hpp"
#include "dwg/internal/bit_writer.hpp"
#include "dwg/internal/bits.hpp"
#include "dwg/internal/crc.hpp"
#include "dwg/internal/proxy.hpp"
#include "dwg/internal/schema.hpp"

#if defined(__linux__)
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace brivok_dwg::internal {

// Reserves one stretch of addresses that from_room later cuts into blocks. With no room asked for,
// or where the mapping fails, room_ is left unset and from_room answers null.
LimitedResource::LimitedResource(std::uint64_t limit, std::size_t room) : limit_(limit) {
#if defined(__linux__)
    const long page = ::sysconf(_SC_PAGESIZE);
    if (room == 0 || page <= 0) return;
    page_ = static_cast<std::size_t>(page);
    // Rounded up to whole pages: with 4096-byte pages, 10000 becomes 12288.
    room = (room + page_ - 1) / page_ * page_;
    // Addresses only: the pages come as the blocks are filled, and those never filled cost nothing.
    void* p = ::mmap(nullptr, room, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (p == MAP_FAILED) return;  // the blocks then come one by one
    room_ = static_cast<char*>(p);
    room_size_ = room;
#else
    (void)room;
#endif
}

LimitedResource::~LimitedResource() {
#if defined(__linux__)
    // The blocks handed out have gone back already, each as it was freed; the rests given back
    // and not taken again, and the room never handed out, are left.
    const std::size_t taken = room_taken_.load(std::memory_order_relaxed);
    // from_room moves room_taken_ by whole pages, so this address lies on a page boundary, as
    // munmap requires.
    if (room_ && taken < room_size_) (void)::munmap(room_ + taken, room_size_ - taken);
    // A rest starts on a page boundary because give_back_rest rounds its start up. munmap releases
    // whole pages, so a length that ends inside a page still covers that page.
    for (const auto& [p, n] : rests_) (void)::munmap(p, n);
#endif
}

// Hands out a block of at least `least` bytes and tells its true size. A rest given back earlier
// is preferred, the newest first, and may be smaller than `want`; otherwise `want` bytes are
// allocated. The caller must go by the returned size.
std::pair<void*, std::size_t> LimitedResource::take_block(std::size_t least, std::size_t want) {
    if (room_) {
        const std::scoped_lock lock(rests_guard_);
        for (std::size_t k = rests_.size(); k-- > 0;) {
            const auto [p, n] = rests_[k];
            if (n < least) continue;
            // Comes before the rest is taken off the list, so that an exception here would leave
            // the list whole. take_rest took these bytes off used_ when they came back.
            count(n);
            // The last entry fills the gap, which spares shifting the others; the order of the
            // list carries no meaning beyond which rest is tried first.
            rests_[k] = rests_.back();
            rests_.pop_back();
            return {p, n};
        }
    }
    return {allocate(want, alignof(std::max_align_t)), want};
}

// Takes over the bytes from `from` to `end`. On false nothing has changed and they still belong to
// the caller: the range is empty, lies outside the room, or the list could not grow.
bool LimitedResource::take_rest(char* from, char* end) noexcept {
    if (end <= from || !in_room(from)) return false;
    try {
        const std::scoped_lock lock(rests_guard_);
        rests_.emplace_back(from, static_cast<std::size_t>(end - from));
    } catch (...) {
        return false;
    }
    // Lowered only once the list holds the rest, so a failed call leaves the count as it was.
    used_.fetch_sub(static_cast<std::size_t>(end - from), std::memory_order_relaxed);
    return true;
}

// Drops the arena's reference to itself once no holder is left; with holders remaining it does
// nothing. The mutex is a member of the arena, so the reference is moved out under the lock and
// released after it: otherwise the arena could be destroyed with its own mutex still held.
void end_keeping(Arena* arena) noexcept {
    std::shared_ptr<Arena> last;
    {
        std::lock_guard lock(arena->keeping);
        if (arena->holders.load(std::memory_order_relaxed) == 0) last = std::move(arena->self);
    }
    // `last` may end the arena, after its lock is left.
}

ArenaMemory::~ArenaMemory() {
    // The size is the one recorded now, which give_back_rest may have shortened, so a tail already
    // given back is not freed a second time.
    for (const Buffer& b : buffers_) source_->deallocate(b.at, b.size, alignof(std::max_align_t));
}

// Cuts n bytes from the current buffer, or returns null and changes nothing when there is no
// buffer or too little is left.
void* ArenaMemory::fit(std::size_t n, std::size_t align) noexcept {
    if (!free_) return nullptr;
    // Rounds the address up to the alignment: 1001 with an alignment of 8 becomes 1008.
    const auto at = (reinterpret_cast<std::uintptr_t>(free_) + align - 1) / align * align;
    // Rounding may already have passed the end, so that is tested first; the subtraction after it
    // then cannot wrap, and a huge n is compared without being added to an address.
    if (at > reinterpret_cast<std::uintptr_t>(end_) || n > reinterpret_cast<std::uintptr_t>(end_) - at) return nullptr;
    free_ = reinterpret_cast<char*>(at + n);
    if (free_ > present_) make_present();
    return reinterpret_cast<void*>(at);
}

// Moves present_ ahead of free_, so that many small allocations pass before the next call is
// needed.
void ArenaMemory::make_present() noexcept {
    // A step at a time in one call: a fault for each page as the records first wrote it took a
    // quarter of a large file's decoding. Larger steps were slower, their pages cleared long
    // before they were filled.
    constexpr std::ptrdiff_t step = std::ptrdiff_t{64} << 10;
    // Stops at the end of the buffer: with 100 KiB left beyond free_ it goes 64 KiB further, with
    // 40 KiB left it goes to end_.
    char* to = end_ - free_ > step ? free_ + step : end_;
    brivok_base::populate_pages_here(present_, static_cast<std::size_t>(to - present_));
    present_ = to;
}

// Tries the current buffer, then opens a new one. What was left of the old buffer is not used
// again, since free_ and end_ describe one buffer only.
void* ArenaMemory::do_allocate(std::size_t n, std::size_t align) {
    if (void* p = fit(n, align)) return p;
    // An ask no buffer could hold: counts of a damaged file.
    if (n > SIZE_MAX - align) throw ArenaFull{};
    // Done before the block is taken: push_back then needs no memory and cannot throw, which would
    // lose a block that no list names yet.
    buffers_.reserve(buffers_.size() + 1);
    // Alignment can cost up to align - 1 bytes, so with this much the last call to fit succeeds
    // wherever the block starts.
    const std::size_t least = n + align;
    const std::size_t want = std::max(next_, least);
    const auto [at, size] = source_->take_block(least, want);
    buffers_.push_back({at, size});
    // Grown from the last size planned, not from a large ask.
    next_ += next_ / 2;
    free_ = static_cast<char*>(at);
    end_ = free_ + size;
    present_ = free_;
    return fit(n, align);
}

// Returns the whole pages behind the last allocation. With 4096-byte pages and free_ 5000 bytes
// into a page-aligned buffer, the first 8192 bytes are kept and the rest goes back. If the source
// refuses, nothing changes.
void ArenaMemory::give_back_rest() noexcept {
    if (buffers_.empty() || source_->page() == 0) return;
    Buffer& last = buffers_.back();
    const std::size_t page = source_->page();
    auto* from = reinterpret_cast<char*>((reinterpret_cast<std::uintptr_t>(free_) + page - 1) / page * page);
    if (from >= end_ || !source_->take_rest(from, end_)) return;
    // Must follow a successful take_rest: the destructor frees by this size, and the tail now
    // belongs to the source. A buffer with nothing in it shrinks to zero and is dropped from the
    // list.
    last.size = static_cast<std::size_t>(from - static_cast<char*>(last.at));
    if (last.size == 0) buffers_.pop_back();
    // Leaves the current buffer with no space, so the next ask for memory opens a new one and does
    // not write into pages that were given away.
    free_ = end_ = from;
}

// Advances room_taken_ without a lock, so several threads can take blocks at once. Null means that
// there is no room or that too little of it is left.
void* LimitedResource::from_room(std::size_t n) noexcept {
    if (!room_) return nullptr;
    // Whole pages, so that a block goes back without its neighbours' pages.
    const std::size_t whole = (n + page_ - 1) / page_ * page_;
    std::size_t at = room_taken_.load(std::memory_order_relaxed);
    do {
        // A failed exchange reloads `at`, so the test is repeated against what other threads have
        // taken meanwhile. It also keeps room_taken_ within room_size_, so the subtraction does
        // not wrap.
        if (whole > room_size_ - at) return nullptr;
    } while (!room_taken_.compare_exchange_weak(at, at + whole, std::memory_order_relaxed));
    return room_ + at;
}

namespace {

struct FixedType {
    std::uint16_t type;
    std::string_view name;
    bool entity;
};

// Numbers not listed, such as 9, 54 and 83 to 497, have no entry and are found as null. Numbers
// from 500 up belong to the file's classes and must not be added here.
constexpr FixedType fixed_types[] = {
    {1, "TEXT", true}, {2, "ATTRIB", true}, {3, "ATTDEF", true}, {4, "BLOCK", true},
    {5, "ENDBLK", true}, {6, "SEQEND", true}, {7, "INSERT", true}, {8, "MINSERT", true},
    {10, "VERTEX_2D", true}, {11, "VERTEX_3D", true}, {12, "VERTEX_MESH", true},
    {13, "VERTEX_PFACE", true}, {14, "VERTEX_PFACE_FACE", true}, {15, "POLYLINE_2D", true},
    {16, "POLYLINE_3D", true}, {17, "ARC", true}, {18, "CIRCLE", true}, {19, "LINE", true},
    {20, "DIMENSION_ORDINATE", true}, {21, "DIMENSION_LINEAR", true},
    {22, "DIMENSION_ALIGNED", true}, {23, "DIMENSION_ANG3PT", true},
    {24, "DIMENSION_ANG2LN", true}, {25, "DIMENSION_RADIUS", true},
    {26, "DIMENSION_DIAMETER", true}, {27, "POINT", true}, {28, "3DFACE", true},
    {29, "POLYLINE_PFACE", true}, {30, "POLYLINE_MESH", true}, {31, "SOLID", true},
    {32, "TRACE", true}, {33, "SHAPE", true}, {34, "VIEWPORT", true}, {35, "ELLIPSE", true},
    {36, "SPLINE", true}, {37, "REGION", true}, {38, "3DSOLID", true}, {39, "BODY", true},
    {40, "RAY", true}, {41, "XLINE", true}, {42, "DICTIONARY", false}, {43, "OLEFRAME", true},
    {44, "MTEXT", true}, {45, "LEADER", true}, {46, "TOLERANCE", true}, {47, "MLINE", true},
    {48, "BLOCK_CONTROL", false}, {49, "BLOCK_HEADER", false}, {50, "LAYER_CONTROL", false},
    {51, "LAYER", false}, {52, "STYLE_CONTROL", false}, {53, "STYLE", false},
    {56, "LTYPE_CONTROL", false}, {57, "LTYPE", false}, {60, "VIEW_CONTROL", false},
    {61, "VIEW", false}, {62, "UCS_CONTROL", false}, {63, "UCS", false},
    {64, "VPORT_CONTROL", false}, {65, "VPORT", false}, {66, "APPID_CONTROL", false},
    {67, "APPID", false}, {68, "DIMSTYLE_CONTROL", false}, {69, "DIMSTYLE", false},
    {70, "VP_ENT_HDR_CONTROL", false}, {71, "VP_ENT_HDR", false}, {72, "GROUP", false},
    {73, "MLINESTYLE", false}, {74, "OLE2FRAME", true}, {75, "DUMMY", false},
    {76, "LONG_TRANSACTION", false}, {77, "LWPOLYLINE", true}, {78, "HATCH", true},
    {79, "XRECORD", false}, {80, "ACDBPLACEHOLDER", false}, {81, "VBA_PROJECT", false},
    {82, "LAYOUT", false}, {498, "ACAD_PROXY_ENTITY", true}, {499, "ACAD_PROXY_OBJECT", false},
};

const FixedType* find_fixed(std::uint16_t type) {
    static const auto table = [] {
        // Indexed by type number, so its size must exceed the largest one listed, 499. It is
        // filled once, on the first call.
        std::array<const FixedType*, 500> t{};
        for (const auto& f : fixed_types) t[f.type] = &f;
        return t;
    }();
    return type < table.size() ? table[type] : nullptr;
}

// Reads blocks of size, application handle and bytes until a size of zero. `ok` is cleared only
// for a block longer than the data left; when the reader itself fails, the loop just ends, so the
// caller has to test d.ok() as well.
void read_eed(BitReader& d, Record& rec, bool& ok) {
    for (;;) {
        std::uint16_t size = d.BS();
        if (size == 0 || !d.ok()) return;
        Eed e;
        e.app = d.H().value;
        // Tested before the bytes are fetched, so a damaged size does not lead to reading past the
        // stream. The size is in bytes, remaining() in bits.
        if (size > d.remaining() / 8) {
            ok = false;
            return;
        }
        e.data = d.bytes(size);
        rec.common.eed.push_back(std::move(e));
    }
}

// The R2004+ entity colour: an index with flags telling what follows.
void read_entity_color(BitReader& d, Common& c, bool& has_book) {
    std::uint16_t v = d.BS();
    // Nine bits hold the index, enough for 256. A value of 0x8007 means index 7 with a colour
    // value following.
    c.color.index = static_cast<std::int16_t>(v & 0x1FF);
    if (v & 0x8000) {
        std::uint32_t rgb = d.BL();
        // 0xC2 in the top byte marks a true colour: 0xC2FF0000 gives 0xFF0000. Other top bytes can
        // only change the index.
        if ((rgb >> 24) == 0xC2) c.color.set_rgb(rgb & 0xFFFFFF);
        else c.color.index = cmc_index(c.color.index, rgb);
    }
    if (v & 0x2000) {
        std::uint32_t t = d.BL();
        // The top byte says how: 0 ByLayer (the default, not kept), 1 ByBlock, 2 by value.
        if (t >> 24) c.color.set_transparency(static_cast<std::int32_t>(t));
    }
    // The book's handle lies in the handle stream, behind other handles, so the caller gets a flag
    // and reads it in its turn.
    has_book = (v & 0x4000) != 0;
}

}  // namespace

std::string_view fixed_type_name(std::uint16_t type) {
    auto f = find_fixed(type);
    return f ? f->name : std::string_view();
}

bool fixed_type_is_entity(std::uint16_t type) {
    auto f = find_fixed(type);
    return f && f->entity;
}

// Derives the index from the top byte of a colour value: 256 is ByLayer, 0 is ByBlock, and
// 0xC3000005 gives 5. With other top bytes, 0xC2 among them, the given index stands.
std::int16_t cmc_index(std::int16_t index, std::uint32_t rgb) {
    switch (rgb >> 24) {
        case 0xC0: return 256;
        case 0xC1: return 0;
        case 0xC3: return static_cast<std::int16_t>(rgb & 0xFF);
        default: return index;
    }
}

// Packs both into one integer: the index in bits 0 to 15, the colour in bits 16 to 39, and bit 48
// set when there is a colour, which tells black from none. Index 7 with 0x0000FF gives
// 0x1000000FF0007.
std::int64_t cmc_pack(std::int16_t aci, std::optional<std::uint32_t> rgb) {
    // Made unsigned first, or a negative index would spread ones over the colour and its flag.
    // cmc_aci casts back, so -2 is stored as 0xFFFE and returns as -2.
    std::int64_t v = static_cast<std::uint16_t>(aci);
    if (rgb) v |= static_cast<std::int64_t>(*rgb & 0xFFFFFF) << 16 | std::int64_t{1} << 48;
    return v;
}
std::int16_t cmc_aci(std::int64_t v) { return static_cast<std::int16_t>(v & 0xFFFF); }
std::optional<std::uint32_t> cmc_rgb(std::int64_t v) {
    if (!(v >> 48 & 1)) return std::nullopt;
    return static_cast<std::uint32_t>(v >> 16 & 0xFFFFFF);
}

// Gives the weight in hundredths of a millimetre: index 7 is 25. Negative results are the special
// weights, -1 ByLayer, -2 ByBlock and -3 the default; an index above 31 gives -1 too.
std::int16_t lineweight_from_index(std::uint8_t i) {
    static constexpr std::int16_t weights[24] = {0,  5,  9,  13, 15, 18,  20,  25,  30,  35,  40,  50,
                                                 53, 60, 70, 80, 90, 100, 106, 120, 140, 158, 200, 211};
    if (i < 24) return weights[i];
    if (i == 30) return -2;
    if (i == 31) return -3;
    return -1;  // 29 is ByLayer; the unused 24-28 are read as ByLayer as well
}

// The reverse of lineweight_from_index, whose table must stay the same as this one. A weight
// between two entries goes to the nearer, and on a tie to the smaller: 7 lies as far from 5 as
// from 9 and gives index 1.
std::uint8_t lineweight_to_index(std::int16_t w) {
    static constexpr std::int16_t weights[24] = {0,  5,  9,  13, 15, 18,  20,  25,  30,  35,  40,  50,
                                                 53, 60, 70, 80, 90, 100, 106, 120, 140, 158, 200, 211};
    // Every entity asks, so the weights up to the largest are looked up in a table.
    static constexpr auto nearest = [] {
        std::array<std::uint8_t, 212> t{};
        for (int v = 0; v < 212; ++v) {
            std::uint8_t best = 0;
            for (std::uint8_t i = 1; i < 24; ++i)
                if ((weights[i] > v ? weights[i] - v : v - weights[i]) <
                    (weights[best] > v ? weights[best] - v : v - weights[best]))
                    best = i;
            t[static_cast<std::size_t>(v)] = best;
        }
        return t;
    }();
    // These come before the table lookup, which holds only 0 to 211. Other negative weights become
    // ByLayer, and weights above 211 take the last index.
    if (w == -2) return 30;
    if (w == -3) return 31;
    if (w < 0) return 29;
    if (w > 211) return 23;
    return nearest[static_cast<std::size_t>(w)];
}

namespace {

// The size of the extended-data item at `at` (its code byte included), or none where it cannot
// be framed: texts are UTF-16 from R2007, code-page bytes with the code page number before.
std::optional<std::size_t> eed_item_size(std::span<const std::uint8_t> p, std::size_t at, bool unicode) {
    // `at` must lie inside `p`: the code byte is read without a further test.
    const std::size_t left = p.size() - at;
    std::size_t n = 0;
    switch (p[at]) {
        case 0:
            // A count of 5 makes 13 bytes here, a code byte, two for the count and ten of text,
            // and 9 bytes in the older form. SIZE_MAX stands for an item too short to hold its own
            // length and fails the test at the end.
            if (unicode) n = left >= 3 ? 3 + 2 * std::size_t{le16(p.data() + at + 1)} : SIZE_MAX;
            else n = left >= 4 ? 4 + std::size_t{p[at + 1]} : SIZE_MAX;
            break;
        case 2: n = 2; break;
        case 3: case 5: n = 9; break;
        case 4: n = left >= 2 ? 2 + std::size_t{p[at + 1]} : SIZE_MAX; break;
        case 10: case 11: case 12: case 13: n = 25; break;
        case 40: case 41: case 42: n = 9; break;
        case 70: n = 3; break;
        case 71: n = 5; break;
        default: return std::nullopt;
    }
    // Also catches an item whose stated length runs past the data.
    if (n > left) return std::nullopt;
    return n;
}

// One application's data as blocks of at most 32767 bytes, the most a block's size holds: a
// larger one (a table's extra data, a table style's cell styles) is cut between items, each
// piece under the same application, and the reader joins them again.
void write_eed(BitWriter& d, const Common& c, Release r) {
    constexpr std::size_t most = 0x7FFF;
    // Writes one block in the order read_eed takes it. The size counts the bytes alone, not the
    // handle.
    auto block = [&](std::uint64_t app, std::span<const std::uint8_t> bytes) {
        d.BS(static_cast<std::uint16_t>(bytes.size()));
        d.H(5, app);
        d.bytes(bytes);
    };
    for (const Eed& e : c.eed) {
        // A block of size zero would be read as the end of the list and hide the blocks after it.
        if (e.data.empty()) continue;
        const std::span<const std::uint8_t> p(e.data);
        if (p.size() <= most) {
            block(e.app, p);
            continue;
        }
        // Framed first, so that data that cannot be framed is left out whole, as before.
        std::vector<std::size_t> cuts{0};
        bool framed = true;
        // `at` is the start of the current item, `from` the start of the current piece.
        for (std::size_t at = 0, from = 0; at < p.size();) {
            const auto n = eed_item_size(p, at, r >= Release::AC1021);
            if (!n || *n > most) {
                framed = false;
                break;
            }
            // The item that would overflow the piece begins the next one: after 32000 bytes, an
            // item of 1000 is cut off before it. As no item exceeds `most`, a piece is never
            // empty.
            if (at + *n - from > most) {
                cuts.push_back(at);
                from = at;
            }
            at += *n;
        }
        if (!framed) continue;
        cuts.push_back(p.size());
        for (std::size_t k = 0; k + 1 < cuts.size(); ++k) block(e.app, p.subspan(cuts[k], cuts[k + 1] - cuts[k]));
    }
    // Ends the list, and must be written even when there are no blocks.
    d.BS(0);
}

// The counterpart of read_entity_color. Releases before AC1018 store the bare index, so true
// colour, transparency and book are not written for them.
void write_entity_color(BitWriter& d, const Common& c, Release r) {
    if (r < Release::AC1018) {
        d.BS(static_cast<std::uint16_t>(c.color.index));
        return;
    }
    std::uint16_t v = static_cast<std::uint16_t>(c.color.index) & 0x1FF;
    const auto rgb = c.color.rgb();
    const auto transparency = c.color.transparency();
    if (rgb) v |= 0x8000;
    if (transparency) v |= 0x2000;
    // Only announces the handle; encode writes it into the handle stream under the same condition.
    if (c.color_book()) v |= 0x4000;
    d.BS(v);
    if (rgb) d.BL(0xC2000000u | (*rgb & 0xFFFFFF));
    if (transparency) d.BL(static_cast<std::uint32_t>(*transparency));
}

}  // namespace

// Kept apart while writing because strings and handles are produced along with the data but must
// follow it, and the data's length is known only at the end.
struct ObjectEncoder::Streams {
    BitWriter d, str, hdl;
};

ObjectEncoder::ObjectEncoder() : s_(std::make_unique<Streams>()) {}
ObjectEncoder::~ObjectEncoder() = default;

void encode_object(const Record& rec, const EncodeContext& ctx, std::vector<std::uint8_t>& out) {
    ObjectEncoder().encode(rec, ctx, out);
}

// Appends one framed object to `out`, leaving what is there. The streams are members, so each call
// clears them first, and one encoder cannot serve two calls at the same time.
void ObjectEncoder::encode(const Record& rec, const EncodeContext& ctx, std::vector<std::uint8_t>& out) {
    const Release r = ctx.release;
    const Common& c = rec.common;
    BitWriter &d = s_->d, &str = s_->str, &hdl = s_->hdl;
    d.clear();
    str.clear();
    hdl.clear();
    // A proxy may have to be written under another type number than the one it was read with, so
    // `type` and not rec.type goes into the stream and to the fields.
    const std::uint16_t type = rec.schema && is_proxy(rec) ? proxy_write_type(rec, r, ctx.classes) : rec.type;
    if (r >= Release::AC1024) d.OT(type);
    else d.BS(type);
    // Positions count from the type's first bit, which is also where the decoder counts the bit
    // size from.
    std::uint64_t size_at = d.pos();
    if (r < Release::AC1024) d.RL(0);  // the bit size, patched below
    d.H(0, c.handle);
    write_eed(d, c, r);
    if (rec.entity) {
        if (c.graphics && !c.graphics->empty()) {
            d.B(true);
            if (r >= Release::AC1024) d.BLL(c.graphics->size());
            else d.RL(static_cast<std::uint32_t>(c.graphics->size()));
            d.bytes(*c.graphics);
        } else {
            d.B(false);
        }
        // From here the flags and counts go to `d` and the handles they announce to `hdl`. The
        // reader relies on the flags alone to know which handles are present, so each condition
        // below must match its flag.
        d.BB(c.entmode);
        d.BL(static_cast<std::uint32_t>(c.reactors.size()));
        // The bit is set when the dictionary is missing. Earlier releases have no such bit, so for
        // them the handle is written below even when it is zero.
        if (r >= Release::AC1018) d.B(c.xdict == 0);
        if (r >= Release::AC1027) d.B(false);
        if (r <= Release::AC1015) d.B(c.nolinks);
        write_entity_color(d, c, r);
        d.BD(c.ltype_scale);
        d.BB(c.ltype_flags);
        d.BB(c.plotstyle_flags);
        if (r >= Release::AC1021) {
            d.BB(c.material_flags);
            d.RC(c.shadow);
        }
        // In the decoder each of these flags, when set, takes one more handle; none is written
        // here, so all three stay false.
        if (r >= Release::AC1024) {
            d.B(false);
            d.B(false);
            d.B(false);
        }
        d.BS(static_cast<std::uint16_t>(c.invisible));
        d.RC(lineweight_to_index(c.lineweight));

        // The owner is written out only in mode 0, and the reader looks for it only then.
        if (c.entmode == 0) hdl.H_near(owner_code, c.owner, c.handle);
        for (std::uint64_t h : c.reactors) hdl.H(reactor_code, h, c.handle);
        if (c.xdict || r < Release::AC1018) hdl.H(xdict_code, c.xdict, c.handle);
        if (r <= Release::AC1015 && !c.nolinks) {
            hdl.H_near(link_code, c.prev, c.handle);
            hdl.H_near(link_code, c.next, c.handle);
        }
        if (r >= Release::AC1018 && c.color_book()) hdl.H(style_code, c.color_book(), c.handle);
        hdl.H(style_code, c.layer, c.handle);
        // Of the four values the two bits can hold, only 3 means that a handle follows; the same
        // goes for material and plot style.
        if (c.ltype_flags == 3) hdl.H(style_code, c.ltype, c.handle);
        if (r >= Release::AC1021 && c.material_flags == 3) hdl.H(style_code, c.material(), c.handle);
        if (c.plotstyle_flags == 3) hdl.H(style_code, c.plotstyle(), c.handle);
    } else {
        d.BL(static_cast<std::uint32_t>(c.reactors.size()));
        if (r >= Release::AC1018) d.B(c.xdict == 0);
        if (r >= Release::AC1027) d.B(false);
        // Table entries and their control objects name their owner absolutely.
        bool table = rec.type >= 48 && rec.type <= 71;
        if (table) hdl.H(owner_code, c.owner, c.handle);
        else hdl.H_near(owner_code, c.owner, c.handle);
        for (std::uint64_t h : c.reactors) hdl.H(reactor_code, h, c.handle);
        if (c.xdict || r < Release::AC1018) hdl.H(xdict_code, c.xdict, c.handle);
    }
    if (rec.schema) {
        // Before AC1021 strings sit among the data, so the string pointer is simply `d`, and the
        // field code needs no case for it.
        WStreams s{&d, r >= Release::AC1021 ? &str : &d, &hdl, r, c.handle, ctx.text_out};
        s.type = type;
        s.root = rec.fields.data();
        s.common = &c;
        s.root_block = &rec.schema->block;
        s.trace = ctx.trace;
        if (ctx.trace) ctx.trace->emplace_back(d.pos(), "(fields)");
        const std::size_t held = rec.fields.size();
        s.root_count = held;
        // A record may hold fewer values than its schema has slots, as the decoder trims them, but
        // not fewer than `always`. With less than that, no fields are written.
        if (held >= rec.schema->block.names.size() || held >= rec.schema->always)
            encode_block(rec.schema->block, s, rec.fields.data(), held);
    }
    // The reader finds the strings backwards from the handles, so the order is strings, their
    // length in bits, then the flag bit, which is written even when there are none.
    if (r >= Release::AC1021) {
        std::uint64_t n = str.pos();
        d.append(str);
        if (n > 0) {
            if (n >= 0x8000) {
                // The low word comes last because the reader meets it first, and its top bit says
                // that a high word stands before it. 40000 bits are written as 1 and then 0x9C40:
                // 32768 and 7232.
                d.RS(static_cast<std::uint16_t>(n >> 15));
                d.RS(static_cast<std::uint16_t>((n & 0x7FFF) | 0x8000));
            } else {
                d.RS(static_cast<std::uint16_t>(n));
            }
        }
        d.B(n > 0);
    }
    std::uint64_t handles_at = d.pos();
    if (ctx.trace) ctx.trace->emplace_back(handles_at, "(handles)");
    // Done before the handles are appended, as the bit size covers data only.
    if (r < Release::AC1024) d.patch(size_at, __builtin_bswap32(static_cast<std::uint32_t>(handles_at)), 32);
    d.append(hdl);
    // The handle stream is padded to a whole byte with one bits.
    if (unsigned pad = (8 - d.pos() % 8) % 8) d.bits((1u << pad) - 1, pad);
    std::span<const std::uint8_t> body = d.whole_bytes();
    // Includes the padding, because the decoder counts this many bits back from the end of the
    // body to find the first handle.
    std::uint64_t handle_bits = body.size() * 8 - handles_at;

    // The size (MS) and the handle stream's size (UMC), byte-aligned, then the body and its CRC.
    std::size_t start = out.size();
    // Leaves space for the sizes and the checksum around the body; the last resize cuts off what
    // was not needed.
    out.resize(start + 18 + body.size());
    std::uint8_t* p = out.data() + start;
    // Fifteen bits to a word, the lowest first, with the top bit set while more follow. A body of
    // 40000 bytes gives the bytes 40 9C 01 00.
    for (auto v = static_cast<std::uint32_t>(body.size());;) {
        if (v > 0x7FFF) {
            std::uint16_t w = static_cast<std::uint16_t>((v & 0x7FFF) | 0x8000);
            *p++ = static_cast<std::uint8_t>(w);
            *p++ = static_cast<std::uint8_t>(w >> 8);
            v >>= 15;
            continue;
        }
        *p++ = static_cast<std::uint8_t>(v);
        *p++ = static_cast<std::uint8_t>(v >> 8);
        break;
    }
    if (r >= Release::AC1024) {
        std::uint64_t m = handle_bits;
        // Seven bits to a byte, the lowest first, in the same way: 300 becomes AC 02.
        while (m > 0x7F) {
            *p++ = static_cast<std::uint8_t>((m & 0x7F) | 0x80);
            m >>= 7;
        }
        *p++ = static_cast<std::uint8_t>(m);
    }
    std::memcpy(p, body.data(), body.size());
    p += body.size();
    // Covers the two sizes and the body from this object's start, not what `out` held before.
    std::uint16_t crc = crc16(crc16_seed, out.data() + start, static_cast<std::size_t>(p - (out.data() + start)));
    *p++ = static_cast<std::uint8_t>(crc);
    *p++ = static_cast<std::uint8_t>(crc >> 8);
    out.resize(static_cast<std::size_t>(p - out.data()));
}

// Finds out what it can about an object that may not decode: its type name and whether its
// checksum fails. It returns what it has so far as soon as something cannot be read, so an empty
// result means that even the frame does not fit.
Refused refused_object(std::uint64_t offset, const ObjectContext& ctx) {
    Refused out;
    std::span<const std::uint8_t> objs(*ctx.buffer);
    if (offset >= objs.size()) return out;
    BitReader head(objs.data(), objs.size(), offset * 8, objs.size() * 8ull);
    std::uint32_t size = head.MS();
    if (ctx.release >= Release::AC1024) head.UMC();
    if (!head.ok()) return out;
    const std::uint64_t start = head.pos() / 8;
    // Written with subtractions so that a large size cannot wrap; the 2 is for the checksum behind
    // the body.
    if (size > objs.size() - start || objs.size() - start - size < 2) return out;
    // True means a mismatch. The type is read all the same, as it may still be intact.
    out.checksum = crc16(crc16_seed, objs.data() + offset, start + size - offset) != le16(objs.data() + start + size);
    BitReader d(objs.data(), objs.size(), start * 8, (start + size) * 8);
    const std::uint16_t type = ctx.release >= Release::AC1024 ? d.OT() : d.BS();
    if (!d.ok()) return out;
    if (type >= 500) {
        // Class numbers start at 500, so type 503 is the class at index 3.
        if (ctx.classes && type - 500u < ctx.classes->size()) out.type = (*ctx.classes)[type - 500u].dxf;
    } else {
        out.type = fixed_type_name(type);
        // Where there is a schema, its name takes the place of the fixed one.
        if (const Schema* s = schema_for_type(type)) out.type = s->name;
    }
    return out;
}

// Tests whether an object starts at `offset`, with no handle known beforehand. Size, checksum,
// handle and type must all hold, since arbitrary bytes can pass one of these tests. The result is
// the handle and the offset just past the checksum.
std::optional<Frame> frame_at(std::uint64_t offset, const ObjectContext& ctx) {
    std::span<const std::uint8_t> objs(*ctx.buffer);
    if (offset + 4 > objs.size()) return std::nullopt;
    BitReader head(objs.data(), objs.size(), offset * 8, objs.size() * 8ull);
    const std::uint32_t size = head.MS();
    if (ctx.release >= Release::AC1024) head.UMC();
    if (!head.ok() || size < 4) return std::nullopt;
    const std::uint64_t start = head.pos() / 8;
    if (size > objs.size() - start || objs.size() - start - size < 2) return std::nullopt;
    if (crc16(crc16_seed, objs.data() + offset, start + size - offset) != le16(objs.data() + start + size))
        return std::nullopt;
    BitReader d(objs.data(), objs.size(), start * 8, (start + size) * 8);
    const std::uint16_t type = ctx.release >= Release::AC1024 ? d.OT() : d.BS();
    // The bit size stands between type and handle in these releases and has to be stepped over.
    if (ctx.release < Release::AC1024) d.RL();
    const std::uint64_t handle = d.H().value;
    if (!d.ok() || handle == 0) return std::nullopt;
    // A class number is checked against the classes when the file kept them.
    const bool known = type >= 500 ? !ctx.classes || ctx.classes->empty() || type - 500u < ctx.classes->size()
                                   : !fixed_type_name(type).empty();
    if (!known) return std::nullopt;
    return Frame{handle, start + size + 2};
}

// Decodes the object at `offset`, which must carry `handle`. An error is returned for a broken
// frame, a wrong checksum or a wrong handle. Otherwise the result may still lack a record: for a
// class number without a class, or when a misread object cannot be kept as a proxy either.
std::expected<Decoded, std::string> decode_object(std::uint64_t offset, std::uint64_t handle,
                                                  const ObjectContext& ctx) {
    const Release r = ctx.release;
    std::span<const std::uint8_t> objs(*ctx.buffer);
    auto damaged = [&] { return std::unexpected(err::damaged(fmt::format("object {:X}", handle))); };
    if (offset >= objs.size()) return damaged();
    BitReader head(objs.data(), objs.size(), offset * 8, objs.size() * 8ull);
    std::uint32_t size = head.MS();
    std::uint64_t handle_bits = 0;
    if (r >= Release::AC1024) handle_bits = head.UMC();
    if (!head.ok()) return damaged();
    std::uint64_t start_byte = head.pos() / 8;
    if (size > objs.size() - start_byte || objs.size() - start_byte - size < 2) return damaged();
    std::uint64_t end_byte = start_byte + size;
    if (crc16(crc16_seed, objs.data() + offset, end_byte - offset) != le16(objs.data() + end_byte))
        return std::unexpected(err::checksum(fmt::format("object {:X}", handle)));

    const std::uint64_t data_start = start_byte * 8, data_end = end_byte * 8;
    BitReader d(objs.data(), objs.size(), data_start, data_end);
    Decoded out;
    // The whole length in the file, from the size prefix through the checksum.
    out.size = end_byte + 2 - offset;
    out.type = r >= Release::AC1024 ? d.OT() : d.BS();
    std::uint64_t handles_at;  // where the handle stream starts
    if (r >= Release::AC1024) {
        // Tested before the subtraction, which would wrap for a size larger than the body. Newer
        // releases place the handles from the end, older ones from the start.
        if (handle_bits > size * 8ull) return damaged();
        handles_at = data_end - handle_bits;
    } else {
        std::uint32_t bitsize = d.RL();
        handles_at = data_start + bitsize;
        if (handles_at > data_end) return damaged();
    }

    // Which program, and whether the record is an entity.
    const Schema* schema = nullptr;
    bool entity = false;
    if (out.type >= 500) {
        std::size_t k = out.type - 500u;
        if (!ctx.classes || k >= ctx.classes->size()) {
            out.name = "unknown class";
            return out;
        }
        const Class& c = (*ctx.classes)[k];
        out.name = c.dxf;
        entity = c.entity;
        // The list prepared per class is used where it reaches; otherwise the schema is looked up
        // by name.
        schema = k < ctx.class_schemas.size() ? ctx.class_schemas[k] : schema_for_class(c.dxf);
    } else {
        out.name = fixed_type_name(out.type);
        if (out.name.empty()) out.name = "unknown type";
        entity = fixed_type_is_entity(out.type);
        schema = schema_for_type(out.type);
    }
    // A schema applies up to its `max` release; a record from a newer one is kept as a proxy.
    if (schema && r > schema->max) schema = nullptr;
    // Records without a program are kept whole, as proxies.
    if (!schema) schema = &proxy_schema(entity);

    // The string stream (R2007+) sits at the end of the data, found backwards from a flag bit.
    std::uint64_t data_stop = handles_at;  // where the data stream must end
    std::uint64_t strings_at = 0, strings_end = 0;
    if (r >= Release::AC1021) {
        BitReader probe(objs.data(), objs.size(), data_start, handles_at);
        // The flag bit is the one just before the handles, so there must be at least one bit of
        // data.
        if (handles_at <= data_start) return damaged();
        probe.seek(handles_at - 1);
        bool has = probe.B();
        data_stop = handles_at - 1;
        if (has) {
            // Flag and length word together take 17 bits.
            if (handles_at - data_start < 17) return damaged();
            std::uint64_t at = handles_at - 1 - 16;
            probe.seek(at);
            std::uint64_t len = probe.RS();
            if (len & 0x8000) {
                // A set top bit means that the length goes on in the word before, which must also
                // lie inside the data. The words 1 and 0x9C40 give 40000 again.
                if (at - data_start < 16) return damaged();
                at -= 16;
                probe.seek(at);
                std::uint64_t hi = probe.RS();
                len = (len & 0x7FFF) | (hi << 15);
            }
            if (len > at - data_start) return damaged();
            // The data now ends where the strings begin, and the check after decoding compares
            // against exactly this position.
            data_stop = at - len;
            strings_at = data_stop;
            strings_end = at;
        }
    }
    // Just past the type and, in older releases, the bit size. Each pass of decode_with starts
    // here with fresh readers, so a second pass is not affected by the first.
    const std::uint64_t type_at = d.pos();

    // Decodes the record with `program`: its common data, then its fields. Fails only for a
    // damaged frame; `detail` says which stream did not end where it should.
    bool declined = false;
    // It runs once per record of every file (the second call only for a misread): what it calls
    // is inlined into it.
    auto decode_with = [&](const Schema* program, std::string& detail)
        __attribute__((flatten)) -> std::expected<std::shared_ptr<Record>, std::string> {
        BitReader d(objs.data(), objs.size(), type_at, r < Release::AC1021 ? handles_at : data_stop);
        BitReader strings = strings_end > strings_at ? BitReader(objs.data(), objs.size(), strings_at, strings_end) : BitReader();
        BitReader hdl(objs.data(), objs.size(), handles_at, data_end);
        // The record and its reference count are placed in the arena together.
        auto rec = std::allocate_shared<Record>(ArenaAllocator<Record>(ctx.arena), &ctx.arena->memory);
        rec->type = out.type;
        rec->name = program->name;
        rec->entity = entity;
        rec->schema = program;
        Common& c = rec->common;
        Streams s{&d, r >= Release::AC1021 ? &strings : &d, &hdl, r, handle};
        s.type = out.type;

        c.handle = d.H().value;
        // The index that led here and the object itself must agree on the handle.
        if (c.handle != handle) return damaged();
        bool ok = true;
        read_eed(d, *rec, ok);
        bool has_book = false;
        std::uint32_t reactors = 0;
        bool xdict_missing = false;
        if (entity) {
            if (d.B()) {
                std::uint64_t n = r >= Release::AC1024 ? d.BLL() : d.RL();
                // A length from the file is checked against what is left before that many bytes
                // are asked for.
                if (n > d.remaining() / 8) return damaged();
                c.graphics = d.bytes(static_cast<std::size_t>(n));
            }
            c.entmode = static_cast<std::uint8_t>(d.BB());
            reactors = d.BL();
            if (r >= Release::AC1018) xdict_missing = d.B();
            if (r >= Release::AC1027) d.B();  // has data-store data
            if (r <= Release::AC1015) c.nolinks = d.B();
            if (r >= Release::AC1018) read_entity_color(d, c, has_book);
            else c.color.index = static_cast<std::int16_t>(d.BS());
            c.ltype_scale = d.BD();
            c.ltype_flags = static_cast<std::uint8_t>(d.BB());
            c.plotstyle_flags = static_cast<std::uint8_t>(d.BB());
            if (r >= Release::AC1021) {
                c.material_flags = static_cast<std::uint8_t>(d.BB());
                c.shadow = d.RC();
            }
            bool vs[3] = {};
            if (r >= Release::AC1024)
                for (bool& b : vs) b = d.B();
            c.invisible = static_cast<std::int16_t>(d.BS());
            c.lineweight = lineweight_from_index(d.RC());

            if (c.entmode == 0) c.owner = hdl.H(handle).value;
            // A handle takes more than one bit, so a larger count cannot be true. Without this, a
            // damaged count could keep the loop growing the list for billions of rounds.
            if (reactors > hdl.remaining()) return damaged();
            for (std::uint32_t i = 0; i < reactors; ++i) c.reactors.push_back(hdl.H(handle).value);
            if (!xdict_missing) c.xdict = hdl.H(handle).value;
            if (r <= Release::AC1015 && !c.nolinks) {
                c.prev = hdl.H(handle).value;
                c.next = hdl.H(handle).value;
            }
            if (has_book) c.set_color_book(hdl.H(handle).value);
            c.layer = hdl.H(handle).value;
            if (c.ltype_flags == 3) c.ltype = hdl.H(handle).value;
            if (c.material_flags == 3) c.set_material(hdl.H(handle).value);
            if (c.plotstyle_flags == 3) c.set_plotstyle(hdl.H(handle).value);
            // These handles are not kept, but must be read so that the fields' own handles start
            // at the right place.
            for (bool b : vs)
                if (b) hdl.H(handle);
        } else {
            reactors = d.BL();
            if (r >= Release::AC1018) xdict_missing = d.B();
            if (r >= Release::AC1027) d.B();
            c.owner = hdl.H(handle).value;
            if (reactors > hdl.remaining()) return damaged();
            for (std::uint32_t i = 0; i < reactors; ++i) c.reactors.push_back(hdl.H(handle).value);
            if (!xdict_missing) c.xdict = hdl.H(handle).value;
        }

        // A program whose records may hold fewer values than its slots decodes into a full set
        // beside the arena, and the record takes the values it holds (see `Schema::always`).
        const std::size_t slots = program->block.names.size();
        // One set per thread, reused between records to spare an allocation each time. If a decode
        // starts on the same thread while the set is in use, it finds full_taken set and works in
        // `own`.
        thread_local std::vector<Value> full;
        thread_local bool full_taken = false;
        std::vector<Value> own;
        const bool trims = program->always < slots;
        std::vector<Value>* whole = !trims ? nullptr : full_taken ? &own : &full;
        if (whole) {
            whole->clear();
            whole->resize(slots);
            if (whole == &full) full_taken = true;
        } else {
            rec->fields.resize(slots);
        }
        // Its values go before the arena can (a read that throws leaves none behind for the next).
        struct GiveBack {
            std::vector<Value>* whole;
            ~GiveBack() {
                if (whole) whole->clear();
                // Only the call that took the shared set frees it; an inner call using `own` must
                // leave the flag set for the outer one.
                if (whole == &full) full_taken = false;
            }
        } give_back{whole};
        Value* values = whole ? whole->data() : rec->fields.data();
        s.root = values;
        s.common = &rec->common;
        s.memory = &ctx.arena->memory;
        s.root_block = &program->block;
        // The fields are not tried when the common data has already failed, as their position
        // would be meaningless.
        bool counts_ok = ok && d.ok() && decode_block(program->block, s, values);
        declined = s.declined;

        // Every stream must have been read to its end: the data and string streams exactly, the
        // handle stream up to the padding of its last byte.
        if (!counts_ok || !d.ok() || !hdl.ok() || !strings.ok()) detail = "a stream ran out";
        else if (d.pos() != d.end())
            detail = fmt::format("data ends at bit {}, not {}", d.pos() - data_start, d.end() - data_start);
        else if (r >= Release::AC1021 && strings.pos() != strings.end())
            detail = fmt::format("strings end {} bits early", strings.end() - strings.pos());
        else if (hdl.end() - hdl.pos() >= 8)
            detail = fmt::format("handles end {} bits early", hdl.end() - hdl.pos());
        c.raw = RawRecord{start_byte, size, static_cast<std::uint32_t>(start_byte - offset)};
        if (whole) {
            // A record read otherwise than its program says (a misread, a form it declines)
            // keeps every slot.
            const std::size_t held = detail.empty() && !declined ? held_count(*program, *whole) : slots;
            // The values are moved out here, before give_back clears the set on return.
            rec->fields.reserve(held);
            for (std::size_t i = 0; i < held; ++i) rec->fields.emplace_back(std::move((*whole)[i]));
        }
        return rec;
    };

    std::string detail;
    auto rec = decode_with(schema, detail);
    if (!rec) return std::unexpected(rec.error());
    // The proxy reading is taken only if it ends cleanly; otherwise the first result is judged
    // below like any other.
    if (declined && schema != &proxy_schema(entity)) {
        // A form its program does not read: kept whole.
        std::string again;
        auto whole = decode_with(&proxy_schema(entity), again);
        if (whole && again.empty()) {
            out.rec = std::move(*whole);
            return out;
        }
    }
    if (detail.empty()) {
        // Runs only on a record whose streams all ended where they should, so it is not called for
        // misread or proxy fallback records.
        if (schema->finish) schema->finish(**rec);
        out.rec = std::move(*rec);
        return out;
    }
    // A program that does not end where the streams end has misread the record: it is kept as a
    // proxy instead, whole, and reported.
    out.outcome = Outcome::Misread;
    out.detail = std::move(detail);
    // The faulty record is kept beside the proxy, so the caller can look at what was read.
    out.misread = std::move(*rec);
    // The proxy schema itself has failed, so a second pass would give the same result; no record
    // is set.
    if (schema == &proxy_schema(entity)) return out;
    std::string again;
    auto whole = decode_with(&proxy_schema(entity), again);
    // If this fails too, `rec` stays unset, and outcome and detail still describe the first
    // reading.
    if (whole && again.empty()) out.rec = std::move(*whole);
    return out;
}

}  // namespace brivok_dwg::internal
