// DIMEDIT and its oblique row: the text put home, replaced or turned, and the extension lines of
// linear and aligned dimensions slanted; also the edit loop the other dimension edits share.
#include <cmath>
#include <memory>

#include "base/ascii.hpp"
#include "doc/drawing.hpp"
#include "doc/entity/entity.hpp"
#include "engine/cmd/dim/annotate.hpp"
#include "engine/cmd/dim/dimedit.hpp"
#include "engine/cmd/dim/fields.hpp"
#include "engine/cmd/dim/msg.hpp"
#include "engine/cmd/kit/dim_overrides.hpp"
#include "engine/cmd/kit/msg.hpp"
#include "engine/cmd/kit/select_phase.hpp"
#include "engine/params.hpp"
#include "engine/session.hpp"
#include "engine/units.hpp"

namespace brivok_engine::cmd::annotate::dimedit {

namespace {

namespace ent = brivok_doc::entity;
using Type = ent::EntityKind::Type;
using DTag = ent::DimKind::Tag;
using brivok_geom::norm_angle;

constexpr std::string_view kDimEditId = "dimedit";

enum class EditType : std::uint8_t { Unset, Home, New, Rotate, Oblique };

// One DIMEDIT edit of the dimensions (Home, New, Rotate or Oblique); the angle in radians. The
// count of dimensions changed.
std::expected<std::size_t, EngineError> edit_by(Session& session, const std::vector<Handle>& dims, EditType type,
                                                std::string text, std::optional<double> angle);

class DimEditM final : public Interactive {
public:
    explicit DimEditM(EditType type) : type_(type) {}

    std::string name() const override { return "DIMEDIT"; }

    Prompt prompt(const Session&) const override {
        if (phase_) return phase_->prompt();
        switch (type_) {
            case EditType::Unset:
                return Prompt(std::string(msg::kEditType), Accept{.text = true, .enter = true})
                    .kw({"Home", "New", "Rotate", "Oblique"})
                    .with_default("Home");
            case EditType::New:
                return Prompt(std::string(msg::kNewText), Accept{.text = true, .enter = true}).with_default("<>").whole_line();
            case EditType::Rotate: return Prompt(std::string(msg::kAngleForText), Accept{.number = true, .enter = true});
            default: break;
        }
        return Prompt(std::string(msg::kObliqueAngle), Accept{.number = true, .enter = true});
    }

    StepResult input(Session& session, const Input& in) override {
        if (phase_) {
            auto fed = phase_->feed(session, in);
            if (!fed) return std::unexpected(fed.error());
            switch (fed->outcome) {
                case kit::SelectPhase::Outcome::Selecting: return Step::Continue;
                case kit::SelectPhase::Outcome::Nothing: return Step::Done;
                case kit::SelectPhase::Outcome::Finished: phase_.reset(); return after_selection(session, fed->handles);
            }
            return Step::Continue;
        }
        if (in.is(Input::Kind::Escape)) return Step::Cancel;
        switch (type_) {
            case EditType::Unset:
                if (in.is(Input::Kind::Keyword)) {
                    if (in.str() == "New") {
                        type_ = EditType::New;
                        return Step::Continue;
                    }
                    if (in.str() == "Rotate") {
                        type_ = EditType::Rotate;
                        return Step::Continue;
                    }
                    type_ = in.str() == "Oblique" ? EditType::Oblique : EditType::Home;
                    return select(session);
                }
                if (in.is(Input::Kind::Enter)) {
                    type_ = EditType::Home;
                    return select(session);
                }
                if (in.is(Input::Kind::Text)) session.echo(std::string(msg::kInvalidKeyword));
                return Step::Continue;
            case EditType::New:
                if (in.is(Input::Kind::Text)) {
                    text_ = in.str();
                    return select(session);
                }
                if (in.is(Input::Kind::Enter)) {
                    text_ = std::string();
                    return select(session);
                }
                return Step::Continue;
            case EditType::Rotate:
                if (in.is(Input::Kind::Enter)) return Step::Cancel;
                if (in.is(Input::Kind::Text)) {
                    auto a = session.angle_settings().direction(in.str());
                    if (!a) {
                        session.echo(std::string(kit::msg::kValidAngle));
                        return Step::Continue;
                    }
                    angle_ = *a;
                    return select(session);
                }
                return Step::Continue;
            case EditType::Oblique:
            case EditType::Home:
                if (waiting_.empty()) return in.is(Input::Kind::Enter) ? StepResult(Step::Cancel) : Step::Continue;
                if (in.is(Input::Kind::Enter)) return run(session, waiting_, std::nullopt);
                if (in.is(Input::Kind::Text)) {
                    auto a = session.angle_settings().direction(in.str());
                    if (!a) {
                        session.echo(std::string(kit::msg::kValidAngle));
                        return Step::Continue;
                    }
                    return run(session, waiting_, *a);
                }
                return Step::Continue;
        }
        return Step::Continue;
    }

