// -ATTEDIT typed: attributes chosen by block, tag and value patterns, then either a string
// replaced in all of them at once, or each edited in turn (value, replacement, layer, colour).
#include <utility>
#include <variant>

#include "base/ascii.hpp"
#include "base/unicode.hpp"
#include "color/color.hpp"
#include "doc/drawing.hpp"
#include "doc/entity/entity.hpp"
#include "doc/entity/insert.hpp"
#include "doc/tables/block.hpp"
#include "doc/tables/layer.hpp"
#include "doc/tables/name.hpp"
#include "engine/cmd/block/attribs/attribs.hpp"
#include "engine/cmd/block/attribs/msg.hpp"
#include "engine/cmd/block/block.hpp"
#include "engine/cmd/kit/answers.hpp"
#include "engine/cmd/kit/command.hpp"
#include "engine/cmd/kit/in_range.hpp"
#include "engine/cmd/kit/locks.hpp"
#include "engine/cmd/kit/select_phase.hpp"
#include "engine/command.hpp"
#include "engine/session.hpp"

namespace brivok_engine::cmd::attedit {

namespace ent = brivok_doc::entity;
namespace msg = attribs::msg;
namespace ascii = brivok_base::ascii;
using brivok_color::Color;
using Type = ent::EntityKind::Type;

namespace {

// The effective layer and colour of one attribute: its definition's properties (the defaults
// when the block or definition is gone) under the attribute's overrides; layer "0" shows the
// reference's own layer.
std::optional<std::pair<std::string, Color>> current_props(const Session& session, const Match& m) {
    auto drawing = session.doc();
    if (!drawing) return std::nullopt;
    const auto e = (*drawing)->entity(m.handle);
    const auto* ins = e ? e->kind.get_if<Type::Insert>() : nullptr;
    if (ins == nullptr || m.index >= ins->attribs.size()) return std::nullopt;
    const ent::Attrib& a = ins->attribs[m.index];
    ent::Common common;
    if (const auto block = (*drawing)->block(ins->block)) {
        for (const auto& d : block->entities) {
            const auto* def = d->kind.get_if<Type::AttDef>();
            if (def != nullptr && ascii::iequals(def->tag, a.tag)) {
                common = d->common;
                break;
            }
        }
    }
    common = a.props.over(std::move(common));
    return std::pair{common.layer == "0" ? e->common.layer : common.layer, common.color};
}

using Override = std::variant<std::string, Color>;

std::expected<void, EngineError> set_props(Session& session, const Match& m, const Override& value) {
    if (auto ok = kit::refuse_locked(session, m.handle); !ok) return std::unexpected(ok.error());
    auto d = session.doc_mut();
    if (!d) return std::unexpected(d.error());
    auto edited = (*d)->modify_entity(m.handle, [&](ent::Entity& e) {
        auto* ins = e.kind.get_if<Type::Insert>();
        if (ins == nullptr || m.index >= ins->attribs.size()) return;
        auto& props = ins->attribs[m.index].props;
        if (const auto* layer = std::get_if<std::string>(&value)) {
            props.layer = *layer;
        } else {
            props.color = std::get<Color>(value);
        }
    });
    if (!edited) return std::unexpected(EngineError::from(edited.error()));
    return {};
}

class DashAtteditM final : public Interactive {
public:
    enum class State : std::uint8_t {
        OneAtATime, VisibleOnly, BlockPattern, TagPattern, ValuePattern, Select, Option, Modification, Value, Layer, Color,
        Rgb, Find, Replace,
    };

    std::string name() const override { return "-ATTEDIT"; }

