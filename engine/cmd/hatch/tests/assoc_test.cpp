// Associative hatches after each command: refilled when their boundary objects move, released
// silently when their own loops change, released with a message when the boundary is erased or
// no longer encloses an area, and all of it one undo step with the command.
#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cmath>

#include "engine/cmd/hatch/assoc/assoc.hpp"
#include "engine/cmd/hatch/hatch.hpp"
#include "geom/polyline.hpp"
#include "engine/cmd/hatch/tests/hatch_support.hpp"

using namespace brivok_engine;
using namespace brivok_engine::test::hatch;
namespace assoc = brivok_engine::cmd::hatch::assoc;
using brivok_geom::PolyVertex;

namespace {

std::string handles(std::initializer_list<Handle> hs) {
    std::string out = R"({"handles":[)";
    for (Handle h : hs) out += fmt::format(R"({}"{}")", out.back() == '[' ? "" : ",", h.hex());
    return out + "]";
}

std::string move_by(std::initializer_list<Handle> hs, double dx) {
    return handles(hs) + fmt::format(R"(,"from":[0,0],"to":[{},0]}})", dx);
}

// An associative hatch of the 10 x 10 square at the origin whose loop starts at (10, 10), not
// where the square's outline would: as a file may hold it.
Handle add_file_hatch(Session& s, Handle square) {
    ent::HatchLoop loop = square_loop(0, 0, 10);
    std::rotate(loop.vertices.begin(), loop.vertices.begin() + 2, loop.vertices.end());
    loop.sources = {square};
    ent::Hatch h;
    h.pattern = "ANSI31";
    h.loops = {std::move(loop)};
    h.associative = true;
    return *s.add_entity(ent::EntityKind::of<Type::Hatch>(std::move(h)));
}

}  // namespace

TEST(HatchAssoc, FollowsMovedBoundaryInOneUndoStep) {
    Session s = session();
    const Handle circle = add_circle(s, 0, 0, 5);
    const Handle h = handle_of(run(s, "hatch", handles({circle}) + "}"));
    (void)s.take_output();
    const ent::Hatch was = hatch_of(s, h);
    run(s, "move", move_by({circle}, 10));
    const ent::Hatch now = hatch_of(s, h);
    EXPECT_TRUE(now.associative);
    EXPECT_EQ(now.loops[0].sources, std::vector<Handle>{circle});
    EXPECT_EQ(now.loops[0].vertices[0].p, (Vec2{5, 0}));
    EXPECT_TRUE(s.take_output().empty());
    run(s, "u", "{}");
    EXPECT_EQ(hatch_of(s, h), was);
    EXPECT_EQ(entity(s, circle).kind, (ent::EntityKind(ent::Circle{{0, 0, 0}, 5})));

    // A change of layer only changes nothing in the hatch.
    run(s, "laymch", handles({circle}) + R"(,"layer":"OTHER"})");
    EXPECT_EQ(hatch_of(s, h), was);
}

// A construction line or ray whose base lies far from the area still cuts it when the hatch is
// checked and refilled: cut to the boundary objects' box from its base, it stopped short.
TEST(HatchAssoc, ConstructionLineBasedFarAwayKeepsTheHatchAttached) {
    for (const char* line : {R"(xline {"base":[500,5],"angle":0})", R"(ray {"base":[500,5],"through":[400,5]})"}) {
        SCOPED_TRACE(line);
        Session s = session();
        const Handle square = add_square(s, 0, 0, 10);
        const std::string_view text = line;
        const auto space = text.find(' ');
        run(s, text.substr(0, space), text.substr(space + 1));
        const Handle h = handle_of(run(s, "hatch", R"({"points":[[1,1]]})"));
        EXPECT_TRUE(hatch_of(s, h).associative);
        run(s, "move", handles({square}) + R"(,"from":[0,0],"to":[0,1]})");
        EXPECT_TRUE(hatch_of(s, h).associative);
        const Json measured = run(s, "area", fmt::format(R"({{"handle":"{}"}})", h.hex()));
        EXPECT_NEAR(measured.at("area").get<double>(), 40.0, 1e-9);
    }
}

// An area bounded by construction lines and rays alone, which have no box of their own, follows
// them as one bounded by lines does: its refill found no box and let the hatch go.
TEST(HatchAssoc, AreaOfConstructionLinesAloneFollowsThem) {
    const std::pair<const char*, const char*> lasts[] = {{"xline", R"({"base":[10,0],"ver":true})"},
                                                         {"ray", R"({"base":[10,0],"through":[10,20]})"}};
    for (const auto& [id, last] : lasts) {
        SCOPED_TRACE(id);
        Session s = session();
        run(s, "xline", R"({"base":[0,0],"hor":true})");
        run(s, "xline", R"({"base":[0,10],"hor":true})");
        run(s, "xline", R"({"base":[0,0],"ver":true})");
        const Handle moved = handle_of(run(s, id, last));
        const Handle h = handle_of(run(s, "hatch", R"({"points":[[5,5]]})"));
        ASSERT_TRUE(hatch_of(s, h).associative);
        run(s, "move", move_by({moved}, -5));
        EXPECT_TRUE(hatch_of(s, h).associative);
        const Json measured = run(s, "area", fmt::format(R"({{"handle":"{}"}})", h.hex()));
        EXPECT_NEAR(measured.at("area").get<double>(), 50.0, 1e-9);
    }
}

// Undo and redo bring back the hatch exactly as it was, whichever face asks, even where its loop
// is not the one its boundary would give now (a file's loop, starting at another corner).
TEST(HatchAssoc, UndoAndRedoGiveBackTheStateAsItWas) {
    for (const bool typed : {false, true}) {
        Session s = session();
        const Handle square = add_square(s, 0, 0, 10);
        const Handle h = add_file_hatch(s, square);
        const ent::Hatch was = hatch_of(s, h);
        run(s, "move", move_by({square, h}, 5));
        const ent::Hatch moved = hatch_of(s, h);
        ASSERT_NE(moved, was);
        if (typed) {
            ASSERT_TRUE(s.cmdline("U"));
        } else {
            run(s, "undo", "{}");
        }
        EXPECT_EQ(hatch_of(s, h), was) << (typed ? "typed" : "JSON");
        run(s, "redo", "{}");
        EXPECT_EQ(hatch_of(s, h), moved) << (typed ? "typed" : "JSON");
    }
}

