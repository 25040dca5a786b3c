#include "engine/cmd/kit/select_phase.hpp"

#include <algorithm>

#include "base/ascii.hpp"
#include "doc/json.hpp"
#include "engine/cmd/kit/answers.hpp"
#include "engine/cmd/kit/msg.hpp"
#include "engine/command.hpp"
#include "engine/session.hpp"

namespace brivok_engine::cmd::kit {

namespace ascii = brivok_base::ascii;

void SelectPhase::reset(bool single) {
    handles_.clear();
    members_.clear();
    members_made_ = true;
    history_.clear();
    done_ = false;
    single_ = single;
    removing_ = false;
}

void SelectPhase::begin(Session& session) {
    reset();
    std::vector<Handle> current = session.pickfirst_selection();
    if (!current.empty()) {
        session.remember_selection(current);
        std::vector<Handle> ignored;
        add(current, ignored);
        done_ = true;
    }
}

Prompt SelectPhase::prompt() const {
    const char* text = removing_ ? "Remove objects" : single_ ? "Select object" : "Select objects";
    return Prompt(text, Accept{.point = true, .select = true, .enter = true});
}

HandleSet& SelectPhase::members() {
    if (!members_made_) {
        members_.clear();
        members_.reserve(handles_.size());
        for (Handle h : handles_) members_.insert(h);
        members_made_ = true;
    }
    return members_;
}

bool SelectPhase::add(const std::vector<Handle>& list, std::vector<Handle>& added) {
    // A first list in ascending order (a whole space of a file written in handle order) repeats
    // none and is taken as it is; the set is made only should another list follow. What it added
    // is then all the phase holds, so it is not listed again.
    if (handles_.empty() &&
        std::adjacent_find(list.begin(), list.end(), [](Handle a, Handle b) { return !(a.value() < b.value()); }) == list.end()) {
        handles_ = list;
        members_made_ = false;
        return !list.empty();
    }
    HandleSet& held = members();
    held.reserve(handles_.size() + list.size());
    for (Handle h : list) {
        if (held.insert(h)) {
            handles_.push_back(h);
            added.push_back(h);
        }
    }
    return false;
}

void SelectPhase::take_out(const std::vector<Handle>& list, std::vector<Handle>& removed) {
    const HandleSet& held = members();
    HandleSet gone;
    for (Handle h : list) {
        if (held.contains(h)) gone.insert(h);
    }
    if (gone.empty()) return;
    std::vector<Handle> kept;
    kept.reserve(handles_.size() - gone.size());
    for (Handle h : handles_) {
        if (gone.contains(h)) {
            removed.push_back(h);
        } else {
            kept.push_back(h);
        }
    }
    handles_ = std::move(kept);
    // Made again from what is kept when next asked for.
    members_made_ = false;
}

std::expected<SelectPhase::Fed, EngineError> SelectPhase::feed(Session& session, const Input& in) {
    if (in.is(Input::Kind::Text) || in.is(Input::Kind::Keyword)) {
        const std::string word = ascii::lower(ascii::trim(in.str()));
        if (word == "a" || word == "add") {
            removing_ = false;
        } else if (word == "r" || word == "remove") {
            removing_ = true;
        } else if (word == "u" || word == "undo") {
            if (history_.empty()) {
                session.echo(std::string(msg::kNothingToUndo));
            } else {
                Entry last = std::move(history_.back());
                history_.pop_back();
                std::vector<Handle> ignored;
                if (last.whole) {
                    // Each later step undone, the phase holds just what that first list added.
                    handles_.clear();
                    members_.clear();
                    members_made_ = true;
                } else if (last.removal) {
                    add(last.handles, ignored);
                } else {
                    take_out(last.handles, ignored);
                }
            }
            session.echo(msg::total(handles_.size()));
            session.mirror_selection(handles_);
        } else {
            session.echo(std::string(msg::kInvalidSelection));
        }
        return Fed{};
    }
    if (in.is(Input::Kind::Handles)) {
        const auto& list = in.handle_list();
        std::vector<Handle> changed;
        bool whole = false;
        if (removing_) {
            take_out(list, changed);
        } else {
            whole = add(list, changed);
        }
        if (whole || !changed.empty()) {
            if (history_.size() >= kMaxHistory) history_.pop_front();
            history_.push_back(Entry{std::move(changed), removing_, whole});
        }
        if (list.empty()) {
            session.echo(std::string(msg::kNoneFound));
        } else {
            session.echo(msg::found(list.size(), handles_.size()));
        }
        session.mirror_selection(handles_);
        if (single_ && !handles_.empty()) {
            done_ = true;
            session.remember_selection(handles_);
            return Fed{Outcome::Finished, handles_};
        }
        return Fed{};
    }
    if (in.is(Input::Kind::Enter)) {
        done_ = true;
        if (handles_.empty()) return Fed{Outcome::Nothing, {}};
        session.remember_selection(handles_);
        return Fed{Outcome::Finished, handles_};
    }
    return Fed{};
}

// ---- SelectRun ----

SelectRun::SelectRun(std::string id, std::string name, std::optional<std::string> prompt_text, Refusal refusal)
    : id_(std::move(id)), name_(std::move(name)), prompt_text_(std::move(prompt_text)), refusal_(refusal) {}

StepResult SelectRun::run(std::string_view id, Session& session, const std::vector<Handle>& handles) {
    const CommandSpec* spec = session.commands().find(id);
    if (spec == nullptr) return std::unexpected(EngineError::unknown_command(std::string(id)));
    Json list = Json::array();
    for (Handle h : handles) list.push_back(h.hex());
    auto result = spec->run(session, Json{{"handles", std::move(list)}});
    if (!result) return std::unexpected(result.error());
    echo_message(session, *result);
    return Step::Done;
}

StepResult SelectRun::begin(Session& session) {
    std::vector<Handle> current = session.pickfirst_selection();
    if (!current.empty()) {
        session.remember_selection(current);
        auto step = run(id_, session, current);
        if (!step && refusal_ == Refusal::Ends) {
            session.echo(step.error().text());
            session.set_selection({});
            return Step::Done;
        }
        // A machine that ends either way leaves nothing selected, whether it picked the objects
        // or took them over.
        if (step && refusal_ == Refusal::Ends) session.set_selection({});
        return step;
    }
    phase_.reset(prompt_text_.has_value());
    return Step::Continue;
}

Prompt SelectRun::prompt(const Session&) const {
    if (prompt_text_ && !phase_.removing()) {
        return Prompt(*prompt_text_, Accept{.point = true, .select = true, .enter = true});
    }
    return phase_.prompt();
}

StepResult SelectRun::input(Session& session, const Input& in) {
    auto fed = phase_.feed(session, in);
    if (!fed) return std::unexpected(fed.error());
    switch (fed->outcome) {
        case SelectPhase::Outcome::Selecting: return Step::Continue;
        case SelectPhase::Outcome::Nothing: return Step::Done;
        case SelectPhase::Outcome::Finished: {
            auto step = run(id_, session, fed->handles);
            if (!step && refusal_ == Refusal::Ends) {
                session.echo(step.error().text());
                step = Step::Done;
            }
            if (step) session.set_selection({});
            return step;
        }
    }
    return Step::Continue;
}

}  // namespace brivok_engine::cmd::kit
