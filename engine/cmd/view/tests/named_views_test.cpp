// Named views: saving (replacing, names, windows, layer snapshots), restoring (fitting, switching
// layouts, giving layers back their settings), deleting and listing; and the typed VIEW.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include "doc/drawing.hpp"
#include "doc/entity/entity.hpp"
#include "engine/cmd/view/tests/support.hpp"
#include "engine/tests/view_support.hpp"

namespace brivok_engine::test {
namespace {


const brivok_doc::Drawing& drawing_of(Session& s) { return **s.doc(); }

std::vector<std::string> view_names(Session& s) {
    std::vector<std::string> out;
    for (const auto& v : drawing_of(s).views) out.push_back(v.name);
    return out;
}

std::vector<std::string> state_names(Session& s) {
    std::vector<std::string> out;
    for (const auto& st : drawing_of(s).layer_states) out.push_back(st.name);
    return out;
}

std::string message(const std::expected<Json, EngineError>& r) {
    return r ? r->at("message").get<std::string>() : "(failed: " + r.error().text() + ")";
}

}  // namespace

TEST(NamedViews, SaveNamesAndOptions) {
    Session s = view_session();
    auto first = run(s, "view", R"({"option":" SAVE ","name":" Plan "})");
    ASSERT_TRUE(first);
    EXPECT_EQ(*first, brivok_doc::json::parse(R"({"center":[6.0,4.5],"height":10.0,"message":"View \"Plan\" saved.",)"
                                              R"("name":"Plan","width":15.0})")
                          .value());
    ASSERT_TRUE(run(s, "view", R"({"option":"save","name":"Other"})"));
    EXPECT_EQ(message(run(s, "view", R"({"option":"s","name":"PLAN"})")), "View \"PLAN\" replaced.");
    EXPECT_EQ(view_names(s), (Lines{"Other", "PLAN"}));

    // Both corners save the window, also for save; one corner alone saves the view shown.
    ASSERT_TRUE(run(s, "view", R"({"option":"save","name":"W","p1":[4,0],"p2":[0,2]})"));
    EXPECT_EQ(drawing_of(s).views.back().width, 4);
    ASSERT_TRUE(run(s, "view", R"({"option":"save","name":"W","p1":[4,0]})"));
    EXPECT_EQ(drawing_of(s).views.back().width, 15);

    const std::string long_name(255, 'n');
    ASSERT_TRUE(run(s, "view", R"({"option":"save","name":")" + long_name + "\"}"));
    const auto before = s.doc().value();
    const std::pair<std::string, std::string> refusals[] = {
        {R"({"option":"save","name":")" + long_name + "n\"}", fmt::format("\"{}…\" is not a valid view name.", std::string(60, 'n'))},
        {R"({"option":"save","name":"a,b"})", "\"a,b\" is not a valid view name."},
        {R"({"option":"save","name":"   "})", "\"\" is not a valid view name."},
        {R"({"option":"save"})", "invalid parameters for `view`: `name` is required"},
        {R"({"option":"w","name":"W","p1":[0,0]})", "invalid parameters for `view`: `p1` and `p2` (the window) are required"},
        {R"({"option":"window","name":"W","p1":[0,0],"p2":[0,5]})", "The window has no area."},
        {R"({"option":"restore"})", "invalid parameters for `view`: `name` is required"},
        {R"({"option":"restore","name":" nope "})", "Could not find view \"nope\"."},
        {R"({"option":"l"})", "invalid parameters for `view`: option must be save, window, restore, delete, list or settings"},
        {R"({"option":"o"})", "Orthographic views are not available yet: Brivok views are 2D."},
        // An empty pattern list deletes nothing (it would otherwise match every view).
        {R"({"option":"delete","names":" , "})", "invalid parameters for `view`: `names` is required"},
        {R"({"option":"delete","names":[]})", "invalid parameters for `view`: `names` is required"},
        {R"({"option":"delete"})", "invalid parameters for `view`: `names` is required"},
        {R"({"option":"delete","name":"zz*"})", "No matching views found."},
    };
    for (const auto& [params, text] : refusals) EXPECT_EQ(fails(s, "view", params), text) << params;
    EXPECT_EQ(s.doc().value(), before);

    // A setting that is no true or false is refused, and changes nothing.
    EXPECT_EQ(fails(s, "view", R"({"option":"Settings","layerSnapshot":"no"})"),
              "invalid parameters for `view`: `layerSnapshot` (true/false) is required");
    EXPECT_EQ(*run(s, "view", R"({"option":"Settings"})"), (Json{{"layerSnapshot", true}}));
    EXPECT_EQ(*run(s, "view", R"({"option":"e","layerSnapshot":false})"), (Json{{"layerSnapshot", false}}));
    EXPECT_FALSE(s.settings().view_layer_snapshot);
}

