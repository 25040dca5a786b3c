// MLEADERSTYLE: create or change a multileader style, make it current, and list every style.
// A name that breaks the symbol-name rule, and a text style the drawing lacks, are refused,
// since saving would drop them.
#include <optional>
#include <string>

#include "base/json_sink.hpp"
#include "base/unicode.hpp"
#include "doc/drawing.hpp"
#include "doc/tables/mleader_style.hpp"
#include "doc/tables/name.hpp"
#include "engine/cmd/kit/answer.hpp"
#include "engine/cmd/kit/command.hpp"
#include "engine/cmd/kit/params.hpp"
#include "engine/cmd/props/msg.hpp"
#include "engine/cmd/props/styles.hpp"
#include "engine/command.hpp"
#include "engine/error.hpp"
#include "engine/session.hpp"

namespace brivok_engine::cmd::props {

namespace {

using brivok_doc::tables::MLeaderStyle;

// Every multileader style in table order.
struct MLeaderStylesRecord {
    const brivok_doc::Drawing* drawing;
};

void serialize(brivok_base::json::Sink& sink, const MLeaderStylesRecord& r) {
    sink.begin_array();
    for (const MLeaderStyle& s : r.drawing->mleader_styles) serialize(sink, s);
    sink.end_array();
}

kit::Answer mleader_listing(const brivok_doc::Drawing& drawing) {
    kit::Answer a = kit::Answer::object();
    a.set("current", drawing.header.str("CMLEADERSTYLE", "Standard"));
    a.record("styles", MLeaderStylesRecord{&drawing});
    return a;
}

// Without a name (or with a blank one) the command only lists.
constexpr kit::Param kMleaderStyleParams[] = {
    kit::text("name").defaulted(),        kit::number("arrowSize").zero_or_positive(),
    kit::number("textHeight").positive(), kit::number("landingGap").zero_or_positive(),
    kit::number("dogleg").zero_or_positive(), kit::text("textStyle"),
    kit::boolean("annotative"),           kit::boolean("current")};

std::expected<kit::Answer, EngineError> run_mleaderstyle(Session& session, const kit::Params& p) {
    auto doc = session.doc();
    if (!doc) return std::unexpected(doc.error());
    const auto given = p.opt_text("name");
    if (!given) return std::unexpected(given.error());
    const std::string name(*given ? brivok_base::unicode::trim(**given) : std::string_view());
    if (name.empty()) return mleader_listing(**doc);
    if (!valid_symbol_name(name)) return std::unexpected(p.bad(msg::kBadStyleName));

    const auto arrow = p.opt_number("arrowSize");
    if (!arrow) return std::unexpected(arrow.error());
    const auto height = p.opt_number("textHeight");
    if (!height) return std::unexpected(height.error());
    const auto gap = p.opt_number("landingGap");
    if (!gap) return std::unexpected(gap.error());
    const auto dogleg = p.opt_number("dogleg");
    if (!dogleg) return std::unexpected(dogleg.error());
    const auto text_style = p.opt_text("textStyle");
    if (!text_style) return std::unexpected(text_style.error());
    // A file names the text style by its record, so one the drawing lacks would not come back
    // from a save: the style and every multileader made in it would turn to another.
    std::optional<std::string> held_style;
    if (*text_style) {
        const brivok_doc::tables::TextStyle* held = (*doc)->text_style(**text_style);
        if (held == nullptr) return std::unexpected(p.bad(msg::no_text_style(**text_style)));
        // Nor would an xref's, which the saved file leaves out.
        if (auto why = brivok_engine::msg::xref_refusal("text style", held->name)) return std::unexpected(p.bad(*why));
        held_style = held->name;
    }
    const auto annotative = p.opt_boolean("annotative");
    if (!annotative) return std::unexpected(annotative.error());
    const auto current = p.opt_boolean("current");
    if (!current) return std::unexpected(current.error());

    auto d = session.doc_mut();
    if (!d) return std::unexpected(d.error());
    brivok_doc::Drawing& drawing = **d;
    MLeaderStyle* style = brivok_doc::tables::find_or_add_named(drawing.mleader_styles, name);
    if (*arrow) style->arrowSize = **arrow;
    if (*height) style->textHeight = **height;
    if (*gap) style->landingGap = **gap;
    if (*dogleg) style->dogleg = **dogleg;
    if (held_style) style->textStyle = *held_style;
    if (*annotative) style->annotative = **annotative;
    if (current->value_or(true)) drawing.header.set_str("CMLEADERSTYLE", name);
    return mleader_listing(drawing);
}

}  // namespace

const kit::Register mleader_style_commands{
    kit::Command("mleaderstyle", "Multileader Style...", {.enabled = &has_doc, .undo = true})
        .menu({"Format", "Multileader Style..."})
        .aliases({"mls"})
        .params("{name, arrowSize?, textHeight?, landingGap?, dogleg?, textStyle?, annotative?, current?} → styles")
        .machine(nullptr)
        .schema(kMleaderStyleParams)
        .run(&run_mleaderstyle),
};

}  // namespace brivok_engine::cmd::props
