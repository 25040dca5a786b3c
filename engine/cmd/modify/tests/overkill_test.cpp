// OVERKILL: the passes of the duplicate removal on small drawings, the JSON face's parameters
// and the machine's options.
#include "engine/cmd/modify/duplicates.hpp"

#include <gtest/gtest.h>

#include "doc/entity/entity.hpp"
#include "engine/cmd/modify/tests/modify_support.hpp"
#include "engine/tests/draw_support.hpp"

using namespace brivok_engine;
using namespace brivok_engine::test::modify;
using brivok_geom::kPi;
using brivok_geom::Vec2;

namespace {

ent::EntityKind seg(double x0, double y0, double x1, double y1) { return ent::Line{Vec3{x0, y0, 0}, Vec3{x1, y1, 0}}; }

// Packs three figures of the answer into an array in the fixed order duplicates, overlapping,
// segments, so Json({0, 1, 0}) in a test reads as one overlapping object and nothing else.
Json counts(const Json& r) { return Json{r["duplicates"], r["overlapping"], r["segments"]}; }

}  // namespace

// The first answer is compared as dumped text, which pins the key names and the exact message,
// zero counts included. After that the counts and the surviving handles are checked.
TEST(Overkill, CleanDrawingAndExactRepeats) {
    Session s = session();
    EXPECT_EQ(run(s, "overkill", Json::object()).dump(),
              R"({"deleted":0,"duplicates":0,"message":"0 duplicate(s) deleted\n0 overlapping object(s) or segment(s) deleted","overlapping":0,"segments":0})");
    const Handle a = add(s, seg(0, 0, 1, 0));
    const Handle b = add(s, seg(0, 0, 1, 0));
    ent::Common red;
    red.color = brivok_color::Color::index(1);
    const Handle c = add(s, seg(0, 0, 1, 0), red);
    // Of the two plain lines the later one goes and the earlier keeps its handle. The red line has
    // the same geometry but stays, because colour takes part in the comparison by default.
    EXPECT_EQ(counts(run(s, "overkill", Json::object())), Json({1, 0, 0}));
    EXPECT_TRUE(model(s).size() == 2 && model(s)[0].handle == a && model(s)[1].handle == c);
    (void)b;
    // Ignoring colour makes the red one a repeat too.
    EXPECT_EQ(counts(run(s, "overkill", Json{{"ignore", {"Color"}}})), Json({1, 0, 0}));
    EXPECT_EQ(model(s).size(), 1u);
    EXPECT_EQ((**s.state()).undo_stack().back().label, "Delete Duplicate Objects");
}

TEST(Overkill, RepeatsEitherSideOfZeroAreRepeats) {
    // Ellipses whose centres lie a rounding either side of the axes: the second repeats the first.
    Session s = session();
    // The two centres differ by 2e-12 on each axis, far below the default tolerance of 0.000001,
    // but their signs are opposite. A comparison that sorted coordinates into cells split at zero
    // would part them and report no repeat.
    const Handle kept = add(s, ent::Ellipse{{1e-12, -1e-12, 0}, {4, 0, 0}, 0.5, 0, 2 * kPi});
    add(s, ent::Ellipse{{-1e-12, 1e-12, 0}, {4, 0, 0}, 0.5, 0, 2 * kPi});
    EXPECT_EQ(counts(run(s, "overkill", Json::object())), Json({1, 0, 0}));
    ASSERT_EQ(model(s).size(), 1u);
    EXPECT_EQ(model(s)[0].handle, kept);
}

TEST(Overkill, LargeToleranceNeverMergesDifferentEnumerationsOrCounts) {
    Session s = session();
    ent::MText top;
    top.insert = Vec3{0, 0, 0};
    top.height = 1;
    top.contents = "A";
    top.attach = 1;
    ent::MText bottom = top;
    bottom.attach = 9;
    add(s, top);
    add(s, bottom);
    ent::Ellipse e1;
    e1.major = Vec3{10, 0, 0};
    e1.ratio = 0.5;
    ent::Ellipse e2 = e1;
    e2.ratio = 0.4;  // a different shape, however large the distance tolerance
    add(s, e1);
    add(s, e2);
    // The ratios 0.5 and 0.4 are 0.1 apart, well within 5, so treating a ratio as a length would
    // merge the ellipses here. The tolerance must not reach the attachment number of a text
    // either.
    EXPECT_EQ(counts(run(s, "overkill", Json{{"tolerance", 5}})), Json({0, 0, 0}));
    EXPECT_EQ(model(s).size(), 4u);
}

