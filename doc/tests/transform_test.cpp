#include <algorithm>
#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "doc/entity/kind.hpp"
#include "doc/entity/mline/mline.hpp"
#include "doc/extents.hpp"
#include "geom/bounds.hpp"
#include "geom/curve.hpp"
#include "geom/tests/kit.hpp"

namespace be = brivok_doc::entity;
using brivok_geom::Mat3;
using brivok_geom::Vec2;
using brivok_geom::Vec3;
using Type = be::EntityKind::Type;
using brivok_geom::kPi;
using brivok_geom::kTau;
using brivok_geom::test::expect_near;

namespace {

const Mat3 kMirrorX{1, 0, 0, -1, 0, 0};
const Mat3 kMirrorY{-1, 0, 0, 1, 0, 0};
const Mat3 kMirrorDiag{0, 1, 1, 0, 0, 0};

template <class R>
R moved(R record, const Mat3& m, be::TextMirror text = be::TextMirror::Readable) {
    be::EntityKind k(std::move(record));
    k.transform(m, text);
    return *k.as<R>();
}

}  // namespace

TEST(Transform, MoveNormalisesAnglesOnly) {
    const Mat3 move = Mat3::translation(5, 0);
    const be::Arc a = moved(be::Arc{{1, 1, 7}, 2, -kPi / 2, 1}, move);
    EXPECT_EQ(a.center, Vec3(6, 1, 7));
    EXPECT_EQ(a.radius, 2.0);
    EXPECT_NEAR(a.start, 3 * kPi / 2, 1e-15);
    EXPECT_NEAR(a.end, 1.0, 1e-15);
    be::Text t;
    t.rotation = kTau;
    t.height = 2.5;
    const be::Text tm = moved(t, move);
    EXPECT_EQ(tm.rotation, 0.0);
    EXPECT_EQ(tm.height, 2.5);
    EXPECT_EQ(tm.insert, Vec3(5, 0, 0));

    be::Dimension d;
    d.block = "*D1";
    EXPECT_FALSE(moved(d, move).block);
    EXPECT_EQ(moved(d, Mat3{}), d);
    EXPECT_EQ(moved(d, Mat3::rotate_about({3, 4}, 0.0)), d);
    const be::Unknown u{"X", {{1, "a"}}};
    EXPECT_EQ(moved(u, move), u);

    // A move keeps the angles and parameters it is given bit for bit, however far it goes: found
    // again from the moved end points they would change in their last digits.
    const Mat3 far = Mat3::translation(-1234.5678, 98765.4321);
    const be::Arc arc{{-18.19331722931173, 6.686516981032791, 0}, 8.293098252883262, 2.0024, 1.518736545};
    const be::Arc arc_moved = moved(arc, far);
    EXPECT_EQ(arc_moved.start, arc.start);
    EXPECT_EQ(arc_moved.end, arc.end);
    const be::Ellipse ell{{3.3, -7.1, 0}, {2.2, 1.7, 0}, 0.4, 0.123456789, 4.987654321};
    const be::Ellipse ell_moved = moved(ell, far);
    EXPECT_EQ(ell_moved.start, ell.start);
    EXPECT_EQ(ell_moved.end, ell.end);
    EXPECT_EQ(ell_moved.major, ell.major);
}

TEST(Transform, ArcsRotateAndMirror) {
    const be::Arc r = moved(be::Arc{{1, 0, 0}, 1, 0, kPi / 2}, Mat3::rotate_about({0, 0}, kPi / 2));
    expect_near(r.center, {0, 1, 0});
    EXPECT_NEAR(r.start, kPi / 2, 1e-12);
    EXPECT_NEAR(r.end, kPi, 1e-12);

    const be::Arc m = moved(be::Arc{{0, 0, 0}, 1, 0, kPi / 2}, kMirrorX);
    EXPECT_NEAR(m.start, 3 * kPi / 2, 1e-12);
    EXPECT_NEAR(m.end, 0.0, 1e-12);
    EXPECT_EQ(m.radius, 1.0);
}

TEST(Transform, Ellipses) {
    const be::Ellipse full = moved(be::Ellipse{{0, 0, 0}, {2, 0, 5}, 0.5, 0, kTau}, Mat3::rotate_about({0, 0}, kPi / 4));
    EXPECT_EQ(full.start, 0.0);
    EXPECT_EQ(full.end, kTau);
    expect_near(full.major, {std::sqrt(2.0), std::sqrt(2.0), 0});
    EXPECT_EQ(full.ratio, 0.5);

    const be::Ellipse half = moved(be::Ellipse{{0, 0, 0}, {1, 0, 0}, 0.5, 0, kPi}, kMirrorX);
    EXPECT_NEAR(half.start, kPi, 1e-12);
    EXPECT_NEAR(half.end, 0.0, 1e-12);
}

TEST(Transform, PolylinesAndLoops) {
    be::LwPolyline pl;
    pl.vertices = {{{0, 0}, 0.5, 1, 2}, {{1, 0}, -0.25, 0, 0}, {{2, 1}, 0.0, 0, 0}};
    pl.const_width = 0.5;
    const be::LwPolyline m = moved(pl, kMirrorX);
    EXPECT_EQ(m.vertices[0].bulge, -0.5);
    EXPECT_EQ(m.vertices[1].bulge, 0.25);
    EXPECT_FALSE(std::signbit(m.vertices[2].bulge));  // straight stays +0, as a file gives it back
    EXPECT_EQ(m.vertices[0].start_width, 1.0);
    const be::LwPolyline s = moved(pl, Mat3::scale_about({0, 0}, 3));
    EXPECT_EQ(s.vertices[0].end_width, 6.0);
    EXPECT_EQ(s.const_width, 1.5);
    EXPECT_EQ(s.vertices[0].bulge, 0.5);

    be::Region r = be::Region::from_loop({{{0, 0}, 1, 2, 2}, {{2, 0}, 1}});
    const be::Region rm = moved(r, kMirrorX);
    EXPECT_EQ(rm.loops[0].vertices[0].bulge, -1.0);
    EXPECT_EQ(rm.loops[0].vertices[0].start_width, 2.0);
}

