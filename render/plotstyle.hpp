// Styler: a plot style table prepared for one build. It answers, per primitive, the style's pen
// (end, join and fill), its colour and lineweight, and its linetype override. Colour-dependent
// tables pick the style by the ink's ACI colour (the nearest one for a true colour); named
// tables by the entity's plot style, resolved once per entity by named_index.
#pragma once

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "color/color.hpp"
#include "render/display_list.hpp"

namespace brivok_render {

class Styler {
public:
    // What the styler keeps of one plot style: all it needs per primitive, in flat form.
    struct Style {
        std::optional<brivok_color::Rgb> color;
        bool grayscale = false;
        std::uint8_t screening = 100;
        std::optional<std::uint16_t> lineweight;  // hundredths of a millimetre
        pen::Pen pen;
    };

    // A styler over styles already prepared: named, or colour-dependent (style n − 1 for ACI n).
    Styler(bool named, std::vector<Style> styles) : named_(named), styles_(std::move(styles)) {}

    bool named() const { return named_; }
    const std::vector<Style>& styles() const { return styles_; }

    // The style that applies to an ink and a named index, or none.
    const Style* style_for(const Ink& ink, std::optional<std::size_t> named_index) const;
    // The style's pen; the zero pen when no style applies.
    pen::Pen pen(const Ink& ink, std::optional<std::size_t> named_index) const;
    // The ink and width after the style: lineweight (when the switch is on), colour, grayscale
    // and screening. Unchanged when no style applies.
    std::pair<Ink, float> apply(const Ink& ink, std::optional<std::size_t> named_index, float width,
                                bool lineweights) const;

private:
    bool named_ = false;
    std::vector<Style> styles_;
};

}  // namespace brivok_render
