// The typed faces of REVERSE, CHSPACE and FLATTEN: objects are selected (or the pre-selection
// taken with PICKFIRST on), then the operation runs once on all of them and the command ends.
#include <memory>

#include "engine/cmd/kit/select_phase.hpp"
#include "engine/cmd/modify/msg.hpp"
#include "engine/cmd/modify/object_commands.hpp"
#include "engine/session.hpp"

namespace brivok_engine::cmd::modify2 {

namespace {

// Chosen once by the factory; it decides the command's name and which operation act() runs.
enum class Op : std::uint8_t { Reverse, Chspace, Flatten };

// Every space other than the model reads as PAPER, whichever layout it is.
const char* space_word(const brivok_doc::Space& s) { return s.is_model() ? "MODEL" : "PAPER"; }

// The select phase owns the prompt and the input until it has a selection; act() then does the
// work in one step and ends the command, so there is no state after selecting.
class SelOp final : public Interactive {
public:
    explicit SelOp(Op op) : op_(op) {}

    std::string name() const override {
        switch (op_) {
            case Op::Reverse: return "REVERSE";
            case Op::Chspace: return "CHSPACE";
            case Op::Flatten: return "FLATTEN";
        }
        // Reached only by a value outside the enumerators.
        return {};
    }

    Prompt prompt(const Session&) const override { return phase_.prompt(); }

    StepResult begin(Session& session) override {
        phase_.begin(session);
        // A phase that is already done after begin() has its objects, so the operation runs
        // without a prompt.
        if (!phase_.done()) return Step::Continue;
        return act(session, phase_.handles());
    }

    StepResult input(Session& session, const Input& in) override {
        auto fed = phase_.feed(session, in);
        if (!fed) return std::unexpected(fed.error());
        switch (fed->outcome) {
            case kit::SelectPhase::Outcome::Selecting: return Step::Continue;
            // Ending the selection with no objects cancels: the operation isn't called with an
            // empty list.
            case kit::SelectPhase::Outcome::Nothing: return Step::Cancel;
            case kit::SelectPhase::Outcome::Finished: return act(session, fed->handles);
        }
        return Step::Continue;
    }

private:
    // Each operation returns its error before the message and the clearing below, so after a
    // failure the selection is left as it was.
    StepResult act(Session& session, const std::vector<Handle>& handles) {
        std::string line;
        switch (op_) {
            case Op::Reverse: {
                auto n = reverse(session, handles);
                if (!n) return std::unexpected(n.error());
                line = modify::msg::reversed(*n);
                break;
            }
            case Op::Flatten: {
                auto n = flatten(session, handles);
                if (!n) return std::unexpected(n.error());
                line = modify::msg::flattened(*n);
                break;
            }
            case Op::Chspace: {
                // Neither optional argument is given, so chspace settles them itself; the message
                // takes both spaces from its result.
                auto r = chspace(session, handles, std::nullopt, std::nullopt);
                if (!r) return std::unexpected(r.error());
                line = modify::msg::space_changed(r->moved, space_word(r->from), space_word(r->to));
                break;
            }
        }
        session.echo(std::move(line));
        // Cleared only after success, so the objects don't stay selected for the next command.
        session.set_selection({});
        return Step::Done;
    }

    Op op_;
    // Holds the selection progress between calls to input(), and its prompt is the only one this
    // command shows.
    kit::SelectPhase phase_;
};

}  // namespace

// The factories differ only in the operation they hand over; the session isn't needed until
// begin().
MachineResult reverse_machine(Session&) { return std::make_unique<SelOp>(Op::Reverse); }
MachineResult flatten_machine(Session&) { return std::make_unique<SelOp>(Op::Flatten); }
MachineResult chspace_machine(Session&) { return std::make_unique<SelOp>(Op::Chspace); }

}  // namespace brivok_engine::cmd::modify2
