// DIMINSPECT: an inspection frame with a label and a rate put round dimension texts, or taken off.
#include <memory>

#include "base/ascii.hpp"
#include "base/utf8.hpp"
#include "doc/drawing.hpp"
#include "doc/entity/entity.hpp"
#include "engine/cmd/dim/annotate.hpp"
#include "engine/cmd/dim/dimedit.hpp"
#include "engine/cmd/dim/msg.hpp"
#include "engine/cmd/kit/select_phase.hpp"
#include "engine/session.hpp"

namespace brivok_engine::cmd::annotate::dimedit {

namespace {

namespace ent = brivok_doc::entity;

constexpr std::string_view kDimInspectId = "diminspect";
// Label and rate are cut after this many characters.
constexpr std::size_t kMaxChars = 256;

std::string cut(std::string_view s) { return std::string(brivok_base::utf8::first_chars(s, kMaxChars)); }

// Puts the inspection frame round the texts of the dimensions among the targets (shape round,
// angular or none, ASCII case ignored), or with `remove` takes it off. The count changed.
std::expected<std::size_t, EngineError> inspect(Session& session, const std::vector<Handle>& targets, bool remove,
                                                std::string_view shape, std::string_view label, std::string_view rate);

class InspectM final : public Interactive {
public:
    std::string name() const override { return "DIMINSPECT"; }

    Prompt prompt(const Session&) const override {
        if (phase_) return phase_->prompt();
        const Accept text{.text = true, .enter = true};
        if (!shape_) {
            return Prompt(std::string(msg::kInspectShape), text)
                .kw({"Round", "Angular", "None", "Remove"})
                .with_default("Round");
        }
        if (!label_) return Prompt(std::string(msg::kInspectLabel), text).whole_line();
        // A rate is free text ("1 in 10"), so a space does not end it.
        return Prompt(std::string(msg::kInspectRate), text).with_default("100%").whole_line();
    }

    StepResult input(Session& session, const Input& in) override {
        if (in.is(Input::Kind::Escape)) return Step::Cancel;
        if (phase_) {
            auto fed = phase_->feed(session, in);
            if (!fed) return std::unexpected(fed.error());
            switch (fed->outcome) {
                case kit::SelectPhase::Outcome::Selecting: return Step::Continue;
                case kit::SelectPhase::Outcome::Nothing: return Step::Done;
                case kit::SelectPhase::Outcome::Finished: break;
            }
            phase_.reset();
            dims_ = dims_of(session, fed->handles);
            if (dims_.empty()) {
                session.echo(std::string(msg::kNoDimsSelected));
                return Step::Done;
            }
            return Step::Continue;
        }
        if (!shape_) {
            if (in.is_keyword("Remove")) return done(session, inspect(session, dims_, true, {}, {}, {}));
            if (in.is_keyword("None")) {
                shape_ = "none";
            } else if (in.is_keyword("Angular")) {
                shape_ = "angular";
            } else if (in.is(Input::Kind::Keyword) || in.is(Input::Kind::Enter)) {
                shape_ = "round";
            }
            return Step::Continue;
        }
        if (!label_) {
            if (in.is(Input::Kind::Text)) label_ = in.str();
            if (in.is(Input::Kind::Enter)) label_ = std::string();
            return Step::Continue;
        }
        if (!in.is(Input::Kind::Text) && !in.is(Input::Kind::Enter)) return Step::Continue;
        const std::string rate = in.is(Input::Kind::Text) ? in.str() : std::string("100%");
        return done(session, inspect(session, dims_, false, *shape_, *label_, rate));
    }

    StepResult begin(Session& session) override {
        kit::SelectPhase phase;
        phase.begin(session);
        if (!phase.done()) {
            phase_ = std::move(phase);
            return Step::Continue;
        }
        dims_ = dims_of(session, phase.handles());
        return dims_.empty() ? Step::Done : Step::Continue;
    }

private:
    static StepResult done(Session& session, const std::expected<std::size_t, EngineError>& r) {
        if (!r) return std::unexpected(r.error());
        session.set_selection({});
        return Step::Done;
    }

    std::vector<Handle> dims_;
    std::optional<kit::SelectPhase> phase_;
    std::optional<std::string> shape_;
    std::optional<std::string> label_;
};

std::expected<std::size_t, EngineError> inspect(Session& session, const std::vector<Handle>& targets, bool remove,
                                                std::string_view shape_name, std::string_view label,
                                                std::string_view rate) {
    const auto dims = dims_of(session, targets);
    if (dims.empty()) return std::unexpected(bad(kDimInspectId, msg::kSelectDimensions));
    if (remove) {
        return edit_dims(session, dims, [](ent::Dimension& d) {
            if (!d.marks.inspect) return false;
            d.marks.inspect.reset();
            return true;
        });
    }
    const std::string shape = brivok_base::ascii::lower(shape_name);
    ent::Inspection inspection;
    if (shape == "round") {
        inspection.shape = 0;
    } else if (shape == "angular") {
        inspection.shape = 1;
    } else if (shape == "none") {
        inspection.shape = 2;
    } else {
        return std::unexpected(bad(kDimInspectId, msg::unknown_inspect_shape(shape)));
    }
    inspection.label = cut(label);
    inspection.rate = cut(rate);
    return edit_dims(session, dims, [&](ent::Dimension& d) {
        d.marks.inspect = inspection;
        return true;
    });
}

constexpr kit::Param kDiminspectParams[] = {
    kit::handles(),
    kit::text("shape"),
    kit::text("label"),
    kit::text("rate"),
    kit::boolean("remove").described("true or false"),
};

std::expected<kit::Answer, EngineError> run_diminspect(Session& session, const kit::Params& p) {
    auto targets = p.handles();
    if (!targets) return std::unexpected(targets.error());
    if (dims_of(session, *targets).empty()) return std::unexpected(bad(kDimInspectId, msg::kSelectDimensions));
    // Only true removes; any other value but false and null is refused.
    auto remove = p.opt_boolean("remove");
    if (!remove) return std::unexpected(remove.error());
    std::expected<std::size_t, EngineError> changed;
    if (remove->value_or(false)) {
        changed = inspect(session, *targets, true, {}, {}, {});
    } else {
        auto shape = p.opt_text("shape");
        if (!shape) return std::unexpected(shape.error());
        auto label = p.opt_text("label");
        if (!label) return std::unexpected(label.error());
        auto rate = p.opt_text("rate");
        if (!rate) return std::unexpected(rate.error());
        changed = inspect(session, *targets, false, shape->value_or("round"), label->value_or(""),
                          rate->value_or("100%"));
    }
    if (!changed) return std::unexpected(changed.error());
    kit::Answer a = kit::Answer::object();
    a.set("changed", *changed);
    return a;
}

MachineResult inspect_machine(Session&) { return std::make_unique<InspectM>(); }

}  // namespace

const kit::Register rate_frame_commands{
    kit::Command("diminspect", "Inspection", kRowDefaults)
        .menu({"Dimension", "Inspection"})
        .params(
            "{handles?, shape?: round|angular|none (default round), label?: string, rate?: string (default "
            "\"100%\"), remove?: bool}")
        .schema(kDiminspectParams)
        .machine(&inspect_machine)
        .run(&run_diminspect),
};

}  // namespace brivok_engine::cmd::annotate::dimedit
