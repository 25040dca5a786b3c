#include "constraints/residual.hpp"

#include <cmath>

#include <gtest/gtest.h>

#include "constraints/tests/fixture.hpp"

using namespace fixture;
using brivok_constraints::model::Model;
using brivok_constraints::residual::Built;
using brivok_constraints::residual::Form;
using brivok_geom::kPi;
using brivok_geom::Spline;
using FK = Form::Kind;
using SK = Sub::Kind;

namespace {

const ConstraintKind kHorizontalDistance = ConstraintKind::distance(DistAxis::Horizontal);

// A model of a constraint's objects and the constraint interpreted on it.
struct Interpreted {
    Model model;
    std::expected<Built, std::string> built;

    Interpreted(const Drawing& d, ConstraintKind kind, std::vector<GeomRef> refs, double target = 0.0) {
        std::vector<Handle> hs;
        for (const auto& r : refs) hs.push_back(r.handle);
        model = Model::build(d, hs);
        built = Built::create(Constraint{7, kind, std::move(refs), "", ""}, model, model.values, target);
    }

    // The rows at the model's values, with any extra unknowns appended after them.
    std::vector<double> rows() {
        std::vector<double> x = model.values;
        Built b = *built;
        b.extra_at = x.size();
        x.insert(x.end(), b.extra.begin(), b.extra.end());
        std::vector<double> out;
        b.eval(model, x, out);
        return out;
    }
};

Handle add_spline(Drawing& d, std::vector<Vec2> control) { return add(d, Spline::from_control(std::move(control), 3)); }

}  // namespace

