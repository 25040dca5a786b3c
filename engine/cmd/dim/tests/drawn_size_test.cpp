// An annotative dimension is picked, snapped to, jogged and broken at the size it is drawn at its
// annotation scale, as a plain dimension of the same drawn size is at DIMSCALE.
#include "doc/drawing.hpp"
#include "engine/cmd/dim/tests/dim_support.hpp"
#include "engine/select/select.hpp"
#include "engine/snap/modes.hpp"
#include "engine/snap/snap.hpp"

using namespace brivok_engine;
using namespace brivok_engine::test::dim;

namespace {

// One dimension of 0..`length` with its line at y = 200, drawn 50 times paper size: by DIMSCALE
// 50, or by an annotative style at 1:50.
struct Drawn {
    Session s = session();
    Handle d;
    Drawn(bool annotative, double length) {
        run(s, "dimstyle", annotative ? R"({"name":"Plan","annotative":true})" : R"({"name":"Big","DIMSCALE":50})");
        run(s, "setvar", R"({"name":"CANNOSCALE","value":"1:50"})");
        d = handle_of(run(s, "dimlinear", fmt::format(R"({{"p1":[0,0],"p2":[{},0],"at":[{},200]}})", length, length / 2)));
    }
    const brivok_doc::Drawing& drawing() const { return **s.doc(); }
    brivok_render::DimGeometry geometry() const { return brivok_render::dimension_in(drawing(), *drawing().entity(d)); }
};

}  // namespace

TEST(DimDrawnSize, PickAndSnapMeetWhatIsDrawn) {
    const Drawn plain(false, 1000);
    const auto g = plain.geometry();
    ASSERT_NEAR(g.text_height, 9, 1e-9);
    // Inside the drawn text, off its middle; and the first extension line's far end.
    const Vec2 in_text = g.text_pos + Vec2{20, 3};
    const Vec2 ext_end = g.lines[g.roles[0] == brivok_render::LineRole::Ext ? 0 : 1].back();
    ASSERT_GT(ext_end.y, 205);
    for (const bool annotative : {false, true}) {
        SCOPED_TRACE(annotative ? "annotative" : "plain");
        const Drawn f(annotative, 1000);
        EXPECT_EQ(select::pick(f.drawing(), brivok_doc::Space::model(), in_text, 1e-3), f.d);
        const auto snapped = snap::osnap(f.drawing(), brivok_doc::Space::model(), ext_end + Vec2{0.1, 0.1}, 0.5, snap::kEndpoint,
                                         std::nullopt, false);
        ASSERT_TRUE(snapped.found());
        EXPECT_NEAR(snapped.point.dist(ext_end), 0, 1e-9);
    }
}

TEST(DimDrawnSize, JogAndBreakWhereItIsDrawn) {
    std::vector<Vec3> jogs;
    std::vector<std::size_t> breaks;
    for (const bool annotative : {false, true}) {
        SCOPED_TRACE(annotative ? "annotative" : "plain");
        // Short enough that the text drawn 9 high stands outside the extension lines.
        Drawn f(annotative, 20);
        run(f.s, "dimjogline", R"({"handle":")" + f.d.hex() + "\"}");
        ASSERT_TRUE(dimension(f.s, f.d).marks.jogLine);
        jogs.push_back(*dimension(f.s, f.d).marks.jogLine);
        // Crosses the first extension line only where it runs past the dimension line.
        add_line(f.s, -5, 205, 5, 205);
        run(f.s, "dimbreak", R"({"handle":")" + f.d.hex() + "\"}");
        breaks.push_back(dimension(f.s, f.d).marks.breaks.size());
    }
    EXPECT_NEAR(jogs[1].x, jogs[0].x, 1e-9);
    EXPECT_NEAR(jogs[1].y, jogs[0].y, 1e-9);
    EXPECT_EQ(breaks[0], 1u);
    EXPECT_EQ(breaks[1], breaks[0]);
}
