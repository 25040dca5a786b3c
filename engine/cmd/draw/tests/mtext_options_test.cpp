// The MTEXT options: the box and attachment of the built text, the sub-prompts, and the JSON
// readers of columns and paragraphs.
#include "engine/cmd/draw/mtext_options.hpp"

#include <cmath>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "engine/cmd/draw/msg.hpp"
#include "engine/tests/draw_support.hpp"

using namespace brivok_engine;
using namespace brivok_engine::test::draw;
using namespace brivok_engine::cmd::mtext_opts;

namespace {

namespace kit = brivok_engine::cmd::kit;
namespace msg = brivok_engine::cmd::draw::msg;

// The entries of MTEXT's schema that the paragraph and column readers read.
constexpr kit::Param kOptionParams[] = {
    kit::text("list").refused_as(msg::kListStyles),
    kit::number("indent").must_be("a number"),
    kit::number("firstIndent").must_be("a number"),
    kit::number("rightIndent").must_be("a number"),
    kit::value("tabs").refused_as(msg::kTabsNumbers),
    kit::text("align").refused_as(msg::kAlignValues),
    kit::value("columns"),
};

// Runs the paragraph reader on a session of its own, so no test case sees the settings of another.
// The name passed to kit::Params is the one the refusals carry, as in "invalid parameters for
// `mtext`".
auto paragraphs_of(std::string_view params, std::string contents) {
    const Session s = session();
    const Json values = Json::parse(params);
    return json_paragraphs(kit::Params("mtext", kOptionParams, values, s), std::move(contents));
}

// The height is that of the text, not of the columns: it becomes the gutter when the JSON gives
// none. The width is that of one column.
auto columns_of(std::string_view params, double height, double width) {
    const Session s = session();
    const Json values = Json::parse(params);
    return json_columns(kit::Params("mtext", kOptionParams, values, s), height, width);
}

// The first corner of the box. Points given to the sub-prompts are measured from it, and at the
// origin their coordinates are the distances themselves.
constexpr Vec2 kCorner{0, 0};

// Answers the sub-prompt, following the chain it opens; the error text of a refusal, else "".
std::string answer(Session& s, std::optional<MTextAsk>& ask, MTextOpts& o, const Input& in) {
    // The ask must hold a value here. A refusal returns before it is overwritten, so the same
    // prompt can be answered again; an accepted answer stores the next ask, or nothing once the
    // option is done.
    auto next = input(*ask, s, in, o, kCorner);
    if (!next) return next.error().text();
    ask = *next;
    return "";
}

}  // namespace

// Attachments count by rows from the top left, 1 to 9. A box from (0,0) to (10,-4) therefore puts
// 5 at its middle, (5,-2), and 9 at its bottom right, (10,-4).
TEST(MTextOptions, BoxAndAttachment) {
    struct Case {
        std::uint8_t attach;
        double rotation;
        Vec2 opposite;
        Vec2 at;
        double width;
    };
    const Case cases[] = {
        {1, 0, {10, -4}, {0, 0}, 10},
        {5, 0, {10, -4}, {5, -2}, 10},
        {9, 0, {10, -4}, {10, -4}, 10},
        // Dragged up and left: the box is the same rectangle seen from the other corner.
        {1, 0, {-10, 4}, {-10, 4}, 10},
        {0, 0, {10, -4}, {0, 0}, 10},   // 0 reads as 1
        {12, 0, {10, -4}, {10, -4}, 10},  // above 9 as 9
        // In the frame of a text turned a quarter: along is up, across is left.
        {9, brivok_geom::kPi / 2, {-4, 10}, {0, 10}, 10},
    };
    for (const Case& c : cases) {
        // The cast makes the 8-bit attachment print as a number rather than as a character.
        SCOPED_TRACE(testing::Message() << int(c.attach) << " " << c.opposite.x << "," << c.opposite.y);
        MTextOpts o;
        o.attach = c.attach;
        o.rotation = c.rotation;
        const auto t = o.mtext(kCorner, c.opposite, "x");
        EXPECT_NEAR(t.insert.x, c.at.x, 1e-12);
        EXPECT_NEAR(t.insert.y, c.at.y, 1e-12);
        EXPECT_NEAR(t.width, c.width, 1e-12);
        EXPECT_GE(t.attach, 1);
        EXPECT_LE(t.attach, 9);
    }
    // Columns stay only with a width: a corner straight across the text direction gives none.
    MTextOpts o;
    o.columns.emplace();
    o.columns->count = 2;
    o.columns->height = 5;
    // The rotation is 0, so the width is the x difference: 0 for this corner, 3 for the next one.
    EXPECT_FALSE(o.mtext(kCorner, Vec2{0, -4}, "x").columns);
    EXPECT_TRUE(o.mtext(kCorner, Vec2{3, -4}, "x").columns);
    o.width = 20;
    // Without an opposite corner the text is inserted at the first corner and takes its width from
    // the option.
    const auto t = o.mtext({1, 2}, std::nullopt, "x");
    EXPECT_EQ(t.insert, (Vec3{1, 2, 0}));
    EXPECT_EQ(t.width, 20);
}

