#include "doc/entity/kind.hpp"

#include <limits>

#include <gtest/gtest.h>

#include "doc/json.hpp"
#include "geom/finite.hpp"

namespace dj = brivok_doc::json;
namespace be = brivok_doc::entity;
using brivok_doc::Handle;
using Type = be::EntityKind::Type;

namespace {

// One kind of every type, in type order.
std::vector<be::EntityKind> one_of_each() {
    return {
        be::Line{},       be::Point{},      be::Circle{},     be::Arc{},        be::Ellipse{},
        be::LwPolyline{}, be::Polyline3d{}, brivok_geom::Spline{}, be::Helix{}, be::EntityKind::of<Type::Ray>({}),
        be::EntityKind::of<Type::XLine>({}), be::Text{}, be::MText{}, be::Attrib{}, be::Insert{},
        be::Dimension{},  be::MLine{},      be::Leader{},     be::MLeader{},    be::Hatch{},
        be::EntityKind::of<Type::Solid>({}), be::EntityKind::of<Type::Trace>({}), be::Face3d{}, be::Region{},
        be::Viewport{},   be::Image{},      be::Wipeout{},    be::Table{},      brivok_doc::gdt::Tolerance{},
        be::Unknown{},
    };
}

}  // namespace

TEST(EntityKind, TagsNamesAndOrder) {
    const char* tags[] = {"line",   "point",  "circle",  "arc",       "ellipse", "lwPolyline", "polyline3d",
                          "spline", "helix",  "ray",     "xLine",     "text",    "mText",      "attDef",
                          "insert", "dimension", "mLine", "leader",   "mLeader", "hatch",      "solid",
                          "trace",  "face3d", "region",  "viewport",  "image",   "wipeout",    "table",
                          "tolerance", "unknown"};
    const char* names[] = {"Line",      "Point",       "Circle",  "Arc",          "Ellipse",
                           "Polyline",  "3D Polyline", "Spline",  "Helix",        "Ray",
                           "Xline",     "Text",        "MText",   "Attribute Definition", "Block Reference",
                           "Dimension", "MLine",       "Leader",  "Multileader",  "Hatch",
                           "2D Solid",  "Trace",       "3D Face", "Region",       "Viewport",
                           "Raster Image", "Wipeout",  "Table",   "Tolerance",    "Proxy"};
    const auto kinds = one_of_each();
    ASSERT_EQ(kinds.size(), be::EntityKind::kCount);
    for (std::size_t i = 0; i < kinds.size(); ++i) {
        SCOPED_TRACE(tags[i]);
        EXPECT_EQ(kinds[i].index(), i);
        EXPECT_EQ(kinds[i].tag(), tags[i]);
        EXPECT_EQ(kinds[i].type_name(), names[i]);
        const std::string text = dj::to_text(kinds[i]);
        EXPECT_TRUE(text.starts_with(std::string(R"({"type":")") + tags[i] + "\"")) << text;
        auto parsed = dj::parse(text);
        ASSERT_TRUE(parsed) << text;
        EXPECT_EQ(dj::to_value(kinds[i]), *parsed);
        EXPECT_TRUE(brivok_geom::finite::is_finite(kinds[i]));
    }
}

TEST(EntityKind, LineForms) {
    const be::EntityKind k = be::Line{{0, 0, 0}, {1, 2, 0}};
    EXPECT_EQ(dj::to_text(k), R"({"type":"line","a":{"x":0.0,"y":0.0,"z":0.0},"b":{"x":1.0,"y":2.0,"z":0.0}})");
    EXPECT_EQ(dj::dump(dj::to_value(k)),
              R"({"a":{"x":0.0,"y":0.0,"z":0.0},"b":{"x":1.0,"y":2.0,"z":0.0},"type":"line"})");
}

