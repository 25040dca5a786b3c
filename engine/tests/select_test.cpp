// Selection geometry: picking, windows, crossing windows, polygons, fences and groups, with the
// index path (256 entities or more) giving the same answers as the scan.
#include "engine/select/select.hpp"

#include <gtest/gtest.h>

#include "doc/tables/block.hpp"
#include "doc/tables/group.hpp"
#include "engine/spatial/index.hpp"
#include "engine/tests/support.hpp"

using namespace brivok_engine;
using namespace brivok_engine::test;
using brivok_doc::Drawing;
using brivok_doc::Space;
using brivok_geom::Bounds2;
using brivok_geom::PolyVertex;

namespace {

const Space kModel = Space::model();

Handle add(Drawing& d, ent::EntityKind k, const std::string& layer = "0") {
    ent::Common c;
    c.layer = layer;
    return *d.add(kModel, c, std::move(k));
}

ent::EntityKind solid(std::array<Vec2, 4> c) {
    ent::Solid s;
    for (int i = 0; i < 4; ++i) s.corners[i] = Vec3{c[i].x, c[i].y, 0};
    return ent::EntityKind::of<ent::EntityKind::Type::Solid>(s);
}

ent::EntityKind square_hatch(double x, double y, double size, bool filled) {
    ent::Hatch h;
    h.solid = filled;
    h.pattern = filled ? "SOLID" : "ANSI31";
    ent::HatchLoop loop;
    for (Vec2 p : {Vec2{x, y}, Vec2{x + size, y}, Vec2{x + size, y + size}, Vec2{x, y + size}}) {
        PolyVertex v;
        v.p = p;
        loop.vertices.push_back(v);
    }
    h.loops.push_back(loop);
    return h;
}

ent::EntityKind ray(double x, double y, bool one_sided) {
    ent::RayLine r{Vec3{x, y, 0}, Vec3{0, 1, 0}};
    return one_sided ? ent::EntityKind::of<ent::EntityKind::Type::Ray>(r)
                     : ent::EntityKind::of<ent::EntityKind::Type::XLine>(r);
}

Bounds2 box(double x0, double y0, double x1, double y1) { return Bounds2::of({x0, y0}, {x1, y1}); }

}  // namespace

TEST(Pick, NearestWithinTheApertureAndTheLaterOnTies) {
    Drawing d = Drawing::new_imperial();
    const Handle a = add(d, line(0, 0, 10, 0));
    EXPECT_EQ(select::pick(d, kModel, {5, 0.01}, 0.05), a);
    EXPECT_EQ(select::pick(d, kModel, {5, 0.2}, 0.05), std::nullopt);
    EXPECT_EQ(select::pick(d, kModel, {5, 0.01}, -1), std::nullopt);
    EXPECT_EQ(select::pick(d, kModel, {5, 0.01}, std::nan("")), std::nullopt);
    EXPECT_EQ(select::pick(d, kModel, {5, 0.01}, 0), std::nullopt);
    EXPECT_EQ(select::pick(d, kModel, {5, 0}, 0), a);
    const Handle b = add(d, line(0, 0, 10, 0));
    EXPECT_EQ(select::pick(d, kModel, {5, 0.01}, 0.05), b);
    const Handle c = add(d, line(0, 0.02, 10, 0.02));
    EXPECT_EQ(select::pick(d, kModel, {5, 0.015}, 0.05), c);
    EXPECT_EQ(select::pick(d, Space::paper("Nowhere"), {5, 0}, 1), std::nullopt);
}

TEST(Pick, TheObjectDrawnOverAHatchSharingItsOutline) {
    // A floor hatch round a column, behind it as HATCH puts it: the loop's arcs and the circle
    // are cut into chords apart, so either may measure nearer by a sliver at a point on both.
    Drawing d = Drawing::new_metric();
    ent::Hatch h;
    h.pattern = "ANSI37";
    ent::HatchLoop island;
    for (double x : {-300.0, 300.0}) {
        PolyVertex v;
        v.p = {x, 0};
        v.bulge = 1.0;
        island.vertices.push_back(v);
    }
    h.loops.push_back(island);
    add(d, h);
    const Handle column = add(d, ent::Circle{Vec3{0, 0, 0}, 300});
    for (const Vec2 p : {Vec2{0, 300}, Vec2{0, -300}, Vec2{300, 0}, Vec2{212.13203435596427, 212.13203435596427}}) {
        for (const double aperture : {2.0, 25.0, 60.0}) {
            EXPECT_EQ(select::pick(d, kModel, p, aperture), column) << p.x << "," << p.y << " @" << aperture;
        }
    }
    // Lines are measured exactly: the nearer one wins, drawn earlier or not.
    Drawing l = Drawing::new_metric();
    const Handle nearer = add(l, line(0, 0.3, 10, 0.3));
    add(l, line(0, 0.5, 10, 0.5));
    EXPECT_EQ(select::pick(l, kModel, {5, 0}, 1.0), nearer);
}

