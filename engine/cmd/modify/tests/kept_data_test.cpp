// Other applications' data read with an object goes with every copy and piece made of it: the
// copies of COPY, MIRROR, an array and OFFSET, the pieces of TRIM and BREAK, what JOIN makes of
// it, a block's objects under their new handles, the pieces of an exploded block reference, and
// what is pasted from the clipboard.
#include "doc/foreign.hpp"
#include "engine/cmd/modify/tests/modify_support.hpp"
#include "engine/tests/draw_support.hpp"

using namespace brivok_engine;
using namespace brivok_engine::test::modify;
using Type = ent::EntityKind::Type;

namespace {

const std::vector<ent::RawTag> kXdata = {{1001, "SURVEY"}, {1000, "kerb line"}};

// A line read with extended data, its extension dictionary and a reactor, and a cutting line.
std::pair<Session, Handle> kept_scene() {
    Session s = session();
    const Handle line = add(s, ent::Line{p3(0, 0), p3(10, 0)});
    add_line(s, {5, -5}, {5, 5});
    add_line(s, {10, 0}, {10, 8});  // 102, joins the first at its end
    auto& d = **s.doc_mut();
    d.foreign = std::make_shared<brivok_doc::Foreign>();
    brivok_doc::ForeignExtra x;
    x.xdata = kXdata;
    x.xdict = Handle(0x500);
    x.reactors = {Handle(0x501)};
    d.foreign->by_handle[line] = x;
    return {std::move(s), line};
}

// The same scene, the line's extended data being `xdata`.
std::pair<Session, Handle> kept_scene(const std::vector<ent::RawTag>& xdata) {
    auto scene = kept_scene();
    (**scene.first.doc_mut()).foreign->by_handle[scene.second].xdata = xdata;
    return scene;
}

// What a save would write of the object: read with the file, or taken by a copy.
std::optional<brivok_doc::ForeignExtra> kept_of(const Session& s, Handle h) {
    const auto f = (*s.doc())->foreign_to_write();
    const auto it = f->by_handle.find(h);
    if (it == f->by_handle.end()) return std::nullopt;
    return it->second;
}

}  // namespace

