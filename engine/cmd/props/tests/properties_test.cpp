// PROPERTIES and `properties.set`: the listing, the checks made before anything changes, and the
// per-kind edits.
#include <numbers>

#include "doc/patterns.hpp"

#include "engine/cmd/props/tests/support.hpp"

using namespace brivok_engine;
using namespace brivok_engine::test::props;
using Type = ent::EntityKind::Type;

namespace {

constexpr double kPi = std::numbers::pi;

}  // namespace

TEST(Properties, ListsObjectsOrTheCurrentSettings) {
    Session s = session();
    const Handle c = add(s, ent::Circle{{0, 0, 0}, 1});
    const Json got = *run(s, "properties", on(c));
    EXPECT_EQ(got.at("count"), 1);
    const Json& rec = got.at("objects").at(0);
    EXPECT_EQ(rec.at("diameter"), 2.0);
    EXPECT_EQ(rec.at("circumference"), 6.283185307179586);
    EXPECT_EQ(rec.at("area"), 3.141592653589793);
    EXPECT_FALSE(rec.contains("length"));
    EXPECT_EQ(answer(s, "properties", R"({"handles":["FFFFF"]})"), R"({"count":0,"objects":[]})");

    auto& h = (*s.doc_mut())->header;
    h.set_i64("CECOLOR", 0);
    h.set_i64("CELWEIGHT", 65536 - 3);  // read as a signed 16-bit number: Default
    h.set_str("TEXTSIZE", " 2.5 ");
    h.set("CELTSCALE", brivok_doc::header::HVal::point({1, 2, 3}));
    const Json settings = *run(s, "properties", R"({"handles":[]})");
    EXPECT_EQ(settings.at("selection"), "No selection");
    EXPECT_EQ(settings.at("color"), "ByBlock");
    EXPECT_EQ(settings.at("lineweight"), "Default");
    EXPECT_EQ(settings.at("textHeight"), 2.5);
    EXPECT_EQ(settings.at("linetypeScale"), 1.0);
    EXPECT_EQ(settings.at("layer"), "0");
}

// Every refusal comes before any change: a layer the command would create does not stay.
TEST(PropertiesSet, RefusalsLeaveTheDrawingAsItWas) {
    Session s = session();
    const Handle l = add(s, ent::Line{{0, 0, 0}, {3, 4, 0}});
    const struct {
        std::string params;
        std::string message;
    } cases[] = {
        {R"({"handles":[]})", "nothing selected"},
        {on(l, R"("color":1.5)"), "bad colour"},
        {on(l, R"("color":40000)"), "bad colour"},
        {on(l, R"("color":"purple-ish")"), "bad colour"},
        {on(l, R"("transparency":90.4)"), "transparency must be ByLayer, ByBlock or a percentage from 0 to 90"},
        {on(l, R"("transparency":-1)"), "transparency must be ByLayer, ByBlock or a percentage from 0 to 90"},
        {on(l, R"("lineweight":"thick")"), "bad lineweight"},
        {on(l, R"("layer":"New","linetype":"NOPE")"), "linetype `NOPE` is not loaded"},
        {on(l, R"("layer":"New","dimStyle":"nope")"), "dimension style `nope` not found"},
        {on(l, R"("layer":"a|b")"), "invalid layer name"},
        {on(l, R"("layer":"   ")"), "invalid layer name"},
        // A value of the wrong kind or sign is refused, whether or not the object has the field.
        {on(l, R"("layer":"New","ltscale":0)"), "`ltscale` must be positive"},
        {on(l, R"("layer":"New","visible":"no")"), "`visible` (true/false) is required"},
        {on(l, R"("layer":7)"), "`layer` (text) is required"},
        {on(l, R"("layer":"New","radius":-1)"), "`radius` must be positive"},
        {on(l, R"("layer":"New","height":-1)"), "`height` must be positive"},
        {on(l, R"("layer":"New","width":-1)"), "`width` must be zero or positive"},
        {on(l, R"("layer":"New","center":"middle")"), "`center` ([x, y]) is required"},
        {on(l, R"("layer":"New","angle":"45")"), "`angle` (number) is required"},
        {on(l, R"("layer":"New","length":1e15)"), "`length` must be less than 1e15"},
        {on(l, R"("layer":"New","scale":0)"), "`scale` must be a number other than 0"},
        // A size whose radius rounds to 0 would leave a circle of no size.
        {on(l, R"("layer":"New","diameter":5e-324)"), "`diameter` must be large enough to give a radius above 0"},
        {on(l, R"("layer":"New","circumference":5e-324)"),
         "`circumference` must be large enough to give a radius above 0"},
    };
    const auto before = *s.doc();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.params);
        EXPECT_EQ(answer(s, "properties.set", c.params), "invalid parameters for `properties.set`: " + c.message);
        EXPECT_EQ(*s.doc(), before);
    }
    // A handle that names nothing fails after the earlier targets were edited: they go back.
    EXPECT_EQ(answer(s, "properties.set", R"({"handles":[")" + l.hex() + R"(","FFFFF"],"color":1})"),
              "no such entity Handle(1048575)");
    EXPECT_EQ(*s.doc(), before);
}

