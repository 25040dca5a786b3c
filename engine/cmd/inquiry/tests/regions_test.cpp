// UNION, SUBTRACT, INTERSECT and MASSPROP.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include "doc/entity/region.hpp"
#include "engine/tests/view_support.hpp"

namespace brivok_engine::test {
namespace {

using brivok_doc::Space;
using ent::region::Region;

Region square(double x0, double y0, double x1, double y1) {
    return Region::from_loop({{{x0, y0}}, {{x1, y0}}, {{x1, y1}}, {{x0, y1}}});
}

Handle add_region(Session& s, Region r) { return s.add_entity(std::move(r)).value(); }

const Region* region_of(Session& s, Handle h) {
    const auto e = (*s.doc())->entity(h);
    return e ? e->kind.get_if<ent::EntityKind::Type::Region>() : nullptr;
}

std::string list(std::initializer_list<Handle> hs) {
    std::string out = "[";
    for (Handle h : hs) out += fmt::format("{}\"{}\"", out.size() > 1 ? "," : "", h.hex());
    return out + "]";
}

TEST(RegionBoolean, UnionIntersectAndEmptyResults) {
    Session s = view_session();
    const Handle a = add_region(s, square(0, 0, 10, 10));
    const Handle b = add_region(s, square(20, 0, 30, 10));
    auto r = run(s, "union", fmt::format(R"({{"handles":{}}})", list({a})));
    ASSERT_TRUE(r);
    EXPECT_EQ(*r, (Json{{"handle", a.hex()}, {"message", ""}}));

    r = run(s, "union", fmt::format(R"({{"handles":{}}})", list({a, b})));
    ASSERT_TRUE(r) << r.error().text();
    ASSERT_NE(region_of(s, a), nullptr);
    EXPECT_EQ(region_of(s, a)->loops.size(), 2u);
    EXPECT_EQ(region_of(s, b), nullptr);
    EXPECT_EQ(doc_of(s).undo_stack().back().label, "Union");

    // An island in a hole stays an island.
    Session h = view_session();
    Region ring = square(0, 0, 10, 10);
    ring.loops.push_back(square(2, 2, 8, 8).loops.front());
    ring.renest();
    const Handle outer = add_region(h, ring);
    const Handle island = add_region(h, square(4, 4, 6, 6));
    Session h2 = view_session();
    const Handle outer2 = add_region(h2, ring);
    const Handle island2 = add_region(h2, square(4, 4, 6, 6));
    ASSERT_TRUE(run(h, "union", fmt::format(R"({{"handles":{}}})", list({outer, island}))));
    const auto& loops = region_of(h, outer)->loops;
    ASSERT_EQ(loops.size(), 3u);
    EXPECT_EQ((std::vector<bool>{loops[0].outer, loops[1].outer, loops[2].outer}), (std::vector<bool>{true, false, true}));
    r = run(h2, "intersect", fmt::format(R"({{"handles":{}}})", list({outer2, island2})));
    ASSERT_TRUE(r);
    EXPECT_EQ(*r, (Json{{"handle", nullptr}, {"message", "The result is empty: the regions were erased."}}));
    EXPECT_EQ((*h2.doc())->model.len(), 0u);

    // Intersect of a region inside another keeps the inner loop under the first handle.
    Session n = view_session();
    const Handle big = add_region(n, square(0, 0, 10, 10));
    const Handle small = add_region(n, square(1, 1, 2, 2));
    ASSERT_TRUE(run(n, "intersect", fmt::format(R"({{"handles":{}}})", list({big, small}))));
    EXPECT_EQ(region_of(n, big)->loops, square(1, 1, 2, 2).loops);
}

TEST(RegionBoolean, RefusalsLeaveTheDrawing) {
    Session s = view_session();
    const Handle a = add_region(s, square(0, 0, 10, 10));
    const Handle b = add_region(s, square(10, 0, 20, 10));
    const Handle c = add_region(s, square(5, 5, 15, 15));
    const Handle line = add_line(s, 0, 0, 1, 1);
    const std::string overlap = "Combining regions whose boundaries overlap is not available yet.";
    EXPECT_EQ(fails(s, "union", fmt::format(R"({{"handles":{}}})", list({a, b}))), overlap);
    EXPECT_EQ(fails(s, "intersect", fmt::format(R"({{"handles":{}}})", list({a, c}))), overlap);
    // A region named twice is one region: nothing to combine it with, and it stays as it was.
    const auto before_repeat = region_of(s, a)->loops;
    EXPECT_TRUE(run(s, "union", fmt::format(R"({{"handles":{}}})", list({a, a}))));
    EXPECT_EQ(region_of(s, a)->loops, before_repeat);
    EXPECT_EQ(fails(s, "union", fmt::format(R"({{"handles":{}}})", list({line}))), "Select at least one region.");
    EXPECT_EQ(fails(s, "subtract", fmt::format(R"({{"from":{},"remove":{}}})", list({a}), list({a}))),
              "A region can't be subtracted from itself.");
    EXPECT_EQ(fails(s, "subtract", R"({"from":"1A","remove":[]})"),
              "invalid parameters for `subtract`: `from` (array of handles) is required");
    EXPECT_EQ(fails(s, "subtract", R"({"from":[1.5],"remove":[]})"), "invalid parameters for `subtract`: `from`: 1.5 is not a handle");
    EXPECT_EQ(fails(s, "subtract", fmt::format(R"({{"from":{},"remove":[]}})", list({line}))), "Select regions to subtract from.");

    // Regions of different spaces are not combined, and the paper-space one is not erased.
    const Handle paper = s.doc_mut().value()->add(Space::paper("Layout1"), {}, square(50, 50, 60, 60)).value();
    const auto kept = *s.doc();
    EXPECT_EQ(fails(s, "union", fmt::format(R"({{"handles":{}}})", list({a, paper}))), "Regions in different spaces can't be combined.");
    EXPECT_EQ(*s.doc(), kept);
}

// Typed, a result with loops has an empty message, which echoes no line; an empty result still
// says so.
TEST(RegionBoolean, TypedEchoesOnlyAMessageThatSaysSomething) {
    for (std::string_view id : {"union", "intersect"}) {
        SCOPED_TRACE(std::string(id));
        Session s = view_session();
        const Handle a = add_region(s, square(0, 0, 10, 10));
        const Handle b = add_region(s, square(2, 2, 4, 4));
        s.take_output();
        ASSERT_TRUE(s.cmdline(id));
        ASSERT_TRUE(s.feed(Input::handles({a, b})));
        ASSERT_TRUE(s.feed(Input::enter()));
        ASSERT_NE(region_of(s, a), nullptr);
        for (const std::string& line : s.take_output()) EXPECT_FALSE(line.empty());
    }
    Session e = view_session();
    const Handle a = add_region(e, square(0, 0, 10, 10));
    const Handle b = add_region(e, square(20, 0, 30, 10));
    e.take_output();
    ASSERT_TRUE(e.cmdline("intersect"));
    ASSERT_TRUE(e.feed(Input::handles({a, b})));
    ASSERT_TRUE(e.feed(Input::enter()));
    EXPECT_EQ(e.take_output().back(), "The result is empty: the regions were erased.");
}

TEST(RegionBoolean, Subtract) {
    Session s = view_session();
    const Handle outer = add_region(s, square(0, 0, 10, 10));
    const Handle inner = add_region(s, square(2, 2, 4, 4));
    auto r = run(s, "subtract", fmt::format(R"({{"from":{},"remove":{}}})", list({outer}), list({inner})));
    ASSERT_TRUE(r) << r.error().text();
    const auto& loops = region_of(s, outer)->loops;
    ASSERT_EQ(loops.size(), 2u);
    EXPECT_FALSE(loops[1].outer);
    EXPECT_EQ(region_of(s, inner), nullptr);
    EXPECT_DOUBLE_EQ(region_of(s, outer)->area(), 96.0);

    // Typed: first the regions to keep, then the ones to take away.
    Session t = view_session();
    const Handle o = add_region(t, square(0, 0, 10, 10));
    const Handle i = add_region(t, square(2, 2, 4, 4));
    t.take_output();
    ASSERT_TRUE(t.cmdline("subtract"));
    ASSERT_TRUE(t.feed(Input::handles({o})));
    ASSERT_TRUE(t.feed(Input::enter()));
    ASSERT_TRUE(t.feed(Input::handles({i})));
    ASSERT_TRUE(t.feed(Input::enter()));
    EXPECT_EQ(t.take_output().front(), "Select regions to subtract from ..");
    EXPECT_EQ(region_of(t, o)->loops.size(), 2u);
    EXPECT_EQ(t.prompt_text(), "Command:");
    ASSERT_TRUE(t.script("subtract\n\n"));
    EXPECT_EQ(t.prompt_text(), "Command:");

    // A first selection without a region is chosen anew after the refusal; a refused second
    // selection is chosen again against the same first one.
    Session u = view_session();
    const Handle keep = add_region(u, square(0, 0, 10, 10));
    const Handle hole = add_region(u, square(2, 2, 4, 4));
    const Handle line = add_line(u, 20, 20, 30, 30);
    ASSERT_TRUE(u.cmdline("subtract"));
    ASSERT_TRUE(u.feed(Input::handles({line})));
    ASSERT_TRUE(u.feed(Input::enter()));
    ASSERT_TRUE(u.feed(Input::handles({hole})));
    u.take_output();
    ASSERT_TRUE(u.feed(Input::enter()));
    EXPECT_EQ(u.take_output().back(), "Select regions to subtract from.");
    ASSERT_TRUE(u.feed(Input::handles({keep})));
    ASSERT_TRUE(u.feed(Input::enter()));
    ASSERT_TRUE(u.feed(Input::handles({keep})));
    u.take_output();
    ASSERT_TRUE(u.feed(Input::enter()));
    EXPECT_EQ(u.take_output().back(), "A region can't be subtracted from itself.");
    ASSERT_TRUE(u.feed(Input::handles({hole})));
    ASSERT_TRUE(u.feed(Input::enter()));
    EXPECT_EQ(u.prompt_text(), "Command:");
    ASSERT_NE(region_of(u, keep), nullptr);
    EXPECT_DOUBLE_EQ(region_of(u, keep)->area(), 96.0);
    EXPECT_EQ(region_of(u, hole), nullptr);
}

TEST(MassProp, Rectangle) {
    Session s = view_session();
    const Handle h = add_region(s, square(0, 0, 4, 2));
    auto r = run(s, "massprop", fmt::format(R"({{"handle":"{}"}})", h.hex()));
    ASSERT_TRUE(r) << r.error().text();
    const Json& rec = (*r)["regions"][0];
    EXPECT_EQ(rec["handle"], h.hex());
    EXPECT_DOUBLE_EQ(rec["area"].get<double>(), 8);
    EXPECT_DOUBLE_EQ(rec["perimeter"].get<double>(), 12);
    EXPECT_EQ(rec["boundingBox"], (Json{{0.0, 0.0}, {4.0, 2.0}}));
    EXPECT_NEAR(rec["centroid"][0].get<double>(), 2, 1e-9);
    EXPECT_NEAR(rec["centroid"][1].get<double>(), 1, 1e-9);
    EXPECT_NEAR(rec["momentsOfInertia"][0].get<double>(), 32.0 / 3, 1e-9);
    EXPECT_NEAR(rec["momentsOfInertia"][1].get<double>(), 128.0 / 3, 1e-9);
    EXPECT_NEAR(rec["productOfInertia"].get<double>(), 16, 1e-9);
    EXPECT_NEAR(rec["principalMoments"][0].get<double>(), 8.0 / 3, 1e-9);
    EXPECT_NEAR(rec["principalMoments"][1].get<double>(), 32.0 / 3, 1e-9);
    EXPECT_NEAR(std::abs(rec["principalDirections"][0][1].get<double>()), 1, 1e-9);
    EXPECT_NEAR(rec["radiiOfGyration"][0].get<double>(), std::sqrt(4.0 / 3), 1e-9);
    const std::string msg = (*r)["message"];
    EXPECT_TRUE(msg.starts_with("----------------   REGIONS   ----------------\nArea:                    8.0000\n"
                                "Perimeter:               12.0000\nBounding box:         X: 0.0000  --  4.0000\n"
                                "                      Y: 0.0000  --  2.0000\nCentroid:             X: 2.0000\n"))
        << msg;
    EXPECT_NE(msg.find("\nPrincipal moments and X-Y directions about centroid:\n                      I: 2.6667 along ["),
              std::string::npos)
        << msg;

    // Two regions: two blocks, one newline between them; non-regions are skipped.
    const Handle g = add_region(s, square(0, 0, 1, 1));
    const Handle line = add_line(s, 0, 0, 1, 1);
    r = run(s, "massprop", fmt::format(R"({{"handles":{}}})", list({h, line, g})));
    ASSERT_TRUE(r);
    EXPECT_EQ((*r)["regions"].size(), 2u);
    EXPECT_NE(std::string((*r)["message"]).find("]\n----------------   REGIONS"), std::string::npos);
    EXPECT_EQ(fails(s, "massprop", fmt::format(R"({{"handle":"{}"}})", line.hex())), "Select one or more regions.");

    // In feet and inches the lengths are feet and inches, the area square inches and feet and the
    // moments plain inches to the fourth: none of them reads as a length.
    (*s.doc_mut())->header.set_i64("LUNITS", 3);
    r = run(s, "massprop", fmt::format(R"({{"handle":"{}"}})", h.hex()));
    ASSERT_TRUE(r);
    const std::string feet = (*r)["message"];
    EXPECT_NE(feet.find("\nArea:                    8.00 sq in (0.0556 sq ft)\nPerimeter:               1'-0.0000\"\n"),
              std::string::npos)
        << feet;
    EXPECT_NE(feet.find("\nMoments of inertia:   X: 10.6667\n"), std::string::npos) << feet;
}

// A disc about the origin: its moments exact (πr⁴/4), no sign on what shows as zero, and the axes
// for its directions, where every direction is principal.
TEST(MassProp, CircleIsExact) {
    Session s = view_session();
    const Handle h = add_region(s, Region::from_loop({{{-10, 0}, 1.0}, {{10, 0}, 1.0}}));
    auto r = run(s, "massprop", fmt::format(R"({{"handle":"{}"}})", h.hex()));
    ASSERT_TRUE(r) << r.error().text();
    const std::string msg = (*r)["message"];
    for (const char* line : {"Centroid:             X: 0.0000\n                      Y: 0.0000\n",
                             "Moments of inertia:   X: 7853.9816\n                      Y: 7853.9816\n",
                             "Radii of gyration:    X: 5.0000\n                      Y: 5.0000\n",
                             "I: 7853.9816 along [1.0000 0.0000]\n                      J: 7853.9816 along [0.0000 1.0000]"})
        EXPECT_NE(msg.find(line), std::string::npos) << line << "\n" << msg;
    EXPECT_EQ((*r)["regions"][0]["principalDirections"].dump(), "[[1.0,0.0],[0.0,1.0]]");
}

}  // namespace
}  // namespace brivok_engine::test
