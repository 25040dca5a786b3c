// The dimension parameters whose refusals one schema entry cannot make, read from the JSON value
// as given: the points of a continued or baseline dimension (no list, too many, or an entry
// that is no point each have their own refusal); and the edits of a dimension's own overrides,
// which the drawing holds as a JSON object; and the JSON answers that the dimension commands still
// on JSON (QDIM, DIMOVERRIDE) share. The commands' files need no JSON header.
#include "doc/entity/entity.hpp"
#include "doc/json.hpp"
#include "engine/cmd/dim/dimedit.hpp"
#include "engine/cmd/dim/fields.hpp"
#include "engine/cmd/dim/msg.hpp"
#include "engine/params.hpp"

namespace brivok_engine::cmd::annotate {

std::expected<std::vector<Vec2>, std::string> chain_points(const Json& list, std::size_t max) {
    if (!list.is_array()) return std::unexpected(std::string(msg::kPointsRequired));
    if (list.size() > max) return std::unexpected(msg::at_most_points(max));
    std::vector<Vec2> out;
    out.reserve(list.size());
    for (const Json& e : list) {
        auto p = point_value(e);
        if (!p) return std::unexpected(std::string(msg::kPointsList));
        out.push_back(*p);
    }
    return out;
}

void set_text_just(brivok_doc::entity::Dimension& d, std::optional<int> just) {
    Json& o = d.overrides.edit();
    if (!o.is_object()) o = Json::object();
    if (just) {
        o["textJust"] = *just;
    } else {
        o.erase("textJust");
    }
}

void clear_text_just(brivok_doc::entity::Dimension& d) {
    if (d.overrides.value().is_object() && d.overrides.value().contains("textJust")) d.overrides.edit().erase("textJust");
}

}  // namespace brivok_engine::cmd::annotate

namespace brivok_engine::cmd::annotate::dimedit {

Json handles_json(const std::vector<Handle>& handles) {
    Json out = Json::array();
    for (const Handle h : handles) out.push_back(h.hex());
    return out;
}

}  // namespace brivok_engine::cmd::annotate::dimedit
