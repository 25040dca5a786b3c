// TEXT: the JSON face with its justification codes, and the machine placing line after line.
#include <cmath>

#include "engine/cmd/draw/text.hpp"
#include "fonts/shaped.hpp"
#include "render/text_draw.hpp"
#include "engine/tests/draw_support.hpp"
#include "engine/tests/kit.hpp"
#include "engine/units.hpp"

using namespace brivok_engine;
using namespace brivok_engine::test::draw;
using Type = ent::EntityKind::Type;

TEST(TextJson, Placement) {
    Session s = session();
    ASSERT_TRUE(s.execute("text", Json::parse(R"({"at":[0,0],"text":""})")));
    ASSERT_TRUE(s.execute("text", Json::parse(R"({"at":[1,2],"text":"x","justify":"tl","rotation":90})")));
    ASSERT_TRUE(s.execute("text", Json::parse(R"({"at":[1,2],"text":"y","height":2})")));
    const auto texts = in_model<Type::Text>(s);
    ASSERT_EQ(texts.size(), 3u);
    EXPECT_EQ(texts[0].height, 0.2);
    EXPECT_EQ(texts[0].style, "Standard");
    EXPECT_FALSE(texts[0].alignPt);
    EXPECT_EQ(texts[1].halign, ent::HAlign::Left);
    EXPECT_EQ(texts[1].valign, ent::VAlign::Top);
    EXPECT_EQ(texts[1].alignPt, texts[1].insert);
    EXPECT_NEAR(texts[1].rotation, brivok_geom::kPi / 2, 1e-12);
    EXPECT_EQ(texts[1].height, 0.2);
    EXPECT_FALSE(texts[2].alignPt);
    EXPECT_EQ(texts[2].height, 2);
}

// Aligned and fitted texts: both spellings of both codes, the alignment point at the insertion
// point, and a baseline of length 0 drawn from the insertion point as a left-aligned text is.
TEST(TextJson, AlignAndFitStartAtTheInsertionPoint) {
    Session s = session();
    ASSERT_TRUE(s.execute("text", Json::parse(R"({"at":[1,2],"text":"AB","rotation":30,"height":2})")));
    for (const char* code : {"A", "align", "F", "FIT"}) {
        SCOPED_TRACE(code);
        Json params = Json::parse(R"({"at":[1,2],"text":"AB","rotation":30,"height":2})");
        params["justify"] = code;
        ASSERT_TRUE(s.execute("text", params));
    }
    const auto texts = in_model<Type::Text>(s);
    ASSERT_EQ(texts.size(), 5u);
    const auto left = brivok_render::place_text_entity(**s.doc(), texts[0], texts[0].value);
    ASSERT_FALSE(left.strokes.empty());
    const ent::HAlign want[] = {ent::HAlign::Aligned, ent::HAlign::Aligned, ent::HAlign::Fit, ent::HAlign::Fit};
    for (std::size_t i = 1; i < 5; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(texts[i].halign, want[i - 1]);
        EXPECT_EQ(texts[i].valign, ent::VAlign::Baseline);
        EXPECT_EQ(texts[i].alignPt, texts[i].insert);
        EXPECT_EQ(brivok_render::place_text_entity(**s.doc(), texts[i], texts[i].value).strokes, left.strokes);
    }
}

TEST(TextJson, Refusals) {
    const std::pair<const char*, const char*> cases[] = {
        {R"({"text":"x"})", "`at` ([x, y]) is required"},
        {R"({"at":[0,0]})", "`text` is required"},
        {R"({"at":[0,0],"text":"x","height":-1})", "height must be positive"},
        {R"({"at":[0,0],"text":"x","justify":" TL"})", "unknown justification"},
        // Values of the wrong type are refused, not taken for their defaults.
        {R"({"at":[0,0],"text":"x","height":"3"})", "`height` (number) is required"},
        {R"({"at":[0,0],"text":"x","justify":5})", "`justify` (text) is required"},
        {R"({"at":[0,0],"text":5})", "`text` is required"},
    };
    for (const auto& [params, text] : cases) {
        SCOPED_TRACE(params);
        Session s = session();
        auto r = s.execute("text", Json::parse(params));
        ASSERT_FALSE(r);
        EXPECT_EQ(r.error().text(), std::string("invalid parameters for `text`: ") + text);
        EXPECT_EQ((*s.doc())->model.len(), 0u);
    }
    Session z = session();
    (*z.doc_mut())->header.set_f64("TEXTSIZE", 0);
    EXPECT_FALSE(z.execute("text", Json::parse(R"({"at":[0,0],"text":"x"})")));
}

