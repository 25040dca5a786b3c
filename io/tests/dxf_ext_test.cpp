// The program's own extension data in DXF: xdata framing and keyword lists, dimension-style
// variables, the named JSON payloads and the saved view without external-reference content.
#include <algorithm>
#include <cmath>
#include <limits>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "doc/constraint.hpp"
#include "doc/drawing.hpp"
#include "doc/entity/dimension.hpp"
#include "doc/entity/entity.hpp"
#include "doc/color_json.hpp"
#include "doc/json.hpp"
#include "doc/json_object.hpp"
#include "doc/plot_style.hpp"
#include "io/dxf_ext/dimvars.hpp"
#include "io/dxf_ext/framing.hpp"
#include "io/dxf_ext/keywords.hpp"
#include "io/dxf_ext/payloads.hpp"
#include "io/dxf_read/tables.hpp"
#include "io/front_door.hpp"
#include "io/dxf_xref/saved_view.hpp"
#include "io/tests/dxf_read_support.hpp"
#include "io/tests/dxf_write_support.hpp"

namespace {

using namespace dxf_test;
namespace dx = brivok_io::dxf_ext;
namespace entity = brivok_doc::entity;
using brivok_color::Color;
using brivok_doc::AnnoScale;
using brivok_doc::Drawing;
using brivok_doc::Handle;
using brivok_dxf::Tag;
using brivok_dxf::TagList;
using brivok_geom::Vec3;
using Json = nlohmann::json;

std::string joined(const dx::Chunks& c) {
    std::string s;
    for (const auto& p : c) s += p;
    return s;
}

// Tags as "code text" lines, for comparing whole lists.
std::vector<std::string> show(std::span<const Tag> tags) {
    std::vector<std::string> out;
    for (const Tag& t : tags) out.push_back(std::to_string(t.code) + " " + t.str());
    return out;
}

// ---- Framing ----

TEST(DxfExtFraming, FindsApplicationGroupsAndKeywordLists) {
    const TagList tags = tags_of({{8, "0"},
                                  {1001, "OTHER"},
                                  {1000, "ASSOC"},
                                  {1001, " brivok "},
                                  {1000, "x"},
                                  {1000, "assoc"},
                                  {1002, "{"},
                                  {1002, "{"},
                                  {1000, "p13"},
                                  {1002, "}"},
                                  {1002, "}"},
                                  {1000, "OPEN"},
                                  {1002, "{"},
                                  {1000, "a"},
                                  {1001, "BRIVOK"},
                                  {1000, "LATER"}});
    const auto app = dx::xdata(tags, "BRIVOK");
    ASSERT_EQ(app.size(), 10u);  // up to the next 1001, a second group of the name never looked at
    EXPECT_EQ(show(dx::xdata_list(app, "ASSOC")), (std::vector<std::string>{"1002 {", "1000 p13", "1002 }"}));
    EXPECT_EQ(show(dx::xdata_list(app, "open")), (std::vector<std::string>{"1000 a"}));  // unclosed: to the end
    EXPECT_TRUE(dx::xdata_list(app, "X").empty());      // not followed by a bracket
    EXPECT_TRUE(dx::xdata_list(app, "LATER").empty());  // in the second group
    EXPECT_TRUE(dx::xdata(tags, "NONE").empty());
}

TEST(DxfExtFraming, OwnerPaperViewAndTextLimits) {
    EXPECT_EQ(dx::owner(tags_of({{102, "{ACAD_REACTORS"}, {330, "A"}, {102, "}"}, {330, "1F"}})), "1F");
    EXPECT_EQ(dx::owner(tags_of({{1001, "X"}, {330, "1F"}})), std::nullopt);
    EXPECT_TRUE(dx::is_paper_view(tags_of({{1001, "BRIVOK"}, {1000, " paperview"}})));
    EXPECT_FALSE(dx::is_paper_view(tags_of({{1001, "BRIVOK"}, {1000, "VPFROZEN"}, {1000, "PAPERVIEW"}})));

    const std::string accented = std::string(254, 'a') + "\xC3\xA9";  // 256 bytes, the last character two
    EXPECT_EQ(dx::xdata_str(accented).size(), 254u);
    EXPECT_EQ(dx::xdata_str("abc"), "abc");

    EXPECT_EQ(dx::transparency_to_dxf(0), 0x020000FFu);
    EXPECT_EQ(dx::transparency_from_dxf(dx::transparency_to_dxf(40)), 40);
    EXPECT_EQ(dx::transparency_from_dxf(0x010000FFu), std::nullopt);
}

TEST(DxfExtFraming, JsonChunksRewriteBackslashesAndCutByCharacters) {
    EXPECT_EQ(joined(dx::json_chunks(R"({"name":"A\\B","q":"\""})")), R"({"name":"A\u005cB","q":"\""})");
    EXPECT_TRUE(dx::json_chunks("").empty());
    EXPECT_EQ(dx::json_chunks(std::string(250, 'a')).size(), 1u);
    const auto two = dx::json_chunks(std::string(251, 'a'));
    ASSERT_EQ(two.size(), 2u);
    EXPECT_EQ(two[1], "a");
    std::string wide;
    for (int i = 0; i < 251; ++i) wide += "\xC3\xA9";
    const auto w = dx::json_chunks(wide);
    ASSERT_EQ(w.size(), 2u);
    EXPECT_EQ(w[0].size(), 500u);  // 250 characters, never split

    // Pieces weighted for escaped releases: 240 units per ARRAY group.
    const auto p = dx::weighted_pieces(std::string(1000, 'x'), 240);
    ASSERT_EQ(p.size(), 5u);
    EXPECT_EQ(p[3].size(), 240u);
    EXPECT_EQ(p[4].size(), 40u);
    const auto q = dx::weighted_pieces(std::string(240, 'x') + "\xC3\xA9", 240);
    ASSERT_EQ(q.size(), 2u);
    EXPECT_EQ(q[1], "\xC3\xA9");
}

// ---- Keyword lists ----

TagList record_with(const TagList& list) {
    TagList out{Tag::text(8, "0"), Tag::text(1001, "BRIVOK")};
    out.insert(out.end(), list.begin(), list.end());
    return out;
}

TEST(DxfExtKeywords, AssocLinksRoundTripAndBadLinksAreDropped) {
    using S = entity::AssocSnap;
    const std::vector<entity::DimAssoc> links = {
        {"p13", Handle(0x2A), S::of(S::Tag::End)},
        {"p14", Handle(0x2B), S::on_circle(1.5)},
        {"defpt", Handle(0x2C), S::intersection(Handle(0x2D))},
        {"p15", Handle(0x2E), S::vertex(std::uint64_t{1} << 40)},
    };
    const TagList written = dx::assoc_xdata(links);
    EXPECT_EQ(show(std::span(written).first(7)),
              (std::vector<std::string>{"1000 ASSOC", "1002 {", "1002 {", "1000 p13", "1005 2A", "1070 1", "1002 }"}));
    auto back = dx::read_assoc(record_with(written));
    ASSERT_EQ(back.size(), 4u);
    EXPECT_EQ(back[0], links[0]);
    EXPECT_EQ(back[1], links[1]);
    EXPECT_EQ(back[2], links[2]);
    EXPECT_EQ(back[3].snap.index, 2147483647u);  // written capped

    const Groups bad[] = {
        {{1000, "P13"}, {1005, "2A"}, {1070, "1"}},
        {{1000, "p13"}, {1005, "2A"}, {1070, "7"}},
        {{1000, "p13"}, {1005, "2A"}, {1070, "5"}},
        {{1000, "p13"}, {1005, "2A"}, {1070, "6"}, {1071, "-1"}},
        {{1000, "p13"}, {1005, "zz"}, {1070, "0"}},
        {{1000, "p13"}, {1005, "2A"}, {1070, "4"}},
    };
    for (const Groups& link : bad) {
        Groups g = {{1001, "BRIVOK"}, {1000, "ASSOC"}, {1002, "{"}, {1002, "{"}};
        g.insert(g.end(), link.begin(), link.end());
        g.push_back({1002, "}"});
        g.push_back({1002, "}"});
        EXPECT_TRUE(dx::read_assoc(tags_of(g)).empty()) << text_of(link);
    }
}

TEST(DxfExtKeywords, MarksItems) {
    const auto marks = dx::read_marks(tags_of({{1001, "BRIVOK"}, {1000, "MARKS"}, {1002, "{"},
                                               {1000, "JOGLINE"}, {1010, "1"}, {1020, "2"}, {1030, "3"},
                                               {1000, "BREAK"}, {1010, "1"}, {1020, "1"}, {1030, "0"}, {1040, "0.5"},
                                               {1000, "BREAK"}, {1010, "1"}, {1020, "1"}, {1030, "0"}, {1040, "0"}, {1070, "1"},
                                               {1000, "BREAK"}, {1010, "2"}, {1020, "2"}, {1030, "0"}, {1040, "2"}, {1070, "1"},
                                               {1000, "INSPECT"}, {1070, "3"}, {1000, "a"}, {1000, "b"},
                                               {1000, "INSPECT"}, {1070, "1"}, {1000, " L "}, {1000, "R"},
                                               {1002, "}"}}));
    ASSERT_TRUE(marks.jogLine);
    EXPECT_EQ(*marks.jogLine, Vec3(1, 2, 3));
    ASSERT_EQ(marks.breaks.size(), 2u);
    EXPECT_FALSE(marks.breaks[0].automatic);
    EXPECT_TRUE(marks.breaks[1].automatic);
    ASSERT_TRUE(marks.inspect);
    EXPECT_EQ(marks.inspect->shape, 1);
    EXPECT_EQ(marks.inspect->label, " L ");

    entity::DimMarks many;
    many.breaks.resize(600, entity::DimBreak{Vec3(0, 0, 0), 1.0, false});
    EXPECT_EQ(dx::read_marks(record_with(dx::marks_xdata(many))).breaks.size(), 512u);
    EXPECT_TRUE(dx::marks_xdata(entity::DimMarks{}).empty());
}

TEST(DxfExtKeywords, InspectionTextsOfFullLengthRoundTrip) {
    // 256 characters (the most a label or rate holds) do not fit one 255-byte text group.
    std::string euros;
    for (int k = 0; k < 256; ++k) euros += "\u20ac";
    const std::string letters(251, 'x');
    entity::DimMarks m;
    m.inspect = entity::Inspection{2, euros, letters + "BREAK"};
    m.jogLine = Vec3(1, 2, 0);
    const TagList written = dx::marks_xdata(m);
    for (const Tag& t : written) EXPECT_LE(t.str().size(), 255u);
    const auto back = dx::read_marks(record_with(written));
    ASSERT_TRUE(back.inspect);
    EXPECT_EQ(back.inspect->shape, 2);
    EXPECT_EQ(back.inspect->label, euros);
    EXPECT_EQ(back.inspect->rate, letters + "BREAK");
    EXPECT_EQ(back.jogLine, m.jogLine);

    // An empty label beside a long rate; short texts keep their one-group form.
    const std::string ys(256, 'y');
    m.inspect = entity::Inspection{0, "", ys};
    EXPECT_EQ(dx::read_marks(record_with(dx::marks_xdata(m))).inspect->rate, ys);
    m.inspect = entity::Inspection{1, "L", "R"};
    const std::vector<std::string> shown = show(dx::marks_xdata(m));
    EXPECT_NE(std::find(shown.begin(), shown.end(), "1000 L"), shown.end());
    EXPECT_EQ(dx::read_marks(record_with(dx::marks_xdata(m))).inspect->rate, "R");
}

TEST(DxfExtKeywords, ArcLengthFrozenLayersAndLayerColors) {
    EXPECT_EQ(dx::read_arclen(tags_of({{1001, "BRIVOK"}, {1000, "ARCLEN"}, {1002, "{"}, {1010, "1"}, {1020, "2"}, {1002, "}"}})),
              Vec3(1, 2, 0));
    EXPECT_EQ(dx::read_arclen(record_with(dx::arclen_xdata(Vec3(1, 2, 3)))), Vec3(1, 2, 3));
    EXPECT_EQ(dx::read_frozen(record_with(dx::frozen_xdata({"A", " b "}))), (std::vector<std::string>{"A", " b "}));

    const TagList colors = dx::layer_colors_xdata({{"L1", Color::index(42)}});
    EXPECT_EQ(show(colors)[3], "1000 " + Color::index(42).name());
    EXPECT_EQ(dx::read_layer_colors(record_with(colors)), (brivok_color::LayerColors{{"L1", Color::index(42)}}));
    // Three texts give one pair; an empty colour text drops its pair.
    const auto odd = dx::read_layer_colors(tags_of({{1001, "BRIVOK"}, {1000, "VPCOLORS"}, {1002, "{"}, {1000, "A"},
                                                    {1000, Color::index(3).name()}, {1000, "B"}, {1002, "}"}}));
    EXPECT_EQ(odd.size(), 1u);
}

TEST(DxfExtKeywords, ArrayParametersRoundTripWithBackslashes) {
    brivok_doc::ArrayParams a{std::string("B\\lock"), brivok_doc::RectArray{3, 2, 10, 5, 0.0, 0.0}, 1, 0.0, {}, std::nullopt};
    const TagList written = dx::array_xdata(a);
    ASSERT_FALSE(written.empty());
    bool escaped = false;
    for (const Tag& t : written) escaped = escaped || t.str().find("\\u005c") != std::string::npos;
    EXPECT_TRUE(escaped);
    const auto back = dx::read_array(record_with(written));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->source, "B\\lock");

    a.source = " ";  // not valid: not written, since the reader would drop it
    EXPECT_TRUE(dx::array_xdata(a).empty());
}

// The longest replaced list the commands keep (ArrayParams::fits_a_file) is written whole and
// read back, with names that escape and weigh more than plain text.
TEST(DxfExtKeywords, ArrayParametersThatFitAFileRoundTrip) {
    brivok_doc::ArrayParams a{std::string("*U1"), brivok_doc::RectArray{200, 200, 10, 5, 0.0, 0.0}, 1, 0.0, {}, std::nullopt};
    const std::string names[] = {"*U2", "*U\"3", "*U\u00e9", "*U\\4"};
    std::vector<brivok_doc::ReplacedItem> all;
    for (std::uint32_t n = 0; n < 100'000; ++n) all.push_back({n % 200, n / 200, 0, names[n % 4]});
    auto fits = [&](std::size_t k) {
        a.replaced.assign(all.begin(), all.begin() + static_cast<std::ptrdiff_t>(k));
        return a.fits_a_file();
    };
    std::size_t lo = 0;
    std::size_t hi = all.size();  // lo fits, hi does not
    ASSERT_FALSE(fits(hi));
    while (hi - lo > 1) {
        const std::size_t mid = lo + (hi - lo) / 2;
        (fits(mid) ? lo : hi) = mid;
    }
    ASSERT_TRUE(fits(lo));
    ASSERT_GT(lo, 1000u);
    const TagList written = dx::array_xdata(a);
    ASSERT_FALSE(written.empty());
    const auto back = dx::read_array(record_with(written));
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, a);
}

// ---- Dimension-style variables ----

TEST(DxfExtDimVars, DecodeTable) {
    const dx::HandleMaps none;
    auto dec = [&](dx::VarKind k, Groups g) { return dx::decode(k, tags_of(g)[0], none); };
    using K = dx::VarKind;
    EXPECT_EQ(dec(K::Colour, {{1070, "256"}}), brivok_doc::json::to_value(Color::by_layer()));
    EXPECT_EQ(dec(K::Colour, {{1070, "0"}}), brivok_doc::json::to_value(Color::by_block()));
    EXPECT_EQ(dec(K::Colour, {{1070, "-1"}}), brivok_doc::json::to_value(Color::by_layer()));
    EXPECT_EQ(dec(K::Colour, {{1071, "70000"}}), std::nullopt);
    EXPECT_EQ(dec(K::Separator, {{1070, "44"}}), Json(","));
    EXPECT_EQ(dec(K::Separator, {{1070, "10"}}), std::nullopt);
    EXPECT_EQ(dec(K::Angle, {{1040, "0.7853981633974483"}}), Json(45.0));
    EXPECT_EQ(dec(K::ArrowBlock, {{1005, "0"}}), Json(""));
    EXPECT_EQ(dec(K::TextStyle, {{1005, "1F"}}), std::nullopt);

    const dx::Resolvers names;
    auto sep = dx::encode(K::Separator, Json(","), names);
    ASSERT_TRUE(sep);
    EXPECT_EQ(sep->integer, 44);
    auto jog = dx::encode(K::Angle, Json(45), names);
    ASSERT_TRUE(jog);
    EXPECT_EQ(jog->real, 0.7853981633974483);
    EXPECT_EQ(dx::encode(K::Integer, Json(2.5), names), std::nullopt);
    EXPECT_EQ(dx::encode(K::ArrowBlock, Json(" "), names), brivok_io::dxf_write::DimVal::of_handle("0"));
    EXPECT_EQ(dx::encode(K::ArrowBlock, Json(" . "), names), brivok_io::dxf_write::DimVal::of_handle("0"));
    EXPECT_EQ(dx::encode(K::ArrowBlock, Json("NoSuchBlock"), names), std::nullopt);
    EXPECT_EQ(dx::encode(K::Linetype, Json(" "), names), std::nullopt);
}

// The overrides as a save writes them, read back through the DSTYLE list.
TEST(DxfExtDimVars, OverrideListsWriteAndRead) {
    entity::Dimension dim;
    dim.kind = entity::DimKind::linear(0.0);
    dim.defpt = {10, 3, 0};
    dim.p14 = {10, 0, 0};
    dim.style = "Standard";
    dim.overrides = brivok_doc::json::Object(Json{{"decimalSeparator", ","}, {"arrowBlock1", ""}, {"decimals", 70000}});
    Drawing d;
    brivok_io::test::add_model(d, brivok_io::test::make(0x300, entity::EntityKind(dim)));
    const TagList file = brivok_io::test::write_tags(d);
    const auto dims = brivok_io::test::records_of(brivok_io::test::section(file, "ENTITIES"), "DIMENSION");
    ASSERT_EQ(dims.size(), 1u);
    const auto app = std::ranges::find_if(dims[0].tags, [](const Tag& t) { return t.code == 1001; });
    ASSERT_NE(app, dims[0].tags.end());
    const TagList x(app, dims[0].tags.end());
    // decimals 70000 is clamped by the style or left out; either way no pair outside 16 bits.
    const auto s = show(x);
    ASSERT_GE(s.size(), 4u);
    EXPECT_EQ(s[0], "1001 ACAD");
    EXPECT_EQ(s[1], "1000 DSTYLE");
    const std::vector<std::string> tail(s.end() - 3, s.end());
    EXPECT_EQ(tail, (std::vector<std::string>{"1070 173", "1070 1", "1002 }"}));
    for (std::size_t i = 0; i + 1 < s.size(); ++i)
        if (s[i] == "1070 278") {
            EXPECT_EQ(s[i + 1], "1070 44");
        }

    const Json back = dx::read_dstyle(x, dx::HandleMaps{});
    EXPECT_EQ(back.at("decimalSeparator"), ",");
    EXPECT_EQ(back.at("arrowBlock1"), "");
    EXPECT_FALSE(back.contains("173"));

    // A code at the very end without a value, and code 173, are passed over.
    const Json tail_only = dx::read_dimvar_list(tags_of({{1070, "173"}, {1070, "1"}, {1070, "278"}}), dx::HandleMaps{});
    EXPECT_TRUE(tail_only.empty());
}

TEST(DxfExtDimVars, DimstyleRecordTakesDimvarsOverItsGroup) {
    const TagList rec = tags_of({{2, "S"}, {50, "0.1"}, {1001, "BRIVOK"}, {1000, "DIMVARS"}, {1002, "{"},
                                 {1070, "50"}, {1040, "0.5235987755982988"}, {1002, "}"}});
    EXPECT_EQ(dx::read_dimstyle_fields(rec, dx::HandleMaps{}).at("jogAngle"), Json(30.0));
}

// A file's whole number outside its variable's values reads as the drawing shows it, in a
// DIMSTYLE record and in a dimension's override list alike: kept, not dropped for the default.
TEST(DxfExtDimVars, ValuesOutsideTheirSetReadAsDrawn) {
    struct Case {
        const char* code;
        const char* value;
        const char* field;
        Json want;
    };
    const Case cases[] = {
        {"271", "9", "decimals", Json(8)},     {"179", "12", "angularDecimals", Json(8)},
        {"77", "7", "textAbove", Json(1)},     {"277", "0", "linearUnit", Json(2)},
        {"276", "5", "fractionFormat", Json(0)}, {"289", "9", "fit", Json(3)},
        {"371", "300", "dimLineweight", Json(211)}, {"271", "3", "decimals", Json(3)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.field) + " " + c.value);
        const TagList rec = tags_of({{2, "S"}, {std::stoi(c.code), c.value}});
        EXPECT_EQ(dx::read_dimstyle_fields(rec, dx::HandleMaps{}).at(c.field), c.want);
        const Json list = dx::read_dimvar_list(tags_of({{1070, c.code}, {1070, c.value}}), dx::HandleMaps{});
        ASSERT_TRUE(list.contains(c.field));
        EXPECT_EQ(list.at(c.field), c.want);
    }
}

