#include "render/point.hpp"

#include <algorithm>
#include <cmath>

namespace brivok_render::point {

namespace {

// Chords of the figure's circle: never finer than 1e-4 of the radius (about 223 chords).
std::size_t circle_steps(double r, double tol) {
    if (r <= 1e-9) return 1;
    const double q = std::min(r, std::max({tol, 1e-4 * r, 1e-6 * r})) / r;
    const double k = 2.0 * std::acos(std::clamp(1.0 - q, -1.0, 1.0));
    if (k <= 1e-6) return 4096;
    return static_cast<std::size_t>(std::clamp(std::ceil(brivok_geom::kTau / k), 1.0, 4096.0));
}

}  // namespace

Figure figure(std::int64_t pdmode, double size, double x, double y, double rotation, double tol) {
    Figure f;
    const std::int64_t shape = pdmode & 31;
    const double r = size / 2.0;
    if (!(r > 0.0) || !std::isfinite(r)) {
        f.dot = shape != 1;
        return f;
    }
    const double th = std::isfinite(rotation) ? rotation : 0.0;
    const Vec2 p(x, y);
    const Vec2 u(std::cos(th), std::sin(th));
    const Vec2 v(-u.y, u.x);
    auto at = [&](double a, double b) { return p + u * a + v * b; };

    switch (shape) {
        case 1: break;
        case 2:
            f.lines.push_back({at(-r, 0), at(r, 0)});
            f.lines.push_back({at(0, -r), at(0, r)});
            break;
        case 3:
            f.lines.push_back({at(-r, -r), at(r, r)});
            f.lines.push_back({at(-r, r), at(r, -r)});
            break;
        case 4: f.lines.push_back({p, at(0, r)}); break;
        default: f.dot = true; break;
    }
    if ((pdmode & 32) != 0) {
        const std::size_t n = circle_steps(r, tol);
        std::vector<Vec2> c;
        c.reserve(n + 1);
        for (std::size_t i = 0; i <= n; ++i) {
            const double a = brivok_geom::kTau * static_cast<double>(i) / static_cast<double>(n);
            c.push_back(p + Vec2(std::cos(a), std::sin(a)) * r);
        }
        f.lines.push_back(std::move(c));
    }
    if ((pdmode & 64) != 0) f.lines.push_back({at(-r, -r), at(r, -r), at(r, r), at(-r, r), at(-r, -r)});
    return f;
}

}  // namespace brivok_render::point
