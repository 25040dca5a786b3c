// Values that make no drawing, over the built commands: points and sizes beyond the range of a
// drawing (±1e12) and heights that make no view. Each face refuses them (the JSON face, and the
// typed face where the command has one) and the drawing stays as it was.
#include <gtest/gtest.h>

#include "engine/tests/draw_support.hpp"

using namespace brivok_engine;
// test::draw is named in full: the engine tests' own test::session, on their command table, may be
// in view as well.

namespace {

constexpr const char* kPastRange100 = "object 100: the result lies beyond \u00b11e12; the drawing was kept as it was";
constexpr const char* kPastRange101 = "object 101: the result lies beyond \u00b11e12; the drawing was kept as it was";
constexpr const char* kFar = "The point must be at most 1e12 in x and y.";

struct Case {
    const char* id;
    const char* params;
    std::string json_message;
    const char* typed;  // a typed line, or null where the command has no typed face of its own
    const char* typed_message;
};

// A drawing of one line, 100, from (0, 0) to (1, 1), which is also the last object made.
Session with_line() {
    Session s = test::draw::session();
    EXPECT_TRUE(s.execute("line", Json::parse(R"({"points":[[0,0],[1,1]]})")));
    return s;
}

std::string bad(const char* id, const char* text) {
    return std::string("invalid parameters for `") + id + "`: " + text;
}

// "`{key}` must be at most 1e12 in x and y" as a parameter message of `id`.
std::string beyond(const char* id, const char* key) {
    return bad(id, (std::string("`") + key + "` must be at most 1e12 in x and y").c_str());
}

}  // namespace

TEST(DrawingRange, EveryFaceRefusesValuesThatMakeNoDrawing) {
    const Case cases[] = {
        // Points beyond the range: the typed prompt refuses them, JSON the point or the object it would make.
        {"line", R"({"points":[[0,0],[2e12,0]]})", kPastRange101, "line 0,0 2e12,0", kFar},
        {"point", R"({"at":[0,-3e12]})", kPastRange101, "point 0,-3e12", kFar},
        {"arc", R"({"center":[0,0],"radius":1e300,"start":0,"end":90})", kPastRange101, "arc c 0,0 1e300,0",
         kFar},
        {"move", R"({"handles":["100"],"delta":[2e12,0]})", beyond("move", "delta"), "move l  0,0 2e12,0", kFar},
        {"copy", R"({"handles":["100"],"from":[0,0],"to":[0,2e12]})", beyond("copy", "to"), "copy l  0,0 0,2e12",
         kFar},
        {"rotate", R"({"handles":["100"],"base":[2e12,0],"angle":90})", beyond("rotate", "base"), "rotate l  2e12,0",
         kFar},
        {"mirror", R"({"handles":["100"],"p1":[0,0],"p2":[0,1e300]})", beyond("mirror", "p2"), "mirror l  0,0 0,1e300",
         kFar},
        {"dist", R"({"p1":[0,0],"p2":[1e200,0]})", beyond("dist", "p2"), "dist 0,0 1e200,0", kFar},
        {"id", R"({"at":[1e300,0]})", beyond("id", "at"), "id 1e300,0", kFar},
        {"area", R"({"points":[[0,0],[1e300,0],[0,1]]})", beyond("area", "points"), "area 0,0 1e300,0", kFar},
        // A bare distance gives a point too: beyond the range it is refused at the prompt.
        {"line", R"({"points":[[0,0],[2e12,0]]})", kPastRange101, "line 0,0 2e12", kFar},
        {"dist", R"({"p1":[0,0],"p2":[1e13,0]})", beyond("dist", "p2"), "dist 0,0 1e13", kFar},
        // Sizes that take an object beyond the range: both faces make it, and the guard refuses it.
        {"scale", R"({"handles":["100"],"base":[0,0],"factor":1e300})", kPastRange100, "scale l  0,0 1e300",
         kPastRange100},
        {"pline", R"({"vertices":[[0,0],[1,1]],"width":1e300})", kPastRange101, "pline 0,0 w 1e300 1e300 1,1 ",
         kPastRange101},
        {"table", R"({"at":[0,0],"rows":1,"cols":1,"colWidth":1e300})", kPastRange101, nullptr, nullptr},
        // JSON faces of their own.
        {"options", R"({"LIMMAX":[1e300,1e300]})", bad("setvar", "invalid value for LIMMAX"), nullptr, nullptr},
        {"table", R"({"at":[2e12,0],"rows":1,"cols":1})", beyond("table", "at"), nullptr, nullptr},
        {"counttable", R"({"at":[-2e12,0]})", beyond("counttable", "at"), nullptr, nullptr},
        {"view.set", R"({"center":[2e12,0],"height":1})", beyond("view.set", "center"), nullptr, nullptr},
        {"zoom", R"({"mode":"center","center":[1,2],"height":0})", bad("zoom", "height must be positive"), nullptr,
         nullptr},
        {"zoom.dynamic", R"({"center":[1,2],"height":-1})", bad("zoom", "height must be positive"), nullptr,
         nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.id) + " " + c.params);
        Session s = with_line();
        const auto before = (**s.state()).current;
        const auto view = (**s.state()).view();
        auto r = s.execute(c.id, Json::parse(c.params));
        ASSERT_FALSE(r);
        EXPECT_EQ(r.error().text(), c.json_message);
        EXPECT_EQ((**s.state()).current, before);
        EXPECT_EQ((**s.state()).view(), view);

        if (c.typed == nullptr) continue;
        SCOPED_TRACE(c.typed);
        const std::size_t echoed = s.output().size();
        auto typed = s.type_line(c.typed);
        std::string said = typed ? std::string() : typed.error().text();
        if (typed) {
            for (std::size_t i = echoed; i < s.output().size(); ++i) {
                if (s.output()[i] == c.typed_message) said = s.output()[i];
            }
        }
        EXPECT_EQ(said, c.typed_message);
        s.cancel();
        EXPECT_EQ((**s.state()).current, before);
    }
}
