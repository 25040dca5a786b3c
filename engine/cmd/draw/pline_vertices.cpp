// PLINE's vertices, each a point or {p, bulge, startWidth, endWidth}: a value of several forms
// that this file alone reads as JSON.
#include <fmt/format.h>

#include "doc/json.hpp"
#include "engine/cmd/draw/msg.hpp"
#include "engine/cmd/draw/pline.hpp"
#include "engine/params.hpp"

namespace brivok_engine::cmd::draw {

namespace {

double finite_number(const Json& object, std::string_view key) {
    const Json* v = member(object, key);
    if (v == nullptr || !v->is_number()) return 0.0;
    const double d = v->get<double>();
    return std::isfinite(d) ? d : 0.0;
}

}  // namespace

std::optional<PolyVertex> vertex_value(const Json& value) {
    if (auto p = point_value(value)) return PolyVertex{*p};
    if (!value.is_object()) return std::nullopt;
    const Json* at = member(value, "p");
    if (at == nullptr) return std::nullopt;
    auto p = point_value(*at);
    if (!p) return std::nullopt;
    return PolyVertex{*p, finite_number(value, "bulge"), finite_number(value, "startWidth"),
                      finite_number(value, "endWidth")};
}

std::expected<std::vector<PolyVertex>, EngineError> pline_vertices(const kit::Params& p) {
    // "points" stands in only when "vertices" is absent, not when it is something else.
    const std::string_view key = p.has("vertices") ? "vertices" : "points";
    auto given = p.opt_value(key);
    if (!given) return std::unexpected(given.error());
    const Json* list = *given;
    if (list != nullptr && !list->is_array()) list = nullptr;
    // Widths first, so that a bad width is named before anything else about its element.
    if (list != nullptr) {
        for (const Json& e : *list) {
            for (std::string_view w : {"startWidth", "endWidth"}) {
                auto checked = size_param(p.id(), e, w, true);
                if (!checked) return std::unexpected(checked.error());
            }
        }
    }
    std::vector<PolyVertex> vertices;
    if (list != nullptr) {
        vertices.reserve(list->size());
        for (std::size_t i = 0; i < list->size(); ++i) {
            auto v = vertex_value((*list)[i]);
            if (!v) return std::unexpected(p.bad(fmt::format(msg::kBadVertex, i, key)));
            vertices.push_back(*v);
        }
    }
    return vertices;
}

}  // namespace brivok_engine::cmd::draw
