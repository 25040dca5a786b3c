// QDIM: the points each object gives, the layouts by mode, removal and added points, the limits,
// the refusals and the machine.
#include <cmath>
#include <random>

#include <fmt/format.h>

#include "doc/drawing.hpp"
#include "doc/json.hpp"
#include "engine/cmd/dim/annotate.hpp"
#include "engine/cmd/dim/qdim.hpp"
#include "engine/cmd/dim/tests/dim_support.hpp"

using namespace brivok_engine;
using namespace brivok_engine::test::dim;
using DTag = ent::DimKind::Tag;

namespace {

// Points along y = 0 at the given x, as point objects.
std::vector<Handle> points_at(Session& s, std::initializer_list<double> xs) {
    std::vector<Handle> out;
    for (const double x : xs) out.push_back(*s.add_entity(ent::Point{{x, 0, 0}}));
    return out;
}

std::vector<ent::Dimension> made(Session& s, const std::string& params) {
    std::vector<ent::Dimension> out;
    for (const Handle h : answer_handles(run(s, "qdim", params))) out.push_back(dimension(s, h));
    return out;
}

// The measured x of each linear dimension and its line's offset from `at`.
struct Span {
    double a, b, offset;
};
void expect_spans(const std::vector<ent::Dimension>& dims, const std::vector<Span>& want, double at_y) {
    ASSERT_EQ(dims.size(), want.size());
    for (std::size_t i = 0; i < dims.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(dims[i].kind, ent::DimKind::linear(0));
        EXPECT_NEAR(dims[i].p13.x, want[i].a, 1e-12);
        EXPECT_NEAR(dims[i].p14.x, want[i].b, 1e-12);
        EXPECT_NEAR(dims[i].defpt.y - at_y, want[i].offset, 1e-12);
    }
}

}  // namespace

TEST(QDimJson, ContinuousChainOfLines) {
    Session s = session();
    const std::vector<Handle> lines = {add_line(s, 0, 0, 10, 0), add_line(s, 10, 0, 20, 0), add_line(s, 20, 0, 35, 0)};
    const auto dims = made(s, fmt::format(R"({{"handles":{},"at":[15,5]}})", hexes(lines)));
    expect_spans(dims, {{0, 10, 0}, {10, 20, 0}, {20, 35, 0}}, 5);
    for (const auto& d : dims) expect_xy(d.defpt, {15, 5}, "defpt");
    // Bound to the lines' ends.
    EXPECT_EQ(dims[0].assoc.size(), 2u);
    EXPECT_EQ(cmd::annotate::last_dim(s), answer_handles(run(s, "qdim", fmt::format(R"({{"handles":{},"at":[15,5]}})",
                                                                                     hexes(lines))))
                                              .back());
    // Left of the box and within its height: vertical, and all the points share y = 0.
    EXPECT_EQ(refusal(s, "qdim", fmt::format(R"({{"handles":{},"at":[-5,0]}})", hexes(lines))),
              "invalid parameters for `qdim`: select objects with at least two distinct points");
}

TEST(QDimJson, StaggeredAndBaselineStackAwayFromTheGeometry) {
    Session s = session();
    (*s.doc_mut())->header.set_f64("DIMSCALE", 2);
    const double step = 0.76;
    const auto five = points_at(s, {0, 1, 2, 3, 4});
    expect_spans(made(s, fmt::format(R"({{"handles":{},"at":[2,5],"mode":"S"}})", hexes(five))),
                 {{1, 3, 0}, {0, 4, step}}, 5);
    const auto six = points_at(s, {10, 11, 12, 13, 14, 15});
    // Below the geometry: the stack grows downwards.
    expect_spans(made(s, fmt::format(R"({{"handles":{},"at":[12,-5],"mode":"staggered"}})", hexes(six))),
                 {{12, 13, 0}, {11, 14, -step}, {10, 15, -2 * step}}, -5);
    const auto three = points_at(s, {30, 40, 55});
    expect_spans(made(s, fmt::format(R"({{"handles":{},"at":[40,5],"mode":"baseline"}})", hexes(three))),
                 {{30, 40, 0}, {30, 55, step}}, 5);
    expect_spans(made(s, fmt::format(R"({{"handles":{},"at":[40,5],"mode":"baseline","datum":[54,3]}})", hexes(three))),
                 {{55, 40, 0}, {55, 30, step}}, 5);
}

