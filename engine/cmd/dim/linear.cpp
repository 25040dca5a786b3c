// DIMLINEAR (also DIM) and DIMALIGNED: the JSON faces and the machine both share.
#include <cmath>
#include <memory>

#include "doc/drawing.hpp"
#include "doc/entity/entity.hpp"
#include "engine/cmd/dim/annotate.hpp"
#include "engine/cmd/dim/msg.hpp"
#include "engine/cmd/kit/curves.hpp"
#include "engine/cmd/kit/msg.hpp"
#include "engine/session.hpp"
#include "render/dim/dimension.hpp"

namespace brivok_engine::cmd::annotate {

namespace {

namespace ent = brivok_doc::entity;
using brivok_geom::kPi;
using DTag = ent::DimKind::Tag;


// Vertical when the location lies beside the two points in x and between them in y; every other
// location, the box of the points and the measured segment included, measures horizontally.
double horizontal_or_vertical(Vec2 p1, Vec2 p2, Vec2 at) {
    // Example with points (0,0) and (10,4): a location of (12,2) is beside them and within their
    // height, so it measures vertically; (5,8) and (12,6) measure horizontally. The y range
    // includes its ends, while x must lie strictly outside, so (10,2) is still horizontal.
    const bool between_y = std::min(p1.y, p2.y) <= at.y && at.y <= std::max(p1.y, p2.y);
    const bool beside_x = at.x < std::min(p1.x, p2.x) || at.x > std::max(p1.x, p2.x);
    return between_y && beside_x ? kPi / 2.0 : 0.0;
}

// The text the new dimension shows, with the style and overrides it is drawn with: a DIM*
// variable set away from the style changes the text, and the echo must say so.
std::string shown_text(const Session& session, Handle h) {
    // A dimension that cannot be read back gives an empty text, so the echo is shortened but the
    // command does not fail.
    auto doc = session.doc();
    if (!doc) return {};
    const auto e = (*doc)->entity(h);
    const auto* d = e ? e->kind.get_if<ent::EntityKind::Type::Dimension>() : nullptr;
    if (d == nullptr) return {};
    return brivok_render::dimension_in(**doc, *d).plain_text;
}

// Four states, tested in the same order by prompt() and input(): the rotation question, a question
// of text_, picking an object, and then the points, counted by points_.size(). A new state must
// take the same place in both, or an answer would go to a question that is not on screen.
class LinearM final : public Interactive {
public:
    explicit LinearM(bool aligned) : aligned_(aligned) {}

    std::string name() const override { return aligned_ ? "DIMALIGNED" : "DIMLINEAR"; }

    Prompt prompt(const Session&) const override {
        if (asking_rotation_) return Prompt(std::string(msg::kDimLineAngle), Accept{.number = true, .enter = true});
        if (auto p = text_.prompt()) return *p;
        const Accept point{.point = true, .enter = true};
        if (object_mode_) return Prompt(std::string(msg::kSelectObjectToDim), point);
        // Enter is offered as the default only while there is no point; it switches to picking an
        // object.
        if (points_.empty()) {
            return Prompt(std::string(msg::kFirstExtOrigin), point).with_default(std::string(msg::kSelectObjectDefault));
        }
        if (points_.size() == 1) {
            Prompt p(std::string(msg::kSecondExtOrigin), point);
            p.base = points_.front();
            return p;
        }
        Prompt p = Prompt(std::string(msg::kDimLineLocation), point);
        // Once the direction is settled, by DIMALIGNED or by an earlier keyword, the three
        // keywords that would choose it are no longer offered.
        if (aligned_ || rotation_) return std::move(p).kw({"Mtext", "Text", "Angle"});
        return std::move(p).kw({"Mtext", "Text", "Angle", "Horizontal", "Vertical", "Rotated"});
    }

