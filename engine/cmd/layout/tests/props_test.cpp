// viewport.set: view scale, height and centre, the display lock, frozen layers, layer colours.
#include "engine/cmd/layout/tests/layout_support.hpp"

using namespace brivok_engine;
using namespace brivok_engine::test::layout;

namespace {

// Runs `viewport.set` through JSON text against one viewport on Layout1 and checks the report, the
// refusal messages and the stored entity. Each test builds its own session, so nothing carries
// over between tests, but the calls within a test build on one another: a later check often rests
// on values an earlier call left. `with` puts the viewport's handle in front of the members under
// test, `set` and `refused` send the result, and `get` reads the viewport back from the drawing.
struct ViewportToSet {
    Session s = session();
    Handle v;

    ViewportToSet() {
        ent::Viewport vp;
        vp.center = {5, 5, 0};
        vp.width = 200;
        // Height 100 over the view height of 10 is a scale of 10; the scale cases below divide
        // this 100.
        vp.height = 100;
        vp.viewCenter = {1, 2};
        vp.viewHeight = 10;
        vp.id = 2;
        v = add_to(s, "Layout1", vp);
    }

    std::string with(std::string_view members) const {
        // The comma is written only when members follow, so an empty text still gives valid JSON
        // with the handle alone.
        return R"({"handle":")" + v.hex() + "\"" + (members.empty() ? "" : ",") + std::string(members) + "}";
    }
    std::expected<Json, EngineError> set(std::string_view members) { return run(s, "viewport.set", with(members)); }
    std::string refused(std::string_view members) { return fails(s, "viewport.set", with(members)); }
    ent::Viewport get() const { return viewport(s, v); }
};

}  // namespace

TEST(ViewportSet, ViewAndReport) {
    ViewportToSet f;
    auto r = f.set(R"("scale":"1:50")");
    ASSERT_TRUE(r);
    ASSERT_EQ(r->size(), 1u);
    const Json& o = (*r)[0];
    // "1:50" is 1/50 = 0.02 sheet units per model unit, so the view height becomes 100 / 0.02 =
    // 5000.
    EXPECT_EQ(o["viewHeight"], 5000);
    EXPECT_DOUBLE_EQ(o["scale"].get<double>(), 0.02);
    EXPECT_EQ(o["handle"], f.v.hex());
    EXPECT_EQ(o["center"], parse("[5,5]"));
    EXPECT_EQ(o["clip"], Json());
    EXPECT_EQ(o["id"], 2);
    EXPECT_EQ(o["on"], true);
    EXPECT_EQ(o["width"], 200);
    EXPECT_EQ(f.get().viewHeight, 5000);
    EXPECT_EQ(doc_of(f.s).undo_stack().back().label, "Viewport Properties");
    // Scale 2 alone would give 100 / 2 = 50; an explicit `viewHeight` in the same call wins over
    // it.
    ASSERT_TRUE(f.set(R"("scale":2,"viewHeight":30,"center":[7,8])"));
    EXPECT_EQ(f.get().viewHeight, 30);
    EXPECT_EQ(f.get().viewCenter, (Vec2{7, 8}));
    // No property keys: reported unchanged.
    EXPECT_EQ(f.set("").value()[0]["viewHeight"], 30);

    const std::pair<const char*, const char*> cases[] = {
        {R"("scale":0)", "`scale` must be a positive number or \"a:b\""},
        {R"("scale":null)", "`scale` must be a positive number or \"a:b\""},
        {R"("scale":"1:0")", "`scale` must be a positive number or \"a:b\""},
        {R"("viewHeight":"10")", "`viewHeight` must be positive"},
        {R"("viewHeight":-1)", "`viewHeight` must be positive"},
        {R"("center":[1])", "`center` must be [x, y]"},
        // Views no picture could show.
        {R"("viewHeight":1e300)", "`viewHeight` must be at most 1e12"},
        {R"("center":[0,-2e12])", "`center` must be at most 1e12 in x and y"},
    };
    for (const auto& [members, message] : cases) {
        EXPECT_EQ(f.refused(members), std::string("invalid parameters for `viewport.set`: ") + message) << members;
    }
    // A scale that would take the view height beyond the range (100 / 1e-12) is refused too.
    EXPECT_EQ(f.refused(R"("scale":1e-12)"), "invalid parameters for `viewport.set`: `scale` is too small for viewport " +
                                                 f.v.hex() + ": its view height would pass 1e12");
    // Still the 30 set before the refusals, so none of them wrote a value.
    EXPECT_EQ(f.get().viewHeight, 30);

    // A viewport without height keeps its view height under a scale.
    (void)(*f.s.doc_mut())->modify_entity(f.v, [](ent::Entity& e) {
        e.kind.get_if<ent::EntityKind::Type::Viewport>()->height = 0;
    });
    // Height 0 over scale 2 would give a view height of 0, which the command refuses when it is
    // passed directly.
    ASSERT_TRUE(f.set(R"("scale":2)"));
    EXPECT_EQ(f.get().viewHeight, 30);
}

