// Field programs of the entities. The DXF groups of each type follow its program.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <numbers>
#include <optional>
#include <array>

#include "base/ascii.hpp"
#include "base/utf8.hpp"
#include "dwg/internal/dxf_in.hpp"
#include "dwg/internal/dxf_out.hpp"
#include "dwg/internal/objects.hpp"
#include "dwg/internal/registry.hpp"
#include "dwg/internal/spline_fit.hpp"
#include "dwg/internal/text.hpp"

namespace brivok_dwg::internal {

// The file's helpers, and the enumerators it spells bare, in a namespace of its own: compiled
// in one batch with its neighbours, they stay out of the other files' way.
namespace entity_programs {
namespace {

using enum Code;
using enum Test;

// LINE packs its two points: a flag for zero Zs, then start and end coordinates interleaved, the
// end ones as defaults of the start ones.
void line_points(Streams& s, Value* f, std::uint8_t at) {
    BitReader& d = *s.dat;
    // With the flag set, neither Z is in the stream and both points stay at Z zero. With it clear,
    // both follow, even when one of them is zero.
    bool z_zero = d.B();
    Point3 a, b;
    a.x = d.RD();
    // The default passed to DD has to be the one line_points_enc used, so the start X must be read
    // before the end X. A vertical line from (10, 5) to (10, 8) has its end X equal to the default
    // 10, while its end Y is read against 5.
    b.x = d.DD(a.x);
    a.y = d.RD();
    b.y = d.DD(a.y);
    if (!z_zero) {
        a.z = d.RD();
        b.z = d.DD(a.z);
    }
    // The slots are addressed by position: `at` is "start" and `at + 1` is "end", in the order
    // define_entities names them for this custom step.
    f[at].v = a;
    f[at + 1].v = b;
}

// TEXT, ATTRIB and ATTDEF: a data-flags byte says which values are stored and which take their
// defaults.
void text_fields(Streams& s, Value* f, std::uint8_t at) {
    BitReader& d = *s.dat;
    // A set bit means that the value is absent. With all eight bits set, only the insertion X and
    // Y, the extrusion, the thickness, the height and the text are read; everything else takes the
    // defaults below.
    std::uint8_t df = d.RC();
    // The elevation stands before the insertion point in the stream although it becomes that
    // point's Z, so it is held here until the point has been read.
    double elevation = (df & 0x01) ? 0.0 : d.RD();
    Point3 ins = d.P2RD();
    ins.z = elevation;
    // The alignment point shares the text's elevation. When its X and Y are absent it stays at 0,
    // 0, and has_alignment records that it was not stored.
    Point3 align{0, 0, elevation};
    if (!(df & 0x02)) {
        // X and Y are read against the insertion point, so this step needs `ins` complete. An
        // alignment equal to the insertion gives back the insertion's own coordinates.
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
    // The cast to 16 signed bits keeps negative values: a stored 0xFFFF comes out as -1 and not as
    // 65535. The same holds for the two justifications below.
    std::int64_t generation = (df & 0x20) ? 0 : static_cast<std::int16_t>(d.BS());
    std::int64_t halign = (df & 0x40) ? 0 : static_cast<std::int16_t>(d.BS());
    std::int64_t valign = (df & 0x80) ? 0 : static_cast<std::int16_t>(d.BS());
    // The values go out in the order of text_slots, which differs from the order they were read
    // in. A change to either list has to be made in the other and in text_fields_enc.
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
    // This value is not in the stream as such. It keeps the state of bit 0x02, so that
    // text_fields_enc can store or omit the alignment point as the record had it, whatever the
    // justification says.
    f[at + 12].v = std::int64_t{(df & 0x02) ? 0 : 1};  // alignment point stored
}
// The names stand in the order of the offsets text_fields and text_fields_enc use: "width" is the
// eighth name and so f[at + 7]. TEXT, ATTRIB and ATTDEF all pass this list to their custom step.
constexpr std::string_view text_slots[] = {
    "insertion", "alignment", "extrusion", "thickness", "oblique", "rotation", "height",
    "width", "text", "generation", "halign", "valign", "has_alignment"};

// INSERT scales: two flag bits select 1,1,1, a stored X with defaulted Y and Z, and so on.
void insert_scale(Streams& s, Value* f, std::uint8_t at) {
    BitReader& d = *s.dat;
    Point3 sc{1, 1, 1};
    // The two bits choose how much follows: 3 stores nothing, 1 leaves out X, 2 stores one value
    // for all three axes, and 0 stores X with Y and Z against it. A scale of (2, 2, 2) can thus be
    // the selector 2 and a single 2.0.
    switch (d.BB()) {
        case 3: break;
        case 1:
            // X is 1 in this case and is not stored, so 1.0 is also the default that Y and Z are
            // read against.
            sc.y = d.DD(1.0);
            sc.z = d.DD(1.0);
            break;
        case 2:
            sc.x = d.RD();
            sc.y = sc.z = sc.x;
            break;
        // Two bits leave just 0 for this branch. Here the defaults of Y and Z are the X just read,
        // not 1, so X must come first.
        default:
            sc.x = d.RD();
            sc.y = d.DD(sc.x);
            sc.z = d.DD(sc.x);
            break;
    }
    f[at].v = sc;
}

// VERTEX_2D: a negative start width stands for equal start and end widths.
void vertex_widths(Streams& s, Value* f, std::uint8_t at) {
    BitReader& d = *s.dat;
    double start = d.BD();
    double end = start;
    // A stored -0.5 gives 0.5 for both widths, and no end width follows it in the stream. Reading
    // one anyway would shift every later field of the vertex.
    if (start < 0) start = end = -start;
    else end = d.BD();
    f[at].v = start;
    f[at + 1].v = end;
}

// 3DFACE: corners as defaults of the previous one.
void face_corners(Streams& s, Value* f, std::uint8_t at) {
    BitReader& d = *s.dat;
    // The flag is inverted: set, it says that no edge flags are stored. They would come after the
    // corners, so it is held until the end.
    bool no_flags = d.B();
    bool z_zero = d.B();
    Point3 p[4];
    p[0].x = d.RD();
    p[0].y = d.RD();
    // The zero-Z flag covers the first corner alone. The other three take their Z from P3DD, read
    // against the corner before.
    p[0].z = z_zero ? 0.0 : d.RD();
    // Each corner is the default of the next, so they can only be decoded in order: the fourth
    // depends on the third, and through it on the first.
    for (int i = 1; i < 4; ++i) p[i] = d.P3DD(p[i - 1]);
    std::int64_t flags = no_flags ? 0 : static_cast<std::int16_t>(d.BS());
    for (int i = 0; i < 4; ++i) f[at + i].v = p[i];
    f[at + 4].v = flags;
}

// LWPOLYLINE points after the first are stored as defaults of the previous one.
void lw_points(Streams& s, Value* f, std::uint8_t at) {
    BitReader& d = *s.dat;
    // The program reads num_points before it reaches this custom step; the step cannot run without
    // it, as the points carry no count of their own.
    std::int64_t n = s.field("num_points").integer();
    // The count is checked against what is left in the stream before the list gets its room, so a
    // damaged count ends in a failed read and not in a huge allocation.
    if (n < 0 || static_cast<std::uint64_t>(n) > d.remaining()) {
        d.fail();
        return;
    }
    Items items(static_cast<std::size_t>(n), 1, s.memory);
    Point3 prev;
    for (std::size_t i = 0; i < items.count; ++i) {
        // For the points (0, 0), (10, 0), (10, 5) the first is stored in full, the second is read
        // against 0 and 0, and the third against 10 and 0. The Z stays 0, as the elevation is a
        // field of the whole polyline.
        Point3 p = i == 0 ? d.P2RD() : Point3{d.DD(prev.x), d.DD(prev.y), 0};
        prev = p;
        items.values[i].v = p;
    }
    f[at].v = std::move(items);
}

// From R2013 the spline's flags decide between fit and control data.
void spline_scenario(Streams& s, Value*, std::uint8_t) {
    // The stored scenario is replaced when bit 1 of the flags is set; with neither test met it
    // stays as read. Flags of 9 with a knot_param of 0, the values spline_body_in gives a fitted
    // spline, lead to scenario 2.
    if (s.field("spline_flags").integer() & 1) s.field_mut("scenario").v = std::int64_t{2};
    // This test comes second and so wins: a spline with bit 1 set and a knot_param of 15 is read
    // as control data.
    if (s.field("knot_param").integer() == 15) s.field_mut("scenario").v = std::int64_t{1};
}

// The spline data of SPLINE and HELIX.
void spline_data(Builder& b) {
    b.f(BL, "scenario");
    b.f(BL, "spline_flags", R2013).f(BL, "knot_param", R2013);
    // The step has to run before the two branches below, which test the scenario it may change. It
    // fills no slot of its own, hence the empty name list.
    b.custom(spline_scenario, {}, R2013);
    b.f(BL, "degree");
    // Each scenario stores its own counts here, while the lists they count stand together at the
    // end, in the order knots, control points, fit points.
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
        // The weight is stored per control point, but whether it is there is decided once for the
        // whole spline by "weighted", a field outside the item.
        x.when("weighted", NonZero, 0, [](Builder& y) { y.f(BD, "weight"); });
    });
    b.repeat("num_fit", "fit", [](Builder& x) { x.f(P3BD, "point"); });
}

// The shared part of every DIMENSION kind.
void dimension_common(Builder& b) {
    b.f(RC, "version", R2010);
    // The text midpoint is stored flat, with its height in "elevation". dimension_head joins the
    // two into one DXF point and dimension_in parts them again.
    b.f(P3BD, "extrusion").f(P2RD, "text_midpoint").f(BD, "elevation").f(RC, "flags1");
    b.f(TV, "user_text").f(BD, "text_rotation").f(BD, "horiz_dir").f(P3BD, "ins_scale");
    b.f(BD, "ins_rotation");
    b.f(BS, "attachment").f(BS, "linespace_style").f(BD, "linespace_factor").f(BD, "measurement");
    b.f(B, "unknown", R2007).f(B, "flip_arrow1", R2007).f(B, "flip_arrow2", R2007);
    b.f(P2RD, "clone_ins_pt");
}
// The two handles follow the points of the particular kind, so a dimension's program is built in
// three steps: dimension_common, the kind's own points, then this.
void dimension_handles(Builder& b) { b.f(H, "dimstyle").f(H, "block"); }

// POLYLINE and INSERT children: a first/last pair up to R2000, a counted list from R2004.
void owned_children(Builder& b, std::string_view count, bool when_attribs) {
    // The count named by `count` must already have been declared in the same program. The range
    // R2000 to R2000 limits the first/last pair to that one release, and the closing "seqend"
    // handle follows in either layout.
    auto body = [&](Builder& x) {
        x.f(H, "first", R2000, R2000).f(H, "last", R2000, R2000);
        x.repeat(count, "owned", [](Builder& y) { y.f(H, "handle"); }, R2004);
        x.f(H, "seqend");
    };
    // An INSERT has these handles only when it has attributes, and the whole group depends on
    // has_attribs. A POLYLINE passes false and stores them without a condition.
    if (when_attribs) b.when("has_attribs", NonZero, 0, body);
    else body(b);
}

// HATCH boundary paths: edges of four kinds, or a polyline; each path lists its boundary objects.
// Paths are items of 5 values (flag, edges, has bulges, closed, objects); edges are items of 9,
// laid out by kind: line (type, start, end), arc (type, centre, radius, start and end angles,
// counter-clockwise), ellipse (type, centre, major axis end, ratio, angles, counter-clockwise),
// spline (type, degree, rational, periodic, knots, control points, fit points, tangents).
void hatch_paths(Streams& s, Value* f, std::uint8_t at) {
    BitReader& d = *s.dat;
    std::uint32_t n = d.BL();
    if (n > d.remaining()) {
        d.fail();
        return;
    }
    // Five values for each path: [0] flag, [1] edges or vertices, [2] has bulges, [3] closed, [4]
    // boundary objects. hatch_paths_enc, hatch_dxf and hatch_in index the same positions.
    Items paths(n, 5, s.memory);
    bool derived = false;
    // Gives a list with room for `count` items, or fails the stream and gives nothing when the
    // count exceeds what is left. Callers need only return on nullopt, as the failure is already
    // recorded.
    auto list = [&d, memory = s.memory](std::uint32_t count, std::size_t width) -> std::optional<Items> {
        if (count > d.remaining()) {
            d.fail();
            return std::nullopt;
        }
        return Items(count, width, memory);
    };
    for (std::size_t k = 0; k < paths.count; ++k) {
        std::span<Value> path = paths[k];
        std::int64_t flag = static_cast<std::int32_t>(d.BL());
        // One path with bit 4 is enough to make the hatch derived. The value becomes a field of
        // its own because the program stores a pixel size later only when it is set.
        derived = derived || (flag & 4);
        path[0].v = flag;
        std::optional<Items> edges;
        // Bit 2 of the flag separates the two layouts. A flag of 7 holds bits 1, 2 and 4, and is
        // therefore a polyline that also makes the hatch derived.
        if (!(flag & 2)) {
            edges = list(d.BL(), 9);
            if (!edges) return;
            for (std::size_t i = 0; i < edges->count; ++i) {
                std::span<Value> e = (*edges)[i];
                std::int64_t type = d.RC();
                e[0].v = type;
                switch (type) {
                    case 1: {
                        Point3 a = d.P2RD();
                        e[1].v = a;
                        e[2].v = d.P2RD();
                        break;
                    }
                    case 2: {
                        e[1].v = d.P2RD();
                        e[2].v = d.BD();
                        e[3].v = d.BD();
                        e[4].v = d.BD();
                        e[5].v = std::int64_t{d.B()};
                        break;
                    }
                    case 3: {
                        e[1].v = d.P2RD();
                        e[2].v = d.P2RD();
                        e[3].v = d.BD();
                        e[4].v = d.BD();
                        e[5].v = d.BD();
                        e[6].v = std::int64_t{d.B()};
                        break;
                    }
                    case 4: {
                        e[1].v = std::int64_t{static_cast<std::int32_t>(d.BL())};
                        bool rational = d.B();
                        e[2].v = std::int64_t{rational};
                        e[3].v = std::int64_t{d.B()};
                        // Both counts stand before the contents of either list. The two lists are
                        // therefore made here, one after the other, and filled only afterwards.
                        auto knots = list(d.BL(), 1);
                        auto control = list(d.BL(), 2);
                        if (!knots || !control) return;
                        for (Value& v : knots->values) v.v = d.BD();
                        for (std::size_t c = 0; c < control->count; ++c) {
                            (*control)[c][0].v = d.P2RD();
                            // Without the rational flag no weight is in the stream and the second
                            // value of the control point stays unset.
                            if (rational) (*control)[c][1].v = d.BD();
                        }
                        // Before R2010 a spline edge stores no fit data. The empty list and the
                        // default tangents made here then stand in the edge, so the later code
                        // finds the same slots filled for every release.
                        Items fit(0, 1, s.memory);
                        Point3 t0, t1;
                        if (s.release >= Release::AC1024) {
                            auto fits = list(d.BL(), 1);
                            if (!fits) return;
                            fit = std::move(*fits);
                            // The two tangents are in the stream only when there is at least one
                            // fit point. A count of zero ends the edge right after the count.
                            if (fit.count > 0) {
                                for (Value& v : fit.values) v.v = d.P2RD();
                                t0 = d.P2RD();
                                t1 = d.P2RD();
                            }
                        }
                        e[4].v = std::move(*knots);
                        e[5].v = std::move(*control);
                        e[6].v = std::move(fit);
                        e[7].v = t0;
                        e[8].v = t1;
                        break;
                    }
                    // An edge of another type has an unknown length, so nothing after it could be
                    // found in the stream. The whole read fails and the path list is not stored.
                    default: d.fail(); return;
                }
            }
        } else {
            bool bulges = d.B();
            std::int64_t closed = d.B();
            // The vertices of a polyline path go in the same slot as edges do, but as items of two
            // values, the point and its bulge. Code that walks path[1] must look at bit 2 of the
            // flag first.
            edges = list(d.BL(), 2);
            if (!edges) return;
            for (std::size_t i = 0; i < edges->count; ++i) {
                Point3 p = d.P2RD();
                (*edges)[i][0].v = p;
                (*edges)[i][1].v = bulges ? d.BD() : 0.0;
            }
            // Both values exist for polyline paths alone; in a path made of edges these two slots
            // stay unset.
            path[2].v = std::int64_t{bulges};
            path[3].v = closed;
        }
        path[1].v = std::move(*edges);
        std::uint32_t nb = d.BL();
        // The count is in the data stream but the handles it announces are in the handle stream,
        // so it is the room left there that bounds it.
        if (nb > s.hdl->remaining()) {
            d.fail();
            return;
        }
        Items objects(nb, 1, s.memory);
        for (Value& o : objects.values) o.v = s.ref();
        path[4].v = std::move(objects);
    }
    f[at].v = std::move(paths);
    f[at + 1].v = std::int64_t{derived};
}

// ---- Encoders of the hand-written layouts --------------------------------------------------

bool zero_bits(double d) {
    std::uint64_t u;
    std::memcpy(&u, &d, 8);
    // The bits are compared and not the value: -0.0 equals 0.0 as a number but has its sign bit
    // set, so it does not count as zero here and is written out in full, sign included.
    return u == 0;
}
// Bitwise equality decides where a default may stand for a value. It tells -0.0 from 0.0 and finds
// a NaN equal to itself, so what the reader restores from the default is the same pattern that was
// left out.
bool same_bits(double a, double b) { return std::memcmp(&a, &b, 8) == 0; }

void line_points_enc(WStreams& s, const Value* f, std::uint8_t at) {
    BitWriter& d = *s.dat;
    Point3 a = f[at].point(), b = f[at + 1].point();
    // Both Zs must be zero to be left out, as one flag covers the two. A line rising from Z 0 to Z
    // 3 stores the 0 as well.
    bool z_zero = zero_bits(a.z) && zero_bits(b.z);
    d.B(z_zero);
    d.RD(a.x);
    // The second argument is the default that line_points passes when it reads the value back, so
    // the interleaving of start and end must match on both sides.
    d.DD(b.x, a.x);
    d.RD(a.y);
    d.DD(b.y, a.y);
    if (!z_zero) {
        d.RD(a.z);
        d.DD(b.z, a.z);
    }
}

void text_fields_enc(WStreams& s, const Value* f, std::uint8_t at) {
    BitWriter& d = *s.dat;
    Point3 ins = f[at].point();
    Point3 align = f[at + 1].point();
    double oblique = f[at + 4].real(), rotation = f[at + 5].real();
    // A width that was never set counts as 1.0. Read as a plain number it would have no value to
    // give, and a text of width zero is not the same as one of normal width.
    double width = std::holds_alternative<std::monostate>(f[at + 7].v) ? 1.0 : f[at + 7].real();
    std::int64_t generation = f[at + 9].integer(), halign = f[at + 10].integer(), valign = f[at + 11].integer();
    // A record that never had the flag filled in stores its alignment point when a justification
    // other than 0 asks for it. Where the flag is set, it decides alone.
    bool has_alignment = std::holds_alternative<std::monostate>(f[at + 12].v) ? (halign != 0 || valign != 0)
                                                                              : f[at + 12].integer() != 0;
    // Each bit is set when its value equals the default text_fields would supply. A text at
    // elevation 0 with normal width, no rotation, no oblique angle and no justification gets 0xFF
    // and so stores none of them.
    std::uint8_t df = 0;
    if (zero_bits(ins.z)) df |= 0x01;
    if (!has_alignment) df |= 0x02;
    if (zero_bits(oblique)) df |= 0x04;
    if (zero_bits(rotation)) df |= 0x08;
    if (same_bits(width, 1.0)) df |= 0x10;
    if (generation == 0) df |= 0x20;
    if (halign == 0) df |= 0x40;
    if (valign == 0) df |= 0x80;
    // The flags must go out before any value, since the reader decides by them what follows. The
    // tests below repeat the bits and not the conditions, so that flags and contents cannot
    // differ.
    d.RC(df);
    if (!(df & 0x01)) d.RD(ins.z);
    d.P2RD(ins);
    if (!(df & 0x02)) {
        d.DD(align.x, ins.x);
        d.DD(align.y, ins.y);
    }
    // An extrusion that was never set is written as the Z axis, the direction the DXF writers also
    // take as the normal one.
    d.BE(std::holds_alternative<Point3>(f[at + 2].v) ? f[at + 2].point() : Point3{0, 0, 1});
    d.BT(f[at + 3].real());
    if (!(df & 0x04)) d.RD(oblique);
    if (!(df & 0x08)) d.RD(rotation);
    d.RD(f[at + 6].real());
    if (!(df & 0x10)) d.RD(width);
    s.text(f[at + 8].text());
    // The cast keeps the low 16 bits, which text_fields turns back into a signed number: -1 goes
    // out as 0xFFFF and returns as -1.
    if (!(df & 0x20)) d.BS(static_cast<std::uint16_t>(generation));
    if (!(df & 0x40)) d.BS(static_cast<std::uint16_t>(halign));
    if (!(df & 0x80)) d.BS(static_cast<std::uint16_t>(valign));
}

void insert_scale_enc(WStreams& s, const Value* f, std::uint8_t at) {
    BitWriter& d = *s.dat;
    Point3 sc = std::holds_alternative<Point3>(f[at].v) ? f[at].point() : Point3{1, 1, 1};
    // The order of the tests matters, as (1, 1, 1) would satisfy all three. Going from the
    // shortest form down, (1, 1, 1) stores nothing, (1, 2, 1) stores Y and Z, (2, 2, 2) stores one
    // value, and (2, 3, 1) stores all three.
    if (same_bits(sc.x, 1.0) && same_bits(sc.y, 1.0) && same_bits(sc.z, 1.0)) {
        d.BB(3);
    } else if (same_bits(sc.x, 1.0)) {
        d.BB(1);
        d.DD(sc.y, 1.0);
        d.DD(sc.z, 1.0);
    } else if (same_bits(sc.x, sc.y) && same_bits(sc.x, sc.z)) {
        d.BB(2);
        d.RD(sc.x);
    } else {
        d.BB(0);
        d.RD(sc.x);
        d.DD(sc.y, sc.x);
        d.DD(sc.z, sc.x);
    }
}

void vertex_widths_enc(WStreams& s, const Value* f, std::uint8_t at) {
    BitWriter& d = *s.dat;
    double start = f[at].real(), end = f[at + 1].real();
    // The negative form is used for positive widths only. Zero cannot be marked this way, because
    // -0.0 is not below zero and vertex_widths would go on to read an end width; two zero widths
    // are therefore written as two values.
    if (start > 0 && same_bits(start, end)) {
        d.BD(-start);
    } else {
        d.BD(start);
        d.BD(end);
    }
}

void face_corners_enc(WStreams& s, const Value* f, std::uint8_t at) {
    BitWriter& d = *s.dat;
    Point3 p[4];
    for (int i = 0; i < 4; ++i) p[i] = f[at + i].point();
    std::int64_t flags = f[at + 4].integer();
    // Only the first corner decides the flag, matching face_corners. The Z values of the other
    // corners go through P3DD and may differ from it.
    bool z_zero = zero_bits(p[0].z);
    d.B(flags == 0);
    d.B(z_zero);
    d.RD(p[0].x);
    d.RD(p[0].y);
    if (!z_zero) d.RD(p[0].z);
    for (int i = 1; i < 4; ++i) d.P3DD(p[i], p[i - 1]);
    if (flags != 0) d.BS(static_cast<std::uint16_t>(flags));
}

void lw_points_enc(WStreams& s, const Value* f, std::uint8_t at) {
    BitWriter& d = *s.dat;
    // The count has already been written as a field of its own, so exactly that many points must
    // follow, whatever the list holds.
    std::int64_t n = s.field("num_points").integer();
    const Items& pts = f[at].items();
    Point3 prev;
    for (std::int64_t i = 0; i < n; ++i) {
        auto k = static_cast<std::size_t>(i);
        // Points missing from the list go out as the origin and surplus ones are left out. Either
        // way the bulges, ids and widths that follow stay where the reader looks for them.
        Point3 p = k < pts.size() ? pts[k][0].point() : Point3{};
        if (i == 0) {
            d.P2RD(p);
        } else {
            d.DD(p.x, prev.x);
            d.DD(p.y, prev.y);
        }
        // The default for the next point is the point as written, a filled-in origin included,
        // because that is what lw_points will have decoded.
        prev = p;
    }
}

void hatch_paths_enc(WStreams& s, const Value* f, std::uint8_t at) {
    BitWriter& d = *s.dat;
    const Items& paths = f[at].items();
    d.BL(static_cast<std::uint32_t>(paths.size()));
    for (auto path : paths) {
        std::int64_t flag = path[0].integer();
        d.BL(static_cast<std::uint32_t>(flag));
        const Items& edges = path[1].items();
        // The layout follows bit 2 of the flag that was just written, so the flag and the shape of
        // the items in path[1] have to agree: nine values for an edge, two for a polyline vertex.
        if (!(flag & 2)) {
            d.BL(static_cast<std::uint32_t>(edges.size()));
            for (auto e : edges) {
                std::int64_t type = e[0].integer();
                d.RC(static_cast<std::uint8_t>(type));
                switch (type) {
                    case 1:
                        d.P2RD(e[1].point());
                        d.P2RD(e[2].point());
                        break;
                    case 2:
                        d.P2RD(e[1].point());
                        d.BD(e[2].real());
                        d.BD(e[3].real());
                        d.BD(e[4].real());
                        d.B(e[5].integer() != 0);
                        break;
                    case 3:
                        d.P2RD(e[1].point());
                        d.P2RD(e[2].point());
                        d.BD(e[3].real());
                        d.BD(e[4].real());
                        d.BD(e[5].real());
                        d.B(e[6].integer() != 0);
                        break;
                    default: {
                        bool rational = e[2].integer() != 0;
                        const Items& knots = e[4].items();
                        const Items& control = e[5].items();
                        const Items& fit = e[6].items();
                        d.BL(static_cast<std::uint32_t>(e[1].integer()));
                        d.B(rational);
                        d.B(e[3].integer() != 0);
                        // The two counts go out together before the contents, as hatch_paths sizes
                        // both lists before it reads either.
                        d.BL(static_cast<std::uint32_t>(knots.size()));
                        d.BL(static_cast<std::uint32_t>(control.size()));
                        for (auto k : knots) d.BD(k[0].real());
                        for (auto c : control) {
                            d.P2RD(c[0].point());
                            // A rational edge must have one weight for each control point. One
                            // that was never set goes out as 1.0, the neutral weight, so that the
                            // number of values still matches the count.
                            if (rational) d.BD(c.size() > 1 && !std::holds_alternative<std::monostate>(c[1].v) ? c[1].real() : 1.0);
                        }
                        if (s.release >= Release::AC1024) {
                            d.BL(static_cast<std::uint32_t>(fit.size()));
                            // The tangents are tied to the fit points: with none, the reader
                            // expects the count of zero and nothing more.
                            if (!fit.empty()) {
                                for (auto q : fit) d.P2RD(q[0].point());
                                d.P2RD(e[7].point());
                                d.P2RD(e[8].point());
                            }
                        }
                        break;
                    }
                }
            }
        } else {
            bool bulges = path[2].integer() != 0;
            d.B(bulges);
            d.B(path[3].integer() != 0);
            d.BL(static_cast<std::uint32_t>(edges.size()));
            for (auto v : edges) {
                d.P2RD(v[0].point());
                if (bulges) d.BD(v[1].real());
            }
        }
        const Items& objects = path[4].items();
        // The count goes into the data stream and the handles go through s.ref, in the same order
        // in which hatch_paths takes them back.
        d.BL(static_cast<std::uint32_t>(objects.size()));
        for (auto o : objects) s.ref(o[0]);
    }
}

// The text style, left out when it is the standard one.
void style_group(DxfOut& w, std::uint64_t style) {
    std::string_view name = w.name_of(style);
    // A handle that leads to no name is treated like the standard style. text_in and mtext_in put
    // "Standard" back when group 7 is missing, so the group can be omitted without losing the
    // style.
    if (name.empty() || brivok_base::ascii::iequals(name, "STANDARD"))
        return;
    w.tag(7, name);
}

// The fields of the kinds most drawings hold many of, numbered for the hand-written writers and
// parsers below (`FieldSlots`): each record of these kinds would otherwise look a dozen and more
// fields up by name, when writing DXF and when reading it.
// TEXT, ATTRIB and ATTDEF share the AcDbText groups.
enum TextField : std::uint8_t {
    // The enumerators are positions in the name list below, so the two must keep the same order:
    // tHeight is 2 and "height" is the third name. tCount stays last, as it gives the number of
    // names.
    tInsertion, tThickness, tHeight, tText, tRotation, tWidth, tOblique, tGeneration, tHalign, tValign,
    tAlignment, tHasAlignment, tExtrusion, tStyle, tCount
};
constexpr FieldSlots<tCount>::Names text_field_names{"insertion", "thickness", "height",   "text",   "rotation",
                                                "width",     "oblique",   "generation", "halign", "valign",
                                                "alignment", "has_alignment", "extrusion", "style"};

// These are the fields an attribute has beyond its text; the text ones are looked up through
// TextField. "valign" is in both lists because attrib_dxf writes it itself, in a group of its own.
enum AttribField : std::uint8_t {
    aLockPosition, aTag, aPrompt, aFlags, aFieldLength, aVersion, aVersion2, aAttribType, aValign, aCount
};
constexpr FieldSlots<aCount>::Names attrib_field_names{"lock_position", "tag",     "prompt",   "flags",
                                                       "field_length",  "version", "version2", "attrib_type",
                                                       "valign"};

enum InsertField : std::uint8_t {
    iHasAttribs, iBlock, iInsertion, iScale, iRotation, iColumns, iRows, iColumnSpacing, iRowSpacing, iExtrusion,
    iCount
};
constexpr FieldSlots<iCount>::Names insert_field_names{"has_attribs", "block",   "insertion",      "scale",
                                                       "rotation",    "columns", "rows",           "column_spacing",
                                                       "row_spacing", "extrusion"};

enum LwpolylineField : std::uint8_t {
    lFlags, lConstWidth, lElevation, lThickness, lExtrusion, lNumPoints, lNumBulges, lNumWidths, lNumIds,
    lPoints, lBulges, lWidths, lIds, lCount
};
constexpr FieldSlots<lCount>::Names lwpolyline_field_names{"flags",      "const_width", "elevation",
                                                           "thickness",  "extrusion",   "num_points",
                                                           "num_bulges", "num_widths",  "num_ids",
                                                           "points",     "bulges",      "widths",
                                                           "ids"};

enum MtextField : std::uint8_t {
    mInsertion, mExtrusion, mXDir, mRectWidth, mRectHeight, mTextHeight, mAttachment, mDirection, mExtWidth,
    mExtHeight, mText, mLinespaceStyle, mLinespaceFactor, mUnknown, mBgFlags, mBgColor, mBgScale,
    mBgTransparency, mNotAnnotative, mStyle, mCount
};
constexpr FieldSlots<mCount>::Names mtext_field_names{
    "insertion",  "extrusion", "x_dir",           "rect_width",       "rect_height", "text_height", "attachment",
    "direction",  "ext_width", "ext_height",      "text",             "linespace_style", "linespace_factor",
    "unknown",    "bg_flags",  "bg_color",        "bg_scale",         "bg_transparency", "not_annotative", "style"};

enum DimensionField : std::uint8_t {
    // One list serves all kinds of dimension, though no kind has every field in it. dimension_in
    // therefore uses set_if_present for those that depend on the kind, and dimension_dxf reads
    // them only in the branch of a kind that has them.
    dVersion, dBlock, dP10, dTextMidpoint, dElevation, dFlags1, dFlags2, dUserText, dAttachment, dLinespaceStyle,
    dLinespaceFactor, dMeasurement, dTextRotation, dHorizDir, dExtrusion, dInsScale, dInsRotation, dUnknown,
    dFlipArrow1, dFlipArrow2, dDimstyle, dCloneInsPt, dP13, dP14, dP15, dP16, dDimRotation, dExtRotation,
    dLeaderLength, dCount
};
constexpr FieldSlots<dCount>::Names dimension_field_names{
    "version",     "block",         "p10",          "text_midpoint", "elevation",    "flags1",
    "flags2",      "user_text",     "attachment",   "linespace_style", "linespace_factor", "measurement",
    "text_rotation", "horiz_dir",   "extrusion",    "ins_scale",     "ins_rotation", "unknown",
    "flip_arrow1", "flip_arrow2",   "dimstyle",     "clone_ins_pt",  "p13",          "p14",
    "p15",         "p16",           "dim_rotation", "ext_rotation",  "leader_length"};

enum HatchField : std::uint8_t {
    hElevation, hExtrusion, hPattern, hSolid, hAssociative, hDerived, hStyle, hPatternType, hAngle, hScale,
    hDouble, hNumLines, hPixelSize, hNumSeeds, hGradient, hReserved, hGradientAngle, hGradientShift,
    hSingleColor, hTint, hNumColors, hGradientName, hPaths, hLines, hSeeds, hColors, hCount
};
constexpr FieldSlots<hCount>::Names hatch_field_names{
    "elevation", "extrusion", "pattern", "solid", "associative", "derived", "style", "pattern_type", "angle",
    "scale", "double", "num_lines", "pixel_size", "num_seeds", "gradient", "reserved", "gradient_angle",
    "gradient_shift", "single_color", "tint", "num_colors", "gradient_name", "paths", "lines", "seeds",
    "colors"};

// A record's field by its slot in `FieldSlots`: as `fv` finds it by name.
const Value& field_of(const Record& r, FieldSlot f) { return fv_at(r, f.slot); }

void text_groups(DxfOut& w, const Record& r, bool second_subclass) {
    // The table is thread_local, so threads writing at the same time do not share it. It is asked
    // with the record's schema on each call because records of three kinds pass through here in
    // turn.
    thread_local FieldSlots<tCount> slots;
    const auto fs = slots.of(r.schema, text_field_names);
    w.tag(100, "AcDbText");
    // A group whose value is the DXF default is left out, here and for the angles below. text_in
    // supplies the same default when the group is missing, so nothing is lost.
    if (double t = field_of(r, fs[tThickness]).real()) w.real(39, t);
    w.point(10, field_of(r, fs[tInsertion]).point());
    w.real(40, field_of(r, fs[tHeight]).real());
    // A value's control characters and carets stand as caret escapes in DXF, as characters in DWG.
    w.caret_text(1, field_of(r, fs[tText]).text());
    // The record holds angles in radians and DXF in degrees: a rotation of pi / 2 goes out as 90.
    // text_in converts back.
    if (double a = field_of(r, fs[tRotation]).real()) w.real(50, rad_to_deg(a));
    // A width within 1e-12 of 1 counts as 1, so a value that rounding moved by 1e-13 does not
    // produce a group.
    if (double x = field_of(r, fs[tWidth]).real(); std::abs(x - 1.0) > 1e-12) w.real(41, x);
    if (double o = field_of(r, fs[tOblique]).real()) w.real(51, rad_to_deg(o));
    style_group(w, field_of(r, fs[tStyle]).handle());
    if (auto g = field_of(r, fs[tGeneration]).integer()) w.tag(71, g);
    auto halign = field_of(r, fs[tHalign]).integer(), valign = field_of(r, fs[tValign]).integer();
    if (halign) w.tag(72, halign);
    // The alignment point means something only when the text is justified, so it is written when
    // either justification differs from 0. This looks at the justification and not at
    // has_alignment.
    if (halign || valign) w.point(11, field_of(r, fs[tAlignment]).point());
    if (field_of(r, fs[tExtrusion]).point() != Point3{0, 0, 1}) w.point(210, field_of(r, fs[tExtrusion]).point());
    // TEXT repeats its subclass marker and puts the vertical justification after it as group 73.
    // attrib_dxf passes false, since 73 is the field length of an attribute and its justification
    // goes out as 74.
    if (second_subclass) {
        w.tag(100, "AcDbText");
        if (auto v = field_of(r, fs[tValign]).integer()) w.tag(73, v);
    }
}

void text_dxf(DxfOut& w, const Record& r) { text_groups(w, r, true); }

void attrib_dxf(DxfOut& w, const Record& r, bool definition) {
    thread_local FieldSlots<aCount> slots;
    const auto fs = slots.of(r.schema, attrib_field_names);
    text_groups(w, r, false);
    w.tag(100, definition ? "AcDbAttributeDefinition" : "AcDbAttribute");
    // This 280 is the version and comes before the tag. A later 280 is the lock flag, so the
    // position of the two around group 2 has to be kept.
    if (w.release() >= Release::AC1024) w.tag(280, field_of(r, fs[aVersion]).integer());
    if (definition) w.caret_text(3, field_of(r, fs[aPrompt]).text());
    w.tag(2, field_of(r, fs[aTag]).text());
    w.tag(70, field_of(r, fs[aFlags]).integer());
    if (auto n = field_of(r, fs[aFieldLength]).integer()) w.tag(73, n);
    if (auto v = field_of(r, fs[aValign]).integer()) w.tag(74, v);
    // The second group 280 has another meaning than the first. attrib_in tells them apart by
    // whether the tag, group 2, has gone by, so this line must stay after it.
    if (w.release() >= Release::AC1021 && field_of(r, fs[aLockPosition]).integer()) w.tag(280, 1);
}

void insert_dxf(DxfOut& w, const Record& r) {
    thread_local FieldSlots<iCount> slots;
    const auto fs = slots.of(r.schema, insert_field_names);
    // Types 7 and 8 share the DXF name INSERT and this writer. Only the program of type 8 has
    // columns, rows and spacings, so the groups for them are limited to it.
    bool minsert = r.type == 8;
    w.tag(100, "AcDbBlockReference");
    if (field_of(r, fs[iHasAttribs]).integer()) w.tag(66, 1);
    w.tag(2, w.name_of(field_of(r, fs[iBlock]).handle()));
    w.point(10, field_of(r, fs[iInsertion]).point());
    Point3 sc = field_of(r, fs[iScale]).point();
    // Each factor is left out on its own when it is 1; a scale of (1, 2, 1) gives group 42 alone.
    // insert_in takes 1 for each one missing.
    if (sc.x != 1.0) w.real(41, sc.x);
    if (sc.y != 1.0) w.real(42, sc.y);
    if (sc.z != 1.0) w.real(43, sc.z);
    if (double a = field_of(r, fs[iRotation]).real()) w.real(50, rad_to_deg(a));
    if (minsert) {
        w.tag(70, field_of(r, fs[iColumns]).integer());
        w.tag(71, field_of(r, fs[iRows]).integer());
        w.real(44, field_of(r, fs[iColumnSpacing]).real());
        w.real(45, field_of(r, fs[iRowSpacing]).real());
    }
    if (field_of(r, fs[iExtrusion]).point() != Point3{0, 0, 1}) w.point(210, field_of(r, fs[iExtrusion]).point());
}

// POLYLINE: the DWG kind decides the subclass and the flag bits DXF adds.
void polyline_dxf(DxfOut& w, const Record& r) {
    std::int64_t flags = 0;
    switch (r.type) {
        case 15:
            w.tag(100, "AcDb2dPolyline");
            flags = fv(r, "flags").integer();
            break;
        case 16: {
            w.tag(100, "AcDb3dPolyline");
            std::int64_t curve = fv(r, "curve_flags").integer();
            // The DXF flags are built from two DWG bytes: 8 marks the 3D kind, bit 1 says closed,
            // and a curve of 5 or 6 adds 4. A closed polyline with curve 5 gives 8 + 1 + 4 = 13.
            flags = 8 | (fv(r, "closed_flags").integer() & 1) | (curve == 5 || curve == 6 ? 4 : 0);
            break;
        }
        case 29:
            w.tag(100, "AcDbPolyFaceMesh");
            flags = 64;
            break;
        default:
            w.tag(100, "AcDbPolygonMesh");
            // The mesh bit is not part of the stored flags and is added here; polyline_in takes it
            // out again. Stored flags of 1 become 17.
            flags = 16 | (fv(r, "flags").integer() & ~16);
            break;
    }
    w.tag(66, 1);
    w.point(10, {0, 0, fv(r, "elevation").real()});
    if (double t = fv(r, "thickness").real()) w.real(39, t);
    if (flags) w.tag(70, flags);
    if (double s0 = fv(r, "start_width").real()) w.real(40, s0);
    if (double s1 = fv(r, "end_width").real()) w.real(41, s1);
    // Groups 71 and 72 mean different things for the two meshes: the vertex and face counts of a
    // polyface mesh, the M and N counts of a polygon mesh. polyline_in makes the same distinction
    // by type.
    if (r.type == 29) {
        w.tag(71, fv(r, "num_vertices").integer());
        w.tag(72, fv(r, "num_faces").integer());
    } else if (r.type == 30) {
        w.tag(71, fv(r, "m_count").integer());
        w.tag(72, fv(r, "n_count").integer());
        if (auto m = fv(r, "m_density").integer()) w.tag(73, m);
        if (auto n = fv(r, "n_density").integer()) w.tag(74, n);
    }
    if (auto ct = fv(r, "curve_type").integer()) w.tag(75, ct);
    const Value& ext = fv(r, "extrusion");
    // Of the four kinds only the 2D polyline has an extrusion in its program. For the others the
    // value holds no point, so its type is checked before it is compared.
    if (std::holds_alternative<Point3>(ext.v) && ext.point() != Point3{0, 0, 1}) w.point(210, ext.point());
}

void vertex_dxf(DxfOut& w, const Record& r) {
    w.tag(100, "AcDbVertex");
    switch (r.type) {
        case 10: w.tag(100, "AcDb2dVertex"); break;
        case 11: w.tag(100, "AcDb3dPolylineVertex"); break;
        case 12: w.tag(100, "AcDbPolygonMeshVertex"); break;
        case 13: w.tag(100, "AcDbPolyFaceMeshVertex"); break;
        default: w.tag(100, "AcDbFaceRecord"); break;
    }
    // A face record has no position and no flags of its own: it gets a zero point, the fixed flag
    // 128 and up to four vertex numbers in groups 71 to 74. An unused corner is 0 and gives no
    // group.
    if (r.type == 14) {
        w.point(10, {});
        w.tag(70, 128);
        static constexpr const char* corners[] = {"i1", "i2", "i3", "i4"};
        for (int i = 0; i < 4; ++i)
            if (auto v = fv(r, corners[i]).integer()) w.tag(71 + i, v);
        return;
    }
    w.point(10, fv(r, "point").point());
    std::int64_t flags = fv(r, "flags").integer();
    if (r.type == 10) {
        // Widths equal to the polyline's defaults are left to them.
        const Record* p = w.parent();
        double d0 = p ? fv(*p, "start_width").real() : 0, d1 = p ? fv(*p, "end_width").real() : 0;
        double s0 = fv(r, "start_width").real(), s1 = fv(r, "end_width").real();
        // The widths go out as a pair as soon as one of them differs. With a polyline of 0.5 and
        // 0.5, a vertex of 0.5 and 0.2 writes both, while one of 0.5 and 0.5 writes neither.
        // Without a parent the comparison is against 0.
        if (s0 != d0 || s1 != d1) {
            w.real(40, s0);
            w.real(41, s1);
        }
        if (double b = fv(r, "bulge").real()) w.real(42, b);
        if (flags) w.tag(70, flags);
        // The tangent direction counts only while bit 2 of the flags says that there is one; the
        // stored value is otherwise not written.
        if (flags & 2) w.real(50, rad_to_deg(fv(r, "tangent_dir").real()));
        if (auto id = fv(r, "id").integer()) w.tag(91, id);
        return;
    }
    // DXF adds a bit for the kind of vertex, which in DWG is the record's type: 32 for a 3D
    // polyline, 64 for a mesh, 192 for a polyface mesh. vertex_in removes the same bits.
    w.tag(70, r.type == 11 ? (flags | 32) : r.type == 12 ? (flags | 64) : (flags | 192));
}

void lwpolyline_dxf(DxfOut& w, const Record& r) {
    thread_local FieldSlots<lCount> slots;
    const auto fs = slots.of(r.schema, lwpolyline_field_names);
    w.tag(100, "AcDbPolyline");
    const Items& pts = field_of(r, fs[lPoints]).items();
    const Items& bulges = field_of(r, fs[lBulges]).items();
    const Items& widths = field_of(r, fs[lWidths]).items();
    const Items& ids = field_of(r, fs[lIds]).items();
    std::int64_t f = field_of(r, fs[lFlags]).integer();
    w.tag(90, static_cast<std::int64_t>(pts.size()));
    // The two flag layouts differ: bit 512 of the record becomes 1 in DXF and bit 256 becomes 128,
    // so a record with both gives 129. The other bits say which fields are stored and have no
    // place in group 70.
    w.tag(70, (f & 512 ? 1 : 0) | (f & 256 ? 128 : 0));
    // The constant width is always written, as 0 when bit 4 says that none is stored. The
    // elevation and thickness are written only when their bits are set.
    w.real(43, f & 4 ? field_of(r, fs[lConstWidth]).real() : 0.0);
    if (f & 8) w.real(38, field_of(r, fs[lElevation]).real());
    if (f & 2) w.real(39, field_of(r, fs[lThickness]).real());
    for (std::size_t i = 0; i < pts.size(); ++i) {
        w.point2(10, pts[i][0].point());
        // The lists of widths, bulges and ids may be shorter than the list of points, or empty, so
        // each index is checked. A vertex without a value in them simply gets no group.
        if (i < widths.size() && (widths[i][0].real() != 0 || widths[i][1].real() != 0)) {
            w.real(40, widths[i][0].real());
            w.real(41, widths[i][1].real());
        }
        if (i < bulges.size() && bulges[i][0].real() != 0) w.real(42, bulges[i][0].real());
        if (i < ids.size()) w.tag(91, ids[i][0].integer());
    }
    if (f & 1) {
        Point3 e = field_of(r, fs[lExtrusion]).point();
        if (e != Point3{0, 0, 1}) w.point(210, e);
    }
}

// The fit data kept with a spline's control data, while they still belong to its curve.
std::optional<KeptFit> kept_fit_of(const DxfOut& w, const Record& r) {
    const bool unicode = w.release() >= Release::AC1021;
    const std::span<const Eed> eed(r.common.eed.data(), r.common.eed.size());
    // The result is a half-open range of extended data blocks, so equal ends mean that none was
    // found. The names of the applications are looked up by handle through the writer.
    const auto [first, end] = kept_fit_blocks(eed, [&w](std::uint64_t h) { return w.name_of(h); }, unicode);
    if (first == end) return std::nullopt;
    // The digest is taken from the curve as the record has it now. Comparing it with the kept data
    // is how fit points of a curve that has since been changed are told from those that still
    // apply.
    return read_kept_fit(eed.subspan(first, end - first), unicode, curve_digest(r));
}

// The spline groups of SPLINE and HELIX; a helix is never planar.
void spline_groups(DxfOut& w, const Record& r, bool planar) {
    w.tag(100, "AcDbSpline");
    bool fit = fv(r, "scenario").integer() == 2;
    const Items& knots = fv(r, "knots").items();
    const Items& control = fv(r, "control").items();
    const Items& fitpts = fv(r, "fit").items();
    // The flags exist in a record from R2013 on, which is AC1027. For earlier releases they count
    // as 0, so `closed` is false there and a control spline's closing comes from its own field.
    const std::int64_t sf = w.release() >= Release::AC1027 ? fv(r, "spline_flags").integer() : 0;
    const bool closed = (sf & 4) != 0;
    const Point3 t0 = fit ? fv(r, "start_tangent").point() : Point3{}, t1 = fit ? fv(r, "end_tangent").point() : Point3{};
    // A spline kept as its fit data gets the control data a reader rebuilds from them (a closed
    // one or one of another degree keeps its fit data alone).
    std::optional<FitCurve> curve;
    // Three conditions must hold for control data to be rebuilt: the record is kept by fit points,
    // it is not closed, and its degree is 3. curve_of_fit may still give nothing, and `curve` is
    // therefore tested wherever it is used.
    if (fit && !closed && fv(r, "degree").integer() == 3) {
        std::vector<Point3> pts;
        pts.reserve(fitpts.size());
        for (auto p : fitpts) pts.push_back(p[0].point());
        curve = curve_of_fit(pts, t0, t1);
    }
    // A spline kept as its control data may carry its fit data beside them (see `KeptFit`).
    std::optional<KeptFit> kept;
    // Kept fit data belong to SPLINE with control data. A helix passes planar as false and never
    // gets any, in line with helix_in, which keeps none.
    if (!fit && planar && !r.common.eed.empty()) kept = kept_fit_of(w, r);
    std::int64_t flags = planar ? 8 : 0;
    if (!fit) {
        // Bits 1, 2 and 4 stand for closed, periodic and rational. A planar spline that is closed
        // and rational gets 8 + 1 + 4 = 13.
        flags |= (fv(r, "closed").integer() ? 1 : 0) | (fv(r, "periodic").integer() ? 2 : 0) |
                 (fv(r, "rational").integer() ? 4 : 0);
    } else {
        // Real files mark a spline defined by its fit points with 1024 and 32, in every release.
        flags |= 1024 | 32;
    }
    if (closed) flags |= 1;
    w.tag(70, flags);
    w.tag(71, fv(r, "degree").integer());
    // The counts have to match the groups written further down: those of the rebuilt curve if
    // there is one, else the record's own, and for the fit points the kept ones when present.
    w.tag(72, static_cast<std::int64_t>(curve ? curve->knots.size() : knots.size()));
    w.tag(73, static_cast<std::int64_t>(curve ? curve->control.size() : control.size()));
    w.tag(74, static_cast<std::int64_t>(kept ? kept->fit.size() : fitpts.size()));
    if (fit) {
        if (curve) {
            // The record of a fitted spline has no knot or control tolerance, so fixed ones
            // accompany the rebuilt curve. Without a curve there are no knots to apply them to and
            // they are left out.
            w.real(42, 1e-9);
            w.real(43, 1e-10);
        }
        w.real(44, fv(r, "fit_tolerance").real());
        if (t0 != Point3{}) w.point(12, t0);
        if (t1 != Point3{}) w.point(13, t1);
    } else {
        w.real(42, fv(r, "knot_tolerance").real());
        w.real(43, fv(r, "control_tolerance").real());
        if (kept) {
            w.real(44, kept->tolerance);
            if (kept->start_tangent) w.point(12, *kept->start_tangent);
            if (kept->end_tangent) w.point(13, *kept->end_tangent);
        }
    }
    if (curve) {
        for (double k : curve->knots) w.real(40, k);
        for (const Point3& c : curve->control) w.point(10, c);
    } else {
        for (auto k : knots) w.real(40, k[0].real());
        bool weighted = fv(r, "weighted").integer();
        for (auto c : control) {
            w.point(10, c[0].point());
            // The weight follows its point directly, as spline_body_in gives a group 41 to the
            // control point read last.
            if (weighted && c.size() > 1) w.real(41, c[1].real());
        }
    }
    for (auto p : fitpts) w.point(11, p[0].point());
    if (kept)
        for (const Point3& p : kept->fit) w.point(11, p);
}

void spline_dxf(DxfOut& w, const Record& r) { spline_groups(w, r, true); }

void helix_dxf(DxfOut& w, const Record& r) {
    spline_groups(w, r, false);
    // The marker parts two sets of groups that reuse the same codes: 10, 11, 12, 40, 41 and 42 are
    // spline data before it and helix values after it. helix_in relies on it to read each set
    // separately.
    w.tag(100, "AcDbHelix");
    w.tag(90, fv(r, "major_version").integer());
    w.tag(91, fv(r, "maint_version").integer());
    w.point(10, fv(r, "axis_base").point());
    w.point(11, fv(r, "start").point());
    w.point(12, fv(r, "axis_vector").point());
    w.real(40, fv(r, "radius").real());
    w.real(41, fv(r, "turns").real());
    w.real(42, fv(r, "turn_height").real());
    w.tag(290, fv(r, "handedness").integer());
    w.tag(280, fv(r, "constraint").integer());
}

void mtext_dxf(DxfOut& w, const Record& r) {
    thread_local FieldSlots<mCount> slots;
    const auto fs = slots.of(r.schema, mtext_field_names);
    w.tag(100, "AcDbMText");
    w.point(10, field_of(r, fs[mInsertion]).point());
    w.real(40, field_of(r, fs[mTextHeight]).real());
    w.real(41, field_of(r, fs[mRectWidth]).real());
    if (w.release() >= Release::AC1021) w.real(46, field_of(r, fs[mRectHeight]).real());
    w.tag(71, field_of(r, fs[mAttachment]).integer());
    w.tag(72, field_of(r, fs[mDirection]).integer());
    // Long texts go out in pieces of 250 characters: 3 groups, then the last as 1.
    const Text& text = field_of(r, fs[mText]).text();
    std::size_t at = 0;
    // Exactly 250 characters still fit into group 1. A plain text of 600 goes out as 250 and 250
    // in two groups 3 and the last 100 in group 1; an escape at a cut can make a piece shorter.
    while (text.size() - at > 250) {
        // Characters and escapes stay whole.
        const std::size_t n = dxf_piece_length(std::string_view(text).substr(at), 250);
        w.caret_text(3, std::string_view(text).substr(at, n));
        at += n;
    }
    // The drawing undoes the caret escapes of a multiline text: a caret goes escaped too.
    w.caret_text(1, std::string_view(text).substr(at));
    style_group(w, field_of(r, fs[mStyle]).handle());
    if (field_of(r, fs[mExtrusion]).point() != Point3{0, 0, 1}) w.point(210, field_of(r, fs[mExtrusion]).point());
    if (field_of(r, fs[mXDir]).point() != Point3{1, 0, 0}) w.point(11, field_of(r, fs[mXDir]).point());
    w.tag(73, field_of(r, fs[mLinespaceStyle]).integer());
    w.real(44, field_of(r, fs[mLinespaceFactor]).real());
    if (w.release() >= Release::AC1018) {
        std::int64_t bg = field_of(r, fs[mBgFlags]).integer();
        if (bg) {
            w.tag(90, bg);
            std::int64_t color = field_of(r, fs[mBgColor]).integer();
            // The colour goes out as an index, and its true colour is added only when the packed
            // value holds one. mtext_in packs the two back into one value.
            w.tag(63, std::int64_t{cmc_aci(color)});
            if (auto rgb = cmc_rgb(color)) w.tag(421, static_cast<std::int64_t>(*rgb));
            w.real(45, field_of(r, fs[mBgScale]).real());
            w.tag(441, field_of(r, fs[mBgTransparency]).integer());
        }
    }
    if (w.release() >= Release::AC1032 && field_of(r, fs[mNotAnnotative]).integer() != 0) {
        const std::int64_t type = fv(r, "column_type").integer();
        if (type == 1 || type == 2) {
            const bool auto_height = fv(r, "auto_height").integer() != 0;
            const Items& heights = fv(r, "column_heights").items();
            // Columns have heights of their own only when they are of type 2 and not automatic.
            // The program stores the list under the same two conditions, so in the other cases
            // column_heights has nothing to give.
            const bool free_heights = type == 2 && !auto_height;
            // With free heights the number of columns is the length of the list, so that group 76
            // agrees with the groups 50 below. Otherwise the stored count is used, raised to 1 if
            // it is smaller.
            const std::int64_t count = free_heights ? static_cast<std::int64_t>(heights.size())
                                                    : std::max<std::int64_t>(fv(r, "column_count").integer(), 1);
            w.tag(75, type);
            w.tag(76, count);
            w.tag(78, std::int64_t{fv(r, "flow_reversed").integer() != 0 ? 1 : 0});
            w.tag(79, std::int64_t{auto_height ? 1 : 0});
            w.real(48, fv(r, "column_width").real());
            w.real(49, fv(r, "gutter").real());
            if (free_heights) {
                for (auto h : heights) w.real(50, h[0].real());
            } else {
                // Columns without heights of their own share the text's defined height, repeated
                // for each: three columns with a height of 40 give three groups 50 of 40.
                for (std::int64_t k = 0; k < count; ++k) w.real(50, field_of(r, fs[mRectHeight]).real());
            }
        }
    }
}

// A dimension variable of a leader (DIMSCALE 40, DIMASZ 41): its own override in the "ACAD"
// extended data, else its dimension style's, else none.
std::optional<double> leader_dimvar(const DxfOut& w, const Record& r, std::int16_t code, std::string_view name) {
    const bool unicode = w.release() >= Release::AC1021;
    std::optional<double> found;
    for (std::size_t b = 0; b < r.common.eed.size(); ++b) {
        const Eed& e = r.common.eed.data()[b];
        if (!brivok_base::ascii::iequals(w.name_of(e.app), "ACAD")) continue;
        bool named = false;  // the last item was the 1070 naming the variable
        // An override is a pair of items, the number of the variable followed by its value. A real
        // is taken only if the item right before it named the wanted variable; a later pair for
        // the same variable replaces an earlier one.
        eed_items(e.data, unicode, [&](std::uint8_t c, std::span<const std::uint8_t> v) {
            if (named && c == 40) {
                double d;
                std::memcpy(&d, v.data(), 8);
                if (std::isfinite(d)) found = d;
            }
            // This line must follow the test above, so that `named` speaks of the previous item on
            // the next call. The number is put together with its low byte first: 0x28 and 0x00
            // give 40, the code of DIMSCALE.
            named = c == 70 && static_cast<std::int16_t>(v[0] | v[1] << 8) == code;
        });
    }
    if (found) return found;
    const Record* style = w.find(fv(r, "dimstyle").handle());
    // The handle may lead to nothing or to a record of another kind, whose fields of the same name
    // would mean something else. Both end in no value, and the caller uses its own default.
    if (style == nullptr || style->name != "DIMSTYLE") return std::nullopt;
    const Value& v = fv(*style, name);
    if (!std::holds_alternative<double>(v.v) || !std::isfinite(v.real())) return std::nullopt;
    return v.real();
}

// Where the hook line of a leader starts. A straight leader drawn to its text or tolerance frame
// whose last segment runs more than 15 degrees off the leader's horizontal ends in a hook line one
// arrowhead long, towards the annotation; DXF holds its start among the vertices, DWG leaves it out.
std::optional<Point3> leader_hook_start(const DxfOut& w, const Record& r, const Items& pts) {
    const std::int64_t annot = fv(r, "annot_type").integer();
    if ((annot != 0 && annot != 1) || fv(r, "path_type").integer() != 0 || pts.size() < 2) return std::nullopt;
    const Point3 end = pts[pts.size() - 1][0].point();
    const Point3 prev = pts[pts.size() - 2][0].point();
    Point3 x = fv(r, "x_dir").point();
    double xl = std::hypot(x.x, x.y, x.z);
    // A direction that is zero or not finite cannot be scaled to length 1, so the X axis replaces
    // it. The negated test also catches a NaN, for which a plain comparison would be false.
    if (!(xl > 1e-12) || !std::isfinite(xl)) x = {1, 0, 0}, xl = 1;
    x = {x.x / xl, x.y / xl, x.z / xl};
    const Point3 d{end.x - prev.x, end.y - prev.y, end.z - prev.z};
    const double dl = std::hypot(d.x, d.y, d.z);
    if (!(dl > 1e-12) || !std::isfinite(dl)) return std::nullopt;
    // This is the cosine of the angle between the last segment and the horizontal. The absolute
    // value makes a segment running left count like one running right.
    const double along = std::abs(d.x * x.x + d.y * x.y + d.z * x.z) / dl;
    // The cosine of 15 degrees is about 0.966. A last segment of (10, 1) gives 0.995 and needs no
    // hook line, while one of (1, 1) gives 0.707 and gets one.
    if (along >= std::cos(15.0 * std::numbers::pi / 180.0)) return std::nullopt;
    double scale = leader_dimvar(w, r, 40, "DIMSCALE").value_or(1.0);
    // A scale of 0, a negative one or a NaN falls back to 1 and does not make the arrowhead
    // vanish.
    if (!(scale > 0)) scale = 1.0;
    const double len = leader_dimvar(w, r, 41, "DIMASZ").value_or(0.18) * scale;
    if (!(len > 0) || !std::isfinite(len)) return std::nullopt;
    // The hook line runs against the horizontal direction unless the flag says it runs along it.
    const double side = fv(r, "hook_on_x").integer() != 0 ? len : -len;
    // With the end at (10, 5), a horizontal of (1, 0, 0) and a length of 0.18, the start is (9.82,
    // 5) when hook_on_x is 0 and (10.18, 5) when it is set.
    return Point3{end.x + side * x.x, end.y + side * x.y, end.z + side * x.z};
}

void leader_dxf(DxfOut& w, const Record& r) {
    w.tag(100, "AcDbLeader");
    std::string_view style = w.name_of(fv(r, "dimstyle").handle());
    if (!style.empty()) w.tag(3, style);
    w.tag(71, fv(r, "arrowhead_on").integer());
    w.tag(72, fv(r, "path_type").integer());
    if (auto a = fv(r, "annot_type").integer(); a != 3) w.tag(73, a);  // 3: no annotation
    w.tag(74, fv(r, "hook_on_x").integer());
    const Items& pts = fv(r, "points").items();
    const std::optional<Point3> hook = leader_hook_start(w, r, pts);
    if (hook) w.tag(75, 1);
    if (w.release() <= Release::AC1021) {
        w.real(40, fv(r, "box_height").real());
        w.real(41, fv(r, "box_width").real());
    }
    // The hook start counts as a vertex, so a leader of three points with a hook line announces
    // four.
    w.tag(76, static_cast<std::int64_t>(pts.size() + (hook ? 1 : 0)));
    for (std::size_t i = 0; i < pts.size(); ++i) {
        // The added vertex goes directly before the last one: the hook line runs from it to the
        // leader's end.
        if (hook && i + 1 == pts.size()) w.point(10, *hook);
        w.point(10, pts[i][0].point());
    }
    w.ref(340, fv(r, "annotation").handle());
    if (fv(r, "extrusion").point() != Point3{0, 0, 1}) w.point(210, fv(r, "extrusion").point());
    if (fv(r, "x_dir").point() != Point3{1, 0, 0}) w.point(211, fv(r, "x_dir").point());
    if (fv(r, "block_offset").point() != Point3{}) w.point(212, fv(r, "block_offset").point());
    if (fv(r, "endpoint_proj").point() != Point3{}) w.point(213, fv(r, "endpoint_proj").point());
}

void mline_dxf(DxfOut& w, const Record& r) {
    w.tag(100, "AcDbMline");
    w.tag(2, w.name_of(fv(r, "style").handle()));
    // The style is written both by name and by handle. mline_in prefers the handle and uses the
    // name only when group 340 is missing or 0.
    w.ref(340, fv(r, "style").handle());
    w.real(40, fv(r, "scale").real());
    w.tag(70, fv(r, "justification").integer());
    w.tag(71, fv(r, "flags").integer());
    const Items& vs = fv(r, "vertices").items();
    w.tag(72, static_cast<std::int64_t>(vs.size()));
    w.tag(73, fv(r, "num_lines").integer());
    w.point(10, fv(r, "base").point());
    w.point(210, fv(r, "extrusion").point());
    for (auto v : vs) {
        w.point(11, v[0].point());
        w.point(12, v[1].point());
        w.point(13, v[2].point());
        // The inner positions follow the program of MLINE: a line is [0] number of parameters, [1]
        // parameters, [2] number of fills, [3] fills. The counts written are the sizes of the
        // lists and not the stored numbers.
        for (auto l : v[3].items()) {
            const Items& params = l[1].items();
            w.tag(74, static_cast<std::int64_t>(params.size()));
            for (auto p : params) w.real(41, p[0].real());
            const Items& fills = l[3].items();
            w.tag(75, static_cast<std::int64_t>(fills.size()));
            for (auto p : fills) w.real(42, p[0].real());
        }
    }
}

// DIMENSION: the DWG type number gives the DXF kind in the 70 flags, and the subclass.
// The AcDbDimension groups every kind shares; `kind` is the DXF kind in the 70 flags.
void dimension_head(DxfOut& w, const Record& r, int kind) {
    thread_local FieldSlots<dCount> slots;
    const auto fs = slots.of(r.schema, dimension_field_names);
    w.tag(100, "AcDbDimension");
    if (w.release() >= Release::AC1024) w.tag(280, field_of(r, fs[dVersion]).integer());
    std::string_view block = w.name_of(field_of(r, fs[dBlock]).handle());
    if (!block.empty()) w.tag(2, block);
    w.point(10, field_of(r, fs[dP10]).point());
    Point3 mid = field_of(r, fs[dTextMidpoint]).point();
    // The midpoint is stored flat and its height separately, so the Z is put in here; dimension_in
    // does the reverse.
    mid.z = field_of(r, fs[dElevation]).real();
    w.point(11, mid);
    std::int64_t f1 = field_of(r, fs[dFlags1]).integer();
    // Bit 1 of flags1 is the inverse of 128 in DXF. For a kind of 0, a flags1 of 11 gives 32 and a
    // flags1 of 10 gives 32 + 128 = 160. Bit 32 is set for every dimension.
    std::int64_t flags = kind | 32 | (f1 & 1 ? 0 : 128);
    // Bit 64 exists for the ordinate dimension alone, the only kind whose program has flags2. With
    // a kind of 6 and bit 1 of flags1 set, the result is 6 + 32 + 64 = 102.
    if (r.type == 20 && (field_of(r, fs[dFlags2]).integer() & 1)) flags |= 64;
    w.tag(70, flags);
    const Text& user = field_of(r, fs[dUserText]).text();
    if (!user.empty()) w.caret_text(1, user);
    w.tag(71, field_of(r, fs[dAttachment]).integer());
    // Style and factor are left out when they are 1, the value dimension_in assumes for a missing
    // group.
    if (auto ls = field_of(r, fs[dLinespaceStyle]).integer(); ls != 1) w.tag(72, ls);
    if (double lf = field_of(r, fs[dLinespaceFactor]).real(); lf != 1.0) w.real(41, lf);
    w.real(42, field_of(r, fs[dMeasurement]).real());
    if (double a = field_of(r, fs[dTextRotation]).real()) w.real(53, rad_to_deg(a));
    if (double h = field_of(r, fs[dHorizDir]).real()) w.real(51, rad_to_deg(h));
    if (field_of(r, fs[dExtrusion]).point() != Point3{0, 0, 1}) w.point(210, field_of(r, fs[dExtrusion]).point());
    w.tag(3, w.name_of(field_of(r, fs[dDimstyle]).handle()));
}

// An arc length dimension: the arc's ends, centre and the angles it spans.
void arc_dimension_dxf(DxfOut& w, const Record& r) {
    dimension_head(w, r, 5);
    // Groups 40, 41, 70 and 71 below also occur in the shared part with other meanings. The marker
    // has to stand between the two, as arc_dimension_in reads these values from the groups after
    // it.
    w.tag(100, "AcDbArcDimension");
    w.point(13, fv(r, "p13").point());
    w.point(14, fv(r, "p14").point());
    w.point(15, fv(r, "p15").point());
    w.tag(70, fv(r, "partial").integer());
    w.real(40, fv(r, "arc_start").real());
    w.real(41, fv(r, "arc_end").real());
    w.tag(71, fv(r, "has_leader").integer());
    w.point(16, fv(r, "p16").point());
    w.point(17, fv(r, "p17").point());
}

// A jogged radius dimension of a large arc.
void large_radial_dxf(DxfOut& w, const Record& r) {
    dimension_head(w, r, 4);
    w.tag(100, "AcDbRadialDimensionLarge");
    w.point(13, fv(r, "p13").point());
    w.point(14, fv(r, "p14").point());
    w.point(15, fv(r, "p15").point());
    w.real(40, fv(r, "leader_length").real());
    w.real(50, rad_to_deg(fv(r, "jog_angle").real()));
}

void dimension_dxf(DxfOut& w, const Record& r) {
    thread_local FieldSlots<dCount> slots;
    const auto fs = slots.of(r.schema, dimension_field_names);
    static constexpr int kinds[] = {6, 0, 1, 5, 2, 4, 3};  // types 20 .. 26
    // The index is the type less 20, so type 21 takes the second entry and has kind 0, and type 26
    // takes the last and has kind 3. The table is only as long as the types from 20 to 26.
    dimension_head(w, r, kinds[r.type - 20]);
    switch (r.type) {
        case 20:
            w.tag(100, "AcDbOrdinateDimension");
            w.point(13, field_of(r, fs[dP13]).point());
            w.point(14, field_of(r, fs[dP14]).point());
            break;
        case 21:
        case 22:
            w.tag(100, "AcDbAlignedDimension");
            if (field_of(r, fs[dCloneInsPt]).point() != Point3{}) w.point(12, field_of(r, fs[dCloneInsPt]).point());
            w.point(13, field_of(r, fs[dP13]).point());
            w.point(14, field_of(r, fs[dP14]).point());
            // Types 21 and 22 share their groups, but only the rotated dimension has a rotation of
            // its own. Its second marker comes after the groups, with nothing behind it.
            if (r.type == 21) w.real(50, rad_to_deg(field_of(r, fs[dDimRotation]).real()));
            if (double e = field_of(r, fs[dExtRotation]).real()) w.real(52, rad_to_deg(e));
            if (r.type == 21) w.tag(100, "AcDbRotatedDimension");
            break;
        case 23:
            w.tag(100, "AcDb3PointAngularDimension");
            w.point(13, field_of(r, fs[dP13]).point());
            w.point(14, field_of(r, fs[dP14]).point());
            w.point(15, field_of(r, fs[dP15]).point());
            break;
        case 24:
            w.tag(100, "AcDb2LineAngularDimension");
            w.point(13, field_of(r, fs[dP13]).point());
            w.point(14, field_of(r, fs[dP14]).point());
            w.point(15, field_of(r, fs[dP15]).point());
            w.point(16, field_of(r, fs[dP16]).point());
            break;
        default:
            w.tag(100, r.type == 25 ? "AcDbRadialDimension" : "AcDbDiametricDimension");
            w.point(15, field_of(r, fs[dP15]).point());
            w.real(40, field_of(r, fs[dLeaderLength]).real());
            break;
    }
}

// The method bytes of a gradient colour's packed value, with 0xC2 by true colour and 0xC3 by index.
constexpr std::uint32_t kColorByLayer = 0xC0000000u, kColorByBlock = 0xC1000000u;

void hatch_dxf(DxfOut& w, const Record& r) {
    thread_local FieldSlots<hCount> slots;
    const auto fs = slots.of(r.schema, hatch_field_names);
    w.tag(100, "AcDbHatch");
    // Group 10 of a hatch is no position: X and Y are zero and the Z carries the elevation, which
    // hatch_in takes back from there. Later groups 10 are vertices or seeds.
    w.point(10, {0, 0, field_of(r, fs[hElevation]).real()});
    w.point(210, field_of(r, fs[hExtrusion]).point());
    w.tag(2, field_of(r, fs[hPattern]).text());
    bool solid = field_of(r, fs[hSolid]).integer();
    w.tag(70, std::int64_t{solid});
    w.tag(71, field_of(r, fs[hAssociative]).integer());
    const Items& paths = field_of(r, fs[hPaths]).items();
    w.tag(91, static_cast<std::int64_t>(paths.size()));
    for (auto p : paths) {
        std::int64_t flag = p[0].integer();
        w.tag(92, flag);
        const Items& edges = p[1].items();
        // The layout depends on bit 2 exactly as in hatch_paths. Group 72 is the bulge flag in a
        // polyline path and the edge type in the other branch.
        if (flag & 2) {
            bool bulges = p[2].integer();
            w.tag(72, std::int64_t{bulges});
            w.tag(73, p[3].integer());
            w.tag(93, static_cast<std::int64_t>(edges.size()));
            for (auto v : edges) {
                w.point2(10, v[0].point());
                if (bulges) w.real(42, v[1].real());
            }
        } else {
            w.tag(93, static_cast<std::int64_t>(edges.size()));
            for (auto e : edges) {
                std::int64_t type = e[0].integer();
                w.tag(72, type);
                switch (type) {
                    case 1:
                        w.point2(10, e[1].point());
                        w.point2(11, e[2].point());
                        break;
                    case 2:
                        w.point2(10, e[1].point());
                        w.real(40, e[2].real());
                        w.real(50, rad_to_deg(e[3].real()));
                        w.real(51, rad_to_deg(e[4].real()));
                        w.tag(73, e[5].integer());
                        break;
                    case 3:
                        w.point2(10, e[1].point());
                        w.point2(11, e[2].point());
                        w.real(40, e[3].real());
                        w.real(50, rad_to_deg(e[4].real()));
                        w.real(51, rad_to_deg(e[5].real()));
                        w.tag(73, e[6].integer());
                        break;
                    default: {
                        w.tag(94, e[1].integer());
                        w.tag(73, e[2].integer());
                        w.tag(74, e[3].integer());
                        const Items& knots = e[4].items();
                        const Items& control = e[5].items();
                        const Items& fit = e[6].items();
                        w.tag(95, static_cast<std::int64_t>(knots.size()));
                        w.tag(96, static_cast<std::int64_t>(control.size()));
                        for (auto k : knots) w.real(40, k[0].real());
                        for (auto c : control) {
                            w.point2(10, c[0].point());
                            if (c.size() > 1) w.real(42, c[1].real());
                        }
                        if (w.release() >= Release::AC1024) {
                            w.tag(97, static_cast<std::int64_t>(fit.size()));
                            for (auto q : fit) w.point2(11, q[0].point());
                            if (!fit.empty()) {
                                w.point2(12, e[7].point());
                                w.point2(13, e[8].point());
                            }
                        }
                        break;
                    }
                }
            }
        }
        const Items& objs = p[4].items();
        std::int64_t n = 0;
        // The count covers only the objects that are part of the output, so it can be lower than
        // the size of the list when boundary objects were left out.
        for (auto o : objs) n += w.written(o[0].handle()) ? 1 : 0;
        w.tag(97, n);
        for (auto o : objs) w.ref(330, o[0].handle());
    }
    w.tag(75, field_of(r, fs[hStyle]).integer());
    w.tag(76, field_of(r, fs[hPatternType]).integer());
    if (!solid) {
        w.real(52, rad_to_deg(field_of(r, fs[hAngle]).real()));
        w.real(41, field_of(r, fs[hScale]).real());
        w.tag(77, field_of(r, fs[hDouble]).integer());
        const Items& lines = field_of(r, fs[hLines]).items();
        w.tag(78, static_cast<std::int64_t>(lines.size()));
        for (auto l : lines) {
            w.real(53, rad_to_deg(l[0].real()));
            // The base point goes to 43 and 44 and the offset to 45 and 46, each coordinate in a
            // group of its own. l[3] is skipped, as it is the stored number of dashes and the list
            // gives its own size.
            w.real(43, l[1].point().x);
            w.real(44, l[1].point().y);
            w.real(45, l[2].point().x);
            w.real(46, l[2].point().y);
            const Items& dashes = l[4].items();
            w.tag(79, static_cast<std::int64_t>(dashes.size()));
            for (auto d : dashes) w.real(49, d[0].real());
        }
    }
    // The pixel size is in the record only when one of the paths is derived, so the group depends
    // on that same field.
    if (field_of(r, fs[hDerived]).integer()) w.real(47, field_of(r, fs[hPixelSize]).real());
    const Items& seeds = field_of(r, fs[hSeeds]).items();
    w.tag(98, static_cast<std::int64_t>(seeds.size()));
    for (auto s : seeds) w.point2(10, s[0].point());
    // The gradient fields exist from R2004 on, and the block is written only for a hatch that has
    // a gradient. A colour's value, its index and, where there is one, its true colour go out
    // together for each stop.
    if (w.release() >= Release::AC1018 && field_of(r, fs[hGradient]).integer()) {
        w.tag(450, field_of(r, fs[hGradient]).integer());
        w.tag(451, 0);
        w.real(460, field_of(r, fs[hGradientAngle]).real());
        w.real(461, field_of(r, fs[hGradientShift]).real());
        w.tag(452, field_of(r, fs[hSingleColor]).integer());
        w.real(462, field_of(r, fs[hTint]).real());
        const Items& colors = field_of(r, fs[hColors]).items();
        w.tag(453, static_cast<std::int64_t>(colors.size()));
        for (auto c : colors) {
            w.real(463, c[0].real());
            w.tag(63, c[1].integer());
            // By layer, by block or by index: the index says it all.
            const auto method = static_cast<std::uint32_t>(c[2].integer()) & 0xFF000000u;
            if (method != kColorByLayer && method != kColorByBlock && method != 0xC3000000u) w.tag(421, c[2].integer() & 0xFFFFFF);
        }
        w.tag(470, field_of(r, fs[hGradientName]).text());
    }
}

void viewport_dxf(DxfOut& w, const Record& r) {
    w.tag(100, "AcDbViewport");
    w.point(10, fv(r, "center").point());
    w.real(40, fv(r, "width").real());
    w.real(41, fv(r, "height").real());
    std::int64_t status = fv(r, "status").integer();
    w.tag(68, status & 0x20000 ? 0 : w.viewport_id());  // 0 when the "off" status bit is set
    w.tag(69, w.viewport_id());
    w.point2(12, fv(r, "view_center").point());
    w.point2(13, fv(r, "snap_base").point());
    w.point2(14, fv(r, "snap_spacing").point());
    w.point2(15, fv(r, "grid_spacing").point());
    w.point(16, fv(r, "direction").point());
    w.point(17, fv(r, "target").point());
    w.real(42, fv(r, "lens_length").real());
    w.real(43, fv(r, "front_clip").real());
    w.real(44, fv(r, "back_clip").real());
    w.real(45, fv(r, "view_height").real());
    w.real(50, rad_to_deg(fv(r, "snap_angle").real()));
    w.real(51, rad_to_deg(fv(r, "twist").real()));
    w.tag(72, fv(r, "circle_zoom").integer());
    // The frozen layers are one group for each handle, without a count; viewport_in collects the
    // groups 331 and counts them itself.
    for (auto h : fv(r, "frozen").items()) w.ref(331, h[0].handle());
    w.tag(90, status);
    w.ref(340, fv(r, "clip_boundary").handle());
    w.tag(1, fv(r, "style_sheet").text());
    w.tag(281, fv(r, "render_mode").integer());
    w.tag(71, fv(r, "ucs_per_viewport").integer());
    w.tag(74, fv(r, "ucs_at_origin").integer());
    w.point(110, fv(r, "ucs_origin").point());
    w.point(111, fv(r, "ucs_x").point());
    w.point(112, fv(r, "ucs_y").point());
    w.ref(345, fv(r, "named_ucs").handle());
    w.ref(346, fv(r, "base_ucs").handle());
    w.tag(79, fv(r, "ucs_ortho_type").integer());
    w.real(146, fv(r, "ucs_elevation").real());
    if (w.release() >= Release::AC1018) w.tag(170, fv(r, "shade_plot_mode").integer());
    if (w.release() >= Release::AC1021) {
        w.tag(61, fv(r, "grid_major").integer());
        w.ref(332, fv(r, "background").handle());
        w.ref(333, fv(r, "shade_plot").handle());
        w.ref(348, fv(r, "visual_style").handle());
        lighting_groups(w, r);
    }
}

void image_dxf(DxfOut& w, const Record& r) {
    // IMAGE and WIPEOUT have the same fields and share this writer, so the name of the record
    // decides the marker.
    w.tag(100, r.name == "WIPEOUT" ? "AcDbWipeout" : "AcDbRasterImage");
    w.tag(90, fv(r, "version").integer());
    w.point(10, fv(r, "origin").point());
    w.point(11, fv(r, "u").point());
    w.point(12, fv(r, "v").point());
    w.point2(13, fv(r, "size").point());
    w.ref(340, fv(r, "imagedef").handle());
    w.tag(70, fv(r, "display").integer());
    w.tag(280, fv(r, "clipping").integer());
    w.tag(281, fv(r, "brightness").integer());
    w.tag(282, fv(r, "contrast").integer());
    w.tag(283, fv(r, "fade").integer());
    w.ref(360, fv(r, "reactor").handle());
    std::int64_t type = fv(r, "clip_type").integer();
    w.tag(71, type);
    // Type 1 is a rectangle given by two opposite corners and has a fixed count of 2. Any other
    // type is a polygon with a list of its vertices.
    if (type == 1) {
        w.tag(91, 2);
        w.point2(14, fv(r, "corner1").point());
        w.point2(14, fv(r, "corner2").point());
    } else {
        // DXF repeats the first vertex of a polygonal boundary at its end, also after a last
        // vertex equal to it, which the DXF side then keeps as a vertex of its own.
        const Items& pts = fv(r, "clip").items();
        // A single point or an empty list is not closed. A triangle of three vertices goes out as
        // four, its first one repeated, and the count includes the repetition.
        bool close = pts.size() >= 2;
        w.tag(91, static_cast<std::int64_t>(pts.size() + (close ? 1 : 0)));
        for (auto p : pts) w.point2(14, p[0].point());
        if (close) w.point2(14, pts.front()[0].point());
    }
    if (w.release() >= Release::AC1024) w.tag(290, fv(r, "clip_inverted").integer());
}

void shape_dxf(DxfOut& w, const Record& r) {
    w.tag(100, "AcDbShape");
    if (double t = fv(r, "thickness").real()) w.real(39, t);
    w.point(10, fv(r, "insertion").point());
    w.real(40, fv(r, "size").real());
    // The shape's name lives in its shape file, which is not read: the number stands for it, or
    // the name a shape read from DXF keeps while its number is unknown.
    const std::int64_t number = fv(r, "shape_number").integer();
    std::optional<std::pair<std::size_t, std::string>> kept;
    // A kept name is looked for only when the number is 0, the value shape_in stores for a name it
    // could not turn into a number. With neither, the name written is "0".
    if (number == 0 && !r.common.eed.empty()) kept = w.kept_shape_name(r);
    if (kept) w.tag(2, kept->second);
    else w.tag(2, std::to_string(number));
    if (double a = fv(r, "rotation").real()) w.real(50, rad_to_deg(a));
    if (double x = fv(r, "width").real(); x != 1.0) w.real(41, x);
    if (double o = fv(r, "oblique").real()) w.real(51, rad_to_deg(o));
    if (fv(r, "extrusion").point() != Point3{0, 0, 1}) w.point(210, fv(r, "extrusion").point());
}

void face_dxf(DxfOut& w, const Record& r) {
    w.tag(100, "AcDbFace");
    w.point(10, fv(r, "p1").point());
    w.point(11, fv(r, "p2").point());
    w.point(12, fv(r, "p3").point());
    w.point(13, fv(r, "p4").point());
    if (auto f = fv(r, "invisible_edges").integer()) w.tag(70, f);
}

void solid_dxf(DxfOut& w, const Record& r) {
    w.tag(100, "AcDbTrace");
    // The record holds one elevation for the four flat corners, and DXF wants it as the Z of each
    // point.
    double z = fv(r, "elevation").real();
    for (int i = 0; i < 4; ++i) {
        static constexpr const char* corners[] = {"p1", "p2", "p3", "p4"};
        Point3 p = fv(r, corners[i]).point();
        p.z = z;
        w.point(10 + i, p);
    }
    if (double t = fv(r, "thickness").real()) w.real(39, t);
    if (fv(r, "extrusion").point() != Point3{0, 0, 1}) w.point(210, fv(r, "extrusion").point());
}

// ---- DXF parsers: the groups of each type back into its fields -------------------------------

using brivok_dxf::Tag;
using TagSpan = std::span<const Tag>;

// A text of one group that DXF holds with caret escapes, as characters: most hold no caret.
void set_caret_decoded_text(DxfIn& in, FieldSlot f, int code) {
    std::string made;
    const std::string_view value = in.text_at(code, made);
    // Without a caret there is nothing to decode, and the value goes into the field as it is. Only
    // the other path builds a decoded string first.
    if (value.find('^') == std::string_view::npos) DxfIn::put<Text>(in.field(f), value);
    else in.set(f, caret_decoded(value));
}

void text_in(DxfIn& in, bool attribute) {
    thread_local FieldSlots<tCount> slots;
    const auto f = slots.of(in.schema(), text_field_names);
    Point3 ins = in.point(10);
    in.set(f[tInsertion], ins);
    in.set(f[tThickness], in.real(39));
    in.set(f[tHeight], in.real(40));
    set_caret_decoded_text(in, f[tText], 1);
    in.set(f[tRotation], deg_to_rad(in.real(50)));
    in.set(f[tWidth], in.real(41, 1.0));
    in.set(f[tOblique], deg_to_rad(in.real(51)));
    in.set(f[tGeneration], in.integer(71));
    std::int64_t halign = in.integer(72);
    // The vertical justification is group 74 for an attribute, whose 73 is the field length, and
    // 73 for a plain text. text_groups and attrib_dxf write it the same way.
    std::int64_t valign = attribute ? in.integer(74) : in.integer(73);
    in.set(f[tHalign], halign);
    in.set(f[tValign], valign);
    // A missing alignment point takes the insertion point, which text_fields_enc then stores
    // against an equal default. Its Z always comes from the insertion, because the record has a
    // single elevation for both.
    Point3 align = in.has(11) ? in.point(11) : ins;
    align.z = ins.z;
    in.set(f[tAlignment], align);
    // The flag follows the justification and not the presence of group 11: a text with an
    // alignment point but both justifications 0 is stored without it.
    in.set(f[tHasAlignment], std::int64_t{halign != 0 || valign != 0});
    in.set(f[tExtrusion], in.point(210, {0, 0, 1}));
    std::string made;
    const std::string_view style = in.text_at(7, made);
    // A missing or empty style name becomes "Standard", the name style_group leaves out when it
    // writes.
    in.set_name(f[tStyle], Table::Style, style.empty() ? "Standard" : style, 5);
}

void text_in_plain(DxfIn& in) { text_in(in, false); }

void attrib_in(DxfIn& in, bool definition) {
    thread_local FieldSlots<aCount> slots;
    // A multi-line attribute's embedded text object (101 on) has groups 41, 71, 72 and more of
    // its own, which are not the attribute's width, generation or alignment: the text is read
    // from the groups before it.
    const TagSpan whole = in.tags;
    const auto embedded = std::find_if(whole.begin(), whole.end(), [](const Tag& t) { return t.code == 101; });
    // The parser's view of the groups is narrowed for the call and put back right after. text_in
    // reads from in.tags, and without the restoring line the rest of this function would see the
    // shortened list too.
    in.tags = whole.first(static_cast<std::size_t>(embedded - whole.begin()));
    text_in(in, true);
    in.tags = whole;
    const auto f = slots.of(in.schema(), attrib_field_names);
    TagSpan a = in.after(definition ? "AcDbAttributeDefinition" : "AcDbAttribute");
    // When the subclass marker is missing, the whole record is searched, so the tag, prompt and
    // flags are still found.
    if (a.empty()) a = in.tags;
    bool tag_seen = false;
    // The lock flag gets its default before the loop, since the group is absent when the position
    // is not locked.
    in.set(f[aLockPosition], std::int64_t{0});
    for (const Tag& t : a) {
        // A multi-line attribute's embedded text object (101 on) holds no groups of its own.
        if (t.code == 101) break;
        switch (t.code) {
            case 2: in.set(f[aTag], t.str()); tag_seen = true; break;
            case 3: if (definition) in.set(f[aPrompt], caret_decoded(t.str())); break;
            case 70: in.set(f[aFlags], t.i64()); break;
            case 73: in.set(f[aFieldLength], t.i64()); break;
            // A 280 before the tag is the version and is passed over; one after it is the lock
            // flag. The sequence 280 = 0, 2 = NAME, 280 = 1 therefore gives a locked position.
            case 280: if (tag_seen) in.set(f[aLockPosition], std::int64_t{t.i64() != 0}); break;
            default: break;
        }
    }
    in.set(f[aVersion], std::int64_t{0});
    if (definition) in.set(f[aVersion2], std::int64_t{0});
    // R2018 says what kind of attribute this is: 1 a single line of text, 2 and 4 add an
    // embedded multiline text, which is not written.
    in.set(f[aAttribType], std::int64_t{1});
}

void insert_in(DxfIn& in) {
    // INSERT and MINSERT.
    thread_local FieldSlots<iCount> slots;
    const auto f = slots.of(in.schema(), insert_field_names);
    in.set(f[iHasAttribs], std::int64_t{in.integer(66) != 0});
    std::string made;
    in.set_name(f[iBlock], Table::Block, in.text_at(2, made), 5);
    in.set(f[iInsertion], in.point(10));
    // A missing factor is 1 and not 0, as insert_dxf leaves out each factor that equals 1.
    in.set(f[iScale], Point3{in.real(41, 1.0), in.real(42, 1.0), in.real(43, 1.0)});
    in.set(f[iRotation], deg_to_rad(in.real(50)));
    // Columns, rows and spacings belong to the program of type 8 alone. The same parser runs for
    // type 7, where set_if_present passes these fields by.
    in.set_if_present(f[iColumns], in.integer(70, 1));
    in.set_if_present(f[iRows], in.integer(71, 1));
    in.set_if_present(f[iColumnSpacing], in.real(44));
    in.set_if_present(f[iRowSpacing], in.real(45));
    in.set(f[iExtrusion], in.point(210, {0, 0, 1}));
}

void vertex_in(DxfIn& in) {
    Record& r = in.rec();
    std::int64_t flags = in.integer(70);
    switch (r.type) {
        case 10:
            in.set("point", in.point(10));
            // The flags are a single byte in the DWG record, so anything above 0xFF is cut off.
            in.set("flags", flags & 0xFF);
            in.set("start_width", in.real(40));
            in.set("end_width", in.real(41));
            in.set("bulge", in.real(42));
            in.set("tangent_dir", deg_to_rad(in.real(50)));
            in.set("id", in.integer(91));
            break;
        // The bit of the vertex kind is taken out, because in DWG the type number says it: 33
        // becomes 1. The next two cases do the same with 64 and 192.
        case 11: in.set("point", in.point(10)); in.set("flags", flags & ~std::int64_t{32} & 0xFF); break;
        case 12: in.set("point", in.point(10)); in.set("flags", flags & ~std::int64_t{64} & 0xFF); break;
        case 13: in.set("point", in.point(10)); in.set("flags", flags & ~std::int64_t{192} & 0xFF); break;
        // A face record takes nothing but its four vertex numbers. The zero point and the flag 128
        // that vertex_dxf writes carry no data.
        default:
            in.set("i1", in.integer(71));
            in.set("i2", in.integer(72));
            in.set("i3", in.integer(73));
            in.set("i4", in.integer(74));
            break;
    }
}

void polyline_in(DxfIn& in) {
    Record& r = in.rec();
    std::int64_t flags = in.integer(70);
    switch (r.type) {
        case 15:
            // The bits 8, 16 and 64 name the other polyline kinds. This record's type already says
            // that it is a 2D polyline, so they are dropped.
            in.set("flags", flags & 0xFF & ~std::int64_t{8 | 16 | 64});
            in.set("curve_type", in.integer(75));
            in.set("start_width", in.real(40));
            in.set("end_width", in.real(41));
            in.set("thickness", in.real(39));
            in.set("elevation", in.point(10).z);
            in.set("extrusion", in.point(210, {0, 0, 1}));
            break;
        case 16: {
            std::int64_t curve = in.integer(75);
            // Only bit 4 makes a curve. With it, a group 75 of 5 is kept and any other value
            // counts as 6; without it the value is 0. Flags of 12 without a group 75 thus give 6.
            in.set("curve_flags", std::int64_t{flags & 4 ? (curve == 5 ? 5 : 6) : 0});
            in.set("closed_flags", flags & 1);
            break;
        }
        case 29:
            in.set("num_vertices", in.integer(71));
            in.set("num_faces", in.integer(72));
            break;
        default:
            in.set("flags", flags & 0xFF & ~std::int64_t{16});
            in.set("curve_type", in.integer(75));
            in.set("m_count", in.integer(71));
            in.set("n_count", in.integer(72));
            in.set("m_density", in.integer(73));
            in.set("n_density", in.integer(74));
            break;
    }
}

void lwpolyline_in(DxfIn& in) {
    thread_local FieldSlots<lCount> slots;
    const auto f = slots.of(in.schema(), lwpolyline_field_names);
    bool any_bulge = false, any_width = false, any_id = false;
    // The first of each group below, found in the pass over the vertices rather than in a pass
    // of its own: a long polyline's groups are mostly its vertices.
    const Tag* first[5] = {};  // 70, 43, 38, 39, 210
    // Only the first occurrence of a code is kept, and later ones do not replace it.
    auto note = [&first](int k, const Tag& t) {
        if (!first[k]) first[k] = &t;
    };
    // Vertex groups: 10/20 opens a vertex; 40, 41, 42 and 91 belong to the one opened last.
    // Kept per thread: most records are short, and their vertices would each cost two allocations.
    thread_local std::vector<std::array<double, 5>> v;  // x, y, start, end, bulge
    thread_local std::vector<std::int64_t> vid;
    // The two lists outlive the call with the last polyline's vertices in them, so they must be
    // emptied first. Clearing keeps the room they already have.
    v.clear();
    vid.clear();
    for (std::size_t i = 0; i < in.tags.size(); ++i) {
        const Tag& t = in.tags[i];
        switch (t.code) {
            // A vertex and its id are added together, which keeps the two lists the same length. A
            // width, bulge or id that comes before the first group 10 has no vertex to belong to
            // and is ignored.
            case 10: v.push_back({finite(t.f64()), 0, 0, 0, 0}); vid.push_back(0); break;
            case 20: if (!v.empty()) v.back()[1] = finite(t.f64()); break;
            case 40: if (!v.empty()) { v.back()[2] = finite(t.f64()); any_width = any_width || v.back()[2] != 0; } break;
            case 41: if (!v.empty()) { v.back()[3] = finite(t.f64()); any_width = any_width || v.back()[3] != 0; } break;
            case 42: if (!v.empty()) { v.back()[4] = finite(t.f64()); any_bulge = any_bulge || v.back()[4] != 0; } break;
            case 91: if (!vid.empty()) { vid.back() = t.i64(); any_id = true; } break;
            case 70: note(0, t); break;
            case 43: note(1, t); break;
            case 38: note(2, t); break;
            case 39: note(3, t); break;
            case 210: note(4, t); break;
            default: break;
        }
    }
    // As `DxfIn::integer`, `DxfIn::real` and `DxfIn::point` read them.
    auto real = [](const Tag* t) {
        const double x = t ? t->f64() : 0;
        return std::isfinite(x) ? x : 0;
    };
    const std::int64_t f70 = first[0] ? first[0]->i64() : 0;
    const double width = real(first[1]), elevation = real(first[2]), thickness = real(first[3]);
    const Point3 ext = first[4] ? in.point(210, {0, 0, 1}) : Point3{0, 0, 1};
    const std::size_t n = v.size();
    Items& pts = in.list_of("points", n);
    // A list is sized for all vertices as soon as one of them has a value of its kind; otherwise
    // it is left empty, and its count of zero agrees with the flag that stays clear.
    Items& bulges = any_bulge ? in.list_of("bulges", n) : in.list("bulges");
    Items& widths = any_width ? in.list_of("widths", n) : in.list("widths");
    Items& ids = any_id ? in.list_of("ids", n) : in.list("ids");
    // Each value made once, in the room the lists were given.
    for (std::size_t k = 0; k < n; ++k) in.append_item(pts, Point3{v[k][0], v[k][1], 0});
    // Vertices without a bulge add their 0, so that entry k always belongs to point k. With four
    // points and one bulge, the list has four entries.
    if (any_bulge)
        for (std::size_t k = 0; k < n; ++k) in.append_item(bulges, v[k][4]);
    if (any_width)
        for (std::size_t k = 0; k < n; ++k) in.append_item(widths, v[k][2], v[k][3]);
    if (any_id)
        for (std::size_t k = 0; k < n; ++k) in.append_item(ids, vid[k]);
    // The bits decide which fields the DWG program stores, so they are derived from the values
    // found and not copied. A group 70 of 129 with a width of 0.5 and nothing else gives 512 + 256
    // + 4 = 772.
    std::int64_t flags = 0;
    if (f70 & 1) flags |= 512;
    if (f70 & 128) flags |= 256;
    if (width != 0) flags |= 4;
    if (elevation != 0) flags |= 8;
    if (thickness != 0) flags |= 2;
    if (ext != Point3{0, 0, 1}) flags |= 1;
    if (any_bulge) flags |= 16;
    if (any_width) flags |= 32;
    if (any_id) flags |= 1024;
    in.set(f[lFlags], flags);
    in.set(f[lConstWidth], width);
    in.set(f[lElevation], elevation);
    in.set(f[lThickness], thickness);
    in.set(f[lExtrusion], ext);
    // The counts must equal the sizes of the lists, as the program's repeat steps and
    // lw_points_enc go by the counts.
    in.set(f[lNumPoints], static_cast<std::int64_t>(pts.size()));
    in.set(f[lNumBulges], static_cast<std::int64_t>(bulges.size()));
    in.set(f[lNumWidths], static_cast<std::int64_t>(widths.size()));
    in.set(f[lNumIds], static_cast<std::int64_t>(ids.size()));
}

// `keep_fit`: fit points that the DWG record cannot hold beside its control data are kept as
// extended data (a spline's; a helix's are made of its turns).
void spline_body_in(DxfIn& in, bool keep_fit) {
    std::int64_t f70 = in.integer(70);
    Items& knots = in.list("knots");
    Items& control = in.list("control");
    Items& fit = in.list("fit");
    bool weighted = false;
    for (std::size_t i = 0; i < in.tags.size(); ++i) {
        const Tag& t = in.tags[i];
        if (t.code == 40) in.add(knots)[0].v = finite(t.f64());
        else if (t.code == 10) {
            Point3 p{finite(t.f64()), 0, 0};
            // Y and Z are taken only if they follow directly, and the index moves past them. A
            // missing one stays 0 and the next group is looked at in its own right.
            if (i + 1 < in.tags.size() && in.tags[i + 1].code == 20) p.y = finite(in.tags[++i].f64());
            if (i + 1 < in.tags.size() && in.tags[i + 1].code == 30) p.z = finite(in.tags[++i].f64());
            auto c = in.add(control);
            c[0].v = p;
            // Each control point starts with a weight of 1, which a following group 41 may
            // replace. If only some points have one, the others are thus still complete.
            c[1].v = 1.0;
        } else if (t.code == 41 && control.size() > 0) {
            control[control.size() - 1][1].v = finite(t.f64());
            weighted = true;
        } else if (t.code == 11) {
            Point3 p{finite(t.f64()), 0, 0};
            if (i + 1 < in.tags.size() && in.tags[i + 1].code == 21) p.y = finite(in.tags[++i].f64());
            if (i + 1 < in.tags.size() && in.tags[i + 1].code == 31) p.z = finite(in.tags[++i].f64());
            in.add(fit)[0].v = p;
        }
    }
    // A spline goes to the file as its fit data when it has nothing else, or when its control
    // data are those a reader rebuilds from them (as real programs store fitted splines); any
    // other keeps its control data, which then are the curve, and its fit points go.
    bool by_fit = control.size() == 0 && fit.size() > 0;
    // The comparison is worth making only for a curve such a rebuild could produce: at least two
    // fit points, degree 3, neither closed nor rational (1 and 4, together 5), and no weights.
    if (!by_fit && fit.size() >= 2 && in.integer(71, 3) == 3 && !(f70 & 5) && !weighted) {
        std::vector<double> k;
        std::vector<Point3> c, f;
        for (auto x : knots) k.push_back(x[0].real());
        for (auto x : control) c.push_back(x[0].point());
        for (auto x : fit) f.push_back(x[0].point());
        // Knots, control points, fit points and end tangents go in together. If they match, the
        // fit data alone describe the curve and the control data can be rebuilt by spline_groups.
        by_fit = is_curve_of_fit(k, c, f, in.point(12), in.point(13));
    }
    in.set("scenario", std::int64_t{by_fit ? 2 : 1});
    // Real files give a fitted spline 9 (1: made by fit points); a spline of control points 0.
    in.set("spline_flags", std::int64_t{by_fit ? 9 : (f70 & 1 ? 4 : 0)});
    // The value 15 makes spline_scenario choose control data when the record is read back, and 0
    // leaves the choice to bit 1 of the flags, which is set in 9. The three fields have to agree
    // for this reason.
    in.set("knot_param", std::int64_t{by_fit ? 0 : 15});
    in.set("degree", in.integer(71, 3));
    if (by_fit) {
        in.set("fit_tolerance", in.real(44));
        in.set("start_tangent", in.point(12));
        in.set("end_tangent", in.point(13));
        in.set("num_fit", static_cast<std::int64_t>(fit.size()));
        // The fit layout stores no knots or control points, and their counts are not set here. The
        // lists filled from DXF are emptied so that the record holds one description of the curve.
        in.list("knots") = Items(0, knots.width);
        in.list("control") = Items(0, control.width);
    } else {
        in.set("rational", std::int64_t{(f70 & 4) != 0});
        in.set("closed", std::int64_t{(f70 & 1) != 0});
        in.set("periodic", std::int64_t{(f70 & 2) != 0});
        in.set("knot_tolerance", in.real(42, 1e-10));
        in.set("control_tolerance", in.real(43, 1e-10));
        in.set("num_knots", static_cast<std::int64_t>(knots.size()));
        in.set("num_control", static_cast<std::int64_t>(control.size()));
        // The rational flag alone is enough to store weights. The points then go out with the
        // weight of 1 they were given above.
        in.set("weighted", std::int64_t{weighted || (f70 & 4) != 0});
        // The points are copied out before the list is emptied below. A tangent is kept only when
        // its group exists, so that a missing one is not written later as a zero vector.
        if (keep_fit && fit.size() > 0) {
            KeptFit kept;
            kept.fit.reserve(fit.size());
            for (auto x : fit) kept.fit.push_back(x[0].point());
            if (in.has(12)) kept.start_tangent = in.point(12);
            if (in.has(13)) kept.end_tangent = in.point(13);
            kept.tolerance = in.real(44);
            in.keep_fit(std::move(kept));
        }
        in.list("fit") = Items(0, fit.width);
        in.set("num_fit", std::int64_t{0});
    }
}
void spline_in(DxfIn& in) { spline_body_in(in, true); }

// A helix is a spline (its control points sampled along the turns) with its defining values.
void helix_in(DxfIn& in) {
    std::span<const Tag> all = in.tags;
    // Both subclasses are looked up while in.tags still covers the whole record; after the next
    // line the helix groups would no longer be in view.
    std::span<const Tag> helix = in.subclass("AcDbHelix");
    in.tags = in.subclass("AcDbSpline");
    spline_body_in(in, false);
    // Real helices carry none of the planar spline's flags.
    if (in.field("scenario").integer() == 1) in.set("spline_flags", std::int64_t{in.integer(70) & 1 ? 4 : 0});
    // From here on the codes 10, 11, 12 and 40 to 42 mean the axis, start, radius, turns and turn
    // height. Read from the whole record they would give the spline's first control point, knot
    // and tolerances.
    in.tags = helix;
    in.set("major_version", in.integer(90, 29));
    in.set("maint_version", in.integer(91, 63));
    in.set("axis_base", in.point(10));
    in.set("start", in.point(11));
    in.set("axis_vector", in.point(12, {0, 0, 1}));
    in.set("radius", in.real(40));
    in.set("turns", in.real(41));
    in.set("turn_height", in.real(42));
    in.set("handedness", in.integer(290, 1));
    in.set("constraint", in.integer(280));
    // The full list of groups is put back, as the caller's parser object outlives this function.
    in.tags = all;
}

// A tolerance frame's rows part at line feeds, which DXF holds as "^J".
void tolerance_text_dxf(DxfOut& w, const Record& r) { w.tag(1, fv(r, "text").text()); }
void tolerance_text_in(DxfIn& in) {
    // Without a group 1 the text field is left untouched.
    if (in.has(1)) in.set("text", caret_decoded(in.text(1)));
}

// The columns (75 type, 76 count, 78 flow reversed, 79 automatic height, 48 width, 49 gutter,
// 50 heights) follow the text's own groups; a DWG holds them, from R2018 on, in the part of the
// record that a text which is not annotative has, with a copy of the text's placement.
void mtext_columns_in(DxfIn& in, Point3 x_dir) {
    std::size_t at = 0;
    while (at < in.tags.size() && in.tags[at].code != 75 && in.tags[at].code != 101) ++at;
    // Columns begin at group 75. If the embedded object, 101, comes first or the groups end, the
    // text has none and its record keeps not_annotative at 0.
    if (at == in.tags.size() || in.tags[at].code != 75) return;
    const std::int64_t type = in.tags[at].i64();
    if (type != 1 && type != 2) return;
    // The first group of each kind counts, and a null pointer means that it is missing. That lets
    // the defaults below tell an absent value from a zero.
    const brivok_dxf::Tag* count = nullptr;
    const brivok_dxf::Tag* flow = nullptr;
    const brivok_dxf::Tag* automatic = nullptr;
    const brivok_dxf::Tag* width = nullptr;
    const brivok_dxf::Tag* gutter = nullptr;
    std::vector<double> heights;
    for (std::size_t i = at + 1; i < in.tags.size() && in.tags[i].code != 101; ++i) {
        const brivok_dxf::Tag& t = in.tags[i];
        switch (t.code) {
            case 76: if (!count) count = &t; break;
            case 78: if (!flow) flow = &t; break;
            case 79: if (!automatic) automatic = &t; break;
            case 48: if (!width) width = &t; break;
            case 49: if (!gutter) gutter = &t; break;
            case 50:
                // At most 1000 heights are kept, and a negative one becomes 0. Since the column
                // count is taken from this list when the heights are free, the limit applies to it
                // as well.
                if (heights.size() < 1000) heights.push_back(std::max(finite(t.f64()), 0.0));
                break;
            default: break;
        }
    }
    const bool auto_height = automatic && automatic->i64() != 0;
    const bool free_heights = type == 2 && !auto_height;
    // A static column's height stands as the text's defined height, which the DXF may leave out.
    const auto own = in.tags.first(at);
    double rect_height = DxfIn::real_in(own, 46);
    // With a shared height and no group 46, the first column's height becomes the text's. A 50 of
    // 40 and no 46 thus give a rect_height of 40, which mtext_dxf repeats for each column.
    if (!free_heights && !DxfIn::find(46, own) && !heights.empty()) {
        rect_height = heights.front();
        in.set("rect_height", rect_height);
    }
    // Setting this flag makes the program store the part with the columns. mtext_in has set it to
    // 0 before, so this function must run after that.
    in.set("not_annotative", std::int64_t{1});
    in.set("ctx_version", std::int64_t{0});
    in.set("ctx_default", std::int64_t{1});
    in.set_handle("ctx_app", 0, 5);
    in.set("ctx_attachment", in.integer(71, 1));
    in.set("ctx_x_dir", x_dir);
    in.set("ctx_insertion", in.point(10));
    in.set("ctx_rect_width", in.real(41));
    in.set("ctx_rect_height", rect_height);
    in.set("ctx_ext_height", in.real(43));
    in.set("ctx_ext_width", in.real(42));
    in.set("column_type", type);
    // With free heights the count is the number of heights found, whatever group 76 says, since
    // the program reads the heights by this count. Otherwise group 76 is used, at least 1.
    const std::int64_t n = free_heights ? static_cast<std::int64_t>(heights.size())
                                        : std::max<std::int64_t>(count ? count->i64() : 1, 1);
    in.set("column_count", n);
    // Columns without a width of their own take the width of the text, and a missing gutter is 0.
    in.set("column_width", width ? finite(width->f64()) : in.real(41));
    in.set("gutter", gutter ? finite(gutter->f64()) : 0.0);
    in.set("auto_height", std::int64_t{auto_height ? 1 : 0});
    in.set("flow_reversed", std::int64_t{flow && flow->i64() != 0 ? 1 : 0});
    Items& list = in.list("column_heights");
    if (free_heights)
        for (double h : heights) in.add(list)[0].v = h;
}

void mtext_in(DxfIn& in) {
    thread_local FieldSlots<mCount> slots;
    const auto f = slots.of(in.schema(), mtext_field_names);
    in.set(f[mInsertion], in.point(10));
    in.set(f[mExtrusion], in.point(210, {0, 0, 1}));
    Point3 x_dir{1, 0, 0};
    // A direction vector wins over an angle. Only when group 11 is missing is the angle looked
    // for, and with neither the text runs along the X axis.
    if (in.has(11)) x_dir = in.point(11);
    else {
        // The column groups (from 75 on) and an embedded object (101) come after the text's own:
        // a 50 there is a column's height, not the angle.
        std::size_t own = 0;
        while (own < in.tags.size() && in.tags[own].code != 75 && in.tags[own].code != 101) ++own;
        if (DxfIn::find(50, in.tags.first(own))) {
            const double a = deg_to_rad(DxfIn::real_in(in.tags.first(own), 50));
            // The record has no angle, only a direction: a group 50 of 90 gives, up to rounding,
            // (0, 1, 0).
            x_dir = {std::cos(a), std::sin(a), 0};
        }
    }
    in.set(f[mXDir], x_dir);
    in.set(f[mRectWidth], in.real(41));
    in.set(f[mRectHeight], in.real(46));
    in.set(f[mTextHeight], in.real(40));
    in.set(f[mAttachment], in.integer(71, 1));
    in.set(f[mDirection], in.integer(72, 1));
    in.set(f[mExtWidth], in.real(42));
    in.set(f[mExtHeight], in.real(43));
    // Control characters of the contents stand as caret escapes in DXF, as characters in DWG.
    // Most contents are one group without them: made once, where they are kept.
    std::string made;
    const std::string_view last = in.text_at(1, made);
    if (!in.has(3) && last.find('^') == std::string_view::npos) {
        DxfIn::put<Text>(in.field(f[mText]), last);
    } else {
        std::string text;
        // The pieces are joined in their order before anything is decoded, so an escape that was
        // cut between two groups is still recognised. Group 1 holds the end of the text and comes
        // last.
        for (const Tag& t : in.tags)
            if (t.code == 3) text += t.str();
        text += last;
        in.set(f[mText], caret_decoded(text));
    }
    in.set(f[mLinespaceStyle], in.integer(73, 1));
    in.set(f[mLinespaceFactor], in.real(44, 1.0));
    in.set(f[mUnknown], std::int64_t{0});
    std::int64_t bg = in.integer(90);
    in.set(f[mBgFlags], bg);
    std::optional<std::uint32_t> rgb;
    // The true colour is kept apart from the index, as an absent 421 and a black one, 0, must not
    // be confused. Without a group 63 the index is 256.
    if (in.has(421)) rgb = static_cast<std::uint32_t>(in.integer(421)) & 0xFFFFFF;
    in.set(f[mBgColor], cmc_pack(static_cast<std::int16_t>(in.integer(63, 256)), rgb));
    in.set(f[mBgScale], in.real(45, 1.5));
    in.set(f[mBgTransparency], in.integer(441));
    in.set(f[mNotAnnotative], std::int64_t{0});
    // This call may switch not_annotative on and replace rect_height, so it follows the lines that
    // set both.
    mtext_columns_in(in, x_dir);
    const std::string_view style = in.text_at(7, made);
    in.set_name(f[mStyle], Table::Style, style.empty() ? "Standard" : style, 5);
}

void leader_in(DxfIn& in) {
    if (in.has(3)) in.set_name("dimstyle", Table::Dimstyle, in.text(3), 5);
    else in.set_name("dimstyle", Table::Dimstyle, "Standard", 5);
    in.set("arrowhead_on", in.integer(71, 1));
    in.set("path_type", in.integer(72));
    // A missing group means 3, no annotation, which is the value leader_dxf leaves out.
    in.set("annot_type", in.integer(73, 3));
    in.set("hook_on_x", in.integer(74));
    in.set("box_height", in.real(40));
    in.set("box_width", in.real(41));
    Items& pts = in.list("points");
    // Group 10 repeats for each vertex, so the points are collected by hand. Y and Z are used only
    // when they follow directly, and the index skips them.
    for (std::size_t i = 0; i < in.tags.size(); ++i) {
        if (in.tags[i].code != 10) continue;
        Point3 p{finite(in.tags[i].f64()), 0, 0};
        if (i + 1 < in.tags.size() && in.tags[i + 1].code == 20) p.y = finite(in.tags[++i].f64());
        if (i + 1 < in.tags.size() && in.tags[i + 1].code == 30) p.z = finite(in.tags[++i].f64());
        in.add(pts)[0].v = p;
    }
    in.set("num_points", static_cast<std::int64_t>(pts.size()));
    // The origin is not in the DXF groups; the first vertex serves, or the zero point when there
    // are none.
    in.set("origin", pts.size() ? pts[0][0].point() : Point3{});
    in.set_handle("annotation", in.hex(340), 5);
    in.set("extrusion", in.point(210, {0, 0, 1}));
    in.set("x_dir", in.point(211, {1, 0, 0}));
    in.set("block_offset", in.point(212));
    in.set("endpoint_proj", in.point(213));
    in.set("unknown", std::int64_t{0});
    in.set("unknown2", std::int64_t{0});
    in.set("unknown3", std::int64_t{0});
    in.set("arrowhead_type", std::int64_t{0});
}

// The fixed slots of MLINE's vertex and line items (Schema::fixed), which `mline_in` fills.
enum MlineSlot : std::uint8_t { kVertexPoint, kVertexDirection, kVertexMiter, kVertexLines, kLineNumParams, kLineParams,
                                kLineNumFills, kLineFills };

void mline_in(DxfIn& in) {
    // A handle of 0 counts as missing, and the name in group 2 then finds the style.
    if (std::uint64_t h = in.hex(340)) in.set_handle("style", h, 5);
    else in.set_name("style", Table::MlineStyle, in.text(2), 5);
    in.set("scale", in.real(40, 1.0));
    in.set("justification", in.integer(70));
    in.set("flags", in.integer(71));
    std::int64_t lines = in.integer(73);
    in.set("num_lines", lines);
    in.set("base", in.point(10));
    in.set("extrusion", in.point(210, {0, 0, 1}));
    Items& vs = in.list("vertices");
    // The items of vertices and of their lines are laid out by nested blocks of the program. They
    // are found here because the lines are built apart from the record and need to know their
    // width.
    const Block* vb = item_block(in.rec().schema->block, "vertices");
    const Block* lb = vb ? item_block(*vb, "lines") : nullptr;
    if (!vb || !lb) return;
    const std::vector<std::size_t>& at = in.rec().schema->fixed;
    const Block* pb = item_block(*lb, "params");
    const Block* fb = item_block(*lb, "fills");
    TagSpan t = in.tags;
    // Reads a point from group i on and leaves i at the last group it used, so that the increment
    // of the enclosing loop goes on behind the point. The codes for Y and Z are 10 and 20 above
    // that of X.
    auto point_at = [&t](std::size_t& i) {
        Point3 p{finite(t[i].f64()), 0, 0};
        int code = t[i].code;
        if (i + 1 < t.size() && t[i + 1].code == code + 10) p.y = finite(t[++i].f64());
        if (i + 1 < t.size() && t[i + 1].code == code + 20) p.z = finite(t[++i].f64());
        return p;
    };
    for (std::size_t i = 0; i < t.size(); ++i) {
        if (t[i].code != 11) continue;
        auto v = in.add(vs);
        v[at[kVertexPoint]].v = point_at(i);
        // The lines of a vertex are gathered in a list of their own and moved into the vertex when
        // it is complete.
        Items lines_of(0, lb->names.size());
        for (++i; i < t.size() && t[i].code != 11; ++i) {
            if (t[i].code == 12) v[at[kVertexDirection]].v = point_at(i);
            else if (t[i].code == 13) v[at[kVertexMiter]].v = point_at(i);
            else if (t[i].code == 74) {
                std::int64_t np = t[i].i64();
                Items params(0, pb ? pb->names.size() : 1), fills(0, fb ? fb->names.size() : 1);
                // The announced number is an upper limit: reading stops at the first group that is
                // no 41. The count stored below is the number actually read, so that it fits the
                // list.
                for (std::int64_t k = 0; k < np && i + 1 < t.size() && t[i + 1].code == 41; ++k) {
                    // The new item's room is added first, then its value is set at count * width,
                    // and only then does the count grow. The two lists below are extended in the
                    // same order.
                    params.values.resize(params.values.size() + params.width);
                    params.values[params.count * params.width].v = finite(t[++i].f64());
                    ++params.count;
                }
                std::int64_t nf = 0;
                if (i + 1 < t.size() && t[i + 1].code == 75) nf = t[++i].i64();
                for (std::int64_t k = 0; k < nf && i + 1 < t.size() && t[i + 1].code == 42; ++k) {
                    fills.values.resize(fills.values.size() + fills.width);
                    fills.values[fills.count * fills.width].v = finite(t[++i].f64());
                    ++fills.count;
                }
                lines_of.values.resize(lines_of.values.size() + lines_of.width);
                auto l = lines_of[lines_of.count++];
                l[at[kLineNumParams]].v = static_cast<std::int64_t>(params.count);
                l[at[kLineParams]].v = std::move(params);
                l[at[kLineNumFills]].v = static_cast<std::int64_t>(fills.count);
                l[at[kLineFills]].v = std::move(fills);
            }
        }
        // The inner loop stops on the next group 11 and the outer one increments before it looks.
        // If the next vertex starts at index 20, i goes back to 19 and the increment returns to
        // 20; without this step the vertex would be skipped.
        --i;
        v[at[kVertexLines]].v = std::move(lines_of);
    }
    in.set("num_vertices", static_cast<std::int64_t>(vs.size()));
}

// Declared early because the two parsers below call it for the shared groups before they read
// their own.
void dimension_in(DxfIn& in);

void arc_dimension_in(DxfIn& in) {
    dimension_in(in);
    // The kind's own groups reuse codes of the shared part, 70 and 40 among them, so they are read
    // only from behind its marker. These values replace what dimension_in found for the same
    // fields.
    TagSpan t = in.after("AcDbArcDimension");
    auto point = [&t](int c) {
        Point3 p;
        for (std::size_t i = 0; i < t.size(); ++i)
            if (t[i].code == c) {
                p.x = finite(t[i].f64());
                // Y and Z count only in the two groups directly after X; otherwise they stay 0.
                // The first group with the code is used and later ones are ignored.
                if (i + 1 < t.size() && t[i + 1].code == c + 10) p.y = finite(t[i + 1].f64());
                if (i + 2 < t.size() && t[i + 2].code == c + 20) p.z = finite(t[i + 2].f64());
                break;
            }
        return p;
    };
    auto integer = [&t](int c) { return DxfIn::integer_in(t, c); };
    auto real = [&t](int c) { return DxfIn::real_in(t, c); };
    in.set("p13", point(13));
    in.set("p14", point(14));
    in.set("p15", point(15));
    in.set("p16", point(16));
    in.set("p17", point(17));
    in.set("partial", integer(70));
    in.set("arc_start", real(40));
    in.set("arc_end", real(41));
    in.set("has_leader", integer(71));
}

void large_radial_in(DxfIn& in) {
    dimension_in(in);
    TagSpan t = in.after("AcDbRadialDimensionLarge");
    // The search is limited to the groups behind the kind's marker, and a missing group gives 0.
    // The jog angle is converted to radians, as large_radial_dxf writes it in degrees.
    const Tag* jog = DxfIn::find(50, t);
    const Tag* length = DxfIn::find(40, t);
    in.set("leader_length", length ? finite(length->f64()) : 0.0);
    in.set("jog_angle", jog ? deg_to_rad(finite(jog->f64())) : 0.0);
}

void dimension_in(DxfIn& in) {
    // One parser serves every kind of dimension, each with a program of its own.
    thread_local FieldSlots<dCount> slots;
    const auto f = slots.of(in.schema(), dimension_field_names);
    std::int64_t f70 = in.integer(70);
    in.set_if_present(f[dVersion], std::int64_t{0});
    std::string made;
    if (in.has(2)) in.set_name(f[dBlock], Table::Block, in.text_at(2, made), 5);
    in.set_if_present(f[dP10], in.point(10));
    Point3 mid = in.point(11);
    // The point is split the way the record stores it: X and Y in the midpoint, Z in the
    // elevation. Its own Z slot is set to 0.
    in.set(f[dTextMidpoint], Point3{mid.x, mid.y, 0});
    in.set(f[dElevation], mid.z);
    // Bits 2 and 8 are always set, and bit 1 is the inverse of 128 in DXF. A group 70 of 32 gives
    // 11 and one of 160 gives 10, which dimension_head turns back into a clear and a set 128.
    in.set(f[dFlags1], std::int64_t{(f70 & 128 ? 0 : 1) | 2 | 8});
    in.set_if_present(f[dFlags2], std::int64_t{(f70 & 64) ? 1 : 0});
    set_caret_decoded_text(in, f[dUserText], 1);
    in.set(f[dAttachment], in.integer(71, 5));
    in.set(f[dLinespaceStyle], in.integer(72, 1));
    in.set(f[dLinespaceFactor], in.real(41, 1.0));
    in.set(f[dMeasurement], in.real(42));
    in.set(f[dTextRotation], deg_to_rad(in.real(53)));
    in.set(f[dHorizDir], deg_to_rad(in.real(51)));
    in.set(f[dExtrusion], in.point(210, {0, 0, 1}));
    in.set(f[dInsScale], Point3{1, 1, 1});
    in.set(f[dInsRotation], 0.0);
    in.set(f[dUnknown], std::int64_t{0});
    in.set(f[dFlipArrow1], std::int64_t{0});
    in.set(f[dFlipArrow2], std::int64_t{0});
    const std::string_view style = in.text_at(3, made);
    in.set_name(f[dDimstyle], Table::Dimstyle, style.empty() ? "Standard" : style, 5);
    // Which of these points and angles exist depends on the kind of dimension. Groups of a kind
    // that lacks the field are dropped here without a test for the type.
    in.set_if_present(f[dCloneInsPt], in.point(12));
    in.set_if_present(f[dP13], in.point(13));
    in.set_if_present(f[dP14], in.point(14));
    in.set_if_present(f[dP15], in.point(15));
    in.set_if_present(f[dP16], in.point(16));
    in.set_if_present(f[dDimRotation], deg_to_rad(in.real(50)));
    in.set_if_present(f[dExtRotation], deg_to_rad(in.real(52)));
    in.set_if_present(f[dLeaderLength], in.real(40));
}

void hatch_in(DxfIn& in) {
    thread_local FieldSlots<hCount> slots;
    const auto f = slots.of(in.schema(), hatch_field_names);
    TagSpan t = in.tags;
    const Schema* sch = in.rec().schema;
    in.set(f[hElevation], in.point(10).z);
    in.set(f[hExtrusion], in.point(210, {0, 0, 1}));
    in.set_text(f[hPattern], 2);
    in.set(f[hSolid], in.integer(70));
    in.set(f[hAssociative], in.integer(71));
    // The same codes stand for different things in a hatch, 10 for the elevation, a vertex or a
    // seed, so boundaries and pattern lines are read in order with this cursor. The lambdas below
    // share and advance it.
    std::size_t i = 0;
    // Takes the group under the cursor only if it has the expected code and otherwise leaves the
    // cursor in place. A missing group thus reads as 0 through real_of and int_of, and those after
    // it are still in step.
    auto next = [&](int code) -> const Tag* {
        if (i < t.size() && t[i].code == code) return &t[i++];
        return nullptr;
    };
    auto real_of = [&](int code) { const Tag* x = next(code); return x ? finite(x->f64()) : 0.0; };
    auto int_of = [&](int code) -> std::int64_t { const Tag* x = next(code); return x ? x->i64() : 0; };
    auto point2 = [&](int code) {
        Point3 p;
        p.x = real_of(code);
        p.y = real_of(code + 10);
        return p;
    };
    // Room for the `n` items of width `w` a count group announces, made at once rather than grown
    // item by item; no more than the groups left could hold, as the count may be damaged.
    auto reserve = [&](Items& items, std::int64_t n) {
        const std::size_t left = t.size() - std::min(i, t.size());
        // Room is made for at most one item per remaining group. A count of a million with 50
        // groups left reserves 50 items; a count of 0 or below reserves none.
        if (n > 0) items.values.reserve(std::min(static_cast<std::size_t>(n), left) * items.width);
    };
    while (i < t.size() && t[i].code != 91) ++i;
    std::int64_t npaths = int_of(91);
    Items& paths = in.list("paths", 5);  // flag, edges, bulges, closed, boundary objects
    const Block* knot_block = nullptr;
    (void)knot_block;
    (void)sch;
    bool derived = false;
    for (std::int64_t k = 0; k < npaths && i < t.size(); ++k) {
        while (i < t.size() && t[i].code != 92) ++i;
        auto path = in.add(paths);
        std::int64_t flag = int_of(92);
        // The field is not in DXF and is worked out from the paths, as hatch_paths does. The
        // program needs it to decide whether a pixel size is stored.
        derived = derived || (flag & 4);
        path[0].v = flag;
        if (flag & 2) {
            std::int64_t bulges = int_of(72), closed = int_of(73);
            std::int64_t n = int_of(93);
            Items edges(0, 2);
            reserve(edges, n);
            for (std::int64_t v = 0; v < n && i < t.size(); ++v) {
                // The list grows by one item's values before the item is addressed, and the count
                // rises in the same step that selects it. Values and count have to stay in step,
                // because items are found by index times width.
                edges.values.resize(edges.values.size() + 2);
                auto e = edges[edges.count++];
                e[0].v = point2(10);
                // The bulge group is expected only when the path announces bulges. The slot is
                // filled with 0 otherwise, which keeps each vertex at two full values.
                e[1].v = bulges ? real_of(42) : 0.0;
            }
            path[1].v = std::move(edges);
            path[2].v = std::int64_t{bulges != 0};
            path[3].v = closed;
        } else {
            std::int64_t n = int_of(93);
            Items edges(0, 9);
            reserve(edges, n);
            for (std::int64_t v = 0; v < n && i < t.size(); ++v) {
                edges.values.resize(edges.values.size() + 9);
                auto e = edges[edges.count++];
                std::int64_t type = int_of(72);
                e[0].v = type;
                switch (type) {
                    case 1:
                        e[1].v = point2(10);
                        e[2].v = point2(11);
                        break;
                    case 2:
                        e[1].v = point2(10);
                        e[2].v = real_of(40);
                        e[3].v = deg_to_rad(real_of(50));
                        e[4].v = deg_to_rad(real_of(51));
                        e[5].v = int_of(73);
                        break;
                    case 3:
                        e[1].v = point2(10);
                        e[2].v = point2(11);
                        e[3].v = real_of(40);
                        e[4].v = deg_to_rad(real_of(50));
                        e[5].v = deg_to_rad(real_of(51));
                        e[6].v = int_of(73);
                        break;
                    default: {
                        // Any type other than 1, 2 and 3 is read with the groups of a spline, and
                        // the type is set to 4 to match the layout of the slots.
                        e[0].v = std::int64_t{4};
                        e[1].v = int_of(94);
                        std::int64_t rational = int_of(73);
                        e[2].v = rational;
                        e[3].v = int_of(74);
                        std::int64_t nk = int_of(95), nc = int_of(96);
                        Items knots(0, 1), control(0, 2), fit(0, 1);
                        reserve(knots, nk);
                        reserve(control, nc);
                        for (std::int64_t q = 0; q < nk; ++q) {
                            knots.values.emplace_back().v = real_of(40);
                            ++knots.count;
                        }
                        for (std::int64_t q = 0; q < nc; ++q) {
                            control.values.resize(control.values.size() + 2);
                            auto c = control[control.count++];
                            c[0].v = point2(10);
                            // A weight is optional for each control point, so the next group is
                            // inspected first. Calling real_of alone would give 0 for a missing
                            // weight, where 1 is meant.
                            c[1].v = i < t.size() && t[i].code == 42 ? real_of(42) : 1.0;
                        }
                        if (i < t.size() && t[i].code == 97) {
                            std::int64_t nf = int_of(97);
                            reserve(fit, nf);
                            for (std::int64_t q = 0; q < nf; ++q) {
                                fit.values.emplace_back().v = point2(11);
                                ++fit.count;
                            }
                            e[7].v = point2(12);
                            e[8].v = point2(13);
                        }
                        e[4].v = std::move(knots);
                        e[5].v = std::move(control);
                        e[6].v = std::move(fit);
                        break;
                    }
                }
            }
            path[1].v = std::move(edges);
        }
        std::int64_t nobj = int_of(97);
        Items objects(0, 1);
        reserve(objects, nobj);
        // The list ends at the announced number or at the first group that is no 330, whichever
        // comes first, and its count is that of the handles read.
        for (std::int64_t q = 0; q < nobj && i < t.size() && t[i].code == 330; ++q) {
            objects.values.emplace_back().v = HandleRef{4, DxfIn::hex(&t[i++])};
            ++objects.count;
        }
        path[4].v = std::move(objects);
    }
    in.set(f[hDerived], std::int64_t{derived});
    in.set(f[hStyle], int_of(75));
    in.set(f[hPatternType], int_of(76));
    std::int64_t solid = in.integer(70);
    if (!solid) {
        in.set(f[hAngle], deg_to_rad(real_of(52)));
        // The scale defaults to 1 and not to the 0 a missing group would give, hence the look at
        // the next code.
        in.set(f[hScale], i < t.size() && t[i].code == 41 ? real_of(41) : 1.0);
        in.set(f[hDouble], int_of(77));
        std::int64_t nl = int_of(78);
        Items& lines = in.list("lines");
        for (std::int64_t k = 0; k < nl && i < t.size(); ++k) {
            auto l = in.add(lines);
            l[0].v = deg_to_rad(real_of(53));
            // A braced list is evaluated from left to right, which this line relies on: each call
            // moves the cursor, so 43 has to be taken before 44. Plain function arguments would
            // not promise that order.
            Point3 base{real_of(43), real_of(44), 0};
            Point3 off{real_of(45), real_of(46), 0};
            l[1].v = base;
            l[2].v = off;
            std::int64_t nd = int_of(79);
            // The announced number is stored, and the loop below adds exactly that many dashes;
            // one with no group left for it reads as 0.
            l[3].v = nd;
            Items dashes(0, 1);
            reserve(dashes, nd);
            for (std::int64_t q = 0; q < nd; ++q) {
                dashes.values.emplace_back().v = real_of(49);
                ++dashes.count;
            }
            l[4].v = std::move(dashes);
        }
        in.set(f[hNumLines], static_cast<std::int64_t>(lines.size()));
    }
    if (i < t.size() && t[i].code == 47) in.set(f[hPixelSize], real_of(47));
    std::int64_t ns = i < t.size() && t[i].code == 98 ? int_of(98) : 0;
    Items& seeds = in.list("seeds");
    for (std::int64_t k = 0; k < ns && i < t.size(); ++k) in.add(seeds)[0].v = point2(10);
    // The count is taken from the list and not from group 98, as the announced number may exceed
    // the seeds that are there.
    in.set(f[hNumSeeds], static_cast<std::int64_t>(seeds.size()));
    // Gradients (R2004 and later).
    std::int64_t gradient = in.integer(450);
    // The codes of the gradient occur nowhere else in a hatch, so these values are looked up by
    // code and do not depend on the cursor.
    in.set(f[hGradient], gradient);
    in.set(f[hReserved], in.integer(451));
    in.set(f[hGradientAngle], in.real(460));
    in.set(f[hGradientShift], in.real(461));
    in.set(f[hSingleColor], in.integer(452));
    in.set(f[hTint], in.real(462));
    Items& colors = in.list("colors");
    // The positions of the item's values are asked of the program, and a negative one means that
    // it has no such value. Each is checked before it is used as an index.
    int vi = in.item_slot("colors", "value"), ii = in.item_slot("colors", "index"), ri = in.item_slot("colors", "rgb");
    for (std::size_t k = 0; k < t.size(); ++k) {
        if (t[k].code != 463) continue;
        auto c = in.add(colors);
        if (vi >= 0) c[static_cast<std::size_t>(vi)].v = finite(t[k].f64());
        std::int64_t index = 0;
        std::optional<std::int64_t> rgb;
        // The index and true colour of a stop are the groups between its 463 and the next one, or
        // the gradient's name in group 470.
        for (std::size_t q = k + 1; q < t.size() && t[q].code != 463 && t[q].code != 470; ++q) {
            if (t[q].code == 63) index = t[q].i64();
            if (t[q].code == 421) rgb = t[q].i64();
        }
        if (ii >= 0) c[static_cast<std::size_t>(ii)].v = index;
        // A colour by index alone says so in its method byte: by true colour it would be black.
        std::uint32_t packed = 0xC3000000u | (static_cast<std::uint32_t>(index) & 0xFF);
        if (rgb) packed = 0xC2000000u | (static_cast<std::uint32_t>(*rgb) & 0xFFFFFF);
        else if (index == 256) packed = kColorByLayer;
        else if (index == 0) packed = kColorByBlock;
        // The value is kept as a signed 32-bit number, so 0xC3000001 is held as -1023410175.
        // hatch_dxf casts it back to unsigned before it looks at the top byte.
        if (ri >= 0) c[static_cast<std::size_t>(ri)].v = std::int64_t{static_cast<std::int32_t>(packed)};
    }
    in.set(f[hNumColors], static_cast<std::int64_t>(colors.size()));
    in.set(f[hGradientName], in.text(470));
}

void viewport_in(DxfIn& in) {
    in.set("center", in.point(10));
    in.set("width", in.real(40));
    in.set("height", in.real(41));
    in.set("view_center", in.point(12));
    in.set("snap_base", in.point(13));
    in.set("snap_spacing", in.point(14));
    in.set("grid_spacing", in.point(15));
    // A missing view direction becomes the Z axis, a view from above. A zero vector would give no
    // direction at all.
    in.set("direction", in.point(16, {0, 0, 1}));
    in.set("target", in.point(17));
    in.set("lens_length", in.real(42, 50));
    in.set("front_clip", in.real(43));
    in.set("back_clip", in.real(44));
    in.set("view_height", in.real(45));
    in.set("snap_angle", deg_to_rad(in.real(50)));
    in.set("twist", deg_to_rad(in.real(51)));
    in.set("circle_zoom", in.integer(72, 1000));
    Items& frozen = in.list("frozen");
    // The codes repeat without a count, so all groups are searched, and num_frozen is then set
    // from the list because the program stores the handles by that count.
    for (const Tag& x : in.tags)
        if (x.code == 331) in.add(frozen)[0].v = HandleRef{5, DxfIn::hex(&x)};
    in.set("num_frozen", static_cast<std::int64_t>(frozen.size()));
    in.set("status", in.integer(90));
    in.set_handle("clip_boundary", in.hex(340), 5);
    in.set("style_sheet", in.text(1));
    in.set("render_mode", in.integer(281));
    in.set("ucs_per_viewport", in.integer(71));
    in.set("ucs_at_origin", in.integer(74));
    ucs_groups_in(in);
    in.set("shade_plot_mode", in.integer(170));
    in.set("grid_major", in.integer(61, 5));
    in.set_handle("background", in.hex(332), 5);
    in.set_handle("shade_plot", in.hex(333), 5);
    in.set_handle("visual_style", in.hex(348), 5);
    lighting_in(in);
}

void image_in(DxfIn& in) {
    in.set("version", in.integer(90));
    in.set("origin", in.point(10));
    in.set("u", in.point(11));
    in.set("v", in.point(12));
    in.set("size", in.point(13));
    in.set_handle("imagedef", in.hex(340), 5);
    in.set("display", in.integer(70, 7));
    in.set("clipping", in.integer(280));
    in.set("brightness", in.integer(281, 50));
    in.set("contrast", in.integer(282, 50));
    in.set("fade", in.integer(283));
    in.set_handle("reactor", in.hex(360), 3);
    // Without a group 71 the boundary is taken as a rectangle. This value also decides which of
    // the two layouts the program stores.
    std::int64_t type = in.integer(71, 1);
    in.set("clip_type", type);
    in.set("clip_inverted", in.integer(290));
    std::vector<Point3> pts;
    // Group 14 repeats for the boundary points, which are flat, so only a directly following 24 is
    // taken along.
    for (std::size_t i = 0; i < in.tags.size(); ++i) {
        if (in.tags[i].code != 14) continue;
        Point3 p{finite(in.tags[i].f64()), 0, 0};
        if (i + 1 < in.tags.size() && in.tags[i + 1].code == 24) p.y = finite(in.tags[++i].f64());
        pts.push_back(p);
    }
    if (type == 1) {
        // A missing corner becomes the zero point, and any points beyond two are ignored for a
        // rectangle.
        in.set("corner1", pts.size() > 0 ? pts[0] : Point3{});
        in.set("corner2", pts.size() > 1 ? pts[1] : Point3{});
    } else {
        // DXF repeats the first vertex of a polygon at its end; DWG does not.
        if (pts.size() >= 3 && pts.front() == pts.back()) pts.pop_back();
        Items& clip = in.list("clip");
        for (const Point3& p : pts) in.add(clip)[0].v = p;
        in.set("num_clip", static_cast<std::int64_t>(clip.size()));
    }
}

void shape_in(DxfIn& in) {
    in.set("insertion", in.point(10));
    in.set("size", in.real(40, 1));
    // A name is a number only as the number written out; any other keeps its name, its number
    // (which only the shape file knows) unknown.
    const std::string name = in.text(2);
    std::int64_t number = 0;
    const auto [end, ec] = std::from_chars(name.data(), name.data() + name.size(), number);
    // The text must be the number's plain form. "7" passes; "007" fails because writing 7 out does
    // not give it back, as do "7a" and anything above 65535, the largest value a 16-bit field
    // holds.
    const bool numbered = ec == std::errc{} && end == name.data() + name.size() && number >= 0 && number <= 65535 &&
                          std::to_string(number) == name;
    in.set("shape_number", numbered ? number : std::int64_t{0});
    // Such a name goes beside the record, and its number stays 0. shape_dxf looks for the name on
    // exactly that value.
    if (!numbered && !name.empty()) in.keep_shape_name(name);
    in.set_name("style", Table::Style, shape_file_style, 5);
    in.set("rotation", deg_to_rad(in.real(50)));
    in.set("width", in.real(41, 1));
    in.set("oblique", deg_to_rad(in.real(51)));
    in.set("thickness", in.real(39));
    in.set("extrusion", in.point(210, {0, 0, 1}));
}

void face_in(DxfIn& in) {
    in.set("p1", in.point(10));
    in.set("p2", in.point(11));
    in.set("p3", in.point(12));
    in.set("p4", in.point(13));
    in.set("invisible_edges", in.integer(70));
}

// The fields of the four-cornered solids, numbered as those of the kinds above.
enum SolidField : std::uint8_t { sElevation, sP1, sP2, sP3, sP4, sThickness, sExtrusion, sCount };
constexpr FieldSlots<sCount>::Names solid_field_names{"elevation", "p1", "p2", "p3", "p4", "thickness", "extrusion"};

void solid_in(DxfIn& in) {
    thread_local FieldSlots<sCount> slots;
    const auto f = slots.of(in.schema(), solid_field_names);
    Point3 p1 = in.point(10);
    // One elevation serves the whole solid and comes from the first corner. The Z values of the
    // other three are not used, and the corners are stored with 0.
    in.set(f[sElevation], p1.z);
    in.set(f[sP1], Point3{p1.x, p1.y, 0});
    for (auto [code, field] : {std::pair{11, sP2}, std::pair{12, sP3}, std::pair{13, sP4}}) {
        Point3 p = in.point(code);
        in.set(f[field], Point3{p.x, p.y, 0});
    }
    in.set(f[sThickness], in.real(39));
    in.set(f[sExtrusion], in.point(210, {0, 0, 1}));
}

void point_angle_in(DxfIn& in) {
    thread_local FieldSlots<1> slots;
    static constexpr FieldSlots<1>::Names names{"x_angle"};
    // The angle is the only value of POINT that needs its own code; the other groups are declared
    // in the schema.
    in.set(slots.of(in.schema(), names)[0], deg_to_rad(in.real(50)));
}

}  // namespace
}  // namespace entity_programs

