// EXPORT, IMPORT and PUBLISH through file hooks that keep drawings in memory: a "file" read back
// names a registered drawing, a written file names the name the write hook was given, and a
// plotted sheet names its space.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>

#include <fmt/format.h>

#include "base/base64.hpp"
#include "doc/entity/dimension.hpp"
#include "doc/entity/hatch.hpp"
#include "doc/entity/insert.hpp"
#include "doc/foreign.hpp"
#include "engine/cmd/exchange/exchange.hpp"
#include "engine/cmd/file/hooks.hpp"
#include "engine/cmd/kit/merge.hpp"
#include "engine/cmd/layout/tests/layout_support.hpp"
#include "engine/tests/draw_support.hpp"
#include "engine/tests/file_hooks_support.hpp"
#include "engine/tests/kit.hpp"

using namespace brivok_engine;
using namespace brivok_engine::test::layout;
namespace fs = std::filesystem;
namespace file = brivok_engine::cmd::file;
using Type = ent::EntityKind::Type;
using brivok_engine::test::draw::push_new;

namespace {

std::vector<std::shared_ptr<brivok_doc::Drawing>>& registry() {
    static std::vector<std::shared_ptr<brivok_doc::Drawing>> r;
    return r;
}

std::string& last_read_name() {
    static std::string name;
    return name;
}

std::expected<std::shared_ptr<brivok_doc::Drawing>, std::string> registry_read(std::span<const std::uint8_t> bytes,
                                                                              std::string_view name,
                                                                              std::vector<std::string>& warnings) {
    last_read_name() = name;
    const std::string text(bytes.begin(), bytes.end());
    if (!text.starts_with("drawing:")) return std::unexpected("not a drawing");
    // A "file" that lost its end is read in part, as a damaged file is.
    if (text.ends_with(":cut")) warnings.push_back("the file ends early");
    return std::make_shared<brivok_doc::Drawing>(*registry().at(std::stoul(text.substr(8))));
}

// The drawing the write hook was last given.
std::shared_ptr<brivok_doc::Drawing>& last_written() {
    static std::shared_ptr<brivok_doc::Drawing> d;
    return d;
}

// The bytes of an export are the name the hook was given.
std::expected<file::Bytes, std::string> name_write(const brivok_doc::Drawing& d, std::string_view name) {
    last_written() = std::make_shared<brivok_doc::Drawing>(d);
    if (name.ends_with(".dwg")) return std::unexpected("DWG write: not this time");
    return file::Bytes(name.begin(), name.end());
}

std::expected<file::Bytes, std::string> space_plot(const brivok_doc::Drawing&, const brivok_doc::Space& space,
                                                   const Json&) {
    const std::string sheet = space.is_model() ? "Model" : space.layout();
    if (sheet == "Broken") return std::unexpected("the plotter jammed");
    const std::string bytes = "%PDF " + sheet;
    return file::Bytes(bytes.begin(), bytes.end());
}

struct Exchange : ::testing::Test {
    brivok_engine::test::FileHooks hooks{file::IoHooks{.read = &registry_read, .write = &name_write, .plot = &space_plot}};
    void SetUp() override {
        dir = fs::temp_directory_path() / fmt::format("brivok_exchange_{}_{}", ::getpid(),
                                                      ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }

    // Stores the drawing as the file `name` in the test folder; gives its path.
    std::string save(const brivok_doc::Drawing& d, const std::string& name) {
        registry().push_back(std::make_shared<brivok_doc::Drawing>(d));
        const std::string p = path(name);
        std::ofstream(p, std::ios::binary) << fmt::format("drawing:{}", registry().size() - 1);
        return p;
    }
    std::string path(const std::string& name) const { return (dir / name).string(); }
    std::vector<std::string> files() const {
        std::vector<std::string> out;
        for (const auto& e : fs::directory_iterator(dir)) out.push_back(e.path().filename().string());
        std::ranges::sort(out);
        return out;
    }

    fs::path dir;
};

ent::Insert ref(std::string block) {
    ent::Insert i;
    i.block = std::move(block);
    return i;
}

void add_block(brivok_doc::Drawing& d, const std::string& name) {
    auto b = std::make_shared<brivok_doc::tables::Block>(name);
    push_new(d, b->entities, ent::Line{{0, 0, 0}, {1, 0, 0}});
    d.blocks[name] = b;
}

void add_layer(brivok_doc::Drawing& d, const std::string& name) {
    d.layers.push_back(brivok_doc::tables::Layer{});
    d.layers.back().name = name;
}

std::string text_of(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// A drawing to import: a line on Wall, references to an anonymous and a named block, a hatch
// made from the line and from an object the file does not hold, an associative dimension and a
// line on a layer no table lists.
struct Other {
    brivok_doc::Drawing d = brivok_doc::Drawing::new_imperial();
    Handle line;

    Other() {
        add_layer(d, "Wall");
        add_layer(d, "Fresh");
        add_block(d, "*U3");
        add_block(d, "Shared");
        add_block(d, "*Model_Space");
        add_block(d, "*PAPER_SPACE7");
        line = push_new(d, d.model, ent::Line{{1, 0, 0}, {2, 0, 0}}, "Wall");
        push_new(d, d.model, ref("*U3"));
        push_new(d, d.model, ref("Shared"));
        ent::Hatch hatch;  // not associative, so that no after-command update rebuilds it
        hatch.loops.push_back(ent::HatchLoop{{}, true, {line, Handle(0x7777)}});
        push_new(d, d.model, hatch);
        ent::Dimension dim;
        dim.block = "*U3";
        dim.assoc.push_back(ent::DimAssoc{"defpt", line, ent::AssocSnap::of(ent::AssocSnap::Tag::Start)});
        push_new(d, d.model, dim);
        push_new(d, d.model, ent::Line{{0, 0, 0}, {0, 1, 0}}, "Missing");
    }
};

TEST_F(Exchange, ExportSettlesTheFormat) {
    Session s = session();
    // A format or path of the wrong type is refused, never taken as absent.
    EXPECT_EQ(s.execute("export", parse(R"({"format":5,"path":"x.SVG"})")).error().text(),
              "invalid parameters for `export`: `format` (text) is required");
    EXPECT_EQ(s.execute("export", parse(R"({"path":5})")).error().text(),
              "invalid parameters for `export`: `path` (text) is required");
    struct Case {
        const char* params;
        const char* format;  // null: refused with the format message
    };
    const Case cases[] = {
        {R"({"format":".PDF"})", "pdf"},
        {R"({"format":"  pdf "})", "pdf"},
        {R"({"format":"jpg","path":"x.png"})", nullptr},  // a given format wins over the path
        {R"({"format":null,"path":"x.SVG"})", "svg"},      // a null format counts as absent
        {R"({"path":"archive.tar.dxf"})", "dxf"},
        {R"({"path":"dir/.dxf"})", nullptr},
        {R"({"path":"noext"})", nullptr},
        {R"({"format":"dwt"})", nullptr},
        {R"({})", nullptr},
        {R"([1])", nullptr},
    };
    for (const Case& c : cases) {
        Json params = parse(c.params);
        if (params.contains("path")) params["path"] = path(params["path"].get<std::string>());
        auto r = s.execute("export", params);
        if (c.format == nullptr) {
            ASSERT_FALSE(r) << c.params;
            EXPECT_EQ(r.error().text(),
                      "invalid parameters for `export`: `format` must be dxf, dwg, svg, png or pdf (or give a `path` "
                      "with one of those extensions)")
                << c.params;
            continue;
        }
        ASSERT_TRUE(r) << c.params << ": " << r.error().text();
        EXPECT_EQ((*r)["format"], c.format) << c.params;
        const std::string expected = std::string("export.") + c.format;
        if (params.contains("path")) {
            EXPECT_EQ(text_of(params["path"]), expected) << c.params;
            EXPECT_EQ((*r)["message"], "Exported to " + params["path"].get<std::string>());
        } else {
            auto data = brivok_base::base64_decode((*r)["data"].get<std::string>());
            ASSERT_TRUE(data);
            EXPECT_EQ(std::string(data->begin(), data->end()), expected);
            EXPECT_EQ((*r)["bytes"], data->size());
        }
    }
    EXPECT_EQ(files(), (std::vector<std::string>{"archive.tar.dxf", "x.SVG"}));
}

TEST_F(Exchange, ExportFailuresLeaveTheTargetAlone) {
    Session s = session();
    const std::string target = path("keep.dwg");
    std::ofstream(target) << "old";
    EXPECT_EQ(fails(s, "export", R"({"path":")" + target + "\"}"),
              "invalid parameters for `export`: DWG write: not this time");
    const std::string nowhere = path("no/such/dir/x.pdf");
    EXPECT_EQ(fails(s, "export", R"({"path":")" + nowhere + "\"}").rfind("invalid parameters for `export`: " + nowhere + ": ", 0),
              0u);
    EXPECT_EQ(text_of(target), "old");
    EXPECT_EQ(files(), (std::vector<std::string>{"keep.dwg"}));

