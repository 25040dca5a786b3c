// NCOPY (the walk of nested blocks and its bounds, picking, displacements, both faces) and BLEND
// (the bridge spline's control points, its refusals and the typed face).
#include <cmath>

#include "doc/tables/block.hpp"
#include "doc/tables/layer.hpp"
#include "doc/tables/linetype.hpp"
#include "engine/cmd/modify/object_commands.hpp"
#include "engine/cmd/modify/tests/modify_support.hpp"
#include "engine/tests/edit_support.hpp"
#include "geom/spline.hpp"

using namespace brivok_engine;
using namespace brivok_engine::test::modify;
using Type = ent::EntityKind::Type;
using brivok_geom::kPi;

namespace {

ent::Entity in_block(std::uint64_t h, ent::EntityKind kind, std::string layer = "0") {
    ent::Common c;
    c.layer = std::move(layer);
    return ent::Entity{Handle(h), c, std::move(kind)};
}

ent::Insert ref(const std::string& block, Vec2 at, double rotation = 0, double scale = 1) {
    ent::Insert r;
    r.block = block;
    r.insert = at.to3();
    r.rotation = rotation;
    r.scale = {scale, scale, 1};
    return r;
}

// "L3" and the like (built by appending: GCC 12 warns falsely on "L" + text).
std::string level(char prefix, int i) {
    std::string out(1, prefix);
    out += std::to_string(i);
    return out;
}

std::vector<ent::Line> copies(const Session& s, const Json& answer) {
    std::vector<ent::Line> out;
    for (Handle h : answer_handles(answer)) out.push_back(line_of(s, h));
    return out;
}

}  // namespace

TEST(Ncopy, CopiesNestedObjectsInWorldCoordinates) {
    Session s = session();
    define_block(s, "Inner", {in_block(0x9000, ent::Line{{0, 0, 0}, {1, 0, 0}}, "Ghost")});
    define_block(s, "Outer", {in_block(0x9001, ent::Line{{0, 0, 0}, {0, 3, 0}}),
                              in_block(0x9002, ent::EntityKind::of<Type::AttDef>(ent::Attrib{})),
                              in_block(0x9003, ref("Inner", {5, 0})),
                              in_block(0x9004, ent::Unknown{"MESH", {{10, "0.0"}, {20, "0.0"}}})});
    const Handle r = add(s, ref("Outer", {10, 0}, kPi / 2, 2));
    const Json all = run(s, "ncopy", "{\"handle\":" + quoted(r) + "}");
    // The object kept as read cannot follow the reference's matrix, so it is not copied.
    ASSERT_EQ(answer_handles(all).size(), 2u);
    const auto lines = copies(s, all);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_NEAR(lines[0].b.x, 4, 1e-12);  // (0, 3) turned and doubled from (10, 0)
    EXPECT_NEAR(lines[0].b.y, 0, 1e-12);
    EXPECT_NEAR(lines[1].a.x, 10, 1e-12);  // the inner line starts at (5, 0) of Outer
    EXPECT_NEAR(lines[1].a.y, 10, 1e-12);
    EXPECT_NEAR(lines[1].b.y, 12, 1e-12);
    // Properties as stored in the block; a missing layer is made.
    EXPECT_EQ(entity(s, answer_handles(all)[1]).common.layer, "Ghost");
    EXPECT_NE((*s.doc())->layer("Ghost"), nullptr);

    // One leaf by pick; "delta" wins over "from"/"to", which need each other.
    struct Case {
        const char* extra;
        Vec2 start;
    } cases[] = {
        {",\"pick\":[10,11],\"delta\":[1,1],\"from\":[0,0],\"to\":[5,5]", {11, 11}},
        {",\"pick\":[10,11],\"from\":[0,0],\"to\":[5,5]", {15, 15}},
        {",\"pick\":[10,11],\"from\":[0,0]", {10, 10}},
    };
    for (const auto& c : cases) {
        const auto one = copies(s, run(s, "ncopy", "{\"handle\":" + quoted(r) + c.extra + "}"));
        ASSERT_EQ(one.size(), 1u) << c.extra;
        EXPECT_NEAR(one[0].a.x, c.start.x, 1e-12) << c.extra;
        EXPECT_NEAR(one[0].a.y, c.start.y, 1e-12) << c.extra;
    }
}

