// COLOR, LWEIGHT and LTSCALE: the colour and lineweight new objects take, and the global
// linetype scale, kept in the drawing header.
#include <cmath>

#include "base/ascii.hpp"
#include "doc/drawing.hpp"
#include "doc/json.hpp"
#include "engine/cmd/props/msg.hpp"
#include "engine/cmd/props/values.hpp"
#include "engine/cmd/kit/answer.hpp"
#include "engine/cmd/kit/command.hpp"
#include "engine/cmd/kit/params.hpp"
#include "engine/command.hpp"
#include "engine/params.hpp"
#include "engine/session.hpp"

namespace brivok_engine::cmd::props {

namespace {

namespace ascii = brivok_base::ascii;
using brivok_color::Color;

constexpr std::int64_t kMaxMm100 = 211;

// CELWEIGHT of "lineweight": -1 ByLayer, -2 ByBlock, -3 Default, or millimetres × 100 rounded
// (halves away from zero) and held to 0..211. Only JSON numbers are millimetres.
std::expected<std::int64_t, EngineError> lineweight_code(const Json& params) {
    constexpr std::string_view id = "lweight";
    const Json* v = member(params, "lineweight");
    if (v == nullptr) return std::unexpected(bad(id, msg::kLineweightRequired));
    if (v->is_string()) {
        const std::string& text = v->get_ref<const std::string&>();
        if (ascii::iequals(text, "ByLayer")) return -1;
        if (ascii::iequals(text, "ByBlock")) return -2;
        if (ascii::iequals(text, "Default")) return -3;
        return std::unexpected(bad(id, msg::kBadLineweight));
    }
    if (!v->is_number()) return std::unexpected(bad(id, msg::kBadLineweight));
    const double hundredths = std::round(v->get<double>() * 100.0);
    if (std::isnan(hundredths)) return std::unexpected(bad(id, msg::kBadLineweight));
    if (!(hundredths > 0.0)) return 0;
    if (hundredths >= static_cast<double>(kMaxMm100)) return kMaxMm100;
    return static_cast<std::int64_t>(hundredths);
}

}  // namespace

std::expected<Json, EngineError> run_lweight(Session& session, const Json& params) {
    const auto code = lineweight_code(params);
    if (!code) return std::unexpected(code.error());
    auto d = session.doc_mut();
    if (!d) return std::unexpected(d.error());
    (*d)->header.set_i64("CELWEIGHT", *code);
    return Json(nullptr);
}

namespace {

constexpr kit::Param kLtscaleParams[] = {kit::number("scale").required()};
// A name, an index or "r,g,b": the family's colour reader takes the value as given.
constexpr kit::Param kColorParams[] = {kit::value("color").required().bare_refusal()};

std::expected<kit::Answer, EngineError> run_color(Session& session, const kit::Params& p) {
    const auto given = p.given_value("color");
    if (!given) return std::unexpected(given.error());
    const auto colour = colour_value(**given);
    if (!colour) return std::unexpected(p.refuse("color"));
    auto d = session.doc_mut();
    if (!d) return std::unexpected(d.error());
    auto& header = (*d)->header;
    header.set_i64("CECOLOR", colour->to_aci());
    if (colour->kind() == Color::Kind::True) {
        const auto rgb = colour->rgb();
        header.set_i64("CECOLOR_RGB", rgb.r * 65536 + rgb.g * 256 + rgb.b);
    } else {
        header.vars.erase("CECOLOR_RGB");
    }
    return kit::Answer();
}

std::expected<kit::Answer, EngineError> run_ltscale(Session& session, const kit::Params& p) {
    const auto scale = p.number("scale");
    if (!scale) return std::unexpected(scale.error());
    if (*scale <= 0.0) return std::unexpected(p.bad(msg::kScalePositive));
    auto d = session.doc_mut();
    if (!d) return std::unexpected(d.error());
    (*d)->header.set_f64("LTSCALE", *scale);
    kit::Answer a = kit::Answer::object();
    a.set("message", msg::kRegenerating);
    return a;
}

}  // namespace

const kit::Register current_commands{
    kit::Command("color", "Color...", {.enabled = &has_doc, .undo = true})
        .menu({"Format", "Color..."})
        .aliases({"col", "colour"})
        .params("{color: \"ByLayer\" | \"red\" | 1..255 | \"r,g,b\"}")
        .machine(nullptr)
        .schema(kColorParams)
        .run(&run_color),
    kit::Command("ltscale", "Linetype Scale", {.enabled = &has_doc, .undo = true})
        .aliases({"lts"})
        .params("{scale}")
        .schema(kLtscaleParams)
        .run(&run_ltscale),
};

}  // namespace brivok_engine::cmd::props
