// The document commands through file hooks installed by the test: a read hook that builds
// drawings from a toy text format, a write hook and a save-as writer that return tagged bytes.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "base/base64.hpp"
#include "base/file.hpp"
#include "engine/bounds.hpp"
#include "engine/cmd/file/file.hpp"
#include "engine/cmd/file/hooks.hpp"
#include "engine/tests/file_hooks_support.hpp"
#include "engine/tests/support.hpp"

using namespace brivok_engine;
using namespace brivok_engine::test;
namespace file = brivok_engine::cmd::file;
namespace fs = std::filesystem;
namespace dj = brivok_doc::json;

namespace {

std::string sentinel() {
    auto b = file::binary_dxf_sentinel();
    return std::string(b.begin(), b.end());
}

// "lines:N" or "unknown:A,A,B", optionally after the binary sentinel; "damaged:" before it
// adds a warning of the reader.
std::expected<std::shared_ptr<brivok_doc::Drawing>, std::string> toy_read(std::span<const std::uint8_t> bytes,
                                                                          std::string_view,
                                                                          std::vector<std::string>& warnings) {
    std::string text(bytes.begin(), bytes.end());
    if (text.starts_with("damaged:")) {
        text.erase(0, 8);
        warnings.push_back("the file ends early");
    }
    if (text.starts_with(sentinel())) text.erase(0, sentinel().size());
    if (text.starts_with("lines:")) return lines_drawing(std::stoul(text.substr(6)));
    if (text.starts_with("unknown:")) {
        auto d = lines_drawing(0);
        std::string_view rest = std::string_view(text).substr(8);
        while (!rest.empty()) {
            auto comma = rest.find(',');
            (void)d->add(brivok_doc::Space::model(), {}, ent::Unknown{std::string(rest.substr(0, comma)), {}});
            rest.remove_prefix(comma == std::string_view::npos ? rest.size() : comma + 1);
        }
        return d;
    }
    return std::unexpected("not a toy drawing");
}

std::expected<file::Bytes, std::string> toy_write(const brivok_doc::Drawing& d, std::string_view path) {
    if (path.ends_with(".bad")) return std::unexpected("cannot write that");
    std::string s = "W:" + std::to_string(d.entity_count());
    return file::Bytes(s.begin(), s.end());
}

std::expected<file::Bytes, std::string> toy_write_as(const brivok_doc::Drawing& d, std::string_view,
                                                     const file::SaveAs& o) {
    std::string s = "V:" + std::string(o.version ? file::release_code(*o.version) : "same") + ":" +
                    (o.binary ? "bin" : "text") + ":" + d.header.str("ACADVER", "?");
    return file::Bytes(s.begin(), s.end());
}

// The bytes the two writers above give, a byte a piece, for a save to write as they come; a
// path ending "fail.dxf" gets a source that cannot make its second piece.
std::expected<std::unique_ptr<brivok_base::PieceSource>, std::string> toy_pieces(
    const brivok_doc::Drawing& d, std::string_view path, const file::SaveAs& o,
    const std::optional<brivok_geom::Bounds2>&) {
    struct Failing final : brivok_base::PieceSource {
        int given = 0;
        std::optional<std::string> next() override {
            if (given++ == 0) return std::string("partial");
            throw std::bad_alloc();
        }
    };
    if (path.ends_with("fail.dxf")) return std::make_unique<Failing>();
    auto bytes = !o.binary && !o.version ? toy_write(d, path) : toy_write_as(d, path, o);
    if (!bytes) return std::unexpected(bytes.error());
    std::vector<std::string> pieces;
    for (std::uint8_t b : *bytes) pieces.emplace_back(1, static_cast<char>(b));
    return std::make_unique<brivok_base::PieceList>(std::move(pieces));
}

// The toy read, measuring the drawing as a box the lines do not span and counting circles it does
// not hold, so that taking them shows.
constexpr brivok_geom::Bounds2 kHandedBox{{100.0, 200.0}, {110.0, 220.0}};
std::vector<std::uint64_t> handed_counts() {
    std::vector<std::uint64_t> counts(ent::EntityKind::kCount, 0);
    counts[static_cast<std::size_t>(ent::EntityKind::Type::Circle)] = 7;
    return counts;
}
std::expected<std::shared_ptr<brivok_doc::Drawing>, std::string> toy_read_measured(std::span<const std::uint8_t> bytes,
                                                                                   std::string_view name,
                                                                                   std::vector<std::string>& warnings,
                                                                                   std::optional<brivok_doc::extents::StoreMeasure>& measure) {
    auto d = toy_read(bytes, name, warnings);
    measure.reset();
    if (d) measure = brivok_doc::extents::StoreMeasure{kHandedBox, kHandedBox, handed_counts()};
    return d;
}

struct DocumentCommands : ::testing::Test {
    brivok_engine::test::FileHooks hooks{
        file::IoHooks{.read = &toy_read, .write = &toy_write, .write_pieces = &toy_pieces}, &toy_write_as};
    void SetUp() override {
        dir = fs::temp_directory_path() / ("brivok_doc_cmd_" + std::to_string(::getpid()) + "_" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(dir);
        s.use_commands(&test_table());
    }
    void TearDown() override { fs::remove_all(dir); }

    std::string path(const std::string& name) { return (dir / name).string(); }
    std::string write(const std::string& name, const std::string& content) {
        std::ofstream(path(name), std::ios::binary) << content;
        return path(name);
    }
    std::string run(std::string_view id, const Json& params) {
        auto r = s.execute(id, params);
        return r ? dj::dump(*r) : r.error().text();
    }
    std::string slurp(const std::string& p) {
        std::ifstream in(p, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    fs::path dir;
    Session s = Session::empty();
};

TEST_F(DocumentCommands, Open) {
    const std::string p = write("a.dxf", "lines:3");
    EXPECT_EQ(run("open", Json{{"path", p}}), R"({"entities":3,"index":0})");
    EXPECT_EQ(s.document(0).name, "a.dxf");
    EXPECT_EQ(s.document(0).path, p);
    EXPECT_FALSE(s.document(0).modified());
    // Data: base64 with line breaks and without padding; the default name; no path.
    std::string data = brivok_base::base64_encode(std::string_view("lines:2"));
    while (data.ends_with('=')) data.pop_back();
    data.insert(4, "\r\n");
    EXPECT_EQ(run("open", Json{{"data", data}}), R"({"index":1})");
    EXPECT_EQ(s.document(1).name, "Drawing.dxf");
    EXPECT_EQ(s.document(1).path, std::nullopt);
    EXPECT_EQ(s.active_index(), 1u);
    // A path wins over data.
    EXPECT_EQ(run("open", Json{{"path", p}, {"data", "????"}}), R"({"entities":3,"index":2})");
    // Binary DXF sets the document's flag.
    EXPECT_EQ(run("open", Json{{"path", write("b.dxf", sentinel() + "lines:1")}}), R"({"entities":1,"index":3})");
    EXPECT_TRUE(s.document(3).binary_dxf);
    EXPECT_FALSE(s.document(2).binary_dxf);

    EXPECT_EQ(run("open", Json::object()), "invalid parameters for `open`: `path` or `data` (base64) is required");
    EXPECT_EQ(run("open", Json{{"data", "YQ*"}}), "invalid parameters for `open`: invalid base64");
    EXPECT_EQ(run("open", Json{{"path", write("c.dxf", "junk")}}), "invalid parameters for `open`: not a toy drawing");
    EXPECT_EQ(run("open", Json{{"path", path("missing.dxf")}}),
              "invalid parameters for `open`: " + path("missing.dxf") + ": No such file or directory");
    EXPECT_EQ(run("open", Json{{"path", dir.string()}}),
              "invalid parameters for `open`: " + dir.string() + ": not a regular file");
    EXPECT_EQ(s.document_count(), 4u);
}

// What the reader repaired is echoed and listed in the result, for files and for data.
TEST_F(DocumentCommands, OpenReportsTheReadersWarnings) {
    EXPECT_EQ(run("open", Json{{"path", write("cut.dxf", "damaged:lines:2")}}),
              R"({"entities":2,"index":0,"warnings":["the file ends early"]})");
    EXPECT_EQ(run("open", Json{{"data", brivok_base::base64_encode(std::string_view("damaged:lines:1"))}, {"name", "d.dxf"}}),
              R"({"index":1,"warnings":["the file ends early"]})");
    EXPECT_EQ(s.output(), (std::vector<std::string>{"cut.dxf: warning: the file ends early",
                                                    "d.dxf: warning: the file ends early"}));
}

TEST_F(DocumentCommands, NewWithAndWithoutTemplates) {
    EXPECT_EQ(run("new", Json{{"metric", true}}), R"({"index":0,"title":"Drawing1"})");
    EXPECT_EQ(s.document(0).current->header.i64("MEASUREMENT", -1), 1);
    const std::string t = write("t.dwt", "lines:0");
    EXPECT_EQ(run("new", Json{{"template", " " + t + " "}}),
              R"({"index":1,"template":")" + t + R"(","title":"Drawing2"})");
    EXPECT_EQ(s.document(1).path, std::nullopt);
    // An empty template shows its limits.
    EXPECT_EQ(s.document(1).view(), (View{Vec2{6, 4.5}, 9}));
    file::templates::set_qnew_template(t);
    EXPECT_EQ(run("new", Json::object()), R"({"index":2,"template":")" + t + R"(","title":"Drawing3"})");
    EXPECT_EQ(run("new", Json{{"template", "."}}), R"({"index":3,"title":"Drawing4"})");
    EXPECT_EQ(run("new", Json{{"metric", false}}), R"({"index":4,"title":"Drawing5"})");
    file::templates::set_qnew_template("");
    EXPECT_EQ(run("new", Json{{"template", 5}}), "invalid parameters for `new`: `template` must be a file path");
    EXPECT_EQ(run("new", Json{{"template", path("none.dwt")}}),
              "invalid parameters for `new`: template " + path("none.dwt") + ": No such file or directory");
    EXPECT_EQ(run("new", Json{{"template", write("bad.dwt", "junk")}}),
              "invalid parameters for `new`: template " + path("bad.dwt") + ": not a toy drawing");
    EXPECT_EQ(s.document_count(), 5u);
}

TEST_F(DocumentCommands, CloseAndSwitch) {
    EXPECT_EQ(run("close", Json::object()), "command `close` is not available right now: no drawing open");
    s.new_drawing(false);
    s.new_drawing(false);
    const auto second = s.document(1).uid();
    EXPECT_EQ(run("close", Json{{"index", 5}}), "invalid parameters for `close`: no such drawing");
    EXPECT_EQ(run("close", Json{{"index", 0}}), "null");
    EXPECT_EQ(s.active_index(), 0u);
    EXPECT_EQ(s.document(0).uid(), second);
    s.new_drawing(false);
    for (const char* bad : {R"({"index":-1})", R"({"index":1.0})", R"({"index":1.5})", R"({})"}) {
        EXPECT_EQ(run("document.switch", *dj::parse(bad)), "invalid parameters for `document.switch`: `index` is required");
    }
    EXPECT_EQ(run("document.switch", Json{{"index", 2}}), "invalid parameters for `document.switch`: no such drawing");
    EXPECT_EQ(run("document.switch", Json{{"index", 0}}), "null");
    EXPECT_EQ(s.active_index(), 0u);
    // A wrong index is refused, never taken for the active drawing.
    for (const char* bad : {R"({"index":-1})", R"({"index":"0"})", R"({"index":1.5})", R"({"index":[0]})"}) {
        EXPECT_EQ(run("close", *dj::parse(bad)), "invalid parameters for `close`: `index` is required");
    }
    EXPECT_EQ(s.document_count(), 2u);
    // Closing the active document makes the following one active.
    EXPECT_EQ(run("close", Json{{"index", 0}}), "null");
    EXPECT_EQ(s.active_index(), 0u);
    EXPECT_EQ(s.document_count(), 1u);
    EXPECT_EQ(run("closeall", Json::object()), "null");
    EXPECT_EQ(s.document_count(), 0u);
    EXPECT_EQ(run("closeall", Json::object()), "null");
}

// Switching drawings and closing another one are no Escape at the prompt: each drawing keeps
// its selection, while a command that runs still ends.
TEST_F(DocumentCommands, SwitchingAndClosingKeepEachSelection) {
    s.open_drawing(lines_drawing(2), "a", std::nullopt);
    s.open_drawing(lines_drawing(2), "b", std::nullopt);
    s.open_drawing(lines_drawing(2), "c", std::nullopt);
    const std::vector<brivok_doc::Handle> picked{s.document(2).current->model.handles().front()};
    s.set_selection(picked);
    EXPECT_EQ(run("document.switch", Json{{"index", 0}}), "null");
    EXPECT_EQ(run("document.switch", Json{{"index", 2}}), "null");
    EXPECT_EQ(s.selection(), picked);
    EXPECT_EQ(run("close", Json{{"index", 1}}), "null");
    EXPECT_EQ(s.active_index(), 1u);
    EXPECT_EQ(s.selection(), picked);
    EXPECT_EQ(s.document(0).selection, std::vector<brivok_doc::Handle>{});
}

TEST_F(DocumentCommands, SaveAs) {
    s.open_drawing(lines_drawing(2), "Drawing1", std::nullopt);
    EXPECT_EQ(run("saveas", Json{{"path", path("o.dxf")}, {"version", "2019"}}),
              "invalid parameters for `saveas`: unknown version `2019` (use 2000, 2004, 2007, 2010, 2013, 2018)");
    EXPECT_EQ(run("saveas", Json{{"path", path("o.dwg")}, {"binary", true}}),
              "invalid parameters for `saveas`: binary applies to DXF files only");
    EXPECT_EQ(run("saveas", Json::object()), "invalid parameters for `saveas`: `path` is required");
    EXPECT_TRUE(s.document(0).current->header.str("ACADVER", "") == "AC1032");

    const std::string o = path("o.dxf");
    EXPECT_EQ(run("saveas", Json{{"path", o}, {"version", "r2004"}}),
              R"({"binary":false,"bytes":20,"path":")" + o + R"(","version":"2004"})");
    EXPECT_EQ(slurp(o), "V:AC1018:text:AC1032");
    DocState& doc = s.document(0);
    EXPECT_EQ(doc.current->header.str("ACADVER", ""), "AC1018");
    EXPECT_FALSE(doc.modified());
    EXPECT_EQ(doc.path, o);
    EXPECT_EQ(doc.name, "o.dxf");

    // Without a version the drawing's own release is reported; a DWG file never at 2000.
    s.doc_mut().value()->header.set_str("ACADVER", "AC1015");
    EXPECT_EQ(run("saveas", Json{{"path", path("p.dwg")}}),
              R"({"binary":false,"bytes":3,"path":")" + path("p.dwg") + R"(","version":"2004"})");
    // A release named is reported as written: the file writer keeps 2000 for DWG then.
    EXPECT_EQ(run("saveas", Json{{"path", path("q.dwg")}, {"version", 2000}}),
              R"({"binary":false,"bytes":20,"path":")" + path("q.dwg") + R"(","version":"2000"})");
    s.doc_mut().value()->header.set_str("ACADVER", "AC1015");
    EXPECT_EQ(run("saveas", Json{{"path", path("p.dxf")}}),
              R"({"binary":false,"bytes":3,"path":")" + path("p.dxf") + R"(","version":"2000"})");
    EXPECT_EQ(run("saveas", Json{{"path", path("noext")}, {"binary", true}}),
              R"({"binary":true,"bytes":17,"path":")" + path("noext") + R"(","version":"2000"})");
    EXPECT_TRUE(doc.binary_dxf);

    // Another kind of file leaves the document alone.
    EXPECT_EQ(run("saveas", Json{{"path", path("o.png")}}), R"({"bytes":3,"path":")" + path("o.png") + R"("})");
    EXPECT_EQ(doc.name, "noext");
    EXPECT_EQ(run("saveas", Json{{"path", path("x.bad")}}), "invalid parameters for `saveas`: cannot write that");

    // Saving over a directory fails and leaves it, and nothing beside it.
    const std::string d = path("D");
    fs::create_directory(d);
    auto r = run("saveas", Json{{"path", d}});
    EXPECT_TRUE(r.starts_with("invalid parameters for `save`: " + d + ": ")) << r;
    EXPECT_TRUE(fs::is_directory(d));
    for (const auto& entry : fs::directory_iterator(dir)) {
        EXPECT_FALSE(entry.path().string().ends_with(".brivok-tmp")) << entry.path();
    }
    EXPECT_EQ(doc.name, "noext");
}

// A save does not write over the file of another drawing open in the session, by any spelling of
// its path: that drawing, unchanged, would be lost to a close. Its own file, open twice, it may.
TEST_F(DocumentCommands, SavesLeaveTheFilesOfOtherOpenDrawings) {
    const std::string a = write("a.dxf", "lines:3");
    ASSERT_EQ(run("open", Json{{"path", a}}), R"({"entities":3,"index":0})");
    ASSERT_EQ(run("open", Json{{"path", a}}), R"({"entities":3,"index":1})");
    s.open_drawing(lines_drawing(2), "Drawing1", std::nullopt);
    const std::string spelled = (dir / "." / "a.dxf").string();
    // QSAVE refuses as a save does.
    for (const auto& [id, as] : {std::pair{"saveas", "saveas"}, std::pair{"qsave", "save"}}) {
        EXPECT_EQ(run(id, Json{{"path", spelled}}),
                  std::string("invalid parameters for `") + as + "`: " + spelled + ": the file of an open drawing");
    }
    EXPECT_EQ(slurp(a), "lines:3");
    EXPECT_EQ(s.document(2).path, std::nullopt);
    ASSERT_TRUE(s.execute("document.switch", Json{{"index", 1}}));
    EXPECT_TRUE(s.execute("qsave", Json::object()));
    EXPECT_TRUE(s.execute("saveas", Json{{"path", spelled}}));
}

// The release a save chose holds in the states undo and redo bring back, so the next save
// writes that release again.
TEST_F(DocumentCommands, TheReleaseChosenOutlivesUndoAndRedo) {
    s.open_drawing(lines_drawing(1), "Drawing1", std::nullopt);
    DocState& doc = s.document(0);
    const DrawingPtr before = doc.current;
    doc.current = lines_drawing(2);
    doc.record("Edit", {}, before);
    const std::string o = path("r.dxf");
    ASSERT_EQ(run("saveas", Json{{"path", o}, {"version", "2004"}}),
              R"({"binary":false,"bytes":20,"path":")" + o + R"(","version":"2004"})");

    ASSERT_TRUE(doc.undo());
    EXPECT_EQ(doc.current->header.str("ACADVER", ""), "AC1018");
    EXPECT_EQ(doc.current->entity_count(), 1u);
    EXPECT_TRUE(doc.modified());
    ASSERT_TRUE(doc.redo());
    EXPECT_EQ(doc.current->header.str("ACADVER", ""), "AC1018");
    EXPECT_EQ(doc.current->entity_count(), 2u);
}

// A drawing file is written as its pieces are made: a source that fails on the way leaves the
// target as it was and the document unsaved.
TEST_F(DocumentCommands, ASaveWhosePiecesFailLeavesTheTargetAndTheDocument) {
    const std::string p = write("a.dxf", "lines:2");
    ASSERT_EQ(run("open", Json{{"path", p}}), R"({"entities":2,"index":0})");
    s.doc_mut().value()->header.set_str("ACADVER", "AC1018");
    ASSERT_TRUE(s.document(0).modified());
    const std::string target = write("keep-fail.dxf", "old content");
    auto r = run("saveas", Json{{"path", target}});
    EXPECT_TRUE(r.starts_with("invalid parameters for `save`: " + target + ": ")) << r;
    EXPECT_EQ(slurp(target), "old content");
    EXPECT_EQ(s.document(0).path, p);
    EXPECT_TRUE(s.document(0).modified());
    for (const auto& entry : fs::directory_iterator(dir)) {
        EXPECT_FALSE(entry.path().string().ends_with(".brivok-tmp")) << entry.path();
    }
}

TEST_F(DocumentCommands, QuickSaveKeepsBinaryDxf) {
    s.open_drawing(lines_drawing(1), "Drawing1", std::nullopt);
    EXPECT_EQ(run("qsave", Json::object()),
              "invalid parameters for `qsave`: drawing has no file name yet; use saveas {path}");
    const std::string p = write("bin.dxf", sentinel() + "lines:1");
    ASSERT_EQ(run("open", Json{{"path", p}}), R"({"entities":1,"index":1})");
    EXPECT_EQ(run("qsave", Json::object()), R"({"bytes":17,"path":")" + p + R"("})");
    EXPECT_EQ(slurp(p), "V:same:bin:AC1032");
    // The same document saved to DWG goes through the write hook.
    EXPECT_EQ(run("qsave", Json{{"path", path("q.dwg")}}), R"({"bytes":3,"path":")" + path("q.dwg") + R"("})");
    EXPECT_FALSE(s.document(1).binary_dxf);
}

// A text read from a file longer than a DWG file holds is cut there: the save says so, as the
// bytes of a DWG do, and a DXF save keeps it whole without a word.
TEST_F(DocumentCommands, TextsCutInADwgAreReported) {
    const std::string p = write("t.dxf", "lines:1");
    ASSERT_TRUE(s.execute("open", Json{{"path", p}}));
    brivok_doc::entity::Text text;
    text.height = 1;
    text.value = std::string(70'000, 'y');
    ASSERT_TRUE((*s.doc_mut())->add_as_is(brivok_doc::Space::model(), {}, text));
    s.take_output();
    const std::string dwg = path("t.dwg");
    EXPECT_EQ(run("saveas", Json{{"path", dwg}}),
              R"({"binary":false,"bytes":3,"path":")" + dwg + R"(","textsCut":1,"version":"2018"})");
    EXPECT_EQ(s.take_output(), (std::vector<std::string>{
                                   "1 text(s) longer than 65534 characters cut short in the DWG file (DXF "
                                   "keeps them whole)"}));
    EXPECT_EQ(run("document.bytes", Json{{"format", "dwg"}}), R"({"bytes":3,"data":"Vzoy","textsCut":1})");
    s.take_output();
    EXPECT_EQ(run("saveas", Json{{"path", path("t2.dxf")}}),
              R"({"binary":false,"bytes":3,"path":")" + path("t2.dxf") + R"(","version":"2018"})");
    EXPECT_TRUE(s.output().empty());
}

TEST_F(DocumentCommands, UnsavedObjectsAreReported) {
    // Entities of types the model does not know are written to DWG too (as their records or as
    // proxies); only one without a type name is not.
    const std::string p = write("u.dxf", "unknown:B,A,,A");
    ASSERT_TRUE(s.execute("open", Json{{"path", p}}));
    const std::string dwg = path("u.dwg");
    const std::string warning =
        "Not saved in the DWG file (its writer can't write these object types yet; DXF keeps them): 1 (no type name)";
    EXPECT_EQ(run("saveas", Json{{"path", dwg}}),
              R"x({"binary":false,"bytes":3,"notSaved":{"(no type name)":1},"path":")x" + dwg + R"(","version":"2018"})");
    EXPECT_EQ(s.output().back(), warning);
    s.take_output();
    // A plain save goes to the document's own path, now a DWG file: reported too.
    EXPECT_EQ(run("qsave", Json::object()), R"x({"bytes":3,"notSaved":{"(no type name)":1},"path":")x" + dwg + R"("})");
    EXPECT_EQ(s.output().size(), 1u);
    s.take_output();
    EXPECT_EQ(run("saveas", Json{{"path", path("v.dxf")}}),
              R"({"binary":false,"bytes":3,"path":")" + path("v.dxf") + R"(","version":"2018"})");
    EXPECT_TRUE(s.output().empty());
    // A save that fails reports its failure alone.
    const std::string lost = path("none/w.dwg");
    EXPECT_EQ(run("saveas", Json{{"path", lost}}), "invalid parameters for `save`: " + lost + ": No such file or directory");
    EXPECT_TRUE(s.output().empty());
    EXPECT_FALSE(fs::exists(lost));

    EXPECT_EQ(run("document.bytes", Json{{"format", "dwg"}, {"binary", true}}),
              "invalid parameters for `document.bytes`: binary applies to DXF files only");
    EXPECT_EQ(run("document.bytes", Json::object()), R"({"bytes":3,"data":"Vzo0"})");
    EXPECT_EQ(run("document.bytes", Json{{"format", "dwg"}}),
              R"x({"bytes":3,"data":"Vzo0","notSaved":{"(no type name)":1}})x");

    // Named unknown types alone: nothing to report.
    const std::string q = write("n.dxf", "unknown:B,A");
    ASSERT_TRUE(s.execute("open", Json{{"path", q}}));
    s.take_output();
    EXPECT_EQ(run("saveas", Json{{"path", path("n.dwg")}}),
              R"({"binary":false,"bytes":3,"path":")" + path("n.dwg") + R"(","version":"2018"})");
    EXPECT_TRUE(s.output().empty());
}

TEST(NotSaved, CountsTheUnnamedTypesOfEveryPartOfALargeModel) {
    // Enough entities for the store's chunks to be looked at in several runs; the unnamed ones
    // sit at its ends and between, named and blank ones beside them.
    auto d = lines_drawing(0);
    constexpr std::size_t n = 300'000;
    std::uint64_t unnamed = 0;
    for (std::size_t i = 0; i < n; ++i) {
        if (i == 0 || i == n - 1 || i % 25'013 == 0) {
            (void)d->add(brivok_doc::Space::model(), {}, ent::Unknown{i % 2 ? std::string(" \t") : std::string(), {}});
            ++unnamed;
        } else if (i % 25'013 == 1) {
            (void)d->add(brivok_doc::Space::model(), {}, ent::Unknown{"A", {}});
        } else {
            (void)d->add(brivok_doc::Space::model(), {}, line(0, double(i), 1, double(i)));
        }
    }
    ASSERT_GE(d->model.chunk_count(), 200u);
    const file::NotSaved expected{{"(no type name)", unnamed}};
    EXPECT_EQ(file::not_saved(*d), expected);
    EXPECT_TRUE(file::not_saved(*lines_drawing(3)).empty());
    // Counted aside once started (twice asked, once made), or in place when never started.
    for (const bool started : {true, false}) {
        file::NotSavedAside aside(*d);
        if (started) {
            aside.start();
            aside.start();
        }
        EXPECT_EQ(aside.take(), expected) << started;
    }
}

}  // namespace

// An opening fits its first view to what the reader measured, and the document keeps that box
// and those counts (no second measure); a measure handed for another drawing is not taken.
TEST(DocumentOpenMeasure, TheReadersMeasureIsTheFirstViewsBox) {
    FileHooks hooks{file::IoHooks{.read = &toy_read, .read_measured = &toy_read_measured}};
    Session s = Session::empty();
    s.use_commands(&test_table());
    const fs::path p = fs::temp_directory_path() / ("brivok_open_measure_" + std::to_string(::getpid()) + ".dxf");
    std::ofstream(p, std::ios::binary) << "lines:3";
    ASSERT_TRUE(s.execute("open", Json{{"path", p.string()}}));
    fs::remove(p);
    const DocState& opened = s.document(0);
    EXPECT_EQ(opened.view().center, (Vec2{105.0, 210.0}));
    ASSERT_TRUE(opened.model_extents_memo());
    EXPECT_EQ(opened.model_extents_memo()->min, kHandedBox.min);
    EXPECT_EQ(opened.model_extents_but_dimensions_memo()->max, kHandedBox.max);
    const std::vector<std::uint64_t> handed = handed_counts();
    EXPECT_TRUE(std::ranges::equal(opened.model_kind_counts_memo(), handed));

    // Lines 0 to 2 wide 1: their own box, whatever was handed for the drawing read before.
    const auto other = lines_drawing(3);
    {
        const auto read = lines_drawing(1);
        brivok_engine::bounds::Measured handed(read.get(), {kHandedBox, std::nullopt, {}});
        s.open_drawing(other, "other", std::nullopt);
    }
    EXPECT_EQ(s.document(1).view().center, (Vec2{0.5, 1.0}));
    const std::span<const std::uint64_t> counted = s.document(1).model_kind_counts_memo();
    ASSERT_EQ(counted.size(), ent::EntityKind::kCount);
    EXPECT_EQ(counted[static_cast<std::size_t>(ent::EntityKind::Type::Line)], 3u);
    EXPECT_EQ(counted[static_cast<std::size_t>(ent::EntityKind::Type::Circle)], 0u);
}
