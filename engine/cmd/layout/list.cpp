// layout.list: the layouts in tab order, each with its page setup and its viewports (the paper
// space viewport itself left out).
#include <algorithm>

#include "base/json_sink.hpp"
#include "doc/drawing.hpp"
#include "doc/entity/entity.hpp"
#include "engine/cmd/kit/command.hpp"
#include "engine/cmd/layout/layout.hpp"
#include "engine/session.hpp"

namespace brivok_engine::cmd::layout {

namespace {

using brivok_doc::entity::EntityKind;

// Borrows its layout from the open drawing, so it holds only while the drawing's layout list is
// unchanged.
struct ListedLayout {
    const brivok_doc::tables::Layout* layout;
    bool current;
    std::vector<Handle> viewports;
};

// The answer: an array of the layouts' records, members in name order as every answer has them.
struct LayoutListing {
    std::vector<ListedLayout> layouts;
};

// The keys are written by hand in name order, so a new one must go in at its alphabetical place,
// not at the end.
void serialize(brivok_base::json::Sink& s, const LayoutListing& listing) {
    s.begin_array();
    for (const auto& l : listing.layouts) {
        s.begin_object();
        s.member("current", l.current);
        s.member("name", std::string_view(l.layout->name));
        s.key("page");
        serialize(s, l.layout->pageSetup);
        s.member_uint("tabOrder", l.layout->tabOrder);
        s.key("viewports");
        s.begin_array();
        for (Handle h : l.viewports) s.string(h.hex());
        s.end_array();
        s.end_object();
    }
    s.end_array();
}

std::expected<kit::Answer, EngineError> run_layout_list(Session& session, const kit::Params&) {
    auto state = session.state();
    if (!state) return std::unexpected(state.error());
    const DocState& doc = **state;
    std::vector<const brivok_doc::tables::Layout*> sorted;
    for (const auto& l : doc.current->layouts) sorted.push_back(&l);
    // Sorts pointers, leaving the drawing's own order alone. Being stable, it keeps layouts with
    // equal tab orders in stored order, so repeated listings agree.
    std::stable_sort(sorted.begin(), sorted.end(), [](const auto* a, const auto* b) { return a->tabOrder < b->tabOrder; });
    LayoutListing listing;
    for (const auto* l : sorted) {
        // In the Model tab doc.layout is empty and equals no name, so every record has current
        // false.
        ListedLayout& entry = listing.layouts.emplace_back(ListedLayout{l, doc.layout == l->name, {}});
        for (const auto& e : l->entities) {
            const auto* vp = e->kind.get_if<EntityKind::Type::Viewport>();
            // Id 1 marks the paper space viewport, which is skipped. The others are listed in the
            // order of the layout's object store, so a layout holding ids 1, 2 and 3 lists two
            // handles.
            if (vp != nullptr && vp->id != 1) entry.viewports.push_back(e->handle);
        }
    }
    return kit::Answer::whole(listing);
}

}  // namespace

// A namespace-scope object: constructing it registers the command at program start, with no call
// from elsewhere.
const kit::Register list_commands{
    kit::Command("layout.list", "List Layouts", {.enabled = &has_doc})
        .params("→ [{name, tabOrder, page, viewports}]")
        .run(&run_layout_list),
};

}  // namespace brivok_engine::cmd::layout
