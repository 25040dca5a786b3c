// Failures of the font layer. Only font subsetting can fail (a face that cannot be read or cannot
// be subset); everything else falls back silently, as text drawing must never stop a drawing.
#pragma once

#include <cstdint>
#include <string>

namespace brivok_fonts {

struct FontError {
    enum class Kind : std::uint8_t {
        Unreadable,   // the bytes are not a face FreeType can open
        NotTrueType,  // no TrueType outlines (CFF-flavoured OpenType, bitmap-only)
        SubsetFailed, // the subsetter refused the face
    };
    Kind kind;
    std::string message;

    // Message templates; user text (the face's name) in backquotes.
    static FontError unreadable(std::uint32_t face_index);
    static FontError not_truetype(const std::string& name);
    static FontError subset_failed(const std::string& name);
};

}  // namespace brivok_fonts
