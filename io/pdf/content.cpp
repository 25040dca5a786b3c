#include "io/pdf/content.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <span>
#include <vector>

#include "io/pdf/objects.hpp"
#include "render/clip.hpp"

namespace brivok_io::pdf {

namespace {

using brivok_render::DPrim;
using brivok_render::PrimKind;

constexpr std::uint32_t kWhite = pack_rgb(255, 255, 255);
constexpr double kMaxWidthPt = 100.0;
// Page points beyond this are cut off before writing: numbers are clamped far out, which would
// bend a segment running from the page to such a point. It lies far beyond any page (at most
// 14,400 points) and well inside the numbers' range.
constexpr double kReach = 1e6;
// How far past the clip the cut is made, so that no cap or join of a cut piece shows.
constexpr double kCutMargin = 1000.0;

bool finite(Vec2 p) { return std::isfinite(p.x) && std::isfinite(p.y); }

bool in_reach(std::span<const Vec2> points) {
    return std::all_of(points.begin(), points.end(),
                       [](Vec2 p) { return std::fabs(p.x) <= kReach && std::fabs(p.y) <= kReach; });
}

void append_index(std::string& out, std::uint64_t v) { out += std::to_string(v); }

// How far a glyph may stand from where the run's last one ended and still continue the run, in
// em: a little back (kerning), forward a letter gap, or after spaces and tabs as far as a wide
// justified or tabbed line puts it.
constexpr double kRunBack = 0.5;
constexpr double kRunAhead = 1.0;
constexpr double kRunAheadSpaced = 64.0;
// A glyph this far off the run's baseline (em) starts a run of its own.
constexpr double kBaseline = 1e-3;
// The most space glyphs written before one glyph.
constexpr int kMaxSpaces = 16;

class Writer {
public:
    // Writes primitives [begin, end) of the sheet's list; the first part also sets up the page
    // (line style, clip), the last restores the graphics state.
    Writer(const SheetPage& sheet, const std::unordered_set<std::uint32_t>& layers, const TextMap& texts,
           std::span<const SpaceGlyph> spaces, std::size_t begin, std::size_t end)
        : sheet_(sheet), list_(sheet.display), layers_(layers), texts_(texts), spaces_(spaces), begin_(begin),
          end_(end) {
        // Most of a page is numbers: about 8 bytes each, a dozen per primitive.
        const std::size_t prims = list_.prims.size();
        const double share = prims == 0 ? 1.0 : static_cast<double>(end - begin) / static_cast<double>(prims);
        out_.reserve(64 + static_cast<std::size_t>(
                              share * static_cast<double>(prims * 48 + (list_.vertices.size() + list_.triangles.size()) * 16)));
    }

    std::string run() {
        if (begin_ == 0) {
            out_ += "q\n1 J 1 j\n";
            const Bounds2& c = sheet_.clip;
            const bool empty = c.min.x > c.max.x || c.min.y > c.max.y;
            point(c.min.x, c.min.y);
            out_.push_back(' ');
            point(empty ? 0.0 : c.max.x - c.min.x, empty ? 0.0 : c.max.y - c.min.y);
            out_ += " re W n\n";
        }

        for (std::size_t i = begin_; i < end_; ++i) primitive(i);

        paint();
        end_run();
        if (text_open_) out_ += "ET\n";
        if (marked_) out_ += "EMC\n";
        if (end_ >= list_.prims.size()) out_ += "Q\n";
        return std::move(out_);
    }

private:
    void number(double v) { num(out_, v); }
    void point(double x, double y) {
        num(out_, x);
        out_.push_back(' ');
        num(out_, y);
    }
    void paint() {
        if (stroke_pending_) out_ += "S\n";
        stroke_pending_ = false;
    }

