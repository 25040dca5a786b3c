// ERASE, MOVE, COPY, ROTATE, SCALE and MIRROR by JSON, and the transform they share.
#include "engine/cmd/modify/transform.hpp"

#include "engine/cmd/modify/tests/modify_support.hpp"
#include "engine/tests/edit_support.hpp"

using namespace brivok_engine;
using namespace brivok_engine::test::modify;
using Type = ent::EntityKind::Type;

TEST(TransformCommands, RotateScaleMirror) {
    Session s = session();
    const Handle h = add_line(s, {1, 0}, {2, 0});
    EXPECT_EQ(run(s, "rotate", R"({"handles":[)" + quoted(h) + R"(],"base":[0,0],"angle":90})"),
              Json::parse(R"({"handles":[)" + quoted(h) + "]}"));
    EXPECT_NEAR(line_of(s, h).a.x, 0, 1e-12);
    EXPECT_NEAR(line_of(s, h).a.y, 1, 1e-12);
    EXPECT_NEAR(line_of(s, h).b.y, 2, 1e-12);
    EXPECT_EQ((**s.state()).undo_stack().back().label, "Rotate");

    // As a copy the source stays and the answer names the copy.
    const Json copied = run(s, "rotate", R"({"handle":)" + quoted(h) + R"(,"base":[0,0],"angle":-90,"copy":true})");
    const Handle c = answer_handles(copied).at(0);
    EXPECT_NE(c, h);
    EXPECT_NEAR(line_of(s, h).a.y, 1, 1e-12);
    EXPECT_NEAR(line_of(s, c).a.x, 1, 1e-12);

    run(s, "scale", R"({"handles":[)" + quoted(c) + R"(],"base":[0,0],"factor":3})");
    EXPECT_NEAR(line_of(s, c).b.x, 6, 1e-12);
    // A number 1 is not the boolean true: refused, no copy.
    const std::size_t before = model(s).size();
    auto one = s.execute("scale", Json::parse(R"({"handles":[)" + quoted(c) + R"(],"base":[0,0],"factor":1,"copy":1})"));
    ASSERT_FALSE(one);
    EXPECT_EQ(one.error().text(), "invalid parameters for `scale`: `copy` (true/false) is required");
    EXPECT_EQ(model(s).size(), before);

    // Mirror copies by default; with "erase" the sources themselves turn over.
    const Json mirrored = run(s, "mirror", R"({"handles":[)" + quoted(c) + R"(],"p1":[0,0],"p2":[0,1]})");
    EXPECT_NEAR(line_of(s, answer_handles(mirrored).at(0)).a.x, -3, 1e-12);
    EXPECT_NEAR(line_of(s, c).a.x, 3, 1e-12);
    EXPECT_EQ(run(s, "mirror", R"({"handles":[)" + quoted(c) + R"(],"p1":[0,0],"p2":[1,0],"erase":true})"),
              Json::parse(R"({"handles":[)" + quoted(c) + "]}"));
}

TEST(TransformCommands, ParameterRefusals) {
    const std::pair<const char*, const char*> cases[] = {
        {R"(scale {"base":[0,0],"factor":0})", "invalid parameters for `scale`: factor must be positive"},
        {R"(scale {"base":[0,0],"factor":-1})", "invalid parameters for `scale`: factor must be positive"},
        {R"(scale {"factor":2})", "invalid parameters for `scale`: `base` ([x, y]) is required"},
        {R"(scale {"base":[0,0],"factor":"2"})", "invalid parameters for `scale`: `factor` (number) is required"},
        {R"(rotate {"base":[0,0]})", "invalid parameters for `rotate`: `angle` (number) is required"},
        {R"(mirror {"p1":[1,1],"p2":[1,1]})", "invalid parameters for `mirror`: mirror line points coincide"},
        {R"(mirror {"p1":[1,1]})", "invalid parameters for `mirror`: `p2` ([x, y]) is required"},
        {R"(move {"delta":"nowhere","to":[1,1]})", "invalid parameters for `move`: `delta` ([x, y]) is required"},
        {R"(move {"delta":null,"to":[1,1]})", "invalid parameters for `move`: `from` ([x, y]) is required"},
        {R"(copy {"from":[0,0]})", "invalid parameters for `copy`: `to` ([x, y]) is required"},
        {R"(move {"handles":"1A","delta":[1,1]})", "`handles` must be an array of object handles, got \"1A\""},
    };
    for (const auto& [line, text] : cases) {
        SCOPED_TRACE(line);
        Session s = session();
        const Handle h = add_line(s, {0, 0}, {1, 0});
        s.set_selection({h});
        const std::string_view cmd(line);
        const auto space = cmd.find(' ');
        auto r = s.execute(cmd.substr(0, space), Json::parse(cmd.substr(space + 1)));
        ASSERT_FALSE(r);
        EXPECT_EQ(r.error().text(), text);
        EXPECT_EQ(line_of(s, h).a.x, 0);
        EXPECT_EQ(model(s).size(), 1u);
        EXPECT_EQ(undo_depth(s), 0u);
    }
}

