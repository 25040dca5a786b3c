// The associative update after each command: which dimensions are due, how their points follow,
// and that it lives inside the command's own undo step and copies nothing when nothing moved.
#include "engine/assoc/update.hpp"

#include "engine/assoc/index.hpp"
#include "engine/cmd/dim/tests/dim_support.hpp"

using namespace brivok_engine;
using namespace brivok_engine::test::dim;
using brivok_doc::Drawing;
using brivok_doc::Space;
using Tag = ent::AssocSnap::Tag;
using DTag = ent::DimKind::Tag;

namespace {

// A line from (0, 0) to (10, 0) and a linear dimension on its two ends, with a block name set so
// that clearing it shows.
struct LineDim {
    Session s = session();
    Handle line;
    Handle dim;

    LineDim() {
        line = add_line(s, 0, 0, 10, 0);
        dim = handle_of(run(s, "dimlinear", R"({"p1":[0,0],"p2":[10,0],"at":[5,3]})"));
        (void)(*s.doc_mut())->modify_entity(dim, [](ent::Entity& e) {
            auto& d = *e.kind.get_if<Type::Dimension>();
            d.block = "*D1";
            d.textMid = Vec3{5, 3.2, 0};
        });
    }
    ent::Dimension get() const { return dimension(s, dim); }
};

std::shared_ptr<Drawing> drawing_with(std::initializer_list<ent::EntityKind> kinds) {
    auto d = std::make_shared<Drawing>(Drawing::new_imperial());
    for (const auto& k : kinds) (void)d->add(Space::model(), {}, k);
    return d;
}

ent::Dimension dim_of(const Drawing& d, Handle h) { return *d.entity(h)->kind.get_if<Type::Dimension>(); }

}  // namespace

TEST(AssocUpdate, MoveCarriesTheWholeDimensionInTheMoveStep) {
    LineDim t;
    const std::size_t depth = (**t.s.state()).undo_depth();
    run(t.s, "move", R"({"handles":[")" + t.line.hex() + R"("],"delta":[5,0]})");
    const auto d = t.get();
    expect_xy(d.p13, {5, 0}, "p13");
    expect_xy(d.p14, {15, 0}, "p14");
    expect_xy(d.defpt, {10, 3}, "defpt");
    expect_xy(d.textMid, {10, 3.2}, "textMid");
    expect_xy(d.p15, {5, 0}, "p15");
    EXPECT_FALSE(d.block);
    EXPECT_EQ(d.assoc.size(), 2u);
    ASSERT_EQ((**t.s.state()).undo_depth(), depth + 1);
    EXPECT_EQ((**t.s.state()).undo_stack().back().label, "Move");
    ASSERT_TRUE(t.s.undo());
    expect_xy(t.get().p13, {0, 0}, "undone p13");
    expect_xy(t.get().defpt, {5, 3}, "undone defpt");
}

// The jog and the breaks on a dimension's lines go where its lines go when its objects carry it,
// as when the dimension itself is moved; a stretch, which leaves the dimension line, leaves them.
TEST(AssocUpdate, MarksGoWithTheLinesTheySitOn) {
    LineDim t;
    const std::string dim = R"({"handles":[")" + t.dim.hex() + R"("])";
    run(t.s, "dimbreak", dim + R"(,"mode":"manual","first":[2,3],"second":[3,3]})");
    run(t.s, "dimjogline", dim + R"(,"at":[6,3]})");
    const Handle circle = *t.s.add_entity(ent::Circle{{20, 0, 0}, 2});
    const Handle jogged = handle_of(run(
        t.s, "dimjogged", R"({"handle":")" + circle.hex() + R"(","centerOverride":[25,5],"at":[24,0],"jog":[24,3]})"));
    ASSERT_FALSE(dimension(t.s, jogged).assoc.empty());

    run(t.s, "move", R"({"handles":[")" + t.line.hex() + R"(",")" + circle.hex() + R"("],"delta":[1,-4]})");
    auto d = t.get();
    ASSERT_EQ(d.marks.breaks.size(), 1u);
    expect_xy(d.marks.breaks[0].at, {3.5, -1}, "break");
    ASSERT_TRUE(d.marks.jogLine);
    expect_xy(*d.marks.jogLine, {7, -1}, "jog line");
    const auto j = dimension(t.s, jogged);
    ASSERT_TRUE(j.marks.jogged);
    expect_xy(j.marks.jogged->center, {26, 1}, "centre override");
    expect_xy(j.marks.jogged->jog, {25, -1}, "jog");

    run(t.s, "stretch", R"({"window":[[10,-5],[12,-3]],"delta":[5,0]})");
    d = t.get();
    expect_xy(d.p14, {16, -4}, "the stretched end");
    expect_xy(d.marks.breaks[0].at, {3.5, -1}, "break stays");
    expect_xy(*d.marks.jogLine, {7, -1}, "jog line stays");
}

TEST(AssocUpdate, StretchedEndMovesItsPointAlone) {
    LineDim t;
    run(t.s, "stretch", R"({"window":[[9,-1],[11,1]],"delta":[5,0]})");
    const auto d = t.get();
    expect_xy(d.p13, {0, 0}, "p13");
    expect_xy(d.p14, {15, 0}, "p14");
    expect_xy(d.defpt, {5, 3}, "defpt stays");
    // The window caught the dimension too, which is then drawn with its text at its new home.
    expect_xy(d.textMid, {7.5, 3}, "textMid at its home");
    EXPECT_FALSE(d.block);
}

TEST(AssocUpdate, ErasedGeometryLeavesTheDimensionFree) {
    LineDim t;
    run(t.s, "erase", R"({"handles":[")" + t.line.hex() + R"("]})");
    const auto d = t.get();
    EXPECT_TRUE(d.assoc.empty());
    expect_xy(d.p13, {0, 0}, "p13");
    expect_xy(d.defpt, {5, 3}, "defpt");
    EXPECT_EQ(d.block, "*D1") << "freed, it is drawn as it was";
}

// A dimension follows objects of its own space only: one moved to a layout frees its points.
TEST(AssocUpdate, ObjectMovedToAnotherSpaceFreesThePoint) {
    LineDim t;
    run(t.s, "chspace", R"({"handles":[")" + t.line.hex() + R"("]})");
    EXPECT_TRUE(t.get().assoc.empty());
    run(t.s, "move", R"({"handles":[")" + t.line.hex() + R"("],"delta":[1,1]})");
    expect_xy(t.get().p13, {0, 0}, "p13 stays");
    expect_xy(t.get().defpt, {5, 3}, "defpt stays");
}

TEST(AssocUpdate, MovingTheDimensionAloneKeepsItsAssociations) {
    LineDim t;
    run(t.s, "move", R"({"handles":[")" + t.dim.hex() + R"("],"delta":[0,2]})");
    const auto d = t.get();
    EXPECT_EQ(d.assoc.size(), 2u);
    expect_xy(d.defpt, {5, 5}, "defpt moved with the command");
    // Its points no longer sit on the line, so the next change of the line drops both.
    run(t.s, "move", R"({"handles":[")" + t.line.hex() + R"("],"delta":[1,0]})");
    EXPECT_TRUE(t.get().assoc.empty());
    expect_xy(t.get().p13, {0, 2}, "p13 stays");
}

