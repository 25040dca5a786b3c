// The kept-group conversions of the round trip.
#include "io/dxf_read/objects_raw.hpp"

#include <gtest/gtest.h>

#include <map>

namespace {

using brivok_dxf::Tag;
namespace raw = brivok_io::dxf_raw;
using raw::RawTag;

// The group code picks the type, and a value that does not fit it stays text with its spelling
// unchanged: 70 turns "+7" into the integer 7 but leaves "7.0" as text. Spaces around a number are
// ignored, while those in a code 1 string are kept.
TEST(ObjectsRaw, TextToTag) {
    const std::vector<std::pair<RawTag, Tag>> cases = {
        {{40, " 2.5 "}, Tag::real(40, 2.5)},
        {{40, "abc"}, Tag::text(40, "abc")},
        {{40, "inf"}, Tag::text(40, "inf")},
        {{70, "+7"}, Tag::integer(70, 7)},
        {{70, "-"}, Tag::text(70, "-")},
        {{70, "7.0"}, Tag::text(70, "7.0")},
        {{90, "99999999999999999999"}, Tag::text(90, "99999999999999999999")},
        {{290, "2"}, Tag::boolean(290, true)},
        {{290, "0"}, Tag::boolean(290, false)},
        {{310, " 00FF "}, Tag::binary(310, "00FF")},
        {{1, " keep "}, Tag::text(1, " keep ")},
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(raw::tag(in), out) << in.code << " " << in.value;
    // Back and forth: the same tag, a real that is not finite as 0.
    for (const Tag& t : {Tag::real(10, 0.1), Tag::integer(70, -3), Tag::boolean(290, true), Tag::text(1, "x y"),
                         Tag::binary(310, "0A0B")})
        EXPECT_EQ(raw::tag(raw::raw(t)), t);
    // A whole real keeps its decimal point in the text form: "1.0", not "1".
    EXPECT_EQ(raw::raw(Tag::real(10, 1.0)), (RawTag{10, "1.0"}));
    EXPECT_EQ(raw::tag(raw::raw(Tag::real(10, std::numeric_limits<double>::infinity()))), Tag::real(10, 0.0));
}

TEST(ObjectsRaw, HandlesAndSelections) {
    // Spaces and leading zeros go and letters become capitals, so two spellings of one handle
    // compare equal. Text that is no handle is still trimmed and capitalised, and "0" keeps its
    // single digit.
    EXPECT_EQ(raw::norm(" 00a1 "), "A1");
    EXPECT_EQ(raw::norm(" zz "), "ZZ");
    EXPECT_EQ(raw::norm("0"), "0");
    EXPECT_EQ(raw::norm("1234567890abcdef1"), "1234567890ABCDEF1");  // too long for a handle

    const std::vector<RawTag> kept = {{330, "1f"}, {5, "20"}, {340, "0A"}, {1005, "b"}, {390, "x"}, {480, "2"}, {370, "3"}};
    // Codes 5 (the record's own handle) and 370 (a lineweight) are not references and drop out.
    // The rest come back normalised in their original order, even "x", which is not hexadecimal.
    EXPECT_EQ(raw::handle_refs(kept), (std::vector<std::string>{"1F", "A", "B", "X", "2"}));
    EXPECT_EQ(raw::kept_entity_groups(std::vector<Tag>{Tag::text(8, "L"), Tag::integer(284, 1), Tag::text(347, "2A")}),
              (std::vector<RawTag>{{284, "1"}, {347, "2A"}}));

    const std::vector<std::string> texts = {"1F", "0", "ZZ", "1000000000001", "2A", "1F"};
    // Being in the set is not enough: "0", "ZZ" and the 13-digit text are in it and still left
    // out. "2A" is missing from the set, and the repeated "1F" is returned twice.
    EXPECT_EQ(raw::known_handles(texts, {"1F", "0", "ZZ", "1000000000001"}), (std::vector<std::string>{"1F", "1F"}));
    EXPECT_TRUE(raw::known_handles(texts, {}).empty());

    const std::map<std::string, std::string, std::less<>> map = {{"A", "100"}, {"B", "0"}};
    const std::vector<std::string> group = {"A", "B", "C"};
    const auto rewritten = raw::handle_group(330, group, [&](std::string_view t) -> std::optional<std::string> {
        auto it = map.find(t);
        return it != map.end() ? std::optional(it->second) : std::nullopt;
    });
    // Only A survives: B maps to "0", the null handle, and C has no mapping, so both lose their
    // tag.
    EXPECT_EQ(rewritten, std::vector<Tag>{Tag::text(330, "100")});
}

TEST(ObjectsRaw, WrittenRecords) {
    const std::vector<Tag> written = {Tag::text(1001, "Acad"), Tag::text(1001, " ACAD "), Tag::text(1001, "Other"),
                                      Tag::text(1001, "BRIVOK")};
    // "Acad" and " ACAD " count as one application name, and a name already in the given list is
    // not asked for again.
    EXPECT_EQ(raw::needed_appids(written, {"BRIVOK"}), (std::vector<std::string>{"ACAD", "Other"}));
    EXPECT_EQ(raw::needed_appids(written, {}), (std::vector<std::string>{"ACAD", "BRIVOK", "Other"}));

    const std::vector<Tag> list = {Tag::text(0, "SECTION"), Tag::text(2, "TABLES"), Tag::text(0, "LAYER"), Tag::text(2, "A"),
                                   Tag::text(0, "ENDSEC"),  Tag::text(0, "SECTION"), Tag::text(2, "OBJECTS"),
                                   Tag::text(0, "DICTIONARY"), Tag::text(5, "C"), Tag::text(0, "XRECORD"),
                                   Tag::text(0, "ENDSEC"), Tag::text(0, "EOF")};
    const auto recs = raw::section_records(list, "OBJECTS");
    ASSERT_EQ(recs.size(), 2u);
    EXPECT_EQ(recs[0].type, "DICTIONARY");
    // The position counts from zero over the whole tag list, not within the section: SECTION is 5,
    // OBJECTS 6, DICTIONARY 7.
    EXPECT_EQ(recs[0].position, 7u);
    ASSERT_EQ(recs[0].body.size(), 1u);
    EXPECT_EQ(recs[0].body[0], Tag::text(5, "C"));
    // The body leaves out the record's own 0 tag, so XRECORD, followed at once by ENDSEC, has
    // none.
    EXPECT_TRUE(recs[1].body.empty());

    // Extended data, here from 1001 on, is left out of the body, and the remaining values are
    // typed by code.
    EXPECT_EQ(raw::kept_body(std::vector<RawTag>{{8, "L"}, {62, "1"}, {1001, "APP"}, {1000, "x"}}),
              (std::vector<Tag>{Tag::text(8, "L"), Tag::integer(62, 1)}));
}

}  // namespace
