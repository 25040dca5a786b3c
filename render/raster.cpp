// Painting into a buffer that becomes the image: fills by Cairo, lines and points by their
// coverage of each pixel (or by Cairo, the reference); PNG encoding with zlib, in parts side by side.
#include "render/raster.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <limits>
#include <memory>
#include <mutex>
#include <new>
#include <numeric>
#include <optional>
#include <span>
#include <string_view>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include <cairo.h>
#if defined(__SSE2__) || defined(__x86_64__)
#include <immintrin.h>
#endif
#include <zlib.h>

#include "render/internal/finite.hpp"
#include "render/internal/pieces.hpp"
#include "render/raster_internal.hpp"

namespace brivok_render::raster {

namespace {

using brivok_render::internal::finite;

// The box of the finite points, as Bounds2::from_points gives it (but for which of two equal
// zeros of opposite sign it keeps, which no pixel coordinate tells apart).
Bounds2 box_plain(std::span<const Vec2> v) { return Bounds2::from_points(v); }

#if defined(__x86_64__)
// box_plain two points at a time.
__attribute__((target("avx2"))) Bounds2 box_avx2(std::span<const Vec2> v) {
    static_assert(sizeof(Vec2) == 2 * sizeof(double));
    const __m256d inf = _mm256_set1_pd(std::numeric_limits<double>::infinity());
    const __m256d minus_inf = _mm256_set1_pd(-std::numeric_limits<double>::infinity());
    const __m256d magnitude = _mm256_castsi256_pd(_mm256_set1_epi64x(0x7FFFFFFFFFFFFFFF));
    __m256d lo = inf;
    __m256d hi = minus_inf;
    const auto* xy = reinterpret_cast<const double*>(v.data());
    for (std::size_t i = 0; i < v.size(); i += 2) {
        // The last point of an odd count twice.
        const __m256d p = i + 1 < v.size() ? _mm256_loadu_pd(xy + 2 * i) : _mm256_setr_pd(v[i].x, v[i].y, v[i].x, v[i].y);
        // Both coordinates of a point finite (NaN compares false).
        __m256d ok = _mm256_cmp_pd(_mm256_and_pd(p, magnitude), inf, _CMP_LT_OQ);
        ok = _mm256_and_pd(ok, _mm256_permute_pd(ok, 0b0101));
        lo = _mm256_min_pd(lo, _mm256_blendv_pd(inf, p, ok));
        hi = _mm256_max_pd(hi, _mm256_blendv_pd(minus_inf, p, ok));
    }
    alignas(32) double l[4];
    alignas(32) double h[4];
    _mm256_store_pd(l, lo);
    _mm256_store_pd(h, hi);
    return Bounds2::of({std::min(l[0], l[2]), std::min(l[1], l[3])}, {std::max(h[0], h[2]), std::max(h[1], h[3])});
}
#endif

using BoxOf = Bounds2 (*)(std::span<const Vec2>);
BoxOf pick_box_of() {
#if defined(__x86_64__)
    if (__builtin_cpu_supports("avx2")) return box_avx2;
#endif
    return box_plain;
}
const BoxOf box_of = pick_box_of();

// Consecutive lines and points of one colour are painted together (for Cairo: of one width and
// style too), so that overlaps within a drawn path or between its pieces are not painted twice.
// Fills are painted one primitive at a time, since the non-zero rule would let two primitives'
// opposite triangles cancel out. Cairo strokes fastest in paths of a few dozen segments.
constexpr std::size_t kBatchVertices = 64;
// Pictures are painted in bands of rows whose pixels and coverage fit a core's cache (about
// 1 MiB), so that the many lines crossing a band do not wait on memory, and whose number is
// independent of the cores, so that the picture is too; a band has at least 16 rows.
constexpr std::size_t kBandBytes = std::size_t{1024} << 10;
constexpr std::uint32_t kMinBandRows = 16;

struct Rgb8 {
    std::uint8_t r = 0, g = 0, b = 0;
    friend bool operator==(const Rgb8&, const Rgb8&) = default;
};

// Pixel coordinates reach Cairo in single precision.
double single(double v) { return static_cast<double>(static_cast<float>(v)); }

bool inside(Vec2 p, const Bounds2& r) { return r.min.x <= p.x && p.x <= r.max.x && r.min.y <= p.y && p.y <= r.max.y; }

bool meets(const Bounds2& a, const Bounds2& b) {
    return a.min.x <= b.max.x && b.min.x <= a.max.x && a.min.y <= b.max.y && b.min.y <= a.max.y;
}

// ---- Lines and points by coverage ----

// Pixels of one band row a shape reached, by their index in the band.
struct Run {
    std::uint32_t start = 0;
    std::uint32_t count = 0;
};

// Pixel edges within the range of int: coordinates reach here cut to the guard box, a little
// more than the image.
int ceil_int(double v) {
    v = std::clamp(v, -1e9, 1e9);
    const int i = static_cast<int>(v);
    return i < v ? i + 1 : i;
}
int floor_int(double v) {
    v = std::clamp(v, -1e9, 1e9);
    const int i = static_cast<int>(v);
    return i > v ? i - 1 : i;
}

// What fills of a band paint over: per pixel, and per word of 64 pixels of a row (all of them),
// the last entry of the band's order that paints it over (0: none).
struct Over {
    // Rows are also taken in blocks of this many from the band's first: a block's word is the
    // least of its rows' words.
    static constexpr int kBlockRows = 8;

    const std::uint32_t* pixels;
    const std::uint32_t* words;
    const std::uint32_t* blocks;
    std::size_t stride;  // words a row
};

// One segment's anti-aliased coverage over image rows [row0, row1] of a band: the pixel centres
// within reach of the segment a → a + d. Each row is searched over a little more than the pixels
// within reach (the box [box_l, box_r], narrowed to within half_band of the segment's line when
// banded); the test of each pixel decides.
struct Rows {
    std::uint8_t* mask;  // the band's coverage, with room for 3 bytes past its end
    int width;
    int band_row0;
    int row0;
    int row1;
    Vec2 a;
    Vec2 d;
    double inv_len2;
    double reach;
    double reach2;
    double box_l;
    double box_r;
    double half_band;
    double dx_dy;
    bool banded;
    const Over* over;
    std::uint32_t entry;
};

// Whether fills after the entry paint over all n pixels of image row `row` from column col0 on:
// by whole words of 64 pixels, else pixel by pixel.
inline bool painted_over(const Over* over, std::uint32_t entry, int width, int band_row0, int row, int col0, int n) {
    if (over == nullptr) return false;
    const auto at = static_cast<std::size_t>(row - band_row0);
    const std::uint32_t* w = over->words + over->stride * at;
    bool all = true;
    for (auto k = static_cast<std::size_t>(col0) / 64; k <= static_cast<std::size_t>(col0 + n - 1) / 64; ++k) {
        if (w[k] <= entry) {
            all = false;
            break;
        }
    }
    if (all) return true;
    const std::uint32_t* o = over->pixels + static_cast<std::size_t>(width) * at + static_cast<std::size_t>(col0);
    int i = 0;
    for (; i + 8 <= n; i += 8) {
        std::uint32_t least = o[i];
        for (int j = 1; j < 8; ++j) least = std::min(least, o[i + j]);
        if (least <= entry) return false;
    }
    for (; i < n; ++i) {
        if (o[i] <= entry) return false;
    }
    return true;
}

// The coverage in 255ths of each pixel, 1 − (distance of its centre beyond the edge + 0.5), kept
// in the mask where it is the largest yet, and each row's pixels searched as a run into `out`
// (room for a run per row); past the last run written.
using CoverRows = Run* (*)(const Rows& s, Run* out);

Run* cover_rows_plain(const Rows& s, Run* out) {
    for (int row = s.row0; row <= s.row1; ++row) {
        const double yc = row + 0.5;
        double xl = s.box_l;
        double xr = s.box_r;
        if (s.banded) {
            const double xc = s.a.x + (yc - s.a.y) * s.dx_dy;
            xl = std::max(xl, xc - s.half_band);
            xr = std::min(xr, xc + s.half_band);
        }
        const int col0 = std::max(0, ceil_int(xl - 0.5));
        const int col1 = std::min(s.width - 1, floor_int(xr - 0.5));
        if (col0 > col1) continue;
        const int n = col1 - col0 + 1;
        const std::size_t start = std::size_t(s.width) * std::size_t(row - s.band_row0) + std::size_t(col0);
        if (painted_over(s.over, s.entry, s.width, s.band_row0, row, col0, n)) continue;
        const double ay = yc - s.a.y;
        const double ay_dy = ay * s.d.y;
        std::uint8_t* __restrict m = s.mask + start;
        // Without branches, so that the compiler may run several pixels at a time.
        for (int i = 0; i < n; ++i) {
            const double ax = (static_cast<double>(col0 + i) + 0.5) - s.a.x;
            const double t = std::min(std::max((ax * s.d.x + ay_dy) * s.inv_len2, 0.0), 1.0);
            const double ex = ax - s.d.x * t;
            const double ey = ay - s.d.y * t;
            const double dist2 = ex * ex + ey * ey;
            const double dist = std::sqrt(dist2);
            const double cov = dist2 < s.reach2 ? std::min(1.0, s.reach - dist) : 0.0;
            m[i] = std::max(m[i], static_cast<std::uint8_t>(static_cast<int>(cov * 255.0 + 0.5)));
        }
        *out++ = {static_cast<std::uint32_t>(start), static_cast<std::uint32_t>(n)};
    }
    return out;
}

#if defined(__x86_64__)
// cover_rows_plain with the spans of four rows, and four pixels of a row, at a time: the same
// operations in the same order on each value (no fused multiply-add), so the same bytes.
__attribute__((target("avx2"))) Run* cover_rows_avx2(const Rows& s, Run* out) {
    const __m256d dx = _mm256_set1_pd(s.d.x);
    const __m256d dy = _mm256_set1_pd(s.d.y);
    const __m256d inv = _mm256_set1_pd(s.inv_len2);
    const __m256d reach = _mm256_set1_pd(s.reach);
    const __m256d reach2 = _mm256_set1_pd(s.reach2);
    const __m256d ax0 = _mm256_set1_pd(s.a.x);
    const __m256d ay0 = _mm256_set1_pd(s.a.y);
    const __m256d zero = _mm256_setzero_pd();
    const __m256d one = _mm256_set1_pd(1.0);
    const __m256d half = _mm256_set1_pd(0.5);
    const __m256d full = _mm256_set1_pd(255.0);
    const __m256d lo = _mm256_set1_pd(-1e9);
    const __m256d hi = _mm256_set1_pd(1e9);
    const __m256d box_l = _mm256_set1_pd(s.box_l);
    const __m256d box_r = _mm256_set1_pd(s.box_r);
    const __m256d half_band = _mm256_set1_pd(s.half_band);
    const __m256d dx_dy = _mm256_set1_pd(s.dx_dy);
    const __m128i lanes = _mm_setr_epi32(0, 1, 2, 3);
    const __m128i last_col = _mm_set1_epi32(s.width - 1);
    for (int row4 = s.row0; row4 <= s.row1; row4 += 4) {
        // The spans of rows row4 to row4 + 3: ceil_int and floor_int are the rounding of the
        // clamped value, which is exact as an int.
        const __m128i rows = _mm_add_epi32(_mm_set1_epi32(row4), lanes);
        const __m256d yc = _mm256_add_pd(_mm256_cvtepi32_pd(rows), half);
        __m256d xl = box_l;
        __m256d xr = box_r;
        if (s.banded) {
            const __m256d xc = _mm256_add_pd(ax0, _mm256_mul_pd(_mm256_sub_pd(yc, ay0), dx_dy));
            xl = _mm256_max_pd(_mm256_sub_pd(xc, half_band), xl);  // as std::max(xl, xc - half_band)
            xr = _mm256_min_pd(_mm256_add_pd(xc, half_band), xr);  // as std::min(xr, xc + half_band)
        }
        const __m256d l = _mm256_min_pd(_mm256_max_pd(_mm256_sub_pd(xl, half), lo), hi);
        const __m256d r = _mm256_min_pd(_mm256_max_pd(_mm256_sub_pd(xr, half), lo), hi);
        alignas(16) std::int32_t c0[4];
        alignas(16) std::int32_t c1[4];
        _mm_store_si128(reinterpret_cast<__m128i*>(c0),
                        _mm_max_epi32(_mm_setzero_si128(), _mm256_cvttpd_epi32(_mm256_round_pd(l, _MM_FROUND_TO_POS_INF | _MM_FROUND_NO_EXC))));
        _mm_store_si128(reinterpret_cast<__m128i*>(c1),
                        _mm_min_epi32(last_col, _mm256_cvttpd_epi32(_mm256_round_pd(r, _MM_FROUND_TO_NEG_INF | _MM_FROUND_NO_EXC))));
        const int rows_here = std::min(4, s.row1 - row4 + 1);
        int most = 0;  // the most pixels a row of the four searches
        for (int j = 0; j < rows_here; ++j) {
            if (c0[j] <= c1[j] && painted_over(s.over, s.entry, s.width, s.band_row0, row4 + j, c0[j], c1[j] - c0[j] + 1)) {
                c1[j] = c0[j] - 1;  // as an empty span
            }
            most = std::max(most, c1[j] - c0[j] + 1);
        }
        if (most <= 0) continue;
        if (most <= 4) {
            // Steep segments search a few pixels a row: the four rows go side by side instead,
            // pixel i of each row's span at a time, and each row's four coverage bytes are
            // gathered into one word for its mask.
            const __m128i col0 = _mm_load_si128(reinterpret_cast<const __m128i*>(c0));
            __m128i n = _mm_add_epi32(_mm_sub_epi32(_mm_load_si128(reinterpret_cast<const __m128i*>(c1)), col0), _mm_set1_epi32(1));
            n = _mm_and_si128(n, _mm_cmplt_epi32(lanes, _mm_set1_epi32(rows_here)));  // none in rows past row1
            const __m256d ay = _mm256_sub_pd(yc, ay0);  // as (row + 0.5) - s.a.y
            const __m256d ay_dy = _mm256_mul_pd(ay, dy);
            __m128i k4[4] = {_mm_setzero_si128(), _mm_setzero_si128(), _mm_setzero_si128(), _mm_setzero_si128()};
            for (int i = 0; i < most; ++i) {
                const __m128i col = _mm_add_epi32(col0, _mm_set1_epi32(i));
                const __m256d ax = _mm256_sub_pd(_mm256_add_pd(_mm256_cvtepi32_pd(col), half), ax0);
                __m256d t = _mm256_mul_pd(_mm256_add_pd(_mm256_mul_pd(ax, dx), ay_dy), inv);
                t = _mm256_min_pd(one, _mm256_max_pd(zero, t));
                const __m256d ex = _mm256_sub_pd(ax, _mm256_mul_pd(dx, t));
                const __m256d ey = _mm256_sub_pd(ay, _mm256_mul_pd(dy, t));
                const __m256d dist2 = _mm256_add_pd(_mm256_mul_pd(ex, ex), _mm256_mul_pd(ey, ey));
                __m256d cov = _mm256_min_pd(_mm256_sub_pd(reach, _mm256_sqrt_pd(dist2)), one);
                cov = _mm256_and_pd(cov, _mm256_cmp_pd(dist2, reach2, _CMP_LT_OQ));
                const __m128i k = _mm256_cvttpd_epi32(_mm256_add_pd(_mm256_mul_pd(cov, full), half));
                k4[i] = _mm_and_si128(k, _mm_cmpgt_epi32(n, _mm_set1_epi32(i)));  // none past a row's span
            }
            // Bytes i * 4 + j (pixel i of row j) to j * 4 + i.
            const __m128i by_pixel = _mm_packus_epi16(_mm_packus_epi32(k4[0], k4[1]), _mm_packus_epi32(k4[2], k4[3]));
            const __m128i by_row =
                _mm_shuffle_epi8(by_pixel, _mm_setr_epi8(0, 4, 8, 12, 1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15));
            alignas(16) std::uint32_t words[4];
            _mm_store_si128(reinterpret_cast<__m128i*>(words), by_row);
            for (int j = 0; j < rows_here; ++j) {
                if (c0[j] > c1[j]) continue;
                const std::size_t start = std::size_t(s.width) * std::size_t(row4 + j - s.band_row0) + std::size_t(c0[j]);
                std::uint32_t old = 0;
                std::memcpy(&old, s.mask + start, 4);
                const auto merged = static_cast<std::uint32_t>(_mm_cvtsi128_si32(
                    _mm_max_epu8(_mm_cvtsi32_si128(static_cast<int>(old)), _mm_cvtsi32_si128(static_cast<int>(words[j])))));
                std::memcpy(s.mask + start, &merged, 4);
                *out++ = {static_cast<std::uint32_t>(start), static_cast<std::uint32_t>(c1[j] - c0[j] + 1)};
            }
            continue;
        }
        for (int j = 0; j < rows_here; ++j) {
            const int col0 = c0[j];
            const int col1 = c1[j];
            if (col0 > col1) continue;
            const int n = col1 - col0 + 1;
            const int row = row4 + j;  // not painted over: tested above
            const __m256d ay = _mm256_set1_pd((row + 0.5) - s.a.y);
            const __m256d ay_dy = _mm256_mul_pd(ay, dy);
            const std::size_t start = std::size_t(s.width) * std::size_t(row - s.band_row0) + std::size_t(col0);
            std::uint8_t* m = s.mask + start;
            const __m128i end = _mm_set1_epi32(col0 + n);
            for (int i = 0; i < n; i += 4) {
                const __m128i col = _mm_add_epi32(_mm_set1_epi32(col0 + i), lanes);
                const __m256d ax = _mm256_sub_pd(_mm256_add_pd(_mm256_cvtepi32_pd(col), half), ax0);
                __m256d t = _mm256_mul_pd(_mm256_add_pd(_mm256_mul_pd(ax, dx), ay_dy), inv);
                t = _mm256_min_pd(one, _mm256_max_pd(zero, t));  // as std::min(std::max(t, 0.0), 1.0)
                const __m256d ex = _mm256_sub_pd(ax, _mm256_mul_pd(dx, t));
                const __m256d ey = _mm256_sub_pd(ay, _mm256_mul_pd(dy, t));
                const __m256d dist2 = _mm256_add_pd(_mm256_mul_pd(ex, ex), _mm256_mul_pd(ey, ey));
                __m256d cov = _mm256_min_pd(_mm256_sub_pd(reach, _mm256_sqrt_pd(dist2)), one);  // as std::min(1.0, reach - dist)
                cov = _mm256_and_pd(cov, _mm256_cmp_pd(dist2, reach2, _CMP_LT_OQ));
                __m128i k = _mm256_cvttpd_epi32(_mm256_add_pd(_mm256_mul_pd(cov, full), half));
                k = _mm_and_si128(k, _mm_cmplt_epi32(col, end));  // none past the run
                k = _mm_packus_epi16(_mm_packus_epi32(k, k), k);
                std::uint32_t old = 0;
                std::memcpy(&old, m + i, 4);
                const auto merged =
                    static_cast<std::uint32_t>(_mm_cvtsi128_si32(_mm_max_epu8(_mm_cvtsi32_si128(static_cast<int>(old)), k)));
                std::memcpy(m + i, &merged, 4);
            }
            *out++ = {static_cast<std::uint32_t>(start), static_cast<std::uint32_t>(n)};
        }
    }
    return out;
}
#endif

CoverRows pick_cover_rows() {
#if defined(__x86_64__)
    if (__builtin_cpu_supports("avx2")) return cover_rows_avx2;
#endif
    return cover_rows_plain;
}

const CoverRows cover_rows = pick_cover_rows();

// Lines and points of one colour gathered as per-pixel coverage (the largest any of them gives a
// pixel), then blended into the image once. A line is the set of points within half its width
// of a segment, so round caps and round joins need nothing extra. A pixel's coverage is
// 1 − (distance of its centre beyond the edge + 0.5), which is exact across a straight edge.
class Coverage {
public:
    // Paints image rows [row0, row0 + rows) of an image `width` wide, whose first word is `words`.
    Coverage(std::uint32_t* words, std::uint32_t width, std::uint32_t row0, std::uint32_t rows, bool antialias,
             CoverRows rows_by)
        : words_(words), w_(width), row0_(static_cast<int>(row0)), h_(rows), aa_(antialias), rows_by_(rows_by) {}

