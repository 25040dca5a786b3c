// DIMTEDIT and its fixed-mode rows: moving, rotating and justifying the text of existing
// dimensions, by JSON and by the machine that drags one dimension's text.
#include <cmath>
#include <memory>

#include "base/ascii.hpp"
#include "doc/drawing.hpp"
#include "doc/entity/entity.hpp"
#include "engine/cmd/dim/annotate.hpp"
#include "engine/cmd/dim/fields.hpp"
#include "engine/cmd/dim/msg.hpp"
#include "engine/cmd/kit/dim_overrides.hpp"
#include "engine/cmd/kit/msg.hpp"
#include "engine/session.hpp"
#include "engine/units.hpp"

namespace brivok_engine::cmd::annotate {

namespace {

namespace ent = brivok_doc::entity;
using Type = ent::EntityKind::Type;

constexpr std::string_view kDimTeditId = "dimtedit";

// What a text edit does besides moving the text; a mode it does not know changes nothing but the
// drawn block, as any edit does.
enum class TextMode : std::uint8_t { None, Home, Angle, Left, Center, Right, Other };

TextMode text_mode(std::optional<std::string_view> mode) {
    if (!mode) return TextMode::None;
    const std::string m = brivok_base::ascii::lower(*mode);
    if (m == "home") return TextMode::Home;
    if (m == "angle") return TextMode::Angle;
    if (m == "left") return TextMode::Left;
    if (m == "center") return TextMode::Center;
    if (m == "right") return TextMode::Right;
    return TextMode::Other;
}

// The text edit of the dimensions among the handles: refused ("select dimensions") when there is
// none; the angle (radians) is that of the Angle mode. The count of dimensions changed.
std::expected<std::size_t, EngineError> edit_text(Session& session, const std::vector<Handle>& handles, TextMode mode,
                                                  std::optional<Vec2> at, std::optional<double> angle);

// The dimension with its text at the point, placed by the user, and its line after it at the
// scale the stored entity is drawn at.
void move_text(const brivok_doc::Drawing& drawing, const ent::Entity& stored, ent::Dimension& d, Vec2 at) {
    d.textMid = at.to3();
    d.userTextPos = true;
    kit::follow_moved_text(drawing, stored, d);
}

class TEditM final : public Interactive {
public:
    explicit TEditM(bool angle_stage) : angle_stage_(angle_stage) {}

    std::string name() const override { return "DIMTEDIT"; }

    Prompt prompt(const Session&) const override {
        if (!dimension_) {
            return Prompt(std::string(msg::kSelectDimension), Accept{.point = true, .select = true, .enter = true});
        }
        if (angle_stage_) return Prompt(std::string(msg::kAngleForText), Accept{.number = true, .enter = true});
        return Prompt(std::string(msg::kNewTextLocation), Accept{.point = true, .enter = true})
            .kw({"Left", "Right", "Center", "Home", "Angle"});
    }

    StepResult input(Session& session, const Input& in) override {
        if (in.is(Input::Kind::Enter) || in.is(Input::Kind::Escape)) return Step::Cancel;
        if (!dimension_) {
            if (!in.is(Input::Kind::Handles)) return Step::Continue;
            const auto dims = dims_of(session, in.handle_list());
            if (!dims.empty()) {
                dimension_ = dims.front();
            } else if (!in.handle_list().empty()) {
                session.echo(std::string(msg::kNotADimension));
            }
            return Step::Continue;
        }
        if (angle_stage_) {
            if (!in.is(Input::Kind::Text)) return Step::Continue;
            auto a = session.angle_settings().direction(in.str());
            if (!a) {
                session.echo(std::string(kit::msg::kValidAngle));
                return Step::Continue;
            }
            // Through degrees, as the command's angle is given.
            return run(session, TextMode::Angle, std::nullopt, *a * units::kDegreesPerRadian * units::kRadiansPerDegree);
        }
        if (in.is(Input::Kind::Point)) {
            const Vec2 p = in.where();
            return run(session, TextMode::None, p, std::nullopt);
        }
        if (in.is(Input::Kind::Keyword)) {
            if (in.str() == "Angle") {
                angle_stage_ = true;
                return Step::Continue;
            }
            return run(session, text_mode(in.str()), std::nullopt, std::nullopt);
        }
        return Step::Continue;
    }