TEST(PropertiesSet, CommonProperties) {
    Session s = session();
    const Handle a = add(s, ent::Line{{0, 0, 0}, {1, 0, 0}});
    const Handle b = add(s, ent::Circle{{0, 0, 0}, 1});
    const struct {
        std::string rest;
        std::string key;  // in the property record
        Json want;
    } cases[] = {
        {R"("color":256)", "color", "ByLayer"},
        {R"("color":300)", "color", "ByLayer"},
        {R"("color":-5)", "color", "ByLayer"},
        {R"("color":0)", "color", "ByBlock"},
        {R"("color":"7")", "color", "White"},
        {R"("color":"255,0,0")", "color", "255,0,0"},
        {R"("transparency":" 45 %% ")", "transparency", 45},
        {R"("transparency":45.6)", "transparency", 46},
        {R"("transparency":"byblock")", "transparency", "ByBlock"},
        {R"("lineweight":"0.25 mm")", "lineweight", "0.25 mm"},
        {R"("lineweight":0.27)", "lineweight", "0.25 mm"},
        {R"("linetype":"bylayer")", "linetype", "bylayer"},
        {R"("linetype":"continuous")", "linetype", "Continuous"},
        {R"("ltscale":2.5)", "ltscale", 2.5},
        {R"("visible":false)", "visible", false},
        {R"("layer":"  Walls ")", "layer", "Walls"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rest);
        const std::string params = R"({"handles":[")" + a.hex() + R"(",")" + b.hex() + R"("],)" + c.rest + "}";
        ASSERT_TRUE(run(s, "properties.set", params));
        const Json got = *run(s, "properties", R"({"handles":[")" + a.hex() + R"(",")" + b.hex() + R"("]})");
        EXPECT_EQ(got.at("objects").at(0).at(c.key), c.want);
        EXPECT_EQ(got.at("objects").at(1).at(c.key), c.want);
    }
    ASSERT_NE((*s.doc())->layer("Walls"), nullptr);
    EXPECT_EQ((*s.doc())->layer("Walls")->name, "Walls");
}

TEST(PropertiesSet, LineCircleArcGeometry) {
    Session s = session();
    const struct {
        std::string rest;
        Vec3 end;
    } lines[] = {
        {R"("length":10)", {6, 8, 0}},
        {R"("angle":90)", {0, 5, 0}},
        {R"("start":[1,1],"length":5,"angle":0)", {6, 1, 0}},
        {R"("radius":7)", {3, 4, 0}},
    };
    for (const auto& c : lines) {
        SCOPED_TRACE(c.rest);
        const Handle l = add(s, ent::Line{{0, 0, 0}, {3, 4, 0}});
        ASSERT_TRUE(run(s, "properties.set", on(l, c.rest)));
        // Exact: a quarter turn lands on the axis itself.
        EXPECT_EQ(kind_of<Type::Line>(s, l).b, c.end);
    }

    const struct {
        std::string rest;
        double radius;
    } circles[] = {
        {R"("diameter":10,"radius":3)", 5},
        {R"("circumference":6.283185307179586)", 1},
        {R"("area":12.566370614359172)", 2},
    };
    for (const auto& c : circles) {
        SCOPED_TRACE(c.rest);
        const Handle h = add(s, ent::Circle{{0, 0, 0}, 2});
        ASSERT_TRUE(run(s, "properties.set", on(h, c.rest)));
        EXPECT_NEAR(kind_of<Type::Circle>(s, h).radius, c.radius, 1e-12);
    }

    const Handle arc = add(s, ent::Arc{{0, 0, 0}, 1, 0, 1});
    ASSERT_TRUE(run(s, "properties.set", on(arc, R"("startAngle":-90,"endAngle":360)")));
    EXPECT_NEAR(kind_of<Type::Arc>(s, arc).start, 1.5 * kPi, 1e-12);
    EXPECT_EQ(kind_of<Type::Arc>(s, arc).end, 0.0);
}