    // A segment with round ends, in pixels.
    void capsule(Vec2 a, Vec2 b, double half_width) {
        // Pixel centres within `reach` of the segment get some coverage.
        if (!(half_width > 0.0)) return;
        const double reach = aa_ ? half_width + 0.5 : half_width;
        const Vec2 d = b - a;
        const double len2 = d.dot(d);
        const int row0 = std::max(row0_, ceil_int(std::min(a.y, b.y) - reach - 0.5));
        const int row1 = std::min(row0_ + static_cast<int>(h_) - 1, floor_int(std::max(a.y, b.y) + reach - 0.5));
        if (row0 > row1) return;
        const double inv_len2 = len2 > 0.0 ? 1.0 / len2 : 0.0;
        const double reach2 = reach * reach;
        // Each row is searched over a little more than the pixels within reach: the box of the
        // capsule, narrowed to the band within reach of the segment's line; the test of each
        // pixel decides. The slack keeps rounding from narrowing it too far.
        constexpr double kSlack = 1e-6;
        const double box_l = std::min(a.x, b.x) - reach - kSlack;
        const double box_r = std::max(a.x, b.x) + reach + kSlack;
        if (aa_ && box_painted_over(row0, row1, box_l, box_r)) return;
        const double half_band = reach * std::sqrt(len2) / std::fabs(d.y) + kSlack;
        const bool banded = std::isfinite(half_band) && half_band < box_r - box_l;
        const double dx_dy = banded ? d.x / d.y : 0.0;
        if (aa_) {
            auto cover = [&](int from, int to) {
                Run* at = room_for(static_cast<std::size_t>(to - from + 1));
                const Rows rows{mask_.data(), static_cast<int>(w_), row0_, from, to, a, d, inv_len2, reach, reach2,
                                box_l, box_r, half_band, dx_dy, banded, over_, entry_};
                Run* const end = rows_by_(rows, at);
                if (!whole_) runs_n_ = static_cast<std::size_t>(end - runs_.data());
            };
            if (over_ == nullptr || row1 - row0 < 2 * Over::kBlockRows) {
                cover(row0, row1);
                return;
            }
            // Tall ones a block of rows at a time: the blocks whose pixels within reach are all
            // painted over are passed over, the others' rows go to the row kernel.
            int from = row0;  // the first row not yet covered or passed over
            for (int r = row0; r <= row1;) {
                const int block = (r - row0_) / Over::kBlockRows;
                const int last = std::min(row1, row0_ + (block + 1) * Over::kBlockRows - 1);
                double xl = box_l;
                double xr = box_r;
                if (banded) {
                    // The row kernel's spans, whose ends move monotonically from row to row.
                    const double x_top = a.x + ((r + 0.5) - a.y) * dx_dy;
                    const double x_bottom = a.x + ((last + 0.5) - a.y) * dx_dy;
                    xl = std::max(xl, std::min(x_top, x_bottom) - half_band);
                    xr = std::min(xr, std::max(x_top, x_bottom) + half_band);
                }
                if (block_painted_over(block, ceil_int(xl - 0.5), floor_int(xr - 0.5))) {
                    if (from < r) cover(from, r - 1);
                    from = last + 1;
                }
                r = last + 1;
            }
            if (from <= row1) cover(from, row1);
            return;
        }
        std::uint8_t* k = row_k_.data();
        for (int row = row0; row <= row1; ++row) {
            const double yc = row + 0.5;
            double xl = box_l;
            double xr = box_r;
            if (banded) {
                const double xc = a.x + (yc - a.y) * dx_dy;
                xl = std::max(xl, xc - half_band);
                xr = std::min(xr, xc + half_band);
            }
            const int col0 = std::max(0, ceil_int(xl - 0.5));
            const int col1 = std::min(static_cast<int>(w_) - 1, floor_int(xr - 0.5));
            if (col0 > col1) continue;
            const int n = col1 - col0 + 1;
            const double ay = yc - a.y;
            // Pixel centres within reach are covered.
            for (int i = 0; i < n; ++i) {
                const double ax = (static_cast<double>(col0 + i) + 0.5) - a.x;
                const double t = std::min(std::max((ax * d.x + ay * d.y) * inv_len2, 0.0), 1.0);
                const double ex = ax - d.x * t;
                const double ey = ay - d.y * t;
                k[i] = ex * ex + ey * ey <= reach2 ? 255 : 0;
            }
            mark_run(row, col0, n);
        }
    }

    // An axis-aligned square in pixels: exact area coverage, or pixel centres inside.
    void square(double x0, double y0, double x1, double y1) {
        const int col0 = std::max(0, static_cast<int>(std::floor(x0)));
        const int col1 = std::min(static_cast<int>(w_) - 1, static_cast<int>(std::ceil(x1)) - 1);
        const int row0 = std::max(row0_, static_cast<int>(std::floor(y0)));
        const int row1 = std::min(row0_ + static_cast<int>(h_) - 1, static_cast<int>(std::ceil(y1)) - 1);
        if (col0 > col1) return;
        std::uint8_t* k = row_k_.data();
        for (int row = row0; row <= row1; ++row) {
            for (int col = col0; col <= col1; ++col) {
                double cov;
                if (aa_) {
                    const double cw = std::min(x1, col + 1.0) - std::max(x0, double(col));
                    const double ch = std::min(y1, row + 1.0) - std::max(y0, double(row));
                    cov = std::max(0.0, cw) * std::max(0.0, ch);
                } else {
                    const double cx = col + 0.5;
                    const double cy = row + 0.5;
                    cov = x0 <= cx && cx < x1 && y0 <= cy && cy < y1 ? 1.0 : 0.0;
                }
                k[col - col0] = cov > 0.0 ? static_cast<std::uint8_t>(cov * 255.0 + 0.5) : 0;
            }
            mark_run(row, col0, col1 - col0 + 1);
        }
    }

    // Blends what was gathered into the image in the colour, and starts over; whether anything
    // was. A pixel is blended once, with the largest coverage it got; one of coverage 0 is left
    // as it is by the blend.
    bool composite(Rgb8 c) {
        if (whole_) {
            // One run over the band: the pixels no segment reached hold coverage 0 and are left.
            runs_.resize(std::max<std::size_t>(runs_.size(), 1));
            runs_[0] = {0, static_cast<std::uint32_t>(std::size_t{w_} * h_)};
            runs_n_ = 1;
            whole_ = false;
        }
        if (runs_n_ == 0) return false;
#if defined(__x86_64__)
        // The wide blend where the wide-vector row kernel was chosen (the processor has it).
        if (rows_by_ == cover_rows_avx2) {
            composite_avx2(c);
            runs_n_ = 0;
            return true;
        }
#endif
        const std::size_t size = std::size_t{w_} * h_;
        for (std::size_t r = 0; r < runs_n_; ++r) {
            const Run& run = runs_[r];
            std::size_t i = run.start;
            const std::size_t end = std::size_t{run.start} + run.count;
#if defined(__SSE2__)
            // Four pixels at a time, the last group reaching past the run as far as the band
            // allows: any pixel of the batch may be blended early, all its marks are in.
            for (; i < end && i + 4 <= size; i += 4) blend4(c, i);
#endif
            for (; i < end; ++i) blend1(c, i);
        }
        runs_n_ = 0;
        return true;
    }

