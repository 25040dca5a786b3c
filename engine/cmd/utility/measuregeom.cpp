// MEASUREGEOM: one entry for the distance, radius, angle and area measurements. It hands its
// call on as it is to the command of the chosen measurement and answers what that command
// answers, so it reads the call as given.
#include <string>

#include "base/ascii.hpp"
#include "doc/json.hpp"
#include "engine/cmd/utility/msg.hpp"
#include "engine/cmd/utility/utility.hpp"
#include "engine/session.hpp"

namespace brivok_engine::cmd::utility {

namespace {

// The row shows `mode` as required; without one the distance is measured. The other keys belong
// to the measurement's own command.
constexpr kit::Param kMeasuregeomParams[] = {kit::text("mode").defaulted()};

std::expected<kit::Answer, EngineError> run_measuregeom(Session& session, const kit::Params& p) {
    const auto word = p.opt_text("mode");
    if (!word) return std::unexpected(word.error());
    const std::string mode = brivok_base::ascii::lower(word->value_or("distance"));
    const char* id = mode == "d" || mode == "distance" ? "dist"
                     : mode == "ar" || mode == "area"  ? "area"
                     : mode == "r" || mode == "radius" ? "radius.measure"
                     : mode == "a" || mode == "angle"  ? "angle.measure"
                                                       : nullptr;
    if (id == nullptr) return std::unexpected(p.bad(msg::kMeasureMode));
    auto r = session.execute(id, p.whole());
    if (!r) return std::unexpected(r.error());
    return kit::Answer::value(std::move(*r));
}

}  // namespace

const kit::Register measuregeom_commands{
    kit::Command("measuregeom", "Measure Geometry", kRowDefaults)
        .params("{mode: distance|radius|angle|area, ...}")
        .schema(kMeasuregeomParams)
        .run(&run_measuregeom),
};

}  // namespace brivok_engine::cmd::utility
