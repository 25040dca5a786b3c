/*
 * Picks the store that inquiries read, formats their numbers, and turns typed lengths into chain
 * points. Areas and moments use the plain distance format except in feet-and-inches drawings.
 * length_input only computes a point; the caller appends it and then calls continue_from, so that
 * the session's last point follows the chain.
 */
#include "engine/cmd/inquiry/internal.hpp"

#include <cmath>

#include <fmt/format.h>

#include "doc/drawing.hpp"
#include "engine/cmd/kit/shown_units.hpp"
#include "engine/interactive.hpp"
#include "engine/params.hpp"
#include "engine/range.hpp"
#include "engine/session.hpp"
#include "engine/units.hpp"

namespace brivok_engine::cmd::inquiry::internal {

// Model space is returned by its own address, which lets callers recognise it by comparing
// pointers. They also have to test for null.
const brivok_doc::store::EntityStore* current_store(const DocState& doc) {
    const brivok_doc::Drawing& drawing = *doc.current;
    return doc.layout ? drawing.space(brivok_doc::Space::paper(*doc.layout)) : &drawing.model;
}

namespace {

// Engineering and architectural units: lengths in feet and inches.
bool feet_and_inches(int lunits) { return lunits == 3 || lunits == 4; }

}  // namespace

std::string fmt_d(const Session& session, double value) { return kit::shown_distance(session, value); }

std::string fmt_area(const Session& session, double value) {
    if (!feet_and_inches(kit::drawing_units(session).lunits)) return fmt_d(session, value);
    // The value is in square inches: 288 is also given as 288 / 144 = 2 square feet.
    return fmt::format("{} sq in ({} sq ft)", units::format_distance(value, 2, 2),
                       units::format_distance(value / 144.0, 2, 4));
}

std::string fmt_moment(const Session& session, double value) {
    if (!feet_and_inches(kit::drawing_units(session).lunits)) return fmt_d(session, value);
    return units::format_distance(value, 2, 4);
}

std::string fmt_dir(const Session& session, double radians) { return kit::shown_direction(session, radians); }

std::string fmt_heading(const Session& session, Vec2 a, Vec2 b) {
    // Coinciding points have no direction, so a plain zero angle is written without going through
    // fmt_dir.
    if (a.x == b.x && a.y == b.y) {
        const kit::DrawingUnits u = kit::drawing_units(session);
        return units::format_angle(0.0, u.aunits, u.auprec);
    }
    return fmt_dir(session, a.angle_to(b));
}

// An error refuses the text; an empty result means there is no point to add.
std::expected<std::optional<Vec2>, EngineError> length_input(const std::vector<Vec2>& points, const Input& in) {
    if (!in.is(Input::Kind::Text)) return std::optional<Vec2>{};
    const auto d = units::parse_distance(in.str());
    if (!d || !std::isfinite(*d)) return std::unexpected(EngineError::message("Requires a distance."));
    if (points.empty()) return std::optional<Vec2>{};
    const Vec2 last = points.back();
    Vec2 dir{1, 0};
    if (points.size() >= 2) {
        const Vec2 g = last - points[points.size() - 2];
        const double n = g.len();
        // Continues the last segment, or goes along +X when there is none or it is too short to
        // divide by. After (0,0) and (3,4), a length of 10 gives (3,4) + 10 * (0.6,0.8) = (9,12).
        dir = n > 1e-9 ? g / n : Vec2{0, 0};
        if (dir.x == 0 && dir.y == 0) dir = {1, 0};
    }
    const Vec2 q = last + *d * dir;
    if (!std::isfinite(q.x) || !std::isfinite(q.y)) return std::optional<Vec2>{};
    // A chain point no drawing holds would make totals that overflow and read 0.
    if (!range::within(q)) return std::unexpected(EngineError::message(std::string(range::msg::kPointBeyond)));
    return std::optional<Vec2>{q};
}

void continue_from(Session& session, const std::vector<Vec2>& chain) {
    if (!chain.empty()) session.set_last_point(chain.back());
}

}  // namespace brivok_engine::cmd::inquiry::internal