    // An existing file is replaced whole.
    ASSERT_TRUE(run(s, "export", R"({"path":")" + path("keep.dwg") + R"(","format":"pdf"})"));
    EXPECT_EQ(text_of(target), "export.pdf");
    EXPECT_EQ(files(), (std::vector<std::string>{"keep.dwg"}));
}

TEST_F(Exchange, RefusalsChangeNothing) {
    Session s = session();
    const std::size_t depth = doc_of(s).undo_stack().size();
    EXPECT_EQ(fails(s, "attach", R"({"path":"x.pdf"})"),
              "ATTACH is not available yet: raster images and PDF/DWF/DGN underlays can't be shown yet");
    EXPECT_EQ(fails(s, "3dorbit"), "3DORBIT is not available yet: Brivok draws in 2D (plan view) only");
    EXPECT_EQ(fails(s, "share").rfind("SHARE is not available yet: ", 0), 0u);
    EXPECT_EQ(doc_of(s).undo_stack().size(), depth);
}

// Other applications' data the file kept of an object comes in with it, as the object's copy
// through INSERT of the file does.
TEST_F(Exchange, ImportedObjectsKeepOtherApplicationsData) {
    Other other;
    other.d.foreign = std::make_shared<brivok_doc::Foreign>();
    brivok_doc::ForeignExtra x;
    x.xdata = {{1001, "SURVEY"}, {1000, "kerb"}};
    other.d.foreign->by_handle[other.line] = x;
    // The records that come along take theirs too.
    brivok_doc::ForeignExtra layer_data, block_data;
    layer_data.xdata = {{1001, "SURVEY"}, {1000, "layer note"}};
    block_data.xdata = {{1001, "SURVEY"}, {1070, "7"}};
    other.d.foreign->by_name[{"LAYER", "WALL"}] = layer_data;
    other.d.foreign->by_name[{"BLOCK_RECORD", "*U3"}] = block_data;
    const std::string p = save(other.d, "other.dxf");
    for (const char* how : {"import", "insert"}) {
        SCOPED_TRACE(how);
        Session s = session();
        auto r = std::string_view(how) == "import" ? run(s, "import", R"({"path":")" + p + R"("})")
                                                   : run(s, "insert", R"({"file":")" + p + R"(","at":[0,0]})");
        ASSERT_TRUE(r) << r.error().text();
        const auto written = drawing(s).foreign_to_write();
        ASSERT_TRUE(written);
        std::size_t carried = 0;
        for (const auto& [h, kept] : written->by_handle) carried += kept.xdata == x.xdata ? 1 : 0;
        EXPECT_EQ(carried, 1u);
        const auto layer = written->by_name.find({"LAYER", "WALL"});
        ASSERT_NE(layer, written->by_name.end());
        EXPECT_EQ(layer->second.xdata, layer_data.xdata);
        const auto block = written->by_name.find({"BLOCK_RECORD", "*U3"});
        ASSERT_NE(block, written->by_name.end());
        EXPECT_EQ(block->second.xdata, block_data.xdata);
    }
}

// Placed by `at` and `scale`, an imported object's kept world position (group 1011) follows it,
// as it does when the object is pasted elsewhere; one imported where the file has it stays.
TEST_F(Exchange, ImportedObjectsTakeTheirKeptPositionsAlong) {
    Other other;
    other.d.foreign = std::make_shared<brivok_doc::Foreign>();
    brivok_doc::ForeignExtra x;
    x.xdata = {{1001, "SURVEY"}, {1011, "1.0"}, {1021, "3.0"}, {1031, "0.0"}};
    other.d.foreign->by_handle[other.line] = x;
    const std::string p = save(other.d, "other.dxf");
    const struct {
        const char* placement;
        double x, y;
    } cases[] = {{"", 1, 3}, {R"(,"at":[10,0],"scale":2)", 12, 6}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.placement);
        Session s = session();
        const auto r = run(s, "import", R"({"path":")" + p + "\"" + c.placement + "}");
        ASSERT_TRUE(r) << r.error().text();
        const Handle line = test::draw::answer_handles(*r).at(0);
        const auto written = drawing(s).foreign_to_write();
        ASSERT_TRUE(written);
        const auto kept = written->by_handle.find(line);
        ASSERT_NE(kept, written->by_handle.end());
        const auto& tags = kept->second.xdata;
        ASSERT_EQ(tags.size(), 4u);
        EXPECT_DOUBLE_EQ(std::stod(tags[1].value), c.x);
        EXPECT_DOUBLE_EQ(std::stod(tags[2].value), c.y);
    }
}

