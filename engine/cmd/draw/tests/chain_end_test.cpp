// Typed chains go on from where they end: after Undo or a segment given by its length, relative
// input is measured from the chain's end, not from the point typed before.
#include <algorithm>

#include "engine/tests/draw_support.hpp"
#include "engine/tests/kit.hpp"

using namespace brivok_engine;
using namespace brivok_engine::test::draw;
using Type = ent::EntityKind::Type;

namespace {

// Reduces the different chain entities to plain 2D points. A spline gives its fit points if it has
// them, otherwise its control points. Any other kind gives an empty list, which the caller
// refuses.
std::vector<Vec2> chain_points(const ent::EntityKind& k) {
    std::vector<Vec2> out;
    if (const auto* p = k.get_if<Type::LwPolyline>()) {
        for (const auto& v : p->vertices) out.push_back(v.p);
    } else if (const auto* s = k.get_if<Type::Spline>()) {
        for (const auto& q : s->fit.empty() ? s->control : s->fit) out.push_back(q);
    } else if (const auto* m = k.get_if<Type::MLine>()) {
        for (const auto& v : m->vertices) out.push_back(v.p.xy());
    } else if (const auto* p3 = k.get_if<Type::Polyline3d>()) {
        for (const auto& q : p3->points) out.push_back(q.xy());
    } else if (const auto* w = k.get_if<Type::Wipeout>()) {
        out = w->boundary;
    }
    return out;
}

}  // namespace

TEST(ChainEnd, RelativeInputGoesOnFromTheEnd) {
    struct Case {
        std::vector<const char*> lines;
        Vec2 want;  // where the last relative point lands: the chain's end, or for a cloud its top
        bool cloud = false;
    };
    // In the first row Undo takes the chain back from 10,10 to 10,0, so @5,0 lands on 15,0;
    // measured from the undone point it would be 15,10. In the second, the length 5 extends the
    // segment to 15,0, and @0,5 then gives 15,5.
    const Case cases[] = {
        {{"pline", "0,0", "@10,0", "@0,10", "u", "@5,0", ""}, {15, 0}},
        {{"pline", "0,0", "@10,0", "l", "5", "@0,5", ""}, {15, 5}},
        {{"3dpoly", "0,0", "@10,0", "@0,10", "u", "@5,0", ""}, {15, 0}},
        {{"spline", "0,0", "@10,0", "@0,10", "u", "@5,5", ""}, {15, 5}},
        {{"spline", "m", "cv", "0,0", "@10,0", "@0,10", "u", "@5,5", ""}, {15, 5}},
        {{"mline", "0,0", "@10,0", "@0,10", "u", "@5,5", ""}, {15, 5}},
        {{"wipeout", "0,0", "@10,0", "@0,10", "u", "@0,5", ""}, {10, 5}},
        {{"revcloud", "p", "0,0", "@10,0", "@0,10", "u", "@0,5", ""}, {10, 5}, true},
    };
    for (const Case& c : cases) {
        // The third entry from the end is the "u" or the length that comes just before the last
        // relative point, which tells apart the rows that share a command.
        SCOPED_TRACE(c.lines.front() + std::string(" ") + c.lines[c.lines.size() - 3]);
        Session s = session();
        for (const char* line : c.lines) ASSERT_TRUE(s.cmdline(line)) << line;
        EXPECT_FALSE(s.running_machine());
        const auto all = model(s);
        ASSERT_EQ(all.size(), 1u);
        const auto points = chain_points(all[0].kind);
        ASSERT_FALSE(points.empty());
        Vec2 got = points.back();
        if (c.cloud) {
            // A cloud's last vertex need not be the typed corner, so the largest x and the largest
            // y are taken instead: 10 and 5.
            for (Vec2 q : points) got = {std::max(got.x, q.x), std::max(got.y, q.y)};
        }
        EXPECT_NEAR(got.x, c.want.x, 1e-9);
        EXPECT_NEAR(got.y, c.want.y, 1e-9);
    }
}
