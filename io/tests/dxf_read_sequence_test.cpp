// Entity sequences: polylines with their vertices, meshes, block references with their
// attributes, handles, plot styles, and the references left for later steps.
#include "io/dxf_read/sequence.hpp"

#include <cmath>
#include <set>

#include <gtest/gtest.h>

#include "io/tests/dxf_read_support.hpp"

namespace {

using namespace dxf_test;
namespace dr = brivok_io::dxf_read;
namespace entity = brivok_doc::entity;
using brivok_doc::Handle;
using brivok_geom::Vec2;
using brivok_geom::Vec3;
using Type = entity::EntityKind::Type;

struct Seq {
    brivok_doc::Drawing d = brivok_doc::Drawing::bare();
    dr::Rx rx;
    brivok_dxf::TagList tags;
    std::vector<dr::EntityItem> items;

    // `told`: the book is told first that every file handle lies at or below it, as a file's
    // read tells it.
    explicit Seq(const Groups& g, std::uint64_t told = 0) {
        tags = tags_of(g);
        tell(d, rx, told, tags.size());
        items = dr::parse_entities(tags, d, rx);
    }
    static void tell(brivok_doc::Drawing& d, dr::Rx& rx, std::uint64_t told, std::size_t groups) {
        if (told == 0) return;
        dr::HandleBook::note(d.next_handle, told);
        rx.handles.prepare(told, groups);
    }
    std::vector<Type> types() const {
        std::vector<Type> out;
        for (const auto& i : items) out.push_back(i.entity.kind.type());
        return out;
    }
};

Groups vertex(double x, double y, Groups extra = {}) {
    Groups g{{0, "VERTEX"}, {10, std::to_string(x)}, {20, std::to_string(y)}};
    g.insert(g.end(), extra.begin(), extra.end());
    return g;
}

TEST(DxfReadSequence, Polylines) {
    // No SEQEND: the run ends at the next record, which is read on its own.
    Seq open(concat({{{0, "POLYLINE"}, {70, "0"}}, vertex(1, 2), vertex(3, 4), {{0, "LINE"}}}));
    EXPECT_EQ(open.types(), (std::vector<Type>{Type::LwPolyline, Type::Line}));
    EXPECT_EQ(open.items[0].entity.kind.get_if<Type::LwPolyline>()->vertices.size(), 2u);

    Seq mirrored(concat({{{0, "POLYLINE"}, {230, "-1"}, {40, "2"}, {41, "5"}, {30, "7"}, {70, "1"}},
                         vertex(1, 2, {{42, "0.5"}, {40, "0.1"}}), {{0, "SEQEND"}}}));
    const auto& pl = *mirrored.items[0].entity.kind.get_if<Type::LwPolyline>();
    EXPECT_EQ(pl.vertices[0].p, Vec2(-1, 2));
    EXPECT_EQ(pl.vertices[0].bulge, -0.5);
    EXPECT_EQ(pl.vertices[0].start_width, 0.1);
    EXPECT_EQ(pl.const_width, 2.0);
    EXPECT_EQ(pl.elevation, -7.0);  // the plane seen from below
    EXPECT_TRUE(pl.closed);
    Seq negative(concat({{{0, "POLYLINE"}, {40, "-2"}, {41, "5"}}, vertex(1, 2), {{0, "SEQEND"}}}));
    EXPECT_EQ(negative.items[0].entity.kind.get_if<Type::LwPolyline>()->const_width, 0.0);

    Seq p3(concat({{{0, "POLYLINE"}, {70, "9"}}, vertex(1, 2, {{30, "3"}}), vertex(0, 0, {{70, "16"}}), {{0, "SEQEND"}}}));
    const auto& p = *p3.items[0].entity.kind.get_if<Type::Polyline3d>();
    EXPECT_EQ(p.points, (std::vector<Vec3>{Vec3(1, 2, 3)}));
    EXPECT_TRUE(p.closed);
}

TEST(DxfReadSequence, Meshes) {
    // Polyface: four vertices, a triangle with hidden edges and a face pointing past the vertices.
    Groups pf{{0, "POLYLINE"}, {5, "A0"}, {8, "M"}, {70, "64"}};
    for (int i = 0; i < 4; ++i) pf = concat({pf, vertex(i, i * i, {{70, "192"}})});
    pf = concat({pf, vertex(0, 0, {{70, "128"}, {71, "1"}, {72, "2"}, {73, "-3"}, {74, "0"}}),
                 vertex(0, 0, {{70, "128"}, {71, "1"}, {72, "9"}, {73, "3"}}),
                 vertex(0, 0, {{70, "128"}, {71, "1"}, {72, "2"}, {73, "3"}, {74, "4"}}), {{0, "SEQEND"}}});
    Seq faces(pf);
    ASSERT_EQ(faces.types(), (std::vector<Type>{Type::Face3d, Type::Face3d}));
    const auto& tri = *faces.items[0].entity.kind.get_if<Type::Face3d>();
    EXPECT_EQ(tri.hidden_edges, 12);
    EXPECT_EQ(tri.corners[3], tri.corners[2]);
    EXPECT_EQ(faces.items[0].entity.handle, Handle(0xA0));
    EXPECT_NE(faces.items[1].entity.handle, Handle(0xA0));
    EXPECT_EQ(faces.items[1].entity.common.layer, "M");

    auto grid = [](const char* flags, Groups size) {
        Groups g{{0, "POLYLINE"}, {70, flags}};
        g.insert(g.end(), size.begin(), size.end());
        for (int i = 0; i < 12; ++i) g = concat({g, vertex(i, 0)});
        return Seq(g).items.size();
    };
    EXPECT_EQ(grid("16", {{71, "3"}, {72, "4"}}), 6u);
    EXPECT_EQ(grid("17", {{71, "3"}, {72, "4"}}), 9u);
    EXPECT_EQ(grid("49", {{71, "3"}, {72, "4"}}), 12u);
    EXPECT_EQ(grid("16", {{71, "5"}, {72, "5"}, {73, "3"}, {74, "4"}}), 6u);
    EXPECT_EQ(grid("16", {{71, "2"}, {72, "5"}}), 4u);  // fewer cells than vertices: the grid still fits
    EXPECT_EQ(grid("16", {{71, "1"}, {72, "12"}}), 0u);
}

TEST(DxfReadSequence, Attributes) {
    Seq two(concat({{{0, "INSERT"}, {8, "Walls"}, {2, "Door"}, {66, "1"}},
                    {{0, "ATTRIB"}, {8, "walls"}, {2, "A"}, {1, "x"}, {70, "1"}},
                    {{0, "ATTRIB"}, {8, "Other"}, {62, "3"}, {6, "Dashed"}, {370, "25"}, {2, "B"}},
                    {{0, "SEQEND"}, {0, "LINE"}}}));
    ASSERT_EQ(two.types(), (std::vector<Type>{Type::Insert, Type::Line}));
    const auto& ins = *two.items[0].entity.kind.get_if<Type::Insert>();
    ASSERT_EQ(ins.attribs.size(), 2u);
    EXPECT_EQ(ins.attribs[0].tag, "A");
    EXPECT_TRUE(ins.attribs[0].invisible);
    // The layer stays the attribute's own until the drawing's definitions are known, which then
    // drop it where it is the one the attribute would take without it.
    EXPECT_EQ(ins.attribs[0].props.layer, "walls");
    EXPECT_FALSE(ins.attribs[0].props.color);
    EXPECT_FALSE(ins.attribs[0].props.linetype);
    EXPECT_FALSE(ins.attribs[0].props.lineweight);
    EXPECT_EQ(ins.attribs[1].props.layer, "Other");
    EXPECT_EQ(ins.attribs[1].props.color, brivok_color::Color::index(3));
    EXPECT_EQ(ins.attribs[1].props.linetype, "Dashed");
    EXPECT_EQ(ins.attribs[1].props.lineweight, entity::Lineweight::mm100(25));

    Seq none(concat({{{0, "INSERT"}, {66, "1"}}, {{0, "SEQEND"}}}));
    EXPECT_TRUE(none.items[0].entity.kind.get_if<Type::Insert>()->attribs.empty());
    Seq stray(concat({{{0, "INSERT"}}, {{0, "ATTRIB"}, {2, "A"}}, {{0, "SEQEND"}}}));
    EXPECT_EQ(stray.types(), (std::vector<Type>{Type::Insert}));
    EXPECT_TRUE(stray.items[0].entity.kind.get_if<Type::Insert>()->attribs.empty());
}

TEST(DxfReadSequence, HandlesOwnersAndPlotStyles) {
    Seq r(concat({{{0, "LINE"}, {5, "2A"}, {102, "{ACAD_REACTORS"}, {330, "99"}, {102, "}"}, {330, "1F"}, {67, "1"}},
                  {{0, "LINE"}, {5, "2A"}}, {{0, "LINE"}, {5, "zz"}}, {{0, "LINE"}, {1001, "APP"}, {330, "5"}}}));
    ASSERT_EQ(r.items.size(), 4u);
    EXPECT_EQ(r.items[0].owner, "1F");
    EXPECT_TRUE(r.items[0].paper);
    EXPECT_EQ(r.items[0].entity.handle, Handle(0x2A));
    EXPECT_GT(r.items[1].entity.handle.value(), 0x2Au);
    EXPECT_FALSE(r.items[3].owner);
    std::set<Handle> seen;
    for (const auto& i : r.items) EXPECT_TRUE(seen.insert(i.entity.handle).second);

    brivok_doc::Drawing d = brivok_doc::Drawing::bare();
    dr::Rx rx;
    rx.plot_styles_by_handle["7"] = "Thick";
    auto tags = tags_of(concat({{{0, "LINE"}, {100, "AcDbEntity"}, {390, " 7 "}},
                                {{0, "LINE"}, {390, "7"}, {100, "AcDbEntity"}},
                                {{0, "LINE"}, {100, "AcDbEntity"}, {100, "AcDbLine"}, {390, "7"}}}));
    auto items = dr::parse_entities(tags, d, rx);
    EXPECT_EQ(items[0].entity.common.plotStyle, "Thick");
    EXPECT_EQ(items[1].entity.common.plotStyle, "ByLayer");
    EXPECT_EQ(items[2].entity.common.plotStyle, "ByLayer");
    // ByBlock is a kind of plot style (380), with or without plot style objects in the file.
    dr::Rx none;
    auto by_block = tags_of(concat({{{0, "LINE"}, {100, "AcDbEntity"}, {380, "1"}, {100, "AcDbLine"}},
                                    {{0, "LINE"}, {100, "AcDbEntity"}, {380, "0"}, {100, "AcDbLine"}}}));
    for (dr::Rx* with : {&rx, &none}) {
        auto kinds = dr::parse_entities(by_block, d, *with);
        EXPECT_EQ(kinds[0].entity.common.plotStyle, "ByBlock");
        EXPECT_EQ(kinds[1].entity.common.plotStyle, "ByLayer");
    }
}

// Kinds read from a run of records (2D and 3D polylines, meshes) take their plot style from
// their head record, as single-record kinds do.
TEST(DxfReadSequence, PlotStylesOfPolylineRuns) {
    brivok_doc::Drawing d = brivok_doc::Drawing::bare();
    dr::Rx rx;
    rx.plot_styles_by_handle["7"] = "Thick";
    auto tags = tags_of(concat({{{0, "POLYLINE"}, {100, "AcDbEntity"}, {390, "7"}, {100, "AcDb3dPolyline"}, {70, "8"}},
                                vertex(1, 2, {{70, "32"}}), vertex(3, 4, {{70, "32"}}), {{0, "SEQEND"}},
                                {{0, "POLYLINE"}, {100, "AcDbEntity"}, {390, "7"}, {100, "AcDb2dPolyline"}},
                                vertex(1, 2), vertex(3, 4), {{0, "SEQEND"}}}));
    auto items = dr::parse_entities(tags, d, rx);
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0].entity.kind.type(), Type::Polyline3d);
    EXPECT_EQ(items[0].entity.common.plotStyle, "Thick");
    EXPECT_EQ(items[1].entity.common.plotStyle, "Thick");
}

