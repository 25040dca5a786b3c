// Viewport creation (rectangles, polygons, objects), the MVIEW options, hit testing, MSPACE and
// PSPACE, on, off and the display lock.
#include "base/ascii.hpp"
#include "engine/cmd/layout/layout.hpp"
#include "engine/cmd/layout/tests/layout_support.hpp"
#include "engine/cmd/layout/viewports/viewports.hpp"

using namespace brivok_engine;
using namespace brivok_engine::test::layout;
namespace lay = brivok_engine::cmd::layout;
using brivok_geom::Bounds2;

namespace {

// Runs the viewport commands (`vports`, `mview`, `mspace`, `pspace`) as JSON calls on a session
// and checks replies, stored entities, undo depth and refusal texts. Creation is followed from the
// pure rectangle split through ids and first views to polygon and object boundaries; the later
// tests place viewports directly and work on finding, entering, switching and locking them. The
// active viewport, the selection and the undo stack belong to the session's document and carry on
// from call to call within a test, so the order of calls matters. These helpers turn reply handles
// into values and stored viewports into boxes.
std::vector<Handle> handles(const Json& list) {
    std::vector<Handle> out;
    for (const Json& h : list) out.push_back(hex(h));
    return out;
}

// Stores a viewport without going through a command, so the test picks the id. The default is 2
// because the commands pass over a viewport with id 1; tests give 1 on purpose to get such a one.
Handle add_viewport(Session& s, std::string_view layout, Vec2 center, double w, double h, std::uint32_t id = 2) {
    ent::Viewport vp;
    vp.center = {center.x, center.y, 0};
    vp.width = w;
    vp.height = h;
    vp.viewHeight = 10;
    vp.id = id;
    return add_to(s, layout, vp);
}

// The parameters with "layout" Layout1 in front.
std::string with_layout(const std::string& params) { return R"({"layout":"Layout1",)" + params.substr(1); }

Bounds2 box(const ent::Viewport& v) {
    // Half the size to each side of the centre: centre (5, 2.5) with size 10 by 5 gives
    // (0,0)-(10,5).
    return Bounds2::of({v.center.x - v.width / 2, v.center.y - v.height / 2},
                       {v.center.x + v.width / 2, v.center.y + v.height / 2});
}

}  // namespace

TEST(ViewportCreate, SplitArrangements) {
    // 9 by 6 divides into halves and thirds without rounding (4.5, 3 and 2), so the boxes can be
    // compared exactly.
    const Bounds2 r = Bounds2::of({0, 0}, {9, 6});
    auto b = [](double x0, double y0, double x1, double y1) { return Bounds2::of({x0, y0}, {x1, y1}); };
    struct Case {
        std::int64_t count;
        const char* arrangement;
        std::vector<Bounds2> want;
    };
    // The first letter decides, in either case, so "hmm" splits horizontally. " left" starts with
    // a blank, matches nothing and falls to the default for three, with the large viewport on the
    // right. The order inside each list counts too: columns run left to right, rows top to bottom.
    const Case cases[] = {
        {1, "h", {r}},
        {2, "", {b(0, 0, 4.5, 6), b(4.5, 0, 9, 6)}},
        {2, "Horizontal", {b(0, 3, 9, 6), b(0, 0, 9, 3)}},
        {2, "hmm", {b(0, 3, 9, 6), b(0, 0, 9, 3)}},
        {3, "v", {b(0, 0, 3, 6), b(3, 0, 6, 6), b(6, 0, 9, 6)}},
        {3, "HORIZONTAL", {b(0, 4, 9, 6), b(0, 2, 9, 4), b(0, 0, 9, 2)}},
        {3, "LEFT", {b(0, 0, 4.5, 6), b(4.5, 3, 9, 6), b(4.5, 0, 9, 3)}},
        {3, " left", {b(0, 3, 4.5, 6), b(0, 0, 4.5, 3), b(4.5, 0, 9, 6)}},
        {3, "above", {b(0, 3, 9, 6), b(0, 0, 4.5, 3), b(4.5, 0, 9, 3)}},
        {3, "b", {b(0, 0, 9, 3), b(0, 3, 4.5, 6), b(4.5, 3, 9, 6)}},
        {4, "v", {b(0, 3, 4.5, 6), b(4.5, 3, 9, 6), b(0, 0, 4.5, 3), b(4.5, 0, 9, 3)}},
    };
    for (const Case& c : cases) EXPECT_EQ(lay::split(r, c.count, c.arrangement), c.want) << c.count << c.arrangement;
}