// Mirror points closer than 1e-9 but not coinciding give no line to reflect in: typed or by JSON
// the sources stay where they are, and the copies land on them.
TEST(TransformCommands, MirrorInNearlyCoincidentPointsReflectsNothing) {
    Session s = session();
    const Handle h = add_line(s, {1, 2}, {3, 5});
    for (const char* line : {"mirror", "all", "", "0,0", "1e-10,0", "y"}) ASSERT_TRUE(s.cmdline(line)) << line;
    EXPECT_EQ(line_of(s, h).a, brivok_geom::Vec3(1, 2, 0));
    EXPECT_EQ(line_of(s, h).b, brivok_geom::Vec3(3, 5, 0));
    const Json copied = run(s, "mirror", R"({"handles":[)" + quoted(h) + R"(],"p1":[0,0],"p2":[5e-10,5e-10]})");
    EXPECT_EQ(line_of(s, answer_handles(copied).at(0)).a, brivok_geom::Vec3(1, 2, 0));
    EXPECT_EQ(line_of(s, answer_handles(copied).at(0)).b, brivok_geom::Vec3(3, 5, 0));
}

TEST(TransformCommands, MoveReadsDeltaBeforeFromAndTo) {
    Session s = session();
    const Handle h = add_line(s, {0, 0}, {1, 0});
    const std::string target = R"({"handles":[)" + quoted(h) + "],";
    EXPECT_EQ(run(s, "move", target + R"("delta":[1,2],"from":[0,0],"to":[10,10]})"), Json::parse(R"({"moved":1})"));
    EXPECT_EQ(line_of(s, h).a, (Vec3{1, 2, 0}));
    // A delta that is no point is refused, not passed over for "from" and "to".
    auto short_delta = s.execute("move", Json::parse(target + R"("delta":[5],"from":"1,1","to":{"x":2,"y":4}})"));
    ASSERT_FALSE(short_delta);
    EXPECT_EQ(short_delta.error().text(), "invalid parameters for `move`: `delta` ([x, y]) is required");
    run(s, "move", target + R"("delta":null,"from":"1,1","to":{"x":2,"y":4}})");
    EXPECT_EQ(line_of(s, h).a, (Vec3{2, 5, 0}));
}

TEST(TransformCommands, CopyCounts) {
    struct Case {
        const char* count;
        std::size_t copies;
    };
    const Case cases[] = {{"3", 3}, {"0", 1}, {"null", 1}, {"10000", 10000}};
    // A count of the wrong type, sign or size is refused, never read as one copy or cut.
    for (const char* bad : {"-3", "2.5", "\"4\"", "20000"}) {
        SCOPED_TRACE(bad);
        Session s = session();
        const Handle h = add_line(s, {0, 0}, {1, 0});
        auto r = s.execute("copy", *brivok_doc::json::parse(R"({"handles":[)" + quoted(h) + R"(],"delta":[10,0],"count":)" + bad + "}"));
        ASSERT_FALSE(r);
        EXPECT_EQ(r.error().text(), "invalid parameters for `copy`: `count` (a whole number from 0 to 10000) is required");
        EXPECT_EQ(model(s).size(), 1u);
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.count);
        Session s = session();
        const Handle h = add_line(s, {0, 0}, {1, 0});
        const Json r = run(s, "copy", R"({"handles":[)" + quoted(h) + R"(],"delta":[10,0],"count":)" + c.count + "}");
        const std::vector<Handle> made = answer_handles(r);
        ASSERT_EQ(made.size(), c.copies);
        for (std::size_t i = 0; i < std::min<std::size_t>(made.size(), 3); ++i) {
            EXPECT_EQ(line_of(s, made[i]).a.x, 10.0 * static_cast<double>(i + 1));
        }
        EXPECT_EQ(model(s).size(), c.copies + 1);
        EXPECT_EQ(undo_depth(s), 1u);
    }
}