TEST(DxfReadSequence, ReferencesAndDimensions) {
    Seq t(concat({{{0, "ACAD_TABLE"}, {5, "40"}, {2, "*T1"}, {342, " ab "}},
                  {{0, "ACAD_TABLE"}, {2, "*t2"}, {342, "CD"}, {1001, "BRIVOK"}, {1000, "TABLE"}}}));
    ASSERT_EQ(t.rx.table_style_refs.size(), 1u);
    EXPECT_EQ(t.rx.table_style_refs[0], (std::pair<Handle, std::string>{Handle(0x40), "AB"}));

    auto oblique = [](Groups g) {
        g.insert(g.begin(), {0, "DIMENSION"});
        Seq r(g);
        return r.items[0].entity.kind.get_if<Type::Dimension>()->marks.oblique;
    };
    EXPECT_NEAR(*oblique({{70, "0"}, {50, "0"}, {52, "30"}}), brivok_geom::kPi / 6, 1e-12);
    EXPECT_FALSE(oblique({{70, "0"}, {52, "180"}}));
    EXPECT_NEAR(*oblique({{70, "1"}, {13, "0"}, {23, "0"}, {14, "0"}, {24, "1"}, {52, "-45"}}), brivok_geom::kPi / 4, 1e-12);
    EXPECT_FALSE(oblique({{70, "4"}, {52, "30"}}));
    // An aligned dimension along an isometric axis: the oblique written as 240 from its 150°
    // base reads back as 30° exactly.
    constexpr double deg = 0.017453292519943295;
    EXPECT_EQ(*oblique({{70, "1"}, {13, "0"}, {23, "0"}, {14, "-86.60254037844386"}, {24, "50"}, {52, "240"}}), 30 * deg);
    EXPECT_EQ(*oblique({{70, "1"}, {13, "0"}, {23, "0"}, {14, "86.60254037844386"}, {24, "50"}, {52, "300"}}), 330 * deg);
}

