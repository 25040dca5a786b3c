// The session's object snap override: the next point, picked or typed, snapped within the
// aperture; plain picks are not snapped by the running modes.
#include <gtest/gtest.h>

#include "engine/snap/modes.hpp"
#include "engine/snap/viewport_point.hpp"
#include "engine/tests/support.hpp"

namespace brivok_engine::test {
namespace {

using brivok_doc::Space;

// A two-point prompt whose first point may stay deferred; it keeps what it is given.
class TwoPointM final : public Interactive {
public:
    std::string name() const override { return "TWO"; }
    Prompt prompt(const Session&) const override {
        Prompt p(first_ ? "Specify second point" : "Specify first point", Accept{.point = true, .enter = true});
        p.base = first_;
        p.deferral = !first_;
        return p;
    }
    StepResult input(Session& s, const Input& in) override {
        got.push_back(in);
        viewport = s.pick_viewport_point() ? std::optional(*s.pick_viewport_point()) : std::nullopt;
        if (in.is(Input::Kind::Snap)) {
            first_ = in.deferred().pick;
            return Step::Continue;
        }
        if (!in.is(Input::Kind::Point)) return Step::Done;
        if (first_) return Step::Done;
        first_ = in.where();
        return Step::Continue;
    }
    static inline std::vector<Input> got;
    static inline std::optional<snap::ViewportPoint> viewport;

private:
    std::optional<Vec2> first_;
};

std::vector<CommandSpec> two_specs() {
    CommandSpec s;
    s.id = "two";
    s.label = "Two";
    s.run = &run_nothing;
    s.enabled = &cmd::has_doc;
    s.machine = [](Session&) -> std::expected<std::unique_ptr<Interactive>, EngineError> {
        return std::make_unique<TwoPointM>();
    };
    return {s};
}

Session two_session() {
    static const cmd::Module modules[] = {{"snaptest", &two_specs, nullptr, nullptr}};
    static const cmd::CommandTable table = cmd::CommandTable::assemble(modules);
    Session s = Session::empty();
    s.use_commands(&table);
    s.new_drawing(false);
    TwoPointM::got.clear();
    TwoPointM::viewport.reset();
    return s;
}

// The only line of the drawing other than the given one.
const ent::Line* drawn_line(const Session& s, Handle other) {
    for (const auto& e : (*s.doc())->model) {
        if (e->handle != other) return e->kind.get_if<ent::EntityKind::Type::Line>();
    }
    return nullptr;
}

// A new session's aperture: 10 pixels of 10 / 800 drawing units.
constexpr double kRadius = 0.125;

TEST(SessionSnap, OverrideSnapsTypedAndPickedPoints) {
    Session s = session();
    const Handle l = add_line(s, 0, 0, 10, 0);
    ASSERT_TRUE(s.cmdline("t.line"));
    s.set_snap_override(snap::kEndpoint);
    ASSERT_TRUE(s.cmdline("10.05,0.03"));
    EXPECT_FALSE(s.snap_override());  // used up
    ASSERT_TRUE(s.cmdline("20,5"));
    ASSERT_TRUE(s.cmdline(""));
    const ent::Line* made = drawn_line(s, l);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->a, (Vec3{10, 0, 0}));
    EXPECT_EQ(made->b, (Vec3{20, 5, 0}));