TEST(DxfExtDimVars, ArrowBlockNames) {
    auto name = [](std::string_view n) {
        auto r = dx::arrow_block_name(n);
        return r ? r->first : std::string("<none>");
    };
    EXPECT_EQ(name("Dot"), "_Dot");
    EXPECT_EQ(name("_DOT"), "_DOT");
    EXPECT_EQ(name("_Dot Small"), "_DotSmall");
    EXPECT_EQ(name("filled"), "_ClosedFilled");
    EXPECT_EQ(name("no such arrow"), "<none>");
    EXPECT_EQ(name("  "), "<none>");
    EXPECT_TRUE(dx::is_standard_arrow("_closedfilled"));
    EXPECT_FALSE(dx::is_standard_arrow(" _Dot"));
    EXPECT_FALSE(dx::is_standard_arrow(""));
}

// The reader takes these lists from the records it reads.
TEST(DxfExtDimVars, ReaderTakesStyleVariablesAndDimensionData) {
    namespace dr = brivok_io::dxf_read;
    Drawing d = Drawing::new_imperial();
    dr::Rx rx;
    const TagList tables = tags_of({{0, "DIMSTYLE"}, {105, "40"}, {2, "S"}, {50, "0.1"}, {1001, "BRIVOK"},
                                    {1000, "DIMVARS"}, {1002, "{"}, {1070, "50"}, {1040, "0.5235987755982988"}, {1002, "}"}});
    dr::tables(tables, d, rx);
    ASSERT_NE(d.dim_style("S"), nullptr);
    EXPECT_DOUBLE_EQ(d.dim_style("S")->jogAngle, 30.0);

    const Drawing r = read_ok(file({section(
        "ENTITIES", {{0, "DIMENSION"}, {5, "2A"}, {8, "0"}, {100, "AcDbDimension"}, {10, "0"}, {20, "0"}, {30, "0"},
                     {70, "0"}, {100, "AcDbAlignedDimension"}, {13, "0"}, {23, "0"}, {33, "0"}, {14, "10"}, {24, "0"},
                     {34, "0"}, {1001, "ACAD"}, {1000, "DSTYLE"}, {1002, "{"}, {1070, "278"}, {1070, "44"},
                     {1002, "}"}, {1001, "BRIVOK"}, {1000, "ARCLEN"}, {1002, "{"}, {1010, "5"}, {1020, "6"},
                     {1002, "}"}})}));
    const auto ents = all(r.model);
    ASSERT_EQ(ents.size(), 1u);
    const auto* dim = ents[0]->kind.get_if<entity::EntityKind::Type::Dimension>();
    ASSERT_NE(dim, nullptr);
    EXPECT_EQ(dim->overrides.value().at("decimalSeparator"), ",");
    EXPECT_EQ(dim->kind.tag, entity::DimKind::Tag::ArcLength);
    EXPECT_EQ(dim->p15, Vec3(5, 6, 0));
}

