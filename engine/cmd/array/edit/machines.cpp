// ARRAYEDIT and ARRAYCLOSE at the command line: an option loop that applies each accepted value
// to the array at once, and the question whether an open source edit is saved.
#include <cmath>
#include <limits>
#include <memory>

#include "doc/drawing.hpp"
#include "doc/entity/entity.hpp"
#include "doc/extents.hpp"
#include "doc/tables/block.hpp"
#include "engine/cmd/array/array.hpp"
#include "engine/cmd/array/edit/angles.hpp"
#include "engine/cmd/array/edit/edit.hpp"
#include "engine/cmd/array/edit/msg.hpp"
#include "engine/cmd/array/machines.hpp"
#include "engine/cmd/array/msg.hpp"
#include "engine/cmd/kit/answers.hpp"
#include "engine/cmd/kit/locks.hpp"
#include "engine/cmd/kit/select_phase.hpp"
#include "engine/session.hpp"
#include "engine/units.hpp"

namespace brivok_engine::cmd::array::edit {

namespace {

namespace ent = brivok_doc::entity;
using brivok_doc::ArrayParams;
using brivok_doc::PolarArray;
using brivok_doc::RectArray;
using brivok_geom::Mat3;

constexpr const char* kNoArray = "No array selected.";
constexpr const char* kNoItem = "No array item there; select an item of the array.";
constexpr const char* kNoReplacement = "No replacement objects.";

// The question waiting for an answer. Both prompt() and input() switch on it, so a new value needs
// a case in each. Options is the hub that finished edits return to.
enum class Stage : std::uint8_t {
    SelectArray, Options, Base, Cols, ColSpacing, ColTotal, Rows, RowSpacing, RowTotal, RowElevation, Levels,
    LevelSpacing, LevelTotal, Items, AngleBetween, FillAngle, Rotate, ReplObjects, ReplBase, ReplItem, SourceItem,
};

// The values the prompts show, from the array's parameters (1 and 0 when they can't be read).
struct Shown {
    bool polar = false;
    // For a polar array `cols` holds the number of items, so the Items question and the limits for
    // rows and levels read it as well.
    std::uint64_t cols = 1, rows = 1, levels = 1;
    double col_sp = 0, row_sp = 0, level_sp = 0, row_elev = 0, fill = 360;
    bool rotate = true;

    // The rectangular branch returns early. What follows uses std::get, which throws on another
    // alternative, so it relies on a kind that isn't rectangular being polar.
    explicit Shown(const std::optional<ArrayParams>& p) {
        if (!p) return;
        levels = p->levels;
        level_sp = p->levelSpacing;
        if (const auto* r = std::get_if<RectArray>(&p->kind)) {
            cols = r->cols;
            rows = r->rows;
            col_sp = r->colSpacing;
            row_sp = r->rowSpacing;
            row_elev = r->rowElevation;
            return;
        }
        const auto& q = std::get<PolarArray>(p->kind);
        polar = true;
        cols = q.items;
        rows = q.rows;
        row_sp = q.rowSpacing;
        row_elev = q.rowElevation;
        fill = q.fill;
        rotate = q.rotate;
    }
    // The angle from one item to the next. A full circle has as many gaps as items, since the last
    // meets the first: 360 over 6 items is 60. An open arc has one fewer: 90 over 4 items is 30.
    // With fewer than two items there is no gap, and the fill angle itself is shown.
    double between() const {
        if (!polar) return 0.0;
        if (cols < 2) return fill;
        if (std::abs(std::abs(fill) - 360.0) <= 1e-9) return fill / static_cast<double>(cols);
        return fill / static_cast<double>(cols - 1);
    }
};

// The number of spacings between the first and last of n rows, columns or levels: 5 gives 4, while
// 1 and 0 give 0. Zero is tested first because n - 1 would wrap round to a huge unsigned value.
double gaps(std::uint64_t n) { return n == 0 ? 0.0 : static_cast<double>(n - 1); }

// Keeps only the array's handle and the replacement being prepared, not the parameters. These are
// read from the drawing again for each prompt and each input, and an accepted value goes through
// apply(), which rebuilds the array before the next question. Leaving the command therefore has
// nothing left to write.
class EditM final : public Interactive {
public:
    std::string name() const override { return "ARRAYEDIT"; }