// A point tied to what cannot be measured (a block reference, such as an xref's that is not
// loaded) stays tied when that object changes; the other points follow theirs.
TEST(AssocUpdate, PointOnWhatCannotBeMeasuredStaysTied) {
    auto before = drawing_with({ent::Line{{0, 0, 0}, {10, 0, 0}}});
    const Handle line{0x100};
    ent::Insert xref;
    xref.block = "SITE";
    const Handle ref = *before->add(Space::model(), {}, xref);
    ent::Dimension dim;
    dim.kind = ent::DimKind::linear(0);
    dim.p14 = Vec3{20, 0, 0};
    dim.defpt = Vec3{5, 3, 0};
    dim.block = "*D1";
    dim.assoc = {{"p13", line, ent::AssocSnap::of(Tag::Start)}, {"p14", ref, ent::AssocSnap::of(Tag::Start)}};
    const Handle h = *before->add(Space::model(), {}, dim);

    auto after = std::make_shared<Drawing>(*before);
    (void)after->modify_entity(ref, [](ent::Entity& e) { e.kind.get_if<Type::Insert>()->block = "SITE2"; });
    assoc::DrawingPtr now = after;
    EXPECT_EQ(assoc::update(now, *before), 0u) << "nothing to follow: the dimension stays as read";
    EXPECT_EQ(dim_of(*now, h), dim);

    (void)after->modify_entity(line, [](ent::Entity& e) { e.kind.get_if<Type::Line>()->a = Vec3{1, 0, 0}; });
    now = after;
    EXPECT_EQ(assoc::update(now, *before), 1u);
    const auto d = dim_of(*now, h);
    EXPECT_EQ(d.assoc, dim.assoc);
    expect_xy(d.p13, {1, 0}, "p13 follows its line");

    // Gone, it frees its point.
    (void)after->remove_entity(ref);
    now = after;
    EXPECT_EQ(assoc::update(now, *before), 1u);
    EXPECT_EQ(dim_of(*now, h).assoc.size(), 1u);
}

// A line travelled the other way keeps its dimension on the same points, drawn as it was.
TEST(AssocUpdate, ReversedLineKeepsItsDimension) {
    LineDim t;
    const auto before = t.get();
    const std::string h = R"({"handles":[")" + t.line.hex() + R"("]})";
    run(t.s, "reverse", h);
    auto d = t.get();
    expect_xy(d.p13, {0, 0}, "p13");
    expect_xy(d.p14, {10, 0}, "p14");
    EXPECT_EQ(d.block, before.block) << "nothing of the picture changed";
    ASSERT_EQ(d.assoc.size(), 2u);
    EXPECT_EQ(d.assoc[0].snap.tag, Tag::End);
    EXPECT_EQ(d.assoc[1].snap.tag, Tag::Start);
    run(t.s, "reverse", h);
    EXPECT_EQ(t.get(), before);
}

// A polyline joined on at both of its ends keeps its dimension on the vertices it measured, now
// numbered past the ones added before them.
TEST(AssocUpdate, PolylineJoinedOnAtBothEndsKeepsItsDimension) {
    Session s = session();
    const Handle poly = handle_of(run(s, "pline", R"({"vertices":[[10,0],[20,0]]})"));
    const Handle dim = handle_of(run(s, "dimlinear", R"({"p1":[10,0],"p2":[20,0],"at":[15,-3]})"));
    add_line(s, 0, 0, 10, 0);
    add_line(s, 20, 0, 30, 0);
    run(s, "pedit", R"({"handle":")" + poly.hex() + R"(","option":"join","handles2":["102","103"]})");
    ASSERT_EQ(entity(s, poly).kind.get_if<Type::LwPolyline>()->vertices.size(), 4u);
    auto d = dimension(s, dim);
    ASSERT_EQ(d.assoc.size(), 2u);
    EXPECT_EQ(d.assoc[0].snap, ent::AssocSnap::vertex(1));
    EXPECT_EQ(d.assoc[1].snap, ent::AssocSnap::vertex(2));
    run(s, "move", R"({"handles":[")" + poly.hex() + R"("],"delta":[0,1]})");
    d = dimension(s, dim);
    expect_xy(d.p13, {10, 1}, "p13");
    expect_xy(d.p14, {20, 1}, "p14");
}

// PEDIT's join keeps the polyline and takes in the objects joined on: a dimension on one of those
// follows its points onto the polyline's vertices (numbered anew when joined on at the start),
// typed or by JSON, and an Undo inside PEDIT gives it back its own object.
TEST(AssocUpdate, PolylineJoinCarriesTheDimensionsOfWhatItTakesIn) {
    struct Drawn {
        Handle after, before;    // the lines joined on at the polyline's end and at its start
        Handle on_after, on_before;
    };
    auto draw = [](Session& s) {
        Drawn d;
        EXPECT_EQ(handle_of(run(s, "pline", R"({"vertices":[[0,0],[10,0]]})")), Handle(0x100));
        d.after = add_line(s, 10, 0, 10, 10);
        d.before = add_line(s, 0, 0, 0, 10);
        d.on_after = handle_of(run(s, "dimaligned", R"({"p1":[10,0],"p2":[10,10],"at":[13,5]})"));
        d.on_before = handle_of(run(s, "dimaligned", R"({"p1":[0,0],"p2":[0,10],"at":[-3,5]})"));
        return d;
    };
    // Each point, one unit to the right of where it was drawn.
    auto moved_right = [](const Session& s, const Drawn& d) {
        expect_xy(dimension(s, d.on_after).p13, {11, 0}, "after: p13");
        expect_xy(dimension(s, d.on_after).p14, {11, 10}, "after: p14");
        expect_xy(dimension(s, d.on_before).p13, {1, 0}, "before: p13");
        expect_xy(dimension(s, d.on_before).p14, {1, 10}, "before: p14");
    };
    {
        SCOPED_TRACE("json");
        Session s = session();
        const Drawn d = draw(s);
        run(s, "pedit", R"({"handle":"100","option":"join","handles2":)" + hexes({d.after, d.before}) + "}");
        ASSERT_EQ((*s.doc())->entity(d.after), nullptr);
        for (Handle h : {d.on_after, d.on_before}) {
            const auto a = dimension(s, h).assoc;
            ASSERT_EQ(a.size(), 2u);
            EXPECT_EQ(a[0].handle, Handle(0x100));
            EXPECT_EQ(a[1].handle, Handle(0x100));
        }
        EXPECT_EQ(dimension(s, d.on_before).assoc[1].snap, ent::AssocSnap::vertex(0));
        run(s, "move", R"({"handles":["100"],"delta":[1,0]})");
        moved_right(s, d);
    }
    for (bool undone : {false, true}) {
        SCOPED_TRACE(undone ? "typed, undone" : "typed");
        Session s = session();
        const Drawn d = draw(s);
        s.set_selection({});
        type(s, {"pedit", "5,0", "j", "10,5", "0,5", ""});
        if (undone) type(s, {"u"});
        type(s, {""});
        ASSERT_EQ((*s.doc())->entity(d.after) != nullptr, undone);
        EXPECT_EQ(dimension(s, d.on_after).assoc[0].handle, undone ? d.after : Handle(0x100));
        std::vector<Handle> all{Handle(0x100)};
        if (undone) all.insert(all.end(), {d.after, d.before});
        run(s, "move", R"({"handles":)" + hexes(all) + R"(,"delta":[1,0]})");
        moved_right(s, d);
    }
}

