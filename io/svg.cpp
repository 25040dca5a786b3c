#include "io/svg.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <optional>
#include <span>
#include <vector>

#include <fmt/format.h>

#include "base/parallel.hpp"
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
// The primitives of a part of the picture written on its own.
constexpr std::size_t kPartPrims = std::size_t{1} << 15;
// The least width framed: in a smaller picture the decimals written round the stroke width to 0,
// and a drawing that is one point to an empty view box, so nothing would show.
constexpr double kMinFramed = 0.01;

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
        f.centre = box.center();
        double left = box.min.x;
        double top = box.max.y;
        if (std::max(w, h) < kMinFramed) {
            w = kMinFramed;
            h = kMinFramed;
            left = f.centre.x - w / 2.0;
            top = f.centre.y + h / 2.0;
        }
        m = margin ? 0.02 * std::max(w, h) : 0.0;
        f.left = left - m;
        f.top = top + m;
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

// Output steps as whole numbers (10^-decimals of a unit), so that relative path steps add up
// to exactly the rounded absolute points: no drift along a path.
using Step = std::int64_t;
// Beyond this, steps would lose precision in a double: such paths are written absolutely.
constexpr double kMaxSteps = 4e15;

class Writer {
public:
    explicit Writer(const Frame& f) : f_(f) {
        static constexpr std::array<double, kMaxDecimals + 1> kScale{1, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6};
        scale_ = kScale[static_cast<std::size_t>(f_.decimals)];
    }

