// DIVIDE and MEASURE: markers along curves, block markers turned to the curve, the refusals and
// the typed face.
#include <cmath>

#include "doc/entity/insert.hpp"
#include "engine/tests/draw_support.hpp"
#include "engine/tests/kit.hpp"

using namespace brivok_engine;
using namespace brivok_engine::test::draw;
using brivok_geom::kPi;
using Type = ent::EntityKind::Type;

namespace {

std::vector<Vec2> marker_points(const Session& s, const Json& answer) {
    std::vector<Vec2> out;
    for (Handle h : answer_handles(answer)) {
        const ent::Entity e = entity(s, h);
        if (const auto* p = e.kind.get_if<Type::Point>()) out.push_back(p->p.xy());
        if (const auto* i = e.kind.get_if<Type::Insert>()) out.push_back(i->insert.xy());
    }
    return out;
}

constexpr double kMarkerTol = 1e-9;

Json with_handle(Handle h, const char* rest) {
    Json params = Json::parse(rest);
    params["handle"] = h.hex();
    return params;
}

// A block "MARK" holding one line.
void define_mark(Session& s, const std::string& name = "MARK") {
    auto& d = **s.doc_mut();
    auto b = std::make_shared<brivok_doc::tables::Block>(name);
    (void)b->entities.push(ent::Entity{*d.next_handle.take(), {}, ent::EntityKind(ent::Line{{0, 0, 0}, {1, 0, 0}})});
    d.blocks[name] = b;
}

}  // namespace

