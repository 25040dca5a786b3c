// INSERT from a drawing file and WBLOCK, through file hooks that keep drawings in memory: the
// bytes of a "file" name the drawing the read hook gives back.
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>

#include <fmt/format.h>

#include "doc/anno_scale.hpp"
#include "doc/entity/insert.hpp"
#include "doc/entity/leader.hpp"
#include "doc/foreign.hpp"
#include "engine/cmd/block/tests/support.hpp"
#include "engine/cmd/file/hooks.hpp"
#include "engine/tests/file_hooks_support.hpp"

using namespace brivok_engine;
using namespace brivok_engine::test::blocks;
namespace blocks = brivok_engine::cmd::blocks;
namespace fs = std::filesystem;
namespace file = brivok_engine::cmd::file;

namespace {

std::vector<std::shared_ptr<brivok_doc::Drawing>>& registry() {
    static std::vector<std::shared_ptr<brivok_doc::Drawing>> r;
    return r;
}

// A "file" whose text ends in " damaged" reads with a warning, as a damaged file reads in part.
std::expected<std::shared_ptr<brivok_doc::Drawing>, std::string> registry_read(std::span<const std::uint8_t> bytes,
                                                                              std::string_view,
                                                                              std::vector<std::string>& warnings) {
    const std::string text(bytes.begin(), bytes.end());
    if (!text.starts_with("drawing:")) return std::unexpected("not a drawing");
    if (text.ends_with(" damaged")) warnings.push_back("the file ends early");
    return std::make_shared<brivok_doc::Drawing>(*registry().at(std::stoul(text.substr(8))));
}

std::expected<file::Bytes, std::string> registry_write(const brivok_doc::Drawing& d, std::string_view path) {
    if (path.ends_with(".bad")) return std::unexpected("cannot write that");
    registry().push_back(std::make_shared<brivok_doc::Drawing>(d));
    const std::string s = fmt::format("drawing:{}", registry().size() - 1);
    return file::Bytes(s.begin(), s.end());
}

}  // namespace

