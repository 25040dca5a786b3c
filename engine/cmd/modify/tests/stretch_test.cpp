// STRETCH: the per-kind rule, the JSON face and the typed face.
#include <cmath>
#include <limits>

#include <fmt/format.h>

#include "doc/entity/viewport_view.hpp"
#include "engine/cmd/kit/dim_overrides.hpp"
#include "engine/cmd/modify/stretch.hpp"
#include "engine/doc_state.hpp"
#include "engine/cmd/modify/tests/modify_support.hpp"
#include "engine/tests/draw_support.hpp"

using namespace brivok_engine;
using namespace brivok_engine::test::modify;
using brivok_geom::Bounds2;
using Type = ent::EntityKind::Type;

namespace {

std::expected<Json, EngineError> stretch(Session& s, const char* params) {
    return s.execute("stretch", Json::parse(params));
}

const std::vector<Bounds2> kWindow{Bounds2::of({0, 0}, {10, 10})};
constexpr Vec2 kD{5, 1};

}  // namespace

TEST(Stretch, PerKindRule) {
    using cmd::modify::stretch_entity;
    // Lines move the ends that are caught (bounds included); z stays.
    ent::EntityKind one_end = ent::Line{p3(10, 10, 7), p3(20, 20)};
    stretch_entity(one_end, kWindow, kD);
    EXPECT_EQ(one_end, ent::EntityKind(ent::Line{p3(15, 11, 7), p3(20, 20)}));
    ent::EntityKind nan_end = ent::Line{p3(std::nan(""), 1), p3(1, 1)};
    stretch_entity(nan_end, kWindow, kD);
    EXPECT_EQ(nan_end.get_if<Type::Line>()->b, p3(6, 2));
    EXPECT_TRUE(std::isnan(nan_end.get_if<Type::Line>()->a.x));

    // An arc goes by its centre alone, radius and angles kept.
    ent::EntityKind arc_out = ent::Arc{p3(-1, 5), 3, 0, 1};
    stretch_entity(arc_out, kWindow, kD);
    EXPECT_EQ(arc_out, ent::EntityKind(ent::Arc{p3(-1, 5), 3, 0, 1}));
    ent::EntityKind arc_in = ent::Arc{p3(1, 5), 30, 0, 1};
    stretch_entity(arc_in, kWindow, kD);
    EXPECT_EQ(arc_in, ent::EntityKind(ent::Arc{p3(6, 6), 30, 0, 1}));

    // A closed rectangle with two corners inside keeps the others and every bulge.
    ent::LwPolyline rect;
    rect.closed = true;
    rect.vertices = {{{5, 5}, 0.5}, {{15, 5}}, {{15, 8}, -0.25}, {{5, 8}}};
    ent::EntityKind poly = rect;
    stretch_entity(poly, kWindow, kD);
    const auto& v = poly.get_if<Type::LwPolyline>()->vertices;
    EXPECT_EQ(v[0].p, Vec2(10, 6));
    EXPECT_EQ(v[1].p, Vec2(15, 5));
    EXPECT_EQ(v[3].p, Vec2(10, 9));
    EXPECT_EQ(v[0].bulge, 0.5);
    EXPECT_EQ(v[2].bulge, -0.25);

    ent::EntityKind solid = ent::EntityKind::of<Type::Trace>(ent::Solid{{p3(0, 0), p3(20, 0), p3(0, 20), p3(20, 20)}});
    stretch_entity(solid, kWindow, kD);
    EXPECT_EQ(solid.type(), Type::Trace);
    EXPECT_EQ(solid.as<ent::Solid>()->corners[0], p3(5, 1));
    EXPECT_EQ(solid.as<ent::Solid>()->corners[1], p3(20, 0));

    // A dimension is redrawn from its points once one of them moved, even when the others stay.
    ent::Dimension dim;
    dim.defpt = p3(50, 50);
    dim.p13 = p3(2, 2);
    dim.p15 = p3(3, 3);
    dim.block = "*D1";
    ent::EntityKind dk = dim;
    stretch_entity(dk, kWindow, kD);
    const auto* dd = dk.get_if<Type::Dimension>();
    EXPECT_EQ(dd->p13, p3(7, 3));
    EXPECT_EQ(dd->p15, p3(3, 3));
    EXPECT_EQ(dd->defpt, p3(50, 50));
    EXPECT_FALSE(dd->block);
    // Crossed with none of its points caught, or stretched by nothing, it keeps its drawing:
    // redrawn, the stretch would record a step that changed nothing.
    for (const Vec2 by : {kD, Vec2{0, 0}}) {
        ent::EntityKind kept = dim;
        stretch_entity(kept, by == kD ? std::vector<Bounds2>{Bounds2::of({20, 20}, {30, 30})} : kWindow, by);
        EXPECT_EQ(kept, ent::EntityKind(dim));
    }

    // A diameter's far point is one of its own: caught, it moves. A dimension the window holds
    // whole moves as MOVE moves it.
    ent::Dimension dia;
    dia.kind = ent::DimKind::of(ent::DimKind::Tag::Diameter);
    dia.defpt = p3(50, 50);
    dia.p15 = p3(3, 3);
    dia.textMid = p3(60, 60);
    dia.block = "*D2";
    ent::EntityKind dia_k = dia;
    stretch_entity(dia_k, kWindow, kD);
    EXPECT_EQ(dia_k.get_if<Type::Dimension>()->p15, p3(8, 4));
    EXPECT_EQ(dia_k.get_if<Type::Dimension>()->defpt, p3(50, 50));
    dia.defpt = p3(9, 9);
    dia.textMid = p3(1, 1);
    ent::EntityKind whole = dia, as_moved = dia;
    stretch_entity(whole, kWindow, kD);
    as_moved.transform(brivok_geom::Mat3::translation(kD));
    EXPECT_EQ(whole, as_moved);
    EXPECT_EQ(whole.get_if<Type::Dimension>()->p15, p3(8, 4));

    // Other kinds move whole when their first grip (a circle's centre) is caught.
    ent::EntityKind circle_out = ent::Circle{p3(-2, 5), 4};
    stretch_entity(circle_out, kWindow, kD);
    EXPECT_EQ(circle_out, ent::EntityKind(ent::Circle{p3(-2, 5), 4}));
    ent::EntityKind circle_in = ent::Circle{p3(2, 5), 4};
    stretch_entity(circle_in, kWindow, kD);
    EXPECT_EQ(circle_in, ent::EntityKind(ent::Circle{p3(7, 6), 4}));
}