TEST(Built, Refusals) {
    Drawing d = Drawing::bare();
    const Handle l1 = add(d, line({0, 0}, {10, 0}));
    const Handle l2 = add(d, line({0, 5}, {10, 5}));
    const Handle c = add(d, circle({5, 10}, 2));
    const Handle a = add(d, arc({0, 0}, 2, 0, kPi / 2));
    const Handle p = add(d, point({1, 1}));
    const Handle t = add(d, text());
    const Handle s = add_spline(d, {{0, 0}, {1, 0}, {2, 1}, {4, 1}});
    Spline closed = Spline::from_control({{0, 0}, {1, 0}, {1, 1}, {0, 1}}, 3);
    closed.closed = true;
    const Handle sc = add(d, closed);
    const Handle far_c = add(d, circle({-1e308, 0}, 1));
    const Handle far_e = add(d, ellipse({1e308, 0}, {1, 0}, 0.5));
    struct Case {
        const char* name;
        ConstraintKind kind;
        std::vector<GeomRef> refs;
        double target;
        const char* message;  // null: accepted
    } cases[] = {
        {"coincident of three", Tag::Coincident, {start(l1), start(l2), end(l1)}, 0,
         "Coincident needs two references"},
        {"coincident of two lines", Tag::Coincident, {whole(l1), whole(l2)}, 0,
         "Coincident needs two points, or a point and a line/circle/arc/ellipse"},
        {"concentric of two points", Tag::Concentric, {start(l1), whole(p)}, 0,
         "Concentric needs two circles, arcs or ellipses"},
        {"concentric of a circle and a point", Tag::Concentric, {whole(c), whole(p)}, 0, nullptr},
        {"fix of a text", Tag::Fix, {whole(t)}, 0, "Fix needs a point or an object"},
        {"fix of two", Tag::Fix, {whole(p), whole(c)}, 0, "Fix needs one reference"},
        {"parallel of a line and a circle", Tag::Parallel, {whole(l1), whole(c)}, 0, "Parallel needs two lines"},
        {"horizontal of a circle", Tag::Horizontal, {whole(c)}, 0, "Horizontal needs a line, an ellipse or two points"},
        {"tangent of two lines", Tag::Tangent, {whole(l1), whole(l2)}, 0,
         "Tangent needs a line and a circle/arc/ellipse, two curves, or a spline end and a curve"},
        {"tangent of one", Tag::Tangent, {whole(c)}, 0, "Tangent needs two objects"},
        {"smooth of a spline and a circle", Tag::Smooth, {whole(s), whole(c)}, 0,
         "Smooth needs an open spline and a line, arc, elliptical arc, polyline segment or open spline"},
        {"tangent of a closed spline", Tag::Tangent, {whole(sc), whole(l1)}, 0,
         "Tangent needs an open spline and a line, circle, arc, ellipse or spline"},
        {"tangent of a spline and a point", Tag::Tangent, {whole(s), whole(p)}, 0,
         "Tangent needs an open spline and a line, circle, arc, ellipse or spline"},
        {"tangent of curves without a finite distance", Tag::Tangent, {whole(far_c), whole(far_e)}, 0,
         "Tangent could not find where the curves touch"},
        {"symmetric of two", Tag::Symmetric, {start(l1), end(l1)}, 0, "Symmetric needs two objects and a symmetry line"},
        {"symmetric of a point and a line", Tag::Symmetric, {whole(p), whole(l1), whole(l2)}, 0,
         "Symmetric needs two points, lines or circles and a symmetry line"},
        {"equal of a line and a circle", Tag::Equal, {whole(l1), whole(c)}, 0, "Equal needs two lines or two circles/arcs"},
        {"aligned of a circle", kAligned, {whole(c)}, 5, "Aligned needs a line or two points"},
        {"horizontal distance of a point and a line", kHorizontalDistance, {whole(p), whole(l1)}, 5,
         "HorizontalDistance needs a line or two points"},
        {"aligned of a point and a line", kAligned, {whole(p), whole(l1)}, 5, nullptr},
        {"aligned of -1", kAligned, {whole(l1)}, -1, "Aligned value must be non-negative"},
        {"aligned of 0", kAligned, {whole(l1)}, 0, nullptr},
        {"angular of a circle", Tag::Angular, {whole(c)}, 90, "Angular needs two lines or an arc"},
        {"angular of 200 between lines", Tag::Angular, {whole(l1), whole(l2)}, 200, "angle out of range"},
        {"angular of 180 between lines", Tag::Angular, {whole(l1), whole(l2)}, 180, nullptr},
        {"angular of 300 on an arc", Tag::Angular, {whole(a)}, 300, nullptr},
        {"angular of 361 on an arc", Tag::Angular, {whole(a)}, 361, "angle out of range"},
        {"angular of NaN", Tag::Angular, {whole(a)}, NAN, "angle out of range"},
        {"radius of 0", Tag::Radius, {whole(c)}, 0, "Radius value must be positive"},
        {"radius of infinity", Tag::Radius, {whole(a)}, INFINITY, "Radius value must be positive"},
        {"diameter of a line", Tag::Diameter, {whole(l1)}, 4, "Diameter needs a circle or arc"},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        Interpreted in(d, k.kind, k.refs, k.target);
        if (k.message == nullptr) {
            EXPECT_TRUE(in.built) << in.built.error();
        } else {
            ASSERT_FALSE(in.built);
            EXPECT_EQ(in.built.error(), k.message);
        }
    }
}

