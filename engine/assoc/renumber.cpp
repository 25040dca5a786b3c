#include "engine/assoc/renumber.hpp"

#include <algorithm>
#include <vector>

#include "engine/assoc/index.hpp"
#include "geom/spline.hpp"

namespace brivok_engine::assoc {

namespace {

namespace ent = brivok_doc::entity;
using Type = ent::EntityKind::Type;

// The numbered points of a kind, read in place.
class PathPoints {
public:
    explicit PathPoints(const ent::EntityKind& kind) {
        if (const auto* l = kind.get_if<Type::Line>()) {
            line_ = l;
        } else if (const auto* p = kind.get_if<Type::LwPolyline>()) {
            poly_ = p;
        } else if (const auto* s = kind.get_if<Type::Spline>()) {
            // As the constraints number a spline's points.
            points_ = s->fit.size() >= 2 && s->fit_opts.tolerance == 0.0 ? &s->fit : &s->control;
        }
    }
    std::size_t size() const {
        if (line_ != nullptr) return 2;
        if (poly_ != nullptr) return poly_->vertices.size();
        return points_ != nullptr ? points_->size() : 0;
    }
    bool closed() const { return poly_ != nullptr && poly_->closed; }
    Vec2 at(std::size_t i) const {
        if (line_ != nullptr) return i == 0 ? line_->a.xy() : line_->b.xy();
        if (poly_ != nullptr) return poly_->vertices[i].p;
        return (*points_)[i];
    }

private:
    const ent::Line* line_ = nullptr;
    const ent::LwPolyline* poly_ = nullptr;
    const std::vector<Vec2>* points_ = nullptr;
};

// The old points kept in order among points added and taken away in several places: a Fit puts
// a junction after every vertex, a fillet or chamfer of every corner two points in place of each
// corner cut. Each old point is looked for a little past where the one before it was found, two
// places further for each one before it that is gone, so the walk stays short.
std::optional<std::size_t> kept_in_order(const PathPoints& was, const PathPoints& is, std::size_t k) {
    std::size_t from = 0;
    std::size_t gone = 0;
    for (std::size_t i = 0; i <= k; ++i) {
        const std::size_t to = std::min(is.size(), from + 2 * gone + 3);
        std::optional<std::size_t> found;
        for (std::size_t t = from; t < to && !found; ++t) {
            if (close(was.at(i), is.at(t))) found = t;
        }
        if (i == k) return found;
        if (found) {
            from = *found + 1;
            gone = 0;
        } else {
            ++gone;
        }
    }
    return std::nullopt;
}

}  // namespace

std::size_t numbered_points(const ent::EntityKind& kind) { return PathPoints(kind).size(); }

std::optional<std::size_t> renumbered_point(const ent::EntityKind& was_kind, const ent::EntityKind& is_kind,
                                            std::size_t k) {
    const PathPoints was(was_kind);
    const PathPoints is(is_kind);
    const std::size_t n = was.size();
    const std::size_t m = is.size();
    if (n < 2 || m < 2 || k >= n) return k;
    auto all = [&](bool reversed) {
        for (std::size_t i = 0; i < n; ++i)
            if (!close(was.at(reversed ? n - 1 - i : i), is.at(i))) return false;
        return true;
    };
    // Both readings hold when the tolerance spans the whole curve (a small one far out): the nearer.
    auto off = [&](bool reversed) {
        double sum = 0.0;
        for (std::size_t i = 0; i < n; ++i) sum += (was.at(reversed ? n - 1 - i : i) - is.at(i)).len();
        return sum;
    };
    if (n == m && all(false) && !(all(true) && off(true) < off(false))) return k;
    if (n == m && all(true)) return n - 1 - k;
    // A closed polyline opened at a vertex (PEDIT's break) starts its points elsewhere on its ring:
    // the points kept are one run of the ring, read either way round (the first one again at its
    // end when it was opened at a single vertex).
    if (was.closed() && m <= n + 1) {
        for (bool reversed : {false, true}) {
            auto ring_at = [&](std::size_t i) { return was.at(reversed ? (n - i) % n : i); };
            for (std::size_t o = 0; o < n; ++o) {
                std::size_t i = 0;
                while (i < m && close(ring_at((o + i) % n), is.at(i))) ++i;
                if (i < m) continue;
                const std::size_t j = ((reversed ? (n - k) % n : k) + n - o) % n;
                if (j < m) return j;
                return std::nullopt;
            }
        }
    }
    if (n == m) return k;
    // All the old points kept in one run, with points added on both sides of it (a polyline joined
    // on at both ends): each is found at its offset.
    if (m > n) {
        for (bool reversed : {false, true}) {
            auto old_at = [&](std::size_t i) { return was.at(reversed ? n - 1 - i : i); };
            for (std::size_t o = 1; o + n < m; ++o) {
                if (!close(old_at(0), is.at(o))) continue;
                std::size_t i = 1;
                while (i < n && close(old_at(i), is.at(o + i))) ++i;
                if (i == n) return o + (reversed ? n - 1 - k : k);
            }
        }
    }
    // The run of points kept at each end, reading the old points either way round.
    struct Fit {
        std::size_t head = 0, tail = 0;
    };
    auto fit = [&](bool reversed) {
        auto old_at = [&](std::size_t i) { return was.at(reversed ? n - 1 - i : i); };
        const std::size_t most = std::min(n, m);
        Fit f;
        while (f.head < most && close(old_at(f.head), is.at(f.head))) ++f.head;
        while (f.head + f.tail < most && close(old_at(n - 1 - f.tail), is.at(m - 1 - f.tail))) ++f.tail;
        return f;
    };
    const Fit fwd = fit(false);
    const Fit rev = fit(true);
    const bool reversed = rev.head + rev.tail > fwd.head + fwd.tail;
    const Fit f = reversed ? rev : fwd;
    const std::size_t i = reversed ? n - 1 - k : k;
    if (i < f.head) return i;
    if (i >= n - f.tail) return i + m - n;
    if (const auto kept = kept_in_order(was, is, k); kept || !was.closed()) return kept;
    // A closed polyline whose corner was cut starts its ring at the cut (FILLET and CHAMFER of two
    // of its segments), so its kept points lie elsewhere in the list: one found once is the point.
    std::optional<std::size_t> found;
    for (std::size_t t = 0; t < m; ++t) {
        if (!close(was.at(k), is.at(t))) continue;
        if (found) return std::nullopt;
        found = t;
    }
    return found;
}

}  // namespace brivok_engine::assoc
