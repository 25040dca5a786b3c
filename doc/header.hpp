// Header: a drawing's header variables (those of a DXF HEADER section, named without the dollar
// sign, and the drafting settings kept beside them), each an integer, a real, a text or a point.
//
// Names are normalised before every lookup: leading dollar signs are dropped and a to z become
// A to Z, so "$lunits", "LUNITS" and "$$LUnits" name one variable. The typed readers take a
// default from the caller for a variable that is missing or unusable; nothing here fails.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "base/json_sink.hpp"
#include "geom/vec.hpp"

namespace brivok_doc::header {

class HVal {
public:
    enum class Kind : std::uint8_t { Int, Real, Str, Point };

    static HVal integer(std::int64_t v) { return HVal(Variant(std::in_place_index<0>, v)); }
    static HVal real(double v) { return HVal(Variant(std::in_place_index<1>, v)); }
    static HVal text(std::string v) { return HVal(Variant(std::in_place_index<2>, std::move(v))); }
    static HVal point(brivok_geom::Vec3 v) { return HVal(Variant(std::in_place_index<3>, v)); }

    Kind kind() const { return static_cast<Kind>(v_.index()); }
    // The value when it is of that variant, else null.
    const std::int64_t* if_int() const { return std::get_if<0>(&v_); }
    const double* if_real() const { return std::get_if<1>(&v_); }
    const std::string* if_text() const { return std::get_if<2>(&v_); }
    const brivok_geom::Vec3* if_point() const { return std::get_if<3>(&v_); }

    // Int as the nearest double; Real as it is (also infinite or NaN); Str trimmed of white
    // space and read as a decimal number (sign, digits with an optional point, exponent; also
    // inf, infinity and nan in any case); Point none.
    std::optional<double> as_f64() const;
    // Int as it is; a finite Real rounded half away from zero and clamped to the 64-bit range;
    // Str trimmed of white space when it is an optional sign and ASCII digits that fit; else none.
    std::optional<std::int64_t> as_i64() const;

    friend bool operator==(const HVal&, const HVal&) = default;

private:
    using Variant = std::variant<std::int64_t, double, std::string, brivok_geom::Vec3>;
    explicit HVal(Variant v) : v_(std::move(v)) {}
    Variant v_;
};

// JSON without a tag: an integer, a number (null when not finite), a string, or {"x","y","z"}.
void serialize(brivok_base::json::Sink& s, const HVal& v);

struct Header {
    // Keyed by the normalised name, in byte order of the names.
    std::map<std::string, HVal, std::less<>> vars;

    // "$$abc" -> "ABC": leading dollar signs removed, ASCII letters upper-cased.
    static std::string normalize(std::string_view name);

    const HVal* get(std::string_view name) const;
    void set(std::string_view name, HVal v);
    void set_f64(std::string_view name, double v) { set(name, HVal::real(v)); }
    void set_i64(std::string_view name, std::int64_t v) { set(name, HVal::integer(v)); }
    void set_str(std::string_view name, std::string_view v) { set(name, HVal::text(std::string(v))); }

    // The variable as a double; the default when missing, a point, a text that is no number, or
    // when the value is not finite.
    double f64(std::string_view name, double def) const;
    // HVal::as_i64 of the variable, or the default.
    std::int64_t i64(std::string_view name, std::int64_t def) const;
    // The text of a Str variable, else the default (numbers are not turned into text).
    std::string str(std::string_view name, std::string_view def) const;
    // The drawing is metric: MEASUREMENT reads as the integer 1; otherwise it is imperial.
    bool is_metric() const;
    // The point of a Point variable.
    std::optional<brivok_geom::Vec3> point(std::string_view name) const;
    // GRIDUNIT (x, y) when it is a point with both finite and at least 0, else (0.5, 0.5).
    brivok_geom::Vec2 grid_unit() const;
    // SNAPUNIT (x, y) when it is a point with both finite and greater than 0, else (0.5, 0.5).
    brivok_geom::Vec2 snap_unit() const;

    // The 33 variables every new drawing has, and those plus the metric (40) or imperial (42)
    // ones.
    static Header common();
    static Header metric();
    static Header imperial();

    friend bool operator==(const Header&, const Header&) = default;
};

}  // namespace brivok_doc::header
