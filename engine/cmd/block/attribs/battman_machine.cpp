// BATTMAN typed: choose a block (or take it from the selection), then a loop of options that
// edit, remove, move, sync and list its attribute definitions. Every change synchronises the
// references at once.
#include <fmt/format.h>

#include "base/ascii.hpp"
#include "base/unicode.hpp"
#include "doc/drawing.hpp"
#include "doc/entity/entity.hpp"
#include "doc/entity/insert.hpp"
#include "doc/tables/block.hpp"
#include "engine/cmd/block/attribs/battman.hpp"
#include "engine/cmd/block/attribs/msg.hpp"
#include "engine/cmd/block/msg.hpp"
#include "engine/cmd/kit/answers.hpp"
#include "engine/cmd/kit/in_range.hpp"
#include "engine/command.hpp"
#include "engine/session.hpp"
#include "engine/units.hpp"

namespace brivok_engine::cmd::battman {

namespace ascii = brivok_base::ascii;
namespace msg = attribs::msg;

namespace {

// The answer of a yes-or-no prompt: a keyword or text beginning with y or n (any case).
std::optional<bool> yes(const Input& in) {
    // Both kinds are accepted so that a chosen keyword and a typed word are judged alike by their
    // first letter. Other input gives no answer, which the caller reports as an error.
    if (!in.is(Input::Kind::Keyword) && !in.is(Input::Kind::Text)) return std::nullopt;
    const std::string_view t = ascii::trim(in.str());
    // Blank text must leave here, because front() on an empty view is undefined.
    if (t.empty()) return std::nullopt;
    const char c = ascii::lower(t.front());
    if (c == 'y') return true;
    if (c == 'n') return false;
    return std::nullopt;
}

// Four decimals, trailing zeros and a trailing point removed.
std::string height_text(double h) {
    std::string s = fmt::format("{:.4f}", h);
    // The point shows that there are decimals to strip; infinity and NaN print without one and
    // stay as they are. 2.5 goes from \"2.5000\" to \"2.5\", and 10 from \"10.0000\" through
    // \"10.\" to \"10\".
    if (s.find('.') != std::string::npos) {
        s.erase(s.find_last_not_of('0') + 1);
        if (s.back() == '.') s.pop_back();
    }
    return s;
}

std::expected<void, EngineError> list(Session& session, std::string_view name) {
    auto drawing = session.doc();
    if (!drawing) return std::unexpected(drawing.error());
    // Holding the block in this local keeps the definitions' attrib pointers valid while the lines
    // are echoed.
    const auto block = (*drawing)->block(name);
    if (!block) return std::unexpected(kit::message(blocks::msg::not_found(name)));
    session.echo(msg::block_count(block->name, attribs::reference_count(**drawing, block->name)));
    for (const auto& d : defs(*block)) {
        std::string flags;
        if (d.attrib->invisible) flags = "invisible";
        // A definition with both flags reads \"invisible, constant\"; the parentheses are added
        // below only if there is something to put in them.
        if (d.attrib->constant) flags += flags.empty() ? "constant" : ", constant";
        session.echo(msg::definition_line(d.attrib->tag, d.attrib->prompt, d.attrib->text.value,
                                          flags.empty() ? std::string() : " (" + flags + ")"));
    }
    return {};
}

// Works as a small state machine: prompt() shows what step_ asks for and input() answers it and
// picks the next step. Block leads to Option, Option to Tag, and Tag either acts and returns to
// Option or, for an edit, goes on to Property and Value. Those two alternate until the user leaves
// for Option. An error leaves step_ where it was in the steps that read a tag or a value.
class BattmanM final : public Interactive {
public:
    // The trailing underscore keeps this apart from Step, whose Continue and Done are the results
    // returned to the engine.
    enum class Step_ : std::uint8_t { Block, Option, Tag, Property, Value };
    enum class Action : std::uint8_t { Edit, Remove, Up, Down };
    enum class Property : std::uint8_t { Tag, Prompt, Default, Invisible, Constant, Height, Layer };

