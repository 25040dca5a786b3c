// DIMRADIUS and DIMDIAMETER (of a circle or an arc's whole circle, or of a centre and a point on
// the circle) and DIMORDINATE (the x or y of a feature point, with a leader).
#include <cmath>
#include <memory>

#include "doc/drawing.hpp"
#include "doc/entity/entity.hpp"
#include "engine/cmd/dim/annotate.hpp"
#include "engine/cmd/dim/msg.hpp"
#include "engine/session.hpp"

namespace brivok_engine::cmd::annotate {

namespace {

namespace ent = brivok_doc::entity;
using brivok_geom::kPi;
using DTag = ent::DimKind::Tag;

// The radius or diameter dimension through the point p on the circle about c.
ent::EntityKind radial_dim(const Session& session, bool diameter, Vec2 c, Vec2 p) {
    if (diameter) return dim(session, ent::DimKind::of(DTag::Diameter), c * 2.0 - p, {}, {}, p, {}, {});
    return dim(session, ent::DimKind::of(DTag::Radius), c, {}, {}, p, {}, {});
}

// Text placed inside the circle stays where it was put.
void text_at(ent::EntityKind& k, Vec2 at) {
    auto* d = k.get_if<ent::EntityKind::Type::Dimension>();
    d->textMid = at.to3();
    d->userTextPos = true;
}

// Up the x axis when the leader runs more vertically than horizontally.
bool automatic_x_type(Vec2 feature, Vec2 leader) {
    return std::fabs(leader.y - feature.y) > std::fabs(leader.x - feature.x);
}

ent::EntityKind ordinate(const Session& session, bool x_type, Vec2 feature, Vec2 leader) {
    return dim(session, ent::DimKind::ordinate(x_type), {}, feature, leader, {}, {}, {});
}

constexpr kit::Param kRadialParams[] = {
    kit::handles(),
    kit::point("at"),
    kit::point("center"),
    kit::point("point"),
};

std::expected<kit::Answer, EngineError> radial(Session& session, const kit::Params& params, bool diameter) {
    auto center = params.opt_point("center");
    if (!center) return std::unexpected(center.error());
    auto point = params.opt_point("point");
    if (!point) return std::unexpected(point.error());
    Vec2 c, p;
    std::optional<Vec2> at;
    std::optional<Handle> source;
    if (*center && *point) {
        c = **center;
        p = **point;
    } else {
        auto handles = params.handles();
        if (!handles) return std::unexpected(handles.error());
        if (handles->empty()) return std::unexpected(params.bad(msg::kCircleHandleRequired));
        auto circle = circle_of(session, handles->front());
        if (!circle) return std::unexpected(params.bad(msg::kNotCircleOrArc));
        source = handles->front();
        auto location = params.opt_point("at");
        if (!location) return std::unexpected(location.error());
        at = *location;
        c = circle->first;
        const Vec2 dir = at ? *at - c : Vec2::from_angle(kPi / 4);
        p = c + dir.normalized() * circle->second;
    }
    if (c.dist(p) <= 1e-12) return std::unexpected(params.bad(msg::kPointDiffers));
    ent::EntityKind k = radial_dim(session, diameter, c, p);
    if (at && at->dist(c) < c.dist(p)) text_at(k, *at);
    return added_dim(session, std::move(k), source);
}

class RadialM final : public Interactive {
public:
    explicit RadialM(bool diameter) : diameter_(diameter) {}

    std::string name() const override { return diameter_ ? "DIMDIAMETER" : "DIMRADIUS"; }

    Prompt prompt(const Session&) const override {
        if (auto p = text_.prompt()) return *p;
        const Accept point{.point = true, .enter = true};
        if (!circle_) return Prompt(std::string(msg::kSelectArcOrCircle), point);
        Prompt p = Prompt(std::string(msg::kDimLineLocation), point).kw({"Mtext", "Text", "Angle"});
        p.base = circle_->first;
        return p;
    }

    StepResult input(Session& session, const Input& in) override {
        if (text_.answer(session, in)) return Step::Continue;
        if (in.is(Input::Kind::Enter)) return Step::Cancel;
        if (!circle_) {
            if (!in.is(Input::Kind::Point)) return Step::Continue;
            auto h = pick_at(session, in.where());
            circle_ = h ? circle_of(session, *h) : std::nullopt;
            if (!circle_) session.echo(std::string(msg::kNotCircleOrArcSelected));
            return Step::Continue;
        }
        if (in.is(Input::Kind::Keyword)) {
            text_.keyword(in.str());
            return Step::Continue;
        }
        if (!in.is(Input::Kind::Point)) return Step::Continue;
        // The centre gives the dimension no direction: a radius of 0, which the JSON face refuses.
        if (at_centre(in.where())) {
            session.echo(std::string(msg::kLocationAtCentre));
            return Step::Continue;
        }
        return finish(session, kind(session, in.where()));
    }

