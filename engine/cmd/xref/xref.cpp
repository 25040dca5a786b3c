// XREF: the xrefs of the drawing as records (a front end shows its references palette instead).
#include "engine/cmd/kit/command.hpp"
#include "engine/cmd/xref/msg.hpp"
#include "engine/cmd/xref/xref.hpp"
#include "engine/session.hpp"

namespace brivok_engine::cmd::xref {

namespace {

std::expected<kit::Answer, EngineError> run_xref(Session& session, const kit::Params&) {
    auto list = records(session, "*");
    if (!list) return std::unexpected(list.error());
    if (list->empty()) session.echo(std::string(msg::kNoXrefs));
    kit::Answer a = kit::Answer::object();
    a.record("xrefs", *list);
    return a;
}

}  // namespace

const kit::Register xref_commands{
    kit::Command("xref", "Reference Manager", {.enabled = &has_doc})
        .menu({"Window", "Reference Manager"})
        .aliases({"xr", "externalreferences"})
        .params(
            "{} \u2192 {xrefs: [{name, path, foundAt, type: Attach|Overlay, status: Loaded|Unloaded|Not Found|"
            "Unresolved|Unreferenced|Not loaded, references, objects}]} (the app opens the External References "
            "palette instead)")
        .run(&run_xref),
};

}  // namespace brivok_engine::cmd::xref
