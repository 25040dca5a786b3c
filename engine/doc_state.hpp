// One open document: its drawings, undo and redo history, views, selection and identity.
//
// The current and the saved drawing are shared, copy-on-write values: the document has unsaved
// changes exactly when they are not the same shared value. Every undo step is a `Snapshot` of the
// drawing as it was before a command; since drawings share everything unchanged, a step costs
// what the command changed. The undo machinery here never looks inside a drawing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/function_ref.hpp"

#include "doc/entity/viewport_view.hpp"
#include "engine/doc_fwd.hpp"
#include "geom/bounds.hpp"
#include "geom/vec.hpp"

namespace brivok_engine {

using brivok_geom::Vec2;
using DrawingPtr = std::shared_ptr<const brivok_doc::Drawing>;

// A view of one document space, in drawing units.
struct View {
    Vec2 center{6.0, 4.5};
    double height = 10.0;

    friend bool operator==(const View&, const View&) = default;
};

// One undo step: the command's label ("Group" for a closed undo group), the selection and the
// drawing as they were before it.
struct Snapshot {
    std::string label;
    std::vector<Handle> selection;
    DrawingPtr drawing;
    // The other end of the step: the drawing it left (on the undo stack), or the one its undo
    // left (on the redo stack). Where both ends show the same view through a layout viewport the
    // step moved no view there, and moving it keeps the view shown.
    DrawingPtr left;
    // The stored views of layouts that moving the step brings back (the drawing it restores holds
    // them, the one it leaves does not): a deleted sheet undone shows what it showed.
    std::vector<std::pair<std::string, View>> layout_views;
};

// UNDO Control: All keeps every step (up to the cap), None records nothing, One keeps the newest.
enum class UndoControl : std::uint8_t { All = 0, None = 1, One = 2 };

// The document's undo control.
struct UndoCtl {
    std::optional<std::size_t> group;  // the undo depth where the open group began
    std::vector<std::size_t> marks;    // undo depths, ascending; equal depths may repeat
    bool auto_group = false;           // UNDO Auto
    bool combine = false;              // combine zooms and pans
    bool layer = false;                // combine layer property changes
    UndoControl control = UndoControl::All;

    // UNDOCTL: 1 unless None, +2 for One, +4 Auto, +8 while a group is open, +16 Combine, +32
    // Layer.
    std::uint32_t bits() const;

    friend bool operator==(const UndoCtl&, const UndoCtl&) = default;
};

// The layout viewport through which model space is edited: where it sits on the paper and which
// part of model space it shows.
struct ActiveViewport {
    Handle handle;
    Vec2 center;        // on the paper
    double width = 0;   // on the paper
    double height = 0;
    Vec2 view_center;   // in model space
    double view_height = 0;
    bool locked = false;  // display locked: zooms move the paper view instead
    brivok_doc::entity::ViewTurn turn;  // the view twist: model directions as they lie on the paper

    // Model space to paper and back through this viewport.
    View to_model(const View& paper) const;
    View to_paper(const View& model) const;
};

// The tiled model viewports of a document: kept beside the drawing, not restored by undo.
struct ModelTiles {
    std::vector<std::pair<Vec2, Vec2>> rects;  // lower-left, upper-right
    std::vector<View> views;
    std::size_t current = 0;
};

// The viewport of handle `h` among the objects of layout `layout` in `d`, or none when the layout
// holds no viewport of that handle: the one lookup behind the active viewport, the views kept per
// viewport and what a viewport shows.
const brivok_doc::entity::Viewport* layout_viewport(const brivok_doc::Drawing& d, std::string_view layout, Handle h);

class DocState {
public:
    static constexpr std::size_t kMaxUndo = 2000;
    static constexpr std::size_t kMaxMarks = 1000;
    static constexpr std::size_t kMaxPreviousViews = 50;

    // A new document holding `drawing` as both current and saved drawing, with a process-unique
    // identity that is never reused.
    DocState(std::string name, DrawingPtr drawing, std::optional<std::string> path);

    std::uint64_t uid() const { return uid_; }

    std::string name;                 // the title
    std::optional<std::string> path;  // the file the document belongs to
    DrawingPtr current;
    DrawingPtr saved;
    std::optional<std::string> layout;  // the current layout's name; none: model space
    std::optional<Handle> viewport;     // the layout viewport through which model space is edited
    bool binary_dxf = false;            // opened from, or last saved as, binary DXF
    std::vector<Handle> selection;
    std::vector<Handle> previous_selection;
    std::uint64_t changes = 1;  // counts every recorded step, undo, redo and view change
    // Counts every undo and redo: a command that moved it brought back a state its own hooks
    // already made whole, which the after-command hooks must leave as it was.
    std::uint64_t history_moves = 0;
    ModelTiles tiles;