TEST(DivideMeasure, MarkersAlongCurves) {
    struct Case {
        const char* id;
        bool circle;
        const char* params;
        std::vector<Vec2> points;
    };
    const Case cases[] = {
        {"divide", false, R"({"segments":5})", {{2, 0}, {4, 0}, {6, 0}, {8, 0}}},
        {"divide", true, R"({"segments":4})", {{1, 0}, {0, 1}, {-1, 0}, {0, -1}}},
        {"measure", false, R"({"length":2.5})", {{2.5, 0}, {5, 0}, {7.5, 0}}},
        {"measure", false, R"({"length":3})", {{3, 0}, {6, 0}, {9, 0}}},
        {"measure", false, R"({"length":20})", {}},
        // Measured from the end nearer "from", in that order.
        {"measure", false, R"({"length":2.5,"from":[10,0]})", {{7.5, 0}, {5, 0}, {2.5, 0}}},
        // A closed curve ignores "from".
        {"measure", true, R"({"length":3.141592653589793,"from":[-1,0]})", {{-1, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.params);
        Session s = session();
        const Handle h =
            c.circle ? add_current(s, ent::Circle{{0, 0, 0}, 1}) : add_current(s, ent::Line{{0, 0, 0}, {10, 0, 0}});
        auto r = s.execute(c.id, with_handle(h, c.params));
        ASSERT_TRUE(r) << r.error().text();
        expect_near(marker_points(s, *r), c.points, kMarkerTol);
    }

    // 20,000 intervals are the most: 19,999 markers.
    Session s = session();
    const Handle unit = add_current(s, ent::Line{{0, 0, 0}, {1, 0, 0}});
    auto many = s.execute("measure", with_handle(unit, R"({"length":0.00005})"));
    ASSERT_TRUE(many) << many.error().text();
    EXPECT_EQ(many->at("handles").size(), 19999u);
    EXPECT_EQ(s.execute("measure", with_handle(unit, R"({"length":0.00004})")).error().text(),
              "invalid parameters for `measure`: length must be positive (and not tiny)");
}

// On an ellipse or a spline the markers lie on the curve itself, at its own arc length, not on
// the chords that stand for it (which put them 1e-3 off on an ellipse 20 long).
TEST(DivideMeasure, MarkersLieOnEllipsesAndSplines) {
    Session s = session();
    const Handle ellipse = add_current(s, ent::Ellipse{{0, 0, 0}, {10, 0, 0}, 0.3});
    auto r = s.execute("divide", with_handle(ellipse, R"({"segments":4})"));
    ASSERT_TRUE(r) << r.error().text();
    expect_near(marker_points(s, *r), {{10, 0}, {0, 3}, {-10, 0}, {0, -3}}, 1e-9);

    const brivok_geom::Spline curve = brivok_geom::Spline::from_control({{0, 0}, {2, 6}, {8, 6}, {10, 0}}, 3);
    const Handle spline = add_current(s, ent::EntityKind::of<Type::Spline>(curve));
    for (bool from_end : {false, true}) {
        SCOPED_TRACE(from_end);
        r = s.execute("measure", with_handle(spline, from_end ? R"({"length":2,"from":[10,0]})" : R"({"length":2})"));
        ASSERT_TRUE(r) << r.error().text();
        const auto points = marker_points(s, *r);
        ASSERT_FALSE(points.empty());
        const auto [t0, t1] = curve.domain();
        for (std::size_t k = 0; k < points.size(); ++k) {
            const double t = from_end ? curve.param_at_length(t1, -2.0 * static_cast<double>(k + 1))
                                      : curve.param_at_length(t0, 2.0 * static_cast<double>(k + 1));
            EXPECT_LT(points[k].dist(curve.eval(t)), 1e-9) << k;
        }
    }
}

// A 3D polyline is walked in plan; its markers lie on it, at its height over each plan point,
// points and block references alike.
TEST(DivideMeasure, MarkersLieOnA3dPolyline) {
    Session s = session();
    define_mark(s);
    const Handle level = add_current(s, ent::Polyline3d{{{0, 0, 5}, {4, 0, 5}, {4, 4, 5}}, false});
    const Handle sloped = add_current(s, ent::Polyline3d{{{0, 0, 0}, {3, 0, 4}, {3, 3, 4}}, true});
    struct Case {
        const char* id;
        Handle curve;
        const char* params;
        std::vector<Vec3> points;
    };
    const Case cases[] = {
        {"divide", level, R"({"segments":2})", {{4, 0, 5}}},
        {"measure", level, R"({"length":3,"block":"MARK"})", {{3, 0, 5}, {4, 2, 5}}},
        // A third of the plan length (3 + 3 + 3√2) on, and two thirds, on the closing piece
        // from (3, 3, 4) back down to the start.
        {"divide", sloped, R"({"segments":3})",
         {{0, 0, 0}, {3, std::sqrt(2.0) - 1, 4}, {1 + std::sqrt(2.0), 1 + std::sqrt(2.0), 4 - 4 * (2 - std::sqrt(2.0)) / 3}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.params);
        auto r = s.execute(c.id, with_handle(c.curve, c.params));
        ASSERT_TRUE(r) << r.error().text();
        const auto handles = answer_handles(*r);
        ASSERT_EQ(handles.size(), c.points.size());
        for (std::size_t k = 0; k < handles.size(); ++k) {
            const ent::Entity e = entity(s, handles[k]);
            Vec3 at;
            if (const auto* p = e.kind.get_if<Type::Point>()) at = p->p;
            if (const auto* i = e.kind.get_if<Type::Insert>()) at = i->insert;
            EXPECT_NEAR(at.x, c.points[k].x, 1e-9) << k;
            EXPECT_NEAR(at.y, c.points[k].y, 1e-9) << k;
            EXPECT_NEAR(at.z, c.points[k].z, 1e-9) << k;
        }
    }
}

TEST(DivideMeasure, BlockMarkersFollowTheCurve) {
    Session s = session();
    define_mark(s);
    const Handle circle = add_current(s, ent::Circle{{0, 0, 0}, 1});
    auto r = s.execute("divide", with_handle(circle, R"({"segments":4,"block":"mark"})"));
    ASSERT_TRUE(r) << r.error().text();
    const auto handles = answer_handles(*r);
    ASSERT_EQ(handles.size(), 4u);
    // At 90° on the counter-clockwise circle the travel points in −x.
    const ent::Entity marker = entity(s, handles[1]);
    const auto* top = marker.kind.get_if<Type::Insert>();
    ASSERT_NE(top, nullptr);
    EXPECT_EQ(top->block, "MARK");
    EXPECT_NEAR(top->rotation, kPi, 1e-9);

    auto flat = s.execute("divide", with_handle(circle, R"({"segments":4,"block":"MARK","align":false})"));
    ASSERT_TRUE(flat);
    EXPECT_EQ(entity(s, answer_handles(*flat)[1]).kind.get_if<Type::Insert>()->rotation, 0.0);
}

TEST(DivideMeasure, Refusals) {
    Session s = session();
    const Handle line = add_current(s, ent::Line{{0, 0, 0}, {10, 0, 0}});
    const Handle text = add_current(s, ent::Text{});
    define_mark(s, "PART|MARK");  // a block an xref brought
    struct Case {
        const char* id;
        Json params;
        const char* text;
    };
    const Case cases[] = {
        {"divide", Json::parse(R"({"segments":3})"), "invalid parameters for `divide`: `handle` is required"},
        {"divide", with_handle(line, R"({"segments":1})"), "invalid parameters for `divide`: segments must be 2..32767"},
        {"divide", with_handle(line, R"({"segments":32768})"),
         "invalid parameters for `divide`: segments must be 2..32767"},
        {"divide", with_handle(line, R"({"segments":2.5})"),
         "invalid parameters for `divide`: `segments` (2..32767) is required"},
        {"divide", with_handle(line, R"({"segments":"3"})"),
         "invalid parameters for `divide`: `segments` (2..32767) is required"},
        {"divide", with_handle(line, R"({"segments":3,"block":"nope"})"), "Block \"nope\" not found."},
        {"divide", with_handle(line, R"({"segments":3,"block":"part|mark"})"), "`PART|MARK` is an xref-dependent block"},
        {"measure", with_handle(line, R"({"length":3,"block":"PART|MARK"})"), "`PART|MARK` is an xref-dependent block"},
        {"divide", with_handle(text, R"({"segments":3})"), "Cannot divide/measure that object."},
        {"measure", with_handle(line, R"({})"), "invalid parameters for `measure`: `length` (number) is required"},
        {"measure", with_handle(line, R"({"length":-1})"),
         "invalid parameters for `measure`: length must be positive (and not tiny)"},
        {"measure", with_handle(Handle(0xFFFF), R"({"length":1})"), "no such object"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        auto r = s.execute(c.id, c.params);
        ASSERT_FALSE(r);
        EXPECT_EQ(r.error().text(), c.text);
    }
    EXPECT_EQ((*s.doc())->model.len(), 2u);
    EXPECT_TRUE(s.execute("divide", with_handle(line, R"({"segments":32767})")));
}

TEST(DivideMeasure, Typed) {
    Session s = session();
    add_current(s, ent::Line{{0, 0, 0}, {10, 0, 0}});
    ent::Text note;
    note.insert = {20, 20, 0};
    note.height = 1;
    note.value = "note";
    add_current(s, note);
    type(s, {"divide"});
    EXPECT_EQ(s.prompt_text(), "Select object to divide");
    type(s, {"5,5"});
    EXPECT_EQ(s.output().back(), "*Invalid selection*");
    type(s, {"20,20"});
    EXPECT_EQ(s.output().back(), "Cannot divide/measure that object.");
    type(s, {"3,0"});
    EXPECT_EQ(s.prompt_text(), "Enter the number of segments or [Block]");
    type(s, {"abc"});
    EXPECT_EQ(s.output().back(), "Requires a number.");
    type(s, {"3.5"});
    EXPECT_EQ(s.output().back(), "Requires an integer between 2 and 32767.");
    type(s, {"4"});
    EXPECT_FALSE(s.running_machine());
    EXPECT_EQ((*s.doc())->model.len(), 5u);
    EXPECT_EQ((**s.state()).undo_stack().back().label, "Divide");

    // MEASURE starts at the end nearer the pick; a block picked by name, not aligned.
    define_mark(s);
    define_mark(s, "PART|MARK");
    type(s, {"measure", "9,0", "b", "nope"});
    EXPECT_EQ(s.output().back(), "Block \"nope\" not found.");
    // An xref's block is refused at its name, which is asked again.
    type(s, {"part|mark"});
    EXPECT_EQ(s.output().back(), "`PART|MARK` is an xref-dependent block");
    EXPECT_EQ(s.prompt_text(), "Enter name of block to insert");
    type(s, {"mark"});
    EXPECT_EQ(s.prompt_text(), "Align block with object? [Yes/No] <Y>");
    type(s, {"no"});
    EXPECT_EQ(s.prompt_text(), "Specify length of segment");
    type(s, {"4"});
    std::vector<Vec2> placed;
    for (const auto& e : model(s)) {
        if (const auto* i = e.kind.get_if<Type::Insert>()) {
            placed.push_back(i->insert.xy());
            EXPECT_EQ(i->rotation, 0.0);
        }
    }
    expect_near(placed, {{6, 0}, {2, 0}}, kMarkerTol);
}

// A curve of a layout gets its markers in that layout, whatever space is current.
TEST(Divide, MarkersLieInTheSpaceOfTheirCurve) {
    for (const char* id : {"divide", "measure"}) {
        for (const char* rest : {R"({"segments":4,"length":3})", R"({"segments":4,"length":3,"block":"MARK"})"}) {
            Session s = session();
            define_mark(s);
            DocState& doc = **s.state();
            doc.layout = "Layout1";
            const Handle circle = add_current(s, ent::Circle{{0, 0, 0}, 2});
            doc.layout.reset();
            auto r = s.execute(id, with_handle(circle, rest));
            ASSERT_TRUE(r) << id << " " << r.error().text();
            const auto made = answer_handles(*r);
            ASSERT_FALSE(made.empty());
            for (Handle h : made) {
                EXPECT_EQ((*s.doc())->space_of(h), brivok_doc::Space::paper("Layout1")) << id << " " << rest;
            }
            EXPECT_TRUE(model(s).empty()) << id << " " << rest;
            ASSERT_TRUE(s.execute("undo", Json::object()));
            for (Handle h : made) EXPECT_FALSE((*s.doc())->space_of(h)) << id;
            EXPECT_EQ((*s.doc())->space_of(circle), brivok_doc::Space::paper("Layout1"));
        }
    }
}
