// The JSON values ARRAYEDIT applies to an array's parameters, and item numbers.
#include <fmt/format.h>
#include <limits>

#include "doc/json.hpp"
#include "engine/cmd/array/edit/angles.hpp"
#include "engine/cmd/array/edit/edit.hpp"
#include "engine/params.hpp"

namespace brivok_engine::cmd::array::edit {

namespace {

// Larger numbers are refused, not wrapped: 4294967296 cast to 32 bits would become 0.
constexpr std::uint64_t kMax32 = std::numeric_limits<std::uint32_t>::max();

// An integer literal from `low` to 2^32 - 1.
std::optional<std::uint32_t> u32_of(const Json& v, std::uint64_t low) {
    // A number written as 3.0 is held as floating point, so it is refused although it is whole.
    if (!v.is_number_integer()) return std::nullopt;
    // Read as unsigned first, since a value above the signed 64-bit maximum would not survive
    // get<std::int64_t>().
    if (v.is_number_unsigned()) {
        const auto n = v.get<std::uint64_t>();
        if (n < low || n > kMax32) return std::nullopt;
        return static_cast<std::uint32_t>(n);
    }
    const auto n = v.get<std::int64_t>();
    if (n < 0 || static_cast<std::uint64_t>(n) < low || static_cast<std::uint64_t>(n) > kMax32) return std::nullopt;
    return static_cast<std::uint32_t>(n);
}

// A count: none when absent or null, else a whole number of at least 1.
std::expected<std::optional<std::uint32_t>, EngineError> count_param(const Json& params, std::string_view key) {
    const Json* v = member(params, key);
    if (v == nullptr || v->is_null()) return std::nullopt;
    // Zero fails here and becomes an error, whereas an absent key returned an empty optional
    // above.
    if (auto n = u32_of(*v, 1)) return n;
    return std::unexpected(EngineError::bad_params("arrayedit", fmt::format("`{}` must be a whole number of at least 1", key)));
}

}  // namespace

std::expected<std::optional<double>, EngineError> num_param(const Json& params, std::string_view key) {
    const Json* v = member(params, key);
    if (v == nullptr || v->is_null()) return std::nullopt;
    if (!v->is_number()) return std::unexpected(EngineError::bad_params("arrayedit", fmt::format("`{}` must be a number", key)));
    return v->get<double>();
}

// Only the first index is required; a later one that is missing or unreadable counts as 0, and
// elements past the third are ignored. [4] gives {4, 0, 0} and [2, "x", 1] gives {2, 0, 1}.
// Whether the array has such an item is not checked here.
std::optional<Triple> item_param(const Json& value) {
    if (!value.is_array() || value.empty()) return std::nullopt;
    const auto i = u32_of(value[0], 0);
    if (!i) return std::nullopt;
    Triple t{*i, 0, 0};
    for (std::size_t k = 1; k < 3 && k < value.size(); ++k) t[k] = u32_of(value[k], 0).value_or(0);
    return t;
}

// Fields are written one by one, so an error leaves the earlier ones already changed: after a
// failure the caller must not use `params`. Keys that don't belong to the array's kind are
// ignored, and the result as a whole is only validated later, by rebuild.
std::optional<EngineError> apply_params(brivok_doc::ArrayParams& params, const Json& values, const brivok_geom::Mat3& to_array) {
    if (!values.is_object()) return std::nullopt;
    auto set_count = [&](std::string_view key, std::uint32_t& field) -> std::optional<EngineError> {
        auto n = count_param(values, key);
        if (!n) return n.error();
        // `*n` is the optional, empty when the key is absent, which leaves the field as it was;
        // `**n` is the number.
        if (*n) field = **n;
        return std::nullopt;
    };
    auto set_number = [&](std::string_view key, double& field, double factor = 1.0) -> std::optional<EngineError> {
        auto n = num_param(values, key);
        if (!n) return n.error();
        if (*n) field = **n * factor;
        return std::nullopt;
    };
    if (auto e = set_count("levels", params.levels)) return e;
    if (auto e = set_number("levelSpacing", params.levelSpacing)) return e;
    if (auto* r = std::get_if<brivok_doc::RectArray>(&params.kind)) {
        if (auto e = set_count("cols", r->cols)) return e;
        if (auto e = set_count("rows", r->rows)) return e;
        if (auto e = set_number("colSpacing", r->colSpacing)) return e;
        if (auto e = set_number("rowSpacing", r->rowSpacing)) return e;
        // The factor is pi/180: 90 in the JSON is stored as about 1.5708 radians.
        if (auto e = set_number("axisAngle", r->axisAngle, 0.017453292519943295)) return e;
        if (auto e = set_number("rowElevation", r->rowElevation)) return e;
        return std::nullopt;
    }
    auto& p = std::get<brivok_doc::PolarArray>(params.kind);
    // Must come before the angles, as fill_from_between reads the new p.items.
    if (auto e = set_count("items", p.items)) return e;
    if (auto e = set_count("rows", p.rows)) return e;
    if (auto e = set_number("rowSpacing", p.rowSpacing)) return e;
    if (auto e = set_number("rowElevation", p.rowElevation)) return e;
    // The order decides when both keys are given: `angleBetween` comes last and overwrites the
    // fill from `angle`, though a bad `angle` still fails.
    for (const auto* key : {"angle", "angleBetween"}) {
        auto g = num_param(values, key);
        if (!g) return g.error();
        if (!*g) continue;
        auto fill = std::string_view(key) == "angle" ? fill_angle(**g) : fill_from_between(**g, p.items);
        if (!fill) return fill.error();
        p.fill = *fill;
    }
    // Unlike the numbers, a `rotate` or `center` of the wrong form is skipped without an error.
    if (const Json* v = member(values, "rotate"); v != nullptr && v->is_boolean()) p.rotate = v->get<bool>();
    if (const Json* v = member(values, "center"); v != nullptr) {
        // The point goes through `to_array` because the center is kept in the array block's
        // coordinates.
        if (auto c = point_value(*v)) p.center = to_array.apply(*c);
    }
    return std::nullopt;
}

}  // namespace brivok_engine::cmd::array::edit
