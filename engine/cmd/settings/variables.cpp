// GETVAR, SETVAR (from parameters and typed) and SYSVARS: the command layer over the system variable
// registry (engine/sysvar.hpp), which owns the values, their kinds and their checks.
#include <memory>
#include <optional>

#include "base/ascii.hpp"
#include "doc/json.hpp"
#include "engine/cmd/settings/msg.hpp"
#include "engine/cmd/settings/settings.hpp"
#include "engine/cmd/kit/command.hpp"
#include "engine/command.hpp"
#include "engine/interactive.hpp"
#include "engine/params.hpp"
#include "engine/session.hpp"
#include "engine/sysvar.hpp"
#include "engine/typed_input.hpp"

namespace brivok_engine::cmd::settings {

namespace ascii = brivok_base::ascii;

// Text for prompts and listings, not for parsing back: strings lose their quotes and array
// elements are joined with commas, so [1.5,2,"a"] shows as 1.5,2,a. Elements go through this same
// function, which flattens nested arrays.
std::string show_value(const Json& value) {
    if (value.is_string()) return value.get<std::string>();
    if (value.is_array()) {
        std::string out;
        for (const Json& e : value) {
            if (!out.empty()) out += ',';
            out += show_value(e);
        }
        return out;
    }
    // Numbers, booleans and null keep their JSON spelling. Strings must not get this far, since
    // dump() would quote them.
    return value.dump();
}

namespace {

// SETVAR at the command line: a name (or "?" for the listing), then a value. It never fails: a
// refused value is echoed and asked again.
class SetvarM final : public Interactive {
public:
    std::string name() const override { return "SETVAR"; }

    // The stage depends on name_ alone: empty asks for the variable, set asks for its value. The
    // current value is read afresh each time, so the default shown is the one in force.
    Prompt prompt(const Session& session) const override {
        Accept accept;
        accept.number = accept.text = accept.enter = true;
        if (!name_) {
            Prompt p(std::string(msg::kEnterName), accept);
            p.keywords = {"?"};
            p.style = PromptStyle::Or;
            return p;
        }
        Prompt p(msg::enter_value(*name_), accept);
        p.style = PromptStyle::Or;
        if (auto v = sysvars::get(session, *name_)) {
            // A variable with no value yet (null) offers no default.
            if (!v->is_null()) p.default_answer = show_value(*v);
            // A text variable's value may hold spaces (a layer name, a prefix); other values end at one.
            p.rest_of_line = v->is_string();
        }
        return p;
    }

    StepResult input(Session& session, const Input& in) override {
        // Both keys end the command without writing, so Enter at the value prompt keeps the
        // default on show.
        if (in.is(Input::Kind::Enter) || in.is(Input::Kind::Escape)) return Step::Done;
        if (!name_) return choose(session, in);
        if (!in.is(Input::Kind::Text)) return Step::Continue;
        std::string typed = in.str();
        // Only a variable that now holds a string takes this input as the empty string; for other
        // kinds the typed text goes to set() unchanged and is judged there.
        if (brivok_engine::prompt::is_empty_text(typed)) {
            if (auto v = sysvars::get(session, *name_); v && v->is_string()) typed.clear();
        }
        // The value is passed on as a JSON string even when it looks like a number: typing 5 hands
        // over "5", and reading it by the variable's kind is left to set().
        if (auto r = sysvars::set(session, *name_, Json(std::move(typed))); !r) {
            session.echo(r.error().text());
            // name_ is still set, so the next prompt asks for a value of the same variable.
            return Step::Continue;
        }
        session.touch();
        return Step::Done;
    }

private:
    // Handles the first stage. name_ is filled only for a variable that exists and can be written;
    // the listing, an unknown name and a read-only variable each end the command.
    StepResult choose(Session& session, const Input& in) {
        if (in.is_keyword("?")) {
            const Json all = sysvars::list(session);
            for (auto it = all.begin(); it != all.end(); ++it) {
                std::string line = it.key();
                // Pads short names so the values line up: a 9-character name gets 3 spaces and
                // then the separator. Without the size test, resize() would cut longer names down
                // to 12.
                if (line.size() < 12) line.resize(12, ' ');
                session.echo(line + ' ' + show_value(it.value()));
            }
            return Step::Done;
        }
        if (!in.is(Input::Kind::Text)) return Step::Continue;
        // The normalized form is kept in name_, so the prompt and the later get() and set() use
        // the same spelling.
        std::string n = sysvars::normalize(in.str());
        auto value = sysvars::get(session, n);
        if (!value) {
            session.echo(msg::unknown_variable(n));
            return Step::Done;
        }
        // Checked after the lookup because the message shows the variable's current value.
        if (sysvars::is_read_only(n)) {
            session.echo(msg::read_only_value(n, show_value(*value)));
            return Step::Done;
        }
        name_ = std::move(n);
        return Step::Continue;
    }