    Prompt prompt(const Session& session) const override {
        const Accept text{.text = true, .enter = true};
        switch (state_) {
            case State::OneAtATime:
                return Prompt(std::string(msg::kOneAtATime), Accept{.enter = true}).kw({"Yes", "No"}).with_default("Y");
            case State::VisibleOnly:
                return Prompt(std::string(msg::kVisibleOnly), Accept{.enter = true}).kw({"Yes", "No"}).with_default("Y");
            case State::BlockPattern: return Prompt(std::string(msg::kBlockPattern), text).with_default("*");
            case State::TagPattern: return Prompt(std::string(msg::kTagPattern), text).with_default("*");
            // Values hold blanks ("HOLLOW CORE"): the pattern takes the whole line, as the values do.
            case State::ValuePattern:
                return Prompt(std::string(msg::kValuePattern), text).with_default("*").whole_line();
            case State::Select:
                return Prompt(std::string(msg::kSelectAttributes), Accept{.point = true, .select = true, .enter = true});
            case State::Option:
                return Prompt(std::string(msg::kOptionPrompt), Accept{.enter = true})
                    .kw({"Value", "Layer", "Color", "Next"})
                    .with_default("N");
            case State::Modification:
                return Prompt(std::string(msg::kModification), Accept{.enter = true})
                    .kw({"Change", "Replace"})
                    .with_default("R");
            case State::Value: return Prompt(std::string(msg::kNewValue), text).whole_line();
            case State::Layer: {
                Prompt p(std::string(msg::kNewLayer), text);
                if (auto props = current()) {
                    if (auto now = current_props(session, *props)) p.default_answer = now->first;
                }
                return p;
            }
            case State::Color: {
                Prompt p = Prompt(std::string(msg::kNewColor), Accept{.number = true, .text = true, .enter = true})
                               .kw({"Truecolor", "COlorbook"});
                if (auto props = current()) {
                    if (auto now = current_props(session, *props)) p.default_answer = now->second.name();
                }
                return p;
            }
            case State::Rgb: return Prompt(std::string(msg::kRgb), Accept{.number = true, .text = true, .enter = true});
            case State::Find: return Prompt(std::string(msg::kStringPrompt), text).whole_line();
            case State::Replace: return Prompt(std::string(msg::kNewString), text).whole_line();
        }
        return {};
    }

