// MLEDIT: crosses, tees and corner joints between two multilines, the cut, weld and vertex tools
// on one, the parameter checks of the JSON face and the typed face.
#include <string>

#include "engine/cmd/draw/mline/edit.hpp"
#include "engine/tests/draw_support.hpp"
#include "engine/tests/kit.hpp"

using namespace brivok_engine;
using namespace brivok_engine::test::draw;
using Type = ent::EntityKind::Type;
using ent::mline::MLine;
using ent::mline::MLineCut;
using Cuts = std::vector<MLineCut>;

namespace {

// A multiline of the default style (elements at ±0.5) centred on the points.
Handle band(Session& s, const std::string& points, const std::string& more = "") {
    auto r = s.execute("mline", Json::parse(R"({"justification":"zero","points":)" + points + more + "}"));
    EXPECT_TRUE(r) << points;
    return *Handle::parse_hex(r->at("handle").get<std::string>());
}

MLine rec(const Session& s, Handle h) { return *entity(s, h).kind.get_if<Type::MLine>(); }

Json pair(std::string_view tool, Handle a, Vec2 p1, Handle b, Vec2 p2) {
    return {{"tool", tool}, {"first", a.hex()}, {"p1", {p1.x, p1.y}}, {"second", b.hex()}, {"p2", {p2.x, p2.y}}};
}

Json one(std::string_view tool, Handle h, Vec2 p1, std::optional<Vec2> p2 = std::nullopt) {
    Json j{{"tool", tool}, {"handle", h.hex()}};
    if (p2) {
        j["p1"] = {p1.x, p1.y};
        j["p2"] = {p2->x, p2->y};
    } else {
        j["point"] = {p1.x, p1.y};
    }
    return j;
}

void edit(Session& s, const Json& params) {
    auto r = s.execute("mledit", params);
    ASSERT_TRUE(r) << params.dump() << ": " << r.error().text();
    EXPECT_TRUE(r->is_null());
}

}  // namespace

TEST(MleditCross, CutsAcrossTheOthersWidth) {
    struct Case {
        const char* tool;
        Cuts first;
        Cuts second;
    };
    // The first runs along x from -10, the second along y from -10: each crosses the other's
    // two lines 9.5 and 10.5 along its own.
    const Cuts both = {{0, 9.5, 10.5}, {1, 9.5, 10.5}};
    const Case cases[] = {{" cc", both, {}}, {"OC", both, both}, {"mc ", both, both}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tool);
        Session s = session();
        const Handle a = band(s, "[[-10,0],[10,0]]");
        const Handle b = band(s, "[[0,-10],[0,10]]");
        edit(s, pair(c.tool, a, {-5, 0}, b, {0, 5}));
        EXPECT_EQ(rec(s, a).vertices[0].cuts, c.first);
        EXPECT_EQ(rec(s, b).vertices[0].cuts, c.second);
    }

    // A three-element band: an open cross runs the middle line of the second through, a merged
    // one also that of the first.
    Session s = session();
    ASSERT_TRUE(s.execute("mlstyle", Json::parse(
                                          R"({"name":"Three","elements":[{"offset":1},{"offset":0},{"offset":-1}]})")));
    const Handle a = band(s, "[[-10,0],[10,0]]");
    const Handle b = band(s, "[[0,-10],[0,10]]");
    const Handle a2 = band(s, "[[-10,20],[10,20]]");
    const Handle b2 = band(s, "[[0,10],[0,30]]");
    edit(s, pair("oc", a, {-5, 0}, b, {0, 5}));
    EXPECT_EQ(rec(s, a).vertices[0].cuts, (Cuts{{0, 9, 11}, {1, 9, 11}, {2, 9, 11}}));
    EXPECT_EQ(rec(s, b).vertices[0].cuts, (Cuts{{0, 9, 11}, {2, 9, 11}}));
    edit(s, pair("mc", a2, {-5, 20}, b2, {0, 25}));
    EXPECT_EQ(rec(s, a2).vertices[0].cuts, (Cuts{{0, 9, 11}, {2, 9, 11}}));

    // Crossing a one-element multiline cuts nothing: its two outer lines are one.
    ASSERT_TRUE(s.execute("mlstyle", Json::parse(R"({"name":"Single","elements":[{"offset":0}]})")));
    const Handle thin = band(s, "[[5,-10],[5,10]]");
    const Handle c = band(s, "[[-10,40],[10,40]]", R"(,"style":"standard")");
    edit(s, pair("cc", c, {-5, 40}, thin, {5, 0}));
    EXPECT_TRUE(rec(s, c).vertices[0].cuts.empty());
    EXPECT_EQ(refusal(s, "mledit", pair("cc", a, {0, 0}, a, {1, 0})), "Select two different multilines.");
}

