// DSETTINGS: snap and grid spacing (the drawing's SNAPUNIT and GRIDUNIT), the polar angle and
// the grid's major line frequency.
#include <algorithm>

#include "engine/cmd/kit/command.hpp"
#include "engine/cmd/kit/variables.hpp"
#include "engine/session.hpp"
#include "engine/units.hpp"

namespace brivok_engine::cmd::settings {

namespace {

constexpr kit::Param kDsettingsParams[] = {
    kit::point("snapunit").must_be("a point above 0 in x and y"),
    kit::point("gridunit").must_be("a point of 0 or more in x and y"),
    kit::number("polarang").positive().described("degrees"),
    kit::integer("gridmajor", 0),
};

// {snapunit?, gridunit?, polarang? (degrees), gridmajor?} -> the drafting settings. Every value
// is read before any is set, so a refused one changes nothing; the major line frequency is
// brought within 1 to 100.
std::expected<kit::Answer, EngineError> run_dsettings(Session& session, const kit::Params& p) {
    auto snapunit = p.opt_point("snapunit");
    if (!snapunit) return std::unexpected(snapunit.error());
    if (*snapunit && ((*snapunit)->x <= 0 || (*snapunit)->y <= 0)) return std::unexpected(p.refuse("snapunit"));
    auto gridunit = p.opt_point("gridunit");
    if (!gridunit) return std::unexpected(gridunit.error());
    if (*gridunit && ((*gridunit)->x < 0 || (*gridunit)->y < 0)) return std::unexpected(p.refuse("gridunit"));
    auto polarang = p.opt_number("polarang");
    if (!polarang) return std::unexpected(polarang.error());
    auto major = p.opt_integer("gridmajor");
    if (!major) return std::unexpected(major.error());

    if (*snapunit) {
        if (auto r = kit::set_variable(session, "SNAPUNIT", **snapunit); !r) return std::unexpected(r.error());
    }
    if (*gridunit) {
        if (auto r = kit::set_variable(session, "GRIDUNIT", **gridunit); !r) return std::unexpected(r.error());
    }
    // One factor: degrees times pi first would overflow for a large finite angle.
    if (*polarang) session.settings().polarang = **polarang * units::kRadiansPerDegree;
    if (*major) session.settings().gridmajor = static_cast<std::uint32_t>(std::clamp<std::int64_t>(**major, 1, 100));
    session.touch();
    return kit::Answer::whole(session.drafting_settings());
}

}  // namespace

const kit::Register dsettings_commands{
    kit::Command("dsettings", "Drafting Settings...", {.undo = true})
        .menu({"Tools", "Drafting Settings..."})
        .aliases({"ds", "se"})
        .params("{snapunit?: [x,y], gridunit?: [x,y], polarang? (degrees), gridmajor?}")
        .schema(kDsettingsParams)
        .run(&run_dsettings),
};

}  // namespace brivok_engine::cmd::settings