// A reference scaled unequally draws its circles as ellipses, and the copies are what it drew.
TEST(Ncopy, CopiesOfAnUnevenlyScaledBlockAreTheShapesDrawn) {
    Session s = session();
    define_block(s, "Round", {in_block(0x9001, ent::Circle{{1, 0, 0}, 2})});
    ent::Insert r = ref("Round", {10, 0});
    r.scale = {3, 1, 1};
    const auto made = answer_handles(run(s, "ncopy", "{\"handle\":" + quoted(add(s, r)) + "}"));
    ASSERT_EQ(made.size(), 1u);
    const ent::Entity copy = entity(s, made[0]);
    const auto* e = copy.kind.get_if<Type::Ellipse>();
    ASSERT_NE(e, nullptr);
    EXPECT_NEAR(e->center.x, 13, 1e-12);
    EXPECT_NEAR(std::fabs(e->major.x), 6, 1e-12);
    EXPECT_NEAR(e->major.y, 0, 1e-12);
    EXPECT_NEAR(e->ratio, 1.0 / 3, 1e-12);
}

// Copies keep the ties they have among themselves; a tie to an object left in the block would
// bind the copy to the block's contents, in block coordinates.
TEST(Ncopy, CopiesAreTiedOnlyToOneAnother) {
    Session s = session();
    ent::Dimension dim;
    dim.p14 = {10, 0, 0};
    dim.defpt = {5, -3, 0};
    dim.textMid = {5, -3, 0};
    dim.assoc.push_back(ent::DimAssoc{"p13", Handle(0x9100), ent::AssocSnap::of(ent::AssocSnap::Tag::Start)});
    ent::Hatch fill;
    fill.associative = true;
    ent::LwPolyline edge;
    edge.closed = true;
    edge.vertices = {PolyVertex{{0, 0}}, PolyVertex{{10, 0}}, PolyVertex{{10, 5}}};
    fill.loops.push_back(ent::HatchLoop{edge.vertices, true, {Handle(0x9103)}});
    define_block(s, "Tied", {in_block(0x9100, ent::Line{{0, 0, 0}, {10, 0, 0}}), in_block(0x9101, dim),
                             in_block(0x9102, fill), in_block(0x9103, edge)});
    const Handle r = add(s, ref("Tied", {100, 0}));

    const auto all = answer_handles(run(s, "ncopy", "{\"handle\":" + quoted(r) + "}"));
    ASSERT_EQ(all.size(), 4u);
    const auto together = entity(s, all[1]);
    ASSERT_EQ(together.kind.get_if<Type::Dimension>()->assoc.size(), 1u);
    EXPECT_EQ(together.kind.get_if<Type::Dimension>()->assoc[0].handle, all[0]);
    const auto filled = entity(s, all[2]);
    EXPECT_TRUE(filled.kind.get_if<Type::Hatch>()->associative);
    EXPECT_EQ(filled.kind.get_if<Type::Hatch>()->loops[0].sources, std::vector<Handle>{all[3]});

    for (const char* pick : {"[105,-3]", "[108,2]"}) {
        SCOPED_TRACE(pick);
        const auto one = answer_handles(run(s, "ncopy", "{\"handle\":" + quoted(r) + ",\"pick\":" + pick + "}"));
        ASSERT_EQ(one.size(), 1u);
        const auto alone = entity(s, one[0]);
        ASSERT_NE(alone.kind.type(), Type::Line);
        ASSERT_NE(alone.kind.type(), Type::LwPolyline);
        if (const auto* d = alone.kind.get_if<Type::Dimension>()) {
            EXPECT_TRUE(d->assoc.empty());
        } else {
            ASSERT_NE(alone.kind.get_if<Type::Hatch>(), nullptr);
            EXPECT_FALSE(alone.kind.get_if<Type::Hatch>()->associative);
            EXPECT_TRUE(alone.kind.get_if<Type::Hatch>()->loops[0].sources.empty());
        }
    }
}