// The newer variables of a dimension style travel in DIMVARS only, and come back.
TEST(DxfExtDimVars, StyleJogAngleRoundTrip) {
    Drawing d = Drawing::new_metric();
    ASSERT_FALSE(d.dim_styles.empty());
    auto dimstyle_text = [](const Drawing& drawing) {
        auto bytes = brivok_io::write_with(drawing, "s.dxf", {});
        EXPECT_TRUE(bytes);
        return bytes ? *bytes : std::string();
    };
    EXPECT_EQ(dimstyle_text(d).find("DIMVARS"), std::string::npos);

    d.dim_styles[0].jogAngle = 30.0;
    const std::string bytes = dimstyle_text(d);
    const auto tags = brivok_dxf::parse_ascii_with_limit(bytes, 100'000'000);
    ASSERT_TRUE(tags);
    const auto s = show(*tags);
    const auto at = std::find(s.begin(), s.end(), "1000 DIMVARS");
    ASSERT_LT(at + 5, s.end());
    EXPECT_EQ(std::vector<std::string>(at, at + 5),
              (std::vector<std::string>{"1000 DIMVARS", "1002 {", "1070 50", "1040 0.5235987755982988", "1002 }"}));
    auto back = brivok_io::read(bytes, "s.dxf");
    ASSERT_TRUE(back);
    const auto* style = back->dim_style(d.dim_styles[0].name);
    ASSERT_NE(style, nullptr);
    EXPECT_DOUBLE_EQ(style->jogAngle, 30.0);
}

