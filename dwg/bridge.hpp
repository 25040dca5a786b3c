// The DWG bridge: DWG file bytes to ASCII DXF text (which the DXF reader then reads like any DXF
// file), and DXF text to DWG bytes of a chosen release. The codec does the decoding and encoding;
// the bridge owns the signature test, the size caps, the repairs made between reading and writing,
// the completion of the DXF header, the release list and every message users see.
//
// Each direction also hands over DXF groups in memory instead of text (`dwg_to_tags_with`,
// `tags_to_dwg_as`), with the same checks, repairs and messages: formatting text only to parse
// it again is most of the cost of a DWG open or save. The groups are those reading the text back
// would give (`read_back`), except that nothing is lost to the text on the way.
#pragma once

#include <cstdint>
#include <expected>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "dwg/byte_sink.hpp"
#include "dwg/release.hpp"

namespace brivok_base {
class Crew;
class PieceSource;
}

namespace brivok_dwg {

class Codec;
struct Header;
struct TableData;

using Bytes = std::vector<std::uint8_t>;

// Caps of a DWG read: input bytes accepted, DXF text produced.
inline constexpr std::uint64_t max_dwg_input = 536'870'912;   // 512 MiB
inline constexpr std::uint64_t max_dxf_output = 1'073'741'824;  // 1 GiB

// At least 7 bytes beginning with "AC10" and two ASCII digits.
bool is_dwg(std::span<const std::uint8_t> bytes);
// A byte count as megabytes for messages: "35.2 MB", "512 MB".
std::string mb(std::uint64_t bytes);
// The message for a release text that cannot be written, quoting it as given.
std::string unsupported(std::string_view version);

// The sink handed to the codec's DXF writer: it never holds more than `limit` bytes, and once a
// write would pass the limit, that write and every later non-empty one fail.
class CappedWriter final : public ByteSink {
public:
    explicit CappedWriter(std::uint64_t limit) : limit_(limit) {}
    std::expected<void, std::string> write_all(std::span<const std::uint8_t> data) override;

    const Bytes& bytes() const { return bytes_; }
    Bytes take() { return std::move(bytes_); }
    std::uint64_t limit() const { return limit_; }
    bool hit() const { return hit_; }

private:
    Bytes bytes_;
    std::uint64_t limit_;
    bool hit_ = false;
};

// The sink handed to the codec's DXF group writer: the groups it holds never take more than
// `limit` bytes of memory (each group counts its own size and the bytes of its text), and once a
// put would pass the limit, that put and every later non-empty one fail.
class CappedTags final : public TagSink {
public:
    explicit CappedTags(std::uint64_t limit);
    ~CappedTags() override;
    CappedTags(const CappedTags&) = delete;
    CappedTags& operator=(const CappedTags&) = delete;
    std::expected<void, std::string> put(std::span<brivok_dxf::Tag> tags) override;
    // All at once: the runs are moved into place side by side.
    std::expected<void, std::string> put_runs(std::span<brivok_dxf::TagList> runs) override;
    // Counts the run's groups and reads them back (when reading back as put).
    Prepared prepare(std::span<brivok_dxf::Tag> run) const override;
    std::expected<void, std::string> put_prepared(std::span<brivok_dxf::TagList> runs,
                                                  std::span<const Prepared> prepared) override;
    std::uint64_t room() const override { return hit_ ? 0 : limit_ - size_; }
    // Room for about `count` groups, never more than the limit allows.
    void reserve(std::uint64_t count);
    // From now on each group put is read back (`read_back`) as it comes, once its cost is
    // counted; `eof()` then tells where the first 0 EOF among them is (SIZE_MAX: none).
    void read_back_as_put() { reading_back_ = true; }
    // From now on the room each put fills takes the pages lent first, while a
    // `brivok_base::LendFreedPages` is held.
    void take_lent_pages() { lent_ = true; }
    std::size_t eof() const { return eof_; }

    const brivok_dxf::TagList& tags() const { return tags_; }
    brivok_dxf::TagList take() { return std::move(tags_); }
    std::uint64_t size() const { return size_; }
    bool hit() const { return hit_; }

private:
    // Moves pages lent into the room up to `end` groups; returns how far into the room they reach
    // (bytes).
    std::size_t lend(std::size_t end);
    // Faults in the pages of the room up to `end` groups ahead of their first use, past the
    // `lent` bytes of it already there.
    void prefault(std::size_t end, std::size_t lent);

    // Puts of fewer groups are moved into place on the putting thread alone.
    static constexpr std::size_t kept_from = std::size_t{1} << 15;

