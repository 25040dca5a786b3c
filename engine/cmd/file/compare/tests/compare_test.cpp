// The compare commands through the session: results, parameter failures, navigation, closing and
// the typed machine, with a read hook that hands out drawings the test registered.
#include "engine/cmd/file/compare/compare.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>

#include "base/base64.hpp"
#include "engine/cmd/catalogue/catalogue.hpp"
#include "engine/cmd/file/compare/comparison.hpp"
#include "engine/cmd/file/compare/diff.hpp"
#include "engine/cmd/file/compare/tests/support.hpp"
#include "engine/cmd/file/file.hpp"
#include "engine/cmd/file/hooks.hpp"
#include "engine/tests/file_hooks_support.hpp"
#include "engine/cmd/view/view.hpp"
#include "engine/tests/support.hpp"

using namespace brivok_engine;
using namespace brivok_engine::test;
namespace file = brivok_engine::cmd::file;
namespace cmp = brivok_engine::cmd::file::compare;
namespace fs = std::filesystem;
namespace dj = brivok_doc::json;
using brivok_doc::Drawing;
using brivok_engine::test::file_compare::add;

namespace {

// The comparison the session keeps, if any.
const std::shared_ptr<cmp::Comparison>& comparison(Session& s) {
    return s.module_state<cmp::CompareState>().comparison;
}

// "drawing:KEY" gives the drawing registered under KEY; anything else fails.
std::map<std::string, std::shared_ptr<Drawing>>& registry() {
    static std::map<std::string, std::shared_ptr<Drawing>> r;
    return r;
}
std::string& last_read_name() {
    static std::string n;
    return n;
}
std::expected<std::shared_ptr<Drawing>, std::string> test_read(std::span<const std::uint8_t> bytes,
                                                               std::string_view name, std::vector<std::string>&) {
    last_read_name() = std::string(name);
    const std::string text(bytes.begin(), bytes.end());
    auto it = registry().find(text.starts_with("drawing:") ? text.substr(8) : std::string());
    if (it == registry().end()) return std::unexpected("not a test drawing");
    // A fresh copy per read, as a reader would make.
    return std::make_shared<Drawing>(*it->second);
}

std::vector<Json>& zooms() {
    static std::vector<Json> z;
    return z;
}
std::expected<Json, EngineError> run_test_zoom(Session&, const Json& params) {
    zooms().push_back(params);
    return Json();
}

std::vector<CommandSpec> specs_with_zoom() {
    std::vector<CommandSpec> out = cmp::specs();
    CommandSpec zoom;
    zoom.id = "zoom";
    zoom.label = "Zoom";
    zoom.run = &run_test_zoom;
    zoom.enabled = &cmd::has_doc;
    out.push_back(std::move(zoom));
    return out;
}
const cmd::CommandTable& table_with_zoom() {
    static const cmd::Module modules[] = {{"compare", &specs_with_zoom, nullptr, nullptr}};
    static const cmd::CommandTable table = cmd::CommandTable::assemble(modules);
    return table;
}
const cmd::CommandTable& table_with_views() {
    static const cmd::Module modules[] = {{"view", &cmd::view::specs, nullptr, nullptr},
                                          {"compare", &cmp::specs, nullptr, nullptr}};
    static const cmd::CommandTable table = cmd::CommandTable::assemble(modules);
    return table;
}

std::shared_ptr<Drawing> blank() { return std::make_shared<Drawing>(Drawing::new_imperial()); }

void recolor(Drawing& d, Handle h) {
    ASSERT_TRUE(d.modify_entity(h, [](ent::Entity& e) { e.common.color = brivok_color::Color::index(1); }));
}

struct CompareCommands : ::testing::Test {
    void SetUp() override {
        dir = fs::temp_directory_path() / ("brivok_compare_" + std::to_string(::getpid()) + "_" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(dir);
        s.use_commands(&table_with_zoom());
        zooms().clear();
    }
    void TearDown() override {
        fs::remove_all(dir);
        registry().clear();
    }

    // Registers a drawing and writes the file that reads as it.
    std::string file_of(const std::string& name, const std::shared_ptr<Drawing>& d) {
        registry()[name] = d;
        const fs::path p = dir / name;
        std::ofstream(p, std::ios::binary) << "drawing:" << name;
        return p.string();
    }
    std::size_t open(const std::string& name, std::shared_ptr<Drawing> d) {
        return s.open_drawing(std::move(d), name, std::nullopt);
    }
    std::string run(std::string_view id, const Json& params = Json::object()) {
        auto r = s.execute(id, params);
        return r ? dj::dump(*r) : r.error().text();
    }
    Json result(std::string_view id, const Json& params = Json::object()) {
        auto r = s.execute(id, params);
        EXPECT_TRUE(r.has_value()) << (r ? "" : r.error().text());
        return r ? *r : Json();
    }

    fs::path dir;
    Session s = Session::empty();
};

struct CompareFiles : CompareCommands {
    brivok_engine::test::FileHooks hooks{file::IoHooks{.read = &test_read}};
};

TEST_F(CompareFiles, UnchangedCopyFromAFile) {
    auto d = lines_drawing(3);
    const std::string path = file_of("a.dxf", d);
    open("a.dxf", d);
    const std::uint64_t changes = s.document(0).changes;
    EXPECT_EQ(run("compare", Json{{"path", path}}),
              R"({"added":[],"changed":[],"counts":{"added":0,"changed":0,"common":3,"removed":0},)"
              R"("message":"Compared with a.dxf: 0 only in this drawing, 0 only in a.dxf, 0 changed, 3 the same.",)"
              R"("other":"a.dxf","regions":[],"removed":[],"truncated":false})");
    EXPECT_EQ(last_read_name(), path);  // the hook is given the whole path
    // Kept in the session for this document; the change counter moved, no undo step.
    ASSERT_NE(comparison(s), nullptr);
    EXPECT_EQ(comparison(s)->doc, s.document(0).uid());
    EXPECT_EQ(comparison(s)->name, "a.dxf");
    EXPECT_EQ(comparison(s)->common, 3u);
    EXPECT_EQ(comparison(s)->current, std::nullopt);
    EXPECT_EQ(s.document(0).changes, changes + 1);
    EXPECT_TRUE(s.document(0).undo_stack().empty());
    EXPECT_EQ(s.document_count(), 1u);  // the other drawing is not opened as a document

    // Backslashes separate the file name too; the data form names the drawing as given.
    const std::string back = (dir / "x").string() + "\\..\\a.dxf";
    EXPECT_EQ(result("compare", Json{{"path", path}})["other"], "a.dxf");
    const std::string data = brivok_base::base64_encode(std::string_view("drawing:a.dxf"));
    EXPECT_EQ(result("compare", Json{{"data", data}})["other"], "Drawing.dxf");
    EXPECT_EQ(last_read_name(), "Drawing.dxf");
    EXPECT_EQ(result("compare", Json{{"data", data}, {"name", "plan.dxf"}})["other"], "plan.dxf");
    std::ofstream(back, std::ios::binary) << "drawing:a.dxf";
    EXPECT_EQ(result("compare", Json{{"path", back}})["other"], "a.dxf");
}

TEST_F(CompareCommands, ParameterFailures) {
    auto a = lines_drawing(2);
    open("plan a", a);
    open("PLAN B", lines_drawing(2));
    s.activate(0);
    struct Case {
        const char* name;
        Json params;
        std::string want;
    };
    const std::string bad = "invalid parameters for `compare`: ";
    const std::vector<Case> documents = {
        {"itself by index", Json{{"document", 0}}, bad + "a drawing can't be compared with itself"},
        {"itself by name", Json{{"document", "Plan A"}}, bad + "a drawing can't be compared with itself"},
        {"negative", Json{{"document", -1}}, bad + "no open drawing -1"},
        {"not an integer", Json{{"document", 1.0}}, bad + "no open drawing 1.0"},
        {"out of range", Json{{"document", 2}}, bad + "no open drawing 2"},
        {"unknown name", Json{{"document", " nope "}}, bad + R"(no open drawing " nope ")"},
        {"a boolean", Json{{"document", true}}, bad + "no open drawing true"},
    };
    for (const auto& c : documents) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(run("compare", c.params), c.want);
    }
    // Trimmed, ASCII case ignored.
    EXPECT_EQ(result("compare", Json{{"document", " plan b "}})["other"], "PLAN B");
    EXPECT_EQ(result("compare", Json{{"document", 1}})["other"], "PLAN B");

