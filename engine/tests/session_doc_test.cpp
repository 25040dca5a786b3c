// The session's document operations and the views of a document, with and without a layout
// viewport.
#include <gtest/gtest.h>

#include "engine/tests/support.hpp"

using namespace brivok_engine;
using namespace brivok_engine::test;
using brivok_doc::Space;

TEST(SessionDocuments, FirstViewPixelSizeAndZoom) {
    Session s = Session::create();
    ASSERT_EQ(s.document_count(), 1u);
    EXPECT_EQ(s.document(0).name, "Drawing1");
    EXPECT_DOUBLE_EQ(s.pixel_size(), 10.0 / 800.0);

    auto d = lines_drawing(0);
    ASSERT_TRUE(d->add(Space::model(), {}, line(0, 0, 120, 40)));
    const std::size_t i = s.open_drawing(d, "wide", std::nullopt);
    EXPECT_EQ(s.active_index(), i);
    // 1.1 times the larger of the height and the width over the window's aspect (1.5).
    EXPECT_EQ(s.document(i).view(), (View{Vec2{60, 20}, 88}));
    EXPECT_DOUBLE_EQ(s.pixel_size(), 88.0 / 800.0);
    ASSERT_TRUE(s.zoom_extents());
    EXPECT_EQ(s.document(i).view(), (View{Vec2{60, 20}, 84}));
    EXPECT_EQ(s.document(i).previous_views().size(), 1u);
    EXPECT_EQ(*s.zoom_limits(), brivok_geom::Bounds2::of({0, 0}, {12, 9}));

    // An empty space zooms to its limits; a layout's paper space to its sheet.
    s.new_drawing(false);
    s.state().value()->layout = "Layout1";
    EXPECT_EQ(*s.zoom_limits(), brivok_geom::Bounds2::of({0, 0}, {11, 8.5}));
    ASSERT_TRUE(s.zoom_extents());
    EXPECT_EQ(s.state().value()->view(), (View{Vec2{5.5, 4.25}, 8.5 * 1.05}));
    EXPECT_EQ(s.activate_tile(1).error().text(), "No such viewport.");
}

// A drawing shown in tiles opens on its first tile, the one shown current; a tile view beyond the
// range of a drawing gives way to the extents.
TEST(SessionDocuments, FirstViewOfATiledDrawing) {
    Session s = Session::create();
    for (const double height : {5.0, 1e300}) {
        SCOPED_TRACE(height);
        auto d = lines_drawing(0);
        ASSERT_TRUE(d->add(Space::model(), {}, line(0, 0, 120, 40)));
        d->vport_configs.push_back({"*Active", {{{0, 0}, {0.5, 1}, {30, 40}, height, 0.75}, {{0.5, 0}, {1, 1}, {1, 2}, 3, 0.75}}});
        const std::size_t i = s.open_drawing(d, "tiled", std::nullopt);
        const View expected = height == 5.0 ? View{Vec2{30, 40}, 5} : View{Vec2{60, 20}, 88};
        EXPECT_EQ(s.document(i).view(), expected);
    }
}

// A typed command still running when another document opens ends first, in its own document
// and as its own step: left running, it drew on into the new document with no step there.
TEST(SessionDocuments, OpeningADocumentEndsTheRunningCommand) {
    const std::pair<const char*, std::size_t (*)(Session&)> openers[] = {
        {"new", [](Session& s) { return s.new_drawing(false); }},
        {"open", [](Session& s) { return s.open_drawing(lines_drawing(0), "other", std::nullopt); }},
    };
    for (const auto& [what, open] : openers) {
        SCOPED_TRACE(what);
        Session s = session();
        ASSERT_TRUE(s.cmdline("t.line"));
        ASSERT_TRUE(s.cmdline("0,0"));
        ASSERT_TRUE(s.cmdline("10,0"));
        const std::size_t other = open(s);
        EXPECT_EQ(s.running_command(), nullptr);
        EXPECT_FALSE(s.cmdline("20,20"));  // no command takes it now: an unknown command
        EXPECT_EQ(s.document(other).current->entity_count(), 0u);
        EXPECT_EQ(s.document(0).current->entity_count(), 1u);
        EXPECT_EQ(s.document(0).undo_stack().size(), 1u);
    }
}

// A new metric drawing's layouts are on the A4 paper that a layout made in it later takes, and
// an imperial one's keep the letter paper: the first sheets were on letter paper in a metric
// drawing, so they plotted a sheet that its other layouts and its model plot were not on.
TEST(SessionDocuments, NewDrawingsStartTheirSheetsOnTheirOwnPaper) {
    for (const bool metric : {true, false}) {
        SCOPED_TRACE(metric ? "metric" : "imperial");
        Session s = Session::empty();
        s.new_drawing(metric);
        ASSERT_TRUE(s.execute("layout.new", Json::object()));
        const auto& layouts = (*s.doc())->layouts;
        ASSERT_EQ(layouts.size(), 3u);
        const std::string paper = metric ? "ISO A4 (210.00 x 297.00 MM)" : "ANSI A (8.50 x 11.00 Inches)";
        for (const auto& l : layouts) {
            SCOPED_TRACE(l.name);
            EXPECT_EQ(l.pageSetup.paper, paper);
            EXPECT_EQ(l.pageSetup, layouts.back().pageSetup);
        }
    }
}

