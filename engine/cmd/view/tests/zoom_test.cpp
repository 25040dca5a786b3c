#include <numbers>

#include <gtest/gtest.h>

#include "doc/entity/viewport.hpp"
#include "engine/cmd/view/tests/support.hpp"
#include "engine/tests/view_support.hpp"

namespace brivok_engine::test {
namespace {

using brivok_doc::Space;

// Zooms keep the height to rounding.
void expect_zoom(const View& v, Vec2 centre, double height) { expect_view(v, centre, height, 1e-9, 1e-12); }

// The limits of a new imperial drawing are 0,0 to 12,9 and the window is 1200 by 800 pixels, so
// the frame aspect is 1.5 and the empty drawing's extents zoom shows the limits at height 9 x 1.05.
TEST(Zoom, ModeNamesAndTheDefaultMode) {
    struct Case {
        const char* params;
        bool ok;
    };
    const Case cases[] = {
        {R"({"mode":"E"})", true},       {R"({"mode":"Extents"})", true}, {R"({"mode":"extents"})", true},
        {R"({})", true},                 {R"([1, 2])", true},
        {R"({"mode":"r"})", false},      {R"({"mode":"i"})", false},      {R"({"mode":"zoom"})", false},
        {R"({"mode":""})", false},
    };
    // A mode that is no text is refused like any parameter of the wrong type.
    {
        Session s = view_session();
        EXPECT_EQ(fails(s, "zoom", R"({"mode": 7})"), "invalid parameters for `zoom`: `mode` (text) is required");
    }
    for (const auto& c : cases) {
        SCOPED_TRACE(c.params);
        Session s = view_session();
        const auto changes = doc_of(s).changes;
        auto r = run(s, "zoom", c.params);
        if (c.ok) {
            ASSERT_TRUE(r) << r.error().text();
            EXPECT_TRUE(r->is_null());
            expect_zoom(doc_of(s).view(), {6, 4.5}, 9.45);
            EXPECT_EQ(doc_of(s).changes, changes + 1);
        } else {
            ASSERT_FALSE(r);
            EXPECT_EQ(r.error().text(), "invalid parameters for `zoom`: unknown mode");
            expect_zoom(doc_of(s).view(), {6, 4.5}, 10);
            EXPECT_EQ(doc_of(s).changes, changes);
        }
    }
}

TEST(Zoom, PreviousInAndOut) {
    Session s = view_session();
    const auto changes = doc_of(s).changes;
    auto first = run(s, "zoom.previous");
    ASSERT_TRUE(first);
    EXPECT_EQ(*first, (Json{{"message", "No previous view saved."}}));
    EXPECT_EQ(doc_of(s).changes, changes);

    ASSERT_TRUE(run(s, "zoom.in"));
    expect_zoom(doc_of(s).view(), {6, 4.5}, 5);
    ASSERT_TRUE(run(s, "zoom.out"));
    expect_zoom(doc_of(s).view(), {6, 4.5}, 10);
    ASSERT_TRUE(run(s, "zoom.in"));
    EXPECT_EQ(doc_of(s).previous_views().size(), 3u);

    // Going back records nothing, so previous walks the list down to its start.
    for (double h : {10.0, 5.0, 10.0}) {
        ASSERT_TRUE(run(s, "zoom", R"({"mode":"P"})"));
        expect_zoom(doc_of(s).view(), {6, 4.5}, h);
    }
    EXPECT_EQ(*run(s, "zoom", R"({"mode":"previous"})"), (Json{{"message", "No previous view saved."}}));
    EXPECT_EQ(doc_of(s).changes, changes + 6);

    // In stops at the smallest view a command shows.
    ASSERT_TRUE(run(s, "view.set", R"({"center":[1,1],"height":1.5e-12})"));
    ASSERT_TRUE(run(s, "zoom.in"));
    expect_zoom(doc_of(s).view(), {1, 1}, 1e-9);

    // Out stops at the largest view a picture can show.
    ASSERT_TRUE(run(s, "view.set", R"({"center":[0,0],"height":6e11})"));
    EXPECT_EQ(fails(s, "zoom.out", "{}"), "invalid parameters for `zoom`: height must be at most 1e12");
    expect_zoom(doc_of(s).view(), {0, 0}, 6e11);
}

TEST(Zoom, Window) {
    Session s = view_session();
    ASSERT_TRUE(run(s, "zoom", R"({"mode":"window","p1":[3,3],"p2":[3,3]})"));
    expect_zoom(doc_of(s).view(), {3, 3}, 1e-9);
    for (const char* params : {R"({"mode":"w","p1":[0,0],"p2":[6,2]})", R"({"mode":"w","p1":[6,2],"p2":{"x":0,"y":0}})",
                               R"({"mode":"w","p1":"6,2","p2":[0,0]})"}) {
        SCOPED_TRACE(params);
        ASSERT_TRUE(run(s, "zoom", params));
        expect_zoom(doc_of(s).view(), {3, 1}, 4);  // the width 6 over the aspect 1.5
    }
    // The window command zooms to its corners even when no mode is given.
    ASSERT_TRUE(run(s, "zoom.window", R"({"p1":[0,0],"p2":[30,10]})"));
    expect_zoom(doc_of(s).view(), {15, 5}, 20);

    const View before = doc_of(s).view();
    EXPECT_EQ(fails(s, "zoom", R"({"mode":"window","p1":[0,0]})"), "invalid parameters for `zoom`: `p2` ([x, y]) is required");
    EXPECT_EQ(fails(s, "zoom.window", R"({"p2":[0,0]})"), "invalid parameters for `zoom`: `p1` ([x, y]) is required");
    EXPECT_EQ(doc_of(s).view(), before);
}

TEST(Zoom, FactorsCentresAndScales) {
    struct Case {
        const char* params;
        Vec2 centre;
        double height;
    };
    // From the first view: centre (6, 4.5), height 10.
    const Case cases[] = {
        {R"({"mode":"realtime","factor":2})", {6, 4.5}, 5},
        {R"({"mode":"realtime","factor":1e-20})", {6, 4.5}, 1e12},
        {R"({"mode":"realtime","factor":1e30})", {6, 4.5}, 1e-9},
        {R"({"mode":"center","center":[1,2],"height":4})", {1, 2}, 4},
        {R"({"mode":"d","center":[1,2],"factor":2})", {1, 2}, 5},
        {R"({"mode":"scale","factor":2,"limits":true})", {6, 4.5}, 4.5},
        {R"({"mode":"s","factor":4,"xp":true})", {6, 4.5}, 2.5},  // no viewport: relative
        // Heights below the smallest view are raised to it: the view still moves there.
        {R"({"mode":"center","center":[1,2],"height":1e-13})", {1, 2}, 1e-9},
        {R"({"mode":"d","center":[1,2],"factor":1e15})", {1, 2}, 1e-9},
        {R"({"mode":"scale","factor":1e15})", {6, 4.5}, 1e-9},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.params);
        Session s = view_session();
        auto r = run(s, "zoom", c.params);
        ASSERT_TRUE(r) << r.error().text();
        expect_zoom(doc_of(s).view(), c.centre, c.height);
    }