TEST(Pick, FilledShapesAndInfiniteLines) {
    Drawing d = Drawing::new_imperial();
    const Handle filled = add(d, square_hatch(0, 0, 10, true));
    const Handle pattern = add(d, square_hatch(20, 0, 10, false));
    const Handle s = add(d, solid({Vec2{40, 0}, Vec2{50, 0}, Vec2{40, 10}, Vec2{40, 10}}));
    const Handle x = add(d, ray(100, 0, false));
    EXPECT_EQ(select::pick(d, kModel, {5, 5}, 0.1), filled);
    EXPECT_EQ(select::pick(d, kModel, {25, 0.05}, 0.1), pattern);
    // A pattern hatch is hit on its pattern lines: on one, not halfway between two.
    const auto lists = select::hit_polylines(d, *d.entity(pattern), 0.01);
    ASSERT_GT(lists.size(), 4u);
    const auto& line = lists.back();
    ASSERT_EQ(line.size(), 2u);
    const Vec2 on = (line[0] + line[1]) * 0.5;
    const Vec2 across = Vec2{-(line[1] - line[0]).y, (line[1] - line[0]).x} * (1.0 / (line[1] - line[0]).len());
    EXPECT_EQ(select::pick(d, kModel, on, 0.001), pattern);
    EXPECT_EQ(select::pick(d, kModel, on + across * 0.0625, 0.001), std::nullopt);  // half the spacing
    EXPECT_EQ(select::pick(d, kModel, {42, 2}, 0.1), s);
    EXPECT_EQ(select::pick(d, kModel, {100.05, -5e8}, 0.1), x);
    EXPECT_EQ(select::entity_distance(d, *d.entity(filled), {5, 5}, 0.1), 0.0);
    // A tiny circle is a single chord of two coincident points.
    const Handle tiny = add(d, ent::Circle{Vec3{200, 0, 0}, 1e-10});
    EXPECT_EQ(select::hit_polylines(d, *d.entity(tiny), 0.1)[0].size(), 2u);
}

TEST(Pick, OnlyVisibleEntities) {
    Drawing d = Drawing::new_imperial();
    d.ensure_layer("off");
    d.ensure_layer("frozen");
    d.ensure_layer("locked");
    d.layer("off")->on = false;
    d.layer("frozen")->frozen = true;
    d.layer("locked")->locked = true;
    add(d, line(0, 0, 10, 0), "off");
    add(d, line(0, 1, 10, 1), "frozen");
    const Handle locked = add(d, line(0, 2, 10, 2), "locked");
    const Handle hidden = add(d, line(0, 3, 10, 3));
    d.hidden_objects.insert(hidden);
    const Handle flag = add(d, line(0, 4, 10, 4));
    ASSERT_TRUE(d.modify_entity(flag, [](ent::Entity& e) { e.common.visible = false; }));
    EXPECT_EQ(select::pick(d, kModel, {5, 0}, 0.1), std::nullopt);
    EXPECT_EQ(select::pick(d, kModel, {5, 1}, 0.1), std::nullopt);
    EXPECT_EQ(select::pick(d, kModel, {5, 2}, 0.1), locked);
    EXPECT_EQ(select::pick(d, kModel, {5, 3}, 0.1), std::nullopt);
    EXPECT_EQ(select::pick(d, kModel, {5, 4}, 0.1), std::nullopt);
    EXPECT_EQ(select::select_window(d, kModel, box(-1, -1, 11, 5), false), (std::vector<Handle>{locked}));
}

TEST(Window, WindowsAndCrossingWindows) {
    Drawing d = Drawing::new_imperial();
    const Handle l = add(d, line(0, 0, 10, 0));
    EXPECT_EQ(select::select_window(d, kModel, box(-1, -1, 11, 1), false), (std::vector<Handle>{l}));
    EXPECT_TRUE(select::select_window(d, kModel, box(-1, -1, 5, 1), false).empty());
    EXPECT_EQ(select::select_window(d, kModel, box(-1, -1, 5, 1), true), (std::vector<Handle>{l}));
    EXPECT_EQ(select::select_window(d, kModel, box(0, 0, 10, 0), false), (std::vector<Handle>{l}));

    const Handle c = add(d, ent::Circle{Vec3{50, 50, 0}, 10});
    EXPECT_TRUE(select::select_window(d, kModel, box(48, 48, 52, 52), true).empty());
    EXPECT_EQ(select::select_window(d, kModel, box(58, 48, 62, 52), true), (std::vector<Handle>{c}));

    const Handle s = add(d, solid({Vec2{100, 0}, Vec2{110, 0}, Vec2{100, 10}, Vec2{100, 10}}));
    EXPECT_EQ(select::select_window(d, kModel, box(101, 1, 102, 2), true), (std::vector<Handle>{s}));
    EXPECT_TRUE(select::select_window(d, kModel, box(108, 8, 109, 9), true).empty());

    const Handle filled = add(d, square_hatch(200, 0, 10, true));
    EXPECT_TRUE(select::select_window(d, kModel, box(202, 2, 204, 4), true).empty());
    EXPECT_EQ(select::select_window(d, kModel, box(209, 2, 211, 4), true), (std::vector<Handle>{filled}));

    const Handle x = add(d, ray(300, 0, false));
    const Handle r = add(d, ray(400, 0, true));
    EXPECT_TRUE(select::select_window(d, kModel, box(250, -10, 450, 10), false).empty());
    EXPECT_EQ(select::select_window(d, kModel, box(250, 100, 450, 110), true), (std::vector<Handle>{x, r}));
    EXPECT_EQ(select::select_window(d, kModel, box(250, -100, 450, -90), true), (std::vector<Handle>{x}));
    // An area that stops half a unit short of a ray's base does not find it; one touching it does.
    EXPECT_TRUE(select::select_window(d, kModel, box(395, -10, 405, -0.5), true).empty());
    EXPECT_EQ(select::select_window(d, kModel, box(395, -10, 405, 0), true), (std::vector<Handle>{r}));
    EXPECT_TRUE(select::select_fence(d, kModel, std::vector<Vec2>{{395, -0.5}, {405, -0.5}}).empty());
    const std::vector<Vec2> short_of{{395, -10}, {405, -10}, {400, -0.5}};
    EXPECT_TRUE(select::select_polygon(d, kModel, short_of, true).empty());
}

