// DisplayList: one rendered space, independent of any output device. Every coordinate is final
// (drawing units in model space, paper units in a layout); writers only map the list onto their
// page or pixels.
//
// Hot data is flat: primitives index into two contiguous vertex pools, `vertices` for lines and
// points, `triangles` for fills. Indices are 32 bits; a list never holds a pool it cannot address.
//
// Every coordinate is finite: the builder and push_raw split polylines at vertices that are not,
// and leave out triangles, points and infinite lines that touch one, so writers never see NaN or
// infinity.
//
// Output is bounded: every list carries a Budget of vertices (both pools together) and
// primitives. An append that would pass it, or push a pool past 32-bit indices, appends nothing
// and sets `exhausted`; from then on nothing more is appended, so a huge or hostile drawing
// gives a truncated picture, marked as such, instead of exhausting memory.
#pragma once

#include <array>
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>
#include <span>
#include <string>
#include <vector>

#include "fonts/ttf_face.hpp"
#include "geom/bounds.hpp"
#include "geom/vec.hpp"
#include "render/paper.hpp"

namespace brivok_render {

using brivok_geom::Bounds2;
using brivok_geom::Vec2;

enum class PrimKind : std::uint8_t {
    ConstructionLine = 0,     // base point, unit direction (a vector); infinite both ways
    Ray = 1,                  // base point, unit direction; infinite from the base on
    Polyline = 2,             // an open chain of segments
    Triangles = 3,            // filled triangles in the primitive's colour (triangle pool)
    BackgroundTriangles = 4,  // filled triangles in the output's background colour (triangle pool)
    Point = 5,                // one point
};

// Whether a kind's vertices live in the triangle pool.
constexpr bool uses_triangle_pool(PrimKind k) { return k == PrimKind::Triangles || k == PrimKind::BackgroundTriangles; }
// The fewest vertices a primitive of the kind has.
constexpr std::size_t min_vertices(PrimKind k) {
    return k == PrimKind::Polyline ? 2 : uses_triangle_pool(k) ? 3 : 1;
}

// One primitive.
struct DPrim {
    std::uint64_t tag = 0;     // handle of the top-level entity that produced it
    float width = 0.0f;        // line weight in millimetres (polylines only)
    std::uint32_t first = 0;   // first vertex in the pool of its kind
    std::uint32_t count = 0;   // number of vertices
    std::uint8_t r = 0, g = 0, b = 0;
    PrimKind kind = PrimKind::Polyline;
    std::uint8_t contrast = 0;  // 1: drawn in the output's contrast colour instead of r, g, b

    friend bool operator==(const DPrim&, const DPrim&) = default;
};

// A resolved drawing colour. `aci` is the ACI number (7 for the contrast colour, 0 for a true
// colour); plot styles choose by it and it is not stored in primitives.
struct Ink {
    bool contrast = false;
    std::uint8_t r = 0, g = 0, b = 0;
    std::uint8_t aci = 0;

    friend bool operator==(const Ink&, const Ink&) = default;
};

namespace pen {

// A plot style's end, join and fill styles, each the enumeration's stored value (0 = object).
struct Pen {
    std::uint8_t end = 0;
    std::uint8_t join = 0;
    std::uint8_t fill = 0;

    bool is_zero() const { return end == 0 && join == 0 && fill == 0; }
    friend bool operator==(const Pen&, const Pen&) = default;
};

}  // namespace pen

// One placed glyph whose outline was filled (plot mode), for writers that emit real text.
struct PlotText {
    // `prim` when the glyph's fill is not linked, and when viewport clipping or a plot style's
    // fill pattern altered it.
    static constexpr std::uint32_t kUnlinked = 0xFFFFFFFFu;
    static constexpr std::uint32_t kClipped = 0xFFFFFFFEu;

    Bounds2 bounds;                                          // box of the fill's finite vertices
    std::shared_ptr<const brivok_fonts::FontBytes> font;     // the font file's shared bytes
    std::uint32_t face = 0;                                  // face index within the file
    std::uint64_t outline = 0;                               // outline index within its shaped text
    Vec2 origin;                                             // glyph origin, list coordinates
    Vec2 x_axis;                                             // image of the glyph's unit x (a vector)
    Vec2 y_axis;                                             // image of the glyph's unit y
    std::uint32_t character = 0;                             // Unicode scalar value
    std::array<std::uint32_t, 2> more{};                     // further characters of a ligature; 0: none
    std::uint16_t glyph = 0;                                 // glyph id in the font
    std::uint8_t spaces_before = 0;                          // spaces and tabs just before it on its line
    std::uint32_t prim = kUnlinked;                          // index of the fill primitive
    std::uint32_t vertex_count = 0;                          // triangle vertices of the fill when built
};

// A polyline primitive, or a run of its vertices, that traces an elliptical arc: the points
// c + u·cos t + v·sin t for t from start to start + sweep, in list coordinates (u and v are
// conjugate semi-diameters, so any affine transform keeps the form). For writers that draw
// curves natively.
struct Curve {
    std::uint32_t prim = 0;  // index of the polyline primitive
    Vec2 centre;
    Vec2 u;
    Vec2 v;
    double start = 0.0;
    double sweep = 0.0;  // in (0, 2π]; 2π is the whole curve
    // The primitive's vertices [first, last] that trace it (the arc of a polyline's bulge);
    // last 0: all of them.
    std::uint32_t first = 0;
    std::uint32_t last = 0;

    bool whole() const { return first == 0 && last == 0; }

