// DONUT: the ring polyline, its refusals, and the typed face with DONUTID and DONUTOD.
#include "engine/tests/draw_support.hpp"
#include "engine/tests/kit.hpp"

using namespace brivok_engine;
using namespace brivok_engine::test::draw;
using brivok_geom::PolyVertex;
using Type = ent::EntityKind::Type;

TEST(DonutJson, Rings) {
    struct Case {
        const char* params;
        double m;
        double width;
    };
    const Case cases[] = {
        {R"({"center":[0,0]})", 0.375, 0.25},
        {R"({"center":[0,0],"inside":0,"outside":2})", 0.5, 1},
        {R"({"center":[0,0],"inside":2,"outside":2})", 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.params);
        Session s = session();
        ASSERT_TRUE(s.execute("donut", Json::parse(c.params)));
        const auto all = in_model<Type::LwPolyline>(s);
        ASSERT_EQ(all.size(), 1u);
        EXPECT_EQ(all[0].vertices, (std::vector<PolyVertex>{{{-c.m, 0}, 1}, {{c.m, 0}, 1}}));
        EXPECT_TRUE(all[0].closed);
        EXPECT_EQ(all[0].const_width, c.width);
    }
    const std::pair<const char*, const char*> refusals[] = {
        {R"({})", "`center` ([x, y]) is required"},
        {R"({"center":[0,0],"inside":-1})", "`inside` must be zero or positive"},
        {R"({"center":[0,0],"outside":0})", "`outside` must be positive"},
        {R"({"center":[0,0],"inside":3,"outside":2})", "`inside` must not be larger than `outside`"},
    };
    for (const auto& [params, text] : refusals) {
        Session s = session();
        auto r = s.execute("donut", Json::parse(params));
        ASSERT_FALSE(r);
        EXPECT_EQ(r.error().text(), std::string("invalid parameters for `donut`: ") + text);
    }
}

TEST(DonutTyped, RepeatsAtEachCentre) {
    Session s = session();
    type(s, {"donut"});
    EXPECT_EQ(s.prompt_text(), "Specify inside diameter of donut <0.5000>");
    type(s, {"", ""});
    EXPECT_EQ(s.prompt_text(), "Specify center of donut");
    type(s, {"0,0", "5,0", "10,0", ""});
    EXPECT_FALSE(s.running_machine());
    EXPECT_EQ(in_model<Type::LwPolyline>(s).size(), 3u);
    EXPECT_EQ((*s.doc())->header.f64("DONUTID", 0), 0.5);
    EXPECT_EQ((*s.doc())->header.f64("DONUTOD", 0), 1.0);
    EXPECT_EQ((**s.state()).undo_stack().size(), 1u);

    // A donut reaching beyond the drawing's range is refused when its centre is given; the
    // donuts before and after it stay.
    type(s, {"donut", "1", "1e11", "0,0", "0,9.7e11"});
    ASSERT_FALSE(s.output().empty());
    EXPECT_NE(s.output().back().find("the result lies beyond"), std::string::npos);
    type(s, {"0,5e11", ""});
    EXPECT_EQ(in_model<Type::LwPolyline>(s).size(), 5u);
    EXPECT_EQ((**s.state()).undo_stack().size(), 2u);

    // A stored text is read as a number; a negative typed diameter counts by its size.
    Session t = session();
    (*t.doc_mut())->header.set_str("DONUTID", " 0.25 ");
    type(t, {"donut", "", "-2", "0,0", ""});
    EXPECT_EQ(in_model<Type::LwPolyline>(t)[0].const_width, 0.875);

    // Two diameters of 0 would make nothing: the outside question stays.
    Session u = session();
    type(u, {"donut", "0", "x"});
    EXPECT_EQ(u.output().back(), "Requires a distance.");
    type(u, {"0"});
    EXPECT_EQ(u.output().back(), "Value must be positive and nonzero.");
    EXPECT_EQ(u.prompt_text(), "Specify outside diameter of donut <1.0000>");
}
