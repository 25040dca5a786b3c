// REDO and MREDO: redo steps on one document, their run functions and the machine MredoM.
#include <cstdint>

#include "doc/json.hpp"
#include "engine/cmd/edit/msg.hpp"
#include "engine/cmd/edit/undo.hpp"
#include "engine/cmd/kit/answers.hpp"
#include "engine/cmd/kit/command.hpp"
#include "engine/cmd/kit/json_answer.hpp"
#include "engine/cmd/kit/json_values.hpp"
#include "engine/params.hpp"
#include "engine/session.hpp"

namespace brivok_engine::cmd::edit {

// Redoes up to `n` steps and stops at the first one that yields no label, so a count beyond what
// is left is no error: asking for 5 with 2 available redoes 2. The collected labels serve as the
// counter, the message and the `redone` list.
Json redo_in(DocState& doc, std::size_t n) {
    std::vector<std::string> labels;
    while (labels.size() < n) {
        auto label = doc.redo();
        if (!label) break;
        labels.push_back(std::move(*label));
    }
    return Json{{"message", labels.empty() ? std::string("Nothing to redo") : joined(labels)},
                {"redone", labels}};
}

// Shared by run_mredo and the machine MredoM, so typed and called forms follow one path. A true
// `all` wins over `count`, which is then not even read.
std::expected<Json, EngineError> mredo_call(Session& session, const Json& params) {
    const auto all = opt_bool("mredo", params, "all");
    if (!all) return std::unexpected(all.error());
    if (all->value_or(false)) {
        auto doc = session.state();
        if (!doc) return std::unexpected(doc.error());
        // The stack's size becomes the step count. An empty stack still asks for one step, which
        // ends in the answer "Nothing to redo".
        const std::size_t n = (*doc)->redo_stack().size();
        return redo_steps(session, n == 0 ? 1 : n);
    }
    const auto count = read_count("mredo", params);
    if (!count) return std::unexpected(count.error());
    return redo_steps(session, *count);
}

// The running command is cancelled before the document state is fetched, so the redo works on the
// state as the cancel leaves it.
std::expected<Json, EngineError> redo_steps(Session& session, std::size_t n) {
    cancel_running(session);
    auto doc = session.state();
    if (!doc) return std::unexpected(doc.error());
    return redo_in(**doc, n);
}

namespace {

// A `count` that is no whole number is refused in the undo commands' words.
constexpr kit::Param kRedoParams[] = {kit::value("count")};
constexpr kit::Param kMredoParams[] = {kit::value("count"), kit::value("all")};

// The given values go back to JSON form because read_count and mredo_call take their parameters
// that way.
std::expected<kit::Answer, EngineError> run_redo(Session& session, const kit::Params& p) {
    const auto count = read_count("redo", kit::given_values(p));
    if (!count) return std::unexpected(count.error());
    auto r = redo_steps(session, *count);
    if (!r) return std::unexpected(std::move(r.error()));
    return kit::answer_of(*r);
}

std::expected<kit::Answer, EngineError> run_mredo(Session& session, const kit::Params& p) {
    auto r = mredo_call(session, kit::given_values(p));
    if (!r) return std::unexpected(std::move(r.error()));
    return kit::answer_of(*r);
}

MachineResult mredo_machine(Session&) { return std::make_unique<MredoM>(); }

}  // namespace

// ---- MredoM ----

Prompt MredoM::prompt(const Session&) const {
    return Prompt("Enter number of actions", Accept{.number = true, .enter = true}).kw({"All", "Last"});
}

// Turns each answer into the parameters a call would give: All becomes `all: true`, Last becomes a
// count of 1, and typed text such as 3 becomes a count of 3. Enter ends the command without
// redoing anything, and other input leaves the prompt open.
StepResult MredoM::input(Session& session, const Input& in) {
    Json params;
    if (in.is(Input::Kind::Enter)) return Step::Done;
    if (in.is_keyword("All")) {
        params = Json{{"all", true}};
    } else if (in.is_keyword("Last")) {
        params = Json{{"count", 1}};
    } else if (in.is(Input::Kind::Text)) {
        auto n = positive_integer(in.str());
        // Text that is no positive integer is refused before any step is redone.
        if (!n) return std::unexpected(kit::message(msg::kPositiveInteger));
        params = Json{{"count", *n}};
    } else {
        return Step::Continue;
    }
    auto result = mredo_call(session, params);
    if (!result) return std::unexpected(result.error());
    // A machine returns no JSON answer, so the result's message is echoed to the session instead.
    kit::echo_message(session, *result);
    return Step::Done;
}

// REDO has no machine and runs without a prompt, while MREDO has both: the machine asks for the
// number, and the run function takes it from parameters. Both are enabled through has_doc.
const kit::Register redo_commands{
    kit::Command("redo", "Redo", {.enabled = &has_doc})
        .shortcut("Cmd+Shift+Z")
        .menu({"Edit", "Redo"})
        .params("{count?: n}")
        .schema(kRedoParams)
        .run(&run_redo),
    kit::Command("mredo", "Redo", {.enabled = &has_doc})
        .params("{count?: n} | {all: true}")
        .schema(kMredoParams)
        .machine(&mredo_machine)
        .run(&run_mredo),
};

}  // namespace brivok_engine::cmd::edit
