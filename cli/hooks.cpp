#include "cli/hooks.hpp"

#include <optional>
#include <utility>

#include "doc/drawing.hpp"
#include "io/export/framed.hpp"
#include "io/front_door.hpp"
#include "io/plotter/plotter.hpp"
#include "render/display_list.hpp"

namespace brivok_cli {

namespace file = brivok_engine::cmd::file;

namespace hooks {

namespace {

Bytes to_bytes(const std::string& s) { return Bytes(s.begin(), s.end()); }

// The front door's release index of a save's release (the two enumerations share their order).
std::uint8_t release_index(const std::optional<file::Release>& r) {
    return r ? static_cast<std::uint8_t>(*r) : brivok_io::WriteOptions{}.version;
}

}  // namespace

std::expected<std::shared_ptr<brivok_doc::Drawing>, std::string> read(std::span<const std::uint8_t> bytes,
                                                                      std::string_view name,
                                                                      std::vector<std::string>& warnings) {
    auto d = brivok_io::read(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), name,
                             warnings);
    if (!d) return std::unexpected(d.error().display());
    return std::make_shared<brivok_doc::Drawing>(std::move(*d));
}

std::expected<std::shared_ptr<brivok_doc::Drawing>, std::string> read_measured(std::span<const std::uint8_t> bytes,
                                                                               std::string_view name,
                                                                               std::vector<std::string>& warnings,
                                                                               std::optional<brivok_doc::extents::StoreMeasure>& measure) {
    auto d = brivok_io::read(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), name,
                             warnings, measure);
    if (!d) return std::unexpected(d.error().display());
    return std::make_shared<brivok_doc::Drawing>(std::move(*d));
}

std::expected<Bytes, std::string> write(const brivok_doc::Drawing& drawing, std::string_view path) {
    auto bytes = brivok_io::write_framed(drawing, path, std::nullopt);
    if (!bytes) return std::unexpected(bytes.error().display());
    return to_bytes(*bytes);
}

std::expected<Bytes, std::string> write_noted(const brivok_doc::Drawing& drawing, std::string_view path,
                                              std::vector<std::string>& notes) {
    brivok_render::PictureNotes picture;
    auto bytes = brivok_io::write_framed(drawing, path, std::nullopt, &picture);
    if (!bytes) return std::unexpected(bytes.error().display());
    notes = picture.lines();
    return to_bytes(*bytes);
}

std::expected<Bytes, std::string> plot(const brivok_doc::Drawing& drawing, const brivok_doc::Space& space,
                                       const brivok_engine::Json& settings) {
    auto bytes = brivok_io::plotter::plot(drawing, space, settings);
    if (!bytes) return std::unexpected(bytes.error().display());
    return to_bytes(*bytes);
}

std::expected<Bytes, std::string> write_as(const brivok_doc::Drawing& drawing, std::string_view path,
                                           const file::SaveAs& options) {
    auto bytes = brivok_io::write_with(drawing, path, brivok_io::WriteOptions{options.binary, release_index(options.version)});
    if (!bytes) return std::unexpected(bytes.error().display());
    return to_bytes(*bytes);
}

std::expected<std::unique_ptr<brivok_base::PieceSource>, std::string> write_pieces(
    const brivok_doc::Drawing& drawing, std::string_view path, const file::SaveAs& options,
    const std::optional<brivok_geom::Bounds2>& model_but_dimensions) {
    auto source = brivok_io::write_source_with(
        drawing, path, brivok_io::WriteOptions{options.binary, release_index(options.version)}, model_but_dimensions);
    if (!source) return std::unexpected(source.error().display());
    return std::move(*source);
}

}  // namespace hooks

void install_io() {
    file::set_io(file::IoHooks{&hooks::read, &hooks::write, &hooks::plot, &hooks::write_noted, &hooks::write_pieces,
                               &hooks::read_measured});
    file::set_write_as(&hooks::write_as);
}

}  // namespace brivok_cli