// A section read in parts side by side gives what one pass gives: the same items with the same
// handles (taken, refused and fresh ones in file order), owners and spaces, and the same
// references, wherever the parts would begin (never inside a polyline's or a reference's run);
// with a handle given again and again or each its own, with the book told the file's handles
// ahead (then taken side by side) or not.
TEST(DxfReadSequence, PartsReadAsOnePass) {
    for (const bool shared : {true, false})
        for (const std::uint64_t told : {0u, 0x400u}) {
            const std::string what = std::string(shared ? "shared" : "own") + (told != 0 ? " told" : "");
            Groups g;
            for (int i = 0; i < 60; ++i) {
                const std::string h = std::to_string(shared && i % 7 == 3 ? 5 : 100 + i);  // handle 5 again and again
                switch (i % 6) {
                case 0: g = concat({g, {{0, "LINE"}, {5, h}, {330, "1F"}, {10, "1"}, {11, std::to_string(i)}}}); break;
                case 1:
                    g = concat({g, {{0, "POLYLINE"}, {5, h}, {330, "1F"}, {70, "0"}}, vertex(i, 1), vertex(i, 2), vertex(i, 3),
                                {{0, "SEQEND"}}});
                    break;
                case 2:
                    g = concat({g, {{0, "INSERT"}, {5, h}, {2, "B"}, {66, "1"}, {67, "1"}}, {{0, "ATTRIB"}, {2, "A"}, {1, h}},
                                {{0, "ATTRIB"}, {2, "C"}}, {{0, "SEQEND"}}, vertex(0, 0)});
                    break;
                case 3: {
                    Groups pf{{0, "POLYLINE"}, {70, "64"}, {330, "2B"}};
                    for (int k = 0; k < 3; ++k) pf = concat({pf, vertex(k, i, {{70, "192"}})});
                    g = concat({g, pf, vertex(0, 0, {{70, "128"}, {71, "1"}, {72, "2"}, {73, "3"}}),
                                vertex(0, 0, {{70, "128"}, {71, "3"}, {72, "2"}, {73, "1"}}), {{0, "SEQEND"}}});
                    break;
                }
                case 4: g = concat({g, {{0, "ACAD_TABLE"}, {5, h}, {2, "*T" + h}, {342, "AB"}}}); break;
                default: g = concat({g, {{0, "CIRCLE"}, {5, "zz"}, {330, "1F"}, {40, "2"}}}); break;
                }
            }
            Seq one(g, told);
            for (std::size_t parts : {2u, 3u, 7u, 40u}) {
                brivok_doc::Drawing d = brivok_doc::Drawing::bare();
                dr::Rx rx;
                Seq::tell(d, rx, told, one.tags.size());
                const auto items = dr::parse_entities_in_parts(one.tags, parts, d, rx);
                ASSERT_EQ(items.size(), one.items.size()) << what << " " << parts;
                for (std::size_t i = 0; i < items.size(); ++i) {
                    EXPECT_EQ(items[i].entity, one.items[i].entity) << what << " " << parts << " " << i;
                    EXPECT_EQ(items[i].owner, one.items[i].owner) << what << " " << parts << " " << i;
                    EXPECT_EQ(items[i].paper, one.items[i].paper) << what << " " << parts << " " << i;
                }
                EXPECT_EQ(rx.table_style_refs, one.rx.table_style_refs) << what;
                EXPECT_EQ(d.next_handle, one.d.next_handle) << what;
            }
        }
}

}  // namespace
