// ARRAYPATH: items along open and closed paths, counts against spacings, turning, limits, and the
// typed face (also reached from ARRAY).
#include <cmath>

#include "engine/cmd/array/tests/array_support.hpp"

using namespace brivok_engine;
using namespace brivok_engine::test::array;
using Type = ent::EntityKind::Type;

namespace {

// A point object at the origin and a path: an open line (0,0)-(10,0) or a circle of
// circumference 12 starting at its angle 0.
struct Fixture {
    Session s = session();
    Handle dot, line, circle;
    Fixture() {
        auto d = s.doc_mut();
        dot = *(*d)->add_as_is(brivok_doc::Space::model(), {}, ent::Point{{0, 0, 0}});
        line = *(*d)->add_as_is(brivok_doc::Space::model(), {}, ent::Line{{0, 0, 0}, {10, 0, 0}});
        circle = *(*d)->add_as_is(brivok_doc::Space::model(), {}, ent::Circle{{0, 0, 0}, 6 / std::acos(-1.0)});
    }
    std::vector<Vec2> copies(const Json& answer) const {
        std::vector<Vec2> out;
        for (const auto& h : answer.at("handles")) {
            const auto e = entity(s, *Handle::parse_hex(h.get<std::string>()));
            out.push_back(e.kind.get_if<Type::Point>()->p.xy());
        }
        return out;
    }
};

}  // namespace

