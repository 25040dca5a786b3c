// document.switch: makes another open document the active one.
#include "engine/cmd/file/file.hpp"
#include "engine/cmd/file/msg.hpp"
#include "engine/cmd/kit/command.hpp"
#include "engine/session.hpp"

namespace brivok_engine::cmd::file {

namespace {

constexpr kit::Param kSwitchParams[] = {kit::integer("index", 0).required().bare_refusal()};

std::expected<kit::Answer, EngineError> run_document_switch(Session& session, const kit::Params& p) {
    auto index = p.integer("index");
    if (!index) return std::unexpected(index.error());
    if (static_cast<std::uint64_t>(*index) >= session.document_count()) return std::unexpected(p.bad(msg::kNoSuchDrawing));
    session.end_command();
    session.activate(static_cast<std::size_t>(*index));
    return kit::Answer();
}

}  // namespace

const kit::Register switch_commands{
    kit::Command("document.switch", "Switch Drawing")
        .params("{index}")
        .schema(kSwitchParams)
        .enabled(&always)
        .run(&run_document_switch),
};

}  // namespace brivok_engine::cmd::file
