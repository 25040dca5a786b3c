// The registrations of the view module. The order is part of the behaviour: lookups by id and
// alias take the first match in the whole table.
#include <memory>

#include "doc/json.hpp"
#include "engine/cmd/machines/select_phase.hpp"
#include "engine/cmd/view/view.hpp"
#include "engine/session.hpp"

namespace brivok_engine::cmd::view {

namespace {

// The mode is fixed here and the other parameters, such as factor, go on to zoom with it.
std::expected<Json, EngineError> run_realtime(Session& session, const Json& params) {
    return zoom(session, with_mode(params, "realtime"));
}

std::expected<Json, EngineError> run_dynamic(Session& session, const Json& params) {
    return zoom(session, with_mode(params, "dynamic"));
}

// Its parameters are the window's corners, so the mode is always window (given none, the plain
// zoom would fall back to the extents).
std::expected<Json, EngineError> run_window(Session& session, const Json& params) {
    // Params that are not an object, null for one, are swapped for an empty object so that the
    // mode has somewhere to go; zoom then judges the missing corners itself.
    return zoom(session, with_mode(params.is_object() ? params : Json::object(), "window"));
}

// Builds a fresh request instead of adding a mode to params, so members other than handles are
// dropped. Without handles the value passed on is null, which leaves it to zoom to decide what to
// frame.
std::expected<Json, EngineError> run_object(Session& session, const Json& params) {
    Json handles = params.is_object() && params.contains("handles") ? params["handles"] : Json();
    return zoom(session, Json{{"mode", "object"}, {"handles", std::move(handles)}});
}

// The mode is a template argument so that each instance is a plain function whose address fits
// RunFn. The parameters are ignored: run_fixed<kIn> given {mode: "out"} still zooms in.
template <const char* Mode>
std::expected<Json, EngineError> run_fixed(Session& session, const Json&) {
    return zoom(session, Json{{"mode", Mode}});
}

// Named arrays are needed because a string literal cannot itself be a template argument, while an
// array of static storage can.
constexpr char kPrevious[] = "previous";
constexpr char kIn[] = "in";
constexpr char kOut[] = "out";
constexpr char kAll[] = "all";
constexpr char kExtents[] = "extents";

std::expected<std::unique_ptr<Interactive>, EngineError> object_machine(Session&) {
    return std::make_unique<machines::SelectRun>("zoom.object", "ZOOM");
}

}  // namespace

// The entries are appended in the order written, which is the order lookups see, so a new entry
// with an alias already in use must be placed with care.
std::vector<CommandSpec> specs() {
    std::vector<CommandSpec> out;
    // Appends one entry and hands it back, so that the optional fields (aliases, params, machine)
    // can be set at the call. The fields given as arguments, and the has_doc condition, are common
    // to the whole list.
    auto add = [&](std::string_view id, std::string_view label, std::vector<std::string_view> menu, RunFn run,
                   bool transparent) -> CommandSpec& {
        CommandSpec s;
        s.id = id;
        s.label = label;
        s.menu = std::move(menu);
        s.run = run;
        s.enabled = &has_doc;
        s.transparent = transparent;
        out.push_back(std::move(s));
        // The reference holds only until the next add, which may move the vector's elements.
        // Callers therefore finish with it before adding again.
        return out.back();
    };
    // Gives the menu path of a zoom entry: "In" becomes View, Zoom, In. Entries with an empty
    // path, such as zoom itself, name no menu place.
    auto zoom_menu = [](std::string_view item) { return std::vector<std::string_view>{"View", "Zoom", item}; };

    add("zoom", "Zoom", {}, &run_zoom, true).aliases = {"z"};
    // The reference from add was used up by the aliases, so the entry is reached again as the last
    // one; no add may come between the two statements.
    out.back().params =
        "{mode: extents|all|window|previous|in|out|center|dynamic|scale|realtime|object, p1?, p2?, center?, "
        "height?, factor?, xp?: bool (scale relative to paper space: in a viewport, `factor` paper units per model "
        "unit), limits?: bool (scale relative to the limits)} (center/dynamic: `center` + `height`, or `factor` "
        "with `xp`/`limits`; realtime: `factor` about the view centre; typed: Enter at the first prompt starts "
        "Realtime)";
    add("zoom.realtime", "Zoom Realtime", zoom_menu("Realtime"), &run_realtime, true).params =
        "{factor} (> 1 zooms in, about the view centre); interactive: drag up to zoom in, down to zoom out, Esc or "
        "Enter ends";
    add("zoom.dynamic", "Zoom Dynamic", zoom_menu("Dynamic"), &run_dynamic, true).params =
        "{center, height}; interactive: a view box over the drawing extents, a point places it, the next sizes it, "
        "Enter accepts";
    add("zoom.previous", "Zoom Previous", zoom_menu("Previous"), &run_fixed<kPrevious>, true);
    add("zoom.window", "Zoom Window", zoom_menu("Window"), &run_window, true).params = "{p1, p2}";
    add("zoom.in", "Zoom In", zoom_menu("In"), &run_fixed<kIn>, true);
    add("zoom.out", "Zoom Out", zoom_menu("Out"), &run_fixed<kOut>, true);
    add("zoom.all", "Zoom All", zoom_menu("All"), &run_fixed<kAll>, true);
    add("zoom.extents", "Zoom Extents", zoom_menu("Extents"), &run_fixed<kExtents>, true);
    // Two fields are set here, so the reference is kept in a name; both must be filled before
    // regen is added.
    auto& object = add("zoom.object", "Zoom Object", zoom_menu("Object"), &run_object, true);
    object.params = "{handles?}";
    object.machine = &object_machine;
    add("regen", "Regen", {"View", "Regen"}, &run_regen, false).aliases = {"re"};
    add("regenall", "Regen All", {"View", "Regen All"}, &run_regenall, false).aliases = {"rea"};
    add("redraw", "Redraw", {"View", "Redraw"}, &run_redraw, true).aliases = {"r"};
    add("view.set", "Set View", {}, &run_view_set, false).params = "{center: [x,y], height}";
    add("view.get", "Get View", {}, &run_view_get, false);
    add("layout.set", "Switch Layout", {}, &run_layout_set, false).params = "{name: \"Model\" | layout name}";
    return out;
}

}  // namespace brivok_engine::cmd::view
