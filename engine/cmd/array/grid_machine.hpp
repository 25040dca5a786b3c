// What ARRAYRECT and ARRAYPOLAR share at the command line: choosing the objects, the option loop,
// the associative, row and level stages, the preview of the copies and building the array. Each
// machine's Stage enum names the shared stages alike.
#pragma once

#include <cmath>
#include <fmt/format.h>
#include <iterator>
#include <memory>
#include <span>
#include <utility>
#include <vector>

#include "doc/array_params.hpp"
#include "doc/entity/entity.hpp"
#include "engine/cmd/array/array.hpp"
#include "engine/cmd/array/machines.hpp"
#include "engine/cmd/array/msg.hpp"
#include "engine/cmd/kit/answers.hpp"
#include "engine/cmd/kit/select_phase.hpp"
#include "engine/session.hpp"

namespace brivok_engine::cmd::array {

// Runs the question loop of an array command as a base class, with the derived class filling in
// its own stages through virtual methods. Input first feeds the selection phase; ready then stores
// the objects and sets the defaults, and from there stage_ decides which prompt is shown and which
// reader gets the input. Stages not handled here fall through to own_prompt and own_input. The
// shared stages lead back, directly or through follow-up questions, to Options, where Enter or
// eXit runs finish. The take helpers change a value and the stage together, so a refused input
// leaves both alone.
template <class Stage>
class GridM : public Interactive {
public:
    // When the phase is already done after its own begin, the selection prompt is skipped and
    // ready runs at once.
    StepResult begin(Session& session) override {
        phase_.begin(session);
        if (!phase_.done()) return Step::Continue;
        return ready(session, phase_.handles());
    }

    Prompt prompt(const Session&) const override {
        if (!chosen_) return phase_.prompt();
        const Accept N{.number = true, .text = true, .enter = true};
        const Accept PN{.point = true, .number = true, .text = true, .enter = true};
        // Gives the prompt the same point that take_distance and take_total measure from, so the
        // two must stay in step.
        auto from_here = [&](Prompt p) {
            p.base = from();
            return p;
        };
        switch (stage_) {
            case Stage::Associative: return yes_no_prompt("Create associative array", assoc_);
            case Stage::Rows: return Prompt("Enter the number of rows", N).with_default(std::to_string(rows_));
            case Stage::RowSpacing:
                return from_here(
                    Prompt("Specify the distance between rows", PN).kw({"Total"}).with_default(fmt_number(row_sp_)));
            case Stage::RowTotal:
                // The default is the span over the gaps, not over the rows: 4 rows at a spacing of
                // 3 show 9.
                return from_here(Prompt("Specify the distance between the first and last row", PN)
                                     .with_default(fmt_number(static_cast<double>(rows_ - 1) * row_sp_)));
            case Stage::RowElevation:
                return Prompt("Specify the incrementing elevation between rows", N).with_default(fmt_number(row_elev_));
            case Stage::Levels: return Prompt("Enter the number of levels", N).with_default(std::to_string(levels_));
            case Stage::LevelSpacing:
                return from_here(Prompt("Specify the distance between levels", PN)
                                     .kw({"Total"})
                                     .with_default(fmt_number(level_sp_)));
            case Stage::LevelTotal:
                return from_here(Prompt("Specify the distance between the first and last level", PN)
                                     .with_default(fmt_number(static_cast<double>(levels_ - 1) * level_sp_)));
            default: return own_prompt();
        }
    }

