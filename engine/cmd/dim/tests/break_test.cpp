// DIMBREAK: automatic breaks where objects cross a dimension's lines, manual breaks, removal,
// the refusals before any change, the crossing rule by primitive, and the machine.
#include <cmath>

#include "doc/drawing.hpp"
#include "doc/entity/prim.hpp"
#include "doc/json.hpp"
#include "engine/cmd/dim/dimedit.hpp"
#include "engine/cmd/dim/tests/dim_support.hpp"

using namespace brivok_engine;
using namespace brivok_engine::test::dim;
namespace dimedit = brivok_engine::cmd::annotate::dimedit;

namespace {

// A horizontal dimension of 0..10 with its line at y = 5, and a line that crosses its first
// extension line at (0, 4) and its dimension line at (1, 5).
struct Crossed {
    Session s = session();
    Handle d = handle_of(run(s, "dimlinear", R"({"p1":[0,0],"p2":[10,0],"at":[5,5]})"));
    Handle line = add_line(s, -1, 3, 3, 7);
    std::string dim() const { return R"("handle":")" + d.hex() + "\""; }
    std::vector<ent::DimBreak> breaks() const { return dimension(s, d).marks.breaks; }
};

std::vector<Vec2> at_of(const std::vector<ent::DimBreak>& breaks) {
    std::vector<Vec2> out;
    for (const auto& b : breaks) out.push_back(b.at.xy());
    return out;
}

}  // namespace

TEST(DimBreakJson, AutoBreaksWhereObjectsCross) {
    Crossed f;
    // Text, other dimensions and ellipses never break.
    ent::Text t = text_at(2, 5);
    (void)f.s.add_entity(t);
    run(f.s, "dimlinear", R"({"p1":[3,-2],"p2":[3,10],"at":[3,4],"rotation":90})");
    (void)f.s.add_entity(ent::Ellipse{{8, 5, 0}, {2, 0, 0}, 0.5, 0, 2 * brivok_geom::kPi});
    EXPECT_EQ(run(f.s, "dimbreak", "{" + f.dim() + "}"), Json({{"changed", 1}}));
    auto b = f.breaks();
    expect_near(at_of(b), {{0, 4}, {1, 5}}, 1e-9);
    for (const auto& one : b) {
        EXPECT_DOUBLE_EQ(one.size, 0.125);
        EXPECT_TRUE(one.automatic);
    }
    EXPECT_FALSE(dimension(f.s, f.d).block);

    // Again, with a manual break and DIMSCALE 2: the automatic ones are replaced, the manual kept.
    run(f.s, "dimbreak", "{" + f.dim() + R"(,"mode":"manual","first":[6,5],"second":[7,5]})");
    (*f.s.doc_mut())->header.set_f64("DIMSCALE", 2);
    run(f.s, "dimbreak", "{" + f.dim() + "}");
    b = f.breaks();
    ASSERT_EQ(b.size(), 3u);
    EXPECT_EQ(b[0], (ent::DimBreak{{6.5, 5, 0}, 1, false}));
    EXPECT_DOUBLE_EQ(b[1].size, 0.25);

    // Only the named objects break; an empty list leaves the manual break alone.
    run(f.s, "dimbreak", "{" + f.dim() + R"(,"objects":[],"size":3})");
    EXPECT_EQ(f.breaks().size(), 1u);
    run(f.s, "dimbreak", "{" + f.dim() + R"(,"objects":[")" + f.line.hex() + R"("],"size":3})");
    EXPECT_EQ(f.breaks().back().size, 3);
    EXPECT_EQ(f.breaks().size(), 3u);

    EXPECT_EQ(run(f.s, "dimbreak", "{" + f.dim() + R"(,"mode":"REMOVE"})"), Json({{"changed", 1}}));
    EXPECT_TRUE(f.breaks().empty());
    EXPECT_EQ(run(f.s, "dimbreak", "{" + f.dim() + R"(,"mode":"remove"})"), Json({{"changed", 0}}));
}

