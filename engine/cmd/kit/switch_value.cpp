#include "engine/cmd/kit/switch_value.hpp"

#include "base/ascii.hpp"
#include "doc/json.hpp"

namespace brivok_engine::cmd::kit {

Params::Read<std::optional<bool>> opt_switch(const Params& p, std::string_view key) {
    auto v = p.opt_value(key);
    if (!v) return std::unexpected(std::move(v.error()));
    const Json* given = *v;
    if (given == nullptr) return std::optional<bool>();
    if (given->is_boolean()) return std::optional<bool>(given->get<bool>());
    if (given->is_string()) {
        const std::string& text = given->get_ref<const std::string&>();
        if (brivok_base::ascii::iequals(text, "on")) return std::optional<bool>(true);
        if (brivok_base::ascii::iequals(text, "off")) return std::optional<bool>(false);
    }
    return std::optional<bool>();
}

}  // namespace brivok_engine::cmd::kit