// Copied out of an xref, an object is the host's own: it names the bound copies of the
// reference's layer and linetype, which a save keeps, not the reference's dependent ones.
TEST(Ncopy, CopiesOutOfAnXrefTakeBoundSymbols) {
    Session s = session();
    {
        auto& d = **s.doc_mut();
        brivok_doc::tables::Linetype dashed;
        dashed.name = "xr|DASHED";
        d.linetypes.push_back(dashed);
        brivok_doc::tables::Layer wall;
        wall.name = "xr|WALL";
        wall.color = brivok_color::Color::index(1);
        wall.linetype = "xr|DASHED";
        d.layers.push_back(wall);
    }
    auto xr = std::make_shared<brivok_doc::tables::Block>("xr");
    ASSERT_TRUE(xr->entities.push(in_block(0x9200, ent::Line{{0, 0, 0}, {4, 0, 0}}, "xr|WALL")));
    ASSERT_TRUE(xr->entities.push(in_block(0x9201, ent::Line{{0, 1, 0}, {4, 1, 0}}, "Plain")));
    ent::Dimension dim;
    dim.p14 = {4, 0, 0};
    dim.block = "xr|*D1";
    ASSERT_TRUE(xr->entities.push(in_block(0x9202, dim, "xr|WALL")));
    xr->xrefPath = "xr.dxf";
    xr->xrefStatus = 1;  // loaded
    (*s.doc_mut())->blocks["xr"] = xr;
    // At the origin unscaled, so no transform makes the dimension's picture anew.
    const Handle r = add(s, ref("xr", {0, 0}));
    const auto made = answer_handles(run(s, "ncopy", "{\"handle\":" + quoted(r) + "}"));
    ASSERT_EQ(made.size(), 3u);
    EXPECT_EQ(entity(s, made[0]).common.layer, "xr$0$WALL");
    EXPECT_EQ(entity(s, made[1]).common.layer, "Plain");
    const auto* bound = (*s.doc())->layer("xr$0$WALL");
    ASSERT_NE(bound, nullptr);
    EXPECT_EQ(bound->color, brivok_color::Color::index(1));
    EXPECT_EQ(bound->linetype, "xr$0$DASHED");
    // The reference's own layer stays for the reference.
    EXPECT_NE((*s.doc())->layer("xr|WALL"), nullptr);
    // The dimension's picture is drawn anew, not kept as a block of the reference.
    EXPECT_FALSE(entity(s, made[2]).kind.get_if<Type::Dimension>()->block.has_value());
    EXPECT_EQ(entity(s, made[2]).common.layer, "xr$0$WALL");
}

TEST(Ncopy, DepthAndVisitBoundsAndRefusals) {
    Session s = session();
    // Level i holds a line at y = i and a reference to level i + 1, twenty levels deep.
    for (int i = 0; i < 20; ++i) {
        std::vector<ent::Entity> inside{in_block(0x9000 + 2 * std::uint64_t(i), ent::Line{{0, double(i), 0}, {1, double(i), 0}})};
        if (i < 19) inside.push_back(in_block(0x9001 + 2 * std::uint64_t(i), ref(level('L', i + 1), {0, 0})));
        define_block(s, level('L', i), std::move(inside));
    }
    const Handle deep = add(s, ref("L0", {0, 0}));
    const auto lines = copies(s, run(s, "ncopy", "{\"handle\":" + quoted(deep) + "}"));
    ASSERT_EQ(lines.size(), 16u);  // the picked block and 15 levels below it
    EXPECT_EQ(lines.back().a.y, 15);

    // Ten references to the next level at every level and nothing else: the walk gives up.
    for (int i = 0; i < 16; ++i) {
        std::vector<ent::Entity> inside;
        for (int k = 0; k < 10; ++k) inside.push_back(in_block(0xA000 + 16 * std::uint64_t(i) + std::uint64_t(k), ref(level('F', i + 1), {0, 0})));
        define_block(s, level('F', i), std::move(inside));
    }
    const Handle fan = add(s, ref("F0", {0, 0}));
    define_block(s, "Tags", {in_block(0xB000, ent::EntityKind::of<Type::AttDef>(ent::Attrib{}))});
    const Handle tags = add(s, ref("Tags", {0, 0}));
    const Handle line = add_line(s, {0, 0}, {1, 0});
    const auto before = *s.doc();
    struct Case {
        std::string params;
        const char* error;
    } cases[] = {
        {"{\"handle\":" + quoted(fan) + "}",
         "The block reference nests too many block references to copy from (more than 1000000)."},
        {"{\"handle\":" + quoted(tags) + "}", "The block reference has no nested objects."},
        {"{\"handle\":" + quoted(line) + "}", "Select a block reference."},
        {"{\"handles\":[]}", "invalid parameters for `ncopy`: `handle` (block reference) is required"},
    };
    for (const auto& c : cases) {
        auto r = s.execute("ncopy", Json::parse(c.params));
        ASSERT_FALSE(r) << c.params;
        EXPECT_EQ(r.error().text(), c.error);
        EXPECT_EQ(*s.doc(), before);
    }
}

