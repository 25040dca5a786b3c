// What the font layer reads of the process environment: BRIVOK_FONTALT, BRIVOK_FONTFALLBACK and the
// variables that locate the system font folders. Reading goes through an Environment value so that
// tests can hand in their own variables instead of the process's.
#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace brivok_fonts {

class Environment {
public:
    using Lookup = std::function<std::optional<std::string>(std::string_view)>;

    explicit Environment(Lookup lookup) : lookup_(std::move(lookup)) {}
    // The process environment (getenv).
    static const Environment& system();
    // Fixed variables, for tests.
    static Environment from_map(std::map<std::string, std::string, std::less<>> vars);

    // The variable's value; none when unset. An empty value counts as set.
    std::optional<std::string> get(std::string_view name) const { return lookup_ ? lookup_(name) : std::nullopt; }

private:
    Lookup lookup_;
};

// The folders searched for font files, in search order: the Windows fonts folder (%WINDIR%\Fonts)
// when it exists, else the folders fontconfig lists on Linux: /usr/share/fonts,
// /usr/local/share/fonts, $XDG_DATA_HOME/fonts (default ~/.local/share/fonts) and ~/.fonts.
// Folders that do not exist are still listed; the scan skips them.
std::vector<std::filesystem::path> font_folders(const Environment& env);

}  // namespace brivok_fonts
