// The module's table-backed variables QNEWTEMPLATE, the template NEW starts from, and ACADVER,
// the release the active drawing is saved in. The variable table passes their values as JSON,
// which is why this file reads it.
#include "doc/drawing.hpp"
#include "doc/json.hpp"
#include "engine/cmd/catalogue/catalogue.hpp"
#include "engine/cmd/file/file.hpp"
#include "engine/cmd/kit/file_hooks.hpp"
#include "engine/session.hpp"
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
    // A release a drawing can be saved in, by code or year, stored as its code: a text that named
    // none was saved as another release than it said.
    sysvars::TableVar acadver;
    acadver.name = "ACADVER";
    acadver.get = [](const Session& session) -> std::optional<Json> {
        auto d = session.doc();
        if (!d) return std::nullopt;
        return sysvars::header_get((*d)->header, "ACADVER");
    };
    acadver.set = [](Session& session, const Json& value) -> std::expected<void, EngineError> {
        const auto release = value.is_string() ? kit::parse_release(value.get_ref<const std::string&>()) : std::nullopt;
        if (!release) {
            return std::unexpected(bad("setvar", brivok_engine::msg::invalid_value(
                                                     "ACADVER", "AC1015, AC1018, AC1021, AC1024, AC1027 or AC1032")));
        }
        auto d = session.doc_mut();
        if (!d) return std::unexpected(d.error());
        (*d)->header.set_str("ACADVER", std::string(kit::release_code(*release)));
        return {};
    };
    return {qnew, acadver};
}

}  // namespace brivok_engine::cmd::file