TEST(NamedViews, LayerSnapshots) {
    Session s = view_session();
    ASSERT_TRUE(run(s, "view", R"({"option":"save","name":"Plan","layerSnapshot":true})"));
    EXPECT_EQ(state_names(s), Lines{"*VIEW Plan"});
    EXPECT_EQ(drawing_of(s).views.back().layerState, "*VIEW Plan");
    ASSERT_TRUE(run(s, "view", R"({"option":"save","name":"Plan","layerSnapshot":false})"));
    EXPECT_EQ(state_names(s), Lines{});
    ASSERT_TRUE(run(s, "view", R"({"option":"save","name":"Plan","layerSnapshot":true})"));
    ASSERT_TRUE(run(s, "view", R"({"option":"save","name":"plan","layerSnapshot":true})"));
    EXPECT_EQ(state_names(s), Lines{"*VIEW plan"});

    // Restoring gives the saved layers back their whole record, case of the name included.
    const auto saved = drawing_of(s).layers.front();
    {
        auto& layer = (*s.doc_mut())->layers.front();
        layer.color = brivok_color::Color::index(3);
        layer.frozen = !layer.frozen;
    }
    EXPECT_EQ(message(run(s, "view", R"({"option":"restore","name":"PLAN"})")), "View \"plan\" restored.");
    EXPECT_EQ(drawing_of(s).layers.front(), saved);

    (*s.doc_mut())->layer_states.clear();
    EXPECT_EQ(message(run(s, "view", R"({"option":"r","name":"plan"})")),
              "View \"plan\" restored. Its layer snapshot \"*VIEW plan\" is missing.");

    // Deleting removes the snapshot of the name in any case, whether or not the view held it.
    (*s.doc_mut())->layer_states.push_back({"*view PLAN", {}});
    ASSERT_TRUE(run(s, "view", R"({"option":"save","name":"Other","layerSnapshot":false})"));
    auto deleted = run(s, "view", R"({"option":"d","names":"P*, ,zz"})");
    ASSERT_TRUE(deleted);
    EXPECT_EQ(deleted->at("deleted"), Json::array({"plan"}));
    EXPECT_EQ(deleted->at("message"), "1 view(s) deleted.");
    EXPECT_EQ(state_names(s), Lines{});
    EXPECT_EQ(view_names(s), Lines{"Other"});
}

// A layer frozen in the snapshot and made current since stays thawed and current; the others
// take their saved state.
TEST(NamedViews, RestoreKeepsTheCurrentLayerThawed) {
    Session s = view_session();
    {
        auto& d = **s.doc_mut();
        brivok_doc::tables::Layer x;
        x.name = "X";
        x.frozen = true;
        d.layers.push_back(x);
        x.name = "Y";
        x.frozen = false;
        d.layers.push_back(x);
    }
    ASSERT_TRUE(run(s, "view", R"({"option":"save","name":"V","layerSnapshot":true})"));
    {
        auto& d = **s.doc_mut();
        d.layer("X")->frozen = false;
        d.header.set_str("CLAYER", "X");
        d.layer("Y")->frozen = true;
    }
    ASSERT_TRUE(run(s, "view", R"({"option":"restore","name":"V"})"));
    EXPECT_EQ(drawing_of(s).header.str("CLAYER", "0"), "X");
    EXPECT_FALSE(drawing_of(s).layer("X")->frozen);
    EXPECT_FALSE(drawing_of(s).layer("Y")->frozen);
}