TEST(TransformCommands, CopyActsOnEachTargetOnceWithinMaxarray) {
    Session s = session();
    const Handle a = add_line(s, {0, 0}, {1, 0});
    const Handle b = add_line(s, {0, 1}, {1, 1});
    // Repeats of a handle are copied once per displacement; copies follow the displacements.
    const Json r = run(s, "copy", "{\"handles\":[" + quoted(a) + "," + quoted(b) + "," + quoted(a) + R"(],"delta":[0,5],"count":2})");
    const std::vector<Handle> made = answer_handles(r);
    ASSERT_EQ(made.size(), 4u);
    EXPECT_EQ(line_of(s, made[0]).a.y, 5);
    EXPECT_EQ(line_of(s, made[1]).a.y, 6);
    EXPECT_EQ(line_of(s, made[2]).a.y, 10);
    EXPECT_EQ(line_of(s, made[3]).a.y, 11);

    // 11 objects 10,000 times would be 110,000 objects: refused before anything is made.
    std::string handles;
    for (int i = 0; i < 11; ++i) {
        if (i > 0) handles += ',';
        handles += quoted(add_line(s, {0, 20.0 + i}, {1, 20.0 + i}));
    }
    const std::size_t before = model(s).size();
    auto refused = s.execute("copy", Json::parse("{\"handles\":[" + handles + R"(],"delta":[1,0],"count":10000})"));
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().text(),
              "The array would create 110000 objects; the limit is 100000 (MAXARRAY). Use fewer items or select "
              "fewer objects.");
    EXPECT_EQ(model(s).size(), before);
    // Exactly at the limit it goes through.
    s.settings().maxarray = 22;
    EXPECT_EQ(answer_handles(run(s, "copy", "{\"handles\":[" + handles + R"(],"delta":[1,0],"count":2})")).size(), 22u);
}

// A handle named many times is one object: every command that takes handles acts on it once and
// answers for it once, however often the list repeats it.
TEST(TransformCommands, RepeatedHandlesActOnce) {
    Session s = session();
    const Handle h = add_line(s, {1, 0}, {2, 0});
    const std::string thrice = "[" + quoted(h) + "," + quoted(h) + "," + quoted(h) + "]";
    run(s, "move", R"({"handles":)" + thrice + R"(,"delta":[1,0]})");
    expect_near(ends(s, h).first, {2, 0});
    run(s, "rotate", R"({"handles":)" + thrice + R"(,"base":[0,0],"angle":90})");
    expect_near(ends(s, h).first, {0, 2});
    run(s, "scale", R"({"handles":)" + thrice + R"(,"base":[0,0],"factor":2})");
    expect_near(ends(s, h).first, {0, 4});
    const Json props = run(s, "properties", R"({"handles":)" + thrice + "}");
    EXPECT_EQ(props.at("count"), 1);
    EXPECT_EQ(props.at("objects").size(), 1u);
    EXPECT_EQ(run(s, "properties.set", R"({"handles":)" + thrice + R"(,"color":1})").at("changed"), 1);
    const std::size_t before = model(s).size();
    EXPECT_EQ(answer_handles(run(s, "copy", R"({"handles":)" + thrice + R"(,"delta":[0,5]})")).size(), 1u);
    EXPECT_EQ(model(s).size(), before + 1);
    run(s, "erase", R"({"handles":)" + thrice + "}");
    EXPECT_EQ(model(s).size(), before);
}

