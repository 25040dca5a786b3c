// The work of the layout table's commands, which LAYOUT's options share: layout.new with its
// typed face, layout.copy, layout.rename and layout.delete.
#include <algorithm>
#include <limits>

#include <fmt/format.h>

#include "base/ascii.hpp"
#include "base/unicode.hpp"
#include "doc/drawing.hpp"
#include "doc/entity/entity.hpp"
#include "engine/assoc/copies.hpp"
#include "engine/cmd/layout/layout.hpp"
#include "engine/cmd/layout/msg.hpp"
#include "engine/cmd/layout/viewports/viewports.hpp"
#include "engine/interactive.hpp"
#include "engine/session.hpp"
#include "render/paper.hpp"

namespace brivok_engine::cmd::layout {

namespace ascii = brivok_base::ascii;
namespace unicode = brivok_base::unicode;

namespace {

constexpr int kMaxCopyNumber = 10000;

// One past the highest order in use, so a new or copied layout sorts last. Orders 1, 2 and 5 give
// 6: gaps are not refilled.
std::uint32_t next_tab_order(const brivok_doc::Drawing& drawing) {
    if (drawing.layouts.empty()) return 1;
    std::uint32_t m = 0;
    for (const auto& l : drawing.layouts) m = std::max(m, l.tabOrder);
    // At the largest 32-bit value the order stays put. Adding 1 would wrap to 0 and sort the new
    // layout first.
    return m == std::numeric_limits<std::uint32_t>::max() ? m : m + 1;
}

// Matches byte for byte, so pass the stored spelling that layout_name answers, not what the user
// typed. The pointer goes into drawing.layouts: don't hold it across an add or an erase.
brivok_doc::tables::Layout* exact_layout_mut(brivok_doc::Drawing& drawing, std::string_view name) {
    for (auto& l : drawing.layouts) {
        if (l.name == name) return &l;
    }
    return nullptr;
}

class NewLayoutM final : public Interactive {
public:
    std::string name() const override { return "LAYOUT"; }

    Prompt prompt(const Session& session) const override {
        auto drawing = session.doc();
        // With no document open the prompt still needs a default to show; the error itself comes
        // from new_layout once the input arrives.
        std::string def = drawing ? next_layout_name(**drawing) : std::string("Layout1");
        return Prompt(std::string(msg::kNewLayoutPrompt), Accept{.text = true, .enter = true}).with_default(std::move(def));
    }

