#include "engine/cmd/kit/name_list.hpp"

#include "base/unicode.hpp"
#include "doc/json.hpp"
#include "engine/cmd/kit/layer_rules.hpp"

namespace brivok_engine::cmd::kit {

Params::Read<std::optional<std::vector<std::string>>> opt_name_list(const Params& p, std::string_view key,
                                                                    std::size_t max) {
    auto v = p.opt_value(key);
    if (!v) return std::unexpected(std::move(v.error()));
    if (*v == nullptr) return std::optional<std::vector<std::string>>();
    const Json& given = **v;
    std::vector<std::string> out;
    if (given.is_string()) {
        for (std::string_view piece : layers::name_pieces(given.get_ref<const std::string&>(), max)) out.emplace_back(piece);
        return std::optional<std::vector<std::string>>(std::move(out));
    }
    // Of an array only the texts count; a value of another kind holds no names.
    if (!given.is_array()) return std::optional<std::vector<std::string>>(std::move(out));
    for (const Json& e : given) {
        if (!e.is_string()) continue;
        const std::string_view piece = brivok_base::unicode::trim(e.get_ref<const std::string&>());
        if (!piece.empty() && out.size() < max) out.emplace_back(piece);
    }
    return std::optional<std::vector<std::string>>(std::move(out));
}

}  // namespace brivok_engine::cmd::kit
