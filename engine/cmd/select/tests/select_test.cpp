// Quick select, select similar and object isolation through their command faces.
#include <fmt/format.h>

#include "doc/entity/entity.hpp"
#include "engine/cmd/select/qselect.hpp"
#include "engine/tests/draw_support.hpp"
#include "engine/tests/kit.hpp"

using namespace brivok_engine;
using namespace brivok_engine::test::draw;
namespace qs = brivok_engine::cmd::qselect;

namespace {

// On the layer (made when missing) with the linetype scale.
Handle add_styled(Session& s, ent::EntityKind kind, std::string layer, double ltscale = 1.0) {
    ent::Common c;
    c.layer = std::move(layer);
    c.ltscale = ltscale;
    return *(*s.doc_mut())->add(brivok_doc::Space::model(), c, std::move(kind));
}

ent::Line line(double y) { return ent::Line{{0, y, 0}, {1, y, 0}}; }

std::vector<std::string> selected(const Session& s) {
    std::vector<std::string> out;
    for (Handle h : s.selection()) out.push_back(h.hex());
    return out;
}

}  // namespace

TEST(QuickSelect, TypesPropertiesAndModes) {
    Session s = session();
    const Handle l1 = add_styled(s, line(0), "Walls", 1.0000000002);
    const Handle lw = add(s, ent::LwPolyline{{{{0, 0}, 0, 0, 0}, {{1, 0}, 0, 0, 0}}, false, 0, 0});
    const Handle p3 = add(s, ent::Polyline3d{{{0, 0, 0}, {1, 1, 1}}, false});
    const Handle c = add(s, ent::Circle{{0, 0, 0}, 2});
    (void)l1, (void)lw, (void)p3, (void)c;
    struct Case {
        const char* params;
        std::vector<std::string> handles;
    };
    const Case cases[] = {
        {R"({"type":"polyline"})", {"101", "102"}},
        {R"({"type":" Line "})", {"100"}},
        {R"({"property":"ltscale","value":"1"})", {"100", "101", "102", "103"}},
        {R"({"property":"Layer","operator":"*","value":"w*"})", {"100"}},
        {R"({"property":"Object Type","value":"circle"})", {"103"}},
        {R"({"property":"center_X","value":0})", {"103"}},
        {R"({"property":"diameter","operator":">","value":"3"})", {"103"}},
        {R"({"property":"radius","operator":"*"})", {"103"}},
        {R"({"property":"radius","operator":"*","mode":"exclude"})", {"100", "101", "102"}},
        {R"({"property":"color","value":"bylayer","layer":"walls"})", {"100"}},
        {R"({"property":"visible","value":true,"type":"circle"})", {"103"}},
        // Every object answers the annotative question, the kinds that never are included.
        {R"({"property":"annotative","value":false})", {"100", "101", "102", "103"}},
        {R"({"property":"annotative","value":true})", {}},
        // null is a value: the text "null", which no layer name or radius is.
        {R"({"property":"layer","operator":"!=","value":null})", {"100", "101", "102", "103"}},
        {R"({"property":"radius","operator":"*","value":null})", {}},
    };
    for (const Case& k : cases) {
        s.set_selection({});
        const Json r = run(s, "qselect", k.params);
        EXPECT_EQ(selected(s), k.handles) << k.params;
        EXPECT_EQ(r.at("message"), fmt::format("{} item(s) selected", k.handles.size())) << k.params;
    }
    s.set_selection({Handle(0x103)});
    run(s, "qselect", R"({"type":"line","mode":"APPEND"})");
    EXPECT_EQ(selected(s), (std::vector<std::string>{"103", "100"}));
    run(s, "qselect", R"({"applyTo":"Selection","type":"circle"})");
    EXPECT_EQ(selected(s), (std::vector<std::string>{"103"}));
    const std::pair<const char*, const char*> refusals[] = {
        {R"({"operator":""})", "unknown operator `` (use =, !=, >, <, *)"},
        {R"({"property":"layer"})", "`value` is required with `property`"},
        {R"({"mode":"Swap"})", "unknown mode `swap` (use new, append or exclude)"},
        // A text key of the wrong form is refused, not taken as absent.
        {R"({"type":1})", "`type` (text) is required"},
        {R"({"operator":5,"property":"layer","value":"0"})", "`operator` (text) is required"},
        {R"({"property":true,"value":"x"})", "`property` (text) is required"},
        {R"({"mode":["new"]})", "`mode` (text) is required"},
        {R"({"layer":0})", "`layer` (text) is required"},
        {R"({"applyTo":false})", "`applyTo` (text) is required"},
        {R"({"property":"layer","value":["0"]})", "`value` (number, text or true/false) is required"},
        {R"({"color":{"r":1}})", "`color` (number, text or true/false) is required"},
    };
    for (const auto& [params, text] : refusals) {
        EXPECT_EQ(refusal(s, "qselect", params), std::string("invalid parameters for `qselect`: ") + text);
        EXPECT_EQ(selected(s), (std::vector<std::string>{"103"}));
    }
}

