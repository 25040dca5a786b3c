// The module's table-backed variable QNEWTEMPLATE, the template NEW starts from. The variable
// table passes its value as JSON, which is why this file reads it.
#include "doc/json.hpp"
#include "engine/cmd/catalogue/catalogue.hpp"
#include "engine/cmd/file/file.hpp"
#include "engine/sysvar.hpp"

namespace brivok_engine::cmd::file {

std::vector<sysvars::TableVar> variables() {
    sysvars::TableVar qnew;
    qnew.name = "QNEWTEMPLATE";
    qnew.get = [](const Session&) -> std::optional<Json> { return Json(templates::qnew_template()); };
    qnew.set = [](Session&, const Json& value) -> std::expected<void, EngineError> {
        if (!value.is_string()) return std::unexpected(bad("setvar", brivok_engine::msg::invalid_value("QNEWTEMPLATE")));
        templates::set_qnew_template(value.get_ref<const std::string&>());
        return {};
    };
    return {qnew};
}

}  // namespace brivok_engine::cmd::file
