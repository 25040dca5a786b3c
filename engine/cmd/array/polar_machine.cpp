// ARRAYPOLAR at the command line: objects, the centre (or first a base point), then an option loop
// over items, angles, rows, levels, the base point and associativity, with a preview of the
// copies; Enter builds the array.
#include <cmath>
#include <fmt/format.h>
#include <limits>
#include <memory>

#include "doc/array_params.hpp"
#include "doc/entity/entity.hpp"
#include "engine/cmd/array/array.hpp"
#include "engine/cmd/array/edit/angles.hpp"
#include "engine/cmd/array/grid_machine.hpp"
#include "engine/cmd/array/machines.hpp"
#include "engine/cmd/array/msg.hpp"
#include "engine/cmd/kit/answers.hpp"
#include "engine/cmd/kit/select_phase.hpp"
#include "engine/session.hpp"

namespace brivok_engine::cmd::array {

namespace {

namespace ent = brivok_doc::entity;

// Supplies the polar stages to the shared grid machine and holds the ARRAY command, which picks
// one of the array types. The polar machine starts at Centre, may step aside to FirstBase and
// return, and then circles through Options until the array is built. It keeps the fill angle as
// its one stored angle, and the angle between items is worked out from it when needed. ArrayM
// gathers the objects, asks for the type, builds that machine with the objects already chosen and
// from then on passes input, prompt, preview and escape to it.
enum class PolarStage : std::uint8_t {
    Centre, FirstBase, Options, Associative, Base, Items, AngleBetween, FillAngle, Rotate, Rows, RowSpacing,
    RowTotal, RowElevation, Levels, LevelSpacing, LevelTotal,
};

class PolarM final : public GridM<PolarStage> {
public:
    std::string name() const override { return "ARRAYPOLAR"; }

    void preview(const Session& session, Vec2 cursor, std::vector<ent::EntityKind>& out) const override {
        if (!chosen_) return;
        // Until the centre is picked the cursor stands in for it, so the copies follow the
        // pointer. Afterwards the stored centre is used and the cursor has no effect.
        const Vec2 centre = stage_ == PolarStage::Centre || stage_ == PolarStage::FirstBase ? cursor : centre_;
        const Vec2 base = base_point(session, centre);
        add_copies(session, base, polar(centre, base), out);
    }

private:
    std::uint64_t across() const override { return items_; }
    // Row and level spacings given as points are measured from the centre.
    Vec2 from() const override { return centre_; }
    const char* type() const override { return "Polar"; }

    Options option_stages() const override {
        // Static because the function returns a view of it; an ordinary local array would be gone
        // once the call returned.
        static constexpr std::pair<const char*, PolarStage> kNext[] = {
            {"ASsociative", PolarStage::Associative},    {"Base point", PolarStage::Base},
            {"Items", PolarStage::Items},                {"Angle between", PolarStage::AngleBetween},
            {"Fill angle", PolarStage::FillAngle},       {"ROWs", PolarStage::Rows},
            {"Levels", PolarStage::Levels},              {"ROTate items", PolarStage::Rotate},
        };
        return kNext;
    }

    void defaults(const brivok_geom::Bounds2& box) override {
        // Set before the size is looked at, so the machine starts at the centre whatever the
        // objects are.
        stage_ = PolarStage::Centre;
        if (!box.is_empty()) {
            // Takes the larger side and adds half of it as a gap: a box of 4 by 2 gives a spacing
            // of 6. An empty, point-like or unbounded box leaves the spacings at their starting
            // value of 1.
            const double size = std::max(box.max.x - box.min.x, box.max.y - box.min.y);
            if (std::isfinite(size) && size > 1e-9) row_sp_ = level_sp_ = 1.5 * size;
        }
    }

    Vec2 array_base(const Session& session) const override { return base_point(session, centre_); }
    brivok_doc::ArrayKind kind(Vec2 base) const override { return polar(centre_, base); }

