// Reading and writing distances and angles in the drawing's unit notations.
//
// Linear formats (LUNITS): 1 scientific, 2 decimal, 3 engineering (feet and decimal inches),
// 4 architectural (feet, inches and fractions), 5 fractional. Angular formats (AUNITS):
// 0 decimal degrees, 1 degrees/minutes/seconds, 2 grads, 3 radians, 4 surveyor's units.
// Angles are radians, counter-clockwise, unless a name says otherwise.
#pragma once

#include <numbers>
#include <optional>
#include <string>
#include <string_view>

#include "engine/doc_fwd.hpp"

namespace brivok_engine {

// The angle conventions of a drawing: the notation of typed angles (AUNITS), the direction of
// angle 0 (ANGBASE, radians) and the sense of positive angles (ANGDIR 1: clockwise).
struct AngleSettings {
    int aunits = 0;
    double angbase = 0.0;
    bool clockwise = false;

    // From the header variables AUNITS, ANGBASE and ANGDIR (missing values 0). Defined with the
    // document model.
    static AngleSettings from_header(const brivok_doc::header::Header& header);

    // A typed angle as an absolute direction in radians: read in the AUNITS notation, then turned
    // by ANGBASE in the ANGDIR sense. The prefixes "<<" and "<<<" read the angle without those
    // two conventions, and a surveyor's bearing never takes them. None for text that is no angle.
    std::optional<double> direction(std::string_view text) const;
    // The direction typed after a "<" mark, as in "d<a" and the angle override "<a": one or two
    // further "<" make "d<<a" and "<<a" read the angle without ANGBASE and ANGDIR, as the
    // prefixes of `direction` do.
    std::optional<double> direction_after_mark(std::string_view rest) const;
    // An absolute direction (radians) written as `direction` reads it back, with `auprec`
    // decimals: from ANGBASE in the ANGDIR sense, except a bearing, which names it itself.
    std::string shown_direction(double radians, int auprec) const;

    friend bool operator==(const AngleSettings&, const AngleSettings&) = default;
};

namespace units {

// One degree in radians and one radian in degrees, for the faces that read or show degrees.
inline constexpr double kRadiansPerDegree = std::numbers::pi / 180.0;
inline constexpr double kDegreesPerRadian = 180.0 / std::numbers::pi;

// Stored radians shown in degrees, rounded to nine decimals: degrees turned into radians and back
// come out a last digit off (15 as 14.999999999999998), and what was typed should read back as
// typed. A value that is not finite stays as it is; -0 shows as 0.
double shown_degrees(double radians);

// Degrees given for a direction, in radians within [0, 2π), reduced as a direction typed at a
// prompt is, so both give the same angle: 720.5 is the direction of 0.5 and -90 that of 270; -360
// and a value that is not finite are +0.
double direction_of_degrees(double degrees);

// A plain decimal number ("12", "-0.5", "+3", ".25", "1e3"); surrounding white space allowed,
// nothing else. None for anything else or a value that is not finite.
std::optional<double> parse_number(std::string_view text);

// Whether the text is written as a plain decimal number (as parse_number reads them, a leading
// sign allowed) whose value lies beyond the largest double ("1e999", "-4e400"): it names a
// number, just not one that can be used. Values too small to hold ("1e-999") are 0, not this.
bool beyond_range(std::string_view text);

// A distance: a plain number, a fraction "3/4", a whole number and a fraction "1 3/4", or
// feet and inches with the foot mark and a trailing inch mark ("5'", "5'6\"", "5'-6 1/2\"",
// "6\""). A leading minus sign applies to the whole. None when unreadable or not finite.
std::optional<double> parse_distance(std::string_view text);

// Degrees, minutes and seconds ("45d30'15\"", "45d30'", "45d", "45.5") as degrees.
std::optional<double> parse_dms(std::string_view text);

// A typed angle in radians, read in the notation `aunits` (2 grads, 3 radians, any other value
// degrees): a trailing "g" reads grads and a trailing "r" radians whatever the notation; "n..e",
// "n..w", "s..e" and "s..w" are surveyor's bearings around a degrees/minutes/seconds text; a text
// that is no plain number is read as degrees/minutes/seconds. ANGBASE and ANGDIR are not applied.
std::optional<double> parse_units(std::string_view text, int aunits);

// The angle brought into one turn, in the format `aunits` with `auprec` decimals (clamped to
// 0..8): "45.00", "45d" (auprec 0), "45d30'" (1 and 2), "45d30'15\"" (3 and 4; seconds with
// auprec − 4 decimals above), "50.00g", "0.79r",
// "N 45.00d E", decimal degrees for any other format. A non-finite angle counts as 0.
std::string format_angle(double radians, int aunits, int auprec);

// A distance in the format `lunits` with `luprec` decimals (clamped to 0..8): "1.50E+01",
// "1'-3.50\"", "1'-3 1/2\"", "15 1/2", and fixed decimals for any other format. For the
// architectural and fractional formats the precision is the power of two of the denominator. A
// non-finite value gives "0".
std::string format_distance(double value, int lunits, int luprec);

}  // namespace units

}  // namespace brivok_engine
