// The write path of the commands that change objects: the active document's drawing read as it
// stands and taken for writing only at the first change, and the locked-layer test of many
// objects of one call.
#pragma once

#include <expected>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/doc_fwd.hpp"
#include "engine/error.hpp"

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

// Whether an entity's layer is locked (the first layer whose name matches, ASCII case ignored; a
// name the table lacks is not locked). Remembers the answers for the first names asked, since the
// entities of one call mostly share a few layers and the table is searched linearly.
class LockTest {
public:
    bool locked(const brivok_doc::Drawing& drawing, const std::string& layer);

private:
    std::unordered_map<std::string, bool> known_;
    // The layer asked last: entities in a row mostly share one, and a compare is cheaper than a
    // hash of the name.
    std::string last_;
    bool last_answer_ = false;
    bool has_last_ = false;
};

}  // namespace brivok_engine::cmd::kit