TEST(Polygon, WindowAndCrossingPolygons) {
    Drawing d = Drawing::new_imperial();
    const Handle l = add(d, line(0, 0, 10, 0));
    const Handle p = add(d, ent::Point{Vec3{20, 0, 0}, 0});
    const std::vector<Vec2> around{{-1, -1}, {25, -1}, {25, 1}, {-1, 1}};
    EXPECT_EQ(select::select_polygon(d, kModel, around, false), (std::vector<Handle>{l, p}));
    const std::vector<Vec2> across{{5, -1}, {25, -1}, {25, 1}, {5, 1}};
    EXPECT_EQ(select::select_polygon(d, kModel, across, false), (std::vector<Handle>{p}));
    EXPECT_EQ(select::select_polygon(d, kModel, across, true), (std::vector<Handle>{l, p}));
    EXPECT_TRUE(select::select_polygon(d, kModel, std::vector<Vec2>{{-1, -1}, {25, 1}}, true).empty());
    // Results in store order whatever the order of the points.
    std::vector<Vec2> reversed(around.rbegin(), around.rend());
    EXPECT_EQ(select::select_polygon(d, kModel, reversed, true), (std::vector<Handle>{l, p}));
}

TEST(Fence, OpenLinesCrossingEntities) {
    Drawing d = Drawing::new_imperial();
    const Handle l = add(d, line(0, 0, 10, 0));
    add(d, ent::Point{Vec3{20, 0, 0}, 0});
    const Handle x = add(d, ray(30, 0, false));
    EXPECT_EQ(select::select_fence(d, kModel, std::vector<Vec2>{{5, -1}, {5, 1}}), (std::vector<Handle>{l}));
    EXPECT_TRUE(select::select_fence(d, kModel, std::vector<Vec2>{{20, -1}, {20, 1}}).empty());
    EXPECT_EQ(select::select_fence(d, kModel, std::vector<Vec2>{{29, 5}, {31, 5}}), (std::vector<Handle>{x}));
    EXPECT_TRUE(select::select_fence(d, kModel, std::vector<Vec2>{{5, -1}}).empty());
    // Not closed back to the first point.
    EXPECT_TRUE(select::select_fence(d, kModel, std::vector<Vec2>{{2, 1}, {2, 5}, {8, 5}, {8, 1}}).empty());
}

// A fence or a polygon edge that runs along an object touches it; one beside it or beyond its
// end does not.
TEST(Fence, AlongAnObject) {
    Drawing d = Drawing::new_imperial();
    const Handle l = add(d, line(5, 5, 5, 10));
    add(d, ent::Point{Vec3{50, 5, 0}, 0});
    const Handle far = add(d, line(1e6, 1e6, 1e6 + 3, 1e6 + 4));
    struct Case {
        std::vector<Vec2> fence;
        std::vector<Handle> found;
    };
    const Case cases[] = {
        {{{5, 0}, {5, 20}}, {l}},
        {{{5, 20}, {5, 7}}, {l}},
        {{{5, 10}, {5, 30}}, {l}},
        {{{5, 10.5}, {5, 30}}, {}},
        {{{5.001, 0}, {5.001, 20}}, {}},
        {{{40, 5}, {60, 5}}, {}},
        {{{1e6 - 3, 1e6 - 4}, {1e6 + 6, 1e6 + 8}}, {far}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.fence));
        EXPECT_EQ(select::select_fence(d, kModel, c.fence), c.found);
    }
    // Crossing polygons beside the line, its right and its left edge along the line.
    const std::vector<Vec2> left_of{{0, 0}, {5, 0}, {5, 20}, {0, 20}};
    const std::vector<Vec2> right_of{{5, 0}, {10, 0}, {10, 20}, {5, 20}};
    EXPECT_EQ(select::select_polygon(d, kModel, left_of, true), (std::vector<Handle>{l}));
    EXPECT_EQ(select::select_polygon(d, kModel, right_of, true), (std::vector<Handle>{l}));
}

TEST(Group, MembersPresentAndVisible) {
    Drawing d = Drawing::new_imperial();
    d.ensure_layer("frozen");
    d.layer("frozen")->frozen = true;
    const Handle a = add(d, line(0, 0, 1, 0));
    const Handle b = add(d, line(0, 1, 1, 1), "frozen");
    const Handle c = add(d, line(0, 2, 1, 2));
    d.groups.push_back(brivok_doc::tables::Group{"Parts", "", {c, b, a, Handle(0x999)}, true});
    EXPECT_EQ(select::select_group(d, kModel, "  pARTS "), (std::vector<Handle>{c, a}));
    EXPECT_EQ(select::select_group(d, kModel, "other"), std::nullopt);
    EXPECT_EQ(select::select_group(d, Space::paper("Nowhere"), "Parts"), std::nullopt);
}

