// The command alias file (.pgp): user aliases that typed input resolves after command ids and
// before the aliases of the command table. An alias line reads "NAME, *COMMAND"; other lines
// (blank lines, ";" comments, external-command lines with more fields) are not aliases.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/command.hpp"

namespace brivok_engine::cmd::file::pgp {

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
// Reads alias file text; at most `kMaxAliases` distinct aliases, the rest skipped with the
// warning "more than 10000 aliases; the rest are skipped".
Aliases load(std::string_view text);

// The process-wide store: no aliases until an alias file is installed.
void install(const Aliases& aliases, std::optional<std::string> path);
// The command id of a user alias (the name lower-cased), or none.
std::optional<std::string> user_alias(std::string_view name);
// The loaded aliases in order, and the file they came from.
std::vector<std::pair<std::string, std::string>> user_aliases();
std::optional<std::string> loaded_path();

// The records of the module (registration position 2): aliasedit, reinit.
std::vector<CommandSpec> specs();

}  // namespace brivok_engine::cmd::file::pgp
