// Reading a DXF file, ASCII or binary, into a drawing: the reader's one entry.
//
//   auto d = brivok_io::dxf_read::read(bytes);   // std::expected<Drawing, ReadError>
//   if (!d) return fail(d.error().message());
//
// The bytes are tokenized once (at most 50,000,000 groups); sections and records are views into
// that one tag list. The sections are walked in file order (HEADER, TABLES, BLOCKS, ENTITIES,
// OBJECTS; others ignored), then layouts are built, block contents and entities placed, the
// objects applied, and last the round-trip capture keeps what the model does not own.
//
// Reading never fails on content: anything malformed is skipped or defaulted. It fails only
// when the bytes are no DXF tag stream, hold no section, or name a release outside AC1015 to
// AC1032 in $ACADVER. Damage to the file's structure is repaired and reported in `warnings`: a
// file that ends before its 0 EOF or inside a section, sections without ENDSEC, stray ENDSECs
// and repeated sections (every ENTITIES and BLOCKS section is read, in order), records that
// share a handle. No two entities of the result share a handle, and the drawing's handle
// counter lies above every handle of the file.
#pragma once

#include <expected>
#include <optional>
#include <span>
#include <string_view>

#include "doc/drawing.hpp"
#include "dxf/tag.hpp"
#include "doc/extents.hpp"
#include "io/dxf_read/error.hpp"

namespace brivok_io::dxf_read {

// The most groups a file may hold.
inline constexpr std::uint64_t kGroupLimit = 50'000'000;

std::expected<brivok_doc::Drawing, ReadError> read(std::string_view bytes, Warnings& warnings);
// `read`, and in `measure` the model space of the drawing it gives, measured beside the read's
// last steps (which only read the entities), where it can be: a caller that would measure the
// drawing next need not. None when the read did not measure it.
std::expected<brivok_doc::Drawing, ReadError> read(std::string_view bytes, Warnings& warnings,
                                                   std::optional<brivok_doc::extents::StoreMeasure>& measure);
// The same from a tag list already tokenized.
std::expected<brivok_doc::Drawing, ReadError> read_tags(std::span<const brivok_dxf::Tag> tags, Warnings& warnings);
// The same where nobody is told of the repairs.
std::expected<brivok_doc::Drawing, ReadError> read(std::string_view bytes);
// The read that `read` gives a large ASCII file (8 MB of text or more, on two cores or more): its
// ENTITIES section is tokenized and read from the text in runs of records on several threads,
// never all held as groups, while the rest of the file is read as usual. Here for any size, with
// runs of about `run_bytes`; a file this does not suit (a second ENTITIES section, one before a
// TABLES section, handles that records share, any damage) is read as `read` reads it. The result
// is what `read` gives. `taken` tells whether the file was read so.
std::expected<brivok_doc::Drawing, ReadError> read_out_of_line(std::string_view bytes, Warnings& warnings,
                                                              std::size_t run_bytes, bool* taken = nullptr,
                                                              std::optional<brivok_doc::extents::StoreMeasure>* measure = nullptr);
std::expected<brivok_doc::Drawing, ReadError> read_tags(std::span<const brivok_dxf::Tag> tags);
// The same for a tag list (what `read_tags` gives a list of 2^19 groups or more on two cores or
// more): its first ENTITIES section read in runs of about `run_groups` groups side by side.
std::expected<brivok_doc::Drawing, ReadError> read_tags_out_of_line(std::span<const brivok_dxf::Tag> tags, Warnings& warnings,
                                                                   std::size_t run_groups, bool* taken = nullptr);
// `read_tags` (or with `run_groups`, `read_tags_out_of_line`) for a list it may give up as it goes:
// the groups of its first ENTITIES section are let go as their runs are read, so that they are
// not all held beside the drawing being made. They read as empty texts afterwards. None where
// the read then finds it needs them after all (damage that only the read runs show): the caller
// makes the list anew and reads that with `read_tags`, which gives what it gives. With `measure`,
// the model space measured as `read` measures it.
std::optional<std::expected<brivok_doc::Drawing, ReadError>> read_tags_letting_go(
    std::span<brivok_dxf::Tag> tags, Warnings& warnings, std::size_t run_groups = 0, bool* taken = nullptr,
    std::optional<brivok_doc::extents::StoreMeasure>* measure = nullptr);

}  // namespace brivok_io::dxf_read