TEST(Built, Forms) {
    Drawing d = Drawing::bare();
    const Handle l1 = add(d, line({-2, 0}, {0, 0}));
    const Handle l2 = add(d, line({0, 5}, {10, 5}));
    const Handle a = add(d, arc({0, 0}, 2, 0, kPi / 2));
    const Handle c = add(d, circle({0, 0}, 1));
    const Handle e = add(d, ellipse({3, 0}, {2, 0}, 0.5));
    const Handle p = add(d, point({1, 1}));
    const Handle s = add_spline(d, {{0, 0}, {1, 0}, {2, 1}, {4, 1}});
    const Handle s2 = add_spline(d, {{4, 1}, {5, 1}, {6, 2}, {7, 2}});
    struct Case {
        const char* name;
        ConstraintKind kind;
        std::vector<GeomRef> refs;
        FK form;
        std::uint32_t rows;
        bool swap;
    } cases[] = {
        {"fix of a line's end", Tag::Fix, {end(l1)}, FK::Locked, 0, false},
        {"fix of an arc's start", Tag::Fix, {start(a)}, FK::FixedPoint, 2, false},
        {"fix of a line's mid point", Tag::Fix, {sub(l1, SK::Mid)}, FK::FixedPoint, 2, false},
        {"coincident of a line and a point", Tag::Coincident, {whole(l1), whole(p)}, FK::PointLine, 1, true},
        {"coincident of a point and an arc", Tag::Coincident, {whole(p), whole(a)}, FK::PointCircle, 1, false},
        {"coincident of an ellipse and a point", Tag::Coincident, {whole(e), whole(p)}, FK::PointEllipse, 1, true},
        {"collinear", Tag::Collinear, {whole(l1), whole(l2)}, FK::TwoLines, 2, false},
        {"horizontal of an ellipse", Tag::Horizontal, {whole(e)}, FK::OneLine, 1, false},
        {"smooth of two lines", Tag::Smooth, {whole(l1), whole(l2)}, FK::TwoLines, 1, false},
        {"tangent of an arc and a line", Tag::Tangent, {whole(a), whole(l2)}, FK::LineCircle, 1, true},
        {"tangent of a circle and an ellipse", Tag::Tangent, {whole(c), whole(e)}, FK::CurveContact, 3, false},
        {"smooth of a line's end and a spline", Tag::Smooth, {end(l1), start(s)}, FK::EndToEnd, 4, false},
        {"tangent of two splines", Tag::Tangent, {whole(s), whole(s2)}, FK::EndToEnd, 3, false},
        {"tangent of a line and a spline", Tag::Tangent, {whole(l2), whole(s)}, FK::SplineEndCurve, 2, false},
        {"symmetric of two circles", Tag::Symmetric, {whole(c), whole(a), whole(l2)}, FK::TwoCircles, 3, false},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        Interpreted st(d, k.kind, k.refs);
        ASSERT_TRUE(st.built) << st.built.error();
        EXPECT_EQ(st.built->form.kind, k.form);
        EXPECT_EQ(st.built->rows, k.rows);
        EXPECT_EQ(st.built->form.swap, k.swap);
        EXPECT_EQ(st.built->id, 7u);
        EXPECT_EQ(st.rows().size(), k.rows);
    }
    Interpreted fixed(d, Tag::Fix, {start(a)});
    EXPECT_EQ(fixed.built->form.fixed, (Vec2{2, 0}));
    Interpreted contact(d, Tag::Tangent, {whole(c), whole(e)});
    EXPECT_EQ(contact.built->extra, (std::vector<double>{0.0, kPi}));  // they touch at (1, 0)
    Interpreted ends(d, Tag::Tangent, {whole(s), whole(s2)});
    EXPECT_TRUE(ends.built->form.end0);  // the first spline's end meets the second's start
    EXPECT_FALSE(ends.built->form.end1);
    EXPECT_FALSE(ends.built->form.curvature);
    Interpreted spline_end(d, Tag::Tangent, {whole(l2), whole(s)});
    EXPECT_EQ(spline_end.built->form.spline, 1);
    EXPECT_TRUE(spline_end.built->form.end0);  // its end (4, 1) lies nearer the line y = 5
}

