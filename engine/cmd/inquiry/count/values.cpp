// COUNT's values of several forms, and the shape key, which compares kinds by their JSON form:
// the one source of the counting commands that reads JSON.
#include <cmath>

#include "base/ascii.hpp"
#include "base/quote.hpp"
#include "doc/entity/entity.hpp"
#include "doc/json.hpp"
#include "engine/cmd/inquiry/count/count.hpp"
#include "engine/cmd/inquiry/msg.hpp"
#include "geom/mat.hpp"

namespace brivok_engine::cmd::inquiry::count {

namespace {

// Numbers held as doubles to six decimals; not finite gives null.
void round_numbers(Json& v, int depth) {
    // Values nested deeper than 64 levels are left unrounded, which bounds the recursion.
    if (depth > 64) return;
    if (v.is_number_float()) {
        // For example, 1.23456789 becomes 1.234568, so the tiny differences that moving a shape
        // can leave usually vanish.
        double r = std::round(v.get<double>() * 1e6) / 1e6;
        // Negative zero also equals 0, so this turns it into plain zero; otherwise the two would
        // be written differently in the key.
        if (r == 0) r = 0;
        v = std::isfinite(r) ? Json(r) : Json(nullptr);
    } else if (v.is_array() || v.is_object()) {
        for (auto& e : v) round_numbers(e, depth + 1);
    }
}

std::string shown(const Json& v) { return brivok_base::quote::text(brivok_doc::json::dump(v)); }

}  // namespace

std::expected<std::optional<std::string>, EngineError> space_value(const kit::Params& p) {
    auto v = p.opt_value("space");
    if (!v) return std::unexpected(v.error());
    if (*v == nullptr) return std::optional<std::string>();
    if (!(*v)->is_string()) return std::unexpected(p.bad(msg::space_words(shown(**v))));
    return std::optional<std::string>(brivok_base::ascii::trim((*v)->get_ref<const std::string&>()));
}

std::expected<std::optional<Handle>, EngineError> object_value(const kit::Params& p) {
    auto v = p.opt_value("object");
    if (!v) return std::unexpected(v.error());
    if (*v == nullptr) return std::optional<Handle>();
    const Json& o = **v;
    std::optional<Handle> h;
    if (o.is_string()) {
        h = Handle::parse_hex(o.get_ref<const std::string&>());
    } else if (o.is_number_unsigned()) {
        // Unsigned numbers are taken first, since is_number_integer holds for them too and a value
        // above the int64 range would not survive the signed read.
        h = Handle(o.get<std::uint64_t>());
    } else if (o.is_number_integer() && o.get<std::int64_t>() >= 0) {
        h = Handle(static_cast<std::uint64_t>(o.get<std::int64_t>()));
    }
    // Negative or fractional numbers, other types and text that parse_hex turns down arrive here
    // without a handle.
    if (!h) return std::unexpected(p.bad(msg::not_an_object_handle(shown(o))));
    return h;
}

std::optional<std::string> shape_key(const brivok_doc::entity::Entity& e) {
    const auto grips = e.kind.grips();
    if (grips.empty() || !std::isfinite(grips.front().x) || !std::isfinite(grips.front().y)) return std::nullopt;
    // A copy is moved, as transform works in place. With the first grip at (10, 5) the shape
    // shifts by (-10, -5), and a copy placed elsewhere ends up at the same coordinates.
    brivok_doc::entity::EntityKind moved = e.kind;
    moved.transform(brivok_geom::Mat3::translation(-grips.front()));
    Json v = brivok_doc::json::to_value(moved);
    round_numbers(v, 0);
    return brivok_doc::json::dump(v);
}

}  // namespace brivok_engine::cmd::inquiry::count
