// OPEN: a drawing file, or drawing bytes given as base64, into a new active document.
#include "base/base64.hpp"
#include "base/file.hpp"
#include "doc/drawing.hpp"
#include "doc/json.hpp"
#include "engine/cmd/file/file.hpp"
#include "engine/cmd/file/msg.hpp"
#include "engine/hooks.hpp"
#include "engine/params.hpp"
#include "engine/session.hpp"

namespace brivok_engine::cmd::file {

std::expected<std::size_t, EngineError> open_bytes(Session& session, std::span<const std::uint8_t> bytes,
                                                   std::string_view name, std::optional<std::string> path,
                                                   std::vector<std::string>& warnings) {
    const IoHooks* hooks = io();
    if (hooks == nullptr || hooks->read == nullptr) return std::unexpected(bad("open", msg::kNoFileFormats));
    auto drawing = hooks->read(bytes, name, warnings);
    if (!drawing) return std::unexpected(bad("open", drawing.error()));
    return open_read(session, std::move(*drawing), bytes, file_name(name), std::move(path));
}

std::size_t open_read(Session& session, std::shared_ptr<brivok_doc::Drawing> drawing,
                      std::span<const std::uint8_t> bytes, std::string title, std::optional<std::string> path) {
    const std::size_t index = session.open_drawing(std::move(drawing), std::move(title), std::move(path));
    session.document(index).binary_dxf = is_binary_dxf(bytes);
    return index;
}

std::expected<Source, EngineError> read_source(std::string_view id, const Json& params) {
    Source out;
    if (auto p = str_param(params, "path")) {
        // Regular files only, within the reading cap: a device or a pipe is refused unread.
        auto read = brivok_base::read_file_bytes(*p);
        if (!read) return std::unexpected(bad(id, brivok_engine::msg::path_error(*p, read.error().reason)));
        out.bytes = std::move(*read);
        out.name = *p;
        out.path = *p;
    } else if (auto data = str_param(params, "data")) {
        auto decoded = brivok_base::base64_decode(*data);
        if (!decoded) return std::unexpected(bad(id, msg::kInvalidBase64));
        out.bytes = brivok_base::FileBytes(std::move(*decoded));
        out.name = str_param(params, "name").value_or("Drawing.dxf");
    } else {
        return std::unexpected(bad(id, msg::kPathOrData));
    }
    return out;
}

std::expected<Json, EngineError> run_open(Session& session, const Json& params) {
    auto source = read_source("open", params);
    if (!source) return std::unexpected(source.error());
    auto& [bytes, name, path] = *source;
    const bool from_file = path.has_value();
    std::vector<std::string> warnings;
    auto index = open_bytes(session, bytes, name, std::move(path), warnings);
    if (!index) return std::unexpected(index.error());
    Json result{{"index", *index}};
    report_read_warnings(session, file_name(name), std::move(warnings), result);
    if (auto after = hooks::after_open()) {
        // Loading external references reports its own outcomes and never fails the opening.
        if (auto r = after(session, *index); !r) session.echo(r.error().text());
    }
    if (from_file) result["entities"] = session.document(*index).current->entity_count();
    return result;
}

void report_read_warnings(Session& session, std::string_view file, std::vector<std::string> warnings, Json& result) {
    if (warnings.empty()) return;
    for (const auto& w : warnings) session.echo(msg::read_warning(file, w));
    if (result.is_object()) result["warnings"] = std::move(warnings);
}

}  // namespace brivok_engine::cmd::file
