// The file hooks of the console program: thin adapters from the engine's hook signatures to the
// file front door and the graphic export, each turning the front door's error into its display
// text. Any front end that embeds the engine may install the same ones.
#pragma once

#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/cmd/file/hooks.hpp"

namespace brivok_cli {

// Installs the read, write and plot hooks and the save-as writer. The first installation in a
// process wins; calling it again changes nothing.
void install_io();

// The adapters, as installed.
namespace hooks {

using Bytes = brivok_engine::cmd::file::Bytes;

// The drawing in the bytes; DWG is recognised by its content, everything else by the name.
// What the reader repaired in a damaged file goes to `warnings`.
std::expected<std::shared_ptr<brivok_doc::Drawing>, std::string> read(std::span<const std::uint8_t> bytes,
                                                                      std::string_view name,
                                                                      std::vector<std::string>& warnings);
// The same, and in `measure` the model space where the DXF reader measured it on the way.
std::expected<std::shared_ptr<brivok_doc::Drawing>, std::string> read_measured(
    std::span<const std::uint8_t> bytes, std::string_view name, std::vector<std::string>& warnings,
    std::optional<brivok_doc::extents::StoreMeasure>& measure);
// The bytes of the format the path names, with default options; an image shows the extents.
std::expected<Bytes, std::string> write(const brivok_doc::Drawing& drawing, std::string_view path);
// The plotted sheet of a space.
std::expected<Bytes, std::string> plot(const brivok_doc::Drawing& drawing, const brivok_doc::Space& space,
                                       const brivok_engine::Json& settings);
// The bytes in the requested release and encoding (no release: the one ACADVER names).
std::expected<Bytes, std::string> write_as(const brivok_doc::Drawing& drawing, std::string_view path,
                                           const brivok_engine::cmd::file::SaveAs& options);

}  // namespace hooks

}  // namespace brivok_cli
