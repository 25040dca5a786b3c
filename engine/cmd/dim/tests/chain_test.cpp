// DIMCONTINUE and DIMBASELINE: the chained records, the spacing by style and scale, their
// association, the refusals, and the machine with its Undo.
#include <fmt/format.h>

#include "doc/drawing.hpp"
#include "doc/extents.hpp"
#include "doc/json.hpp"
#include "engine/cmd/dim/annotate.hpp"
#include "engine/cmd/dim/tests/dim_support.hpp"

using namespace brivok_engine;
using namespace brivok_engine::test::dim;
namespace annotate = brivok_engine::cmd::annotate;

TEST(DimChainJson, ContinueSharesTheLineBaselineStepsOut) {
    Session s = session();
    run(s, "dimlinear", R"({"p1":[0,0],"p2":[10,0],"at":[5,5],"text":"X"})");
    const auto hs = answer_handles(run(s, "dimcontinue", R"({"points":[[20,0],[30,0]]})"));
    ASSERT_EQ(hs.size(), 2u);
    const auto a = dimension(s, hs[0]);
    const auto b = dimension(s, hs[1]);
    expect_xy(a.p13, {10, 0}, "first starts at the base's end");
    expect_xy(b.p13, {20, 0}, "second starts at the first's end");
    expect_xy(b.p14, {30, 0}, "p14");
    expect_xy(a.defpt, {20, 5}, "same dimension line, at the second extension line");
    expect_xy(b.defpt, {30, 5}, "same dimension line");
    // The box of a dimension in a chain is its own, not reaching back over those before it.
    EXPECT_NEAR(brivok_doc::extents::entity_bounds(**s.doc(), *(*s.doc())->entity(hs[1]), 0).min.x, 20 - 0.45, 1e-9);
    EXPECT_EQ(a.text, "");
    EXPECT_EQ(annotate::last_dim(s), hs[1]);

    // Baselines from a line above the points move up, one spacing each, from the base's start.
    const auto bl = answer_handles(run(s, "dimbaseline", R"({"points":[[40,0],[50,0],[60,0]]})"));
    ASSERT_EQ(bl.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
        const auto d = dimension(s, bl[i]);
        expect_xy(d.p13, {20, 0}, "baseline start");
        expect_xy(d.defpt, {40 + 10 * double(i), 5 + 0.38 * double(i + 1)}, "baseline line");
    }
    EXPECT_TRUE(run(s, "dimcontinue", R"({"points":[]})").at("handles").empty());
}

TEST(DimChainJson, SpacingSideAndScale) {
    struct Case {
        double at_y;       // the base's dimension line
        double style_scale;
        double dimscale;   // header
        double want_y;
    };
    const Case cases[] = {
        {-5, 1, 1, -5.38},      // below the points: one spacing lower
        {5, 0, 2, 5.76},        // style scale 0: DIMSCALE
        {5, 0, 0, 5.38},        // both 0: 1
        {0, 1, 1, 0.38},        // through the first point: to the left of the direction
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.at_y);
        Session s = session();
        auto& d = **s.doc_mut();
        d.header.set_f64("DIMSCALE", c.dimscale);
        for (auto& st : d.dim_styles) st.scale = c.style_scale;
        run(s, "dimlinear", fmt::format(R"({{"p1":[0,0],"p2":[10,0],"at":[5,{}],"rotation":0}})", c.at_y));
        const auto h = answer_handles(run(s, "dimbaseline", R"({"points":[[20,0]]})"));
        expect_xy(dimension(s, h.at(0)).defpt, {20, c.want_y}, "defpt");
    }
    // A style that no longer exists: the default spacing, with the dimension's own overrides.
    Session s = session();
    auto h = handle_of(run(s, "dimaligned", R"({"p1":[0,0],"p2":[0,10],"at":[-3,5]})"));
    ASSERT_TRUE((*s.doc_mut())->modify_entity(h, [](ent::Entity& e) {
        auto& dim = *e.kind.get_if<Type::Dimension>();
        dim.style = "gone";
        dim.overrides = brivok_doc::json::Object(Json{{"dimdli", 1.0}});
    }));
    const auto b = answer_handles(run(s, "dimbaseline", R"({"points":[[0,20]]})"));
    expect_xy(dimension(s, b.at(0)).defpt, {-4, 20}, "aligned baseline");
}

