// The header variables that name the drawing's current record of a table (CLAYER the current
// layer, CELTYPE the current linetype, ...). One table serves both sides: SETVAR takes only a
// name the drawing holds, and the audit mends a name it does not hold.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "doc/drawing_fwd.hpp"

namespace brivok_doc {

struct CurrentRecord {
    std::string_view var;       // the variable's normalised name
    std::string_view word;      // the table's record, as messages name it: "layer"
    std::string_view fallback;  // the record a name the drawing does not hold gives way to
    // The name as the drawing's record spells it, or none when no record has that name.
    std::optional<std::string> (*stored)(const Drawing&, std::string_view);
};

// CLAYER, CELTYPE, TEXTSTYLE, DIMSTYLE, CMLEADERSTYLE, CTABLESTYLE and CMLSTYLE, in that order.
std::span<const CurrentRecord> current_records();
// The row of a normalised variable name, or none.
const CurrentRecord* find_current_record(std::string_view var);

}  // namespace brivok_doc
