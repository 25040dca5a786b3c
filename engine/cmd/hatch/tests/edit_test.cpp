// HATCHEDIT from parameters and typed: pattern, values, linking to boundary objects, recreated
// boundaries, splitting into areas, and the refusals that leave the drawing as it was.
#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <functional>

#include "engine/cmd/hatch/edit/edit.hpp"
#include "engine/cmd/hatch/patfile/patfile.hpp"
#include "engine/cmd/hatch/tests/hatch_support.hpp"

using namespace brivok_engine;
using namespace brivok_engine::test::hatch;
namespace edit = brivok_engine::cmd::hatch::edit;
namespace patfile = brivok_engine::cmd::hatch::patfile;
using brivok_doc::header::HVal;
using brivok_geom::kPi;

namespace {

std::string on(std::initializer_list<Handle> hs, std::string_view rest = "") {
    std::string out = R"({"handles":[)";
    for (Handle h : hs) out += fmt::format(R"({}"{}")", out.back() == '[' ? "" : ",", h.hex());
    out += "]";
    if (!rest.empty()) out += fmt::format(",{}", rest);
    return out + "}";
}

void set_hatch(Session& s, Handle h, const std::function<void(ent::Hatch&)>& change) {
    ASSERT_TRUE((*s.doc_mut())->modify_entity(h, [&](ent::Entity& e) { change(*e.kind.get_if<Type::Hatch>()); }));
}

// Two disjoint squares, each with a hole, in the order square, hole, square, hole.
std::vector<ent::HatchLoop> two_areas() {
    return {square_loop(0, 0, 10), square_loop(2, 2, 2, false), square_loop(20, 0, 10), square_loop(22, 2, 2, false)};
}

// `count` disjoint unit squares in a row.
std::vector<ent::HatchLoop> row_of(std::size_t count) {
    std::vector<ent::HatchLoop> loops;
    for (std::size_t i = 0; i < count; ++i) loops.push_back(square_loop(2.0 * static_cast<double>(i), 0, 1));
    return loops;
}

}  // namespace

TEST(HatchEdit, Pattern) {
    Session s = session();
    const Handle h = add_hatch(s, {square_loop(0, 0, 10)});
    brivok_doc::PatternLine line;
    line.angle = 1;
    set_hatch(s, h, [&](ent::Hatch& x) {
        x.gradient = ent::Gradient{"LINEAR", brivok_color::Color::index(5), brivok_color::Color::index(7), 0, true};
        x.patternLines = {line};
    });
    // SOLID fills and keeps the gradient and the lines.
    run(s, "hatchedit", on({h}, R"("pattern":"solid")"));
    ent::Hatch x = hatch_of(s, h);
    EXPECT_EQ(x.pattern, "SOLID");
    EXPECT_TRUE(x.solid);
    EXPECT_TRUE(x.gradient.has_value());
    EXPECT_EQ(x.patternLines.size(), 1u);
    // A built-in name: trimmed, upper-cased, no gradient, no lines of its own.
    EXPECT_EQ(run(s, "hatchedit", on({h}, R"("pattern":" ansi31 ")")),
              Json::parse(R"({"changed":1,"handles":[],"messages":[]})"));
    x = hatch_of(s, h);
    EXPECT_EQ(x.pattern, "ANSI31");
    EXPECT_FALSE(x.solid);
    EXPECT_FALSE(x.gradient.has_value());
    EXPECT_TRUE(x.patternLines.empty());
    // A user pattern brings its lines.
    patfile::load("*EDITUSER,mine\n0, 0,0, 0,1\n90, 0,0, 0,1\n");
    run(s, "hatchedit", on({h}, R"("pattern":"edituser")"));
    EXPECT_EQ(hatch_of(s, h).patternLines.size(), 2u);
    // A name nobody knows passes only when every target already carries it.
    const Handle other = add_hatch(s, {square_loop(20, 0, 5)}, "CUSTOM");
    run(s, "hatchedit", on({other}, R"("pattern":"custom","scale":3)"));
    EXPECT_EQ(hatch_of(s, other).scale, 3.0);
    EXPECT_EQ(refusal(s, "hatchedit", on({h, other}, R"("pattern":"custom")")),
              "invalid parameters for `hatchedit`: unknown pattern CUSTOM");
}