// An annotative dimension's automatic gap is an eighth at the annotation scale it is drawn at, as
// its arrows and text are: at 1/4" = 1'-0" 6 units, where an eighth of DIMSCALE showed no gap.
TEST(DimBreakJson, AnnotativeGapAtTheAnnotationScale) {
    Session s = session();
    run(s, "dimstyle", R"({"name":"Plan","annotative":true})");
    run(s, "setvar", R"({"name":"CANNOSCALE","value":"1/4\" = 1'-0\""})");
    const Handle d = handle_of(run(s, "dimlinear", R"({"p1":[0,0],"p2":[480,0],"at":[240,48]})"));
    add_line(s, 100, -20, 100, 80);
    run(s, "dimbreak", R"({"handle":")" + d.hex() + R"("})");
    const auto b = dimension(s, d).marks.breaks;
    ASSERT_FALSE(b.empty());
    for (const auto& one : b) EXPECT_DOUBLE_EQ(one.size, 6.0);
}

TEST(DimBreakJson, DimensionInAnotherSpaceUsesItsOwnObjects) {
    Crossed f;
    run(f.s, "layout.set", R"({"name":"Layout1"})");
    add_line(f.s, 4, 4, 4, 6);  // in the layout: it crosses the dimension's place, not the dimension
    run(f.s, "dimbreak", "{" + f.dim() + "}");
    expect_near(at_of(f.breaks()), {{0, 4}, {1, 5}}, 1e-9);
}

TEST(DimBreakJson, Refusals) {
    Crossed f;
    const std::string bad = "invalid parameters for `dimbreak`: ";
    const std::pair<std::string, std::string> cases[] = {
        {R"({"handle":")" + f.line.hex() + "\"}", bad + "select dimensions"},
        {"{" + f.dim() + R"(,"mode":"remove","size":-1})", bad + "`size` must be positive"},
        {"{" + f.dim() + R"(,"mode":"manual","first":[1,1],"second":[1,1]})", bad + "`first` and `second` must differ"},
        {"{" + f.dim() + R"(,"mode":"manual","first":[1,1]})", bad + "`second` ([x, y]) is required"},
        {"{" + f.dim() + R"(,"mode":"Gap"})", bad + "unknown mode `gap` (auto, manual, remove)"},
    };
    for (const auto& [params, message] : cases) EXPECT_EQ(refusal(f.s, "dimbreak", params), message);
    EXPECT_FALSE(refusal(f.s, "dimbreak", "{" + f.dim() + R"(,"objects":"x"})").empty());
}

TEST(DimBreakJson, NoMoreBreaksThanAFileKeeps) {
    Crossed f;
    const std::string limit = "invalid parameters for `dimbreak`: at most 512 breaks per dimension (a saved file keeps no more)";
    // A zigzag crossing the dimension line a thousand times.
    Json zigzag = Json::array();
    for (int i = 0; i <= 1200; ++i) zigzag.push_back({1.5 + i * 0.0065, i % 2 == 0 ? 4.5 : 5.5});
    run(f.s, "pline", Json({{"vertices", zigzag}}).dump());
    EXPECT_EQ(refusal(f.s, "dimbreak", "{" + f.dim() + "}"), limit);
    EXPECT_TRUE(f.breaks().empty());

    // A manual break beyond the limit is refused too; up to it, it is kept.
    ASSERT_TRUE((*f.s.doc_mut())->modify_entity(f.d, [](ent::Entity& e) {
        e.kind.get_if<ent::EntityKind::Type::Dimension>()->marks.breaks.assign(511, ent::DimBreak{{2, 5, 0}, 0.1, false});
    }));
    const std::string manual = "{" + f.dim() + R"(,"mode":"manual","first":[6,5],"second":[7,5]})";
    run(f.s, "dimbreak", manual);
    EXPECT_EQ(f.breaks().size(), 512u);
    EXPECT_EQ(refusal(f.s, "dimbreak", manual), limit);
    EXPECT_EQ(f.breaks().size(), 512u);
}

