// Records whose programs number their seldom-filled slots last hold only the values they have:
// such a record reads, writes and compares as the full record it stands for.
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "dwg/document.hpp"
#include "dwg/internal/objects.hpp"
#include "dwg/internal/schema.hpp"
#include "dwg/internal/text.hpp"

namespace bd = brivok_dwg;
namespace bi = brivok_dwg::internal;

namespace {

using Set = std::vector<std::pair<std::string_view, bd::Value>>;

bd::Value v(std::int64_t x) {
    bd::Value out;
    out.v = x;
    return out;
}
bd::Value v(double x) {
    bd::Value out;
    out.v = x;
    return out;
}
bd::Value v(bd::Point3 p) {
    bd::Value out;
    out.v = p;
    return out;
}
bd::Value v(std::string_view t) {
    bd::Value out;
    out.v = bd::Text(t);
    return out;
}
bd::Value h(std::uint64_t x) {
    bd::Value out;
    out.v = bd::HandleRef{5, x};
    return out;
}

struct Case {
    const char* what;
    std::uint16_t type;
    Set set;
    bool fewer;  // whether the record read back holds fewer values than its program's slots
};

std::vector<std::uint8_t> encode(const bd::Record& r, const bi::EncodeContext& ctx) {
    std::vector<std::uint8_t> out;
    bi::encode_object(r, ctx, out);
    return out;
}

}  // namespace

TEST(HeldFields, SeldomFilledSlotsComeLastAndEveryStepKeepsItsSlots) {
    for (std::uint16_t type : {7, 8, 44, 77, 78}) {
        const bi::Schema* s = bi::schema_for_type(type);
        ASSERT_NE(s, nullptr);
        const std::size_t n = s->block.names.size();
        EXPECT_LT(s->always, n) << s->name;
        ASSERT_EQ(s->held_with.size(), n) << s->name;
        // Every name still finds its own slot.
        for (std::size_t i = 0; i < n; ++i) {
            if (!s->block.names[i].empty()) {
                EXPECT_EQ(s->slot(s->block.names[i]), static_cast<int>(i));
            }
        }
        // A record cut after a slot holds the rest of that slot's step.
        std::vector<bd::Value> full(n);
        for (std::size_t last = s->always; last < n; ++last) {
            for (auto& x : full) x.v = std::monostate{};
            full[last] = v(std::int64_t{1});
            EXPECT_EQ(bi::held_count(*s, full), s->held_with[last]) << s->name << " " << s->block.names[last];
        }
        for (auto& x : full) x.v = std::monostate{};
        EXPECT_EQ(bi::held_count(*s, full), s->always) << s->name;
    }
    // Programs that do not say so keep every slot.
    const bi::Schema* line = bi::schema_for_type(19);
    ASSERT_NE(line, nullptr);
    std::vector<bd::Value> empty(line->block.names.size());
    EXPECT_EQ(bi::held_count(*line, empty), empty.size());
}