    const struct {
        const char* params;
        const char* message;
    } failures[] = {
        {R"({"mode":"realtime","factor":0})", "factor must be positive"},
        {R"({"mode":"realtime","factor":-1})", "factor must be positive"},
        {R"({"mode":"realtime"})", "`factor` (number) is required"},
        {R"({"mode":"scale","factor":"2"})", "`factor` (number) is required"},
        {R"({"mode":"scale","factor":0,"limits":true})", "factor must be positive"},
        {R"({"mode":"center","height":3})", "`center` ([x, y]) is required"},
        {R"({"mode":"center","center":[0,0],"factor":null})", "`factor` (number) is required"},
        // Values of the wrong type are refused, not taken as absent.
        {R"({"mode":"center","center":[1,2],"height":"4"})", "`height` (number) is required"},
        {R"({"mode":"s","factor":2,"limits":1})", "`limits` (true/false) is required"},
        // A height of 0 or less makes no view (it was once clamped to the smallest view).
        {R"({"mode":"c","center":[1,2],"height":-5})", "height must be positive"},
        {R"({"mode":"dynamic","center":[1,2],"height":0})", "height must be positive"},
        // Views no picture could show: beyond the export range, where no rule clamps them.
        {R"({"mode":"center","center":[1,2],"height":1e308})", "height must be at most 1e12"},
        {R"({"mode":"center","center":[1e13,2],"height":1})", "`center` must be at most 1e12 in x and y"},
        {R"({"mode":"center","center":[1,2],"factor":1e-300})", "height must be at most 1e12"},
        {R"({"mode":"window","p1":[0,0],"p2":[1e308,1]})", "`p2` must be at most 1e12 in x and y"},
        {R"({"mode":"scale","factor":1e-12})", "height must be at most 1e12"},
    };
    for (const auto& f : failures) {
        SCOPED_TRACE(f.params);
        Session s = view_session();
        EXPECT_EQ(fails(s, "zoom", f.params), std::string("invalid parameters for `zoom`: ") + f.message);
        expect_zoom(doc_of(s).view(), {6, 4.5}, 10);
        EXPECT_TRUE(doc_of(s).previous_views().empty());
    }
    // The realtime command sets its own mode over whatever the parameters say.
    Session s = view_session();
    ASSERT_TRUE(run(s, "zoom.realtime", R"({"mode":"extents","factor":4})"));
    expect_zoom(doc_of(s).view(), {6, 4.5}, 2.5);
}

TEST(Zoom, ExtentsAllAndObjects) {
    Session s = view_session();
    ASSERT_TRUE(run(s, "zoom.all"));
    expect_zoom(doc_of(s).view(), {6, 4.5}, 9.48);  // the limits widened by 2% of 12

    const Handle h = add_line(s, 20, 0, 30, 0);
    ASSERT_TRUE(run(s, "zoom.all"));
    expect_zoom(doc_of(s).view(), {15, 4.5}, 31.2 / 1.5);
    ASSERT_TRUE(run(s, "zoom.extents"));
    expect_zoom(doc_of(s).view(), {25, 0}, 10 / 1.5 * 1.05);

    // A line in a layout is found by its handle; unknown handles add nothing.
    auto in_layout = s.doc_mut().value()->add(Space::paper("Layout1"), {}, line(0, 0, 10, 0));
    ASSERT_TRUE(in_layout);
    const std::string params = R"({"handles":[")" + in_layout->hex() + R"(", "FFFFF"]})";
    ASSERT_TRUE(run(s, "zoom.object", params));
    expect_zoom(doc_of(s).view(), {5, 0}, 11 / 1.5);  // widened by 5% of 10

    // Without "handles" the selection is shown; an empty list changes nothing but still counts.
    s.set_selection({h});
    ASSERT_TRUE(run(s, "zoom", R"({"mode":"o"})"));
    expect_zoom(doc_of(s).view(), {25, 0}, 11 / 1.5);
    const View before = doc_of(s).view();
    const auto changes = doc_of(s).changes;
    ASSERT_TRUE(run(s, "zoom.object", R"({"handles":[]})"));
    EXPECT_EQ(doc_of(s).view(), before);
    EXPECT_EQ(doc_of(s).changes, changes + 1);
    EXPECT_EQ(fails(s, "zoom", R"({"mode":"object","handles":5})"),
              "`handles` must be an array of object handles, got 5");
}

// A view already beyond the largest height a caller may ask for (the extents of a drawing that
// fills the range, a named view read from a file) can be kept and zoomed into, never out of.
TEST(Zoom, ViewsBeyondTheRangeCanBeKeptOrMadeSmaller) {
    Session s = view_session();
    add_line(s, -1e12, 0, 1e12, 0);
    ASSERT_TRUE(run(s, "zoom.extents"));
    const double h = 2e12 / 1.5 * 1.05;
    expect_zoom(doc_of(s).view(), {0, 0}, h);
    for (const char* params : {R"({"mode":"center","center":[0,0]})", R"({"mode":"scale","factor":1})",
                               R"({"mode":"center","center":[0,0],"factor":1})"}) {
        SCOPED_TRACE(params);
        auto r = run(s, "zoom", params);
        ASSERT_TRUE(r) << r.error().text();
        expect_zoom(doc_of(s).view(), {0, 0}, h);
    }
    ASSERT_TRUE(run(s, "view.set", R"({"center":[5,0],"height":1.4e12})"));
    EXPECT_EQ(fails(s, "zoom.out"), "invalid parameters for `zoom`: height must be at most 1e12");
    EXPECT_EQ(fails(s, "view.set", R"({"center":[0,0],"height":1.5e12})"),
              "invalid parameters for `view.set`: height must be at most 1e12");

    // Typed, the height the magnification prompt offers is taken.
    typed(s, {"ZOOM", "C", "1,1", ""});
    expect_zoom(doc_of(s).view(), {1, 1}, 1.4e12);

    s.doc_mut().value()->views.push_back({"Far", std::nullopt, std::nullopt, 0, 0, 1e20, 1.5e20, 0});
    ASSERT_TRUE(run(s, "view", R"({"option":"restore","name":"Far"})"));
    expect_zoom(doc_of(s).view(), {0, 0}, 1e20);
    ASSERT_TRUE(run(s, "zoom.in"));
    expect_zoom(doc_of(s).view(), {0, 0}, 5e19);
}

// A viewport 4 by 2 at (5, 4) on Layout1, showing 10 model units high about (100, 100).
ent::Viewport small_viewport() {
    ent::Viewport record;
    record.center = {5, 4, 0};
    record.width = 4;
    record.height = 2;
    record.viewCenter = {100, 100};
    record.viewHeight = 10;
    return record;
}

std::expected<Handle, brivok_doc::DocError> add_viewport(Session& s, const ent::Viewport& record = small_viewport()) {
    return s.doc_mut().value()->add(Space::paper("Layout1"), {}, record);
}

TEST(Zoom, ThroughALayoutViewport) {
    Session s = view_session();
    auto vp = add_viewport(s);
    ASSERT_TRUE(vp);
    DocState& doc = doc_of(s);
    doc.layout = "Layout1";
    doc.viewport = *vp;
    ASSERT_TRUE(doc.active_viewport());

    // Zooms move what the viewport shows (drawing data, yet no undo step).
    const DrawingPtr before = doc.current;
    ASSERT_TRUE(run(s, "zoom.in"));
    EXPECT_NE(doc.current, before);
    EXPECT_TRUE(doc.undo_stack().empty());
    EXPECT_EQ(doc.zoom_frame(), (View{Vec2{100, 100}, 5}));
    // The frame aspect is the viewport's, 4 over 2.
    ASSERT_TRUE(run(s, "zoom", R"({"mode":"window","p1":[0,0],"p2":[8,1]})"));
    expect_zoom(doc.zoom_frame(), {4, 0.5}, 4);
    // 0.5 paper units per model unit: the viewport's paper height 2 shows 4 model units.
    ASSERT_TRUE(run(s, "zoom", R"({"mode":"scale","factor":0.5,"xp":true})"));
    expect_zoom(doc.zoom_frame(), {4, 0.5}, 4);
    ASSERT_TRUE(run(s, "zoom", R"({"mode":"scale","factor":0.25,"xp":true})"));
    expect_zoom(doc.zoom_frame(), {4, 0.5}, 8);
    ASSERT_TRUE(run(s, "zoom.previous"));
    expect_zoom(doc.zoom_frame(), {4, 0.5}, 4);
}

// A zoom through a viewport gives it the centre and height asked, not the ones mapped to the
// window's view and back: from this sheet view that round trip came out 174.99999999999997 high.
TEST(Zoom, AViewportTakesTheViewAskedExactlyAndKeepsItsHeightInPansAndGoingBack) {
    Session s = view_session();
    ent::Viewport record;
    record.center = {3.25, 6.25, 0};
    record.width = 4.5;
    record.height = 3.5;
    record.viewCenter = {180, 101.775};
    record.viewHeight = 286.314;
    auto vp = add_viewport(s, record);
    ASSERT_TRUE(vp);
    DocState& doc = doc_of(s);
    doc.layout = "Layout1";
    doc.set_view(View{Vec2{5.4, 4.5}, 8.03});
    doc.viewport = *vp;

    typed(s, {"zoom", "c", "100,100", "1/50xp"});
    const ent::Viewport* shown = (*s.doc())->entity(*vp)->kind.get_if<ent::EntityKind::Type::Viewport>();
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->viewCenter, (Vec2{100, 100}));
    EXPECT_EQ(shown->viewHeight, 175);
    // The window's view before it is the one to go back to.
    ASSERT_TRUE(run(s, "zoom.previous"));
    expect_zoom(doc.zoom_frame(), {180, 101.775}, 286.314);

