#include "io/dxf_write/dim_values.hpp"

#include "doc/dim_style.hpp"
#include "doc/json.hpp"
#include "dxf/number.hpp"
#include "io/dxf_ext/dimvars.hpp"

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
    auto block = dxf_ext::arrow_block_name(name);
    if (!block) return std::nullopt;
    return std::make_pair(std::move(block->first), brivok_render::Arrowhead(static_cast<brivok_render::Arrowhead::Value>(block->second)));
}

}  // namespace brivok_io::dxf_write
