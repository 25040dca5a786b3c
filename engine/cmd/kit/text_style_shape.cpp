#include "engine/cmd/kit/text_style_shape.hpp"

#include <cmath>

#include "doc/drawing.hpp"
#include "doc/entity/text.hpp"
#include "engine/session.hpp"

namespace brivok_engine::cmd::kit {

void take_style_shape(const Session& session, brivok_doc::entity::Text& t) {
    auto doc = session.doc();
    if (!doc) return;
    const auto* ts = (*doc)->text_style(t.style);
    if (ts == nullptr) return;
    if (std::isfinite(ts->widthFactor) && ts->widthFactor > 0) t.widthFactor = ts->widthFactor;
    if (std::isfinite(ts->oblique)) t.oblique = ts->oblique;
    // Mirroring too: other programs draw a text by its own flags.
    t.backwards = ts->backwards;
    t.upsideDown = ts->upsideDown;
}

}  // namespace brivok_engine::cmd::kit