    StepResult begin(Session& session) override {
        if (type_ == EditType::Oblique) return select(session);
        return Step::Continue;
    }

private:
    StepResult select(Session& session) {
        kit::SelectPhase phase;
        phase.begin(session);
        if (phase.done()) return after_selection(session, phase.handles());
        phase_ = std::move(phase);
        return Step::Continue;
    }

    StepResult after_selection(Session& session, const std::vector<Handle>& handles) {
        auto dims = dims_of(session, handles);
        if (dims.empty()) {
            session.echo(std::string(msg::kNoDimsSelected));
            return Step::Done;
        }
        if (type_ == EditType::Oblique) {
            waiting_ = std::move(dims);
            return Step::Continue;
        }
        return run(session, dims, angle_);
    }

    StepResult run(Session& session, const std::vector<Handle>& handles, std::optional<double> angle) {
        // Angles pass through degrees, as the command takes them.
        const auto through_degrees = [](double a) { return a * units::kDegreesPerRadian * units::kRadiansPerDegree; };
        const auto dims = dims_of(session, unique_handles(handles));
        if (dims.empty()) return std::unexpected(bad(kDimEditId, msg::kSelectDimensions));
        switch (type_) {
            case EditType::New: return echo_changed(session, edit_by(session, dims, EditType::New, text_.value_or(""), {}));
            case EditType::Rotate:
                return echo_changed(session, edit_by(session, dims, EditType::Rotate, {},
                                                     through_degrees(angle.value_or(0.0))));
            case EditType::Oblique:
                return echo_changed(session, edit_by(session, dims, EditType::Oblique, {}, angle.transform(through_degrees)));
            default: return echo_changed(session, edit_by(session, dims, EditType::Home, {}, {}));
        }
    }

