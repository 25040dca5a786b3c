#include "doc/constraint.hpp"

#include <gtest/gtest.h>

#include "doc/json.hpp"

namespace dj = brivok_doc::json;
namespace cs = brivok_doc::constraint;
using brivok_doc::Handle;
using cs::ConstraintKind;
using cs::DistAxis;
using cs::Sub;
using Tag = cs::ConstraintKind::Tag;

TEST(ConstraintKind, Names) {
    EXPECT_EQ(ConstraintKind(Tag::Coincident).name(), "Coincident");
    EXPECT_EQ(ConstraintKind(Tag::Perpendicular).name(), "Perpendicular");
    EXPECT_EQ(ConstraintKind(Tag::Diameter).name(), "Diameter");
    EXPECT_EQ(ConstraintKind::distance(DistAxis::Aligned).name(), "Aligned");
    EXPECT_EQ(ConstraintKind::distance(DistAxis::Horizontal).name(), "HorizontalDistance");
    EXPECT_EQ(ConstraintKind::distance(DistAxis::Vertical).name(), "VerticalDistance");
    EXPECT_TRUE(ConstraintKind(Tag::Radius).is_dimensional());
    EXPECT_FALSE(ConstraintKind(Tag::Equal).is_dimensional());
    EXPECT_EQ(ConstraintKind(Tag::Fix, DistAxis::Vertical), ConstraintKind(Tag::Fix));
    EXPECT_NE(ConstraintKind::distance(DistAxis::Vertical), ConstraintKind::distance(DistAxis::Aligned));
}

