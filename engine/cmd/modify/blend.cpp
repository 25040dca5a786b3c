// BLEND: a spline bridging an end of one open curve to an end of another, leaving and arriving
// along the curves' directions: a cubic (tangent) or a flatter quintic (smooth).
#include <memory>

#include "base/ascii.hpp"
#include "doc/drawing.hpp"
#include "doc/entity/entity.hpp"
#include "engine/cmd/kit/answers.hpp"
#include "engine/cmd/kit/curves.hpp"
#include "engine/cmd/kit/handle_key.hpp"
#include "engine/cmd/kit/msg.hpp"
#include "engine/cmd/modify/modify.hpp"
#include "engine/cmd/modify/msg.hpp"
#include "engine/cmd/modify/object_commands.hpp"
#include "engine/cmd/modify/object_edit.hpp"
#include "engine/params.hpp"
#include "engine/session.hpp"
#include "geom/spline.hpp"

namespace brivok_engine::cmd::modify2 {

namespace {

namespace msg = modify::msg;

}  // namespace

std::expected<Handle, EngineError> blend(Session& session, Handle h1, Vec2 p1, Handle h2, Vec2 p2, bool smooth) {
    auto e1 = curves::entity(session, h1);
    if (!e1) return std::unexpected(e1.error());
    auto e2 = curves::entity(session, h2);
    if (!e2) return std::unexpected(e2.error());
    // A bridge between model space and a layout would join what never meets on one sheet.
    if (auto d = session.doc(); d && (*d)->space_of(h1) != (*d)->space_of(h2)) {
        return std::unexpected(other(msg::kObjectsOtherSpaces));
    }
    const auto a = curve_end(e1->kind, p1);
    const auto b = curve_end(e2->kind, p2);
    if (!a || !b) return std::unexpected(other(msg::kBlendSelect));
    const auto [q0, t0] = *a;
    const auto [q1, t1] = *b;
    const double d = q0.dist(q1);
    if (!(d >= 1e-12)) return std::unexpected(other(msg::kEndsCoincide));
    std::vector<Vec2> control;
    std::size_t degree = 3;
    if (smooth) {
        degree = 5;
        control = {q0, q0 + t0 * (d / 5), q0 + t0 * (2 * d / 5), q1 + t1 * (2 * d / 5), q1 + t1 * (d / 5), q1};
    } else {
        control = {q0, q0 + t0 * (d / 3), q1 + t1 * (d / 3), q1};
    }
    auto spline = brivok_geom::Spline::from_control(std::move(control), degree);
    if (!spline.is_valid()) return std::unexpected(other(msg::kEndsCoincide));
    auto h = session.add_entity(std::move(spline));
    if (!h) return std::unexpected(h.error());
    // The bridge lies in the space of the curves it joins, not in whichever one is current.
    if (auto moved = kit::beside_source(session, h1, {&*h, 1}); !moved) return std::unexpected(moved.error());
    return *h;
}

namespace {

constexpr kit::Param kBlendParams[] = {
    kit::value("h1").required(), kit::point("p1").required(), kit::value("h2").required(),
    kit::point("p2").required(), kit::text("continuity"),
};

std::expected<kit::Answer, EngineError> run_blend(Session& session, const kit::Params& p) {
    const auto h1 = kit::opt_handle_at(p, "h1", msg::kH1Required);
    if (!h1) return std::unexpected(h1.error());
    if (!*h1) return std::unexpected(p.bad(msg::kH1Required));
    const auto h2 = kit::opt_handle_at(p, "h2", msg::kH2Required);
    if (!h2) return std::unexpected(h2.error());
    if (!*h2) return std::unexpected(p.bad(msg::kH2Required));
    auto p1 = p.point("p1");
    if (!p1) return std::unexpected(p1.error());
    auto p2 = p.point("p2");
    if (!p2) return std::unexpected(p2.error());
    const auto continuity = p.opt_text("continuity");
    if (!continuity) return std::unexpected(continuity.error());
    const bool smooth = *continuity && brivok_base::ascii::iequals(**continuity, "smooth");
    auto h = blend(session, **h1, *p1, **h2, *p2, smooth);
    if (!h) return std::unexpected(h.error());
    return kit::Answer::added(*h);
}

}  // namespace

namespace {

class BlendM final : public Interactive {
public:
    std::string name() const override { return "BLEND"; }

    StepResult begin(Session& session) override {
        session.set_selection({});
        session.echo(std::string(smooth_ ? msg::kContinuitySmooth : msg::kContinuityTangent));
        return Step::Continue;
    }

    Prompt prompt(const Session&) const override {
        if (asking_) {
            return Prompt("Enter continuity", Accept{.text = true, .enter = true}).kw({"Tangent", "Smooth"}).with_default("Tangent");
        }
        if (!first_) return Prompt("Select first object or", Accept{.point = true, .enter = true}).kw({"CONtinuity"});
        return Prompt("Select second point", Accept{.point = true, .enter = true});
    }

    StepResult input(Session& session, const Input& in) override {
        if (asking_) {
            asking_ = false;
            if (const auto w = kit::typed_word(in)) smooth_ = !w->empty() && w->front() == 's';
            return Step::Continue;
        }
        if (in.is(Input::Kind::Enter)) return Step::Cancel;
        if (!first_ && in.is_keyword("CONtinuity")) {
            asking_ = true;
            return Step::Continue;
        }
        if (!in.is(Input::Kind::Point)) return Step::Continue;
        const auto h = curves::pick_at(session, in.where());
        if (!h) return std::unexpected(other(kit::msg::kInvalidSelection));
        if (!first_) {
            auto e = curves::entity(session, *h);
            if (!e) return std::unexpected(e.error());
            if (!curve_end(e->kind, in.where())) return std::unexpected(other(msg::kBlendOpenCurve));
            first_ = std::pair{*h, in.where()};
            return Step::Continue;
        }
        auto made = blend(session, first_->first, first_->second, *h, in.where(), smooth_);
        if (!made) return std::unexpected(made.error());
        return Step::Done;
    }

private:
    std::optional<std::pair<Handle, Vec2>> first_;
    bool smooth_ = false;
    bool asking_ = false;
};

}  // namespace

MachineResult blend_machine(Session&) { return std::make_unique<BlendM>(); }

const kit::Register blend_commands{
    kit::Command("blend", "Blend", modify::kRowDefaults)
        .menu({"Modify", "Blend"})
        .aliases({"blendcurves"})
        .params("{h1, p1, h2, p2, continuity?: tangent|smooth}")
        .schema(kBlendParams)
        .machine(&blend_machine)
        .run(&run_blend),
};

}  // namespace brivok_engine::cmd::modify2
