// Linetype texts: the text elements of a complex linetype placed along a stroked path, once per
// element with text in every cycle of the pattern, turned with the path unless the element asks
// for an absolute angle, and offset by the element's offsets. Shapes are not drawn (only their
// dash length counts). The dashes themselves are cut by linetype::apply.
#pragma once

#include <span>
#include <vector>

#include "doc/drawing_fwd.hpp"
#include "fonts/shaped.hpp"
#include "geom/vec.hpp"

namespace brivok_doc::tables {
struct Linetype;
}

namespace brivok_render::linetype_text {

using brivok_geom::Vec2;

// The placed texts in entity coordinates, by cycle and within a cycle by element. Nothing for a
// path of fewer than two points, a linetype without non-blank texts, or a pattern that the solid
// rule leaves undashed; at most 10,000 texts.
std::vector<brivok_fonts::Shaped> texts(const brivok_doc::Drawing& drawing, std::span<const Vec2> path,
                                        const brivok_doc::tables::Linetype& linetype, double scale,
                                        double min_pattern);

}  // namespace brivok_render::linetype_text