    // Whether fills after the entry paint over every pixel a capsule may reach, by whole words
    // (tested for small boxes only: the rows of larger ones are tested one by one).
    bool box_painted_over(int row0, int row1, double box_l, double box_r) const {
        if (over_ == nullptr) return false;
        const int col0 = std::max(0, ceil_int(box_l - 0.5));
        const int col1 = std::min(static_cast<int>(w_) - 1, floor_int(box_r - 0.5));
        if (col0 > col1) return false;
        const auto k0 = static_cast<std::size_t>(col0) / 64;
        const auto k1 = static_cast<std::size_t>(col1) / 64;
        if (static_cast<std::size_t>(row1 - row0 + 1) * (k1 - k0 + 1) > 16) return false;
        for (int row = row0; row <= row1; ++row) {
            const std::uint32_t* w = over_->words + over_->stride * static_cast<std::size_t>(row - row0_);
            for (std::size_t k = k0; k <= k1; ++k) {
                if (w[k] <= entry_) return false;
            }
        }
        return true;
    }

    // Whether fills after the entry paint over columns [col0, col1] of the block's rows, by whole
    // words; true when the columns are outside the image.
    bool block_painted_over(int block, int col0, int col1) const {
        col0 = std::max(0, col0);
        col1 = std::min(static_cast<int>(w_) - 1, col1);
        if (col0 > col1) return true;
        const std::uint32_t* w = over_->blocks + over_->stride * static_cast<std::size_t>(block);
        for (auto k = static_cast<std::size_t>(col0) / 64; k <= static_cast<std::size_t>(col1) / 64; ++k) {
            if (w[k] <= entry_) return false;
        }
        return true;
    }

    // What fills paint over each pixel (Rows::over), and the entry now painted.
    void painted_over_by(const Over* over) { over_ = over; }
    void at_entry(std::uint32_t entry) { entry_ = entry; }

    bool ready() {
        if (mask_.empty()) {
            try {
                // Coverage is kept four pixels at a time, the last group reaching past a run.
                mask_.assign(std::size_t{w_} * h_ + 3, 0);
                row_k_.assign(w_, 0);

            } catch (const std::bad_alloc&) {
                return false;
            }
        }
        return true;
    }

private:
    // x / 255 rounded, for x = src·k + under·(255 − k) + 128: exact for every byte value, and
    // the under value itself for k = 0.
    static std::uint32_t mix(std::uint32_t src, std::uint32_t under, std::uint32_t k) {
        const std::uint32_t x = src * k + under * (255 - k) + 128;
        return (x + (x >> 8)) >> 8;
    }

    void blend1(Rgb8 c, std::size_t i) {
        const std::uint32_t k = mask_[i];
        mask_[i] = 0;
        const std::uint32_t dst = words_[i];
        words_[i] = 0xFF000000u | mix(c.r, (dst >> 16) & 0xFF, k) << 16 | mix(c.g, (dst >> 8) & 0xFF, k) << 8 |
                    mix(c.b, dst & 0xFF, k);
    }

#if defined(__x86_64__)
    // composite with the four pixels of a group in one wide register: the same sums in the same
    // 16-bit lanes as blend4, so the same bytes.
    __attribute__((target("avx2"))) void composite_avx2(Rgb8 c) {
        const std::size_t size = std::size_t{w_} * h_;
        const __m256i src = _mm256_setr_epi16(c.b, c.g, c.r, 255, c.b, c.g, c.r, 255, c.b, c.g, c.r, 255, c.b, c.g, c.r, 255);
        const __m256i full = _mm256_set1_epi16(255);
        const __m256i half = _mm256_set1_epi16(128);
        const __m128i spread = _mm_setr_epi8(0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3);
        const __m128i opaque = _mm_set1_epi32(static_cast<int>(0xFF000000u));
        std::uint8_t* mask = mask_.data();
        for (std::size_t r = 0; r < runs_n_; ++r) {
            const Run& run = runs_[r];
            std::size_t i = run.start;
            const std::size_t end = std::size_t{run.start} + run.count;
            for (; i < end && i + 4 <= size; i += 4) {
                std::uint32_t m4 = 0;
                std::memcpy(&m4, mask + i, 4);
                if (m4 == 0) continue;
                std::memset(mask + i, 0, 4);
                const __m256i k = _mm256_cvtepu8_epi16(_mm_shuffle_epi8(_mm_cvtsi32_si128(static_cast<int>(m4)), spread));
                auto* at = reinterpret_cast<__m128i*>(words_ + i);
                const __m256i under = _mm256_cvtepu8_epi16(_mm_loadu_si128(at));
                __m256i x = _mm256_add_epi16(_mm256_mullo_epi16(src, k), _mm256_mullo_epi16(under, _mm256_sub_epi16(full, k)));
                x = _mm256_add_epi16(x, half);
                x = _mm256_srli_epi16(_mm256_add_epi16(x, _mm256_srli_epi16(x, 8)), 8);
                const __m128i px = _mm_packus_epi16(_mm256_castsi256_si128(x), _mm256_extracti128_si256(x, 1));
                _mm_storeu_si128(at, _mm_or_si128(px, opaque));
            }
            for (; i < end; ++i) blend1(c, i);
        }
    }
#endif

#if defined(__SSE2__)
    // blend1 of pixels i to i + 3, in 16-bit lanes (the sums stay below 65536).
    void blend4(Rgb8 c, std::size_t i) {
        std::uint32_t m4 = 0;
        std::memcpy(&m4, mask_.data() + i, 4);
        if (m4 == 0) return;
        std::memset(mask_.data() + i, 0, 4);
        const __m128i zero = _mm_setzero_si128();
        __m128i k = _mm_cvtsi32_si128(static_cast<int>(m4));
        k = _mm_unpacklo_epi8(k, k);
        k = _mm_unpacklo_epi16(k, k);  // each pixel's coverage in its four bytes
        const __m128i k_lo = _mm_unpacklo_epi8(k, zero);
        const __m128i k_hi = _mm_unpackhi_epi8(k, zero);
        const __m128i full = _mm_set1_epi16(255);
        // Little-endian words: blue, green, red, alpha.
        const __m128i src = _mm_setr_epi16(c.b, c.g, c.r, 255, c.b, c.g, c.r, 255);
        const __m128i half = _mm_set1_epi16(128);
        auto* at = reinterpret_cast<__m128i*>(words_ + i);
        const __m128i px = _mm_loadu_si128(at);
        auto lanes = [&](__m128i under, __m128i kk) {
            __m128i x = _mm_add_epi16(_mm_mullo_epi16(src, kk), _mm_mullo_epi16(under, _mm_sub_epi16(full, kk)));
            x = _mm_add_epi16(x, half);
            return _mm_srli_epi16(_mm_add_epi16(x, _mm_srli_epi16(x, 8)), 8);
        };
        const __m128i lo = lanes(_mm_unpacklo_epi8(px, zero), k_lo);
        const __m128i hi = lanes(_mm_unpackhi_epi8(px, zero), k_hi);
        const __m128i opaque = _mm_set1_epi32(static_cast<int>(0xFF000000u));
        _mm_storeu_si128(at, _mm_or_si128(_mm_packus_epi16(lo, hi), opaque));
    }
#endif

    // The coverage of n pixels of a row from col0 on (row_k_) kept where it is the largest yet.
    std::size_t run_start(int row, int col0) const {
        return std::size_t{w_} * static_cast<std::size_t>(row - row0_) + static_cast<std::size_t>(col0);
    }

    void mark_run(int row, int col0, int n) {
        const std::size_t start = run_start(row, col0);
        std::uint8_t* m = mask_.data() + start;
        const std::uint8_t* k = row_k_.data();
        std::uint8_t any = 0;
        for (int i = 0; i < n; ++i) {
            m[i] = std::max(m[i], k[i]);
            any |= k[i];
        }
        if (any != 0) {
            *room_for(1) = {static_cast<std::uint32_t>(start), static_cast<std::uint32_t>(n)};
            if (!whole_) ++runs_n_;
        }
    }

    std::uint32_t* words_;
    std::uint32_t w_;
    int row0_;
    std::uint32_t h_;
    bool aa_;
    CoverRows rows_by_;
    const Over* over_ = nullptr;
    std::uint32_t entry_ = 0;
    std::vector<std::uint8_t> mask_;
    std::vector<std::uint8_t> row_k_;  // one row's coverage before it is marked
    // Where n more runs go after the runs_n_ kept: the storage grows by doubling, so that the
    // rows of a segment do not pay for initialising their runs. A batch of more runs than an
    // eighth of the band's pixels is blended over the whole band instead, the same pixels with the
    // same coverage: the runs of many long lines of one colour would otherwise take many times
    // the band's memory on every thread. Runs written after that go to scratch room.
    Run* room_for(std::size_t n) {
        if (!whole_ && runs_n_ + n > std::max<std::size_t>(std::size_t{w_} * h_ / 8, 64)) {
            whole_ = true;
            runs_n_ = 0;
        }
        if (runs_n_ + n > runs_.size()) runs_.resize(std::max(runs_n_ + n, 2 * runs_.size()));
        return runs_.data() + runs_n_;
    }

    std::vector<Run> runs_;  // the first runs_n_ are the runs of the batch
    std::size_t runs_n_ = 0;
    bool whole_ = false;  // the batch covers more than its runs are worth: blend the whole band
};

// ---- The canvas: lines and points by coverage or by Cairo, fills by Cairo ----

class Canvas {
public:
    // How a line or point primitive is painted; Cairo batches only equal styles.
    enum class Style : std::uint8_t { Round, Butt, Dots };

    Canvas(cairo_t* cr, Coverage* coverage) : cr_(cr), cov_(coverage) {}

    // Starts or continues a batch of lines or points in the colour.
    void use(Style style, Rgb8 colour, double width) {
        const bool same = pending_ && colour == colour_ && (cov_ || (style == style_ && width == width_));
        if (!same || (!cov_ && vertices_ >= kBatchVertices)) flush();
        pending_ = true;
        style_ = style;
        colour_ = colour;
        width_ = width;
    }

    bool by_coverage() const { return cov_ != nullptr; }
    Coverage* coverage() const { return cov_; }

    void move_to(Vec2 p) {
        at_ = p;
        if (!cov_) cairo_move_to(cr_, single(p.x), single(p.y));
        ++vertices_;
    }
    void line_to(Vec2 p) {
        if (cov_) {
            cov_->capsule(at_, p, width_ / 2.0);
        } else {
            cairo_line_to(cr_, single(p.x), single(p.y));
        }
        at_ = p;
        ++vertices_;
    }
    // The point figure: a square from 0.5 pixels before the point to 1 pixel after it.
    void dot(Vec2 p) {
        if (cov_) {
            cov_->square(p.x - 0.5, p.y - 0.5, p.x + 1.0, p.y + 1.0);
        } else {
            cairo_rectangle(cr_, single(p.x) - 0.5, single(p.y) - 0.5, 1.5, 1.5);
        }
        vertices_ += 4;
    }

    // A closed sub-path of the next fill.
    void polygon(std::span<const Vec2> q) {
        flush();
        cairo_move_to(cr_, single(q[0].x), single(q[0].y));
        for (std::size_t k = 1; k < q.size(); ++k) cairo_line_to(cr_, single(q[k].x), single(q[k].y));
        cairo_close_path(cr_);
    }
    // Fills the sub-paths given since the last paint, by the non-zero rule.
    void fill(Rgb8 c) {
        flush();
        if (dirty_) {
            // Cairo learns of what coverage blended since its last fill before it paints again.
            cairo_surface_mark_dirty(cairo_get_target(cr_));
            dirty_ = false;
        }
        cairo_set_source_rgb(cr_, c.r / 255.0, c.g / 255.0, c.b / 255.0);
        cairo_fill(cr_);
        // Cairo painted into the words that coverage blends into next.
        cairo_surface_flush(cairo_get_target(cr_));
    }

    void flush() {
        if (!pending_) return;
        pending_ = false;
        if (cov_) {
            // Cairo holds nothing back: it is flushed after every fill.
            if (cov_->composite(colour_)) dirty_ = true;
        } else if (vertices_ > 0) {
            cairo_set_source_rgb(cr_, colour_.r / 255.0, colour_.g / 255.0, colour_.b / 255.0);
            if (style_ == Style::Dots) {
                cairo_fill(cr_);
            } else {
                const bool round = style_ == Style::Round;
                cairo_set_line_width(cr_, width_);
                cairo_set_line_cap(cr_, round ? CAIRO_LINE_CAP_ROUND : CAIRO_LINE_CAP_BUTT);
                cairo_set_line_join(cr_, round ? CAIRO_LINE_JOIN_ROUND : CAIRO_LINE_JOIN_MITER);
                cairo_stroke(cr_);
            }
        }
        vertices_ = 0;
    }

private:
    cairo_t* cr_;
    Coverage* cov_;
    bool pending_ = false;
    bool dirty_ = false;  // coverage blended into the image since Cairo last painted
    Style style_ = Style::Round;
    Rgb8 colour_;
    double width_ = 0.0;
    Vec2 at_;
    std::size_t vertices_ = 0;
};

struct Frame {
    View view;
    double half_w = 0.0;
    double half_h = 0.0;
    Bounds2 window;  // list units
    double reach = 0.0;

