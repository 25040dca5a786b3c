// ARRAYRECT: the JSON face of the rectangular array. It fills an array record and hands it to
// `create`.
#include "doc/array_params.hpp"
#include "engine/cmd/array/array.hpp"
#include "engine/cmd/array/machines.hpp"
#include "engine/cmd/array/msg.hpp"
#include "engine/cmd/kit/command.hpp"
#include "engine/session.hpp"

namespace brivok_engine::cmd::array {

namespace {

using brivok_geom::Vec2;

// The fallback values are not given here but in `run_arrayrect`, and the help text below names
// some of them again, so a changed default has to be changed in those places together. A key added
// here has no effect until `run_arrayrect` reads it.
constexpr kit::Param kArrayrectParams[] = {
    kit::handles(),
    kit::integer("rows", 0).defaulted(),
    kit::integer("cols", 0).defaulted(),
    kit::number("rowSpacing").defaulted(),
    kit::number("colSpacing").defaulted(),
    kit::integer("levels", 0),
    kit::number("levelSpacing"),
    kit::number("rowElevation"),
    kit::number("axisAngle"),
    kit::point("base"),
    kit::boolean("associative"),
};

// Each value is read and checked before `create` runs, so a refused one returns while nothing has
// yet been added to the drawing.
std::expected<kit::Answer, EngineError> run_arrayrect(Session& session, const kit::Params& p) {
    auto objects = p.handles();
    if (!objects) return std::unexpected(objects.error());
    auto rows = read_count(p, "rows", 3);
    if (!rows) return std::unexpected(rows.error());
    auto cols = read_count(p, "cols", 4);
    if (!cols) return std::unexpected(cols.error());
    auto levels = read_count(p, "levels", 1);
    if (!levels) return std::unexpected(levels.error());
    // This has to come before `create`, which expands the record into a list of items. By default
    // 3 rows, 4 columns and 1 level give 12 items, so two objects count as at least 24 against the
    // MAXARRAY limit.
    if (auto e = check_size(session, sat_mul(sat_mul(*rows, *cols), *levels), *objects)) {
        return std::unexpected(*e);
    }

    auto col_spacing = read_length(p, "colSpacing", 1.0);
    if (!col_spacing) return std::unexpected(col_spacing.error());
    if (auto drawing = session.doc(); !drawing) return std::unexpected(drawing.error());
    auto given_base = p.opt_point("base");
    if (!given_base) return std::unexpected(given_base.error());
    // The default is worked out even when a base is given. A box from (2, 0) to (6, 4) gives (4,
    // 2), and an empty box gives the origin.
    const Vec2 base = given_base->value_or(box_centre(objects_box(session, *objects), {0.0, 0.0}));
    auto row_spacing = read_length(p, "rowSpacing", 1.0);
    if (!row_spacing) return std::unexpected(row_spacing.error());
    auto axis_degrees = read_length(p, "axisAngle", 0.0);
    if (!axis_degrees) return std::unexpected(axis_degrees.error());
    // The record takes this angle in radians while the caller gives degrees: 90 becomes about
    // 1.5708. The size limit was applied to the degrees.
    const double axis = *axis_degrees * 0.017453292519943295;
    auto row_elevation = read_length(p, "rowElevation", 0.0);
    if (!row_elevation) return std::unexpected(row_elevation.error());
    // Read after the row spacing because that is its default: with `rowSpacing` 5 and no
    // `levelSpacing`, levels are 5 apart.
    auto level_spacing = read_length(p, "levelSpacing", *row_spacing);
    if (!level_spacing) return std::unexpected(level_spacing.error());
    auto associative = read_associative(session, p);
    if (!associative) return std::unexpected(associative.error());

    brivok_doc::ArrayParams a;
    // Only a placeholder: for an associative array `make_assoc` puts the name of the new source
    // block here.
    a.source = "*";
    // Columns come before rows in both the counts and the spacings; since each pair shares a type,
    // a swap would still compile.
    a.kind = brivok_doc::RectArray{clamp32(*cols), clamp32(*rows), *col_spacing, *row_spacing, axis, *row_elevation};
    a.levels = clamp32(*levels);
    a.levelSpacing = *level_spacing;
    auto made = create(session, *objects, base, std::move(a), *associative);
    if (!made) return std::unexpected(made.error());
    return made_answer(*made);
}

}  // namespace

const kit::Register arrayrect_commands{
    kit::Command("arrayrect", "Rectangular Array", kRowDefaults)
        .menu({"Modify", "Array", "Rectangular Array"})
        .params(
            "{handles?, rows, cols, rowSpacing, colSpacing, levels? (1), levelSpacing?, rowElevation?, axisAngle? "
            "(degrees), base? ([x, y], default the objects' centre), associative?: bool (default ARRAYASSOCIATIVITY, "
            "on)} \u2192 {handle (the array, when associative), created (copies)}")
        .schema(kArrayrectParams)
        .machine(&rect_machine)
        .run(&run_arrayrect),
};

}  // namespace brivok_engine::cmd::array
