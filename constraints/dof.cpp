#include "constraints/dof.hpp"

#include <algorithm>
#include <limits>
#include <tuple>
#include <unordered_set>
#include <utility>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "constraints/internal/components.hpp"
#include "constraints/lm.hpp"
#include "constraints/solve.hpp"
#include "doc/drawing.hpp"
#include "doc/entity/entity.hpp"

namespace brivok_constraints::dof {

using brivok_doc::Drawing;
using brivok_doc::Handle;

namespace {

// The null space is analysed object by object only up to this many columns.
constexpr std::size_t kMaxNullSpaceColumns = 600;
// The most objects listed from components, and the most given handles examined alone.
constexpr std::size_t kMaxObjects = 10000;

std::uint32_t add_sat(std::uint32_t a, std::size_t b) {
    const std::uint64_t s = std::uint64_t{a} + b;
    return s > std::numeric_limits<std::uint32_t>::max() ? std::numeric_limits<std::uint32_t>::max()
                                                         : static_cast<std::uint32_t>(s);
}

std::uint32_t u32(std::size_t v) {
    return static_cast<std::uint32_t>(std::min<std::size_t>(v, std::numeric_limits<std::uint32_t>::max()));
}

std::string type_of(const Drawing& d, Handle h) {
    const auto e = d.entity(h);
    return e ? std::string(e->kind.type_name()) : std::string();
}

std::string remaining(std::uint32_t n) {
    return fmt::format("{} {} remaining", n, n == 1 ? "degree of freedom" : "degrees of freedom");
}

// The degrees of freedom of one object: the rank of the null-space vectors restricted to the
// object's free columns, unbalanced, with an absolute tolerance of 1e-6.
std::uint32_t object_dof(const model::Slot& s, std::span<const std::size_t> cols, const lm::Rows& basis) {
    std::vector<std::size_t> mine;
    for (std::size_t k = 0; k < cols.size(); ++k) {
        if (cols[k] >= s.start && cols[k] < s.start + s.len) mine.push_back(k);
    }
    if (mine.empty() || basis.empty()) return 0;
    lm::Rows rows;
    rows.reserve(basis.size());
    for (const auto& b : basis) {
        std::vector<double> r(mine.size());
        for (std::size_t i = 0; i < mine.size(); ++i) r[i] = b[mine[i]];
        rows.push_back(std::move(r));
    }
    return u32(lm::qr(std::move(rows), 0.0, 1e-6).first);
}

// How many rows of spline-end tangencies only restate a contact the other rows already make
// (the ends joined by a Coincident as well): the tangency is what such a constraint adds, so
// these rows are no redundancy. Each is left out only while the rank stays as it is.
std::size_t restated_contact_rows(const Comp& comp, std::span<const double> x, std::span<const std::size_t> cols,
                                  std::size_t rank) {
    const std::size_t m = comp.rows(), n = cols.size();
    if (n == 0) return 0;
    std::vector<double> at(x.begin(), x.end());
    const lm::Matrix J = comp.rank_jacobian(at, cols).dense();
    std::vector<bool> keep(m, true);
    auto rank_kept = [&] {
        lm::Matrix rows;
        std::size_t kept = 0;
        for (std::size_t i = 0; i < m; ++i) {
            if (!keep[i]) continue;
            rows.insert(rows.end(), J.begin() + static_cast<std::ptrdiff_t>(i * n),
                        J.begin() + static_cast<std::ptrdiff_t>((i + 1) * n));
            ++kept;
        }
        return lm::rank_qr(rows, kept, n);
    };
    std::size_t dropped = 0, begin = 0;
    for (const residual::Built& b : comp.builts) {
        const std::uint32_t k = b.contact_rows();
        if (k > 0 && k < b.rows) {
            for (std::size_t i = begin; i < begin + k; ++i) keep[i] = false;
            if (rank_kept() == rank) {
                dropped += k;
            } else {
                for (std::size_t i = begin; i < begin + k; ++i) keep[i] = true;
            }
        }
        begin += b.rows;
    }
    return dropped;
}

}  // namespace

std::string_view status_name(DofStatus s) {
    switch (s) {
    case DofStatus::Unconstrained: return "unconstrained";
    case DofStatus::Under: return "under";
    case DofStatus::Fully: return "fully";
    case DofStatus::Over: return "over";
    case DofStatus::Unknown: return "unknown";
    }
    return "unknown";
}

std::expected<DofReport, SolveError> dof(const Drawing& drawing, std::span<const Handle> handles) {
    const std::vector<const Constraint*> cs = first_constraints(drawing);
    auto built = build(drawing, cs, {});
    if (!built) return std::unexpected(std::move(built.error()));
    const std::unordered_set<Handle> wanted(handles.begin(), handles.end());

    DofReport rep;
    std::uint32_t total = 0;
    std::size_t analysed = 0;
    bool too_large = false;
    std::unordered_set<Handle> held;      // objects of analysed components
    std::unordered_set<Handle> reported;  // objects listed
    for (const Comp& comp : built->comps) {
        const auto& slots = comp.model.slots;
        const bool take = wanted.empty() ? !slots.empty()
                                         : std::ranges::any_of(slots, [&](const auto& s) { return wanted.contains(s.handle); });
        if (!take) continue;
        ++analysed;
        for (const auto& s : slots) held.insert(s.handle);
        const std::vector<std::size_t> cols = comp.free();
        const std::size_t m = comp.rows();
        const std::size_t n = cols.size();
        const double dm = static_cast<double>(m), dn = static_cast<double>(n);
        const bool large = m > kMaxComponentRows || std::min(dm, dn) * dn * dm > kMaxComponentWork;
        std::vector<std::optional<std::uint32_t>> per_object(slots.size());
        std::size_t comp_redundant = 0;
        if (large) {
            too_large = true;
        } else {
            auto analyse = [&](std::vector<double> x) {
                const lm::Matrix J = comp.rank_jacobian(x, cols).dense();
                std::pair<std::size_t, lm::Rows> out;
                if (n <= kMaxNullSpaceColumns) {
                    out = lm::null_space(J, m, n);
                } else {
                    out.first = lm::rank_qr(J, m, n);
                }
                return out;
            };
            auto [rank, basis] = analyse(comp.model.values);
            std::size_t restated = 0;
            if (rank < m) {
                // Rows that look dependent may only touch here: read them again nearby.
                std::vector<double> read_at = comp.model.values;
                if (auto y = internal::settled_nearby(comp, std::nullopt, comp.model.values)) {
                    auto again = analyse(*y);
                    if (again.first > rank) {
                        std::tie(rank, basis) = std::move(again);
                        read_at = std::move(*y);
                    }
                }
                if (rank < m) restated = restated_contact_rows(comp, read_at, cols, rank);
            }
            if (n <= kMaxNullSpaceColumns) {
                for (std::size_t i = 0; i < slots.size(); ++i) per_object[i] = object_dof(slots[i], cols, basis);
            }
            total = add_sat(total, n > rank ? n - rank : 0);
            comp_redundant = m > rank + restated ? m - rank - restated : 0;
            rep.redundant = add_sat(rep.redundant, comp_redundant);
        }
        rep.constraints = add_sat(rep.constraints, comp.builts.size());
        for (std::size_t i = 0; i < slots.size(); ++i) {
            const auto& s = slots[i];
            if (!wanted.empty() && !wanted.contains(s.handle)) continue;
            if (reported.contains(s.handle) || rep.objects.size() >= kMaxObjects) continue;
            reported.insert(s.handle);
            ObjectDof o;
            o.handle = s.handle.hex();
            o.type = type_of(drawing, s.handle);
            o.params = u32(s.len);
            o.dof = per_object[i];
            o.status = comp_redundant > 0 ? DofStatus::Over
                       : !o.dof           ? DofStatus::Unknown
                       : *o.dof == 0      ? DofStatus::Fully
                                          : DofStatus::Under;
            rep.objects.push_back(std::move(o));
        }
    }

    // Given objects that no analysed component holds are free, when the solver can model them.
    bool lone = false;
    const std::size_t given = std::min(handles.size(), kMaxObjects);
    for (std::size_t i = 0; i < given; ++i) {
        const Handle h = handles[i];
        if (held.contains(h) || reported.contains(h)) continue;
        const model::Model m = model::Model::build(drawing, std::span<const Handle>(&h, 1));
        const model::Slot* s = m.slot(h);
        if (s == nullptr) continue;
        reported.insert(h);
        lone = true;
        ObjectDof o;
        o.handle = h.hex();
        o.type = type_of(drawing, h);
        o.params = u32(s->len);
        o.dof = o.params;
        o.status = DofStatus::Unconstrained;
        if (!too_large) total = add_sat(total, s->len);
        rep.objects.push_back(std::move(o));
    }

    if (rep.redundant > 0) {
        rep.status = DofStatus::Over;
        rep.message = fmt::format("Over-constrained: {} {}", rep.redundant,
                                  rep.redundant == 1 ? "redundant equation" : "redundant equations");
    } else if (analysed > 0 && !too_large) {
        rep.status = total > 0 ? DofStatus::Under : DofStatus::Fully;
        rep.message = total > 0 ? remaining(total) : "Fully constrained";
    } else if (analysed > 0) {
        rep.status = DofStatus::Unknown;
        rep.message = "Too large to analyse";
    } else if (lone) {
        rep.status = DofStatus::Unconstrained;
        rep.message = remaining(total);
    } else {
        rep.status = DofStatus::Unconstrained;
        rep.message = "No constraints";
    }
    if (!too_large) rep.dof = total;
    return rep;
}

nlohmann::json to_json(const DofReport& r) {
    auto opt = [](const std::optional<std::uint32_t>& v) { return v ? nlohmann::json(*v) : nlohmann::json(nullptr); };
    nlohmann::json objects = nlohmann::json::array();
    for (const ObjectDof& o : r.objects) {
        objects.push_back({{"dof", opt(o.dof)},
                           {"handle", o.handle},
                           {"params", o.params},
                           {"status", status_name(o.status)},
                           {"type", o.type}});
    }
    return {{"constraints", r.constraints}, {"dof", opt(r.dof)},           {"message", r.message},
            {"objects", std::move(objects)}, {"redundant", r.redundant},   {"status", status_name(r.status)}};
}

}  // namespace brivok_constraints::dof