// A header height that can't be read as a finite number falls back to 0.2, while text holding a
// number is read with its spaces ignored. A negative height comes through unchanged, so code that
// builds a text from these defaults has to check the sign itself.
TEST(MTextOptions, DefaultsFromTheDrawing) {
    Session s = session();
    EXPECT_EQ(MTextOpts::from_drawing(s).height, 0.2);
    EXPECT_EQ(MTextOpts::from_drawing(s).style, "Standard");
    auto& header = (*s.doc_mut())->header;
    header.set_str("TEXTSIZE", "abc");
    EXPECT_EQ(MTextOpts::from_drawing(s).height, 0.2);
    header.set_f64("TEXTSIZE", INFINITY);
    EXPECT_EQ(MTextOpts::from_drawing(s).height, 0.2);
    header.set_str("TEXTSIZE", " 2.5 ");
    EXPECT_EQ(MTextOpts::from_drawing(s).height, 2.5);
    header.set_i64("TEXTSIZE", -1);
    EXPECT_EQ(MTextOpts::from_drawing(s).height, -1);

    // Four decimals at most, without trailing zeros: 1.00004 rounds to 1.0000 and is written as 1.
    EXPECT_EQ(trim(0.2), "0.2");
    EXPECT_EQ(trim(90), "90");
    EXPECT_EQ(trim(1.00004), "1");
    EXPECT_EQ(trim(0.00004), "0");
}

