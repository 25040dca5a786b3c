// The answers commands give, written one way for every family: the result of a command that
// made entities, numbers and points in results, the plain-message refusal of an input or a
// parameter, and the echo of a text at the command line (a result's message is echoed by
// `echo_result`, engine/echo.hpp). The texts themselves live in each
// family's msg.hpp; parameter refusals that name the command are `cmd::bad` (engine/command.hpp).
#pragma once

#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/echo.hpp"

#include "engine/doc_fwd.hpp"
#include "engine/error.hpp"
#include "engine/interactive.hpp"
#include "engine/json_fwd.hpp"
#include "geom/vec.hpp"

namespace brivok_engine {
class Session;
}

namespace brivok_engine::cmd::kit {

// The answer of a command that made one entity: {"handle": "1A2"} (upper-case hexadecimal).
Json added(Handle handle);
// The answer of a command that made several: {"handles": ["1A2", ...]} in creation order.
Json added_all(const std::vector<Handle>& handles);

// A number in an answer, or null when it is not finite.
Json number(double v);
// [x, y] in an answer, each coordinate as by `number`.
Json point(brivok_geom::Vec2 p);

// A plain-message refusal: `EngineError::message` with a copy of the text.
EngineError message(std::string_view text);

// Echoes the "message" member of a result that is an object holding one as text.
void echo_message(Session& session, const Json& result);
// Echoes a text line by line (engine/echo.hpp).
using brivok_engine::echo_lines;

// The word a keyword or typed text answer holds, trimmed and in ASCII lower case, for machines
// that compare answers with their keywords' full names and letters; none for other inputs.
std::optional<std::string> typed_word(const Input& in);

// ---- JSON values handed to other families' routines ----

// An empty JSON object, for a routine of another family that takes JSON values (a reference's
// attribute texts) from a caller that gives none, without the JSON header.
const Json& empty_object();
// Sets a system variable from the text a user typed for it (`sysvars::set` with the text).
std::expected<void, EngineError> set_variable(Session& session, std::string_view name, std::string_view text);

}  // namespace brivok_engine::cmd::kit