TEST(Selection, TheIndexAnswersAsTheScanDoes) {
    // 255 entities are scanned; one far entity more makes 256, searched through the index.
    Drawing small = Drawing::new_imperial();
    std::uint64_t seed = 12345;
    auto next = [&] {
        seed = seed * 6364136223846793005ull + 1442695040888963407ull;
        return static_cast<double>(seed >> 11) / 9007199254740992.0 * 100.0;
    };
    for (int i = 0; i < 250; ++i) {
        const double x = next(), y = next();
        add(small, line(x, y, x + next() / 20, y + next() / 20));
    }
    for (int i = 0; i < 4; ++i) add(small, ent::Circle{Vec3{next(), next(), 0}, next() / 10});
    add(small, ray(50, 50, true));
    Drawing big = small;
    add(big, line(1e6, 1e6, 1e6 + 1, 1e6));
    ASSERT_EQ(small.model.len(), 255u);
    ASSERT_EQ(big.model.len(), 256u);
    ASSERT_EQ(select::index_for(small, kModel), nullptr);
    ASSERT_NE(select::index_for(big, kModel), nullptr);
    for (int i = 0; i < 200; ++i) {
        const Vec2 p{next(), next()};
        SCOPED_TRACE(i);
        EXPECT_EQ(select::pick(small, kModel, p, 0.5), select::pick(big, kModel, p, 0.5));
        const Bounds2 r = box(p.x, p.y, p.x + next() / 4, p.y + next() / 4);
        EXPECT_EQ(select::select_window(small, kModel, r, false), select::select_window(big, kModel, r, false));
        EXPECT_EQ(select::select_window(small, kModel, r, true), select::select_window(big, kModel, r, true));
        const std::vector<Vec2> fence{p, {next(), next()}, {next(), next()}};
        EXPECT_EQ(select::select_fence(small, kModel, fence), select::select_fence(big, kModel, fence));
        EXPECT_EQ(select::select_polygon(small, kModel, fence, true), select::select_polygon(big, kModel, fence, true));
    }
}

// A crossing window within a text's box takes the text; within a block reference's box it takes
// the reference only where it meets what the reference draws or lies within a label it shows, so
// a window inside a room leaves the xref of the whole building.
TEST(Window, TextsByTheirBoxesBlockReferencesByWhatTheyDraw) {
    Drawing d = Drawing::new_imperial();
    ent::Text text;
    text.height = 1;
    text.value = "ABCD";  // 0.9 x 1 per character: the box (0, 0) to (3.6, 1)
    const Handle t = add(d, text);
    EXPECT_EQ(select::pick(d, kModel, {1, 0.5}, 0.1), t);
    EXPECT_EQ(select::select_window(d, kModel, box(1, 0.2, 2, 0.8), true), (std::vector<Handle>{t}));
    EXPECT_TRUE(select::select_window(d, kModel, box(1, 0.2, 2, 0.8), false).empty());

    auto block = std::make_shared<brivok_doc::tables::Block>("B");
    ASSERT_TRUE(block->entities.push(ent::Entity{Handle(0x900), {}, line(0, 0, 10, 10)}));
    d.blocks["B"] = block;
    ent::Insert ref;
    ref.block = "B";
    ref.insert = {100, 0, 0};
    const Handle r = add(d, ref);
    EXPECT_TRUE(select::select_window(d, kModel, box(104, 1, 105, 2), true).empty());
    EXPECT_EQ(select::select_window(d, kModel, box(104, 3, 105, 6), true), (std::vector<Handle>{r}));
    EXPECT_EQ(select::select_window(d, kModel, box(99, -1, 111, 11), false), (std::vector<Handle>{r}));
    const std::vector<Vec2> inside{{104, 1}, {105, 1}, {105, 2}};
    EXPECT_TRUE(select::select_polygon(d, kModel, inside, true).empty());
    EXPECT_EQ(select::pick(d, kModel, {110, 5}, 0.1), r);  // on its box outline
    // On what it draws, inside its box: picked; on nothing it draws: not.
    EXPECT_EQ(select::pick(d, kModel, {105, 5.05}, 0.1), r);
    EXPECT_EQ(select::pick(d, kModel, {107, 3}, 0.1), std::nullopt);
}

// A text turned off the axes is picked, crossed and held by its own box, not by the far larger
// box of its corners in the drawing's axes: a line number along an isometric pipe took every pick
// on the pipe below its start and every crossing window there.
TEST(Pick, ATurnedTextByItsOwnBox) {
    Drawing d = Drawing::new_imperial();
    // A pipe along 30 degrees and, 2.5 above it, a text of 10 characters along it: its own box
    // (0, 0) to (9, 1) in its frame; the box of its corners reaches down to the pipe.
    const Vec2 u{std::sqrt(3.0) / 2, 0.5};
    const Vec2 up{-0.5, std::sqrt(3.0) / 2};
    const Vec2 start = up * 2.5;
    const Handle pipe = add(d, line(0, 0, 20 * u.x, 20 * u.y));
    ent::Text text;
    text.insert = start.to3();
    text.height = 1;
    text.rotation = brivok_geom::kPi / 6;
    text.value = "100-P-0001";
    const Handle t = add(d, text);
    const Vec2 on_pipe = u * 8;
    EXPECT_EQ(select::pick(d, kModel, on_pipe, 0.1), pipe);
    EXPECT_EQ(select::pick(d, kModel, start + u * 4.5 + up * 0.5, 0.1), t);
    EXPECT_EQ(select::pick(d, kModel, start + u * 9 + up * 0.5, 0.1), t);  // on its far side
    // A crossing window inside the corners' box but off the text takes only the pipe.
    const Bounds2 near_pipe = Bounds2::of(on_pipe - Vec2{0.2, 0.2}, on_pipe + Vec2{0.2, 0.2});
    EXPECT_EQ(select::select_window(d, kModel, near_pipe, true), (std::vector<Handle>{pipe}));
    // One inside the text takes it, as an upright text's does.
    const Vec2 mid = start + u * 4.5 + up * 0.5;
    EXPECT_EQ(select::select_window(d, kModel, Bounds2::of(mid - Vec2{0.1, 0.1}, mid + Vec2{0.1, 0.1}), true),
              (std::vector<Handle>{t}));
    // An attribute definition and a multiline text turned so likewise.
    ent::Attrib def;
    def.tag = "TAG";
    def.text = text;
    def.text.insert = (start + up * 10).to3();
    const Handle a = add(d, ent::EntityKind::of<ent::EntityKind::Type::AttDef>(def));
    ent::MText mt;
    mt.insert = (start + up * 20 + up).to3();  // top left
    mt.height = 1;
    mt.rotation = brivok_geom::kPi / 6;
    mt.contents = "100-P-0002";
    const Handle m = add(d, mt);
    EXPECT_EQ(select::pick(d, kModel, start + up * 10 + u * 1.3 + up * 0.5, 0.1), a);
    EXPECT_EQ(select::pick(d, kModel, start + up * 10 + u * 6 + up * 0.5, 0.1), std::nullopt);
    EXPECT_EQ(select::pick(d, kModel, start + up * 20 + u * 4 + up * 0.5, 0.1), m);
    EXPECT_EQ(select::pick(d, kModel, start + up * 20 + u * 4 - up * 3, 0.1), std::nullopt);
}

