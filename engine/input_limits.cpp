#include "engine/input_limits.hpp"

#include <algorithm>
#include <utility>
#include <vector>

#include "base/utf8.hpp"
#include "doc/json.hpp"
#include "engine/error.hpp"

namespace brivok_engine::limits {

std::expected<Json, std::string> parse_params(std::string_view text) {
    if (text.size() > kParamsBytes) return std::unexpected(msg::params_too_large(text.size(), kParamsBytes));
    return brivok_doc::json::parse(text, {.max_depth = kParamsDepth, .max_values = kParamsValues});
}

std::optional<std::string> check_params(const Json& params) {
    // Iterative, so that a value built in memory deeper than any parse allows is measured
    // without deep recursion; values are counted as they are met, before they are queued.
    struct Open {
        const Json* value;
        std::size_t depth;
    };
    std::vector<Open> todo{{&params, 1}};
    std::size_t values = 1;
    while (!todo.empty()) {
        const auto [v, depth] = todo.back();
        todo.pop_back();
        if (!v->is_structured()) continue;
        if (depth > kParamsDepth) return std::string(brivok_doc::json::kRecursionLimit);
        if (v->size() > kParamsValues - values) return brivok_doc::json::too_many_values(kParamsValues);
        values += v->size();
        for (const Json& child : *v) todo.push_back({&child, depth + 1});
    }
    return std::nullopt;
}

std::optional<std::string> check_line(std::string_view line) {
    if (line.size() > kLineBytes) return msg::line_too_long(line.size(), kLineBytes);
    const auto entries = static_cast<std::size_t>(std::count(line.begin(), line.end(), ' ')) + 1;
    if (entries > kLineEntries) return msg::too_many_entries(kLineEntries);
    if (!brivok_base::utf8::valid(line)) return std::string(msg::kLineNotUtf8);
    return std::nullopt;
}

}  // namespace brivok_engine::limits
