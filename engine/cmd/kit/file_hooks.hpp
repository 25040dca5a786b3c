// The file hooks: the only way the engine reaches file formats. The front end installs them once
// at start-up (a read hook, a write hook, a plot hook, and the save-as writer); without them every
// command that needs a format answers that file formats are not available in this build. The
// engine never chooses a format itself: the hooks decide by the file name's extension.
#pragma once

#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "doc/extents.hpp"
#include "engine/doc_fwd.hpp"
#include "geom/bounds.hpp"
#include "engine/json_fwd.hpp"

namespace brivok_base {
class PieceSource;
}

namespace brivok_engine::cmd::kit {

using Bytes = std::vector<std::uint8_t>;

// The file releases a save may choose, in release order. The front end's save-as hook maps them
// onto the DXF layer's own version type, one to one.
enum class Release : std::uint8_t { AC1015, AC1018, AC1021, AC1024, AC1027, AC1032 };
inline constexpr Release kReleases[] = {Release::AC1015, Release::AC1018, Release::AC1021,
                                        Release::AC1024, Release::AC1027, Release::AC1032};
// "AC1015" ...
std::string_view release_code(Release r);
// "2000", "2004", "2007", "2010", "2013", "2018"
std::string_view release_year(Release r);
// Trimmed: a year text, optionally preceded by R or r ("2004", "R2004"), or a release code
// without regard to ASCII case ("ac1018").
std::optional<Release> parse_release(std::string_view text);
// The release whose code a drawing's ACADVER text is, exactly.
std::optional<Release> release_for_acadver(std::string_view acadver);

// The options of a save: binary DXF, and the release to write (none keeps the drawing's own).
struct SaveAs {
    bool binary = false;
    std::optional<Release> version;

    friend bool operator==(const SaveAs&, const SaveAs&) = default;
};

// The installed functions. Each answers bytes (or a drawing) or a message text that the calling
// command reports unchanged.
struct IoHooks {
    // File bytes and the file name (only its extension matters) to a drawing, and in `warnings`
    // what was repaired in a damaged file that could still be read.
    std::expected<std::shared_ptr<brivok_doc::Drawing>, std::string> (*read)(
        std::span<const std::uint8_t> bytes, std::string_view name, std::vector<std::string>& warnings) = nullptr;
    // A drawing and a target path to the bytes of the format the path's extension names.
    std::expected<Bytes, std::string> (*write)(const brivok_doc::Drawing& drawing,
                                               std::string_view path) = nullptr;
    // A drawing, a space and JSON plot settings to the bytes of the plotted sheet.
    std::expected<Bytes, std::string> (*plot)(const brivok_doc::Drawing& drawing,
                                              const brivok_doc::Space& space,
                                              const Json& settings) = nullptr;
    // As `write`, and in `notes` one line for each kind of thing a picture leaves out (blocks
    // nested too deep, hatch patterns too dense, arrays past the limits); none for a drawing file.
    // Without it `write` serves and nothing is said.
    std::expected<Bytes, std::string> (*write_noted)(const brivok_doc::Drawing& drawing, std::string_view path,
                                                     std::vector<std::string>& notes) = nullptr;
    // The bytes of a drawing file (DXF, DWG) as `write` (no release named, not binary) or the
    // save-as writer give them, handed over in pieces as they are made: a save writes each while
    // the next ones are made, and never holds the whole file. `model_but_dimensions`, when given,
    // is the box of model space less its dimensions as measuring the drawing found it, which the
    // writer then need not measure again. Without it those two serve.
    std::expected<std::unique_ptr<brivok_base::PieceSource>, std::string> (*write_pieces)(
        const brivok_doc::Drawing& drawing, std::string_view path, const SaveAs& options,
        const std::optional<brivok_geom::Bounds2>& model_but_dimensions) = nullptr;
    // As `read`, and in `measure` the drawing's model space where the reader measured it on the
    // way (none otherwise), which an opening then need not measure. Without it `read` serves.
    std::expected<std::shared_ptr<brivok_doc::Drawing>, std::string> (*read_measured)(
        std::span<const std::uint8_t> bytes, std::string_view name, std::vector<std::string>& warnings,
        std::optional<brivok_doc::extents::StoreMeasure>& measure) = nullptr;
};

// The save-as writer: a drawing, a target path and the save options to bytes.
using WriteAsFn = std::expected<Bytes, std::string> (*)(const brivok_doc::Drawing& drawing,
                                                        std::string_view path, const SaveAs& options);

// Installs the hooks for the rest of the process. The first installation wins: a later call,
// also one racing from another thread, changes nothing. Afterwards the hooks are read without a
// lock.
void set_io(const IoHooks& hooks);
void set_write_as(WriteAsFn writer);

// The installed hooks, or none before installation.
const IoHooks* io();
WriteAsFn write_as();

}  // namespace brivok_engine::cmd::kit