// A construction line or ray drawn by a block reference is met along its reach, not as a segment
// from its base to the tip of its direction.
TEST(Pick, InfiniteLinesOfABlockReferenceAlongTheirReach) {
    Drawing d = Drawing::new_imperial();
    auto block = std::make_shared<brivok_doc::tables::Block>("L");
    ASSERT_TRUE(block->entities.push(ent::Entity{Handle(0x900), {}, ray(0, 5, false)}));
    ASSERT_TRUE(block->entities.push(ent::Entity{Handle(0x901), {}, ray(3, 0, true)}));
    d.blocks["L"] = block;
    ent::Insert ref;
    ref.block = "L";
    ref.insert = {100, 0, 0};
    const Handle r = add(d, ref);
    const auto lists = select::drawn_polylines(d, *d.entity(r), 0.01);
    ASSERT_EQ(lists.size(), 2u);
    for (const auto& l : lists) ASSERT_EQ(l.size(), 2u);
    // The construction line, vertical through x = 100 both ways; the ray from (103, 0) up.
    EXPECT_EQ(lists[0][0].x, 100.0);
    EXPECT_EQ(lists[0][1].x, 100.0);
    EXPECT_LT(lists[0][0].y, -1e8);
    EXPECT_GT(lists[0][1].y, 1e8);
    EXPECT_EQ(lists[1][0], (Vec2{103, 0}));
    EXPECT_EQ(lists[1][1].x, 103.0);
    EXPECT_GT(lists[1][1].y, 1e8);
}

namespace {

// A window and the objects it should select.
struct WindowCase {
    const char* what;
    Bounds2 rect;
    std::vector<Handle> found;
};

// A linear dimension from (0, 0) to (10, 0) with its dimension line through `line`.
ent::Dimension linear_dimension(brivok_geom::Vec3 line) {
    ent::Dimension dim;
    dim.kind.tag = ent::DimKind::Tag::Linear;
    dim.p13 = {0, 0, 0};
    dim.p14 = {10, 0, 0};
    dim.defpt = line;
    return dim;
}

}  // namespace

// Dimensions and multileaders are hit where they draw: a dimension on its dimension line.
TEST(Pick, DimensionsByWhatTheyDraw) {
    Drawing d = Drawing::new_imperial();
    const Handle h = add(d, linear_dimension({10, 3, 0}));
    EXPECT_EQ(select::pick(d, kModel, {2, 3}, 0.05), h);  // the dimension line
    EXPECT_EQ(select::pick(d, kModel, {3, 1.5}, 0.05), std::nullopt);  // inside its box, nothing drawn
    EXPECT_FALSE(select::hit_polylines(d, *d.entity(h), 0.01).empty());
}

// A continued dimension shares its dimension line point with the first of its chain, so its box
// spans the whole chain: the box's edges, where nothing is drawn, take neither dimension.
TEST(Pick, ChainedDimensionsNotByTheirBoxes) {
    Drawing d = Drawing::new_imperial();
    const ent::Dimension first = linear_dimension({0, 3, 0});
    const Handle a = add(d, first);
    ent::Dimension next = first;
    next.p13 = {10, 0, 0};
    next.p14 = {20, 0, 0};
    const Handle b = add(d, next);
    // Both boxes reach 0.45 past the points (2.5 text heights of 0.18).
    EXPECT_EQ(select::pick(d, kModel, {5, 3.44}, 0.05), std::nullopt);   // the boxes' top edge
    EXPECT_EQ(select::pick(d, kModel, {-0.44, 1.5}, 0.05), std::nullopt);  // their left edge
    EXPECT_EQ(select::pick(d, kModel, {15, 3}, 0.05), b);                // the second one's line
    EXPECT_EQ(select::pick(d, kModel, {2, 3}, 0.05), a);                 // the first one's line
    EXPECT_EQ(select::select_window(d, kModel, box(4, 3.3, 6, 3.6), true), std::vector<Handle>{});
    EXPECT_EQ(select::select_window(d, kModel, box(-0.6, 1, -0.3, 2), true), std::vector<Handle>{});
    EXPECT_EQ(select::select_window(d, kModel, box(14, 2.9, 16, 3.1), true), std::vector<Handle>{b});
}

