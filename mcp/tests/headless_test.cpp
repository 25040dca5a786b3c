#include "mcp/headless.hpp"

#include <gtest/gtest.h>

#include <fmt/format.h>

#include "base/base64.hpp"
#include "base/file.hpp"
#include "doc/json.hpp"
#include "doc/drawing.hpp"
#include "doc/entity/entity.hpp"
#include "engine/session.hpp"
#include "io/export/framed.hpp"
#include "mcp/internal/render.hpp"
#include "mcp/tests/kit.hpp"
#include "mcp/tools.hpp"

namespace brivok_mcp {
namespace {

using brivok_doc::json::dump;
using test::j;

struct HeadlessTest : ::testing::Test {
    Json ok(std::string_view method, Json params = Json::object()) {
        auto r = backend.call(method, std::move(params));
        EXPECT_TRUE(r) << method << ": " << (r ? "" : r.error());
        return r ? *r : Json();
    }
    std::string fails(std::string_view method, Json params = Json::object()) {
        auto r = backend.call(method, std::move(params));
        EXPECT_FALSE(r) << method;
        return r ? std::string() : r.error();
    }
    Headless backend;
};

TEST_F(HeadlessTest, FreshState) {
    EXPECT_EQ(dump(ok("cmdline.state")),
              R"({"accept":null,"buffer":"","history":[],"historyExpanded":false,"keywords":[],"prompt":"Command:",)"
              R"("running":null})");
    EXPECT_FALSE(backend.has_ui());
    EXPECT_EQ(backend.describe(), "headless Brivok session");
}

TEST_F(HeadlessTest, TypedInputKeysAndState) {
    Json st = ok("cmdline.input", j(R"({"text":"line"})"));
    EXPECT_EQ(st["running"], "LINE");
    ASSERT_TRUE(st["accept"].is_object());
    EXPECT_EQ(st["accept"]["point"], true);
    EXPECT_TRUE(st["output"].is_array());
    EXPECT_FALSE(st.contains("error"));
    EXPECT_NE(st["prompt"], "Command:");

    for (const char* key : {"ESCAPE", "Esc"}) {
        SCOPED_TRACE(key);
        st = ok("cmdline.key", Json{{"key", key}});
        EXPECT_TRUE(st["running"].is_null());
        EXPECT_TRUE(st["accept"].is_null());
        EXPECT_EQ(st["keywords"], Json::array());
        // With nothing running, Enter repeats the last command.
        st = ok("cmdline.key", Json{{"key", "enter"}});
        EXPECT_EQ(st["running"], "LINE");
    }
    for (Json params : {j(R"({"key":"x"})"), Json::object(), j("[1]")}) {
        SCOPED_TRACE(dump(params));
        ok("cmdline.key", j(R"({"key":"escape"})"));
        EXPECT_EQ(ok("cmdline.key", params)["running"], "LINE");
    }
    ok("cmdline.key", j(R"({"key":"escape"})"));
    st = ok("cmdline.input", j(R"({"text":"line 0,0 10,0 "})"));
    st = ok("cmdline.state");
    EXPECT_FALSE(st["history"].empty());
}

// A whole number written 2.0 fits the tools' integer schemas, and the commands take it.
TEST_F(HeadlessTest, ToolIntegersWrittenWithAFraction) {
    ok("cmdline.input", j(R"({"text":"line 0,0 1,0 2,0 3,0 "})"));
    auto r = tools::call_tool(backend, "query_entities", j(R"({"limit":2.0,"offset":1.0})"));
    ASSERT_TRUE(r) << r.error();
    ASSERT_FALSE(r->contains("isError")) << dump(*r);
    const Json page = *brivok_doc::json::parse((*r)["content"][0]["text"].get<std::string>());
    EXPECT_EQ(page["returned"], 2);
    EXPECT_EQ(page["offset"], 1);

    r = tools::call_tool(backend, "inspect_drawing", j(R"({"limit":1.0})"));
    ASSERT_TRUE(r) << r.error();
    EXPECT_FALSE(r->contains("isError")) << dump(*r);

    // One past every integer is still whole: a limit without a bound, not a refusal.
    for (const char* tool : {"query_entities", "inspect_drawing"}) {
        r = tools::call_tool(backend, tool, j(R"({"limit":1e300})"));
        ASSERT_TRUE(r) << r.error();
        ASSERT_FALSE(r->contains("isError")) << tool << dump(*r);
        const Json got = *brivok_doc::json::parse((*r)["content"][0]["text"].get<std::string>());
        EXPECT_EQ(got["entities"].size(), 3u) << tool;
    }
}

TEST_F(HeadlessTest, SpacesActAsEnter) {
    Json st = ok("cmdline.input", j(R"({"text":"line 0,0 10,0 10,5 c"})"));
    EXPECT_FALSE(st.contains("error")) << dump(st);
    EXPECT_TRUE(st["running"].is_null());
    EXPECT_EQ(ok("engine.execute", j(R"({"command":"entities"})"))["count"], 3);
    // A trailing space is one more Enter.
    st = ok("cmdline.input", j(R"({"text":"line 0,0 5,5 "})"));
    EXPECT_TRUE(st["running"].is_null());
    EXPECT_EQ(ok("engine.execute", j(R"({"command":"entities"})"))["count"], 4);
    // A refused entry stops the line: what follows it is not typed.
    st = ok("cmdline.input", j(R"({"text":"nosuch line 0,0 1,1"})"));
    EXPECT_EQ(st["error"], "unknown command `nosuch`");
    EXPECT_EQ(st["output"].size(), 1u);
    EXPECT_TRUE(st["running"].is_null());
}

TEST_F(HeadlessTest, RejectedEntryIsReportedNotFailed) {
    Json st = ok("cmdline.input", j(R"({"text":"nosuchcommand"})"));
    ASSERT_TRUE(st.contains("error"));
    ASSERT_FALSE(st["output"].empty());
    EXPECT_EQ(st["output"].back(), st["error"]);
    EXPECT_EQ(st["history"].back(), st["error"]);

    // An entry the running command's prompt refuses is an error too, and the rest of the line,
    // meant for the prompts after it, is not typed: nothing is drawn.
    st = ok("cmdline.input", j(R"({"text":"circle abc 0,0 5"})"));
    EXPECT_EQ(st["error"], "Point or option keyword required.");
    EXPECT_EQ(st["output"], j(R"(["Point or option keyword required."])"));
    EXPECT_EQ(st["running"], "CIRCLE");
    EXPECT_EQ(ok("engine.execute", j(R"({"command":"entities"})"))["count"], 0);
    st = ok("cmdline.input", j(R"({"text":"0,0 5"})"));
    EXPECT_FALSE(st.contains("error")) << dump(st);
    EXPECT_TRUE(st["running"].is_null());
    EXPECT_EQ(ok("engine.execute", j(R"({"command":"entities"})"))["count"], 1);
    // A command whose result is undone at its end failed as well.
    st = ok("cmdline.input", j(R"({"text":"circle 0,0 1e300"})"));
    ASSERT_TRUE(st.contains("error")) << dump(st);
    EXPECT_EQ(st["output"].back(), st["error"]);
    EXPECT_EQ(ok("engine.execute", j(R"({"command":"entities"})"))["count"], 1);
}

TEST_F(HeadlessTest, HistoryKeepsTheLastTwenty) {
    for (int i = 1; i <= 25; ++i) backend.session().echo(fmt::format("line {}", i));
    const Json history = ok("cmdline.state")["history"];
    ASSERT_EQ(history.size(), 20u);
    EXPECT_EQ(history.front(), "line 6");
    EXPECT_EQ(history.back(), "line 25");
    // Output of a call is only what it added, however long the session's past is.
    Json st = ok("cmdline.input", j(R"({"text":"nosuchcommand"})"));
    EXPECT_EQ(st["output"].size(), 1u);
    EXPECT_EQ(st["history"].size(), 20u);
}

// A typed LIST of 2000 lines echoes some 12,000 lines in one call: "output" holds every one of
// them, and the session keeps only the history once the next call begins.
TEST(HeadlessOutput, EveryLineOfOneCallAndOnlyTheHistoryBetweenCalls) {
    auto d = std::make_shared<brivok_doc::Drawing>(brivok_doc::Drawing::new_imperial());
    for (int i = 0; i < 2000; ++i) {
        (void)d->add(brivok_doc::Space::model(), {}, brivok_doc::entity::Line{{0, double(i), 0}, {1, double(i), 0}});
    }
    brivok_engine::Session s = brivok_engine::Session::empty();
    s.open_drawing(d, "lines", std::nullopt);
    Headless many(std::move(s));
    auto r = many.call("cmdline.input", j(R"({"text":"list all "})"));
    ASSERT_TRUE(r) << r.error();
    ASSERT_FALSE(r->contains("error")) << (*r)["error"];
    const Json& out = (*r)["output"];
    ASSERT_GT(out.size(), 6000u);
    EXPECT_EQ(out.front(), "2000 found, 2000 total");
    std::size_t listed = 0;
    for (const auto& line : out) listed += line.get<std::string>().find("Handle = ") != std::string::npos;
    EXPECT_EQ(listed, 2000u);
    EXPECT_EQ((*r)["history"].size(), 20u);

    ASSERT_TRUE(many.call("engine.execute", j(R"({"command":"entities","params":{"limit":0}})")));
    EXPECT_EQ(many.session().output().size(), 20u);
}

TEST_F(HeadlessTest, Script) {
    Json r = ok("cmdline.script", j(R"({"text":"line\n0,0\n10,0\n\n"})"));
    EXPECT_TRUE(r["output"].is_array());
    EXPECT_TRUE(r["state"]["running"].is_null());
    const Json summary = ok("drawing.inspect");
    EXPECT_NE(dump(summary).find("\"Line\""), std::string::npos);
    EXPECT_FALSE(fails("cmdline.script", j(R"({"text":"nosuchcommand"})")).empty());

    // A refused answer is echoed and the next line answers the prompt again.
    r = ok("cmdline.script", j(R"({"text":"circle\n0,0\nbad\n2\n"})"));
    EXPECT_EQ(r["output"], j(R"(["Requires numeric distance or second point."])"));
    EXPECT_TRUE(r["state"]["running"].is_null());
    // A script failing at a prompt keeps its text and ends the command it left waiting there,
    // so the next script's first line starts a command.
    EXPECT_EQ(fails("cmdline.script", j(R"({"text":"circle\n0,0\n'nosuchcommand\n"})")), "unknown command `nosuchcommand`");
    ASSERT_FALSE(backend.session().output().empty());
    EXPECT_EQ(backend.session().output().back(), "*Cancel*");
    const Json state = ok("cmdline.state");
    EXPECT_TRUE(state["running"].is_null());
    EXPECT_EQ(state["prompt"], "Command:");
    const std::size_t before = backend.session().doc().value()->model.len();
    r = ok("cmdline.script", j(R"({"text":"line\n0,5\n10,5\n\n"})"));
    EXPECT_TRUE(r["state"]["running"].is_null());
    EXPECT_EQ(backend.session().doc().value()->model.len(), before + 1);
}

TEST_F(HeadlessTest, ExecuteAndItsNames) {
    Json r = ok("engine.execute", j(R"({"command":"line","params":{"points":[[0,0],[10,0]]}})"));
    ASSERT_TRUE(r.contains("handles"));
    r = ok("command", j(R"({"command":"line","params":{"points":[[0,0],[0,10]]}})"));
    ASSERT_TRUE(r.contains("handles"));
    EXPECT_EQ(fails("engine.execute", Json::object()), "missing `command`");
    EXPECT_EQ(fails("command", j(R"({"command":5})")), "missing `command`");
    EXPECT_EQ(fails("engine.execute", j(R"({"command":"nosuch"})")), "unknown command `nosuch`");
    // params null reaches the command as an empty object.
    EXPECT_EQ(fails("engine.execute", j(R"({"command":"line","params":null})")),
              fails("engine.execute", j(R"({"command":"line","params":{}})")));
    EXPECT_EQ(ok("document.inspect"), ok("drawing.inspect"));
}

TEST_F(HeadlessTest, CommandCatalogue) {
    const Json list = ok("engine.commands");
    ASSERT_TRUE(list.is_array());
    ASSERT_FALSE(list.empty());
    bool line = false;
    for (const auto& e : list) {
        ASSERT_TRUE(e.is_object());
        EXPECT_TRUE(e.contains("aliases") && e.contains("enabled") && e.contains("interactive"));
        if (e["id"] == "line") line = true;
    }
    EXPECT_TRUE(line);
}

TEST_F(HeadlessTest, FilesAndUiMethods) {
    EXPECT_EQ(fails("app.open", j(R"({"path":5})")), "missing path");
    EXPECT_EQ(fails("app.open", j("[]")), "missing path");
    // "path" of any value picks saveas; without it qsave.
    EXPECT_NE(fails("app.save", j(R"({"path":null})")).find("saveas"), std::string::npos);
    EXPECT_EQ(fails("ui.screenshot"), "no UI in headless mode; use render");
    EXPECT_EQ(fails("ui.inspect"), "unknown method `ui.inspect`");
    EXPECT_EQ(fails("ui.pointer", j(R"({"x":1,"y":2})")), "unknown method `ui.pointer`");
    EXPECT_EQ(fails("nope"), "unknown method `nope`");
}

TEST(HeadlessRender, PixelSize) {
    struct Case {
        const char* params;
        unsigned width, height;
    };
    const Case cases[] = {
        {"{}", 1600, 1000},
        {R"({"width":5,"height":100000})", 16, 8192},
        {R"({"width":640.9})", 640, 1000},
        {R"({"width":"640","height":-3})", 1600, 16},
        {"[1]", 1600, 1000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.params);
        const auto size = internal::pixel_size(j(c.params));
        EXPECT_EQ(size.width, c.width);
        EXPECT_EQ(size.height, c.height);
    }
}

TEST(HeadlessRender, NoDocument) {
    Headless backend(brivok_engine::Session::empty());
    auto r = backend.call("ui.render", Json::object());
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), "no active document");
}

// Width and height from a PNG's header.
std::pair<unsigned, unsigned> png_size(const std::string& base64) {
    auto bytes = brivok_base::base64_decode(base64);
    EXPECT_TRUE(bytes && bytes->size() > 24);
    if (!bytes || bytes->size() <= 24) return {0, 0};
    EXPECT_EQ(std::string(bytes->begin() + 1, bytes->begin() + 4), "PNG");
    auto be = [&](std::size_t at) {
        return (unsigned{(*bytes)[at]} << 24) | (unsigned{(*bytes)[at + 1]} << 16) | (unsigned{(*bytes)[at + 2]} << 8) |
               unsigned{(*bytes)[at + 3]};
    };
    return {be(16), be(20)};
}

// A script line is read as a command_line text is: "line 0,0 1,1" draws the line in both.
TEST_F(HeadlessTest, ScriptLinesReadAsCommandLines) {
    Json st = ok("cmdline.input", j(R"({"text":"line 0,0 1,1 "})"));
    EXPECT_TRUE(st["running"].is_null());
    Json r = ok("cmdline.script", j(R"({"text":"line 2,0 3,1\n\n"})"));
    EXPECT_TRUE(r["state"]["running"].is_null());
    EXPECT_EQ(ok("drawing.inspect")["counts"], j(R"({"Line":2})"));
}

TEST_F(HeadlessTest, RenderNotesTheNestingCut) {
    auto d = std::make_shared<brivok_doc::Drawing>(brivok_doc::Drawing::bare());
    auto self = std::make_shared<brivok_doc::tables::Block>("SELF");
    brivok_doc::entity::Insert inner;
    inner.block = "SELF";
    inner.insert = {1, 0, 0};
    (void)self->entities.push(brivok_doc::entity::Entity{brivok_doc::Handle(0x1000), {}, inner});
    d->blocks["SELF"] = std::move(self);
    brivok_doc::entity::Insert top;
    top.block = "SELF";
    (void)d->add(brivok_doc::Space::model(), {}, top);
    brivok_engine::Session s = brivok_engine::Session::empty();
    s.open_drawing(d, "deep", std::nullopt);
    Headless deep(std::move(s));
    auto r = deep.call("ui.render", j(R"({"width":16,"height":16})"));
    ASSERT_TRUE(r) << r.error();
    EXPECT_EQ((*r)["notes"], j(R"(["blocks nest more than 16 levels deep: the deeper levels are not drawn"])"));
    EXPECT_FALSE(ok("ui.render").contains("notes"));
}

// The render tool paints what the PNG export paints: a circle of radius 0.001 is round in both,
// not the two-point line that the fixed 0.001 chord tolerance made of it.
TEST(HeadlessRender, TinyCurvesAsTheExportDrawsThem) {
    auto d = std::make_shared<brivok_doc::Drawing>(brivok_doc::Drawing::bare());
    (void)d->add(brivok_doc::Space::model(), {}, brivok_doc::entity::Circle{{0, 0, 0}, 1e-3});
    brivok_engine::Session s = brivok_engine::Session::empty();
    s.open_drawing(d, "tiny", std::nullopt);
    Headless tiny(std::move(s));
    auto r = tiny.call("ui.render", Json::object());
    ASSERT_TRUE(r) << r.error();
    const auto painted = brivok_base::base64_decode((*r)["pngBase64"].get<std::string>());
    ASSERT_TRUE(painted);
    const auto exported = brivok_io::png_framed(*d, brivok_doc::Space::model(), 1600, 1000, std::nullopt);
    ASSERT_TRUE(exported);
    EXPECT_TRUE(std::string(painted->begin(), painted->end()) == *exported);
}

TEST_F(HeadlessTest, RenderGivesAPng) {
    // An empty drawing still paints (the empty extents fit to centre (0, 0), scale 1).
    Json r = ok("ui.render");
    EXPECT_EQ(r["width"], 1600);
    EXPECT_EQ(r["height"], 1000);
    EXPECT_EQ(png_size(r["pngBase64"]), std::make_pair(1600u, 1000u));

    ok("engine.execute", j(R"({"command":"line","params":{"points":[[0,0],[10,5]]}})"));
    const Json summary = ok("drawing.inspect");
    r = ok("ui.render", j(R"({"width":5,"height":100000,"fit":"yes"})"));
    EXPECT_EQ(png_size(r["pngBase64"]), std::make_pair(16u, 8192u));
    r = ok("ui.render", j(R"({"width":64,"height":48,"fit":false})"));
    EXPECT_EQ(png_size(r["pngBase64"]), std::make_pair(64u, 48u));
    // Rendering changes neither the drawing nor the views.
    EXPECT_EQ(ok("drawing.inspect"), summary);

    const std::string dir = ::testing::TempDir();
    const std::string path = dir + "/mcp_render_test.png";
    r = ok("ui.render", Json{{"width", 32}, {"height", 32}, {"path", path}});
    auto file = brivok_base::read_file(path);
    ASSERT_TRUE(file);
    EXPECT_EQ(brivok_base::base64_encode(*file), r["pngBase64"]);
    const std::string bad = dir + "/no/such/folder/x.png";
    EXPECT_EQ(fails("ui.render", Json{{"path", bad}}).rfind(bad + ": ", 0), 0u);

    // The file of a drawing open in the session is refused, by any spelling of its path.
    const std::string plan = dir + "/mcp_render_plan.dxf";
    ASSERT_TRUE(brivok_base::write_file_atomic(plan, std::string_view("the plan")));
    brivok_engine::Session s = brivok_engine::Session::create();
    (*s.state())->path = plan;
    const std::string spelled = dir + "/./mcp_render_plan.dxf";
    auto over = internal::render(s, Json{{"path", spelled}});
    ASSERT_FALSE(over);
    EXPECT_EQ(over.error(), spelled + ": the file of an open drawing");
    auto kept = brivok_base::read_file(plan);
    ASSERT_TRUE(kept);
    EXPECT_EQ(std::string(kept->begin(), kept->end()), "the plan");
}

}  // namespace
}  // namespace brivok_mcp
