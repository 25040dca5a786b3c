// MATCHPROP: the property groups, the copy between kinds, the JSON command and the typed face.
#include "engine/cmd/props/matchprop/matchprop.hpp"
#include "engine/cmd/props/tests/support.hpp"

using namespace brivok_engine;
using namespace brivok_engine::test::props;
using Type = ent::EntityKind::Type;

namespace {

ent::Common styled() {
    ent::Common c;
    c.layer = "Src";
    c.color = brivok_color::Color::index(1);
    c.linetype = "Continuous";
    c.ltscale = 3;
    c.lineweight = ent::Lineweight::mm100(50);
    c.thickness = 2;
    return c;
}

std::string match(Handle src, Handle dst, std::string_view properties = "") {
    return fmt::format(R"({{"source":"{}","targets":["{}"]{}{}}})", src.hex(), dst.hex(),
                       properties.empty() ? "" : ",\"properties\":", properties);
}

}  // namespace

TEST(MatchProp, GroupsChooseWhatIsCopied) {
    const struct {
        std::string properties;
        bool layer, linetype, colour, thickness;
    } cases[] = {
        {"", true, true, true, true},
        {R"(["LTYPE"])", false, true, false, false},
        {R"({"layer":false})", false, true, true, true},
        {"{}", true, true, true, true},
        {"[]", false, false, false, false},
        {R"(["LAyer","color"])", true, false, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.properties);
        Session s = session();
        const Handle src = add(s, ent::Line{}, styled());
        const Handle dst = add(s, ent::Circle{{0, 0, 0}, 1});
        // No group copied changes nothing, and the destination is not counted.
        const bool any = c.layer || c.linetype || c.colour || c.thickness;
        EXPECT_EQ(answer(s, "matchprop", match(src, dst, c.properties)), any ? R"({"changed":1})" : R"({"changed":0})");
        const ent::Common got = entity(s, dst).common;
        EXPECT_EQ(got.layer == "Src", c.layer);
        EXPECT_EQ(got.linetype == "Continuous", c.linetype);
        EXPECT_EQ(got.color == brivok_color::Color::index(1), c.colour);
        EXPECT_EQ(got.thickness == 2, c.thickness);
        EXPECT_EQ(got.ltscale == 3, c.properties != R"(["LTYPE"])" && c.properties != "[]" &&
                                        c.properties != R"(["LAyer","color"])");
        EXPECT_EQ((*s.doc())->layer("Src") != nullptr, c.layer);
    }
}

TEST(MatchProp, Refusals) {
    Session s = session();
    const Handle src = add(s, ent::Line{});
    const Handle dst = add(s, ent::Line{});
    const struct {
        std::string params;
        std::string message;
    } cases[] = {
        {"{}", "`source` (object handle) is required"},
        {R"({"source":null})", "`source` (object handle) is required"},
        {match(src, dst, R"(["foo"])"),
         "unknown property `foo` (known: color, layer, linetype, ltscale, lineweight, transparency, thickness, "
         "plotStyle, dimension, text, hatch, polyline, viewport, table, multileader)"},
        {match(src, dst, R"(["ltypes"])"), "unknown property `ltypes` (known: color, layer, linetype, ltscale, "
                                           "lineweight, transparency, thickness, plotStyle, dimension, text, hatch, "
                                           "polyline, viewport, table, multileader)"},
        {match(src, dst, "7"), "`properties` must be a list of names or {name: bool}, got 7"},
        {match(src, dst, "[1]"), "`properties` holds names, got 1"},
        {match(src, dst, R"({"color":1})"), "`properties.color` must be true or false"},
        {R"({"source":"FFFFF"})", "no such source object"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.params);
        EXPECT_EQ(answer(s, "matchprop", c.params), "invalid parameters for `matchprop`: " + c.message);
    }
}

TEST(MatchProp, SkipsTheSourceLockedAndMissingObjects) {
    Session s = session();
    ASSERT_TRUE(run(s, "layer.new", R"({"name":"Shut"})"));
    ASSERT_TRUE(run(s, "layer.set", R"({"name":"Shut","locked":true})"));
    const Handle src = add(s, ent::Line{}, styled());
    ent::Common shut;
    shut.layer = "shut";
    const Handle locked = add(s, ent::Line{}, shut);
    ent::Common unlisted;
    unlisted.layer = "NotInTable";
    const Handle free = add(s, ent::Line{}, unlisted);
    const std::string params = fmt::format(R"({{"source":"{}","targets":["{}","{}","{}","FFFFF"]}})", src.hex(),
                                           src.hex(), locked.hex(), free.hex());
    EXPECT_EQ(answer(s, "matchprop", params), R"({"changed":1})");
    EXPECT_EQ(entity(s, locked).common.layer, "shut");
    EXPECT_EQ(entity(s, free).common.layer, "Src");

    // Nothing to change: no undo step.
    const auto before = *s.doc();
    EXPECT_EQ(answer(s, "matchprop", fmt::format(R"({{"source":"{}","targets":[]}})", src.hex())), R"({"changed":0})");
    EXPECT_EQ(*s.doc(), before);
}