TEST(Transform, BlockReferencesAndTexts) {
    be::Insert ins;
    ins.rotation = kPi / 6;
    be::Attrib att;
    att.text.rotation = kPi / 6;
    ins.attribs = {att};
    ins.colSpacing = 2;
    const be::Insert m = moved(ins, kMirrorY, be::TextMirror::Mirrored);
    EXPECT_EQ(m.scale, Vec3(1, -1, 1));
    EXPECT_NEAR(m.rotation, 5 * kPi / 6, 1e-12);
    // MIRRTEXT 1: the attribute is drawn as its mirror image, backwards along its old direction's image reversed.
    EXPECT_NEAR(m.attribs[0].text.rotation, 11 * kPi / 6, 1e-12);
    EXPECT_TRUE(m.attribs[0].text.backwards);
    EXPECT_EQ(m.colSpacing, 2.0);
    // Readable, the attribute reads forwards along its mirrored direction.
    EXPECT_NEAR(moved(ins, kMirrorY).attribs[0].text.rotation, 11 * kPi / 6, 1e-12);
    be::Insert scaled;
    scaled.scale = {2, 3, 4};
    scaled.rotation = kPi / 6;
    const be::Insert mx = moved(scaled, kMirrorX);
    EXPECT_EQ(mx.scale, Vec3(2, -3, 4));
    EXPECT_NEAR(mx.rotation, 11 * kPi / 6, 1e-12);

    // Mirrored text (MIRRTEXT 1): a text reads backwards, multiline text turns.
    be::Text t;
    t.rotation = kPi / 6;
    EXPECT_NEAR(moved(t, kMirrorY, be::TextMirror::Mirrored).rotation, 11 * kPi / 6, 1e-12);
    EXPECT_TRUE(moved(t, kMirrorY, be::TextMirror::Mirrored).backwards);
    be::Attrib def;
    def.text.rotation = kPi / 6;
    EXPECT_NEAR(moved(def, kMirrorY, be::TextMirror::Mirrored).text.rotation, 11 * kPi / 6, 1e-12);
    be::MText mt;
    mt.rotation = kPi / 6;
    EXPECT_NEAR(moved(mt, kMirrorY, be::TextMirror::Mirrored).rotation, 7 * kPi / 6, 1e-12);
    EXPECT_NEAR(moved(mt, kMirrorY).rotation, 11 * kPi / 6, 1e-12);
    EXPECT_NEAR(moved(def, kMirrorY).text.rotation, 11 * kPi / 6, 1e-12);

    // Insert::transform puts the base point on the insertion point.
    be::Insert placed;
    placed.insert = {10, 5, 0};
    placed.scale = {2, 3, 1};
    placed.rotation = kPi / 2;
    const Mat3 bm = placed.transform({1, 1});
    const Vec2 base = bm.apply({1, 1});
    EXPECT_NEAR(base.x, 10, 1e-12);
    EXPECT_NEAR(base.y, 5, 1e-12);
    const Vec2 x_end = bm.apply({2, 1});
    EXPECT_NEAR(x_end.x, 10, 1e-12);
    EXPECT_NEAR(x_end.y, 7, 1e-12);
}

// Turning by whole multiples of 30° lands on the angle typed in degrees, bit for bit, however
// the turns add up: a text at 30° turned by 120° is at 150°, as 150 * π/180 gives it.
TEST(Transform, TurnsByTwelfthsOfATurnStayExact) {
    constexpr double deg = 0.017453292519943295;
    const struct {
        double from, by, to;
    } cases[] = {{30, 120, 150}, {30, 30, 60}, {150, 60, 210}, {0, 30, 30}, {210, 90, 300}, {330, 30, 0}, {45, 90, 135}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.to);
        be::Text t;
        t.rotation = c.from * deg;
        EXPECT_EQ(moved(t, Mat3::rotate_about({2, 3}, c.by * deg)).rotation, c.to * deg);
        be::Insert ins;
        ins.rotation = c.from * deg;
        EXPECT_EQ(moved(ins, Mat3::rotate_about({0, 0}, c.by * deg)).rotation, c.to * deg);
    }
}

// A turn by a whole multiple of 30° or 45°, mirrored or not, keeps sizes bit for bit: the
// length factor taken as √|det| rounded the squares of √½ and grew a circle turned by 45°.
TEST(Transform, TurnsKeepSizesExactly) {
    constexpr double deg = 0.017453292519943295;
    for (const int by : {30, 45, 60, 90, 135, 150, 225, 315}) {
        SCOPED_TRACE(by);
        const Mat3 turn = Mat3::rotate_about({512000, 4187000}, by * deg);
        const std::pair<Mat3, double> cases[] = {
            {turn, 1.0}, {kMirrorX.then(turn), 1.0}, {turn.then(Mat3::scale_about({0, 0}, 2)), 2.0}};
        for (const auto& [m, k] : cases) {
            EXPECT_EQ(moved(be::Circle{{1, 0, 0}, 1}, m).radius, k);
            EXPECT_EQ(moved(be::Arc{{1, 0, 0}, 3, 0, kPi / 2}, m).radius, 3 * k);
            be::Text t;
            t.height = 2.5;
            EXPECT_EQ(moved(t, m).height, 2.5 * k);
        }
    }
    // Any other angle too: its cosine and sine round, and their length was an ulp off 1.
    int off = 0;
    for (int k = 1; k < 1000; ++k) {
        off += moved(be::Circle{{1, 0, 0}, 0.5}, Mat3::rotate_about({3, 4}, k * 0.00628)).radius != 0.5;
    }
    EXPECT_EQ(off, 0);
}

