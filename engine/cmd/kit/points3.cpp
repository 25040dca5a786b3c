#include "engine/cmd/kit/points3.hpp"

#include <cmath>

#include "doc/json.hpp"
#include "engine/params.hpp"

namespace brivok_engine::cmd::kit {

namespace {

std::optional<double> finite_coordinate(const Json* v) {
    if (v == nullptr || !v->is_number()) return std::nullopt;
    const double d = v->get<double>();
    if (!std::isfinite(d)) return std::nullopt;
    return d;
}

// The value of the entry, read as its optionality declares it.
Params::Read<const Json*> value_of(const Params& p, std::string_view key) {
    for (const Param& e : p.schema()) {
        if (e.key == key && e.shape == Shape::Value && !e.optional) return p.given_value(key);
    }
    return p.opt_value(key);
}

}  // namespace

std::optional<brivok_geom::Vec3> point3_value(const Json& value) {
    const Json *x = nullptr, *y = nullptr, *z = nullptr;
    if (value.is_array()) {
        if (value.size() < 2) return std::nullopt;
        x = &value[0];
        y = &value[1];
        if (value.size() > 2) z = &value[2];
    } else if (value.is_object()) {
        x = member(value, "x");
        y = member(value, "y");
        z = member(value, "z");
    } else {
        return std::nullopt;
    }
    const auto px = finite_coordinate(x), py = finite_coordinate(y);
    if (!px || !py) return std::nullopt;
    double pz = 0.0;
    if (z != nullptr && z->is_number()) {
        pz = z->get<double>();
        if (!std::isfinite(pz)) return std::nullopt;
    }
    return brivok_geom::Vec3{*px, *py, pz};
}

Params::Read<std::optional<std::vector<brivok_geom::Vec3>>> opt_points3(const Params& p, std::string_view key,
                                                                        std::string (*element)(std::size_t)) {
    auto v = value_of(p, key);
    if (!v) return std::unexpected(std::move(v.error()));
    if (*v == nullptr) return std::optional<std::vector<brivok_geom::Vec3>>();
    const Json& list = **v;
    if (!list.is_array()) return std::unexpected(p.refuse(key));
    std::vector<brivok_geom::Vec3> out;
    out.reserve(list.size());
    for (std::size_t i = 0; i < list.size(); ++i) {
        auto pt = point3_value(list[i]);
        if (!pt) return std::unexpected(p.bad(element(i)));
        out.push_back(*pt);
    }
    return std::optional<std::vector<brivok_geom::Vec3>>(std::move(out));
}

}  // namespace brivok_engine::cmd::kit
