// DIMLINEAR, DIM and DIMALIGNED: the JSON faces, the shared placement (style, overrides,
// association, last dimension) and the machine at the command line.
#include "engine/cmd/dim/annotate.hpp"
#include "engine/cmd/dim/tests/dim_support.hpp"

using namespace brivok_engine;
using namespace brivok_engine::test::dim;
namespace annotate = brivok_engine::cmd::annotate;
using brivok_geom::kPi;
using DTag = ent::DimKind::Tag;

TEST(DimLinearJson, RotationFromTheLocation) {
    struct Case {
        const char* params;
        double rotation;
    };
    const Case cases[] = {
        // Beside the points in x and between them in y: the vertical distance.
        {R"({"p1":[0,0],"p2":[10,5],"at":[20,2]})", kPi / 2},
        {R"({"p1":[0,0],"p2":[10,5],"at":[-1,5]})", kPi / 2},
        // Above, inside the box of the points, on the segment: horizontal.
        {R"({"p1":[0,0],"p2":[10,5],"at":[5,20]})", 0},
        {R"({"p1":[0,0],"p2":[10,5],"at":[5,2]})", 0},
        {R"({"p1":[0,0],"p2":[10,0],"at":[5,0]})", 0},
        {R"({"p1":[0,0],"p2":[10,5],"at":[20,2],"rotation":30})", 30 * kPi / 180},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.params);
        Session s = session();
        // JSON degrees ignore the drawing's angle base and direction.
        (*s.doc_mut())->header.set_f64("ANGBASE", 1.0);
        (*s.doc_mut())->header.set_i64("ANGDIR", 1);
        for (const char* id : {"dimlinear", "dim"}) {
            const auto d = placed(s, id, c.params);
            ASSERT_EQ(d.kind.tag, DTag::Linear);
            EXPECT_NEAR(d.kind.rotation, c.rotation, 1e-12);
            EXPECT_EQ(d.text, "");
            EXPECT_FALSE(d.userTextPos);
            expect_drawn_text(s, d, id);
        }
    }
    Session s = session();
    const auto d = placed(s, "dimlinear", R"({"p1":[0,0],"p2":[10,5],"at":[20,2],"text":"<> max"})");
    expect_xy(d.defpt, {20, 2}, "defpt");
    expect_xy(d.p13, {0, 0}, "p13");
    expect_xy(d.p14, {10, 5}, "p14");
    EXPECT_EQ(d.text, "<> max");
    EXPECT_EQ(d.style, "Standard");
    EXPECT_EQ((**s.state()).undo_stack().back().label, "Linear");
    const auto a = placed(s, "dimaligned", R"({"p1":[0,0],"p2":[10,5],"at":[3,8]})");
    EXPECT_EQ(a.kind.tag, DTag::Aligned);
    expect_xy(a.defpt, {3, 8}, "aligned defpt");
    EXPECT_EQ((**s.state()).undo_stack().back().label, "Aligned");
}

TEST(DimLinearJson, ObjectForm) {
    Session s = session();
    const Handle circle = *s.add_entity(ent::Circle{{5, 5, 0}, 2});
    const Handle arc = *s.add_entity(ent::Arc{{0, 0, 0}, 5, 0, kPi / 2});
    const Handle text = *s.add_entity(text_at(0, 0));
    auto c = placed(s, "dimlinear", R"({"object":")" + circle.hex() + R"(","at":[5,10]})");
    expect_xy(c.p13, {3, 5}, "circle p13");
    expect_xy(c.p14, {7, 5}, "circle p14");
    auto a = placed(s, "dimlinear", R"({"object":)" + std::to_string(arc.value()) + R"(,"at":[9,9],"rotation":0})");
    expect_xy(a.p13, {5, 0}, "arc chord start");
    expect_xy(a.p14, {0, 5}, "arc chord end");
    // The arc's ends are snap points of the arc: the object form binds through them.
    ASSERT_EQ(a.assoc.size(), 2u);
    EXPECT_EQ(a.assoc[0].handle, arc);
    const std::string bad = "invalid parameters for `dimlinear`: ";
    EXPECT_EQ(refusal(s, "dimlinear", R"({"object":")" + text.hex() + R"(","at":[0,0]})"),
              bad + "`object` must be a line, arc, circle or polyline segment");
    EXPECT_EQ(refusal(s, "dimlinear", R"({"object":"FFFF","at":[0,0]})"),
              bad + "`object` must be a line, arc, circle or polyline segment");
    // An unreadable object is refused as one of the wrong kind; so is a rotation that is no number.
    EXPECT_EQ(refusal(s, "dimlinear", R"({"object":"zz","at":[0,0]})"),
              bad + "`object` must be a line, arc, circle or polyline segment");
    for (const char* id : {"dimlinear", "dim"}) {
        EXPECT_EQ(refusal(s, id, R"({"p1":[0,0],"p2":[10,5],"at":[20,2],"rotation":"30"})"),
                  bad + "`rotation` (degrees) is required");
    }
    EXPECT_EQ(refusal(s, "dimlinear", R"({"object":")" + circle.hex() + R"("})"), bad + "`at` ([x, y]) is required");
}

