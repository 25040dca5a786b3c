#include "engine/os/settings_folder.hpp"

#include <cstdlib>

#include <fmt/format.h>

namespace brivok_engine::os::settings_folder {

namespace {

constexpr std::string_view kEnding = ".plotter.json";
constexpr std::string_view kNoFolder = "there is no settings folder for plotter configurations";

std::string join(std::string base, std::string_view component) {
    if (!base.empty() && base.back() != '/') base += '/';
    base += component;
    return base;
}

const char* env(const char* name) {
    const char* v = std::getenv(name);
    return v != nullptr && *v != '\0' ? v : nullptr;
}

}  // namespace

std::expected<std::string, std::string> root() {
    if (const char* own = std::getenv("BRIVOK_CONFIG_DIR"); own != nullptr) {
        if (*own == '\0') return std::unexpected(std::string(kNoFolder));
        return std::string(own);
    }
    for (const char* name : {"APPDATA", "LOCALAPPDATA"})
        if (const char* v = env(name)) return join(v, "Brivok");
    if (const char* xdg = env("XDG_CONFIG_HOME")) return join(xdg, "Brivok");
    if (const char* home = env("HOME")) return join(join(home, ".config"), "Brivok");
    return std::unexpected(std::string(kNoFolder));
}

std::expected<std::string, std::string> dir() {
    auto base = root();
    if (!base) return base;
    return join(std::move(*base), "plotters");
}

bool has_plotter_ending(std::string_view name) {
    return name.size() >= kEnding.size() && name.ends_with(kEnding);
}

std::expected<std::string, std::string> file(std::string_view name) {
    if (!has_plotter_ending(name) || name.front() == '.' || name.find_first_of("/:\\") != std::string_view::npos)
        return std::unexpected(fmt::format("`{}` is not a plotter configuration file name", name));
    auto folder = dir();
    if (!folder) return folder;
    return join(std::move(*folder), name);
}

}  // namespace brivok_engine::os::settings_folder