// A hatch the command changes with its boundary keeps its loop as the command made it: the
// same vertices in the same order (a file's loop, starting at another corner), not a refill.
TEST(HatchAssoc, ChangedWithItsBoundaryKeepsItsLoop) {
    struct Case {
        const char* id;
        const char* params;  // after the handles
        Vec2 first;          // where the loop's first vertex, (10, 10), goes
    };
    const Case cases[] = {
        {"move", R"("from":[0,0],"to":[5,2]})", {15, 12}},
        {"rotate", R"("base":[0,0],"angle":90})", {-10, 10}},
        {"scale", R"("base":[0,0],"factor":2})", {20, 20}},
    };
    for (const Case& c : cases) {
        Session s = session();
        const Handle square = add_square(s, 0, 0, 10);
        const Handle h = add_file_hatch(s, square);
        run(s, c.id, handles({square, h}) + "," + c.params);
        const ent::Hatch now = hatch_of(s, h);
        EXPECT_TRUE(now.associative) << c.id;
        ASSERT_EQ(now.loops.size(), 1u) << c.id;
        EXPECT_EQ(now.loops[0].sources, std::vector<Handle>{square}) << c.id;
        ASSERT_EQ(now.loops[0].vertices.size(), 4u) << c.id;
        EXPECT_NEAR((now.loops[0].vertices[0].p - c.first).len(), 0.0, 1e-9) << c.id;
        // The boundary alone moved after: now the loop is refilled from it.
        run(s, "move", move_by({square}, 100));
        EXPECT_GT(hatch_of(s, h).loops[0].vertices[0].p.x, 50.0) << c.id;
    }
}

// A room hatched by a pick point, a door swing cutting a corner off its area, mirrored, turned or
// moved with its boundary keeps its area and stays associative. Mirrored, the old area was carried
// to the same corner of the new box, which the swing now cuts off, and the hatch was released.
TEST(HatchAssoc, PickedAreaTransformedWithItsObjects) {
    const char* const cases[] = {
        R"("p1":[-50,0],"p2":[-50,10],"erase":true})",
        R"("p1":[0,-20],"p2":[10,-20],"erase":true})",
        R"("base":[0,0],"angle":90})",
        R"("from":[0,0],"to":[7,3]})",
    };
    const char* const ids[] = {"mirror", "mirror", "rotate", "move"};
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i]);
        Session s = session();
        ent::LwPolyline room;
        room.closed = true;
        for (Vec2 v : {Vec2{0, 0}, Vec2{100, 0}, Vec2{100, 60}, Vec2{0, 60}}) room.vertices.push_back({v, 0, 0, 0});
        const Handle walls = *s.add_entity(std::move(room));
        const Handle leaf = add_line(s, 10, 0, 10, 30);
        const Handle swing = *s.add_entity(ent::Arc{{10, 0, 0}, 30, 0, brivok_geom::kPi / 2});
        const Handle h = handle_of(run(s, "hatch", R"({"points":[[60,40]]})"));
        const double area = run(s, "area", fmt::format(R"({{"handle":"{}"}})", h.hex())).at("area").get<double>();
        EXPECT_NEAR(area, 6000 - brivok_geom::kPi * 900 / 4, 1.0);
        (void)s.take_output();
        run(s, ids[i], handles({walls, leaf, swing, h}) + "," + cases[i]);
        EXPECT_TRUE(s.take_output().empty());
        const ent::Hatch now = hatch_of(s, h);
        EXPECT_TRUE(now.associative);
        ASSERT_EQ(now.loops.size(), 1u);
        EXPECT_EQ(now.loops[0].sources, (std::vector<Handle>{walls, leaf, swing}));
        EXPECT_NEAR(run(s, "area", fmt::format(R"({{"handle":"{}"}})", h.hex())).at("area").get<double>(), area, 1e-6);
    }
}

// An L-shaped room of lines, with a door swing cut off in its short arm, turned or mirrored
// without its hatch: the hatch goes where the room went, turned or mirrored with it, and stays
// associative, one loop of the same area.
TEST(HatchAssoc, PickedAreaFollowsItsObjectsTurnedOrMirroredWithoutIt) {
    const char* const cases[] = {
        R"(rotate {"base":[0,0],"angle":90)",         R"(rotate {"base":[5,5],"angle":30)",
        R"(rotate {"base":[50,50],"angle":180)",      R"(mirror {"p1":[-50,0],"p2":[-50,10],"erase":true)",
        R"(mirror {"p1":[0,0],"p2":[10,10],"erase":true)",
    };
    for (const char* c : cases) {
        SCOPED_TRACE(c);
        Session s = session();
        std::vector<Handle> room;
        const std::array<Vec2, 6> corners{Vec2{0, 0}, Vec2{100, 0}, Vec2{100, 20}, Vec2{20, 20}, Vec2{20, 100}, Vec2{0, 100}};
        for (std::size_t i = 0; i < corners.size(); ++i) {
            const Vec2 a = corners[i], b = corners[(i + 1) % corners.size()];
            room.push_back(add_line(s, a.x, a.y, b.x, b.y));
        }
        room.push_back(add_line(s, 60, 0, 60, 15));
        room.push_back(*s.add_entity(ent::Arc{{60, 0, 0}, 15, 0, brivok_geom::kPi / 2}));
        const Handle h = handle_of(run(s, "hatch", R"({"points":[[10,50]]})"));
        const std::string area_of = fmt::format(R"({{"handle":"{}"}})", h.hex());
        const double area = run(s, "area", area_of).at("area").get<double>();
        EXPECT_NEAR(area, 3600 - brivok_geom::kPi * 225 / 4, 1.0);
        (void)s.take_output();
        const std::string_view call = c;
        const std::size_t cut = call.find(' ');
        std::string params = R"({"handles":[)";
        for (Handle r : room) params += fmt::format(R"({}"{}")", params.back() == '[' ? "" : ",", r.hex());
        params += "]," + std::string(call.substr(cut + 2)) + "}";
        run(s, std::string(call.substr(0, cut)), params);
        EXPECT_TRUE(s.take_output().empty());
        const ent::Hatch now = hatch_of(s, h);
        EXPECT_TRUE(now.associative);
        ASSERT_EQ(now.loops.size(), 1u);
        EXPECT_NEAR(run(s, "area", area_of).at("area").get<double>(), area, 0.1);
    }
}

