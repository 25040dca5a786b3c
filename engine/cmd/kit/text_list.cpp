/*
 * Reads raw JSON parameters whose form is checked here by hand. Each reader passes a lookup error
 * on unchanged, turns a null pointer into an empty optional inside a successful result, and
 * answers a value of the wrong form with the refusal for its key.
 */
#include "engine/cmd/kit/text_list.hpp"

#include <cmath>

#include "doc/json.hpp"

namespace brivok_engine::cmd::kit {

Params::Read<std::optional<std::vector<std::string>>> opt_text_list(const Params& p, std::string_view key) {
    auto v = p.opt_value(key);
    if (!v) return std::unexpected(std::move(v.error()));
    if (*v == nullptr) return std::optional<std::vector<std::string>>();
    const Json& list = **v;
    if (!list.is_array()) return std::unexpected(p.refuse(key));
    std::vector<std::string> out;
    out.reserve(list.size());
    for (const Json& e : list) {
        // One wrong element refuses the whole list: ["A",1] does not come back as ["A"].
        if (!e.is_string()) return std::unexpected(p.refuse(key));
        out.push_back(e.get<std::string>());
    }
    // An empty array also ends here, as a list that is present but empty, not as none.
    return std::optional<std::vector<std::string>>(std::move(out));
}

Params::Read<std::optional<std::string>> opt_text_or_whole(const Params& p, std::string_view key) {
    auto v = p.opt_value(key);
    if (!v) return std::unexpected(std::move(v.error()));
    if (*v == nullptr) return std::optional<std::string>();
    const Json& given = **v;
    if (given.is_string()) return std::optional<std::string>(given.get<std::string>());
    // Tested before the signed case, which unsigned numbers also pass: 18446744073709551615 would
    // turn into -1 there and be refused.
    if (given.is_number_unsigned()) return std::optional<std::string>(std::to_string(given.get<std::uint64_t>()));
    if (given.is_number_integer() && given.get<std::int64_t>() >= 0) {
        return std::optional<std::string>(std::to_string(given.get<std::int64_t>()));
    }
    return std::unexpected(p.refuse(key));
}

Params::Read<std::optional<std::vector<double>>> opt_number_list(const Params& p, std::string_view key) {
    auto v = p.opt_value(key);
    if (!v) return std::unexpected(std::move(v.error()));
    if (*v == nullptr) return std::optional<std::vector<double>>();
    const Json& list = **v;
    if (!list.is_array()) return std::unexpected(p.refuse(key));
    std::vector<double> out;
    out.reserve(list.size());
    for (const Json& e : list) {
        // The type is tested first because get<double> throws on a string.
        if (!e.is_number() || !std::isfinite(e.get<double>())) return std::unexpected(p.refuse(key));
        out.push_back(e.get<double>());
    }
    return std::optional<std::vector<double>>(std::move(out));
}

}  // namespace brivok_engine::cmd::kit
