#include "mcp/tools.hpp"

#include <gtest/gtest.h>

#include "doc/json.hpp"
#include "mcp/tests/fake_backend.hpp"
#include "mcp/tests/kit.hpp"

namespace brivok_mcp {
namespace {

using brivok_doc::json::dump;
using test::FakeBackend;
using test::j;

std::vector<std::string> names(const Json& catalogue) {
    std::vector<std::string> out;
    for (const auto& t : catalogue["tools"]) out.push_back(t["name"]);
    return out;
}

TEST(ToolCatalogue, ElevenToolsHeadlessFourteenWithUi) {
    const std::vector<std::string> eleven = {"command_line", "script",          "execute",        "list_commands",
                                             "inspect_drawing", "query_entities", "render",        "new_drawing",
                                             "open",         "save",            "cancel"};
    EXPECT_EQ(names(tools::tool_definitions(false)), eleven);
    auto fourteen = eleven;
    fourteen.insert(fourteen.end(), {"screenshot", "ui_inspect", "ui_click"});
    EXPECT_EQ(names(tools::tool_definitions(true)), fourteen);
}

TEST(ToolCatalogue, SchemasAndRequiredMembers) {
    const Json cat = tools::tool_definitions(true);
    std::map<std::string, Json> by_name;
    for (const auto& t : cat["tools"]) {
        EXPECT_EQ(t.size(), 3u);
        by_name[t["name"]] = t["inputSchema"];
    }
    EXPECT_EQ(dump(by_name["cancel"]), R"({"properties":{},"type":"object"})");
    EXPECT_EQ(dump(by_name["ui_inspect"]), R"({"properties":{},"type":"object"})");
    EXPECT_EQ(dump(by_name["ui_click"]),
              R"({"properties":{"button":{"type":"string"},"space":{"type":"string"},"x":{"type":"number"},)"
              R"("y":{"type":"number"}},"required":["x","y"],"type":"object"})");
    EXPECT_EQ(dump(by_name["query_entities"]["properties"]["window"]),
              R"({"items":{"items":{"type":"number"},"maxItems":2,"minItems":2,"type":"array"},"maxItems":2,)"
              R"("minItems":2,"type":"array"})");
    EXPECT_EQ(dump(by_name["query_entities"]["properties"]["limit"]), R"({"minimum":0,"type":"integer"})");
    EXPECT_EQ(dump(by_name["inspect_drawing"]["properties"]["limit"]), R"({"type":"integer"})");
    EXPECT_EQ(dump(by_name["execute"]["required"]), R"(["command"])");
    for (auto name : {"list_commands", "inspect_drawing", "query_entities", "render", "new_drawing", "save",
                      "screenshot", "cancel", "ui_inspect"}) {
        EXPECT_FALSE(by_name[name].contains("required")) << name;
    }
    // The descriptions hold one ellipsis character, backquotes and double quotes as text.
    const auto& tools = cat["tools"];
    EXPECT_NE(tools[0]["description"].get<std::string>().find("ZOOM\u2026) and answers"), std::string::npos);
    EXPECT_EQ(tools[13]["description"],
              "Click in the drawing area at world coordinates (or screen with space:\"screen\"). Right button = "
              "Enter.");
    EXPECT_EQ(tools[1]["description"], "Run a multi-line script: one or more inputs per line, blank line = Enter.");
}

TEST(ToolSchemaCheck, Fits) {
    const Json window = tools::tool_definitions(false)["tools"][5]["inputSchema"]["properties"]["window"];
    const Json limit = j(R"({"minimum":0,"type":"integer"})");
    struct Case {
        const char* name;
        Json value;
        Json schema;
        bool fits;
    };
    const Case cases[] = {
        {"window of two points", j("[[0,0],[1.5,2]]"), window, true},
        {"one point", j("[[0,0]]"), window, false},
        {"three points", j("[[0,0],[1,1],[2,2]]"), window, false},
        {"point of three numbers", j("[[0,0,0],[1,1]]"), window, false},
        {"point holding a text", j(R"([[0,"a"],[1,1]])"), window, false},
        {"limit 0", j("0"), limit, true},
        {"limit 500", j("500"), limit, true},
        {"limit -1", j("-1"), limit, false},
        {"limit 2.5", j("2.5"), limit, false},
        {"limit 2.0", j("2.0"), limit, true},
        {"negative integer without minimum", j("-7"), j(R"({"type":"integer"})"), true},
        {"text for number", j(R"("1")"), j(R"({"type":"number"})"), false},
        {"number for string", j("1"), j(R"({"type":"string"})"), false},
        {"null schema", j(R"("x")"), j("null"), true},
        {"schema without type", j("[1]"), j("{}"), true},
        {"unknown type", j("1"), j(R"({"type":"thing"})"), true},
        {"type not a text", j("1"), j(R"({"type":5})"), true},
        {"bound without type", j("[1]"), j(R"({"minItems":2})"), false},
        {"minimum without type", j("-1"), j(R"({"minimum":0})"), false},
        {"minimum ignores texts", j(R"("a")"), j(R"({"minimum":0})"), true},
        {"fractional minItems bounds nothing", j("[1]"), j(R"({"minItems":2.0})"), true},
        {"negative maxItems bounds nothing", j("[1]"), j(R"({"maxItems":-1})"), true},
        {"boolean", j("true"), j(R"({"type":"boolean"})"), true},
        {"object for array", j("{}"), j(R"({"type":"array"})"), false},
        {"empty array passes items", j("[]"), j(R"({"items":{"type":"string"}})"), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(tools::fits(c.value, c.schema), c.fits);
    }
}

TEST(ToolCall, Refusals) {
    struct Case {
        const char* tool;
        Json args;
        std::string refusal;
    };
    const Case cases[] = {
        {"nope", Json::object(), "unknown tool `nope`"},
        {"Render", Json::object(), "unknown tool `Render`"},
        {"render", j("[1]"), "`arguments` of `render` must be an object"},
        {"command_line", Json(nullptr), "`command_line` needs `text`"},
        {"command_line", j(R"({"text":null})"), "`command_line` needs `text`"},
        {"ui_click", j(R"({"y":1})"), "`ui_click` needs `x`"},
        {"query_entities", j(R"({"limit":"x"})"), R"(`limit` of `query_entities` must match {"minimum":0,"type":"integer"})"},
        {"query_entities", j(R"({"offset":-1,"limit":-1})"),
         R"(`limit` of `query_entities` must match {"minimum":0,"type":"integer"})"},
        {"execute", j(R"({"command":"line","params":[1]})"), R"(`params` of `execute` must match {"type":"object"})"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.refusal);
        FakeBackend backend;
        auto r = tools::call_tool(backend, c.tool, c.args);
        ASSERT_FALSE(r);
        EXPECT_EQ(r.error(), c.refusal);
        EXPECT_TRUE(backend.calls.empty());
    }
}

TEST(ToolCall, EachToolMakesOneBackendCall) {
    struct Case {
        const char* tool;
        Json args;
        const char* method;
        const char* params;
    };
    const Case cases[] = {
        {"command_line", j(R"({"text":"line","extra":1})"), "cmdline.input", R"({"extra":1,"text":"line"})"},
        {"script", j(R"({"text":"a\nb"})"), "cmdline.script", R"({"text":"a\nb"})"},
        {"execute", j(R"({"command":"line","params":null})"), "engine.execute", R"({"command":"line","params":null})"},
        {"execute", j(R"({"command":"line"})"), "engine.execute", R"({"command":"line","params":{}})"},
        {"list_commands", j(R"({"filter":"x"})"), "engine.commands", "{}"},
        {"inspect_drawing", j(R"({"limit":-3})"), "drawing.inspect", R"({"limit":-3})"},
        {"query_entities", j(R"({"type":"Line"})"), "engine.execute", R"({"command":"entities","params":{"type":"Line"}})"},
        {"query_entities", Json(nullptr), "engine.execute", R"({"command":"entities","params":{}})"},
        {"render", j(R"({"width":10})"), "ui.render", R"({"width":10})"},
        {"new_drawing", j(R"({"metric":true})"), "engine.execute", R"({"command":"new","params":{"metric":true}})"},
        {"open", j(R"({"path":"a.dxf"})"), "app.open", R"({"path":"a.dxf"})"},
        {"save", Json::object(), "app.save", "{}"},
        {"cancel", j(R"({"x":1})"), "cmdline.key", R"({"key":"escape"})"},
        {"screenshot", Json::object(), "ui.screenshot", "{}"},
        {"ui_inspect", j(R"({"a":1})"), "ui.inspect", "{}"},
        {"ui_click", j(R"({"x":1,"y":2.5})"), "ui.pointer", R"({"x":1,"y":2.5})"},
        // Whole numbers that an integer schema accepts go on as integers; other members as given.
        {"query_entities", j(R"({"limit":2.0,"offset":1e1})"), "engine.execute",
         R"({"command":"entities","params":{"limit":2,"offset":10}})"},
        {"inspect_drawing", j(R"({"limit":-3.0,"x":1.0})"), "drawing.inspect", R"({"limit":-3,"x":1.0})"},
        // Past every integer, the largest of its sign.
        {"render", j(R"({"width":1e30,"height":640.0})"), "ui.render", R"({"height":640,"width":18446744073709551615})"},
        {"inspect_drawing", j(R"({"limit":-1e300})"), "drawing.inspect", R"({"limit":-9223372036854775808})"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tool);
        FakeBackend backend;
        auto r = tools::call_tool(backend, c.tool, c.args);
        ASSERT_TRUE(r) << r.error();
        ASSERT_EQ(backend.calls.size(), 1u);
        EXPECT_EQ(backend.calls[0].method, c.method);
        EXPECT_EQ(dump(backend.calls[0].params), c.params);
    }
}

TEST(ToolCall, ResultShapes) {
    FakeBackend backend;
    backend.answers.push_back(j(R"({"handles":["A"],"n":1})"));
    auto r = tools::call_tool(backend, "execute", j(R"({"command":"line"})"));
    EXPECT_EQ(dump(*r), R"({"content":[{"text":"{\n  \"handles\": [\n    \"A\"\n  ],\n  \"n\": 1\n}","type":"text"}]})");

