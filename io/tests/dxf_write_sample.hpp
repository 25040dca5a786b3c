// A drawing that holds every record the DXF writer writes today: each curve and text kind,
// block references with attributes, paper-space entities in three layouts, layers with colours,
// transparency and descriptions, a complex linetype, text styles, views, UCSs and viewport
// configurations.
#pragma once

#include <cmath>
#include <memory>

#include "doc/dim_style.hpp"
#include "doc/drawing.hpp"
#include "doc/entity/entity.hpp"
#include "doc/gdt.hpp"
#include "doc/json.hpp"
#include "doc/table_style.hpp"

namespace brivok_io::test {

inline brivok_doc::Drawing sample_drawing() {
    using namespace brivok_doc;
    using namespace brivok_doc::entity;
    using brivok_color::Color;
    using brivok_geom::Vec2;
    using brivok_geom::Vec3;
    using T = EntityKind::Type;

    Drawing d = Drawing::new_imperial();
    auto add = [&](store::EntityStore& s, EntityKind k, Common c = {}) {
        Handle h(d.next_handle.next());
        d.next_handle = HandleCounter(h.value() + 1);
        (void)s.push(Entity{h, std::move(c), std::move(k)});
    };

    tables::Layer walls("Walls");
    walls.color = Color::true_color({200, 30, 10});
    walls.transparency = 40;
    walls.description = "Outer walls \xc3\xa9t\xc3\xa9";
    walls.lineweight = Lineweight::mm100(35);
    d.layers.push_back(walls);
    tables::Layer off("Hidden");
    off.on = false;
    off.color = Color::index(5);
    off.linetype = "DASHED";
    d.layers.push_back(off);

    d.linetypes.push_back(tables::Linetype::simple("DASHED", "Dashed __ __", {0.5, -0.25}));
    tables::Linetype fence{"FENCE", "Fence ---o---", {}};
    tables::DashElement dash, gap, ring;
    dash.length = 0.5;
    gap.length = -0.2;
    ring.length = -0.1;
    ring.text = "o";
    ring.style = "Standard";
    ring.scale = 0.1;
    ring.xOffset = -0.035;
    ring.yOffset = -0.035;
    fence.elements = {dash, ring, gap};
    d.linetypes.push_back(fence);
    tables::DashElement shape;
    shape.length = -0.2;
    shape.shape = 132;
    shape.style = "ltypeshp.shx";
    d.linetypes.push_back(tables::Linetype{"BATTING", "Batting SSSS", {dash, shape}});

    tables::DimStyle mm = tables::DimStyle::iso25();
    mm.name = "Millimetres";
    mm.jogAngle = 30;
    mm.dimLinetype = "DASHED";
    mm.post = "<> mm";
    mm.textStyle = "Sans";
    mm.annotative = true;
    d.dim_styles.push_back(mm);

    tables::TextStyle sans;
    sans.name = "Sans";
    sans.font = "DejaVuSans.ttf";
    sans.oblique = 0.2;
    sans.widthFactor = 0.8;
    d.text_styles.push_back(sans);

    d.views.push_back(tables::NamedView{"Front", std::nullopt, std::nullopt, 5, 4, 10, 16, 0.1});
    d.views.push_back(tables::NamedView{"Sheet", "*VIEW Sheet", "Layout1", 5, 4, 10, 16, 0});
    d.ucss.push_back(tables::Ucs{"Tilted", {1, 2, 0}, {0, 1, 0}, {-1, 0, 0}});
    tables::VportConfig two{"Two", {}};
    two.tiles.push_back(tables::VportTile{{0, 0}, {0.5, 1}, {5, 5}, 20, 0.8});
    two.tiles.push_back(tables::VportTile{{0.5, 0}, {1, 1}, {50, 5}, 20, 0.8});
    d.vport_configs.push_back(two);

    Common on_walls;
    on_walls.layer = "Walls";
    add(d.model, Line{{0, 0, 0}, {10, 0, 0}}, on_walls);
    Common styled;
    styled.color = Color::true_color({0, 128, 255});
    styled.linetype = "DASHED";
    styled.ltscale = 0.5;
    styled.lineweight = Lineweight::mm100(50);
    styled.transparency = Transparency::percent(30);
    styled.thickness = 2;
    add(d.model, Line{{0, 1, 0}, {10, 1, 0}}, styled);
    add(d.model, Point{{3, 3, 0}, 0.5});
    add(d.model, Circle{{5, 5, 0}, 2});
    add(d.model, Arc{{5, 5, 0}, 3, 0.25, 4.0});
    add(d.model, Ellipse{{8, 2, 0}, {2, 0, 0}, 0.5, 0, 3.141592653589793});
    LwPolyline pl;
    pl.vertices = {{{0, 0}, 0.5, 0, 0}, {{4, 0}, 0, 0.1, 0.2}, {{4, 3}, 0, 0, 0}};
    pl.closed = true;
    pl.plinegen = true;
    add(d.model, pl);
    add(d.model, Polyline3d{{{0, 0, 0}, {1, 1, 1}, {2, 0, 3}}, true});
    brivok_geom::Spline sp;
    sp.degree = 3;
    sp.control = {{0, 0}, {1, 2}, {3, 2}, {4, 0}};
    sp.knots = {0, 0, 0, 0, 1, 1, 1, 1};
    sp.weights = {1, 0.5, 0.5, 1};
    add(d.model, EntityKind::of<T::Spline>(sp));
    brivok_geom::Spline fitted = sp;
    fitted.weights.clear();
    fitted.fit = {{0, 0}, {2, 1.5}, {4, 0}};
    fitted.fit_opts.tolerance = 1e-6;
    fitted.fit_opts.start_tangent = Vec2{1, 1};
    add(d.model, EntityKind::of<T::Spline>(fitted));
    Helix hx;
    hx.center = {20, 20, 0};
    hx.baseRadius = 2;
    hx.topRadius = 1;
    hx.height = 5;
    hx.turns = 2.5;
    add(d.model, hx);
    add(d.model, EntityKind::of<T::Ray>(RayLine{{0, 0, 0}, {1, 1, 0}}));
    add(d.model, EntityKind::of<T::XLine>(RayLine{{0, 0, 0}, {0, 1, 0}}));
    Text t;
    t.insert = {1, 8, 0};
    t.height = 0.5;
    t.value = "Caf\xc3\xa9 %%c 12 \xe2\x82\xac";
    t.style = "Sans";
    t.rotation = 0.1;
    t.widthFactor = 0.9;
    add(d.model, t);
    Text aligned = t;
    aligned.halign = HAlign::Right;
    aligned.valign = VAlign::Top;
    aligned.alignPt = Vec3{6, 8, 0};
    add(d.model, aligned);
    MText mt;
    mt.insert = {0, 20, 0};
    mt.height = 0.25;
    mt.width = 8;
    mt.style = "Standard";
    mt.contents = "First line\\PSecond\ttabbed ^ caret\nnew line " + std::string(300, 'x');
    MTextColumns cols;
    cols.count = 2;
    cols.gutter = 0.5;
    cols.height = 3;
    mt.columns = cols;
    add(d.model, mt);

    auto door = std::make_shared<tables::Block>("Door");
    door->base = {0, 0, 0};
    door->description = "A door";
    {
        Handle h(d.next_handle.next());
        d.next_handle = HandleCounter(h.value() + 1);
        (void)door->entities.push(Entity{h, {}, Line{{0, 0, 0}, {0, 3, 0}}});
    }
    Attrib def;
    def.tag = "NUMBER";
    def.prompt = "Door number";
    def.text.insert = {0.5, 1, 0};
    def.text.height = 0.2;
    def.text.value = "00";
    def.text.style = "Standard";
    Common red;
    red.color = Color::index(1);
    {
        Handle h(d.next_handle.next());
        d.next_handle = HandleCounter(h.value() + 1);
        (void)door->entities.push(Entity{h, red, EntityKind::of<T::AttDef>(def)});
    }
    d.blocks.emplace("Door", door);
    auto site = std::make_shared<tables::Block>("Site");
    site->xrefPath = "site.dxf";
    d.blocks.emplace("Site", site);
    auto anon = std::make_shared<tables::Block>("*U1");
    {
        Handle h(d.next_handle.next());
        d.next_handle = HandleCounter(h.value() + 1);
        (void)anon->entities.push(Entity{h, {}, Circle{{0, 0, 0}, 0.5}});
    }
    d.blocks.emplace("*U1", anon);

    Insert ins;
    ins.block = "Door";
    ins.insert = {12, 0, 0};
    ins.rotation = 1.5707963267948966;
    Attrib a = def;
    a.text.value = "17";
    a.text.insert = {12, 0.5, 0};
    ins.attribs.push_back(a);
    Attrib hidden = a;
    hidden.tag = "NOTE";
    hidden.invisible = true;
    hidden.props.color = Color::index(3);
    ins.attribs.push_back(hidden);
    add(d.model, ins, on_walls);
    Insert grid;
    grid.block = "Door";
    grid.rows = 3;
    grid.cols = 2;
    grid.colSpacing = 2;
    grid.rowSpacing = 4;
    add(d.model, grid);

    d.layouts.emplace_back("Layout3", 0);
    for (auto& l : d.layouts) add(l.entities, Circle{{4, 4, 0}, 1.0 + l.tabOrder});
    d.layouts[0].paperView = tables::PaperView{5.5, 4.25, 9};
    return d;
}

// The sample drawing with the annotation kinds and OBJECTS content added: dimensions (one
// associative, one with overrides), a leader, solid, pattern and gradient hatches, faces, a
// wipeout, a table with a merged cell, a tolerance, a viewport without id 1, groups, scales,
// table and multileader styles, and an arrowhead named by a dimension style.
inline brivok_doc::Drawing annotated_drawing() {
    using namespace brivok_doc;
    using namespace brivok_doc::entity;
    using brivok_color::Color;
    using brivok_geom::Vec3;
    using T = EntityKind::Type;

    Drawing d = sample_drawing();
    auto add = [&](store::EntityStore& s, EntityKind k, Common c = {}) {
        Handle h(d.next_handle.next());
        d.next_handle = HandleCounter(h.value() + 1);
        (void)s.push(Entity{h, std::move(c), std::move(k)});
        return h;
    };
    d.dim_styles.back().arrowBlock = "_Dot";

    const Handle edge = add(d.model, Line{{40, 0, 0}, {50, 0, 0}});
    Dimension linear;
    linear.kind = DimKind::linear(0.0);
    linear.defpt = {50, 3, 0};
    linear.p13 = {40, 0, 0};
    linear.p14 = {50, 0, 0};
    linear.style = "Millimetres";
    linear.assoc = {DimAssoc{"p13", edge, AssocSnap::of(AssocSnap::Tag::Start)},
                    DimAssoc{"p14", edge, AssocSnap::of(AssocSnap::Tag::End)}};
    nlohmann::json over = nlohmann::json::object();
    over["DIMCLRD"] = 1;
    linear.overrides = json::Object(over);
    Common on_walls;
    on_walls.layer = "Walls";
    add(d.model, linear, on_walls);
    Dimension aligned;
    aligned.kind = DimKind::of(DimKind::Tag::Aligned);
    aligned.defpt = {41, 6, 0};
    aligned.p13 = {40, 5, 0};
    aligned.p14 = {45, 5, 0};
    aligned.text = "<> typ.";
    aligned.marks.oblique = 1.2;
    aligned.style = "Standard";
    add(d.model, aligned);
    Dimension radius;
    radius.kind = DimKind::of(DimKind::Tag::Radius);
    radius.defpt = {5, 5, 0};
    radius.p15 = {7, 5, 0};
    radius.style = "Standard";
    add(d.model, radius);
    Dimension ordinate;
    ordinate.kind = DimKind::ordinate(true);
    ordinate.defpt = {0, 0, 0};
    ordinate.p13 = {4, 3, 0};
    ordinate.p14 = {4, 6, 0};
    ordinate.textMid = {4, 6.5, 0};
    ordinate.userTextPos = true;
    ordinate.style = "Standard";
    add(d.model, ordinate);

    Leader leader;
    leader.vertices = {{30, 10, 0}, {32, 12, 0}, {35, 12, 0}};
    leader.arrow = true;
    leader.style = "Standard";
    add(d.model, leader);

    const Handle boundary = add(d.model, LwPolyline{{{{60, 0}, 0, 0, 0}, {{64, 0}, 0, 0, 0}, {{64, 3}, 0, 0, 0}}, true});
    Hatch solid;
    solid.pattern = "SOLID";
    solid.solid = true;
    solid.associative = true;
    solid.loops = {HatchLoop{{{{60, 0}, 0, 0, 0}, {{64, 0}, 0, 0, 0}, {{64, 3}, 0, 0, 0}}, true, {boundary}}};
    add(d.model, solid);
    Hatch pattern;
    pattern.pattern = "ANSI31";
    pattern.scale = 2;
    pattern.angle = 0.5;
    pattern.loops = {HatchLoop{{{{70, 0}, 0.5, 0, 0}, {{74, 0}, 0, 0, 0}, {{74, 3}, 0, 0, 0}}, true, {}}};
    pattern.origin = {1, 2};
    add(d.model, pattern);
    Hatch gradient;
    gradient.pattern = "SOLID";
    gradient.solid = true;
    gradient.loops = {HatchLoop{{{{80, 0}, 0, 0, 0}, {{84, 0}, 0, 0, 0}, {{84, 3}, 0, 0, 0}}, true, {}}};
    gradient.gradient = Gradient{"LINEAR", Color::index(5), Color::true_color({255, 0, 0}), 0.25, true};
    gradient.background = Color::index(2);
    add(d.model, gradient);

    Solid sol;
    sol.corners = {Vec3{0, 30, 0}, Vec3{2, 30, 0}, Vec3{0, 32, 0}, Vec3{2, 32, 0}};
    add(d.model, EntityKind::of<T::Solid>(sol));
    Common thick;
    thick.thickness = 1.5;
    add(d.model, EntityKind::of<T::Trace>(sol), thick);
    Face3d face;
    face.corners = {Vec3{0, 40, 0}, Vec3{2, 40, 1}, Vec3{2, 42, 1}, Vec3{0, 42, 0}};
    face.hidden_edges = 5;
    add(d.model, face);
    add(d.model, Wipeout{{{0, 50}, {2, 50}, {2, 51}, {0, 51}}});

    Table table;
    table.insert = {100, 20, 0};
    table.colWidths = {3, 2};
    table.rowHeights = {1, 1, 1};
    table.cells = {{TableCell{}, TableCell{}}, {TableCell{}, TableCell{}}, {TableCell{}, TableCell{}}};
    table.cells[0][0].text = "Title";
    table.cells[0][0].merged = std::make_pair(std::uint32_t{1}, std::uint32_t{2});
    table.cells[1][0].text = "Part";
    table.cells[1][1].text = "Qty";
    table.cells[2][0].text = "Bolt";
    table.cells[2][1].text = "4";
    table.title = true;
    table.header = true;
    add(d.model, table);

    gdt::Tolerance tol;
    tol.insert = {0, 60, 0};
    tol.dir = {1, 0, 0};
    tol.style = "Standard";
    tol.text = "{\\Fgdt;j}%%v0.1%%v%%vA";
    add(d.model, tol);

    Viewport vp;
    vp.center = {5, 4, 0};
    vp.width = 6;
    vp.height = 4;
    vp.viewCenter = {10, 10};
    vp.viewHeight = 20;
    vp.id = 2;
    vp.locked = true;
    add(d.layouts[0].entities, vp);

    d.groups.push_back(tables::Group{"Pair", "two lines", {edge, boundary}, true});
    d.groups.push_back(tables::Group{"*A1", "", {edge}, false});
    d.anno_scales = {AnnoScale{"1:1", 1, 1}, AnnoScale{"1:2", 1, 2}};
    tables::TableStyle ts;
    ts.name = "Parts";
    ts.margin = 0.1;
    ts.title = false;
    d.table_styles.push_back(ts);
    tables::MLeaderStyle ms;
    ms.name = "Callout";
    ms.arrowSize = 0.25;
    ms.annotative = true;
    d.mleader_styles.push_back(ms);
    return d;
}

}  // namespace brivok_io::test
