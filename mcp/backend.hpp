// Backend: what the MCP server drives. Every tool call and resource read becomes one call of a
// small vocabulary of named methods with JSON params and a JSON result:
//
//   cmdline.input {text}        cmdline.script {text}      cmdline.key {key}   cmdline.state
//   engine.execute {command, params} (also "command")      engine.commands
//   drawing.inspect {entities, limit} (also "document.inspect")
//   ui.render {width, height, fit, path}   app.open {path}   app.save {path, ...}
//   ui.screenshot {path}   ui.inspect   ui.pointer {x, y, space, button}
//
// Two implementations: `Headless` (mcp/headless.hpp) serves them from an engine session in the
// process; `Remote` (mcp/remote.hpp) forwards them to a desktop application's control port.
#pragma once

#include <expected>
#include <string>
#include <string_view>

#include "mcp/json_fwd.hpp"

namespace brivok_mcp {

class Backend {
public:
    virtual ~Backend();

    // One method call: the result, or the error text.
    virtual std::expected<Json, std::string> call(std::string_view method, Json params) = 0;
    // Whether a desktop user interface is attached (it offers the screenshot and UI tools).
    virtual bool has_ui() const = 0;
    // One line naming the back end, shown in the server's instructions.
    virtual std::string describe() const = 0;
};

}  // namespace brivok_mcp
