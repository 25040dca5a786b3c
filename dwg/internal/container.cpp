#include "dwg/internal/container.hpp"

#include <algorithm>
#include <cstring>
#include <map>
#include <optional>
#include <system_error>
#include <thread>
#include <unordered_map>

#include "base/pages.hpp"
#include "base/parallel.hpp"
#include "dwg/error.hpp"
#include "dwg/internal/bits.hpp"
#include "dwg/internal/crc.hpp"
#include "dwg/internal/file_r2007.hpp"
#include "dwg/internal/lz77.hpp"

namespace brivok_dwg::internal {

std::unexpected<std::string> damaged(std::string_view what) { return std::unexpected(err::damaged(what)); }
std::unexpected<std::string> bad_sum(std::string_view what) { return std::unexpected(err::checksum(what)); }

const std::uint8_t header_sentinel[16] = {0xCF, 0x7B, 0x1F, 0x23, 0xFD, 0xDE, 0x38, 0xA9,
                                          0x5F, 0x7C, 0x68, 0xB8, 0x4E, 0x6D, 0x33, 0x5F};
const std::uint8_t header_end_sentinel[16] = {0x30, 0x84, 0xE0, 0xDC, 0x02, 0x21, 0xC7, 0x56,
                                              0xA0, 0x83, 0x97, 0x47, 0xB1, 0x92, 0xCC, 0xA0};
const std::uint8_t classes_sentinel[16] = {0x8D, 0xA1, 0xC4, 0xB8, 0xC4, 0xA9, 0xF8, 0xC5,
                                           0xC0, 0xDC, 0xF4, 0x5F, 0xE7, 0xCF, 0xB6, 0x8A};
const std::uint8_t classes_end_sentinel[16] = {0x72, 0x5E, 0x3B, 0x47, 0x3B, 0x56, 0x07, 0x3A,
                                               0x3F, 0x23, 0x0B, 0xA0, 0x18, 0x30, 0x49, 0x75};

namespace {

using Bytes = std::vector<std::uint8_t>;
using Span = std::span<const std::uint8_t>;

// ---- R2000 ----------------------------------------------------------------------------------

std::expected<Container, std::string> read_r2000(Span f, Container c) {
    if (f.size() < 0x19 + 2 + 16) return damaged("file header");
    c.maintenance = f[0x0B];
    c.codepage = le16(&f[0x13]);
    std::uint32_t n = le32(&f[0x15]);
    if (n > 64 || !fits(f, 0x19, n * 9ull + 2 + 16)) return damaged("file header");
    std::size_t end = 0x19 + n * 9ull;
    if (crc16(crc16_seed, f.data(), end) != le16(&f[end])) return bad_sum("file header");
    if (std::memcmp(&f[end + 2], locator_end_sentinel, 16) != 0) return damaged("file header");
    struct Locator {
        std::uint32_t seek = 0, size = 0;
        bool present = false;
    } loc[6];
    for (std::uint32_t i = 0; i < n; ++i) {
        const std::uint8_t* r = &f[0x19 + i * 9ull];
        if (r[0] < 6) loc[r[0]] = {le32(r + 1), le32(r + 5), true};
    }
    auto slice = [&](int i, Bytes& out, std::string_view what) -> std::expected<void, std::string> {
        if (!loc[i].present || !fits(f, loc[i].seek, loc[i].size)) return damaged(what);
        out.assign(f.begin() + loc[i].seek, f.begin() + loc[i].seek + loc[i].size);
        return {};
    };
    if (auto r = slice(0, c.header, "header section"); !r) return std::unexpected(r.error());
    if (auto r = slice(1, c.classes, "class section"); !r) return std::unexpected(r.error());
    // The object map sits near the end: a file cut short may have lost it, and then keeps what
    // its objects hold up to the cut.
    if (loc[2].present && loc[2].seek < (1u << 31) && loc[2].seek + std::uint64_t{loc[2].size} > f.size() &&
        loc[2].seek > loc[1].seek) {
        c.cut_short = true;
        if (loc[2].seek < f.size()) c.handles.assign(f.begin() + loc[2].seek, f.end());
    } else if (auto r = slice(2, c.handles, "object map"); !r) {
        return std::unexpected(r.error());
    }
    if (loc[4].present && loc[4].size > 0 && fits(f, loc[4].seek, loc[4].size))
        c.templ.assign(f.begin() + loc[4].seek, f.begin() + loc[4].seek + loc[4].size);
    auto objects = std::make_shared<ObjectBytes>();
    objects->resize(f.size());
    if (!f.empty()) std::memcpy(objects->data(), f.data(), f.size());
    c.objects = std::move(objects);
    c.objects_from = std::uint64_t{loc[1].seek} + loc[1].size;
    return c;
}

// ---- R2004 family ---------------------------------------------------------------------------

constexpr std::uint32_t max_page = 0x100000;

struct PageLoc {
    std::uint64_t addr = 0;
    std::uint64_t size = 0;
    bool verified = false;  // checksums already checked (pages found by recovery)
};

struct SectionInfo {
    std::string name;
    std::uint64_t size = 0;
    std::uint32_t max_size = 0;
    std::uint32_t compressed = 0;
    std::uint32_t encrypted = 0;
    struct Page {
        std::uint32_t number = 0;
        std::uint32_t data_size = 0;
        std::uint64_t start = 0;
    };
    std::vector<Page> pages;
};

// A system page (page map, section map): a 20-byte header, then compressed data.
std::expected<Bytes, std::string> system_page(Span f, std::uint64_t addr, std::uint32_t type,
                                              Budget& budget, std::string_view what) {
    if (!fits(f, addr, 20)) return damaged(what);
    const std::uint8_t* h = &f[addr];
    std::uint32_t dsize = le32(h + 4), csize = le32(h + 8), comp = le32(h + 12), sum = le32(h + 16);
    if (le32(h) != type || !fits(f, addr + 20, csize)) return damaged(what);
    std::uint8_t head[20];
    std::memcpy(head, h, 20);
    std::memset(head + 16, 0, 4);
    if (page_checksum(page_checksum(0, head, 20), h + 20, csize) != sum) return bad_sum(what);
    if (dsize > 8 * f.size() + 0x10000 || !budget.take(dsize)) return damaged(what);
    Bytes out(dsize);
    Span src(h + 20, csize);
    if (comp == 2) {
        auto n = decompress_r18(src, out);
        if (n < 0) return damaged(what);
        out.resize(static_cast<std::size_t>(n));
    } else {
        if (csize < dsize) return damaged(what);
        std::copy_n(src.begin(), dsize, out.begin());
    }
    return out;
}

// Reads a section from its pages. With `damaged_pages`, a page whose checksum fails is read all
// the same and one that cannot be read is left as zero bytes, both counted there: the object data
// is read so, its objects' own CRCs telling which of them survived.
// Every byte of the section is written here, whether `Out` zeroes what it grows by or not: a
// byte no page fills is zero.
template <class Out>
std::expected<Out, std::string> read_section(Span f, const SectionInfo& s,
                                             const std::unordered_map<std::uint32_t, PageLoc>& pages,
                                             Budget& budget, std::string_view what,
                                             std::size_t* damaged_pages = nullptr) {
    if (s.encrypted == 1) return std::unexpected(err::password_protected());
    if (s.max_size == 0 || s.max_size > max_page) return damaged(what);
    if (s.size > 256 * f.size() + (1u << 20) || !budget.take(s.size)) return damaged(what);
    // Compressed pages that each fill a place of their own, in order, do not depend on one
    // another: they are decompressed side by side, and the first that fails in page order says why.
    // A page whose place the section's end cuts short (the last, as a rule) goes through a page
    // of its own, as one after another it would.
    bool apart = s.compressed == 2 && s.pages.size() >= 8;
    for (std::size_t i = 1; apart && i < s.pages.size(); ++i)
        apart = s.pages[i].start >= s.pages[i - 1].start + s.max_size;
    Out out;
    out.reserve(s.size);
    // Pages read side by side fault their places in as they fill them, the system clearing
    // each while others decompress: made present first, the clearing ran on about one core of
    // eight, with nothing to do beside it.
    if (!apart) brivok_base::populate_pages(out.data(), s.size);
    out.resize(s.size);
    // What became of one page: read, damaged, or with a checksum that does not hold.
    enum : int { page_read = 0, page_broken = 1, page_bad = 2 };
    auto one = [&](const SectionInfo::Page& p, Bytes& page) -> int {
        auto it = pages.find(p.number);
        if (it == pages.end()) return page_broken;
        std::uint64_t addr = it->second.addr;
        if (!fits(f, addr, 32)) return page_broken;
        std::uint32_t hdr[8];
        auto key = static_cast<std::uint32_t>(0x4164536B ^ addr);
        for (int i = 0; i < 8; ++i) hdr[i] = le32(&f[addr + 4 * i]) ^ key;
        std::uint32_t csize = hdr[2];
        if (hdr[0] != data_page_type || !fits(f, addr + 32, csize)) return page_broken;
        const std::uint8_t* data = &f[addr + 32];
        std::uint32_t data_sum = it->second.verified ? 0 : page_checksum(0, data, csize);
        std::uint8_t head[32];
        for (int i = 0; i < 8; ++i) {
            std::uint32_t v = i == 6 ? 0 : hdr[i];
            std::memcpy(head + 4 * i, &v, 4);  // little-endian host
        }
        const bool sum_holds =
            it->second.verified || (data_sum == hdr[7] && page_checksum(data_sum, head, 32) == hdr[6]);
        if (!sum_holds && !damaged_pages) return page_bad;
        const int done = sum_holds ? page_read : page_bad;
        std::size_t produced;
        if (s.compressed == 2 && p.start <= out.size() && out.size() - p.start >= s.max_size) {
            // The usual case: the page decompresses straight into its place.
            auto n = decompress_r18(Span(data, csize), std::span(out).subspan(p.start, s.max_size));
            return n < 0 ? page_broken : done;
        }
        page.resize(s.max_size);
        if (s.compressed == 2) {
            auto n = decompress_r18(Span(data, csize), page);
            if (n < 0) return page_broken;
            produced = static_cast<std::size_t>(n);
        } else {
            produced = std::min<std::size_t>(csize, s.max_size);
            std::copy_n(data, produced, page.begin());
        }
        if (p.start >= out.size()) return done;
        std::size_t n = std::min<std::uint64_t>(produced, out.size() - p.start);
        std::copy_n(page.begin(), n, out.begin() + static_cast<std::ptrdiff_t>(p.start));
        return done;
    };
    auto failed = [&](int status) { return status == page_bad ? bad_sum(what) : damaged(what); };
    // The bytes of [from, to) as zero, to begin with or where no page reaches.
    auto zero = [&](std::uint64_t from, std::uint64_t to) {
        to = std::min<std::uint64_t>(to, out.size());
        if (from < to) std::memset(out.data() + from, 0, static_cast<std::size_t>(to - from));
    };
    if (apart) {
        // Each page's place is cleared by the thread that fills it, just before, while its bytes
        // are at hand; the bytes between places, here.
        std::uint64_t reached = 0;
        for (const auto& p : s.pages) {
            zero(reached, p.start);
            reached = std::max(reached, p.start + s.max_size);
        }
        zero(reached, out.size());
        std::vector<int> status(s.pages.size(), page_read);
        // In short runs, each thread taking the next once it is free: the object map is decoded
        // on a thread beside these, and equal shares of the pages end far apart.
        constexpr std::size_t run = 16;
        brivok_base::parallel_each((s.pages.size() + run - 1) / run, [&](std::size_t k) {
            Bytes page;
            for (std::size_t i = k * run; i < std::min(s.pages.size(), (k + 1) * run); ++i) {
                zero(s.pages[i].start, s.pages[i].start + s.max_size);
                status[i] = one(s.pages[i], page);
            }
        });
        for (int st : status) {
            if (st == page_read) continue;
            if (!damaged_pages) return failed(st);
            ++*damaged_pages;
        }
        return out;
    }
    zero(0, out.size());
    Bytes page;
    for (const auto& p : s.pages) {
        int st = one(p, page);
        if (st == page_read) continue;
        if (!damaged_pages) return failed(st);
        ++*damaged_pages;
        // A page that could not be read leaves its place as zero bytes.
        if (st == page_broken && p.start < out.size())
            std::fill_n(out.begin() + static_cast<std::ptrdiff_t>(p.start),
                        std::min<std::uint64_t>(s.max_size, out.size() - p.start), std::uint8_t{0});
    }
    return out;
}

// A data page whose header decodes and whose checksums hold; nullopt otherwise.
struct FoundPage {
    std::uint32_t section = 0;
    std::uint64_t start = 0;
    std::uint32_t csize = 0;
};
std::optional<FoundPage> probe_page(Span f, std::uint64_t addr) {
    if (!fits(f, addr, 32)) return std::nullopt;
    auto key = static_cast<std::uint32_t>(0x4164536B ^ addr);
    if ((le32(&f[addr]) ^ key) != data_page_type) return std::nullopt;  // most offsets stop here
    std::uint32_t hdr[8];
    for (int i = 0; i < 8; ++i) hdr[i] = le32(&f[addr + 4 * i]) ^ key;
    if (hdr[0] != data_page_type || !fits(f, addr + 32, hdr[2])) return std::nullopt;
    std::uint32_t data_sum = page_checksum(0, &f[addr + 32], hdr[2]);
    std::uint8_t head[32];
    for (int i = 0; i < 8; ++i) {
        std::uint32_t v = i == 6 ? 0 : hdr[i];
        std::memcpy(head + 4 * i, &v, 4);
    }
    if (data_sum != hdr[7] || page_checksum(data_sum, head, 32) != hdr[6]) return std::nullopt;
    return FoundPage{hdr[1], hdr[4], hdr[2]};
}

// A file whose end is cut off loses its page and section maps, which sit last. Its data pages
// can still be found, each one checked by its checksums, and the sections told apart by what
// their first page holds. Only the sections the reader needs are looked for; when one is
// incomplete, reading its content fails later on its own CRCs and bounds.
std::expected<std::vector<SectionInfo>, std::string> recover_sections(
    Span f, std::unordered_map<std::uint32_t, PageLoc>& pages) {
    std::map<std::uint32_t, SectionInfo> by_number;
    std::uint32_t next_page = 1;
    for (std::uint64_t addr = 0x100; addr + 32 <= f.size();) {
        auto page = probe_page(f, addr);
        if (!page) {
            addr += 0x20;
            continue;
        }
        SectionInfo& s = by_number[page->section];
        s.max_size = 0x7400;
        s.compressed = 2;
        s.pages.push_back({next_page, page->csize, page->start});
        pages[next_page++] = {addr, 32ull + page->csize, true};
        s.size = std::max<std::uint64_t>(s.size, page->start + s.max_size);
        addr += (32ull + page->csize + 0x1F) & ~std::uint64_t{0x1F};
    }
    std::vector<SectionInfo> out;
    Bytes first(0x7400);
    for (auto& [number, s] : by_number) {
        auto zero = std::find_if(s.pages.begin(), s.pages.end(), [](const auto& p) { return p.start == 0; });
        if (zero == s.pages.end()) continue;
        const PageLoc& loc = pages[zero->number];
        auto n = decompress_r18(Span(&f[loc.addr + 32], zero->data_size), first);
        if (n < 20) continue;
        Span head(first.data(), static_cast<std::size_t>(n));
        if (std::equal(std::begin(header_sentinel), std::end(header_sentinel), head.begin())) s.name = "AcDb:Header";
        else if (std::equal(std::begin(classes_sentinel), std::end(classes_sentinel), head.begin()))
            s.name = "AcDb:Classes";
        else if (le32(head.data()) == 0x0DCA) s.name = "AcDb:AcDbObjects";
        else {
            std::size_t size = static_cast<std::size_t>(head[0]) << 8 | head[1];
            if (size >= 2 && size + 2 <= head.size() &&
                crc16(crc16_seed, head.data(), size) == (head[size] << 8 | head[size + 1]))
                s.name = "AcDb:Handles";
        }
        if (!s.name.empty()) out.push_back(std::move(s));
    }
    return out;
}

std::expected<Container, std::string> read_r2004(Span f, Container c, std::uint64_t max_decompressed,
                                                 bool with_data_store, const MapRead& map_read) {
    if (f.size() < 0x100) return damaged("file header");
    c.maintenance = f[0x0B];
    c.codepage = le16(&f[0x13]);
    if (le32(&f[0x18]) & 3) return std::unexpected(err::password_protected());
    std::uint8_t h[0x6C];
    std::uint32_t seed = 1;
    for (int i = 0; i < 0x6C; ++i) {
        seed = seed * 0x343FD + 0x269EC3;
        h[i] = static_cast<std::uint8_t>(f[0x80 + i] ^ (seed >> 16));
    }
    if (std::memcmp(h, "AcFssFcAJMB", 12) != 0) return damaged("file header");
    std::uint32_t stored = le32(h + 0x68);
    std::memset(h + 0x68, 0, 4);
    if (crc32(0, h, 0x6C) != stored) return bad_sum("file header");

    Budget budget{max_decompressed};
    std::unordered_map<std::uint32_t, PageLoc> pages;
    std::vector<SectionInfo> infos;
    std::uint64_t map_addr = le64(h + 0x54) + 0x100;
    if (map_addr >= f.size()) {
        auto found = recover_sections(f, pages);
        if (!found) return std::unexpected(found.error());
        infos = std::move(*found);
        c.cut_short = true;
    } else {
        auto map = system_page(f, map_addr, page_map_type, budget, "page map");
        if (!map) return std::unexpected(map.error());
        std::uint64_t addr = 0x100;
        for (std::size_t i = 0; i + 8 <= map->size();) {
            auto number = static_cast<std::int32_t>(le32(&(*map)[i]));
            std::uint32_t size = le32(&(*map)[i + 4]);
            i += number < 0 ? 24 : 8;
            if (number >= 0) pages[static_cast<std::uint32_t>(number)] = {addr, size};
            addr += size;
        }
        auto sm_loc = pages.find(le32(h + 0x5C));
        if (sm_loc == pages.end()) return damaged("section map");
        auto sm = system_page(f, sm_loc->second.addr, section_map_type, budget, "section map");
        if (!sm) return std::unexpected(sm.error());
        const Bytes& m = *sm;
        if (m.size() < 20) return damaged("section map");
        std::uint32_t count = le32(m.data());
        std::size_t at = 20;
        for (std::uint32_t k = 0; k < count; ++k) {
            if (at + 96 > m.size()) return damaged("section map");
            SectionInfo s;
            const std::uint8_t* r = &m[at];
            s.size = le64(r);
            std::uint32_t npages = le32(r + 8);
            s.max_size = le32(r + 12);
            s.compressed = le32(r + 20);
            s.encrypted = le32(r + 28);
            std::string_view name(reinterpret_cast<const char*>(r + 32), 64);
            s.name = name.substr(0, name.find('\0'));
            at += 96;
            if (npages > (m.size() - at) / 16) return damaged("section map");
            for (std::uint32_t p = 0; p < npages; ++p, at += 16)
                s.pages.push_back({le32(&m[at]), le32(&m[at + 4]), le64(&m[at + 8])});
            infos.push_back(std::move(s));
        }
    }
    static constexpr std::string_view wanted[6] = {"AcDb:Header", "AcDb:Classes", "AcDb:Handles",
                                                   "AcDb:AcDbObjects", "AcDb:Template", "AcDb:AcDsPrototype_1b"};
    const SectionInfo* found[6] = {};
    for (const auto& s : infos)
        for (int w = 0; w < 6; ++w)
            if (s.name == wanted[w]) found[w] = &s;
    static constexpr std::string_view what[6] = {"header section", "class section", "object map",
                                                 "object section", "template section", "data store"};
    ObjectBytes objects;
    Bytes* dest[6] = {&c.header, &c.classes, &c.handles, nullptr, &c.templ, &c.data_store};
    for (int w = 0; w < (with_data_store ? 6 : 5); ++w) {
        if (!found[w]) {
            if (w >= 4) continue;  // the template and the data store are optional
            // A file cut short keeps what its intact pages hold: the object data at least.
            if (c.cut_short && w != 3) continue;
            return damaged(what[w]);
        }
        // The map is decoded beside the object data's decompression, each on its own cores.
        std::optional<std::jthread> map;
        if (w == 3 && map_read) {
            try {
                map.emplace(map_read, Span(c.handles), found[3]->size);
            } catch (const std::system_error&) {
                map_read(Span(c.handles), found[3]->size);
            }
        }
        std::size_t other_pages = 0;  // of a section cut short, which its own checks then judge
        if (w == 3) {
            auto data = read_section<ObjectBytes>(f, *found[w], pages, budget, what[w], &c.damaged_pages);
            if (!data) return std::unexpected(data.error());
            objects = std::move(*data);
            continue;
        }
        auto data = read_section<Bytes>(f, *found[w], pages, budget, what[w], c.cut_short ? &other_pages : nullptr);
        if (!data) return std::unexpected(data.error());
        *dest[w] = std::move(*data);
    }
    c.objects = std::make_shared<const ObjectBytes>(std::move(objects));
    c.objects_from = 4;
    return c;
}

}  // namespace

std::expected<Container, std::string> read_container(Span file, Release release,
                                                     std::uint64_t max_decompressed, bool with_data_store,
                                                     const MapRead& map_read) {
    Container c;
    c.release = release;
    if (release == Release::AC1015) return read_r2000(file, std::move(c));
    if (release == Release::AC1021) return read_r2007(file, std::move(c), max_decompressed);
    return read_r2004(file, std::move(c), max_decompressed, with_data_store, map_read);
}

std::expected<SectionBody, std::string> section_body(Span s, const std::uint8_t (&sentinel)[16],
                                                     const std::uint8_t (&end_sentinel)[16],
                                                     bool has_high_size, std::string_view what) {
    std::size_t head = has_high_size ? 24 : 20;
    if (s.size() < head + 2 + 16 || std::memcmp(s.data(), sentinel, 16) != 0) return damaged(what);
    std::uint32_t size = le32(&s[16]);
    if (size > s.size() - head - 2 - 16) return damaged(what);
    if (crc16(crc16_seed, &s[16], head - 16 + size) != le16(&s[head + size])) return bad_sum(what);
    if (std::memcmp(&s[head + size + 2], end_sentinel, 16) != 0) return damaged(what);
    return SectionBody{head, size};
}

}  // namespace brivok_dwg::internal
