// GRIP.ROTATE, GRIP.SCALE and GRIP.MIRROR (and GRIP.MOVE's move form): one transform of the
// targets about a base point given directly or as a grip.
#include <cmath>

#include "doc/entity/entity.hpp"
#include "engine/cmd/grip/grip.hpp"
#include "engine/cmd/grip/msg.hpp"
#include "engine/cmd/kit/command.hpp"
#include "engine/cmd/kit/curves.hpp"
#include "engine/cmd/kit/transform.hpp"
#include "engine/grips/grips.hpp"
#include "engine/session.hpp"

namespace brivok_engine::cmd::gripcmds {

using brivok_geom::Mat3;

namespace {

// Converts the `angle` parameter, given in degrees, to the radians that rotate_about takes: 90
// becomes about 1.5708. An angle measured from `to` is not multiplied by this.
constexpr double kDegToRad = 0.017453292519943295;

// The check reads a row's `base | baseHandle+index` as `base` alone, required, and `angle
// (degrees) | to` as `angle` alone: the entries of the other forms are unlisted, and those the
// row shows required where another form leaves them out.
constexpr kit::Param kGripRotateParams[] = {
    kit::handles(),
    kit::point("base").unlisted(),
    kit::object_handle("baseHandle").unlisted(),
    kit::integer("index").described("grip number").must_be("a whole number, 0 or more").unlisted(),
    kit::number("angle").described("degrees").unlisted(),
    kit::point("to").unlisted(),
    kit::boolean("copy"),
};
// `factor` and `to` are alternatives, so the schema requires neither; run_grip_scale picks one and
// does the range checks.
constexpr kit::Param kGripScaleParams[] = {
    kit::handles(),
    kit::point("base").unlisted(),
    kit::object_handle("baseHandle").unlisted(),
    kit::integer("index").described("grip number").must_be("a whole number, 0 or more").unlisted(),
    kit::number("factor").unlisted(),
    kit::point("to").unlisted(),
    kit::boolean("copy"),
};
// `to` is required here because a mirror has no numeric form to replace it, so run_grip_mirror
// reads it with p.point instead of to_point.
constexpr kit::Param kGripMirrorParams[] = {
    kit::handles(),
    kit::point("base").unlisted(),
    kit::object_handle("baseHandle").unlisted(),
    kit::integer("index").described("grip number").must_be("a whole number, 0 or more").unlisted(),
    kit::point("to").required(),
    kit::boolean("copy"),
};

// What rotate, scale and mirror all settle first: the entities to transform and the fixed point,
// resolved before any angle, factor or second point is read.
struct About {
    std::vector<Handle> targets;
    Vec2 base;
};

std::expected<About, EngineError> about(const Session& session, const kit::Params& p) {
    auto t = p.handles();
    if (!t) return std::unexpected(t.error());
    // base_point may fall back to the first target, so the targets are read before it and moved
    // into the result only after it returns.
    auto base = base_point(session, p, *t);
    if (!base) return std::unexpected(base.error());
    return About{std::move(*t), *base};
}

// The `to` point, refused as required when missing: in these rows it is one of two forms.
std::expected<Vec2, EngineError> to_point(const kit::Params& p) {
    auto to = p.opt_point("to");
    if (!to) return std::unexpected(to.error());
    // Two layers: the outer result fails on a malformed value, while an empty optional inside
    // means the parameter was left out.
    if (!*to) return std::unexpected(p.missing("to"));
    return **to;
}

std::expected<bool, EngineError> copy_of(const kit::Params& p) {
    auto copy = p.opt_boolean("copy");
    if (!copy) return std::unexpected(copy.error());
    return copy->value_or(false);
}

}  // namespace

// An explicit `base` wins, and then `baseHandle` and `index` are not read. Otherwise the point is
// a grip of `baseHandle` or, failing that, of the first target. For a line from (1,0) to (2,0),
// index 0 gives (1,0).
std::expected<Vec2, EngineError> base_point(const Session& session, const kit::Params& p,
                                            std::span<const Handle> targets) {
    auto base = p.opt_point("base");
    if (!base) return std::unexpected(base.error());
    if (*base) return **base;
    auto given = p.opt_object_handle("baseHandle");
    if (!given) return std::unexpected(given.error());
    std::optional<Handle> h = *given;
    // The order of the targets matters here: `index` is counted on the first one.
    if (!h && !targets.empty()) h = targets.front();
    if (!h) return std::unexpected(p.bad(msg::kBaseRequired));
    auto index = p.opt_integer("index");
    if (!index) return std::unexpected(index.error());
    if (!*index) return std::unexpected(p.missing("index"));
    // A negative index gets the same refusal as an absent one. Testing it before the unsigned cast
    // below keeps -1 from turning into a huge number and being reported as no such grip.
    if (**index < 0) return std::unexpected(p.missing("index"));
    auto e = curves::entity(session, *h);
    if (!e) return std::unexpected(e.error());
    const auto grips = e->kind.grips();
    // A line has grips 0 to 2, so index 3 is refused here.
    if (static_cast<std::uint64_t>(**index) >= grips.size()) return std::unexpected(p.bad(msg::kNoSuchGrip));
    return grips[static_cast<std::size_t>(**index)];
}

// Shared last step: the answer lists the handles that transform_entities returns, which for a copy
// are the new entities and not the sources.
std::expected<kit::Answer, EngineError> apply(Session& session, std::span<const Handle> targets, const Mat3& matrix,
                                              bool copy) {
    auto written = kit::transform_entities(session, targets, matrix, copy);
    if (!written) return std::unexpected(written.error());
    return kit::Answer::added(*written);
}

namespace {

// `angle` takes precedence, and `to` is read only without it. Targets and base come first, so
// their errors are reported ahead of a bad angle.
std::expected<kit::Answer, EngineError> run_grip_rotate(Session& session, const kit::Params& p) {
    auto a = about(session, p);
    if (!a) return std::unexpected(a.error());
    double angle = 0.0;
    auto degrees = p.opt_number("angle");
    if (!degrees) return std::unexpected(degrees.error());
    if (*degrees) {
        angle = **degrees * kDegToRad;
    } else {
        auto to = to_point(p);
        if (!to) return std::unexpected(to.error());
        // The direction from base to `to` is the turn itself, measured from the positive x axis.
        // Base (0,2) with `to` (0,0) points straight down, a turn of 270 degrees that takes (0,1)
        // to (-1,2).
        angle = (*to - a->base).angle();
    }
    auto copy = copy_of(p);
    if (!copy) return std::unexpected(copy.error());
    return apply(session, a->targets, Mat3::rotate_about(a->base, angle), *copy);
}

std::expected<kit::Answer, EngineError> run_grip_scale(Session& session, const kit::Params& p) {
    auto a = about(session, p);
    if (!a) return std::unexpected(a.error());
    double factor = 0.0;
    auto f = p.opt_number("factor");
    if (!f) return std::unexpected(f.error());
    if (*f) {
        // Written as a negated comparison so that NaN is refused along with zero and negative
        // factors.
        if (!(**f > 0.0)) return std::unexpected(p.bad(msg::kFactorPositive));
        factor = **f;
    } else {
        auto to = to_point(p);
        if (!to) return std::unexpected(to.error());
        // The distance in drawing units is used as the factor, not a ratio to the entity's size: a
        // point 2 units from the base doubles, one 0.5 away halves.
        factor = a->base.dist(*to);
        // Coincident points give 0 and are refused; the finite check catches a distance that
        // overflows.
        if (!(factor > 1e-9) || !std::isfinite(factor)) return std::unexpected(p.bad(msg::kScaleZero));
    }
    auto copy = copy_of(p);
    if (!copy) return std::unexpected(copy.error());
    return apply(session, a->targets, Mat3::scale_about(a->base, factor), *copy);
}

std::expected<kit::Answer, EngineError> run_grip_mirror(Session& session, const kit::Params& p) {
    auto a = about(session, p);
    if (!a) return std::unexpected(a.error());
    auto to = p.point("to");
    if (!to) return std::unexpected(to.error());
    // The mirror line runs through the base and `to`. No matrix comes back when they coincide, as
    // there is no direction. With (0,0) and (0,1), x = -2 goes to x = 2.
    const auto m = grips::mode_matrix(grips::GripMode::Mirror, a->base, *to);
    if (!m) return std::unexpected(p.bad(msg::kMirrorPoints));
    // Read before apply, so a malformed `copy` is refused while the drawing is still unchanged.
    auto copy = copy_of(p);
    if (!copy) return std::unexpected(copy.error());
    return apply(session, a->targets, *m, *copy);
}

}  // namespace

// Each row pairs a usage text with a separate schema, so a parameter added or renamed has to
// change in both, and in the run function that reads it by name.
const kit::Register transform_commands{
    kit::Command("grip.rotate", "Grip Rotate", kRowDefaults)
        .params("{handles?, base | baseHandle+index, angle (degrees) | to, copy?}")
        .schema(kGripRotateParams)
        .run(&run_grip_rotate),
    kit::Command("grip.scale", "Grip Scale", kRowDefaults)
        .params("{handles?, base | baseHandle+index, factor | to, copy?}")
        .schema(kGripScaleParams)
        .run(&run_grip_scale),
    kit::Command("grip.mirror", "Grip Mirror", kRowDefaults)
        .params("{handles?, base | baseHandle+index, to (second mirror point), copy?}")
        .schema(kGripMirrorParams)
        .run(&run_grip_mirror),
};

}  // namespace brivok_engine::cmd::gripcmds
