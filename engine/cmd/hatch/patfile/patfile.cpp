// The ways into the user pattern store: `hatch.patterns`, HATCH's patternFile / patternText
// parameters and a pattern file typed at the pattern prompt.
#include "engine/cmd/hatch/patfile/patfile.hpp"


#include <algorithm>
#include <mutex>

#include "base/ascii.hpp"
#include "doc/drawing.hpp"
#include "engine/cmd/hatch/msg.hpp"
#include "engine/cmd/kit/command.hpp"
#include "engine/cmd/kit/value_forms.hpp"
#include "engine/session.hpp"

namespace brivok_engine::cmd::hatch::patfile {

namespace library = brivok_doc::library;
using brivok_base::ascii::iequals;

namespace {

// These names must match the strings `run_patterns` looks up.
constexpr kit::Param kPatternsParams[] = {
    kit::text("file").must_be("a file path"),
    kit::text("text"),
    kit::boolean("clear"),
};

// The user patterns as the listing shows them: name, description and the number of line families.
struct UserListing {
    // A view that owns nothing: the patterns must stay alive until the listing is serialized.
    std::span<const UserPattern> patterns;
};

// Writes the size of `lines`, not the lines themselves; an empty store gives an empty array.
void serialize(brivok_base::json::Sink& sink, const UserListing& l) {
    sink.begin_array();
    for (const auto& u : l.patterns) {
        sink.begin_object();
        sink.member("description", std::string_view(u.description));
        sink.member_uint("families", u.lines.size());
        sink.member("name", std::string_view(u.name));
        sink.end_object();
    }
    sink.end_array();
}

std::expected<kit::Answer, EngineError> run_patterns(Session&, const kit::Params& p) {
    const auto clearing = p.opt_boolean("clear");
    if (!clearing) return std::unexpected(clearing.error());
    // Clearing comes before loading, so `clear` together with a file replaces the user patterns
    // instead of wiping those just read.
    if (clearing->value_or(false)) clear();
    auto text = kit::support_text(p, "file", "text");
    if (!text) return std::unexpected(text.error());
    Loaded loaded;
    // With neither file nor text, `loaded` stays empty and the command just lists the patterns.
    if (*text) loaded = load((*text)->first);
    std::vector<std::string> standard;
    for (const auto& pattern : library::standard_patterns()) standard.push_back(pattern.name);
    // Read after the load, so the listing already includes what this call added.
    const auto users = user_patterns();
    kit::Answer a = kit::Answer::object();
    a.set("standard", std::span<const std::string>(standard))
        .record("user", UserListing{users})
        .set("added", std::span<const std::string>(loaded.added))
        .set("warnings", std::span<const std::string>(loaded.warnings));
    return a;
}

}  // namespace

std::optional<std::string> typed_file(Session& session, std::string_view typed) {
    // Compared in lower case, so "BRICK.PAT" counts as a file name too.
    if (!brivok_base::ascii::lower(typed).ends_with(".pat")) return std::nullopt;
    auto text = kit::support_file("hatch", typed);
    if (!text || !*text) {
        if (!text) session.echo(text.error().text());
        // Empty rather than none: the text was a file name, but it gave no pattern to use.
        return std::string();
    }
    const Loaded loaded = load((*text)->first);
    for (const auto& w : loaded.warnings) session.echo(w);
    session.echo(msg::loaded_from(typed, loaded.added));
    const auto slash = typed.find_last_of("/\\");
    std::string_view base = slash == std::string_view::npos ? typed : typed.substr(slash + 1);
    // Drops the four characters of ".pat": "lib/Brick.PAT" becomes "Brick".
    base.remove_suffix(std::min<std::size_t>(4, base.size()));
    for (const auto& name : loaded.added) {
        // Returns the name as the store spells it: if that file adds TILE and BRICK, the result is
        // BRICK, though TILE came first.
        if (iequals(name, base)) return name;
    }
    return loaded.added.empty() ? std::string() : loaded.added.front();
}

// The params text only describes the call to readers; a new parameter also needs an entry in
// `kPatternsParams` and a lookup in `run_patterns`.
const kit::Register patfile_commands{
    kit::Command("hatch.patterns", "Hatch Patterns")
        .params(
            "{file?: path to a .pat file | text?: its contents, clear?: bool} → {standard, user, added, warnings} "
            "(HATCH also takes patternFile | patternText)")
        .schema(kPatternsParams)
        .run(&run_patterns),
};

}  // namespace brivok_engine::cmd::hatch::patfile
