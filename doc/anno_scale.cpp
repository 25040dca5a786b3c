#include "doc/anno_scale.hpp"

#include <cmath>

namespace brivok_doc {

double AnnoScale::factor() const {
    auto usable = [](double v) { return std::isfinite(v) && v > 0.0; };
    if (!usable(paperUnits) || !usable(drawingUnits)) return 1.0;
    const double f = drawingUnits / paperUnits;
    return usable(f) ? f : 1.0;
}

void serialize(brivok_geom::json::Sink& s, const AnnoScale& scale) {
    s.begin_object();
    s.member("name", scale.name);
    s.member("paperUnits", scale.paperUnits);
    s.member("drawingUnits", scale.drawingUnits);
    s.end_object();
}

}  // namespace brivok_doc