TEST(Pick, InsideTheTextOfADimensionOrAMultileader) {
    Drawing d = Drawing::new_imperial();
    ent::Dimension dim;
    dim.kind.tag = ent::DimKind::Tag::Linear;
    dim.p13 = {0, 0, 0};
    dim.p14 = {10, 0, 0};
    dim.defpt = {10, 3, 0};
    const Handle h = add(d, dim);
    // The text sits centred on the dimension line, which breaks around it: its middle is far from
    // every stroke, yet inside the text.
    EXPECT_EQ(select::pick(d, kModel, {5, 3}, 1e-3), h);
    EXPECT_EQ(select::pick(d, kModel, {5, 3.5}, 1e-3), std::nullopt);  // above the text

    // A rotated dimension's text box turns with it.
    Drawing r = Drawing::new_imperial();
    ent::Dimension up = dim;
    up.kind.rotation = brivok_geom::kPi / 2;
    up.p14 = {0, 10, 0};
    up.defpt = {-3, 10, 0};
    const Handle v = add(r, up);
    EXPECT_EQ(select::pick(r, kModel, {-3, 5}, 1e-3), v);
    EXPECT_EQ(select::pick(r, kModel, {-3.4, 4.6}, 1e-3), std::nullopt);

    ent::MLeader m;
    m.leaders = {{{0, 0, 0}}};
    m.landing = {4, 4, 0};
    ent::MText t;
    t.insert = {4.5, 4.5, 0};
    t.height = 0.5;
    t.contents = "NOTE";
    t.attach = 1;
    m.text = t;
    const Handle ml = add(d, m);
    EXPECT_EQ(select::pick(d, kModel, {5, 4.2}, 1e-3), ml);
}

// A block reference is picked inside the letters of the attributes it shows, as a text is: a
// grid bubble's letter sits far from its circle, and a pick on it found nothing. A fence out of
// the letter takes it too.
TEST(Pick, InsideTheAttributesABlockReferenceShows) {
    Drawing d = Drawing::new_imperial();
    auto block = std::make_shared<brivok_doc::tables::Block>("BUBBLE");
    ent::Circle ring;
    ring.radius = 5;
    ASSERT_TRUE(block->entities.push(ent::Entity{Handle(0x900), {}, ring}));
    d.blocks["BUBBLE"] = block;
    ent::Insert ref;
    ref.block = "BUBBLE";
    ref.insert = {100, 100, 0};
    ent::Attrib letter;
    letter.tag = "GRID";
    letter.text.insert = {99, 99, 0};
    letter.text.height = 2;
    letter.text.value = "A";  // its box (99, 99) to (100.8, 101)
    ref.attribs.push_back(letter);
    ent::Attrib hidden = letter;
    hidden.tag = "NOTE";
    hidden.invisible = true;
    hidden.text.insert = {96, 96, 0};
    ref.attribs.push_back(hidden);
    const Handle r = add(d, ref);
    EXPECT_EQ(select::pick(d, kModel, {99.7, 100.2}, 1e-3), r);
    EXPECT_EQ(select::pick(d, kModel, {102, 102}, 1e-3), std::nullopt);     // inside the ring, off the letter
    EXPECT_EQ(select::pick(d, kModel, {96.5, 96.5}, 1e-3), std::nullopt);   // the hidden attribute
    const std::vector<Vec2> fence = {{99.5, 99.5}, {99.5, 98.5}};
    EXPECT_EQ(select::select_fence(d, kModel, fence), std::vector<Handle>{r});
    // As ATTMODE shows them: none at 0, the hidden ones too at 2.
    d.header.set_i64("ATTMODE", 0);
    EXPECT_EQ(select::pick(d, kModel, {99.7, 100.2}, 1e-3), std::nullopt);
    d.header.set_i64("ATTMODE", 2);
    EXPECT_EQ(select::pick(d, kModel, {96.5, 96.5}, 1e-3), r);

    // An annotative reference at 1:2 draws its letter twice the size, away from the reference's
    // point: (98, 98) to (101.6, 102) about (100, 100).
    d.header.set_i64("ATTMODE", 1);
    d.header.set_str("CANNOSCALE", "1:2");
    ASSERT_TRUE(d.modify_entity(r, [](ent::Entity& e) { e.common.annoScales = {{"1:2", 1, 2}}; }));
    EXPECT_EQ(select::pick(d, kModel, {101.3, 101.7}, 1e-3), r);
    EXPECT_EQ(select::pick(d, kModel, {98.5, 98.5}, 1e-3), r);
}

// A hidden attribute that ATTMODE 2 shows beyond the rest of its reference is picked there,
// among few objects and through the spatial index of many, which follows ATTMODE as it changes;
// an attribute ATTMODE 0 hides keeps no window from taking the reference.
TEST(Pick, AHiddenAttributeShownAwayFromItsReference) {
    for (const int others : {0, 300}) {
        SCOPED_TRACE(others);
        Drawing d = Drawing::new_imperial();
        auto block = std::make_shared<brivok_doc::tables::Block>("TAG");
        ASSERT_TRUE(block->entities.push(ent::Entity{Handle(0x900), {}, line(0, 0, 10, 0)}));
        d.blocks["TAG"] = block;
        for (int i = 0; i < others; ++i) add(d, line(0, 100 + i, 10, 100 + i));
        ent::Insert ref;
        ref.block = "TAG";
        ent::Attrib hidden;
        hidden.tag = "NOTE";
        hidden.invisible = true;
        hidden.text.insert = {50, 50, 0};
        hidden.text.height = 2;
        hidden.text.value = "HIDDEN";  // (50, 50) to (60.8, 52)
        ref.attribs.push_back(hidden);
        ent::Attrib shown = hidden;
        shown.tag = "SIZE";
        shown.invisible = false;
        shown.text.insert = {50, 30, 0};  // (50, 30) to (60.8, 32)
        ref.attribs.push_back(shown);
        const Handle r = add(d, ref);
        EXPECT_EQ(select::pick(d, kModel, {52, 51}, 0.1), std::nullopt);
        EXPECT_EQ(select::select_window(d, kModel, Bounds2::of({-1, -1}, {70, 40}), false), std::vector<Handle>{r});
        d.header.set_i64("ATTMODE", 2);
        EXPECT_EQ(select::pick(d, kModel, {52, 51}, 0.1), r);
        EXPECT_EQ(select::select_window(d, kModel, Bounds2::of({-1, -1}, {20, 5}), false), std::vector<Handle>{});
        // With no attribute shown, a window round what the reference draws takes it.
        d.header.set_i64("ATTMODE", 0);
        EXPECT_EQ(select::select_window(d, kModel, Bounds2::of({-1, -1}, {20, 5}), false), std::vector<Handle>{r});
        EXPECT_EQ(select::pick(d, kModel, {52, 51}, 0.1), std::nullopt);
        EXPECT_EQ(select::pick(d, kModel, {52, 31}, 0.1), std::nullopt);
    }
}