// Named rather than anonymous: the test classes derived from it have external linkage.
namespace block_file_test {

struct FileBlocks : ::testing::Test {
    brivok_engine::test::FileHooks hooks{file::IoHooks{.read = &registry_read, .write = &registry_write}};
    void SetUp() override {
        dir = fs::temp_directory_path() / fmt::format("brivok_blocks_{}_{}", ::getpid(),
                                                      ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }

    // Stores the drawing as the file `name` in the test folder; gives its path.
    std::string save(const brivok_doc::Drawing& d, const std::string& name) {
        registry().push_back(std::make_shared<brivok_doc::Drawing>(d));
        const std::string p = (dir / name).string();
        std::ofstream(p, std::ios::binary) << fmt::format("drawing:{}", registry().size() - 1);
        return p;
    }
    std::string path(const std::string& name) const { return (dir / name).string(); }

    fs::path dir;
};

}  // namespace block_file_test

using block_file_test::FileBlocks;

namespace {

Handle push(brivok_doc::Drawing& d, brivok_doc::store::EntityStore& store, ent::EntityKind kind,
            std::string layer = "0") {
    ent::Common c;
    c.layer = std::move(layer);
    const Handle h = *d.next_handle.take();
    (void)store.push(ent::Entity{h, std::move(c), std::move(kind)});
    return h;
}

std::shared_ptr<brivok_doc::tables::Block> make_block(brivok_doc::Drawing& d, const std::string& name) {
    auto b = std::make_shared<brivok_doc::tables::Block>(name);
    push(d, b->entities, ent::Line{{0, 0, 0}, {1, 0, 0}});
    d.blocks[name] = b;
    return b;
}

}  // namespace

TEST_F(FileBlocks, DefinesFromModelSpaceWithWhatItNeeds) {
    brivok_doc::Drawing src = brivok_doc::Drawing::new_imperial();
    src.header.set("INSBASE", brivok_doc::header::HVal::point({2, 3, 0}));
    src.layers.push_back(brivok_doc::tables::Layer{});
    src.layers.back().name = "walls";
    src.layers.push_back(brivok_doc::tables::Layer{});
    src.layers.back().name = "Fresh";
    make_block(src, "SHARED");
    auto anonymous = make_block(src, "*U1");
    anonymous->units = 4;
    anonymous->uniformScale = true;
    make_block(src, "*Model_Space");
    push(src, src.model, ent::Line{{0, 0, 0}, {5, 5, 0}}, "walls");
    push(src, src.model, block_ref("SHARED"));
    push(src, src.model, block_ref("*U1"));
    ent::MLeader ml;
    ml.block = block_ref("*U1");
    push(src, src.model, ent::EntityKind(ml));
    save(src, "d.dxf");

    Session s = session();
    auto& d = **s.doc_mut();
    d.layers.push_back(brivok_doc::tables::Layer{});
    d.layers.back().name = "WALLS";
    auto target_shared = make_block(d, "shared");
    make_block(d, "*U1");
    const std::string p = fmt::format(R"({{"name":"D2","file":"{}","at":[0,0]}})", path("d"));
    ASSERT_EQ(outcome(s, "insert", p.c_str()).rfind(R"({"handle":)", 0), 0u);
    const auto& after = **s.doc();
    auto d2 = after.block("D2");
    ASSERT_TRUE(d2);
    EXPECT_EQ(d2->entities.len(), 4u);
    EXPECT_EQ(d2->base, (Vec3{2, 3, 0}));
    EXPECT_EQ(after.block("shared"), target_shared) << "a named clash keeps the target's block";
    ASSERT_EQ(after.blocks.count("*U2"), 1u) << "the clashing anonymous block is renumbered";
    EXPECT_EQ(after.blocks.at("*U2")->units, 4);
    EXPECT_TRUE(after.blocks.at("*U2")->uniformScale) << "a copied block keeps its settings";
    EXPECT_FALSE(after.block("*Model_Space"));
    EXPECT_TRUE(after.layer("Fresh"));
    EXPECT_EQ(std::count_if(after.layers.begin(), after.layers.end(),
                            [](const auto& l) { return l.name == "walls" || l.name == "WALLS"; }),
              1);
    std::vector<std::string> named;
    std::set<Handle> handles;
    for (const auto& e : d2->entities) {
        handles.insert(e->handle);
        if (const auto* i = e->kind.get_if<Type::Insert>()) named.push_back(i->block);
        if (const auto* m = e->kind.get_if<Type::MLeader>()) named.push_back(m->block->block);
    }
    EXPECT_EQ(named, (std::vector<std::string>{"SHARED", "*U2", "*U2"}));
    for (const auto& e : after.model) EXPECT_FALSE(handles.contains(e->handle));
}

TEST_F(FileBlocks, FailuresChangeNothing) {
    brivok_doc::Drawing src = brivok_doc::Drawing::new_imperial();
    push(src, src.model, block_ref("Loop"));
    save(src, "loop.dxf");
    // A multileader showing the block being defined is a reference of it as well.
    brivok_doc::Drawing shows = brivok_doc::Drawing::new_imperial();
    ent::MLeader tag;
    tag.block = block_ref("loop");
    push(shows, shows.model, ent::EntityKind(std::move(tag)));
    save(shows, "tag.dxf");
    std::ofstream(path("junk.dxf")) << "junk";
    fs::create_directories(path("sub.dxf"));
    Session s = session();
    make_block(**s.doc_mut(), "LOOP");
    // An attached xref keeps its attachment: the file does not become its contents.
    make_block(**s.doc_mut(), "PLAN")->xrefPath = "plan.dxf";
    const auto before = *s.doc();
    const std::pair<std::string, std::string> cases[] = {
        {fmt::format(R"({{"name":"LOOP","file":"{}","at":[0,0]}})", path("loop.dxf")),
         "invalid parameters for `insert`: Block \"LOOP\" references itself."},
        {fmt::format(R"({{"name":"loop","file":"{}","at":[0,0]}})", path("tag.dxf")),
         "invalid parameters for `insert`: Block \"LOOP\" references itself."},
        {fmt::format(R"({{"file":"{}","at":[0,0]}})", path("missing")),
         fmt::format("invalid parameters for `insert`: {}.dxf: No such file or directory", path("missing"))},
        {fmt::format(R"({{"file":"{}","at":[0,0]}})", path("junk.dxf")),
         fmt::format("invalid parameters for `insert`: {}: not a drawing", path("junk.dxf"))},
        {fmt::format(R"({{"name":"a|b","file":"{}","at":[0,0]}})", path("loop.dxf")),
         "invalid parameters for `insert`: \"a|b\" is not a valid block name"},
        {fmt::format(R"({{"name":"plan","file":"{}","at":[0,0]}})", path("tag.dxf")),
         "invalid parameters for `insert`: Block \"PLAN\" is an external reference: it cannot be redefined."},
        {fmt::format(R"({{"file":"{}","at":[0,0]}})", path("sub.dxf")),
         fmt::format("invalid parameters for `insert`: {}: not a regular file", path("sub.dxf"))},
    };
    for (const auto& [params, text] : cases) {
        EXPECT_EQ(outcome(s, "insert", params.c_str()), text);
        EXPECT_EQ(*s.doc(), before) << params;
    }
}

// What the reader could not read is said, by either face, and the block holds what it could.
TEST_F(FileBlocks, DamagedFileIsSaidSo) {
    brivok_doc::Drawing src = brivok_doc::Drawing::new_imperial();
    push(src, src.model, ent::Line{{0, 0, 0}, {1, 1, 0}});
    const std::string p = save(src, "part.dxf");
    std::ofstream(p, std::ios::app) << " damaged";
    const std::string warning = "part.dxf: warning: the file ends early";
    Session s = session();
    auto said = [&] { return std::ranges::count(s.take_output(), warning); };
    ASSERT_TRUE(s.execute("insert", Json::parse(fmt::format(R"({{"file":"{}","at":[0,0]}})", p))));
    EXPECT_EQ(said(), 1);
    EXPECT_EQ((*s.doc())->block("part")->entities.len(), 1u);

    type(s, {"insert", fmt::format("P2={}", p).c_str()});
    EXPECT_EQ(said(), 1);
    EXPECT_EQ(s.prompt_text(), "Specify insertion point [Basepoint/Scale/Rotate]");
}

// Each clashing anonymous block takes the first free number, also in the gap below a taken one.
TEST_F(FileBlocks, ManyClashingAnonymousBlocksTakeTheFirstFreeNumbers) {
    brivok_doc::Drawing src = brivok_doc::Drawing::new_imperial();
    Session s = session();
    for (int i = 1; i <= 50; ++i) {
        make_block(src, fmt::format("*U{}", i));
        make_block(**s.doc_mut(), fmt::format("*U{}", i));
    }
    make_block(**s.doc_mut(), "*U75");
    save(src, "many.dxf");
    ASSERT_TRUE(s.execute("insert", Json::parse(fmt::format(R"({{"file":"{}","at":[0,0]}})", path("many.dxf")))));
    const auto& blocks_after = (*s.doc())->blocks;
    for (const char* taken : {"*U51", "*U74", "*U76", "*U101"}) EXPECT_EQ(blocks_after.count(taken), 1u) << taken;
    EXPECT_EQ(blocks_after.count("*U102"), 0u);
}

TEST_F(FileBlocks, TypedPathsAskBeforeRedefining) {
    brivok_doc::Drawing src = brivok_doc::Drawing::new_imperial();
    push(src, src.model, ent::Line{{0, 0, 0}, {1, 1, 0}});
    push(src, src.model, ent::Line{{0, 0, 0}, {2, 1, 0}});
    const std::string p = save(src, "win.dxf");
    Session s = session();
    make_block(**s.doc_mut(), "WIN");
    EXPECT_EQ(blocks::insert_file::stem(p), "win");
    EXPECT_EQ(blocks::insert_file::stem("a/.hidden"), ".hidden");
    EXPECT_EQ(blocks::insert_file::stem("a/b.c.dxf"), "b.c");
    // A path from a drawing made on another system names its file alike.
    EXPECT_EQ(blocks::insert_file::stem("C:\\plans\\sub\\d.e.dxf"), "d.e");
    EXPECT_FALSE(blocks::insert_file::file_ref(s, "=x"));
    EXPECT_EQ(blocks::insert_file::file_ref(s, "N=")->path, "N");
    type(s, {"insert", p.c_str()});
    EXPECT_EQ(s.prompt_text(), "Block \"win\" already exists. Redefine it? [Yes/No] <N>");
    type(s, {"y"});
    EXPECT_EQ((*s.doc())->block("WIN")->entities.len(), 2u);
    EXPECT_EQ(s.prompt_text(), "Specify insertion point [Basepoint/Scale/Rotate]");
    s.cancel();

    // A failed redefinition goes back to the block name.
    std::ofstream(path("bad.dxf")) << "junk";
    make_block(**s.doc_mut(), "bad");
    const std::string bad = path("bad.dxf");
    type(s, {"insert", bad.c_str(), "yes"});
    EXPECT_EQ(s.output().back(), fmt::format("invalid parameters for `insert`: {}: not a drawing", path("bad.dxf")));
    EXPECT_EQ(s.prompt_text(), "Enter block name [?] <WIN>");
}

// The written objects keep their ties among themselves under their new handles; a tie to an
// object left behind goes, as it would name nothing in the file.
TEST_F(FileBlocks, WblockKeepsTheTiesAmongWhatItWrites) {
    Session s = session();
    const Handle kept = add_line(s, {0, 0}, {10, 0});
    const Handle left = add_line(s, {0, 5}, {10, 5});
    auto dim_on = [&](Handle line, double y) {
        const Json r = *s.execute("dimlinear", Json::parse(fmt::format(R"({{"object":"{}","at":[5,{}]}})", line.hex(), y)));
        return *Handle::parse_hex(r.at("handle").get<std::string>());
    };
    const Handle tied = dim_on(kept, -3);
    const Handle loose = dim_on(left, 8);
    const std::string target = path("t.dxf");
    ASSERT_TRUE(s.execute("wblock", Json::parse(fmt::format(R"({{"handles":["{}","{}","{}"],"path":"{}"}})", kept.hex(),
                                                            tied.hex(), loose.hex(), target))));
    const auto& written = *registry().back();
    std::vector<const ent::Dimension*> dims;
    Handle line;
    for (const auto& e : written.model) {
        if (const auto* d = e->kind.get_if<Type::Dimension>()) dims.push_back(d);
        if (e->kind.get_if<Type::Line>() != nullptr) line = e->handle;
    }
    ASSERT_EQ(dims.size(), 2u);
    ASSERT_EQ(dims[0]->assoc.size(), 2u);
    EXPECT_EQ(dims[0]->assoc[0].handle, line);
    EXPECT_EQ(dims[0]->assoc[1].handle, line);
    EXPECT_TRUE(dims[1]->assoc.empty());

    // Inserted into another drawing exploded, the dimension is tied to the inserted line.
    Session other = session();
    ASSERT_TRUE(other.execute("insert", Json::parse(fmt::format(R"({{"file":"{}","at":[0,0],"explode":true}})", target))));
    std::vector<ent::Dimension> placed;
    Handle placed_line;
    for (const auto& e : (*other.doc())->model) {
        if (const auto* d = e->kind.get_if<Type::Dimension>()) placed.push_back(*d);
        if (e->kind.get_if<Type::Line>() != nullptr) placed_line = e->handle;
    }
    ASSERT_EQ(placed.size(), 2u);
    ASSERT_EQ(placed[0].assoc.size(), 2u);
    EXPECT_EQ(placed[0].assoc[0].handle, placed_line);
}

// What BLOCK, WBLOCK and the clipboard make of objects covers itself as the objects did: their
// draw order, not the order they were picked in, orders the block, the file and the paste.
TEST_F(FileBlocks, MadeOfObjectsInTheirDrawOrder) {
    Session s = session();
    std::vector<Handle> l;
    for (int i = 0; i < 3; ++i) l.push_back(add_line(s, {0, double(i)}, {1, double(i)}));
    ASSERT_TRUE(s.execute("draworder.back", Json::parse(fmt::format(R"({{"handles":["{}"]}})", l[2].hex()))));
    const std::string picked = fmt::format(R"("{}","{}","{}")", l[1].hex(), l[0].hex(), l[2].hex());
    const std::vector<double> drawn{2, 0, 1};
    const auto heights = [](const brivok_doc::store::EntityStore& store, std::size_t from) {
        std::vector<double> out;
        for (const auto& e : store) {
            if (from > 0) {
                --from;
                continue;
            }
            out.push_back(e->kind.get_if<Type::Line>()->a.y);
        }
        return out;
    };
    ASSERT_TRUE(s.execute("block", Json::parse(fmt::format(R"({{"name":"B","handles":[{}],"keep":"retain"}})", picked))));
    EXPECT_EQ(heights((*s.doc())->block("B")->entities, 0), drawn);
    const std::string target = path("order.dxf");
    ASSERT_TRUE(s.execute("wblock", Json::parse(fmt::format(R"({{"handles":[{}],"path":"{}"}})", picked, target))));
    EXPECT_EQ(heights(registry().back()->model, 0), drawn);
    ASSERT_TRUE(s.execute("copyclip", Json::parse(fmt::format(R"({{"handles":[{}]}})", picked))));
    ASSERT_TRUE(s.execute("pasteclip", Json::parse("{}")));
    EXPECT_EQ(heights((*s.doc())->model, 3), drawn);
}

// The file of a millimetre drawing starts its sheets on A4, as a new drawing in millimetres does,
// and an inch drawing's on letter paper.
TEST_F(FileBlocks, WblockSheetsStartOnTheDrawingsPaper) {
    for (const bool metric : {true, false}) {
        Session s = session();
        (*s.doc_mut())->header.set_i64("MEASUREMENT", metric ? 1 : 0);
        const Handle line = add_line(s, {0, 0}, {10, 0});
        ASSERT_TRUE(s.execute("wblock", Json::parse(fmt::format(R"({{"handles":["{}"],"path":"{}"}})", line.hex(),
                                                                path(metric ? "mm.dxf" : "in.dxf")))));
        const auto& written = *registry().back();
        ASSERT_FALSE(written.layouts.empty());
        for (const auto& l : written.layouts)
            EXPECT_EQ(l.pageSetup.paper, metric ? "ISO A4 (210.00 x 297.00 MM)" : "ANSI A (8.50 x 11.00 Inches)") << l.name;
    }
}

// Other applications' data kept of an object is written with it, under its new handle.
TEST_F(FileBlocks, WblockWritesWhatWasKeptOfItsObjects) {
    Session s = session();
    const Handle line = add_line(s, {0, 0}, {10, 0});
    auto& d = **s.doc_mut();
    d.foreign = std::make_shared<brivok_doc::Foreign>();
    brivok_doc::ForeignExtra x;
    x.xdata = {{1001, "SURVEY"}, {1000, "kerb"}};
    d.foreign->by_handle[line] = x;
    const std::string target = path("k.dxf");
    ASSERT_TRUE(s.execute("wblock", Json::parse(fmt::format(R"({{"handles":["{}"],"path":"{}"}})", line.hex(), target))));
    const auto& written = *registry().back();
    ASSERT_EQ(written.model.len(), 1u);
    const auto kept = written.foreign_to_write();
    ASSERT_TRUE(kept);
    const auto it = kept->by_handle.find((*written.model.begin())->handle);
    ASSERT_NE(it, kept->by_handle.end());
    EXPECT_EQ(it->second.xdata, x.xdata);

    // Written from a base point, the objects are moved to it, and a kept position with them.
    (**s.doc_mut()).foreign->by_handle[line].xdata = {{1001, "MAPPER"}, {1011, "1.0"}, {1021, "2.0"}};
    ASSERT_TRUE(s.execute("wblock", Json::parse(fmt::format(R"({{"handles":["{}"],"base":[5,5],"path":"{}"}})",
                                                            line.hex(), target))));
    const auto& moved = *registry().back();
    ASSERT_EQ(moved.model.len(), 1u);
    const auto moved_kept = moved.foreign_to_write();
    ASSERT_TRUE(moved_kept);
    const auto at = moved_kept->by_handle.find((*moved.model.begin())->handle);
    ASSERT_NE(at, moved_kept->by_handle.end());
    ASSERT_EQ(at->second.xdata.size(), 3u);
    EXPECT_DOUBLE_EQ(std::stod(at->second.xdata[1].value), -4.0);
    EXPECT_DOUBLE_EQ(std::stod(at->second.xdata[2].value), -3.0);
}

// Application data of a file's records and objects names that file's objects by handle (a block
// shown for another, its entity for another's): brought in, it names their copies and records
// here, never whatever this drawing holds under the same numbers, and nothing when they stay behind.
TEST_F(FileBlocks, BroughtDataNamesWhatItNamedInItsFile) {
    brivok_doc::Drawing src = brivok_doc::Drawing::new_imperial();
    auto shown = make_block(src, "DYN");
    const Handle shown_line = (*shown->entities.begin())->handle;
    auto rep = make_block(src, "*U1");
    rep->anonymous = true;
    const Handle rep_line = (*rep->entities.begin())->handle;
    push(src, src.model, block_ref("*U1"));
    const Handle shown_record{0x9931};
    src.foreign = std::make_shared<brivok_doc::Foreign>();
    src.foreign->handles.emplace_back(std::string("N\x1f") + "BLOCK_RECORD\x1f" + "DYN", shown_record);
    brivok_doc::ForeignExtra tag;
    tag.xdata = {{1001, "REPTAG"}, {1070, "1"}, {1005, shown_record.hex()}};
    src.foreign->by_name[{"BLOCK_RECORD", "*U1"}] = tag;
    brivok_doc::ForeignExtra etag;
    etag.xdata = {{1001, "REPTAG"}, {1005, shown_line.hex()}, {1005, "ABCDE"}};
    src.foreign->by_handle[rep_line] = etag;
    save(src, "plan.dxf");

    Session s = session();
    make_block(**s.doc_mut(), "*U1");
    (**s.doc_mut()).next_handle = brivok_doc::HandleCounter(shown_record.value());
    const Handle here = add_line(s, {0, 0}, {1, 0});
    ASSERT_EQ(here, shown_record) << "the target holds an object under the file's record handle";
    const std::string p = fmt::format(R"({{"file":"{}","at":[0,0]}})", path("plan.dxf"));
    ASSERT_EQ(outcome(s, "insert", p.c_str()).rfind(R"({"handle":)", 0), 0u);
    const auto& after = **s.doc();
    ASSERT_TRUE(after.foreign);
    const auto rec = after.foreign->by_name.find({"BLOCK_RECORD", "*U2"});
    ASSERT_NE(rec, after.foreign->by_name.end()) << "the renumbered block takes its record's data";
    const auto named = Handle::parse_hex(rec->second.xdata.at(2).value);
    ASSERT_TRUE(named);
    EXPECT_NE(*named, here);
    EXPECT_FALSE(after.space_of(*named));
    EXPECT_EQ(after.foreign->refs.at(*named), (brivok_doc::Identity{"BLOCK_RECORD", "DYN"}));

    const auto copied_rep = after.blocks.at("*U2");
    const auto copied_shown = after.block("DYN");
    ASSERT_TRUE(copied_shown);
    const auto kept = after.foreign_to_write();
    const auto ent_tag = kept->by_handle.find((*copied_rep->entities.begin())->handle);
    ASSERT_NE(ent_tag, kept->by_handle.end());
    EXPECT_EQ(ent_tag->second.xdata.at(1).value, (*copied_shown->entities.begin())->handle.hex());
    EXPECT_EQ(ent_tag->second.xdata.at(2).value, "0") << "an object the file does not hold names nothing";
}

// A record's application data may name any object brought with it, in model space or in a block:
// brought in, it names their copies, though the records come in before the objects.
TEST_F(FileBlocks, BroughtRecordsNameTheCopiesOfObjectsBroughtAfterThem) {
    brivok_doc::Drawing src = brivok_doc::Drawing::new_imperial();
    src.layers.emplace_back("WALLS");
    auto part = make_block(src, "PART");
    const Handle part_line = (*part->entities.begin())->handle;
    const Handle wall_line = push(src, src.model, ent::Line{{0, 0, 0}, {5, 0, 0}}, "WALLS");
    src.foreign = std::make_shared<brivok_doc::Foreign>();
    brivok_doc::ForeignExtra anchor;
    anchor.xdata = {{1001, "MYAPP"}, {1000, "anchor"}, {1005, wall_line.hex()}};
    src.foreign->by_name[{"LAYER", "WALLS"}] = anchor;
    brivok_doc::ForeignExtra inner;
    inner.xdata = {{1001, "MYAPP"}, {1005, part_line.hex()}};
    src.foreign->by_name[{"BLOCK_RECORD", "PART"}] = inner;
    save(src, "lx.dxf");

    Session s = session();
    const std::string p = fmt::format(R"({{"name":"LX","file":"{}","at":[0,0]}})", path("lx.dxf"));
    ASSERT_EQ(outcome(s, "insert", p.c_str()).rfind(R"({"handle":)", 0), 0u);
    const auto& after = **s.doc();
    ASSERT_TRUE(after.foreign);
    const auto lx = after.block("LX");
    const auto copied_part = after.block("PART");
    ASSERT_TRUE(lx && copied_part);
    EXPECT_EQ(after.foreign->by_name.at({"LAYER", "WALLS"}).xdata.at(2).value, (*lx->entities.begin())->handle.hex());
    EXPECT_EQ(after.foreign->by_name.at({"BLOCK_RECORD", "PART"}).xdata.at(1).value,
              (*copied_part->entities.begin())->handle.hex());
}

// The written file holds what was kept of its records and of its blocks' objects, as the source
// holds it: a layer's description, a block shown for another (named by the record's handle).
TEST_F(FileBlocks, WblockWritesWhatWasKeptOfRecordsAndBlocks) {
    Session s = session();
    const Handle line = add_line(s, {0, 0}, {10, 0});
    auto& d = **s.doc_mut();
    d.layers.emplace_back("Kerb");
    make_block(d, "DYN");
    auto rep = make_block(d, "*U1");
    rep->anonymous = true;
    const Handle rep_line = (*rep->entities.begin())->handle;
    const Handle shown_record{0x9931};
    d.foreign = std::make_shared<brivok_doc::Foreign>();
    d.foreign->handles.emplace_back(std::string("N\x1f") + "BLOCK_RECORD\x1f" + "DYN", shown_record);
    brivok_doc::ForeignExtra layer_note;
    layer_note.xdata = {{1001, "SURVEY"}, {1000, "kerb"}};
    d.foreign->by_name[{"LAYER", "KERB"}] = layer_note;
    brivok_doc::ForeignExtra tag;
    tag.xdata = {{1001, "REPTAG"}, {1005, shown_record.hex()}};
    d.foreign->by_name[{"BLOCK_RECORD", "*U1"}] = tag;
    brivok_doc::ForeignExtra etag;
    etag.xdata = {{1001, "REPTAG"}, {1070, "7"}};
    d.foreign->by_handle[rep_line] = etag;
    ASSERT_TRUE(s.execute("wblock", Json::parse(fmt::format(R"({{"handles":["{}"],"path":"{}"}})", line.hex(),
                                                            path("k.dxf")))));
    const auto kept = registry().back()->foreign_to_write();
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->by_name.at({"LAYER", "KERB"}).xdata, layer_note.xdata);
    const auto named = Handle::parse_hex(kept->by_name.at({"BLOCK_RECORD", "*U1"}).xdata.at(1).value);
    ASSERT_TRUE(named);
    EXPECT_EQ(kept->refs.at(*named), (brivok_doc::Identity{"BLOCK_RECORD", "DYN"}));
    EXPECT_EQ(kept->by_handle.at(rep_line).xdata, etag.xdata);
}

