// Values that change form between DWG and DXF: angles (radians and degrees), texts with control
// characters, and the shape file a shape names.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <filesystem>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "dwg/bridge.hpp"
#include "dwg/internal/complete.hpp"
#include "dwg/internal/dxf_in.hpp"
#include "dwg/internal/reader.hpp"
#include "dwg/internal/schema.hpp"
#include "dwg/tests/kit.hpp"
#include "dwg/tests/real_files.hpp"

namespace fs = std::filesystem;
namespace bd = brivok_dwg;
namespace bi = brivok_dwg::internal;

namespace {

using brivok_dwg::test::read_file;
using brivok_dwg::test::real_dir;

// Whether some double of degrees turns into `rad`: not every double of radians has one.
bool has_degrees(double rad) {
    double d = rad * bi::to_deg, lo = d, hi = d;
    for (int i = 0; i < 8; ++i) {
        if (bi::deg_to_rad(lo) == rad || bi::deg_to_rad(hi) == rad) return true;
        lo = std::nextafter(lo, -HUGE_VAL);
        hi = std::nextafter(hi, HUGE_VAL);
    }
    return false;
}

}  // namespace

// Degrees written for an angle read back as the same radians whenever any degrees can, and are
// the shortest such value: 30 degrees stays 30, not 29.999999999999996.
TEST(DxfValues, AnglesComeBackFromTheirDegrees) {
    struct Case {
        double deg;
        double want;
    } cases[] = {{30, 30}, {250, 250}, {90, 90}, {0.5, 0.5}, {359.99999999999994, 359.99999999999994}};
    for (const Case& c : cases) EXPECT_EQ(bi::rad_to_deg(bi::deg_to_rad(c.deg)), c.want) << c.deg;
    int checked = 0, exact = 0;
    for (std::uint64_t bits = 0x3F50624DD2F1A9FCull, i = 0; i < 20000; ++i, bits += 0x2A3E8C3E5F1ull) {
        double rad;
        std::memcpy(&rad, &bits, sizeof rad);
        if (!(rad < 7)) break;
        ++checked;
        if (!has_degrees(rad)) continue;
        ++exact;
        EXPECT_EQ(bi::deg_to_rad(bi::rad_to_deg(rad)), rad) << rad;
    }
    EXPECT_GT(checked, 1000);
    EXPECT_GT(exact, checked * 8 / 10);
}

// A real drawing's arcs through our DXF and back: every angle that some degrees give back
// exactly is kept bit for bit (it used to move by a unit in the last place for one in ten).
TEST(DxfValues, ArcAnglesOfARealDrawingSurviveTheirDxf) {
    const fs::path f = real_dir() / "2018" / "Dynblocks.dwg";
    if (!fs::exists(f)) GTEST_SKIP() << "no " << f;
    auto source = bi::read_dwg(read_file(f));
    ASSERT_TRUE(source) << source.error();
    auto dxf = bd::native::dwg_to_dxf(read_file(f));
    ASSERT_TRUE(dxf) << dxf.error();
    auto read = bi::read_dxf(*dxf);
    ASSERT_TRUE(read) << read.error();
    auto back = bd::test::as_dwg_and_back(std::move(read->doc), bd::Release::AC1032);
    ASSERT_TRUE(back) << back.error();
    std::map<std::uint64_t, const bd::Record*> arcs;
    for (const auto& e : back->entities)
        if (e->name == "ARC") arcs[e->common.handle] = e.get();
    int compared = 0;
    for (const auto& e : source->entities) {
        if (e->name != "ARC" || !arcs.contains(e->common.handle)) continue;
        for (const char* a : {"start_angle", "end_angle"}) {
            const double was = bi::fv(*e, a).real(), now = bi::fv(*arcs[e->common.handle], a).real();
            if (has_degrees(was)) EXPECT_EQ(now, was) << a << " of " << std::hex << e->common.handle;
            else EXPECT_LE(std::fabs(now - was), 2 * (std::nextafter(was, HUGE_VAL) - was));
            ++compared;
        }
    }
    EXPECT_GT(compared, 1000);
}

namespace {

// A DXF text of release `ver` holding the given ENTITIES records.
bd::Bytes dxf_of(std::string_view entities, std::string_view ver = "AC1015") {
    std::string s = "  0\r\nSECTION\r\n  2\r\nHEADER\r\n  9\r\n$ACADVER\r\n  1\r\n" + std::string(ver) +
                    "\r\n  0\r\nENDSEC\r\n  0\r\nSECTION\r\n  2\r\nENTITIES\r\n" + std::string(entities) +
                    "  0\r\nENDSEC\r\n  0\r\nEOF\r\n";
    return bd::test::bytes_of(s);
}

// The DXF text a DWG file reads as, its lines ended without carriage returns (empty, and a
// failure noted, where it reads as none).
std::string dxf_text_of(const bd::Bytes& dwg) {
    auto back = bd::native::dwg_to_dxf(dwg);
    if (!back) {
        ADD_FAILURE() << back.error();
        return {};
    }
    std::string text = bd::test::text_of(*back);
    std::erase(text, '\r');
    return text;
}

}  // namespace

