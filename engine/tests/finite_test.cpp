// The result guard looks only at what changed, in a fixed order of spaces and blocks.
#include "engine/finite.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <optional>
#include <set>
#include <span>

#include "doc/tables/block.hpp"
#include "geom/finite.hpp"
#include "engine/tests/support.hpp"

using namespace brivok_engine;
using namespace brivok_engine::test;
using brivok_doc::Drawing;
using brivok_doc::Space;

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();

ent::Entity entity(std::uint64_t h, ent::EntityKind kind) { return ent::Entity{Handle(h), {}, std::move(kind)}; }

void put_block(Drawing& d, const std::string& name, std::vector<ent::Entity> entities) {
    auto b = std::make_shared<brivok_doc::tables::Block>(name);
    for (auto& e : entities) EXPECT_TRUE(b->entities.push(std::move(e)));
    d.blocks[name] = b;
}

// One kind added alone to an empty drawing, refused by the guard as reaching past the range or not.
struct RangeCase {
    const char* what;
    ent::EntityKind kind;
    bool beyond;
};

void expect_range(std::span<const RangeCase> cases) {
    for (const auto& c : cases) {
        Drawing before = Drawing::new_imperial();
        Drawing after = before;
        ASSERT_TRUE(after.add(Space::model(), {}, c.kind)) << c.what;
        const auto expected = c.beyond ? std::optional(finite::Fault{Handle(0x100), true}) : std::nullopt;
        EXPECT_EQ(finite::first_fault(before, after), expected) << c.what;
    }
}

}  // namespace

TEST(NonFinite, OnlyWhatChangedIsScanned) {
    Drawing before = Drawing::new_imperial();
    // An offending entity both drawings share is not this command's doing.
    ASSERT_TRUE(before.add(Space::model(), {}, line(0, 0, kInf, 0)));
    put_block(before, "KEEP", {entity(0x900, line(0, 0, kInf, 1))});
    Drawing after = before;
    EXPECT_EQ(finite::first_fault(before, after), std::nullopt);

    put_block(after, "NEW", {entity(0x901, line(0, 0, 1, 1)), entity(0x902, line(0, kInf, 1, 1))});
    EXPECT_EQ(finite::first_fault(before, after), finite::Fault{Handle(0x902)});

    // A changed block is compared entity by entity with its former state.
    Drawing later = after;
    auto block = std::make_shared<brivok_doc::tables::Block>(*later.blocks["NEW"]);
    block->entities.modify(Handle(0x901), [](ent::Entity& e) { e.common.ltscale = kInf; });
    later.blocks["NEW"] = block;
    EXPECT_EQ(finite::first_fault(after, later), finite::Fault{Handle(0x901)});
}

TEST(NonFinite, LayoutsPairByNameIgnoringCase) {
    Drawing before = Drawing::new_imperial();
    ASSERT_TRUE(before.add(Space::paper("Layout1"), {}, line(0, 0, 0, kInf)));
    Drawing after = before;
    after.layouts[0].name = "LAYOUT1";
    EXPECT_EQ(finite::first_fault(before, after), std::nullopt);
    after.layouts[0].name = "Sheet";  // no former layout of that name: scanned whole
    EXPECT_EQ(finite::first_fault(before, after), finite::Fault{Handle(0x100)});
}

