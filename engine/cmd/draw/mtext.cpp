// MTEXT: one multiline text, by JSON from a point and the text, or at the command line from a box
// and typed lines.
#include "engine/cmd/draw/mtext.hpp"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "doc/drawing.hpp"
#include "doc/entity/entity.hpp"
#include "doc/tables/name.hpp"
#include "engine/cmd/draw/draw.hpp"
#include "engine/cmd/draw/msg.hpp"
#include "engine/cmd/draw/text.hpp"
#include "engine/cmd/kit/answers.hpp"
#include "engine/cmd/kit/paragraphs.hpp"
#include "engine/session.hpp"
#include "engine/units.hpp"

namespace brivok_engine::cmd::draw {

namespace {

namespace ent = brivok_doc::entity;
using kit::message;
using mtext_opts::Undrawable;

constexpr kit::Param kMtextParams[] = {
    kit::point("at").required(),
    kit::text("text").required().bare_refusal(),
    kit::number("height"),
    kit::number("width"),
    kit::integer("attach", 0),
    kit::text("justify").refused_as(msg::kJustifyCodes),
    kit::number("rotation"),
    kit::text("style"),
    kit::number("lineSpacing"),
    kit::boolean("lineSpacingExact"),
    kit::text("list").refused_as(msg::kListStyles),
    kit::number("indent").must_be("a number"),
    kit::number("firstIndent").must_be("a number"),
    kit::number("rightIndent").must_be("a number"),
    kit::value("tabs").refused_as(msg::kTabsNumbers),
    kit::text("align").refused_as(msg::kAlignValues),
    kit::value("columns"),
};

// The attachment of "justify", else of "attach" (0 as 1, above 9 as 9), else 1.
std::expected<std::uint8_t, EngineError> attachment(const kit::Params& p) {
    auto code = p.opt_text("justify");
    if (!code) return std::unexpected(code.error());
    if (*code) {
        auto a = mtext_opts::attach_code(**code);
        if (!a) return std::unexpected(p.refuse("justify"));
        return *a;
    }
    auto a = p.opt_integer("attach");
    if (!a) return std::unexpected(a.error());
    if (*a) return static_cast<std::uint8_t>(std::clamp<std::int64_t>(**a, 1, 9));
    return std::uint8_t{1};
}

EngineError typed_refusal(Undrawable why) {
    return message(why == Undrawable::Height ? msg::kPositiveHeight : msg::kTextBoxSize);
}

// {at, text, height?, style?, justify? | attach?, width?, rotation? (degrees), lineSpacing?,
//  lineSpacingExact?, list? | indent?, firstIndent?, rightIndent?, align?, tabs?, columns?}
// -> {"handle"}
std::expected<kit::Answer, EngineError> run_mtext(Session& session, const kit::Params& p) {
    auto at = p.point("at");
    if (!at) return std::unexpected(at.error());
    auto text = p.text("text");
    if (!text) return std::unexpected(text.error());
    auto doc = session.doc();
    if (!doc) return std::unexpected(doc.error());

    ent::MText t;
    t.insert = at->to3();
    auto height = p.opt_number("height");
    if (!height) return std::unexpected(height.error());
    auto name = p.opt_text("style");
    if (!name) return std::unexpected(name.error());
    if (*name) {
        const auto* style = (*doc)->text_style(**name);
        if (style == nullptr) return std::unexpected(p.bad(fmt::format(msg::kNoTextStyle, **name)));
        // A host text on an xref's style would lose it on saving, which leaves the style out.
        if (auto why = brivok_engine::msg::xref_refusal("text style", style->name)) return std::unexpected(p.bad(*why));
        t.style = style->name;
    } else {
        t.style = text_style_name(session);
    }
    t.height = height->value_or(new_text_height(session, t.style));
    if (!std::isfinite(t.height) || !(t.height > 0)) return std::unexpected(p.bad(msg::kHeightPositive));
    auto attach = attachment(p);
    if (!attach) return std::unexpected(attach.error());
    t.attach = *attach;
    auto width = p.opt_number("width");
    if (!width) return std::unexpected(width.error());
    auto rotation = p.opt_number("rotation");
    if (!rotation) return std::unexpected(rotation.error());
    t.rotation = units::direction_of_degrees(rotation->value_or(0.0));
    auto contents = mtext_opts::json_paragraphs(p, kit::paragraph_breaks(*text));
    if (!contents) return std::unexpected(contents.error());
    t.contents = std::move(*contents);
    auto spacing = p.opt_number("lineSpacing");
    if (!spacing) return std::unexpected(spacing.error());
    t.lineSpacing = spacing->value_or(1.0);
    // The factors the typed face takes: a far larger one puts the next line out of reach.
    if (!(t.lineSpacing >= 0.25 && t.lineSpacing <= 4.0)) return std::unexpected(p.bad(msg::kLineSpacingRange));
    auto exact = p.opt_boolean("lineSpacingExact");
    if (!exact) return std::unexpected(exact.error());
    t.lineSpacingExact = exact->value_or(false);
    t.width = std::max(width->value_or(0.0), 0.0);
    auto columns = mtext_opts::json_columns(p, t.height, t.width);
    if (!columns) return std::unexpected(columns.error());
    t.columns = std::move(*columns);
    if (mtext_opts::undrawable(t)) return std::unexpected(p.bad(msg::kTextBoxTooLarge));
    auto h = session.add_entity(std::move(t));
    if (!h) return std::unexpected(h.error());
    return kit::Answer::added(*h);
}

}  // namespace

StepResult MTextM::begin(Session& session) {
    auto doc = session.doc();
    if (!doc) return std::unexpected(doc.error());
    opts_ = mtext_opts::MTextOpts::from_drawing(session);
    const auto* ts = (*doc)->text_style(opts_.style);
    session.echo(fmt::format("Current text style:  \"{}\"  Text height:  {:.4f}  Annotative:  {}", opts_.style,
                             opts_.height, ts != nullptr && ts->annotative ? "Yes" : "No"));
    return Step::Continue;
}

Prompt MTextM::prompt(const Session&) const {
    if (ask_ && corner_) return mtext_opts::prompt(*ask_, opts_, *corner_);
    if (!corner_) {
        Prompt p("Specify first corner", Accept{.point = true, .enter = true});
        p.style = PromptStyle::Or;
        return p;
    }
    if (!boxed()) {
        Prompt p("Specify opposite corner", Accept{.point = true, .enter = true});
        p.style = PromptStyle::Or;
        p.keywords = {"Height", "Justify", "Line spacing", "Rotation", "Style", "Width", "Columns"};
        p.base = *corner_;
        return p;
    }
    return Prompt(lines_.empty() ? "Enter text (use \\P for new paragraphs)"
                                 : "Enter next line of text (empty line to finish)",
                  Accept{.text = true, .enter = true})
        .whole_line();
}

StepResult MTextM::input(Session& session, const Input& in) {
    if (ask_ && corner_) return option_input(session, in);
    if (!corner_) {
        if (in.is(Input::Kind::Enter)) return Step::Done;
        if (in.is(Input::Kind::Point)) corner_ = in.where();
        return Step::Continue;
    }
    if (!boxed()) return corner_input(session, in);
    return text_input(session, in);
}

StepResult MTextM::corner_input(Session&, const Input& in) {
    if (in.is(Input::Kind::Enter)) return Step::Done;
    if (in.is(Input::Kind::Point)) {
        if (auto why = mtext_opts::undrawable(opts_.mtext(*corner_, in.where(), {}))) {
            return std::unexpected(typed_refusal(*why));
        }
        opposite_ = in.where();
    } else if (in.is(Input::Kind::Keyword) || in.is(Input::Kind::Text)) {
        // Typed words the prompt does not offer arrive as text.
        auto ask = in.is(Input::Kind::Keyword) ? mtext_opts::from_keyword(in.str()) : std::nullopt;
        if (!ask) return std::unexpected(message(msg::kInvalidOptionKeyword));
        opened_with_ = opts_;
        ask_ = ask;
    }
    return Step::Continue;
}

StepResult MTextM::option_input(Session& session, const Input& in) {
    auto next = mtext_opts::input(*ask_, session, in, opts_, *corner_);
    if (!next) return std::unexpected(next.error());
    ask_ = *next;
    if (ask_ || !boxed()) return Step::Continue;
    // An option that gave the box leads to the text; a height of 0 or less from the drawing, or
    // a box too large, makes no text: back to the corner prompt with the options as they were.
    if (auto why = mtext_opts::undrawable(opts_.mtext(*corner_, std::nullopt, {}))) {
        opts_ = opened_with_;
        return std::unexpected(typed_refusal(*why));
    }
    return Step::Continue;
}

StepResult MTextM::text_input(Session& session, const Input& in) {
    if (in.is(Input::Kind::Text) && !in.str().empty()) {
        lines_.push_back(in.str());
        return Step::Continue;
    }
    if (!in.is(Input::Kind::Enter) && !in.is(Input::Kind::Text)) return Step::Continue;
    if (lines_.empty()) return Step::Done;
    ent::MText t = opts_.mtext(*corner_, opposite_, fmt::format("{}", fmt::join(lines_, "\\P")));
    if (auto why = mtext_opts::undrawable(t)) return std::unexpected(typed_refusal(*why));
    // The box is picked in the drawing: an annotative text keeps its width at paper size.
    if (opposite_) t.width /= annotative_factor(session, t.style);
    auto h = session.add_entity(std::move(t));
    if (!h) return std::unexpected(h.error());
    return Step::Done;
}

void MTextM::preview(const Session&, Vec2 cursor, std::vector<ent::EntityKind>& out) const {
    if (!corner_ || boxed() || ask_) return;
    const Vec2 along = Vec2::from_angle(opts_.rotation);
    const Vec2 across{-along.y, along.x};
    const Vec2 d = cursor - *corner_;
    const Vec2 w = along * d.dot(along), h = across * d.dot(across);
    ent::LwPolyline box;
    for (Vec2 p : {*corner_, *corner_ + w, *corner_ + w + h, *corner_ + h}) box.vertices.push_back({p});
    box.closed = true;
    out.push_back(std::move(box));
}

MachineResult mtext_machine(Session&) { return std::make_unique<MTextM>(); }

const kit::Register mtext_commands{
    kit::Command("mtext", "Multiline Text", kRowDefaults)
        .menu({"Draw", "Text", "Multiline Text..."})
        .aliases({"t", "mt"})
        .params(
            "{at, text, height?, width?, attach?: 1..9 | justify?: TL..BR, rotation?, style?, lineSpacing?, "
            "lineSpacingExact?, list?: bullet|number|lower|upper, indent?, firstIndent?, rightIndent?, tabs?: [..], "
            "align?: left|center|right|justify|distributed, columns?: {type: static|dynamic, count?, gutter?, "
            "height, heights?, reversed?}} (indents and tabs in text heights; width = one column)")
        .schema(kMtextParams)
        .machine(&mtext_machine)
        .run(&run_mtext),
};

}  // namespace brivok_engine::cmd::draw