TEST(Stretch, JsonMovesWhatTheCrossingWindowCatches) {
    Session s = session();
    const Handle l = add_current(s, ent::Line{p3(0, 5), p3(20, 5)});
    auto r = stretch(s, R"({"window":[[25,10],[15,0]],"delta":[5,0]})");
    ASSERT_TRUE(r) << r.error().text();
    EXPECT_EQ(r->dump(), R"({"stretched":1})");
    EXPECT_EQ(line_of(s, l).a, p3(0, 5));
    EXPECT_EQ(line_of(s, l).b, p3(25, 5));
    EXPECT_EQ((**s.state()).undo_stack().back().label, "Stretch");

    // The window's edge belongs to it; a circle crossed with its centre outside is counted and kept;
    // an entity on a locked layer is neither changed nor counted. Without a delta, to - from.
    const Handle c = add_current(s, ent::Circle{p3(40, 5), 3});
    auto d = s.doc_mut();
    (*d)->ensure_layer("Fixed");
    (*d)->layer("Fixed")->locked = true;
    ent::Common fixed;
    fixed.layer = "FIXED";
    const Handle kept = *(*d)->add(brivok_doc::Space::model(), fixed, ent::Line{p3(25, 0), p3(30, 0)});
    r = stretch(s, R"({"window":[[25,0],[38,10]],"delta":null,"from":[1,1],"to":[3,1]})");
    ASSERT_TRUE(r) << r.error().text();
    EXPECT_EQ(r->dump(), R"({"stretched":2})");
    EXPECT_EQ(line_of(s, l).b, p3(27, 5));
    EXPECT_EQ(entity(s, c).kind, ent::EntityKind(ent::Circle{p3(40, 5), 3}));
    EXPECT_EQ(line_of(s, kept).a, p3(25, 0));
}

