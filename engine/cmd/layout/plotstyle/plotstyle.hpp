// Plot styles at the command level: assigning a named plot style to objects (or making one
// current), and managing the plot style tables a drawing keeps beside the built-in ones.
//
// Tables are found by name ignoring ASCII case; a drawing's table hides a built-in one of the
// same name. Every table these commands store has been cleaned (`PlotStyleTable::sanitized`).
#pragma once

#include <cstddef>
#include <expected>
#include <string>
#include <string_view>
#include <vector>

#include "engine/cmd/kit/params.hpp"
#include "engine/error.hpp"
#include "engine/json_fwd.hpp"

namespace brivok_doc {
struct Drawing;
}
namespace brivok_doc::plotstyle {
struct PlotStyle;
struct PlotStyleTable;
}  // namespace brivok_doc::plotstyle

namespace brivok_engine {
class Session;
}

namespace brivok_engine::cmd::layout::plotstyle {

namespace ps = brivok_doc::plotstyle;


// The style names on offer: those of the named tables the layouts' page setups use (layout
// order), else those of every named table available; first spelling kept, ASCII case ignored.
std::vector<std::string> named_styles(const brivok_doc::Drawing& drawing);

// Applies a style object ({color?, linetype?, description?, grayscale?, screening?,
// lineweight? (mm), end?, join?, fill?}) to a style; absent keys leave their property alone.
// Stops at the first bad value, with the properties before it already written.
std::expected<void, EngineError> edit_style(ps::PlotStyle& style, const Json& object);

// The trimmed "name" parameter cut to 255 characters, else "`name` (the table) is required".
// The command declares `kit::text("name")`.
std::expected<std::string, EngineError> table_name(const kit::Params& p);
// The drawing's or the built-in table of that name, else "no plot style table `{}`".
std::expected<ps::PlotStyleTable, EngineError> find_table(const brivok_doc::Drawing& drawing, std::string_view name);
// {name, description, kind, styles (count), inDrawing, builtin} against the drawing as it is.
Json table_summary(const brivok_doc::Drawing& drawing, const ps::PlotStyleTable& table);
// Replaces the drawing's first table of that name in place, else appends the table.
void store(brivok_doc::Drawing& drawing, ps::PlotStyleTable table);

// What the stylesmanager sources share.
namespace manager {
// The longest name or description kept, in characters.
inline constexpr std::size_t kMaxChars = 255;
// A refusal under stylesmanager.
EngineError fail(std::string_view message);
}  // namespace manager

}  // namespace brivok_engine::cmd::layout::plotstyle