TEST(TextTyped, LinesDownTheColumn) {
    Session s = session();
    type(s, {"text"});
    EXPECT_EQ(s.output().back(),
              "Current text style:  \"Standard\"  Text height:  0.2000  Annotative:  No  Justify:  Left");
    EXPECT_EQ(s.prompt_text(), "Specify start point of text or [Justify/Style]");
    type(s, {"0,0"});
    EXPECT_EQ(s.prompt_text(), "Specify height <0.2000>");
    type(s, {"0"});
    EXPECT_EQ(s.output().back(), "Requires a positive height.");
    type(s, {"1"});
    EXPECT_EQ(s.prompt_text(), "Specify rotation angle of text <0>");
    type(s, {"x"});
    EXPECT_EQ(s.output().back(), "Requires an angle.");
    type(s, {"0", "A", "B", "C"});
    EXPECT_EQ(s.prompt_text(), "Enter text");
    type(s, {""});
    EXPECT_FALSE(s.running_machine());
    const auto texts = in_model<Type::Text>(s);
    ASSERT_EQ(texts.size(), 3u);
    const double ys[] = {0, -5.0 / 3, -10.0 / 3};
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_NEAR(texts[i].insert.x, 0, 1e-12);
        EXPECT_NEAR(texts[i].insert.y, ys[i], 1e-12);
        EXPECT_EQ(texts[i].height, 1);
    }
    EXPECT_EQ(texts[2].value, "C");
    // The typed height became TEXTSIZE; all of it is one undo step.
    EXPECT_EQ((*s.doc())->header.f64("TEXTSIZE", 0), 1);
    EXPECT_EQ((**s.state()).undo_depth(), 1u);

    // A line that would lie beyond the drawing's range is refused when it is typed; the lines
    // before it stay.
    type(s, {"text", "0,-999999999998", "1", "0", "A", "B"});
    type(s, {"C"});
    EXPECT_NE(s.output().back().find("the result lies beyond"), std::string::npos);
    EXPECT_TRUE(s.running_machine());
    type(s, {""});
    EXPECT_EQ(in_model<Type::Text>(s).size(), 5u);
    EXPECT_EQ((**s.state()).undo_depth(), 2u);
}

TEST(TextTyped, JustificationAndHeights) {
    Session s = session();
    type(s, {"text", "j"});
    EXPECT_EQ(s.prompt_text(),
              "Enter an option or [Left/Center/Right/Align/Middle/Fit/TL/TC/TR/ML/MC/MR/BL/BC/BR]");
    type(s, {""});
    EXPECT_EQ(s.prompt_text().substr(0, 15), "Enter an option");
    type(s, {"mc"});
    // An unknown code keeps the previous justification.
    type(s, {"j", "xyz"});
    // A picked height leaves TEXTSIZE alone.
    type(s, {"0,0", "0,3", "", "T", ""});
    const auto texts = in_model<Type::Text>(s);
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0].halign, ent::HAlign::Center);
    EXPECT_EQ(texts[0].valign, ent::VAlign::Middle);
    EXPECT_EQ(texts[0].height, 3);
    EXPECT_EQ((*s.doc())->header.f64("TEXTSIZE", 0), 0.2);

    // Enter at the height with a TEXTSIZE of 0 is refused like a typed 0.
    Session z = session();
    (*z.doc_mut())->header.set_f64("TEXTSIZE", 0);
    type(z, {"text", "0,0", ""});
    EXPECT_EQ(z.output().back(), "Requires a positive height.");
    EXPECT_EQ(z.prompt_text(), "Specify height <0.0000>");
}