// An annotative style's dimensions are drawn at the annotation scale, and so are stacked at its
// DIMDLI times that scale: baseline, quick and spaced dimensions alike. They were stepped by the
// bare DIMDLI, 3/8" at 1/4" = 1'-0" instead of 18", and so drawn over each other.
TEST(DimChainJson, AnnotativeStyleStacksAtTheAnnotationScale) {
    Session s = session();
    run(s, "dimstyle", R"({"name":"Plan","annotative":true,"DIMDLI":0.375})");
    run(s, "setvar", R"({"name":"CANNOSCALE","value":"1/4\" = 1'-0\""})");
    (*s.doc_mut())->header.set_i64("DIMASSOC", 0);
    run(s, "dimlinear", R"({"p1":[0,0],"p2":[48,0],"at":[24,-36],"rotation":0})");
    const auto bl = answer_handles(run(s, "dimbaseline", R"({"points":[[96,0],[144,0]]})"));
    ASSERT_EQ(bl.size(), 2u);
    expect_xy(dimension(s, bl[0]).defpt, {96, -54}, "first baseline");
    expect_xy(dimension(s, bl[1]).defpt, {144, -72}, "second baseline");

    const Handle a = add_line(s, 0, 100, 48, 100);
    const Handle b = add_line(s, 48, 100, 144, 100);
    const auto q = answer_handles(run(s, "qdim", fmt::format(R"({{"handles":{},"at":[72,140],"mode":"baseline"}})",
                                                             hexes({a, b}))));
    ASSERT_EQ(q.size(), 2u);
    EXPECT_NEAR(dimension(s, q[1]).defpt.y - dimension(s, q[0]).defpt.y, 18.0, 1e-9);

    // DIMSPACE's own step, twice DIMDLI, at the scale the base is drawn at.
    run(s, "dimspace", fmt::format(R"({{"base":"{}","handles":{}}})", bl[0].hex(), hexes({bl[1]})));
    expect_xy(dimension(s, bl[1]).defpt, {144, -90}, "spaced");

    // Not annotative: DIMDLI at the style's scale, as before.
    run(s, "dimstyle", R"({"name":"Plan","annotative":false})");
    run(s, "dimlinear", R"({"p1":[0,200],"p2":[48,200],"at":[24,236],"rotation":0})");
    const auto plain = answer_handles(run(s, "dimbaseline", R"({"points":[[96,200]]})"));
    expect_xy(dimension(s, plain.at(0)).defpt, {96, 236.375}, "plain baseline");
}

TEST(DimChainJson, AssociationAndRefusals) {
    Session s = session();
    const Handle line = add_line(s, 10, 0, 20, 0);
    run(s, "dimlinear", R"({"p1":[0,0],"p2":[10,0],"at":[5,5]})");
    const auto d = dimension(s, answer_handles(run(s, "dimcontinue", R"({"points":[[20,0]]})")).at(0));
    ASSERT_EQ(d.assoc.size(), 2u);
    EXPECT_EQ(d.assoc[0].point, "p13");
    EXPECT_EQ(d.assoc[1].handle, line);
    (*s.doc_mut())->header.set_i64("DIMASSOC", 0);
    EXPECT_TRUE(dimension(s, answer_handles(run(s, "dimcontinue", R"({"points":[[20,0]]})")).at(0)).assoc.empty());

    const std::string bad = "invalid parameters for `dimcontinue`: ";
    EXPECT_EQ(refusal(s, "dimcontinue", R"({})"), bad + "`points` is required");
    EXPECT_EQ(refusal(s, "dimcontinue", R"({"points":{}})"), bad + "`points` is required");
    EXPECT_EQ(refusal(s, "dimcontinue", R"({"points":[[1,1],"x"]})"), bad + "`points` must be a list of points");
    Json many = Json::object();
    many["points"] = Json::array();
    for (int i = 0; i < 100001; ++i) many["points"].push_back(Json::array({1, 1}));
    EXPECT_FALSE(s.execute("dimbaseline", many));
    EXPECT_EQ(s.execute("dimbaseline", many).error().text(),
              "invalid parameters for `dimbaseline`: at most 100000 `points` per call");
    // The last dimension is a radius: nothing to continue.
    const Handle circle = *s.add_entity(ent::Circle{{50, 50, 0}, 5});
    run(s, "dimradius", R"({"handle":")" + circle.hex() + R"("})");
    EXPECT_EQ(refusal(s, "dimcontinue", R"({"points":[[1,1]]})"), bad + "no linear dimension to continue");
    EXPECT_EQ(refusal(s, "dimbaseline", R"({"points":[[1,1]]})"),
              "invalid parameters for `dimbaseline`: no linear dimension to continue");

    // dims_of keeps dimensions in order with repeats.
    const Handle dim = *annotate::last_dim(s);
    EXPECT_EQ(annotate::dims_of(s, {dim, line, dim, Handle(0xFFFFF)}), (std::vector<Handle>{dim, dim}));
}