    // The model-space extents of `current`, measured once while it is also the saved drawing (as
    // after an opening): two holders of the one drawing make every change to it a copy, so the
    // box stays that drawing's for as long as the two still point at it.
    std::optional<brivok_geom::Bounds2> model_extents_memo() const;
    // The same measure's box of model space less its dimensions, when the measure gave one (see
    // brivok_doc::extents::store_extents): a file writer measures the dimensions by the blocks it
    // writes for them and takes the rest from here.
    std::optional<brivok_geom::Bounds2> model_extents_but_dimensions_memo() const;
    // The same measure's count of model space's entities by kind (one slot per kind), when it took
    // one; else empty.
    std::span<const std::uint64_t> model_kind_counts_memo() const;
    void remember_model_extents(const brivok_geom::Bounds2& box,
                                const std::optional<brivok_geom::Bounds2>& but_dimensions = std::nullopt,
                                std::span<const std::uint64_t> kind_counts = {}) const;

    bool modified() const { return current != saved; }

    // ---- undo and redo ----

    const std::deque<Snapshot>& undo_stack() const { return undo_; }
    const std::deque<Snapshot>& redo_stack() const { return redo_; }
    const UndoCtl& undo_ctl() const { return ctl_; }
    std::size_t undo_depth() const { return undo_.size(); }
    void set_undo_auto(bool on) { ctl_.auto_group = on; }
    void set_undo_combine(bool on) { ctl_.combine = on; }
    void set_undo_layer(bool on) { ctl_.layer = on; }

    // Records one step for a command that changed the drawing: the label, the selection and the
    // drawing from before it. Clears the redo stack and counts the change counter up. With
    // control None nothing is kept, with One only this step; beyond `kMaxUndo` steps the oldest
    // goes (marks and an open group move down with the depths).
    void record(std::string label, std::vector<Handle> selection_before, DrawingPtr before);
    // Moves the newest step: its drawing becomes current, the replaced state goes on the redo
    // stack under the same label, the selection is emptied and the change counter counts up.
    // Gives the label, or none when the stack is empty.
    std::optional<std::string> undo();
    // The reverse of `undo`.
    std::optional<std::string> redo();
    // Puts in place of each drawing the undo and redo steps hold what `fn` gives for it (null:
    // keep it); for a change that every state of the document must take, as its folder moving.
    void rewrite_steps(brivok_base::FunctionRef<DrawingPtr(const brivok_doc::Drawing&)> fn);
    // Closes any open group, then opens one at the current depth.
    void begin_undo_group();
    // Closes the open group: the steps recorded since it began become one step labelled "Group"
    // (the first kept, the rest dropped) and marks above its start are dropped. False when no
    // group was open (nothing happens).
    bool end_undo_group();
    // All: only the mode changes. None and One: an open group is dropped without merging, the
    // marks and the redo stack are cleared, and every step (None) or all but the newest (One) is
    // discarded.
    void set_undo_control(UndoControl mode);
    // Drops the marks above the current depth and appends the depth (also when it repeats the last
    // mark); beyond `kMaxMarks` the oldest goes.
    void undo_mark();
    // The marks at or below the current depth (UNDOMARKS).
    std::size_t undo_marks() const;
    // The marks UNDO Back can still go back to: those at or below the depth, less the ones that
    // closing an open group drops, as Back closes it first.
    std::size_t back_marks() const;
    // Drops the marks above the current depth, then removes and gives the highest one, or none.
    std::optional<std::size_t> pop_mark();

    // ---- selection ----

    // Replaces the selection, keeping the first occurrence of a repeated handle.
    void set_selection(const std::vector<Handle>& handles);

    // ---- views (defined with the document model: an active layout viewport maps them) ----

    // The kept viewport, while it names a viewport entity of the current layout whose height
    // and view height both exceed 1e-12.
    std::optional<ActiveViewport> active_viewport() const;