// PEDIT's vertex break keeps the polyline as its first piece and adds the rest: a dimension on the
// vertices that went to the new piece follows it there, typed or by JSON, and an Undo inside PEDIT
// ties it to the whole polyline again.
TEST(AssocUpdate, PolylineBrokenByPeditCarriesTheDimensionsOnItsPieces) {
    struct Case {
        const char* what;
        std::initializer_list<const char*> typed;  // none: by JSON
        bool undone;
    };
    const Case cases[] = {
        {"json", {}, false},
        {"typed", {"pedit", "5,0", "e", "n", "b", "n", "g", "x", ""}, false},
        {"typed, undone", {"pedit", "5,0", "e", "n", "b", "n", "g", "x", "u", ""}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Session s = session();
        const Handle poly = handle_of(run(s, "pline", R"({"vertices":[[0,0],[10,0],[20,0],[30,0]]})"));
        const Handle dim = handle_of(run(s, "dimlinear", R"({"p1":[20,0],"p2":[30,0],"at":[25,3]})"));
        if (c.typed.size() == 0) {
            run(s, "pedit",
                R"({"handle":")" + poly.hex() + R"(","option":"vertex","action":"break","index":1,"index2":2})");
        } else {
            s.set_selection({});
            type(s, c.typed);
        }
        const auto objects = model(s);
        ASSERT_EQ(objects.size(), c.undone ? 2u : 3u);
        // The piece added stands next to the polyline, before the dimension drawn after it.
        Handle piece = poly;
        for (const auto& e : objects) {
            if (!c.undone && e.handle != poly && e.handle != dim) piece = e.handle;
        }
        const auto d = dimension(s, dim);
        ASSERT_EQ(d.assoc.size(), 2u);
        EXPECT_EQ(d.assoc[0].handle, piece);
        run(s, "move", R"({"handles":[")" + piece.hex() + R"("],"delta":[0,1]})");
        expect_xy(dimension(s, dim).p13, {20, 1}, "p13");
        expect_xy(dimension(s, dim).p14, {30, 1}, "p14");
    }
}

// FILLET and CHAMFER of a polyline with a line take the line into the polyline: a dimension point
// on the line's kept end follows onto the polyline's vertex there, whichever way the polyline runs.
TEST(AssocUpdate, PolylineCornerTakesInTheLineWithItsDimension) {
    struct Case {
        const char* what;
        const char* vertices;
        const char* corner;  // the polyline is "100", the line "101"
        std::uint64_t vertex;
    };
    const Case cases[] = {
        {"fillet", "[[0,0],[10,0]]", R"(fillet {"h1":"100","p1":[5,0],"h2":"101","p2":[12,5],"radius":1})", 3},
        {"chamfer, polyline run backwards", "[[10,0],[0,0]]",
         R"(chamfer {"h1":"101","p1":[12,5],"h2":"100","p2":[5,0],"d1":1,"d2":1})", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Session s = session();
        ASSERT_EQ(handle_of(run(s, "pline", std::string(R"({"vertices":)") + c.vertices + "}")), Handle(0x100));
        add_line(s, 12, -5, 12, 10);
        const Handle dim = handle_of(run(s, "dimaligned", R"({"p1":[12,-5],"p2":[12,10],"at":[15,5]})"));
        const std::string corner = c.corner;
        const auto space = corner.find(' ');
        run(s, corner.substr(0, space), corner.substr(space + 1));
        ASSERT_EQ((*s.doc())->entity(Handle(0x101)), nullptr) << "the line is taken in";
        const auto d = dimension(s, dim);
        ASSERT_EQ(d.assoc.size(), 1u);
        EXPECT_EQ(d.assoc[0].point, "p14");
        EXPECT_EQ(d.assoc[0].handle, Handle(0x100));
        EXPECT_EQ(d.assoc[0].snap, ent::AssocSnap::vertex(c.vertex));
        run(s, "move", R"({"handles":["100"],"delta":[0,1]})");
        expect_xy(dimension(s, dim).p14, {12, 11}, "p14");
    }
}

// A closed polyline that PEDIT breaks open starts at the break: its dimensions stay on the vertices
// they measured, now numbered from there, whether a side was taken out or it was opened at a vertex.
TEST(AssocUpdate, ClosedPolylineBrokenOpenKeepsItsDimensions) {
    for (const char* between : {R"("index":0,"index2":1)", R"("index":2,"index2":2)"}) {
        SCOPED_TRACE(between);
        Session s = session();
        const Handle poly = handle_of(run(s, "pline", R"({"vertices":[[0,0],[10,0],[10,10],[0,10]],"closed":true})"));
        const Handle top = handle_of(run(s, "dimlinear", R"({"p1":[10,10],"p2":[0,10],"at":[5,13]})"));
        const Handle bottom = handle_of(run(s, "dimlinear", R"({"p1":[0,0],"p2":[10,0],"at":[5,-3]})"));
        run(s, "pedit", R"({"handle":")" + poly.hex() + R"(","option":"vertex","action":"break",)" + between + "}");
        ASSERT_FALSE(entity(s, poly).kind.get_if<Type::LwPolyline>()->closed);
        run(s, "move", R"({"handles":[")" + poly.hex() + R"("],"delta":[0,1]})");
        expect_xy(dimension(s, top).p13, {10, 11}, "top p13");
        expect_xy(dimension(s, top).p14, {0, 11}, "top p14");
        expect_xy(dimension(s, bottom).p13, {0, 1}, "bottom p13");
        expect_xy(dimension(s, bottom).p14, {10, 1}, "bottom p14");
    }
}

// FILLET and CHAMFER rewrite a line from its kept end, turning round one kept at its end: the
// dimension points on that line stay on the point they were on (the corner's end goes to the
// cut), and a MOVE afterwards shows they name the right ends.
TEST(AssocUpdate, LineTurnedByACornerKeepsItsDimensions) {
    struct Case {
        const char* command;
        const char* params;
        double cut;  // where the vertical line now ends at the corner
    };
    const Case cases[] = {
        {"fillet", R"({"h1":"100","p1":[5,0],"h2":"101","p2":[10,5],"radius":2})", 2},
        {"chamfer", R"({"h1":"100","p1":[5,0],"h2":"101","p2":[10,5],"d1":1,"d2":1})", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        Session s = session();
        ASSERT_EQ(add_line(s, 0, 0, 10, 0), Handle(0x100));
        ASSERT_EQ(add_line(s, 10, 0, 10, 10), Handle(0x101));
        const Handle across = handle_of(run(s, "dimlinear", R"({"p1":[0,0],"p2":[10,0],"at":[5,-3]})"));
        const Handle up = handle_of(run(s, "dimaligned", R"({"p1":[10,0],"p2":[10,10],"at":[13,5]})"));
        run(s, c.command, c.params);
        expect_xy(dimension(s, across).p14, {10, c.cut}, "across: at the corner's cut");
        expect_xy(dimension(s, up).p13, {10, c.cut}, "up: p13 at the corner's cut");
        expect_xy(dimension(s, up).p14, {10, 10}, "up: p14 stays at the far end");
        run(s, "move", R"({"handles":["101"],"delta":[1,0]})");
        expect_xy(dimension(s, up).p13, {11, c.cut}, "moved p13");
        expect_xy(dimension(s, up).p14, {11, 10}, "moved p14");
    }
}

// Commands that number a polyline's vertices anew leave its dimension on the vertices it measured
// (a vertex gone frees its point); a vertex moved carries its point. A MOVE afterwards shows the
// associations name the right vertices.
TEST(AssocUpdate, RenumberedVerticesKeepTheirDimension) {
    // At the origin, and small far out where the closeness tolerance spans the whole polyline.
    struct Place {
        const char* what;
        Vec2 o;
        double u;
    };
    const Place places[] = {{"at the origin", {0, 0}, 1}, {"small far out", {2512345.678, 5623456.789}, 0.05}};
    for (const auto& at : places) {
        SCOPED_TRACE(at.what);
        auto pt = [&](double x, double y) { return at.o + Vec2{x, y} * at.u; };
        auto xy = [&](double x, double y) { return Json::array({pt(x, y).x, pt(x, y).y}); };
        struct Case {
            const char* what;
            const char* command;
            Json params;  // the polyline's handle is "100"
            Vec2 p13, p14;
            std::size_t tied;
            bool far_out = true;  // also tried small far out
        };
        const Case cases[] = {
            {"reversed", "reverse", {{"handles", {"100"}}}, pt(10, 10), pt(20, 10), 2},
            {"reversed by pedit", "pedit", {{"handle", "100"}, {"option", "reverse"}}, pt(10, 10), pt(20, 10), 2},
            {"vertex inserted", "pedit",
             {{"handle", "100"}, {"option", "vertex"}, {"action", "insert"}, {"index", 0}, {"to", xy(5, -5)}},
             pt(10, 10), pt(20, 10), 2, false},
            {"vertex straightened away", "pedit",
             {{"handle", "100"}, {"option", "vertex"}, {"action", "straighten"}, {"index", 0}, {"index2", 2}},
             pt(10, 10), pt(20, 10), 2, false},
            {"corners filleted", "fillet", {{"handle", "100"}, {"polyline", true}, {"radius", 2 * at.u}}, pt(10, 10),
             pt(20, 10), 1, false},
            {"vertex moved", "pedit",
             {{"handle", "100"}, {"option", "vertex"}, {"action", "move"}, {"index", 3}, {"to", xy(25, 10)}},
             pt(10, 10), pt(25, 10), 2},
        };
        auto expect_at = [&](const Vec3& got, Vec2 want, const std::string& what) {
            EXPECT_NEAR(got.x, want.x, at.u * 1e-6) << what;
            EXPECT_NEAR(got.y, want.y, at.u * 1e-6) << what;
        };
        for (const Case& c : cases) {
            if (at.u != 1 && !c.far_out) continue;
            SCOPED_TRACE(c.what);
            Session s = session();
            const Handle poly =
                handle_of(run(s, "pline", Json{{"vertices", {xy(0, 0), xy(10, 0), xy(10, 10), xy(20, 10)}}}.dump()));
            ASSERT_EQ(poly, Handle(0x100));
            const Handle dim =
                handle_of(run(s, "dimaligned", Json{{"p1", xy(10, 10)}, {"p2", xy(20, 10)}, {"at", xy(15, 15)}}.dump()));
            ASSERT_EQ(dimension(s, dim).assoc.size(), 2u);
            run(s, c.command, c.params.dump());
            auto d = dimension(s, dim);
            expect_at(d.p13, c.p13, "p13");
            expect_at(d.p14, c.p14, "p14");
            EXPECT_EQ(d.assoc.size(), c.tied);
            run(s, "move", Json{{"handles", {"100"}}, {"delta", {0, at.u}}}.dump());
            d = dimension(s, dim);
            for (const auto& a : d.assoc) {
                const Vec2 want = (a.point == "p13" ? c.p13 : c.p14) + Vec2{0, at.u};
                expect_at(a.point == "p13" ? d.p13 : d.p14, want, a.point);
            }
        }
    }
}

// Points added and taken away in several places (a corner cut on each side of a vertex, a
// junction after every vertex): a dimension on a vertex kept among them stays on it.
TEST(AssocUpdate, VertexKeptAmongCutCornersKeepsItsDimension) {
    const std::pair<const char*, const char*> cases[] = {
        {"fillet", R"({"handle":"100","polyline":true,"radius":1})"},
        {"chamfer", R"({"handle":"100","polyline":true,"d1":1})"},
        {"pedit", R"({"handle":"100","option":"fit"})"},
    };
    for (const auto& [command, params] : cases) {
        SCOPED_TRACE(command);
        Session s = session();
        const Handle poly = handle_of(run(s, "pline", R"({"vertices":[[0,0],[10,0],[10,10],[10,20],[20,20]]})"));
        ASSERT_EQ(poly, Handle(0x100));
        const Handle dim = handle_of(run(s, "dimlinear", R"({"p1":[0,0],"p2":[10,10],"at":[5,-3]})"));
        run(s, command, params);
        ASSERT_EQ(dimension(s, dim).assoc.size(), 2u);
        run(s, "move", R"({"handles":["100"],"delta":[0,1]})");
        expect_xy(dimension(s, dim).p13, {0, 1}, "p13");
        expect_xy(dimension(s, dim).p14, {10, 11}, "p14");
    }
}

// FILLET and CHAMFER of two segments of a closed polyline start its ring at the cut: the dimensions
// on the vertices it keeps stay on them, one on the corner cut away lets that point go.
TEST(AssocUpdate, ClosedPolylineCornerCutKeepsTheDimensionsOfItsOtherVertices) {
    const std::pair<const char*, const char*> cases[] = {
        {"fillet", R"({"h1":"100","p1":[15,10],"h2":"100","p2":[10,15],"radius":1})"},
        {"chamfer", R"({"h1":"100","p1":[15,10],"h2":"100","p2":[10,15],"d1":1,"d2":1})"},
    };
    for (const auto& [command, params] : cases) {
        SCOPED_TRACE(command);
        Session s = session();
        const Handle poly =
            handle_of(run(s, "pline", R"({"vertices":[[0,0],[20,0],[20,10],[10,10],[10,20],[0,20]],"closed":true})"));
        ASSERT_EQ(poly, Handle(0x100));
        const Handle bottom = handle_of(run(s, "dimlinear", R"({"p1":[0,0],"p2":[20,0],"at":[10,-3]})"));
        const Handle step = handle_of(run(s, "dimlinear", R"({"p1":[10,10],"p2":[10,20],"at":[13,15]})"));
        run(s, command, params);
        ASSERT_EQ(entity(s, poly).kind.get_if<Type::LwPolyline>()->vertices.size(), 7u);
        EXPECT_EQ(dimension(s, bottom).assoc.size(), 2u);
        ASSERT_EQ(dimension(s, step).assoc.size(), 1u);
        run(s, "move", R"({"handles":["100"],"delta":[0,1]})");
        expect_xy(dimension(s, bottom).p13, {0, 1}, "bottom p13");
        expect_xy(dimension(s, bottom).p14, {20, 1}, "bottom p14");
        expect_xy(dimension(s, step).p14, {10, 21}, "step p14");
    }
}

// An object replaced by pieces of it: each dimension point follows the piece holding its point, or
// for an end that went, the new end on that side, or for a crossing the piece still crossing there;
// a MOVE of every piece afterwards carries both.
TEST(AssocUpdate, PiecesCarryTheDimensionsOfWhatTheyReplace) {
    struct Case {
        const char* what;
        const char* command;
        const char* params;  // the line (0, 0)-(10, 0) is "100", the line on from its end "103"
        Vec2 p13, p14;
    };
    const Case cases[] = {
        {"trimmed at its end", "trim", R"({"handle":"100","pick":[7,0]})", {0, 0}, {5, 0}},
        {"trimmed at its start", "trim", R"({"handle":"100","pick":[2,0]})", {5, 0}, {10, 0}},
        {"broken in the middle", "break", R"({"handle":"100","p1":[2,0],"p2":[3,0]})", {0, 0}, {10, 0}},
        {"broken off its end", "break", R"({"handle":"100","p1":[8,0],"p2":[12,0]})", {0, 0}, {8, 0}},
        {"joined to the next", "join", R"({"handles":["100","103"]})", {0, 0}, {10, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Session s = session();
        ASSERT_EQ(add_line(s, 0, 0, 10, 0), Handle(0x100));
        add_line(s, 5, -5, 5, 5);
        const Handle dim = handle_of(run(s, "dimlinear", R"({"p1":[0,0],"p2":[10,0],"at":[5,-3]})"));
        add_line(s, 10, 0, 10, 8);
        const auto before = dimension(s, dim);
        ASSERT_EQ(before.assoc.size(), 2u);
        run(s, c.command, c.params);
        auto d = dimension(s, dim);
        expect_xy(d.p13, c.p13, "p13");
        expect_xy(d.p14, c.p14, "p14");
        ASSERT_EQ(d.assoc.size(), 2u);
        for (const auto& a : d.assoc) EXPECT_NE(a.handle, Handle(0x100));
        std::vector<std::string> tied;
        for (const auto& a : d.assoc) tied.push_back(a.handle.hex());
        run(s, "move", Json{{"handles", tied}, {"delta", {0, 1}}}.dump());
        d = dimension(s, dim);
        expect_xy(d.p13, c.p13 + Vec2{0, 1}, "p13 moved");
        expect_xy(d.p14, c.p14 + Vec2{0, 1}, "p14 moved");
        run(s, "undo", "{}");
        run(s, "undo", "{}");
        EXPECT_EQ(dimension(s, dim), before) << "undone";
    }
    // A point on a crossing of the object with another follows the piece that still crosses there.
    {
        Session s = session();
        const Handle line = add_line(s, 0, 0, 10, 0);
        const Handle upright = add_line(s, 3, -5, 3, 9);
        add_line(s, 7, -5, 7, 5);
        const Handle dim = handle_of(run(s, "dimlinear", R"({"p1":[3,0],"p2":[10,0],"at":[5,-3]})"));
        (void)(*s.doc_mut())->modify_entity(dim, [&](ent::Entity& e) {
            auto& d = *e.kind.get_if<Type::Dimension>();
            d.assoc = {{"p13", line, ent::AssocSnap::intersection(upright)}, {"p14", line, ent::AssocSnap::of(Tag::End)}};
        });
        run(s, "trim", Json{{"handle", line.hex()}, {"pick", {9, 0}}}.dump());
        auto d = dimension(s, dim);
        ASSERT_EQ(d.assoc.size(), 2u);
        EXPECT_EQ(d.assoc[0].snap.tag, Tag::Intersection);
        EXPECT_NE(d.assoc[0].handle, line);
        expect_xy(d.p14, {7, 0}, "p14 on the trimmed end");
        run(s, "move", Json{{"handles", {upright.hex()}}, {"delta", {1, 0}}}.dump());
        expect_xy(dimension(s, dim).p13, {4, 0}, "p13 on the crossing moved");
    }
    // A polyline exploded: its vertices' points go to the ends of its lines.
    Session s = session();
    const Handle poly = handle_of(run(s, "pline", R"({"vertices":[[20,0],[30,0],[30,5]]})"));
    const Handle dim = handle_of(run(s, "dimlinear", R"({"p1":[20,0],"p2":[30,5],"at":[25,-3]})"));
    run(s, "explode", Json{{"handles", {poly.hex()}}}.dump());
    const auto d = dimension(s, dim);
    ASSERT_EQ(d.assoc.size(), 2u);
    EXPECT_EQ(d.assoc[0].snap.tag, Tag::Start);
    EXPECT_EQ(d.assoc[1].snap.tag, Tag::End);
    EXPECT_NE(d.assoc[0].handle, d.assoc[1].handle);
}

// A circle or arc cut into arcs of it keeps its radius and diameter dimensions: their points at an
// angle on it follow the piece holding that angle, so they still follow when the pieces are scaled.
TEST(AssocUpdate, CircleCutIntoArcsKeepsItsRadialDimensions) {
    struct Case {
        const char* what;
        ent::EntityKind curve;  // "100", centred on the origin with radius 5
        const char* command;
        const char* params;
    };
    const Case cases[] = {
        {"circle trimmed", ent::Circle{{0, 0, 0}, 5}, "trim", R"({"handle":"100","pick":[0,5],"edges":["101"]})"},
        {"arc broken", ent::Arc{{0, 0, 0}, 5, 0, brivok_geom::kPi}, "breakatpoint",
         R"({"handle":"100","at":[3.5355339059327378,3.5355339059327378]})"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Session s = session();
        ASSERT_EQ(*s.add_entity(c.curve), Handle(0x100));
        add_line(s, -10, 3, 10, 3);
        const Handle radius = handle_of(run(s, "dimradius", R"({"handle":"100","at":[0,10]})"));
        const Handle diameter = handle_of(run(s, "dimdiameter", R"({"handle":"100","at":[-10,0]})"));
        run(s, c.command, c.params);
        for (Handle h : {radius, diameter}) {
            const auto d = dimension(s, h);
            EXPECT_EQ(d.assoc.size(), 2u);
            for (const auto& a : d.assoc) EXPECT_NE(a.handle, Handle(0x100));
        }
        std::vector<std::string> pieces;
        for (const auto& e : model(s)) {
            if (e.kind.type() == Type::Arc) pieces.push_back(e.handle.hex());
        }
        run(s, "scale", Json{{"handles", pieces}, {"base", {0, 0}}, {"factor", 2}}.dump());
        expect_xy(dimension(s, radius).defpt, {0, 0}, "radius: centre");
        expect_xy(dimension(s, radius).p15, {0, 10}, "radius: on the grown circle");
        expect_xy(dimension(s, diameter).defpt, {10, 0}, "diameter: one end");
        expect_xy(dimension(s, diameter).p15, {-10, 0}, "diameter: the other end");
    }
}

// Dimensions turned or mirrored together with the circle or arc they measure, or copied so: the
// angle on the circle and the end of the arc are read again where the dimension's point went, so
// the point stays where the command put it (on a mirrored arc, not off its ends) and follows its
// object afterwards.
TEST(AssocUpdate, TurnedOrMirroredWithTheirObjects) {
    struct Case {
        const char* what;
        const char* command;
        const char* params;
        bool copy;
        // Where a point of the drawing goes.
        Vec2 (*to)(Vec2);
    };
    const Case cases[] = {
        {"turned", "rotate", R"({"base":[0,0],"angle":90})", false, [](Vec2 p) { return Vec2{-p.y, p.x}; }},
        {"mirrored", "mirror", R"({"p1":[0,0],"p2":[0,1],"erase":true})", false, [](Vec2 p) { return Vec2{-p.x, p.y}; }},
        {"turned copy", "rotate", R"({"base":[0,0],"angle":90,"copy":true})", true,
         [](Vec2 p) { return Vec2{-p.y, p.x}; }},
        {"mirrored copy", "mirror", R"({"p1":[0,0],"p2":[0,1],"erase":false})", true,
         [](Vec2 p) { return Vec2{-p.x, p.y}; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Session s = session();
        const Handle circle = handle_of(run(s, "circle", R"({"center":[10,0],"radius":3})"));
        const Handle radius = handle_of(run(s, "dimradius", "{\"handle\":\"" + circle.hex() + R"(","at":[13,1]})"));
        const Handle arc = handle_of(run(s, "arc", R"({"center":[20,0],"radius":4,"start":0,"end":90})"));
        const Handle arc_radius = handle_of(run(s, "dimradius", "{\"handle\":\"" + arc.hex() + R"(","at":[24,3]})"));
        const Handle ends = handle_of(run(s, "dimaligned", R"({"p1":[24,0],"p2":[20,4],"at":[25,5]})"));
        for (Handle d : {radius, arc_radius, ends}) ASSERT_EQ(dimension(s, d).assoc.size(), 2u);
        const auto before = model_dims(s);
        run(s, "selectall", "{}");
        run(s, c.command, c.params);
        const auto after = model_dims(s);
        ASSERT_EQ(after.size(), before.size() * (c.copy ? 2 : 1));
        const auto& moved = c.copy ? std::vector<ent::Dimension>(after.begin() + 3, after.end()) : after;
        const auto drawing = *s.doc();
        for (std::size_t i = 0; i < moved.size(); ++i) {
            SCOPED_TRACE(i);
            ASSERT_EQ(moved[i].assoc.size(), 2u);
            for (const auto& a : moved[i].assoc) {
                ent::Dimension d = moved[i];
                const Vec3& at = *assoc::def_point_mut(d, a.point);
                ent::Dimension then = before[i];
                const Vec3& was = *assoc::def_point_mut(then, a.point);
                expect_xy(at, c.to(was.xy()), a.point.c_str());
                const auto snapped = assoc::snap_point(*drawing, a);
                ASSERT_TRUE(snapped);
                expect_xy(at, *snapped, "its object's point");
            }
        }
        // Afterwards they follow their objects, not the angles or ends they were made with.
        std::string objects;
        for (const auto& e : model(s))
            if (e.kind.get_if<Type::Dimension>() == nullptr) objects += (objects.empty() ? "\"" : ",\"") + e.handle.hex() + "\"";
        run(s, "move", "{\"handles\":[" + objects + R"(],"delta":[0,1]})");
        const auto followed = model_dims(s);
        for (std::size_t i = 0; i < followed.size(); ++i) {
            ASSERT_EQ(followed[i].assoc.size(), 2u);
            for (const auto& a : followed[i].assoc) {
                ent::Dimension now = followed[i];
                ent::Dimension then = after[i];
                expect_xy(*assoc::def_point_mut(now, a.point), assoc::def_point_mut(then, a.point)->xy() + Vec2{0, 1},
                          a.point.c_str());
            }
        }
    }
}

// An arc mirrored alone: the dimension on its ends follows the points it was on, which the mirror
// made the arc's other ends.
TEST(AssocUpdate, MirroredArcAloneCarriesTheDimensionOnItsEnds) {
    Session s = session();
    const Handle arc = handle_of(run(s, "arc", R"({"center":[20,0],"radius":4,"start":0,"end":90})"));
    const Handle ends = handle_of(run(s, "dimaligned", R"({"p1":[24,0],"p2":[20,4],"at":[25,5]})"));
    ASSERT_EQ(dimension(s, ends).assoc.size(), 2u);
    run(s, "mirror", "{\"handles\":[\"" + arc.hex() + R"("],"p1":[0,0],"p2":[0,1],"erase":true})");
    auto d = dimension(s, ends);
    ASSERT_EQ(d.assoc.size(), 2u);
    expect_xy(d.p13, {-24, 0}, "p13 where its point went");
    expect_xy(d.p14, {-20, 4}, "p14 where its point went");
    run(s, "move", "{\"handles\":[\"" + arc.hex() + R"("],"delta":[0,1]})");
    d = dimension(s, ends);
    expect_xy(d.p13, {-24, 1}, "p13 follows");
    expect_xy(d.p14, {-20, 5}, "p14 follows");
}

// An arc turned or mirrored alone carries the radius point tied at an angle on it to where that
// point went: left at its old angle it would point past the arc. A move or a scale keeps the angle.
TEST(AssocUpdate, ArcTurnedAloneCarriesItsRadiusPoint) {
    struct Case {
        const char* command;
        const char* params;
        Vec2 p15;
    };
    const double s30 = 3.0 * std::sin(brivok_geom::kPi / 6);
    const double c30 = 3.0 * std::cos(brivok_geom::kPi / 6);
    const Case cases[] = {
        {"rotate", R"({"base":[512000,4187000],"angle":120})", {512000 - c30, 4187000 + s30}},
        {"mirror", R"({"p1":[512000,4187000],"p2":[512000,4187010],"erase":true})", {512000 - c30, 4187000 + s30}},
        {"rotate", R"({"base":[512100,4187100],"angle":90})", {512200 - s30, 4187000 + c30}},
        {"scale", R"({"base":[512000,4187000],"factor":2})", {512000 + 2 * c30, 4187000 + 2 * s30}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.command) + " " + c.params);
        Session s = session();
        const Handle arc = handle_of(run(s, "arc", R"({"center":[512000,4187000],"radius":3,"start":0,"end":90})"));
        const std::string at = "[" + std::to_string(512000 + c30) + "," + std::to_string(4187000 + s30) + "]";
        const Handle dim = handle_of(run(s, "dimradius", "{\"handle\":\"" + arc.hex() + "\",\"at\":" + at + "}"));
        ASSERT_EQ(dimension(s, dim).assoc.size(), 2u);
        std::string params = c.params;
        params.insert(1, "\"handles\":[\"" + arc.hex() + "\"],");
        run(s, c.command, params);
        auto d = dimension(s, dim);
        ASSERT_EQ(d.assoc.size(), 2u);
        // The dimension was placed at a point written with six decimals.
        EXPECT_LT((d.p15.xy() - c.p15).len(), 1e-6) << "p15 where its point went";
        run(s, "move", "{\"handles\":[\"" + arc.hex() + R"("],"delta":[0,1]})");
        const auto moved = dimension(s, dim);
        expect_xy(moved.p15, d.p15.xy() + Vec2{0, 1}, "p15 follows");
    }
}

// An arc length measures counter-clockwise from its arc's start to its end: mirrored with its arc,
// alone, together or as a copy, it measures the mirrored arc, not the rest of its circle, and
// follows it after. Far from the origin, as survey drawings are.
TEST(AssocUpdate, MirroredArcKeepsItsArcLengthOnItsOwnArc) {
    struct Case {
        const char* what;
        bool with_dimension;
        bool copy;
    };
    const Case cases[] = {{"arc alone", false, false}, {"arc and dimension", true, false}, {"copies", true, true}};
    auto measured = [](const ent::Dimension& d) {
        const Vec2 a = (d.p13 - d.p15).xy();
        const Vec2 b = (d.p14 - d.p15).xy();
        return a.len() * brivok_geom::norm_angle(std::atan2(b.y, b.x) - std::atan2(a.y, a.x));
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Session s = session();
        const Handle arc = handle_of(run(s, "arc", R"({"center":[512000,4187000],"radius":3,"start":0,"end":90})"));
        const Handle dim = handle_of(run(s, "dimarc", "{\"handle\":\"" + arc.hex() + R"(","at":[512002.5,4187003]})"));
        ASSERT_EQ(dimension(s, dim).assoc.size(), 3u);
        std::string handles = "\"" + arc.hex() + "\"";
        if (c.with_dimension) handles += ",\"" + dim.hex() + "\"";
        run(s, "mirror", "{\"handles\":[" + handles + R"(],"p1":[512000,4187000],"p2":[512000,4187010],"erase":)" +
                             (c.copy ? "false" : "true") + "}");
        const auto dims = model_dims(s);
        ASSERT_EQ(dims.size(), c.copy ? 2u : 1u);
        const ent::Dimension& d = dims.back();
        EXPECT_NEAR(measured(d), 1.5 * brivok_geom::kPi, 1e-6);
        ASSERT_EQ(d.assoc.size(), 3u);
        expect_xy(d.p13, {512000, 4187003}, "p13 on the mirrored arc's start");
        expect_xy(d.p14, {511997, 4187000}, "p14 on its end");
        if (c.copy) continue;
        run(s, "move", "{\"handles\":[\"" + arc.hex() + R"("],"delta":[0,1]})");
        const auto followed = dimension(s, dim);
        expect_xy(followed.p13, {512000, 4187004}, "p13 follows");
        expect_xy(followed.p14, {511997, 4187001}, "p14 follows");
        EXPECT_NEAR(measured(followed), 1.5 * brivok_geom::kPi, 1e-6);
    }
}

