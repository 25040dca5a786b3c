// The arc constructions, the bulge helpers and the end of the last line or arc drawn.
#include <cmath>

#include "engine/cmd/kit/curves.hpp"
#include "engine/tests/draw_support.hpp"

using namespace brivok_engine;
using namespace brivok_engine::test::draw;
namespace curves = brivok_engine::cmd::curves;
using brivok_geom::kPi;
using brivok_geom::PolyVertex;
using brivok_geom::curve::Arc;

namespace {

struct ArcCase {
    const char* name;
    std::optional<Arc> got;
    std::optional<Arc> want;  // none: the construction must refuse
};

void check(const ArcCase& c) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(c.got.has_value(), c.want.has_value());
    if (!c.want) return;
    EXPECT_NEAR(c.got->center.x, c.want->center.x, 1e-9);
    EXPECT_NEAR(c.got->center.y, c.want->center.y, 1e-9);
    EXPECT_NEAR(c.got->radius, c.want->radius, 1e-9);
    EXPECT_NEAR(c.got->start, c.want->start, 1e-9);
    EXPECT_NEAR(c.got->end, c.want->end, 1e-9);
}

}  // namespace

TEST(ArcConstructions, FromThreeGivens) {
    const double inf = std::numeric_limits<double>::infinity();
    const ArcCase cases[] = {
        {"sca quarter", curves::arc_sca({10, 0}, {0, 0}, kPi / 2), Arc{{0, 0}, 10, 0, kPi / 2}},
        {"sca clockwise", curves::arc_sca({10, 0}, {0, 0}, -kPi / 2), Arc{{0, 0}, 10, 3 * kPi / 2, 0}},
        {"sca clamped to a full turn", curves::arc_sca({10, 0}, {0, 0}, 3 * kPi), Arc{{0, 0}, 10, 0, 0}},
        {"sca zero angle", curves::arc_sca({10, 0}, {0, 0}, 0), std::nullopt},
        {"sca start on the centre", curves::arc_sca({0, 0}, {0, 0}, 1), std::nullopt},
        {"sca infinite angle", curves::arc_sca({10, 0}, {0, 0}, inf), std::nullopt},
        {"scl chord 10", curves::arc_scl({10, 0}, {0, 0}, 10), Arc{{0, 0}, 10, 0, kPi / 3}},
        {"scl larger arc", curves::arc_scl({10, 0}, {0, 0}, -10), Arc{{0, 0}, 10, 0, 5 * kPi / 3}},
        {"scl chord past the diameter", curves::arc_scl({10, 0}, {0, 0}, 25), std::nullopt},
        {"sea half turn", curves::arc_sea({0, 0}, {2, 0}, kPi), Arc{{1, 0}, 1, kPi, 0}},
        {"sea clockwise half turn", curves::arc_sea({0, 0}, {2, 0}, -kPi), Arc{{1, 0}, 1, 0, kPi}},
        {"sea full turn", curves::arc_sea({0, 0}, {2, 0}, 2 * kPi), std::nullopt},
        {"sea same ends", curves::arc_sea({1, 1}, {1, 1}, 1), std::nullopt},
        {"sed", curves::arc_sed({0, 0}, {2, 0}, {0, 1}), Arc{{1, 0}, 1, 0, kPi}},
        {"sed end to the left", curves::arc_sed({0, 0}, {2, 0}, {0, -3}), Arc{{1, 0}, 1, kPi, 0}},
        {"sed end on the tangent", curves::arc_sed({0, 0}, {2, 0}, {1, 0}), std::nullopt},
        {"sed zero direction", curves::arc_sed({0, 0}, {2, 0}, {0, 0}), std::nullopt},
        {"ser radius spans the chord", curves::arc_ser({0, 0}, {2, 0}, 1), Arc{{1, 0}, 1, kPi, 0}},
        {"ser radius too small", curves::arc_ser({0, 0}, {2, 0}, 0.9), std::nullopt},
    };
    for (const ArcCase& c : cases) check(c);

    // A negative radius takes the larger arc: centre on the right of start→end, sweep past π.
    auto big = curves::arc_ser({0, 0}, {2, 0}, -5);
    ASSERT_TRUE(big);
    EXPECT_LT(big->center.y, 0);
    EXPECT_GT(big->sweep(), kPi);
    auto small = curves::arc_ser({0, 0}, {2, 0}, 5);
    ASSERT_TRUE(small);
    EXPECT_LT(small->sweep(), kPi);
}

TEST(ArcConstructions, Bulges) {
    EXPECT_NEAR(curves::bulge_through({0, 0}, {1, 1}, {2, 0}), -1, 1e-12);
    EXPECT_NEAR(curves::bulge_through({0, 0}, {1, -1}, {2, 0}), 1, 1e-12);
    EXPECT_EQ(curves::bulge_through({0, 0}, {1, 0}, {2, 0}), 0);
    // A quarter circle through its middle.
    const double h = std::sqrt(0.5);
    EXPECT_NEAR(curves::bulge_through({1, 0}, {h, h}, {0, 1}), std::tan(kPi / 8), 1e-12);

    EXPECT_NEAR(curves::bulge_from_tangent({0, 0}, {2, 0}, {0, 1}), -1, 1e-12);
    EXPECT_EQ(curves::bulge_from_tangent({0, 0}, {2, 0}, {1, 0}), 0);
    EXPECT_EQ(curves::bulge_from_tangent({0, 0}, {0, 0}, {1, 0}), 0);
    EXPECT_EQ(curves::bulge_from_tangent({0, 0}, {2, 0}, {0, 0}), 0);
}