// Arcs and elliptical arcs turned, or turned and mirrored, keep their angles by sums: taken from
// the mapped end points they kept only those points' rounding, 1e-10 at survey coordinates, and
// an arc turned by 30° started 2e-16 off the angle typed.
TEST(Transform, TurnedCurvesKeepTheirAngles) {
    constexpr double deg = 0.017453292519943295;
    const Vec2 far{512000, 4187000};
    for (int k = 1; k < 12; ++k) {
        SCOPED_TRACE(k);
        const Mat3 turn = Mat3::rotate_about(far, k * 30 * deg);
        const be::Arc quarter = moved(be::Arc{{far.x + 5, far.y, 0}, 0.5, 0, kPi / 2}, turn);
        EXPECT_EQ(quarter.start, (k * 30 % 360) * deg);
        EXPECT_EQ(quarter.end, ((k * 30 + 90) % 360) * deg);
        const be::Arc odd = moved(be::Arc{{far.x + 5, far.y, 0}, 0.5, 10 * deg, 100 * deg}, turn);
        EXPECT_NEAR(odd.start, brivok_geom::norm_angle((10 + k * 30) * deg), 1e-15);
        const be::Ellipse e = moved(be::Ellipse{{far.x + 5, far.y, 0}, {0.5, 0.2, 0}, 0.4, 0.3, 2.5}, turn);
        EXPECT_NEAR(e.start, 0.3, 1e-15);
        EXPECT_NEAR(e.end, 2.5, 1e-15);
    }
    // Mirrored as the mapped points put them, near the origin where those are exact enough.
    const Mat3 flip = Mat3::mirror({0, 0}, {1, 2}).then(Mat3::rotate_about({0, 0}, 0.7));
    const be::Arc a = moved(be::Arc{{1, 2, 0}, 2, 0.4, 2.9}, flip);
    EXPECT_NEAR(a.start, brivok_geom::norm_angle((flip.apply(Vec2{1, 2} + 2.0 * Vec2::from_angle(2.9)) - a.center.xy()).angle()), 1e-12);
    EXPECT_NEAR(a.end, brivok_geom::norm_angle((flip.apply(Vec2{1, 2} + 2.0 * Vec2::from_angle(0.4)) - a.center.xy()).angle()), 1e-12);
    const brivok_geom::curve::Ellipse before{{1, 2}, {3, 1}, 0.5, 0.4, 2.9};
    const be::Ellipse e = moved(be::Ellipse{{1, 2, 0}, {3, 1, 0}, 0.5, 0.4, 2.9}, flip);
    const brivok_geom::curve::Ellipse after{e.center.xy(), e.major.xy(), e.ratio, e.start, e.end};
    expect_near(after.point_at(after.start), flip.apply(before.point_at(before.end)));
    expect_near(after.point_at(after.end), flip.apply(before.point_at(before.start)));
}

// A mirrored array of references puts every cell where the mirror takes the cell's own block:
// the rows, which run along the turned y axis whatever the sign of the y scale, change side.
TEST(Transform, MirroredArrayOfReferencesKeepsEveryCellInPlace) {
    be::Insert grid;
    grid.insert = {3, 2, 0};
    grid.rotation = 0.35;
    grid.scale = {1, 2, 1};
    grid.cols = 3;
    grid.rows = 2;
    grid.colSpacing = 4;
    grid.rowSpacing = 3;
    // The cell (j, i): the reference's matrix, then the offset turned by the rotation, unscaled.
    auto cell = [](const be::Insert& r, int j, int i, Vec2 p) {
        const Vec2 o = Mat3::rotate_about({0, 0}, r.rotation).apply({j * r.colSpacing, i * r.rowSpacing});
        return r.transform({0, 0}).apply(p) + o;
    };
    for (const Mat3& m : {kMirrorX, kMirrorY, Mat3::mirror({1, -2}, {4, 3}).then(Mat3::scale_about({0, 0}, 2))}) {
        const be::Insert after = moved(grid, m);
        for (int j = 0; j < 3; ++j) {
            for (int i = 0; i < 2; ++i) {
                for (const Vec2 p : {Vec2(0, 0), Vec2(2, 1)}) expect_near(cell(after, j, i, p), m.apply(cell(grid, j, i, p)));
            }
        }
    }
    // Twice mirrored, the rows are back on their own side.
    EXPECT_EQ(moved(moved(grid, kMirrorY), kMirrorY).rowSpacing, 3.0);
}

// A reference taken through an uneven scale (exploding the block it is nested in) shows what the
// scaled block showed: its own axes follow the matrix, not the matrix's uniform share and angle.
TEST(Transform, UnevenScaleKeepsANestedReferenceAsDrawn) {
    const Mat3 stretch{2, 0, 0, 1, 4500000, 5600000};
    const Mat3 turned_stretch = Mat3::rotate_about({0, 0}, 0.5).then(stretch).then(kMirrorY);
    struct Case {
        Mat3 m;
        double rotation;
        Vec3 scale;
    };
    const Case cases[] = {
        {stretch, 0.0, {1, 1, 1}},
        {stretch, kPi / 2, {1, 3, 1}},
        {stretch, kPi / 3, {1, -1, 1}},  // leans off square: its x axis and area kept
        {turned_stretch, kTau - 0.5, {-2, 1, 1}},  // turned onto the stretch, then mirrored
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rotation);
        be::Insert grid;
        grid.insert = {3, 2, 0};
        grid.rotation = c.rotation;
        grid.scale = c.scale;
        grid.cols = 2;
        grid.rows = 2;
        grid.colSpacing = 4;
        grid.rowSpacing = 3;
        const be::Insert after = moved(grid, c.m);
        auto cell = [](const be::Insert& r, int j, Vec2 p) {
            const Vec2 o = Mat3::rotate_about({0, 0}, r.rotation).apply({j * r.colSpacing, 0});
            return r.transform({0, 0}).apply(p) + o;
        };
        // The x axis and every column land where the matrix takes them; so does the y axis but
        // where it would lean.
        for (int j = 0; j < 2; ++j) {
            for (const Vec2 p : {Vec2(0, 0), Vec2(2, 0)}) {
                expect_near(cell(after, j, p), c.m.apply(cell(grid, j, p)), 1e-8);
            }
        }
        const Mat3 was = grid.transform({0, 0});
        const Mat3 now = after.transform({0, 0});
        EXPECT_NEAR(now.det(), c.m.det() * was.det(), 1e-9);
        if (c.rotation != kPi / 3) expect_near(now.apply({0, 1}), c.m.apply(was.apply({0, 1})), 1e-8);
    }
    // Axis-aligned, the scales are exactly the stretch's.
    be::Insert plain;
    plain.rotation = kPi / 2;
    const be::Insert tall = moved(plain, stretch);
    EXPECT_EQ(tall.rotation, kPi / 2);
    EXPECT_EQ(tall.scale.x, 1.0);
    EXPECT_EQ(tall.scale.y, 2.0);
}

