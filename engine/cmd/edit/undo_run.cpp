// The session face of the undo and redo commands: the records, the run functions and the two
// machines.
#include <cstdint>

#include "doc/json.hpp"
#include "engine/ascii.hpp"
#include "engine/cmd/edit/undo.hpp"
#include "engine/session.hpp"

namespace brivok_engine::cmd::edit {

namespace {

void cancel_running(Session& session) {
    if (session.running_command()) session.cancel();
}

// Decimal digits with an optional leading "+", at least 1 (saturating).
std::optional<std::uint64_t> positive_integer(std::string_view text) {
    std::string_view t = ascii::trim(text);
    if (!t.empty() && t.front() == '+') t.remove_prefix(1);
    if (t.empty()) return std::nullopt;
    std::uint64_t n = 0;
    for (char c : t) {
        if (c < '0' || c > '9') return std::nullopt;
        n = n > (UINT64_MAX - 9) / 10 ? UINT64_MAX : n * 10 + static_cast<std::uint64_t>(c - '0');
    }
    if (n == 0) return std::nullopt;
    return n;
}

StepResult fail(std::string_view text) {
    return std::unexpected(EngineError::message(std::string(text)));
}

Prompt yes_no(std::string text, bool yes) {
    Prompt p(std::move(text), Accept{.text = true, .enter = true});
    return std::move(p).kw({"Yes", "No"}).with_default(yes ? "Yes" : "No");
}

}  // namespace

std::vector<CommandSpec> specs() {
    std::vector<CommandSpec> out(4);
    out[0].shortcut = "Cmd+Z";
    out[0].id = "u";
    out[0].label = "Undo";
    out[0].menu = {"Edit", "Undo"};
    out[0].params = "{}";
    out[0].run = &run_u;
    out[1].id = "undo";
    out[1].label = "Undo";
    out[1].params =
        "{count?: n} | {mode: mark|begin|end} | {mode: back, confirm?: bool (no mark: undo "
        "everything; default true)} | {mode: auto, on: bool} | {mode: control, control: "
        "all|none|one|combine|layer, on?: bool (combine/layer)}";
    out[1].machine = [](Session&) -> std::expected<std::unique_ptr<Interactive>, EngineError> {
        return std::make_unique<UndoM>();
    };
    out[1].run = &run_undo;
    out[2].shortcut = "Cmd+Shift+Z";
    out[2].id = "redo";
    out[2].label = "Redo";
    out[2].menu = {"Edit", "Redo"};
    out[2].params = "{count?: n}";
    out[2].run = &run_redo;
    out[3].id = "mredo";
    out[3].label = "Redo";
    out[3].params = "{count?: n} | {all: true}";
    out[3].machine = [](Session&) -> std::expected<std::unique_ptr<Interactive>, EngineError> {
        return std::make_unique<MredoM>();
    };
    out[3].run = &run_mredo;
    for (auto& s : out) s.enabled = &has_doc;
    return out;
}

std::expected<Json, EngineError> run_u(Session& session, const Json&) {
    return run_undo(session, Json::object());
}

std::expected<Json, EngineError> run_undo(Session& session, const Json& params) {
    cancel_running(session);
    auto mode = read_mode(params);
    if (!mode) return std::unexpected(mode.error());
    auto doc = session.state();
    if (!doc) return std::unexpected(doc.error());
    return undo_in(**doc, *mode, params);
}

std::expected<Json, EngineError> run_redo(Session& session, const Json& params) {
    return redo_steps(session, read_count(params));
}

std::expected<Json, EngineError> run_mredo(Session& session, const Json& params) {
    if (params.is_object() && params.value("all", Json()) == Json(true)) {
        auto doc = session.state();
        if (!doc) return std::unexpected(doc.error());
        const std::size_t n = (*doc)->redo_stack().size();
        return redo_steps(session, n == 0 ? 1 : n);
    }
    return redo_steps(session, read_count(params));
}

std::expected<Json, EngineError> redo_steps(Session& session, std::size_t n) {
    cancel_running(session);
    auto doc = session.state();
    if (!doc) return std::unexpected(doc.error());
    return redo_in(**doc, n);
}

// ---- UndoM ----

UndoM::State UndoM::effective(const Session& session) const {
    auto doc = session.state();
    if (state_ == State::Main && doc && (*doc)->undo_ctl().control == UndoControl::None) {
        return State::Control;
    }
    return state_;
}

Prompt UndoM::prompt(const Session& session) const {
    auto doc = session.state();
    const UndoCtl ctl = doc ? (*doc)->undo_ctl() : UndoCtl{};
    switch (effective(session)) {
        case State::Main: {
            Prompt p("Enter the number of operations to undo", Accept{.number = true, .enter = true});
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

StepResult UndoM::finish(Session& session, const std::expected<Json, EngineError>& result) {
    if (result) {
        if (result->is_object()) {
            auto it = result->find("message");
            if (it != result->end() && it->is_string()) session.echo(it->get<std::string>());
        }
    } else {
        session.echo(result.error().text());
    }
    return Step::Done;
}

StepResult UndoM::input(Session& session, const Input& in) {
    auto doc = session.state();
    if (!doc) return std::unexpected(doc.error());
    state_ = effective(session);
    // Enter answers the prompt's default.
    std::string answer;
    if (in.is(Input::Kind::Enter)) {
        answer = prompt(session).default_answer.value_or("");
    } else if (in.is(Input::Kind::Keyword) || in.is(Input::Kind::Text)) {
        answer = in.str();
    } else {
        return Step::Continue;
    }
    const bool keyword = in.is(Input::Kind::Keyword) || in.is(Input::Kind::Enter);
    auto run = [&](Json params) { return finish(session, run_undo(session, params)); };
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
                if ((*doc)->undo_marks() > 0) return run(Json{{"mode", "back"}});
                state_ = State::BackConfirm;
                return Step::Continue;
            }
            if (keyword && answer == "Mark") return run(Json{{"mode", "mark"}});
            if (keyword && answer == "BEgin") return run(Json{{"mode", "begin"}});
            if (keyword && answer == "End") return run(Json{{"mode", "end"}});
            if (auto n = positive_integer(answer)) return run(Json{{"count", *n}});
            return fail(msg::kPositiveInteger);
        case State::Auto:
            if (answer == "ON" || answer == "OFF") {
                return run(Json{{"mode", "auto"}, {"on", answer == "ON"}});
            }
            return fail(msg::kOnOrOff);
        case State::Control:
            if (answer == "All" || answer == "None" || answer == "One") {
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
            return fail(msg::kUndoControlChoice);
        case State::Combine:
        case State::Layer:
            if (answer == "Yes" || answer == "No") {
                return run(Json{{"mode", "control"},
                                {"control", state_ == State::Combine ? "combine" : "layer"},
                                {"on", answer == "Yes"}});
            }
            return fail(msg::kYesOrNo);
        case State::BackConfirm:
            if (answer == "Yes" || answer == "No") {
                return run(Json{{"mode", "back"}, {"confirm", answer == "Yes"}});
            }
            return fail(msg::kYesOrNo);
    }
    return Step::Continue;
}

// ---- MredoM ----

Prompt MredoM::prompt(const Session&) const {
    return Prompt("Enter number of actions", Accept{.number = true, .enter = true}).kw({"All", "Last"});
}

StepResult MredoM::input(Session& session, const Input& in) {
    Json params;
    if (in.is(Input::Kind::Enter)) return Step::Done;
    if (in.is_keyword("All")) {
        params = Json{{"all", true}};
    } else if (in.is_keyword("Last")) {
        params = Json{{"count", 1}};
    } else if (in.is(Input::Kind::Text)) {
        auto n = positive_integer(in.str());
        if (!n) return fail(msg::kPositiveInteger);
        params = Json{{"count", *n}};
    } else {
        return Step::Continue;
    }
    auto result = run_mredo(session, params);
    if (!result) return std::unexpected(result.error());
    if (result->is_object()) {
        auto it = result->find("message");
        if (it != result->end() && it->is_string()) session.echo(it->get<std::string>());
    }
    return Step::Done;
}

}  // namespace brivok_engine::cmd::edit