TEST(TransformCommands, LockedUnknownAndEmptyTargets) {
    Session s = session();
    lock(s, "Frozen");
    const Handle locked = add_line(s, {0, 0}, {1, 0}, "FROZEN");
    const Handle free = add_line(s, {0, 1}, {1, 1});
    const std::string both = "[" + quoted(locked) + "," + quoted(free) + R"(,"FFFF"])";
    EXPECT_EQ(run(s, "move", R"({"handles":)" + both + R"(,"delta":[1,0]})"), Json::parse(R"({"moved":1})"));
    EXPECT_EQ(line_of(s, locked).a.x, 0);
    EXPECT_EQ(run(s, "rotate", R"({"handles":)" + both + R"(,"base":[0,0],"angle":10})"),
              Json::parse(R"({"handles":[)" + quoted(free) + "]}"));
    // Copies are allowed, onto the same locked layer.
    const Json copies = run(s, "copy", R"({"handles":)" + both + R"(,"delta":[0,3]})");
    ASSERT_EQ(answer_handles(copies).size(), 2u);
    EXPECT_EQ(entity(s, answer_handles(copies)[0]).common.layer, "FROZEN");
    EXPECT_EQ(run(s, "erase", R"({"handles":)" + both + "}"), Json::parse(R"({"erased":1})"));
    EXPECT_TRUE((*s.doc())->entity(locked));

    // An empty list acts on nothing (no fallback to the selection); erase still empties it.
    s.set_selection({locked});
    EXPECT_EQ(run(s, "move", R"({"handles":[],"delta":[1,0]})"), Json::parse(R"({"moved":0})"));
    EXPECT_EQ(s.selection().size(), 1u);
    EXPECT_EQ(run(s, "mirror", R"({"handles":[],"p1":[0,0],"p2":[1,0]})"), Json::parse(R"({"handles":[]})"));
    EXPECT_EQ(run(s, "erase", R"({"handles":[]})"), Json::parse(R"({"erased":0})"));
    EXPECT_TRUE(s.selection().empty());
}

// An entity of a kind no program here knows is kept as read and cannot follow a matrix: every
// transforming command leaves it as it was and neither counts nor copies it, beside a line that
// it does act on; so do long lists.
TEST(TransformCommands, UnknownKindsAreLeftOutOfTheCount) {
    Session s = session();
    const ent::Unknown widget{"WIDGET", {{10, "2.0"}, {20, "2.0"}}};
    const Handle u = add(s, widget);
    const Handle l = add_line(s, {0, 0}, {1, 0});
    const std::string both = R"({"handles":[)" + quoted(u) + "," + quoted(l) + "],";
    EXPECT_EQ(run(s, "move", both + R"("delta":[5,0]})"), Json::parse(R"({"moved":1})"));
    const std::pair<const char*, const char*> cases[] = {
        {"copy", R"("delta":[5,0]})"},
        {"rotate", R"("base":[0,0],"angle":90})"},
        {"rotate", R"("base":[0,0],"angle":90,"copy":true})"},
        {"scale", R"("base":[0,0],"factor":2})"},
        {"mirror", R"("p1":[0,0],"p2":[0,1]})"},
        {"mirror", R"("p1":[0,0],"p2":[0,1],"erase":true})"},
    };
    for (const auto& [id, rest] : cases) {
        SCOPED_TRACE(std::string(id) + " " + rest);
        const std::vector<Handle> acted = answer_handles(run(s, id, both + rest));
        ASSERT_EQ(acted.size(), 1u);
        EXPECT_NE(acted[0], u);
    }
    std::vector<Handle> many(5000, l);
    many[2500] = u;
    auto moved = cmd::modify::transform_entities(s, many, brivok_geom::Mat3::translation({1, 0}), false);
    ASSERT_TRUE(moved);
    EXPECT_EQ(std::count(moved->begin(), moved->end(), u), 0);
    std::size_t unknowns = 0;
    for (const ent::Entity& e : model(s)) unknowns += e.kind.type() == Type::Unknown;
    EXPECT_EQ(unknowns, 1u);
    EXPECT_EQ(*entity(s, u).kind.get_if<Type::Unknown>(), widget);
}

TEST(TransformCommands, UndoStepsOnlyForChanges) {
    Session s = session();
    const Handle h = add_line(s, {0, 0}, {1, 0});
    const std::size_t depth = undo_depth(s);
    // Nothing to act on: the drawing stays the same value and no step is recorded.
    run(s, "move", R"({"handles":["FFFF"],"delta":[1,0]})");
    run(s, "erase", R"({"handles":[]})");
    EXPECT_EQ(undo_depth(s), depth);
    run(s, "move", R"({"handles":[)" + quoted(h) + R"(],"delta":[1,0]})");
    EXPECT_EQ(undo_depth(s), depth + 1);
    EXPECT_EQ((**s.state()).undo_stack().back().label, "Move");
    ASSERT_TRUE(s.undo());
    EXPECT_EQ(line_of(s, h).a.x, 0);
}

