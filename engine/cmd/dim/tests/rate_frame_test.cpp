// DIMINSPECT: the inspection record from the parameters, its removal, the refusals and the
// machine at the command line.
#include <string>

#include <fmt/format.h>

#include "doc/drawing.hpp"
#include "doc/json.hpp"
#include "engine/cmd/dim/tests/dim_support.hpp"

using namespace brivok_engine;
using namespace brivok_engine::test::dim;

namespace {

struct Two {
    Session s = session();
    Handle a = handle_of(run(s, "dimlinear", R"({"p1":[0,0],"p2":[10,0],"at":[5,5]})"));
    Handle b = handle_of(run(s, "dimlinear", R"({"p1":[0,20],"p2":[10,20],"at":[5,25]})"));
    std::string both() const { return R"("handles":[")" + a.hex() + R"(",")" + b.hex() + "\"]"; }
};

}  // namespace

TEST(DimInspect, RecordFromParameters) {
    struct Case {
        const char* params;  // after the handles
        ent::Inspection want;
    };
    const std::string long_label(300, 'x');
    // 300 two-byte characters: cut by characters, not bytes.
    std::string wide;
    for (int i = 0; i < 300; ++i) wide += "\xc3\xa9";
    const Case cases[] = {
        {"", {0, "", "100%"}},
        {R"(,"shape":"ANGULAR","label":"A","rate":"25%")", {1, "A", "25%"}},
        {R"(,"shape":"none")", {2, "", "100%"}},
        {R"(,"remove":false)", {0, "", "100%"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.params);
        Two f;
        EXPECT_EQ(run(f.s, "diminspect", fmt::format("{{{}{}}}", f.both(), c.params)), Json({{"changed", 2}}));
        EXPECT_EQ(dimension(f.s, f.a).marks.inspect, c.want);
        EXPECT_EQ(dimension(f.s, f.b).marks.inspect, c.want);
    }
    Two f;
    // A rate that is no text is refused, not taken as the default.
    EXPECT_EQ(refusal(f.s, "diminspect", fmt::format(R"({{{},"shape":"none","rate":7}})", f.both())),
              "invalid parameters for `diminspect`: `rate` (text) is required");
    run(f.s, "diminspect", fmt::format(R"({{{},"label":"{}","rate":"{}"}})", f.both(), long_label, wide));
    const auto got = *dimension(f.s, f.a).marks.inspect;
    EXPECT_EQ(got.label, std::string(256, 'x'));
    EXPECT_EQ(got.rate, wide.substr(0, 512));
}

TEST(DimInspect, RemoveCountsOnlyThoseWithOne) {
    Two f;
    run(f.s, "diminspect", R"({"handle":")" + f.a.hex() + R"(","label":"old"})");
    const std::string remove = fmt::format(R"({{{},"remove":true}})", f.both());
    EXPECT_EQ(run(f.s, "diminspect", remove), Json({{"changed", 1}}));
    EXPECT_FALSE(dimension(f.s, f.a).marks.inspect);
    EXPECT_EQ(run(f.s, "diminspect", remove), Json({{"changed", 0}}));
}

TEST(DimInspect, Refusals) {
    Two f;
    const Handle line = add_line(f.s, 0, 0, 1, 1);
    EXPECT_EQ(refusal(f.s, "diminspect", fmt::format(R"({{{},"shape":"Oval"}})", f.both())),
              "invalid parameters for `diminspect`: unknown shape `oval` (round, angular, none)");
    EXPECT_EQ(refusal(f.s, "diminspect", fmt::format(R"({{"handle":"{}"}})", line.hex())),
              "invalid parameters for `diminspect`: select dimensions");
}

TEST(DimInspectTyped, Machine) {
    Two f;
    f.s.set_selection({f.a});
    type(f.s, {"diminspect"});
    EXPECT_EQ(f.s.prompt_text(), "Enter inspection shape [Round/Angular/None/Remove] <Round>");
    type(f.s, {""});
    EXPECT_EQ(f.s.prompt_text(), "Enter label (press ENTER for none)");
    type(f.s, {""});
    EXPECT_EQ(f.s.prompt_text(), "Enter inspection rate <100%>");
    type(f.s, {""});
    EXPECT_EQ(dimension(f.s, f.a).marks.inspect, (ent::Inspection{0, "", "100%"}));
    EXPECT_TRUE(f.s.selection().empty());

    f.s.set_selection({f.a});
    type(f.s, {"diminspect", "A", "L1", "50%"});
    EXPECT_EQ(dimension(f.s, f.a).marks.inspect, (ent::Inspection{1, "L1", "50%"}));
    // Label and rate are typed with their spaces.
    f.s.set_selection({f.a});
    for (const char* line : {"diminspect", "N", "Bore A", "1 in 10"}) ASSERT_TRUE(f.s.type_line(line)) << line;
    EXPECT_EQ(dimension(f.s, f.a).marks.inspect, (ent::Inspection{2, "Bore A", "1 in 10"}));
    f.s.set_selection({f.a});
    type(f.s, {"diminspect", "Remove"});
    EXPECT_FALSE(dimension(f.s, f.a).marks.inspect);

    // A selection without dimensions ends the command with the echo.
    const Handle line = add_line(f.s, 0, 0, 1, 1);
    type(f.s, {"diminspect"});
    EXPECT_EQ(f.s.prompt_text(), "Select objects");
    ASSERT_TRUE(f.s.feed(Input::handles({line})));
    ASSERT_TRUE(f.s.feed(Input::enter()));
    EXPECT_EQ(f.s.output().back(), "No dimensions selected.");
}