TEST(Sub, ParseAndLabel) {
    struct Case {
        const char* text;
        std::optional<Sub> sub;
    } cases[] = {
        {" V 12 ", Sub::vertex(12)},
        {"vertex 12", Sub::vertex(12)},
        {"v+12", Sub::vertex(12)},
        {"v4294967295", Sub::vertex(4294967295u)},
        {"v", std::nullopt},
        {"v-1", std::nullopt},
        {"v4294967296", std::nullopt},
        {"v+", std::nullopt},
        {"v1x", std::nullopt},
        {"Segment2", Sub::segment(2)},
        {"seg2", Sub::segment(2)},
        {"seg 2", Sub::segment(2)},
        {"segment", std::nullopt},
        {"  ", Sub::whole()},
        {"object", Sub::whole()},
        {"centre", Sub::of(Sub::Kind::Center)},
        {"C", Sub::of(Sub::Kind::Center)},
        {"S", Sub::of(Sub::Kind::Start)},
        {"e", Sub::of(Sub::Kind::End)},
        {"MidPoint", Sub::of(Sub::Kind::Mid)},
        {"middle", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(Sub::parse(c.text), c.sub);
    }
    EXPECT_EQ(Sub::segment(0).label(), "seg0");
    for (Sub s : {Sub::whole(), Sub::of(Sub::Kind::Start), Sub::of(Sub::Kind::End), Sub::of(Sub::Kind::Mid),
                  Sub::of(Sub::Kind::Center), Sub::vertex(7), Sub::segment(4294967295u)}) {
        EXPECT_EQ(Sub::parse(s.label()), s) << s.label();
    }
}

TEST(Constraint, WritersAndRoundTrip) {
    cs::Constraint c{3, ConstraintKind::distance(DistAxis::Horizontal),
                     {{Handle(0x2A), Sub::whole()}, {Handle(43), Sub::vertex(2)}}, "d1", "10*2"};
    EXPECT_EQ(dj::to_text(c), R"({"id":3,"kind":{"distance":"horizontal"},"refs":[{"handle":42,"sub":{"kind":"whole"}},)"
                              R"({"handle":43,"sub":{"kind":"vertex","index":2}}],"name":"d1","expr":"10*2"})");
    cs::Constraint geo{4, Tag::Tangent, {}, "", ""};
    EXPECT_EQ(dj::to_text(geo), R"({"id":4,"kind":"tangent","refs":[],"name":"","expr":""})");
    const std::vector<cs::Constraint> list = {c, geo};
    auto back = cs::read_constraints_text(dj::to_text(list));
    ASSERT_TRUE(back) << back.error();
    EXPECT_EQ(*back, list);
    auto from_value = cs::read_constraints_value(dj::to_value(list));
    ASSERT_TRUE(from_value) << from_value.error();
    EXPECT_EQ(*from_value, list);

    cs::Parametric p;
    EXPECT_EQ(dj::to_text(p.settings),
              R"({"infer":false,"distanceTolerance":0.05,"angleTolerance":1.0,"autoTypes":["Coincident","Collinear",)"
              R"("Parallel","Perpendicular","Horizontal","Vertical","Tangent","Concentric","Equal"],"barsVisible":true,)"
              R"("barExceptions":[],"dimsVisible":true,"dimExceptions":[],"barTransparency":50})");
    p.parameters = {{"w", "10", ""}, {"h", "w/2", "height"}};
    p.settings.barExceptions = {Handle(0xFFFFFFFFFFFFFFFFull)};
    p.settings.infer = true;
    auto pb = cs::read_parametric_text(dj::to_text(p));
    ASSERT_TRUE(pb) << pb.error();
    EXPECT_EQ(*pb, p);
}

TEST(Constraint, ReadingRules) {
    auto minimal = cs::read_constraints_text(R"([{"kind":"fix","id":1,"refs":[{"handle":5}],"x":{"y":1}}])");
    ASSERT_TRUE(minimal) << minimal.error();
    EXPECT_EQ((*minimal)[0], (cs::Constraint{1, Tag::Fix, {{Handle(5), Sub::whole()}}, "", ""}));

    struct Ok {
        const char* in;
        cs::Constraint out;
    } oks[] = {
        {R"([{"id":2,"kind":{"distance":"vertical"},"refs":[]}])", {2, ConstraintKind::distance(DistAxis::Vertical), {}, "", ""}},
        {R"([{"id":2,"kind":{"coincident":null},"refs":[]}])", {2, Tag::Coincident, {}, "", ""}},
        {R"([{"id":2,"kind":{"distance":{"aligned":null}},"refs":[]}])", {2, ConstraintKind::distance(DistAxis::Aligned), {}, "", ""}},
        {R"([{"id":2,"kind":"radius","refs":[{"sub":{"index":4,"kind":"segment"},"handle":9}]}])",
         {2, Tag::Radius, {{Handle(9), Sub::segment(4)}}, "", ""}},
        {R"([{"id":2,"kind":"radius","refs":[{"handle":9,"sub":{"kind":"start","index":null}}]}])",
         {2, Tag::Radius, {{Handle(9), Sub::of(Sub::Kind::Start)}}, "", ""}},
        {R"([{"id":2,"kind":"radius","refs":[{"handle":9,"sub":{"kind":{"vertex":null},"index":1}}]}])",
         {2, Tag::Radius, {{Handle(9), Sub::vertex(1)}}, "", ""}},
        {R"([[7,"equal",[[1,["vertex",3]],[2]],"n"]])", {7, Tag::Equal, {{Handle(1), Sub::vertex(3)}, {Handle(2), Sub::whole()}}, "n", ""}},
        {R"([[7,"equal",[[1,["end",null]]]]])", {7, Tag::Equal, {{Handle(1), Sub::of(Sub::Kind::End)}}, "", ""}},
    };
    for (const auto& c : oks) {
        SCOPED_TRACE(c.in);
        auto r = cs::read_constraints_text(c.in);
        ASSERT_TRUE(r) << r.error();
        ASSERT_EQ(r->size(), 1u);
        EXPECT_EQ((*r)[0], c.out);
    }

    struct Bad {
        const char* in;
        const char* error;
    } refusals[] = {
        {R"([{"id":1,"kind":"fix"}])", "missing field `refs`"},
        {R"([{"id":1,"refs":[]}])", "missing field `kind`"},
        {R"([{"id":1,"kind":"distance","refs":[]}])", "invalid type: unit variant, expected newtype variant"},
        {R"([{"id":1,"kind":"Coincident","refs":[]}])", "unknown variant `Coincident`"},
        {R"([{"id":1,"kind":{"fix":null,"equal":null},"refs":[]}])", "invalid length 2, expected map with a single key"},
        {R"([{"id":1,"kind":{"fix":1},"refs":[]}])", "invalid type: integer `1`, expected unit"},
        {R"([{"id":1,"kind":"fix","refs":[{"handle":"2A"}]}])", "invalid type: string \"2A\", expected u64"},
        {R"([{"id":1,"kind":"fix","refs":[{"sub":{"kind":"whole"}}]}])", "missing field `handle`"},
        {R"([{"id":1,"kind":"fix","refs":[{"handle":1,"sub":{"kind":"vertex"}}]}])", "missing field `index`"},
        {R"([{"id":1,"kind":"fix","refs":[{"handle":1,"sub":{"kind":"start","index":2}}]}])", "invalid value: integer `2`"},
        {R"([{"id":1,"kind":"fix","refs":[{"handle":1,"sub":{"index":2}}]}])", "missing field `kind`"},
        {R"([{"id":4294967296,"kind":"fix","refs":[]}])", "invalid value: integer `4294967296`, expected u32"},
        {R"([{"id":1,"id":2,"kind":"fix","refs":[]}])", "duplicate field `id`"},
        {R"([{"id":null,"kind":"fix","refs":[]}])", "invalid type: null, expected u32"},
        {R"([[1,"fix"]])", "invalid length 2, expected struct Constraint with 5 elements"},
    };
    for (const auto& c : refusals) {
        SCOPED_TRACE(c.in);
        auto r = cs::read_constraints_text(c.in);
        ASSERT_FALSE(r);
        EXPECT_TRUE(r.error().starts_with(c.error)) << r.error();
    }
}

TEST(Parametric, ReadingDefaults) {
    auto empty = cs::read_parametric_text(R"({"settings":{}})");
    ASSERT_TRUE(empty);
    EXPECT_EQ(*empty, cs::Parametric{});
    auto partial = cs::read_parametric_text(R"({"settings":{"autoTypes":[],"angleTolerance":2}})");
    ASSERT_TRUE(partial);
    EXPECT_TRUE(partial->settings.autoTypes.empty());
    EXPECT_EQ(partial->settings.angleTolerance, 2.0);
    EXPECT_EQ(partial->settings.distanceTolerance, 0.05);
    auto param = cs::read_parametric_text(R"({"parameters":[{"name":"a","expr":"1"}]})");
    ASSERT_TRUE(param);
    EXPECT_EQ(param->parameters[0], (cs::Parameter{"a", "1", ""}));

    for (const char* bad : {R"({"settings":{"barTransparency":256}})", R"({"settings":{"barTransparency":-1}})",
                            R"({"parameters":[{"name":"a"}]})", R"({"settings":{"infer":1}})"}) {
        EXPECT_FALSE(cs::read_parametric_text(bad)) << bad;
    }
}
