// Unicode character properties and case mapping: the one place that asks ICU for them (no table
// of Unicode data is written by hand elsewhere). ICU stays in the source file.
//
// Texts are UTF-8; ill-formed bytes are characters of their own with none of the properties (see
// utf8.hpp).
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace brivok_base::unicode {

// The White_Space property.
bool is_white_space(char32_t c);
// The text without White_Space characters at either end.
std::string_view trim(std::string_view text);
// Whether the text holds nothing but White_Space characters (an empty text does).
bool is_blank(std::string_view text);

// The general category Cc: U+0000 to U+001F and U+007F to U+009F (a range fixed by the standard).
constexpr bool is_control(char32_t c) { return c <= 0x1F || (c >= 0x7F && c <= 0x9F); }
// Whether the text holds a control character.
bool has_control(std::string_view text);
// The Alphabetic or the Numeric property.
bool is_alnum(char32_t c);
// The general category Nd.
bool is_decimal_digit(char32_t c);
// The general categories L (Lu, Ll, Lt, Lm, Lo).
bool is_letter(char32_t c);
// A combining mark (general categories Mn, Mc, Me).
bool is_mark(char32_t c);
// The Default_Ignorable_Code_Point property (joiners, direction marks, variation selectors).
bool is_ignorable(char32_t c);

// The full canonical decomposition of a character (a base character, then its combining marks);
// empty when it has none.
std::u32string canonical_decomposition(char32_t c);
// The character that a base and one combining mark compose to canonically, or none (0).
char32_t compose_pair(char32_t base, char32_t mark);

// The script of a character as ICU's script code (USCRIPT_COMMON, USCRIPT_INHERITED, ...), and
// the four-letter ISO 15924 code of such a code ("Latn", "Arab"; "Zyyy" when unknown).
int script_of(char32_t c);
const char* script_tag(int script);

// The text with every character replaced by its full lower-case mapping (root locale; one
// character may become several).
std::string lower(std::string_view text);
// Full case folding, for comparing names without regard to case.
std::string fold_case(std::string_view text);

// For each position i of the text: whether a line may break before character i (the line
// breaking rules of the standard, root locale). Entry 0 is always false; combining marks never
// start a break.
std::vector<bool> line_break_opportunities(std::u32string_view text);

}  // namespace brivok_base::unicode
