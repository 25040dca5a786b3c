#include "fonts/text_font.hpp"

#include "fonts/font_db.hpp"
#include "fonts/internal/unicode.hpp"
#include "fonts/subst.hpp"

namespace brivok_fonts {

bool TextFont::is_stroke_name(std::string_view name) {
    std::string_view t = internal::trim(name);
    if (t.empty()) return true;
    if (t.size() != kStrokeFontName.size()) return false;
    for (std::size_t i = 0; i < t.size(); ++i) {
        char a = t[i];
        char b = kStrokeFontName[i];
        if (a >= 'A' && a <= 'Z') a = static_cast<char>(a - 'A' + 'a');
        if (b >= 'A' && b <= 'Z') b = static_cast<char>(b - 'A' + 'a');
        if (a != b) return false;
    }
    return true;
}

TextFont TextFont::resolve_with(std::string_view name, const FontDb& db, std::string_view fontalt) {
    if (is_stroke_name(name)) return stroke();
    if (auto face = db.find(name)) return TextFont(std::move(*face));
    if (is_stroke_name(fontalt)) return stroke();
    if (auto face = db.find(fontalt)) return TextFont(std::move(*face));
    return stroke();
}

TextFont TextFont::resolve(std::string_view name) {
    // The stroke font needs no database: most drawings never scan the font folders.
    if (is_stroke_name(name)) return stroke();
    return resolve_with(name, FontDb::system(), subst::fontalt());
}

}  // namespace brivok_fonts
