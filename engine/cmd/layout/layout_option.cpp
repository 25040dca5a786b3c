// LAYOUT: one option of the layout commands (new, copy, rename, delete, set, list) from its call;
// copy and rename take their layout from `name` when `from` is not given.
#include "base/ascii.hpp"
#include "engine/cmd/kit/command.hpp"
#include "engine/cmd/kit/command_call.hpp"
#include "engine/cmd/layout/layout.hpp"
#include "engine/cmd/layout/msg.hpp"
#include "engine/session.hpp"

namespace brivok_engine::cmd::layout {

namespace {

namespace ascii = brivok_base::ascii;

// One schema serves all the options, so nothing in it is marked required; each option checks the
// values it needs and ignores the rest.
constexpr kit::Param kLayoutParams[] = {
    // Absent: list.
    kit::text("option").defaulted(),
    kit::text("name"),
    kit::text("to"),
    // Callers of copy and rename may name the layout as layout.copy and layout.rename do; new
    // takes layout.new's `viewport`.
    kit::text("from").unlisted(),
    kit::boolean("viewport").unlisted(),
};

// The layout copy and rename act on: `from`, else `name`.
std::expected<std::optional<std::string>, EngineError> source_layout(const kit::Params& p) {
    // A `from` that is present wins outright: with from A and name B the source is A. If it cannot
    // be read, its error is returned instead of falling back on `name`.
    if (p.has("from")) return p.opt_text("from");
    return p.opt_text("name");
}

std::expected<kit::Answer, EngineError> layout_new_option(Session& session, const kit::Params& p) {
    auto name = p.opt_text("name");
    if (!name) return std::unexpected(name.error());
    auto viewport = p.opt_boolean("viewport");
    if (!viewport) return std::unexpected(viewport.error());
    // An absent name goes on as an empty optional, and `new_layout` then picks the next free name.
    // An absent `viewport` means true.
    auto made = new_layout(session, *name, viewport->value_or(true));
    if (!made) return std::unexpected(made.error());
    kit::Answer a = kit::Answer::object();
    a.set("name", made->name);
    // The `viewport` key is set in both cases, so callers can read it without first testing that
    // it exists; null says no viewport was made.
    if (made->viewport) {
        a.set("viewport", made->viewport->hex());
    } else {
        a.set_null("viewport");
    }
    return a;
}

std::expected<kit::Answer, EngineError> layout_copy_option(Session& session, const kit::Params& p) {
    auto from = source_layout(p);
    if (!from) return std::unexpected(from.error());
    // Copy has no default source, unlike rename, so a call with neither `from` nor `name` is
    // refused here, before `to` is read. The refusal is reported under `layout.copy`.
    if (!*from) return std::unexpected(bad("layout.copy", msg::kFromRequired));
    auto to = p.opt_text("to");
    if (!to) return std::unexpected(to.error());
    auto name = copy_layout(session, **from, *to);
    if (!name) return std::unexpected(name.error());
    kit::Answer a = kit::Answer::object();
    a.set("name", *name);
    return a;
}

std::expected<kit::Answer, EngineError> layout_rename_option(Session& session, const kit::Params& p) {
    auto from = source_layout(p);
    if (!from) return std::unexpected(from.error());
    auto to = p.opt_text("to");
    if (!to) return std::unexpected(to.error());
    // Both values may be empty. Without a source the current layout is renamed, and a missing `to`
    // is left for `rename_layout` to deal with.
    auto renamed = rename_layout(session, *from, *to);
    if (!renamed) return std::unexpected(renamed.error());
    kit::Answer a = kit::Answer::object();
    a.set("from", renamed->from).set("to", renamed->to);
    return a;
}

std::expected<kit::Answer, EngineError> layout_delete_option(Session& session, const kit::Params& p) {
    auto name = p.opt_text("name");
    if (!name) return std::unexpected(name.error());
    if (!*name) return std::unexpected(bad("layout.delete", msg::kNameRequired));
    auto stored = delete_layout(session, **name);
    if (!stored) return std::unexpected(stored.error());
    kit::Answer a = kit::Answer::object();
    // Answers with the stored spelling, which may differ from the request: asking for "layout2"
    // can delete and report "Layout2".
    a.set("deleted", *stored);
    return a;
}

std::expected<kit::Answer, EngineError> run_layout_option(Session& session, const kit::Params& p) {
    auto given = p.opt_text("option");
    if (!given) return std::unexpected(given.error());
    // Lowering the text first lets "New", "NEW" and "n" all reach the same branch. No option at
    // all means list, while an unknown one falls through to the refusal at the end.
    const std::string option = ascii::lower(given->value_or("list"));
    if (option == "new" || option == "n") return layout_new_option(session, p);
    if (option == "copy" || option == "c") return layout_copy_option(session, p);
    if (option == "rename" || option == "r") return layout_rename_option(session, p);
    if (option == "delete" || option == "d") return layout_delete_option(session, p);
    if (option == "list" || option == "?") {
        // List and set are commands of their own, looked up by name when the call is made. Both
        // the entry and its run function are tested first, since either may be null.
        const CommandSpec* list = session.commands().find("layout.list");
        if (list == nullptr || list->run == nullptr) return std::unexpected(p.bad(msg::kListMissing));
        return kit::call_with_texts(session, *list, {});
    }
    if (option == "set" || option == "s") {
        const CommandSpec* set = session.commands().find("layout.set");
        if (set == nullptr || set->run == nullptr) return std::unexpected(p.bad(msg::kSetMissing));
        auto name = p.opt_text("name");
        if (!name) return std::unexpected(name.error());
        // The name is passed on even when it is absent, so its handling stays with `layout.set`.
        const kit::TextArg args[] = {{"name", std::move(*name)}};
        return kit::call_with_texts(session, *set, args);
    }
    return std::unexpected(p.bad(msg::kBadOption));
}

}  // namespace

// Typed use goes through the prompt machine and calls with parameters go through
// `run_layout_option`. The command is enabled only when `has_doc` allows it.
const kit::Register layout_option_commands{
    kit::Command("layout", "Layout", {.enabled = &has_doc, .undo = true})
        .aliases({"lo", "-layout"})
        .params("{option: new|copy|delete|rename|set|list, name?, to?} (typed LAYOUT / -LAYOUT: option prompts)")
        .schema(kLayoutParams)
        .machine(&prompts::layout_machine)
        .run(&run_layout_option),
};

}  // namespace brivok_engine::cmd::layout
