#include "render/gradient.hpp"

#include <algorithm>
#include <cmath>
#include <string>

#include "base/ascii.hpp"
#include "base/unicode.hpp"
#include "doc/entity/hatch.hpp"
#include "render/builder.hpp"

namespace brivok_render::gradient {

namespace {

struct Tri {
    Vec2 a, b, c;
};

std::uint8_t channel(double v) { return static_cast<std::uint8_t>(std::clamp(std::round(v), 0.0, 255.0)); }

// The ink at fraction f of the way from the first colour to the second; aci is the caller's.
Ink mix(const Ink& x, const Ink& y, double f, std::uint8_t aci) {
    Ink out;
    out.r = channel(x.r + (static_cast<double>(y.r) - x.r) * f);
    out.g = channel(x.g + (static_cast<double>(y.g) - x.g) * f);
    out.b = channel(x.b + (static_cast<double>(y.b) - x.b) * f);
    out.aci = aci;
    out.contrast = x.contrast && y.contrast;
    return out;
}

double dist(Vec2 p, Vec2 q) { return std::hypot(q.x - p.x, q.y - p.y); }

struct Edge {
    Vec2 p, q, r;  // the longest edge (p, q) and the third corner r
    double len;
};

// The longest edge, a later one winning a tie.
Edge longest_edge(const Tri& t) {
    Edge e{t.a, t.b, t.c, dist(t.a, t.b)};
    if (const double l = dist(t.b, t.c); l >= e.len) e = {t.b, t.c, t.a, l};
    if (const double l = dist(t.c, t.a); l >= e.len) e = {t.c, t.a, t.b, l};
    return e;
}

}  // namespace

Shape shape_of(std::string_view name) {
    const std::string n = brivok_base::ascii::upper(brivok_base::unicode::trim(name));
    Shape s;
    std::string_view rest = n;
    if (rest.starts_with("INV")) {
        s.inverted = true;
        rest.remove_prefix(3);
    }
    if (rest == "CYLINDER") {
        s.kind = Kind::Cylinder;
    } else if (rest == "CURVED") {
        s.kind = Kind::Curved;
    } else if (rest == "SPHERICAL") {
        s.kind = Kind::Spherical;
    } else if (rest == "HEMISPHERICAL") {
        s.kind = Kind::Hemispherical;
    }
    return s;
}

Bands bands(std::span<const Vec2> tris, const brivok_doc::entity::Gradient& g) {
    Bands out;
    const Shape shape = shape_of(g.name);
    const double phi = std::isfinite(g.angle) ? g.angle : 0.0;
    const double cp = std::cos(phi);
    const double sp = std::sin(phi);
    auto along = [&](Vec2 p) { return p.x * cp + p.y * sp; };
    auto across = [&](Vec2 p) { return p.y * cp - p.x * sp; };

    double umin = INFINITY, umax = -INFINITY, vmin = INFINITY, vmax = -INFINITY;
    for (const Vec2 p : tris) {
        const double u = along(p);
        const double v = across(p);
        if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(u) || !std::isfinite(v)) continue;
        umin = std::min(umin, u);
        umax = std::max(umax, u);
        vmin = std::min(vmin, v);
        vmax = std::max(vmax, v);
    }
    if (!(umin <= umax) || !(vmin <= vmax)) return out;
    const double du = umax - umin;
    const double dv = vmax - vmin;
    const double extent = std::max(du, dv);
    if (!std::isfinite(extent) || !(extent > 1e-12)) return out;

    const double uc = umin + du * (g.centered ? 0.5 : 0.3);
    const double vc = shape.kind == Kind::Hemispherical ? vmin : vmin + dv * (g.centered ? 0.5 : 0.7);
    const double below = std::max(uc - umin, 1e-12);
    const double above = std::max(umax - uc, 1e-12);
    const double radius = std::max({std::max(uc - umin, 0.0), umax - uc, vc - vmin, vmax - vc, 1e-12});

    auto linear = [&](double u) { return u < uc ? (u - umin) * 0.5 / below : 0.5 + (u - uc) * 0.5 / above; };
    auto band_of = [&](const Tri& t) {
        const Vec2 m = (t.a + t.b + t.c) * (1.0 / 3.0);
        const double u = along(m);
        const double v = across(m);
        double f = 0;
        switch (shape.kind) {
            case Kind::Linear: f = linear(u); break;
            case Kind::Cylinder: f = 1.0 - std::fabs(linear(u) - 0.5) * 2.0; break;
            case Kind::Curved: {
                const double c = std::clamp(linear(u), 0.0, 1.0);
                f = 1.0 - (1.0 - c) * (1.0 - c);
                break;
            }
            case Kind::Spherical:
            case Kind::Hemispherical: f = 1.0 - std::hypot(u - uc, v - vc) / radius; break;
        }
        if (!std::isfinite(f)) f = 0;
        f = std::clamp(f, 0.0, 1.0);
        if (shape.inverted) f = 1.0 - f;
        return static_cast<std::size_t>(std::round(f * 63.0));
    };

    std::vector<Tri> work;
    auto given = [&] {
        work.clear();
        work.reserve(tris.size() / 3);
        for (std::size_t i = 0; i + 2 < tris.size(); i += 3) work.push_back({tris[i], tris[i + 1], tris[i + 2]});
    };
    // Splits every longest edge above `limit` and bands the pieces; false when the cap stopped a
    // split.
    auto cut = [&](double limit) {
        bool whole = true;
        std::size_t banded = 0;
        while (!work.empty()) {
            Tri& t = work.back();
            const auto [p, q, r, len] = longest_edge(t);
            if (len > limit) {
                if (banded + work.size() < kMaxTriangles) {
                    const Vec2 m = (p + q) * 0.5;
                    t = {p, m, r};
                    work.push_back({m, q, r});
                    continue;
                }
                whole = false;
            }
            const Tri done = t;
            work.pop_back();
            std::vector<Vec2>& band = out[band_of(done)];
            band.push_back(done.a);
            band.push_back(done.b);
            band.push_back(done.c);
            ++banded;
        }
        return whole;
    };
    given();
    // A cut the cap stops part way leaves the rest in whole triangles, each in the colour of its
    // centroid (an area cut into thin strips shows them in the middle colour): cut again, coarser,
    // until every part of the area is cut alike.
    for (double limit = extent / 64.0; !cut(limit) && limit < extent * 2.0;) {
        limit *= 2.0;
        for (auto& band : out) band.clear();
        given();
    }
    return out;
}

void shade(Builder& b, const Ctx& ctx, std::span<const Vec2> tris, Ink first, Ink second,
           const brivok_doc::entity::Gradient& g) {
    b.tris(ctx, mix(first, second, 0.5, second.aci), tris);
    const Bands bs = bands(tris, g);
    for (std::size_t k = 0; k < kBands; ++k) {
        if (bs[k].empty()) continue;
        const double f = static_cast<double>(k) / 63.0;
        b.tris(ctx, mix(first, second, f, k < 32 ? first.aci : second.aci), bs[k]);
    }
}

}  // namespace brivok_render::gradient
