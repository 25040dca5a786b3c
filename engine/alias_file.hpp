// The command alias file (.pgp) and the process-wide store of the user aliases it gives: typed
// input resolves them after command ids and before the aliases of the command table. An alias
// line reads "NAME, *COMMAND"; other lines (blank lines, ";" comments, external-command lines with
// more fields) are not aliases. The commands that show and reload them (aliasedit, reinit) are in
// engine/cmd/file/.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace brivok_engine::pgp {

inline constexpr std::size_t kMaxAliases = 10000;

// A read alias file: the aliases in order (the last definition of a name replaces an earlier
// one, which is removed) and the warnings for the user.
struct Aliases {
    std::vector<std::pair<std::string, std::string>> entries;  // alias name, command id
    std::vector<std::string> warnings;
};

// The alias name in the form used for comparison (trimmed, ASCII lower case), or none when the
// text is empty or holds white space.
std::optional<std::string> alias_name(std::string_view text);
// The command of an alias line: "*" then a name (trimmed, ASCII lower case), or none.
std::optional<std::string> command_id(std::string_view text);
// Reads alias file text (a leading UTF-8 byte order mark skipped); at most `kMaxAliases`
// distinct aliases, the rest skipped with the warning "more than 10000 aliases; the rest are
// skipped".
Aliases load(std::string_view text);

// The process-wide store: no aliases until an alias file is installed.
void install(const Aliases& aliases, std::optional<std::string> path);
// The command id of a user alias (the name lower-cased), or none.
std::optional<std::string> user_alias(std::string_view name);
// The loaded aliases in order, and the file they came from.
std::vector<std::pair<std::string, std::string>> user_aliases();
std::optional<std::string> loaded_path();

}  // namespace brivok_engine::pgp
