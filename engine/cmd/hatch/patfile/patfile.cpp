// The ways into the user pattern store: `hatch.patterns`, HATCH's patternFile / patternText
// parameters and a pattern file typed at the pattern prompt.
#include "engine/cmd/hatch/patfile/patfile.hpp"


#include <algorithm>
#include <mutex>

#include "base/ascii.hpp"
#include "doc/drawing.hpp"
#include "doc/json.hpp"
#include "engine/cmd/hatch/msg.hpp"
#include "engine/command.hpp"
#include "engine/helpers.hpp"
#include "engine/params.hpp"
#include "engine/session.hpp"

namespace brivok_engine::cmd::hatch::patfile {

namespace library = brivok_doc::library;
using brivok_base::ascii::iequals;

std::expected<Json, EngineError> run_patterns(Session&, const Json& params) {
    const auto clearing = opt_bool("hatch.patterns", params, "clear");
    if (!clearing) return std::unexpected(clearing.error());
    if (clearing->value_or(false)) clear();
    auto text = helpers::support_text("hatch.patterns", params, "file", "text");
    if (!text) return std::unexpected(text.error());
    Loaded loaded;
    if (*text) loaded = load((*text)->first);
    Json standard = Json::array();
    for (const auto& p : library::standard_patterns()) standard.push_back(p.name);
    Json user = Json::array();
    for (const auto& u : user_patterns()) {
        user.push_back(Json{{"name", u.name}, {"description", u.description}, {"families", u.lines.size()}});
    }
    return Json{{"standard", std::move(standard)},
                {"user", std::move(user)},
                {"added", loaded.added},
                {"warnings", loaded.warnings}};
}

std::expected<void, EngineError> load_param(const Json& params) {
    auto text = helpers::support_text("hatch", params, "patternFile", "patternText");
    if (!text) return std::unexpected(text.error());
    if (!*text) return {};
    const Loaded loaded = load((*text)->first);
    if (loaded.added.empty()) {
        return std::unexpected(
            cmd::bad("hatch", msg::nothing_read((*text)->second, loaded.warnings)));
    }
    return {};
}

std::optional<std::string> typed_file(Session& session, std::string_view typed) {
    if (!brivok_base::ascii::lower(typed).ends_with(".pat")) return std::nullopt;
    auto text = helpers::support_text("hatch", Json{{"file", std::string(typed)}}, "file", "text");
    if (!text || !*text) {
        if (!text) session.echo(text.error().text());
        return std::string();
    }
    const Loaded loaded = load((*text)->first);
    for (const auto& w : loaded.warnings) session.echo(w);
    session.echo(msg::loaded_from(typed, loaded.added));
    const auto slash = typed.find_last_of("/\\");
    std::string_view base = slash == std::string_view::npos ? typed : typed.substr(slash + 1);
    base.remove_suffix(std::min<std::size_t>(4, base.size()));
    for (const auto& name : loaded.added) {
        if (iequals(name, base)) return name;
    }
    return loaded.added.empty() ? std::string() : loaded.added.front();
}

}  // namespace brivok_engine::cmd::hatch::patfile
