// MLINE: the JSON face with its defaults and refusals, the typed face with its settings, and the
// explosion of a multiline into element lines.
#include <string>

#include "engine/cmd/draw/mline.hpp"
#include "engine/tests/draw_support.hpp"
#include "engine/tests/kit.hpp"

using namespace brivok_engine;
using namespace brivok_engine::test::draw;
using Type = ent::EntityKind::Type;
using ent::mline::MLine;
using ent::mline::MLineJust;

namespace {

}  // namespace

TEST(MlineJson, Records) {
    struct Case {
        const char* params;
        std::size_t vertices;
        bool closed;
        MLineJust just;
        double scale;
    };
    // A repeated point is dropped before the vertices are counted. Justification may be shortened
    // to a letter, and both it and the style name are matched without regard to case or outer
    // spaces. Zero and negative scales are valid and stored as given.
    const Case cases[] = {
        // Only two distinct points remain, so the closed flag cannot hold.
        {R"({"points":[[0,0],[0,0],[10,0]],"closed":true})", 2, false, MLineJust::Top, 1.0},
        {R"({"points":[[0,0],[10,0],[10,5]],"closed":true,"justification":"B","scale":0})", 3, true,
         MLineJust::Bottom, 0.0},
        {R"({"points":[[0,0],[10,0]],"scale":-2,"style":" standard "})", 2, false, MLineJust::Top, -2.0},
        {R"({"points":[[0,0],[10,0]],"justification":" zero "})", 2, false, MLineJust::Zero, 1.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.params);
        Session s = session();
        ASSERT_TRUE(s.execute("mline", Json::parse(c.params)));
        const auto all = in_model<Type::MLine>(s);
        ASSERT_EQ(all.size(), 1u);
        EXPECT_EQ(all[0].vertices.size(), c.vertices);
        EXPECT_EQ(all[0].closed, c.closed);
        EXPECT_EQ(all[0].justification, c.just);
        EXPECT_EQ(all[0].scale, c.scale);
        // The stored name is the style's own spelling, not the " standard " that was passed in.
        EXPECT_EQ(all[0].style, "STANDARD");
        // The multiline carries the style's definition as well as its name; for STANDARD that
        // equals a default-constructed style.
        EXPECT_EQ(all[0].def, ent::mline::MLineStyle());
    }

    // These 20001 points are all different, so dropping repeats cannot shorten the list. It is
    // refused for its length, with the same text as a list that is too short.
    Json many = Json::array();
    for (int i = 0; i < 20001; ++i) many.push_back({i, 0});
    Session s = session();
    auto r = s.execute("mline", Json{{"points", many}});
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().text(), "invalid parameters for `mline`: need 2 or more distinct points");
    // Points 1e-13 apart count as one. An unknown style gives its own message without the usual
    // prefix, quoting the name trimmed but in the case it was typed.
    const std::pair<const char*, const char*> refusals[] = {
        {R"({})", "invalid parameters for `mline`: `points` (2 or more) is required"},
        {R"({"points":[[0,0],[1e-13,0]]})", "invalid parameters for `mline`: need 2 or more distinct points"},
        {R"({"points":[[0,0],[1,0]],"justification":"middle"})",
         "invalid parameters for `mline`: justification must be top, zero or bottom"},
        {R"({"points":[[0,0],[1,0]],"scale":2e12})", "invalid parameters for `mline`: scale is out of range"},
        // Values of the wrong type are refused, not taken for their defaults.
        {R"({"points":[[0,0],[1,0]],"justification":7})",
         "invalid parameters for `mline`: justification must be top, zero or bottom"},
        {R"({"points":[[0,0],[1,0]],"scale":"3"})", "invalid parameters for `mline`: `scale` (number) is required"},
        {R"({"points":[[0,0],[1,0]],"style":" Wall "})", "Cannot find multiline style \"Wall\"."},
    };
    for (const auto& [params, text] : refusals) EXPECT_EQ(refusal(s, "mline", params), text);
    // The refusals share one session, so this shows that none of them left a multiline behind.
    EXPECT_TRUE(in_model<Type::MLine>(s).empty());
}

