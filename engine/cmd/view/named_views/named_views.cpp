// The drawing's named views: saving the view shown (or a window) under a name, with a snapshot of
// every layer when asked; restoring one, switching to its layout first; deleting and listing them
// by name patterns.
#include "engine/cmd/view/named_views/named_views.hpp"

#include <algorithm>
#include <cmath>

#include "base/ascii.hpp"
#include "base/quote.hpp"
#include "base/unicode.hpp"
#include "base/utf8.hpp"
#include "doc/drawing.hpp"
#include "engine/cmd/kit/answers.hpp"
#include "engine/cmd/kit/command.hpp"
#include "engine/cmd/kit/layer_rules.hpp"
#include "engine/cmd/kit/layouts.hpp"
#include "engine/cmd/kit/names.hpp"
#include "engine/cmd/view/msg.hpp"
#include "engine/cmd/view/view.hpp"
#include "engine/session.hpp"

namespace brivok_engine::cmd::view::named_views {

namespace ascii = brivok_base::ascii;
namespace unicode = brivok_base::unicode;
using brivok_doc::tables::LayerState;
using brivok_doc::tables::NamedView;

namespace {

constexpr std::string_view kId = "view";
// Counted in characters, not bytes, so a name in a non-Latin script may be as long as an ASCII
// one.
constexpr std::size_t kMaxNameChars = 255;
// The width names are padded to in the list. A longer name is not cut; it pushes its space label
// to the right.
constexpr std::size_t kNameColumn = 31;

bool finite(double v) { return std::isfinite(v); }

// The height that shows the whole width of a stored view at this aspect, at least the smallest
// view shown.
double fitted_height(const NamedView& v, double aspect) {
    // With height 10 and width 40 at aspect 2, the width needs a height of 20, so 20 is used; with
    // width 12 it needs only 6 and the stored 10 stays. A NaN aspect gets past the callers'
    // std::max, and the test here then falls back on the stored height.
    const double by_width = v.width / aspect;
    return std::max(std::isnan(by_width) ? v.height : std::max(v.height, by_width), kMinViewHeight);
}

// The views a list shows, each as {center, height, layerSnapshot, name, space, width}.
struct ListedViews {
    // The pointers refer to the drawing's own views, so the list must be written out before the
    // drawing changes.
    std::vector<const NamedView*> views;
};

// JSON has no way to write NaN or infinity, so such a value from a damaged view becomes null and
// the rest of the list stays readable.
void number_or_null(brivok_base::json::Sink& sink, double v) {
    if (std::isfinite(v)) {
        sink.number(v);
    } else {
        sink.null();
    }
}

void serialize(brivok_base::json::Sink& sink, const ListedViews& l) {
    sink.begin_array();
    for (const NamedView* v : l.views) {
        sink.begin_object();
        sink.key("center");
        sink.begin_array();
        number_or_null(sink, v->centerX);
        number_or_null(sink, v->centerY);
        sink.end_array();
        sink.key("height");
        number_or_null(sink, v->height);
        // Tells only that the view names a snapshot, not that the layer state is still in the
        // drawing; restore checks that.
        sink.member("layerSnapshot", v->layerState.has_value());
        sink.member("name", std::string_view(v->name));
        sink.member("space", std::string_view(space_label(*v)));
        sink.key("width");
        number_or_null(sink, v->width);
        sink.end_object();
    }
    sink.end_array();
}

// Removes every state of that name in any case, and does nothing when there is none.
void erase_states(brivok_doc::Drawing& drawing, std::string_view name) {
    std::erase_if(drawing.layer_states, [&](const LayerState& s) { return ascii::iequals(s.name, name); });
}

}  // namespace

// Refuses an empty name and one of 256 characters or more; 255 still passes. Spaces at the ends
// are not trimmed here, so the caller does that first.
bool valid_name(std::string_view name) {
    if (name.empty() || brivok_base::utf8::count(name) > kMaxNameChars) return false;
    return kit::plain_chars(name);
}

std::expected<std::vector<std::string>, EngineError> name_patterns(const kit::Params& p) {
    auto out = name_list(p);
    if (!out) return std::unexpected(out.error());
    // No names means all of them, which suits a list. Deletion calls name_list directly so that it
    // never gets this default.
    if (out->empty()) out->emplace_back("*");
    return out;
}

// A view's layout has three states: absent is model space, empty is paper space without a named
// layout, and anything else is the layout's name. restore tells the same three apart.
std::string space_label(const NamedView& view) {
    if (!view.layout) return "Model";
    if (view.layout->empty()) return "Paper space";
    return *view.layout;
}

// Saving and deleting both derive the snapshot's name here, so a view's layer state can be found
// from the view's name alone.
std::string snapshot_name(std::string_view view_name) { return brivok_doc::tables::view_snapshot_name(view_name); }

// Everything that can be refused is checked before doc_mut is asked for, so a bad name or an empty
// window leaves the drawing unchanged. A name already in use is no error: the old view is
// replaced.
std::expected<kit::Answer, EngineError> save(Session& session, const std::string& name, std::optional<Bounds2> window,
                                      bool snapshot) {
    if (!valid_name(name)) return std::unexpected(kit::message(msg::invalid_view_name(name)));
    auto state = session.state();
    if (!state) return std::unexpected(state.error());
    DocState& doc = **state;
    std::optional<std::string> layout;
    // Inside an active viewport the user is looking at model space although a layout is current,
    // so the view is stored without a layout, as a Model view.
    if (!doc.active_viewport() && doc.layout) layout = *doc.layout;

    Vec2 centre;
    double height = 0;
    double width = 0;
    if (window) {
        width = window->max.x - window->min.x;
        height = window->max.y - window->min.y;
        // A window from (0,0) to (5,0) has height 0 and is refused, as is one with a NaN or
        // infinite corner. Such a view could not be restored.
        const bool ok = finite(window->min.x) && finite(window->min.y) && finite(window->max.x) &&
                        finite(window->max.y) && width > 1e-12 && height > 1e-12;
        if (!ok) return std::unexpected(kit::message(msg::kWindowNoArea));
        centre = window->center();
    } else {
        const View frame = doc.zoom_frame();
        centre = frame.center;
        height = frame.height;
        // Only the height of a view is kept by the session, so the width comes from the aspect:
        // height 10 at aspect 1.5 stores width 15.
        width = height * doc.zoom_aspect(window_aspect(session));
    }

    const auto& views = doc.current->views;
    const auto existing = std::find_if(views.begin(), views.end(), [&](const NamedView& v) { return ascii::iequals(v.name, name); });
    // A copy of the old spelling, not a reference, because the view that holds it is erased below
    // while the name is still being compared.
    const std::optional<std::string> stored = existing != views.end() ? std::optional(existing->name) : std::nullopt;

    auto drawing = session.doc_mut();
    if (!drawing) return std::unexpected(drawing.error());
    brivok_doc::Drawing& d = **drawing;
    std::optional<std::string> state_name;
    if (snapshot) {
        state_name = snapshot_name(name);
        // An earlier state of this name is removed first, so that the name leads to one snapshot,
        // the one taken now from the current layers.
        erase_states(d, *state_name);
        d.layer_states.push_back(LayerState{*state_name, d.layers});
    }
    if (stored) {
        const std::string old = snapshot_name(*stored);
        // The replaced view's snapshot goes with it, also when the new view is saved without one.
        // The test spares the state just pushed: both names usually match, and erasing by the old
        // one would delete the new snapshot.
        if (!state_name || !ascii::iequals(old, *state_name)) erase_states(d, old);
        std::erase_if(d.views, [&](const NamedView& v) { return ascii::iequals(v.name, *stored); });
    }
    // A replaced view moves to the end of the list and takes the spelling typed now: saving "plan"
    // over "Plan" leaves "plan".
    d.views.push_back(NamedView{name, state_name, layout, centre.x, centre.y, height, width, 0.0});
    kit::Answer a = kit::Answer::object();
    a.set("name", name).set("center", centre).set("height", height).set("width", width);
    a.set("message", stored ? msg::view_replaced(name) : msg::view_saved(name));
    return a;
}

// Shows the view first and applies its layers afterwards. The view's numbers and its layout are
// checked before anything is switched, so a refusal for either leaves the display as it was.
std::expected<kit::Answer, EngineError> restore(Session& session, std::string_view typed) {
    auto state = session.state();
    if (!state) return std::unexpected(state.error());
    const std::string name(unicode::trim(typed));
    const auto& views = (*state)->current->views;
    const auto found = std::find_if(views.begin(), views.end(), [&](const NamedView& v) { return ascii::iequals(v.name, name); });
    if (found == views.end()) return std::unexpected(kit::message(msg::view_not_found(name)));
    // Copied because the code below switches layouts and opens the drawing for change, after which
    // a reference into the old list should not be relied on.
    const NamedView v = *found;
    // The height must be positive, but the width need only be finite: with width 0, fitted_height
    // simply uses the stored height.
    if (!finite(v.centerX) || !finite(v.centerY) || !finite(v.height) || !(v.height > 0) || !finite(v.width)) {
        return std::unexpected(kit::message(msg::view_no_area(v.name)));
    }
    const Vec2 centre{v.centerX, v.centerY};
    if (!v.layout) {
        // A Model view can be shown inside an active viewport, so the layout is left only when no
        // viewport is active. set_zoom_frame then applies the view to whichever frame is current.
        if ((*state)->layout && !(*state)->active_viewport()) {
            if (auto r = layout_set(session, "Model"); !r) return std::unexpected(r.error());
        }
        DocState& doc = **session.state();
        // The floor keeps a zero or negative aspect from reaching the division in fitted_height.
        const double aspect = std::max(doc.zoom_aspect(window_aspect(session)), 1e-9);
        doc.set_zoom_frame(View{centre, fitted_height(v, aspect)});
    } else {
        std::string target = *v.layout;
        // A view of unnamed paper space is shown on the layout in use, or the one current_layout
        // names.
        if (target.empty()) target = kit::layouts::current_layout(session).value_or("");
        // Tested here although layout_set would refuse it too, because this message can name the
        // view as well as the layout it needs.
        if ((*state)->current->layout(target) == nullptr) {
            return std::unexpected(kit::message(msg::view_layout_missing(v.name, target)));
        }
        // Switching clears the selection, so it is skipped when the layout is already current.
        if ((*state)->layout != target) {
            if (auto r = layout_set(session, target); !r) return std::unexpected(r.error());
        }
        DocState& doc = **session.state();
        // The view belongs to the sheet, so an active viewport must be left. layout_set does that,
        // but it has not run when the layout was already current.
        doc.viewport.reset();
        doc.set_view(View{centre, fitted_height(v, std::max(window_aspect(session), 1e-9))});
    }
    std::string message = msg::view_restored(v.name);
    // The drawing is opened for change only when there are layers to put back; restoring a view
    // without a snapshot does not ask for it.
    if (v.layerState) {
        auto drawing = session.doc_mut();
        if (!drawing) return std::unexpected(drawing.error());
        brivok_doc::Drawing& d = **drawing;
        const auto saved = std::find_if(d.layer_states.begin(), d.layer_states.end(),
                                        [&](const LayerState& s) { return ascii::iequals(s.name, *v.layerState); });
        if (saved == d.layer_states.end()) {
            // The view is already on show by now, so a lost snapshot adds a sentence to the
            // message and does not fail the command.
            message += msg::snapshot_missing(*v.layerState);
        } else {
            kit::layers::restore_state(d, saved->layers);
        }
    }
    // layout_set counts a change only when it runs, so this covers a restore within the space
    // already shown.
    session.touch();
    kit::Answer a = kit::Answer::object();
    a.set("name", v.name).set("message", message);
    return a;
}

// Collects the matching names before opening the drawing, so patterns that match nothing are
// refused without touching it. The names are copies, since they are needed after their views are
// gone.
std::expected<kit::Answer, EngineError> remove(Session& session, const std::vector<std::string>& patterns) {
    auto state = session.state();
    if (!state) return std::unexpected(state.error());
    const kit::NamePatterns wild(patterns);
    std::vector<std::string> names;
    for (const NamedView& v : (*state)->current->views) {
        if (wild.matches(v.name)) names.push_back(v.name);
    }
    if (names.empty()) return std::unexpected(kit::message(msg::kNoMatchingViews));
    auto drawing = session.doc_mut();
    if (!drawing) return std::unexpected(drawing.error());
    brivok_doc::Drawing& d = **drawing;
    // An exact comparison is enough, because the names were taken from these same views and not
    // from the user.
    auto named = [&](std::string_view n) { return std::find(names.begin(), names.end(), n) != names.end(); };
    std::erase_if(d.views, [&](const NamedView& v) { return named(v.name); });
    // The snapshot is found by the name derived from the view, so this is harmless for a view
    // saved without one.
    for (const std::string& n : names) erase_states(d, snapshot_name(n));
    kit::Answer a = kit::Answer::object();
    a.set("deleted", std::span<const std::string>(names)).set("message", msg::views_deleted(names.size()));
    return a;
}

// Builds the same list twice in one pass: records for callers that read data, and text lines for
// the command line. Views appear in the order the drawing holds them.
std::expected<kit::Answer, EngineError> list(Session& session, const std::vector<std::string>& patterns) {
    auto state = session.state();
    if (!state) return std::unexpected(state.error());
    const kit::NamePatterns wild(patterns);
    ListedViews views;
    std::string text(msg::kSavedViews);
    for (const NamedView& v : (*state)->current->views) {
        if (!wild.matches(v.name)) continue;
        views.views.push_back(&v);
        std::string shown = brivok_base::quote::text(v.name, kMaxNameChars);
        // Measured after quoting, which may change the length, and in characters, so accented
        // names line up as well. "Plan" gets 27 spaces to fill the 31.
        const std::size_t chars = brivok_base::utf8::count(shown);
        if (chars < kNameColumn) shown.append(kNameColumn - chars, ' ');
        text += '\n';
        text += msg::view_line(shown, brivok_base::quote::text(space_label(v), kMaxNameChars));
    }
    // An empty list is a valid answer here, unlike in remove, where no match is an error.
    if (views.views.empty()) {
        text += '\n';
        text += msg::kNoneListed;
    }
    kit::Answer a = kit::Answer::object();
    a.record("views", views).set("message", text);
    return a;
}

namespace {

constexpr kit::Param kViewParams[] = {
    kit::text("option").defaulted(),  // list when absent
    kit::text("name").bare_refusal(),
    kit::value("names"),
    kit::point("p1"),
    kit::point("p2"),
    kit::boolean("layerSnapshot"),
};

// Each option reads only the parameters it uses, so a malformed value in another one is not
// reported. The option is trimmed and lowered first, and the single letters are the short forms of
// the typed prompts.
std::expected<kit::Answer, EngineError> run_view(Session& session, const kit::Params& p) {
    auto given = p.opt_text("option");
    if (!given) return std::unexpected(given.error());
    const std::string option = ascii::lower(unicode::trim(given->value_or("list")));
    // Only a missing name is refused here. One made of spaces becomes empty and is refused later
    // by valid_name, with the message for invalid names.
    auto name_param = [&]() -> std::expected<std::string, EngineError> {
        auto n = p.opt_text("name");
        if (!n) return std::unexpected(n.error());
        if (!*n) return std::unexpected(p.bad(msg::kNameRequired));
        return std::string(unicode::trim(**n));
    };
    if (option == "save" || option == "s" || option == "window" || option == "w") {
        auto name = name_param();
        if (!name) return std::unexpected(name.error());
        auto a = p.opt_point("p1");
        if (!a) return std::unexpected(a.error());
        auto b = p.opt_point("p2");
        if (!b) return std::unexpected(b.error());
        std::optional<Bounds2> window;
        // Two corners make a window for save as well. With only one of them, save stores the view
        // shown, while window is refused.
        if (*a && *b) {
            window = Bounds2::from_points({**a, **b});
        } else if (option == "window" || option == "w") {
            return std::unexpected(p.bad(msg::kWindowRequired));
        }
        auto flag = p.opt_boolean("layerSnapshot");
        if (!flag) return std::unexpected(flag.error());
        // An explicit flag applies to this save alone; the session's setting is the default and is
        // not changed.
        return save(session, *name, window, flag->value_or(session.settings().view_layer_snapshot));
    }
    if (option == "restore" || option == "r") {
        auto n = p.opt_text("name");
        if (!n) return std::unexpected(n.error());
        if (!*n) return std::unexpected(p.bad(msg::kNameRequired));
        // The name goes on untrimmed because restore trims it itself.
        return restore(session, **n);
    }
    if (option == "delete" || option == "d") {
        // An empty pattern list is refused: falling back on "*" would delete every view.
        auto patterns = name_list(p);
        if (!patterns) return std::unexpected(patterns.error());
        if (patterns->empty()) return std::unexpected(p.bad(msg::kNamesRequired));
        return remove(session, *patterns);
    }
    if (option == "list" || option == "?") {
        auto patterns = name_patterns(p);
        if (!patterns) return std::unexpected(patterns.error());
        return list(session, *patterns);
    }
    if (option == "settings" || option == "e") {
        auto flag = p.opt_boolean("layerSnapshot");
        if (!flag) return std::unexpected(flag.error());
        // Without the flag this option only reads. The answer gives the value in effect afterwards
        // in either case.
        if (*flag) session.settings().view_layer_snapshot = **flag;
        kit::Answer a = kit::Answer::object();
        a.set("layerSnapshot", session.settings().view_layer_snapshot);
        return a;
    }
    // Recognised so that the user gets the reason it cannot be done and not the list of valid
    // options.
    if (option == "orthographic" || option == "o") return std::unexpected(kit::message(msg::kOrthographic));
    return std::unexpected(p.bad(msg::kBadViewOption));
}

}  // namespace

// One registration covers options that change the drawing, ones that only move the view and ones
// that just read, so the undo and view flags hold for the command as a whole.
const kit::Register named_views_commands{
    kit::Command("view", "Named Views...", {.enabled = &has_doc})
        .menu({"View", "Named Views..."})
        // The command line form is the dialogue's own: -VIEW, as the params text offers it.
        .aliases({"v", "-view"})
        .params(
            "{option: save|window|restore|delete|list|settings, name? (save/window/restore), names?: \"a,b*\" | "
            "[names] (delete/list; wildcards), p1?, p2? (window), layerSnapshot?: bool (save: default the Layer "
            "snapshot setting; settings: change it)} (typed VIEW / -VIEW: option prompts)")
        .schema(kViewParams)
        .machine(&view_machine)
        .run(&run_view)
        .undo(true)
        .moves_view(),
};

}  // namespace brivok_engine::cmd::view::named_views
