// The DWG tests' shared kit: bytes from text and back, a record by its name, and what the reader
// says of a file. Beside real_files.hpp, which finds the real drawings.
#pragma once

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <vector>

#include "dwg/bridge.hpp"
#include "dwg/document.hpp"
#include "dwg/internal/reader.hpp"
#include "dwg/internal/writer.hpp"

namespace brivok_dwg::test {

inline Bytes bytes_of(std::string_view s) { return Bytes(s.begin(), s.end()); }
inline std::string text_of(const Bytes& b) { return std::string(b.begin(), b.end()); }

// The first entity named `name`, else the first such object; null when there is none.
inline const Record* first_of(const Document& doc, std::string_view name) {
    for (const auto* list : {&doc.entities, &doc.objects})
        for (const auto& r : *list)
            if (r->name == name) return r.get();
    return nullptr;
}

// A data page of a file of the R2004 container, found by its 32-byte header (masked with its own
// address): where the header lies, its section, its start in the section and its stored size.
struct DataPage {
    std::size_t addr;
    std::uint32_t section;
    std::uint64_t start;
    std::uint32_t size;
};
inline std::vector<DataPage> data_pages(const std::vector<std::uint8_t>& f) {
    auto le32 = [&](std::size_t at) {
        return static_cast<std::uint32_t>(f[at] | f[at + 1] << 8 | f[at + 2] << 16 | static_cast<std::uint32_t>(f[at + 3]) << 24);
    };
    std::vector<DataPage> out;
    for (std::size_t at = 0x100; at + 32 <= f.size();) {
        const std::uint32_t key = 0x4164536B ^ static_cast<std::uint32_t>(at);
        if ((le32(at) ^ key) != 0x4163043B) {
            at += 0x20;
            continue;
        }
        const std::uint32_t size = le32(at + 8) ^ key;
        if (size > f.size() - at - 32) break;
        out.push_back({at, le32(at + 4) ^ key, le32(at + 16) ^ key, size});
        at += (32 + size + 0x1F) & ~std::size_t{0x1F};
    }
    return out;
}

// The reader's refusal of a file, or "(read)" when it reads it.
inline std::string read_error(const std::vector<std::uint8_t>& b) {
    auto d = internal::read_dwg(b);
    return d ? std::string("(read)") : d.error();
}

// A copy of `doc` written as DWG of release `r` and read back: the writer's error or the reader's.
inline std::expected<Document, std::string> as_dwg_and_back(Document doc, Release r) {
    doc.release = r;
    auto written = internal::write_document(doc);
    if (!written) return std::unexpected(written.error());
    return internal::read_dwg(*written);
}

}  // namespace brivok_dwg::test
