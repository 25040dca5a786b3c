#include "io/front_door.hpp"

#include <algorithm>
#include <span>

#include "dwg/bridge.hpp"
#include "dxf/tag_reader.hpp"
#include "dxf/version.hpp"
#include "io/dxf_read/read.hpp"

namespace brivok_io {

using brivok_doc::Drawing;
using brivok_dxf::Version;

namespace {

using Family = Format::Family;

// The first six bytes name a drawing release the way DWG files begin: "AC" or "MC", then four
// digits or dots ("AC1032", "AC1.50", "MC0.0" and its padding). Files of releases the DWG reader
// does not read begin so too, and are told so by that reader rather than called an unknown type.
bool dwg_release_code(std::string_view bytes) {
    if (bytes.size() < 6 || !(bytes.starts_with("AC") || bytes.starts_with("MC"))) return false;
    return std::all_of(bytes.begin() + 2, bytes.begin() + 6, [](char c) { return (c >= '0' && c <= '9') || c == '.'; });
}

const std::optional<ExportWindow> kNoWindow;
const std::optional<brivok_geom::Bounds2> kNoBounds;

// A write the front door makes: no window, nothing measured but what the caller gives.
std::expected<std::string, IoError> write_file(const Drawing& drawing, std::string_view path, const WriteOptions& options,
                                               const std::optional<brivok_geom::Bounds2>& model_but_dimensions) {
    std::string e = ext(path);
    const Format* f = format_of(e);
    if (f == nullptr) {
        return std::unexpected(options.binary ? IoError::binary_not_dxf(e) : IoError::unsupported_type(std::move(e)));
    }
    return write_as(*f, WriteJob{drawing, options, kNoWindow, nullptr, kNoBounds, model_but_dimensions});
}

}  // namespace

std::expected<Drawing, IoError> read(std::string_view bytes, std::string_view name) {
    ReadWarnings ignored;
    return read(bytes, name, ignored);
}

namespace {

std::expected<Drawing, IoError> read_into(std::string_view bytes, std::string_view name, ReadWarnings& warnings,
                                          std::optional<brivok_doc::extents::StoreMeasure>* measure) {
    if (measure != nullptr) measure->reset();
    std::string e = ext(name);
    const Format* named = format_of(e);
    const bool dwg_name = named != nullptr && named->family == Family::Dwg;
    const std::span<const std::uint8_t> content(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
    if (brivok_dwg::is_dwg(content) || (dwg_name && dwg_release_code(bytes)))
        return measure != nullptr ? read_dwg_measured(bytes, warnings, *measure) : format_of(Family::Dwg).read(bytes, warnings);
    // Binary DXF says what it is: whatever the name, its reader's reason is the answer.
    const Format& dxf = format_of(Family::Dxf);
    const auto read_dxf = [&] { return measure != nullptr ? read_dxf_measured(bytes, warnings, *measure) : dxf.read(bytes, warnings); };
    if ((named != nullptr && named->family == Family::Dxf) || brivok_dxf::is_binary(bytes)) return read_dxf();
    if (bytes.size() > 4) {
        if (auto d = read_dxf()) return d;
    }
    // A drawing file that is neither DWG nor DXF is empty or damaged, not of an unknown type.
    if (dwg_name) return std::unexpected(bytes.empty() ? IoError::empty_file() : IoError::not_dwg());
    return std::unexpected(IoError::unsupported_type(std::move(e)));
}

}  // namespace

std::expected<Drawing, IoError> read(std::string_view bytes, std::string_view name, ReadWarnings& warnings) {
    return read_into(bytes, name, warnings, nullptr);
}

std::expected<Drawing, IoError> read(std::string_view bytes, std::string_view name, ReadWarnings& warnings,
                                     std::optional<brivok_doc::extents::StoreMeasure>& measure) {
    return read_into(bytes, name, warnings, &measure);
}

std::expected<std::string, IoError> write_with(const Drawing& drawing, std::string_view path,
                                               const WriteOptions& options,
                                               const std::optional<brivok_geom::Bounds2>& model_but_dimensions) {
    return write_file(drawing, path, options, model_but_dimensions);
}

std::expected<std::unique_ptr<brivok_base::PieceSource>, IoError> write_source_with(
    const Drawing& drawing, std::string_view path, const WriteOptions& options,
    const std::optional<brivok_geom::Bounds2>& model_but_dimensions) {
    std::string e = ext(path);
    const Format* f = format_of(e);
    if (f == nullptr) {
        return std::unexpected(options.binary ? IoError::binary_not_dxf(e) : IoError::unsupported_type(std::move(e)));
    }
    return write_pieces_as(*f, WriteJob{drawing, options, kNoWindow, nullptr, kNoBounds, model_but_dimensions});
}

std::expected<std::string, IoError> write(const Drawing& drawing, std::string_view path) {
    return write_file(drawing, path, WriteOptions{false, Version::none_index}, std::nullopt);
}

}  // namespace brivok_io