TEST(DimLinearJson, Refusals) {
    const std::tuple<const char*, const char*, const char*> cases[] = {
        {"dimlinear", R"({})", "invalid parameters for `dimlinear`: `p1` ([x, y]) is required"},
        {"dimlinear", R"({"p1":[0,0],"at":[1,1]})", "invalid parameters for `dimlinear`: `p2` ([x, y]) is required"},
        {"dim", R"({"p1":[0,0],"p2":[1,1]})", "invalid parameters for `dimlinear`: `at` ([x, y]) is required"},
        {"dimlinear", R"({"p1":[0,0],"p2":[1,1],"at":[1e13,0]})",
         "invalid parameters for `dimlinear`: `at` must be at most 1e12 in x and y"},
        {"dimaligned", R"({"p2":[0,0],"at":[1,1]})", "invalid parameters for `dimaligned`: `p1` ([x, y]) is required"},
        {"dimaligned", R"({"p1":[0,0],"p2":"x","at":[1,1]})",
         "invalid parameters for `dimaligned`: `p2` ([x, y]) is required"},
    };
    for (const auto& [id, params, text] : cases) {
        Session s = session();
        EXPECT_EQ(refusal(s, id, params), text);
        EXPECT_FALSE(annotate::last_dim(s)) << "a failed placement leaves the last dimension alone";
    }
}

TEST(DimPlacement, AssociationFollowsDimassoc) {
    struct Case {
        std::optional<brivok_doc::header::HVal> dimassoc;
        std::size_t associations;
    };
    using HVal = brivok_doc::header::HVal;
    const Case cases[] = {
        {std::nullopt, 2}, {HVal::integer(0), 0}, {HVal::integer(1), 2},
        {HVal::integer(2), 2}, {HVal::text(" 0 "), 0}, {HVal::text("on"), 2},
    };
    for (const Case& c : cases) {
        Session s = session();
        const Handle line = add_line(s, 0, 0, 10, 0);
        if (c.dimassoc) (*s.doc_mut())->header.set("DIMASSOC", *c.dimassoc);
        const auto d = placed(s, "dimlinear", R"({"p1":[0,0],"p2":[10,0],"at":[5,3]})");
        ASSERT_EQ(d.assoc.size(), c.associations);
        if (c.associations == 2) {
            EXPECT_EQ(d.assoc[0], (ent::DimAssoc{"p13", line, ent::AssocSnap::of(ent::AssocSnap::Tag::Start)}));
            EXPECT_EQ(d.assoc[1], (ent::DimAssoc{"p14", line, ent::AssocSnap::of(ent::AssocSnap::Tag::End)}));
        }
    }
}

TEST(DimPlacement, StyleOverridesAndLastDimension) {
    Session s = session();
    EXPECT_FALSE(annotate::last_dim(s));
    (*s.doc_mut())->header.set_str("DIMSTYLE", "Metric");
    const Json first = run(s, "dimlinear", R"({"p1":[0,0],"p2":[1,0],"at":[0,1]})");
    EXPECT_EQ(dimension(s, handle_of(first)).style, "Metric");
    EXPECT_EQ(annotate::last_dim(s), handle_of(first));
    (*s.doc_mut())->header.vars.erase("DIMSTYLE");
    (*s.doc_mut())->header.set_f64("DIMSCALE", 2.0);
    const auto d = placed(s, "dimaligned", R"({"p1":[0,0],"p2":[1,0],"at":[0,1]})");
    EXPECT_EQ(d.style, "Standard");
    EXPECT_EQ(brivok_doc::json::dump(d.overrides.value()), R"({"scale":2.0})");
    EXPECT_NE(annotate::last_dim(s), handle_of(first));
}

