// Font substitution settings of the process, kept in step with the system variables of the same
// names by the session: FONTALT names the font used when a text's font cannot be found; FONTFALLBACK
// names a font that supplies the characters a text's font has no glyph for. On first use they
// are seeded from the environment variables BRIVOK_FONTALT and BRIVOK_FONTFALLBACK. Safe to read
// and set from any thread.
#pragma once

#include <string>

namespace brivok_fonts {

class Environment;

namespace subst {

std::string fontalt();
void set_fontalt(std::string name);
std::string fontfallback();
void set_fontfallback(std::string name);
// Sets both from BRIVOK_FONTALT and BRIVOK_FONTFALLBACK of the environment (unset gives "").
void seed(const Environment& env);

}  // namespace subst
}  // namespace brivok_fonts
