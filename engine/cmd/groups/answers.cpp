// The shared answers of the typed group commands (see answers.hpp).
#include "engine/cmd/groups/answers.hpp"

#include "base/unicode.hpp"
#include "doc/drawing.hpp"
#include "doc/tables/group.hpp"
#include "engine/cmd/groups/groups.hpp"
#include "engine/cmd/groups/msg.hpp"
#include "engine/session.hpp"

namespace brivok_engine::cmd::groups {

std::expected<bool, EngineError> listing_asked(Session& session, const Input& in) {
    if (!in.is_keyword("?")) return false;
    auto listed = echo_list(session);
    if (!listed) return std::unexpected(listed.error());
    return true;
}

std::expected<std::optional<std::size_t>, EngineError> named_group(Session& session, std::string_view text) {
    auto doc = session.doc();
    if (!doc) return std::unexpected(doc.error());
    if (auto found = find(**doc, text)) return found;
    session.echo(msg::echo_no_group_named(brivok_base::unicode::trim(text)));
    return std::nullopt;
}

std::expected<std::optional<std::size_t>, EngineError> picked(Session& session, const std::vector<Handle>& handles) {
    auto doc = session.doc();
    if (!doc) return std::unexpected(doc.error());
    const auto group = picked_group((*doc)->groups, handles);
    session.set_selection({});
    if (!group) session.echo(std::string(handles.empty() ? msg::kZeroFound : msg::kNotMember));
    return group;
}

bool renamed(Session& session, std::size_t index, std::string_view old_name, std::string_view text) {
    auto done = rename(session, index, text);
    if (!done) {
        session.echo(done.error().text());
        return false;
    }
    session.echo(msg::renamed(old_name, brivok_base::unicode::trim(text)));
    return true;
}

}  // namespace brivok_engine::cmd::groups
