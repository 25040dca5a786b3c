// Rectangular viewports: the record of a new viewport with its first view, viewport numbering,
// the split of a rectangle into one to four viewports, and the JSON faces of `vports.1` to
// `vports.4` and of the rectangular `mview`.
#include <algorithm>
#include <cmath>
#include <limits>

#include "base/ascii.hpp"
#include "doc/drawing.hpp"
#include "doc/entity/entity.hpp"
#include "engine/cmd/kit/command.hpp"
#include "engine/cmd/kit/hand_on.hpp"
#include "engine/cmd/layout/layout.hpp"
#include "engine/cmd/layout/msg.hpp"
#include "engine/cmd/layout/viewports/viewports.hpp"
#include "engine/session.hpp"
#include "render/paper.hpp"

namespace brivok_engine::cmd::layout {

namespace ascii = brivok_base::ascii;
using brivok_doc::entity::EntityKind;

namespace {

// Smallest side add_viewports accepts, in paper units and inclusive: a rectangle 1e-6 wide passes,
// one 1e-7 wide is refused as having no area.
constexpr double kMinSide = 1e-6;

// The box spanned by two corners, per axis minimum and maximum.
Bounds2 corners(Vec2 a, Vec2 b) {
    // std::fmin and std::fmax return the other operand when one is NaN, so a NaN coordinate
    // collapses that axis onto the other corner, and add_viewports then refuses the zero side.
    return Bounds2::of({std::fmin(a.x, b.x), std::fmin(a.y, b.y)}, {std::fmax(a.x, b.x), std::fmax(a.y, b.y)});
}

// The drawing limits, ordered per axis; (0, 0)-(12, 9) for a missing or non-point entry.
Bounds2 limits(const brivok_doc::Drawing& drawing) {
    // Each corner falls back on its own: a drawing that has LIMMAX but no LIMMIN still uses its
    // LIMMAX, set against (0, 0).
    auto corner = [&](std::string_view name, Vec2 fallback) {
        const auto* v = drawing.header.get(name);
        const auto* p = v != nullptr ? v->if_point() : nullptr;
        return p != nullptr ? Vec2{p->x, p->y} : fallback;
    };
    return corners(corner("LIMMIN", {0, 0}), corner("LIMMAX", {12, 9}));
}

// Refusals of a count or a rectangle carry the name "mview" even when vports.1 to vports.4 made
// the call.
EngineError mview_refusal(std::string_view text) { return EngineError::bad_params("mview", std::string(text)); }

// The tiled model viewports when their module offers a machine here, else the viewport machine
// (which refuses the Model tab itself).
MachineResult vports_machine_n(Session& session, std::optional<int> count) {
    // Both the slot and its answer can be empty. A null function, or a call that yields nothing,
    // falls through to the layout machine; what the call does yield is handed back unchanged.
    if (ModelVportsFn tiles = model_vports_slot()) {
        if (auto machine = tiles(session, count)) return std::move(*machine);
    }
    return layout_vports_machine(count);
}

}  // namespace

// Builds the record only; the caller picks the id and adds the viewport to the drawing. The first
// view fits the model extents with a 2% margin. For a 10 x 5 rectangle and extents of 40 x 10 the
// aspect is 2, the width needs a height of 40 / 2 = 20, which beats 10, and viewHeight becomes
// 20.4.
Viewport new_viewport(const brivok_doc::Drawing& drawing, const Bounds2& rect, std::uint32_t id) {
    Viewport vp;
    const Vec2 c = rect.center();
    vp.center = {c.x, c.y, 0.0};
    // A rectangle inverted on either axis counts as flat. The inverted side is stored as 0 rather
    // than as a negative length, while the other side keeps its real size.
    const bool flat = rect.min.x > rect.max.x || rect.min.y > rect.max.y;
    vp.width = rect.min.x > rect.max.x ? 0.0 : rect.width();
    vp.height = rect.min.y > rect.max.y ? 0.0 : rect.height();

    const double w = flat ? 0.0 : vp.width;
    // The floors keep both divisions defined: a height of 0 becomes 1e-12 here, and a width of 0
    // would otherwise give an aspect of 0, by which box.width() is divided below.
    const double h = flat ? 1e-12 : std::max(vp.height, 1e-12);
    const double aspect = std::max(w / h, 1e-12);
    Bounds2 box = drawing.extents(brivok_doc::Space::model());
    // With nothing in model space to frame, the view shows the drawing limits instead.
    if (box.is_empty()) box = limits(drawing);
    // The view must hold the box both ways, so the larger of its height and its width divided by
    // the aspect decides. The 1e-9 floor keeps the height above zero when the box is a single
    // point.
    const double view_height = std::max(std::max(box.height(), box.width() / aspect) * 1.02, 1e-9);
    const Vec2 view_center = box.center();
    // Extents that give an infinite height or a non-finite center cannot be framed, so the view
    // becomes one unit high about the origin.
    if (std::isinf(view_height) || !std::isfinite(view_center.x) || !std::isfinite(view_center.y)) {
        vp.viewCenter = {0, 0};
        vp.viewHeight = 1.0;
    } else {
        vp.viewCenter = view_center;
        vp.viewHeight = view_height;
    }
    vp.id = id;
    // The flag is read once, at creation: these layers start frozen in this viewport, and a later
    // change of the flag does not reach its list.
    for (const auto& layer : drawing.layers) {
        if (layer.vpFreezeNew) vp.frozenLayers.push_back(layer.name);
    }
    return vp;
}

// One more than the largest id in any layout, not just the target one, and gaps are not filled:
// ids 2 and 5 give 6. The search starts at 1, so the first result is 2 and id 1 is never handed
// out; the lookups by point skip viewports with that id.
std::uint32_t next_viewport_id(const brivok_doc::Drawing& drawing) {
    std::uint32_t m = 1;
    for (const auto& layout : drawing.layouts) {
        for (const auto& e : layout.entities) {
            if (const auto* vp = e->kind.get_if<EntityKind::Type::Viewport>()) m = std::max(m, vp->id);
        }
    }
    // At the largest 32-bit value the sum would wrap to 0, so the maximum itself is returned.
    return m == std::numeric_limits<std::uint32_t>::max() ? m : m + 1;
}

// The order of the pieces matters: add_viewports creates them in it and answers their handles in
// it. For three, the word says where the large viewport goes. With (0, 0)-(12, 9) and "above", the
// pieces are (0, 4.5)-(12, 9), then (0, 0)-(6, 4.5) and (6, 0)-(12, 4.5). The typed machine draws
// its preview from the same pieces, so a change here shows in both.
std::vector<Bounds2> split(const Bounds2& rect, std::int64_t count, std::string_view arrangement) {
    const double x0 = rect.min.x, y0 = rect.min.y, x1 = rect.max.x, y1 = rect.max.y;
    const double mx = (x0 + x1) * 0.5, my = (y0 + y1) * 0.5;
    const double w = x1 - x0, h = y1 - y0;
    // Neighbouring strips use the same computed cut, so they meet without gap or overlap: a width
    // of 12 from x0 = 0 is cut at 4 and 8.
    const double xa = x0 + (w * 1) / 3, xb = x0 + (w * 2) / 3;
    const double ya = y0 + (h * 1) / 3, yb = y0 + (h * 2) / 3;
    auto r = [](double ax, double ay, double bx, double by) { return corners({ax, ay}, {bx, by}); };
    const std::string a = ascii::lower(arrangement);
    switch (count) {
    case 2:
        // For two, the first letter is enough: any word starting with h stacks them, top first.
        // Everything else, the empty word included, puts them side by side.
        if (!a.empty() && a.front() == 'h') return {r(x0, my, x1, y1), r(x0, y0, x1, my)};
        return {r(x0, y0, mx, y1), r(mx, y0, x1, y1)};
    case 3:
        // For three the whole word or its single letter must match, so "abo" is not "above" and
        // ends in the fallback below.
        if (a == "a" || a == "above") return {r(x0, my, x1, y1), r(x0, y0, mx, my), r(mx, y0, x1, my)};
        if (a == "b" || a == "below") return {r(x0, y0, x1, my), r(x0, my, mx, y1), r(mx, my, x1, y1)};
        if (a == "l" || a == "left") return {r(x0, y0, mx, y1), r(mx, my, x1, y1), r(mx, y0, x1, my)};
        if (a == "v" || a == "vertical") return {r(x0, y0, xa, y1), r(xa, y0, xb, y1), r(xb, y0, x1, y1)};
        if (a == "h" || a == "horizontal") return {r(x0, yb, x1, y1), r(x0, ya, x1, yb), r(x0, y0, x1, ya)};
        // The fallback for three, reached by "right", by the empty word and by unknown words: two
        // stacked on the left, then the large one on the right.
        return {r(x0, my, mx, y1), r(x0, y0, mx, my), r(mx, y0, x1, y1)};
    case 4:
        return {r(x0, my, mx, y1), r(mx, my, x1, y1), r(x0, y0, mx, my), r(mx, y0, x1, my)};
    // A count of 1 takes the rectangle whole. Other counts land here too, so callers must check
    // the range themselves.
    default:
        return {rect};
    }
}

// Checks the count and the rectangle before it asks for the writable drawing, so a refused call
// changes nothing. The new viewports share the session's current common properties, and their
// handles come back in the order of split.
std::expected<std::vector<Handle>, EngineError> add_viewports(Session& session, const std::string& layout,
                                                              const Bounds2& rect, std::int64_t count,
                                                              std::string_view arrangement) {
    if (count < 1 || count > 4) return std::unexpected(mview_refusal(msg::kBadCount));
    const bool finite = std::isfinite(rect.min.x) && std::isfinite(rect.min.y) && std::isfinite(rect.max.x) &&
                        std::isfinite(rect.max.y);
    // The comparisons are negated so that a NaN fails them as well. mview does no area check of
    // its own and relies on this one.
    if (!finite || !(rect.min.x <= rect.max.x && rect.min.y <= rect.max.y) || !(rect.width() >= kMinSide) ||
        !(rect.height() >= kMinSide)) {
        return std::unexpected(mview_refusal(msg::kNoArea));
    }
    if (rect.width() > kMaxViewportSide || rect.height() > kMaxViewportSide) {
        return std::unexpected(mview_refusal(msg::kTooLarge));
    }
    const auto common = session.current_common();
    auto drawing = session.doc_mut();
    if (!drawing) return std::unexpected(drawing.error());
    std::vector<Handle> made;
    for (const Bounds2& piece : split(rect, count, arrangement)) {
        // The id must be taken inside the loop, after the previous piece was added. With 4 as the
        // largest id, three pieces get 5, 6 and 7; an id taken once before the loop would be
        // shared by all of them.
        const std::uint32_t id = next_viewport_id(**drawing);
        Viewport vp = new_viewport(**drawing, piece, id);
        auto h = (*drawing)->add(brivok_doc::Space::paper(layout), common, EntityKind(std::move(vp)));
        if (!h) return std::unexpected(EngineError::from(h.error()));
        made.push_back(*h);
    }
    return made;
}

// Common path of the rectangular commands: find the layout, settle the rectangle, then let
// add_viewports check, split and add. The id tells which command asks, and "vports" alone can turn
// to the tiled model viewports.
std::expected<kit::Answer, EngineError> mview(Session& session, const kit::Params& p, std::int64_t count,
                                              std::string_view id) {
    if (id == "vports") {
        auto null_layout = p.given_null("layout");
        if (!null_layout) return std::unexpected(null_layout.error());
        // The test for a document comes first because the state is dereferenced right after it. No
        // document counts as the Model tab.
        const bool model_tab = !session.has_document() || !(*session.state())->layout;
        // A layout parameter, even an explicit null, means paper viewports are wanted, so the call
        // then stays here and target_layout judges it.
        if (TileModelFn tiles = tile_model_slot(); tiles != nullptr && model_tab && !p.has("layout") && !*null_layout) {
            return kit::run_handed_on(session, p, tiles, static_cast<int>(count));
        }
    }
    auto layout = target_layout(session, id, p);
    if (!layout) return std::unexpected(layout.error());
    auto p1 = p.opt_point("p1");
    if (!p1) return std::unexpected(p1.error());
    auto p2 = p.opt_point("p2");
    if (!p2) return std::unexpected(p2.error());
    Bounds2 rect;
    // The corners count only as a pair. With just p1 or just p2 given, that point is passed over
    // and the printable area of the sheet is used.
    if (*p1 && *p2) {
        rect = corners(**p1, **p2);
    } else {
        auto drawing = session.doc();
        if (!drawing) return std::unexpected(drawing.error());
        auto sheet = brivok_render::paper::sheet(**drawing, *layout);
        if (sheet) rect = sheet->printable;
    }
    auto arrangement = p.opt_text("arrangement");
    if (!arrangement) return std::unexpected(arrangement.error());
    // A missing arrangement becomes the empty word, which split takes as side by side for two and
    // as the large one on the right for three.
    auto made = add_viewports(session, *layout, rect, count, arrangement->value_or(""));
    if (!made) return std::unexpected(made.error());
    kit::Answer a = kit::Answer::object();
    a.set("viewports", std::span<const Handle>(*made));
    return a;
}

namespace {

// One or four viewports take no arrangement; a caller's is read and passes unused.
constexpr kit::Param kVportsOneParams[] = {kit::point("p1"), kit::point("p2"), kit::text("arrangement").unlisted(),
                                           kit::text("layout")};
constexpr kit::Param kVportsSplitParams[] = {kit::point("p1"), kit::point("p2"), kit::text("arrangement"),
                                             kit::text("layout")};

// The four entries differ in their count only. Passing "vports" is what lets mview hand the call
// on to the tiled viewports; "mview" in its place would always make paper viewports.
std::expected<kit::Answer, EngineError> run_vports_1(Session& session, const kit::Params& p) {
    return mview(session, p, 1, "vports");
}
std::expected<kit::Answer, EngineError> run_vports_2(Session& session, const kit::Params& p) {
    return mview(session, p, 2, "vports");
}
std::expected<kit::Answer, EngineError> run_vports_3(Session& session, const kit::Params& p) {
    return mview(session, p, 3, "vports");
}
std::expected<kit::Answer, EngineError> run_vports_4(Session& session, const kit::Params& p) {
    return mview(session, p, 4, "vports");
}

std::vector<std::string_view> viewports_menu(std::string_view item) { return {"View", "Viewports", item}; }

}  // namespace

// No count leaves the choice to the user: in a layout the machine then offers the full MVIEW
// keywords. The numbered variants fix the count, and their layout prompt offers Fit alone.
MachineResult vports_machine(Session& session) { return vports_machine_n(session, std::nullopt); }
MachineResult vports_1_machine(Session& session) { return vports_machine_n(session, 1); }
MachineResult vports_2_machine(Session& session) { return vports_machine_n(session, 2); }
MachineResult vports_3_machine(Session& session) { return vports_machine_n(session, 3); }
MachineResult vports_4_machine(Session& session) { return vports_machine_n(session, 4); }

// In each row the machine serves typed use and the run function serves JSON, so both must carry
// the same count.
const kit::Register create_commands{
    kit::Command("vports.1", "1 Viewport", {.enabled = &has_doc, .undo = true})
        .menu(viewports_menu("1 Viewport"))
        .params("{p1?, p2?, layout?}")
        .schema(kVportsOneParams)
        .machine(&vports_1_machine)
        .run(&run_vports_1),
    kit::Command("vports.2", "2 Viewports", {.enabled = &has_doc, .undo = true})
        .menu(viewports_menu("2 Viewports"))
        .params("{p1?, p2?, arrangement?: vertical|horizontal, layout?}")
        .schema(kVportsSplitParams)
        .machine(&vports_2_machine)
        .run(&run_vports_2),
    kit::Command("vports.3", "3 Viewports", {.enabled = &has_doc, .undo = true})
        .menu(viewports_menu("3 Viewports"))
        .params("{p1?, p2?, arrangement?: right|left|above|below|vertical|horizontal, layout?}")
        .schema(kVportsSplitParams)
        .machine(&vports_3_machine)
        .run(&run_vports_3),
    kit::Command("vports.4", "4 Viewports", {.enabled = &has_doc, .undo = true})
        .menu(viewports_menu("4 Viewports"))
        .params("{p1?, p2?, layout?}")
        .schema(kVportsOneParams)
        .machine(&vports_4_machine)
        .run(&run_vports_4),
};

}  // namespace brivok_engine::cmd::layout