TEST(EntityKind, SharedRecordTypes) {
    const be::RayLine r{{1, 2, 0}, {0, 1, 0}};
    const auto ray = be::EntityKind::of<Type::Ray>(r);
    const auto xline = be::EntityKind::of<Type::XLine>(r);
    EXPECT_NE(ray, xline);
    EXPECT_EQ(ray.type(), Type::Ray);
    EXPECT_EQ(xline.type(), Type::XLine);
    ASSERT_NE(xline.as<be::RayLine>(), nullptr);
    EXPECT_EQ(*xline.as<be::RayLine>(), r);
    EXPECT_EQ(ray.get_if<Type::XLine>(), nullptr);
    EXPECT_EQ(ray.as<be::Solid>(), nullptr);
    std::string a = dj::to_text(ray);
    std::string b = dj::to_text(xline);
    EXPECT_EQ(a.replace(0, 14, ""), b.replace(0, 16, ""));  // all but the tag

    const be::Solid s{};
    EXPECT_TRUE(dj::to_text(be::EntityKind::of<Type::Trace>(s)).starts_with(R"({"type":"trace","corners":[{)"));
    EXPECT_NE(be::EntityKind::of<Type::Solid>(s).as<be::Solid>(), nullptr);
    be::EntityKind attdef = be::Attrib{};
    EXPECT_EQ(attdef.type(), Type::AttDef);
    attdef.as<be::Attrib>()->tag = "X";
    EXPECT_EQ(attdef.get_if<Type::AttDef>()->tag, "X");
}

TEST(EntityKind, PresenceRules) {
    be::Viewport vp;
    const std::string plain = dj::to_text(be::EntityKind(vp));
    EXPECT_NE(plain.find(R"("frozenLayers":[],"on":true})"), std::string::npos) << plain;
    vp.frozenLayers = {"A"};
    vp.layerColors = {{"A", brivok_color::Color::index(1)}};
    vp.clip = Handle(0x2A);
    const std::string full = dj::to_text(be::EntityKind(vp));
    EXPECT_NE(full.find(R"("frozenLayers":["A"],"layerColors":[["A",{"kind":"index","value":1}]],"clip":42,"on":true})"),
              std::string::npos)
        << full;

    be::Image img;
    const std::string bare = dj::to_text(be::EntityKind(img));
    EXPECT_EQ(bare.find(R"("name")"), std::string::npos);
    EXPECT_EQ(bare.find(R"("clip")"), std::string::npos);
    EXPECT_NE(bare.find(R"("path":"","clipping":false,"display":0,"brightness":50,)"), std::string::npos) << bare;
    img.name = "logo";
    img.clip = {{0, 0}, {5, 5}};
    const std::string named = dj::to_text(be::EntityKind(img));
    EXPECT_NE(named.find(R"("path":"","name":"logo","clip":[{"x":0.0,"y":0.0},{"x":5.0,"y":5.0}],"clipping":false,)"),
              std::string::npos)
        << named;

    EXPECT_EQ(dj::to_text(be::EntityKind(be::Unknown{"ACAD_PROXY", {}})),
              R"({"type":"unknown","dxf_type":"ACAD_PROXY","tags":[]})");
    EXPECT_EQ(dj::to_text(be::EntityKind(be::Unknown{"X", {{10, "1.5"}}})),
              R"({"type":"unknown","dxf_type":"X","tags":[{"code":10,"value":"1.5"}]})");
    EXPECT_TRUE(dj::to_text(be::EntityKind(be::Face3d{{}, 5})).ends_with(R"(}],"hidden_edges":5})"));

    // The spline's members sit beside "type".
    const std::string spline = dj::to_text(be::EntityKind(brivok_geom::Spline::from_control({{0, 0}, {1, 1}}, 1)));
    EXPECT_TRUE(spline.starts_with(R"({"type":"spline","degree":1,"knots":[0.0,0.0,1.0,1.0],"control":[)")) << spline;
    EXPECT_TRUE(spline.ends_with(R"("tolerance":0.0}})")) << spline;
}

TEST(EntityKind, NonFiniteNumbers) {
    be::LwPolyline pl;
    pl.vertices = {{{0, 0}, std::numeric_limits<double>::quiet_NaN()}, {{1, 0}}};
    const be::EntityKind k = pl;
    EXPECT_NE(dj::to_text(k).find(R"("bulge":null)"), std::string::npos);
    EXPECT_FALSE(brivok_geom::finite::is_finite(k));

    be::Viewport vp;
    vp.viewHeight = std::numeric_limits<double>::infinity();
    struct Case {
        const char* name;
        be::EntityKind kind;
    } bad[] = {
        {"viewport view height", vp},
        {"image pixel size", be::Image{{}, {}, {}, {}, "", "", {}, false, 0, 50, 50, 0, {NAN, 1}, 0}},
        {"wipeout", be::Wipeout{{{0, INFINITY}}}},
        {"arc end", be::Arc{{}, 1, 0, NAN}},
    };
    for (const auto& c : bad) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(brivok_geom::finite::is_finite(c.kind));
    }
}