// Through an uneven scale a direction kept as an angle goes where the matrix takes it: a text's
// baseline, a multiline text's, an attribute's, a frame's and the direction a linear dimension
// measures along. Turned by the scale's own angle they ran off the lines they were drawn along,
// and the dimension measured along a direction its points no longer had.
TEST(Transform, UnevenScaleDrawsTheEllipseItsPointsMake) {
    // A tilted elliptical arc stretched and sheared far from the origin: every point of the
    // stored curve lies on the image of the old one, its ends included, mirrored or not.
    const be::Ellipse old{{3, 1, 0}, {2, 1, 0}, 0.4, 0.5, 4.0};
    const brivok_geom::curve::Ellipse was{{3, 1}, {2, 1}, 0.4, 0.5, 4.0};
    const Mat3 stretch = Mat3{3, 0.5, 0, 1, 512000, 4180000}.then(Mat3::rotate_about({0, 0}, 0.3));
    for (const Mat3& m : {stretch, stretch.then(kMirrorX)}) {
        const be::Ellipse now = moved(old, m);
        const brivok_geom::curve::Ellipse is{now.center.xy(), now.major.xy(), now.ratio, now.start, now.end};
        ASSERT_LE(now.ratio, 1.0);
        for (double t : {0.5, 1.0, 2.0, 3.0, 4.0}) {
            const Vec2 p = m.apply(was.point_at(t));
            EXPECT_NEAR(is.point_at(is.param_of(p)).dist(p), 0.0, 1e-6) << t;
        }
        const bool mirror = m.det() < 0.0;
        EXPECT_NEAR(is.point_at(now.start).dist(m.apply(was.point_at(mirror ? 4.0 : 0.5))), 0.0, 1e-6);
        EXPECT_NEAR(is.point_at(now.end).dist(m.apply(was.point_at(mirror ? 0.5 : 4.0))), 0.0, 1e-6);
    }
}

TEST(Transform, UnevenScaleTakesDirectionsAlong) {
    const Mat3 stretch = Mat3{2, 0, 0, 1, 4500000, 5600000}.then(Mat3::rotate_about({0, 0}, 0.3));
    const double a = kPi / 6;
    const Vec2 image = stretch.apply_vector(Vec2::from_angle(a));
    const double want = std::atan2(image.y, image.x);
    be::Text t;
    t.rotation = a;
    EXPECT_NEAR(moved(t, stretch).rotation, want, 1e-12);
    be::MText mt;
    mt.rotation = a;
    EXPECT_NEAR(moved(mt, stretch).rotation, want, 1e-12);
    be::Insert ref;
    be::Attrib att;
    att.text.rotation = a;
    ref.attribs = {att};
    EXPECT_NEAR(moved(ref, stretch).attribs[0].text.rotation, want, 1e-12);
    brivok_doc::gdt::Tolerance frame;
    frame.dir = {std::cos(a), std::sin(a), 0};
    const Vec3 dir = moved(frame, stretch).dir;
    EXPECT_NEAR(std::atan2(dir.y, dir.x), want, 1e-12);
    be::Dimension dim;
    dim.kind = be::DimKind::linear(a);
    dim.marks.oblique = a;
    const be::Dimension d = moved(dim, stretch);
    EXPECT_NEAR(d.kind.rotation, want, 1e-12);
    EXPECT_NEAR(*d.marks.oblique, want, 1e-12);
}

TEST(Transform, SizesFollowTheLengthFactor) {
    // det = 1: sizes kept while points move.
    const Mat3 squash{2, 0, 0, 0.5, 0, 0};
    const be::Circle c = moved(be::Circle{{1, 1, 0}, 2}, squash);
    EXPECT_EQ(c.center, Vec3(2, 0.5, 0));
    EXPECT_EQ(c.radius, 2.0);
    be::Text t;
    t.height = 1;
    EXPECT_EQ(moved(t, squash).height, 1.0);
    be::Table tb;
    tb.colWidths = {4};
    EXPECT_EQ(moved(tb, squash).colWidths[0], 4.0);

    const Mat3 three = Mat3::scale_about({0, 0}, 3);
    EXPECT_EQ(moved(be::Circle{{}, -2}, three).radius, -6.0);
    EXPECT_EQ(moved(t, three).height, 3.0);
    be::Hatch h;
    h.scale = 2;
    h.angle = 1;
    EXPECT_EQ(moved(h, three).scale, 6.0);
    EXPECT_EQ(moved(h, kMirrorX).angle, 1.0);  // turned, also when mirroring (rot is 0 here)
    // A gradient's direction goes with the area: turned, reflected, kept by a scale and a move.
    h.gradient = be::Gradient{"LINEAR", {}, {}, 0.25, false};
    struct Turn {
        Mat3 m;
        double angle;
    };
    const Turn turns[] = {
        {Mat3::rotate_about({5, 5}, 0.5), 0.75},
        {kMirrorX, brivok_geom::kTau - 0.25},  // y negated
        {three, 0.25},
        {Mat3::translation(10, -3), 0.25},
    };
    for (const Turn& t : turns) EXPECT_NEAR(moved(h, t.m).gradient->angle, t.angle, 1e-12) << t.angle;
    // A multileader's text keeps its direction and wraps where it did.
    be::MLeader ml_text;
    ml_text.text = be::MText{};
    ml_text.text->height = 1;
    ml_text.text->width = 10;
    const be::MLeader mlt = moved(ml_text, three);
    EXPECT_EQ(mlt.text->height, 3.0);
    EXPECT_EQ(mlt.text->width, 30.0);
    EXPECT_EQ(moved(ml_text, Mat3::rotate_about({0, 0}, 1.0)).text->rotation, 0.0);
    be::MLine ml;
    ml.vertices = {{{0, 0, 0}, {{0, 1, 2}}}};
    const be::MLine ms = moved(ml, three);
    EXPECT_EQ(ms.scale, 3.0);
    EXPECT_EQ(ms.vertices[0].cuts[0].end, 6.0);
    be::Viewport vp;
    vp.width = 4;
    vp.height = 2;
    vp.viewHeight = 7;
    const be::Viewport vs = moved(vp, three);
    EXPECT_EQ(vs.width, 12.0);
    EXPECT_EQ(vs.height, 6.0);
    EXPECT_EQ(vs.viewHeight, 7.0);
    tb.rowHeights = {1};
    tb.textHeight = 0.25;
    tb.breaks = brivok_doc::tables::tablebreak::TableBreak{};
    tb.breaks->offsets = {{1, 0}};
    tb.breaks->heights = {2};
    const be::Table ts = moved(tb, three);
    EXPECT_EQ(ts.colWidths[0], 12.0);
    EXPECT_EQ(ts.rowHeights[0], 3.0);
    EXPECT_EQ(ts.textHeight, 0.75);
    EXPECT_EQ(ts.breaks->spacing, 1.5);
    EXPECT_EQ(ts.breaks->heights[0], 6.0);
    EXPECT_EQ(ts.breaks->offsets[0], Vec2(3, 0));

    // Mirroring a multiline flips its scale; mirroring again restores it.
    const be::MLine mm = moved(ml, kMirrorX);
    EXPECT_EQ(mm.scale, -1.0);
    EXPECT_EQ(moved(mm, kMirrorY).scale, 1.0);
}

