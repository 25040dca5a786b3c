// ATTDISP: the attribute display setting ATTMODE, by JSON and typed.
#include "doc/json.hpp"
#include "engine/cmd/block/attribs/attribs.hpp"
#include "engine/cmd/block/attribs/msg.hpp"
#include "engine/cmd/kit/answers.hpp"
#include "engine/command.hpp"
#include "engine/params.hpp"
#include "engine/session.hpp"

namespace brivok_engine::cmd::attribs {

namespace {

class AttdispM final : public Interactive {
public:
    std::string name() const override { return "ATTDISP"; }

    Prompt prompt(const Session& session) const override {
        const std::int64_t mode = current_attmode(session);
        return Prompt(std::string(msg::kVisibilityPrompt), Accept{.enter = true})
            .kw({"Normal", "ON", "OFF"})
            .with_default(mode == 0 ? "OFF" : mode == 2 ? "ON" : "Normal");
    }

    StepResult input(Session& session, const Input& in) override {
        if (in.is(Input::Kind::Enter)) return Step::Done;
        if (!in.is(Input::Kind::Keyword) && !in.is(Input::Kind::Text)) return Step::Continue;
        const auto mode = attmode(in.str());
        if (!mode) return std::unexpected(kit::message(msg::kInvalidKeyword));
        auto set = set_attmode(session, *mode);
        if (!set) return std::unexpected(set.error());
        return Step::Done;
    }
};

}  // namespace

std::expected<Json, EngineError> run_attdisp(Session& session, const Json& params) {
    const auto word = str_param(params, "mode");
    const auto mode = word ? attmode(*word) : std::nullopt;
    if (!mode) return std::unexpected(bad("attdisp", msg::kModeRequired));
    return set_attmode(session, *mode);
}

MachineResult attdisp_machine(Session&) { return std::make_unique<AttdispM>(); }

}  // namespace brivok_engine::cmd::attribs