    StepResult input(Session& session, const Input& in) override {
        // Stays unset for Enter and for blank text. new_layout then picks the name through
        // next_layout_name, the same call that filled the prompt's default.
        std::optional<std::string> name;
        if (in.is(Input::Kind::Text) || in.is(Input::Kind::Keyword)) {
            const std::string_view typed = unicode::trim(in.str());
            if (!typed.empty()) name = std::string(typed);
        } else if (!in.is(Input::Kind::Enter)) {
            // Other kinds of input, such as a picked point, are ignored and the prompt stays open.
            return Step::Continue;
        }
        auto made = new_layout(session, name, true);
        if (!made) return std::unexpected(made.error());
        return Step::Done;
    }
};

}  // namespace

// The name and page are settled on the read-only drawing first, so a refused name returns before
// doc_mut is called. An unset name takes the next default one.
std::expected<NewLayout, EngineError> new_layout(Session& session, const std::optional<std::string>& given,
                                                 bool viewport) {
    auto current = session.doc();
    if (!current) return std::unexpected(current.error());
    std::string name;
    if (given) {
        auto checked = check_name("layout.new", **current, *given);
        if (!checked) return std::unexpected(checked.error());
        name = std::move(*checked);
    } else {
        name = next_layout_name(**current);
    }

    const brivok_doc::tables::PageSetup page = brivok_render::paper::default_page(**current);

    auto drawing = session.doc_mut();
    if (!drawing) return std::unexpected(drawing.error());
    // The tab order is taken before the layout joins the list, so it counts the existing layouts
    // only.
    brivok_doc::tables::Layout layout(name, next_tab_order(**drawing));
    layout.pageSetup = page;
    (*drawing)->layouts.push_back(std::move(layout));

    NewLayout out{name, std::nullopt};
    if (viewport) {
        auto sheet = brivok_render::paper::sheet(**drawing, name);
        // The first viewport fills the printable part of the new sheet. This needs the layout
        // already stored, because the sheet is looked up by its name.
        const Bounds2 rect = sheet ? sheet->printable : Bounds2{};
        auto made = add_viewports(session, name, rect, 1, "");
        if (!made) return std::unexpected(made.error());
        // An empty list from add_viewports is not an error: the layout is answered without a
        // viewport handle.
        if (!made->empty()) out.viewport = made->front();
    }
    return out;
}

MachineResult new_layout_machine(Session&) { return std::make_unique<NewLayoutM>(); }

// Copies a layout with its page setup and objects under a new name, and answers that name. The
// objects get handles of their own, and the pairs of old and new handles drive the repair of links
// afterwards.
std::expected<std::string, EngineError> copy_layout(Session& session, const std::string& from,
                                                    const std::optional<std::string>& to) {
    auto current = session.doc();
    if (!current) return std::unexpected(current.error());
    auto source = layout_name("layout.copy", **current, from);
    if (!source) return std::unexpected(source.error());

    std::string name;
    if (to) {
        auto checked = check_name("layout.copy", **current, *to);
        if (!checked) return std::unexpected(checked.error());
        name = std::move(*checked);
    } else {
        // Takes the first free number. With "Plan" and "Plan (2)" present, copying "Plan" tries 2,
        // finds it taken and settles on "Plan (3)". Case is ignored, so "PLAN (2)" blocks the
        // number too.
        for (int k = 2; k <= kMaxCopyNumber && name.empty(); ++k) {
            std::string candidate = fmt::format("{} ({})", *source, k);
            const bool taken = std::any_of((*current)->layouts.begin(), (*current)->layouts.end(),
                                           [&](const auto& l) { return ascii::iequals(l.name, candidate); });
            if (!taken) name = std::move(candidate);
        }
        if (name.empty()) return std::unexpected(bad("layout.copy", msg::kNoFreeName));
    }

    auto drawing = session.doc_mut();
    if (!drawing) return std::unexpected(drawing.error());
    brivok_doc::Drawing& d = **drawing;
    // Copies the whole record, then replaces what must differ: the name, the tab order and the
    // object store. The store is emptied because the objects must not go in under their sources'
    // handles.
    brivok_doc::tables::Layout copy = *exact_layout(d, *source);
    copy.name = name;
    copy.tabOrder = next_tab_order(d);
    copy.entities = brivok_doc::store::EntityStore();

    // New handles in store order. Hatches, dimensions and viewport clips then follow the copies
    // of the objects they are tied to (a clip by another layout's object goes), and the copies
    // keep the other applications' data of their sources.
    std::vector<assoc::CopyPair> pairs;
    // The copy is still a local value here, so filling it can't disturb the store being read.
    for (const auto& e : exact_layout(d, *source)->entities) {
        auto h = d.next_handle.take();
        // Leaving here adds no half-filled layout, since the copy joins the drawing only after the
        // loop.
        if (!h) return std::unexpected(EngineError::from(h.error()));
        pairs.emplace_back(e->handle, *h);
        brivok_doc::entity::Entity c = *e;
        c.handle = *h;
        (void)copy.entities.push(std::move(c));
    }
    // Has to come before the two calls below: they get the drawing and the handle pairs, not the
    // copy, so the new objects must already be in the drawing.
    d.layouts.push_back(std::move(copy));
    assoc::repoint_copies(d, pairs);
    d.carry_kept(pairs);
    return name;
}

// Renames in the drawing first, then in the session's state, which also refers to layouts by name.
// An unset old name means the current layout; the Model tab has none, so there it must be given.
std::expected<RenamedLayout, EngineError> rename_layout(Session& session, std::optional<std::string> old,
                                                        const std::optional<std::string>& to) {
    if (!old && session.has_document()) old = (*session.state())->layout;
    if (!old) return std::unexpected(bad("layout.rename", msg::kFromInModelTab));
    auto state = session.state();
    if (!state) return std::unexpected(state.error());
    auto stored = layout_name("layout.rename", *(*state)->current, *old);
    if (!stored) return std::unexpected(stored.error());
    if (!to) return std::unexpected(bad("layout.rename", msg::kToRequired));
    auto name = check_name("layout.rename", *(*state)->current, *to, *stored);
    if (!name) return std::unexpected(name.error());

    auto drawing = session.doc_mut();
    if (!drawing) return std::unexpected(drawing.error());
    exact_layout_mut(**drawing, *stored)->name = *name;
    (**drawing).rename_kept(brivok_doc::Drawing::Named::Layout, *stored, *name);
    // A named view finds its sheet by name, as restore looks it up: left on the old name it
    // could not be restored, or went to a later layout that took the name.
    for (auto& v : (**drawing).views) {
        // Case is ignored because a view may spell the layout differently: renaming "Plan" to
        // "Site" also moves a view that says "PLAN".
        if (v.layout && !v.layout->empty() && ascii::iequals(*v.layout, *stored)) v.layout = *name;
    }
    DocState& doc = **state;
    doc.rename_layout_views(*stored, *name);
    // The current layout is held by name, so without this the session would stay on a name that no
    // longer exists.
    if (doc.layout == *stored) doc.layout = *name;
    session.touch();
    return RenamedLayout{*stored, *name};
}

std::expected<std::string, EngineError> delete_layout(Session& session, const std::string& name) {
    auto state = session.state();
    if (!state) return std::unexpected(state.error());
    auto stored = layout_name("layout.delete", *(*state)->current, name);
    if (!stored) return std::unexpected(stored.error());
    // Tested after the lookup, so an unknown name is reported as such even when one layout is
    // left, and before doc_mut, so a refusal removes nothing.
    if ((*state)->current->layouts.size() < 2) return std::unexpected(bad("layout.delete", msg::kKeepOne));

    auto drawing = session.doc_mut();
    if (!drawing) return std::unexpected(drawing.error());
    std::erase_if((*drawing)->layouts, [&](const auto& l) { return l.name == *stored; });
    DocState& doc = **state;
    doc.drop_layout_views(*stored);
    // Deleting the current layout returns the session to the Model tab. The active viewport and
    // the selection go with it, as they may refer to objects just erased. Deleting another layout
    // leaves all three as they were.
    if (doc.layout == *stored) {
        doc.layout.reset();
        doc.viewport.reset();
        doc.selection.clear();
    }
    session.touch();
    // Answers the stored spelling, which can differ from what the caller passed.
    return std::move(*stored);
}

}  // namespace brivok_engine::cmd::layout