// A mirrored multiline is drawn as the mirror image of the one it was, its slanted caps included.
TEST(Transform, MirroredMultilineDrawsTheMirrorImage) {
    namespace ml = be::mline;
    ml::MLineStyle st;
    st.elements = {{1.0, {}, "ByLayer"}, {0.2, {}, "ByLayer"}, {-1.0, {}, "ByLayer"}};
    st.startCaps = {true, true, false, kPi / 4};
    st.endCaps = {true, false, false, kPi / 3};
    const Vec2 pts[] = {{0, 0}, {10, 0}, {14, 6}};
    const ml::MLine source = ml::MLine::make(st, pts, false, ml::MLineJust::Top, 2.0);
    const ml::MLineGeometry before = source.geometry();
    for (const Mat3& m : {kMirrorX, kMirrorY, Mat3::mirror({1, 2}, {4, -3})}) {
        const ml::MLineGeometry after = moved(source, m).geometry();
        ASSERT_EQ(after.lines.size(), before.lines.size());
        ASSERT_EQ(after.extras.size(), before.extras.size());
        // Element lines and cap lines as unordered point pairs; arcs by centre and radius.
        auto same_pair = [](Vec2 a0, Vec2 a1, Vec2 b0, Vec2 b1) {
            const bool straight = a0.dist(b0) < 1e-9 && a1.dist(b1) < 1e-9;
            const bool crossed = a0.dist(b1) < 1e-9 && a1.dist(b0) < 1e-9;
            return straight || crossed;
        };
        for (const auto& l : before.lines) {
            const bool found = std::any_of(after.lines.begin(), after.lines.end(), [&](const auto& k) {
                return same_pair(m.apply(l.start), m.apply(l.end), k.start, k.end);
            });
            EXPECT_TRUE(found) << l.start.x << "," << l.start.y;
        }
        for (std::size_t i = 0; i < before.extras.size(); ++i) {
            SCOPED_TRACE(i);
            const auto& was = before.extras[i];
            const auto& now = after.extras[i];
            ASSERT_EQ(was.is_line(), now.is_line());
            if (was.is_line()) {
                EXPECT_TRUE(same_pair(m.apply(was.start()), m.apply(was.end()), now.start(), now.end()));
            } else {
                EXPECT_LT(m.apply(was.as_arc()->arc.center).dist(now.as_arc()->arc.center), 1e-9);
                EXPECT_NEAR(was.as_arc()->arc.radius, now.as_arc()->arc.radius, 1e-9);
            }
        }
    }
}

// Under an uneven scale a multiline's gaps stretch with their own segments and stay where they
// were cut: one along x scaled by 2 doubles, one along y scaled by 1 stays, the closing one
// across both takes the length of its mapped direction.
TEST(Transform, MultilineCutsStretchWithTheirSegments) {
    namespace ml = be::mline;
    const Vec2 pts[] = {{0, 0}, {10, 0}, {10, 10}};
    ml::MLine source = ml::MLine::make(ml::MLineStyle{}, pts, true, ml::MLineJust::Zero, 1.0);
    source.vertices[0].cuts = {{0, 2.0, 4.0}};
    source.vertices[1].cuts = {{0, 1.0, 3.0}};
    source.vertices[2].cuts = {{0, 1.0, 2.0}};
    const ml::MLine out = moved(source, Mat3{2, 0, 0, 1, 100, 0});
    EXPECT_DOUBLE_EQ(out.vertices[0].cuts[0].start, 4.0);
    EXPECT_DOUBLE_EQ(out.vertices[0].cuts[0].end, 8.0);
    EXPECT_DOUBLE_EQ(out.vertices[1].cuts[0].start, 1.0);
    EXPECT_DOUBLE_EQ(out.vertices[1].cuts[0].end, 3.0);
    const double closing = std::sqrt(2.5);  // (-10, -10) maps to (-20, -10): √500 / √200
    EXPECT_NEAR(out.vertices[2].cuts[0].start, closing, 1e-12);
    EXPECT_NEAR(out.vertices[2].cuts[0].end, 2 * closing, 1e-12);
    // A turn keeps every gap as it was.
    const ml::MLine turned = moved(source, Mat3::rotate_about({0, 0}, kPi / 6));
    EXPECT_EQ(turned.vertices[0].cuts[0].end, 4.0);
    EXPECT_EQ(turned.vertices[2].cuts[0].end, 2.0);
}

// A scale far from 1 takes sizes with the points: the determinant of such a scale lies beyond
// the doubles, and its square root taken as it stands made a circle a point or infinite.
TEST(Transform, SizesFollowScalesFarFromOne) {
    for (const double k : {1e-200, 1e-160, 1e160, 1e200}) {
        SCOPED_TRACE(k);
        const Mat3 m = Mat3::scale_about({0, 0}, k);
        EXPECT_NEAR(moved(be::Circle{{1, 0, 0}, 2}, m).radius / k, 2.0, 1e-12);
        be::Text t;
        t.height = 0.5;
        EXPECT_NEAR(moved(t, m).height / k, 0.5, 1e-12);
        // A mirror at such a scale is still a mirror.
        const be::Arc a = moved(be::Arc{{}, 1, 0, kPi / 2}, Mat3{k, 0, 0, -k, 0, 0});
        EXPECT_NEAR(a.radius / k, 1.0, 1e-12);
        EXPECT_NEAR(a.start, 3 * kPi / 2, 1e-12);
        EXPECT_NEAR(a.end, 0.0, 1e-12);
    }
}

TEST(Transform, HelixRaysImagesTolerances) {
    be::Helix hx;
    hx.center = {1, 0, 4};
    hx.baseRadius = 2;
    hx.startAngle = kPi / 2;  // start point (1, 2)
    hx.ccw = true;
    const be::Helix hm = moved(hx, kMirrorY);
    EXPECT_FALSE(hm.ccw);
    expect_near(hm.center, {-1, 0, 4});
    EXPECT_NEAR(hm.startAngle, kPi / 2, 1e-12);
    const be::Helix hs = moved(hx, Mat3::scale_about({0, 0}, 2));
    EXPECT_EQ(hs.baseRadius, 4.0);
    EXPECT_EQ(hs.height, 2.0);
    EXPECT_EQ(hs.turns, hx.turns);

    const auto ray = [] {
        auto k = be::EntityKind::of<Type::Ray>({{1, 0, 3}, {2, 0, 5}});
        k.transform(Mat3::rotate_about({0, 0}, kPi / 2));
        return *k.as<be::RayLine>();
    }();
    expect_near(ray.base, {0, 1, 3});
    expect_near(ray.dir, {0, 1, 0});

    be::Image img;
    img.u = {0.5, 0, 1};
    const be::Image im = moved(img, Mat3::scale_about({0, 0}, 2).then(kMirrorX));
    EXPECT_EQ(im.u, Vec3(1, 0, 0));
    EXPECT_EQ(im.v, Vec3(0, -2, 0));

    brivok_doc::gdt::Tolerance tol{{1, 0, 0}, {0, 3, 0}, "", ""};
    expect_near(moved(tol, Mat3::rotate_about({0, 0}, kPi / 2)).dir, {-1, 0, 0});
    expect_near(moved(tol, kMirrorX).dir, {0, 1, 0});  // the old angle under a mirror
    tol.dir = {0, 0, 1};
    expect_near(moved(tol, Mat3::rotate_about({0, 0}, kPi / 2)).dir, {0, 1, 0});
}

