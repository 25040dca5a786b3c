// MTEXT: the JSON face and the machine from its box to its lines.
#include "engine/cmd/draw/mtext.hpp"

#include <cmath>

#include "doc/anno.hpp"
#include "doc/drawing.hpp"
#include "engine/tests/draw_support.hpp"
#include "engine/tests/kit.hpp"

using namespace brivok_engine;
using namespace brivok_engine::test::draw;
using Type = ent::EntityKind::Type;

namespace {

ent::MText mtext_from(const char* params) {
    Session s = session();
    auto r = s.execute("mtext", Json::parse(params));
    EXPECT_TRUE(r) << params << ": " << r.error().text();
    const auto texts = in_model<Type::MText>(s);
    return texts.empty() ? ent::MText{} : texts.front();
}

}  // namespace

TEST(MTextJson, Placement) {
    const auto t = mtext_from(R"({"at":[1,2],"text":"a\nb","justify":" mc ","attach":3})");
    EXPECT_EQ(t.insert, (Vec3{1, 2, 0}));
    EXPECT_EQ(t.contents, "a\\Pb");
    // A carriage return, alone or before a line feed, is a line break too: a file save drops it.
    EXPECT_EQ(mtext_from(R"({"at":[0,0],"text":"a\r\nb\rc"})").contents, "a\\Pb\\Pc");
    EXPECT_EQ(t.attach, 5);
    EXPECT_EQ(t.width, 0);
    EXPECT_EQ(t.height, 0.2);
    EXPECT_EQ(t.style, "Standard");
    EXPECT_EQ(t.lineSpacing, 1.0);
    EXPECT_FALSE(t.columns);

    const std::pair<const char*, int> attachments[] = {
        {R"({"at":[0,0],"text":"x","attach":12})", 9},
        {R"({"at":[0,0],"text":"x","attach":0})", 1},
        {R"({"at":[0,0],"text":"x","attach":6})", 6},
    };
    for (const auto& [params, attach] : attachments) EXPECT_EQ(mtext_from(params).attach, attach) << params;

    const auto u = mtext_from(R"({"at":[0,0],"text":"x","style":"standard","width":-5,"rotation":90,
                           "lineSpacingExact":true,"height":2.5,"indent":2,"align":"center"})");
    EXPECT_EQ(u.style, "Standard");
    EXPECT_EQ(u.width, 0);
    EXPECT_NEAR(u.rotation, brivok_geom::kPi / 2, 1e-15);
    EXPECT_EQ(u.lineSpacing, 1.0);
    EXPECT_TRUE(u.lineSpacingExact);
    EXPECT_EQ(u.height, 2.5);
    EXPECT_EQ(u.contents, "\\pxi0,l2,qc;x");

    const auto c = mtext_from(R"({"at":[0,0],"text":"x","width":4,"height":1,"columns":{"type":"dynamic","height":9}})");
    ASSERT_TRUE(c.columns);
    EXPECT_EQ(c.columns->height, 9);
    EXPECT_EQ(c.columns->gutter, 1);
    EXPECT_TRUE(c.columns->autoHeight);
}

