#include "doc/dim_vars.hpp"

#include <array>
#include <cmath>
#include <limits>
#include <string>
#include <type_traits>

#include "base/ascii.hpp"
#include "base/unicode.hpp"
#include "doc/color_json.hpp"
#include "doc/dim_style.hpp"
#include "doc/drawing.hpp"
#include "doc/entity/dimension.hpp"
#include "doc/header.hpp"
#include "doc/header_domain.hpp"
#include "doc/internal/dim_style_members.hpp"
#include "doc/json.hpp"
#include "doc/tables/name.hpp"

namespace brivok_doc::tables {

using brivok_color::Color;
using json::Value;

namespace {

using T = DimFieldType;

constexpr std::array<DimField, 69> kFields = {{
    {"name", "", T::Text},
    {"scale", "DIMSCALE", T::Double},
    {"arrowSize", "DIMASZ", T::Double},
    {"extOffset", "DIMEXO", T::Double},
    {"extExtend", "DIMEXE", T::Double},
    {"textHeight", "DIMTXT", T::Double},
    {"textGap", "DIMGAP", T::Double},
    {"decimals", "DIMDEC", T::Byte},
    {"angularDecimals", "DIMADEC", T::Byte},
    {"linearFactor", "DIMLFAC", T::Double},
    {"textAbove", "DIMTAD", T::Byte},
    {"textInsideHorizontal", "DIMTIH", T::Bool},
    {"textOutsideHorizontal", "DIMTOH", T::Bool},
    {"arrowBlock", "DIMBLK", T::Text},
    {"tickSize", "DIMTSZ", T::Double},
    {"dimLineColor", "DIMCLRD", T::Color},
    {"extLineColor", "DIMCLRE", T::Color},
    {"textColor", "DIMCLRT", T::Color},
    {"textStyle", "DIMTXSTY", T::Text},
    {"post", "DIMPOST", T::Text},
    {"centerMark", "DIMCEN", T::Double},
    {"zeroSuppression", "DIMZIN", T::Byte},
    {"linearUnit", "DIMLUNIT", T::Byte},
    {"tolerance", "DIMTOL", T::Bool},
    {"tolPlus", "DIMTP", T::Double},
    {"tolMinus", "DIMTM", T::Double},
    {"baselineSpacing", "DIMDLI", T::Double},
    {"annotative", "", T::Bool},
    {"arrowBlock1", "DIMBLK1", T::Text},
    {"arrowBlock2", "DIMBLK2", T::Text},
    {"dimLineExtend", "DIMDLE", T::Double},
    {"textJust", "DIMJUST", T::Byte},
    {"round", "DIMRND", T::Double},
    {"decimalSeparator", "DIMDSEP", T::Text},
    {"fractionFormat", "DIMFRAC", T::Byte},
    {"limits", "DIMLIM", T::Bool},
    {"tolDecimals", "DIMTDEC", T::Byte},
    {"tolScale", "DIMTFAC", T::Double},
    {"tolZeroSuppression", "DIMTZIN", T::Byte},
    {"alt", "DIMALT", T::Bool},
    {"altFactor", "DIMALTF", T::Double},
    {"altDecimals", "DIMALTD", T::Byte},
    {"altPost", "DIMAPOST", T::Text},
    {"altRound", "DIMALTRND", T::Double},
    {"altUnit", "DIMALTU", T::Byte},
    {"altZeroSuppression", "DIMALTZ", T::Byte},
    {"angularUnit", "DIMAUNIT", T::Byte},
    {"suppressExt1", "DIMSE1", T::Bool},
    {"suppressExt2", "DIMSE2", T::Bool},
    {"suppressDim1", "DIMSD1", T::Bool},
    {"suppressDim2", "DIMSD2", T::Bool},
    {"fit", "DIMATFIT", T::Byte},
    {"textInside", "DIMTIX", T::Bool},
    {"suppressOutsideArrows", "DIMSOXD", T::Bool},
    {"forceLineInside", "DIMTOFL", T::Bool},
    {"textMove", "DIMTMOVE", T::Byte},
    {"textVerticalPos", "DIMTVP", T::Double},
    {"tolJust", "DIMTOLJ", T::Byte},
    {"angularZeroSuppression", "DIMAZIN", T::Byte},
    {"arcSymbol", "DIMARCSYM", T::Byte},
    {"leaderArrowBlock", "DIMLDRBLK", T::Text},
    {"dimLinetype", "DIMLTYPE", T::Text},
    {"extLinetype1", "DIMLTEX1", T::Text},
    {"extLinetype2", "DIMLTEX2", T::Text},
    {"dimLineweight", "DIMLWD", T::Lineweight},
    {"extLineweight", "DIMLWE", T::Lineweight},
    {"fixedExt", "DIMFXLON", T::Bool},
    {"fixedExtLength", "DIMFXL", T::Double},
    {"jogAngle", "DIMJOGANG", T::Double},
}};

using S = DimStyle;
const std::array<brivok_doc::internal::DimMember, 69> kMembers = {
    &S::name, &S::scale, &S::arrowSize, &S::extOffset, &S::extExtend, &S::textHeight, &S::textGap,
    &S::decimals, &S::angularDecimals, &S::linearFactor, &S::textAbove, &S::textInsideHorizontal,
    &S::textOutsideHorizontal, &S::arrowBlock, &S::tickSize, &S::dimLineColor, &S::extLineColor,
    &S::textColor, &S::textStyle, &S::post, &S::centerMark, &S::zeroSuppression, &S::linearUnit,
    &S::tolerance, &S::tolPlus, &S::tolMinus, &S::baselineSpacing, &S::annotative, &S::arrowBlock1,
    &S::arrowBlock2, &S::dimLineExtend, &S::textJust, &S::round, &S::decimalSeparator,
    &S::fractionFormat, &S::limits, &S::tolDecimals, &S::tolScale, &S::tolZeroSuppression, &S::alt,
    &S::altFactor, &S::altDecimals, &S::altPost, &S::altRound, &S::altUnit, &S::altZeroSuppression,
    &S::angularUnit, &S::suppressExt1, &S::suppressExt2, &S::suppressDim1, &S::suppressDim2, &S::fit,
    &S::textInside, &S::suppressOutsideArrows, &S::forceLineInside, &S::textMove, &S::textVerticalPos,
    &S::tolJust, &S::angularZeroSuppression, &S::arcSymbol, &S::leaderArrowBlock, &S::dimLinetype,
    &S::extLinetype1, &S::extLinetype2, &S::dimLineweight, &S::extLineweight, &S::fixedExt,
    &S::fixedExtLength, &S::jogAngle,
};

// The variable table's own order.
constexpr std::array<std::string_view, 67> kVarOrder = {
    "DIMSCALE", "DIMASZ",   "DIMEXO",   "DIMEXE",   "DIMTXT",   "DIMGAP",    "DIMDEC",   "DIMADEC",
    "DIMLFAC",  "DIMTAD",   "DIMTIH",   "DIMTOH",   "DIMBLK",   "DIMBLK1",   "DIMBLK2",  "DIMTSZ",
    "DIMCLRD",  "DIMCLRE",  "DIMCLRT",  "DIMTXSTY", "DIMPOST",  "DIMCEN",    "DIMZIN",   "DIMLUNIT",
    "DIMTOL",   "DIMTP",    "DIMTM",    "DIMDLI",   "DIMDLE",   "DIMJUST",   "DIMRND",   "DIMDSEP",
    "DIMFRAC",  "DIMLIM",   "DIMTDEC",  "DIMTFAC",  "DIMTZIN",  "DIMALT",    "DIMALTF",  "DIMALTD",
    "DIMAPOST", "DIMALTRND", "DIMALTU", "DIMALTZ",  "DIMAUNIT", "DIMSE1",    "DIMSE2",   "DIMSD1",
    "DIMSD2",   "DIMATFIT", "DIMTIX",   "DIMSOXD",  "DIMTOFL",  "DIMTMOVE",  "DIMTVP",   "DIMTOLJ",
    "DIMAZIN",  "DIMARCSYM", "DIMLDRBLK", "DIMLTYPE", "DIMLTEX1", "DIMLTEX2", "DIMLWD",  "DIMLWE",
    "DIMFXLON", "DIMFXL",   "DIMJOGANG",
};

std::size_t index_of(const DimField* f) { return static_cast<std::size_t>(f - kFields.data()); }

// The field a key names, ASCII case ignored.
const DimField* find_field(std::string_view text) {
    for (const DimField& f : kFields) {
        if (same_name(f.key, text) || (!f.var.empty() && same_name(f.var, text))) return &f;
    }
    return nullptr;
}

// ---- Converting a given value to a field's type ----
//
// A JSON value in memory can hold an infinite or NaN double, which JSON text cannot: such a
// number is treated as the null it would be written as, and refused.

bool is_number(const Value& v) { return v.is_number_integer() || v.is_number_unsigned() || v.is_number_float(); }
bool is_unusable_float(const Value& v) { return v.is_number_float() && !std::isfinite(v.get<double>()); }

// A number given as text: trimmed and read as a decimal number (also inf and nan); none when it
// is no number.
std::optional<double> text_number(const std::string& text) { return header::HVal::text(text).as_f64(); }

double round_half_away(double v) { return std::round(v); }

// The value a double field takes, or none.
std::optional<double> to_double(const Value& v) {
    if (v.is_boolean()) return v.get<bool>() ? 1.0 : 0.0;
    if (v.is_number_unsigned()) return static_cast<double>(v.get<std::uint64_t>());
    if (v.is_number_integer()) return static_cast<double>(v.get<std::int64_t>());
    if (v.is_number_float()) {
        if (is_unusable_float(v)) return std::nullopt;
        return v.get<double>();
    }
    if (v.is_string()) {
        const auto d = text_number(v.get_ref<const std::string&>());
        if (d && std::isfinite(*d)) return d;
    }
    return std::nullopt;
}

// Byte fields: a non-negative integer stays (and must fit), any other number is rounded and
// clamped to 0..255.
std::optional<std::uint8_t> to_byte(const Value& v) {
    auto clamp_rounded = [](double d) -> std::uint8_t {
        if (!std::isfinite(d)) return 0;
        const double r = round_half_away(d);
        return static_cast<std::uint8_t>(r < 0.0 ? 0.0 : (r > 255.0 ? 255.0 : r));
    };
    if (v.is_boolean()) return static_cast<std::uint8_t>(v.get<bool>() ? 1 : 0);
    if (v.is_number_unsigned()) {
        const std::uint64_t u = v.get<std::uint64_t>();
        if (u > 255) return std::nullopt;
        return static_cast<std::uint8_t>(u);
    }
    if (v.is_number_integer()) {
        const std::int64_t i = v.get<std::int64_t>();
        if (i < 0) return 0;
        if (i > 255) return std::nullopt;
        return static_cast<std::uint8_t>(i);
    }
    if (v.is_number_float()) {
        if (is_unusable_float(v)) return std::nullopt;
        return clamp_rounded(v.get<double>());
    }
    if (v.is_string()) {
        const auto d = text_number(v.get_ref<const std::string&>());
        if (d && std::isfinite(*d)) return clamp_rounded(*d);
    }
    return std::nullopt;
}

// Lineweight fields: an integer stays, any other number is rounded and clamped to -3..211; the
// names of the three logical lineweights are read too. The result must lie in -3..211.
std::optional<std::int16_t> to_lineweight(const Value& v) {
    auto clamp_rounded = [](double d) -> std::int64_t {
        if (!std::isfinite(d)) return 0;
        const double r = round_half_away(d);
        return static_cast<std::int64_t>(r < -3.0 ? -3.0 : (r > 211.0 ? 211.0 : r));
    };
    std::optional<std::int64_t> n;
    if (v.is_boolean()) {
        n = v.get<bool>() ? 1 : 0;
    } else if (v.is_number_unsigned()) {
        const std::uint64_t u = v.get<std::uint64_t>();
        // Beyond the signed 64-bit range it counts as a number to round and clamp.
        n = u > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()) ? 211
                                                                                     : static_cast<std::int64_t>(u);
    } else if (v.is_number_integer()) {
        n = v.get<std::int64_t>();
    } else if (v.is_number_float()) {
        if (is_unusable_float(v)) return std::nullopt;
        n = clamp_rounded(v.get<double>());
    } else if (v.is_string()) {
        const std::string& text = v.get_ref<const std::string&>();
        if (const auto d = text_number(text)) {
            if (!std::isfinite(*d)) return std::nullopt;
            n = clamp_rounded(*d);
        } else {
            const std::string_view word = brivok_base::unicode::trim(text);
            if (same_name(word, "bylayer")) n = -1;
            else if (same_name(word, "byblock")) n = -2;
            else if (same_name(word, "default")) n = -3;
        }
    }
    if (!n || *n < -3 || *n > 211) return std::nullopt;
    return static_cast<std::int16_t>(*n);
}

std::optional<bool> to_bool(const Value& v) {
    if (v.is_boolean()) return v.get<bool>();
    if (is_number(v)) {
        if (is_unusable_float(v)) return std::nullopt;
        return v.get<double>() != 0.0;
    }
    if (v.is_string()) {
        // Not trimmed: " on" is false.
        std::string t = v.get<std::string>();
        for (char& c : t) c = brivok_base::ascii::lower(c);
        return t == "1" || t == "on" || t == "yes" || t == "true";
    }
    return std::nullopt;
}

std::optional<std::string> to_text(const Value& v) {
    if (v.is_string()) return v.get<std::string>();
    if (v.is_number_unsigned()) return std::to_string(v.get<std::uint64_t>());
    if (v.is_number_integer()) return std::to_string(v.get<std::int64_t>());
    if (v.is_number_float() && !is_unusable_float(v)) return brivok_base::json::format_number(v.get<double>());
    return std::nullopt;
}

std::optional<Color> to_color(const Value& v) {
    if (v.is_number_integer() || v.is_number_unsigned()) {
        // Only integers of 16 bits name a colour by number; a float such as 1.0 does not.
        const bool fits = v.is_number_unsigned() ? v.get<std::uint64_t>() <= 32767
                                                 : (v.get<std::int64_t>() >= -32768 && v.get<std::int64_t>() <= 32767);
        if (!fits) return std::nullopt;
        const std::int64_t n = v.get<std::int64_t>();
        if (n == 0) return Color::by_block();
        if (n >= 1 && n <= 255) return Color::index(static_cast<std::uint8_t>(n));
        return Color::by_layer();
    }
    if (v.is_string()) return Color::parse(v.get_ref<const std::string&>());
    if (v.is_object() || v.is_array()) {
        auto c = json::read_color(v);
        if (c) return *c;
    }
    return std::nullopt;
}

// Range checks on numbers; true when the value is refused.
bool out_of_range(std::string_view key, double v) {
    if (key == "scale" || key == "arrowSize" || key == "tickSize" || key == "fixedExtLength") return v < 0.0;
    if (key == "textHeight" || key == "tolScale") return !(v > 0.0);
    if (key == "fit" || key == "angularZeroSuppression") return v > 3.0;
    if (key == "tolJust" || key == "textMove" || key == "arcSymbol") return v > 2.0;
    if (key == "jogAngle") return v < 5.0 || v > 90.0;
    return false;
}

// Converts `given` to the field's type and stores it; false (the style unchanged) when the value
// is refused.
bool apply_one(DimStyle& style, std::size_t field, const Value& given) {
    if (given.is_null()) return false;
    const std::string_view key = kFields[field].key;
    // The values its variable takes, shared with SETVAR and the file readers.
    const header::Domain* domain = kFields[field].var.empty() ? nullptr : header::find_domain(kFields[field].var);
    return std::visit(
        [&](auto member) {
            using M = std::remove_cvref_t<decltype(style.*member)>;
            std::optional<M> v;
            if constexpr (std::is_same_v<M, double>) {
                v = to_double(given);
                if (v && out_of_range(key, *v)) return false;
            } else if constexpr (std::is_same_v<M, std::uint8_t>) {
                v = to_byte(given);
                if (v && out_of_range(key, *v)) return false;
                if (v && domain != nullptr && !header::holds(*domain, std::int64_t{*v})) return false;
            } else if constexpr (std::is_same_v<M, std::int16_t>) {
                v = to_lineweight(given);
            } else if constexpr (std::is_same_v<M, bool>) {
                v = to_bool(given);
            } else if constexpr (std::is_same_v<M, std::string>) {
                v = to_text(given);
                if (v && domain != nullptr && !header::holds_text(*domain, *v)) return false;
            } else {
                // A colour number outside 0..256 names no colour; it is refused, not taken as ByLayer.
                if (domain != nullptr && (given.is_number_integer() || given.is_number_unsigned())) {
                    const bool fits = given.is_number_unsigned() ? given.get<std::uint64_t>() <= 256
                                                                 : header::holds(*domain, given.get<std::int64_t>());
                    if (!fits) return false;
                }
                v = to_color(given);
            }
            if (!v) return false;
            style.*member = std::move(*v);
            return true;
        },
        kMembers[field]);
}

// The field's value in its JSON form.
Value field_value(const DimStyle& style, std::size_t field) {
    return std::visit(
        [&](auto member) -> Value {
            const auto& v = style.*member;
            using M = std::remove_cvref_t<decltype(v)>;
            if constexpr (std::is_same_v<M, double>) {
                return std::isfinite(v) ? Value(v) : Value(nullptr);
            } else if constexpr (std::is_same_v<M, Color>) {
                return json::to_value(v);
            } else {
                return Value(v);
            }
        },
        kMembers[field]);
}

// Whether two styles hold the same value in a field, as their JSON forms compare: doubles by
// value (non-finite ones are all null), the names of styles, blocks and linetypes ignoring
// ASCII case.
bool same_field(const DimStyle& a, const DimStyle& b, std::size_t field) {
    const std::string_view key = kFields[field].key;
    const bool by_name = key == "textStyle" || key == "arrowBlock" || key == "arrowBlock1" || key == "arrowBlock2" ||
                         key == "leaderArrowBlock" || key == "dimLinetype" || key == "extLinetype1" ||
                         key == "extLinetype2";
    return std::visit(
        [&](auto member) {
            const auto& x = a.*member;
            const auto& y = b.*member;
            using M = std::remove_cvref_t<decltype(x)>;
            if constexpr (std::is_same_v<M, double>) {
                return x == y || (!std::isfinite(x) && !std::isfinite(y));
            } else if constexpr (std::is_same_v<M, std::string>) {
                return by_name ? same_name(x, y) : x == y;
            } else {
                return x == y;
            }
        },
        kMembers[field]);
}

void copy_field(DimStyle& to, const DimStyle& from, std::size_t field) {
    std::visit([&](auto member) { to.*member = from.*member; }, kMembers[field]);
}

// A header value as JSON: an integer, a number, a text, or a point object.
Value hval_value(const header::HVal& v) {
    if (const auto* i = v.if_int()) return Value(*i);
    if (const auto* r = v.if_real()) return std::isfinite(*r) ? Value(*r) : Value(nullptr);
    if (const auto* t = v.if_text()) return Value(*t);
    return json::to_value(*v.if_point());
}

// The header value that holds a field's value: in the kind of the value stored before when it
// can, else in the field's own kind (a colour as its number), so that no variable is lost. A
// true colour has only its nearest number, which reads back as another colour: none unless
// `nearest` is asked for.
std::optional<header::HVal> header_value(const DimStyle& style, std::size_t field, const header::HVal& old,
                                         bool nearest) {
    using header::HVal;
    return std::visit(
        [&](auto member) -> std::optional<HVal> {
            const auto& v = style.*member;
            using M = std::remove_cvref_t<decltype(v)>;
            const HVal::Kind kind = old.kind();
            if constexpr (std::is_same_v<M, double>) {
                if (kind == HVal::Kind::Int && std::isfinite(v) && v == std::trunc(v) && std::fabs(v) < 1e15) {
                    return HVal::integer(static_cast<std::int64_t>(v));
                }
                return HVal::real(v);
            } else if constexpr (std::is_same_v<M, std::string>) {
                return HVal::text(v);
            } else {
                std::int64_t n = 0;
                if constexpr (std::is_same_v<M, Color>) {
                    if (v.kind() == Color::Kind::True && !nearest) return std::nullopt;
                    n = v.to_aci();
                } else {
                    n = static_cast<std::int64_t>(v);
                }
                return kind == HVal::Kind::Real ? HVal::real(static_cast<double>(n)) : HVal::integer(n);
            }
        },
        kMembers[field]);
}

}  // namespace

