// The session's command paths: the JSON path (execute), typed input (start, cmdline, typed,
// input, feed) and the end of interactive commands (finish, cancel), all ending in the same
// after-command sequence: hooks, the result guard (non-finite numbers, the range of a drawing),
// one undo step.
#include <algorithm>
#include <cmath>
#include <exception>
#include <utility>
#include <vector>

#include "base/ascii.hpp"
#include "doc/drawing.hpp"
#include "doc/entity/entity.hpp"
#include "doc/json.hpp"
#include "engine/alias_file.hpp"
#include "engine/echo.hpp"
#include "engine/finite.hpp"
#include "engine/hooks.hpp"
#include "engine/input_limits.hpp"
#include "engine/range.hpp"
#include "engine/select/mode.hpp"
#include "engine/session.hpp"
#include "engine/snap/iso.hpp"
#include "engine/snap/modes.hpp"
#include "engine/snap/point_input.hpp"
#include "engine/snap/pointmod.hpp"
#include "engine/snap/snap.hpp"
#include "engine/text_fit.hpp"
#include "engine/typed_input.hpp"

namespace brivok_engine {

namespace ascii = brivok_base::ascii;

namespace {

constexpr std::string_view kUnknownFault = "unknown fault";

std::string fault_text(const finite::Fault& f) {
    if (f.text_too_long) return msg::text_too_long(f.handle.hex(), finite::kMostTextUnits);
    return f.beyond_range ? range::msg::result_beyond(f.handle.hex()) : msg::non_finite(f.handle.hex());
}

// Runs `f` and turns an escaping exception into its text.
template <class F>
auto guarded(F&& f, std::optional<std::string>& fault) -> decltype(f()) {
    try {
        return f();
    } catch (const std::exception& e) {
        fault = e.what();
    } catch (...) {
        fault = std::string(kUnknownFault);
    }
    return decltype(f())(std::unexpect, EngineError::message(""));
}

// A command that took the drawing for writing and yet changed nothing gets the drawing it started
// with back, so that it records no undo step and leaves the document as unmodified as it was:
// every command family is covered here, whether or not it writes lazily. A command that also made
// its result the saved drawing (a reload) is left as it is. Handles given to objects that are gone
// again by the command's end (a typed line undone to its start) are no change.
void keep_unchanged(DocState* doc, const DrawingPtr& before) {
    if (doc == nullptr || !before || !doc->current || doc->current == before || doc->current == doc->saved) return;
    const brivok_doc::Drawing& now = *doc->current;
    if (brivok_doc::same_content(*before, now) || brivok_doc::same_but_spent_handles(*before, now)) doc->current = before;
}

// INSNAME, the block name INSERT offers next, is written once a block is chosen: a command that
// changed nothing else (an INSERT cancelled at its insertion point) made no edit to undo.
bool only_insert_name(const DrawingPtr& before, const DrawingPtr& now) {
    if (!before || !now || before == now) return false;
    const auto* was = before->header.get("INSNAME");
    const auto* is = now->header.get("INSNAME");
    if (was == is || (was != nullptr && is != nullptr && *was == *is)) return false;
    return brivok_doc::same_but_header_var(*before, *now, "INSNAME");
}

// A run of a command that moves views and changed only what the active layout viewport shows.
bool view_change_only(const CommandSpec& spec, const DocState& doc, const DrawingPtr& before) {
    return spec.moves_view && before && doc.current != before && doc.only_viewport_view_since(before);
}

}  // namespace

void Session::carry_view_change(std::optional<std::uint64_t> uid, const DrawingPtr& before) {
    if (!running_ || !running_->before || running_->doc_uid != uid) return;
    DocState* doc = doc_by_uid(uid);
    if (doc == nullptr || doc->current == before || !doc->only_viewport_view_since(before)) return;
    running_->before = doc->with_viewport_view(running_->before);
}

const cmd::CommandTable& Session::commands() const { return table_ != nullptr ? *table_ : cmd::table(); }

DocState* Session::doc_by_uid(std::optional<std::uint64_t> uid) {
    if (!uid) return nullptr;
    for (auto& d : docs_) {
        if (d->uid() == *uid) return d.get();
    }
    return nullptr;
}

std::expected<void, EngineError> Session::after_hooks(const DrawingPtr& before, bool ran,
                                                      std::optional<std::uint64_t> uid) {
    if (auto f = hooks::groups()) f(*this, before);
    if (auto f = hooks::constraints()) {
        if (auto done = f(*this, before, ran); !done) return done;
    }
    if (auto f = hooks::assoc()) f(*this, before, uid);
    if (auto f = hooks::array_edit()) f(*this, before);
    refresh_derived(before);
    unclip_from_gone_boundaries(before);
    forget_kept_of_gone(before);
    return {};
}

// Whichever way a command removed an object (ERASE, LAYDEL, PURGE, a cut, a block made of it...),
// a viewport it clipped would go on naming nothing; the command's own step unclips it, so undo
// brings both back together. A viewport read so from a file is the audit's to report.
void Session::unclip_from_gone_boundaries(const DrawingPtr& before) {
    auto s = state();
    if (!s || !before) return;
    DocState& doc = **s;
    const DrawingPtr current = doc.current;
    if (!current || current == before) return;
    const bool model_same = current->model.same_as(before->model);
    std::vector<Handle> unclipped;
    for (const auto& l : current->layouts) {
        const auto* was = before->space(brivok_doc::Space::paper(l.name));
        if (was == nullptr || (model_same && l.entities.same_as(*was))) continue;
        for (const auto& e : l.entities) {
            const auto* vp = e->kind.get_if<brivok_doc::entity::EntityKind::Type::Viewport>();
            if (vp == nullptr || !vp->clip || *vp->clip == e->handle || current->entity(*vp->clip) != nullptr) continue;
            // Clipped by that very object before the command, which had it then.
            const auto old = was->get(e->handle);
            const auto* old_vp = old ? old->kind.get_if<brivok_doc::entity::EntityKind::Type::Viewport>() : nullptr;
            if (old_vp == nullptr || old_vp->clip != vp->clip || before->entity(*vp->clip) == nullptr) continue;
            unclipped.push_back(e->handle);
        }
    }
    if (unclipped.empty()) return;
    auto d = doc_mut();
    if (!d) return;
    for (Handle h : unclipped) {
        (void)(*d)->modify_entity(h, [](brivok_doc::entity::Entity& e) {
            if (auto* vp = e.kind.get_if<brivok_doc::entity::EntityKind::Type::Viewport>()) vp->clip.reset();
        });
    }
}

// Whichever command changed an aligned text's string or style (TEXTEDIT, PROPERTIES, FIND, a
// style's new font...), the height it stores follows the height it is now drawn at; whichever made
// a dimension or moved its points (the placing commands, STRETCH, grips, an associative update),
// the measurement it stores is the value its text shows. Both are found in one reading.
void Session::refresh_derived(const DrawingPtr& before) {
    auto s = state();
    if (!s || !before) return;
    const DrawingPtr current = (*s)->current;
    if (!current || current == before) return;
    auto found = text_fit::refreshes(*current, *before);
    if (found.refits.empty() && found.measures.empty()) return;
    auto d = doc_mut();
    if (!d) return;
    for (auto& [h, kind] : found.refits) {
        (void)(*d)->modify_entity(h, [&](brivok_doc::entity::Entity& e) { e.kind = std::move(kind); });
    }
    for (const auto& [h, m] : found.measures) {
        (void)(*d)->modify_entity(h, [m](brivok_doc::entity::Entity& e) {
            if (auto* dim = e.kind.get_if<brivok_doc::entity::EntityKind::Type::Dimension>()) dim->measurement = m;
        });
    }
}

// A refused entry is echoed and kept for the caller, with whether the prompt stands to ask again.
void Session::refuse(std::string text, bool asks_again) {
    refusal_ = std::move(text);
    refusal_asks_again_ = asks_again;
    echo(*refusal_);
}

// Every command ends here, whichever way it removed a named record (and the hooks above may
// remove groups): what the file kept of a record gone goes with it, so a later record of that
// name is written as new. Undo brings it back with the drawing it is part of.
void Session::forget_kept_of_gone(const DrawingPtr& before) {
    auto s = state();
    if (!s || !before) return;
    DocState& doc = **s;
    const DrawingPtr current = doc.current;
    if (!current || current == before || current == doc.saved || !current->foreign) return;
    auto kept = current->kept_without_gone(*before);
    if (!kept) return;
    if (auto d = doc_mut()) (*d)->foreign = std::move(kept);
}

std::expected<Json, EngineError> Session::execute(std::string_view id, const Json& params) {
    const CommandSpec* spec = commands().find(id);
    if (spec == nullptr) return std::unexpected(EngineError::unknown_command(ascii::lower(id)));
    if (spec->enabled) {
        if (auto reason = spec->enabled(*this)) {
            return std::unexpected(EngineError::unavailable(std::string(spec->id), std::move(*reason)));
        }
    }
    if (auto refused = limits::check_params(params)) {
        return std::unexpected(EngineError::bad_params(std::string(spec->id), std::move(*refused)));
    }
    // An edit given while a typed command waits for input ends that command first, as Escape
    // does: what it made stays, as its own undo step. Left running, its step (measured from where
    // it began) would take this edit with it when undone. A machine's own calls find no command
    // running. So does a switch of the space it acts in.
    if (running_ && (spec->undo || spec->switches_space) && !spec->transparent) cancel();
    std::optional<std::uint64_t> uid;
    DrawingPtr before;
    std::vector<Handle> selection_before;
    std::uint64_t history_before = 0;
    if (has_document()) {
        uid = docs_[active_]->uid();
        before = docs_[active_]->current;
        selection_before = docs_[active_]->selection;
        history_before = docs_[active_]->history_moves;
    }
    auto put_back = [&] {
        if (DocState* doc = doc_by_uid(uid)) {
            doc->current = before;
            doc->selection = selection_before;
        }
    };

    std::optional<std::string> fault;
    auto result = guarded([&] { return spec->run(*this, params); }, fault);
    if (fault) {
        put_back();
        return std::unexpected(EngineError::internal(std::string(spec->id), std::move(*fault)));
    }
    if (!result) {
        // A failing command leaves the drawing as it was and records nothing.
        put_back();
        return result;
    }
    keep_unchanged(doc_by_uid(uid), before);
    // A state brought back by undo or redo is as the hooks left it, or as the file held it.
    const DocState* after = doc_by_uid(uid);
    const bool moved_history = after != nullptr && after->history_moves != history_before;
    if (!moved_history) {
        if (auto done = after_hooks(before, spec->undo, uid); !done) {
            put_back();
            return std::unexpected(std::move(done.error()));
        }
    }
    carry_view_change(uid, before);
    if (spec->undo && before) {
        if (DocState* doc = doc_by_uid(uid); doc && doc->current != before && !only_insert_name(before, doc->current)) {
            if (auto f = finite::first_fault(*before, *doc->current)) {
                put_back();
                return std::unexpected(EngineError::message(fault_text(*f)));
            }
            // A transparent command inside a typed one that records its own step: see finish.
            const bool inside = running_ && running_->spec->undo && running_->doc_uid == uid;
            if (!inside && !view_change_only(*spec, *doc, before)) {
                doc->record(std::string(spec->label), std::move(selection_before), before);
            }
        }
    }
    return result;
}

std::expected<void, EngineError> Session::refuse_faulty(const brivok_doc::entity::Entity& e) const {
    auto d = doc();
    if (!d) return std::unexpected(d.error());
    if (auto f = finite::entity_fault(**d, e)) return std::unexpected(EngineError::message(fault_text(*f)));
    return {};
}

std::expected<void, EngineError> Session::refuse_non_finite(const DrawingPtr& before) {
    auto s = state();
    if (!s) return std::unexpected(s.error());
    DocState& doc = **s;
    if (!before || doc.current == before) return {};
    if (auto f = finite::first_fault(*before, *doc.current)) {
        doc.current = before;
        return std::unexpected(EngineError::message(fault_text(*f)));
    }
    return {};
}

// ---- typed input ----

Prompt Session::active_prompt() const {
    if (select_mode_) return select_mode_->prompt();
    if (running_ && running_->machine) return running_->machine->prompt(*this);
    return Prompt(std::string(msg::kCommandPrompt), Accept{.text = true, .enter = true});
}

std::string Session::prompt_text() const {
    if (!running_ || !running_->machine) return std::string(msg::kCommandPrompt);
    std::string line = suspended_ ? ">>" : "";
    line += active_prompt().display();
    return line;
}

namespace {

// Whether the token selects one of the prompt's keywords, as typed input matches them (its
// beginning included: "int" at a prompt offering Intersection): such a keyword wins over a
// point modifier of the same spelling.
bool names_keyword(const Prompt& p, std::string_view token) { return p.match_keyword(token).has_value(); }

using pointmod::Frame;

// The point that input given on top of "from" (after its base point) or of tracking (after a
// tracking point) is measured from: the innermost such point pending, if any.
std::optional<Vec2> held_base(const std::vector<Frame>& frames) {
    for (auto f = frames.rbegin(); f != frames.rend(); ++f) {
        const std::optional<Vec2> held = f->kind == Frame::Kind::From       ? f->first
                                         : f->kind == Frame::Kind::Tracking ? f->last
                                                                            : std::nullopt;
        if (held) return held;
    }
    return std::nullopt;
}

}  // namespace

std::expected<bool, EngineError> Session::push_modifier(const Prompt& p, std::string_view token) {
    if (!running_ || !running_->machine || select_mode_ || !pointmod::accepts(p) || names_keyword(p, token)) {
        return false;
    }
    Frame frame;
    if (auto mode = pointmod::parse_snap(token)) {
        frame.kind = Frame::Kind::Snap;
        frame.mode = *mode;
        // A snap override on top of the stack is replaced, not stacked.
        if (point_input_ && point_input_->snap()) {
            point_input_->frames.back() = frame;
            return true;
        }
    } else if (auto axes = pointmod::Axes::parse(ascii::trim(token))) {
        frame.kind = Frame::Kind::Filter;
        frame.axes = *axes;
    } else if (auto word = pointmod::parse_word(token)) {
        frame.kind = word->kind;
        if (word->kind == Frame::Kind::Angle) {
            auto a = angle_settings().direction_after_mark(word->angle);
            if (!a || !std::isfinite(*a)) return false;
            frame.angle = *a;
        }
    } else {
        return false;
    }
    if (!point_input_) point_input_ = std::make_shared<snap::PointInput>();
    if (point_input_->frames.size() >= pointmod::kMaxPending) {
        return std::unexpected(EngineError::message(std::string(msg::kTooManyModifiers)));
    }
    if (frame.kind == Frame::Kind::Angle) {
        // "<<a" shows the angle as "<a" does.
        std::string_view shown = pointmod::parse_word(token)->angle;
        while (shown.starts_with('<')) shown.remove_prefix(1);
        echo(msg::angle_override(shown));
    }
    point_input_->frames.push_back(frame);
    return true;
}

std::expected<std::optional<Input>, EngineError> Session::typed(std::string_view token) {
    const Prompt p = active_prompt();
    auto pushed = push_modifier(p, token);
    if (!pushed) return std::unexpected(pushed.error());
    if (*pushed) return std::optional<Input>();
    return typed_input(p, token);
}

std::expected<std::optional<Input>, EngineError> Session::typed_input(const Prompt& p, std::string_view token) {
    if (point_input_ && !point_input_->frames.empty() && ascii::trim(token).empty()) {
        // Enter ends tracking with its last point; it drops any other pending modifiers.
        Frame& top = point_input_->frames.back();
        if (top.kind == Frame::Kind::Tracking) {
            const std::optional<Vec2> last = top.last;
            point_input_->frames.pop_back();
            if (!last) return std::optional<Input>();
            return std::optional<Input>(Input::point(*last));
        }
        point_input_->frames.clear();
    }
    // A filter that took x and y from its first point needs only the z, which a 2D drawing
    // drops: a typed value answers it, also at a prompt with no point to measure a distance from.
    if (point_input_ && !point_input_->frames.empty()) {
        const Frame& top = point_input_->frames.back();
        if (top.kind == Frame::Kind::Filter && top.first && top.axes.x && top.axes.y && units::parse_distance(token)) {
            return std::optional<Input>(Input::point(*top.first));
        }
    }
    prompt::TypedContext ctx;
    ctx.last_point = last_point_;
    // After "from" and its base point, or after a tracking point, typed input measures from that
    // point: relative point text and a bare distance alike, also for the points of a filter, a
    // midpoint or a snap override typed on top of it.
    Prompt at = p;
    if (point_input_) {
        if (const std::optional<Vec2> held = held_base(point_input_->frames)) {
            ctx.last_point = held;
            at.base = held;
        }
    }
    ctx.angles = angle_settings();
    ctx.toward = cursor_;
    if (settings_.orthomode && at.base) {
        ctx.toward = snap::iso::constrain(settings_, *at.base, cursor_);
        // A cursor on the base gives no direction, and a distance would run along +X, off every
        // isometric axis: it runs along the axis a tie gives, the plane's second.
        if (settings_.isodraft && ctx.toward.dist(*at.base) <= 1e-9) {
            ctx.toward = *at.base + snap::iso::axes(settings_.isoplane).second;
        }
    }
    if (point_input_) {
        if (const auto& track = point_input_->tracker.track(); track && track->cursor.dist(cursor_) <= 1e-9) {
            ctx.alignment = track->along();
        }
        // A typed distance after an angle override runs along the locked angle from the point it
        // is measured from: toward the side of the ray the cursor is on when a pointer reports
        // one, else the angle as typed.
        if (const auto& frames = point_input_->frames;
            at.base && !frames.empty() && frames.back().kind == Frame::Kind::Angle) {
            Vec2 u = Vec2::from_angle(frames.back().angle);
            if (pointer_ && (cursor_ - *at.base).dot(u) < 0) u = -u;
            ctx.toward = *at.base + u;
            ctx.alignment.reset();
        }
    }
    Input in = prompt::classify(at, token, ctx);
    // Point text whose numbers overflow would reach the machine as mere text, which some
    // machines ignore, and a point beyond the range of a drawing makes nothing a picture can
    // show: both are refused here, for every prompt that takes points. The second is told as
    // the machines tell their own refusals, and the prompt stands. A bare distance names no
    // point itself: the point it gives is held to the range as point text is.
    const bool far_distance = in.is(Input::Kind::Point) && !range::within(in.where());
    if ((in.is(Input::Kind::Text) || in.is(Input::Kind::Point)) && p.accept.point &&
        (far_distance || prompt::point_beyond_range(token, ctx.last_point ? ctx.last_point : at.base, ctx.angles))) {
        if (!in.is(Input::Kind::Point)) return std::unexpected(EngineError::message(std::string(msg::kInvalidPoint)));
        refuse(std::string(range::msg::kPointBeyond), true);
        return std::optional<Input>();
    }
    return std::optional<Input>(std::move(in));
}

std::expected<std::optional<Input>, EngineError> Session::modifier_point(Vec2 pick) {
    pick_viewport_.reset();
    if (!point_input_) return std::optional<Input>(Input::point(pick));
    std::vector<Frame>& frames = point_input_->frames;
    const Prompt p = active_prompt();
    Vec2 at = pick;
    // The paper point a snap through a viewport gave: its model point stands for the point only
    // while no later modifier (a midpoint, a filter, an angle) moves it.
    std::optional<Vec2> through_viewport;
    while (!frames.empty()) {
        Frame& f = frames.back();
        switch (f.kind) {
            case Frame::Kind::Snap: {
                const std::uint32_t mode = f.mode;
                frames.pop_back();
                if (mode == 0) break;
                const std::string_view name = pointmod::snap_name(mode);
                auto drawing = doc();
                if (!drawing) {
                    echo(msg::no_snap_found(name));
                    return std::optional<Input>();
                }
                const double radius = std::max(settings_.aperture, 1.0) * pixel_size();
                const std::uint32_t modes = mode | (settings_.osnaphatch ? snap::kHatches : 0u);
                // Only the point the machine receives may stay deferred.
                // Through an active viewport only what it shows is snapped to.
                const bool defer = p.deferral && frames.empty();
                const auto through = docs_[active_]->active_viewport();
                const snap::SnapResult found =
                    through ? snap::osnap_through(**drawing, through->handle, at, radius, modes, p.base, defer)
                            : snap::osnap(**drawing, space(), at, radius, modes, p.base, defer);
                if (!found.found()) {
                    echo(msg::no_snap_found(name));
                    return std::optional<Input>();
                }
                if (found.viewport) pick_viewport_ = std::make_shared<snap::ViewportPoint>(*found.viewport);
                if (found.deferred) {
                    if (frames.empty()) return std::optional<Input>(Input::snap(*found.deferred));
                    at = found.deferred->pick;
                } else {
                    at = found.point;
                }
                through_viewport = found.viewport ? std::optional<Vec2>(at) : std::nullopt;
                break;
            }
            case Frame::Kind::Filter:
                if (!f.first) {
                    f.first = at;
                    return std::optional<Input>();
                }
                at = {f.axes.x ? f.first->x : at.x, f.axes.y ? f.first->y : at.y};
                frames.pop_back();
                break;
            case Frame::Kind::From:
                if (!f.first) {
                    f.first = at;
                    return std::optional<Input>();
                }
                frames.pop_back();
                break;
            case Frame::Kind::Mid:
                if (!f.first) {
                    f.first = at;
                    return std::optional<Input>();
                }
                at = (*f.first + at) * 0.5;
                frames.pop_back();
                break;
            case Frame::Kind::TempTrack:
                frames.pop_back();
                point_input_->tracker.acquire_temporary(at);
                return std::optional<Input>();
            case Frame::Kind::Tracking:
                // Each tracking point lines up with the one before along x or y.
                f.last = f.last ? prompt::ortho(*f.last, at) : at;
                return std::optional<Input>();
            case Frame::Kind::Angle: {
                const double a = f.angle;
                frames.pop_back();
                // The ray starts where the point is measured from: a pending from base or
                // tracking point, else the prompt's base.
                std::optional<Vec2> origin = held_base(frames);
                if (!origin) origin = p.base;
                if (origin) {
                    const Vec2 u = Vec2::from_angle(a);
                    at = *origin + u * (at - *origin).dot(u);
                }
                break;
            }
        }
    }
    if (!through_viewport || *through_viewport != at) pick_viewport_.reset();
    return std::optional<Input>(Input::point(at));
}

void Session::set_snap_override(std::optional<std::uint32_t> mode) {
    if (!point_input_) point_input_ = std::make_shared<snap::PointInput>();
    auto& frames = point_input_->frames;
    const bool on_top = point_input_->snap().has_value();
    if (!mode) {
        if (on_top) frames.pop_back();
        return;
    }
    Frame f;
    f.kind = Frame::Kind::Snap;
    f.mode = *mode;
    if (on_top) {
        frames.back() = f;
    } else {
        frames.push_back(f);
    }
}

std::optional<std::uint32_t> Session::snap_override() const {
    return point_input_ ? point_input_->snap() : std::nullopt;
}

// ---- interactive commands ----

std::expected<void, EngineError> Session::start(std::string_view typed_name) {
    const std::string id = commands().resolve_alias(ascii::trim(typed_name), &pgp::user_alias);
    const CommandSpec* spec = commands().find(id);
    if (spec == nullptr) return std::unexpected(EngineError::unknown_command(id));
    if (spec->enabled) {
        if (auto reason = spec->enabled(*this)) {
            return std::unexpected(EngineError::unavailable(std::string(spec->id), std::move(*reason)));
        }
    }
    const bool inside = spec->transparent && running_ && !suspended_;
    if (running_ && !inside) cancel();
    // Enter repeats the last command started at "Command:"; one run inside another leaves that one.
    if (!inside) last_command_ = spec->id;

    if (spec->machine == nullptr) {
        auto result = execute(spec->id, Json::object());
        if (!result) return std::unexpected(result.error());
        echo_typed_result(*this, spec->id, *result);
        return {};
    }

    std::optional<std::string> fault;
    auto machine = guarded([&] { return spec->machine(*this); }, fault);
    if (fault) return std::unexpected(EngineError::internal(std::string(spec->id), std::move(*fault)));
    if (!machine) return std::unexpected(machine.error());

    auto run = std::make_unique<Running>();
    run->spec = spec;
    if (has_document()) {
        run->doc_uid = docs_[active_]->uid();
        run->before = docs_[active_]->current;
        run->selection_before = docs_[active_]->selection;
        run->history_before = docs_[active_]->history_moves;
    }
    run->machine = std::move(*machine);
    if (inside) {
        suspended_ = std::move(running_);
        // Modifiers typed before the transparent command belong to the waiting one's next point.
        if (point_input_) suspended_->modifiers = std::exchange(point_input_->frames, {});
        // So does a selection being entered: a window's first corner, zoom, then its second.
        suspended_->select_mode = std::move(select_mode_);
        suspended_->implied_corner = implied_corner_;
        suspended_->single_select = single_select_;
    }
    if (!inside) mirrored_selection_ = false;
    select_mode_.reset();
    implied_corner_.reset();
    single_select_ = false;
    running_ = std::move(run);
    return step_machine(std::nullopt);
}

std::expected<void, EngineError> Session::feed(Input in) {
    if (!running_ || !running_->machine) return {};
    if (in.is(Input::Kind::Point)) last_point_ = in.where();
    return step_machine(std::move(in));
}

std::expected<void, EngineError> Session::step_machine(std::optional<Input> in) {
    // While the machine works the running slot is empty, so that what it calls sees no command.
    std::unique_ptr<Running> r = std::move(running_);
    DocState* doc = doc_by_uid(r->doc_uid);
    const DrawingPtr before = doc && !r->machine->writes_only_checked() ? doc->current : nullptr;
    const std::vector<Handle> selection_before = doc ? doc->selection : std::vector<Handle>{};

    const CommandSpec* const outer_step = stepping_;
    stepping_ = r->spec;
    std::optional<std::string> fault;
    StepResult step = guarded(
        [&]() -> StepResult {
            if (!in) return r->machine->begin(*this);
            if (in->is(Input::Kind::Escape)) return r->machine->escape(*this);
            return r->machine->input(*this, *in);
        },
        fault);
    stepping_ = outer_step;
    // Anything the machine started meanwhile gives way to the command that was running.
    running_ = std::move(r);

    auto put_back = [&] {
        if (DocState* d = doc_by_uid(running_->doc_uid)) {
            if (before) d->current = before;
            d->selection = selection_before;
        }
    };
    if (fault) {
        put_back();
        // Without a copy for this input the fault may have left a write half done: the guard goes
        // back to where the command started.
        if (!before) {
            if (DocState* d = doc_by_uid(running_->doc_uid); d && running_->before) d->current = running_->before;
        }
        refuse(msg::machine_fault(running_->machine->name(), *fault), false);
        finish();
        return {};
    }
    if (!step) {
        put_back();
        if (!in) {
            // A machine that can't begin never ran: drop it and give the suspended one back.
            resume_suspended();
            return std::unexpected(step.error());
        }
        const bool ends = running_->machine->ends_on_refusal();
        if (ends) finish();
        refuse(step.error().text(), !ends);
        return {};
    }
    switch (*step) {
        case Step::Continue: break;
        case Step::Done: finish(); break;
        case Step::Cancel:
            echo(std::string(msg::kCancel));
            finish();
            break;
    }
    return {};
}

void Session::finish() {
    if (!running_) return;
    std::unique_ptr<Running> r = std::move(running_);
    resume_suspended();
    if (point_input_) {
        point_input_->frames.clear();
        point_input_->tracker.release_temporary();
        // A command that resumes gets back the modifiers it waited with.
        if (running_) point_input_->frames = std::move(running_->modifiers);
    }
    DocState* doc = doc_by_uid(r->doc_uid);
    if (!running_) {
        // What the command's select phase gathered was its input, used up now.
        if (mirrored_selection_ && doc != nullptr) doc->selection.clear();
        mirrored_selection_ = false;
    }
    keep_unchanged(doc, r->before);
    const bool undo = r->spec->undo;
    const bool changed = doc != nullptr && doc->current != r->before;
    const bool moved_history = doc != nullptr && doc->history_moves != r->history_before;
    // A command without the undo flag that changed the drawing anyway is left alone, and so is a
    // state brought back from the history.
    if ((undo || !changed) && !moved_history) {
        if (auto done = after_hooks(r->before, true, std::nullopt); !done) {
            // The constraints refused the edit: it is undone, and nothing is recorded.
            if (DocState* d = doc_by_uid(r->doc_uid)) {
                d->current = r->before;
                d->selection = r->selection_before;
            }
            refuse(done.error().text(), false);
            return;
        }
    }
    carry_view_change(r->doc_uid, r->before);
    doc = doc_by_uid(r->doc_uid);
    if (!undo || doc == nullptr || !r->before || doc->current == r->before) return;
    if (only_insert_name(r->before, doc->current)) return;
    if (auto f = finite::first_fault(*r->before, *doc->current)) {
        doc->current = r->before;
        doc->selection = r->selection_before;
        refuse(fault_text(*f), false);
        return;
    }
    // A transparent command that ran inside another one that records its own step leaves its
    // change to that step, which is measured from before both: a step of its own would be undone
    // with the other one and, undone after it, bring back that command's work half done.
    if (running_ && running_->spec->undo && running_->doc_uid == r->doc_uid) return;
    if (view_change_only(*r->spec, *doc, r->before)) return;
    doc->record(std::string(r->spec->label), std::move(r->selection_before), r->before);
}

void Session::resume_suspended() {
    running_ = std::move(suspended_);
    select_mode_.reset();
    implied_corner_.reset();
    single_select_ = false;
    if (!running_) return;
    select_mode_ = std::move(running_->select_mode);
    implied_corner_ = std::exchange(running_->implied_corner, std::nullopt);
    single_select_ = std::exchange(running_->single_select, false);
}

void Session::cancel() {
    refusal_.reset();
    select_mode_.reset();
    implied_corner_.reset();
    single_select_ = false;
    if (!running_) {
        if (has_document()) docs_[active_]->selection.clear();
        return;
    }
    while (running_ && running_->machine) {
        const Running* was = running_.get();
        (void)step_machine(Input::escape());
        // A machine that gives Escape another meaning still ends here: cancel ends everything.
        if (running_.get() == was) {
            echo(std::string(msg::kCancel));
            finish();
        }
    }
}

void Session::end_command() {
    if (running_) {
        cancel();
        return;
    }
    refusal_.reset();
    select_mode_.reset();
    implied_corner_.reset();
    single_select_ = false;
}

std::expected<void, EngineError> Session::input(Input in) {
    refusal_.reset();
    if (!running_ || !running_->machine) {
        if (in.is(Input::Kind::Enter) && !last_command_.empty()) return start(last_command_);
        if (in.is(Input::Kind::Escape)) cancel();
        return {};
    }
    if (select_mode_ || active_prompt().accept.select) {
        auto pre = preprocess_selection(std::move(in));
        if (!pre) return std::unexpected(pre.error());
        if (!*pre) return {};
        in = std::move(**pre);
    }
    // Typed points pass the point modifiers too: a pending snap override takes them as its cursor.
    if ((in.is(Input::Kind::Pick) || in.is(Input::Kind::Point)) && active_prompt().accept.point) {
        auto p = modifier_point(in.where());
        if (!p) return std::unexpected(p.error());
        if (!*p) return {};
        in = std::move(**p);
    }
    const bool handles = in.is(Input::Kind::Handles);
    auto fed = feed(std::move(in));
    if (!fed) return fed;
    if (handles && single_select_) {
        single_select_ = false;
        if (running_ && running_->machine && active_prompt().accept.select) return feed(Input::enter());
    }
    return {};
}

std::expected<void, EngineError> Session::cmdline(std::string_view text) {
    refusal_.reset();
    if (auto refused = limits::check_line(text)) return std::unexpected(EngineError::message(std::move(*refused)));
    const std::string_view t = ascii::trim(text);
    // "'name": one that may not run inside another (or a second one over a suspended command) is
    // refused, and a running command stays at its prompt rather than being cancelled; at
    // "Command:" a transparent one simply starts.
    const auto transparently = [&](std::string_view name) -> std::expected<void, EngineError> {
        const CommandSpec* spec = commands().find(commands().resolve_alias(ascii::trim(name), &pgp::user_alias));
        if (spec != nullptr && (!spec->transparent || suspended_)) {
            return std::unexpected(EngineError::unavailable(std::string(spec->id), std::string(msg::kNotTransparent)));
        }
        return start(name);
    };
    if (!running_ || !running_->machine) {
        if (t.empty()) return input(Input::enter());
        if (t.size() > 1 && t.front() == '\'') return transparently(t.substr(1));
        return start(t);
    }
    // Point modifiers first ("'end" is an override, not a command).
    const Prompt p = active_prompt();
    auto pushed = push_modifier(p, t);
    if (!pushed) return std::unexpected(pushed.error());
    if (*pushed) return {};
    // A transparent command: "'name" at any prompt but one whose answer is free text (a text
    // may begin with an apostrophe); a bare name at a prompt that takes neither text nor objects
    // (where "p" and "l" are selection words), when it is none of its keywords.
    if (t.size() > 1 && t.front() == '\'' && !p.rest_of_line) return transparently(t.substr(1));
    if (!t.empty() && !select_mode_ && !p.accept.text && !p.accept.select && !p.match_keyword(t) &&
        !units::parse_number(t)) {
        const CommandSpec* spec = commands().find(commands().resolve_alias(t, &pgp::user_alias));
        if (spec != nullptr && spec->transparent && !suspended_) return start(t);
    }
    // The modifier test above already ran on this prompt.
    auto in = typed_input(p, text);
    if (!in) return std::unexpected(in.error());
    if (!*in) return {};
    return input(std::move(**in));
}

namespace {

// The length of the longest keyword holding a space that `text` begins with, typed in full and
// followed by a space or the end; 0 when there is none. Such a keyword stays one entry.
std::size_t spaced_keyword(const Prompt& p, std::string_view text) {
    std::size_t best = 0;
    for (const std::string& k : p.keywords) {
        if (k.size() <= best || k.find(' ') == std::string::npos || text.size() < k.size()) continue;
        if (text.size() > k.size() && text[k.size()] != ' ') continue;
        if (ascii::iequals(text.substr(0, k.size()), k)) best = k.size();
    }
    return best;
}

// The first entry of `text` and the position of the space that ends it (npos: the line's end).
// A space ends an entry, except one between a comma and more of the entry, so a list may be
// written "Walls, Doors". A double quote at the entry's start or after a comma opens a part that
// runs to the next double quote (or the line's end), spaces and all, the quotes dropped:
// "Interior walls", "A B",C. Any other double quote is kept, as in 5'6".
std::pair<std::string, std::size_t> first_entry(std::string_view text) {
    std::string entry;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '"' && (i == 0 || text[i - 1] == ',')) {
            const std::size_t close = text.find('"', i + 1);
            entry.append(text.substr(i + 1, close == std::string_view::npos ? close : close - i - 1));
            if (close == std::string_view::npos) break;
            i = close;
        } else if (c == ' ' && !(i > 0 && text[i - 1] == ',' && i + 1 < text.size() && text[i + 1] != ' ')) {
            return {std::move(entry), i};
        } else {
            entry.push_back(c);
        }
    }
    return {std::move(entry), std::string_view::npos};
}

}  // namespace

