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

}  // namespace brivok_io::test
