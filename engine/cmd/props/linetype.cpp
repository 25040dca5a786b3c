// LINETYPE: the drawing's linetypes and the built-in library, loading from the library (or,
// with a file or text, through the linetype-file loader) and the current linetype.
#include "base/ascii.hpp"
#include "doc/drawing.hpp"
#include "doc/json.hpp"
#include "doc/linetypes_builtin.hpp"
#include "doc/tables/name.hpp"
#include "engine/cmd/kit/command.hpp"
#include "engine/cmd/kit/json_answer.hpp"
#include "engine/cmd/kit/refusal_as.hpp"
#include "engine/cmd/props/linfile/linfile.hpp"
#include "engine/cmd/props/msg.hpp"
#include "engine/command.hpp"
#include "engine/params.hpp"
#include "engine/session.hpp"

namespace brivok_engine::cmd::props {

namespace {

using brivok_doc::tables::Linetype;
using brivok_doc::tables::same_name;

constexpr std::string_view kLinetypeId = "linetype";

}  // namespace

// Works in three stages: collect the library linetypes to add, check the name to make current,
// then write both at once. A failure in either of the first two leaves the drawing unchanged, so a
// load is not kept when `current` is refused.
std::expected<Json, EngineError> linetype_call(Session& session, const Json& params) {
    // The loader takes over such a call entirely, including its `load` and `current`, so the
    // library rules below do not apply to it.
    if (linfile::has_file(params)) return linfile::run(session, params);
    auto doc = session.doc();
    if (!doc) return std::unexpected(doc.error());
    const auto load = str_param(params, "load");
    const auto current = str_param(params, "current");
    // Every refusal is found on the shared drawing, so a refused call copies nothing.
    std::vector<Linetype> adding;
    if (load) {
        for (Linetype& l : brivok_doc::library::standard_linetypes_for(**doc)) {
            // "*" picks the whole library. Linetypes the drawing already has are passed over,
            // which keeps their definitions and avoids a second entry with the same name.
            const bool chosen = *load == "*" || same_name(l.name, *load);
            const bool have = (**doc).linetype(l.name) != nullptr;
            if (chosen && !have) adding.push_back(std::move(l));
        }
        // An empty `adding` has two meanings: the name is already loaded, which is fine, or it is
        // unknown, which is refused. Loading the same name twice therefore succeeds and adds
        // nothing the second time.
        if (adding.empty() && *load != "*" && (**doc).linetype(*load) == nullptr) {
            return std::unexpected(bad(kLinetypeId, msg::not_in_library(*load)));
        }
    }
    if (current) {
        // ByLayer and ByBlock are accepted without a matching entry in the drawing's linetypes.
        const bool by = same_name(*current, "ByLayer") || same_name(*current, "ByBlock");
        bool known = by || (**doc).linetype(*current) != nullptr;
        // The collected linetypes are not in the drawing yet, so they are searched separately.
        // This lets one call load a linetype and make it current.
        for (const Linetype& l : adding) known = known || same_name(l.name, *current);
        if (!known) return std::unexpected(bad(kLinetypeId, msg::linetype_not_loaded(*current)));
        if (auto why = brivok_engine::msg::xref_refusal("linetype", *current)) {
            return std::unexpected(bad(kLinetypeId, *why));
        }
    }
    const brivok_doc::Drawing* drawing = doc->get();
    // A plain listing, or a load that finds everything present, stays on the shared drawing and
    // takes nothing for writing.
    if (!adding.empty() || current) {
        auto d = session.doc_mut();
        if (!d) return std::unexpected(d.error());
        for (Linetype& l : adding) (*d)->linetypes.push_back(std::move(l));
        if (current) (*d)->header.set_str("CELTYPE", *current);
        // The answer is built from the drawing just written, so `loaded` includes the linetypes
        // added by this call.
        drawing = *d;
    }
    // The library is listed by name alone, while each loaded linetype also carries its
    // description.
    Json library = Json::array();
    for (const Linetype& l : brivok_doc::library::standard_linetypes()) library.push_back(l.name);
    Json loaded = Json::array();
    for (const Linetype& l : drawing->linetypes) loaded.push_back(Json{{"description", l.description}, {"name", l.name}});
    return Json{{"library", std::move(library)}, {"loaded", std::move(loaded)}};
}

namespace {

// `file` and `text` are read by the loader, which refuses them in its own words; the others are
// read here. Refusals name `linetype` for both rows.
constexpr kit::Param kLinetypeParams[] = {
    kit::text("current"), kit::text("load"), kit::value("file"), kit::value("text"), kit::boolean("reload"),
};

// Rebuilds the call as plain Json holding the keys that were given, the form linetype_call reads.
// An absent key stays absent, so "not given" remains distinct from a value such as reload: false.
std::expected<Json, EngineError> linetype_checked(Session& session, const kit::Params& p) {
    Json params = Json::object();
    for (std::string_view key : {"file", "text"}) {
        auto v = p.opt_value(key);
        if (!v) return std::unexpected(v.error());
        if (*v != nullptr) params[std::string(key)] = **v;
    }
    auto load = p.opt_text("load");
    if (!load) return std::unexpected(load.error());
    if (*load) params["load"] = **load;
    auto current = p.opt_text("current");
    if (!current) return std::unexpected(current.error());
    if (*current) params["current"] = **current;
    auto reload = p.opt_boolean("reload");
    if (!reload) return std::unexpected(reload.error());
    if (*reload) params["reload"] = **reload;
    return linetype_call(session, params);
}

// Refusals from the parameter checks, the library path and the file loader all pass through
// refusal_as here.
std::expected<kit::Answer, EngineError> run_linetype(Session& session, const kit::Params& p) {
    auto r = linetype_checked(session, p);
    if (!r) return std::unexpected(kit::refusal_as(kLinetypeId, std::move(r.error())));
    return kit::answer_of(*r);
}

}  // namespace

// Both rows share the schema and the handler; they differ in that `-linetype` names a machine,
// while `linetype` passes none and has the menu entry and aliases.
const kit::Register linetype_commands{
    kit::Command("linetype", "Linetype...", {.enabled = &has_doc, .undo = true})
        .menu({"Format", "Linetype..."})
        .aliases({"lt", "ltype"})
        .params(
            "{current?: name, load?: name | \"*\" (with a file: comma-separated names, wildcards), file?: path to a "
            ".lin file | text?: its contents, reload?: bool}")
        .machine(nullptr)
        .schema(kLinetypeParams)
        .run(&run_linetype),
    kit::Command("-linetype", "Linetype", {.enabled = &has_doc, .undo = true})
        .params("{current?, load?, file? | text?, reload?} (as LINETYPE)")
        .machine(&linfile::dash_linetype_machine)
        .schema(kLinetypeParams)
        .run(&run_linetype),
};

}  // namespace brivok_engine::cmd::props
