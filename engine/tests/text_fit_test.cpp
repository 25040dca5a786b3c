// An aligned text's stored height follows what it is drawn at when a command changes its string,
// its style or its style's font, and only then.
#include "engine/text_fit.hpp"

#include <string>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "engine/tests/draw_support.hpp"

using namespace brivok_engine;

namespace {

namespace ent = brivok_doc::entity;
using Type = ent::EntityKind::Type;
using test::draw::block_ref;
using test::draw::entity;

ent::Text aligned_text(const char* value, double height) {
    ent::Text t;
    t.insert = {0, 0, 0};
    t.alignPt = brivok_geom::Vec3{10, 0, 0};
    t.height = height;
    t.value = value;
    t.style = "Standard";
    t.halign = ent::HAlign::Aligned;
    return t;
}

ent::Text text_of(const Session& s, Handle h) { return *entity(s, h).kind.get_if<Type::Text>(); }

}  // namespace

// Each way of giving a text another string or font: the new height is the drawn one, the edit is
// one undo step, and undo brings the old height back.
TEST(AlignedTextFit, HeightFollowsStringAndFont) {
    struct Case {
        const char* name;
        const char* command;
        const char* params;  // "@" stands for the text's handle
    };
    const Case cases[] = {
        {"textedit", "textedit", R"({"handle":"@","text":"HELLO"})"},
        {"properties", "properties.set", R"({"handles":["@"],"text":"HELLO"})"},
        {"find", "find", R"({"find":"HI","replace":"HELLO"})"},
        {"style font", "style", R"({"name":"Standard","font":"DejaVuSans.ttf"})"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Session s = Session::create();
        const Handle h = *s.add_entity(aligned_text("HI", 5.555555555555555));
        const ent::Text before = text_of(s, h);
        const std::size_t depth = (**s.state()).undo_depth();
        std::string params = c.params;
        if (auto at = params.find('@'); at != std::string::npos) params.replace(at, 1, h.hex());
        ASSERT_TRUE(s.execute(c.command, Json::parse(params)));
        const ent::Text now = text_of(s, h);
        const auto drawn = text_fit::aligned_height(**s.doc(), now, now.value);
        ASSERT_TRUE(drawn);
        EXPECT_NE(now.height, before.height);
        EXPECT_DOUBLE_EQ(now.height, *drawn);
        EXPECT_EQ((**s.state()).undo_depth(), depth + 1);
        ASSERT_TRUE(s.execute("undo", Json::object()));
        EXPECT_EQ(text_of(s, h), before);
    }
}

// An attribute of a reference given another value is refitted too.
TEST(AlignedTextFit, AttributeValue) {
    Session s = Session::create();
    ent::Insert ins = block_ref("B");
    ent::Attrib a;
    a.tag = "T";
    a.text = aligned_text("HI", 5.555555555555555);
    ins.attribs.push_back(a);
    const Handle h = *s.add_entity(ins);
    ASSERT_TRUE(s.execute("attedit", Json::parse(fmt::format(R"({{"handle":"{}","values":{{"T":"HELLO"}}}})", h.hex()))));
    const ent::Text now = entity(s, h).kind.get_if<Type::Insert>()->attribs[0].text;
    EXPECT_EQ(now.value, "HELLO");
    EXPECT_DOUBLE_EQ(now.height, *text_fit::aligned_height(**s.doc(), now, now.value));
}

// A text from a file whose height is not the one this program fits keeps it through edits that
// leave what fits it alone: a move, and a scale (its height scaled with its baseline).
TEST(AlignedTextFit, OtherEditsKeepTheStoredHeight) {
    Session s = Session::create();
    const Handle h = *s.add_entity(aligned_text("HI", 3.0));
    ASSERT_TRUE(s.execute("move", Json::parse(fmt::format(R"({{"handles":["{}"],"from":[0,0],"to":[5,5]}})", h.hex()))));
    EXPECT_EQ(text_of(s, h).height, 3.0);
    ASSERT_TRUE(s.execute("scale", Json::parse(fmt::format(R"({{"handles":["{}"],"base":[0,0],"factor":2}})", h.hex()))));
    EXPECT_DOUBLE_EQ(text_of(s, h).height, 6.0);
}