TEST(Transform, Dimensions) {
    be::Dimension d;
    d.marks.oblique = kPi / 3;
    EXPECT_NEAR(*moved(d, kMirrorDiag).marks.oblique, kPi / 6, 1e-12);
    EXPECT_NEAR(*moved(d, Mat3::rotate_about({0, 0}, kPi / 2)).marks.oblique, 5 * kPi / 6, 1e-12);
    d.marks.breaks = {{{1, 0, 0}, 0.5, false}};
    const be::Dimension ds = moved(d, Mat3::scale_about({0, 0}, 2));
    EXPECT_EQ(ds.marks.breaks[0].at, Vec3(2, 0, 0));
    EXPECT_EQ(ds.marks.breaks[0].size, 1.0);

    // A rotated linear dimension keeps its measurement when mirrored: its rotation is reflected.
    be::Dimension lin;
    lin.kind = be::DimKind::linear(kPi / 6);
    lin.p13 = {0, 0, 0};
    lin.p14 = {10, 10, 0};
    auto measured = [](const be::Dimension& dim) {
        const Vec2 dir = Vec2::from_angle(dim.kind.rotation);
        return std::fabs((dim.p14 - dim.p13).xy().dot(dir));
    };
    for (const Mat3& m : {kMirrorX, kMirrorY, kMirrorDiag, Mat3::mirror({1, 2}, {4, -3})}) {
        const be::Dimension lm = moved(lin, m);
        EXPECT_NEAR(measured(lm), measured(lin), 1e-9);
    }
    EXPECT_NEAR(moved(lin, kMirrorX).kind.rotation, 11 * kPi / 6, 1e-12);
    EXPECT_NEAR(moved(lin, Mat3::rotate_about({0, 0}, kPi / 2)).kind.rotation, 2 * kPi / 3, 1e-12);
}

// An arc length runs counter-clockwise from p13 to p14: its mirror image still measures the
// quarter it measured, not the rest of the circle.
TEST(Transform, MirroredArcLengthMeasuresTheSameArc) {
    be::Dimension arc;
    arc.kind = be::DimKind::of(be::DimKind::Tag::ArcLength);
    arc.p15 = {512000, 4187000, 0};
    arc.p13 = {512003, 4187000, 0};
    arc.p14 = {512000, 4187003, 0};
    auto sweep = [](const be::Dimension& d) {
        const Vec2 a = (d.p13 - d.p15).xy();
        const Vec2 b = (d.p14 - d.p15).xy();
        return brivok_geom::norm_angle(std::atan2(b.y, b.x) - std::atan2(a.y, a.x));
    };
    for (const Mat3& m : {kMirrorX, kMirrorY, Mat3::mirror({512000, 4187000}, {512000, 4187010}),
                          Mat3::rotate_about({512000, 4187000}, kPi / 3)}) {
        EXPECT_NEAR(sweep(moved(arc, m)), kPi / 2, 1e-9);
    }
}

TEST(Transform, EveryKindKeepsZAndMapsItsPoints) {
    // A move by (1, 2) moves every kind's first grip by (1, 2).
    be::MLeader mleader;
    mleader.leaders = {{{1, 1, 9}}};
    mleader.landing = {2, 2, 9};
    be::Leader leader;
    leader.vertices = {{5, 5, 9}};
    std::vector<be::EntityKind> kinds = {
        be::Line{{0, 0, 9}, {1, 1, 9}}, be::Point{{3, 4, 9}}, be::Circle{{1, 1, 9}, 1}, be::Arc{{1, 1, 9}, 1, 0, 1},
        be::Ellipse{{1, 1, 9}, {1, 0, 0}, 0.5, 0, 1}, be::Polyline3d{{{1, 1, 9}}, false},
        be::Wipeout{{{1, 1}}, 9}, be::EntityKind::of<Type::Trace>({}), be::Face3d{}, be::Image{}, be::Table{},
        mleader, leader,
    };
    for (auto& k : kinds) {
        SCOPED_TRACE(k.tag());
        const Vec2 before = k.grips().at(0);
        k.transform(Mat3::translation(1, 2));
        const Vec2 after = k.grips().at(0);
        EXPECT_NEAR(after.x, before.x + 1, 1e-12);
        EXPECT_NEAR(after.y, before.y + 2, 1e-12);
    }
    EXPECT_EQ(kinds[0].as<be::Line>()->a.z, 9.0);
    EXPECT_EQ(kinds[5].as<be::Polyline3d>()->points[0].z, 9.0);
    EXPECT_EQ(kinds[6].as<be::Wipeout>()->elevation, 9.0);
}

namespace {

// The box a reflection in a line parallel to an axis gives: the mirror image of the box.
brivok_geom::Bounds2 reflected(const brivok_geom::Bounds2& b, const Mat3& m) {
    brivok_geom::Bounds2 out;
    for (Vec2 p : {b.min, b.max, Vec2(b.min.x, b.max.y), Vec2(b.max.x, b.min.y)}) out.add(m.apply(p));
    return out;
}

void expect_same_box(const brivok_geom::Bounds2& a, const brivok_geom::Bounds2& b) {
    EXPECT_NEAR(a.min.x, b.min.x, 1e-9);
    EXPECT_NEAR(a.min.y, b.min.y, 1e-9);
    EXPECT_NEAR(a.max.x, b.max.x, 1e-9);
    EXPECT_NEAR(a.max.y, b.max.y, 1e-9);
}

}  // namespace