// Align and Fit, by keyword or by word, ask for the two ends of the baseline and take its angle;
// aligned lines are as high as their characters spread over it make them, fit lines have the height
// given. Every line spans the baseline moved down below the line before it.
TEST(TextTyped, AlignAndFitSpanTheBaselinePicked) {
    struct Case {
        const char* word;
        ent::HAlign want;
        const char* height;  // the answer between the baseline and the lines, if any
    };
    const Case cases[] = {{"a", ent::HAlign::Aligned, nullptr}, {"FIT", ent::HAlign::Fit, "2"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.word);
        Session s = session();
        type(s, {"text", "j", c.word});
        EXPECT_EQ(s.prompt_text(), "Specify first endpoint of text baseline");
        type(s, {"10,10"});
        EXPECT_EQ(s.prompt_text(), "Specify second endpoint of text baseline");
        type(s, {"10,10"});
        EXPECT_EQ(s.output().back(), "The endpoints of the baseline must differ.");
        type(s, {"10,30"});
        if (c.height != nullptr) {
            EXPECT_EQ(s.prompt_text(), "Specify height <0.2000>");
            type(s, {c.height});
        }
        EXPECT_EQ(s.prompt_text(), "Enter text");
        type(s, {"WIDE TEXT", "AB", ""});
        EXPECT_FALSE(s.running_machine());
        const auto texts = in_model<Type::Text>(s);
        ASSERT_EQ(texts.size(), 2u);
        // The second line lies 5/3 of the taller line below the first.
        const double below[] = {0, 5 * std::max(texts[0].height, texts[1].height) / 3};
        for (std::size_t i = 0; i < 2; ++i) {
            const auto& t = texts[i];
            SCOPED_TRACE(t.value);
            EXPECT_EQ(t.halign, c.want);
            EXPECT_NEAR(t.rotation, brivok_geom::kPi / 2, 1e-12);
            ASSERT_TRUE(t.alignPt);
            EXPECT_NEAR(t.insert.x, 10 + below[i], 1e-9);
            EXPECT_NEAR(t.insert.y, 10, 1e-9);
            EXPECT_NEAR(t.alignPt->x, 10 + below[i], 1e-9);
            EXPECT_NEAR(t.alignPt->y, 30, 1e-9);
            // Drawn from the first end to the second at the height stored.
            const auto drawn = brivok_render::place_text_entity(**s.doc(), t, t.value);
            ent::Text plain = t;
            plain.halign = ent::HAlign::Left;
            plain.alignPt.reset();
            if (c.want == ent::HAlign::Aligned) {
                EXPECT_NEAR(brivok_render::place_text_entity(**s.doc(), plain, t.value).advance, 20, 1e-9);
            } else {
                EXPECT_EQ(t.height, 2);
            }
            EXPECT_FALSE(drawn.strokes.empty());
        }
        if (c.want == ent::HAlign::Aligned) {
            EXPECT_LT(texts[0].height, texts[1].height);
        }
        EXPECT_EQ((**s.state()).undo_depth(), 1u);
    }
}

// The Style keyword of the start prompt makes a style current for the texts of this and later
// commands, within the command's one undo step.
TEST(TextTyped, StyleKeywordChoosesTheStyle) {
    Session s = session();
    ASSERT_TRUE(s.execute("style", Json::parse(R"({"name":"Notes","current":false})")));
    const std::size_t depth = (**s.state()).undo_depth();
    type(s, {"text", "s"});
    EXPECT_EQ(s.prompt_text(), "Enter style name or [?] <Standard>");
    type(s, {"?"});
    EXPECT_EQ(s.output().back(), "Text styles: Standard, Notes");
    type(s, {"missing"});
    EXPECT_EQ(s.output().back(), "Cannot find text style \"missing\".");
    EXPECT_EQ(s.prompt_text(), "Enter style name or [?] <Standard>");
    type(s, {"notes"});
    EXPECT_EQ(s.prompt_text(), "Specify start point of text or [Justify/Style]");
    type(s, {"0,0", "1", "0", "T", ""});
    auto texts = in_model<Type::Text>(s);
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0].style, "Notes");
    EXPECT_EQ((*s.doc())->header.str("TEXTSTYLE", ""), "Notes");
    EXPECT_EQ((**s.state()).undo_depth(), depth + 1);

    // Enter keeps the style; undo takes the text and the style change back together.
    type(s, {"text", "s", "", "0,5", "1", "0", "U", ""});
    texts = in_model<Type::Text>(s);
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_EQ(texts[1].style, "Notes");
    ASSERT_TRUE(s.execute("u", Json::object()));
    ASSERT_TRUE(s.execute("u", Json::object()));
    EXPECT_EQ(in_model<Type::Text>(s).size(), 0u);
    EXPECT_EQ((*s.doc())->header.str("TEXTSTYLE", "Standard"), "Standard");
}

