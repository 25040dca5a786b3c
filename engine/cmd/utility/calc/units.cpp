// Unit conversion between units of length, area, volume and angle.
#include <cmath>
#include <span>
#include <string>

#include "base/ascii.hpp"
#include "doc/json.hpp"
#include "engine/cmd/utility/calc/calc.hpp"
#include "engine/cmd/utility/msg.hpp"

namespace brivok_engine::cmd::utility::calc {

namespace {

namespace ascii = brivok_base::ascii;

struct Unit {
    std::string_view id;      // matched without regard to ASCII case
    std::string_view symbol;  // matched exactly
    double factor;            // one unit in the type's base unit (m, m², m³, rad)
};

constexpr Unit kLength[] = {
    {"um", "\xC2\xB5m", 1e-6}, {"mm", "mm", 0.001}, {"cm", "cm", 0.01},   {"dm", "dm", 0.1},
    {"m", "m", 1},             {"km", "km", 1000},  {"in", "in", 0.0254}, {"ft", "ft", 0.3048},
    {"yd", "yd", 0.9144},      {"mi", "mi", 1609.344}, {"nmi", "nmi", 1852},
};
constexpr Unit kArea[] = {
    {"mm2", "mm\xC2\xB2", 1e-6},         {"cm2", "cm\xC2\xB2", 1e-4},       {"m2", "m\xC2\xB2", 1},
    {"ha", "ha", 10000},                 {"km2", "km\xC2\xB2", 1000000},    {"in2", "in\xC2\xB2", 0.00064516},
    {"ft2", "ft\xC2\xB2", 0.09290304},   {"yd2", "yd\xC2\xB2", 0.83612736}, {"acre", "acre", 4046.8564224},
    {"mi2", "mi\xC2\xB2", 2589988.110336},
};
constexpr Unit kVolume[] = {
    {"mm3", "mm\xC2\xB3", 1e-9},           {"cm3", "cm\xC2\xB3", 1e-6},
    {"ml", "ml", 1e-6},                    {"l", "l", 0.001},
    {"m3", "m\xC2\xB3", 1},                {"in3", "in\xC2\xB3", 1.6387064e-5},
    {"ft3", "ft\xC2\xB3", 0.028316846592}, {"yd3", "yd\xC2\xB3", 0.764554857984},
    {"galus", "gal (US)", 0.003785411784}, {"galuk", "gal (UK)", 0.00454609},
};
constexpr Unit kAngle[] = {
    {"deg", "\xC2\xB0", 0.017453292519943295},
    {"rad", "rad", 1},
    {"grad", "grad", 0.015707963267948967},
    {"rev", "rev", 6.283185307179586},
};

struct Table {
    std::string_view type;
    std::span<const Unit> units;
};

constexpr Table kTables[] = {{"length", kLength}, {"area", kArea}, {"volume", kVolume}, {"angle", kAngle}};

const Unit* find(std::span<const Unit> units, std::string_view text) {
    text = ascii::trim(text);
    for (const Unit& u : units) {
        if (ascii::iequals(u.id, text) || u.symbol == text) return &u;
    }
    return nullptr;
}

// Rounded to 14 significant digits, which hides the binary noise of the factors (180 degrees
// reads back as 3.1415926535898 radians).
double significant(double r) {
    if (!std::isfinite(r) || r == 0.0) return r;
    const int m = static_cast<int>(std::floor(std::log10(std::abs(r))));
    if (m < -287 || m > 313) return r;
    const double p = std::pow(10.0, 13 - m);
    const double rounded = std::round(r * p) / p;
    return std::isfinite(rounded) ? rounded : r;
}

}  // namespace

Result<double> convert(std::optional<std::string_view> type, std::string_view from, std::string_view to,
                       double value) {
    const Unit* a = nullptr;
    const Unit* b = nullptr;
    if (type) {
        const Table* table = nullptr;
        for (const Table& t : kTables) {
            if (ascii::iequals(t.type, *type)) table = &t;
        }
        if (table == nullptr) return std::unexpected(msg::bad_unit_type(*type));
        a = find(table->units, from);
        b = find(table->units, to);
    } else {
        for (const Table& t : kTables) {
            a = find(t.units, from);
            b = find(t.units, to);
            if (a != nullptr && b != nullptr) break;
        }
    }
    if (a == nullptr || b == nullptr) return std::unexpected(msg::cant_convert(from, to));
    const double r = significant(value * a->factor / b->factor);
    if (!std::isfinite(r)) return std::unexpected(std::string(msg::kNotFinite));
    return r;
}

Json units_json() {
    Json out = Json::object();
    for (const Table& t : kTables) {
        Json rows = Json::array();
        for (const Unit& u : t.units) rows.push_back(Json{{"id", u.id}, {"symbol", u.symbol}});
        out[std::string(t.type)] = std::move(rows);
    }
    return out;
}

}  // namespace brivok_engine::cmd::utility::calc