// A block reference is picked inside a label its block draws too (a text, or a constant
// attribute), where the reference places it: a title block's "SCALE" took no pick.
TEST(Pick, InsideALabelABlockReferenceDraws) {
    Drawing d = Drawing::new_imperial();
    auto block = std::make_shared<brivok_doc::tables::Block>("TB");
    ASSERT_TRUE(block->entities.push(ent::Entity{Handle(0x900), {}, line(0, 0, 40, 0)}));
    ent::Text label;
    label.insert = {5, 20, 0};
    label.height = 2;
    label.value = "SCALE";  // (5, 20) to (14, 22) in the block
    ASSERT_TRUE(block->entities.push(ent::Entity{Handle(0x901), {}, label}));
    ent::Attrib fixed;
    fixed.tag = "MAT";
    fixed.constant = true;
    fixed.text.insert = {5, 30, 0};
    fixed.text.height = 2;
    fixed.text.value = "STEEL";  // (5, 30) to (14, 32)
    ASSERT_TRUE(block->entities.push(ent::Entity{Handle(0x902), {}, ent::EntityKind::of<ent::EntityKind::Type::AttDef>(fixed)}));
    ent::Text off = label;
    off.insert = {5, 40, 0};  // on a layer turned off: not drawn, not picked
    ent::Entity off_text{Handle(0x903), {}, off};
    off_text.common.layer = "NOTES";
    ASSERT_TRUE(block->entities.push(std::move(off_text)));
    d.layers.emplace_back("NOTES");
    d.layers.back().on = false;
    d.blocks["TB"] = block;
    ent::Insert ref;
    ref.block = "TB";
    const Handle r = add(d, ref);
    EXPECT_EQ(select::pick(d, kModel, {8, 21}, 0.1), r);
    EXPECT_EQ(select::pick(d, kModel, {8, 31}, 0.1), r);
    EXPECT_EQ(select::pick(d, kModel, {20, 21}, 0.1), std::nullopt);  // beside the label
    EXPECT_EQ(select::pick(d, kModel, {8, 41}, 0.1), std::nullopt);
    // A crossing window within a label takes the reference; one beside it, though in the box, not.
    EXPECT_EQ(select::select_window(d, kModel, box(7, 20.5, 9, 21.5), true), (std::vector<Handle>{r}));
    EXPECT_TRUE(select::select_window(d, kModel, box(20, 20.5, 22, 21.5), true).empty());
    d.header.set_i64("ATTMODE", 0);
    EXPECT_EQ(select::pick(d, kModel, {8, 21}, 0.1), r);  // a label is no attribute
    EXPECT_EQ(select::pick(d, kModel, {8, 31}, 0.1), std::nullopt);

    // Turned a quarter about (100, 0), the label runs up from (80, 5).
    Drawing t = Drawing::new_imperial();
    t.blocks["TB"] = block;
    ent::Insert turned;
    turned.block = "TB";
    turned.insert = {100, 0, 0};
    turned.rotation = brivok_geom::kPi / 2;
    const Handle tr = add(t, turned);
    EXPECT_EQ(select::pick(t, kModel, {79, 10}, 0.1), tr);
    EXPECT_EQ(select::pick(t, kModel, {108, 21}, 0.1), std::nullopt);  // where it stood unturned
}

// A wide polyline in a block is picked across its width, on its centre line too, as one drawn
// alone is, the middle of a tapered segment included.
TEST(Pick, AcrossAWidePolylineABlockReferenceDraws) {
    Drawing d = Drawing::new_imperial();
    auto block = std::make_shared<brivok_doc::tables::Block>("W");
    ent::LwPolyline wide;
    wide.vertices = {PolyVertex{{0, 0}, 0.0, 1.0, 3.0}, PolyVertex{{10, 0}, 0.0, 0.0, 0.0},
                     PolyVertex{{10, 10}, 0.0, 0.0, 0.0}};
    ASSERT_TRUE(block->entities.push(ent::Entity{Handle(0x900), {}, wide}));
    d.blocks["W"] = block;
    ent::Insert ref;
    ref.block = "W";
    ref.insert = {100, 0, 0};
    ref.rotation = brivok_geom::kPi / 2;  // the taper runs up from (100, 0) to (100, 10)
    const Handle r = add(d, ref);
    struct Case {
        Vec2 at;
        bool hit;
    };
    for (const Case c : {Case{{100, 5}, true}, Case{{100.9, 5}, true}, Case{{99.5, 2}, true},
                         Case{{100, 0.2}, true}, Case{{101.2, 2}, false}, Case{{97, 5}, false}}) {
        SCOPED_TRACE(testing::Message() << c.at.x << "," << c.at.y);
        EXPECT_EQ(select::pick(d, kModel, c.at, 0.1), c.hit ? std::optional<Handle>(r) : std::nullopt);
    }
    // The same polyline drawn in the model is met across its width too, and only there.
    Drawing m = Drawing::new_imperial();
    const Handle w = add(m, wide);
    for (const Case c : {Case{{5, 0}, true}, Case{{5, 0.9}, true}, Case{{2, -0.6}, true}, Case{{9.8, 0.1}, true},
                         Case{{5, 1.5}, false}, Case{{2, -1.5}, false}}) {
        SCOPED_TRACE(testing::Message() << "model " << c.at.x << "," << c.at.y);
        EXPECT_EQ(select::pick(m, kModel, c.at, 0.1), c.hit ? std::optional<Handle>(w) : std::nullopt);
    }
    // Its linework, which boundaries and trims take, is its centre line alone, as without widths.
    ent::LwPolyline thin = wide;
    for (auto& v : thin.vertices) v.start_width = v.end_width = 0.0;
    Drawing n = Drawing::new_imperial();
    const Handle t = add(n, thin);
    EXPECT_EQ(select::hit_polylines(m, *m.entity(w), 0.01), select::hit_polylines(n, *n.entity(t), 0.01));
}