TEST(Stretch, JsonRefusalsChangeNothing) {
    Session s = session();
    const Handle l = add_current(s, ent::Line{p3(0, 5), p3(20, 5)});
    const auto steps = (**s.state()).undo_stack().size();
    const std::pair<const char*, const char*> cases[] = {
        {R"({"delta":[5,0]})", "invalid parameters for `stretch`: `window` [[x,y],[x,y]] is required"},
        {R"({"window":[[0,0],"x"],"delta":[5,0]})", "invalid parameters for `stretch`: `window` [[x,y],[x,y]] is required"},
        {R"({"window":[[25,10]],"delta":[5,0]})", "invalid parameters for `stretch`: window needs 2 corners"},
        {R"({"window":[[0,0],[30,30]],"to":[5,0]})", "invalid parameters for `stretch`: `from` ([x, y]) is required"},
        {R"({"window":[[0,0],[30,30]],"from":[5,0]})", "invalid parameters for `stretch`: `to` ([x, y]) is required"},
        // A delta given is refused when bad, never passed over for from and to.
        {R"({"window":[[0,0],[30,30]],"delta":"x","from":[1,1],"to":[3,1]})",
         "invalid parameters for `stretch`: `delta` ([x, y]) is required"},
        {R"({"window":[[0,0],[30,30]],"delta":[1e308,0]})",
         "invalid parameters for `stretch`: `delta` must be at most 1e12 in x and y"},
        {R"({"window":[[0,0],[30,30]],"from":[-6e11,0],"to":[6e11,0]})",
         "invalid parameters for `stretch`: the displacement must be at most 1e12 in x and y"},
        {R"({"window":[[0,0],[30,30]],"from":[-1e308,0],"to":[1e308,0]})",
         "invalid parameters for `stretch`: `from` must be at most 1e12 in x and y"},
    };
    for (const auto& [params, message] : cases) {
        auto r = stretch(s, params);
        ASSERT_FALSE(r) << params;
        EXPECT_EQ(r.error().text(), message) << params;
    }
    EXPECT_EQ(line_of(s, l).b, p3(20, 5));
    EXPECT_EQ((**s.state()).undo_stack().size(), steps);
}

TEST(Stretch, TypedBoxesStretchAndPicksMoveWhole) {
    Session s = session();
    const Handle a = add_current(s, ent::Line{p3(0, 5), p3(20, 5)});
    const Handle b = add_current(s, ent::Line{p3(40, 0), p3(41, 1)});
    const Handle far = add_current(s, ent::Line{p3(100, 0), p3(101, 0)});
    s.set_selection({far});
    type(s, {"stretch"});
    EXPECT_TRUE(s.selection().empty());
    EXPECT_EQ(s.output().back(), "Select objects to stretch by crossing-window or crossing-polygon...");
    EXPECT_EQ(s.prompt_text(), "Select objects");
    type(s, {"c"});
    EXPECT_EQ(s.prompt_text(), "Specify first corner");
    type(s, {"15,0"});
    EXPECT_EQ(s.prompt_text(), "Specify opposite corner");
    type(s, {"25,10"});
    EXPECT_EQ(s.output().back(), "1 found, 1 total");
    // The same entity picked twice counts once.
    type(s, {"40,0"});
    EXPECT_EQ(s.output().back(), "1 found, 2 total");
    type(s, {"40,0"});
    EXPECT_EQ(s.output().back(), "1 found, 2 total");
    type(s, {"fence"});
    EXPECT_EQ(s.output().back(), "Polygon and fence selection are not available yet in STRETCH; use a crossing window.");
    type(s, {"zz"});
    EXPECT_EQ(s.output().back(), "*Invalid selection*");
    EXPECT_EQ(s.selection(), (std::vector<Handle>{a, b}));
    type(s, {""});
    EXPECT_EQ(s.prompt_text(), "Specify base point [Displacement] <Displacement>");
    type(s, {"0,0"});
    EXPECT_EQ(s.prompt_text(), "Specify second point or <use first point as displacement>");
    type(s, {"5,0"});
    EXPECT_EQ(s.running_command(), nullptr);
    EXPECT_EQ(line_of(s, a).a, p3(0, 5));
    EXPECT_EQ(line_of(s, a).b, p3(25, 5));
    EXPECT_EQ(line_of(s, b).a, p3(45, 0));  // picked: moved whole
    EXPECT_EQ(line_of(s, b).b, p3(46, 1));
    EXPECT_TRUE(s.selection().empty());
    // One undo step puts everything back.
    ASSERT_TRUE(s.undo());
    EXPECT_EQ(line_of(s, a).b, p3(20, 5));
    EXPECT_EQ(line_of(s, b).a, p3(40, 0));
    EXPECT_EQ((**s.state()).previous_selection, (std::vector<Handle>{a, b}));
    // Previous, as at every selection prompt, leaves out what was erased since.
    s.doc_mut().value()->remove_entity(b);
    type(s, {"stretch", "p"});
    EXPECT_EQ(s.output().back(), "1 found, 1 total");
    EXPECT_EQ(s.selection(), (std::vector<Handle>{a}));
}

