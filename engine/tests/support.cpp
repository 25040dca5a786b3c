#include "engine/tests/support.hpp"

#include "engine/cmd/catalogue/catalogue.hpp"
#include "engine/cmd/kit/select_phase.hpp"

namespace brivok_engine::test {

std::vector<CommandSpec> test_specs() {
    std::vector<CommandSpec> out = cmd::file::specs();
    for (auto& s : cmd::edit::specs()) out.push_back(std::move(s));
    auto add = [&](std::string_view id, std::string_view label, RunFn run, bool undo) -> CommandSpec& {
        CommandSpec s;
        s.id = id;
        s.label = label;
        s.run = run;
        s.undo = undo;
        s.enabled = &cmd::has_doc;
        out.push_back(std::move(s));
        return out.back();
    };
    add("t.add", "Add", &run_add, true).aliases = {"ta"};
    add("t.fail", "Fail", &run_fail, true);
    add("t.throw", "Throw", &run_throw, true);
    add("t.inf", "Infinite", &run_infinite, true);
    add("t.nothing", "Nothing", &run_nothing, true).transparent = true;
    add("t.quiet", "Quiet", &run_add, false);
    auto& tline = add("t.line", "TLine", &run_nothing, true);
    tline.machine = [](Session&) -> std::expected<std::unique_ptr<Interactive>, EngineError> {
        return std::make_unique<TestLineM>();
    };
    auto& cline = add("t.cline", "TCLine", &run_nothing, true);
    cline.machine = [](Session&) -> std::expected<std::unique_ptr<Interactive>, EngineError> {
        return std::make_unique<TestLineM>(true);
    };
    auto& tpick = add("t.pick", "TPick", &run_nothing, false);
    tpick.machine = [](Session&) -> std::expected<std::unique_ptr<Interactive>, EngineError> {
        return std::make_unique<TestPickM>();
    };
    auto& tpick2 = add("t.pick2", "TPick2", &run_nothing, false);
    tpick2.machine = [](Session&) -> std::expected<std::unique_ptr<Interactive>, EngineError> {
        return std::make_unique<TestPickM>(2);
    };
    auto& tz = add("t.zoom", "TZoom", &run_nothing, false);
    tz.transparent = true;
    tz.machine = [](Session&) -> std::expected<std::unique_ptr<Interactive>, EngineError> {
        return std::make_unique<TestLineM>();
    };
    auto& erase = add("t.erase", "Erase", &run_erase, true);
    erase.machine = [](Session&) -> std::expected<std::unique_ptr<Interactive>, EngineError> {
        return std::make_unique<cmd::kit::SelectRun>("t.erase", "TERASE");
    };
    auto& one = add("t.one", "One", &run_erase, true);
    one.machine = [](Session&) -> std::expected<std::unique_ptr<Interactive>, EngineError> {
        return std::make_unique<cmd::kit::SelectRun>("t.erase", "TONE", "Select an object on the layer to be frozen");
    };
    return out;
}

}  // namespace brivok_engine::test
