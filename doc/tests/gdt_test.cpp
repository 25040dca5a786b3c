#include "doc/gdt.hpp"

#include <cmath>

#include <gtest/gtest.h>

#include "doc/entity/kind.hpp"
#include "doc/json.hpp"
#include "geom/finite.hpp"

namespace dj = brivok_doc::json;
using brivok_doc::gdt::Tolerance;

TEST(ToleranceRecord, JsonFormsAndFiniteness) {
    const Tolerance empty{};
    EXPECT_EQ(dj::to_text(brivok_doc::entity::EntityKind(empty)),
              R"({"type":"tolerance","insert":{"x":0.0,"y":0.0,"z":0.0},"dir":{"x":0.0,"y":0.0,"z":0.0},)"
              R"("style":"","text":""})");
    EXPECT_EQ(dj::dump(dj::to_value(brivok_doc::entity::EntityKind(empty))),
              R"({"dir":{"x":0.0,"y":0.0,"z":0.0},"insert":{"x":0.0,"y":0.0,"z":0.0},"style":"","text":"","type":"tolerance"})");

    EXPECT_TRUE(brivok_geom::finite::is_finite(Tolerance{{1, 2, 3}, {1, 0, 0}, "S", "%%v"}));
    for (int i = 0; i < 6; ++i) {
        Tolerance t{{1, 2, 3}, {1, 0, 0}, "S", ""};
        double* coords[] = {&t.insert.x, &t.insert.y, &t.insert.z, &t.dir.x, &t.dir.y, &t.dir.z};
        *coords[i] = i % 2 ? NAN : INFINITY;
        EXPECT_FALSE(brivok_geom::finite::is_finite(t)) << i;
    }
}