TEST(TransformCommands, SelectionDefaultsAndErase) {
    Session s = session();
    const Handle a = add_line(s, {0, 0}, {1, 0});
    const Handle b = add_line(s, {0, 1}, {1, 1});
    s.set_selection({a});
    run(s, "move", R"({"delta":[0,1]})");
    EXPECT_EQ(line_of(s, a).a.y, 1);
    EXPECT_EQ(line_of(s, b).a.y, 1);
    EXPECT_EQ(s.selection(), std::vector<Handle>{a});
    EXPECT_EQ(run(s, "erase", "{}"), Json::parse(R"({"erased":1})"));
    EXPECT_TRUE(s.selection().empty());
    EXPECT_FALSE((*s.doc())->entity(a));
}

TEST(TransformEntities, CopiesLandInTheSourcesSpace) {
    Session s = session();
    ent::Common c;
    c.layer = "Unlisted";
    const Handle paper =
        *(*s.doc_mut())->add_as_is(brivok_doc::Space::paper("Layout1"), c, ent::Line{{0, 0, 0}, {1, 0, 0}});
    const Handle model_line = add_line(s, {0, 0}, {1, 0});
    const std::size_t layers = (*s.doc())->layers.size();
    const std::vector<Handle> given = {paper, model_line, paper};
    auto r = cmd::modify::transform_entities(s, given, brivok_geom::Mat3::translation(0, 1), true);
    ASSERT_TRUE(r);
    ASSERT_EQ(r->size(), 3u);
    const brivok_doc::Drawing& d = **s.doc();
    // Made in draw order, model space first; the handle listed twice copied twice.
    EXPECT_EQ(d.space_of((*r)[0]), brivok_doc::Space::model());
    EXPECT_EQ(d.space_of((*r)[1]), brivok_doc::Space::paper("Layout1"));
    EXPECT_EQ(d.space_of((*r)[2]), brivok_doc::Space::paper("Layout1"));
    // Drawn above what the space held; the layer table is not touched.
    EXPECT_EQ(d.space(brivok_doc::Space::paper("Layout1"))->handles().back(), (*r)[2]);
    EXPECT_EQ(d.entity((*r)[1])->common.layer, "Unlisted");
    EXPECT_EQ(d.layers.size(), layers);

    Session none = Session::empty();
    EXPECT_EQ(cmd::modify::transform_entities(none, given, {}, false).error().text(), "no active document");
}

// Copies cover one another as their sources do, whatever order the sources were picked in.
TEST(TransformCommands, CopiesKeepTheDrawOrderOfTheirSources) {
    for (const char* cmd : {"copy", "mirror", "rotate"}) {
        SCOPED_TRACE(cmd);
        Session s = session();
        const Handle line = add_line(s, {0, 0}, {10, 0});
        const Handle circle = *Handle::parse_hex(run(s, "circle", R"({"center":[5,0],"radius":2})")["handle"].get<std::string>());
        run(s, "draworder", R"({"handles":[)" + quoted(circle) + R"(],"order":"back"})");
        const std::string picked = "[" + quoted(line) + "," + quoted(circle) + "]";
        const std::string params = std::string(cmd) == "copy"     ? R"("delta":[0,10])"
                                   : std::string(cmd) == "mirror" ? R"("p1":[0,-5],"p2":[10,-5])"
                                                                  : R"("base":[0,0],"angle":90,"copy":true)";
        const std::vector<Handle> made = answer_handles(run(s, cmd, R"({"handles":)" + picked + "," + params + "}"));
        ASSERT_EQ(made.size(), 2u);
        const std::vector<Handle> order = (*s.doc())->space(brivok_doc::Space::model())->handles();
        ASSERT_EQ(order.size(), 4u);
        EXPECT_EQ(order[0], circle);
        EXPECT_EQ(order[1], line);
        EXPECT_EQ((*s.doc())->entity(order[2])->kind.type(), Type::Circle);
        EXPECT_EQ((*s.doc())->entity(order[3])->kind.type(), Type::Line);
    }
}

