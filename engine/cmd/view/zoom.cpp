// ZOOM and its variants: the zoom operation every zoom command ends in.
#include <algorithm>
#include <cmath>

#include "base/ascii.hpp"
#include "doc/drawing.hpp"
#include "doc/entity/entity.hpp"
#include "doc/extents.hpp"
#include "engine/bounds.hpp"
#include "engine/cmd/kit/command.hpp"
#include "engine/cmd/kit/refusal_as.hpp"
#include "engine/cmd/view/msg.hpp"
#include "engine/cmd/view/view.hpp"
#include "engine/session.hpp"
#include "engine/units.hpp"

namespace brivok_engine::cmd::view {

namespace ascii = brivok_base::ascii;

namespace {

// The name under which refusals are reported, for the variants as well as for ZOOM.
constexpr std::string_view kZoom = "zoom";

// Expects lower-case text and matches whole words, not prefixes. The letter o belongs to object,
// so in and out have to be written in full, and realtime has no short form either. Dynamic shares
// the mode of center because both set a centre and a height.
std::optional<ZoomMode> mode_of(std::string_view m) {
    if (m == "extents" || m == "e") return ZoomMode::Extents;
    if (m == "all" || m == "a") return ZoomMode::All;
    if (m == "window" || m == "w") return ZoomMode::Window;
    if (m == "previous" || m == "p") return ZoomMode::Previous;
    if (m == "in") return ZoomMode::In;
    if (m == "out") return ZoomMode::Out;
    if (m == "center" || m == "c" || m == "dynamic" || m == "d") return ZoomMode::Center;
    if (m == "scale" || m == "s") return ZoomMode::Scale;
    if (m == "realtime") return ZoomMode::Realtime;
    if (m == "object" || m == "o") return ZoomMode::Object;
    return std::nullopt;
}

EngineError zoom_refusal(std::string_view text) { return EngineError::bad_params(std::string(kZoom), std::string(text)); }

// The box of the entities of these handles in model space or a layout; unknown handles and
// entities without a box add nothing.
// The box of the objects in the axes of `turn` (around each object's box turned).
Bounds2 object_bounds(const brivok_doc::Drawing& drawing, const std::vector<Handle>& handles,
                      const brivok_doc::entity::ViewTurn& turn) {
    // Starts empty and stays so when no handle yields a box; fitting an empty box then leaves the
    // view alone.
    Bounds2 out;
    // One measurer for the whole list, so that each block is measured once however many
    // references are being shown.
    brivok_doc::extents::Measurer measure(drawing);
    for (Handle h : handles) {
        auto e = drawing.entity(h);
        if (!e) continue;
        const Bounds2 b = turn.sheet_box(measure.entity_bounds(*e));
        // The first box is taken as it is, so the union is only formed between boxes that hold
        // something.
        if (!b.is_empty()) out = out.is_empty() ? b : out.union_with(b);
    }
    return out;
}

std::expected<DocState*, EngineError> need_doc(Session& session) { return session.state(); }

// The entry of the key as the command declares it: the plain ZOOM takes every key as optional,
// its variants some as required.
bool optional_in(const kit::Params& p, std::string_view key) {
    // A key the command does not declare counts as optional, which sends the callers down the path
    // that reports a missing value themselves.
    for (const kit::Param& e : p.schema()) {
        if (e.key == key) return e.optional;
    }
    return true;
}

// The value is needed in both cases; only the way of reading differs. A key declared required is
// read directly, while an optional one is read as such and its absence then refused with
// missing(), so plain ZOOM in window mode still insists on p1 and p2.
std::expected<Vec2, EngineError> needed_point(const kit::Params& p, std::string_view key) {
    if (!optional_in(p, key)) return p.point(key);
    auto v = p.opt_point(key);
    if (!v) return std::unexpected(v.error());
    if (!*v) return std::unexpected(p.missing(key));
    return **v;
}

// The number counterpart of needed_point, with the same two paths.
std::expected<double, EngineError> needed_number(const kit::Params& p, std::string_view key) {
    if (!optional_in(p, key)) return p.number(key);
    auto v = p.opt_number(key);
    if (!v) return std::unexpected(v.error());
    if (!*v) return std::unexpected(p.missing(key));
    return **v;
}

// `factor` with its `xp` and `limits`, in the order the zoom reads them.
std::expected<ZoomFactor, EngineError> read_factor(const kit::Params& p) {
    auto factor = needed_number(p, "factor");
    if (!factor) return std::unexpected(factor.error());
    // Written as a negated comparison so that a NaN is refused too, along with 0 and negative
    // factors. The height is later divided by this value.
    if (!(*factor > 0)) return std::unexpected(zoom_refusal(msg::kFactorPositive));
    auto xp = p.opt_boolean("xp");
    if (!xp) return std::unexpected(xp.error());
    auto limits = p.opt_boolean("limits");
    if (!limits) return std::unexpected(limits.error());
    return ZoomFactor{*factor, limits->value_or(false), xp->value_or(false)};
}

// The request of one mode: only the keys that mode reads, in the order it reads them.
std::expected<ZoomRequest, EngineError> read_request(Session& session, const kit::Params& p, ZoomMode mode) {
    // Fields the mode does not read stay unset, so a stray p1 given with a scale zoom is neither
    // checked nor used. The reading order decides which refusal is reported when several values
    // are bad.
    ZoomRequest r(mode);
    switch (mode) {
        case ZoomMode::Window: {
            auto p1 = needed_point(p, "p1");
            if (!p1) return std::unexpected(p1.error());
            auto p2 = needed_point(p, "p2");
            if (!p2) return std::unexpected(p2.error());
            r.p1 = *p1;
            r.p2 = *p2;
            break;
        }
        case ZoomMode::Center: {
            auto centre = needed_point(p, "center");
            if (!centre) return std::unexpected(centre.error());
            r.center = *centre;
            // Placed after the centre and before the sizes: a bad centre is reported ahead of a
            // missing document, and a missing document ahead of a bad factor or height.
            if (auto doc = need_doc(session); !doc) return std::unexpected(doc.error());
            // A `factor` given as null still asks for a factor, and is refused as a missing one.
            auto null_factor = p.given_null("factor");
            if (!null_factor) return std::unexpected(null_factor.error());
            // A factor takes precedence, and a height given beside it is not read at all.
            if (p.has("factor") || *null_factor) {
                auto f = read_factor(p);
                if (!f) return std::unexpected(f.error());
                r.factor = *f;
            } else {
                auto h = p.opt_number("height");
                if (!h) return std::unexpected(h.error());
                // May remain unset, in which case run_mode keeps the current height. Its sign is
                // checked there as well.
                r.height = *h;
            }
            break;
        }
        case ZoomMode::Scale:
        case ZoomMode::Realtime: {
            if (auto doc = need_doc(session); !doc) return std::unexpected(doc.error());
            if (mode == ZoomMode::Realtime) {
                auto factor = needed_number(p, "factor");
                if (!factor) return std::unexpected(factor.error());
                if (!(*factor > 0)) return std::unexpected(zoom_refusal(msg::kFactorPositive));
                // Realtime reads the factor alone; xp and limits are fixed to false, so the factor
                // is relative to the current view.
                r.factor = ZoomFactor{*factor, false, false};
            } else {
                auto f = read_factor(p);
                if (!f) return std::unexpected(f.error());
                r.factor = *f;
            }
            break;
        }
        case ZoomMode::Object: {
            // Without a document there is nothing to show; the selection fallback of the
            // objects would otherwise make this a silent success.
            if (auto doc = need_doc(session); !doc) return std::unexpected(doc.error());
            auto handles = p.handles();
            if (!handles) return std::unexpected(handles.error());
            r.objects = std::move(*handles);
            break;
        }
        // The other modes take no values beyond the mode itself.
        default: break;
    }
    return r;
}

// The view height the factor gives from the current height.
std::expected<double, EngineError> factor_height(const Session& session, const ZoomFactor& f, double current) {
    auto doc = session.state();
    if (!doc) return std::unexpected(doc.error());
    if (f.xp) {
        // Paper units per model unit: 1/48 shows model space at 1:48 in the viewport.
        auto vp = (*doc)->active_viewport();
        // With a viewport height of 10 and a factor of 1/48 the view becomes 480 units high.
        // Without an active viewport, or with a locked or practically zero-width one, xp has no
        // effect and the lines below decide.
        if (vp && !vp->locked && vp->width > 1e-12) return vp->height / f.factor;
    }
    if (f.limits) {
        auto limits = session.zoom_limits();
        if (!limits) return std::unexpected(limits.error());
        const double aspect = frame_aspect(session);
        const Bounds2 lim = (*doc)->zoom_turn().sheet_box(*limits);
        // The height at which the limits just fit the frame in both directions. Limits of 12 by 9
        // in a frame of aspect 2 need max(9, 6) = 9, and a factor of 3 then gives 3. They are
        // measured in the turned axes, as the frame shows them.
        double fitted = lim.is_empty() ? 0.0 : std::max(lim.height(), lim.width() / aspect);
        // Keeps empty or flat limits from giving a height of 0.
        fitted = std::max(fitted, 1e-9);
        return fitted / f.factor;
    }
    return current / f.factor;
}

// Runs one mode: true when it changed (or may have changed) the view, false for previous with
// nothing to go back to.
std::expected<bool, EngineError> run_mode(Session& session, const ZoomRequest& r) {
    switch (r.mode) {
        case ZoomMode::Extents: {
            if (auto z = session.zoom_extents(); !z) return std::unexpected(z.error());
            return true;
        }
        case ZoomMode::All: {
            auto doc = need_doc(session);
            if (!doc) return std::unexpected(doc.error());
            const brivok_doc::entity::ViewTurn turn = (*doc)->zoom_turn();
            // The extents are measured in the turned axes from the start, so they can be joined
            // with the turned limits below.
            const Bounds2 ext = bounds::space_shown(**doc, session.space(), turn);
            auto limits = session.zoom_limits();
            if (!limits) return std::unexpected(limits.error());
            const Bounds2 lim = turn.sheet_box(*limits);
            Bounds2 box = ext;
            // Empty limits add nothing, and an empty drawing shows the limits alone. If both are
            // empty the fit does nothing, yet the mode still reports true.
            if (!lim.is_empty()) box = ext.is_empty() ? lim : ext.union_with(lim);
            // The margin is 2 percent of the longer side, so a box of 100 by 50 is fitted as 104
            // by 54.
            if (auto f = fit_turned(session, widened(box, 0.02)); !f) return std::unexpected(f.error());
            return true;
        }
        case ZoomMode::Window: {
            // read_request insists on both corners; a request built in code that leaves one out
            // gets the origin for it.
            if (auto f = fit_window(session, r.p1.value_or(Vec2{}), r.p2.value_or(Vec2{})); !f) return std::unexpected(f.error());
            return true;
        }
        case ZoomMode::Previous: {
            auto doc = need_doc(session);
            if (!doc) return std::unexpected(doc.error());
            // The only mode that can return false, which zoom_answer turns into a message.
            return (*doc)->restore_previous_view();
        }
        case ZoomMode::In:
        case ZoomMode::Out: {
            auto doc = need_doc(session);
            if (!doc) return std::unexpected(doc.error());
            View frame = (*doc)->zoom_frame();
            const double shown = frame.height;
            // In halves the height and out doubles it: from 10 to 5 or to 20. The lower bound is
            // applied before the range check, so zooming in again and again stops at the smallest
            // view.
            frame.height = std::max(frame.height / (r.mode == ZoomMode::In ? 2.0 : 0.5), kMinViewHeight);
            // The check is also given the height shown before the zoom, so that value has to be
            // saved before the frame is changed.
            if (auto in = view_height_in_range(kZoom, frame.height, shown); !in) return std::unexpected(in.error());
            (*doc)->set_zoom_frame(frame);
            return true;
        }
        case ZoomMode::Center: {
            auto doc = need_doc(session);
            if (!doc) return std::unexpected(doc.error());
            // Taken before anything is set, since it supplies the height a factor works on and the
            // centre or height the request leaves out.
            const View frame = (*doc)->zoom_frame();
            double height = 0;
            if (r.factor) {
                auto h = factor_height(session, *r.factor, frame.height);
                if (!h) return std::unexpected(h.error());
                height = *h;
            } else {
                // No height given means a pure move: the view is recentred at its present size.
                height = r.height.value_or(frame.height);
            }
            // A height of 0 or less makes no view: refused, as view.set and the typed face refuse it.
            if (!(height > 0)) return std::unexpected(zoom_refusal(msg::kHeightPositive));
            // Comes after the refusal above. Raised first, a height of 0 or less would turn into
            // the smallest view and pass.
            height = std::max(height, kMinViewHeight);
            if (auto in = view_height_in_range(kZoom, height, frame.height); !in) return std::unexpected(in.error());
            (*doc)->set_zoom_frame(View{r.center.value_or(frame.center), height});
            return true;
        }
        case ZoomMode::Scale: {
            auto doc = need_doc(session);
            if (!doc) return std::unexpected(doc.error());
            const View frame = (*doc)->zoom_frame();
            // Guards requests built in code without a factor; those from parameters have been
            // through read_factor.
            if (!r.factor) return std::unexpected(zoom_refusal(msg::kFactorPositive));
            // The centre is kept, so the scale works about the middle of the present view.
            auto h = factor_height(session, *r.factor, frame.height);
            if (!h) return std::unexpected(h.error());
            if (auto in = view_height_in_range(kZoom, *h, frame.height); !in) return std::unexpected(in.error());
            (*doc)->set_zoom_frame(View{frame.center, std::max(*h, kMinViewHeight)});
            return true;
        }
        case ZoomMode::Realtime: {
            auto doc = need_doc(session);
            if (!doc) return std::unexpected(doc.error());
            const View frame = (*doc)->zoom_frame();
            // Unlike the other sized zooms, this one bounds the height at both ends instead of
            // refusing one that is out of range, so a request for an extreme factor stops at the
            // bound.
            if (!r.factor) return std::unexpected(zoom_refusal(msg::kFactorPositive));
            (*doc)->set_zoom_frame(View{frame.center, std::clamp(frame.height / r.factor->factor, kMinViewHeight, 1e12)});
            return true;
        }
        case ZoomMode::Object: {
            if (auto doc = need_doc(session); !doc) return std::unexpected(doc.error());
            // Handles without a box do not fail the zoom: the view then stays put and the mode
            // still returns true.
            if (auto s = show_objects(session, r.objects); !s) return std::unexpected(s.error());
            return true;
        }
    }
    return true;
}

// Null, or the message of a previous zoom with nothing to go back to.
std::expected<kit::Answer, EngineError> zoom_answer(Session& session, const ZoomRequest& r) {
    // There are three outcomes: an error, a null answer for a zoom carried out, and an object with
    // a message when there was no earlier view. The last is a normal result, not a refusal.
    auto changed = zoom_apply(session, r);
    if (!changed) return std::unexpected(changed.error());
    if (*changed) return kit::Answer();
    kit::Answer a = kit::Answer::object();
    a.set("message", msg::kNoPreviousView);
    return a;
}

// Every key is optional because each mode needs a different set; needed_point and needed_number
// put the requirement back for the mode at hand.
constexpr kit::Param kZoomParams[] = {
    // The mode defaults to extents; its words and their one-letter forms are read by mode_of.
    kit::text("mode").defaulted(),
    kit::point("p1"),
    kit::point("p2"),
    kit::point("center"),
    kit::number("height"),
    kit::number("factor"),
    kit::boolean("xp"),
    kit::boolean("limits"),
    kit::handles().unlisted(),  // the objects of `object`
};

std::expected<kit::Answer, EngineError> run_zoom(Session& session, const kit::Params& p) {
    auto text = p.opt_text("mode");
    if (!text) return std::unexpected(text.error());
    // Lower-cased first because mode_of compares exactly. A call without a mode zooms to the
    // extents.
    const auto mode = mode_of(ascii::lower(text->value_or("extents")));
    if (!mode) return std::unexpected(zoom_refusal(msg::kUnknownMode));
    auto r = read_request(session, p, *mode);
    if (!r) return std::unexpected(r.error());
    return zoom_answer(session, *r);
}

// The variants: each fixes the mode of the zoom operation and refuses its parameters as ZOOM
// does.
std::expected<kit::Answer, EngineError> zoom_in_mode(Session& session, const kit::Params& p, ZoomMode mode) {
    auto r = read_request(session, p, mode);
    // Errors from reading the parameters are recast under the name zoom. Those from carrying out
    // the zoom pass through unchanged.
    if (!r) return std::unexpected(kit::refusal_as(kZoom, std::move(r.error())));
    return zoom_answer(session, *r);
}

// Required here but optional in the plain command, which is the difference needed_number looks up
// in the schema.
constexpr kit::Param kZoomRealtimeParams[] = {kit::number("factor").required()};
std::expected<kit::Answer, EngineError> run_zoom_realtime(Session& session, const kit::Params& p) {
    return zoom_in_mode(session, p, ZoomMode::Realtime);
}

// Shares the centre mode of plain ZOOM, so the keys that mode reads have to appear here even where
// they are left out of the listing.
constexpr kit::Param kZoomDynamicParams[] = {
    kit::point("center").required(),
    kit::number("height").defaulted(),  // the current height when absent
    // The factor form of the centred zoom, which the dynamic zoom also takes.
    kit::number("factor").unlisted(),
    kit::boolean("xp").unlisted(),
    kit::boolean("limits").unlisted(),
};
std::expected<kit::Answer, EngineError> run_zoom_dynamic(Session& session, const kit::Params& p) {
    return zoom_in_mode(session, p, ZoomMode::Center);
}

// Its parameters are the window's corners, so the mode is always window (given none, the plain
// zoom would fall back to the extents).
constexpr kit::Param kZoomWindowParams[] = {kit::point("p1").required(), kit::point("p2").required()};
std::expected<kit::Answer, EngineError> run_zoom_window(Session& session, const kit::Params& p) {
    return zoom_in_mode(session, p, ZoomMode::Window);
}

std::vector<std::string_view> zoom_menu(std::string_view item) { return {"View", "Zoom", item}; }

}  // namespace

// The common end of the zoom commands and of zoom_fixed. The session is touched only when the mode
// returned true, so a previous zoom with nothing to go back to leaves it untouched.
std::expected<bool, EngineError> zoom_apply(Session& session, const ZoomRequest& request) {
    auto changed = run_mode(session, request);
    if (!changed) return std::unexpected(changed.error());
    if (*changed) session.touch();
    return *changed;
}

// Changes the view without touching the session; that is left to the caller, as zoom_apply does.
// The margin is 5 percent of the longer side on each edge.
std::expected<void, EngineError> show_objects(Session& session, const std::vector<Handle>& handles) {
    auto doc = session.state();
    if (!doc) return std::unexpected(doc.error());
    return fit_turned(session, widened(object_bounds(*(*doc)->current, handles, (*doc)->zoom_turn()), 0.05));
}

// For a box in model axes. It is turned here and passed on, so a box already in turned axes
// belongs in fit_turned, or it would be turned twice.
std::expected<void, EngineError> fit(Session& session, const Bounds2& box) {
    if (box.is_empty()) return {};
    auto doc = session.state();
    if (!doc) return std::unexpected(doc.error());
    return fit_turned(session, (*doc)->zoom_turn().sheet_box(box));
}

std::expected<void, EngineError> fit_turned(Session& session, const Bounds2& box) {
    // Success with no change: there is nothing to show, and an empty box has no usable centre or
    // size.
    if (box.is_empty()) return {};
    auto doc = session.state();
    if (!doc) return std::unexpected(doc.error());
    const brivok_doc::entity::ViewTurn turn = (*doc)->zoom_turn();
    const double aspect = frame_aspect(session);
    // The smallest height that shows the whole box. A box of 40 by 10 in a frame of aspect 2 needs
    // max(10, 20) = 20, set by its width. The lower bound covers a single point or a flat line,
    // whose box would otherwise give a height of 0.
    const double height = std::max({box.height(), box.width() / aspect, kMinViewHeight});
    (*doc)->set_zoom_frame(View{turn.none() ? box.center() : turn.to_model(box.center()), height});
    return {};
}

// Corners may come in any order. They are turned first and sorted afterwards, because the turn can
// change which one is lower or further left.
std::expected<void, EngineError> fit_window(Session& session, Vec2 p1, Vec2 p2) {
    auto doc = session.state();
    if (!doc) return std::unexpected(doc.error());
    const brivok_doc::entity::ViewTurn turn = (*doc)->zoom_turn();
    const Vec2 a = turn.to_sheet(p1);
    const Vec2 b = turn.to_sheet(p2);
    // The window is the upright rectangle between the two turned corners, as it is seen on screen.
    // Turning the box of the untouched corners would give a larger area at an oblique angle.
    return fit_turned(session, Bounds2::of(Vec2{std::min(a.x, b.x), std::min(a.y, b.y)},
                                           Vec2{std::max(a.x, b.x), std::max(a.y, b.y)}));
}

double window_aspect(const Session& session) {
    const Vec2 px = session.viewport_size();
    // The height counts as at least one pixel, so a window without height causes no division by
    // zero.
    return px.x / std::max(px.y, 1.0);
}

double frame_aspect(const Session& session) {
    // A missing document is no error here; the window's own aspect is used.
    auto doc = session.state();
    const double fallback = window_aspect(session);
    // The callers divide by this value, so it is kept above zero even for a window of no width.
    return std::max(doc ? (*doc)->zoom_aspect(fallback) : fallback, 1e-6);
}

Bounds2 widened(const Bounds2& box, double fraction) {
    if (box.is_empty()) return box;
    // One margin for all four sides, taken from the longer one, so a flat box gains some height
    // too: 100 by 0 with 0.05 becomes 110 by 10.
    const double m = fraction * std::max(box.width(), box.height());
    return Bounds2::of(box.min - Vec2{m, m}, box.max + Vec2{m, m});
}

std::expected<Bounds2, EngineError> ext_bounds(const Session& session) {
    auto doc = session.state();
    if (!doc) return std::unexpected(doc.error());
    // Passes no turn, so the box is in the drawing's own axes, unlike the one zoom all works with.
    return bounds::space_shown(**doc, session.space(), {});
}

// The suffix picks what the factor is relative to: "2x" the current view, "0.5xp" paper space, and
// a bare "2" the limits. None means the text is not a positive factor, which leaves the caller
// free to read it as something else.
std::optional<ZoomFactor> typed_factor(std::string_view text) {
    const std::string t = ascii::lower(ascii::trim(text));
    std::string_view num = t;
    bool xp = false;
    bool limits = false;
    if (t.size() > 1 && t.ends_with("xp")) {
        num.remove_suffix(2);
        xp = true;
    } else if (t.ends_with("x")) {
        num.remove_suffix(1);
    } else {
        limits = true;
    }
    // Trimmed again because removing the suffix can leave a space, as in "2 x". The number is read
    // as a distance, so it may be written in the forms parse_distance accepts.
    const auto factor = units::parse_distance(ascii::trim(num));
    if (!factor || !(*factor > 0)) return std::nullopt;
    return ZoomFactor{*factor, limits, xp};
}

std::expected<bool, EngineError> zoom_fixed(Session& session, FixedZoom zoom) {
    // Indexed by the value of FixedZoom, so the order here must follow that enumeration; a new
    // value there needs an entry at the same place. These modes need nothing beyond the mode
    // itself.
    constexpr ZoomMode kModes[] = {ZoomMode::Previous, ZoomMode::In, ZoomMode::Out, ZoomMode::All, ZoomMode::Extents};
    return zoom_apply(session, ZoomRequest(kModes[static_cast<std::size_t>(zoom)]));
}

MachineResult zoom_machine(Session& session);
MachineResult zoom_realtime_machine(Session& session);
MachineResult zoom_dynamic_machine(Session& session);
MachineResult zoom_window_machine(Session& session);

// Each command has two ways in: the machine for prompted use and the run function for given
// parameters. Plain ZOOM takes its mode from the parameters, while the three variants fix it in
// their run functions and declare as required what that mode cannot do without.
const kit::Register zoom_commands{
    kit::Command("zoom", "Zoom", {.enabled = &has_doc})
        .aliases({"z"})
        .params(
            "{mode: extents|all|window|previous|in|out|center|dynamic|scale|realtime|object, p1?, p2?, center?, "
            "height?, factor?, xp?: bool (scale relative to paper space: in a viewport, `factor` paper units per "
            "model unit), limits?: bool (scale relative to the limits)} (center/dynamic: `center` + `height`, or "
            "`factor` with `xp`/`limits`; realtime: `factor` about the view centre; typed: Enter at the first "
            "prompt starts Realtime)")
        .schema(kZoomParams)
        .machine(&zoom_machine)
        .run(&run_zoom)
        .transparent(),
    kit::Command("zoom.realtime", "Zoom Realtime", {.enabled = &has_doc})
        .menu(zoom_menu("Realtime"))
        .params(
            "{factor} (> 1 zooms in, about the view centre); interactive: drag up to zoom in, down to zoom out, "
            "Esc or Enter ends")
        .schema(kZoomRealtimeParams)
        .machine(&zoom_realtime_machine)
        .run(&run_zoom_realtime)
        .transparent(),
    kit::Command("zoom.dynamic", "Zoom Dynamic", {.enabled = &has_doc})
        .menu(zoom_menu("Dynamic"))
        .params(
            "{center, height}; interactive: a view box over the drawing extents, a point places it, the next "
            "sizes it, Enter accepts")
        .schema(kZoomDynamicParams)
        .machine(&zoom_dynamic_machine)
        .run(&run_zoom_dynamic)
        .transparent(),
    kit::Command("zoom.window", "Zoom Window", {.enabled = &has_doc})
        .menu(zoom_menu("Window"))
        .params("{p1, p2}")
        .schema(kZoomWindowParams)
        .machine(&zoom_window_machine)
        .run(&run_zoom_window)
        .transparent(),
};

}  // namespace brivok_engine::cmd::view
