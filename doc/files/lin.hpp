// Reading linetype files (.lin) into linetypes, never failing: every problem becomes a numbered
// warning (see files::Parsed) and the rest of the file is still read, up to 4096 linetypes.
// Plain dashes, gaps and dots and embedded texts are read; shape elements are left out with a
// warning, since shape files are not read.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "doc/files/pat.hpp"
#include "doc/tables/linetype.hpp"

namespace brivok_doc::files {

using tables::DashElement;
using tables::Linetype;

// Reads the text of a .lin file. Never fails.
Parsed<Linetype> parse_lin(std::string_view text);

// One pattern line of the linetype `name` into its elements, or the reason it fails. Shape
// elements are left out with a warning given at line_no in out.
std::variant<std::vector<DashElement>, std::string> lin_pattern(std::string_view line, std::string_view name,
                                                                Parsed<Linetype>& out, std::size_t line_no);

// An angle in radians: the trimmed text, its last letter d, g or r naming degrees, grads or
// radians (degrees without one), a decimal number of magnitude at most 100,000 in that unit.
std::optional<double> angle(std::string_view text);

}  // namespace brivok_doc::files
