// XLINE: construction lines, infinite both ways, through two points, horizontal, vertical, at an
// angle (absolute or from a picked line), bisecting an angle, or parallel to a picked line at a
// distance or through a point. The typed face stays in its construction and adds a line for
// every further point until Enter.
#include <cmath>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "doc/drawing.hpp"
#include "doc/entity/entity.hpp"
#include "engine/cmd/draw/draw.hpp"
#include "engine/cmd/draw/msg.hpp"
#include "engine/cmd/kit/answers.hpp"
#include "engine/cmd/kit/curves.hpp"
#include "engine/cmd/kit/msg.hpp"
#include "engine/cmd/kit/object_edit.hpp"
#include "engine/command.hpp"
#include "engine/interactive.hpp"
#include "engine/range.hpp"
#include "engine/session.hpp"
#include "engine/units.hpp"

namespace brivok_engine::cmd::draw2 {

namespace {

namespace ent = brivok_doc::entity;
namespace msg = draw::msg;
using Type = ent::EntityKind::Type;
using kit::message;


ent::EntityKind xline(Vec2 base, Vec2 dir) { return ent::EntityKind::of<Type::XLine>({base.to3(), dir.to3()}); }

// The line parallel to (o, f) moved along its left normal by `distance`, to the side of `side`
// (a point on the line counts as the left side; a negative distance crosses over).
Vec2 offset_base(Vec2 o, Vec2 f, double distance, Vec2 side) {
    const double s = (side.y - o.y) * f.x - (side.x - o.x) * f.y;
    const double v = s >= 0 ? distance : -distance;
    return {o.x - v * f.y, o.y + v * f.x};
}

}  // namespace

std::expected<Handle, EngineError> add_xline(Session& session, Vec2 base, Vec2 dir) {
    const Vec2 d = dir.normalized();
    if (d == Vec2{} || !std::isfinite(base.x) || !std::isfinite(base.y)) {
        return std::unexpected(message(msg::kInvalidDirection));
    }
    return session.add_entity(xline(base, d));
}

std::optional<Vec2> bisect_dir(Vec2 vertex, Vec2 start, Vec2 end) {
    const Vec2 a = (start - vertex).normalized(), b = (end - vertex).normalized();
    if (a == Vec2{} || b == Vec2{}) return std::nullopt;
    if ((a + b).len() < 1e-12) return Vec2{-a.y, a.x};
    return (a + b).normalized();
}

std::expected<std::pair<Vec2, Vec2>, EngineError> linear_of(const Session& session, Handle handle,
                                                            std::optional<Vec2> pick) {
    auto e = curves::entity(session, handle);
    if (!e) return std::unexpected(e.error());
    const ent::EntityKind& kind = e->kind;
    if (const auto* l = kind.get_if<Type::Line>()) {
        const Vec2 a = l->a.xy(), b = l->b.xy();
        return std::pair{a, (b - a).normalized()};
    }
    if (kind.type() == Type::Ray || kind.type() == Type::XLine) {
        const auto* r = kind.as<ent::RayLine>();
        return std::pair{r->base.xy(), r->dir.xy().normalized()};
    }
    if (const auto* p = kind.get_if<Type::LwPolyline>()) {
        const auto segments = p->polyline().segments();
        const brivok_geom::Segment* chosen = segments.empty() ? nullptr : &segments.front();
        if (pick && chosen != nullptr) {
            double best = chosen->closest(*pick).dist(*pick);
            for (const auto& s : segments) {
                const double d = s.closest(*pick).dist(*pick);
                if (d < best) {
                    best = d;
                    chosen = &s;
                }
            }
        }
        if (chosen != nullptr) {
            if (const auto* line = chosen->as_line()) return std::pair{line->a, (line->b - line->a).normalized()};
        }
    }
    return std::unexpected(message(msg::kSelectLineObject));
}

namespace {

// The row's forms end before the offset ones, where the schema check reads no keys.
constexpr kit::Param kXlineParams[] = {
    kit::point("base"),           kit::point("through"),          kit::number("angle"),
    kit::boolean("hor"),          kit::boolean("ver").unlisted(), kit::point("vertex"),
    kit::point("start"),          kit::point("end"),              kit::value("handle").described("handle").unlisted(),
    kit::number("distance").unlisted(), kit::point("side").unlisted(),
};

// {vertex, start, end} | {handle, through} | {handle, distance, side} | {base, through} |
// {base, hor|ver: true} | {base, angle} -> {"handle"}
std::expected<kit::Answer, EngineError> run_xline(Session& session, const kit::Params& p) {
    std::optional<Vec2> pts[5];
    constexpr std::string_view kPointKeys[] = {"vertex", "start", "end", "base", "through"};
    for (std::size_t i = 0; i < 5; ++i) {
        auto v = p.opt_point(kPointKeys[i]);
        if (!v) return std::unexpected(v.error());
        pts[i] = *v;
    }
    const auto& [vertex, start, end, b, through] = pts;
    auto handle = p.opt_object_handle("handle");
    if (!handle) return std::unexpected(handle.error());
    Vec2 base, dir;
    if (vertex && start && end) {
        auto d = bisect_dir(*vertex, *start, *end);
        if (!d) return std::unexpected(p.bad(msg::kDegenerateAngle));
        base = *vertex;
        dir = *d;
    } else if (*handle) {
        auto line = linear_of(session, **handle, std::nullopt);
        if (!line) return std::unexpected(line.error());
        const auto [o, f] = *line;
        if (through) {
            base = *through;
        } else {
            auto distance = p.opt_number("distance");
            if (!distance) return std::unexpected(distance.error());
            if (!*distance) return std::unexpected(p.missing("distance"));
            if (!(std::fabs(**distance) <= range::kMaxCoordinate)) {
                return std::unexpected(p.bad(range::msg::size_beyond("distance")));
            }
            auto side = p.opt_point("side");
            if (!side) return std::unexpected(side.error());
            if (!*side) return std::unexpected(p.missing("side"));
            base = offset_base(o, f, **distance, **side);
        }
        dir = f;
    } else {
        if (!b && !through) return std::unexpected(p.bad(msg::kBaseRequired));
        base = b ? *b : *through;
        auto hor = p.opt_boolean("hor");
        if (!hor) return std::unexpected(hor.error());
        auto ver = p.opt_boolean("ver");
        if (!ver) return std::unexpected(ver.error());
        if (hor->value_or(false)) {
            dir = {1, 0};
        } else if (ver->value_or(false)) {
            dir = {0, 1};
        } else if (b && through) {
            dir = *through - *b;
        } else {
            auto angle = p.opt_number("angle");
            if (!angle) return std::unexpected(angle.error());
            if (!*angle) return std::unexpected(p.missing("angle"));
            dir = Vec2::from_angle(**angle * units::kRadiansPerDegree);
        }
        if (dir.len() < 1e-12) return std::unexpected(p.bad(msg::kThroughEqualsBase));
    }
    auto h = add_xline(session, base, dir);
    if (!h) return std::unexpected(h.error());
    if (*handle && !(vertex && start && end)) {
        if (auto moved = kit::beside_source(session, **handle, {&*h, 1}); !moved) {
            return std::unexpected(moved.error());
        }
    }
    return kit::Answer::added(*h);
}

}  // namespace

namespace {

// OFFSETDIST as the default of the offset distance: 1 unless it reads as a finite number.
double offsetdist(const Session& session) {
    auto d = session.doc();
    return d ? (*d)->header.f64("OFFSETDIST", 1.0) : 1.0;
}

class XlineM2 final : public Interactive {
public:
    std::string name() const override { return "XLINE"; }
    Prompt prompt(const Session& session) const override;
    StepResult input(Session& session, const Input& in) override;
    void preview(const Session& session, Vec2 cursor, std::vector<ent::EntityKind>& out) const override;

private:
    enum Mode { Start, Fixed, AngleEntry, PickReference, FromReference, Bisect, Distance, PickOffset, Place };

