#include "engine/alias_file.hpp"

#include <mutex>
#include <shared_mutex>
#include <unordered_map>

#include "base/ascii.hpp"
#include "base/utf8.hpp"
#include "engine/error.hpp"

namespace brivok_engine::pgp {

namespace ascii = brivok_base::ascii;

namespace {

struct Store {
    std::shared_mutex lock;
    std::vector<std::pair<std::string, std::string>> entries;
    std::unordered_map<std::string, std::string> by_name;
    std::optional<std::string> path;
};

Store& store() {
    static Store s;
    return s;
}

}  // namespace

std::optional<std::string> alias_name(std::string_view text) {
    std::string_view t = ascii::trim(text);
    if (t.empty() || t.find_first_of(ascii::kSpace) != std::string_view::npos) return std::nullopt;
    return ascii::lower(t);
}

std::optional<std::string> command_id(std::string_view text) {
    std::string_view t = ascii::trim(text);
    if (!t.starts_with('*')) return std::nullopt;
    t = ascii::trim(t.substr(1));
    if (t.empty() || t.find_first_of(ascii::kSpace) != std::string_view::npos) return std::nullopt;
    return ascii::lower(t);
}

Aliases load(std::string_view text) {
    Aliases out;
    // Lines in order with redefined ones struck out, so a file of many redefinitions stays
    // linear; the list is compacted at the end.
    std::vector<std::optional<std::pair<std::string, std::string>>> lines;
    std::unordered_map<std::string, std::size_t> live;  // name -> position in `lines`
    bool warned = false;
    // A file saved with a byte order mark would otherwise lose its first alias to it.
    if (text.starts_with(brivok_base::utf8::kBom)) text.remove_prefix(brivok_base::utf8::kBom.size());
    while (!text.empty()) {
        auto nl = text.find('\n');
        std::string_view line = text.substr(0, nl);
        text = nl == std::string_view::npos ? std::string_view() : text.substr(nl + 1);
        line = ascii::trim(line);
        if (line.empty() || line.front() == ';') continue;
        auto comma = line.find(',');
        if (comma == std::string_view::npos || line.find(',', comma + 1) != std::string_view::npos) continue;
        auto name = alias_name(line.substr(0, comma));
        auto id = command_id(line.substr(comma + 1));
        if (!name || !id) continue;
        if (auto it = live.find(*name); it != live.end()) {
            lines[it->second].reset();
        } else if (live.size() >= kMaxAliases) {
            if (!warned) out.warnings.push_back(msg::too_many_aliases(kMaxAliases));
            warned = true;
            continue;
        }
        live[*name] = lines.size();
        lines.emplace_back(std::pair(std::move(*name), std::move(*id)));
    }
    for (auto& entry : lines) {
        if (entry) out.entries.push_back(std::move(*entry));
    }
    return out;
}

void install(const Aliases& aliases, std::optional<std::string> path) {
    Store& s = store();
    std::unique_lock lock(s.lock);
    s.entries = aliases.entries;
    s.by_name.clear();
    for (const auto& [name, id] : s.entries) s.by_name[name] = id;
    s.path = std::move(path);
}

std::optional<std::string> user_alias(std::string_view name) {
    Store& s = store();
    std::shared_lock lock(s.lock);
    if (auto it = s.by_name.find(std::string(name)); it != s.by_name.end()) return it->second;
    return std::nullopt;
}

std::vector<std::pair<std::string, std::string>> user_aliases() {
    Store& s = store();
    std::shared_lock lock(s.lock);
    return s.entries;
}

std::optional<std::string> loaded_path() {
    Store& s = store();
    std::shared_lock lock(s.lock);
    return s.path;
}

}  // namespace brivok_engine::pgp