    explicit Frame(const View& v) : view(v), half_w(v.width / 2.0), half_h(v.height / 2.0) {
        const Vec2 half{half_w / v.scale, half_h / v.scale};
        window = Bounds2::of(Vec2(v.cx, v.cy) - half, Vec2(v.cx, v.cy) + half);
        reach = 2.0 * (window.width() + window.height());
    }

    // List point to pixels, in double precision.
    Vec2 px(Vec2 p) const { return {half_w + (p.x - view.cx) * view.scale, half_h - (p.y - view.cy) * view.scale}; }

    // The pixel box that paths are cut to: the image with room for the widest stroke, so that
    // cut ends and their caps stay out of sight.
    Bounds2 guard(double stroke) const {
        const double m = stroke + 2.0;
        return Bounds2::of({-m, -m}, {view.width + m, view.height + m});
    }
};

// ---- Cutting to the guard box ----

// Far-off coordinates (a vertex at 1e30 pixels) would lose the visible part to rounding if cut
// points were computed as p + t·d; here the cut coordinate is the box's bound itself and the
// other one is interpolated from the nearer end.
Vec2 at_bound(Vec2 a, Vec2 b, bool y_axis, double bound) {
    auto c = [&](Vec2 p) { return y_axis ? p.y : p.x; };
    auto o = [&](Vec2 p) { return y_axis ? p.x : p.y; };
    const bool from_a = std::fabs(bound - c(a)) <= std::fabs(bound - c(b));
    const Vec2 n = from_a ? a : b;
    const Vec2 f = from_a ? b : a;
    const double other = o(n) + (o(f) - o(n)) * ((bound - c(n)) / (c(f) - c(n)));
    return y_axis ? Vec2(other, bound) : Vec2(bound, other);
}

// The part of the segment a→b inside the box; none when it misses.
std::optional<std::array<Vec2, 2>> cut_segment(Vec2 a, Vec2 b, const Bounds2& box) {
    if (!finite(a) || !finite(b)) return std::nullopt;
    double t0 = 0.0;
    double t1 = 1.0;
    std::optional<std::pair<bool, double>> entry_bound;
    std::optional<std::pair<bool, double>> exit_bound;
    for (const bool y_axis : {false, true}) {
        const double p = y_axis ? a.y : a.x;
        const double d = (y_axis ? b.y : b.x) - p;
        const double lo = y_axis ? box.min.y : box.min.x;
        const double hi = y_axis ? box.max.y : box.max.x;
        if (d == 0.0) {
            if (p < lo || p > hi) return std::nullopt;
            continue;
        }
        const double t_lo = (lo - p) / d;
        const double t_hi = (hi - p) / d;
        const double entry = d > 0.0 ? t_lo : t_hi;
        const double exit = d > 0.0 ? t_hi : t_lo;
        if (entry > t1 || exit < t0) return std::nullopt;
        if (entry > t0) {
            t0 = entry;
            entry_bound = {y_axis, d > 0.0 ? lo : hi};
        }
        if (exit < t1) {
            t1 = exit;
            exit_bound = {y_axis, d > 0.0 ? hi : lo};
        }
    }
    const Vec2 from = entry_bound ? at_bound(a, b, entry_bound->first, entry_bound->second) : a;
    const Vec2 to = exit_bound ? at_bound(a, b, exit_bound->first, exit_bound->second) : b;
    if (!finite(from) || !finite(to)) return std::nullopt;
    return std::array<Vec2, 2>{from, to};
}

// One pass of the polygon cut: keeps the side of the bound where the box lies.
void cut_pass(const std::vector<Vec2>& in, std::vector<Vec2>& out, bool y_axis, double bound, bool keep_above) {
    out.clear();
    if (in.empty()) return;
    auto keep = [&](Vec2 p) {
        const double c = y_axis ? p.y : p.x;
        return keep_above ? c >= bound : c <= bound;
    };
    Vec2 u = in.back();
    for (Vec2 v : in) {
        const bool ku = keep(u);
        const bool kv = keep(v);
        if (ku != kv) out.push_back(at_bound(u, v, y_axis, bound));
        if (kv) out.push_back(v);
        u = v;
    }
}

// The polygon cut to the box, in place (tmp is working storage).
void cut_polygon(std::vector<Vec2>& poly, std::vector<Vec2>& tmp, const Bounds2& box) {
    cut_pass(poly, tmp, false, box.min.x, true);
    cut_pass(tmp, poly, false, box.max.x, false);
    cut_pass(poly, tmp, true, box.min.y, true);
    cut_pass(tmp, poly, true, box.max.y, false);
}

// Vertices closer than this to the last one drawn are passed over (not the last of a path): a
// curve tessellated finer than the pixels paints the same within an eighth of a pixel, at a
// fraction of the cost.
constexpr double kMinStepPx = 0.125;

void path_of(Canvas& c, std::span<const Vec2> pts) {
    c.move_to(pts[0]);
    Vec2 last = pts[0];
    for (std::size_t i = 1; i < pts.size(); ++i) {
        const Vec2 e = pts[i] - last;
        if (c.by_coverage() && i + 1 < pts.size() && e.x * e.x + e.y * e.y < kMinStepPx * kMinStepPx) continue;
        c.line_to(pts[i]);
        last = pts[i];
    }
}

// A polyline partly beyond the guard box: each segment cut on its own, consecutive cut
// segments that meet joined into one sub-path.
void cut_path_of(Canvas& c, std::span<const Vec2> pts, const Bounds2& box) {
    bool joined = false;  // the last cut segment drawn ended at `last`
    Vec2 last;
    for (std::size_t i = 1; i < pts.size(); ++i) {
        const auto seg = cut_segment(pts[i - 1], pts[i], box);
        if (!seg) {
            joined = false;
            continue;
        }
        if (!joined || !(last == (*seg)[0])) c.move_to((*seg)[0]);
        c.line_to((*seg)[1]);
        last = (*seg)[1];
        joined = true;
    }
}

// The image rows one painter fills, [y0, y1) in pixels. Every painter keeps the batches of one
// colour (Canvas::use) and the fills' breaks (Canvas::flush) that one painter of the whole image
// would have, so that each row comes out the same; it only leaves out what cannot reach its rows.
struct Band {
    double y0 = 0.0;
    double y1 = 0.0;

    // Whether something spanning pixel rows [top, bottom], grown by `margin` pixels, may touch the band.
    bool meets(double top, double bottom, double margin) const { return bottom + margin >= y0 && top - margin <= y1; }
};

// Widths beyond a million pixels paint no differently and would push coordinates out of range.
constexpr double kMaxWidth = 1e6;

double hairline_of(const RasterOptions& o) {
    return o.line_width > 0.0f ? std::min(double{o.line_width}, kMaxWidth) : 0.0;
}

// The stroke width of a polyline, pixels.
double width_of(const DPrim& prim, const RasterOptions& o) {
    double width = hairline_of(o);
    if (o.px_per_mm > 0.0f && prim.width > 0.0f) width = std::min(std::max(width, double{prim.width} * o.px_per_mm), kMaxWidth);
    return width;
}

// The colours a painter resolves primitives to.
struct Palette {
    Rgb8 contrast;
    Rgb8 background;

    explicit Palette(const RasterOptions& o) : background{o.background.r, o.background.g, o.background.b} {
        const RasterOptions::Rgb bg = o.background;
        const double luma = (0.2126 * bg.r + 0.7152 * bg.g + 0.0722 * bg.b) / 255.0;
        contrast = luma < 0.5 ? Rgb8{255, 255, 255} : Rgb8{0, 0, 0};
    }
    Rgb8 of(const DPrim& p) const { return p.contrast ? contrast : Rgb8{p.r, p.g, p.b}; }
};

// A triangle of a fill in pixels, cut to the guard box when it reaches past it (the cut keeps its
// orientation); false when nothing of it is left.
bool fill_triangle(const Frame& f, const Bounds2& g, std::span<const Vec2> v, std::size_t i, std::vector<Vec2>& pts,
                   std::vector<Vec2>& tmp) {
    pts.assign({f.px(v[i]), f.px(v[i + 1]), f.px(v[i + 2])});
    if (!std::all_of(pts.begin(), pts.end(), finite)) return false;
    if (!std::all_of(pts.begin(), pts.end(), [&](Vec2 q) { return inside(q, g); })) {
        cut_polygon(pts, tmp, g);
        if (pts.size() < 3) return false;
    }
    return true;
}

// The segment in pixels that stands for a construction line or ray: its ends lie beyond the
// guard box, so butt ends never show.
std::optional<std::array<Vec2, 2>> infinite_segment(const Frame& f, const DPrim& prim, std::span<const Vec2> v,
                                                    double hairline) {
    if (v.size() < 2) return std::nullopt;
    const Vec2 base = v[0];
    const Vec2 dir = v[1];
    const double r = base.dist(f.window.center()) + f.reach;
    return cut_segment(f.px(prim.kind == PrimKind::Ray ? base : base - dir * r), f.px(base + dir * r), f.guard(hairline));
}

// The point figure's pixel position, when it may show in the image.
std::optional<Vec2> point_at(const Frame& f, std::span<const Vec2> v) {
    if (v.empty()) return std::nullopt;
    const Vec2 p = f.px(v[0]);
    const auto w = static_cast<double>(f.view.width);
    const auto h = static_cast<double>(f.view.height);
    if (!finite(p) || p.x + 1.0 < 0.0 || p.y + 1.0 < 0.0 || p.x - 0.5 > w || p.y - 0.5 > h) return std::nullopt;
    return p;
}

// One primitive painted into the canvas, limited to what may reach the band.
void paint_prim(Canvas& canvas, const DisplayList& list, const DPrim& prim, const Frame& f, const RasterOptions& o,
                const Palette& palette, const Band& band, std::vector<Vec2>& pts, std::vector<Vec2>& tmp) {
    const Rgb8 colour = palette.of(prim);
    const std::span<const Vec2> v = list.vertices_of(prim);
    switch (prim.kind) {
        case PrimKind::Polyline: {
            if (v.size() < 2) break;
            const Bounds2 box = box_of(v);
            if (box.is_empty() || !meets(box, f.window)) break;
            const double width = width_of(prim, o);
            canvas.use(Canvas::Style::Round, colour, width);
            pts.clear();
            for (Vec2 q : v) pts.push_back(f.px(q));
            const Bounds2 g = f.guard(width);
            if (std::all_of(pts.begin(), pts.end(), [&](Vec2 q) { return inside(q, g); })) {
                path_of(canvas, pts);
            } else {
                cut_path_of(canvas, pts, g);
            }
            break;
        }
        case PrimKind::ConstructionLine:
        case PrimKind::Ray: {
            const double hairline = hairline_of(o);
            const auto seg = infinite_segment(f, prim, v, hairline);
            if (!seg) break;
            canvas.use(Canvas::Style::Butt, colour, hairline);
            canvas.move_to((*seg)[0]);
            canvas.line_to((*seg)[1]);
            break;
        }
        case PrimKind::Triangles:
        case PrimKind::BackgroundTriangles: {
            const Bounds2 g = f.guard(0.0);
            bool any = false;
            bool here = false;
            for (std::size_t i = 0; i + 3 <= v.size(); i += 3) {
                if (!fill_triangle(f, g, v, i, pts, tmp)) continue;
                any = true;
                const auto [top, bottom] = std::minmax_element(pts.begin(), pts.end(), [](Vec2 a, Vec2 b) { return a.y < b.y; });
                if (!band.meets(top->y, bottom->y, 1.0)) continue;
                canvas.polygon(pts);
                here = true;
            }
            if (here) {
                canvas.fill(prim.kind == PrimKind::Triangles ? colour : palette.background);
            } else if (any) {
                canvas.flush();
            }
            break;
        }
        case PrimKind::Point: {
            const std::optional<Vec2> p = point_at(f, v);
            if (!p) break;
            canvas.use(Canvas::Style::Dots, colour, 0.0);
            canvas.dot(*p);
            break;
        }
    }
}

// One painter of the whole image: every primitive in order.
void paint_all(Canvas& canvas, const DisplayList& list, const Frame& f, const RasterOptions& o, const Band& band) {
    const Palette palette(o);
    std::vector<Vec2> pts;
    std::vector<Vec2> tmp;
    for (const DPrim& prim : list.prims) paint_prim(canvas, list, prim, f, o, palette, band, pts, tmp);
    canvas.flush();
}

// What bands of a picture painted side by side share, worked out once: for each primitive the
// batch of one colour its lines or points belong to (as one painter of the whole image batches
// them), and for each band the primitives that may reach its rows, in order.
//
// A polyline of many vertices (a big arc, a circle) is binned by pieces of its path, so that a
// band walks only the pieces that may reach it; a piece resumes the path where the whole
// polyline's painter would be (the vertex it last drew), so it paints the same segments.
struct Chunk {
    std::uint32_t prim;
    std::uint32_t first;  // the segments ending at vertices [first, end)
    std::uint32_t end;
    std::uint32_t last;   // the vertex drawn last before `first` (whole paths)
    bool cut;             // the path reaches past the guard box: segments cut one by one
};

// Storage of a plan's long lists, whose every element is written before it is read: left
// unset when made, so that its pages are first touched by the threads that fill them.
template <class T>
struct Unset : std::allocator<T> {
    template <class U>
    struct rebind {
        using other = Unset<U>;
    };
    Unset() = default;
    template <class U>
    explicit Unset(const Unset<U>&) noexcept {}
    template <class U>
    void construct(U* p) noexcept {
        ::new (static_cast<void*>(p)) U;
    }
    template <class U, class... A>
    void construct(U* p, A&&... a) {
        ::new (static_cast<void*>(p)) U(std::forward<A>(a)...);
    }
};
template <class T>
using Unset_vector = std::vector<T, Unset<T>>;

// Per primitive or chunk: the pixels it may touch (rows and columns, grown by a margin), and what
// it does to the batches.
enum class Effect : std::uint8_t { None, Use, Flush };
struct Reach {
    float top;
    float bottom;
    float left;
    float right;
    Effect effect;
};
constexpr Reach kNoReach{0.0f, -1.0f, -1e9f, 1e9f, Effect::None};

// Consecutive small primitives of one batch that reach the same bands, binned as one entry: the
// primitives [first, end).
struct Group {
    std::uint32_t first;
    std::uint32_t end;
};

struct Plan {
    static constexpr std::uint32_t kNoBatch = 0xFFFFFFFFu;
    static constexpr std::uint32_t kChunk = 0x80000000u;  // an order entry naming a chunk
    // An order entry naming a group; chunks number fewer (a chunk stands for more than 8 of the
    // vertices of its polyline, and vertices number fewer than 2^32).
    static constexpr std::uint32_t kGroup = 0x40000000u;

