#include <gtest/gtest.h>

#include "base/ascii.hpp"
#include "engine/select/select.hpp"
#include "engine/tests/view_support.hpp"

namespace brivok_engine::test {
namespace {

using brivok_doc::Space;
using brivok_geom::PolyVertex;

Json query(Session& s, std::string_view params) {
    auto r = run(s, "entities", params);
    EXPECT_TRUE(r) << r.error().text();
    return r ? *r : Json();
}

std::vector<std::string> handles_of(const Json& result) {
    std::vector<std::string> out;
    for (const auto& e : result["entities"]) out.push_back(e["handle"].get<std::string>());
    return out;
}

ent::EntityKind unknown(std::string dxf_type) {
    ent::Unknown u;
    u.dxf_type = std::move(dxf_type);
    return u;
}

// One entity of each kind the type filter tells apart; the line is on layer "Walls".
struct Kinds {
    Session s = view_session();
    std::map<std::string, std::string> hex;  // a short name to the handle's text

    Kinds() {
        auto add = [&](const std::string& name, ent::EntityKind kind, std::string layer = "0") {
            ent::Common c;
            c.layer = std::move(layer);
            hex[name] = s.doc_mut().value()->add(Space::model(), c, std::move(kind)).value().hex();
        };
        add("line", line(0, 0, 1, 0), "Walls");
        add("lw", ent::LwPolyline{{PolyVertex{{0, 0}}, PolyVertex{{1, 1}}}});
        add("3d", ent::Polyline3d{{{0, 0, 0}, {1, 1, 0}}});
        ent::Insert ins;
        ins.block = "B";
        add("insert", ins);
        add("table", ent::Table{});
        add("widget", unknown("WIDGET"));
        add("blank", unknown(""));
        add("circle", ent::Circle{{5, 5, 0}, 1}, "a*");
    }
    std::vector<std::string> names(const Json& result) {
        std::vector<std::string> out;
        for (const auto& h : handles_of(result)) {
            for (const auto& [name, text] : hex) {
                if (text == h) out.push_back(name);
            }
        }
        return out;
    }
};

TEST(EntityQuery, KindAndLayerFilters) {
    Kinds k;
    using Names = std::vector<std::string>;
    struct Case {
        const char* params;
        Names expected;
    };
    const Case cases[] = {
        {R"({"type":"LINE"})", {"line"}},
        {R"({"type":"line"})", {"line"}},
        {R"({"type":"Line"})", {"line"}},
        {R"({"type":"Block Reference"})", {"insert"}},
        {R"({"type":"insert"})", {"insert"}},
        {R"({"type":"Table"})", {"table"}},
        {R"({"type":"ACAD_TABLE"})", {"table"}},
        {R"({"type":"face3d"})", {}},
        {R"({"type":"POLYLINE"})", {"lw", "3d"}},
        {R"({"type":"3D Polyline"})", {"3d"}},
        {R"({"type":"LWPOLYLINE"})", {"lw"}},
        {R"({"type":"lwPolyline"})", {"lw"}},
        {R"({"type":"polyline3d"})", {}},
        {R"({"type":"Proxy"})", {"widget", "blank"}},
        {R"({"type":"widget"})", {"widget"}},
        {R"({"type":""})", {"blank"}},
        {R"({"type":"unknown"})", {}},
        {R"({"type":" LINE"})", {}},
        {R"({"type":null})", {"line", "lw", "3d", "insert", "table", "widget", "blank", "circle"}},
        {R"({"layer":"WALLS"})", {"line"}},
        {R"({"layer":"walls","type":"circle"})", {}},
        {R"({"layer":"A*"})", {"circle"}},
        {R"({"layer":"*"})", {}},
        {R"({"layer":"a?"})", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.params);
        const Json r = query(k.s, c.params);
        EXPECT_EQ(k.names(r), c.expected);
        EXPECT_EQ(r["count"], c.expected.size());
        EXPECT_EQ(r["returned"], c.expected.size());
    }
    // The records are the entity summaries.
    const Json one = query(k.s, R"({"type":"Block Reference"})");
    EXPECT_EQ(one["entities"][0]["type"], "Block Reference");
    EXPECT_EQ(one["entities"][0]["geometry"]["type"], "insert");
}

TEST(EntityQuery, ParameterErrors) {
    Kinds k;
    const struct {
        const char* params;
        const char* message;
    } cases[] = {
        {R"({"type":5})", "`type` must be a string"},
        {R"({"layer":["0"]})", "`layer` must be a string"},
        {R"({"window":[[0,0]]})", "`window` must be two corner points [[x0, y0], [x1, y1]]"},
        {R"({"window":[[0,0],[1,1],[2,2]]})", "`window` must be two corner points [[x0, y0], [x1, y1]]"},
        {R"({"window":[[0,0],"a"]})", "`window` must be two corner points [[x0, y0], [x1, y1]]"},
        {R"({"window":{"p1":[0,0],"p2":[1,1]}})", "`window` must be two corner points [[x0, y0], [x1, y1]]"},
        {R"({"crossing":1})", "`crossing` must be true or false"},
        {R"({"limit":-1})", "`limit` must be a whole number, 0 or more"},
        {R"({"limit":1.5})", "`limit` must be a whole number, 0 or more"},
        {R"({"limit":"5"})", "`limit` must be a whole number, 0 or more"},
        {R"({"offset":-3})", "`offset` must be a whole number, 0 or more"},
        {R"({"offset":true})", "`offset` must be a whole number, 0 or more"},
        // The first bad parameter in the reading order is the one reported.
        {R"({"offset":-1,"limit":-1,"crossing":0,"window":1,"layer":2,"type":3})", "`type` must be a string"},
        {R"({"offset":-1,"limit":-1,"crossing":0,"window":1})", "`window` must be two corner points [[x0, y0], [x1, y1]]"},
        {R"({"offset":-1,"limit":-1,"crossing":0})", "`crossing` must be true or false"},
        {R"({"offset":-1,"limit":-1})", "`limit` must be a whole number, 0 or more"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.params);
        EXPECT_EQ(fails(k.s, "entities", c.params), std::string("invalid parameters for `entities`: ") + c.message);
    }
    // Parameters are checked before the document.
    Session none = Session::empty();
    EXPECT_EQ(cmd::inquiry::run_entities(none, Json{{"limit", -1}}).error().text(),
              "invalid parameters for `entities`: `limit` must be a whole number, 0 or more");
    EXPECT_EQ(cmd::inquiry::run_entities(none, Json::object()).error().text(), "no active document");
}

TEST(EntityQuery, Pages) {
    Session s = view_session();
    std::vector<std::string> all;
    for (int i = 0; i < 12; ++i) all.push_back(add_line(s, 0, i, 1, i).hex());

    const Json everything = query(s, "{}");
    EXPECT_EQ(everything["count"], 12);
    EXPECT_EQ(everything["offset"], 0);
    EXPECT_EQ(handles_of(everything), all);

    const Json tail = query(s, R"({"offset":10,"limit":5})");
    EXPECT_EQ(tail["count"], 12);
    EXPECT_EQ(tail["returned"], 2);
    EXPECT_EQ(tail["offset"], 10);
    EXPECT_EQ(handles_of(tail), (std::vector<std::string>{all[10], all[11]}));

    const Json none = query(s, R"({"limit":0})");
    EXPECT_EQ(none, (Json{{"count", 12}, {"entities", Json::array()}, {"offset", 0}, {"returned", 0}}));
    EXPECT_EQ(query(s, R"({"offset":12})")["returned"], 0);
    EXPECT_EQ(query(s, R"({"offset":18446744073709551615,"limit":18446744073709551615})")["count"], 12);
    // Past every integer is no bound either: all the matches, or none after such an offset.
    EXPECT_EQ(handles_of(query(s, R"({"limit":1e300})")), all);
    EXPECT_EQ(query(s, R"({"limit":18446744073709551616,"offset":1e19})")["returned"], 0);
    EXPECT_EQ(handles_of(query(s, R"({"offset":3,"limit":2,"crossing":false})")), (std::vector<std::string>{all[3], all[4]}));
    EXPECT_EQ(brivok_doc::json::dump(query(s, R"({"limit":0,"offset":null})")),
              R"({"count":12,"entities":[],"offset":0,"returned":0})");

    // At most 500 by default.
    for (int i = 12; i < 510; ++i) add_line(s, 0, i, 1, i);
    const Json big = query(s, "{}");
    EXPECT_EQ(big["count"], 510);
    EXPECT_EQ(big["returned"], 500);

    // The current space follows the current layout; a layout that does not exist has nothing.
    ASSERT_TRUE(run(s, "layout.set", R"({"name":"Layout1"})"));
    const Handle paper = add_line(s, 0, 0, 1, 1);
    EXPECT_EQ(handles_of(query(s, "{}")), std::vector<std::string>{paper.hex()});
    doc_of(s).layout = "Gone";
    EXPECT_EQ(query(s, R"({"offset":4})"), (Json{{"count", 0}, {"entities", Json::array()}, {"offset", 4}, {"returned", 0}}));
}

TEST(EntityQuery, Windows) {
    Session s = view_session();
    const std::string across = add_line(s, -1, 5, 5, 5).hex();
    const std::string inside = add_line(s, 1, 1, 2, 2).hex();
    ent::RayLine ray;
    ray.base = {5, 8, 0};
    const std::string ray_hex = s.add_entity(ent::EntityKind::of<ent::EntityKind::Type::Ray>(ray)).value().hex();
    const std::string outside = add_line(s, 20, 20, 30, 30).hex();
    using Hexes = std::vector<std::string>;
    struct Case {
        const char* params;
        Hexes expected;
    };
    const Case cases[] = {
        {R"({"window":[[0,0],[10,10]]})", {across, inside, ray_hex}},
        {R"({"window":[[10,10],[0,0]]})", {across, inside, ray_hex}},
        {R"({"window":["0,0","10,10"]})", {across, inside, ray_hex}},
        {R"({"window":[{"x":0,"y":0},[10,10]],"crossing":true})", {across, inside, ray_hex}},
        {R"({"window":[[0,0],[10,10]],"crossing":false})", {inside}},
        {R"({"window":[[0,0],[10,10]],"type":"ray"})", {ray_hex}},
        {R"({"window":[[0,0],[10,10]],"type":"ray","crossing":false})", {}},
        {R"({"window":null,"crossing":false})", {across, inside, ray_hex, outside}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.params);
        const Json r = query(s, c.params);
        EXPECT_EQ(handles_of(r), c.expected);
    }
}

// Stores of 256 entities or more are searched through the spatial index; the answers must be the
// plain scan's.
TEST(EntityQuery, IndexedWindowsMatchTheScan) {
    const std::string kLayers[] = {"A", "0"};
    Session s = view_session();
    for (int i = 0; i < 900; ++i) {
        ent::Common c;
        c.layer = kLayers[i % 3 == 0 ? 0 : 1];
        const double x = i % 30;
        const double y = i / 30;
        ent::EntityKind kind = i % 7 == 0 ? ent::EntityKind(ent::Circle{{x, y, 0}, 0.7}) : line(x, y, x + 1.5, y + 0.5);
        ASSERT_TRUE(s.doc_mut().value()->add(Space::model(), c, std::move(kind)));
    }
    const auto& drawing = *doc_of(s).current;
    ASSERT_TRUE(select::index_for(drawing, Space::model()));
    const brivok_geom::Bounds2 rect = brivok_geom::Bounds2::of({3.2, 2.2}, {10.7, 8.9});
    const double pixel = (rect.width() + rect.height()) / 2000.0;
    for (bool crossing : {true, false}) {
        for (const char* layer : {"", "a"}) {
            SCOPED_TRACE(testing::Message() << (crossing ? "crossing " : "window ") << layer);
            std::vector<std::string> expected;
            for (const auto& e : drawing.model) {
                if (*layer != 0 && !brivok_base::ascii::iequals(e->common.layer, layer)) continue;
                if (select::in_window(drawing, *e, std::nullopt, rect, crossing, pixel)) expected.push_back(e->handle.hex());
            }
            Json params{{"window", {{3.2, 2.2}, {10.7, 8.9}}}, {"crossing", crossing}, {"limit", 100000}};
            if (*layer != 0) params["layer"] = layer;
            auto r = s.execute("entities", params);
            ASSERT_TRUE(r);
            EXPECT_GT(expected.size(), 5u);
            EXPECT_EQ(handles_of(*r), expected);
            EXPECT_EQ((*r)["count"], expected.size());
        }
    }
}

TEST(EntityQuery, DxfNames) {
    const struct {
        ent::EntityKind kind;
        const char* name;
    } cases[] = {
        {line(0, 0, 1, 1), "LINE"},
        {ent::LwPolyline{}, "LWPOLYLINE"},
        {ent::Polyline3d{}, "POLYLINE"},
        {ent::Table{}, "ACAD_TABLE"},
        {unknown("ACAD_PROXY_ENTITY"), "ACAD_PROXY_ENTITY"},
        {unknown(""), ""},
    };
    for (const auto& c : cases) EXPECT_EQ(cmd::inquiry::dxf_name(c.kind), c.name);
}

}  // namespace
}  // namespace brivok_engine::test
