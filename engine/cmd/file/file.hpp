// The document module: the rules the commands that create, open, switch, close and save
// documents share (file names, save options, the not-saved report, saving through the hooks).
// Formats are reached only through the installed hooks (engine/cmd/file/hooks.hpp); files are read
// and written through base/file.hpp. Each command is in its own file beside this header; the
// rows are in engine/cmd/catalogue/file.cpp.
#pragma once

#include <cstdint>
#include <expected>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/file.hpp"
#include "engine/cmd/file/hooks.hpp"
#include "engine/cmd/kit/drawing_source.hpp"
#include "engine/command.hpp"
#include "engine/error.hpp"

namespace brivok_engine::cmd::kit {
class Answer;
class Params;
}  // namespace brivok_engine::cmd::kit

namespace brivok_engine::cmd::file {

// ---- file names ----

// The last component of a path, and its extension (engine/cmd/kit/drawing_source.hpp).
using kit::extension;
using kit::file_name;
// DXF by extension: "dxf" (ASCII case ignored), empty, or none.
bool is_dxf(std::string_view path);
// A drawing file: "dxf", "dwg" or "dwt", empty, or none.
bool is_drawing_file(std::string_view path);
// A file whose writer drops the object types it can't hold: "dwg" or "dwt".
bool drops_unknown(std::string_view path);

// ---- saving ----

// The year texts of the releases joined with ", ": "2000, 2004, 2007, 2010, 2013, 2018".
std::string version_list();
// The schema entries of `version` (a number or a text, read by `save_options`) and `binary`.
inline constexpr std::string_view kVersionKey = "version";
inline constexpr std::string_view kBinaryKey = "binary";
// `version` (a number stands for its JSON text, a text for itself, anything else for the empty
// text; absent or null: none) and `binary` (absent or null: false), checked in that order.
std::expected<SaveAs, EngineError> save_options(const kit::Params& p);
// {"bytes": count, "path": path}
kit::Answer saved(std::string_view path, std::uint64_t bytes);

// Object types a DWG file can't hold, by DXF type name, with their counts (saturating).
using NotSaved = std::map<std::string, std::uint64_t>;
// The entities of model space, of each layout's paper space and of each block definition that
// the DWG writer can't write: those of an unknown type without a type name.
NotSaved not_saved(const brivok_doc::Drawing& drawing);
// `not_saved(drawing)`, made on a thread of its own from `start` on and given by `take`: started
// once a file's last piece is made, the walk over every entity goes on beside the last writes
// and the flush, while the cores are idle. Made by `take` itself where it was not started or
// could not be made aside. The drawing must outlive it and stay as it is meanwhile.
class NotSavedAside {
public:
    explicit NotSavedAside(const brivok_doc::Drawing& drawing) noexcept;
    ~NotSavedAside();
    NotSavedAside(const NotSavedAside&) = delete;
    NotSavedAside& operator=(const NotSavedAside&) = delete;
    // Does nothing once started, or where no thread can be had.
    void start() noexcept;
    NotSaved take();

private:
    struct Running;
    const brivok_doc::Drawing& drawing_;
    std::unique_ptr<Running> running_;
};
// A source's pieces passed on, their bytes counted; once the last is made, `count_when_made`
// (where given) starts.
class CountedPieces final : public brivok_base::PieceSource {
public:
    CountedPieces(brivok_base::PieceSource& from, NotSavedAside* count_when_made) noexcept
        : from_(from), count_when_made_(count_when_made) {}
    std::optional<std::string> next() override;
    std::string head_last() override { return from_.head_last(); }
    std::uint64_t bytes() const { return bytes_; }

private:
    brivok_base::PieceSource& from_;
    NotSavedAside* count_when_made_;
    std::uint64_t bytes_ = 0;
};
// None for an empty map; else the warning listing "{count} {type}" in name order.
std::optional<std::string> not_saved_message(const NotSaved& types);
// Echoes the warning and adds "notSaved": {type: count} to the answer.
void report_not_saved(Session& session, kit::Answer& result, const NotSaved& types);
// The texts of the active drawing longer than a DWG file holds (read so from a file), cut where
// it is saved to DWG: echoes the warning and adds "textsCut": count to the answer.
void report_texts_cut(Session& session, kit::Answer& result);

// The bytes of the active drawing for `path`: the write hook, or the save-as writer when a
// version or binary DXF is asked for.
std::expected<Bytes, EngineError> write_bytes(Session& session, std::string_view id,
                                              std::string_view path, const SaveAs& options);
// Writes the file atomically and, for a drawing file, updates the document (saved state, path,
// name, binary flag, release, open undo group). Gives the number of bytes written. For a file
// that drops types it can't hold, `not_saved_into` (where given) gets `not_saved` of the drawing
// written, counted beside the file's last writes and flush where the file is written as made.
std::expected<std::uint64_t, EngineError> save_as(Session& session, std::string_view id,
                                                  std::string_view path, const SaveAs& options,
                                                  NotSaved* not_saved_into = nullptr);

// ---- opening, closing, switching ----

// Drawing bytes named by a command's parameters (engine/cmd/kit/drawing_source.hpp), and the
// same from a call whose schema has the texts `path`, `data` and `name`.
using kit::read_source;
using kit::Source;
std::expected<Source, EngineError> read_source(const kit::Params& p);
// Reads drawing bytes through the read hook into a new active document; its index. What the
// reader repaired in a damaged file goes to `warnings` (see report_read_warnings). With `file`,
// the bytes' file: one that lost its end while it was read is refused.
std::expected<std::size_t, EngineError> open_bytes(Session& session, std::span<const std::uint8_t> bytes,
                                                   std::string_view name, std::optional<std::string> path,
                                                   std::vector<std::string>& warnings,
                                                   const brivok_base::FileBytes* file = nullptr);
// Opening read bytes as a new document (engine/cmd/kit/drawing_source.hpp).
using kit::open_read;
// Echoes each repair of the reader as "{file}: warning: {text}" and, when there are any, adds
// "warnings": [text, ...] to the answer.
void report_read_warnings(Session& session, std::string_view file, const std::vector<std::string>& warnings,
                          kit::Answer& result);

// The 22-byte sentinel that begins a binary DXF file (engine/cmd/kit/drawing_source.hpp).
using kit::binary_dxf_sentinel;
using kit::is_binary_dxf;

// ---- templates ----

namespace templates {

// The QNEWTEMPLATE value: process-wide, behind a lock, empty at start.
std::string qnew_template();
// Stored trimmed; a lone "." is stored as the empty text.
void set_qnew_template(std::string_view text);

}  // namespace templates

}  // namespace brivok_engine::cmd::file