// Control characters stand as caret escapes in DXF and as themselves in DWG: the rows of a
// tolerance frame part at a line feed, a tab of multiline text is a tab; a caret before anything
// that is no escape stays a caret.
TEST(DxfValues, CaretEscapesBecomeTheCharactersTheyStandFor) {
    struct Case {
        const char* type;
        const char* groups;  // the record's groups after its group 0
        const char* text;
        const char* want;
    } cases[] = {
        {"TOLERANCE", "100\r\nAcDbFcf\r\n 10\r\n0\r\n 20\r\n0\r\n  1\r\n", "{\\Fgdt;j}%%v1^J{\\Fgdt;n}%%v2",
         "{\\Fgdt;j}%%v1\n{\\Fgdt;n}%%v2"},
        {"MTEXT", "100\r\nAcDbMText\r\n 10\r\n0\r\n 20\r\n0\r\n 40\r\n1\r\n  1\r\n", "a^Ib^ c x^2 end^", "a\tb^c x^2 end^"},
        // Contents in parts: the 3 groups in order, then the 1 group, escapes in any of them.
        {"MTEXT", "100\r\nAcDbMText\r\n 10\r\n0\r\n 20\r\n0\r\n  3\r\nHead ^J\r\n  3\r\nmiddle \r\n  1\r\n",
         "tail, no escape", "Head \nmiddle tail, no escape"},
        {"MTEXT", "100\r\nAcDbMText\r\n 10\r\n0\r\n 20\r\n0\r\n  3\r\npart one, \r\n  1\r\n", "part^Itwo",
         "part one, part\ttwo"},
        {"MTEXT", "100\r\nAcDbMText\r\n 10\r\n0\r\n 20\r\n0\r\n  1\r\n", "A plain text longer than a word",
         "A plain text longer than a word"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        std::string rec = std::string("  0\r\n") + c.type + "\r\n  8\r\n0\r\n" + c.groups + c.text + "\r\n";
        auto read = bi::read_dxf(dxf_of(rec));
        ASSERT_TRUE(read) << read.error();
        for (bd::Release r : {bd::Release::AC1015, bd::Release::AC1032}) {
            auto back = bd::test::as_dwg_and_back(read->doc, r);
            ASSERT_TRUE(back) << back.error();
            const bd::Record* e = bd::test::first_of(*back, c.type);
            ASSERT_NE(e, nullptr);
            EXPECT_EQ(bi::fv(*e, "text").text(), c.want);
        }
    }
}

// A multiline text's angle is its own 50 (or its direction, 11): the column groups after it hold
// their heights as 50 too, which once read as the angle of a text with none.
TEST(DxfValues, AMultilineTextsAngleIsNotItsColumnsHeight) {
    const char* head = "  0\r\nMTEXT\r\n  8\r\n0\r\n100\r\nAcDbMText\r\n 10\r\n0\r\n 20\r\n0\r\n 40\r\n1\r\n  1\r\nc\r\n";
    const char* columns = " 75\r\n1\r\n 76\r\n2\r\n 78\r\n0\r\n 79\r\n0\r\n 48\r\n4\r\n 49\r\n1\r\n 50\r\n5\r\n 50\r\n5\r\n";
    struct Case {
        const char* own;  // the text's groups before its columns
        double x, y;      // the direction written
    } cases[] = {{"", 1, 0}, {" 50\r\n90\r\n", std::cos(bi::deg_to_rad(90)), 1}, {" 11\r\n0\r\n 21\r\n-1\r\n", 0, -1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.own);
        auto read = bi::read_dxf(dxf_of(std::string(head) + c.own + columns));
        ASSERT_TRUE(read) << read.error();
        for (bd::Release r : {bd::Release::AC1015, bd::Release::AC1032}) {
            auto back = bd::test::as_dwg_and_back(read->doc, r);
            ASSERT_TRUE(back) << back.error();
            const bd::Record* e = bd::test::first_of(*back, "MTEXT");
            ASSERT_NE(e, nullptr);
            const auto dir = bi::fv(*e, "x_dir").point();
            EXPECT_DOUBLE_EQ(dir.x, c.x);
            EXPECT_DOUBLE_EQ(dir.y, c.y);
        }
    }
}

// A gradient's colours by index, by layer and by true colour go to DWG as such and come back so:
// a colour by index once went as a true colour of its missing RGB, black.
TEST(DxfValues, GradientColoursKeepTheirKind) {
    const std::string hatch =
        "  0\r\nHATCH\r\n  8\r\n0\r\n100\r\nAcDbEntity\r\n100\r\nAcDbHatch\r\n 10\r\n0\r\n 20\r\n0\r\n 30\r\n0\r\n"
        "  2\r\nSOLID\r\n 70\r\n1\r\n 71\r\n0\r\n 91\r\n0\r\n 75\r\n0\r\n 76\r\n1\r\n 98\r\n0\r\n450\r\n1\r\n451\r\n0\r\n"
        "460\r\n0\r\n461\r\n0\r\n452\r\n0\r\n462\r\n1\r\n453\r\n3\r\n463\r\n0\r\n 63\r\n5\r\n463\r\n0.5\r\n 63\r\n256\r\n"
        "463\r\n1\r\n 63\r\n1\r\n421\r\n657930\r\n470\r\nLINEAR\r\n";
    const bd::Bytes dxf = dxf_of(hatch, "AC1018");
    for (const char* release : {"AC1018", "AC1032"}) {
        SCOPED_TRACE(release);
        auto dwg = bd::native::dxf_to_dwg_as(dxf, release);
        ASSERT_TRUE(dwg) << dwg.error();
        auto doc = bi::read_dwg(*dwg);
        ASSERT_TRUE(doc) << doc.error();
        const bd::Record* h = bd::test::first_of(*doc, "HATCH");
        ASSERT_NE(h, nullptr);
        std::vector<std::pair<std::int64_t, std::uint32_t>> colours;
        for (auto c : bi::fv(*h, "colors").items())
            colours.emplace_back(c[1].integer(), static_cast<std::uint32_t>(c[2].integer()));
        EXPECT_EQ(colours, (std::vector<std::pair<std::int64_t, std::uint32_t>>{{5, 0xC3000005u}, {256, 0xC0000000u}, {1, 0xC20A0A0Au}}));
        // Back in DXF only the true colour has an RGB.
        const std::string text = dxf_text_of(*dwg);
        const std::size_t at = text.find("\n463\n");
        ASSERT_NE(at, std::string::npos);
        EXPECT_EQ(text.substr(at, text.find("\n470\n", at) - at),
                  "\n463\n0.0\n 63\n5\n463\n0.5\n 63\n256\n463\n1.0\n 63\n1\n421\n657930");
    }
}

// A multiline style's true colours go into a DWG and come back with the index beside them; a
// true colour stored with no index (as real files store it) reads as its nearest index, not as
// ByBlock, and an index colour stays one.
TEST(DxfValues, MultilineStyleTrueColoursGoThroughDwg) {
    const std::string dxf =
        "  0\r\nSECTION\r\n  2\r\nHEADER\r\n  9\r\n$ACADVER\r\n  1\r\nAC1018\r\n  0\r\nENDSEC\r\n"
        "  0\r\nSECTION\r\n  2\r\nOBJECTS\r\n"
        "  0\r\nDICTIONARY\r\n  5\r\nC\r\n330\r\n0\r\n100\r\nAcDbDictionary\r\n  3\r\nACAD_MLINESTYLE\r\n350\r\n17\r\n"
        "  0\r\nDICTIONARY\r\n  5\r\n17\r\n330\r\nC\r\n100\r\nAcDbDictionary\r\n  3\r\nTC\r\n350\r\n18\r\n"
        "  0\r\nMLINESTYLE\r\n  5\r\n18\r\n330\r\n17\r\n100\r\nAcDbMlineStyle\r\n  2\r\nTC\r\n 70\r\n1\r\n"
        "  3\r\n\r\n 62\r\n0\r\n420\r\n66298\r\n 51\r\n90.0\r\n 52\r\n90.0\r\n 71\r\n2\r\n"
        " 49\r\n0.5\r\n 62\r\n102\r\n420\r\n706590\r\n  6\r\nBYLAYER\r\n 49\r\n-0.5\r\n 62\r\n3\r\n  6\r\nBYLAYER\r\n"
        "  0\r\nENDSEC\r\n  0\r\nEOF\r\n";
    for (const char* release : {"AC1018", "AC1032"}) {
        SCOPED_TRACE(release);
        auto dwg = bd::native::dxf_to_dwg_as(bd::test::bytes_of(dxf), release);
        ASSERT_TRUE(dwg) << dwg.error();
        const std::string text = dxf_text_of(*dwg);
        const std::size_t at = text.find("AcDbMlineStyle\n  2\nTC\n");
        ASSERT_NE(at, std::string::npos);
        const std::string style = text.substr(at, text.find("\n  0\n", at) - at);
        EXPECT_NE(style.find("\n 62\n5\n420\n66298\n 51\n"), std::string::npos) << style;
        EXPECT_NE(style.find("\n 62\n102\n420\n706590\n  6\n"), std::string::npos) << style;
        EXPECT_NE(style.find("\n 62\n3\n  6\n"), std::string::npos) << style;
    }
}

// A colour book's colour goes through DWG with its names: a layer's inside its colour, an
// entity's as a colour object of ACAD_COLOR, the file's own where it holds one of those names
// and one made where it holds none. Both came back as the bare true colour.
TEST(DxfValues, ColourBookColoursGoThroughDwg) {
    const std::string book = "RAL CLASSIC$RAL 1000";
    const std::string layers =
        "  0\r\nSECTION\r\n  2\r\nTABLES\r\n  0\r\nTABLE\r\n  2\r\nLAYER\r\n  5\r\n2\r\n 70\r\n1\r\n"
        "  0\r\nLAYER\r\n  5\r\n10\r\n100\r\nAcDbSymbolTableRecord\r\n100\r\nAcDbLayerTableRecord\r\n  2\r\nL1\r\n"
        " 70\r\n0\r\n 62\r\n5\r\n420\r\n660510\r\n430\r\n" + book + "\r\n  6\r\nContinuous\r\n"
        "  0\r\nENDTAB\r\n  0\r\nENDSEC\r\n";
    const std::string line = "  0\r\nSECTION\r\n  2\r\nENTITIES\r\n  0\r\nLINE\r\n  5\r\n20\r\n100\r\nAcDbEntity\r\n"
                             "  8\r\nL1\r\n 62\r\n5\r\n420\r\n660510\r\n430\r\n" + book + "\r\n100\r\nAcDbLine\r\n"
                             " 10\r\n0\r\n 20\r\n0\r\n 11\r\n1\r\n 21\r\n0\r\n  0\r\nENDSEC\r\n";
    const std::string own =
        "  0\r\nSECTION\r\n  2\r\nOBJECTS\r\n"
        "  0\r\nDICTIONARY\r\n  5\r\nC\r\n330\r\n0\r\n100\r\nAcDbDictionary\r\n  3\r\nACAD_COLOR\r\n350\r\n2F\r\n"
        "  0\r\nDICTIONARY\r\n  5\r\n2F\r\n330\r\nC\r\n100\r\nAcDbDictionary\r\n  3\r\n" + book + "\r\n350\r\n30\r\n"
        "  0\r\nDBCOLOR\r\n  5\r\n30\r\n330\r\n2F\r\n100\r\nAcDbColor\r\n 62\r\n5\r\n420\r\n660510\r\n430\r\n" + book +
        "\r\n  0\r\nENDSEC\r\n";
    for (bool held : {false, true}) {
        const std::string dxf = "  0\r\nSECTION\r\n  2\r\nHEADER\r\n  9\r\n$ACADVER\r\n  1\r\nAC1018\r\n"
                                "  0\r\nENDSEC\r\n" + layers + line + (held ? own : "") + "  0\r\nEOF\r\n";
        for (const char* release : {"AC1018", "AC1021", "AC1032"}) {
            SCOPED_TRACE(fmt::format("{} {}", held ? "held" : "made", release));
            auto dwg = bd::native::dxf_to_dwg_as(bd::test::bytes_of(dxf), release);
            ASSERT_TRUE(dwg) << dwg.error();
            const std::string text = dxf_text_of(*dwg);
            auto record = [&](std::string_view head) {
                const std::size_t at = text.find(head);
                return at == std::string::npos ? std::string() : text.substr(at, text.find("\n  0\n", at) - at);
            };
            EXPECT_NE(record("AcDbLayerTableRecord\n  2\nL1\n").find("\n430\n" + book + "\n"), std::string::npos);
            const std::string entity = record("\nLINE\n");
            EXPECT_NE(entity.find("\n420\n660510\n430\n" + book + "\n"), std::string::npos) << entity;
            const std::string color = record("\nDBCOLOR\n  5\n");
            EXPECT_NE(color.find("\n420\n660510\n430\n" + book), std::string::npos) << color;
            EXPECT_EQ(text.find("\nDBCOLOR\n  5\n", text.find("\nDBCOLOR\n  5\n") + 1), std::string::npos);
            auto doc = bi::read_dwg(*dwg);
            ASSERT_TRUE(doc) << doc.error();
            const bd::Record* l = bd::test::first_of(*doc, "LINE");
            ASSERT_NE(l, nullptr);
            if (held) EXPECT_EQ(l->common.color_book(), 0x30u);
            else EXPECT_NE(l->common.color_book(), 0u);
        }
    }
}

// The current multileader style is a header variable in DXF and a variable among the objects in
// DWG: it goes over and comes back, where a DWG save once left it "Standard".
TEST(DxfValues, TheCurrentMultileaderStyleGoesThroughDwg) {
    const std::string dxf = "  0\r\nSECTION\r\n  2\r\nHEADER\r\n  9\r\n$ACADVER\r\n  1\r\nAC1032\r\n  9\r\n$CMLEADERSTYLE\r\n"
                            "  2\r\nML\r\n  0\r\nENDSEC\r\n  0\r\nEOF\r\n";
    for (const char* release : {"AC1015", "AC1032"}) {
        SCOPED_TRACE(release);
        auto dwg = bd::native::dxf_to_dwg_as(bd::test::bytes_of(dxf), release);
        ASSERT_TRUE(dwg) << dwg.error();
        const std::string text = dxf_text_of(*dwg);
        EXPECT_NE(text.find("$CMLEADERSTYLE\n  2\nML\n"), std::string::npos);
        EXPECT_EQ(text.find("$CMLEADERSTYLE", text.find("$CMLEADERSTYLE") + 1), std::string::npos);
    }
}

// ANGBASE goes into the DWG in radians, as our DXF holds it, and comes back as it was: the codec
// took the DXF value for degrees, so a 30 degree base went into the DWG as half a degree, and a
// DWG's own base came back as degrees read for radians.
TEST(DxfValues, TheAngleBaseGoesThroughDwgInRadians) {
    const std::string dxf = "  0\r\nSECTION\r\n  2\r\nHEADER\r\n  9\r\n$ACADVER\r\n  1\r\nAC1032\r\n  9\r\n$ANGBASE\r\n"
                            " 50\r\n0.5\r\n  0\r\nENDSEC\r\n  0\r\nEOF\r\n";
    for (const char* release : {"AC1015", "AC1032"}) {
        SCOPED_TRACE(release);
        auto dwg = bd::native::dxf_to_dwg_as(bd::test::bytes_of(dxf), release);
        ASSERT_TRUE(dwg) << dwg.error();
        auto doc = bi::read_dwg(*dwg, {}, nullptr);
        ASSERT_TRUE(doc) << doc.error();
        EXPECT_EQ(doc->header.angbase, 0.5);
        const std::string text = dxf_text_of(*dwg);
        const auto at = text.find("$ANGBASE\n 50\n");
        ASSERT_NE(at, std::string::npos);
        EXPECT_EQ(std::stod(text.substr(at + 14, 20)), 0.5);
    }
}

// An entity of a type no program knows keeps its own groups through DWG and back, again and again:
// its common groups are not kept twice, and its own ones, written after the common part, stay.
TEST(DxfValues, AnUnknownEntityKeepsItsGroupsThroughDwg) {
    const std::string entity = "  0\r\nMYENT\r\n  5\r\nA0\r\n  8\r\nL1\r\n 62\r\n3\r\n 10\r\n1.5\r\n 20\r\n2.5\r\n 40\r\n7\r\n";
    bd::Bytes dxf = dxf_of(entity, "AC1032");
    for (int trip = 1; trip <= 2; ++trip) {
        SCOPED_TRACE(trip);
        auto dwg = bd::native::dxf_to_dwg_as(dxf, "AC1032");
        ASSERT_TRUE(dwg) << dwg.error();
        const std::string text = dxf_text_of(*dwg);
        const std::size_t at = text.find("\nMYENT\n  5\n");
        ASSERT_NE(at, std::string::npos);
        const std::string record = text.substr(at, text.find("\n  0\n", at + 1) - at);
        EXPECT_NE(record.find("100\nAcDbEntity\n  8\nL1\n 62\n3\n 10\n1.5\n 20\n2.5\n"), std::string::npos) << record;
        EXPECT_NE(record.find(" 40\n7.0"), std::string::npos) << record;
        EXPECT_EQ(record.find("  8\n", record.find("  8\nL1") + 1), std::string::npos) << record;
        dxf = bd::test::bytes_of(text);
    }
}

// A multiline text's columns (75 to 50) come back from a DWG of R2018 on, which holds them in
// the record's part for texts that are not annotative: they were dropped, and the text of three
// columns came back as one long one.
TEST(DxfValues, AMultilineTextKeepsItsColumnsThroughADwg) {
    const char* head = "  0\r\nMTEXT\r\n  8\r\n0\r\n100\r\nAcDbMText\r\n 10\r\n1\r\n 20\r\n2\r\n 40\r\n1\r\n"
                       " 41\r\n4\r\n 71\r\n1\r\n  1\r\na\\Pb\\Pc\r\n";
    using Groups = std::vector<std::pair<int, double>>;
    struct Case {
        const char* name;
        Groups groups;  // written after the text's own, and wanted back as they are
    } cases[] = {
        {"static", {{75, 1}, {76, 3}, {78, 0}, {79, 0}, {48, 4}, {49, 1}, {50, 5}, {50, 5}, {50, 5}}},
        {"dynamic, own heights, reversed", {{75, 2}, {76, 3}, {78, 1}, {79, 0}, {48, 4}, {49, 0.5}, {50, 3}, {50, 4}, {50, 2.5}}},
        {"dynamic, automatic height", {{75, 2}, {76, 2}, {78, 0}, {79, 1}, {48, 4}, {49, 1}, {50, 6}, {50, 6}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string rec = head;
        for (auto [code, v] : c.groups) rec += fmt::format("{:3}\r\n{}\r\n", code, v);
        auto dwg = bd::native::dxf_to_dwg_as(dxf_of(rec, "AC1032"), "AC1032");
        ASSERT_TRUE(dwg) << dwg.error();
        const std::string text = dxf_text_of(*dwg);
        const std::size_t at = text.find("AcDbMText\n");
        ASSERT_NE(at, std::string::npos);
        // The groups read back, from the first 75 to the record's end.
        Groups back;
        std::size_t pos = text.find("\n 75\n", at);
        ASSERT_NE(pos, std::string::npos) << text.substr(at, 400);
        for (++pos; pos < text.size();) {
            const std::size_t eol = text.find('\n', pos);
            const std::size_t eov = text.find('\n', eol + 1);
            const int code = std::stoi(text.substr(pos, eol - pos));
            if (code == 0) break;
            if (code != 101) back.emplace_back(code, std::stod(text.substr(eol + 1, eov - eol - 1)));
            pos = eov + 1;
        }
        EXPECT_EQ(back, c.groups);
    }
}

// DXF names no shape file for a shape: written as DWG, a shape refers to the drawing's shape-file
// text style (the unnamed one), in every release, where it used to refer to none.
TEST(DxfValues, AShapeRefersToTheShapeFileStyle) {
    const fs::path f = real_dir() / "2000" / "entities-2d.dxf";
    if (!fs::exists(f)) GTEST_SKIP() << "no " << f;
    auto read = bi::read_dxf(read_file(f));
    ASSERT_TRUE(read) << read.error();
    for (bd::Release r : bd::all_releases) {
        SCOPED_TRACE(std::string(bd::release_code(r)));
        auto back = bd::test::as_dwg_and_back(read->doc, r);
        ASSERT_TRUE(back) << back.error();
        const bd::Record* shape = bd::test::first_of(*back, "SHAPE");
        ASSERT_NE(shape, nullptr);
        const std::uint64_t style = bi::fv(*shape, "style").handle();
        const bd::Record* target = nullptr;
        for (const auto& o : back->objects)
            if (o->common.handle == style) target = o.get();
        ASSERT_NE(target, nullptr);
        EXPECT_EQ(target->name, "STYLE");
        EXPECT_EQ(bi::fv(*target, "shape_file").integer(), 1);
        EXPECT_EQ(bi::fv(*target, "font").text(), "es.shx");
    }
}

// The groups of the first SHAPE record of DXF text, up to the next record.
std::string shape_groups_of(const std::string& text) {
    const std::size_t at = text.find("\nSHAPE\n");
    if (at == std::string::npos) return {};
    return text.substr(at, text.find("\n  0\n", at + 1) - at);
}

// A shape read from DXF is named, and DWG keeps it by its number in a shape file that is not
// read: its name goes into the DWG beside it and comes back, also through a second DWG, in every
// release. A name that is a number is the shape's number.
TEST(DxfValues, AShapeKeepsItsNameThroughDwg) {
    for (const char* name : {"entities-2d.dxf", "entities-3d.dxf"}) {
        const fs::path f = real_dir() / "2000" / name;
        if (!fs::exists(f)) GTEST_SKIP() << "no " << f;
        const bd::Bytes dxf = read_file(f);
        std::string numbered = bd::test::text_of(dxf);
        const std::size_t diode = numbered.find("\nDIODE\r\n");
        ASSERT_NE(diode, std::string::npos);
        numbered.replace(diode, 6, "\n131");
        for (bd::Release r : bd::all_releases) {
            SCOPED_TRACE(fmt::format("{} {}", name, bd::release_code(r)));
            auto dwg = bd::native::dxf_to_dwg_as(dxf, bd::release_code(r));
            ASSERT_TRUE(dwg) << dwg.error();
            const std::string once = dxf_text_of(*dwg);
            const std::string groups = shape_groups_of(once);
            EXPECT_NE(groups.find("\n  2\nDIODE\n"), std::string::npos) << groups;
            EXPECT_EQ(groups.find("1001"), std::string::npos) << "the kept name is no extended data of DXF";
            auto again = bd::native::dxf_to_dwg_as(bd::test::bytes_of(once), bd::release_code(r));
            ASSERT_TRUE(again) << again.error();
            EXPECT_NE(shape_groups_of(dxf_text_of(*again)).find("\n  2\nDIODE\n"), std::string::npos);

            auto by_number = bd::native::dxf_to_dwg_as(bd::test::bytes_of(numbered), bd::release_code(r));
            ASSERT_TRUE(by_number) << by_number.error();
            auto doc = bi::read_dwg(*by_number);
            ASSERT_TRUE(doc) << doc.error();
            const bd::Record* shape = bd::test::first_of(*doc, "SHAPE");
            ASSERT_NE(shape, nullptr);
            EXPECT_EQ(bi::fv(*shape, "shape_number").integer(), 131);
            EXPECT_TRUE(shape->common.eed.empty());
        }
    }
}

// An entity's layer and linetype groups: ByLayer and ByBlock in any case and with spaces about
// them are flags, any other name is looked up in the linetype table (with spaces about it that
// no record has, without them; a name it lacks leaves the entity by layer), and the last layer
// group names the layer.
TEST(DxfValues, AnEntityTakesItsLayerAndLinetypeFromItsGroups) {
    struct Case {
        const char* groups;  // after the handle
        std::uint8_t flags;
        const char* ltype;   // the linetype record's name where flags is 3
        const char* layer;
    } cases[] = {
        {"", 0, "", "0"},
        {"  6\r\nBYLAYER\r\n", 0, "", "0"},
        {"  6\r\nbyBlock\r\n", 1, "", "0"},
        {"  6\r\n ByBlock \r\n", 1, "", "0"},
        {"  6\r\ncontinuous\r\n  8\r\nWalls\r\n", 3, "Continuous", "Walls"},
        {"  6\r\nDASHED\r\n", 0, "", "0"},
        {"  8\r\nA\r\n  8\r\nB\r\n  6\r\nContinuous\r\n", 3, "Continuous", "B"},
        {"  8\r\n\r\n  6\r\n\r\n", 0, "", "0"},
        {"  8\r\nWalls\r\n  6\r\nCONTINUOUS\r\n", 3, "Continuous", "Walls"},
        {"  6\r\n continuous \r\n", 3, "Continuous", "0"},
    };
    std::string recs;
    for (std::size_t i = 0; i < std::size(cases); ++i)
        recs += "  0\r\nLINE\r\n  5\r\n" + std::to_string(100 + i) + "\r\n100\r\nAcDbEntity\r\n" + cases[i].groups +
                "100\r\nAcDbLine\r\n 10\r\n0\r\n 20\r\n0\r\n 11\r\n1\r\n 21\r\n1\r\n";
    auto read = bi::read_dxf(dxf_of(recs));
    ASSERT_TRUE(read) << read.error();
    std::map<std::uint64_t, const bd::Record*> by_handle;
    for (const auto& o : read->doc.objects) by_handle[o->common.handle] = o.get();
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].groups);
        const bd::Record* e = nullptr;
        for (const auto& x : read->doc.entities)
            if (x->common.handle == 0x100 + i) e = x.get();
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(e->common.ltype_flags, cases[i].flags);
        if (cases[i].flags == 3) {
            ASSERT_TRUE(by_handle.contains(e->common.ltype));
            EXPECT_EQ(bi::fv(*by_handle[e->common.ltype], "name").text(), cases[i].ltype);
        }
        ASSERT_TRUE(by_handle.contains(e->common.layer));
        EXPECT_EQ(bi::fv(*by_handle[e->common.layer], "name").text(), cases[i].layer);
    }
}

