// ALIASEDIT: the loaded user aliases.
#include "base/json_sink.hpp"
#include "engine/alias_file.hpp"
#include "engine/cmd/kit/command.hpp"

namespace brivok_engine::cmd::file::pgp {

namespace {

// The loaded aliases as an answer's object {alias: command}.
struct AliasTable {
    const std::vector<std::pair<std::string, std::string>>* entries;
};

void serialize(brivok_base::json::Sink& sink, const AliasTable& t) {
    sink.begin_object();
    for (const auto& [name, id] : *t.entries) sink.member(name, std::string_view(id));
    sink.end_object();
}

std::expected<kit::Answer, EngineError> run_aliasedit(Session&, const kit::Params&) {
    const auto aliases = brivok_engine::pgp::user_aliases();
    kit::Answer a = kit::Answer::object();
    a.record("aliases", AliasTable{&aliases});
    return a;
}

}  // namespace

const kit::Register aliasedit_commands{
    kit::Command("aliasedit", "Command Aliases").params("{} → {aliases: {alias: command}}").run(&run_aliasedit),
};

}  // namespace brivok_engine::cmd::file::pgp