TEST(ViewportCreate, IdsAndViews) {
    Session s = session();
    auto three = run(s, "vports.3", R"({"layout":"Layout1","arrangement":"LEFT"})");
    ASSERT_TRUE(three);
    std::vector<std::uint32_t> ids;
    for (Handle h : handles(three->at("viewports"))) ids.push_back(viewport(s, h).id);
    // New ids start at 2 and follow the order of the viewports in the reply.
    EXPECT_EQ(ids, (std::vector<std::uint32_t>{2, 3, 4}));
    auto next = run(s, "vports.1", R"({"layout":"Layout2","p1":[0,0],"p2":[3,3]})");
    const ent::Viewport square = viewport(s, hex(next->at("viewports")[0]));
    // Ids run on over the whole drawing: Layout2 gets 5 because Layout1 already uses 2 to 4.
    EXPECT_EQ(square.id, 5u);
    // An empty model without limits: the default limits (0,0)-(12,9).
    EXPECT_EQ(square.viewCenter, (Vec2{6, 4.5}));
    // In a square viewport the 12 by 9 limits are bound by their width, so the view must be 12
    // high; a margin of 2 percent makes it 12 * 1.02 = 12.24.
    EXPECT_NEAR(square.viewHeight, 12.24, 1e-12);
    // The three viewports of `vports.3` are one undo step and the single one is the second.
    EXPECT_EQ(doc_of(s).undo_stack().size(), 2u);
    EXPECT_EQ(doc_of(s).undo_stack().back().label, "1 Viewport");

    add_viewport(s, "Layout2", {1, 1}, 1, 1, 7);
    // The highest id in the drawing plus one, not the first gap.
    EXPECT_EQ(lay::next_viewport_id(drawing(s)), 8u);
    add_viewport(s, "Layout1", {1, 1}, 1, 1, 4294967295u);
    // At the largest 32-bit value the id stays put instead of wrapping round to 0.
    EXPECT_EQ(lay::next_viewport_id(drawing(s)), 4294967295u);

    Session point = session();
    // A single point gives the model extents of no size, so the view height can't come from them;
    // it ends at the floor of 1e-9, centred on the point.
    ASSERT_TRUE(run(point, "point", R"({"at":[3,3]})"));
    auto& layers = (*point.doc_mut())->layers;
    // A layer with this flag starts out frozen in viewports created from now on.
    layers.front().vpFreezeNew = true;
    auto made = run(point, "mview", R"({"layout":"Layout1","p1":[0,0],"p2":[2,1]})");
    const ent::Viewport tiny = viewport(point, hex(made->at("viewports")[0]));
    EXPECT_EQ(tiny.viewHeight, 1e-9);
    EXPECT_EQ(tiny.viewCenter, (Vec2{3, 3}));
    EXPECT_EQ(tiny.frozenLayers, (std::vector<std::string>{"0"}));
}

