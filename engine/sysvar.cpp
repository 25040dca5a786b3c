/*
 * Maps setting names to fields of Settings through a table whose rows hold a name, a reader, a
 * writer and the wording of a refusal. A lookup normalizes the name and scans the table; a write
 * then runs the row's setter on a copy, which replaces the caller's Settings only on success. The
 * setters get their values from the readers at the end, which answer none for a value they can't
 * take, so a refusal travels back as false and becomes an error in one place. The name list and
 * the modules' variables are gathered on first use and kept for the life of the process.
 */
#include "engine/sysvar.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>

#include "base/ascii.hpp"
#include "doc/json.hpp"
#include "engine/command.hpp"
#include "engine/params.hpp"
#include "engine/range.hpp"
#include "engine/units.hpp"

namespace brivok_engine::sysvars {

namespace ascii = brivok_base::ascii;

namespace {

// The computed variables: values the session derives, never set.
constexpr std::array<std::string_view, 12> kComputed = {
    "CMDNAMES", "DWGNAME", "DBMOD",   "CTAB",      "LASTPOINT", "VIEWCTR",
    "VIEWSIZE", "EXTMIN",  "EXTMAX",  "UNDOCTL",   "UNDOMARKS", "HANDSEED"};

// Goes through an int because a bool handed to Json would be stored as true or false, not as 1 or
// 0.
Json switch_value(bool on) { return on ? 1 : 0; }

// The field is written only once the value has been read, so false means it is untouched; the same
// holds for the two setters below.
bool set_switch(bool& field, const Json& v) {
    auto on = read_switch(v);
    if (!on) return false;
    field = *on;
    return true;
}

// The upper limit is checked inside read_unsigned and the lower one here: with 1 to 100, 101 is
// refused by the reader and 0 by the comparison. The cast doesn't check anything, so a row's `max`
// must fit the type of its field.
template <class T>
bool set_unsigned(T& field, const Json& v, std::uint64_t min, std::uint64_t max) {
    auto n = read_unsigned(v, max);
    if (!n || *n < min) return false;
    field = static_cast<T>(*n);
    return true;
}

// Text is accepted too, read as a distance by read_real. Zero passes, and there is no upper limit.
bool set_pixels(double& field, const Json& v) {
    auto d = read_real(v);
    if (!d || *d < 0) return false;
    field = *d;
    return true;
}

// `get` and `set` are plain function pointers, so the lambdas in the table can't capture anything
// and must work from their arguments alone. `set` returns false to refuse; set_setting then builds
// the error from `values`, so that text has to agree with the limits the setter applies.
struct SettingRow {
    std::string_view name;
    Json (*get)(const Settings&);
    bool (*set)(Settings&, const Json&);
    std::string_view values;  // what a refusal names
};

// The values of the rows, as refusals name them.
constexpr std::string_view kSwitch = "0 or 1";
constexpr std::string_view kPixels = "a number of pixels, 0 or more";
// The number is UINT32_MAX, the limit that the AUTOSNAP and POLARMODE setters pass on; change them
// together.
constexpr std::string_view kBits = "a whole number from 0 to 4294967295";

// In name order. Only the variables that some command reads or writes by name are here; the
// other drafting settings are reached through their commands.
const std::array<SettingRow, 22> kSettingRows = {{
    {"ANNOAUTOSCALE", [](const Settings& s) { return switch_value(s.annoautoscale); },
     [](Settings& s, const Json& v) { return set_switch(s.annoautoscale, v); }, kSwitch},
    {"APERTURE", [](const Settings& s) { return Json(s.aperture); },
     [](Settings& s, const Json& v) { return set_pixels(s.aperture, v); }, kPixels},
    {"AUTOSNAP",
     [](const Settings& s) { return Json(37 + (s.polarmode ? 8 : 0) + (s.otrack ? 16 : 0)); },
     [](Settings& s, const Json& v) {
         // Only bits 8 and 16 are stored. The others are accepted and dropped, and the getter
         // reports a constant 37 (1 + 4 + 32) in their place, which shares no bit with 8 or 16. So
         // writing 0 reads back as 37, and writing 63 reads back as 61 (37 + 8 + 16).
         auto n = read_unsigned(v, UINT32_MAX);
         if (!n) return false;
         s.polarmode = (*n & 8) != 0;
         s.otrack = (*n & 16) != 0;
         return true;
     }, kBits},
    {"DYNMODE", [](const Settings& s) { return switch_value(s.dynmode); },
     [](Settings& s, const Json& v) { return set_switch(s.dynmode, v); }, kSwitch},
    {"GRIDMAJOR", [](const Settings& s) { return Json(s.gridmajor); },
     [](Settings& s, const Json& v) { return set_unsigned(s.gridmajor, v, 1, 100); }, "a whole number from 1 to 100"},
    {"GRIDMODE", [](const Settings& s) { return switch_value(s.gridmode); },
     [](Settings& s, const Json& v) { return set_switch(s.gridmode, v); }, kSwitch},
    {"LWDISPLAY", [](const Settings& s) { return switch_value(s.lwdisplay); },
     [](Settings& s, const Json& v) { return set_switch(s.lwdisplay, v); }, kSwitch},
    {"MAXARRAY", [](const Settings& s) { return Json(s.maxarray); },
     [](Settings& s, const Json& v) { return set_unsigned(s.maxarray, v, 1, SIZE_MAX); }, "a whole number, 1 or more"},
    {"ORTHOMODE", [](const Settings& s) { return switch_value(s.orthomode); },
     [](Settings& s, const Json& v) { return set_switch(s.orthomode, v); }, kSwitch},
    {"OSMODE", [](const Settings& s) { return Json(s.osmode); },
     // The fourteen mode bits and the off bit; OSNAP keeps no other bit either.
     [](Settings& s, const Json& v) { return set_unsigned(s.osmode, v, 0, 32767); }, "a whole number from 0 to 32767"},
    {"OSNAPHATCH", [](const Settings& s) { return switch_value(s.osnaphatch); },
     [](Settings& s, const Json& v) { return set_switch(s.osnaphatch, v); }, kSwitch},
    {"PICKBOX", [](const Settings& s) { return Json(s.pickbox); },
     [](Settings& s, const Json& v) { return set_pixels(s.pickbox, v); }, kPixels},
    {"PICKFIRST", [](const Settings& s) { return switch_value(s.pickfirst); },
     [](Settings& s, const Json& v) { return set_switch(s.pickfirst, v); }, kSwitch},
    {"PICKSTYLE", [](const Settings& s) { return Json(s.pickstyle); },
     // Two flags, group selection (1) and associative hatch selection (2).
     [](Settings& s, const Json& v) { return set_unsigned(s.pickstyle, v, 0, 3); }, "a whole number from 0 to 3"},
    {"POLARADDANG", [](const Settings& s) { return Json(format_angle_list(s.polaraddang)); },
     [](Settings& s, const Json& v) {
         // Only text is taken, so a single angle must also come as a string; a JSON number is
         // refused. Empty text is valid and clears the list.
         if (!v.is_string()) return false;
         auto list = parse_angle_list(v.get_ref<const std::string&>());
         if (!list) return false;
         s.polaraddang = std::move(*list);
         return true;
     }, "up to 10 angles in degrees, separated by \";\""},
    {"POLARANG", [](const Settings& s) { return Json(units::shown_degrees(s.polarang)); },
     [](Settings& s, const Json& v) {
         // The field holds radians. A JSON number is taken as degrees, so 90 is stored as about
         // 1.5708, while the result of parse_units is stored without a further conversion.
         std::optional<double> radians;
         if (v.is_number()) {
             if (auto d = read_real(v)) radians = *d / units::kDegreesPerRadian;
         } else if (v.is_string()) {
             radians = units::parse_units(v.get_ref<const std::string&>(), 0);
         }
         // Written as a negated comparison so that NaN is refused along with zero and negative
         // angles.
         if (!radians || !(*radians > 0)) return false;
         s.polarang = *radians;
         return true;
     }, "an angle above 0"},
    {"POLARMODE", [](const Settings& s) { return Json(s.polar_flags); },
     [](Settings& s, const Json& v) { return set_unsigned(s.polar_flags, v, 0, UINT32_MAX); }, kBits},
    {"QPMODE", [](const Settings& s) { return switch_value(s.qpmode); },
     [](Settings& s, const Json& v) { return set_switch(s.qpmode, v); }, kSwitch},
    {"SELECTSIMILARMODE", [](const Settings& s) { return Json(s.selectsimilarmode); },
     // Eight property bits, the codes SELECTSIMILAR's own mode takes.
     [](Settings& s, const Json& v) { return set_unsigned(s.selectsimilarmode, v, 0, 255); },
     "a whole number from 0 to 255"},
    {"SNAPISOPAIR", [](const Settings& s) { return Json(static_cast<int>(s.isoplane)); },
     [](Settings& s, const Json& v) {
         // The limit of 2 keeps the cast below within the three planes that the refusal text
         // names.
         auto n = read_unsigned(v, 2);
         if (!n) return false;
         s.isoplane = static_cast<IsoPlane>(*n);
         return true;
     }, "0, 1 or 2 for left, top or right"},
    {"SNAPMODE", [](const Settings& s) { return switch_value(s.snapmode); },
     [](Settings& s, const Json& v) { return set_switch(s.snapmode, v); }, kSwitch},
    {"TRANSPARENCYDISPLAY", [](const Settings& s) { return switch_value(s.transparency_display); },
     [](Settings& s, const Json& v) { return set_switch(s.transparency_display, v); }, kSwitch},
}};

// SNAPSTYL reads the isometric drafting flag; kept apart so the table above stays a plain list
// of one field each where it can.
const SettingRow kSnapStyl = {
    "SNAPSTYL", [](const Settings& s) { return Json(s.isodraft ? 1 : 0); },
    [](Settings& s, const Json& v) {
        // Uses read_unsigned and not read_switch, so a JSON true is refused here although the
        // switch rows of the table accept it.
        auto n = read_unsigned(v, 1);
        if (!n) return false;
        s.isodraft = *n == 1;
        return true;
    },
    "0 or 1"};

// The comparison is exact, so the caller must normalize first: "osmode" finds nothing, "OSMODE"
// does. The pointer refers to a constant table and stays valid for the life of the process.
const SettingRow* find_row(std::string_view normalized) {
    for (const SettingRow& row : kSettingRows) {
        if (row.name == normalized) return &row;
    }
    if (kSnapStyl.name == normalized) return &kSnapStyl;
    return nullptr;
}

// The sort is needed because SNAPSTYL is appended after the table's last row, TRANSPARENCYDISPLAY,
// but belongs before it. The views point at string literals and the vector is never changed again,
// so spans over it stay valid.
const std::vector<std::string_view>& names_in_order() {
    static const std::vector<std::string_view> names = [] {
        std::vector<std::string_view> v;
        for (const SettingRow& row : kSettingRows) v.push_back(row.name);
        v.push_back(kSnapStyl.name);
        std::sort(v.begin(), v.end());
        return v;
    }();
    return names;
}

}  // namespace

// The modules are asked once, on the first call; a variable added to a module later would not
// appear. Modules without a `variables` function are skipped. The rows are copied but their names
// are views, so the text behind a name must outlive every use of the list.
std::span<const TableVar> table_vars() {
    static const std::vector<TableVar> rows = [] {
        std::vector<TableVar> v;
        for (const cmd::Module& m : cmd::modules()) {
            if (!m.variables) continue;
            auto more = m.variables();
            v.insert(v.end(), more.begin(), more.end());
        }
        return v;
    }();
    return rows;
}

std::string normalize(std::string_view name) { return ascii::upper(ascii::trim(name)); }

bool is_computed(std::string_view name) { return std::find(kComputed.begin(), kComputed.end(), name) != kComputed.end(); }

// Settings, header variables and unknown names all fall through to false, so false doesn't show
// that the variable exists or can be set.
bool is_read_only(std::string_view name) {
    std::string n = normalize(name);
    if (is_computed(n)) return true;
    for (const TableVar& row : table_vars()) {
        if (row.name == n) return row.read_only;
    }
    return false;
}

std::span<const std::string_view> computed_names() { return kComputed; }

std::span<const std::string_view> setting_names() { return names_in_order(); }

// None means only that the name isn't a settings variable, which leaves the caller free to try
// another source.
std::optional<Json> get_setting(const Settings& settings, std::string_view name) {
    const SettingRow* row = find_row(normalize(name));
    if (!row) return std::nullopt;
    return row->get(settings);
}

// The result has two levels: an empty optional for a name that isn't a setting, and inside it
// either success or the refusal. Setting " osmode " to 40000 finds the OSMODE row, fails its limit
// of 32767 and gives an error with the normalized name and that row's `values`; the settings stay
// as they were.
std::optional<std::expected<void, EngineError>> set_setting(Settings& settings,
                                                            std::string_view name,
                                                            const Json& value) {
    std::string n = normalize(name);
    const SettingRow* row = find_row(n);
    if (!row) return std::nullopt;
    // Set on a copy so that a refused value leaves every field as it was.
    Settings changed = settings;
    if (!row->set(changed, value)) {
        return std::expected<void, EngineError>(std::unexpect, cmd::bad("setvar", msg::invalid_value(n, row->values)));
    }
    settings = std::move(changed);
    return std::expected<void, EngineError>();
}

// Words are compared after trimming and lowering, so " ON " is true. Numbers must equal 0 or 1
// exactly: 2 and 0.5 give none, not true.
std::optional<bool> read_switch(const Json& value) {
    if (value.is_boolean()) return value.get<bool>();
    // A number in any spelling (1.0 as much as 1), as the whole-number variables take it.
    std::optional<double> d;
    if (value.is_number()) d = value.get<double>();
    if (value.is_string()) {
        std::string t = ascii::lower(ascii::trim(value.get_ref<const std::string&>()));
        for (std::string_view w : {"on", "true", "yes", "y"}) {
            if (t == w) return true;
        }
        for (std::string_view w : {"off", "false", "no", "n"}) {
            if (t == w) return false;
        }
        // Reached when the text is none of the words, which is why "0" and "1" are missing from
        // the lists above.
        d = units::parse_number(t);
    }
    if (d && *d == 0) return false;
    if (d && *d == 1) return true;
    return std::nullopt;
}

// Unsigned JSON integers are compared as integers, which keeps them exact above 2^53, where a
// double would round. Floats and text go through a double and must equal their own floor: 3.0 is
// taken as 3, 2.5 is refused. A JSON boolean matches no branch and gives none.
std::optional<std::uint64_t> read_unsigned(const Json& value, std::uint64_t max) {
    if (value.is_number_unsigned()) {
        auto n = value.get<std::uint64_t>();
        return n <= max ? std::optional(n) : std::nullopt;
    }
    if (value.is_number_integer()) return std::nullopt;  // negative
    std::optional<double> d;
    if (value.is_number_float()) d = value.get<double>();
    if (value.is_string()) d = units::parse_number(value.get_ref<const std::string&>());
    if (!d || !std::isfinite(*d) || *d < 0 || *d != std::floor(*d) || *d > static_cast<double>(max)) {
        return std::nullopt;
    }
    return static_cast<std::uint64_t>(*d);
}

// The JSON library doesn't count booleans as numbers, so true gives none here, not 1.
std::optional<double> read_real(const Json& value) {
    if (value.is_number()) {
        double d = value.get<double>();
        return std::isfinite(d) ? std::optional(d) : std::nullopt;
    }
    if (value.is_string()) return units::parse_distance(value.get_ref<const std::string&>());
    return std::nullopt;
}

// The point forms are tried first, and only when they fail is the value read as a single length:
// 10 becomes (10, 10). The range test comes last so that it covers both ways.
std::optional<brivok_geom::Vec2> read_point(const Json& value) {
    std::optional<brivok_geom::Vec2> p = cmd::point_value(value);
    if (!p) {
        std::optional<double> d;
        if (value.is_number()) d = read_real(value);
        if (value.is_string()) d = units::parse_distance(value.get_ref<const std::string&>());
        if (d) p = brivok_geom::Vec2{*d, *d};
    }
    return p && range::within(*p) ? p : std::nullopt;
}

// Cuts the text at each ";": "45; ;90" gives the pieces "45", blank and "90", and so two angles,
// about 0.7854 and 1.5708. One bad piece refuses the whole list, while empty text gives an empty
// list and not none.
std::optional<std::vector<double>> parse_angle_list(std::string_view text) {
    std::vector<double> out;
    while (true) {
        auto semi = text.find(';');
        std::string_view piece = ascii::trim(text.substr(0, semi));
        if (!piece.empty()) {
            auto d = units::parse_number(piece);
            if (!d) return std::nullopt;
            // Tested after blank pieces are skipped, so only real angles count; the eleventh
            // refuses the list.
            if (out.size() == 10) return std::nullopt;
            // Kept only when it reads back.
            const double radians = *d * units::kRadiansPerDegree;
            // The second test repeats the multiplication format_angle_list does, which could
            // overflow near the top of the double range even where the radians are finite.
            if (!std::isfinite(radians) || !std::isfinite(radians * units::kDegreesPerRadian)) return std::nullopt;
            out.push_back(radians);
        }
        // Must come before the removal below: npos + 1 wraps to 0, so nothing would be removed and
        // the last piece would be read again.
        if (semi == std::string_view::npos) break;
        text.remove_prefix(semi + 1);
    }
    return out;
}

// The rounding removes the noise of the trip through radians, so 30.000000000000004 is written as
// 30. It can also leave a negative zero, as for -0.00000001 degrees, which the assignment of 0
// turns positive. An empty span gives empty text, which parse_angle_list reads back as an empty
// list.
std::string format_angle_list(std::span<const double> radians) {
    std::string out;
    for (double r : radians) {
        double deg = r * units::kDegreesPerRadian;
        // Past 1e15 there are no decimals to round, and the fixed form would not fit.
        const bool huge = !(std::fabs(deg) < 1e15);
        // `huge` is true for NaN as well, because the comparison is negated. Below 1e15, a sign,
        // 15 digits, a point and 6 decimals come to 23 characters, well within the buffer.
        if (!huge) deg = std::round(deg * 1e6) / 1e6;
        if (deg == 0) deg = 0;  // no "-0"
        char buf[64];
        auto [end, ec] = std::to_chars(buf, buf + sizeof buf, deg,
                                       huge ? std::chars_format::general : std::chars_format::fixed);
        if (!out.empty()) out += ';';
        // If the conversion failed, the range from buf to buf is empty and adds nothing;
        // parse_angle_list skips such a blank piece.
        out.append(buf, ec == std::errc() ? end : buf);
    }
    return out;
}

}  // namespace brivok_engine::sysvars
