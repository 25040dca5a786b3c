// HATCH: the boundary paths (polyline paths and edge paths of lines, circular arcs, elliptic
// arcs and splines, all read as bulge vertices), their source handles, user-defined pattern
// lines in pattern space, and the gradient, read by position (the same codes mean other things
// in other parts of the record), so nothing of it is a flat table: this file maps both ways.
// Every count read from the file is capped and spline edge degrees are clamped to 1..10; a
// record whose boundary cannot be used gives no entity. Written: the boundary as polyline
// paths, the links to boundary objects that still exist, the pattern lines computed for the
// file, the gradient, and BRIVOK xdata for what the record cannot hold (gradient name and
// colours, pattern origin, background colour).
#include <algorithm>
#include <array>
#include <cmath>
#include <span>

#include "base/utf8.hpp"
#include "color/palette.hpp"
#include "doc/drawing.hpp"
#include "doc/patterns.hpp"
#include "dxf/group_code.hpp"
#include "geom/curve.hpp"
#include "geom/spline.hpp"
#include "io/dxf_kinds/fields.hpp"
#include "io/dxf_kinds/kinds.hpp"
#include "io/dxf_read/pattern.hpp"

namespace brivok_io::dxf_kinds {

namespace {

// Named apart: the folder's files compile together.
namespace hatching {

namespace gc = brivok_dxf::gc;
namespace entity = brivok_doc::entity;

using brivok_color::Color;
using brivok_doc::Drawing;
using brivok_doc::entity::Entity;
using brivok_geom::PolyVertex;
using brivok_geom::Vec2;
using brivok_geom::kTau;
using dxf_read::T;
using dxf_read::Tag;
using dxf_read::builtin_lines;
using dxf_read::kDeg;
using dxf_read::num;
using dxf_read::parse_handle;
using dxf_read::text_of;
using dxf_read::text_view;
using dxf_read::upper;
using dxf_read::xdata;
using dxf_write::W;
using dxf_write::degrees;

// ---- Reading ----

constexpr std::int64_t kMaxPaths = 100'000;
constexpr std::int64_t kMaxPathItems = 1'000'000;  // vertices of a polyline path, edges of an edge path
constexpr std::int64_t kMaxSplineItems = 100'000;  // knots, control points, fit points
constexpr std::int64_t kMaxSources = 4096;
constexpr std::size_t kMaxPatternLines = 1024;
constexpr std::size_t kMaxDashes = 256;

std::int64_t clamp_count(std::int64_t v, std::int64_t hi) { return std::clamp<std::int64_t>(v, 0, hi); }

// A cursor over the record's groups; values by position read as 0 past the end.
class Cursor {
public:
    explicit Cursor(Tags tags) : t_(tags) {}
    std::size_t pos = 0;
    bool at_end() const { return pos >= t_.size(); }
    std::int32_t code(std::size_t at) const { return at < t_.size() ? t_[at].code : -1; }
    double f(std::size_t at) const { return at < t_.size() ? t_[at].f64() : 0.0; }
    std::int64_t i(std::size_t at) const { return at < t_.size() ? t_[at].i64() : 0; }
    // The position of the next group of the code from `pos`, or none.
    std::optional<std::size_t> next(std::int32_t code) const {
        for (std::size_t k = pos; k < t_.size(); ++k)
            if (t_[k].code == code) return k;
        return std::nullopt;
    }
    const Tag& operator[](std::size_t at) const { return t_[at]; }
    std::size_t size() const { return t_.size(); }

private:
    Tags t_;
};

void push_unless_near(std::vector<PolyVertex>& v, Vec2 p) {
    if (!v.empty() && v.back().p.dist(p) <= 1e-9) return;
    v.push_back(PolyVertex{p, 0.0, 0.0, 0.0});
}

void line_edge(const Cursor& c, std::size_t at, std::vector<PolyVertex>& v) {
    push_unless_near(v, Vec2(c.f(at + 1), c.f(at + 2)));
    v.push_back(PolyVertex{Vec2(c.f(at + 3), c.f(at + 4)), 0.0, 0.0, 0.0});
}

void arc_edge(const Cursor& c, std::size_t at, std::vector<PolyVertex>& v) {
    const Vec2 ctr(c.f(at + 1), c.f(at + 2));
    const double r = c.f(at + 3), s = c.f(at + 4) * kDeg, e = c.f(at + 5) * kDeg;
    const bool ccw = at + 6 >= c.size() || c.i(at + 6) != 0;
    Vec2 S, E;
    double sweep;
    if (ccw) {
        S = ctr + Vec2(std::cos(s), std::sin(s)) * r;
        E = ctr + Vec2(std::cos(e), std::sin(e)) * r;
        sweep = std::fmod(e - s, kTau);
        if (sweep < 0.0) sweep += kTau;
        if (!std::isfinite(sweep) || sweep >= kTau || sweep <= 1e-9) sweep = kTau;
    } else {
        S = Vec2(ctr.x + r * std::cos(s), ctr.y - r * std::sin(s));
        E = Vec2(ctr.x + r * std::cos(e), ctr.y - r * std::sin(e));
        double m = std::fmod(e - s, kTau);
        if (m < 0.0) m += kTau;
        if (!std::isfinite(m) || m >= kTau) m = 0.0;
        sweep = m <= 1e-9 ? -kTau : -m;
    }
    push_unless_near(v, S);
    const bool full = std::fabs(std::fabs(sweep) - kTau) < 1e-9;
    const double bulge = std::tan(full ? sweep / 8.0 : sweep / 4.0);
    if (!v.empty()) v.back().bulge = bulge;
    if (full) {
        const double a = (ccw ? s : -s) + sweep / 2.0;
        v.push_back(PolyVertex{ctr + Vec2(std::cos(a), std::sin(a)) * r, bulge, 0.0, 0.0});
    }
    v.push_back(PolyVertex{E, 0.0, 0.0, 0.0});
}

void ellipse_edge(const Cursor& c, std::size_t at, std::vector<PolyVertex>& v) {
    brivok_geom::curve::Ellipse e;
    e.center = Vec2(c.f(at + 1), c.f(at + 2));
    e.major = Vec2(c.f(at + 3), c.f(at + 4));
    e.ratio = c.f(at + 5);
    e.start = c.f(at + 6) * kDeg;
    e.end = c.f(at + 7) * kDeg;
    const bool cw = c.code(at + 8) == 73 && c.i(at + 8) == 0;
    if (cw) {
        const double s = e.start;
        e.start = -e.end;
        e.end = -s;
    }
    std::vector<Vec2> pts;
    e.tessellate(0.001 * e.major.len(), pts);
    if (cw) std::reverse(pts.begin(), pts.end());
    for (Vec2 p : pts) v.push_back(PolyVertex{p, 0.0, 0.0, 0.0});
}

// A spline edge from the group after its 72; returns the position after what it consumed.
std::size_t spline_edge(const Cursor& c, std::size_t at, std::vector<PolyVertex>& v) {
    std::size_t k = at + 1;
    std::int64_t degree = 3, knot_count = 0, control_count = 0;
    for (; k < c.size(); ++k) {
        const std::int32_t code = c.code(k);
        if (code == 94) degree = clamp_count(c.i(k), kMaxSplineItems);
        else if (code == 95) knot_count = clamp_count(c.i(k), kMaxSplineItems);
        else if (code == 96) control_count = clamp_count(c.i(k), kMaxSplineItems);
        else if (code != 73 && code != 74) break;
    }
    // Evaluation costs the square of the degree per point: a file may not ask for more than 10.
    const auto top = static_cast<std::int64_t>(brivok_geom::kMaxFileSplineDegree);
    const auto p = static_cast<std::size_t>(std::clamp<std::int64_t>(degree, 1, top));
    std::vector<double> knots;
    while (k < c.size() && c.code(k) == 40 && static_cast<std::int64_t>(knots.size()) < knot_count) knots.push_back(c.f(k++));
    std::vector<Vec2> control;
    std::vector<double> weights;
    while (k < c.size() && c.code(k) == 10 && static_cast<std::int64_t>(control.size()) < control_count) {
        control.emplace_back(c.f(k), c.f(k + 1));
        k += 2;
        if (c.code(k) == 42) weights.push_back(c.f(k++));
    }
    std::vector<Vec2> fit;
    if (c.code(k) == 97) {
        const std::int64_t n = clamp_count(c.i(k), kMaxSplineItems);
        ++k;
        while (k < c.size() && c.code(k) == 11 && static_cast<std::int64_t>(fit.size()) < n) {
            fit.emplace_back(c.f(k), c.f(k + 1));
            k += 2;
        }
    }
    if (weights.size() != control.size()) weights.clear();

    brivok_geom::Spline sp;
    const std::size_t n = control.size();
    if (p < n && knots.size() == n + p + 1 && std::is_sorted(knots.begin(), knots.end())) {
        sp.degree = p;
        sp.knots = std::move(knots);
        sp.control = std::move(control);
        sp.weights = std::move(weights);
    } else if (n == 0 && fit.size() >= 2) {
        sp = brivok_geom::Spline::fit_with(fit, false, brivok_geom::FitOptions{});
    } else {
        sp = brivok_geom::Spline::from_control(std::move(control), p);
    }
    std::vector<Vec2> pts = sp.tessellate(0.001);
    // A long spline of few control points tessellates to thousands of points; a file of many
    // small spline edges could so ask for hundreds of times its own size. At most 64 points per
    // control or fit point are kept (evenly spaced, both ends included).
    const std::size_t cap = 64 * (n + fit.size()) + 64;
    if (pts.size() > cap) {
        std::vector<Vec2> kept;
        kept.reserve(cap);
        for (std::size_t i = 0; i < cap; ++i) kept.push_back(pts[i * (pts.size() - 1) / (cap - 1)]);
        pts = std::move(kept);
    }
    for (std::size_t i = 0; i < pts.size(); ++i) {
        if (i == 0 && !v.empty() && v.back().p.dist(pts[0]) <= 1e-9) continue;
        v.push_back(PolyVertex{pts[i], 0.0, 0.0, 0.0});
    }
    return k;
}

// Source handles after a path: see the rules on the 97 group in the hatch reader.
std::vector<brivok_doc::Handle> sources(Cursor& c) {
    std::vector<brivok_doc::Handle> out;
    auto find97 = [&](std::size_t from) -> std::optional<std::size_t> {
        for (std::size_t k = from; k < c.size(); ++k) {
            const std::int32_t code = c.code(k);
            if (code == 75 || code == 92) return std::nullopt;
            if (code == 97) return k;
        }
        return std::nullopt;
    };
    std::optional<std::size_t> at = find97(c.pos);
    if (!at) return out;
    const std::int32_t after = c.code(*at + 1);
    if (!(after == 330 || after == 75 || after == 92 || *at + 1 >= c.size())) {
        at = find97(*at + 1);
        if (!at || c.code(*at + 1) != 330) return out;
    }
    const std::int64_t n = clamp_count(c.i(*at), kMaxSources);
    std::size_t k = *at + 1;
    std::string buf;
    while (k < c.size() && c.code(k) == 330 && static_cast<std::int64_t>(out.size()) < n) {
        if (auto h = parse_handle(text_view(c[k], buf))) out.push_back(*h);
        ++k;
    }
    c.pos = k;
    return out;
}

// The boundary paths after the first group 91; none when one of them breaks off.
std::optional<std::vector<entity::HatchLoop>> paths(Cursor& c, std::int64_t count) {
    std::vector<entity::HatchLoop> loops;
    for (std::int64_t path = 0; path < count; ++path) {
        if (c.at_end()) return std::nullopt;
        const std::optional<std::size_t> g92 = c.next(92);
        if (!g92) return std::nullopt;
        const std::int64_t flags = c.i(*g92);
        c.pos = *g92 + 1;
        entity::HatchLoop loop;
        loop.outer = (flags & 1) != 0;
        if ((flags & 2) != 0) {
            const bool bulges = c.code(*g92 + 1) == 72 && c.i(*g92 + 1) != 0;
            const std::optional<std::size_t> g93 = c.next(93);
            if (!g93) return std::nullopt;
            const std::int64_t n = clamp_count(c.i(*g93), kMaxPathItems);
            std::size_t k = *g93 + 1;
            // Each vertex takes at least two groups, so the record bounds what is reserved.
            loop.vertices.reserve(static_cast<std::size_t>(std::min<std::int64_t>(n, static_cast<std::int64_t>(c.size() / 2))));
            for (std::int64_t i = 0; i < n; ++i) {
                if (c.code(k) != 10 || c.code(k + 1) != 20) return std::nullopt;
                PolyVertex pv{Vec2(c.f(k), c.f(k + 1)), 0.0, 0.0, 0.0};
                k += 2;
                if (bulges && c.code(k) == 42) pv.bulge = c.f(k++);
                loop.vertices.push_back(pv);
            }
            c.pos = k;
        } else {
            const std::optional<std::size_t> g93 = c.next(93);
            if (!g93) return std::nullopt;
            const std::int64_t n = clamp_count(c.i(*g93), kMaxPathItems);
            c.pos = *g93 + 1;
            for (std::int64_t i = 0; i < n; ++i) {
                if (c.at_end()) return std::nullopt;
                const std::optional<std::size_t> g72 = c.next(72);
                if (!g72) return std::nullopt;
                const std::size_t at = *g72;
                switch (c.i(at)) {
                case 1: line_edge(c, at, loop.vertices); c.pos = at + 5; break;
                case 2: arc_edge(c, at, loop.vertices); c.pos = at + 6; break;
                case 3: ellipse_edge(c, at, loop.vertices); c.pos = at + 8; break;
                case 4: c.pos = spline_edge(c, at, loop.vertices); break;
                default: c.pos = at + 1; break;
                }
            }
        }
        if (loop.vertices.size() > 1 && loop.vertices.front().p.dist(loop.vertices.back().p) <= 1e-9) loop.vertices.pop_back();
        if (loop.vertices.capacity() > loop.vertices.size() + loop.vertices.size() / 8 + 16) loop.vertices.shrink_to_fit();
        loop.sources = sources(c);
        loops.push_back(std::move(loop));
    }
    return loops;
}

Color index_color(std::int64_t v) {
    if (v == 0) return Color::by_block();
    if (v >= 1 && v <= 255) return Color::index(static_cast<std::uint8_t>(v));
    return Color::by_layer();
}

std::optional<entity::Gradient> gradient(Tags tags, Tags brivok) {
    entity::Gradient g{"LINEAR", Color::index(5), Color::index(7), 0.0, true};
    std::string buf;
    std::size_t first450 = tags.size();
    for (std::size_t i = 0; i < tags.size(); ++i)
        if (tags[i].code == 450) {
            first450 = i;
            break;
        }
    if (first450 < tags.size()) {
        if (tags[first450].i64() != 1) return std::nullopt;
        std::optional<Color> idx[2], tru[2];
        int entry = -1;
        for (std::size_t i = first450 + 1; i < tags.size() && tags[i].code != gc::kXdataApp; ++i) {
            const Tag& t = tags[i];
            switch (t.code) {
            case 460: g.angle = num(t); break;
            case 461: g.centered = std::fabs(num(t)) < 1e-9; break;
            case 470: g.name = text_of(t); break;
            case 463: ++entry; break;
            case 63:
                if (entry >= 0 && entry < 2) idx[entry] = index_color(t.i64());
                break;
            case 421: {
                if (entry < 0 || entry >= 2) break;
                const std::int64_t v = t.i64();
                tru[entry] = Color::true_color(brivok_color::Rgb{static_cast<std::uint8_t>((v >> 16) & 0xFF),
                                                                 static_cast<std::uint8_t>((v >> 8) & 0xFF),
                                                                 static_cast<std::uint8_t>(v & 0xFF)});
                break;
            }
            default: break;
            }
        }
        if (tru[0]) g.color1 = *tru[0];
        else if (idx[0]) g.color1 = *idx[0];
        if (tru[1]) g.color2 = *tru[1];
        else if (idx[1]) g.color2 = *idx[1];
        return g;
    }
    std::size_t k = 0;
    while (k < brivok.size() && !(brivok[k].code == gc::kXdataString && text_view(brivok[k], buf) == "GRADIENT")) ++k;
    if (k == brivok.size()) return std::nullopt;
    int texts = 0;
    bool angle = false, centered = false;
    for (std::size_t i = k + 1; i < brivok.size(); ++i) {
        const Tag& t = brivok[i];
        if (t.code == gc::kXdataString && texts < 3) {
            std::string_view s = text_view(t, buf);
            if (texts == 0) g.name = std::string(s);
            else if (auto col = Color::parse(s)) (texts == 1 ? g.color1 : g.color2) = *col;
            ++texts;
        } else if (t.code == gc::kXdataReal && !angle) {
            g.angle = num(t);
            angle = true;
        } else if (t.code == gc::kXdataInt16 && !centered) {
            g.centered = t.i64() != 0;
            centered = true;
        }
    }
    return g;
}

// A pattern line's offset as the file holds it, from its spacing in pattern space turned by an
// angle of cosine `c` and sine `sn`, and scaled: the writer's form, which the reader matches.
Vec2 turned_offset(Vec2 delta, double c, double sn, double scale) {
    return Vec2((delta.x * c - delta.y * sn) * scale, (delta.x * sn + delta.y * c) * scale);
}

// The turn of a pattern line: its angle in pattern space (degrees) and the hatch's (radians).
double line_turn(double line_deg, double hatch_angle) { return line_deg * kDeg + hatch_angle; }

// Values near `v`, four steps either way of two sizes: units in the last place of `v`, and
// quarters of one of `size`, in which a coordinate near zero beside a larger one moves the offset.
std::array<double, 17> near_values(double v, double size) {
    const double fine = std::nextafter(std::fabs(v), HUGE_VAL) - std::fabs(v);
    const double coarse = std::max(fine, (std::nextafter(size, HUGE_VAL) - size) / 4);
    std::array<double, 17> out{v};
    for (std::size_t k = 1; k <= 4; ++k) {
        const double n = static_cast<double>(k);
        out[4 * k - 3] = v - n * fine;
        out[4 * k - 2] = v + n * fine;
        out[4 * k - 1] = v - n * coarse;
        out[4 * k] = v + n * coarse;
    }
    return out;
}

// Of the spacings near the one computed, the first the writer turns into the file's offset
// exactly: turning there and back loses a unit in the last place now and then, and a hatch saved
// and read again crept by one each time. None such: nothing.
std::optional<Vec2> settled_delta(Vec2 delta, double turn, double scale, Vec2 offset) {
    const double c = std::cos(turn), sn = std::sin(turn);
    auto exact = [&](Vec2 d) {
        const Vec2 o = turned_offset(d, c, sn, scale);
        return o.x == offset.x && o.y == offset.y;
    };
    if (exact(delta)) return delta;
    // What the offset misses by, turned back, moves a coordinate near zero in steps finer than
    // any of the larger one's units.
    Vec2 d = delta;
    for (int pass = 0; pass < 3; ++pass) {
        const Vec2 o = turned_offset(d, c, sn, scale);
        const Vec2 miss((offset.x - o.x) / scale, (offset.y - o.y) / scale);
        d = Vec2(d.x + (miss.x * c + miss.y * sn), d.y + (miss.y * c - miss.x * sn));
        if (exact(d)) return d;
    }
    const double size = std::max(std::fabs(delta.x), std::fabs(delta.y));
    const auto xs = near_values(delta.x, size), ys = near_values(delta.y, size);
    for (double x : xs)
        for (double y : ys)
            if (exact(Vec2(x, y))) return Vec2(x, y);
    return std::nullopt;
}

// Line angles in pattern space (degrees) that the writer, adding the hatch's angle, turns into
// the file's angle exactly, found the same way, nearest first; the one computed when none is.
// Several may: each turns the spacing a little differently.
std::vector<double> settled_angles(double line_deg, double hatch_angle, double file_deg) {
    std::vector<double> out;
    auto exact = [&](double a) { return degrees(line_turn(a, hatch_angle)) == file_deg; };
    auto take = [&](double a) {
        if (exact(a) && std::find(out.begin(), out.end(), a) == out.end()) out.push_back(a);
    };
    take(line_deg);
    double a = line_deg;
    for (int pass = 0; pass < 3; ++pass) {
        a += file_deg - degrees(line_turn(a, hatch_angle));
        take(a);
    }
    for (double v : near_values(line_deg, std::fabs(file_deg))) take(v);
    if (out.empty()) out.push_back(line_deg);
    return out;
}

// User-defined pattern lines from the definition groups, in pattern space.
std::vector<brivok_doc::PatternLine> pattern_lines(Tags tags, double scale, double angle, Vec2 origin) {
    std::vector<brivok_doc::PatternLine> out;
    std::size_t k = 0;
    while (k < tags.size() && tags[k].code != 78) ++k;
    if (k + 1 >= tags.size() || tags[k + 1].code != 53) return out;
    struct Raw {
        double angle = 0.0, bx = 0.0, by = 0.0, ox = 0.0, oy = 0.0;
        std::vector<double> dashes;
    };
    std::vector<Raw> raw;
    for (std::size_t i = k + 1; i < tags.size(); ++i) {
        const Tag& t = tags[i];
        if (t.code == 53) {
            if (raw.size() >= kMaxPatternLines) break;
            raw.push_back(Raw{num(t), 0.0, 0.0, 0.0, 0.0, {}});
            continue;
        }
        Raw& l = raw.back();
        switch (t.code) {
        case 43: l.bx = num(t); break;
        case 44: l.by = num(t); break;
        case 45: l.ox = num(t); break;
        case 46: l.oy = num(t); break;
        case 49:
            if (l.dashes.size() < kMaxDashes) l.dashes.push_back(num(t));
            break;
        case 79: break;
        default: i = tags.size() - 1; break;  // any other group ends the definition
        }
    }
    const double s = scale > 1e-9 ? scale : 1.0;
    const double ca = std::cos(angle), sa = std::sin(angle);
    for (const Raw& l : raw) {
        bool finite = std::isfinite(l.angle) && std::isfinite(l.bx) && std::isfinite(l.by) && std::isfinite(l.ox) &&
                      std::isfinite(l.oy);
        for (double d : l.dashes) finite = finite && std::isfinite(d);
        if (!finite) continue;
        brivok_doc::PatternLine p;
        const double px = l.bx - origin.x, py = l.by - origin.y;
        p.origin = Vec2((px * ca + py * sa) / s, (py * ca - px * sa) / s);
        // The spacing turned back by the turn the writer will give it, for the first angle whose
        // turn gives the file's offset back.
        const Vec2 offset(l.ox, l.oy);
        const auto angles = settled_angles(l.angle - angle * 57.29577951308232, angle, l.angle);
        for (double a : angles) {
            const double L = line_turn(a, angle), cl = std::cos(L), sl = std::sin(L);
            const Vec2 d((l.ox * cl + l.oy * sl) / s, (l.oy * cl - l.ox * sl) / s);
            const std::optional<Vec2> exact = s == scale ? settled_delta(d, L, scale, offset) : std::nullopt;
            if (a == angles.front() || exact) {
                p.angle = a;
                p.delta = exact.value_or(d);
            }
            if (exact) break;
        }
        p.dashes.reserve(l.dashes.size());
        for (double d : l.dashes) p.dashes.push_back(d / s);
        out.push_back(std::move(p));
    }
    return out;
}

// A file that keeps no origin of its own has the pattern's in the lines' base points: a built-in
// pattern's first line starts at a known place from it, and the first line of lines the file
// defines itself (user-defined or custom, group 76 0 or 2) at the origin, which gives it back,
// so that the origin can be set again and the lines are the built-in ones where they are.
void take_origin(std::string_view name, std::optional<std::int64_t> type, entity::Hatch& h,
                 std::vector<brivok_doc::PatternLine>& lines) {
    auto first = dxf_read::builtin_first_origin(name);
    if (!first && type && (*type == 0 || *type == 2)) first = Vec2();
    if (!first || lines.empty()) return;
    const Vec2 shift = lines.front().origin - *first;
    const double s = h.scale > 1e-9 ? h.scale : 1.0;
    const Vec2 origin = h.origin + turned_offset(shift, std::cos(h.angle), std::sin(h.angle), s);
    if (!std::isfinite(origin.x) || !std::isfinite(origin.y)) return;
    h.origin = origin;
    for (auto& l : lines) l.origin -= shift;
}

std::optional<entity::Hatch> read_hatch_record(Tags tags) {
    if (tags.empty()) return std::nullopt;
    std::string buf;
    entity::Hatch h;
    const Tags brivok = xdata(tags, "BRIVOK");
    bool origin_given = false;
    if (brivok.size() >= 2) {
        std::size_t k = 0;
        while (k < brivok.size() && !(brivok[k].code == gc::kXdataString && text_view(brivok[k], buf) == "HATCH")) ++k;
        if (k < brivok.size()) {
            origin_given = true;
            if (k + 1 < brivok.size() && brivok[k + 1].code == gc::kXdataWorldPoint) h.origin.x = brivok[k + 1].f64();
            if (k + 2 < brivok.size() && brivok[k + 2].code == gc::kXdataWorldPoint + 10) h.origin.y = brivok[k + 2].f64();
            if (k + 4 < brivok.size() && brivok[k + 4].code == gc::kXdataString) h.background = Color::parse(text_view(brivok[k + 4], buf));
        }
    }
    const T g(tags);
    std::string name = g.s(2).value_or("SOLID");
    const bool solid_flag = g.i(70).value_or(0) == 1;

    std::size_t first91 = tags.size();
    for (std::size_t i = 0; i < tags.size(); ++i)
        if (tags[i].code == 91) {
            first91 = i;
            break;
        }
    if (first91 == tags.size()) return std::nullopt;
    const std::int64_t count = clamp_count(tags[first91].i64(), kMaxPaths);
    Cursor c(tags);
    c.pos = first91 + 1;
    auto loops = paths(c, count);
    if (!loops) return std::nullopt;
    h.loops = std::move(*loops);

    h.solid = solid_flag || upper(name) == "SOLID";
    h.scale = g.f(41, 1.0);
    h.angle = g.f(52) * kDeg;
    if (!h.solid) {
        // Lines a built-in name gives anyway are not kept; any others are, as the file has them.
        std::vector<brivok_doc::PatternLine> lines = pattern_lines(tags, h.scale, h.angle, h.origin);
        if (!origin_given) take_origin(name, g.i(76), h, lines);
        if (!builtin_lines(name, lines)) h.patternLines = std::move(lines);
    }
    h.pattern = upper(name);
    const auto assoc = g.i(71);
    h.associative = assoc && *assoc != 0;
    h.style = static_cast<std::uint8_t>(g.i(75).value_or(0) & 0xFF);
    h.elevation = g.f(30);
    h.gradient = gradient(tags, brivok);
    return h;
}


// A downward extrusion mirrors the hatch's plane: x, bulges, the origin's x and the elevation
// change sign, the pattern angle and a gradient's direction become their mirror images.
void mirror_hatch(entity::Hatch& h) {
    if (h.elevation != 0.0) h.elevation = -h.elevation;
    for (entity::HatchLoop& loop : h.loops)
        for (brivok_geom::PolyVertex& v : loop.vertices) {
            v.p.x = -v.p.x;
            if (v.bulge != 0.0) v.bulge = -v.bulge;  // straight stays +0, as written back
        }
    h.angle = brivok_geom::norm_angle(brivok_geom::kPi - h.angle);
    entity::reflect_pattern(h);
    if (h.gradient) h.gradient->angle = brivok_geom::norm_angle(brivok_geom::kPi - h.gradient->angle);
    // The pattern origin is a point of the same plane.
    if (h.origin.x != 0.0) h.origin.x = -h.origin.x;
}

std::optional<entity::EntityKind> read_hatch(Tags tags, const entity::Common& c) {
    std::optional<entity::Hatch> h = read_hatch_record(tags);
    if (!h) return std::nullopt;
    if (c.extrusion.z < 0.0) mirror_hatch(*h);
    return entity::EntityKind(std::move(*h));
}

// ---- Writing ----

constexpr std::size_t kMaxNameBytes = 255;

bool in_a_space(const Drawing& d, brivok_doc::Handle h) {
    if (d.model.contains(h)) return true;
    for (const auto& l : d.layouts)
        if (l.entities.contains(h)) return true;
    return false;
}

void pattern_line(W& w, const brivok_doc::entity::Hatch& h, const brivok_doc::PatternLine& l) {
    const double a = h.angle, s = h.scale;
    const double t = line_turn(l.angle, a);
    w.f(53, degrees(t));
    w.f(43, (l.origin.x * std::cos(a) - l.origin.y * std::sin(a)) * s + h.origin.x);
    w.f(44, (l.origin.x * std::sin(a) + l.origin.y * std::cos(a)) * s + h.origin.y);
    const Vec2 offset = turned_offset(l.delta, std::cos(t), std::sin(t), s);
    w.f(45, offset.x);
    w.f(46, offset.y);
    w.i(79, static_cast<std::int64_t>(l.dashes.size()));
    for (double dash : l.dashes) w.f(49, dash * s);
}

void gradient_colour(W& w, double position, const Color& c) {
    w.f(463, position);
    if (c.kind() == Color::Kind::True) {
        const auto rgb = c.rgb();
        w.i(63, brivok_color::nearest_aci(rgb));
        w.i(421, std::int64_t{rgb.r} * 65536 + std::int64_t{rgb.g} * 256 + rgb.b);
    } else {
        w.i(63, c.to_aci());
    }
}

void write_hatch(W& w, const Drawing& d, const Entity& e, std::string_view owner, bool paper, const dxf_write::Ctx&) {
    const auto& h = *e.kind.get_if<entity::EntityKind::Type::Hatch>();
    dxf_write::head(w, e, owner, paper);
    w.p(10, 0.0, 0.0, h.elevation);
    w.p(210, 0.0, 0.0, 1.0);
    w.s(2, h.pattern);
    w.i(70, h.solid ? 1 : 0);
    w.i(71, h.associative ? 1 : 0);
    w.i(91, static_cast<std::int64_t>(h.loops.size()));
    for (const auto& loop : h.loops) {
        w.i(92, loop.outer ? 3 : 2);
        // The path is closed: a last vertex on the first is not written, as the reader drops it,
        // so that what is reopened writes the same file again.
        std::span<const PolyVertex> vertices = loop.vertices;
        while (vertices.size() > 1 && vertices.front().p.dist(vertices.back().p) <= 1e-9) {
            vertices = vertices.first(vertices.size() - 1);
        }
        bool bulges = false;
        for (const auto& v : vertices) bulges = bulges || !(v.bulge == 0.0);
        w.i(72, bulges ? 1 : 0);
        w.i(73, 1);
        w.i(93, static_cast<std::int64_t>(vertices.size()));
        for (const auto& v : vertices) {
            w.f(10, v.p.x);
            w.f(20, v.p.y);
            if (bulges) w.f(42, v.bulge);
        }
        std::vector<brivok_doc::Handle> kept;
        if (h.associative)
            for (brivok_doc::Handle s : loop.sources)
                if (in_a_space(d, s) || (w.block_store != nullptr && w.block_store->contains(s))) kept.push_back(s);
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
        if (!xdata) w.s(gc::kXdataApp, "BRIVOK");
        w.s(gc::kXdataString, "HATCH");
        w.p(gc::kXdataWorldPoint, h.origin.x, h.origin.y, 0.0);
        w.s(gc::kXdataString, h.background ? h.background->name() : std::string());
    }
}


}  // namespace hatching

}  // namespace

extern const KindIo kHatchIo{.type = Type::Hatch, .read_or_none = hatching::read_hatch, .write_with = hatching::write_hatch};

}  // namespace brivok_io::dxf_kinds