TEST(ViewportCreate, RectangleChecksLeaveTheDrawingAlone) {
    Session s = in_layout1();
    const auto before = s.doc().value();
    // The sides must lie between 1e-6 and 1e7. These cases fall just outside, and the two calls
    // after the loop show that both ends themselves are accepted.
    const std::pair<const char*, const char*> cases[] = {
        {R"({"p1":[0,0],"p2":[0.9e-6,1]})", "invalid parameters for `mview`: the viewport has no area"},
        {R"({"p1":[0,0],"p2":[1,1e8]})", "invalid parameters for `mview`: the viewport is too large"},
        {R"({"p1":[0,0],"p2":[1.0000001e7,1]})", "invalid parameters for `mview`: the viewport is too large"},
    };
    for (const auto& [params, message] : cases) EXPECT_EQ(fails(s, "vports.1", params), message) << params;
    EXPECT_EQ(s.doc().value(), before);
    // A refused call must not leave an empty undo step behind either.
    EXPECT_EQ(doc_of(s).undo_stack().size(), 0u);
    EXPECT_TRUE(run(s, "vports.1", R"({"p1":[0,0],"p2":[1e-6,1]})"));
    EXPECT_TRUE(run(s, "vports.1", R"({"p1":[0,0],"p2":[1e7,1]})"));
    // One corner alone: the printable area.
    auto filled = run(s, "vports.4", R"({"p1":[0,0],"arrangement":"x"})");
    // The union of the four boxes has to start from an empty box: one starting at the origin would
    // give a minimum x of 0, not 0.25.
    Bounds2 all;
    for (Handle h : handles(filled->at("viewports"))) all = all.union_with(box(viewport(s, h)));
    EXPECT_NEAR(all.min.x, 0.25, 1e-9);
    EXPECT_NEAR(all.max.x, 10.75, 1e-9);
    // The Model tab without `layout`: the tiled model viewports.
    ASSERT_TRUE(run(s, "layout.set", R"({"name":"Model"})"));
    EXPECT_EQ(run(s, "vports.2")->at("tiles").size(), 2u);
    // A `layout` parameter turns the same command to the sheet even while the Model tab is
    // current, and its name is matched in any case.
    EXPECT_EQ(run(s, "vports.2", R"({"layout":"layout2"})")->at("viewports").size(), 2u);
}

TEST(ViewportMview, OptionDispatch) {
    Session s = in_layout1();
    // Blanks around the option and its case are ignored.
    EXPECT_EQ(run(s, "mview", R"({"option":" FIT "})")->at("viewports").size(), 1u);
    // An option that is no text is refused, not taken as the rectangle.
    EXPECT_EQ(fails(s, "mview", R"({"option":3,"count":2})"), "invalid parameters for `mview`: `option` (text) is required");
    // A null count is no error and makes one viewport.
    EXPECT_EQ(run(s, "vports", R"({"count":null,"arrangement":"h"})")->at("viewports").size(), 1u);
    // A count must be a JSON integer: 2.0 is refused although it is whole, and so is the text "2".
    const std::pair<const char*, const char*> cases[] = {
        {R"({"option":"r"})", "named viewport configurations are not available yet"},
        {R"({"option":"Restore"})", "named viewport configurations are not available yet"},
        {R"({"option":"x"})", "option must be fit, polygonal, object, on, off, lock or restore"},
        {R"({"count":2.0})", "count must be 1, 2, 3 or 4"},
        {R"({"count":-1})", "count must be 1, 2, 3 or 4"},
        {R"({"count":"2"})", "count must be 1, 2, 3 or 4"},
        {R"({"count":5})", "count must be 1, 2, 3 or 4"},
    };
    for (const auto& [params, message] : cases) {
        // `vports` runs the same code as `mview`, so its refusals carry the name `mview`.
        EXPECT_EQ(fails(s, "vports", params), std::string("invalid parameters for `mview`: ") + message) << params;
    }
    // The polygonal row always asks for a polygon.
    EXPECT_EQ(fails(s, "mview.polygonal", R"({"option":"fit"})"),
              "invalid parameters for `mview`: `points` ([[x, y], …], at least three) is required");
    // Parameters that are an array and not an object get the same refusal as missing points.
    EXPECT_EQ(fails(s, "mview.polygonal", "[1,2]"),
              "invalid parameters for `mview`: `points` ([[x, y], …], at least three) is required");
}