    if (file::io() == nullptr) {
        EXPECT_EQ(run("compare", Json::object()), bad + "file formats are not available in this build");
        EXPECT_EQ(run("compare", Json{{"path", "x.dxf"}}), bad + "file formats are not available in this build");
    }
    EXPECT_EQ(comparison(s)->name, "PLAN B");
}

TEST_F(CompareFiles, ParameterFailures) {
    open("a.dxf", lines_drawing(1));
    const std::string path = file_of("b.dxf", lines_drawing(1));
    ASSERT_TRUE(s.execute("compare", Json{{"path", path}}));
    const auto kept = comparison(s);
    struct Case {
        const char* name;
        Json params;
        std::string want;
    };
    const std::string bad = "invalid parameters for `compare`: ";
    const std::string junk = (dir / "junk.dxf").string();
    std::ofstream(junk, std::ios::binary) << "junk";
    const std::vector<Case> files = {
        {"nothing", Json::object(), bad + "`path`, `data` (base64) or `document` is required"},
        {"not an object", Json("a.dxf"), bad + "`path`, `data` (base64) or `document` is required"},
        {"null document", Json{{"document", nullptr}}, bad + "`path`, `data` (base64) or `document` is required"},
        {"path not text", Json{{"path", 3}}, bad + "`path` (text) is required"},
        {"missing file", Json{{"path", (dir / "none.dxf").string()}},
         bad + (dir / "none.dxf").string() + ": No such file or directory"},
        {"a folder", Json{{"path", dir.string()}}, bad + dir.string() + ": not a regular file"},
        {"unreadable drawing", Json{{"path", junk}}, bad + "junk.dxf: not a test drawing"},
        {"bad base64", Json{{"data", "a*b"}}, bad + "invalid base64"},
        {"unreadable data", Json{{"data", brivok_base::base64_encode(std::string_view("x"))}},
         bad + "Drawing.dxf: not a test drawing"},
    };
    for (const auto& c : files) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(run("compare", c.params), c.want);
    }
    // Failures keep the earlier comparison.
    EXPECT_EQ(comparison(s), kept);
}

