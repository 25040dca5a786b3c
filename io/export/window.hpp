// ExportWindow: the part of model space a graphic export shows, in drawing units, given by the
// console's --window option or a caller; without one an export shows the drawing's extents.
#pragma once

#include "geom/bounds.hpp"

namespace brivok_io {

struct ExportWindow {
    double min_x = 0.0;
    double min_y = 0.0;
    double max_x = 0.0;
    double max_y = 0.0;

    brivok_geom::Bounds2 bounds() const { return brivok_geom::Bounds2::of({min_x, min_y}, {max_x, max_y}); }

    friend bool operator==(const ExportWindow&, const ExportWindow&) = default;
};

}  // namespace brivok_io