// A block made of a line and its dimension keeps the tie inside it; each reference exploded gives
// a dimension tied to its own exploded line, turned with it. An associative array's source too.
TEST(AssocUpdate, ExplodedBlockPiecesKeepTheirTies) {
    LineDim t;
    run(t.s, "-block", R"({"name":"B","base":[0,0],"handles":[")" + t.line.hex() + R"(",")" + t.dim.hex() + R"("]})");
    for (const char* at : {R"([0,20])", R"([50,0])"}) {
        run(t.s, "insert", std::string(R"({"name":"B","rotation":90,"at":)") + at + "}");
    }
    run(t.s, "selectall", "{}");
    run(t.s, "explode", "{}");
    const auto dims = model_dims(t.s);
    ASSERT_EQ(dims.size(), 2u);
    std::vector<Handle> lines;
    for (const auto& e : model(t.s))
        if (e.kind.get_if<Type::Line>() != nullptr) lines.push_back(e.handle);
    ASSERT_EQ(lines.size(), 2u);
    for (std::size_t i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        ASSERT_EQ(dims[i].assoc.size(), 2u);
        EXPECT_EQ(dims[i].assoc[0].handle, lines[i]);
        EXPECT_EQ(dims[i].assoc[1].handle, lines[i]);
    }
    run(t.s, "move", "{\"handles\":[\"" + lines[1].hex() + R"("],"delta":[3,0]})");
    const auto moved = model_dims(t.s);
    expect_xy(moved[1].p13, dims[1].p13.xy() + Vec2{3, 0}, "the second follows its line");
    expect_xy(moved[0].p13, dims[0].p13.xy(), "the first stays");

    // So does an associative array's source block: each item exploded has its own tie.
    LineDim a;
    run(a.s, "selectall", "{}");
    run(a.s, "arrayrect", R"({"rows":1,"cols":3,"rowSpacing":20,"colSpacing":20,"associative":true})");
    run(a.s, "selectall", "{}");
    run(a.s, "explode", "{}");
    std::vector<Handle> items;
    for (const auto& e : model(a.s))
        if (e.kind.get_if<Type::Line>() != nullptr) items.push_back(e.handle);
    const auto tied = model_dims(a.s);
    ASSERT_EQ(tied.size(), 3u);
    ASSERT_EQ(items.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
        ASSERT_EQ(tied[i].assoc.size(), 2u);
        EXPECT_EQ(tied[i].assoc[0].handle, items[i]);
    }
}