// Objects that do not show are neither examined nor selected, in any mode: the next command
// would change them unseen. A locked layer still shows, so its objects are taken.
TEST(QuickSelect, TakesOnlyWhatShows) {
    Session s = session();
    auto& layers = (*s.doc_mut())->layers;
    layers.emplace_back("Frozen").frozen = true;
    layers.emplace_back("Off").on = false;
    layers.emplace_back("Locked").locked = true;
    const Handle shown = add_styled(s, line(0), "0");
    const Handle frozen = add_styled(s, line(1), "Frozen");
    const Handle off = add_styled(s, line(2), "Off");
    const Handle hidden = add_styled(s, line(3), "0");
    const Handle locked = add_styled(s, line(4), "Locked");
    (void)frozen, (void)off;
    (*s.doc_mut())->hidden_objects.insert(hidden);
    const std::vector<std::string> seen{shown.hex(), locked.hex()};
    for (const char* params : {R"({})", R"({"type":"line"})", R"({"property":"radius","operator":"*","mode":"exclude"})"}) {
        s.set_selection({});
        const Json r = run(s, "qselect", params);
        EXPECT_EQ(selected(s), seen) << params;
        EXPECT_EQ(r.at("message"), "2 item(s) selected") << params;
    }
    s.set_selection({shown, frozen, hidden});
    run(s, "qselect", R"({"applyTo":"selection","type":"line"})");
    EXPECT_EQ(selected(s), (std::vector<std::string>{shown.hex()}));
    const Json info = run(s, "qselect.info", R"({})");
    EXPECT_EQ(info.at("count"), 2);
    EXPECT_EQ(info.at("types"), Json::parse(R"([{"count":2,"type":"Line"}])"));
}

