// The values that header variables with a stated range or set may hold. One table serves both
// sides of a value's life: SETVAR refuses a value outside it (naming the values it takes), and a
// file read with such a value keeps working, the value read as what the drawing already showed
// for it, with a warning.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "doc/header.hpp"

namespace brivok_doc::header {

struct Domain {
    enum class Form : std::uint8_t {
        Range,      // a whole number from `min` to `max`
        PointMode,  // PDMODE: 0 to 4, plus 32 and/or 64
        Positive,   // a finite real above 0
        NonNegative,  // a finite real, 0 or more
        Character,  // a text of one printable character
        Lineweight,  // a standard lineweight in hundredths of a millimetre, or a code from `min` to -1
    };
    std::string_view name;  // normalised
    Form form = Form::Range;
    std::int64_t min = 0;
    std::int64_t max = 0;
    // What a file's integer outside the range is read as: the value the variable's readers
    // already take it for (the decimal format for an unknown LUNITS, ByLayer for an unknown
    // CECOLOR, ...); none when they clamp it, as the precisions are.
    std::optional<std::int64_t> outside;
};

// Every variable with a domain, in name order.
std::span<const Domain> domains();
// The values, as messages name them: "a whole number from 0 to 8", "0 or 1", "a number above 0".
std::string values_of(const Domain& d);
// The domain of a variable (any spelling of its name), or none.
const Domain* find_domain(std::string_view name);

// Whether the domain holds the number (an integer for Range, PointMode and Lineweight, a real for
// Positive).
bool holds(const Domain& d, std::int64_t v);
bool holds(const Domain& d, double v);
// Whether the domain holds the text (only a Character domain holds any).
bool holds_text(const Domain& d, std::string_view text);

// The value a variable read from a file becomes when it lies outside its domain: for an integer
// form, a value that reads as an integer (`HVal::as_i64`) outside it (a lineweight within the
// range as the nearest standard one, as the file writers keep it); for Positive, a number that
// is not finite or not above 0 (read as 1); for NonNegative, one not finite or below 0 (read as 0). None when the value lies inside the domain or is not
// a number at all (the readers' own defaults cover those).
std::optional<HVal> read_as(const Domain& d, const HVal& v);

}  // namespace brivok_doc::header