TEST(AssocUpdate, WhatIsNotDue) {
    auto before = drawing_with({ent::Line{{0, 0, 0}, {10, 0, 0}}});
    const Handle line{0x100};
    ent::Dimension dim;
    dim.kind = ent::DimKind::linear(0);
    dim.p14 = Vec3{10, 0, 0};
    dim.defpt = Vec3{5, 3, 0};
    dim.assoc = {{"p13", line, ent::AssocSnap::of(Tag::Start)}, {"p14", line, ent::AssocSnap::of(Tag::End)}};
    const Handle h = *before->add(Space::model(), {}, dim);

    // A change of common properties alone.
    auto after = std::make_shared<Drawing>(*before);
    (void)after->modify_entity(line, [](ent::Entity& e) { e.common.layer = "Other"; });
    assoc::DrawingPtr now = after;
    EXPECT_EQ(assoc::update(now, *before), 0u);
    EXPECT_EQ(now.get(), after.get()) << "nothing copied";

    // Geometry that did not exist before the command.
    auto grown = std::make_shared<Drawing>(*before);
    ent::Dimension on_new = dim;
    on_new.assoc = {{"p13", Handle(0x500), ent::AssocSnap::of(Tag::Start)}};
    (void)grown->modify_entity(h, [&](ent::Entity& e) { e.kind = on_new; });
    (void)grown->add(Space::model(), {}, ent::Line{{1, 1, 0}, {2, 2, 0}});
    now = grown;
    EXPECT_EQ(assoc::update(now, *before), 0u);

    // The same drawing value: the hook returns at once.
    Session s = session();
    const auto current = *s.doc();
    assoc::after_command(s, current, (**s.state()).uid());
    EXPECT_EQ(*s.doc(), current);
}

