// DIMLINEAR (also DIM) and DIMALIGNED: the JSON faces and the machine both share.
#include <cmath>
#include <memory>

#include <fmt/format.h>

#include "doc/drawing.hpp"
#include "doc/entity/entity.hpp"
#include "doc/json.hpp"
#include "engine/cmd/dim/annotate.hpp"
#include "engine/cmd/dim/commands.hpp"
#include "engine/cmd/dim/msg.hpp"
#include "engine/cmd/kit/curves.hpp"
#include "engine/cmd/kit/msg.hpp"
#include "engine/params.hpp"
#include "engine/session.hpp"
#include "render/dim/dimension.hpp"

namespace brivok_engine::cmd::annotate {

namespace {

namespace ent = brivok_doc::entity;
using brivok_geom::kPi;
using DTag = ent::DimKind::Tag;

constexpr std::string_view kLinearId = "dimlinear";
constexpr std::string_view kAlignedId = "dimaligned";

// Vertical when the location lies beside the two points in x and between them in y; every other
// location, the box of the points and the measured segment included, measures horizontally.
double horizontal_or_vertical(Vec2 p1, Vec2 p2, Vec2 at) {
    const bool between_y = std::min(p1.y, p2.y) <= at.y && at.y <= std::max(p1.y, p2.y);
    const bool beside_x = at.x < std::min(p1.x, p2.x) || at.x > std::max(p1.x, p2.x);
    return between_y && beside_x ? kPi / 2.0 : 0.0;
}

// The text the dimension shows with its named style (the default style when the drawing has
// none of that name) at scale 1, its own overrides left aside.
std::string shown_text(const Session& session, Handle h) {
    auto doc = session.doc();
    if (!doc) return {};
    const auto e = (*doc)->entity(h);
    const auto* d = e ? e->kind.get_if<ent::EntityKind::Type::Dimension>() : nullptr;
    if (d == nullptr) return {};
    const auto* named = (*doc)->dim_style(d->style);
    const brivok_doc::tables::DimStyle style = named != nullptr ? *named : brivok_doc::tables::DimStyle();
    ent::Dimension plain = *d;
    plain.overrides = {};
    const auto g =
        brivok_render::dim::dimension_geometry_with(plain, style, 1.0, brivok_render::dim_text(**doc, style));
    return g.plain_text;
}

class LinearM final : public Interactive {
public:
    explicit LinearM(bool aligned) : aligned_(aligned) {}

    std::string name() const override { return aligned_ ? "DIMALIGNED" : "DIMLINEAR"; }

    Prompt prompt(const Session&) const override {
        if (asking_rotation_) return Prompt(std::string(msg::kDimLineAngle), Accept{.number = true, .enter = true});
        if (auto p = text_.prompt()) return *p;
        const Accept point{.point = true, .enter = true};
        if (object_mode_) return Prompt(std::string(msg::kSelectObjectToDim), point);
        if (points_.empty()) {
            return Prompt(std::string(msg::kFirstExtOrigin), point).with_default(std::string(msg::kSelectObjectDefault));
        }
        if (points_.size() == 1) {
            Prompt p(std::string(msg::kSecondExtOrigin), point);
            p.base = points_.front();
            return p;
        }
        Prompt p = Prompt(std::string(msg::kDimLineLocation), point);
        if (aligned_ || rotation_) return std::move(p).kw({"Mtext", "Text", "Angle"});
        return std::move(p).kw({"Mtext", "Text", "Angle", "Horizontal", "Vertical", "Rotated"});
    }