std::span<const DimField> dim_fields() { return kFields; }

std::span<const DimField> dim_vars() {
    static const auto vars = [] {
        std::array<DimField, 67> out{};
        for (std::size_t i = 0; i < kVarOrder.size(); ++i) out[i] = *dim_field(kVarOrder[i]);
        return out;
    }();
    return vars;
}

const DimField* dim_field(std::string_view key_or_var) {
    for (const DimField& f : kFields) {
        if (f.key == key_or_var || (!f.var.empty() && f.var == key_or_var)) return &f;
    }
    return nullptr;
}

}  // namespace brivok_doc::tables

namespace brivok_doc::internal {
std::span<const DimMember> dim_members() { return tables::kMembers; }
}  // namespace brivok_doc::internal

namespace brivok_doc::tables {

// ---- DimStyle ----

std::optional<std::string_view> DimStyle::field_name(std::string_view text) {
    const DimField* f = find_field(text);
    if (f == nullptr) return std::nullopt;
    return f->key;
}

std::vector<std::string> DimStyle::apply_fields(const nlohmann::json& fields) {
    std::vector<std::string> refused;
    if (!fields.is_object()) return refused;
    // Keys are visited in byte order (the value keeps them so); each stands or falls alone.
    for (const auto& [key, value] : fields.items()) {
        const DimField* f = find_field(key);
        if (f == nullptr || f->key == "name" || !apply_one(*this, index_of(f), value)) refused.push_back(key);
    }
    return refused;
}

DimStyle DimStyle::with_overrides(const json::Object& overrides) const {
    DimStyle out = *this;
    if (!overrides.empty()) out.apply_fields(overrides.value());
    return out;
}

void DimStyle::follow_text(entity::Dimension& dim, double fallback_scale) const {
    using brivok_geom::Vec2;
    using Tag = entity::DimKind::Tag;
    if (textMove != 0 || !dim.userTextPos) return;
    Vec2 d;
    if (dim.kind.tag == Tag::Linear) {
        d = Vec2::from_angle(dim.kind.rotation);
    } else if (dim.kind.tag == Tag::Aligned) {
        const Vec2 span = dim.p14.xy() - dim.p13.xy();
        const double len = span.len();
        d = len > 1e-9 ? span / len : Vec2();
    } else {
        return;
    }
    if (!std::isfinite(d.x) || !std::isfinite(d.y) || (d.x == 0.0 && d.y == 0.0)) return;
    const double s = effective_scale(fallback_scale);
    // The side the text sits on: up for a horizontal line, left for a vertical one, whichever
    // way the line runs.
    const double lead = std::fabs(d.x) > 1e-9 ? d.x : d.y;
    const Vec2 n = lead > 0.0 ? Vec2(-d.y, d.x) : Vec2(d.y, -d.x);
    Vec2 t;
    if (textAbove == 0) {
        t = n * (textHeight * s * textVerticalPos);
    } else {
        const double u = textHeight * s * 0.5 + s * std::fabs(textGap);
        if (textAbove == 2) {
            const double c = d.x * (dim.defpt.y - dim.p13.y) - d.y * (dim.defpt.x - dim.p13.x);
            t = (c >= 0.0 ? Vec2(-d.y, d.x) : Vec2(d.y, -d.x)) * u;
        } else if (textAbove == 4) {
            t = n * -u;
        } else {
            t = n * u;
        }
    }
    const Vec2 q = dim.textMid.xy() - t - dim.defpt.xy();
    const double e = d.x * q.y - d.y * q.x;
    const Vec2 move(-e * d.y, e * d.x);
    if (!std::isfinite(move.x) || !std::isfinite(move.y)) return;
    dim.defpt.x += move.x;
    dim.defpt.y += move.y;
}

std::string_view named_record(std::string_view key_or_var) {
    const DimField* f = find_field(key_or_var);
    if (f == nullptr) return {};
    if (f->key == "textStyle") return "text style";
    if (f->key == "dimLinetype" || f->key == "extLinetype1" || f->key == "extLinetype2") return "linetype";
    if (f->key == "arrowBlock" || f->key == "arrowBlock1" || f->key == "arrowBlock2" || f->key == "leaderArrowBlock") {
        return "block";
    }
    return {};
}

std::vector<std::string> unheld_names(const Drawing& drawing, const nlohmann::json& fields,
                                      bool (*builtin_arrow)(std::string_view)) {
    std::vector<std::string> out;
    if (!fields.is_object()) return out;
    for (const auto& [key, value] : fields.items()) {
        const std::string_view word = named_record(key);
        if (word.empty() || (word == "block" && builtin_arrow == nullptr)) continue;
        const auto name = to_text(value);
        if (!name) continue;  // apply_fields refuses it
        // An xref's record is left out of the saved file as well.
        if (xref_dependent(*name)) {
            out.push_back(key);
            continue;
        }
        bool held = false;
        if (word == "linetype") {
            held = name->empty() || drawing.linetype(*name) != nullptr;
        } else if (word == "block") {
            const std::string_view n = brivok_base::unicode::trim(*name);
            held = n.empty() || n == "." || drawing.block(n) != nullptr || builtin_arrow(n);
        } else {
            held = drawing.text_style(*name) != nullptr;
        }
        if (!held) out.push_back(key);
    }
    return out;
}

bool dim_var_takes(const Drawing& drawing, std::string_view var, const header::HVal& value) {
    const DimField* field = dim_field(var);
    if (field == nullptr || field->var != var) return false;
    const DimStyle* style = drawing.current_dim_style();
    DimStyle scratch = style != nullptr ? *style : DimStyle();
    return apply_one(scratch, index_of(dim_field(field->key)), hval_value(value));
}

std::optional<header::HVal> dim_var_value(const Drawing& drawing, std::string_view var) {
    const DimField* field = dim_field(var);
    const DimStyle* style = drawing.current_dim_style();
    if (field == nullptr || field->var != var || style == nullptr) return std::nullopt;
    // A text stands for no kind of its own, so each field keeps its own; a true colour reads as
    // its nearest number.
    return header_value(*style, index_of(dim_field(field->key)), header::HVal::text(""), true);
}

}  // namespace brivok_doc::tables