TEST(AssocUpdate, RadiusAndOrdinateFollowers) {
    auto before = drawing_with({ent::Circle{{0, 0, 0}, 2}, ent::Point{{3, 4, 0}}});
    const Handle circle{0x100}, point{0x101};
    ent::Dimension radius;
    radius.kind = ent::DimKind::of(DTag::Radius);
    radius.p15 = Vec3{0, 2, 0};
    radius.p13 = Vec3{7, 7, 0};
    radius.textMid = Vec3{1, 1, 0};
    radius.assoc = assoc::reassociate(*before, Space::model(), radius);
    ASSERT_EQ(radius.assoc.size(), 2u);
    ent::Dimension ordinate;
    ordinate.kind = ent::DimKind::ordinate(true);
    ordinate.p13 = Vec3{3, 4, 0};
    ordinate.p14 = Vec3{3, 9, 0};
    ordinate.assoc = {{"p13", point, ent::AssocSnap::of(Tag::Start)}};
    const Handle r = *before->add(Space::model(), {}, radius);
    const Handle o = *before->add(Space::model(), {}, ordinate);

    auto moved = std::make_shared<Drawing>(*before);
    (void)moved->modify_entity(circle, [](ent::Entity& e) { e.kind = ent::Circle{{1, 1, 0}, 2}; });
    (void)moved->modify_entity(point, [](ent::Entity& e) { e.kind = ent::Point{{4, 5, 0}}; });
    assoc::DrawingPtr now = moved;
    EXPECT_EQ(assoc::update(now, *before), 2u);
    EXPECT_NE(now.get(), moved.get()) << "the shared drawing is copied before it changes";
    auto rd = dim_of(*now, r);
    expect_xy(rd.defpt, {1, 1}, "centre");
    expect_xy(rd.p15, {1, 3}, "on the circle");
    expect_xy(rd.p13, {8, 8}, "p13 moves with them");
    expect_xy(rd.textMid, {2, 2}, "textMid");
    auto od = dim_of(*now, o);
    expect_xy(od.p13, {4, 5}, "feature");
    expect_xy(od.p14, {4, 10}, "leader end");
    expect_xy(od.defpt, {0, 0}, "the origin stays");

    // A new radius moves only the point on the circle.
    auto grown = std::make_shared<Drawing>(*before);
    (void)grown->modify_entity(circle, [](ent::Entity& e) { e.kind = ent::Circle{{0, 0, 0}, 5}; });
    now = grown;
    EXPECT_EQ(assoc::update(now, *before), 1u);
    rd = dim_of(*now, r);
    expect_xy(rd.defpt, {0, 0}, "centre stays");
    expect_xy(rd.p15, {0, 5}, "same angle, new radius");
    expect_xy(rd.textMid, {1, 1}, "text stays");
}