void insert_fields(Builder& b) {
    using namespace entity_programs;
    // The fields are kept apart from insert_handles because a block reference of type 8 stores its
    // columns and rows between the two.
    b.f(P3BD, "insertion");
    b.custom(insert_scale, insert_scale_enc, {"scale"});
    b.f(BD, "rotation").f(P3BD, "extrusion").f(B, "has_attribs");
    // The number of owned attributes is there only for an insert that has any, and only from R2004
    // on. insert_handles repeats the same condition before it reads the handles by this count.
    b.when("has_attribs", NonZero, 0, [](Builder& x) { x.f(BL, "num_owned", R2004); });
}

void insert_handles(Builder& b) {
    using namespace entity_programs;
    // The block's handle comes first; the handles of the attributes and the closing one follow
    // when has_attribs is set.
    b.f(H, "block");
    owned_children(b, "num_owned", true);
}

void define_entities(Registry& r) {
    using namespace entity_programs;
    {
        // Each section pairs a kind's name and type number with two descriptions: the Builder's
        // steps give the order of the values in DWG, the DxfBuilder's the order of the groups in
        // DXF. Reordering the Builder's steps changes the binary layout.
        Schema& s = r.define("LINE", 19, true);
        Builder b(s.block);
        b.custom(line_points, line_points_enc, {"start", "end"});
        b.f(BT, "thickness").f(BE, "extrusion");
        DxfBuilder(s).sub("AcDbLine").opt(39, "thickness", 0).g(10, "start").g(11, "end").ext(210, "extrusion");
    }
    {
        Schema& s = r.define("POINT", 27, true);
        Builder b(s.block);
        // The three coordinates are fields of their own here, not one point, so the DXF
        // description names groups 10, 20 and 30 separately.
        b.f(BD, "x").f(BD, "y").f(BD, "z").f(BT, "thickness").f(BE, "extrusion").f(BD, "x_angle");
        DxfBuilder(s).sub("AcDbPoint").g(10, "x").g(20, "y").g(30, "z").opt(39, "thickness", 0)
            .ext(210, "extrusion").custom([](DxfOut& w, const Record& rec) {
                static constexpr FieldSlots<1>::Names names{"x_angle"};
                thread_local FieldSlots<1> slots;
                if (double a = field_of(rec, slots.of(rec.schema, names)[0]).real()) w.real(50, rad_to_deg(a));
            }, point_angle_in);
    }
    {
        Schema& s = r.define("CIRCLE", 18, true);
        Builder b(s.block);
        b.f(P3BD, "center").f(BD, "radius").f(BT, "thickness").f(BE, "extrusion");
        DxfBuilder(s).sub("AcDbCircle").opt(39, "thickness", 0).g(10, "center").g(40, "radius")
            .ext(210, "extrusion");
    }
    {
        Schema& s = r.define("ARC", 17, true);
        Builder b(s.block);
        b.f(P3BD, "center").f(BD, "radius").f(BT, "thickness").f(BE, "extrusion");
        b.f(BD, "start_angle").f(BD, "end_angle");
        // An arc repeats the circle's groups under the circle's marker and adds its angles under
        // its own. They are declared with deg, as DXF gives them in degrees, unlike the parameters
        // of an ellipse, which use plain groups.
        DxfBuilder(s).sub("AcDbCircle").opt(39, "thickness", 0).g(10, "center").g(40, "radius")
            .ext(210, "extrusion").sub("AcDbArc").deg(50, "start_angle").deg(51, "end_angle");
    }
    {
        Schema& s = r.define("ELLIPSE", 35, true);
        Builder b(s.block);
        b.f(P3BD, "center").f(P3BD, "major_axis").f(P3BD, "extrusion").f(BD, "ratio");
        b.f(BD, "start_param").f(BD, "end_param");
        DxfBuilder(s).sub("AcDbEllipse").g(10, "center").g(11, "major_axis").ext(210, "extrusion")
            .g(40, "ratio").g(41, "start_param").g(42, "end_param");
    }
    // A ray and an infinite line store the same two values, so one body defines both; only the
    // name, the type number and the marker differ.
    for (auto [name, type] : {std::pair{"RAY", 40}, std::pair{"XLINE", 41}}) {
        Schema& s = r.define(name, static_cast<std::uint16_t>(type), true);
        Builder b(s.block);
        b.f(P3BD, "point").f(P3BD, "vector");
        DxfBuilder(s).sub(type == 40 ? "AcDbRay" : "AcDbXline").g(10, "point").g(11, "vector");
    }
    for (auto [name, type] : {std::pair{"SOLID", 31}, std::pair{"TRACE", 32}}) {
        Schema& s = r.define(name, static_cast<std::uint16_t>(type), true);
        Builder b(s.block);
        b.f(BT, "thickness").f(BD, "elevation");
        b.f(P2RD, "p1").f(P2RD, "p2").f(P2RD, "p3").f(P2RD, "p4").f(BE, "extrusion");
        DxfBuilder(s).custom(solid_dxf, solid_in);
    }
    {
        Schema& s = r.define("3DFACE", 28, true);
        Builder b(s.block);
        // The names give the slots in the order face_corners fills them: the four corners, then
        // the edge flags. face_dxf and face_in use the same names.
        b.custom(face_corners, face_corners_enc, {"p1", "p2", "p3", "p4", "invisible_edges"});
        DxfBuilder(s).custom(face_dxf, face_in);
    }
    {
        Schema& s = r.define("SHAPE", 33, true);
        Builder b(s.block);
        b.f(P3BD, "insertion").f(BD, "size").f(BD, "rotation").f(BD, "width").f(BD, "oblique");
        b.f(BD, "thickness").f(BS, "shape_number").f(P3BD, "extrusion").f(H, "style");
        DxfBuilder(s).custom(shape_dxf, shape_in);
    }
    {
        Schema& s = r.define("TEXT", 1, true);
        Builder b(s.block);
        DxfBuilder(s).custom(text_dxf, text_in_plain);
        b.custom(text_fields, text_fields_enc, text_slots);
        // The style handle is no part of the packed text fields and stands at the end of the
        // record, here and in the two attribute kinds.
        b.f(H, "style");
    }
    {
        Schema& s = r.define("ATTRIB", 2, true);
        Builder b(s.block);
        DxfBuilder(s).custom([](DxfOut& w, const Record& rec) { attrib_dxf(w, rec, false); },
                             [](DxfIn& in) { attrib_in(in, false); });
        b.custom(text_fields, text_fields_enc, text_slots);
        b.f(RC, "version", R2010);
        // The kind of attribute was added in R2018. attrib_in always sets it to 1, a single line,
        // and it is written only for releases that have it.
        b.f(RC, "attrib_type", R2018);
        b.f(TV, "tag").f(BS, "field_length").f(RC, "flags").f(B, "lock_position", R2007);
        b.f(H, "style");
    }
    {
        Schema& s = r.define("ATTDEF", 3, true);
        Builder b(s.block);
        DxfBuilder(s).custom([](DxfOut& w, const Record& rec) { attrib_dxf(w, rec, true); },
                             [](DxfIn& in) { attrib_in(in, true); });
        b.custom(text_fields, text_fields_enc, text_slots);
        b.f(RC, "version", R2010);
        b.f(RC, "attrib_type", R2018);
        b.f(TV, "tag").f(BS, "field_length").f(RC, "flags").f(B, "lock_position", R2007);
        // A definition has all the fields of an attribute and adds a second version byte and the
        // prompt, in front of the style handle.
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
    // DXF has no MINSERT record: an INSERT with rows or columns is one.
    for (auto [name, type] : {std::pair{"INSERT", 7}, std::pair{"INSERT", 8}}) {
        Schema& s = r.define(name, static_cast<std::uint16_t>(type), true);
        Builder b(s.block);
        // Both types are written and read by the same two functions, which handle the additional
        // fields of type 8 themselves.
        DxfBuilder(s).custom(insert_dxf, insert_in);
        insert_fields(b);
        if (type == 8) b.f(BS, "columns").f(BS, "rows").f(BD, "column_spacing").f(BD, "row_spacing");
        insert_handles(b);
        fill_order(s);
    }
    {
        Schema& s = r.define("VERTEX", 10, true);
        DxfBuilder(s).custom(vertex_dxf, vertex_in);
        Builder b(s.block);
        b.f(RC, "flags").f(P3BD, "point");
        // Two named slots come from this one step, since the stream may hold a single negative
        // value for both widths.
        b.custom(vertex_widths, vertex_widths_enc, {"start_width", "end_width"});
        b.f(BD, "bulge").f(BL, "id", R2010).f(BD, "tangent_dir");
    }
    for (std::uint16_t type : {11, 12, 13}) {
        Schema& s = r.define("VERTEX", type, true);
        DxfBuilder(s).custom(vertex_dxf, vertex_in);
        Builder b(s.block);
        b.f(RC, "flags").f(P3BD, "point");
    }
    {
        Schema& s = r.define("VERTEX", 14, true);
        DxfBuilder(s).custom(vertex_dxf, vertex_in);
        Builder b(s.block);
        // A face record is four vertex numbers and has neither flags nor a point, which is why
        // vertex_dxf and vertex_in treat it apart from the other vertices.
        b.f(BS, "i1").f(BS, "i2").f(BS, "i3").f(BS, "i4");
    }
    {
        Schema& s = r.define("POLYLINE", 15, true);
        DxfBuilder(s).custom(polyline_dxf, polyline_in);
        Builder b(s.block);
        b.f(BS, "flags").f(BS, "curve_type").f(BD, "start_width").f(BD, "end_width");
        b.f(BT, "thickness").f(BD, "elevation").f(BE, "extrusion").f(BL, "num_owned", R2004);
        owned_children(b, "num_owned", false);
    }
    {
        Schema& s = r.define("POLYLINE", 16, true);
        DxfBuilder(s).custom(polyline_dxf, polyline_in);
        Builder b(s.block);
        b.f(RC, "curve_flags").f(RC, "closed_flags").f(BL, "num_owned", R2004);
        // The closed and curve bytes come first and the count of children must stand before the
        // handles that use it. The same order of count and owned_children holds for the other
        // polylines.
        owned_children(b, "num_owned", false);
    }
    {
        Schema& s = r.define("POLYLINE", 29, true);
        DxfBuilder(s).custom(polyline_dxf, polyline_in);
        Builder b(s.block);
        b.f(BS, "num_vertices").f(BS, "num_faces").f(BL, "num_owned", R2004);
        owned_children(b, "num_owned", false);
    }
    {
        Schema& s = r.define("POLYLINE", 30, true);
        DxfBuilder(s).custom(polyline_dxf, polyline_in);
        Builder b(s.block);
        b.f(BS, "flags").f(BS, "curve_type").f(BS, "m_count").f(BS, "n_count");
        b.f(BS, "m_density").f(BS, "n_density").f(BL, "num_owned", R2004);
        owned_children(b, "num_owned", false);
    }
    {
        Schema& s = r.define("LWPOLYLINE", 77, true);
        DxfBuilder(s).custom(lwpolyline_dxf, lwpolyline_in);
        Builder b(s.block);
        // The flags come first because each optional field below hangs on one of their bits.
        // lwpolyline_in sets the bits from the values it finds, so a value without its bit would
        // not be stored.
        b.f(BS, "flags");
        b.when("flags", MaskSet, 4, [](Builder& x) { x.f(BD, "const_width"); });
        b.when("flags", MaskSet, 8, [](Builder& x) { x.f(BD, "elevation"); });
        b.when("flags", MaskSet, 2, [](Builder& x) { x.f(BD, "thickness"); });
        b.when("flags", MaskSet, 1, [](Builder& x) { x.f(P3BD, "extrusion"); });
        // The counts stand together and the lists follow later. lw_points looks num_points up by
        // name, so this field has to be read before that step.
        b.f(BL, "num_points");
        b.when("flags", MaskSet, 16, [](Builder& x) { x.f(BL, "num_bulges"); });
        b.when("flags", MaskSet, 1024, [](Builder& x) { x.f(BL, "num_ids"); }, R2010);
        b.when("flags", MaskSet, 32, [](Builder& x) { x.f(BL, "num_widths"); });
        b.custom(lw_points, lw_points_enc, {"points"});
        b.repeat("num_bulges", "bulges", [](Builder& x) { x.f(BD, "bulge"); });
        b.repeat("num_ids", "ids", [](Builder& x) { x.f(BL, "id"); }, R2010);
        b.repeat("num_widths", "widths", [](Builder& x) { x.f(BD, "start").f(BD, "end"); });
        fill_order(s);
    }
    {
        Schema& s = r.define("SPLINE", 36, true);
        DxfBuilder(s).custom(spline_dxf, spline_in);
        Builder b(s.block);
        spline_data(b);
    }
    {
        Schema& s = r.define("HELIX", 0, true);
        DxfBuilder(s).custom(helix_dxf, helix_in);
        Builder b(s.block);
        // A helix starts with the complete data of a spline, followed by the values that define
        // its turns. helix_in and helix_dxf keep the same two parts.
        spline_data(b);
        b.f(BL, "major_version").f(BL, "maint_version").f(P3BD, "axis_base").f(P3BD, "start");
        b.f(P3BD, "axis_vector").f(BD, "radius").f(BD, "turns").f(BD, "turn_height");
        b.f(B, "handedness").f(RC, "constraint");
    }
    {
        Schema& s = r.define("MTEXT", 44, true);
        DxfBuilder(s).custom(mtext_dxf, mtext_in);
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
        // All that follows up to the style exists from R2018 on and only for a text with this flag
        // set. It repeats the placement and holds the columns; mtext_columns_in fills it when DXF
        // has any.
        b.when("not_annotative", NonZero, 0, [](Builder& x) {
            x.f(BS, "ctx_version").f(B, "ctx_default").f(H, "ctx_app").f(BL, "ctx_attachment");
            x.f(P3BD, "ctx_x_dir").f(P3BD, "ctx_insertion").f(BD, "ctx_rect_width");
            x.f(BD, "ctx_rect_height").f(BD, "ctx_ext_height").f(BD, "ctx_ext_width");
            x.f(BS, "column_type");
            x.when("column_type", NonZero, 0, [](Builder& y) {
                y.f(BL, "column_count").f(BD, "column_width").f(BD, "gutter");
                y.f(B, "auto_height").f(B, "flow_reversed");
                // Heights are stored only for columns of type 2 without automatic height, the case
                // mtext_dxf and mtext_columns_in call free heights. Both conditions must hold, so
                // they are nested.
                y.when("auto_height", Zero, 0, [](Builder& z) {
                    z.when("column_type", Equal, 2, [](Builder& w) {
                        w.repeat("column_count", "column_heights", [](Builder& v) { v.f(BD, "height"); });
                    });
                });
            });
        }, R2018);
        b.f(H, "style");
        fill_order(s);
    }
    {
        Schema& s = r.define("LEADER", 45, true);
        DxfBuilder(s).custom(leader_dxf, leader_in);
        Builder b(s.block);
        b.f(B, "unknown").f(BS, "annot_type").f(BS, "path_type").f(BL, "num_points");
        b.repeat("num_points", "points", [](Builder& x) { x.f(P3BD, "point"); });
        b.f(P3BD, "origin").f(P3BD, "extrusion").f(P3BD, "x_dir").f(P3BD, "block_offset");
        b.f(P3BD, "endpoint_proj");
        // The size of the text box ends with R2007, which matches the test on AC1021 in
        // leader_dxf.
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
        // The custom step stands in the middle of the chain so that the text goes out between the
        // insertion point and the extrusion.
        DxfBuilder(s).sub("AcDbFcf").name(3, "dimstyle").g(10, "insertion").custom(tolerance_text_dxf, tolerance_text_in)
            .ext(210, "extrusion").g(11, "x_dir");
    }
    {
        Schema& s = r.define("MLINE", 47, true);
        DxfBuilder(s).custom(mline_dxf, mline_in);
        Builder b(s.block);
        b.f(BD, "scale").f(RC, "justification").f(P3BD, "base").f(P3BD, "extrusion");
        b.f(BS, "flags").f(RC, "num_lines").f(BS, "num_vertices");
        b.repeat("num_vertices", "vertices", [](Builder& x) {
            x.f(P3BD, "point").f(P3BD, "direction").f(P3BD, "miter");
            // The number of lines is a field of the whole record and not of the vertex: with
            // num_lines at 3, every vertex has three line items, each with its own parameters and
            // fills.
            x.repeat("num_lines", "lines", [](Builder& y) {
                y.f(BS, "num_params");
                y.repeat("num_params", "params", [](Builder& z) { z.f(BD, "p"); });
                y.f(BS, "num_fills");
                y.repeat("num_fills", "fills", [](Builder& z) { z.f(BD, "p"); });
            });
        });
        b.f(H, "style");
        // The positions are resolved once, after the program is complete, and mline_in uses them
        // through MlineSlot. The entries must keep the order of that enumeration, vertex values
        // first and line values after them.
        s.fixed = resolve_slots(s, {{"vertices", "point"}, {"vertices", "direction"}, {"vertices", "miter"},
                                    {"vertices", "lines"}, {"vertices/lines", "num_params"}, {"vertices/lines", "params"},
                                    {"vertices/lines", "num_fills"}, {"vertices/lines", "fills"}});
    }
    {
        Schema& s = r.define("HATCH", 78, true);
        DxfBuilder(s).custom(hatch_dxf, hatch_in);
        Builder b(s.block);
        // The gradient stands at the very front of the record, before the elevation, and only in
        // releases from R2004 on.
        b.range(R2004, R2018, [](Builder& x) {
            x.f(BL, "gradient").f(BL, "reserved").f(BD, "gradient_angle").f(BD, "gradient_shift");
            x.f(BL, "single_color").f(BD, "tint").f(BL, "num_colors");
            x.repeat("num_colors", "colors", [](Builder& y) {
                y.f(BD, "value").f(BS, "index").f(BL, "rgb").f(RC, "ignored");
            });
            x.f(TV, "gradient_name");
        });
        b.f(BD, "elevation").f(P3BD, "extrusion").f(TV, "pattern").f(B, "solid").f(B, "associative");
        // The step fills two slots: the paths and "derived", which the condition on the pixel size
        // further down depends on.
        b.custom(hatch_paths, hatch_paths_enc, {"paths", "derived"});
        b.f(BS, "style").f(BS, "pattern_type");
        // A solid hatch stores no pattern at all, neither the angle and scale nor the lines.
        // hatch_in and hatch_dxf leave them out under the same condition.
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
        fill_order(s);
    }
    {
        Schema& s = r.define("VIEWPORT", 34, true);
        DxfBuilder(s).custom(viewport_dxf, viewport_in);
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
        // The count was read much earlier, between the grid and the status, while the handles it
        // counts stand here with the other handles.
        b.repeat("num_frozen", "frozen", [](Builder& x) { x.f(H, "handle"); });
        b.f(H, "clip_boundary").f(H, "named_ucs").f(H, "base_ucs");
        b.f(H, "background", R2007).f(H, "visual_style", R2007).f(H, "shade_plot", R2007);
        b.f(H, "sun", R2007);
    }
    for (const char* name : {"IMAGE", "WIPEOUT"}) {
        // These kinds are defined with the number 0, as are HELIX and the two special dimensions,
        // so the number cannot tell them apart and the name has to. image_dxf looks at the name
        // for this reason.
        Schema& s = r.define(name, 0, true);
        DxfBuilder(s).custom(image_dxf, image_in);
        Builder b(s.block);
        b.f(BL, "version").f(P3BD, "origin").f(P3BD, "u").f(P3BD, "v").f(P2RD, "size");
        b.f(BS, "display").f(B, "clipping").f(RC, "brightness").f(RC, "contrast").f(RC, "fade");
        b.f(B, "clip_inverted", R2010).f(BS, "clip_type");
        b.when("clip_type", Equal, 1, [](Builder& x) { x.f(P2RD, "corner1").f(P2RD, "corner2"); });
        // The two conditions on clip_type exclude each other, so a record holds either two corners
        // or a counted list of points.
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
            // The kinds differ only in the points between the shared start and the two handles at
            // the end. The order of the points varies from kind to kind, so they are found by name
            // and not by position.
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
                    // The point p16 is flat here and comes first, while the others have three
                    // coordinates. dimension_dxf still writes it last, as group 16.
                    b.f(P2RD, "p16").f(P3BD, "p13").f(P3BD, "p14").f(P3BD, "p15").f(P3BD, "p10");
                    break;
                case 25:
                    b.f(P3BD, "p10").f(P3BD, "p15").f(BD, "leader_length");
                    break;
                default:  // the diameter keeps its points the other way round
                    b.f(P3BD, "p15").f(P3BD, "p10").f(BD, "leader_length");
                    break;
            }
            // The handles must be declared after the switch, since they follow the points in the
            // record whatever the kind.
            dimension_handles(b);
            DxfBuilder(s).custom(dimension_dxf, dimension_in);
        }
    }
    {
        Schema& s = r.define("ARC_DIMENSION", 0, true);
        Builder b(s.block);
        dimension_common(b);
        // The arc's own values are stored between the shared fields and the handles, flags in
        // between the points. arc_dimension_dxf regroups them by DXF code.
        b.f(P3BD, "p10").f(P3BD, "p13").f(P3BD, "p14").f(P3BD, "p15").f(B, "partial");
        b.f(BD, "arc_start").f(BD, "arc_end").f(B, "has_leader").f(P3BD, "p16").f(P3BD, "p17");
        dimension_handles(b);
        DxfBuilder(s).custom(arc_dimension_dxf, arc_dimension_in);
    }
    {
        Schema& s = r.define("LARGE_RADIAL_DIMENSION", 0, true);
        Builder b(s.block);
        dimension_common(b);
        // The points and the leader length are named as in the other dimensions, so dimension_in
        // fills them from the shared groups; only the jog angle is unknown to it and is set by
        // large_radial_in.
        b.f(P3BD, "p10").f(P3BD, "p13").f(P3BD, "p14").f(P3BD, "p15").f(BD, "leader_length");
        b.f(BD, "jog_angle");
        dimension_handles(b);
        DxfBuilder(s).custom(large_radial_dxf, large_radial_in);
    }
}

}  // namespace brivok_dwg::internal
