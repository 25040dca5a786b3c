#include "io/svg.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>

#include <fmt/format.h>

#include "doc/drawing.hpp"
#include "render/space.hpp"

namespace brivok_io::svg {

namespace {

using brivok_geom::Bounds2;
using brivok_geom::Vec2;
using brivok_render::Curve;
using brivok_render::DPrim;
using brivok_render::PrimKind;

// Numbers carry no more decimals than this, nor finer steps than this fraction of the picture.
constexpr int kMaxDecimals = 6;
constexpr double kFinestStep = 1e-7;
// Curves are tessellated within this fraction of the picture (or the builder's default, if
// coarser): far below a pixel however far the picture is zoomed.
constexpr double kCurveTolerance = 1e-5;

bool finite(Vec2 p) { return std::isfinite(p.x) && std::isfinite(p.y); }

// A finite stand-in for a size too large for a double.
double capped(double v) { return std::isfinite(v) ? v : std::numeric_limits<double>::max(); }

// Drawing coordinates to the picture's: from its left edge, down from its top edge.
struct Frame {
    double left = 0.0;
    double top = 1.0;
    double width = 1.0;   // W
    double height = 1.0;  // H
    double stroke = 0.0;  // u
    double reach = 0.0;   // how far infinite lines run beyond their distance from the centre
    Vec2 centre;          // of the box framed
    int decimals = kMaxDecimals;

    Vec2 map(Vec2 p) const { return {p.x - left, top - p.y}; }
};

Frame frame_of(const brivok_render::DisplayList& list, const std::optional<ExportWindow>& window) {
    Bounds2 box;
    bool margin = true;
    if (window && !window->bounds().is_empty()) {
        box = window->bounds();
        margin = false;
    } else {
        box = list.extents;
    }
    Frame f;
    double w = 1.0;
    double h = 1.0;
    double m = margin ? 0.02 : 0.0;
    if (!box.is_empty()) {
        w = capped(std::max(box.width(), 1e-9));
        h = capped(std::max(box.height(), 1e-9));
        m = margin ? 0.02 * std::max(w, h) : 0.0;
        f.left = box.min.x - m;
        f.top = box.max.y + m;
        f.centre = box.center();
    }
    f.width = capped(w + 2.0 * m);
    f.height = capped(h + 2.0 * m);
    f.stroke = std::max(f.width, f.height) / 1500.0;
    f.reach = capped(2.0 * (f.width + f.height));
    const double step = kFinestStep * std::max(f.width, f.height);
    f.decimals = std::clamp(static_cast<int>(std::ceil(-std::log10(step))), 0, kMaxDecimals);
    return f;
}

// The build options: curves noted, and tessellated as finely as the picture needs, by the box the
// picture will frame (the window, or the drawing's extents).
brivok_render::RenderOptions options_for(const brivok_doc::Drawing& drawing, const brivok_doc::Space& space,
                                         const std::optional<ExportWindow>& window) {
    brivok_render::RenderOptions o = brivok_render::RenderOptions::standard();
    o.curves = true;
    const Bounds2 box = window && !window->bounds().is_empty() ? window->bounds() : drawing.extents(space);
    if (!box.is_empty()) {
        const double t = kCurveTolerance * std::max(box.width(), box.height());
        if (std::isfinite(t) && t > o.chord_tolerance) o.chord_tolerance = t;
    }
    return o;
}

// Principal radii and the angle of the first (radians) of the ellipse with conjugate
// semi-diameters u and v, by the closed-form singular values of the matrix [u v].
struct Axes {
    double rx = 0.0;
    double ry = 0.0;
    double angle = 0.0;
};

Axes axes_of(Vec2 u, Vec2 v) {
    const double e = (u.x + v.y) / 2.0;
    const double f = (u.x - v.y) / 2.0;
    const double g = (u.y + v.x) / 2.0;
    const double h = (u.y - v.x) / 2.0;
    const double q = std::hypot(e, h);
    const double r = std::hypot(f, g);
    const double rx = q + r;
    const double ry = std::fabs(q - r);
    // A circle's angle is arbitrary: 0.
    return {rx, ry, rx - ry <= rx * 1e-9 ? 0.0 : (std::atan2(h, e) + std::atan2(g, f)) / 2.0};
}

class Writer {
public:
    explicit Writer(const Frame& f) : f_(f) {}