namespace brivok_doc {

using tables::DimStyle;

const DimStyle* Drawing::current_dim_style() const {
    const header::HVal* v = header.get("DIMSTYLE");
    const std::string* name = v != nullptr ? v->if_text() : nullptr;
    return dim_style(name != nullptr ? std::string_view(*name) : std::string_view("Standard"));
}

json::Object Drawing::dim_overrides() const {
    const DimStyle* style = current_dim_style();
    if (style == nullptr) return json::Object();
    json::Value out = json::Value::object();
    // Each variable is judged against the style alone: one scratch copy, put back after each.
    DimStyle scratch = *style;
    for (const tables::DimField& var : tables::dim_vars()) {
        const header::HVal* held = header.get(var.var);
        if (held == nullptr) continue;
        const std::size_t i = tables::index_of(tables::dim_field(var.key));
        if (!tables::apply_one(scratch, i, tables::hval_value(*held))) continue;
        if (!tables::same_field(scratch, *style, i)) out[std::string(var.key)] = tables::field_value(scratch, i);
        tables::copy_field(scratch, *style, i);
    }
    return json::Object(std::move(out));
}

void Drawing::sync_dim_vars() {
    const DimStyle* style = current_dim_style();
    if (style == nullptr) return;
    for (const tables::DimField& var : tables::dim_vars()) {
        const header::HVal* held = header.get(var.var);
        if (held == nullptr) continue;
        const std::size_t i = tables::index_of(tables::dim_field(var.key));
        // A variable that cannot hold the style's value goes, rather than stand as an override.
        if (auto v = tables::header_value(*style, i, *held, false)) {
            header.set(var.var, std::move(*v));
        } else {
            header.vars.erase(std::string(var.var));
        }
    }
}

}  // namespace brivok_doc
