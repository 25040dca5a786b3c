#include "engine/helpers.hpp"

#include <algorithm>
#include <cmath>

#include "base/file.hpp"
#include "base/utf8.hpp"
#include "doc/entity/entity.hpp"
#include "doc/json.hpp"
#include "engine/command.hpp"

namespace brivok_engine::helpers {

std::expected<std::optional<std::pair<std::string, std::string>>, EngineError> support_text(
    std::string_view id, const Json& params, std::string_view file_key, std::string_view text_key) {
    using Result = std::optional<std::pair<std::string, std::string>>;
    if (!params.is_object()) return Result();
    if (auto t = params.find(text_key); t != params.end() && t->is_string()) {
        const auto& text = t->get_ref<const std::string&>();
        if (text.size() > kSupportCap) {
            return std::unexpected(cmd::bad(id, msg::text_too_large(text_key, kSupportCap >> 20)));
        }
        return Result(std::pair(text, std::string(msg::kGivenText)));
    }
    auto f = params.find(file_key);
    if (f == params.end() || f->is_null()) return Result();
    if (!f->is_string()) return std::unexpected(cmd::bad(id, msg::must_be_path(file_key)));
    const auto& path = f->get_ref<const std::string&>();
    auto bytes = brivok_base::read_file(path, kSupportCap);
    if (!bytes) return std::unexpected(cmd::bad(id, msg::path_error(path, bytes.error().reason)));
    std::string text = brivok_base::utf8::lossy(
        std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()));
    return Result(std::pair(std::move(text), path));
}

namespace {

using brivok_geom::PolyVertex;
using brivok_geom::Vec2;

std::int64_t clamp_sides(std::int64_t sides) { return std::clamp<std::int64_t>(sides, 3, 1024); }

}  // namespace

std::vector<PolyVertex> polygon_vertices(Vec2 centre, std::int64_t sides, Vec2 point, bool inscribed) {
    const auto n = clamp_sides(sides);
    const double h = brivok_geom::kTau / static_cast<double>(n);
    double r = centre.dist(point);
    double start = (point - centre).angle();  // 0 when the direction is undefined
    if (!inscribed) {
        r /= std::cos(h / 2);
        start -= h / 2;
    }
    std::vector<PolyVertex> out;
    out.reserve(static_cast<std::size_t>(n));
    for (std::int64_t i = 0; i < n; ++i) {
        const double a = start + static_cast<double>(i) * h;
        out.push_back(PolyVertex{centre + Vec2::from_angle(a) * r});
    }
    return out;
}

std::vector<PolyVertex> polygon_from_edge(Vec2 start, Vec2 end, std::int64_t sides) {
    const auto n = clamp_sides(sides);
    const double turn = brivok_geom::kTau / static_cast<double>(n);
    const double c = std::cos(turn);
    const double s = std::sin(turn);
    std::vector<PolyVertex> out{PolyVertex{start}, PolyVertex{end}};
    out.reserve(static_cast<std::size_t>(n));
    Vec2 dir = end - start;
    while (static_cast<std::int64_t>(out.size()) < n) {
        dir = Vec2{dir.x * c - dir.y * s, dir.x * s + dir.y * c};
        out.push_back(PolyVertex{out.back().p + dir});
    }
    return out;
}

std::vector<PolyVertex> rect_with_corners(Vec2 a, Vec2 b, double fillet, double d1, double d2) {
    const double x0 = std::min(a.x, b.x), x1 = std::max(a.x, b.x);
    const double y0 = std::min(a.y, b.y), y1 = std::max(a.y, b.y);
    const double w = x1 - x0, h = y1 - y0;
    // Eight positions cutting each corner by dx along x and dy along y; `bulge` on the corner arcs.
    auto cut = [&](double dx, double dy, double bulge) {
        return std::vector<PolyVertex>{
            {{x0 + dx, y0}, 0}, {{x1 - dx, y0}, bulge}, {{x1, y0 + dy}, 0}, {{x1, y1 - dy}, bulge},
            {{x1 - dx, y1}, 0}, {{x0 + dx, y1}, bulge}, {{x0, y1 - dy}, 0}, {{x0, y0 + dy}, bulge}};
    };
    if (fillet > 0 && 2 * fillet <= std::min(w, h) + 1e-12) return cut(fillet, fillet, 0.4142135623730951);
    if (d1 > 0 && d2 > 0 && 2 * d1 <= w + 1e-12 && 2 * d2 <= h + 1e-12) return cut(d1, d2, 0.0);
    return {{{x0, y0}}, {{x1, y0}}, {{x1, y1}}, {{x0, y1}}};
}

std::optional<brivok_geom::Circle> circle_of(const brivok_doc::entity::EntityKind& kind) {
    using Type = brivok_doc::entity::EntityKind::Type;
    if (const auto* c = kind.get_if<Type::Circle>()) return brivok_geom::Circle{c->center.xy(), c->radius};
    if (const auto* a = kind.get_if<Type::Arc>()) return brivok_geom::Circle{a->center.xy(), a->radius};
    return std::nullopt;
}

double bulge_through(brivok_geom::Vec2 s, brivok_geom::Vec2 t, brivok_geom::Vec2 e) {
    auto arc = brivok_geom::curve::Arc::from_3_points(s, t, e);
    if (!arc) return 0.0;
    const double sweep = arc->sweep();
    const double tol = std::max(arc->radius, 1.0) * 1e-6;
    // from_3_points swaps the ends when the points turn clockwise.
    if (std::isfinite(tol) && arc->start_point().dist(s) <= tol) return std::tan(sweep / 4);
    return std::tan(-sweep / 4);
}

}  // namespace brivok_engine::helpers
