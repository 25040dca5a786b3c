#include "engine/cmd/kit/drawing_access.hpp"

#include "doc/cow.hpp"
#include "doc/drawing.hpp"
#include "engine/session.hpp"

namespace brivok_engine::cmd::kit {

std::expected<DrawingAccess, EngineError> DrawingAccess::of(Session& session) {
    auto doc = session.state();
    if (!doc) return std::unexpected(doc.error());
    return DrawingAccess(**doc);
}

const brivok_doc::Drawing& DrawingAccess::read() const { return *doc_->current; }

brivok_doc::Drawing& DrawingAccess::write() {
    if (written_ == nullptr) written_ = brivok_doc::cow::make_mut(doc_->current);
    return *written_;
}

bool LockTest::locked(const brivok_doc::Drawing& drawing, const std::string& layer) {
    if (has_last_ && layer == last_) return last_answer_;
    bool answer;
    if (const auto it = known_.find(layer); it != known_.end()) {
        answer = it->second;
    } else {
        const auto* found = drawing.layer(layer);
        answer = found != nullptr && found->locked;
        // Names as the entities spell them; a drawing's entities name a few layers, each in a few ways.
        constexpr std::size_t kKnownMost = 1024;
        if (known_.size() < kKnownMost) known_.emplace(layer, answer);
    }
    last_ = layer;
    last_answer_ = answer;
    has_last_ = true;
    return answer;
}

}  // namespace brivok_engine::cmd::kit
