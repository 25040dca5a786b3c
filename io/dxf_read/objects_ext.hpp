// Hand-offs of the OBJECTS reader to the extension-object modules: the contents of the drawing's
// own payload records, the settings of table styles and the multileaders that wait for their
// styles. The OBJECTS reader finds the records, joins their texts and calls these at their place
// in the order of the read; the modules that own the contents fill them in.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "doc/drawing_fwd.hpp"
#include "doc/handle.hpp"
#include "io/dxf_read/ext.hpp"
#include "io/dxf_read/state.hpp"

namespace brivok_doc::tables {
struct TableStyle;
}

namespace brivok_io::dxf_read::ext {

// A table style named `name` from the groups of its TABLESTYLE object; none leaves it out.
std::optional<brivok_doc::tables::TableStyle> table_style(std::string name, Tags tags);

// The joined texts of the named payload records (each at most 64 MiB), installed in the drawing
// when their contents are valid; a payload that is not leaves the drawing as it is.
void install_constraints(std::string_view text, brivok_doc::Drawing& d);   // BRIVOK_CONSTRAINTS
void install_annotation(std::string_view text, brivok_doc::Drawing& d);    // BRIVOK_ANNOTATION
void install_layer_states(std::string_view text, brivok_doc::Drawing& d);  // BRIVOK_LAYERSTATES
void install_plot_styles(std::string_view text, brivok_doc::Drawing& d);   // BRIVOK_PLOTSTYLES
void install_variables(std::string_view text, brivok_doc::Drawing& d);     // BRIVOK_VARIABLES

// Completes the multileaders that waited for their styles and contents, with the dictionary
// entries (entry handle text to entry name) that name the styles.
void apply_mleaders(brivok_doc::Drawing& d, std::vector<std::pair<brivok_doc::Handle, MLeaderPending>>& pending,
                    const EntryNames& entries);

}  // namespace brivok_io::dxf_read::ext