// Entities on layers whose names are alike (the same length, the same ends, apart only in the
// middle, or a prefix of one another), taken in turn so that each name is met again after the
// others: each entity keeps its own layer.
TEST(DxfValues, EntitiesOnAlikeLayerNamesEachKeepTheirOwn) {
    const std::vector<std::string> names = {
        "A",
        "B",
        "AB",
        "BA",
        "Wall",
        "Wal1",
        "Layer 1",
        "Layer 2",
        "Layer 10",
        "Layer-x-1",
        "Layer-y-1",
        "Plan-A-Floor",
        "Plan-B-Floor",
        "Level 01 - Zone A - North",
        "Level 01 - Zone B - North",
        "Level 01 - Zone A - North 2",
    };
    std::string recs;
    std::vector<std::string> want;
    for (int round = 0; round < 3; ++round)
        for (std::size_t k = 0; k < names.size(); ++k) {
            // The second round takes the names backwards, the third every other one first.
            const std::size_t at = round == 0 ? k : round == 1 ? names.size() - 1 - k : (2 * k) % names.size() + (2 * k) / names.size();
            char handle[24];
            std::snprintf(handle, sizeof handle, "%zX", 0x100 + want.size());
            want.push_back(names[at]);
            recs += "  0\r\nLINE\r\n  5\r\n" + std::string(handle) + "\r\n100\r\nAcDbEntity\r\n  8\r\n" +
                    names[at] + "\r\n100\r\nAcDbLine\r\n 10\r\n0\r\n 20\r\n0\r\n 11\r\n1\r\n 21\r\n1\r\n";
        }
    auto read = bi::read_dxf(dxf_of(recs));
    ASSERT_TRUE(read) << read.error();
    std::map<std::uint64_t, const bd::Record*> by_handle;
    for (const auto& o : read->doc.objects) by_handle[o->common.handle] = o.get();
    std::map<std::uint64_t, const bd::Record*> entities;
    for (const auto& x : read->doc.entities) entities[x->common.handle] = x.get();
    for (std::size_t i = 0; i < want.size(); ++i) {
        SCOPED_TRACE(want[i]);
        ASSERT_TRUE(entities.contains(0x100 + i));
        const bd::Record& e = *entities[0x100 + i];
        ASSERT_TRUE(by_handle.contains(e.common.layer));
        EXPECT_EQ(bi::fv(*by_handle[e.common.layer], "name").text(), want[i]);
    }
}