TEST(NonFinite, StoredNumbersThenTheBox) {
    Drawing d = Drawing::new_imperial();
    const auto probe = [&](ent::EntityKind k) { return finite::entity_is_finite(d, entity(1, std::move(k))); };
    EXPECT_TRUE(probe(line(0, 0, 1, 1)));
    EXPECT_FALSE(probe(line(std::nan(""), 0, 1, 1)));
    // Finite numbers whose box reaches infinity: column widths that add up past the largest
    // double.
    ent::Table wide;
    wide.colWidths = {1e308, 1e308};
    wide.rowHeights = {1};
    EXPECT_FALSE(probe(wide));
    ent::Entity common = entity(1, line(0, 0, 1, 1));
    common.common.extrusion.z = kInf;
    EXPECT_FALSE(finite::entity_is_finite(d, common));

    // The first offender in store order is the one reported.
    Drawing before = d;
    Drawing after = d;
    ASSERT_TRUE(after.add(Space::model(), {}, line(0, 0, 1, 1)));
    ASSERT_TRUE(after.add(Space::model(), {}, line(kInf, 0, 1, 1)));
    ASSERT_TRUE(after.add(Space::model(), {}, line(0, kInf, 1, 1)));
    EXPECT_EQ(finite::first_fault(before, after), finite::Fault{Handle(0x101)});
    EXPECT_EQ(finite::changed_fault(after, &after.model, after.model), std::nullopt);
}

// What a command takes beyond the range of a drawing is refused; a far-off object that came so
// from a file may still be edited.
TEST(NonFinite, ObjectsTakenBeyondTheRange) {
    Drawing before = Drawing::new_imperial();
    ASSERT_TRUE(before.add(Space::model(), {}, line(0, 0, 1, 1)));   // 100
    ASSERT_TRUE(before.add(Space::model(), {}, line(0, 0, 1e20, 0)));  // 101, read from a file
    Drawing after = before;
    ASSERT_TRUE(after.add(Space::model(), {}, line(-1e12, -1e12, 1e12, 1e12)));  // the range's edge
    EXPECT_EQ(finite::first_fault(before, after), std::nullopt);
    after.model.modify(Handle(0x101), [](ent::Entity& e) { e.common.ltscale = 2; });
    EXPECT_EQ(finite::first_fault(before, after), std::nullopt);

    after.model.modify(Handle(0x100), [](ent::Entity& e) { e.kind = line(0, 0, 0, -2e12); });
    EXPECT_EQ(finite::first_fault(before, after), (finite::Fault{Handle(0x100), true}));
    Drawing added = before;
    ASSERT_TRUE(added.add(Space::paper("Layout1"), {}, line(0, 0, 3e12, 0)));
    EXPECT_EQ(finite::first_fault(before, added), (finite::Fault{Handle(0x102), true}));
}

// A text longer than a DWG file holds, counted in UTF-16 units, is refused in every kind that
// stores one whole; one read so from a file may be edited otherwise.
TEST(NonFinite, TextsLongerThanADwgFileHolds) {
    const std::string most(finite::kMostTextUnits, 'y');
    const std::string over = most + "y";
    // A character beyond U+FFFF takes two units.
    const std::string wide = std::string(finite::kMostTextUnits - 1, 'y') + "\U0001F600";
    ent::Text text;
    text.height = 1;
    ent::MText mtext;
    mtext.height = 1;
    ent::Attrib attdef;
    attdef.tag = "T";
    attdef.text.height = 1;
    ent::Insert insert;
    insert.block = "B";
    insert.attribs.push_back(attdef);
    const struct {
        const char* what;
        std::string value;
        bool refused;
    } values[] = {{"at most", most, false}, {"one more", over, true}, {"a wide character", wide, true}};
    for (const auto& v : values) {
        text.value = v.value;
        mtext.contents = v.value;
        attdef.text.value = v.value;
        insert.attribs[0].text.value = v.value;
        for (const ent::EntityKind& kind : {ent::EntityKind(text), ent::EntityKind(mtext),
                                             ent::EntityKind::of<ent::EntityKind::Type::AttDef>(attdef),
                                             ent::EntityKind(insert)}) {
            SCOPED_TRACE(std::string(v.what) + " " + std::string(kind.type_name()));
            Drawing before = Drawing::new_imperial();
            Drawing after = before;
            ASSERT_TRUE(after.add(Space::model(), {}, kind));
            const auto expected = v.refused ? std::optional(finite::Fault{Handle(0x100), false, true}) : std::nullopt;
            EXPECT_EQ(finite::first_fault(before, after), expected);
        }
    }
    Drawing before = Drawing::new_imperial();
    text.value = over;
    ASSERT_TRUE(before.add(Space::model(), {}, text));
    Drawing after = before;
    after.model.modify(Handle(0x100), [](ent::Entity& e) { e.common.ltscale = 2; });
    EXPECT_EQ(finite::first_fault(before, after), std::nullopt);
}

