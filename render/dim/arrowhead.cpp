/*
 * Maps arrow names to kinds and builds the strokes and triangles of each kind. dim::arrowhead sets
 * up a frame from the direction d, its left normal n and the size w, and each shape is written in
 * that frame, so it turns and scales with the line. Dots, rings, boxes and ticks are centred on
 * the tip, while the pointed arrows run back from it. Nothing is kept between calls.
 */
#include "render/dim/arrowhead.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <utility>

#include "base/ascii.hpp"

namespace brivok_render {

namespace {

struct Key {
    std::string_view key;
    Arrowhead::Value kind;
};

// Keys must be lower case with letters and digits alone, since parse reduces a name to that form
// before comparing. The closed filled names are absent because parse falls back to that kind, so
// is_builtin_name has to test for them itself.
constexpr std::array<Key, 28> kKeys{{
    {"blank", Arrowhead::ClosedBlank},
    {"closedblank", Arrowhead::ClosedBlank},
    {"closed", Arrowhead::Closed},
    {"dot", Arrowhead::Dot},
    {"dotsmall", Arrowhead::DotSmall},
    {"dotblank", Arrowhead::DotBlank},
    {"oblique", Arrowhead::Oblique},
    {"tick", Arrowhead::ArchTick},
    {"archtick", Arrowhead::ArchTick},
    {"architecturaltick", Arrowhead::ArchTick},
    {"open", Arrowhead::Open},
    {"open90", Arrowhead::Open90},
    {"rightangle", Arrowhead::Open90},
    {"open30", Arrowhead::Open30},
    {"origin", Arrowhead::Origin},
    {"originindicator", Arrowhead::Origin},
    {"origin2", Arrowhead::Origin2},
    {"originindicator2", Arrowhead::Origin2},
    {"small", Arrowhead::Small},
    {"boxfilled", Arrowhead::BoxFilled},
    {"box", Arrowhead::BoxBlank},
    {"boxblank", Arrowhead::BoxBlank},
    {"datumfilled", Arrowhead::DatumFilled},
    {"datumtrianglefilled", Arrowhead::DatumFilled},
    {"datumblank", Arrowhead::DatumBlank},
    {"datumtriangle", Arrowhead::DatumBlank},
    {"integral", Arrowhead::Integral},
    {"none", Arrowhead::None},
}};

constexpr int kRing = 24;

// The segments of a round arrowhead: 24, or at a chord tolerance the count a circle entity of
// that radius is drawn with (the display list's rule, tolerance floor 1e-6 × r), at least 3.
int ring_steps(double r, double tolerance) {
    if (!(std::isfinite(tolerance) && tolerance > 0.0)) return kRing;
    if (!std::isfinite(r) || r <= 1e-9) return 3;
    // The ratio of chord tolerance to radius, held between 1e-6 and 1. The lower bound keeps a
    // tiny tolerance from asking for huge counts, and the upper one keeps the acos argument at 0
    // or above.
    const double q = std::min(r, std::max(tolerance, r * 1e-6)) / r;
    // The angle one chord may span while its middle stays within the tolerance of the arc. For
    // radius 1 and tolerance 0.01 it is 2·acos(0.99), about 0.283, and 2π divided by that is 22.2,
    // so 23 segments.
    const double k = 2.0 * std::acos(std::clamp(1.0 - q, -1.0, 1.0));
    if (k <= 1e-6) return 4096;
    return static_cast<int>(std::clamp(std::ceil(brivok_geom::kTau / k), 3.0, 4096.0));
}

Vec2 ring_point(Vec2 c, double r, int i, int n) {
    const double a = brivok_geom::kTau * i / n;
    return c + Vec2(std::cos(a), std::sin(a)) * r;
}

// d turned 45 degrees counter-clockwise, flipped to point right (or up when vertical), so the
// ticks at both ends of a line, whose directions are opposite, slant the same way.
Vec2 tick_direction(Vec2 d) {
    // The turn leaves out the factor 1/√2 because the result is normalised below. (1, 0) gives (1,
    // 1); (-1, 0) gives (-1, -1), which is flipped to (1, 1) as well.
    Vec2 r(d.x - d.y, d.x + d.y);
    // The tolerance makes a direction that is vertical but for rounding count as vertical, so its
    // sign is chosen by y and not by noise in x.
    if (r.x < -1e-12 || (std::fabs(r.x) <= 1e-12 && r.y < 0)) r = -r;
    const double len = r.len();
    return len > 1e-9 ? r / len : Vec2();
}

}  // namespace

Arrowhead Arrowhead::parse(std::string_view name) {
    std::string key;
    key.reserve(name.size());
    // Trimming first changes nothing once every non-alphanumeric byte is dropped.
    for (char c : name) {
        // Underscores, spaces and hyphens vanish here, so "_Open90" and "open 90" both become
        // "open90".
        if (brivok_base::ascii::is_alnum(c)) key.push_back(brivok_base::ascii::lower(c));
    }
    for (const Key& k : kKeys) {
        if (k.key == key) return k.kind;
    }
    return ClosedFilled;
}

bool Arrowhead::is_builtin_name(std::string_view name) {
    // ClosedFilled from parse can mean either that the name says so or that it is unknown, so that
    // one result needs the second look below.
    if (parse(name) != ClosedFilled) return true;
    std::string key;
    for (char c : name) {
        if (brivok_base::ascii::is_alnum(c)) key.push_back(brivok_base::ascii::lower(c));
    }
    return key == "filled" || key == "closedfilled";
}

namespace dim {

std::vector<Vec2> circle_pts(Vec2 center, double radius, double tolerance) {
    const int n = ring_steps(std::fabs(radius), tolerance);
    std::vector<Vec2> out;
    out.reserve(static_cast<std::size_t>(n) + 1);
    // The loop includes i = n, which comes back to the starting angle and closes the stroke; hence
    // n + 1 points.
    for (int i = 0; i <= n; ++i) out.push_back(ring_point(center, radius, i, n));
    return out;
}

std::vector<Vec2> disc(Vec2 center, double radius, double tolerance) {
    const int n = ring_steps(std::fabs(radius), tolerance);
    std::vector<Vec2> out;
    out.reserve(3 * static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
        // Triangles are written out in full with no shared vertices, because fill is read as
        // separate groups of three points.
        out.push_back(center);
        out.push_back(ring_point(center, radius, i, n));
        out.push_back(ring_point(center, radius, i + 1, n));
    }
    return out;
}

std::vector<Vec2> arrow(Vec2 tip, Vec2 dir, double w) {
    const Vec2 n(-dir.y, dir.x);
    const Vec2 base = tip - dir * w;
    // The base is w/3 wide in total. With the tip at (0, 0), dir (1, 0) and w = 6, the corners are
    // (-6, 1) and (-6, -1).
    return {tip, base + n * (w / 6.0), base - n * (w / 6.0)};
}

ArrowGeom arrowhead(Arrowhead kind, Vec2 tip, Vec2 d, double size, double tolerance) {
    // The direction is replaced before n and base are derived from it, so a zero or NaN direction
    // cannot reach the points.
    if ((d.x == 0.0 && d.y == 0.0) || !std::isfinite(d.x) || !std::isfinite(d.y)) d = Vec2(1.0, 0.0);
    const double w = std::isfinite(size) ? std::fabs(size) : 0.0;
    const Vec2 n(-d.y, d.x);
    const Vec2 base = tip - d * w;

    ArrowGeom g;
    auto closed_outline = [&] {
        std::vector<Vec2> pts = arrow(tip, d, w);
        pts.push_back(tip);
        return pts;
    };
    // Draws a V through the tip as one stroke; along and across are the parts of each barb on d
    // and n, in units of len.
    auto barbs = [&](double along, double across, double len) {
        const Vec2 p_plus = tip - (d * along + n * across) * len;
        const Vec2 p_minus = tip - (d * along - n * across) * len;
        g.lines.push_back({p_plus, tip, p_minus});
    };
    const Vec2 u = d * (w / 4.0);
    const Vec2 m = n * (w / 4.0);
    // A square of side w/2 centred on the tip, its corners in order around it, so the same array
    // serves the outline and the split into two triangles.
    const std::array<Vec2, 4> box{tip - u - m, tip + u - m, tip + u + m, tip - u + m};

    switch (kind) {
        case Arrowhead::ClosedFilled: g.fill = arrow(tip, d, w); break;
        case Arrowhead::ClosedBlank: g.lines.push_back(closed_outline()); break;
        case Arrowhead::Closed:
            g.lines.push_back(closed_outline());
            g.lines.push_back({base, tip});
            break;
        case Arrowhead::Dot: g.fill = disc(tip, w / 4.0, tolerance); break;
        case Arrowhead::DotSmall: g.fill = disc(tip, w / 8.0, tolerance); break;
        case Arrowhead::DotBlank: g.lines.push_back(circle_pts(tip, w / 4.0, tolerance)); break;
        case Arrowhead::Oblique: {
            const Vec2 s = tick_direction(d);
            g.lines.push_back({tip - s * (w / 2.0), tip + s * (w / 2.0)});
            break;
        }
        case Arrowhead::ArchTick: {
            const Vec2 a = tick_direction(d) * (w / 2.0);
            const double alen = a.len();
            const Vec2 along = alen > 1e-9 ? a / alen : Vec2();
            // Half the thickness of the tick: the bar is w long and w/8 thick, centred on the tip.
            const Vec2 p = Vec2(-along.y, along.x) * (w / 16.0);
            g.fill = {tip - a - p, tip + a - p, tip + a + p, tip - a - p, tip + a + p, tip - a + p};
            break;
        }
        // Barbs at ±atan(1/6): factors 6/√37 and 1/√37; at ±15°: cos 15° and sin 15°.
        case Arrowhead::Open: barbs(0.9863939238321437, 0.1643989873053573, w); break;
        // Both factors are 1, so each barb goes back w/2 and sideways w/2, leaving a right angle
        // between them.
        case Arrowhead::Open90: barbs(1.0, 1.0, w / 2.0); break;
        case Arrowhead::Open30: barbs(0.9659258262890683, 0.25881904510252074, w); break;
        case Arrowhead::Origin: g.lines.push_back(circle_pts(tip, w / 2.0, tolerance)); break;
        case Arrowhead::Origin2:
            g.lines.push_back(circle_pts(tip, w / 2.0, tolerance));
            g.lines.push_back(circle_pts(tip, w / 4.0, tolerance));
            break;
        case Arrowhead::Small: {
            // Half the length and half the width of the closed filled arrow, so the proportions
            // stay the same.
            const Vec2 b = tip - d * (w / 2.0);
            g.fill = {tip, b + n * (w / 12.0), b - n * (w / 12.0)};
            break;
        }
        case Arrowhead::BoxFilled: g.fill = {box[0], box[1], box[2], box[0], box[2], box[3]}; break;
        case Arrowhead::BoxBlank: g.lines.push_back({box[0], box[1], box[2], box[3], box[0]}); break;
        // The flat side, w long, lies across the line at the tip and the point is at base, so this
        // triangle faces the opposite way to the ordinary arrow.
        case Arrowhead::DatumFilled: g.fill = {tip + n * (w / 2.0), tip - n * (w / 2.0), base}; break;
        case Arrowhead::DatumBlank:
            g.lines.push_back({tip + n * (w / 2.0), tip - n * (w / 2.0), base, tip + n * (w / 2.0)});
            break;
        case Arrowhead::Integral: {
            const Vec2 s = tick_direction(d);
            const Vec2 q(-s.y, s.x);
            std::vector<Vec2> pts;
            pts.reserve(17);
            for (int i = -8; i <= 8; ++i) {
                const double t = i / 8.0;
                // One full sine wave along the tick direction, from -w/2 to w/2, with a height of
                // 0.12·w. The sine vanishes at t = -1, 0 and 1, so the curve passes through the
                // tip and ends on the tick's axis.
                pts.push_back(tip + s * (t * w / 2.0) + q * (std::sin(brivok_geom::kPi * t) * 0.12 * w));
            }
            g.lines.push_back(std::move(pts));
            break;
        }
        case Arrowhead::None: break;
    }
    return g;
}

}  // namespace dim
}  // namespace brivok_render