// A file written to another folder names the source's xref files from there: its relative xref
// paths are rewritten for the file's folder, those that find no file stay as written.
TEST_F(FileBlocks, WblockToAnotherFolderKeepsItsXrefFiles) {
    fs::create_directories(dir / "parts");
    std::ofstream(path("frame.dxf")) << "frame";
    Session s = session();
    (*s.state())->path = path("plan.dxf");
    auto& d = **s.doc_mut();
    for (const char* name : {"FRAME", "GONE"}) {
        auto xref = std::make_shared<brivok_doc::tables::Block>(name);
        xref->xrefPath = std::string(name == std::string_view("FRAME") ? "frame.dxf" : "gone.dxf");
        d.blocks[name] = xref;
    }
    const Handle r = *s.add_entity(block_ref("FRAME"));
    for (const std::string& params :
         {fmt::format(R"({{"handles":["{}"],"path":"{}"}})", r.hex(), path("parts/part.dxf")),
          fmt::format(R"({{"name":"FRAME","path":"{}"}})", path("parts/frame_only.dxf"))}) {
        ASSERT_TRUE(s.execute("wblock", Json::parse(params))) << params;
        const auto& written = *registry().back();
        EXPECT_EQ(written.block("FRAME")->xrefPath, "../frame.dxf") << params;
        EXPECT_EQ(written.block("GONE")->xrefPath, "gone.dxf") << params;
    }
    EXPECT_EQ((*s.doc())->block("FRAME")->xrefPath, "frame.dxf") << "the source keeps its own paths";
}

