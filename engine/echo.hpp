// Echoing texts at the command line, line by line: what the session does with the message of a
// command run from JSON, and what every command that shows a message does.
#pragma once

#include <string_view>

#include "engine/json_fwd.hpp"

namespace brivok_engine {

class Session;

// Echoes a text line by line: a line ends at a line feed (a carriage return before it is
// dropped); a final line feed, like an empty text, echoes an empty last line.
void echo_lines(Session& session, std::string_view text);
// The same, but a final line feed starts no empty line, and an empty text echoes nothing.
void echo_message_text(Session& session, std::string_view text);
// Echoes the "message" text of a command result so; anything but an object holding a text
// "message" echoes nothing.
void echo_result(Session& session, const Json& result);
// What a command typed without options shows of its result: the message as above; a result that
// only hands back its content as data (no message, no path) says so and that no file was written,
// since a typed line has nowhere to put that content and would otherwise show nothing.
void echo_typed_result(Session& session, std::string_view command_id, const Json& result);

}  // namespace brivok_engine
