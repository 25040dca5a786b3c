// ARRAY: chooses the rectangular, polar or path array by `type` and hands it the call as it
// is, whatever it holds (which is why this file reads JSON).
#include <string>

#include "base/ascii.hpp"
#include "doc/json.hpp"
#include "engine/cmd/array/machines.hpp"
#include "engine/cmd/array/msg.hpp"
#include "engine/cmd/kit/command.hpp"
#include "engine/command.hpp"

namespace brivok_engine::cmd::array {

namespace {

// The other keys belong to the array `type` names; the call goes to it whole. The row's text
// names `arraypolar` among those commands, which the schema check reads as a key; none is read.
constexpr kit::Param kArrayParams[] = {kit::text("type"), kit::value("arraypolar").defaulted()};

std::expected<kit::Answer, EngineError> run_array(Session& session, const kit::Params& p) {
    auto given = p.opt_text("type");
    if (!given) return std::unexpected(given.error());
    const std::string type = brivok_base::ascii::lower(given->value_or("rectangular"));
    std::string_view target;
    if (type == "r" || type == "rect" || type == "rectangular") {
        target = "arrayrect";
    } else if (type == "po" || type == "polar") {
        target = "arraypolar";
    } else if (type == "pa" || type == "path") {
        target = "arraypath";
    } else {
        return std::unexpected(p.bad(msg::kBadType));
    }
    const CommandSpec* spec = find_command(target);
    if (spec == nullptr || spec->run == nullptr) return std::unexpected(EngineError::unknown_command(std::string(target)));
    auto r = spec->run(session, p.whole());
    if (!r) return std::unexpected(r.error());
    return kit::Answer::value(std::move(*r));
}

}  // namespace

const kit::Register array_commands{
    kit::Command("array", "Array", {.enabled = &has_doc, .undo = true})
        .aliases({"ar"})
        .params("{type?: \"rectangular\" (default) | \"polar\" | \"path\", ...the parameters of arrayrect, arraypolar "
                "or arraypath}")
        .schema(kArrayParams)
        .machine(&array_machine)
        .run(&run_array),
};

}  // namespace brivok_engine::cmd::array
