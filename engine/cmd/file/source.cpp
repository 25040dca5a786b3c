// The reader of a drawing source from a call read whole as JSON, for RECOVER, which stays a
// command on JSON: which is why this file reads it.
#include "base/base64.hpp"
#include "base/file.hpp"
#include "doc/json.hpp"
#include "engine/cmd/file/file.hpp"
#include "engine/cmd/file/msg.hpp"
#include "engine/params.hpp"

namespace brivok_engine::cmd::file {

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

}  // namespace brivok_engine::cmd::file