// Every form at geometry that satisfies it gives rows of zero; at geometry that does not, rows
// that are not.
TEST(Built, RowsVanishWhereTheConstraintHolds) {
    struct Case {
        const char* name;
        std::vector<EntityKind> objects;
        ConstraintKind kind;
        std::vector<std::pair<std::size_t, Sub>> refs;  // object index, sub-reference
        double target;
        bool holds;
    } cases[] = {
        {"point on an arc's full circle", {point({0, -2}), arc({0, 0}, 2, 0, kPi / 2)}, Tag::Coincident,
         {{0, Sub::whole()}, {1, Sub::whole()}}, 0, true},
        {"point on the line's extension", {point({20, 0}), line({0, 0}, {10, 0})}, Tag::Coincident,
         {{0, Sub::whole()}, {1, Sub::whole()}}, 0, true},
        {"point off the line", {point({20, 1}), line({0, 0}, {10, 0})}, Tag::Coincident,
         {{0, Sub::whole()}, {1, Sub::whole()}}, 0, false},
        {"point on an ellipse", {ellipse({0, 0}, {2, 0}, 0.5), point({0, 1})}, Tag::Coincident,
         {{0, Sub::whole()}, {1, Sub::whole()}}, 0, true},
        {"two ends", {line({0, 0}, {1, 1}), line({1, 1}, {2, 0})}, Tag::Coincident,
         {{0, Sub::of(SK::End)}, {1, Sub::of(SK::Start)}}, 0, true},
        {"point at a circle's centre", {circle({3, 4}, 1), point({3, 4})}, Tag::Concentric,
         {{0, Sub::whole()}, {1, Sub::whole()}}, 0, true},
        {"circle and ellipse apart", {circle({3, 4}, 1), ellipse({3, 5}, {1, 0}, 0.5)}, Tag::Concentric,
         {{0, Sub::whole()}, {1, Sub::whole()}}, 0, false},
        {"horizontal ellipse", {ellipse({0, 0}, {3, 0}, 0.5)}, Tag::Horizontal, {{0, Sub::whole()}}, 0, true},
        {"slanted ellipse", {ellipse({0, 0}, {3, 1}, 0.5)}, Tag::Horizontal, {{0, Sub::whole()}}, 0, false},
        {"vertical points", {point({2, 0}), point({2, 7})}, Tag::Vertical, {{0, Sub::whole()}, {1, Sub::whole()}}, 0,
         true},
        {"collinear", {line({0, 0}, {1, 1}), line({3, 3}, {5, 5})}, Tag::Collinear,
         {{0, Sub::whole()}, {1, Sub::whole()}}, 0, true},
        {"parallel but apart", {line({0, 0}, {1, 1}), line({3, 4}, {5, 6})}, Tag::Collinear,
         {{0, Sub::whole()}, {1, Sub::whole()}}, 0, false},
        {"perpendicular", {line({0, 0}, {1, 1}), line({5, 0}, {4, 1})}, Tag::Perpendicular,
         {{0, Sub::whole()}, {1, Sub::whole()}}, 0, true},
        {"equal lines", {line({0, 0}, {3, 4}), line({9, 9}, {14, 9})}, Tag::Equal,
         {{0, Sub::whole()}, {1, Sub::whole()}}, 0, true},
        {"equal circle and arc", {circle({0, 0}, 2), arc({9, 9}, 2.5, 0, 1)}, Tag::Equal,
         {{0, Sub::whole()}, {1, Sub::whole()}}, 0, false},
        {"line tangent below", {line({0, 0}, {10, 0}), circle({5, -2}, 2)}, Tag::Tangent,
         {{0, Sub::whole()}, {1, Sub::whole()}}, 0, true},
        {"circle inside a circle", {circle({0, 0}, 5), circle({3, 0}, 2)}, Tag::Tangent,
         {{0, Sub::whole()}, {1, Sub::whole()}}, 0, true},
        {"small circle inside a big one", {circle({3, 0}, 2), circle({0, 0}, 5)}, Tag::Tangent,
         {{0, Sub::whole()}, {1, Sub::whole()}}, 0, true},
        {"circles outside", {circle({0, 0}, 1), circle({3, 0}, 2)}, Tag::Smooth,
         {{0, Sub::whole()}, {1, Sub::whole()}}, 0, true},
        {"line on an ellipse", {ellipse({0, 0}, {2, 0}, 0.5), line({-5, 1}, {5, 1})}, Tag::Tangent,
         {{0, Sub::whole()}, {1, Sub::whole()}}, 0, true},
        {"line on a slanted ellipse", {ellipse({0, 0}, {0, 2}, 0.5), line({1, -5}, {1, 5})}, Tag::Tangent,
         {{0, Sub::whole()}, {1, Sub::whole()}}, 0, true},
        {"circle on an ellipse", {circle({0, 0}, 1), ellipse({3, 0}, {2, 0}, 0.5)}, Tag::Tangent,
         {{0, Sub::whole()}, {1, Sub::whole()}}, 0, true},
        {"mirrored points", {point({-1, 2}), point({1, 2}), line({0, 0}, {0, 1})}, Tag::Symmetric,
         {{0, Sub::whole()}, {1, Sub::whole()}, {2, Sub::whole()}}, 0, true},
        {"mirrored lines, reversed", {line({-1, 0}, {-2, 1}), line({2, 1}, {1, 0}), line({0, 0}, {0, 1})},
         Tag::Symmetric, {{0, Sub::whole()}, {1, Sub::whole()}, {2, Sub::whole()}}, 0, true},
        {"mirrored circles of other radii", {circle({-1, 0}, 1), circle({1, 0}, 2), line({0, 0}, {0, 1})},
         Tag::Symmetric, {{0, Sub::whole()}, {1, Sub::whole()}, {2, Sub::whole()}}, 0, false},
        {"horizontal distance to the left", {point({0, 0}), point({-5, 3})}, kHorizontalDistance,
         {{0, Sub::whole()}, {1, Sub::whole()}}, 5, true},
        {"vertical distance of a line", {line({0, 0}, {1, -4})}, ConstraintKind::distance(DistAxis::Vertical),
         {{0, Sub::whole()}}, 4, true},
        {"point below a line", {point({3, -4}), line({0, 0}, {10, 0})}, kAligned,
         {{0, Sub::whole()}, {1, Sub::whole()}}, 4, true},
        {"aligned two points", {point({0, 0}), point({3, 4})}, kAligned, {{0, Sub::whole()}, {1, Sub::whole()}}, 6,
         false},
        {"lines at minus 30 degrees", {line({0, 0}, {1, 0}), line({0, 0}, {std::cos(-kPi / 6), std::sin(-kPi / 6)})},
         Tag::Angular, {{0, Sub::whole()}, {1, Sub::whole()}}, 30, true},
        {"arc of 90 degrees", {arc({0, 0}, 1, 1, 1 + kPi / 2)}, Tag::Angular, {{0, Sub::whole()}}, 90, true},
        {"radius", {circle({0, 0}, 2)}, Tag::Radius, {{0, Sub::whole()}}, 2, true},
        {"diameter", {arc({0, 0}, 2, 0, 1)}, Tag::Diameter, {{0, Sub::whole()}}, 4, true},
        {"diameter taken for a radius", {arc({0, 0}, 2, 0, 1)}, Tag::Diameter, {{0, Sub::whole()}}, 2, false},
        {"spline leaving along a line", {Spline::from_control({{0, 0}, {1, 0}, {2, 1}, {4, 1}}, 3),
                                         line({-3, 0}, {-1, 0})},
         Tag::Tangent, {{0, Sub::whole()}, {1, Sub::whole()}}, 0, true},
        {"spline starting on a circle", {Spline::from_control({{0, 1}, {1, 1}, {2, 2}, {4, 2}}, 3),
                                         circle({0, 0}, 1)},
         Tag::Tangent, {{0, Sub::of(SK::Start)}, {1, Sub::whole()}}, 0, true},
        {"straight spline after a line", {line({-2, 0}, {0, 0}), Spline::from_control({{0, 0}, {1, 0}, {2, 0}}, 2)},
         Tag::Smooth, {{0, Sub::of(SK::End)}, {1, Sub::whole()}}, 0, true},
        {"bent spline after a line", {line({-2, 0}, {0, 0}), Spline::from_control({{0, 0}, {1, 0}, {2, 1}}, 2)},
         Tag::Smooth, {{0, Sub::of(SK::End)}, {1, Sub::whole()}}, 0, false},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        Drawing d = Drawing::bare();
        std::vector<Handle> hs;
        for (const auto& o : k.objects) hs.push_back(add(d, o));
        std::vector<GeomRef> refs;
        for (const auto& [i, sub] : k.refs) refs.push_back({hs[i], sub});
        Interpreted s(d, k.kind, refs, k.target);
        ASSERT_TRUE(s.built) << s.built.error();
        const auto rows = s.rows();
        ASSERT_EQ(rows.size(), s.built->rows);
        double worst = 0;
        for (double r : rows) worst = std::max(worst, std::fabs(r));
        if (k.holds) EXPECT_LT(worst, 1e-12);
        else EXPECT_GT(worst, 1e-3);
    }
}

