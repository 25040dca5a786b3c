// The calculator's functions, line intersection and picks. Angles that functions take or give
// are degrees.
#include <algorithm>
#include <cmath>
#include <optional>
#include <span>
#include <string>

#include "engine/cmd/utility/calc/calc.hpp"
#include "engine/cmd/utility/msg.hpp"

namespace brivok_engine::cmd::utility::calc {

namespace {

struct Fn {
    std::string_view name;
    std::size_t min;
    std::size_t max;
};

constexpr Fn kFns[] = {
    {"ln", 1, 1},   {"log", 1, 1},  {"exp", 1, 1},  {"exp10", 1, 1}, {"sqrt", 1, 1}, {"sqr", 1, 1},
    {"pow", 2, 2},  {"abs", 1, 1},  {"round", 1, 1}, {"trunc", 1, 1}, {"min", 1, 8},  {"max", 1, 8},
    {"sin", 1, 1},  {"cos", 1, 1},  {"tan", 1, 1},  {"asin", 1, 1},  {"acos", 1, 1}, {"atan", 1, 2},
    {"r2d", 1, 1},  {"d2r", 1, 1},  {"dist", 2, 2}, {"vec", 2, 2},   {"vec1", 2, 2}, {"ang", 1, 3},
    {"ill", 4, 4},  {"plt", 3, 3},  {"pld", 3, 3},  {"rot", 3, 3},
};

// The n-th argument as a number or a point, the failure naming the function.
struct Args {
    std::string_view fn;
    std::span<const Val> v;
    Result<double> num(std::size_t i) const { return v[i].num(fn); }
    Result<Vec2> pt(std::size_t i) const { return v[i].pt(fn); }
};

// Functions of one number.
std::optional<double (*)(double)> unary_fn(std::string_view name) {
    struct Entry {
        std::string_view name;
        double (*fn)(double);
    };
    static constexpr Entry kTable[] = {
        {"ln", [](double x) { return std::log(x); }},
        {"log", [](double x) { return std::log10(x); }},
        {"exp", [](double x) { return std::exp(x); }},
        {"exp10", [](double x) { return std::pow(10.0, x); }},
        {"sqrt", [](double x) { return std::sqrt(x); }},
        {"sqr", [](double x) { return x * x; }},
        {"round", [](double x) { return std::round(x); }},
        {"trunc", [](double x) { return std::trunc(x); }},
        {"sin", [](double x) { return std::sin(x * kRad); }},
        {"cos", [](double x) { return std::cos(x * kRad); }},
        {"tan", [](double x) { return std::tan(x * kRad); }},
        {"asin", [](double x) { return std::asin(x) * kDeg; }},
        {"acos", [](double x) { return std::acos(x) * kDeg; }},
        {"r2d", [](double x) { return x * kDeg; }},
        {"d2r", [](double x) { return x * kRad; }},
    };
    for (const Entry& e : kTable) {
        if (e.name == name) return e.fn;
    }
    return std::nullopt;
}

double reduce_degrees(double a) {
    a = std::fmod(a, 360.0);
    return a < 0.0 ? a + 360.0 : a;
}

Result<Val> ang(const Args& a) {
    if (a.v.size() == 1) {
        auto p = a.pt(0);
        if (!p) return std::unexpected(p.error());
        return direction_degrees(*p);
    }
    auto p1 = a.pt(0);
    if (!p1) return std::unexpected(p1.error());
    auto p2 = a.pt(1);
    if (!p2) return std::unexpected(p2.error());
    if (a.v.size() == 2) return direction_degrees(*p1, *p2);
    auto p3 = a.pt(2);
    if (!p3) return std::unexpected(p3.error());
    return reduce_degrees(direction_degrees(*p1, *p3) - direction_degrees(*p1, *p2));
}

Result<Val> extreme(const Args& a, bool max) {
    double acc = 0.0;
    for (std::size_t i = 0; i < a.v.size(); ++i) {
        auto x = a.num(i);
        if (!x) return std::unexpected(x.error());
        // fmin and fmax pass over an undefined operand when the other is defined.
        acc = i == 0 ? *x : (max ? std::fmax(acc, *x) : std::fmin(acc, *x));
    }
    return acc;
}

}  // namespace

double direction_degrees(Vec2 v) { return reduce_degrees(std::atan2(v.y, v.x) * kDeg); }

double direction_degrees(Vec2 from, Vec2 to) {
    const Vec2 d = to - from;
    // The halves' difference has the same direction and stays finite.
    if (!std::isfinite(d.x) || !std::isfinite(d.y)) return direction_degrees(to * 0.5 - from * 0.5);
    return direction_degrees(d);
}

Result<Vec2> intersection(Vec2 p1, Vec2 p2, Vec2 p3, Vec2 p4) {
    const Vec2 d1 = p2 - p1;
    const Vec2 d2 = p4 - p3;
    const double cross = d1.cross(d2);
    const double tol = std::max(d1.len(), 1e-300) * 1e-12 * std::max(d2.len(), 1e-300);
    if (tol >= std::abs(cross)) return std::unexpected(std::string(msg::kParallel));
    const double t = (p3 - p1).cross(d2) / cross;
    return p1 + d1 * t;
}

Result<Val> call(std::string_view name, std::span<const Val> args) {
    const Fn* fn = nullptr;
    for (const Fn& f : kFns) {
        if (f.name == name) fn = &f;
    }
    if (fn == nullptr) return std::unexpected(msg::unknown_function(name));
    if (args.size() < fn->min || args.size() > fn->max) return std::unexpected(msg::takes_args(name, fn->min, fn->max));
    const Args a{name, args};

    if (auto f = unary_fn(name)) {
        auto x = a.num(0);
        if (!x) return std::unexpected(x.error());
        return (*f)(*x);
    }
    if (name == "abs") return args[0].is_point() ? args[0].point().len() : std::abs(args[0].number());
    if (name == "min" || name == "max") return extreme(a, name == "max");
    if (name == "ang") return ang(a);
    if (name == "pow" || name == "atan") {
        auto first = a.num(0);
        if (!first) return std::unexpected(first.error());
        if (args.size() == 1) return std::atan(*first) * kDeg;
        auto second = a.num(1);
        if (!second) return std::unexpected(second.error());
        // atan(y, x): the direction of (x, y).
        return name == "pow" ? std::pow(*first, *second) : std::atan2(*first, *second) * kDeg;
    }
    // The rest take two points first.
    auto p1 = a.pt(0);
    if (!p1) return std::unexpected(p1.error());
    if (name == "rot") {
        auto c = a.pt(1);
        if (!c) return std::unexpected(c.error());
        auto deg = a.num(2);
        if (!deg) return std::unexpected(deg.error());
        const double s = std::sin(*deg * kRad);
        const double co = std::cos(*deg * kRad);
        const Vec2 v = *p1 - *c;
        return Vec2{v.x * co - v.y * s + c->x, v.x * s + v.y * co + c->y};
    }
    auto p2 = a.pt(1);
    if (!p2) return std::unexpected(p2.error());
    const Vec2 d = *p2 - *p1;
    if (name == "dist") return d.len();
    if (name == "vec") return d;
    if (name == "vec1") {
        const double len = d.len();
        if (len == 0.0) return std::unexpected(std::string(msg::kVec1Equal));
        return d * (1.0 / len);
    }
    if (name == "plt" || name == "pld") {
        double scale = 1.0;
        if (name == "pld") {
            const double len = d.len();
            if (len == 0.0) return std::unexpected(std::string(msg::kPldEqual));
            auto dist = a.num(2);
            if (!dist) return std::unexpected(dist.error());
            scale = *dist / len;
        } else {
            auto t = a.num(2);
            if (!t) return std::unexpected(t.error());
            scale = *t;
        }
        return *p1 + d * scale;
    }
    // ill
    auto p3 = a.pt(2);
    if (!p3) return std::unexpected(p3.error());
    auto p4 = a.pt(3);
    if (!p4) return std::unexpected(p4.error());
    auto x = intersection(*p1, *p2, *p3, *p4);
    if (!x) return std::unexpected(x.error());
    return *x;
}

}  // namespace brivok_engine::cmd::utility::calc
