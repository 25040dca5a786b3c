#include "constraints/dof.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "constraints/tests/fixture.hpp"

using namespace fixture;
namespace dof = brivok_constraints::dof;
using dof::DofStatus;

namespace {

dof::DofReport run(const Drawing& d, std::vector<Handle> hs = {}) {
    auto r = dof::dof(d, hs);
    EXPECT_TRUE(r) << r.error().message();
    return r.value_or(dof::DofReport{});
}

}  // namespace

TEST(Dof, NothingConstrained) {
    Drawing d = Drawing::bare();
    const Handle l = add(d, line({0, 0}, {1, 1}));
    const Handle t = add(d, text());
    auto r = run(d);
    EXPECT_EQ(r.status, DofStatus::Unconstrained);
    EXPECT_EQ(r.message, "No constraints");
    EXPECT_EQ(r.dof, 0u);
    EXPECT_TRUE(r.objects.empty());
    r = run(d, {l, t, l, Handle(0xBAD)});
    EXPECT_EQ(r.status, DofStatus::Unconstrained);
    EXPECT_EQ(r.message, "4 degrees of freedom remaining");
    EXPECT_EQ(r.dof, 4u);
    ASSERT_EQ(r.objects.size(), 1u);  // listed once; the text and the missing object left out
    EXPECT_EQ(r.objects[0].handle, l.hex());
    EXPECT_EQ(r.objects[0].type, "Line");
    EXPECT_EQ(r.objects[0].params, 4u);
    EXPECT_EQ(r.objects[0].dof, 4u);
    EXPECT_EQ(r.objects[0].status, DofStatus::Unconstrained);
}

TEST(Dof, States) {
    struct Case {
        const char* name;
        std::vector<std::pair<ConstraintKind, std::vector<Sub>>> constraints;  // on one line
        DofStatus status;
        std::optional<std::uint32_t> dof;
        std::uint32_t redundant;
        const char* message;
    } cases[] = {
        {"horizontal", {{Tag::Horizontal, {Sub::whole()}}}, DofStatus::Under, 3, 0, "3 degrees of freedom remaining"},
        {"fixed", {{Tag::Fix, {Sub::whole()}}}, DofStatus::Fully, 0, 0, "Fully constrained"},
        {"two horizontals", {{Tag::Horizontal, {Sub::whole()}}, {Tag::Horizontal, {Sub::whole()}}}, DofStatus::Over, 3,
         1, "Over-constrained: 1 redundant equation"},
        {"one left", {{Tag::Horizontal, {Sub::whole()}}, {Tag::Fix, {Sub::of(Sub::Kind::Start)}}}, DofStatus::Under, 1,
         0, "1 degree of freedom remaining"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Drawing d = Drawing::bare();
        const Handle l = add(d, line({0, 0}, {3, 1}));
        add(d, line({5, 5}, {6, 6}));  // never mentioned
        std::uint32_t id = 1;
        for (const auto& [kind, subs] : c.constraints) {
            std::vector<GeomRef> refs;
            for (Sub s : subs) refs.push_back({l, s});
            push(d, id++, kind, refs);
        }
        const auto r = run(d);
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.dof, c.dof);
        EXPECT_EQ(r.redundant, c.redundant);
        EXPECT_EQ(r.message, c.message);
        EXPECT_EQ(r.constraints, c.constraints.size());
        ASSERT_EQ(r.objects.size(), 1u);
        EXPECT_EQ(r.objects[0].status, c.status);
        EXPECT_EQ(r.objects[0].dof, c.dof);
    }
}

// A fillet: the arc's end on the line's end and the arc tangent there. At the contact the two
// share their first derivatives, yet neither implies the other: 9 values, 3 equations, 6 left,
// nothing redundant; a second tangency on top is.
TEST(Dof, FilletIsNotOverConstrained) {
    Drawing d = Drawing::bare();
    const Handle l = add(d, line({0, 0}, {10, 0}));
    const Handle a = add(d, arc({10, 5}, 5, 1.5 * brivok_geom::kPi, 0));
    push(d, 1, Tag::Coincident, {end(l), start(a)});
    push(d, 2, Tag::Tangent, {whole(l), whole(a)});
    auto r = run(d);
    EXPECT_EQ(r.status, DofStatus::Under);
    EXPECT_EQ(r.dof, 6u);
    EXPECT_EQ(r.redundant, 0u);
    push(d, 3, Tag::Tangent, {whole(l), whole(a)});
    r = run(d);
    EXPECT_EQ(r.status, DofStatus::Over);
    EXPECT_EQ(r.redundant, 1u);
}

