// HATCHEDIT at the command line: the hatches, then one option and its values, gathered into the
// one edit the run makes too, which ends the command.
#include <cmath>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include <fmt/format.h>

#include "base/ascii.hpp"
#include "base/quote.hpp"
#include "doc/drawing.hpp"
#include "doc/entity/entity.hpp"
#include "engine/cmd/hatch/edit/edit.hpp"
#include "engine/cmd/hatch/hatch.hpp"
#include "engine/cmd/hatch/msg.hpp"
#include "engine/cmd/hatch/patfile/patfile.hpp"
#include "engine/command.hpp"
#include "engine/interactive.hpp"
#include "engine/session.hpp"
#include "engine/units.hpp"

namespace brivok_engine::cmd::hatch::edit {

namespace {

namespace ent = brivok_doc::entity;
using Type = ent::EntityKind::Type;

// Degrees per radian: hatch angles are held in radians, while the prompt shows degrees and EditAsk
// takes them.
constexpr double kToDegrees = 57.29577951308232;

// The option chosen sets the path. Properties walks Pattern, Scale, Angle; recreate Boundary walks
// BoundaryType, AssociateNew; Style, Origin and ASsociate need one stage each. Disassociate and
// separate Hatches run straight from ChooseOption.
enum class EditStage : std::uint8_t {
    ChooseOption,
    Style,
    Pattern,
    Scale,
    Angle,
    Origin,
    BoundaryType,
    AssociateNew,
    BoundaryObjects,
};

// The parameter word of an origin mode other than the current one.
std::string_view mode_word(OriginMode mode) {
    // With no default label, the compiler can warn when a new mode is not handled here. The words
    // must stay ones that `parse_origin_mode` reads.
    switch (mode) {
        case OriginMode::BottomLeft: return "bottomLeft";
        case OriginMode::BottomRight: return "bottomRight";
        case OriginMode::TopLeft: return "topLeft";
        case OriginMode::TopRight: return "topRight";
        case OriginMode::Center: return "center";
        case OriginMode::Current: break;
    }
    return "current";
}

// An empty `hatches_` is itself the selection step, ahead of any stage; once filled it is not
// emptied again. Each later input either keeps the stage, moves it on, or ends the command through
// `apply`.
class HatchEditM final : public Interactive {
public:
    explicit HatchEditM(std::vector<Handle> hatches) : hatches_(std::move(hatches)) {}

    std::string name() const override { return "HATCHEDIT"; }
    Prompt prompt(const Session& session) const override;
    StepResult input(Session& session, const Input& in) override;
    // Escape while still selecting ends the command normally; once there are hatches it counts as
    // a cancel.
    StepResult escape(Session&) override { return hatches_.empty() ? Step::Done : Step::Cancel; }

private:
    // Runs the edit on the hatches; the machine is done whatever the outcome.
    StepResult apply(Session& session, const EditAsk& ask);
    StepResult choose(Session& session, const Input& in);
    std::optional<ent::Hatch> first_hatch(const Session& session) const;

