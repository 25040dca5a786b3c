// The rasteriser's two ways of painting lines and points, for tests that hold the fast one to
// the reference. Private to brivok_render and its tests.
#pragma once

#include <optional>

#include "render/raster.hpp"

namespace brivok_render::raster::internal {

enum class Lines : std::uint8_t {
    // Lines and points by their exact distance to each pixel centre, written straight into the
    // image: round caps and joins fall out of it, and a million short segments paint in a
    // fraction of a second.
    Coverage,
    // The same without the wide-vector kernels that Coverage uses where the processor has them:
    // the same bytes.
    CoveragePortable,
    // Lines stroked and points filled by Cairo, as the reference.
    Cairo,
};

// Painted in bands of `band_rows` rows (0: the usual height for the width).
std::optional<Image> render_with(const DisplayList& list, const View& view, const RasterOptions& options, Lines lines,
                                 std::uint32_t band_rows = 0);

}  // namespace brivok_render::raster::internal
