// Single entity records: dispatch, common properties, object coordinates, curves, texts.
#include "io/dxf_read/entity.hpp"

#include <cmath>

#include <gtest/gtest.h>

#include "io/dxf_read/mtext_dxf.hpp"
#include "io/tests/dxf_read_support.hpp"

namespace {

using namespace dxf_test;
namespace dr = brivok_io::dxf_read;
namespace entity = brivok_doc::entity;
using brivok_color::Color;
using brivok_geom::Vec2;
using brivok_geom::Vec3;
using Type = entity::EntityKind::Type;
using brivok_geom::kPi;

// The record of one entity: the groups after its group 0.
dr::Read read(std::string type, const Groups& groups) {
    // Static, so that the tag list is still there after the return. The next call overwrites it,
    // so a result has to be used up, or copied with as, before read is called again.
    static brivok_dxf::TagList keep;  // the views of the result do not outlive it
    keep = tags_of(groups);
    auto r = dr::read_entity(type, keep);
    EXPECT_TRUE(r);
    // A failed read has been reported above; an empty LINE takes its place so that the test can go
    // on.
    return r ? std::move(*r) : dr::Read{entity::Common{}, entity::EntityKind(entity::Line{})};
}

// The record of the kind K (a copy, so that it may outlive the read).
template <Type K>
auto as(const dr::Read& r) {
    const auto* p = r.kind.get_if<K>();
    EXPECT_NE(p, nullptr) << "kind " << r.kind.tag();
    // Returned by value, which lets callers bind the record to a const reference after the
    // temporary read is gone. A wrong kind is reported and gives a default record, so no null
    // pointer is followed.
    return p ? *p : typename entity::EntityKind::Record<K>{};
}

void near(Vec3 a, Vec3 b) {
    EXPECT_NEAR(a.x, b.x, 1e-12);
    EXPECT_NEAR(a.y, b.y, 1e-12);
    EXPECT_NEAR(a.z, b.z, 1e-12);
}

TEST(DxfReadEntity, CommonProperties) {
    const entity::Common none = read("LINE", {}).common;
    EXPECT_EQ(none, entity::Common{});

    // Group 420 holds a true colour and wins over 62: 16711680 is FF0000 in hex, red 255. A
    // negative 62 turns into by layer, and 65536 gives by block, as 0 does.
    struct ColorCase {
        Groups g;
        Color want;
    } colors[] = {
        {{{62, "256"}}, Color::by_layer()},   {{{62, "0"}}, Color::by_block()},
        {{{62, "7"}}, Color::index(7)},       {{{62, "-7"}}, Color::by_layer()},
        {{{62, "65536"}}, Color::by_block()}, {{{420, "16711680"}, {62, "3"}}, Color::true_color({255, 0, 0})},
    };
    for (const auto& c : colors) EXPECT_EQ(read("LINE", c.g).common.color, c.want);

    // 211 is taken as it stands, while 212, one more, falls back to by layer.
    EXPECT_EQ(read("LINE", {{370, "211"}}).common.lineweight, entity::Lineweight::mm100(211));
    EXPECT_EQ(read("LINE", {{370, "212"}}).common.lineweight, entity::Lineweight::by_layer());
    EXPECT_EQ(read("LINE", {{370, "-3"}}).common.lineweight, entity::Lineweight::default_weight());
    // The top byte tells the kind and the low byte the opacity. 020000FF has 255, fully opaque, so
    // 0 percent; 02000000 has 0 and is held at 90 percent; 01000000 is by block, and 127 has an
    // empty top byte, so by layer.
    EXPECT_EQ(read("LINE", {{440, "33554687"}}).common.transparency, entity::Transparency::percent(0));  // 0x020000FF
    EXPECT_EQ(read("LINE", {{440, "33554432"}}).common.transparency, entity::Transparency::percent(90));
    EXPECT_EQ(read("LINE", {{440, "16777216"}}).common.transparency, entity::Transparency::by_block());
    EXPECT_EQ(read("LINE", {{440, "127"}}).common.transparency, entity::Transparency::by_layer());
    EXPECT_EQ(read("LINE", {{48, "0"}}).common.ltscale, 1.0);
    EXPECT_EQ(read("LINE", {{48, "-2"}}).common.ltscale, 1.0);
    EXPECT_EQ(read("LINE", {{8, "A"}, {8, "B"}}).common.layer, "A");
    EXPECT_FALSE(read("LINE", {{60, "1"}}).common.visible);
    // A 230 that is no number reads as 0 and gives a zero extrusion, not an error. A TEXT with
    // such a group, further on, keeps its coordinates unmirrored.
    EXPECT_EQ(read("LINE", {{230, "x"}}).common.extrusion, Vec3(0, 0, 0));
    EXPECT_EQ(read("LINE", {{39, "2.5"}}).common.thickness, 2.5);
}

TEST(DxfReadEntity, CommonGroupsComeFromTheEntitySubclassOnly) {
    // An MTEXT's column width is a group 48 of its own subclass, not the linetype scale.
    const entity::Common c = read("MTEXT", {{100, "AcDbEntity"},
                                            {8, "L"},
                                            {100, "AcDbMText"},
                                            {10, "0"},
                                            {20, "0"},
                                            {1, "a"},
                                            {75, "2"},
                                            {48, "25"},
                                            {62, "3"}})
                                 .common;
    EXPECT_EQ(c.ltscale, 1.0);
    EXPECT_EQ(c.color, Color::by_layer());
    EXPECT_EQ(c.layer, "L");
    // In the entity subclass the groups count as usual.
    EXPECT_EQ(read("LINE", {{100, "AcDbEntity"}, {48, "2"}, {100, "AcDbLine"}}).common.ltscale, 2.0);
}

TEST(DxfReadEntity, UnknownRecordsKeepEveryGroup) {
    // The lower-case type does not match LINE, so the record is kept whole, with handle and
    // subclass marker among its four tags in file order. Group 0 is not one of them, because the
    // type is held on its own.
    const dr::Read r = read("line", {{5, "2A"}, {100, "AcDbEntity"}, {8, "L"}, {10, "1.5"}});
    const auto& u = as<Type::Unknown>(r);
    EXPECT_EQ(u.dxf_type, "line");
    ASSERT_EQ(u.tags.size(), 4u);
    EXPECT_EQ(u.tags[0], (entity::RawTag{5, "2A"}));
    EXPECT_EQ(u.tags[3], (entity::RawTag{10, "1.5"}));
    EXPECT_EQ(r.common.layer, "L");
    // The run members and the solid modelling types have no reader of their own here.
    for (const char* t : {"POLYLINE", "VERTEX", "SEQEND", "ATTRIB", "REGION"})
        EXPECT_TRUE(read(t, {{8, "0"}}).kind.get_if<Type::Unknown>() != nullptr) << t;
}

TEST(DxfReadEntity, Curves) {
    // A negative radius loses its sign and a missing one becomes 1. An arc without angles runs a
    // full turn.
    EXPECT_EQ(as<Type::Circle>(read("CIRCLE", {{40, "-2.5"}})).radius, 2.5);
    EXPECT_EQ(as<Type::Circle>(read("CIRCLE", {})).radius, 1.0);
    EXPECT_NEAR(as<Type::Arc>(read("ARC", {})).end, 2 * kPi, 1e-15);

    // An extrusion of -1 shows the plane from behind: x and z change sign and an angle a becomes
    // 180 - a. The sense of turning is reversed with it, so start and end swap: 0 to 90 becomes 90
    // to 180.
    const dr::Read arc = read("ARC", {{10, "3"}, {20, "4"}, {30, "5"}, {50, "0"}, {51, "90"}, {230, "-1"}});
    EXPECT_NEAR(as<Type::Arc>(arc).start, kPi / 2, 1e-12);
    EXPECT_NEAR(as<Type::Arc>(arc).end, kPi, 1e-12);
    near(as<Type::Arc>(arc).center, Vec3(-3, 4, -5));

    // Ellipse parameters are mirrored as 2 pi minus the value, and swapped. The full range 0 to 2
    // pi therefore comes out unchanged, while 0.5 to 1.5 below becomes 2 pi - 1.5 to 2 pi - 0.5.
    const auto& closed = as<Type::Ellipse>(read("ELLIPSE", {{41, "0"}, {42, "6.283185307179586"}, {230, "-1"}}));
    EXPECT_EQ(closed.start, 0.0);
    EXPECT_NEAR(closed.end, 2 * kPi, 1e-15);
    const auto& part = as<Type::Ellipse>(read("ELLIPSE", {{41, "0.5"}, {42, "1.5"}, {230, "-1"}}));
    EXPECT_NEAR(part.start, 2 * kPi - 1.5, 1e-12);
    EXPECT_NEAR(part.end, 2 * kPi - 0.5, 1e-12);
    EXPECT_EQ(as<Type::Ellipse>(read("ELLIPSE", {{40, "0"}})).ratio, 1e-9);
    EXPECT_EQ(as<Type::Ellipse>(read("ELLIPSE", {{40, "3"}})).ratio, 1.0);

    // Group 10 opens a vertex, and the 20 and 42 after it belong to that vertex; the 20 ahead of
    // the first 10 has none to go to and is dropped. Flag 129 is 128 + 1, plinegen and closed.
    const auto& pl = as<Type::LwPolyline>(read("LWPOLYLINE", {{20, "9"}, {10, "1"}, {20, "2"}, {42, "1"}, {10, "3"}, {20, "4"}, {70, "129"}}));
    ASSERT_EQ(pl.vertices.size(), 2u);
    EXPECT_EQ(pl.vertices[0].p, Vec2(1, 2));
    EXPECT_EQ(pl.vertices[0].bulge, 1.0);
    EXPECT_EQ(pl.vertices[1].bulge, 0.0);
    EXPECT_TRUE(pl.closed);
    EXPECT_TRUE(pl.plinegen);
    const auto& mirrored =
        as<Type::LwPolyline>(read("LWPOLYLINE", {{38, "2"}, {10, "1"}, {20, "2"}, {42, "0.5"}, {10, "3"}, {230, "-1"}}));
    // The bulge changes sign together with x, because a mirrored arc bends to the other side.
    EXPECT_EQ(mirrored.vertices[0].p, Vec2(-1, 2));
    EXPECT_EQ(mirrored.vertices[0].bulge, -0.5);
    EXPECT_FALSE(std::signbit(mirrored.vertices[1].bulge));  // straight stays +0, as written back
    // Seen from below, the plane at elevation 2 lies at -2 in the world, where it is written back.
    EXPECT_EQ(mirrored.elevation, -2.0);

    // A SOLID without a fourth corner repeats the third, here (3,4,0), while a 3DFACE leaves it at
    // the origin.
    const auto& solid = as<Type::Solid>(read("SOLID", {{10, "1"}, {11, "2"}, {12, "3"}, {22, "4"}}));
    EXPECT_EQ(solid.corners[3], solid.corners[2]);
    EXPECT_EQ(as<Type::Face3d>(read("3DFACE", {{10, "1"}, {11, "2"}, {12, "3"}})).corners[3], Vec3());
    EXPECT_TRUE(read("TRACE", {}).kind.get_if<Type::Trace>() != nullptr);

    EXPECT_TRUE(as<Type::Leader>(read("LEADER", {})).arrow);
    EXPECT_FALSE(as<Type::Leader>(read("LEADER", {{71, "0"}})).arrow);
    // The last 10 has no 20 after it, so that vertex is dropped and two of three remain.
    const auto& leader = as<Type::Leader>(read("LEADER", {{10, "1"}, {20, "2"}, {10, "3"}, {20, "4"}, {10, "5"}}));
    EXPECT_EQ(leader.vertices.size(), 2u);
    EXPECT_EQ(leader.style, "Standard");

    // A rectangular clip boundary, two opposite corners, masks the whole rectangle.
    const auto& w = as<Type::Wipeout>(read("WIPEOUT", {{10, "0"}, {20, "0"}, {11, "10"}, {21, "0"}, {12, "0"}, {22, "5"},
                                                      {71, "1"}, {14, "-0.5"}, {24, "0.5"}, {14, "0.5"}, {24, "-0.5"}}));
    // Clip points are measured from the centre of the image with y downwards, so (px, py) lies at
    // (px + 0.5) times the vector in 11 and 21 plus (0.5 - py) times the one in 12 and 22. The
    // corner (0.5, -0.5) gives (10, 5).
    EXPECT_EQ(w.boundary, (std::vector<Vec2>{{0, 0}, {10, 0}, {10, 5}, {0, 5}}));
    // A closed clip boundary: the repeated first vertex is not a corner of its own.
    const auto& ring = as<Type::Wipeout>(read("WIPEOUT", {{11, "10"}, {21, "0"}, {12, "0"}, {22, "5"},
                                                           {14, "-0.5"}, {24, "0.5"}, {14, "0.5"}, {24, "0.5"},
                                                           {14, "0.5"}, {24, "-0.5"}, {14, "-0.5"}, {24, "0.5"}}));
    EXPECT_EQ(ring.boundary, (std::vector<Vec2>{{0, 0}, {10, 0}, {10, 5}}));

    EXPECT_EQ(as<Type::XLine>(read("XLINE", {{11, "0"}, {21, "0"}})).dir, Vec3());
    EXPECT_TRUE(read("RAY", {}).kind.get_if<Type::Ray>() != nullptr);
    EXPECT_NEAR(as<Type::Point>(read("POINT", {{50, "90"}})).angle, kPi / 2, 1e-15);
}

TEST(DxfReadEntity, Texts) {
    EXPECT_EQ(as<Type::Text>(read("TEXT", {{72, "7"}})).halign, entity::HAlign::Left);
    EXPECT_EQ(as<Type::Text>(read("TEXT", {{72, "4"}})).halign, entity::HAlign::Middle);
    // Group 73 decides when it is there, even with 0; group 74 is used in its absence.
    EXPECT_EQ(as<Type::AttDef>(read("ATTDEF", {{73, "0"}, {74, "2"}})).text.valign, entity::VAlign::Baseline);
    EXPECT_EQ(as<Type::AttDef>(read("ATTDEF", {{74, "2"}})).text.valign, entity::VAlign::Middle);
    // An alignment point needs both a group 11 and an alignment other than the default; either one
    // alone gives none.
    EXPECT_FALSE(as<Type::Text>(read("TEXT", {{11, "1"}})).alignPt);
    EXPECT_FALSE(as<Type::Text>(read("TEXT", {{72, "1"}})).alignPt);
    const auto& plain = as<Type::Text>(read("TEXT", {}));
    EXPECT_EQ(plain.height, 0.2);
    EXPECT_EQ(plain.style, "Standard");
    EXPECT_EQ(as<Type::Text>(read("TEXT", {{40, "0"}})).height, 1e-9);

    // Seen from behind, the start of left-aligned text lies at its right, so it becomes
    // right-aligned, with the insertion point as its alignment point too. x goes from 5 to -5, and
    // the rotation from 30 to 360 - 30 = 330 degrees.
    const auto& m = as<Type::Text>(read("TEXT", {{10, "5"}, {20, "1"}, {50, "30"}, {230, "-1"}}));
    EXPECT_EQ(m.halign, entity::HAlign::Right);
    near(m.insert, Vec3(-5, 1, 0));
    ASSERT_TRUE(m.alignPt);
    near(*m.alignPt, Vec3(-5, 1, 0));
    EXPECT_NEAR(m.rotation, 330 * kPi / 180, 1e-12);
    EXPECT_EQ(as<Type::Text>(read("TEXT", {{10, "5"}, {230, "1"}})).insert, Vec3(5, 0, 0));
    EXPECT_EQ(as<Type::Text>(read("TEXT", {{10, "5"}, {230, "z"}})).insert, Vec3(5, 0, 0));

    const auto& att = as<Type::AttDef>(read("ATTDEF", {{2, "TAG"}, {3, "Prompt"}, {70, "3"}, {1, "v"}}));
    EXPECT_EQ(att.tag, "TAG");
    EXPECT_EQ(att.prompt, "Prompt");
    EXPECT_TRUE(att.invisible);
    EXPECT_TRUE(att.constant);
    EXPECT_EQ(att.text.value, "v");

    // The pieces in group 3 are joined in file order and group 1 ends the text, even where it
    // comes first in the record.
    EXPECT_EQ(as<Type::MText>(read("MTEXT", {{1, "gh"}, {3, "abc"}, {3, "def"}})).contents, "abcdefgh");
    EXPECT_EQ(as<Type::MText>(read("MTEXT", {{1, "a^Jb^ c^I"}})).contents, "a\nb^c\t");
    // A direction in 11 and 21 wins over the angle in 50, unless it has no length, as in the next
    // check.
    EXPECT_NEAR(as<Type::MText>(read("MTEXT", {{11, "0"}, {21, "1"}, {50, "45"}})).rotation, kPi / 2, 1e-15);
    EXPECT_NEAR(as<Type::MText>(read("MTEXT", {{11, "0"}, {21, "0"}, {50, "45"}})).rotation, kPi / 4, 1e-15);
    // The direction another program writes for 210° or 225° (the cosine and sine of the angle)
    // gives that turn exactly, as typed angles are held.
    EXPECT_EQ(as<Type::MText>(read("MTEXT", {{11, "-0.8660254037844386"}, {21, "-0.5000000000000001"}})).rotation,
              210 * 0.017453292519943295);
    EXPECT_EQ(as<Type::MText>(read("MTEXT", {{11, "-0.7071067811865477"}, {21, "-0.7071067811865475"}})).rotation,
              225 * 0.017453292519943295);
    // Mirroring adds half a turn and swaps left and right: attachment 1, top left, becomes 3, top
    // right.
    const auto& flipped = as<Type::MText>(read("MTEXT", {{71, "1"}, {230, "-1"}}));
    EXPECT_EQ(flipped.attach, 3);
    EXPECT_NEAR(flipped.rotation, kPi, 1e-15);
    EXPECT_EQ(as<Type::MText>(read("MTEXT", {{71, "12"}})).attach, 9);
    EXPECT_EQ(as<Type::MText>(read("MTEXT", {{41, "0"}})).width, 0.0);
    // After group 75 a 50 is the column height, here 5, and not an angle. The column width of 12
    // in group 48 takes the place of the text width, which is 0 in group 41.
    const auto& cols = as<Type::MText>(read("MTEXT", {{41, "0"}, {75, "1"}, {76, "3"}, {48, "12"}, {49, "1"}, {50, "5"}}));
    EXPECT_EQ(cols.width, 12.0);
    ASSERT_TRUE(cols.columns);
    EXPECT_EQ(cols.columns->count, 3);
    EXPECT_EQ(cols.columns->height, 5.0);
    EXPECT_FALSE(as<Type::MText>(read("MTEXT", {{73, "1"}})).lineSpacingExact);
    EXPECT_TRUE(as<Type::MText>(read("MTEXT", {{73, "2"}})).lineSpacingExact);
    // A rotation after the column data is not the text's.
    EXPECT_EQ(as<Type::MText>(read("MTEXT", {{75, "1"}, {50, "45"}})).rotation, 0.0);
}

TEST(DxfReadEntity, MTextColumns) {
    namespace mt = brivok_io::dxf_read::mtext_dxf;
    // The first caret is followed by another one and stays, the second makes a line break together
    // with J, and ^X and the caret at the end are left as they are.
    EXPECT_EQ(mt::decode_contents("a^^Jb^X^"), "a^\nb^X^");
    auto cols = [](const Groups& g) {
        static brivok_dxf::TagList keep;
        keep = tags_of(g);
        return mt::read_columns(keep);
    };
    EXPECT_FALSE(cols({{75, "0"}}));
    EXPECT_FALSE(cols({{101, "Embedded Object"}, {75, "1"}}));
    // The column count is held between 1 and 1000.
    EXPECT_EQ(cols({{75, "1"}, {76, "0"}})->columns.count, 1);
    EXPECT_EQ(cols({{75, "1"}, {76, "5000"}})->columns.count, 1000);
    const auto dynamic = cols({{75, "2"}, {79, "0"}});
    EXPECT_EQ(dynamic->columns.count, 1);
    EXPECT_EQ(dynamic->columns.height, 0.0);
    EXPECT_TRUE(dynamic->columns.heights.empty());
    EXPECT_EQ(cols({{46, "7.5"}, {75, "1"}})->columns.height, 7.5);
}

}  // namespace
