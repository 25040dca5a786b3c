// compare.next and compare.previous: walking through the regions of a comparison. Each shows
// the compared space through the LAYOUT.SET command and zooms through the ZOOM command, which it
// calls with JSON parameters: which is why this file builds JSON.
#include <algorithm>
#include <cmath>

#include "doc/json.hpp"
#include "engine/cmd/file/compare/compare.hpp"
#include "engine/cmd/file/compare/comparison.hpp"
#include "engine/cmd/file/compare/msg.hpp"
#include "engine/cmd/kit/answers.hpp"
#include "engine/cmd/kit/command.hpp"
#include "engine/session.hpp"

namespace brivok_engine::cmd::file::compare {

namespace {

using brivok_geom::Bounds2;
using kit::number;

// A member that is null.
struct NoRegion {};
void serialize(brivok_base::json::Sink& sink, const NoRegion&) { sink.null(); }

// Zooms to the next (+1) or previous (-1) region of the active document's comparison:
// {"message", "of", "region"}.
std::expected<kit::Answer, EngineError> step(Session& session, int direction) {
    auto state = session.state();
    if (!state) return std::unexpected(state.error());
    // Held here: the zoom below runs a command, which must not pull the record from under us.
    std::shared_ptr<Comparison> c = session.module_state<CompareState>().comparison;
    if (!c || c->doc != (*state)->uid()) return std::unexpected(bad("compare", msg::kNoComparison));
    const std::size_t n = c->regions.size();
    kit::Answer a = kit::Answer::object();
    if (n == 0) {
        a.set("message", msg::kNoDifferences).set("of", 0).record("region", NoRegion{});
        return a;
    }
    std::size_t k = 0;
    if (!c->current) {
        k = direction > 0 ? 0 : n - 1;
    } else {
        k = direction > 0 ? (*c->current + 1) % n : (*c->current + n - 1) % n;
    }
    c->current = k;

    // The regions lie in the compared space: show that space, its paper rather than the model
    // seen through one of its viewports, or the zoom frames some other view.
    if (session.layout_space() != c->space || (*state)->active_viewport()) {
        const Json to{{"name", c->space.is_model() ? std::string("Model") : c->space.layout()}};
        if (auto z = session.execute("layout.set", to); !z) return std::unexpected(z.error());
    }

    const Bounds2& r = c->regions[k];
    const double m = r.is_empty() ? 0.001 : std::max({r.width(), r.height(), 0.001});
    const Json window{{"mode", "window"},
                      {"p1", Json::array({number(r.min.x - m), number(r.min.y - m)})},
                      {"p2", Json::array({number(r.max.x + m), number(r.max.y + m)})}};
    if (auto z = session.execute("zoom", window); !z) return std::unexpected(z.error());
    a.set("message", msg::change_area(k + 1, n)).set("of", n).set("region", k);
    return a;
}

std::expected<kit::Answer, EngineError> run_compare_next(Session& session, const kit::Params&) {
    return step(session, +1);
}

std::expected<kit::Answer, EngineError> run_compare_previous(Session& session, const kit::Params&) {
    return step(session, -1);
}

}  // namespace

const kit::Register navigate_commands{
    kit::Command("compare.next", "Next Change", {.enabled = &has_doc})
        .params("→ {region, of}: zoom to the next area with changes")
        .run(&run_compare_next),
    kit::Command("compare.previous", "Previous Change", {.enabled = &has_doc})
        .params("→ {region, of}")
        .run(&run_compare_previous),
};

}  // namespace brivok_engine::cmd::file::compare
