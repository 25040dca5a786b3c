// SELECT, SELECTALL, deselect and Clear: which objects each way finds, how the selection is
// replaced or extended, and what Clear erases.
#include <algorithm>

#include "base/ascii.hpp"
#include "engine/tests/edit_support.hpp"

using namespace brivok_engine;
using namespace brivok_engine::test::edit;

namespace {

// Three short lines at x = 0, 10, 20.
struct Fixture {
    Session s = session();
    Handle a = add_line(s, {0, 0}, {1, 0});
    Handle b = add_line(s, {10, 0}, {11, 0});
    Handle c = add_line(s, {20, 0}, {21, 0});
    std::string hex(std::initializer_list<Handle> list) const {
        std::string out = "[";
        for (Handle h : list) {
            if (out.size() > 1) out += ',';
            out += quoted(h);
        }
        return out + "]";
    }
};

}  // namespace

TEST(SelectCommand, WaysToFindObjects) {
    Fixture f;
    struct Case {
        std::string params;
        std::vector<Handle> before, after;
    } cases[] = {
        {R"({"clear":true,"handles":)" + f.hex({f.a}) + "}", {f.b}, {}},
        {R"({"clear":false,"handles":)" + f.hex({f.a, f.c}) + "}", {f.b}, {f.a, f.c}},
        {"{}", {f.c, f.a}, {f.c, f.a}},
        {R"({"add":true,"handles":)" + f.hex({f.c, f.b}) + "}", {f.b, f.a}, {f.b, f.a, f.c}},
        {R"({"window":[[-1,-1],[12,1],[99,99]]})", {}, {f.a, f.b}},
        {R"({"window":[[-1,-1],[10.5,1]],"crossing":true})", {}, {f.a, f.b}},
        {R"({"window":[[-1,-1],[10.5,1]],"at":[20.5,0]})", {}, {f.a}},
        {R"({"at":[50,50]})", {f.a}, {}},
        {R"({"at":[50,50],"add":true})", {f.a}, {f.a}},
        {R"({"at":[10.5,0.4],"aperture":0.5})", {}, {f.b}},
        {R"({"at":[10.5,0.4],"aperture":0.1})", {}, {}},
        {R"({"fence":[[0.5,-1],[0.5,1],[20.5,1],[20.5,-1]]})", {}, {f.a, f.c}},
    };
    for (const auto& k : cases) {
        f.s.set_selection(k.before);
        const Json r = run(f.s, "select", k.params);
        EXPECT_EQ(f.s.selection(), k.after) << k.params;
        EXPECT_EQ(r.at("selected"), k.after.size()) << k.params;
    }
    auto refused = f.s.execute("select", Json::parse(R"({"window":[[0,0]]})"));
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().text(), "invalid parameters for `select`: window needs 2 corners");
    // A value of the wrong form is refused, never passed over for the next way.
    const std::pair<const char*, const char*> wrong[] = {
        {R"({"window":[["x",0],[1,1]],"at":[20.5,0]})", "invalid parameters for `select`: `window` ([[x, y], \u2026]) is required"},
        {R"({"window":[[0,0],[1,1]],"crossing":1})", "invalid parameters for `select`: `crossing` (true/false) is required"},
        {R"({"at":"here","fence":[[0,0],[1,1]]})", "invalid parameters for `select`: `at` ([x, y]) is required"},
        {R"({"at":[0,0],"aperture":"wide"})", "invalid parameters for `select`: `aperture` (number) is required"},
        {R"({"fence":5})", "invalid parameters for `select`: `fence` ([[x, y], \u2026]) is required"},
        {R"({"clear":"yes"})", "invalid parameters for `select`: `clear` (true/false) is required"},
        {R"({"add":1,"handles":[]})", "invalid parameters for `select`: `add` (true/false) is required"},
    };
    for (const auto& [params, text] : wrong) {
        f.s.set_selection({f.a});
        auto r = f.s.execute("select", Json::parse(params));
        ASSERT_FALSE(r) << params;
        EXPECT_EQ(r.error().text(), text) << params;
        EXPECT_EQ(f.s.selection(), std::vector<Handle>{f.a}) << params;
    }
}

