/*
 * Reads the R2007 container into its decoded sections and writes such a container from section
 * data. Reading goes from the file header to the page map, which turns page ids into file
 * addresses, then to the section map, and last to the data pages of each wanted section; one
 * decompression budget is shared by all these steps. Writing runs the other way: the caller opens
 * sections and adds pages, and finishing adds the two maps and the header, which needs the
 * addresses, sizes and CRCs of everything before it. Both directions share the Reed-Solomon codes,
 * the CRC seeding and the interleaved layout, so a change to one must be matched in the other.
 */
#include "dwg/internal/file_r2007.hpp"

#include <algorithm>
#include <array>
#include <cstring>
#include <initializer_list>
#include <optional>
#include <unordered_map>

#include "dwg/error.hpp"
#include "dwg/internal/bits.hpp"
#include "dwg/internal/crc.hpp"
#include "dwg/internal/lz77.hpp"
#include "dwg/internal/rs.hpp"

namespace brivok_dwg::internal {

namespace {

using Bytes = std::vector<std::uint8_t>;
using Span = std::span<const std::uint8_t>;

// Rounds up to a multiple of 8: 100 gives 104, and 104 stays 104. Repeated copies in system pages
// start at such multiples, and the count of code words is taken from the rounded size.
std::uint64_t align8(std::uint64_t n) { return (n + 7) & ~std::uint64_t{7}; }

// Fuzzing builds take what fails its checks (after the codes' mending) as it is, so that the
// fuzzer reaches the parsers behind the CRCs.
#ifdef FUZZING_BUILD_MODE_UNSAFE_FOR_PRODUCTION
constexpr bool checks_bind = false;
#else
// Gates only failed mending, CRCs and checksums. The tests of ranges, sizes and decompressed
// lengths do not ask it, as memory accesses depend on them in either build.
constexpr bool checks_bind = true;
#endif

// Pages are laid out from here; the file's own addresses count from it.
constexpr std::uint64_t pages_base = 0x480;
constexpr std::size_t header_block = 0x400;  // the file header as stored
constexpr std::size_t header_size = 0x110;   // and as decoded
// The largest page the reader takes; real files' pages are 0xF800 bytes or so (a preview may
// be a few hundred KiB, but it is never read).
constexpr std::uint64_t max_page_size = 1u << 24;

// Fields of the decoded file header, by their byte offsets.
enum HeaderField : std::size_t {
    // The reader fetches these as little-endian 64-bit values. `finish` sets them by name and the
    // remaining fields by bare offset, so a new name here must not overlap one of those. HeaderCrc
    // takes the last eight of the 0x110 bytes.
    PagesMapCrcCompressed = 0x10, PagesMapFactor = 0x18, PagesMapCrcSeed = 0x20, PagesMap2Offset = 0x28,
    PagesMapOffset = 0x38, PagesMapSizeCompressed = 0x50, PagesMapSizeUncompressed = 0x58,
    PagesMapCrcUncompressed = 0x80, SectionsMapCrcUncompressed = 0xA8, SectionsMapSizeCompressed = 0xB0,
    SectionsMap2Id = 0xB8, SectionsMapId = 0xC0, SectionsMapSizeUncompressed = 0xC8,
    SectionsMapCrcCompressed = 0xD0, SectionsMapFactor = 0xD8, SectionsMapCrcSeed = 0xE0, CrcSeed = 0xF0,
    HeaderCrc = 0x108,
};

// The CRC seeds of the file header are ten bits spread over a 64-bit value with random bits
// between: bits 0-4 at these places of its high half, bits 5-9 at these of its low half.
constexpr std::uint32_t spread_high[5] = {0x8000000, 0x200000, 0x8000, 0x200, 0x8};
constexpr std::uint32_t spread_low[5] = {0x20000000, 0x800000, 0x20000, 0x800, 0x20};

// Gathers the ten bits back into a number from 0 to 1023 and ignores the bits between. With only
// 0x20 set in the low half, the last entry of `spread_low` matches and the result is 1 << 9, or
// 512.
std::uint64_t spread_bits(std::uint64_t v) {
    std::uint64_t r = 0;
    for (int i = 0; i < 5; ++i) {
        if ((v >> 32) & spread_high[i]) r |= 1u << i;
        if (v & spread_low[i]) r |= 1u << (5 + i);
    }
    return r;
}

}  // namespace

// The pseudo-random source of R2007 files, which fills padding and gives the check values of
// the file header (their form is what matters to readers, not the values). Outside the anonymous
// namespace: R2007Writer::Impl, a class with linkage, holds one (compiled in a batch, the file is
// no longer the main file and GCC warns).
class R2007Random {
public:
    // Each half of the seed gives one of the first two words, and the rest of the table grows from
    // the second alone. The first 0x80 words also become the 512 padding bytes, low byte first. As
    // `next` steps before it reads, its first value comes from words 0x82 and 0x83.
    explicit R2007Random(std::uint64_t seed) {
        table_[0] = static_cast<std::uint32_t>(seed) * 0x343FDu + 0x269EC3u;
        table_[1] = static_cast<std::uint32_t>(seed >> 32) * 0x343FDu + 0x269EC3u;
        std::uint32_t v = table_[1];
        for (std::uint32_t i = 2; i < table_.size(); ++i) {
            v = ((v >> 30) ^ v) * 0x6C078965u + i;
            table_[i] = v;
        }
        for (std::size_t i = 0; i < 0x80; ++i) {
            std::uint32_t w = table_[i];
            for (int b = 0; b < 4; ++b) padding_[4 * i + b] = static_cast<std::uint8_t>(w >> (8 * b));
        }
        index_ = 0x80;
    }
    std::uint64_t next() {
        // The index stays even, so the pair read ends at word 0x26F at the latest; the step to
        // 0x270 wraps to 0 before anything is read.
        index_ += 2;
        if (index_ >= table_.size()) index_ = 0;
        return table_[index_] | static_cast<std::uint64_t>(table_[index_ + 1]) << 32;
    }
    // Ten bits spread over a random value (the inverse of `spread_bits`).
    std::uint64_t spread(unsigned value) {
        std::uint64_t r = next();
        // The two masks clear exactly the ten places named in `spread_low` and `spread_high`, so
        // no random bit leaks into the value. `spread(0)` therefore looks random yet decodes to 0.
        auto lo = static_cast<std::uint32_t>(r) & 0xDF7DF7DFu;
        auto hi = static_cast<std::uint32_t>(r >> 32) & 0xF7DF7DF7u;
        for (int i = 0; i < 5; ++i) {
            if (value >> i & 1) hi |= spread_high[i];
            if (value >> (5 + i) & 1) lo |= spread_low[i];
        }
        return lo | static_cast<std::uint64_t>(hi) << 32;
    }
    // `n` padding bytes.
    void pad(std::uint8_t* out, std::size_t n) {
        // The place in the padding carries over from call to call and is apart from the index of
        // `next`, so the amount of padding written does not change the numbers drawn.
        for (std::size_t i = 0; i < n; ++i) {
            out[i] = padding_[pad_at_];
            pad_at_ = (pad_at_ + 1) % padding_.size();
        }
    }

private:
    std::array<std::uint32_t, 0x270> table_{};
    std::array<std::uint8_t, 0x200> padding_{};
    std::size_t index_ = 0, pad_at_ = 0;
};

namespace {

// The code words of `count` blocks stored interleaved at `at`: byte i of word b lies at
// at + i * count + b.
Bytes deinterleave(Span f, std::uint64_t at, std::uint64_t count) {
    // The caller must have checked that count * 255 bytes lie in the file from `at`. With three
    // words, byte 1 of word 2 is read from at + 5 and lands at index 511 of the result.
    Bytes w(count * 255);
    const std::uint8_t* src = f.data() + at;
    for (std::uint64_t i = 0; i < 255; ++i)
        for (std::uint64_t b = 0; b < count; ++b) w[b * 255 + i] = src[i * count + b];
    return w;
}

// Mends every code word; false when one of them is beyond mending.
bool mend(Bytes& words, const ReedSolomon& code) {
    // Works in place and stops at the first word that cannot be mended, so after a false result
    // the words before it may have changed while those after it are untouched.
    for (std::size_t at = 0; at < words.size(); at += 255)
        if (code.correct(words.data() + at) < 0) return false;
    return true;
}

// The data of code words laid end to end: the first `n` data bytes from byte `from` on.
void gather(const Bytes& words, const ReedSolomon& code, std::uint64_t from, std::uint64_t n, std::uint8_t* out) {
    // Skips the parity at the end of each 255-byte word. With k = 239, data byte 240 is byte 1 of
    // the second word, at index 256. The range asked for must lie within the words given.
    const std::uint64_t k = code.k();
    for (std::uint64_t m = from; m < from + n; ++m) *out++ = words[m / k * 255 + m % k];
}

// ---- file header ----------------------------------------------------------------------------

std::expected<Bytes, std::string> file_header_at(Span f, std::uint64_t at) {
    if (!fits(f, at, 3 * 255)) return damaged("file header");
    Bytes words = deinterleave(f, at, 3);
    if (!mend(words, rs_system) && checks_bind) return damaged("file header");
    Bytes data(3 * 239);
    gather(words, rs_system, 0, data.size(), data.data());
    // The first 0x20 bytes of the decoded data are a prefix, with the body's CRC at 0x10 and its
    // size at 0x18. A negative size means that the body is stored uncompressed.
    auto stored = static_cast<std::int64_t>(le64(&data[0x18]));
    const std::uint64_t room = data.size() - 0x20;
    // Negating as unsigned keeps the lowest 64-bit value from overflowing; it becomes 2^63, which
    // the next test refuses. At most 717 - 32 = 685 bytes can follow the prefix.
    std::uint64_t n = stored < 0 ? 0 - static_cast<std::uint64_t>(stored) : static_cast<std::uint64_t>(stored);
    if (n == 0 || n > room) return damaged("file header");
    const std::uint8_t* body = &data[0x20];
    if (crc64_normal(crc64_seed2(0, n), body, n) != le64(&data[0x10]) && checks_bind) return bad_sum("file header");
    Bytes h(header_size);
    if (stored < 0) {
        if (n != header_size) return damaged("file header");
        std::copy_n(body, n, h.begin());
    } else if (decompress_r21(Span(body, n), h) != static_cast<std::ptrdiff_t>(header_size)) {
        return damaged("file header");
    }
    // The header's own CRC is taken with its field as zeros, just as `finish` computes it before
    // setting the field.
    Bytes zeroed = h;
    std::fill_n(zeroed.begin() + HeaderCrc, 8, 0);
    if (crc64_normal(crc64_seed2(0, header_size), zeroed.data(), header_size) != le64(&h[HeaderCrc]) && checks_bind)
        return bad_sum("file header");
    return h;
}

// ---- pages ----------------------------------------------------------------------------------

struct R21PageLoc {
    std::uint64_t addr, size;
};
using PageMap = std::unordered_map<std::uint64_t, R21PageLoc>;

// `compressed` is the stored size and equals `size` where the data is stored as it is.
// `crc_compressed` covers the stored bytes and `crc` the decoded ones, both seeded from `seed`,
// which must already have gone through `spread_bits`.
struct SystemPageInfo {
    std::uint64_t addr, compressed, size, factor, crc_compressed, crc, seed;
};

// A system page: its data (compressed or not) repeated `factor` times, Reed-Solomon coded with
// the code words interleaved.
std::expected<Bytes, std::string> system_page(Span f, const SystemPageInfo& p, Budget& budget, std::string_view what) {
    // These limits also keep the sums below from wrapping: a size of at most 2^24 times a factor
    // of at most 2^16 stays near 2^40. The file range and the budget are tested next, before
    // anything of that size is allocated.
    if (p.compressed == 0 || p.compressed > p.size || p.size > max_page_size || p.factor == 0 || p.factor > 0x10000)
        return damaged(what);
    const std::uint64_t aligned = align8(p.compressed);
    // The number of 239-byte blocks, rounded up. For 100 stored bytes repeated 4 times, each copy
    // takes 104 bytes, 416 in all, which needs 2 code words or 510 bytes of the file.
    const std::uint64_t count = (aligned * p.factor + 238) / 239;
    if (!fits(f, p.addr, count * 255)) return damaged(what);
    if (!budget.take(p.size + count * 255)) return damaged(what);
    Bytes words = deinterleave(f, p.addr, count);
    Bytes data(p.compressed);
    const std::uint64_t seed = crc64_seed1(p.seed, p.compressed);
    // Any intact copy will do; failing that, the code mends the words.
    auto find_copy = [&] {
        for (std::uint64_t r = 0; r < p.factor; ++r) {
            gather(words, rs_system, r * aligned, p.compressed, data.data());
            if (crc64_mirrored(seed, data.data(), data.size()) == p.crc_compressed) return true;
        }
        return false;
    };
    // Copies are tried as they lie first, which spares the mending for an undamaged page. After
    // mending they are tried again, since the CRC and not the code has the last word.
    if (!find_copy() && !(mend(words, rs_system) && find_copy())) {
        if (checks_bind) return bad_sum(what);
        gather(words, rs_system, 0, p.compressed, data.data());
    }
    // Equal sizes mark data stored uncompressed, so it must not go through the decompressor.
    if (p.compressed == p.size) {
        if (crc64_mirrored(crc64_seed1(p.seed, p.size), data.data(), data.size()) != p.crc && checks_bind)
            return bad_sum(what);
        return data;
    }
    Bytes out(p.size);
    if (decompress_r21(data, out) != static_cast<std::ptrdiff_t>(p.size)) return damaged(what);
    if (crc64_mirrored(crc64_seed1(p.seed, p.size), out.data(), out.size()) != p.crc && checks_bind)
        return bad_sum(what);
    return out;
}

// A system page read from the first of `places` (file addresses, 0 for none) that holds it
// intact; failing all, the first place's error.
std::expected<Bytes, std::string> system_page_at(Span f, SystemPageInfo p, std::initializer_list<std::uint64_t> places,
                                                 Budget& budget, std::string_view what) {
    // The budget is shared by the attempts. Keeping the first error means that a missing or broken
    // copy does not hide what was wrong with the primary place; if all places are 0, the result is
    // a plain damage error.
    std::optional<std::string> error;
    for (std::uint64_t at : places) {
        if (at == 0) continue;
        p.addr = at;
        auto page = system_page(f, p, budget, what);
        if (page) return page;
        if (!error) error = page.error();
    }
    return std::unexpected(error.value_or(err::damaged(what)));
}

// `offset` is the page's place in the section's decoded data and `id` its key in the page map.
// `size` counts decoded bytes and `compressed` stored ones; `checksum` covers the former and `crc`
// the latter.
struct SectionPage {
    std::uint64_t offset, id, size, compressed, checksum, crc;
};
// `encoding` is 4 for pages in interleaved code words and 1 for plain bytes; `data_page` refuses
// other values. A section with `encrypted` equal to 1 is turned down before its pages are read.
struct R21SectionInfo {
    std::string name;
    std::uint64_t size = 0, max_size = 0, encrypted = 0, encoding = 0;
    std::vector<SectionPage> pages;
};

// One data page into its place in `out` (the section's data).
std::expected<void, std::string> data_page(Span f, const R21PageLoc& loc, const R21SectionInfo& s, const SectionPage& p,
                                           std::uint64_t crc_seed, std::span<std::uint8_t> out, Bytes& scratch,
                                           std::string_view what) {
    // The offset is compared before it is subtracted, so the remaining room cannot wrap, and a
    // page can write only inside the section's buffer.
    if (p.compressed == 0 || p.compressed > p.size || p.offset > out.size() || p.size > out.size() - p.offset)
        return damaged(what);
    // An uncompressed page is written straight to its place. A compressed one goes through
    // `scratch`, which the caller passes from page to page so that its memory is reused.
    const bool compressed = p.compressed < p.size;
    std::uint8_t* dest = out.data() + p.offset;
    std::uint8_t* data = dest;
    if (compressed) {
        scratch.resize(p.compressed);
        data = scratch.data();
    }
    const std::uint64_t seed = crc64_seed1(crc_seed, p.compressed);
    if (s.encoding == 4) {
        const std::uint64_t count = (align8(p.compressed) + 250) / 251;
        if (!fits(f, loc.addr, count * 255)) return damaged(what);
        const std::uint8_t* src = f.data() + loc.addr;
        // Takes the data bytes straight out of the interleaved words without decoding, which is
        // enough while the CRC agrees. For 300 stored bytes there are 2 words, and byte 251 is the
        // first of the second word, at src[1]. Only on a mismatch are whole words gathered and
        // mended.
        for (std::uint64_t b = 0, m = 0; b < count && m < p.compressed; ++b)
            for (std::uint64_t i = 0; i < 251 && m < p.compressed; ++i, ++m) data[m] = src[i * count + b];
        if (crc64_mirrored(seed, data, p.compressed) != p.crc) {
            Bytes words = deinterleave(f, loc.addr, count);
            bool mended = mend(words, rs_data);
            if (mended) gather(words, rs_data, 0, p.compressed, data);
            if ((!mended || crc64_mirrored(seed, data, p.compressed) != p.crc) && checks_bind) return bad_sum(what);
        }
    } else if (s.encoding == 1) {
        if (!fits(f, loc.addr, p.compressed)) return damaged(what);
        std::copy_n(f.data() + loc.addr, p.compressed, data);
        if (crc64_mirrored(seed, data, p.compressed) != p.crc && checks_bind) return bad_sum(what);
    } else {
        return damaged(what);
    }
    if (compressed && decompress_r21(Span(data, p.compressed), std::span(dest, p.size)) != static_cast<std::ptrdiff_t>(p.size))
        return damaged(what);
    // Covers the decoded bytes, so it also catches a decompression that gave the right length but
    // wrong contents.
    if (page_checksum_r21(0, dest, p.size) != p.checksum && checks_bind) return bad_sum(what);
    return {};
}

// Each section is a record of eight 64-bit values, then its UTF-16 name, then 56 bytes for each
// page. `at` never passes the end, so the subtractions from the map's size cannot wrap. Fewer than
// 64 bytes left at the end are ignored.
std::expected<std::vector<R21SectionInfo>, std::string> parse_section_map(const Bytes& m) {
    std::vector<R21SectionInfo> out;
    std::size_t at = 0;
    while (m.size() - at >= 64) {
        const std::uint8_t* r = &m[at];
        R21SectionInfo s;
        s.size = le64(r);
        s.max_size = le64(r + 8);
        s.encrypted = le64(r + 16);
        std::uint64_t name_bytes = le64(r + 32);
        s.encoding = le64(r + 48);
        std::uint64_t npages = le64(r + 56);
        at += 64;
        if (name_bytes > m.size() - at || name_bytes % 2) return damaged("section map");
        for (std::uint64_t i = 0; i + 1 < name_bytes; i += 2) {
            // Characters outside ASCII become '?', and a zero ends the name early. The position
            // still moves on by the full stated length, so the page records are found either way.
            std::uint16_t c = le16(&m[at + i]);
            if (c == 0) break;
            s.name += c < 0x80 ? static_cast<char>(c) : '?';
        }
        at += name_bytes;
        // Dividing the room left, rather than multiplying the count, keeps a huge page count from
        // overflowing past the test.
        if (npages > (m.size() - at) / 56) return damaged("section map");
        for (std::uint64_t k = 0; k < npages; ++k, at += 56) {
            const std::uint8_t* q = &m[at];
            s.pages.push_back({le64(q), le64(q + 16), le64(q + 24), le64(q + 32), le64(q + 40), le64(q + 48)});
        }
        out.push_back(std::move(s));
    }
    return out;
}

}  // namespace

// `c` comes in partly filled and is returned with its sections set. The size test at the top
// covers the fixed reads of the plain start of the file and of the first header block at 0x80.
std::expected<Container, std::string> read_r2007(Span f, Container c, std::uint64_t max_decompressed) {
    if (f.size() < pages_base) return damaged("file header");
    c.maintenance = f[0x0B];
    c.codepage = le16(&f[0x13]);
    if (le32(&f[0x18]) & 3) return std::unexpected(err::password_protected());

    // The file header, or its copy at the end of the file.
    auto header = file_header_at(f, 0x80);
    // The second header block is the last 0x400 bytes. It is tried only when the file is long
    // enough for that block to lie beyond the first, and if both fail the error of the first is
    // returned.
    if (!header && f.size() >= pages_base + header_block)
        if (auto copy = file_header_at(f, f.size() - header_block)) header = std::move(copy);
    if (!header) return std::unexpected(header.error());
    const Bytes& h = *header;
    auto field = [&h](HeaderField at) { return le64(&h[at]); };

    Budget budget{max_decompressed};
    // The page map and the section map, or their copies.
    SystemPageInfo pm{0, field(PagesMapSizeCompressed), field(PagesMapSizeUncompressed), field(PagesMapFactor),
                      field(PagesMapCrcCompressed), field(PagesMapCrcUncompressed), spread_bits(field(PagesMapCrcSeed))};
    // An offset beyond the file becomes 0, which `system_page_at` skips. Testing it before the
    // base is added also keeps the sum from wrapping.
    auto at_offset = [&](HeaderField f_offset) { return field(f_offset) <= f.size() ? pages_base + field(f_offset) : 0; };
    auto map = system_page_at(f, pm, {at_offset(PagesMapOffset), at_offset(PagesMap2Offset)}, budget, "page map");
    if (!map) return std::unexpected(map.error());
    PageMap pages;
    // The page map holds sizes and ids but no addresses, so each address is the sum of the sizes
    // before it. Pages of 0x400 and 0x800 bytes lie at 0x480 and 0x880, and the next begins at
    // 0x1080.
    std::uint64_t addr = pages_base;
    for (std::size_t i = 0; i + 16 <= map->size() && addr <= f.size(); i += 16) {
        std::uint64_t size = le64(&(*map)[i]);
        auto id = static_cast<std::int64_t>(le64(&(*map)[i + 8]));
        // An entry whose id is not positive still takes up its room, but cannot be looked up.
        // Where an id occurs twice, the later entry wins.
        if (id > 0) pages[static_cast<std::uint64_t>(id)] = {addr, size};
        // A size larger than the file puts the address just past the end, which stops the loop
        // instead of letting the sum wrap.
        addr = size > f.size() ? f.size() + 1 : addr + size;
    }
    SystemPageInfo sm{0, field(SectionsMapSizeCompressed), field(SectionsMapSizeUncompressed),
                      field(SectionsMapFactor), field(SectionsMapCrcCompressed), field(SectionsMapCrcUncompressed),
                      spread_bits(field(SectionsMapCrcSeed))};
    // An id without a page gives 0, the mark for no place. No real page can have that address, as
    // pages start at 0x480.
    auto at_page = [&pages](std::uint64_t id) {
        auto loc = pages.find(id);
        return loc == pages.end() ? 0 : loc->second.addr;
    };
    auto smap = system_page_at(f, sm, {at_page(field(SectionsMapId)), at_page(field(SectionsMap2Id))}, budget,
                               "section map");
    if (!smap) return std::unexpected(smap.error());
    auto infos = parse_section_map(*smap);
    if (!infos) return std::unexpected(infos.error());

    // `wanted`, `what` and `dest` go by the same index, so they must be changed together. Index 3
    // has no destination because the objects go into a buffer of their own type, and index 4 may
    // be absent.
    static constexpr std::string_view wanted[5] = {"AcDb:Header", "AcDb:Classes", "AcDb:Handles", "AcDb:AcDbObjects",
                                                   "AcDb:Template"};
    static constexpr std::string_view what[5] = {"header section", "class section", "object map", "object section",
                                                 "template section"};
    ObjectBytes objects;
    Bytes* dest[5] = {&c.header, &c.classes, &c.handles, nullptr, &c.templ};
    const std::uint64_t crc_seed = field(CrcSeed);
    Bytes scratch;
    for (int w = 0; w < 5; ++w) {
        const R21SectionInfo* s = nullptr;
        for (const auto& i : *infos)
            if (i.name == wanted[w]) s = &i;
        if (!s) {
            if (w == 4) continue;  // the template is optional
            return damaged(what[w]);
        }
        if (s->encrypted == 1) return std::unexpected(err::password_protected());
        // Bounds the stated size before it is allocated: a file of 1 MiB may claim a section of at
        // most 257 MiB. The budget then limits the total.
        if (s->size > 256 * f.size() + (1u << 20) || !budget.take(s->size)) return damaged(what[w]);
        Bytes data;
        if (w == 3) objects.assign(s->size, 0);
        else data.resize(s->size);
        const std::span<std::uint8_t> into = w == 3 ? std::span<std::uint8_t>(objects) : std::span<std::uint8_t>(data);
        // The buffers start out as zeros, so a stretch of the section that no page covers reads as
        // zeros. Pages are placed by their own offsets and need not come in order.
        for (const SectionPage& p : s->pages) {
            auto loc = pages.find(p.id);
            if (loc == pages.end()) return damaged(what[w]);
            if (auto r = data_page(f, loc->second, *s, p, crc_seed, into, scratch, what[w]); !r)
                return std::unexpected(r.error());
        }
        if (w != 3) *dest[w] = std::move(data);
    }
    c.objects = std::make_shared<const ObjectBytes>(std::move(objects));
    return c;
}

// ---- writing --------------------------------------------------------------------------------

namespace {

// Each section's name hash, as real files carry it.
constexpr std::pair<std::string_view, std::uint64_t> section_hashes[] = {
    {"AcDb:Security", 0x4A0204EA},   {"AcDb:FileDepList", 0x6C4205CA}, {"AcDb:VBAProject", 0x586E0544},
    {"AcDb:AppInfo", 0x3FA0043E},    {"AcDb:Preview", 0x40AA0473},     {"AcDb:SummaryInfo", 0x717A060F},
    {"AcDb:RevHistory", 0x60A205B3}, {"AcDb:AcDbObjects", 0x674C05A9}, {"AcDb:ObjFreeSpace", 0x77E2061F},
    {"AcDb:Template", 0x4A1404CE},   {"AcDb:Handles", 0x3F6E0450},     {"AcDb:Classes", 0x3F54045F},
    {"AcDb:AuxHeader", 0x54F0050A},  {"AcDb:Header", 0x32B803D9},      {"AcDb:AppInfoHistory", 0x96DE0737},
};

// Writes little-endian whatever the machine's byte order; `p` must have room for all eight bytes.
void set64(std::uint8_t* p, std::uint64_t v) {
    for (int i = 0; i < 8; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}
void set32(std::uint8_t* p, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}
std::uint64_t align32(std::uint64_t n) { return (n + 0x1F) & ~std::uint64_t{0x1F}; }

// The size of a system page holding `n` bytes: room for the coded data twice, at least 0x400.
std::uint64_t system_page_size(std::uint64_t n) {
    // For 1000 bytes, twice the data needs 9 code words, 2295 bytes, which rounds up to 2304. The
    // result depends on the uncompressed size alone, and `finish` relies on that to know the page
    // map's size before the page is made.
    std::uint64_t size = (align8(n) * 2 + 238) / 239 * 255;
    return size < 0x400 ? 0x400 : align32(size);
}

// Codes `count` blocks of pre-coded data (each `code.k()` bytes, supplied by `block`) and writes
// them interleaved at `out`.
template <class Block>
void code_interleaved(const ReedSolomon& code, std::uint64_t count, std::uint8_t* out, Block&& block) {
    // `block` is called with rising word numbers, which matters because the callers draw padding
    // from one running source. Four parity bytes identify the 251-byte data code; the words left
    // over from the groups of four go through the loop below. `out` must have room for count * 255
    // bytes.
    std::array<std::array<std::uint8_t, 255>, 4> words{};
    std::uint64_t b = 0;
    // Data pages, the bulk of a file, are coded four words at a time.
    if (code.parity() == 4)
        for (; b + 4 <= count; b += 4) {
            std::uint8_t* const w[4] = {words[0].data(), words[1].data(), words[2].data(), words[3].data()};
            for (unsigned k = 0; k < 4; ++k) block(b + k, w[k]);
            code.encode4(w);
            for (std::uint64_t i = 0; i < 255; ++i)
                for (unsigned k = 0; k < 4; ++k) out[i * count + b + k] = words[k][i];
        }
    for (; b < count; ++b) {
        block(b, words[0].data());
        code.encode(words[0].data(), words[0].data() + code.k());
        for (std::uint64_t i = 0; i < 255; ++i) out[i * count + b] = words[0][i];
    }
}

// A rotation of `value` left by the low five bits of `control`.
std::uint64_t rotate(std::uint64_t value, std::uint64_t control) {
    // The shift is 0 to 31. Zero is handled apart, since a shift right by 64 would be undefined.
    unsigned shift = control & 0x1F;
    return shift ? value << shift | value >> (64 - shift) : value;
}

}  // namespace

struct R2007Writer::Impl {
public:
    // `size` is the length before compression and `stored` the length after it; `offset` is where
    // the page starts in its section's data.
    struct Page {
        std::uint64_t offset, id, size, stored, checksum, crc;
    };
    struct Section {
        std::string name;
        std::uint64_t max_page, encrypted, size = 0;
        Coding coding;
        std::vector<Page> pages;
    };
    struct MapEntry {
        std::uint64_t id, size;
    };
    // What the file header has to record of a map page. `crc` is of the data as given,
    // `stored_crc` of the `stored` bytes after packing, and `factor` the number of copies.
    struct System {
        std::uint64_t addr, size, crc, stored_crc, stored, factor;
    };

