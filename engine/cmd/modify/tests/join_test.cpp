// JOIN: the polyline way and the curve way (elliptical arcs merged, spline pieces joined).
#include "engine/cmd/modify/join.hpp"

#include <cmath>

#include "engine/cmd/modify/curve_edits.hpp"
#include "engine/cmd/modify/tests/modify_support.hpp"
#include "engine/tests/draw_support.hpp"
#include "geom/spline.hpp"

using namespace brivok_engine;
using namespace brivok_engine::test::modify;
using brivok_doc::Space;
using brivok_geom::kPi;
using brivok_geom::kTau;
using Type = ent::EntityKind::Type;
namespace curve_edits = brivok_engine::cmd::modify2::curve_edits;

namespace {

ent::EntityKind ellipse_arc(double start, double end, Vec2 major = {2, 0}) {
    return ent::Ellipse{{0, 0, 0}, major.to3(), 0.5, start, end};
}

std::expected<Json, EngineError> join(Session& s, std::vector<Handle> handles) {
    Json list = Json::array();
    for (Handle h : handles) list.push_back(h.hex());
    return s.execute("join", Json{{"handles", list}});
}

Handle joined(Session& s, std::vector<Handle> handles) {
    auto r = join(s, handles);
    EXPECT_TRUE(r) << (r ? "" : r.error().text());
    return r ? *Handle::parse_hex(r->at("handle").get<std::string>()) : Handle(0);
}

std::vector<Vec2> vertex_points(const Session& s, Handle h) {
    std::vector<Vec2> out;
    const ent::Entity e = entity(s, h);
    for (const auto& v : e.kind.get_if<Type::LwPolyline>()->vertices) out.push_back(v.p);
    return out;
}

void expect_refused(Session& s, std::vector<Handle> handles, const char* text) {
    const std::size_t count = model(s).size();
    auto r = join(s, handles);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().text(), text);
    EXPECT_EQ(model(s).size(), count);
}

}  // namespace

TEST(JoinPolyline, LinesEndToEnd) {
    Session s = session();
    const Handle a = add(s, line({0, 0}, {1, 0}));
    const Handle b = add(s, line({1, 0}, {1, 1}));
    s.set_selection({a, b});
    const Handle p = joined(s, {a, b});
    EXPECT_EQ(vertex_points(s, p), (std::vector<Vec2>{{0, 0}, {1, 0}, {1, 1}}));
    EXPECT_FALSE(entity(s, p).kind.get_if<Type::LwPolyline>()->closed);
    EXPECT_FALSE((*s.doc())->entity(a));
    EXPECT_FALSE((*s.doc())->entity(b));
    EXPECT_TRUE(s.selection().empty());
    EXPECT_EQ((**s.state()).undo_stack().back().label, "Join");
}