TEST(Built, Orientation) {
    Drawing d = Drawing::bare();
    const Handle l = add(d, line({0, 0}, {10, 0}));
    const Handle c = add(d, circle({5, -3}, 2));
    const Handle p0 = add(d, point({0, 0}));
    const Handle p1 = add(d, point({-2, 0}));
    const Handle l2 = add(d, line({0, 0}, {std::cos(-kPi / 6), std::sin(-kPi / 6)}));

    // The circle stays below the line: touching from above does not satisfy the row.
    Interpreted tangent(d, Tag::Tangent, {whole(l), whole(c)});
    EXPECT_EQ(tangent.built->scale, -1.0);
    std::vector<double> x = tangent.model.values;
    std::vector<double> out;
    x[5] = -2;  // centre y: touching from below
    tangent.built->eval(tangent.model, x, out);
    x[5] = 2;  // touching from above
    tangent.built->eval(tangent.model, x, out);
    EXPECT_EQ(out, (std::vector<double>{0.0, -4.0}));

    // A horizontal distance of 5 with the second point to the left is met 5 to the left.
    Interpreted dist(d, kHorizontalDistance, {whole(p0), whole(p1)}, 5);
    EXPECT_EQ(dist.built->scale, -1.0);
    x = dist.model.values;
    out.clear();
    x[2] = -5;
    dist.built->eval(dist.model, x, out);
    x[2] = 5;
    dist.built->eval(dist.model, x, out);
    EXPECT_EQ(out, (std::vector<double>{0.0, -10.0}));

    // Angular of lines at −30 degrees with a target of 30 keeps the clockwise sense; so does
    // a target of −30, which the lines meet where they are.
    for (const double deg : {30.0, -30.0}) {
        SCOPED_TRACE(deg);
        Interpreted ang(d, Tag::Angular, {whole(l), whole(l2)}, deg);
        EXPECT_EQ(ang.built->scale, deg > 0 ? -1.0 : 1.0);
        EXPECT_NEAR(ang.built->target, deg * kPi / 180, 1e-15);
        EXPECT_NEAR(ang.rows()[0], 0.0, 1e-15);
    }
}