    friend bool operator==(const Curve&, const Curve&) = default;
};

// The most a list may hold. Vertices count both pools together.
struct Budget {
    // 64 million vertices are 1 GiB of coordinates; 16 million primitives 512 MiB.
    static constexpr std::uint64_t kVertices = 64'000'000;
    static constexpr std::uint64_t kPrims = 16'000'000;

    std::uint64_t vertices = kVertices;
    std::uint64_t prims = kPrims;
};

// Storage for a display list's primitives and vertex pools. Growing one by `resize(n)` leaves
// the new elements unwritten (the caller writes them next), so that joining the lists of many
// threads does not first clear hundreds of megabytes on one of them; `resize(n, value)` and
// every other way of adding elements write them as usual.
template <class T>
struct PoolAllocator {
    using value_type = T;
    PoolAllocator() = default;
    template <class U>
    PoolAllocator(const PoolAllocator<U>&) noexcept {}  // NOLINT: rebinding
    T* allocate(std::size_t n) { return std::allocator<T>{}.allocate(n); }
    void deallocate(T* p, std::size_t n) noexcept { std::allocator<T>{}.deallocate(p, n); }
    // Default construction writes nothing: T is trivially copyable, so storage holds one.
    template <class U>
    void construct(U*) noexcept {
        static_assert(std::is_trivially_copyable_v<U> && std::is_trivially_destructible_v<U>);
    }
    template <class U, class... Args>
    void construct(U* p, Args&&... args) {
        ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
    }
    friend bool operator==(const PoolAllocator&, const PoolAllocator&) { return true; }
};

using VertexPool = std::vector<Vec2, PoolAllocator<Vec2>>;
using PrimPool = std::vector<DPrim, PoolAllocator<DPrim>>;

// The layer index of a primitive whose layer is not in the drawing's table.
inline constexpr std::uint32_t kNoLayer = 0xFFFFFFFFu;

struct DisplayList {
    std::optional<Sheet> sheet;       // paper of a layout's paper space
    PrimPool prims;                   // in drawing order, later over earlier
    VertexPool vertices;              // pool of kinds 0, 1, 2 and 5
    VertexPool triangles;             // pool of kinds 3 and 4, three per triangle
    std::vector<std::uint32_t> layers;  // plot mode: layer table index per primitive
    std::vector<PlotText> texts;      // plot mode: placed glyphs of filled text
    std::vector<pen::Pen> pens;       // per primitive, may be shorter (the rest: zero pen)
    std::vector<Curve> curves;        // when the options ask: curves traced, by increasing primitive and vertex
    Bounds2 extents;                  // vertices appended (not construction lines and rays)
    std::uint64_t inserts = 0;        // block-reference expansions made while building (saturating)
    Budget budget;
    bool exhausted = false;           // an append was refused by the budget; nothing was appended since
    bool nesting_cut = false;         // a block reference nested past the depth limit was not drawn
    bool inserts_cut = false;         // block references or array cells past the expansion limits were not drawn
    bool hatch_cut = false;           // a hatch pattern too dense for its scale was not drawn, or drawn in part
    bool hatch_rescaled = false;      // a hatch pattern scale too small or not finite was drawn as 1

    // Line segments: the sum of count − 1 over polyline primitives.
    std::uint64_t segment_count() const;

    // The vertices of a primitive in its pool; empty when its range runs past the pool. Inline:
    // the painting and its plan call it for every primitive.
    std::span<const Vec2> vertices_of(const DPrim& p) const {
        const VertexPool& pool = uses_triangle_pool(p.kind) ? triangles : vertices;
        if (std::uint64_t{p.first} + p.count > pool.size()) return {};
        return std::span<const Vec2>(pool).subspan(p.first, p.count);
    }

    // Whether one more primitive of n vertices of the kind fits the budget and 32-bit indices.
    // When not, marks the list exhausted. Always false once exhausted.
    bool admit(PrimKind kind, std::size_t n);

    // Adds one to `inserts`, saturating at the largest value; returns the new count.
    std::uint64_t count_insert() {
        if (inserts != std::numeric_limits<std::uint64_t>::max()) ++inserts;
        return inserts;
    }
};

// What a picture leaves out that its user should hear of, gathered over the display lists an
// export builds (a PDF builds one per sheet).
struct PictureNotes {
    bool nesting_cut = false;  // some block reference lay past the depth limit
    bool inserts_cut = false;
    bool hatch_cut = false;
    bool hatch_rescaled = false;

    // Takes what the list marks; a null `notes` takes nothing.
    static void take(PictureNotes* notes, const DisplayList& list) {
        if (notes == nullptr) return;
        notes->nesting_cut = notes->nesting_cut || list.nesting_cut;
        notes->inserts_cut = notes->inserts_cut || list.inserts_cut;
        notes->hatch_cut = notes->hatch_cut || list.hatch_cut;
        notes->hatch_rescaled = notes->hatch_rescaled || list.hatch_rescaled;
    }
    // One line for the user per note, in a fixed order.
    std::vector<std::string> lines() const;
};

// Gives the pages of the list's primitive and vertex pools back to the system from several
// threads at once, and empties them: for a large list about to be dropped, whose pages one thread
// would take a long while to give back when they are freed.
void release_pools(DisplayList& list);

// Appends already transformed vertices as one primitive with the template's tag, width, colour
// and contrast, growing the extents (except for construction lines and rays). Fewer vertices
// than the kind needs append nothing. Vertices that are not finite are left out: a polyline is
// split there into one primitive per remaining run, triangles touching one are dropped, and a
// point or infinite line touching one is not appended.
void push_raw(DisplayList& list, const DPrim& templ, PrimKind kind, std::span<const Vec2> points);

}  // namespace brivok_render
