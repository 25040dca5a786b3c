#include "io/formats.hpp"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstring>
#include <iterator>
#include <memory>
#include <span>
#include <thread>

#include "base/ascii.hpp"
#include "base/pages.hpp"
#include "base/sanitized.hpp"
#include "base/parallel.hpp"
#include "doc/drawing.hpp"
#include "dwg/bridge.hpp"
#include "dxf/tag_reader.hpp"
#include "dxf/version.hpp"
#include "io/dxf_read/read.hpp"
#include "io/dxf_write/tags.hpp"
#include "io/export/framed.hpp"

namespace brivok_io {

using brivok_doc::Drawing;
using brivok_dxf::Version;

namespace {

using Family = Format::Family;

std::span<const std::uint8_t> as_bytes(std::string_view s) {
    return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

// ---- Reading ----

// The DXF reader's warnings after those already found (by the DWG reader, for a converted file),
// so that no reader's finding is lost on the way to the user.
void append(ReadWarnings& warnings, dxf_read::Warnings& found) {
    for (std::string& w : found.take()) warnings.push_back(std::move(w));
}

std::expected<Drawing, IoError> read_dxf_into(std::string_view bytes, ReadWarnings& warnings,
                                              std::optional<brivok_doc::extents::StoreMeasure>* measure) {
    dxf_read::Warnings found;
    auto d = measure != nullptr ? dxf_read::read(bytes, found, *measure) : dxf_read::read(bytes, found);
    if (!d) return std::unexpected(IoError::message(d.error().message()));
    append(warnings, found);
    return std::move(*d);
}

std::expected<Drawing, IoError> read_dxf(std::string_view bytes, ReadWarnings& warnings) {
    return read_dxf_into(bytes, warnings, nullptr);
}

std::expected<Drawing, IoError> read_dxf_tags(const brivok_dxf::TagList& tags, ReadWarnings& warnings) {
    // No groups at all is what the tokenizer refuses in text.
    if (tags.empty()) return std::unexpected(IoError::message(dxf_read::ReadError::tokenize(brivok_dxf::DxfError::not_dxf()).message()));
    dxf_read::Warnings found;
    auto d = dxf_read::read_tags(tags, found);
    if (!d) return std::unexpected(IoError::message(d.error().message()));
    append(warnings, found);
    return std::move(*d);
}

std::atomic<bool> leave_groups{false};

// Holds a DWG's groups until the process ends: freeing tens of millions of them is a long pass
// on one thread at the end of the read.
void keep_groups_to_exit(brivok_dxf::TagList&& tags) noexcept {
    // A group keeps a long value's pointer where the leak checker does not look for one, so
    // under it the groups are freed as usual.
#if defined(BRIVOK_SANITIZED)
    (void)tags;
#else
    brivok_base::keep_to_exit(std::move(tags));
#endif
}

// `read_dxf_tags` for groups it may give up as it reads them (see `read_tags_letting_go`); none
// where they are to be made anew and read with `read_dxf_tags`.
std::optional<std::expected<Drawing, IoError>> read_dxf_tags_letting_go(brivok_dxf::TagList& tags, ReadWarnings& warnings,
                                                                       std::optional<brivok_doc::extents::StoreMeasure>* measure) {
    if (tags.empty()) return read_dxf_tags(tags, warnings);
    dxf_read::Warnings found;
    auto d = dxf_read::read_tags_letting_go(tags, found, 0, nullptr, measure);
    if (!d) return std::nullopt;
    if (!*d) return std::unexpected(IoError::message(d->error().message()));
    append(warnings, found);
    return std::move(**d);
}

// The bridge hands over DXF groups, not text to be parsed again. What the DWG reader went on
// past comes first among the warnings, then what reading the groups repaired. With `measure`,
// the model space measured where the groups' read measured it (not on the second read below).
std::expected<Drawing, IoError> read_dwg_into(std::string_view bytes, ReadWarnings& warnings,
                                              std::optional<brivok_doc::extents::StoreMeasure>* measure) {
    if (measure != nullptr) measure->reset();
    brivok_dwg::Findings findings;
    std::shared_ptr<void> records;
    auto decode = [&] {
        return brivok_dwg::native::dwg_to_tags_with(as_bytes(bytes), brivok_dwg::max_dwg_input, brivok_dwg::max_dxf_output,
                                                    &findings, &records);
    };
    auto dxf = decode();
    if (!dxf) return std::unexpected(IoError::message(std::move(dxf.error())));
    // The records the groups were made from go on a thread of their own while the groups are
    // read (where no thread can be had, here and now). The thread ends before this returns.
    std::jthread dropping = brivok_base::let_go_beside(std::move(records));
    warnings.insert(warnings.end(), std::make_move_iterator(findings.begin()), std::make_move_iterator(findings.end()));
    auto read = read_dxf_tags_letting_go(*dxf, warnings, measure);
    if (!read) {
        // The groups' read gave some up before it found it needs them all (damage that only it
        // sees): they are made again, the same, and read the usual way. The DWG reader's findings
        // are told once.
        *dxf = brivok_dxf::TagList();
        if (dropping.joinable()) dropping.join();
        // What the first read held goes back to the system before the records are decoded again.
        brivok_base::trim_free_memory();
        dxf = decode();
        if (!dxf) return std::unexpected(IoError::message(std::move(dxf.error())));
        dropping = brivok_base::let_go_beside(std::move(records));
        read = read_dxf_tags(*dxf, warnings);
    }
    if (leave_groups.load(std::memory_order_relaxed)) keep_groups_to_exit(std::move(*dxf));
    if (!*read) return std::unexpected(IoError::in_converted_dxf(read->error()));
    return std::move(**read);
}

std::expected<Drawing, IoError> read_dwg(std::string_view bytes, ReadWarnings& warnings) {
    return read_dwg_into(bytes, warnings, nullptr);
}

// ---- Writing drawings ----

Version resolve(const Drawing& d, std::uint8_t index) {
    if (auto v = Version::from_index(index)) return *v;
    if (const auto* acadver = d.header.get("ACADVER"); acadver != nullptr && acadver->if_text() != nullptr) {
        if (auto v = Version::for_acadver(*acadver->if_text())) return *v;
    }
    return Version::AC1032;
}

// The release a DWG file of `d` is written in when `options` name none.
Version dwg_release(const Drawing& d, const WriteOptions& options) {
    const Version v = resolve(d, options.version);
    return options.version != Version::none_index ? v : v == Version::AC1015 ? Version(Version::AC1018) : v;
}

// DWG through the AC1015 DXF groups, whatever the release written; they go to the bridge as
// they are, with no text between, and in the parts the writer made them in. The file comes in
// the pieces the DWG writer makes it in.
std::expected<std::vector<std::string>, IoError> write_dwg_pieces(const Drawing& d, Version release,
                                                                const std::optional<brivok_geom::Bounds2>& model_but_dimensions) {
    auto list = dxf_write::dwg_parts(d, model_but_dimensions);
    if (!list) return std::unexpected(list.error());
    auto dwg = brivok_dwg::native::parts_to_dwg_pieces_as(std::move(*list), release.code());
    if (!dwg) return std::unexpected(IoError::message(std::move(dwg.error())));
    return std::move(*dwg);
}

// The same file whole. A large file is copied in parts side by side: the copy's pages are
// faulted in on every core.
std::expected<std::string, IoError> write_dwg(const Drawing& d, Version release,
                                            const std::optional<brivok_geom::Bounds2>& model_but_dimensions) {
    auto pieces = write_dwg_pieces(d, release, model_but_dimensions);
    if (!pieces) return std::unexpected(std::move(pieces.error()));
    if (pieces->size() == 1) return std::move(pieces->front());
    std::vector<std::size_t> at(pieces->size() + 1, 0);
    for (std::size_t i = 0; i < pieces->size(); ++i) at[i + 1] = at[i] + (*pieces)[i].size();
    std::string out;
    out.resize_and_overwrite(at.back(), [&](char* to, std::size_t n) {
        brivok_base::parallel_runs(pieces->size(), 16, [&](std::size_t from, std::size_t end) {
            for (std::size_t i = from; i < end; ++i) std::memcpy(to + at[i], (*pieces)[i].data(), (*pieces)[i].size());
        });
        return n;
    });
    return out;
}

std::expected<std::string, IoError> write_dxf(const WriteJob& job) {
    const Version v = resolve(job.drawing, job.options.version);
    const bool unicode = v >= Version(Version::AC1021);
    if (!job.options.binary) return dxf_write::ascii(job.drawing, v, unicode, job.model_but_dimensions);
    return dxf_write::binary(job.drawing, v, unicode, job.model_but_dimensions);
}

std::expected<std::unique_ptr<brivok_base::PieceSource>, IoError> write_dxf_pieces(const WriteJob& job) {
    const Version v = resolve(job.drawing, job.options.version);
    const bool unicode = v >= Version(Version::AC1021);
    if (job.options.binary) return dxf_write::binary_source(job.drawing, v, unicode, job.model_but_dimensions);
    return dxf_write::ascii_source(job.drawing, v, unicode, job.model_but_dimensions);
}

std::expected<std::string, IoError> write_dwg_file(const WriteJob& job) {
    return write_dwg(job.drawing, dwg_release(job.drawing, job.options), job.model_but_dimensions);
}

// The file written as its pieces are compressed, the head laid over its start last.
std::expected<std::unique_ptr<brivok_base::PieceSource>, IoError> write_dwg_file_pieces(const WriteJob& job) {
    const Drawing& d = job.drawing;
    auto list = dxf_write::dwg_parts(d, job.model_but_dimensions);
    if (!list) return std::unexpected(list.error());
    auto dwg = brivok_dwg::native::parts_to_dwg_source(std::move(*list), dwg_release(d, job.options).code());
    if (!dwg) return std::unexpected(IoError::message(std::move(dwg.error())));
    return std::move(*dwg);
}

// A template is a DWG file in the drawing's own release (AC1015 drawings as AC1018), whatever
// release the options name.
std::expected<std::string, IoError> write_dwt(const WriteJob& job) {
    return write_dwg(job.drawing, dwg_release(job.drawing, WriteOptions{false, Version::none_index}),
                     job.model_but_dimensions);
}

// ---- The table ----

// A path without an extension is DXF. The picture writers are the framed export's.
constexpr std::array<Format, 7> kFormats = {{
    {"", Family::Dxf, read_dxf, write_dxf, write_dxf_pieces},
    {"dxf", Family::Dxf, read_dxf, write_dxf, write_dxf_pieces},
    {"dwg", Family::Dwg, read_dwg, write_dwg_file, write_dwg_file_pieces},
    {"dwt", Family::Dwg, read_dwg, write_dwt, nullptr},
    {"svg", Family::Picture, nullptr, write_svg, nullptr},
    {"png", Family::Picture, nullptr, write_png, nullptr},
    {"pdf", Family::Picture, nullptr, write_pdf, nullptr},
}};

}  // namespace

void leave_converted_groups_to_exit(bool on) { leave_groups.store(on, std::memory_order_relaxed); }

const Format* format_of(std::string_view extension) {
    for (const Format& f : kFormats)
        if (f.ext == extension) return &f;
    return nullptr;
}

const Format& format_of(Format::Family family) {
    return *std::find_if(kFormats.begin(), kFormats.end(), [family](const Format& f) { return f.family == family; });
}

std::string ext(std::string_view path) {
    // The final component, as the path rules give it: trailing separators and "." components
    // are passed over; ".." names nothing.
    auto sep = [](char c) { return c == '/' || c == '\\'; };
    std::string_view name;
    std::size_t end = path.size();
    while (end > 0) {
        while (end > 0 && sep(path[end - 1])) --end;
        std::size_t start = end;
        while (start > 0 && !sep(path[start - 1])) --start;
        name = path.substr(start, end - start);
        if (name != ".") break;
        name = {};
        end = start;
    }
    if (name.empty() || name == "..") return {};
    std::size_t dot = name.rfind('.');
    if (dot == std::string_view::npos || dot == 0) return {};
    return brivok_base::ascii::lower(name.substr(dot + 1));
}

std::expected<std::string, IoError> write_as(const Format& f, const WriteJob& job) {
    if (job.options.binary && f.family != Family::Dxf) return std::unexpected(IoError::binary_not_dxf(f.ext));
    return f.write(job);
}

std::expected<std::unique_ptr<brivok_base::PieceSource>, IoError> write_pieces_as(const Format& f, const WriteJob& job) {
    if (job.options.binary && f.family != Family::Dxf) return std::unexpected(IoError::binary_not_dxf(f.ext));
    if (f.pieces != nullptr) return f.pieces(job);
    auto whole = f.write(job);
    if (!whole) return std::unexpected(whole.error());
    std::vector<std::string> one;
    one.push_back(std::move(*whole));
    return std::make_unique<brivok_base::PieceList>(std::move(one));
}

std::expected<Drawing, IoError> read_dxf_measured(std::string_view bytes, ReadWarnings& warnings,
                                                  std::optional<brivok_doc::extents::StoreMeasure>& measure) {
    return read_dxf_into(bytes, warnings, &measure);
}

std::expected<Drawing, IoError> read_dwg_measured(std::string_view bytes, ReadWarnings& warnings,
                                                  std::optional<brivok_doc::extents::StoreMeasure>& measure) {
    return read_dwg_into(bytes, warnings, &measure);
}

}  // namespace brivok_io
