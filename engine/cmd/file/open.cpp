// OPEN: a drawing file, or drawing bytes given as base64, into a new active document.
#include "base/base64.hpp"
#include "base/file.hpp"
#include "base/json_sink.hpp"
#include "doc/drawing.hpp"
#include "engine/cmd/file/file.hpp"
#include "engine/cmd/file/msg.hpp"
#include "engine/cmd/kit/command.hpp"
#include "engine/cmd/kit/drawing_source.hpp"
#include "engine/hooks.hpp"
#include "engine/session.hpp"

namespace brivok_engine::cmd::file {

std::expected<std::size_t, EngineError> open_bytes(Session& session, std::span<const std::uint8_t> bytes,
                                                   std::string_view name, std::optional<std::string> path,
                                                   std::vector<std::string>& warnings, const brivok_base::FileBytes* file) {
    const IoHooks* hooks = io();
    if (hooks == nullptr || hooks->read == nullptr) return std::unexpected(bad("open", msg::kNoFileFormats));
    std::optional<brivok_doc::extents::StoreMeasure> measure;
    auto drawing = hooks->read_measured != nullptr ? hooks->read_measured(bytes, name, warnings, measure) : hooks->read(bytes, name, warnings);
    if (!drawing) return std::unexpected(bad("open", drawing.error()));
    // A file cut short by someone else while it was read gave zeros in place of its lost end.
    if (file != nullptr && file->shrank())
        return std::unexpected(bad("open", brivok_engine::msg::path_error(path.value_or(std::string(name)), msg::kShrankWhileRead)));
    return open_read(session, std::move(*drawing), bytes, file_name(name), std::move(path), measure);
}

std::expected<Source, EngineError> read_source(const kit::Params& p) {
    auto path = p.opt_text("path");
    if (!path) return std::unexpected(path.error());
    auto data = p.opt_text("data");
    if (!data) return std::unexpected(data.error());
    auto name = p.opt_text("name");
    if (!name) return std::unexpected(name.error());
    Source out;
    if (*path) {
        // Regular files only, within the reading cap: a device or a pipe is refused unread.
        auto read = brivok_base::read_file_bytes(**path);
        if (!read) return std::unexpected(p.bad(brivok_engine::msg::path_error(**path, read.error().reason)));
        out.bytes = std::move(*read);
        out.name = **path;
        out.path = **path;
        return out;
    }
    if (!*data) return std::unexpected(p.bad(msg::kPathOrData));
    auto decoded = brivok_base::base64_decode(**data);
    if (!decoded) return std::unexpected(p.bad(msg::kInvalidBase64));
    out.bytes = brivok_base::FileBytes(std::move(*decoded));
    out.name = name->value_or("Drawing.dxf");
    return out;
}

namespace {

// What the reader repaired, one text each, as an answer's array of texts.
struct ReadWarnings {
    const std::vector<std::string>* lines;
};

void serialize(brivok_base::json::Sink& sink, const ReadWarnings& w) {
    sink.begin_array();
    for (const std::string& line : *w.lines) sink.string(line);
    sink.end_array();
}

}  // namespace

void report_read_warnings(Session& session, std::string_view file, const std::vector<std::string>& warnings,
                          kit::Answer& result) {
    if (warnings.empty()) return;
    for (const auto& w : warnings) session.echo(msg::read_warning(file, w));
    result.record("warnings", ReadWarnings{&warnings});
}

namespace {

constexpr kit::Param kOpenParams[] = {kit::text("path"), kit::text("data"), kit::text("name")};

std::expected<kit::Answer, EngineError> run_open(Session& session, const kit::Params& p) {
    auto source = read_source(p);
    if (!source) return std::unexpected(source.error());
    auto& [bytes, name, path] = *source;
    const bool from_file = path.has_value();
    std::vector<std::string> warnings;
    auto index = open_bytes(session, bytes, name, std::move(path), warnings, &bytes);
    if (!index) return std::unexpected(index.error());
    kit::Answer result = kit::Answer::object();
    result.set("index", *index);
    report_read_warnings(session, file_name(name), warnings, result);
    kit::load_opened_xrefs(session, *index);
    if (from_file) result.set("entities", session.document(*index).current->entity_count());
    return result;
}

}  // namespace

const kit::Register open_commands{
    kit::Command("open", "Open...")
        .shortcut("Cmd+O")
        .menu({"File", "Open..."})
        .params("{path} | {data: base64, name}")
        .schema(kOpenParams)
        .enabled(&always)
        .run(&run_open),
};

}  // namespace brivok_engine::cmd::file
