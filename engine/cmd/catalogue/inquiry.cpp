// The inquiry commands (position 26): measuring, listing and status reports, then drawing.inspect
// and entities; the counting and region commands follow them. Their code is in
// engine/cmd/inquiry/.
#include "engine/cmd/catalogue/catalogue.hpp"
#include "engine/cmd/kit/rows.hpp"

namespace brivok_engine::cmd::inquiry {

// Defined with their commands.
std::expected<Json, EngineError> run_inspect(Session& session, const Json& params);
std::expected<Json, EngineError> run_entities(Session& session, const Json& params);

}  // namespace brivok_engine::cmd::inquiry

namespace brivok_engine::cmd::inquiry::regions {

std::expected<Json, EngineError> run_massprop(Session& session, const Json& params);
MachineResult massprop_machine(Session& session);

}  // namespace brivok_engine::cmd::inquiry::regions

namespace brivok_engine::cmd::inquiry::count {

std::expected<Json, EngineError> run_countlist(Session& session, const Json& params);
std::expected<Json, EngineError> run_counttable(Session& session, const Json& params);
std::expected<Json, EngineError> run_count(Session& session, const Json& params);
MachineResult table_machine(Session& session);
MachineResult machine(Session& session);

}  // namespace brivok_engine::cmd::inquiry::count

namespace brivok_engine::cmd::inquiry {

std::vector<CommandSpec> specs() {
    kit::Rows rows({.enabled = &has_doc});
    rows.append(kit::rows({"dist", "id", "list", "area", "time", "status"}));
    rows.add("drawing.inspect", "Inspect Drawing").params("{entities?: bool, limit?: n}").run(&run_inspect);
    rows.add("entities", "Query Entities")
        .params(
            "{type?, layer?, window?: [[x,y],[x,y]], crossing?: bool (default true; false = entirely inside), "
            "limit?, offset?} \xE2\x86\x92 {count (all matches), returned, offset, entities}")
        .run(&run_entities);
    rows.add("countlist", "Count List")
        .params("{space?: all (default)|current|model|<layout>, nested?: bool} \xE2\x86\x92 per-block counts, as COUNT")
        .run(&count::run_countlist);
    rows.add("counttable", "Count Table")
        .params("{at: [x,y], space?: current (default)|model|all|<layout>, nested?: bool} \xE2\x86\x92 {handle}: a table of "
                "the block counts")
        .machine(&count::table_machine)
        .undo()
        .run(&count::run_counttable);
    rows.add("count", "Count")
        .menu({"Tools", "Count"})
        .params(
            "{block?, object?: handle (count objects like this one), space?: current|model|all|<layout> (default "
            "current), handles?: [...] (count in these objects), nested?: bool (default true), highlight?: bool} "
            "\xE2\x86\x92 {blocks: {name: n}, nested: {name: n}, spaces: {space: {name: n}}, total} | {block, count, "
            "nested, handles}, plus `message`")
        .machine(&count::machine)
        .run(&count::run_count);

    // The region commands come last.
    rows.append(kit::rows({"union", "subtract", "intersect"}));
    rows.add("massprop", "Region/Mass Properties")
        .menu({"Tools", "Inquiry", "Region/Mass Properties"})
        .params("{handles?} (regions) \xE2\x86\x92 properties of each")
        .machine(&regions::massprop_machine)
        .run(&regions::run_massprop);
    return std::move(rows).take();
}

}  // namespace brivok_engine::cmd::inquiry
