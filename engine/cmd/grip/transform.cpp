// GRIP.ROTATE, GRIP.SCALE and GRIP.MIRROR (and GRIP.MOVE's move form): one transform of the
// targets about a base point given directly or as a grip.
#include <cmath>

#include "doc/entity/entity.hpp"
#include "doc/json.hpp"
#include "engine/cmd/grip/grip.hpp"
#include "engine/cmd/grip/msg.hpp"
#include "engine/cmd/kit/answers.hpp"
#include "engine/cmd/kit/curves.hpp"
#include "engine/cmd/kit/transform.hpp"
#include "engine/grips/grips.hpp"
#include "engine/params.hpp"
#include "engine/session.hpp"

namespace brivok_engine::cmd::gripcmds {

using brivok_geom::Mat3;

namespace {

constexpr double kDegToRad = 0.017453292519943295;

// The finite JSON number under the key (integer or real), else none: a number written as text
// does not count.
std::optional<double> json_number(const Json& params, std::string_view key) {
    const Json* v = member(params, key);
    if (v == nullptr || !v->is_number()) return std::nullopt;
    const double x = v->get<double>();
    if (!std::isfinite(x)) return std::nullopt;
    return x;
}

struct About {
    std::vector<Handle> targets;
    Vec2 base;
};

std::expected<About, EngineError> about(const Session& session, std::string_view id, const Json& params) {
    auto t = targets(session, params);
    if (!t) return std::unexpected(t.error());
    auto base = base_point(session, id, params, *t);
    if (!base) return std::unexpected(base.error());
    return About{std::move(*t), *base};
}

}  // namespace

std::expected<Vec2, EngineError> base_point(const Session& session, std::string_view id, const Json& params,
                                            std::span<const Handle> targets) {
    if (auto base = point_param(params, "base")) return *base;
    std::optional<Handle> h = curves::handle_param(params, "baseHandle");
    if (!h && !targets.empty()) h = targets.front();
    if (!h) return std::unexpected(bad(id, msg::kBaseRequired));
    const auto index = u64_param(params, "index");
    if (!index) return std::unexpected(bad(id, msg::kIndexRequired));
    auto e = curves::entity(session, *h);
    if (!e) return std::unexpected(e.error());
    const auto grips = e->kind.grips();
    if (*index >= grips.size()) return std::unexpected(bad(id, msg::kNoSuchGrip));
    return grips[*index];
}

std::expected<Json, EngineError> apply(Session& session, std::span<const Handle> targets, const Mat3& matrix,
                                       bool copy) {
    auto written = kit::transform_entities(session, targets, matrix, copy);
    if (!written) return std::unexpected(written.error());
    return kit::added_all(*written);
}

std::expected<Json, EngineError> run_grip_rotate(Session& session, const Json& params) {
    constexpr std::string_view id = "grip.rotate";
    auto a = about(session, id, params);
    if (!a) return std::unexpected(a.error());
    double angle = 0.0;
    if (auto degrees = json_number(params, "angle")) {
        angle = *degrees * kDegToRad;
    } else {
        auto to = point_req(id, params, "to");
        if (!to) return std::unexpected(to.error());
        angle = (*to - a->base).angle();
    }
    return apply(session, a->targets, Mat3::rotate_about(a->base, angle), bool_or(params, "copy", false));
}

std::expected<Json, EngineError> run_grip_scale(Session& session, const Json& params) {
    constexpr std::string_view id = "grip.scale";
    auto a = about(session, id, params);
    if (!a) return std::unexpected(a.error());
    double factor = 0.0;
    if (auto f = json_number(params, "factor")) {
        if (!(*f > 0.0)) return std::unexpected(bad(id, msg::kFactorPositive));
        factor = *f;
    } else {
        auto to = point_req(id, params, "to");
        if (!to) return std::unexpected(to.error());
        factor = a->base.dist(*to);
        if (!(factor > 1e-9) || !std::isfinite(factor)) return std::unexpected(bad(id, msg::kScaleZero));
    }
    return apply(session, a->targets, Mat3::scale_about(a->base, factor), bool_or(params, "copy", false));
}

std::expected<Json, EngineError> run_grip_mirror(Session& session, const Json& params) {
    constexpr std::string_view id = "grip.mirror";
    auto a = about(session, id, params);
    if (!a) return std::unexpected(a.error());
    auto to = point_req(id, params, "to");
    if (!to) return std::unexpected(to.error());
    const auto m = grips::mode_matrix(grips::GripMode::Mirror, a->base, *to);
    if (!m) return std::unexpected(bad(id, msg::kMirrorPoints));
    return apply(session, a->targets, *m, bool_or(params, "copy", false));
}

}  // namespace brivok_engine::cmd::gripcmds
