// HATCH records: the boundary as polyline paths, the associative links to boundary objects that
// still exist, the pattern lines computed for the file, the gradient, and BRIVOK xdata for what
// the record cannot hold (gradient name and colours, pattern origin, background colour).
#include <cmath>

#include "base/utf8.hpp"
#include "color/palette.hpp"
#include "doc/patterns.hpp"
#include "dxf/group_code.hpp"
#include "io/dxf_write/internal_kinds.hpp"

namespace brivok_io::dxf_write::kinds {

namespace gc = brivok_dxf::gc;

using brivok_color::Color;
using brivok_doc::entity::EntityKind;
using Type = EntityKind::Type;

namespace {

// Builds a hatch record in the fixed order DXF asks for: plane and flags, boundary loops, pattern
// lines unless the fill is solid, gradient, then xdata. Each list is preceded by its count, so
// what is counted must be exactly what is written. The helpers compute pattern lines in drawing
// coordinates and write the gradient's two colour stops.
constexpr double kRadPerDeg = 0.017453292519943295;
constexpr std::size_t kMaxNameBytes = 255;

// Looks in model space and then in each layout; an object found only inside a block definition
// does not count.
bool in_a_space(const Drawing& d, brivok_doc::Handle h) {
    if (d.model.contains(h)) return true;
    for (const auto& l : d.layouts)
        if (l.entities.contains(h)) return true;
    return false;
}

void pattern_line(W& w, const brivok_doc::entity::Hatch& h, const brivok_doc::PatternLine& l) {
    const double a = h.angle, s = h.scale;
    // The line's angle is in degrees and the hatch's in radians. A 45 degree line in a hatch
    // turned by a quarter circle is written as 135.
    const double t = l.angle * kRadPerDeg + a;
    w.f(53, degrees(t));
    // The base point is turned by the hatch angle alone, scaled, then moved by the hatch origin.
    // With a quarter turn, scale 2 and origin (5, 5), the point (1, 0) lands on (5, 7).
    w.f(43, (l.origin.x * std::cos(a) - l.origin.y * std::sin(a)) * s + h.origin.x);
    w.f(44, (l.origin.x * std::sin(a) + l.origin.y * std::cos(a)) * s + h.origin.y);
    // The offset to the next parallel line is given along the line's own direction, so it turns by
    // the full angle t; being a distance, it takes no origin.
    w.f(45, (l.delta.x * std::cos(t) - l.delta.y * std::sin(t)) * s);
    w.f(46, (l.delta.x * std::sin(t) + l.delta.y * std::cos(t)) * s);
    w.i(79, static_cast<std::int64_t>(l.dashes.size()));
    for (double dash : l.dashes) w.f(49, dash * s);
}

void gradient_colour(W& w, double position, const Color& c) {
    w.f(463, position);
    if (c.kind() == Color::Kind::True) {
        const auto rgb = c.rgb();
        w.i(63, brivok_color::nearest_aci(rgb));
        // The exact colour packed into one integer beside the nearest indexed one: 255, 128, 0
        // gives 16744448.
        w.i(421, std::int64_t{rgb.r} * 65536 + std::int64_t{rgb.g} * 256 + rgb.b);
    } else {
        w.i(63, c.to_aci());
    }
}

}  // namespace

bool hatch(W& w, const Drawing& d, const Entity& e, std::string_view owner, bool paper) {
    const auto& h = *e.kind.get_if<Type::Hatch>();
    head(w, e, owner, paper);
    w.p(10, 0.0, 0.0, h.elevation);
    w.p(210, 0.0, 0.0, 1.0);
    w.s(2, h.pattern);
    w.i(70, h.solid ? 1 : 0);
    w.i(71, h.associative ? 1 : 0);
    w.i(91, static_cast<std::int64_t>(h.loops.size()));
    for (const auto& loop : h.loops) {
        // Bit 2 says the path is a polyline, bit 1 that it is external.
        w.i(92, loop.outer ? 3 : 2);
        bool bulges = false;
        // The flag in 72 covers the whole loop and comes before the vertices, so one curved
        // segment makes each vertex of the loop carry a bulge.
        for (const auto& v : loop.vertices) bulges = bulges || !(v.bulge == 0.0);
        w.i(72, bulges ? 1 : 0);
        w.i(73, 1);
        w.i(93, static_cast<std::int64_t>(loop.vertices.size()));
        for (const auto& v : loop.vertices) {
            w.f(10, v.p.x);
            w.f(20, v.p.y);
            if (bulges) w.f(42, v.bulge);
        }
        std::vector<brivok_doc::Handle> kept;
        // Filtered before the count in 97 is written, so the count matches the handles and no link
        // points at an object outside the spaces.
        if (h.associative)
            for (brivok_doc::Handle s : loop.sources)
                if (in_a_space(d, s)) kept.push_back(s);
        w.i(97, static_cast<std::int64_t>(kept.size()));
        for (brivok_doc::Handle s : kept) w.handle(gc::kOwner, s.value());
    }
    w.i(75, h.style);
    w.i(76, 1);
    if (!h.solid) {
        w.f(52, degrees(h.angle));
        w.f(41, h.scale);
        w.i(77, 0);
        // The hatch's own lines first (a user pattern, metric sizes, lines read from a file).
        const auto builtin = h.patternLines.empty() ? brivok_doc::library::pattern(h.pattern) : std::nullopt;
        // builtin stays in scope because lines may refer into it. A pattern with neither own lines
        // nor a library entry writes a count of 0.
        const auto& lines = builtin ? builtin->lines : h.patternLines;
        w.i(78, static_cast<std::int64_t>(lines.size()));
        for (const auto& l : lines) pattern_line(w, h, l);
    }
    w.i(98, 0);
    bool xdata = false;
    if (const auto& g = h.gradient) {
        w.i(450, 1);
        w.i(451, 0);
        w.f(460, g->angle);
        w.f(461, g->centered ? 0.0 : 1.0);
        w.i(452, 0);
        w.f(462, 0.0);
        w.i(453, 2);
        gradient_colour(w, 0.0, g->color1);
        gradient_colour(w, 1.0, g->color2);
        w.s(470, g->name);
        w.s(gc::kXdataApp, "BRIVOK");
        w.s(gc::kXdataString, "GRADIENT");
        w.s(gc::kXdataString, brivok_base::utf8::prefix_bytes(g->name, kMaxNameBytes));
        w.f(gc::kXdataReal, g->angle);
        w.i(gc::kXdataInt16, g->centered ? 1 : 0);
        w.s(gc::kXdataString, g->color1.name());
        w.s(gc::kXdataString, g->color2.name());
        xdata = true;
    }
    if (h.origin.x != 0.0 || h.origin.y != 0.0 || h.background) {
        // The gradient and hatch lists share one application name, so it is written here only if
        // the gradient has not done so.
        if (!xdata) w.s(gc::kXdataApp, "BRIVOK");
        w.s(gc::kXdataString, "HATCH");
        w.p(gc::kXdataWorldPoint, h.origin.x, h.origin.y, 0.0);
        w.s(gc::kXdataString, h.background ? h.background->name() : std::string());
    }
    return true;
}

}  // namespace brivok_io::dxf_write::kinds
