// The display list of a plotted sheet, built with chords fine enough for the scale it is
// plotted at: shared by the PDF sheets and the plotter's PNG output.
#pragma once

#include <functional>

#include "doc/drawing_fwd.hpp"
#include "geom/bounds.hpp"
#include "render/display_list.hpp"
#include "render/options.hpp"

namespace brivok_io::pdf::internal {

// Builds the space in plot mode with the chord tolerance `tolerance` gives for `scale`. With
// `refit` (the plot scale is fitted to what was drawn) the list is built again while that fit
// exceeds twice the scale its tolerance was set for: the drawing's extents, which set the first
// scale, also count what a plot leaves out (objects on a layer that does not plot), and curves
// cut for the smaller scale would show their chords on paper.
brivok_render::DisplayList build_fitted(const brivok_doc::Drawing& drawing, const brivok_doc::Space& space,
                                        brivok_render::RenderOptions options, double scale, bool refit,
                                        const brivok_geom::Bounds2& area,
                                        const std::function<double(double)>& tolerance);

}  // namespace brivok_io::pdf::internal
