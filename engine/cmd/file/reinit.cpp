// REINIT: reads an alias file (the one loaded last by default) and installs its aliases.
#include "base/file.hpp"
#include "engine/alias_file.hpp"
#include "engine/cmd/file/msg.hpp"
#include "engine/cmd/kit/command.hpp"

namespace brivok_engine::cmd::file::pgp {

namespace store = brivok_engine::pgp;

namespace {

constexpr kit::Param kReinitParams[] = {kit::text("path")};

std::expected<kit::Answer, EngineError> run_reinit(Session&, const kit::Params& p) {
    auto given = p.opt_text("path");
    if (!given) return std::unexpected(given.error());
    std::optional<std::string> path = *given;
    if (!path) path = store::loaded_path();
    if (!path) return std::unexpected(p.bad(msg::kPathRequired));
    auto bytes = brivok_base::read_file(*path);
    if (!bytes) return std::unexpected(p.bad(brivok_engine::msg::path_error(*path, bytes.error().reason)));
    const std::string_view text(reinterpret_cast<const char*>(bytes->data()), bytes->size());
    store::Aliases aliases = store::load(text);
    store::install(aliases, path);
    kit::Answer result = kit::Answer::object();
    result.set("aliases", aliases.entries.size()).set("path", *path);
    if (!aliases.warnings.empty()) {
        std::string message;
        for (const auto& w : aliases.warnings) message += (message.empty() ? "" : "\n") + w;
        result.set("message", message);
    }
    return result;
}

}  // namespace

const kit::Register reinit_commands{
    kit::Command("reinit", "Reinitialize")
        .params("{path?: alias file (.pgp); default: the file loaded last} → {aliases: n, path}")
        .schema(kReinitParams)
        .run(&run_reinit),
};

}  // namespace brivok_engine::cmd::file::pgp