    // A pan moves the view and keeps its height, whatever the sheet view: at this one the height
    // mapped to the window and back came out 174.99999999999997.
    doc.viewport.reset();
    doc.set_view(View{Vec2{5.4, 4.5}, 5.23});
    doc.viewport = *vp;
    typed(s, {"zoom", "c", "100,100", "1/50xp"});
    typed(s, {"pan", "0,0", "10,0"});
    shown = (*s.doc())->entity(*vp)->kind.get_if<ent::EntityKind::Type::Viewport>();
    EXPECT_EQ(shown->viewHeight, 175);
    EXPECT_NEAR(shown->viewCenter.x, 90, 1e-9);
    ASSERT_TRUE(run(s, "pan.left"));
    shown = (*s.doc())->entity(*vp)->kind.get_if<ent::EntityKind::Type::Viewport>();
    EXPECT_EQ(shown->viewHeight, 175);
    // Zoom Previous gives the viewport back the view it showed, as it showed it.
    const Vec2 centre = shown->viewCenter;
    typed(s, {"zoom", "2x"});
    ASSERT_TRUE(run(s, "zoom.previous"));
    shown = (*s.doc())->entity(*vp)->kind.get_if<ent::EntityKind::Type::Viewport>();
    EXPECT_EQ(shown->viewHeight, 175);
    EXPECT_EQ(shown->viewCenter, centre);
}