// The file of an open drawing is not written over, by any spelling of its path: the drawing
// would be lost to a close that saves nothing, since nothing in it changed.
TEST_F(FileBlocks, WblockLeavesTheFilesOfOpenDrawings) {
    Session s = session();
    const std::string plan = path("plan.dxf");
    std::ofstream(plan) << "the plan";
    (*s.state())->path = plan;
    make_block(**s.doc_mut(), "DOOR");
    for (const std::string& target : {plan, (dir / "." / "plan.dxf").string()}) {
        EXPECT_EQ(outcome(s, "wblock", fmt::format(R"({{"name":"DOOR","path":"{}"}})", target).c_str()),
                  fmt::format("invalid parameters for `wblock`: {}: the file of an open drawing", target));
    }
    std::ifstream in(plan);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "the plan");
    ASSERT_TRUE(s.execute("wblock", Json::parse(fmt::format(R"({{"name":"DOOR","path":"{}"}})", path("door.dxf")))));
}

TEST_F(FileBlocks, WblockWritesUniqueHandlesAndCarriesStyles) {
    Session s = session();
    auto& d = **s.doc_mut();
    auto door = make_block(d, "DOOR");
    door->base = {5, 5, 0};
    d.mleader_styles.push_back(d.mleader_styles.front());
    d.mleader_styles.back().name = "Callout";
    // A metric drawing with its own linetype scale and base point.
    d.header.set_i64("INSUNITS", 4);
    d.header.set_i64("MEASUREMENT", 1);
    d.header.set_f64("LTSCALE", 10);
    d.anno_scales = brivok_doc::anno::metric_scales();
    d.header.set_str("FINGERPRINTGUID", "{SOURCE}");
    d.header.set("INSBASE", brivok_doc::header::HVal::point({3, 3, 0}));
    const Handle l = add_line(s, {10, 0}, {11, 0});
    const std::string target = path("d.dxf");
    std::ofstream(target) << "old content";
    const std::string r = outcome(s, "wblock", fmt::format(R"({{"name":"door","path":"{}"}})", target).c_str());
    EXPECT_EQ(r, fmt::format(R"({{"bytes":{},"entities":1,"path":"{}"}})", fs::file_size(target), target));
    const auto& written = *registry().back();
    std::set<Handle> seen;
    for (const auto& [name, b] : written.blocks) {
        for (const auto& e : b->entities) EXPECT_TRUE(seen.insert(e->handle).second);
    }
    for (const auto& e : written.model) {
        EXPECT_TRUE(seen.insert(e->handle).second) << "no model entity shares a block entity's handle";
        EXPECT_EQ(e->kind.get_if<Type::Line>()->a, (Vec3{-5, -5, 0}));
    }
    EXPECT_GT(written.next_handle.next(), seen.rbegin()->value());
    EXPECT_EQ(written.header.point("INSBASE"), (Vec3{0, 0, 0}));
    EXPECT_EQ(written.header.i64("INSUNITS", 0), 4);
    EXPECT_EQ(written.header.i64("MEASUREMENT", 0), 1);
    EXPECT_EQ(written.header.f64("LTSCALE", 0), 10);
    EXPECT_EQ(written.anno_scales, d.anno_scales);
    EXPECT_NE(written.header.str("FINGERPRINTGUID", ""), "{SOURCE}") << "a file of its own";
    EXPECT_EQ(written.mleader_styles.back().name, "Callout");
    for (const auto& entry : fs::directory_iterator(dir)) {
        EXPECT_FALSE(entry.path().string().ends_with(".brivok-tmp")) << entry.path();
    }

    // Objects by handle, moved by `base`; an empty selection writes an empty model space.
    ASSERT_TRUE(s.execute("wblock", Json::parse(fmt::format(R"({{"handles":["{}"],"base":[10,0],"path":"{}"}})", l.hex(), target))));
    EXPECT_EQ(registry().back()->model.begin()->get()->kind.get_if<Type::Line>()->a, (Vec3{0, 0, 0}));
    // With an object kept as read among them, which cannot be moved, every object stays where it
    // is and the file names the base point instead: inserted, it lands the same.
    auto mesh = (*s.doc_mut())->add(brivok_doc::Space::model(), {}, ent::Unknown{"MESH", {{10, "0.0"}, {20, "0.0"}}});
    ASSERT_TRUE(mesh);
    ASSERT_TRUE(s.execute("wblock", Json::parse(fmt::format(R"({{"handles":["{}","{}"],"base":[10,0],"path":"{}"}})",
                                                            l.hex(), mesh->hex(), target))));
    EXPECT_EQ(registry().back()->model.begin()->get()->kind.get_if<Type::Line>()->a, (Vec3{10, 0, 0}));
    EXPECT_EQ(registry().back()->header.point("INSBASE"), (Vec3{10, 0, 0}));
    EXPECT_EQ(registry().back()->model.len(), 2u);
    // A viewport stays on its sheet: the written model space has no place for it.
    ent::Viewport port;
    port.width = port.height = 2;
    port.id = 2;
    const Handle vp = *(*s.doc_mut())->add(brivok_doc::Space::paper("Layout1"), {}, port);
    (void)s.take_output();
    ASSERT_TRUE(s.execute("wblock", Json::parse(fmt::format(R"({{"handles":["{}","{}"],"path":"{}"}})", l.hex(), vp.hex(), target))));
    EXPECT_EQ(registry().back()->model.len(), 1u);
    EXPECT_EQ(s.take_output(), std::vector<std::string>{"1 viewport(s) left out: a viewport belongs to a layout's sheet"});
    EXPECT_NE(outcome(s, "wblock", fmt::format(R"({{"path":"{}"}})", target).c_str()).find(R"("entities":0)"),
              std::string::npos);

    const auto before = *s.doc();
    const std::pair<std::string, std::string> refusals[] = {
        {R"({"name":"WINDOW","path":"x.dxf"})", "invalid parameters for `wblock`: no block `WINDOW`"},
        {R"({"name":"DOOR"})", "invalid parameters for `wblock`: `path` is required"},
        {fmt::format(R"({{"name":"DOOR","path":"{}"}})", path("x.bad")), "invalid parameters for `wblock`: cannot write that"},
        {fmt::format(R"({{"name":"DOOR","path":"{}"}})", path("no/such/dir.dxf")),
         fmt::format("invalid parameters for `wblock`: {}: No such file or directory", path("no/such/dir.dxf"))},
    };
    for (const auto& [params, text] : refusals) {
        EXPECT_EQ(outcome(s, "wblock", params.c_str()), text);
        EXPECT_EQ(*s.doc(), before);
    }
}