    explicit BattmanM(const Session& session) {
        auto drawing = session.doc();
        if (!drawing) return;
        // The first selected reference whose block has attribute definitions decides, and the rest
        // of the selection is ignored. If none fits, or there is no drawing, step_ stays at Block
        // and the user is asked.
        for (Handle h : session.selection()) {
            const auto* ins = attribs::find_insert(**drawing, h);
            if (ins != nullptr && attribs::has_attdefs(session, ins->block)) {
                block_ = ins->block;
                step_ = Step_::Option;
                return;
            }
        }
    }

    std::string name() const override { return "BATTMAN"; }

    StepResult begin(Session& session) override {
        // Goes on only when the constructor took a block from the selection. That selection is
        // then used up, so it is cleared, and the definitions are listed just as they are after a
        // typed name.
        if (step_ != Step_::Option) return Step::Continue;
        session.set_selection({});
        if (auto listed = list(session, block_); !listed) return std::unexpected(listed.error());
        return Step::Continue;
    }

    Prompt prompt(const Session& session) const override {
        const Accept text{.text = true, .enter = true};
        switch (step_) {
            case Step_::Block: return Prompt(std::string(msg::kManagePrompt), text).kw({"?"});
            case Step_::Option:
                return Prompt(msg::block_option(block_), Accept{.enter = true})
                    .kw({"Edit", "Remove", "moveUp", "moveDown", "Sync", "List", "eXit"})
                    .with_default("eXit");
            case Step_::Tag: return Prompt(std::string(msg::kTagPrompt), text);
            case Step_::Property:
                return Prompt(msg::property_prompt(tag_), Accept{.enter = true})
                    .kw({"Tag", "Prompt", "Default", "Invisible", "Constant", "Height", "Layer", "eXit"})
                    .with_default("eXit");
            // Leaves this switch for the one below, where the property chosen decides the prompt
            // and its default.
            case Step_::Value: break;
        }
        const auto def = current(session);
        // Null when the definition can't be found. The defaults below then fall back to empty
        // text, \"No\", height 0 and layer \"0\" instead of reading through the pointer.
        const auto* a = def ? def->attrib : nullptr;
        switch (property_) {
            case Property::Tag: return Prompt(std::string(msg::kNewTag), text).with_default(tag_);
            case Property::Prompt: return Prompt(std::string(msg::kNewPrompt), text).with_default(a ? a->prompt : "").whole_line();
            case Property::Default:
                return Prompt(std::string(msg::kNewDefault), text).with_default(a ? a->text.value : "").whole_line();
            case Property::Invisible:
                return Prompt(std::string(msg::kInvisiblePrompt), Accept{.enter = true})
                    .kw({"Yes", "No"})
                    .with_default(a && a->invisible ? "Yes" : "No");
            case Property::Constant:
                return Prompt(std::string(msg::kConstantPrompt), Accept{.enter = true})
                    .kw({"Yes", "No"})
                    .with_default(a && a->constant ? "Yes" : "No");
            case Property::Height:
                return Prompt(std::string(msg::kHeightPrompt), Accept{.number = true, .enter = true})
                    .with_default(height_text(a ? a->text.height : 0.0));
            case Property::Layer: return Prompt(std::string(msg::kLayerPrompt), text).with_default(def ? def->layer : "0");
        }
        return {};
    }