// A tangent arc back along its tangent has no end: refused by the helper every tangent-arc
// command asks, and by arc_sed, instead of a bulge of about 1.6e16 or an arc past the range.
TEST(ArcConstructions, TangentArcsThatCannotBeDrawn) {
    EXPECT_NEAR(*curves::tangent_arc_bulge({0, 0}, {2, 2}, {1, 0}), std::tan(kPi / 8), 1e-12);
    EXPECT_EQ(curves::tangent_arc_bulge({0, 0}, {2, 0}, {1, 0}), 0.0);      // straight on
    EXPECT_EQ(curves::tangent_arc_bulge({0, 0}, {0, 0}, {1, 0}), 0.0);      // no chord
    EXPECT_EQ(curves::tangent_arc_bulge({0, 0}, {2, 1e-13}, {1, 0}), curves::bulge_from_tangent({0, 0}, {2, 1e-13}, {1, 0}));
    const struct {
        const char* name;
        Vec2 end;
    } behind[] = {
        {"exactly behind", {-3, 0}},
        {"behind within the full-turn tolerance", {-3, 1e-10}},
        {"an arc whose circle leaves the range", {-1e5, 1e-3}},
    };
    for (const auto& c : behind) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(curves::tangent_arc_bulge({0, 0}, c.end, {1, 0}));
        EXPECT_FALSE(curves::arc_sed({0, 0}, c.end, {1, 0}));
    }
    // Ahead with too slight a bend: arc_sed's stored angles would differ by less than 1e-9 and
    // read as a full circle of radius 1.25e9; as a polyline piece it is all but straight.
    EXPECT_FALSE(curves::arc_sed({0, 0}, {1, 4e-10}, {1, 0}));
    EXPECT_NEAR(*curves::tangent_arc_bulge({0, 0}, {1, 4e-10}, {1, 0}), 0, 1e-9);
    // Just off the line behind, with room to turn: an arc nearly all of a circle.
    auto wide = curves::tangent_arc_bulge({0, 0}, {-3, 0.5}, {1, 0});
    ASSERT_TRUE(wide);
    EXPECT_GT(*wide, 10);
    EXPECT_TRUE(curves::arc_sed({0, 0}, {-3, 0.5}, {1, 0}));
}

TEST(ArcConstructions, LastCurveEnd) {
    Session s = session();
    EXPECT_FALSE(curves::last_curve_end(s));
    ASSERT_TRUE(s.add_entity(ent::Point{{5, 5, 0}}));
    EXPECT_FALSE(curves::last_curve_end(s));

    ASSERT_TRUE(s.add_entity(ent::Line{{0, 0, 0}, {3, 4, 0}}));
    ent::LwPolyline closed;
    closed.vertices = {PolyVertex{{0, 0}}, PolyVertex{{1, 0}}, PolyVertex{{1, 1}}};
    closed.closed = true;
    ASSERT_TRUE(s.add_entity(closed));
    // Passed over: a closed polyline and a line of no length.
    ASSERT_TRUE(s.add_entity(ent::Line{{7, 7, 0}, {7, 7, 0}}));
    auto end = curves::last_curve_end(s);
    ASSERT_TRUE(end);
    EXPECT_EQ(end->first, Vec2(3, 4));
    EXPECT_NEAR(end->second.x, 0.6, 1e-12);
    EXPECT_NEAR(end->second.y, 0.8, 1e-12);

    // An arc ends at its end angle, its tangent counter-clockwise.
    auto arc = s.add_entity(ent::Arc{{1, 1, 0}, -2, 0, kPi / 2});
    ASSERT_TRUE(arc);
    end = curves::last_curve_end(s);
    ASSERT_TRUE(end);
    EXPECT_NEAR(end->first.x, 1, 1e-12);
    EXPECT_NEAR(end->first.y, 3, 1e-12);
    EXPECT_NEAR(end->second.x, -1, 1e-12);
    EXPECT_NEAR(end->second.y, 0, 1e-12);
    // A last point on its start tells nothing; the same arc noted as drawn from its end back to
    // its start ends at its start, clockwise.
    s.set_last_point({3, 1});
    end = curves::last_curve_end(s);
    ASSERT_TRUE(end);
    EXPECT_NEAR(end->first.y, 3, 1e-12);
    curves::note_arc_drawn(s, *arc, {1, 3});
    end = curves::last_curve_end(s);
    ASSERT_TRUE(end);
    EXPECT_NEAR(end->first.dist({3, 1}), 0, 1e-12);
    EXPECT_NEAR(end->second.x, 0, 1e-12);
    EXPECT_NEAR(end->second.y, -1, 1e-12);
    // Another arc under that handle, ending where the noted one began, owes the note nothing.
    ASSERT_TRUE((*s.doc_mut())->modify_entity(*arc, [](ent::Entity& e) { e.kind = ent::Arc{{1, 1, 0}, 2, -kPi / 2, kPi / 2}; }));
    end = curves::last_curve_end(s);
    ASSERT_TRUE(end);
    EXPECT_NEAR(end->first.dist({1, 3}), 0, 1e-12);

    // An open polyline whose last piece runs clockwise: the tangent follows the travel.
    ent::LwPolyline open;
    open.vertices = {PolyVertex{{0, 0}, -1}, PolyVertex{{2, 0}}};
    ASSERT_TRUE(s.add_entity(open));
    end = curves::last_curve_end(s);
    ASSERT_TRUE(end);
    EXPECT_NEAR(end->first.x, 2, 1e-12);
    EXPECT_NEAR(end->second.x, 0, 1e-9);
    EXPECT_NEAR(end->second.y, -1, 1e-9);
}
