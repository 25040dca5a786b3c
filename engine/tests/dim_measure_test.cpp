// The measurement a dimension stores is the value its text shows: set by the commands that place
// it, followed through edits of its points and associative updates, kept through other edits.
#include "engine/dim_measure.hpp"

#include <cmath>
#include <string>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "doc/drawing.hpp"
#include "engine/tests/draw_support.hpp"
#include "render/dim/dimension.hpp"
#include "geom/vec.hpp"

using namespace brivok_engine;

namespace {

namespace ent = brivok_doc::entity;
using Type = ent::EntityKind::Type;
using test::draw::entity;

ent::Dimension dim_of(const Session& s, Handle h) { return *entity(s, h).kind.get_if<Type::Dimension>(); }

Handle made(const Json& answer) { return *Handle::parse_hex(answer.at("handle").get<std::string>()); }

// The first "measurement" member anywhere in an answer.
const Json* measurement_in(const Json& j) {
    if (j.is_object()) {
        if (auto it = j.find("measurement"); it != j.end()) return &*it;
    }
    if (j.is_structured()) {
        for (const auto& v : j) {
            if (const Json* m = measurement_in(v)) return m;
        }
    }
    return nullptr;
}

Handle run_placing(Session& s, const char* id, const std::string& params) {
    auto r = s.execute(id, Json::parse(params));
    EXPECT_TRUE(r) << id;
    return r ? made(*r) : Handle();
}

std::string json_handles(Handle h) { return fmt::format(R"(["{}"])", h.hex()); }

}  // namespace