TEST(Stretch, TypedRemovalAndDisplacements) {
    Session s = session();
    const Handle a = add_current(s, ent::Line{p3(0, 5), p3(20, 5)});
    const Handle b = add_current(s, ent::Line{p3(0, 8), p3(20, 8)});
    // A box drawn while removing takes its entities out and is no stretch window: b's right end
    // lies in it but b is gone, and a is stretched by the first box only.
    type(s, {"stretch", "c", "25,0", "15,6", "r", "c", "25,7", "15,9"});
    EXPECT_EQ(s.output().back(), "1 found, 1 total");
    type(s, {"", "3,1", ""});  // Enter: the base point is the displacement
    EXPECT_EQ(line_of(s, a).b, p3(23, 6));
    EXPECT_EQ(line_of(s, b).b, p3(20, 8));

    // Displacement typed at its own prompt; Enter there changes nothing.
    type(s, {"stretch", "all", "", "d"});
    EXPECT_EQ(s.prompt_text(), "Specify displacement <0,0>");
    // A point beyond the range of a drawing is refused at every prompt.
    type(s, {"1e308,0"});
    EXPECT_EQ(s.output().back(), "The point must be at most 1e12 in x and y.");
    EXPECT_EQ(line_of(s, a).a, p3(0, 5));
    type(s, {"-1,0"});
    EXPECT_EQ(line_of(s, a).a, p3(-1, 5));  // All moves whole
    const auto steps = (**s.state()).undo_stack().size();
    type(s, {"stretch", "all", "", "", ""});
    EXPECT_EQ(s.running_command(), nullptr);
    EXPECT_EQ((**s.state()).undo_stack().size(), steps);
    // Nothing gathered: done without an undo step.
    type(s, {"stretch", ""});
    EXPECT_EQ(s.running_command(), nullptr);
    EXPECT_EQ((**s.state()).undo_stack().size(), steps);
}

// "Last" is the object made last, also when it was put behind the others (as a hatch is): the
// last in draw order is an older one. The same at every selection prompt and at STRETCH's own.
TEST(Stretch, LastIsTheNewestWhereverItIsDrawn) {
    Session s = session();
    const Handle old = add_current(s, ent::Line{p3(0, 4), p3(10, 4)});
    const Handle newest = add_current(s, ent::Line{p3(0, 8), p3(10, 8)});
    ASSERT_TRUE(s.execute("draworder", Json{{"handles", Json::array({newest.hex()})}, {"order", "back"}}));
    ASSERT_EQ((*s.doc())->model.begin()->get()->handle, newest);
    type(s, {"stretch", "L", "", "0,0", "0,1"});
    EXPECT_EQ(line_of(s, newest).a, p3(0, 9));
    EXPECT_EQ(line_of(s, old).a, p3(0, 4));
    type(s, {"erase", "L", ""});
    EXPECT_FALSE((*s.doc())->entity(newest));
    EXPECT_TRUE((*s.doc())->entity(old));
}

