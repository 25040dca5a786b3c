#include "fonts/environment.hpp"

#include <cstdlib>
#include <system_error>

namespace brivok_fonts {

const Environment& Environment::system() {
    static const Environment env([](std::string_view name) -> std::optional<std::string> {
        // getenv needs a terminated string; names are short.
        std::string key(name);
        if (const char* v = std::getenv(key.c_str())) return std::string(v);
        return std::nullopt;
    });
    return env;
}

Environment Environment::from_map(std::map<std::string, std::string, std::less<>> vars) {
    return Environment([vars = std::move(vars)](std::string_view name) -> std::optional<std::string> {
        auto it = vars.find(name);
        if (it == vars.end()) return std::nullopt;
        return it->second;
    });
}

std::vector<std::filesystem::path> font_folders(const Environment& env) {
    namespace fs = std::filesystem;
    std::vector<fs::path> out;
    if (auto windir = env.get("WINDIR"); windir && !windir->empty()) {
        fs::path p = fs::path(*windir) / "Fonts";
        std::error_code ec;
        if (fs::is_directory(p, ec)) {
            out.push_back(p);
            return out;
        }
    }
    out.emplace_back("/usr/share/fonts");
    out.emplace_back("/usr/local/share/fonts");
    auto home = env.get("HOME");
    if (auto xdg = env.get("XDG_DATA_HOME"); xdg && !xdg->empty() && fs::path(*xdg).is_absolute()) {
        out.push_back(fs::path(*xdg) / "fonts");
    } else if (home && !home->empty()) {
        out.push_back(fs::path(*home) / ".local/share/fonts");
    }
    if (home && !home->empty()) out.push_back(fs::path(*home) / ".fonts");
    return out;
}

}  // namespace brivok_fonts