    StepResult begin(Session& session) override {
        if (auto e = refuse_while_editing(session)) return std::unexpected(*e);
        const auto& sel = session.selection();
        // Only a selection of exactly one array skips the first question. Anything else is no
        // error: the step stays at SelectArray and the user is asked.
        if (sel.size() == 1 && params(session, sel.front())) {
            // An array on a locked layer is not edited, as from parameters.
            if (auto ok = kit::refuse_locked(session, sel.front()); !ok) return std::unexpected(ok.error());
            array_ = sel.front();
            step_ = Stage::Options;
        }
        return Step::Continue;
    }

    Prompt prompt(const Session& session) const override {
        // Read afresh on each call, so the defaults reflect the edits already made. Before an
        // array is chosen, Shown keeps its initial values, and SelectArray uses none of them but
        // the polar flag's absence.
        const Shown v(array_ ? params(session, *array_) : std::nullopt);
        const Accept N{.number = true, .text = true, .enter = true};
        const Accept PN{.point = true, .number = true, .text = true, .enter = true};
        const Accept PE{.point = true, .enter = true};
        auto num = [](double d) { return fmt_number(d); };
        auto cnt = [](std::uint64_t n) { return std::to_string(n); };
        switch (step_) {
            case Stage::SelectArray: return Prompt("Select array", Accept{.point = true, .select = true, .enter = true});
            case Stage::Options:
                // The option list depends on the kind of array: Columns is offered for a
                // rectangular one, Items and the angle options for a polar one. The texts must
                // match the keywords tested in options() exactly.
                return Prompt("Enter an option", Accept{.enter = true})
                    .kw(v.polar ? std::vector<std::string>{"Source", "REPlace", "Base point", "Items", "Angle between",
                                                           "Fill angle", "Rows", "Levels", "ROTate items", "RESet", "eXit"}
                                : std::vector<std::string>{"Source", "REPlace", "Base point", "Rows", "Columns", "Levels",
                                                           "RESet", "eXit"})
                    .with_default("eXit");
            case Stage::Base: return Prompt("Specify base point", PE).kw({"Key point"}).with_default("centroid");
            case Stage::Cols: return Prompt("Enter the number of columns", N).with_default(cnt(v.cols));
            case Stage::ColSpacing:
                return Prompt("Specify the distance between columns", PN).kw({"Total"}).with_default(num(v.col_sp));
            case Stage::ColTotal:
                // The total is derived, not stored: 4 columns spaced 10 apart show 10 * 3 = 30.
                // take_spacing() is given the same product and gap count, so the default and the
                // answer agree.
                return Prompt("Specify the distance between the first and last column", PN)
                    .with_default(num(v.col_sp * gaps(v.cols)));
            case Stage::Rows: return Prompt("Enter the number of rows", N).with_default(cnt(v.rows));
            case Stage::RowSpacing:
                return Prompt("Specify the distance between rows", PN).kw({"Total"}).with_default(num(v.row_sp));
            case Stage::RowTotal:
                return Prompt("Specify the distance between the first and last row", PN)
                    .with_default(num(v.row_sp * gaps(v.rows)));
            case Stage::RowElevation:
                return Prompt("Specify the incrementing elevation between rows", N).with_default(num(v.row_elev));
            case Stage::Levels: return Prompt("Enter the number of levels", N).with_default(cnt(v.levels));
            case Stage::LevelSpacing:
                return Prompt("Specify the distance between levels", PN).kw({"Total"}).with_default(num(v.level_sp));
            case Stage::LevelTotal:
                return Prompt("Specify the distance between the first and last level", PN)
                    .with_default(num(v.level_sp * gaps(v.levels)));
            case Stage::Items: return Prompt("Enter number of items in array", N).with_default(cnt(v.cols));
            case Stage::AngleBetween: return Prompt("Specify the angle between items", N).with_default(num(v.between()));
            case Stage::FillAngle: return Prompt("Specify the angle to fill (+=ccw, -=cw)", N).with_default(num(v.fill));
            case Stage::Rotate:
                return Prompt("Rotate arrayed items?", Accept{.enter = true})
                    .kw({"Yes", "No"})
                    .with_default(v.rotate ? "Yes" : "No");
            // The selection phase supplies the prompt and the inputs it accepts; only the wording
            // is replaced.
            case Stage::ReplObjects: {
                Prompt p = phase_.prompt();
                p.text = "Select replacement objects";
                return p;
            }
            case Stage::ReplBase:
                return Prompt("Select base point of replacement objects", PE).kw({"Key point"}).with_default("centroid");
            case Stage::ReplItem: return Prompt("Select an item in array to replace", PE).kw({"Source objects"});
            case Stage::SourceItem: return Prompt("Select item in array", PE);
        }
        return Prompt();
    }

