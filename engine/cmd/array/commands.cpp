// ARRAY, ARRAYRECT and ARRAYPOLAR: the JSON faces. Each fills an array record and hands it to
// `create`; ARRAY only chooses one of the others (or the path array).
#include <cmath>
#include <fmt/format.h>
#include <limits>
#include <string>

#include "base/ascii.hpp"
#include "doc/drawing.hpp"
#include "doc/extents.hpp"
#include "doc/json.hpp"
#include "engine/cmd/array/array.hpp"
#include "engine/cmd/array/machines.hpp"
#include "engine/cmd/array/msg.hpp"
#include "engine/command.hpp"
#include "engine/params.hpp"
#include "engine/session.hpp"

namespace brivok_engine::cmd::array {

namespace {

using brivok_geom::Vec2;

// Spacings and elevations beyond this make no drawing.
constexpr double kMaxLength = 1e12;

// A JSON integer of 0 or more (0 counting as 1), else the default.
std::uint64_t count_or(const Json& params, std::string_view key, std::uint64_t fallback) {
    // Turning 0 into 1 also keeps the size check meaningful: one zero factor would make the whole
    // product 0, which passes any limit.
    auto n = u64_param(params, key);
    if (!n) return fallback;
    return *n == 0 ? 1 : *n;
}

// A length-like number: the default when absent, refused when its size makes no drawing.
std::expected<double, EngineError> length_or(std::string_view id, const Json& params, std::string_view key,
                                             double fallback) {
    // The limit is on the size alone, so a negative spacing keeps its sign and exactly 1e12 is
    // still accepted.
    const double v = f64_or(params, key, fallback);
    if (std::abs(v) > kMaxLength) return std::unexpected(bad(id, fmt::format("`{}` must be at most 1e12 in size", key)));
    return v;
}

// ARRAYASSOCIATIVITY, which "associative" overrides.
bool associativity(const Session& session, const Json& params) {
    // The `array::` is needed: without it the name finds this two-argument function, which hides
    // the one that reads the setting from the session.
    return bool_or(params, "associative", array::associativity(session));
}

// An empty box gives the origin, not the fallback; the fallback serves only when the centre is not
// finite, as when the sum of two huge coordinates overflows. A box from (0, 0) to (10, 4) gives
// (5, 2).
Vec2 centre_or(const brivok_geom::Bounds2& b, Vec2 fallback) {
    if (b.is_empty()) return {0.0, 0.0};
    const Vec2 c{(b.min.x + b.max.x) / 2.0, (b.min.y + b.max.y) / 2.0};
    return std::isfinite(c.x) && std::isfinite(c.y) ? c : fallback;
}

}  // namespace

// Only the first handle counts, in the order given. This has no error to report: without a
// drawing, a handle or an entity behind it, the caller gets its fallback back.
Vec2 first_centre(const Session& session, std::span<const Handle> handles, Vec2 fallback) {
    auto drawing = session.doc();
    if (!drawing || handles.empty()) return fallback;
    const auto e = (*drawing)->entity(handles.front());
    if (!e) return fallback;
    return centre_or(brivok_doc::extents::entity_bounds(**drawing, *e, 0), fallback);
}

// The type is compared in lower case, so "R" and "Rect" both choose the rectangular array, which
// is also the default. A bare "p" is refused, since it could mean polar or path. The parameters
// are passed on untouched, so the chosen command reads and checks them itself.
std::expected<Json, EngineError> run_array(Session& session, const Json& params) {
    std::string type = "rectangular";
    if (auto t = str_param(params, "type")) type = brivok_base::ascii::lower(*t);
    std::string_view target;
    if (type == "r" || type == "rect" || type == "rectangular") {
        target = "arrayrect";
    } else if (type == "po" || type == "polar") {
        target = "arraypolar";
    } else if (type == "pa" || type == "path") {
        target = "arraypath";
    } else {
        return std::unexpected(bad("array", msg::kBadType));
    }
    // Found by name in the command table, so what runs is whatever is registered under it. A
    // missing entry, or one with no run function, is answered as an unknown command rather than
    // called through a null pointer.
    const CommandSpec* spec = find_command(target);
    if (spec == nullptr || spec->run == nullptr) return std::unexpected(EngineError::unknown_command(std::string(target)));
    return spec->run(session, params);
}

std::expected<Json, EngineError> run_arrayrect(Session& session, const Json& params) {
    auto objects = targets(session, params);
    if (!objects) return std::unexpected(objects.error());
    const std::uint64_t rows = count_or(params, "rows", 3);
    const std::uint64_t cols = count_or(params, "cols", 4);
    const std::uint64_t levels = count_or(params, "levels", 1);
    // The products stick at the largest 64-bit value instead of wrapping. With plain
    // multiplication 4294967296 rows by 4294967296 columns would come to 0 and slip under the
    // limit.
    if (auto e = check_size(session, sat_mul(sat_mul(rows, cols), levels), objects->size())) return std::unexpected(*e);

    auto col_spacing = length_or("arrayrect", params, "colSpacing", 1.0);
    if (!col_spacing) return std::unexpected(col_spacing.error());
    auto drawing = session.doc();
    if (!drawing) return std::unexpected(drawing.error());
    Vec2 base;
    // A `base` that does not read as a point is treated like an absent one and the centre of the
    // objects' box is used.
    if (const Json* b = member(params, "base"); b != nullptr && point_value(*b)) {
        base = *point_value(*b);
    } else {
        base = centre_or(objects_box(session, *objects), {0.0, 0.0});
    }
    // Lets go of the drawing held for reading before `create`, whose associative path asks for it
    // again for writing.
    drawing->reset();
    auto row_spacing = length_or("arrayrect", params, "rowSpacing", 1.0);
    if (!row_spacing) return std::unexpected(row_spacing.error());
    const double axis = f64_or(params, "axisAngle", 0.0) * 0.017453292519943295;
    if (std::abs(axis) > kMaxLength) return std::unexpected(bad("arrayrect", "`axisAngle` must be at most 1e12 in size"));
    auto row_elevation = length_or("arrayrect", params, "rowElevation", 0.0);
    if (!row_elevation) return std::unexpected(row_elevation.error());
    // Falls back to the row spacing just read, so that has to be settled first.
    auto level_spacing = length_or("arrayrect", params, "levelSpacing", *row_spacing);
    if (!level_spacing) return std::unexpected(level_spacing.error());

    brivok_doc::ArrayParams p;
    p.source = "*";
    // Columns go before rows. The counts are clamped to 32 bits because a plain cast would wrap,
    // turning 4294967296 into 0.
    p.kind = brivok_doc::RectArray{clamp32(cols), clamp32(rows), *col_spacing, *row_spacing, axis, *row_elevation};
    p.levels = clamp32(levels);
    p.levelSpacing = *level_spacing;
    return create(session, *objects, base, std::move(p), associativity(session, params));
}

// Unlike the rectangular form this has a required point: without `center` the call ends before any
// count is read. The remaining values have defaults, among them 6 items, 1 row, 1 level and a full
// turn.
std::expected<Json, EngineError> run_arraypolar(Session& session, const Json& params) {
    auto objects = targets(session, params);
    if (!objects) return std::unexpected(objects.error());
    auto centre = point_req("arraypolar", params, "center");
    if (!centre) return std::unexpected(centre.error());
    const std::uint64_t count = count_or(params, "count", 6);
    const std::uint64_t rows = count_or(params, "rows", 1);
    const std::uint64_t levels = count_or(params, "levels", 1);
    if (auto e = check_size(session, sat_mul(sat_mul(count, rows), levels), objects->size())) return std::unexpected(*e);

    Vec2 base = *centre;
    if (const Json* b = member(params, "base"); b != nullptr && point_value(*b)) {
        base = *point_value(*b);
    } else {
        // The default base is the centre of the first object alone, not of the whole selection as
        // in the rectangular array. If that object cannot be found, the array's centre is used,
        // which leaves an offset of zero.
        base = first_centre(session, *objects, *centre);
    }
    auto row_spacing = length_or("arraypolar", params, "rowSpacing", 1.0);
    if (!row_spacing) return std::unexpected(row_spacing.error());
    // Stays in degrees all the way into the record, unlike the axis angle of the rectangular
    // array. The sign is kept.
    const double angle = f64_or(params, "angle", 360.0);
    if (std::abs(angle) > kMaxLength) return std::unexpected(bad("arraypolar", "`angle` must be at most 1e12 in size"));
    const bool rotate = bool_or(params, "rotate", true);
    auto row_elevation = length_or("arraypolar", params, "rowElevation", 0.0);
    if (!row_elevation) return std::unexpected(row_elevation.error());
    auto level_spacing = length_or("arraypolar", params, "levelSpacing", *row_spacing);
    if (!level_spacing) return std::unexpected(level_spacing.error());

    brivok_doc::ArrayParams p;
    p.source = "*";
    // The centre is stored relative to the base point, so the choice of base decides the radius:
    // centre (10, 0) and base (4, 0) give the offset (6, 0), a radius of 6.
    p.kind = brivok_doc::PolarArray{*centre - base, clamp32(count), angle, rotate, clamp32(rows), *row_spacing,
                                    *row_elevation};
    p.levels = clamp32(levels);
    p.levelSpacing = *level_spacing;
    return create(session, *objects, base, std::move(p), associativity(session, params));
}

}  // namespace brivok_engine::cmd::array
