// Dimensions placed on an object of a layout lie in that layout, bound to it, whatever space is
// current.
#include "engine/cmd/dim/tests/dim_support.hpp"

using namespace brivok_engine;
using namespace brivok_engine::test::dim;
using brivok_geom::kPi;

TEST(DimBySourceSpace, DimensionsLieInTheSpaceOfTheirObject) {
    struct Case {
        const char* id;
        const char* params;  // {A}, {B}: the first and second object
        bool arc;            // an arc and a line, else two lines
    };
    const Case cases[] = {
        {"dimradius", R"({"handle":"{A}"})", true},
        {"dimdiameter", R"({"handle":"{A}","at":[0,-1]})", true},
        {"dimarc", R"({"handle":"{A}","at":[3,3]})", true},
        {"dimangular", R"({"arc":"{A}","at":[3,3]})", true},
        {"dimlinear", R"({"object":"{A}","at":[2,3]})", false},
        {"dimangular", R"({"lines":["{A}","{B}"],"at":[3,1]})", false},
        {"qdim", R"({"handles":["{A}"],"at":[2,-3]})", false},
    };
    const auto layout = brivok_doc::Space::paper("Layout1");
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.id) + " " + c.params);
        Session s = session();
        DocState& doc = **s.state();
        doc.layout = "Layout1";
        const Handle a = c.arc ? *s.add_entity(ent::Arc{{0, 0, 0}, 2, 0, kPi / 2}) : add_line(s, 0, 0, 4, 0);
        const Handle b = add_line(s, 0, 0, 3, 3);
        doc.layout.reset();
        std::string params = c.params;
        for (auto [key, h] : {std::pair{"{A}", a}, std::pair{"{B}", b}}) {
            if (auto at = params.find(key); at != std::string::npos) params.replace(at, 3, h.hex());
        }
        const Json answer = run(s, c.id, params);
        const auto made = answer.contains("handles") ? answer_handles(answer) : std::vector{handle_of(answer)};
        ASSERT_FALSE(made.empty());
        for (Handle h : made) {
            EXPECT_EQ((*s.doc())->space_of(h), layout);
            const auto d = dimension(s, h);
            ASSERT_FALSE(d.assoc.empty());
            EXPECT_EQ(d.assoc.front().handle, a);
        }
        EXPECT_TRUE(model(s).empty());
        ASSERT_TRUE(s.execute("undo", Json::object()));
        for (Handle h : made) EXPECT_FALSE((*s.doc())->space_of(h));
        EXPECT_EQ((*s.doc())->space_of(a), layout);
    }
}
