// Writing the codec's document as a DWG file: the sections every release shares (classes,
// object data, object map, header variables) and the containers: the byte-addressed R2000 file,
// the paged R2004 file of AC1018 and AC1024 on, and the R2007 file (file_r2007.hpp).
#pragma once

#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <vector>

#include "dwg/byte_sink.hpp"
#include "dwg/document.hpp"

namespace brivok_dwg::internal {

class TextOut;

// The class section of `release`: sentinels, size, data and CRC.
std::vector<std::uint8_t> encode_classes(const std::vector<Class>& classes, Release release,
                                         std::uint8_t maintenance, const TextOut& text);

struct MapEntry {
    std::uint64_t handle;
    std::uint64_t offset;
};
// The object map: blocks of handle and offset deltas, each with its size and CRC, then an
// empty block. `entries` must be sorted by handle.
std::vector<std::uint8_t> encode_map(std::span<const MapEntry> entries);

// A record and its handle, of which the order the object data is written in is made.
struct HandleKey {
    std::uint64_t first;  // the handle
    const Record* second;
};
// Sorts `keys` by handle, those of equal handles in the order given: that of one stable sort.
void sort_by_handle_stably(std::span<HandleKey> keys);

// The maintenance release written for `release` (as real files of that release carry it).
std::uint8_t default_maintenance(Release release);

// Writes a complete document (every record with its type number, links and counts in place) as
// a DWG file of `doc.release`.
std::expected<std::vector<std::uint8_t>, std::string> write_document(const Document& doc);
// The same file in the pieces it is made in, one after the other: the data pages of a large
// file are left apart rather than copied into one buffer.
std::expected<std::vector<std::string>, std::string> write_document_pieces(const Document& doc);
// The same pieces handed to `sink`; where the data pages are many, they and what follows them
// are made on `sink.beside`, each page handed over as soon as it and those before it are
// compressed, the first piece's head left zeros and handed to `sink.head` last. The document is
// not read once this returns.
std::expected<void, std::string> write_document_fed(const Document& doc, PieceSink& sink);

}  // namespace brivok_dwg::internal
