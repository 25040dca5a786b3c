// BOUNDARY: closed polylines along the loops found around internal points, as HATCH finds them.
// REGION: closed objects turned into regions in place, keeping their handle and properties.
#include <cmath>
#include <memory>

#include "doc/drawing.hpp"
#include "doc/entity/entity.hpp"
#include "doc/entity/region.hpp"
#include "engine/cmd/hatch/hatch.hpp"
#include "engine/cmd/hatch/msg.hpp"
#include "engine/cmd/kit/command.hpp"
#include "engine/cmd/kit/locks.hpp"
#include "engine/interactive.hpp"
#include "engine/session.hpp"

namespace brivok_engine::cmd::hatch {

namespace ent = brivok_doc::entity;
using Type = ent::EntityKind::Type;

namespace {

// One closed polyline per loop, added to the current space; their handles in loop order.
std::expected<std::vector<Handle>, EngineError> add_boundaries(Session& session, std::vector<HatchLoop> loops) {
    std::vector<Handle> made;
    for (auto& loop : loops) {
        ent::LwPolyline p;
        p.elevation = height_of(session, {&loop, 1});
        p.vertices = std::move(loop.vertices);
        p.closed = true;
        auto h = session.add_entity(std::move(p));
        if (!h) return std::unexpected(h.error());
        made.push_back(*h);
    }
    return made;
}

}  // namespace

std::expected<std::vector<Handle>, EngineError> boundary_at(Session& session, Vec2 point) {
    auto loops = loops_at(session, point);
    if (!loops) return std::unexpected(loops.error());
    return add_boundaries(session, std::move(*loops));
}

namespace {

// Every refusal of `points` is "`points` is required".
constexpr kit::Param kBoundaryParams[] = {kit::points("points").required().bare_refusal()};
constexpr kit::Param kRegionParams[] = {kit::handles()};

// {points} -> {"handles", "message"}
std::expected<kit::Answer, EngineError> run_boundary(Session& session, const kit::Params& p) {
    const auto points = p.points("points");
    if (!points) return std::unexpected(points.error());
    if (points->size() > kMaxInternalPoints) return std::unexpected(p.bad(msg::too_many_points(kMaxInternalPoints)));
    // The loops are all found in the drawing as it was, then added: the polylines made for one
    // point lie on linework that is there already.
    auto finder = LoopFinder::make(session);
    if (!finder) return std::unexpected(finder.error());
    std::vector<std::vector<HatchLoop>> found;
    for (Vec2 p : *points) {
        if (finder->seen(p)) continue;
        auto loops = finder->at(p);
        if (!loops) return std::unexpected(loops.error());
        finder->remember(*loops);
        found.push_back(std::move(*loops));
    }
    std::vector<Handle> handles;
    for (auto& loops : found) {
        auto made = add_boundaries(session, std::move(loops));
        if (!made) return std::unexpected(made.error());
        handles.insert(handles.end(), made->begin(), made->end());
    }
    kit::Answer a = kit::Answer::object();
    a.set("handles", std::span<const Handle>(handles)).set("message", msg::boundary_created(handles.size()));
    return a;
}

class BoundaryM final : public Interactive {
public:
    std::string name() const override { return "BOUNDARY"; }
    Prompt prompt(const Session&) const override {
        return Prompt("Pick internal point", Accept{.point = true, .enter = true});
    }
    StepResult input(Session& session, const Input& in) override {
        if (in.is(Input::Kind::Enter)) return Step::Done;
        if (!in.is(Input::Kind::Point)) return Step::Continue;
        if (picks_ >= kMaxInternalPoints) {
            session.echo(msg::too_many_points(kMaxInternalPoints));
            return Step::Continue;
        }
        ++picks_;
        auto state = session.state();
        if (!state) return std::unexpected(state.error());
        const auto before = (*state)->current;
        auto made = boundary_at(session, in.where());
        if (!made) {
            // The search failed, or adding did: nothing of this pick stays.
            if (auto s = session.state()) (*s)->current = before;
            session.echo(made.error().text());
        } else {
            session.echo(msg::boundary_created(made->size()));
        }
        return Step::Continue;
    }

private:
    std::size_t picks_ = 0;
};

MachineResult boundary_machine(Session&) { return std::make_unique<BoundaryM>(); }

// A loop that crosses or touches itself bounds no one area: its measures would count a lobe
// against another, down to a negative moment of inertia.
bool region_loop_crosses_itself(const std::vector<brivok_geom::PolyVertex>& loop) {
    const brivok_geom::Polyline outline{loop, true};
    const brivok_geom::Bounds2 box = outline.bounds();
    if (box.is_empty()) return false;
    const double size = box.width() + box.height();
    if (!std::isfinite(size)) return false;
    const auto ring = outline.tessellate(std::fmax(size * 1e-6, 1e-12));
    return brivok_geom::curve::ring_meets_itself(ring, std::fmax(size * 1e-9, 1e-15));
}

// {handles?} -> {"message"}
std::expected<kit::Answer, EngineError> run_region(Session& session, const kit::Params& p) {
    auto handles = p.handles();
    if (!handles) return std::unexpected(handles.error());
    std::size_t count = 0;
    // Objects on locked layers are passed over, not counted.
    for (Handle h : kit::unlocked(session, *handles)) {
        auto doc = session.doc();
        if (!doc) return std::unexpected(doc.error());
        const auto e = (*doc)->entity(h);
        if (!e) continue;
        auto loop = closed_loop(e->kind);
        if (!loop || region_loop_crosses_itself(*loop)) continue;
        auto d = session.doc_mut();
        if (!d) return std::unexpected(d.error());
        auto region = ent::region::Region::from_loop(std::move(*loop));
        auto done = (*d)->modify_entity(
            h, [&](ent::Entity& x) { x.kind = ent::EntityKind::of<Type::Region>(std::move(region)); });
        if (!done) return std::unexpected(EngineError::from(done.error()));
        ++count;
    }
    kit::Answer a = kit::Answer::object();
    a.set("message", msg::regions_created(count));
    return a;
}

}  // namespace

const kit::Register boundary_commands{
    kit::Command("boundary", "Boundary...", {.enabled = &has_doc, .undo = true})
        .menu({"Draw", "Boundary..."})
        .aliases({"bo", "bpoly"})
        .params("{points: [[x,y]]}")
        .schema(kBoundaryParams)
        .machine(&boundary_machine)
        .run(&run_boundary),
    kit::Command("region", "Region", {.enabled = &has_doc, .undo = true})
        .menu({"Draw", "Region"})
        .aliases({"reg"})
        .params("{handles?}")
        .schema(kRegionParams)
        .run(&run_region),
};

}  // namespace brivok_engine::cmd::hatch
