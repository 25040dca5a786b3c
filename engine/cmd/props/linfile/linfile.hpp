// Loading linetypes: from the built-in library, from a linetype file (.lin) or from its text,
// with the report of what was added, reloaded or already there. Shared by LINETYPE's JSON face
// and the -LINETYPE option loop. Files and texts are read through the support-file reader
// (regular files only, at most 8 MiB) and parsed by the document model's .lin reader.
#pragma once

#include <expected>
#include <string>
#include <string_view>
#include <vector>

#include "engine/doc_fwd.hpp"
#include "engine/command.hpp"
#include "engine/error.hpp"
#include "engine/json_fwd.hpp"

namespace brivok_doc::tables {
struct Linetype;
}

namespace brivok_engine {
class Session;
}

namespace brivok_engine::cmd::props {

// What `linetype` and `-linetype` do with their parameters: loads from the library ("load") or
// hands a call with "file" or "text" to linfile::run, then sets the current linetype
// ("current"). {library, loaded}. A failing "current" leaves the drawing as it was. Refusals
// name `linetype`, whichever of the two was called.
std::expected<Json, EngineError> linetype_call(Session& session, const Json& params);

}  // namespace brivok_engine::cmd::props

namespace brivok_engine::cmd::props::linfile {

// What one load did; every list in the order it happened.
struct Loaded {
    std::vector<std::string> added;          // as the file writes them
    std::vector<std::string> reloaded;       // as the drawing writes them
    std::vector<std::string> alreadyLoaded;  // as the drawing writes them
    std::vector<std::string> warnings;
};

// Whether the parameters name a file or a text (a non-null "file" or "text").
bool has_file(const Json& params);
// The file form of the command: the run function's answer plus the four lists of the report.
std::expected<Json, EngineError> run(Session& session, const Json& params);
// The linetypes of a .lin text that `load` (comma-separated name patterns) selects, in file
// order, without the reserved names and names no table may hold (each with a warning).
std::vector<brivok_doc::tables::Linetype> read(std::string_view text, std::string_view load, Loaded& report);
// Puts one linetype into the drawing: appended when new, its definition replaced when `reload`,
// else left alone; a text element whose style the drawing lacks gives one warning.
void put(brivok_doc::Drawing& drawing, const brivok_doc::tables::Linetype& linetype, bool reload, Loaded& report);
// The -LINETYPE option loop.
MachineResult dash_linetype_machine(Session& session);

}  // namespace brivok_engine::cmd::props::linfile