// Handles of erased objects, of objects never made and of another space's objects are neither
// selected nor counted, whether given now or kept from the selection before.
TEST(SelectCommand, KeepsOnlyObjectsOfTheCurrentSpace) {
    Fixture f;
    run(f.s, "erase", R"({"handles":[)" + quoted(f.b) + "]}");
    const Handle paper = add_line(f.s, {0, 0}, {1, 0});
    {
        // Moved into the first layout's paper space, keeping its handle.
        auto d = f.s.doc_mut();
        const auto line = (*d)->entity(paper);
        ASSERT_TRUE(line && !(*d)->layouts.empty());
        ent::Entity moved = *line;
        (void)(*d)->remove_entity(paper);
        ASSERT_TRUE((*d)->layouts.front().entities.push(std::move(moved)));
    }
    const Json r = run(f.s, "select", R"({"handles":[)" + quoted(f.a) + "," + quoted(f.b) + R"(,"FFFF",)" +
                                          quoted(paper) + "]}");
    EXPECT_EQ(r, Json::parse(R"({"selected":1,"handles":[)" + quoted(f.a) + "]}"));
    f.s.set_selection({f.b, f.c});
    EXPECT_EQ(run(f.s, "select", R"({"add":true,"handles":["FFFF"]})").at("selected"), 1);
    EXPECT_EQ(f.s.selection(), (std::vector<Handle>{f.c}));
}

// A call that names no objects, and Clear, take what still shows of the selection, as a typed
// command does: neither a move nor an erase reaches an object frozen, turned off or hidden since
// it was selected.
TEST(SelectCommand, CallsWithoutObjectsTakeWhatIsStillShown) {
    Fixture f;
    auto& layers = (*f.s.doc_mut())->layers;
    layers.emplace_back("Frozen").frozen = true;
    layers.emplace_back("Off").on = false;
    const Handle frozen = add_line(f.s, {0, 6}, {1, 6}, "Frozen");
    const Handle off = add_line(f.s, {0, 8}, {1, 8}, "Off");
    (*f.s.doc_mut())->hidden_objects.insert(f.b);
    const std::vector<Handle> chosen{frozen, f.a, f.b, off, f.c};
    const auto y = [&](Handle h) { return (*f.s.doc())->entity(h)->kind.get_if<ent::EntityKind::Type::Line>()->a.y; };
    f.s.set_selection(chosen);
    run(f.s, "move", R"({"delta":[0,100]})");
    EXPECT_EQ(y(f.a), 100);
    EXPECT_EQ(y(f.c), 100);
    for (Handle h : {frozen, f.b, off}) EXPECT_LT(y(h), 100) << h.hex();
    for (const char* id : {"erase", "erase.selection"}) {
        f.s.set_selection(chosen);
        EXPECT_EQ(run(f.s, id, "{}"), Json::parse(R"({"erased":2})")) << id;
        for (Handle h : {frozen, f.b, off}) EXPECT_TRUE((*f.s.doc())->entity(h)) << id << " " << h.hex();
        ASSERT_TRUE(f.s.undo());
    }
}

TEST(SelectCommand, SelectAllTakesWhatIsShownAndUnlocked) {
    Fixture f;
    auto d = f.s.doc_mut();
    for (const char* n : {"Off", "Frozen", "Locked"}) (*d)->ensure_layer(n);
    (*d)->layer("Off")->on = false;
    (*d)->layer("Frozen")->frozen = true;
    (*d)->layer("Locked")->locked = true;
    (*d)->hidden_objects.insert(f.b);
    std::vector<Handle> skipped;
    for (const char* n : {"off", "FROZEN", "Locked"}) skipped.push_back(add_line(f.s, {0, 5}, {1, 5}, n));
    const Handle orphan = add_line(f.s, {0, 6}, {1, 6});
    (void)(*f.s.doc_mut())->modify_entity(orphan, [](ent::Entity& e) { e.common.layer = "Nowhere"; });
    EXPECT_EQ(run(f.s, "selectall", "{}"), Json::parse(R"({"selected":3})"));
    EXPECT_EQ(f.s.selection(), (std::vector<Handle>{f.a, f.c, orphan}));
    EXPECT_EQ(run(f.s, "ai_deselect", "{}"), Json::parse(R"({"selected":0})"));
    EXPECT_TRUE(f.s.selection().empty());
}

