// The drawing commands' system variables (CIRCLERAD, POLYSIDES, DONUTID and DONUTOD, REVCLOUD's
// arc lengths and WIPEOUTFRAME): the variable table passes their values as JSON, which is why
// this file reads it.
#include <optional>

#include "doc/drawing.hpp"
#include "doc/json.hpp"
#include "engine/cmd/draw/circle.hpp"
#include "engine/cmd/draw/draw.hpp"
#include "engine/command.hpp"
#include "engine/session.hpp"
#include "engine/sysvar.hpp"
#include "engine/units.hpp"

namespace brivok_engine::cmd::draw {

namespace {

double header_distance(const Session& session, std::string_view name, double fallback) {
    auto doc = session.doc();
    if (!doc) return fallback;
    return (*doc)->header.f64(name, fallback);
}

}  // namespace

namespace {

std::expected<void, EngineError> set_diameter(Session& session, std::string_view name, const Json& value) {
    auto d = sysvars::read_real(value);
    if (!d || !(*d >= 0)) return std::unexpected(bad("setvar", brivok_engine::msg::invalid_value(name, "a distance of 0 or more")));
    auto drawing = session.doc_mut();
    if (!drawing) return std::unexpected(drawing.error());
    (*drawing)->header.set_f64(name, *d);
    return {};
}

std::optional<Json> get_diameter(const Session& session, std::string_view name, double fallback) {
    if (!session.doc()) return std::nullopt;
    return Json(header_distance(session, name, fallback));
}

}  // namespace

// DONUTID and DONUTOD read 0.5 and 1 in a drawing that has none yet, as the donut's defaults;
// each takes a distance of 0 or more.
std::vector<sysvars::TableVar> donut_variables() {
    sysvars::TableVar id, od;
    id.name = "DONUTID";
    id.get = [](const Session& s) { return get_diameter(s, "DONUTID", kDonutInside); };
    id.set = [](Session& s, const Json& v) { return set_diameter(s, "DONUTID", v); };
    od.name = "DONUTOD";
    od.get = [](const Session& s) { return get_diameter(s, "DONUTOD", kDonutOutside); };
    od.set = [](Session& s, const Json& v) { return set_diameter(s, "DONUTOD", v); };
    return {id, od};
}

// CIRCLERAD reads 0 in a drawing that has no circle radius yet, so both faces of the variable
// agree with CIRCLE's default; it takes a distance of 0 or more.
sysvars::TableVar circlerad_variable() {
    sysvars::TableVar rad;
    rad.name = "CIRCLERAD";
    rad.get = [](const Session& session) -> std::optional<Json> {
        if (!session.doc()) return std::nullopt;
        return Json(last_radius(session));
    };
    rad.set = [](Session& session, const Json& value) -> std::expected<void, EngineError> {
        std::optional<double> r;
        if (value.is_number()) {
            r = value.get<double>();
        } else if (value.is_string()) {
            if (auto d = units::parse_distance(value.get_ref<const std::string&>())) r = *d;
        }
        if (!r || !std::isfinite(*r) || *r < 0) {
            return std::unexpected(bad("setvar", brivok_engine::msg::invalid_value("CIRCLERAD", "a distance of 0 or more")));
        }
        auto drawing = session.doc_mut();
        if (!drawing) return std::unexpected(drawing.error());
        (*drawing)->header.set_f64("CIRCLERAD", *r);
        return {};
    };
    return rad;
}

// POLYSIDES reads 4 in a drawing that has none yet, as the polygon's default; it takes a whole
// number from 3 to 1024.
sysvars::TableVar polysides_variable() {
    sysvars::TableVar v;
    v.name = "POLYSIDES";
    v.get = [](const Session& session) -> std::optional<Json> {
        if (!session.doc()) return std::nullopt;
        return Json(stored_sides(session));
    };
    v.set = [](Session& session, const Json& value) -> std::expected<void, EngineError> {
        auto n = sysvars::read_unsigned(value, kPolygonMaxSides);
        if (!n || *n < kPolygonMinSides) return std::unexpected(bad("setvar", brivok_engine::msg::invalid_value("POLYSIDES", brivok_engine::msg::whole_numbers(kPolygonMinSides, kPolygonMaxSides))));
        return store_sides(session, static_cast<std::int64_t>(*n));
    };
    return v;
}

}  // namespace brivok_engine::cmd::draw

namespace brivok_engine::cmd::draw2 {

// WIPEOUTFRAME reads 1 (frames drawn) in a drawing that has none yet; it takes 0, 1 or 2, or the
// mode names the command takes.
sysvars::TableVar wipeoutframe_variable() {
    sysvars::TableVar v;
    v.name = "WIPEOUTFRAME";
    v.get = [](const Session& session) -> std::optional<Json> {
        auto doc = session.doc();
        if (!doc) return std::nullopt;
        return Json((*doc)->header.i64("WIPEOUTFRAME", 1));
    };
    v.set = [](Session& session, const Json& value) -> std::expected<void, EngineError> {
        std::optional<std::int64_t> mode;
        if (value.is_string()) {
            mode = frame_mode(value.get_ref<const std::string&>());
        } else if (auto n = sysvars::read_unsigned(value, 2)) {
            mode = static_cast<std::int64_t>(*n);
        }
        if (!mode) return std::unexpected(bad("setvar", brivok_engine::msg::invalid_value("WIPEOUTFRAME", "0, 1 or 2 for off, on or display")));
        auto drawing = session.doc_mut();
        if (!drawing) return std::unexpected(drawing.error());
        (*drawing)->header.set_i64("WIPEOUTFRAME", *mode);
        return {};
    };
    return v;
}


// REVCLOUDARCLEN reads the cloud's default arc length in a drawing that has none yet (0.5, or 15
// in a metric drawing); it takes a positive distance.
sysvars::TableVar revcloud_variable() {
    sysvars::TableVar v;
    v.name = "REVCLOUDARCLEN";
    v.get = [](const Session& session) -> std::optional<Json> {
        if (!session.doc()) return std::nullopt;
        return Json(default_arc_length(session));
    };
    v.set = [](Session& session, const Json& value) -> std::expected<void, EngineError> {
        auto d = sysvars::read_real(value);
        if (!d || !(*d > 0)) return std::unexpected(bad("setvar", brivok_engine::msg::invalid_value("REVCLOUDARCLEN", "a distance above 0")));
        auto drawing = session.doc_mut();
        if (!drawing) return std::unexpected(drawing.error());
        (*drawing)->header.set_f64("REVCLOUDARCLEN", *d);
        return {};
    };
    return v;
}

}  // namespace brivok_engine::cmd::draw2