// A group looked up by code is the first of that code among the record's groups, wherever it
// stands (past the 255th group too), whatever its code, and among the groups the parser reads at
// the time, which it may set to a part of the record and back.
TEST(DxfValues, AGroupFoundByCodeIsTheFirstOfItsCodeAmongTheGroupsRead) {
    using brivok_dxf::Tag;
    std::vector<Tag> groups(300, Tag::integer(300, 0));
    groups[3] = Tag::real(40, 1);
    groups[10] = Tag::real(40, 2);
    groups[5] = Tag::integer(1071, 7);
    groups[7] = Tag::integer(-1, 0);
    groups[280] = Tag::integer(70, 9);
    const std::span<const Tag> all(groups);
    bi::DxfReader reader;
    const auto rec = std::make_shared<bd::Record>();
    bi::DxfIn in(reader, rec, all);
    struct Case {
        const char* what;
        std::span<const Tag> tags;
        int code;
        const Tag* want;
    } cases[] = {
        {"first of two", all, 40, &groups[3]},
        {"past 255", all, 70, &groups[280]},
        {"code past the noted ones", all, 1071, &groups[5]},
        {"negative code", all, -1, &groups[7]},
        {"absent", all, 62, nullptr},
        {"at the start", all, 300, &groups[0]},
        {"the first of a part", all.subspan(4), 40, &groups[10]},
        {"past 255 in a part", all.subspan(4), 70, &groups[280]},
        {"a short part", all.first(6), 40, &groups[3]},
        {"not in a short part", all.first(6), 70, nullptr},
        {"not in a part", all.first(12), 70, nullptr},
        {"back to all", all, 40, &groups[3]},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        in.tags = c.tags;
        // Asked again and again: the first asks may be served otherwise than the later ones.
        for (int k = 0; k < 6; ++k) {
            EXPECT_EQ(in.find(c.code), c.want);
            EXPECT_EQ(in.has(c.code), c.want != nullptr);
        }
    }
}