// ---- Named payloads ----

TEST(DxfExtPayloads, ConstraintsWrittenOnlyWhenThereIsSomething) {
    Drawing d = Drawing::bare();
    EXPECT_EQ(dx::constraint_chunks(d), std::nullopt);

    brivok_doc::constraint::Parametric p;
    p.parameters.push_back({"d1", "10", ""});
    d.parametric = std::make_shared<const brivok_doc::constraint::Parametric>(p);
    const auto c = dx::constraint_chunks(d);
    ASSERT_TRUE(c);
    EXPECT_EQ(joined(*c).rfind(R"({"version":1,"constraints":[],"parametric":{)", 0), 0u);
    const auto back = dx::parse_constraints(joined(*c));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->parametric, p);

    for (auto change : {+[](brivok_doc::constraint::ParametricSettings& s) { s.barTransparency = 51; },
                        +[](brivok_doc::constraint::ParametricSettings& s) { s.distanceTolerance = std::nextafter(0.05, 1.0); },
                        +[](brivok_doc::constraint::ParametricSettings& s) { std::swap(s.autoTypes[0], s.autoTypes[1]); }}) {
        brivok_doc::constraint::Parametric q;
        change(q.settings);
        d.parametric = std::make_shared<const brivok_doc::constraint::Parametric>(q);
        EXPECT_TRUE(dx::constraint_chunks(d));
    }

    // Installing: a payload without members gives an empty list and the default record.
    Drawing e = Drawing::bare();
    e.parametric = std::make_shared<const brivok_doc::constraint::Parametric>(p);
    dx::install_constraints(R"({"version":1})", e);
    EXPECT_TRUE(e.constraints.empty());
    EXPECT_TRUE(!e.parametric || *e.parametric == brivok_doc::constraint::Parametric{});
}