    StepResult input(Session& session, const Input& in) override {
        // Comes before everything else, because the angle arrives as text that text_ could
        // otherwise take as its own answer.
        if (asking_rotation_) {
            if (in.is(Input::Kind::Text)) {
                // Read through the session's angle settings, unlike the JSON `rotation`, which is
                // in plain degrees. Text that is no angle keeps the question open.
                auto a = session.angle_settings().direction(in.str());
                if (!a) {
                    session.echo(std::string(kit::msg::kValidAngle));
                    return Step::Continue;
                }
                rotation_ = *a;
            }
            // Reached after a valid angle, and also by input that is not text, such as Enter,
            // which leaves rotation_ as it was.
            asking_rotation_ = false;
            return Step::Continue;
        }
        if (text_.answer(session, in)) return Step::Continue;
        if (object_mode_) {
            if (!in.is(Input::Kind::Point)) return Step::Continue;
            auto h = pick_at(session, in.where());
            if (!h) {
                session.echo(std::string(kit::msg::kInvalidSelection));
                return Step::Continue;
            }
            // The pick point goes along with the handle; the JSON call has only the handle to
            // give.
            auto ext = object_extent(session, *h, in.where());
            if (!ext) {
                session.echo(std::string(msg::kCannotDimension));
                return Step::Continue;
            }
            // Fills both points at once, so the next prompt is already the dimension line
            // location.
            points_ = {ext->first, ext->second};
            object_mode_ = false;
            return Step::Continue;
        }
        switch (in.kind()) {
            case Input::Kind::Enter:
                // Enter asks for an object only before the first point; after that it cancels.
                if (points_.empty()) {
                    object_mode_ = true;
                    return Step::Continue;
                }
                return Step::Cancel;
            case Input::Kind::Point:
                // The first two points are the extension line origins; the third places the
                // dimension.
                if (points_.size() < 2) {
                    points_.push_back(in.where());
                    return Step::Continue;
                }
                return place(session, in.where());
            case Input::Kind::Keyword:
                if (in.str() == "Rotated") {
                    asking_rotation_ = true;
                } else if (in.str() == "Horizontal") {
                    // Setting the rotation, even to 0.0, stops the location from choosing between
                    // horizontal and vertical.
                    rotation_ = 0.0;
                } else if (in.str() == "Vertical") {
                    rotation_ = kPi / 2.0;
                } else {
                    text_.keyword(in.str());
                }
                return Step::Continue;
            default: return Step::Continue;
        }
    }

    // With one point a plain line to the cursor is shown; with two, the dimension itself, built by
    // the same build() that places it.
    void preview(const Session& session, Vec2 cursor, std::vector<ent::EntityKind>& out) const override {
        if (points_.size() == 2) {
            out.push_back(build(session, cursor));
        } else if (points_.size() == 1) {
            out.push_back(ent::Line{points_.front().to3(), cursor.to3()});
        }
    }

private:
    // Needs both points. While rotation_ is empty the direction is worked out anew for each
    // location, so the preview can turn between horizontal and vertical as the cursor moves.
    ent::EntityKind build(const Session& session, Vec2 at) const {
        const ent::DimKind kind =
            aligned_ ? ent::DimKind::of(DTag::Aligned)
                     : ent::DimKind::linear(rotation_.value_or(horizontal_or_vertical(points_[0], points_[1], at)));
        ent::EntityKind k = dim(session, kind, at, points_[0], points_[1], {}, {}, {});
        text_.apply(k);
        return k;
    }

    // The dimension is added before the echo, because shown_text reads it from the drawing by its
    // handle. If adding fails, nothing is echoed.
    StepResult place(Session& session, Vec2 at) {
        auto h = add_dim(session, build(session, at));
        if (!h) return std::unexpected(h.error());
        session.echo(std::string(msg::kDimensionText) + shown_text(session, *h));
        return Step::Done;
    }

