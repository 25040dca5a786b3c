// POINT and Multiple Point: the JSON face and the machine.
#include "engine/cmd/draw/point.hpp"

#include <cmath>

#include "engine/tests/draw_support.hpp"

using namespace brivok_engine;
using namespace brivok_engine::test::draw;

namespace {

// Gathers point locations in the order `model` yields the entities. Other entity kinds are passed
// over, so an empty result does not prove an empty model.
std::vector<Vec3> model_points(const Session& s) {
    std::vector<Vec3> out;
    for (const auto& e : model(s)) {
        if (const auto* p = e.kind.get_if<ent::EntityKind::Type::Point>()) {
            // Checked here so that each test reading points through this helper also confirms an
            // angle of zero; a mismatch fails the test but the collecting goes on.
            EXPECT_EQ(p->angle, 0.0);
            out.push_back(p->p);
        }
    }
    return out;
}

}  // namespace

TEST(PointJson, Places) {
    struct Case {
        const char* params;
        std::vector<Vec3> points;
    };
    // `at` wins over `points`: the second case places one point, not three. An empty list succeeds
    // and places nothing, and duplicates are kept as separate points.
    const Case cases[] = {
        {R"({"at":[1,2]})", {{1, 2, 0}}},
        {R"({"at":[1,2],"points":[[5,5],[6,6]]})", {{1, 2, 0}}},
        {R"({"points":[]})", {}},
        {R"({"points":[[0,0],[0,0]]})", {{0, 0, 0}, {0, 0, 0}}},
    };
    // Both ids must give the same result for the same JSON, so `point` takes a whole list and
    // `point.multiple` accepts a lone `at`.
    for (const char* id : {"point", "point.multiple"}) {
        for (const Case& c : cases) {
            Session s = session();
            auto r = s.execute(id, Json::parse(c.params));
            ASSERT_TRUE(r) << id << c.params;
            EXPECT_EQ(model_points(s), c.points) << id << c.params;
            // The answer carries one handle per placed point, so the empty list answers with none.
            EXPECT_EQ(answer_handles(*r).size(), c.points.size());
        }
    }
    Session s = session();
    auto r = s.execute("point.multiple", Json::parse(R"({"points":[[1,1]]})"));
    EXPECT_EQ((**s.state()).undo_stack().back().label, "Multiple Point");
}

TEST(PointJson, Refusals) {
    for (const char* id : {"point", "point.multiple"}) {
        // An `at` that is no point is refused, even beside good `points`.
        for (const char* params : {R"({})", R"({"points":[[0,0],7]})", R"({"at":null})", R"([1,2])",
                                   R"({"at":"bad","points":[[5,5]]})"}) {
            Session s = session();
            auto r = s.execute(id, Json::parse(params));
            ASSERT_FALSE(r);
            // The message names `point` for both ids, even when the call was `point.multiple`.
            EXPECT_EQ(r.error().text(), "invalid parameters for `point`: `at` or `points` is required");
            // A refusal leaves nothing behind: in `[[0,0],7]` the first element is good, yet it
            // must not be placed before the second one fails.
            EXPECT_EQ((*s.doc())->model.len(), 0u);
        }
    }
}

TEST(PointTyped, ModesEchoAtTheStart) {
    Session s = session();
    type(s, {"po"});
    EXPECT_EQ(s.output().back(), "Current point modes:  PDMODE=0  PDSIZE=0.0000");
    // Ends the waiting command, so that the next typed name starts a new one, which reads the
    // header again.
    s.cancel();
    (*s.doc_mut())->header.set_i64("PDMODE", 3);
    (*s.doc_mut())->header.set_f64("PDSIZE", 0.5);
    type(s, {"point"});
    EXPECT_EQ(s.output().back(), "Current point modes:  PDMODE=3  PDSIZE=0.5000");
    s.cancel();
    (*s.doc_mut())->header.set_str("PDMODE", " 35 ");
    (*s.doc_mut())->header.set_str("PDSIZE", "abc");
    // Header values held as text are read leniently: " 35 " gives 35 despite its spaces, and "abc"
    // falls back to 0.
    type(s, {"point.multiple"});
    EXPECT_EQ(s.output().back(), "Current point modes:  PDMODE=35  PDSIZE=0.0000");
}

TEST(PointTyped, SingleEndsAfterOnePickMultipleAtEnter) {
    Session s = session();
    type(s, {"point"});
    EXPECT_EQ(s.prompt_text(), "Specify a point");
    type(s, {"1,2"});
    // The single form ends on the pick itself, with no Enter needed.
    EXPECT_EQ(s.running_command(), nullptr);
    EXPECT_EQ(model_points(s), (std::vector<Vec3>{{1, 2, 0}}));

    type(s, {"point.multiple", "3,4"});
    EXPECT_EQ(s.prompt_text(), "Specify a point");
    // Anything but a point or Enter is ignored without a message.
    const auto echoed = s.output().size();
    ASSERT_TRUE(s.input(Input::text("what")));
    ASSERT_TRUE(s.input(Input::snap({})));
    EXPECT_EQ(s.output().size(), echoed);
    // The empty string stands for Enter. The points typed before and after the ignored input are
    // both kept.
    type(s, {"5,6", ""});
    EXPECT_EQ(s.running_command(), nullptr);
    EXPECT_EQ(model_points(s), (std::vector<Vec3>{{1, 2, 0}, {3, 4, 0}, {5, 6, 0}}));
    DocState& doc = **s.state();
    // Undo steps count commands, not points: three points from two commands give a depth of 2.
    ASSERT_EQ(doc.undo_depth(), 2u);
    EXPECT_EQ(doc.undo_stack().back().label, "Multiple Point");
}

TEST(PointTyped, BeginWithoutADocument) {
    Session s = Session::empty();
    // The machine is driven directly here, without the session's command line. Starting needs no
    // document and echoes the default modes; the error comes only when a point has to be placed.
    cmd::draw::PointM m(false);
    ASSERT_TRUE(m.begin(s));
    EXPECT_EQ(s.output().back(), "Current point modes:  PDMODE=0  PDSIZE=0.0000");
    auto r = m.input(s, Input::point({1, 1}));
    EXPECT_EQ(r.error().text(), "no active document");
}

// Coordinates beyond the doubles make no point on either face, and neither face is silent.
TEST(PointTyped, CoordinatesBeyondTheDoublesAreRefusedAsInJson) {
    Session s = session();
    // JSON text cannot hold such a number (the parse refuses "1e999"); a value built in memory can.
    auto json = s.execute("point", Json{{"at", {HUGE_VAL, HUGE_VAL}}});
    ASSERT_FALSE(json);
    EXPECT_EQ(json.error().text(), "invalid parameters for `point`: `at` or `points` is required");

    type(s, {"point"});
    auto typed = s.cmdline("1e999,1e999");
    ASSERT_FALSE(typed);
    EXPECT_EQ(typed.error().text(), "Invalid point.");
    EXPECT_EQ(s.prompt_text(), "Specify a point");  // still asking
    EXPECT_TRUE(model_points(s).empty());
    // The refusal did not end the command, so a good point is accepted without typing `point`
    // again.
    type(s, {"1,2"});
    EXPECT_EQ(model_points(s), (std::vector<Vec3>{{1, 2, 0}}));
}
