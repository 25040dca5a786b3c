#include "engine/helpers.hpp"

#include "doc/json.hpp"
#include "engine/command.hpp"
#include "engine/os/file.hpp"
#include "engine/utf8.hpp"

namespace brivok_engine::helpers {

std::expected<std::optional<std::pair<std::string, std::string>>, EngineError> support_text(
    std::string_view id, const Json& params, std::string_view file_key, std::string_view text_key) {
    using Result = std::optional<std::pair<std::string, std::string>>;
    if (!params.is_object()) return Result();
    if (auto t = params.find(text_key); t != params.end() && t->is_string()) {
        const auto& text = t->get_ref<const std::string&>();
        if (text.size() > kSupportCap) {
            return std::unexpected(cmd::bad(id, msg::text_too_large(text_key, kSupportCap >> 20)));
        }
        return Result(std::pair(text, std::string(msg::kGivenText)));
    }
    auto f = params.find(file_key);
    if (f == params.end() || f->is_null()) return Result();
    if (!f->is_string()) return std::unexpected(cmd::bad(id, msg::must_be_path(file_key)));
    const auto& path = f->get_ref<const std::string&>();
    auto bytes = os::read_file(path, kSupportCap);
    if (!bytes) return std::unexpected(cmd::bad(id, msg::path_error(path, bytes.error().reason)));
    std::string text = utf8::lossy(
        std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()));
    return Result(std::pair(std::move(text), path));
}

}  // namespace brivok_engine::helpers