    StepResult input(Session& session, const Input& in) override {
        // These two stages come before the handle check: SelectArray is what sets `array_`, and
        // ReplObjects passes its input, Enter included, to the selection phase. The later stages
        // use `*array_` and rely on the check below.
        if (step_ == Stage::SelectArray) return select_array(session, in);
        if (step_ == Stage::ReplObjects) return replacement_objects(session, in);
        if (!array_) return std::unexpected(kit::message(kNoArray));
        // Taken from the drawing as prompt() does, so an Enter here stands for the same values the
        // prompt showed.
        const Shown v(params(session, *array_));
        switch (step_) {
            case Stage::SelectArray:
            case Stage::ReplObjects: break;
            case Stage::Options: return options(session, in);
            case Stage::Base: return base_point(session, in);
            case Stage::Cols:
            case Stage::Items:
                // The limit for one count depends on the product of the other two: 3 rows and 2
                // levels make 6 items per column. sat_mul keeps a huge product from wrapping round
                // to a small one, which would let too many items through. Columns go on to ask for
                // their spacing; polar items return to the options.
                return take_count(session, in, v.cols, sat_mul(v.rows, v.levels), step_ == Stage::Cols ? Stage::ColSpacing : Stage::Options,
                                  [](ArrayParams& p, std::uint32_t n) {
                                      // get_if gives null for the kind not held, so one setter
                                      // serves both kinds and only the matching one is written.
                                      if (auto* r = std::get_if<RectArray>(&p.kind)) r->cols = n;
                                      if (auto* q = std::get_if<PolarArray>(&p.kind)) q->items = n;
                                  });
            case Stage::Rows:
                return take_count(session, in, v.rows, sat_mul(v.levels, v.cols), Stage::RowSpacing,
                                  [](ArrayParams& p, std::uint32_t n) {
                                      if (auto* r = std::get_if<RectArray>(&p.kind)) r->rows = n;
                                      if (auto* q = std::get_if<PolarArray>(&p.kind)) q->rows = n;
                                  });
            case Stage::Levels:
                return take_count(session, in, v.levels, sat_mul(v.rows, v.cols), Stage::LevelSpacing,
                                  [](ArrayParams& p, std::uint32_t n) { p.levels = n; });
            case Stage::ColSpacing:
                if (in.is_keyword("Total")) return to(Stage::ColTotal);
                // An `over` of 1 means the distance is the spacing itself. The total stages pass
                // the number of gaps instead.
                return take_spacing(session, in, v.col_sp, 1.0, Stage::Options, col_spacing);
            case Stage::ColTotal: return take_spacing(session, in, v.col_sp * gaps(v.cols), gaps(v.cols), Stage::Options, col_spacing);
            case Stage::RowSpacing:
                if (in.is_keyword("Total")) return to(Stage::RowTotal);
                // Rows ask one question more than columns and levels: after the spacing comes the
                // elevation step between rows.
                return take_spacing(session, in, v.row_sp, 1.0, Stage::RowElevation, row_spacing);
            case Stage::RowTotal:
                return take_spacing(session, in, v.row_sp * gaps(v.rows), gaps(v.rows), Stage::RowElevation, row_spacing);
            case Stage::LevelSpacing:
                if (in.is_keyword("Total")) return to(Stage::LevelTotal);
                return take_spacing(session, in, v.level_sp, 1.0, Stage::Options, level_spacing);
            case Stage::LevelTotal:
                return take_spacing(session, in, v.level_sp * gaps(v.levels), gaps(v.levels), Stage::Options, level_spacing);
            case Stage::RowElevation: {
                if (in.is(Input::Kind::Enter)) return to(Stage::Options);
                auto e = elevation(in, v.row_elev);
                if (!e) return std::unexpected(e.error());
                // The readers have three results: an error, an empty value for input that is no
                // answer to this question, and a value. The empty one leaves the step as it is, so
                // the same question is asked again.
                if (!*e) return Step::Continue;
                const double value = **e;
                return apply(session, Stage::Options, [&](ArrayParams& p) -> std::optional<EngineError> {
                    if (auto* r = std::get_if<RectArray>(&p.kind)) r->rowElevation = value;
                    if (auto* q = std::get_if<PolarArray>(&p.kind)) q->rowElevation = value;
                    return std::nullopt;
                });
            }
            case Stage::AngleBetween:
            case Stage::FillAngle: {
                // Enter leaves without an edit, so the stored fill angle isn't passed through a
                // conversion and the array isn't rebuilt.
                if (in.is(Input::Kind::Enter)) return to(Stage::Options);
                const bool fill = step_ == Stage::FillAngle;
                auto g = angle(in, fill ? v.fill : v.between(), session.angle_settings());
                if (!g) return std::unexpected(g.error());
                if (!*g) return Step::Continue;
                const double value = **g;
                return apply(session, Stage::Options, [&](ArrayParams& p) -> std::optional<EngineError> {
                    auto* q = std::get_if<PolarArray>(&p.kind);
                    if (q == nullptr) return std::nullopt;
                    // Only the fill angle is stored, so an angle between items is converted with
                    // the item count of the parameters being edited. An error from either function
                    // ends apply() before the rebuild.
                    auto f = fill ? fill_angle(value) : fill_from_between(value, q->items);
                    if (!f) return f.error();
                    q->fill = *f;
                    return std::nullopt;
                });
            }
            case Stage::Rotate: {
                // The current setting is the answer for Enter, matching the default that prompt()
                // shows.
                auto a = yes_no(in, v.rotate);
                if (!a) return std::unexpected(kit::message(array::msg::kYesNo));
                return apply(session, Stage::Options, [&](ArrayParams& p) -> std::optional<EngineError> {
                    if (auto* q = std::get_if<PolarArray>(&p.kind)) q->rotate = *a;
                    return std::nullopt;
                });
            }
            case Stage::ReplBase: return replacement_base(session, in);
            case Stage::ReplItem: return replace_item(session, in);
            case Stage::SourceItem: {
                if (in.is(Input::Kind::Enter)) return to(Stage::Options);
                if (!in.is(Input::Kind::Point)) return Step::Continue;
                const auto item = pick_item(session, in.where());
                if (!item) return std::unexpected(kit::message(kNoItem));
                auto copies = open_source(session, *array_, *item);
                if (!copies) return std::unexpected(copies.error());
                // Opening the source ends this command, and the copies stay open in the drawing.
                // ARRAYCLOSE saves or discards them; until then begin() refuses another ARRAYEDIT.
                return Step::Done;
            }
        }
        return Step::Continue;
    }

private:
    // Turns every failure, from no drawing to a missing array block, into none. That makes it
    // usable as the test whether a handle is an array; callers that must report the reason use
    // array_of instead.
    static std::optional<ArrayParams> params(const Session& session, Handle h) {
        auto drawing = session.doc();
        if (!drawing) return std::nullopt;
        auto found = array_of(**drawing, h);
        if (!found) return std::nullopt;
        return std::move(found->params);
    }

