// The write path of the commands that change objects: the active document's drawing read as it
// stands and taken for writing only at the first change, and the layer lookups (shown, locked) of
// many objects of one call.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/doc_fwd.hpp"
#include "engine/error.hpp"

namespace brivok_doc::tables {
struct Layer;
}  // namespace brivok_doc::tables

namespace brivok_engine {
class Session;
class DocState;
}  // namespace brivok_engine

namespace brivok_engine::cmd::kit {

// The active document's drawing, read as it stands and taken for writing (made unique,
// copy-on-write) only at the first change, so that a command that ends up changing nothing leaves
// the document's drawing the same shared value and records no undo step.
class DrawingAccess {
public:
    // "no active document" without one.
    static std::expected<DrawingAccess, EngineError> of(Session& session);

    const brivok_doc::Drawing& read() const;
    brivok_doc::Drawing& write();

private:
    explicit DrawingAccess(DocState& doc) : doc_(&doc) {}
    DocState* doc_;
    brivok_doc::Drawing* written_ = nullptr;
};

// The layer table found by name as Drawing::layer finds it (the first layer whose name matches,
// ASCII case ignored), through a hash of the folded name: commands over many objects ask every
// object's layer, and the table is searched linearly. Read-only, so workers side by side share
// one. It keeps places in the table and whether a layer holds objects back: it serves one
// command's questions, while the table stands as it was made.
class LayerIndex {
public:
    explicit LayerIndex(const brivok_doc::Drawing& drawing);

    // Null when no layer has the name.
    const brivok_doc::tables::Layer* find(std::string_view name) const;
    // Whether it was made of this table (the same layers, as many).
    bool serves(const brivok_doc::Drawing& drawing) const;
    // Whether some layer is locked, or off or frozen: without one no object needs its layer
    // looked up for that question.
    bool any_locked() const { return any_locked_; }
    bool any_off_or_frozen() const { return any_off_or_frozen_; }

private:
    struct Slot {
        std::uint32_t hash = 0;
        std::uint32_t place = 0;  // in the table, + 1; 0 for an empty slot
    };
    const brivok_doc::tables::Layer* layers_;
    std::size_t count_;
    std::vector<Slot> slots_;
    std::size_t mask_ = 0;
    bool any_locked_ = false;
    bool any_off_or_frozen_ = false;
};

// Whether an entity's layer is locked (the first layer whose name matches, ASCII case ignored; a
// name the table lacks is not locked), through an index of the table made at the first question,
// and again when asked of a table that grew or was copied.
class LockTest {
public:
    bool locked(const brivok_doc::Drawing& drawing, const std::string& layer);

private:
    std::optional<LayerIndex> index_;
};

}  // namespace brivok_engine::cmd::kit
