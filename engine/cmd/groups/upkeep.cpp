// The group upkeep after every command, and the module's registration with the session. It lies
// on the road of every command: without groups, or when the command left the drawing the very
// same shared value, it returns before any lookup; otherwise it reads without copying and copies
// the drawing only once a group is found stale.
#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "doc/drawing.hpp"
#include "doc/tables/group.hpp"
#include "engine/cmd/groups/groups.hpp"
#include "engine/cmd/groups/pick.hpp"
#include "engine/doc_state.hpp"
#include "engine/session.hpp"

namespace brivok_engine::cmd::groups {

namespace {

bool stale(const brivok_doc::Drawing& drawing, const brivok_doc::tables::Group& g) {
    return g.members.empty() ||
           !std::ranges::all_of(g.members, [&](Handle h) { return exists(drawing, h); });
}

}  // namespace

void after_command(Session& session, const hooks::DrawingPtr& before) {
    auto state = session.state();
    if (!state) return;
    DocState& doc = **state;
    const hooks::DrawingPtr current = doc.current;
    if (current->groups.empty()) return;
    if (before && before.get() == current.get()) return;
    if (!std::ranges::any_of(current->groups, [&](const auto& g) { return stale(*current, g); })) return;
    // The drawing as its file gave it (just opened): cleaned, it is still what the file holds, so
    // the document shows no unsaved change that nobody made.
    const bool as_saved = doc.saved == current;
    auto d = session.doc_mut();
    if (!d) return;
    // Only the stale groups are touched, so the others stay shared with the undo versions.
    auto& groups = (*d)->groups;
    for (std::size_t i = 0; i < groups.size(); ++i) {
        if (!stale(*current, std::as_const(groups)[i])) continue;
        std::erase_if(groups[i].members, [&](Handle h) { return !exists(*current, h); });
    }
    std::vector<std::string> gone;
    groups.erase_if([&](const brivok_doc::tables::Group& g) {
        if (!g.members.empty()) return false;
        gone.push_back(g.name);
        return true;
    });
    for (const std::string& name : gone) (*d)->forget_kept(brivok_doc::Drawing::Named::Group, name);
    if (as_saved) doc.saved = doc.current;
}

void install() {
    hooks::set_groups(&after_command);
    hooks::set_expand(&pick::expand);
}

}  // namespace brivok_engine::cmd::groups
