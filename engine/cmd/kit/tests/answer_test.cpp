// The answer builder: null until a member is set, members by type, records through their sink.
#include "engine/cmd/kit/answer.hpp"

#include <gtest/gtest.h>

#include <limits>

#include "doc/json.hpp"
#include "engine/tests/support.hpp"

using namespace brivok_engine;
using brivok_engine::cmd::kit::Answer;

namespace {

struct Pair {
    int a;
    const char* b;
};

void serialize(brivok_base::json::Sink& s, const Pair& p) {
    s.begin_array();
    s.integer(p.a);
    s.string(p.b);
    s.end_array();
}

}  // namespace

TEST(Answer, BuildsTheResultValue) {
    EXPECT_EQ(Answer().take(), Json());
    EXPECT_EQ(Answer::object().take(), Json::object());
    EXPECT_EQ(Answer::added(Handle(0x1A2)).take(), Json::parse(R"({"handle":"1A2"})"));
    EXPECT_EQ(Answer::added(test::hs({1, 0xB})).take(), Json::parse(R"({"handles":["1","B"]})"));

    Answer a;
    const std::size_t moved = 3;
    a.set("moved", moved)
        .set("delta", -2)
        .set("ratio", 0.5)
        .set("bad", std::numeric_limits<double>::infinity())
        .set("closed", true)
        .set("message", "3 moved")
        .set("at", brivok_geom::Vec2{1, std::nan("")})
        .set("objects", test::hs({0x10}))
        .record("pair", Pair{4, "x"})
        .set("ratio", 0.25);
    const Json j = std::move(a).take();
    EXPECT_EQ(brivok_doc::json::dump(j),
              R"({"at":[1.0,null],"bad":null,"closed":true,"delta":-2,"message":"3 moved","moved":3,"objects":["10"],)"
              R"("pair":[4,"x"],"ratio":0.25})");
    EXPECT_TRUE(j.at("moved").is_number_unsigned());
    EXPECT_TRUE(j.at("delta").is_number_integer());
}

TEST(Answer, NullMember) {
    Answer a;
    a.set_null("arc").set("n", 1);
    EXPECT_EQ(brivok_doc::json::dump(std::move(a).take()), R"({"arc":null,"n":1})");
    Answer later = Answer::object();
    later.set("arc", Handle(0x2A)).set_null("arc");
    EXPECT_EQ(brivok_doc::json::dump(std::move(later).take()), R"({"arc":null})");
}

namespace {

struct WholeOnOff {
    bool on;
};

void serialize(brivok_base::json::Sink& s, const WholeOnOff& r) {
    s.begin_object();
    s.member("on", r.on);
    s.end_object();
}

}  // namespace

// A record answered whole: its own JSON value, which members set later join when it is an object.
TEST(Answer, WholeRecord) {
    EXPECT_EQ(Answer::whole(Pair{4, "x"}).take(), Json::parse(R"([4,"x"])"));
    Answer a = Answer::whole(WholeOnOff{true});
    a.set("n", 2);
    EXPECT_EQ(std::move(a).take(), Json::parse(R"({"n":2,"on":true})"));
}

TEST(Answer, TextListsAndWholeRecords) {
    const std::vector<std::string> names{"Endpoint", "a \"b\""};
    Answer a = Answer::object();
    a.set("names", std::span<const std::string>(names)).set("none", std::span<const std::string>());
    EXPECT_EQ(brivok_doc::json::dump(std::move(a).take()), R"({"names":["Endpoint","a \"b\""],"none":[]})");
    // The record is the answer itself, not a member of it.
    EXPECT_EQ(brivok_doc::json::dump(Answer::whole(Pair{4, "x"}).take()), R"([4,"x"])");
    // Order kept as given (not sorted), repeats kept.
    const std::vector<std::string> repeated{"b", "A", "b"};
    Answer b = Answer::object();
    b.set("names", repeated);
    EXPECT_EQ(brivok_doc::json::dump(std::move(b).take()), R"({"names":["b","A","b"]})");
    // Answers are UTF-8: outside text's ill-formed bytes show as U+FFFD, in texts and lists.
    const std::vector<std::string> outside{"x\xff.dwg"};
    Answer c = Answer::object();
    c.set("path", std::string_view("x\xff.dwg")).set("paths", outside);
    EXPECT_EQ(brivok_doc::json::dump(std::move(c).take()), "{\"path\":\"x\xef\xbf\xbd.dwg\",\"paths\":[\"x\xef\xbf\xbd.dwg\"]}");
}
