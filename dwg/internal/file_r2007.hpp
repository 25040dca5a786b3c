// The R2007 file (AC1021): a file header of 64-bit fields and pages protected by Reed-Solomon
// codes and 64-bit CRCs, with a compression of its own. Reading yields the same sections as the
// other containers; writing lays out the pages of the sections it is given.
#pragma once

#include <cstdint>
#include <expected>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "dwg/internal/container.hpp"

namespace brivok_dwg::internal {

// Reads the sections of an AC1021 file into `c`. Pages whose CRC fails are mended by their
// Reed-Solomon code where it can; the file header, page map and section map fall back to the
// copies the file keeps of them.
std::expected<Container, std::string> read_r2007(std::span<const std::uint8_t> file, Container c,
                                                 std::uint64_t max_decompressed);

// Writes an AC1021 file: sections are declared in the order of the section map, then their
// pages are added in file order (compressed where that makes them shorter), then `finish` lays
// out both maps, their copies and the file header with its copy at the end.
class R2007Writer {
public:
    enum class Coding : std::uint8_t {
        Plain,        // stored as it is (the small sections written first)
        Interleaved,  // Reed-Solomon coded, the code words interleaved byte by byte
    };

    explicit R2007Writer(std::size_t expected_size = 0);
    ~R2007Writer();
    R2007Writer(const R2007Writer&) = delete;
    R2007Writer& operator=(const R2007Writer&) = delete;

    // Declares a section; returns its index.
    std::size_t section(std::string_view name, std::uint64_t max_page, Coding coding, std::uint64_t encrypted = 0);
    // Appends one page of `data` (at most the section's page size, which it fills for all but
    // the last page) to section `s`. Returns the page's file address.
    std::uint64_t page(std::size_t s, std::span<const std::uint8_t> data);
    // All of `data` as pages of section `s`; a section without data gets no page.
    void pages(std::size_t s, std::span<const std::uint8_t> data);

    struct Meta {
        std::string_view code;  // "AC1021"
        std::uint8_t maintenance = 0;
        std::uint8_t app_version = 0;
        std::uint8_t app_maintenance = 0;
        std::uint16_t codepage = 30;
        std::uint64_t preview = 0, summary = 0, app_info = 0, app_info_history = 0;  // page addresses
    };
    std::vector<std::uint8_t> finish(const Meta& meta);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace brivok_dwg::internal
