// The text point every placement stores: the one the dimension is drawn with, for both faces of
// every dimension kind, so that its grip, snaps and listings find the text where it is.
#include <string>

#include "doc/drawing.hpp"
#include "engine/cmd/dim/tests/dim_support.hpp"

using namespace brivok_engine;
using namespace brivok_engine::test::dim;

TEST(DimTextPoint, EveryPlacementStoresTheDrawnPoint) {
    struct Case {
        const char* id;
        const char* params;  // {L} and {M}: two lines from the origin; {C}: a circle; {A}: an arc
    };
    const Case cases[] = {
        {"dimlinear", R"({"p1":[0,0],"p2":[10,0],"at":[5,5]})"},
        {"dimlinear", R"({"object":"{L}","at":[5,-4]})"},
        {"dimaligned", R"({"p1":[0,0],"p2":[10,10],"at":[3,8]})"},
        {"dimangular", R"({"lines":["{L}","{M}"],"at":[4,4]})"},
        {"dimangular", R"({"vertex":[0,0],"p1":[10,0],"p2":[0,10],"at":[6,6]})"},
        {"dimangular", R"({"arc":"{A}","at":[66,6]})"},
        {"dimarc", R"({"handle":"{A}","at":[65,5]})"},
        {"dimradius", R"({"handle":"{C}"})"},
        {"dimdiameter", R"({"center":[30,0],"point":[33,4]})"},
        {"dimjogged", R"({"handle":"{C}","centerOverride":[30,20],"at":[33,2]})"},
        {"dimordinate", R"({"feature":[10,0],"leader":[15,8]})"},
        {"dimordinate", R"({"feature":[10,0],"leader":[18,3],"xtype":false})"},
        {"qdim", R"({"handles":["{L}"],"at":[5,-5]})"},
        {"qdim", R"({"handles":["{C}"],"at":[40,0],"mode":"radius"})"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.id) + " " + c.params);
        Session s = session();
        // A scale and a style whose text sits above the line: the point is the drawn one, not
        // the dimension line's.
        (*s.doc_mut())->header.set_f64("DIMSCALE", 2.0);
        (*s.doc_mut())->header.set_i64("DIMTAD", 1);
        const Handle l = add_line(s, 0, 0, 10, 0);
        const Handle m = add_line(s, 0, 0, 0, 10);
        const Handle circle = *s.add_entity(ent::Circle{{30, 0, 0}, 5});
        const Handle arc = *s.add_entity(ent::Arc{{60, 0, 0}, 5, 0, brivok_geom::kPi / 2});
        std::string params = c.params;
        for (const auto& [key, h] : {std::pair{"{L}", l}, {"{M}", m}, {"{C}", circle}, {"{A}", arc}}) {
            for (auto at = params.find(key); at != std::string::npos; at = params.find(key)) params.replace(at, 3, h.hex());
        }
        const Json answer = run(s, c.id, params);
        const std::vector<Handle> made = answer.contains("handles") ? answer_handles(answer)
                                                                    : std::vector<Handle>{handle_of(answer)};
        ASSERT_FALSE(made.empty());
        for (const Handle h : made) {
            const auto d = dimension(s, h);
            EXPECT_FALSE(d.userTextPos);
            expect_drawn_text(s, d, c.id);
        }
    }
}

TEST(DimTextPoint, ChainsAndTypedPlacements) {
    Session s = session();
    (*s.doc_mut())->header.set_i64("DIMTAD", 1);
    // The next dimension of a chain has its own text point, not the base's.
    run(s, "dimlinear", R"({"p1":[0,0],"p2":[10,0],"at":[5,5]})");
    for (const char* id : {"dimcontinue", "dimbaseline"}) {
        for (const Handle h : answer_handles(run(s, id, R"({"points":[[20,0],[35,0]]})"))) {
            expect_drawn_text(s, dimension(s, h), id);
        }
    }
    // The typed faces place through the same step.
    const std::size_t before = model_dims(s).size();
    type(s, {"dimlinear", "0,-10", "10,-10", "5,-15"});
    type(s, {"dimcontinue", "30,-10", "", ""});
    const auto dims = model_dims(s);
    ASSERT_EQ(dims.size(), before + 2);
    expect_drawn_text(s, dims[before], "typed linear");
    expect_drawn_text(s, dims[before + 1], "typed continue");
}

// Every command that changes what a dimension draws (its text, its text placement, its line's
// place, the pieces of its picture) keeps the text point where the dimension is drawn again.
TEST(DimTextPoint, EditsThatRedrawSettleTheTextPoint) {
    struct Case {
        const char* id;
        const char* params;  // {D}: the dimension, a short one whose long text sits outside
    };
    const Case cases[] = {
        {"dimedit", R"({"handles":["{D}"],"mode":"new","text":"x"})"},
        {"textedit", R"({"handle":"{D}","text":"x"})"},
        {"find", R"({"find":"LONG TEXT","replace":"x"})"},
        {"dimtedit", R"({"handles":["{D}"],"mode":"home"})"},
        {"dimspace", R"({"base":"{B}","handles":["{D}"],"spacing":6})"},
        {"laydel", R"({"names":["Pieces"]})"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.id) + " " + c.params);
        Session s = session();
        const Handle base = handle_of(run(s, "dimlinear", R"({"p1":[0,0],"p2":[1,0],"at":[0.5,-3]})"));
        const Handle h = handle_of(run(s, "dimlinear", R"({"p1":[0,0],"p2":[1,0],"at":[0.5,2]})"));
        const std::string hex = h.hex();
        run(s, "dimedit", R"({"handles":[")" + hex + R"("],"mode":"new","text":"LONG TEXT"})");
        run(s, "dimtedit", R"({"handles":[")" + hex + R"("],"at":[7,9]})");
        if (c.id != std::string_view("dimtedit")) run(s, "dimtedit", R"({"handles":[")" + hex + R"("],"mode":"home"})");
        // A picture with a piece on its own layer: deleting that layer draws the dimension again.
        auto& d = **s.doc_mut();
        d.layers.emplace_back("Pieces");
        auto pic = std::make_shared<brivok_doc::tables::Block>("*D1");
        ent::Common on_pieces;
        on_pieces.layer = "Pieces";
        (void)pic->entities.push(ent::Entity{{}, on_pieces, ent::EntityKind(ent::Line{{0, 0, 0}, {1, 0, 0}})});
        d.blocks["*D1"] = pic;
        // Its text where the picture drew it, away from where the definition puts it.
        const bool pictured = c.id == std::string_view("laydel");
        d.model.modify(h, [&](ent::Entity& e) {
            auto* dim = e.kind.get_if<ent::EntityKind::Type::Dimension>();
            dim->block = "*D1";
            if (pictured) dim->textMid = {3, 3, 0};
        });
        const Vec3 before = dimension(s, h).textMid;

        std::string params = c.params;
        for (const auto& [key, k] : {std::pair{"{D}", h}, {"{B}", base}}) {
            for (auto at = params.find(key); at != std::string::npos; at = params.find(key)) params.replace(at, 3, k.hex());
        }
        run(s, c.id, params);
        const ent::Dimension after = dimension(s, h);
        EXPECT_FALSE(after.block.has_value());
        EXPECT_GT((after.textMid - before).len(), 0.1);
        expect_drawn_text(s, after, c.id);
    }
}
