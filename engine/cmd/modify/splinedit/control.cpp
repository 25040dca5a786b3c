// SPLINEDIT's edits of the control points: add, move, delete, weight and order.
#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "engine/cmd/kit/answers.hpp"
#include "engine/cmd/kit/curves.hpp"
#include "engine/cmd/modify/splinedit/msg.hpp"
#include "engine/cmd/modify/splinedit/splinedit.hpp"
#include "engine/command.hpp"

namespace brivok_engine::cmd::splinedit {

// Edits a spline's control points, weights and order without touching the caller's curve: each
// edit returns a changed copy or an error. Indices count distinct control points, and copies()
// expands one into the stored positions that must change together on a closed curve. Edits that
// change the curve drop its fit data. Periodic curves, detected from their knots, are clamped
// before an insertion and get their repeated points and knots rebuilt after a deletion.
EngineError refuse(std::string_view text) { return kit::message(text); }

namespace {

// Files keep no higher degree: a higher order would change the curve when it is saved.
constexpr std::size_t kMaxOrder = brivok_geom::kMaxFileSplineDegree + 1;

// A closed curve whose knots do not start clamped: periodic, its last p control points
// repeating its first p.
bool unclamped_start(const Spline& s) {
    // The size test comes first so that knots[p] is never read past the end.
    const std::size_t p = s.degree;
    return s.closed && !s.knots.empty() && (p >= s.knots.size() || s.knots.front() != s.knots[p]);
}

// Fit points describe the curve before the edit, so they would disagree with the changed control
// points.
void clear_fit(Spline& s) {
    s.fit.clear();
    s.fit_opts = {};
}

// An empty weight list stands for all weights 1, so exact ones can go without changing the curve.
void drop_unit_weights(Spline& s) {
    if (std::all_of(s.weights.begin(), s.weights.end(), [](double w) { return w == 1.0; })) s.weights.clear();
}

// Floor division and a non-negative remainder.
std::pair<std::ptrdiff_t, std::size_t> div_floor(std::ptrdiff_t a, std::size_t b) {
    // The divisor is made signed first; otherwise a negative `a` would be converted to a huge
    // unsigned value.
    const auto sb = static_cast<std::ptrdiff_t>(b);
    std::ptrdiff_t q = a / sb;
    std::ptrdiff_t r = a % sb;
    // C++ division truncates toward zero: -3 by 5 gives 0 remainder -3, corrected here to -1
    // remainder 2.
    if (r < 0) {
        r += sb;
        --q;
    }
    return {q, static_cast<std::size_t>(r)};
}

}  // namespace

std::size_t distinct(const Spline& s) { return s.distinct_controls(); }

// Empty for an index out of range, which move_control and set_weight use as their index check.
std::vector<std::size_t> copies(const Spline& s, std::size_t index) {
    if (index >= distinct(s)) return {};
    return s.control_copies(index);
}

std::expected<Spline, EngineError> add_control(const Spline& s, Vec2 pick) {
    std::optional<Spline> base = s;
    if (unclamped_start(s)) base = s.clamped();
    if (!base) return std::unexpected(refuse(msg::kCannotAddControl));
    auto out = base->insert_knot(curves::spline_param_of(*base, pick));
    if (!out) return std::unexpected(refuse(msg::kCannotAddControl));
    // The result takes its closed flag from the input, even when the insertion worked on a clamped
    // form.
    out->closed = s.closed;
    clear_fit(*out);
    drop_unit_weights(*out);
    return *out;
}

std::expected<Spline, EngineError> move_control(const Spline& s, std::size_t index, Vec2 to) {
    const auto list = copies(s, index);
    if (list.empty()) return std::unexpected(bad(kId, msg::kControlIndex));
    Spline out = s;
    for (std::size_t i : list) out.control[i] = to;
    clear_fit(out);
    return out;
}

std::expected<Spline, EngineError> delete_control(const Spline& s, std::size_t index) {
    const std::size_t m = distinct(s);
    if (index >= m) return std::unexpected(bad(kId, msg::kControlIndex));
    if (!s.is_valid()) return std::unexpected(refuse(msg::kInvalid));
    const std::size_t p = s.degree;
    const std::size_t n = s.control.size();
    Spline out = s;
    clear_fit(out);
    if (unclamped_start(s)) {
        if (m <= p + 1) return std::unexpected(refuse(msg::periodic_minimum(p, p + 1)));
        if (p + m >= s.knots.size()) return std::unexpected(refuse(msg::kInvalid));
        // One period of knots: m + 1 values, the last being the first plus the period.
        std::vector<double> base(s.knots.begin() + static_cast<std::ptrdiff_t>(p),
                                 s.knots.begin() + static_cast<std::ptrdiff_t>(p + m + 1));
        const double period = base.back() - base.front();
        std::size_t r = (index + (p + 1) / 2) % m;
        // The first knot anchors the period and must stay. With p = 3, m = 6 and index 4, r wraps
        // to 0 and becomes 1.
        if (r == 0) r = 1;
        base.erase(base.begin() + static_cast<std::ptrdiff_t>(r));
        const std::size_t m2 = m - 1;
        out.knots.assign(m2 + 2 * p + 1, 0.0);
        for (std::size_t j = 0; j < out.knots.size(); ++j) {
            const auto [q, rem] = div_floor(static_cast<std::ptrdiff_t>(j) - static_cast<std::ptrdiff_t>(p), m2);
            // Repeats the shortened period both ways, shifted by whole periods. With p = 3 and m2
            // = 5, j = 0 gives q = -1, rem = 2: base[2] less one period.
            out.knots[j] = static_cast<double>(q) * period + base[rem];
        }
        std::vector<Vec2> pts(s.control.begin(), s.control.begin() + static_cast<std::ptrdiff_t>(m));
        pts.erase(pts.begin() + static_cast<std::ptrdiff_t>(index));
        // The first p points are repeated at the end again; the minimum checked above leaves at
        // least p + 1 to copy from.
        for (std::size_t k = 0; k < p; ++k) pts.push_back(pts[k]);
        out.control = std::move(pts);
        if (!s.weights.empty()) {
            std::vector<double> w;
            for (std::size_t k = 0; k < m; ++k) {
                if (k != index) w.push_back(s.weight(k));
            }
            for (std::size_t k = 0; k < p; ++k) w.push_back(w[k]);
            out.weights = std::move(w);
        }
    } else {
        if (n <= p + 1) return std::unexpected(refuse(msg::control_minimum(p, p + 1)));
        // The start point is stored again at the end, so erasing only its first copy would open
        // the curve.
        if (s.closed && m < n && index == 0) return std::unexpected(refuse(msg::kClosedStart));
        out.control.erase(out.control.begin() + static_cast<std::ptrdiff_t>(index));
        if (!out.weights.empty()) {
            out.weights.erase(out.weights.begin() +
                              static_cast<std::ptrdiff_t>(std::min(index, out.weights.size() - 1)));
        }
        // Only interior knots, p + 1 to n - 1, may go, which keeps the clamped ends. With p = 3
        // and n = 7, index 0 removes knot 4 and index 6 removes knot 6.
        const std::size_t k = std::clamp(index + (p + 1) / 2, p + 1, n - 1);
        out.knots.erase(out.knots.begin() + static_cast<std::ptrdiff_t>(k));
    }
    if (!out.is_valid()) return std::unexpected(refuse(msg::kCannotDelete));
    return out;
}

std::expected<Spline, EngineError> set_weight(const Spline& s, std::size_t index, double weight) {
    if (!std::isfinite(weight) || weight <= 0) return std::unexpected(refuse(msg::kPositiveWeight));
    const auto list = copies(s, index);
    if (list.empty()) return std::unexpected(bad(kId, msg::kControlIndex));
    Spline out = s;
    // Without a full weight list all points count as 1, so it is filled before one entry changes.
    if (out.weights.size() != out.control.size()) out.weights.assign(out.control.size(), 1.0);
    for (std::size_t i : list) out.weights[i] = weight;
    drop_unit_weights(out);
    clear_fit(out);
    return out;
}

std::expected<Spline, EngineError> elevate(const Spline& s, std::size_t order) {
    const std::size_t current = s.degree + 1;
    if (order < current || order > kMaxOrder) {
        return std::unexpected(refuse(msg::order_range(current, kMaxOrder)));
    }
    // Asking for the present order changes nothing, so the fit data survives.
    if (order == current) return s;
    // Order is degree plus one: order 5 asks for degree 4.
    auto out = s.elevated(order - 1);
    if (!out) return std::unexpected(refuse(msg::kCannotElevate));
    out->closed = s.closed;
    clear_fit(*out);
    return *out;
}

}  // namespace brivok_engine::cmd::splinedit
