// The compare module's records.
#include "doc/json.hpp"
#include "engine/cmd/file/compare/compare.hpp"
#include "engine/session.hpp"

namespace brivok_engine::cmd::file::compare {

std::vector<CommandSpec> specs() {
    std::vector<CommandSpec> out;
    auto add = [&](std::string_view id, std::string_view label, std::string_view params, RunFn run) -> CommandSpec& {
        CommandSpec s;
        s.id = id;
        s.label = label;
        s.params = params;
        s.run = run;
        s.enabled = &cmd::has_doc;
        out.push_back(std::move(s));
        return out.back();
    };
    add("compare", "Compare Drawings...",
        "{path} | {data: base64, name} | {document: index or title} → {other, added: [{handle, type}], removed, "
        "changed: [{handle, other, type, what}], counts: {added, removed, changed, common}, regions, truncated, "
        "message}",
        &run_compare);
    out.back().menu = {"Tools", "Compare Drawings..."};
    out.back().machine = [](Session&) -> std::expected<std::unique_ptr<Interactive>, EngineError> {
        return std::make_unique<CompareM>();
    };
    add("compare.next", "Next Change", "→ {region, of}: zoom to the next area with changes",
        [](Session& s, const Json&) { return step(s, +1); });
    add("compare.previous", "Previous Change", "→ {region, of}", [](Session& s, const Json&) { return step(s, -1); });
    add("compareclose", "Close Comparison", "{}: end the comparison and its overlay", &run_close);
    return out;
}

}  // namespace brivok_engine::cmd::file::compare