// A wall stretched a little, or a small drawing's wall, takes the hatch along: STRETCH rewrites
// the hatch it catches without moving it (its first grip outside the window), and the refilled
// loop, within the shape test's slack of the old one, was passed over for the old loop.
TEST(HatchAssoc, StretchedBoundaryTakesTheHatchAlongAtAnySize) {
    struct Case {
        double size;   // of the room, 5 by 4 of it
        double nudge;  // of its right side
        bool lines;    // four lines, else a closed polyline
    };
    const Case cases[] = {{1, 0.001, false}, {1, 0.001, true}, {1e-5, 5e-6, false}, {1e-5, 5e-6, true}};
    for (const Case& c : cases) {
        Session s = session();
        const double w = 5 * c.size, t = 4 * c.size;
        std::vector<Handle> bound;
        if (c.lines) {
            bound = {add_line(s, 0, 0, w, 0), add_line(s, w, 0, w, t), add_line(s, w, t, 0, t), add_line(s, 0, t, 0, 0)};
        } else {
            ent::LwPolyline p;
            p.closed = true;
            for (Vec2 v : {Vec2{0, 0}, Vec2{w, 0}, Vec2{w, t}, Vec2{0, t}}) p.vertices.push_back({v, 0, 0, 0});
            bound = {*s.add_entity(std::move(p))};
        }
        const Handle h = handle_of(run(s, "hatch", fmt::format(R"({{"points":[[{},{}]]}})", w / 4, t / 4)));
        const double x = w * 0.98;
        run(s, "stretch", fmt::format(R"({{"window":[[{},{}],[{},{}]],"delta":[{},0]}})", x, -t, 2 * w, 2 * t, c.nudge));
        const ent::Hatch now = hatch_of(s, h);
        EXPECT_TRUE(now.associative) << c.size << c.lines;
        ASSERT_EQ(now.loops.size(), 1u);
        double right = 0;
        for (const auto& v : now.loops[0].vertices) right = std::max(right, v.p.x);
        EXPECT_NEAR(right, w + c.nudge, 1e-9 * c.size) << c.size << c.lines;
    }
}

// Boundary objects erased, or moved to a layout (no object of the hatch's space then).
TEST(HatchAssoc, ErasedBoundaries) {
    for (const char* gone : {"erase", "chspace"}) {
        SCOPED_TRACE(gone);
        Session s = session();
        const Handle frame = add_square(s, 0, 0, 10);
        const Handle hole = add_circle(s, 5, 5, 1);
        const Handle h = handle_of(run(s, "hatch", R"({"points":[[2,2]]})"));
        ASSERT_EQ(hatch_of(s, h).loops.size(), 2u);
        ASSERT_TRUE(hatch_of(s, h).associative);
        (void)s.take_output();
        // The island's object goes: its loop goes, silently.
        run(s, gone, handles({hole}) + "}");
        EXPECT_TRUE(s.take_output().empty());
        const ent::Hatch one = hatch_of(s, h);
        ASSERT_EQ(one.loops.size(), 1u);
        EXPECT_TRUE(one.associative);
        // The outer boundary goes: released with the message, the loops kept.
        run(s, gone, handles({frame}) + "}");
        EXPECT_EQ(s.take_output(),
                  std::vector<std::string>{
                      fmt::format("Hatch {}: its boundary was erased; the hatch is no longer associative.", h.hex())});
        const ent::Hatch after = hatch_of(s, h);
        EXPECT_FALSE(after.associative);
        EXPECT_EQ(after.loops[0].vertices, one.loops[0].vertices);
        EXPECT_TRUE(after.loops[0].sources.empty());
        if (std::string_view(gone) == "chspace") {
            run(s, "move", move_by({frame, hole}, 10));
            EXPECT_EQ(hatch_of(s, h), after) << "what went to the layout is not followed";
        }
    }
}

TEST(HatchAssoc, LinesThatNoLongerMeet) {
    Session s = session();
    const Handle a = add_line(s, 0, 0, 10, 0);
    add_line(s, 10, 0, 10, 10);
    add_line(s, 10, 10, 0, 10);
    add_line(s, 0, 10, 0, 0);
    const Handle h = handle_of(run(s, "hatch", R"({"points":[[5,5]]})"));
    ASSERT_TRUE(hatch_of(s, h).associative);
    (void)s.take_output();
    // Moved along itself: the figure still closes, the loop follows.
    run(s, "move", R"({"handles":[")" + a.hex() + R"("],"from":[0,0],"to":[0,3]})");
    EXPECT_TRUE(hatch_of(s, h).associative);
    EXPECT_TRUE(s.take_output().empty());
    run(s, "move", R"({"handles":[")" + a.hex() + R"("],"from":[0,0],"to":[30,0]})");
    EXPECT_EQ(s.take_output(),
              std::vector<std::string>{fmt::format(
                  "Hatch {}: its boundary no longer encloses an area; the hatch is no longer associative.", h.hex())});
    EXPECT_FALSE(hatch_of(s, h).associative);
}