// An xref of a drawing brought in from another folder names its file from there: its relative
// path is rewritten for the host's folder, so the host saved and opened again finds it. It comes
// in loaded, as it would be on opening, where the file read had it empty.
TEST_F(Exchange, XrefsOfAFileBroughtInKeepTheirFileAndLoad) {
    fs::create_directories(dir / "parts");
    fs::create_directories(dir / "host");
    brivok_doc::Drawing frame = brivok_doc::Drawing::new_imperial();
    push_new(frame, frame.model, ent::Line{{0, 0, 0}, {4, 0, 0}});
    save(frame, "parts/frame.dxf");
    brivok_doc::Drawing other = brivok_doc::Drawing::new_imperial();
    auto xref = std::make_shared<brivok_doc::tables::Block>("FRAME");
    xref->xrefPath = "frame.dxf";
    other.blocks["FRAME"] = xref;
    auto missing = std::make_shared<brivok_doc::tables::Block>("GONE");
    missing->xrefPath = "gone.dxf";
    other.blocks["GONE"] = missing;
    push_new(other, other.model, ref("FRAME"));
    const std::string p = save(other, "parts/door.dxf");
    for (const char* how : {"import", "insert"}) {
        SCOPED_TRACE(how);
        Session s = session();
        (*s.state())->path = path("host/plan.dxf");
        auto r = std::string_view(how) == "import" ? test::draw::try_run(s, "import", Json{{"path", p}})
                                                   : test::draw::try_run(s, "insert", Json{{"file", p}, {"at", {0, 0}}});
        ASSERT_TRUE(r) << r.error();
        const auto loaded = drawing(s).block("FRAME");
        EXPECT_EQ(loaded->xrefPath, "../parts/frame.dxf");
        EXPECT_EQ(loaded->entities.len(), 1u);
        EXPECT_EQ(loaded->xrefStatus, 1) << "loaded";
        EXPECT_EQ(drawing(s).block("GONE")->xrefPath, "gone.dxf") << "a path that finds no file stays as written";
        EXPECT_EQ(drawing(s).block("GONE")->xrefStatus, 3) << "not found";
        EXPECT_EQ(std::count_if(s.output().begin(), s.output().end(),
                                [](const std::string& line) { return line.starts_with("\"FRAME\" loaded from"); }),
                  1);
    }
}