TEST(MlineJson, DefaultsFromTheHeader) {
    // A metric drawing starts with a multiline scale of 20, where the sessions above gave 1.
    Session metric = Session::create();
    metric.new_drawing(true);
    ASSERT_TRUE(metric.execute("mline", Json::parse(R"({"points":[[0,0],[1,0]]})")));
    EXPECT_EQ(in_model<Type::MLine>(metric)[0].scale, 20.0);

    Session s = session();
    // The settings go into the header first, so the call below, which passes nothing but points,
    // has to take them from there. The scale is text with spaces around it and must still be read
    // as 3.5.
    auto d = s.doc_mut();
    (*d)->header.set_str("CMLSCALE", " 3.5 ");
    (*d)->header.set_i64("CMLJUST", 2);
    // The style has to be in the drawing for CMLSTYLE to find it. The header says WALL and the
    // style is named Wall, so the lookup ignores case.
    ent::mline::MLineStyle wall;
    wall.name = "Wall";
    wall.elements = {{1.0, {}, "ByLayer"}};
    (*d)->mline_styles.push_back(wall);
    (*d)->header.set_str("CMLSTYLE", "WALL");
    ASSERT_TRUE(s.execute("mline", Json::parse(R"({"points":[[0,0],[1,0]]})")));
    const MLine m = in_model<Type::MLine>(s)[0];
    EXPECT_EQ(m.scale, 3.5);
    // The header stores justification as a number: 2 is Bottom here, and 1 is Zero in the typed
    // test below.
    EXPECT_EQ(m.justification, MLineJust::Bottom);
    EXPECT_EQ(m.style, "Wall");
    EXPECT_EQ(m.def, wall);
    // A scale out of range from the header is refused as well.
    (*s.doc_mut())->header.set_f64("CMLSCALE", 5e12);
    EXPECT_EQ(refusal(s, "mline", R"({"points":[[0,0],[1,0]]})"), "invalid parameters for `mline`: scale is out of range");
}

TEST(MlineTyped, SettingsAndPoints) {
    Session s = session();
    type(s, {"mline"});
    EXPECT_EQ(s.take_output().back(), "Current settings: Justification = Top, Scale = 1.00, Style = STANDARD");
    EXPECT_EQ(s.prompt_text(), "Specify start point or [Justification/Scale/STyle]");
    type(s, {"st"});
    EXPECT_EQ(s.prompt_text(), "Enter mline style name or [?] <STANDARD>");
    type(s, {"?"});
    EXPECT_EQ(s.take_output().back(), "Loaded multiline styles: STANDARD");
    // An unknown name leaves the style question open, so the " standard " typed next answers it
    // and "j" then reaches the start prompt.
    type(s, {"nothing"});
    EXPECT_EQ(s.take_output().back(), "Cannot find multiline style \"nothing\".");
    type(s, {" standard ", "j"});
    EXPECT_EQ(s.prompt_text(), "Enter justification type or [Top/Zero/Bottom] <top>");
    // Refused in the same way: "z" still answers this question, and "s" then opens the scale
    // question.
    type(s, {"middle"});
    EXPECT_EQ(s.take_output().back(), "Enter Top, Zero or Bottom.");
    type(s, {"z", "s"});
    EXPECT_EQ(s.prompt_text(), "Enter mline scale <1.00>");
    type(s, {"wide"});
    EXPECT_EQ(s.take_output().back(), "Requires a number.");
    type(s, {"20"});
    EXPECT_EQ(s.take_output().back(), "Current settings: Justification = Zero, Scale = 20.00, Style = STANDARD");
    // The answers are in the header before any point is given. The fallback of -1 differs from the
    // expected values, so a variable that was not written would show up.
    const auto& header = (*s.doc())->header;
    EXPECT_EQ(header.i64("CMLJUST", -1), 1);
    EXPECT_EQ(header.f64("CMLSCALE", -1), 20.0);
    EXPECT_EQ(header.str("CMLSTYLE", ""), "STANDARD");

    // The repeated start point adds no vertex, so after these three inputs there are two points
    // and Close is not offered yet.
    type(s, {"0,0", "0,0", "5,0"});
    EXPECT_EQ(s.prompt_text(), "Specify next point or [Undo]");
    EXPECT_TRUE(in_model<Type::MLine>(s).empty());  // shown in the preview only until finished
    type(s, {"5,5"});
    EXPECT_EQ(s.prompt_text(), "Specify next point or [Close/Undo]");
    // Undo takes back 9,9, and Close then finishes with the three vertices left.
    type(s, {"9,9", "u", "c"});
    EXPECT_FALSE(s.running_machine());
    const auto all = in_model<Type::MLine>(s);
    ASSERT_EQ(all.size(), 1u);
    EXPECT_EQ(all[0].points(), (std::vector<Vec2>{{0, 0}, {5, 0}, {5, 5}}));
    EXPECT_TRUE(all[0].closed);
    EXPECT_EQ(all[0].justification, MLineJust::Zero);
    EXPECT_EQ(all[0].scale, 20.0);
    // The settings changes and the multiline together make a single undo step.
    EXPECT_EQ((**s.state()).undo_stack().size(), 1u);

    // The next one starts from the stored settings; Enter after one point adds nothing.
    type(s, {"mline"});
    EXPECT_EQ(s.take_output().back(), "Current settings: Justification = Zero, Scale = 20.00, Style = STANDARD");
    type(s, {"1,1", ""});
    EXPECT_FALSE(s.running_machine());
    EXPECT_EQ(in_model<Type::MLine>(s).size(), 1u);
    // Enter with two points makes an open one.
    type(s, {"mline", "0,0", "3,0", ""});
    EXPECT_EQ(in_model<Type::MLine>(s).size(), 2u);
    EXPECT_FALSE(in_model<Type::MLine>(s)[1].closed);
}