TEST(Built, Measure) {
    Drawing d = Drawing::bare();
    const Handle l1 = add(d, line({0, 0}, {2, 0}));
    const Handle l2 = add(d, line({0, 0}, {0, -3}));
    const Handle c = add(d, circle({0, 0}, 2));
    const Handle a = add(d, arc({0, 0}, 1, 0, kPi / 2));
    const Handle p = add(d, point({-4, 3}));
    struct Case {
        const char* name;
        ConstraintKind kind;
        std::vector<GeomRef> refs;
        double target;
        double value;
    } cases[] = {
        {"angle between perpendicular lines", Tag::Angular, {whole(l1), whole(l2)}, 10, 90},
        {"arc sweep", Tag::Angular, {whole(a)}, 10, 90},
        {"diameter", Tag::Diameter, {whole(c)}, 1, 4},
        {"radius", Tag::Radius, {whole(a)}, 7, 1},
        {"horizontal distance", kHorizontalDistance, {start(l1), whole(p)}, 1, 4},
        {"point from line", kAligned, {whole(p), whole(l1)}, 1, 3},
        {"line length", kAligned, {whole(l2)}, 1, 3},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        Interpreted s(d, k.kind, k.refs, k.target);
        ASSERT_TRUE(s.built) << s.built.error();
        EXPECT_NEAR(s.built->measure(s.model, s.model.values), k.value, 1e-12);
    }
}

