#include "engine/cmd/file/msg.hpp"

#include <fmt/format.h>

#include "base/quote.hpp"

namespace brivok_engine::cmd::file::msg {

std::string template_error(std::string_view path, std::string_view reason) {
    return fmt::format("template {}: {}", brivok_base::quote::path(path), reason);
}

std::string read_warning(std::string_view file, std::string_view text) {
    return fmt::format("{}: warning: {}", brivok_base::quote::text(file), text);
}

std::string unknown_version(std::string_view text, std::string_view years) {
    return fmt::format("unknown version `{}` (use {})", brivok_base::quote::text(text), years);
}

std::string texts_cut(std::size_t n, std::size_t most) {
    return fmt::format("{} text(s) longer than {} characters cut short in the DWG file (DXF keeps them whole)",
                       n, most);
}

std::string not_saved(std::string_view items) {
    return fmt::format(
        "Not saved in the DWG file (its writer can't write these object types yet; DXF keeps "
        "them): {}",
        items);
}

}  // namespace brivok_engine::cmd::file::msg
