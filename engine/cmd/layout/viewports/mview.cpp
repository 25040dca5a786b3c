// The JSON face of MVIEW and VPORTS: the option dispatch, and the options that switch existing
// viewports on and off or lock their display.
#include <algorithm>

#include "base/ascii.hpp"
#include "base/unicode.hpp"
#include "doc/drawing.hpp"
#include "doc/entity/entity.hpp"
#include "engine/cmd/kit/command.hpp"
#include "engine/cmd/kit/refusal_as.hpp"
#include "engine/cmd/kit/switch_value.hpp"
#include "engine/cmd/layout/layout.hpp"
#include "engine/cmd/layout/msg.hpp"
#include "engine/cmd/layout/viewports/viewports.hpp"
#include "engine/session.hpp"

namespace brivok_engine::cmd::layout {

namespace ascii = brivok_base::ascii;
namespace unicode = brivok_base::unicode;
using brivok_doc::entity::EntityKind;

namespace {

EngineError mview_bad(std::string_view text) { return EngineError::bad_params("mview", std::string(text)); }

// "count": missing or null gives 1, a whole number of 0 or more itself (the rectangle's own check
// refuses what is not 1 to 4).
std::expected<std::int64_t, EngineError> count_param(const kit::Params& p) {
    auto count = p.opt_integer("count");
    if (!count) return std::unexpected(count.error());
    return count->value_or(1);
}

constexpr kit::Param kMviewParams[] = {
    kit::text("option"),
    kit::point("p1"),
    kit::point("p2"),
    kit::integer("count", 0).refused_as(msg::kBadCount),
    kit::text("arrangement"),
    kit::value("points"),
    // The row joins `bulges` and `locked` to the keys before them with "+": stated, not as keys.
    kit::value("bulges").unlisted(),
    kit::value("object"),
    kit::handles(),
    kit::value("locked").unlisted(),
    kit::text("layout"),
};
// VPORTS runs MVIEW: the same entries, those its row leaves out unlisted.
constexpr kit::Param kVportsRowParams[] = {
    kit::text("option").unlisted(),
    kit::point("p1"),
    kit::point("p2"),
    kit::integer("count", 0).refused_as(msg::kBadCount),
    kit::text("arrangement"),
    kit::value("points").unlisted(),
    kit::value("bulges").unlisted(),
    kit::value("object").unlisted(),
    kit::handles().unlisted(),
    kit::value("locked").unlisted(),
    kit::text("layout"),
};

// The option is settled before the count is read, so a bad count does not disturb the polygon,
// object, on, off or lock forms. No option, an empty one, "fit" and "corners" all mean the
// rectangle, where mview takes given corners or else the printable area.
std::expected<kit::Answer, EngineError> run_mview(Session& session, const kit::Params& p) {
    auto given = p.opt_text("option");
    if (!given) return std::unexpected(given.error());
    if (*given) {
        // Trimmed and lowered first, so " Off " works like "off".
        const std::string option = ascii::lower(unicode::trim(**given));
        if (option == "p" || option == "polygonal") return mview_polygonal(session, p);
        if (option == "o" || option == "object") return mview_object(session, p);
        if (option == "on") return mview_on(session, p, true);
        if (option == "off") return mview_on(session, p, false);
        if (option == "l" || option == "lock") return mview_lock(session, p);
        // Restore is a known word with its own refusal, kept apart from the message for unknown
        // options.
        if (option == "r" || option == "restore") return std::unexpected(mview_bad(msg::kNoRestore));
        if (!(option.empty() || option == "f" || option == "fit" || option == "corners")) {
            return std::unexpected(mview_bad(msg::kBadMviewOption));
        }
    }
    auto count = count_param(p);
    if (!count) return std::unexpected(count.error());
    // Passes "mview" even when run_vports made the call, so the JSON vports never turns to the
    // tiled model viewports.
    return mview(session, p, *count, "mview");
}

constexpr kit::Param kMviewPolygonalParams[] = {
    kit::value("points").required(),
    kit::value("bulges"),
    kit::text("layout"),
};

// Whatever the call holds, it asks for a polygon, never for a rectangle. Refused as MVIEW is.
std::expected<kit::Answer, EngineError> run_mview_polygonal(Session& session, const kit::Params& p) {
    // Goes straight to the polygon operation instead of through run_mview, so an "option" key in
    // the call cannot steer it elsewhere.
    auto r = mview_polygonal(session, p);
    if (!r) return std::unexpected(kit::refusal_as("mview", std::move(r.error())));
    return r;
}

// VPORTS is MVIEW's rectangle under another name, refused as MVIEW is.
std::expected<kit::Answer, EngineError> run_vports(Session& session, const kit::Params& p) {
    auto r = run_mview(session, p);
    if (!r) return std::unexpected(kit::refusal_as("mview", std::move(r.error())));
    return r;
}

}  // namespace

// Applies one edit to each handle in turn and stops at the first failure. The callers pass handles
// that chosen has already narrowed to viewports.
std::expected<void, EngineError> set_viewports(Session& session, const std::vector<Handle>& handles,
                                               ViewportEdit edit) {
    auto drawing = session.doc_mut();
    if (!drawing) return std::unexpected(drawing.error());
    for (Handle h : handles) {
        auto done = (*drawing)->modify_entity(h, [&](brivok_doc::entity::Entity& e) {
            auto* vp = e.kind.get_if<EntityKind::Type::Viewport>();
            // An object of another kind is left as it is without an error, since the callback has
            // no way to report one.
            if (vp == nullptr) return;
            switch (edit.field) {
            case ViewportEdit::Field::On: vp->on = edit.value; break;
            case ViewportEdit::Field::Locked: vp->locked = edit.value; break;
            // Clearing takes the clip off the viewport and ignores edit.value; the boundary object
            // itself is not touched here.
            case ViewportEdit::Field::ClearClip: vp->clip.reset(); break;
            }
        });
        if (!done) return std::unexpected(EngineError::from(done.error()));
    }
    return {};
}

// Switches the chosen viewports and then brings the session in line: the active viewport must not
// stay active once it is off.
std::expected<kit::Answer, EngineError> mview_on(Session& session, const kit::Params& p, bool on) {
    auto picked = chosen(session, p);
    if (!picked) return std::unexpected(picked.error());
    // Fetched before the edit, so that a missing state is reported while the drawing is still
    // unchanged.
    auto state = session.state();
    if (!state) return std::unexpected(state.error());
    auto done = set_viewports(session, picked->viewports, {ViewportEdit::Field::On, on});
    if (!done) return std::unexpected(done.error());
    DocState& doc = **state;
    // Only switching off can end the active viewport. Switching one on does not make it active.
    if (!on && doc.viewport &&
        std::find(picked->viewports.begin(), picked->viewports.end(), *doc.viewport) != picked->viewports.end()) {
        doc.viewport.reset();
    }
    kit::Answer a = kit::Answer::object();
    a.set("viewports", std::span<const Handle>(picked->viewports)).set("on", on);
    return a;
}

std::expected<kit::Answer, EngineError> mview_lock(Session& session, const kit::Params& p) {
    auto locked = kit::opt_switch(p, "locked");
    if (!locked) return std::unexpected(locked.error());
    // There is no default: a lock call must say whether to lock or unlock, and this is settled
    // before any viewport is looked up.
    if (!*locked) return std::unexpected(mview_bad(msg::kLockedRequired));
    auto picked = chosen(session, p);
    if (!picked) return std::unexpected(picked.error());
    // The first star opens the expected, the second the optional; both were checked above.
    auto done = set_viewports(session, picked->viewports, {ViewportEdit::Field::Locked, **locked});
    if (!done) return std::unexpected(done.error());
    kit::Answer a = kit::Answer::object();
    a.set("viewports", std::span<const Handle>(picked->viewports)).set("locked", **locked);
    return a;
}

// The typed machines look up the command "mview" by this exact name and call its run entry, so a
// renamed row would break the prompts of mview.polygonal and of the layout vports too. The vports
// row differs in its two faces: typed, it can become tiled viewports, while its JSON form always
// runs the MVIEW code.
const kit::Register mview_commands{
    kit::Command("mview", "Viewports", {.enabled = &has_doc, .undo = true})
        .aliases({"mv"})
        .params(
            "{option?: fit|polygonal|object|on|off|lock|restore, p1?, p2? (default: printable area), count?: 1-4, "
            "arrangement?: vertical|horizontal|left|right|above|below, points?: [[x,y]…] + bulges? (polygonal), "
            "object? (closed object to clip by), handles? + locked? (on/off/lock), layout?}")
        .schema(kMviewParams)
        .machine(&mview_machine)
        .run(&run_mview),
    kit::Command("mview.polygonal", "Polygonal Viewport", {.enabled = &has_doc, .undo = true})
        .menu({"View", "Viewports", "Polygonal Viewport"})
        .params("{points: [[x,y]…] (at least three), bulges?, layout?}")
        .schema(kMviewPolygonalParams)
        .machine(&mview_polygonal_machine)
        .run(&run_mview_polygonal),
    kit::Command("vports", "New Viewports...", {.enabled = &has_doc, .undo = true})
        .menu({"View", "Viewports", "New Viewports..."})
        .params(
            "{count?: 1-4, arrangement?, p1?, p2?, layout?} (typed in the Model tab: tiled viewports; their JSON "
            "form is -vports)")
        .schema(kVportsRowParams)
        .machine(&vports_machine)
        .run(&run_vports),
};

}  // namespace brivok_engine::cmd::layout