TEST(Stretch, PreviewShowsAtMost500) {
    Session s = session();
    for (int i = 0; i < 600; ++i) add_current(s, ent::Line{p3(0, i), p3(1, i)});
    type(s, {"stretch", "c", "2,-1"});
    std::vector<ent::EntityKind> out;
    s.running_machine()->preview(s, {5, 5}, out);
    ASSERT_EQ(out.size(), 4u);  // the box being drawn
    EXPECT_EQ(out[1], ent::EntityKind(ent::Line{p3(5, -1), p3(5, 5)}));
    out.clear();
    type(s, {"0.5,700"});
    EXPECT_EQ(s.output().back(), "600 found, 600 total");
    s.running_machine()->preview(s, {5, 5}, out);
    EXPECT_TRUE(out.empty());
    type(s, {"", "0,0"});
    s.running_machine()->preview(s, {2, 0}, out);
    ASSERT_EQ(out.size(), cmd::modify::StretchM::kPreviewLimit + 1);
    EXPECT_EQ(out.front(), ent::EntityKind(ent::Line{p3(0, 0), p3(3, 0)}));
    EXPECT_EQ(out.back(), ent::EntityKind(ent::Line{p3(0, 0), p3(2, 0)}));
}

// A dimension stretched at one end is drawn with its text at its new home, which it stores, by
// either face; one the window holds whole keeps its text point exactly where the move puts it.
TEST(Stretch, ADimensionStretchedApartStoresItsDrawnTextPoint) {
    for (const bool typed : {false, true}) {
        SCOPED_TRACE(typed);
        Session s = session();
        ent::Dimension dim;
        dim.kind = ent::DimKind::linear(0);
        dim.p13 = {4500000, 5600000, 0};
        dim.p14 = {4500010, 5600000, 0};
        dim.defpt = {4500010, 5600005, 0};
        dim.textMid = {4500005, 5600005, 0};
        const Handle h = add_current(s, dim);
        ent::Dimension whole = dim;
        for (Vec3* p : {&whole.p13, &whole.p14, &whole.defpt}) p->x += 100;
        whole.textMid = {4500105, 5600005.5, 0};  // off its home: a move keeps it where it was put
        const Handle w = add_current(s, whole);
        if (typed) {
            type(s, {"stretch", "c", "4500008,5599998", "4500012,5600008", "c", "4500090,5599990", "4500120,5600010",
                     "", "d", "5,0"});
        } else {
            ASSERT_TRUE(stretch(s, R"({"window":[[4500008,5599998],[4500012,5600008]],"delta":[5,0]})"));
            ASSERT_TRUE(stretch(s, R"({"window":[[4500090,5599990],[4500120,5600010]],"delta":[5,0]})"));
        }
        const ent::Entity e = entity(s, h);
        const auto& got = *e.kind.get_if<Type::Dimension>();
        EXPECT_EQ(got.p14, p3(4500015, 5600000));
        auto state = s.state();
        ent::Dimension drawn = got;
        brivok_engine::cmd::kit::settle_dim_text(*(*state)->current, e, drawn);
        EXPECT_EQ(got.textMid, drawn.textMid);
        EXPECT_NEAR(got.textMid.x, 4500007.5, 1e-6);
        EXPECT_EQ(entity(s, w).kind.get_if<Type::Dimension>()->textMid, p3(4500110, 5600005.5));
    }
}

