#include "engine/cmd/kit/point_or_number.hpp"

#include <cmath>

#include "doc/json.hpp"
#include "engine/params.hpp"
#include "engine/range.hpp"

namespace brivok_engine::cmd::kit {

Params::Read<std::optional<PointOrNumber>> opt_point_or_number(const Params& p, std::string_view key) {
    auto v = p.opt_value(key);
    if (!v) return std::unexpected(std::move(v.error()));
    if (*v == nullptr) return std::optional<PointOrNumber>();
    const Json& given = **v;
    if (given.is_number()) {
        const double d = given.get<double>();
        if (!std::isfinite(d)) return std::unexpected(p.refuse(key));
        return std::optional<PointOrNumber>(PointOrNumber{std::nullopt, d});
    }
    auto pt = point_value(given);
    if (!pt) return std::unexpected(p.refuse(key));
    if (!range::within(*pt)) return std::unexpected(p.bad(range::msg::beyond(key)));
    return std::optional<PointOrNumber>(PointOrNumber{*pt, std::nullopt});
}

}  // namespace brivok_engine::cmd::kit
