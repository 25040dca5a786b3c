/*
 * Runs a session command with a single text parameter and wraps its JSON result as a whole answer,
 * written out through `serialize`.
 */
#include "engine/cmd/kit/forward.hpp"

#include <string>

#include "doc/json.hpp"
#include "engine/session.hpp"

namespace brivok_engine::cmd::kit {

namespace {

// Borrows the value, which must outlive every use of this wrapper.
struct Forwarded {
    const Json* value;
};

void serialize(brivok_base::json::Sink& sink, const Forwarded& f) { brivok_doc::json::write_value(sink, *f.value); }

}  // namespace

std::expected<Answer, EngineError> forward_text(Session& session, std::string_view id, std::string_view key,
                                                std::string_view text) {
    Json params = Json::object();
    // The text stays a JSON string even when it looks like a number.
    params[std::string(key)] = std::string(text);
    auto result = session.execute(id, params);
    if (!result) return std::unexpected(std::move(result.error()));
    return Answer::whole(Forwarded{&*result});
}

}  // namespace brivok_engine::cmd::kit