TEST(Ncopy, TypedFace) {
    Session s = session();
    define_block(s, "Two", {in_block(0x9000, ent::Line{{0, 0, 0}, {4, 0, 0}}), in_block(0x9001, ent::Line{{0, 4, 0}, {4, 4, 0}})});
    (void)add(s, ref("Two", {0, 0}));
    const std::size_t before = model(s).size();
    type(s, {"ncopy"});
    EXPECT_EQ(s.prompt_text(), "Select nested objects to copy or [Settings]");
    (void)s.take_output();
    type(s, {"2,4"});
    EXPECT_EQ(s.take_output().back(), "Nested object: Line");
    type(s, {"9,9"});
    EXPECT_EQ(s.take_output().back(), "*Invalid selection*");
    type(s, {""});
    EXPECT_EQ(s.prompt_text(), "Specify base point or [Displacement/Multiple] <Displacement>");
    type(s, {"1,1"});
    EXPECT_EQ(s.prompt_text(), "Specify second point or <use first point as displacement>");
    type(s, {""});
    EXPECT_EQ(s.running_machine(), nullptr);
    ASSERT_EQ(model(s).size(), before + 1);
    EXPECT_EQ(*model(s).back().kind.get_if<Type::Line>(), (ent::Line{{1, 5, 0}, {5, 5, 0}}));
}

TEST(Blend, ControlPointsAndRefusals) {
    Session s = session();
    (*s.doc_mut())->ensure_layer("Current");
    (*s.doc_mut())->header.set_str("CLAYER", "Current");
    const Handle a = add_line(s, {0, 0}, {1, 0}, "Walls");
    const Handle b = add_line(s, {3, 1}, {4, 1}, "Walls");
    const double d = std::sqrt(5.0);
    const std::string pair = "{\"h1\":" + quoted(a) + ",\"p1\":[1,0],\"h2\":" + quoted(b) + ",\"p2\":[3,1]";
    const Handle tangent = *Handle::parse_hex(run(s, "blend", pair + "}").at("handle").get<std::string>());
    const auto t = entity(s, tangent);
    const auto& cubic = *t.kind.get_if<Type::Spline>();
    EXPECT_EQ(cubic.degree, 3u);
    expect_near(cubic.control, {{1, 0}, {1 + d / 3, 0}, {3 - d / 3, 1}, {3, 1}}, 1e-12);
    EXPECT_EQ(t.common.layer, "Current");
    const Json smooth = run(s, "blend", pair + ",\"continuity\":\"SMOOTH\"}");
    const auto quintic = entity(s, *Handle::parse_hex(smooth.at("handle").get<std::string>()));
    const auto& q = *quintic.kind.get_if<Type::Spline>();
    EXPECT_EQ(q.degree, 5u);
    expect_near(q.control, {{1, 0}, {1 + d / 5, 0}, {1 + 2 * d / 5, 0}, {3 - 2 * d / 5, 1}, {3 - d / 5, 1}, {3, 1}}, 1e-12);
    const Json blank = run(s, "blend", pair + ",\"continuity\":\"smooth \"}");
    EXPECT_EQ(entity(s, *Handle::parse_hex(blank.at("handle").get<std::string>())).kind.get_if<Type::Spline>()->degree, 3u);

    const Handle circle = add(s, ent::Circle{{9, 9, 0}, 1});
    const Handle touching = add_line(s, {1, 0}, {1, 5});
    const auto before = *s.doc();
    struct Case {
        std::string params;
        const char* error;
    } cases[] = {
        {"{\"h1\":" + quoted(a) + ",\"p1\":[1,0],\"h2\":" + quoted(circle) + ",\"p2\":[9,8]}",
         "Select an open line, arc, polyline, ellipse arc or spline."},
        {"{\"h1\":" + quoted(a) + ",\"p1\":[1,0],\"h2\":" + quoted(touching) + ",\"p2\":[1,0]}", "The ends coincide."},
        {"{\"h1\":" + quoted(a) + ",\"p1\":[1,0],\"p2\":[1,0]}", "invalid parameters for `blend`: `h2` is required"},
        {"{\"h1\":" + quoted(a) + ",\"h2\":" + quoted(b) + ",\"p2\":[1,0]}",
         "invalid parameters for `blend`: `p1` ([x, y]) is required"},
    };
    for (const auto& c : cases) {
        auto r = s.execute("blend", Json::parse(c.params));
        ASSERT_FALSE(r) << c.params;
        EXPECT_EQ(r.error().text(), c.error);
        EXPECT_EQ(*s.doc(), before);
    }
}

