// PEDIT's "tangents": a list of objects ({index, angle (degrees) | direction}), which no
// parameter shape states, so this reader alone takes the value as given.
#include <numbers>

#include "doc/json.hpp"
#include "engine/cmd/modify/pedit/msg.hpp"
#include "engine/cmd/modify/pedit/pedit.hpp"
#include "engine/params.hpp"

namespace brivok_engine::cmd::modify2::pedit_vertex {

std::expected<std::vector<PeditTangent>, EngineError> tangent_list(const Json* value) {
    std::vector<PeditTangent> out;
    if (value == nullptr || value->is_null()) return out;
    if (!value->is_array()) return std::unexpected(bad(kPeditId, pedit_msg::kTangentsArray));
    for (const Json& item : *value) {
        const auto index = item.is_object() ? u64_param(item, "index") : std::nullopt;
        if (!index) return std::unexpected(bad(kPeditId, pedit_msg::kTangentIndex));
        std::optional<Vec2> dir;
        if (const Json* d = member(item, "direction")) dir = point_value(*d);
        if (!dir) {
            if (const Json* a = member(item, "angle"); a != nullptr && a->is_number()) {
                dir = Vec2::from_angle(a->get<double>() * std::numbers::pi / 180.0);
            }
        }
        if (!dir) return std::unexpected(bad(kPeditId, pedit_msg::kTangentDirection));
        out.push_back({*index, *dir});
    }
    return out;
}

std::expected<std::vector<std::optional<Vec2>>, EngineError> tangent_param(const Json& params, std::size_t n) {
    auto list = tangent_list(member(params, "tangents"));
    if (!list) return std::unexpected(list.error());
    return tangent_directions(*list, n);
}

}  // namespace brivok_engine::cmd::modify2::pedit_vertex