    StepResult step(Session& session, const Input& in);
    std::optional<Vec2> place_base(Vec2 p) const;
    std::expected<std::pair<Vec2, Vec2>, EngineError> picked_line(const Session& session, Vec2 p) const;

    std::optional<Vec2> first_;
    std::optional<double> distance_;
    std::optional<std::pair<Vec2, Vec2>> reference_;
    Mode mode_ = Start;
    double angle_ = 0.0;
    std::vector<Vec2> bisect_;
};

Prompt XlineM2::prompt(const Session& session) const {
    const auto ask = [](std::string text, Accept accept) {
        Prompt p(std::move(text), accept);
        p.style = PromptStyle::Or;
        return p;
    };
    constexpr Accept kPoint{.point = true, .enter = true};
    constexpr Accept kNumber{.number = true, .enter = true};
    switch (mode_) {
        case Start: {
            if (first_) {
                Prompt p = ask("Specify through point", kPoint);
                p.base = first_;
                return p;
            }
            return ask("Specify a point", kPoint).kw({"Hor", "Ver", "Ang", "Bisect", "Offset"});
        }
        case Fixed: return ask("Specify through point", kPoint);
        case AngleEntry: return ask("Enter angle of xline (0)", kNumber).kw({"Reference"});
        case PickReference:
        case PickOffset: return ask("Select a line object", kPoint);
        case FromReference: return ask("Enter angle of xline", kNumber).with_default("0");
        case Bisect: {
            if (bisect_.empty()) return ask("Specify angle vertex point", kPoint);
            Prompt p = ask(bisect_.size() == 1 ? "Specify angle start point" : "Specify angle end point", kPoint);
            p.base = bisect_.front();
            return p;
        }
        case Distance: {
            const double d = offsetdist(session);
            return ask("Specify offset distance", kNumber)
                .kw({"Through"})
                .with_default(d < 0 ? std::string("Through") : fmt::format("{:.4f}", d));
        }
        case Place: return ask(distance_ ? "Specify side to offset" : "Specify through point", kPoint);
    }
    return ask("Specify a point", kPoint);
}

std::optional<Vec2> XlineM2::place_base(Vec2 p) const {
    if (!reference_) return std::nullopt;
    const auto [o, f] = *reference_;
    return distance_ ? offset_base(o, f, *distance_, p) : p;
}

std::expected<std::pair<Vec2, Vec2>, EngineError> XlineM2::picked_line(const Session& session, Vec2 p) const {
    auto h = curves::pick_at(session, p);
    if (!h) return std::unexpected(message(kit::msg::kInvalidSelection));
    return linear_of(session, *h, p);
}

StepResult XlineM2::input(Session& session, const Input& in) {
    // Enter ends the command everywhere but at the offset distance, where it takes the default.
    if (in.is(Input::Kind::Enter) && mode_ != Distance) return Step::Done;
    // A refused input leaves the machine as it was.
    const XlineM2 saved = *this;
    auto r = step(session, in);
    if (!r) *this = saved;
    return r;
}

StepResult XlineM2::step(Session& session, const Input& in) {
    const auto invalid = [] { return StepResult(std::unexpected(message(msg::kInvalidInput))); };
    const bool point = in.is(Input::Kind::Point);
    const bool text = in.is(Input::Kind::Text);
    switch (mode_) {
        case Start:
            if (point) {
                if (!first_) {
                    first_ = in.where();
                } else if (in.where().dist(*first_) > 1e-12) {
                    if (auto h = add_xline(session, *first_, in.where() - *first_); !h) {
                        return std::unexpected(h.error());
                    }
                }
                return Step::Continue;
            }
            if (in.is_keyword("Hor")) {
                mode_ = Fixed;
                angle_ = 0;
            } else if (in.is_keyword("Ver")) {
                mode_ = Fixed;
                angle_ = brivok_geom::kPi / 2;
            } else if (in.is_keyword("Ang")) {
                mode_ = AngleEntry;
            } else if (in.is_keyword("Bisect")) {
                mode_ = Bisect;
            } else if (in.is_keyword("Offset")) {
                mode_ = Distance;
            } else {
                return invalid();
            }
            return Step::Continue;
        case Fixed:
            if (!point) return invalid();
            if (auto h = add_xline(session, in.where(), Vec2::from_angle(angle_)); !h) {
                return std::unexpected(h.error());
            }
            return Step::Continue;
        case AngleEntry:
            if (in.is_keyword("Reference")) {
                mode_ = PickReference;
                return Step::Continue;
            }
            if (!text) return invalid();
            if (auto a = session.angle_settings().direction(in.str())) {
                angle_ = *a;
                mode_ = Fixed;
                return Step::Continue;
            }
            return std::unexpected(message(kit::msg::kValidAngle));
        case PickReference: {
            if (!point) return invalid();
            auto line = picked_line(session, in.where());
            if (!line) return std::unexpected(line.error());
            angle_ = line->second.angle();
            mode_ = FromReference;
            return Step::Continue;
        }
        case FromReference: {
            if (!text) return invalid();
            const AngleSettings angles = session.angle_settings();
            auto a = units::parse_units(in.str(), angles.aunits);
            if (!a) return std::unexpected(message(kit::msg::kValidAngle));
            angle_ += angles.clockwise ? -*a : *a;
            mode_ = Fixed;
            return Step::Continue;
        }
        case Bisect: {
            if (!point) return invalid();
            if (bisect_.size() < 2) {
                // A start point on the vertex gives no side of the angle: kept, every end point after
                // it would be refused until the command was cancelled.
                if (bisect_.size() == 1 && (in.where() - bisect_[0]).normalized() == Vec2{}) {
                    return std::unexpected(message(msg::kInvalidAngle));
                }
                bisect_.push_back(in.where());
                return Step::Continue;
            }
            auto d = bisect_dir(bisect_[0], bisect_[1], in.where());
            if (!d) return std::unexpected(message(msg::kInvalidAngle));
            if (auto h = add_xline(session, bisect_[0], *d); !h) return std::unexpected(h.error());
            return Step::Continue;
        }
        case Distance: {
            std::optional<double> d;
            if (in.is_keyword("Through")) {
                d = -1.0;
            } else if (text) {
                d = units::parse_distance(in.str());
                if (!d || !(*d >= 0)) return std::unexpected(message(msg::kNonNegativeDistance));
                if (*d > range::kMaxCoordinate) return std::unexpected(message(msg::kDistanceBeyond));
            } else if (in.is(Input::Kind::Enter)) {
                d = offsetdist(session);
            } else {
                return invalid();
            }
            // Enter takes the stored value as it is; an answer is remembered for the next run.
            if (!in.is(Input::Kind::Enter)) {
                auto drawing = session.doc_mut();
                if (!drawing) return std::unexpected(drawing.error());
                (*drawing)->header.set_f64("OFFSETDIST", *d);
            }
            distance_ = *d >= 0 ? std::optional<double>(*d) : std::nullopt;
            mode_ = PickOffset;
            return Step::Continue;
        }
        case PickOffset: {
            if (!point) return invalid();
            auto line = picked_line(session, in.where());
            if (!line) return std::unexpected(line.error());
            reference_ = *line;
            mode_ = Place;
            return Step::Continue;
        }
        case Place: {
            if (!point) return invalid();
            auto base = place_base(in.where());
            if (!base) return std::unexpected(message(msg::kNoLineSelected));
            if (auto h = add_xline(session, *base, reference_->second); !h) return std::unexpected(h.error());
            mode_ = PickOffset;
            return Step::Continue;
        }
    }
    return invalid();
}

void XlineM2::preview(const Session&, Vec2 c, std::vector<ent::EntityKind>& out) const {
    switch (mode_) {
        case Start:
            if (first_) {
                if (const Vec2 d = (c - *first_).normalized(); d != Vec2{}) out.push_back(xline(*first_, d));
            }
            return;
        case Fixed: out.push_back(xline(c, Vec2::from_angle(angle_).normalized())); return;
        case Bisect:
            if (bisect_.size() == 2 && bisect_[1].dist(bisect_[0]) > 1e-9 && c.dist(bisect_[0]) > 1e-9) {
                if (auto d = bisect_dir(bisect_[0], bisect_[1], c)) out.push_back(xline(bisect_[0], d->normalized()));
            }
            return;
        case Place:
            if (auto base = place_base(c)) out.push_back(xline(*base, reference_->second));
            return;
        default: return;
    }
}

MachineResult xline_machine(Session&) { return std::make_unique<XlineM2>(); }

}  // namespace

const kit::Register xline_commands{
    kit::Command("xline", "Construction Line", draw::kRowDefaults)
        .menu({"Draw", "Construction Line"})
        .aliases({"xl"})
        .params(
            "{base, through} | {base, angle (degrees)} | {base, hor|ver: true} | {vertex, start, end} (bisect) | "
            "{handle, distance, side} | {handle, through} (offset)")
        .schema(kXlineParams)
        .machine(&xline_machine)
        .run(&run_xline),
};

}  // namespace brivok_engine::cmd::draw2