// 41 layers, some off, frozen or locked, entities naming them in other cases or naming layers the
// table lacks, enough of them to be taken side by side: SELECTALL, MOVE and ERASE each take what
// the table's own search says, in store order, also after a layer is renamed or locked between
// commands; undo gives the drawing back.
TEST(SelectCommand, WholeDrawingCommandsFollowTheLayerTable) {
    Session s = session();
    {
        auto d = s.doc_mut();
        for (int i = 0; i < 41; ++i) {
            auto& l = (*d)->layers.emplace_back("Layer " + std::to_string(i));
            l.on = i % 5 != 1;
            l.frozen = i % 5 == 2;
            l.locked = i % 5 == 3;
        }
    }
    std::vector<Handle> all;
    for (int i = 0; i < 6000; ++i) {
        const int k = i % 43;
        std::string layer = k == 41 ? "Missing" : k == 42 ? "missing too" : "Layer " + std::to_string(k);
        if (i % 2 == 1) layer = brivok_base::ascii::upper(layer);
        const Handle h = add_line(s, {0, 0}, {1, 0});
        (void)(*s.doc_mut())->modify_entity(h, [&](ent::Entity& e) { e.common.layer = layer; });
        all.push_back(h);
    }
    auto expected = [&](bool shown) {
        const brivok_doc::Drawing& d = **s.doc();
        std::vector<Handle> out;
        for (Handle h : all) {
            const auto e = d.entity(h);
            if (e && (!shown || d.is_visible(*e)) && !d.on_locked_layer(*e)) out.push_back(h);
        }
        return out;
    };
    auto selectall = [&] {
        run(s, "selectall", "{}");
        EXPECT_EQ(s.selection(), expected(true));
    };
    selectall();
    EXPECT_EQ(s.selection().size(), 6000u / 43 * 19 + 9);  // of each 43: 17 layers shown and unlocked, 2 missing
    {
        auto d = s.doc_mut();
        (*d)->layer("Layer 3")->name = "Renamed";  // locked: its entities now name no layer
        (*d)->layer("Layer 4")->locked = true;
    }
    selectall();
    s.set_selection(all);
    const brivok_doc::Drawing before_move = **s.doc();
    // Of the selection, what shows and is not locked moves.
    const std::vector<Handle> moving = expected(true);
    EXPECT_EQ(run(s, "move", R"({"delta":[2,0]})").at("moved"), moving.size());
    for (Handle h : all) {
        const bool moved = std::find(moving.begin(), moving.end(), h) != moving.end();
        EXPECT_EQ(line_of(s, h).a.x, moved ? 2 : 0);
    }
    ASSERT_TRUE(s.undo());
    EXPECT_TRUE((*s.doc())->model.same_entities(before_move.model));
    (*s.doc_mut())->layer("layer 9")->locked = true;
    s.set_selection(all);
    const brivok_doc::Drawing before_erase = **s.doc();
    const std::vector<Handle> going = expected(true);
    EXPECT_EQ(run(s, "erase", "{}").at("erased"), going.size());
    EXPECT_EQ((*s.doc())->entity_count(), all.size() - going.size());
    for (Handle h : going) EXPECT_EQ((*s.doc())->entity(h), nullptr);
    ASSERT_TRUE(s.undo());
    EXPECT_TRUE((*s.doc())->model.same_entities(before_erase.model));

    // With no layer holding anything back, nothing is looked up: all is taken, and handles not
    // held or listed twice still count once or not at all.
    for (auto& l : (*s.doc_mut())->layers) l.on = true, l.frozen = false, l.locked = false;
    selectall();
    EXPECT_EQ(s.selection(), all);
    EXPECT_EQ(run(s, "move", R"({"delta":[0,1]})").at("moved"), all.size());
    EXPECT_EQ(line_of(s, all.back()).a.y, 1);
    const std::size_t depth = undo_depth(s);
    EXPECT_EQ(run(s, "erase", R"({"handles":["FFFFFF"]})").at("erased"), 0);
    EXPECT_EQ(undo_depth(s), depth);
    std::vector<Handle> listed = all;
    listed.insert(listed.begin() + 10, Handle(0xFFFFFF));
    listed.push_back(all[5]);
    s.set_selection(listed);
    EXPECT_EQ(run(s, "erase", "{}").at("erased"), all.size());
    EXPECT_EQ((*s.doc())->entity_count(), 0u);
    EXPECT_EQ(undo_depth(s), depth + 1);
}

TEST(SelectCommand, ClearErasesUnlockedSelection) {
    Fixture f;
    lock(f.s, "Held");
    const Handle held = add_line(f.s, {0, 9}, {1, 9}, "Held");
    const auto depth = undo_depth(f.s);
    f.s.set_selection({f.a, held, f.c});
    EXPECT_EQ(run(f.s, "erase.selection", "{}"), Json::parse(R"({"erased":2})"));
    EXPECT_TRUE(f.s.selection().empty());
    EXPECT_EQ(model(f.s).size(), 2u);  // b and the locked one
    EXPECT_EQ(undo_depth(f.s), depth + 1);
    auto refused = f.s.execute("erase.selection", Json::object());
    ASSERT_FALSE(refused);
    EXPECT_NE(refused.error().text().find("nothing selected"), std::string::npos);
}

TEST(SelectCommand, TypedSelectDoesNotTakeOverTheSelection) {
    Fixture f;
    f.s.set_selection({f.a, f.b});
    type(f.s, {"select"});
    EXPECT_EQ(f.s.prompt_text(), "Select objects");
    type(f.s, {"20.5,0"});
    EXPECT_EQ(f.s.selection(), std::vector<Handle>{f.c});
    type(f.s, {""});
    EXPECT_EQ(f.s.running_command(), nullptr);
    EXPECT_EQ(f.s.selection(), std::vector<Handle>{f.c});
}
