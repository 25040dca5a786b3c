// RAY and XLINE: every construction of the JSON faces, and the typed constructions that keep
// adding lines until Enter.
#include <cmath>

#include "engine/tests/draw_support.hpp"
#include "engine/tests/kit.hpp"

using namespace brivok_engine;
using namespace brivok_engine::test::draw;
using Type = ent::EntityKind::Type;

namespace {

// (base, dir) of every ray or construction line of model space, in store order.
std::vector<std::pair<Vec2, Vec2>> infinite_lines(const Session& s, Type type) {
    std::vector<std::pair<Vec2, Vec2>> out;
    for (const auto& e : model(s)) {
        if (e.kind.type() == type) {
            const auto* r = e.kind.as<ent::RayLine>();
            out.emplace_back(r->base.xy(), r->dir.xy());
        }
    }
    return out;
}

void expect_base_dir(const std::pair<Vec2, Vec2>& got, Vec2 base, Vec2 dir) {
    EXPECT_NEAR(got.first.x, base.x, 1e-12);
    EXPECT_NEAR(got.first.y, base.y, 1e-12);
    EXPECT_NEAR(got.second.x, dir.x, 1e-12);
    EXPECT_NEAR(got.second.y, dir.y, 1e-12);
}

constexpr double kHalf = 0.7071067811865476;

}  // namespace

TEST(RayJson, BaseAndThrough) {
    Session s = session();
    ASSERT_TRUE(s.execute("ray", Json::parse(R"({"base":[0,0],"through":[2,0]})")));
    ASSERT_EQ(infinite_lines(s, Type::Ray).size(), 1u);
    expect_base_dir(infinite_lines(s, Type::Ray)[0], {0, 0}, {1, 0});
    const std::pair<const char*, const char*> refusals[] = {
        {R"({"base":[0,0],"through":[0,0]})", "through point equals base"},
        {R"({"through":[1,0]})", "`base` ([x, y]) is required"},
        {R"({"base":[0,0]})", "`through` ([x, y]) is required"},
    };
    for (const auto& [params, text] : refusals) {
        auto r = s.execute("ray", Json::parse(params));
        ASSERT_FALSE(r) << params;
        EXPECT_EQ(r.error().text(), std::string("invalid parameters for `ray`: ") + text);
    }
}

TEST(RayTyped, RaysFromOneStart) {
    Session s = session();
    type(s, {"ray"});
    EXPECT_EQ(s.prompt_text(), "Specify start point");
    type(s, {"1,1", "1,1", "3,1", "1,4"});
    EXPECT_EQ(s.prompt_text(), "Specify through point");
    type(s, {""});
    EXPECT_FALSE(s.running_machine());
    const auto rays = infinite_lines(s, Type::Ray);
    ASSERT_EQ(rays.size(), 2u);
    expect_base_dir(rays[0], {1, 1}, {1, 0});
    expect_base_dir(rays[1], {1, 1}, {0, 1});
    EXPECT_EQ((**s.state()).undo_stack().size(), 1u);
}

