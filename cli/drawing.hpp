// What the drawing modes share: opening a file through the engine's "open" command, the bracket
// sample as a document, and writing the active drawing to a path.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "cli/modes.hpp"
#include "io/export/window.hpp"

namespace brivok_engine {
class Session;
}

namespace brivok_cli {

// "--window/--view only apply to image output (png, svg, pdf), not `{path}`".
std::string framing_not_image(std::string_view path);

// Runs "open" with {"path": path}; the command's failure as its text. The lines the opening
// echoed (warnings about a damaged file) go to standard error.
Outcome open(brivok_engine::Session& session, const std::string& path);

// Adds the bracket sample as a new active document named "Bracket", without a path.
void open_sample(brivok_engine::Session& session);

// Writes the active drawing to `path` in the format of its extension, showing `window` in an
// image (none: the drawing extents). The file is replaced atomically; "wrote {path} ({n} bytes)"
// goes to standard error, followed for DWG and DWT targets by the warning about object kinds the
// file cannot hold.
Outcome export_framed(brivok_engine::Session& session, const std::string& path,
                      const std::optional<brivok_io::ExportWindow>& window);

// Leaves the session, with its drawing, to the end of the process: freeing a large drawing item
// by item takes a good part of the reading time. Only for a mode that is done with a session
// whose end writes nothing; a later call frees the one kept before.
void keep_to_exit(brivok_engine::Session&& session);

}  // namespace brivok_cli
