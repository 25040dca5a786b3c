// Calculator values, their number text and JSON form, and the picks.
#include <charconv>
#include <cmath>
#include <string>

#include <fmt/format.h>

#include "base/ascii.hpp"
#include "doc/json.hpp"
#include "engine/cmd/kit/answers.hpp"
#include "engine/cmd/utility/calc/calc.hpp"
#include "engine/cmd/utility/msg.hpp"

namespace brivok_engine::cmd::utility::calc {

namespace ascii = brivok_base::ascii;

Result<double> Val::num(std::string_view what) const {
    if (point_) return std::unexpected(msg::needs_number(what));
    return x_;
}

Result<Vec2> Val::pt(std::string_view what) const {
    if (!point_) return std::unexpected(msg::needs_point(what));
    return Vec2{x_, y_};
}

Json Val::json() const {
    if (point_) return Json{{"point", kit::point({x_, y_})}};
    return Json{{"value", kit::number(x_)}};
}

std::string Val::text() const {
    if (point_) return num_text(x_) + "," + num_text(y_);
    return num_text(x_);
}

bool Val::finite() const { return std::isfinite(x_) && (!point_ || std::isfinite(y_)); }

std::string num_text(double x) {
    const double a = std::abs(x);
    if (x == 0.0 || (a >= 1e-6 && a < 1e15) || std::isnan(x)) {
        std::string s = fmt::format("{:.10f}", x);
        if (s.find('.') != std::string::npos) {
            while (s.back() == '0') s.pop_back();
            if (s.back() == '.') s.pop_back();
        }
        return s == "-0" ? "0" : s;
    }
    // The shortest digits that read back, as d[.ddd]e[-]x.
    char buf[64];
    const auto [end, ec] = std::to_chars(buf, buf + sizeof buf, x, std::chars_format::scientific);
    if (ec != std::errc()) return "nan";
    const std::string_view s(buf, static_cast<std::size_t>(end - buf));
    const std::size_t e = s.find('e');
    if (e == std::string_view::npos) return std::string(s);  // inf, -inf
    std::string out(s.substr(0, e));
    out += 'e';
    std::string_view exp = s.substr(e + 1);
    if (!exp.empty() && exp.front() == '+') exp.remove_prefix(1);
    if (!exp.empty() && exp.front() == '-') {
        out += '-';
        exp.remove_prefix(1);
    }
    while (exp.size() > 1 && exp.front() == '0') exp.remove_prefix(1);
    out += exp;
    return out;
}

std::optional<Pick> parse_pick(std::string_view text) {
    const std::string w = ascii::lower(ascii::trim(text));
    if (w == "p" || w == "point" || w == "coordinates") return Pick::Point;
    if (w == "d" || w == "distance") return Pick::Distance;
    if (w == "a" || w == "angle") return Pick::Angle;
    if (w == "i" || w == "intersection") return Pick::Intersection;
    return std::nullopt;
}

std::size_t points_needed(Pick mode) {
    switch (mode) {
        case Pick::Point: return 1;
        case Pick::Distance:
        case Pick::Angle: return 2;
        case Pick::Intersection: return 4;
    }
    return 1;
}

Result<Val> pick_value(Pick mode, std::span<const Vec2> points) {
    const std::size_t n = points_needed(mode);
    bool ok = points.size() == n;
    for (Vec2 p : points) ok = ok && std::isfinite(p.x) && std::isfinite(p.y);
    if (!ok) return std::unexpected(msg::points_needed(n));
    Val v = points[0];
    switch (mode) {
        case Pick::Point: break;
        case Pick::Distance: v = points[0].dist(points[1]); break;
        case Pick::Angle: v = direction_degrees(points[0], points[1]); break;
        case Pick::Intersection: {
            auto x = intersection(points[0], points[1], points[2], points[3]);
            if (!x) return std::unexpected(x.error());
            v = *x;
            break;
        }
    }
    // As for an expression: a measure too large for a number is no result.
    if (!v.finite()) return std::unexpected(std::string(msg::kNotFinite));
    return v;
}

}  // namespace brivok_engine::cmd::utility::calc
