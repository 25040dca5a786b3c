// UNDO and U: the undo options on one document once a document is active, their run functions
// and the machine UndoM.
#include "base/ascii.hpp"
#include "engine/cmd/edit/undo.hpp"

#include <cstdint>
#include <limits>

#include "doc/json.hpp"
#include "engine/cmd/edit/msg.hpp"
#include "engine/cmd/kit/answers.hpp"
#include "engine/cmd/kit/command.hpp"
#include "engine/cmd/kit/json_answer.hpp"
#include "engine/cmd/kit/json_values.hpp"
#include "engine/params.hpp"
#include "engine/session.hpp"

namespace brivok_engine::cmd::edit {

namespace ascii = brivok_base::ascii;

namespace {

// Undoes while the depth is above `target` (or `count` steps); labels newest first.
std::vector<std::string> undo_down(DocState& doc, std::size_t target, std::size_t count) {
    // Two limits work together: Count passes target 0 with a step count, Back passes a mark's
    // depth with SIZE_MAX as the count. With depth 3 and target 1, two steps are undone. A target
    // at or above the current depth undoes nothing and gives an empty list.
    std::vector<std::string> labels;
    while (doc.undo_depth() > target && labels.size() < count) {
        auto label = doc.undo();
        // A failed undo ends the loop, which could otherwise repeat without the depth ever going
        // down. The labels gathered so far are still returned.
        if (!label) break;
        labels.push_back(std::move(*label));
    }
    return labels;
}

// Free text is accepted besides the two keywords, so a wrong word reaches the machine and gets its
// own refusal. The flag `yes` only picks the default that Enter will answer.
Prompt yes_no(std::string text, bool yes) {
    Prompt p(std::move(text), Accept{.text = true, .enter = true});
    return std::move(p).kw({"Yes", "No"}).with_default(yes ? "Yes" : "No");
}

}  // namespace

// Gives an empty string for an empty list, so undo_in checks for that case first and uses a
// message of its own.
std::string joined(const std::vector<std::string>& labels) {
    std::string out;
    for (const auto& l : labels) {
        if (!out.empty()) out += ", ";
        out += l;
    }
    return out;
}

// Cancelling may itself record a step, as a partly drawn line does. Callers must do it before they
// look at the undo stack, or that step would be missed.
void cancel_running(Session& session) {
    if (session.running_command()) session.cancel();
}

// Decimal digits with an optional leading "+", at least 1 (saturating).
std::optional<std::uint64_t> positive_integer(std::string_view text) {
    // The trimmed view points into `text`, so nothing is copied.
    std::string_view t = ascii::trim(text);
    if (!t.empty() && t.front() == '+') t.remove_prefix(1);
    // Catches blank input and a lone "+", which is empty once the sign is removed.
    if (t.empty()) return std::nullopt;
    std::uint64_t n = 0;
    for (char c : t) {
        if (c < '0' || c > '9') return std::nullopt;
        // The bound is checked before multiplying, so n * 10 + 9 cannot wrap. Once n reaches
        // UINT64_MAX it stays there for the remaining digits, and a very long number reads as a
        // huge count instead of a small wrapped one.
        n = n > (UINT64_MAX - 9) / 10 ? UINT64_MAX : n * 10 + static_cast<std::uint64_t>(c - '0');
    }
    // "0" and "000" are refused here, unlike a JSON count of 0, which read_count takes as 1.
    if (n == 0) return std::nullopt;
    return n;
}

// The names go into the message that says which option needs UNDO Control All.
std::string_view undo_mode_name(UndoMode mode) {
    switch (mode) {
        case UndoMode::Count: return "Count";
        case UndoMode::Mark: return "Mark";
        case UndoMode::Back: return "Back";
        case UndoMode::Begin: return "Begin";
        case UndoMode::End: return "End";
        case UndoMode::Auto: return "Auto";
        case UndoMode::Control: return "Control";
    }
    return "Count";
}

// Only a missing, null or blank mode falls back to Count. A wrong type or an unknown word is an
// error, so a misspelt mode never undoes a step by accident.
std::expected<UndoMode, EngineError> read_mode(const Json& params) {
    const Json* m = member(params, "mode");
    if (!m || m->is_null()) return UndoMode::Count;
    if (!m->is_string()) return std::unexpected(bad("undo", msg::kUndoModes));
    std::string t = ascii::lower(ascii::trim(m->get_ref<const std::string&>()));
    if (t.empty() || t == "count") return UndoMode::Count;
    if (t == "mark") return UndoMode::Mark;
    if (t == "back") return UndoMode::Back;
    if (t == "begin" || t == "group") return UndoMode::Begin;
    if (t == "end") return UndoMode::End;
    if (t == "auto") return UndoMode::Auto;
    if (t == "control") return UndoMode::Control;
    return std::unexpected(bad("undo", msg::kUndoModes));
}

std::expected<std::size_t, EngineError> read_count(std::string_view id, const Json& params) {
    auto n = opt_whole(id, params, "count", 0);
    if (!n) return std::unexpected(n.error());
    // Missing and 0 both mean one step, so the result always lies between 1 and 1000.
    if (!*n || **n == 0) return 1;
    // The cap is applied before the cast, so the value fits std::size_t on every platform.
    return **n > 1000 ? 1000 : static_cast<std::size_t>(**n);
}

// Reads a switch from a boolean, an integer or a yes/no word. An empty result covers both a
// missing key and an unreadable value; callers that must tell these apart use on_checked.
std::optional<bool> on_param(const Json& params, std::string_view key) {
    const Json* v = member(params, key);
    if (!v) return std::nullopt;
    if (v->is_boolean()) return v->get<bool>();
    // This test has to come before is_number_integer, which is true for unsigned numbers as well.
    // Otherwise a value above the signed range would be read as int64 and not refused.
    if (v->is_number_unsigned()) {
        auto n = v->get<std::uint64_t>();
        if (n > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) return std::nullopt;
        return n != 0;
    }
    if (v->is_number_integer()) return v->get<std::int64_t>() != 0;
    if (v->is_string()) {
        std::string t = ascii::lower(ascii::trim(v->get_ref<const std::string&>()));
        if (t == "1" || t == "y" || t == "on" || t == "yes" || t == "true") return true;
        if (t == "0" || t == "n" || t == "no" || t == "off" || t == "false") return false;
    }
    return std::nullopt;
}

// Three outcomes: an error for an unreadable value, an empty optional for a missing or null one,
// and otherwise the switch itself. For example {"on":"maybe"} is refused, {} gives an empty
// optional and {"on":"off"} gives false.
std::expected<std::optional<bool>, EngineError> on_checked(std::string_view id, const Json& params,
                                                           std::string_view key) {
    const Json* v = member(params, key);
    if (v == nullptr || v->is_null()) return std::optional<bool>();
    // The condition tests whether a value was read, not whether it is true, so a readable false is
    // returned here too.
    if (auto on = on_param(params, key)) return on;
    return std::unexpected(bad(id, brivok_engine::msg::required(key, "true or false")));
}

EngineError undo_off() { return kit::message(msg::kUndoOff); }

// Reads the marks and bits at the moment of the call, so it must run after the change it reports.
// Begin, for example, answers with the open group's bit already set.
Json undo_state(const DocState& doc, std::string_view message) {
    return Json{{"marks", doc.undo_marks()},
                {"message", std::string(message)},
                {"undoctl", doc.undo_ctl().bits()}};
}

// Carries out one undo option on a document and returns the JSON answer. Options that work on
// marks or groups need Control All, and Count needs anything but None. Auto and Control run in
// every state, which is what lets Control turn undo back on after None.
std::expected<Json, EngineError> undo_in(DocState& doc, UndoMode mode, const Json& params) {
    const UndoControl control = doc.undo_ctl().control;
    if ((mode == UndoMode::Mark || mode == UndoMode::Back || mode == UndoMode::Begin ||
         mode == UndoMode::End) &&
        control != UndoControl::All) {
        return std::unexpected(kit::message(msg::undo_needs_all(undo_mode_name(mode))));
    }
    switch (mode) {
        case UndoMode::Count: {
            if (control == UndoControl::None) return std::unexpected(undo_off());
            const auto count = read_count("undo", params);
            if (!count) return std::unexpected(count.error());
            // An open group becomes a finished step first, so the count takes it as one. This
            // comes after the checks above, so a refused call leaves the group open.
            doc.end_undo_group();
            auto labels = undo_down(doc, 0, *count);
            // An empty stack is a normal answer, not an error, and it carries no `undone` key.
            if (labels.empty()) return Json{{"message", "Everything has been undone"}};
            return Json{{"message", joined(labels)}, {"undone", labels}};
        }
        case UndoMode::Mark:
            doc.undo_mark();
            return undo_state(doc, "Mark set");
        case UndoMode::Back: {
            // An unreadable answer is refused rather than taken for the default, which undoes
            // everything when there is no mark.
            const auto confirm = on_checked("undo", params, "confirm");
            if (!confirm) return std::unexpected(confirm.error());
            // Must come before pop_mark: closing the group removes marks set inside it, and a
            // depth taken from such a mark would no longer fit the shortened stack.
            doc.end_undo_group();
            std::size_t target = 0;
            if (auto mark = doc.pop_mark()) {
                // With a mark the confirm value is not used. Without one the target stays 0, which
                // means everything.
                target = *mark;
            } else if (*confirm == false) {
                return undo_state(doc, "Nothing undone");
            }
            auto labels = undo_down(doc, target, SIZE_MAX);
            // An empty list has two readings. With target 1 and depth 1 the document is already at
            // its mark; with target 0 there is nothing left at all.
            std::string message = !labels.empty() ? joined(labels)
                                  : target > 0    ? std::string("Back at the mark")
                                                  : std::string("Everything has been undone");
            Json result = undo_state(doc, message);
            result["undone"] = labels;
            return result;
        }
        case UndoMode::Begin: {
            // The return value tells whether a group was open. Groups do not nest: a second Begin
            // closes the first and starts another.
            const bool was_open = doc.end_undo_group();
            doc.begin_undo_group();
            return undo_state(doc, was_open ? "Group ended; new group begun" : "Group begun");
        }
        case UndoMode::End:
            return undo_state(doc, doc.end_undo_group() ? "Group ended" : "No group to end");
        case UndoMode::Auto: {
            // Here a missing switch is as wrong as an unreadable one, so on_param's single empty
            // result is enough.
            auto on = on_param(params, "on");
            if (!on) return std::unexpected(bad("undo", msg::kUndoAutoOn));
            doc.set_undo_auto(*on);
            return undo_state(doc, *on ? "UNDO Auto on" : "UNDO Auto off");
        }
        case UndoMode::Control: {
            const auto control_name = opt_str("undo", params, "control", msg::kUndoControls);
            if (!control_name) return std::unexpected(control_name.error());
            // A missing `control` means All, so a bare {"mode":"control"} turns undo back on.
            std::string c = ascii::lower(ascii::trim(control_name->value_or("all")));
            if (c == "all") {
                doc.set_undo_control(UndoControl::All);
                return undo_state(doc, "UNDO Control All");
            }
            if (c == "none") {
                doc.set_undo_control(UndoControl::None);
                return undo_state(doc, "UNDO Control None: undo is off");
            }
            if (c == "one") {
                doc.set_undo_control(UndoControl::One);
                return undo_state(doc, "UNDO Control One: only the last step can be undone");
            }
            if (c == "combine") {
                const auto on = on_checked("undo", params, "on");
                if (!on) return std::unexpected(on.error());
                // Naming the option without `on` switches it on; the same holds for layer below.
                // Neither touches the All, None or One choice.
                doc.set_undo_combine(on->value_or(true));
                return undo_state(doc, "UNDO Control Combine set");
            }
            if (c == "layer") {
                const auto on = on_checked("undo", params, "on");
                if (!on) return std::unexpected(on.error());
                doc.set_undo_layer(on->value_or(true));
                return undo_state(doc, "UNDO Control Layer set");
            }
            return std::unexpected(bad("undo", msg::kUndoControls));
        }
    }
    return std::unexpected(bad("undo", msg::kUndoModes));
}

// Shared by the run functions and UndoM. The cancel comes first, so a running command ends even
// when the mode turns out to be wrong, and the step it may record is on the stack before undo_in
// starts.
std::expected<Json, EngineError> undo_call(Session& session, const Json& params) {
    cancel_running(session);
    auto mode = read_mode(params);
    if (!mode) return std::unexpected(mode.error());
    auto doc = session.state();
    if (!doc) return std::unexpected(doc.error());
    return undo_in(**doc, *mode, params);
}

namespace {

// Every key is read by UNDO's own readers: `on` and `confirm` take yes/no words and numbers as
// well as booleans, and a `count` that is no whole number is refused in their words.
constexpr kit::Param kUndoParams[] = {
    kit::value("count"), kit::value("mode"), kit::value("confirm"), kit::value("on"), kit::value("control"),
};

std::expected<kit::Answer, EngineError> run_u(Session& session, const kit::Params&) {
    // The empty object reads as mode Count with one step; parameters given to U are ignored.
    auto r = undo_call(session, Json::object());
    if (!r) return std::unexpected(std::move(r.error()));
    return kit::answer_of(*r);
}

std::expected<kit::Answer, EngineError> run_undo(Session& session, const kit::Params& p) {
    auto r = undo_call(session, kit::given_values(p));
    if (!r) return std::unexpected(std::move(r.error()));
    return kit::answer_of(*r);
}

MachineResult undo_machine(Session&) { return std::make_unique<UndoM>(); }

}  // namespace

// ---- UndoM ----

UndoM::State UndoM::effective(const Session& session) const {
    // With undo off, the main question has nothing to offer but the control option, so Main turns
    // into Control. States reached by an answer are left as they are.
    auto doc = session.state();
    if (state_ == State::Main && doc && (*doc)->undo_ctl().control == UndoControl::None) {
        return State::Control;
    }
    return state_;
}

Prompt UndoM::prompt(const Session& session) const {
    auto doc = session.state();
    // Without a document the prompt is built from a default UndoCtl instead of failing.
    const UndoCtl ctl = doc ? (*doc)->undo_ctl() : UndoCtl{};
    switch (effective(session)) {
        case State::Main: {
            Prompt p("Enter the number of operations to undo", Accept{.number = true, .enter = true});
            // Under One the options that need Control All are not offered, as undo_in would refuse
            // them.
            if (ctl.control == UndoControl::One) return std::move(p).kw({"Control"}).with_default("1");
            return std::move(p).kw({"Auto", "Control", "BEgin", "End", "Mark", "Back"}).with_default("1");
        }
        case State::Auto:
            return Prompt("Enter UNDO Auto mode", Accept{.text = true, .enter = true})
                .kw({"ON", "OFF"})
                .with_default(ctl.auto_group ? "ON" : "OFF");
        case State::Control:
            return Prompt("Enter an UNDO control option", Accept{.text = true, .enter = true})
                .kw({"All", "None", "One", "Combine", "Layer"})
                .with_default("All");
        case State::Combine: return yes_no("Combine zooms and pans into one undo step?", ctl.combine);
        case State::Layer:
            return yes_no("Combine layer property changes into one undo step?", ctl.layer);
        case State::BackConfirm: return yes_no("No mark: undo everything?", true);
    }
    return Prompt();
}

// Ends the command whether or not the call worked; a failure is only echoed. Wrong answers are
// treated differently: input returns an error for them without changing to another question.
StepResult UndoM::finish(Session& session, const std::expected<Json, EngineError>& result) {
    if (result) {
        kit::echo_message(session, *result);
    } else {
        session.echo(result.error().text());
    }
    return Step::Done;
}

StepResult UndoM::input(Session& session, const Input& in) {
    auto doc = session.state();
    if (!doc) return std::unexpected(doc.error());
    // prompt is const and only computes the shown state, so it is stored here. Without this, an
    // answer to the control question would be handled as one to the main question.
    state_ = effective(session);
    // Enter answers the prompt's default.
    std::string answer;
    if (in.is(Input::Kind::Enter)) {
        // Taking the default from the prompt itself keeps what Enter does equal to what the user
        // sees in angle brackets.
        answer = prompt(session).default_answer.value_or("");
    } else if (in.is(Input::Kind::Keyword) || in.is(Input::Kind::Text)) {
        answer = in.str();
    } else {
        return Step::Continue;
    }
    // Separates a recognised keyword from free text that happens to spell the same word. In the
    // main state such text is read as a number and refused.
    const bool keyword = in.is(Input::Kind::Keyword) || in.is(Input::Kind::Enter);
    auto run = [&](Json params) { return finish(session, undo_call(session, params)); };
    switch (state_) {
        case State::Main:
            if (keyword && answer == "Auto") {
                state_ = State::Auto;
                return Step::Continue;
            }
            if (keyword && answer == "Control") {
                state_ = State::Control;
                return Step::Continue;
            }
            if (keyword && answer == "Back") {
                // A mark inside an open group goes when Back closes the group: without one left,
                // Back would undo everything, so it asks first.
                if ((*doc)->back_marks() > 0) return run(Json{{"mode", "back"}});
                state_ = State::BackConfirm;
                return Step::Continue;
            }
            if (keyword && answer == "Mark") return run(Json{{"mode", "mark"}});
            if (keyword && answer == "BEgin") return run(Json{{"mode", "begin"}});
            if (keyword && answer == "End") return run(Json{{"mode", "end"}});
            // Enter arrives here as the default "1" and undoes one step. Larger counts are passed
            // on as typed and limited by read_count.
            if (auto n = positive_integer(answer)) return run(Json{{"count", *n}});
            return std::unexpected(kit::message(msg::kPositiveInteger));
        case State::Auto:
            if (answer == "ON" || answer == "OFF") {
                return run(Json{{"mode", "auto"}, {"on", answer == "ON"}});
            }
            return std::unexpected(kit::message(msg::kOnOrOff));
        case State::Control:
            if (answer == "All" || answer == "None" || answer == "One") {
                // undo_in lowercases the word anyway, so "None" and "none" reach the same branch.
                return run(Json{{"mode", "control"}, {"control", ascii::lower(answer)}});
            }
            if (answer == "Combine") {
                state_ = State::Combine;
                return Step::Continue;
            }
            if (answer == "Layer") {
                state_ = State::Layer;
                return Step::Continue;
            }
            return std::unexpected(kit::message(msg::kUndoControlChoice));
        case State::Combine:
        case State::Layer:
            if (answer == "Yes" || answer == "No") {
                // Both questions share this branch; state_ still tells which one was asked and
                // picks the control name.
                return run(Json{{"mode", "control"},
                                {"control", state_ == State::Combine ? "combine" : "layer"},
                                {"on", answer == "Yes"}});
            }
            return std::unexpected(kit::message(msg::kYesOrNo));
        case State::BackConfirm:
            if (answer == "Yes" || answer == "No") {
                // "No" is sent as well instead of just ending the machine, so an open group is
                // closed and "Nothing undone" is echoed.
                return run(Json{{"mode", "back"}, {"confirm", answer == "Yes"}});
            }
            return std::unexpected(kit::message(msg::kYesOrNo));
    }
    return Step::Continue;
}

// U has no machine and runs at once. UNDO has both: typed at the command line it asks through
// UndoM, while a call with JSON parameters goes to run_undo. Both paths meet in undo_call, so a
// rule added there or in undo_in holds for each.
const kit::Register undo_commands{
    kit::Command("u", "Undo", {.enabled = &has_doc}).shortcut("Cmd+Z").menu({"Edit", "Undo"}).params("{}").run(&run_u),
    kit::Command("undo", "Undo", {.enabled = &has_doc})
        .params(
            "{count?: n} | {mode: mark|begin|end} | {mode: back, confirm?: bool (no mark: undo "
            "everything; default true)} | {mode: auto, on: bool} | {mode: control, control: "
            "all|none|one|combine|layer, on?: bool (combine/layer)}")
        .schema(kUndoParams)
        .machine(&undo_machine)
        .run(&run_undo),
};

}  // namespace brivok_engine::cmd::edit