// A point read from its groups: its Z where it follows the point's Y, else the fallback's Z when
// the record has no Z group at all, else 0.
TEST(DxfValues, APointTakesItsZFromItsGroupsOrTheFallback) {
    using brivok_dxf::Tag;
    struct Case {
        const char* what;
        std::vector<Tag> groups;
        bd::Point3 fallback, want;
    } cases[] = {
        {"z beside", {Tag::real(10, 1), Tag::real(20, 2), Tag::real(30, 3)}, {0, 0, 5}, {1, 2, 3}},
        {"z of 0 beside", {Tag::real(10, 1), Tag::real(20, 2), Tag::real(30, 0)}, {0, 0, 5}, {1, 2, 0}},
        {"no z", {Tag::real(10, 1), Tag::real(20, 2)}, {0, 0, 5}, {1, 2, 5}},
        {"no z, fallback 0", {Tag::real(10, 1), Tag::real(20, 2)}, {7, 7, 0}, {1, 2, 0}},
        {"z elsewhere", {Tag::real(30, 9), Tag::real(10, 1), Tag::real(20, 2), Tag::real(40, 1)}, {0, 0, 5}, {1, 2, 0}},
        {"no point", {Tag::real(40, 1)}, {4, 5, 6}, {4, 5, 6}},
    };
    bi::DxfReader reader;
    const auto rec = std::make_shared<bd::Record>();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const bi::DxfIn in(reader, rec, c.groups);
        const bd::Point3 p = in.point(10, c.fallback);
        EXPECT_EQ(p.x, c.want.x);
        EXPECT_EQ(p.y, c.want.y);
        EXPECT_EQ(p.z, c.want.z);
    }
}