TEST(ArrayPath, ItemsAlongThePath) {
    struct Case {
        const char* name;
        bool closed;
        Json extra;
        std::vector<double> at;  // along the path
    } cases[] = {
        {"default open", false, Json::object(), {2, 4, 6, 8, 10}},
        {"count 2 open", false, {{"count", 2}}, {10}},
        {"count 1", false, {{"count", 1}}, {}},
        {"count 0", false, {{"count", 0}}, {}},
        {"spacing wins", false, {{"count", 5}, {"spacing", 3}}, {3, 6, 9}},
        {"bad spacing", false, {{"count", 4}, {"spacing", -2}}, {10.0 / 3, 20.0 / 3, 10}},
        {"default closed", true, {{"align", false}}, {2, 4, 6, 8, 10}},
        // The item that would come back onto the start of a closed path is left out.
        {"spacing closed", true, {{"spacing", 4}, {"align", false}}, {4, 8}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f;
        Json params = c.extra;
        params["handles"] = {f.dot.hex()};
        params["path"] = (c.closed ? f.circle : f.line).hex();
        const auto got = f.copies(run(f.s, "arraypath", params));
        ASSERT_EQ(got.size(), c.at.size());
        const double r = 6 / std::acos(-1.0);
        for (std::size_t i = 0; i < got.size(); ++i) {
            // Moved from the path's start, (0, 0) on the line and (r, 0) on the circle.
            const Vec2 want = c.closed ? Vec2{r * std::cos(c.at[i] / r) - r, r * std::sin(c.at[i] / r)} : Vec2{c.at[i], 0};
            EXPECT_NEAR(got[i].x, want.x, 1e-9) << i;
            EXPECT_NEAR(got[i].y, want.y, 1e-9) << i;
        }
    }
}

// A spacing that divides the path, though the quotient rounds below a whole number (0.7 / 0.1),
// still places an item at the end of an open path, and none back on the start of a closed one.
TEST(ArrayPath, SpacingThatDividesThePath) {
    Fixture f;
    Handle open, closed;
    {
        auto d = f.s.doc_mut();
        open = *(*d)->add_as_is(brivok_doc::Space::model(), {}, ent::Line{{0, 0, 0}, {0.7, 0, 0}});
        closed = *(*d)->add_as_is(brivok_doc::Space::model(), {}, ent::Circle{{0, 0, 0}, 0.35 / std::acos(-1.0)});
    }
    const auto along = f.copies(run(f.s, "arraypath", {{"handles", {f.dot.hex()}}, {"path", open.hex()}, {"spacing", 0.1}}));
    ASSERT_EQ(along.size(), 7u);
    EXPECT_NEAR(along.back().x, 0.7, 1e-12);
    const auto round = f.copies(run(f.s, "arraypath", {{"handles", {f.dot.hex()}}, {"path", closed.hex()}, {"spacing", 0.1}}));
    EXPECT_EQ(round.size(), 6u);
}

TEST(ArrayPath, AlignTurnsWithThePath) {
    Fixture f;
    const Handle stick = *(*f.s.doc_mut())->add_as_is(brivok_doc::Space::model(), {}, ent::Line{{6 / std::acos(-1.0), 0, 0}, {6 / std::acos(-1.0) + 1, 0, 0}});
    // A quarter of the circle on: the stick from the path's start turns by 90 degrees.
    const Json turned = run(f.s, "arraypath", {{"handles", {stick.hex()}}, {"path", f.circle.hex()}, {"count", 4}});
    const auto first = entity(f.s, answer_handles(turned).front());
    const auto& l = *first.kind.get_if<Type::Line>();
    EXPECT_NEAR(l.b.x - l.a.x, 0, 1e-9);
    EXPECT_NEAR(l.b.y - l.a.y, 1, 1e-9);
    const Json moved =
        run(f.s, "arraypath", {{"handles", {stick.hex()}}, {"path", f.circle.hex()}, {"count", 4}, {"align", false}});
    const auto second = entity(f.s, answer_handles(moved).front());
    const auto& m = *second.kind.get_if<Type::Line>();
    EXPECT_NEAR(m.b.x - m.a.x, 1, 1e-9);
}

TEST(ArrayPath, Refusals) {
    Fixture f;
    const Handle other = *(*f.s.doc_mut())->add_as_is(brivok_doc::Space::model(), {}, ent::Point{{1, 1, 0}});
    const auto before = *f.s.doc();
    EXPECT_EQ(refusal(f.s, "arraypath", {{"handles", {f.dot.hex(), other.hex()}}, {"path", f.line.hex()}, {"count", 60000}}),
              "The array would create 120000 objects; the limit is 100000 (MAXARRAY). Use fewer items or select fewer "
              "objects.");
    EXPECT_EQ(refusal(f.s, "arraypath", {{"handles", {f.line.hex()}}, {"path", f.line.hex()}}), "Select objects to array.");
    EXPECT_EQ(refusal(f.s, "arraypath", {{"handles", {f.line.hex()}}, {"path", f.dot.hex()}}),
              "Select a line, arc, circle, polyline, ellipse or spline as the path.");
    EXPECT_EQ(refusal(f.s, "arraypath", {{"handles", {f.dot.hex()}}, {"path", 1.5}}),
              "invalid parameters for `arraypath`: `path` (handle) is required");
    EXPECT_EQ(*f.s.doc(), before);
}

TEST(ArrayPath, TypedAndFromArray) {
    Fixture f;
    f.s.set_selection({f.dot});
    type(f.s, {"arraypath"});
    EXPECT_EQ(f.s.prompt_text(), "Select path curve");
    type(f.s, {"10,0"});
    EXPECT_EQ(f.s.prompt_text(), "Enter number of items along path <6>");
    EXPECT_EQ(typed_refusal(f.s, "0.5"), "Requires a count of 1 or more.");
    (void)f.s.take_output();
    type(f.s, {"7.9"});
    EXPECT_EQ(f.s.take_output(), (std::vector<std::string>{"Type = Path  Associative = No (7 items)"}));
    EXPECT_EQ(f.s.running_machine(), nullptr);

    Fixture g;
    g.s.set_selection({g.dot});
    type(g.s, {"array", "pa"});
    EXPECT_EQ(g.s.prompt_text(), "Select path curve");
    type(g.s, {"10,0", ""});
    EXPECT_EQ(model(g.s).size(), 3u + 5u);
}
