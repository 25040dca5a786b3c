// A face opened for use: FreeType for outlines and metrics, HarfBuzz for shaping. One LoadedFace
// exists per face identity (bytes buffer, index) at a time; it keeps the bytes alive, so a buffer
// address can never be reused for another font while anything here refers to it. Glyph outlines
// are flattened once, in em units, and shared.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "fonts/ttf_face.hpp"
#include "geom/vec.hpp"

struct FT_FaceRec_;
struct hb_font_t;
struct hb_face_t;

namespace brivok_fonts::internal {

// Closed contours in em units (y up, origin on the baseline); each contour repeats its first
// point at the end.
struct GlyphOutline {
    std::vector<std::vector<brivok_geom::Vec2>> contours;
};

// Curves are flattened to this deviation, in em: about 3 µm on 2.5 mm text.
inline constexpr double kFlattenTolerance = 1.0 / 1000.0;

class LoadedFace {
public:
    ~LoadedFace();
    LoadedFace(const LoadedFace&) = delete;
    LoadedFace& operator=(const LoadedFace&) = delete;

    // The open face for an identity, or null when the bytes are not a face FreeType can read.
    static std::shared_ptr<const LoadedFace> get(const ttf::Face& face);

    const ttf::Face& face() const { return face_; }
    // Unique for the life of the process; caches key on it rather than on addresses.
    std::uint64_t serial() const { return serial_; }

    double units_per_em() const { return upem_; }
    // Metrics in em: the height of capitals (what a text height measures), the ascender and the
    // descender (negative below the baseline).
    double cap_height() const { return cap_height_; }
    double ascender() const { return ascender_; }
    double descender() const { return descender_; }
    std::uint32_t glyph_count() const { return glyph_count_; }
    bool has_truetype_outlines() const { return truetype_; }

    // The glyph of a character through the face's character map; 0 when it has none.
    std::uint32_t nominal_glyph(char32_t c) const;
    // Advance in em (unhinted), 0 for an unknown glyph.
    double advance(std::uint32_t gid) const;
    // The glyph's outline, flattened; empty for a glyph without contours or an unknown id.
    std::shared_ptr<const GlyphOutline> outline(std::uint32_t gid) const;

    hb_font_t* hb_font() const { return hb_font_; }
    FT_FaceRec_* ft_face() const { return ft_face_; }
    // FreeType faces are not safe for concurrent use; hold this around any direct FreeType call.
    std::mutex& ft_mutex() const { return ft_mutex_; }

private:
    LoadedFace() = default;

    ttf::Face face_;
    std::uint64_t serial_ = 0;
    double upem_ = 1000.0;
    double cap_height_ = 0.7;
    double ascender_ = 0.8;
    double descender_ = -0.2;
    std::uint32_t glyph_count_ = 0;
    bool truetype_ = false;
    FT_FaceRec_* ft_face_ = nullptr;
    hb_face_t* hb_face_ = nullptr;
    hb_font_t* hb_font_ = nullptr;
    mutable std::mutex ft_mutex_;
    mutable std::vector<std::shared_ptr<const GlyphOutline>> outlines_;  // by glyph id, under ft_mutex_
};

}  // namespace brivok_fonts::internal

struct FT_LibraryRec_;

namespace brivok_fonts::internal {

// The process's FreeType library. Opening and closing faces on it must hold the mutex.
FT_LibraryRec_* ft_library();
std::mutex& ft_library_mutex();

}  // namespace brivok_fonts::internal
