// DIMRADIUS, DIMDIAMETER and DIMORDINATE: both forms of the radial faces, the text placed inside
// the circle, the ordinate's x-type, and their machines.
#include "engine/cmd/dim/tests/dim_support.hpp"

using namespace brivok_engine;
using namespace brivok_engine::test::dim;
using brivok_geom::kPi;
using DTag = ent::DimKind::Tag;

TEST(DimRadialJson, Forms) {
    struct Case {
        const char* id;
        const char* params;  // {H}: the circle of centre (0, 0) and radius 2
        Vec2 defpt, p15;
        std::optional<Vec2> text;
    };
    const double q = 2 * std::cos(kPi / 4);
    const Case cases[] = {
        {"dimradius", R"({"center":[0,0],"point":[3,4]})", {0, 0}, {3, 4}, {}},
        {"dimdiameter", R"({"center":[0,0],"point":[3,4]})", {-3, -4}, {3, 4}, {}},
        {"dimradius", R"({"handle":"{H}"})", {0, 0}, {q, q}, {}},
        {"dimradius", R"({"handle":"{H}","at":[0.5,0]})", {0, 0}, {2, 0}, Vec2(0.5, 0)},
        {"dimradius", R"({"handle":"{H}","at":[4,0]})", {0, 0}, {2, 0}, {}},
        {"dimdiameter", R"({"handle":"{H}","at":[0,-1]})", {0, 2}, {0, -2}, Vec2(0, -1)},
        // Only one of centre and point: the handle form.
        {"dimradius", R"({"center":[9,9],"handle":"{H}","at":[0,3]})", {0, 0}, {0, 2}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.params);
        Session s = session();
        const Handle circle = *s.add_entity(ent::Circle{{0, 0, 0}, 2});
        std::string params = c.params;
        if (auto at = params.find("{H}"); at != std::string::npos) params.replace(at, 3, circle.hex());
        const auto d = placed(s, c.id, params);
        EXPECT_EQ(d.kind.tag, std::string_view(c.id) == "dimradius" ? DTag::Radius : DTag::Diameter);
        expect_xy(d.defpt, c.defpt, "defpt");
        expect_xy(d.p15, c.p15, "p15");
        EXPECT_EQ(d.userTextPos, c.text.has_value());
        if (c.text) {
            expect_xy(d.textMid, *c.text, "textMid");
        } else {
            expect_drawn_text(s, d, "textMid");
        }
        // Bound to the circle it lies on, when it lies on one.
        EXPECT_EQ(d.assoc.size(), params.find("point") == std::string::npos ? 2u : 0u);
    }
}

TEST(DimRadialJson, Refusals) {
    Session s = session();
    const Handle circle = *s.add_entity(ent::Circle{{0, 0, 0}, 2});
    const Handle line = add_line(s, 0, 0, 1, 1);
    const std::tuple<const char*, std::string, const char*> cases[] = {
        {"dimradius", R"({"center":[1,1],"point":[1,1]})", "invalid parameters for `dimradius`: `point` must differ from `center`"},
        {"dimradius", R"({"handle":")" + circle.hex() + R"(","at":[0,0]})",
         "invalid parameters for `dimradius`: `point` must differ from `center`"},
        {"dimdiameter", R"({"center":[1,1]})", "invalid parameters for `dimdiameter`: `handle` of a circle/arc, or {center, point}"},
        {"dimdiameter", R"({"handle":")" + line.hex() + R"("})", "invalid parameters for `dimdiameter`: object is not a circle or arc"},
        {"dimradius", R"({"handle":"FFFF"})", "invalid parameters for `dimradius`: object is not a circle or arc"},
        {"dimradius", R"({"center":[1e13,0],"point":[1,1]})", "invalid parameters for `dimradius`: `center` must be at most 1e12 in x and y"},
        {"dimordinate", R"({"leader":[1,1]})", "invalid parameters for `dimordinate`: `feature` ([x, y]) is required"},
        {"dimordinate", R"({"feature":[1,1]})", "invalid parameters for `dimordinate`: `leader` ([x, y]) is required"},
        // A present optional value of the wrong type is refused.
        {"dimordinate", R"({"feature":[2,3],"leader":[2,8],"xtype":"no"})",
         "invalid parameters for `dimordinate`: `xtype` (true/false) is required"},
        {"dimradius", R"({"center":true,"handle":")" + circle.hex() + R"("})",
         "invalid parameters for `dimradius`: `center` ([x, y]) is required"},
    };
    for (const auto& [id, params, text] : cases) EXPECT_EQ(refusal(s, id, params), text) << params;
}

