#include "engine/cmd/inquiry/internal.hpp"

#include <cmath>

#include "doc/drawing.hpp"
#include "doc/json.hpp"

namespace brivok_engine::cmd::inquiry::internal {

const Json* member(const Json& params, std::string_view key) {
    if (!params.is_object()) return nullptr;
    auto it = params.find(key);
    if (it == params.end() || it->is_null()) return nullptr;
    return &*it;
}

std::optional<std::uint64_t> count_value(const Json* value) {
    if (value == nullptr) return std::nullopt;
    if (value->is_number_unsigned()) return value->get<std::uint64_t>();
    if (value->is_number_integer()) {
        const std::int64_t n = value->get<std::int64_t>();
        if (n >= 0) return static_cast<std::uint64_t>(n);
    }
    return std::nullopt;
}

const brivok_doc::store::EntityStore* current_store(const DocState& doc) {
    const brivok_doc::Drawing& drawing = *doc.current;
    return doc.layout ? drawing.space(brivok_doc::Space::paper(*doc.layout)) : &drawing.model;
}

Json number(double v) { return std::isfinite(v) ? Json(v) : Json(nullptr); }

Json point(brivok_geom::Vec2 p) { return Json::array({number(p.x), number(p.y)}); }

}  // namespace brivok_engine::cmd::inquiry::internal