    Prompt own_prompt() const override {
        const Accept N{.number = true, .text = true, .enter = true};
        const Accept PE{.point = true, .enter = true};
        switch (stage_) {
            case PolarStage::Centre:
                return Prompt("Specify center point of array", PE).kw({"Base point", "Axis of rotation"});
            case PolarStage::FirstBase:
            // The default shown is always the centroid, even when a base point was picked before,
            // because Enter clears that point.
            case PolarStage::Base: return Prompt("Specify base point", PE).kw({"Key point"}).with_default("centroid");
            case PolarStage::Options:
                return Prompt("Select grip to edit array", PE)
                    .kw({"ASsociative", "Base point", "Items", "Angle between", "Fill angle", "ROWs", "Levels",
                         "ROTate items", "eXit"})
                    .with_default("eXit");
            case PolarStage::Rotate: return yes_no_prompt("Rotate arrayed items?", rotate_);
            case PolarStage::Items:
                return Prompt("Enter number of items in array", N).with_default(std::to_string(items_));
            case PolarStage::AngleBetween:
                // Shows the derived angle, which changes with the number of items.
                return Prompt("Specify the angle between items", N).with_default(fmt_number(between()));
            case PolarStage::FillAngle:
                return Prompt("Specify the angle to fill (+=ccw, -=cw)", N).with_default(fmt_number(fill_));
            default: return Prompt();
        }
    }

    StepResult own_input(Session& session, const Input& in) override {
        switch (stage_) {
            case PolarStage::Centre:
                if (in.is(Input::Kind::Point)) {
                    centre_ = in.where();
                    return to(PolarStage::Options);
                }
                if (in.is_keyword("Base point")) return to(PolarStage::FirstBase);
                // Base point was dealt with above, so what is left is the rotation axis. The stage
                // stays at Centre and the question is asked again.
                if (in.is(Input::Kind::Keyword)) {
                    session.echo("A rotation axis (3D) is not available yet; specify the center point.");
                    return Step::Continue;
                }
                // The centre has no default, so Enter ends up here as well.
                return std::unexpected(kit::message("Requires a point or an option keyword."));
            case PolarStage::FirstBase:
            case PolarStage::Base: {
                // The first base point is asked before the centre is known, so that path returns
                // to the centre question; the later one returns to the options.
                const PolarStage next = stage_ == PolarStage::FirstBase ? PolarStage::Centre : PolarStage::Options;
                if (in.is(Input::Kind::Point)) {
                    base_ = in.where();
                    return to(next);
                }
                if (in.is(Input::Kind::Keyword)) {
                    session.echo(msg::kNoKeyPoints);
                } else if (in.is(Input::Kind::Enter)) {
                    // Goes back to the base worked out from the objects, dropping any point picked
                    // earlier.
                    base_.reset();
                    return to(next);
                }
                return Step::Continue;
            }
            case PolarStage::Rotate: return take_yes_no(in, rotate_);
            case PolarStage::Items:
                // Here the rows and levels are the fixed part of the product, as this question
                // sets the count around the circle.
                return take_count(in, items_, max_count(session, sat_mul(rows_, levels_), handles_.size()),
                                  PolarStage::Options);
            case PolarStage::AngleBetween: {
                // Enter leaves fill_ exactly as it is, instead of sending the shown angle through
                // the conversion below.
                if (in.is(Input::Kind::Enter)) return to(PolarStage::Options);
                auto g = angle(in, between(), session.angle_settings());
                if (!g) return std::unexpected(g.error());
                if (!*g) return Step::Continue;
                // The answer is turned into a fill angle for the present number of items, and a
                // refused angle leaves fill_ unchanged. As only the fill is kept, changing the
                // items later changes the angle between them: a fill of 180 is 60 apart with 4
                // items and 36 with 6.
                auto fill = edit::fill_from_between(**g, items_);
                if (!fill) return std::unexpected(fill.error());
                fill_ = *fill;
                return to(PolarStage::Options);
            }
            case PolarStage::FillAngle: {
                auto g = angle(in, fill_, session.angle_settings());
                if (!g) return std::unexpected(g.error());
                if (!*g) return Step::Continue;
                // A number that reads well can still be refused as a fill, so it is stored only
                // after this check.
                auto fill = edit::fill_angle(**g);
                if (!fill) return std::unexpected(fill.error());
                fill_ = *fill;
                return to(PolarStage::Options);
            }
            default: return Step::Continue;
        }
    }