TEST(ViewportSet, DisplayLock) {
    ViewportToSet f;
    ASSERT_TRUE(f.set(R"("locked":true)"));
    const std::string locked = "invalid parameters for `viewport.set`: viewport " + f.v.hex() + " is locked";
    // The lock is judged by what the call would leave: repeating `locked` true with a new centre
    // is refused, while `locked` false in the same call lets the centre through.
    EXPECT_EQ(f.refused(R"("center":[3,3])"), locked);
    EXPECT_EQ(f.refused(R"("center":[3,3],"locked":true)"), locked);
    EXPECT_EQ(f.get().viewCenter, (Vec2{1, 2}));
    // The lock covers the view only; layers can still be frozen in a locked viewport.
    ASSERT_TRUE(f.set(R"("freeze":"A")"));
    ASSERT_TRUE(f.set(R"("center":[3,3],"locked":false)"));
    EXPECT_EQ(f.get().viewCenter, (Vec2{3, 3}));
    EXPECT_FALSE(f.get().locked);

    // A locked second target: the first one stays as it was.
    ent::Viewport other = f.get();
    // A copy of the first viewport, still at view height 10, that differs in its lock.
    other.locked = true;
    const Handle w = add_to(f.s, "Layout1", other);
    EXPECT_EQ(fails(f.s, "viewport.set", R"({"handles":[")" + f.v.hex() + "\",\"" + w.hex() + R"("],"viewHeight":99})"),
              "invalid parameters for `viewport.set`: viewport " + w.hex() + " is locked");
    // The first handle was fit to change, yet it keeps 10 and not 99: one refused target stops the
    // change for both.
    EXPECT_EQ(f.get().viewHeight, 10);
}

TEST(ViewportSet, FrozenLayersAndColours) {
    ViewportToSet f;
    auto r = f.set(R"("freeze":"A, ,b,,a")");
    // Names are trimmed, empty ones dropped, and "a" repeats "A" when case is ignored; the first
    // spelling stays.
    EXPECT_EQ((*r)[0]["frozenLayers"], parse(R"(["A","b"])"));
    ASSERT_TRUE(f.set(R"("freeze":["WALLS",3,"Doors"],"thaw":"walls, B")"));
    // From A and b, freezing adds WALLS and Doors and skips the number 3. Thawing then takes out
    // "walls" and "B" whatever their case, so a layer named in both lists ends thawed.
    EXPECT_EQ(f.get().frozenLayers, (std::vector<std::string>{"A", "Doors"}));

    ASSERT_TRUE(f.set(R"("colors":{"DIM":3,"Walls":"red"})"));
    ASSERT_TRUE(f.set(R"("colors":{"dim":"255,0,0","nothing":null})"));
    auto report = f.set(R"("colors":{"DIM2":null})");
    // "dim" replaced the "DIM" entry and its spelling. Null removes an entry by its whole name, so
    // "DIM2" leaves "dim" alone, and a name without an entry is no error.
    EXPECT_EQ((*report)[0]["layerColors"], parse(R"([{"color":"Red","layer":"Walls"},{"color":"255,0,0","layer":"dim"}])"));

    const std::pair<const char*, const char*> cases[] = {
        {R"("colors":{"DIM":0})", "colour index 1..255"},
        {R"("colors":{"DIM":256})", "colour index 1..255"},
        {R"("colors":{"DIM":2.5})", "colour index 1..255"},
        {R"("colors":{"DIM":-1})", "colour index 1..255"},
        {R"("colors":{"DIM":"ByLayer"})", "a viewport layer colour must be an index or true colour"},
        {R"("colors":{"DIM":"0"})", "a viewport layer colour must be an index or true colour"},
        {R"("colors":{"DIM":"mauve"})", "bad colour for `DIM`"},
        {R"("colors":{"DIM":true})", "`colors` values are colours or null"},
    };
    for (const auto& [members, message] : cases) {
        EXPECT_EQ(f.refused(members), std::string("invalid parameters for `viewport.set`: ") + message) << members;
    }
    // The two entries from before the refusals, Walls and dim.
    EXPECT_EQ(f.get().layerColors.size(), 2u);
}

TEST(ViewportSet, Targets) {
    ViewportToSet f;
    const Handle line = add_to(f.s, "Layout1", ent::Line{{0, 0, 0}, {1, 1, 0}});
    ent::Viewport overall = f.get();
    // A viewport with id 1 is not a target, even when its handle is given.
    overall.id = 1;
    const Handle whole = add_to(f.s, "Layout1", overall);
    const std::string none = "invalid parameters for `viewport.set`: no viewport given (pass `handle` or select a viewport)";
    // The selection holds a good viewport, so the two refusals below show that handles which name
    // no target don't fall back to it.
    f.s.set_selection({f.v});
    EXPECT_EQ(fails(f.s, "viewport.set", R"({"handle":")" + line.hex() + "\"}"), none);
    EXPECT_EQ(fails(f.s, "viewport.set", R"({"handles":[")" + whole.hex() + "\"]}"), none);
    EXPECT_EQ(run(f.s, "viewport.set", "{}")->size(), 1u);  // the selection
    f.s.set_selection({});
    EXPECT_EQ(fails(f.s, "viewport.set"), none);
    ASSERT_TRUE(run(f.s, "layout.set", R"({"name":"Layout1"})"));
    ASSERT_TRUE(run(f.s, "mspace"));
    // With nothing selected, the viewport that `mspace` made active is the target.
    EXPECT_EQ(run(f.s, "viewport.set", R"({"viewHeight":20})").value()[0]["handle"], f.v.hex());
    EXPECT_EQ(fails(f.s, "viewport.set", R"({"handles":"zz"})"), "`handles` must be an array of object handles, got \"zz\"");
    type(f.s, {"viewport.set"});
    // Typed without parameters the command changes nothing, so the 20 set above remains.
    EXPECT_EQ(f.get().viewHeight, 20);
}
