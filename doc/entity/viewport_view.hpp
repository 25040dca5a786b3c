// Where a layout viewport puts model space on its sheet: a model point p lands at
// centre + scale × R × (p − viewCenter), scale = height / viewHeight (paper units per model unit)
// and R the view twist, a counter-clockwise turn. Drawing, snapping, picking and the commands that
// carry things between the sheet and model space all map through here; an untwisted view maps
// with exactly the arithmetic it always had.
#pragma once

#include "geom/bounds.hpp"
#include "geom/mat.hpp"
#include "geom/vec.hpp"

namespace brivok_doc::entity {

struct Viewport;

// A view twist as a turn of directions; a twist of 0 or one that is not finite turns nothing.
class ViewTurn {
public:
    ViewTurn() = default;
    explicit ViewTurn(double twist);

    bool none() const { return none_; }
    // A model-space direction as it lies on the sheet, and back; lengths are kept.
    brivok_geom::Vec2 to_sheet(brivok_geom::Vec2 v) const {
        return none_ ? v : brivok_geom::Vec2{cs_.x * v.x - cs_.y * v.y, cs_.y * v.x + cs_.x * v.y};
    }
    brivok_geom::Vec2 to_model(brivok_geom::Vec2 v) const {
        return none_ ? v : brivok_geom::Vec2{cs_.x * v.x + cs_.y * v.y, cs_.x * v.y - cs_.y * v.x};
    }
    // The half size of the box around a box of this half size once turned.
    brivok_geom::Vec2 turned_half(brivok_geom::Vec2 half) const;
    // The box, in the turned axes, around a model box turned; empty stays empty.
    brivok_geom::Bounds2 sheet_box(const brivok_geom::Bounds2& model_box) const;

private:
    brivok_geom::Vec2 cs_{1.0, 0.0};  // cosine, sine
    bool none_ = true;
};

// The mapping of one viewport. Nothing is checked: a height or view height of 0 gives a scale
// that is not finite, and callers test what they rely on.
class ViewportView {
public:
    explicit ViewportView(const Viewport& vp);

    double scale() const { return scale_; }
    const ViewTurn& turn() const { return turn_; }
    brivok_geom::Vec2 to_paper(brivok_geom::Vec2 model) const;
    brivok_geom::Vec2 to_model(brivok_geom::Vec2 paper) const;
    brivok_geom::Mat3 model_to_paper() const;
    // The model box shown through a paper box of this centre and half size: the box around its
    // corners taken into model space, widened on every side by `widen` times its larger half size
    // when it is not empty.
    brivok_geom::Bounds2 model_box(brivok_geom::Vec2 paper_centre, brivok_geom::Vec2 paper_half,
                                   double widen = 0.0) const;

private:
    brivok_geom::Vec2 centre_;
    brivok_geom::Vec2 view_centre_;
    double scale_ = 1.0;
    ViewTurn turn_;
};

// Sets the viewport to the paper box with opposite corners a and b (in either order), keeping its
// scale and twist and the model where it lay on the sheet: a resized viewport shows more or less
// of the model, not the model zoomed or slid. False, changing nothing, for a box of width or
// height 1e-9 or less.
bool reframe_viewport(Viewport& vp, brivok_geom::Vec2 a, brivok_geom::Vec2 b);

}  // namespace brivok_doc::entity