TEST(TransformCommands, MirroredTextFollowsMirrtextOnEveryPath) {
    // MIRROR, grip mirror and a block placed with a negative scale: with MIRRTEXT 0 the text reads
    // forwards in the mirrored place of its box (right-justified at the mirror of its start), with
    // MIRRTEXT 1 it is mirrored as before (left-justified, its start point mapped).
    for (const int mirrtext : {0, 1}) {
        SCOPED_TRACE(mirrtext);
        Session s = session();
        run(s, "setvar", R"({"name":"MIRRTEXT","value":)" + std::to_string(mirrtext) + "}");
        run(s, "text", R"({"at":[1,4],"text":"FOOBAR","height":0.75})");
        run(s, "attdef", R"({"tag":"T","default":"VALUE","at":[1,0],"height":0.5})");
        run(s, "block", R"({"name":"B","base":[0,0],"handles":["101"],"keep":"delete"})");
        std::vector<ent::Text> mirrored;
        for (const char* id : {"mirror", "grip.mirror"}) {
            const Json made = run(s, id, std::string(id) == "mirror"
                                              ? R"({"handles":["100"],"p1":[0,0],"p2":[0,1]})"
                                              : R"({"handles":["100"],"base":[0,0],"to":[0,1],"copy":true})");
            mirrored.push_back(*entity(s, answer_handles(made).at(0)).kind.get_if<Type::Text>());
        }
        const Json placed = run(s, "insert", R"({"name":"B","at":[0,0],"scale":[-1,1]})");
        const Handle ref = *Handle::parse_hex(placed.at("handle").get<std::string>());
        mirrored.push_back(entity(s, ref).kind.get_if<Type::Insert>()->attribs.at(0).text);
        for (const ent::Text& t : mirrored) {
            EXPECT_EQ(t.rotation, 0.0);
            if (mirrtext == 0) {
                EXPECT_EQ(t.halign, ent::HAlign::Right);
                ASSERT_TRUE(t.alignPt);
                EXPECT_NEAR(t.alignPt->x, -1, 1e-12);
            } else {
                EXPECT_EQ(t.halign, ent::HAlign::Left);
                EXPECT_NEAR(t.insert.x, -1, 1e-12);
            }
        }
    }
}

namespace {

// Two like sessions of `n` lines, every seventh on a locked layer, one of them in a layout.
Session many_lines(std::size_t n, std::vector<Handle>& handles, bool in_layout) {
    Session s = session();
    lock(s, "Held");
    handles.clear();
    for (std::size_t i = 0; i < n; ++i) {
        const double y = static_cast<double>(i);
        handles.push_back(add_line(s, {0, y}, {1, y}, i % 7 == 3 ? "Held" : "0"));
    }
    if (in_layout) {
        handles.push_back(*(*s.doc_mut())->add(brivok_doc::Space::paper("Layout1"), {}, ent::Line{{0, 0, 0}, {2, 0, 0}}));
    }
    return s;
}

}  // namespace

// Long lists are moved and erased in runs side by side; the outcome is the one of taking the
// handles one after the other in short lists (locked layers, handles not held, a handle listed
// twice, entities of two spaces), and undo gives the drawing back.
TEST(TransformEntities, LongListsActAsShortOnes) {
    const brivok_geom::Mat3 m = brivok_geom::Mat3::rotate_about({2, 5}, 0.3);
    for (int kind = 0; kind < 3; ++kind) {
        SCOPED_TRACE(kind);
        std::vector<Handle> handles;
        Session whole = many_lines(9000, handles, kind == 2);
        Session pieces = many_lines(9000, handles, kind == 2);
        std::vector<Handle> list = handles;
        list.push_back(Handle(0xFFFFFF));
        if (kind == 1) list.push_back(handles[10]);
        std::reverse(list.begin(), list.end());
        const brivok_doc::Drawing before = **whole.doc();

        auto moved = cmd::modify::transform_entities(whole, list, m, false);
        ASSERT_TRUE(moved);
        std::vector<Handle> moved_in_pieces;
        for (std::size_t at = 0; at < list.size(); at += 1000) {
            const std::span<const Handle> part(list.data() + at, std::min<std::size_t>(1000, list.size() - at));
            auto r = cmd::modify::transform_entities(pieces, part, m, false);
            ASSERT_TRUE(r);
            moved_in_pieces.insert(moved_in_pieces.end(), r->begin(), r->end());
        }
        EXPECT_EQ(*moved, moved_in_pieces);
        EXPECT_TRUE((*whole.doc())->model.same_entities((*pieces.doc())->model));
        EXPECT_TRUE((*whole.doc())->layouts[0].entities.same_entities((*pieces.doc())->layouts[0].entities));
        // A copy taken before keeps its entities.
        EXPECT_EQ(before.model.get(handles[0])->kind.get_if<ent::EntityKind::Type::Line>()->a.x, 0);

        auto erased = cmd::modify::erase(whole, list);
        ASSERT_TRUE(erased);
        std::size_t erased_in_pieces = 0;
        for (std::size_t at = 0; at < list.size(); at += 1000) {
            const std::span<const Handle> part(list.data() + at, std::min<std::size_t>(1000, list.size() - at));
            erased_in_pieces += *cmd::modify::erase(pieces, part);
        }
        EXPECT_EQ(*erased, erased_in_pieces);
        EXPECT_EQ(*erased, 9000 - 9000 / 7 - (9000 % 7 > 3 ? 1 : 0) + (kind == 2 ? 1 : 0));
        EXPECT_TRUE((*whole.doc())->model.same_entities((*pieces.doc())->model));
        EXPECT_EQ((*whole.doc())->entity_count(), (*pieces.doc())->entity_count());
    }
}