// A block redefined from a file leaves behind what was kept of the old definition from the drawing
// it was read from, as BLOCK does: a dynamic block's graph named objects the new one lacks.
// Another block's data stays, and undo brings the old data back.
TEST_F(FileBlocks, ARedefinitionFromAFileLeavesTheOldDefinitionsDataBehind) {
    brivok_doc::Drawing src = brivok_doc::Drawing::new_imperial();
    push(src, src.model, ent::Line{{0, 0, 0}, {1, 1, 0}});
    const std::string p = save(src, "door.dxf");
    Session s = session();
    brivok_doc::Drawing& d = **s.doc_mut();
    make_block(d, "DOOR");
    make_block(d, "WIN");
    d.foreign = std::make_shared<brivok_doc::Foreign>();
    brivok_doc::ForeignExtra dynamic;
    dynamic.xdict = Handle(0x900);
    dynamic.xdata = {{1001, "AcDbDynamicBlockGUID"}, {1000, "{0620D57C}"}};
    d.foreign->by_name[{"BLOCK_RECORD", "DOOR"}] = dynamic;
    d.foreign->by_name[{"BLOCK_RECORD", "WIN"}] = dynamic;
    ASSERT_TRUE(s.execute("insert", Json::parse(fmt::format(R"({{"name":"door","file":"{}","at":[0,0]}})", p))));
    const auto& kept = (*s.doc())->foreign;
    ASSERT_TRUE(kept);
    EXPECT_FALSE(kept->by_name.contains({"BLOCK_RECORD", "DOOR"}));
    EXPECT_TRUE(kept->by_name.contains({"BLOCK_RECORD", "WIN"}));
    ASSERT_TRUE(s.execute("u", Json::object()));
    EXPECT_TRUE((*s.doc())->foreign->by_name.contains({"BLOCK_RECORD", "DOOR"}));
}
