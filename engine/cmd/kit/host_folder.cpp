// The folder a drawing's relative paths lead from.
#include "engine/cmd/kit/host_folder.hpp"

namespace brivok_engine::cmd::kit {

namespace fs = std::filesystem;

// "plans/a.dwg" gives "plans", "a.dwg" gives ".", and "plans/" gives none.
std::optional<fs::path> folder_of(const std::optional<std::string>& host_path) {
    if (!host_path) return std::nullopt;
    const fs::path p(*host_path);
    if (!p.has_filename()) return std::nullopt;
    fs::path parent = p.parent_path();
    if (parent.empty()) return fs::path(".");
    return parent;
}

// The joined path is not normalized: "../x.dwg" from "plans" stays "plans/../x.dwg".
fs::path in_folder(const fs::path& path, const std::optional<fs::path>& folder) {
    return folder && !path.is_absolute() ? *folder / path : path;
}

// Looks only at the first two characters, so a mixed pair of slash and backslash counts too.
bool off_machine(std::string_view path) {
    const auto separator = [](char c) { return c == '/' || c == '\\'; };
    return path.size() >= 2 && separator(path[0]) && separator(path[1]);
}

}  // namespace brivok_engine::cmd::kit
