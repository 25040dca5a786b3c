// The MCP tools: the catalogue with its argument schemas, the small schema check calls are held
// to, and the tool calls themselves, each turned into exactly one back-end method call.
//
// A call either refuses (unknown tool, arguments that do not fit; nothing reaches the back end)
// or gives a tool result: a text item holding the back end's result as indented JSON, an image
// item for a rendered PNG, or a text item flagged "isError" for a back-end failure.
#pragma once

#include <expected>
#include <string>
#include <string_view>

#include "mcp/json_fwd.hpp"

namespace brivok_mcp {

class Backend;

namespace tools {

// The "tools/list" result: {"tools": [...]}, the eleven tools every back end serves, then with
// `has_ui` the three user-interface tools. Built afresh on every call.
Json tool_definitions(bool has_ui);

// Whether a value fits a schema. Honours only "type", "minimum", "minItems", "maxItems" and
// "items"; a schema without a usable "type" lets every type through.
bool fits(const Json& value, const Json& schema);

// Runs one tool against the back end: the tool result object, or the refusal text (the JSON-RPC
// layer answers a refusal with -32602). `arguments` null counts as an empty object.
std::expected<Json, std::string> call_tool(Backend& backend, std::string_view name, const Json& arguments);

// {"content": [{"text": the value as indented JSON, "type": "text"}]}
Json text(const Json& value);
// {"content": [{"text": message, "type": "text"}], "isError": true}
Json err_text(std::string_view message);
// Whether a command catalogue entry's id, label or an alias, ASCII-lower-cased, contains the
// (already lower-cased) filter.
bool command_matches(const Json& entry, std::string_view filter);

}  // namespace tools
}  // namespace brivok_mcp