TEST(QuickSelect, Comparisons) {
    struct Case {
        Json property;
        qs::Op op;
        Json wanted;
        bool result;
    };
    const Case cases[] = {
        {1000000.0, qs::Op::Equal, 1000000.0005, true},
        {0.25, qs::Op::Equal, 0.2500002, false},
        {"Red", qs::Op::Equal, 1, true},
        {"Red", qs::Op::Equal, " red ", true},
        {"ByLayer", qs::Op::Equal, "ByBlock", false},
        {"1,2,3", qs::Op::Equal, "Color 1", false},
        {"Yes", qs::Op::NotEqual, true, false},
        {10.0, qs::Op::Greater, "9", true},
        {"b", qs::Op::Less, "A", false},
        {12.0, qs::Op::Equal, "1'", true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(qs::compare(c.property, c.op, c.wanted), c.result) << c.property << " " << c.wanted;
    }
    EXPECT_EQ(qs::norm(" Line_Type-"), "linetype");
    EXPECT_EQ(qs::norm("\xc4\xb0"), "i\xcc\x87");  // capital I with dot above: two characters
    EXPECT_EQ(qs::norm(" -_ "), "");
}

TEST(QuickSelect, Info) {
    Session s = session();
    add(s, line(0));
    add(s, ent::Circle{{0, 0, 0}, 1});
    add(s, line(1));
    const Json r = run(s, "qselect.info", R"({"type":"circle"})");
    EXPECT_EQ(r.at("count"), 3);
    EXPECT_EQ(r.at("types"), Json::parse(R"([{"count":1,"type":"Circle"},{"count":2,"type":"Line"}])"));
    EXPECT_EQ(r.at("operators"), Json::parse(R"(["=","!=",">","<","*"])"));
    const auto& names = r.at("properties");
    EXPECT_EQ(names.at(0), "type");
    EXPECT_EQ(std::ranges::count(names, Json("handle")), 0);
    EXPECT_EQ(std::ranges::count(names, Json("centerX")), 1);
    EXPECT_EQ(refusal(s, "qselect.info", R"({"type":7})"), "invalid parameters for `qselect.info`: `type` (text) is required");
    EXPECT_EQ(refusal(s, "qselect.info", R"({"applyTo":1})"),
              "invalid parameters for `qselect.info`: `applyTo` (text) is required");
}

TEST(SelectSimilar, ModesAndRefusals) {
    Session s = session();
    add_styled(s, line(0), "Walls");                    // 100
    add_styled(s, line(1), "WALLS", 2.0);               // 101
    add_styled(s, line(2), "Doors");                    // 102
    add_styled(s, ent::Circle{{0, 0, 0}, 1}, "Walls");  // 103
    const Handle hidden = add_styled(s, line(3), "Walls");
    (*s.doc_mut())->hidden_objects.insert(hidden);
    struct Case {
        const char* params;
        std::vector<std::string> handles;
    };
    const Case cases[] = {
        {R"({"handles":["100"]})", {"100", "101"}},
        {R"({"handles":["100"],"mode":0})", {"100", "101", "102"}},
        {R"({"handles":["100","100","103"],"mode":10})", {"100", "103"}},
        {R"({"handles":["100"],"mode":null})", {"100", "101"}},
    };
    for (const Case& k : cases) {
        const Json r = run(s, "selectsimilar", k.params);
        EXPECT_EQ(selected(s), k.handles) << k.params;
        EXPECT_EQ(r.at("message"), fmt::format("{} found", k.handles.size()));
    }
    for (const char* mode : {"256", "-1", "2.5", "3.0", "\"2\""}) {
        EXPECT_EQ(refusal(s, "selectsimilar", fmt::format(R"({{"handles":["100"],"mode":{}}})", mode)),
                  "invalid parameters for `selectsimilar`: `mode` must be a SELECTSIMILARMODE bit code from 0 to 255");
    }
    const auto paper = (*s.doc_mut())->add(brivok_doc::Space::paper("Layout1"), {}, line(0));
    EXPECT_EQ(refusal(s, "selectsimilar", fmt::format(R"({{"handles":["{}"]}})", paper->hex())),
              "invalid parameters for `selectsimilar`: none of the given objects exist in the current space");
    s.set_selection({});
    EXPECT_EQ(refusal(s, "selectsimilar", "{}"), "invalid parameters for `selectsimilar`: select objects to match");
    // Typed: the settings answer changes the variable (colour and layer), then the picks.
    type(s, {"selectsimilar", "se", "3", "all", ""});
    EXPECT_EQ(s.settings().selectsimilarmode, 3u);
    EXPECT_EQ(s.output().back(), "4 found");
    // A pick-first selection finishes at once.
    s.set_selection({Handle(0x102)});
    type(s, {"selectsimilar"});
    EXPECT_EQ(s.output().back(), "1 found");
    EXPECT_EQ(s.running_command(), nullptr);
}

TEST(Isolate, HideAndShow) {
    Session s = session();
    for (int i = 0; i < 10; ++i) add(s, line(i));
    const auto paper = (*s.doc_mut())->add(brivok_doc::Space::paper("Layout1"), {}, line(0));
    s.set_selection({Handle(0x100), Handle(0x101)});
    EXPECT_EQ(run(s, "isolateobjects", "{}"), Json::parse(R"({"hidden":8,"message":"8 objects hidden"})"));
    EXPECT_TRUE(s.selection().empty());
    EXPECT_FALSE((*s.doc())->is_hidden_object(*paper));
    EXPECT_EQ(run(s, "hideobjects", R"({"handles":["100","100"]})"),
              Json::parse(R"({"hidden":1,"message":"1 object hidden"})"));
    const auto depth = (**s.state()).undo_stack().size();
    EXPECT_EQ(run(s, "hideobjects", R"({"handles":["100"]})"),
              Json::parse(R"({"hidden":0,"message":"0 objects hidden"})"));
    EXPECT_EQ((**s.state()).undo_stack().size(), depth);
    EXPECT_EQ(run(s, "unisolateobjects", "{}"), Json::parse(R"({"message":"9 objects shown","shown":9})"));
    EXPECT_EQ(run(s, "unisolateobjects", "{}"),
              Json::parse(R"({"message":"No objects are isolated or hidden.","shown":0})"));
    ASSERT_TRUE(s.undo());
    EXPECT_EQ((*s.doc())->hidden_objects.size(), 9u);
    EXPECT_EQ(refusal(s, "isolateobjects", R"({"handles":["999"]})"),
              "invalid parameters for `isolateobjects`: none of the given objects exist");
    s.set_selection({});
    EXPECT_EQ(refusal(s, "hideobjects", "{}"), "invalid parameters for `hideobjects`: select objects to hide");
}
