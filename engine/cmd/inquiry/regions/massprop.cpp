// MASSPROP: area, perimeter, box, centroid, moments, radii of gyration and principal axes of
// regions.
#include <cmath>
#include <memory>

#include <fmt/format.h>

#include "doc/drawing.hpp"
#include "doc/json.hpp"
#include "engine/cmd/inquiry/internal.hpp"
#include "engine/cmd/inquiry/regions/regions.hpp"
#include "engine/cmd/kit/answers.hpp"
#include "engine/cmd/kit/command.hpp"
#include "engine/cmd/kit/json_answer.hpp"
#include "engine/cmd/kit/json_values.hpp"
#include "engine/cmd/kit/select_phase.hpp"
#include "engine/session.hpp"
#include "engine/units.hpp"

namespace brivok_engine::cmd::inquiry::regions {

namespace {

using brivok_geom::Vec2;

std::string block(const Session& s, const brivok_doc::entity::region::RegionProps& p, Vec2 k, double i1, double i2,
                  double c, double sn) {
    const auto d = [&s](double v) { return internal::fmt_d(s, v); };
    const auto mo = [&s](double v) { return internal::fmt_moment(s, v); };
    const auto u = [](double v) { return units::format_distance(v, 2, 4); };
    const std::string pad(22, ' ');
    return fmt::format(
        "----------------   REGIONS   ----------------\n"
        "Area:                    {}\n"
        "Perimeter:               {}\n"
        "Bounding box:         X: {}  --  {}\n"
        "{}Y: {}  --  {}\n"
        "Centroid:             X: {}\n"
        "{}Y: {}\n"
        "Moments of inertia:   X: {}\n"
        "{}Y: {}\n"
        "Product of inertia:  XY: {}\n"
        "Radii of gyration:    X: {}\n"
        "{}Y: {}\n"
        "Principal moments and X-Y directions about centroid:\n"
        "{}I: {} along [{} {}]\n"
        "{}J: {} along [{} {}]",
        internal::fmt_area(s, p.area), d(p.perimeter), d(p.bounds.min.x), d(p.bounds.max.x), pad, d(p.bounds.min.y),
        d(p.bounds.max.y), d(p.centroid.x), pad, d(p.centroid.y), mo(p.originMoments[0]), pad, mo(p.originMoments[1]),
        mo(p.originProduct), d(k.x), pad, d(k.y), pad, mo(i1), u(c), u(sn), pad, mo(i2), u(-sn), u(c));
}

constexpr kit::Param kMasspropParams[] = {kit::handles()};

// The records hold points and numbers made as JSON values (kit/answers.hpp), so the answer is
// built as one.
std::expected<kit::Answer, EngineError> run_massprop(Session& session, const kit::Params& params) {
    auto hs = params.handles();
    if (!hs) return std::unexpected(hs.error());
    auto doc = session.doc();
    if (!doc) return std::unexpected(EngineError::no_document());
    const auto list = regions(**doc, *hs);
    if (list.empty()) return std::unexpected(EngineError::message("Select one or more regions."));
    Json records = Json::array();
    std::string message;
    for (const Found& f : list) {
        const auto p = f.region.props();
        Vec2 k{0, 0};
        if (p.area > 0) k = {std::sqrt(std::abs(p.originMoments[0] / p.area)), std::sqrt(std::abs(p.originMoments[1] / p.area))};
        const double ixc = p.centroidMoments[0];
        const double iyc = p.centroidMoments[1];
        const double ixyc = p.centroidProduct;
        const double m = (ixc + iyc) / 2;
        const double dd = (ixc - iyc) / 2;
        double r = std::sqrt(dd * dd + ixyc * ixyc);
        // Equal moments (a circle, a square) leave every direction principal: the axes, not
        // whatever direction the rounding points to.
        const bool any_direction = r <= 1e-9 * std::fabs(m);
        if (any_direction) r = 0;
        const double theta = any_direction ? 0.0 : 0.5 * std::atan2(-2 * ixyc, ixc - iyc);
        const double c = std::cos(theta);
        const double sn = std::sin(theta);
        const double across = 0.0 - sn;  // +0 for the axes, not -0
        records.push_back(Json{
            {"handle", f.handle.hex()},
            {"area", kit::number(p.area)},
            {"perimeter", kit::number(p.perimeter)},
            {"boundingBox", {kit::point(p.bounds.min), kit::point(p.bounds.max)}},
            {"centroid", kit::point(p.centroid)},
            {"momentsOfInertia", {kit::number(p.originMoments[0]), kit::number(p.originMoments[1])}},
            {"productOfInertia", kit::number(p.originProduct)},
            {"radiiOfGyration", kit::point(k)},
            {"principalMoments", {kit::number(m - r), kit::number(m + r)}},
            {"principalDirections", {kit::point({c, sn}), kit::point({across, c})}},
        });
        if (!message.empty()) message += '\n';
        message += block(session, p, k, m - r, m + r, c, sn);
    }
    return kit::answer_of(Json{{"message", std::move(message)}, {"regions", std::move(records)}});
}

MachineResult massprop_machine(Session&) { return std::make_unique<kit::SelectRun>("massprop", "MASSPROP"); }

}  // namespace

const kit::Register massprop_commands{
    kit::Command("massprop", "Region/Mass Properties", {.enabled = &has_doc})
        .menu({"Tools", "Inquiry", "Region/Mass Properties"})
        .params("{handles?} (regions) \xE2\x86\x92 properties of each")
        .machine(&massprop_machine)
        .schema(kMasspropParams)
        .run(&run_massprop),
};

}  // namespace brivok_engine::cmd::inquiry::regions
