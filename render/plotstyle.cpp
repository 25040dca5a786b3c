#include "render/plotstyle.hpp"

#include <algorithm>
#include <cmath>

#include "color/palette.hpp"

namespace brivok_render {

const Styler::Style* Styler::style_for(const Ink& ink, std::optional<std::size_t> named_index) const {
    std::size_t pos = 0;
    if (named_) {
        if (!named_index) return nullptr;
        pos = *named_index;
    } else {
        const std::uint8_t aci = ink.aci != 0 ? ink.aci : brivok_color::nearest_aci({ink.r, ink.g, ink.b});
        pos = static_cast<std::size_t>(aci) - 1;
    }
    return pos < styles_.size() ? &styles_[pos] : nullptr;
}

pen::Pen Styler::pen(const Ink& ink, std::optional<std::size_t> named_index) const {
    const Style* s = style_for(ink, named_index);
    return s ? s->pen : pen::Pen{};
}

std::pair<Ink, float> Styler::apply(const Ink& ink, std::optional<std::size_t> named_index, float width,
                                    bool lineweights) const {
    const Style* s = style_for(ink, named_index);
    if (!s) return {ink, width};
    if (lineweights && s->lineweight) width = static_cast<float>(std::min<std::uint16_t>(*s->lineweight, 211) / 100.0);
    if (!s->color && !s->grayscale && s->screening >= 100) return {ink, width};

    brivok_color::Rgb c = s->color ? *s->color : ink.contrast ? brivok_color::Rgb{0, 0, 0} : brivok_color::Rgb{ink.r, ink.g, ink.b};
    if (s->grayscale) {
        const double lum = std::min((0.2126 * c.r + 0.7152 * c.g + 0.0722 * c.b) / 255.0, 1.0) * 255.0;
        const auto grey = static_cast<std::uint8_t>(std::clamp(std::round(lum), 0.0, 255.0));  // halves away from zero
        c = {grey, grey, grey};
    }
    const int screen = std::min<int>(s->screening, 100);
    auto screened = [screen](std::uint8_t v) { return static_cast<std::uint8_t>(255 - (255 - v) * screen / 100); };
    Ink out;
    out.contrast = false;
    out.r = screened(c.r);
    out.g = screened(c.g);
    out.b = screened(c.b);
    out.aci = ink.aci;
    return {out, width};
}

}  // namespace brivok_render