TEST(JoinPolyline, ChainsGrowAtBothEnds) {
    struct Case {
        const char* name;
        std::vector<ent::EntityKind> kinds;
        std::vector<Vec2> points;
        bool closed;
    };
    const Case cases[] = {
        {"triangle", {line({0, 0}, {1, 0}), line({1, 0}, {0, 1}), line({0, 1}, {0, 0})}, {{0, 0}, {1, 0}, {0, 1}}, true},
        {"prepended before a polyline", {polyline({{0, 0}, {5, 5}}), line({-1, 0}, {0, 0})},
         {{-1, 0}, {0, 0}, {5, 5}}, false},
        {"appended reversed", {line({0, 0}, {1, 0}), line({2, 0}, {1, 0})}, {{0, 0}, {1, 0}, {2, 0}}, false},
        {"ends 1e-7 apart meet", {line({0, 0}, {1, 0}), line({1 + 1e-7, 0}, {2, 0})}, {{0, 0}, {1, 0}, {2, 0}}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Session s = session();
        std::vector<Handle> hs;
        for (const auto& k : c.kinds) hs.push_back(add(s, k));
        const Handle p = joined(s, hs);
        const auto got = vertex_points(s, p);
        ASSERT_EQ(got.size(), c.points.size());
        for (std::size_t i = 0; i < got.size(); ++i) EXPECT_LT(got[i].dist(c.points[i]), 1e-6) << i;
        EXPECT_EQ(entity(s, p).kind.get_if<Type::LwPolyline>()->closed, c.closed);
        EXPECT_EQ(model(s).size(), 1u);
    }
}

TEST(JoinPolyline, ArcsKeepTheirBulge) {
    Session s = session();
    // A half circle from (1, 0) to (-1, 0), then back along the axis.
    const Handle arc = add(s, ent::Arc{{0, 0, 0}, 1, 0, kPi});
    const Handle l = add(s, line({-1, 0}, {1, 0}));
    const Handle p = joined(s, {arc, l});
    const auto poly = *entity(s, p).kind.get_if<Type::LwPolyline>();
    ASSERT_EQ(poly.vertices.size(), 2u);
    EXPECT_TRUE(poly.closed);
    EXPECT_NEAR(poly.vertices[0].bulge, 1, 1e-12);

    // An arc whose ends meet is a whole turn: two half circles, not one bulge between equal points.
    const Handle ring = add(s, ent::Arc{{0, 10, 0}, 5, 0, 0});
    const Handle tail = add(s, line({5, 10}, {15, 10}));
    const auto looped = *entity(s, joined(s, {tail, ring})).kind.get_if<Type::LwPolyline>();
    ASSERT_EQ(looped.vertices.size(), 4u);
    EXPECT_NEAR(std::fabs(looped.vertices[0].bulge), 1, 1e-12);
    EXPECT_NEAR(std::fabs(looped.vertices[1].bulge), 1, 1e-12);
    EXPECT_NEAR(looped.vertices[1].p.x, -5, 1e-12);
}

TEST(JoinPolyline, HeldPointsAndBulgesStayExact) {
    // A polyline whose arc ends and sweep round off when found again from its centre, joined as
    // it runs and turned round.
    struct Case {
        Vec2 at;
        bool turned;
    };
    for (const Case c : {Case{{0, 0}, false}, Case{{0, 0}, true}, Case{{4.5e6, 5.6e6}, true}}) {
        Session s = session();
        const Vec2 o = c.at;
        ent::LwPolyline bent;
        bent.vertices = {{o, 0, 0, 0}, {o + Vec2{10, 0}, 0.3, 0, 0}, {o + Vec2{10, 10}, 0, 0, 0}};
        const Handle p = add(s, bent);
        const Handle l = add(s, c.turned ? line(o + Vec2{20, 10}, o + Vec2{10, 10})
                                         : line(o + Vec2{10, 10}, o + Vec2{0, 10}));
        const auto poly = *entity(s, joined(s, {c.turned ? l : p, c.turned ? p : l})).kind.get_if<Type::LwPolyline>();
        std::vector<Vec2> points;
        std::vector<double> bulges;
        for (const auto& v : poly.vertices) {
            points.push_back(v.p);
            bulges.push_back(v.bulge);
        }
        if (c.turned) {
            EXPECT_EQ(points, (std::vector<Vec2>{o + Vec2{20, 10}, o + Vec2{10, 10}, o + Vec2{10, 0}, o}));
            EXPECT_EQ(bulges, (std::vector<double>{0, -0.3, 0, 0}));
        } else {
            EXPECT_EQ(points, (std::vector<Vec2>{o, o + Vec2{10, 0}, o + Vec2{10, 10}, o + Vec2{0, 10}}));
            EXPECT_EQ(bulges, (std::vector<double>{0, 0.3, 0, 0}));
        }
    }
}

TEST(JoinPolyline, Refusals) {
    Session s = session();
    const Handle a = add(s, line({0, 0}, {1, 0}));
    const Handle apart = add(s, line({1 + 1e-5, 0}, {2, 0}));
    expect_refused(s, {a, apart}, "Objects are not connected.");
    const Handle closed = add(s, [] {
        ent::LwPolyline p;
        p.vertices = {{{5, 5}}, {{6, 5}}, {{6, 6}}};
        p.closed = true;
        return ent::EntityKind(p);
    }());
    expect_refused(s, {closed, a}, "Select at least two objects to join.");
    // A line meeting a polyline at an inner vertex: refused when the line comes first, left out
    // when the polyline does.
    const Handle poly = add(s, polyline({{10, 0}, {11, 0}, {12, 0}, {12, 5}}));
    const Handle spur = add(s, line({11, 0}, {11, -3}));
    expect_refused(s, {spur, poly}, "Only part of a polyline connects; join it whole or explode it first.");
    const Handle tail = add(s, line({12, 5}, {20, 5}));
    const Handle p = joined(s, {poly, spur, tail});
    EXPECT_EQ(vertex_points(s, p).size(), 5u);
    EXPECT_TRUE((*s.doc())->entity(spur));
}

// A chain that takes in one object only joins nothing: a polyline alone, or with objects that
// meet none of its ends, is refused and stays as it was, under its own handle and kind.
TEST(JoinPolyline, OneObjectAloneJoinsNothing) {
    Session s = session();
    const Handle poly = add(s, polyline({{0, 0}, {10, 0}, {10, 10}}));
    const Handle arc = add(s, ent::Arc{{20, 20, 0}, 2, 0, kTau - 1e-8});
    const Handle far_line = add(s, line({30, 0}, {40, 0}));
    const auto spline = brivok_geom::Spline::fit_with(std::vector<Vec2>{{50, 0}, {51, 1}, {52, 0}}, false, {});
    const Handle sp = add(s, spline);
    const DrawingPtr before = *s.doc();
    const struct {
        std::vector<Handle> handles;
        const char* text;
    } cases[] = {
        {{poly}, "Select at least two objects to join."},
        {{arc}, "Select at least two objects to join."},
        {{poly, far_line}, "Objects are not connected."},
        {{poly, sp}, "Objects are not connected end to end."},
    };
    for (const auto& c : cases) {
        expect_refused(s, c.handles, c.text);
        EXPECT_EQ(*s.doc(), before) << c.text;
    }
}

TEST(JoinPolyline, LockedSourcesAreRefused) {
    Session s = session();
    auto d = s.doc_mut();
    (*d)->ensure_layer("Kept");
    (*d)->layer("Kept")->locked = true;
    const Handle a = add(s, line({0, 0}, {1, 0}));
    const Handle b = add_on(s, "kept", line({1, 0}, {2, 0}));
    expect_refused(s, {a, b}, "An object is on a locked layer.");
}

TEST(JoinPolyline, PropertiesAndSpaceOfTheFirstObjectJoined) {
    Session s = session();
    const Handle text = add_on(s, "Notes", ent::Text{});
    const Handle a = add_on(s, "Walls", line({0, 0}, {1, 0}), Space::paper("Layout1"));
    const Handle b = add_on(s, "Doors", line({1, 0}, {2, 0}), Space::paper("Layout1"));
    // Repeated handles count once.
    const Handle p = joined(s, {text, a, b, a});
    EXPECT_EQ(entity(s, p).common.layer, "Walls");
    EXPECT_EQ((*s.doc())->space_of(p), Space::paper("Layout1"));
    EXPECT_EQ(vertex_points(s, p).size(), 3u);
    EXPECT_TRUE((*s.doc())->entity(text));
}

// A join takes only objects of the first object's space: one in a layout that meets a model
// space object's end stays in its layout, whichever command joins.
TEST(JoinAnySpace, ObjectsOfAnotherSpaceStayWhereTheyAre) {
    const auto spline = brivok_geom::Spline::fit_with(std::vector<Vec2>{{0, 0}, {1, 1}, {2, 0}}, false, {});
    struct Case {
        const char* command;
        ent::EntityKind target;
        const char* option;
    };
    const Case cases[] = {
        {"join", line({0, 0}, {2, 0}), nullptr},
        {"join", spline, nullptr},
        {"pedit", polyline({{0, 0}, {2, 0}}), "join"},
        {"splinedit", spline, "join"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.command) + (c.target.type() == Type::Spline ? " spline" : ""));
        Session s = session();
        const Handle target = add(s, c.target);
        const Handle paper = add_on(s, "0", line({2, 0}, {5, 0}), Space::paper("Layout1"));
        const auto before = entity(s, target).kind;
        Json params = c.option ? Json{{"handle", target.hex()}, {"option", c.option},
                                      {"handles2", Json::array({paper.hex()})}}
                               : Json{{"handles", Json::array({target.hex(), paper.hex()})}};
        auto r = s.execute(c.command, params);
        if (r && r->contains("joined")) {
            EXPECT_EQ(r->at("joined"), 0);
        }
        ASSERT_TRUE((*s.doc())->entity(paper));
        EXPECT_EQ((*s.doc())->space_of(paper), Space::paper("Layout1"));
        EXPECT_EQ(entity(s, paper).kind, line({2, 0}, {5, 0}));
        EXPECT_EQ((*s.doc())->space_of(target), Space::model());
        if (c.target.type() != Type::LwPolyline) {
            EXPECT_EQ(entity(s, target).kind, before);
        } else {
            EXPECT_EQ(vertices(s, target).size(), 2u);
        }
    }
}