TEST(DimPlacement, ObjectLookups) {
    Session s = session();
    const Handle circle = *s.add_entity(ent::Circle{{5, 5, 0}, 2});
    const Handle arc = *s.add_entity(ent::Arc{{1, 1, 0}, -2, -kPi / 2, 7 * kPi});
    const Handle text = *s.add_entity(text_at(0, 0));
    ent::LwPolyline square;
    for (Vec2 p : {Vec2(0, 0), Vec2(10, 0), Vec2(10, 10), Vec2(0, 10)}) square.vertices.push_back({p});
    square.closed = true;
    const Handle pline = *s.add_entity(square);
    EXPECT_EQ(annotate::object_extent(s, circle), (std::pair{Vec2(3, 5), Vec2(7, 5)}));
    // A polyline picked on its second segment measures that one; by handle alone, its first.
    EXPECT_EQ(annotate::object_extent(s, pline, Vec2(10.5, 5)), (std::pair{Vec2(10, 0), Vec2(10, 10)}));
    EXPECT_EQ(annotate::object_extent(s, pline), (std::pair{Vec2(0, 0), Vec2(10, 0)}));
    EXPECT_FALSE(annotate::object_extent(s, text));
    EXPECT_FALSE(annotate::segment_at(s, circle, {0, 0}));
    // The closing piece of a closed polyline is one of its segments.
    auto closing = annotate::segment_at(s, pline, {-0.5, 4});
    ASSERT_TRUE(closing);
    EXPECT_EQ(*closing, brivok_geom::Segment::line({0, 10}, {0, 0}));
    // An arc as a counter-clockwise piece of |radius| with angles in [0, 2π).
    auto piece = annotate::segment_at(s, arc, {0, 0});
    ASSERT_TRUE(piece && piece->as_arc());
    EXPECT_NEAR(piece->as_arc()->arc.radius, 2, 1e-12);
    EXPECT_NEAR(piece->as_arc()->arc.start, 3 * kPi / 2, 1e-12);
    EXPECT_NEAR(piece->as_arc()->arc.end, kPi, 1e-12);
    EXPECT_EQ(annotate::circle_of(s, arc), (std::pair{Vec2(1, 1), -2.0}));
    EXPECT_FALSE(annotate::circle_of(s, text));
}

TEST(DimLinearTyped, PointsThenLocation) {
    Session s = session();
    type(s, {"dimlinear"});
    EXPECT_EQ(s.prompt_text(), "Specify first extension line origin <select object>");
    type(s, {"0,0", "10,5"});
    EXPECT_EQ(s.prompt_text(), "Specify dimension line location [Mtext/Text/Angle/Horizontal/Vertical/Rotated]");
    type(s, {"20,2"});
    EXPECT_EQ(s.output().back(), "Dimension text = 5.0000");
    const auto dims = model_dims(s);
    ASSERT_EQ(dims.size(), 1u);
    EXPECT_NEAR(dims[0].kind.rotation, kPi / 2, 1e-12);
    EXPECT_EQ((**s.state()).undo_stack().size(), 1u);
    // The aligned form echoes too, and Enter after one point cancels with nothing made.
    type(s, {"dimaligned", "0,0", "3,4", "9,9"});
    EXPECT_EQ(s.output().back(), "Dimension text = 5.0000");
    type(s, {"dim", "0,0", ""});
    EXPECT_EQ(s.output().back(), "*Cancel*");
    EXPECT_EQ(model_dims(s).size(), 2u);
}

TEST(DimLinearTyped, EchoShowsTheTextAsDrawn) {
    // Variables set away from the style go into the dimension's overrides; the echo shows what
    // the drawing draws, not the bare style's text.
    Session s = session();
    (*s.doc_mut())->header.set_i64("DIMDEC", 2);
    (*s.doc_mut())->header.set_f64("DIMLFAC", 10.0);
    type(s, {"dimlinear", "0,0", "10,5", "20,2"});
    EXPECT_EQ(s.output().back(), "Dimension text = 50.00");
    const auto dims = model_dims(s);
    ASSERT_EQ(dims.size(), 1u);
    EXPECT_EQ(brivok_render::dimension_in(**s.doc(), dims[0]).plain_text, "50.00");
}

