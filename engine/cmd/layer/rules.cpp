// The layer-name rule, the current layer and the readers of layer properties.
#include <cmath>

#include "base/ascii.hpp"
#include "base/unicode.hpp"
#include "base/utf8.hpp"
#include "doc/drawing.hpp"
#include "doc/json.hpp"
#include "doc/tables/name.hpp"
#include "engine/cmd/kit/names.hpp"
#include "engine/cmd/layer/layer.hpp"
#include "engine/cmd/layer/msg.hpp"
#include "engine/command.hpp"
#include "engine/params.hpp"

namespace brivok_engine::cmd::layer {

namespace ascii = brivok_base::ascii;
using brivok_color::Color;
using brivok_doc::entity::Lineweight;

namespace {

constexpr std::size_t kMaxNameBytes = 255;
constexpr std::string_view kLayerId = "layer";
}  // namespace

std::expected<std::optional<std::string>, EngineError> loaded_linetype(
    std::string_view id, const std::vector<brivok_doc::tables::Linetype>& table, const Json& params) {
    const Json* v = member(params, "linetype");
    if (v == nullptr || !v->is_string()) return std::nullopt;
    const std::string& name = v->get_ref<const std::string&>();
    if (ascii::iequals(name, "ByBlock") || ascii::iequals(name, "ByLayer")) {
        return std::unexpected(bad(id, msg::kLinetypeByLayer));
    }
    if (const auto* lt = brivok_doc::tables::find_named(table, name)) return lt->name;
    return std::unexpected(bad(id, msg::linetype_not_loaded(name)));
}

std::expected<void, EngineError> apply(brivok_doc::tables::Layer& layer, const Json& params) {
    // A value of the wrong type is refused, never passed over: `locked: "yes"` must not leave the
    // layer unlocked without a word.
    for (std::string_view key : {"on", "frozen", "locked", "plot", "newVpFreeze"}) {
        if (auto given = opt_bool(kLayerId, params, key); !given) return std::unexpected(given.error());
    }
    for (std::string_view key : {"plotStyle", "linetype", "description"}) {
        if (auto given = opt_str(kLayerId, params, key); !given) return std::unexpected(given.error());
    }
    const auto transparency = opt_whole(kLayerId, params, "transparency", 0);
    if (!transparency) return std::unexpected(transparency.error());
    const auto flag = [&](std::string_view key, bool& field) {
        if (const Json* v = member(params, key); v != nullptr && v->is_boolean()) field = v->get<bool>();
    };
    flag("on", layer.on);
    flag("frozen", layer.frozen);
    flag("locked", layer.locked);
    flag("plot", layer.plot);
    if (const Json* v = member(params, "plotStyle"); v != nullptr && v->is_string()) {
        const std::string_view trimmed = brivok_base::unicode::trim(v->get_ref<const std::string&>());
        if (trimmed.empty() || ascii::iequals(trimmed, "ByLayer") || ascii::iequals(trimmed, "ByBlock")) {
            return std::unexpected(bad(kLayerId, msg::kPlotStyleName));
        }
        layer.plotStyle = std::string(brivok_base::utf8::first_chars(trimmed, kMaxNameBytes));
    }
    if (const Json* v = member(params, "color")) {
        if (v->is_string()) {
            const auto c = Color::parse(v->get_ref<const std::string&>());
            if (!c) return std::unexpected(bad(kLayerId, msg::kBadColour));
            if (c->kind() == Color::Kind::ByLayer || c->kind() == Color::Kind::ByBlock) {
                return std::unexpected(bad(kLayerId, msg::kColourKind));
            }
            layer.color = *c;
        } else if (v->is_number_integer() && v->get<std::int64_t>() >= 1 && v->get<std::int64_t>() <= 255) {
            layer.color = Color::index(static_cast<std::uint8_t>(v->get<std::int64_t>()));
        } else {
            return std::unexpected(bad(kLayerId, msg::kBadColour));
        }
    }
    if (const Json* v = member(params, "linetype"); v != nullptr && v->is_string()) {
        layer.linetype = v->get<std::string>();
    }
    if (const Json* v = member(params, "lineweight")) {
        const auto lw = parse_lw(*v);
        if (!lw) return std::unexpected(bad(kLayerId, msg::kBadLineweight));
        layer.lineweight = *lw;
    }
    if (*transparency) layer.transparency = static_cast<std::uint8_t>(std::min<std::uint64_t>(**transparency, 90));
    flag("newVpFreeze", layer.vpFreezeNew);
    if (const Json* v = member(params, "description"); v != nullptr && v->is_string()) {
        layer.description = v->get<std::string>();
    }
    return {};
}

}  // namespace brivok_engine::cmd::layer