// A twisted viewport shows model space turned: every fitting zoom fits what it shows in the
// viewport's own axes, so nothing is cut at its edges. Turned by a quarter, a long line along x
// stands upright in the viewport 4 by 2.
TEST(Zoom, FitsInATwistedViewportsOwnAxes) {
    Session s = view_session();
    const Handle along = add_line(s, 0, 0, 40, 0);
    add_line(s, 0, 0, 0, 2);
    ent::Viewport record = small_viewport();
    record.viewCenter = {0, 0};
    record.twist = std::numbers::pi / 2;
    auto vp = add_viewport(s, record);
    ASSERT_TRUE(vp);
    DocState& doc = doc_of(s);
    doc.layout = "Layout1";
    doc.viewport = *vp;

    // Upright the extents are 40 by 2 (height 20 at the aspect 2); turned they are 2 by 40.
    ASSERT_TRUE(run(s, "zoom.extents"));
    expect_zoom(doc.zoom_frame(), {20, 1}, 40 * 1.05);
    ASSERT_TRUE(run(s, "zoom", R"({"mode":"window","p1":[0,0],"p2":[40,2]})"));
    expect_zoom(doc.zoom_frame(), {20, 1}, 40);
    // The limits 12 by 9 stand 9 wide and 12 high; with the lines, widened by 2% of 40.
    ASSERT_TRUE(run(s, "zoom.all"));
    expect_zoom(doc.zoom_frame(), {20, 4.5}, 41.6);
    ASSERT_TRUE(run(s, "zoom.object", R"({"handles":[")" + along.hex() + R"("]})"));
    expect_zoom(doc.zoom_frame(), {20, 0}, 44);  // widened by 5% of 40
    // A window picked in the typed ZOOM is the one the viewport shows between the corners.
    typed(s, {"zoom", "0,0", "40,2"});
    expect_zoom(doc.zoom_frame(), {20, 1}, 40);
}