    void primitive(std::size_t i) {
        const DPrim& p = list_.prims[i];
        std::optional<std::uint32_t> layer;
        if (i < list_.layers.size() && layers_.contains(list_.layers[i])) layer = list_.layers[i];
        const PageText* text = nullptr;
        if (i <= std::numeric_limits<std::uint32_t>::max() && !texts_.empty() && p.kind == PrimKind::Triangles) {
            const auto it = texts_.find(static_cast<std::uint32_t>(i));
            if (it != texts_.end()) text = &it->second;
        }

        if (text == nullptr || marked_ != layer) end_run();
        if (text_open_ && !(text != nullptr && marked_ == layer)) {
            out_ += "ET\n";
            text_open_ = false;
        }
        if (marked_ != layer) {
            paint();
            if (marked_) out_ += "EMC\n";
            marked_ = layer;
            if (layer) {
                out_ += "/OC /L";
                append_index(out_, *layer);
                out_ += " BDC\n";
            }
        }

        const std::uint32_t colour = p.contrast != 0 ? 0u : pack_rgb(p.r, p.g, p.b);
        const std::span<const Vec2> v = list_.vertices_of(p);
        if (!std::all_of(v.begin(), v.end(), finite)) return;
        double width = static_cast<double>(p.width) * kPointsPerMm;
        width = std::isfinite(width) && width > 0.0 ? std::min(width, kMaxWidthPt) : 0.0;

        switch (p.kind) {
            case PrimKind::Polyline: {
                if (v.size() < 2) return;
                mapped_.clear();
                for (Vec2 q : v) mapped_.push_back(sheet_.page(q));
                if (in_reach(mapped_)) {
                    stroke(colour, width, mapped_);
                } else {
                    for (const auto& piece : brivok_render::clip::clip_polyline(mapped_, cut_area())) {
                        stroke(colour, width, piece);
                    }
                }
                break;
            }
            case PrimKind::ConstructionLine:
            case PrimKind::Ray: {
                if (v.size() < 2) return;
                const Vec2 base = sheet_.page(v[0]);
                const Vec2 dir = sheet_.page(v[0] + v[1]) - base;
                const auto seg = brivok_render::clip::clip_infinite(base, dir, p.kind == PrimKind::Ray, sheet_.clip);
                if (!seg) return;
                stroke(colour, width, *seg);
                break;
            }
            case PrimKind::Triangles:
            case PrimKind::BackgroundTriangles: {
                paint();
                const std::uint32_t fill = p.kind == PrimKind::Triangles ? colour : kWhite;
                if (fill_colour_ != fill) end_run();  // no operator inside a TJ array
                fill_colour(fill);
                if (text != nullptr) {
                    glyph(*text);
                    break;
                }
                mapped_.clear();
                for (std::size_t k = 0; k < v.size() / 3 * 3; ++k) mapped_.push_back(sheet_.page(v[k]));
                if (!in_reach(mapped_)) mapped_ = brivok_render::clip::clip_triangles(mapped_, cut_area());
                const std::size_t n = mapped_.size() / 3;
                if (n == 0) break;
                for (std::size_t t = 0; t < n; ++t) {
                    const Vec2 a = mapped_[3 * t];
                    const Vec2 b = mapped_[3 * t + 1];
                    const Vec2 c = mapped_[3 * t + 2];
                    point(a.x, a.y);
                    out_ += " m\n";
                    point(b.x, b.y);
                    out_ += " l\n";
                    point(c.x, c.y);
                    out_ += " l\nh\n";
                }
                out_ += "f\n";
                break;
            }
            case PrimKind::Point: {
                if (v.empty()) return;
                paint();
                fill_colour(colour);
                const double h = std::max(width, 0.5) * 0.5;
                const Vec2 q = sheet_.page(v[0]);
                point(q.x - h, q.y - h);
                out_.push_back(' ');
                point(2.0 * h, 2.0 * h);
                out_ += " re f\n";
                break;
            }
        }
    }

    // The page clip grown by the cut margin.
    Bounds2 cut_area() const {
        const Vec2 m(kCutMargin, kCutMargin);
        return Bounds2::of(sheet_.clip.min - m, sheet_.clip.max + m);
    }

    void stroke(std::uint32_t colour, double width, std::span<const Vec2> points) {
        if (!(stroke_colour_ == colour && line_width_ == width)) {
            paint();
            if (stroke_colour_ != colour) color(out_, colour, "RG");
            if (line_width_ != width) {
                number(width);
                out_ += " w\n";
            }
            stroke_colour_ = colour;
            line_width_ = width;
        }
        point(points[0].x, points[0].y);
        out_ += " m\n";
        for (std::size_t k = 1; k < points.size(); ++k) {
            point(points[k].x, points[k].y);
            out_ += " l\n";
        }
        stroke_pending_ = true;
    }

    void fill_colour(std::uint32_t colour) {
        if (fill_colour_ == colour) return;
        color(out_, colour, "rg");
        fill_colour_ = colour;
    }

