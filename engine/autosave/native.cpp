#include "engine/autosave/native.hpp"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <system_error>
#include <unordered_map>
#include <unordered_set>

#include <nlohmann/json.hpp>

#include "base/utf8.hpp"
#include "engine/autosave/autosave.hpp"

namespace brivok_engine::autosave::native {

namespace fs = std::filesystem;

namespace {

// The time since 1970 of a file time (negative before).
std::chrono::duration<double> since_epoch(fs::file_time_type t) {
    return std::chrono::file_clock::to_sys(t).time_since_epoch();
}

bool live(const std::string& folder, std::string_view instance) {
    auto age = lock_age(folder, instance);
    return age && *age < kLiveSeconds;
}

// The names of at most kMaxEntries readable entries of the folder, with their entries.
template <class F>
void each_entry(const std::string& folder, F&& visit) {
    std::error_code ec;
    fs::directory_iterator it(fs::path(folder), ec);
    if (ec) return;
    std::size_t examined = 0;
    for (const fs::directory_iterator end; it != end && examined < kMaxEntries; it.increment(ec)) {
        if (ec) break;
        ++examined;
        // Names are text from here on; bytes that are not UTF-8 become replacement characters,
        // so such a name never matches the grammar and is never deleted.
        visit(*it, brivok_base::utf8::lossy(it->path().filename().string()));
    }
}

}  // namespace

Json to_json(const Recoverable& r) {
    return Json{{"bytes", r.bytes}, {"drawing", r.drawing}, {"modified", r.modified}, {"path", r.path}};
}

std::optional<double> lock_age(const std::string& folder, std::string_view instance) {
    std::error_code ec;
    const fs::path lock = fs::path(folder) / (std::string(instance) + ".lock");
    const auto written = fs::last_write_time(lock, ec);
    if (ec) return std::nullopt;
    const auto now = std::chrono::system_clock::now().time_since_epoch();
    const double age = std::chrono::duration<double>(now - since_epoch(written)).count();
    return std::max(age, 0.0);
}

std::vector<Recoverable> recoverable(const std::string& folder, std::string_view own) {
    std::vector<Recoverable> out;
    std::unordered_map<std::string, bool> running;  // one lock lookup per instance
    each_entry(folder, [&](const fs::directory_entry& entry, const std::string& name) {
        auto parsed = parse_file_name(name);
        if (!parsed || parsed->instance == own) return;
        const std::string instance(parsed->instance);
        auto it = running.find(instance);
        if (it == running.end()) it = running.emplace(instance, live(folder, instance)).first;
        if (it->second) return;
        std::error_code ec;
        if (!entry.is_regular_file(ec) || entry.is_symlink(ec)) return;
        const auto size = entry.file_size(ec);
        if (ec) return;
        const auto written = entry.last_write_time(ec);
        if (ec) return;
        const double seconds = since_epoch(written).count();
        Recoverable r;
        r.path = (fs::path(folder) / name).string();
        r.file = (fs::path(folder) / entry.path().filename()).string();
        r.drawing = std::string(parsed->drawing);
        r.modified = seconds > 0 ? static_cast<std::uint64_t>(seconds) : 0;
        r.bytes = size;
        out.push_back(std::move(r));
    });
    std::stable_sort(out.begin(), out.end(), [](const Recoverable& a, const Recoverable& b) {
        if (a.modified != b.modified) return a.modified < b.modified;
        return a.path < b.path;
    });
    return out;
}

std::optional<std::string> discard(const std::string& path) {
    const fs::path p(path);
    // Taken as text as the listing takes it: a copy whose name is not valid text is still one.
    const std::string name = brivok_base::utf8::lossy(p.filename().string());
    if (name.empty() || !parse_file_name(name)) {
        return "autosave: not deleting " + path + ": not an autosave file";
    }
    std::optional<std::string> warning;
    std::error_code ec;
    // Removing a path never follows a link: a link put in the copy's place goes, not its target.
    if (!fs::remove(p, ec) && ec && ec != std::errc::no_such_file_or_directory) {
        warning = "autosave: can't delete " + path + ": " + ec.message();
    }
    if (p.has_parent_path()) prune_locks(p.parent_path().string());
    return warning;
}

void prune_locks(const std::string& folder) {
    std::vector<std::string> names;
    std::unordered_set<std::string> files;  // the names that are plain files, not folders or links
    each_entry(folder, [&](const fs::directory_entry& entry, const std::string& name) {
        names.push_back(name);
        std::error_code ec;
        if (entry.symlink_status(ec).type() == fs::file_type::regular) files.insert(name);
    });
    std::unordered_set<std::string> with_copies;
    for (const auto& name : names) {
        if (auto parsed = parse_file_name(name)) with_copies.emplace(parsed->instance);
    }
    for (const auto& name : names) {
        auto instance = parse_lock_name(name);
        if (!instance || with_copies.contains(std::string(*instance)) || live(folder, *instance)) continue;
        // Only a file is a lock: a folder or link that merely carries a lock's name stays.
        if (!files.contains(name)) continue;
        std::error_code ec;
        fs::remove(fs::path(folder) / name, ec);
    }
}

}  // namespace brivok_engine::autosave::native
