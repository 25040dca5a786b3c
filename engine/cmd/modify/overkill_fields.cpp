#include "engine/cmd/modify/overkill_fields.hpp"

#include "base/ascii.hpp"
#include "base/quote.hpp"
#include "doc/json.hpp"
#include "engine/cmd/modify/msg.hpp"

namespace brivok_engine::cmd::overkill {

std::expected<std::vector<std::size_t>, std::string> ignored_properties(const Json& list,
                                                                        std::span<const std::string_view> names) {
    const auto shown = [](const Json& v) { return brivok_base::quote::text(v.dump()); };
    if (!list.is_array()) return std::unexpected(modify::msg::ignore_not_list(shown(list)));
    std::vector<std::size_t> out;
    for (const Json& name : list) {
        std::optional<std::size_t> p;
        if (name.is_string()) {
            for (std::size_t i = 0; i < names.size(); ++i) {
                if (brivok_base::ascii::iequals(name.get_ref<const std::string&>(), names[i])) p = i;
            }
        }
        if (!p) return std::unexpected(modify::msg::unknown_property(shown(name)));
        out.push_back(*p);
    }
    return out;
}

}  // namespace brivok_engine::cmd::overkill
