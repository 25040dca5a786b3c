#include "render/context.hpp"

#include <algorithm>
#include <cmath>

namespace brivok_render {

// fmax: a NaN determinant gives the floor.
double Ctx::scale() const { return std::fmax(std::sqrt(std::fabs(transform.det())), 1e-12); }

Ink ink(Color entity, Color layer, Color block) {
    const Color deciding = entity.kind() == Color::Kind::ByLayer   ? layer
                           : entity.kind() == Color::Kind::ByBlock ? block
                                                                   : entity;
    Ink out;
    switch (deciding.kind()) {
        case Color::Kind::ByLayer:
        case Color::Kind::ByBlock:
            out.contrast = true;
            out.aci = 7;
            break;
        case Color::Kind::Index:
            out.aci = deciding.aci();
            out.contrast = deciding.aci() == 7;
            break;
        case Color::Kind::True: break;
    }
    const brivok_color::Rgb rgb = entity.resolve(layer, block);
    out.r = rgb.r;
    out.g = rgb.g;
    out.b = rgb.b;
    return out;
}

}  // namespace brivok_render
