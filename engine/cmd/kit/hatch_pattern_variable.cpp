// HPNAME, the hatch module's table-backed variable: the pattern new hatches take. It holds only a
// pattern there are lines for, so that a hatch made with it is drawn and saved as a pattern.
#include <optional>
#include <string>

#include "base/ascii.hpp"
#include "base/unicode.hpp"
#include "doc/drawing.hpp"
#include "doc/json.hpp"
#include "engine/cmd/kit/hatch_patterns.hpp"
#include "engine/command.hpp"
#include "engine/error.hpp"
#include "engine/session.hpp"
#include "engine/sysvar.hpp"

namespace brivok_engine::cmd::kit::hatch_patterns {

namespace {

std::optional<Json> hpname_get(const Session& session) {
    auto doc = session.doc();
    if (!doc) return std::nullopt;
    const auto* held = (*doc)->header.get("HPNAME");
    if (held != nullptr && held->if_text() != nullptr) return Json(*held->if_text());
    return Json(std::string(kDefaultPattern));
}

std::expected<void, EngineError> hpname_set(Session& session, const Json& value) {
    // Upper case, as the typed HATCH stores a pattern it takes.
    const std::string name =
        value.is_string() ? brivok_base::ascii::upper(brivok_base::unicode::trim(value.get_ref<const std::string&>())) : "";
    if (!known(name)) {
        return std::unexpected(
            bad("setvar", brivok_engine::msg::invalid_value("HPNAME", "the name of a built-in or loaded hatch pattern")));
    }
    auto drawing = session.doc_mut();
    if (!drawing) return std::unexpected(drawing.error());
    (*drawing)->header.set_str("HPNAME", name);
    return {};
}

}  // namespace

sysvars::TableVar hpname_variable() {
    sysvars::TableVar v;
    v.name = "HPNAME";
    v.get = &hpname_get;
    v.set = &hpname_set;
    return v;
}

}  // namespace brivok_engine::cmd::kit::hatch_patterns
