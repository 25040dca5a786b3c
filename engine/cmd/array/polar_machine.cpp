// ARRAYPOLAR at the command line: objects, the centre (or first a base point), then an option loop
// over items, angles, rows, levels, the base point and associativity, with a preview of the
// copies; Enter builds the array.
#include <cmath>
#include <fmt/format.h>
#include <limits>
#include <memory>

#include "doc/array_params.hpp"
#include "doc/entity/entity.hpp"
#include "doc/json.hpp"
#include "engine/cmd/array/array.hpp"
#include "engine/cmd/array/edit/angles.hpp"
#include "engine/cmd/array/machines.hpp"
#include "engine/cmd/array/msg.hpp"
#include "engine/cmd/kit/answers.hpp"
#include "engine/cmd/kit/select_phase.hpp"
#include "engine/session.hpp"

namespace brivok_engine::cmd::array {

namespace {

namespace ent = brivok_doc::entity;

enum class Stage : std::uint8_t {
    Centre, FirstBase, Options, Associative, Base, Items, AngleBetween, FillAngle, Rotate, Rows, RowSpacing,
    RowTotal, RowElevation, Levels, LevelSpacing, LevelTotal,
};

class PolarM final : public Interactive {
public:
    std::string name() const override { return "ARRAYPOLAR"; }

    StepResult begin(Session& session) override {
        phase_.begin(session);
        if (!phase_.done()) return Step::Continue;
        return ready(session, phase_.handles());
    }

    Prompt prompt(const Session&) const override {
        if (!chosen_) return phase_.prompt();
        const Accept N{.number = true, .text = true, .enter = true};
        const Accept PN{.point = true, .number = true, .text = true, .enter = true};
        const Accept PE{.point = true, .enter = true};
        auto cnt = [](std::uint64_t v) { return std::to_string(v); };
        auto from_centre = [&](Prompt p) {
            p.base = centre_;
            return p;
        };
        switch (stage_) {
            case Stage::Centre:
                return Prompt("Specify center point of array", PE).kw({"Base point", "Axis of rotation"});
            case Stage::FirstBase:
            case Stage::Base: return Prompt("Specify base point", PE).kw({"Key point"}).with_default("centroid");
            case Stage::Options:
                return Prompt("Select grip to edit array", PE)
                    .kw({"ASsociative", "Base point", "Items", "Angle between", "Fill angle", "ROWs", "Levels",
                         "ROTate items", "eXit"})
                    .with_default("eXit");
            case Stage::Associative:
                return Prompt("Create associative array", Accept{.enter = true})
                    .kw({"Yes", "No"})
                    .with_default(assoc_ ? "Yes" : "No");
            case Stage::Rotate:
                return Prompt("Rotate arrayed items?", Accept{.enter = true})
                    .kw({"Yes", "No"})
                    .with_default(rotate_ ? "Yes" : "No");
            case Stage::Items: return Prompt("Enter number of items in array", N).with_default(cnt(items_));
            case Stage::AngleBetween:
                return Prompt("Specify the angle between items", N).with_default(fmt_number(between()));
            case Stage::FillAngle:
                return Prompt("Specify the angle to fill (+=ccw, -=cw)", N).with_default(fmt_number(fill_));
            case Stage::Rows: return Prompt("Enter the number of rows", N).with_default(cnt(rows_));
            case Stage::RowSpacing:
                return from_centre(
                    Prompt("Specify the distance between rows", PN).kw({"Total"}).with_default(fmt_number(row_sp_)));
            case Stage::RowTotal:
                return from_centre(Prompt("Specify the distance between the first and last row", PN)
                                       .with_default(fmt_number(static_cast<double>(rows_ - 1) * row_sp_)));
            case Stage::RowElevation:
                return Prompt("Specify the incrementing elevation between rows", N).with_default(fmt_number(row_elev_));
            case Stage::Levels: return Prompt("Enter the number of levels", N).with_default(cnt(levels_));
            case Stage::LevelSpacing:
                return from_centre(Prompt("Specify the distance between levels", PN)
                                       .kw({"Total"})
                                       .with_default(fmt_number(level_sp_)));
            case Stage::LevelTotal:
                return from_centre(Prompt("Specify the distance between the first and last level", PN)
                                       .with_default(fmt_number(static_cast<double>(levels_ - 1) * level_sp_)));
        }
        return Prompt();
    }