// A layout viewport does not show the layers it freezes, so the fitting zooms through it leave
// them out; from the Model tab they count. The far line lies on FAR, which the viewport 4 by 2
// freezes by another spelling.
TEST(Zoom, ThroughAViewportLeavesOutTheLayersItFreezes) {
    Session s = view_session();
    add_line(s, 0, 0, 10, 0);
    s.doc_mut().value()->ensure_layer("FAR");
    ent::Common far;
    far.layer = "FAR";
    ASSERT_TRUE(s.doc_mut().value()->add(Space::model(), far, ent::Line{{100, 100, 0}, {110, 100, 0}}));
    ent::Viewport record = small_viewport();
    record.viewCenter = {0, 0};
    record.frozenLayers = {"far"};
    auto vp = add_viewport(s, record);
    ASSERT_TRUE(vp);

    ASSERT_TRUE(run(s, "zoom.extents"));
    expect_zoom(doc_of(s).view(), {55, 50}, 100 * 1.05);

    DocState& doc = doc_of(s);
    doc.layout = "Layout1";
    doc.viewport = *vp;
    // The line 10 long fills the width 2 x height.
    ASSERT_TRUE(run(s, "zoom.extents"));
    expect_zoom(doc.zoom_frame(), {5, 0}, 5 * 1.05);
    // The limits 12 by 9 with the line, widened by 2% of 12.
    ASSERT_TRUE(run(s, "zoom.all"));
    expect_zoom(doc.zoom_frame(), {6, 4.5}, 9 + 0.48);
    typed(s, {"zoom", "e"});
    expect_zoom(doc.zoom_frame(), {5, 0}, 5 * 1.05);
}