// EXPORT to a drawing file in another folder names the xref files from there, as SAVEAS does.
TEST_F(Exchange, ExportToAnotherFolderKeepsItsXrefFiles) {
    fs::create_directories(dir / "out");
    std::ofstream(path("frame.dxf")) << "frame";
    Session s = session();
    (*s.state())->path = path("plan.dxf");
    auto xref = std::make_shared<brivok_doc::tables::Block>("FRAME");
    xref->xrefPath = "frame.dxf";
    (*s.doc_mut())->blocks["FRAME"] = xref;
    ASSERT_TRUE(test::draw::try_run(s, "export", Json{{"path", path("out/plan.dxf")}}));
    EXPECT_EQ(last_written()->block("FRAME")->xrefPath, "../frame.dxf");
    ASSERT_TRUE(test::draw::try_run(s, "export", Json{{"path", path("out/plan.svg")}}));
    EXPECT_EQ(last_written()->block("FRAME")->xrefPath, "frame.dxf") << "a picture is no drawing file";
    EXPECT_EQ((*s.doc())->block("FRAME")->xrefPath, "frame.dxf");
}

TEST_F(Exchange, ImportMergesTablesBlocksAndObjects) {
    Other other;
    const std::string p = save(other.d, "other.dxf");
    Session s = session();
    {
        auto& d = **s.doc_mut();
        add_layer(d, "WALL");
        for (const char* name : {"*U1", "*U2", "*U3", "SHARED"}) add_block(d, name);
    }
    const auto before = *s.doc();
    auto r = run(s, "import", R"({"path":")" + p + R"(","at":[10,0],"scale":-2})");
    ASSERT_TRUE(r) << r.error().text();
    EXPECT_EQ((*r)["message"], "6 objects imported from other.dxf");
    EXPECT_EQ((*r)["layers"], 1);  // Fresh; Wall meets WALL, Missing is made but not counted
    EXPECT_EQ((*r)["blocks"], 1);  // *U3 as *U4; Shared is served by SHARED
    const auto handles = test::draw::answer_handles(*r);
    ASSERT_EQ(handles.size(), 6u);
    EXPECT_EQ(s.selection(), handles);

    const auto& d = drawing(s);
    EXPECT_TRUE(d.layer("Fresh") && d.layer("Missing"));
    EXPECT_EQ(d.layers.size(), before->layers.size() + 2);
    ASSERT_TRUE(d.blocks.contains("*U4"));
    EXPECT_FALSE(d.blocks.contains("*Model_Space") || d.blocks.contains("*PAPER_SPACE7"));
    std::vector<ent::Entity> placed;
    for (Handle h : handles) placed.push_back(*d.entity(h));
    auto at = [&](std::size_t i) -> const ent::Entity& { return placed.at(i); };
    const auto* line = at(0).kind.get_if<Type::Line>();
    ASSERT_TRUE(line);
    EXPECT_EQ(line->a, (brivok_geom::Vec3{8, 0, 0}));  // (1, 0) scaled by -2, then moved by (10, 0)
    EXPECT_EQ(at(0).common.layer, "Wall");
    EXPECT_EQ(at(1).kind.get_if<Type::Insert>()->block, "*U4");
    EXPECT_EQ(at(2).kind.get_if<Type::Insert>()->block, "Shared");
    // The hatch follows the imported line; the object the file lacks is dropped.
    const auto* hatch = at(3).kind.get_if<Type::Hatch>();
    EXPECT_EQ(hatch->loops.at(0).sources, std::vector<Handle>{handles[0]});
    // So does the dimension's tie.
    const auto& tie = at(4).kind.get_if<Type::Dimension>()->assoc;
    ASSERT_EQ(tie.size(), 1u);
    EXPECT_EQ(tie[0].handle, handles[0]);

    // Again: no records, named blocks stay, the anonymous block takes the next free number.
    r = run(s, "import", R"({"path":")" + p + "\"}");
    ASSERT_TRUE(r);
    EXPECT_EQ((*r)["layers"], 0);
    EXPECT_EQ((*r)["styles"], 0);
    EXPECT_TRUE(drawing(s).blocks.contains("*U5"));

    // One undo step each.
    ASSERT_TRUE(run(s, "u"));
    ASSERT_TRUE(run(s, "u"));
    EXPECT_EQ(drawing(s).model.len(), 0u);
    EXPECT_EQ(drawing(s).layers.size(), before->layers.size());
}