TEST(QDimJson, OrdinateRadiusAndDiameter) {
    Session s = session();
    const auto pts = points_at(s, {3, 7});
    const auto ord = made(s, fmt::format(R"({{"handles":{},"at":[0,9],"mode":"o"}})", hexes(pts)));
    ASSERT_EQ(ord.size(), 2u);
    EXPECT_EQ(ord[1].kind, ent::DimKind::ordinate(true));
    expect_xy(ord[1].defpt, {0, 0}, "datum");
    expect_xy(ord[1].p13, {7, 0}, "feature");
    expect_xy(ord[1].p14, {7, 9}, "leader");
    // One point: ordinate dimensions it, the chain modes refuse it.
    EXPECT_EQ(made(s, fmt::format(R"({{"handle":"{}","at":[0,9],"mode":"ordinate"}})", pts[0].hex())).size(), 1u);
    EXPECT_EQ(refusal(s, "qdim", fmt::format(R"({{"handle":"{}","at":[0,9]}})", pts[0].hex())),
              "invalid parameters for `qdim`: select objects with at least two distinct points");

    const Handle c = *s.add_entity(ent::Circle{{50, 50, 0}, 2});
    const Handle a = *s.add_entity(ent::Arc{{60, 50, 0}, 1, 0, brivok_geom::kPi});
    const std::string both = hexes({c, a});
    const auto rad = made(s, fmt::format(R"({{"handles":{},"at":[50,50],"mode":"radius"}})", both));
    ASSERT_EQ(rad.size(), 2u);
    EXPECT_EQ(rad[0].kind.tag, DTag::Radius);
    expect_xy(rad[0].p15, {50 + 2 * 0.7071067811865476, 50 + 2 * 0.7071067811865475}, "at the centre: 45 degrees");
    const auto dia = made(s, fmt::format(R"({{"handles":{},"at":[60,60],"mode":"d"}})", both));
    EXPECT_EQ(dia[1].kind.tag, DTag::Diameter);
    expect_xy(dia[1].defpt, {60, 49}, "far side");
    expect_xy(dia[1].p15, {60, 51}, "towards at");
    EXPECT_EQ(refusal(s, "qdim", fmt::format(R"({{"handles":{},"at":[0,9],"mode":"radius"}})", hexes(pts))),
              "invalid parameters for `qdim`: select circles or arcs for radius or diameter dimensions");
    // In a chain a circle gives its centre and an arc its two ends.
    expect_spans(made(s, fmt::format(R"({{"handles":{},"at":[55,60]}})", both)), {{50, 59, 0}, {59, 61, 0}}, 60);
}