// A view of one space means nothing in another: model space, a sheet and a viewport on it each
// go back only through their own views.
TEST(Zoom, PreviousStaysInItsSpace) {
    Session s = view_session();
    DocState& doc = doc_of(s);
    ASSERT_TRUE(run(s, "zoom", R"({"mode":"center","center":[100,100],"height":5})"));
    ASSERT_TRUE(run(s, "layout.set", R"({"name":"Layout1"})"));
    const View sheet = doc.view();
    const Json none{{"message", "No previous view saved."}};
    EXPECT_EQ(*run(s, "zoom.previous"), none);
    EXPECT_EQ(doc.view(), sheet);

    ASSERT_TRUE(run(s, "zoom.in"));
    auto vp = add_viewport(s);
    ASSERT_TRUE(vp);
    doc.viewport = *vp;
    ASSERT_TRUE(run(s, "zoom.in"));
    doc.viewport.reset();

    // Back on the sheet: its own view before zoom in, not the viewport's model view.
    ASSERT_TRUE(run(s, "zoom.previous"));
    EXPECT_EQ(doc.view(), sheet);
    EXPECT_EQ(*run(s, "zoom.previous"), none);

    ASSERT_TRUE(run(s, "layout.set", R"({"name":"Model"})"));
    ASSERT_TRUE(run(s, "zoom.previous"));
    expect_zoom(doc.view(), {6, 4.5}, 10);
    EXPECT_EQ(*run(s, "zoom.previous"), none);
}

