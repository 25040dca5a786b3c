// CENTERMARK and CENTERLINE: the lines, the extension, the CENTER linetype loaded once.
#include "base/ascii.hpp"
#include "engine/tests/draw_support.hpp"
#include "engine/tests/kit.hpp"

using namespace brivok_engine;
using namespace brivok_engine::test::draw;
using Type = ent::EntityKind::Type;

namespace {

// The entity is kept in a local because the line pointer refers into it. The order of the ends
// matters: a line stored from b to a fails.
void expect_line(const Session& s, Handle h, Vec2 a, Vec2 b) {
    const ent::Entity e = entity(s, h);
    const auto* l = e.kind.get_if<Type::Line>();
    ASSERT_NE(l, nullptr);
    EXPECT_NEAR(l->a.x, a.x, 1e-12);
    EXPECT_NEAR(l->a.y, a.y, 1e-12);
    EXPECT_NEAR(l->b.x, b.x, 1e-12);
    EXPECT_NEAR(l->b.y, b.y, 1e-12);
    EXPECT_EQ(e.common.linetype, "CENTER");
}

// Names are compared without regard to case, so an entry spelled "Center" also counts. A result
// above one would mean the linetype was loaded again beside an existing entry.
std::size_t centers(const Session& s) {
    std::size_t n = 0;
    for (const auto& lt : (*s.doc())->linetypes) n += brivok_base::ascii::iequals(lt.name, "CENTER") ? 1 : 0;
    return n;
}

// Wraps the handles as hex strings in the "handles" array that the command reads; their order
// decides the order of the marks in the answer.
Json handles_of(std::initializer_list<Handle> list) {
    Json out = Json::array();
    for (Handle h : list) out.push_back(h.hex());
    return Json{{"handles", out}};
}

}  // namespace

TEST(CenterMark, CrossesOnTheCenterLinetype) {
    Session s = session();
    const Handle circle = add_current(s, ent::Circle{{10, 5, 0}, 2});
    const Handle arc = add_current(s, ent::Arc{{0, 0, 0}, 1, 0, 0.5});
    const std::size_t before = centers(s);
    auto r = s.execute("centermark", handles_of({circle, arc}));
    ASSERT_TRUE(r) << r.error().text();
    const auto made = answer_handles(*r);
    ASSERT_EQ(made.size(), 4u);
    // Each object gives two lines, the horizontal one first. The circle of radius 2 at 10,5
    // reaches 2 + 0.12 to each side, so from 7.88 to 12.12.
    expect_line(s, made[0], {7.88, 5}, {12.12, 5});
    expect_line(s, made[1], {10, 2.88}, {10, 7.12});
    // An arc gets the full cross of its circle.
    expect_line(s, made[2], {-1.12, 0}, {1.12, 0});
    // Two objects were marked in one call, yet the linetype is added at most once, and not at all
    // if the drawing had it.
    EXPECT_EQ(centers(s), before == 0 ? 1u : before);

    // CENTEREXE holds; a metric drawing without it reaches 3.5 beyond.
    Session m = session();
    (*m.doc_mut())->header.set_i64("MEASUREMENT", 1);
    const Handle c2 = add_current(m, ent::Circle{{10, 5, 0}, 2});
    // The reach is now 2 + 3.5 = 5.5, so the line runs from 4.5 to 15.5.
    expect_line(m, answer_handles(*m.execute("centermark", handles_of({c2})))[0], {4.5, 5}, {15.5, 5});
    (*m.doc_mut())->header.set_f64("CENTEREXE", 0);
    // A stored zero is a value and not a missing one: the line ends on the circle itself, from 8
    // to 12.
    expect_line(m, answer_handles(*m.execute("centermark", handles_of({c2})))[0], {8, 5}, {12, 5});
}

TEST(CenterMark, FailureLeavesTheDrawing) {
    Session s = session();
    const Handle circle = add_current(s, ent::Circle{{0, 0, 0}, 1});
    const Handle line = add_current(s, ent::Line{{0, 0, 0}, {1, 0, 0}});
    const auto before = *s.doc();
    // The circle comes first on purpose of order: its marks would already be made when the line is
    // refused, so the whole call has to be undone.
    auto r = s.execute("centermark", handles_of({circle, line}));
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().text(), "Select a circle or arc.");
    // The marks of the circle before it do not stay.
    EXPECT_EQ(*s.doc(), before);
    EXPECT_EQ(s.execute("centermark", Json::object()).error().text(),
              "invalid parameters for `centermark`: `handle` or `handles` is required");
}

