// Dimension-style values as the writer needs them beyond the field table: the canonical form of
// an override value, and the block name of a named arrowhead.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include <nlohmann/json_fwd.hpp>

#include "render/dim/arrowhead.hpp"

namespace brivok_io::dxf_write {

// The value as a dimension style holds it after taking it (converted, clamped or defaulted as
// the style does): the field (a field key or a DIM variable, ASCII case ignored) applied to a
// default style and read back. None when the name is no field or the style refuses the value.
std::optional<nlohmann::json> canonical_dim_value(std::string_view field, const nlohmann::json& value);

// The DXF block name of a named arrowhead and its kind, as the extension-data writer names it
// (dxf_ext::arrow_block_name), with the kind typed.
std::optional<std::pair<std::string, brivok_render::Arrowhead>> arrow_block_name(std::string_view name);

}  // namespace brivok_io::dxf_write