    std::vector<Handle> hatches_;
    // Filled only by the Pattern, Scale and Angle stages, which share one edit at the end. The
    // other options build a fresh EditAsk, so a field left unset here means the user pressed Enter
    // to keep it.
    EditAsk values_;
    EditStage stage_ = EditStage::ChooseOption;
};

// Returns a copy, so the caller holds nothing inside the drawing. Handles that no longer lead to a
// hatch are passed over, and without a document or any hatch the prompts use their fallback
// defaults.
std::optional<ent::Hatch> HatchEditM::first_hatch(const Session& session) const {
    auto doc = session.doc();
    if (!doc) return std::nullopt;
    for (Handle h : hatches_) {
        const auto e = (*doc)->entity(h);
        if (const auto* x = e ? e->kind.get_if<Type::Hatch>() : nullptr) return *x;
    }
    return std::nullopt;
}

// Defaults shown come from the first hatch only. Enter does not copy them to the others: `input`
// leaves the value unset, so with scales 1 and 5 selected, Enter at "1.0000" does not ask for 1 on
// both.
Prompt HatchEditM::prompt(const Session& session) const {
    if (hatches_.empty()) return Prompt("Select hatch object", Accept{.point = true, .select = true, .enter = true});
    const Accept text{.text = true, .enter = true};
    const Accept number{.number = true, .enter = true};
    const auto h = first_hatch(session);
    switch (stage_) {
        case EditStage::ChooseOption:
            return Prompt("Enter a hatch option", text)
                .kw({"Disassociate", "Style", "Properties", "recreate Boundary", "ASsociate", "separate Hatches",
                     "Origin"});
        case EditStage::Style: {
            const std::uint8_t style = h ? h->style : 0;
            // Style 1 is outer and 2 is ignore; 0 and anything else show as normal.
            return Prompt("Island detection style", text)
                .kw({"Ignore", "Outer", "Normal"})
                .with_default(style == 1 ? "Outer" : style == 2 ? "Ignore" : "Normal");
        }
        case EditStage::Pattern: return Prompt("Enter a pattern name", text).with_default(h ? h->pattern : "");
        case EditStage::Scale:
            return Prompt("Specify a scale for the hatch pattern", number)
                .with_default(fmt::format("{:.4f}", h ? h->scale : 1.0));
        case EditStage::Angle:
            // Adding 0.0 turns a negative zero into plain zero: an angle of -0.2 degrees rounds to
            // -0.0 and would otherwise be shown as "-0".
            return Prompt("Specify an angle for the hatch pattern", number)
                .with_default(fmt::format("{:.0f}", h ? std::round(h->angle * kToDegrees) + 0.0 : 0.0));
        case EditStage::Origin:
            return Prompt("Specify the pattern origin", Accept{.point = true, .enter = true})
                .kw(origin_keywords())
                .with_default("Use current");
        case EditStage::BoundaryType:
            return Prompt("Type of boundary object", text).kw({"Polyline"}).with_default("Polyline");
        case EditStage::AssociateNew:
            return Prompt("Associate the hatch with the new boundary?", text).kw({"Yes", "No"}).with_default("No");
        case EditStage::BoundaryObjects:
            return Prompt("Select boundary objects (Enter finds them)",
                          Accept{.point = true, .select = true, .enter = true});
    }
    return Prompt();
}

StepResult HatchEditM::apply(Session& session, const EditAsk& ask) {
    auto state = session.state();
    if (!state) return std::unexpected(state.error());
    // Taken before the edit, because afterwards `current` may already hold part of it.
    const auto before = (*state)->current;
    auto result = hatchedit_apply(session, hatches_, ask);
    if (!result) {
        // A failed edit leaves the drawing as it was, even where it wrote before failing.
        if (auto s = session.state()) (*s)->current = before;
        // A refused edit is echoed here and the step still succeeds; only a missing session state
        // is returned as an error.
        session.echo(result.error().text());
        return Step::Done;
    }
    if (!result->made.empty()) session.echo(msg::created(result->made.size()));
    return Step::Done;
}

// Keywords are compared letter for letter, capitals included, with the list in `prompt`, so the
// two must change together.
StepResult HatchEditM::choose(Session& session, const Input& in) {
    if (in.is(Input::Kind::Enter)) return Step::Done;
    // Input that is not a keyword becomes an empty string, which matches no option and ends in the
    // echo below, with the stage unchanged.
    const std::string& k = in.is(Input::Kind::Keyword) ? in.str() : std::string();
    if (k == "Style") {
        stage_ = EditStage::Style;
    } else if (k == "Properties") {
        stage_ = EditStage::Pattern;
    } else if (k == "Origin") {
        stage_ = EditStage::Origin;
    } else if (k == "recreate Boundary") {
        stage_ = EditStage::BoundaryType;
    } else if (k == "ASsociate") {
        stage_ = EditStage::BoundaryObjects;
    } else if (k == "Disassociate") {
        return apply(session, EditAsk{.associative = false});
    } else if (k == "separate Hatches") {
        return apply(session, EditAsk{.separate = true});
    } else {
        session.echo(std::string(msg::kChooseOption));
    }
    return Step::Continue;
}

StepResult HatchEditM::input(Session& session, const Input& in) {
    using K = Input::Kind;
    if (hatches_.empty()) {
        if (in.is(K::Enter) || in.is(K::Escape)) return Step::Done;
        if (!in.is(K::Handles)) return Step::Continue;
        auto doc = session.doc();
        if (!doc) return std::unexpected(doc.error());
        // SIZE_MAX lifts the default limit, so a selection of 12,000 hatches reaches
        // `hatchedit_apply` whole instead of being cut to the first 10,000 without a word.
        hatches_ = hatches(**doc, in.handle_list(), SIZE_MAX);
        // The list stays empty, so the next prompt asks for hatches again.
        if (hatches_.empty()) session.echo(std::string(msg::kNoHatchSelected));
        return Step::Continue;
    }
    const bool typed = in.is(K::Text) || in.is(K::Keyword);
    const std::string text = typed ? std::string(brivok_base::ascii::trim(in.str())) : std::string();
    switch (stage_) {
        case EditStage::ChooseOption: return choose(session, in);
        case EditStage::Style: {
            if (in.is(K::Enter)) return Step::Done;
            // The number found indexes `kNames`, so their order must follow the style numbers: 0
            // normal, 1 outer, 2 ignore.
            const auto style = typed ? island_style(text) : std::nullopt;
            if (!style) return Step::Continue;
            static constexpr const char* kNames[] = {"normal", "outer", "ignore"};
            return apply(session, EditAsk{.style = kNames[*style]});
        }
        case EditStage::Pattern: {
            // Blank text counts as Enter: the pattern stays unset and the next question follows.
            if (in.is(K::Enter) || (typed && text.empty())) {
                stage_ = EditStage::Scale;
                return Step::Continue;
            }
            if (!typed) return Step::Continue;
            // Names are looked up and passed on in capitals, so "ansi31" becomes "ANSI31". An
            // unknown name is reported and asked for again.
            const std::string name = brivok_base::ascii::upper(text);
            if (kit::hatch_patterns::known(name)) {
                values_.pattern = name;
                stage_ = EditStage::Scale;
            } else {
                session.echo(msg::unknown_pattern_typed(brivok_base::quote::text(name)));
            }
            return Step::Continue;
        }
        case EditStage::Scale: {
            if (in.is(K::Enter)) {
                stage_ = EditStage::Angle;
                return Step::Continue;
            }
            const auto s = typed ? units::parse_distance(text) : std::nullopt;
            // Zero and negative scales are asked for again here, because in an EditAsk they would
            // mean keeping the hatch's own. The negated comparison covers NaN as well.
            if (!s || !std::isfinite(*s) || !(*s > 0)) return Step::Continue;
            values_.scale = *s;
            stage_ = EditStage::Angle;
            return Step::Continue;
        }
        case EditStage::Angle: {
            if (in.is(K::Enter)) return apply(session, values_);
            const AngleSettings units = session.angle_settings();
            // The text is read in the session's angular units and comes back in radians. With
            // decimal degrees, "45" gives about 0.785, which is turned back into 45 below, or into
            // -45 when the session measures clockwise.
            auto a = typed ? units::parse_units(text, units.aunits) : std::nullopt;
            if (!a || !std::isfinite(*a)) return Step::Continue;
            if (units.clockwise) *a = -*a;
            values_.angle = *a * kToDegrees;
            return apply(session, values_);
        }
        case EditStage::Origin: {
            if (in.is(K::Point)) {
                const Vec2 p = in.where();
                // Mode "current" goes with the picked point because `origin_for` then returns the
                // point itself rather than a corner of the loops' box.
                return apply(session, EditAsk{.origin = p, .origin_mode = "current"});
            }
            // Keeping the current origin changes nothing, so no edit is run. This must come before
            // the lookup below, which has no mode for "Use current".
            if (in.is(K::Enter) || in.is_keyword("Use current")) return Step::Done;
            if (in.is(K::Keyword)) {
                if (auto mode = origin_keyword(in.str())) {
                    return apply(session, EditAsk{.origin_mode = std::string(mode_word(*mode))});
                }
            }
            return Step::Continue;
        }
        // Polyline is the one type on offer, so whatever is entered moves on.
        case EditStage::BoundaryType: stage_ = EditStage::AssociateNew; return Step::Continue;
        case EditStage::AssociateNew:
            // Only the keyword "Yes" links the hatch to the new boundary; Enter and other input
            // mean No, as the prompt's default says.
            return apply(session, EditAsk{.recreate = kit::SwitchOrText{.text = "polyline"},
                                          .associate = typed && in.str() == "Yes"});
        case EditStage::BoundaryObjects:
            // Enter asks for a link without naming objects, leaving `boundary` unset so that they
            // are searched for; a selection passes its handles instead.
            if (in.is(K::Enter)) return apply(session, EditAsk{.associative = true});
            if (in.is(K::Handles)) {
                return apply(session, EditAsk{.boundary = in.handle_list(), .associative = true});
            }
            return Step::Continue;
    }
    return Step::Continue;
}

}  // namespace

MachineResult hatchedit_machine(Session& session) {
    std::vector<Handle> held;
    // Objects in the selection that are not hatches are dropped. If none remain, or there is no
    // document, the command starts by asking for hatches.
    if (auto doc = session.doc()) held = hatches(**doc, session.selection(), SIZE_MAX);
    return std::make_unique<HatchEditM>(std::move(held));
}

}  // namespace brivok_engine::cmd::hatch::edit
