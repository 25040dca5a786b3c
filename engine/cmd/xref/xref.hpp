// External references: block definitions that show the model space of another drawing file.
// The loading engine (load/) fills them, the binder (bind/) turns them into ordinary content, and
// the xref commands list, attach, manage and open them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/function_ref.hpp"
#include "base/json_sink.hpp"
#include "engine/cmd/kit/answer.hpp"
#include "engine/cmd/kit/host_folder.hpp"
#include "engine/cmd/kit/value_forms.hpp"
#include "engine/cmd/kit/wildcard.hpp"
#include "engine/command.hpp"
#include "engine/doc_fwd.hpp"
#include "engine/error.hpp"
#include "engine/json_fwd.hpp"
#include "geom/vec.hpp"

namespace brivok_doc::tables {
struct Block;
}

namespace brivok_engine {
class Session;
}

namespace brivok_engine::cmd::xref {

enum XrefStatus : std::uint8_t { NotLoaded = 0, Loaded = 1, Unloaded = 2, NotFound = 3, Unresolved = 4 };

namespace load {

// The kinds of symbol an entity or a table row can name.
enum class Sym : std::uint8_t { Layer, Linetype, TextStyle, DimStyle, Block, MLeaderStyle, TableStyle };

// (kind, name) -> the new name, or none to leave the reference as it is.
using Rename = brivok_base::FunctionRef<std::optional<std::string>(Sym, std::string_view)>;

// The result of loading one xref; an empty name carries a nested xref's failure.
struct Outcome {
    std::string name;
    std::string detail;  // status Loaded: the file read; otherwise the reason
    std::uint8_t status = NotFound;
    // What the reader repaired in the files this load read (nested ones too), one line each: a
    // damaged file that could be read only in part is said so.
    std::vector<std::string> warnings{};