TEST(MatchProp, KindGroups) {
    Session s = session();
    ent::Text text;
    text.style = "Notes";
    text.height = 2;
    text.widthFactor = 0.5;
    ent::MText mtext;
    mtext.style = "Other";
    mtext.height = 7;
    mtext.width = 40;
    const Handle t = add(s, text);
    const Handle m = add(s, mtext);
    ASSERT_TRUE(run(s, "matchprop", match(t, m)));
    EXPECT_EQ(kind_of<Type::MText>(s, m).style, "Notes");
    EXPECT_EQ(kind_of<Type::MText>(s, m).height, 2);
    EXPECT_EQ(kind_of<Type::MText>(s, m).width, 40);

    const Handle wide = add(s, ent::LwPolyline{{}, false, 0.5});
    const Handle tapered = add(s, ent::LwPolyline{{{{0, 0}, 0, 1, 2}, {{1, 0}, 0, 3, 4}}, false, 0});
    const Handle thin = add(s, ent::LwPolyline{});
    ASSERT_TRUE(run(s, "matchprop", match(thin, tapered)));  // width 0 keeps the vertex widths
    EXPECT_EQ(kind_of<Type::LwPolyline>(s, tapered).vertices[1].end_width, 4);
    ASSERT_TRUE(run(s, "matchprop", match(wide, tapered)));
    const auto p = kind_of<Type::LwPolyline>(s, tapered);
    EXPECT_EQ(p.const_width, 0.5);
    for (const auto& v : p.vertices) EXPECT_EQ(v.start_width + v.end_width, 0);

    ent::Viewport unsized;
    unsized.locked = true;
    unsized.viewHeight = 50;
    ent::Viewport vp;
    vp.height = 10;
    vp.viewHeight = 10;
    const Handle v0 = add(s, unsized);
    const Handle v1 = add(s, vp);
    ASSERT_TRUE(run(s, "matchprop", match(v0, v1)));
    EXPECT_TRUE(kind_of<Type::Viewport>(s, v1).locked);
    EXPECT_EQ(kind_of<Type::Viewport>(s, v1).viewHeight, 10);  // a source without paper height

    ent::Dimension dim;
    dim.style = "Fine";
    dim.overrides.edit()["DIMASZ"] = 0.5;
    ent::Dimension target;
    target.block = "*D1";
    const Handle d0 = add(s, dim);
    const Handle d1 = add(s, target);
    ASSERT_TRUE(run(s, "matchprop", match(d0, d1, R"(["dimension"])")));
    const auto got = kind_of<Type::Dimension>(s, d1);
    EXPECT_EQ(got.style, "Fine");
    EXPECT_EQ(got.overrides, dim.overrides);
    EXPECT_FALSE(got.block.has_value());
    // Matched again, it has that style already: its graphics stay and no undo step is recorded.
    ASSERT_TRUE((*s.doc_mut())->modify_entity(d1, [](ent::Entity& e) { e.kind.get_if<Type::Dimension>()->block = "*D2"; }));
    const std::size_t depth = (*s.state())->undo_depth();
    ASSERT_TRUE(run(s, "matchprop", match(d0, d1, R"(["dimension"])")));
    EXPECT_EQ(kind_of<Type::Dimension>(s, d1).block, "*D2");
    EXPECT_EQ((*s.state())->undo_depth(), depth);

    // A multileader's content stays at the end of the landing line it takes over, on its side.
    ent::MLeader long_landing;
    long_landing.dogleg = 1.5;
    long_landing.style = "Big";
    ent::MLeader left;
    left.leaders = {{{5, 0, 0}}};
    left.landing = {2, 1, 0};
    left.dogleg = 0.36;
    left.text = ent::MText{};
    left.text->insert = {1.55, 1, 0};
    const Handle l0 = add(s, long_landing);
    const Handle l1 = add(s, left);
    ASSERT_TRUE(run(s, "matchprop", match(l0, l1, R"(["multileader"])")));
    const auto ml = kind_of<Type::MLeader>(s, l1);
    EXPECT_EQ(ml.dogleg, 1.5);
    EXPECT_NEAR(ml.text->insert.x, 2 - 1.5 - 0.09, 1e-12);
}