// A linetype element's rotation is radians in DXF as in DWG: it goes across as it is, where it
// was taken for degrees, so a DWG held a ninetieth of a right angle for one and a real DWG's
// right angle came out as 1.5708 turned into radians again.
TEST(DxfValues, ALinetypeElementsRotationStaysInRadians) {
    const double right = 1.5707963267948966, thirty = 0.5235987755982988;
    const std::string groups = fmt::format(
        "  0\r\nSECTION\r\n  2\r\nHEADER\r\n  9\r\n$ACADVER\r\n  1\r\nAC1015\r\n  0\r\nENDSEC\r\n"
        "  0\r\nSECTION\r\n  2\r\nTABLES\r\n  0\r\nTABLE\r\n  2\r\nLTYPE\r\n 70\r\n1\r\n"
        "  0\r\nLTYPE\r\n  5\r\n14\r\n100\r\nAcDbSymbolTableRecord\r\n100\r\nAcDbLinetypeTableRecord\r\n"
        "  2\r\nTURNED\r\n 70\r\n0\r\n  3\r\n\r\n 72\r\n65\r\n 73\r\n2\r\n 40\r\n1.5\r\n"
        " 49\r\n1.0\r\n 74\r\n3\r\n 75\r\n0\r\n 46\r\n1.0\r\n 50\r\n{}\r\n 44\r\n0.0\r\n 45\r\n0.0\r\n  9\r\nA\r\n"
        " 49\r\n-0.5\r\n 74\r\n2\r\n 75\r\n0\r\n 46\r\n1.0\r\n 50\r\n{}\r\n 44\r\n0.0\r\n 45\r\n0.0\r\n  9\r\nB\r\n"
        "  0\r\nENDTAB\r\n  0\r\nENDSEC\r\n  0\r\nEOF\r\n",
        right, thirty);
    auto read = bi::read_dxf(bd::test::bytes_of(groups));
    ASSERT_TRUE(read) << read.error();
    for (bd::Release r : {bd::Release::AC1015, bd::Release::AC1032}) {
        SCOPED_TRACE(std::string(bd::release_code(r)));
        auto back = bd::test::as_dwg_and_back(read->doc, r);
        ASSERT_TRUE(back) << back.error();
        const bd::Record* lt = nullptr;
        for (const auto& o : back->objects)
            if (o->name == "LTYPE" && bi::fv(*o, "name").text() == "TURNED") lt = o.get();
        ASSERT_NE(lt, nullptr);
        const auto& dashes = bi::fv(*lt, "dashes").items();
        ASSERT_EQ(dashes.size(), 2u);
        EXPECT_EQ(dashes[0][5].real(), right);
        EXPECT_EQ(dashes[1][5].real(), thirty);
    }
    auto dwg = bd::native::convert(bd::test::bytes_of(groups), bd::Release::AC1032);
    ASSERT_TRUE(dwg) << dwg.error();
    const std::string text = dxf_text_of(*dwg);
    EXPECT_NE(text.find(fmt::format(" 50\n{}\n 44", right)), std::string::npos);
    EXPECT_NE(text.find(fmt::format(" 50\n{}\n 44", thirty)), std::string::npos);
}