    std::string message() const;
    // The message, then the warnings: what is echoed for this outcome.
    std::vector<std::string> lines() const;
    friend bool operator==(const Outcome&, const Outcome&) = default;
};

// What one opened drawing may load across all its xrefs and their nesting.
inline constexpr std::uint64_t kMaxObjects = 4'000'000;
inline constexpr std::uint64_t kMaxFiles = 1'000;
inline constexpr std::uint64_t kMaxBytes = std::uint64_t{512} << 20;
inline constexpr int kMaxDepth = 15;

struct Budget {
    std::uint64_t objects = 0;
    std::uint64_t files = 0;
    std::uint64_t bytes = 0;
};

// Whether `name` begins with `prefix`, ASCII letters compared without case.
bool has_prefix(std::string_view name, std::string_view prefix);
// The dependent name "XREF|NAME".
std::string dependent(std::string_view xref, std::string_view name);

// Offers every symbol name the entity holds to `rename` and replaces those it renames.
void rename_refs(brivok_doc::entity::Entity& e, Rename rename);

// Copies the referenced drawing into the host under the xref `name`: its model space becomes
// the xref block's entities, its symbols and blocks dependent "NAME|..." copies. Fails, copying
// nothing, when the objects counted so far pass the limit.
std::expected<void, std::string> import(brivok_doc::Drawing& host, std::string_view name,
                                        const brivok_doc::Drawing& referenced, std::uint64_t& objects);

// The file an xref path designates: the path against the base folder, then the base folder
// with its file name; anything there but a folder counts (reading it refuses the rest).
std::optional<std::filesystem::path> find(std::string_view xref_path,
                                          const std::optional<std::filesystem::path>& base);
using kit::folder_of;
// The drawing with each relative xref path, and each relative path of a table's data link,
// rewritten to name, from the folder of `to_host`, the file it names from the folder of
// `from_host` (the working folder without one): a host saved in another folder keeps showing the
// same files. None when no path changes.
std::optional<brivok_doc::Drawing> rebased(const brivok_doc::Drawing& drawing,
                                           const std::optional<std::string>& from_host, std::string_view to_host);
// A path as text, invalid UTF-8 replaced.
std::string path_text(const std::filesystem::path& p);

// Loads the xref the name finds (exact key, else ASCII case ignored): its own outcome first, then
// one per nested xref that failed. `budget` is shared by every load of one opened drawing.
std::vector<Outcome> load(brivok_doc::Drawing& drawing, std::string_view name,
                          const std::optional<std::string>& host_path, Budget& budget);
std::vector<Outcome> load(brivok_doc::Drawing& drawing, std::string_view name,
                          const std::optional<std::string>& host_path);
// Loads each named xref in turn under one budget, so that many names cannot multiply the limits:
// the outcomes of each, in order.
std::vector<Outcome> load_each(brivok_doc::Drawing& drawing, std::span<const std::string> names,
                               const std::optional<std::string>& host_path);
// Loads every xref that is not unloaded, in name order, under one budget.
std::vector<Outcome> load_all(brivok_doc::Drawing& drawing, const std::optional<std::string>& host_path);

// Drops the xref's dependent blocks and empties its definition; its symbol rows stay.
void clear(brivok_doc::Drawing& drawing, std::string_view name);
// Clears the xref and marks it unloaded.
void unload(brivok_doc::Drawing& drawing, std::string_view name);
// Removes the xref, its dependent blocks and symbol rows and every reference to it; gives the
// number of references removed.
std::size_t detach(brivok_doc::Drawing& drawing, std::string_view name);

}  // namespace load

// The block references to the xref in the spaces and in definitions that are not dependent.
std::size_t reference_count(const brivok_doc::Drawing& drawing, std::string_view name);

// Whether the block is an xref in its own right: it has a path and its name no "|".
bool is_xref(const brivok_doc::tables::Block& block);

// The comma-separated pieces of a name pattern, trimmed, blank ones dropped, each prepared for
// matching.
std::vector<kit::Wildcard> patterns(std::string_view text);
bool matches_any(const std::vector<kit::Wildcard>& pieces, std::string_view name);
// A "names" value (engine/cmd/kit/value_forms.hpp).
using kit::names_text;

// The xrefs whose names match one of the comma-separated wildcard pieces, in name order.
std::vector<std::string> matching(const brivok_doc::Drawing& drawing, std::string_view pattern);
// The record of one xref: foundAt, name, objects, path, references, status, type.
struct XrefRecord {
    std::optional<std::string> found_at;  // the file found, none when it is not
    std::string name;
    std::size_t objects = 0;
    std::optional<std::string> path;
    std::size_t references = 0;
    std::string status;
    bool overlay = false;
};
XrefRecord record_of(const brivok_doc::Drawing& drawing, const brivok_doc::tables::Block& block,
                     const std::optional<std::string>& doc_path);
void serialize(brivok_base::json::Sink& sink, const XrefRecord& record);
void serialize(brivok_base::json::Sink& sink, const std::vector<XrefRecord>& records);
// The records of the active drawing's xrefs the pattern selects, in name order.
std::expected<std::vector<XrefRecord>, EngineError> records(const Session& session, std::string_view pattern);
// {"xrefs": [records]} of the active drawing's xrefs the pattern selects.
std::expected<kit::Answer, EngineError> listing(const Session& session, std::string_view pattern);
// Echoes the records as a table: name, type, status and path.
void list(Session& session, const std::vector<XrefRecord>& listing);

// One -XREF call other than attach and overlay, as given: the option word (trimmed, lower
// case), the name pattern, and the values of the options that take them.
struct XrefCall {
    std::string option = "?";
    std::string pattern = "*";
    std::optional<std::string> path{};  // path
    bool insert = false;                // bind
    bool overlay = false;               // type
};
// Runs the call on the xrefs its pattern selects.
std::expected<kit::Answer, EngineError> dash_xref_apply(Session& session, const XrefCall& call);
// One echoed line per outcome.
void echo_all(Session& session, const std::vector<load::Outcome>& outcomes);

// XBIND's work: the dependent symbols of the type ("block", "dimstyle", "layer", "linetype",
// "style" or their letters) whose names match the comma-separated pieces bound into the drawing,
// with the count echoed; gives the names they took. Refusals are reported under `xbind`.
std::expected<std::vector<std::string>, EngineError> bind_dependents(Session& session, std::string_view type,
                                                                   std::string_view names);
// The factory of XBIND's machine.
MachineResult xbind_machine(Session& session);

// Creates and loads the xref on a copy of the active drawing, or accepts an existing attachment
// of the same file; gives the stored block name.
std::expected<std::string, EngineError> attach(Session& session, std::string_view name, std::string_view path,
                                               bool overlay);

// An attachment with its one reference: XATTACH's call, and -XREF's attach and overlay options.
struct Attachment {
    std::string name;
    std::string path;
    bool overlay = false;
    brivok_geom::Vec2 at{};
    double sx = 1;
    double sy = 1;
    double rotation = 0;  // radians
};
// What was attached: the reference placed, the stored name and the xref's record.
struct Attached {
    Handle handle;
    std::string name;
    XrefRecord xref;
};
// Attaches (or accepts the existing attachment) and places the reference, its attributes at
// their defaults. Refusals are reported under `xattach`.
std::expected<Attached, EngineError> attach_placed(Session& session, const Attachment& call);

namespace bind {
// How many numbers n a bound name XREF$n$NAME may try before the binding gives up.
inline constexpr int kMaxNumber = 10'000;
// The most bytes a bound name may hold, as any symbol name: a longer one, which a long xref name
// and a long symbol name make together, no name rule would accept again.
inline constexpr std::size_t kMaxBoundBytes = 255;
// What follows "XREF|" as it stands in a bound name: each nested "|" becomes "$0$".
std::string bound_rest(std::string_view rest);
// The bound name XREF$n$REST.
std::string bound_name(std::string_view xref, int n, std::string_view rest);
// The start of a fresh name for a copy of the anonymous block `name` ("X1|*D12": "*D"; "*U"
// when no letters follow its last "*"): an anonymous block stays anonymous when bound.
std::string anonymous_prefix(std::string_view name);
// Binds a loaded xref: its dependent symbols get ordinary names (XREF$n$NAME, or NAME with
// `insert`), and the block becomes an ordinary definition. Refusals change nothing.
std::expected<void, std::string> bind(brivok_doc::Drawing& drawing, std::string_view name, bool insert);
// After the xref OLD was renamed NOW: its dependent symbols and blocks "OLD|..." become
// "NOW|..." and everything that named them follows.
void follow_rename(brivok_doc::Drawing& drawing, std::string_view old, std::string_view now);
// Binds one dependent symbol as XREF$0$NAME with what it needs; gives the bound name.
std::expected<std::string, std::string> xbind(brivok_doc::Drawing& drawing, load::Sym kind, std::string_view name);
// The entity, copied out of a loaded xref, names the bound XREF$0$NAME of each dependent symbol
// it names, bound as XBIND binds it; a name that cannot be bound stays as it is.
void bind_names(brivok_doc::Drawing& drawing, brivok_doc::entity::Entity& entity);
}  // namespace bind

// Loads the xrefs of a document just opened, keeping it unchanged, fits the view and echoes the
// outcomes.
std::expected<void, EngineError> after_open(Session& session, std::size_t index);

}  // namespace brivok_engine::cmd::xref