    Bytes out;
    std::vector<Section> sections;
    std::vector<MapEntry> map;
    std::uint64_t next_id = 3;  // as real files number their data pages
    // The seed is fixed, so the same calls with the same data give the same file, padding
    // included. `finish` records this seed in the header.
    R2007Random random{0};
    Bytes packed;

    // `data` compressed into `packed` when that makes it shorter; returns the bytes to store.
    std::span<const std::uint8_t> pack(std::span<const std::uint8_t> data) {
        // The result views either `data` or `packed`, so the next call invalidates it. Data under
        // 32 bytes is not tried, and a result that is no shorter is dropped, because equal sizes
        // tell the reader that nothing was compressed.
        packed.clear();
        if (data.size() >= 32) compress_r21(data, packed);
        if (!packed.empty() && packed.size() < data.size()) return packed;
        return data;
    }

    // A system page holding `data` at `slot`, or at the end of the file with the next page id.
    System system_page(const Bytes& data, std::uint64_t slot = 0) {
        // `data` must not be empty, as the factor divides by its stored size. 100 bytes that do
        // not shrink get a page of 0x400 bytes with 4 code words of room, 956 data bytes; 9 copies
        // of 104 bytes fit, 936 in all, and 20 bytes of padding fill the last word.
        const std::uint64_t n = data.size(), size = system_page_size(n);
        const std::span<const std::uint8_t> stored = pack(data);
        const std::uint64_t c = stored.size(), aligned = align8(c);
        const std::uint64_t factor = size / 255 * 239 / aligned, total = aligned * factor;
        const std::uint64_t count = (total + 238) / 239;
        const std::uint64_t at = slot ? slot : out.size();
        if (!slot) out.resize(at + size);
        code_interleaved(rs_system, count, out.data() + at, [&](std::uint64_t b, std::uint8_t* word) {
            for (std::uint64_t i = 0; i < 239; ++i) {
                std::uint64_t m = b * 239 + i;
                // Each copy is the stored bytes and then zeros up to the multiple of 8. Only what
                // follows the last copy is random.
                if (m < total) word[i] = m % aligned < c ? stored[m % aligned] : 0;
                else random.pad(word + i, 1);
            }
        });
        random.pad(out.data() + at + count * 255, size - count * 255);
        // The id is given out together with the map entry, so the entries stay in file order, on
        // which the reader's addresses depend.
        if (!slot) map.push_back({next_id++, size});
        return {at, size, crc64_mirrored(crc64_seed1(0, n), data.data(), n),
                crc64_mirrored(crc64_seed1(0, c), stored.data(), c), c, factor};
    }