// One set of options runs through all the steps, so their order matters: the spacing distances
// need the height of 0.3 set first, and later prompts show values stored by earlier ones.
TEST(MTextOptions, SimpleSubPrompts) {
    Session s = session();
    MTextOpts o;
    std::optional<MTextAsk> ask = MTextAsk::Height;
    EXPECT_EQ(prompt(*ask, o, kCorner).display(), "Specify height <0.2000>");
    EXPECT_EQ(answer(s, ask, o, Input::text("0")), "Requires a positive height.");
    // A finite, positive number can still be too large, and gets the same refusal as zero.
    EXPECT_EQ(answer(s, ask, o, Input::text("1e308")), "Requires a positive height.");
    EXPECT_EQ(answer(s, ask, o, Input::text("0.3")), "");
    EXPECT_FALSE(ask);
    EXPECT_EQ(o.height, 0.3);
    // The accepted height also goes to the header, where from_drawing finds it for the next text.
    EXPECT_EQ((*s.doc())->header.f64("TEXTSIZE", 0), 0.3);

    ask = MTextAsk::Justify;
    EXPECT_EQ(prompt(*ask, o, kCorner).display(), "Enter justification or [TL/TC/TR/ML/MC/MR/BL/BC/BR] <TL>");
    EXPECT_EQ(answer(s, ask, o, Input::point({1, 1})), "Invalid option keyword.");
    EXPECT_EQ(answer(s, ask, o, Input::text(" br ")), "");
    EXPECT_EQ(o.attach, 9);

    // Line spacing: a factor, or a distance between baselines (5/3 of the height per unit factor).
    const std::pair<const char*, double> spacings[] = {{"2x", 2}, {"0.5", 1}, {" 4X ", 4}};
    // At the height of 0.3 a factor of 1 is a distance of 0.3 * 5/3 = 0.5, so the bare "0.5" reads
    // as 1. The x marks a factor, in either case and with spaces around it.
    for (const auto& [typed, factor] : spacings) {
        SCOPED_TRACE(typed);
        ask = MTextAsk::LineSpacingType;
        EXPECT_EQ(answer(s, ask, o, Input::keyword("Exactly")), "");
        EXPECT_EQ(ask, MTextAsk::LineSpacingFactor);
        EXPECT_EQ(answer(s, ask, o, Input::text(typed)), "");
        EXPECT_FALSE(ask);
        EXPECT_NEAR(o.line_spacing, factor, 1e-12);
        EXPECT_TRUE(o.exact_spacing);
    }
    ask = MTextAsk::LineSpacingFactor;
    EXPECT_EQ(prompt(*ask, o, kCorner).display(), "Enter line spacing factor or distance <4x>");
    for (const char* typed : {"0.1x", "5x", "x", "abc"}) {
        EXPECT_EQ(answer(s, ask, o, Input::text(typed)), "Requires a factor between 0.25x and 4x, or a distance.");
    }
    // The refused entries left the 4 of the last accepted spacing.
    EXPECT_EQ(o.line_spacing, 4);

    ask = MTextAsk::Rotation;
    // Angles are typed and shown in degrees but stored in radians.
    EXPECT_EQ(answer(s, ask, o, Input::text("90")), "");
    EXPECT_NEAR(o.rotation, brivok_geom::kPi / 2, 1e-12);
    ask = MTextAsk::Rotation;
    EXPECT_EQ(prompt(*ask, o, kCorner).display(), "Specify rotation angle <90>");
    // A point on the corner itself gives no direction and counts as angle 0.
    EXPECT_EQ(answer(s, ask, o, Input::point(kCorner)), "");
    EXPECT_EQ(o.rotation, 0);

    brivok_doc::tables::TextStyle notes;
    notes.name = "Notes";
    (*s.doc_mut())->text_styles.push_back(notes);
    ask = MTextAsk::Style;
    // The question mark lists the styles and keeps the same prompt open.
    EXPECT_EQ(answer(s, ask, o, Input::keyword("?")), "");
    EXPECT_EQ(ask, MTextAsk::Style);
    EXPECT_EQ(s.output().back(), "Text styles: Standard, Notes");
    EXPECT_EQ(answer(s, ask, o, Input::text("missing")), "Cannot find text style \"missing\".");
    // The name matches in any case, and the spelling of the style table is stored.
    EXPECT_EQ(answer(s, ask, o, Input::text("notes")), "");
    EXPECT_EQ(o.style, "Notes");

    ask = MTextAsk::Width;
    EXPECT_EQ(answer(s, ask, o, Input::text("-1")), "Requires a non-negative width.");
    EXPECT_EQ(answer(s, ask, o, Input::text("1e308")), "Requires a non-negative width.");
    EXPECT_FALSE(o.width);
    // A picked width is the x distance from the corner without its sign: 7 here, not the straight
    // distance of about 7.6.
    EXPECT_EQ(answer(s, ask, o, Input::point({-7, 3})), "");
    EXPECT_EQ(o.width, 7);
}