    Unset_vector<std::uint32_t> batch;  // per primitive
    std::vector<std::uint32_t> start;   // band k paints order[start[k], start[k + 1])
    Unset_vector<std::uint32_t> order;  // primitives, and chunks (kChunk | index)
    Unset_vector<Chunk> chunks;
    Unset_vector<Reach> reach;        // per primitive
    Unset_vector<Reach> chunk_reach;  // per chunk
    Unset_vector<Group> groups;
    Unset_vector<Reach> group_reach;  // per group: what its primitives reach together
};

// Groups reach no more than this many pixels across and down, so that the walk over what later
// fills hide passes over them whole as it would their primitives.
constexpr float kGroupWidth = 48.0f;
constexpr float kGroupHeight = 24.0f;

// Polylines of more vertices than this are binned by chunks of kChunkSegments segments.
constexpr std::size_t kChunkFrom = 32;
constexpr std::size_t kChunkSegments = 16;

// The reach of what touches no pixel outside the pixel box grown by `margin`.
Reach reach_of(const Bounds2& box, double margin, Effect effect) {
    auto cut = [](double v) { return static_cast<float>(std::clamp(v, -1e9, 1e9)); };
    return {cut(box.min.y - margin), cut(box.max.y + margin), cut(box.min.x - margin), cut(box.max.x + margin), effect};
}

// The chunks of a long polyline whose pixels show, with the pixels each may touch (grown by
// `margin` pixels): the segments whole-path painting draws (path_of) or cut painting cuts
// (cut_path_of), grouped kChunkSegments at a time.
void chunk_path(const DisplayList& list, const DPrim& prim, std::uint32_t index, const Frame& f, double width,
                double margin, std::vector<Vec2>& pts, std::vector<Chunk>& chunks, std::vector<Reach>& reach) {
    const std::span<const Vec2> v = list.vertices_of(prim);
    pts.clear();
    for (Vec2 q : v) pts.push_back(f.px(q));
    const Bounds2 g = f.guard(width);
    const bool cut = !std::all_of(pts.begin(), pts.end(), [&](Vec2 q) { return inside(q, g); });
    const std::size_t n = pts.size();
    std::size_t last = 0;
    for (std::size_t first = 1; first < n; first += kChunkSegments) {
        const std::size_t end = std::min(n, first + kChunkSegments);
        Bounds2 box;  // of the finite points: segments to others paint nothing
        auto take = [&](Vec2 q) { box.add(q); };
        const std::size_t from = last;
        if (cut) {
            for (std::size_t i = first - 1; i < end; ++i) take(pts[i]);
        } else {
            take(pts[last]);
            for (std::size_t i = first; i < end; ++i) {
                const Vec2 e = pts[i] - pts[last];
                if (i + 1 < n && e.x * e.x + e.y * e.y < kMinStepPx * kMinStepPx) continue;
                take(pts[i]);
                last = i;
            }
        }
        if (box.is_empty()) continue;  // nothing of it can show
        chunks.push_back({index, static_cast<std::uint32_t>(first), static_cast<std::uint32_t>(end),
                          static_cast<std::uint32_t>(from), cut});
        reach.push_back(reach_of(box, margin, Effect::Use));
    }
}

// Primitives measured and binned per band in this many pieces, side by side.
constexpr std::size_t kPlanPieces = 64;

Plan plan_bands(const DisplayList& list, const Frame& f, const RasterOptions& o, std::span<const std::uint32_t> band_y0,
                unsigned threads) {
    const std::size_t n = list.prims.size();
    const std::size_t bands = band_y0.size() - 1;
    const Palette palette(o);
    Plan plan;
    Unset_vector<Reach>& reach = plan.reach;
    reach.resize(n);
    const std::size_t pieces = std::min<std::size_t>(kPlanPieces, std::max<std::size_t>(1, n));
    // Per piece: the chunks of its long polylines, in order, and the rows each may touch.
    std::vector<std::vector<Chunk>> piece_chunks(pieces);
    std::vector<std::vector<Reach>> chunk_reach(pieces);
    std::vector<std::vector<Group>> piece_groups(pieces);
    std::vector<std::vector<Reach>> group_reach(pieces);
    auto piece_range = [&](std::size_t k) { return std::pair{n * k / pieces, n * (k + 1) / pieces}; };
    std::vector<std::vector<std::uint32_t>> counts(pieces, std::vector<std::uint32_t>(bands, 0));
    // Per pixel row p from −1 to the height, at p + 1: how many of the band edges after the first,
    // and how many of those before the last, are at or above p.
    const auto height = static_cast<int>(band_y0.back());
    std::vector<std::uint32_t> ends_by_row(static_cast<std::size_t>(height) + 2);
    std::vector<std::uint32_t> starts_by_row(static_cast<std::size_t>(height) + 2);
    {
        std::size_t ends = 0;    // edges band_y0[1..] at or above the row
        std::size_t starts = 0;  // edges band_y0[..bands - 1] at or above the row
        for (int row = -1; row <= height; ++row) {
            while (ends < bands && static_cast<int>(band_y0[ends + 1]) <= row) ++ends;
            while (starts < bands && static_cast<int>(band_y0[starts]) <= row) ++starts;
            ends_by_row[static_cast<std::size_t>(row + 1)] = static_cast<std::uint32_t>(ends);
            starts_by_row[static_cast<std::size_t>(row + 1)] = static_cast<std::uint32_t>(starts);
        }
    }
    auto row_at = [&](double v) { return static_cast<std::size_t>(std::clamp(static_cast<int>(v), -1, height) + 1); };
    auto first_band = [&](double top) {
        // The first band whose last row is at or below top: the edges after the first above
        // top, that is at or above the row before ceil(top).
        return std::size_t{ends_by_row[row_at(std::ceil(top) - 1.0)]};
    };
    auto last_band = [&](double bottom) {
        // One past: the bands that begin at or above bottom.
        return std::size_t{starts_by_row[row_at(std::floor(bottom))]};
    };
    auto band_range = [&](const Reach& r) -> std::pair<std::size_t, std::size_t> {
        if (r.effect == Effect::None || !(r.top <= r.bottom)) return {0, 0};
        const std::size_t lo = first_band(std::max(r.top, -1e9f));
        const std::size_t hi = std::min(bands, last_band(std::min(r.bottom, 1e9f)));
        return {lo, std::max(lo, hi)};
    };
    // Order entries name chunks by their top bit and groups by the next: lists of more
    // primitives are binned whole, or not grouped.
    const bool chunking = n < Plan::kChunk;
    const bool grouping = n < Plan::kGroup;
    auto is_chunked = [&](std::size_t i, std::size_t vertices) {
        return chunking && reach[i].effect == Effect::Use && list.prims[i].kind == PrimKind::Polyline && vertices > kChunkFrom;
    };
    // Per primitive, the bands [lo, hi) it goes to as lo | hi << 16, or kChunked when its chunks
    // go instead (bands are fewer than 2^16: images have at most 16384 rows, bands at least 16).
    constexpr std::uint32_t kChunked = 0xFFFFFFFFu;
    Unset_vector<std::uint32_t> spans(n);
    // The batches numbered as one painter goes through them: each piece numbers its own as if
    // nothing came before it, then the pieces in order learn where they start and whether their
    // first batch goes on with the last one before them.
    plan.batch.resize(n);
    struct PieceBatches {
        std::uint32_t batches = 0;  // batches begun, the first one counted
        bool open_first = false;    // the first batch begins before any fill
        Rgb8 first;                 // its colour
        bool any = false;           // some primitive uses or breaks a batch
        bool pending = false;       // a batch is open at the end
        Rgb8 last;                  // its colour
    };
    std::vector<PieceBatches> piece_batches(pieces);
    const bool measured = brivok_render::internal::run_pieces(pieces, threads, [&](std::size_t k) {
        std::vector<Vec2> pts;
        std::vector<Vec2> tmp;
        const Bounds2 g = f.guard(0.0);
        // What the piece gathers stays in its own memory until it is done: the pieces' slots lie
        // side by side, and writing them for every primitive would share their cache lines
        // between the threads.
        PieceBatches batches{};
        std::vector<std::uint32_t> band_counts(bands, 0);
        std::vector<Chunk> chunks_here;
        std::vector<Reach> chunk_reach_here;
        std::vector<Group> groups_here;
        std::vector<Reach> group_reach_here;
        const auto [from, to] = piece_range(k);
        // The group being gathered: primitives [open.first, open.end), their bands and batch.
        Group open{0, 0};
        Reach open_reach{};
        std::uint32_t open_span = 0;
        std::uint32_t open_batch = 0;
        auto count = [&](std::uint32_t span) {
            for (std::size_t b = span & 0xFFFFu; b < span >> 16; ++b) ++band_counts[b];
        };
        auto close = [&]() {
            if (open.end == open.first) return;
            if (open.end - open.first > 1) {
                groups_here.push_back(open);
                group_reach_here.push_back(open_reach);
            }
            count(open_span);
            open = {0, 0};
        };
        for (std::size_t i = from; i < to; ++i) {
            const DPrim& prim = list.prims[i];
            const std::span<const Vec2> v = list.vertices_of(prim);
            Reach& r = reach[i];
            r = kNoReach;
            switch (prim.kind) {
                case PrimKind::Polyline: {
                    if (v.size() < 2) break;
                    const Bounds2 box = box_of(v);
                    if (box.is_empty() || !meets(box, f.window)) break;
                    const double width = width_of(prim, o);
                    const double margin = width / 2.0 + 2.0;
                    r = reach_of(Bounds2::of(f.px({box.min.x, box.max.y}), f.px({box.max.x, box.min.y})), margin, Effect::Use);
                    if (is_chunked(i, v.size())) {
                        chunk_path(list, prim, static_cast<std::uint32_t>(i), f, width, margin, pts, chunks_here,
                                   chunk_reach_here);
                    }
                    break;
                }
                case PrimKind::ConstructionLine:
                case PrimKind::Ray:
                    if (infinite_segment(f, prim, v, hairline_of(o))) r = {-1e9f, 1e9f, -1e9f, 1e9f, Effect::Use};
                    break;
                case PrimKind::Triangles:
                case PrimKind::BackgroundTriangles: {
                    Bounds2 box;
                    for (std::size_t t = 0; t + 3 <= v.size(); t += 3) {
                        if (!fill_triangle(f, g, v, t, pts, tmp)) continue;
                        for (Vec2 q : pts) box.add(q);
                    }
                    // The band test of each triangle allows a pixel more.
                    if (!box.is_empty()) r = reach_of(box, 2.0, Effect::Flush);
                    break;
                }
                case PrimKind::Point:
                    if (const auto p = point_at(f, v)) r = reach_of(Bounds2::of(*p, *p), 2.0, Effect::Use);
                    break;
            }
            plan.batch[i] = Plan::kNoBatch;
            if (r.effect == Effect::Flush) {
                batches.any = true;
                batches.pending = false;
            } else if (r.effect == Effect::Use) {
                const Rgb8 c = palette.of(prim);
                if (!batches.any) {
                    batches.open_first = true;
                    batches.first = c;
                }
                if (!batches.pending || !(c == batches.last)) ++batches.batches;
                batches.any = true;
                batches.pending = true;
                batches.last = c;
                plan.batch[i] = batches.batches;
            }
            if (is_chunked(i, v.size())) {
                close();
                spans[i] = kChunked;  // counted by its chunks below
                continue;
            }
            const auto [lo, hi] = band_range(r);
            const auto span = static_cast<std::uint32_t>(lo | hi << 16);
            spans[i] = span;
            if (grouping && r.effect == Effect::Use && lo < hi) {
                if (open.end != open.first && span == open_span && plan.batch[i] == open_batch) {
                    const Reach both{std::min(open_reach.top, r.top), std::max(open_reach.bottom, r.bottom),
                                     std::min(open_reach.left, r.left), std::max(open_reach.right, r.right), Effect::Use};
                    if (both.right - both.left <= kGroupWidth && both.bottom - both.top <= kGroupHeight) {
                        open.end = static_cast<std::uint32_t>(i + 1);
                        open_reach = both;
                        continue;
                    }
                }
                close();
                open = {static_cast<std::uint32_t>(i), static_cast<std::uint32_t>(i + 1)};
                open_reach = r;
                open_span = span;
                open_batch = plan.batch[i];
                continue;
            }
            close();
            count(span);
        }
        close();
        for (const Reach& cr : chunk_reach_here) {
            const auto [lo, hi] = band_range(cr);
            for (std::size_t b = lo; b < hi; ++b) ++band_counts[b];
        }
        piece_batches[k] = batches;
        counts[k] = std::move(band_counts);
        piece_chunks[k] = std::move(chunks_here);
        chunk_reach[k] = std::move(chunk_reach_here);
        piece_groups[k] = std::move(groups_here);
        group_reach[k] = std::move(group_reach_here);
        return true;
    });

    // A piece left undone would leave primitives out of the image: no plan then.
    if (!measured) throw std::bad_alloc();
    std::vector<std::uint32_t> base(pieces, 0);
    {
        std::uint32_t batch = 0;
        bool pending = false;
        Rgb8 colour;
        for (std::size_t k = 0; k < pieces; ++k) {
            const PieceBatches& r = piece_batches[k];
            const bool goes_on = r.open_first && pending && r.first == colour;
            base[k] = batch - (goes_on ? 1u : 0u);
            batch = base[k] + r.batches;
            if (r.any) {
                pending = r.pending;
                colour = r.last;
            }
        }
    }

    // Each piece's primitives go to their bands after those of the pieces before.
    plan.start.assign(bands + 1, 0);
    std::vector<std::vector<std::uint32_t>> at(pieces, std::vector<std::uint32_t>(bands, 0));
    std::uint64_t total = 0;
    for (std::size_t b = 0; b < bands; ++b) {
        plan.start[b] = static_cast<std::uint32_t>(total);
        for (std::size_t k = 0; k < pieces; ++k) {
            at[k][b] = static_cast<std::uint32_t>(total);
            total += counts[k][b];
        }
    }
    plan.start[bands] = static_cast<std::uint32_t>(total);
    plan.order.resize(total);
    std::vector<std::uint32_t> chunk_base(pieces + 1, 0);
    for (std::size_t k = 0; k < pieces; ++k) chunk_base[k + 1] = chunk_base[k] + static_cast<std::uint32_t>(piece_chunks[k].size());
    plan.chunks.resize(chunk_base[pieces]);
    plan.chunk_reach.resize(chunk_base[pieces]);
    std::vector<std::uint32_t> group_base(pieces + 1, 0);
    for (std::size_t k = 0; k < pieces; ++k) group_base[k + 1] = group_base[k] + static_cast<std::uint32_t>(piece_groups[k].size());
    plan.groups.resize(group_base[pieces]);
    plan.group_reach.resize(group_base[pieces]);
    const bool placed = brivok_render::internal::run_pieces(pieces, threads, [&](std::size_t k) {
        const auto [from, to] = piece_range(k);
        std::vector<std::uint32_t> next = at[k];  // the piece's own, as with its counts above
        for (std::size_t i = from; i < to; ++i) {
            if (plan.batch[i] != Plan::kNoBatch) plan.batch[i] += base[k];
        }
        std::size_t c = 0;  // the piece's next chunk
        const std::vector<Reach>& cr = chunk_reach[k];
        std::copy(piece_chunks[k].begin(), piece_chunks[k].end(), plan.chunks.begin() + chunk_base[k]);
        std::copy(cr.begin(), cr.end(), plan.chunk_reach.begin() + chunk_base[k]);
        const std::vector<Group>& groups = piece_groups[k];
        std::copy(groups.begin(), groups.end(), plan.groups.begin() + group_base[k]);
        std::copy(group_reach[k].begin(), group_reach[k].end(), plan.group_reach.begin() + group_base[k]);
        std::size_t next_group = 0;
        for (std::size_t i = from; i < to; ++i) {
            if (next_group < groups.size() && groups[next_group].first == i) {
                // Its primitives reach the same bands.
                const std::uint32_t id = Plan::kGroup | (group_base[k] + static_cast<std::uint32_t>(next_group));
                const std::size_t hi = spans[i] >> 16;
                for (std::size_t b = spans[i] & 0xFFFFu; b < hi; ++b) plan.order[next[b]++] = id;
                i = groups[next_group].end - 1;
                ++next_group;
                continue;
            }
            if (spans[i] != kChunked) {
                const std::size_t hi = spans[i] >> 16;
                for (std::size_t b = spans[i] & 0xFFFFu; b < hi; ++b) plan.order[next[b]++] = static_cast<std::uint32_t>(i);
                continue;
            }
            for (; c < cr.size() && plan.chunks[chunk_base[k] + c].prim == i; ++c) {
                const auto [lo, hi] = band_range(cr[c]);
                const std::uint32_t id = Plan::kChunk | (chunk_base[k] + static_cast<std::uint32_t>(c));
                for (std::size_t b = lo; b < hi; ++b) plan.order[next[b]++] = id;
            }
        }
        return true;
    });
    if (!placed) throw std::bad_alloc();
    return plan;
}

// A chunk of a long polyline painted as paint_prim paints those segments of it.
void paint_chunk(Canvas& canvas, const DisplayList& list, const DPrim& prim, const Chunk& c, const Frame& f,
                 const RasterOptions& o, const Palette& palette) {
    const std::span<const Vec2> v = list.vertices_of(prim);
    const double width = width_of(prim, o);
    canvas.use(Canvas::Style::Round, palette.of(prim), width);
    if (c.cut) {
        const Bounds2 g = f.guard(width);
        for (std::size_t i = c.first; i < c.end; ++i) {
            const auto seg = cut_segment(f.px(v[i - 1]), f.px(v[i]), g);
            if (!seg) continue;
            canvas.move_to((*seg)[0]);
            canvas.line_to((*seg)[1]);
        }
        return;
    }
    Vec2 last = f.px(v[c.last]);
    canvas.move_to(last);
    for (std::size_t i = c.first; i < c.end; ++i) {
        const Vec2 p = f.px(v[i]);
        const Vec2 e = p - last;
        if (i + 1 < v.size() && e.x * e.x + e.y * e.y < kMinStepPx * kMinStepPx) continue;
        canvas.line_to(p);
        last = p;
    }
}

// ---- What later opaque fills hide ----

// The pixels of a band that some later fill paints over in full, so that what comes before
// them there cannot show. A fill paints a pixel in its own colour, whatever was under it, when
// the pixel's square lies inside one of its triangles and all of them turn the same way (the
// non-zero rule then makes their union the fill). The pixels kept are those whose square, grown
// by kHideSlack, lies inside: that allows for the rounding of coordinates on their way to Cairo.
constexpr double kHideSlack = 1.0 / 16.0;

class Hidden {
public:
    Hidden(std::uint32_t width, std::uint32_t row0, std::uint32_t rows)
        : w_(static_cast<int>(width)), row0_(static_cast<int>(row0)), rows_(static_cast<int>(rows)),
          words_((width + 63) / 64), sums_((words_ + 63) / 64), bits_(words_ * rows, 0), full_(sums_ * rows, 0),
          levels_{Level(kBlockRows[0], rows, words_, sums_), Level(kBlockRows[1], rows, words_, sums_)},
          over_(std::size_t{width} * rows, 0), word_over_(words_ * rows, 0),
          block_over_(words_ * ((rows + Over::kBlockRows - 1) / Over::kBlockRows), 0),
          tail_(width % 64 == 0 ? ~std::uint64_t{0} : (std::uint64_t{1} << (width % 64)) - 1) {}

