// The plotter store on the settings folder and the device lookups built on it.
#include <algorithm>
#include <cmath>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <map>
#include <mutex>

#include <sys/stat.h>

#include <fmt/format.h>

#include "base/ascii.hpp"
#include "base/file.hpp"
#include "base/unicode.hpp"
#include "base/utf8.hpp"
#include "engine/cmd/kit/plot_devices.hpp"
#include "engine/command.hpp"
#include "engine/os/settings_folder.hpp"
#include "render/paper.hpp"

namespace brivok_engine::cmd::kit::plot_devices {

namespace ascii = brivok_base::ascii;
namespace unicode = brivok_base::unicode;
namespace folder = brivok_engine::os::settings_folder;
namespace fs = std::filesystem;
using brivok_doc::plotter::DevicePaper;
using brivok_doc::plotter::Orientation;
using brivok_doc::plotter::PlotOutput;

namespace {

struct Builtin {
    std::string_view name;
    PlotOutput output;
    std::string_view description;
};
constexpr Builtin kBuiltins[] = {
    {"Brivok PDF", PlotOutput::Pdf, "Vector PDF"},
    {"Brivok PNG", PlotOutput::Png, "Raster PNG image"},
    {"Brivok SVG", PlotOutput::Svg, "Vector SVG image"},
};

std::expected<std::vector<std::string>, std::string> list_files() {
    auto dir = folder::dir();
    if (!dir) return std::unexpected(dir.error());
    std::error_code ec;
    fs::directory_iterator it(*dir, ec);
    if (ec) {
        if (ec == std::errc::no_such_file_or_directory) return std::vector<std::string>{};
        return std::unexpected(ec.message());
    }
    std::vector<std::string> names;
    for (; it != fs::directory_iterator() && names.size() < kMaxFiles; it.increment(ec)) {
        if (ec) break;
        std::string name = it->path().filename().string();
        if (!brivok_base::utf8::valid(name) || !folder::has_plotter_ending(name)) continue;
        names.push_back(std::move(name));
    }
    return names;
}

std::expected<std::string, std::string> load_file(std::string_view name) {
    auto path = folder::file(name);
    if (!path) return std::unexpected(path.error());
    auto bytes = brivok_base::read_file(*path, kMaxFileBytes);
    if (!bytes) {
        if (bytes.error().kind == brivok_base::FileError::Kind::TooLarge)
            return std::unexpected(fmt::format("{}: the plotter configuration file is too large", name));
        return std::unexpected(fmt::format("{}: {}", name, bytes.error().reason));
    }
    std::string text(bytes->begin(), bytes->end());
    if (!brivok_base::utf8::valid(text)) return std::unexpected(fmt::format("{}: the file is not UTF-8 text", name));
    return text;
}

std::expected<void, std::string> save_file(std::string_view name, std::string_view text) {
    auto path = folder::file(name);
    if (!path) return std::unexpected(path.error());
    auto dir = folder::dir();
    if (!dir) return std::unexpected(dir.error());
    std::error_code ec;
    fs::create_directories(*dir, ec);
    if (ec) return std::unexpected(ec.message());
    // A unique temporary file renamed over the target; nothing is left behind on failure.
    if (auto written = brivok_base::write_file_atomic(*path, text); !written)
        return std::unexpected(fmt::format("{}: {}", name, written.error().reason));
    return {};
}

std::expected<void, std::string> remove_file(std::string_view name) {
    auto path = folder::file(name);
    if (!path) return std::unexpected(path.error());
    if (::unlink(path->c_str()) != 0) return std::unexpected(fmt::format("{}: {}", name, std::strerror(errno)));
    return {};
}

// A parsed file, remembered while its identity and change time stay the same.
struct Cached {
    dev_t dev = 0;
    ino_t ino = 0;
    off_t size = 0;
    timespec mtime{};
    timespec ctime{};
    std::optional<PlotterConfig> device;  // none: the file did not read as a device
};

bool same_file(const Cached& c, const struct stat& st) {
    return c.dev == st.st_dev && c.ino == st.st_ino && c.size == st.st_size && c.mtime.tv_sec == st.st_mtim.tv_sec &&
           c.mtime.tv_nsec == st.st_mtim.tv_nsec && c.ctime.tv_sec == st.st_ctim.tv_sec &&
           c.ctime.tv_nsec == st.st_ctim.tv_nsec;
}

std::mutex cache_mutex;
std::map<std::string, Cached, std::less<>> cache;  // by full path

std::optional<PlotterConfig> read_device(std::string_view name) {
    auto text = store().load(name);
    if (!text) return std::nullopt;
    auto device = PlotterConfig::from_file_text(*text);
    if (!device) return std::nullopt;
    return std::move(*device);
}

// The device in a stored file, through the cache when the store is the settings folder.
std::optional<PlotterConfig> cached_device(std::string_view name, std::map<std::string, Cached, std::less<>>& next) {
    auto path = folder::file(name);
    if (!path) return std::nullopt;
    struct stat st{};
    if (::stat(path->c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
    std::lock_guard lock(cache_mutex);
    if (auto it = cache.find(*path); it != cache.end() && same_file(it->second, st)) {
        auto device = it->second.device;
        next.insert_or_assign(*path, std::move(it->second));
        return device;
    }
    Cached entry{st.st_dev, st.st_ino, st.st_size, st.st_mtim, st.st_ctim, read_device(name)};
    // A file that changed while it was read is not remembered.
    struct stat after{};
    auto device = entry.device;
    if (::stat(path->c_str(), &after) == 0 && same_file(entry, after)) next.insert_or_assign(*path, std::move(entry));
    return device;
}

bool same_name(std::string_view a, std::string_view b) { return ascii::iequals(a, b); }

std::string trimmed_request(std::string_view name) {
    std::string_view n = unicode::trim(name);
    if (folder::has_plotter_ending(n)) n.remove_suffix(std::string_view(".plotter.json").size());
    return std::string(n);
}

}  // namespace

const PlotterStore& PlotterStore::settings_folder() {
    static const PlotterStore s{&list_files, &load_file, &save_file, &remove_file};
    return s;
}

const PlotterStore& store() {
    static const PlotterStore& s = PlotterStore::settings_folder();
    return s;
}

double paper_mm(double mm) { return std::round(mm * 1e3) / 1e3; }

PlotterConfig builtin(std::string_view name, PlotOutput output, std::string_view description) {
    PlotterConfig c;
    c.name = std::string(name);
    c.description = std::string(description);
    c.output = output;
    c.resolution = 300;
    c.orientation = Orientation::Landscape;
    for (const auto& row : brivok_render::paper::paper_sizes()) {
        DevicePaper p;
        p.name = std::string(row.name);
        p.width = paper_mm(row.width_mm);
        p.height = paper_mm(row.height_mm);
        const double m = row.inches ? 6.35 : 5.0;
        p.margins = {m, m, m, m};
        c.papers.push_back(std::move(p));
    }
    if (const auto* a4 = brivok_render::paper::paper_size("A4")) c.defaultPaper = std::string(a4->name);
    return c;
}

std::vector<PlotterConfig> builtins() {
    std::vector<PlotterConfig> out;
    for (const auto& b : kBuiltins) out.push_back(builtin(b.name, b.output, b.description));
    return out;
}

bool is_builtin(std::string_view name) {
    const std::string_view n = unicode::trim(name);
    return std::ranges::any_of(kBuiltins, [&](const Builtin& b) { return same_name(n, b.name); });
}

std::vector<PlotterConfig> user_devices() {
    auto names = store().list();
    if (!names) return {};
    std::vector<PlotterConfig> devices;
    std::map<std::string, Cached, std::less<>> next;
    for (const auto& name : *names) {
        auto device = cached_device(name, next);
        if (device && !is_builtin(device->name)) devices.push_back(std::move(*device));
    }
    {
        std::lock_guard lock(cache_mutex);
        cache = std::move(next);
    }
    std::vector<std::pair<std::string, std::size_t>> keys;
    keys.reserve(devices.size());
    for (std::size_t i = 0; i < devices.size(); ++i) keys.emplace_back(unicode::lower(devices[i].name), i);
    std::ranges::stable_sort(keys, [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<PlotterConfig> sorted;
    for (const auto& [lower, i] : keys) {
        if (!sorted.empty() && same_name(sorted.back().name, devices[i].name)) continue;
        sorted.push_back(std::move(devices[i]));
    }
    return sorted;
}

std::optional<PlotterConfig> find_device(std::string_view requested) {
    const std::string name = trimmed_request(requested);
    if (name.empty() || same_name(name, "none")) return std::nullopt;
    for (const auto& b : kBuiltins)
        if (same_name(name, b.name)) return builtin(b.name, b.output, b.description);
    if (auto file = brivok_doc::plotter::plotter_file_name(name)) {
        if (auto device = read_device(*file); device && same_name(device->name, name)) return device;
    }
    for (auto& device : user_devices())
        if (same_name(device.name, name)) return std::move(device);
    return std::nullopt;
}

std::vector<std::string> device_names() {
    std::vector<std::string> names;
    for (const auto& b : kBuiltins) names.emplace_back(b.name);
    for (auto& d : user_devices()) names.push_back(std::move(d.name));
    return names;
}

EngineError unknown_device(std::string_view id, std::string_view name) {
    return bad(id, fmt::format("unknown plotter `{}` (devices: {})", name, fmt::join(device_names(), ", ")));
}

std::expected<void, EngineError> save_device(const PlotterConfig& device) {
    auto file = brivok_doc::plotter::plotter_file_name(device.name);
    if (!file) return std::unexpected(bad("plottermanager", "the plotter has no name"));
    auto text = device.to_file_text();
    if (!text) return std::unexpected(bad("plottermanager", text.error().message()));
    if (auto saved = store().save(*file, *text); !saved) return std::unexpected(bad("plottermanager", saved.error()));
    return {};
}

}  // namespace brivok_engine::cmd::kit::plot_devices
