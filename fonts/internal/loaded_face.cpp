#include "fonts/internal/loaded_face.hpp"

#include <algorithm>
#include <atomic>
#include <climits>
#include <cmath>
#include <deque>
#include <unordered_map>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include FT_TRUETYPE_TABLES_H
#include FT_TRUETYPE_TAGS_H
#include <hb-ot.h>
#include <hb.h>

namespace brivok_fonts::internal {

using brivok_geom::Vec2;

namespace {

struct Library {
    FT_Library lib = nullptr;
    std::mutex mutex;
    Library() {
        if (FT_Init_FreeType(&lib) != 0) lib = nullptr;
    }
};

Library& library() {
    static Library lib;
    return lib;
}

// Outline decomposition into flattened contours, in font units.
struct Flattener {
    std::vector<std::vector<Vec2>> contours;
    Vec2 last;
    double tol;

    void close_last() {
        if (contours.empty()) return;
        auto& c = contours.back();
        if (c.size() < 2) {
            contours.pop_back();
            return;
        }
        if (!(c.front() == c.back())) c.push_back(c.front());
        if (c.size() < 4) contours.pop_back();  // a closed ring needs three distinct points
    }
    void move(Vec2 p) {
        close_last();
        contours.emplace_back();
        contours.back().push_back(p);
        last = p;
    }
    void line(Vec2 p) {
        if (contours.empty()) move(last);
        contours.back().push_back(p);
        last = p;
    }
    void conic(Vec2 c, Vec2 p) {
        Vec2 d = last - c * 2.0 + p;
        int n = static_cast<int>(std::ceil(std::sqrt(d.len() / (4.0 * tol))));
        n = std::clamp(n, 1, 64);
        Vec2 p0 = last;
        for (int i = 1; i <= n; ++i) {
            double t = static_cast<double>(i) / n;
            double u = 1.0 - t;
            line(p0 * (u * u) + c * (2.0 * u * t) + p * (t * t));
        }
    }
    void cubic(Vec2 c1, Vec2 c2, Vec2 p) {
        Vec2 p0 = last;
        double m = std::max((p0 - c1 * 2.0 + c2).len(), (c1 - c2 * 2.0 + p).len());
        int n = static_cast<int>(std::ceil(std::sqrt(3.0 * m / (4.0 * tol))));
        n = std::clamp(n, 1, 64);
        for (int i = 1; i <= n; ++i) {
            double t = static_cast<double>(i) / n;
            double u = 1.0 - t;
            line(p0 * (u * u * u) + c1 * (3.0 * u * u * t) + c2 * (3.0 * u * t * t) + p * (t * t * t));
        }
    }
};

Vec2 vec(const FT_Vector* v) { return {static_cast<double>(v->x), static_cast<double>(v->y)}; }

int move_to(const FT_Vector* to, void* user) {
    static_cast<Flattener*>(user)->move(vec(to));
    return 0;
}
int line_to(const FT_Vector* to, void* user) {
    static_cast<Flattener*>(user)->line(vec(to));
    return 0;
}
int conic_to(const FT_Vector* c, const FT_Vector* to, void* user) {
    static_cast<Flattener*>(user)->conic(vec(c), vec(to));
    return 0;
}
int cubic_to(const FT_Vector* c1, const FT_Vector* c2, const FT_Vector* to, void* user) {
    static_cast<Flattener*>(user)->cubic(vec(c1), vec(c2), vec(to));
    return 0;
}

constexpr FT_Int32 kLoadFlags = FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP;

// Whether the face's outlines can be read: a font file whose outline data is damaged opens
// fine, yet would draw every text as nothing (the reader takes a glyph it cannot find for an
// empty one), so such a face counts as unreadable and its texts fall back to the stroke font.
// Of the common glyphs tried none may fail, and in a face with TrueType outlines one at least
// must have ink; a face with none of them only needs its first glyph to load.
bool outlines_load(FT_Face ft) {
    bool tried = false;
    bool ink = false;
    for (char32_t c : {U'H', U'o', U'0'}) {
        FT_UInt g = FT_Get_Char_Index(ft, c);
        if (g == 0) continue;
        tried = true;
        if (FT_Load_Glyph(ft, g, kLoadFlags) != 0 || ft->glyph->format != FT_GLYPH_FORMAT_OUTLINE) return false;
        ink = ink || ft->glyph->outline.n_points > 0;
    }
    if (!tried) return ft->num_glyphs <= 1 || FT_Load_Glyph(ft, 1, kLoadFlags) == 0;
    FT_ULong len = 0;
    const bool glyf = FT_IS_SFNT(ft) && FT_Load_Sfnt_Table(ft, TTAG_glyf, 0, nullptr, &len) == 0 && len > 0;
    return ink || !glyf;
}

struct RegistryEntry {
    std::shared_ptr<const FontBytes> keep;  // pins the address the key names
    std::shared_ptr<const LoadedFace> face;
};

using RegistryKey = std::pair<const FontBytes*, std::uint32_t>;

struct RegistryKeyHash {
    std::size_t operator()(const RegistryKey& k) const noexcept {
        return std::hash<const void*>()(k.first) ^ (static_cast<std::size_t>(k.second) * 0x9E3779B97F4A7C15ull);
    }
};

struct Registry {
    std::mutex mutex;
    std::unordered_map<RegistryKey, RegistryEntry, RegistryKeyHash> map;
    std::deque<RegistryKey> order;
};

Registry& registry() {
    static Registry r;
    return r;
}

// Open faces are few in practice (the fonts of one drawing); the bound keeps faces made from
// throw-away buffers from piling up.
constexpr std::size_t kRegistryCapacity = 128;

std::atomic<std::uint64_t> next_serial{1};

}  // namespace

FT_LibraryRec_* ft_library() { return library().lib; }
std::mutex& ft_library_mutex() { return library().mutex; }

LoadedFace::~LoadedFace() {
    if (hb_font_) hb_font_destroy(hb_font_);
    if (hb_face_) hb_face_destroy(hb_face_);
    if (ft_face_) {
        std::lock_guard lock(ft_library_mutex());
        FT_Done_Face(ft_face_);
    }
}

std::shared_ptr<const LoadedFace> LoadedFace::get(const ttf::Face& face) {
    if (!face.bytes || face.bytes->empty()) return nullptr;
    Registry& reg = registry();
    RegistryKey key{face.bytes.get(), face.index};
    std::lock_guard lock(reg.mutex);
    if (auto it = reg.map.find(key); it != reg.map.end()) return it->second.face;

    std::shared_ptr<LoadedFace> made(new LoadedFace());
    made->face_ = face;
    bool ok = false;
    {
        std::lock_guard lib_lock(ft_library_mutex());
        FT_Face ft = nullptr;
        // FreeType takes the face index as a signed long; indices past 0xFFFF select named
        // instances, which are not faces of their own here.
        if (ft_library() && face.index <= 0xFFFF && face.bytes->size() <= static_cast<std::size_t>(LONG_MAX) &&
            FT_New_Memory_Face(ft_library(), face.bytes->data(), static_cast<FT_Long>(face.bytes->size()),
                               static_cast<FT_Long>(face.index), &ft) == 0) {
            if (FT_IS_SCALABLE(ft) && ft->units_per_EM > 0 && outlines_load(ft)) {
                made->ft_face_ = ft;
                ok = true;
            } else {
                FT_Done_Face(ft);
            }
        }
    }
    if (ok) {
        FT_Face ft = made->ft_face_;
        made->upem_ = ft->units_per_EM;
        made->glyph_count_ = static_cast<std::uint32_t>(std::max<FT_Long>(ft->num_glyphs, 0));
        made->ascender_ = ft->ascender / made->upem_;
        made->descender_ = ft->descender / made->upem_;
        if (!(made->ascender_ > 0.0)) made->ascender_ = 0.8;
        if (!(made->descender_ < 0.0)) made->descender_ = -0.2;
        FT_ULong len = 0;
        made->truetype_ = FT_IS_SFNT(ft) && FT_Load_Sfnt_Table(ft, TTAG_glyf, 0, nullptr, &len) == 0 && len > 0;

        double cap = 0.0;
        if (auto* os2 = static_cast<TT_OS2*>(FT_Get_Sfnt_Table(ft, FT_SFNT_OS2)); os2 && os2->version >= 2 && os2->version != 0xFFFF)
            cap = os2->sCapHeight / made->upem_;
        if (!(cap > 0.0)) {
            FT_UInt h = FT_Get_Char_Index(ft, 'H');
            if (h != 0 && FT_Load_Glyph(ft, h, kLoadFlags) == 0 && ft->glyph->format == FT_GLYPH_FORMAT_OUTLINE) {
                FT_BBox box;
                FT_Outline_Get_CBox(&ft->glyph->outline, &box);
                cap = box.yMax / made->upem_;
            }
        }
        if (!(cap > 0.0) || !std::isfinite(cap)) cap = 0.72 * made->ascender_;
        made->cap_height_ = cap;

        hb_blob_t* blob = hb_blob_create(reinterpret_cast<const char*>(face.bytes->data()),
                                         static_cast<unsigned>(std::min<std::size_t>(face.bytes->size(), UINT32_MAX)),
                                         HB_MEMORY_MODE_READONLY, nullptr, nullptr);
        made->hb_face_ = hb_face_create(blob, face.index);
        hb_blob_destroy(blob);
        made->hb_font_ = hb_font_create(made->hb_face_);
        // Positions in font units: shaping results do not depend on the text height.
        hb_font_set_scale(made->hb_font_, static_cast<int>(made->upem_), static_cast<int>(made->upem_));
        hb_font_make_immutable(made->hb_font_);
        made->outlines_.resize(made->glyph_count_);
        made->serial_ = next_serial.fetch_add(1);
    }

    if (reg.map.size() >= kRegistryCapacity && !reg.order.empty()) {
        reg.map.erase(reg.order.front());
        reg.order.pop_front();
    }
    std::shared_ptr<const LoadedFace> result = ok ? std::shared_ptr<const LoadedFace>(std::move(made)) : nullptr;
    reg.map.emplace(key, RegistryEntry{face.bytes, result});
    reg.order.push_back(key);
    return result;
}

std::uint32_t LoadedFace::nominal_glyph(char32_t c) const {
    hb_codepoint_t gid = 0;
    if (!hb_font_get_nominal_glyph(hb_font_, c, &gid)) return 0;
    return gid;
}

double LoadedFace::advance(std::uint32_t gid) const {
    if (gid >= glyph_count_) return 0.0;
    return hb_font_get_glyph_h_advance(hb_font_, gid) / upem_;
}

std::shared_ptr<const GlyphOutline> LoadedFace::outline(std::uint32_t gid) const {
    static const auto empty = std::make_shared<const GlyphOutline>();
    if (gid >= glyph_count_) return empty;
    std::lock_guard lock(ft_mutex_);
    if (outlines_[gid]) return outlines_[gid];
    auto out = std::make_shared<GlyphOutline>();
    if (FT_Load_Glyph(ft_face_, gid, kLoadFlags) == 0 && ft_face_->glyph->format == FT_GLYPH_FORMAT_OUTLINE) {
        Flattener f;
        f.tol = kFlattenTolerance * upem_;
        FT_Outline_Funcs funcs{};
        funcs.move_to = move_to;
        funcs.line_to = line_to;
        funcs.conic_to = conic_to;
        funcs.cubic_to = cubic_to;
        if (FT_Outline_Decompose(&ft_face_->glyph->outline, &funcs, &f) == 0) {
            f.close_last();
            const double s = 1.0 / upem_;
            for (auto& c : f.contours)
                for (auto& p : c) p = p * s;
            out->contours = std::move(f.contours);
        }
    }
    outlines_[gid] = out;
    return out;
}

}  // namespace brivok_fonts::internal