TEST_F(CompareCommands, ListsAndCounts) {
    auto a = blank();
    const Handle l1 = add(*a, line(2.5, 0, 3, 0));
    const Handle l2 = add(*a, line(0, 0, 1, 1));
    const Handle far = add(*a, line(100, 100, 101, 101));
    const Handle kind = add(*a, line(5, 5, 6, 6));
    auto b = std::make_shared<Drawing>(*a);
    ASSERT_TRUE(b->modify_entity(l1, [](ent::Entity& e) { e.kind = line(2.5000002, 0, 3, 0); }));
    recolor(*b, l2);
    recolor(*b, far);
    ASSERT_TRUE(b->modify_entity(kind, [](ent::Entity& e) { e.kind = ent::Circle{{5, 5, 0}, 1}; }));
    open("this.dxf", a);
    open("that.dxf", b);
    s.activate(0);
    const Json r = result("compare", Json{{"document", 1}});
    EXPECT_EQ(dj::dump(r["changed"]),
              R"([{"handle":")" + l2.hex() + R"(","other":")" + l2.hex() +
                  R"(","type":"Line","what":"properties"},{"handle":")" + far.hex() + R"(","other":")" + far.hex() +
                  R"(","type":"Line","what":"properties"}])");
    EXPECT_EQ(dj::dump(r["added"]), R"([{"handle":")" + kind.hex() + R"(","type":"Line"}])");
    EXPECT_EQ(dj::dump(r["removed"]), R"([{"handle":")" + kind.hex() + R"(","type":"Circle"}])");
    EXPECT_EQ(dj::dump(r["counts"]), R"({"added":1,"changed":2,"common":1,"removed":1})");
    EXPECT_EQ(r["message"], "Compared with that.dxf: 1 only in this drawing, 1 only in that.dxf, 2 changed, 1 the same.");
    // The far change first (top row), then the line and the circle of one handle, then the origin.
    EXPECT_EQ(dj::dump(r["regions"]), "[[[100.0,100.0],[101.0,101.0]],[[4.0,4.0],[6.0,6.0]],[[0.0,0.0],[1.0,1.0]]]");
    ASSERT_NE(comparison(s), nullptr);
    EXPECT_EQ(comparison(s)->changed, (std::vector<std::pair<Handle, Handle>>{{l2, l2}, {far, far}}));

    // Lists stop at 1000 entries; the counts don't.
    auto many = lines_drawing(1500);
    open("many.dxf", many);
    open("none.dxf", blank());
    s.activate(2);
    const Json big = result("compare", Json{{"document", "none.dxf"}});
    EXPECT_EQ(big["added"].size(), 1000u);
    EXPECT_EQ(big["counts"]["added"], 1500);
    EXPECT_EQ(comparison(s)->added.size(), 1500u);
}