TEST(MleditTee, StemMeetsTheBarsFace) {
    Session s = session();
    const Handle bar = band(s, "[[-10,0],[10,0]]");
    // Short of the bar: extended to its near face, with no cap there.
    const Handle stem = band(s, "[[0,-10],[0,-3]]");
    edit(s, pair("ct", stem, {0, -5}, bar, {5, 0}));
    expect_near(rec(s, stem).points(), std::vector<Vec2>{{0, -10}, {0, -0.5}}, 1e-9);
    EXPECT_TRUE(rec(s, stem).noEndCaps);
    EXPECT_TRUE(rec(s, bar).vertices[0].cuts.empty());

    // Through the bar, picked beyond it: the far part stays, from the far face; an open tee
    // opens that face where the stem meets it.
    const Handle through = band(s, "[[4,-10],[4,10]]");
    edit(s, pair("OT", through, {4, 5}, bar, {5, 0}));
    expect_near(rec(s, through).points(), std::vector<Vec2>{{4, 0.5}, {4, 10}}, 1e-9);
    EXPECT_TRUE(rec(s, through).noStartCaps);
    EXPECT_EQ(rec(s, bar).vertices[0].cuts, (Cuts{{0, 13.5, 14.5}}));

    const Handle parallel = band(s, "[[-10,5],[10,5]]");
    EXPECT_EQ(refusal(s, "mledit", pair("ct", parallel, {0, 5}, bar, {0, 0})), "The multilines are parallel.");
    EXPECT_EQ(refusal(s, "mledit", pair("mt", stem, {0, -5}, bar, {0, 0})), "Merged tee is not available yet.");

    // A closed stem is opened at the bar with its new end at both ends: two vertices more, which
    // a stem at the vertex limit has no room for.
    Json ring = Json::array();
    for (int i = 0; i < 19998; ++i) ring.push_back({i * 0.001 - 5, -20});
    ring.push_back({15, -30});
    ring.push_back({-5, -30});
    const Handle full = band(s, ring.dump(), R"(,"closed":true)");
    ASSERT_EQ(rec(s, full).vertices.size(), 20000u);
    const Handle post = band(s, "[[0,-40],[0,0]]");
    const MLine before = rec(s, full);
    EXPECT_EQ(refusal(s, "mledit", pair("ct", full, {-1, -20}, post, {0, -10})), "Too many vertices.");
    EXPECT_EQ(rec(s, full), before);
}

TEST(MleditCorner, JoinsOrTrims) {
    Session s = session();
    const Handle a = band(s, "[[0,0],[10,0]]");
    const Handle b = band(s, "[[12,3],[12,10]]");
    edit(s, pair("cj", a, {5, 0}, b, {12, 6}));
    expect_near(rec(s, a).points(), std::vector<Vec2>{{0, 0}, {12, 0}, {12, 10}}, 1e-9);
    EXPECT_FALSE(rec(s, a).noEndCaps);
    EXPECT_FALSE((*s.doc())->entity(b));

    // Different scales: both only trimmed or extended to the corner.
    const Handle c = band(s, "[[0,20],[10,20]]");
    const Handle d = band(s, "[[12,23],[12,30]]", R"(,"scale":2)");
    edit(s, pair("cj", c, {5, 20}, d, {12, 26}));
    expect_near(rec(s, c).points(), std::vector<Vec2>{{0, 20}, {12, 20}}, 1e-9);
    expect_near(rec(s, d).points(), std::vector<Vec2>{{12, 20}, {12, 30}}, 1e-9);

    const Handle closed = band(s, "[[0,40],[10,40],[10,50]]", R"(,"closed":true)");
    const Handle e = band(s, "[[20,45],[30,45]]");
    EXPECT_EQ(refusal(s, "mledit", pair("cj", e, {25, 45}, closed, {10, 45})), "Corner joints need open multilines.");
    const Handle f = band(s, "[[0,60],[10,60]]");
    const Handle g = band(s, "[[0,70],[10,70]]");
    EXPECT_EQ(refusal(s, "mledit", pair("cj", f, {5, 60}, g, {5, 70})), "The multilines are parallel.");

    // A joint that would pass the vertex limit is refused, and neither multiline changes.
    Json long_path = Json::array();
    for (int i = 0; i < 15000; ++i) long_path.push_back({i * 0.01 - 200, 100});
    long_path.push_back({-40, 100});
    Json up = Json::array();
    for (int i = 0; i < 6000; ++i) up.push_back({-30, 110 + i * 0.01});
    const Handle l1 = band(s, long_path.dump());
    const Handle l2 = band(s, up.dump());
    const MLine before1 = rec(s, l1);
    const MLine before2 = rec(s, l2);
    EXPECT_EQ(refusal(s, "mledit", pair("cj", l1, {-40.5, 100}, l2, {-30, 110.005})), "Too many vertices.");
    EXPECT_EQ(rec(s, l1), before1);
    EXPECT_EQ(rec(s, l2), before2);

    // Never joined across spaces (the second would be deleted from its own).
    auto doc = s.doc_mut();
    const Handle paper = *(*doc)->add(brivok_doc::Space::paper("Layout1"), {}, rec(s, d));
    EXPECT_EQ(refusal(s, "mledit", pair("cj", f, {5, 60}, paper, {12, 26})),
              "Corner joints need multilines in the same space.");
    EXPECT_TRUE((*s.doc())->entity(paper));
}