    StepResult input(Session& session, const Input& in) override {
        if (!chosen_) {
            auto fed = phase_.feed(session, in);
            if (!fed) return std::unexpected(fed.error());
            if (fed->outcome == kit::SelectPhase::Outcome::Nothing) return Step::Done;
            if (fed->outcome == kit::SelectPhase::Outcome::Selecting) return Step::Continue;
            return ready(session, phase_.handles());
        }
        // The number of objects goes into the limits below because each copy repeats all of them.
        const std::uint64_t n = handles_.size();
        switch (stage_) {
            case Stage::Options: return options(session, in);
            case Stage::Associative: return take_yes_no(in, assoc_);
            case Stage::Rows:
                // The limit for one count depends on the product of the other two: with 6 items
                // and 2 levels, max_count gets 12 for the rows.
                return take_count(in, rows_, max_count(session, sat_mul(across(), levels_), n), Stage::RowSpacing);
            case Stage::Levels:
                return take_count(in, levels_, max_count(session, sat_mul(across(), rows_), n), Stage::LevelSpacing);
            case Stage::RowSpacing:
                // Tested before the distance is read; it only switches the stage, and the total
                // itself comes with the next input. The word must match the one offered in prompt.
                if (in.is_keyword("Total")) return to(Stage::RowTotal);
                return take_distance(in, row_sp_, Stage::RowElevation);
            case Stage::RowTotal: return take_total(in, rows_, row_sp_, Stage::RowElevation);
            case Stage::RowElevation: {
                // Done by hand instead of through take, because the notice below depends on the
                // value just stored.
                auto v = elevation(in, row_elev_);
                if (!v) return std::unexpected(v.error());
                if (!*v) return Step::Continue;
                row_elev_ = **v;
                // Enter keeps the old elevation without a notice; a typed one is announced when it
                // is not practically zero and the array is plain.
                if (in.is(Input::Kind::Text) && std::abs(row_elev_) > 1e-12 && !assoc_) session.echo(msg::kRowElevPlain);
                return to(Stage::Options);
            }
            case Stage::LevelSpacing: {
                if (in.is_keyword("Total")) return to(Stage::LevelTotal);
                auto r = take_distance(in, level_sp_, Stage::Options);
                // An input that was not for the reader also returns without an error, so the stage
                // is tested too: it has reached Options only if a spacing was accepted or kept.
                if (r && stage_ == Stage::Options && !assoc_ && levels_ >= 2) session.echo(msg::kLevelsPlain);
                return r;
            }
            case Stage::LevelTotal: return take_total(in, levels_, level_sp_, Stage::Options);
            default: return own_input(session, in);
        }
    }

    // Takes the chosen objects and sets the defaults from their size.
    StepResult ready(Session& session, std::vector<Handle> handles) {
        // Checked before anything is stored, so a failure leaves the machine still unchosen.
        if (!session.has_document()) return std::unexpected(EngineError::no_document());
        handles_ = std::move(handles);
        chosen_ = true;
        assoc_ = associativity(session);
        // The derived class also sets its first stage here, so this has to run before the next
        // prompt.
        defaults(objects_box(session, handles_));
        session.echo(fmt::format("Type = {}  Associative = {}", type(), assoc_ ? "Yes" : "No"));
        return Step::Continue;
    }

protected:
    using Options = std::span<const std::pair<const char*, Stage>>;

    // The count along a row: columns or items.
    virtual std::uint64_t across() const = 0;
    // Where spacings are measured from.
    virtual Vec2 from() const = 0;
    virtual const char* type() const = 0;
    // Pairs each option keyword with the stage it opens. The result is a view, so the table behind
    // it must outlive the call.
    virtual Options option_stages() const = 0;
    virtual void defaults(const brivok_geom::Bounds2& box) = 0;
    // The array's base point and its kind about it, as built.
    virtual Vec2 array_base(const Session& session) const = 0;
    // Must get the same base that array_base returned, or the array would be described about one
    // point and built about another.
    virtual brivok_doc::ArrayKind kind(Vec2 base) const = 0;
    virtual Prompt own_prompt() const = 0;
    virtual StepResult own_input(Session& session, const Input& in) = 0;

    static Prompt yes_no_prompt(const char* text, bool current) {
        return Prompt(text, Accept{.enter = true}).kw({"Yes", "No"}).with_default(current ? "Yes" : "No");
    }

    // A plain array is made on one level whatever was entered. levels_ keeps its value, so turning
    // associativity back on brings the levels back.
    std::uint64_t effective_levels() const { return assoc_ ? levels_ : 1; }

    // Used by both the preview and finish, so what is shown and what is built come from the same
    // settings.
    brivok_doc::ArrayParams params(brivok_doc::ArrayKind k) const {
        brivok_doc::ArrayParams p;
        p.source.push_back('*');  // named by create
        p.kind = std::move(k);
        p.levels = clamp32(effective_levels());
        p.levelSpacing = level_sp_;
        return p;
    }

