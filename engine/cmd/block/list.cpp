// The block list (blocks.list) and BASE, the drawing's insertion base point.
#include "doc/drawing.hpp"
#include "base/json_sink.hpp"
#include "engine/cmd/block/block.hpp"
#include "engine/cmd/block/msg.hpp"
#include "engine/cmd/kit/command.hpp"
#include "engine/command.hpp"
#include "engine/session.hpp"

namespace brivok_engine::cmd::blocks {

namespace {

// The named blocks, each {base, description, entities, name}, in key order.
struct BlockList {
    // Borrowed, not owned: the drawing must outlive the list until serialize has run.
    const brivok_doc::Drawing* drawing;
};
void serialize(brivok_base::json::Sink& sink, const BlockList& list) {
    sink.begin_array();
    for (const auto& [key, block] : list.drawing->blocks) {
        // Anonymous blocks are left out, so a drawing that has no others gives an empty array.
        if (block->anonymous) continue;
        sink.begin_object();
        sink.key("base");
        sink.begin_array();
        // Only x and y are written; the z of the base point does not appear in the list.
        sink.number(block->base.x);
        sink.number(block->base.y);
        sink.end_array();
        sink.member("description", block->description);
        sink.member_uint("entities", block->entities.len());
        sink.member("name", block->name);
        sink.end_object();
    }
    sink.end_array();
}

std::expected<kit::Answer, EngineError> run_blocks_list(Session& session, const kit::Params&) {
    auto d = session.doc();
    if (!d) return std::unexpected(d.error());
    kit::Answer a = kit::Answer::object();
    a.record("blocks", BlockList{&**d});
    return a;
}

constexpr kit::Param kBaseParams[] = {kit::point("at").required()};

// The point is checked before the mutable document is requested, so a missing or too distant point
// returns an error with the drawing untouched. INSBASE is the same header value that
// insert_file::define takes as the base point when a drawing is inserted as a block.
std::expected<kit::Answer, EngineError> run_base(Session& session, const kit::Params& p) {
    auto at = p.point("at");
    if (!at) return std::unexpected(at.error());
    if (!within_reach(*at)) return std::unexpected(p.bad(msg::point_out_of_reach("at")));
    auto d = session.doc_mut();
    if (!d) return std::unexpected(d.error());
    (*d)->header.set("INSBASE", brivok_doc::header::HVal::point(at->to3()));
    return kit::Answer();
}

}  // namespace

// Both commands are enabled through has_doc, yet their handlers still test the document and return
// its error. Only `base` is marked for undo, since it changes the header while `blocks.list` just
// reads.
const kit::Register list_commands{
    kit::Command("base", "Base", {.enabled = &has_doc, .undo = true})
        .menu({"Draw", "Block", "Base"})
        .params("{at: [x,y]}")
        .schema(kBaseParams)
        .run(&run_base),
    kit::Command("blocks.list", "List Blocks", {.enabled = &has_doc}).run(&run_blocks_list),
};

}  // namespace brivok_engine::cmd::blocks