TEST(MTextJson, RefusalsLeaveTheDrawing) {
    const std::pair<const char*, const char*> cases[] = {
        {R"({"text":"x"})", "`at` ([x, y]) is required"},
        {R"({"at":[0,0],"text":5})", "`text` is required"},
        {R"({"at":[0,0],"text":"x","height":0})", "height must be positive"},
        {R"({"at":[0,0],"text":"x","style":"missing"})", "no text style \"missing\""},
        {R"({"at":[0,0],"text":"x","justify":"X","attach":5})",
         "`justify` must be TL, TC, TR, ML, MC, MR, BL, BC or BR"},
        {R"({"at":[0,0],"text":"x","indent":1001})", "`indent` must be a number"},
        // Values of the wrong type or sign are refused, not taken for their defaults.
        {R"({"at":[0,0],"text":"x","attach":2.5})", "`attach` must be a whole number, 0 or more"},
        {R"({"at":[0,0],"text":"x","attach":-4})", "`attach` must be a whole number, 0 or more"},
        {R"({"at":[0,0],"text":"x","lineSpacing":"x"})", "`lineSpacing` (number) is required"},
        {R"({"at":[0,0],"text":"x","width":0,"columns":{}})", "columns need a `width` (the width of one column)"},
        {R"({"at":[0,0],"text":"x","width":2,"columns":{"type":"dynamic"}})", "columns need a positive `height`"},
        // Values that make no drawing.
        {R"({"at":[0,0],"text":"x","lineSpacing":1e308})", "`lineSpacing` must be from 0.25 to 4"},
        {R"({"at":[0,0],"text":"x","width":1e308})", "the text box must be at most 1e12 wide and high"},
        {R"({"at":[0,0],"text":"x","height":1e308})", "the text box must be at most 1e12 wide and high"},
        {R"({"at":[0,0],"text":"x","width":1e11,"columns":{"count":100,"height":1}})",
         "the text box must be at most 1e12 wide and high"},
    };
    for (const auto& [params, text] : cases) {
        SCOPED_TRACE(params);
        Session s = session();
        auto r = s.execute("mtext", Json::parse(params));
        ASSERT_FALSE(r);
        EXPECT_EQ(r.error().text(), std::string("invalid parameters for `mtext`: ") + text);
        EXPECT_EQ((*s.doc())->model.len(), 0u);
        EXPECT_EQ((**s.state()).undo_depth(), 0u);
    }
    Session z = session();
    (*z.doc_mut())->header.set_f64("TEXTSIZE", -1);
    EXPECT_EQ(z.execute("mtext", Json::parse(R"({"at":[0,0],"text":"x"})")).error().text(),
              "invalid parameters for `mtext`: height must be positive");
}

// A style that fixes a height gives it to a new multiline text, by both faces and by the typed
// Style option; a height given by JSON or by the Height option wins.
TEST(MTextStyle, FixedHeightOfTheStyleIsTaken) {
    Session s = session();
    ASSERT_TRUE(s.execute("style", Json::parse(R"({"name":"Title","height":5,"current":false})")));
    ASSERT_TRUE(s.execute("mtext", Json::parse(R"({"at":[0,0],"text":"a","style":"title"})")));
    ASSERT_TRUE(s.execute("mtext", Json::parse(R"({"at":[0,0],"text":"b","style":"Title","height":2})")));
    ASSERT_TRUE(s.execute("mtext", Json::parse(R"({"at":[0,0],"text":"c"})")));
    type(s, {"mtext", "0,0", "s", "Title", "40,-20", "d", ""});
    type(s, {"mtext", "0,0", "s", "Title", "h", "3", "40,-20", "e", ""});
    ASSERT_TRUE(s.execute("setvar", Json::parse(R"({"name":"TEXTSTYLE","value":"Title"})")));
    type(s, {"mtext", "0,0", "40,-20", "f", ""});
    const auto texts = in_model<Type::MText>(s);
    ASSERT_EQ(texts.size(), 6u);
    const double want[] = {5, 2, 0.2, 5, 3, 5};
    for (std::size_t i = 0; i < 6; ++i) EXPECT_EQ(texts[i].height, want[i]) << texts[i].contents;
}

TEST(MTextTyped, BoxThenLines) {
    Session s = session();
    type(s, {"mtext"});
    EXPECT_EQ(s.output().back(), "Current text style:  \"Standard\"  Text height:  0.2000  Annotative:  No");
    EXPECT_EQ(s.prompt_text(), "Specify first corner");
    type(s, {"0,0"});
    EXPECT_EQ(s.prompt_text(),
              "Specify opposite corner or [Height/Justify/Line spacing/Rotation/Style/Width/Columns]");

    // The rubber band is the box in the frame of the text.
    std::vector<ent::EntityKind> band;
    s.running_machine()->preview(s, {4, -2}, band);
    ASSERT_EQ(band.size(), 1u);
    const auto* box = band[0].get_if<Type::LwPolyline>();
    ASSERT_TRUE(box);
    EXPECT_TRUE(box->closed);
    ASSERT_EQ(box->vertices.size(), 4u);
    EXPECT_EQ(box->vertices[2].p, (Vec2{4, -2}));
    EXPECT_EQ(box->vertices[3].p, (Vec2{0, -2}));

    type(s, {"xyz"});
    EXPECT_EQ(s.output().back(), "Invalid option keyword.");
    type(s, {"j", "mc", "h", "2", "10,-4"});
    EXPECT_EQ(s.prompt_text(), "Enter text (use \\P for new paragraphs)");
    type(s, {"A"});
    EXPECT_EQ(s.prompt_text(), "Enter next line of text (empty line to finish)");
    type(s, {"B", ""});
    EXPECT_FALSE(s.running_machine());
    const auto texts = in_model<Type::MText>(s);
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0].contents, "A\\PB");
    EXPECT_EQ(texts[0].insert, (Vec3{5, -2, 0}));
    EXPECT_EQ(texts[0].width, 10);
    EXPECT_EQ(texts[0].attach, 5);
    EXPECT_EQ(texts[0].height, 2);
    // The text and the height it wrote into the header are one undo step.
    EXPECT_EQ((**s.state()).undo_depth(), 1u);
    ASSERT_TRUE(s.undo());
    EXPECT_EQ((*s.doc())->model.len(), 0u);
    EXPECT_EQ((*s.doc())->header.f64("TEXTSIZE", 0), 0.2);
}

