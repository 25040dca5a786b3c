#include "dwg/internal/spline_fit.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstring>

#include "base/ascii.hpp"
#include "dwg/internal/bits.hpp"
#include "dwg/internal/schema.hpp"

namespace brivok_dwg::internal {

// The file's helpers in a namespace of their own: compiled in one batch with its neighbours,
// they stay out of the other files' way.
namespace spline_fit_helpers {
namespace {

Point3 operator+(Point3 a, Point3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
Point3 operator-(Point3 a, Point3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
Point3 operator*(Point3 a, double f) { return {a.x * f, a.y * f, a.z * f}; }
double length(Point3 a) { return std::sqrt(a.x * a.x + a.y * a.y + a.z * a.z); }
bool finite(Point3 a) { return std::isfinite(a.x) && std::isfinite(a.y) && std::isfinite(a.z); }

// The unit vector of a tangent, or none for a zero or non-finite one.
std::optional<Point3> direction(Point3 t) {
    const double n = length(t);
    if (!std::isfinite(n) || n <= 1e-12) return std::nullopt;
    return t * (1.0 / n);
}

// The four cubic basis values at t in span s (knots[s] <= t < knots[s + 1]): functions s - 3 .. s.
std::array<double, 4> basis(std::span<const double> knots, std::size_t s, double t) {
    std::array<double, 4> n{1.0, 0.0, 0.0, 0.0};
    std::array<double, 4> left{}, right{};
    for (std::size_t j = 1; j <= 3; ++j) {
        left[j] = t - knots[s + 1 - j];
        right[j] = knots[s + j] - t;
        double saved = 0.0;
        for (std::size_t r = 0; r < j; ++r) {
            const double temp = n[r] / (right[r + 1] + left[j - r]);
            n[r] = saved + right[r + 1] * temp;
            saved = left[j - r] * temp;
        }
        n[j] = saved;
    }
    return n;
}

// One row of the system: its values at the columns before, at and after its own.
struct Row {
    double lo = 0, d = 0, up = 0;
    Point3 rhs;
};

// Gaussian elimination with row swaps between neighbours (a swap moves a value two columns
// right of the diagonal, hence three values a row while solving).
std::optional<std::vector<Point3>> solve(std::vector<Row>& rows) {
    const std::size_t n = rows.size();
    std::vector<std::array<double, 3>> u(n);
    std::vector<Point3> rhs(n);
    for (std::size_t i = 0; i < n; ++i) rhs[i] = rows[i].rhs;
    std::array<double, 3> cur{rows[0].d, rows[0].up, 0.0};
    for (std::size_t i = 0; i + 1 < n; ++i) {
        std::array<double, 3> next{rows[i + 1].lo, rows[i + 1].d, rows[i + 1].up};
        if (std::fabs(next[0]) > std::fabs(cur[0])) {
            std::swap(cur, next);
            std::swap(rhs[i], rhs[i + 1]);
        }
        if (cur[0] == 0.0) return std::nullopt;
        const double f = next[0] / cur[0];
        rhs[i + 1] = rhs[i + 1] - rhs[i] * f;
        u[i] = cur;
        cur = {next[1] - f * cur[1], next[2] - f * cur[2], 0.0};
    }
    u[n - 1] = cur;
    if (u[n - 1][0] == 0.0) return std::nullopt;
    std::vector<Point3> x(n);
    for (std::size_t i = n; i-- > 0;) {
        Point3 v = rhs[i];
        if (i + 1 < n) v = v - x[i + 1] * u[i][1];
        if (i + 2 < n) v = v - x[i + 2] * u[i][2];
        x[i] = v * (1.0 / u[i][0]);
        if (!finite(x[i])) return std::nullopt;
    }
    return x;
}

// The keyword that opens the kept fit data, and the flags of the tangents they hold.
constexpr std::string_view fit_keyword = "SPLINEFIT";
constexpr std::int64_t has_start = 1, has_end = 2;

// FNV-1a over 64-bit words.
struct Digest {
    std::uint64_t h = 0xcbf29ce484222325ULL;
    void word(std::uint64_t w) {
        for (int k = 0; k < 8; ++k) {
            h ^= (w >> (8 * k)) & 0xFF;
            h *= 0x100000001b3ULL;
        }
    }
    // A zero of either sign is one value: DWG stores zero as a code, without its sign.
    void real(double v) { word(std::bit_cast<std::uint64_t>(v == 0.0 ? 0.0 : v)); }
    void point(Point3 p) {
        real(p.x);
        real(p.y);
        real(p.z);
    }
};

// The items of extended data bytes, one at a time: code and payload.
class EedItems {
public:
    EedItems(std::span<const std::uint8_t> p, bool unicode) : p_(p), unicode_(unicode) {}
    bool done() const { return at_ == p_.size(); }
    // The next item's code, its payload after `payload()`; none when it cannot be framed.
    std::optional<std::uint8_t> next() {
        if (at_ >= p_.size()) return std::nullopt;
        const std::uint8_t code = p_[at_];
        const std::size_t left = p_.size() - at_ - 1;
        std::size_t head = 0, n = 0;
        switch (code) {
            case 0:
                head = unicode_ ? 2 : 3;
                if (left < head) return std::nullopt;
                n = unicode_ ? 2 * std::size_t{le16(&p_[at_ + 1])} : std::size_t{p_[at_ + 1]};
                break;
            case 2: n = 1; break;
            case 10: n = 24; break;
            case 40: n = 8; break;
            case 70: n = 2; break;
            case 71: n = 4; break;
            default: return std::nullopt;  // none that these data hold
        }
        if (left < head + n) return std::nullopt;
        payload_ = p_.subspan(at_ + 1 + head, n);
        at_ += 1 + head + n;
        return code;
    }
    std::span<const std::uint8_t> payload() const { return payload_; }
    double real(std::size_t k = 0) const {
        double d;
        std::memcpy(&d, payload_.data() + 8 * k, 8);
        return d;
    }
    // A text item's text, when it is all ASCII (both forms hold ASCII alike, a byte a letter).
    std::string ascii() const {
        std::string out;
        for (std::size_t i = 0; i < payload_.size(); i += unicode_ ? 2 : 1) {
            if (payload_[i] >= 0x80 || (unicode_ && payload_[i + 1] != 0)) return {};
            out.push_back(static_cast<char>(payload_[i]));
        }
        return out;
    }

private:
    std::span<const std::uint8_t> p_;
    bool unicode_;
    std::size_t at_ = 0;
    std::span<const std::uint8_t> payload_;
};

bool opens_kept_fit(std::span<const std::uint8_t> data, bool unicode) {
    EedItems items(data, unicode);
    return items.next() == std::uint8_t{0} && items.ascii() == fit_keyword;
}

}  // namespace
}  // namespace spline_fit_helpers

std::optional<FitCurve> curve_of_fit(std::span<const Point3> fit, Point3 start_tangent, Point3 end_tangent) {
    using namespace spline_fit_helpers;
    const std::size_t n = fit.size();
    if (n < 2) return std::nullopt;
    for (const Point3& p : fit)
        if (!finite(p)) return std::nullopt;
    // Knots: four at 0, the running chord length at each inner fit point, four at the total.
    FitCurve out;
    std::vector<double>& u = out.knots;
    u.assign(4, 0.0);
    double at = 0.0;
    for (std::size_t i = 1; i < n; ++i) {
        const double chord = length(fit[i] - fit[i - 1]);
        if (!(chord > 0.0) || !std::isfinite(chord)) return std::nullopt;
        at += chord;
        if (i + 1 < n) u.push_back(at);
    }
    if (!std::isfinite(at)) return std::nullopt;
    u.insert(u.end(), 4, at);
    const std::size_t m = n + 2;  // control points: c0 = first fit point, c(m-1) = last
    const Point3 first = fit[0], last = fit[n - 1];
    // The unknowns are c1 .. c(m-2): one row for each end and one for each inner fit point.
    std::vector<Row> rows(n);
    const double d1 = u[4] - u[1], d2 = u[5] - u[2];
    if (auto t = direction(start_tangent)) rows[0] = {0, 1, 0, first + *t * (d1 / 3)};
    else rows[0] = {0, d1 + d2, -d1, first * d2};  // (c2 - c1) / d2 = (c1 - c0) / d1
    for (std::size_t k = 1; k + 1 < n; ++k) {
        auto b = basis(u, k + 3, u[k + 3]);  // functions k .. k + 3, the last zero at its knot
        rows[k] = {b[0], b[1], b[2], fit[k]};
    }
    const double e1 = u[m + 2] - u[m - 1], e2 = u[m + 1] - u[m - 2];
    if (auto t = direction(end_tangent)) rows[n - 1] = {0, 1, 0, last - *t * (e1 / 3)};
    else rows[n - 1] = {-e1, e1 + e2, 0, last * e2};
    auto inner = solve(rows);
    if (!inner) return std::nullopt;
    out.control.reserve(m);
    out.control.push_back(first);
    out.control.insert(out.control.end(), inner->begin(), inner->end());
    out.control.push_back(last);
    return out;
}

bool is_curve_of_fit(std::span<const double> knots, std::span<const Point3> control, std::span<const Point3> fit,
                     Point3 start_tangent, Point3 end_tangent) {
    using namespace spline_fit_helpers;
    auto c = curve_of_fit(fit, start_tangent, end_tangent);
    if (!c || c->knots.size() != knots.size() || c->control.size() != control.size()) return false;
    const double a0 = knots.front(), a1 = knots.back(), b0 = c->knots.front(), b1 = c->knots.back();
    if (!(a1 > a0) || !(b1 > b0)) return false;
    for (std::size_t i = 0; i < knots.size(); ++i)
        if (!(std::fabs((knots[i] - a0) / (a1 - a0) - (c->knots[i] - b0) / (b1 - b0)) <= 1e-9)) return false;
    Point3 lo = fit[0], hi = fit[0];
    for (const Point3& p : fit) {
        lo = {std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z)};
        hi = {std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z)};
    }
    const double tol = 1e-9 * std::max(length(hi - lo), 1e-300);
    for (std::size_t i = 0; i < control.size(); ++i)
        if (!(length(control[i] - c->control[i]) <= tol)) return false;
    return true;
}

std::uint64_t curve_digest(const Record& spline) {
    spline_fit_helpers::Digest d;
    const bool weighted = fv(spline, "weighted").integer() != 0;
    for (const char* flag : {"degree", "rational", "closed", "periodic"})
        d.word(static_cast<std::uint64_t>(fv(spline, flag).integer()));
    d.word(weighted);
    const Items& knots = fv(spline, "knots").items();
    d.word(knots.size());
    for (auto k : knots) d.real(k[0].real());
    const Items& control = fv(spline, "control").items();
    d.word(control.size());
    for (auto c : control) {
        d.point(c[0].point());
        if (weighted) d.real(c.size() > 1 ? c[1].real() : 1.0);
    }
    return d.h;
}

std::vector<brivok_dxf::Tag> kept_fit_groups(const KeptFit& fit, std::uint64_t digest) {
    using brivok_dxf::Tag;
    std::vector<Tag> out;
    out.reserve(11 + 3 * fit.fit.size());
    auto point = [&out](Point3 p) {
        out.push_back(Tag::real(1010, p.x));
        out.push_back(Tag::real(1020, p.y));
        out.push_back(Tag::real(1030, p.z));
    };
    out.push_back(Tag::text(1001, kept_fit_app));
    out.push_back(Tag::text(1000, spline_fit_helpers::fit_keyword));
    out.push_back(Tag::text(1002, "{"));
    out.push_back(Tag::integer(1071, static_cast<std::int32_t>(digest & 0xFFFFFFFF)));
    out.push_back(Tag::integer(1071, static_cast<std::int32_t>(digest >> 32)));
    out.push_back(Tag::real(1040, fit.tolerance));
    out.push_back(Tag::integer(1070, (fit.start_tangent ? spline_fit_helpers::has_start : 0) |
                                         (fit.end_tangent ? spline_fit_helpers::has_end : 0)));
    if (fit.start_tangent) point(*fit.start_tangent);
    if (fit.end_tangent) point(*fit.end_tangent);
    for (const Point3& p : fit.fit) point(p);
    out.push_back(Tag::text(1002, "}"));
    return out;
}

std::pair<std::size_t, std::size_t> kept_fit_blocks(std::span<const Eed> eed,
                                                    const std::function<std::string_view(std::uint64_t)>& app_name,
                                                    bool unicode) {
    for (std::size_t i = 0; i < eed.size(); ++i) {
        if (!spline_fit_helpers::opens_kept_fit(eed[i].data, unicode)) continue;
        if (!brivok_base::ascii::iequals(app_name(eed[i].app), kept_fit_app)) continue;
        std::size_t end = i + 1;
        while (end < eed.size() && eed[end].app == eed[i].app) ++end;
        return {i, end};
    }
    return {0, 0};
}

std::optional<KeptFit> read_kept_fit(std::span<const Eed> blocks, bool unicode, std::uint64_t digest) {
    using namespace spline_fit_helpers;
    std::vector<std::uint8_t> data;
    for (const Eed& e : blocks) data.insert(data.end(), e.data.begin(), e.data.end());
    EedItems items(data, unicode);
    auto expect = [&items](std::uint8_t code) { return items.next() == code; };
    if (!expect(0) || items.ascii() != fit_keyword) return std::nullopt;
    if (!expect(2) || items.payload()[0] != 0) return std::nullopt;
    std::uint64_t stored = 0;
    for (int half = 0; half < 2; ++half) {
        if (!expect(71)) return std::nullopt;
        stored |= std::uint64_t{le32(items.payload().data())} << (32 * half);
    }
    if (stored != digest) return std::nullopt;
    KeptFit out;
    if (!expect(40)) return std::nullopt;
    out.tolerance = items.real();
    if (!expect(70)) return std::nullopt;
    const std::uint16_t flags = le16(items.payload().data());
    auto point = [&items]() -> std::optional<Point3> {
        if (items.next() != std::uint8_t{10}) return std::nullopt;
        return Point3{items.real(0), items.real(1), items.real(2)};
    };
    if (flags & has_start)
        if (!(out.start_tangent = point())) return std::nullopt;
    if (flags & has_end)
        if (!(out.end_tangent = point())) return std::nullopt;
    for (;;) {
        auto code = items.next();
        if (code == std::uint8_t{2} && items.payload()[0] == 1 && items.done()) break;
        if (code != std::uint8_t{10}) return std::nullopt;
        out.fit.push_back({items.real(0), items.real(1), items.real(2)});
    }
    if (out.fit.empty()) return std::nullopt;
    return out;
}

}  // namespace brivok_dwg::internal