// Each placing command stores what its text is made from: a length, a diameter's span, an angle
// in radians; QSELECT on the measurement finds it.
TEST(DimMeasurement, PlacedDimensionsStoreTheirValue) {
    struct Case {
        const char* id;
        const char* params;
        double want;
    };
    const Case cases[] = {
        {"dimlinear", R"({"p1":[0,0],"p2":[10,5],"at":[5,20]})", 10.0},
        {"dimlinear", R"({"p1":[0,0],"p2":[10,5],"at":[20,2]})", 5.0},
        {"dimaligned", R"({"p1":[0,0],"p2":[3,4],"at":[0,5]})", 5.0},
        {"dimradius", R"({"center":[0,0],"point":[3,4]})", 5.0},
        {"dimdiameter", R"({"center":[0,0],"point":[3,4]})", 10.0},
        {"dimangular", R"({"vertex":[0,0],"p1":[10,0],"p2":[0,10],"at":[5,5]})", brivok_geom::kPi / 2},
        {"dimordinate", R"({"feature":[2,3],"leader":[2,8]})", 2.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(fmt::format("{} {}", c.id, c.params));
        Session s = Session::create();
        const Handle h = run_placing(s, c.id, c.params);
        EXPECT_NEAR(dim_of(s, h).measurement, c.want, 1e-12);
        const auto props = s.execute("properties", Json::parse(fmt::format(R"({{"handle":"{}"}})", h.hex())));
        ASSERT_TRUE(props);
        const Json* shown = measurement_in(*props);
        ASSERT_NE(shown, nullptr);
        EXPECT_NEAR(shown->get<double>(), c.want, 1e-12);
    }
}

// Moving a dimension keeps its value; stretching one of its points, scaling it or the line it
// follows gives the new one; undo brings the old one back with the points.
TEST(DimMeasurement, FollowsItsPoints) {
    Session s = Session::create();
    const Handle line = *s.add_entity(ent::Line{{0, 0, 0}, {10, 0, 0}});
    const Handle d = run_placing(s, "dimlinear", fmt::format(R"({{"object":"{}","at":[5,4]}})", line.hex()));
    ASSERT_DOUBLE_EQ(dim_of(s, d).measurement, 10.0);

    ASSERT_TRUE(s.execute("move", Json::parse(fmt::format(R"({{"handles":{},"from":[0,0],"to":[1e6,3]}})",
                                                          json_handles(d)))));
    EXPECT_DOUBLE_EQ(dim_of(s, d).measurement, 10.0);
    ASSERT_TRUE(s.execute("undo", Json::object()));

    // The line's end moved: the associative dimension follows it.
    ASSERT_TRUE(s.execute("stretch", Json::parse(R"({"window":[[9,-1],[11,1]],"from":[10,0],"to":[14,0]})")));
    EXPECT_DOUBLE_EQ(dim_of(s, d).measurement, 14.0);
    ASSERT_TRUE(s.execute("undo", Json::object()));
    EXPECT_DOUBLE_EQ(dim_of(s, d).measurement, 10.0);

    // Only the line: the dimension follows it.
    ASSERT_TRUE(s.execute("scale", Json::parse(fmt::format(R"({{"handles":{},"base":[0,0],"factor":2}})",
                                                           json_handles(line)))));
    EXPECT_DOUBLE_EQ(dim_of(s, d).measurement, 20.0);
    ASSERT_TRUE(s.execute("scale", Json::parse(fmt::format(R"({{"handles":{},"base":[0,0],"factor":3}})",
                                                           json_handles(d)))));
    EXPECT_DOUBLE_EQ(dim_of(s, d).measurement, 60.0);
}

// A dimension as read from a file keeps the value it stores through edits that leave its points
// alone, though its points measure a little else.
TEST(DimMeasurement, OtherEditsKeepTheStoredValue) {
    Session s = Session::create();
    ent::Dimension read;
    read.kind = ent::DimKind::linear(0.0);
    read.p13 = {0, 0, 0};
    read.p14 = {119.99999, 0, 0};
    read.defpt = {0, 10, 0};
    read.style = "Standard";
    read.measurement = 120.0;
    const Handle h = *s.add_entity(read);
    ASSERT_TRUE(s.execute("properties.set", Json::parse(fmt::format(R"({{"handles":{},"color":1}})", json_handles(h)))));
    EXPECT_EQ(dim_of(s, h).measurement, 120.0);
    // Moved or turned, it measures what it did: a whole drawing moved rewrites no dimension.
    ASSERT_TRUE(s.execute("move", Json::parse(fmt::format(R"({{"handles":{},"from":[0,0],"to":[5,5]}})", json_handles(h)))));
    EXPECT_EQ(dim_of(s, h).measurement, 120.0);
    ASSERT_TRUE(s.execute("rotate", Json::parse(fmt::format(R"({{"handles":{},"base":[0,0],"angle":30}})", json_handles(h)))));
    EXPECT_EQ(dim_of(s, h).measurement, 120.0);
}

// A length is stored by the style's length factor, as files store it, and its text is unchanged:
// the text is made from the points, not from what is stored. An angle takes no factor.
TEST(DimMeasurement, LengthsAreStoredByTheLengthFactor) {
    Session s = Session::create();
    (*s.doc_mut())->header.set_f64("DIMLFAC", 25.4);
    const Handle lin = run_placing(s, "dimlinear", R"({"p1":[0,0],"p2":[10,5],"at":[5,20]})");
    const Handle rad = run_placing(s, "dimradius", R"({"center":[0,0],"point":[3,4]})");
    const Handle ang = run_placing(s, "dimangular", R"({"vertex":[0,0],"p1":[10,0],"p2":[0,10],"at":[5,5]})");
    EXPECT_NEAR(dim_of(s, lin).measurement, 254.0, 1e-9);
    EXPECT_NEAR(dim_of(s, rad).measurement, 127.0, 1e-9);
    EXPECT_NEAR(dim_of(s, ang).measurement, brivok_geom::kPi / 2, 1e-12);
    EXPECT_EQ(brivok_render::dimension_in(**s.doc(), dim_of(s, lin)).plain_text, "254.0000");

    // The factor of its own overrides: a change of them alone stores the value anew.
    ASSERT_TRUE(s.execute("dimoverride", Json::parse(fmt::format(R"({{"handles":{},"DIMLFAC":2}})",
                                                                 json_handles(lin)))));
    EXPECT_NEAR(dim_of(s, lin).measurement, 20.0, 1e-9);
    EXPECT_EQ(brivok_render::dimension_in(**s.doc(), dim_of(s, lin)).plain_text, "20.0000");
}

// A change of its style's length factor stores the value its text then shows, unless its own
// overrides hold a factor; an angle takes no factor.
TEST(DimMeasurement, AStyleFactorChangedStoresTheShownValue) {
    Session s = Session::create();
    const Handle lin = run_placing(s, "dimlinear", R"({"p1":[0,0],"p2":[10,5],"at":[5,20]})");
    const Handle own = run_placing(s, "dimlinear", R"({"p1":[0,0],"p2":[4,5],"at":[5,20]})");
    const Handle ang = run_placing(s, "dimangular", R"({"vertex":[0,0],"p1":[10,0],"p2":[0,10],"at":[5,5]})");
    ASSERT_TRUE(s.execute("dimoverride", Json::parse(fmt::format(R"({{"handles":{},"DIMLFAC":3}})", json_handles(own)))));
    ASSERT_TRUE(s.execute("dimstyle", Json::parse(R"({"name":"Standard","DIMLFAC":2})")));
    EXPECT_NEAR(dim_of(s, lin).measurement, 20.0, 1e-9);
    EXPECT_EQ(brivok_render::dimension_in(**s.doc(), dim_of(s, lin)).plain_text, "20.0000");
    EXPECT_NEAR(dim_of(s, own).measurement, 12.0, 1e-9);
    EXPECT_NEAR(dim_of(s, ang).measurement, brivok_geom::kPi / 2, 1e-12);
    ASSERT_TRUE(s.undo());
    EXPECT_NEAR(dim_of(s, lin).measurement, 10.0, 1e-9);
}