// A style name with a space, typed as one line or in double quotes, is one answer, as at MTEXT's
// Style option.
TEST(TextTyped, StyleNameWithASpace) {
    for (const char* line : {"title block", "\"Title Block\""}) {
        SCOPED_TRACE(line);
        Session s = session();
        ASSERT_TRUE(s.execute("style", Json::parse(R"({"name":"Title Block","current":false})")));
        type(s, {"text", "s"});
        ASSERT_TRUE(s.type_line(line));
        EXPECT_EQ(s.prompt_text(), "Specify start point of text or [Justify/Style]");
        type(s, {"0,0", "1", "0", "T", ""});
        const auto texts = in_model<Type::Text>(s);
        ASSERT_EQ(texts.size(), 1u);
        EXPECT_EQ(texts[0].style, "Title Block");
    }
}

// A height picked for a text of an annotative style is a size in the drawing: at the current
// annotation scale of 1:10 a distance of 30 gives a text of paper height 3, drawn 30 high.
TEST(TextTyped, PickedHeightOfAnAnnotativeText) {
    Session s = session();
    ASSERT_TRUE(s.execute("style", Json::parse(R"({"name":"Notes","annotative":true,"current":true})")));
    ASSERT_TRUE(s.execute("setvar", Json::parse(R"({"name":"CANNOSCALE","value":"1:10"})")));
    type(s, {"text", "0,0", "0,30", "0", "Picked", ""});
    type(s, {"text", "0,0", "3", "0", "Typed", ""});
    const auto texts = in_model<Type::Text>(s);
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_DOUBLE_EQ(texts[0].height, 3);
    EXPECT_DOUBLE_EQ(texts[1].height, 3);
}

// The lines of an annotative text are spaced by the height they are drawn at: at 1:10 a paper
// height of 1 is drawn 10 high, so the second line sits 50/3 below the first.
TEST(TextTyped, AnnotativeLinesSpacedByTheirDrawnHeight) {
    Session s = session();
    ASSERT_TRUE(s.execute("style", Json::parse(R"({"name":"Notes","annotative":true,"current":true})")));
    ASSERT_TRUE(s.execute("setvar", Json::parse(R"({"name":"CANNOSCALE","value":"1:10"})")));
    type(s, {"text", "0,0", "1", "90", "A", "B", ""});
    const auto texts = in_model<Type::Text>(s);
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_DOUBLE_EQ(texts[1].height, 1);
    EXPECT_NEAR(texts[1].insert.x, 50.0 / 3, 1e-9);
    EXPECT_NEAR(texts[1].insert.y, 0, 1e-9);
}

// A text takes the width factor and obliquing of the style it is made in, by both faces: it
// carries them itself and is drawn with its own. A style's unusable width factor leaves 1.
TEST(TextStyleShape, NewTextsTakeTheStylesWidthAndObliquing) {
    Session s = session();
    ASSERT_TRUE(s.execute("style", Json::parse(R"({"name":"Narrow","widthFactor":0.8,"oblique":15,"current":true})")));
    ASSERT_TRUE(s.execute("text", Json::parse(R"({"at":[0,0],"text":"JSON","height":2})")));
    type(s, {"text", "0,10", "2", "0", "Typed", ""});
    brivok_doc::tables::TextStyle odd;
    odd.name = "Odd";
    odd.widthFactor = 0;
    (*s.doc_mut())->text_styles.push_back(odd);
    ASSERT_TRUE(s.execute("setvar", Json::parse(R"({"name":"TEXTSTYLE","value":"Odd"})")));
    ASSERT_TRUE(s.execute("text", Json::parse(R"({"at":[0,20],"text":"Odd","height":2})")));
    const auto texts = in_model<Type::Text>(s);
    ASSERT_EQ(texts.size(), 3u);
    for (std::size_t i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(texts[i].style, "Narrow");
        EXPECT_DOUBLE_EQ(texts[i].widthFactor, 0.8);
        EXPECT_NEAR(texts[i].oblique, 15 * brivok_geom::kPi / 180, 1e-12);
    }
    EXPECT_EQ(texts[2].widthFactor, 1.0);
    EXPECT_EQ(texts[2].oblique, 0.0);
}