    // A polar array has no column spacing and passes through unchanged.
    static void col_spacing(ArrayParams& p, double d) {
        if (auto* r = std::get_if<RectArray>(&p.kind)) r->colSpacing = d;
    }
    static void row_spacing(ArrayParams& p, double d) {
        if (auto* r = std::get_if<RectArray>(&p.kind)) r->rowSpacing = d;
        if (auto* q = std::get_if<PolarArray>(&p.kind)) q->rowSpacing = d;
    }
    static void level_spacing(ArrayParams& p, double d) { p.levelSpacing = d; }

    StepResult to(Stage s) {
        step_ = s;
        return Step::Continue;
    }

    // One edit of the array's parameters, rebuilt at once; the next step on success.
    template <class F>
    StepResult apply(Session& session, Stage next, F&& edit) {
        // The drawing is taken once, before the edit, and the same one is handed to
        // refuse_non_finite after the rebuild. Taking it again in between would hand over the
        // edited drawing instead of the one before.
        auto drawing = session.doc();
        if (!drawing) return std::unexpected(drawing.error());
        auto found = array_of(**drawing, *array_);
        if (!found) return std::unexpected(found.error());
        ArrayParams p = std::move(found->params);
        // The edit works on a copy of the parameters. When it reports an error, the drawing hasn't
        // been touched and the step stays where it was, so the question can be answered again.
        if (std::optional<EngineError> e = edit(p)) return std::unexpected(*e);
        if (auto e = rebuild(session, *array_, std::move(p))) return std::unexpected(*e);
        // An array the drawing can't hold is refused now: the check at the command's end would
        // take back the edits made before it as well.
        if (auto kept = session.refuse_non_finite(*drawing); !kept) return std::unexpected(kept.error());
        // The step moves on only after the edit, the rebuild and the check have all passed.
        return to(next);
    }