TEST(KeptData, GoesWithCopiesAndPieces) {
    struct Case {
        const char* name;
        const char* id;
        Json (*params)(Handle);
    };
    const std::vector<Case> cases = {
        {"copy", "copy", [](Handle h) { return Json{{"handles", {h.hex()}}, {"from", {0, 0}}, {"to", {0, 1}}}; }},
        {"mirror copy", "mirror",
         [](Handle h) { return Json{{"handles", {h.hex()}}, {"p1", {0, 0}}, {"p2", {0, 1}}, {"erase", false}}; }},
        {"array", "arrayrect",
         [](Handle h) {
             return Json{{"handles", {h.hex()}}, {"rows", 1}, {"cols", 2}, {"rowSpacing", 1}, {"colSpacing", 20},
                         {"associative", false}};
         }},
        {"offset", "offset", [](Handle h) { return Json{{"handle", h.hex()}, {"distance", 1}, {"side", {0, 1}}}; }},
        {"trim", "trim", [](Handle h) { return Json{{"handle", h.hex()}, {"pick", {2, 0}}}; }},
        {"break", "break", [](Handle h) { return Json{{"handle", h.hex()}, {"p1", {2, 0}}, {"p2", {3, 0}}}; }},
        {"join (the first object's)", "join",
         [](Handle h) { return Json{{"handles", {h.hex(), "102"}}}; }},
        {"block", "block", [](Handle h) { return Json{{"name", "B"}, {"handles", {h.hex()}}, {"base", {0, 0}}}; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto [s, line] = kept_scene();
        std::vector<Handle> before;
        for (const ent::Entity& e : model(s)) before.push_back(e.handle);
        auto r = s.execute(c.id, c.params(line));
        ASSERT_TRUE(r) << r.error().text();
        std::vector<Handle> made;
        for (const ent::Entity& e : model(s)) {
            // (a block made takes the objects' place as a reference of it)
            if (std::ranges::find(before, e.handle) == before.end() && e.kind.type() != Type::Insert)
                made.push_back(e.handle);
        }
        if (std::string_view(c.id) == "block") {
            for (const auto& e : (*s.doc())->block("B")->entities) made.push_back(e->handle);
        }
        ASSERT_FALSE(made.empty());
        for (Handle h : made) {
            const auto x = kept_of(s, h);
            ASSERT_TRUE(x) << h.hex();
            EXPECT_EQ(x->xdata, kXdata);
            // The dictionary and the reactors stay with the object they belong to.
            EXPECT_FALSE(x->xdict);
            EXPECT_TRUE(x->reactors.empty());
        }
        // Undone, the drawing keeps what it kept before, and nothing of the copies.
        ASSERT_TRUE(s.execute("undo", Json::object()));
        EXPECT_EQ((*s.doc())->foreign_to_write()->by_handle.size(), 1u);
        ASSERT_TRUE(kept_of(s, line));
        EXPECT_TRUE(kept_of(s, line)->xdict);
    }
}

TEST(KeptData, GoesWithTheObjectsOfAnExplodedBlock) {
    auto [s, line] = kept_scene();
    ASSERT_TRUE(s.execute("block", Json{{"name", "B"}, {"handles", {line.hex()}}, {"base", {0, 0}}}));
    auto ref = s.execute("insert", Json{{"name", "B"}, {"at", {0, 20}}});
    ASSERT_TRUE(ref) << ref.error().text();
    auto r = s.execute("explode", Json{{"handles", Json::array({ref->at("handle")})}});
    ASSERT_TRUE(r) << r.error().text();
    const auto pieces = answer_handles(*r);
    ASSERT_EQ(pieces.size(), 1u);
    ASSERT_TRUE(kept_of(s, pieces[0]));
    EXPECT_EQ(kept_of(s, pieces[0])->xdata, kXdata);
}

TEST(KeptData, GoesThroughTheClipboard) {
    auto [s, line] = kept_scene();
    ASSERT_TRUE(s.execute("copyclip", Json{{"handles", {line.hex()}}}));
    // Pasted into the same drawing, then into a new one: each copy takes the data.
    for (bool fresh : {false, true}) {
        SCOPED_TRACE(fresh ? "a new drawing" : "the same drawing");
        if (fresh) {
            ASSERT_TRUE(s.execute("new", Json::object()));
        }
        auto r = s.execute("pasteclip", Json{{"at", {0, 5}}});
        ASSERT_TRUE(r) << r.error().text();
        const auto pasted = answer_handles(*r);
        ASSERT_EQ(pasted.size(), 1u);
        ASSERT_TRUE(kept_of(s, pasted[0]));
        EXPECT_EQ(kept_of(s, pasted[0])->xdata, kXdata);
    }
}

// Groups of other applications' data that the format ties to the object's place (a world
// position, a displacement, a direction, a distance, a scale factor) follow it as it is moved,
// turned, scaled or mirrored, and so do a copy's; other groups stay as read.
TEST(KeptData, PositionsFollowTheObjectMapped) {
    const std::vector<ent::RawTag> placed = {
        {1001, "MAPPER"}, {1010, "1.0"},  {1020, "2.0"},  {1011, "1.0"},  {1021, "2.0"},  {1031, "7.0"},
        {1012, "1.0"},    {1022, "0.0"},  {1032, "0.0"},  {1013, "0.0"},  {1023, "1.0"},  {1033, "0.0"},
        {1041, "2.0"},    {1042, "3.0"},  {1040, "4.0"}};
    struct Case {
        const char* name;
        const char* id;
        Json params;
        bool copy;
        // Expected 1011/1021, 1012/1022, 1013/1023, 1041, 1042.
        double px, py, dx, dy, ux, uy, dist, scale;
    };
    const std::vector<Case> cases = {
        {"move", "move", Json{{"delta", {10, -1}}}, false, 11, 1, 1, 0, 0, 1, 2, 3},
        {"copy", "copy", Json{{"delta", {10, -1}}}, true, 11, 1, 1, 0, 0, 1, 2, 3},
        {"rotate", "rotate", Json{{"base", {0, 0}}, {"angle", 90}}, false, -2, 1, 0, 1, -1, 0, 2, 3},
        {"scale", "scale", Json{{"base", {1, 0}}, {"factor", 2}}, false, 1, 4, 2, 0, 0, 1, 4, 6},
        {"mirror", "mirror", Json{{"p1", {0, 0}}, {"p2", {0, 1}}, {"erase", true}}, false, -1, 2, -1, 0, 0, 1, 2, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto [s, line] = kept_scene(placed);
        Json params = c.params;
        params["handles"] = {line.hex()};
        auto r = s.execute(c.id, params);
        ASSERT_TRUE(r) << r.error().text();
        Handle target = line;
        if (c.copy) {
            const auto made = answer_handles(*r);
            ASSERT_EQ(made.size(), 1u);
            target = made[0];
            EXPECT_EQ(kept_of(s, line)->xdata, placed) << "the source stays";
        }
        const auto x = kept_of(s, target);
        ASSERT_TRUE(x);
        ASSERT_EQ(x->xdata.size(), placed.size());
        const auto real = [&](std::size_t i) { return std::stod(x->xdata[i].value); };
        EXPECT_EQ(x->xdata[1].value, "1.0") << "a plain point stays";
        EXPECT_EQ(x->xdata[2].value, "2.0");
        EXPECT_NEAR(real(3), c.px, 1e-9);
        EXPECT_NEAR(real(4), c.py, 1e-9);
        EXPECT_EQ(x->xdata[5].value, "7.0") << "a height stays";
        EXPECT_NEAR(real(6), c.dx, 1e-9);
        EXPECT_NEAR(real(7), c.dy, 1e-9);
        EXPECT_NEAR(real(9), c.ux, 1e-9);
        EXPECT_NEAR(real(10), c.uy, 1e-9);
        EXPECT_NEAR(real(12), c.dist, 1e-9);
        EXPECT_NEAR(real(13), c.scale, 1e-9);
        EXPECT_EQ(x->xdata[14].value, "4.0") << "a plain real stays";
        ASSERT_TRUE(s.execute("undo", Json::object()));
        EXPECT_EQ(kept_of(s, line)->xdata, placed);
    }
}

// STRETCH moves an object that its window takes in whole, and that object's kept position with
// it; an object it only reshapes keeps its data as read.
TEST(KeptData, PositionsFollowAnObjectStretchedWhole) {
    const std::vector<ent::RawTag> placed = {{1001, "MAPPER"}, {1011, "1.0"}, {1021, "2.0"}};
    auto [s, line] = kept_scene(placed);
    // The first line lies from (0, 0) to (10, 0): this window takes in only its start.
    auto r = s.execute("stretch", Json{{"window", {{-1, -1}, {1, 1}}}, {"delta", {0, 3}}});
    ASSERT_TRUE(r) << r.error().text();
    EXPECT_EQ(kept_of(s, line)->xdata, placed);
    r = s.execute("stretch", Json{{"window", {{-1, -1}, {11, 4}}}, {"delta", {5, 1}}});
    ASSERT_TRUE(r) << r.error().text();
    const auto x = kept_of(s, line);
    ASSERT_TRUE(x);
    EXPECT_DOUBLE_EQ(std::stod(x->xdata[1].value), 6.0);
    EXPECT_DOUBLE_EQ(std::stod(x->xdata[2].value), 3.0);
    // The typed face alike, for an object its box takes in whole (the line now runs from (5, 4)).
    type(s, {"stretch", "c", "4,0.5", "16,4.5", "", "d", "2,0"});
    EXPECT_EQ(line_of(s, line).a, p3(7, 4));
    const auto typed = kept_of(s, line);
    ASSERT_TRUE(typed);
    EXPECT_DOUBLE_EQ(std::stod(typed->xdata[1].value), 8.0);
    EXPECT_DOUBLE_EQ(std::stod(typed->xdata[2].value), 3.0);
}

// Pasted at another point, a copy's kept position goes with it.
TEST(KeptData, PositionsFollowAPasteElsewhere) {
    const std::vector<ent::RawTag> placed = {{1001, "MAPPER"}, {1011, "1.0"}, {1021, "2.0"}};
    auto [s, line] = kept_scene(placed);
    ASSERT_TRUE(s.execute("copyclip", Json{{"handles", {line.hex()}}}));
    auto r = s.execute("pasteclip", Json{{"at", {20, 5}}});
    ASSERT_TRUE(r) << r.error().text();
    const auto pasted = answer_handles(*r);
    ASSERT_EQ(pasted.size(), 1u);
    const auto e = (*s.doc())->entity(pasted[0]);
    ASSERT_TRUE(e);
    const auto* line_now = e->kind.get_if<Type::Line>();
    ASSERT_NE(line_now, nullptr);
    const auto& l = *line_now;
    const auto x = kept_of(s, pasted[0]);
    ASSERT_TRUE(x);
    // The line began at (0, 0); its data moves as its start did.
    EXPECT_DOUBLE_EQ(std::stod(x->xdata[1].value), 1.0 + l.a.x);
    EXPECT_DOUBLE_EQ(std::stod(x->xdata[2].value), 2.0 + l.a.y);
    EXPECT_NE(l.a.x, 0.0);
    EXPECT_EQ(kept_of(s, line)->xdata, placed);
}

// Objects placed from a block's objects (the pieces of an exploded reference or associative
// array, nested copies) take the block objects' kept positions placed as they are.
TEST(KeptData, PositionsFollowTheObjectsPlacedFromABlock) {
    const std::vector<ent::RawTag> placed = {{1001, "MAPPER"}, {1011, "1.0"}, {1021, "2.0"}};
    const auto kept_point = [](const Session& s, Handle h) -> std::optional<std::pair<double, double>> {
        const auto x = kept_of(s, h);
        if (!x || x->xdata.size() != 3) return std::nullopt;
        return std::pair{std::stod(x->xdata[1].value), std::stod(x->xdata[2].value)};
    };
    struct Case {
        const char* name;
        bool array;
        const char* then;  // run on the reference: explode, or ncopy
        std::vector<std::pair<double, double>> expected;
    };
    const std::vector<Case> cases = {
        {"explode of a turned reference", false, "explode", {{-2, 21}}},
        {"nested copy out of a turned reference", false, "ncopy", {{-2, 21}}},
        {"explode of an associative array", true, "explode", {{1, 2}, {21, 2}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto [s, line] = kept_scene(placed);
        Json ref;
        if (c.array) {
            auto r = s.execute("arrayrect", Json{{"handles", {line.hex()}}, {"rows", 1}, {"cols", 2}, {"rowSpacing", 1},
                                                 {"colSpacing", 20}, {"associative", true}});
            ASSERT_TRUE(r) << r.error().text();
            ref = r->at("handle");
        } else {
            ASSERT_TRUE(s.execute("block", Json{{"name", "B"}, {"handles", {line.hex()}}, {"base", {0, 0}}}));
            auto r = s.execute("insert", Json{{"name", "B"}, {"at", {0, 20}}, {"rotation", 90}});
            ASSERT_TRUE(r) << r.error().text();
            ref = r->at("handle");
        }
        const Json params = std::string_view(c.then) == "explode" ? Json{{"handles", Json::array({ref})}}
                                                                 : Json{{"handle", ref}};
        auto r = s.execute(c.then, params);
        ASSERT_TRUE(r) << r.error().text();
        std::vector<std::pair<double, double>> got;
        for (Handle h : answer_handles(*r)) {
            if (auto p = kept_point(s, h)) got.push_back(*p);
        }
        std::ranges::sort(got);
        ASSERT_EQ(got.size(), c.expected.size());
        for (std::size_t i = 0; i < got.size(); ++i) {
            EXPECT_NEAR(got[i].first, c.expected[i].first, 1e-9);
            EXPECT_NEAR(got[i].second, c.expected[i].second, 1e-9);
        }
    }
}

// Moved across a viewport, an object is scaled and placed as it looks through it: so is what is
// kept of its place and size.
TEST(KeptData, PositionsGoAcrossAViewport) {
    const std::vector<ent::RawTag> placed = {{1001, "MAPPER"}, {1011, "1.0"}, {1021, "2.0"}, {1041, "2.0"}};
    auto [s, line] = kept_scene(placed);
    ent::Viewport port;
    port.center = {5, 4, 0};
    port.height = 2;
    port.viewCenter = {0, 0};
    port.viewHeight = 10;
    port.id = 2;
    (void)add(s, port, {}, brivok_doc::Space::paper("Layout1"));
    auto r = s.execute("chspace", Json{{"handles", {line.hex()}}});
    ASSERT_TRUE(r) << r.error().text();
    const auto x = kept_of(s, line);
    ASSERT_TRUE(x);
    EXPECT_NEAR(std::stod(x->xdata[1].value), 5.2, 1e-9);
    EXPECT_NEAR(std::stod(x->xdata[2].value), 4.4, 1e-9);
    EXPECT_NEAR(std::stod(x->xdata[3].value), 0.4, 1e-9);
    ASSERT_TRUE(s.execute("undo", Json::object()));
    EXPECT_EQ(kept_of(s, line)->xdata, placed);
}

// A grip that moves its whole object (a line's middle) takes its kept position along, and so does
// a copy so made; one that reshapes it (an end) leaves the position as read, and a reshaped copy
// takes it as read.
TEST(KeptData, PositionsFollowAGripThatMovesTheWholeObject) {
    const std::vector<ent::RawTag> placed = {{1001, "MAPPER"}, {1011, "1.0"}, {1021, "2.0"}};
    static constexpr auto hot = [](Handle h, int index) { return Json::array({Json::array({h.hex(), index})}); };
    struct Case {
        const char* name;
        Json (*params)(Handle);
        bool copy;
        double x, y;
    };
    const std::vector<Case> cases = {
        {"the middle", [](Handle h) { return Json{{"handle", h.hex()}, {"index", 1}, {"to", {5, 3}}}; }, false, 1, 5},
        {"an end", [](Handle h) { return Json{{"handle", h.hex()}, {"index", 2}, {"to", {20, 0}}}; }, false, 1, 2},
        {"the middle, hot", [](Handle h) { return Json{{"grips", hot(h, 1)}, {"delta", {0, 3}}}; }, false, 1, 5},
        {"the middle, copied",
         [](Handle h) { return Json{{"grips", hot(h, 1)}, {"delta", {0, 3}}, {"copy", true}}; }, true, 1, 5},
        {"an end, copied",
         [](Handle h) { return Json{{"grips", hot(h, 2)}, {"delta", {0, 3}}, {"copy", true}}; }, true, 1, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto [s, line] = kept_scene(placed);
        std::vector<Handle> before;
        for (const ent::Entity& e : model(s)) before.push_back(e.handle);
        auto r = s.execute("grip.stretch", c.params(line));
        ASSERT_TRUE(r) << r.error().text();
        Handle target = line;
        if (c.copy) {
            for (const ent::Entity& e : model(s)) {
                if (std::ranges::find(before, e.handle) == before.end()) target = e.handle;
            }
            ASSERT_NE(target, line);
            EXPECT_EQ(kept_of(s, line)->xdata, placed) << "the source stays";
        }
        const auto x = kept_of(s, target);
        ASSERT_TRUE(x);
        ASSERT_EQ(x->xdata.size(), placed.size());
        EXPECT_NEAR(std::stod(x->xdata[1].value), c.x, 1e-9);
        EXPECT_NEAR(std::stod(x->xdata[2].value), c.y, 1e-9);
        ASSERT_TRUE(s.execute("undo", Json::object()));
        EXPECT_EQ(kept_of(s, line)->xdata, placed);
    }
}