TEST(Zoom, TypedFactors) {
    struct Case {
        const char* text;
        std::optional<cmd::view::ZoomFactor> expected;
    };
    using F = cmd::view::ZoomFactor;
    const Case cases[] = {
        {"  2 ", F{2.0, true, false}},
        {"2X", F{2.0, false, false}},
        {"2XP", F{2.0, false, true}},
        {"0.5 xp", F{0.5, false, true}},
        {"1'x", F{12.0, false, false}},
        {"xp", std::nullopt},
        {"x", std::nullopt},
        {"", std::nullopt},
        {"0x", std::nullopt},
        {"-2x", std::nullopt},
        {"2y", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(cmd::view::typed_factor(c.text), c.expected);
    }
}

// The variants refuse their parameters in the name of ZOOM, whatever the call's mode says.
TEST(Zoom, VariantsTakeTheirOwnMode) {
    Session s = view_session();
    EXPECT_EQ(fails(s, "zoom.realtime", R"({"mode":"window"})"), "invalid parameters for `zoom`: `factor` (number) is required");
    EXPECT_EQ(fails(s, "zoom.dynamic", R"({"height":2})"), "invalid parameters for `zoom`: `center` ([x, y]) is required");
    EXPECT_EQ(fails(s, "zoom.dynamic", R"({"center":[1,2],"height":0})"), "invalid parameters for `zoom`: height must be positive");
    ASSERT_TRUE(run(s, "zoom.dynamic", R"({"center":[1,2],"factor":2,"limits":true})"));
    expect_zoom(doc_of(s).view(), {1, 2}, 4.5);
}

TEST(StoredView, SetAndGet) {
    Session s = view_session();
    auto got = run(s, "view.get");
    ASSERT_TRUE(got);
    EXPECT_EQ(brivok_doc::json::dump(*got), R"({"center":[6.0,4.5],"height":10.0,"viewportPx":[1200.0,800.0]})");

    const auto changes = doc_of(s).changes;
    ASSERT_TRUE(run(s, "view.set", R"({"center":[6,4.5],"height":10})"));
    EXPECT_TRUE(doc_of(s).previous_views().empty());  // the same view replaces nothing
    ASSERT_TRUE(run(s, "view.set", R"({"center":"1,2","height":3})"));
    EXPECT_EQ(doc_of(s).previous_views().size(), 1u);
    EXPECT_EQ(doc_of(s).changes, changes);
    s.set_viewport_size({640, 480});
    EXPECT_EQ(*run(s, "view.get"), (Json{{"center", {1.0, 2.0}}, {"height", 3.0}, {"viewportPx", {640.0, 480.0}}}));

    EXPECT_EQ(fails(s, "view.set", R"({"center":[0,0],"height":0})"), "invalid parameters for `view.set`: height must be positive");
    EXPECT_EQ(fails(s, "view.set", R"({"center":[0,0],"height":1e308})"), "invalid parameters for `view.set`: height must be at most 1e12");
    EXPECT_EQ(fails(s, "view.set", R"({"center":[-1e300,0],"height":1})"),
              "invalid parameters for `view.set`: `center` must be at most 1e12 in x and y");
    ASSERT_TRUE(run(s, "view.set", R"({"center":[1e12,-1e12],"height":1e12})"));  // the range's edge
    ASSERT_TRUE(run(s, "view.set", R"({"center":[7,8],"height":1e-13})"));  // raised to the smallest view
    expect_zoom(doc_of(s).view(), {7, 8}, 1e-9);
    ASSERT_TRUE(run(s, "view.set", R"({"center":"1,2","height":3})"));
    EXPECT_EQ(fails(s, "view.set", R"({"center":[0,0]})"), "invalid parameters for `view.set`: `height` (number) is required");
    EXPECT_EQ(fails(s, "view.set", R"({"height":2})"), "invalid parameters for `view.set`: `center` ([x, y]) is required");
    expect_zoom(doc_of(s).view(), {1, 2}, 3);
}

TEST(Zoom, WithoutADocument) {
    Session s = Session::empty();
    s.use_commands(&view_table());
    EXPECT_EQ(fails(s, "zoom"), "command `zoom` is not available right now: no drawing open");
    EXPECT_EQ(fails(s, "view.get"), "command `view.get` is not available right now: no drawing open");
    for (const char* params : {R"({"mode":"extents"})", R"({"mode":"in"})", R"({"mode":"object","handles":[]})",
                               R"({"mode":"window","p1":[0,0],"p2":[1,1]})", R"({"mode":"scale","factor":2})"}) {
        SCOPED_TRACE(params);
        auto r = cmd::find_command("zoom")->run(s, brivok_doc::json::parse(params).value());
        ASSERT_FALSE(r);
        EXPECT_EQ(r.error().text(), "no active document");
    }
    // Parameter errors come first where the parameters are read before the document.
    EXPECT_EQ(cmd::find_command("zoom")->run(s, Json{{"mode", "center"}}).error().text(),
              "invalid parameters for `zoom`: `center` ([x, y]) is required");
    EXPECT_TRUE(cmd::view::fit(s, brivok_geom::Bounds2{}));
    EXPECT_EQ(cmd::find_command("view.get")->run(s, Json()).error().text(), "no active document");
}

}  // namespace
}  // namespace brivok_engine::test
