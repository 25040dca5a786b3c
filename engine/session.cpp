// The session's bookkeeping: construction, the document list, output lines, selection and the
// undo entry points. The command paths and everything that looks inside a drawing live beside
// the document model.
#include "engine/session.hpp"

#include <utility>

namespace brivok_engine {

Session::Session() = default;
Session::Session(Session&&) noexcept = default;
Session& Session::operator=(Session&&) noexcept = default;
Session::~Session() = default;

void* Session::find_state(const void* key) const {
    for (const ModuleState& m : module_states_) {
        if (m.key == key) return m.value.get();
    }
    return nullptr;
}

Session Session::empty() {
    // The command table and the registration points are in place before the first command.
    cmd::table();
    return Session();
}

std::expected<DocState*, EngineError> Session::state() {
    if (!has_document()) return std::unexpected(EngineError::no_document());
    return docs_[active_].get();
}

std::expected<const DocState*, EngineError> Session::state() const {
    if (!has_document()) return std::unexpected(EngineError::no_document());
    return docs_[active_].get();
}

std::expected<DrawingPtr, EngineError> Session::doc() const {
    auto s = state();
    if (!s) return std::unexpected(s.error());
    return (*s)->current;
}

std::uint32_t Session::next_drawing_number() {
    // The titles count on; after 2^32 documents in one session they start again at 0.
    return ++drawing_counter_;
}

void Session::touch() {
    if (has_document()) ++docs_[active_]->changes;
}

std::expected<std::optional<std::string>, EngineError> Session::undo() {
    auto s = state();
    if (!s) return std::unexpected(s.error());
    return (*s)->undo();
}

std::expected<std::optional<std::string>, EngineError> Session::redo() {
    auto s = state();
    if (!s) return std::unexpected(s.error());
    return (*s)->redo();
}

// Every line stays until a front end takes it: a command that lists thousands of lines has
// them all shown. The front ends bound what they keep (the run mode takes the lines at its
// end, the MCP back end keeps only its history between calls).
void Session::echo(std::string line) { output_.push_back(std::move(line)); }

std::vector<std::string> Session::take_output() { return std::exchange(output_, {}); }

std::vector<Handle> Session::selection() const {
    return has_document() ? docs_[active_]->selection : std::vector<Handle>{};
}

void Session::set_selection(const std::vector<Handle>& handles) {
    mirrored_selection_ = false;
    if (has_document()) docs_[active_]->set_selection(handles);
}

void Session::mirror_selection(const std::vector<Handle>& handles) {
    set_selection(handles);
    mirrored_selection_ = true;
}

void Session::remember_selection(const std::vector<Handle>& handles) {
    if (has_document()) docs_[active_]->previous_selection = handles;
}

const CommandSpec* Session::running_command() const { return running_ ? running_->spec : nullptr; }

const CommandSpec* Session::suspended_command() const { return suspended_ ? suspended_->spec : nullptr; }

const Interactive* Session::running_machine() const {
    return running_ ? running_->machine.get() : nullptr;
}

namespace cmd {

std::optional<std::string> has_doc(const Session& session) {
    if (!session.has_document()) return std::string(msg::kNoDrawingOpen);
    return std::nullopt;
}

std::optional<std::string> has_selection(const Session& session) {
    if (!session.has_document()) return std::string(msg::kNoDrawingOpen);
    if (session.selection().empty()) return std::string(msg::kNothingSelected);
    return std::nullopt;
}

}  // namespace cmd

}  // namespace brivok_engine
