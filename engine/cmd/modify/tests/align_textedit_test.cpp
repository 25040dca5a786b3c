// ALIGN (one or two point pairs, with or without scaling, both faces) and TEXTEDIT (each kind's
// text in and out, the refusals, and the typed face's modes and undo).
#include <cmath>

#include "doc/entity/dimension.hpp"
#include "engine/cmd/modify/object_commands.hpp"
#include "engine/cmd/modify/tests/modify_support.hpp"
#include "engine/tests/edit_support.hpp"

using namespace brivok_engine;
using namespace brivok_engine::test::modify;
using Type = ent::EntityKind::Type;

namespace {

Vec2 point_of(const Session& s, Handle h) { return entity(s, h).kind.get_if<Type::Point>()->p.xy(); }

ent::Text text_at(Vec2 at, std::string value) {
    ent::Text t;
    t.insert = at.to3();
    t.height = 1;
    t.value = std::move(value);
    return t;
}

}  // namespace

TEST(Align, PairsAndScale) {
    struct Case {
        const char* name;
        std::string extra;
        Vec2 want;  // where (1, 0) goes
    } cases[] = {
        {"turned", ",\"s2\":[1,0],\"d2\":[10,2]", {10, 1}},
        {"turned and scaled", ",\"s2\":[1,0],\"d2\":[10,2],\"scale\":true", {10, 2}},
        {"a lone second point moves", ",\"s2\":[1,0],\"scale\":true", {11, 0}},
        {"a degenerate pair moves", ",\"s2\":[0,0],\"d2\":[10,2],\"scale\":true", {11, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Session s = session();
        const Handle p = add(s, ent::Point{{1, 0, 0}});
        const Handle locked = add_on(s, "Fixed", ent::Point{{1, 0, 0}});
        lock(s, "Fixed");
        const Json r = run(s, "align", "{\"handles\":[" + quoted(p) + "," + quoted(locked) + "],\"s1\":[0,0],\"d1\":[10,0]" +
                                           c.extra + "}");
        EXPECT_EQ(r, Json::parse("{\"handles\":[" + quoted(p) + "]}"));
        EXPECT_NEAR(point_of(s, p).x, c.want.x, 1e-12);
        EXPECT_NEAR(point_of(s, p).y, c.want.y, 1e-12);
        EXPECT_EQ(point_of(s, locked), (Vec2{1, 0}));
    }
    Session s = session();
    auto r = s.execute("align", Json::parse(R"({"s1":[0,0],"d1":"x"})"));
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().text(), "invalid parameters for `align`: `d1` ([x, y]) is required");
    // "scale" must be a boolean: any other value is refused, not taken for false.
    const Handle p = add(s, ent::Point{{1, 0, 0}});
    r = s.execute("align", Json::parse("{\"handles\":[" + quoted(p) +
                                       R"(],"s1":[0,0],"d1":[10,0],"s2":[1,0],"d2":[10,2],"scale":"yes"})"));
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().text(), "invalid parameters for `align`: `scale` (true/false) is required");
    EXPECT_EQ(point_of(s, p), (Vec2{1, 0}));
}

TEST(Align, TypedFace) {
    Session s = session();
    const Handle p = add(s, ent::Point{{1, 0, 0}});
    s.set_selection({p});
    type(s, {"al"});
    EXPECT_EQ(s.prompt_text(), "Specify first source point");
    type(s, {"0,0", "10,0", "1,0", "10,2"});
    EXPECT_EQ(s.prompt_text(), "Specify third source point or <continue>");
    (void)s.take_output();
    type(s, {"5,5"});
    EXPECT_EQ(s.take_output().back(), "Third pair ignored (2D align).");
    EXPECT_EQ(s.prompt_text(), "Scale objects based on alignment points? [Yes/No] <N>");
    type(s, {"y"});
    EXPECT_EQ(s.running_machine(), nullptr);
    EXPECT_NEAR(point_of(s, p).x, 10, 1e-12);
    EXPECT_NEAR(point_of(s, p).y, 2, 1e-12);
    EXPECT_TRUE(s.selection().empty());

    // Three points and Enter: the third is dropped and the objects only move.
    s.set_selection({p});
    type(s, {"align", "0,0", "1,1", "7,7", ""});
    EXPECT_EQ(s.running_machine(), nullptr);
    EXPECT_NEAR(point_of(s, p).x, 11, 1e-12);
    EXPECT_NEAR(point_of(s, p).y, 3, 1e-12);
}

