/*
 * Fixes the JSON shape, equality and finiteness rules of dimension entities. Kinds and snaps are
 * tagged values: those without data are written as a bare string, those with data as an object
 * holding the payload under the tag's name. Overrides, associations and marks are left out of the
 * text while empty, but a missing block is written as null. The finite check goes into nested
 * values too, though only into a payload that the tag makes live.
 */
#include "doc/entity/dimension.hpp"

#include <limits>

#include <gtest/gtest.h>

#include "doc/json.hpp"
#include "geom/finite.hpp"

namespace dj = brivok_doc::json;
namespace be = brivok_doc::entity;
using brivok_doc::Handle;

namespace {

std::string kind_text(const be::DimKind& k) { return dj::to_text(k); }

}  // namespace

TEST(DimKind, TaggedForms) {
    using T = be::DimKind::Tag;
    EXPECT_EQ(kind_text(be::DimKind::linear(0.5)), R"({"linear":{"rotation":0.5}})");
    EXPECT_EQ(kind_text(be::DimKind::ordinate(true)), R"({"ordinate":{"x_type":true}})");
    EXPECT_EQ(kind_text(be::DimKind::ordinate(false)), R"({"ordinate":{"x_type":false}})");
    const std::pair<T, const char*> plain[] = {{T::Aligned, "aligned"},   {T::Angular, "angular"},
                                               {T::Angular3P, "angular3P"}, {T::Diameter, "diameter"},
                                               {T::Radius, "radius"},     {T::ArcLength, "arcLength"}};
    for (const auto& [tag, name] : plain) EXPECT_EQ(kind_text(be::DimKind::of(tag)), std::string("\"") + name + "\"");
    // Payload of kinds without data does not take part in equality.
    be::DimKind a = be::DimKind::of(T::Radius), b = a;
    b.rotation = 3;
    // Equality looks at the rotation only where the tag uses it, so the stray 3 left in b changes
    // nothing.
    EXPECT_EQ(a, b);
    EXPECT_NE(be::DimKind::linear(0), be::DimKind::linear(1));
    EXPECT_NE(be::DimKind::linear(0), be::DimKind::of(T::Aligned));
}

TEST(AssocSnap, TaggedForms) {
    using T = be::AssocSnap::Tag;
    EXPECT_EQ(dj::to_text(be::AssocSnap::of(T::Start)), R"("start")");
    EXPECT_EQ(dj::to_text(be::AssocSnap::of(T::End)), R"("end")");
    EXPECT_EQ(dj::to_text(be::AssocSnap::of(T::Mid)), R"("mid")");
    EXPECT_EQ(dj::to_text(be::AssocSnap::of(T::Center)), R"("center")");
    EXPECT_EQ(dj::to_text(be::AssocSnap::on_circle(1.5)), R"({"onCircle":{"angle":1.5}})");
    EXPECT_EQ(dj::to_text(be::AssocSnap::intersection(Handle(26))), R"({"intersection":{"other":26}})");
    EXPECT_EQ(dj::to_text(be::AssocSnap::vertex(3)), R"({"vertex":{"index":3}})");
    be::DimAssoc a{"p13", Handle(0x1A), be::AssocSnap::intersection(Handle(0x2B))};
    // Handles are written as decimal numbers: 0x1A comes out as 26 and 0x2B as 43.
    EXPECT_EQ(dj::to_text(a), R"({"point":"p13","handle":26,"snap":{"intersection":{"other":43}}})");
    EXPECT_NE(be::AssocSnap::vertex(1), be::AssocSnap::vertex(2));
}