    brivok_dxf::TagList tags_;
    std::uint64_t size_ = 0;
    std::uint64_t limit_;
    bool hit_ = false;
    bool reading_back_ = false;
    bool lent_ = false;
    std::size_t eof_ = SIZE_MAX;
    std::unique_ptr<brivok_base::Crew> crew_;  // made at the first large put
};

// Gives each group the value that writing the list as DXF text and reading that text back would
// give it: a value of the code's kind, line breaks in texts as blanks, Unicode escapes resolved.
// The groups after the first 0 EOF are dropped, as reading drops them.
void read_back(brivok_dxf::TagList& tags);
// The same for lists that follow one another, taken as one: the groups after the first 0 EOF go
// from its list, and the lists after it go.
void read_back(std::vector<brivok_dxf::TagList>& parts);
// The same for a stretch of groups, none dropped: where the first 0 EOF is, their size when
// there is none. It reads back no group after that one.
std::size_t read_back_stretch(std::span<brivok_dxf::Tag> groups);

// Spreads a table's merged ranges over its cells, unless the cells already carry merges.
void table_merges(TableData& table);

// Adds the header variables $ANGBASE ... $THICKNESS from `header` that the DXF text's HEADER
// section lacks. Text without the expected HEADER section is left unchanged.
void complete_header(Bytes& dxf, const Header& header);
// The same for groups: the list must begin with 0 SECTION, 2 HEADER and hold a 0 ENDSEC; a
// variable counts as present when a text of the section ends with its name.
void complete_header(brivok_dxf::TagList& dxf, const Header& header);

// What a DWG read went on past (objects left out, a file cut short), one message each; an
// opening passes them on as the DXF reader's warnings.
using Findings = std::vector<std::string>;

namespace native {

// The DWG reads: `findings`, when given, receives what the read went on past.
std::expected<Bytes, std::string> dwg_to_dxf(std::span<const std::uint8_t> dwg);
std::expected<Bytes, std::string> dwg_to_dxf_with(std::span<const std::uint8_t> dwg,
                                                  std::uint64_t max_in, std::uint64_t max_out,
                                                  Findings* findings = nullptr);
std::expected<Bytes, std::string> dxf_to_dwg_as(std::span<const std::uint8_t> dxf,
                                                std::string_view version);
std::expected<Bytes, std::string> convert(std::span<const std::uint8_t> dxf, Release release);

// The same operations through another codec.
std::expected<Bytes, std::string> dwg_to_dxf_with(const Codec& codec,
                                                  std::span<const std::uint8_t> dwg,
                                                  std::uint64_t max_in, std::uint64_t max_out,
                                                  Findings* findings = nullptr);
std::expected<Bytes, std::string> dxf_to_dwg_as(const Codec& codec,
                                                std::span<const std::uint8_t> dxf,
                                                std::string_view version);
std::expected<Bytes, std::string> convert(const Codec& codec, std::span<const std::uint8_t> dxf,
                                          Release release);

// The group forms. `max_out` caps the groups' memory (`CappedTags`); the messages are those of
// the text forms. The groups given to `tags_to_dwg_as` and `convert_tags` are read back first.
// `records`, when given, receives the decoded records the groups were made from, to be let go
// of when the caller likes (on any thread; going is a long pass over all of them); else they go
// before the groups are handed over.
std::expected<brivok_dxf::TagList, std::string> dwg_to_tags_with(std::span<const std::uint8_t> dwg,
                                                                 std::uint64_t max_in, std::uint64_t max_out,
                                                                 Findings* findings = nullptr,
                                                                 std::shared_ptr<void>* records = nullptr);
std::expected<brivok_dxf::TagList, std::string> dwg_to_tags_with(const Codec& codec,
                                                                 std::span<const std::uint8_t> dwg,
                                                                 std::uint64_t max_in, std::uint64_t max_out,
                                                                 Findings* findings = nullptr,
                                                                 std::shared_ptr<void>* records = nullptr);
std::expected<Bytes, std::string> tags_to_dwg_as(brivok_dxf::TagList dxf, std::string_view version);
std::expected<Bytes, std::string> tags_to_dwg_as(const Codec& codec, brivok_dxf::TagList dxf,
                                                 std::string_view version);
std::expected<Bytes, std::string> convert_tags(const Codec& codec, brivok_dxf::TagList dxf, Release release);
// The same for groups in lists that follow one another (a writer's parts made side by side),
// read where they are: what the lists joined would give `tags_to_dwg_as`.
std::expected<Bytes, std::string> parts_to_dwg_as(std::vector<brivok_dxf::TagList> dxf, std::string_view version);
std::expected<Bytes, std::string> parts_to_dwg_as(const Codec& codec, std::vector<brivok_dxf::TagList> dxf,
                                                  std::string_view version);
std::expected<Bytes, std::string> convert_parts(const Codec& codec, std::vector<brivok_dxf::TagList> dxf,
                                                Release release);
// The same file as the pieces the writer makes it in, to be written one after the other.
std::expected<std::vector<std::string>, std::string> parts_to_dwg_pieces_as(std::vector<brivok_dxf::TagList> dxf,
                                                                            std::string_view version);
std::expected<std::vector<std::string>, std::string> parts_to_dwg_pieces_as(const Codec& codec,
                                                                            std::vector<brivok_dxf::TagList> dxf,
                                                                            std::string_view version);
// The same file as a source of its pieces, made on a thread of its own while those made are
// taken (written); the head it gives last is laid over the file's start. It is returned once the
// first piece is made: a failure before that (the reading's) is given here, one after it makes
// the taking of a piece throw. The document encoded goes beside the file's flush.
std::expected<std::unique_ptr<brivok_base::PieceSource>, std::string> parts_to_dwg_source(
    std::vector<brivok_dxf::TagList> dxf, std::string_view version);
std::expected<std::unique_ptr<brivok_base::PieceSource>, std::string> parts_to_dwg_source(
    const Codec& codec, std::vector<brivok_dxf::TagList> dxf, std::string_view version);

// For a process that ends as soon as its one conversion is written (the command-line converter):
// the document a DWG save has encoded is then left to the process's end, which takes its memory
// back whole, rather than freed record by record; only the last one is kept. Off unless set.
void leave_documents_to_exit(bool on);

}  // namespace native

}  // namespace brivok_dwg
