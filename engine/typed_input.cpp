#include "engine/typed_input.hpp"

#include <cmath>

#include "base/ascii.hpp"
#include "engine/range.hpp"

namespace brivok_engine::prompt {

namespace ascii = brivok_base::ascii;

namespace {

// Point text read three ways: a point, no point, or point text whose numbers (or whose sum with
// the reference point) lie beyond the doubles, or whose point lies beyond the range of a drawing
// (then the point is kept, so that JSON parameters can name the key it came under).
struct PointRead {
    std::optional<Vec2> point;
    bool beyond_range = false;
};

PointRead read_point(std::string_view text, std::optional<Vec2> last, const AngleSettings& angles) {
    std::string_view s = ascii::trim(text);
    Vec2 origin;
    if (!s.empty() && s.front() == '@') {
        origin = last.value_or(Vec2{});
        s = ascii::trim(s.substr(1));
        // "@" alone is the last point itself, as "@0,0" is.
        if (s.empty()) return {origin, !range::within(origin)};
    }
    if (s.empty()) return {};
    // Each number of the text: read, too large to hold, or no number at all (no point then).
    bool beyond = false;
    bool garbage = false;
    auto distance = [&](std::string_view t) {
        auto d = units::parse_distance(t);
        if (!d) (units::beyond_range(t) ? beyond : garbage) = true;
        return d.value_or(0.0);
    };
    Vec2 offset;
    if (auto lt = s.find('<'); lt != std::string_view::npos) {
        const double d = distance(s.substr(0, lt));
        auto a = angles.direction_after_mark(s.substr(lt + 1));
        if (!a) return {};
        offset = Vec2::from_angle(*a) * d;
    } else {
        auto c1 = s.find(',');
        if (c1 == std::string_view::npos) return {};
        auto c2 = s.find(',', c1 + 1);
        const double x = distance(s.substr(0, c1));
        const double y = distance(s.substr(c1 + 1, c2 == std::string_view::npos ? std::string_view::npos : c2 - c1 - 1));
        if (c2 != std::string_view::npos) {
            // A z coordinate is accepted (scripts written for 3D) and dropped.
            if (s.find(',', c2 + 1) != std::string_view::npos) return {};
            (void)distance(s.substr(c2 + 1));
        }
        offset = Vec2{x, y};
    }
    if (garbage) return {};
    if (beyond) return {std::nullopt, true};
    Vec2 p = origin + offset;
    if (!std::isfinite(p.x) || !std::isfinite(p.y)) return {std::nullopt, true};
    return {p, !range::within(p)};
}

}  // namespace

std::optional<Vec2> parse_point_with(std::string_view text, std::optional<Vec2> last,
                                     const AngleSettings& angles) {
    return read_point(text, last, angles).point;
}

bool point_beyond_range(std::string_view text, std::optional<Vec2> last, const AngleSettings& angles) {
    return read_point(text, last, angles).beyond_range;
}

std::optional<Vec2> parse_point(std::string_view text) {
    return parse_point_with(text, std::nullopt, AngleSettings{});
}

Vec2 direct_distance(Vec2 base, Vec2 toward, double distance) {
    Vec2 d = toward - base;
    double len = d.len();
    Vec2 u = len > 1e-9 && std::isfinite(len) ? d / len : Vec2{1, 0};
    return base + u * distance;
}

Vec2 ortho(Vec2 base, Vec2 cursor) {
    Vec2 d = cursor - base;
    if (std::fabs(d.x) >= std::fabs(d.y)) return {cursor.x, base.y};
    return {base.x, cursor.y};
}

bool is_empty_text(std::string_view text) { return brivok_base::ascii::trim(text) == "\"\""; }

Input classify(const Prompt& prompt, std::string_view token, const TypedContext& context) {
    std::string_view t = ascii::trim(token);
    if (t.empty()) return Input::enter();
    const bool number = units::parse_number(t).has_value();
    if (!(prompt.accept.number && number)) {
        if (auto k = prompt.match_keyword(t)) return Input::keyword(*k);
    }
    if (prompt.accept.point) {
        std::optional<Vec2> reference = context.last_point ? context.last_point : prompt.base;
        if (auto p = parse_point_with(t, reference, context.angles)) return Input::point(*p);
        if (!prompt.accept.number) {
            if (auto d = units::parse_distance(t)) {
                if (context.alignment) {
                    return Input::point(context.alignment->first + context.alignment->second * *d);
                }
                if (prompt.base) return Input::point(direct_distance(*prompt.base, context.toward, *d));
            }
        }
    }
    return Input::text(std::string(token));
}

}  // namespace brivok_engine::prompt