    std::optional<std::string> name_;
};

// A new object for each start, so no name carries over from an earlier run.
MachineResult setvar_machine(Session&) { return std::make_unique<SetvarM>(); }

constexpr kit::Param kGetvarParams[] = {kit::text("name").required().refused_as(msg::kNameRequired)};
// A value of any kind, handed to the variable table as given (null included: the table refuses
// it in the variable's own words).
constexpr kit::Param kSetvarParams[] = {
    kit::text("name").required().refused_as(msg::kNameRequired),
    kit::value("value").required().refused_as(msg::kValueRequired),
};

// Looks the name up as given but answers it in upper case, so "orthomode" comes back as
// "ORTHOMODE".
std::expected<kit::Answer, EngineError> run_getvar(Session& session, const kit::Params& p) {
    auto name = p.text("name");
    if (!name) return std::unexpected(name.error());
    auto value = sysvars::get(session, *name);
    if (!value) return std::unexpected(p.bad(brivok_engine::msg::unknown_variable(*name)));
    kit::Answer a = kit::Answer::object();
    a.set("name", ascii::upper(*name)).set_value("value", *value);
    return a;
}

std::expected<kit::Answer, EngineError> run_setvar(Session& session, const kit::Params& p) {
    auto name = p.text("name");
    if (!name) return std::unexpected(name.error());
    auto given = p.required_value("value");
    if (!given) return std::unexpected(given.error());
    auto null = p.given_null("value");
    if (!null) return std::unexpected(null.error());
    // A null pointer alone is ambiguous: given_null tells an explicit null, which goes on to the
    // variable table, from a value that isn't there, which is refused here.
    if (*given == nullptr && !*null) return std::unexpected(p.bad(msg::kValueRequired));
    const Json value = *given != nullptr ? **given : Json(nullptr);
    if (auto r = sysvars::set(session, *name, value); !r) return std::unexpected(r.error());
    session.touch();
    kit::Answer a = kit::Answer::object();
    // Read back after the write, so the answer holds what the registry now reports rather than
    // what the caller sent; if the read fails, the value is null.
    a.set("name", ascii::upper(*name)).set_value("value", sysvars::get(session, *name).value_or(Json()));
    return a;
}

std::expected<kit::Answer, EngineError> run_sysvars(Session& session, const kit::Params&) {
    return kit::Answer::value(sysvars::list(session));
}

}  // namespace

// Of the three commands only setvar writes, and only it is registered with undo. Its two ways in,
// the typed machine and the parameter call, both end in sysvars::set followed by touch().
const kit::Register variables_commands{
    kit::Command("setvar", "Set Variable", {.enabled = &has_doc, .undo = true, .transparent = true})
        .menu({"Tools", "Inquiry", "Set Variable"})
        .aliases({"set"})
        .params("{name, value}")
        .schema(kSetvarParams)
        .machine(&setvar_machine)
        .run(&run_setvar),
    kit::Command("getvar", "Get Variable").params("{name}").schema(kGetvarParams).run(&run_getvar),
    kit::Command("sysvars", "List System Variables").params("").run(&run_sysvars),
};

}  // namespace brivok_engine::cmd::settings