    // What the band's fills paint over, by the entries painted after them.
    Over over() const { return {over_.data(), word_over_.data(), block_over_.data(), words_}; }

    // Whether every pixel of rows [top, bottom] and columns [left, right] (pixel coordinates,
    // inclusive, cut to the band) is hidden; true when none of them is in the band.
    bool covers(double top, double bottom, double left, double right) const {
        if (!(top <= bottom) || !(left <= right)) return false;
        const int r0 = std::max(row0_, floor_int(top));
        const int r1 = std::min(row0_ + rows_ - 1, floor_int(bottom));
        const int c0 = std::max(0, floor_int(left));
        const int c1 = std::min(w_ - 1, floor_int(right));
        if (r0 > r1 || c0 > c1) return true;
        const std::size_t w0 = static_cast<std::size_t>(c0) / 64;
        const std::size_t w1 = static_cast<std::size_t>(c1) / 64;
        const std::uint64_t first = ~std::uint64_t{0} << (c0 % 64);
        const std::uint64_t last = ~std::uint64_t{0} >> (63 - c1 % 64);
        // One row, or one block of rows by what all of them hide.
        auto hides = [&](const std::uint64_t* row, const std::uint64_t* full) {
            if (w0 == w1) return (row[w0] & first & last) == (first & last);
            return (row[w0] & first) == first && (row[w1] & last) == last && all_full(full, w0 + 1, w1);
        };
        for (int r = r0; r <= r1;) {
            const auto at = static_cast<std::size_t>(r - row0_);
            bool by_block = false;
            // The largest block that begins here and ends within the rows asked about.
            for (std::size_t l = std::size(levels_); l-- > 0 && !by_block;) {
                const std::size_t size = kBlockRows[l];
                const std::size_t end = std::min(at + size, static_cast<std::size_t>(rows_));
                if (at % size != 0 || static_cast<int>(end) + row0_ - 1 > r1) continue;
                const Level& level = levels_[l];
                if (!hides(level.bits.data() + words_ * (at / size), level.full.data() + sums_ * (at / size))) return false;
                r = static_cast<int>(end) + row0_;
                by_block = true;
            }
            if (by_block) continue;
            if (!hides(bits_.data() + words_ * at, full_.data() + sums_ * at)) return false;
            ++r;
        }
        return true;
    }

    // Marks the pixels whose grown square lies inside the convex polygon q (pixel coordinates as
    // Cairo gets them), turning the way `turn` gives (+1 or −1), as painted over by the entry; the
    // entries are given from the last one back.
    void add_inside(std::span<const Vec2> q, double turn, std::uint32_t entry) {
        double top = std::numeric_limits<double>::infinity();
        double bottom = -top;
        for (Vec2 p : q) {
            top = std::min(top, p.y);
            bottom = std::max(bottom, p.y);
        }
        const int r0 = std::max(row0_, ceil_int(top + kHideSlack));
        const int r1 = std::min(row0_ + rows_ - 1, floor_int(bottom - kHideSlack) - 1);
        for (int r = r0; r <= r1; ++r) {
            // The square's corners at y0 and y1 inside every edge's half-plane A·x + B·y + C ≥ 0.
            const double y0 = r - kHideSlack;
            const double y1 = r + 1.0 + kHideSlack;
            double lo = 0.0;
            double hi = w_ - 1.0;
            bool empty = false;
            for (std::size_t k = 0; k < q.size() && !empty; ++k) {
                const Vec2 p = q[k];
                const Vec2 n = q[(k + 1) % q.size()];
                const double a = -turn * (n.y - p.y);
                const double b = turn * (n.x - p.x);
                const double c = -a * p.x - b * p.y;
                const double rest = std::min(b * y0, b * y1) + c;  // the nearer of the two rows
                if (a > 0.0) {
                    lo = std::max(lo, std::ceil(-rest / a + kHideSlack));  // col − slack ≥ −rest / a
                } else if (a < 0.0) {
                    hi = std::min(hi, std::floor(-rest / a - 1.0 - kHideSlack));  // col + 1 + slack ≤ −rest / a
                } else if (rest < 0.0) {
                    empty = true;
                }
            }
            if (empty || !(lo <= hi)) continue;
            set_run(r, static_cast<int>(lo), static_cast<int>(hi), entry);
        }
    }

private:
    // Rows are also summed up in blocks of these many from the band's first (the last block of a
    // band may have fewer), so that tall boxes are tested a block at a time: a block's word holds
    // the pixels all its rows hide. The blocks of a level are made of whole blocks of the one before.
    static constexpr std::size_t kBlockRows[2] = {8, 64};
    struct Level {
        Level(std::size_t size, std::size_t rows, std::size_t words, std::size_t sums)
            : bits(words * ((rows + size - 1) / size), 0), full(sums * ((rows + size - 1) / size), 0) {}
        std::vector<std::uint64_t> bits;
        std::vector<std::uint64_t> full;  // as full_ for bits
    };