TEST(ViewportPolygonal, BoundaryAndViewport) {
    Session s = session();
    // Five points come in: the repeated (10,0) and the last one equal to the first are dropped.
    // Three vertices remain, and the closed flag stands for the closing side.
    auto r = run(s, "mview", R"({"option":"polygonal","layout":"Layout1","points":[[0,0],[10,0],[10,0],[10,5],[0,0]]})");
    ASSERT_TRUE(r);
    const auto boundary = drawing(s).entity(hex(r->at("boundary")));
    const auto* pl = boundary->kind.get_if<ent::EntityKind::Type::LwPolyline>();
    ASSERT_NE(pl, nullptr);
    EXPECT_TRUE(pl->closed);
    ASSERT_EQ(pl->vertices.size(), 3u);
    const ent::Viewport v = viewport(s, hex(r->at("viewport")));
    // The viewport refers to its boundary by handle, and its rectangle is the boundary's box.
    EXPECT_EQ(v.clip, boundary->handle);
    EXPECT_EQ(box(v), Bounds2::of({0, 0}, {10, 5}));
    // The boundary and the viewport share one undo step, so undoing can't leave one without the
    // other.
    EXPECT_EQ(doc_of(s).undo_stack().size(), 1u);

    auto bulged = run(s, "mview.polygonal", R"({"layout":"Layout1","points":[[0,0],[4,0],[4,4]],"bulges":[0.5]})");
    const auto* bpl = drawing(s).entity(hex(bulged->at("boundary")))->kind.get_if<ent::EntityKind::Type::LwPolyline>();
    EXPECT_EQ(bpl->vertices[0].bulge, 0.5);
    // Fewer bulges than points is allowed; the remaining vertices get 0, a straight side.
    EXPECT_EQ(bpl->vertices[2].bulge, 0.0);

    const auto before = s.doc().value();
    std::string many = "[";
    // Counting from 0 to 10000 inclusive makes 10001 points, one over the limit. They all lie on
    // one line, so the message also shows that the count is checked before the area.
    for (int i = 0; i <= 10000; ++i) many += (i ? ",[" : "[") + std::to_string(i) + ",0]";
    many += "]";
    // In the second case the last point repeats the first and is dropped, leaving two distinct
    // points, so the refusal is about the number of points and not the area.
    const std::pair<std::string, std::string> cases[] = {
        {R"({"points":[[0,0],[1,1],[2,2]]})", "the polygon has no area"},
        {R"({"points":[[0,0],[1,1],[0,0]]})", "a polygonal viewport needs at least three distinct points"},
        {R"({"points":[[0,0],[1,1],"x"]})", "`points` must be [[x, y], …]"},
        {R"({"points":[[0,0],[1,0],[1,1]],"bulges":[1e7]})", "`bulges` must be finite numbers"},
        {R"({"points":[[0,0],[1,0],[1,1]],"bulges":["1"]})", "`bulges` must be finite numbers"},
        {R"({"points":[[0,0],[1,0],[1,1]],"bulges":{}})", "`bulges` must be an array of numbers"},
        {R"({"points":)" + many + "}", "at most 10000 points"},
        // The boundary's box is checked after it is made: the drawing still comes back as it was.
        {R"({"points":[[0,0],[2e7,0],[2e7,1]]})", "the viewport is too large"},
    };
    for (const auto& [params, message] : cases) {
        // Cutting the parameters to 60 characters keeps the case with 10001 points from flooding a
        // failure message.
        EXPECT_EQ(fails(s, "mview.polygonal", with_layout(params)), "invalid parameters for `mview`: " + message)
            << params.substr(0, 60);
    }
    EXPECT_EQ(s.doc().value(), before);
}

