#include "io/dxf_write/dim_values.hpp"

#include "doc/dim_style.hpp"
#include "doc/json.hpp"
#include "dxf/number.hpp"

namespace brivok_io::dxf_write {

std::optional<nlohmann::json> canonical_dim_value(std::string_view field, const nlohmann::json& value) {
    const std::optional<std::string_view> key = brivok_doc::tables::DimStyle::field_name(field);
    if (!key || *key == "name") return std::nullopt;
    brivok_doc::tables::DimStyle style;
    nlohmann::json one = nlohmann::json::object();
    one[std::string(*key)] = value;
    if (!style.apply_fields(one).empty()) return std::nullopt;
    const brivok_doc::json::Value all = brivok_doc::json::to_value(style);
    auto it = all.find(std::string(*key));
    if (it == all.end()) return std::nullopt;
    return *it;
}

std::optional<std::pair<std::string, brivok_render::Arrowhead>> arrow_block_name(std::string_view name) {
    using brivok_render::Arrowhead;
    const std::string_view n = brivok_dxf::trim(name);
    if (n.empty()) return std::nullopt;
    const Arrowhead kind = Arrowhead::parse(n);
    auto alnum = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); };
    bool own = n.size() > 1 && n.front() == '_';
    for (std::size_t i = 1; own && i < n.size(); ++i) own = alnum(n[i]);
    if (kind == Arrowhead::ClosedFilled) {
        std::string key;
        std::size_t i = 0;
        while (i < n.size() && n[i] == '_') ++i;
        for (; i < n.size(); ++i)
            if (alnum(n[i])) key += static_cast<char>(n[i] >= 'A' && n[i] <= 'Z' ? n[i] - 'A' + 'a' : n[i]);
        if (key != "filled" && key != "closedfilled") return std::nullopt;
        return std::make_pair(own ? std::string(n) : std::string("_ClosedFilled"), kind);
    }
    static constexpr const char* kNames[] = {
        "_ClosedFilled", "_ClosedBlank", "_Closed", "_Dot", "_DotSmall", "_DotBlank", "_Oblique",
        "_ArchTick",     "_Open",        "_Open90", "_Open30", "_Origin", "_Origin2", "_Small",
        "_BoxFilled",    "_BoxBlank",    "_DatumFilled", "_DatumBlank", "_Integral", "_None",
    };
    return std::make_pair(own ? std::string(n) : std::string(kNames[static_cast<std::size_t>(kind)]), kind);
}

}  // namespace brivok_io::dxf_write