// Static asks for the total width, count, gutter and height; Dynamic asks for the width of one
// column, the gutter and the height.
TEST(MTextOptions, ColumnFlows) {
    Session s = session();
    MTextOpts o;
    std::optional<MTextAsk> ask = MTextAsk::ColumnType;
    EXPECT_EQ(prompt(*ask, o, kCorner).display(), "Enter column type or [Dynamic/Static/No] <No>");
    EXPECT_EQ(answer(s, ask, o, Input::keyword("Static")), "");
    EXPECT_EQ(prompt(*ask, o, kCorner).display(), "Specify total width");
    EXPECT_EQ(answer(s, ask, o, Input::text("10")), "");
    EXPECT_EQ(ask, MTextAsk::ColumnCount);
    EXPECT_EQ(prompt(*ask, o, kCorner).display(), "Specify number of columns <2>");
    for (const char* typed : {"2.5", "0", "101"}) {
        EXPECT_EQ(answer(s, ask, o, Input::text(typed)), "Requires a whole number of columns from 1 to 100.");
    }
    EXPECT_EQ(answer(s, ask, o, Input::text("3")), "");
    EXPECT_EQ(prompt(*ask, o, kCorner).display(), "Specify gutter width <0.2000>");
    // Three columns have two gutters between them, and 2 * 6 = 12 is more than the total of 10.
    // The column width is stored only once a gutter fits, so it is still unset after this refusal.
    EXPECT_EQ(answer(s, ask, o, Input::text("6")), "The columns and gutters don't fit in the total width.");
    EXPECT_EQ(ask, MTextAsk::Gutter);
    EXPECT_FALSE(o.width);
    // The total less the gutters is shared out: (10 - 2 * 1) / 3 = 8/3.
    EXPECT_EQ(answer(s, ask, o, Input::text("1")), "");
    EXPECT_NEAR(*o.width, 8.0 / 3, 1e-12);
    EXPECT_EQ(ask, MTextAsk::ColumnHeight);
    // No height is stored yet, so Enter has no default to take. The picked point that follows
    // gives its vertical distance from the corner, 5.
    EXPECT_EQ(answer(s, ask, o, Input::enter()), "Requires a positive value.");
    EXPECT_EQ(answer(s, ask, o, Input::point({3, -5})), "");
    EXPECT_FALSE(ask);
    ASSERT_TRUE(o.columns);
    EXPECT_EQ(o.columns->type, brivok_doc::entity::MTextColumnType::Static);
    EXPECT_EQ(o.columns->count, 3);
    EXPECT_EQ(o.columns->gutter, 1);
    EXPECT_EQ(o.columns->height, 5);
    EXPECT_FALSE(o.columns->autoHeight);

    // Dynamic keeps the gutter and height; Enter takes the width as the column width.
    ask = MTextAsk::ColumnType;
    EXPECT_EQ(answer(s, ask, o, Input::text("d")), "");
    EXPECT_EQ(prompt(*ask, o, kCorner).display(), "Specify column width <2.6667>");
    EXPECT_EQ(answer(s, ask, o, Input::enter()), "");
    EXPECT_EQ(answer(s, ask, o, Input::enter()), "");
    EXPECT_EQ(prompt(*ask, o, kCorner).display(), "Specify column height <5.0000>");
    EXPECT_EQ(answer(s, ask, o, Input::enter()), "");
    EXPECT_FALSE(ask);
    EXPECT_TRUE(o.columns->autoHeight);
    EXPECT_EQ(o.columns->gutter, 1);

    // Enter at the count with a count of 1 stores the default 2.
    o.columns->type = brivok_doc::entity::MTextColumnType::Static;
    o.columns->count = 1;
    ask = MTextAsk::ColumnCount;
    EXPECT_EQ(answer(s, ask, o, Input::enter()), "");
    EXPECT_EQ(o.columns->count, 2);

    ask = MTextAsk::ColumnType;
    EXPECT_EQ(answer(s, ask, o, Input::text("x")), "Invalid option keyword.");
    EXPECT_EQ(answer(s, ask, o, Input::keyword("No")), "");
    EXPECT_FALSE(o.columns);
}

TEST(MTextOptions, JsonColumns) {
    using brivok_doc::entity::MTextColumnType;
    auto cols = [](const char* params, double width = 4) { return columns_of(params, 0.5, width); };
    // The star opens the reader's result, so this checks a successful read that holds no columns.
    // Without columns the zero width is not refused.
    EXPECT_FALSE(*cols(R"({"columns":{"type":"None"}})", 0));
    EXPECT_FALSE(*cols(R"({"columns":null})"));

    // Entries of the heights that are not positive numbers are dropped, leaving 2 and 3, and the
    // missing height is taken from that list. Given heights turn the automatic height off, and a
    // count of 0 is raised to 1.
    auto dyn = cols(R"({"columns":{"type":"dynamic","heights":[2,-1,3,"x"],"count":0}})");
    ASSERT_TRUE(dyn && *dyn);
    EXPECT_EQ((*dyn)->type, MTextColumnType::Dynamic);
    EXPECT_EQ((*dyn)->height, 3);
    EXPECT_EQ((*dyn)->heights, (std::vector<double>{2, 3}));
    EXPECT_FALSE((*dyn)->autoHeight);
    EXPECT_EQ((*dyn)->count, 1);
    EXPECT_EQ((*dyn)->gutter, 0.5);

    // Without a type the columns are static: the list of heights is ignored and the count is cut
    // to 100.
    auto fixed = cols(R"({"columns":{"height":6,"heights":[9],"count":250,"gutter":1,"reversed":true}})");
    ASSERT_TRUE(fixed && *fixed);
    EXPECT_EQ((*fixed)->type, MTextColumnType::Static);
    EXPECT_EQ((*fixed)->height, 6);
    EXPECT_TRUE((*fixed)->heights.empty());
    EXPECT_EQ((*fixed)->count, 100);
    EXPECT_EQ((*fixed)->gutter, 1);
    EXPECT_TRUE((*fixed)->flowReversed);

    // An explicit height of 0 is refused even when the heights could supply one; they stand in
    // only for a height left out.
    const std::pair<const char*, const char*> refusals[] = {
        {R"({"columns":{"type":""}})", "`columns.type` must be static or dynamic"},
        {R"({"columns":{"type":"dynamic","height":0,"heights":[3]}})", "columns need a positive `height`"},
        {R"({"columns":{"type":"dynamic"}})", "columns need a positive `height`"},
    };
    for (const auto& [params, text] : refusals) {
        SCOPED_TRACE(params);
        auto r = cols(params);
        ASSERT_FALSE(r);
        EXPECT_EQ(r.error().text(), std::string("invalid parameters for `mtext`: ") + text);
    }
    // Both the width and the height are missing here, and the width is reported first.
    EXPECT_EQ(cols(R"({"columns":{"type":"dynamic"}})", 0).error().text(),
              "invalid parameters for `mtext`: columns need a `width` (the width of one column)");
}