TEST(HatchEdit, RefusalsChangeNothing) {
    Session s = session();
    const Handle h = add_hatch(s, {square_loop(0, 0, 10)});
    const Handle line = add_line(s, 0, 0, 5, 5);
    struct Case {
        std::string params;
        std::string message;
    };
    const std::vector<Case> cases = {
        {on({line}), "select one or more hatches"},
        {on({h}, R"("style":"x","scale":2)"), R"(`style` is "normal", "outer" or "ignore")"},
        {on({h}, R"("originMode":"middle")"), "unknown `originMode`"},
        {on({h}, R"("recreate":"REGION")"), R"(region boundaries are not available yet; use "polyline")"},
        {on({h}, R"("recreate":5)"), R"(`recreate` is "polyline")"},
        {on({h}, R"("pattern":"nosuch")"), "unknown pattern NOSUCH"},
        {on({h}, R"("boundary":"1A")"), "`boundary` is an array of object handles"},
        // A value of the wrong type is refused, not passed over.
        {on({h}, R"("origin":[1,"a"])"), "`origin` ([x, y]) is required"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.params);
        EXPECT_EQ(refusal(s, "hatchedit", c.params), "invalid parameters for `hatchedit`: " + c.message);
    }
    // Nothing selected and no handles: the same refusal.
    EXPECT_EQ(refusal(s, "hatchedit", "{}"), "invalid parameters for `hatchedit`: select one or more hatches");
}

TEST(HatchEdit, Values) {
    Session s = session();
    const Handle h = add_hatch(s, {square_loop(1, 2, 10)});
    struct Case {
        std::string params;
        double scale, angle;
        Vec2 origin;
    };
    const std::vector<Case> cases = {
        {R"("scale":0,"angle":90)", 1, 1.5707963267948966, {0, 0}},
        {R"("scale":-2)", 1, 1.5707963267948966, {0, 0}},
        {R"("scale":2,"origin":[3,4],"associate":true)", 2, 1.5707963267948966, {3, 4}},
        {R"("originMode":"bottomRight")", 2, 1.5707963267948966, {11, 2}},
        {R"("origin":[5,5],"originMode":"center")", 2, 1.5707963267948966, {6, 7}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.params);
        run(s, "hatchedit", on({h}, c.params));
        const ent::Hatch x = hatch_of(s, h);
        EXPECT_EQ(x.scale, c.scale);
        EXPECT_EQ(x.angle, c.angle);
        EXPECT_EQ(x.origin, c.origin);
        EXPECT_FALSE(x.associative);
    }
    run(s, "hatchedit", on({h}, R"("style":"outer")"));
    EXPECT_EQ(hatch_of(s, h).style, 1);
}

// The corners and middle of a round area are those of the disk, not of its two vertices.
TEST(HatchEdit, OriginModesOfARoundArea) {
    Session s = session();
    const Handle disk = add_circle(s, 10, 10, 5);
    const Handle h = handle_of(run(s, "hatch", fmt::format(R"({{"handles":["{}"],"originMode":"bottomLeft"}})", hex(disk))));
    EXPECT_EQ(hatch_of(s, h).origin, (Vec2{5, 5}));
    run(s, "hatchedit", on({h}, R"("originMode":"topRight")"));
    EXPECT_EQ(hatch_of(s, h).origin, (Vec2{15, 15}));
}

