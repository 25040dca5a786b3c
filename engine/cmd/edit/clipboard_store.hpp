// The session's own clipboard: owned copies of objects, their base point, the document they came
// from and a small drawing of the definitions they need, so that a paste can recreate them in any
// open drawing, also after the source changed or closed. Pasting merges those definitions through
// the same routine as IMPORT (engine/cmd/kit/merge.hpp).
#pragma once

#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "doc/kept.hpp"
#include "engine/doc_fwd.hpp"
#include "engine/error.hpp"
#include "geom/mat.hpp"
#include "geom/vec.hpp"

namespace brivok_doc::entity {
struct Entity;
}

namespace brivok_engine {
class Session;
}

namespace brivok_engine::cmd::edit {

struct ClipMeta {
    std::optional<std::uint64_t> source;  // DocState::uid of the drawing copied from
    std::shared_ptr<const brivok_doc::Drawing> defs;
    // What the drawing copied from kept of its file (other applications' data of the objects).
    brivok_doc::KeptData kept;
    // The file of the drawing copied from, whose folder its relative xref paths name files from.
    std::optional<std::string> path;
};

// Session state (Session::module_state): every copy replaces all of it; pastes only read it.
struct Clipboard {
    std::vector<brivok_doc::entity::Entity> objects;
    brivok_geom::Vec2 base{0, 0};
    std::optional<ClipMeta> meta;
};

}  // namespace brivok_engine::cmd::edit

namespace brivok_engine::cmd::clipboard {

using brivok_geom::Vec2;

// The names copied objects need, upper-cased with ASCII rules.
struct Used {
    std::unordered_set<std::string> layers, linetypes, text_styles, dim_styles, mleader_styles, table_styles,
        mline_styles;
    // Records what the entity uses; appends the blocks it refers to directly, as written.
    void note(const brivok_doc::entity::Entity& e, std::vector<std::string>& blocks);
    void add(const Used& other);
};

// What earlier copies found in block definitions, kept in the session so that copying a reference
// to a large block again neither walks nor measures the block while it is unchanged.
struct CopyMemo;

// Block definition entities looked into by one copy at most.
inline constexpr std::uint64_t kWalkBudget = 5'000'000;

// The records and block definitions (shared, not copied) the objects need, nested blocks
// followed to any depth.
brivok_doc::Drawing defs_for(const brivok_doc::Drawing& source, const std::vector<brivok_doc::entity::Entity>& objects,
                             CopyMemo* memo = nullptr);

// The lower-left corner of the objects' box in the active drawing ((0, 0) when they show nothing).
std::expected<Vec2, EngineError> lower_left(Session& session, const std::vector<brivok_doc::entity::Entity>& objects);

// Fills the clipboard from the active document ("no active document" changes nothing).
std::expected<void, EngineError> copy(Session& session, std::vector<brivok_doc::entity::Entity> objects, Vec2 base);
void set(Session& session, std::vector<brivok_doc::entity::Entity> objects, Vec2 base, brivok_doc::Drawing defs,
         std::optional<std::uint64_t> source);

// The clipboard when a copy made it, else null.
const edit::Clipboard* find(const Session& session);

// Availability of pasteclip and pasteblock, and of pasteorig.
std::optional<std::string> has_clip(const Session& session);
std::optional<std::string> can_paste_orig(const Session& session);

// Pastes the objects into the current space under the transform; they become the selection.
std::expected<std::vector<Handle>, EngineError> paste(Session& session, const brivok_geom::Mat3& place);
// Gathers the objects into a new block "A$C{8 hex}" placed once at `at`; gives the reference.
std::expected<Handle, EngineError> paste_block(Session& session, Vec2 at);

}  // namespace brivok_engine::cmd::clipboard