    void header() {
        out_.append(std::string_view(R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 )"));
        num(f_.width);
        out_.push_back(' ');
        num(f_.height);
        // The height in pixels, rounded to a whole number; finite even for the widest ratios.
        const double px = capped(f_.height / f_.width * 1600.0);
        fmt::format_to(std::back_inserter(out_), R"(" width="1600" height="{:.0f}">)", px);
        out_.append(std::string_view(R"(<rect width="100%" height="100%" fill="white"/>)"));
    }

    void prim(const brivok_render::DisplayList& list, const DPrim& p, const Curve* c) {
        if (c != nullptr && curve(p, *c)) return;
        const std::span<const Vec2> v = list.vertices_of(p);
        switch (p.kind) {
            case PrimKind::Polyline: polyline(p, v); break;
            case PrimKind::Triangles:
            case PrimKind::BackgroundTriangles: triangles(p, v); break;
            case PrimKind::Point: point(p, v); break;
            case PrimKind::ConstructionLine:
            case PrimKind::Ray: infinite(p, v); break;
        }
    }

    std::string finish() {
        out_.append(std::string_view("</svg>"));
        return fmt::to_string(out_);
    }

private:
    // Fixed decimals; where the scaled value is a safe integer it is written directly, which is
    // many times faster than general formatting and gives the same digits.
    void num(double v) {
        static constexpr std::array<double, kMaxDecimals + 1> kScale{1, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6};
        const int d = f_.decimals;
        const double scaled = std::round(std::fabs(v) * kScale[static_cast<std::size_t>(d)]);
        if (!(scaled < 9e15)) {
            fmt::format_to(std::back_inserter(out_), "{:.{}f}", v, d);
            return;
        }
        auto n = static_cast<std::uint64_t>(scaled);
        std::array<char, 24> buf{};
        char* end = buf.data() + buf.size();
        char* at = end;
        for (int k = 0; k < d; ++k) {
            *--at = static_cast<char>('0' + n % 10);
            n /= 10;
        }
        if (d > 0) *--at = '.';
        do {
            *--at = static_cast<char>('0' + n % 10);
            n /= 10;
        } while (n != 0);
        if (std::signbit(v)) *--at = '-';
        out_.append(at, end);
    }

    // A curve as a circle or elliptical arc element; false (nothing written) when it is too
    // flat or too small for one, and its polyline stands instead.
    bool curve(const DPrim& p, const Curve& c) {
        const Vec2 centre = f_.map(c.centre);
        const Vec2 u{c.u.x, -c.u.y};
        const Vec2 v{c.v.x, -c.v.y};
        const Axes a = axes_of(u, v);
        // Radii of a few output steps would be distorted by the rounding of the ends.
        const double step = std::pow(10.0, -f_.decimals);
        if (!finite(centre) || !std::isfinite(a.rx) || !(a.ry > a.rx * 1e-6) || !(a.ry >= 100.0 * step)) return false;
        const bool whole = c.sweep >= brivok_geom::kTau;
        if (whole && a.rx - a.ry <= a.rx * 1e-9) {
            out_.append(std::string_view(R"(<circle cx=")"));
            num(centre.x);
            out_.append(std::string_view(R"(" cy=")"));
            num(centre.y);
            out_.append(std::string_view(R"(" r=")"));
            num(a.rx);
            out_.append(std::string_view(R"(" fill="none" stroke=")"));
            colour(p);
            out_.append(std::string_view(R"(" stroke-width=")"));
            num(f_.stroke);
            out_.append(std::string_view(R"("/>)"));
            return true;
        }
        auto at = [&](double t) { return centre + u * std::cos(t) + v * std::sin(t); };
        out_.append(std::string_view(R"(<path fill="none" stroke=")"));
        colour(p);
        out_.append(std::string_view(R"(" stroke-width=")"));
        num(f_.stroke);
        out_.append(std::string_view(R"(" stroke-linecap="round" d="M)"));
        pair(at(c.start));
        // Pieces of at most half a turn: the large-arc flag stays 0 and no piece's ends meet.
        const int pieces = c.sweep > brivok_geom::kPi ? 2 : 1;
        const char* flags = u.x * v.y - u.y * v.x > 0.0 ? " 0 1 " : " 0 0 ";
        for (int k = 1; k <= pieces; ++k) {
            out_.push_back('A');
            num(a.rx);
            out_.push_back(' ');
            num(a.ry);
            out_.push_back(' ');
            num(a.angle * 180.0 / brivok_geom::kPi);
            out_.append(std::string_view(flags));
            pair(at(c.start + c.sweep * k / pieces));
        }
        out_.append(std::string_view(R"("/>)"));
        return true;
    }

    void colour(const DPrim& p, bool background = false) {
        if (background) {
            out_.append(std::string_view("#ffffff"));
        } else if (p.contrast) {
            out_.append(std::string_view("#000000"));
        } else {
            fmt::format_to(std::back_inserter(out_), "#{:02x}{:02x}{:02x}", p.r, p.g, p.b);
        }
    }

    void polyline_element(const DPrim& p, std::span<const Vec2> mapped) {
        out_.append(std::string_view(R"(<polyline fill="none" stroke=")"));
        colour(p);
        out_.append(std::string_view(R"(" stroke-width=")"));
        num(f_.stroke);
        out_.append(std::string_view(R"(" stroke-linecap="round" stroke-linejoin="round" points=")"));
        for (Vec2 q : mapped) {
            num(q.x);
            out_.push_back(',');
            num(q.y);
            out_.push_back(' ');
        }
        out_.append(std::string_view(R"("/>)"));
    }

    // A polyline whose mapped points are not all finite becomes one element per finite run of
    // two points or more.
    void polyline(const DPrim& p, std::span<const Vec2> v) {
        pts_.clear();
        bool all = true;
        for (Vec2 q : v) {
            pts_.push_back(f_.map(q));
            all = all && finite(pts_.back());
        }
        if (all) {
            polyline_element(p, pts_);
            return;
        }
        std::size_t start = 0;
        for (std::size_t i = 0; i <= pts_.size(); ++i) {
            if (i < pts_.size() && finite(pts_[i])) continue;
            if (i - start >= 2) polyline_element(p, std::span<const Vec2>(pts_).subspan(start, i - start));
            start = i + 1;
        }
    }

    void triangles(const DPrim& p, std::span<const Vec2> v) {
        out_.append(std::string_view(R"(<path fill=")"));
        colour(p, p.kind == PrimKind::BackgroundTriangles);
        out_.append(std::string_view(R"(" d=")"));
        for (std::size_t i = 0; i + 3 <= v.size(); i += 3) {
            const Vec2 a = f_.map(v[i]);
            const Vec2 b = f_.map(v[i + 1]);
            const Vec2 c = f_.map(v[i + 2]);
            if (!finite(a) || !finite(b) || !finite(c)) continue;
            out_.push_back('M');
            pair(a);
            out_.push_back('L');
            pair(b);
            out_.push_back('L');
            pair(c);
            out_.push_back('Z');
        }
        out_.append(std::string_view(R"("/>)"));
    }

    void pair(Vec2 q) {
        num(q.x);
        out_.push_back(' ');
        num(q.y);
    }

    void point(const DPrim& p, std::span<const Vec2> v) {
        if (v.empty()) return;
        const Vec2 q = f_.map(v[0]);
        if (!finite(q)) return;
        out_.append(std::string_view(R"(<circle cx=")"));
        num(q.x);
        out_.append(std::string_view(R"(" cy=")"));
        num(q.y);
        out_.append(std::string_view(R"(" r=")"));
        num(f_.stroke);
        out_.append(std::string_view(R"(" fill=")"));
        colour(p);
        out_.append(std::string_view(R"("/>)"));
    }

    // Construction lines and rays run from their base (or as far back) by their distance from
    // the picture's centre plus twice the picture's size, so they always cross the whole picture.
    void infinite(const DPrim& p, std::span<const Vec2> v) {
        if (v.size() < 2) return;
        const Vec2 base = v[0];
        const Vec2 dir = v[1];
        const double r = f_.reach + base.dist(f_.centre);
        const Vec2 a = f_.map(p.kind == PrimKind::Ray ? base : base - dir * r);
        const Vec2 b = f_.map(base + dir * r);
        if (!finite(a) || !finite(b)) return;
        out_.append(std::string_view(R"(<line x1=")"));
        num(a.x);
        out_.append(std::string_view(R"(" y1=")"));
        num(a.y);
        out_.append(std::string_view(R"(" x2=")"));
        num(b.x);
        out_.append(std::string_view(R"(" y2=")"));
        num(b.y);
        out_.append(std::string_view(R"(" stroke=")"));
        colour(p);
        out_.append(std::string_view(R"(" stroke-width=")"));
        num(f_.stroke);
        out_.append(std::string_view(R"("/>)"));
    }

    const Frame& f_;
    fmt::memory_buffer out_;
    std::vector<Vec2> pts_;
};

}  // namespace

std::string export_window(const brivok_doc::Drawing& drawing, const brivok_doc::Space& space,
                          const std::optional<ExportWindow>& window, brivok_render::PictureNotes* notes) {
    const brivok_render::DisplayList list = brivok_render::build(drawing, space, options_for(drawing, space, window));
    brivok_render::PictureNotes::take(notes, list);
    const Frame f = frame_of(list, window);
    Writer w(f);
    w.header();
    auto curve = list.curves.begin();
    for (std::size_t i = 0; i < list.prims.size(); ++i) {
        while (curve != list.curves.end() && curve->prim < i) ++curve;
        w.prim(list, list.prims[i], curve != list.curves.end() && curve->prim == i ? &*curve : nullptr);
    }
    return w.finish();
}

}  // namespace brivok_io::svg
