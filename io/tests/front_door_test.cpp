#include "io/front_door.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>

#include "doc/extents.hpp"
#include "doc/header.hpp"
#include "dwg/bridge.hpp"
#include "dxf/tag_reader.hpp"
#include "io/export/framed.hpp"
#include "io/tests/dxf_write_sample.hpp"
#include "io/tests/dxf_write_support.hpp"

namespace brivok_io {
namespace {

using brivok_doc::Drawing;
using brivok_dxf::Tag;

TEST(FrontDoorExt, ExtensionOfTheFinalComponent) {
    struct Case {
        const char* path;
        const char* ext;
    } cases[] = {
        {"plan.DXF", "dxf"},     {"a/b/c.tar.gz", "gz"},   {"dir.v2\\plan", ""},  {"C:\\work\\Plan.Dwg", "dwg"},
        {".dxf", ""},            {"dir/.dxf", ""},         {"plan", ""},          {"", ""},
        {"plan.", ""},           {"a/plan.dxf/", "dxf"},   {"a/plan.svg/.", "svg"}, {"a/x.dxf/..", ""},
        {"/", ""},               {"n.\xc3\x89XT", "\xc3\x89xt"},
    };
    for (const Case& c : cases) EXPECT_EQ(ext(c.path), c.ext) << c.path;
}

std::span<const std::uint8_t> bytes_of(std::string_view s) {
    return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

TEST(FrontDoorRead, DwgByContentWhateverTheName) {
    // Seven bytes with the signature go to the DWG bridge even under a DXF name; its message
    // passes through unchanged.
    std::string dwg = std::string("AC1032") + '\0';
    auto r = read(dwg, "plan.dxf");
    ASSERT_FALSE(r);
    auto bridge = brivok_dwg::native::dwg_to_dxf(bytes_of(dwg));
    ASSERT_FALSE(bridge);
    EXPECT_EQ(r.error(), IoError::message(bridge.error()));
    // Six bytes are not enough, and letters where digits belong are no signature: these go by
    // the extension instead.
    for (const char* bytes : {"AC1032", "AC10X2abc", "AC1A32abc", "AC2032abc"}) {
        auto x = read(bytes, "notes.abc");
        ASSERT_FALSE(x);
        EXPECT_EQ(x.error().kind(), IoError::Kind::UnsupportedType) << bytes;
    }
}

TEST(FrontDoorRead, RealDwgAndDxfFilesOpen) {
    const std::string dir = std::string(BRIVOK_TESTDATA) + "/real/2018/";
    for (const char* name : {"Line.dwg", "TS1.dxf"}) {
        std::ifstream f(dir + name, std::ios::binary);
        if (!f) GTEST_SKIP() << "no test data in " << dir;
        std::string bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
        // Under a foreign name the content decides.
        auto d = read(bytes, std::string(name) + ".bak");
        ASSERT_TRUE(d) << name << ": " << d.error().display();
        bool line = false;
        for (const auto& e : d->model) line = line || e->kind.type() == brivok_doc::entity::EntityKind::Type::Line;
        EXPECT_TRUE(line) << name;
    }
}

// A read asked to measure hands over the model space's box and counts as measuring the drawing
// it gives finds them, for a DWG (whose converted groups the DXF reader measures) as for a DXF.
TEST(FrontDoorRead, RealFilesOpenMeasured) {
    const std::string dir = std::string(BRIVOK_TESTDATA) + "/real/2018/";
    for (const char* name : {"Line.dwg", "TS1.dxf", "Polygon.dwg"}) {
        std::ifstream f(dir + name, std::ios::binary);
        if (!f) GTEST_SKIP() << "no test data in " << dir;
        std::string bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
        ReadWarnings warnings;
        std::optional<brivok_doc::extents::StoreMeasure> measure;
        auto d = read(bytes, name, warnings, measure);
        ASSERT_TRUE(d) << name << ": " << d.error().display();
        ASSERT_TRUE(measure) << name;
        std::optional<brivok_geom::Bounds2> but_dimensions;
        const brivok_geom::Bounds2 box = brivok_doc::extents::store_extents(*d, d->model, {}, &but_dimensions);
        std::vector<std::uint64_t> counts(brivok_doc::entity::EntityKind::kCount, 0);
        for (const auto& e : d->model) ++counts[static_cast<std::size_t>(e->kind.type())];
        EXPECT_EQ(measure->box.min.x, box.min.x) << name;
        EXPECT_EQ(measure->box.max.y, box.max.y) << name;
        EXPECT_EQ(measure->counts, counts) << name;
        EXPECT_EQ(measure->but_dimensions.has_value(), but_dimensions.has_value()) << name;
    }
}

// A process that leaves the groups of its DWG reads to its end reads the same drawings, one
// read after another.
TEST(FrontDoorRead, GroupsLeftToTheExitChangeNoDrawing) {
    const std::string path = std::string(BRIVOK_TESTDATA) + "/real/2018/Line.dwg";
    std::ifstream f(path, std::ios::binary);
    if (!f) GTEST_SKIP() << "no test data at " << path;
    const std::string bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    auto as_dxf = [&] {
        auto d = read(bytes, "Line.dwg");
        EXPECT_TRUE(d) << (d ? "" : d.error().display());
        auto text = d ? write_with(*d, "a.dxf", {}) : std::expected<std::string, IoError>(std::string());
        EXPECT_TRUE(text);
        return text ? *text : std::string();
    };
    const std::string freed = as_dxf();
    leave_converted_groups_to_exit(true);
    const std::string first = as_dxf(), second = as_dxf();
    leave_converted_groups_to_exit(false);
    EXPECT_FALSE(freed.empty());
    EXPECT_EQ(first, freed);
    EXPECT_EQ(second, freed);
}

// Drawing files that can't be read say why: their release, or that they are empty or damaged;
// a damaged binary DXF gets the reader's reason under any name.
TEST(FrontDoorRead, RefusalsSayWhatIsWrongWithTheFile) {
    const std::string sentinel(brivok_dxf::binary_sentinel.begin(), brivok_dxf::binary_sentinel.end());
    // One-byte group codes: a binary DXF of release AC1009, with and without $ACADVER.
    const std::string r12 = sentinel + std::string("\0SECTION\0\x02" "HEADER\0\x09$ACADVER\0\x01" "AC1009\0", 35);
    const std::string r12_bare = sentinel + std::string("\0SECTION\0\x02" "ENTITIES\0", 19);
    struct Case {
        std::string bytes;
        const char* name;
        const char* message;
    };
    const Case cases[] = {
        {"", "plan.dwg", "the file is empty"},
        {"", "plan.DWT", "the file is empty"},
        {"PK\x03\x04 something else", "plan.dwg", "DWG: the file is damaged: it does not begin with a DWG release code"},
        {"AC1.50 an old drawing", "plan.dwg", "DWG: release AC1.50 is not supported yet"},
        {"AC1014", "plan.dwg", "DWG: release AC1014 is not supported yet"},
        {sentinel + std::string(1, '\0'), "plan.dxfb", "unexpected end of file"},
        {sentinel, "plan.dxfb", "not a DXF file"},
        {r12, "plan.dxf", "DXF release `AC1009` is not supported: Brivok reads AC1015 (2000) to AC1032 (2018)"},
        {r12_bare, "plan.dxfb",
         "DXF release `AC1009 or older` is not supported: Brivok reads AC1015 (2000) to AC1032 (2018)"},
    };
    for (const Case& c : cases) {
        auto r = read(c.bytes, c.name);
        ASSERT_FALSE(r) << c.name;
        EXPECT_EQ(r.error().display(), std::string(c.message)) << c.name;
    }
}

TEST(FrontDoorRead, ForeignExtensions) {
    auto r = read("some text that is no drawing", "x.TXT");
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().display(), "unsupported file type `txt`");
    auto small = read("0\nE", "x.abc");
    ASSERT_FALSE(small);
    EXPECT_EQ(small.error().display(), "unsupported file type `abc`");
    // Without an extension and for .dxf the DXF reader answers itself.
    EXPECT_EQ(read("junk", "plan").error().kind(), IoError::Kind::Message);
    EXPECT_EQ(read("junk", ".dxf").error().kind(), IoError::Kind::Message);
}

TEST(FrontDoorWrite, BinaryOnlyForDxf) {
    Drawing d;
    for (const char* path : {"out.DWG", "out.svg"}) {
        auto r = write_with(d, path, WriteOptions{true, 255});
        ASSERT_FALSE(r);
        EXPECT_EQ(r.error().display(), std::string("binary output is for DXF files, not `") + ext(path) + "`");
    }
    auto bin = write_with(d, "out", WriteOptions{true, 255});
    ASSERT_TRUE(bin);
    EXPECT_TRUE(brivok_dxf::is_binary(*bin));
    auto ascii = write_with(d, "out.dxf", WriteOptions{false, 255});
    ASSERT_TRUE(ascii);
    EXPECT_TRUE(ascii->starts_with("  0\r\nSECTION\r\n  2\r\nHEADER\r\n"));
    EXPECT_TRUE(ascii->ends_with("  0\r\nEOF\r\n"));
}

// The $ACADVER value and whether a non-ASCII layer name was written as UTF-8 or escaped.
std::pair<std::string, bool> release_and_utf8(const std::string& bytes) {
    auto tags = brivok_dxf::parse(bytes);
    EXPECT_TRUE(tags);
    std::string acadver;
    for (std::size_t i = 0; i + 1 < tags->size(); ++i) {
        if ((*tags)[i].is(9, "$ACADVER")) acadver = (*tags)[i + 1].str();
    }
    return {acadver, bytes.find("Caf\xc3\xa9") != std::string::npos};
}

TEST(FrontDoorWrite, ReleaseOfTheDrawingOrTheOptions) {
    Drawing d;
    d.layers.emplace_back("Caf\xc3\xa9");
    EXPECT_EQ(release_and_utf8(*write_with(d, "a.dxf", {})), (std::pair<std::string, bool>{"AC1032", true}));
    d.header.set_str("ACADVER", "AC1018");
    EXPECT_EQ(release_and_utf8(*write_with(d, "a.dxf", {})), (std::pair<std::string, bool>{"AC1018", false}));
    d.header.set_str("ACADVER", "nonsense");
    EXPECT_EQ(release_and_utf8(*write_with(d, "a.dxf", {})).first, "AC1032");
    d.header.set_i64("ACADVER", 1018);
    EXPECT_EQ(release_and_utf8(*write_with(d, "a.dxf", {})).first, "AC1032");
    EXPECT_EQ(release_and_utf8(*write_with(d, "a.dxf", WriteOptions{false, 2})), (std::pair<std::string, bool>{"AC1021", true}));
    EXPECT_EQ(release_and_utf8(*write_with(d, "a.dxf", WriteOptions{false, 0})), (std::pair<std::string, bool>{"AC1015", false}));
}

// What the bridge answers for the AC1015 DXF text of the drawing and a release, as the front
// door passes it on.
std::expected<std::string, IoError> bridge_answer(const Drawing& d, std::string_view release) {
    auto text = dxf_write::write(d);
    EXPECT_TRUE(text);
    auto dwg = brivok_dwg::native::dxf_to_dwg_as(bytes_of(*text), release);
    if (!dwg) return std::unexpected(IoError::message(dwg.error()));
    return std::string(dwg->begin(), dwg->end());
}

TEST(FrontDoorWrite, DwgReleaseAskedOfTheBridge) {
    Drawing d;
    d.header.set_str("ACADVER", "AC1015");
    // No release named: the drawing's, raised from AC1015 to AC1018.
    EXPECT_EQ(write_with(d, "a.dwg", {}), bridge_answer(d, "AC1018"));
    EXPECT_EQ(write_with(d, "a.dwg", WriteOptions{false, 0}), bridge_answer(d, "AC1015"));
    EXPECT_EQ(write(d, "a.DWT"), bridge_answer(d, "AC1018"));
    d.header.set_str("ACADVER", "AC1027");
    EXPECT_EQ(write_with(d, "a.dwg", {}), bridge_answer(d, "AC1027"));
    EXPECT_EQ(write_with(d, "a.dwg", WriteOptions{false, 5}), bridge_answer(d, "AC1032"));
}

TEST(FrontDoorWrite, WriteHook) {
    Drawing d;
    auto dxf = write(d, "plan.dxf");
    ASSERT_TRUE(dxf);
    EXPECT_FALSE(brivok_dxf::is_binary(*dxf));
    EXPECT_TRUE(write(d, "plan"));
    // Pictures come from the framed writer.
    for (const char* path : {"plan.svg", "plan.PNG"}) {
        EXPECT_EQ(write(d, path), write_framed(d, path, std::nullopt));
        EXPECT_EQ(write_with(d, path, {}), write_framed(d, path, std::nullopt));
    }
    auto r = write(d, "plan.doc");
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().display(), "unsupported file type `doc`");
    EXPECT_EQ(write_with(d, "plan.xyz", {}).error().display(), "unsupported file type `xyz`");
}

TEST(FrontDoorWrite, AsciiAndBinaryReadBackAsTheWrittenTags) {
    Drawing d = test::sample_drawing();
    for (std::uint8_t v : {std::uint8_t{0}, std::uint8_t{5}}) {
        auto list = dxf_write::tags(d, *brivok_dxf::Version::from_index(v));
        ASSERT_TRUE(list);
        for (bool binary : {false, true}) {
            SCOPED_TRACE(std::to_string(v) + (binary ? " binary" : " ascii"));
            auto bytes = write_with(d, "plan.dxf", WriteOptions{binary, v});
            ASSERT_TRUE(bytes);
            auto back = brivok_dxf::parse(*bytes);
            ASSERT_TRUE(back);
            std::vector<std::string> expected = test::show(*list), got = test::show(*back);
            if (v == 0) {
                // Escaped on the way out, the non-ASCII text comes back through the reader's
                // unescaping only; compare the groups that are ASCII.
                for (std::size_t i = 0; i < expected.size() && i < got.size(); ++i) {
                    bool ascii = std::all_of(expected[i].begin(), expected[i].end(),
                                             [](char c) { return static_cast<unsigned char>(c) < 0x80; });
                    if (!ascii) got[i] = expected[i];
                }
            }
            EXPECT_EQ(got, expected);
        }
    }
}

TEST(FrontDoorWrite, WriterRefusalPassesThrough) {
    Drawing d;
    ASSERT_TRUE(d.model.push(test::make(0x1100, brivok_doc::entity::Line{})));
    auto r = write_with(d, "a.dxf", {});
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().display(), "the drawing was not written: the handle 1100 would be given to two records");
}

}  // namespace
}  // namespace brivok_io
