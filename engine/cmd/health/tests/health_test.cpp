// AUDIT and RECOVER through both faces, with a read hook that knows two toy drawings: "clean"
// and "damaged" (a zero-length line, a line on a missing layer, CLAYER 5), each also as read
// from a damaged file ("cut ...", with the reader's repairs).
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "base/base64.hpp"
#include "doc/drawing.hpp"
#include "doc/entity/entity.hpp"
#include "engine/cmd/file/hooks.hpp"
#include "engine/tests/file_hooks_support.hpp"
#include "engine/cmd/health/health.hpp"
#include "engine/sysvar.hpp"
#include "engine/tests/draw_support.hpp"

using namespace brivok_engine;
using namespace brivok_engine::test::draw;
namespace file = brivok_engine::cmd::file;
namespace fs = std::filesystem;

namespace {

std::shared_ptr<brivok_doc::Drawing> toy(bool damaged) {
    auto d = std::make_shared<brivok_doc::Drawing>(brivok_doc::Drawing::new_imperial());
    (void)d->add(brivok_doc::Space::model(), {}, ent::Line{Vec3{0, 0, 0}, Vec3{1, 0, 0}});
    if (damaged) {
        (void)d->add(brivok_doc::Space::model(), {}, ent::Line{Vec3{2, 2, 0}, Vec3{2, 2, 0}});
        ent::Common walls;
        walls.layer = "Walls";
        (void)d->add_as_is(brivok_doc::Space::model(), walls, ent::Line{Vec3{0, 1, 0}, Vec3{1, 1, 0}});
        d->header.set_i64("CLAYER", 5);
    }
    return d;
}

// What the toy reader says it repaired in "cut" and "cut damaged" (a toy of a damaged file).
const std::vector<std::string> kReadRepairs = {
    "the file ends early, inside the BLOCKS section: only HEADER, TABLES and part of BLOCKS could be read",
    "1 record of the OBJECTS section shared a handle with an earlier record and was given a new handle"};

std::expected<std::shared_ptr<brivok_doc::Drawing>, std::string> toy_read(std::span<const std::uint8_t> bytes,
                                                                          std::string_view, std::vector<std::string>& warnings) {
    std::string text(bytes.begin(), bytes.end());
    if (text.starts_with("cut")) {
        warnings = kReadRepairs;
        text = text == "cut" ? "clean" : text.substr(4);
    }
    if (text == "clean" || text == "damaged") return toy(text == "damaged");
    return std::unexpected("not a toy drawing");
}

std::string b64(std::string_view s) { return brivok_base::base64_encode(s); }

struct Health : ::testing::Test {
    brivok_engine::test::FileHooks hooks{file::IoHooks{.read = &toy_read}};
    void SetUp() override {
        dir = fs::temp_directory_path() / ("brivok_health_" + std::to_string(::getpid()) + "_" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }

    std::string write(const std::string& name, std::string_view content) {
        const fs::path p = dir / name;
        std::ofstream(p, std::ios::binary) << content;
        return p.string();
    }
    // Opens the damaged toy drawing as the active document, as a file would bring it.
    void open_damaged() { s.open_drawing(toy(true), "damaged.dxf", std::nullopt); }
    std::string run_text(std::string_view id, const char* params) {
        auto r = s.execute(id, Json::parse(params));
        return r ? r->dump() : r.error().text();
    }

    Session s = session();
    fs::path dir;
};

TEST_F(Health, AuditOfACleanDrawingChangesNothing) {
    const auto before = (**s.state()).current;
    EXPECT_EQ(run_text("audit", R"({"fix":"yes"})"), "invalid parameters for `audit`: `fix` (true or false) is required");
    for (const char* params : {"{}", R"({"fix":true})", R"({"fix":null})"}) {
        SCOPED_TRACE(params);
        EXPECT_EQ(run_text("audit", params),
                  R"({"errors":0,"fixed":0,"issues":[],"message":"Audit: 0 errors found, 0 fixed."})");
    }
    EXPECT_EQ((**s.state()).current, before);
    EXPECT_TRUE((**s.state()).undo_stack().empty());
}

TEST_F(Health, AuditReportsThenFixesAsOneUndoStep) {
    open_damaged();
    const auto before = (**s.state()).current;
    for (const char* params : {"{}", R"({"fix":false})", R"({"fix":null})"}) {
        auto r = s.execute("audit", Json::parse(params));
        ASSERT_TRUE(r);
        EXPECT_EQ((*r)["errors"], 3);
        EXPECT_EQ((*r)["fixed"], 0);
        EXPECT_TRUE((*r)["message"].get<std::string>().ends_with("\nRun AUDIT and answer Yes to fix them."));
    }
    EXPECT_EQ((**s.state()).current, before);
    EXPECT_TRUE((**s.state()).undo_stack().empty());

    auto fixed = s.execute("audit", Json{{"fix", true}});
    ASSERT_TRUE(fixed);
    EXPECT_EQ((*fixed)["fixed"], 3);
    const auto& doc = **s.state();
    ASSERT_EQ(doc.undo_stack().size(), 1u);
    EXPECT_EQ(doc.undo_stack().back().label, "Audit");
    EXPECT_EQ(doc.current->header.str("CLAYER", ""), "0");
    ASSERT_TRUE(s.undo());
    EXPECT_EQ((**s.state()).current, before);
}

TEST_F(Health, AuditTyped) {
    open_damaged();
    ASSERT_TRUE(s.cmdline("audit"));
    EXPECT_EQ(s.prompt_text(), "Fix any errors detected? [Yes/No] <N>");
    s.take_output();
    ASSERT_TRUE(s.cmdline("maybe"));  // refused and echoed; the prompt stays
    EXPECT_EQ(s.take_output(), std::vector<std::string>{"invalid parameters for `audit`: answer Yes or No"});
    EXPECT_EQ(s.prompt_text(), "Fix any errors detected? [Yes/No] <N>");
    ASSERT_TRUE(s.cmdline(""));  // Enter: report only
    auto lines = s.take_output();
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(lines[3], "Audit: 3 errors found, 0 fixed.");
    EXPECT_TRUE((**s.state()).undo_stack().empty());
    ASSERT_TRUE(s.script("audit\ny"));
    EXPECT_EQ((**s.state()).undo_stack().size(), 1u);
    EXPECT_EQ(s.take_output().back(), "Audit: 3 errors found, 3 fixed.");
}

TEST_F(Health, RecoverOpensARepairedDocument) {
    const std::size_t before = s.document_count();
    auto r = s.execute("recover", Json{{"data", b64("damaged")}});
    ASSERT_TRUE(r) << r.error().text();
    EXPECT_EQ((*r)["index"], before);
    EXPECT_EQ((*r)["errors"], 3);
    EXPECT_EQ((*r)["fixed"], 3);
    const DocState& doc = **s.state();
    EXPECT_EQ((*r)["uid"], doc.uid());
    EXPECT_EQ(doc.name, "Drawing.dxf");
    EXPECT_FALSE(doc.path.has_value());
    EXPECT_TRUE(doc.modified());
    EXPECT_EQ(doc.saved->header.i64("CLAYER", 0), 5);  // the drawing as read stays the saved one
    EXPECT_TRUE(doc.undo_stack().empty());

    // A clean file: its path and no unsaved changes; as a copy: no path and unsaved changes.
    const std::string path = write("plan.dxf", "clean");
    ASSERT_TRUE(s.execute("recover", Json{{"path", path}, {"data", "ignored"}}));
    EXPECT_EQ((**s.state()).name, "plan.dxf");
    EXPECT_EQ((**s.state()).path, path);
    EXPECT_FALSE((**s.state()).modified());
    ASSERT_TRUE(s.execute("recover", Json{{"path", path}, {"copy", true}, {"title", ""}}));
    EXPECT_EQ((**s.state()).name, "");
    EXPECT_FALSE((**s.state()).path.has_value());
    EXPECT_TRUE((**s.state()).modified());
}

// What the reader repaired or could not read is a finding of RECOVER, before the audit's, and a
// drawing so recovered shows unsaved changes even when the audit found nothing: it is not the
// file on disk. OPEN reports the same repairs.
TEST_F(Health, RecoverReportsWhatTheReaderRepaired) {
    const std::string path = write("plan.dxf", "cut");
    auto r = s.execute("recover", Json{{"path", path}});
    ASSERT_TRUE(r) << r.error().text();
    EXPECT_EQ((*r)["errors"], 2);
    EXPECT_EQ((*r)["fixed"], 2);
    ASSERT_EQ((*r)["issues"].size(), 2u);
    for (std::size_t i = 0; i < 2; ++i) {
        EXPECT_EQ((*r)["issues"][i], (Json{{"fix", "what could be read is kept"}, {"kind", "fileDamage"},
                                           {"location", "file"}, {"message", kReadRepairs[i]}}));
    }
    EXPECT_EQ((*r)["message"], "file: " + kReadRepairs[0] + " (what could be read is kept)\nfile: " + kReadRepairs[1] +
                                   " (what could be read is kept)\nAudit: 2 errors found, 2 fixed.");
    EXPECT_EQ((**s.state()).path, path);
    EXPECT_TRUE((**s.state()).modified());
    EXPECT_EQ(sysvars::get(s, "DBMOD"), Json(1));

    auto both = s.execute("recover", Json{{"data", b64("cut damaged")}});
    ASSERT_TRUE(both);
    EXPECT_EQ((*both)["errors"], 5);
    EXPECT_EQ((*both)["issues"][1]["kind"], "fileDamage");
    EXPECT_EQ((*both)["issues"][2]["kind"], "missingCurrent");  // the audit's first

    auto opened = s.execute("open", Json{{"path", path}});
    ASSERT_TRUE(opened);
    EXPECT_EQ((*opened)["warnings"], Json(kReadRepairs));
}

// A result's message echoes one line per text line: a carriage return before a line feed goes,
// a final line feed starts no empty line, and no message echoes nothing.
TEST_F(Health, EchoResultShowsEachLineOfTheMessage) {
    struct Case {
        Json result;
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        {Json{{"message", "one\r\ntwo\n\nthree\n"}}, {"one", "two", "", "three"}},
        {Json{{"message", "one"}}, {"one"}},
        {Json{{"message", "\n"}}, {""}},
        {Json{{"message", ""}}, {}},
        {Json{{"message", 5}}, {}},
        {Json::array({"message"}), {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.result.dump());
        s.take_output();
        cmd::audit::echo_result(s, c.result);
        EXPECT_EQ(s.take_output(), c.lines);
    }
}

TEST_F(Health, RecoverRefusalsOpenNothing) {
    const std::string bad_file = write("bad.dxf", "garbage");
    const std::pair<Json, std::string> cases[] = {
        {Json::object(), "invalid parameters for `recover`: `path` or `data` (base64) is required"},
        {Json{{"path", 5}}, "invalid parameters for `recover`: `path` or `data` (base64) is required"},
        {Json{{"data", "!!"}}, "invalid parameters for `recover`: invalid base64"},
        {Json{{"path", bad_file}}, "invalid parameters for `recover`: " + bad_file + " can't be read: not a toy drawing"},
        {Json{{"data", b64("x")}, {"name", "n.dxf"}}, "invalid parameters for `recover`: n.dxf can't be read: not a toy drawing"},
        {Json{{"path", dir.string()}}, "invalid parameters for `recover`: " + dir.string() + ": not a regular file"},
        // A value of the wrong form is refused, not passed over for the next form or the default.
        {Json{{"path", 5}, {"data", b64("x")}}, "invalid parameters for `recover`: `path` or `data` (base64) is required"},
        {Json{{"path", bad_file}, {"copy", "yes"}}, "invalid parameters for `recover`: `copy` (true/false) is required"},
        {Json{{"path", bad_file}, {"title", 3}}, "invalid parameters for `recover`: `title` (text) is required"},
        {Json{{"data", b64("x")}, {"name", 1}}, "invalid parameters for `recover`: `name` (text) is required"},
    };
    for (const auto& [params, message] : cases) {
        auto r = s.execute("recover", params);
        ASSERT_FALSE(r) << params.dump();
        EXPECT_EQ(r.error().text(), message);
    }
    EXPECT_EQ(s.document_count(), 1u);
}

TEST_F(Health, RecoverTyped) {
    const std::string path = write("plan.dxf", "damaged");
    ASSERT_TRUE(s.cmdline("recover"));
    EXPECT_EQ(s.prompt_text(), "Enter name of drawing file to recover");
    s.take_output();
    ASSERT_TRUE(s.cmdline("  \"" + path + "\"  "));
    EXPECT_EQ(s.document_count(), 2u);
    EXPECT_EQ(s.take_output().back(), "Audit: 3 errors found, 3 fixed.");
    // The reader's repairs are listed, one line each, before the summary.
    ASSERT_TRUE(s.cmdline("recover"));
    s.take_output();
    ASSERT_TRUE(s.cmdline(write("cut.dxf", "cut")));
    EXPECT_EQ(s.take_output(), (std::vector<std::string>{"file: " + kReadRepairs[0] + " (what could be read is kept)",
                                                         "file: " + kReadRepairs[1] + " (what could be read is kept)",
                                                         "Audit: 2 errors found, 2 fixed."}));
    // Only blanks and quotes: cancelled, nothing opened.
    ASSERT_TRUE(s.cmdline("recover"));
    ASSERT_TRUE(s.cmdline("\"\""));
    EXPECT_EQ(s.document_count(), 3u);
    EXPECT_EQ(s.running_command(), nullptr);
}

}  // namespace
