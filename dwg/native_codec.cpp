// Brivok's own DWG codec: the glue between the codec operations and the DWG reader, the DXF
// writer, the DXF reader and the DWG writer.
#include "dwg/codec.hpp"

#include <algorithm>

#include "dwg/error.hpp"
#include "dwg/internal/dxf_in.hpp"
#include "dwg/internal/dxf_out.hpp"
#include "dwg/internal/reader.hpp"
#include "dwg/internal/writer.hpp"
#include "dxf/tag_reader.hpp"
#include "dxf/tag_writer.hpp"

namespace brivok_dwg {

namespace {

// Holds no data, so one instance serves every caller. Overriding the tag, run and piece forms
// hands them straight to the reader and writer, past the text and whole-buffer detours that the
// `Codec` defaults below take.
class NativeCodec final : public Codec {
public:
    std::expected<Document, std::string> read_dwg(std::span<const std::uint8_t> dwg) const override {
        return internal::read_dwg(dwg);
    }

    std::expected<void, std::string> write_dxf(const Document& doc, ByteSink& sink) const override {
        return internal::write_dxf(doc, sink);
    }

    std::expected<DxfRead, std::string> read_dxf(std::span<const std::uint8_t> dxf) const override {
        return internal::read_dxf(dxf);
    }

    std::expected<void, std::string> write_dxf_tags(const Document& doc, TagSink& sink) const override {
        return internal::write_dxf_tags(doc, sink);
    }

    std::expected<void, std::string> write_dxf_tags_letting_go(Document& doc, TagSink& sink) const override {
        return internal::write_dxf_tags_letting_go(doc, sink);
    }

    std::expected<DxfRead, std::string> read_dxf_tags(std::span<const brivok_dxf::Tag> tags) const override {
        return internal::read_dxf_tags(tags);
    }

    std::expected<DxfRead, std::string> read_dxf_runs(std::span<const std::span<const brivok_dxf::Tag>> runs) const override {
        return internal::read_dxf_runs(runs);
    }

    std::expected<DxfRead, std::string> read_dxf_runs_letting_go(
        std::span<const std::span<const brivok_dxf::Tag>> runs,
        const std::function<void(std::size_t)>& let_go) const override {
        return internal::read_dxf_runs(runs, let_go);
    }

    std::expected<DxfRead, std::string> read_dxf_runs_reading_back(
        std::span<const std::span<brivok_dxf::Tag>> runs, const ReadBack& read_back,
        const std::function<void(std::size_t)>& let_go) const override {
        // The reader takes `let_go` ahead of `read_back`, the reverse of this method's parameter
        // order.
        return internal::read_dxf_runs(runs, let_go, read_back);
    }

    std::expected<void, std::string> write_dwg(const Document& doc,
                                               std::vector<std::uint8_t>& out) const override {
        auto bytes = internal::write_document(doc);
        if (!bytes) return std::unexpected(bytes.error());
        // Reached only on success, so a failed write leaves `out` as the caller had it.
        out = std::move(*bytes);
        return {};
    }

    std::expected<void, std::string> write_dwg_pieces(const Document& doc, std::vector<std::string>& out) const override {
        auto pieces = internal::write_document_pieces(doc);
        if (!pieces) return std::unexpected(pieces.error());
        out = std::move(*pieces);
        return {};
    }

    std::expected<void, std::string> write_dwg_fed(const Document& doc, PieceSink& sink) const override {
        return internal::write_document_fed(doc, sink);
    }
};

// Text collected whole, for the group forms that go through text.
class TextSink final : public ByteSink {
public:
    std::expected<void, std::string> write_all(std::span<const std::uint8_t> data) override {
        text.append(reinterpret_cast<const char*>(data.data()), data.size());
        return {};
    }
    std::string text;
};

}  // namespace

// Fallback by way of text: the whole DXF is written and parsed before the sink gets its one `put`,
// so a failure in either step leaves the sink untouched.
std::expected<void, std::string> Codec::write_dxf_tags(const Document& doc, TagSink& sink) const {
    TextSink text;
    if (auto w = write_dxf(doc, text); !w) return w;
    auto tags = brivok_dxf::parse(text.text);
    if (!tags) return std::unexpected(tags.error().message());
    text.text = {};
    return sink.put(*tags);
}

// Fallback giving exactly one piece, the whole file. The bytes are copied, since a string cannot
// take over a byte vector's buffer.
std::expected<void, std::string> Codec::write_dwg_pieces(const Document& doc, std::vector<std::string>& out) const {
    std::vector<std::uint8_t> bytes;
    if (auto w = write_dwg(doc, bytes); !w) return w;
    // Cleared only after the write succeeded; whatever `out` held survives an error.
    out.clear();
    out.emplace_back(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    return {};
}

// Fallback resting on `write_dwg_pieces`, whose own fallback rests on `write_dwg`, so a codec that
// overrides just the last still supports all three. The pieces go out in file order, and none is
// put if making them failed.
std::expected<void, std::string> Codec::write_dwg_fed(const Document& doc, PieceSink& sink) const {
    std::vector<std::string> pieces;
    if (auto w = write_dwg_pieces(doc, pieces); !w) return w;
    for (std::string& piece : pieces) sink.put(std::move(piece));
    return {};
}

std::expected<DxfRead, std::string> Codec::read_dxf_tags(std::span<const brivok_dxf::Tag> tags) const {
    // `read_dxf` gets a view of this string, which therefore has to stay alive until the call
    // returns.
    const std::string text = brivok_dxf::write_ascii_as(tags, true);
    return read_dxf({reinterpret_cast<const std::uint8_t*>(text.data()), text.size()});
}

std::expected<DxfRead, std::string> Codec::read_dxf_runs(std::span<const std::span<const brivok_dxf::Tag>> runs) const {
    // A single run needs no copy. Several are joined into one list first, and no runs at all are
    // read as an empty list.
    if (runs.size() == 1) return read_dxf_tags(runs.front());
    brivok_dxf::TagList joined;
    for (const auto run : runs) joined.insert(joined.end(), run.begin(), run.end());
    return read_dxf_tags(joined);
}

std::expected<DxfRead, std::string> Codec::read_dxf_runs_reading_back(
    std::span<const std::span<brivok_dxf::Tag>> runs, const ReadBack& read_back,
    const std::function<void(std::size_t)>& let_go) const {
    std::vector<std::span<const brivok_dxf::Tag>> cut;
    for (const std::span<brivok_dxf::Tag> run : runs) {
        // Every run up to the cut is read back before any reading starts. The result is the index
        // of the last tag to keep: 3 in a run of 10 keeps four tags and ends the loop, leaving
        // later runs out, while 10 keeps the whole run and goes on. The `min` stops `first` from
        // asking for 11.
        const std::size_t eof = read_back(run);
        cut.emplace_back(run.first(std::min(eof + 1, run.size())));
        if (eof < run.size()) break;
    }
    return read_dxf_runs_letting_go(cut, let_go);
}

const Codec& native_codec() {
    // Built on the first call, which the language makes safe across threads, and kept until the
    // program ends, so the reference may be held.
    static const NativeCodec codec;
    return codec;
}

}  // namespace brivok_dwg