// The bridge lies in the space of the curves it joins, whichever space is current; curves of two
// spaces are refused and nothing is added.
TEST(Blend, TheBridgeLiesInTheSpaceOfItsCurves) {
    Session s = session();
    const auto layout = brivok_doc::Space::paper("Layout1");
    const Handle a = add(s, line({0, 0}, {1, 0}), {}, layout);
    const Handle b = add(s, line({3, 1}, {4, 1}), {}, layout);
    const Handle m = add_line(s, {3, 1}, {4, 1});
    const std::string pair = "{\"h1\":" + quoted(a) + ",\"p1\":[1,0],\"h2\":";
    const Json answer = run(s, "blend", pair + quoted(b) + ",\"p2\":[3,1]}");
    const Handle made = *Handle::parse_hex(answer.at("handle").get<std::string>());
    EXPECT_EQ((*s.doc())->space_of(made), layout);
    EXPECT_EQ(model(s).size(), 1u);

    const auto before = *s.doc();
    auto r = s.execute("blend", Json::parse(pair + quoted(m) + ",\"p2\":[3,1]}"));
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().text(), "The objects lie in different spaces.");
    EXPECT_EQ(*s.doc(), before);
}

// The blend leaves an elliptical arc or a spline along the curve's own tangent at its end, not
// along the chord that approximates its last stretch.
TEST(Blend, LeavesCurvedEndsAlongTheirTangents) {
    Session s = session();
    const Handle quarter = add(s, ent::Ellipse{{0, 0, 0}, {10, 0, 0}, 0.5, 0, kPi / 2});
    const Handle bow = add(s, brivok_geom::Spline::from_control({{40, 0}, {40, 10}, {50, 10}, {50, 0}}, 3));
    const Handle far = add_line(s, {20, 20}, {30, 20});
    struct Case {
        Handle h;
        Vec2 pick, end, out;
    } cases[] = {
        {quarter, {0, 5}, {0, 5}, {-1, 0}},  // the arc's end
        {quarter, {10, 0}, {10, 0}, {0, -1}},  // its start
        {bow, {50, 0}, {50, 0}, {0, -1}},
        {bow, {40, 0}, {40, 0}, {0, -1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.pick.x << "," << c.pick.y);
        const std::string params = "{\"h1\":" + quoted(c.h) + ",\"p1\":" + pt(c.pick).dump() + ",\"h2\":" +
                                   quoted(far) + ",\"p2\":[20,20]}";
        const auto made = entity(s, *Handle::parse_hex(run(s, "blend", params).at("handle").get<std::string>()));
        const auto& control = made.kind.get_if<Type::Spline>()->control;
        ASSERT_EQ(control.size(), 4u);
        expect_near(control[0], c.end);
        const Vec2 step = control[1] - control[0];
        EXPECT_NEAR(step.x / step.len(), c.out.x, 1e-9);
        EXPECT_NEAR(step.y / step.len(), c.out.y, 1e-9);
    }
}

TEST(Blend, TypedFace) {
    Session s = session();
    (void)add_line(s, {0, 0}, {1, 0});
    (void)add(s, ent::Circle{{5, 5, 0}, 1});
    (void)add_line(s, {3, 1}, {4, 1});
    type(s, {"blendcurves"});
    EXPECT_EQ(s.take_output().back(), "Continuity = Tangent");
    EXPECT_EQ(s.prompt_text(), "Select first object or [CONtinuity]");
    type(s, {"con"});
    EXPECT_EQ(s.prompt_text(), "Enter continuity [Tangent/Smooth] <Tangent>");
    type(s, {"s"});
    type(s, {"5,6"});
    EXPECT_EQ(s.take_output().back(), "Select an open curve.");
    type(s, {"0.9,0"});
    EXPECT_EQ(s.prompt_text(), "Select second point");
    type(s, {"3.1,1"});
    EXPECT_EQ(s.running_machine(), nullptr);
    EXPECT_EQ(model(s).back().kind.get_if<Type::Spline>()->degree, 5u);
}
