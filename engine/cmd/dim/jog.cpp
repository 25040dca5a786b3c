// DIMJOGGED (a radius dimension drawn from a centre override, with a jog in its line) and
// DIMJOGLINE (a jog mark set on, or taken off, the line of a linear or aligned dimension).
#include <cmath>
#include <memory>

#include "doc/drawing.hpp"
#include "doc/entity/entity.hpp"
#include "engine/cmd/dim/annotate.hpp"
#include "engine/cmd/dim/dimedit.hpp"
#include "engine/cmd/dim/msg.hpp"
#include "engine/session.hpp"
#include "render/dim/dimension.hpp"

namespace brivok_engine::cmd::annotate::dimedit {

namespace {

namespace ent = brivok_doc::entity;
using Type = ent::EntityKind::Type;
using DTag = ent::DimKind::Tag;

constexpr std::string_view kJogged = "dimjogged";
// Command name passed to bad() by jog_target and set_jog. Both the prompts and the JSON call reach
// those two, and neither is handed a kit::Params that could word the refusal.
constexpr std::string_view kJogLine = "dimjogline";

// The step is held by which optionals are filled: circle_, then override_, then at_. Each point
// fills the first empty one, and the fourth point builds the dimension. The order must stay as it
// is, because kind() dereferences circle_ and override_ without a check.
class JoggedM final : public Interactive {
public:
    std::string name() const override { return "DIMJOGGED"; }

    Prompt prompt(const Session&) const override {
        // An open question about the text displaces the point prompts. input() offers text_ the
        // answer first for the same reason.
        if (auto p = text_.prompt()) return *p;
        const Accept point{.point = true, .enter = true};
        if (!circle_) return Prompt(std::string(msg::kSelectArcOrCircle), point);
        Prompt p(std::string(override_ ? (at_ ? msg::kJogLocation : msg::kDimLineLocation) : msg::kCenterOverride),
                 point);
        // The base is the circle's centre until the override is given, then the override point.
        p.base = override_ ? *override_ : circle_->first;
        // The keywords are offered at the dimension line step only. input() repeats this
        // condition, so the two must change together.
        if (override_ && !at_) return std::move(p).kw({"Mtext", "Text", "Angle"});
        return p;
    }

    StepResult input(Session& session, const Input& in) override {
        // Comes before the Enter test, so that an Enter answering the text question is not taken
        // for a cancel.
        if (text_.answer(session, in)) return Step::Continue;
        if (in.is(Input::Kind::Enter) || in.is(Input::Kind::Escape)) return Step::Cancel;
        if (override_ && !at_ && in.is(Input::Kind::Keyword)) {
            text_.keyword(in.str());
            return Step::Continue;
        }
        if (!in.is(Input::Kind::Point)) return Step::Continue;
        const Vec2 p = in.where();
        if (!circle_) {
            auto h = pick_at(session, p);
            // A pick that hits nothing and a pick on something without a circle both leave circle_
            // empty, so the first prompt is asked again after the echo.
            circle_ = h ? circle_of(session, *h) : std::nullopt;
            if (!circle_) session.echo(std::string(msg::kNotCircleOrArcSelected));
            return Step::Continue;
        }
        if (!override_) {
            override_ = p;
            return Step::Continue;
        }
        if (!at_) {
            at_ = p;
            return Step::Continue;
        }
        // The jog point is not stored: it is the last answer and goes straight into the dimension.
        auto k = kind(session, *at_, p);
        if (!k) return Step::Done;
        return finish(session, std::move(*k));
    }

    // The cursor stands for the next point asked for: the dimension line location while at_ is
    // empty, with the jog at its default place, and the jog itself after that.
    void preview(const Session& session, Vec2 cursor, std::vector<ent::EntityKind>& out) const override {
        if (!circle_ || !override_) return;
        auto k = at_ ? kind(session, *at_, cursor) : kind(session, cursor, std::nullopt);
        if (k) out.push_back(std::move(*k));
    }

private:
    // Passes no text to jogged_kind and lets text_ put its answers on the result, so the preview
    // and the final dimension get them the same way. Needs circle_ and override_ set.
    std::optional<ent::EntityKind> kind(const Session& session, Vec2 at, std::optional<Vec2> jog) const {
        auto k = jogged_kind(session, circle_->first, circle_->second, *override_, at, jog, {});
        if (k) text_.apply(*k);
        return k;
    }

