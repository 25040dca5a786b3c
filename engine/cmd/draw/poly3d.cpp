// 3DPOLY: one polyline of straight segments through three-dimensional vertices. The typed face
// draws as it goes: the polyline enters the drawing at its second vertex and is rewritten in
// place, keeping its handle, after every change; an Undo back to one vertex takes it out again.
#include <cmath>
#include <memory>
#include <optional>
#include <vector>

#include <fmt/format.h>

#include "doc/drawing.hpp"
#include "doc/entity/entity.hpp"
#include "engine/cmd/draw/growing.hpp"
#include "engine/cmd/draw/draw.hpp"
#include "engine/cmd/draw/msg.hpp"
#include "engine/cmd/kit/answers.hpp"
#include "engine/cmd/kit/points3.hpp"
#include "engine/command.hpp"
#include "engine/interactive.hpp"
#include "engine/session.hpp"

namespace brivok_engine::cmd::draw2 {

namespace {

namespace ent = brivok_doc::entity;
namespace msg = draw::msg;
using brivok_geom::Vec3;

constexpr std::size_t kMaxVertices = 20000;

// "element {i} of `points` is not a point [x, y, z] or {x, y, z}"
std::string bad_vertex(std::size_t i) { return fmt::format(msg::kPoly3dBadVertex, i); }

constexpr kit::Param kPoly3dParams[] = {
    kit::value("points").required().refused_as(msg::kPoly3dPoints),
    kit::boolean("closed"),
};

// {points: [[x, y, z?] | {x, y, z?}, ...], closed?} -> {"handle"}. Never dropped silently: a
// vertex that cannot be read is named.
std::expected<kit::Answer, EngineError> run_3dpoly(Session& session, const kit::Params& p) {
    auto points = kit::opt_points3(p, "points", &bad_vertex);
    if (!points) return std::unexpected(points.error());
    if ((*points)->size() < 2 || (*points)->size() > kMaxVertices) return std::unexpected(p.refuse("points"));
    auto closed = p.opt_boolean("closed");
    if (!closed) return std::unexpected(closed.error());
    ent::Polyline3d poly;
    poly.points = std::move(**points);
    poly.closed = closed->value_or(false);
    auto h = session.add_entity(std::move(poly));
    if (!h) return std::unexpected(h.error());
    return kit::Answer::added(*h);
}


class Poly3dM final : public Interactive {
public:
    std::string name() const override { return "3DPOLY"; }
    Prompt prompt(const Session& session) const override;
    StepResult input(Session& session, const Input& in) override;
    void preview(const Session& session, Vec2 cursor, std::vector<ent::EntityKind>& out) const override;

private:
    std::expected<void, EngineError> sync(Session& session, bool closed);

    std::optional<Handle> handle_;
    std::vector<Vec2> points_;
};

Prompt Poly3dM::prompt(const Session&) const {
    if (points_.empty()) {
        Prompt p("Specify start point of polyline", Accept{.point = true, .enter = true});
        p.style = PromptStyle::Or;
        return p;
    }
    Prompt p("Specify endpoint of line", Accept{.point = true, .enter = true});
    p.style = PromptStyle::Or;
    p.base = points_.back();
    p.keywords = points_.size() >= 3 ? std::vector<std::string>{"Close", "Undo"} : std::vector<std::string>{"Undo"};
    return p;
}

std::expected<void, EngineError> Poly3dM::sync(Session& session, bool closed) {
    if (points_.size() < 2) return draw::sync_growing(session, handle_, std::nullopt);
    ent::Polyline3d poly;
    poly.points.reserve(points_.size());
    for (Vec2 p : points_) poly.points.push_back(p.to3());
    poly.closed = closed;
    return draw::sync_growing(session, handle_, ent::EntityKind(std::move(poly)));
}

StepResult Poly3dM::input(Session& session, const Input& in) {
    switch (in.kind()) {
        case Input::Kind::Enter: return Step::Done;
        case Input::Kind::Point: {
            const Vec2 p = in.where();
            if ((!points_.empty() && points_.back().dist(p) <= 1e-12) || points_.size() >= kMaxVertices) {
                return Step::Continue;
            }
            points_.push_back(p);
            // A refused input leaves the drawing as it was, so the vertex goes too.
            if (auto ok = sync(session, false); !ok) {
                points_.pop_back();
                return std::unexpected(ok.error());
            }
            return Step::Continue;
        }
        case Input::Kind::Keyword:
            if (in.str() == "Undo") {
                if (points_.empty()) return Step::Continue;
                const Vec2 dropped = points_.back();
                const auto had = handle_;
                points_.pop_back();
                if (auto ok = sync(session, false); !ok) {
                    points_.push_back(dropped);
                    handle_ = had;
                    return std::unexpected(ok.error());
                }
                // Relative input goes on from the point the chain now ends at.
                if (!points_.empty()) session.set_last_point(points_.back());
                return Step::Continue;
            }
            if (in.str() == "Close") {
                if (auto ok = sync(session, true); !ok) return std::unexpected(ok.error());
                return Step::Done;
            }
            return Step::Continue;
        default: return Step::Continue;
    }
}

void Poly3dM::preview(const Session&, Vec2 cursor, std::vector<ent::EntityKind>& out) const {
    if (!points_.empty()) out.push_back(ent::Line{points_.back().to3(), cursor.to3()});
}

MachineResult poly3d_machine(Session&) { return std::make_unique<Poly3dM>(); }

}  // namespace

const kit::Register poly3d_commands{
    kit::Command("3dpoly", "3D Polyline", draw::kRowDefaults)
        .menu({"Draw", "3D Polyline"})
        .aliases({"3p"})
        .params("{points: [[x,y,z?],...], closed?}")
        .schema(kPoly3dParams)
        .machine(&poly3d_machine)
        .run(&run_3dpoly),
};

}  // namespace brivok_engine::cmd::draw2
