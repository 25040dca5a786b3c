/*
 * Reads a reference's scale from typed parameters, places references without attribute values, and
 * swaps a newly made object in for the ones it replaces. Placement is handed to insert_with with
 * no base point and a null Json, so the block's own base lands on the given point. The swap
 * expects the new object to be in the drawing already and does its group work before it erases
 * anything.
 */
#include "engine/cmd/kit/block_place.hpp"

#include <algorithm>
#include <cmath>
#include <unordered_set>
#include <utility>
#include <vector>

#include "doc/drawing.hpp"
#include "doc/json.hpp"
#include "doc/tables/group.hpp"
#include "engine/cmd/kit/block_refs.hpp"
#include "engine/params.hpp"

namespace brivok_engine::cmd::kit {

Params::Read<std::optional<std::pair<double, double>>> opt_scale_factors(const Params& p, std::string_view key) {
    using Factors = std::optional<std::pair<double, double>>;
    auto v = p.opt_value(key);
    if (!v) return std::unexpected(std::move(v.error()));
    if (*v == nullptr) return Factors();
    const Json& given = **v;
    if (given.is_number()) {
        const double d = given.get<double>();
        // A non-finite number gives both factors as 1 and is not an error.
        return Factors(std::isfinite(d) ? std::pair{d, d} : std::pair{1.0, 1.0});
    }
    if (given.is_array()) {
        // An array that is no point falls through to the refusal at the end, as a string or an
        // object does.
        if (auto xy = point_value(given)) return Factors(std::pair{xy->x, xy->y});
    }
    return std::unexpected(p.refuse(key));
}

std::expected<Handle, EngineError> insert_defaults(Session& session, std::string_view name, brivok_geom::Vec2 at,
                                                   double sx, double sy, double rotation) {
    return insert_with(session, name, at, sx, sy, rotation, std::nullopt, Json());
}

void stand_in(brivok_doc::Drawing& drawing, std::span<const Handle> objects, Handle made) {
    const std::unordered_set<Handle> going(objects.begin(), objects.end());
    // Every group that held any of them holds the new object once, where the first it held was.
    for (std::size_t g = 0; g < drawing.groups.size(); ++g) {
        // Members [a, b, c, d] with b and d going become [a, made, c]. Groups that hold none of
        // the objects are skipped and never written.
        const auto& members = std::as_const(drawing.groups)[g].members;
        if (std::ranges::none_of(members, [&](Handle m) { return going.contains(m); })) continue;
        std::vector<Handle> next;
        bool placed = false;
        for (Handle m : members) {
            if (!going.contains(m)) {
                next.push_back(m);
            } else if (!placed) {
                next.push_back(made);
                placed = true;
            }
        }
        drawing.groups[g].members = std::move(next);
    }
    // The results are dropped, so a handle that cannot be removed does not stop the others. The
    // new object must not be among the objects, or it would be erased here too.
    for (Handle h : objects) (void)drawing.remove_entity(h);
}

}  // namespace brivok_engine::cmd::kit