TEST(JoinCurves, EllipticalArcsOfOneEllipseMerge) {
    struct Case {
        double a0, a1, b0, b1;
        double start, end;
    };
    const Case cases[] = {
        {0, 1, 2, 3, 0, 3},          // the narrower gap is filled
        {0, 1, 5, 6, 5, 1},          // across the seam
        {0, 3.5, 3, kTau, 0, kTau},  // the whole turn
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.b0);
        Session s = session();
        const Handle a = add(s, ellipse_arc(c.a0, c.a1));
        const Handle b = add(s, ellipse_arc(c.b0, c.b1));
        EXPECT_EQ(joined(s, {a, b}), a);
        const auto e = *entity(s, a).kind.get_if<Type::Ellipse>();
        EXPECT_NEAR(e.start, c.start, 1e-9);
        EXPECT_NEAR(e.end, c.end, 1e-9);
        EXPECT_FALSE((*s.doc())->entity(b));
    }
    // The same ellipse written with the opposite major axis: parameters shift by pi.
    Session s = session();
    const Handle a = add(s, ellipse_arc(0, 1));
    const Handle b = add(s, ellipse_arc(kPi + 1, kPi + 2, {-2, 0}));
    joined(s, {a, b});
    EXPECT_NEAR(entity(s, a).kind.get_if<Type::Ellipse>()->end, 2, 1e-9);
}