    void set_run(int r, int c0, int c1, std::uint32_t entry) {
        const auto at = static_cast<std::size_t>(r - row0_);
        std::uint64_t* row = bits_.data() + words_ * at;
        const std::size_t w0 = static_cast<std::size_t>(c0) / 64;
        const std::size_t w1 = static_cast<std::size_t>(c1) / 64;
        const std::uint64_t first = ~std::uint64_t{0} << (c0 % 64);
        const std::uint64_t last = ~std::uint64_t{0} >> (63 - c1 % 64);
        std::uint64_t* full = full_.data() + sums_ * at;
        std::uint32_t* over = over_.data() + static_cast<std::size_t>(w_) * at;
        std::uint32_t* word_over = word_over_.data() + words_ * at;
        // The pixels newly painted over are painted over last by this entry.
        auto put = [&](std::size_t k, std::uint64_t bits) {
            for (std::uint64_t fresh = bits & ~row[k]; fresh != 0; fresh &= fresh - 1) {
                over[k * 64 + static_cast<std::size_t>(__builtin_ctzll(fresh))] = entry;
            }
            row[k] |= bits;
            if (row[k] == ~std::uint64_t{0}) full[k / 64] |= std::uint64_t{1} << (k % 64);
            if (word_over[k] == 0 && (row[k] | (k + 1 == words_ ? ~tail_ : 0)) == ~std::uint64_t{0}) {
                word_over[k] = entry;
                // The block's word: the least of its rows'.
                const std::size_t b = at / Over::kBlockRows;
                const std::size_t end = std::min(static_cast<std::size_t>(rows_), (b + 1) * Over::kBlockRows);
                std::uint32_t least = entry;
                for (std::size_t j = b * Over::kBlockRows; j < end; ++j) least = std::min(least, word_over_[words_ * j + k]);
                block_over_[words_ * b + k] = least;
            }
        };
        if (w0 == w1) {
            put(w0, first & last);
        } else {
            put(w0, first);
            for (std::size_t k = w0 + 1; k < w1; ++k) put(k, ~std::uint64_t{0});
            put(w1, last);
        }
        // Each level's block from the rows, or the blocks, of the one below.
        const std::uint64_t* below = bits_.data();
        std::size_t below_size = 1;
        for (std::size_t l = 0; l < std::size(levels_); ++l) {
            const std::size_t size = kBlockRows[l];
            const std::size_t block = at / size;
            const std::size_t from = block * size / below_size;
            const std::size_t to = (std::min(block * size + size, static_cast<std::size_t>(rows_)) + below_size - 1) / below_size;
            Level& level = levels_[l];
            for (std::size_t k = w0; k <= w1; ++k) {
                std::uint64_t all = ~std::uint64_t{0};
                for (std::size_t j = from; j < to; ++j) all &= below[words_ * j + k];
                level.bits[words_ * block + k] = all;
                if (all == ~std::uint64_t{0}) level.full[sums_ * block + k / 64] |= std::uint64_t{1} << (k % 64);
            }
            below = level.bits.data();
            below_size = size;
        }
    }

    // Whether words [k0, k1) of a row are all full, by the row's summary.
    static bool all_full(const std::uint64_t* full, std::size_t k0, std::size_t k1) {
        for (std::size_t k = k0; k < k1;) {
            const std::size_t n = std::min<std::size_t>(64 - k % 64, k1 - k);
            const std::uint64_t want = (n == 64 ? ~std::uint64_t{0} : ((std::uint64_t{1} << n) - 1)) << (k % 64);
            if ((full[k / 64] & want) != want) return false;
            k += n;
        }
        return true;
    }

