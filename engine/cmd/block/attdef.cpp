// ATTDEF: an attribute definition in the current space, by JSON and by its questions.
#include <cmath>

#include "base/ascii.hpp"
#include "base/unicode.hpp"
#include "doc/drawing.hpp"
#include "doc/entity/entity.hpp"
#include "engine/cmd/block/block.hpp"
#include "engine/cmd/block/msg.hpp"
#include "engine/cmd/kit/answer.hpp"
#include "engine/cmd/kit/answers.hpp"
#include "engine/cmd/kit/command.hpp"
#include "engine/cmd/kit/params.hpp"
#include "engine/cmd/kit/text_style_shape.hpp"
#include "engine/command.hpp"
#include "engine/session.hpp"

namespace brivok_engine::cmd::blocks {

namespace ent = brivok_doc::entity;

// Creates attribute definitions, either from one set of named parameters or from a run of typed
// answers, and adds them through the session. Both routes fill the entity with the same builder,
// which takes the text style from the drawing header. The typed route asks for tag, prompt,
// default and point in that order, and its only state is which of three optional members are
// filled. A height that is not given comes from TEXTSIZE; 0.2 stands in when there is no document,
// or when that value is missing, a point or not a finite number.
double default_attdef_height(const Session& session) {
    auto d = session.doc();
    if (!d) return 0.2;
    const auto* v = (*d)->header.get("TEXTSIZE");
    if (v == nullptr || v->kind() == brivok_doc::header::HVal::Kind::Point) return 0.2;
    auto h = v->as_f64();
    return h && std::isfinite(*h) ? *h : 0.2;
}

// Nothing is refused here, so the caller has to check the tag, the point and the height first. The
// document is optional: without one the style stays "Standard".
ent::EntityKind attdef_kind(const Session& session, std::string_view tag, std::string prompt, std::string value,
                            Vec2 at, double height, bool invisible) {
    ent::Attrib a;
    a.text.insert = at.to3();
    a.text.height = height;
    a.text.value = std::move(value);
    a.text.rotation = 0.0;
    a.text.widthFactor = 1.0;
    a.text.oblique = 0.0;
    a.text.style = "Standard";
    if (auto d = session.doc()) {
        // A TEXTSTYLE that is missing or is not text leaves the "Standard" set above.
        if (const auto* style = (*d)->header.get("TEXTSTYLE"); style != nullptr && style->if_text() != nullptr) {
            a.text.style = *style->if_text();
        }
    }
    // Its attributes are drawn as it is: a slanted or narrow style must show in them.
    kit::take_style_shape(session, a.text);
    // Tags are stored in upper case whichever route made them: "room" becomes "ROOM".
    a.tag = brivok_base::ascii::upper(tag);
    a.prompt = std::move(prompt);
    a.invisible = invisible;
    return ent::EntityKind::of<ent::EntityKind::Type::AttDef>(std::move(a));
}

// The first member still unset decides the question, so this order has to match the order in which
// input() fills them.
Prompt AttdefM::prompt(const Session&) const {
    if (!tag_) return Prompt(std::string(msg::kTagPrompt), Accept{.text = true, .enter = true});
    if (!prompt_) return Prompt(std::string(msg::kAttPromptPrompt), Accept{.text = true, .enter = true}).whole_line();
    if (!default_) return Prompt(std::string(msg::kDefaultPrompt), Accept{.text = true, .enter = true}).whole_line();
    return Prompt(std::string(msg::kStartPrompt), Accept{.point = true, .enter = true});
}

// Typing "room", then "Room no?", then Enter, then a point gives tag ROOM, prompt "Room no?" and
// an empty default. Nothing is added before the point arrives.
StepResult AttdefM::input(Session& session, const Input& in) {
    const bool text = in.is(Input::Kind::Text) || in.is(Input::Kind::Keyword);
    const bool enter = in.is(Input::Kind::Enter);
    if (!tag_) {
        if (!text) return Step::Continue;
        const std::string_view t = brivok_base::unicode::trim(in.str());
        // A blank tag, or one with a space inside such as "A 1", leaves tag_ unset, so the same
        // question comes up again without an error.
        if (!t.empty() && t.find(' ') == std::string_view::npos) tag_ = brivok_base::ascii::upper(t);
        return Step::Continue;
    }
    // The prompt is filled first and the default second. Enter stores an empty string, which
    // counts as answered because the optional then holds a value.
    if (!prompt_ || !default_) {
        if (!text && !enter) return Step::Continue;
        (prompt_ ? default_ : prompt_) = text ? in.str() : std::string();
        return Step::Continue;
    }
    if (!in.is(Input::Kind::Point)) return Step::Continue;
    // A refused point leaves the tag, prompt and default stored.
    if (!within_reach(in.where())) return std::unexpected(kit::message(msg::kPointOutOfReach));
    if (!session.has_document()) return std::unexpected(EngineError::no_document());
    auto made = session.add_entity(
        attdef_kind(session, *tag_, *prompt_, *default_, in.where(), default_attdef_height(session), false));
    if (!made) return std::unexpected(made.error());
    return Step::Done;
}

namespace {

constexpr kit::Param kAttdefParams[] = {
    kit::text("tag").required().bare_refusal(),
    kit::text("prompt"),
    kit::text("default"),
    kit::point("at").required(),
    kit::number("height"),
    kit::boolean("invisible"),
};

// Every parameter is read and checked before add_entity, so a refused call adds nothing.
std::expected<kit::Answer, EngineError> run_attdef(Session& session, const kit::Params& p) {
    auto tag = p.text("tag");
    if (!tag) return std::unexpected(tag.error());
    // The tag is tested as it came from the parameters, without the trim that the typed route does
    // first.
    if (tag->empty() || tag->find(' ') != std::string::npos) return std::unexpected(p.bad(msg::kTagShape));
    auto at = p.point("at");
    if (!at) return std::unexpected(at.error());
    if (!session.has_document()) return std::unexpected(EngineError::no_document());
    // Two layers: the outer one fails for a bad parameter, the inner one is empty when no height
    // was given.
    const auto given_height = p.opt_number("height");
    if (!given_height) return std::unexpected(given_height.error());
    // A negative height draws nothing, in the definition and in every attribute it gives.
    if (*given_height && **given_height < 0) {
        return std::unexpected(p.bad(brivok_engine::msg::must_be_positive("height", true)));
    }
    const double height = given_height->value_or(default_attdef_height(session));
    // The TEXTSIZE fallback passes through this test too, not only a height from the caller. A
    // height of zero gets past the negative test above.
    if (!within_reach(height)) return std::unexpected(p.bad(msg::value_out_of_reach("height")));
    const auto invisible = p.opt_boolean("invisible");
    if (!invisible) return std::unexpected(invisible.error());
    const auto prompt = p.opt_text("prompt");
    if (!prompt) return std::unexpected(prompt.error());
    const auto value = p.opt_text("default");
    if (!value) return std::unexpected(value.error());
    // Without a prompt the tag serves as one, in the caller's own spelling: tag "room" alone
    // stores tag ROOM with prompt "room". In the typed route an unanswered prompt stays empty.
    auto made = session.add_entity(
        attdef_kind(session, *tag, prompt->value_or(*tag), value->value_or(""), *at, height, invisible->value_or(false)));
    if (!made) return std::unexpected(made.error());
    kit::Answer out = kit::Answer::added(*made);
    // The entity is already in the drawing here, so line breaks in the default only add a message
    // to the answer and do not refuse the call.
    if (*value && attedit::has_line_break(**value)) out.set("message", attedit::say_line_breaks(session));
    return out;
}

MachineResult attdef_machine(Session&) { return std::make_unique<AttdefM>(); }

}  // namespace

const kit::Register attdef_commands{
    kit::Command("attdef", "Define Attributes...", {.enabled = &has_doc, .undo = true})
        .menu({"Draw", "Block", "Define Attributes..."})
        .aliases({"att", "-attdef"})
        .params("{tag, prompt?, default?, at, height?, invisible?}")
        .machine(&attdef_machine)
        .schema(kAttdefParams)
        .run(&run_attdef),
};

}  // namespace brivok_engine::cmd::blocks