// A hatch that names a line sticking into its area among its sources, as one read from a file
// may, is refilled without running up the line and back.
TEST(HatchAssoc, RefillLeavesOutALineStickingIn) {
    Session s = session();
    const Handle a = add_line(s, 0, 0, 10, 0);
    const Handle b = add_line(s, 10, 0, 10, 10);
    const Handle c = add_line(s, 10, 10, 0, 10);
    const Handle d = add_line(s, 0, 10, 0, 0);
    const Handle stick = add_line(s, 5, 10, 5, 6);
    ent::HatchLoop loop = square_loop(0, 0, 10);
    loop.sources = {a, b, c, d, stick};
    ent::Hatch made;
    made.pattern = "ANSI31";
    made.loops = {std::move(loop)};
    made.associative = true;
    const Handle h = *s.add_entity(ent::EntityKind::of<Type::Hatch>(std::move(made)));
    run(s, "move", R"({"handles":[")" + a.hex() + R"("],"from":[0,0],"to":[0,3]})");
    const ent::Hatch now = hatch_of(s, h);
    EXPECT_TRUE(now.associative);
    ASSERT_EQ(now.loops.size(), 1u);
    EXPECT_EQ(now.loops[0].vertices.size(), 5u);  // where the stick meets the side too
    EXPECT_NEAR((brivok_geom::Polyline{now.loops[0].vertices, true}.area()), 70.0, 1e-9);
}

// A room opened to the outside is not refilled as the next room its objects still enclose: the
// figure left after the opening is another area, and the hatch would have jumped into it.
TEST(HatchAssoc, OpenedAreaIsNotRefilledAsAnotherAreaOfItsObjects) {
    Session s = session();
    add_square(s, 0, 10, 10);  // the room above, its lower side the top of this one
    add_line(s, 0, 0, 0, 10);
    add_line(s, 10, 0, 10, 10);
    add_line(s, 0, 0, 4, 0);
    add_line(s, 6, 0, 10, 0);
    const Handle closer = add_line(s, 4, 0, 6, 0);
    const Handle h = handle_of(run(s, "hatch", R"({"points":[[5,5]]})"));
    ASSERT_TRUE(hatch_of(s, h).associative);
    const ent::Hatch was = hatch_of(s, h);
    (void)s.take_output();
    run(s, "move", R"({"handles":[")" + closer.hex() + R"("],"from":[0,0],"to":[0,-30]})");
    EXPECT_EQ(s.take_output(),
              std::vector<std::string>{fmt::format(
                  "Hatch {}: its boundary no longer encloses an area; the hatch is no longer associative.", h.hex())});
    const ent::Hatch now = hatch_of(s, h);
    EXPECT_FALSE(now.associative);
    ASSERT_EQ(now.loops.size(), was.loops.size());
    EXPECT_EQ(now.loops[0].vertices, was.loops[0].vertices);
}

TEST(HatchAssoc, OwnChangesAndNewHatches) {
    Session s = session();
    const Handle circle = add_circle(s, 0, 0, 5);
    const Handle h = handle_of(run(s, "hatch", handles({circle}) + "}"));
    // A copy of the hatch alone names the circle but lies elsewhere: released in that command.
    const auto copies = answer_handles(run(s, "copy", move_by({h}, 20)));
    ASSERT_EQ(copies.size(), 1u);
    EXPECT_FALSE(hatch_of(s, copies[0]).associative);
    EXPECT_TRUE(hatch_of(s, h).associative);
    // Moving the hatch alone releases it silently.
    (void)s.take_output();
    run(s, "move", move_by({h}, 3));
    EXPECT_FALSE(hatch_of(s, h).associative);
    EXPECT_TRUE(s.take_output().empty());
}

TEST(HatchAssoc, Operations) {
    const std::vector<PolyVertex> circle = {{{-1, 0}, 1, 0, 0}, {{1, 0}, 1, 0, 0}};
    std::vector<PolyVertex> polygon;
    for (int i = 0; i < 2000; ++i) {
        const double a = 2 * brivok_geom::kPi * i / 2000;
        polygon.push_back({{std::cos(a), std::sin(a)}, 0, 0, 0});
    }
    EXPECT_TRUE(assoc::same_shape(circle, polygon));
    std::vector<PolyVertex> moved = polygon;
    for (auto& v : moved) v.p.x += 0.01;
    EXPECT_FALSE(assoc::same_shape(circle, moved));
    EXPECT_FALSE(assoc::same_shape(circle, {}));
    // A bulge arc of an enormous radius is cut within the chord cap.
    const std::vector<PolyVertex> huge = {{{0, 0}, 1e-9, 0, 0}, {{1e15, 0}, 1e-9, 0, 0}};
    EXPECT_LE(assoc::outline_of(huge, 1e-3).size(), 2u * 4096u + 2u);

    Session s = session();
    const Handle c = add_circle(s, 0, 0, 1);
    const Handle hatch = handle_of(run(s, "hatch", handles({c}) + "}"));
    std::vector<Handle> many(5000, c);
    many.insert(many.begin(), hatch);
    many.push_back(Handle(0xFFFF));
    const auto kept = assoc::follow(many, **s.doc(), (*s.doc())->model);
    EXPECT_EQ(kept.size(), assoc::kMaxSources);
    EXPECT_EQ(kept.front(), c);
}

