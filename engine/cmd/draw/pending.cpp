/*
 * Refuses commands that are not built: a missing document gives the reason first, and the error
 * for a command id carries that same reason.
 */
#include "engine/cmd/draw/pending.hpp"

#include "engine/cmd/draw/msg.hpp"

namespace brivok_engine::cmd::draw::pending {

std::optional<std::string> enabled(const Session& session) {
    if (auto reason = has_doc(session)) return reason;
    return std::string(msg::kNotBuilt);
}

EngineError refusal(const Session& session, std::string_view id) {
    return EngineError::unavailable(std::string(id), enabled(session).value_or(std::string(msg::kNotBuilt)));
}

}  // namespace brivok_engine::cmd::draw::pending
