// COLOR, LWEIGHT and LTSCALE: the colour and lineweight new objects take, and the global
// linetype scale, kept in the drawing header.
#include "doc/drawing.hpp"
#include "engine/cmd/props/msg.hpp"
#include "engine/cmd/props/values.hpp"
#include "engine/cmd/kit/answer.hpp"
#include "engine/cmd/kit/command.hpp"
#include "engine/cmd/kit/params.hpp"
#include "engine/command.hpp"
#include "engine/session.hpp"

namespace brivok_engine::cmd::props {

namespace {

using brivok_color::Color;

// "lineweight" holds millimetres or a word; given as null it is refused as a bad value, missing
// as a required one.
constexpr kit::Param kLweightParams[] = {kit::value("lineweight").required()};

// The value goes through three stages: the parameter reader, lineweight_code, then the header. The
// drawing is taken for writing last, so a refused lineweight leaves it untouched.
std::expected<kit::Answer, EngineError> run_lweight(Session& session, const kit::Params& p) {
    const auto given = p.required_value("lineweight");
    if (!given) return std::unexpected(given.error());
    // A null pointer stands for both an absent key and an explicit null, so given_null is asked
    // which one it was: {lineweight: null} answers kBadLineweight, while {} answers
    // kLineweightRequired.
    if (*given == nullptr) {
        const auto null = p.given_null("lineweight");
        if (!null) return std::unexpected(null.error());
        return std::unexpected(p.bad(*null ? msg::kBadLineweight : msg::kLineweightRequired));
    }
    const auto code = lineweight_code(**given);
    if (!code) return std::unexpected(p.bad(msg::kBadLineweight));
    auto d = session.doc_mut();
    if (!d) return std::unexpected(d.error());
    (*d)->header.set_i64("CELWEIGHT", *code);
    return kit::Answer();
}

constexpr kit::Param kLtscaleParams[] = {kit::number("scale").required()};
// A name, an index or "r,g,b": the family's colour reader takes the value as given.
constexpr kit::Param kColorParams[] = {kit::value("color").required().bare_refusal()};

// A colour is kept as an index in CECOLOR and, for a true colour, also as its exact value in
// CECOLOR_RGB. The two entries have to change together.
std::expected<kit::Answer, EngineError> run_color(Session& session, const kit::Params& p) {
    const auto given = p.given_value("color");
    if (!given) return std::unexpected(given.error());
    const auto colour = colour_value(**given);
    if (!colour) return std::unexpected(p.refuse("color"));
    auto d = session.doc_mut();
    if (!d) return std::unexpected(d.error());
    auto& header = (*d)->header;
    // Set for true colours too, where to_aci supplies the index that goes with the exact value.
    header.set_i64("CECOLOR", colour->to_aci());
    if (colour->kind() == Color::Kind::True) {
        const auto rgb = colour->rgb();
        // Packs the channels with red highest: 255,128,0 becomes 255 * 65536 + 128 * 256 + 0 =
        // 16744448.
        header.set_i64("CECOLOR_RGB", rgb.r * 65536 + rgb.g * 256 + rgb.b);
    } else {
        // Without this, the exact value of an earlier true colour would stay beside the new index
        // and the pair would disagree.
        header.vars.erase("CECOLOR_RGB");
    }
    return kit::Answer();
}

std::expected<kit::Answer, EngineError> run_ltscale(Session& session, const kit::Params& p) {
    const auto scale = p.number("scale");
    if (!scale) return std::unexpected(scale.error());
    // Zero is refused along with negative scales, before the drawing is taken for writing.
    if (*scale <= 0.0) return std::unexpected(p.bad(msg::kScalePositive));
    auto d = session.doc_mut();
    if (!d) return std::unexpected(d.error());
    (*d)->header.set_f64("LTSCALE", *scale);
    // Unlike the other two handlers here, which return an empty answer, this one carries a message
    // for the user.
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
    kit::Command("lweight", "Lineweight...", {.enabled = &has_doc, .undo = true})
        .menu({"Format", "Lineweight..."})
        .aliases({"lw", "lineweight"})
        .params("{lineweight: mm | ByLayer}")
        .machine(nullptr)
        .schema(kLweightParams)
        .run(&run_lweight),
};

}  // namespace brivok_engine::cmd::props
