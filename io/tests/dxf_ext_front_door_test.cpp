// The drawing's own data written by the DXF writer comes back from the reader: named payloads and
// layer xdata through a whole save and open.
#include <gtest/gtest.h>

#include <string>

#include "doc/drawing.hpp"
#include "io/front_door.hpp"

using brivok_doc::Drawing;

namespace {

Drawing reopened(const Drawing& d) {
    auto bytes = brivok_io::write(d, "o.dxf");
    EXPECT_TRUE(bytes) << bytes.error().display();
    auto back = brivok_io::read(*bytes, "o.dxf");
    EXPECT_TRUE(back) << back.error().display();
    return back ? std::move(*back) : Drawing::bare();
}

}  // namespace

TEST(DxfExtFrontDoor, LayerStatesSurviveASave) {
    Drawing d = Drawing::new_metric();
    brivok_doc::tables::LayerState s;
    s.name = "Plan";
    s.layers.emplace_back();
    s.layers.back().name = "A\\B";
    s.layers.back().frozen = true;
    d.layer_states.push_back(s);

    auto bytes = brivok_io::write(d, "o.dxf");
    ASSERT_TRUE(bytes);
    EXPECT_NE(bytes->find("BRIVOK_LAYERSTATES"), std::string::npos);
    EXPECT_NE(bytes->find("A\\u005cB"), std::string::npos);

    const Drawing back = reopened(d);
    ASSERT_EQ(back.layer_states.size(), 1u);
    EXPECT_EQ(back.layer_states[0], s);
}

TEST(DxfExtFrontDoor, EmptyDrawingWritesOnlyTheHandleSeedPayload) {
    auto bytes = brivok_io::write(Drawing::new_metric(), "o.dxf");
    ASSERT_TRUE(bytes);
    EXPECT_NE(bytes->find("BRIVOK_HANDSEED"), std::string::npos);
    for (const char* absent : {"BRIVOK_LAYERSTATES", "BRIVOK_CONSTRAINTS", "BRIVOK_PLOTSTYLES", "BRIVOK_ANNOTATION"}) {
        EXPECT_EQ(bytes->find(absent), std::string::npos) << absent;
    }
}