TEST(PropertiesSet, TextPolylineAndHatch) {
    Session s = session();
    ent::Text centred;
    centred.insert = {0, 0, 0};
    centred.alignPt = Vec3{5, 0, 0};
    centred.halign = ent::HAlign::Center;
    const Handle t = add(s, centred);
    ASSERT_TRUE(run(s, "properties.set", on(t, R"("position":[10,10],"rotation":90)")));
    const auto text = kind_of<Type::Text>(s, t);
    EXPECT_EQ(*text.alignPt, (Vec3{10, 10, 0}));
    EXPECT_EQ(text.insert, (Vec3{5, 10, 0}));
    EXPECT_NEAR(text.rotation, kPi / 2, 1e-15);
    EXPECT_EQ(text.height, 0.0);
    // A turn given below zero or past a whole turn is kept as the direction within one turn.
    ASSERT_TRUE(run(s, "properties.set", on(t, R"("rotation":-90)")));
    EXPECT_DOUBLE_EQ(kind_of<Type::Text>(s, t).rotation, 270 * kPi / 180);
    ent::MText note;
    const Handle turned_note = add(s, note);
    ASSERT_TRUE(run(s, "properties.set", on(turned_note, R"("rotation":720.5)")));
    EXPECT_NEAR(kind_of<Type::MText>(s, turned_note).rotation, 0.5 * kPi / 180, 1e-15);

    // A text between two points turns its second point about its first: it is drawn along them.
    for (const ent::HAlign two_point : {ent::HAlign::Aligned, ent::HAlign::Fit}) {
        ent::Text along;
        along.insert = {1, 2, 0};
        along.alignPt = Vec3{4, 6, 0};
        along.halign = two_point;
        const Handle a = add(s, along);
        ASSERT_TRUE(run(s, "properties.set", on(a, R"("rotation":90)")));
        const auto turned = kind_of<Type::Text>(s, a);
        EXPECT_EQ(turned.insert, (Vec3{1, 2, 0}));
        EXPECT_NEAR(turned.alignPt->x, 1.0, 1e-12);
        EXPECT_NEAR(turned.alignPt->y, 7.0, 1e-12);
        EXPECT_NEAR(turned.rotation, kPi / 2, 1e-15);
    }

    ASSERT_TRUE(run(s, "properties.set", on(t, R"("annotative":true)")));
    EXPECT_EQ(run(s, "properties", on(t))->at("objects").at(0).at("annotativeScales"), Json::parse(R"(["1:1"])"));

    const Handle m = add(s, ent::MText{});
    ASSERT_TRUE(run(s, "properties.set", on(m, R"("text":"a\nb")")));
    EXPECT_EQ(kind_of<Type::MText>(s, m).contents, "a\\Pb");
    ASSERT_TRUE(run(s, "properties.set", on(m, R"("text":"a\r\nb\rc")")));
    EXPECT_EQ(kind_of<Type::MText>(s, m).contents, "a\\Pb\\Pc");
    // A single-line text keeps its line breaks and says that a file saves them as spaces; a
    // multiline text keeps them as paragraphs, unsaid.
    const std::string both = R"({"handles":[")" + t.hex() + R"(",")" + m.hex() + R"("],"text":"x\ny"})";
    const Json said = *run(s, "properties.set", both);
    EXPECT_EQ(said.at("message"),
              "A single-line text holds no line breaks: they are saved as spaces (multiline text keeps them).");
    EXPECT_EQ(kind_of<Type::Text>(s, t).value, "x\ny");
    EXPECT_FALSE(run(s, "properties.set", on(m, R"("text":"p\nq")"))->contains("message"));

    const Handle p = add(s, ent::LwPolyline{{{{0, 0}, 0, 0, 0}, {{1, 0}, 0, 0, 0}}, false, 0.5});
    ASSERT_TRUE(run(s, "properties.set", on(p, R"("closed":true)")));
    EXPECT_EQ(kind_of<Type::LwPolyline>(s, p).const_width, 0.5);
    EXPECT_TRUE(kind_of<Type::LwPolyline>(s, p).closed);
    // A width for the whole polyline replaces its tapers, which would otherwise win in a file.
    for (const double width : {0.25, 0.0}) {
        const Handle tapered = add(s, ent::LwPolyline{{{{0, 0}, 0, 1, 2}, {{1, 0}, 0, 3, 4}}, false, 0});
        ASSERT_TRUE(run(s, "properties.set", on(tapered, fmt::format(R"("width":{})", width))));
        const auto& got = kind_of<Type::LwPolyline>(s, tapered);
        EXPECT_EQ(got.const_width, width);
        for (const auto& v : got.vertices) EXPECT_EQ(v.start_width + v.end_width, 0.0);
    }

    ent::Hatch hatch;
    hatch.pattern = "ANGLE";
    hatch.gradient = ent::Gradient{};
    const Handle h = add(s, hatch);
    ASSERT_TRUE(run(s, "properties.set", on(h, R"("pattern":"solid")")));
    EXPECT_EQ(kind_of<Type::Hatch>(s, h).pattern, "SOLID");
    EXPECT_TRUE(kind_of<Type::Hatch>(s, h).solid);
    EXPECT_TRUE(kind_of<Type::Hatch>(s, h).gradient.has_value());
    ASSERT_TRUE(run(s, "properties.set", on(h, R"("pattern":"net","angle":45)")));
    EXPECT_EQ(kind_of<Type::Hatch>(s, h).pattern, "NET");
    EXPECT_FALSE(kind_of<Type::Hatch>(s, h).solid);
    EXPECT_FALSE(kind_of<Type::Hatch>(s, h).gradient.has_value());
    EXPECT_NEAR(kind_of<Type::Hatch>(s, h).angle, kPi / 4, 1e-15);

    // A pattern no hatch can be drawn with is refused; the one a hatch carries is its own.
    const auto before = *s.doc();
    EXPECT_EQ(answer(s, "properties.set", on(h, R"("pattern":"nosuch")")),
              "invalid parameters for `properties.set`: unknown pattern nosuch");
    EXPECT_EQ(*s.doc(), before);
    ent::Hatch custom;
    custom.pattern = "CUSTOM";
    custom.patternLines = {brivok_doc::library::pl(45, 0, 0, 0, 1, {})};
    const Handle c = add(s, custom);
    ASSERT_TRUE(run(s, "properties.set", on(c, R"("pattern":"custom","scale":2)")));
    EXPECT_EQ(kind_of<Type::Hatch>(s, c).patternLines.size(), 1U);
    EXPECT_EQ(kind_of<Type::Hatch>(s, c).scale, 2.0);
    EXPECT_EQ(answer(s, "properties.set", R"({"handles":[")" + c.hex() + R"(",")" + h.hex() + R"("],"pattern":"custom"})"),
              "invalid parameters for `properties.set`: unknown pattern custom");
}

