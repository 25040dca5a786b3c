// The draw order commands: where the moved objects land, what counts, the option words and the
// typed faces.
#include "doc/entity/dimension.hpp"
#include "engine/tests/edit_support.hpp"

using namespace brivok_engine;
using namespace brivok_engine::test::edit;
using brivok_doc::Space;

namespace {

// Eight points in model space, at x = 0 .. 7 in store order.
struct Fixture {
    Session s = session();
    std::vector<Handle> h;
    Fixture() {
        for (int i = 0; i < 8; ++i) h.push_back(add(s, ent::Point{{double(i), 0, 0}}));
    }
    // The model store as positions of the original points.
    std::vector<int> order() const {
        std::vector<int> out;
        for (Handle x : (*s.doc())->model.handles()) {
            for (std::size_t i = 0; i < h.size(); ++i) {
                if (h[i] == x) out.push_back(int(i));
            }
        }
        return out;
    }
    std::string list(std::initializer_list<int> at) const {
        std::string out = "[";
        for (int i : at) {
            if (out.size() > 1) out += ',';
            out += quoted(h[std::size_t(i)]);
        }
        out += ']';
        return out;
    }
};

}  // namespace

TEST(DrawOrder, WhereObjectsLand) {
    struct Case {
        const char* name;
        const char* order;
        std::initializer_list<int> targets;
        std::initializer_list<int> refs;
        std::vector<int> after;
    } cases[] = {
        {"front", "front", {5, 2}, {}, {0, 1, 3, 4, 6, 7, 2, 5}},
        {"back", "back", {5, 2}, {}, {2, 5, 0, 1, 3, 4, 6, 7}},
        {"default back", nullptr, {5, 2}, {}, {2, 5, 0, 1, 3, 4, 6, 7}},
        {"above the topmost", "above", {3, 0}, {1, 6}, {1, 2, 4, 5, 6, 0, 3, 7}},
        {"under the bottom-most", "Under ", {0, 6}, {7, 4}, {1, 2, 3, 0, 6, 4, 5, 7}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f;
        std::string params = "{\"handles\":" + f.list(c.targets);
        if (c.order != nullptr) params += std::string(",\"order\":\"") + c.order + "\"";
        if (c.refs.size() != 0) params += ",\"reference\":" + f.list(c.refs);
        EXPECT_EQ(run(f.s, "draworder", params + "}"), Json::parse(R"({"moved":2})"));
        EXPECT_EQ(f.order(), c.after);
    }
}

TEST(DrawOrder, WhatCountsAndRefusals) {
    Fixture f;
    const Handle paper = *(*f.s.doc_mut())->add(Space::paper("Layout1"), {}, ent::Point{});
    Json twice = {{"order", " FRONT "}, {"handles", {f.h[1].hex(), f.h[1].hex(), paper.hex(), "FFFF"}}};
    EXPECT_EQ(run(f.s, "draworder", twice.dump()), Json::parse(R"({"moved":1})"));
    EXPECT_EQ(run(f.s, "draworder.back", "{\"handles\":" + f.list({1}) + "}"), Json());
    EXPECT_EQ(f.order(), (std::vector<int>{1, 0, 2, 3, 4, 5, 6, 7}));

    const auto before = *f.s.doc();
    struct Case {
        const char* id;
        std::string params;
        const char* error;
    } cases[] = {
        {"draworder", "{\"order\":5}",
         "invalid parameters for `draworder`: `order` must be \"front\", \"back\", \"above\" or \"under\", got 5"},
        {"draworder.above", "{\"handles\":" + f.list({1, 2}) + ",\"reference\":[" + quoted(f.h[2]) + "," + quoted(paper) + "]}",
         "no reference objects"},
        {"draworder.under", "{\"handles\":" + f.list({1}) + "}",
         "invalid parameters for `draworder.under`: `reference` (object handles) is required"},
        {"draworder", "{\"order\":\"above\",\"reference\":7}",
         "`handles` must be an array of object handles, got 7"},
        {"texttofront", "{\"objects\":\"hatch\"}",
         "invalid parameters for `texttofront`: `objects` must be \"text\", \"dimensions\", \"leaders\" or \"all\", got "
         "\"hatch\""},
    };
    for (const auto& c : cases) {
        auto r = f.s.execute(c.id, Json::parse(c.params));
        ASSERT_FALSE(r) << c.params;
        EXPECT_EQ(r.error().text(), c.error);
        EXPECT_EQ(*f.s.doc(), before);
    }
}

TEST(DrawOrder, AnnotationsToFrontAndHatchesToBack) {
    Session s = session();
    const Handle text = add(s, ent::Text{});
    const Handle attdef = add(s, ent::EntityKind::of<ent::EntityKind::Type::AttDef>(ent::Attrib{}));
    const Handle mtext = add(s, ent::MText{});
    const Handle dim = add(s, ent::Dimension{});
    const Handle leader = add(s, ent::Leader{});
    const Handle mleader = add(s, ent::MLeader{});
    const Handle line = add_line(s, {0, 0}, {1, 0});
    EXPECT_EQ(run(s, "hatchtoback", "{}"), Json::parse(R"({"message":"0 hatch object(s) sent to back.","moved":0})"));
    EXPECT_EQ(run(s, "texttofront", "{\"objects\":\"TEXT\"}").at("moved"), 2);
    EXPECT_EQ((*s.doc())->model.handles(), (std::vector<Handle>{attdef, dim, leader, mleader, line, text, mtext}));
    EXPECT_EQ(run(s, "texttofront.all", "{\"objects\":\"text\"}"),
              Json::parse(R"({"message":"5 object(s) brought to front.","moved":5})"));
    EXPECT_EQ((*s.doc())->model.handles(), (std::vector<Handle>{attdef, line, dim, leader, mleader, text, mtext}));
}

TEST(DrawOrder, TypedFaces) {
    Fixture f;
    f.s.set_selection({f.h[3]});
    type(f.s, {"dr"});
    EXPECT_EQ(f.s.prompt_text(), "Enter object ordering option [Above objects/Under objects/Front/Back] <Back>");
    (void)f.s.take_output();
    type(f.s, {"sideways"});
    EXPECT_EQ(f.s.take_output().back(), "Invalid option keyword.");
    type(f.s, {"a"});
    EXPECT_EQ(f.s.prompt_text(), "Select reference objects");
    type(f.s, {"all", ""});
    EXPECT_EQ(f.s.running_machine(), nullptr);
    EXPECT_EQ(f.order(), (std::vector<int>{0, 1, 2, 4, 5, 6, 7, 3}));

    // Every reference among the objects: the refusal is shown and the command ends.
    f.s.set_selection(f.h);
    type(f.s, {"draworder.under"});
    EXPECT_EQ(f.s.prompt_text(), "Select reference objects");
    (void)f.s.take_output();
    type(f.s, {"all", ""});
    EXPECT_EQ(f.s.take_output().back(), "no reference objects");
    EXPECT_EQ(f.s.running_machine(), nullptr);

    f.s.set_selection({});
    type(f.s, {"draworder", "all", ""});
    type(f.s, {""});
    EXPECT_EQ(f.order(), (std::vector<int>{0, 1, 2, 4, 5, 6, 7, 3}));
    EXPECT_TRUE(f.s.selection().empty());

    Session s = session();
    const Handle text = add(s, ent::Text{});
    const Handle line = add_line(s, {0, 0}, {1, 0});
    (void)s.take_output();
    type(s, {"texttofront", "t"});
    EXPECT_EQ(s.take_output().back(), "1 object(s) brought to front.");
    EXPECT_EQ((*s.doc())->model.handles(), (std::vector<Handle>{line, text}));
}
