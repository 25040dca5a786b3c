// Constraint inference: what is proposed among objects, for newly placed objects, and what
// automatic constraining adds.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>

#include <fmt/format.h>

#include "constraints/infer.hpp"
#include "fixture.hpp"

using namespace fixture;
namespace infer = brivok_constraints::infer;

namespace {

// "Kind i.sub ..." per candidate, i the position of the reference's handle in `hs`.
std::vector<std::string> described(const std::vector<Constraint>& list, const std::vector<Handle>& hs) {
    std::vector<std::string> out;
    for (const auto& c : list) {
        std::string s(c.kind.name());
        for (const auto& r : c.refs) {
            s += fmt::format(" {}.{}", std::ranges::find(hs, r.handle) - hs.begin(), r.sub.label());
        }
        out.push_back(s);
    }
    return out;
}

infer::InferOptions only(std::vector<std::string> kinds) { return {std::move(kinds), 0.05, 1.0}; }

Vec2 polar(double r, double degrees) {
    double a = degrees * std::numbers::pi / 180;
    return {r * std::cos(a), r * std::sin(a)};
}

}  // namespace

TEST(Infer, OrderOfProposals) {
    Drawing d;
    Handle a = add(d, line({0, 0}, {3, 4}));
    Handle b = add(d, line({3, 4}, {7, 1}));
    auto got = described(infer::infer(d, {a, b}, {}), {a, b});
    ASSERT_FALSE(got.empty());
    EXPECT_EQ(got.front(), "Coincident 0.end 1.start");
    EXPECT_NE(std::ranges::find(got, "Perpendicular 0.whole 1.whole"), got.end());

    Drawing h;
    Handle p = add(h, line({0, 0}, {5, 0}));
    Handle q = add(h, line({0, 3}, {5, 3}));
    EXPECT_EQ(described(infer::infer(h, {p, q}, {}), {p, q}),
              (std::vector<std::string>{"Horizontal 0.whole", "Horizontal 1.whole", "Parallel 0.whole 1.whole",
                                        "Equal 0.whole 1.whole"}));
}

TEST(Infer, TolerancesAndKindFilter) {
    Drawing d;
    Handle flat = add(d, line({0, 0}, polar(10, 0.9)));
    Handle steep = add(d, line({20, 0}, Vec2{20, 0} + polar(10, 1.1)));
    Handle tiny = add(d, line({40, 0}, {40.01, 0}));
    auto got = described(infer::infer(d, {flat, steep, tiny}, only({"HORIZONTAL"})), {flat, steep, tiny});
    EXPECT_EQ(got, std::vector<std::string>{"Horizontal 0.whole"}) << "1.1 degrees is out; a short line gives none";

    // The two ends of one short line are never coincident with each other.
    EXPECT_TRUE(infer::infer(d, {tiny}, {}).empty());

    Drawing c;
    Handle big = add(c, circle({0, 0}, 5));
    Handle small = add(c, circle({3, 0}, 2));
    EXPECT_EQ(described(infer::infer(c, {big, small}, only({"tangent", "concentric"})), {big, small}),
              std::vector<std::string>{"Tangent 0.whole 1.whole"});
}

TEST(Infer, PlacedObjectsAttachToNeighbours) {
    Drawing d;
    Handle old = add(d, line({0, 0}, {10, 0}));
    Handle arc_h = add(d, arc({0, 20}, 5, 0, std::numbers::pi / 2));
    Handle mid = add(d, line({5, 0}, {5, 5}));
    Handle on = add(d, line({2, 0}, {2, -4}));
    Handle off_arc = add(d, line({0, 15}, {-3, 12}));  // (0, 15) is on the circle, outside the sweep
    const infer::InferOptions exact{{}, 1e-9, 1e-7};
    EXPECT_EQ(described(infer::infer_placed(d, {mid}, {old}, exact), {old, arc_h, mid}),
              (std::vector<std::string>{"Coincident 2.start 0.mid", "Vertical 2.whole", "Perpendicular 2.whole 0.whole"}));
    EXPECT_EQ(described(infer::infer_placed(d, {on}, {old}, exact), {old, arc_h, mid, on}),
              (std::vector<std::string>{"Vertical 3.whole", "Perpendicular 3.whole 0.whole", "Coincident 3.start 0.whole"}));
    EXPECT_TRUE(infer::infer_placed(d, {off_arc}, {arc_h}, exact).empty());
    // Only Horizontal asked: no point-on-object or T-junction proposals.
    EXPECT_TRUE(infer::infer_placed(d, {mid}, {old}, {{"horizontal"}, 1e-9, 1e-7}).empty());
}

TEST(Infer, AutoconstrainAddsWhatTheSolverAccepts) {
    Drawing d;
    Handle a = add(d, line({0, 0}, {3, 4}));
    Handle b = add(d, line({10, 0}, {13, 4}));
    auto ids = infer::autoconstrain(d, {a, b}, {});
    EXPECT_EQ(ids, (std::vector<std::uint32_t>{1, 2}));
    ASSERT_EQ(d.constraints.size(), 2u);
    EXPECT_EQ(d.constraints[0]->kind.tag, Tag::Parallel);
    EXPECT_EQ(d.constraints[1]->kind.tag, Tag::Equal);
    // Again: everything proposed is now redundant and refused.
    EXPECT_TRUE(infer::autoconstrain(d, {a, b}, {}).empty());
    EXPECT_EQ(d.constraints.size(), 2u);
}

// A fillet arc: its end meets the line's end and it is tangent there. The tangency shares its
// first derivatives with the coincidence at the contact without following from it, so it is
// proposed and kept; asked again, everything is already there.
TEST(Infer, AutoconstrainKeepsTheTangencyOfAFillet) {
    Drawing d;
    Handle l = add(d, line({0, 0}, {10, 0}));
    Handle a = add(d, arc({10, 5}, 5, 1.5 * brivok_geom::kPi, 0));
    const auto ids = infer::autoconstrain(d, {l, a}, {{"coincident", "tangent"}, 0.05, 1.0});
    ASSERT_EQ(ids.size(), 2u);
    EXPECT_EQ(d.constraints[0]->kind.tag, Tag::Coincident);
    EXPECT_EQ(d.constraints[1]->kind.tag, Tag::Tangent);
    EXPECT_TRUE(infer::autoconstrain(d, {l, a}, {{"coincident", "tangent"}, 0.05, 1.0}).empty());
}