TEST(Overkill, CollinearLines) {
    struct Case {
        const char* name;
        std::vector<ent::EntityKind> lines;
        Json params;
        Json counts;
        std::vector<ent::EntityKind> after;
    };
    // Each row gives the lines in drawing order, the options, the expected counts and the exact
    // lines left. A reversed line counts as overlapping, not as a duplicate. Containment is
    // removed even with partialOverlap off, while a true partial overlap then stays: 2 to 6 and 0
    // to 3 become 0 to 6 only with the option on. Lines that merely touch need endToEnd. In that
    // row the first line runs from 1 down to 0, so the union of 0 to 2 is written from 2 to 0.
    const Case cases[] = {
        {"reversed", {seg(0, 0, 4, 0), seg(4, 0, 0, 0)}, Json::object(), {0, 1, 0}, {seg(0, 0, 4, 0)}},
        {"inside, options off", {seg(0, 0, 4, 0), seg(1, 0, 2, 0)}, Json{{"partialOverlap", false}}, {0, 1, 0},
         {seg(0, 0, 4, 0)}},
        {"partial overlap", {seg(2, 0, 6, 0), seg(0, 0, 3, 0)}, Json::object(), {0, 1, 0}, {seg(0, 0, 6, 0)}},
        {"partial overlap off", {seg(2, 0, 6, 0), seg(0, 0, 3, 0)}, Json{{"partialOverlap", false}}, {0, 0, 0},
         {seg(2, 0, 6, 0), seg(0, 0, 3, 0)}},
        {"end to end off", {seg(0, 0, 1, 0), seg(1, 0, 2, 0)}, Json::object(), {0, 0, 0}, {seg(0, 0, 1, 0), seg(1, 0, 2, 0)}},
        {"end to end, keeps orientation", {seg(1, 0, 0, 0), seg(1, 0, 2, 0)}, Json{{"endToEnd", true}}, {0, 1, 0},
         {seg(2, 0, 0, 0)}},
        {"parallel, apart", {seg(0, 0, 4, 0), seg(0, 1, 4, 1)}, Json::object(), {0, 0, 0}, {seg(0, 0, 4, 0), seg(0, 1, 4, 1)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new session for each row keeps the lines of one case from merging with those of the
        // next.
        Session s = session();
        std::vector<Handle> hs;
        for (const auto& l : c.lines) hs.push_back(add(s, l));
        EXPECT_EQ(counts(run(s, "overkill", c.params)), c.counts);
        std::vector<ent::EntityKind> after;
        for (const auto& e : model(s)) after.push_back(e.kind);
        // Compares kind, end points and order exactly, so a merged line with its ends swapped
        // fails even though it covers the same stretch.
        EXPECT_EQ(after, c.after);
    }
}

TEST(Overkill, ArcsAndCircles) {
    Session s = session();
    // Two half circles that share both end points but no stretch of arc. By default they are left
    // alone; with endToEnd they close the full turn, and the survivor changes its kind to a circle
    // while keeping the first arc's handle.
    const Handle first = add(s, ent::Arc{Vec3{0, 0, 0}, 2, 0, kPi});
    add(s, ent::Arc{Vec3{0, 0, 0}, 2, kPi, 2 * kPi});
    EXPECT_EQ(counts(run(s, "overkill", Json::object())), Json({0, 0, 0}));
    EXPECT_EQ(counts(run(s, "overkill", Json{{"endToEnd", true}})), Json({0, 1, 0}));
    ASSERT_EQ(model(s).size(), 1u);
    EXPECT_EQ(model(s)[0].handle, first);
    EXPECT_EQ(model(s)[0].kind, ent::EntityKind(ent::Circle{Vec3{0, 0, 0}, 2}));

    Session t = session();
    const double deg = kPi / 180;
    // This arc runs through angle zero, so its start is numerically greater than its end. The
    // overlap with 5 to 20 degrees is found only if the sweep is followed past 360, and the union
    // then runs from 350 to 20 degrees.
    const Handle wrap = add(t, ent::Arc{Vec3{}, 1, 350 * deg, 10 * deg});
    add(t, ent::Arc{Vec3{}, 1, 5 * deg, 20 * deg});
    add(t, ent::Circle{Vec3{5, 5, 0}, 1});
    add(t, ent::Circle{Vec3{5, 5, 0}, 1});
    // One run reports both kinds of removal: the repeated circle as a duplicate, the absorbed arc
    // as overlapping.
    EXPECT_EQ(counts(run(t, "overkill", Json::object())), Json({1, 1, 0}));
    // Held in a local because the arc pointer taken next points into it.
    const ent::Entity merged = entity(t, wrap);
    const auto* arc = merged.kind.get_if<ent::EntityKind::Type::Arc>();
    ASSERT_NE(arc, nullptr);
    EXPECT_NEAR(arc->start, 350 * deg, 1e-12);
    EXPECT_NEAR(arc->end, 20 * deg, 1e-12);
}

TEST(Overkill, PolylineVertices) {
    Session s = session();
    const Handle repeat = add(s, polyline({{0, 0}, {1, 0}, {1, 0}, {1, 1}}));
    const Handle straight = add(s, polyline({{0, 5}, {1, 5}, {2, 5}}));
    const Handle closed = add(s, polyline({{0, 9}, {1, 9}, {1, 10}, {0, 10}, {0, 9}}, true));
    // Both vertices coincide, yet neither is dropped: a polyline is not reduced below two
    // vertices.
    const Handle two = add(s, polyline({{7, 7}, {7, 7}}));
    // Run first with the option off, to show that the polylines stay untouched and are still there
    // for the second run.
    auto r = run(s, "overkill", Json{{"plines", false}});
    EXPECT_EQ(counts(r), Json({0, 0, 0}));
    r = run(s, "overkill", Json::object());
    // One segment comes from each of three polylines: the repeated (1, 0), the middle vertex (1,
    // 5) on a straight run, and the last vertex of the closed one, which repeats its first. That
    // takes them from 4 to 3, 3 to 2 and 5 to 4 vertices.
    EXPECT_EQ(counts(r), Json({0, 0, 3}));
    EXPECT_TRUE(r["message"].get<std::string>().ends_with("3 overlapping object(s) or segment(s) deleted (3 polyline segment(s))"));
    auto vertices = [&](Handle h) { return entity(s, h).kind.get_if<ent::EntityKind::Type::LwPolyline>()->vertices.size(); };
    EXPECT_EQ(vertices(repeat), 3u);
    EXPECT_EQ(vertices(straight), 2u);
    EXPECT_EQ(vertices(closed), 4u);
    EXPECT_EQ(vertices(two), 2u);
}

TEST(Overkill, RepeatedVertexKeepsTheNextPieceWidths) {
    Session s = session();
    ent::LwPolyline p;
    // A vertex carries the bulge and widths of the piece that starts at it. The second vertex
    // starts a piece of no length with zero widths, the third starts the real arc with bulge 0.5
    // and widths 2 to 4. Keeping the second one's values would turn the arc into a straight piece
    // without width.
    p.vertices = {{{0, 0}, 0.0, 1.0, 1.0}, {{10, 0}, 0.0, 0.0, 0.0}, {{10, 0}, 0.5, 2.0, 4.0}, {{20, 0}, 0.0, 0.0, 0.0}};
    const Handle h = add(s, ent::EntityKind(p));
    EXPECT_EQ(counts(run(s, "overkill", Json::object())), Json({0, 0, 1}));
    const auto kept = entity(s, h);
    const auto& v = kept.kind.get_if<ent::EntityKind::Type::LwPolyline>()->vertices;
    ASSERT_EQ(v.size(), 3u);
    // The tapered arc after the repeat is drawn as it was.
    EXPECT_EQ(v[1].p, Vec2(10, 0));
    EXPECT_EQ(v[1].bulge, 0.5);
    EXPECT_EQ(v[1].start_width, 2.0);
    EXPECT_EQ(v[1].end_width, 4.0);
    EXPECT_EQ(v[0].start_width, 1.0);
}

TEST(Overkill, ProtectedLockedAndListedObjects) {
    Session s = session();
    const Handle a = add(s, seg(0, 0, 1, 0));
    const Handle b = add(s, seg(0, 0, 1, 0));
    ent::Dimension dim;
    dim.style = "Standard";
    // Ties the dimension to the later line, against the usual rule that the earlier object is
    // kept.
    dim.assoc = {ent::DimAssoc{"p13", b, {}}};
    add(s, dim);
    // The later line is followed by a dimension: the earlier one goes instead.
    EXPECT_EQ(counts(run(s, "overkill", Json::object())), Json({1, 0, 0}));
    EXPECT_FALSE((*s.doc())->entity(a));
    EXPECT_TRUE((*s.doc())->entity(b));

    // The same for the circle an associative hatch is bounded by, which stays tied to it; with the
    // option off the later circle goes and the hatch is let go.
    for (const bool keep : {true, false}) {
        SCOPED_TRACE(keep);
        Session h = session();
        const Handle first = add(h, ent::Circle{{0, 0, 0}, 5});
        const Handle bound = add(h, ent::Circle{{0, 0, 0}, 5});
        const Handle hatch = answer_handles(run(h, "hatch", Json{{"handles", {bound.hex()}}, {"associative", true}})).at(0);
        // One circle is removed in either case; the option decides which. The checks below
        // therefore compare with keep itself: the bound circle and the hatch's associative flag
        // survive together or not at all.
        EXPECT_EQ(counts(run(h, "overkill", Json{{"associativity", keep}})), Json({1, 0, 0}));
        EXPECT_EQ((*h.doc())->entity(first) != nullptr, !keep);
        EXPECT_EQ((*h.doc())->entity(bound) != nullptr, keep);
        EXPECT_EQ(entity(h, hatch).kind.get_if<ent::EntityKind::Type::Hatch>()->associative, keep);
    }

    // A hatch and a dimension copied in place with what they follow repeat the originals: the
    // copies go with their boundary and measured line, and the originals stay tied to theirs.
    for (const bool keep : {true, false}) {
        SCOPED_TRACE(keep);
        Session c = session();
        const Handle circle = add(c, ent::Circle{{0, 0, 0}, 5});
        const Handle hatch = answer_handles(run(c, "hatch", Json{{"handles", {circle.hex()}}, {"associative", true}})).at(0);
        const Handle line = add(c, seg(0, 10, 4, 10));
        ent::Dimension measure;
        measure.style = "Standard";
        measure.assoc = {ent::DimAssoc{"p13", line, {}}};
        const Handle d = add(c, measure);
        // A shift of zero puts a copy of each of the four objects exactly on its original, making
        // eight.
        run(c, "copy", Json{{"handles", {circle.hex(), hatch.hex(), line.hex(), d.hex()}}, {"delta", {0, 0}}});
        ASSERT_EQ((*c.doc())->model.len(), 8u);
        // Four duplicates are expected with the option on and off alike. If a hatch or dimension
        // were compared by the raw handles it follows, a copy tied to the copied circle or line
        // would look different from its original and stay behind.
        EXPECT_EQ(counts(run(c, "overkill", Json{{"associativity", keep}})), Json({4, 0, 0}));
        EXPECT_EQ((*c.doc())->model.len(), 4u);
        EXPECT_TRUE(entity(c, hatch).kind.get_if<ent::EntityKind::Type::Hatch>()->associative);
        EXPECT_EQ(entity(c, hatch).kind.get_if<ent::EntityKind::Type::Hatch>()->loops.at(0).sources,
                  std::vector<Handle>{circle});
        EXPECT_EQ(entity(c, d).kind.get_if<ent::EntityKind::Type::Dimension>()->assoc.at(0).handle, line);
    }

    Session t = session();
    ent::Common locked;
    locked.layer = "Locked";
    add(t, seg(0, 0, 1, 0), locked);
    add(t, seg(0, 0, 1, 0), locked);
    // Locked after both lines are added. They repeat each other exactly but must stay.
    lock(t, "Locked");
    add(t, seg(5, 0, 6, 0));
    add(t, seg(5, 0, 6, 0));
    // An empty handle list means that nothing is examined, unlike leaving the parameter out, which
    // takes the whole model. A caller with an empty selection thus deletes nothing.
    EXPECT_EQ(counts(run(t, "overkill", Json{{"handles", Json::array()}})), Json({0, 0, 0}));
    EXPECT_EQ(counts(run(t, "overkill", Json::object())), Json({1, 0, 0}));
    // Two locked lines and one of the unlocked pair.
    EXPECT_EQ(model(t).size(), 3u);
}

TEST(Overkill, ParameterRefusals) {
    // Wrong type and wrong range have separate messages, and a bare string is not accepted as a
    // list of one. Each text is checked after the common prefix added below.
    const std::pair<Json, std::string> cases[] = {
        {Json{{"tolerance", 1000000.5}}, "tolerance must be a number from 0 to 1000000"},
        {Json{{"tolerance", -1}}, "tolerance must be a number from 0 to 1000000"},
        {Json{{"tolerance", "0.1"}}, "`tolerance` must be a number"},
        {Json{{"ignore", {"colour"}}}, "`ignore`: unknown property \"colour\""},
        {Json{{"ignore", "color"}}, "`ignore` must be a list of property names, got \"color\""},
        {Json{{"plines", 1}}, "`plines` must be true or false"},
    };
    for (const auto& [params, message] : cases) {
        Session s = session();
        auto r = s.execute("overkill", params);
        ASSERT_FALSE(r) << params.dump();
        EXPECT_EQ(r.error().text(), "invalid parameters for `overkill`: " + message);
    }
    Session s = session();
    // Both ends of the tolerance range are allowed, and property names match in any case, as
    // "LAYER" shows.
    EXPECT_TRUE(s.execute("overkill", Json{{"tolerance", 0}, {"ignore", {"Color", "LAYER"}}}));
    EXPECT_TRUE(s.execute("overkill", Json{{"tolerance", 1000000}}));
}

TEST(Overkill, Machine) {
    Session s = session();
    add(s, seg(0, 0, 1, 0));
    add(s, seg(0, 0, 1, 0));
    type(s, {"-overkill", "all", ""});
    EXPECT_EQ(s.prompt_text(),
              "Enter an option to change [Done/Ignore/tOlerance/Plines/parTial overlap/Endtoend/Associativity] <Done>");
    type(s, {"i"});
    EXPECT_EQ(s.prompt_text(),
              "Property to ignore or compare again (ignored: None) [None/All/Color/LAyer/LType/LTScale/LWeight/"
              "THickness/TRansparency/PLotstyle] <Done>");
    // Each entry toggles. All ignores the eight properties, then LAyer and lineweight are compared
    // again, so those two are missing from the list in the prompt. The long name is accepted
    // beside the keyword LWeight.
    type(s, {"All", "LAyer", "lineweight"});
    EXPECT_TRUE(s.prompt_text().starts_with(
        "Property to ignore or compare again (ignored: Color, LType, LTScale, THickness, TRansparency, PLotstyle) ["));
    type(s, {"", "o"});
    EXPECT_EQ(s.prompt_text(), "Specify tolerance <0.000001>");
    // Empties the output gathered so far, so that the next check sees just the two refusals. The
    // first two entries leave the prompt open, and 0.5 is then taken without a message.
    s.take_output();
    type(s, {"abc", "2000000", "0.5"});
    EXPECT_EQ(s.take_output(), (std::vector<std::string>{"Requires a number.", "tolerance must be a number from 0 to 1000000"}));
    type(s, {"p"});
    EXPECT_EQ(s.prompt_text(), "Optimize segments within polylines [Yes/No] <Yes>");
    type(s, {"n", "x"});
    EXPECT_EQ(s.take_output(), std::vector<std::string>{"Invalid option keyword."});
    // Enter at the options takes Done and starts the removal. The refused x before it changed
    // nothing and did not end the command.
    type(s, {""});
    EXPECT_EQ(s.take_output(), (std::vector<std::string>{"1 duplicate(s) deleted", "0 overlapping object(s) or segment(s) deleted"}));
    EXPECT_EQ(s.running_command(), nullptr);
    // The command leaves no selection behind, which could otherwise still hold the handle of the
    // deleted line.
    EXPECT_TRUE(s.selection().empty());
    EXPECT_EQ(model(s).size(), 1u);
}
