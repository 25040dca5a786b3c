// The font of a text: a TrueType or OpenType face, or the built-in stroke font "Brivok Stroke".
// Copies share the face's bytes.
#pragma once

#include <optional>
#include <string_view>

#include "fonts/ttf_face.hpp"

namespace brivok_fonts {

class FontDb;

// The stroke font's own name, as text styles carry it.
inline constexpr std::string_view kStrokeFontName = "Brivok Stroke";

class TextFont {
public:
    // The stroke font.
    TextFont() = default;
    explicit TextFont(ttf::Face face) : face_(std::move(face)) {}
    static TextFont stroke() { return {}; }

    // The font for a text style's font name. An empty name (after trimming) or "Brivok Stroke"
    // (ASCII case ignored) is the stroke font; otherwise the face of that name in the process's
    // font database; otherwise the face that FONTALT names; otherwise the stroke font.
    static TextFont resolve(std::string_view name);
    // The same against a given database and FONTALT value.
    static TextFont resolve_with(std::string_view name, const FontDb& db, std::string_view fontalt);
    // Whether a name denotes the stroke font (empty, or "Brivok Stroke" in any ASCII case).
    static bool is_stroke_name(std::string_view name);

    bool is_stroke() const { return !face_.has_value(); }
    // The face; none for the stroke font.
    const std::optional<ttf::Face>& face() const { return face_; }

    friend bool operator==(const TextFont& a, const TextFont& b) { return a.face_ == b.face_; }

private:
    std::optional<ttf::Face> face_;
};

}  // namespace brivok_fonts
