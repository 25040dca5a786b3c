#include "engine/cmd/file/file.hpp"

#include "doc/json.hpp"
#include "engine/sysvar.hpp"

namespace brivok_engine::cmd::file {

std::vector<CommandSpec> specs() {
    std::vector<CommandSpec> out;
    auto add = [&](std::optional<std::string_view> shortcut, std::string_view id,
                   std::string_view label, std::vector<std::string_view> menu,
                   std::vector<std::string_view> aliases, std::string_view params, EnabledFn enabled,
                   RunFn run) {
        CommandSpec s;
        s.shortcut = shortcut;
        s.id = id;
        s.label = label;
        s.menu = std::move(menu);
        s.aliases = std::move(aliases);
        s.params = params;
        s.enabled = enabled;
        s.run = run;
        out.push_back(std::move(s));
    };
    add("Cmd+N", "new", "New Drawing...", {"File", "New Drawing..."}, {"qnew"},
        "{metric?: bool, template?: path to a .dwt/.dxf template (\".\" for none; default "
        "QNEWTEMPLATE)}",
        &always, &run_new);
    add("Cmd+O", "open", "Open...", {"File", "Open..."}, {}, "{path} | {data: base64, name}",
        &always, &run_open);
    add("Cmd+W", "close", "Close", {"File", "Close"}, {}, "{index?}", &has_doc, &run_close);
    add(std::nullopt, "closeall", "Close All", {"File", "Close All"}, {}, "", &always,
        &run_closeall);
    add("Cmd+S", "qsave", "Save", {"File", "Save"}, {"save"}, "{path?}", &has_doc,
        &run_qsave_reporting);
    add("Cmd+Shift+S", "saveas", "Save As...", {"File", "Save As..."}, {},
        "{path, version?: 2000|2004|2007|2010|2013|2018, binary?: bool}", &has_doc,
        &run_saveas_reporting);
    add(std::nullopt, "document.switch", "Switch Drawing", {}, {}, "{index}", &always, &run_switch);
    add(std::nullopt, "document.bytes", "Drawing as bytes", {}, {},
        "{format?: dxf, version?: 2000…2018, binary?: bool} → {data: base64}", &has_doc,
        &run_bytes);
    return out;
}

}  // namespace brivok_engine::cmd::file

namespace brivok_engine::cmd::file {

std::vector<sysvars::TableVar> variables() {
    sysvars::TableVar qnew;
    qnew.name = "QNEWTEMPLATE";
    qnew.get = [](const Session&) -> std::optional<Json> { return Json(templates::qnew_template()); };
    qnew.set = [](Session&, const Json& value) -> std::expected<void, EngineError> {
        if (!value.is_string()) return std::unexpected(bad("setvar", msg::invalid_value("QNEWTEMPLATE")));
        templates::set_qnew_template(value.get_ref<const std::string&>());
        return {};
    };
    return {qnew};
}

}  // namespace brivok_engine::cmd::file
