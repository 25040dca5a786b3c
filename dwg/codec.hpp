// The DWG codec's operations, as the DWG bridge calls them: read DWG bytes into a document, write a
// document as ASCII DXF into a byte sink, read DXF bytes into a document, and write a document as
// DWG of its release. Brivok's own native codec implements them (`native_codec`); tests of the
// bridge substitute a double.
//
// The DXF operations have a second form over groups in memory, for callers that would otherwise
// format text only to parse it again: the groups written are those the text would give when read
// back (as the bridge's `read_back` makes them), and the groups read are taken as the text that
// holds them would be. A codec without its own group forms goes through its text operations.
// Groups to be read may also come in runs that follow one another, as a writer that makes its
// parts side by side leaves them.
//
// Every operation either succeeds or returns an error text, which the bridge quotes in its own
// messages. An operation may also throw; the bridge catches that.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "dwg/byte_sink.hpp"
#include "dwg/document.hpp"

namespace brivok_dwg {

// What reading DXF into a document left out.
struct DxfReadStats {
    std::size_t records_left_out = 0;
    std::size_t references_dropped = 0;
};

struct DxfRead {
    Document doc;
    DxfReadStats stats;
    // What the reading gathered beside the document (its lists and indexes): nothing the
    // document needs. Held apart so that the taker can let it go where it costs least, or not
    // at all in a process about to end.
    std::shared_ptr<void> spent;
};

class Codec {
public:
    virtual ~Codec() = default;
    virtual std::expected<Document, std::string> read_dwg(std::span<const std::uint8_t> dwg) const = 0;
    virtual std::expected<void, std::string> write_dxf(const Document& doc, ByteSink& sink) const = 0;
    virtual std::expected<DxfRead, std::string> read_dxf(std::span<const std::uint8_t> dxf) const = 0;
    virtual std::expected<void, std::string> write_dwg(const Document& doc,
                                                       std::vector<std::uint8_t>& out) const = 0;
    // The same file as pieces to be written one after the other. A codec without its own form
    // gives `write_dwg`'s bytes as one piece.
    virtual std::expected<void, std::string> write_dwg_pieces(const Document& doc, std::vector<std::string>& out) const;
    // The same pieces handed to `sink` as they are made (the last of them may be made after this
    // returns, on `sink.beside`; the document is not read then). A codec without its own form
    // hands over `write_dwg_pieces`' pieces.
    virtual std::expected<void, std::string> write_dwg_fed(const Document& doc, PieceSink& sink) const;

    virtual std::expected<void, std::string> write_dxf_tags(const Document& doc, TagSink& sink) const;
    // The same groups, where the document's records may go as their groups are made (the
    // document is left to be dropped). A codec without its own form writes as `write_dxf_tags`.
    virtual std::expected<void, std::string> write_dxf_tags_letting_go(Document& doc, TagSink& sink) const {
        return write_dxf_tags(doc, sink);
    }
    virtual std::expected<DxfRead, std::string> read_dxf_tags(std::span<const brivok_dxf::Tag> tags) const;
    // Groups in runs that follow one another, read as the runs joined. A codec without its own
    // form joins them for `read_dxf_tags`.
    virtual std::expected<DxfRead, std::string> read_dxf_runs(std::span<const std::span<const brivok_dxf::Tag>> runs) const;
    // The same, where `let_go(k)` (on any thread) tells that run `k` is no longer needed before
    // the reading ends. A codec without its own form tells of none.
    virtual std::expected<DxfRead, std::string> read_dxf_runs_letting_go(
        std::span<const std::span<const brivok_dxf::Tag>> runs, const std::function<void(std::size_t)>& let_go) const {
        (void)let_go;
        return read_dxf_runs(runs);
    }
    // Reads a stretch of groups back in place (on any thread) and gives where the first 0 EOF
    // among them is, their size when there is none.
    using ReadBack = std::function<std::size_t(std::span<brivok_dxf::Tag>)>;
    // The same as `read_dxf_runs_letting_go`, where every group is first read back by
    // `read_back`, stretch after stretch, and the groups after the first 0 EOF it finds are left
    // out (the runs after that one are never told of). A codec without its own form reads every
    // run back before reading them cut.
    virtual std::expected<DxfRead, std::string> read_dxf_runs_reading_back(
        std::span<const std::span<brivok_dxf::Tag>> runs, const ReadBack& read_back,
        const std::function<void(std::size_t)>& let_go) const;
};

// Brivok's own codec.
const Codec& native_codec();

}  // namespace brivok_dwg