    // In radians; empty while the location decides. DIMALIGNED does not use it.
    std::optional<double> rotation_;
    std::vector<Vec2> points_;
    DimText text_;
    bool aligned_;
    bool object_mode_ = false;
    bool asking_rotation_ = false;
};

// p1 and p2 are not marked as required, because `object` can stand in for them; run_dimlinear
// refuses a missing point itself.
constexpr kit::Param kLinearParams[] = {
    kit::point("p1"),
    kit::point("p2"),
    kit::point("at").required(),
    kit::number("rotation").described("degrees"),
    kit::text("text"),
    kit::object_handle("object").must_be("a line, arc, circle or polyline segment"),
};

std::expected<kit::Answer, EngineError> run_dimlinear(Session& session, const kit::Params& p) {
    Vec2 p1, p2;
    std::optional<Handle> source;
    auto object = p.opt_object_handle("object");
    if (!object) return std::unexpected(object.error());
    // A given object wins: p1 and p2 are then not even read, so a bad value in them is not
    // refused.
    if (*object) {
        auto ext = object_extent(session, **object);
        if (!ext) return std::unexpected(p.refuse("object"));
        std::tie(p1, p2) = *ext;
        // Kept so that added_dim learns which object was measured; with plain points it stays
        // empty.
        source = **object;
    } else {
        auto a = p.opt_point("p1");
        if (!a) return std::unexpected(a.error());
        if (!*a) return std::unexpected(p.missing("p1"));
        auto b = p.opt_point("p2");
        if (!b) return std::unexpected(b.error());
        if (!*b) return std::unexpected(p.missing("p2"));
        p1 = **a;
        p2 = **b;
    }
    auto at = p.point("at");
    if (!at) return std::unexpected(at.error());
    auto rotation = p.opt_number("rotation");
    if (!rotation) return std::unexpected(rotation.error());
    auto text = p.opt_text("text");
    if (!text) return std::unexpected(text.error());
    // Degrees become radians here: 90 gives kPi / 2. A given 0 is still a rotation and forces
    // horizontal; only a missing key leaves the choice to the location.
    const double r = *rotation ? **rotation * (kPi / 180.0) : horizontal_or_vertical(p1, p2, *at);
    return added_dim(session, dim(session, ent::DimKind::linear(r), *at, p1, p2, {}, {}, text->value_or("")),
                     source);
}

constexpr kit::Param kAlignedParams[] = {
    kit::point("p1").required(),
    kit::point("p2").required(),
    kit::point("at").required(),
    kit::text("text"),
};

std::expected<kit::Answer, EngineError> run_dimaligned(Session& session, const kit::Params& p) {
    auto p1 = p.point("p1");
    if (!p1) return std::unexpected(p1.error());
    auto p2 = p.point("p2");
    if (!p2) return std::unexpected(p2.error());
    auto at = p.point("at");
    if (!at) return std::unexpected(at.error());
    auto text = p.opt_text("text");
    if (!text) return std::unexpected(text.error());
    // No rotation is passed, as the two points give the direction, and no source object, as this
    // command takes points only.
    return added_dim(session, dim(session, ent::DimKind::of(DTag::Aligned), *at, *p1, *p2, {}, {}, text->value_or("")));
}

MachineResult aligned_machine(Session&) { return std::make_unique<LinearM>(true); }

// DIM's row shows DIMLINEAR's points as required; it reads all of DIMLINEAR's keys.
constexpr kit::Param kDimParams[] = {
    kLinearParams[0].defaulted(), kLinearParams[1].defaulted(), kLinearParams[2],
    kLinearParams[3].unlisted(),  kLinearParams[4].unlisted(),  kLinearParams[5].unlisted(),
};
// kDimParams copies its entries by index, so a key added to kLinearParams would be left out
// unnoticed. Only the count is checked: after a reordering, the defaulted() and unlisted() marks
// must be matched up by hand.
static_assert(std::size(kDimParams) == std::size(kLinearParams));

// DIM is DIMLINEAR under a row of its own: the call is read as DIMLINEAR reads it, its refusals
// naming `dimlinear`.
std::expected<kit::Answer, EngineError> run_dim(Session& session, const kit::Params& p) {
    // Wraps the same call in DIMLINEAR's name and schema, so DIM needs no reading code of its own.
    const kit::Params as_linear("dimlinear", kLinearParams, p.whole(), session);
    return run_dimlinear(session, as_linear);
}

}  // namespace

// Outside the unnamed namespace, unlike aligned_machine, so other files can link to it. The `dim`
// row uses it too, so its prompts run under the name DIMLINEAR.
MachineResult linear_machine(Session&) { return std::make_unique<LinearM>(false); }

// A machine and a run function share no state; they meet in dim(), horizontal_or_vertical and
// object_extent. A change to how points or directions are chosen must keep the prompts and the
// JSON call in step.
const kit::Register linear_commands{
    kit::Command("dimlinear", "Linear", kRowDefaults)
        .menu({"Dimension", "Linear"})
        .aliases({"dli", "dimlin"})
        .params(
            "{p1, p2, at, rotation? (degrees; default: horizontal/vertical from `at`), text?} | {object: hex, at} "
            "(associative)")
        .schema(kLinearParams)
        .machine(&linear_machine)
        .run(&run_dimlinear),
    kit::Command("dimaligned", "Aligned", kRowDefaults)
        .menu({"Dimension", "Aligned"})
        .aliases({"dal", "dimali"})
        .params("{p1, p2, at, text?}")
        .schema(kAlignedParams)
        .machine(&aligned_machine)
        .run(&run_dimaligned),
    kit::Command("dim", "Dimension", kRowDefaults)
        .menu({"Dimension", "Dimension"})
        .params("{p1, p2, at}")
        .schema(kDimParams)
        .machine(&linear_machine)
        .run(&run_dim),
};

}  // namespace brivok_engine::cmd::annotate
