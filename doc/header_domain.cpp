#include "doc/header_domain.hpp"

#include <algorithm>
#include <array>
#include <cmath>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "doc/entity/lineweight.hpp"

namespace brivok_doc::header {

namespace {

using Form = Domain::Form;

// In name order. Where a Part says what other values read as, `outside` is that value, so that
// a file's drawing looks the same before and after its value is mended.
constexpr std::array<Domain, 55> kDomains{{
    // Angles run clockwise only at 1.
    {"ANGDIR", Form::Range, 0, 1, 0},
    // Anything but 0 shows every annotative object.
    {"ANNOALLVISIBLE", Form::Range, 0, 1, 1},
    // New arrays are associative unless this reads as 0.
    {"ARRAYASSOCIATIVITY", Form::Range, 0, 1, 1},
    // 1 hides the invisible attributes; any value but 0 and 2 draws as 1.
    {"ATTMODE", Form::Range, 0, 2, 1},
    // The angle formatter writes any other format as decimal degrees.
    {"AUNITS", Form::Range, 0, 4, 0},
    {"AUPREC", Form::Range, 0, 8, std::nullopt},
    // 0 ByBlock, 1 to 255 a colour index, 256 ByLayer: any other value is ByLayer.
    {"CECOLOR", Form::Range, 0, 256, 256},
    // New objects take it as their linetype scale, which no object may have at 0 or below.
    {"CELTSCALE", Form::Positive, 0, 0, std::nullopt},
    // -3 Default, -2 ByBlock, -1 ByLayer, or a standard width: files hold no other (a width
    // between is written as the nearest), and other codes read as ByLayer.
    {"CELWEIGHT", Form::Lineweight, -3, 211, -1},
    // 0 top, 1 zero, 2 bottom; any other value is top.
    {"CMLJUST", Form::Range, 0, 2, 0},
    // The dimension variables with a set of values; the style fields hold them (doc/dim_vars.cpp).
    // Precisions draw at most 8 places, so more clamp.
    {"DIMADEC", Form::Range, 0, 8, std::nullopt},
    {"DIMALTD", Form::Range, 0, 8, std::nullopt},
    // An unknown unit format is written as decimal.
    {"DIMALTU", Form::Range, 1, 8, 2},
    {"DIMARCSYM", Form::Range, 0, 2, std::nullopt},
    // Files keep it in one byte; new dimensions follow their geometry unless it reads as 0.
    {"DIMASSOC", Form::Range, 0, 2, 2},
    {"DIMATFIT", Form::Range, 0, 3, 3},
    {"DIMAUNIT", Form::Range, 0, 4, 0},
    {"DIMAZIN", Form::Range, 0, 3, std::nullopt},
    // As CECOLOR: 0 ByBlock, 1 to 255 an index, 256 ByLayer; others read as ByLayer.
    {"DIMCLRD", Form::Range, 0, 256, 256},
    {"DIMCLRE", Form::Range, 0, 256, 256},
    {"DIMCLRT", Form::Range, 0, 256, 256},
    {"DIMDEC", Form::Range, 0, 8, std::nullopt},
    // Files keep one character code, so a longer text would not come back.
    {"DIMDSEP", Form::Character, 0, 0, std::nullopt},
    // Any other fraction format draws horizontal.
    {"DIMFRAC", Form::Range, 0, 2, 0},
    {"DIMJUST", Form::Range, 0, 4, std::nullopt},
    {"DIMLUNIT", Form::Range, 1, 6, 2},
    // As CELWEIGHT: files hold only the standard widths and the three codes.
    {"DIMLWD", Form::Lineweight, -3, 211, std::nullopt},
    {"DIMLWE", Form::Lineweight, -3, 211, std::nullopt},
    // Any other placement draws above the line.
    {"DIMTAD", Form::Range, 0, 4, 1},
    {"DIMTDEC", Form::Range, 0, 8, std::nullopt},
    {"DIMTMOVE", Form::Range, 0, 2, std::nullopt},
    {"DIMTOLJ", Form::Range, 0, 2, std::nullopt},
    // Anything but 0 fills.
    {"FILLMODE", Form::Range, 0, 1, 1},
    // The hatch switches read anything but 0 as on; the island style clamps, and so does the
    // gap tolerance, which is no distance below 0.
    {"HPANNOTATIVE", Form::Range, 0, 1, 1},
    {"HPASSOC", Form::Range, 0, 1, 1},
    {"HPGAPTOL", Form::NonNegative, 0, 0, std::nullopt},
    {"HPISLANDDETECTION", Form::Range, 0, 2, std::nullopt},
    // The six origin modes; any other value is the current origin.
    {"HPORIGINMODE", Form::Range, 0, 5, 0},
    // New hatches take it as their pattern scale, which must be above 0.
    {"HPSCALE", Form::Positive, 0, 0, std::nullopt},
    {"HPSEPARATE", Form::Range, 0, 1, 1},
    // Any other code names no unit: an insertion is not scaled, as with 0.
    {"INSUNITS", Form::Range, 0, 24, 0},
    {"LTSCALE", Form::Positive, 0, 0, std::nullopt},
    // The distance formatter writes any other format as decimal.
    {"LUNITS", Form::Range, 1, 5, 2},
    {"LUPREC", Form::Range, 0, 8, std::nullopt},
    // The width of the Default lineweight; other codes draw at 0.25 mm.
    {"LWDEFAULT", Form::Lineweight, 0, 211, 25},
    // Metric only at 1.
    {"MEASUREMENT", Form::Range, 0, 1, 0},
    // Anything but 0 mirrors texts.
    {"MIRRTEXT", Form::Range, 0, 1, 1},
    // Any other shape draws as a dot (0); the circle and square bits are kept.
    {"PDMODE", Form::PointMode, 0, 100, std::nullopt},
    // A polyline width: none is below 0.
    {"PLINEWID", Form::NonNegative, 0, 0, std::nullopt},
    // Anything but 0 scales paper-space linetypes; files keep it in one bit.
    {"PSLTSCALE", Form::Range, 0, 1, 1},
    // Files keep it in 16 bits.
    {"SPLINESEGS", Form::Range, -32768, 32767, std::nullopt},
    // 0 Chord, 1 SqrtChord, 2 Uniform; any other value is Chord.
    {"SPLKNOTS", Form::Range, 0, 2, 0},
    // Anything but 0 fills texts.
    {"TEXTFILL", Form::Range, 0, 1, 1},
    // New texts take it as their height, which must be above 0.
    {"TEXTSIZE", Form::Positive, 0, 0, std::nullopt},
    // 0 off, 1 on, 2 shown but not plotted; any other value draws the frame.
    {"WIPEOUTFRAME", Form::Range, 0, 2, 1},
}};

}  // namespace

std::span<const Domain> domains() { return kDomains; }

std::string values_of(const Domain& d) {
    switch (d.form) {
        case Form::Range:
            if (d.min == 0 && d.max == 1) return "0 or 1";
            if (d.min == 0 && d.max == 2) return "0, 1 or 2";
            return fmt::format("a whole number from {} to {}", d.min, d.max);
        case Form::PointMode: return "0 to 4, plus 32 and/or 64";
        case Form::Positive: return "a number above 0";
        case Form::NonNegative: return "a number, 0 or more";
        case Form::Character: return "one character";
        case Form::Lineweight: {
            const std::string widths = fmt::format("{}", fmt::join(brivok_doc::entity::kStandardLineweights, ", "));
            if (d.min >= 0) return "a standard lineweight in hundredths of a millimetre: " + widths;
            return "-3 (Default), -2 (ByBlock), -1 (ByLayer) or a standard lineweight in hundredths of a millimetre: " +
                   widths;
        }
    }
    return {};
}

const Domain* find_domain(std::string_view name) {
    const std::string n = Header::normalize(name);
    for (const Domain& d : kDomains) {
        if (d.name == n) return &d;
    }
    return nullptr;
}

bool holds(const Domain& d, std::int64_t v) {
    switch (d.form) {
        case Form::Range: return v >= d.min && v <= d.max;
        case Form::PointMode: return v >= 0 && v <= 100 && (v & ~std::int64_t{32 | 64}) <= 4;
        case Form::Positive: return v > 0;
        case Form::NonNegative: return v >= 0;
        case Form::Character: return false;
        case Form::Lineweight:
            if (v < 0) return v >= d.min;
            for (std::uint16_t w : brivok_doc::entity::kStandardLineweights) {
                if (w == v) return v <= d.max;
            }
            return false;
    }
    return false;
}

bool holds_text(const Domain& d, std::string_view text) {
    if (d.form != Form::Character || text.empty()) return false;
    // One UTF-8 sequence: a lead byte, then only continuation bytes.
    const auto lead = static_cast<unsigned char>(text[0]);
    const std::size_t len = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 0;
    if (len == 0 || text.size() != len) return false;
    for (std::size_t i = 1; i < len; ++i) {
        if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) return false;
    }
    // No control character: the C0 set, DEL and the C1 set (two bytes from C2 80 to C2 9F).
    if (len == 1) return lead >= 32 && lead != 127;
    return !(len == 2 && lead == 0xC2 && static_cast<unsigned char>(text[1]) < 0xA0);
}