    // Centre and radius, as circle_of gives them for the picked object.
    std::optional<std::pair<Vec2, double>> circle_;
    std::optional<Vec2> override_;
    std::optional<Vec2> at_;
    DimText text_;
};

// The dimension line's direction of a linear (its rotation) or aligned dimension (first to
// second extension line origin); none for other kinds or a direction that is no direction.
std::optional<Vec2> line_direction(const ent::Dimension& d) {
    Vec2 u;
    if (d.kind.tag == DTag::Linear) {
        u = Vec2::from_angle(d.kind.rotation);
    } else if (d.kind.tag == DTag::Aligned) {
        const Vec2 v = d.p14.xy() - d.p13.xy();
        const double len = v.len();
        // Origins no more than 1e-9 apart leave u at zero, which the check below turns into none,
        // instead of dividing by a length of almost nothing.
        if (len > 1e-9) u = v / len;
    } else {
        return std::nullopt;
    }
    if ((u.x == 0.0 && u.y == 0.0) || !std::isfinite(u.x) || !std::isfinite(u.y)) return std::nullopt;
    return u;
}

// The first linear or aligned dimension among the handles.
std::optional<Handle> first_jog_target(const Session& session, const std::vector<Handle>& handles) {
    auto doc = session.doc();
    if (!doc) return std::nullopt;
    // Goes on past dimensions without a line direction, such as a radius dimension, so a mixed
    // selection still yields a target. jog_target is stricter and judges the first dimension
    // alone.
    for (const Handle h : dims_of(session, handles)) {
        const auto e = (*doc)->entity(h);
        if (line_direction(*e->kind.get_if<Type::Dimension>())) return h;
    }
    return std::nullopt;
}

// The dimension a jog goes on: the first dimension among the targets, which must be linear or
// aligned; with the direction of its line.
struct JogTarget {
    Handle handle;
    // Of unit length: set_jog projects onto the line with plain dot products and never divides by
    // the length.
    Vec2 direction;
};
std::expected<JogTarget, EngineError> jog_target(const Session& session, const std::vector<Handle>& targets);
// Puts the jog on the dimension line at `at` (none: halfway between the first extension line and
// the text), or removes it.
std::expected<void, EngineError> set_jog(Session& session, const JogTarget& target, bool remove,
                                         std::optional<Vec2> at);

// Asks for the dimension, then for the jog location; after Remove the second question is left out.
// chosen_ tells the two stages apart, and Enter means something different in each.
class JogLineM final : public Interactive {
public:
    std::string name() const override { return "DIMJOGLINE"; }

    Prompt prompt(const Session&) const override {
        if (chosen_) return Prompt(std::string(msg::kJogLocationOrEnter), Accept{.point = true, .enter = true});
        const Accept pick{.point = true, .select = true, .enter = true};
        if (remove_) return Prompt(std::string(msg::kSelectJogToRemove), pick);
        return Prompt(std::string(msg::kSelectDimToJog), pick).kw({"Remove"});
    }

    StepResult input(Session& session, const Input& in) override {
        if (in.is(Input::Kind::Escape)) return Step::Cancel;
        // With a dimension chosen, Enter leaves `at` empty, which set_jog reads as the default
        // location. Input that is neither a point nor Enter is ignored and the prompt stays.
        if (chosen_) {
            std::optional<Vec2> at;
            if (in.is(Input::Kind::Point)) {
                at = in.where();
            } else if (!in.is(Input::Kind::Enter)) {
                return Step::Continue;
            }
            return run(session, *chosen_, false, at);
        }
        if (in.is(Input::Kind::Enter)) return Step::Cancel;
        if (in.is_keyword("Remove")) {
            remove_ = true;
            return Step::Continue;
        }
        // Only a non-empty list of handles counts as a choice here; a bare point changes nothing.
        if (!in.is(Input::Kind::Handles) || in.handle_list().empty()) return Step::Continue;
        const auto found = first_jog_target(session, in.handle_list());
        if (!found) {
            session.echo(std::string(msg::kSelectLinearDim));
            return Step::Continue;
        }
        // Removal needs no location, so it runs at once and chosen_ is never set for it.
        if (remove_) return run(session, *found, true, std::nullopt);
        chosen_ = found;
        return Step::Continue;
    }

private:
    // Looks the dimension up again through jog_target, so the direction comes from the drawing as
    // it stands when the jog is set, not from the time of the pick.
    static StepResult run(Session& session, Handle h, bool remove, std::optional<Vec2> at) {
        auto target = jog_target(session, {h});
        if (!target) return std::unexpected(target.error());
        auto r = set_jog(session, *target, remove, at);
        if (!r) return std::unexpected(r.error());
        return Step::Done;
    }