TEST(XlineJson, Constructions) {
    struct Case {
        const char* params;
        Vec2 base, dir;
    };
    const Case cases[] = {
        {R"({"base":[1,1],"through":[1,3]})", {1, 1}, {0, 1}},
        {R"({"base":[1,1],"angle":45})", {1, 1}, {kHalf, kHalf}},
        {R"({"base":[1,1],"hor":true,"angle":45})", {1, 1}, {1, 0}},
        {R"({"base":[1,1],"hor":false,"angle":90})", {1, 1}, {0, 1}},
        {R"({"base":[1,1],"ver":true})", {1, 1}, {0, 1}},
        {R"({"through":[5,5],"angle":0})", {5, 5}, {1, 0}},
        {R"({"vertex":[0,0],"start":[1,0],"end":[0,1]})", {0, 0}, {kHalf, kHalf}},
        {R"({"vertex":[0,0],"start":[1,0],"end":[-1,0]})", {0, 0}, {0, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.params);
        Session s = session();
        ASSERT_TRUE(s.execute("xline", Json::parse(c.params)));
        const auto lines = infinite_lines(s, Type::XLine);
        ASSERT_EQ(lines.size(), 1u);
        expect_base_dir(lines[0], c.base, c.dir);
    }
    const std::pair<const char*, const char*> refusals[] = {
        {R"({"through":[5,5]})", "`angle` (number) is required"},
        {R"({"vertex":[0,0],"start":[0,0],"end":[1,1]})", "degenerate angle"},
        {R"({"vertex":[0,0],"start":[1,0]})", "`base` is required"},
        {R"({"base":[2,2],"through":[2,2]})", "through point equals base"},
        // A handle or switch of the wrong form is refused, not passed over.
        {R"({"handle":"zz","base":[0,0],"ver":true})", "`handle` (handle) is required"},
        {R"({"base":[1,1],"hor":"yes","angle":45})", "`hor` (true/false) is required"},
        {R"([1,2])", "`base` is required"},
        {R"({"base":[1e308,0],"through":[-1e308,0]})", "`base` must be at most 1e12 in x and y"},
        {R"({"vertex":[0,0],"start":[1,0],"end":[0,2e12]})", "`end` must be at most 1e12 in x and y"},
    };
    for (const auto& [params, text] : refusals) {
        Session s = session();
        auto r = s.execute("xline", Json::parse(params));
        ASSERT_FALSE(r) << params;
        EXPECT_EQ(r.error().text(), std::string("invalid parameters for `xline`: ") + text);
    }
}

TEST(XlineJson, OffsetFromPickedObject) {
    struct Case {
        Json params;
        Vec2 base;
    };
    Session s = session();
    const std::string h = add_current(s, ent::Line{{0, 0, 0}, {10, 0, 0}}).hex();
    const Case cases[] = {
        {{{"handle", h}, {"distance", 2}, {"side", {5, 1}}}, {0, 2}},
        {{{"handle", h}, {"distance", 2}, {"side", {5, -1}}}, {0, -2}},
        {{{"handle", h}, {"distance", -2}, {"side", {5, 1}}}, {0, -2}},
        {{{"handle", h}, {"through", {3, 7}}}, {3, 7}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.params.dump());
        ASSERT_TRUE(s.execute("xline", c.params));
        expect_base_dir(infinite_lines(s, Type::XLine).back(), c.base, {1, 0});
    }
    // A closed square gives its first side; a circle is no line.
    ent::LwPolyline square;
    square.vertices = {{{0, 0}}, {{0, 4}}, {{4, 4}}, {{4, 0}}};
    square.closed = true;
    const Handle sq = add_current(s, square);
    ASSERT_TRUE(s.execute("xline", {{"handle", sq.hex()}, {"through", {1, 1}}}));
    expect_base_dir(infinite_lines(s, Type::XLine).back(), {1, 1}, {0, 1});
    const Handle circle = add_current(s, ent::Circle{{0, 0, 0}, 1});
    EXPECT_EQ(s.execute("xline", {{"handle", circle.hex()}, {"through", {1, 1}}}).error().text(),
              "Select a line object.");
    EXPECT_EQ(s.execute("xline", {{"handle", "FFFF"}, {"distance", 1}}).error().text(), "no such object");
    EXPECT_EQ(s.execute("xline", {{"handle", h}}).error().text(),
              "invalid parameters for `xline`: `distance` (number) is required");
    EXPECT_EQ(s.execute("xline", {{"handle", h}, {"distance", 1e300}, {"side", {0, 1}}}).error().text(),
              "invalid parameters for `xline`: `distance` must be at most 1e12");
}

TEST(XlineTyped, FixedAngles) {
    Session s = session();
    type(s, {"xline"});
    EXPECT_EQ(s.prompt_text(), "Specify a point or [Hor/Ver/Ang/Bisect/Offset]");
    ASSERT_TRUE(s.cmdline("nonsense"));
    EXPECT_EQ(s.output().back(), "Invalid input.");
    type(s, {"h", "0,0", "0,1", "0,2", ""});
    EXPECT_FALSE(s.running_machine());
    const auto lines = infinite_lines(s, Type::XLine);
    ASSERT_EQ(lines.size(), 3u);
    expect_base_dir(lines[2], {0, 2}, {1, 0});

    // An angle measured from a picked line at 30 degrees, the other way when ANGDIR is clockwise.
    for (const bool clockwise : {false, true}) {
        SCOPED_TRACE(clockwise);
        Session t = session();
        add_current(t, ent::Line{{0, 0, 0}, {std::cos(M_PI / 6) * 4, std::sin(M_PI / 6) * 4, 0}});
        if (clockwise) (*t.doc_mut())->header.set_i64("ANGDIR", 1);
        type(t, {"xline", "a"});
        EXPECT_EQ(t.prompt_text(), "Enter angle of xline (0) or [Reference]");
        type(t, {"r", "1.7320508,1", "15", "5,5", ""});
        const double a = (clockwise ? 15.0 : 45.0) * M_PI / 180;
        expect_base_dir(infinite_lines(t, Type::XLine).back(), {5, 5}, {std::cos(a), std::sin(a)});
    }
}

TEST(XlineTyped, BisectAndOffset) {
    Session s = session();
    type(s, {"xline", "b", "0,0", "1,0"});
    EXPECT_EQ(s.prompt_text(), "Specify angle end point");
    type(s, {"0,1", "-1,0", ""});
    auto lines = infinite_lines(s, Type::XLine);
    ASSERT_EQ(lines.size(), 2u);
    expect_base_dir(lines[0], {0, 0}, {kHalf, kHalf});
    expect_base_dir(lines[1], {0, 0}, {0, 1});

    // A start point on the vertex is refused at its own prompt, so the next one can be given.
    Session b = session();
    type(b, {"xline", "b", "4500000,5600000"});
    ASSERT_TRUE(b.cmdline("4500000,5600000"));
    ASSERT_FALSE(b.output().empty());
    EXPECT_EQ(b.output().back(), "Invalid angle.");
    EXPECT_EQ(b.prompt_text(), "Specify angle start point");
    type(b, {"4500001,5600000", "4500000,5600001", ""});
    ASSERT_EQ(infinite_lines(b, Type::XLine).size(), 1u);
    expect_base_dir(infinite_lines(b, Type::XLine)[0], {4500000, 5600000}, {kHalf, kHalf});

    // Enter takes OFFSETDIST (1 when missing); the machine then asks for the next line.
    Session t = session();
    add_current(t, ent::Line{{0, 0, 0}, {10, 0, 0}});
    type(t, {"xline", "o"});
    EXPECT_EQ(t.prompt_text(), "Specify offset distance or [Through] <1.0000>");
    ASSERT_TRUE(t.cmdline("-3"));
    EXPECT_EQ(t.output().back(), "Requires a non-negative distance.");
    ASSERT_TRUE(t.cmdline("1e300"));
    EXPECT_EQ(t.output().back(), "The distance must be at most 1e12.");
    type(t, {"", "5,0"});
    EXPECT_EQ(t.prompt_text(), "Specify side to offset");
    type(t, {"5,-4"});
    EXPECT_EQ(t.prompt_text(), "Select a line object");
    ASSERT_TRUE(t.cmdline("50,50"));
    EXPECT_EQ(t.output().back(), "*Invalid selection*");
    type(t, {""});
    expect_base_dir(infinite_lines(t, Type::XLine).back(), {0, -1}, {1, 0});
    EXPECT_EQ((*t.doc())->header.get("OFFSETDIST"), nullptr);

    // Through is remembered as -1 and offered as the next default.
    type(t, {"xline", "o", "t", "5,0", "2,3", ""});
    expect_base_dir(infinite_lines(t, Type::XLine).back(), {2, 3}, {1, 0});
    EXPECT_EQ((*t.doc())->header.f64("OFFSETDIST", 0), -1.0);
    type(t, {"xline", "o"});
    EXPECT_EQ(t.prompt_text(), "Specify offset distance or [Through] <Through>");
}

TEST(XlineTyped, Previews) {
    const auto shown = [](const Session& s, Vec2 cursor) {
        std::vector<ent::EntityKind> out;
        s.running_machine()->preview(s, cursor, out);
        return out;
    };
    Session s = session();
    type(s, {"ray", "1,1"});
    EXPECT_TRUE(shown(s, {1, 1}).empty());
    auto out = shown(s, {1, 3});
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].type(), Type::Ray);
    EXPECT_EQ(out[0].as<ent::RayLine>()->dir.xy(), (Vec2{0, 1}));
    s.cancel();

    // The parallel follows the side the cursor is on.
    add_current(s, ent::Line{{0, 0, 0}, {10, 0, 0}});
    type(s, {"xline", "o", "2", "5,0"});
    out = shown(s, {3, -7});
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].type(), Type::XLine);
    EXPECT_EQ(out[0].as<ent::RayLine>()->base.xy(), (Vec2{0, -2}));
    s.cancel();
    type(s, {"xline", "b", "0,0", "1,0"});
    out = shown(s, {0, 1});
    ASSERT_EQ(out.size(), 1u);
    EXPECT_NEAR(out[0].as<ent::RayLine>()->dir.x, kHalf, 1e-12);
    EXPECT_TRUE(shown(s, {0, 0}).empty());
}

// An offset from a layout's line lies in that layout, whatever space is current.
TEST(Xline, OffsetLiesInTheSpaceOfItsLine) {
    for (const char* rest : {R"({"distance":2,"side":[5,1]})", R"({"through":[3,5]})"}) {
        Session s = session();
        DocState& doc = **s.state();
        doc.layout = "Layout1";
        const Handle line = add_current(s, ent::Line{{0, 0, 0}, {10, 0, 0}});
        doc.layout.reset();
        Json params = Json::parse(rest);
        params["handle"] = line.hex();
        auto r = s.execute("xline", params);
        ASSERT_TRUE(r) << r.error().text();
        const Handle made = *Handle::parse_hex(r->at("handle").get<std::string>());
        EXPECT_EQ((*s.doc())->space_of(made), brivok_doc::Space::paper("Layout1")) << rest;
        EXPECT_TRUE(model(s).empty()) << rest;
    }
}