// A window that catches a dimension's text and not its line moves the text as a hand does, by
// either face: placed by hand, and with the line following it unless DIMTMOVE keeps the line.
// Left at home, the text was drawn where it stood and the stretch changed nothing.
TEST(Stretch, TheTextOfADimensionAlone) {
    struct Case {
        bool typed;
        int textmove;
        double line_y;
    };
    for (const Case c : {Case{false, 0, 30}, Case{true, 0, 30}, Case{false, 2, 20}}) {
        SCOPED_TRACE(testing::Message() << "typed " << c.typed << ", DIMTMOVE " << c.textmove);
        Session s = session();
        ent::Dimension dim;
        dim.kind = ent::DimKind::linear(0);
        dim.style = "Standard";
        dim.p13 = {0, 0, 0};
        dim.p14 = {100, 0, 0};
        dim.defpt = {90, 20, 0};
        dim.textMid = {50, 20, 0};
        if (c.textmove != 0) dim.overrides.edit()["textMove"] = c.textmove;
        const Handle h = add_current(s, dim);
        if (c.typed) {
            type(s, {"stretch", "c", "55,21", "45,19", "", "50,20", "70,30"});
        } else {
            ASSERT_TRUE(stretch(s, R"({"window":[[45,19],[55,21]],"delta":[20,10]})"));
        }
        const auto got = *entity(s, h).kind.get_if<Type::Dimension>();
        EXPECT_TRUE(got.userTextPos);
        EXPECT_EQ(got.textMid, p3(70, 30));
        EXPECT_NEAR(got.defpt.y, c.line_y, 1e-9);
        EXPECT_EQ(got.p14, p3(100, 0));
        ASSERT_TRUE(s.execute("undo", Json::object()));
        EXPECT_EQ(*entity(s, h).kind.get_if<Type::Dimension>(), dim);
    }
}

// A layout viewport caught by a corner or a side is resized as its corner grips resize it, keeping
// its scale and the model where it lies on the sheet; caught whole it moves. Each is one undo step.
TEST(Stretch, ViewportSidesGoWithTheCornersCaught) {
    struct Case {
        const char* window;
        Bounds2 box;  // the viewport on the sheet afterwards
        bool whole = false;
    };
    const Case cases[] = {
        {"[[90,40],[110,60]]", Bounds2::of({0, 0}, {110, 55})},    // upper right corner
        {"[[-5,-5],[5,5]]", Bounds2::of({10, 5}, {100, 50})},      // lower left corner
        {"[[90,-5],[110,60]]", Bounds2::of({0, 0}, {110, 50})},    // right side
        {"[[-5,40],[110,60]]", Bounds2::of({0, 0}, {100, 55})},    // top side
        {"[[-5,-5],[110,60]]", Bounds2::of({10, 5}, {110, 55}), true},  // all of it
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.window);
        Session s = session();
        ASSERT_TRUE(s.execute("layout.set", Json{{"name", "Layout1"}}));
        auto made = s.execute("mview", Json::parse(R"({"p1":[0,0],"p2":[100,50]})"));
        ASSERT_TRUE(made) << made.error().text();
        const Handle h = Handle::parse_hex((*made)["viewports"][0].get<std::string>()).value();
        const ent::Viewport was = *entity(s, h).kind.get_if<Type::Viewport>();
        const std::size_t steps = (**s.state()).undo_stack().size();
        auto r = stretch(s, fmt::format(R"({{"window":{},"delta":[10,5]}})", c.window).c_str());
        ASSERT_TRUE(r) << r.error().text();
        const ent::Viewport vp = *entity(s, h).kind.get_if<Type::Viewport>();
        EXPECT_NEAR(vp.center.x, c.box.center().x, 1e-9);
        EXPECT_NEAR(vp.center.y, c.box.center().y, 1e-9);
        EXPECT_NEAR(vp.width, c.box.width(), 1e-9);
        EXPECT_NEAR(vp.height, c.box.height(), 1e-9);
        EXPECT_NEAR(vp.viewHeight / vp.height, was.viewHeight / was.height, 1e-12);
        // A point of the model lying on the sheet at the viewport's old lower left stays there.
        const Vec2 at = ent::ViewportView(was).to_model({10, 5});
        const Vec2 now = ent::ViewportView(vp).to_paper(at);
        EXPECT_NEAR(now.x, c.whole ? 20 : 10, 1e-9);
        EXPECT_NEAR(now.y, c.whole ? 10 : 5, 1e-9);
        ASSERT_EQ((**s.state()).undo_stack().size(), steps + 1);
        EXPECT_EQ((**s.state()).undo_stack().back().label, "Stretch");
    }
}
