// OPTIONS: system variables set by name, optionally after the session's defaults.
#include "engine/cmd/settings/options.hpp"

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "doc/json.hpp"
#include "engine/cmd/kit/command.hpp"
#include "engine/session.hpp"
#include "engine/sysvar.hpp"

namespace brivok_engine::cmd::options {

Json settings_of(const Json& params) {
    Json out = Json::object();
    if (!params.is_object()) return out;
    for (auto it = params.begin(); it != params.end(); ++it) {
        if (it.key() != "reset") out[it.key()] = it.value();
    }
    return out;
}

std::expected<void, EngineError> apply(Session& session, const Json& settings) {
    if (!settings.is_object()) return {};
    // The values the variables set so far held before, put back when a later one is refused:
    // the session's settings and the modules' variables live outside the drawing, which is all
    // a failing command gets back.
    const Settings kept = session.settings();
    std::vector<std::pair<std::string, Json>> former;
    for (auto it = settings.begin(); it != settings.end(); ++it) {
        std::optional<Json> was = sysvars::get(session, it.key());
        if (auto r = sysvars::set(session, it.key(), it.value()); !r) {
            for (auto back = former.rbegin(); back != former.rend(); ++back) {
                (void)sysvars::set(session, back->first, back->second);
            }
            session.settings() = kept;
            return r;
        }
        if (was) former.emplace_back(it.key(), std::move(*was));
    }
    return {};
}

namespace {

constexpr kit::Param kOptionsParams[] = {
    kit::boolean("reset"),
    // Any other key names a variable: the call is read whole. The row shows one as `NAME`.
    kit::value("NAME").defaulted(),
};

std::expected<kit::Answer, EngineError> run_options(Session& session, const kit::Params& p) {
    Json settings = settings_of(p.whole());
    const auto reset = p.opt_boolean("reset");
    if (!reset) return std::unexpected(reset.error());
    const Settings kept = session.settings();
    if (reset->value_or(false)) session.settings() = Settings{};
    if (auto r = options::apply(session, settings); !r) {
        // A refused setting keeps the defaults from replacing the user's settings too.
        session.settings() = kept;
        return std::unexpected(r.error());
    }
    kit::Answer a = kit::Answer::object();
    a.set_value("settings", settings);
    return a;
}

}  // namespace

const kit::Register options_commands{
    // A drawing variable set here is undone as SETVAR's is: without a step of its own it went
    // with the next undo of an earlier command and stayed after undoing everything.
    kit::Command("options", "Options...")
        .undo()
        .menu({"Tools", "Options..."})
        .aliases({"op", "preferences"})
        .params("{reset?: bool, NAME: value, ...} (system variables to set, after the defaults with reset)")
        .schema(kOptionsParams)
        .run(&run_options),
};

}  // namespace brivok_engine::cmd::options
