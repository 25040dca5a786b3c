// ATTDISP: the attribute display setting ATTMODE, by JSON and typed.
#include "engine/cmd/block/attribs/attribs.hpp"
#include "engine/cmd/block/attribs/msg.hpp"
#include "engine/cmd/kit/answers.hpp"
#include "engine/cmd/kit/command.hpp"
#include "engine/command.hpp"
#include "engine/session.hpp"

namespace brivok_engine::cmd::attribs {

namespace {

// Sets ATTMODE from a required parameter or from a typed word. Both routes turn the word into a
// number with attmode() and store it with set_attmode(), so they accept the same words and refuse
// others before anything is written. The typed route keeps no state: its default is read from the
// drawing whenever the question is built.
class AttdispM final : public Interactive {
public:
    std::string name() const override { return "ATTDISP"; }

    Prompt prompt(const Session& session) const override {
        const std::int64_t mode = current_attmode(session);
        // Values other than 0 and 2 are shown as Normal.
        return Prompt(std::string(msg::kVisibilityPrompt), Accept{.enter = true})
            .kw({"Normal", "ON", "OFF"})
            .with_default(mode == 0 ? "OFF" : mode == 2 ? "ON" : "Normal");
    }

    StepResult input(Session& session, const Input& in) override {
        // Enter keeps the current setting by writing nothing; the default on show is not parsed or
        // stored.
        if (in.is(Input::Kind::Enter)) return Step::Done;
        // Plain text is let through as well as keywords, because attmode() does its own reading of
        // the word.
        if (!in.is(Input::Kind::Keyword) && !in.is(Input::Kind::Text)) return Step::Continue;
        const auto mode = attmode(in.str());
        if (!mode) return std::unexpected(kit::message(msg::kInvalidKeyword));
        auto set = set_attmode(session, *mode);
        if (!set) return std::unexpected(set.error());
        return Step::Done;
    }
};

}  // namespace

namespace {

constexpr kit::Param kAttdispParams[] = {kit::text("mode").required().described("\"normal\", \"on\" or \"off\"")};

std::expected<kit::Answer, EngineError> run_attdisp(Session& session, const kit::Params& p) {
    auto word = p.text("mode");
    if (!word) return std::unexpected(word.error());
    const auto mode = attmode(*word);
    if (!mode) return std::unexpected(p.refuse("mode"));
    auto set = set_attmode(session, *mode);
    if (!set) return std::unexpected(set.error());
    kit::Answer a = kit::Answer::object();
    // The answer carries the number, not the word: "on" gives 2.
    a.set("attmode", *mode);
    return a;
}

MachineResult attdisp_machine(Session&) { return std::make_unique<AttdispM>(); }

}  // namespace

const kit::Register attdisp_commands{
    kit::Command("attdisp", "Attribute Display", {.enabled = &has_doc, .undo = true})
        .params("{mode: \"normal\" | \"on\" | \"off\"} (sets ATTMODE to 1 / 2 / 0) \u2192 {attmode}")
        .schema(kAttdispParams)
        .machine(&attdisp_machine)
        .run(&run_attdisp),
};

}  // namespace brivok_engine::cmd::attribs