TEST(SessionDocuments, NewEntitiesTakeTheCurrentProperties) {
    Session s = Session::empty();
    EXPECT_EQ(s.add_entity(line(0, 0, 1, 1)).error(), EngineError::no_document());
    s.new_drawing(true);
    auto& h = s.doc_mut().value()->header;
    h.set_str("CLAYER", "Walls");
    h.set_i64("CECOLOR", 1);
    h.set_i64("CELWEIGHT", 25);
    h.set_f64("CELTSCALE", 2.5);
    h.set_str("CPLOTSTYLE", "Thin");
    auto handle = s.add_entity(line(0, 0, 1, 1));
    ASSERT_TRUE(handle);
    auto e = (*s.doc())->entity(*handle);
    ASSERT_TRUE(e);
    EXPECT_EQ(e->common.layer, "Walls");
    EXPECT_EQ(e->common.color, brivok_color::Color::index(1));
    EXPECT_EQ(e->common.lineweight, ent::Lineweight::mm100(25));
    EXPECT_EQ(e->common.ltscale, 2.5);
    EXPECT_EQ(e->common.plotStyle, "Thin");
    EXPECT_NE((*s.doc())->layer("Walls"), nullptr);
    s.doc_mut().value()->header.set_i64("CECOLOR_RGB", 0xFF8000);
    EXPECT_EQ(s.current_common().color, brivok_color::Color::true_color({255, 128, 0}));

    EXPECT_EQ(*s.grips_of(*handle), e->kind.grips());
    EXPECT_EQ(s.grips_of(Handle(0xFFFF)).error().text(), "no such object");

    // Paper space while a layout is current, model space through its active viewport.
    DocState& doc = **s.state();
    doc.layout = "Layout1";
    EXPECT_EQ(s.space(), Space::paper("Layout1"));
    auto paper = s.add_entity(line(0, 0, 1, 0));
    ASSERT_TRUE(paper);
    EXPECT_EQ((*s.doc())->space_of(*paper), Space::paper("Layout1"));
    doc.layout = "Nowhere";
    EXPECT_EQ(s.add_entity(line(0, 0, 1, 0)).error().text(), "no such space Paper(\"Nowhere\")");
}

TEST(DocumentViews, ThroughALayoutViewport) {
    Session s = Session::create();
    ent::Viewport record;
    record.center = {5, 4, 0};
    record.width = 4;
    record.height = 2;
    record.viewCenter = {100, 100};
    record.viewHeight = 10;
    auto vp = s.doc_mut().value()->add(Space::paper("Layout1"), {}, record);
    ASSERT_TRUE(vp);
    DocState& doc = **s.state();
    doc.layout = "Layout1";
    doc.viewport = *vp;
    ASSERT_TRUE(doc.active_viewport());
    EXPECT_EQ(s.space(), Space::model());
    EXPECT_EQ(s.layout_space(), Space::paper("Layout1"));
    // The paper view (6, 4.5) at height 10, seen through a viewport showing 5 units per paper unit.
    EXPECT_EQ(doc.view(), (View{Vec2{105, 102.5}, 50}));
    EXPECT_EQ(doc.zoom_frame(), (View{Vec2{100, 100}, 10}));
    EXPECT_DOUBLE_EQ(doc.zoom_aspect(1.5), 2.0);

    // An unlocked viewport moves what it shows; the drawing changes, the paper view stays.
    const DrawingPtr before = doc.current;
    doc.set_view(View{Vec2{200, 200}, 20});
    EXPECT_NE(doc.current, before);
    EXPECT_EQ(doc.view(), (View{Vec2{200, 200}, 20}));
    EXPECT_EQ(doc.previous_views().back().view, (View{Vec2{105, 102.5}, 50}));
    doc.set_zoom_frame(View{Vec2{50, 60}, 8});
    EXPECT_EQ(doc.zoom_frame(), (View{Vec2{50, 60}, 8}));

    // A locked viewport keeps its view; the paper view moves instead.
    s.doc_mut().value()->modify_entity(*vp, [](ent::Entity& e) {
        e.kind.get_if<ent::EntityKind::Type::Viewport>()->locked = true;
    });
    const DrawingPtr locked = doc.current;
    doc.set_view_quiet(View{Vec2{60, 60}, 16});
    EXPECT_EQ(doc.current, locked);
    EXPECT_EQ(doc.view(), (View{Vec2{60, 60}, 16}));
    EXPECT_EQ(doc.zoom_frame(), doc.view());
    // Invalid views are ignored.
    doc.set_view(View{Vec2{std::nan(""), 0}, 5});
    doc.set_view(View{Vec2{0, 0}, 1e-13});
    EXPECT_EQ(doc.view(), (View{Vec2{60, 60}, 16}));
}

TEST(SessionDocuments, AnnotativeStylesGiveTheCurrentScale) {
    Session s = Session::create();
    auto* d = s.doc_mut().value();
    for (auto& style : d->text_styles) style.annotative = true;
    ent::Text text;
    text.height = 1;
    text.value = "A";
    text.style = d->text_styles.front().name;
    auto h = s.add_entity(text);
    ASSERT_TRUE(h);
    const auto e = (*s.doc())->entity(*h);
    ASSERT_EQ(e->common.annoScales.size(), 1u);
    EXPECT_EQ(e->common.annoScales[0].name, (*s.doc())->current_anno_scale().name);
    auto plain = s.add_entity(line(0, 0, 1, 1));
    EXPECT_TRUE((*s.doc())->entity(*plain)->common.annoScales.empty());
}