TEST_F(CompareCommands, TruncatedLists) {
    auto a = lines_drawing(cmp::kMaxObjects + 50'000);
    open("big.dxf", a);
    open("copy.dxf", std::make_shared<Drawing>(*a));
    s.activate(0);
    const Json r = result("compare", Json{{"document", 1}});
    EXPECT_EQ(r["truncated"], true);
    EXPECT_EQ(r["counts"]["common"], cmp::kMaxObjects);
    EXPECT_EQ(r["message"],
              "Compared with copy.dxf: 0 only in this drawing, 0 only in copy.dxf, 0 changed, 200000 the same "
              "(only the first 200000 objects of each were compared).");
    EXPECT_TRUE(comparison(s)->truncated);
}

TEST_F(CompareCommands, Navigation) {
    auto a = blank();
    const Handle box = add(*a, line(0, 0, 10, 4));
    const Handle far = add(*a, line(100, 100, 100, 100));  // a single point
    auto b = std::make_shared<Drawing>(*a);
    recolor(*b, box);
    recolor(*b, far);
    open("a.dxf", a);
    open("b.dxf", b);
    s.activate(0);
    const std::string bad = "invalid parameters for `compare`: ";
    EXPECT_EQ(run("compare.next"), bad + "no comparison: run COMPARE first");
    ASSERT_TRUE(s.execute("compare", Json{{"document", 1}}));

    EXPECT_EQ(run("compare.previous"), R"({"message":"Change area 2 of 2.","of":2,"region":1})");
    EXPECT_EQ(dj::dump(zooms().back()), R"({"mode":"window","p1":[-10.0,-10.0],"p2":[20.0,14.0]})");
    EXPECT_EQ(run("compare.next"), R"({"message":"Change area 1 of 2.","of":2,"region":0})");
    EXPECT_EQ(zooms().back(), (Json{{"mode", "window"},
                                    {"p1", {100 - 0.001, 100 - 0.001}},
                                    {"p2", {100 + 0.001, 100 + 0.001}}}));
    EXPECT_EQ(run("compare.next"), R"({"message":"Change area 2 of 2.","of":2,"region":1})");
    EXPECT_EQ(run("compare.next"), R"({"message":"Change area 1 of 2.","of":2,"region":0})");
    EXPECT_EQ(comparison(s)->current, 0u);
    EXPECT_EQ(zooms().size(), 4u);

    // Only while the compared document is active; it continues where it was.
    s.activate(1);
    EXPECT_EQ(run("compare.next"), bad + "no comparison: run COMPARE first");
    EXPECT_EQ(run("compare.previous"), bad + "no comparison: run COMPARE first");
    s.activate(0);
    EXPECT_EQ(run("compare.next"), R"({"message":"Change area 2 of 2.","of":2,"region":1})");

    // Typed, the message is echoed.
    (void)s.take_output();
    ASSERT_TRUE(s.cmdline("compare.next"));
    EXPECT_EQ(s.take_output(), (std::vector<std::string>{"Change area 1 of 2."}));

    // Closing ends it whichever document is active.
    s.activate(1);
    EXPECT_EQ(run("compareclose"), R"({"closed":true})");
    EXPECT_EQ(run("compareclose"), R"({"closed":false})");
    EXPECT_EQ(comparison(s), nullptr);

    // No differences: no zoom, no region.
    open("same.dxf", std::make_shared<Drawing>(*a));
    s.activate(0);
    ASSERT_TRUE(s.execute("compare", Json{{"document", "same.dxf"}}));
    zooms().clear();
    EXPECT_EQ(run("compare.next"), R"({"message":"No differences.","of":0,"region":null})");
    EXPECT_EQ(comparison(s)->current, std::nullopt);
    EXPECT_TRUE(zooms().empty());
}

TEST_F(CompareCommands, NavigationZoomsTheView) {
    s.use_commands(&table_with_views());
    auto a = blank();
    const Handle h = add(*a, line(0, 0, 10, 4));
    const Handle huge = add(*a, line(-1e308, 50, 1e308, 51));
    auto b = std::make_shared<Drawing>(*a);
    recolor(*b, h);
    open("a.dxf", a);
    open("b.dxf", b);
    s.activate(0);
    ASSERT_TRUE(s.execute("compare", Json{{"document", "b.dxf"}}));
    EXPECT_EQ(run("compare.next"), R"({"message":"Change area 1 of 1.","of":1,"region":0})");
    // The window (-10, -10) to (20, 14) in the 1200 x 800 pixel frame: its height decides.
    const View v = s.document(0).view();
    EXPECT_EQ(v.center, (Vec2{5, 2}));
    EXPECT_DOUBLE_EQ(v.height, 24.0);

    // A region whose widened window overflows sends null corners: the zoom's own error comes
    // back unchanged, and the current region has moved all the same.
    recolor(*b, huge);
    ASSERT_TRUE(s.execute("compare", Json{{"document", "b.dxf"}}));
    ASSERT_EQ(comparison(s)->regions.size(), 2u);
    EXPECT_EQ(run("compare.next"), "invalid parameters for `zoom`: `p1` ([x, y]) is required");
    EXPECT_EQ(comparison(s)->current, 0u);
    EXPECT_EQ(s.document(0).view(), v);
}

// The regions lie in the compared space: stepping shows that space, on paper, whatever layout
// or viewport the user went to since.
TEST_F(CompareCommands, NavigationShowsTheComparedSpace) {
    Session full = Session::create();
    const auto run_full = [&full](std::string_view id, const Json& params) {
        auto r = full.execute(id, params);
        EXPECT_TRUE(r.has_value()) << id << ": " << (r ? "" : r.error().text());
        return r ? *r : Json();
    };
    run_full("layout.set", Json{{"name", "Layout1"}});
    const Json made = run_full("mview", Json{{"count", 1}, {"p1", {1, 1}}, {"p2", {9, 7}}});
    const Json drawn = run_full("line", Json{{"points", {{2, 2}, {4, 3}}}});
    ASSERT_TRUE(drawn.contains("handles"));
    const Handle h = Handle::parse_hex(drawn["handles"][0].get<std::string>()).value();
    auto b = std::make_shared<Drawing>(*full.document(0).current);
    recolor(*b, h);
    full.open_drawing(b, "b.dxf", std::nullopt);
    full.activate(0);
    run_full("compare", Json{{"document", "b.dxf"}});

    const View region_view{Vec2{3, 2.5}, 5.0};  // (2, 2) to (4, 3) widened by 2 on every side
    struct Case {
        const char* name;
        const char* layout;  // where the user went after comparing
        bool in_viewport;
    };
    const Case cases[] = {
        {"still on the paper", "Layout1", false},
        {"in the layout's viewport", "Layout1", true},
        {"in model space", "Model", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        run_full("layout.set", Json{{"name", c.layout}});
        if (c.in_viewport) run_full("mspace", Json{{"handle", made["viewports"][0]}});
        run_full("compare.next", Json::object());
        const DocState& doc = full.document(0);
        EXPECT_EQ(doc.layout, std::optional<std::string>("Layout1"));
        EXPECT_FALSE(doc.active_viewport());
        EXPECT_EQ(doc.view().center, region_view.center);
        EXPECT_DOUBLE_EQ(doc.view().height, region_view.height);
    }
}

TEST_F(CompareCommands, Typed) {
    auto a = lines_drawing(2);
    auto b = lines_drawing(3);
    open("a.dxf", a);
    open("Other Plan", b);
    s.activate(0);
    (void)s.take_output();

    // Enter ends the command without comparing.
    ASSERT_TRUE(s.cmdline("compare"));
    EXPECT_EQ(s.prompt_text(), "Enter the drawing to compare with (an open drawing's name or a file path)");
    ASSERT_TRUE(s.cmdline(""));
    EXPECT_EQ(s.running_command(), nullptr);
    EXPECT_EQ(comparison(s), nullptr);
    EXPECT_TRUE(s.take_output().empty());

    // The name of another open document, any case.
    ASSERT_TRUE(s.cmdline("compare"));
    ASSERT_TRUE(s.cmdline("other plan"));
    EXPECT_EQ(s.running_command(), nullptr);
    EXPECT_EQ(s.take_output(),
              (std::vector<std::string>{
                  "Compared with Other Plan: 0 only in this drawing, 1 only in Other Plan, 0 changed, 2 the same."}));

    // The active document's own name is a path; a failure is shown and the command ends.
    ASSERT_TRUE(s.cmdline("compare"));
    ASSERT_TRUE(s.cmdline("A.DXF"));
    EXPECT_EQ(s.running_command(), nullptr);
    const auto out = s.take_output();
    ASSERT_EQ(out.size(), 1u);
    EXPECT_TRUE(out[0].starts_with("invalid parameters for `compare`: ")) << out[0];
    EXPECT_EQ(comparison(s)->name, "Other Plan");

    // In a script the failure ends the command and the script, and is the script's outcome.
    auto scripted = s.script("compare\nA.DXF\ncircle 0,0 1");
    ASSERT_FALSE(scripted);
    EXPECT_TRUE(scripted.error().text().starts_with("invalid parameters for `compare`: ")) << scripted.error().text();
    EXPECT_EQ(s.running_command(), nullptr);
    EXPECT_EQ(s.document(0).current->entity_count(), 2u);
    EXPECT_EQ(comparison(s)->name, "Other Plan");
    (void)s.take_output();

    // A document of the active one's name elsewhere is found by the typed name, not the active one.
    open("a.dxf", lines_drawing(5));
    s.activate(0);
    ASSERT_TRUE(s.cmdline("compare"));
    ASSERT_TRUE(s.cmdline("A.dxf"));
    EXPECT_EQ(s.take_output(),
              (std::vector<std::string>{"Compared with a.dxf: 0 only in this drawing, 3 only in a.dxf, 0 changed, 2 the same."}));
}

TEST_F(CompareFiles, TypedPathInQuotes) {
    open("a.dxf", lines_drawing(2));
    const std::string path = file_of("q.dxf", lines_drawing(2));
    ASSERT_TRUE(s.cmdline("compare"));
    ASSERT_TRUE(s.cmdline("\"" + path + "\""));
    EXPECT_EQ(s.running_command(), nullptr);
    EXPECT_EQ(s.take_output(),
              (std::vector<std::string>{"Compared with q.dxf: 0 only in this drawing, 0 only in q.dxf, 0 changed, 2 the same."}));
}

TEST_F(CompareCommands, Records) {
    const auto specs = cmp::specs();
    ASSERT_EQ(specs.size(), 4u);
    const char* ids[] = {"compare", "compare.next", "compare.previous", "compareclose"};
    for (std::size_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(ids[i]);
        EXPECT_EQ(specs[i].id, ids[i]);
        EXPECT_FALSE(specs[i].undo);
        EXPECT_FALSE(specs[i].transparent);
        EXPECT_TRUE(specs[i].aliases.empty());
        EXPECT_EQ(specs[i].enabled, &cmd::has_doc);
        EXPECT_EQ(specs[i].machine != nullptr, i == 0);
    }
    EXPECT_EQ(specs[0].menu, (std::vector<std::string_view>{"Tools", "Compare Drawings..."}));
    EXPECT_TRUE(specs[1].menu.empty());
    // Registered in the process table.
    EXPECT_NE(cmd::find_command("compareclose"), nullptr);
    // Not available without a document.
    Session none = Session::empty();
    none.use_commands(&table_with_zoom());
    auto r = none.execute("compare.next", Json::object());
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().text(), "command `compare.next` is not available right now: no drawing open");
}

}  // namespace