    Session m = session();
    const Handle l2 = add_line(m, 0, 0, 10, 0);
    ASSERT_TRUE(m.cmdline("t.line"));
    m.set_snap_override(snap::kMidpoint);
    ASSERT_TRUE(m.input(Input::pick({5, 0.05})));
    ASSERT_TRUE(m.input(Input::pick({5, 5})));
    ASSERT_TRUE(m.cmdline(""));
    ASSERT_NE(drawn_line(m, l2), nullptr);
    EXPECT_EQ(drawn_line(m, l2)->a, (Vec3{5, 0, 0}));
}

TEST(SessionSnap, NothingFoundIsEchoedAndThePointDropped) {
    Session s = session();
    add_line(s, 0, 0, 10, 0);
    ASSERT_TRUE(s.cmdline("t.line"));
    s.take_output();
    s.set_snap_override(snap::kEndpoint);
    ASSERT_TRUE(s.input(Input::pick({5, 5})));
    ASSERT_EQ(s.output().size(), 1u);
    EXPECT_EQ(s.output()[0], "No Endpoint found for specified point.");
    EXPECT_EQ(s.prompt_text(), "Specify first point [Oops/Close]");
    EXPECT_FALSE(s.snap_override());
    EXPECT_EQ(s.last_point(), std::nullopt);
}

TEST(SessionSnap, PlainPicksAndTheNoneOverrideAreNotSnapped) {
    for (const bool none : {false, true}) {
        SCOPED_TRACE(none ? "override none" : "no override");
        Session s = session();
        add_line(s, 0, 0, 10, 0);
        ASSERT_EQ(s.settings().osmode & snap::kEndpoint, snap::kEndpoint);
        ASSERT_TRUE(s.cmdline("t.line"));
        if (none) s.set_snap_override(0);
        ASSERT_TRUE(s.input(Input::pick({10.05, 0.03})));
        EXPECT_EQ(s.last_point(), (Vec2{10.05, 0.03}));
    }
}

TEST(SessionSnap, ApertureAndOsnaphatch) {
    Session s = session();
    ent::Hatch h;
    h.loops.push_back({{{{0, 0}}, {{4, 0}}, {{4, 4}}, {{0, 4}}}, true, {}});
    ASSERT_TRUE(s.add_entity(h));
    ASSERT_TRUE(s.cmdline("t.line"));
    s.set_snap_override(snap::kEndpoint);
    ASSERT_TRUE(s.input(Input::pick({4.05, 4.05})));
    EXPECT_EQ(s.last_point(), std::nullopt);
    s.settings().osnaphatch = true;
    s.set_snap_override(snap::kEndpoint);
    ASSERT_TRUE(s.input(Input::pick({4.05, 4.05})));
    EXPECT_EQ(s.last_point(), (Vec2{4, 4}));
    // Beyond the aperture nothing is found; a larger APERTURE reaches it.
    s.set_snap_override(snap::kEndpoint);
    ASSERT_TRUE(s.input(Input::pick({4 + kRadius, 0.01})));
    EXPECT_EQ(s.last_point(), (Vec2{4, 4}));
    s.settings().aperture = 20;
    s.set_snap_override(snap::kEndpoint);
    ASSERT_TRUE(s.input(Input::pick({4 + kRadius, 0.01})));
    EXPECT_EQ(s.last_point(), (Vec2{4, 0}));
}

TEST(SessionSnap, BaseAndDeferralComeFromThePrompt) {
    Session s = two_session();
    ASSERT_TRUE(s.add_entity(ent::Circle{{0, 0, 0}, 1}));
    ASSERT_TRUE(s.add_entity(ent::Line{{-5, -3, 0}, {5, -3, 0}}));
    ASSERT_TRUE(s.cmdline("two"));
    s.set_snap_override(snap::kTangent);
    ASSERT_TRUE(s.input(Input::pick({0, 1.05})));
    ASSERT_EQ(TwoPointM::got.size(), 1u);
    ASSERT_TRUE(TwoPointM::got[0].is(Input::Kind::Snap));
    EXPECT_EQ(TwoPointM::got[0].deferred().mode, snap::kTangent);
    EXPECT_EQ(TwoPointM::got[0].deferred().pick, (Vec2{0, 1}));
    // The second prompt has the first point as its base: a perpendicular foot from it.
    s.set_snap_override(snap::kPerpendicular);
    ASSERT_TRUE(s.input(Input::pick({0.05, -3.05})));
    ASSERT_EQ(TwoPointM::got.size(), 2u);
    ASSERT_TRUE(TwoPointM::got[1].is(Input::Kind::Point));
    EXPECT_EQ(TwoPointM::got[1].where(), (Vec2{0, -3}));
}

namespace {

// A line (0,0)-(10,0) in model space, seen in Layout1 through a viewport at twice its size
// centred on (50, 50), with Layout1 current.
Session line_through_a_viewport(bool on = true) {
    Session s = two_session();
    {
        auto d = s.doc_mut();
        (void)(*d)->add(Space::model(), {}, ent::Line{{0, 0, 0}, {10, 0, 0}});
        ent::Viewport v;
        v.center = {50, 50, 0};
        v.width = 40;
        v.height = 30;
        v.viewCenter = {5, 0};
        v.viewHeight = 15;
        v.id = 2;
        v.on = on;
        (void)(*d)->add(Space::paper("Layout1"), {}, v);
    }
    (*s.state())->layout = "Layout1";
    return s;
}

}  // namespace

TEST(SessionSnap, PointsThroughALayoutViewport) {
    Session s = line_through_a_viewport();
    ASSERT_EQ(s.space(), Space::paper("Layout1"));
    ASSERT_TRUE(s.cmdline("two"));
    s.set_snap_override(snap::kEndpoint);
    ASSERT_TRUE(s.input(Input::pick({60.05, 50})));
    ASSERT_EQ(TwoPointM::got.size(), 1u);
    EXPECT_EQ(TwoPointM::got[0].where(), (Vec2{60, 50}));
    ASSERT_TRUE(TwoPointM::viewport);
    EXPECT_EQ(TwoPointM::viewport->model, (Vec2{10, 0}));
    EXPECT_EQ(TwoPointM::viewport->scale, 2.0);
    // A typed point that follows carries no viewport point.
    ASSERT_TRUE(s.cmdline("1,1"));
    EXPECT_FALSE(TwoPointM::viewport);
}

// A viewport hidden by object isolation is not drawn, one turned off shows no model space, and
// nothing snaps through either.
TEST(SessionSnap, NothingThroughAHiddenViewport) {
    for (const bool isolated : {true, false}) {
        SCOPED_TRACE(isolated ? "hidden by isolation" : "turned off");
        Session s = line_through_a_viewport(/*on=*/isolated);
        if (isolated) {
            Handle viewport;
            for (Handle h : (*s.doc())->space(Space::paper("Layout1"))->handles()) viewport = h;
            (*s.doc_mut())->hidden_objects.insert(viewport);
        }
        ASSERT_TRUE(s.cmdline("two"));
        s.set_snap_override(snap::kEndpoint);
        TwoPointM::got.clear();
        (void)s.take_output();
        ASSERT_TRUE(s.input(Input::pick({60.05, 50})));
        EXPECT_TRUE(TwoPointM::got.empty());
        EXPECT_EQ(s.output(), std::vector<std::string>{"No Endpoint found for specified point."});
    }
}

// A viewport clipped by an outline shows model space only inside it: the line's end under the
// outline snaps, the one outside it does not, though both lie in the viewport's rectangle.
TEST(SessionSnap, ThroughAClippedViewportOnlyInsideItsOutline) {
    Session s = line_through_a_viewport();
    {
        auto d = s.doc_mut();
        const Space paper = Space::paper("Layout1");
        Handle viewport;
        for (Handle h : (*d)->space(paper)->handles()) viewport = h;
        const std::vector<brivok_geom::PolyVertex> outline{{{30, 35}, 0}, {{70, 35}, 0}, {{30, 65}, 0}};
        const auto boundary = (*d)->add(paper, {}, ent::LwPolyline{outline, true});
        ASSERT_TRUE(boundary);
        ASSERT_TRUE((*d)->modify_entity(viewport, [&](ent::Entity& e) {
            e.kind.get_if<ent::EntityKind::Type::Viewport>()->clip = *boundary;
        }));
    }
    const struct {
        Vec2 pick;
        bool found;
    } cases[] = {{{40.05, 50}, true}, {{60.05, 50}, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pick.x);
        ASSERT_TRUE(s.cmdline("two"));
        s.set_snap_override(snap::kEndpoint);
        TwoPointM::got.clear();
        ASSERT_TRUE(s.input(Input::pick(c.pick)));
        ASSERT_EQ(TwoPointM::got.size(), c.found ? 1u : 0u);
        if (c.found) {
            EXPECT_EQ(TwoPointM::got[0].where(), (Vec2{40, 50}));
        }
        s.cancel();
    }
}

// Working through an active viewport, objects on a layer frozen in it are not shown there and give
// no snap points; thawed, they do.
TEST(SessionSnap, ThroughTheActiveViewportNotItsFrozenLayers) {
    for (const bool frozen : {false, true}) {
        SCOPED_TRACE(frozen ? "frozen in the viewport" : "thawed");
        Session s = line_through_a_viewport();
        Handle viewport;
        for (Handle h : (*s.doc())->space(Space::paper("Layout1"))->handles()) viewport = h;
        if (frozen) {
            ASSERT_TRUE((*s.doc_mut())->modify_entity(viewport, [](ent::Entity& e) {
                e.kind.get_if<ent::EntityKind::Type::Viewport>()->frozenLayers = {"0"};
            }));
        }
        (*s.state())->viewport = viewport;
        ASSERT_EQ(s.space(), Space::model());
        ASSERT_TRUE(s.cmdline("two"));
        s.set_snap_override(snap::kEndpoint);
        TwoPointM::got.clear();
        ASSERT_TRUE(s.input(Input::pick({10.01, 0})));
        ASSERT_EQ(TwoPointM::got.size(), frozen ? 0u : 1u);
        if (!frozen) {
            EXPECT_EQ(TwoPointM::got[0].where(), (Vec2{10, 0}));
        }
    }
}

// A snapped point that a later modifier moves is no longer the model point it was snapped to:
// the viewport point goes with it.
TEST(SessionSnap, ViewportPointOnlyWhileTheSnapStands) {
    Session s = line_through_a_viewport();
    ASSERT_TRUE(s.cmdline("two"));
    struct Case {
        const char* name;
        std::vector<const char*> lines;
        Vec2 want;
        bool viewport;
    };
    // Model (0, 0) and (10, 0) lie at paper (40, 50) and (60, 50).
    const Case cases[] = {
        {"snap alone", {"end", "60.05,50"}, {60, 50}, true},
        {"midpoint of two snaps", {"m2p", "end", "39.95,50", "end", "60.05,50"}, {50, 50}, false},
        {"filter over a snap", {".x", "end", "60.05,50", "7,8"}, {60, 8}, false},
        {"snap then angle", {"<90", "end", "60.05,50"}, {60, 50}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TwoPointM::got.clear();
        for (const char* line : c.lines) {
            auto r = s.cmdline(line);
            ASSERT_TRUE(r) << line << ": " << r.error().text();
        }
        ASSERT_EQ(TwoPointM::got.size(), 1u);
        EXPECT_EQ(TwoPointM::got[0].where(), c.want);
        EXPECT_EQ(TwoPointM::viewport.has_value(), c.viewport);
        // Back to the first prompt for the next case.
        s.cancel();
        ASSERT_TRUE(s.cmdline("two"));
    }
}

}  // namespace
}  // namespace brivok_engine::test