TEST(MTextTyped, WidthSkipsTheCornerAndNothingTypedMakesNothing) {
    Session s = session();
    type(s, {"mtext", "1,1", "w", "20"});
    EXPECT_EQ(s.prompt_text(), "Enter text (use \\P for new paragraphs)");
    type(s, {"Note", ""});
    const auto texts = in_model<Type::MText>(s);
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0].insert, (Vec3{1, 1, 0}));
    EXPECT_EQ(texts[0].width, 20);

    Session e = session();
    type(e, {"mtext", "1,1", "5,5", ""});
    EXPECT_FALSE(e.running_machine());
    EXPECT_EQ((*e.doc())->model.len(), 0u);
}

TEST(MTextTyped, HeaderHeightOfZeroMakesNoText) {
    Session s = session();
    (*s.doc_mut())->header.set_f64("TEXTSIZE", 0);
    type(s, {"mtext", "0,0", "5,-5"});
    EXPECT_EQ(s.output().back(), "Requires a positive height.");
    // A width leads to the text only with a height: back at the corner, without the width.
    type(s, {"w", "20"});
    EXPECT_EQ(s.output().back(), "Requires a positive height.");
    EXPECT_EQ(s.prompt_text(),
              "Specify opposite corner or [Height/Justify/Line spacing/Rotation/Style/Width/Columns]");
    type(s, {"h", ""});
    EXPECT_EQ(s.output().back(), "Requires a positive height.");
    EXPECT_EQ(s.prompt_text(), "Specify height <0.0000>");
    type(s, {"1", "w", "20", "x", ""});
    const auto texts = in_model<Type::MText>(s);
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0].height, 1);
    EXPECT_EQ(texts[0].width, 20);
}

// A style whose name spells a command that runs inside others is still chosen by its name.
TEST(MTextTyped, StyleNamedLikeATransparentCommand) {
    Session s = session();
    brivok_doc::tables::TextStyle z;
    z.name = "Z";
    (*s.doc_mut())->text_styles.push_back(z);
    type(s, {"mtext", "0,0", "s", "z"});
    EXPECT_EQ(s.prompt_text(),
              "Specify opposite corner or [Height/Justify/Line spacing/Rotation/Style/Width/Columns]");
    type(s, {"5,-5", "Note", ""});
    const auto texts = in_model<Type::MText>(s);
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0].style, "Z");

    // A name with a space, typed as one line, is one answer.
    brivok_doc::tables::TextStyle site;
    site.name = "Site Notes";
    (*s.doc_mut())->text_styles.push_back(site);
    type(s, {"mtext", "0,0", "s"});
    ASSERT_TRUE(s.type_line("site notes"));
    EXPECT_EQ(s.prompt_text(),
              "Specify opposite corner or [Height/Justify/Line spacing/Rotation/Style/Width/Columns]");
    type(s, {"5,-5", "Note", ""});
    EXPECT_EQ(in_model<Type::MText>(s).back().style, "Site Notes");

    // In double quotes, as such names are typed on other prompts and at TEXT's Style option.
    type(s, {"mtext", "0,0", "s"});
    ASSERT_TRUE(s.type_line("\"Site Notes\""));
    EXPECT_EQ(s.prompt_text(),
              "Specify opposite corner or [Height/Justify/Line spacing/Rotation/Style/Width/Columns]");
    type(s, {"5,-5", "Quoted", ""});
    ASSERT_EQ(in_model<Type::MText>(s).size(), 3u);
    EXPECT_EQ(in_model<Type::MText>(s).back().contents, "Quoted");
    EXPECT_EQ(in_model<Type::MText>(s).back().style, "Site Notes");
}