// MOVE and ERASE of a large selection through the session: one undo step each, and undo gives
// the drawing back.
TEST(TransformCommands, WholeDrawingMoveAndEraseUndo) {
    std::vector<Handle> handles;
    Session s = many_lines(6000, handles, false);
    const brivok_doc::Drawing before = **s.doc();
    run(s, "selectall", "{}");
    EXPECT_EQ(s.selection().size(), 6000u - 6000 / 7 - (6000 % 7 > 3 ? 1 : 0));
    EXPECT_EQ(run(s, "move", R"({"delta":[3,4]})"), Json::parse(R"({"moved":)" + std::to_string(s.selection().size()) + "}"));
    EXPECT_EQ(line_of(s, handles[0]).a.x, 3);
    EXPECT_EQ(line_of(s, handles[3]).a.x, 0);
    const std::size_t depth = undo_depth(s);
    run(s, "erase", "{}");
    EXPECT_EQ((*s.doc())->entity_count(), 6000u / 7 + (6000 % 7 > 3 ? 1 : 0));
    EXPECT_EQ(undo_depth(s), depth + 1);
    ASSERT_TRUE(s.undo());
    ASSERT_TRUE(s.undo());
    EXPECT_TRUE((*s.doc())->model.same_entities(before.model));
}

// Typed MOVE of everything in a large drawing of several kinds (lines on a locked layer among
// them, curves whose boxes are measured by the result guard): every unlocked entity moves, one
// undo step is recorded, and undo gives back the very drawing the command started from.
TEST(TransformCommands, TypedMoveOfAllUndoesToTheSameDrawing) {
    std::vector<Handle> handles;
    Session s = many_lines(9000, handles, false);
    brivok_doc::Drawing& d = **s.doc_mut();
    const Handle spline = *d.add(brivok_doc::Space::model(), {}, brivok_geom::Spline::from_control({{0, 0}, {4, 3}, {8, 0}}, 2));
    const Handle bulged = *d.add(brivok_doc::Space::model(), {}, ent::LwPolyline{{{{0, 0}, 1}, {{0, 10}, 0}}, false});
    const auto start = (*s.state())->current;
    const std::size_t depth = undo_depth(s);
    for (const char* line : {"move", "all", "", "0,0", "10,5"}) ASSERT_TRUE(s.cmdline(line)) << line;
    EXPECT_EQ(undo_depth(s), depth + 1);
    EXPECT_EQ(line_of(s, handles[0]).a.x, 10);
    EXPECT_EQ(line_of(s, handles[3]).a.x, 0);  // on the locked layer
    EXPECT_EQ((*s.doc())->model.get(spline)->kind.get_if<Type::Spline>()->control[1], brivok_geom::Vec2(14, 8));
    EXPECT_EQ((*s.doc())->model.get(bulged)->kind.get_if<Type::LwPolyline>()->vertices[1].p, brivok_geom::Vec2(10, 15));
    ASSERT_TRUE(s.undo());
    EXPECT_EQ((*s.state())->current, start);
    EXPECT_EQ(undo_depth(s), depth);
}