// VIEW and -VPORTS read their names alike: an array gives its texts, a value of another kind
// gives none (so list shows everything and delete asks for names).
TEST(NamedViews, NameListsTakeTheTextsOfAnArray) {
    Session s = view_session();
    for (const char* name : {"A", "B"}) {
        ASSERT_TRUE(run(s, "view", fmt::format(R"({{"option":"save","name":"{}"}})", name)));
        ASSERT_TRUE(run(s, "-vports", fmt::format(R"({{"option":"save","name":"{}"}})", name)));
    }
    struct Case {
        const char* id;
        const char* params;
        const char* member;
        Json expected;
    };
    const Case cases[] = {
        {"view", R"({"option":"list","names":["a",5,null]})", "views", Lines{"A"}},
        {"view", R"({"option":"list","names":5})", "views", Lines{"A", "B"}},
        {"-vports", R"({"option":"list","names":[true,"b"]})", "configurations", Lines{"B"}},
        {"view", R"({"option":"delete","names":["b",true]})", "deleted", Lines{"B"}},
        {"-vports", R"({"option":"delete","names":[1,"a"]})", "deleted", Lines{"A"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.params);
        auto r = run(s, c.id, c.params);
        ASSERT_TRUE(r) << r.error().text();
        Json names = Json::array();
        for (const Json& e : r->at(c.member)) names.push_back(e.is_object() ? e.at("name") : e);
        EXPECT_EQ(names, c.expected);
    }
    EXPECT_EQ(fails(s, "view", R"({"option":"delete","names":[5]})"), "invalid parameters for `view`: `names` is required");
    EXPECT_EQ(fails(s, "-vports", R"({"option":"delete","names":{"a":1}})"),
              "invalid parameters for `-vports`: `names` is required");
    EXPECT_EQ(view_names(s), Lines{"A"});
}

TEST(NamedViews, RestoreFitsAndSwitchesLayouts) {
    Session s = view_session();
    brivok_doc::Drawing& d = **s.doc_mut();
    auto& views = d.views;
    views.push_back({"Wide", std::nullopt, std::nullopt, 1, 2, 10, 30, 0});
    views.push_back({"Tall", std::nullopt, std::nullopt, 1, 2, 10, 12, 0});
    views.push_back({"Sheet", std::nullopt, std::string(""), 3, 3, 4, 4, 0});
    views.push_back({"Gone", std::nullopt, std::string("Nowhere"), 3, 3, 4, 4, 0});
    views.push_back({"Bad", std::nullopt, std::nullopt, std::nan(""), 2, 10, 12, 0});
    views.push_back({"Tiny", std::nullopt, std::nullopt, 7, 8, 1e-13, 1e-13, 0});
    d.layouts.front().tabOrder = 5;
    d.layouts.back().tabOrder = 0;  // the last layout comes first
    const std::string first_tab = drawing_of(s).layouts.back().name;

    ASSERT_TRUE(run(s, "view", R"({"option":"restore","name":"wide"})"));
    EXPECT_EQ(doc_of(s).view(), (View{{1, 2}, 20}));
    ASSERT_TRUE(run(s, "view", R"({"option":"restore","name":"Tall"})"));
    EXPECT_EQ(doc_of(s).view(), (View{{1, 2}, 10}));
    // A view too small to store is shown at the smallest height, where it was saved.
    ASSERT_TRUE(run(s, "view", R"({"option":"restore","name":"Tiny"})"));
    EXPECT_EQ(doc_of(s).view(), (View{{7, 8}, 1e-9}));

    // A paper view of no layout in particular goes to the first tab; a model view brings Model back.
    ASSERT_TRUE(run(s, "view", R"({"option":"restore","name":"Sheet"})"));
    EXPECT_EQ(doc_of(s).layout, first_tab);
    EXPECT_EQ(doc_of(s).view(), (View{{3, 3}, 4}));
    ASSERT_TRUE(run(s, "view", R"({"option":"restore","name":"Wide"})"));
    EXPECT_EQ(doc_of(s).layout, std::nullopt);

    EXPECT_EQ(fails(s, "view", R"({"option":"restore","name":"Gone"})"),
              "View \"Gone\" belongs to layout \"Nowhere\", which does not exist.");
    EXPECT_EQ(fails(s, "view", R"({"option":"restore","name":"Bad"})"), "View \"Bad\" has no area.");

    auto listed = run(s, "view", R"({"option":"list","names":"w*,s*"})");
    ASSERT_TRUE(listed);
    EXPECT_EQ(listed->at("message"), "Saved views:\n  Wide" + std::string(27, ' ') + " Model\n  Sheet" +
                                         std::string(26, ' ') + " Paper space");
    EXPECT_EQ(listed->at("views")[1]["space"], "Paper space");
    EXPECT_TRUE(run(s, "view", R"([1])")->at("views").size() == 6);
    EXPECT_TRUE(run(s, "view", R"({"option":"list","name":"Bad"})")->at("views")[0]["center"][0].is_null());
}

// Restoring a model view through an active layout viewport moves what the viewport shows, a
// change of view that records no undo step on either face; a layer snapshot given back is one.
TEST(NamedViews, RestoreThroughAViewportIsNoEdit) {
    Session s = view_session();
    {
        brivok_doc::Drawing& d = **s.doc_mut();
        d.views.push_back({"Plain", std::nullopt, std::nullopt, 30, 40, 6, 6, 0});
        d.views.push_back({"Other", std::nullopt, std::nullopt, 70, 80, 4, 4, 0});
        d.views.push_back({"Layered", std::string("*VIEW Layered"), std::nullopt, 50, 60, 6, 6, 0});
        auto layers = d.layers;
        layers.front().on = false;
        d.layer_states.push_back({"*VIEW Layered", layers});
    }
    ent::Viewport record;
    record.center = {5, 4, 0};
    record.width = 4;
    record.height = 2;
    record.viewCenter = {100, 100};
    record.viewHeight = 10;
    const Handle vp = s.doc_mut().value()->add(brivok_doc::Space::paper("Layout1"), {}, record).value();
    DocState& doc = doc_of(s);
    doc.layout = "Layout1";
    doc.viewport = vp;

    ASSERT_TRUE(run(s, "view", R"({"option":"restore","name":"Plain"})"));
    EXPECT_EQ(doc.zoom_frame(), (View{{30, 40}, 6}));
    EXPECT_EQ(typed(s, {"VIEW", "R", "Other"}), Lines{"View \"Other\" restored."});
    EXPECT_EQ(doc.zoom_frame(), (View{{70, 80}, 4}));
    EXPECT_TRUE(doc.undo_stack().empty());

    ASSERT_TRUE(run(s, "view", R"({"option":"restore","name":"Layered"})"));
    EXPECT_EQ(doc.zoom_frame(), (View{{50, 60}, 6}));
    EXPECT_EQ(doc.undo_stack().size(), 1u);
    EXPECT_FALSE(drawing_of(s).layers.front().on);
}

TEST(NamedViews, TypedView) {
    Session s = view_session();
    typed(s, {"VIEW"});
    EXPECT_EQ(prompt(s), "Enter an option [?/Delete/Orthographic/Restore/Save/sEttings/Window]");
    EXPECT_EQ(typed(s, {"list"}), Lines{"Invalid option keyword."});
    EXPECT_EQ(typed(s, {"?", ""}), (Lines{"Saved views:", "  (none)"}));
    EXPECT_FALSE(s.running_command());

    typed(s, {"-VIEW", "S"});
    EXPECT_EQ(typed(s, {"a,b"}), Lines{"\"a,b\" is not a valid view name."});
    EXPECT_EQ(prompt(s), "Enter view name to save");
    EXPECT_EQ(typed(s, {"Plan"}), Lines{"View \"Plan\" saved."});
    EXPECT_EQ(state_names(s), Lines{"*VIEW Plan"});  // the setting is on
    EXPECT_EQ(s.undo().value(), "Named Views...");
    EXPECT_TRUE(view_names(s).empty());

    typed(s, {"VIEW", "W", "Box", "0,0"});
    EXPECT_EQ(typed(s, {"0,0"}), Lines{"The window has no area."});
    EXPECT_EQ(prompt(s), "Specify opposite corner");
    EXPECT_EQ(typed(s, {"4,2"}), Lines{"View \"Box\" saved."});
    EXPECT_EQ(drawing_of(s).views.back().width, 4);

    typed(s, {"v", "E"});
    EXPECT_EQ(typed(s, {"layers"}), Lines{"Invalid option keyword."});
    typed(s, {"lay"});
    EXPECT_EQ(prompt(s), "Save layer settings with views? [Yes/No] <Yes>");
    EXPECT_EQ(typed(s, {"maybe"}), Lines{"Requires Yes or No."});
    typed(s, {"n"});
    EXPECT_FALSE(s.settings().view_layer_snapshot);
    typed(s, {"VIEW", "E", "L"});
    EXPECT_EQ(prompt(s), "Save layer settings with views? [Yes/No] <No>");
    typed(s, {""});
    EXPECT_FALSE(s.settings().view_layer_snapshot);

    EXPECT_EQ(typed(s, {"VIEW", "O"}), Lines{"Orthographic views are not available yet: Brivok views are 2D."});
    EXPECT_EQ(typed(s, {"VIEW", "R", "nope"}), Lines{"Could not find view \"nope\"."});
    typed(s, {""});
    EXPECT_EQ(typed(s, {"VIEW", "D", "b*"}), Lines{"1 view(s) deleted."});
    EXPECT_TRUE(view_names(s).empty());
}

}  // namespace brivok_engine::test