    std::optional<Handle> chosen_;
    bool remove_ = false;
};

}  // namespace

// Builds the dimension without adding it, so previews can use it too. Example: centre (0,0),
// radius 5, override (-3,4), `at` (8,0). The direction is (1,0), the point on the circle (5,0),
// and the default jog (1,2), halfway between that point and the override. As 8 exceeds 5, the text
// goes to (8,0).
std::optional<ent::EntityKind> jogged_kind(const Session& session, Vec2 center, double radius, Vec2 override_at,
                                           Vec2 at, std::optional<Vec2> jog, std::string text) {
    const Vec2 d = at - center;
    const double len = d.len();
    const Vec2 u = len > 1e-9 ? d / len : Vec2();
    // Written as !(radius > 0.0) so that a NaN radius is refused as well; radius <= 0.0 would let
    // it through.
    if ((u.x == 0.0 && u.y == 0.0) || !(radius > 0.0) || !std::isfinite(u.x) || !std::isfinite(u.y)) {
        return std::nullopt;
    }
    // `at` gives only the direction here; its distance matters for the text alone. For an arc the
    // point is taken on the full circle, since only centre and radius are known.
    const Vec2 p = center + u * radius;
    ent::EntityKind k = dim(session, ent::DimKind::of(DTag::Radius), center, {}, {}, p, {}, std::move(text));
    auto* r = k.get_if<Type::Dimension>();
    r->marks.jogged = ent::JoggedRadius{override_at.to3(), jog.value_or((p - override_at) * 0.5 + override_at).to3()};
    // Only a location outside the circle fixes the text. One inside or on it leaves textMid and
    // userTextPos as dim() made them.
    if (len > radius + 1e-9) {
        r->textMid = at.to3();
        r->userTextPos = true;
    }
    return k;
}

namespace {

constexpr kit::Param kJoggedParams[] = {
    kit::handles(),
    kit::point("centerOverride").required(),
    kit::point("at").required(),
    kit::point("jog"),
    kit::text("text"),
};

// Uses the first handle only. Every parameter is read before anything is built, so a bad one is
// refused with the drawing unchanged.
std::expected<kit::Answer, EngineError> run_dimjogged(Session& session, const kit::Params& p) {
    auto targets = p.handles();
    if (!targets) return std::unexpected(targets.error());
    if (targets->empty()) return std::unexpected(p.bad(msg::kJoggedHandleRequired));
    const auto circle = circle_of(session, targets->front());
    if (!circle) return std::unexpected(p.bad(msg::kNotCircleOrArc));
    auto override_at = p.point("centerOverride");
    if (!override_at) return std::unexpected(override_at.error());
    auto at = p.point("at");
    if (!at) return std::unexpected(at.error());
    auto jog = p.opt_point("jog");
    if (!jog) return std::unexpected(jog.error());
    auto text = p.opt_text("text");
    if (!text) return std::unexpected(text.error());
    // The optional readers wrap twice: the outer layer holds a refusal, the inner one says whether
    // the key was given. *jog is therefore still optional, and a missing text becomes an empty
    // string.
    auto k = jogged_kind(session, circle->first, circle->second, *override_at, *at, *jog, text->value_or(""));
    if (!k) return std::unexpected(p.bad(msg::kAtDiffersFromCentre));
    return added_dim(session, std::move(*k));
}

std::expected<JogTarget, EngineError> jog_target(const Session& session, const std::vector<Handle>& targets) {
    const auto dims = dims_of(session, targets);
    if (dims.empty()) return std::unexpected(bad(kJogLine, msg::kJogLineHandleRequired));
    // Only the front one counts: a list that starts with a radius dimension is refused even if a
    // linear one follows.
    const Handle h = dims.front();
    auto doc = session.doc();
    if (!doc) return std::unexpected(doc.error());
    const auto e = (*doc)->entity(h);
    const auto* d = e ? e->kind.get_if<Type::Dimension>() : nullptr;
    if (d == nullptr) return std::unexpected(bad(kJogLine, msg::kNotADimensionParam));
    const auto u = line_direction(*d);
    if (!u) return std::unexpected(bad(kJogLine, msg::kOnlyLinearJog));
    return JogTarget{h, *u};
}

std::expected<void, EngineError> set_jog(Session& session, const JogTarget& target, bool remove,
                                         std::optional<Vec2> at) {
    auto doc = session.doc();
    if (!doc) return std::unexpected(doc.error());
    const auto e = (*doc)->entity(target.handle);
    const auto* d = e ? e->kind.get_if<Type::Dimension>() : nullptr;
    if (d == nullptr) return std::unexpected(bad(kJogLine, msg::kNotADimensionParam));
    const Vec2 u = target.direction;
    Vec2 jog;
    if (at) {
        jog = *at;
    } else {
        // Halfway between the first extension line's foot on the dimension line and the text.
        const Vec2 text = brivok_render::dimension_in(**doc, *e).text_pos;
        const Vec2 defpt = d->defpt.xy();
        // Example: defpt (10,5), first origin p13 (0,0), direction (1,0). The foot is (10,5) - 10
        // * (1,0) = (0,5). Text drawn at (6,5.5) projects to (6,5), and the jog lands at (3,5).
        const Vec2 foot = defpt + u * (d->p13.xy() - defpt).dot(u);
        // The text may stand above or beside the line, so it is projected first; otherwise the
        // midpoint would leave the line.
        const Vec2 text_on_line = foot + u * (text - foot).dot(u);
        jog = foot + (text_on_line - foot) * 0.5;
    }
    auto changed = edit_dims(session, {target.handle}, [&](ent::Dimension& dim) {
        // Removing clears the mark whether or not there was one and disregards the location worked
        // out above. Setting replaces an earlier jog, so a dimension has one at most.
        dim.marks.jogLine = remove ? std::nullopt : std::optional(jog.to3());
        return true;
    });
    if (!changed) return std::unexpected(changed.error());
    return {};
}

constexpr kit::Param kJoglineParams[] = {
    kit::handles(),
    kit::point("at"),
    kit::boolean("remove").described("true or false"),
};

// `remove` and `at` are both read before set_jog runs, so a malformed one is refused before any
// edit. A missing `remove` counts as false.
std::expected<kit::Answer, EngineError> run_dimjogline(Session& session, const kit::Params& p) {
    auto targets = p.handles();
    if (!targets) return std::unexpected(targets.error());
    auto target = jog_target(session, *targets);
    if (!target) return std::unexpected(target.error());
    auto remove = p.opt_boolean("remove");
    if (!remove) return std::unexpected(remove.error());
    auto at = p.opt_point("at");
    if (!at) return std::unexpected(at.error());
    auto done = set_jog(session, *target, remove->value_or(false), *at);
    if (!done) return std::unexpected(done.error());
    return kit::Answer::added(target->handle);
}

MachineResult jogged_machine(Session&) { return std::make_unique<JoggedM>(); }
MachineResult jogline_machine(Session&) { return std::make_unique<JogLineM>(); }

}  // namespace

// Each row joins a command's two faces: the machine asks step by step, run takes the whole call.
// Both end in the same helper, jogged_kind for the first row and set_jog for the second, so a
// change to the geometry there reaches both.
const kit::Register jog_commands{
    kit::Command("dimjogged", "Jogged", kRowDefaults)
        .menu({"Dimension", "Jogged"})
        .aliases({"djo", "jog"})
        .params(
            "{handle (arc or circle), centerOverride: [x,y], at: [x,y] (dimension line location), jog?: [x,y], "
            "text?}")
        .schema(kJoggedParams)
        .machine(&jogged_machine)
        .run(&run_dimjogged),
    kit::Command("dimjogline", "Jogged Linear", kRowDefaults)
        .menu({"Dimension", "Jogged Linear"})
        .aliases({"djl"})
        .params(
            "{handle (linear or aligned dimension), at?: [x,y] (jog location; default between the text and the first "
            "extension line), remove?: bool}")
        .schema(kJoglineParams)
        .machine(&jogline_machine)
        .run(&run_dimjogline),
};

}  // namespace brivok_engine::cmd::annotate::dimedit