    StepResult input(Session& session, const Input& in) override {
        const bool is_text = in.is(Input::Kind::Text) || in.is(Input::Kind::Keyword);
        const bool enter = in.is(Input::Kind::Enter);
        // The text of a state that reads text: Enter is the empty text.
        const std::string typed = is_text ? in.str() : std::string();
        const std::string trimmed(brivok_base::unicode::trim(typed));
        switch (state_) {
            case State::OneAtATime:
                if (in.is_keyword("Yes") || enter) {
                    one_at_a_time_ = true;
                    state_ = State::BlockPattern;
                } else if (in.is_keyword("No")) {
                    one_at_a_time_ = false;
                    session.echo(std::string(msg::kGlobalEditing));
                    state_ = State::VisibleOnly;
                } else {
                    return invalid();
                }
                return Step::Continue;
            case State::VisibleOnly:
                if (!in.is_keyword("Yes") && !in.is_keyword("No") && !enter) return invalid();
                visible_only_ = !in.is_keyword("No");
                state_ = State::BlockPattern;
                return Step::Continue;
            case State::BlockPattern:
            case State::TagPattern:
            case State::ValuePattern: {
                if (!is_text && !enter) return Step::Continue;
                const std::string pattern = trimmed.empty() ? "*" : trimmed;
                if (state_ == State::BlockPattern) {
                    patterns_.block = pattern;
                    state_ = State::TagPattern;
                    return Step::Continue;
                }
                if (state_ == State::TagPattern) {
                    patterns_.tag = pattern;
                    state_ = State::ValuePattern;
                    return Step::Continue;
                }
                patterns_.value = pattern;
                if (one_at_a_time_ || visible_only_) {
                    phase_.reset();
                    state_ = State::Select;
                    return Step::Continue;
                }
                auto all = all_in_space(session);
                if (!all) return std::unexpected(all.error());
                return chosen(session, *all);
            }
            case State::Select: {
                auto fed = phase_.feed(session, in);
                if (!fed) return std::unexpected(fed.error());
                if (fed->outcome == kit::SelectPhase::Outcome::Selecting) return Step::Continue;
                return chosen(session, fed->outcome == kit::SelectPhase::Outcome::Finished ? fed->handles
                                                                                            : std::vector<Handle>{});
            }
            case State::Option:
                if (in.is_keyword("Value")) {
                    state_ = State::Modification;
                } else if (in.is_keyword("Layer")) {
                    state_ = State::Layer;
                } else if (in.is_keyword("Color")) {
                    state_ = State::Color;
                } else if (in.is_keyword("Next") || enter) {
                    return advance(session);
                } else if (in.is(Input::Kind::Text)) {
                    const std::string word = ascii::lower(trimmed);
                    for (std::string_view later : {"Position", "Height", "Angle", "Style"}) {
                        if (!word.empty() && ascii::lower(later).starts_with(word)) {
                            return std::unexpected(kit::message(msg::not_available(later)));
                        }
                    }
                    return invalid();
                }
                return Step::Continue;
            case State::Modification:
                if (in.is_keyword("Change")) {
                    state_ = State::Find;
                } else if (in.is_keyword("Replace") || enter) {
                    state_ = State::Value;
                } else {
                    return invalid();
                }
                return Step::Continue;
            case State::Value: {
                if (!is_text && !enter) return Step::Continue;
                if (auto m = current()) {
                    if (!session.has_document()) return std::unexpected(EngineError::no_document());
                    // A value the drawing can't hold is refused now: the check at the command's
                    // end would take back the attributes edited before it as well.
                    auto set = kit::in_range(session, [&] { return set_value(session, *m, typed); });
                    if (!set) return std::unexpected(set.error());
                    if (has_line_break(typed)) say_line_breaks(session);
                }
                show_current(session);
                state_ = State::Option;
                return Step::Continue;
            }
            case State::Layer: {
                if (!is_text && !enter) return Step::Continue;
                if (trimmed.empty()) {
                    state_ = State::Option;
                    return Step::Continue;
                }
                auto drawing = session.doc();
                if (!drawing) return std::unexpected(drawing.error());
                const auto* layer = (*drawing)->layer(trimmed);
                if (layer == nullptr) return std::unexpected(kit::message(msg::cannot_find_layer(trimmed)));
                // An xref's layer is left out of the saved file: the attribute would name a layer it lacks.
                if (auto why = brivok_engine::msg::xref_refusal("layer", layer->name)) {
                    return std::unexpected(kit::message(*why));
                }
                return set_current(session, Override(layer->name));
            }
            case State::Color: {
                if (in.is_keyword("Truecolor")) {
                    state_ = State::Rgb;
                    return Step::Continue;
                }
                if (in.is_keyword("COlorbook")) return std::unexpected(kit::message(msg::kColorBooks));
                if (!is_text && !enter) return Step::Continue;
                if (trimmed.empty()) {
                    state_ = State::Option;
                    return Step::Continue;
                }
                const auto color = Color::parse(trimmed);
                if (!color) return std::unexpected(kit::message(msg::kColorAnswer));
                return set_current(session, Override(*color));
            }
            case State::Rgb: {
                if (!is_text && !enter) return Step::Continue;
                if (trimmed.empty()) {
                    state_ = State::Option;
                    return Step::Continue;
                }
                const auto color = Color::parse(trimmed);
                if (!color || color->kind() != Color::Kind::True) {
                    return std::unexpected(kit::message(msg::kTrueColorAnswer));
                }
                return set_current(session, Override(*color));
            }
            case State::Find:
                if (!is_text && !enter) return Step::Continue;
                if (typed.empty()) return std::unexpected(kit::message(msg::kStringToChange));
                find_ = typed;
                state_ = State::Replace;
                return Step::Continue;
            case State::Replace: {
                if (!is_text && !enter) return Step::Continue;
                const std::string find = std::exchange(find_, std::string());
                if (one_at_a_time_) {
                    std::vector<Match> one;
                    if (auto m = current()) one.push_back(*m);
                    auto done = kit::in_range(session, [&] { return replace_all(session, one, find, typed); });
                    if (!done) {
                        find_ = find;
                        return std::unexpected(done.error());
                    }
                    if (*done > 0 && has_line_break(typed)) say_line_breaks(session);
                    show_current(session);
                    state_ = State::Option;
                    return Step::Continue;
                }
                auto done = replace_all(session, matches_, find, typed);
                if (!done) {
                    find_ = find;
                    return std::unexpected(done.error());
                }
                session.echo(msg::changed(*done));
                if (*done > 0 && has_line_break(typed)) say_line_breaks(session);
                return Step::Done;
            }
        }
        return Step::Continue;
    }

private:
    static StepResult invalid() { return std::unexpected(kit::message(msg::kInvalidKeyword)); }

    std::optional<Match> current() const {
        if (position_ < matches_.size()) return matches_[position_];
        return std::nullopt;
    }