// An object of a kind kept as read cannot follow the placement: placed elsewhere it is left out
// and said so, as MOVE and COPY leave it; imported where the file has it, it comes along.
TEST_F(Exchange, ImportLeavesOutWhatCannotBePlaced) {
    brivok_doc::Drawing other = brivok_doc::Drawing::new_imperial();
    push_new(other, other.model, ent::Line{{1, 0, 0}, {2, 0, 0}});
    push_new(other, other.model, ent::Unknown{"MESH", {{10, "1.0"}, {20, "0.0"}}});
    const std::string p = save(other, "mesh.dxf");
    Session s = session();
    (void)s.take_output();
    auto r = run(s, "import", R"({"path":")" + p + R"(","at":[100,0]})");
    ASSERT_TRUE(r) << r.error().text();
    EXPECT_EQ((*r)["imported"], 1);
    EXPECT_EQ((*r)["warnings"],
              Json::array({"1 object(s) of a kind kept as read left out: such objects cannot be moved or scaled"}));
    EXPECT_EQ(drawing(s).model.len(), 1u);
    EXPECT_EQ(s.take_output(), std::vector<std::string>{"mesh.dxf: warning: 1 object(s) of a kind kept as read left "
                                                        "out: such objects cannot be moved or scaled"});

    r = run(s, "import", R"({"path":")" + p + "\"}");
    ASSERT_TRUE(r) << r.error().text();
    EXPECT_EQ((*r)["imported"], 2);
    EXPECT_FALSE(r->contains("warnings"));
    EXPECT_EQ(drawing(s).model.len(), 3u);
}

TEST_F(Exchange, ImportLandsInTheCurrentLayout) {
    Other other;
    const std::string data = brivok_base::base64_encode(text_of(save(other.d, "x.dwg")));
    Session s = session();
    ASSERT_TRUE(run(s, "layout.set", R"({"name":"Layout1"})"));
    auto r = run(s, "import", R"({"data":")" + data + R"(","name":"dir/y.DWG"})");
    ASSERT_TRUE(r) << r.error().text();
    EXPECT_EQ(last_read_name(), "dir/y.DWG");
    EXPECT_EQ((*r)["message"], "6 objects imported from y.DWG");
    EXPECT_EQ(layout_of(s, "Layout1").entities.len(), 6u);
    EXPECT_EQ(drawing(s).model.len(), 0u);

    r = run(s, "import", R"({"data":")" + data + "\"}");
    ASSERT_TRUE(r);
    EXPECT_EQ(last_read_name(), "import.dxf");
}