TEST(ViewportObject, ClippedByAClosedObject) {
    Session s = session();
    const Handle circle = add_to(s, "Layout1", ent::Circle{{12, 11, 0}, 2});
    // Here the handle is a JSON number holding its value; the later cases pass it as hex text.
    const std::string by_number = R"({"option":"object","layout":"Layout1","object":)" + std::to_string(circle.value()) + "}";
    auto r = run(s, "mview", by_number);
    ASSERT_TRUE(r);
    // The circle itself becomes the boundary; no copy of it is made.
    EXPECT_EQ(hex(r->at("boundary")), circle);
    const ent::Viewport v = viewport(s, hex(r->at("viewport")));
    EXPECT_EQ(v.clip, circle);
    EXPECT_NEAR(v.center.x, 12, 1e-9);
    EXPECT_NEAR(v.center.y, 11, 1e-9);
    // The rectangle is the box of the circle: radius 2 gives 4 by 4 around (12, 11).
    EXPECT_NEAR(v.width, 4, 1e-9);
    EXPECT_NEAR(v.height, 4, 1e-9);

    const Handle line = add_to(s, "Layout1", ent::Line{{0, 0, 0}, {1, 1, 0}});
    const Handle other = add_to(s, "Layout2", ent::Circle{{1, 1, 0}, 1});
    // The size limit applies to the boundary's box: this diameter is 10000000.2, just over 1e7,
    // while `edge` below is exactly 1e7 and passes.
    const Handle big = add_to(s, "Layout1", ent::Circle{{0, 0, 0}, 5.0000001e6});
    const Handle edge = add_to(s, "Layout1", ent::Circle{{0, 0, 0}, 5e6});
    auto object = [](Handle h) {
        // Lower case on purpose: hex handles must be read in either case.
        return R"({"option":"o","layout":"Layout1","object":")" + brivok_base::ascii::lower(h.hex()) + "\"}";
    };
    // A boundary serves one viewport at a time.
    EXPECT_EQ(fails(s, "mview", object(circle)), "invalid parameters for `mview`: the object already clips a viewport");
    EXPECT_EQ(fails(s, "mview", object(hex(r->at("viewport")))),
              "invalid parameters for `mview`: a viewport can't be a clip boundary");
    EXPECT_EQ(fails(s, "mview", object(line)),
              "invalid parameters for `mview`: the object must be a closed polyline, circle, ellipse or spline");
    EXPECT_EQ(fails(s, "mview", object(other)), "invalid parameters for `mview`: object " + other.hex() + " is not in this layout");
    EXPECT_EQ(fails(s, "mview", object(big)), "invalid parameters for `mview`: the viewport is too large");
    EXPECT_EQ(fails(s, "mview", R"({"option":"object","layout":"Layout1","object":true})"),
              "invalid parameters for `mview`: `object` (a closed object's handle) is required");
    EXPECT_TRUE(run(s, "mview", object(edge)));
}

TEST(ViewportHit, FindingAndChoosing) {
    Session s = in_layout1();
    // The first covers x 3 to 7, the second 5 to 9, so they overlap from 5 to 7; the third, with
    // id 1, covers both and the empty sheet around them.
    const Handle a = add_viewport(s, "Layout1", {5, 5}, 4, 4);
    const Handle b = add_viewport(s, "Layout1", {7, 5}, 4, 4, 3);
    const Handle overall = add_viewport(s, "Layout1", {5, 5}, 40, 40, 1);
    const auto& d = drawing(s);
    const auto& store = layout_of(s, "Layout1").entities;
    // Where two overlap, the one added later is found.
    EXPECT_EQ(lay::viewport_at(s, {6, 5}), b);
    EXPECT_EQ(lay::any_viewport_at(d, store, {6, 5}), b);
    EXPECT_EQ(lay::viewport_at(s, {3, 3}), a);  // on the edge
    // Only the viewport with id 1 covers this point, and it is not found.
    EXPECT_EQ(lay::viewport_at(s, {20, 20}), std::nullopt);
    ASSERT_TRUE(run(s, "mview", R"({"option":"off","handles":[")" + b.hex() + "\"]}"));
    // `viewport_at` skips viewports that are off, so the one beneath is found, whereas
    // `any_viewport_at` still gives the one switched off.
    EXPECT_EQ(lay::viewport_at(s, {6, 5}), a);
    EXPECT_EQ(lay::any_viewport_at(drawing(s), layout_of(s, "Layout1").entities, {6, 5}), b);

    // A boundary stands for the viewport it clips; an erased boundary leaves the rectangle.
    const Handle ring = add_to(s, "Layout1", ent::Circle{{20, 20, 0}, 1});
    // A copy of the first viewport, moved and resized to the ring's box, so that only the clip
    // tells the square from the circle.
    ent::Viewport clipped = viewport(s, a);
    clipped.center = {20, 20, 0};
    clipped.width = clipped.height = 2;
    clipped.clip = ring;
    const Handle c = add_to(s, "Layout1", clipped);
    // The distance to the centre is 0.95 * 1.414 = 1.34, beyond the radius of 1; at 20.5 it is
    // 0.71, inside.
    EXPECT_EQ(lay::viewport_at(s, {20.95, 20.95}), std::nullopt);  // in the square, outside the circle
    EXPECT_EQ(lay::viewport_at(s, {20.5, 20.5}), c);
    const Handle line = add_to(s, "Layout1", ent::Line{{0, 0, 0}, {1, 1, 0}});
    // The ring stands for the viewport it clips, so naming that one again adds nothing. The line
    // and the viewport with id 1 are left out, a viewport that is off is kept, and the order is
    // that of first mention.
    EXPECT_EQ(lay::viewports_in(drawing(s), "Layout1", {ring, line, c, b, overall}), (std::vector<Handle>{c, b}));
    (*s.doc_mut())->remove_entity(ring);
    // The viewport still holds the handle of the removed ring; a clip that leads nowhere counts as
    // none.
    EXPECT_EQ(lay::viewport_at(s, {20.95, 20.95}), c);

    EXPECT_EQ(fails(s, "mview", R"({"option":"on","handles":[")" + line.hex() + "\"]}"),
              "invalid parameters for `mview`: no viewport given (pass `handles` or select viewports)");
    // Without `handles` the selection is used, and the line in it is passed over.
    s.set_selection({line, a});
    auto on = run(s, "mview", R"({"option":"ON"})");
    EXPECT_EQ(on.value(), parse(R"({"on":true,"viewports":[")" + a.hex() + "\"]}"));
    ASSERT_TRUE(run(s, "layout.set", R"({"name":"Model"})"));
    // In the Model tab there is no sheet to search, so the same point finds nothing.
    EXPECT_EQ(lay::viewport_at(s, {5, 5}), std::nullopt);
}