    StepResult chosen(Session& session, const std::vector<Handle>& handles) {
        // References on locked layers keep their values, as in the JSON face: one of them among
        // many would otherwise refuse the whole edit.
        auto found = matching(session, kit::unlocked(session, handles), patterns_, !one_at_a_time_ && !visible_only_);
        if (!found) return std::unexpected(found.error());
        matches_ = std::move(*found);
        session.set_selection({});
        session.echo(msg::selected(matches_.size()));
        if (matches_.empty()) return Step::Done;
        if (one_at_a_time_) {
            position_ = 0;
            show_current(session);
            state_ = State::Option;
        } else {
            state_ = State::Find;
        }
        return Step::Continue;
    }

    void show_current(Session& session) const {
        const auto m = current();
        auto drawing = session.doc();
        if (!m || !drawing) return;
        const auto* ins = attribs::find_insert(**drawing, m->handle);
        if (ins == nullptr || m->index >= ins->attribs.size()) return;
        session.echo(msg::shown(ins->attribs[m->index].tag, ins->attribs[m->index].text.value));
    }

    StepResult advance(Session& session) {
        ++position_;
        if (position_ >= matches_.size()) return Step::Done;
        show_current(session);
        return Step::Continue;
    }

    StepResult set_current(Session& session, const Override& value) {
        if (auto m = current()) {
            auto set = set_props(session, *m, value);
            if (!set) return std::unexpected(set.error());
        }
        state_ = State::Option;
        return Step::Continue;
    }

    Patterns patterns_;
    kit::SelectPhase phase_;
    std::vector<Match> matches_;
    std::string find_;
    std::size_t position_ = 0;
    bool one_at_a_time_ = false;
    bool visible_only_ = false;
    State state_ = State::OneAtATime;
};

}  // namespace

MachineResult dash_attedit_machine(Session&) { return std::make_unique<DashAtteditM>(); }

namespace {

constexpr kit::Param kDashAtteditParams[] = {
    kit::text("find").required().refused_as(msg::kFindRequired),
    kit::text("replace"),
    kit::text("block"),
    kit::text("tag"),
    kit::text("value"),
    kit::handles(),
};

std::expected<kit::Answer, EngineError> run_dash_attedit(Session& session, const kit::Params& p) {
    const auto find = p.text("find");
    if (!find) return std::unexpected(find.error());
    if (find->empty()) return std::unexpected(p.refuse("find"));
    const auto replacement = p.opt_text("replace");
    if (!replacement) return std::unexpected(replacement.error());
    const auto block = p.opt_text("block");
    if (!block) return std::unexpected(block.error());
    const auto tag = p.opt_text("tag");
    if (!tag) return std::unexpected(tag.error());
    const auto value = p.opt_text("value");
    if (!value) return std::unexpected(value.error());
    Patterns patterns;
    patterns.block = block->value_or("*");
    patterns.tag = tag->value_or("*");
    patterns.value = value->value_or("*");
    // Without objects the edit reaches every reference of the current space, not the selection.
    auto handles = p.has("handles") || p.has("handle") ? p.handles() : all_in_space(session);
    if (!handles) return std::unexpected(handles.error());
    // References on locked layers keep their values.
    auto matches = matching(session, kit::unlocked(session, *handles), patterns, true);
    if (!matches) return std::unexpected(matches.error());
    auto changed = replace_all(session, *matches, *find, replacement->value_or(""));
    if (!changed) return std::unexpected(changed.error());
    kit::Answer a = kit::Answer::object();
    a.set("changed", *changed);
    if (*changed > 0 && has_line_break(replacement->value_or(""))) a.set("message", say_line_breaks(session));
    return a;
}

}  // namespace

const kit::Register dash_attedit_commands{
    kit::Command("-attedit", "Global", {.enabled = &has_doc, .undo = true})
        .menu({"Modify", "Object", "Attribute", "Global"})
        .aliases({"-ate", "atte"})
        .params(
            "{find, replace?, block?, tag?, value? (wildcard specifications, default *), handles? (default: every "
            "block reference in the current space)} \u2192 {changed}")
        .machine(&dash_attedit_machine)
        .schema(kDashAtteditParams)
        .run(&run_dash_attedit),
};

}  // namespace brivok_engine::cmd::attedit