TEST(CenterLine, BetweenTwoLines) {
    Session s = session();
    const Handle a = add_current(s, ent::Line{{0, 0, 0}, {10, 0, 0}});
    // The second line runs the other way. Pairing the ends in stored order would put both
    // midpoints at 5,1, so the ends must be matched by position; the result lies at y = 1 and
    // reaches 0.12 past each end.
    const Handle b = add_current(s, ent::Line{{10, 2, 0}, {0, 2, 0}});
    auto r = s.execute("centerline", Json{{"h1", a.hex()}, {"h2", b.hex()}});
    ASSERT_TRUE(r) << r.error().text();
    expect_line(s, *Handle::parse_hex(r->at("handle").get<std::string>()), {-0.12, 1}, {10.12, 1});

    // Lines without length have no direction, so no centre line can be found between them.
    const Handle d1 = add_current(s, ent::Line{{3, 3, 0}, {3, 3, 0}});
    const Handle d2 = add_current(s, ent::Line{{5, 5, 0}, {5, 5, 0}});
    EXPECT_EQ(s.execute("centerline", Json{{"h1", d1.hex()}, {"h2", d2.hex()}}).error().text(),
              "The lines do not define a center line.");
    EXPECT_EQ(s.execute("centerline", Json{{"h1", a.hex()}}).error().text(),
              "invalid parameters for `centerline`: `h2` is required");

    // Typed: a circle is no line, and the first line stays chosen.
    const Handle c = add_current(s, ent::Circle{{50, 50, 0}, 1});
    (void)c;
    // The typed point picks what lies under it: 51,50 is on the rim of the circle, one unit from
    // its centre.
    type(s, {"centerline", "51,50"});
    EXPECT_EQ(s.output().back(), "Select a line.");
    EXPECT_EQ(s.prompt_text(), "Select first line");
    type(s, {"5,0"});
    EXPECT_EQ(s.prompt_text(), "Select second line");
    type(s, {"5,2"});
    EXPECT_FALSE(s.running_machine());

    type(s, {"centermark", "51,50", "49,50", ""});
    EXPECT_FALSE(s.running_machine());

    // A mark reaching beyond the drawing's range is refused when its circle is picked; the marks
    // before and after it stay.
    add_current(s, ent::Circle{{999999999994.95, 0, 0}, 5});
    add_current(s, ent::Circle{{100, 100, 0}, 1});
    add_current(s, ent::Circle{{200, 100, 0}, 1});
    const std::size_t lines = in_model<Type::Line>(s).size();
    type(s, {"centermark", "101,100", "999999999999.95,0"});
    EXPECT_NE(s.output().back().find("the result lies beyond"), std::string::npos);
    type(s, {"201,100", ""});
    // Two circles were marked at two lines each, and the refused one between them adds none.
    EXPECT_EQ(in_model<Type::Line>(s).size(), lines + 4);
}

// Marks and centre lines of layout objects lie in that layout, whatever space is current.
TEST(CenterMark, LinesLieInTheSpaceOfWhatTheyMark) {
    Session s = session();
    DocState& doc = **s.state();
    // The current layout decides where add_current places things, so it is set for the three
    // objects and cleared again before the commands run in model space.
    doc.layout = "Layout1";
    const Handle circle = add_current(s, ent::Circle{{10, 5, 0}, 2});
    const Handle l1 = add_current(s, ent::Line{{0, 0, 0}, {10, 0, 0}});
    const Handle l2 = add_current(s, ent::Line{{0, 4, 0}, {10, 4, 0}});
    doc.layout.reset();
    auto marks = s.execute("centermark", handles_of({circle}));
    ASSERT_TRUE(marks) << marks.error().text();
    auto line = s.execute("centerline", Json{{"h1", l1.hex()}, {"h2", l2.hex()}});
    ASSERT_TRUE(line) << line.error().text();
    auto made = answer_handles(*marks);
    made.push_back(*Handle::parse_hex(line->at("handle").get<std::string>()));
    ASSERT_EQ(made.size(), 3u);
    for (Handle h : made) EXPECT_EQ((*s.doc())->space_of(h), brivok_doc::Space::paper("Layout1"));
    EXPECT_TRUE(model(s).empty());
    // Two mark lines come first, so index 2 is the centre line, halfway between y = 0 and y = 4.
    expect_line(s, made[2], {-0.12, 2}, {10.12, 2});
}