TEST_F(Exchange, ImportOfAFileReadInPartSaysSo) {
    Other other;
    const std::string p = save(other.d, "other.dxf");
    std::ofstream(p, std::ios::app) << ":cut";
    Session s = session();
    (void)s.take_output();
    auto r = run(s, "import", R"({"path":")" + p + "\"}");
    ASSERT_TRUE(r) << r.error().text();
    EXPECT_EQ((*r)["warnings"], Json::array({"the file ends early"}));
    EXPECT_EQ(s.take_output(), std::vector<std::string>{"other.dxf: warning: the file ends early"});

    auto whole = run(s, "import", R"({"path":")" + save(other.d, "whole.dxf") + "\"}");
    ASSERT_TRUE(whole) << whole.error().text();
    EXPECT_FALSE(whole->contains("warnings"));
}

TEST_F(Exchange, ImportFailuresChangeNothing) {
    Other other;
    const std::string p = save(other.d, "other.dxf");
    std::ofstream(path("junk.dxf")) << "junk";
    Session s = session();
    struct Case {
        std::string params;
        std::string error;
    };
    const Case cases[] = {
        {R"({"path":")" + p + R"(","scale":0})", "`scale` must be a non-zero number"},
        {R"({"path":")" + p + R"(","scale":1e-10})", "`scale` must be a non-zero number"},
        {R"({"path":")" + p + R"(","scale":2e9})", "`scale` must be a non-zero number"},
        {R"({"path":")" + p + R"(","scale":"2"})", "`scale` must be a non-zero number"},
        {R"({"path":")" + p + R"(","scale":null})", "`scale` must be a non-zero number"},
        {R"({"path":")" + p + R"(","at":null})", "`at` must be a point [x, y]"},
        {R"({"data":"not base64!"})", "invalid base64"},
        {R"({"name":"x.dxf"})", "`path` or `data` (base64) is required"},
        {R"("x")", "`path` or `data` (base64) is required"},
        {R"({"path":")" + dir.string() + "\"}", dir.string() + ": not a regular file"},
        {R"({"path":")" + path("junk.dxf") + "\"}", "not a drawing"},
    };
    const auto before = *s.doc();
    for (const Case& c : cases) EXPECT_EQ(fails(s, "import", c.params), "invalid parameters for `import`: " + c.error);

    // No handles left: nothing is merged, no handle is given twice.
    (**s.doc_mut()).next_handle = brivok_doc::HandleCounter(std::numeric_limits<std::uint64_t>::max());
    const auto full = *s.doc();
    const std::string error = fails(s, "import", R"({"path":")" + p + "\"}");
    EXPECT_NE(error.find("handle"), std::string::npos) << error;
    EXPECT_EQ(*s.doc(), full);
    EXPECT_EQ(drawing(s).layers, before->layers);

    // Not past the multiline styles a file read keeps.
    Other styled;
    styled.d.mline_styles.push_back(styled.d.mline_styles.front());
    styled.d.mline_styles.back().name = "Rail";
    const std::string q = save(styled.d, "styled.dxf");
    Session t = session();
    auto& styles = (**t.doc_mut()).mline_styles;
    while (styles.size() < brivok_engine::cmd::kit::kMaxMlineStyles) {
        styles.push_back(styles.front());
        styles.back().name = "S" + std::to_string(styles.size());
    }
    const auto at_limit = *t.doc();
    EXPECT_EQ(fails(t, "import", R"({"path":")" + q + "\"}"), "A drawing holds at most 10000 multiline styles.");
    EXPECT_EQ(*t.doc(), at_limit);
}

