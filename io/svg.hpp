// SVG export: a space of a drawing as one SVG picture, framed by an export window or by the
// drawing's extents with a small margin. Every line is a hairline of the same width and every
// point a small dot; colours are the drawing's own, with black for the contrast colour.
//
// The picture is compact: one group gives every stroke its width, caps and joins; consecutive
// lines of one colour are the sub-paths of one path, in relative steps of the output precision;
// circles are circle elements, and elliptical arcs, polyline bulges included, are arc steps.
#pragma once

#include <optional>
#include <string>

#include "doc/drawing_fwd.hpp"
#include "io/export/window.hpp"
#include "render/display_list.hpp"

namespace brivok_io::svg {

// The SVG text of the space. Numbers carry the decimals the picture's size needs (six at most)
// and no trailing zeros, and are always finite: coordinates that would not be are left out (a
// polyline is split around them).
// What the picture leaves out goes to `notes` when given.
std::string export_window(const brivok_doc::Drawing& drawing, const brivok_doc::Space& space,
                          const std::optional<ExportWindow>& window,
                          brivok_render::PictureNotes* notes = nullptr);

}  // namespace brivok_io::svg