    template <class F>
    StepResult take_count(Session& session, const Input& in, std::uint64_t current, std::uint64_t others, Stage next, F set) {
        // The number of objects per item also feeds the limit, as each item repeats the source. It
        // stays 1 when the source block can't be found.
        std::uint64_t objects = 1;
        if (auto d = session.doc()) {
            if (auto found = array_of(**d, *array_)) {
                if (auto source = (*d)->block(found->params.source)) objects = source->entities.len();
            }
        }
        auto n = count(in, current, max_count(session, others, objects));
        if (!n) return std::unexpected(n.error());
        if (!*n) return Step::Continue;
        // The parameters hold counts in 32 bits while count() yields a wider number, so the value
        // is narrowed by clamping.
        const std::uint32_t value = clamp32(**n);
        return apply(session, next, [&](ArrayParams& p) -> std::optional<EngineError> {
            set(p, value);
            return std::nullopt;
        });
    }

    // A spacing from a distance (a total over `over` gaps), applied by `set`.
    StepResult take_spacing(Session& session, const Input& in, double fallback, double over, Stage next,
                            void (*set)(ArrayParams&, double)) {
        if (in.is(Input::Kind::Keyword)) return Step::Continue;
        // Enter at a total over one gap or more keeps the spacing: the total shown divided back
        // by the gaps may round an ulp away from it, a change no one asked for.
        if (in.is(Input::Kind::Enter) && over >= 1.0) return to(next);
        auto d = distance(session, in, fallback);
        if (!d) return std::unexpected(d.error());
        if (!*d) return Step::Continue;
        // A total of 30 over 3 gaps becomes a spacing of 10. With a single row, column or level
        // there are no gaps; dividing by at least 1 then takes the typed distance as the spacing
        // instead of dividing by zero.
        const double value = **d / std::max(over, 1.0);
        return apply(session, next, [&](ArrayParams& p) -> std::optional<EngineError> {
            set(p, value);
            return std::nullopt;
        });
    }

    Read<double> distance(const Session& session, const Input& in, double fallback) const {
        // Enter returns before the zero test below, so a spacing that is already 0 can be kept
        // although 0 can't be typed.
        if (in.is(Input::Kind::Enter)) return fallback;
        std::optional<double> d;
        if (in.is(Input::Kind::Point)) {
            auto drawing = session.doc();
            if (!drawing) return std::unexpected(drawing.error());
            auto found = array_of(**drawing, *array_);
            if (!found) return std::unexpected(found.error());
            const auto inv = found->transform().inverse();
            // The point is taken back into array-block coordinates and its distance from the
            // origin there is the answer: (30, 40) gives 50. That is never negative, so a negative
            // spacing has to be typed. A transform without an inverse leaves `d` empty and ends in
            // the error below.
            if (inv) d = inv->apply(in.where()).len();
        } else if (in.is(Input::Kind::Text)) {
            d = units::parse_distance(in.str());
        } else {
            return std::nullopt;
        }
        // The test uses the absolute value, so negative distances pass and lay the items out in
        // the opposite direction.
        if (!d || !std::isfinite(*d) || std::abs(*d) <= 1e-12) return std::unexpected(kit::message("Requires a nonzero distance."));
        return *d;
    }

    std::optional<Triple> pick_item(const Session& session, Vec2 p) const {
        // The pick box is a size in pixels; multiplied by the pixel size it becomes a tolerance in
        // drawing units. At 0.5 units per pixel, a pick box of 3 reaches 1.5 units beyond an
        // item's box.
        return item_at(session, *array_, p, session.pixel_size() * session.settings().pickbox);
    }