// A text made in a mirrored style carries the mirroring itself, so that a file holds it with the
// text as other programs read it, and is drawn as before.
TEST(TextStyleShape, NewTextsTakeTheStylesMirroring) {
    Session s = session();
    ASSERT_TRUE(s.execute("style", Json::parse(R"({"name":"Mirror","backwards":true,"upsideDown":true,"current":true})")));
    ASSERT_TRUE(s.execute("text", Json::parse(R"({"at":[0,0],"text":"AB","height":2})")));
    type(s, {"text", "0,10", "2", "0", "Typed", ""});
    const auto texts = in_model<Type::Text>(s);
    ASSERT_EQ(texts.size(), 2u);
    for (const auto& t : texts) {
        EXPECT_TRUE(t.backwards);
        EXPECT_TRUE(t.upsideDown);
    }
    ent::Text plain = texts[0];
    plain.backwards = plain.upsideDown = false;
    EXPECT_EQ(brivok_render::place_text_entity(**s.doc(), texts[0], "AB").strokes,
              brivok_render::place_text_entity(**s.doc(), plain, "AB").strokes);
}

// A style that fixes a height gives it to its new texts, by both faces: the typed face does not ask
// for one (a fit text neither), a height given by JSON still wins, and TEXTSIZE stays.
TEST(TextStyleShape, FixedHeightOfTheStyleIsTaken) {
    Session s = session();
    ASSERT_TRUE(s.execute("style", Json::parse(R"({"name":"Title","height":5,"current":true})")));
    ASSERT_TRUE(s.execute("text", Json::parse(R"({"at":[0,0],"text":"JSON"})")));
    ASSERT_TRUE(s.execute("text", Json::parse(R"({"at":[0,0],"text":"Given","height":2})")));
    type(s, {"text", "0,10"});
    EXPECT_EQ(s.prompt_text(), "Specify rotation angle of text <0>");
    type(s, {"0", "Typed", ""});
    type(s, {"text", "j", "f", "0,20", "30,20"});
    EXPECT_EQ(s.prompt_text(), "Enter text");
    type(s, {"Fit", ""});
    const auto texts = in_model<Type::Text>(s);
    ASSERT_EQ(texts.size(), 4u);
    const double want[] = {5, 2, 5, 5};
    for (std::size_t i = 0; i < 4; ++i) EXPECT_EQ(texts[i].height, want[i]) << texts[i].value;
    EXPECT_EQ((*s.doc())->header.f64("TEXTSIZE", 0), 0.2);
}

// A rotation given past a whole turn or below zero is kept as the direction it names, within one
// turn, by both faces of TEXT and MTEXT: a file holds it as written, and one of 1e300 degrees
// came out as a 300-digit angle.
TEST(TextRotation, KeptWithinOneTurn) {
    // A whole turn down is +0, never -0, and the typed faces give the very angle the JSON faces do.
    const std::pair<const char*, double> cases[] = {{"720.5", 0.5}, {"-90", 270}, {"360", 0},  {"-360", 0},
                                                    {"-0", 0},      {"-720", 0},  {"1e300", -1}};
    for (const auto& [given, degrees] : cases) {
        SCOPED_TRACE(given);
        Session s = session();
        Json text = Json::parse(R"({"at":[0,0],"text":"x"})");
        text["rotation"] = std::stod(given);
        ASSERT_TRUE(s.execute("text", text));
        Json note = Json::parse(R"({"at":[0,0],"text":"x"})");
        note["rotation"] = std::stod(given);
        ASSERT_TRUE(s.execute("mtext", note));
        type(s, {"text", "0,0", "1", given, "a", "", "mtext", "0,0", "r", given, "5,5", "b", ""});
        const auto texts = in_model<Type::Text>(s);
        const auto notes = in_model<Type::MText>(s);
        ASSERT_EQ(texts.size(), 2u);
        ASSERT_EQ(notes.size(), 2u);
        for (const double r : {texts[0].rotation, notes[0].rotation}) {
            if (degrees >= 0) {
                EXPECT_NEAR(r, degrees * units::kRadiansPerDegree, 1e-15);
            }
            EXPECT_TRUE(r >= 0 && r < 2 * brivok_geom::kPi && !std::signbit(r)) << r;
        }
        EXPECT_EQ(texts[1].rotation, texts[0].rotation);
        EXPECT_EQ(notes[1].rotation, notes[0].rotation);
    }
    Session s = session();
    type(s, {"text", "0,0", "1", "-90", "a", "", "mtext", "0,0", "r", "450", "5,5", "b", ""});
    EXPECT_NEAR(in_model<Type::Text>(s).at(0).rotation, 1.5 * brivok_geom::kPi, 1e-12);
    EXPECT_NEAR(in_model<Type::MText>(s).at(0).rotation, brivok_geom::kPi / 2, 1e-12);
}