TEST(AssocUpdate, DefPointNames) {
    ent::Dimension d;
    EXPECT_EQ(assoc::def_point_mut(d, "defpt"), &d.defpt);
    EXPECT_EQ(assoc::def_point_mut(d, "p16"), &d.p16);
    EXPECT_EQ(assoc::def_point_mut(d, "text"), nullptr);
    EXPECT_EQ(assoc::def_point_mut(d, "P13"), nullptr);
}

// An edit of the dimension alone (its marks, its text) leaves its points and ties exactly as they
// were: the ties still land on the points, so nothing was carried and nothing is read again.
TEST(AssocUpdate, EditOfTheDimensionAloneKeepsItsPointsExactly) {
    const char* edits[][2] = {
        {"diminspect", "{}"},
        {"dimbreak", R"({"mode":"manual","first":[1,1],"second":[1.5,1]})"},
        {"dimedit", R"({"mode":"new","text":"<> typ."})"},
        {"dimedit", R"({"mode":"rotate","angle":30})"},
        {"dimtedit.angle", R"({"angle":15})"},
    };
    for (const auto& [id, extra] : edits) {
        SCOPED_TRACE(id);
        Session s = session();
        const Handle circle = handle_of(run(s, "circle", R"({"center":[5,5],"radius":3})"));
        const Handle arc = handle_of(run(s, "arc", R"({"center":[-20,7],"radius":4,"start":10,"end":200})"));
        std::vector<Handle> dims = {
            handle_of(run(s, "dimdiameter", "{\"handle\":\"" + circle.hex() + R"(","at":[7,7]})")),
            handle_of(run(s, "dimradius", "{\"handle\":\"" + circle.hex() + R"(","at":[1,6]})")),
            handle_of(run(s, "dimdiameter", "{\"handle\":\"" + arc.hex() + R"(","at":[-23,9]})")),
        };
        for (const Handle d : dims) {
            const ent::Dimension was = dimension(s, d);
            ASSERT_EQ(was.assoc.size(), 2u);
            std::string params = extra;
            params.insert(1, "\"handles\":[\"" + d.hex() + "\"]" + (params.size() > 2 ? "," : ""));
            run(s, id, params);
            const ent::Dimension now = dimension(s, d);
            EXPECT_EQ(now.defpt, was.defpt);
            EXPECT_EQ(now.p13, was.p13);
            EXPECT_EQ(now.p14, was.p14);
            EXPECT_EQ(now.p15, was.p15);
            EXPECT_EQ(now.p16, was.p16);
            // The text point follows the edited text where that is drawn.
            expect_drawn_text(s, now, id);
            EXPECT_EQ(now.assoc, was.assoc);
        }
    }
}

