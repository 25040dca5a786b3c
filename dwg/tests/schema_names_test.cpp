#include "dwg/internal/schema.hpp"

#include "dwg/internal/dxf_in.hpp"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace bi = brivok_dwg::internal;

namespace {

// The first slot of `name`, as a scan finds it.
int scanned(const bi::Block& b, std::string_view name) {
    for (std::size_t i = 0; i < b.names.size(); ++i)
        if (b.names[i] == name) return static_cast<int>(i);
    return -1;
}

void expect_all_found(const bi::Block& b, const std::string& where) {
    for (const std::string& n : b.names) EXPECT_EQ(b.slot_of(n), scanned(b, n)) << where << ": " << n;
    for (const bi::Step& st : b.steps)
        if (st.sub) expect_all_found(*st.sub, where);
}

}  // namespace

// Every program's names, items' names included, are found by the index where a scan finds them,
// and names that differ from them in one byte are not taken for them.
TEST(SchemaNames, TheIndexFindsWhatAScanFinds) {
    int programs = 0;
    for (std::uint16_t type = 1; type < 512; ++type) {
        const bi::Schema* s = bi::schema_for_type(type);
        if (!s) continue;
        ++programs;
        EXPECT_EQ(s->block.hashed, s->block.names.size()) << s->name;
        expect_all_found(s->block, s->name);
        // Bytes the hash does not take: the compare must tell the names apart.
        for (const std::string& n : s->block.names)
            for (std::size_t at : {std::size_t{1}, n.size() - 2}) {
                if (n.size() < 3) continue;
                std::string other = n;
                other[at] ^= 0x20;
                EXPECT_EQ(s->block.slot_of(other), scanned(s->block, other)) << s->name << ": " << other;
            }
    }
    EXPECT_GT(programs, 50);
}

// A block indexed and then grown still finds its new names, after the old ones; an unnamed slot
// is the first of its kind.
TEST(SchemaNames, NamesAddedAfterTheIndexAreFound) {
    bi::Block b;
    b.names = {"", "insertion", "text", "", "rotation", "a_name_longer_than_sixteen", "x"};
    b.index();
    b.names.push_back("late");
    b.names.push_back("text2");
    for (const std::string& n : b.names) EXPECT_EQ(b.slot_of(n), scanned(b, n)) << n;
    EXPECT_EQ(b.slot_of(""), 0);
    EXPECT_EQ(b.slot_of("missing"), -1);
    EXPECT_EQ(b.slot_of("tex"), -1);
}

// A parser's slots looked up once per program are those its names have in each program it
// meets, in any order and after more programs than it keeps, and -1 for names a program lacks.
TEST(SchemaNames, SlotsKeptPerProgramAreEachProgramsOwn) {
    static constexpr bi::FieldSlots<4>::Names names{"insertion", "p13", "style", "no_such_field"};
    bi::FieldSlots<4> slots;
    const std::vector<const bi::Schema*> all = bi::all_schemas();
    ASSERT_GT(all.size(), 20u);
    for (int round = 0; round < 2; ++round)
        for (std::size_t i = 0; i < all.size(); ++i) {
            // Back and forth between two programs, then on to the next.
            for (const bi::Schema* s : {all[i], all[i / 2], all[i]}) {
                const auto f = slots.of(s, names);
                for (std::size_t k = 0; k < names.size(); ++k) {
                    EXPECT_EQ(f[k].slot, s->block.slot_of(names[k])) << s->name << "." << names[k];
                    EXPECT_EQ(f[k].name, names[k]);
                }
            }
        }
    const auto none = slots.of(nullptr, names);
    for (std::size_t k = 0; k < names.size(); ++k) EXPECT_EQ(none[k].slot, -1);
}