TEST(DimOrdinateJson, XTypeFromTheLeader) {
    const std::pair<const char*, bool> cases[] = {
        {R"({"feature":[2,3],"leader":[2,8]})", true},
        {R"({"feature":[2,3],"leader":[7,3]})", false},
        {R"({"feature":[0,0],"leader":[5,5]})", false},
        {R"({"feature":[2,3],"leader":[7,3],"xtype":true})", true},
    };
    for (const auto& [params, x] : cases) {
        Session s = session();
        const auto d = placed(s, "dimordinate", params);
        EXPECT_EQ(d.kind, ent::DimKind::ordinate(x)) << params;
        expect_xy(d.defpt, {0, 0}, "origin");
    }
    Session s = session();
    const Handle p = *s.add_entity(ent::Point{{2, 3, 0}});
    const auto d = placed(s, "dimordinate", R"({"feature":[2,3],"leader":[2,8]})");
    expect_xy(d.p13, {2, 3}, "feature");
    expect_xy(d.p14, {2, 8}, "leader");
    ASSERT_EQ(d.assoc.size(), 1u);
    EXPECT_EQ(d.assoc[0].handle, p);
}

TEST(DimRadialTyped, PickThenLocation) {
    Session s = session();
    (void)s.add_entity(ent::Arc{{0, 0, 0}, 2, 0, kPi / 2});
    add_line(s, 10, 0, 20, 0);
    type(s, {"dimradius", "15,0"});
    EXPECT_EQ(s.output().back(), "Object selected is not a circle or arc.");
    EXPECT_EQ(s.prompt_text(), "Select arc or circle");
    type(s, {"0,2"});
    EXPECT_EQ(s.prompt_text(), "Specify dimension line location [Mtext/Text/Angle]");
    // Outside the arc's sweep, as on its whole circle; inside the circle the text stays put.
    type(s, {"-1,0"});
    auto dims = model_dims(s);
    ASSERT_EQ(dims.size(), 1u);
    expect_xy(dims[0].p15, {-2, 0}, "p15");
    EXPECT_TRUE(dims[0].userTextPos);
    expect_xy(dims[0].textMid, {-1, 0}, "textMid");
    type(s, {"dimdiameter", "0,2", "T", "D1", "0,-5"});
    dims = model_dims(s);
    ASSERT_EQ(dims.size(), 2u);
    EXPECT_EQ(dims[1].kind.tag, DTag::Diameter);
    expect_xy(dims[1].defpt, {0, 2}, "the opposite end");
    EXPECT_EQ(dims[1].text, "D1");
    EXPECT_FALSE(dims[1].userTextPos);
    type(s, {"dimradius", "0,2", ""});
    EXPECT_EQ(s.output().back(), "*Cancel*");
    // The centre gives no direction: refused, as the JSON face refuses it, and asked again.
    std::size_t made = 2;
    for (const auto& [id, pick] : {std::pair{"dimradius", "1.7320508,1"}, std::pair{"dimdiameter", "1,1.7320508"}}) {
        SCOPED_TRACE(id);
        type(s, {id, pick, "0,0"});
        EXPECT_EQ(s.output().back(), "The dimension line location must differ from the centre.");
        EXPECT_EQ(s.prompt_text(), "Specify dimension line location [Mtext/Text/Angle]");
        EXPECT_EQ(model_dims(s).size(), made);
        type(s, {pick});
        EXPECT_EQ(model_dims(s).size(), ++made);
    }
}

TEST(DimOrdinateTyped, DatumChoice) {
    Session s = session();
    type(s, {"dimordinate"});
    EXPECT_EQ(s.prompt_text(), "Specify feature location");
    type(s, {"2,3"});
    EXPECT_EQ(s.prompt_text(), "Specify leader endpoint [Xdatum/Ydatum/Mtext/Text/Angle]");
    type(s, {"Y"});
    EXPECT_EQ(s.prompt_text(), "Specify leader endpoint [Mtext/Text/Angle]");
    type(s, {"2,8"});
    type(s, {"dimordinate", "2,3", "2,8"});
    const auto dims = model_dims(s);
    ASSERT_EQ(dims.size(), 2u);
    EXPECT_EQ(dims[0].kind, ent::DimKind::ordinate(false));
    EXPECT_EQ(dims[1].kind, ent::DimKind::ordinate(true));
}
