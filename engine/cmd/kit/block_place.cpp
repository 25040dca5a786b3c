#include "engine/cmd/kit/block_place.hpp"

#include <cmath>

#include "doc/json.hpp"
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
        return Factors(std::isfinite(d) ? std::pair{d, d} : std::pair{1.0, 1.0});
    }
    if (given.is_array()) {
        if (auto xy = point_value(given)) return Factors(std::pair{xy->x, xy->y});
    }
    return std::unexpected(p.refuse(key));
}

std::expected<Handle, EngineError> insert_defaults(Session& session, std::string_view name, brivok_geom::Vec2 at,
                                                   double sx, double sy, double rotation) {
    return insert_with(session, name, at, sx, sy, rotation, std::nullopt, Json());
}

}  // namespace brivok_engine::cmd::kit
