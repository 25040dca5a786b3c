// UTF-8 handling and the Unicode facts the font layer needs (white space, digits, case folding,
// scripts, line-break opportunities). Properties come from ICU, never from hand-written tables.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace brivok_fonts::internal {

inline constexpr char32_t kReplacement = 0xFFFD;

// Decodes UTF-8; every malformed sequence becomes one U+FFFD.
std::u32string utf8_to_u32(std::string_view text);
void append_utf8(std::string& out, char32_t c);
std::string u32_to_utf8(std::u32string_view text);

bool is_white_space(char32_t c);
bool is_decimal_digit(char32_t c);
// A combining mark (general categories Mn, Mc, Me): it belongs to the character before it.
bool is_mark(char32_t c);
// A default-ignorable character (joiners, direction marks, variation selectors): shown as nothing.
bool is_ignorable(char32_t c);
// Full case folding, for comparing names without regard to case.
std::string fold_case(std::string_view utf8);
// The text without leading and trailing Unicode white space.
std::string_view trim(std::string_view utf8);

// The ICU script code of a character (USCRIPT_COMMON, USCRIPT_INHERITED, ...).
int script_of(char32_t c);
// The four-letter ISO 15924 code of an ICU script code ("Latn", "Arab"); "Zyyy" when unknown.
const char* script_tag(int script);

// For each position i of the text: whether a line may break before character i (UAX #14 through
// ICU). Entry 0 is always false. Combining marks never start a break.
std::vector<bool> line_break_opportunities(std::u32string_view text);

}  // namespace brivok_fonts::internal