// A pick point inside a closed object finds a loop cut at the pick tolerance of the space, which
// a far object makes coarse: the hatch still takes the object's own loop, stays associative and
// follows the object; so does a boundary of several objects with arcs. HATCHEDIT links a loop
// cut so coarsely (a hatch made before, or unlinked) to its object again.
TEST(HatchAssoc, PickedInsideClosedObjectsFollowsThem) {
    struct Case {
        const char* name;
        std::vector<ent::EntityKind> boundary;
        Vec2 inside;
    };
    ent::LwPolyline slot;  // a closed polyline with arc ends
    slot.closed = true;
    slot.vertices = {{{0, 0}, 0, 0, 0}, {{10, 0}, 1, 0, 0}, {{10, 5}, 0, 0, 0}, {{0, 5}, 1, 0, 0}};
    const Case cases[] = {
        {"circle", {ent::Circle{{0, 0, 0}, 10}}, {0, 0}},
        {"full ellipse", {ent::Ellipse{{3, 7, 0}, {20, 5, 0}, 0.3}}, {3, 7}},
        {"polyline with arc ends", {slot}, {5, 2.5}},
        {"lines and arcs",
         {ent::Line{{0, 0, 0}, {10, 0, 0}}, ent::Line{{0, 10, 0}, {10, 10, 0}},
          ent::Arc{{10, 5, 0}, 5, -brivok_geom::kPi / 2, brivok_geom::kPi / 2},
          ent::Arc{{0, 5, 0}, 5, brivok_geom::kPi / 2, 3 * brivok_geom::kPi / 2}},
         {5, 5}},
    };
    for (double far : {0.0, 10000.0}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(fmt::format("{}, far line at {}", c.name, far));
            Session s = session();
            if (far > 0) add_line(s, 0, -100, far, -100);
            std::vector<Handle> objects;
            for (const auto& k : c.boundary) objects.push_back(*s.add_entity(k));
            const Handle h = handle_of(run(s, "hatch", fmt::format(R"({{"points":[[{},{}]]}})", c.inside.x, c.inside.y)));
            ent::Hatch made = hatch_of(s, h);
            ASSERT_TRUE(made.associative);
            ASSERT_EQ(made.loops.size(), 1u);
            EXPECT_EQ(made.loops[0].sources, objects);
            if (objects.size() == 1) {
                EXPECT_EQ(made.loops[0].vertices, *cmd::hatch::closed_loop(entity(s, objects[0]).kind));
            }
            const brivok_geom::Bounds2 was = brivok_geom::Bounds2::from_points(assoc::outline_of(made.loops[0].vertices, 0.01));

            std::string list = R"({"handles":[)";
            for (Handle o : objects) list += fmt::format(R"({}"{}")", list.back() == '[' ? "" : ",", o.hex());
            run(s, "move", list + R"(],"from":[0,0],"to":[0,50]})");
            const ent::Hatch moved = hatch_of(s, h);
            EXPECT_TRUE(moved.associative);
            const brivok_geom::Bounds2 now = brivok_geom::Bounds2::from_points(assoc::outline_of(moved.loops[0].vertices, 0.01));
            EXPECT_NEAR(now.min.y, was.min.y + 50, 0.05);
            EXPECT_NEAR(now.max.y, was.max.y + 50, 0.05);

            // Unlinked, then linked again; and a loop cut as coarsely as the pick, linked too.
            run(s, "hatchedit", fmt::format(R"({{"handles":["{}"],"associative":false}})", h.hex()));
            const Json again = run(s, "hatchedit", fmt::format(R"({{"handles":["{}"],"associative":true}})", h.hex()));
            if (objects.size() == 1) {
                EXPECT_EQ(again.at("messages"), Json::array());
                EXPECT_EQ(hatch_of(s, h).loops[0].sources, objects);
                const double pick = cmd::hatch::pick_tolerance((*s.doc())->extents(brivok_doc::Space::model()));
                const auto closed = cmd::hatch::closed_loop(entity(s, objects[0]).kind);
                ent::HatchLoop coarse;
                for (Vec2 p : brivok_geom::Polyline{*closed, true}.tessellate(pick)) coarse.vertices.push_back({p, 0, 0, 0});
                const Handle old = add_hatch(s, {coarse});
                EXPECT_EQ(run(s, "hatchedit", fmt::format(R"({{"handles":["{}"],"associative":true}})", old.hex()))
                              .at("messages"),
                          Json::array());
                EXPECT_EQ(hatch_of(s, old).loops[0].sources, objects);
            }
        }
    }
}