// The xref clip frame goes through DWG: a 0/1 flag (group 290) in the DXF of a 2004 or 2007
// file, the value 0 to 2 (group 280) from 2010 on, as the files of those releases hold it.
TEST(DxfValues, TheXrefClipFrameGoesThroughDwgInItsRelease) {
    struct Case {
        const char* release;
        const char* given;  // the group and value in the DXF given
        const char* back;   // in the DWG's DXF
    };
    for (const Case& c : {Case{"AC1018", "290\r\n1", "290\n1\n"}, Case{"AC1021", "290\r\n1", "290\n1\n"},
                          Case{"AC1021", "290\r\n0", "290\n0\n"}, Case{"AC1024", "280\r\n0", "280\n0\n"},
                          Case{"AC1032", "280\r\n1", "280\n1\n"}}) {
        SCOPED_TRACE(testing::Message() << c.release << " " << c.given);
        const std::string dxf = "  0\r\nSECTION\r\n  2\r\nHEADER\r\n  9\r\n$ACADVER\r\n  1\r\n" + std::string(c.release) +
                                "\r\n  9\r\n$XCLIPFRAME\r\n" + c.given + "\r\n  0\r\nENDSEC\r\n  0\r\nEOF\r\n";
        auto dwg = bd::native::dxf_to_dwg_as(bd::test::bytes_of(dxf), c.release);
        ASSERT_TRUE(dwg) << dwg.error();
        const std::string text = dxf_text_of(*dwg);
        const auto at = text.find("$XCLIPFRAME\n");
        ASSERT_NE(at, std::string::npos);
        std::string rest = text.substr(at + 12, 20);
        std::erase(rest, ' ');
        EXPECT_EQ(rest.substr(0, std::string_view(c.back).size()), c.back) << rest;
    }
}
