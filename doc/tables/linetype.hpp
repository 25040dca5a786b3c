// Linetype: a named dash pattern, optionally with texts or shapes drawn along it. DashElement:
// one element of the pattern. Linetypes and text styles refer to each other by name only.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace brivok_doc::tables {

struct DashElement {
    double length = 0.0;  // drawing units: > 0 a dash, < 0 a gap of |length|, 0 a dot
    // At most one of text and shape; the fields after them matter only for an element with one.
    std::optional<std::string> text;
    std::optional<std::string> style;      // text style of `text`; none: "Standard"
    std::optional<std::uint16_t> shape;    // shape number
    double scale = 1.0;
    double rotation = 0.0;                 // radians
    bool absolute = false;                 // rotation absolute, not relative to the line
    double xOffset = 0.0;                  // along the line
    double yOffset = 0.0;                  // across the line

    friend bool operator==(const DashElement&, const DashElement&) = default;
};

struct Linetype {
    std::string name;
    std::string description;
    std::vector<DashElement> elements;  // in drawing order; empty for a solid line

    // "Continuous", "Solid line", no elements.
    static Linetype continuous();
    // One plain element per length, in order.
    static Linetype simple(std::string name, std::string description, const std::vector<double>& lengths);

    // The length of one repeat: the sum of |length| over the elements (0 without elements).
    double pattern_length() const;

    friend bool operator==(const Linetype&, const Linetype&) = default;
};

}  // namespace brivok_doc::tables