TEST(DimMarks, OnlyTheMarksSet) {
    be::DimMarks m;
    EXPECT_TRUE(m.is_empty());
    // Zero is not what marks an absent value as such: setting the field is what makes the marks
    // non-empty, and only fields that are set reach the text.
    m.oblique = 0.25;
    EXPECT_FALSE(m.is_empty());
    EXPECT_EQ(dj::to_text(m), R"({"oblique":0.25})");
    be::DimMarks b;
    b.breaks = {{{1, 2, 0}, 0.5, true}};
    EXPECT_EQ(dj::to_text(b), R"({"breaks":[{"at":{"x":1.0,"y":2.0,"z":0.0},"size":0.5,"auto":true}]})");
    be::DimMarks all;
    all.oblique = 1;
    all.jogLine = brivok_geom::Vec3{1, 1, 0};
    all.jogged = be::JoggedRadius{{0, 0, 0}, {2, 2, 0}};
    all.breaks = b.breaks;
    all.inspect = be::Inspection{1, "L", "100%"};
    // The order is fixed by the writer, not by the order of the assignments above.
    EXPECT_EQ(dj::to_text(all),
              R"({"oblique":1.0,"jogLine":{"x":1.0,"y":1.0,"z":0.0},"jogged":{"center":{"x":0.0,"y":0.0,"z":0.0},)"
              R"("jog":{"x":2.0,"y":2.0,"z":0.0}},"breaks":[{"at":{"x":1.0,"y":2.0,"z":0.0},"size":0.5,"auto":true}],)"
              R"("inspect":{"shape":1,"label":"L","rate":"100%"}})");
}

TEST(DimensionRecord, PresenceRulesAndBothWriters) {
    be::Dimension d;
    d.kind = be::DimKind::linear(0);
    d.style = "Standard";
    d.measurement = 10;
    const std::string plain = dj::to_text(d);
    EXPECT_TRUE(plain.starts_with(R"({"kind":{"linear":{"rotation":0.0}},"defpt":{"x":0.0,"y":0.0,"z":0.0},"textMid":)"));
    // With nothing optional set, the text ends at block; no empty overrides, assoc or marks follow
    // it.
    EXPECT_TRUE(plain.ends_with(R"("text":"","style":"Standard","measurement":10.0,"textRotation":0.0,)"
                                R"("userTextPos":false,"block":null})"))
        << plain;

    d.kind = be::DimKind::of(be::DimKind::Tag::Radius);
    d.block = "*D1";
    d.overrides.edit()["dimscale"] = 2.5;
    d.assoc = {{"defpt", Handle(5), be::AssocSnap::of(be::AssocSnap::Tag::End)}};
    d.marks.oblique = 0.5;
    const std::string full = dj::to_text(d);
    EXPECT_TRUE(full.starts_with(R"({"kind":"radius",)"));
    EXPECT_TRUE(full.ends_with(R"("block":"*D1","overrides":{"dimscale":2.5},)"
                               R"("assoc":[{"point":"defpt","handle":5,"snap":"end"}],"marks":{"oblique":0.5}})"))
        << full;
    auto parsed = dj::parse(full);
    ASSERT_TRUE(parsed);
    // The text writer and the value writer are held against each other by parsing the text; key
    // order plays no part in this comparison, so the literal checks above cover it.
    EXPECT_EQ(dj::to_value(d), *parsed);

    be::Dimension copy = d;
    EXPECT_EQ(copy, d);
    // An edit of the copy must not reach d, whose overrides would otherwise change behind its
    // owner's back.
    copy.overrides.edit()["dimscale"] = 3;
    EXPECT_NE(copy, d);
    EXPECT_EQ(d.overrides.value()["dimscale"], 2.5);  // copies are deep
}

TEST(DimensionRecord, NonFiniteCheck) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    be::Dimension ok;
    EXPECT_TRUE(brivok_geom::finite::is_finite(ok));
    // One bad number per dimension, each in a different place, so a part the walk skips fails
    // under its own index. Infinities count as bad just as NaN does.
    std::vector<be::Dimension> bad(6);
    bad[0].p16.z = nan;
    bad[1].kind = be::DimKind::linear(nan);
    // Overrides are free-form JSON, so the walk has to go down into arrays as well.
    bad[2].overrides.edit()["x"] = dj::Value::array({1.0, nan});
    bad[3].assoc = {{"p13", Handle(1), be::AssocSnap::on_circle(INFINITY)}};
    bad[4].marks.breaks = {{{0, 0, 0}, nan, false}};
    bad[5].textRotation = -INFINITY;
    for (std::size_t i = 0; i < bad.size(); ++i) EXPECT_FALSE(brivok_geom::finite::is_finite(bad[i])) << i;
    // A NaN angle kept in a payload that the kind does not write is not walked.
    be::Dimension hidden;
    hidden.kind = be::DimKind::of(be::DimKind::Tag::Aligned);
    hidden.kind.rotation = nan;
    EXPECT_TRUE(brivok_geom::finite::is_finite(hidden));
}
