/*
 * Builds the tool catalogue with its JSON schemas, checks a call's arguments against those same
 * schemas, and translates the call into a back-end method name with parameters. call_tool drives
 * it: checked_arguments finds the tool in a freshly built catalogue, tests the arguments with fits
 * and returns an adjusted copy, then a chain of name tests picks method and params. The reply is
 * wrapped by text, image or err_text. Because the listing and the check share one source, a schema
 * change alters both what clients are told and what is accepted. No state is kept between calls.
 */
#include "mcp/tools.hpp"

#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <limits>
#include <optional>
#include <string>
#include <utility>

#include "base/ascii.hpp"
#include "doc/json.hpp"
#include "mcp/backend.hpp"
#include "mcp/error.hpp"

namespace brivok_mcp::tools {

namespace {

// Both views point at string literals, so description can hand out a row's text without copying
// it.
struct Description {
    std::string_view name;
    std::string_view text;
};

// What the assistant reads to choose a tool, in catalogue order.
constexpr Description kDescriptions[] = {
    {"command_line", R"~(Type one line at the Brivok command line, exactly as a user would. Starts commands by name or alias (LINE, L, CIRCLE, C, PLINE, RECTANG, MOVE, TRIM, OFFSET, ZOOM…) and answers the active prompt: points `x,y`, relative `@dx,dy`, polar `@dist<angle`, distances, keywords (e.g. `c` for Close), empty text = Enter. Spaces act as Enter, so `circle 0,0 5` works in one call. Returns the new prompt and command-line output, and `error` when the line was refused.)~"},
    {"script", R"~(Run a multi-line script: one or more inputs per line, blank line = Enter.)~"},
    {"execute", R"~(Run any command with JSON parameters (no prompts or dialogs). Use list_commands to find ids and parameter docs. Examples: line {points:[[0,0],[10,0]]}, circle {center:[0,0], radius:5}, layer.new {name:"Walls", color:"red", current:true}, move {handles:["10A"], delta:[5,0]}, zoom {mode:"extents"}.)~"},
    {"list_commands", R"~(List commands with ids, labels, menu paths, aliases and parameter docs. Optional filter: a substring of the command id, label or an alias.)~"},
    {"inspect_drawing", R"~(Summary of the active drawing: entity counts, extents, layers, styles, blocks, layouts, selection, undo history and (optionally) entities with handles and geometry.)~"},
    {"query_entities", R"~(Entities filtered by type (Line, Circle, Polyline…), layer and/or a window [[x0,y0],[x1,y1]] (objects whose geometry is inside or crosses it; crossing:false = entirely inside). Returns count (all matches), returned (this page) and entities; page with offset and limit (default 500).)~"},
    {"render", R"~(Render the active drawing to a PNG (fitted to extents by default) and return it as an image.)~"},
    {"new_drawing", R"~(Create a new drawing (imperial by default, or metric).)~"},
    {"open", R"~(Open a DXF file.)~"},
    {"save", R"~(Save the drawing (DXF or DWG by extension). A .svg, .png or .pdf path exports instead: the drawing keeps its name and unsaved changes.)~"},
    {"cancel", R"~(Press Escape: cancel the running command (or clear the selection).)~"},
    {"screenshot", R"~(Screenshot the Brivok window (PNG).)~"},
    {"ui_inspect", R"~(UI state: panels, canvas rect, view, cursor and snap, performance.)~"},
    {"ui_click", R"~(Click in the drawing area at world coordinates (or screen with space:"screen"). Right button = Enter.)~"},
};

// Tools 12 to 14 need a desktop user interface.
constexpr std::size_t kHeadlessTools = 11;

// Exact, case-sensitive match. A name without a row gives an empty text, not an error.
std::string_view description(std::string_view name) {
    for (const auto& d : kDescriptions) {
        if (d.name == name) return d.text;
    }
    return {};
}

// Gives a one-key object such as {"type": "string"}, the key that fits reads back.
Json typed(std::string_view type) { return Json{{"type", type}}; }

// One argument of a tool; the schema may be a plain typed() or a nested shape such as
// window_schema().
struct Property {
    std::string_view name;
    Json schema;
};

// Assembles one catalogue entry. "required" is written just when the list has names in it;
// checked_arguments takes a missing key to mean that nothing is required.
Json tool(std::string_view name, std::initializer_list<Property> properties,
          std::initializer_list<std::string_view> required = {}) {
    Json props = Json::object();
    // Elements of an initializer_list are const, so the schema is copied here, not moved.
    for (const auto& p : properties) props[std::string(p.name)] = p.schema;
    Json schema{{"type", "object"}, {"properties", std::move(props)}};
    if (required.size() > 0) {
        Json req = Json::array();
        for (auto r : required) req.push_back(r);
        schema["required"] = std::move(req);
    }
    return Json{{"name", name}, {"description", description(name)}, {"inputSchema", std::move(schema)}};
}

// An array of exactly two corner points, each an array of exactly two numbers.
Json window_schema() {
    // The bounds apply on both levels, since fits recurses through "items": [[0,0],[10,5]] passes,
    // [[0,0]] fails on the outer minItems and [[0,0],[10]] on the inner one.
    Json point{{"type", "array"}, {"items", typed("number")}, {"minItems", 2}, {"maxItems", 2}};
    return Json{{"type", "array"}, {"items", std::move(point)}, {"minItems", 2}, {"maxItems", 2}};
}

// For paging numbers: 0 passes, -1 fails on "minimum" and 2.5 on "integer".
Json count_schema() { return Json{{"type", "integer"}, {"minimum", 0}}; }

// Looks up without inserting or throwing: a non-object or an absent key gives null, so callers can
// chain their tests in one condition. The pointer leads into the object and must not outlive it.
const Json* member(const Json& object, std::string_view key) {
    if (!object.is_object()) return nullptr;
    auto it = object.find(key);
    return it == object.end() ? nullptr : &*it;
}

// An array length bound: only a non-negative integer counts (2.0 and -1 bound nothing).
std::optional<std::uint64_t> item_bound(const Json& schema, std::string_view key) {
    const Json* m = member(schema, key);
    if (!m || !m->is_number_integer()) return std::nullopt;
    // is_number_integer holds for unsigned values too, so they are read first: one above the
    // signed 64-bit maximum would not survive the signed read below.
    if (m->is_number_unsigned()) return m->get<std::uint64_t>();
    const std::int64_t v = m->get<std::int64_t>();
    if (v < 0) return std::nullopt;
    return static_cast<std::uint64_t>(v);
}

// Lowers the candidate alone, so a filter with a capital letter in it would never match. A value
// that is not a string is no match.
bool contains_lowered(const Json& candidate, std::string_view filter) {
    if (!candidate.is_string()) return false;
    return brivok_base::ascii::lower(candidate.get_ref<const std::string&>()).find(filter) != std::string::npos;
}

// A number written with a fraction or an exponent that an "integer" schema accepts (2.0, 1e3),
// as the JSON integer it stands for: the commands behind the tools read whole numbers only as
// integers. None for a value already an integer.
std::optional<Json> integer_value(const Json& v) {
    // Expects a whole number, which fits has established before the call; the casts below would
    // cut a fraction off.
    if (!v.is_number_float()) return std::nullopt;
    const double d = v.get<double>();
    // The range is tested before each cast, because converting a double that the target type
    // cannot hold is undefined. 1e3 becomes 1000 here; 1e19 is past 2^63 and takes the unsigned
    // branch; 1e20 is past 2^64 and becomes the largest unsigned value.
    if (d >= -0x1p63 && d < 0x1p63) return Json(static_cast<std::int64_t>(d));
    if (d >= 0 && d < 0x1p64) return Json(static_cast<std::uint64_t>(d));
    // Past an integer's reach it is still whole: the largest of its sign stands for it, which a
    // count without an upper bound takes and a bounded one refuses as out of its range.
    return d > 0 ? Json(std::numeric_limits<std::uint64_t>::max()) : Json(std::numeric_limits<std::int64_t>::min());
}

// The argument check: the tool's schema, or the refusal.
std::expected<Json, std::string> checked_arguments(std::string_view name, const Json& arguments) {
    // The interface tools are always included, so calling one passes the lookup whatever the back
    // end offers, and the back end gives the answer. The catalogue has to live through the whole
    // function, as schema points into it.
    Json catalogue = tool_definitions(true);
    const Json* schema = nullptr;
    for (const auto& t : catalogue["tools"]) {
        const Json* n = member(t, "name");
        if (n && n->is_string() && n->get_ref<const std::string&>() == name) {
            schema = member(t, "inputSchema");
            break;
        }
    }
    if (!schema) return std::unexpected(msg::unknown_tool(name));

    // A copy, because whole-valued floats are rewritten in it while the caller's value stays
    // const. Members that the schema does not name remain in it as they are.
    Json args = arguments.is_null() ? Json::object() : arguments;
    if (!args.is_object()) return std::unexpected(msg::arguments_not_object(name));

    if (const Json* required = member(*schema, "required"); required && required->is_array()) {
        for (const auto& r : *required) {
            if (!r.is_string()) continue;
            const Json* v = member(args, r.get_ref<const std::string&>());
            // An explicit null counts as absent, so {"text": null} is refused for command_line
            // just as {} is.
            if (!v || v->is_null()) return std::unexpected(msg::needs(name, r.get_ref<const std::string&>()));
        }
    }
    if (const Json* props = member(*schema, "properties"); props && props->is_object()) {
        // The object keeps its members sorted, so the first failing name in byte order is told.
        for (auto it = props->begin(); it != props->end(); ++it) {
            const Json* v = member(args, it.key());
            // An optional argument that is absent or null skips the type check.
            if (!v || v->is_null()) continue;
            if (!fits(*v, it.value())) {
                return std::unexpected(msg::must_match(it.key(), name, brivok_doc::json::dump(it.value())));
            }
            // fits lets 2.0 through as an integer; here it becomes 2. The loop walks the schema,
            // so writing to args does not disturb the iterator, and the new value is complete
            // before the one v points at is replaced. Just top-level properties are converted, not
            // numbers inside arrays.
            if (const Json* type = member(it.value(), "type"); type && *type == "integer") {
                if (auto whole = integer_value(*v)) args[it.key()] = std::move(*whole);
            }
        }
    }
    return args;
}

// The parameter shape for "engine.execute", shared by execute, query_entities and new_drawing.
Json execute_params(std::string_view command, Json params) {
    return Json{{"command", command}, {"params", std::move(params)}};
}

// The image, then one text item per line of the picture's notes (what it leaves out), if any.
Json image(const std::string& base64, const Json* notes) {
    Json content = Json::array({Json{{"data", base64}, {"mimeType", "image/png"}, {"type", "image"}}});
    // A reply without notes arrives as null; entries that are not strings are skipped.
    if (notes && notes->is_array()) {
        for (const Json& line : *notes) {
            if (line.is_string()) content.push_back(Json{{"text", line}, {"type", "text"}});
        }
    }
    return Json{{"content", std::move(content)}};
}

}  // namespace

// The interface tools come last, so the others keep their positions with or without them. A new
// tool needs a row in kDescriptions, an entry here and a branch in call_tool, whose final else
// handles whatever name is left as ui_click.
Json tool_definitions(bool has_ui) {
    Json list = Json::array({
        tool("command_line", {{"text", typed("string")}}, {"text"}),
        tool("script", {{"text", typed("string")}}, {"text"}),
        tool("execute", {{"command", typed("string")}, {"params", typed("object")}}, {"command"}),
        tool("list_commands", {{"filter", typed("string")}}),
        tool("inspect_drawing", {{"entities", typed("boolean")}, {"limit", typed("integer")}}),
        tool("query_entities", {{"type", typed("string")},
                                {"layer", typed("string")},
                                {"window", window_schema()},
                                {"crossing", typed("boolean")},
                                {"limit", count_schema()},
                                {"offset", count_schema()}}),
        tool("render", {{"width", typed("integer")},
                        {"height", typed("integer")},
                        {"fit", typed("boolean")},
                        {"path", typed("string")}}),
        tool("new_drawing", {{"metric", typed("boolean")}}),
        tool("open", {{"path", typed("string")}}, {"path"}),
        tool("save", {{"path", typed("string")}}),
        tool("cancel", {}),
    });
    // Stops the build when a description row is added or removed without the count being changed:
    // 14 rows against 11 + 3. It counts the table's rows, not the entries listed above.
    static_assert(std::size(kDescriptions) == kHeadlessTools + 3);
    if (has_ui) {
        list.push_back(tool("screenshot", {{"path", typed("string")}}));
        list.push_back(tool("ui_inspect", {}));
        list.push_back(tool("ui_click",
                            {{"x", typed("number")},
                             {"y", typed("number")},
                             {"space", typed("string")},
                             {"button", typed("string")}},
                            {"x", "y"}));
    }
    return Json{{"tools", std::move(list)}};
}

// Tests the type, then the lower bound, then array length and elements. A type name it does not
// know leaves ok true. The result is a bare yes or no, so the caller words the refusal.
bool fits(const Json& value, const Json& schema) {
    if (const Json* type = member(schema, "type"); type && type->is_string()) {
        const std::string& t = type->get_ref<const std::string&>();
        bool ok = true;
        if (t == "string") {
            ok = value.is_string();
        } else if (t == "number") {
            ok = value.is_number();
        } else if (t == "integer") {
            if (value.is_number()) {
                const double d = value.get<double>();
                // 2.0 leaves 0 and passes, 2.5 leaves 0.5 and fails. An infinity leaves NaN, which
                // equals nothing, so it fails too.
                ok = d - std::trunc(d) == 0.0;
            } else {
                ok = false;
            }
        } else if (t == "boolean") {
            ok = value.is_boolean();
        } else if (t == "array") {
            ok = value.is_array();
        } else if (t == "object") {
            ok = value.is_object();
        }
        if (!ok) return false;
    }
    if (const Json* minimum = member(schema, "minimum"); minimum && minimum->is_number() && value.is_number()) {
        if (value.get<double>() < minimum->get<double>()) return false;
    }
    if (value.is_array()) {
        // Length comes before the elements, so a window with three corners is refused without
        // recursing.
        if (auto m = item_bound(schema, "minItems"); m && value.size() < *m) return false;
        if (auto m = item_bound(schema, "maxItems"); m && value.size() > *m) return false;
        if (const Json* items = member(schema, "items"); items && !items->is_null()) {
            for (const auto& e : value) {
                if (!fits(e, *items)) return false;
            }
        }
    }
    return true;
}

// The explicit Json::array keeps "content" a list even though it has a single item.
Json text(const Json& value) {
    return Json{{"content", Json::array({Json{{"text", brivok_doc::json::dump(value, true)}, {"type", "text"}}})}};
}

// For failures reported by the back end; refused arguments leave call_tool as its unexpected value
// instead.
Json err_text(std::string_view message) {
    return Json{{"content", Json::array({Json{{"text", message}, {"type", "text"}}})}, {"isError", true}};
}

// Stops at the first hit: with the filter "li", an entry labelled "Line" matches before its
// aliases are read. Members that are missing or of another type are passed over.
bool command_matches(const Json& entry, std::string_view filter) {
    if (!entry.is_object()) return false;
    if (const Json* id = member(entry, "id"); id && contains_lowered(*id, filter)) return true;
    if (const Json* label = member(entry, "label"); label && contains_lowered(*label, filter)) return true;
    if (const Json* aliases = member(entry, "aliases"); aliases && aliases->is_array()) {
        for (const auto& a : *aliases) {
            if (contains_lowered(a, filter)) return true;
        }
    }
    return false;
}

// Once the check has passed, required arguments are present and of the declared type, so the
// branches below do not test them again. Several of them move args away, so it must not be read
// after the chain.
std::expected<Json, std::string> call_tool(Backend& backend, std::string_view name, const Json& arguments) {
    auto checked = checked_arguments(name, arguments);
    if (!checked) return std::unexpected(std::move(checked.error()));
    Json args = std::move(*checked);

    // list_commands filters the back end's catalogue by a lower-cased text "filter".
    std::optional<std::string> filter;
    // Kept as an optional so that no filter returns the back end's value as it came, while a given
    // one goes through command_matches.
    if (name == "list_commands") {
        if (const Json* f = member(args, "filter"); f && f->is_string()) {
            filter = brivok_base::ascii::lower(f->get_ref<const std::string&>());
        }
    }

    std::string_view method;
    Json params;
    if (name == "command_line") {
        method = "cmdline.input";
        params = std::move(args);
    } else if (name == "script") {
        method = "cmdline.script";
        params = std::move(args);
    } else if (name == "execute") {
        method = "engine.execute";
        Json inner = args.contains("params") ? args["params"] : Json::object();
        // get_ref throws on a value that is not a string; the schema's "required" and "type" for
        // command rule that out here.
        params = execute_params(args["command"].get_ref<const std::string&>(), std::move(inner));
    } else if (name == "list_commands") {
        method = "engine.commands";
        // The filter is not sent on; it is applied to the reply below.
        params = Json::object();
    } else if (name == "inspect_drawing") {
        method = "drawing.inspect";
        params = std::move(args);
    } else if (name == "query_entities") {
        method = "engine.execute";
        // For example, {"layer": "Walls"} becomes {"command": "entities", "params": {"layer":
        // "Walls"}}.
        params = execute_params("entities", std::move(args));
    } else if (name == "render") {
        method = "ui.render";
        params = std::move(args);
    } else if (name == "new_drawing") {
        method = "engine.execute";
        params = execute_params("new", std::move(args));
    } else if (name == "open") {
        method = "app.open";
        params = std::move(args);
    } else if (name == "save") {
        method = "app.save";
        params = std::move(args);
    } else if (name == "cancel") {
        method = "cmdline.key";
        params = Json{{"key", "escape"}};
    } else if (name == "screenshot") {
        method = "ui.screenshot";
        params = std::move(args);
    } else if (name == "ui_inspect") {
        method = "ui.inspect";
        params = Json::object();
    } else {  // ui_click: the catalogue has no other name
        method = "ui.pointer";
        params = std::move(args);
    }

    auto result = backend.call(method, std::move(params));
    if (!result) return err_text(result.error());
    Json& value = *result;

    if (name == "render") {
        // A render reply without a string under "pngBase64" falls through and is returned as JSON
        // text.
        if (const Json* png = member(value, "pngBase64"); png && png->is_string()) {
            return image(png->get_ref<const std::string&>(), member(value, "notes"));
        }
    } else if (filter && value.is_array()) {
        // Entries are moved out of value, which is why this branch returns kept at once and does
        // not reach the final return.
        Json kept = Json::array();
        for (auto& entry : value) {
            if (command_matches(entry, *filter)) kept.push_back(std::move(entry));
        }
        return text(kept);
    }
    return text(value);
}

}  // namespace brivok_mcp::tools
