// MLEADERSTYLE: listing, creating and changing styles by their rules, the current style, and the
// names that saving would drop.
#include "engine/cmd/props/tests/support.hpp"

using namespace brivok_engine;
using namespace brivok_engine::test::props;

namespace {

constexpr std::string_view kStandard =
    R"({"annotative":false,"arrowSize":0.18,"dogleg":0.36,"landingGap":0.09,"name":"Standard","textHeight":0.18,"textStyle":"Standard"})";

}  // namespace

TEST(MLeaderStyles, ListCreateAndChange) {
    Session s = session();
    writable(s).header.vars.erase("CMLEADERSTYLE");
    const brivok_doc::Drawing before = drawing(s);
    for (const char* params : {"{}", R"({"name":"  "})"}) {
        EXPECT_EQ(answer(s, "mleaderstyle", params), fmt::format(R"({{"current":"Standard","styles":[{}]}})", kStandard))
            << params;
    }
    EXPECT_EQ(answer(s, "mleaderstyle", R"({"name":5,"arrowSize":1})"),
              "invalid parameters for `mleaderstyle`: `name` (text) is required");
    EXPECT_EQ(drawing(s).mleader_styles, before.mleader_styles);
    EXPECT_EQ(drawing(s).header.get("CMLEADERSTYLE"), nullptr);

    // A new style is the default record with the trimmed name, made current.
    const Json made = *run(s, "mleaderstyle", R"({"name":" Callout "})");
    EXPECT_EQ(made.at("current"), "Callout");
    EXPECT_EQ(made.at("styles").size(), 2u);
    EXPECT_EQ(made.at("styles")[1].dump(),
              R"({"annotative":false,"arrowSize":0.18,"dogleg":0.36,"landingGap":0.09,"name":"Callout","textHeight":0.18,"textStyle":"Standard"})");

    // Zero is taken for every size but the text height; negative numbers and texts are refused.
    ASSERT_TRUE(run(s, "mleaderstyle",
                    R"({"name":"callout","arrowSize":0,"landingGap":0,"dogleg":0,"annotative":true,"current":false})"));
    const auto& c = drawing(s).mleader_styles[1];
    EXPECT_EQ(c.name, "Callout");  // an existing style keeps its stored name
    EXPECT_EQ(c.arrowSize, 0.0);
    EXPECT_EQ(c.textHeight, 0.18);
    EXPECT_EQ(c.landingGap, 0.0);
    EXPECT_EQ(c.dogleg, 0.0);
    EXPECT_TRUE(c.annotative);
    EXPECT_EQ(drawing(s).header.str("CMLEADERSTYLE", ""), "Callout");
    const std::pair<const char*, const char*> refusals[] = {
        {R"({"name":"CALLOUT","textHeight":0})", "`textHeight` must be positive"},
        {R"({"name":"CALLOUT","arrowSize":-1})", "`arrowSize` must be zero or positive"},
        {R"({"name":"CALLOUT","textHeight":"2"})", "`textHeight` must be positive"},
    };
    for (const auto& [params, why] : refusals) {
        EXPECT_EQ(answer(s, "mleaderstyle", params), fmt::format("invalid parameters for `mleaderstyle`: {}", why))
            << params;
    }
    ASSERT_TRUE(run(s, "mleaderstyle", R"({"name":"CALLOUT","dogleg":null,"landingGap":0.5})"));
    const auto& after = drawing(s).mleader_styles[1];  // the drawing is copied on write
    EXPECT_EQ(after.arrowSize, 0.0);
    EXPECT_EQ(after.textHeight, 0.18);
    EXPECT_EQ(after.landingGap, 0.5);
    EXPECT_EQ(drawing(s).header.str("CMLEADERSTYLE", ""), "CALLOUT");  // as supplied
}

TEST(MLeaderStyles, NamesFollowTheSymbolNameRule) {
    Session s = session();
    for (const std::string& name : {std::string("A|B"), std::string("x:y"), std::string("a`b"), std::string(256, 'n')}) {
        EXPECT_EQ(answer(s, "mleaderstyle", Json{{"name", name}}.dump()),
                  "invalid parameters for `mleaderstyle`: bad style name")
            << name;
    }
    EXPECT_EQ(drawing(s).mleader_styles.size(), 1u);
    EXPECT_EQ(drawing(s).header.str("CMLEADERSTYLE", ""), "Standard");
    EXPECT_TRUE(run(s, "mleaderstyle", Json{{"name", std::string(255, 'n')}}.dump()));

    EXPECT_EQ(Session::empty().execute("mleaderstyle", Json::object()).error().text(),
              "command `mleaderstyle` is not available right now: no drawing open");
}

// A file names a multileader style's text style by its record: one the drawing lacks is refused,
// with nothing changed, and one given in other letter case is stored as the drawing spells it.
TEST(MLeaderStyles, TextStyleIsOneTheDrawingHolds) {
    Session s = session();
    ASSERT_TRUE(run(s, "style", R"({"name":"Notes","current":false})"));
    const brivok_doc::Drawing before = drawing(s);
    for (const char* params : {R"({"name":"Callout","textStyle":"Ghost"})", R"({"name":"Standard","textStyle":""})"}) {
        EXPECT_EQ(answer(s, "mleaderstyle", params),
                  fmt::format("invalid parameters for `mleaderstyle`: no text style `{}`",
                              Json::parse(params).at("textStyle").get<std::string>()))
            << params;
        EXPECT_EQ(drawing(s).mleader_styles, before.mleader_styles);
        EXPECT_EQ(drawing(s).header.str("CMLEADERSTYLE", ""), before.header.str("CMLEADERSTYLE", ""));
    }
    ASSERT_TRUE(run(s, "mleaderstyle", R"({"name":"Callout","textStyle":"NOTES"})"));
    EXPECT_EQ(drawing(s).mleader_styles.back().textStyle, "Notes");
}