    // The stored view of the current space; centre (6, 4.5) and height 10 when none is stored.
    // Through an active layout viewport the view is mapped into model coordinates.
    View view() const;
    // Ignores a non-finite centre or a height not above 1e-12; when the view differs from
    // `view()`, that one enters the previous views (at most 50), then `store_view`.
    void set_view(View v);
    // The same checks, then `store_view`, leaving the previous views alone.
    void set_view_quiet(View v);
    // Stores the view of the current space, or moves the active viewport's view (unlocked), or
    // stores the paper view that shows it (display-locked).
    void store_view(View v);
    // The same checks, then stores the view of model space whatever space is shown.
    void store_model_view(View v);
    // Whether the current drawing differs from `before` only in what the active layout viewport
    // shows (its view centre and view height): a change of view, not an edit.
    bool only_viewport_view_since(const DrawingPtr& before) const;
    // `drawing` with the active layout viewport showing what it shows now (itself when it does
    // already, or holds no such viewport).
    DrawingPtr with_viewport_view(const DrawingPtr& drawing) const;
    // `to` with each layout viewport that a view change has moved showing what it shows now,
    // where `to` and `from` show the same through it (the step between them moved no view).
    DrawingPtr keeping_viewport_view(const DrawingPtr& to, const DrawingPtr& from) const;
    // The view that zooms act on, its replacement, and its width over height.
    View zoom_frame() const;
    void set_zoom_frame(View v);
    double zoom_aspect(double fallback) const;
    // The turn from model axes to the zoom frame's own: the active unlocked viewport's twist.
    brivok_doc::entity::ViewTurn zoom_turn() const;
    // Where a view is shown: the layout (none: model space) and the viewport it is seen through.
    struct ViewSpace {
        std::optional<std::string> layout;
        std::optional<Handle> viewport;
        bool operator==(const ViewSpace&) const = default;
    };
    // A view left behind, where it was shown, and what an unlocked viewport it was left through
    // showed then.
    struct PreviousView {
        View view;
        ViewSpace space;
        std::optional<View> frame;
    };
    const std::vector<PreviousView>& previous_views() const { return previous_views_; }
    // Appends a view of the space shown now to the previous views (at most 50, the oldest dropped).
    void push_previous_view(View v);
    // Takes the newest previous view of the space shown now off the list (going back to it must
    // not record one); none when that space has none. Views of other spaces stay: their
    // coordinates mean nothing here.
    std::optional<View> pop_previous_view();
    // Goes back to the newest previous view of the space shown now, taking it off the list;
    // through an unlocked layout viewport, to the view that viewport showed, as it showed it.
    // False when that space has none.
    bool restore_previous_view();
    // The view `pop_previous_view` would give, left on the list.
    std::optional<View> last_previous_view() const;
    // Whether that view is `v`, exactly as it would be kept.
    bool last_previous_view_is(View v) const;

    // The drawing a file is to hold: the tiled configuration in effect takes each tile's view as
    // shown now, the current tile first (the drawing keeps the views the tiles had when they were
    // last arranged). While the tile record does not match it, tile 1 is the one shown current,
    // with model space's view. Each layout remembers its stored view. Otherwise `current`.
    DrawingPtr written() const;

    // The stored views per space: the layout name (none: model space) and its view.
    const std::vector<std::pair<std::optional<std::string>, View>>& views() const { return views_; }
    // The stored views of a renamed layout follow its new name; those of a deleted one go.
    void rename_layout_views(std::string_view from, const std::string& to);
    void drop_layout_views(std::string_view name);
    // Each layout's remembered paper view (kept in the drawing, as its file holds it) becomes the
    // stored view of its sheet, where it is a valid view.
    void adopt_paper_views();

private:
    struct ExtentsMemo {
        DrawingPtr of;
        brivok_geom::Bounds2 box;
        std::optional<brivok_geom::Bounds2> but_dimensions;
        std::vector<std::uint64_t> kind_counts;
    };
    mutable std::optional<ExtentsMemo> extents_memo_;

    // `current` with the tiled configuration in effect showing each tile's view as shown now.
    DrawingPtr with_tile_views() const;

    // The view stored for the current space (the paper view while a viewport is active).
    View stored_view() const;
    void put_stored_view(View v);
    // Shows `model` through the active unlocked viewport `vp`: its view centre and view height.
    void put_viewport_view(const ActiveViewport& vp, View model);
    void push_undo(Snapshot s);
    // After undo or redo: a layout renamed between the drawing left and the one restored takes
    // the current layout and its views with it, so a rename undone keeps the sheet shown.
    void follow_layout_renames(const DrawingPtr& left);
    // After undo or redo: a current layout the drawing no longer holds (its creation undone)
    // gives way to model space, an active viewport it no longer holds or shows off to its
    // layout's paper, and the previous views seen through a viewport it no longer holds are dropped.
    void leave_missing_layout();
    // After undo or redo: the views of the layouts `left` held and the drawing now does not go
    // with the step onto the other stack, and those the step kept come back.
    std::vector<std::pair<std::string, View>> swap_layout_views(const DrawingPtr& left,
                                                                std::vector<std::pair<std::string, View>> back);
    void drop_oldest_undo();

    std::uint64_t uid_;
    std::deque<Snapshot> undo_;  // a deque: the oldest step goes at every step once the cap is reached
    std::deque<Snapshot> redo_;
    UndoCtl ctl_;
    std::vector<std::pair<std::optional<std::string>, View>> views_;
    // Views that `drop_layout_views` took since the last step was recorded: the step keeps them.
    std::vector<std::pair<std::string, View>> dropped_views_;
    ViewSpace view_space() const;
    std::optional<std::size_t> last_previous_index() const;
    // A kept previous view as the window shows it (a locked viewport keeps paper views).
    View previous_view_shown(const PreviousView& kept) const;
    PreviousView take_previous_view(std::size_t i);

    // The layout viewports (layout name, handle) whose view a zoom or pan has moved.
    std::vector<std::pair<std::string, Handle>> zoomed_viewports_;
    std::vector<PreviousView> previous_views_;
};

}  // namespace brivok_engine
