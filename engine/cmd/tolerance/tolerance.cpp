// TOLERANCE: a feature control frame from a ready frame text or from its fields, at a location,
// in the current or a named dimension style.
#include <cmath>

#include "base/utf8.hpp"
#include "doc/dim_style.hpp"
#include "doc/drawing.hpp"
#include "doc/entity/entity.hpp"
#include "doc/tables/name.hpp"
#include "engine/cmd/kit/command.hpp"
#include "engine/cmd/tolerance/msg.hpp"
#include "engine/cmd/tolerance/tolerance.hpp"
#include "engine/error.hpp"
#include "engine/session.hpp"

namespace brivok_engine::cmd::tolerance {

bool frame_is_empty(std::string_view text) {
    for (const auto& line : brivok_doc::gdt::parse_frame(text)) {
        for (const auto& compartment : line) {
            if (!brivok_doc::gdt::compartment_is_empty(compartment)) return false;
        }
    }
    return true;
}

std::string current_dimstyle(const Session& session) {
    auto d = session.doc();
    if (!d) return "Standard";
    return (*d)->header.str("DIMSTYLE", "Standard");
}

namespace {

// In the row text's order. The tolerances, datums and the second line take several forms and
// are read by the family's own readers (fields.cpp); so are the height, a number or a text, and
// the rotation, which turns nothing unless it is a number.
constexpr kit::Param kToleranceParams[] = {
    kit::point("at").required(),
    kit::text("symbol"),
    kit::value("tol1"),
    kit::value("tol2"),
    kit::value("datums"),
    kit::value("line2"),
    kit::value("height"),
    kit::boolean("projected"),
    kit::text("datumId"),
    kit::value("rotation"),
    kit::text("style"),
    kit::text("text"),
};

// The frame text of the fields: the first line, the second when "line2" is an object, then the
// projected tolerance zone and the datum identifier.
std::expected<std::string, EngineError> frame_of_fields(const kit::Params& p) {
    brivok_doc::gdt::GdtFrame frame;
    auto symbol = p.opt_text("symbol");
    if (!symbol) return std::unexpected(symbol.error());
    auto tol1 = p.opt_value("tol1");
    if (!tol1) return std::unexpected(tol1.error());
    auto tol2 = p.opt_value("tol2");
    if (!tol2) return std::unexpected(tol2.error());
    auto datums = p.opt_value("datums");
    if (!datums) return std::unexpected(datums.error());
    auto first = line_of(*symbol, *tol1, *tol2, *datums);
    if (!first) return std::unexpected(first.error());
    frame.lines.push_back(std::move(*first));
    auto line2 = p.opt_value("line2");
    if (!line2) return std::unexpected(line2.error());
    auto second = second_line(*line2);
    if (!second) return std::unexpected(second.error());
    if (*second) frame.lines.push_back(std::move(**second));
    auto height = p.opt_value("height");
    if (!height) return std::unexpected(height.error());
    if (auto h = number_or_text(*height)) frame.height = std::move(*h);
    auto projected = p.opt_boolean("projected");
    if (!projected) return std::unexpected(projected.error());
    frame.projected = projected->value_or(false);
    auto datum_id = p.opt_text("datumId");
    if (!datum_id) return std::unexpected(datum_id.error());
    frame.datumId = datum_id->value_or("");
    return brivok_doc::gdt::compose_frame(frame);
}

// {"handle", "text"}: the new frame and its text.
std::expected<kit::Answer, EngineError> run_tolerance(Session& session, const kit::Params& p) {
    auto at = p.point("at");
    if (!at) return std::unexpected(at.error());

    std::string text;
    auto given = p.opt_text("text");
    if (!given) return std::unexpected(given.error());
    if (*given) {
        text = std::string(brivok_base::utf8::first_chars(**given, kMaxFrameChars));
    } else {
        auto composed = frame_of_fields(p);
        if (!composed) return std::unexpected(composed.error());
        text = std::move(*composed);
    }
    if (frame_is_empty(text)) return std::unexpected(p.bad(msg::kEmptyFrame));

    auto named = p.opt_text("style");
    if (!named) return std::unexpected(named.error());
    const std::string style = named->value_or(current_dimstyle(session));
    auto doc = session.doc();
    if (!doc) return std::unexpected(doc.error());
    const brivok_doc::tables::DimStyle* held = (*doc)->dim_style(style);
    if (held == nullptr) return std::unexpected(p.bad(msg::no_dim_style(style)));
    // The host's frame never takes an xref's style, which the saved file leaves out.
    if (auto why = brivok_engine::msg::xref_refusal("dimension style", held->name)) return std::unexpected(p.bad(*why));

    auto rotation = p.opt_value("rotation");
    if (!rotation) return std::unexpected(rotation.error());
    const double angle = finite_number(*rotation).value_or(0.0) * 0.017453292519943295;
    brivok_doc::gdt::Tolerance record;
    record.insert = at->to3();
    record.dir = brivok_geom::Vec2::from_angle(angle).to3();
    record.style = style;
    record.text = text;
    auto h = session.add_entity(std::move(record));
    if (!h) return std::unexpected(h.error());
    kit::Answer a = kit::Answer::object();
    a.set("handle", *h).set("text", text);
    return a;
}

}  // namespace

const kit::Register tolerance_commands{
    kit::Command("tolerance", "Tolerance...", {.enabled = &has_doc, .undo = true})
        .menu({"Dimension", "Tolerance..."})
        .aliases({"tol"})
        .params(
            "{at: [x,y], symbol?: position|concentricity|symmetry|parallelism|perpendicularity|angularity|"
            "cylindricity|flatness|circularity|straightness|surfaceprofile|lineprofile|circularrunout|totalrunout, "
            "tol1?: \"%%c0.1(M)\" | {value, diameter?, material?: M|L|S}, tol2?, datums?: [\"A(M)\", \"B\", {letter, "
            "material?}] (up to 3), line2?: {symbol?, tol1?, tol2?, datums?}, height? (projected zone), projected?, "
            "datumId?, rotation? (degrees), style? (dimension style; default DIMSTYLE), text? (the frame string as in "
            "DXF, instead of the fields)}")
        .schema(kToleranceParams)
        .machine(&tolerance_machine)
        .run(&run_tolerance),
};

}  // namespace brivok_engine::cmd::tolerance