    // The glyph continues the open run when it has the run's font and axes and stands on its
    // baseline not far from where the last glyph ended; else it opens a run of its own.
    void glyph(const PageText& t) {
        const double k = sheet_.scale * sheet_.points_per_unit;
        const PlotText& g = *t.text;
        const Vec2 x{g.x_axis.x * k, g.x_axis.y * k};
        const Vec2 y{g.y_axis.x * k, g.y_axis.y * k};
        const Vec2 o = sheet_.page(g.origin);
        if (run_ && run_->font == t.font && same(run_->x, x) && same(run_->y, y)) {
            // The origin in the run's text space (em along its axes).
            const Vec2 d = o - run_->origin;
            const double det = x.x * y.y - x.y * y.x;
            const double u = (d.x * y.y - d.y * y.x) / det;
            const double v = (x.x * d.y - x.y * d.x) / det;
            const double gap = u - run_->pen;
            const double ahead = g.spaces_before > 0 ? kRunAheadSpaced : kRunAhead;
            if (std::isfinite(u) && std::fabs(v) <= kBaseline && gap >= -kRunBack && gap <= ahead) {
                append_to_run(t, gap);
                run_->pen = u + t.width / 1000.0;
                return;
            }
        }
        end_run();
        if (!text_open_ || font_ != t.font) {
            if (!text_open_) out_ += "BT\n";
            out_ += "/F";
            append_index(out_, t.font);
            out_ += " 1 Tf\n";
        }
        point(x.x, x.y);
        out_.push_back(' ');
        point(y.x, y.y);
        out_.push_back(' ');
        point(o.x, o.y);
        out_ += " Tm [<";
        append_hex4(out_, g.glyph);
        string_open_ = true;
        text_open_ = true;
        font_ = t.font;
        run_ = Run{t.font, x, y, o, t.width / 1000.0};
    }

    // The next glyph of the open run, `gap` em after the pen: the spaces and tabs that stood
    // before it as space glyphs, then the correction that puts the glyph where it belongs.
    void append_to_run(const PageText& t, double gap) {
        const SpaceGlyph space = t.font < spaces_.size() ? spaces_[t.font] : SpaceGlyph{};
        double moved = 0.0;  // em the pen moves by the space glyphs
        if (space.glyph != 0) {
            const int n = std::min<int>(t.text->spaces_before, kMaxSpaces);
            for (int i = 0; i < n; ++i) put_glyph(space.glyph);
            moved = n * space.width / 1000.0;
        }
        // TJ numbers are thousandths of an em, a positive one moving back.
        const double adjust = std::round((moved - gap) * 1e6) / 1e3;
        if (adjust != 0.0) {
            if (string_open_) out_.push_back('>');
            string_open_ = false;
            out_.push_back(' ');
            number(adjust);
            out_.push_back(' ');
        }
        put_glyph(t.text->glyph);
    }

    void put_glyph(std::uint16_t glyph) {
        if (!string_open_) out_.push_back('<');
        string_open_ = true;
        append_hex4(out_, glyph);
    }

    // Closes the open run's TJ array.
    void end_run() {
        if (!run_) return;
        if (string_open_) out_.push_back('>');
        string_open_ = false;
        out_ += "] TJ\n";
        run_.reset();
    }

    static bool same(Vec2 a, Vec2 b) {
        const double tol = 1e-9 * std::max({std::fabs(a.x), std::fabs(a.y), 1e-300});
        return std::fabs(a.x - b.x) <= tol && std::fabs(a.y - b.y) <= tol;
    }

    // The open text run: its font, its text matrix axes and origin (page points) and where its
    // last glyph ended (em along the x axis from the origin).
    struct Run {
        std::size_t font = 0;
        Vec2 x, y, origin;
        double pen = 0.0;
    };

    const SheetPage& sheet_;
    const brivok_render::DisplayList& list_;
    const std::unordered_set<std::uint32_t>& layers_;
    const TextMap& texts_;
    std::span<const SpaceGlyph> spaces_;
    std::size_t begin_;
    std::size_t end_;
    std::string out_;
    std::vector<Vec2> mapped_;

    bool stroke_pending_ = false;
    std::optional<std::uint32_t> stroke_colour_;
    std::optional<double> line_width_;
    std::optional<std::uint32_t> fill_colour_;
    std::optional<std::uint32_t> marked_;
    bool text_open_ = false;
    std::optional<std::size_t> font_;
    std::optional<Run> run_;
    bool string_open_ = false;  // a hex string of the run's TJ array is open
};

}  // namespace

std::string content_stream(const SheetPage& sheet, const std::unordered_set<std::uint32_t>& layers,
                           const TextMap& texts, std::span<const SpaceGlyph> spaces) {
    return Writer(sheet, layers, texts, spaces, 0, sheet.display.prims.size()).run();
}

std::size_t content_parts(const SheetPage& sheet, std::size_t part) {
    const std::size_t n = sheet.display.prims.size();
    part = std::max<std::size_t>(part, 1);
    return std::max<std::size_t>(1, (n + part - 1) / part);
}

std::string content_part(const SheetPage& sheet, const std::unordered_set<std::uint32_t>& layers, const TextMap& texts,
                         std::span<const SpaceGlyph> spaces, std::size_t k, std::size_t part) {
    const std::size_t n = sheet.display.prims.size();
    part = std::max<std::size_t>(part, 1);
    const std::size_t begin = std::min(n, k * part);
    const std::size_t end = std::min(n, begin + part);
    return Writer(sheet, layers, texts, spaces, begin, end).run();
}

}  // namespace brivok_io::pdf
