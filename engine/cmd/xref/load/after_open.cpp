// Loading the xrefs of a drawing as it is opened.
#include <algorithm>

#include "doc/cow.hpp"
#include "doc/drawing.hpp"
#include "engine/cmd/xref/xref.hpp"
#include "engine/session.hpp"

namespace brivok_engine::cmd::xref {

std::expected<void, EngineError> after_open(Session& session, std::size_t index) {
    if (index >= session.document_count()) return {};
    DocState& doc = session.document(index);
    const auto& blocks = doc.current->blocks;
    if (std::none_of(blocks.begin(), blocks.end(), [](const auto& b) { return b.second->xrefPath.has_value(); })) {
        return {};
    }
    auto outcomes = load::load_all(*brivok_doc::cow::make_mut(doc.current), doc.path);
    // The loaded xrefs are part of the state the document was opened in: it stays unchanged.
    doc.saved = doc.current;
    session.fit_model_view(index);
    echo_all(session, outcomes);
    return {};
}

}  // namespace brivok_engine::cmd::xref