    std::optional<kit::SelectPhase> phase_;
    std::optional<std::string> text_;
    std::optional<double> angle_;
    std::vector<Handle> waiting_;
    EditType type_;
};

}  // namespace

std::expected<std::size_t, EngineError> edit_dims(Session& session, const std::vector<Handle>& handles, Edit edit) {
    auto doc = session.doc_mut();
    if (!doc) return std::unexpected(doc.error());
    std::size_t changed = 0;
    for (const Handle h : handles) {
        auto done = (*doc)->modify_entity(h, [&](ent::Entity& e) {
            auto* d = e.kind.get_if<Type::Dimension>();
            if (d == nullptr) return;
            const ent::Dimension was = *d;
            if (!edit(*d)) return;
            kit::redrawn(**doc, e, *d, was);
            ++changed;
        });
        if (!done) return std::unexpected(EngineError::from(done.error()));
    }
    return changed;
}

StepResult echo_changed(Session& session, const std::expected<std::size_t, EngineError>& changed) {
    if (!changed) return std::unexpected(changed.error());
    session.echo(msg::dims_changed(*changed));
    session.set_selection({});
    return Step::Done;
}

namespace {

std::expected<std::size_t, EngineError> edit_by(Session& session, const std::vector<Handle>& dims, EditType type,
                                                std::string text, std::optional<double> angle) {
    switch (type) {
        case EditType::New:
            if (brivok_base::ascii::trim(text) == "<>") text.clear();
            return edit_dims(session, dims, [&](ent::Dimension& d) {
                d.text = text;
                return true;
            });
        case EditType::Rotate: {
            if (!angle) return std::unexpected(bad(kDimEditId, msg::kAngleRequired));
            const double r = norm_angle(*angle);
            return edit_dims(session, dims, [&](ent::Dimension& d) {
                d.textRotation = r;
                return true;
            });
        }
        case EditType::Oblique: {
            const std::optional<double> r = angle.transform(norm_angle);
            return edit_dims(session, dims, [&](ent::Dimension& d) {
                if (d.kind.tag != DTag::Linear && d.kind.tag != DTag::Aligned) return false;
                d.marks.oblique = r;
                return true;
            });
        }
        case EditType::Home:
        case EditType::Unset: break;
    }
    return edit_dims(session, dims, [](ent::Dimension& d) {
        d.userTextPos = false;
        d.textRotation = 0.0;
        clear_text_just(d);
        return true;
    });
}

constexpr kit::Param kDimeditParams[] = {
    kit::handles(),
    kit::text("mode"),
    kit::text("text"),
    kit::number("angle").must_be("a number (degrees)"),
};

std::expected<kit::Answer, EngineError> run_dimedit(Session& session, const kit::Params& p) {
    auto targets = p.handles();
    if (!targets) return std::unexpected(targets.error());
    const auto dims = dims_of(session, *targets);
    if (dims.empty()) return std::unexpected(bad(kDimEditId, msg::kSelectDimensions));
    auto given_mode = p.opt_text("mode");
    if (!given_mode) return std::unexpected(given_mode.error());
    const std::string mode = brivok_base::ascii::lower(given_mode->value_or("home"));
    auto degrees = p.opt_number("angle");
    if (!degrees) return std::unexpected(degrees.error());
    const std::optional<double> angle = degrees->transform([](double d) { return d * units::kRadiansPerDegree; });
    std::expected<std::size_t, EngineError> changed;
    if (mode == "home") {
        changed = edit_by(session, dims, EditType::Home, {}, angle);
    } else if (mode == "new") {
        auto text = p.opt_text("text");
        if (!text) return std::unexpected(text.error());
        changed = edit_by(session, dims, EditType::New, text->value_or(""), angle);
    } else if (mode == "rotate") {
        changed = edit_by(session, dims, EditType::Rotate, {}, angle);
    } else if (mode == "oblique") {
        changed = edit_by(session, dims, EditType::Oblique, {}, angle);
    } else {
        return std::unexpected(bad(kDimEditId, msg::unknown_edit_mode(mode)));
    }
    if (!changed) return std::unexpected(changed.error());
    kit::Answer a = kit::Answer::object();
    a.set("changed", *changed);
    return a;
}

// The oblique row refuses in the words of DIMEDIT, whose mode it fixes.
constexpr kit::Param kObliqueParams[] = {kit::handles(), kit::number("angle")};

std::expected<kit::Answer, EngineError> run_dimedit_oblique(Session& session, const kit::Params& p) {
    auto targets = p.handles();
    if (!targets) return std::unexpected(targets.error());
    const auto dims = dims_of(session, *targets);
    if (dims.empty()) return std::unexpected(bad(kDimEditId, msg::kSelectDimensions));
    auto degrees = p.opt_number("angle");
    if (!degrees) return std::unexpected(bad(kDimEditId, msg::kAngleNumber));
    auto changed = edit_by(session, dims, EditType::Oblique, {},
                           degrees->transform([](double d) { return d * units::kRadiansPerDegree; }));
    if (!changed) return std::unexpected(changed.error());
    kit::Answer a = kit::Answer::object();
    a.set("changed", *changed);
    return a;
}

MachineResult dimedit_machine(Session&) { return std::make_unique<DimEditM>(EditType::Unset); }
MachineResult oblique_machine(Session&) { return std::make_unique<DimEditM>(EditType::Oblique); }

}  // namespace

const kit::Register edit_commands{
    kit::Command("dimedit", "Dimension Edit", kRowDefaults)
        .aliases({"ded", "dimed"})
        .params(
            "{handles?, mode?: home|new|rotate|oblique (default home), text? (new: \"\" or \"<>\" = the measurement), "
            "angle?: degrees (rotate: text angle; oblique: extension line angle, absent = none)}")
        .schema(kDimeditParams)
        .machine(&dimedit_machine)
        .run(&run_dimedit),
    kit::Command("dimedit.oblique", "Oblique", kRowDefaults)
        .menu({"Dimension", "Oblique"})
        .params("{handles?, angle?: degrees}")
        .schema(kObliqueParams)
        .machine(&oblique_machine)
        .run(&run_dimedit_oblique),
};

}  // namespace brivok_engine::cmd::annotate::dimedit