// A spline end joined to a line's start and tangent to it there: the tangency's contact restates
// the coincidence, which is no redundancy. 6 + 4 values, 3 equations of their own, 7 left; the
// same tangency on top is redundant.
TEST(Dof, SplineEndJoinIsNotOverConstrained) {
    Drawing d = Drawing::bare();
    const Handle s = add(d, brivok_geom::Spline::fit_with(std::vector<Vec2>{{6, 3.5}, {8, 5}, {10, 4}}, false, {}));
    const Handle l = add(d, line({10, 4}, {14, 6}));
    push(d, 1, Tag::Coincident, {end(s), start(l)});
    push(d, 2, Tag::Tangent, {end(s), whole(l)});
    auto r = run(d);
    EXPECT_EQ(r.status, DofStatus::Under);
    EXPECT_EQ(r.dof, 7u);
    EXPECT_EQ(r.redundant, 0u);
    push(d, 3, Tag::Tangent, {end(s), whole(l)});
    r = run(d);
    EXPECT_EQ(r.status, DofStatus::Over);
    EXPECT_EQ(r.redundant, 1u);
}

TEST(Dof, PerObject) {
    // Two lines joined end to start; the first is fixed: the second keeps its free end (2).
    Drawing d = Drawing::bare();
    const Handle a = add(d, line({0, 0}, {1, 0}));
    const Handle b = add(d, line({1, 0}, {2, 1}));
    const Handle c = add(d, circle({9, 9}, 1));
    push(d, 1, Tag::Fix, {whole(a)});
    push(d, 2, Tag::Coincident, {end(a), start(b)});
    push(d, 3, Tag::Radius, {whole(c)}, "", "1");
    auto r = run(d, {b, c});
    EXPECT_EQ(r.status, DofStatus::Under);
    EXPECT_EQ(r.dof, 4u);  // b's free end, c's centre
    ASSERT_EQ(r.objects.size(), 2u);
    EXPECT_EQ(r.objects[0].handle, b.hex());
    EXPECT_EQ(r.objects[0].dof, 2u);
    EXPECT_EQ(r.objects[1].type, "Circle");
    EXPECT_EQ(r.objects[1].dof, 2u);
    const auto j = dof::to_json(r);
    EXPECT_EQ(j.dump(), nlohmann::json::parse(j.dump()).dump());
    std::vector<std::string> keys;
    for (const auto& [k, v] : j.items()) keys.push_back(k);
    EXPECT_EQ(keys, (std::vector<std::string>{"constraints", "dof", "message", "objects", "redundant", "status"}));
    EXPECT_EQ(j["objects"][0].dump(),
              R"({"dof":2,"handle":")" + b.hex() + R"(","params":4,"status":"under","type":"Line"})");
}

TEST(Dof, TooLarge) {
    Drawing d = Drawing::bare();
    std::vector<Vec2> pts;
    for (int i = 0; i < 802; ++i) pts.push_back({double(i), 0});
    const Handle pl = add(d, poly(pts));
    for (std::uint32_t i = 0; i < 801; ++i) push(d, i + 1, Tag::Horizontal, {{pl, Sub::vertex(i)}, {pl, Sub::vertex(i + 1)}});
    const auto r = run(d);
    EXPECT_EQ(r.status, DofStatus::Unknown);
    EXPECT_EQ(r.message, "Too large to analyse");
    EXPECT_FALSE(r.dof);
    ASSERT_EQ(r.objects.size(), 1u);
    EXPECT_EQ(r.objects[0].status, DofStatus::Unknown);
    EXPECT_FALSE(r.objects[0].dof);
    EXPECT_EQ(dof::to_json(r)["dof"], nullptr);
}

TEST(Dof, BuildFailure) {
    Drawing d = Drawing::bare();
    const Handle l = add(d, line({0, 0}, {1, 0}));
    push(d, 1, ConstraintKind::distance(DistAxis::Aligned), {whole(l)}, "", "w");
    EXPECT_EQ(dof::dof(d, {}).error().message(), "parameter `#1`: unknown parameter `w`");
}

// A fillet arc on a fixed line with its radius set keeps one freedom (its sweep) at any size.
TEST(Dof, FilletAtAnySize) {
    for (double size : {1e-4, 1.0, 1e6}) {
        SCOPED_TRACE(size);
        Drawing d = Drawing::bare();
        const Handle l = add(d, line({0, 0}, {8 * size, 0}));
        const Handle a = add(d, arc({8 * size, 2 * size}, 2 * size, 1.5 * brivok_geom::kPi, 0));
        push(d, 1, Tag::Fix, {whole(l)});
        push(d, 2, Tag::Coincident, {end(l), start(a)});
        push(d, 3, Tag::Tangent, {whole(l), whole(a)});
        push(d, 4, Tag::Radius, {whole(a)}, "r", std::to_string(2 * size));
        const auto r = run(d);
        EXPECT_EQ(r.dof, 1u);
        EXPECT_EQ(r.redundant, 0u);
        EXPECT_EQ(r.status, DofStatus::Under);
    }
}
