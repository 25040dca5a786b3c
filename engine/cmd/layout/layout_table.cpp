// layout.new, layout.copy, layout.rename and layout.delete from parameters: the commands that
// add to and edit the layout table (their work is in layouts.cpp, which LAYOUT's options share).
#include "base/json_sink.hpp"
#include "engine/cmd/kit/command.hpp"
#include "engine/cmd/layout/layout.hpp"
#include "engine/cmd/layout/msg.hpp"
#include "engine/session.hpp"

namespace brivok_engine::cmd::layout {

namespace {

// Both are optional, so an empty call is valid and makes a layout with a generated name and a
// viewport.
constexpr kit::Param kLayoutNewParams[] = {kit::text("name"), kit::boolean("viewport")};
// Every refusal of `name` is "`name` is required".
constexpr kit::Param kLayoutDeleteParams[] = {kit::text("name").required().bare_refusal()};
// Rename and copy mirror each other: rename can do without `from`, taking the current layout, but
// needs the new name, while copy needs its source and can make up a name for the result.
constexpr kit::Param kLayoutRenameParams[] = {kit::text("from"), kit::text("to").required().bare_refusal()};
constexpr kit::Param kLayoutCopyParams[] = {kit::text("from").required().bare_refusal(), kit::text("to")};

// The viewport made, or null.
struct MadeViewport {
    // Empty when the layout was made without a viewport.
    std::optional<Handle> handle;
};

// Lets an answer write the viewport as one value: the handle in hexadecimal text, or null when
// there is none.
void serialize(brivok_base::json::Sink& sink, const MadeViewport& v) {
    if (v.handle) {
        sink.string(v.handle->hex());
    } else {
        sink.null();
    }
}

std::expected<kit::Answer, EngineError> run_layout_new(Session& session, const kit::Params& p) {
    auto name = p.opt_text("name");
    if (!name) return std::unexpected(name.error());
    auto viewport = p.opt_boolean("viewport");
    if (!viewport) return std::unexpected(viewport.error());
    // The outer results have been checked by now, so `*name` is still an optional and may be
    // empty, which asks `new_layout` for a free name.
    auto made = new_layout(session, *name, viewport->value_or(true));
    if (!made) return std::unexpected(made.error());
    kit::Answer a = kit::Answer::object();
    a.set("name", made->name).record("viewport", MadeViewport{made->viewport});
    return a;
}

std::expected<kit::Answer, EngineError> run_layout_delete(Session& session, const kit::Params& p) {
    auto name = p.text("name");
    if (!name) return std::unexpected(name.error());
    // `delete_layout` ignores ASCII case and refuses to remove the last layout; the name it
    // returns is the stored one.
    auto stored = delete_layout(session, *name);
    if (!stored) return std::unexpected(stored.error());
    kit::Answer a = kit::Answer::object();
    a.set("deleted", *stored);
    return a;
}

std::expected<kit::Answer, EngineError> run_layout_rename(Session& session, const kit::Params& p) {
    auto from = p.opt_text("from");
    if (!from) return std::unexpected(from.error());
    // A missing `to` is refused where the rename comes to it, after the layout is found.
    std::optional<std::string> to;
    // Reading `to` only when it is present keeps two cases apart: a value that cannot be read
    // fails here, while a missing one goes on as an empty optional. With an unknown `from` and no
    // `to`, the caller therefore hears about the layout first.
    if (p.has("to")) {
        auto given = p.text("to");
        if (!given) return std::unexpected(given.error());
        to = std::move(*given);
    }
    auto renamed = rename_layout(session, *from, to);
    if (!renamed) return std::unexpected(renamed.error());
    kit::Answer a = kit::Answer::object();
    a.set("from", renamed->from).set("to", renamed->to);
    return a;
}

std::expected<kit::Answer, EngineError> run_layout_copy(Session& session, const kit::Params& p) {
    // The source is read before the target, so when both are wrong the refusal is about `from`.
    auto from = p.text("from");
    if (!from) return std::unexpected(from.error());
    auto to = p.opt_text("to");
    if (!to) return std::unexpected(to.error());
    auto name = copy_layout(session, *from, *to);
    if (!name) return std::unexpected(name.error());
    kit::Answer a = kit::Answer::object();
    a.set("name", *name);
    return a;
}

// Shared by the four commands below, so a change here affects all of them. Each edits the
// document, hence the need for an open one and for undo.
constexpr kit::Defaults kLayoutTableDefaults{.enabled = &has_doc, .undo = true};

}  // namespace

// Only `layout.new` has a prompt machine beside its run function; the other three are registered
// with a run function alone and work from parameters.
const kit::Register layout_table_commands{
    kit::Command("layout.new", "New Layout", kLayoutTableDefaults)
        .menu({"Insert", "Layout", "New Layout"})
        .params("{name?, viewport?: bool (default true)} → {name, viewport}")
        .schema(kLayoutNewParams)
        .machine(&new_layout_machine)
        .run(&run_layout_new),
    kit::Command("layout.delete", "Delete Layout", kLayoutTableDefaults)
        .params("{name}")
        .schema(kLayoutDeleteParams)
        .run(&run_layout_delete),
    kit::Command("layout.rename", "Rename Layout", kLayoutTableDefaults)
        .params("{from?: current layout, to}")
        .schema(kLayoutRenameParams)
        .run(&run_layout_rename),
    kit::Command("layout.copy", "Copy Layout", kLayoutTableDefaults)
        .params("{from, to?}")
        .schema(kLayoutCopyParams)
        .run(&run_layout_copy),
};

}  // namespace brivok_engine::cmd::layout