TEST(QDimJson, AddedAndRemovedPoints) {
    Session s = session();
    const auto pts = points_at(s, {0, 10, 20});
    struct Case {
        const char* extra;
        std::vector<Span> want;
    };
    const Case cases[] = {
        {R"("remove":[[10,0]],"tolerance":0)", {{0, 20, 0}}},
        {R"("remove":[[10.5,0]],"tolerance":0)", {{0, 10, 0}, {10, 20, 0}}},
        {R"("remove":[[10.5,0]],"tolerance":1)", {{0, 20, 0}}},
        // Added points are removed too when they lie near a removal point.
        {R"("add":[[30,0],[5,0]],"remove":[[5,0]])", {{0, 10, 0}, {10, 20, 0}, {20, 30, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.extra);
        expect_spans(made(s, fmt::format(R"({{"handles":{},"at":[5,5],{}}})", hexes(pts), c.extra)), c.want, 5);
    }
}

TEST(QDimEdit, RemovalMatchesTheDirectTest) {
    // Every point within the tolerance of some removal point goes, the others stay in order:
    // checked against the plain test over all pairs, for small and huge coordinates.
    std::mt19937 rng(11);
    for (const double scale : {1.0, 1e9}) {
        for (const double tol : {0.0, 1e-7, 0.3, 2.0}) {
            SCOPED_TRACE(fmt::format("scale {} tolerance {}", scale, tol));
            std::uniform_int_distribution<int> grid(0, 40);
            auto point = [&] { return Vec2((grid(rng) * 0.25 + 1) * scale, grid(rng) * 0.25 * scale); };
            std::vector<Vec2> points, removal;
            for (int i = 0; i < 400; ++i) points.push_back(point());
            for (int i = 0; i < 60; ++i) removal.push_back(point() + Vec2(tol * 0.9 * scale, 0) * (i % 3 == 0 ? 1.0 : 0.0));
            std::vector<Vec2> want;
            for (const Vec2 p : points) {
                bool near = false;
                for (const Vec2 r : removal) near = near || std::hypot(p.x - r.x, p.y - r.y) <= tol * scale;
                if (!near) want.push_back(p);
            }
            std::vector<Vec2> got = points;
            cmd::annotate::qdim::edit_points(got, {}, removal, tol * scale);
            EXPECT_EQ(got, want);
        }
    }
}

TEST(QDimJson, RefusalsAndLimits) {
    Session s = session();
    const auto pts = points_at(s, {0, 10});
    const std::string bad = "invalid parameters for `qdim`: ";
    EXPECT_EQ(refusal(s, "qdim", fmt::format(R"({{"handles":{},"at":[5,5],"mode":"x"}})", hexes(pts))),
              bad + "unknown mode `x` (continuous, staggered, baseline, ordinate, radius, diameter)");
    EXPECT_EQ(refusal(s, "qdim", fmt::format(R"({{"handles":{}}})", hexes(pts))), bad + "`at` ([x, y]) is required");
    // A present value of the wrong type or sign is refused, not taken as absent.
    EXPECT_EQ(refusal(s, "qdim", fmt::format(R"({{"handles":{},"at":[5,5],"mode":3}})", hexes(pts))),
              bad + "`mode` (text) is required");
    EXPECT_EQ(refusal(s, "qdim", fmt::format(R"({{"handles":{},"at":[5,5],"tolerance":-1}})", hexes(pts))),
              bad + "`tolerance` must be zero or positive");

    // 100001 vertices give 200000 ends of 100001 distinct x; 100002 give too many ends.
    ent::LwPolyline pl;
    for (int i = 0; i <= 100'000; ++i) pl.vertices.push_back({{static_cast<double>(i), 0}});
    const Handle big = *s.add_entity(pl);
    EXPECT_EQ(refusal(s, "qdim", fmt::format(R"({{"handle":"{}","at":[5,5]}})", big.hex())),
              bad + "at most 100000 distinct points per call");
    pl.vertices.push_back({{-1, 0}});
    const Handle bigger = *s.add_entity(pl);
    EXPECT_EQ(refusal(s, "qdim", fmt::format(R"({{"handle":"{}","at":[5,5]}})", bigger.hex())),
              bad + "at most 200000 harvested points per call");
}

TEST(QDimTyped, Machine) {
    Session s = session();
    const auto pts = points_at(s, {0, 10, 20});
    type(s, {"qdim"});
    EXPECT_EQ(s.prompt_text(), "Select geometry to dimension");
    ASSERT_TRUE(s.feed(Input::handles(pts)));
    ASSERT_TRUE(s.feed(Input::enter()));
    EXPECT_EQ(s.prompt_text(),
              "Specify dimension line position "
              "[Continuous/Staggered/Baseline/Ordinate/Radius/Diameter/datumPoint/Edit/seTtings] <Continuous>");
    type(s, {"B"});
    EXPECT_EQ(s.prompt_text().substr(s.prompt_text().size() - 10), "<Baseline>");
    type(s, {"E"});
    EXPECT_EQ(s.prompt_text(), "Indicate dimension point to remove [Add/eXit] <eXit>");
    type(s, {"20,0", "A", "30,0", "X", "T", "E"});
    EXPECT_EQ(s.prompt_text().substr(0, 31), "Specify dimension line position");
    type(s, {"5,5"});
    EXPECT_EQ(s.output().back(), "2 dimension(s) created.");
    const auto dims = model_dims(s);
    ASSERT_EQ(dims.size(), 2u);
    EXPECT_NEAR(dims[1].p14.x, 30, 1e-12);  // 20 removed, 30 added
    EXPECT_TRUE(s.selection().empty());

    // The preview plans from the cursor, nothing added; too many objects show none.
    s.set_selection(pts);
    type(s, {"qdim"});
    std::vector<ent::EntityKind> shown;
    s.running_machine()->preview(s, {5, -5}, shown);
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_NEAR(shown[0].get_if<Type::Dimension>()->defpt.y, -5, 1e-12);
    EXPECT_EQ(model_dims(s).size(), 2u);
    type(s, {""});
    std::vector<Handle> many;
    for (int i = 0; i < 1001; ++i) many.push_back(*s.add_entity(ent::Point{{100.0 + i, 0, 0}}));
    s.set_selection(many);
    type(s, {"qdim"});
    shown.clear();
    s.running_machine()->preview(s, {5, -5}, shown);
    EXPECT_TRUE(shown.empty());
    type(s, {""});

    // Enter at the position prompt cancels, whatever the default shows.
    s.set_selection(pts);
    type(s, {"qdim", ""});
    EXPECT_EQ(model_dims(s).size(), 2u);
    EXPECT_EQ(s.output().back(), "*Cancel*");
}