    StepResult input(Session& session, const Input& in) override {
        if (asking_rotation_) {
            if (in.is(Input::Kind::Text)) {
                auto a = session.angle_settings().direction(in.str());
                if (!a) {
                    session.echo(std::string(kit::msg::kValidAngle));
                    return Step::Continue;
                }
                rotation_ = *a;
            }
            asking_rotation_ = false;
            return Step::Continue;
        }
        if (text_.answer(session, in)) return Step::Continue;
        if (object_mode_) {
            if (!in.is(Input::Kind::Point)) return Step::Continue;
            auto h = pick_at(session, in.where());
            if (!h) {
                session.echo(std::string(kit::msg::kInvalidSelection));
                return Step::Continue;
            }
            auto ext = object_extent(session, *h);
            if (!ext) {
                session.echo(std::string(msg::kCannotDimension));
                return Step::Continue;
            }
            points_ = {ext->first, ext->second};
            object_mode_ = false;
            return Step::Continue;
        }
        switch (in.kind()) {
            case Input::Kind::Enter:
                if (points_.empty()) {
                    object_mode_ = true;
                    return Step::Continue;
                }
                return Step::Cancel;
            case Input::Kind::Point:
                if (points_.size() < 2) {
                    points_.push_back(in.where());
                    return Step::Continue;
                }
                return place(session, in.where());
            case Input::Kind::Keyword:
                if (in.str() == "Rotated") {
                    asking_rotation_ = true;
                } else if (in.str() == "Horizontal") {
                    rotation_ = 0.0;
                } else if (in.str() == "Vertical") {
                    rotation_ = kPi / 2.0;
                } else {
                    text_.keyword(in.str());
                }
                return Step::Continue;
            default: return Step::Continue;
        }
    }

    void preview(const Session& session, Vec2 cursor, std::vector<ent::EntityKind>& out) const override {
        if (points_.size() == 2) {
            out.push_back(build(session, cursor));
        } else if (points_.size() == 1) {
            out.push_back(ent::Line{points_.front().to3(), cursor.to3()});
        }
    }

private:
    ent::EntityKind build(const Session& session, Vec2 at) const {
        const ent::DimKind kind =
            aligned_ ? ent::DimKind::of(DTag::Aligned)
                     : ent::DimKind::linear(rotation_.value_or(horizontal_or_vertical(points_[0], points_[1], at)));
        ent::EntityKind k = dim(session, kind, at, points_[0], points_[1], {}, {}, {});
        text_.apply(k);
        return k;
    }

    StepResult place(Session& session, Vec2 at) {
        auto h = add_dim(session, build(session, at));
        if (!h) return std::unexpected(h.error());
        session.echo(std::string(msg::kDimensionText) + shown_text(session, *h));
        return Step::Done;
    }

    std::optional<double> rotation_;
    std::vector<Vec2> points_;
    DimText text_;
    bool aligned_;
    bool object_mode_ = false;
    bool asking_rotation_ = false;
};

}  // namespace

std::expected<Json, EngineError> run_linear(Session& session, const Json& params) {
    Vec2 p1, p2;
    if (auto object = curves::handle_param(params, "object")) {
        auto ext = object_extent(session, *object);
        if (!ext) return std::unexpected(bad(kLinearId, msg::kObjectNotMeasurable));
        std::tie(p1, p2) = *ext;
    } else {
        auto a = point_req(kLinearId, params, "p1");
        if (!a) return std::unexpected(a.error());
        auto b = point_req(kLinearId, params, "p2");
        if (!b) return std::unexpected(b.error());
        p1 = *a;
        p2 = *b;
    }
    auto at = point_req(kLinearId, params, "at");
    if (!at) return std::unexpected(at.error());
    const Json* rotation = member(params, "rotation");
    const double r = rotation != nullptr && rotation->is_number() ? rotation->get<double>() * (kPi / 180.0)
                                                                   : horizontal_or_vertical(p1, p2, *at);
    return add_dim_answer(session, dim(session, ent::DimKind::linear(r), *at, p1, p2, {}, {},
                                      str_param(params, "text").value_or("")));
}

std::expected<Json, EngineError> run_aligned(Session& session, const Json& params) {
    auto p1 = point_req(kAlignedId, params, "p1");
    if (!p1) return std::unexpected(p1.error());
    auto p2 = point_req(kAlignedId, params, "p2");
    if (!p2) return std::unexpected(p2.error());
    auto at = point_req(kAlignedId, params, "at");
    if (!at) return std::unexpected(at.error());
    return add_dim_answer(session, dim(session, ent::DimKind::of(DTag::Aligned), *at, *p1, *p2, {}, {},
                                      str_param(params, "text").value_or("")));
}

MachineResult linear_machine(Session&) { return std::make_unique<LinearM>(false); }
MachineResult aligned_machine(Session&) { return std::make_unique<LinearM>(true); }

}  // namespace brivok_engine::cmd::annotate