// Every command that writes a file the caller names refuses the file of a drawing open in the
// session, by any spelling of its path, and leaves it as it was: written over, the drawing would
// be lost to a close that saves nothing, since nothing in it changed.
TEST_F(Exchange, WritersLeaveTheFilesOfOpenDrawings) {
    struct Case {
        std::string id;
        std::string file;    // the open drawing's file, in the test folder
        std::string params;  // with {} for the target spelled through "."
        std::string message;
    };
    const std::string refused = ": the file of an open drawing";
    const std::string spelled = (dir / "." / "plan").string();
    const std::vector<Case> cases = {
        {"export", "plan", R"({"path":"{}","format":"svg"})", "invalid parameters for `export`: " + spelled + refused},
        {"plot", "plan", R"({"path":"{}"})", "invalid parameters for `plot`: " + spelled + refused},
        {"exportpdf", "plan", R"({"path":"{}"})", "invalid parameters for `exportpdf`: " + spelled + refused},
        {"publish", "plan-Layout2.pdf", R"({"path":"{}.pdf"})",
         "invalid parameters for `publish`: " + (dir / "." / "plan-Layout2.pdf").string() + refused},
        {"plottermanager", "plan", R"({"action":"save","name":"Brivok PDF","path":"{}"})",
         "invalid parameters for `plottermanager`: " + spelled + refused},
        {"stylesmanager", "plan", R"({"action":"save","name":"monochrome.ctb","path":"{}"})",
         "invalid parameters for `stylesmanager`: " + spelled + refused},
    };
    for (const Case& c : cases) {
        Session s = session();
        const std::string own = path(c.file);
        std::ofstream(own) << "the plan";
        (*s.state())->path = own;
        std::string params = c.params;
        params.replace(params.find("{}"), 2, spelled);
        EXPECT_EQ(fails(s, c.id, params), c.message) << c.id;
        EXPECT_EQ(text_of(own), "the plan") << c.id;
        // Nothing else was written either: PUBLISH checks every sheet before the first.
        EXPECT_EQ(files(), std::vector<std::string>{c.file}) << c.id;
        fs::remove(own);
    }
}

TEST_F(Exchange, PublishSheets) {
    Session s = session();
    auto r = run(s, "publish");
    ASSERT_TRUE(r) << r.error().text();
    EXPECT_EQ((*r)["message"], "Published 2 sheet(s)");
    ASSERT_EQ((*r)["sheets"].size(), 2u);
    EXPECT_EQ((*r)["sheets"][0]["layout"], "Layout1");
    EXPECT_EQ((*r)["sheets"][1]["data"], brivok_base::base64_encode(std::string_view("%PDF Layout2")));

    // Files beside the model path; the path's extension plays no part.
    r = run(s, "publish", R"({"path":")" + path("Set.dwg") + R"(","layouts":["layout2","MODEL"],"paper":"A0"})");
    ASSERT_TRUE(r) << r.error().text();
    EXPECT_EQ((*r)["message"], "Published 2 sheet(s): " + path("Set-Layout2.pdf") + ", " + path("Set-Model.pdf"));
    EXPECT_EQ((*r)["sheets"][1]["path"], path("Set-Model.pdf"));
    EXPECT_EQ(text_of(path("Set-Model.pdf")), "%PDF Model");
    EXPECT_EQ(files(), (std::vector<std::string>{"Set-Layout2.pdf", "Set-Model.pdf"}));
}

// In a layout whose viewport is active, the sheet commands address the layout, as its tab shows
// it: PLOT, EXPORTPDF and PREVIEW gave model space on the default paper, and PAGESETUP refused
// its settings as model space's.
TEST_F(Exchange, SheetCommandsOfALayoutWithAnActiveViewport) {
    Session s = session();
    ASSERT_TRUE(run(s, "layout.set", R"({"name":"Layout2"})"));
    ASSERT_TRUE(run(s, "vports.1", R"({"p1":[1,1],"p2":[5,5]})"));
    ASSERT_TRUE(run(s, "mspace"));
    ASSERT_EQ(s.space(), brivok_doc::Space::model());
    for (const char* id : {"plot", "exportpdf"}) {
        SCOPED_TRACE(id);
        auto r = run(s, id);
        ASSERT_TRUE(r) << r.error().text();
        EXPECT_EQ((*r)["layout"], "Layout2");
        EXPECT_EQ((*r)["data"], brivok_base::base64_encode(std::string_view("%PDF Layout2")));
    }
    auto r = run(s, "pagesetup", R"({"paper":"A3"})");
    ASSERT_TRUE(r) << r.error().text();
    EXPECT_EQ((*r)["layout"], "Layout2");
    EXPECT_EQ(layout_of(s, "Layout2").pageSetup.paper, "ISO A3 (297.00 x 420.00 MM)");
    r = run(s, "preview", R"({"width":100})");
    ASSERT_TRUE(r) << r.error().text();
    EXPECT_EQ((*r)["layout"], "Layout2");
    EXPECT_EQ((*r)["paper"], "ISO A3 (297.00 x 420.00 MM)");
}

