// Finding the plot style table to apply by its name: a table kept in the drawing first, then the
// built-in tables, so a drawing's table hides a built-in one of the same name. Names compare
// ignoring ASCII case. Neither operation changes the drawing or fails.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace brivok_doc {
struct Drawing;
}

namespace brivok_doc::plotstyle {

struct PlotStyleTable;

// The table for a name, trimmed of white space: null for an empty name or "none"; else the
// drawing's first table of that name, else the built-in one (null when neither exists). Tables
// are shared, immutable values, so the one returned is the caller's to keep.
std::shared_ptr<const PlotStyleTable> plot_style_table(const Drawing& drawing, std::string_view name);

// The names to choose from: the drawing's tables as stored and in order, then "default.ctb",
// "monochrome.ctb", "grayscale.ctb", "default.stb" and "monochrome.stb", each unless a name
// already listed matches it.
std::vector<std::string> plot_style_table_names(const Drawing& drawing);

}  // namespace brivok_doc::plotstyle