    int w_;
    int row0_;
    int rows_;
    std::size_t words_;
    std::size_t sums_;                // summary words a row
    std::vector<std::uint64_t> bits_;  // a bit a pixel
    std::vector<std::uint64_t> full_;  // a bit a word of bits_, set when all its pixels are
    Level levels_[2];
    std::vector<std::uint32_t> over_;       // a word a pixel
    std::vector<std::uint32_t> word_over_;  // a word a word of bits_
    std::vector<std::uint32_t> block_over_;  // a word a word of a block of rows
    std::uint64_t tail_;                    // the pixels of a row's last word
};

// Twice the signed area of the polygon: its sign is the way it turns.
double turn_of(std::span<const Vec2> q) {
    double a = 0.0;
    for (std::size_t k = 0; k < q.size(); ++k) {
        const Vec2 p = q[k];
        const Vec2 n = q[(k + 1) % q.size()];
        a += p.x * n.y - n.x * p.y;
    }
    return a;
}

// Which of a band's primitives and chunks may still show: walked from the last painted back to
// the first, each is passed over when every pixel it may touch is hidden by the fills after it,
// and a fill that shows hides its inside from those before it. A fill's triangles as Cairo gets
// them are in single precision (Canvas::polygon).
std::vector<bool> showing(const DisplayList& list, const Frame& f, const Band& band, const Plan& plan, std::size_t k,
                          Hidden& hidden) {
    const std::uint32_t from = plan.start[k];
    const std::uint32_t to = plan.start[k + 1];
    std::vector<bool> shows(to - from, true);
    std::vector<Vec2> pts;
    std::vector<Vec2> tmp;
    std::vector<Vec2> inside;            // the triangles of a fill that reach the band, one after another
    std::vector<std::uint32_t> corners;  // where each begins in `inside`
    const Bounds2 g = f.guard(0.0);
    auto box_hidden = [&](const Bounds2& b, double margin) {
        return hidden.covers(b.min.y - margin, b.max.y + margin, b.min.x - margin, b.max.x + margin);
    };
    auto reach_hidden = [&](const Reach& r) { return hidden.covers(r.top, r.bottom, r.left, r.right); };
    // The pixel boxes of the entries a little further on are fetched ahead: the entries of a band
    // are spread over the whole list.
    constexpr std::uint32_t kAhead = 24;
    for (std::uint32_t j = to; j-- > from;) {
        if (j >= from + kAhead) {
            const std::uint32_t next = plan.order[j - kAhead];
            __builtin_prefetch((next & Plan::kChunk) != 0   ? &plan.chunk_reach[next & ~Plan::kChunk]
                               : (next & Plan::kGroup) != 0 ? &plan.group_reach[next & ~Plan::kGroup]
                                                            : &plan.reach[next]);
        }
        const std::uint32_t e = plan.order[j];
        if ((e & Plan::kChunk) != 0) {
            if (reach_hidden(plan.chunk_reach[e & ~Plan::kChunk])) shows[j - from] = false;
            continue;
        }
        if ((e & Plan::kGroup) != 0) {
            if (reach_hidden(plan.group_reach[e & ~Plan::kGroup])) shows[j - from] = false;
            continue;
        }
        // Fills break batches, lines and points use them.
        const Reach& r = plan.reach[e];
        if (reach_hidden(r)) {
            shows[j - from] = false;
            continue;
        }
        switch (r.effect) {
            case Effect::Flush: {
                const std::span<const Vec2> v = list.vertices_of(list.prims[e]);
                inside.clear();
                corners.clear();
                Bounds2 b = Bounds2::empty();
                double turn = 0.0;
                bool one_way = true;
                for (std::size_t i = 0; i + 3 <= v.size(); i += 3) {
                    if (!fill_triangle(f, g, v, i, pts, tmp)) continue;
                    const auto [top, bottom] = std::minmax_element(pts.begin(), pts.end(), [](Vec2 a, Vec2 c) { return a.y < c.y; });
                    if (!band.meets(top->y, bottom->y, 1.0)) continue;
                    corners.push_back(static_cast<std::uint32_t>(inside.size()));
                    for (Vec2 q : pts) {
                        const Vec2 s{single(q.x), single(q.y)};
                        inside.push_back(s);
                        b.add(s);
                    }
                    const double t = turn_of(std::span<const Vec2>(inside).subspan(corners.back()));
                    if (t != 0.0) {
                        if (turn != 0.0 && (t > 0.0) != (turn > 0.0)) one_way = false;
                        turn = t;
                    }
                }
                if (corners.empty()) break;
                if (box_hidden(b, 1.0)) {
                    shows[j - from] = false;
                    break;
                }
                if (!one_way || turn == 0.0) break;
                corners.push_back(static_cast<std::uint32_t>(inside.size()));
                for (std::size_t t = 0; t + 1 < corners.size(); ++t) {
                    hidden.add_inside(std::span<const Vec2>(inside).subspan(corners[t], corners[t + 1] - corners[t]),
                                      turn > 0.0 ? 1.0 : -1.0, j);
                }
                break;
            }
            case Effect::Use:
            case Effect::None:
                break;
        }
    }
    return shows;
}

// What the walk over a band's later fills leaves for its painter.
struct Walked {
    Hidden hidden;
    std::vector<std::uint32_t> shown;  // the entries that may show, in order
};

Walked walk_band(const DisplayList& list, const Frame& f, const Band& band, const Plan& plan, std::size_t k) {
    const auto row0 = static_cast<std::uint32_t>(band.y0);
    Walked w{Hidden(f.view.width, row0, static_cast<std::uint32_t>(band.y1) - row0), {}};
    const std::vector<bool> shows = showing(list, f, band, plan, k, w.hidden);
    for (std::uint32_t j = plan.start[k]; j < plan.start[k + 1]; ++j) {
        if (shows[j - plan.start[k]]) w.shown.push_back(j);
    }
    return w;
}

// Runs walk(k) for every band k of `order`, in that order, and paint(k) once band k is walked:
// walks first, then the band of the most entries left to paint. A band's walk says little of what
// its painting costs (most of a band may be hidden, or none of it), so the bands are painted by
// what the walks leave. walk(k) gives that number, or nothing when it failed; false when a walk or
// a painting failed or threw (what was not begun is then left undone). Walks run ahead of the
// paintings by a few bands a thread at most: each walked band holds its own pixel masks.
template <class Walk, class Paint>
bool walk_then_paint(std::span<const std::uint32_t> order, unsigned threads, const Walk& walk, const Paint& paint) {
    std::mutex m;
    std::condition_variable changed;
    std::size_t next = 0;     // the next walk to begin
    std::size_t walking = 0;  // walks under way
    std::vector<std::pair<std::size_t, std::uint32_t>> ready;  // entries to paint, band
    ready.reserve(order.size());
    bool failed = false;
    const std::size_t ahead = std::size_t{4} * std::max(1u, threads);
    auto run = [&]() noexcept {
        std::unique_lock lock(m);
        while (!failed) {
            if (next < order.size() && ready.size() + walking < ahead) {
                const std::uint32_t k = order[next++];
                ++walking;
                lock.unlock();
                std::optional<std::size_t> cost;
                try {
                    cost = walk(k);
                } catch (...) {
                }
                lock.lock();
                --walking;
                if (cost) {
                    ready.emplace_back(*cost, k);
                } else {
                    failed = true;
                }
                changed.notify_all();
                continue;
            }
            if (!ready.empty()) {
                const auto most = std::max_element(ready.begin(), ready.end());
                const std::uint32_t k = most->second;
                ready.erase(most);
                lock.unlock();
                bool ok = false;
                try {
                    ok = paint(k);
                } catch (...) {
                }
                lock.lock();
                if (!ok) {
                    failed = true;
                    changed.notify_all();
                }
                continue;
            }
            if (walking == 0 && next == order.size()) return;
            changed.wait(lock);
        }
    };
    std::vector<std::thread> pool;
    try {
        for (unsigned t = 1; t < threads && t < order.size(); ++t) pool.emplace_back(run);
    } catch (const std::system_error&) {
        // Fewer threads than asked: those running (and this one) do the rest.
    }
    run();
    for (std::thread& t : pool) t.join();
    return !failed;
}

// One painter of a band: the band's primitives, breaking batches where the whole image's
// painter would.
void paint_band(Canvas& canvas, const DisplayList& list, const Frame& f, const RasterOptions& o, const Band& band,
                const Plan& plan, const Walked& walked) {
    const Palette palette(o);
    std::vector<Vec2> pts;
    std::vector<Vec2> tmp;
    std::uint32_t batch = Plan::kNoBatch;
    const std::vector<std::uint32_t>& shown = walked.shown;
    const Hidden& hidden = walked.hidden;
    Coverage* coverage = canvas.coverage();
    const Over over = hidden.over();
    if (coverage) coverage->painted_over_by(&over);
    // The primitives of the entries a little further on, and their batches and vertices, are
    // fetched ahead: the entries of a band are spread over the whole list.
    auto first_prim = [&](std::uint32_t e) {
        return (e & Plan::kChunk) != 0 ? plan.chunks[e & ~Plan::kChunk].prim
               : (e & Plan::kGroup) != 0 ? plan.groups[e & ~Plan::kGroup].first
                                         : e;
    };
    constexpr std::size_t kAhead = 8;
    for (std::size_t t = 0; t < shown.size(); ++t) {
        if (t + kAhead < shown.size()) {
            const std::uint32_t i = first_prim(plan.order[shown[t + kAhead]]);
            __builtin_prefetch(&list.prims[i]);
            __builtin_prefetch(&plan.batch[i]);
        }
        if (t + kAhead / 2 < shown.size()) {
            const DPrim& p = list.prims[first_prim(plan.order[shown[t + kAhead / 2]])];
            __builtin_prefetch(list.vertices_of(p).data());
        }
        const std::uint32_t j = shown[t];
        if (coverage) coverage->at_entry(j);
        const std::uint32_t e = plan.order[j];
        const Chunk* chunk = (e & Plan::kChunk) != 0 ? &plan.chunks[e & ~Plan::kChunk] : nullptr;
        // A group's primitives are of one batch.
        const Group group = chunk                      ? Group{chunk->prim, chunk->prim + 1}
                            : (e & Plan::kGroup) != 0 ? plan.groups[e & ~Plan::kGroup]
                                                      : Group{e, e + 1};
        if (plan.batch[group.first] != Plan::kNoBatch && plan.batch[group.first] != batch) {
            canvas.flush();
            batch = plan.batch[group.first];
        }
        if (chunk) {
            paint_chunk(canvas, list, list.prims[chunk->prim], *chunk, f, o, palette);
            continue;
        }
        for (std::uint32_t i = group.first; i < group.end; ++i) paint_prim(canvas, list, list.prims[i], f, o, palette, band, pts, tmp);
    }
    canvas.flush();
    if (coverage) coverage->painted_over_by(nullptr);
}

// ---- PNG ----

// The image is encoded in parts of rows side by side: each part's filtered rows are deflated on
// their own, primed with the 32 KiB before them, and end on a byte boundary so that the parts
// joined are one zlib stream (as parallel gzip writers do).
constexpr std::uint32_t kPngPartRows = 64;
constexpr std::size_t kWindow = std::size_t{32} << 10;

void put32(std::string& out, std::uint32_t v) {
    out.push_back(static_cast<char>(v >> 24));
    out.push_back(static_cast<char>(v >> 16));
    out.push_back(static_cast<char>(v >> 8));
    out.push_back(static_cast<char>(v));
}

void chunk(std::string& out, const char* type, std::string_view data) {
    put32(out, static_cast<std::uint32_t>(data.size()));
    const std::size_t at = out.size();
    out.append(type, 4);
    out.append(data);
    const auto* bytes = reinterpret_cast<const Bytef*>(out.data() + at);
    put32(out, static_cast<std::uint32_t>(crc32(0, bytes, static_cast<uInt>(out.size() - at))));
}

// Deflates `data` at the export's level, primed with `dictionary`; the last part finishes the
// stream, the others end with a flush to a byte boundary. False when zlib fails.
bool deflate_part(std::string_view dictionary, std::string_view data, bool last, std::string& out) {
    z_stream z{};
    // Drawings are mostly flat background: the "sub" filter and level 3 encode an export in about
    // half the time of the adaptive filters at level 6, within 2% of their size.
    if (deflateInit2(&z, 3, Z_DEFLATED, -15, 8, Z_FILTERED) != Z_OK) return false;
    bool ok = dictionary.empty() ||
              deflateSetDictionary(&z, reinterpret_cast<const Bytef*>(dictionary.data()), static_cast<uInt>(dictionary.size())) == Z_OK;
    if (ok) {
        out.resize(deflateBound(&z, static_cast<uLong>(data.size())) + 16);
        z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
        z.avail_in = static_cast<uInt>(data.size());
        z.next_out = reinterpret_cast<Bytef*>(out.data());
        z.avail_out = static_cast<uInt>(out.size());
        const int r = deflate(&z, last ? Z_FINISH : Z_SYNC_FLUSH);
        ok = (last ? r == Z_STREAM_END : r == Z_OK) && z.avail_in == 0;
        out.resize(z.total_out);
    }
    deflateEnd(&z);
    return ok;
}

bool encode_into(const Image& img, std::string* out, unsigned threads) {
    const std::size_t stride = std::size_t{img.width} * 4;
    const std::size_t line = stride + 1;
    if (img.width == 0 || img.height == 0 || img.rgba.size() != stride * img.height) return false;
    // Every row with the "sub" filter: each byte less the one four before it.
    std::string filtered(line * img.height, '\0');
    const std::uint32_t parts = (img.height + kPngPartRows - 1) / kPngPartRows;
    auto rows_of = [&](std::uint32_t k) {
        return std::pair{k * kPngPartRows, std::min(img.height, (k + 1) * kPngPartRows)};
    };
    std::vector<std::string> deflated(parts);
    std::vector<uLong> sums(parts);
    const bool filtered_ok = brivok_render::internal::run_pieces(parts, threads, [&](std::size_t k) {
        const auto [y0, y1] = rows_of(static_cast<std::uint32_t>(k));
        for (std::uint32_t y = y0; y < y1; ++y) {
            const std::uint8_t* row = img.rgba.data() + stride * y;
            auto* f = reinterpret_cast<std::uint8_t*>(filtered.data() + line * y);
            f[0] = 1;
            for (std::size_t x = 0; x < stride; ++x) f[1 + x] = static_cast<std::uint8_t>(row[x] - (x >= 4 ? row[x - 4] : 0));
        }
        return true;
    });
    if (!filtered_ok) return false;
    const bool deflated_ok = brivok_render::internal::run_pieces(parts, threads, [&](std::size_t k) {
        const auto [y0, y1] = rows_of(static_cast<std::uint32_t>(k));
        const std::string_view all(filtered);
        const std::string_view data = all.substr(line * y0, line * (y1 - y0));
        const std::size_t before = line * y0;
        const std::string_view dictionary = all.substr(before - std::min(before, kWindow), std::min(before, kWindow));
        sums[k] = adler32(1, reinterpret_cast<const Bytef*>(data.data()), static_cast<uInt>(data.size()));
        return deflate_part(dictionary, data, k + 1 == parts, deflated[k]);
    });
    if (!deflated_ok) return false;

    std::string idat;
    std::size_t size = 6;
    for (const std::string& d : deflated) size += d.size();
    idat.reserve(size);
    idat.push_back('\x78');
    idat.push_back('\x5E');  // deflate, 32 KiB window, a fast level
    uLong sum = 1;
    for (std::uint32_t k = 0; k < parts; ++k) {
        idat += deflated[k];
        deflated[k] = {};
        const auto [y0, y1] = rows_of(k);
        sum = adler32_combine(sum, sums[k], static_cast<z_off_t>(line * (y1 - y0)));
    }
    put32(idat, static_cast<std::uint32_t>(sum));

    out->reserve(idat.size() + 64);
    out->append("\x89PNG\r\n\x1a\n", 8);
    std::string ihdr;
    put32(ihdr, img.width);
    put32(ihdr, img.height);
    ihdr += std::string_view("\x08\x06\x00\x00\x00", 5);  // 8 bits, RGBA, deflate, filtered per row, not interlaced
    chunk(*out, "IHDR", ihdr);
    chunk(*out, "IDAT", idat);
    chunk(*out, "IEND", {});
    return true;
}

}  // namespace

View View::fit(const Bounds2& box, std::uint32_t width, std::uint32_t height, double margin) {
    View v;
    v.width = width;
    v.height = height;
    if (box.is_empty()) return v;
    v.scale = (1.0 - margin) * std::min(width / std::max(box.width(), 1e-9), height / std::max(box.height(), 1e-9));
    if (!(v.scale > 0.0) || !std::isfinite(v.scale)) v.scale = 1.0;
    const Vec2 c = box.center();
    v.cx = c.x;
    v.cy = c.y;
    return v;
}

// Words to bytes in place. Everything is painted opaque, so the alpha is normally 255 and the
// colour needs no un-premultiplying.
void to_bytes(std::uint32_t* words, std::size_t n) {
    auto* bytes = reinterpret_cast<std::uint8_t*>(words);
    for (std::size_t i = 0; i < n; ++i) {
        const std::uint32_t w = words[i];
        const std::uint32_t a = w >> 24;
        std::uint32_t r = (w >> 16) & 0xFF;
        std::uint32_t g = (w >> 8) & 0xFF;
        std::uint32_t b = w & 0xFF;
        if (a != 255 && a != 0) {
            r = std::min(255u, (r * 255 + a / 2) / a);
            g = std::min(255u, (g * 255 + a / 2) / a);
            b = std::min(255u, (b * 255 + a / 2) / a);
        }
        std::uint8_t* px = bytes + i * 4;
        px[0] = static_cast<std::uint8_t>(r);
        px[1] = static_cast<std::uint8_t>(g);
        px[2] = static_cast<std::uint8_t>(b);
        px[3] = static_cast<std::uint8_t>(a);
    }
}

namespace internal {

// The image, with the plan it was painted by left in `plan` for the caller to let go of.
static std::optional<Image> render_keeping(const DisplayList& list, const View& view, const RasterOptions& options,
                                           Lines lines, std::uint32_t band_rows, std::optional<Plan>& plan) {
    if (view.width < 1 || view.width > kMaxSide || view.height < 1 || view.height > kMaxSide) return std::nullopt;
    if (std::uint64_t{view.width} * view.height > kMaxPixels) return std::nullopt;
    Image img;
    img.width = view.width;
    img.height = view.height;
    const std::size_t pixels = std::size_t{view.width} * view.height;
    const int stride = cairo_format_stride_for_width(CAIRO_FORMAT_ARGB32, static_cast<int>(view.width));
    if (stride != static_cast<int>(view.width) * 4) return std::nullopt;
    try {
        img.rgba.resize(pixels * 4);
    } catch (const std::bad_alloc&) {
        return std::nullopt;
    }

    // Cairo and the coverage painter both paint native-endian ARGB words (premultiplied; all
    // opaque here) into the image's own buffer; the background goes in directly as words.
    const RasterOptions::Rgb bg = options.background;
    const std::uint32_t bg_word = 0xFF000000u | (std::uint32_t{bg.r} << 16) | (std::uint32_t{bg.g} << 8) | bg.b;
    auto* words = reinterpret_cast<std::uint32_t*>(img.rgba.data());

    // Bands of rows painted side by side on the threads, each with the primitives that reach it;
    // Cairo's own lines stay on one thread, as the reference.
    const unsigned threads = lines == Lines::Cairo ? 1u : brivok_render::internal::threads_for(options.threads);
    if (band_rows == 0) {
        band_rows = static_cast<std::uint32_t>(std::max<std::size_t>(kMinBandRows, kBandBytes / (std::size_t{view.width} * 5)));
    }
    const std::uint32_t bands = lines == Lines::Cairo ? 1u : std::max(1u, (view.height + band_rows - 1) / band_rows);
    const Frame frame(view);
    std::vector<std::uint32_t> band_y0(bands + 1);
    for (std::uint32_t k = 0; k <= bands; ++k) band_y0[k] = static_cast<std::uint32_t>(std::uint64_t{view.height} * k / bands);
    plan.reset();
    if (bands > 1) {
        try {
            plan = plan_bands(list, frame, options, band_y0, threads);
        } catch (const std::bad_alloc&) {
            return std::nullopt;
        }
    }
    std::vector<std::optional<Walked>> walked(plan ? bands : 0);
    auto paint_rows = [&](std::uint32_t k) {
        const std::uint32_t y0 = band_y0[k];
        const std::uint32_t y1 = band_y0[k + 1];
        std::uint32_t* band_words = words + std::size_t{view.width} * y0;
        std::fill(band_words, band_words + std::size_t{view.width} * (y1 - y0), bg_word);
        cairo_surface_t* surface = cairo_image_surface_create_for_data(
            img.rgba.data() + static_cast<std::size_t>(stride) * y0, CAIRO_FORMAT_ARGB32, static_cast<int>(view.width),
            static_cast<int>(y1 - y0), stride);
        cairo_t* cr = cairo_create(surface);
        Coverage coverage(band_words, view.width, y0, y1 - y0, options.antialias,
                          lines == Lines::CoveragePortable ? cover_rows_plain : cover_rows);
        bool ok = cairo_status(cr) == CAIRO_STATUS_SUCCESS && (lines == Lines::Cairo || coverage.ready());
        if (ok) {
            cairo_translate(cr, 0.0, -static_cast<double>(y0));
            cairo_set_antialias(cr, options.antialias ? CAIRO_ANTIALIAS_DEFAULT : CAIRO_ANTIALIAS_NONE);
            cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
            cairo_set_miter_limit(cr, 4.0);
            Canvas canvas(cr, lines == Lines::Cairo ? nullptr : &coverage);
            const Band band{static_cast<double>(y0), static_cast<double>(y1)};
            if (plan) {
                paint_band(canvas, list, frame, options, band, *plan, *walked[k]);
                walked[k].reset();
            } else {
                paint_all(canvas, list, frame, options, band);
            }
            cairo_surface_flush(surface);
            ok = cairo_status(cr) == CAIRO_STATUS_SUCCESS;
        }
        cairo_destroy(cr);
        cairo_surface_destroy(surface);
        if (ok) to_bytes(band_words, std::size_t{view.width} * (y1 - y0));
        return ok;
    };
    // The bands of the most primitives first, so that none of the big ones starts last; the order
    // in which bands are painted changes no pixel.
    std::vector<std::uint32_t> by_size(bands);
    std::iota(by_size.begin(), by_size.end(), 0u);
    if (plan) {
        std::stable_sort(by_size.begin(), by_size.end(), [&](std::uint32_t a, std::uint32_t b) {
            return plan->start[a + 1] - plan->start[a] > plan->start[b + 1] - plan->start[b];
        });
    }
    if (plan) {
        auto walk = [&](std::uint32_t k) -> std::optional<std::size_t> {
            walked[k] = walk_band(list, frame, Band{static_cast<double>(band_y0[k]), static_cast<double>(band_y0[k + 1])},
                                  *plan, k);
            return walked[k]->shown.size();
        };
        if (!walk_then_paint(by_size, threads, walk, paint_rows)) return std::nullopt;
    } else if (!brivok_render::internal::run_pieces(bands, threads, [&](std::size_t k) { return paint_rows(by_size[k]); })) {
        return std::nullopt;
    }

    return img;
}

std::optional<Image> render_with(const DisplayList& list, const View& view, const RasterOptions& options, Lines lines,
                                 std::uint32_t band_rows) {
    std::optional<Plan> plan;
    return render_keeping(list, view, options, lines, band_rows, plan);
}

}  // namespace internal

std::optional<Image> render(const DisplayList& list, const View& view, const RasterOptions& options) {
    return internal::render_with(list, view, options, internal::Lines::Coverage);
}

std::optional<std::string> encode_png(const Image& image) {
    std::string out;
    try {
        if (!encode_into(image, &out, brivok_render::internal::threads_for(0))) return std::nullopt;
    } catch (const std::bad_alloc&) {
        return std::nullopt;
    }
    return out;
}

std::optional<std::string> render_png(const DisplayList& list, const View& view, const RasterOptions& options) {
    std::optional<Plan> plan;
    const std::optional<Image> img = internal::render_keeping(list, view, options, internal::Lines::Coverage, 0, plan);
    if (!img) return std::nullopt;
    // A big plan takes a while to give its pages back: that goes on while the image is encoded.
    std::jthread release;
    if (plan && brivok_render::internal::threads_for(options.threads) > 1) {
        try {
            release = std::jthread([&plan] { plan.reset(); });
        } catch (const std::system_error&) {
            // Let go of here instead, when the plan goes out of scope.
        }
    }
    return encode_png(*img);
}

}  // namespace brivok_render::raster