    StepResult input(Session& session, const Input& in) override {
        const bool enter = in.is(Input::Kind::Enter);
        const bool is_text = in.is(Input::Kind::Text);
        switch (step_) {
            case Step_::Block: return choose_block(session, in);
            case Step_::Option:
                if (enter) return Step::Done;
                if (in.is_keyword("Edit") || in.is_keyword("Remove") || in.is_keyword("moveUp") ||
                    in.is_keyword("moveDown")) {
                    // Only remembered here; choose_tag reads it once the user has named a
                    // definition.
                    action_ = in.is_keyword("Edit")     ? Action::Edit
                              : in.is_keyword("Remove") ? Action::Remove
                              : in.is_keyword("moveUp") ? Action::Up
                                                        : Action::Down;
                    step_ = Step_::Tag;
                    return Step::Continue;
                }
                if (in.is_keyword("Sync")) {
                    // Synchronises without a rename, as no tag is pending at this step: each edit
                    // has already carried its own rename to the references.
                    auto done = attribs::sync(session, block_);
                    if (!done) return std::unexpected(done.error());
                    session.echo(msg::synchronized(done->first, done->second));
                    return Step::Continue;
                }
                if (in.is_keyword("List")) {
                    if (auto listed = list(session, block_); !listed) return std::unexpected(listed.error());
                    return Step::Continue;
                }
                // The other offered keywords were handled above, so what remains is eXit, which
                // ends the command.
                if (in.is(Input::Kind::Keyword)) return Step::Done;
                return std::unexpected(kit::message(msg::kInvalidKeyword));
            case Step_::Tag: return choose_tag(session, in);
            case Step_::Property:
                if (enter || in.is_keyword("eXit")) {
                    step_ = Step_::Option;
                    return Step::Continue;
                }
                if (in.is(Input::Kind::Keyword)) {
                    // The words must match the keywords offered in prompt(). One that is missing
                    // here would drop the user back to the options without an edit.
                    static constexpr std::pair<std::string_view, Property> kProps[] = {
                        {"Tag", Property::Tag},           {"Prompt", Property::Prompt},
                        {"Default", Property::Default},   {"Invisible", Property::Invisible},
                        {"Constant", Property::Constant}, {"Height", Property::Height},
                        {"Layer", Property::Layer},
                    };
                    for (const auto& [word, p] : kProps) {
                        if (in.is_keyword(word)) {
                            property_ = p;
                            step_ = Step_::Value;
                            return Step::Continue;
                        }
                    }
                    step_ = Step_::Option;
                    return Step::Continue;
                }
                return std::unexpected(kit::message(msg::kInvalidKeyword));
            case Step_::Value:
                // Enter accepts the default shown, which is the present value, so nothing is
                // edited or synchronised.
                if (enter) {
                    step_ = Step_::Property;
                    return Step::Continue;
                }
                if (!is_text && !in.is(Input::Kind::Keyword)) return Step::Continue;
                return set_value(session, in);
        }
        return Step::Continue;
    }

private:
    // Looks the definition up again on each call, because every edit replaces the block's
    // definition and a kept Def would point into the old one.
    std::optional<Def> current(const Session& session) const {
        auto drawing = session.doc();
        if (!drawing) return std::nullopt;
        const auto block = (*drawing)->block(block_);
        if (!block) return std::nullopt;
        for (const auto& d : defs(*block)) {
            // The record stays valid: the active drawing holds the block while the prompt is read.
            if (ascii::iequals(d.attrib->tag, tag_)) return d;
        }
        return std::nullopt;
    }

    StepResult choose_block(Session& session, const Input& in) {
        if (in.is(Input::Kind::Enter)) return Step::Done;
        if (in.is_keyword("?")) {
            // The question mark lists the blocks that can be chosen and stays at this step, so a
            // name can be typed next.
            const auto names = attribs::blocks_with_attdefs(session, "*");
            session.echo(names.empty() ? std::string(msg::kNoBlocks) : msg::blocks_with_attributes(names));
            return Step::Continue;
        }
        if (!in.is(Input::Kind::Text)) return Step::Continue;
        const std::string_view typed = brivok_base::unicode::trim(in.str());
        if (typed.empty()) return Step::Continue;
        auto drawing = session.doc();
        if (!drawing) return std::unexpected(drawing.error());
        const auto block = (*drawing)->block(typed);
        if (!block) return std::unexpected(kit::message(blocks::msg::not_found(typed)));
        // A block whose definitions are all constant is managed too.
        if (defs(*block).empty()) return std::unexpected(kit::message(msg::no_attdefs(block->name)));
        // Keeps the stored spelling, which later lookups and messages use in place of what was
        // typed.
        block_ = block->name;
        step_ = Step_::Option;
        if (auto listed = list(session, block_); !listed) return std::unexpected(listed.error());
        return Step::Continue;
    }

