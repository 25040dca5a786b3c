// An answer made from a JSON value, for the single sources that build a value as JSON (a
// command whose answer holds what another command answered, or values of any kind).
#pragma once

#include "engine/cmd/kit/answer.hpp"
#include "engine/json_fwd.hpp"

namespace brivok_engine {
class Session;
}

namespace brivok_engine::cmd::kit {

// The value as the whole answer.
Answer answer_of(const Json& value);

// Echoes the answer's message, one line at a time, as a typed command's result is echoed.
void echo_answer(Session& session, Answer answer);

}  // namespace brivok_engine::cmd::kit