// A box picked for an annotative text is drawn as picked: the text keeps its width at paper size,
// so at the current annotation scale of 1:10 the box of width 100 stores 10. A text that is not
// annotative keeps the box's width.
TEST(MTextTyped, AnnotativeTextFillsThePickedBox) {
    Session s = session();
    brivok_doc::tables::TextStyle notes;
    notes.name = "Notes";
    notes.annotative = true;
    (*s.doc_mut())->text_styles.push_back(notes);
    ASSERT_TRUE(s.execute("setvar", Json::parse(R"({"name":"CANNOSCALE","value":"1:10"})")));
    type(s, {"mtext", "0,0", "s", "notes", "j", "mc", "100,-50", "Note", ""});
    type(s, {"mtext", "0,0", "100,-50", "Plain", ""});
    const auto texts = in_model<Type::MText>(s);
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_DOUBLE_EQ(texts[0].width, 10);
    EXPECT_EQ(texts[0].insert, (Vec3{50, -25, 0}));
    EXPECT_DOUBLE_EQ(texts[1].width, 100);
    const auto& model = (*s.doc())->model;
    const auto first = model.begin();
    ASSERT_FALSE((*first)->common.annoScales.empty());
    const auto drawn = brivok_doc::anno::anno_scaled(**first, (*s.doc())->current_anno_scale().factor());
    EXPECT_DOUBLE_EQ(drawn.kind.get_if<Type::MText>()->width, 100);

    // A height and a width picked by points are sizes in the drawing too; typed ones are paper sizes.
    type(s, {"mtext", "0,0", "s", "notes", "h", "0,30", "w", "80,0", "Picked", ""});
    type(s, {"mtext", "0,0", "s", "notes", "h", "3", "w", "80", "Typed", ""});
    const auto more = in_model<Type::MText>(s);
    ASSERT_EQ(more.size(), 4u);
    EXPECT_DOUBLE_EQ(more[2].height, 3);
    EXPECT_DOUBLE_EQ(more[2].width, 8);
    EXPECT_DOUBLE_EQ(more[3].height, 3);
    EXPECT_DOUBLE_EQ(more[3].width, 80);
}

// The Columns option's picked sizes go to paper size as the Width option's do, and the text is
// drawn with its columns as picked: at 1:10 a picked column width of 50, gutter of 5 and height of
// 30 store 5, 0.5 and 3. A static total width picked is one in the drawing too.
TEST(MTextTyped, AnnotativeColumnsKeepPickedSizes) {
    Session s = session();
    brivok_doc::tables::TextStyle notes;
    notes.name = "Notes";
    notes.annotative = true;
    (*s.doc_mut())->text_styles.push_back(notes);
    ASSERT_TRUE(s.execute("setvar", Json::parse(R"({"name":"TEXTSTYLE","value":"Notes"})")));
    ASSERT_TRUE(s.execute("setvar", Json::parse(R"({"name":"CANNOSCALE","value":"1:10"})")));
    type(s, {"mtext", "0,0", "c", "d", "50,0", "5,0", "0,-30", "abc", ""});
    type(s, {"mtext", "0,-100", "c", "s", "110,-100", "2", "10,-100", "0,-130", "abc", ""});
    type(s, {"mtext", "0,-200", "w", "50,-200", "abc", ""});
    const auto texts = in_model<Type::MText>(s);
    ASSERT_EQ(texts.size(), 3u);
    ASSERT_TRUE(texts[0].columns && texts[1].columns);
    EXPECT_DOUBLE_EQ(texts[0].width, texts[2].width);
    EXPECT_DOUBLE_EQ(texts[0].width, 5);
    EXPECT_DOUBLE_EQ(texts[0].columns->gutter, 0.5);
    EXPECT_DOUBLE_EQ(texts[0].columns->height, 3);
    // Two columns in a total of 11 with a gutter of 1.
    EXPECT_DOUBLE_EQ(texts[1].width, 5);
    EXPECT_DOUBLE_EQ(texts[1].columns->gutter, 1);
    EXPECT_DOUBLE_EQ(texts[1].columns->height, 3);
    const auto first = (*s.doc())->model.begin();
    const auto drawn = brivok_doc::anno::anno_scaled(**first, (*s.doc())->current_anno_scale().factor());
    const auto* m = drawn.kind.get_if<Type::MText>();
    EXPECT_DOUBLE_EQ(m->width, 50);
    EXPECT_DOUBLE_EQ(m->columns->gutter, 5);
    EXPECT_DOUBLE_EQ(m->columns->height, 30);
}