std::expected<void, EngineError> Session::type_line(std::string_view text) {
    if (auto refused = limits::check_line(text)) return std::unexpected(EngineError::message(std::move(*refused)));
    for (;;) {
        std::size_t keyword = 0;
        if (running_machine() != nullptr) {
            const Prompt p = active_prompt();
            if (p.rest_of_line) return cmdline(text);
            keyword = spaced_keyword(p, text);
        }
        auto [entry, space] = keyword != 0
                                  ? std::pair{std::string(text.substr(0, keyword)), keyword < text.size() ? keyword : std::string_view::npos}
                                  : first_entry(text);
        if (auto r = cmdline(entry); !r || refusal_ || space == std::string_view::npos) return r;
        text.remove_prefix(space + 1);
    }
}

std::expected<void, EngineError> Session::script(std::string_view text) {
    // Every line is measured before the first one runs.
    std::size_t number = 0;
    for (std::string_view rest = text; !rest.empty();) {
        const auto nl = rest.find('\n');
        ++number;
        if (auto refused = limits::check_line(rest.substr(0, nl))) {
            return std::unexpected(EngineError::message(msg::script_line(number, *refused)));
        }
        rest.remove_prefix(nl == std::string_view::npos ? rest.size() : nl + 1);
    }
    std::expected<void, EngineError> result;
    while (!text.empty()) {
        auto nl = text.find('\n');
        std::string_view line = text.substr(0, nl);
        text.remove_prefix(nl == std::string_view::npos ? text.size() : nl + 1);
        while (!line.empty() && ascii::is_space(line.back())) line.remove_suffix(1);
        std::string_view lead = line;
        while (!lead.empty() && ascii::is_space(lead.front())) lead.remove_prefix(1);
        if (lead.starts_with(';')) continue;
        result = type_line(line);
        // A refused answer was echoed and its prompt stands: the next line may answer it. A
        // command whose result was refused at its end (it was undone) fails the script.
        if (result && refusal_ && !refusal_asks_again_) result = std::unexpected(EngineError::message(*refusal_));
        if (!result) break;
    }
    // A failed script leaves no command waiting for input it will never get: the next entry
    // would answer that command's prompt. It is ended as Escape ends it, with its echo.
    if (!result && running_machine() != nullptr) end_command();
    return result;
}

}  // namespace brivok_engine
