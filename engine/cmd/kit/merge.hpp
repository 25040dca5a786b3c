// Bringing another drawing's records, blocks and objects into a drawing: the one routine behind
// IMPORT, INSERT from a file and pasting from the clipboard. Everything works on a target the
// caller owns (a copy of the document's drawing), so a failure part-way changes no document.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "doc/drawing.hpp"
#include "doc/kept.hpp"
#include "engine/doc_fwd.hpp"
#include "engine/error.hpp"

namespace brivok_doc::entity {
struct Entity;
}

namespace brivok_geom {
struct Mat3;
}

namespace brivok_engine {
class Session;
}

namespace brivok_engine::cmd::kit {

// An imported block's name, as the source spells it, to the name it is stored under.
using NameMap = std::map<std::string, std::string, std::less<>>;
// A source handle to the handle its adopted copy took.
using HandleMap = std::unordered_map<Handle, Handle>;
// The named records one bring has added, whose kept data go with them once every object brought
// has its copy (`carry_kept`): handles in them may name any of those objects.
using BroughtRecords = std::vector<brivok_doc::Drawing::BroughtRecord>;

// Whose handles what a drawing kept of its file is written in: the target's own (objects copied
// within one drawing) or another drawing's, whose handle numbers name other objects here.
enum class KeptFrom : std::uint8_t { Target, Other };

struct TableCounts {
    std::size_t layers = 0;
    std::size_t styles = 0;  // linetypes, text, dimension, multileader, table and multiline styles
};

// A drawing holds no more multiline styles than a file read keeps.
inline constexpr std::size_t kMaxMlineStyles = 10'000;

// Appends the layers, linetypes, text, dimension, multileader, table and multiline styles of the
// source that the target lacks (names compared ignoring ASCII case); the target's records stay as
// they are. Each record added goes into `brought`, to take what the drawing it comes from kept of
// it with the objects (`carry_kept`). Fails when the target would pass kMaxMlineStyles (the target
// is then part-merged).
std::expected<TableCounts, EngineError> merge_tables(brivok_doc::Drawing& target, const brivok_doc::Drawing& source,
                                                    BroughtRecords& brought);

// Which source blocks are copied and under which name. Model and paper space blocks are never
// copied; a named block whose name the target has (or `reserved` holds) is served by the
// target's; a clashing anonymous block takes the next free number after its name's prefix (the
// text before its first digit).
NameMap block_names(const brivok_doc::Drawing& target, const brivok_doc::Drawing& source,
                    std::span<const std::string> reserved = {});

// One entity of the source ready for the target: a fresh handle from the target (recorded in
// `handles`), block references following the rename map; its references to other objects wait
// for `relink`.
// Fails, taking nothing, when the target has no handles left.
std::expected<brivok_doc::entity::Entity, EngineError> adopt(brivok_doc::Drawing& target,
                                                             const brivok_doc::entity::Entity& source,
                                                             const NameMap& names, HandleMap& handles);

// Places an adopted copy by `matrix`. A copy of a kind no program here knows is kept as read and
// cannot follow a matrix: it stays as it is, its handle leaves `handles` (nothing links to it or
// carries its data), and false comes back, so that the caller leaves it out rather than keep it
// where the other copies no longer are.
bool place(brivok_doc::entity::Entity& entity, const brivok_geom::Mat3& matrix, Handle source, HandleMap& handles);

// Points the entity's references to other objects (hatch boundary sources, a dimension's
// associations, a viewport's clip object) at their adopted copies; a reference whose object was
// not adopted is cleared.
void relink(brivok_doc::entity::Entity& entity, const HandleMap& handles);

// The adopted copies and the `records` brought take what the source drawing (`from`, what it
// kept of its file) kept of what they come from: other applications' data and the like
// (Drawing::carry_kept). Called once all are adopted.
void carry_kept(brivok_doc::Drawing& target, const brivok_doc::KeptData& from, const HandleMap& handles,
                KeptFrom where, const BroughtRecords& records = {});
// The same, and the copies `placed` were put by `matrix` away from where their sources stand:
// the positions, directions and sizes they took along follow them.
void carry_kept(brivok_doc::Drawing& target, const brivok_doc::KeptData& from, const HandleMap& handles,
                KeptFrom where, std::span<const Handle> placed, const brivok_geom::Mat3& matrix,
                const BroughtRecords& records = {});

// The path of the active document's file; none when it was never saved (or there is none).
std::optional<std::string> document_path(const Session& session);

// The drawing with its relative external-reference paths, written for the folder of the file
// `from`, rewritten to name the same files from the folder of the file `to` (none: a document
// never saved, whose folder is the working folder): what a drawing's objects take along into a
// drawing kept elsewhere. Null when no path changes.
std::shared_ptr<const brivok_doc::Drawing> xrefs_moved(const brivok_doc::Drawing& drawing,
                                                       const std::optional<std::string>& from,
                                                       const std::optional<std::string>& to);

// Loads the xrefs among the blocks copied by plan `names` into the target, a drawing kept at
// `host_path` (none: never saved), as opening it would: a file's xrefs come in empty. Gives one
// message per outcome; none without the xref module.
std::vector<std::string> load_copied_xrefs(brivok_doc::Drawing& target, const NameMap& names,
                                           const std::optional<std::string>& host_path);

// Copies the planned blocks into the target in name order, their contents adopted and relinked
// (not transformed); each block goes into `brought`, as merge_tables' records do.
std::expected<void, EngineError> copy_blocks(brivok_doc::Drawing& target, const brivok_doc::Drawing& source,
                                             const NameMap& names, HandleMap& handles, BroughtRecords& brought);

}  // namespace brivok_engine::cmd::kit