    Bytes file_header(const Bytes& fields) {
        // The check data at the block's end: two random values, the encoded CRC seed and two
        // CRCs of values derived from them.
        const std::uint64_t r1 = random.next(), r2 = random.next(), seed = random.spread(0);
        std::uint64_t v[8];
        v[0] = rotate(r1, r2);
        v[1] = rotate(v[0], v[0]);
        v[2] = rotate(r2, v[1]);
        v[3] = rotate(v[2], v[2]);
        v[4] = rotate(r1, v[3]);
        v[5] = rotate(v[4], v[4]);
        v[6] = rotate(v[5], v[5]);
        v[7] = rotate(v[6], v[6]);
        std::uint8_t buf[64];
        for (int i = 0; i < 8; ++i) set64(buf + 8 * i, v[i]);
        const std::uint64_t normal = crc64_normal(~r2, buf, 64);
        // The second round mixes in the first CRC and reuses both arrays, so that CRC has to be
        // taken before they are overwritten.
        v[0] = rotate(r1, r2);
        v[1] = rotate(normal, v[0]);
        v[2] = rotate(r2, v[1]);
        v[3] = rotate(normal, v[2]);
        v[4] = rotate(r1, v[3]);
        v[5] = rotate(normal, v[4]);
        v[6] = rotate(r2, v[5]);
        v[7] = rotate(v[6], v[6]);
        for (int i = 0; i < 8; ++i) set64(buf + 8 * i, v[i]);
        const std::uint64_t mirrored = crc64_mirrored(~r1, buf, 64);

        // The coded part: a checking sequence, the data's CRC and size (negative: stored as it
        // is), the data; repeated as often as it fits in three code words.
        Bytes block;
        const std::uint64_t s1 = random.next();
        std::uint8_t seq[16];
        set64(seq, s1);
        set64(seq + 8, rotate(s1, s1));
        put64(block, crc64_normal(crc64_seed1(0, 16), seq, 16));
        put64(block, s1);
        put64(block, crc64_normal(crc64_seed2(0, fields.size()), fields.data(), fields.size()));
        // Together with the three values before it this makes the 0x20-byte prefix that
        // `file_header_at` expects. The negative size sends the reader down its uncompressed
        // branch.
        put64(block, 0 - static_cast<std::uint64_t>(fields.size()));
        block.insert(block.end(), fields.begin(), fields.end());
        block.resize(align8(block.size()), 0);
        Bytes pre(3 * 239);
        std::size_t filled = 0;
        // With a header of 0x110 bytes a block is 32 + 272 = 304 bytes, so two copies fit into the
        // 717 data bytes and 109 bytes of padding follow.
        while (pre.size() - filled >= block.size()) {
            std::copy(block.begin(), block.end(), pre.begin() + static_cast<std::ptrdiff_t>(filled));
            filled += block.size();
        }
        random.pad(pre.data() + filled, pre.size() - filled);
        Bytes page(header_block);
        code_interleaved(rs_system, 3, page.data(),
                         [&](std::uint64_t b, std::uint8_t* word) { std::copy_n(&pre[b * 239], 239, word); });
        // The code words end at 765 and the check data starts at 0x3D8, or 984, leaving 219 bytes
        // to pad. The five values of 8 bytes then end exactly at 0x400.
        random.pad(page.data() + 3 * 255, 0x3D8 - 3 * 255);
        std::uint8_t* check = page.data() + 0x3D8;
        const std::uint64_t values[5] = {normal, mirrored, r1, r2, seed};
        for (int i = 0; i < 5; ++i) set64(check + 8 * i, values[i]);
        return page;
    }
};

R2007Writer::R2007Writer(std::size_t expected_size) : impl_(std::make_unique<Impl>()) {
    // The first 0x480 bytes are set aside as zeros for the plain start and the header block, which
    // `finish` fills in last. The first page added therefore lands at the base of page addresses.
    impl_->out.reserve(expected_size + pages_base);
    impl_->out.resize(pages_base, 0);
}

// Defined here, where Impl is a complete type, because destroying the pointer to it needs the
// whole definition.
R2007Writer::~R2007Writer() = default;

// The returned index is what `page` and `pages` take. Sections appear in the section map in the
// order they were added.
std::size_t R2007Writer::section(std::string_view name, std::uint64_t max_page, Coding coding, std::uint64_t encrypted) {
    impl_->sections.push_back({std::string(name), max_page, encrypted, 0, coding, {}});
    return impl_->sections.size() - 1;
}

// Appends one page to the file and to its section, and returns its address from the start of the
// file, not from the base of pages. Pages of different sections may alternate, since the place in
// a section comes from that section's own running size.
std::uint64_t R2007Writer::page(std::size_t s, std::span<const std::uint8_t> data) {
    Impl& w = *impl_;
    Impl::Section& sec = w.sections[s];
    const std::uint64_t n = data.size(), at = w.out.size(), id = w.next_id++;
    std::span<const std::uint8_t> stored = data;
    std::uint64_t size;
    if (sec.coding == Coding::Interleaved) {
        stored = w.pack(data);
        const std::uint64_t c = stored.size(), aligned = align8(c), count = (aligned + 250) / 251;
        size = align32(count * 255);
        w.out.resize(at + size, 0);
        code_interleaved(rs_data, count, w.out.data() + at, [&](std::uint64_t b, std::uint8_t* word) {
            std::uint64_t from = b * 251;
            std::uint64_t take = from < c ? std::min<std::uint64_t>(251, c - from) : 0;
            if (take) std::copy_n(stored.data() + from, take, word);
            // A word takes stored bytes, then zeros up to the multiple of 8, then padding. For 300
            // stored bytes the second word holds 49 of them, 4 zeros and 198 bytes of padding, 251
            // in all.
            std::uint64_t zeros = from + take < aligned ? std::min<std::uint64_t>(251 - take, aligned - from - take) : 0;
            std::fill_n(word + take, zeros, 0);
            w.random.pad(word + take + zeros, 251 - take - zeros);
        });
    } else {
        // Room for the page's code words, as real files leave it; the data comes first.
        size = align32((std::max(n, sec.max_page) * 255 + 250) / 251);
        w.out.resize(at + size, 0);
        std::copy(data.begin(), data.end(), w.out.begin() + static_cast<std::ptrdiff_t>(at));
    }
    w.map.push_back({id, size});
    sec.pages.push_back({sec.size, id, n, stored.size(), page_checksum_r21(0, data.data(), n),
                         crc64_mirrored(crc64_seed1(0, stored.size()), stored.data(), stored.size())});
    // Has to follow the page record above, which takes the size so far as this page's offset.
    sec.size += n;
    return at;
}

void R2007Writer::pages(std::size_t s, std::span<const std::uint8_t> data) {
    // Must not be zero, or the loop would not advance. Data of 0x10000 bytes with a largest page
    // of 0xF800 gives pages of 0xF800 and 0x800 bytes; empty data gives none.
    const std::uint64_t max = impl_->sections[s].max_page;
    for (std::uint64_t at = 0; at < data.size(); at += max) page(s, data.subspan(at, std::min<std::uint64_t>(max, data.size() - at)));
}

// To be called once, after the last page. The section map must come before the page map, which has
// to list it, and the header comes last.
std::vector<std::uint8_t> R2007Writer::finish(const Meta& meta) {
    Impl& w = *impl_;
    // The section map, with the empty section last, and its copy.
    Bytes smap;
    // The fields must keep the order and widths that `parse_section_map` reads. A name missing
    // from `section_hashes` gets a hash of 0.
    auto describe = [&smap](const Impl::Section& s) {
        std::uint64_t hash = 0;
        for (auto [name, h] : section_hashes)
            if (name == s.name) hash = h;
        put64(smap, s.size);
        put64(smap, s.max_page);
        put64(smap, s.encrypted);
        put64(smap, hash);
        // The length in bytes includes the ending zero: the 11 characters of AcDb:Header give 24.
        // Each character is widened by a zero byte, which is right UTF-16 for ASCII names only.
        put64(smap, s.name.empty() ? 0 : 2 * (s.name.size() + 1));
        put64(smap, 0);
        put64(smap, s.coding == Coding::Interleaved ? 4 : 1);
        put64(smap, s.pages.size());
        for (char c : s.name) {
            smap.push_back(static_cast<std::uint8_t>(c));
            smap.push_back(0);
        }
        if (!s.name.empty()) smap.insert(smap.end(), 2, 0);
        for (const Impl::Page& p : s.pages) {
            put64(smap, p.offset);
            put64(smap, s.max_page);
            put64(smap, p.id);
            put64(smap, p.size);
            put64(smap, p.stored);
            put64(smap, p.checksum);
            put64(smap, p.crc);
        }
    };
    for (const Impl::Section& s : w.sections) describe(s);
    describe({"", 0xF800, 0, 0, Coding::Interleaved, {}});
    // Taken before the two calls, which use up this id and the next. The header has one set of
    // sizes and CRCs for both copies; they share it because the same data packs the same way, and
    // the padding that differs is outside the CRCs.
    const std::uint64_t sm_id = w.next_id;
    const Impl::System sm = w.system_page(smap);
    w.system_page(smap);

    // The page map lists every page in file order, both copies of itself included.
    const std::uint64_t pm_id = w.next_id;
    // The map must list its own two pages, so their size is worked out from the final number of
    // entries. Ten pages make 12 entries of 16 bytes, 192 in all, which gives the least size of
    // 0x400.
    const std::uint64_t pm_size = system_page_size(16 * (w.map.size() + 2));
    w.map.push_back({pm_id, pm_size});
    w.map.push_back({pm_id + 1, pm_size});
    Bytes pmap;
    for (const Impl::MapEntry& e : w.map) {
        put64(pmap, e.size);
        put64(pmap, e.id);
    }
    w.map.resize(w.map.size() - 2);  // `system_page` adds them again
    const Impl::System pm = w.system_page(pmap);
    const Impl::System pm2 = w.system_page(pmap);
    // Counts the header copy that is appended further down, as the header has to state the final
    // size.
    const std::uint64_t file_size = w.out.size() + header_block;

    Bytes h(header_size, 0);
    auto put = [&h](HeaderField at, std::uint64_t v) { set64(&h[at], v); };
    set64(&h[0x00], 0x70);
    set64(&h[0x08], file_size);
    put(PagesMapCrcCompressed, pm.stored_crc);
    put(PagesMapFactor, pm.factor);
    // Decodes to 0, the seed with which `system_page` computed its CRCs. Any other value here
    // would make both copies of the map fail their checks.
    put(PagesMapCrcSeed, w.random.spread(0));
    put(PagesMap2Offset, pm2.addr - pages_base);
    set64(&h[0x30], pm_id + 1);
    put(PagesMapOffset, pm.addr - pages_base);
    set64(&h[0x40], pm_id);
    set64(&h[0x48], file_size - header_block - pages_base);
    put(PagesMapSizeCompressed, pm.stored);
    put(PagesMapSizeUncompressed, pmap.size());
    // By now `system_page` has put the page map's own two entries back, so the count is complete
    // and the next field is the highest id in use.
    set64(&h[0x60], w.map.size());
    set64(&h[0x68], w.next_id - 1);
    set64(&h[0x70], 0x20);
    set64(&h[0x78], 0x40);
    put(PagesMapCrcUncompressed, pm.crc);
    set64(&h[0x88], 0xF800);
    set64(&h[0x90], 4);
    set64(&h[0x98], 1);
    // One more for the empty section, which is described in the map but is not in `sections`.
    set64(&h[0xA0], w.sections.size() + 1);
    put(SectionsMapCrcUncompressed, sm.crc);
    put(SectionsMapSizeCompressed, sm.stored);
    put(SectionsMap2Id, sm_id + 1);
    put(SectionsMapId, sm_id);
    put(SectionsMapSizeUncompressed, smap.size());
    put(SectionsMapCrcCompressed, sm.stored_crc);
    put(SectionsMapFactor, sm.factor);
    put(SectionsMapCrcSeed, w.random.spread(0));
    set64(&h[0xE8], 0x60100);
    // The reader takes this seed as it stands, without `spread_bits`, and `page` computes its CRCs
    // with seed 0.
    put(CrcSeed, 0);
    set64(&h[0xF8], w.random.spread(0));
    set64(&h[0x100], 0);  // the random source's seed
    // Must be the last field set: the CRC covers all the others, with its own eight bytes still
    // zero.
    put(HeaderCrc, crc64_normal(crc64_seed2(0, header_size), h.data(), header_size));
    const Bytes block = w.file_header(h);

    Bytes& out = w.out;
    // The block runs from 0x80 to 0x480 and so ends where the first page starts. The same bytes at
    // the very end are the copy the reader falls back on.
    std::copy(block.begin(), block.end(), out.begin() + 0x80);
    out.insert(out.end(), block.begin(), block.end());
    // Fills the plain first 0x80 bytes, which no CRC covers. What is not set here stays zero,
    // among it the flags at 0x18 that `read_r2007` tests for a password.
    std::copy(meta.code.begin(), meta.code.end(), out.begin());
    out[0x0B] = meta.maintenance;
    out[0x0C] = 3;
    set32(&out[0x0D], static_cast<std::uint32_t>(meta.preview));
    out[0x11] = meta.app_version;
    out[0x12] = meta.app_maintenance;
    out[0x13] = static_cast<std::uint8_t>(meta.codepage);
    out[0x14] = static_cast<std::uint8_t>(meta.codepage >> 8);
    set32(&out[0x20], static_cast<std::uint32_t>(meta.summary));
    set32(&out[0x28], 0x80);
    set32(&out[0x2C], static_cast<std::uint32_t>(meta.app_info));
    set32(&out[0x30], static_cast<std::uint32_t>(meta.app_info_history));
    // `out` is a reference, so without the move the whole file would be copied. The writer's
    // buffer is given away and no page can be added afterwards.
    return std::move(out);
}

}  // namespace brivok_dwg::internal
