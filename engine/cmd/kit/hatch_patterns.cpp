// The user pattern store: one list behind one lock. Parsing happens before the lock is taken;
// lookups hand out copies.
#include "engine/cmd/kit/hatch_patterns.hpp"

#include <algorithm>
#include <mutex>

#include "base/ascii.hpp"
#include "doc/drawing.hpp"
#include "doc/files/pat.hpp"
#include "engine/cmd/kit/msg.hpp"

namespace brivok_engine::cmd::kit::hatch_patterns {

namespace library = brivok_doc::library;
using brivok_base::ascii::iequals;

namespace {

// The patterns are touched only while the lock is held. The mutex is not recursive, so code
// holding it must not call user_patterns, user_pattern, known, names or lines_for, which take it
// themselves.
struct PatternStore {
    std::mutex lock;
    std::vector<UserPattern> patterns;
};

// Built on the first call, which the language makes safe when several threads arrive together.
PatternStore& pattern_store() {
    static PatternStore s;
    return s;
}

bool built_in_pattern(std::string_view name) { return library::pattern(name).has_value(); }

}  // namespace

Loaded load(std::string_view text) {
    auto parsed = brivok_doc::files::parse_pat(text);
    Loaded out;
    out.warnings = std::move(parsed.warnings);
    PatternStore& s = pattern_store();
    std::lock_guard guard(s.lock);
    for (auto& p : parsed.items) {
        if (built_in_pattern(p.name)) {
            out.warnings.push_back(msg::builtin_pattern_kept(p.name));
            continue;
        }
        // With "Brick" stored, a loaded "BRICK" takes its place in the list and its new spelling.
        // A name that comes twice in one text is listed twice in added, and the later one stays.
        auto same = std::find_if(s.patterns.begin(), s.patterns.end(),
                                 [&](const UserPattern& u) { return iequals(u.name, p.name); });
        if (same != s.patterns.end()) {
            // The name is copied before the move below empties the pattern.
            out.added.push_back(p.name);
            *same = std::move(p);
        } else if (s.patterns.size() < kMaxUserPatterns) {
            out.added.push_back(p.name);
            s.patterns.push_back(std::move(p));
        } else {
            // A full store does not end the loop, since later patterns may still replace stored
            // ones.
            out.warnings.push_back(msg::pattern_store_full(kMaxUserPatterns, p.name));
        }
    }
    return out;
}

void clear() {
    PatternStore& s = pattern_store();
    std::lock_guard guard(s.lock);
    s.patterns.clear();
}

std::vector<UserPattern> user_patterns() {
    PatternStore& s = pattern_store();
    std::lock_guard guard(s.lock);
    return s.patterns;
}

std::optional<UserPattern> user_pattern(std::string_view name) {
    PatternStore& s = pattern_store();
    std::lock_guard guard(s.lock);
    for (const auto& u : s.patterns) {
        if (iequals(u.name, name)) return u;
    }
    return std::nullopt;
}

// The answer holds only for the moment: a user pattern can be cleared before lines_for is called,
// which then gives no lines.
bool known(std::string_view name) { return library::pattern(name).has_value() || user_pattern(name).has_value(); }

std::vector<std::string> names() {
    std::vector<std::string> out;
    for (const auto& p : library::standard_patterns()) out.push_back(p.name);
    for (const auto& u : user_patterns()) out.push_back(u.name);
    return out;
}

std::vector<brivok_doc::PatternLine> lines_for(std::string_view name, bool metric) {
    // Built-in names are tried first. An empty result does not prove the name unknown, because a
    // built-in pattern in an inch drawing gives one too; known answers that question.
    if (auto p = library::pattern(name, metric)) return metric ? std::move(p->lines) : std::vector<brivok_doc::PatternLine>{};
    auto u = user_pattern(name);
    return u ? std::move(u->lines) : std::vector<brivok_doc::PatternLine>{};
}

bool metric(const brivok_doc::Drawing& drawing) { return drawing.header.is_metric(); }

}  // namespace brivok_engine::cmd::kit::hatch_patterns