// The kinds whose box is told cheaply when it lies well inside the range are measured exactly
// near its edge: a polyline's or hatch's arc bulging past it between vertices inside it, a spline
// whose control points reach past it while its curve does not (or does).
TEST(NonFinite, CurvesNearTheEdgeOfTheRange) {
    constexpr double kEdge = 1e12;
    const auto bulged = [](double bulge) {
        return std::vector<brivok_geom::PolyVertex>{{{kEdge - 1, 0}, bulge}, {{kEdge - 1, 10}, 0}};
    };
    const auto polyline = [&](double bulge) { return ent::EntityKind(ent::LwPolyline{bulged(bulge), false}); };
    const auto hatch = [&](double bulge) {
        ent::Hatch h;
        h.solid = true;
        h.loops.emplace_back().vertices = bulged(bulge);
        return ent::EntityKind(std::move(h));
    };
    // A quadratic reaches half its middle control point's x: 0.8e12 inside, 1.2e12 beyond.
    const auto spline = [](double reach) {
        return ent::EntityKind(brivok_geom::Spline::from_control({{0, 0}, {2 * reach, 0}, {0, 1}}, 2));
    };
    const RangeCase cases[] = {
        {"polyline bulging outward", polyline(1), true},
        {"polyline bulging inward", polyline(-1), false},
        {"hatch bulging outward", hatch(1), true},
        {"hatch bulging inward", hatch(-1), false},
        {"spline within", spline(0.8e12), false},
        {"spline beyond", spline(1.2e12), true},
    };
    expect_range(cases);
}

// The plain kinds, whose box is told from their numbers when it lies well inside the range, are
// refused when their pieces reach past it from points inside it.
TEST(NonFinite, PlainKindsReachingPastTheRange) {
    const auto text = [](double x, std::string value, double height) {
        ent::Text t;
        t.insert = {x, 0, 0};
        t.value = std::move(value);
        t.height = height;
        return ent::EntityKind(std::move(t));
    };
    const auto mtext = [](double x, double width) {
        ent::MText t;
        t.insert = {x, 0, 0};
        t.contents = "A";
        t.height = 1;
        t.width = width;
        return ent::EntityKind(std::move(t));
    };
    const RangeCase cases[] = {
        {"circle within", ent::Circle{{0.3e12, 0, 0}, 0.3e12}, false},
        {"circle past", ent::Circle{{0.9e12, 0, 0}, 0.2e12}, true},
        {"circle of a negative radius past", ent::Circle{{0, -0.9e12, 0}, -0.2e12}, true},
        {"arc past", ent::Arc{{0.9e12, 0, 0}, 0.2e12, 0, 3.14159}, true},
        {"ellipse past by its minor axis", ent::Ellipse{{0, 0.95e12, 0}, {0.1e12, 0, 0}, 1, 0, brivok_geom::kTau}, true},
        {"ellipse within", ent::Ellipse{{0, 0.3e12, 0}, {0.1e12, 0, 0}, 0.5, 0, brivok_geom::kTau}, false},
        {"text within", text(0.3e12, "ABC", 1e9), false},
        {"text past by its width", text(0.9e12, "ABCDEFGH", 0.1e12), true},
        {"text past by its height", text(0, "A", 2e12), true},
        {"mtext past by its width", mtext(0.6e12, 0.5e12), true},
        {"mtext within", mtext(0.3e12, 0.1e12), false},
    };
    expect_range(cases);
}

