// CONSTRAINTINFER: reports or switches whether constraints are inferred while drawing.
#include <memory>


#include "base/unicode.hpp"
#include "doc/constraint.hpp"
#include "doc/drawing.hpp"
#include "engine/cmd/constraint/commands.hpp"
#include "engine/cmd/constraint/fields.hpp"
#include "engine/cmd/constraint/msg.hpp"
#include "engine/session.hpp"

namespace brivok_engine::cmd::constraints {

namespace {

constexpr std::string_view kConstraintInferId = "constraintinfer";

// Switches the setting when asked (none: leaves it); the setting after.
std::expected<int, EngineError> set_infer(Session& session, std::optional<bool> next);

class InferM final : public Interactive {
public:
    std::string name() const override { return "CONSTRAINTINFER"; }
    Prompt prompt(const Session& session) const override {
        auto doc = session.doc();
        const bool on = doc && infers(**doc);
        return Prompt(std::string(msg::kInferPrompt), Accept{.number = true, .text = true, .enter = true})
            .with_default(on ? "1" : "0");
    }
    StepResult input(Session& session, const Input& in) override {
        if (in.is(Input::Kind::Enter) || in.is(Input::Kind::Escape)) return Step::Done;
        if (!in.is(Input::Kind::Text) && !in.is(Input::Kind::Keyword)) return Step::Continue;
        const std::string text(brivok_base::unicode::trim(in.str()));
        if (auto next = infer_text(text); next && set_infer(session, *next)) return Step::Done;
        session.echo(std::string(msg::kInferRetry));
        return Step::Continue;
    }
    StepResult begin(Session&) override { return Step::Continue; }
};

std::expected<int, EngineError> set_infer(Session& session, std::optional<bool> next) {
    auto doc = session.doc();
    if (!doc) return std::unexpected(EngineError::no_document());
    if (next && *next != infers(**doc)) {
        auto d = session.doc_mut();
        if (!d) return std::unexpected(d.error());
        auto parametric = (*d)->parametric ? *(*d)->parametric : brivok_doc::constraint::Parametric{};
        parametric.settings.infer = *next;
        (*d)->parametric = std::make_shared<const brivok_doc::constraint::Parametric>(std::move(parametric));
    }
    auto now = session.doc();
    return now && infers(**now) ? 1 : 0;
}

// `value` is a boolean, a number or a text: its own reader takes it (fields.cpp).
constexpr kit::Param kInferParams[] = {kit::value("value")};

std::expected<kit::Answer, EngineError> run_constraintinfer(Session& session, const kit::Params& p) {
    std::optional<bool> next;
    auto given = p.opt_value("value");
    if (!given) return std::unexpected(given.error());
    if (*given != nullptr) {
        next = infer_value(**given);
        if (!next) return std::unexpected(p.bad(msg::kBadInferValue));
    }
    auto value = set_infer(session, next);
    if (!value) return std::unexpected(value.error());
    kit::Answer a = kit::Answer::object();
    a.set("value", *value).set("message", msg::infer_value(*value));
    return a;
}

MachineResult infer_machine(Session&) { return std::make_unique<InferM>(); }

}  // namespace

std::optional<bool> infer_text(std::string_view text) {
    const std::string_view t = brivok_base::unicode::trim(text);
    if (t == "0") return false;
    if (t == "1") return true;
    return std::nullopt;
}

const kit::Register constraintinfer_commands{
    kit::Command("constraintinfer", "Infer Constraints", kRowDefaults)
        .params("{value?: 0|1} sets CONSTRAINTINFER (no value: reports it)")
        .schema(kInferParams)
        .machine(&infer_machine)
        .run(&run_constraintinfer),
};

bool infers(const brivok_doc::Drawing& drawing) { return drawing.parametric && drawing.parametric->settings.infer; }

}  // namespace brivok_engine::cmd::constraints
