// Field programs of the entities. The DXF groups of each type follow its program.
#include "dwg/internal/registry.hpp"

namespace brivok_dwg::internal {

namespace {

constexpr Release R2000 = Release::AC1015, R2004 = Release::AC1018, R2007 = Release::AC1021,
                  R2010 = Release::AC1024, R2013 = Release::AC1027, R2018 = Release::AC1032;
using enum Code;
using enum Test;

// LINE packs its two points: a flag for zero Zs, then start and end coordinates interleaved, the
// end ones as defaults of the start ones.
void line_points(Streams& s, Fields& f, std::uint8_t at) {
    BitReader& d = *s.dat;
    bool z_zero = d.B();
    Point3 a, b;
    a.x = d.RD();
    b.x = d.DD(a.x);
    a.y = d.RD();
    b.y = d.DD(a.y);
    if (!z_zero) {
        a.z = d.RD();
        b.z = d.DD(a.z);
    }
    f[at].v = a;
    f[at + 1].v = b;
}

// TEXT, ATTRIB and ATTDEF: a data-flags byte says which values are stored and which take their
// defaults.
void text_fields(Streams& s, Fields& f, std::uint8_t at) {
    BitReader& d = *s.dat;
    std::uint8_t df = d.RC();
    double elevation = (df & 0x01) ? 0.0 : d.RD();
    Point3 ins = d.P2RD();
    ins.z = elevation;
    Point3 align = ins;
    if (!(df & 0x02)) {
        align.x = d.DD(ins.x);
        align.y = d.DD(ins.y);
    }
    Point3 extrusion = d.BE();
    double thickness = d.BT();
    double oblique = (df & 0x04) ? 0.0 : d.RD();
    double rotation = (df & 0x08) ? 0.0 : d.RD();
    double height = d.RD();
    double width = (df & 0x10) ? 1.0 : d.RD();
    std::string text = s.text();
    std::int64_t generation = (df & 0x20) ? 0 : static_cast<std::int16_t>(d.BS());
    std::int64_t halign = (df & 0x40) ? 0 : static_cast<std::int16_t>(d.BS());
    std::int64_t valign = (df & 0x80) ? 0 : static_cast<std::int16_t>(d.BS());
    f[at + 0].v = ins;
    f[at + 1].v = align;
    f[at + 2].v = extrusion;
    f[at + 3].v = thickness;
    f[at + 4].v = oblique;
    f[at + 5].v = rotation;
    f[at + 6].v = height;
    f[at + 7].v = width;
    f[at + 8].v = std::move(text);
    f[at + 9].v = generation;
    f[at + 10].v = halign;
    f[at + 11].v = valign;
    f[at + 12].v = std::int64_t{(df & 0x02) ? 0 : 1};  // alignment point stored
}
constexpr std::string_view text_slots[] = {
    "insertion", "alignment", "extrusion", "thickness", "oblique", "rotation", "height",
    "width", "text", "generation", "halign", "valign", "has_alignment"};

// INSERT scales: two flag bits select 1,1,1, a stored X with defaulted Y and Z, and so on.
void insert_scale(Streams& s, Fields& f, std::uint8_t at) {
    BitReader& d = *s.dat;
    Point3 sc{1, 1, 1};
    switch (d.BB()) {
        case 3: break;
        case 1:
            sc.y = d.DD(1.0);
            sc.z = d.DD(1.0);
            break;
        case 2:
            sc.x = d.RD();
            sc.y = sc.z = sc.x;
            break;
        default:
            sc.x = d.RD();
            sc.y = d.DD(sc.x);
            sc.z = d.DD(sc.x);
            break;
    }
    f[at].v = sc;
}

// VERTEX_2D: a negative start width stands for equal start and end widths.
void vertex_widths(Streams& s, Fields& f, std::uint8_t at) {
    BitReader& d = *s.dat;
    double start = d.BD();
    double end = start;
    if (start < 0) start = end = -start;
    else end = d.BD();
    f[at].v = start;
    f[at + 1].v = end;
}

// 3DFACE: corners as defaults of the previous one.
void face_corners(Streams& s, Fields& f, std::uint8_t at) {
    BitReader& d = *s.dat;
    bool no_flags = d.B();
    bool z_zero = d.B();
    Point3 p[4];
    p[0].x = d.RD();
    p[0].y = d.RD();
    p[0].z = z_zero ? 0.0 : d.RD();
    for (int i = 1; i < 4; ++i) p[i] = d.P3DD(p[i - 1]);
    std::int64_t flags = no_flags ? 0 : static_cast<std::int16_t>(d.BS());
    for (int i = 0; i < 4; ++i) f[at + i].v = p[i];
    f[at + 4].v = flags;
}

// LWPOLYLINE points after the first are stored as defaults of the previous one.
void lw_points(Streams& s, Fields& f, std::uint8_t at) {
    BitReader& d = *s.dat;
    std::int64_t n = s.field("num_points").integer();
    Items items;
    if (n < 0 || static_cast<std::uint64_t>(n) > d.remaining()) {
        d.fail();
        return;
    }
    items.resize(static_cast<std::size_t>(n));
    Point3 prev;
    for (std::int64_t i = 0; i < n; ++i) {
        Point3 p = i == 0 ? d.P2RD() : Point3{d.DD(prev.x), d.DD(prev.y), 0};
        prev = p;
        items[static_cast<std::size_t>(i)].resize(1);
        items[static_cast<std::size_t>(i)][0].v = p;
    }
    f[at].v = std::move(items);
}

// From R2013 the spline's flags decide between fit and control data.
void spline_scenario(Streams& s, Fields&, std::uint8_t) {
    if (s.field("spline_flags").integer() & 1) s.field_mut("scenario").v = std::int64_t{2};
    if (s.field("knot_param").integer() == 15) s.field_mut("scenario").v = std::int64_t{1};
}

// The shared part of every DIMENSION kind.
void dimension_common(Builder& b) {
    b.f(RC, "version", R2010);
    b.f(P3BD, "extrusion").f(P2RD, "text_midpoint").f(BD, "elevation").f(RC, "flags1");
    b.f(TV, "user_text").f(BD, "text_rotation").f(BD, "horiz_dir").f(P3BD, "ins_scale");
    b.f(BD, "ins_rotation");
    b.f(BS, "attachment").f(BS, "linespace_style").f(BD, "linespace_factor").f(BD, "measurement");
    b.f(B, "unknown", R2007).f(B, "flip_arrow1", R2007).f(B, "flip_arrow2", R2007);
    b.f(P2RD, "clone_ins_pt");
}
void dimension_handles(Builder& b) { b.f(H, "dimstyle").f(H, "block"); }

// POLYLINE and INSERT children: a first/last pair up to R2000, a counted list from R2004.
void owned_children(Builder& b, std::string_view count, bool when_attribs) {
    auto body = [&](Builder& x) {
        x.f(H, "first", R2000, R2000).f(H, "last", R2000, R2000);
        x.repeat(count, "owned", [](Builder& y) { y.f(H, "handle"); }, R2004);
        x.f(H, "seqend");
    };
    if (when_attribs) b.when("has_attribs", NonZero, 0, body);
    else body(b);
}

// HATCH boundary paths: edges of four kinds, or a polyline; each path lists its boundary objects.
void hatch_paths(Streams& s, Fields& f, std::uint8_t at) {
    BitReader& d = *s.dat;
    std::uint32_t n = d.BL();
    if (n > d.remaining()) {
        d.fail();
        return;
    }
    Items paths(n);
    bool derived = false;
    auto put = [](Fields& item, auto... v) { (item.push_back(Value{v}), ...); };
    for (Fields& path : paths) {
        std::int64_t flag = static_cast<std::int32_t>(d.BL());
        derived = derived || (flag & 4);
        Items edges;
        path.resize(5);
        path[0].v = flag;
        if (!(flag & 2)) {
            std::uint32_t m = d.BL();
            if (m > d.remaining()) {
                d.fail();
                return;
            }
            edges.resize(m);
            for (Fields& e : edges) {
                std::int64_t type = d.RC();
                e.push_back(Value{type});
                switch (type) {
                    case 1: put(e, d.P2RD(), d.P2RD()); break;
                    case 2: {
                        Point3 c = d.P2RD();
                        double r = d.BD(), a0 = d.BD(), a1 = d.BD();
                        put(e, c, r, a0, a1, std::int64_t{d.B()});
                        break;
                    }
                    case 3: {
                        Point3 c = d.P2RD(), axis = d.P2RD();
                        double ratio = d.BD(), a0 = d.BD(), a1 = d.BD();
                        put(e, c, axis, ratio, a0, a1, std::int64_t{d.B()});
                        break;
                    }
                    case 4: {
                        std::int64_t degree = static_cast<std::int32_t>(d.BL());
                        bool rational = d.B();
                        std::int64_t periodic = d.B();
                        std::uint32_t nk = d.BL(), nc = d.BL();
                        if (nk > d.remaining() || nc > d.remaining()) {
                            d.fail();
                            return;
                        }
                        Items knots(nk), control(nc), fit;
                        for (Fields& k : knots) put(k, d.BD());
                        for (Fields& c : control) {
                            put(c, d.P2RD());
                            if (rational) put(c, d.BD());
                        }
                        Point3 t0, t1;
                        if (s.release >= Release::AC1024) {
                            std::uint32_t nf = d.BL();
                            if (nf > d.remaining()) {
                                d.fail();
                                return;
                            }
                            if (nf > 0) {
                                fit.resize(nf);
                                for (Fields& p : fit) put(p, d.P2RD());
                                t0 = d.P2RD();
                                t1 = d.P2RD();
                            }
                        }
                        put(e, degree, std::int64_t{rational}, periodic, std::move(knots),
                            std::move(control), std::move(fit), t0, t1);
                        break;
                    }
                    default: d.fail(); return;
                }
            }
        } else {
            bool bulges = d.B();
            std::int64_t closed = d.B();
            std::uint32_t m = d.BL();
            if (m > d.remaining()) {
                d.fail();
                return;
            }
            edges.resize(m);
            for (Fields& v : edges) {
                Point3 p = d.P2RD();
                put(v, p, bulges ? d.BD() : 0.0);
            }
            path[2].v = std::int64_t{bulges};
            path[3].v = closed;
        }
        path[1].v = std::move(edges);
        std::uint32_t nb = d.BL();
        if (nb > s.hdl->remaining()) {
            d.fail();
            return;
        }
        Items objects(nb);
        for (Fields& o : objects) put(o, s.ref());
        path[4].v = std::move(objects);
    }
    f[at].v = std::move(paths);
    f[at + 1].v = std::int64_t{derived};
}

}  // namespace

void define_entities(Registry& r) {
    (void)R2013;
    {
        Schema& s = r.define("LINE", 19, true);
        Builder b(s.block);
        b.custom(line_points, {"start", "end"});
        b.f(BT, "thickness").f(BE, "extrusion");
    }
    {
        Schema& s = r.define("POINT", 27, true);
        Builder b(s.block);
        b.f(BD, "x").f(BD, "y").f(BD, "z").f(BT, "thickness").f(BE, "extrusion").f(BD, "x_angle");
    }
    {
        Schema& s = r.define("CIRCLE", 18, true);
        Builder b(s.block);
        b.f(P3BD, "center").f(BD, "radius").f(BT, "thickness").f(BE, "extrusion");
    }
    {
        Schema& s = r.define("ARC", 17, true);
        Builder b(s.block);
        b.f(P3BD, "center").f(BD, "radius").f(BT, "thickness").f(BE, "extrusion");
        b.f(BD, "start_angle").f(BD, "end_angle");
    }
    {
        Schema& s = r.define("ELLIPSE", 35, true);
        Builder b(s.block);
        b.f(P3BD, "center").f(P3BD, "major_axis").f(P3BD, "extrusion").f(BD, "ratio");
        b.f(BD, "start_param").f(BD, "end_param");
    }
    for (auto [name, type] : {std::pair{"RAY", 40}, std::pair{"XLINE", 41}}) {
        Schema& s = r.define(name, static_cast<std::uint16_t>(type), true);
        Builder b(s.block);
        b.f(P3BD, "point").f(P3BD, "vector");
    }
    for (auto [name, type] : {std::pair{"SOLID", 31}, std::pair{"TRACE", 32}}) {
        Schema& s = r.define(name, static_cast<std::uint16_t>(type), true);
        Builder b(s.block);
        b.f(BT, "thickness").f(BD, "elevation");
        b.f(P2RD, "p1").f(P2RD, "p2").f(P2RD, "p3").f(P2RD, "p4").f(BE, "extrusion");
    }
    {
        Schema& s = r.define("3DFACE", 28, true);
        Builder b(s.block);
        b.custom(face_corners, {"p1", "p2", "p3", "p4", "invisible_edges"});
    }
    {
        Schema& s = r.define("SHAPE", 33, true);
        Builder b(s.block);
        b.f(P3BD, "insertion").f(BD, "size").f(BD, "rotation").f(BD, "width").f(BD, "oblique");
        b.f(BD, "thickness").f(BS, "shape_number").f(P3BD, "extrusion").f(H, "style");
    }
    {
        Schema& s = r.define("TEXT", 1, true);
        Builder b(s.block);
        b.custom(text_fields, text_slots);
        b.f(H, "style");
    }
    {
        Schema& s = r.define("ATTRIB", 2, true);
        Builder b(s.block);
        b.custom(text_fields, text_slots);
        b.f(RC, "version", R2010);
        b.f(RC, "attrib_type", R2018);
        b.f(TV, "tag").f(BS, "field_length").f(RC, "flags").f(B, "lock_position", R2007);
        b.f(H, "style");
    }
    {
        Schema& s = r.define("ATTDEF", 3, true);
        Builder b(s.block);
        b.custom(text_fields, text_slots);
        b.f(RC, "version", R2010);
        b.f(RC, "attrib_type", R2018);
        b.f(TV, "tag").f(BS, "field_length").f(RC, "flags").f(B, "lock_position", R2007);
        b.f(RC, "version2", R2010);
        b.f(TV, "prompt");
        b.f(H, "style");
    }
    {
        Schema& s = r.define("BLOCK", 4, true);
        Builder b(s.block);
        b.f(TV, "name");
    }
    r.define("ENDBLK", 5, true);
    r.define("SEQEND", 6, true);
    for (auto [name, type] : {std::pair{"INSERT", 7}, std::pair{"MINSERT", 8}}) {
        Schema& s = r.define(name, static_cast<std::uint16_t>(type), true);
        Builder b(s.block);
        b.f(P3BD, "insertion");
        b.custom(insert_scale, {"scale"});
        b.f(BD, "rotation").f(P3BD, "extrusion").f(B, "has_attribs");
        b.when("has_attribs", NonZero, 0, [](Builder& x) { x.f(BL, "num_owned", R2004); });
        if (type == 8) b.f(BS, "columns").f(BS, "rows").f(BD, "column_spacing").f(BD, "row_spacing");
        b.f(H, "block");
        owned_children(b, "num_owned", true);
    }
    {
        Schema& s = r.define("VERTEX", 10, true);
        Builder b(s.block);
        b.f(RC, "flags").f(P3BD, "point");
        b.custom(vertex_widths, {"start_width", "end_width"});
        b.f(BD, "bulge").f(BL, "id", R2010).f(BD, "tangent_dir");
    }
    for (std::uint16_t type : {11, 12, 13}) {
        Schema& s = r.define("VERTEX", type, true);
        Builder b(s.block);
        b.f(RC, "flags").f(P3BD, "point");
    }
    {
        Schema& s = r.define("VERTEX", 14, true);
        Builder b(s.block);
        b.f(BS, "i1").f(BS, "i2").f(BS, "i3").f(BS, "i4");
    }
    {
        Schema& s = r.define("POLYLINE", 15, true);
        Builder b(s.block);
        b.f(BS, "flags").f(BS, "curve_type").f(BD, "start_width").f(BD, "end_width");
        b.f(BT, "thickness").f(BD, "elevation").f(BE, "extrusion").f(BL, "num_owned", R2004);
        owned_children(b, "num_owned", false);
    }
    {
        Schema& s = r.define("POLYLINE", 16, true);
        Builder b(s.block);
        b.f(RC, "curve_flags").f(RC, "closed_flags").f(BL, "num_owned", R2004);
        owned_children(b, "num_owned", false);
    }
    {
        Schema& s = r.define("POLYLINE", 29, true);
        Builder b(s.block);
        b.f(BS, "num_vertices").f(BS, "num_faces").f(BL, "num_owned", R2004);
        owned_children(b, "num_owned", false);
    }
    {
        Schema& s = r.define("POLYLINE", 30, true);
        Builder b(s.block);
        b.f(BS, "flags").f(BS, "curve_type").f(BS, "m_count").f(BS, "n_count");
        b.f(BS, "m_density").f(BS, "n_density").f(BL, "num_owned", R2004);
        owned_children(b, "num_owned", false);
    }
    {
        Schema& s = r.define("LWPOLYLINE", 77, true);
        Builder b(s.block);
        b.f(BS, "flags");
        b.when("flags", MaskSet, 4, [](Builder& x) { x.f(BD, "const_width"); });
        b.when("flags", MaskSet, 8, [](Builder& x) { x.f(BD, "elevation"); });
        b.when("flags", MaskSet, 2, [](Builder& x) { x.f(BD, "thickness"); });
        b.when("flags", MaskSet, 1, [](Builder& x) { x.f(P3BD, "extrusion"); });
        b.f(BL, "num_points");
        b.when("flags", MaskSet, 16, [](Builder& x) { x.f(BL, "num_bulges"); });
        b.when("flags", MaskSet, 1024, [](Builder& x) { x.f(BL, "num_ids"); }, R2010);
        b.when("flags", MaskSet, 32, [](Builder& x) { x.f(BL, "num_widths"); });
        b.custom(lw_points, {"points"});
        b.repeat("num_bulges", "bulges", [](Builder& x) { x.f(BD, "bulge"); });
        b.repeat("num_ids", "ids", [](Builder& x) { x.f(BL, "id"); }, R2010);
        b.repeat("num_widths", "widths", [](Builder& x) { x.f(BD, "start").f(BD, "end"); });
    }
    {
        Schema& s = r.define("SPLINE", 36, true);
        Builder b(s.block);
        b.f(BL, "scenario");
        b.f(BL, "spline_flags", R2013).f(BL, "knot_param", R2013);
        b.custom(spline_scenario, {}, R2013);
        b.f(BL, "degree");
        b.when("scenario", Equal, 2, [](Builder& x) {
            x.f(BD, "fit_tolerance").f(P3BD, "start_tangent").f(P3BD, "end_tangent");
            x.f(BL, "num_fit");
        });
        b.when("scenario", Equal, 1, [](Builder& x) {
            x.f(B, "rational").f(B, "closed").f(B, "periodic").f(BD, "knot_tolerance");
            x.f(BD, "control_tolerance").f(BL, "num_knots").f(BL, "num_control").f(B, "weighted");
        });
        b.repeat("num_knots", "knots", [](Builder& x) { x.f(BD, "knot"); });
        b.repeat("num_control", "control", [](Builder& x) {
            x.f(P3BD, "point");
            x.when("weighted", NonZero, 0, [](Builder& y) { y.f(BD, "weight"); });
        });
        b.repeat("num_fit", "fit", [](Builder& x) { x.f(P3BD, "point"); });
    }
    {
        Schema& s = r.define("MTEXT", 44, true);
        Builder b(s.block);
        b.f(P3BD, "insertion").f(P3BD, "extrusion").f(P3BD, "x_dir").f(BD, "rect_width");
        b.f(BD, "rect_height", R2007).f(BD, "text_height").f(BS, "attachment").f(BS, "direction");
        b.f(BD, "ext_height").f(BD, "ext_width").f(TV, "text");
        b.f(BS, "linespace_style").f(BD, "linespace_factor").f(B, "unknown");
        b.f(BL, "bg_flags", R2004);
        b.when("bg_flags", MaskSet, 0x11, [](Builder& x) {
            x.f(BD, "bg_scale").f(CMC, "bg_color").f(BL, "bg_transparency");
        }, R2004);
        b.f(B, "not_annotative", R2018);
        b.when("not_annotative", NonZero, 0, [](Builder& x) {
            x.f(BS, "ctx_version").f(B, "ctx_default").f(H, "ctx_app").f(BL, "ctx_attachment");
            x.f(P3BD, "ctx_x_dir").f(P3BD, "ctx_insertion").f(BD, "ctx_rect_width");
            x.f(BD, "ctx_rect_height").f(BD, "ctx_ext_height").f(BD, "ctx_ext_width");
            x.f(BS, "column_type");
            x.when("column_type", NonZero, 0, [](Builder& y) {
                y.f(BL, "column_count").f(BD, "column_width").f(BD, "gutter");
                y.f(B, "auto_height").f(B, "flow_reversed");
                y.when("auto_height", Zero, 0, [](Builder& z) {
                    z.when("column_type", Equal, 2, [](Builder& w) {
                        w.repeat("column_count", "column_heights", [](Builder& v) { v.f(BD, "height"); });
                    });
                });
            });
        }, R2018);
        b.f(H, "style");
    }
    {
        Schema& s = r.define("LEADER", 45, true);
        Builder b(s.block);
        b.f(B, "unknown").f(BS, "annot_type").f(BS, "path_type").f(BL, "num_points");
        b.repeat("num_points", "points", [](Builder& x) { x.f(P3BD, "point"); });
        b.f(P3BD, "origin").f(P3BD, "extrusion").f(P3BD, "x_dir").f(P3BD, "block_offset");
        b.f(P3BD, "endpoint_proj");
        b.f(BD, "box_height", R2000, R2007).f(BD, "box_width", R2000, R2007);
        b.f(B, "hook_on_x").f(B, "arrowhead_on");
        b.f(BS, "arrowhead_type").f(B, "unknown2").f(B, "unknown3");
        b.f(H, "annotation").f(H, "dimstyle");
    }
    {
        Schema& s = r.define("TOLERANCE", 46, true);
        Builder b(s.block);
        b.f(P3BD, "insertion").f(P3BD, "x_dir").f(P3BD, "extrusion").f(TV, "text");
        b.f(H, "dimstyle");
    }
    {
        Schema& s = r.define("MLINE", 47, true);
        Builder b(s.block);
        b.f(BD, "scale").f(RC, "justification").f(P3BD, "base").f(P3BD, "extrusion");
        b.f(BS, "flags").f(RC, "num_lines").f(BS, "num_vertices");
        b.repeat("num_vertices", "vertices", [](Builder& x) {
            x.f(P3BD, "point").f(P3BD, "direction").f(P3BD, "miter");
            x.repeat("num_lines", "lines", [](Builder& y) {
                y.f(BS, "num_params");
                y.repeat("num_params", "params", [](Builder& z) { z.f(BD, "p"); });
                y.f(BS, "num_fills");
                y.repeat("num_fills", "fills", [](Builder& z) { z.f(BD, "p"); });
            });
        });
        b.f(H, "style");
    }
    {
        Schema& s = r.define("HATCH", 78, true);
        Builder b(s.block);
        b.range(R2004, R2018, [](Builder& x) {
            x.f(BL, "gradient").f(BL, "reserved").f(BD, "gradient_angle").f(BD, "gradient_shift");
            x.f(BL, "single_color").f(BD, "tint").f(BL, "num_colors");
            x.repeat("num_colors", "colors", [](Builder& y) {
                y.f(BD, "value").f(BS, "index").f(BL, "rgb").f(RC, "ignored");
            });
            x.f(TV, "gradient_name");
        });
        b.f(BD, "elevation").f(P3BD, "extrusion").f(TV, "pattern").f(B, "solid").f(B, "associative");
        b.custom(hatch_paths, {"paths", "derived"});
        b.f(BS, "style").f(BS, "pattern_type");
        b.when("solid", Zero, 0, [](Builder& x) {
            x.f(BD, "angle").f(BD, "scale").f(B, "double").f(BS, "num_lines");
            x.repeat("num_lines", "lines", [](Builder& y) {
                y.f(BD, "angle").f(P2BD, "base").f(P2BD, "offset").f(BS, "num_dashes");
                y.repeat("num_dashes", "dashes", [](Builder& z) { z.f(BD, "length"); });
            });
        });
        b.when("derived", NonZero, 0, [](Builder& x) { x.f(BD, "pixel_size"); });
        b.f(BL, "num_seeds");
        b.repeat("num_seeds", "seeds", [](Builder& x) { x.f(P2RD, "point"); });
    }
    {
        Schema& s = r.define("VIEWPORT", 34, true);
        Builder b(s.block);
        b.f(P3BD, "center").f(BD, "width").f(BD, "height").f(P3BD, "target").f(P3BD, "direction");
        b.f(BD, "twist").f(BD, "view_height").f(BD, "lens_length").f(BD, "front_clip");
        b.f(BD, "back_clip").f(BD, "snap_angle").f(P2RD, "view_center").f(P2RD, "snap_base");
        b.f(P2RD, "snap_spacing").f(P2RD, "grid_spacing").f(BS, "circle_zoom");
        b.f(BS, "grid_major", R2007).f(BL, "num_frozen").f(BL, "status").f(TV, "style_sheet");
        b.f(RC, "render_mode").f(B, "ucs_at_origin").f(B, "ucs_per_viewport").f(P3BD, "ucs_origin");
        b.f(P3BD, "ucs_x").f(P3BD, "ucs_y").f(BD, "ucs_elevation").f(BS, "ucs_ortho_type");
        b.f(BS, "shade_plot_mode", R2004);
        b.range(R2007, R2018, [](Builder& x) {
            x.f(B, "use_default_lights").f(RC, "default_lighting").f(BD, "brightness");
            x.f(BD, "contrast").f(CMC, "ambient_color");
        });
        b.f(H, "vp_ent_hdr", R2000, R2000);
        b.repeat("num_frozen", "frozen", [](Builder& x) { x.f(H, "handle"); });
        b.f(H, "clip_boundary").f(H, "named_ucs").f(H, "base_ucs");
        b.f(H, "background", R2007).f(H, "visual_style", R2007).f(H, "shade_plot", R2007);
        b.f(H, "sun", R2007);
    }
    for (const char* name : {"IMAGE", "WIPEOUT"}) {
        Schema& s = r.define(name, 0, true);
        Builder b(s.block);
        b.f(BL, "version").f(P3BD, "origin").f(P3BD, "u").f(P3BD, "v").f(P2RD, "size");
        b.f(BS, "display").f(B, "clipping").f(RC, "brightness").f(RC, "contrast").f(RC, "fade");
        b.f(B, "clip_inverted", R2010).f(BS, "clip_type");
        b.when("clip_type", Equal, 1, [](Builder& x) { x.f(P2RD, "corner1").f(P2RD, "corner2"); });
        b.when("clip_type", NotEqual, 1, [](Builder& x) {
            x.f(BL, "num_clip");
            x.repeat("num_clip", "clip", [](Builder& y) { y.f(P2RD, "point"); });
        });
        b.f(H, "imagedef").f(H, "reactor");
    }
    {
        static constexpr std::pair<const char*, int> kinds[] = {
            {"DIMENSION", 20}, {"DIMENSION", 21}, {"DIMENSION", 22}, {"DIMENSION", 23},
            {"DIMENSION", 24}, {"DIMENSION", 25}, {"DIMENSION", 26}};
        for (auto [name, type] : kinds) {
            Schema& s = r.define(name, static_cast<std::uint16_t>(type), true);
            Builder b(s.block);
            dimension_common(b);
            switch (type) {
                case 20:
                    b.f(P3BD, "p10").f(P3BD, "p13").f(P3BD, "p14").f(RC, "flags2");
                    break;
                case 21:
                    b.f(P3BD, "p13").f(P3BD, "p14").f(P3BD, "p10").f(BD, "ext_rotation");
                    b.f(BD, "dim_rotation");
                    break;
                case 22:
                    b.f(P3BD, "p13").f(P3BD, "p14").f(P3BD, "p10").f(BD, "ext_rotation");
                    break;
                case 23:
                    b.f(P3BD, "p10").f(P3BD, "p13").f(P3BD, "p14").f(P3BD, "p15");
                    break;
                case 24:
                    b.f(P2RD, "p16").f(P3BD, "p13").f(P3BD, "p14").f(P3BD, "p15").f(P3BD, "p10");
                    break;
                default:
                    b.f(P3BD, "p10").f(P3BD, "p15").f(BD, "leader_length");
                    break;
            }
            dimension_handles(b);
        }
    }
}

}  // namespace brivok_dwg::internal