TEST(DimBreakJson, ManualGoesToTheFirstDimensionOnly) {
    Crossed f;
    const Handle other = handle_of(run(f.s, "dimlinear", R"({"p1":[0,20],"p2":[10,20],"at":[5,25]})"));
    EXPECT_EQ(run(f.s, "dimbreak", R"({"handles":[")" + other.hex() + R"(",")" + f.d.hex() +
                                       R"("],"mode":"manual","first":[2,25],"second":[4,25]})"),
              Json({{"changed", 1}}));
    EXPECT_EQ(dimension(f.s, other).marks.breaks.size(), 1u);
    EXPECT_TRUE(f.breaks().empty());
}

TEST(DimBreakCrossings, ByPrimitive) {
    using P = ent::Prim;
    const std::vector<std::vector<Vec2>> lines = {{{0, 0}, {10, 0}, {10, 10}}};
    struct Case {
        const char* name;
        P prim;
        std::vector<Vec2> want;
    };
    const Case cases[] = {
        {"segment", {P::Seg{brivok_geom::Segment::line({2, -1}, {2, 1})}}, {{2, 0}}},
        // Through the corner shared by two pieces: recorded once.
        {"corner", {P::Seg{brivok_geom::Segment::line({9, -1}, {11, 1})}}, {{10, 0}}},
        {"circle", {P::Circle{{5, 0}, 1}}, {{4, 0}, {6, 0}}},
        {"ray starting beyond", {P::Ray{{5, 1}, {0, 1}, true}}, {}},
        {"ray towards", {P::Ray{{5, 1}, {0, -1}, true}}, {{5, 0}}},
        {"construction line", {P::Ray{{5, 1}, {0, 1}, false}}, {{5, 0}}},
        {"parallel", {P::Ray{{0, -1}, {1, 0}, false}}, {}},
        {"point", {P::Point{{5, 0}}}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        expect_near(dimedit::crossings(lines, std::span(&c.prim, 1)), c.want, 1e-9);
    }
    // At most 1000 points.
    std::vector<P> many;
    for (int i = 0; i < 1500; ++i) {
        const double x = 0.005 * i;
        many.push_back({P::Seg{brivok_geom::Segment::line({x, -1}, {x, 1})}});
    }
    EXPECT_EQ(dimedit::crossings(lines, many).size(), 1000u);
}

TEST(DimBreakTyped, Machine) {
    Crossed f;
    type(f.s, {"dimbreak"});
    EXPECT_EQ(f.s.prompt_text(), "Select dimension to add/remove break [Multiple]");
    ASSERT_TRUE(f.s.feed(Input::handles({f.line})));
    EXPECT_EQ(f.s.output().back(), "Object selected is not a dimension.");
    ASSERT_TRUE(f.s.feed(Input::handles({f.d})));
    EXPECT_EQ(f.s.prompt_text(), "Select object to break dimension [Auto/Manual/Remove] <Auto>");
    type(f.s, {"M", "6,5"});
    EXPECT_EQ(f.s.prompt_text(), "Specify second break point");
    type(f.s, {"8,5"});
    EXPECT_EQ(f.s.output().back(), "1 dimension(s) changed.");
    EXPECT_EQ(f.breaks().size(), 1u);

    // Objects picked, then Enter: only they break.
    type(f.s, {"dimbreak"});
    ASSERT_TRUE(f.s.feed(Input::handles({f.d})));
    ASSERT_TRUE(f.s.feed(Input::handles({f.line, f.d})));
    EXPECT_EQ(f.s.prompt_text(), "Select object to break dimension");
    type(f.s, {""});
    EXPECT_EQ(f.breaks().size(), 3u);

    // Multiple: a selection, then Remove.
    const Handle other = handle_of(run(f.s, "dimlinear", R"({"p1":[0,20],"p2":[10,20],"at":[5,25]})"));
    type(f.s, {"dimbreak", "Multiple"});
    EXPECT_EQ(f.s.prompt_text(), "Select objects");
    ASSERT_TRUE(f.s.feed(Input::handles({f.d, f.line, other})));
    ASSERT_TRUE(f.s.feed(Input::enter()));
    EXPECT_EQ(f.s.prompt_text(), "Select object to break dimension [Auto/Remove] <Auto>");
    type(f.s, {"R"});
    EXPECT_TRUE(f.breaks().empty());
}