// The text a dimension or a multileader draws is touched by crossing windows, crossing polygons
// and fences as a text is, though the hit geometry leaves it out; what passes clear of it is not.
TEST(Window, CrossingTheTextOfADimensionOrAMultileader) {
    Drawing d = Drawing::new_imperial();
    ent::Dimension dim;
    dim.kind.tag = ent::DimKind::Tag::Linear;
    dim.p13 = {0, 0, 0};
    dim.p14 = {10, 0, 0};
    dim.defpt = {10, 3, 0};
    const Handle h = add(d, dim);
    ent::MLeader m;
    m.leaders = {{{20, 0, 0}}};
    m.landing = {24, 4, 0};
    ent::MText t;
    t.insert = {24.5, 4.5, 0};
    t.height = 0.5;
    t.contents = "NOTE";
    t.attach = 1;
    m.text = t;
    const Handle ml = add(d, m);
    using Found = std::vector<Handle>;
    const WindowCase cases[] = {
        {"inside the dimension text", box(4.95, 2.98, 5.05, 3.02), Found{h}},
        {"over the dimension text's top", box(4.9, 3.01, 5.1, 3.3), Found{h}},
        {"above the dimension text", box(4.9, 3.15, 5.1, 3.3), Found{}},
        {"inside the multileader text", box(25, 4.1, 25.2, 4.3), Found{ml}},
    };
    for (const WindowCase& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(select::select_window(d, kModel, c.rect, true), c.found);
        EXPECT_EQ(select::select_window(d, kModel, c.rect, false), Found{});
    }
    const std::vector<Vec2> over_top = {{4.9, 3.01}, {5.1, 3.01}, {5, 3.3}};
    EXPECT_EQ(select::select_polygon(d, kModel, over_top, true), Found{h});
    const std::vector<Vec2> fence = {{5, 3.05}, {5, 3.3}};
    EXPECT_EQ(select::select_fence(d, kModel, fence), Found{h});
}

// A window or window polygon drawn close around all a dimension draws takes it, though the box its
// extents give pads its points by text heights (22.5 at a scale of 50); one that leaves out the end
// of an extension line does not.
TEST(Window, AroundWhatADimensionDraws) {
    Drawing d = Drawing::new_imperial();
    ent::Dimension dim;
    dim.kind.tag = ent::DimKind::Tag::Linear;
    dim.style = "Standard";
    dim.overrides.edit()["scale"] = 50;
    dim.p13 = {0, 0, 0};
    dim.p14 = {1000, 0, 0};
    dim.defpt = {1000, 200, 0};
    const Handle h = add(d, dim);
    using Found = std::vector<Handle>;
    // The extension lines run from 3.125 to 209; the text is 9 high on the line at 200.
    const WindowCase cases[] = {
        {"close around", box(-5, 1, 1005, 212), Found{h}},
        {"short of the extension lines' ends", box(-5, 1, 1005, 207), Found{}},
        {"short of the second arrow", box(-5, 1, 990, 212), Found{}},
    };
    for (const WindowCase& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(select::select_window(d, kModel, c.rect, false), c.found);
        const std::vector<Vec2> polygon = {c.rect.min, {c.rect.max.x, c.rect.min.y}, c.rect.max, {c.rect.min.x, c.rect.max.y}};
        EXPECT_EQ(select::select_polygon(d, kModel, polygon, false), c.found);
    }
}

TEST(Pick, TypedDimensionCommandsTakeADimensionByItsText) {
    // The pick lands on the text, away from every stroke: before, it became a window corner.
    struct Case {
        const char* script;
        const char* what;
        std::uint64_t changed;
    };
    const Case cases[] = {
        {"dimtedit\n5,3\n5,6\n", "text moved", 0x100},
        {"dimedit\no\n5,3\n\n30\n", "extension lines obliqued", 0x100},
        {"dimbreak\n5,3\n\n", "broken", 0x100},
        {"dimspace\n5,3\n5,4\n\n2\n", "the second spaced from the first", 0x101},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Session s = Session::create();
        ASSERT_TRUE(s.execute("dimlinear", Json::parse(R"({"p1":[0,0],"p2":[10,0],"at":[5,3]})")));
        ASSERT_TRUE(s.execute("dimlinear", Json::parse(R"({"p1":[0,0],"p2":[10,0],"at":[5,4]})")));
        ASSERT_TRUE(s.execute("line", Json::parse(R"({"points":[[7,-5],[7,10]]})")));
        const DrawingPtr before = *s.doc();
        const auto r = s.script(c.script);
        ASSERT_TRUE(r) << r.error().text();
        EXPECT_EQ(s.running_command(), nullptr);
        EXPECT_NE(*(*s.doc())->entity(Handle(c.changed)), *before->entity(Handle(c.changed)));
    }
}
