#include "engine/cmd/kit/tag_list.hpp"

#include "doc/json.hpp"

namespace brivok_engine::cmd::kit {

Params::Read<std::optional<std::vector<std::string>>> opt_tag_list(const Params& p, std::string_view key,
                                                                   std::string_view not_array,
                                                                   std::string_view not_text) {
    using List = std::optional<std::vector<std::string>>;
    auto v = p.opt_value(key);
    if (!v) return std::unexpected(std::move(v.error()));
    if (*v == nullptr) return List();
    if (!(*v)->is_array()) return std::unexpected(p.bad(not_array));
    std::vector<std::string> out;
    for (const Json& t : **v) {
        if (!t.is_string()) return std::unexpected(p.bad(not_text));
        out.push_back(t.get<std::string>());
    }
    return List(std::move(out));
}

}  // namespace brivok_engine::cmd::kit