// A table given another table style shows its formula results in that style's formats at once,
// not only after the next table edit or regeneration.
TEST(MatchProp, TableStyleRefreshesFormulaTexts) {
    Session s = session();
    ASSERT_TRUE(run(s, "tablestyle", R"({"name":"Pct"})"));
    ASSERT_TRUE(run(s, "tablestyle.cellstyle", R"({"style":"Pct","name":"Data","format":"percent","precision":1})"));
    ASSERT_TRUE(run(s, "tablestyle", R"({"name":"Standard","current":true})"));
    ent::Table source;
    source.style = "Pct";
    const Handle src = add(s, source);
    const auto made = run(s, "table", R"({"at":[0,0],"cells":[["0.25",""]]})");
    ASSERT_TRUE(made);
    const Handle dst = *Handle::parse_hex((*made)["handle"].get<std::string>());
    ASSERT_TRUE(run(s, "table.set", fmt::format(R"({{"handle":"{}","row":0,"col":1,"text":"=A1*2"}})", dst.hex())));
    ASSERT_EQ(kind_of<Type::Table>(s, dst).cells[0][1].text, "0.5");

    ASSERT_TRUE(run(s, "matchprop", match(src, dst, R"(["color"])")));
    EXPECT_EQ(kind_of<Type::Table>(s, dst).cells[0][1].text, "0.5");  // the style stays
    ASSERT_TRUE(run(s, "matchprop", match(src, dst, R"(["table"])")));
    const auto got = kind_of<Type::Table>(s, dst);
    EXPECT_EQ(got.style, "Pct");
    EXPECT_EQ(got.cells[0][1].text, "50.0%");
    EXPECT_EQ(got.cells[0][1].formula, "=A1*2");
}

TEST(MatchProp, TypedSettingsLastForTheSession) {
    Session s = session();
    const Handle src = add(s, ent::Line{}, styled());
    const Handle a = add(s, ent::Line{});
    const Handle b = add(s, ent::Line{});
    s.set_selection({src});
    s.take_output();
    ASSERT_TRUE(s.cmdline("matchprop"));
    EXPECT_EQ(s.take_output().back(),
              "Current active settings: Color Layer Ltype Ltscale Lineweight Transparency Thickness PlotStyle Dim Text "
              "Hatch Polyline Viewport Table Multileader");
    EXPECT_EQ(s.prompt_text(), "Select destination object(s) [Settings]");
    ASSERT_TRUE(s.cmdline("s"));
    EXPECT_EQ(s.prompt_text(),
              "Enter a property to turn on or off [Color/LAyer/LType/LTScale/LWeight/TRansparency/THickness/PLotstyle/"
              "DImension/TExt/Hatch/POlyline/Viewport/TAble/Multileader/ALL/None] <Done>");
    ASSERT_TRUE(s.cmdline("none"));
    EXPECT_EQ(s.take_output().back(), "Current active settings: None");
    ASSERT_TRUE(s.cmdline("c"));
    ASSERT_TRUE(s.cmdline("layer"));
    EXPECT_EQ(s.take_output().back(), "Current active settings: Color Layer");
    ASSERT_TRUE(s.cmdline("bogus"));
    EXPECT_EQ(s.take_output().back(), "Invalid option keyword.");
    ASSERT_TRUE(s.cmdline(""));
    ASSERT_TRUE(s.feed(Input::handles({a})));
    ASSERT_TRUE(s.cmdline(""));
    EXPECT_EQ(s.running_command(), nullptr);
    EXPECT_EQ(entity(s, a).common.layer, "Src");
    EXPECT_EQ(entity(s, a).common.linetype, "ByLayer");
    ASSERT_TRUE(s.undo());  // the typed command was one step
    EXPECT_EQ(entity(s, a).common.layer, "0");

    // The next MATCHPROP of the session starts with the same groups.
    ASSERT_TRUE(s.cmdline("ma"));
    ASSERT_TRUE(s.feed(Input::handles({src})));
    EXPECT_EQ(s.take_output().back(), "Current active settings: Color Layer");
    ASSERT_TRUE(s.cmdline("nope"));
    EXPECT_EQ(s.take_output().back(), "*Invalid selection*");
    ASSERT_TRUE(s.feed(Input::handles({b})));
    EXPECT_EQ(entity(s, b).common.color, brivok_color::Color::index(1));
    EXPECT_EQ(entity(s, b).common.thickness, 0);

    // A text height that takes a text beyond the drawing's range is refused when that text is
    // given; the objects matched before and after it keep their change.
    Session t = session();
    const auto text = [&](Vec3 at, double height) {
        ent::Text x;
        x.insert = at;
        x.height = height;
        x.value = "t";
        return add(t, x);
    };
    const Handle tall = text({0, 0, 0}, 100);
    const Handle near = text({0, -500, 0}, 1);
    const Handle far = text({999999999980, 0, 0}, 1);
    const Handle after = text({0, -900, 0}, 1);
    t.set_selection({tall});
    ASSERT_TRUE(t.cmdline("matchprop"));
    ASSERT_TRUE(t.feed(Input::handles({near})));
    ASSERT_TRUE(t.feed(Input::handles({far})));
    EXPECT_NE(t.output().back().find("the result lies beyond"), std::string::npos);
    ASSERT_TRUE(t.feed(Input::handles({after})));
    ASSERT_TRUE(t.cmdline(""));
    EXPECT_EQ(entity(t, near).kind.get_if<Type::Text>()->height, 100);
    EXPECT_EQ(entity(t, far).kind.get_if<Type::Text>()->height, 1);
    EXPECT_EQ(entity(t, after).kind.get_if<Type::Text>()->height, 100);
}
