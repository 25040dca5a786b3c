// The compare commands: COMPARE compares the active drawing's current layout with another
// drawing (an open document, a file, or file bytes in base64) and keeps the comparison in the
// session; `compare.next` and `compare.previous` zoom to the areas with changes one after
// another; `compareclose` ends the comparison. None of them changes a drawing or records an undo
// step; all are available while a document is open. The comparison itself is
// engine/cmd/file/compare/diff.hpp, the record kept is engine/cmd/file/compare/comparison.hpp.
#pragma once

#include <cstddef>
#include <expected>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "doc/handle.hpp"
#include "engine/command.hpp"
#include "engine/doc_fwd.hpp"
#include "engine/error.hpp"
#include "engine/interactive.hpp"

namespace brivok_engine::cmd::kit {
class Params;
}

namespace brivok_engine::cmd::file::compare {

// Entries of the result lists kept at most.
inline constexpr std::size_t kMaxListed = 1000;

// The other drawing and its name: "document" (an index in session order, or a name matched
// trimmed and without regard to ASCII case), else "path" (a file read whole, within the read
// cap) or "data" (base64, with an optional "name", "Drawing.dxf" by default) through the read
// hook. A drawing read from bytes is held by the comparison only, not opened as a document.
struct Other {
    std::shared_ptr<const brivok_doc::Drawing> drawing;
    std::string name;
    std::vector<std::string> warnings;  // what the reader repaired in a damaged file
};
// The open document under "document", none when the key is absent (its own reader: an index or
// a title).
std::expected<std::optional<Other>, EngineError> given_document(Session& session, const kit::Params& p);
// The open document at the index.
Other document_at(const Session& session, std::size_t index);

// COMPARE typed: asks for the other drawing once, as an open drawing's name or a file path.
class CompareM final : public Interactive {
public:
    std::string name() const override;
    Prompt prompt(const Session& session) const override;
    StepResult input(Session& session, const Input& in) override;
    // A comparison that can't be made ends the command.
    bool ends_on_refusal() const override { return true; }
};

}  // namespace brivok_engine::cmd::file::compare
