// OPTIONS: system variables set by name, optionally after the session's defaults.
#include "engine/cmd/settings/options.hpp"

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
    for (auto it = settings.begin(); it != settings.end(); ++it) {
        if (auto r = sysvars::set(session, it.key(), it.value()); !r) return r;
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
    if (reset->value_or(false)) session.settings() = Settings{};
    if (auto r = options::apply(session, settings); !r) return std::unexpected(r.error());
    kit::Answer a = kit::Answer::object();
    a.set_value("settings", settings);
    return a;
}

}  // namespace

const kit::Register options_commands{
    kit::Command("options", "Options...")
        .menu({"Tools", "Options..."})
        .aliases({"op", "preferences"})
        .params("{reset?: bool, NAME: value, ...} (system variables to set, after the defaults with reset)")
        .schema(kOptionsParams)
        .run(&run_options),
};

}  // namespace brivok_engine::cmd::options