TEST(MTextOptions, JsonParagraphs) {
    // 70 tab stops from 70 down to 1: the first 64 read, written in ascending order.
    std::vector<int> down(70), up(64);
    // The cut to 64 comes before the sort: the stops kept are 70 down to 7, hence 7 to 70 when
    // written. Sorting first would keep 1 to 64.
    for (int i = 0; i < 70; ++i) down[i] = 70 - i;
    for (int i = 0; i < 64; ++i) up[i] = 7 + i;
    // Doubled braces are how fmt writes a literal brace.
    const std::string seventy = fmt::format(R"({{"tabs":[{}]}})", fmt::join(down, ","));
    const std::string first64 = fmt::format("\\pxi0,l0,t{}", fmt::join(up, ","));
    // The paragraph codes are written once, before the contents, and left out when nothing is set:
    // an indent of -2 counts as none. A list marks the text after each \P as well, and hangs its
    // marker by the indent, so 1 gives a first line of -1 and a tab stop at 1.
    const std::pair<std::string, std::string> cases[] = {
        {R"({"indent":2,"align":"center"})", "\\pxi0,l2,qc;a\\Pb"},
        {R"({"firstIndent":-1})", "\\pxi-1,l0;a\\Pb"},
        {R"({"indent":-2})", "a\\Pb"},
        {R"({"tabs":[3,1,2],"rightIndent":0.5,"align":"J"})", "\\pxi0,l0,r0.5,qj,t1,2,3;a\\Pb"},
        {seventy, first64 + ";a\\Pb"},
        {R"({"list":"Letters","indent":1,"align":"nonsense"})", "\\pxi-1,l1,t1;a.\ta\\Pb.\tb"},
    };
    for (const auto& [params, contents] : cases) {
        SCOPED_TRACE(params);
        auto r = paragraphs_of(params, "a\\Pb");
        ASSERT_TRUE(r) << r.error().text();
        EXPECT_EQ(*r, contents);
    }
    // An alignment of the wrong type is refused, while an unknown word was ignored above; an
    // unknown list style is refused. One negative stop refuses the whole tabs array.
    const std::pair<const char*, const char*> refusals[] = {
        {R"({"indent":1001})", "`indent` must be a number"},
        {R"({"firstIndent":"1"})", "`firstIndent` must be a number"},
        {R"({"list":"roman"})", "`list` must be bullet, number, lower or upper"},
        {R"({"align":1})", "`align` must be left, center, right, justify or distributed"},
        {R"({"tabs":[1,-2]})", "`tabs` must be an array of numbers"},
        {R"({"tabs":3})", "`tabs` must be an array of numbers"},
    };
    for (const auto& [params, text] : refusals) {
        SCOPED_TRACE(params);
        auto r = paragraphs_of(params, "a");
        ASSERT_FALSE(r);
        EXPECT_EQ(r.error().text(), std::string("invalid parameters for `mtext`: ") + text);
    }
}