// Far from the origin a small circle turned with its diameter dimension still carries it: the
// points stay where the turn put them, on the circle.
TEST(AssocUpdate, SmallCircleFarOutTurnedWithItsDimension) {
    Session s = session();
    const Handle circle = handle_of(run(s, "circle", R"({"center":[1000000,1000000],"radius":0.5})"));
    const Handle dim = handle_of(run(s, "dimdiameter", "{\"handle\":\"" + circle.hex() + R"(","at":[1000001,1000001]})"));
    const ent::Dimension was = dimension(s, dim);
    ASSERT_EQ(was.assoc.size(), 2u);
    run(s, "rotate", "{\"handles\":[\"" + circle.hex() + "\",\"" + dim.hex() + R"("],"base":[1000000,1000000],"angle":90})");
    const ent::Dimension now = dimension(s, dim);
    const auto turned = [](Vec3 p) { return Vec2{1000000 - (p.y - 1000000), 1000000 + (p.x - 1000000)}; };
    expect_xy(now.defpt, turned(was.defpt), "defpt");
    expect_xy(now.p15, turned(was.p15), "p15");
    ASSERT_EQ(now.assoc.size(), 2u);
    for (const auto& a : now.assoc) {
        const auto snapped = assoc::snap_point(**s.doc(), a);
        ASSERT_TRUE(snapped);
        ent::Dimension d = now;
        expect_xy(*assoc::def_point_mut(d, a.point), *snapped, a.point.c_str());
    }
}

// A dimension on one side of a small polyline, far out where the closeness tolerance spans the
// whole detail and at the origin, keeps its two points on the side's two ends through a move, a
// stretch of one end and a grip, each one undo step.
TEST(AssocUpdate, DimensionOnASmallDetailKeepsItsEnds) {
    struct Place {
        const char* what;
        Vec2 o;
        double size;
    };
    const Place places[] = {{"survey coordinates", {2512345.678, 5623456.789}, 0.5}, {"at the origin", {0, 0}, 1e-7}};
    auto xy = [](Vec2 v) { return Json::array({v.x, v.y}); };
    for (const auto& at : places) {
        SCOPED_TRACE(at.what);
        const double u = at.size;
        const Vec2 a = at.o, b = at.o + Vec2{u, 0}, e = at.o + Vec2{u, 0.6 * u};
        struct Edit {
            const char* id;
            Json params;
            Vec2 p13, p14;  // where the ends go
        };
        const Edit edits[] = {
            {"move", {{"handles", {"100"}}, {"delta", xy({u, 0})}}, b + Vec2{u, 0}, e + Vec2{u, 0}},
            {"stretch",
             {{"window", {xy(e - Vec2{0.1 * u, 0.1 * u}), xy(e + Vec2{0.1 * u, 0.1 * u})}}, {"delta", xy({0, 0.4 * u})}},
             b,
             e + Vec2{0, 0.4 * u}},
            {"grip.stretch", {{"handle", "100"}, {"index", 2}, {"to", xy(b - Vec2{0, 0.4 * u})}}, b - Vec2{0, 0.4 * u}, e},
        };
        for (const auto& edit : edits) {
            SCOPED_TRACE(edit.id);
            Session s = session();
            const Handle poly = handle_of(run(s, "pline", Json{{"vertices", {xy(a), xy(b), xy(e)}}}.dump()));
            ASSERT_EQ(poly.hex(), "100");
            const Handle dim = handle_of(
                run(s, "dimaligned", Json{{"p1", xy(b)}, {"p2", xy(e)}, {"at", xy(b + Vec2{0.4 * u, 0.3 * u})}}.dump()));
            const ent::Dimension was = dimension(s, dim);
            ASSERT_EQ(was.assoc,
                      (std::vector<ent::DimAssoc>{{"p13", poly, ent::AssocSnap::vertex(1)}, {"p14", poly, ent::AssocSnap::vertex(2)}}));
            const std::size_t depth = (**s.state()).undo_depth();
            run(s, edit.id, edit.params.dump());
            const ent::Dimension now = dimension(s, dim);
            EXPECT_NEAR(now.p13.x, edit.p13.x, u * 1e-6);
            EXPECT_NEAR(now.p13.y, edit.p13.y, u * 1e-6);
            EXPECT_NEAR(now.p14.x, edit.p14.x, u * 1e-6);
            EXPECT_NEAR(now.p14.y, edit.p14.y, u * 1e-6);
            EXPECT_EQ(now.assoc, was.assoc);
            EXPECT_EQ((**s.state()).undo_depth(), depth + 1);
            ASSERT_TRUE(s.undo());
            EXPECT_EQ(dimension(s, dim), was);
        }
        // Exploded, the far point goes to the end of the last piece and follows it; the near one
        // stays on the first piece's end.
        Session s = session();
        (void)run(s, "pline", Json{{"vertices", {xy(a), xy(b), xy(e)}}}.dump());
        const Handle dim =
            handle_of(run(s, "dimaligned", Json{{"p1", xy(b)}, {"p2", xy(e)}, {"at", xy(b + Vec2{0.4 * u, 0.3 * u})}}.dump()));
        run(s, "explode", R"({"handles":["100"]})");
        const ent::Dimension d = dimension(s, dim);
        ASSERT_EQ(d.assoc.size(), 2u);
        const ent::Entity piece = entity(s, d.assoc[1].handle);
        const auto side = piece.kind.get_if<Type::Line>();
        ASSERT_NE(side, nullptr);
        EXPECT_EQ(d.assoc[1].snap, ent::AssocSnap::of(Tag::End));
        EXPECT_EQ(side->a.xy(), b);
        run(s, "move", Json{{"handles", {d.assoc[1].handle.hex()}}, {"delta", xy({u, 0})}}.dump());
        const ent::Dimension now = dimension(s, dim);
        EXPECT_NEAR(now.p13.x, b.x, u * 1e-6);
        EXPECT_NEAR(now.p13.y, b.y, u * 1e-6);
        EXPECT_NEAR(now.p14.x, e.x + u, u * 1e-6);
        EXPECT_NEAR(now.p14.y, e.y, u * 1e-6);
    }
}