TEST(TextEdit, EachKindInAndOut) {
    Session s = session();
    const Handle mtext = add(s, ent::MText{});
    const Handle text = add(s, text_at({0, 0}, "old"));
    ent::Attrib def;
    def.text.value = "default";
    const Handle attdef = add(s, ent::EntityKind::of<Type::AttDef>(def));
    ent::Dimension dim;
    dim.text = "12 mm";
    dim.block = "*D1";
    const Handle d = add(s, dim);
    const Handle line = add_line(s, {0, 0}, {1, 0});
    const Handle locked = add_on(s, "Fixed", text_at({0, 0}, "keep"));
    lock(s, "Fixed");

    EXPECT_EQ(run(s, "textedit", "{\"handle\":" + quoted(mtext) + ",\"text\":\"A\\nB\"}"),
              Json::parse("{\"handle\":" + quoted(mtext) + "}"));
    EXPECT_EQ(entity(s, mtext).kind.get_if<Type::MText>()->contents, "A\\PB");
    EXPECT_EQ(cmd::modify2::text_of(entity(s, mtext).kind), "A\nB");
    // A carriage return breaks the line as well: kept in the contents, a save would drop it.
    (void)run(s, "textedit", "{\"handle\":" + quoted(mtext) + ",\"text\":\"A\\r\\nB\\rC\"}");
    EXPECT_EQ(entity(s, mtext).kind.get_if<Type::MText>()->contents, "A\\PB\\PC");
    // An escaped backslash before a P is a backslash and a letter, not a paragraph break; the
    // text shown goes back unchanged.
    ent::MText path;
    path.contents = R"(C:\\Plans\Pnext\\\Pend)";
    EXPECT_EQ(cmd::modify2::text_of(ent::EntityKind(path)), "C:\\\\Plans\nnext\\\\\nend");
    const Handle escaped = add(s, path);
    run(s, "textedit", "{\"handle\":" + quoted(escaped) + ",\"text\":" +
                           Json(*cmd::modify2::text_of(entity(s, escaped).kind)).dump() + "}");
    EXPECT_EQ(entity(s, escaped).kind.get_if<Type::MText>()->contents, path.contents);
    run(s, "textedit", "{\"handle\":" + quoted(text) + ",\"text\":\"\"}");
    EXPECT_EQ(entity(s, text).kind.get_if<Type::Text>()->value, "");
    run(s, "textedit", "{\"handle\":" + quoted(attdef) + ",\"text\":\"new\"}");
    EXPECT_EQ(entity(s, attdef).kind.get_if<Type::AttDef>()->text.value, "new");
    run(s, "textedit", "{\"handle\":" + quoted(d) + ",\"text\":\"<>\"}");
    const auto dim_now = entity(s, d);
    EXPECT_EQ(dim_now.kind.get_if<Type::Dimension>()->text, "");
    EXPECT_FALSE(dim_now.kind.get_if<Type::Dimension>()->block.has_value());
    EXPECT_EQ(cmd::modify2::text_of(dim_now.kind), "<>");

    const std::string too_long(1'000'001, 'x');
    const auto before = *s.doc();
    struct Case {
        Json params;
        const char* error;
    } cases[] = {
        {{{"handle", text.hex()}}, "invalid parameters for `textedit`: `text` is required"},
        {{{"handle", text.hex()}, {"text", 5}}, "invalid parameters for `textedit`: `text` is required"},
        {{{"handle", text.hex()}, {"text", too_long}}, "invalid parameters for `textedit`: text is too long"},
        {{{"handle", line.hex()}, {"text", "x"}}, "Select a text, mtext, attribute definition or dimension."},
        {{{"handle", locked.hex()}, {"text", "x"}}, "The object is on a locked layer."},
        {{{"text", "x"}}, "invalid parameters for `textedit`: `handle` is required"},
    };
    for (const auto& c : cases) {
        auto r = s.execute("textedit", c.params);
        ASSERT_FALSE(r);
        EXPECT_EQ(r.error().text(), c.error);
        EXPECT_EQ(*s.doc(), before);
    }
    // A DWG file holds a text of at most 65,534 characters: a longer one is refused whole.
    EXPECT_TRUE(s.execute("textedit", {{"handle", text.hex()}, {"text", std::string(65'534, 'x')}}));
    const auto at_most = *s.doc();
    auto over = s.execute("textedit", {{"handle", text.hex()}, {"text", std::string(1'000'000, 'x')}});
    ASSERT_FALSE(over);
    EXPECT_EQ(over.error().text(), "object " + text.hex() +
                                       ": a text may be at most 65534 characters long, as a DWG file holds; the drawing "
                                       "was kept as it was");
    EXPECT_EQ(*s.doc(), at_most);
}

TEST(TextEdit, TypedFace) {
    Session s = session();
    const Handle a = add(s, text_at({0, 0}, std::string(100, 'a')));
    ent::MText m;
    m.insert = {0, 10, 0};
    m.height = 1;
    m.width = 10;
    m.contents = "X\\PY";
    const Handle b = add(s, m);
    type(s, {"ed"});
    EXPECT_EQ(s.prompt_text(), "Select an annotation object [Undo/Mode]");
    type(s, {"0.2,0.2"});
    EXPECT_EQ(s.prompt_text(), "Enter new text <" + std::string(40, 'a') + ">");
    type(s, {"first"});
    type(s, {"0.2,9.8"});
    EXPECT_EQ(s.prompt_text(), "Enter new text <X\nY>");
    type(s, {"second"});
    EXPECT_EQ(entity(s, a).kind.get_if<Type::Text>()->value, "first");
    EXPECT_EQ(entity(s, b).kind.get_if<Type::MText>()->contents, "second");
    (void)s.take_output();
    type(s, {"u", "u", "u"});
    EXPECT_EQ(s.take_output().back(), "Everything has been undone");
    EXPECT_EQ(entity(s, a).kind.get_if<Type::Text>()->value, std::string(100, 'a'));
    EXPECT_EQ(entity(s, b).kind.get_if<Type::MText>()->contents, "X\\PY");
    type(s, {"m"});
    EXPECT_EQ(s.prompt_text(), "Enter a text edit mode option [Single/Multiple] <Multiple>");
    type(s, {"s", "0.2,0.2", "once"});
    EXPECT_EQ(s.running_machine(), nullptr);
    EXPECT_EQ(entity(s, a).kind.get_if<Type::Text>()->value, "once");

    // A text that would reach beyond the drawing's range is refused when it is typed and asked
    // again; the texts edited before it stay.
    const Handle far = add(s, text_at({999999999980, 0}, "b"));
    type(s, {"ed", "m", "m", "0.2,0.2", "twice", "999999999980.2,0.2", std::string(200, 'X').c_str()});
    EXPECT_NE(s.output().back().find("the result lies beyond"), std::string::npos);
    EXPECT_EQ(s.prompt_text(), "Enter new text <b>");
    type(s, {"", ""});
    EXPECT_EQ(entity(s, a).kind.get_if<Type::Text>()->value, "twice");
    EXPECT_EQ(entity(s, far).kind.get_if<Type::Text>()->value, "b");
}
