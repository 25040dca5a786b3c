// The caret escapes of DXF text groups: a group's value is one line, so a control character
// U+0000-U+001F goes as a caret and the character 64 places on ("^J" a line feed, "^I" a tab),
// and a caret as a caret and a blank, so that it is not read as one.
#pragma once

#include <string>
#include <string_view>

namespace brivok_dxf {

// Whether the text holds a control character or a caret, which `caret_escaped` escapes.
bool needs_caret_escapes(std::string_view text);

// The text with every control character and caret escaped; a text with neither comes back as it is.
std::string caret_escaped(std::string_view text);

// The escapes undone: "^ " a caret, "^@" to "^_" the characters 0 to 31; a caret before anything
// else, or at the end, is a caret.
std::string caret_decoded(std::string_view s);

}  // namespace brivok_dxf
