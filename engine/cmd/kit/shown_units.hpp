// Figures written in the active drawing's units, for the reports of the inquiry and measuring
// commands: distances in LUNITS and LUPREC, angles in AUNITS and AUPREC.
#pragma once

#include <string>

namespace brivok_engine {
class Session;
}

namespace brivok_engine::cmd::kit {

// The unit formats and precisions of the active drawing; a variable that is missing or gives no
// integer (and every one without a document) takes its default: decimal with 4 places, decimal
// degrees with none.
struct DrawingUnits {
    int lunits = 2;
    int luprec = 4;
    int aunits = 0;
    int auprec = 0;
};
DrawingUnits drawing_units(const Session& session);

// A distance in the drawing's linear format.
std::string shown_distance(const Session& session, double value);
// A direction (radians, counter-clockwise from +X) as the drawing reads a typed angle back: from
// ANGBASE in the ANGDIR sense, a surveyor's bearing as it names itself.
std::string shown_direction(const Session& session, double radians);

}  // namespace brivok_engine::cmd::kit