    void header() {
        out_.append(std::string_view(R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 )"));
        fixed(f_.width);
        out_.push_back(' ');
        fixed(f_.height);
        // The height in pixels, rounded to a whole number; finite even for the widest ratios.
        const double px = capped(f_.height / f_.width * 1600.0);
        fmt::format_to(std::back_inserter(out_), R"(" width="1600" height="{:.0f}">)", px);
        out_.append(std::string_view(R"(<rect width="100%" height="100%" fill="white"/>)"));
    }

    // curves: those noted for the primitive, in vertex order.
    void prim(const brivok_render::DisplayList& list, const DPrim& p, std::span<const Curve> curves) {
        if (curves.size() == 1 && curves[0].whole() && curve(p, curves[0])) return;
        const std::span<const Vec2> v = list.vertices_of(p);
        switch (p.kind) {
            case PrimKind::Polyline: polyline(p, v, curves); break;
            case PrimKind::Triangles:
            case PrimKind::BackgroundTriangles: triangles(p, v); break;
            case PrimKind::Point: point(p, v); break;
            case PrimKind::ConstructionLine:
            case PrimKind::Ray: infinite(p, v); break;
        }
    }

    // The group that gives strokes their common style, opening everything drawn.
    void group() {
        out_.append(std::string_view(R"(<g fill="none" stroke-width=")"));
        num(f_.stroke);
        out_.append(std::string_view(R"(" stroke-linecap="round" stroke-linejoin="round">)"));
    }

    // What was written, the path in progress ended.
    std::string take() {
        end_path();
        return std::move(out_);
    }

    // Room for about `bytes` of output.
    void reserve(std::size_t bytes) { out_.reserve(bytes); }

private:
    // ---- Numbers ----

    // Fixed decimals, all of them (the picture's frame). Where the scaled value is a safe integer
    // it is written directly, which is many times faster than general formatting.
    void fixed(double v) {
        const double scaled = std::round(std::fabs(v) * scale_);
        if (!(scaled < 9e15)) {
            fmt::format_to(std::back_inserter(out_), "{:.{}f}", v, f_.decimals);
            return;
        }
        digits(static_cast<std::uint64_t>(scaled), std::signbit(v), false);
    }

    // The shortest form of a rounded number: no trailing zeros after the point, no point after
    // a whole number, no zero before it ("-.25"), "0" for zero.
    void num(double v) {
        const double scaled = std::round(v * scale_);
        if (!(std::fabs(scaled) < 9e15)) {
            std::string s = fmt::format("{:.{}f}", v, f_.decimals);
            trim(s);
            out_.append(s);
            return;
        }
        step(static_cast<Step>(scaled));
    }

    // A number of output steps in the shortest form.
    void step(Step n) {
        if (n == 0) {
            out_.push_back('0');
            return;
        }
        digits(static_cast<std::uint64_t>(n < 0 ? -n : n), n < 0, true);
    }

    void digits(std::uint64_t n, bool negative, bool shortest) {
        std::array<char, 32> buf{};
        char* end = buf.data() + buf.size();
        char* at = end;
        int d = f_.decimals;
        if (shortest) {
            while (d > 0 && n % 10 == 0) {
                n /= 10;
                --d;
            }
        }
        for (int k = 0; k < d; ++k) {
            *--at = static_cast<char>('0' + n % 10);
            n /= 10;
        }
        if (d > 0) *--at = '.';
        if (!(shortest && d > 0 && n == 0)) {
            do {
                *--at = static_cast<char>('0' + n % 10);
                n /= 10;
            } while (n != 0);
        }
        if (negative) *--at = '-';
        out_.append(at, end);
    }

    static void trim(std::string& s) {
        if (s.find('.') != std::string::npos) {
            while (s.back() == '0') s.pop_back();
            if (s.back() == '.') s.pop_back();
        }
        if (s == "-0") s = "0";
    }

    // A path command letter; its first number follows it directly.
    void command(char c) {
        out_.push_back(c);
        separate_ = false;
    }
    // Numbers in path data follow each other with a space, or with nothing before a minus sign.
    void path_num(Step n) {
        if (separate_ && n >= 0) out_.push_back(' ');
        separate_ = true;
        step(n);
    }
    void path_pair(Step x, Step y) {
        path_num(x);
        path_num(y);
    }

    // A mapped point in output steps; false when a coordinate has too many.
    bool steps(Vec2 q, Step& x, Step& y) const {
        const double sx = std::round(q.x * scale_);
        const double sy = std::round(q.y * scale_);
        if (!(std::fabs(sx) < kMaxSteps && std::fabs(sy) < kMaxSteps)) return false;
        x = static_cast<Step>(sx);
        y = static_cast<Step>(sy);
        return true;
    }

    // ---- Elements ----

    void colour(const DPrim& p, bool background = false) {
        static constexpr char kHex[] = "0123456789abcdef";
        std::uint8_t r = p.r, g = p.g, b = p.b;
        if (background) {
            r = g = b = 255;
        } else if (p.contrast) {
            r = g = b = 0;
        }
        const std::array<char, 7> c{'#', kHex[r >> 4], kHex[r & 15], kHex[g >> 4], kHex[g & 15], kHex[b >> 4], kHex[b & 15]};
        out_.append(c.data(), c.data() + c.size());
    }

    // Consecutive polylines of one colour share one path element, a sub-path each: an opaque
    // stroke paints the same either way.
    void begin_path(const DPrim& p) {
        const std::uint32_t key = p.contrast ? 0u : (std::uint32_t{p.r} << 16 | std::uint32_t{p.g} << 8 | p.b);
        if (path_open_ && path_colour_ == key) return;
        end_path();
        out_.append(std::string_view(R"(<path stroke=")"));
        colour(p);
        out_.append(std::string_view(R"(" d=")"));
        path_open_ = true;
        path_colour_ = key;
        have_pen_ = false;
    }

    void end_path() {
        if (!path_open_) return;
        out_.append(std::string_view(R"("/>)"));
        path_open_ = false;
    }

    // A sub-path through the mapped points (all finite) in absolute numbers, where they have
    // too many steps for relative ones.
    void absolute_sub_path(std::span<const Vec2> mapped) {
        out_.push_back('M');
        for (std::size_t i = 0; i < mapped.size(); ++i) {
            if (i == 1) out_.push_back('L');
            if (i > 1) out_.push_back(' ');
            num(mapped[i].x);
            out_.push_back(' ');
            num(mapped[i].y);
        }
        have_pen_ = false;
    }

    // A polyline whose mapped points are not all finite becomes one sub-path per finite run of
    // two points or more; one of fewer points draws nothing. The arcs noted over runs of its
    // vertices are drawn as arcs.
    void polyline(const DPrim& p, std::span<const Vec2> v, std::span<const Curve> arcs) {
        pts_.clear();
        bool all = true;
        for (Vec2 q : v) {
            pts_.push_back(f_.map(q));
            all = all && finite(pts_.back());
        }
        if (all && !arcs.empty() && pts_.size() >= 2) {
            begin_path(p);
            sub_path(pts_, arcs);
            return;
        }
        std::size_t start = 0;
        for (std::size_t i = 0; i <= pts_.size(); ++i) {
            if (i < pts_.size() && finite(pts_[i])) continue;
            if (i - start >= 2) {
                begin_path(p);
                sub_path(std::span<const Vec2>(pts_).subspan(start, i - start));
            }
            start = i + 1;
        }
    }

    // The radii and axis angle of a noted arc in the picture, when it is round and large enough
    // to draw as one: radii of a few output steps would be distorted by the rounding of the ends.
    std::optional<Axes> drawable(const Curve& c) const {
        const Vec2 centre = f_.map(c.centre);
        const Axes a = axes_of({c.u.x, -c.u.y}, {c.v.x, -c.v.y});
        if (!finite(centre) || !std::isfinite(a.rx) || !(a.ry > a.rx * 1e-6) || !(a.ry >= 100.0 / scale_)) return std::nullopt;
        return a;
    }

    // The point of a noted arc at parameter t, in the picture.
    Vec2 arc_at(const Curve& c, double t) const {
        return f_.map(c.centre) + Vec2(c.u.x, -c.u.y) * std::cos(t) + Vec2(c.v.x, -c.v.y) * std::sin(t);
    }

    // "rx ry angle 0 sweep-flag": the arc parameters of a piece of at most half a turn.
    void arc_head(const Curve& c, const Axes& a) {
        const bool positive = c.u.x * -c.v.y - -c.u.y * c.v.x > 0.0;
        num(a.rx);
        out_.push_back(' ');
        num(a.ry);
        out_.push_back(' ');
        num(a.angle == 0.0 ? 0.0 : a.angle * 180.0 / brivok_geom::kPi);
        out_.append(std::string_view(positive ? " 0 1" : " 0 0"));
        separate_ = true;
    }

    // A sub-path through the mapped points (all finite) whose noted runs are arcs; in relative
    // steps, or absolutely with no arcs where the numbers do not allow it.
    void sub_path(std::span<const Vec2> mapped, std::span<const Curve> arcs = {}) {
        std::vector<std::pair<Step, Step>>& q = steps_;
        q.resize(mapped.size());
        for (std::size_t i = 0; i < mapped.size(); ++i) {
            if (!steps(mapped[i], q[i].first, q[i].second)) return absolute_sub_path(mapped);
        }
        if (have_pen_) {
            command('m');
            path_pair(q[0].first - pen_.first, q[0].second - pen_.second);
        } else {
            command('M');
            path_pair(q[0].first, q[0].second);
        }
        char last_command = 'M';
        auto line_to = [&](std::size_t i) {
            if (last_command != 'l') command('l');
            last_command = 'l';
            path_pair(q[i].first - q[i - 1].first, q[i].second - q[i - 1].second);
        };
        std::size_t i = 0;
        std::size_t next = 0;
        while (i + 1 < q.size()) {
            while (next < arcs.size() && arcs[next].first < i) ++next;
            std::optional<Axes> a;
            if (next < arcs.size() && arcs[next].first == i && arcs[next].last > i && arcs[next].last < q.size()) {
                a = drawable(arcs[next]);
            }
            if (!a) {
                line_to(++i);
                continue;
            }
            const Curve& c = arcs[next++];
            // Pieces of at most half a turn: the large-arc flag stays 0 and no piece's ends meet.
            std::pair<Step, Step> from = q[i];
            if (c.sweep > brivok_geom::kPi) {
                std::pair<Step, Step> mid;
                if (steps(arc_at(c, c.start + c.sweep / 2.0), mid.first, mid.second)) {
                    command('a');
                    arc_head(c, *a);
                    path_pair(mid.first - from.first, mid.second - from.second);
                    from = mid;
                }
            }
            command('a');
            arc_head(c, *a);
            path_pair(q[c.last].first - from.first, q[c.last].second - from.second);
            last_command = 'a';
            i = c.last;
        }
        pen_ = q.back();
        have_pen_ = true;
    }

    // A curve as a circle or elliptical arc element; false (nothing written) when it is too
    // flat or too small for one, and its polyline stands instead.
    bool curve(const DPrim& p, const Curve& c) {
        const Vec2 centre = f_.map(c.centre);
        const Vec2 u{c.u.x, -c.u.y};
        const Vec2 v{c.v.x, -c.v.y};
        const Axes a = axes_of(u, v);
        // Radii of a few output steps would be distorted by the rounding of the ends.
        const double step = 1.0 / scale_;
        if (!finite(centre) || !std::isfinite(a.rx) || !(a.ry > a.rx * 1e-6) || !(a.ry >= 100.0 * step)) return false;
        end_path();
        const bool whole = c.sweep >= brivok_geom::kTau;
        if (whole && a.rx - a.ry <= a.rx * 1e-9) {
            out_.append(std::string_view(R"(<circle cx=")"));
            num(centre.x);
            out_.append(std::string_view(R"(" cy=")"));
            num(centre.y);
            out_.append(std::string_view(R"(" r=")"));
            num(a.rx);
            out_.append(std::string_view(R"(" stroke=")"));
            colour(p);
            out_.append(std::string_view(R"("/>)"));
            return true;
        }
        auto at = [&](double t) { return centre + u * std::cos(t) + v * std::sin(t); };
        out_.append(std::string_view(R"(<path stroke=")"));
        colour(p);
        out_.append(std::string_view(R"(" d="M)"));
        pair(at(c.start));
        // Pieces of at most half a turn: the large-arc flag stays 0 and no piece's ends meet.
        const int pieces = c.sweep > brivok_geom::kPi ? 2 : 1;
        const char* flags = u.x * v.y - u.y * v.x > 0.0 ? " 0 0 1 " : " 0 0 0 ";
        for (int k = 1; k <= pieces; ++k) {
            out_.push_back('A');
            num(a.rx);
            out_.push_back(' ');
            num(a.ry);
            if (a.angle == 0.0) {
                out_.append(std::string_view(flags));
            } else {
                out_.push_back(' ');
                num(a.angle * 180.0 / brivok_geom::kPi);
                out_.append(std::string_view(flags + 2));
            }
            pair(at(c.start + c.sweep * k / pieces));
        }
        out_.append(std::string_view(R"("/>)"));
        return true;
    }

    void triangles(const DPrim& p, std::span<const Vec2> v) {
        end_path();
        out_.append(std::string_view(R"(<path fill=")"));
        colour(p, p.kind == PrimKind::BackgroundTriangles);
        out_.append(std::string_view(R"(" d=")"));
        have_pen_ = false;
        for (std::size_t i = 0; i + 3 <= v.size(); i += 3) {
            const std::array<Vec2, 3> t{f_.map(v[i]), f_.map(v[i + 1]), f_.map(v[i + 2])};
            if (!finite(t[0]) || !finite(t[1]) || !finite(t[2])) continue;
            sub_path(t);
            command('z');
            // A closed sub-path leaves the pen at its start.
            if (have_pen_) steps(t[0], pen_.first, pen_.second);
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
        end_path();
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
        end_path();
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
        out_.append(std::string_view(R"(" stroke-linecap="butt"/>)"));
    }

    const Frame& f_;
    double scale_ = 1.0;
    std::string out_;
    std::vector<Vec2> pts_;
    std::vector<std::pair<Step, Step>> steps_;
    bool path_open_ = false;
    std::uint32_t path_colour_ = 0;
    bool separate_ = false;  // the next path number needs a space before it unless negative
    bool have_pen_ = false;  // pen_ holds where the path's last sub-path ended, in steps
    std::pair<Step, Step> pen_;
};

}  // namespace

std::string export_window(const brivok_doc::Drawing& drawing, const brivok_doc::Space& space,
                          const std::optional<ExportWindow>& window, brivok_render::PictureNotes* notes) {
    const brivok_render::DisplayList list = brivok_render::build(drawing, space, options_for(drawing, space, window));
    brivok_render::PictureNotes::take(notes, list);
    const Frame f = frame_of(list, window);
    // Parts of the list are written side by side; a path of one colour does not run on from
    // one part into the next.
    const std::span<const Curve> curves = list.curves;
    const std::size_t n = list.prims.size();
    const std::size_t parts = (n + kPartPrims - 1) / kPartPrims;
    std::vector<std::string> texts(parts);
    brivok_base::parallel_runs(parts, 1, [&](std::size_t from, std::size_t to) {
        for (std::size_t k = from; k < to; ++k) {
            const std::size_t begin = k * kPartPrims;
            const std::size_t end = std::min(n, begin + kPartPrims);
            std::size_t c = static_cast<std::size_t>(
                std::lower_bound(curves.begin(), curves.end(), begin, [](const Curve& x, std::size_t i) { return x.prim < i; }) -
                curves.begin());
            Writer w(f);
            // Most of a picture is numbers: a few bytes a vertex and two dozen a primitive.
            std::size_t vertices = 0;
            for (std::size_t i = begin; i < end; ++i) vertices += list.prims[i].count;
            w.reserve(24 * (end - begin) + 6 * vertices);
            for (std::size_t i = begin; i < end; ++i) {
                while (c < curves.size() && curves[c].prim < i) ++c;
                std::size_t last = c;
                while (last < curves.size() && curves[last].prim == i) ++last;
                w.prim(list, list.prims[i], curves.subspan(c, last - c));
                c = last;
            }
            texts[k] = w.take();
        }
    });
    Writer w(f);
    w.header();
    std::string head = w.take();
    const bool drawn = std::any_of(texts.begin(), texts.end(), [](const std::string& t) { return !t.empty(); });
    if (drawn) {
        Writer g(f);
        g.group();
        head += g.take();
    }
    const std::string_view tail = drawn ? "</g></svg>" : "</svg>";
    // The parts copied into their places side by side.
    std::vector<std::size_t> at(parts + 1, head.size());
    for (std::size_t k = 0; k < parts; ++k) at[k + 1] = at[k] + texts[k].size();
    std::string out;
    out.resize_and_overwrite(at[parts] + tail.size(), [&](char* p, std::size_t n) {
        std::memcpy(p, head.data(), head.size());
        brivok_base::parallel_runs(parts, 1, [&](std::size_t from, std::size_t to) {
            for (std::size_t k = from; k < to; ++k) {
                std::memcpy(p + at[k], texts[k].data(), texts[k].size());
                texts[k] = {};
            }
        });
        std::memcpy(p + at[parts], tail.data(), tail.size());
        return n;
    });
    return out;
}

}  // namespace brivok_io::svg