TEST(Transform, MirroredTextFillsTheMirroredBoxAndReadsForwards) {
    const Mat3 mirrors[] = {kMirrorY, kMirrorX, Mat3::mirror({3, 0}, {3, 1}), Mat3::mirror({0, -2}, {1, -2})};
    const double rotations[] = {0.0, kPi / 6, kPi / 2, 2.5};
    const std::pair<be::HAlign, be::VAlign> alignments[] = {
        {be::HAlign::Left, be::VAlign::Baseline}, {be::HAlign::Right, be::VAlign::Baseline},
        {be::HAlign::Center, be::VAlign::Top},    {be::HAlign::Left, be::VAlign::Top},
        {be::HAlign::Middle, be::VAlign::Baseline}, {be::HAlign::Right, be::VAlign::Middle},
        // Aligned and fit between two equal points, as TEXT makes them: drawn as left text.
        {be::HAlign::Aligned, be::VAlign::Baseline}, {be::HAlign::Fit, be::VAlign::Baseline},
    };
    for (const Mat3& m : mirrors) {
        for (double r : rotations) {
            for (const auto& [h, v] : alignments) {
                be::Text t;
                t.insert = {1, 4, 2};
                t.height = 0.75;
                t.value = "FOOBAR";
                t.rotation = r;
                t.halign = h;
                t.valign = v;
                if (h != be::HAlign::Left || v != be::VAlign::Baseline) t.alignPt = Vec3{1, 4, 2};
                SCOPED_TRACE(testing::Message() << "rotation " << r << " alignment " << int(h) << "/" << int(v)
                                                << " mirror " << m.a << "," << m.b << "," << m.c << "," << m.d);
                const be::Text out = moved(t, m);
                expect_same_box(brivok_doc::extents::text_box(out, 6),
                                reflected(brivok_doc::extents::text_box(t, 6), m));
                // Forwards: the new direction is the mirror image of the old one, or its reverse,
                // whichever lies nearer the old one; z stays.
                const double image = std::atan2(m.apply_vector({std::cos(r), std::sin(r)}).y,
                                                m.apply_vector({std::cos(r), std::sin(r)}).x);
                const double gap = std::fabs(std::remainder(out.rotation - r, kTau));
                EXPECT_LE(gap, std::fabs(std::remainder(image - r, kTau)) + 1e-9);
                EXPECT_EQ(out.insert.z, 2.0);
                // As the file reader gives it: left on the baseline has no second point.
                if (out.halign == be::HAlign::Left && out.valign == be::VAlign::Baseline) {
                    EXPECT_FALSE(out.alignPt);
                }
            }
        }
    }

    // The case of the report: left-justified text mirrored in x = 0 runs from the mirror image of
    // its end to the mirror image of its start, right-justified there.
    be::Text foo;
    foo.insert = {1, 4, 0};
    foo.height = 0.75;
    const be::Text m = moved(foo, kMirrorY);
    EXPECT_EQ(m.halign, be::HAlign::Right);
    ASSERT_TRUE(m.alignPt);
    expect_near(*m.alignPt, {-1, 4, 0});
    EXPECT_EQ(m.rotation, 0.0);
    // MIRRTEXT 1: the points mapped, the rest as it was.
    const be::Text mirrored = moved(foo, kMirrorY, be::TextMirror::Mirrored);
    EXPECT_EQ(mirrored.halign, be::HAlign::Left);
    expect_near(mirrored.insert, {-1, 4, 0});
}

// A slanted text mirrored readable leans the other way, as the mirror image of its letters does:
// the upright strokes of a text turned 30 and slanted 30 stand vertical, and mirrored in a
// vertical line they must stand so again (turned -30, slanted -30); the slant was kept, so a
// mirrored isometric tag leaned 60 off its strokes' image.
TEST(Transform, MirroredSlantedTextLeansTheOtherWay) {
    const Mat3 mirrors[] = {kMirrorY, kMirrorX, Mat3::mirror({3, 0}, {4, 2})};
    for (const Mat3& m : mirrors) {
        for (double r : {0.0, kPi / 6, 5 * kPi / 6, 2.5}) {
            for (bool two_points : {false, true}) {
                be::Text t;
                t.insert = {1, 4, 0};
                t.height = 0.75;
                t.rotation = r;
                t.oblique = kPi / 6;
                if (two_points) {
                    t.halign = be::HAlign::Aligned;
                    t.alignPt = Vec3{1 + 2 * std::cos(r), 4 + 2 * std::sin(r), 0};
                }
                SCOPED_TRACE(testing::Message() << "rotation " << r << " two points " << two_points << " mirror "
                                                << m.a << "," << m.b << "," << m.c << "," << m.d);
                const be::Text out = moved(t, m);
                EXPECT_NEAR(out.oblique, -kPi / 6, 1e-12);
                // The strokes' direction, rotation + 90 - oblique, is the image of the old one (or
                // its reverse).
                const double a = r + kPi / 2 - t.oblique;
                const Vec2 image = m.apply_vector({std::cos(a), std::sin(a)});
                const double b = out.rotation + kPi / 2 - out.oblique;
                EXPECT_NEAR(std::fabs(image.x * std::sin(b) - image.y * std::cos(b)), 0.0, 1e-9);
                // MIRRTEXT 1 keeps the slant with the mirrored letters.
                EXPECT_EQ(moved(t, m, be::TextMirror::Mirrored).oblique, kPi / 6);
            }
        }
    }
    be::Insert ins;
    ins.block = "V";
    ins.attribs.push_back(be::Attrib{});
    ins.attribs[0].text.rotation = kPi / 6;
    ins.attribs[0].text.oblique = kPi / 6;
    EXPECT_NEAR(moved(ins, kMirrorY).attribs[0].text.oblique, -kPi / 6, 1e-12);
}

// A zero that a mirror negates would show as -0 in JSON, where a saved and reopened drawing has +0.
TEST(Transform, MirrorKeepsZerosPositive) {
    be::Insert ins;
    ins.block = "V";
    ins.rotation = 0.4;
    ins.attribs.push_back(be::Attrib{});
    for (const Mat3& m : {kMirrorY, Mat3::mirror({1, 0}, {2, 3}), kMirrorX.then(Mat3{2, 0, 0, 1, 0, 0})}) {
        const be::Insert out = moved(ins, m);
        EXPECT_FALSE(std::signbit(out.rowSpacing));
        EXPECT_FALSE(std::signbit(out.colSpacing));
        EXPECT_FALSE(std::signbit(out.attribs[0].text.oblique));
        EXPECT_FALSE(std::signbit(moved(be::Text{}, m).oblique));
    }
}

