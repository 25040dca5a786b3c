// Name patterns of the named views and the viewport configurations, compiled once per call.
#pragma once

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "engine/cmd/select/wildcard.hpp"

namespace brivok_engine::cmd::view {

class NamePatterns {
public:
    explicit NamePatterns(const std::vector<std::string>& patterns) {
        compiled_.reserve(patterns.size());
        for (const std::string& p : patterns) compiled_.emplace_back(p);
    }
    // Whether the name matches at least one pattern.
    bool matches(std::string_view name) const {
        return std::any_of(compiled_.begin(), compiled_.end(), [&](const auto& w) { return w.matches(name); });
    }

private:
    std::vector<qselect::Wildcard> compiled_;
};

}  // namespace brivok_engine::cmd::view