// Over a store of many chunks, scanned by several threads, the fault reported is still the first
// in store order.
TEST(NonFinite, FirstFaultOfManyChunks) {
    Drawing before = Drawing::new_imperial();
    for (int i = 0; i < 40'000; ++i) ASSERT_TRUE(before.add(Space::model(), {}, line(i, 0, i, 1)));
    const std::vector<Handle> order = before.model.handles();
    for (const std::size_t first : {std::size_t{5}, std::size_t{20'000}, std::size_t{39'999}}) {
        Drawing after = before;
        for (const std::size_t at : {first, (first + 30'000) % 40'000, std::size_t{39'999}}) {
            if (at < first) continue;
            after.model.modify(order[at], [](ent::Entity& e) { e.kind = line(0, 0, kInf, 0); });
        }
        EXPECT_EQ(finite::first_fault(before, after), finite::Fault{order[first]}) << first;
    }
}

namespace {

// The JSON writer's walk of an entity's numbers, which the guard's direct walk must agree with.
bool finite_by_writer(const ent::Entity& e) {
    brivok_geom::finite::Check check;
    serialize(check, e.common);
    if (check.ok()) serialize(check, e.kind);
    return check.ok();
}

// Every double of a fixture is a distinct marker 1000 + k/8, so that the slots holding one can be
// found in the entity's bytes and in its lists' buffers, and poked one at a time.
struct WalkMarkers {
    int next = 0;
    double operator()() { return 1000.0 + (next++) / 8.0; }
    brivok_geom::Vec3 v3() { return {(*this)(), (*this)(), (*this)()}; }
    brivok_geom::Vec2 v2() { return {(*this)(), (*this)()}; }
    brivok_geom::PolyVertex vertex() { return {v2(), (*this)(), (*this)(), (*this)()}; }
    ent::Text text() {
        ent::Text t;
        t.insert = v3();
        t.alignPt = v3();
        t.height = (*this)();
        t.rotation = (*this)();
        t.widthFactor = (*this)();
        t.oblique = (*this)();
        return t;
    }
    bool holds(double v) const { return v >= 1000.0 && v < 1000.0 + next / 8.0 && (v - 1000.0) * 8 == std::floor((v - 1000.0) * 8); }
};

struct WalkFixture {
    const char* what;
    ent::Entity e{Handle(1), {}, ent::Line{}};
    WalkMarkers m;
    std::vector<std::pair<void*, std::size_t>> buffers;  // the lists' elements
};

template <class T>
void add_walk_buffer(WalkFixture& f, std::vector<T>& v) {
    f.buffers.emplace_back(v.data(), v.size() * sizeof(T));
}

}  // namespace

// The guard walks the common kinds' numbers directly: whichever of their numbers is not finite,
// it answers as the JSON writer's walk does.
TEST(NonFinite, DirectWalkAgreesWithTheWriter) {
    using T = ent::EntityKind::Type;
    std::vector<std::unique_ptr<WalkFixture>> fixtures;
    const auto make = [&](const char* what, auto fill) {
        auto f = std::make_unique<WalkFixture>();
        f->what = what;
        WalkMarkers& m = f->m;
        f->e.common.ltscale = m();
        f->e.common.thickness = m();
        f->e.common.extrusion = m.v3();
        f->e.common.annoScales = {{"1:2", m(), m()}};
        fill(*f, m);
        add_walk_buffer(*f, f->e.common.annoScales);
        fixtures.push_back(std::move(f));
    };
    make("line", [](WalkFixture& f, WalkMarkers& m) { f.e.kind = ent::Line{m.v3(), m.v3()}; });
    make("point", [](WalkFixture& f, WalkMarkers& m) { f.e.kind = ent::Point{m.v3(), m()}; });
    make("circle", [](WalkFixture& f, WalkMarkers& m) { f.e.kind = ent::Circle{m.v3(), m()}; });
    make("arc", [](WalkFixture& f, WalkMarkers& m) { f.e.kind = ent::Arc{m.v3(), m(), m(), m()}; });
    make("ellipse", [](WalkFixture& f, WalkMarkers& m) { f.e.kind = ent::Ellipse{m.v3(), m.v3(), m(), m(), m()}; });
    make("polyline", [](WalkFixture& f, WalkMarkers& m) {
        f.e.kind = ent::LwPolyline{{m.vertex(), m.vertex()}, true, m(), m()};
        add_walk_buffer(f, f.e.kind.get_if<T::LwPolyline>()->vertices);
    });
    make("text", [](WalkFixture& f, WalkMarkers& m) { f.e.kind = m.text(); });
    make("mtext", [](WalkFixture& f, WalkMarkers& m) {
        ent::MText t;
        t.insert = m.v3();
        t.height = m();
        t.width = m();
        t.rotation = m();
        t.lineSpacing = m();
        t.columns = ent::MTextColumns{};
        t.columns->gutter = m();
        t.columns->height = m();
        t.columns->heights = {m(), m()};
        f.e.kind = std::move(t);
        add_walk_buffer(f, f.e.kind.get_if<T::MText>()->columns->heights);
    });
    make("insert", [](WalkFixture& f, WalkMarkers& m) {
        ent::Insert i;
        i.insert = m.v3();
        i.scale = m.v3();
        i.rotation = m();
        i.colSpacing = m();
        i.rowSpacing = m();
        i.attribs.emplace_back().text = m.text();
        f.e.kind = std::move(i);
        add_walk_buffer(f, f.e.kind.get_if<T::Insert>()->attribs);
    });
    make("hatch", [](WalkFixture& f, WalkMarkers& m) {
        ent::Hatch h;
        h.loops.emplace_back().vertices = {m.vertex(), m.vertex()};
        h.scale = m();
        h.angle = m();
        h.elevation = m();
        h.gradient = ent::Gradient{};
        h.gradient->angle = m();
        h.origin = m.v2();
        h.patternLines.push_back({m(), m.v2(), m.v2(), {m(), m()}});
        f.e.kind = std::move(h);
        auto& r = *f.e.kind.get_if<T::Hatch>();
        add_walk_buffer(f, r.loops[0].vertices);
        add_walk_buffer(f, r.patternLines);
        add_walk_buffer(f, r.patternLines[0].dashes);
    });
    for (const auto& f : fixtures) {
        ASSERT_TRUE(finite_by_writer(f->e)) << f->what;
        EXPECT_TRUE(finite::numbers_finite(f->e)) << f->what;
        std::vector<std::pair<void*, std::size_t>> regions = f->buffers;
        regions.emplace_back(&f->e, sizeof(ent::Entity));
        f->e.kind.visit([&](auto& record) { regions.emplace_back(&record, sizeof(record)); });
        std::set<double> found;
        for (auto [p, bytes] : regions) {
            auto* at = static_cast<unsigned char*>(p);
            for (std::size_t off = 0; off + sizeof(double) <= bytes; off += alignof(double)) {
                double was;
                std::memcpy(&was, at + off, sizeof was);
                if (!f->m.holds(was)) continue;
                found.insert(was);
                for (const double bad : {std::nan(""), kInf, -kInf}) {
                    std::memcpy(at + off, &bad, sizeof bad);
                    EXPECT_FALSE(finite_by_writer(f->e)) << f->what << ", marker " << was;
                    EXPECT_FALSE(finite::numbers_finite(f->e)) << f->what << ", marker " << was;
                }
                std::memcpy(at + off, &was, sizeof was);
            }
        }
        // Every number the fixture set was found (inline, in the record's box or in a list).
        EXPECT_EQ(found.size(), static_cast<std::size_t>(f->m.next)) << f->what;
    }
}
