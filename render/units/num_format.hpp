// Number formatting of dimension quantities: lengths in the five linear unit kinds (scientific,
// decimal, engineering, architectural, fractional) and angles in the angular unit kinds. Pure:
// no drawing, no fonts, no state.
//
// A formatted length is a pair of texts: the plain text, and the MTEXT text in which fractions
// are stacked ("\S1/2;"). They differ only where the value has a fraction.
//
// These are the rules of dimension texts; the engine's own unit formatting of typed and listed
// values (normalised angles, surveyor's units) is a different thing and lives there.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace brivok_doc::tables {
struct DimStyle;
}

namespace brivok_render {

// The number format of one formatted quantity.
struct NumFormat {
    std::string decimal_separator = ".";  // replaces the decimal point; empty or "." keeps it
    double round = 0.0;                   // rounding step; used only when finite and > 0
    std::uint8_t unit = 2;                // 1 scientific, 4 architectural, 5 fractional, 3 engineering, else decimal
    std::uint8_t decimals = 4;            // precision; above 8 acts as 8
    std::uint8_t zero_suppression = 0;    // bits 0-1 feet and inches, 4 leading, 8 trailing zeros
    std::uint8_t fraction_format = 0;     // 1 diagonal stack, 2 not stacked, else horizontal stack

    // The style's decimalSeparator, round, linearUnit, decimals, zeroSuppression, fractionFormat.
    static NumFormat from_style(const brivok_doc::tables::DimStyle& style);

    friend bool operator==(const NumFormat&, const NumFormat&) = default;
};

namespace units {

struct Texts {
    std::string plain;
    std::string mtext;

    friend bool operator==(const Texts&, const Texts&) = default;
};

// A whole number and a reduced fraction, for architectural and fractional values.
struct MixedText {
    std::string plain;
    std::string mtext;
    std::int64_t whole = 0;
    bool zero = false;  // no fraction and a whole part of 0
};

// The value in fixed notation with min(precision, 8) decimals, correctly rounded (exact halves to
// even); no negative zero; flags bit 8 drops trailing zeros, bit 4 the leading zero; the point
// replaced by the separator. A value that is not finite counts as 0.
std::string format_decimal(double value, std::uint8_t precision, std::uint8_t flags, std::string_view separator);

// A non-negative value as a whole number and a fraction in steps of 1/2^min(precision, 8),
// stacked in the MTEXT text by the fraction format.
MixedText mixed(double value, std::uint8_t precision, std::uint8_t fraction_format);

// Feet and inches joined ("5'-3\""), with zero feet or inches suppressed by flags bits 0 and 1.
Texts feet_inches(bool negative, std::int64_t feet, std::string_view inches_plain, std::string_view inches_mtext,
                  bool inches_zero, std::uint8_t flags);

// A length in drawing units in the format's unit kind.
Texts format_linear(double value, const NumFormat& format);

// An angle in radians: unit 1 degrees, minutes and seconds; 2 grads; 3 radians; any other value
// decimal degrees. flags carries the decimal bits 4 and 8. Always "." as the decimal point; not
// normalised to one turn.
std::string format_angle(double radians, std::uint8_t unit, std::uint8_t precision, std::uint8_t flags);

}  // namespace units
}  // namespace brivok_render
