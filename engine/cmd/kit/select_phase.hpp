// The "Select objects" step that interactive commands share (`SelectPhase`), and the machine
// that selects objects and then runs a command's JSON run function on them (`SelectRun`).
//
// What reaches a phase has passed the session's selection preprocessing: picks, windows, modes
// and the words Previous, Last and All arrive as handle lists, so the phase only adds or removes
// handles, keeps the history for Undo, echoes counts and mirrors its handles in the document's
// selection.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <expected>
#include <optional>
#include <string>
#include <vector>

#include "engine/error.hpp"
#include "engine/handle_set.hpp"
#include "engine/interactive.hpp"

namespace brivok_engine::cmd::kit {

class SelectPhase {
public:
    static constexpr std::size_t kMaxHistory = 1000;

    enum class Outcome : std::uint8_t {
        Selecting,  // keep prompting
        Finished,   // ended with handles (remembered as the previous selection)
        Nothing,    // ended with nothing selected
    };
    struct Fed {
        Outcome outcome = Outcome::Selecting;
        std::vector<Handle> handles;  // a copy of the selection when finished
    };

    // With PICKFIRST on and a selection in the document, takes it (remembered as the previous
    // selection) and is done at once; else starts empty.
    void begin(Session& session);
    // Empties the phase; `single` makes the first handle list that leaves it non-empty end it.
    void reset(bool single = false);
    std::expected<Fed, EngineError> feed(Session& session, const Input& in);
    // "Remove objects", "Select object" or "Select objects": points, object selection and Enter.
    Prompt prompt() const;

    const std::vector<Handle>& handles() const { return handles_; }
    bool done() const { return done_; }
    bool single() const { return single_; }
    bool removing() const { return removing_; }
    void set_single(bool on) { single_ = on; }

private:
    struct Entry {
        std::vector<Handle> handles;  // what one input added or removed
        bool removal = false;
        bool whole = false;  // the first list into an empty phase, not listed: all it then held
    };
    // Adds the handles not held yet, listing them in `added`; true (and nothing listed) when the
    // list was taken whole into an empty phase.
    bool add(const std::vector<Handle>& list, std::vector<Handle>& added);
    void take_out(const std::vector<Handle>& list, std::vector<Handle>& removed);
    // The set of handles_, made when first asked for after it went stale.
    HandleSet& members();

    std::vector<Handle> handles_;
    // Stale (and not looked at) while `members_made_` is false: a phase that takes one list and
    // ends (all of a drawing, then Enter) never needs it.
    HandleSet members_;
    bool members_made_ = true;
    std::deque<Entry> history_;
    bool done_ = false;
    bool single_ = false;
    bool removing_ = false;
};

// Selects objects, then runs the command `id` with {"handles": [hex texts]}. A refusal of that
// run fails the input (the machine stays at its prompt), or, with `Refusal::Ends`, is echoed and
// ends the command with the selection emptied; with `Refusal::Ends` a run on a pre-selection
// empties it too.
class SelectRun final : public Interactive {
public:
    enum class Refusal : std::uint8_t { Stays, Ends };
    SelectRun(std::string id, std::string name, std::optional<std::string> prompt_text = std::nullopt,
              Refusal refusal = Refusal::Stays);

    // Looks the command up, runs it on the handles, echoes its result's "message"; done.
    static StepResult run(std::string_view id, Session& session, const std::vector<Handle>& handles);

    std::string name() const override { return name_; }
    Prompt prompt(const Session& session) const override;
    StepResult input(Session& session, const Input& in) override;
    StepResult begin(Session& session) override;

    const SelectPhase& phase() const { return phase_; }

private:
    SelectPhase phase_;
    std::string id_;
    std::string name_;
    std::optional<std::string> prompt_text_;
    Refusal refusal_;
};

}  // namespace brivok_engine::cmd::kit
