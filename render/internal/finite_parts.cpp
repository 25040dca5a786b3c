#include "render/internal/finite_parts.hpp"

namespace brivok_render::internal {

void finite_parts(PrimKind kind, std::span<const Vec2> points, std::vector<Vec2>& buf,
                  const std::function<void(std::span<const Vec2>)>& part) {
    if (kind == PrimKind::Polyline) {
        std::size_t from = 0;
        for (std::size_t i = 0; i <= points.size(); ++i) {
            if (i < points.size() && finite(points[i])) continue;
            if (i - from >= 2) part(points.subspan(from, i - from));
            from = i + 1;
        }
    } else if (uses_triangle_pool(kind)) {
        buf.clear();
        for (std::size_t i = 0; i + 3 <= points.size(); i += 3) {
            if (finite(points[i]) && finite(points[i + 1]) && finite(points[i + 2])) {
                buf.insert(buf.end(), points.begin() + static_cast<std::ptrdiff_t>(i),
                           points.begin() + static_cast<std::ptrdiff_t>(i + 3));
            }
        }
        if (!buf.empty()) part(buf);
    }
}

}  // namespace brivok_render::internal
