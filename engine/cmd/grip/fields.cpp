// GRIP.STRETCH's `grips`, an array of [handle, grip number] pairs read from the JSON value as
// given and refused in this family's own words. The commands' files need no JSON header.
#include "base/quote.hpp"
#include "doc/json.hpp"
#include "engine/cmd/grip/grip.hpp"
#include "engine/cmd/grip/msg.hpp"
#include "engine/cmd/kit/curves.hpp"

namespace brivok_engine::cmd::gripcmds {

namespace {

std::optional<std::size_t> grip_number(const Json& value) {
    if (!value.is_number_integer()) return std::nullopt;
    if (value.is_number_unsigned()) return value.get<std::uint64_t>();
    const auto n = value.get<std::int64_t>();
    if (n < 0) return std::nullopt;
    return static_cast<std::size_t>(n);
}

// The pair message with the element's JSON text.
std::string not_a_pair(const Json& element) {
    std::string text(msg::kGripsPair);
    return text.replace(text.find("{}"), 2, brivok_base::quote::text(element.dump()));
}

}  // namespace

std::expected<std::vector<HotGrip>, std::string> hot_grips(const Json* list) {
    if (list == nullptr || !list->is_array()) return std::unexpected(std::string(msg::kGripsArray));
    std::vector<HotGrip> hot;
    for (const Json& pair : *list) {
        if (hot.size() == kMaxGrips) break;
        std::optional<Handle> h;
        std::optional<std::size_t> i;
        if (pair.is_array() && pair.size() >= 2) {
            h = curves::handle_value(pair[0]);
            i = grip_number(pair[1]);
        }
        if (!h || !i) return std::unexpected(not_a_pair(pair));
        hot.push_back({*h, *i});
    }
    if (hot.empty()) return std::unexpected(std::string(msg::kGripsEmpty));
    return hot;
}

}  // namespace brivok_engine::cmd::gripcmds