    StepResult select_array(Session& session, const Input& in) {
        if (in.is(Input::Kind::Enter) || in.is(Input::Kind::Escape)) return Step::Done;
        if (!in.is(Input::Kind::Handles)) return Step::Continue;
        // The first array in the list is taken and handles of other objects are passed over. If
        // that array is refused for its layer, the search ends there and later arrays aren't
        // tried.
        for (Handle h : in.handle_list()) {
            if (params(session, h)) {
                if (auto ok = kit::refuse_locked(session, h); !ok) return std::unexpected(ok.error());
                array_ = h;
                return to(Stage::Options);
            }
        }
        return std::unexpected(kit::message(msg::kNotArray));
    }

    StepResult options(Session& session, const Input& in) {
        if (in.is(Input::Kind::Enter) || in.is_keyword("eXit")) return Step::Done;
        if (in.is_keyword("RESet")) {
            auto r = apply(session, Stage::Options, [](ArrayParams& p) -> std::optional<EngineError> {
                // With the list of replacements empty, the rebuild gives these items the source
                // objects again. The message below appears only when that rebuild succeeded.
                p.replaced.clear();
                return std::nullopt;
            });
            if (r) session.echo("Replaced items were restored.");
            return r;
        }
        if (in.is_keyword("REPlace")) {
            // The phase object lives as long as the command, so a second REPlace has to clear what
            // the first one gathered.
            phase_.reset();
            return to(Stage::ReplObjects);
        }
        // Options that only lead to another question. Those that act at once or need preparation
        // are handled above; a new plain option needs a row here and its keyword in prompt().
        static constexpr std::pair<const char*, Stage> kNext[] = {
            {"Source", Stage::SourceItem},      {"Base point", Stage::Base},    {"Rows", Stage::Rows},
            {"Columns", Stage::Cols},           {"Levels", Stage::Levels},      {"Items", Stage::Items},
            {"Angle between", Stage::AngleBetween}, {"Fill angle", Stage::FillAngle}, {"ROTate items", Stage::Rotate},
        };
        for (const auto& [kw, next] : kNext) {
            if (in.is_keyword(kw)) return to(next);
        }
        return std::unexpected(kit::message(array::msg::kBadOption));
    }

    StepResult base_point(Session& session, const Input& in) {
        if (in.is(Input::Kind::Keyword)) {
            session.echo(array::msg::kNoKeyPoints);
            return Step::Continue;
        }
        if (in.is(Input::Kind::Point)) {
            if (auto e = rebase(session, *array_, in.where())) return std::unexpected(*e);
            return to(Stage::Options);
        }
        if (!in.is(Input::Kind::Enter)) return Step::Continue;
        Vec2 c;
        {
            // The default base point is the centre of the source objects, not of the whole array.
            // The inner block ends the life of the drawing pointer and the records read from it
            // before rebase() changes the drawing.
            auto drawing = session.doc();
            if (!drawing) return std::unexpected(drawing.error());
            auto found = array_of(**drawing, *array_);
            if (!found) return std::unexpected(found.error());
            const auto source = (*drawing)->block(found->params.source);
            if (!source) return std::unexpected(kit::message(msg::kNoSource));
            brivok_geom::Bounds2 box;
            for (const auto& e : source->entities) box = box.union_with(brivok_doc::extents::entity_bounds(**drawing, *e, 1));
            // An empty source has no centre, so the origin of its block's coordinates stands in.
            const Vec2 mid = box.is_empty() ? Vec2{0.0, 0.0} : box.center();
            // From source-block to array-block to drawing coordinates. With a source base of (1,
            // 1) and a centre of (2, 3), the point is (1, 2) in the array block, which the
            // reference's transform then places in the drawing.
            c = Mat3::translation(-source->base.xy()).then(found->transform()).apply(mid);
        }
        // A centre that isn't finite is skipped without a message: the base point stays and the
        // options come back.
        if (std::isfinite(c.x) && std::isfinite(c.y)) {
            if (auto e = rebase(session, *array_, c)) return std::unexpected(*e);
        }
        return to(Stage::Options);
    }

