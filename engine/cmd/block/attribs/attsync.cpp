// ATTSYNC: one block's references rewritten from its attribute definitions, by JSON and typed.
#include "base/unicode.hpp"
#include "doc/drawing.hpp"
#include "doc/entity/entity.hpp"
#include "doc/entity/insert.hpp"
#include "doc/tables/block.hpp"
#include "engine/cmd/block/attribs/attribs.hpp"
#include "engine/cmd/block/attribs/msg.hpp"
#include "engine/cmd/block/msg.hpp"
#include "engine/cmd/kit/answer.hpp"
#include "engine/cmd/kit/command.hpp"
#include "engine/cmd/kit/params.hpp"
#include "engine/cmd/kit/select_phase.hpp"
#include "engine/command.hpp"
#include "engine/session.hpp"

namespace brivok_engine::cmd::attribs {

namespace {

// Rewrites a block's references through sync(), with the block named directly, found from one of
// its references, or chosen by questions. The questions form a state machine: Option leads to
// List, Name or Select, List goes back to where it was called from, and Select leads to Confirm
// once a reference is picked. Name and Confirm both end in finish(), which checks the block before
// it calls sync() and echoes the count. The parameter route calls sync() as soon as it has a name.
constexpr kit::Param kAttsyncParams[] = {
    // The row names two forms, `{name}` or `{handle}`; either may be left out.
    kit::text("name").unlisted(),
    // The second form of the row, which the row's one-form reading leaves out.
    kit::handles().unlisted(),
};

// Echoes the names of the blocks with attributes that match the patterns.
void list_blocks(Session& session, std::string_view patterns) {
    const auto names = blocks_with_attdefs(session, patterns);
    // Finding no match is reported as a message, not an error, so the caller's dialogue goes on.
    if (names.empty()) {
        session.echo(std::string(msg::kNoneMatch));
        return;
    }
    session.echo(msg::blocks_with_attributes(names));
}

// state_ tells which question is open. back_ matters only while List is open, and chosen_ only in
// Confirm, so each must be set before its state is entered.
class AttsyncM final : public Interactive {
public:
    enum class State : std::uint8_t { Option, List, Name, Select, Confirm };

    std::string name() const override { return "ATTSYNC"; }

    Prompt prompt(const Session&) const override {
        switch (state_) {
            case State::Option:
                return Prompt(std::string(msg::kOptionPrompt), Accept{.enter = true})
                    .kw({"?", "Name", "Select"})
                    .with_default("Select");
            case State::List:
                return Prompt(std::string(msg::kListPrompt), Accept{.text = true, .enter = true}).with_default("*");
            case State::Name:
                return Prompt(std::string(msg::kSyncNamePrompt), Accept{.text = true, .enter = true}).kw({"?"});
            case State::Select:
                return Prompt(std::string(msg::kSelectBlockPrompt), Accept{.point = true, .select = true, .enter = true});
            case State::Confirm:
                return Prompt(msg::sync_confirm(chosen_), Accept{.enter = true}).kw({"Yes", "No"}).with_default("Yes");
        }
        // Each state returns from the switch; this covers the path after it, which the function
        // still needs a value for.
        return {};
    }

    // An error returned from a case leaves state_ as it was, so the machine still stands at the
    // question that was refused.
    StepResult input(Session& session, const Input& in) override {
        switch (state_) {
            case State::Option:
                if (in.is_keyword("Name")) {
                    state_ = State::Name;
                } else if (in.is_keyword("?")) {
                    // Remembers which question asked for the list. Name sets this as well, so a
                    // "?" typed there comes back to Name and not to Option.
                    back_ = State::Option;
                    state_ = State::List;
                } else if (in.is_keyword("Select") || in.is(Input::Kind::Enter)) {
                    // The phase is reset before Select is entered, so a selection does not start
                    // from what an earlier one left behind.
                    phase_.reset(true);
                    state_ = State::Select;
                } else {
                    return std::unexpected(kit::message(msg::kInvalidKeyword));
                }
                return Step::Continue;
            case State::List: {
                if (!in.is(Input::Kind::Text) && !in.is(Input::Kind::Keyword) && !in.is(Input::Kind::Enter)) {
                    return Step::Continue;
                }
                const std::string_view typed = brivok_base::unicode::trim(in.str());
                // Blank text lists all blocks with attributes, in line with the "*" shown as the
                // default.
                list_blocks(session, typed.empty() ? "*" : typed);
                state_ = back_;
                return Step::Continue;
            }
            case State::Name: {
                if (in.is_keyword("?")) {
                    back_ = State::Name;
                    state_ = State::List;
                    return Step::Continue;
                }
                // Enter ends the command without syncing anything, whereas blank text below leaves
                // the question open.
                if (in.is(Input::Kind::Enter)) return Step::Done;
                if (!in.is(Input::Kind::Text)) return Step::Continue;
                const std::string_view typed = brivok_base::unicode::trim(in.str());
                if (typed.empty()) return Step::Continue;
                return finish(session, typed);
            }
            case State::Select: {
                // There are three ways on: more input is needed, nothing was selected and the
                // command ends, or the handles go to picked().
                auto fed = phase_.feed(session, in);
                if (!fed) return std::unexpected(fed.error());
                if (fed->outcome == kit::SelectPhase::Outcome::Selecting) return Step::Continue;
                if (fed->outcome == kit::SelectPhase::Outcome::Nothing) return Step::Done;
                return picked(session, fed->handles);
            }
            case State::Confirm:
                // "No" is itself a keyword, so it has to be tested before the next line, which
                // takes any other keyword, or Enter, as a yes.
                if (in.is_keyword("No")) return Step::Done;
                if (in.is(Input::Kind::Keyword) || in.is(Input::Kind::Enter)) return finish(session, chosen_);
                return std::unexpected(kit::message(msg::kInvalidKeyword));
        }
        return Step::Continue;
    }

