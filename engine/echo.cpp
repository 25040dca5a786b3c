/*
 * Breaks text into lines and hands each to the session's echo. Results pass from the typed form to
 * the message form, then to the text form, which trims the final line end before splitting.
 */
#include "engine/echo.hpp"

#include <string>

#include <fmt/format.h>

#include "doc/json.hpp"
#include "engine/session.hpp"

namespace brivok_engine {

void echo_lines(Session& session, std::string_view text) {
    while (true) {
        const auto nl = text.find('\n');
        std::string_view line = text.substr(0, nl);
        // Only a carriage return before a line feed is dropped; one ending the last line stays.
        if (nl != std::string_view::npos && line.ends_with('\r')) line.remove_suffix(1);
        session.echo(std::string(line));
        if (nl == std::string_view::npos) break;
        text.remove_prefix(nl + 1);
    }
}

void echo_message_text(Session& session, std::string_view text) {
    if (text.empty()) return;
    // The final line's line feed ends it; the line feed itself starts none.
    if (text.ends_with('\n')) {
        text.remove_suffix(1);
        // Needed here because echo_lines no longer sees the line feed just removed.
        if (text.ends_with('\r')) text.remove_suffix(1);
    }
    echo_lines(session, text);
}

void echo_result(Session& session, const Json& result) {
    if (!result.is_object()) return;
    auto it = result.find("message");
    if (it == result.end() || !it->is_string()) return;
    echo_message_text(session, it->get_ref<const std::string&>());
}

void echo_typed_result(Session& session, std::string_view command_id, const Json& result) {
    if (!result.is_object()) return;
    // A "message" of any type ends the matter: one that isn't text echoes nothing, even beside
    // data.
    if (result.contains("message")) return echo_result(session, result);
    const auto data = result.find("data");
    if (data == result.end() || !data->is_string() || result.contains("path")) return;
    session.echo(fmt::format("`{}` returned its result as data only: no file was written", command_id));
}

}  // namespace brivok_engine
