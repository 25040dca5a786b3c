// CLOSE and CLOSEALL.
#include "engine/cmd/file/file.hpp"
#include "engine/cmd/file/msg.hpp"
#include "engine/cmd/kit/command.hpp"
#include "engine/session.hpp"

namespace brivok_engine::cmd::file {

namespace {

// Every refusal of `index` is "`index` is required".
constexpr kit::Param kCloseParams[] = {kit::integer("index", 0).bare_refusal()};

std::expected<kit::Answer, EngineError> run_close(Session& session, const kit::Params& p) {
    // A wrong index is refused, never taken for the active drawing.
    auto given = p.opt_integer("index");
    if (!given) return std::unexpected(given.error());
    const std::uint64_t index = given->has_value() ? static_cast<std::uint64_t>(**given) : session.active_index();
    if (index >= session.document_count()) return std::unexpected(p.bad(msg::kNoSuchDrawing));
    session.close_document(static_cast<std::size_t>(index));
    return kit::Answer();
}

std::expected<kit::Answer, EngineError> run_closeall(Session& session, const kit::Params&) {
    session.close_all();
    return kit::Answer();
}

}  // namespace

const kit::Register close_commands{
    kit::Command("close", "Close")
        .shortcut("Cmd+W")
        .menu({"File", "Close"})
        .params("{index?}")
        .schema(kCloseParams)
        .enabled(&has_doc)
        .run(&run_close),
    kit::Command("closeall", "Close All").menu({"File", "Close All"}).enabled(&always).run(&run_closeall),
};

}  // namespace brivok_engine::cmd::file
