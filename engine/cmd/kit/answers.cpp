/*
 * Small helpers that build common JSON results directly, without an Answer, and pass messages,
 * typed words and variable texts on to the session's routines.
 */
#include "engine/cmd/kit/answers.hpp"

#include <cmath>

#include "base/ascii.hpp"
#include "doc/json.hpp"
#include "engine/echo.hpp"
#include "engine/session.hpp"
#include "engine/sysvar.hpp"

namespace brivok_engine::cmd::kit {

Json added(Handle handle) { return Json{{"handle", handle.hex()}}; }

Json added_all(const std::vector<Handle>& handles) {
    Json list = Json::array();
    for (Handle h : handles) list.push_back(h.hex());
    return Json{{"handles", std::move(list)}};
}

Json number(double v) { return std::isfinite(v) ? Json(v) : Json(nullptr); }

Json point(brivok_geom::Vec2 p) { return Json::array({number(p.x), number(p.y)}); }

EngineError message(std::string_view text) { return EngineError::message(std::string(text)); }

// The session's own form: line by line, and an empty message echoes no empty line.
void echo_message(Session& session, const Json& result) { echo_result(session, result); }

std::optional<std::string> typed_word(const Input& in) {
    // Keyword and text inputs are let through before the string is read; a point or a bare Enter
    // gives no word.
    if (!in.is(Input::Kind::Keyword) && !in.is(Input::Kind::Text)) return std::nullopt;
    return brivok_base::ascii::lower(brivok_base::ascii::trim(in.str()));
}

// ---- JSON values handed to other families' routines ----

const Json& empty_object() {
    // Built on the first call and kept until the program ends, so callers may hold the reference.
    static const Json kEmpty = Json::object();
    return kEmpty;
}

std::expected<void, EngineError> set_variable(Session& session, std::string_view name, std::string_view text) {
    // The value goes in as a JSON string even when it looks like a number: 12 is passed as "12".
    return sysvars::set(session, name, Json(std::string(text)));
}

}  // namespace brivok_engine::cmd::kit