// Attributes follow a new rotation or scale of their reference, mirrored and unequal scales
// included.
TEST(PropertiesSet, BlockReferenceCarriesItsAttributes) {
    const struct {
        std::string rest;
        Vec3 scale;        // of the reference before
        Vec3 attribute;    // where the attribute lands
        Vec3 want_scale;
    } cases[] = {
        {R"("scale":-2)", {1, 1, 1}, {-2, -4, 0}, {-2, -2, -2}},
        {R"("scale":3)", {1, 2, 1}, {3, 3, 0}, {3, 3, 3}},
        {R"("rotation":90)", {1, 1, 1}, {-2, 1, 0}, {1, 1, 1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rest);
        Session s = session();
        ent::Insert r;
        r.insert = {10, 10, 0};
        r.scale = c.scale;
        ent::Attrib a;
        a.text.insert = {11, 12, 0};
        r.attribs.push_back(a);
        const Handle h = add(s, r);
        ASSERT_TRUE(run(s, "properties.set", on(h, c.rest)));
        const auto got = kind_of<Type::Insert>(s, h);
        EXPECT_EQ(got.scale, c.want_scale);
        EXPECT_NEAR(got.attribs[0].text.insert.x, 10 + c.attribute.x, 1e-12);
        EXPECT_NEAR(got.attribs[0].text.insert.y, 10 + c.attribute.y, 1e-12);
    }
}

TEST(PropertiesSet, OneUndoStep) {
    Session s = session();
    const Handle l = add(s, ent::Line{{0, 0, 0}, {3, 4, 0}});
    const auto before = *s.doc();
    ASSERT_TRUE(run(s, "properties.set", on(l, R"("layer":"Fresh","length":10)")));
    ASSERT_TRUE(s.undo());
    EXPECT_EQ(*s.doc(), before);
    EXPECT_EQ((*s.doc())->layer("Fresh"), nullptr);
}

// "changed" counts the objects an edit changed: a key another kind has, a key no object has or a
// value the object holds already changes nothing there, and a call that changes nothing records
// no undo step.
TEST(PropertiesSet, CountsOnlyTheObjectsItChanged) {
    Session s = session();
    const Handle l = add(s, ent::Line{{0, 0, 0}, {10, 0, 0}});
    const Handle c = add(s, ent::Circle{{0, 0, 0}, 1});
    const Handle p = add(s, ent::LwPolyline{{{{0, 0}, 0, 0, 0}, {{1, 0}, 0, 0, 0}}, false, 0});
    const Handle ml = add(s, ent::EntityKind(ent::MLeader{}));
    ent::Common shut;
    shut.layer = "Shut";
    const Handle locked = add(s, ent::Circle{{5, 5, 0}, 1}, shut);
    writable(s).ensure_layer("Shut");
    writable(s).layer("Shut")->locked = true;
    const std::string all =
        fmt::format(R"("handles":["{}","{}","{}","{}","{}"])", l.hex(), c.hex(), p.hex(), ml.hex(), locked.hex());
    const struct {
        std::string rest;
        int changed;
    } cases[] = {
        {R"("bogus":1)", 0},
        {R"("elevation":45.5)", 0},
        {R"("text":"NEW")", 0},
        {R"("color":"ByLayer")", 0},
        {R"("radius":5)", 1},
        {R"("radius":5)", 0},
        {R"("width":0.5,"radius":6)", 2},
        {R"("color":3)", 4},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.rest);
        const std::size_t depth = (*s.state())->undo_depth();
        const auto before = *s.doc();
        EXPECT_EQ(answer(s, "properties.set", "{" + all + "," + k.rest + "}"), fmt::format(R"({{"changed":{}}})", k.changed));
        EXPECT_EQ(*s.doc() == before, k.changed == 0);
        EXPECT_EQ((*s.state())->undo_depth(), depth + (k.changed == 0 ? 0 : 1));
    }
}

// Setting a dimension's text or style to what it has is no edit: its graphics stay and no undo
// step is recorded.
TEST(PropertiesSet, SameDimensionTextOrStyleChangesNothing) {
    Session s = session();
    ent::Dimension dim;
    dim.style = "Standard";
    dim.text = "a";
    dim.block = "*D1";
    const Handle d = add(s, dim);
    const std::size_t depth = (*s.state())->undo_depth();
    const auto before = *s.doc();
    for (const char* same : {R"("textOverride":"a")", R"("dimStyle":"Standard")"}) {
        SCOPED_TRACE(same);
        ASSERT_TRUE(run(s, "properties.set", on(d, same)));
        EXPECT_EQ(*s.doc(), before);
        EXPECT_EQ((*s.state())->undo_depth(), depth);
    }
    ASSERT_TRUE(run(s, "properties.set", on(d, R"("textOverride":"b")")));
    EXPECT_FALSE(kind_of<Type::Dimension>(s, d).block);
}