TEST(HatchEdit, Linking) {
    Session s = session();
    const Handle frame = add_square(s, 0, 0, 10);
    const Handle circle = add_circle(s, 5, 5, 1);
    ent::HatchLoop round;
    round.outer = false;
    round.vertices = {{{4, 5}, 1, 0, 0}, {{6, 5}, 1, 0, 0}};
    const Handle h = add_hatch(s, {square_loop(0, 0, 10), round, square_loop(20, 0, 10)});
    (void)s.take_output();
    // One loop of three has no object: nothing links, one message.
    const std::string note = fmt::format(
        "Hatch {}: no boundary object found for 1 loop(s); it stays non-associative.", h.hex());
    const Json answer = run(s, "hatchedit", on({h}, R"("associative":true)"));
    EXPECT_EQ(answer.at("changed"), 1);
    EXPECT_EQ(answer.at("messages"), Json::array({note}));
    EXPECT_EQ(s.take_output(), std::vector<std::string>{note});
    EXPECT_FALSE(hatch_of(s, h).associative);
    EXPECT_TRUE(hatch_of(s, h).loops[0].sources.empty());
    // With the third object drawn every loop finds its own.
    const Handle third = add_square(s, 20, 0, 10);
    EXPECT_EQ(run(s, "hatchedit", on({h}, R"("associative":true)")).at("messages"), Json::array());
    ent::Hatch x = hatch_of(s, h);
    EXPECT_TRUE(x.associative);
    ASSERT_EQ(x.loops.size(), 3u);
    EXPECT_EQ(x.loops[0].sources, std::vector<Handle>{frame});
    EXPECT_EQ(x.loops[1].sources, std::vector<Handle>{circle});
    EXPECT_EQ(x.loops[2].sources, std::vector<Handle>{third});
    // A boundary list is searched even for linked loops, and only it.
    const Json listed = run(s, "hatchedit", on({h}, fmt::format(R"("associative":true,"boundary":["{}",5,"zz"])",
                                                              frame.hex())));
    EXPECT_EQ(listed.at("messages"), Json::array({fmt::format(
                                         "Hatch {}: no boundary object found for 2 loop(s); it stays non-associative.",
                                         h.hex())}));
    EXPECT_EQ(hatch_of(s, h).loops[1].sources, std::vector<Handle>{circle});
    // Unlinking leaves the objects alone.
    run(s, "hatchedit", on({h}, R"("associative":false)"));
    x = hatch_of(s, h);
    EXPECT_FALSE(x.associative);
    for (const auto& l : x.loops) EXPECT_TRUE(l.sources.empty());
    EXPECT_TRUE((*s.doc())->entity(circle));

    // An object of another space bounds no hatch: listed for a hatch in a layout, it links nothing.
    run(s, "layout.set", R"({"name":"Layout1"})");
    const Handle paper = add_hatch(s, {square_loop(0, 0, 10)});
    (void)s.take_output();
    const Json across = run(s, "hatchedit", on({paper}, fmt::format(R"("associative":true,"boundary":["{}"])", frame.hex())));
    const std::string none = fmt::format(
        "Hatch {}: no boundary object found for 1 loop(s); it stays non-associative.", paper.hex());
    EXPECT_EQ(across.at("messages"), Json::array({none}));
    EXPECT_EQ(s.take_output(), std::vector<std::string>{none});
    EXPECT_FALSE(hatch_of(s, paper).associative);
}

// A small area in a wide drawing links only to an object of its own shape: a circle inside a
// square's box is not the square, however coarse a pick in that drawing would cut.
TEST(HatchEdit, LinkingInAWideDrawingKeepsShapesApart) {
    Session s = session();
    add_line(s, -100, -100, 200000, -100);
    const Handle circle = add_circle(s, 1, 1, 1);
    const Handle h = add_hatch(s, {square_loop(0, 0, 2)});
    (void)s.take_output();
    EXPECT_EQ(run(s, "hatchedit", on({h}, R"("associative":true)")).at("messages").size(), 1u);
    EXPECT_FALSE(hatch_of(s, h).associative);
    const Handle square = add_square(s, 0, 0, 2);
    EXPECT_EQ(run(s, "hatchedit", on({h}, R"("associative":true)")).at("messages"), Json::array());
    EXPECT_EQ(hatch_of(s, h).loops[0].sources, std::vector<Handle>{square});
    // The circle's own hatch still links to it.
    ent::HatchLoop round;
    round.vertices = {{{0, 1}, 1, 0, 0}, {{2, 1}, 1, 0, 0}};
    const Handle disk = add_hatch(s, {round});
    run(s, "hatchedit", on({disk}, R"("associative":true)"));
    EXPECT_EQ(hatch_of(s, disk).loops[0].sources, std::vector<Handle>{circle});
}

