// TextStyle: a named set of font and text properties. Every drawing starts with the default
// record, "Standard" on the built-in stroke font.
#pragma once

#include <string>

namespace brivok_doc::tables {

struct TextStyle {
    std::string name = "Standard";
    std::string font = "Brivok Stroke";  // a font file name or a family name
    std::string bigFont;                 // big-font file name; empty for none
    double height = 0.0;                 // 0: the style fixes no height
    double widthFactor = 1.0;
    double oblique = 0.0;                // radians
    bool backwards = false;              // mirrored left to right
    bool upsideDown = false;             // mirrored top to bottom
    bool vertical = false;
    bool annotative = false;

    friend bool operator==(const TextStyle&, const TextStyle&) = default;
};

}  // namespace brivok_doc::tables