    backend.answers.push_back(std::unexpected(std::string("unknown command `x`")));
    r = tools::call_tool(backend, "execute", j(R"({"command":"x"})"));
    EXPECT_EQ(dump(*r), R"({"content":[{"text":"unknown command `x`","type":"text"}],"isError":true})");

    backend.answers.push_back(j(R"("plain")"));
    r = tools::call_tool(backend, "command_line", j(R"({"text":""})"));
    EXPECT_EQ((*r)["content"][0]["text"], "\"plain\"");

    backend.answers.push_back(j(R"({"height":2,"pngBase64":"iVBO","width":3})"));
    r = tools::call_tool(backend, "render", Json::object());
    EXPECT_EQ(dump(*r), R"({"content":[{"data":"iVBO","mimeType":"image/png","type":"image"}]})");

    // The picture's notes follow the image as text.
    backend.answers.push_back(j(R"({"height":2,"notes":["cut"],"pngBase64":"iVBO","width":3})"));
    r = tools::call_tool(backend, "render", Json::object());
    EXPECT_EQ(dump(*r), R"({"content":[{"data":"iVBO","mimeType":"image/png","type":"image"},{"text":"cut","type":"text"}]})");

    // A peer whose render result carries no text "pngBase64" is shown as text.
    backend.answers.push_back(j(R"({"pngBase64":5})"));
    r = tools::call_tool(backend, "render", Json::object());
    EXPECT_EQ((*r)["content"][0]["type"], "text");
}

TEST(ToolCall, ListCommandsFilters) {
    const Json catalogue = j(R"([
        {"id":"line","label":"Line","aliases":["l"]},
        {"id":"circle","label":"Circle","aliases":["c"]},
        {"id":"pline","label":"Polyline","aliases":["pl"]},
        {"id":"xx","label":"Other","aliases":["MLINE"]},
        {"label":5,"aliases":[1]},
        7
    ])");
    auto run = [&](Json args) {
        FakeBackend backend;
        backend.answers.push_back(catalogue);
        auto r = tools::call_tool(backend, "list_commands", args);
        return *brivok_doc::json::parse((*r)["content"][0]["text"].get<std::string>());
    };
    Json kept = run(j(R"({"filter":"LINE"})"));
    ASSERT_EQ(kept.size(), 3u);
    EXPECT_EQ(kept[0]["id"], "line");
    EXPECT_EQ(kept[1]["id"], "pline");
    EXPECT_EQ(kept[2]["id"], "xx");
    EXPECT_EQ(run(j(R"({"filter":""})")).size(), 4u);  // entries with a text id, label or alias
    EXPECT_EQ(run(Json::object()).size(), 6u);
    EXPECT_EQ(run(j(R"({"filter":null})")).size(), 6u);

    EXPECT_FALSE(tools::command_matches(j("[]"), ""));
    EXPECT_TRUE(tools::command_matches(j(R"({"aliases":["Ab\u00c9"]})"), "ab\u00c9"));
}

}  // namespace
}  // namespace brivok_mcp
