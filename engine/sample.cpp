#include "engine/sample.hpp"

#include <initializer_list>
#include <utility>

#include "doc/entity/entity.hpp"
#include "doc/linetypes_builtin.hpp"

namespace brivok_engine::sample {

namespace ent = brivok_doc::entity;
using brivok_doc::Drawing;
using brivok_doc::Space;
using brivok_geom::PolyVertex;
using brivok_geom::Vec2;
using brivok_geom::Vec3;

brivok_doc::tables::Layer layer(std::string_view name, std::uint8_t aci, std::string_view linetype,
                                std::uint16_t lineweight_mm100) {
    brivok_doc::tables::Layer l{std::string(name)};
    l.color = brivok_color::Color::index(aci);
    l.linetype = std::string(linetype);
    l.lineweight = ent::Lineweight::mm100(lineweight_mm100);
    return l;
}

ent::Common on(std::string_view layer) {
    ent::Common c;
    c.layer = std::string(layer);
    return c;
}

namespace {

// The drawing every sample starts from: the imperial drawing with the built-in linetypes after
// its own and the sample's layers after "0" and "Defpoints".
Drawing start(std::initializer_list<brivok_doc::tables::Layer> layers) {
    Drawing d = Drawing::new_imperial();
    for (auto& lt : brivok_doc::library::standard_linetypes()) d.linetypes.push_back(std::move(lt));
    for (const auto& l : layers) d.layers.push_back(l);
    return d;
}

// Appends to model space. A fresh drawing always has room: model space exists and its handles
// start at the first one.
void add(Drawing& d, std::string_view layer, ent::EntityKind kind) {
    (void)d.add(Space::model(), on(layer), std::move(kind));
}

Vec3 at(double x, double y) { return {x, y, 0.0}; }

ent::Line line(double x0, double y0, double x1, double y1) { return {at(x0, y0), at(x1, y1)}; }

ent::Circle circle(double x, double y, double r) { return {at(x, y), r}; }

// A closed polyline; a vertex's bulge applies to the piece that starts at it.
ent::LwPolyline closed(std::initializer_list<PolyVertex> vertices) {
    ent::LwPolyline p;
    p.vertices = vertices;
    p.closed = true;
    return p;
}

PolyVertex v(double x, double y, double bulge = 0.0) { return {Vec2{x, y}, bulge, 0.0, 0.0}; }

ent::Text text(std::string value, double x, double y, double height) {
    ent::Text t;
    t.insert = at(x, y);
    t.height = height;
    t.value = std::move(value);
    t.style = "Standard";
    return t;
}

ent::Dimension dimension(ent::DimKind kind, Vec3 defpt) {
    ent::Dimension d;
    d.kind = kind;
    d.defpt = defpt;
    d.style = "Standard";
    return d;
}

ent::Dimension linear(double rotation, Vec2 p13, Vec2 p14, Vec2 defpt) {
    ent::Dimension d = dimension(ent::DimKind::linear(rotation), at(defpt.x, defpt.y));
    d.p13 = at(p13.x, p13.y);
    d.p14 = at(p14.x, p14.y);
    return d;
}

constexpr double kQuarterTurn = 1.5707963267948966;
constexpr double kRoundCorner = 0.4142135623730951;  // tan(22.5°): a quarter-circle piece

}  // namespace

Drawing bracket() {
    Drawing d = start({
        layer("Outline", 7, "Continuous", 50),
        layer("Center", 1, "CENTER", 18),
        layer("Hidden", 2, "HIDDEN", 25),
        layer("Dimensions", 4, "Continuous", 18),
        layer("Hatch", 8, "Continuous", 13),
        layer("Notes", 3, "Continuous", 18),
        layer("Title", 7, "Continuous", 35),
    });
    d.header.set("LTSCALE", brivok_doc::header::HVal::real(0.5));
    d.header.set("CLAYER", brivok_doc::header::HVal::text("Outline"));

    // Front view: the plate with rounded corners, four mounting holes with centre marks, the
    // boss with its bore, the hidden counterbore and a slot.
    add(d, "Outline",
        closed({v(1.5, 1), v(8.5, 1, kRoundCorner), v(9, 1.5), v(9, 5.5, kRoundCorner), v(8.5, 6), v(1.5, 6, kRoundCorner),
                v(1, 5.5), v(1, 1.5, kRoundCorner)}));
    for (Vec2 h : {Vec2{2, 2}, Vec2{8, 2}, Vec2{2, 5}, Vec2{8, 5}}) {
        add(d, "Outline", circle(h.x, h.y, 0.3125));
        add(d, "Center", line(h.x - 0.55, h.y, h.x + 0.55, h.y));
        add(d, "Center", line(h.x, h.y - 0.55, h.x, h.y + 0.55));
    }
    add(d, "Outline", circle(5, 3.5, 1.5));
    add(d, "Outline", circle(5, 3.5, 0.875));
    add(d, "Hidden", circle(5, 3.5, 1.125));
    add(d, "Center", line(3.1, 3.5, 6.9, 3.5));
    add(d, "Center", line(5, 1.6, 5, 5.4));
    add(d, "Outline", closed({v(4, 1.5), v(6, 1.5, 1), v(6, 1.9), v(4, 1.9, 1)}));

    // Section A-A: plate and boss, the bore's edges, the centre line and the cut faces.
    add(d, "Outline", closed({v(11, 1), v(11.5, 1), v(11.5, 6), v(11, 6)}));
    add(d, "Outline", closed({v(11.5, 2), v(13, 2), v(13, 5), v(11.5, 5)}));
    add(d, "Outline", line(11, 2.625, 13, 2.625));
    add(d, "Outline", line(11, 4.375, 13, 4.375));
    add(d, "Center", line(10.6, 3.5, 13.4, 3.5));
    auto hatch = [](double x0, double y0, double x1, double y1) {
        ent::Hatch h;
        h.pattern = "ANSI31";
        h.loops.push_back({{v(x0, y0), v(x1, y0), v(x1, y1), v(x0, y1)}, true, {}});
        return h;
    };
    add(d, "Hatch", hatch(11, 4.375, 11.5, 6));
    add(d, "Hatch", hatch(11, 1, 11.5, 2.625));
    add(d, "Hatch", hatch(11.5, 4.375, 13, 5));
    add(d, "Hatch", hatch(11.5, 2, 13, 2.625));

    // Dimensions.
    add(d, "Dimensions", linear(0, {1, 1}, {9, 1}, {5, 0.35}));
    add(d, "Dimensions", linear(kQuarterTurn, {1, 1}, {1, 6}, {0.3, 3.5}));
    add(d, "Dimensions", linear(0, {2, 5}, {8, 5}, {5, 6.6}));
    add(d, "Dimensions", linear(0, {11, 6}, {13, 5}, {12, 6.6}));
    // The boss: two opposite points of the radius-1.5 circle, at 0.8 and 0.8 + π radians.
    ent::Dimension dia = dimension(ent::DimKind::of(ent::DimKind::Tag::Diameter),
                                   at(6.045060064020748, 4.576034136349284));
    dia.p15 = at(3.954939935979252, 2.4239658636507158);
    add(d, "Dimensions", std::move(dia));
    // The hole at (8, 2): its centre and its point at -0.7 radians.
    ent::Dimension rad = dimension(ent::DimKind::of(ent::DimKind::Tag::Radius), at(8, 2));
    rad.p15 = at(8.239013183526403, 1.7986819727382215);
    rad.text = "4X <>";
    add(d, "Dimensions", std::move(rad));

    // Notes.
    add(d, "Notes", text("SECTION A-A", 10.8, -0.3, 0.16));
    add(d, "Notes", text("FRONT VIEW", 4.1, -0.3, 0.16));
    ent::MText notes;
    notes.insert = at(14.2, 6.2);
    notes.height = 0.12;
    notes.width = 3.4;
    notes.attach = 1;
    notes.style = "Standard";
    notes.contents =
        "NOTES:\\P1. MATERIAL: 6061-T6 ALUMINUM.\\P2. BREAK ALL SHARP EDGES 0.02 MAX.\\P3. BORE %%c1.750 THRU, "
        "H7.\\P4. FINISH: CLEAR ANODIZE.";
    add(d, "Notes", std::move(notes));

    // Title block and sheet border.
    add(d, "Title", closed({v(14, -0.5), v(18, -0.5), v(18, 1.5), v(14, 1.5)}));
    add(d, "Title", line(14, 0.7, 18, 0.7));
    add(d, "Title", line(14, 0.09999999999999998, 18, 0.09999999999999998));
    add(d, "Title", line(16, -0.5, 16, 0.09999999999999998));
    add(d, "Title", text("MOUNTING BRACKET", 14.15, 1, 0.22));
    add(d, "Title", text("BRIVOK SAMPLE  DWG NO. KV-0001", 14.15, 0.31999999999999995, 0.12));
    add(d, "Title", text("SCALE 1:1", 14.15, -0.28, 0.12));
    add(d, "Title", text("SHEET 1 OF 1", 16.15, -0.28, 0.12));
    add(d, "Title", closed({v(-0.5, -0.5), v(18, -0.5), v(18, 7.5), v(-0.5, 7.5)}));
    return d;
}

Drawing floor_plan() {
    Drawing d = start({
        layer("A-WALL", 7, "Continuous", 50),
        layer("A-DOOR", 3, "Continuous", 25),
        layer("A-GLAZ", 4, "Continuous", 18),
        layer("A-ANNO", 2, "Continuous", 18),
        layer("A-FURN", 8, "Continuous", 13),
    });
    d.header.set("LUNITS", brivok_doc::header::HVal::integer(4));
    d.header.set("LUPREC", brivok_doc::header::HVal::integer(4));

    // Walls: outer and inner faces of a 360 by 240 plan with 6-inch walls, and a partition.
    add(d, "A-WALL", closed({v(0, 0), v(360, 0), v(360, 240), v(0, 240)}));
    add(d, "A-WALL", closed({v(6, 6), v(354, 6), v(354, 234), v(6, 234)}));
    add(d, "A-WALL", closed({v(168, 6), v(172, 6), v(172, 234), v(168, 234)}));
    // The door in the partition: its leaf and its swing.
    add(d, "A-DOOR", line(172, 72, 208, 72));
    add(d, "A-DOOR", ent::Arc{at(172, 72), 36, 0, kQuarterTurn});
    // Two windows in the bottom wall: both faces and the glass.
    for (double x : {60.0, 240.0}) {
        add(d, "A-GLAZ", line(x, 0, x + 48, 0));
        add(d, "A-GLAZ", line(x, 6, x + 48, 6));
        add(d, "A-GLAZ", line(x, 3, x + 48, 3));
    }
    add(d, "A-ANNO", text("LIVING ROOM", 60, 120, 9));
    add(d, "A-ANNO", text("BEDROOM", 228, 120, 9));
    add(d, "A-ANNO", linear(0, {0, 0}, {360, 0}, {180, -36}));
    add(d, "A-FURN", closed({v(240, 168), v(300, 168), v(300, 228), v(240, 228)}));
    add(d, "A-FURN", circle(84, 168, 24));
    return d;
}

Drawing default_sample() { return bracket(); }

}  // namespace brivok_engine::sample
