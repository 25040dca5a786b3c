#include "engine/cmd/kit/shown_units.hpp"

#include <string_view>

#include "doc/drawing.hpp"
#include "engine/session.hpp"
#include "engine/units.hpp"

namespace brivok_engine::cmd::kit {

namespace {

int units_header_int(const brivok_doc::Drawing& drawing, std::string_view name, int fallback) {
    const auto* v = drawing.header.get(name);
    if (v == nullptr) return fallback;
    const auto n = v->as_i64();
    if (!n || *n < -1000 || *n > 1000) return fallback;
    return static_cast<int>(*n);
}

}  // namespace

DrawingUnits drawing_units(const Session& session) {
    DrawingUnits u;
    auto doc = session.doc();
    if (!doc) return u;
    const brivok_doc::Drawing& d = **doc;
    u.lunits = units_header_int(d, "LUNITS", u.lunits);
    u.luprec = units_header_int(d, "LUPREC", u.luprec);
    u.aunits = units_header_int(d, "AUNITS", u.aunits);
    u.auprec = units_header_int(d, "AUPREC", u.auprec);
    return u;
}

std::string shown_distance(const Session& session, double value) {
    const DrawingUnits u = drawing_units(session);
    return units::format_distance(value, u.lunits, u.luprec);
}

std::string shown_direction(const Session& session, double radians) {
    const DrawingUnits u = drawing_units(session);
    AngleSettings angles = session.angle_settings();
    angles.aunits = u.aunits;
    return angles.shown_direction(radians, u.auprec);
}

}  // namespace brivok_engine::cmd::kit
