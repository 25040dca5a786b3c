// Registration points through which the session core calls subsystems that are built on top of
// it: the after-command updates (groups, then parametric constraints, then associative
// dimensions and hatches, then an open array source edit), the loading of external references
// after `open` and of those a drawing brought in holds, the rewriting of their paths for a save
// elsewhere and of their dependent names after a rename, the group expansion of object
// selections, and the live model tiles of a document. Each slot is filled once, by the module
// that owns the function, from its `install` entry in the module list (engine/cmd/modules.cpp);
// the first installation wins. An empty slot is skipped, so the core builds, runs and tests
// without those modules.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/doc_fwd.hpp"
#include "engine/doc_state.hpp"
#include "engine/error.hpp"

namespace brivok_engine {

class Session;

namespace hooks {

using DrawingPtr = std::shared_ptr<const brivok_doc::Drawing>;

// Group upkeep after a command: the drawing before the command (none without a document).
using GroupsFn = void (*)(Session& session, const DrawingPtr& before);
// Constraint solving after a command: the drawing before it, and whether a command with the undo
// flag succeeded (always true from `Session::finish`). A failure refuses the command: the session
// puts the drawing back as it was before it and records no undo step.
using ConstraintsFn = std::expected<void, EngineError> (*)(Session& session, const DrawingPtr& before, bool ran);
// Associative dimensions and hatches: the drawing before the command and the identity of the
// document that was active when it started (none from `Session::finish`).
using AssocFn = void (*)(Session& session, const DrawingPtr& before,
                         std::optional<std::uint64_t> doc_uid);
// Array source editing after a command: the drawing before the command.
using ArrayEditFn = void (*)(Session& session, const DrawingPtr& before);
// Loads the external references of the document at this index after it was opened.
using AfterOpenFn = std::expected<void, EngineError> (*)(Session& session, std::size_t index);
// Loads the named external references of a drawing kept at `host_path` (none: never saved) that
// are not unloaded, as opening it would; gives one message per outcome.
using LoadXrefsFn = std::vector<std::string> (*)(brivok_doc::Drawing& drawing, const std::vector<std::string>& names,
                                                 const std::optional<std::string>& host_path);
// The drawing as it is to be written to `to_path` when its file was `from_path` (none: never
// saved): relative external-reference and data-link paths rewritten for the new folder; null
// when none changes.
using RebaseFn = DrawingPtr (*)(const brivok_doc::Drawing& drawing, const std::optional<std::string>& from_path,
                                std::string_view to_path);
// Adds the other members of the groups that selected objects belong to (object selection by
// pick, implied window, Previous, Last and All).
using ExpandFn = std::vector<Handle> (*)(const Session& session, std::vector<Handle> handles);
// The tiled model viewports the active document shows now, for a drawing window of this size in
// pixels.
using LiveTilesFn = ModelTiles (*)(const Session& session, Vec2 pixels);
// After the external reference `old` was renamed `now`: its dependent symbols follow the name.
using XrefRenamedFn = void (*)(brivok_doc::Drawing& drawing, std::string_view old, std::string_view now);
// An object copied out of an external reference to be the host's own: the reference's symbols it
// names ("XREF|NAME") are bound into the host and it names the bound ones, which a save keeps.
using BindDependentsFn = void (*)(brivok_doc::Drawing& drawing, brivok_doc::entity::Entity& entity);

void set_groups(GroupsFn fn);
void set_constraints(ConstraintsFn fn);
void set_assoc(AssocFn fn);
void set_array_edit(ArrayEditFn fn);
void set_after_open(AfterOpenFn fn);
void set_load_xrefs(LoadXrefsFn fn);
void set_rebase(RebaseFn fn);
void set_xref_renamed(XrefRenamedFn fn);
void set_bind_dependents(BindDependentsFn fn);
void set_expand(ExpandFn fn);
void set_live_tiles(LiveTilesFn fn);

// The installed functions, or null.
GroupsFn groups();
ConstraintsFn constraints();
AssocFn assoc();
ArrayEditFn array_edit();
AfterOpenFn after_open();
LoadXrefsFn load_xrefs();
RebaseFn rebase();
XrefRenamedFn xref_renamed();
BindDependentsFn bind_dependents();
ExpandFn expand();
LiveTilesFn live_tiles();

}  // namespace hooks

}  // namespace brivok_engine