// The dimension a chain follows goes back and forth with undo and redo, and a refused placement
// leaves it as it was: a handle given out again must not become the base.
TEST(DimChainJson, BaseFollowsUndoRedoAndRefusals) {
    Session s = session();
    const Handle a = handle_of(run(s, "dimlinear", R"({"p1":[0,0],"p2":[10,0],"at":[5,5]})"));
    const Handle b = handle_of(run(s, "dimlinear", R"({"p1":[0,20],"p2":[0,30],"at":[-5,25]})"));
    run(s, "undo", "{}");
    EXPECT_EQ(annotate::last_dim(s), a);
    // The copy takes the handle the undone dimension had.
    ASSERT_EQ(answer_handles(run(s, "copy", R"({"handles":[")" + a.hex() + R"("],"from":[0,0],"to":[0,50]})")),
              std::vector<Handle>{b});
    const auto hs = answer_handles(run(s, "dimcontinue", R"({"points":[[20,0]]})"));
    ASSERT_EQ(hs.size(), 1u);
    const auto c = dimension(s, hs[0]);
    expect_xy(c.p13, {10, 0}, "continues from the dimension made before the undone one");
    expect_xy(c.defpt, {20, 5}, "on its dimension line");

    run(s, "undo", "{}");
    EXPECT_EQ(annotate::last_dim(s), a);
    run(s, "redo", "{}");
    EXPECT_EQ(annotate::last_dim(s), hs[0]);

    // Refused once made (it reaches beyond the coordinate limit): the base stays.
    EXPECT_FALSE(s.execute("dimlinear", Json::parse(R"({"p1":[0,0],"p2":[1e12,0],"at":[5,3]})")));
    EXPECT_EQ(annotate::last_dim(s), hs[0]);
}

// A chain goes on only in the space of the dimension it follows: in another space the new
// dimension would stand at that space's coordinates.
TEST(DimChainJson, BaseOnlyInItsOwnSpace) {
    Session s = session();
    run(s, "layout.set", R"({"name":"Layout1"})");
    const Handle paper = handle_of(run(s, "dimlinear", R"({"p1":[0,0],"p2":[10,0],"at":[5,5]})"));
    run(s, "layout.set", R"({"name":"Model"})");
    const std::size_t steps = (**s.state()).undo_stack().size();
    EXPECT_EQ(refusal(s, "dimcontinue", R"({"points":[[20,0]]})"),
              "invalid parameters for `dimcontinue`: no linear dimension to continue");
    type(s, {"dimbaseline"});
    EXPECT_EQ(s.output().back(), "No linear dimension to continue. Create one with DIMLINEAR first.");
    EXPECT_TRUE(model_dims(s).empty());
    EXPECT_EQ((**s.state()).undo_stack().size(), steps);

    run(s, "layout.set", R"({"name":"Layout1"})");
    const auto hs = answer_handles(run(s, "dimcontinue", R"({"points":[[20,0]]})"));
    ASSERT_EQ(hs.size(), 1u);
    EXPECT_EQ((*s.doc())->space_of(hs[0]), (*s.doc())->space_of(paper));
    expect_xy(dimension(s, hs[0]).p13, {10, 0}, "continues the paper-space dimension");
}

TEST(DimChainTyped, PointsUndoAndNoBase) {
    Session s = session();
    type(s, {"dimcontinue"});
    EXPECT_EQ(s.output().back(), "No linear dimension to continue. Create one with DIMLINEAR first.");
    type(s, {"dimlinear", "0,0", "10,0", "5,5", "dimcontinue"});
    EXPECT_EQ(s.prompt_text(), "Specify a second extension line origin [Select/Undo] <Select>");
    type(s, {"20,0", "30,0", "U"});
    EXPECT_EQ(model_dims(s).size(), 2u);
    type(s, {"U", "U"});
    // Every dimension of this run undone: the chain goes on from the dimension it began from,
    // and a run that ends so made no change and no undo step.
    EXPECT_EQ(model_dims(s).size(), 1u);
    const std::size_t steps = (**s.state()).undo_stack().size();
    type(s, {""});
    EXPECT_EQ((**s.state()).undo_stack().size(), steps);
    type(s, {"dimcontinue", "20,0", "U", "40,0", ""});
    ASSERT_EQ(model_dims(s).size(), 2u);
    expect_xy(model_dims(s).back().p13, {10, 0}, "continued from the first dimension");
    type(s, {"u"});
    ASSERT_EQ(model_dims(s).size(), 1u);
    type(s, {"dimlinear", "0,0", "10,0", "5,-5", "dimbaseline"});
    EXPECT_EQ(s.prompt_text(), "Specify a second extension line origin [Select/Undo] <Select>");
    type(s, {"20,0", ""});
    const auto dims = model_dims(s);
    ASSERT_EQ(dims.size(), 3u);
    expect_xy(dims.back().defpt, {20, -5.38}, "baseline below");
    // The run is one undo step.
    type(s, {"u"});
    EXPECT_EQ(model_dims(s).size(), 2u);

    // A dimension beyond the drawing's range is refused when its point is given; the ones
    // placed before it stay, and the chain goes on from the last of them.
    type(s, {"dimlinear", "0,999999999990", "10,999999999990", "5,999999999998", "dimbaseline"});
    type(s, {"20,999999999990", "30,999999999990", "40,999999999990", "50,999999999990", "60,999999999990"});
    ASSERT_FALSE(s.output().empty());
    EXPECT_NE(s.output().back().find("the result lies beyond"), std::string::npos);
    type(s, {""});
    EXPECT_EQ(model_dims(s).size(), 7u);
}