// Each record is written from its full set of values, read back, and written again: the bits
// are the same, every field reads as it was set, and the record left out its empty slots.
TEST(HeldFields, RecordsReadBackEveryValueFromFewerSlots) {
    const bd::Point3 p{1.5, -2, 3}, z{0, 0, 1}, x{1, 0, 0};
    const std::vector<Case> cases = {
        {"plain text", 44,
         {{"insertion", v(p)}, {"extrusion", v(z)}, {"x_dir", v(x)}, {"rect_width", v(10.0)}, {"text_height", v(2.5)},
          {"attachment", v(std::int64_t{1})}, {"text", v("a plain text")}, {"linespace_factor", v(1.0)},
          {"bg_flags", v(std::int64_t{0})}, {"not_annotative", v(std::int64_t{0})}, {"style", h(0x11)}},
         true},
        {"text with a background and a context", 44,
         {{"insertion", v(p)}, {"extrusion", v(z)}, {"x_dir", v(x)}, {"text", v("boxed")},
          {"bg_flags", v(std::int64_t{0x11})}, {"bg_scale", v(1.5)}, {"bg_color", v(std::int64_t{3})},
          {"bg_transparency", v(std::int64_t{7})}, {"not_annotative", v(std::int64_t{1})},
          {"ctx_version", v(std::int64_t{4})}, {"ctx_app", h(0x2A)}, {"ctx_insertion", v(p)},
          {"ctx_rect_width", v(4.0)}, {"column_type", v(std::int64_t{0})}, {"style", h(0x11)}},
         true},
        {"polyline, flags none", 77, {{"flags", v(std::int64_t{0})}, {"num_points", v(std::int64_t{0})}}, true},
        {"polyline with width, elevation and normal", 77,
         {{"flags", v(std::int64_t{4 | 8 | 1})}, {"const_width", v(0.5)}, {"elevation", v(2.0)},
          {"extrusion", v(bd::Point3{0, 1, 0})}, {"num_points", v(std::int64_t{0})}},
         false},
        {"solid hatch", 78,
         {{"elevation", v(0.0)}, {"extrusion", v(z)}, {"pattern", v("SOLID")}, {"solid", v(std::int64_t{1})},
          {"num_seeds", v(std::int64_t{0})}},
         true},
        {"pattern hatch", 78,
         {{"pattern", v("ANSI31")}, {"solid", v(std::int64_t{0})}, {"angle", v(0.5)}, {"scale", v(2.0)},
          {"num_lines", v(std::int64_t{0})}, {"num_seeds", v(std::int64_t{0})}},
         true},
        {"insert", 7, {{"insertion", v(p)}, {"extrusion", v(z)}, {"has_attribs", v(std::int64_t{0})}, {"block", h(0x40)}}, true},
        {"insert with attributes", 7,
         {{"insertion", v(p)}, {"has_attribs", v(std::int64_t{1})}, {"num_owned", v(std::int64_t{0})},
          {"block", h(0x40)}, {"seqend", h(0x44)}},
         true},
    };
    bi::UnicodeText text;
    const bi::EncodeContext ctx{bd::Release::AC1032, &text};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const bi::Schema* s = bi::schema_for_type(c.type);
        ASSERT_NE(s, nullptr);
        bd::Record r;
        r.type = c.type;
        r.entity = true;
        r.name = s->name;
        r.schema = s;
        r.common.handle = 0x20;
        r.common.layer = 0x10;
        r.fields.resize(s->block.names.size());
        for (const auto& [name, value] : c.set) {
            const int at = s->slot(name);
            ASSERT_GE(at, 0) << name;
            r.fields[static_cast<std::size_t>(at)] = value;
        }
        std::vector<std::uint8_t> bytes = encode(r, ctx);
        auto data = std::make_shared<const bd::ObjectBytes>(bytes.begin(), bytes.end());
        bi::ObjectContext in{bd::Release::AC1032, nullptr, {}, data, std::make_shared<bi::Arena>()};
        auto got = bi::decode_object(0, 0x20, in);
        ASSERT_TRUE(got) << got.error();
        ASSERT_EQ(got->outcome, bi::Outcome::Decoded);
        const bd::Record& back = *got->rec;
        ASSERT_EQ(back.schema, s);
        EXPECT_EQ(back.fields.size() < s->block.names.size(), c.fewer) << back.fields.size();
        for (const auto& [name, value] : c.set) {
            const bd::Value& b = bi::fv(back, name);
            EXPECT_EQ(b.v.index(), value.v.index()) << name;
            if (std::holds_alternative<bd::Point3>(value.v)) EXPECT_EQ(b.point(), value.point()) << name;
            else if (std::holds_alternative<bd::Text>(value.v)) EXPECT_EQ(b.text(), value.text()) << name;
            else if (std::holds_alternative<bd::HandleRef>(value.v)) EXPECT_EQ(b.handle(), value.handle()) << name;
            else EXPECT_EQ(b.real(), value.real()) << name;
        }
        // Slots it does not hold read as empty, and it writes the same bits, as does a copy.
        for (std::size_t i = back.fields.size(); i < s->block.names.size(); ++i)
            EXPECT_TRUE(std::holds_alternative<std::monostate>(bi::fv(back, s->block.names[i]).v)) << s->block.names[i];
        bd::Record copy = back;
        copy.common.raw.reset();
        EXPECT_EQ(encode(copy, ctx), bytes);
    }
}

