// RenderOptions: the switches and tolerances of one build, read by the builder and by every
// entity drawing step.
#pragma once

#include <memory>

namespace brivok_doc::plotstyle {
struct PlotStyleTable;
}

namespace brivok_render {

struct RenderOptions {
    double chord_tolerance = 0.001;   // largest deviation of tessellated curves, list units
    double min_pattern_length = 0.0;  // shortest linetype pattern still dashed, list units
    double point_reference = 0.0;     // what a relative PDSIZE is a percentage of; ≤ 0: computed
    std::shared_ptr<const brivok_doc::plotstyle::PlotStyleTable> plot_style_table;  // none: page setup's
    bool text = true;                 // texts are drawn
    bool fill = true;                 // solids, wide polylines, hatches, masks and text are filled
    bool lineweights = false;         // widths reach the list; off makes every width 0
    bool curves = false;              // solid circles and elliptical arcs are noted (DisplayList::curves)
    double paper_scale = 1.0;         // what a layout's paper is enlarged by on the page (a fitted plot):
                                      // viewport content strokes its plot-style pens to paper widths there
    unsigned threads = 0;             // the most threads building model space uses; 0: one per core

    // The values of the PNG and SVG exports and of the MCP render tool.
    static RenderOptions standard() { return {}; }
};

}  // namespace brivok_render
