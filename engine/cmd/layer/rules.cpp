// The readers of layer properties. Colours and lineweights take several forms (an index or a
// colour text; millimetres as a number or a text, or a word), read here from the values as given.
#include <cmath>

#include "base/ascii.hpp"
#include "base/unicode.hpp"
#include "base/utf8.hpp"
#include "doc/drawing.hpp"
#include "doc/json.hpp"
#include "doc/tables/name.hpp"
#include "engine/cmd/kit/layer_rules.hpp"
#include "engine/cmd/kit/names.hpp"
#include "engine/cmd/layer/layer.hpp"
#include "engine/cmd/layer/msg.hpp"
#include "engine/cmd/kit/params.hpp"

namespace brivok_engine::cmd::layer {

namespace ascii = brivok_base::ascii;
using brivok_color::Color;
using brivok_doc::entity::Lineweight;

namespace {

constexpr std::size_t kMaxNameBytes = 255;
constexpr std::string_view kLayerId = "layer";
// Files keep a layer's description in one extended-data text of 255 bytes, a control character
// or a caret escaped as two: a longer description would come back cut from every save.
constexpr std::size_t kMaxDescriptionBytes = 255;

std::size_t description_bytes_written(std::string_view text) {
    std::size_t n = text.size();
    for (char c : text) {
        if (c == '^' || static_cast<unsigned char>(c) < 0x20) ++n;
    }
    return n;
}
}  // namespace

std::expected<std::optional<std::string>, EngineError> loaded_linetype(
    const kit::Params& p, const std::vector<brivok_doc::tables::Linetype>& table, std::string_view layer) {
    auto given = p.opt_text("linetype");
    if (!given) return std::unexpected(given.error());
    if (!*given) return std::nullopt;
    const std::string& name = **given;
    if (ascii::iequals(name, "ByBlock") || ascii::iequals(name, "ByLayer")) {
        return std::unexpected(p.bad(msg::kLinetypeByLayer));
    }
    const auto* lt = brivok_doc::tables::find_named(table, name);
    if (lt == nullptr) return std::unexpected(p.bad(msg::linetype_not_loaded(name)));
    // The host's own layer keeps a linetype the saved file keeps; an xref's layer may take its own.
    if (!brivok_doc::tables::xref_dependent(layer)) {
        if (auto why = brivok_engine::msg::xref_refusal("linetype", lt->name)) return std::unexpected(p.bad(*why));
    }
    return lt->name;
}

std::expected<void, EngineError> apply(brivok_doc::tables::Layer& layer, const kit::Params& p) {
    // Every value is read (and a bad one refused) before any is applied, so a refusal leaves the
    // record as it was; `locked: "yes"` must not leave the layer unlocked without a word.
    const auto refuse = [](std::string_view text) { return EngineError::bad_params(std::string(kLayerId), std::string(text)); };
    std::optional<bool> flags[5];
    constexpr std::string_view kFlagKeys[] = {"on", "frozen", "locked", "plot", "newVpFreeze"};
    for (std::size_t i = 0; i < std::size(kFlagKeys); ++i) {
        auto given = p.opt_boolean(kFlagKeys[i]);
        if (!given) return std::unexpected(given.error());
        flags[i] = *given;
    }
    auto plot_style = p.opt_text("plotStyle");
    if (!plot_style) return std::unexpected(plot_style.error());
    auto linetype = p.opt_text("linetype");
    if (!linetype) return std::unexpected(linetype.error());
    auto description = p.opt_text("description");
    if (!description) return std::unexpected(description.error());
    if (*description && description_bytes_written(**description) > kMaxDescriptionBytes) {
        return std::unexpected(refuse(msg::kLongDescription));
    }
    const auto transparency = p.opt_integer("transparency");
    if (!transparency) return std::unexpected(transparency.error());
    const auto set_flag = [&](std::size_t i, bool& field) {
        if (flags[i]) field = *flags[i];
    };
    set_flag(0, layer.on);
    set_flag(1, layer.frozen);
    set_flag(2, layer.locked);
    set_flag(3, layer.plot);
    if (*plot_style) {
        const std::string_view trimmed = brivok_base::unicode::trim(**plot_style);
        if (trimmed.empty() || ascii::iequals(trimmed, "ByLayer") || ascii::iequals(trimmed, "ByBlock")) {
            return std::unexpected(refuse(msg::kPlotStyleName));
        }
        layer.plotStyle = std::string(brivok_base::utf8::first_chars(trimmed, kMaxNameBytes));
    }
    auto colour = p.opt_value("color");
    if (!colour) return std::unexpected(colour.error());
    if (const Json* v = *colour) {
        if (v->is_string()) {
            const auto c = Color::parse(v->get_ref<const std::string&>());
            if (!c) return std::unexpected(refuse(msg::kBadColour));
            if (c->kind() == Color::Kind::ByLayer || c->kind() == Color::Kind::ByBlock) {
                return std::unexpected(refuse(msg::kColourKind));
            }
            layer.color = *c;
        } else if (v->is_number_integer() && v->get<std::int64_t>() >= 1 && v->get<std::int64_t>() <= 255) {
            layer.color = Color::index(static_cast<std::uint8_t>(v->get<std::int64_t>()));
        } else {
            return std::unexpected(refuse(msg::kBadColour));
        }
    }
    if (*linetype) layer.linetype = **linetype;
    auto lineweight = p.opt_value("lineweight");
    if (!lineweight) return std::unexpected(lineweight.error());
    if (const Json* v = *lineweight) {
        const auto lw = parse_lw(*v);
        if (!lw) return std::unexpected(refuse(msg::kBadLineweight));
        // Objects take ByLayer from their layer: the layer's own weight cannot be ByLayer or
        // ByBlock, as its colour and linetype cannot.
        if (lw->kind() == Lineweight::Kind::ByLayer || lw->kind() == Lineweight::Kind::ByBlock) {
            return std::unexpected(refuse(msg::kLineweightKind));
        }
        layer.lineweight = *lw;
    }
    if (*transparency) layer.transparency = static_cast<std::uint8_t>(std::min<std::int64_t>(**transparency, kit::layers::kMaxLayerTransparency));
    set_flag(4, layer.vpFreezeNew);
    if (*description) layer.description = **description;
    return {};
}

}  // namespace brivok_engine::cmd::layer