    // The angle between items the prompt shows.
    double between() const {
        // With fewer than two items there is no gap to divide by, so the whole fill is shown.
        if (items_ < 2) return fill_;
        // On a full circle the last gap leads back to the first item, so there are as many gaps as
        // items: 360 over 6 items is 60. A partial fill has one gap fewer: 180 over 4 items is
        // also 60. The sign of fill_ is kept, so clockwise fills show a negative angle.
        if (std::abs(std::abs(fill_) - 360.0) <= 1e-9) return fill_ / static_cast<double>(items_);
        return fill_ / static_cast<double>(items_ - 1);
    }

    Vec2 base_point(const Session& session, Vec2 fallback) const {
        // A picked base point comes first; otherwise first_centre works one out from the objects,
        // with the given point as its fallback.
        return base_ ? *base_ : first_centre(session, handles_, fallback);
    }

    brivok_doc::PolarArray polar(Vec2 centre, Vec2 base) const {
        // The centre is stored relative to the base: centre (10, 0) and base (4, 0) give (6, 0).
        // The values are filled in by position, so their order must follow the fields of
        // PolarArray.
        return {centre - base, clamp32(items_), fill_, rotate_, clamp32(rows_), row_sp_, row_elev_};
    }

    // Empty means the base is derived from the objects each time it is needed.
    std::optional<Vec2> base_;
    Vec2 centre_;
    std::uint64_t items_ = 6;
    // In degrees, with negative values running clockwise; together with 6 items the start is a
    // full circle at 60 degrees.
    double fill_ = 360.0;
    bool rotate_ = true;
};

// ARRAY: objects, then the type; the rest of the command is the chosen type's machine.
class ArrayM final : public Interactive {
public:
    // Stays ARRAY even after another machine has taken over.
    std::string name() const override { return "ARRAY"; }

    // Objects selected beforehand need no special case: with the phase done, prompt goes straight
    // to the type question.
    StepResult begin(Session& session) override {
        phase_.begin(session);
        return Step::Continue;
    }

    Prompt prompt(const Session& session) const override {
        if (handed_) return handed_->prompt(session);
        if (!phase_.done()) return phase_.prompt();
        return Prompt("Enter array type", Accept{.enter = true})
            .kw({"Rectangular", "PAth", "POlar"})
            .with_default("Rectangular");
    }

    StepResult input(Session& session, const Input& in) override {
        // Checked first, so once a machine has taken over, neither the selection nor the type
        // question can see input again.
        if (handed_) return handed_->input(session, in);
        if (!phase_.done()) {
            auto fed = phase_.feed(session, in);
            if (!fed) return std::unexpected(fed.error());
            if (fed->outcome == kit::SelectPhase::Outcome::Nothing) return Step::Done;
            // Covers both more selecting and a finished selection; the next prompt tells them
            // apart by asking the phase.
            return Step::Continue;
        }
        MachineResult next;
        if (in.is_keyword("POlar")) {
            next = polar_with(session, phase_.handles());
        } else if (in.is_keyword("PAth")) {
            next = path_with(session, phase_.handles());
        } else if (in.is_keyword("Rectangular") || in.is(Input::Kind::Enter)) {
            next = rect_with(session, phase_.handles());
        } else {
            return std::unexpected(kit::message(msg::kBadOption));
        }
        // handed_ is set only on success, so after a failure the type question is still open and
        // another type can be chosen.
        if (!next) return std::unexpected(next.error());
        // begin is not called on the new machine, because its objects were given to it when it was
        // made.
        handed_ = std::move(*next);
        return Step::Continue;
    }

    void preview(const Session& session, Vec2 cursor, std::vector<ent::EntityKind>& out) const override {
        // Before a type is chosen there is nothing to preview.
        if (handed_) handed_->preview(session, cursor, out);
    }

    StepResult escape(Session& session) override {
        // The chosen machine decides what escape does; before that the general behaviour applies.
        return handed_ ? handed_->escape(session) : Interactive::escape(session);
    }

private:
    kit::SelectPhase phase_;
    std::unique_ptr<Interactive> handed_;
};

}  // namespace

// Starts without objects, so begin and the selection phase have to supply them, unlike polar_with.
MachineResult polar_machine(Session&) { return std::make_unique<PolarM>(); }

MachineResult polar_with(Session& session, std::vector<Handle> handles) {
    return with_objects<PolarM>(session, std::move(handles));
}

MachineResult array_machine(Session&) { return std::make_unique<ArrayM>(); }

}  // namespace brivok_engine::cmd::array