    void preview(const Session& session, Vec2 cursor, std::vector<ent::EntityKind>& out) const override {
        if (circle_ && !at_centre(cursor)) out.push_back(kind(session, cursor));
    }

private:
    bool at_centre(Vec2 at) const { return at.dist(circle_->first) <= 1e-12 * (1.0 + circle_->second); }

    // The dimension for a location: the point of the circle towards it, the text kept at the
    // location when that lies inside the circle.
    ent::EntityKind kind(const Session& session, Vec2 at) const {
        const auto [c, r] = *circle_;
        ent::EntityKind k = radial_dim(session, diameter_, c, c + (at - c).normalized() * r);
        text_.apply(k);
        if (r > at.dist(c)) text_at(k, at);
        return k;
    }

    std::optional<std::pair<Vec2, double>> circle_;
    DimText text_;
    bool diameter_;
};

class OrdinateM final : public Interactive {
public:
    std::string name() const override { return "DIMORDINATE"; }

    Prompt prompt(const Session&) const override {
        if (auto p = text_.prompt()) return *p;
        const Accept point{.point = true, .enter = true};
        if (!feature_) return Prompt(std::string(msg::kFeatureLocation), point);
        Prompt p(std::string(msg::kLeaderEndpoint), point);
        p.base = feature_;
        if (datum_ == Datum::Automatic) return std::move(p).kw({"Xdatum", "Ydatum", "Mtext", "Text", "Angle"});
        return std::move(p).kw({"Mtext", "Text", "Angle"});
    }

    StepResult input(Session& session, const Input& in) override {
        if (text_.answer(session, in)) return Step::Continue;
        if (in.is(Input::Kind::Enter)) return Step::Cancel;
        if (!feature_) {
            if (in.is(Input::Kind::Point)) feature_ = in.where();
            return Step::Continue;
        }
        if (in.is(Input::Kind::Keyword)) {
            if (in.str() == "Xdatum") {
                datum_ = Datum::X;
            } else if (in.str() == "Ydatum") {
                datum_ = Datum::Y;
            } else {
                text_.keyword(in.str());
            }
            return Step::Continue;
        }
        if (!in.is(Input::Kind::Point)) return Step::Continue;
        return finish(session, kind(session, in.where()));
    }

    void preview(const Session& session, Vec2 cursor, std::vector<ent::EntityKind>& out) const override {
        if (feature_) out.push_back(kind(session, cursor));
    }

private:
    enum class Datum : std::uint8_t { Automatic, X, Y };

    ent::EntityKind kind(const Session& session, Vec2 leader) const {
        const bool x_type = datum_ == Datum::Automatic ? automatic_x_type(*feature_, leader) : datum_ == Datum::X;
        ent::EntityKind k = ordinate(session, x_type, *feature_, leader);
        text_.apply(k);
        return k;
    }

    std::optional<Vec2> feature_;
    DimText text_;
    Datum datum_ = Datum::Automatic;
};

std::expected<kit::Answer, EngineError> run_dimradius(Session& session, const kit::Params& p) {
    return radial(session, p, false);
}

std::expected<kit::Answer, EngineError> run_dimdiameter(Session& session, const kit::Params& p) {
    return radial(session, p, true);
}

constexpr kit::Param kOrdinateParams[] = {
    kit::point("feature").required(),
    kit::point("leader").required(),
    kit::boolean("xtype"),
};

std::expected<kit::Answer, EngineError> run_dimordinate(Session& session, const kit::Params& p) {
    auto feature = p.point("feature");
    if (!feature) return std::unexpected(feature.error());
    auto leader = p.point("leader");
    if (!leader) return std::unexpected(leader.error());
    auto x = p.opt_boolean("xtype");
    if (!x) return std::unexpected(x.error());
    const bool x_type = x->value_or(automatic_x_type(*feature, *leader));
    return added_dim(session, ordinate(session, x_type, *feature, *leader));
}

MachineResult radius_machine(Session&) { return std::make_unique<RadialM>(false); }
MachineResult diameter_machine(Session&) { return std::make_unique<RadialM>(true); }
MachineResult ordinate_machine(Session&) { return std::make_unique<OrdinateM>(); }

}  // namespace

const kit::Register radial_commands{
    kit::Command("dimradius", "Radius", kRowDefaults)
        .menu({"Dimension", "Radius"})
        .aliases({"dra", "dimrad"})
        .params("{handle, at?} | {center, point}")
        .schema(kRadialParams)
        .machine(&radius_machine)
        .run(&run_dimradius),
    kit::Command("dimdiameter", "Diameter", kRowDefaults)
        .menu({"Dimension", "Diameter"})
        .aliases({"ddi", "dimdia"})
        .params("{handle, at?} | {center, point}")
        .schema(kRadialParams)
        .machine(&diameter_machine)
        .run(&run_dimdiameter),
    kit::Command("dimordinate", "Ordinate", kRowDefaults)
        .menu({"Dimension", "Ordinate"})
        .aliases({"dor", "dimord"})
        .params("{feature, leader, xtype?: bool}")
        .schema(kOrdinateParams)
        .machine(&ordinate_machine)
        .run(&run_dimordinate),
};

}  // namespace brivok_engine::cmd::annotate
