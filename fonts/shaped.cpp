#include "fonts/shaped.hpp"

namespace brivok_fonts {

Shaped Shaped::map(const std::function<Vec2(Vec2)>& f) const {
    Shaped out;
    out.advance = advance;
    out.strokes.reserve(strokes.size());
    for (const auto& s : strokes) {
        auto& d = out.strokes.emplace_back();
        d.reserve(s.size());
        for (Vec2 p : s) d.push_back(f(p));
    }
    out.outlines.reserve(outlines.size());
    for (const auto& o : outlines) {
        auto& contours = out.outlines.emplace_back();
        contours.reserve(o.size());
        for (const auto& c : o) {
            auto& d = contours.emplace_back();
            d.reserve(c.size());
            for (Vec2 p : c) d.push_back(f(p));
        }
    }
    out.glyphs.reserve(glyphs.size());
    for (const TextGlyph& g : glyphs) {
        TextGlyph m = g;
        m.origin = f(g.origin);
        m.x_axis = f(g.origin + g.x_axis) - m.origin;
        m.y_axis = f(g.origin + g.y_axis) - m.origin;
        out.glyphs.push_back(std::move(m));
    }
    return out;
}

}  // namespace brivok_fonts