// A record too large for its arena is refused, and the values read before it go with the read:
// a record read after the arena has gone, on the same thread, reads whole.
TEST(HeldFields, ARefusedReadLeavesNothingForTheNext) {
    const bi::Schema* s = bi::schema_for_type(77);
    ASSERT_NE(s, nullptr);
    bd::Record r;
    r.type = 77;
    r.entity = true;
    r.name = s->name;
    r.schema = s;
    r.common.handle = 0x20;
    r.fields.resize(s->block.names.size());
    auto set = [&](std::string_view name, bd::Value value) { r.fields[static_cast<std::size_t>(s->slot(name))] = std::move(value); };
    set("flags", v(std::int64_t{16}));
    set("num_points", v(std::int64_t{8}));
    bd::Items points(8, 1);
    for (std::size_t i = 0; i < 8; ++i) points[i][0] = v(bd::Point3{double(i), 1, 0});
    bd::Value pv;
    pv.v = std::move(points);
    set("points", std::move(pv));
    const std::size_t many = 6000;
    set("num_bulges", v(std::int64_t{many}));
    bd::Items bulges(many, 1);
    for (std::size_t i = 0; i < many; ++i) bulges[i][0] = v(0.25);
    bd::Value bv;
    bv.v = std::move(bulges);
    set("bulges", std::move(bv));
    bi::UnicodeText text;
    const std::vector<std::uint8_t> bytes = encode(r, {bd::Release::AC1032, &text});
    auto data = std::make_shared<const bd::ObjectBytes>(bytes.begin(), bytes.end());
    {
        bi::ObjectContext small{bd::Release::AC1032, nullptr, {}, data, std::make_shared<bi::Arena>(100 << 10)};
        EXPECT_THROW((void)bi::decode_object(0, 0x20, small), bi::ArenaFull);
    }
    bi::ObjectContext roomy{bd::Release::AC1032, nullptr, {}, data, std::make_shared<bi::Arena>()};
    auto got = bi::decode_object(0, 0x20, roomy);
    ASSERT_TRUE(got) << got.error();
    ASSERT_EQ(got->outcome, bi::Outcome::Decoded);
    EXPECT_EQ(bi::fv(*got->rec, "points").items().size(), 8u);
    EXPECT_EQ(bi::fv(*got->rec, "bulges").items().size(), many);
}

// A block record's lists of one handle apiece (its entities and its inserts) are written in one
// go; they give the bits of the record's step program, which a traced write follows item by item:
// as many items as counted, fewer (the rest null), items of another width (all null), values that
// hold no handle, handles past six bytes, and a count of none.
TEST(HeldFields, HandleListsGiveTheBitsOfTheirStepProgram) {
    struct List {
        const char* what;
        std::int64_t count;
        std::size_t items, width;
    };
    const List lists[] = {
        {"as many as counted", 1500, 1500, 1}, {"fewer than counted", 40, 25, 1},
        {"of another width", 12, 12, 2},        {"counted none", 0, 30, 1},
    };
    const bi::Schema* s = bi::schema_for_type(49);
    ASSERT_NE(s, nullptr);
    bi::UnicodeText text;
    for (const bd::Release release : {bd::Release::AC1018, bd::Release::AC1032}) {
        for (const List& l : lists) {
            SCOPED_TRACE(l.what);
            bd::Record r;
            r.type = 49;
            r.name = s->name;
            r.schema = s;
            r.common.handle = 0x1F;
            r.common.owner = 1;
            r.fields.resize(s->block.names.size());
            r.fields[static_cast<std::size_t>(s->slot("name"))] = v("*Model_Space");
            bd::Items owned(l.items, l.width);
            for (std::size_t i = 0; i < l.items; ++i) {
                bd::Value& at = owned[i][0];
                if (i % 97 == 5) at = v(std::int64_t{3});
                else at.v = bd::HandleRef{3, i % 211 == 7 ? (0x1234ull << 40) + i : 0x100 + i * 37};
            }
            r.fields[static_cast<std::size_t>(s->slot("num_owned"))] = v(l.count);
            r.fields[static_cast<std::size_t>(s->slot("owned"))].v = owned;
            r.fields[static_cast<std::size_t>(s->slot("num_inserts"))] = v(std::int64_t{3});
            bd::Items inserts(2, 1);
            inserts[0][0] = h(0x51);
            inserts[1][0] = h(0x52);
            r.fields[static_cast<std::size_t>(s->slot("inserts"))].v = inserts;
            const bi::EncodeContext ctx{release, &text};
            std::vector<std::pair<std::uint64_t, std::string>> trace;
            bi::EncodeContext traced = ctx;
            traced.trace = &trace;
            EXPECT_EQ(encode(r, ctx), encode(r, traced));
        }
    }
}