TEST(Transform, MirroredTextBetweenTwoPoints) {
    // Aligned text from (1, 4) to (3, 4), height 0.75, as in the sample drawing's handle 2F.
    be::Text t;
    t.insert = {1, 4, 2};
    t.alignPt = Vec3{3, 4, 2};
    t.height = 0.75;
    t.halign = be::HAlign::Aligned;
    // In x = 0 the points trade places, so the text still reads from left to right.
    const be::Text v = moved(t, kMirrorY);
    expect_near(v.insert, {-3, 4, 2});
    expect_near(*v.alignPt, {-1, 4, 2});
    EXPECT_NEAR(std::remainder(v.rotation, kTau), 0.0, 1e-12);
    // In y = 0 the baseline moves across the box, to the far side of the mirrored text.
    const be::Text h = moved(t, kMirrorX);
    expect_near(h.insert, {1, -4.75, 2});
    expect_near(*h.alignPt, {3, -4.75, 2});
    EXPECT_NEAR(std::remainder(h.rotation, kTau), 0.0, 1e-12);
    // Drawn as its image (MIRRTEXT 1), it reads backwards from the second mapped point to the
    // first, or upside down between them in their order.
    const be::Text back = moved(t, kMirrorY, be::TextMirror::Mirrored);
    expect_near(back.insert, {-3, 4, 2});
    expect_near(*back.alignPt, {-1, 4, 2});
    EXPECT_TRUE(back.backwards);
    EXPECT_FALSE(back.upsideDown);
    const be::Text over = moved(t, kMirrorX, be::TextMirror::Mirrored);
    expect_near(over.insert, {1, -4, 2});
    expect_near(*over.alignPt, {3, -4, 2});
    EXPECT_TRUE(over.upsideDown);
    EXPECT_FALSE(over.backwards);
}

TEST(Transform, MirroredMultilineTextSwapsItsAttachment) {
    for (const Mat3& m : {kMirrorY, kMirrorX}) {
        for (std::uint8_t attach = 1; attach <= 9; ++attach) {
            be::MText t;
            t.insert = {1, 4, 0};
            t.height = 0.5;
            t.width = 4;
            t.contents = "two\\Plines";
            t.attach = attach;
            SCOPED_TRACE(int(attach));
            const be::MText out = moved(t, m);
            expect_same_box(brivok_doc::extents::mtext_box(out), reflected(brivok_doc::extents::mtext_box(t), m));
            EXPECT_NEAR(std::remainder(out.rotation, kTau), 0.0, 1e-12);
        }
    }
}

namespace {

// A multileader as MLEADER lays it out: arrow at (0, 0), landing (2, 1), text beyond the landing
// line, or a block whose insertion point ends it.
be::MLeader text_multileader() {
    be::MLeader m;
    m.leaders = {{{0, 0, 0}}};
    m.landing = {2, 1, 0};
    m.dogleg = 0.36;
    m.arrowSize = 0.18;
    m.text = be::MText{};
    m.text->insert = {2.45, 1, 0};
    m.text->height = 0.18;
    m.text->attach = 4;
    return m;
}

}  // namespace

TEST(Transform, MultileaderContentStaysAtTheEndOfItsLandingLine) {
    struct Case {
        const char* name;
        Mat3 m;
        Vec3 landing;
        double dogleg;
        Vec3 text;
        int attach;
    };
    const Case cases[] = {
        {"scale 2", Mat3::scale_about({0, 0}, 2), {4, 2, 0}, 0.72, {4.9, 2, 0}, 4},
        {"mirror in the y axis", kMirrorY, {-2, 1, 0}, 0.36, {-2.45, 1, 0}, 6},
        {"half turn", Mat3::rotate_about({0, 0}, kPi), {-2, -1, 0}, 0.36, {-2.45, -1, 0}, 6},
        // The leader now comes from the right of the landing: the text goes left of it.
        {"quarter turn", Mat3::rotate_about({0, 0}, kPi / 2), {-1, 2, 0}, 0.36, {-1.45, 2, 0}, 6},
        {"mirror in the x axis", kMirrorX, {2, -1, 0}, 0.36, {2.45, -1, 0}, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const be::MLeader m = moved(text_multileader(), c.m);
        expect_near(m.landing, c.landing, 1e-12);
        EXPECT_NEAR(m.dogleg, c.dogleg, 1e-12);
        EXPECT_NEAR(m.arrowSize, 0.18 * c.dogleg / 0.36, 1e-12);
        expect_near(m.text->insert, c.text, 1e-12);
        EXPECT_EQ(m.text->attach, c.attach);
        EXPECT_EQ(m.text->rotation, 0.0);
    }

    // A leader dragged across to the text's side: moved, the text keeps its side and its
    // distance from the landing; turned half round, both go to the other side.
    be::MLeader across = text_multileader();
    across.leaders = {{{5, 0, 0}}};
    const be::MLeader shifted = moved(across, Mat3::translation(1, 1));
    expect_near(shifted.text->insert, Vec3(3.45, 2, 0), 1e-12);
    EXPECT_EQ(shifted.text->attach, 4);
    const be::MLeader turned = moved(across, Mat3::rotate_about({0, 0}, kPi));
    expect_near(turned.text->insert, Vec3(-2.45, -1, 0), 1e-12);
    EXPECT_EQ(turned.text->attach, 6);

    // A block ending the landing line is mirrored with the drawing and still ends it.
    be::MLeader b = text_multileader();
    b.text.reset();
    b.block = be::Insert{};
    b.block->insert = {2.36, 1, 0};
    const be::MLeader mb = moved(b, kMirrorY);
    expect_near(mb.block->insert, Vec3(-2.36, 1, 0), 1e-12);
    EXPECT_EQ(mb.block->scale.y, -1.0);

    // Its attributes keep their place on the block when the block is put back at the end of
    // the landing line, and when the line gets another length.
    be::Attrib att;
    att.text.insert = {2.86, 1.2, 0};
    b.block->attribs = {att};
    for (const Mat3& m : {kMirrorY, Mat3::rotate_about({0, 0}, kPi / 2)}) {
        const be::MLeader t = moved(b, m);
        const Vec3 off = t.block->attribs[0].text.insert - t.block->insert;
        const Vec2 want = m.apply_vector({0.5, 0.2});
        expect_near(off, Vec3(want.x, want.y, 0), 1e-12);
    }
    b.set_dogleg(1.0);
    expect_near(b.block->insert, Vec3(3.0, 1, 0), 1e-12);
    expect_near(b.block->attribs[0].text.insert, Vec3(3.5, 1.2, 0), 1e-12);
}
