// Paper: the built-in paper sizes by name, and the Sheet that a layout's paper space is laid out
// on (the paper's size and printable area in paper units: millimetres in a metric drawing,
// inches in an imperial one).
#pragma once

#include <array>
#include <optional>
#include <span>
#include <string_view>

#include "doc/drawing_fwd.hpp"
#include "geom/bounds.hpp"
#include "geom/vec.hpp"

namespace brivok_doc::tables {
struct PageSetup;
}

namespace brivok_render {

using brivok_geom::Bounds2;
using brivok_geom::Vec2;

// One row of the built-in paper table, always listed portrait (width the short side).
struct PaperSize {
    std::string_view name;                      // canonical name, as page setups store it
    std::span<const std::string_view> aliases;  // other names the lookup accepts
    double width_mm = 0.0;
    double height_mm = 0.0;
    bool inches = false;                        // defined in inches (sizes are inches × 25.4)
};

// The paper of a layout in paper units, with the paper's lower-left corner at (0, 0).
struct Sheet {
    Bounds2 printable;  // the printable area
    Vec2 size;          // width across and height, orientation applied
    double unit = 1.0;  // millimetres per paper unit

    // The sheet of a page of the given size and margins (millimetres; margins left, bottom,
    // right, top, not turned with the orientation). A size that is not positive and finite falls
    // back to 215.9 × 279.4 mm, one above 100000 mm is cut to it; a negative or non-finite
    // margin counts as 0; margins that leave no room make the whole paper printable; a unit that
    // is not positive and finite counts as 1.
    static Sheet from_paper(double width_mm, double height_mm, const std::array<double, 4>& margins_mm,
                            bool landscape, double unit);
    // The same from a page setup's widthMm, heightMm, marginsMm and landscape.
    static Sheet from_page(const brivok_doc::tables::PageSetup& page, double unit);

    friend bool operator==(const Sheet&, const Sheet&) = default;
};

namespace paper {

// The 25 rows in lookup order.
std::span<const PaperSize> paper_sizes();

// The row whose name or alias has the same key as the given name (white space, "-" and "_"
// removed, ASCII letters lower-cased); none for an empty key or no match.
const PaperSize* paper_size(std::string_view name);

// Millimetres per paper unit: 1 when the header variable MEASUREMENT reads as the integer 1,
// otherwise 25.4.
double paper_unit_mm(const brivok_doc::Drawing& drawing);

// The page setup a new sheet of the drawing starts with: the default one, on A4 paper when the
// drawing is metric.
brivok_doc::tables::PageSetup default_page(const brivok_doc::Drawing& drawing);

// The sheet of a layout, found by its exact name, else ignoring ASCII case; none without such a
// layout.
std::optional<Sheet> sheet(const brivok_doc::Drawing& drawing, std::string_view layout);

}  // namespace paper
}  // namespace brivok_render
