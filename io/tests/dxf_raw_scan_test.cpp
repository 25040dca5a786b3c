// The round trip's scanning, capture on reading and handle map.
#include <algorithm>
#include <functional>
#include <map>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "doc/drawing.hpp"
#include "doc/foreign.hpp"
#include "io/dxf_raw/capture.hpp"
#include "io/dxf_raw/keys.hpp"
#include "io/dxf_raw/merge.hpp"
#include "io/tests/dxf_read_support.hpp"
#include "io/tests/kit.hpp"

namespace {

using namespace dxf_test;
using brivok_doc::Foreign;
using brivok_doc::ForeignExtra;
using brivok_doc::Handle;
using brivok_doc::Identity;
using brivok_doc::entity::RawTag;
namespace raw = brivok_io::dxf_raw;

TEST(DxfRawScan, Head) {
    // A 330 inside the reactor group is a reactor; the owner is the first 330 after it; a second
    // 5 does not replace the handle; nothing after the first 1001 counts.
    auto t = tags_of({{5, "0a1"},
                      {102, "{ACAD_REACTORS"},
                      {330, "1f"},
                      {330, "20"},
                      {102, "}"},
                      {102, "{ACAD_XDICTIONARY"},
                      {360, "2b"},
                      {360, "2c"},
                      {102, "}"},
                      {330, "1F"},
                      {5, "99"},
                      {330, "77"},
                      {1001, "APP"},
                      {1005, "55"}});
    raw::Head h = raw::head(t);
    EXPECT_EQ(h.handle, "A1");
    EXPECT_EQ(h.owner, "1F");
    EXPECT_EQ(h.reactors, (std::vector<std::string>{"1F", "20"}));
    EXPECT_EQ(h.xdict, "2B");
    EXPECT_TRUE(h.has_reactors);
    EXPECT_EQ(raw::head_handle(t), "A1");
    EXPECT_EQ(raw::head_owner_value(t), 0x1Fu);

    raw::Head empty = raw::head(tags_of({{102, "{ACAD_REACTORS"}, {102, "}"}, {1001, "X"}, {5, "3"}}));
    EXPECT_TRUE(empty.has_reactors);
    EXPECT_TRUE(empty.reactors.empty());
    EXPECT_FALSE(empty.handle);
    // An owner only inside a group, after the first 1001, or not usable is none.
    EXPECT_FALSE(raw::head_owner_value(tags_of({{102, "{ACAD_REACTORS"}, {330, "1F"}, {102, "}"}, {1001, "X"}, {330, "3"}})));
    EXPECT_FALSE(raw::head_owner_value(tags_of({{330, "0"}, {330, "7"}})));
}

TEST(DxfRawScan, EntriesAndRecords) {
    auto e = raw::entries(tags_of({{3, "A"}, {3, "B"}, {350, "1f"}, {350, "22"}, {3, "C"}, {360, "0023"}}));
    ASSERT_EQ(e.size(), 2u);
    EXPECT_EQ(e[0], (std::pair<std::string, std::string>{"B", "1F"}));
    EXPECT_EQ(e[1], (std::pair<std::string, std::string>{"C", "23"}));

    auto t = tags_of({{5, "1"}, {0, "A"}, {8, "x"}, {0, "B"}});
    auto recs = raw::split(t);
    ASSERT_EQ(recs.size(), 2u);
    EXPECT_EQ(recs[0].type, "A");
    EXPECT_EQ(recs[0].pos, 1u);
    EXPECT_EQ(recs[0].body.size(), 1u);
    EXPECT_TRUE(recs[1].body.empty());
    EXPECT_TRUE(raw::split({}).empty());

    // A long list is split in parts side by side: every record as one pass finds it, groups
    // before the first record in none, a record of many groups across where a part would cut.
    brivok_dxf::TagList many{brivok_dxf::Tag::text(5, "1"), brivok_dxf::Tag::text(8, "x")};
    std::vector<std::pair<std::size_t, std::size_t>> expected;  // position and body size
    for (std::size_t r = 0; many.size() < 400'000; ++r) {
        const std::size_t body = r == 1000 ? 150'000 : r % 7;
        expected.emplace_back(many.size(), body);
        many.push_back(r % 2 == 0 ? brivok_dxf::Tag::text(0, "LINE") : brivok_dxf::Tag::integer(0, 42));
        for (std::size_t g = 0; g < body; ++g) many.push_back(brivok_dxf::Tag::integer(70, static_cast<std::int64_t>(g)));
    }
    const auto split = raw::split(many);
    ASSERT_EQ(split.size(), expected.size());
    for (std::size_t r = 0; r < split.size(); ++r) {
        ASSERT_EQ(split[r].pos, expected[r].first) << r;
        ASSERT_EQ(split[r].body.data(), many.data() + expected[r].first + 1) << r;
        ASSERT_EQ(split[r].body.size(), expected[r].second) << r;
        ASSERT_EQ(split[r].type, r % 2 == 0 ? "LINE" : "42") << r;
    }
}

TEST(DxfRawScan, Identities) {
    auto tables = tags_of({{0, "TABLE"}, {2, "LAYER"}, {5, "2"}, {0, "LAYER"}, {5, "10"}, {2, " Walls "},
                           {0, "ENDTAB"}, {5, "11"}});
    auto blocks = tags_of({{0, "ENDBLK"}, {5, "20"}, {0, "BLOCK"}, {5, "21"}, {2, "door"}, {0, "LINE"}, {5, "22"},
                           {0, "ENDBLK"}, {5, "23"}});
    auto objects = tags_of({{0, "DICTIONARY"}, {5, "C"}, {3, "ACAD_GROUP"}, {350, "D"}, {3, "My"}, {350, "E"},
                            {0, "DICTIONARY"}, {5, "D"}, {3, "Wall"}, {350, "F"},
                            {0, "XRECORD"}, {5, "E"}, {0, "LAYER_COPY"}, {5, "10"}});
    auto t = raw::split(tables), b = raw::split(blocks), o = raw::split(objects);
    auto ids = raw::identities(t, b, o);
    EXPECT_EQ(ids[0x2], (Identity{"TABLE", "LAYER"}));
    EXPECT_EQ(ids[0x10], (Identity{"LAYER", "WALLS"}));  // TABLES wins over a later record
    EXPECT_FALSE(ids.contains(0x11));
    EXPECT_EQ(ids[0x20], (Identity{"ENDBLK", ""}));
    EXPECT_EQ(ids[0x21], (Identity{"BLOCK", "DOOR"}));
    EXPECT_FALSE(ids.contains(0x22));
    EXPECT_EQ(ids[0x23], (Identity{"ENDBLK", "DOOR"}));
    EXPECT_EQ(ids[0xC], (Identity{"NOD", ""}));
    EXPECT_EQ(ids[0xD], (Identity{"NOD", "ACAD_GROUP"}));
    EXPECT_EQ(ids[0xE], (Identity{"NOD", "MY"}));
    EXPECT_EQ(ids[0xF], (Identity{"NOD/ACAD_GROUP", "WALL"}));

    // Many blocks, their records read in parts side by side: each ENDBLK takes the name of the
    // BLOCK before it, one without a handle included, and the first record of a handle keeps it.
    std::vector<brivok_dxf::Tag> many;
    std::map<std::uint64_t, Identity> want;
    constexpr std::uint64_t kBlocks = 7000;
    for (std::uint64_t b = 0; b < kBlocks; ++b) {
        const std::string name = fmt::format("part{}", b);
        const std::uint64_t h = 0x1000 + 16 * b;
        many.push_back(brivok_dxf::Tag::text(0, "BLOCK"));
        if (b % 7 != 3) {
            many.push_back(brivok_dxf::Tag::text(5, fmt::format("{:X}", h)));
            want.emplace(h, Identity{"BLOCK", fmt::format("PART{}", b)});
        }
        many.push_back(brivok_dxf::Tag::text(2, name));
        for (std::uint64_t e = 1; e <= 8; ++e) {
            many.push_back(brivok_dxf::Tag::text(0, "LINE"));
            many.push_back(brivok_dxf::Tag::text(5, fmt::format("{:X}", h + e)));
        }
        // The last block's end repeats the first block's handle: the BLOCK read first keeps it.
        const std::uint64_t end = b + 1 == kBlocks ? 0x1000 : h + 9;
        many.push_back(brivok_dxf::Tag::text(0, "ENDBLK"));
        many.push_back(brivok_dxf::Tag::text(5, fmt::format("{:X}", end)));
        want.emplace(end, Identity{"ENDBLK", fmt::format("PART{}", b)});
    }
    const auto records = raw::split(many);
    const auto found = raw::identities({}, records, {});
    ASSERT_EQ(found.size(), want.size());
    for (const auto& [h, id] : want) {
        auto it = found.find(h);
        ASSERT_NE(it, found.end()) << std::hex << h;
        ASSERT_EQ(it->second, id) << std::hex << h;
    }

    // The first object is not a dictionary: no root, no "NOD" identities at all.
    auto later = tags_of({{0, "XRECORD"}, {5, "B"}, {0, "DICTIONARY"}, {5, "C"}, {3, "X"}, {350, "D"}});
    auto l = raw::split(later);
    EXPECT_TRUE(raw::identities({}, {}, l).empty());
}

// A named record's handle is read as its normal form reads (spaces, case, zeros, a plus sign,
// a style handle, none inside a 102 group), its name trimmed and upper-cased whatever its value;
// a handle that is no number names nothing.
TEST(DxfRawScan, IdentitiesReadHandlesAndNamesAsWritten) {
    std::vector<brivok_dxf::Tag> tables;
    auto rec = [&](std::initializer_list<brivok_dxf::Tag> groups) {
        tables.push_back(brivok_dxf::Tag::text(0, "LAYER"));
        tables.insert(tables.end(), groups);
    };
    using brivok_dxf::Tag;
    rec({Tag::text(5, " 1a "), Tag::text(2, " low ")});
    rec({Tag::text(5, "001B"), Tag::text(2, "B")});
    rec({Tag::text(5, "+1C"), Tag::text(2, "C")});
    rec({Tag::text(102, "{ACAD_XDICTIONARY"), Tag::text(5, "99"), Tag::text(102, "}"), Tag::text(5, "1D"), Tag::text(2, "D")});
    rec({Tag::text(105, "1E"), Tag::integer(2, 7)});
    rec({Tag::text(5, "zz"), Tag::text(2, "Z")});
    const auto ids = raw::identities(raw::split(tables), {}, {});
    const std::map<std::uint64_t, Identity> want{{0x1A, {"LAYER", "LOW"}}, {0x1B, {"LAYER", "B"}}, {0x1C, {"LAYER", "C"}},
                                                 {0x1D, {"LAYER", "D"}},   {0x1E, {"LAYER", "7"}}};
    const std::map<std::uint64_t, Identity> found(ids.begin(), ids.end());
    EXPECT_EQ(found, want);
}

// The identities held with a filter name the same records as the map: each handle the map names
// gives its identity where the filter keeps it and the mark of one left out where not, and any
// other handle gives none. Over handles close together (one place each) and far apart, parts side
// by side, the first record of a handle keeping it also where a later one is kept and it is not;
// an ENDBLK named by a BLOCK parts before it, or by none.
TEST(DxfRawScan, FilteredIdentitiesNameWhatTheMapNames) {
    using brivok_dxf::Tag;
    auto list = [](std::uint64_t stride) {
        std::vector<Tag> tables, blocks, objects;
        tables.push_back(Tag::text(0, "TABLE"));
        tables.push_back(Tag::text(2, "LAYER"));
        tables.push_back(Tag::text(5, "2"));
        tables.push_back(Tag::text(0, "LAYER"));
        tables.push_back(Tag::text(5, "3"));
        tables.push_back(Tag::text(2, "keep walls"));
        // An end with no block before it names none.
        blocks.push_back(Tag::text(0, "ENDBLK"));
        blocks.push_back(Tag::text(5, fmt::format("{:X}", 0x1000 + stride * 6002)));
        for (std::uint64_t b = 0; b < 6000; ++b) {
            const std::uint64_t h = 0x1000 + stride * b;
            blocks.push_back(Tag::text(0, "BLOCK"));
            blocks.push_back(Tag::text(5, fmt::format("{:X}", h)));
            blocks.push_back(Tag::text(2, (b % 5 == 0 ? "keep" : "part") + std::to_string(b)));
            blocks.push_back(Tag::text(0, "LINE"));
            blocks.push_back(Tag::text(5, fmt::format("{:X}", h + 1)));
            // The last end repeats the layer's handle and the one before the first block's.
            const std::uint64_t end = b + 1 == 6000 ? 3 : b + 2 == 6000 ? 0x1000 : h + 2;
            blocks.push_back(Tag::text(0, "ENDBLK"));
            blocks.push_back(Tag::text(5, fmt::format("{:X}", end)));
        }
        // A block longer than a part: its two ends lie parts away from it.
        blocks.push_back(Tag::text(0, "BLOCK"));
        blocks.push_back(Tag::text(5, fmt::format("{:X}", 0x1000 + stride * 6000)));
        blocks.push_back(Tag::text(2, "keep long"));
        for (int line = 0; line < 10000; ++line) blocks.push_back(Tag::text(0, "LINE"));
        for (std::uint64_t e = 1; e <= 2; ++e) {
            blocks.push_back(Tag::text(0, "ENDBLK"));
            blocks.push_back(Tag::text(5, fmt::format("{:X}", 0x1000 + stride * 6000 + e)));
        }
        // Root entries: one (kept, where its block is not) repeats a block's handle, one lies far
        // from all, one lists a dictionary whose entries follow, one of them a line's handle.
        objects = {Tag::text(0, "DICTIONARY"), Tag::text(5, "C"), Tag::text(3, "keep groups"), Tag::text(350, "D"),
                   Tag::text(3, "keep again"), Tag::text(350, fmt::format("{:X}", 0x1000 + stride)),
                   Tag::text(3, "Far"), Tag::text(350, "FFFFFF0"),
                   Tag::text(0, "DICTIONARY"), Tag::text(5, "D"), Tag::text(3, "keep one"), Tag::text(350, "FFFFFF1"),
                   Tag::text(3, "Other"), Tag::text(350, "1001")};
        return std::array<std::vector<Tag>, 3>{tables, blocks, objects};
    };
    const std::function<bool(const Identity&)> none = [](const Identity&) { return false; };
    const std::function<bool(const Identity&)> all = [](const Identity&) { return true; };
    const std::function<bool(const Identity&)> some = [](const Identity& id) { return id.second.starts_with("KEEP"); };
    for (const std::uint64_t stride : {std::uint64_t{3}, std::uint64_t{4096}}) {
        const auto groups = list(stride);
        const auto t = raw::split(groups[0]), b = raw::split(groups[1]), o = raw::split(groups[2]);
        const raw::Identities ids = raw::identities(t, b, o);
        ASSERT_EQ(ids.at(0x1000 + stride), (Identity{"BLOCK", "PART1"}));
        ASSERT_EQ(ids.at(0xFFFFFF1), (Identity{"NOD/KEEP GROUPS", "KEEP ONE"}));
        ASSERT_EQ(ids.at(0x1000 + stride * 6000 + 2), (Identity{"ENDBLK", "KEEP LONG"}));
        ASSERT_EQ(ids.at(0x1000 + stride * 6002), (Identity{"ENDBLK", ""}));
        for (const auto* keep : {&none, &all, &some}) {
            SCOPED_TRACE(::testing::Message() << "stride " << stride << ", filter " << (keep == &none ? "none" : keep == &all ? "all" : "some"));
            const raw::NamedRecords named = raw::identities(t, b, o, *keep);
            for (const auto& [h, id] : ids) {
                const Identity* found = named.find(h);
                ASSERT_NE(found, nullptr) << std::hex << h;
                if ((*keep)(id)) ASSERT_EQ(*found, id) << std::hex << h;
                else ASSERT_EQ(found, &raw::NamedRecords::left_out) << std::hex << h;
            }
            for (const std::uint64_t h : {std::uint64_t{1}, std::uint64_t{0x1000 + stride + 1}, std::uint64_t{0xFFFFFF2}})
                EXPECT_EQ(named.find(h), nullptr) << std::hex << h;
        }
    }
}

// The kept keys' filter answers as a search of every key does: texts of a root (below a name or
// a stable owner, one or more levels down) from the roots, any other text (a name's own key, a
// name that begins another, a deeper key, none at all) from the keys of its first letter.
TEST(DxfRawKeys, KeptKeysBeginAsASearchFinds) {
    const std::string s(1, '\x1f');
    auto key = [&](std::initializer_list<std::string> fields) {
        std::string k;
        for (const std::string& f : fields) k += (k.empty() ? "" : s) + f;
        return k;
    };
    std::vector<std::string> texts{"",
                                   key({"N", "BLOCK", "D1"}),
                                   key({"N", "BLOCK", "D10", "1"}),
                                   key({"N", "LAYER", "0"}),
                                   key({"O", "N", "BLOCK_RECORD", "*MODEL_SPACE", "ATTRIB", "7"}),
                                   key({"O", "O", "N", "BLOCK_RECORD", "*MODEL_SPACE", "SEQEND", "0"}),
                                   key({"O", "N", "DICTIONARY", "NOD", "XRECORD", "2"}),
                                   key({"O", "H", "1F", "ATTRIB", "0"}),
                                   key({"O", "O", "H", "2A", "SEQEND", "0"}),
                                   key({"O", "X", "Y", "Z"}),
                                   key({"OX", "N", "A", "B"}),
                                   std::string("\xff") + s + "hi"};
    std::sort(texts.begin(), texts.end());
    raw::KeptKeys::Kept kept;
    for (std::size_t i = 0; i < texts.size(); ++i)
        if (i % 2 == 0 || texts[i].size() > 1) kept.emplace_back(texts[i], Handle(i + 1));
    const raw::KeptKeys filter(kept);
    // Every beginning of every key, each also with more after it that no key has, and texts that
    // begin none.
    std::vector<std::string> asked{key({"O", "N", "BLOCK", "D1", ""}), key({"O", "N", "BLOCK_RECORD", "*MODEL", ""}),
                                   key({"O", "O", "N", "BLOCK_RECORD", "*MODEL_SPACE", ""}), key({"O", "O", "O", "N", "BLOCK_RECORD", "*MODEL_SPACE", ""}),
                                   key({"O", "H", "1", ""}), key({"O", "H", "2A", ""}), key({"O", "O", "H", "1F", ""}), key({"P", ""}),
                                   std::string("\xff\xff")};
    for (const auto& [k, h] : kept)
        for (std::size_t n = 0; n <= k.size(); ++n) {
            asked.push_back(k.substr(0, n));
            asked.push_back(k.substr(0, n) + "Q" + s);
        }
    for (const std::string& prefix : asked) {
        const bool any = std::any_of(kept.begin(), kept.end(), [&](const auto& e) { return e.first.starts_with(prefix); });
        std::string shown = prefix;
        std::replace(shown.begin(), shown.end(), '\x1f', '|');
        EXPECT_EQ(filter(prefix), any) << shown;
    }
}

// ---- Capture on reading.

Groups dict(std::string h, std::string owner, std::initializer_list<std::pair<std::string, std::string>> entries) {
    Groups g{{0, "DICTIONARY"}, {5, std::move(h)}, {330, std::move(owner)}, {100, "AcDbDictionary"}};
    for (const auto& [name, e] : entries) g.insert(g.end(), {{3, name}, {350, e}});
    return g;
}
Groups xrec(std::string h, std::string owner, Groups data = {}) {
    Groups g{{0, "XRECORD"}, {5, std::move(h)}, {330, std::move(owner)}, {100, "AcDbXrecord"}};
    g.insert(g.end(), data.begin(), data.end());
    return g;
}

std::vector<std::uint64_t> kept(const brivok_doc::Drawing& d) {
    std::vector<std::uint64_t> out;
    if (d.foreign)
        for (const auto& o : d.foreign->objects) out.push_back(o.handle.value());
    return out;
}

// Keys asked for through a filter are those of the whole list: a record below a named one, two
// levels below one, below a stable owner, each keeps its key and handle; the records that no
// wanted key can be are left out.
TEST(DxfRawKeys, FilteredKeysAreThoseOfTheWholeList) {
    auto t = tags_of({{0, "BLOCK_RECORD"}, {5, "10"}, {2, "B1"},                // named
                      {0, "DICTIONARY"}, {5, "20"}, {330, "10"},                // child of B1
                      {0, "XRECORD"}, {5, "21"}, {330, "20"},                   // grandchild of B1
                      {0, "XRECORD"}, {5, "22"}, {330, "20"},
                      {0, "BLOCK_RECORD"}, {5, "30"}, {2, "B2"},                // named, nothing wanted below
                      {0, "LAYER"}, {5, "31"}, {330, "30"},
                      {0, "VERTEX"}, {5, "40"}, {330, "7"},                     // below a stable owner
                      {0, "VERTEX"}, {5, "41"}, {330, "7"}});
    const auto records = raw::split(t);
    const auto ids = raw::identities(records, {}, {});
    auto stable = [](std::uint64_t v) { return v == 7; };
    const auto all = raw::record_keys({records, {}, {}, {}}, ids, stable);
    ASSERT_EQ(all.size(), 8u);
    std::vector<std::string> wanted{all[2].first, all[7].first};  // the first grandchild, the second vertex
    std::sort(wanted.begin(), wanted.end());
    const raw::KeyFilter filter = [&](std::string_view prefix) {
        auto it = std::lower_bound(wanted.begin(), wanted.end(), prefix, [](const std::string& w, std::string_view p) { return w < p; });
        return it != wanted.end() && std::string_view(*it).starts_with(prefix);
    };
    const auto some = raw::record_keys({records, {}, {}, {}}, ids, stable, &filter);
    for (const std::string& w : wanted) {
        auto in = [&](const std::vector<raw::KeyedHandle>& list) {
            auto it = std::find_if(list.begin(), list.end(), [&](const auto& k) { return k.first == w; });
            return it == list.end() ? std::uint64_t{0} : it->second;
        };
        EXPECT_NE(in(all), 0u) << w;
        EXPECT_EQ(in(some), in(all)) << w;
    }
    // Nothing is wanted below B2: its layer gets no key.
    EXPECT_TRUE(std::none_of(some.begin(), some.end(), [](const auto& k) { return k.second == 0x31; }));
    EXPECT_LT(some.size(), all.size());
}

// The same through a filter when names repeat and handles are given twice, with handles close
// together and far apart: a key wanted below the second record of a name is still made, the
// second record of a handle still gets none (also when the first is below a name wanted
// nowhere), and nothing is keyed below a name wanted nowhere.
TEST(DxfRawKeys, FilteredKeysOfRepeatedNamesAndHandles) {
    for (const std::uint64_t step : {std::uint64_t{1}, std::uint64_t{1} << 40}) {
        SCOPED_TRACE(step);
        auto h = [&](std::uint64_t k) { return brivok_doc::Handle(0x100 + k * step).hex(); };
        auto t = tags_of({{0, "BLOCK_RECORD"}, {5, h(1)}, {2, "B1"},
                          {0, "BLOCK_RECORD"}, {5, h(2)}, {2, "b1"},  // the same name again
                          {0, "LINE"}, {5, h(3)}, {330, h(2)},        // below the second B1
                          {0, "LINE"}, {5, h(4)}, {330, h(1)},
                          {0, "LINE"}, {5, h(3)}, {330, h(1)},        // a handle given twice
                          {0, "BLOCK_RECORD"}, {5, h(5)}, {2, "B2"},
                          {0, "LINE"}, {5, h(6)}, {330, h(5)},
                          {0, "LINE"}, {5, h(6)}, {330, h(1)}});      // its handle taken below B2
        const auto records = raw::split(t);
        const auto ids = raw::identities(records, {}, {});
        auto stable = [](std::uint64_t) { return false; };
        const auto all = raw::record_keys({records, {}, {}, {}}, ids, stable);
        auto line = std::find_if(all.begin(), all.end(), [&](const auto& k) { return k.second == 0x100 + 3 * step; });
        ASSERT_NE(line, all.end());
        const std::vector<std::string> wanted{line->first};
        const raw::KeyFilter filter = [&](std::string_view prefix) { return std::string_view(wanted[0]).starts_with(prefix); };
        const auto some = raw::record_keys({records, {}, {}, {}}, ids, stable, &filter);
        auto found = std::find(some.begin(), some.end(), *line);
        EXPECT_NE(found, some.end());
        EXPECT_EQ(std::count_if(some.begin(), some.end(), [&](const auto& k) { return k.second == 0x100 + 3 * step; }), 1);
        EXPECT_TRUE(std::none_of(some.begin(), some.end(), [&](const auto& k) { return k.second == 0x100 + 6 * step; }));
    }
}

// A long list of handles close together, drafted in parts: a record below a name wanted nowhere
// still holds its handle against a later record below a wanted name, and one that comes after a
// keyed record of its handle changes nothing.
TEST(DxfRawKeys, FilteredLongListsHoldHandlesOfRecordsNoKeyCanBe) {
    constexpr std::size_t kLines = 20'000;
    auto hex = [](std::uint64_t v) { return fmt::format("{:X}", v); };
    auto h = [&](std::size_t i) { return hex(0x200 + i); };
    Groups g{{0, "BLOCK_RECORD"}, {5, "100"}, {2, "B1"}, {0, "BLOCK_RECORD"}, {5, "101"}, {2, "B2"}};
    for (std::size_t i = 0; i < kLines; ++i) g.insert(g.end(), {{0, "LINE"}, {5, h(i)}, {330, "101"}});
    for (std::size_t i = 0; i < kLines; ++i) g.insert(g.end(), {{0, "LINE"}, {5, h(i % 2 ? kLines + i : i)}, {330, "100"}});
    for (std::size_t i = 1; i < kLines; i += 2) g.insert(g.end(), {{0, "LINE"}, {5, h(kLines + i)}, {330, "101"}});
    const auto tags = tags_of(g);
    const auto records = raw::split(tags);
    const std::vector<raw::Record> tables(records.begin(), records.begin() + 2), blocks(records.begin() + 2, records.end());
    const auto ids = raw::identities(tables, {}, {});
    auto stable = [](std::uint64_t) { return false; };
    const auto all = raw::record_keys({tables, blocks, {}, {}}, ids, stable);
    // Wanted: the keys of the lines below B1 (those with handles of their own).
    std::vector<std::string> wanted;
    for (std::size_t i = 1; i < kLines; i += 2) {
        auto it = std::find_if(all.begin(), all.end(), [&](const auto& k) { return k.second == 0x200 + kLines + i; });
        ASSERT_NE(it, all.end()) << i;
        wanted.push_back(it->first);
    }
    std::sort(wanted.begin(), wanted.end());
    const raw::KeyFilter filter = [&](std::string_view prefix) {
        auto it = std::lower_bound(wanted.begin(), wanted.end(), prefix, [](const std::string& w, std::string_view p) { return w < p; });
        return it != wanted.end() && std::string_view(*it).starts_with(prefix);
    };
    const auto some = raw::record_keys({tables, blocks, {}, {}}, ids, stable, &filter);
    std::vector<std::string> below_b1;
    std::size_t held_keyed = 0;
    for (const auto& [key, handle] : some) {
        if (handle >= 0x200 + kLines) below_b1.push_back(key);
        else if (handle >= 0x200) ++held_keyed;
    }
    std::sort(below_b1.begin(), below_b1.end());
    EXPECT_EQ(below_b1, wanted);
    EXPECT_EQ(held_keyed, 0u);
    // What the keying made, handed to the caller to let go, leaves the keys as they are.
    std::shared_ptr<void> spent;
    EXPECT_EQ(raw::record_keys({tables, blocks, {}, {}}, ids, stable, &filter, {}, &spent), some);
    EXPECT_NE(spent, nullptr);
}

// Through a filter, a named record is left out only when no wanted key can be its own or lie
// below it, among enough names to be drafted on several threads: the wanted key of a repeated
// name, of a name that begins another, of a record below a name not itself wanted, and of a
// name among thousands alike, and of records below a stable owner each still finds its record.
TEST(DxfRawKeys, FilteredNamedRecordsKeepEveryWantedKey) {
    constexpr std::size_t kNames = 20'000;
    auto hex = [](std::uint64_t v) { return fmt::format("{:X}", v); };
    Groups g{{0, "BLOCK_RECORD"}, {5, "10"}, {2, "A"},
             {0, "BLOCK_RECORD"}, {5, "11"}, {2, "a"},  // the same name again
             {0, "BLOCK_RECORD"}, {5, "12"}, {2, "D1"},
             {0, "BLOCK_RECORD"}, {5, "13"}, {2, "D10"},
             {0, "BLOCK_RECORD"}, {5, "14"}, {2, "P"},
             {0, "DICTIONARY"}, {5, "20"}, {330, "14"},
             {0, "XRECORD"}, {5, "21"}, {330, "20"},
             {0, "ATTRIB"}, {5, "30"}, {330, "7"},    // below a stable owner
             {0, "XRECORD"}, {5, "31"}, {330, "30"},  // two levels below it
             {0, "ATTRIB"}, {5, "32"}, {330, "8"}};
    for (std::size_t i = 0; i < kNames; ++i)
        g.insert(g.end(), {{0, "BLOCK_RECORD"}, {5, hex(0x10000 + i)}, {2, fmt::format("*D{}", i)},
                           {0, "LINE"}, {5, hex(0x40000 + i)}, {330, hex(0x10000 + i)}});
    const auto tags = tags_of(g);
    const auto records = raw::split(tags);
    const auto ids = raw::identities(records, {}, {});
    auto stable = [](std::uint64_t v) { return v == 7 || v == 8; };
    const auto all = raw::record_keys({records, {}, {}, {}}, ids, stable);
    auto key_of = [&](std::uint64_t handle) {
        auto it = std::find_if(all.begin(), all.end(), [&](const auto& k) { return k.second == handle; });
        return it == all.end() ? std::string() : it->first;
    };
    const std::vector<std::vector<std::uint64_t>> cases{
        {0x11}, {0x13}, {0x12}, {0x21}, {0x20, 0x40007}, {0x10, 0x10000 + kNames - 1}, {0x10000 + 5, 0x40000 + 5}, {0x31}, {0x32}, {0x30, 0x31}};
    for (const auto& handles : cases) {
        std::vector<std::string> wanted;
        for (const std::uint64_t h : handles) {
            wanted.push_back(key_of(h));
            ASSERT_FALSE(wanted.back().empty()) << h;
        }
        std::sort(wanted.begin(), wanted.end());
        SCOPED_TRACE(fmt::format("{:X}", handles.front()));
        const raw::KeyFilter filter = [&](std::string_view prefix) {
            auto it = std::lower_bound(wanted.begin(), wanted.end(), prefix, [](const std::string& w, std::string_view p) { return w < p; });
            return it != wanted.end() && std::string_view(*it).starts_with(prefix);
        };
        const auto some = raw::record_keys({records, {}, {}, {}}, ids, stable, &filter);
        for (const std::uint64_t h : handles) {
            auto it = std::find_if(some.begin(), some.end(), [&](const auto& k) { return k.first == key_of(h); });
            ASSERT_NE(it, some.end()) << h;
            EXPECT_EQ(it->second, h);
        }
        // A name wanted nowhere gets no key, nor a record below a stable owner wanted nowhere.
        EXPECT_TRUE(std::none_of(some.begin(), some.end(), [](const auto& k) { return k.second == 0x10000 + 3; }));
        if (handles.front() < 0x30) {
            EXPECT_TRUE(std::none_of(some.begin(), some.end(), [](const auto& k) { return k.second == 0x30; }));
        }
    }
}

// Enough named records to be keyed on several threads: the repeats of a name are numbered in
// file order, and each record below one is keyed from its own parent's key.
TEST(DxfRawKeys, ManyRepeatedNamesNumberedInFileOrder) {
    constexpr std::size_t kRecords = 80'000, kNames = 1'000;
    brivok_dxf::TagList t;
    auto text = [&](std::int32_t code, std::string v) { t.push_back(brivok_dxf::Tag::text(code, v)); };
    for (std::size_t i = 0; i < kRecords; ++i) {
        std::string name(1, (i / kNames) % 2 ? 'b' : 'B');  // repeats alike but for case
        name += std::to_string(i % kNames);
        text(0, "BLOCK_RECORD");
        text(5, Handle(0x100 + 2 * i).hex());
        text(2, name);
        text(0, "LINE");
        text(5, Handle(0x101 + 2 * i).hex());
        text(330, Handle(0x100 + 2 * i).hex());
    }
    const auto records = raw::split(t);
    const auto ids = raw::identities(records, {}, {});
    const auto keys = raw::record_keys({records, {}, {}, {}}, ids, [](std::uint64_t) { return false; });
    ASSERT_EQ(keys.size(), 2 * kRecords);
    std::vector<std::string> first(kNames);
    for (std::size_t i = 0; i < kRecords; ++i) {
        const std::string& named = keys[2 * i].first;
        ASSERT_EQ(keys[2 * i].second, 0x100 + 2 * i);
        if (i < kNames) {
            first[i] = named;
        } else {
            std::string repeat = first[i % kNames];
            repeat += '\x1f';
            repeat += std::to_string(i / kNames);
            ASSERT_EQ(named, repeat) << i;
        }
        std::string below = "O\x1f";
        below += named;
        below += '\x1f';
        ASSERT_EQ(keys[2 * i + 1].second, 0x101 + 2 * i);
        ASSERT_TRUE(keys[2 * i + 1].first.starts_with(below)) << i;
    }
}

// Long lists are drafted in parts that cut across the sections: the keys still come in file
// order, and of records that share a handle the first in the file (here a table record, before a
// record of a later section) keeps it.
TEST(DxfRawKeys, LongListsKeepFileOrderAndTheFirstOfAHandle) {
    constexpr std::size_t kLayers = 40'000, kBelow = 30'000, kRepeats = 5'000;
    auto hex = [](std::uint64_t v) { return fmt::format("{:X}", v); };
    Groups g;
    for (std::size_t i = 0; i < kLayers; ++i) g.insert(g.end(), {{0, "LAYER"}, {5, hex(0x1000 + i)}, {2, fmt::format("L{}", i)}});
    for (std::size_t j = 0; j < kBelow; ++j) g.insert(g.end(), {{0, "XRECORD"}, {5, hex(0x100000 + j)}, {330, "7"}});
    for (std::size_t k = 0; k < kRepeats; ++k) g.insert(g.end(), {{0, "XRECORD"}, {5, hex(0x1000 + 7 * k)}, {330, "7"}});
    const auto tags = tags_of(g);
    const auto records = raw::split(tags);
    ASSERT_EQ(records.size(), kLayers + kBelow + kRepeats);
    // Each section a list of its own, as the capture gives them.
    const std::vector<raw::Record> tables(records.begin(), records.begin() + kLayers),
        blocks(records.begin() + kLayers, records.begin() + kLayers + kBelow), entities(records.begin() + kLayers + kBelow, records.end());
    const auto ids = raw::identities(tables, {}, {});
    const auto keys = raw::record_keys({tables, blocks, entities, {}}, ids, [](std::uint64_t v) { return v == 7; });
    ASSERT_EQ(keys.size(), kLayers + kBelow);
    std::size_t wrong = 0;
    for (std::size_t i = 0; i < kLayers; ++i)
        wrong += keys[i].second != 0x1000 + i || !keys[i].first.ends_with(fmt::format("L{}", i));
    for (std::size_t j = 0; j < kBelow; ++j) wrong += keys[kLayers + j].second != 0x100000 + j;
    EXPECT_EQ(wrong, 0u);
    std::vector<std::string> below;
    for (std::size_t j = 0; j < kBelow; ++j) below.push_back(keys[kLayers + j].first);
    std::sort(below.begin(), below.end());
    EXPECT_EQ(std::adjacent_find(below.begin(), below.end()), below.end());
    // Heads read beforehand, across the sections in order, owners left out where the handle is
    // stable, give the same keys; a shift by one record would not.
    std::vector<raw::RecordHead> heads;
    for (const auto* section : {&tables, &blocks, &entities})
        for (const raw::Record& r : *section) {
            raw::RecordHead h{raw::head_handle_value(r.body).value_or(0), 0};
            if (h.handle != 0 && h.handle != 7) h.owner = raw::head_owner_value(r.body).value_or(0);
            heads.push_back(h);
        }
    auto stable = [](std::uint64_t v) { return v == 7; };
    EXPECT_EQ(raw::record_keys({tables, blocks, entities, {}}, ids, stable, nullptr, heads), keys);
    heads.erase(heads.begin() + kLayers);
    heads.push_back({});
    EXPECT_NE(raw::record_keys({tables, blocks, entities, {}}, ids, stable, nullptr, heads), keys);
}

// Heads read beforehand mark a missing handle or owner with 0, which no record's value is: a new
// record without an owner, as one below a record without one, gets no key, also where every
// handle outside the new ones (0 among them) stands for itself, as in a save.
TEST(DxfRawKeys, HeadsReadBeforehandMarkWhatIsMissing) {
    const auto tags = tags_of({{0, "XRECORD"}, {5, "20"}, {330, "7"}, {0, "XRECORD"}, {5, "21"},
                               {0, "XRECORD"}, {5, "22"}, {330, "21"}, {0, "XRECORD"}, {330, "7"}, {0, "XRECORD"}, {5, "23"}, {330, "20"}});
    const auto entities = raw::split(tags);
    auto stable = [](std::uint64_t v) { return v < 0x20; };
    std::vector<raw::RecordHead> heads;
    for (const raw::Record& r : entities)
        heads.push_back({raw::head_handle_value(r.body).value_or(0), raw::head_owner_value(r.body).value_or(0)});
    const auto keys = raw::record_keys({{}, {}, entities, {}}, {}, stable);
    ASSERT_EQ(keys.size(), 2u);
    EXPECT_EQ(keys[0].second, 0x20u);
    EXPECT_EQ(keys[1].second, 0x23u);
    EXPECT_EQ(raw::record_keys({{}, {}, entities, {}}, {}, stable, nullptr, heads), keys);
}

// The records of one owner, enough to be keyed in parts side by side: each is numbered among
// the owner's records of its type in file order, wherever the parts cut, and a record below one
// of them is keyed from that one's key.
TEST(DxfRawKeys, ManyRecordsOfOneOwnerNumberedInFileOrder) {
    constexpr std::size_t kRecords = 50'000, kEvery = 997;
    auto hex = [](std::uint64_t v) { return fmt::format("{:X}", v); };
    auto type = [](std::size_t i) { return i % 3 == 0 || i % 7 == 0 ? "XRECORD" : "DICTIONARY"; };
    Groups g;
    for (std::size_t i = 0; i < kRecords; ++i) g.insert(g.end(), {{0, type(i)}, {5, hex(0x1000 + i)}, {330, "7"}});
    for (std::size_t i = 0; i < kRecords; i += kEvery) g.insert(g.end(), {{0, "XRECORD"}, {5, hex(0x100000 + i)}, {330, hex(0x1000 + i)}});
    const auto tags = tags_of(g);
    const auto records = raw::split(tags);
    const auto keys = raw::record_keys({records, {}, {}, {}}, {}, [](std::uint64_t v) { return v == 7; });
    ASSERT_EQ(keys.size(), kRecords + (kRecords + kEvery - 1) / kEvery);
    std::map<std::string, std::size_t> seen;
    std::map<std::uint64_t, std::string> key_of;
    for (const auto& [k, v] : keys) key_of[v] = k;
    std::size_t wrong = 0;
    for (std::size_t i = 0; i < kRecords; ++i) {
        const std::string expected = fmt::format("O{0}H{0}7{0}{1}{0}{2}", '\x1f', type(i), seen[type(i)]++);
        wrong += key_of[0x1000 + i] != expected;
        if (i % kEvery == 0) wrong += key_of[0x100000 + i] != fmt::format("O{0}{1}{0}XRECORD{0}0", '\x1f', expected);
    }
    EXPECT_EQ(wrong, 0u);
}

// Records of many owners that keep their handles, the owners' records interleaved: each record is
// numbered among its own owner's records of its type in file order, as if each owner's were
// alone, and records whose owner is neither kept nor a record of the list get no key.
TEST(DxfRawKeys, RecordsOfInterleavedStableOwnersNumberedPerOwner) {
    constexpr std::size_t kOwners = 5'000, kRecords = 40'000;
    auto hex = [](std::uint64_t v) { return fmt::format("{:X}", v); };
    auto owner = [](std::size_t i) { return 0x10 + (i * 7 + i / 3) % kOwners; };
    auto type = [](std::size_t i) { return i % 5 == 0 ? "XRECORD" : "DICTIONARY"; };
    auto stable = [](std::uint64_t v) { return v >= 0x10 && v < 0x10 + kOwners; };
    Groups g;
    for (std::size_t i = 0; i < kRecords; ++i) {
        g.insert(g.end(), {{0, type(i)}, {5, hex(0x100000 + i)}, {330, hex(owner(i))}});
        if (i % 1000 == 0) g.insert(g.end(), {{0, "XRECORD"}, {5, hex(0x200000 + i)}, {330, "FFFFFF"}});
    }
    const auto tags = tags_of(g);
    const auto records = raw::split(tags);
    const auto keys = raw::record_keys({records, {}, {}, {}}, {}, stable);
    ASSERT_EQ(keys.size(), kRecords);
    std::map<std::pair<std::uint64_t, std::string>, std::size_t> seen;
    std::size_t wrong = 0;
    for (std::size_t i = 0; i < kRecords; ++i) {
        const std::size_t n = seen[{owner(i), type(i)}]++;
        wrong += keys[i].second != 0x100000 + i || keys[i].first != fmt::format("O{0}H{0}{1}{0}{2}{0}{3}", '\x1f', hex(owner(i)), type(i), n);
    }
    EXPECT_EQ(wrong, 0u);
}

// A long list is sorted in parts side by side: keys that compare equal keep their order, so the
// first handle of each key is the one kept, wherever the parts cut, however the keys are spread
// (keys in order or against it, one key for all, one key for most of them among a few others).
TEST(DxfRawKeys, KeptHandlesOfALongListKeepTheFirstOfEachKey) {
    const std::vector<std::function<std::string(std::uint64_t)>> spreads{
        [](std::uint64_t i) { return fmt::format("K{}", i * 7919 % 20'011); },
        [](std::uint64_t i) { return fmt::format("K{:08}", i / 3); },
        [](std::uint64_t i) { return fmt::format("K{:08}", (200'000 - i) / 3); },
        [](std::uint64_t) { return std::string("SAME"); },
        [](std::uint64_t i) { return i % 97 == 0 ? fmt::format("A{}", i % 5) : std::string("M"); },
    };
    for (std::size_t s = 0; s < spreads.size(); ++s) {
        std::vector<raw::KeyedHandle> keys;
        for (std::uint64_t i = 0; i < 200'000; ++i) keys.emplace_back(spreads[s](i), i + 1);
        auto expected = keys;
        std::stable_sort(expected.begin(), expected.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        expected.erase(std::unique(expected.begin(), expected.end(), [](const auto& a, const auto& b) { return a.first == b.first; }),
                       expected.end());
        const auto kept = raw::kept_handles(keys);
        ASSERT_EQ(kept.size(), expected.size()) << s;
        std::size_t wrong = 0;
        for (std::size_t i = 0; i < kept.size(); ++i)
            wrong += kept[i].first != expected[i].first || kept[i].second.value() != expected[i].second;
        EXPECT_EQ(wrong, 0u) << s;
    }
}

// Keeping read handles in a written list: the layer's key finds the handle it was read with (20)
// among the new ones (100-103), and the others close up (102 -> 101, 103 -> 102) in every group
// that names one, wherever it lies and however its text is spelled; the seed's value and the
// other handles stay. Each record's handle is read as changed. A list in runs, or long enough to
// be gone through in parts side by side, gives the same.
TEST(DxfRawKeys, KeptReadHandlesRenumberEveryGroupNamingANewOne) {
    using brivok_dxf::Tag;
    brivok_doc::Drawing d;
    d.foreign = std::make_shared<Foreign>();
    d.foreign->handles.emplace_back(std::string("N\x1f") + "LAYER\x1f" + "0", Handle(0x20));
    struct Case {
        std::size_t padding;  // records before the entities of interest: 150,000 make parts
        bool runs;            // each section a run of its own
    };
    for (const Case c : {Case{0, false}, Case{0, true}, Case{150'000, false}, Case{150'000, true}}) {
        brivok_dxf::TagList list;
        std::vector<std::size_t> cuts{0};
        auto g = [&](std::int32_t code, std::string_view text) { list.push_back(Tag::text(code, text)); };
        auto cut = [&] { cuts.push_back(list.size()); };
        g(330, "103");  // before any record
        g(0, "SECTION"), g(2, "HEADER"), g(9, "$HANDSEED"), g(5, "103"), g(0, "ENDSEC");
        cut();
        g(0, "SECTION"), g(2, "TABLES"), g(0, "TABLE"), g(2, "LAYER"), g(5, "2"), g(70, "1");
        g(0, "LAYER"), g(5, "101"), g(330, "2"), g(2, "0"), g(0, "ENDTAB"), g(0, "ENDSEC");
        cut();
        g(0, "SECTION"), g(2, "ENTITIES");
        for (std::size_t i = 0; i < c.padding; ++i) g(0, "LINE"), g(5, raw::hex(0x1000 + i)), g(330, "103"), g(8, "0");
        g(0, "LINE"), g(5, "50"), g(330, "1F"), g(8, "0");
        g(0, "LINE"), g(8, "0"), g(5, "102"), g(330, "0103"), g(340, "102 "), g(1001, "APP"), g(1005, "0101");
        g(0, "LINE"), g(105, "100"), g(360, "fff"), g(330, "103");
        g(0, "ENDSEC");
        cut();
        g(0, "SECTION"), g(2, "OBJECTS"), g(0, "DICTIONARY"), g(5, "103"), g(330, "0"), g(0, "ENDSEC"), g(0, "EOF");
        cuts.push_back(list.size());
        if (!c.runs) cuts = {0, list.size()};
        std::vector<std::span<Tag>> runs;
        for (std::size_t k = 0; k + 1 < cuts.size(); ++k) runs.push_back(std::span<Tag>(list).subspan(cuts[k], cuts[k + 1] - cuts[k]));
        const brivok_dxf::TagList given = list;
        const std::size_t seed = 4;
        auto keep = [&](brivok_dxf::TagList& l, raw::RecordHandles* heads) {
            std::vector<std::span<Tag>> of;
            for (const auto& r : runs) of.push_back(std::span<Tag>(l).subspan(static_cast<std::size_t>(r.data() - list.data()), r.size()));
            if (heads != nullptr) heads->skip = &l[seed];
            return raw::keep_read_handles(of, d, 0x100, 0x104, 0x104, heads);
        };
        raw::RecordHandles heads;
        EXPECT_EQ(keep(list, &heads), 0x103u);
        std::vector<std::uint64_t> read;
        for (const auto& piece : heads.pieces) read.insert(read.end(), piece.begin(), piece.end());
        std::vector<std::uint64_t> expected{0x2, 0x20};
        for (std::size_t i = 0; i < c.padding; ++i) expected.push_back(0x1000 + i);
        expected.insert(expected.end(), {0x50, 0x101, 0x100, 0x102});
        EXPECT_EQ(read, expected) << c.padding;

        // Every group as given, but for those naming a new handle.
        brivok_dxf::TagList want = given;
        auto at = [&](std::size_t from, std::int32_t code, std::string_view text) {
            auto it = std::find_if(want.begin() + static_cast<std::ptrdiff_t>(from), want.end(), [&](const Tag& t) { return t.code == code && t.text() == text; });
            EXPECT_NE(it, want.end()) << code << " " << text;
            return static_cast<std::size_t>(it - want.begin());
        };
        want[0] = Tag::text(330, "102");
        want[at(0, 5, "101")] = Tag::text(5, "20");
        for (std::size_t i = 0, first = at(0, 2, "ENTITIES") + 3; i < c.padding; ++i) want[first + 4 * i] = Tag::text(330, "102");
        const std::size_t line = at(0, 5, "102");
        want[line] = Tag::text(5, "101");
        want[at(line, 330, "0103")] = Tag::text(330, "102");
        want[at(line, 1005, "0101")] = Tag::text(1005, "20");
        want[at(line, 330, "103")] = Tag::text(330, "102");
        want[at(line, 5, "103")] = Tag::text(5, "102");
        want[at(line, 340, "102 ")] = Tag::text(340, "101");  // read as the general reading reads it
        EXPECT_TRUE(list == want) << c.padding << " " << c.runs;

        brivok_dxf::TagList alone = given;
        EXPECT_EQ(with_one_core([&] { return keep(alone, nullptr); }), 0x103u);
        EXPECT_TRUE(alone == list);
    }
}

// New blocks whose records no kept key can lie below are passed over without changing a value:
// a kept key below one block still reaches its entity, those of the blocks' own names (BLOCK and
// ENDBLK) reach theirs, and every other new handle is numbered on without gaps.
TEST(DxfRawKeys, KeptReadHandlesReachBlocksBelowWhichAKeyLies) {
    using brivok_dxf::Tag;
    const std::uint64_t first = 0x100;
    brivok_doc::Drawing d;
    d.foreign = std::make_shared<Foreign>();
    // Read handles of the BLOCK and ENDBLK of *D1 and of the first LINE of *D2, sorted by key.
    const std::map<std::uint64_t, std::uint64_t> read{{0x103, 0x61}, {0x104, 0x62}, {0x106, 0x60}};
    d.foreign->handles = {{std::string("N\x1f") + "BLOCK\x1f*D1", Handle(0x61)},
                          {std::string("N\x1f") + "ENDBLK\x1f*D1", Handle(0x62)},
                          {std::string("O\x1fN\x1f") + "BLOCK_RECORD\x1f*D2\x1fLINE\x1f" + "0", Handle(0x60)}};
    std::sort(d.foreign->handles.begin(), d.foreign->handles.end());
    for (const std::size_t padding : {std::size_t{0}, std::size_t{150'000}}) {
        const std::uint64_t end = 0x200 + padding;
        // Every handle group as written (`to` the value itself) or as kept (`to` the new value).
        auto list_of = [&](const std::function<std::uint64_t(std::uint64_t)>& to) {
            brivok_dxf::TagList l;
            auto g = [&](std::int32_t code, std::string_view text) { l.push_back(Tag::text(code, text)); };
            auto h = [&](std::int32_t code, std::uint64_t v) { g(code, raw::hex(to(v))); };
            auto record = [&](std::string_view type, std::uint64_t handle, std::uint64_t owner) {
                g(0, type);
                h(5, handle);
                h(330, owner);
            };
            g(0, "SECTION"), g(2, "TABLES");
            g(0, "TABLE"), g(2, "BLOCK_RECORD"), h(5, 0x100), g(330, "0");
            // *D2, below which a key lies, has the handle next below that of *D1.
            record("BLOCK_RECORD", 0x102, 0x100), g(2, "*D1");
            record("BLOCK_RECORD", 0x101, 0x100), g(2, "*D2");
            g(0, "ENDTAB"), g(0, "ENDSEC");
            g(0, "SECTION"), g(2, "BLOCKS");
            record("BLOCK", 0x103, 0x102), g(2, "*D1");
            record("LINE", 0x107, 0x102), g(8, "0");
            for (std::uint64_t i = 0; i < padding; ++i) record("LINE", 0x108 + i, 0x102), g(8, "0");
            record("ENDBLK", 0x104, 0x102);
            record("BLOCK", 0x105, 0x101), g(2, "*D2");
            record("LINE", 0x106, 0x101), g(8, "0");
            record("LINE", end - 1, 0x101), g(8, "0");
            record("ENDBLK", end - 2, 0x101);
            g(0, "ENDSEC"), g(0, "EOF");
            return l;
        };
        auto kept = [&](std::uint64_t v) {
            if (v < first || v >= end) return v;
            if (auto it = read.find(v); it != read.end()) return it->second;
            const auto taken = static_cast<std::uint64_t>(std::count_if(read.begin(), read.end(), [&](const auto& e) { return e.first < v; }));
            return v - taken;
        };
        auto keep = [&](brivok_dxf::TagList& l) {
            const std::span<Tag> runs[] = {std::span<Tag>(l)};
            return raw::keep_read_handles(runs, d, first, end, end);
        };
        brivok_dxf::TagList list = list_of([](std::uint64_t v) { return v; });
        EXPECT_EQ(keep(list), end - read.size()) << padding;
        EXPECT_TRUE(list == list_of(kept)) << padding;
        brivok_dxf::TagList alone = list_of([](std::uint64_t v) { return v; });
        EXPECT_EQ(with_one_core([&] { return keep(alone); }), end - read.size());
        EXPECT_TRUE(alone == list) << padding;
    }
}

TEST(DxfRawCapture, RootEntriesDecideWhatIsKept) {
    const std::string bytes = file({section(
        "OBJECTS", concat({dict("C", "0",
                                {{"acad_group", "D"},
                                 {"BrivokAnything", "E"},
                                 {"ACAD_PLOTSTYLENAME ", "F"},
                                 {"MY_APP_DATA", "10"},
                                 {"AB", "11"},
                                 {"ACAD_MLINESTYLE", "12"},
                                 {"SECOND_NAME", "10"}}),
                           dict("D", "C", {}), xrec("E", "C"), dict("F", "C", {}), xrec("10", "C", {{1, "x"}, {340, "11"}}),
                           dict("11", "C", {{"Inner", "13"}}), dict("12", "C", {}), xrec("13", "11"),
                           xrec("14", "C")}))});  // 14: owned by the root but not listed
    auto d = read_ok(bytes);
    ASSERT_TRUE(d.foreign);
    EXPECT_EQ(kept(d), (std::vector<std::uint64_t>{0x10, 0x11, 0x12, 0x13}));
    const auto& roots = d.foreign->root_entries;
    ASSERT_EQ(roots.size(), 3u);
    EXPECT_EQ(roots[0], (std::pair<std::string, Handle>{"MY_APP_DATA", Handle(0x10)}));
    EXPECT_EQ(roots[1].first, "AB");
    EXPECT_EQ(roots[2].first, "ACAD_MLINESTYLE");
    // The root itself is referenced by the kept objects' owners and is named.
    EXPECT_EQ(d.foreign->refs.at(Handle(0xC)), (Identity{"NOD", ""}));
}

TEST(DxfRawCapture, CyclesAndDeepChainsEnd) {
    auto hx = [](int v) { return Handle(static_cast<std::uint64_t>(v)).hex(); };
    // 65 nested dictionaries, 0x100 the outermost (under the root), listed innermost first.
    Groups nested;
    for (int i = 0x100 + 64; i > 0x100; --i) nested = concat({nested, dict(hx(i), hx(i - 1), {})});
    nested = concat({nested, dict("100", "C", {{"INNER", "101"}})});
    auto d = read_ok(file({section(
        "OBJECTS", concat({dict("C", "0", {{"OUTER", "100"}, {"LOOP", "20"}}), xrec("20", "21"), xrec("21", "20"), nested}))}));
    // The cycle is dropped, the inner 64 (cut at 64) too; the outermost decides by itself.
    EXPECT_EQ(kept(d), (std::vector<std::uint64_t>{0x100}));
}

TEST(DxfRawCapture, ExtensionDictionariesOfModelledRecords) {
    auto layer = [](std::string h, std::string xd) {
        return Groups{{0, "LAYER"}, {5, h}, {102, "{ACAD_XDICTIONARY"}, {360, xd}, {102, "}"}, {330, "2"},
                      {100, "AcDbSymbolTableRecord"}, {100, "AcDbLayerTableRecord"}, {2, "L" + h}, {70, "0"}, {62, "7"},
                      {6, "Continuous"}};
    };
    const std::string bytes =
        file({section("TABLES", concat({{{0, "TABLE"}, {2, "LAYER"}, {5, "2"}, {70, "2"}}, layer("30", "40"),
                                         layer("31", "41"), {{0, "ENDTAB"}}})),
              section("OBJECTS", concat({dict("C", "0", {}), dict("40", "30", {{"ACAD_SORTENTS", "50"}}),
                                         dict("41", "31", {{"ACAD_SORTENTS", "51"}, {"MY_DATA", "52"}}), xrec("50", "40"),
                                         xrec("51", "41"), xrec("52", "41"), xrec("53", "30")}))});
    auto d = read_ok(bytes);
    ASSERT_TRUE(d.foreign);
    // Each extension dictionary is kept with all it lists, a draw-order entry included (whether
    // a draw order goes back is decided on writing); an object the record owns without its
    // dictionary listing it is not.
    EXPECT_EQ(kept(d), (std::vector<std::uint64_t>{0x40, 0x41, 0x50, 0x51, 0x52}));
    std::size_t sortents = 0;
    for (const RawTag& t : d.foreign->objects[0].tags) sortents += t.value == "ACAD_SORTENTS" ? 1 : 0;
    EXPECT_EQ(sortents, 1u);
    EXPECT_EQ(d.foreign->by_name.at(Identity{"LAYER", "L31"}).xdict, Handle(0x41));
    EXPECT_EQ(d.foreign->by_name.at(Identity{"LAYER", "L30"}).xdict, Handle(0x40));
}

TEST(DxfRawCapture, DuplicateAndEntityHandlesAreDropped) {
    const std::string bytes =
        file({section("ENTITIES", {{0, "LINE"}, {5, "60"}, {8, "0"}, {10, "0"}, {20, "0"}, {11, "1"}, {21, "1"}}),
              section("OBJECTS", concat({dict("C", "0", {{"A_DATA", "70"}, {"B_DATA", "60"}}), xrec("70", "C"),
                                         xrec("70", "C"), xrec("60", "C")}))});
    auto d = read_ok(bytes);
    EXPECT_EQ(kept(d), (std::vector<std::uint64_t>{0x70}));
}

TEST(DxfRawCapture, ObjectsOwnedByUnknownEntitiesAndTheirClasses) {
    const std::string bytes = file(
        {section("CLASSES", {{0, "CLASS"}, {1, "MYENT"}, {2, "MyEnt"}, {0, "CLASS"}, {1, "MYOBJ"}, {2, "MyObj"},
                             {0, "CLASS"}, {1, "OTHER"}, {2, "Other"}}),
         section("ENTITIES", {{0, "MYENT"}, {5, "60"}, {330, "1F"}, {100, "AcDbEntity"}, {8, "0"}, {340, "61"}, {340, "62"}}),
         section("OBJECTS", concat({dict("C", "0", {}), {{0, "MYOBJ"}, {5, "61"}, {330, "60"}}, xrec("62", "63")}))});
    auto d = read_ok(bytes);
    ASSERT_TRUE(d.foreign);
    EXPECT_EQ(kept(d), (std::vector<std::uint64_t>{0x61}));
    ASSERT_EQ(d.foreign->classes.size(), 2u);
    EXPECT_EQ(d.foreign->classes[0][0].value, "MYENT");
    EXPECT_EQ(d.foreign->classes[1][0].value, "MYOBJ");
}

TEST(DxfRawCapture, NothingForeignKeepsTheStore) {
    auto d = read_ok(file({section("ENTITIES", {{0, "LINE"}, {5, "60"}, {8, "0"}, {10, "0"}, {20, "0"}, {11, "1"}, {21, "1"}}),
                           section("OBJECTS", dict("C", "0", {{"ACAD_GROUP", "D"}})), section("OBJECTS", dict("D", "C", {}))}));
    // Only the handles of the records the writer makes again are kept.
    ASSERT_TRUE(d.foreign);
    EXPECT_TRUE(d.foreign->nothing_to_merge());
    EXPECT_FALSE(d.foreign->handles.empty());
}

TEST(DxfRawCapture, ExtraGroups) {
    const std::unordered_set<std::uint64_t> none;
    auto xdata_apps = [&](std::string_view type, const Groups& g, bool entity = true) {
        std::vector<std::string> apps;
        for (const RawTag& t : raw::extra(type, tags_of(g), entity, false, none).xdata)
            if (t.code == 1001) apps.push_back(t.value);
        return apps;
    };
    const Groups xd = {{100, "AcDbEntity"}, {8, "0"},
                       {1001, "OTHERAPP"}, {1000, "a"},
                       {1001, "OPEN"}, {1002, "{"}, {1000, "b"},             // never closed
                       {1001, "FLIPPED"}, {1002, "}"}, {1002, "{"},         // closes first
                       {1001, "LONE"},
                       {1001, "ACAD"}, {1000, "DSTYLE"},
                       {1001, "AcadAnnotative"}, {1000, "x"},
                       {1001, "BRIVOK"}, {1000, "y"}};
    // An entity's annotative mark is kept to go back with its scale data; a style writes its own.
    EXPECT_EQ(xdata_apps("LINE", xd), (std::vector<std::string>{"OTHERAPP", "LONE", "ACAD", "AcadAnnotative"}));
    EXPECT_EQ(xdata_apps("DIMENSION", xd), (std::vector<std::string>{"OTHERAPP", "LONE", "AcadAnnotative"}));
    EXPECT_EQ(xdata_apps("STYLE", xd, false), (std::vector<std::string>{"OTHERAPP", "LONE", "ACAD"}));

    auto book = [&](const Groups& g) { return raw::extra("LINE", tags_of(g), true, false, none).color_book; };
    EXPECT_EQ(book({{100, "AcDbEntity"}, {420, "255"}, {430, "BOOK$RED"}, {284, "1"}}),
              (std::optional<std::pair<std::string, std::string>>{{"255", "BOOK$RED"}}));
    EXPECT_FALSE(book({{100, "AcDbEntity"}, {430, "BOOK$RED"}}));
    EXPECT_FALSE(book({{100, "AcDbEntity"}, {420, "255"}, {430, "  "}}));
    EXPECT_FALSE(book({{420, "255"}, {430, "BOOK$RED"}}));  // no common section without the marker
    auto x = raw::extra("LINE", tags_of({{100, "AcDbEntity"}, {284, "1"}, {347, "2F"}, {100, "AcDbLine"}, {284, "3"}}),
                        true, false, none);
    EXPECT_EQ(x.groups, (std::vector<RawTag>{{284, "1"}, {347, "2F"}}));
    // Unknown entities keep only extended data and handle groups.
    EXPECT_TRUE(raw::extra("MYENT", tags_of({{100, "AcDbEntity"}, {284, "1"}}), true, true, none).empty());
}

// ---- The handle map.

TEST(DxfRawMap, Get) {
    Foreign f;
    f.refs.emplace(Handle(0x30), Identity{"LAYER", "WALLS"});
    f.refs.emplace(Handle(0x31), Identity{"LAYER", "GONE"});
    raw::Map m{f, {}, {}, {}, {}, {}};
    m.foreign_olds = {0x1A, 0x1B};
    m.new_of = {{0x1A, 0x500}};
    m.ids = {{Identity{"LAYER", "WALLS"}, "8"}};
    m.live = {0x1B, 0x40};
    EXPECT_EQ(m.get("0"), "0");
    EXPECT_EQ(m.get(""), "0");
    EXPECT_EQ(m.get("   "), "0");
    EXPECT_EQ(m.get("1a"), "500");
    EXPECT_EQ(m.get("1B"), std::nullopt);  // a kept record that was not written, though live
    EXPECT_EQ(m.get("30"), "8");
    EXPECT_EQ(m.get("31"), std::nullopt);
    EXPECT_EQ(m.get("0040"), "40");
    EXPECT_EQ(m.get("41"), std::nullopt);
    EXPECT_EQ(m.get("zz"), std::nullopt);
    EXPECT_EQ(m.get("1000000000001"), std::nullopt);  // above 2^48

    EXPECT_EQ(m.group(RawTag{340, "31"}), brivok_dxf::Tag::text(340, "0"));
    EXPECT_EQ(m.group(RawTag{10, " 1.5 "}), brivok_dxf::Tag::real(10, 1.5));

    brivok_dxf::TagList out;
    const std::vector<std::string> gone = {"31", "41", "0"};
    m.handle_group(out, "ACAD_REACTORS", gone, 330);
    EXPECT_TRUE(out.empty());
    const std::vector<std::string> some = {"31", "1a", "40"};
    m.handle_group(out, "ACAD_REACTORS", some, 330);
    EXPECT_EQ(out, (brivok_dxf::TagList{brivok_dxf::Tag::text(102, "{ACAD_REACTORS"), brivok_dxf::Tag::text(330, "500"),
                                        brivok_dxf::Tag::text(330, "40"), brivok_dxf::Tag::text(102, "}")}));
}

TEST(DxfRawMap, RecordSplicesTheExtra) {
    using brivok_dxf::Tag;
    Foreign f;
    f.root_entries = {{"MY_DATA", Handle(0x1A)}, {"acad_group", Handle(0x1B)}, {"LOST", Handle(0x1C)}};
    raw::Map m{f, {}, {}, {}, {}, {}};
    m.foreign_olds = {0x1A, 0x1B, 0x1C};
    m.new_of = {{0x1A, 0x500}, {0x1B, 0x501}};
    m.live = {0x40};
    ForeignExtra x;
    x.reactors = {Handle(0x1A), Handle(0x1C)};
    x.xdict = Handle(0x1B);
    x.color_book = {"255", "BOOK$RED"};
    x.groups = {{284, "1"}};
    x.xdata = {{1001, "ACAD"}, {1000, "kept"}, {1001, "OTHERAPP"}, {1005, "40"}, {1005, "41"}};
    auto body = tags_of({{5, "40"}, {330, "1F"}, {100, "AcDbEntity"}, {8, "0"}, {420, "255"}, {100, "AcDbLine"},
                         {10, "0"}, {1001, "ACAD"}, {1000, "own"}});
    brivok_dxf::TagList out;
    raw::record(m, raw::Rec{"ENTITIES", "LINE", 0, 0}, body, &x, false, false, out);
    brivok_dxf::TagList want = {Tag::text(5, "40"),
                                Tag::text(102, "{ACAD_REACTORS"), Tag::text(330, "500"), Tag::text(102, "}"),
                                Tag::text(102, "{ACAD_XDICTIONARY"), Tag::text(360, "501"), Tag::text(102, "}"),
                                Tag::text(330, "1F"), Tag::text(100, "AcDbEntity"), Tag::text(8, "0"), Tag::integer(420, 255),
                                Tag::text(430, "BOOK$RED"), Tag::integer(284, 1),
                                Tag::text(100, "AcDbLine"), Tag::real(10, 0),
                                Tag::text(1001, "OTHERAPP"), Tag::text(1005, "40"), Tag::text(1005, "0"),
                                Tag::text(1001, "ACAD"), Tag::text(1000, "own")};
    EXPECT_EQ(out, want);

    // A changed colour gets no colour-book name back.
    out.clear();
    raw::record(m, raw::Rec{"ENTITIES", "LINE", 0, 0}, tags_of({{5, "40"}, {100, "AcDbEntity"}, {420, "7"}}), &x, false,
                false, out);
    for (const Tag& t : out) EXPECT_NE(t.code, 430);

    // With the remap flag the first 330 stays, the second is mapped.
    out.clear();
    raw::record(m, raw::Rec{"ENTITIES", "MYENT", 0, 0}, tags_of({{5, "40"}, {330, "77"}, {330, "1a"}}), nullptr, true,
                false, out);
    EXPECT_EQ(out, (brivok_dxf::TagList{Tag::text(5, "40"), Tag::text(330, "77"), Tag::text(330, "500")}));

    // The root gets the kept entries that were written and are not there yet.
    out.clear();
    raw::record(m, raw::Rec{"OBJECTS", "DICTIONARY", 0, 0}, tags_of({{5, "C"}, {3, "ACAD_GROUP"}, {350, "D"}}), nullptr,
                false, true, out);
    EXPECT_EQ(out, (brivok_dxf::TagList{Tag::text(5, "C"), Tag::text(3, "ACAD_GROUP"), Tag::text(350, "D"),
                                        Tag::text(3, "MY_DATA"), Tag::text(350, "500")}));
}

}  // namespace