TEST(ViewportSpace, MspaceAndPspace) {
    Session s = session();
    EXPECT_EQ(fails(s, "mspace"), "invalid parameters for `mspace`: ** Command not allowed in Model Tab **");
    EXPECT_EQ(fails(s, "pspace"), "invalid parameters for `pspace`: ** Command not allowed in Model Tab **");
    ASSERT_TRUE(run(s, "layout.set", R"({"name":"Layout1"})"));
    add_viewport(s, "Layout1", {5, 5}, 40, 40, 1);
    // The viewport with id 1 does not count as one to work through.
    EXPECT_EQ(fails(s, "mspace"), "invalid parameters for `mspace`: There are no active model space viewports.");
    const Handle a = add_viewport(s, "Layout1", {5, 5}, 4, 4);
    const Handle b = add_viewport(s, "Layout1", {7, 5}, 4, 4, 3);
    const Handle line = add_to(s, "Layout1", ent::Line{{0, 0, 0}, {1, 1, 0}});
    s.set_selection({line});
    // Taken after the setup, so that the check further down counts only the commands run from here
    // on.
    const auto undo_depth = doc_of(s).undo_stack().size();

    auto pick = [&](const std::string& params) {
        auto r = run(s, "mspace", params);
        // A refusal gives a null handle, so a failing call shows up as a mismatch instead of
        // reading a result that isn't there.
        return r ? hex(r->at("viewport")) : Handle();
    };
    EXPECT_EQ(pick(R"({"at":[6,5]})"), b);  // overlapping: the later one
    // The line was selected on the sheet; entering model space drops it.
    EXPECT_TRUE(doc_of(s).selection.empty());
    EXPECT_EQ(s.output().back(), "MSPACE");
    EXPECT_EQ(pick("{}"), b);  // the active one stays
    EXPECT_EQ(pick(R"({"handle":")" + brivok_base::ascii::lower(a.hex()) + "\"}"), a);
    EXPECT_EQ(pick(R"({"handle":"+)" + b.hex() + "\"}"), b);
    EXPECT_EQ(pick(R"({"handle":)" + std::to_string(a.value()) + "}"), a);
    // A given handle goes before the point: (100, 100) alone is refused further down, but here it
    // doesn't matter.
    EXPECT_EQ(pick(R"({"handle":")" + a.hex() + R"(","at":[100,100]})"), a);
    // A bad handle or point is refused, not passed over for the next rule; the active one stays.
    EXPECT_EQ(fails(s, "mspace", R"({"handle":"zz","at":[8.5,5]})"),
              "invalid parameters for `mspace`: `handle` (object handle) is required");
    EXPECT_EQ(fails(s, "mspace", R"({"at":[100]})"), "invalid parameters for `mspace`: `at` ([x, y]) is required");
    // The refusals leave the active viewport as the last good call set it.
    EXPECT_EQ(doc_of(s).viewport, a);
    EXPECT_EQ(fails(s, "mspace", R"({"handle":")" + line.hex() + "\"}"),
              "invalid parameters for `mspace`: `handle` is not a viewport in this layout");
    EXPECT_EQ(fails(s, "mspace", R"({"at":[100,100]})"), "invalid parameters for `mspace`: no viewport at that point");
    // Switching the active viewport off returns to paper space; the next MSPACE takes the first.
    ASSERT_TRUE(run(s, "mview", R"({"option":"off","handles":[")" + b.hex() + "\"]}"));
    ASSERT_TRUE(run(s, "mspace", R"({"handle":")" + a.hex() + "\"}"));
    ASSERT_TRUE(run(s, "mview", R"({"option":"off","handles":[")" + a.hex() + "\"]}"));
    EXPECT_EQ(doc_of(s).viewport, std::nullopt);
    ASSERT_TRUE(run(s, "mview", R"({"option":"on","handles":[")" + a.hex() + "\",\"" + b.hex() + "\"]}"));
    // Both are on again and none is active, so the first viewport is taken, unlike a point in the
    // overlap, which gives the later one.
    EXPECT_EQ(pick("{}"), a);
    EXPECT_EQ(run(s, "pspace").value(), parse(R"({"space":"paper"})"));
    EXPECT_EQ(doc_of(s).viewport, std::nullopt);
    // Repeating the command on the sheet is no error.
    EXPECT_EQ(run(s, "pspace").value(), parse(R"({"space":"paper"})"));
    EXPECT_EQ(doc_of(s).undo_stack().size(), undo_depth + 3);  // the three on/off switches only

    // The short names work in either case.
    type(s, {"ms"});
    EXPECT_EQ(doc_of(s).viewport, a);
    type(s, {"PS"});
    EXPECT_EQ(doc_of(s).viewport, std::nullopt);

    // A typed command waiting for a point ends before the space changes under it.
    for (const char* id : {"mspace", "pspace"}) {
        SCOPED_TRACE(id);
        // Leaves LINE waiting for its second point, which would otherwise be read in the other
        // space.
        type(s, {"line", "0,0"});
        ASSERT_NE(s.running_command(), nullptr);
        ASSERT_TRUE(run(s, id));
        EXPECT_EQ(s.running_command(), nullptr);
    }
}

