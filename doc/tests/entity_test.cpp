/*
 * Checks how an entity's kind is written as JSON and how a whole entity copies, compares and is
 * searched for non-finite numbers. The kind tests build a record, wrap it in EntityKind and match
 * the start or all of its text. The entity test starts from one text entity and alters copies of
 * it, so each check begins from the same finite values.
 */
#include "doc/entity/entity.hpp"

#include <limits>
#include <memory>

#include <gtest/gtest.h>

#include "doc/entity_fwd.hpp"
#include "doc/json.hpp"
#include "geom/finite.hpp"

namespace dj = brivok_doc::json;
namespace be = brivok_doc::entity;
using brivok_doc::Handle;

TEST(EntityKind, TypeFirstThenTheRecordsMembers) {
    be::Attrib def;
    def.tag = "T";
    const be::EntityKind k = def;
    EXPECT_EQ(k.tag(), "attDef");
    const std::string text = dj::to_text(k);
    EXPECT_TRUE(text.starts_with(R"({"type":"attDef","tag":"T","text":{"insert":)")) << text;
    auto parsed = dj::parse(text);
    // Stops the test here on a failed parse, since the next line dereferences the result.
    ASSERT_TRUE(parsed);
    // Compared as values because the two forms order their members differently, so their texts
    // would not match.
    EXPECT_EQ(dj::to_value(k), *parsed);

    be::Dimension d;
    d.kind = be::DimKind::of(be::DimKind::Tag::Radius);
    EXPECT_TRUE(dj::to_text(be::EntityKind(d)).starts_with(R"({"type":"dimension","kind":"radius","defpt":)"));
    be::Table t;
    EXPECT_TRUE(dj::to_text(be::EntityKind(t)).starts_with(R"({"type":"table","insert":)"));
    brivok_doc::gdt::Tolerance tol{{1, 2, 0}, {1, 0, 0}, "Standard", "{\\Fgdt;j}%%v0.1"};
    // The single backslash held in the tolerance text comes out as two in JSON, which the raw
    // literal spells out.
    EXPECT_EQ(dj::to_text(be::EntityKind(tol)),
              R"({"type":"tolerance","insert":{"x":1.0,"y":2.0,"z":0.0},"dir":{"x":1.0,"y":0.0,"z":0.0},)"
              R"("style":"Standard","text":"{\\Fgdt;j}%%v0.1"})");
    // In a value the "type" member sorts among the others.
    const std::string by_key = dj::dump(dj::to_value(be::EntityKind(tol)));
    EXPECT_TRUE(by_key.ends_with(R"("style":"Standard","text":"{\\Fgdt;j}%%v0.1","type":"tolerance"})")) << by_key;

    const std::pair<be::EntityKind, const char*> tags[] = {
        {be::Text{}, "text"},   {be::MText{}, "mText"},     {be::Insert{}, "insert"}, {be::Leader{}, "leader"},
        {be::MLeader{}, "mLeader"}, {be::Table{}, "table"}, {be::Dimension{}, "dimension"}};
    for (const auto& [kind, tag] : tags) {
        EXPECT_EQ(kind.tag(), tag);
        // The closing quote and comma make the whole tag match and require another member after
        // it.
        EXPECT_TRUE(dj::to_text(kind).starts_with(std::string(R"({"type":")") + tag + "\","));
    }
}

TEST(Entity, CopiesDeeplyComparesAndIsWalkedByTheCheck) {
    be::Text text;
    text.value = "hello";
    be::Entity e{Handle(256), be::Common{}, text};
    be::Entity copy = e;
    EXPECT_EQ(copy, e);
    // Editing through the pointer changes the copy in place; if the two shared storage, both
    // checks below would fail.
    copy.kind.as<be::Text>()->value = "changed";
    EXPECT_NE(copy, e);
    EXPECT_EQ(e.kind.as<be::Text>()->value, "hello");
    // Asking for a type the kind does not hold gives null.
    EXPECT_EQ(e.kind.as<be::MText>(), nullptr);

    EXPECT_TRUE(brivok_geom::finite::is_finite(e));
    const std::string walk = dj::to_text(e);
    EXPECT_TRUE(walk.starts_with(R"({"handle":256,"common":{"layer":"0",)")) << walk;
    EXPECT_NE(walk.find(R"("kind":{"type":"text","insert":)"), std::string::npos);

    be::Entity bad_common = e;
    bad_common.common.thickness = std::numeric_limits<double>::infinity();
    EXPECT_FALSE(brivok_geom::finite::is_finite(bad_common));
    be::Entity bad_kind = e;
    // The infinity above sits in the common part, this NaN inside the kind, so the check must
    // descend into both.
    bad_kind.kind.as<be::Text>()->height = std::numeric_limits<double>::quiet_NaN();
    EXPECT_FALSE(brivok_geom::finite::is_finite(bad_kind));

    // Entities are kept as shared, immutable records; the forward header is enough to hold one.
    std::shared_ptr<const be::Entity> shared = std::make_shared<const be::Entity>(e);
    EXPECT_EQ(shared->handle, Handle(256));
}
