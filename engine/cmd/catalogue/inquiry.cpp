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
    rows.append(kit::rows({"countlist", "counttable", "count"}));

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
