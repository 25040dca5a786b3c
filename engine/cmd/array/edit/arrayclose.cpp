// ARRAYCLOSE: ends the open edit of an array's source objects, saving them or not.
#include "engine/cmd/array/array.hpp"
#include "engine/cmd/array/edit/edit.hpp"
#include "engine/cmd/array/machines.hpp"
#include "engine/cmd/kit/command.hpp"
#include "engine/session.hpp"

namespace brivok_engine::cmd::array::edit {

namespace {

constexpr kit::Param kArraycloseParams[] = {kit::boolean("save").described("true or false")};

// {save?: bool (default true)} -> {"saved"}. A wrong value is refused: taken as absent it would
// save the edits.
std::expected<kit::Answer, EngineError> run_arrayclose(Session& session, const kit::Params& p) {
    const auto save = p.opt_boolean("save");
    if (!save) return std::unexpected(save.error());
    auto saved = close_source(session, save->value_or(true));
    if (!saved) return std::unexpected(saved.error());
    kit::Answer a = kit::Answer::object();
    a.set("saved", *saved);
    return a;
}

}  // namespace

const kit::Register arrayclose_commands{
    kit::Command("arrayclose", "Close Array Editing", kRowDefaults)
        .params("{save?: bool (default true)}")
        .schema(kArraycloseParams)
        .machine(&close_machine)
        .run(&run_arrayclose),
};

}  // namespace brivok_engine::cmd::array::edit
