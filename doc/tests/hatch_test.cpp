#include "doc/entity/hatch.hpp"

#include <limits>

#include <gtest/gtest.h>

#include "doc/entity/kind.hpp"
#include "doc/json.hpp"
#include "geom/finite.hpp"

namespace dj = brivok_doc::json;
namespace be = brivok_doc::entity;
using brivok_color::Color;
using brivok_doc::Handle;
using brivok_geom::PolyVertex;

namespace {

be::Hatch square_hatch() {
    be::Hatch h;
    h.pattern = "SOLID";
    h.solid = true;
    be::HatchLoop loop;
    for (auto [x, y] : {std::pair{0.0, 0.0}, {1.0, 0.0}, {1.0, 1.0}, {0.0, 1.0}}) loop.vertices.push_back({{x, y}});
    h.loops = {loop};
    return h;
}

}  // namespace

TEST(HatchRecord, PresenceRules) {
    be::Hatch h = square_hatch();
    const std::string text = dj::to_text(h);
    EXPECT_TRUE(text.starts_with(R"({"pattern":"SOLID","solid":true,"loops":[{"vertices":[{"p":{"x":0.0,"y":0.0},)"
                                 R"("bulge":0.0,"start_width":0.0,"end_width":0.0},)"))
        << text;
    EXPECT_NE(text.find(R"("end_width":0.0}],"outer":true}],"scale":1.0)"), std::string::npos) << text;
    EXPECT_TRUE(text.ends_with(R"("gradient":null,"origin":{"x":0.0,"y":0.0},"background":null})")) << text;

    h.loops[0].sources = {Handle(0x1A), Handle(3)};
    h.loops[0].outer = false;
    h.gradient = be::Gradient{"LINEAR", Color::index(1), Color::true_color({0, 0, 255}), 0.5, true};
    h.background = Color::index(7);
    h.patternLines = {{45.0, {0, 0}, {0, 3.175}, {}}};
    const std::string full = dj::to_text(h);
    EXPECT_NE(full.find(R"("outer":false,"sources":[26,3]})"), std::string::npos) << full;
    EXPECT_NE(full.find(R"("gradient":{"name":"LINEAR","color1":{"kind":"index","value":1},)"
                        R"("color2":{"kind":"true","value":[0,0,255]},"angle":0.5,"centered":true},)"),
              std::string::npos)
        << full;
    EXPECT_TRUE(full.ends_with(R"("background":{"kind":"index","value":7},"patternLines":[{"angle":45.0,)"
                               R"("origin":[0.0,0.0],"delta":[0.0,3.175],"dashes":[]}]})"))
        << full;
    auto parsed = dj::parse(full);
    ASSERT_TRUE(parsed);
    EXPECT_EQ(dj::to_value(h), *parsed);
    EXPECT_TRUE(dj::to_text(be::EntityKind(h)).starts_with(R"({"type":"hatch","pattern":"SOLID",)"));
}

TEST(HatchRecord, NonFiniteCheck) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    EXPECT_TRUE(brivok_geom::finite::is_finite(square_hatch()));
    std::vector<be::Hatch> bad(5, square_hatch());
    bad[0].loops[0].vertices[2].bulge = nan;
    bad[1].loops[0].vertices[1].end_width = INFINITY;
    bad[2].gradient = be::Gradient{};
    bad[2].gradient->angle = nan;
    bad[3].origin.y = nan;
    bad[4].patternLines = {{0.0, {0, 0}, {0, 1}, {1.0, nan}}};
    for (std::size_t i = 0; i < bad.size(); ++i) EXPECT_FALSE(brivok_geom::finite::is_finite(bad[i])) << i;
    EXPECT_NE(dj::to_text(bad[0]).find(R"("bulge":null)"), std::string::npos);
}