TEST(MlineExplode, ElementLinesTakeTheElementsColourAndLinetype) {
    Session s = session();
    ent::mline::MLineStyle style;
    // The first element has its own colour and linetype. The second has no colour and a linetype
    // of " bylayer ", matched despite case and spaces, so its pieces take both from the multiline.
    style.elements = {{0.5, brivok_color::Color::index(1), "HIDDEN"}, {-0.5, {}, " bylayer "}};
    style.startCaps.line = true;
    // With zero justification and a scale of 1 the offsets apply as they are, putting the element
    // lines at y = 0.5 and y = -0.5.
    MLine m = MLine::make(style, std::vector<Vec2>{{0, 0}, {10, 0}}, false, MLineJust::Zero, 1.0);
    // Cuts the element at index 1 from 4 to 6 along the segment, so its line comes out as two
    // pieces, 0 to 4 and 6 to 10.
    m.vertices[0].cuts.push_back({1, 4.0, 6.0});
    auto d = s.doc_mut();
    ent::Common common;
    common.color = brivok_color::Color::index(3);
    common.linetype = "DASHED";
    const Handle h = *(*d)->add(brivok_doc::Space::model(), common, m);
    auto r = s.execute("explode", Json{{"handles", {h.hex()}}});
    ASSERT_TRUE(r);
    // The pieces replace the multiline, so its handle no longer finds anything and the model holds
    // just the lines compared below.
    EXPECT_FALSE((*s.doc())->entity(h));
    struct Want {
        Vec3 a, b;
        int color;
        const char* linetype;
    };
    // The order matters, as pieces are matched by index: element by element, each along its
    // length, then the cap. The cap takes the multiline's colour 3 and DASHED, not those of the
    // first element.
    const Want want[] = {
        {{0, 0.5, 0}, {10, 0.5, 0}, 1, "HIDDEN"},
        {{0, -0.5, 0}, {4, -0.5, 0}, 3, "DASHED"},
        {{6, -0.5, 0}, {10, -0.5, 0}, 3, "DASHED"},
        {{0, 0.5, 0}, {0, -0.5, 0}, 3, "DASHED"},  // the start cap line
    };
    const auto pieces = model(s);
    // Stops the test on a different count, since the loop indexes the wanted lines by piece.
    ASSERT_EQ(pieces.size(), std::size(want));
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        SCOPED_TRACE(i);
        const auto* l = pieces[i].kind.get_if<Type::Line>();
        ASSERT_TRUE(l);
        EXPECT_NEAR((l->a - want[i].a).len(), 0, 1e-12);
        EXPECT_NEAR((l->b - want[i].b).len(), 0, 1e-12);
        EXPECT_EQ(pieces[i].common.color, brivok_color::Color::index(static_cast<std::uint8_t>(want[i].color)));
        EXPECT_EQ(pieces[i].common.linetype, want[i].linetype);
    }

    // A multiline with nothing to draw stays rather than vanish.
    const Handle empty = *(*s.doc_mut())->add(brivok_doc::Space::model(), {}, MLine{});
    // Exploding it still reports success, so the check that it is kept has to look it up by
    // handle.
    ASSERT_TRUE(s.execute("explode", Json{{"handles", {empty.hex()}}}));
    EXPECT_TRUE((*s.doc())->entity(empty));
}