TEST(Built, MissingGeometryGivesZeroRows) {
    Drawing d = Drawing::bare();
    const Handle l = add(d, line({0, 0}, {10, 0}));
    const Handle c = add(d, circle({5, 3}, 1));
    const Handle s = add_spline(d, {{10, 0}, {11, 0}, {12, 1}, {14, 1}});
    Interpreted tangent(d, Tag::Tangent, {whole(l), whole(c)});
    Interpreted smooth(d, Tag::Smooth, {end(l), whole(s)});
    ASSERT_TRUE(tangent.built && smooth.built);
    d.remove_entity(c);
    d.remove_entity(s);
    const std::vector<Handle> hs{l, c, s};
    const Model after = Model::build(d, hs);
    std::vector<double> out{9.0};
    tangent.built->eval(after, after.values, out);
    smooth.built->eval(after, after.values, out);
    EXPECT_EQ(out, (std::vector<double>{9, 0, 0, 0, 0, 0}));
    // A vector too short for the contact parameters gives zeros too.
    Drawing e = Drawing::bare();
    const Handle c1 = add(e, circle({0, 0}, 1));
    const Handle e1 = add(e, ellipse({3, 0}, {2, 0}, 0.5));
    Interpreted contact(e, Tag::Tangent, {whole(c1), whole(e1)});
    Built b = *contact.built;
    b.extra_at = contact.model.values.size();
    out.clear();
    b.eval(contact.model, contact.model.values, out);
    EXPECT_EQ(out, (std::vector<double>{0, 0, 0}));
}

TEST(Built, SmoothForcesTheSplineEndStraight) {
    Drawing d = Drawing::bare();
    const Handle l = add(d, line({-2, 0}, {0, 0}));
    const Handle s = add_spline(d, {{0, 0}, {1, 0}, {2, 1}, {4, 1}});
    Interpreted st(d, Tag::Smooth, {end(l), start(s)});
    ASSERT_TRUE(st.built);
    const auto rows = st.rows();
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_NEAR(rows[0], 0.0, 1e-15);
    EXPECT_NEAR(rows[1], 0.0, 1e-15);
    EXPECT_NEAR(rows[2], 0.0, 1e-15);
    // The line's curvature 0 against the spline's start curvature (it turns left).
    const auto k = brivok_constraints::curves::spline_end(d.entity(s)->kind.get_if<EntityKind::Type::Spline>()[0],
                                                          false);
    EXPECT_NEAR(rows[3], -k->curvature, 1e-12);
    EXPECT_LT(rows[3], 0.0);
}

TEST(Built, ContactGuess) {
    Drawing d = Drawing::bare();
    const Handle c = add(d, circle({0, 0}, 1));
    const Handle e = add(d, ellipse({0, 3}, {2, 0}, 0.5));
    const Handle l = add(d, line({0, 0}, {1, 0}));
    const Model m = Model::build(d, std::vector<Handle>{c, e, l});
    const std::vector<GeomRef> refs{whole(c), whole(e)};
    const auto g = Built::contact_guess(refs, m, m.values);
    ASSERT_TRUE(g);
    EXPECT_DOUBLE_EQ(g->first, kPi / 2);  // the circle's top
    EXPECT_DOUBLE_EQ(g->second, 3 * kPi / 2);  // the ellipse's bottom
    const auto at = Built::curve_at(refs, m, m.values, 1, kPi);
    ASSERT_TRUE(at);
    EXPECT_NEAR(at->first.x, -2, 1e-12);
    EXPECT_NEAR(at->second.y, -1, 1e-12);
    const std::vector<GeomRef> with_line{whole(c), whole(l)};
    EXPECT_FALSE(Built::contact_guess(with_line, m, m.values));
}