    StepResult input(Session& session, const Input& in) override {
        if (!chosen_) {
            auto fed = phase_.feed(session, in);
            if (!fed) return std::unexpected(fed.error());
            if (fed->outcome == kit::SelectPhase::Outcome::Nothing) return Step::Done;
            if (fed->outcome == kit::SelectPhase::Outcome::Selecting) return Step::Continue;
            return ready(session, phase_.handles());
        }
        const std::uint64_t n = handles_.size();
        switch (stage_) {
            case Stage::Centre:
                if (in.is(Input::Kind::Point)) {
                    centre_ = in.where();
                    return to(Stage::Options);
                }
                if (in.is_keyword("Base point")) return to(Stage::FirstBase);
                if (in.is(Input::Kind::Keyword)) {
                    session.echo("A rotation axis (3D) is not available yet; specify the center point.");
                    return Step::Continue;
                }
                return std::unexpected(kit::message("Requires a point or an option keyword."));
            case Stage::FirstBase:
            case Stage::Base: {
                const Stage next = stage_ == Stage::FirstBase ? Stage::Centre : Stage::Options;
                if (in.is(Input::Kind::Point)) {
                    base_ = in.where();
                    return to(next);
                }
                if (in.is(Input::Kind::Keyword)) {
                    session.echo(msg::kNoKeyPoints);
                } else if (in.is(Input::Kind::Enter)) {
                    base_.reset();
                    return to(next);
                }
                return Step::Continue;
            }
            case Stage::Options: return options(session, in);
            case Stage::Associative:
            case Stage::Rotate: {
                bool& flag = stage_ == Stage::Associative ? assoc_ : rotate_;
                auto a = yes_no(in, flag);
                if (!a) return std::unexpected(kit::message(msg::kYesNo));
                flag = *a;
                return to(Stage::Options);
            }
            case Stage::Items:
                return take_count(in, items_, max_count(session, sat_mul(rows_, levels_), n), Stage::Options);
            case Stage::Rows:
                return take_count(in, rows_, max_count(session, sat_mul(items_, levels_), n), Stage::RowSpacing);
            case Stage::Levels:
                return take_count(in, levels_, max_count(session, sat_mul(items_, rows_), n), Stage::LevelSpacing);
            case Stage::AngleBetween: {
                if (in.is(Input::Kind::Enter)) return to(Stage::Options);
                auto g = angle(in, between(), session.angle_settings());
                if (!g) return std::unexpected(g.error());
                if (!*g) return Step::Continue;
                auto fill = edit::fill_from_between(**g, items_);
                if (!fill) return std::unexpected(fill.error());
                fill_ = *fill;
                return to(Stage::Options);
            }
            case Stage::FillAngle: {
                auto g = angle(in, fill_, session.angle_settings());
                if (!g) return std::unexpected(g.error());
                if (!*g) return Step::Continue;
                auto fill = edit::fill_angle(**g);
                if (!fill) return std::unexpected(fill.error());
                fill_ = *fill;
                return to(Stage::Options);
            }
            case Stage::RowSpacing:
                if (in.is_keyword("Total")) return to(Stage::RowTotal);
                return take(distance(in, centre_, row_sp_), row_sp_, Stage::RowElevation);
            case Stage::RowTotal: return take(total(in, centre_, rows_, row_sp_), row_sp_, Stage::RowElevation);
            case Stage::RowElevation: {
                auto v = elevation(in, row_elev_);
                if (!v) return std::unexpected(v.error());
                if (!*v) return Step::Continue;
                row_elev_ = **v;
                if (in.is(Input::Kind::Text) && std::abs(row_elev_) > 1e-12 && !assoc_) session.echo(msg::kRowElevPlain);
                return to(Stage::Options);
            }
            case Stage::LevelSpacing: {
                if (in.is_keyword("Total")) return to(Stage::LevelTotal);
                auto r = take(distance(in, centre_, level_sp_), level_sp_, Stage::Options);
                if (r && stage_ == Stage::Options && !assoc_ && levels_ >= 2) session.echo(msg::kLevelsPlain);
                return r;
            }
            case Stage::LevelTotal: return take(total(in, centre_, levels_, level_sp_), level_sp_, Stage::Options);
        }
        return Step::Continue;
    }

    void preview(const Session& session, Vec2 cursor, std::vector<ent::EntityKind>& out) const override {
        if (!chosen_) return;
        const Vec2 centre = stage_ == Stage::Centre || stage_ == Stage::FirstBase ? cursor : centre_;
        const Vec2 base = base_point(session, centre);
        const auto items = record(centre, base).items();
        if (!items) return;
        const auto mats = item_mats(*items, base);
        auto copies = preview_copies(session, handles_, mats);
        out.insert(out.end(), std::make_move_iterator(copies.begin()), std::make_move_iterator(copies.end()));
    }

    StepResult ready(Session& session, std::vector<Handle> handles) {
        if (!session.has_document()) return std::unexpected(EngineError::no_document());
        handles_ = std::move(handles);
        chosen_ = true;
        stage_ = Stage::Centre;
        assoc_ = associativity(session);
        const auto box = objects_box(session, handles_);
        if (!box.is_empty()) {
            const double size = std::max(box.max.x - box.min.x, box.max.y - box.min.y);
            if (std::isfinite(size) && size > 1e-9) row_sp_ = level_sp_ = 1.5 * size;
        }
        session.echo(fmt::format("Type = Polar  Associative = {}", assoc_ ? "Yes" : "No"));
        return Step::Continue;
    }

private:
    // The angle between items the prompt shows.
    double between() const {
        if (items_ < 2) return fill_;
        if (std::abs(std::abs(fill_) - 360.0) <= 1e-9) return fill_ / static_cast<double>(items_);
        return fill_ / static_cast<double>(items_ - 1);
    }