// A viewport whose creation is undone while it is active leaves editing on the sheet, and its
// views are not gone back to: its handle went on to the next viewport drawn, so what was drawn
// next went into model space, and ZOOM Previous there showed the undone viewport's views.
TEST(ViewportSpace, UndoneActiveViewportIsLeft) {
    Session s = in_layout1();
    const Handle made = hex(run(s, "mview", R"({"p1":[1,1],"p2":[5,5]})")->at("viewports").at(0));
    ASSERT_TRUE(run(s, "mspace", R"({"handle":")" + made.hex() + "\"}"));
    ASSERT_TRUE(run(s, "zoom", R"({"mode":"window","p1":[0,0],"p2":[100,100]})"));
    // Two zooms, so the viewport has earlier views that ZOOM Previous could go back to.
    ASSERT_TRUE(run(s, "zoom", R"({"mode":"window","p1":[0,0],"p2":[300,300]})"));
    // One step is enough to take back the creation, since entering the viewport and zooming added
    // none.
    ASSERT_TRUE(s.undo());
    EXPECT_EQ(doc_of(s).viewport, std::nullopt);
    ASSERT_TRUE(s.redo());
    // Redo brings the viewport back but does not make it active again.
    EXPECT_EQ(doc_of(s).viewport, std::nullopt);
    ASSERT_TRUE(s.undo());
    const Handle again = hex(run(s, "mview", R"({"p1":[1,1],"p2":[5,5]})")->at("viewports").at(0));
    // The rest of the test depends on the handle being reused; with a new one, views kept under
    // the old handle could not show up.
    ASSERT_EQ(again, made);
    const Handle line = hex(run(s, "line", R"({"points":[[0,0],[1,1]]})")->at("handles").at(0));
    // The line is among the layout's own entities, so it was drawn on the sheet and not in the
    // model.
    EXPECT_TRUE(layout_of(s, "Layout1").entities.get(line));
    ASSERT_TRUE(run(s, "mspace", R"({"handle":")" + again.hex() + "\"}"));
    // Taken before ZOOM Previous, which must find no earlier view and so change nothing.
    const ent::Viewport fresh = viewport(s, again);
    (void)run(s, "zoom", R"({"mode":"previous"})");
    EXPECT_EQ(viewport(s, again).viewHeight, fresh.viewHeight);
    EXPECT_EQ(viewport(s, again).viewCenter, fresh.viewCenter);
    // An active viewport the step leaves in place stays active.
    ASSERT_TRUE(s.undo());
    // This step took back the line only; the viewport still exists, so editing stays in it.
    EXPECT_EQ(doc_of(s).viewport, again);
}

