// The drawing commands' system variables (CIRCLERAD, POLYSIDES, DONUTID and DONUTOD, REVCLOUD's
// arc lengths and WIPEOUTFRAME): the variable table passes their values as JSON, which is why
// this file reads it.
#include <optional>

#include "doc/drawing.hpp"
#include "doc/json.hpp"
#include "engine/cmd/draw/draw.hpp"
#include "engine/command.hpp"
#include "engine/session.hpp"
#include "engine/sysvar.hpp"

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

}  // namespace brivok_engine::cmd::draw
