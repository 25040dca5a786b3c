// The built-in linetypes every drawing can load without a linetype file: 19 linetypes ("BORDER"
// ... "ZIGZAG") in inches, and the same list in millimetres for a metric drawing.
#pragma once

#include <vector>

#include "doc/tables/linetype.hpp"

namespace brivok_doc {
struct Drawing;
namespace header {
struct Header;
}  // namespace header
}  // namespace brivok_doc

namespace brivok_doc::library {

// The 19 linetypes in library order, inch values, as new records on every call.
std::vector<tables::Linetype> standard_linetypes();
// The same list, with lengths, offsets and the scale of text elements times 25.4 when the
// drawing is metric (Header::is_metric).
std::vector<tables::Linetype> standard_linetypes_for(const Drawing& drawing);
std::vector<tables::Linetype> standard_linetypes_for(const header::Header& vars);

}  // namespace brivok_doc::library