TEST(DimLinearTyped, EchoKeepsAFractionApartFromItsWholeNumber) {
    // The drawn text stacks the fraction right after the whole number; the echo reads as it shows.
    struct Case {
        const char* name;
        std::int64_t unit;
        bool tolerance;
        const char* echo;
    };
    const Case cases[] = {
        {"fractional", 5, false, "Dimension text = 10 1/2"},
        {"architectural", 4, false, "Dimension text = 10 1/2\""},
        {"fractional with deviations", 5, true, "Dimension text = 10 1/2 +1/8/-1/4"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Session s = session();
        (*s.doc_mut())->header.set_i64("DIMLUNIT", c.unit);
        if (c.tolerance) {
            (*s.doc_mut())->header.set_i64("DIMTOL", 1);
            (*s.doc_mut())->header.set_f64("DIMTP", 0.125);
            (*s.doc_mut())->header.set_f64("DIMTM", 0.25);
        }
        type(s, {"dimlinear", "0,0", "10.5,0", "5,-3"});
        EXPECT_EQ(s.output().back(), c.echo);
    }
}

TEST(DimLinearTyped, ObjectMode) {
    Session s = session();
    add_line(s, 0, 0, 10, 0);
    (void)s.add_entity(text_at(0, 5));
    type(s, {"dimlinear", ""});
    EXPECT_EQ(s.prompt_text(), "Select object to dimension");
    type(s, {"", "50,50"});
    EXPECT_EQ(s.output().back(), "*Invalid selection*");
    type(s, {"0,5"});
    EXPECT_EQ(s.output().back(), "Object cannot be dimensioned this way.");
    EXPECT_EQ(s.prompt_text(), "Select object to dimension");
    type(s, {"5,0", "5,-3"});
    const auto dims = model_dims(s);
    ASSERT_EQ(dims.size(), 1u);
    expect_xy(dims[0].p13, {0, 0}, "p13");
    expect_xy(dims[0].p14, {10, 0}, "p14");
    EXPECT_EQ(dims[0].assoc.size(), 2u);
}

TEST(DimLinearTyped, KeywordsAndSubPrompts) {
    Session s = session();
    type(s, {"dimlinear", "0,0", "10,5", "Vertical"});
    EXPECT_EQ(s.prompt_text(), "Specify dimension line location [Mtext/Text/Angle]");
    type(s, {"T"});
    EXPECT_EQ(s.prompt_text(), "Enter dimension text (<> = measurement)");
    type(s, {"<> mm", "A"});
    EXPECT_EQ(s.prompt_text(), "Specify angle of dimension text");
    type(s, {"abc"});
    EXPECT_EQ(s.output().back(), "Requires a valid angle.");
    EXPECT_EQ(s.prompt_text(), "Specify angle of dimension text");
    type(s, {"45", "5,20"});
    auto dims = model_dims(s);
    ASSERT_EQ(dims.size(), 1u);
    EXPECT_NEAR(dims[0].kind.rotation, kPi / 2, 1e-12) << "Vertical holds above the points too";
    EXPECT_EQ(dims[0].text, "<> mm");
    EXPECT_NEAR(dims[0].textRotation, kPi / 4, 1e-12);
    EXPECT_EQ(s.output().back(), "Dimension text = 5.0000 mm");

    type(s, {"dimlinear", "0,0", "10,5", "R"});
    EXPECT_EQ(s.prompt_text(), "Specify angle of dimension line");
    type(s, {"north"});
    EXPECT_EQ(s.output().back(), "Requires a valid angle.");
    EXPECT_EQ(s.prompt_text(), "Specify angle of dimension line");
    type(s, {"30", "T", "", "20,2"});
    dims = model_dims(s);
    ASSERT_EQ(dims.size(), 2u);
    EXPECT_NEAR(dims[1].kind.rotation, kPi / 6, 1e-12);
    EXPECT_EQ(dims[1].text, "") << "Enter at the text prompt keeps the text given before";
}
