// groups.list: every group as JSON, with the members that still exist.
#include "doc/drawing.hpp"
#include "doc/tables/group.hpp"
#include "engine/cmd/groups/groups.hpp"
#include "engine/cmd/kit/command.hpp"
#include "engine/session.hpp"

namespace brivok_engine::cmd::groups {

namespace {

// The listing of every group of the drawing.
struct GroupListing {
    // Borrowed from the session, not owned, so the listing must be written while that drawing is
    // alive.
    const brivok_doc::Drawing* drawing;
};

// Walks the groups in drawing order and writes each one's keys alphabetically.
void serialize(brivok_base::json::Sink& sink, const GroupListing& r) {
    sink.begin_array();
    for (const auto& g : r.drawing->groups) {
        sink.begin_object();
        sink.member("description", std::string_view(g.description));
        sink.key("members");
        sink.begin_array();
        for (Handle h : g.members) {
            // Handles of missing objects are skipped, so a group whose members are all gone still
            // appears, with an empty array.
            if (exists(*r.drawing, h)) sink.string(h.hex());
        }
        sink.end_array();
        sink.member("name", std::string_view(g.name));
        sink.member("selectable", g.selectable);
        // Derived from the name: "*A1" gives true, "Walls" false.
        sink.member("unnamed", g.name.starts_with('*'));
        sink.end_object();
    }
    sink.end_array();
}

std::expected<kit::Answer, EngineError> run_groups_list(Session& session, const kit::Params&) {
    auto doc = session.doc();
    if (!doc) return std::unexpected(doc.error());
    kit::Answer a = kit::Answer::object();
    // Hands over only a pointer to the drawing; serialize() turns it into JSON.
    a.record("groups", GroupListing{&**doc});
    return a;
}

}  // namespace

// Listing changes nothing, so undo is switched off against the shared row defaults, which turn it
// on.
const kit::Register list_commands{
    kit::Command("groups.list", "List Groups", kRowDefaults)
        .params("{} \u2192 {groups: [{name, description, selectable, unnamed, members: [handles]}]}")
        .undo(false)
        .run(&run_groups_list),
};

}  // namespace brivok_engine::cmd::groups