TEST(MleditTrims, KeepTheGapsOnWhatStays) {
    struct Gap {
        bool second;
        Vec2 p1, p2;
    };
    struct Case {
        const char* name;
        const char* tool;
        const char* first;
        const char* second;
        std::vector<Gap> gaps;  // cut across all elements before the edit
        Vec2 pick1, pick2;
        std::vector<std::pair<std::size_t, Cuts>> want;  // on the first afterwards, by vertex
    };
    const Case cases[] = {
        // Extended to the bar: the gap 2 to 3 from the start stays.
        {"tee keeping the start", "ct", "[[0,-10],[0,-3]]", "[[-10,0],[10,0]]", {{false, {-1, -8}, {1, -7}}},
         {0, -5}, {5, 0}, {{0, {{0, 2, 3}, {1, 2, 3}}}}},
        // Cut at the bar's far face (y 0.5): the gap at y 5 to 6 is now measured from there.
        {"tee keeping the end", "ot", "[[4,-10],[4,10]]", "[[-10,0],[10,0]]", {{false, {3, 5}, {5, 6}}},
         {4, 5}, {5, 0}, {{0, {{0, 4.5, 5.5}, {1, 4.5, 5.5}}}}},
        // Joined: past the new corner each element starts where its miter puts it (x 11.5 and
        // 12.5 at y 0.5 and -0.5), and the second's gap at y 6 to 7 is measured from there.
        {"corner joint", "cj", "[[0,0],[10,0]]", "[[12,3],[12,10]]",
         {{false, {2, -1}, {3, 1}}, {true, {11, 6}, {13, 7}}}, {5, 0}, {12, 6},
         {{0, {{0, 2, 3}, {1, 2, 3}}}, {1, {{0, 5.5, 6.5}, {1, 6.5, 7.5}}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Session s = session();
        const Handle a = band(s, c.first);
        const Handle b = band(s, c.second);
        for (const Gap& g : c.gaps) edit(s, one("ca", g.second ? b : a, g.p1, g.p2));
        edit(s, pair(c.tool, a, c.pick1, b, c.pick2));
        const MLine m = rec(s, a);
        for (const auto& [vertex, want] : c.want) {
            SCOPED_TRACE(vertex);
            ASSERT_LT(vertex, m.vertices.size());
            const Cuts& got = m.vertices[vertex].cuts;
            ASSERT_EQ(got.size(), want.size());
            for (std::size_t i = 0; i < got.size(); ++i) {
                EXPECT_EQ(got[i].element, want[i].element);
                EXPECT_NEAR(got[i].start, want[i].start, 1e-9);
                EXPECT_NEAR(got[i].end, want[i].end, 1e-9);
            }
        }
    }
}

TEST(MleditCut, CutsAndWelds) {
    Session s = session();
    const Handle h = band(s, "[[0,0],[10,0],[10,10]]");
    // The element nearest p1, with the stretch on its own line; p1 and p2 either way round.
    edit(s, one("cs", h, {2, 0.4}, Vec2{5, 0.4}));
    edit(s, one("cs", h, {5, -0.4}, Vec2{2, 0}));
    // Measured on each line from its first point: element 0 starts at (0, 0.5), element 1 at (0, -0.5).
    EXPECT_EQ(rec(s, h).vertices[0].cuts, (Cuts{{0, 2, 5}, {1, 2, 5}}));
    // Beyond both ends: every element over the whole of the segment's line.
    // On segment 1 the inner line runs from (9.5, 0.5) to (9.5, 10), the outer one from (10.5, -0.5)
    // to (10.5, 10).
    edit(s, one("ca", h, {10, 11}, Vec2{10, -5}));
    const Cuts ca = rec(s, h).vertices[1].cuts;
    ASSERT_EQ(ca.size(), 2u);
    for (std::size_t e = 0; e < 2; ++e) {
        EXPECT_EQ(ca[e].element, e);
        EXPECT_EQ(ca[e].start, 0.0);
        EXPECT_NEAR(ca[e].end, e == 0 ? 9.5 : 10.5, 1e-12);
    }

    // A weld in the middle of a gap leaves two; over a whole gap removes it.
    edit(s, one("wa", h, {3, 0.5}, Vec2{4, 0.5}));
    EXPECT_EQ(rec(s, h).vertices[0].cuts, (Cuts{{0, 2, 3}, {0, 4, 5}, {1, 2, 3}, {1, 4, 5}}));
    edit(s, one("wa", h, {0, 0}, Vec2{10, 0}));
    EXPECT_TRUE(rec(s, h).vertices[0].cuts.empty());

    // The 1,001st cut on a vertex is not added.
    MLine full = rec(s, h);
    full.vertices[0].cuts.assign(1000, MLineCut{0, 1, 2});
    ASSERT_TRUE(cmd::draw2::mline::store(s, h, full));
    edit(s, one("cs", h, {6, 0.5}, Vec2{7, 0.5}));
    EXPECT_EQ(rec(s, h).vertices[0].cuts.size(), 1000u);
    // Nor does a weld that splits gaps take the vertex past the limit: gaps that overlap are
    // joined, and one that leaves too many apart is refused whole.
    edit(s, one("wa", h, {1.4, 0.5}, Vec2{1.6, 0.5}));
    EXPECT_EQ(rec(s, h).vertices[0].cuts, (Cuts{{0, 1, 1.4}, {0, 1.6, 2}}));
    for (std::size_t i = 0; i < 1000; ++i) full.vertices[0].cuts[i] = {0, i * 0.009, i * 0.009 + 0.005};
    ASSERT_TRUE(cmd::draw2::mline::store(s, h, full));
    const auto split = s.execute("mledit", one("wa", h, {0.0105, 0.5}, Vec2{0.011, 0.5}));
    ASSERT_FALSE(split);
    EXPECT_EQ(split.error().text(), "A multiline segment holds at most 1000 gaps.");
    EXPECT_EQ(rec(s, h), full);
}

TEST(MleditVertex, AddsAndDeletes) {
    Session s = session();
    const Handle h = band(s, "[[0,0],[10,0]]");
    MLine m = rec(s, h);
    m.vertices[0].cuts = {{0, 1, 2}, {1, 6, 8}};
    ASSERT_TRUE(cmd::draw2::mline::store(s, h, m));
    EXPECT_EQ(refusal(s, "mledit", one("av", h, {1e-10, 3})), "A vertex is already there.");
    // The gap beyond the new vertex moves to it, measured from there.
    edit(s, one("av", h, {4, 1}));
    m = rec(s, h);
    EXPECT_EQ(m.points(), (std::vector<Vec2>{{0, 0}, {4, 0}, {10, 0}}));
    EXPECT_EQ(m.vertices[0].cuts, (Cuts{{0, 1, 2}}));
    EXPECT_EQ(m.vertices[1].cuts, (Cuts{{1, 2, 4}}));

    // After a corner each element starts where the corner's miter puts it: a gap keeps its place
    // on its own element's line, and one across the new vertex stays open on both sides of it.
    const Handle bend = band(s, "[[0,0],[10,0],[10,10]]");
    MLine b = rec(s, bend);
    // The second segment's lines start at y 0.5 (left, element 0) and y -0.5 (right, element 1).
    b.vertices[1].cuts = {{0, 3, 4}, {0, 5, 6}, {1, 3, 6}};
    ASSERT_TRUE(cmd::draw2::mline::store(s, bend, b));
    edit(s, one("av", bend, {10.2, 4}));
    b = rec(s, bend);
    const struct {
        std::size_t vertex;
        Cuts cuts;
    } want[] = {
        {1, {{0, 3, 3.5}, {1, 3, 4.5}}},
        {2, {{0, 0, 0.5}, {0, 1.5, 2.5}, {1, 0, 1.5}}},
    };
    for (const auto& w : want) {
        SCOPED_TRACE(w.vertex);
        const Cuts& got = b.vertices[w.vertex].cuts;
        ASSERT_EQ(got.size(), w.cuts.size());
        for (std::size_t i = 0; i < got.size(); ++i) {
            EXPECT_EQ(got[i].element, w.cuts[i].element);
            EXPECT_NEAR(got[i].start, w.cuts[i].start, 1e-9);
            EXPECT_NEAR(got[i].end, w.cuts[i].end, 1e-9);
        }
    }

    // Deleting the first vertex clears the gaps of the new first segment.
    edit(s, one("dv", h, {-1, 0}));
    m = rec(s, h);
    EXPECT_EQ(m.points(), (std::vector<Vec2>{{4, 0}, {10, 0}}));
    EXPECT_TRUE(m.vertices[0].cuts.empty());
    EXPECT_EQ(refusal(s, "mledit", one("dv", h, {4, 0})), "The multiline has too few vertices to delete one.");

    const Handle tri = band(s, "[[0,0],[10,0],[10,10]]", R"(,"closed":true)");
    EXPECT_EQ(refusal(s, "mledit", one("dv", tri, {0, 0})), "The multiline has too few vertices to delete one.");
    const Handle bent = band(s, "[[0,0],[10,0],[10,10],[0,10]]", R"(,"closed":true)");
    m = rec(s, bent);
    m.vertices[0].cuts = {{0, 1, 2}};
    m.vertices[3].cuts = {{0, 1, 2}};
    ASSERT_TRUE(cmd::draw2::mline::store(s, bent, m));
    // An inner vertex: the merged segment (from the vertex before) loses its gaps.
    edit(s, one("dv", bent, {11, 1}));
    m = rec(s, bent);
    EXPECT_EQ(m.points(), (std::vector<Vec2>{{0, 0}, {10, 10}, {0, 10}}));
    EXPECT_TRUE(m.vertices[0].cuts.empty());
    EXPECT_EQ(m.vertices[2].cuts.size(), 1u);
}

// Deleting a vertex turns the corner at the vertex after it: the gaps of the segment starting
// there stay where they were along the path.
TEST(MleditVertex, DeleteKeepsTheNextSegmentsGaps) {
    struct Case {
        const char* name;
        const char* points;
        bool closed;
        Vec2 p1, p2;           // the gap, cut across all elements
        Vec2 gone;             // the vertex deleted
        std::size_t at;        // the gap's vertex afterwards
        double from, to;       // the gap along its segment's path, from the segment's start
    };
    const Case cases[] = {
        {"open, inner vertex", "[[0,0],[10,0],[10,10],[20,10]]", false, {14, 10}, {16, 10}, {10, 0}, 1, 4, 6},
        {"closed, first vertex", "[[0,0],[10,0],[10,10],[0,10]]", true, {10, 4}, {10, 6}, {0, 0}, 0, 4, 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Session s = session();
        const Handle h = band(s, c.points, c.closed ? R"(,"closed":true)" : "");
        edit(s, one("ca", h, c.p1, c.p2));
        edit(s, one("dv", h, c.gone));
        const MLine m = rec(s, h);
        ASSERT_LT(c.at, m.vertices.size());
        const Cuts& cuts = m.vertices[c.at].cuts;
        ASSERT_EQ(cuts.size(), 2u);
        const auto P = m.points();
        const auto M = m.miters();
        const auto O = m.offsets();
        const Vec2 a = P[c.at];
        const Vec2 u = (P[(c.at + 1) % P.size()] - a) / (P[(c.at + 1) % P.size()] - a).len();
        for (const MLineCut& cut : cuts) {
            SCOPED_TRACE(cut.element);
            const Vec2 start = a + M[c.at] * O[cut.element];
            EXPECT_NEAR((start - a).dot(u) + cut.start, c.from, 1e-9);
            EXPECT_NEAR((start - a).dot(u) + cut.end, c.to, 1e-9);
        }
    }
}

TEST(MleditJson, RefusesBadParametersAndObjects) {
    Session s = session();
    const Handle a = band(s, "[[0,0],[10,0]]");
    const Handle line = *s.add_entity(ent::Line{{0, 5, 0}, {10, 5, 0}});
    const std::string bad = "invalid parameters for `mledit`: ";
    const std::pair<Json, std::string> cases[] = {
        {Json{{"tool", "zz"}}, bad + "`tool` must be one of CC OC MC CT OT MT CJ AV DV CS CA WA"},
        {Json{{"tool", 1}}, bad + "`tool` must be one of CC OC MC CT OT MT CJ AV DV CS CA WA"},
        {Json{{"tool", "cc"}, {"p1", {0, 0}}}, bad + "`first` (multiline handle) is required"},
        {Json{{"tool", "cc"}, {"first", a.hex()}}, bad + "`p1` ([x, y]) is required"},
        {Json{{"tool", "av"}, {"handle", a.hex()}}, bad + "`point` ([x, y]) is required"},
        {Json{{"tool", "wa"}, {"point", {0, 0}}}, bad + "`handle` (multiline handle) is required"},
        {one("cs", line, {0, 5}, Vec2{1, 5}), "Select a multiline."},
        {pair("cj", a, {0, 0}, line, {0, 5}), "Select a multiline."},
    };
    for (const auto& [params, text] : cases) EXPECT_EQ(refusal(s, "mledit", params), text) << params.dump();

    auto d = s.doc_mut();
    (*d)->ensure_layer("Locked");
    (*d)->layer("Locked")->locked = true;
    ASSERT_TRUE((*d)->modify_entity(a, [](ent::Entity& e) { e.common.layer = "Locked"; }));
    EXPECT_EQ(refusal(s, "mledit", one("ca", a, {0, 0}, Vec2{5, 0})), "The object is on a locked layer.");
}

TEST(MleditTyped, PicksAndRepeats) {
    Session s = session();
    const Handle a = band(s, "[[-10,0],[10,0]]");
    const Handle b = band(s, "[[0,-10],[0,10]]");
    type(s, {"mledit"});
    EXPECT_EQ(s.prompt_text(), "Enter mline editing option or [CC/OC/MC/CT/OT/MT/CJ/AV/DV/CS/CA/WA]");
    type(s, {"zz"});
    EXPECT_EQ(s.output().back(), "Enter one of CC OC MC CT OT MT CJ AV DV CS CA WA.");
    type(s, {"cc"});
    EXPECT_EQ(s.prompt_text(), "Select first mline");
    type(s, {"-5,0.5"});
    EXPECT_EQ(s.prompt_text(), "Select second mline or [Undo]");
    type(s, {"u", "-5,0.5", "0.5,5"});
    EXPECT_EQ(rec(s, a).vertices[0].cuts.size(), 2u);
    EXPECT_EQ(s.prompt_text(), "Select first mline");
    type(s, {""});
    EXPECT_FALSE(s.running_machine());

    type(s, {"mledit", "CS", "-8,0.5"});
    EXPECT_EQ(s.prompt_text(), "Select second point or [Undo]");
    type(s, {"-7,3"});
    EXPECT_EQ(rec(s, a).vertices[0].cuts.back(), (MLineCut{0, 2, 3}));
    // A miss is refused and the tool stays.
    type(s, {"50,50"});
    EXPECT_EQ(s.output().back(), "Select a multiline.");
    EXPECT_EQ(s.prompt_text(), "Select mline");
    type(s, {""});
    EXPECT_EQ(rec(s, b).vertices[0].cuts.size(), 0u);

    // Two multilines all but parallel meet beyond the drawing's range: that corner is refused
    // when the second is picked, and the corner joined before it stays.
    const Handle c = band(s, "[[20,0],[30,0]]");
    const MLine was = rec(s, c);
    band(s, "[[25,-5],[25,5]]");
    band(s, "[[0,20],[10,20]]");
    band(s, "[[0,30],[10,30.000000000001]]");
    type(s, {"mledit", "cj", "29,0.5", "25.5,4", "9,20.5", "9,30.5"});
    EXPECT_NE(s.output().back().find("the result lies beyond"), std::string::npos);
    EXPECT_EQ(s.prompt_text(), "Select second mline or [Undo]");
    type(s, {"u", ""});
    ASSERT_TRUE((*s.doc())->entity(c));
    EXPECT_NE(rec(s, c), was);
}