    Vec2 base_point(const Session& session, Vec2 fallback) const {
        return base_ ? *base_ : first_centre(session, handles_, fallback);
    }

    std::uint64_t effective_levels() const { return assoc_ ? levels_ : 1; }

    brivok_doc::ArrayParams record(Vec2 centre, Vec2 base) const {
        auto c32 = [](std::uint64_t v) {
            return static_cast<std::uint32_t>(std::min<std::uint64_t>(v, std::numeric_limits<std::uint32_t>::max()));
        };
        brivok_doc::ArrayParams p;
        p.source.push_back('*');  // named by create
        p.kind = brivok_doc::PolarArray{centre - base, c32(items_), fill_, rotate_, c32(rows_), row_sp_, row_elev_};
        p.levels = c32(effective_levels());
        p.levelSpacing = level_sp_;
        return p;
    }

    StepResult options(Session& session, const Input& in) {
        if (in.is(Input::Kind::Enter) || in.is_keyword("eXit")) return finish(session);
        if (in.is(Input::Kind::Point)) return std::unexpected(kit::message(msg::kNoGrips));
        static constexpr std::pair<const char*, Stage> kNext[] = {
            {"ASsociative", Stage::Associative}, {"Base point", Stage::Base},       {"Items", Stage::Items},
            {"Angle between", Stage::AngleBetween}, {"Fill angle", Stage::FillAngle}, {"ROWs", Stage::Rows},
            {"Levels", Stage::Levels},           {"ROTate items", Stage::Rotate},
        };
        for (const auto& [kw, next] : kNext) {
            if (in.is_keyword(kw)) return to(next);
        }
        return std::unexpected(kit::message(msg::kBadOption));
    }

    StepResult finish(Session& session) {
        if (auto e = check_size(session, sat_mul(sat_mul(items_, rows_), effective_levels()), handles_.size())) {
            return std::unexpected(*e);
        }
        if (!assoc_ && levels_ >= 2) session.echo(msg::kLevelsPlain);
        const Vec2 base = base_point(session, centre_);
        auto r = create(session, handles_, base, record(centre_, base), assoc_);
        if (!r) return std::unexpected(r.error());
        session.set_selection({});
        return Step::Done;
    }

    StepResult to(Stage s) {
        stage_ = s;
        return Step::Continue;
    }

    StepResult take_count(const Input& in, std::uint64_t& value, std::uint64_t maximum, Stage next) {
        return take(count(in, value, maximum), value, next);
    }

    template <class T>
    StepResult take(const Read<T>& read, T& value, Stage next) {
        if (!read) return std::unexpected(read.error());
        if (!*read) return Step::Continue;
        value = **read;
        return to(next);
    }

    kit::SelectPhase phase_;
    bool chosen_ = false;
    std::vector<Handle> handles_;
    std::optional<Vec2> base_;
    Vec2 centre_;
    std::uint64_t items_ = 6, rows_ = 1, levels_ = 1;
    double fill_ = 360.0, row_sp_ = 1.0, row_elev_ = 0.0, level_sp_ = 1.0;
    bool assoc_ = true, rotate_ = true;
    Stage stage_ = Stage::Centre;
};

// ARRAY: objects, then the type; the rest of the command is the chosen type's machine.
class ArrayM final : public Interactive {
public:
    std::string name() const override { return "ARRAY"; }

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
        if (handed_) return handed_->input(session, in);
        if (!phase_.done()) {
            auto fed = phase_.feed(session, in);
            if (!fed) return std::unexpected(fed.error());
            if (fed->outcome == kit::SelectPhase::Outcome::Nothing) return Step::Done;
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
        if (!next) return std::unexpected(next.error());
        handed_ = std::move(*next);
        return Step::Continue;
    }

    void preview(const Session& session, Vec2 cursor, std::vector<ent::EntityKind>& out) const override {
        if (handed_) handed_->preview(session, cursor, out);
    }

    StepResult escape(Session& session) override {
        return handed_ ? handed_->escape(session) : Interactive::escape(session);
    }

private:
    kit::SelectPhase phase_;
    std::unique_ptr<Interactive> handed_;
};

}  // namespace

MachineResult polar_machine(Session&) { return std::make_unique<PolarM>(); }

MachineResult polar_with(Session& session, std::vector<Handle> handles) {
    auto m = std::make_unique<PolarM>();
    auto r = m->ready(session, std::move(handles));
    if (!r) return std::unexpected(r.error());
    return m;
}

MachineResult array_machine(Session&) { return std::make_unique<ArrayM>(); }

}  // namespace brivok_engine::cmd::array