    StepResult replacement_objects(Session& session, const Input& in) {
        auto fed = phase_.feed(session, in);
        if (!fed) return std::unexpected(fed.error());
        if (fed->outcome == kit::SelectPhase::Outcome::Selecting) return Step::Continue;
        if (fed->outcome == kit::SelectPhase::Outcome::Nothing) return to(Stage::Options);
        // The handles are kept here before the session's selection is cleared, because the base
        // point question still needs them for the centroid and for block_from().
        replacement_ = fed->handles;
        session.set_selection({});
        return to(Stage::ReplBase);
    }

    StepResult replacement_base(Session& session, const Input& in) {
        if (in.is(Input::Kind::Keyword)) {
            session.echo(array::msg::kNoKeyPoints);
            return Step::Continue;
        }
        Vec2 base;
        if (in.is(Input::Kind::Point)) {
            base = in.where();
        } else if (in.is(Input::Kind::Enter)) {
            auto drawing = session.doc();
            if (!drawing) return std::unexpected(drawing.error());
            base = centroid(**drawing, replacement_);
        } else {
            return Step::Continue;
        }
        // The block is made once, before an item is picked, so the following picks can share it by
        // name. On failure the step stays at the base point question, with `replacement_` still in
        // place.
        auto name = block_from(session, *array_, replacement_, base);
        if (!name) return std::unexpected(name.error());
        block_ = *name;
        return to(Stage::ReplItem);
    }

    StepResult replace_item(Session& session, const Input& in) {
        if (in.is(Input::Kind::Enter)) return to(Stage::Options);
        if (in.is_keyword("Source objects")) {
            if (!block_) return std::unexpected(kit::message(kNoReplacement));
            return apply(session, Stage::Options, [&](ArrayParams& p) -> std::optional<EngineError> {
                // Changes the source that the items share and leaves the list of single
                // replacements as it is.
                p.source = *block_;
                return std::nullopt;
            });
        }
        if (!in.is(Input::Kind::Point)) return Step::Continue;
        const auto item = pick_item(session, in.where());
        if (!item) return std::unexpected(kit::message(kNoItem));
        if (!block_) return std::unexpected(kit::message(kNoReplacement));
        // The next step is ReplItem again, so one item after another can be picked until Enter.
        // Each pick rebuilds the array, and the next pick is therefore tested against the new
        // items.
        return apply(session, Stage::ReplItem, [&](ArrayParams& p) -> std::optional<EngineError> {
            p.replaced.push_back({(*item)[0], (*item)[1], (*item)[2], *block_});
            return std::nullopt;
        });
    }

    // Set by begin() or select_array(), in both cases after the array test and the lock check, and
    // not changed afterwards.
    std::optional<Handle> array_;
    kit::SelectPhase phase_;
    std::vector<Handle> replacement_;
    // The name of the replacement block, empty until replacement_base() has made one. A later
    // replacement overwrites it.
    std::optional<std::string> block_;
    Stage step_ = Stage::SelectArray;
};

// Asks a single question and hands the answer to close_source(). It holds no state, as the open
// edit is recorded in the drawing's array block.
class CloseM final : public Interactive {
public:
    std::string name() const override { return "ARRAYCLOSE"; }

    StepResult begin(Session& session) override {
        auto drawing = session.doc();
        if (!drawing) return std::unexpected(drawing.error());
        // Checked before the question appears, so the user isn't asked about saving when no source
        // edit is open.
        if (!open_edit(**drawing)) return std::unexpected(kit::message(msg::kNotEditing));
        return Step::Continue;
    }

    Prompt prompt(const Session&) const override {
        return Prompt("Save changes to array?", Accept{.enter = true}).kw({"Yes", "No"}).with_default("Yes");
    }

    StepResult input(Session& session, const Input& in) override {
        // Enter counts as Yes, which has to match the default shown by prompt(). Otherwise a plain
        // Enter would do the opposite of what the user reads.
        auto save = yes_no(in, true);
        if (!save) return std::unexpected(kit::message(array::msg::kYesNo));
        auto r = close_source(session, *save);
        if (!r) return std::unexpected(r.error());
        return Step::Done;
    }
};

}  // namespace

// Neither factory looks at the session. Whether the command may run is decided in begin().
MachineResult edit_machine(Session&) { return std::make_unique<EditM>(); }
MachineResult close_machine(Session&) { return std::make_unique<CloseM>(); }

}  // namespace brivok_engine::cmd::array::edit
