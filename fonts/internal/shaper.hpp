// Shaping one paragraph: each character gets a face (the style's, the FONTFALLBACK face for
// characters the style's face lacks, or the stroke font), the Unicode bidirectional algorithm
// gives embedding levels, runs of one face, level and script are shaped by HarfBuzz (the stroke
// font maps characters one to one), and the result is a list of clusters in logical order, each
// naming its glyphs. Shaping results are cached per (face, direction, script, text): they are
// in font units and do not depend on height, width factor or position.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "fonts/internal/loaded_face.hpp"

namespace brivok_fonts::internal {

inline constexpr char32_t kNoChar = 0xFFFFFFFF;
inline constexpr char32_t kObject = 0xFFFC;  // an inline object (an MTEXT stack)

// How one run of text looks. Heights are capital heights in drawing units.
struct StyleRec {
    std::shared_ptr<const LoadedFace> face;  // null: the stroke font
    double height = 1.0;
    double width_factor = 1.0;
    double shear = 0.0;     // tan(oblique angle)
    double tracking = 1.0;  // advance multiplier
    bool underline = false;
    bool overline = false;
    bool strike = false;
    int color = -1;         // index into the caller's colour table; -1 none
    int stack_align = 1;    // inline objects: 0 bottom, 1 middle, 2 top
};

struct Atom {
    char32_t ch = 0;
    std::uint16_t style = 0;
    std::uint32_t object = 0;  // for kObject: the caller's object index
};

// One glyph; lengths in drawing units along the baseline, width factor and tracking applied.
struct ShapedGlyph {
    const LoadedFace* face = nullptr;  // null: the stroke font
    std::uint32_t glyph = 0;           // glyph id; the character drawn for the stroke font
    char32_t ch = kNoChar;             // the character it stands for: the first glyph of a cluster and marks
    std::array<char32_t, 2> more{};    // further characters it stands for (a ligature); 0: none
    double advance = 0.0;
    double x_off = 0.0;
    double y_off = 0.0;
    double em = 1.0;                   // drawing units per em (the text height for the stroke font)
};

struct Cluster {
    enum class Kind : std::uint8_t { Text, Space, Tab, Object };
    std::uint32_t atom_begin = 0, atom_end = 0;
    std::uint32_t glyph_begin = 0, glyph_end = 0;  // glyphs in visual order within the cluster
    std::uint16_t style = 0;
    std::uint8_t level = 0;
    Kind kind = Kind::Text;
    double advance = 0.0;
};

struct ShapedPara {
    std::vector<Cluster> clusters;  // logical order
    std::vector<ShapedGlyph> glyphs;
    std::uint8_t base_level = 0;
};

// object_width(object index, style) gives the advance of an inline object.
using ObjectWidth = double (*)(const void* ctx, std::uint32_t object);

ShapedPara shape_paragraph(const std::vector<Atom>& atoms, const std::vector<StyleRec>& styles,
                           const LoadedFace* fallback, ObjectWidth object_width = nullptr,
                           const void* object_ctx = nullptr);

// Cluster indices [begin, end) of a line in visual order (rule L2 of the bidirectional algorithm).
void visual_order(const ShapedPara& para, std::size_t begin, std::size_t end, std::vector<std::uint32_t>& out);

// The face FONTFALLBACK currently names, or null. Cheap to call repeatedly.
std::shared_ptr<const LoadedFace> fallback_face();

}  // namespace brivok_fonts::internal
