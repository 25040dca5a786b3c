// The rule every named table record a user types shares (layers, blocks, groups, layer states,
// styles, views): at most 255 bytes, not blank, none of the characters that separate names or act
// as wildcards in a name list, and no control character. Families add their own rules on top.
#pragma once

#include <string_view>
#include <vector>

#include "engine/cmd/kit/wildcard.hpp"

namespace brivok_engine::cmd::kit {

bool plain_name(std::string_view name);
// A typed name or path without the blanks round it and the double quotes that one holding a
// space may be typed in.
std::string_view unquoted(std::string_view typed);
// The characters of that rule alone, for families that measure a name their own way: none of
// < > / \ " : ; ? * | , = and the backquote, and no control character (U+0000 to U+001F, U+007F
// to U+009F), which a saved file cannot keep: a line feed would break a DXF group, a NUL cut it.
bool plain_chars(std::string_view name);

// A list of name patterns (the engine's name wildcard), each compiled once: a name matches the
// list when it matches one of its patterns.
class NamePatterns {
public:
    template <class Patterns>
    explicit NamePatterns(const Patterns& patterns) {
        for (const auto& p : patterns) compiled_.emplace_back(p);
    }
    bool matches(std::string_view name) const;

private:
    std::vector<Wildcard> compiled_;
};

}  // namespace brivok_engine::cmd::kit
