// AnnoScale: an annotation scale, as many paper units to as many drawing units.
#pragma once

#include <string>

#include "geom/json_sink.hpp"

namespace brivok_doc {

struct AnnoScale {
    std::string name;
    double paperUnits = 1.0;
    double drawingUnits = 1.0;

    // drawingUnits / paperUnits; 1 when either unit is not a finite number greater than zero, or
    // the quotient is not.
    double factor() const;

    friend bool operator==(const AnnoScale&, const AnnoScale&) = default;
};

// JSON: {"name":..,"paperUnits":..,"drawingUnits":..}.
void serialize(brivok_geom::json::Sink& s, const AnnoScale& scale);

}  // namespace brivok_doc
