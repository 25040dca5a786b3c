/*
 * Builds the message texts that carry a value, each by filling one fixed template and returning a
 * new string. Layout and layer names pass through the quoting helper first, while handles, counts
 * and caps go in directly. Nothing here checks its arguments or keeps state, so callers decide
 * when a message applies. The header repeats the templates as comments, so a changed wording has
 * to be changed there too.
 */
#include "engine/cmd/layout/msg.hpp"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "base/ascii.hpp"
#include "base/quote.hpp"

namespace brivok_engine::cmd::layout::msg {

namespace {
// A name, tag or other value the user gave, as messages show it.
std::string q(std::string_view s) { return brivok_base::quote::text(s); }
}  // namespace

// Parameter messages like this one set values in backticks and start in lower case; the echoes of
// typed commands below use double quotes and a capital.
std::string invalid_name(std::string_view name) { return fmt::format("invalid layout name `{}`", q(name)); }
std::string name_exists(std::string_view name) { return fmt::format("layout `{}` already exists", q(name)); }
std::string no_layout(std::string_view name) { return fmt::format("no layout `{}`", q(name)); }
// Parameter form of the point limit; at_most_points is the sentence shown while typing. Both take
// the cap from the caller, so the number is not repeated in the text.
std::string too_many_points(std::size_t cap) { return fmt::format("at most {} points", cap); }
std::string at_most_points(std::size_t cap) { return fmt::format("At most {} points.", cap); }
std::string not_in_layout(std::string_view handle) { return fmt::format("object {} is not in this layout", handle); }
std::string bad_colour(std::string_view layer) { return fmt::format("bad colour for `{}`", q(layer)); }
std::string not_available(std::string_view keyword) { return fmt::format("LAYOUT {} is not available yet.", keyword); }
std::string layout_copied(std::string_view from, std::string_view to) {
    return fmt::format("Layout \"{}\" copied to \"{}\".", q(from), q(to));
}
std::string layout_deleted(std::string_view name) { return fmt::format("Layout \"{}\" deleted.", q(name)); }
std::string active_layout(std::string_view name) { return fmt::format("Active Layout: {}", q(name)); }
std::string no_layout_matches(std::string_view pattern) { return fmt::format("No layout matches \"{}\".", q(pattern)); }
std::string listed_layout(std::string_view name) { return fmt::format("Layout: {}", q(name)); }
// The "(s)" serves one and many alike, so no count needs its own wording.
std::string viewports_created(std::size_t n) {
    return fmt::format("{} viewport(s) created, zoomed to the model extents.", n);
}
std::string viewports_selected(std::size_t n) { return fmt::format("{} viewport(s) selected.", n); }
std::string viewport_locked(std::string_view handle) { return fmt::format("viewport {} is locked", handle); }
// The 1e12 is plain text, not an argument, so it must be kept in step with the limit the caller
// tests.
std::string scale_too_small(std::string_view handle) {
    return fmt::format("`scale` is too small for viewport {}: its view height would pass 1e12", handle);
}

std::string plot_format_unknown(std::string_view path) {
    return fmt::format("cannot write `{}`: a plot is written as PDF (.pdf), PNG (.png) or SVG (.svg)", path);
}
// The format is shown in both cases whatever case it comes in: "Pdf" gives "as PDF" and "ending in
// .pdf".
std::string plot_format_mismatch(std::string_view path, std::string_view format) {
    return fmt::format("cannot write `{}` as {}: give a path ending in .{}", path, brivok_base::ascii::upper(format),
                       brivok_base::ascii::lower(format));
}

// Only the format's case is changed: "png" gives "a PNG plot shows one sheet".
std::string plot_one_sheet(std::string_view format) {
    return fmt::format("a {} plot shows one sheet: name it with `layout` (`layouts` plots to PDF)",
                       brivok_base::ascii::upper(format));
}

// The caller supplies the end of the sentence, so the argument must read on from "Enter layer
// name(s)".
std::string layer_names_to(std::string_view what) { return fmt::format("Enter layer name(s) {}", what); }
// Only the name is quoted; the reason goes in as it stands and ends the line.
std::string layer_failed(std::string_view name, std::string_view why) {
    return fmt::format("Layer \"{}\": {}", brivok_base::quote::text(name), why);
}
std::string frozen_in_viewport(std::uint32_t id) { return fmt::format("Layers currently frozen in viewport {}:", id); }
// The two leading spaces indent the layer under the frozen_in_viewport heading, matching
// kNoneFrozen, the line for an empty list.
std::string frozen_line(std::string_view layer) { return fmt::format("  {}", brivok_base::quote::text(layer)); }

std::string no_object(std::string_view handle) { return fmt::format("no object {}", handle); }

// The known names appear in the order given, separated by commas: "A4" and "A3" end the message
// with "(known: A4, A3)". The span is read only during the call.
std::string unknown_paper(std::string_view paper, std::span<const std::string_view> known) {
    return fmt::format("unknown paper size `{}` (known: {})", paper, fmt::join(known, ", "));
}
// Both sizes are rounded to two decimals, so 210 by 297 reads "User (210.00 x 297.00 MM)".
std::string user_paper(double width_mm, double height_mm) {
    return fmt::format("User ({:.2f} x {:.2f} MM)", width_mm, height_mm);
}
std::string area_not_yet(std::string_view area) {
    return fmt::format("plot area `{}` is not available yet; layouts plot the whole sheet (`layout`)", area);
}

// The flag picks only the wording. The suffix comes from the caller and must belong to the same
// kind of table.
std::string table_suffix(bool named, std::string_view suffix) {
    return fmt::format("a {} table's name ends in {}", named ? "named" : "colour-dependent", suffix);
}
// A style's name rather than a message: index 7 gives "Color_7", the form that no_colour_style
// describes to the user.
std::string color_style(unsigned index) { return fmt::format("Color_{}", index); }
std::string table_exists(std::string_view name) { return fmt::format("plot style table `{}` already exists", name); }
std::string no_style(std::string_view table, std::string_view style) {
    return fmt::format("`{}` has no style `{}`", table, style);
}
// Same opening as no_style, with the valid range added, since colour-dependent tables have fixed
// style names.
std::string no_colour_style(std::string_view table, std::string_view style) {
    return fmt::format("`{}` has no style `{}` (colour-dependent styles are Color_1 to Color_255)", table, style);
}
std::string not_kept(std::string_view name) {
    return fmt::format("the drawing keeps no plot style table `{}` (built-in tables can't be deleted)", name);
}
std::string table_file_too_large(std::string_view path) {
    return fmt::format("{}: the plot style table file is too large", path);
}
std::string path_failed(std::string_view path, std::string_view reason) { return fmt::format("{}: {}", path, reason); }
std::string not_utf8(std::string_view path) { return fmt::format("{}: the file is not UTF-8 text", path); }
std::string no_table(std::string_view name) { return fmt::format("no plot style table `{}`", name); }
// The actions are listed by hand, so a new one must be added here for users to learn of it.
std::string unknown_action(std::string_view action) {
    return fmt::format("unknown action `{}` (list, get, new, set, delete, load, save)", action);
}

}  // namespace brivok_engine::cmd::layout::msg
