// ARRAYPOLAR: the JSON face of the polar array. It fills an array record and hands it to
// `create`.
#include "doc/array_params.hpp"
#include "engine/cmd/array/array.hpp"
#include "engine/cmd/array/edit/angles.hpp"
#include "engine/cmd/array/machines.hpp"
#include "engine/cmd/kit/command.hpp"
#include "engine/session.hpp"

namespace brivok_engine::cmd::array {

namespace {

using brivok_geom::Vec2;

// Only the centre must be given. The schema sets no upper limit on the counts; run_arraypolar does
// that with check_size.
constexpr kit::Param kArraypolarParams[] = {
    kit::handles(),
    kit::point("center").required(),
    kit::integer("count", 0).defaulted(),
    kit::number("angle"),
    kit::boolean("rotate"),
    kit::integer("rows", 0),
    kit::number("rowSpacing"),
    kit::number("rowElevation"),
    kit::integer("levels", 0),
    kit::number("levelSpacing"),
    kit::point("base"),
    kit::boolean("associative"),
};

// Reads and checks every parameter before create is called, so a refused value leaves the drawing
// untouched. With a centre alone the result is 6 items over 360 degrees in one row and one level,
// turned as they go round.
std::expected<kit::Answer, EngineError> run_arraypolar(Session& session, const kit::Params& p) {
    auto objects = p.handles();
    if (!objects) return std::unexpected(objects.error());
    auto centre = p.point("center");
    if (!centre) return std::unexpected(centre.error());
    auto count = read_count(p, "count", 6);
    if (!count) return std::unexpected(count.error());
    auto rows = read_count(p, "rows", 1);
    if (!rows) return std::unexpected(rows.error());
    auto levels = read_count(p, "levels", 1);
    if (!levels) return std::unexpected(levels.error());
    // The product saturates instead of wrapping: a count and rows of 4294967296 each would wrap to
    // 0 and pass, but here stay at the largest value and are refused. Passing the handles rather
    // than their number also counts the clip boundaries that copies make.
    if (auto e = check_size(session, sat_mul(sat_mul(*count, *rows), *levels), *objects)) {
        return std::unexpected(*e);
    }

    auto given_base = p.opt_point("base");
    if (!given_base) return std::unexpected(given_base.error());
    // The outer value tells whether reading succeeded, the inner one whether a base was given.
    // Without one the centre of the first object's box serves, and the array's centre when that is
    // not finite.
    const Vec2 base = *given_base ? **given_base : first_centre(session, *objects, *centre);
    auto row_spacing = read_length(p, "rowSpacing", 1.0);
    if (!row_spacing) return std::unexpected(row_spacing.error());
    auto given_angle = read_length(p, "angle", 360.0);
    if (!given_angle) return std::unexpected(given_angle.error());
    // A fill of nothing or past a turn puts items on one another, as the typed face refuses.
    auto angle = edit::fill_angle(*given_angle);
    if (!angle) return std::unexpected(angle.error());
    auto rotate = p.opt_boolean("rotate");
    if (!rotate) return std::unexpected(rotate.error());
    auto row_elevation = read_length(p, "rowElevation", 0.0);
    if (!row_elevation) return std::unexpected(row_elevation.error());
    // Levels fall back on the row spacing, so that must be read first: a rowSpacing of 5 without
    // levelSpacing puts levels 5 apart.
    auto level_spacing = read_length(p, "levelSpacing", *row_spacing);
    if (!level_spacing) return std::unexpected(level_spacing.error());
    auto associative = read_associative(session, p);
    if (!associative) return std::unexpected(associative.error());

    brivok_doc::ArrayParams a;
    a.source = "*";
    // The centre is stored relative to the base point: a centre of (10, 0) with a base of (2, 0)
    // gives (8, 0). The counts are narrowed to 32 bits only here, after the size check has seen
    // them in full.
    a.kind = brivok_doc::PolarArray{*centre - base, clamp32(*count), *angle, rotate->value_or(true), clamp32(*rows),
                                    *row_spacing, *row_elevation};
    a.levels = clamp32(*levels);
    a.levelSpacing = *level_spacing;
    auto made = create(session, *objects, base, std::move(a), *associative);
    if (!made) return std::unexpected(made.error());
    return made_answer(*made);
}

}  // namespace

// The command has two ways in: typed input goes through polar_machine, a JSON call through
// run_arraypolar. The array command looks this entry up by name and calls its run with the
// parameters unchanged, so renaming it would break that type.
const kit::Register arraypolar_commands{
    kit::Command("arraypolar", "Polar Array", kRowDefaults)
        .menu({"Modify", "Array", "Polar Array"})
        .params(
            "{handles?, center, count, angle? (degrees, default 360), rotate?: bool, rows? (1), rowSpacing?, "
            "rowElevation?, levels? (1), levelSpacing?, base? ([x, y], default the first object's centre), "
            "associative?: bool (default ARRAYASSOCIATIVITY, on)} \u2192 {handle (the array, when associative), "
            "created (copies)}")
        .schema(kArraypolarParams)
        .machine(&polar_machine)
        .run(&run_arraypolar),
};

}  // namespace brivok_engine::cmd::array