TEST(DxfExtPayloads, BadPayloadsAreIgnored) {
    for (std::string_view text : {R"({"version":2,"states":[]})", R"({"version":"1","states":[]})",
                                  R"({"version":1,"states":[]} x)", R"({"version":1,"version":1})",
                                  R"({"states":[]})", R"([[[[1]]]])", ""}) {
        EXPECT_EQ(dx::parse_layer_states(text), std::nullopt) << text;
    }
    EXPECT_TRUE(dx::parse_layer_states(R"( {"other":[1,{"a":2}],"version":1} )"));
    EXPECT_TRUE(dx::parse_layer_states(R"([1,[]])"));  // the array form

    std::string deep = R"({"version":1,"x":)" + std::string(300, '[') + std::string(300, ']') + "}";
    EXPECT_EQ(dx::parse_layer_states(deep), std::nullopt);
}

// The variables commands keep beyond the file's groups go as one payload and come back in
// their kinds; names outside the kept list, values of no header kind and values outside a
// variable's values are not taken as they stand.
TEST(DxfExtPayloads, KeptVariablesRoundTrip) {
    using brivok_doc::header::HVal;
    Drawing d = Drawing::bare();
    EXPECT_EQ(dx::variable_chunks(d), std::nullopt);
    d.header.set_i64("TRIMMODE", 0);
    d.header.set_f64("CIRCLERAD", 2.0);
    d.header.set_str("HPNAME", "A\\B \"x\"");
    d.header.set("HPORIGIN", HVal::point({1, 2, 3}));
    d.header.set_f64("OFFSETDIST", std::numeric_limits<double>::infinity());  // not kept
    d.header.set_i64("LUNITS", 4);                                           // a group of its own
    const auto c = dx::variable_chunks(d);
    ASSERT_TRUE(c);
    const auto back = dx::parse_variables(joined(*c));
    ASSERT_TRUE(back);
    const std::vector<std::pair<std::string, HVal>> want = {
        {"CIRCLERAD", HVal::real(2.0)}, {"HPNAME", HVal::text("A\\B \"x\"")},
        {"HPORIGIN", HVal::point({1, 2, 3})}, {"TRIMMODE", HVal::integer(0)}};
    EXPECT_EQ(*back, want);

    Drawing r = Drawing::bare();
    dx::install_variables(R"({"version":1,"vars":{"ACADVER":"AC1009","HPSCALE":0.0,"POLYSIDES":[1],"TEXTFILL":0}})", r);
    EXPECT_EQ(r.header.get("ACADVER"), nullptr);
    EXPECT_EQ(r.header.get("POLYSIDES"), nullptr);
    EXPECT_EQ(r.header.f64("HPSCALE", 0.0), 1.0);
    EXPECT_EQ(r.header.i64("TEXTFILL", 1), 0);
    EXPECT_EQ(dx::parse_variables(R"({"version":2,"vars":{}})"), std::nullopt);
}

