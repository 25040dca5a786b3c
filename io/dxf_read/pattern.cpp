#include "io/dxf_read/pattern.hpp"

#include <cmath>
#include <string>
#include <vector>

#include "doc/patterns.hpp"
#include "doc/tables/name.hpp"

namespace brivok_io::dxf_read {

namespace {

// The library builds its patterns anew on every call; hatch-heavy files ask once per hatch, so
// the patterns are taken once (an immutable table, like the library itself).
const std::vector<brivok_doc::library::HatchPattern>& builtins() {
    static const std::vector<brivok_doc::library::HatchPattern> patterns = brivok_doc::library::standard_patterns();
    return patterns;
}

const brivok_doc::library::HatchPattern* builtin(std::string_view name) {
    for (const auto& p : builtins())
        if (brivok_doc::tables::same_name(p.name, name)) return &p;
    return nullptr;
}

// Files write the lines scaled, turned and moved by the hatch and give them back with rounding.
bool pattern_near(double a, double b) { return std::fabs(a - b) <= 1e-6 * (1.0 + std::fabs(b)); }

bool same_line(const brivok_doc::PatternLine& a, const brivok_doc::PatternLine& b) {
    if (a.dashes.size() != b.dashes.size()) return false;
    const double turn = std::remainder(a.angle - b.angle, 360.0);
    if (!pattern_near(turn, 0.0) || !pattern_near(a.origin.x, b.origin.x) || !pattern_near(a.origin.y, b.origin.y) ||
        !pattern_near(a.delta.x, b.delta.x) || !pattern_near(a.delta.y, b.delta.y))
        return false;
    for (std::size_t i = 0; i < a.dashes.size(); ++i)
        if (!pattern_near(a.dashes[i], b.dashes[i])) return false;
    return true;
}

}  // namespace

bool builtin_lines(std::string_view name, std::span<const brivok_doc::PatternLine> lines) {
    const auto* p = builtin(name);
    if (p == nullptr || p->lines.size() != lines.size()) return false;
    for (std::size_t i = 0; i < lines.size(); ++i)
        if (!same_line(lines[i], p->lines[i])) return false;
    return true;
}

std::optional<brivok_geom::Vec2> builtin_first_origin(std::string_view name) {
    const auto* p = builtin(name);
    if (p == nullptr || p->lines.empty()) return std::nullopt;
    return p->lines.front().origin;
}

}  // namespace brivok_io::dxf_read
