// The DWG file containers Brivok reads: the byte-addressed R2000 file (AC1015), the paged,
// compressed R2004 file shared by AC1018, AC1024, AC1027 and AC1032, and the R2007 file of AC1021
// (see file_r2007.hpp). All yield the same parts:
// the header-variable, class and object-map sections and the object data, with every CRC and
// checksum on the way verified.
#pragma once

#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "dwg/document.hpp"
#include "dwg/release.hpp"

namespace brivok_dwg::internal {

struct Container {
    Release release = Release::AC1015;
    std::uint8_t maintenance = 0;
    std::uint16_t codepage = 30;
    // Section bodies from their opening sentinel to their closing one (header, classes) or as
    // stored (object map).
    std::vector<std::uint8_t> header;
    std::vector<std::uint8_t> classes;
    std::vector<std::uint8_t> handles;
    std::vector<std::uint8_t> templ;  // the template section (MEASUREMENT), possibly empty
    std::vector<std::uint8_t> data_store;  // the data store (R2013+), when asked for and present
    // Object data: the whole file for R2000 (object offsets are file addresses), the
    // AcDbObjects section for the later releases. Records keep references into it.
    std::shared_ptr<const ObjectBytes> objects;
    // Pages of the object data whose checksum failed or that could not be read (read all the same,
    // or left as zero bytes): the objects in them that fail their own checks are left out.
    std::size_t damaged_pages = 0;
    // The file ends before its end: the sections whose bytes were cut off are empty (the header
    // variables, the classes and the object map sit last in files of the R2004 container, the
    // object map near the end of an R2000 file), and the object data holds what its intact
    // pages hold.
    bool cut_short = false;
    // Where in the object data the first object may begin (after the class section of an R2000
    // file, after the section's leading word in the later ones): where a file without its object
    // map is searched for objects.
    std::uint64_t objects_from = 0;
};

// The bytes that decompression may still produce while one file is read.
struct Budget {
    std::uint64_t left;
    bool take(std::uint64_t n) {
        if (n > left) return false;
        left -= n;
        return true;
    }
};

// The object map as read and the size the object data will have, told on a thread of its own
// while the object data is decompressed (so that the map is decoded meanwhile); it must not
// throw, and its work is over when `read_container` returns.
using MapRead = std::function<void(std::span<const std::uint8_t> map, std::uint64_t objects_size)>;

// Reads the container of a file whose signature names `release`.
// `max_decompressed` bounds the bytes that decompression may produce in total. The data store is
// read only when asked for. Where the container allows, `map_read` is told the object map before
// the object data is read; it is not told where the object data is read first or the read fails
// before.
std::expected<Container, std::string> read_container(std::span<const std::uint8_t> file,
                                                     Release release,
                                                     std::uint64_t max_decompressed,
                                                     bool with_data_store = false,
                                                     const MapRead& map_read = {});

// Checks the framing of a header or classes section (opening sentinel, size, CRC, closing
// sentinel) and returns the offset and size of its data within `section`.
struct SectionBody {
    std::size_t offset = 0;
    std::size_t size = 0;
};
std::expected<SectionBody, std::string> section_body(std::span<const std::uint8_t> section,
                                                     const std::uint8_t (&sentinel)[16],
                                                     const std::uint8_t (&end_sentinel)[16],
                                                     bool has_high_size, std::string_view what);

// The failures of reading a container, as its readers return them.
std::unexpected<std::string> damaged(std::string_view what);
std::unexpected<std::string> bad_sum(std::string_view what);

// Whether n bytes from `at` lie within `s`, without overflow.
inline bool fits(std::span<const std::uint8_t> s, std::uint64_t at, std::uint64_t n) {
    return at <= s.size() && n <= s.size() - at;
}

extern const std::uint8_t header_sentinel[16];
extern const std::uint8_t header_end_sentinel[16];
extern const std::uint8_t classes_sentinel[16];
extern const std::uint8_t classes_end_sentinel[16];
// Ends the section locators of an R2000-family file header.
inline constexpr std::uint8_t locator_end_sentinel[16] = {0x95, 0xA0, 0x4E, 0x28, 0x99, 0x82, 0x1A, 0xE5,
                                                          0x5E, 0x41, 0xE0, 0x5F, 0x9D, 0x3A, 0x4D, 0x00};

// The page types of the R2004 family, as their page headers give them.
inline constexpr std::uint32_t page_map_type = 0x41630E3B;
inline constexpr std::uint32_t section_map_type = 0x4163003B;
inline constexpr std::uint32_t data_page_type = 0x4163043B;

}  // namespace brivok_dwg::internal
