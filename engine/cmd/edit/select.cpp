// SELECT: by handles, window, pick point or fence, and its machine. It takes a value it cannot
// use as absent (a window of one corner is refused, a pick point that is no point is passed
// over), so its own readers read the call as JSON.
#include <cmath>
#include <memory>

#include "doc/drawing.hpp"
#include "doc/entity/entity.hpp"
#include "doc/json.hpp"
#include "engine/cmd/kit/command.hpp"
#include "engine/cmd/kit/json_answer.hpp"
#include "engine/cmd/kit/json_values.hpp"
#include "engine/cmd/kit/select_phase.hpp"
#include "engine/command.hpp"
#include "engine/params.hpp"
#include "engine/select/select.hpp"
#include "engine/session.hpp"

namespace brivok_engine::cmd::edit {

namespace {

constexpr std::string_view kSelect = "select";

Json hex_list(const std::vector<Handle>& handles) {
    Json out = Json::array();
    for (Handle h : handles) out.push_back(h.hex());
    return out;
}

// The objects SELECT finds from its parameters, the first way that applies.
std::expected<std::vector<Handle>, EngineError> found(Session& session, const Json& params) {
    if (auto window = points_param(params, "window")) {
        if (window->size() < 2) return std::unexpected(bad(kSelect, "window needs 2 corners"));
        auto d = session.doc();
        if (!d) return std::unexpected(d.error());
        const Vec2 a = (*window)[0], b = (*window)[1];
        const brivok_geom::Bounds2 rect = brivok_geom::Bounds2::from_points({a, b});
        const bool crossing = bool_or(params, "crossing", false);
        return select::select_window(**d, session.space(), rect, crossing);
    }
    if (const Json* at = member(params, "at"); at != nullptr && point_value(*at)) {
        double aperture = session.pixel_size() * session.settings().pickbox * 1.5;
        if (const Json* given = member(params, "aperture"); given != nullptr && given->is_number()) {
            const double v = given->get<double>();
            if (std::isfinite(v)) aperture = v;
        }
        auto d = session.doc();
        if (!d) return std::unexpected(d.error());
        std::vector<Handle> out;
        if (auto h = select::pick(**d, session.space(), *point_value(*at), aperture)) out.push_back(*h);
        return out;
    }
    if (auto fence = points_param(params, "fence")) {
        auto d = session.doc();
        if (!d) return std::unexpected(d.error());
        return select::select_fence(**d, session.space(), *fence);
    }
    return targets(session, params);
}

class SelectM final : public Interactive {
public:
    std::string name() const override { return "SELECT"; }
    Prompt prompt(const Session&) const override { return phase_.prompt(); }
    StepResult input(Session& session, const Input& in) override {
        auto fed = phase_.feed(session, in);
        if (!fed) return std::unexpected(fed.error());
        return fed->outcome == kit::SelectPhase::Outcome::Selecting ? Step::Continue : Step::Done;
    }

private:
    kit::SelectPhase phase_;
};

// `handle`, `aperture` and `fence` are read though the row leaves them out (callers that pick
// with their own aperture or by a fence give them).
constexpr kit::Param kSelectParams[] = {
    kit::value("handles"),
    kit::value("handle").unlisted(),
    kit::value("window"),
    kit::value("crossing"),
    kit::value("at"),
    kit::value("aperture").unlisted(),
    kit::value("fence").unlisted(),
    kit::value("clear"),
    kit::value("add"),
};

std::expected<Json, EngineError> select_call(Session& session, const Json& params) {
    if (const Json* clear = member(params, "clear"); clear != nullptr && clear->is_boolean() && clear->get<bool>()) {
        session.set_selection({});
        return Json{{"selected", 0}};
    }
    const bool add = bool_or(params, "add", false);
    auto objects = found(session, params);
    if (!objects) return std::unexpected(objects.error());
    std::vector<Handle> next = add ? session.selection() : std::vector<Handle>{};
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
    return Json{{"selected", stored.size()}, {"handles", hex_list(stored)}};
}

std::expected<kit::Answer, EngineError> run_select(Session& session, const kit::Params& p) {
    auto r = select_call(session, kit::given_values(p));
    if (!r) return std::unexpected(std::move(r.error()));
    return kit::answer_of(*r);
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
