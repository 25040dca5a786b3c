#include "engine/doc_state.hpp"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <utility>
#include <vector>

#include "doc/drawing.hpp"
#include "doc/entity/entity.hpp"
#include "engine/handle_set.hpp"

namespace brivok_engine {

namespace {

std::uint64_t next_uid() {
    static std::atomic<std::uint64_t> counter{0};
    return counter.fetch_add(1, std::memory_order_relaxed) + 1;
}

}  // namespace

std::uint32_t UndoCtl::bits() const {
    std::uint32_t b = 0;
    if (control != UndoControl::None) b |= 1;
    if (control == UndoControl::One) b |= 2;
    if (auto_group) b |= 4;
    if (group) b |= 8;
    if (combine) b |= 16;
    if (layer) b |= 32;
    return b;
}

DocState::DocState(std::string name_, DrawingPtr drawing, std::optional<std::string> path_)
    : name(std::move(name_)), path(std::move(path_)), current(drawing), saved(std::move(drawing)),
      uid_(next_uid()) {}

std::optional<brivok_geom::Bounds2> DocState::model_extents_memo() const {
    if (extents_memo_ && extents_memo_->of == current && current == saved) return extents_memo_->box;
    extents_memo_.reset();  // of a drawing that may change now, or is gone: let it go
    return std::nullopt;
}

std::optional<brivok_geom::Bounds2> DocState::model_extents_but_dimensions_memo() const {
    if (!model_extents_memo()) return std::nullopt;
    return extents_memo_->but_dimensions;
}

std::span<const std::uint64_t> DocState::model_kind_counts_memo() const {
    if (!model_extents_memo()) return {};
    return extents_memo_->kind_counts;
}

void DocState::remember_model_extents(const brivok_geom::Bounds2& box, const std::optional<brivok_geom::Bounds2>& but_dimensions,
                                      std::span<const std::uint64_t> kind_counts) const {
    if (current != nullptr && current == saved)
        extents_memo_ = ExtentsMemo{current, box, but_dimensions, std::vector<std::uint64_t>(kind_counts.begin(), kind_counts.end())};
    else extents_memo_.reset();
}

void DocState::drop_oldest_undo() {
    if (ctl_.group && *ctl_.group == 0 && undo_.size() > 1) {
        // The oldest step holds the drawing from before the open group, which the merged step
        // must undo to; the group's second step is the one its closing would drop anyway.
        undo_.erase(undo_.begin() + 1);
        for (std::size_t& m : ctl_.marks) {
            if (m > 1) --m;
        }
        return;
    }
    undo_.erase(undo_.begin());
    // Depths count from the bottom of the stack, so every kept depth moves down by one.
    for (std::size_t& m : ctl_.marks) {
        if (m > 0) --m;
    }
    if (ctl_.group && *ctl_.group > 0) --*ctl_.group;
}

void DocState::push_undo(Snapshot s) {
    if (ctl_.control == UndoControl::None) return;
    undo_.push_back(std::move(s));
    if (ctl_.control == UndoControl::One && undo_.size() > 1) {
        undo_.erase(undo_.begin(), undo_.end() - 1);
    }
    while (undo_.size() > kMaxUndo) drop_oldest_undo();
}

namespace {

bool holds_layout(const DrawingPtr& d, std::string_view name) {
    return d != nullptr &&
           std::any_of(d->layouts.begin(), d->layouts.end(), [&](const auto& l) { return l.name == name; });
}

}  // namespace

const brivok_doc::entity::Viewport* layout_viewport(const brivok_doc::Drawing& d, std::string_view layout, Handle h) {
    const auto* store = d.space(brivok_doc::Space::paper(std::string(layout)));
    if (store == nullptr) return nullptr;
    // The record lives as long as the drawing holds it: the pointer handed on is the store's own.
    const auto e = store->get(h);
    return e ? e->kind.get_if<brivok_doc::entity::EntityKind::Type::Viewport>() : nullptr;
}

void DocState::record(std::string label, std::vector<Handle> selection_before, DrawingPtr before) {
    // The steps undone are gone for good now: a mark set among them marks no state any more, and
    // left standing it would become a target of UNDO Back once the new steps reach its depth.
    std::erase_if(ctl_.marks, [&](std::size_t m) { return m > undo_.size(); });
    redo_.clear();
    // Views dropped by a command that then failed name a layout still held: those are no step's.
    std::vector<std::pair<std::string, View>> kept;
    for (auto& [layout_name, v] : dropped_views_) {
        if (holds_layout(before, layout_name) && !holds_layout(current, layout_name))
            kept.emplace_back(std::move(layout_name), v);
    }
    dropped_views_.clear();
    push_undo(Snapshot{std::move(label), std::move(selection_before), std::move(before), current, std::move(kept)});
    ++changes;
}

void DocState::rewrite_steps(brivok_base::FunctionRef<DrawingPtr(const brivok_doc::Drawing&)> fn) {
    for (auto* steps : {&undo_, &redo_}) {
        for (Snapshot& s : *steps) {
            if (!s.drawing) continue;
            if (DrawingPtr d = fn(*s.drawing)) s.drawing = std::move(d);
        }
    }
}

std::optional<std::string> DocState::undo() {
    if (undo_.empty()) return std::nullopt;
    Snapshot step = std::move(undo_.back());
    undo_.pop_back();
    // Views changed since the step was made are not the step's: they stay as shown.
    DrawingPtr back = keeping_viewport_view(step.drawing, step.left);
    std::vector<Handle> selection_left = std::exchange(selection, {});
    const DrawingPtr left = std::exchange(current, back);
    follow_layout_renames(left);
    auto gone = swap_layout_views(left, std::move(step.layout_views));
    redo_.push_back(Snapshot{step.label, std::move(selection_left), left, std::move(back), std::move(gone)});
    leave_missing_layout();
    ++changes;
    ++history_moves;
    return step.label;
}

std::optional<std::string> DocState::redo() {
    if (redo_.empty()) return std::nullopt;
    Snapshot step = std::move(redo_.back());
    redo_.pop_back();
    DrawingPtr again = keeping_viewport_view(step.drawing, step.left);
    std::vector<Handle> selection_left = std::exchange(selection, {});
    const DrawingPtr left = std::exchange(current, again);
    follow_layout_renames(left);
    auto gone = swap_layout_views(left, std::move(step.layout_views));
    push_undo(Snapshot{step.label, std::move(selection_left), left, std::move(again), std::move(gone)});
    leave_missing_layout();
    ++changes;
    ++history_moves;
    return step.label;
}

void DocState::follow_layout_renames(const DrawingPtr& left) {
    // Only while something here names a layout (the current one, a stored or a previous view of
    // a sheet) are the drawings looked into.
    const bool named =
        layout || std::any_of(views_.begin(), views_.end(), [](const auto& v) { return v.first.has_value(); }) ||
        std::any_of(previous_views_.begin(), previous_views_.end(), [](const auto& v) { return v.space.layout.has_value(); });
    if (!named || left == nullptr || current == nullptr || left == current) return;
    const auto& was = left->layouts;
    const auto& now = current->layouts;
    // A rename keeps the layout where it stood and the count of layouts.
    if (was.size() != now.size()) return;
    auto holds = [](const auto& layouts, const std::string& name) {
        return std::any_of(layouts.begin(), layouts.end(), [&](const auto& l) { return l.name == name; });
    };
    for (std::size_t i = 0; i < was.size(); ++i) {
        const std::string& from = was[i].name;
        const std::string& to = now[i].name;
        if (from == to || holds(now, from) || holds(was, to)) continue;
        rename_layout_views(from, to);
        if (layout == from) layout = to;
    }
}

std::vector<std::pair<std::string, View>> DocState::swap_layout_views(const DrawingPtr& left,
                                                                     std::vector<std::pair<std::string, View>> back) {
    // Only the stored views and the step's own are looked up in the drawing, as renames are.
    std::vector<std::pair<std::string, View>> gone;
    for (const auto& [space, v] : views_) {
        if (space && holds_layout(left, *space) && !holds_layout(current, *space)) gone.emplace_back(*space, v);
    }
    for (const auto& kept : gone) drop_layout_views(kept.first);
    dropped_views_.clear();
    for (auto& [layout_name, v] : back) {
        if (!holds_layout(current, layout_name)) continue;
        const bool stored = std::any_of(views_.begin(), views_.end(), [&](const auto& e) { return e.first == layout_name; });
        if (!stored) views_.emplace_back(std::move(layout_name), v);
    }
    return gone;
}

void DocState::leave_missing_layout() {
    // Handles left naming viewports the drawing no longer holds would pass to the next viewport
    // given the same handle: model space would be edited, and views gone back to, through it.
    std::erase_if(previous_views_, [&](const PreviousView& kept) {
        const ViewSpace& seen = kept.space;
        return seen.viewport && (!seen.layout || !current || !layout_viewport(*current, *seen.layout, *seen.viewport));
    });
    if (!layout || current == nullptr) return;
    if (!holds_layout(current, *layout)) {
        layout.reset();
        viewport.reset();
        return;
    }
    // One brought back switched off is left as MVIEW Off leaves it.
    if (viewport) {
        const auto* vp = layout_viewport(*current, *layout, *viewport);
        if (vp == nullptr || !vp->on) viewport.reset();
    }
}

void DocState::begin_undo_group() {
    end_undo_group();
    ctl_.group = undo_.size();
}

bool DocState::end_undo_group() {
    if (!ctl_.group) return false;
    const std::size_t start = *ctl_.group;
    ctl_.group.reset();
    if (undo_.size() > start) {
        // The first step holds the drawing from before the group, so undoing the merged step
        // undoes the whole group.
        undo_[start].label = "Group";
        undo_[start].left = undo_.back().left;
        for (std::size_t i = start + 1; i < undo_.size(); ++i) {
            for (auto& kept : undo_[i].layout_views) undo_[start].layout_views.push_back(std::move(kept));
        }
        undo_.erase(undo_.begin() + static_cast<std::ptrdiff_t>(start) + 1, undo_.end());
    }
    std::erase_if(ctl_.marks, [&](std::size_t m) { return m > start; });
    return true;
}

void DocState::set_undo_control(UndoControl mode) {
    ctl_.control = mode;
    if (mode == UndoControl::All) return;
    ctl_.group.reset();
    ctl_.marks.clear();
    redo_.clear();
    if (mode == UndoControl::None) {
        undo_.clear();
    } else if (undo_.size() > 1) {
        undo_.erase(undo_.begin(), undo_.end() - 1);
    }
}

void DocState::undo_mark() {
    const std::size_t depth = undo_.size();
    std::erase_if(ctl_.marks, [&](std::size_t m) { return m > depth; });
    ctl_.marks.push_back(depth);
    if (ctl_.marks.size() > kMaxMarks) ctl_.marks.erase(ctl_.marks.begin());
}

namespace {

std::size_t marks_at_or_below(const std::vector<std::size_t>& marks, std::size_t depth) {
    return static_cast<std::size_t>(std::count_if(marks.begin(), marks.end(), [&](std::size_t m) { return m <= depth; }));
}

}  // namespace

std::size_t DocState::undo_marks() const { return marks_at_or_below(ctl_.marks, undo_.size()); }

std::size_t DocState::back_marks() const {
    return marks_at_or_below(ctl_.marks, ctl_.group ? std::min(*ctl_.group, undo_.size()) : undo_.size());
}

std::optional<std::size_t> DocState::pop_mark() {
    const std::size_t depth = undo_.size();
    std::erase_if(ctl_.marks, [&](std::size_t m) { return m > depth; });
    if (ctl_.marks.empty()) return std::nullopt;
    std::size_t m = ctl_.marks.back();
    ctl_.marks.pop_back();
    return m;
}

void DocState::set_selection(const std::vector<Handle>& handles) {
    // A list in ascending order (a whole space of a file written in handle order) repeats none.
    if (std::adjacent_find(handles.begin(), handles.end(), [](Handle a, Handle b) { return !(a.value() < b.value()); }) ==
        handles.end()) {
        selection = handles;
        return;
    }
    std::vector<Handle> out;
    out.reserve(handles.size());
    HandleSet seen(handles.size());
    for (Handle h : handles) {
        if (seen.insert(h)) out.push_back(h);
    }
    selection = std::move(out);
}

}  // namespace brivok_engine
