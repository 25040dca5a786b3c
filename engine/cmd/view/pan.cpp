// PAN and the fixed pan steps: they move the stored view; the typed PAN takes two points.
#include "engine/cmd/kit/command.hpp"
#include "engine/cmd/view/msg.hpp"
#include "engine/cmd/view/view.hpp"
#include "engine/interactive.hpp"
#include "engine/session.hpp"

namespace brivok_engine::cmd::view {

namespace {

// The forms are alternatives: `center`, else `delta`, else `from` and `to`.
constexpr kit::Param kPanParams[] = {
    kit::point("delta"),
    kit::point("from"),
    kit::point("to"),
    kit::point("center"),
};

// Moves the stored view's centre by `move`, or to `centre` when one is given.
std::expected<void, EngineError> move_view(Session& session, Vec2 move, std::optional<Vec2> centre = std::nullopt) {
    auto doc = session.state();
    if (!doc) return std::unexpected(doc.error());
    View v = (*doc)->view();
    v.center = centre ? *centre : v.center + move;
    (*doc)->set_view(v);
    return {};
}

std::expected<kit::Answer, EngineError> run_pan(Session& session, const kit::Params& p) {
    // Without a document the parameters are not looked at.
    if (auto doc = session.state(); !doc) return std::unexpected(doc.error());
    auto centre = p.opt_point("center");
    if (!centre) return std::unexpected(centre.error());
    if (*centre) {
        if (auto r = move_view(session, {}, **centre); !r) return std::unexpected(r.error());
        return kit::Answer();
    }
    auto delta = p.opt_point("delta");
    if (!delta) return std::unexpected(delta.error());
    Vec2 move;
    if (*delta) {
        // The drawing moves by the delta, so the view's centre moves against it.
        move = Vec2{} - **delta;
    } else {
        auto from = p.opt_point("from");
        if (!from) return std::unexpected(from.error());
        if (!*from) return std::unexpected(p.missing("from"));
        auto to = p.opt_point("to");
        if (!to) return std::unexpected(to.error());
        if (!*to) return std::unexpected(p.missing("to"));
        move = **from - **to;
    }
    if (auto r = move_view(session, move); !r) return std::unexpected(r.error());
    return kit::Answer();
}

// Moves the stored view by a quarter of what the window shows: left and right by its width, up and
// down by its height.
std::expected<kit::Answer, EngineError> pan_step(Session& session, Vec2 quarters) {
    auto doc = session.state();
    if (!doc) return std::unexpected(doc.error());
    const double height = (*doc)->view().height;
    const double width = height * window_aspect(session);
    if (auto r = move_view(session, Vec2{quarters.x * 0.25 * width, quarters.y * 0.25 * height}); !r) {
        return std::unexpected(r.error());
    }
    return kit::Answer();
}

std::expected<kit::Answer, EngineError> run_pan_left(Session& session, const kit::Params&) { return pan_step(session, {-1, 0}); }
std::expected<kit::Answer, EngineError> run_pan_right(Session& session, const kit::Params&) { return pan_step(session, {1, 0}); }
std::expected<kit::Answer, EngineError> run_pan_up(Session& session, const kit::Params&) { return pan_step(session, {0, 1}); }
std::expected<kit::Answer, EngineError> run_pan_down(Session& session, const kit::Params&) { return pan_step(session, {0, -1}); }

class PanM final : public Interactive {
public:
    std::string name() const override { return "PAN"; }

    Prompt prompt(const Session&) const override {
        const Accept point{.point = true, .enter = true};
        if (!base_) return Prompt(std::string(msg::kPanBase), point);
        Prompt p(std::string(msg::kSecondPoint), point);
        p.base = base_;
        return p;
    }

    StepResult input(Session& session, const Input& in) override {
        if (in.is(Input::Kind::Enter)) return Step::Done;
        if (!in.is(Input::Kind::Point)) return Step::Continue;
        if (!base_) {
            base_ = in.where();
            return Step::Continue;
        }
        if (auto r = move_view(session, *base_ - in.where()); !r) return std::unexpected(r.error());
        return Step::Done;
    }

private:
    std::optional<Vec2> base_;
};

MachineResult pan_machine(Session&) { return std::make_unique<PanM>(); }

std::vector<std::string_view> pan_menu(std::string_view item) { return {"View", "Pan", item}; }

}  // namespace

const kit::Register pan_commands{
    kit::Command("pan", "Pan", {.enabled = &has_doc})
        .menu(pan_menu("Realtime"))
        .aliases({"p"})
        .params("{delta: [dx,dy]} | {from, to} | {center}")
        .schema(kPanParams)
        .machine(&pan_machine)
        .run(&run_pan)
        .transparent(),
    kit::Command("pan.left", "Pan Left", {.enabled = &has_doc}).menu(pan_menu("Left")).run(&run_pan_left).transparent(),
    kit::Command("pan.right", "Pan Right", {.enabled = &has_doc}).menu(pan_menu("Right")).run(&run_pan_right).transparent(),
    kit::Command("pan.up", "Pan Up", {.enabled = &has_doc}).menu(pan_menu("Up")).run(&run_pan_up).transparent(),
    kit::Command("pan.down", "Pan Down", {.enabled = &has_doc}).menu(pan_menu("Down")).run(&run_pan_down).transparent(),
};

}  // namespace brivok_engine::cmd::view