// Typed without options, a command that can only hand its content back as data says so: PLOT
// and PREVIEW showed nothing at all. One with a message of its own (PUBLISH) shows just that,
// and one that only reports (PLOTSTYLE) still shows nothing.
TEST_F(Exchange, TypedCommandsSayWhenTheirResultIsDataOnly) {
    Session s = session();
    struct Case {
        const char* typed;
        std::vector<std::string> echoed;
    };
    const Case cases[] = {
        {"plot", {"`plot` returned its result as data only: no file was written"}},
        {"exportpdf", {"`exportpdf` returned its result as data only: no file was written"}},
        {"preview", {"`preview` returned its result as data only: no file was written"}},
        {"publish", {"Published 2 sheet(s)"}},
        {"plotstyle", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        EXPECT_EQ(typed(s, {c.typed}), c.echoed);
    }
    EXPECT_EQ(files(), std::vector<std::string>{});
}

TEST_F(Exchange, PublishFileNamesNeverClash) {
    Session s = session();
    // Names a file may carry, though the layout commands refuse them.
    (**s.doc_mut()).layouts.at(0).name = "A/B: C";
    (**s.doc_mut()).layouts.at(1).name = "A_B_ C";
    EXPECT_EQ(cmd::exchange::file_part("A/B: C"), "A_B_ C");
    EXPECT_EQ(cmd::exchange::file_part("Plan été 2"), "Plan été 2");

    // A folder (named, or a path ending in a separator) takes the files under the stem Drawing;
    // clashing names, repeated sheets among them, take a number.
    fs::create_directories(dir / "out");
    for (const std::string& target : {path("out"), path("out") + "/"}) {
        fs::remove_all(dir / "out");
        fs::create_directories(dir / "out");
        auto r = run(s, "publish", R"({"path":")" + target + R"(","layouts":["A/B: C","a_b_ c","a/b: c"]})");
        ASSERT_TRUE(r) << r.error().text();
        std::vector<std::string> written;
        for (const auto& e : fs::directory_iterator(dir / "out")) written.push_back(e.path().filename().string());
        std::ranges::sort(written);
        EXPECT_EQ(written, (std::vector<std::string>{"Drawing-A_B_ C-2.pdf", "Drawing-A_B_ C-3.pdf", "Drawing-A_B_ C.pdf"}))
            << target;
        EXPECT_EQ(text_of((dir / "out/Drawing-A_B_ C-2.pdf").string()), "%PDF A_B_ C");
    }
}

TEST_F(Exchange, PublishFailures) {
    Session s = session();
    ASSERT_TRUE(run(s, "layout.rename", R"({"from":"Layout2","to":"Broken"})"));
    // A failing sheet names itself; the sheets before it stay written.
    EXPECT_EQ(fails(s, "publish", R"({"path":")" + path("S.pdf") + "\"}"),
              "invalid parameters for `publish`: Broken: invalid parameters for `exportpdf`: the plotter jammed");
    EXPECT_EQ(files(), std::vector<std::string>{"S-Layout1.pdf"});

    std::string many = "[";
    for (int i = 0; i < 257; ++i) many += std::string(i ? "," : "") + "\"model\"";
    const std::pair<std::string, std::string> cases[] = {
        {R"({"layouts":"all"})", "`layouts` must be a list of layout names"},
        {R"({"layouts":["Layout1",3]})", "`layouts` must be a list of layout names"},
        {R"({"layouts":["Layout1","nope"]})", "no layout `nope`"},
        {R"({"layouts":[]})", "there are no sheets to publish"},
        {R"({"layouts":)" + many + "]}", "at most 256 sheets can be published at once"},
    };
    for (const auto& [params, error] : cases) EXPECT_EQ(fails(s, "publish", params), "invalid parameters for `publish`: " + error);
    EXPECT_EQ(files(), std::vector<std::string>{"S-Layout1.pdf"});

    // Nothing to publish in a drawing with an empty model space and no layouts.
    (**s.doc_mut()).layouts.clear();
    EXPECT_EQ(fails(s, "publish"), "invalid parameters for `publish`: there are no sheets to publish");
}

TEST(ExchangeWithoutHooks, FormatCommandsRefuse) {
    // Only a process that never installed hooks shows this, and other tests here install them:
    // the check runs in a fresh run of this program, which says what differed and fails.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            std::string differed;
            const auto expect = [&](const std::string& got, const std::string& want) {
                if (got != want) differed += fmt::format("got `{}`, want `{}`\n", got, want);
            };
            if (file::io() != nullptr) differed += "file hooks are installed\n";
            Session s = session();
            expect(fails(s, "export"), "invalid parameters for `export`: file formats are not available in this build");
            expect(fails(s, "import", R"({"scale":0})"),
                   "invalid parameters for `import`: file formats are not available in this build");
            expect(fails(s, "publish"),
                   "invalid parameters for `publish`: Layout1: invalid parameters for `exportpdf`: plotting is not "
                   "available in this build");
            if (!run(s, "preview")) differed += "preview failed\n";  // the renderer needs no hooks
            std::fputs(differed.c_str(), stderr);
            std::exit(differed.empty() ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

}  // namespace
