#include "engine/cmd/kit/drawing_source.hpp"

#include <filesystem>
#include <system_error>

#include "base/base64.hpp"
#include "base/utf8.hpp"
#include "doc/json.hpp"
#include "engine/bounds.hpp"
#include "engine/cmd/kit/msg.hpp"
#include "engine/doc_state.hpp"
#include "engine/hooks.hpp"
#include "engine/params.hpp"
#include "engine/session.hpp"

namespace brivok_engine::cmd::kit {

namespace {

bool is_path_separator(char c) { return c == '/' || c == '\\'; }

// The last component after dropping empty and "." components, or none.
std::optional<std::string_view> last_path_component(std::string_view path) {
    std::optional<std::string_view> last;
    std::size_t i = 0;
    while (i <= path.size()) {
        std::size_t j = i;
        while (j < path.size() && !is_path_separator(path[j])) ++j;
        std::string_view part = path.substr(i, j - i);
        if (!part.empty() && part != ".") last = part;
        i = j + 1;
    }
    return last;
}

constexpr unsigned char kBinaryDxfSentinel[22] = {0x41, 0x75, 0x74, 0x6F, 0x43, 0x41, 0x44, 0x20,
                                                  0x42, 0x69, 0x6E, 0x61, 0x72, 0x79, 0x20, 0x44,
                                                  0x58, 0x46, 0x0D, 0x0A, 0x1A, 0x00};

}  // namespace

std::string file_name(std::string_view path) {
    auto last = last_path_component(path);
    if (!last || *last == "..") return brivok_base::utf8::lossy(path);
    return brivok_base::utf8::lossy(*last);
}

std::optional<std::string> extension(std::string_view path) {
    auto last = last_path_component(path);
    if (!last || *last == "..") return std::nullopt;
    auto dot = last->rfind('.');
    if (dot == std::string_view::npos || dot == 0) return std::nullopt;
    return std::string(last->substr(dot + 1));
}

bool is_binary_dxf(std::span<const std::uint8_t> bytes) {
    if (bytes.size() < sizeof kBinaryDxfSentinel) return false;
    for (std::size_t i = 0; i < sizeof kBinaryDxfSentinel; ++i) {
        if (bytes[i] != kBinaryDxfSentinel[i]) return false;
    }
    return true;
}

std::span<const std::uint8_t> binary_dxf_sentinel() { return kBinaryDxfSentinel; }

std::expected<Source, EngineError> read_source(std::string_view id, const Json& params) {
    return read_source(id, str_param(params, "path"), str_param(params, "data"), str_param(params, "name"));
}

std::size_t open_read(Session& session, std::shared_ptr<brivok_doc::Drawing> drawing,
                      std::span<const std::uint8_t> bytes, std::string title, std::optional<std::string> path,
                      const std::optional<brivok_doc::extents::StoreMeasure>& measure) {
    std::optional<brivok_engine::bounds::Measured> handed;
    if (measure) handed.emplace(drawing.get(), *measure);
    const std::size_t index = session.open_drawing(std::move(drawing), std::move(title), std::move(path));
    session.document(index).binary_dxf = is_binary_dxf(bytes);
    return index;
}

void load_opened_xrefs(Session& session, std::size_t index) {
    if (const auto after = hooks::after_open()) {
        if (auto r = after(session, index); !r) session.echo(r.error().text());
    }
}

std::expected<Source, EngineError> read_source(std::string_view id, const std::optional<std::string>& path,
                                               const std::optional<std::string>& data,
                                               const std::optional<std::string>& name) {
    Source out;
    if (path) {
        // Regular files only, within the reading cap: a device or a pipe is refused unread.
        auto read = brivok_base::read_file_bytes(*path);
        if (!read) return std::unexpected(bad(id, brivok_engine::msg::path_error(*path, read.error().reason)));
        out.bytes = std::move(*read);
        out.name = *path;
        out.path = *path;
    } else if (data) {
        auto decoded = brivok_base::base64_decode(*data);
        if (!decoded) return std::unexpected(bad(id, msg::kInvalidBase64));
        out.bytes = brivok_base::FileBytes(std::move(*decoded));
        out.name = name.value_or("Drawing.dxf");
    } else {
        return std::unexpected(bad(id, msg::kPathOrData));
    }
    return out;
}

bool open_drawing_file(const Session& session, const std::string& path) {
    std::error_code ec;
    for (std::size_t i = 0; i < session.document_count(); ++i) {
        const auto& doc = session.document(i);
        if (doc.path && std::filesystem::equivalent(path, *doc.path, ec)) return true;
    }
    return false;
}

bool other_drawing_file(const Session& session, const std::string& path) {
    std::error_code ec;
    const std::size_t active = session.active_index();
    if (active < session.document_count()) {
        const auto& own = session.document(active).path;
        if (own && std::filesystem::equivalent(path, *own, ec)) return false;
    }
    return open_drawing_file(session, path);
}

}  // namespace brivok_engine::cmd::kit
