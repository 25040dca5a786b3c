// The group selection style (PICKSTYLE) and the widening of picked objects to their whole
// selectable groups.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "engine/doc_fwd.hpp"
#include "engine/json_fwd.hpp"

namespace brivok_engine {
class Session;
}

namespace brivok_engine::cmd::groups::pick {

// The value 0 to 3 of a decimal text ("+" and spaces allowed); none for anything else.
std::optional<std::uint8_t> style_text(std::string_view text);
// The same of a JSON number or text (fields.cpp reads the JSON).
std::optional<std::uint8_t> style_value(const Json& value);

// The picked handles followed by the visible current-space members of the selectable groups they
// belong to, while group selection is on and neither -GROUP nor GROUPEDIT runs. Linear in the
// total membership.
std::vector<Handle> expand(const Session& session, std::vector<Handle> handles);

}  // namespace brivok_engine::cmd::groups::pick