    // Syncs the named block and reports the count.
    static StepResult finish(Session& session, std::string_view block) {
        auto drawing = session.doc();
        if (!drawing) return std::unexpected(drawing.error());
        // An unknown block and a block without variable definitions get their own messages here,
        // before sync() touches any reference.
        const auto def = (*drawing)->block(block);
        if (!def) return std::unexpected(kit::message(blocks::msg::not_found(block)));
        if (variable_defs(*def).empty()) return std::unexpected(kit::message(msg::no_attdefs(block)));
        auto done = sync(session, block);
        if (!done) return std::unexpected(done.error());
        // Echoes the stored name that sync() gives back, which may differ from what was typed.
        session.echo(msg::synchronized(done->first, done->second));
        return Step::Done;
    }

private:
    // The first reference among the handles decides. If its block has no variable definitions the
    // pick is refused, and later handles are not tried. Entities that are not references are
    // skipped.
    StepResult picked(Session& session, const std::vector<Handle>& handles) {
        // The selection and the phase are cleared before anything is checked, so a refused pick
        // leaves Select open with an empty start.
        session.set_selection({});
        phase_.reset(true);
        auto drawing = session.doc();
        if (!drawing) return std::unexpected(drawing.error());
        for (Handle h : handles) {
            const auto* ins = find_insert(**drawing, h);
            if (ins == nullptr) continue;
            if (!has_attdefs(session, ins->block)) return std::unexpected(kit::message(msg::no_attdefs(ins->block)));
            // Keeps the name itself, since `ins` points into the drawing and is valid only until
            // its store changes.
            chosen_ = ins->block;
            state_ = State::Confirm;
            return Step::Continue;
        }
        return std::unexpected(kit::message(msg::kNotBlockReference));
    }

    kit::SelectPhase phase_;
    std::string chosen_;
    State state_ = State::Option;
    State back_ = State::Option;
};

// A name wins over a handle: when both are given, the handles are not read at all.
std::expected<kit::Answer, EngineError> run_attsync(Session& session, const kit::Params& p) {
    auto name = p.opt_text("name");
    if (!name) return std::unexpected(name.error());
    std::string block;
    if (*name) {
        // The outer layer was checked above; the inner one holds the name when it was given.
        block = std::move(**name);
    } else {
        auto handles = p.handles();
        if (!handles) return std::unexpected(handles.error());
        // With neither a name nor a handle there is no target, and the call is refused.
        if (handles->empty()) return std::unexpected(p.bad(msg::kSyncTarget));
        auto drawing = session.doc();
        if (!drawing) return std::unexpected(drawing.error());
        // Only the first handle counts, and it must be a block reference. Unlike the typed pick,
        // later handles are not searched for one.
        const auto* ins = find_insert(**drawing, handles->front());
        if (ins == nullptr) return std::unexpected(p.bad(msg::kNotReference));
        block = ins->block;
    }
    // An unknown name is refused by sync() itself, and its error is passed on unchanged.
    auto done = sync(session, block);
    if (!done) return std::unexpected(done.error());
    kit::Answer a = kit::Answer::object();
    // The name comes from the result of sync(), so the answer shows the stored spelling and not
    // the caller's.
    a.set("block", done->first);
    a.set("references", done->second);
    return a;
}

MachineResult attsync_machine(Session&) { return std::make_unique<AttsyncM>(); }

}  // namespace

const kit::Register attsync_commands{
    kit::Command("attsync", "Synchronize Attributes", {.enabled = &has_doc, .undo = true})
        .menu({"Modify", "Object", "Attribute", "Synchronize Attributes"})
        .params("{name} or {handle} (a reference of the block) \u2192 {block, references}")
        .machine(&attsync_machine)
        .schema(kAttsyncParams)
        .run(&run_attsync),
};

}  // namespace brivok_engine::cmd::attribs
