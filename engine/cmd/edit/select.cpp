// SELECT: by handles, window, pick point or fence, and its machine.
#include <memory>
#include <string>
#include <vector>

#include "doc/drawing.hpp"
#include "doc/entity/entity.hpp"
#include "engine/cmd/edit/msg.hpp"
#include "engine/cmd/kit/command.hpp"
#include "engine/cmd/kit/select_phase.hpp"
#include "engine/command.hpp"
#include "engine/select/select.hpp"
#include "engine/session.hpp"

namespace brivok_engine::cmd::edit {

namespace {

// The objects SELECT finds from its parameters, the first way that applies.
std::expected<std::vector<Handle>, EngineError> found(Session& session, const kit::Params& p) {
    auto window = p.opt_points("window");
    if (!window) return std::unexpected(window.error());
    if (*window) {
        if ((*window)->size() < 2) return std::unexpected(p.bad(msg::kWindowCorners));
        auto crossing = p.opt_boolean("crossing");
        if (!crossing) return std::unexpected(crossing.error());
        auto d = session.doc();
        if (!d) return std::unexpected(d.error());
        const Vec2 a = (**window)[0], b = (**window)[1];
        const brivok_geom::Bounds2 rect = brivok_geom::Bounds2::from_points({a, b});
        return select::select_window(**d, session.space(), rect, crossing->value_or(false));
    }
    auto at = p.opt_point("at");
    if (!at) return std::unexpected(at.error());
    if (*at) {
        auto given = p.opt_number("aperture");
        if (!given) return std::unexpected(given.error());
        const double aperture = given->value_or(session.pixel_size() * session.settings().pickbox * 1.5);
        auto d = session.doc();
        if (!d) return std::unexpected(d.error());
        std::vector<Handle> out;
        if (auto h = select::pick(**d, session.space(), **at, aperture)) out.push_back(*h);
        return out;
    }
    auto fence = p.opt_points("fence");
    if (!fence) return std::unexpected(fence.error());
    if (*fence) {
        auto d = session.doc();
        if (!d) return std::unexpected(d.error());
        return select::select_fence(**d, session.space(), **fence);
    }
    return p.handles();
}

class SelectM final : public Interactive {
public:
    std::string name() const override { return "SELECT"; }
    Prompt prompt(const Session&) const override { return phase_.prompt(); }
    StepResult input(Session& session, const Input& in) override {
        auto fed = phase_.feed(session, in);
        if (!fed) return std::unexpected(fed.error());
        if (fed->outcome == kit::SelectPhase::Outcome::Selecting) return Step::Continue;
        // What was gathered is this command's result, kept for the next command.
        session.set_selection(session.selection());
        return Step::Done;
    }

private:
    kit::SelectPhase phase_;
};

// `aperture` and `fence` are read though the row leaves them out (callers that pick with their
// own aperture or by a fence give them); the objects entry also takes a single `handle`.
constexpr kit::Param kSelectParams[] = {
    kit::handles(),
    kit::points("window"),
    kit::boolean("crossing"),
    kit::point("at"),
    kit::number("aperture").unlisted(),
    kit::points("fence").unlisted(),
    kit::boolean("clear"),
    kit::boolean("add"),
};

std::expected<kit::Answer, EngineError> run_select(Session& session, const kit::Params& p) {
    auto clear = p.opt_boolean("clear");
    if (!clear) return std::unexpected(clear.error());
    if (clear->value_or(false)) {
        session.set_selection({});
        kit::Answer a = kit::Answer::object();
        a.set("selected", std::size_t{0});
        return a;
    }
    auto add = p.opt_boolean("add");
    if (!add) return std::unexpected(add.error());
    auto objects = found(session, p);
    if (!objects) return std::unexpected(objects.error());
    std::vector<Handle> next = add->value_or(false) ? session.selection() : std::vector<Handle>{};
    next.insert(next.end(), objects->begin(), objects->end());
    // Handles given by the caller may name erased objects or objects of another space: only what
    // the current space holds can be selected, and only that is counted.
    if (auto d = session.doc()) {
        const auto* store = (*d)->space(session.space());
        std::erase_if(next, [&](Handle h) { return store == nullptr || !store->contains(h); });
    } else {
        next.clear();
    }
    session.set_selection(next);
    const std::vector<Handle> stored = session.selection();
    std::vector<std::string> hexes;
    hexes.reserve(stored.size());
    for (Handle h : stored) hexes.push_back(h.hex());
    kit::Answer a = kit::Answer::object();
    a.set("selected", stored.size()).set("handles", std::span<const std::string>(hexes));
    return a;
}

MachineResult select_machine(Session&) { return std::make_unique<SelectM>(); }

}  // namespace

const kit::Register select_commands{
    kit::Command("select", "Select", {.enabled = &has_doc})
        .params(
            "{handles: [hex]} | {window: [[x,y],[x,y]], crossing?: bool} | {at: [x,y]} | {clear: true} | "
            "{add?: bool}")
        .schema(kSelectParams)
        .machine(&select_machine)
        .run(&run_select),
};

}  // namespace brivok_engine::cmd::edit
