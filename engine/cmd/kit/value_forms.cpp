#include "engine/cmd/kit/value_forms.hpp"

#include "doc/json.hpp"
#include "engine/helpers.hpp"

namespace brivok_engine::cmd::kit {

Params::Read<std::optional<SwitchOrText>> opt_switch_or_text(const Params& p, std::string_view key) {
    auto v = p.opt_value(key);
    if (!v) return std::unexpected(std::move(v.error()));
    if (*v == nullptr) return std::optional<SwitchOrText>();
    const Json& given = **v;
    if (given.is_boolean()) return std::optional<SwitchOrText>(SwitchOrText{.on = given.get<bool>()});
    if (given.is_string()) return std::optional<SwitchOrText>(SwitchOrText{.text = given.get<std::string>()});
    return std::unexpected(p.refuse(key));
}

Params::Read<std::optional<std::vector<Handle>>> opt_hex_texts(const Params& p, std::string_view key,
                                                                std::size_t limit) {
    auto v = p.opt_value(key);
    if (!v) return std::unexpected(std::move(v.error()));
    if (*v == nullptr) return std::optional<std::vector<Handle>>();
    const Json& list = **v;
    if (!list.is_array()) return std::unexpected(p.refuse(key));
    std::vector<Handle> out;
    for (const Json& item : list) {
        if (out.size() >= limit) break;
        if (!item.is_string()) continue;
        if (auto h = Handle::parse_hex(item.get_ref<const std::string&>())) out.push_back(*h);
    }
    return std::optional<std::vector<Handle>>(std::move(out));
}

Params::Read<SupportText> support_text(const Params& p, std::string_view file_key, std::string_view text_key) {
    auto text = p.opt_text(text_key);
    if (!text) return std::unexpected(std::move(text.error()));
    auto file = p.opt_text(file_key);
    if (!file) return std::unexpected(std::move(file.error()));
    Json call = Json::object();
    if (*text) call[std::string(text_key)] = **text;
    if (*file) call[std::string(file_key)] = **file;
    return helpers::support_text(p.id(), call, file_key, text_key);
}

Params::Read<SupportText> support_file(std::string_view id, std::string_view path) {
    return helpers::support_text(id, Json{{"file", std::string(path)}}, "file", "text");
}

Params::Read<std::optional<std::vector<std::string>>> opt_whole_names(const Params& p, std::string_view key) {
    auto v = p.opt_value(key);
    if (!v) return std::unexpected(std::move(v.error()));
    if (*v == nullptr) return std::optional<std::vector<std::string>>();
    const Json& given = **v;
    std::vector<std::string> out;
    if (given.is_string()) {
        out.push_back(given.get<std::string>());
        return std::optional<std::vector<std::string>>(std::move(out));
    }
    if (!given.is_array()) return std::unexpected(p.refuse(key));
    for (const Json& e : given) {
        if (!e.is_string()) return std::unexpected(p.refuse(key));
        out.push_back(e.get<std::string>());
    }
    return std::optional<std::vector<std::string>>(std::move(out));
}

std::optional<std::string> names_text(const Json* value) {
    if (value == nullptr) return std::nullopt;
    if (value->is_string()) return value->get<std::string>();
    if (!value->is_array()) return std::nullopt;
    std::string joined;
    bool first = true;
    for (const Json& e : *value) {
        if (!e.is_string()) continue;
        if (!first) joined += ',';
        joined += e.get<std::string>();
        first = false;
    }
    return joined;
}


}  // namespace brivok_engine::cmd::kit