    // The copies the array would make about the base, as preview shapes.
    void add_copies(const Session& session, Vec2 base, brivok_doc::ArrayKind k,
                    std::vector<brivok_doc::entity::EntityKind>& out) const {
        // If the parameters give no items, out is left as it was; otherwise the copies are
        // appended to what it already holds.
        const auto items = params(std::move(k)).items();
        if (!items) return;
        const auto mats = item_mats(*items, base);
        auto copies = preview_copies(session, handles_, mats);
        out.insert(out.end(), std::make_move_iterator(copies.begin()), std::make_move_iterator(copies.end()));
    }

    StepResult to(Stage s) {
        stage_ = s;
        return Step::Continue;
    }

    // Handles the three results of a reader: an error is passed on, an empty result keeps the
    // stage so the same question is asked again, and a value is stored before moving to the next
    // stage.
    template <class T>
    StepResult take(const Read<T>& read, T& value, Stage next) {
        if (!read) return std::unexpected(read.error());
        if (!*read) return Step::Continue;
        value = **read;
        return to(next);
    }

    StepResult take_count(const Input& in, std::uint64_t& value, std::uint64_t maximum, Stage next) {
        return take(count(in, value, maximum), value, next);
    }
    StepResult take_distance(const Input& in, double& value, Stage next) {
        return take(distance(in, from(), value), value, next);
    }
    // Stores the spacing, not the total: a total of 12 over 4 rows gives 4. Changing the row count
    // later therefore keeps the spacing and changes the span.
    StepResult take_total(const Input& in, std::uint64_t n, double& spacing, Stage next) {
        return take(total(in, from(), n, spacing), spacing, next);
    }
    // yes_no has no error of its own; an empty result means the answer was not understood and
    // becomes the message here.
    StepResult take_yes_no(const Input& in, bool& flag) {
        auto a = yes_no(in, flag);
        if (!a) return std::unexpected(kit::message(msg::kYesNo));
        flag = *a;
        return to(Stage::Options);
    }

    kit::SelectPhase phase_;
    // False while input still belongs to phase_; ready sets it, and nothing here clears it again.
    bool chosen_ = false;
    std::vector<Handle> handles_;
    std::uint64_t rows_ = 1, levels_ = 1;
    // Starting spacings, which defaults may replace with ones that suit the size of the objects.
    double row_sp_ = 1.0, row_elev_ = 0.0, level_sp_ = 1.0;
    bool assoc_ = true;
    Stage stage_{};

private:
    StepResult options(Session& session, const Input& in) {
        if (in.is(Input::Kind::Enter) || in.is_keyword("eXit")) return finish(session);
        // A point picked here would mean a grip edit, so it gets its own message instead of the
        // general one for a bad option.
        if (in.is(Input::Kind::Point)) return std::unexpected(kit::message(msg::kNoGrips));
        for (const auto& [kw, next] : option_stages()) {
            if (in.is_keyword(kw)) return to(next);
        }
        return std::unexpected(kit::message(msg::kBadOption));
    }

    StepResult finish(Session& session) {
        // Checks the whole size once more, since the counts were limited one at a time and
        // associativity may have changed since. It uses the levels that will really be made.
        if (auto e = check_size(session, sat_mul(sat_mul(across(), rows_), effective_levels()), handles_.size())) {
            return std::unexpected(*e);
        }
        if (!assoc_ && levels_ >= 2) session.echo(msg::kLevelsPlain);
        // One base serves both the array's kind and create, which keeps the two consistent.
        const Vec2 base = array_base(session);
        auto r = create(session, handles_, base, params(kind(base)), assoc_);
        if (!r) return std::unexpected(r.error());
        // Reached only after create succeeded, so a failed build leaves the selection in place.
        session.set_selection({});
        return Step::Done;
    }
};

// The machine with its objects already chosen (ARRAY hands over).
template <class M>
MachineResult with_objects(Session& session, std::vector<Handle> handles) {
    // ready takes the place of begin: it marks the objects as chosen, so the selection phase is
    // not consulted. If it fails, the machine is dropped and the error returned.
    auto m = std::make_unique<M>();
    auto r = m->ready(session, std::move(handles));
    if (!r) return std::unexpected(r.error());
    return m;
}

}  // namespace brivok_engine::cmd::array