TEST(JoinCurves, SplinePiecesJoinIntoTheFirstObject) {
    Session s = session();
    const auto spline = brivok_geom::Spline::fit_with(std::vector<Vec2>{{0, 0}, {1, 1}, {2, 0}}, false, {});
    const Handle sp = add_on(s, "Curves", spline);
    const Handle l = add(s, line({2, 0}, {5, 0}));
    EXPECT_EQ(joined(s, {sp, l}), sp);
    EXPECT_FALSE((*s.doc())->entity(l));
    const auto got = *entity(s, sp).kind.get_if<Type::Spline>();
    const auto [from, to] = curve_edits::ends(got);
    EXPECT_LT(from.dist({0, 0}), 1e-9);
    EXPECT_LT(to.dist({5, 0}), 1e-9);
    EXPECT_EQ(entity(s, sp).common.layer, "Curves");

    // The other way round the line holds the spline.
    Session t = session();
    const Handle l2 = add(t, line({-3, 0}, {0, 0}));
    const Handle sp2 = add(t, spline);
    EXPECT_EQ(joined(t, {l2, sp2}), l2);
    EXPECT_EQ(entity(t, l2).kind.type(), Type::Spline);
    EXPECT_FALSE((*t.doc())->entity(sp2));

    // Arcs of different ellipses meeting end to end become one spline.
    Session u = session();
    const Handle e1 = add(u, ellipse_arc(0, kPi / 2));
    // The first ends at (0, 1), where the second (centred at (0, 3)) starts.
    const Handle e2 = add(u, ent::Ellipse{{0, 3, 0}, {0, -2, 0}, 0.5, 0, kPi / 2});
    EXPECT_EQ(joined(u, {e1, e2}), e1);
    EXPECT_EQ(entity(u, e1).kind.type(), Type::Spline);
}

TEST(JoinCurves, Refusals) {
    Session s = session();
    const auto spline = brivok_geom::Spline::fit_with(std::vector<Vec2>{{0, 0}, {1, 1}, {2, 0}}, false, {});
    const Handle sp = add(s, spline);
    expect_refused(s, {sp}, "Objects are not connected end to end.");
    const Handle far_line = add(s, line({10, 10}, {11, 10}));
    expect_refused(s, {sp, far_line}, "Objects are not connected end to end.");
    auto d = s.doc_mut();
    (*d)->ensure_layer("L");
    (*d)->layer("L")->locked = true;
    const Handle locked_line = add_on(s, "L", line({2, 0}, {3, 0}));
    expect_refused(s, {sp, locked_line}, "An object is on a locked layer.");
    const Handle full = add(s, ellipse_arc(0, kTau));
    expect_refused(s, {full}, "Select at least two objects to join.");
}

TEST(JoinCurves, SameEllipse) {
    using E = brivok_geom::curve::Ellipse;
    EXPECT_NEAR(*curve_edits::same_ellipse(E{{0, 0}, {1, 0}, 1, 0, 0}, E{{0, 0}, {0, 1}, 1, 0, 0}), kPi / 2, 1e-12);
    EXPECT_EQ(curve_edits::same_ellipse(E{{0, 0}, {2, 0}, 0.5, 0, 0}, E{{0, 0}, {2, 0}, 0.5, 1, 2}), 0.0);
    EXPECT_EQ(curve_edits::same_ellipse(E{{0, 0}, {2, 0}, 0.5, 0, 0}, E{{0, 0}, {-2, 0}, 0.5, 0, 0}), kPi);
    EXPECT_FALSE(curve_edits::same_ellipse(E{{0, 0}, {2, 0}, 0.5, 0, 0}, E{{0, 0}, {0, 2}, 0.5, 0, 0}));
    EXPECT_FALSE(curve_edits::same_ellipse(E{{0, 0}, {2, 0}, 0.5, 0, 0}, E{{0, 1e-3}, {2, 0}, 0.5, 0, 0}));
}
