#include "engine/cmd/exchange/msg.hpp"

#include <fmt/format.h>

#include "base/quote.hpp"

namespace brivok_engine::cmd::exchange::msg {

namespace {

// A path in a message: made safe to print, but long enough to stay whole.
std::string path_text(std::string_view path) { return brivok_base::quote::text(path, 4096); }

}  // namespace

std::string exported(std::string_view path) { return fmt::format("Exported to {}", path_text(path)); }

std::string imported(std::size_t count, std::string_view file) {
    return fmt::format("{} objects imported from {}", count, path_text(file));
}

std::string read_warning(std::string_view file, std::string_view text) {
    return fmt::format("{}: warning: {}", path_text(file), text);
}

std::string unknown_paper(std::string_view name) { return fmt::format("unknown paper size `{}`", brivok_base::quote::text(name)); }

std::string sheet_failed(std::string_view sheet, std::string_view error) { return fmt::format("{}: {}", sheet, error); }

std::string published(std::size_t sheets, std::span<const std::string> paths) {
    std::string text = fmt::format("Published {} sheet(s)", sheets);
    for (std::size_t i = 0; i < paths.size(); ++i) {
        text += i == 0 ? ": " : ", ";
        text += path_text(paths[i]);
    }
    return text;
}

}  // namespace brivok_engine::cmd::exchange::msg