TEST(HatchEdit, LinkSearchBudgetIsSharedByTheCall) {
    Session s = session();
    const Handle frame = add_square(s, 0, 0, 1);
    // 2,001 loops that the one listed square matches: the last search is over budget.
    const Handle h = add_hatch(s, std::vector<ent::HatchLoop>(edit::kSearchBudget + 1, square_loop(0, 0, 1)));
    const Json answer =
        run(s, "hatchedit", on({h}, fmt::format(R"("associative":true,"boundary":["{}"])", frame.hex())));
    EXPECT_EQ(answer.at("messages"),
              Json::array({fmt::format("Hatch {}: no boundary object found for 1 loop(s); it stays non-associative.",
                                       h.hex())}));
}

TEST(HatchEdit, RecreateBoundaries) {
    Session s = session();
    const Handle h = add_hatch(s, two_areas());
    const Json answer = run(s, "hatchedit", on({h}, R"("recreate":"Polyline","associate":true,"separate":true)"));
    const auto made = answer_handles(answer);
    ASSERT_EQ(made.size(), 5u);
    // The four polylines in loop order, then the split-off piece.
    const auto loops = two_areas();
    for (std::size_t i = 0; i < 4; ++i) {
        const ent::Entity e = entity(s, made[i]);
        const auto* p = e.kind.get_if<Type::LwPolyline>();
        ASSERT_NE(p, nullptr);
        EXPECT_TRUE(p->closed);
        EXPECT_EQ(p->vertices, loops[i].vertices);
    }
    const ent::Hatch kept = hatch_of(s, h);
    EXPECT_TRUE(kept.associative);
    ASSERT_EQ(kept.loops.size(), 2u);
    EXPECT_EQ(kept.loops[0].sources, std::vector<Handle>{made[0]});
    EXPECT_EQ(kept.loops[1].sources, std::vector<Handle>{made[1]});
    const ent::Hatch piece = hatch_of(s, made[4]);
    EXPECT_TRUE(piece.associative);
    EXPECT_EQ(piece.loops[1].sources, std::vector<Handle>{made[3]});
    // `true` reads as "polyline".
    EXPECT_EQ(answer_handles(run(s, "hatchedit", on({made[4]}, R"("recreate":true)"))).size(), 2u);

    // A hatch in a layout, edited from model space: the polylines go to model space, but those it
    // is to follow go to its layout, where it follows them.
    run(s, "layout.set", R"({"name":"Layout1"})");
    const Handle paper = add_hatch(s, {square_loop(0, 0, 10)});
    run(s, "layout.set", R"({"name":"Model"})");
    const brivok_doc::Space layout = *(*s.doc())->space_of(paper);
    const auto plain = answer_handles(run(s, "hatchedit", on({paper}, R"("recreate":true)")));
    ASSERT_EQ(plain.size(), 1u);
    EXPECT_EQ((*s.doc())->space_of(plain[0]), brivok_doc::Space::model());
    (void)s.take_output();
    const auto linked = answer_handles(run(s, "hatchedit", on({paper}, R"("recreate":true,"associate":true)")));
    ASSERT_EQ(linked.size(), 1u);
    EXPECT_EQ((*s.doc())->space_of(linked[0]), layout);
    EXPECT_TRUE(s.take_output().empty());
    EXPECT_TRUE(hatch_of(s, paper).associative);
    EXPECT_EQ(hatch_of(s, paper).loops[0].sources, linked);
    run(s, "move", fmt::format(R"({{"handles":["{}"],"delta":[0,5]}})", linked[0].hex()));
    EXPECT_EQ(hatch_of(s, paper).loops[0].vertices[0].p.y, 5);
}