bool holds(const Domain& d, double v) {
    if (!std::isfinite(v)) return false;
    if (d.form == Form::Positive) return v > 0;
    if (d.form == Form::NonNegative) return v >= 0;
    return v == std::floor(v) && std::fabs(v) < 9.0e15 && holds(d, static_cast<std::int64_t>(v));
}

std::optional<HVal> read_as(const Domain& d, const HVal& v) {
    // The readers check a separator's character themselves.
    if (d.form == Form::Character) return std::nullopt;
    if (d.form == Form::Positive) {
        const auto r = v.as_f64();
        if (!r || holds(d, *r)) return std::nullopt;
        return HVal::real(1.0);
    }
    if (d.form == Form::NonNegative) {
        const auto r = v.as_f64();
        if (!r || holds(d, *r)) return std::nullopt;
        return HVal::real(0.0);
    }
    const auto i = v.as_i64();
    if (!i || holds(d, *i)) return std::nullopt;
    if (d.form == Form::PointMode) {
        // What the point figure draws: the shape in the low five bits (others a dot) and the
        // circle (32) and square (64) bits.
        if (*i < 0 || *i > 127) return HVal::integer(0);
        const std::int64_t shape = *i & 31;
        return HVal::integer((*i & 96) | (shape <= 4 ? shape : 0));
    }
    if (d.form == Form::Lineweight && *i >= 0 && *i <= d.max) {
        return HVal::integer(brivok_doc::entity::Lineweight::mm100(static_cast<std::uint16_t>(*i)).to_dxf());
    }
    return HVal::integer(d.outside ? *d.outside : std::clamp(*i, d.min, d.max));
}

}  // namespace brivok_doc::header