// An object of the boundary replaced by pieces of it (trimmed, broken, joined, exploded) hands
// the hatch on to the pieces: while they still enclose the area the hatch stays associative with
// its loop as it was, in one undo step, and follows them afterwards; a cut that opens the area
// releases it with the message.
TEST(HatchAssoc, FollowsTheObjectsItsBoundaryIsCutOrJoinedInto) {
    enum class Figure : std::uint8_t { Lines, Polyline, Block };
    struct Case {
        const char* what;
        Figure figure;        // four lines, a closed polyline with an arc side, or a block of it
        const char* id;       // the command; {} stands for the first object
        const char* params;
        std::size_t sources;  // of the loop afterwards
    };
    const Case cases[] = {
        {"trim of an overhang", Figure::Lines, "trim", R"({{"handle":"{}","pick":[11,0]}})", 4},
        {"break at a point", Figure::Lines, "breakatpoint", R"({{"handle":"{}","at":[5,0]}})", 5},
        {"join", Figure::Lines, "join", R"({{"handles":["{}","101","102","103"]}})", 1},
        {"explode of a polyline", Figure::Polyline, "explode", R"({{"handles":["{}"]}})", 4},
        {"explode of a block reference", Figure::Block, "explode", R"({{"handles":["{}"]}})", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Session s = session();
        Handle first;
        if (c.figure != Figure::Lines) {
            ent::LwPolyline p;
            p.closed = true;
            p.vertices = {{{0, 0}, 0.5, 0, 0}, {{10, 0}, 0, 0, 0}, {{10, 10}, 0, 0, 0}, {{0, 10}, 0, 0, 0}};
            first = *s.add_entity(std::move(p));
            if (c.figure == Figure::Block) {
                run(s, "block", fmt::format(R"({{"name":"B","base":[0,0],"handles":["{}"],"keep":"delete"}})", first.hex()));
                first = handle_of(run(s, "insert", R"({"name":"B","at":[0,0]})"));
            }
        } else {
            // The first line overhangs the square at its right end.
            first = add_line(s, 0, 0, 12, 0);
            ASSERT_EQ(first.hex(), "100");
            add_line(s, 10, 0, 10, 10);
            add_line(s, 10, 10, 0, 10);
            add_line(s, 0, 10, 0, 0);
        }
        const Handle h = handle_of(run(s, "hatch", R"({"points":[[5,5]]})"));
        const ent::Hatch was = hatch_of(s, h);
        ASSERT_TRUE(was.associative);
        (void)s.take_output();
        run(s, c.id, fmt::format(fmt::runtime(c.params), first.hex()));
        EXPECT_TRUE(s.take_output().empty());
        const ent::Hatch now = hatch_of(s, h);
        EXPECT_TRUE(now.associative);
        EXPECT_EQ(now.loops[0].vertices, was.loops[0].vertices);
        const std::vector<Handle> sources = now.loops[0].sources;
        ASSERT_EQ(sources.size(), c.sources);
        run(s, "move", R"({"handles":)" + hexes(sources) + R"(,"delta":[0,5]})");
        const auto moved = brivok_geom::Bounds2::from_points(assoc::outline_of(hatch_of(s, h).loops[0].vertices, 0.01));
        EXPECT_TRUE(hatch_of(s, h).associative);
        EXPECT_NEAR(moved.max.y, 15, 1e-6);
        run(s, "u", "{}");
        run(s, "u", "{}");
        EXPECT_EQ(hatch_of(s, h), was);
    }

    // A cut through the boundary opens it.
    Session s = session();
    for (auto [x0, y0, x1, y1] : {std::array{0., 0., 10., 0.}, {10., 0., 10., 10.}, {10., 10., 0., 10.}, {0., 10., 0., 0.}}) {
        add_line(s, x0, y0, x1, y1);
    }
    add_line(s, 5, -1, 5, 1);
    const Handle h = handle_of(run(s, "hatch", R"({"points":[[2,5]]})"));
    (void)s.take_output();
    run(s, "trim", R"({"handle":"100","pick":[8,0]})");
    EXPECT_EQ(s.take_output(),
              std::vector<std::string>{fmt::format(
                  "Hatch {}: its boundary no longer encloses an area; the hatch is no longer associative.", h.hex())});
    EXPECT_FALSE(hatch_of(s, h).associative);
}

// A block of a hatched square with a round hole, exploded from a reference scaled unevenly: the
// hole's circle stays round, and the hatch takes the outline of the pieces it is tied to, so it
// keeps to its boundary and follows it; evenly scaled, turned or mirrored, its loops are the
// mapped ones. One undo gives the reference back.
TEST(HatchAssoc, ExplodedBlockHatchKeepsToItsPieces) {
    const char* scales[] = {"[2,1]", "[1,-3]", "[2,2]", "[-1,1]"};
    for (const char* scale : scales) {
        SCOPED_TRACE(scale);
        Session s = session();
        const Handle square = add_square(s, 0, 0, 10);
        const Handle hole = add_circle(s, 5, 5, 2);
        const Handle h = handle_of(run(s, "hatch", R"({"points":[[1,1]]})"));
        run(s, "block", fmt::format(R"({{"name":"B","base":[0,0],"handles":["{}","{}","{}"],"keep":"delete"}})",
                                    square.hex(), hole.hex(), h.hex()));
        const Handle ref = handle_of(
            run(s, "insert", fmt::format(R"({{"name":"B","at":[100,50],"scale":{},"rotation":30}})", scale)));
        const auto before = (*s.state())->current;
        (void)s.take_output();
        run(s, "explode", fmt::format(R"({{"handles":["{}"]}})", ref.hex()));
        EXPECT_TRUE(s.take_output().empty());
        std::optional<ent::Hatch> made;
        std::optional<ent::Entity> circle, outline;
        for (const auto& e : model(s)) {
            if (const auto* x = e.kind.get_if<Type::Hatch>()) made = *x;
            // Under unequal scales the hole is drawn, and comes out, as an ellipse.
            if (e.kind.type() == Type::Circle || e.kind.type() == Type::Ellipse) circle = e;
            if (e.kind.type() == Type::LwPolyline) outline = e;
        }
        ASSERT_TRUE(made && circle && outline);
        EXPECT_TRUE(made->associative);
        ASSERT_EQ(made->loops.size(), 2u);
        EXPECT_EQ(made->loops[0].sources, std::vector<Handle>{outline->handle});
        EXPECT_EQ(made->loops[1].sources, std::vector<Handle>{circle->handle});
        EXPECT_TRUE(assoc::same_shape(made->loops[0].vertices, *cmd::hatch::closed_loop(outline->kind)));
        EXPECT_TRUE(assoc::same_shape(made->loops[1].vertices, *cmd::hatch::closed_loop(circle->kind)));
        // It follows the hole moved.
        run(s, "move", fmt::format(R"({{"handles":["{}"],"delta":[1,0]}})", circle->handle.hex()));
        const ent::EntityKind moved = entity(s, circle->handle).kind;
        for (const auto& e : model(s)) {
            if (const auto* x = e.kind.get_if<Type::Hatch>()) {
                EXPECT_TRUE(x->associative);
                EXPECT_TRUE(assoc::same_shape(x->loops[1].vertices, *cmd::hatch::closed_loop(moved)));
            }
        }
        run(s, "u", "{}");
        run(s, "u", "{}");
        EXPECT_EQ((*s.state())->current, before);
    }
}

// A hatch picked around the hole of a block reference stays tied to the reference and keeps the
// hole where it moves, turns or scales, and to the pieces it is exploded into: the hole was
// refilled as the block's whole outline, so the new hatch was let go at once.
TEST(HatchAssoc, PickedInsideABlockReferenceFollowsIt) {
    const struct {
        const char* id;
        const char* params;
        Vec2 centre;
        double radius;
    } cases[] = {
        {"move", R"({{"handles":["{}"],"delta":[0,30]}})", {25, 35}, 2},
        {"rotate", R"({{"handles":["{}"],"base":[20,0],"angle":90}})", {15, 5}, 2},
        {"scale", R"({{"handles":["{}"],"base":[20,0],"factor":2}})", {30, 10}, 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        Session s = session();
        const Handle square = add_square(s, 0, 0, 10);
        const Handle hole = add_circle(s, 5, 5, 2);
        run(s, "block", fmt::format(R"({{"name":"B","base":[0,0],"handles":["{}","{}"],"keep":"delete"}})",
                                    square.hex(), hole.hex()));
        const Handle ref = handle_of(run(s, "insert", R"({"name":"B","at":[20,0]})"));
        const Handle h = handle_of(run(s, "hatch", R"({"points":[[21,1]]})"));
        const ent::Hatch was = hatch_of(s, h);
        ASSERT_TRUE(was.associative);
        ASSERT_EQ(was.loops.size(), 2u);
        EXPECT_EQ(was.loops[1].sources, std::vector<Handle>{ref});
        const auto before = (*s.state())->current;
        (void)s.take_output();
        run(s, c.id, fmt::format(fmt::runtime(c.params), ref.hex()));
        EXPECT_TRUE(s.take_output().empty());
        const ent::Hatch now = hatch_of(s, h);
        EXPECT_TRUE(now.associative);
        ASSERT_EQ(now.loops.size(), 2u);
        const ent::Circle moved{{c.centre.x, c.centre.y, 0}, c.radius};
        EXPECT_TRUE(assoc::same_shape(now.loops[1].vertices, *cmd::hatch::closed_loop(ent::EntityKind(moved)), 0.01));
        run(s, "u", "{}");
        EXPECT_EQ((*s.state())->current, before);

        // Exploded, the reference leaves the hatch tied to its pieces, each loop to both of them.
        const Json exploded = run(s, "explode", fmt::format(R"({{"handles":["{}"]}})", ref.hex()));
        ASSERT_EQ(exploded.at("handles").size(), 2u);
        const Handle circle = *Handle::parse_hex(exploded.at("handles")[1].get<std::string>());
        EXPECT_TRUE(s.take_output().empty());
        EXPECT_TRUE(hatch_of(s, h).associative);
        ASSERT_EQ(entity(s, circle).kind.type(), Type::Circle);
        run(s, "move", fmt::format(R"({{"handles":["{}"],"delta":[1,0]}})", circle.hex()));
        const ent::Hatch after = hatch_of(s, h);
        EXPECT_TRUE(after.associative);
        ASSERT_EQ(after.loops.size(), 2u);
        const ent::Circle hole_moved{{26, 5, 0}, 2};
        EXPECT_TRUE(assoc::same_shape(after.loops[1].vertices, *cmd::hatch::closed_loop(ent::EntityKind(hole_moved)), 0.01));
        EXPECT_TRUE(assoc::same_shape(after.loops[0].vertices, was.loops[0].vertices));
        // The square moved alone takes the outer loop along and leaves the hole where it is.
        const Handle outline = *Handle::parse_hex(exploded.at("handles")[0].get<std::string>());
        run(s, "move", fmt::format(R"({{"handles":["{}"],"delta":[0,1]}})", outline.hex()));
        const ent::Hatch last = hatch_of(s, h);
        EXPECT_TRUE(last.associative);
        ASSERT_EQ(last.loops.size(), 2u);
        EXPECT_TRUE(assoc::same_shape(last.loops[0].vertices, *cmd::hatch::closed_loop(entity(s, outline).kind)));
        EXPECT_TRUE(assoc::same_shape(last.loops[1].vertices, *cmd::hatch::closed_loop(ent::EntityKind(hole_moved)), 0.01));
    }
}

// Block references bounding one island together, crossing each other or joined by a line through
// them (trees along a path in a lawn), keep the hatch tied to them and the island follows one
// moved: the island was refilled as the one face around a point of it, so the new hatch was let go.
TEST(HatchAssoc, IslandOfSeveralBlockReferencesFollowsThem) {
    for (const bool joined : {false, true}) {
        SCOPED_TRACE(joined ? "joined by a line" : "crossing");
        Session s = session();
        const Handle lawn = add_square(s, 0, 0, 40);
        const Handle canopy = add_circle(s, 0, 0, 1);
        run(s, "block", fmt::format(R"({{"name":"T","base":[0,0],"handles":["{}"],"keep":"delete"}})", canopy.hex()));
        const double gap = joined ? 10.0 : 1.0;
        run(s, "insert", R"({"name":"T","at":[10,20],"scale":2})");
        const Handle second =
            handle_of(run(s, "insert", fmt::format(R"({{"name":"T","at":[{},20],"scale":2}})", 10 + gap)));
        if (joined) run(s, "line", R"({"points":[[10,20],[20,20]]})");
        const Handle h = handle_of(run(s, "hatch", R"({"points":[[5,5]]})"));
        const ent::Hatch was = hatch_of(s, h);
        ASSERT_TRUE(was.associative);
        ASSERT_EQ(was.loops.size(), 2u);
        EXPECT_EQ(was.loops[0].sources, std::vector<Handle>{lawn});
        (void)s.take_output();
        run(s, "move", fmt::format(R"({{"handles":["{}"],"delta":[0,1]}})", second.hex()));
        EXPECT_TRUE(s.take_output().empty());
        const ent::Hatch now = hatch_of(s, h);
        EXPECT_TRUE(now.associative);
        ASSERT_EQ(now.loops.size(), 2u);
        const auto box = brivok_geom::Polyline{now.loops[1].vertices, true}.bounds();
        EXPECT_NEAR(box.min.x, 8, 0.01);
        EXPECT_NEAR(box.max.x, 12 + gap, 0.01);
        EXPECT_NEAR(box.min.y, 18, 0.01);
        EXPECT_NEAR(box.max.y, 23, 0.01);
    }
}

// A block of a square and a triangle of lines, hatched around the triangle and exploded: each
// loop is made again of the pieces that ran along it, so the square moved alone leaves the hole
// as it was, and a side of the triangle moved reshapes only the hole.
TEST(HatchAssoc, ExplodedBlockLoopsKeepToTheirOwnPieces) {
    Session s = session();
    const Handle square = add_square(s, 0, 0, 10);
    const Handle a = add_line(s, 4, 4, 6, 4);
    const Handle b = add_line(s, 6, 4, 5, 6);
    const Handle c = add_line(s, 5, 6, 4, 4);
    run(s, "block", fmt::format(R"({{"name":"B","base":[0,0],"handles":["{}","{}","{}","{}"],"keep":"delete"}})",
                                square.hex(), a.hex(), b.hex(), c.hex()));
    const Handle ref = handle_of(run(s, "insert", R"({"name":"B","at":[0,0]})"));
    const Handle h = handle_of(run(s, "hatch", R"({"points":[[1,1]]})"));
    ASSERT_TRUE(hatch_of(s, h).associative);
    const Json pieces = run(s, "explode", fmt::format(R"({{"handles":["{}"]}})", ref.hex()));
    ASSERT_EQ(pieces.at("handles").size(), 4u);
    auto piece = [&](std::size_t i) { return *Handle::parse_hex(pieces.at("handles")[i].get<std::string>()); };
    auto area = [&] { return double(run(s, "area", fmt::format(R"({{"handle":"{}"}})", h.hex()))["area"]); };
    EXPECT_NEAR(area(), 98, 1e-9);
    (void)s.take_output();
    run(s, "move", fmt::format(R"({{"handles":["{}"],"delta":[0,1]}})", piece(0).hex()));
    EXPECT_TRUE(hatch_of(s, h).associative);
    EXPECT_NEAR(area(), 98, 1e-9);
    // The bottom side raised by 0.5 leaves a triangle of base 1.5 and height 1.5.
    run(s, "move", fmt::format(R"({{"handles":["{}"],"delta":[0,0.5]}})", piece(1).hex()));
    EXPECT_TRUE(hatch_of(s, h).associative);
    EXPECT_NEAR(area(), 100 - 1.125, 1e-9);
    EXPECT_TRUE(s.take_output().empty());
}

// A fillet's arc or a chamfer's line between two objects of the boundary closes the gap they
// leave when trimmed: the hatch stays associative, fills the rounded or cut corner, and follows
// the new piece too; trimming off, the objects keep their corner and the hatch is left alone.
TEST(HatchAssoc, FilletOrChamferOfTwoBoundaryObjectsKeepsTheAreaClosed) {
    struct Case {
        const char* id;
        const char* params;
        double area;
    };
    const Case cases[] = {
        {"fillet", R"({"h1":"100","p1":[5,0],"h2":"101","p2":[10,5],"radius":3})", 100 - 9 * (1 - brivok_geom::kPi / 4)},
        {"chamfer", R"({"h1":"100","p1":[5,0],"h2":"101","p2":[10,5],"d1":2,"d2":2})", 98},
        {"fillet", R"({"h1":"100","p1":[5,0],"h2":"101","p2":[10,5],"radius":3,"trim":false})", 100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.params);
        Session s = session();
        add_line(s, 0, 0, 10, 0);
        add_line(s, 10, 0, 10, 10);
        add_line(s, 10, 10, 0, 10);
        add_line(s, 0, 10, 0, 0);
        const Handle h = handle_of(run(s, "hatch", R"({"points":[[5,5]]})"));
        const ent::Hatch was = hatch_of(s, h);
        (void)s.take_output();
        run(s, c.id, c.params);
        EXPECT_TRUE(s.take_output().empty());
        const ent::Hatch now = hatch_of(s, h);
        EXPECT_TRUE(now.associative);
        const double area = cmd::hatch::area(assoc::outline_of(now.loops[0].vertices, 1e-4));
        EXPECT_NEAR(area, c.area, 0.01);
        EXPECT_EQ(now.loops[0].sources.size(), c.area < 100 ? 5u : 4u);
        run(s, "u", "{}");
        EXPECT_EQ(hatch_of(s, h), was);
    }
}

// A hatch of the area a circle cuts off where it touches two sides follows the sides and the
// circle moved together, that area still: the contact parts it from the rest when refilled too.
TEST(HatchAssoc, AreaCutOffByATangentCircleFollowsItsBoundary) {
    Session s = session();
    const Handle bottom = add_line(s, 0, 0, 100, 0);
    const Handle right = add_line(s, 100, 0, 100, 100);
    const Handle top = add_line(s, 100, 100, 0, 100);
    const Handle left = add_line(s, 0, 100, 0, 0);
    const Handle circle = add_circle(s, 50, 50, 50);
    add_line(s, 120, 0, 147, 0);
    const Handle h = handle_of(run(s, "hatch", R"({"points":[[5,5]]})"));
    const double corner = 2500 - 625 * brivok_geom::kPi;
    const auto area = [&] { return run(s, "area", fmt::format(R"({{"handle":"{}"}})", h.hex())).at("area").get<double>(); };
    EXPECT_NEAR(area(), corner, 1e-2 * corner);
    run(s, "move", move_by({bottom, right, top, left, circle}, 3));
    EXPECT_TRUE(hatch_of(s, h).associative);
    EXPECT_NEAR(area(), corner, 1e-2 * corner);
    double min_x = 1e9;
    const ent::Hatch moved = hatch_of(s, h);
    for (const auto& v : moved.loops.at(0).vertices) min_x = std::min(min_x, v.p.x);
    EXPECT_NEAR(min_x, 3.0, 1e-9);
}