// Undoing the switch that turned the active viewport on leaves it, as switching it off does:
// editing went on through a viewport the sheet no longer showed.
TEST(ViewportSpace, ActiveViewportTurnedOffByUndoIsLeft) {
    Session s = in_layout1();
    const Handle vp = hex(run(s, "mview", R"({"p1":[1,1],"p2":[5,5]})")->at("viewports").at(0));
    const std::string handles = R"(,"handles":[")" + vp.hex() + "\"]}";
    ASSERT_TRUE(run(s, "mview", R"({"option":"off")" + handles));
    ASSERT_TRUE(run(s, "mview", R"({"option":"on")" + handles));
    // Entering adds no undo step, so the undo that follows takes back the switch to on and leaves
    // the viewport off.
    ASSERT_TRUE(run(s, "mspace", R"({"handle":")" + vp.hex() + "\"}"));
    ASSERT_TRUE(s.undo());
    EXPECT_EQ(doc_of(s).viewport, std::nullopt);
    const Handle line = hex(run(s, "line", R"({"points":[[0,0],[1,1]]})")->at("handles").at(0));
    EXPECT_TRUE(layout_of(s, "Layout1").entities.get(line));
}

TEST(ViewportLock, OnOffAndLock) {
    Session s = in_layout1();
    const Handle a = add_viewport(s, "Layout1", {5, 5}, 4, 4);
    const Handle b = add_viewport(s, "Layout1", {9, 5}, 4, 4, 3);
    // A bare member without braces, to be joined with others in the calls below.
    const std::string both = R"("handles":[")" + a.hex() + "\",\"" + b.hex() + "\"]";
    // Apart from true and false, only the words on and off are taken, in any case. The blank in "
    // on" is not trimmed, unlike blanks around `option`.
    for (const char* locked : {R"("yes")", "1", R"(" on")"}) {
        EXPECT_EQ(fails(s, "mview", R"({"option":"lock","locked":)" + std::string(locked) + "}"),
                  "invalid parameters for `mview`: `locked` (true/false) is required");
    }
    // No viewport is given here either, so `locked` is checked before the targets are looked up.
    EXPECT_EQ(fails(s, "mview", R"({"option":"lock"})"), "invalid parameters for `mview`: `locked` (true/false) is required");
    // The reply gives the state as a boolean although it came in as text.
    EXPECT_EQ(run(s, "mview", R"({"option":"l","locked":"On",)" + both + "}").value(),
              parse(R"({"locked":true,"viewports":[")" + a.hex() + "\",\"" + b.hex() + "\"]}"));
    EXPECT_TRUE(viewport(s, a).locked);
    // A locked viewport switches off and on.
    ASSERT_TRUE(run(s, "mspace", R"({"handle":")" + b.hex() + "\"}"));
    ASSERT_TRUE(run(s, "mview", R"({"option":"off","handles":[")" + a.hex() + "\"]}"));
    // Switching off a viewport other than the active one leaves the active one alone.
    EXPECT_EQ(doc_of(s).viewport, b);
    EXPECT_FALSE(viewport(s, a).on);
    ASSERT_TRUE(run(s, "mview", R"({"option":"on",)" + both + "}"));
    EXPECT_TRUE(viewport(s, a).on);
    EXPECT_EQ(run(s, "mview", R"({"option":"lock","locked":"OFF",)" + both + "}")->at("locked"), false);
    EXPECT_FALSE(viewport(s, b).locked);
    // The handles are good but belong to Layout1; targets are looked up in the named layout only.
    EXPECT_EQ(fails(s, "mview", R"({"option":"on","layout":"Layout2",)" + both + "}"),
              "invalid parameters for `mview`: no viewport given (pass `handles` or select viewports)");
}