TEST(HatchSeparate, Areas) {
    // Loops by index: a frame, holes, islands; the pieces as lists of indices.
    const ent::HatchLoop frame = square_loop(0, 0, 10);
    struct Case {
        const char* name;
        std::vector<ent::HatchLoop> loops;
        std::vector<std::vector<std::size_t>> pieces;
    };
    ent::HatchLoop empty;
    // The frame's outline from its lower right corner, as a pick inside it gives it.
    ent::HatchLoop left_room = frame;
    std::rotate(left_room.vertices.begin(), left_room.vertices.begin() + 1, left_room.vertices.end());
    const ent::HatchLoop disk{{{{3, 5}, 1.0}, {{7, 5}, 1.0}}, true, {}};
    const std::vector<Case> cases = {
        {"two areas", two_areas(), {{0, 1}, {2, 3}}},
        {"holes of one area", {frame, square_loop(1, 1, 2), square_loop(5, 5, 2)}, {{0, 1, 2}}},
        {"island in a hole", {frame, square_loop(1, 1, 8), square_loop(3, 3, 2)}, {{0, 1}, {2}}},
        {"no outline", {frame, empty}, {{0}, {1}}},
        // Two crossing holes and a loop inside both: its smallest container is a hole, so it
        // goes to the frame's piece rather than to none.
        {"inside crossing holes",
         {frame, square_loop(1, 1, 5), square_loop(3, 0.5, 5), square_loop(4, 2, 1), square_loop(30, 0, 1)},
         {{0, 1, 2, 3}, {4}}},
        // Loops that meet: a first point on another loop's outline says nothing of where the
        // loop lies (rooms side by side, a hole in the frame's corner, one along its edge).
        {"areas side by side", {left_room, square_loop(10, 0, 10), square_loop(-10, 0, 10)}, {{0}, {1}, {2}}},
        {"hole in a corner", {frame, square_loop(0, 0, 2)}, {{0, 1}}},
        {"hole along an edge", {frame, square_loop(4, 0, 2), square_loop(10, 4, 2)}, {{0, 1}, {2}}},
        // A disk picked inside its ring: the same circle twice, the later copy an area of its own.
        {"disk inside its ring", {frame, disk, disk}, {{0, 1}, {2}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto pieces = edit::areas(c.loops);
        ASSERT_EQ(pieces.size(), c.pieces.size());
        for (std::size_t p = 0; p < pieces.size(); ++p) {
            ASSERT_EQ(pieces[p].size(), c.pieces[p].size()) << p;
            for (std::size_t k = 0; k < pieces[p].size(); ++k) {
                EXPECT_EQ(pieces[p][k].vertices, c.loops[c.pieces[p][k]].vertices) << p << "," << k;
                EXPECT_EQ(pieces[p][k].outer, k == 0) << p << "," << k;
            }
        }
    }
}

TEST(HatchSeparate, Command) {
    Session s = session();
    const Handle line = add_line(s, 0, 0, 1, 1);
    const Handle h = add_hatch(s, two_areas());
    set_hatch(s, h, [](ent::Hatch& x) { x.associative = true; });
    const Json answer = run(s, "hatchedit", on({h}, R"("separate":true,"pattern":"net")"));
    const auto made = answer_handles(answer);
    ASSERT_EQ(made.size(), 1u);
    const auto loops = two_areas();
    const ent::Hatch kept = hatch_of(s, h);
    ASSERT_EQ(kept.loops.size(), 2u);
    EXPECT_EQ(kept.loops[0].vertices, loops[0].vertices);
    EXPECT_EQ(kept.loops[1].vertices, loops[1].vertices);
    EXPECT_TRUE(kept.associative);
    const ent::Hatch piece = hatch_of(s, made[0]);
    EXPECT_EQ(piece.pattern, "NET");
    EXPECT_FALSE(piece.associative);  // its loops name no objects
    EXPECT_EQ(piece.loops[0].vertices, loops[2].vertices);
    EXPECT_TRUE(piece.loops[0].outer);
    EXPECT_FALSE(piece.loops[1].outer);
    EXPECT_EQ(model(s).front().handle, made[0]);
    EXPECT_EQ(entity(s, h).common, entity(s, made[0]).common);
    // One area: nothing to split.
    EXPECT_TRUE(answer_handles(run(s, "hatchedit", on({h}, R"("separate":true)"))).empty());
    (void)line;

    // 2,000 loops split; 2,001 are refused and left as they were.
    const Handle many = add_hatch(s, row_of(edit::kMaxSeparateLoops));
    EXPECT_EQ(answer_handles(run(s, "hatchedit", on({many}, R"("separate":true)"))).size(),
              edit::kMaxSeparateLoops - 1);
    const Handle too_many = add_hatch(s, row_of(edit::kMaxSeparateLoops + 1));
    // The hatch edited before the failing one is left as it was too.
    EXPECT_EQ(refusal(s, "hatchedit", on({h, too_many}, R"("separate":true,"scale":5)")),
              "invalid parameters for `hatchedit`: a hatch with more than 2000 loops can't be separated");
}

TEST(HatchEditTyped, PropertiesOnPreselectedHatches) {
    Session s = session();
    const Handle a = add_hatch(s, {square_loop(0, 0, 10)});
    const Handle b = add_hatch(s, {square_loop(20, 0, 10)});
    const Handle line = add_line(s, 0, 0, 5, 5);
    s.set_selection({a, line, b});
    type(s, {"hatchedit"});
    EXPECT_EQ(s.prompt_text(),
              "Enter a hatch option [Disassociate/Style/Properties/recreate Boundary/ASsociate/separate "
              "Hatches/Origin]");
    type(s, {"what", "p", "nosuch"});
    EXPECT_EQ(s.prompt_text(), "Enter a pattern name <ANSI31>");
    type(s, {"net", ""});
    EXPECT_EQ(s.prompt_text(), "Specify an angle for the hatch pattern <0>");
    type(s, {"45"});
    EXPECT_EQ(s.take_output(), (std::vector<std::string>{"Choose one of the options.", "Unknown pattern NOSUCH."}));
    EXPECT_EQ(s.running_command(), nullptr);
    for (Handle h : {a, b}) {
        EXPECT_EQ(hatch_of(s, h).pattern, "NET");
        EXPECT_NEAR(hatch_of(s, h).angle, kPi / 4, 1e-12);
        EXPECT_EQ(hatch_of(s, h).scale, 1.0);
    }
    // Clockwise angles are stored negated.
    set_header(s, "ANGDIR", HVal::integer(1));
    s.set_selection({a});
    type(s, {"hatchedit", "p", "", "", "30"});
    EXPECT_NEAR(hatch_of(s, a).angle, -kPi / 6, 1e-12);
    EXPECT_EQ(hatch_of(s, a).pattern, "NET");
}

TEST(HatchEditTyped, OptionsThatRunAtOnce) {
    Session s = session();
    const Handle h = add_hatch(s, two_areas());
    const Handle line = add_line(s, 40, 0, 45, 5);
    s.set_selection({});
    // Selecting: objects without a hatch are refused with a message.
    type(s, {"he"});
    EXPECT_EQ(s.prompt_text(), "Select hatch object");
    ASSERT_TRUE(s.feed(Input::handles({line})));
    EXPECT_EQ(s.take_output(), std::vector<std::string>{"No hatch selected."});
    ASSERT_TRUE(s.feed(Input::handles({h})));
    // Origin: Use current ends without a run.
    const auto before = *s.doc();
    type(s, {"o", "u"});
    EXPECT_EQ(s.running_command(), nullptr);
    EXPECT_EQ(*s.doc(), before);
    // recreate Boundary: a polyline per loop, counted.
    s.set_selection({h});
    type(s, {"hatchedit", "b", "", "yes"});
    EXPECT_EQ(s.take_output(), std::vector<std::string>{"4 object(s) created."});
    EXPECT_TRUE(hatch_of(s, h).associative);
    // Style, then Disassociate.
    s.set_selection({h});
    type(s, {"hatchedit", "s"});
    EXPECT_EQ(s.prompt_text(), "Island detection style [Ignore/Outer/Normal] <Normal>");
    type(s, {"o"});
    s.set_selection({h});
    type(s, {"hatchedit", "d"});
    EXPECT_EQ(hatch_of(s, h).style, 1);
    EXPECT_FALSE(hatch_of(s, h).associative);
    // A run that fails is echoed and changes nothing.
    const Handle many = add_hatch(s, row_of(edit::kMaxSeparateLoops + 1));
    s.set_selection({many});
    const auto kept = *s.doc();
    type(s, {"hatchedit", "h"});
    EXPECT_EQ(s.take_output(),
              std::vector<std::string>{
                  "invalid parameters for `hatchedit`: a hatch with more than 2000 loops can't be separated"});
    EXPECT_EQ(*s.doc(), kept);
    EXPECT_EQ(s.running_command(), nullptr);
}