    StepResult choose_tag(Session& session, const Input& in) {
        if (in.is(Input::Kind::Enter)) {
            step_ = Step_::Option;
            return Step::Continue;
        }
        if (!in.is(Input::Kind::Text)) return Step::Continue;
        const std::string_view typed = brivok_base::unicode::trim(in.str());
        if (typed.empty()) return Step::Continue;
        auto drawing = session.doc();
        if (!drawing) return std::unexpected(drawing.error());
        const auto block = (*drawing)->block(block_);
        if (!block) return std::unexpected(kit::message(blocks::msg::not_found(block_)));
        auto h = find(*block, typed);
        if (!h) return std::unexpected(h.error());
        // The tag as the definition spells it, not as typed: after \"door\" the following prompts
        // show \"DOOR\" if that is what is stored.
        std::string stored;
        for (const auto& d : defs(*block)) {
            if (d.handle == *h) stored = d.attrib->tag;
        }
        // An edit still needs a property and a value, so it only notes the tag and moves on.
        // Removing and moving are complete at this point and are carried out below.
        if (action_ == Action::Edit) {
            tag_ = stored;
            step_ = Step_::Property;
            return Step::Continue;
        }
        auto changed = action_ == Action::Remove ? remove(session, block_, stored)
                                                 : shift(session, block_, stored, action_ == Action::Up ? -1 : 1);
        if (!changed) return std::unexpected(changed.error());
        // Neither removing nor moving alters a tag, so there is no rename to pass. This runs even
        // when a definition already at the end had nowhere to move.
        if (auto synced = apply(session, block_, std::nullopt); !synced) return std::unexpected(synced.error());
        // Reached only after both the change and the synchronisation succeeded; until then the
        // step stays at Tag and another tag can be typed.
        step_ = Step_::Option;
        return Step::Continue;
    }

    StepResult set_value(Session& session, const Input& in) {
        const std::string& s = in.str();
        // One member is filled for the property chosen, so edit leaves all the others as they are.
        Change change;
        switch (property_) {
            case Property::Tag: change.tag = s; break;
            case Property::Prompt: change.prompt = s; break;
            case Property::Default: change.value = s; break;
            case Property::Layer: change.layer = s; break;
            case Property::Invisible:
            case Property::Constant: {
                const auto answer = yes(in);
                // Returning here leaves the step at Value, so the same question stands until it
                // gets a usable answer or Enter.
                if (!answer) return std::unexpected(kit::message(msg::kYesOrNo));
                (property_ == Property::Invisible ? change.invisible : change.constant) = *answer;
                break;
            }
            case Property::Height: {
                // Turns the text into a number. That the height is finite and above zero is
                // checked by edit.
                const auto h = units::parse_distance(s);
                if (!h) return std::unexpected(kit::message(msg::kPositiveNumber));
                change.height = *h;
                break;
            }
        }
        // A change that takes the references beyond the drawing's range is refused now: the check
        // at the command's end would take back the changes made before it as well.
        auto edited = kit::in_range(session, [&]() -> std::expected<std::string, EngineError> {
            // The edit and the synchronisation run inside one range check, because it is the
            // synchronisation that carries the change to the references.
            auto tag = edit(session, block_, tag_, change);
            if (!tag) return std::unexpected(tag.error());
            // tag_ still holds the old tag here, which the rename needs: with \"DOOR\" edited to
            // \"gate\" the pair is \"DOOR\" and \"GATE\". For any other property both halves are
            // equal and nothing is renamed.
            if (auto synced = apply(session, block_, std::pair{tag_, *tag}); !synced) return std::unexpected(synced.error());
            return tag;
        });
        if (!edited) return std::unexpected(edited.error());
        // Must follow a rename, or current() and the next edit would look for a tag that no longer
        // exists.
        tag_ = *edited;
        step_ = Step_::Property;
        return Step::Continue;
    }

    std::string block_;
    // Set when a definition is chosen for editing and kept up to date by set_value; the Property
    // and Value steps rely on it.
    std::string tag_;
    Step_ step_ = Step_::Block;
    // Action and property have starting values but mean something only after the user has chosen:
    // the first from step Tag on, the second at step Value.
    Action action_ = Action::Edit;
    Property property_ = Property::Tag;
};

}  // namespace

// The session is read during construction, so the selection must already be in place when the
// command starts.
MachineResult battman_machine(Session& session) { return std::make_unique<BattmanM>(session); }

}  // namespace brivok_engine::cmd::battman