    StepResult begin(Session& session) override {
        const auto dims = dims_of(session, session.pickfirst_selection());
        if (dims.size() == 1) dimension_ = dims.front();
        return Step::Continue;
    }

    void preview(const Session& session, Vec2 cursor, std::vector<ent::EntityKind>& out) const override {
        if (!dimension_ || angle_stage_) return;
        auto doc = session.doc();
        if (!doc) return;
        const auto e = (*doc)->entity(*dimension_);
        const auto* d = e ? e->kind.get_if<Type::Dimension>() : nullptr;
        if (d == nullptr) return;
        ent::Dimension copy = *d;
        copy.block.reset();
        move_text(**doc, *e, copy, cursor);
        out.emplace_back(std::move(copy));
    }

private:
    StepResult run(Session& session, TextMode mode, std::optional<Vec2> at, std::optional<double> angle) {
        auto r = edit_text(session, {*dimension_}, mode, at, angle);
        if (!r) return std::unexpected(r.error());
        return Step::Done;
    }

    std::optional<Handle> dimension_;
    bool angle_stage_;
};

std::expected<std::size_t, EngineError> edit_text(Session& session, const std::vector<Handle>& handles, TextMode mode,
                                                  std::optional<Vec2> at, std::optional<double> angle) {
    const auto dims = dims_of(session, handles);
    if (dims.empty()) return std::unexpected(bad(kDimTeditId, msg::kSelectDimensions));
    if (mode == TextMode::Angle && !angle) return std::unexpected(bad(kDimTeditId, msg::kAngleRequired));
    auto doc = session.doc_mut();
    if (!doc) return std::unexpected(doc.error());
    brivok_doc::Drawing& drawing = **doc;
    for (const Handle h : dims) {
        auto done = drawing.modify_entity(h, [&](ent::Entity& e) {
            auto* d = e.kind.get_if<Type::Dimension>();
            if (d == nullptr) return;
            const ent::Dimension was = *d;
            if (at) move_text(drawing, e, *d, *at);
            switch (mode) {
                case TextMode::Angle: d->textRotation = *angle; break;
                case TextMode::Home:
                    d->userTextPos = false;
                    d->textRotation = 0.0;
                    set_text_just(*d, std::nullopt);
                    break;
                case TextMode::Left:
                case TextMode::Center:
                case TextMode::Right:
                    d->userTextPos = false;
                    set_text_just(*d, mode == TextMode::Left ? 1 : mode == TextMode::Center ? 0 : 2);
                    break;
                case TextMode::None:
                case TextMode::Other: break;
            }
            // Text sent home or justified again goes where it is now drawn.
            kit::redrawn(drawing, e, *d, was);
        });
        if (!done) return std::unexpected(EngineError::from(done.error()));
    }
    return dims.size();
}

kit::Answer changed_answer(std::size_t n) {
    kit::Answer a = kit::Answer::object();
    a.set("changed", n);
    return a;
}

constexpr kit::Param kDimteditParams[] = {
    kit::handles(),
    kit::point("at"),
    kit::text("mode"),
    kit::number("angle").described("degrees"),
};

std::expected<kit::Answer, EngineError> run_dimtedit(Session& session, const kit::Params& p) {
    auto targets = p.handles();
    if (!targets) return std::unexpected(targets.error());
    if (dims_of(session, *targets).empty()) return std::unexpected(bad(kDimTeditId, msg::kSelectDimensions));
    auto mode = p.opt_text("mode");
    if (!mode) return std::unexpected(mode.error());
    auto at = p.opt_point("at");
    if (!at) return std::unexpected(at.error());
    auto angle = p.opt_number("angle");
    if (!angle) return std::unexpected(angle.error());
    auto n = edit_text(session, *targets, text_mode(*mode), *at,
                       angle->transform([](double deg) { return deg * units::kRadiansPerDegree; }));
    if (!n) return std::unexpected(n.error());
    return changed_answer(*n);
}

// The fixed rows refuse in the words of DIMTEDIT, whose mode they fix.
constexpr kit::Param kTeditFixedParams[] = {kit::handles()};
constexpr kit::Param kTeditAngleParams[] = {kit::handles(), kit::number("angle").required().described("degrees")};

std::expected<kit::Answer, EngineError> tedit_fixed(Session& session, const kit::Params& p, TextMode mode) {
    auto targets = p.handles();
    if (!targets) return std::unexpected(targets.error());
    auto n = edit_text(session, *targets, mode, std::nullopt, std::nullopt);
    if (!n) return std::unexpected(n.error());
    return changed_answer(*n);
}

std::expected<kit::Answer, EngineError> run_dimtedit_angle(Session& session, const kit::Params& p) {
    auto targets = p.handles();
    if (!targets) return std::unexpected(targets.error());
    if (dims_of(session, *targets).empty()) return std::unexpected(bad(kDimTeditId, msg::kSelectDimensions));
    auto angle = p.number("angle");
    if (!angle) return std::unexpected(bad(kDimTeditId, msg::kAngleRequired));
    auto n = edit_text(session, *targets, TextMode::Angle, std::nullopt, *angle * units::kRadiansPerDegree);
    if (!n) return std::unexpected(n.error());
    return changed_answer(*n);
}

std::expected<kit::Answer, EngineError> run_dimtedit_home(Session& s, const kit::Params& p) {
    return tedit_fixed(s, p, TextMode::Home);
}
std::expected<kit::Answer, EngineError> run_dimtedit_left(Session& s, const kit::Params& p) {
    return tedit_fixed(s, p, TextMode::Left);
}
std::expected<kit::Answer, EngineError> run_dimtedit_center(Session& s, const kit::Params& p) {
    return tedit_fixed(s, p, TextMode::Center);
}
std::expected<kit::Answer, EngineError> run_dimtedit_right(Session& s, const kit::Params& p) {
    return tedit_fixed(s, p, TextMode::Right);
}

MachineResult tedit_machine(Session&) { return std::make_unique<TEditM>(false); }
MachineResult tedit_angle_machine(Session&) { return std::make_unique<TEditM>(true); }

}  // namespace

const kit::Register text_edit_commands{
    kit::Command("dimtedit.home", "Home", kRowDefaults)
        .menu({"Dimension", "Align Text", "Home"})
        .params("{handles?}")
        .schema(kTeditFixedParams)
        .machine(nullptr)
        .run(&run_dimtedit_home),
    kit::Command("dimtedit.angle", "Angle", kRowDefaults)
        .menu({"Dimension", "Align Text", "Angle"})
        .params("{handles?, angle: degrees}")
        .schema(kTeditAngleParams)
        .machine(&tedit_angle_machine)
        .run(&run_dimtedit_angle),
    kit::Command("dimtedit.left", "Left", kRowDefaults)
        .menu({"Dimension", "Align Text", "Left"})
        .params("{handles?}")
        .schema(kTeditFixedParams)
        .machine(nullptr)
        .run(&run_dimtedit_left),
    kit::Command("dimtedit.center", "Center", kRowDefaults)
        .menu({"Dimension", "Align Text", "Center"})
        .params("{handles?}")
        .schema(kTeditFixedParams)
        .machine(nullptr)
        .run(&run_dimtedit_center),
    kit::Command("dimtedit.right", "Right", kRowDefaults)
        .menu({"Dimension", "Align Text", "Right"})
        .params("{handles?}")
        .schema(kTeditFixedParams)
        .machine(nullptr)
        .run(&run_dimtedit_right),
    kit::Command("dimtedit", "Dimension Text Edit", kRowDefaults)
        .aliases({"dimted"})
        .params("{handles?, at?: [x,y], mode?: home|angle|left|center|right, angle?}")
        .schema(kDimteditParams)
        .machine(&tedit_machine)
        .run(&run_dimtedit),
};

}  // namespace brivok_engine::cmd::annotate