TEST(DxfExtPayloads, LayerStatesRoundTripWithBackslashesAndLimits) {
    Drawing d = Drawing::bare();
    EXPECT_EQ(dx::layer_state_chunks(d), std::nullopt);
    brivok_doc::tables::LayerState s;
    s.name = "S";
    s.layers.emplace_back();
    s.layers.back().name = "A\\B";
    d.layer_states.push_back(s);
    const auto c = dx::layer_state_chunks(d);
    ASSERT_TRUE(c);
    const std::string text = joined(*c);
    EXPECT_EQ(text.rfind(R"({"version":1,"states":[)", 0), 0u);
    EXPECT_NE(text.find(R"(A\u005cB)"), std::string::npos);
    for (std::size_t i = 0; i + 1 < c->size(); ++i) EXPECT_EQ((*c)[i].size(), 250u);
    const auto back = dx::parse_layer_states(text);
    ASSERT_TRUE(back);
    ASSERT_EQ(back->size(), 1u);
    EXPECT_EQ((*back)[0].layers.at(0).name, "A\\B");

    auto many = [](std::size_t n) {
        std::string t = R"({"version":1,"states":[)";
        for (std::size_t i = 0; i < n; ++i) t += std::string(i ? "," : "") + R"({"name":"s","layers":[]})";
        return t + "]}";
    };
    EXPECT_TRUE(dx::parse_layer_states(many(100'000)));
    EXPECT_EQ(dx::parse_layer_states(many(100'001)), std::nullopt);
}

TEST(DxfExtPayloads, PlotStylesAreSanitisedAndBlankNamesDropped) {
    using brivok_doc::plotstyle::PlotStyleTable;
    auto named = [](std::string name) {
        return brivok_base::json::to_text(PlotStyleTable::named(std::move(name), "", {}));
    };
    const std::string text = R"({"version":1,"tables":[)" + named("  ") + "," + named(" a.stb ") + "]}";
    const auto back = dx::parse_plot_styles(text);
    ASSERT_TRUE(back);
    ASSERT_EQ(back->size(), 1u);
    EXPECT_EQ((*back)[0].name, "a.stb");

    std::string many = R"({"version":1,"tables":[)";
    for (int i = 0; i < 1001; ++i) many += std::string(i ? "," : "") + named("t");
    EXPECT_EQ(dx::parse_plot_styles(many + "]}"), std::nullopt);

    Drawing d = Drawing::bare();
    EXPECT_EQ(dx::plot_style_chunks(d), std::nullopt);
    d.plot_style_tables.push_back(std::make_shared<const PlotStyleTable>(PlotStyleTable::named("n.stb", "", {})));
    const auto c = dx::plot_style_chunks(d);
    ASSERT_TRUE(c);
    Drawing e = Drawing::bare();
    dx::install_plot_styles(joined(*c), e);
    ASSERT_EQ(e.plot_style_tables.size(), 1u);
    EXPECT_EQ(*e.plot_style_tables[0], *d.plot_style_tables[0]);
}

entity::Entity text_entity(std::uint64_t h, std::vector<AnnoScale> scales) {
    entity::Entity e{Handle(h), entity::Common{}, entity::EntityKind(entity::Text{})};
    e.common.annoScales = std::move(scales);
    return e;
}

TEST(DxfExtPayloads, AnnotationStateWrittenAndInstalled) {
    Drawing d = Drawing::bare();
    d.header.set("CANNOSCALE", brivok_doc::header::HVal::text("1:1"));
    d.header.set("ANNOALLVISIBLE", brivok_doc::header::HVal::integer(1));
    EXPECT_EQ(dx::anno_chunks(d), std::nullopt);
    d.header.set("CANNOSCALE", brivok_doc::header::HVal::text(" 1:1"));
    EXPECT_TRUE(dx::anno_chunks(d));
    d.header.set("CANNOSCALE", brivok_doc::header::HVal::text("1:1"));

    const AnnoScale half{"1:2", 1.0, 2.0};
    ASSERT_TRUE(d.model.push(text_entity(0x40, {half})));
    auto block = std::make_shared<brivok_doc::tables::Block>("B");
    ASSERT_TRUE(block->entities.push(text_entity(0x41, {half})));
    d.blocks.emplace("B", block);
    ASSERT_TRUE(d.model.push(entity::Entity{Handle(0x42), entity::Common{}, entity::EntityKind(entity::Line{})}));

    const auto c = dx::anno_chunks(d);
    ASSERT_TRUE(c);
    const auto p = dx::parse_anno(joined(*c));
    ASSERT_TRUE(p);
    ASSERT_EQ(p->objects.size(), 2u);  // the block's text too
    EXPECT_EQ(p->objects[0].handle, "40");
    EXPECT_EQ(p->objects[1].handle, "41");

    // Installing into a drawing whose entities have no scales.
    Drawing e = Drawing::bare();
    ASSERT_TRUE(e.model.push(text_entity(0x40, {})));
    auto eb = std::make_shared<brivok_doc::tables::Block>("B");
    ASSERT_TRUE(eb->entities.push(text_entity(0x41, {})));
    e.blocks.emplace("B", eb);
    ASSERT_TRUE(e.model.push(entity::Entity{Handle(0x42), entity::Common{}, entity::EntityKind(entity::Line{})}));
    dx::AnnoPayload q = *p;
    q.cannoscale = std::string(255, ' ') ;
    q.annoallvisible = 5;
    q.blocks = {"b"};
    q.objects.push_back({"42", {half}});
    q.objects.push_back({"zz", {half}});
    dx::apply_anno(e, q);
    EXPECT_EQ(e.header.get("CANNOSCALE"), nullptr);  // blanks only: left alone
    EXPECT_EQ(e.header.get("ANNOALLVISIBLE")->as_i64(), 1);
    EXPECT_TRUE(e.block("B")->annotative);
    EXPECT_EQ(e.entity(Handle(0x40))->common.annoScales, std::vector<AnnoScale>{half});
    EXPECT_EQ(e.block("B")->entities.get(Handle(0x41))->common.annoScales, std::vector<AnnoScale>{half});
    EXPECT_TRUE(e.entity(Handle(0x42))->common.annoScales.empty());  // a line takes no scales

    // Invalid scales clear the list; repeated names keep the first; at most 1000.
    dx::AnnoPayload r;
    std::vector<AnnoScale> scales = {{"1:2", 1, 2}, {"1:2", 1, 3}, {" ", 1, 1}, {"x", 0, 1}};
    for (int i = 0; i < 1200; ++i) scales.push_back({"s" + std::to_string(i), 1, 1});
    r.objects.push_back({"40", scales});
    dx::apply_anno(e, r);
    const auto& got = e.entity(Handle(0x40))->common.annoScales;
    ASSERT_EQ(got.size(), 1000u);
    EXPECT_EQ(got[0], (AnnoScale{"1:2", 1, 2}));
    r.objects = {{"40", {{"x", 0, 1}}}};
    dx::apply_anno(e, r);
    EXPECT_TRUE(e.entity(Handle(0x40))->common.annoScales.empty());

    EXPECT_EQ(dx::parse_anno(R"({"version":1,"cannoscale":null,"annoallvisible":null})")->cannoscale, std::nullopt);
    EXPECT_EQ(dx::parse_anno(R"({"version":1,"blocks":null})"), std::nullopt);
}

// ---- Saved view ----

TEST(DxfXrefSavedView, LeavesReferenceContentOut) {
    Drawing d = Drawing::bare();
    EXPECT_EQ(brivok_io::dxf_xref::saved_view(d), std::nullopt);

    brivok_doc::tables::Layer own, dep;
    own.name = "WALLS";
    dep.name = "REF|WALLS";
    d.layers = {own, dep};
    auto xref = std::make_shared<brivok_doc::tables::Block>("REF");
    xref->xrefPath = "ref.dxf";
    xref->xrefStatus = 1;  // loaded: opening the drawing loads its symbols again
    ASSERT_TRUE(xref->entities.push(entity::Entity{Handle(0x50), entity::Common{}, entity::EntityKind(entity::Line{})}));
    d.blocks.emplace("REF", xref);
    auto empty_xref = std::make_shared<brivok_doc::tables::Block>("OTHER");
    empty_xref->xrefPath = "other.dxf";
    d.blocks.emplace("OTHER", empty_xref);
    d.blocks.emplace("REF|INNER", std::make_shared<brivok_doc::tables::Block>("REF|INNER"));
    entity::Entity host{Handle(0x60), entity::Common{}, entity::EntityKind(entity::Line{})};
    host.common.layer = "REF|WALLS";
    ASSERT_TRUE(d.model.push(std::move(host)));

    const auto v = brivok_io::dxf_xref::saved_view(d);
    ASSERT_TRUE(v);
    ASSERT_EQ(v->layers.size(), 1u);
    EXPECT_EQ(v->layers[0].name, "WALLS");
    EXPECT_FALSE(v->blocks.contains("REF|INNER"));
    ASSERT_TRUE(v->blocks.contains("REF"));
    EXPECT_TRUE(v->block("REF")->entities.empty());
    EXPECT_EQ(v->block("REF")->xrefPath, "ref.dxf");
    EXPECT_EQ(v->block("OTHER"), empty_xref);  // nothing to empty: the same block
    EXPECT_TRUE(v->model.contains(Handle(0x60)));
    EXPECT_EQ(d.block("REF")->entities.len(), 1u);  // the drawing itself unchanged

    Drawing t = Drawing::bare();
    brivok_doc::tables::TableStyle ts;
    ts.name = "REF|Grid";
    t.table_styles.push_back(ts);
    t.blocks.emplace("REF", xref);
    EXPECT_TRUE(brivok_io::dxf_xref::saved_view(t));
}

// The symbols of a reference that is not loaded (its file not found, unloaded, never loaded since
// the drawing was read) exist only in the drawing: they are written, its blocks too; so are
// symbols with a bar whose prefix names no reference.
TEST(DxfXrefSavedView, KeepsTheSymbolsOfReferencesNotLoaded) {
    for (const std::uint8_t status : {0, 2, 3, 4}) {
        SCOPED_TRACE(static_cast<int>(status));
        Drawing d = Drawing::bare();
        auto xref = std::make_shared<brivok_doc::tables::Block>("REF");
        xref->xrefPath = "missing.dxf";
        xref->xrefStatus = status;
        d.blocks.emplace("REF", xref);
        d.blocks.emplace("REF|INNER", std::make_shared<brivok_doc::tables::Block>("REF|INNER"));
        brivok_doc::tables::Layer dep("ref|WALLS"), orphan("GONE|WALLS");
        d.layers.push_back(dep);
        d.layers.push_back(orphan);
        brivok_doc::tables::Linetype dashed;
        dashed.name = "REF|DASHED";
        d.linetypes.push_back(dashed);
        EXPECT_EQ(brivok_io::dxf_xref::saved_view(d), std::nullopt);
    }
}

}  // namespace
