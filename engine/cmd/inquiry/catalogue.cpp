// The registrations of the inquiry module, in table order.
#include "doc/json.hpp"
#include "engine/cmd/inquiry/inquiry.hpp"

namespace brivok_engine::cmd::inquiry {

// Builds the module's command table by value: each add call fills a CommandSpec with an id, label,
// parameter text and run function, ties its enabled check to has_doc and appends it, so the order
// of the add calls is the order of the returned vector.
std::vector<CommandSpec> specs() {
    std::vector<CommandSpec> out;
    auto add = [&](std::string_view id, std::string_view label, std::string_view params, RunFn run) {
        CommandSpec s;
        s.id = id;
        s.label = label;
        s.params = params;
        s.run = run;
        s.enabled = &has_doc;
        out.push_back(std::move(s));
    };
    add("drawing.inspect", "Inspect Drawing", "{entities?: bool, limit?: n}", &run_inspect);
    add("entities", "Query Entities",
        "{type?, layer?, window?: [[x,y],[x,y]], crossing?: bool (default true; false = entirely inside), limit?, "
        "offset?} \xE2\x86\x92 {count (all matches), returned, offset, entities}",
        &run_entities);
    return out;
}

}  // namespace brivok_engine::cmd::inquiry
