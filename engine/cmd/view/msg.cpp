/*
 * Builds the variable message texts by filling fixed patterns, so callers pass values and never
 * assemble wording. Names and other typed text go through brivok_base::quote before they are
 * inserted; the parameter key of bad_tile_number and both parts of view_line are inserted as
 * given. The functions keep no state and return a new string each time.
 */
#include "engine/cmd/view/msg.hpp"

#include <fmt/format.h>

#include "base/quote.hpp"

namespace brivok_engine::cmd::view::msg {

std::string no_layout(std::string_view name) { return fmt::format("no layout `{}`", brivok_base::quote::text(name)); }

namespace {
std::string q(std::string_view s) { return brivok_base::quote::text(s); }
}  // namespace

std::string invalid_view_name(std::string_view name) { return fmt::format("\"{}\" is not a valid view name.", q(name)); }
std::string view_replaced(std::string_view name) { return fmt::format("View \"{}\" replaced.", q(name)); }
std::string view_saved(std::string_view name) { return fmt::format("View \"{}\" saved.", q(name)); }
std::string view_not_found(std::string_view name) { return fmt::format("Could not find view \"{}\".", q(name)); }
std::string view_no_area(std::string_view name) { return fmt::format("View \"{}\" has no area.", q(name)); }
// Both parameters are of one type, so swapped arguments would compile and give a false message:
// the view comes first, then its layout.
std::string view_layout_missing(std::string_view name, std::string_view layout) {
    return fmt::format("View \"{}\" belongs to layout \"{}\", which does not exist.", q(name), q(layout));
}
std::string view_restored(std::string_view name) { return fmt::format("View \"{}\" restored.", q(name)); }
// Starts with a space because restore appends it to the view_restored sentence.
std::string snapshot_missing(std::string_view state) { return fmt::format(" Its layer snapshot \"{}\" is missing.", q(state)); }
std::string views_deleted(std::size_t n) { return fmt::format("{} view(s) deleted.", n); }

std::string unknown_arrangement(std::string_view arrangement, int count) {
    return fmt::format("unknown arrangement `{}` for {} viewports", q(arrangement), count);
}
std::string at_most_tiles(std::size_t n) { return fmt::format("At most {} viewports can be shown.", n); }
// The key goes in unquoted, so it should be a parameter's name and not text the user typed.
std::string bad_tile_number(std::string_view key, std::size_t count) {
    return fmt::format("`{}` must be a viewport number from 1 to {}", key, count);
}
std::string invalid_config_name(std::string_view name) {
    return fmt::format("\"{}\" is not a valid viewport configuration name.", q(name));
}
std::string config_saved(std::string_view name) { return fmt::format("Viewport configuration \"{}\" saved.", q(name)); }
std::string config_not_found(std::string_view name) {
    return fmt::format("Could not find viewport configuration \"{}\".", q(name));
}
std::string configs_deleted(std::size_t n) { return fmt::format("{} viewport configuration(s) deleted.", n); }
// The length limit is passed explicitly here, with the same figure the list of named views uses
// for its names.
std::string config_line(std::string_view name, std::size_t tiles) {
    return fmt::format("  {}: {} viewport(s)", brivok_base::quote::text(name, 255), tiles);
}

// Tile 1, current, over the left half of a unit square gives "  1*  0.0000,0.0000  0.5000,1.0000".
// Other tiles get a blank in place of the star, which keeps the columns in line.
std::string tile_line(std::size_t number, bool current, double x0, double y0, double x1, double y1) {
    return fmt::format("  {}{}  {:.4f},{:.4f}  {:.4f},{:.4f}", number, current ? '*' : ' ', x0, y0, x1, y1);
}
// The caller has already quoted and padded the name; quoting here would do it twice and upset the
// column.
std::string view_line(std::string_view padded_name, std::string_view space) {
    return fmt::format("  {} {}", padded_name, space);
}
std::string height_default(double height) { return fmt::format("{:.4f}", height); }

}  // namespace brivok_engine::cmd::view::msg
