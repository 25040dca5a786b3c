// Feature control frames: the tolerance text syntax in both directions and the geometry of a
// frame.
//
// The text: compartments separated by "%%v", lines by "^J" (or a line feed, or "\P"), symbols as
// letters of the GDT symbol font inside groups "{\Fgdt;" ... "}". parse_frame reads it into lines
// of compartments of runs (text or symbol); compose_frame writes a structured GdtFrame back, with
// escape protecting user text; layout_frame lays a parsed frame out as box edges, symbol drawings
// and texts. Every operation is bounded (4096 characters read, 12 compartments a line, 8 lines,
// 64 nested groups) and none fails: unreadable input gives fewer lines or compartments.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "doc/gdt.hpp"
#include "geom/bounds.hpp"
#include "geom/vec.hpp"

namespace brivok_doc::gdt {

// The nineteen symbols: characteristics (Position .. TotalRunout), the diameter sign, the
// material conditions (maximum, least, regardless of feature size) and the projected zone.
class GdtSymbol {
public:
    enum Value : std::uint8_t {
        Position, Concentricity, Symmetry, Parallelism, Perpendicularity, Angularity, Cylindricity,
        Flatness, Circularity, Straightness, SurfaceProfile, LineProfile, CircularRunout, TotalRunout,
        Diameter, Mmc, Lmc, Rfs, Projected,
    };
    static constexpr std::size_t kCount = 19;

    constexpr GdtSymbol(Value v) : v_(v) {}  // NOLINT: a value is its symbol
    constexpr operator Value() const { return v_; }  // NOLINT: usable in switch and comparisons

    // "position", "concentricity", ... "projected".
    std::string_view name() const;
    // Its letter in the GDT symbol font: 'j' for position, 'n' for the diameter sign, ...
    char letter() const;

    // A symbol by name: spaces, "-" and "_" removed, Unicode lower-cased, then one of the
    // accepted spellings ("true position", "Total-Runout", "dia", "%%c", "ø", "mmc", "m", ...).
    static std::optional<GdtSymbol> parse(std::string_view text);
    // The symbol whose font letter the character is (a to n, p, r, s, t, u); none for others.
    static std::optional<GdtSymbol> from_code(char32_t c);

private:
    Value v_;
};

// A run inside a compartment: a text or a symbol.
using GdtRun = std::variant<std::string, GdtSymbol>;
using GdtCompartment = std::vector<GdtRun>;
using GdtParsedLine = std::vector<GdtCompartment>;

// ---- A frame to compose ----

struct GdtTol {
    std::string value;
    std::optional<std::string> material;  // names a material condition (GdtSymbol::parse)
    bool diameter = false;                // a diameter sign before the value
};

struct GdtDatum {
    std::string letter;
    std::optional<std::string> material;
};

struct GdtLine {
    std::optional<GdtSymbol> symbol;
    std::optional<GdtTol> tol1;
    std::optional<GdtTol> tol2;
    std::vector<GdtDatum> datums;  // the first three are used
};

struct GdtFrame {
    std::vector<GdtLine> lines;  // the first eight are used
    std::string height;          // of the projected tolerance zone
    std::string datumId;         // the datum identifier
    bool projected = false;
};

// ---- Layout ----

struct GdtPrim {
    struct Polyline {
        std::vector<brivok_geom::Vec2> points;  // open
        friend bool operator==(const Polyline&, const Polyline&) = default;
    };
    struct Circle {
        double radius = 0.0;
        brivok_geom::Vec2 center;
        friend bool operator==(const Circle&, const Circle&) = default;
    };
    struct Arc {
        double radius = 0.0;
        double start = 0.0;  // radians, counter-clockwise from start to end
        double end = 0.0;
        brivok_geom::Vec2 center;
        friend bool operator==(const Arc&, const Arc&) = default;
    };
    struct Triangle {  // drawn filled
        brivok_geom::Vec2 a, b, c;
        friend bool operator==(const Triangle&, const Triangle&) = default;
    };
    std::variant<Polyline, Circle, Arc, Triangle> v;

    friend bool operator==(const GdtPrim&, const GdtPrim&) = default;
};

struct GdtText {
    std::string text;
    brivok_geom::Vec2 position;  // the left end of the baseline
    double height = 0.0;
    double rotation = 0.0;       // radians
};

struct GdtLayout {
    std::vector<GdtPrim> lines;    // the box edges, each a two-point polyline
    std::vector<GdtPrim> symbols;  // the symbol drawings, placed
    std::vector<GdtText> texts;
    brivok_geom::Bounds2 bounds;   // the frame's lines; the insertion point alone when empty
};

// ---- Operations ----

std::vector<GdtParsedLine> parse_frame(std::string_view text);
std::string compose_frame(const GdtFrame& frame);
// User text made literal: line feeds, carriage returns and "^" become spaces, "%" becomes
// "%%%", "\", "{" and "}" get a backslash; only the first 256 characters are kept.
std::string escape(std::string_view text);
// No run, or only text runs that are blank.
bool compartment_is_empty(const GdtCompartment& compartment);
// Lays out the frame of `text` with its first line's centre line starting at (x, y), turned by
// rotation (radians). Each line is 2 h high, boxes at least 2 h wide with the gap g on both sides
// of their content; h falls back to 0.18 and is capped at 1e12, g is |gap| clamped to
// [h/4, 2h] (h/2 when not finite). Blank compartments and lines left empty take no room.
GdtLayout layout_frame(std::string_view text, double x, double y, double rotation, double height, double gap,
                       TextMeasure measure);
// The symbol's drawing in the unit square, y up.
std::vector<GdtPrim> symbol_prims(GdtSymbol symbol);

}  // namespace brivok_doc::gdt
