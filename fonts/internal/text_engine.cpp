/*
 * Turns ranges of shaped clusters into glyphs and decoration lines in the line's own frame, then
 * maps those through an affine matrix into drawing geometry. build_line walks the clusters in
 * visual order with a running pen x; tab stops, inline objects and justification all move that
 * pen, and decoration runs open, stretch and close along with it. Its choice of stretchable gaps
 * has to match count_gaps, or the extra width would not add up. Emitting and measuring share one
 * computation of a glyph's axes, so the bounds come from the same points as the drawing.
 */
#include "fonts/internal/text_engine.hpp"

#include <algorithm>
#include <cmath>

#include "fonts/internal/stroke_font.hpp"

namespace brivok_fonts::internal {

namespace {

// Decoration lines, in text heights from the baseline.
constexpr double kUnderline = -0.2;
constexpr double kOverline = 1.2;
constexpr double kStrike = 0.4;

// The run under construction for one kind of decoration; build_line keeps one for each kind.
struct OpenDeco {
    bool open = false;
    double x0 = 0.0, x1 = 0.0, y = 0.0;
    double shear = 0.0;  // of the letters it runs along
    int color = -1;
};

// An oblique line slants as a whole: a decoration at height y moves along the slant with the
// letters it runs under, over or through, as their glyphs do from the baseline.
void close(OpenDeco& d, Placement& out) {
    // With a shear of 0.25 an overline at y = 1.2 moves right by 0.3 and an underline at -0.2
    // moves left by 0.05.
    const double lean = d.y * d.shear;
    // A run of no width leaves no line behind.
    if (d.open && d.x1 > d.x0) out.decos.push_back({{d.x0 + lean, d.y}, {d.x1 + lean, d.y}, d.color});
    d.open = false;
}

void track(OpenDeco& d, bool on, double x0, double x1, double y, double shear, int color, Placement& out) {
    if (!on) {
        close(d, out);
        return;
    }
    // Height and position get a tolerance because they are sums of rounded numbers; the shear must
    // match exactly, as one line is drawn with one slant.
    if (d.open && d.color == color && std::abs(d.y - y) < 1e-12 && d.shear == shear && std::abs(d.x1 - x0) < 1e-9) {
        d.x1 = x1;
        return;
    }
    close(d, out);
    d = {true, x0, x1, y, shear, color};
}

// The first stop past the pen, or else the next multiple of the default interval. With an interval
// of 4, a pen at 3.9 goes to 4 and a pen at 4 goes to 8: eps keeps a pen already on a stop from
// being sent to it again.
double next_stop(const LineSpec& spec, double x) {
    constexpr double eps = 1e-9;
    // The first match is the nearest one only because the stops are in ascending order.
    if (spec.tabs)
        for (const auto& t : *spec.tabs)
            if (t.pos > x + eps) return t.pos;
    // Written as a negation so that NaN also lands here; without an interval the pen stays where
    // it is.
    if (!(spec.default_tab > 0.0)) return x;
    return (std::floor((x + eps) / spec.default_tab) + 1.0) * spec.default_tab;
}

// Exact comparison works because pos is the very value next_stop took from this list. Null means a
// default stop, which build_line treats as a left one.
const TabStopRec* stop_at(const LineSpec& spec, double pos) {
    if (!spec.tabs) return nullptr;
    for (const auto& t : *spec.tabs)
        if (t.pos == pos) return &t;
    return nullptr;
}

}  // namespace

double style_descent(const StyleRec& st) {
    if (!st.face) return stroke_font::kDescent * st.height;
    // Style heights are capital heights, so the face's descender is scaled by height / cap_height:
    // a descender of -0.2 with capitals of 0.7 at height 3.5 gives 1.0.
    return -st.face->descender() * st.height / st.face->cap_height();
}

// For the clusters A, space, B, space the first visible one is 0 and the last is 2, so mode 1
// counts one gap (the space) and mode 2 counts two. White space outside the visible part never
// counts, and a single visible cluster gives 0.
std::size_t count_gaps(const ShapedPara& para, std::size_t begin, std::size_t end, int mode) {
    std::vector<std::uint32_t> order;
    visual_order(para, begin, end, order);
    std::ptrdiff_t first = -1, last = -1;
    for (std::size_t k = 0; k < order.size(); ++k)
        if (para.clusters[order[k]].kind != Cluster::Kind::Space) {
            if (first < 0) first = static_cast<std::ptrdiff_t>(k);
            last = static_cast<std::ptrdiff_t>(k);
        }
    if (first < 0) return 0;
    std::size_t gaps = 0;
    for (std::ptrdiff_t k = first; k < last; ++k) {
        const Cluster& c = para.clusters[order[static_cast<std::size_t>(k)]];
        if (mode == 2 || c.kind == Cluster::Kind::Space) ++gaps;
    }
    return gaps;
}

void build_line(const ShapedPara& para, const std::vector<Atom>& atoms, const std::vector<StyleRec>& styles,
                std::size_t begin, std::size_t end, const LineSpec& spec, LineOut& out) {
    // Starting from empty lets a caller build the same line twice into one LineOut, first to
    // measure it and then justified.
    out = LineOut{};
    std::vector<std::uint32_t> order;
    order.reserve(end - begin);
    visual_order(para, begin, end, order);
    // Room for the glyphs of the line's clusters (inline objects bring their own).
    std::size_t glyphs = 0;
    for (std::size_t k = begin; k < end; ++k) glyphs += para.clusters[k].glyph_end - para.clusters[k].glyph_begin;
    out.placement.glyphs.reserve(glyphs);
    std::ptrdiff_t first = -1, last = -1;
    for (std::size_t k = 0; k < order.size(); ++k)
        if (para.clusters[order[k]].kind != Cluster::Kind::Space) {
            if (first < 0) first = static_cast<std::ptrdiff_t>(k);
            last = static_cast<std::ptrdiff_t>(k);
        }
    double per_gap = 0.0;
    // An extra width of 3 over 4 gaps gives 0.75 each. A line without gaps keeps its natural
    // width.
    if (spec.justify != 0 && spec.justify_extra > 0.0) {
        std::size_t gaps = count_gaps(para, begin, end, spec.justify);
        if (gaps > 0) per_gap = spec.justify_extra / static_cast<double>(gaps);
    }

    OpenDeco under, over, strike;
    double x = spec.start_x;
    // Spaces and tabs since the last glyph, given to the next one: writers of real text put the
    // words of a line apart by them.
    unsigned spaces = 0;
    // Taking the count also clears it, so after three spaces the first glyph gets 3 and the
    // following ones 0. The cap is what the 8-bit field can hold.
    auto take_spaces = [&spaces] {
        const auto n = static_cast<std::uint8_t>(std::min(spaces, 255u));
        spaces = 0;
        return n;
    };
    out.end_x = x;
    for (std::size_t k = 0; k < order.size(); ++k) {
        const Cluster& c = para.clusters[order[k]];
        const StyleRec& st = styles[c.style];
        const double x0 = x;
        switch (c.kind) {
            case Cluster::Kind::Tab: {
                ++spaces;
                double stop = next_stop(spec, x);
                const TabStopRec* t = stop_at(spec, stop);
                std::uint8_t kind = t ? t->kind : 0;
                if (kind == 0) {
                    x = std::max(x, stop);
                    break;
                }
                // Width of what follows up to the next tab (for a decimal stop: up to the separator).
                double w = 0.0;
                // Measured in visual order from the cluster after this tab; the next tab looks for
                // a stop of its own.
                for (std::size_t m = k + 1; m < order.size(); ++m) {
                    const Cluster& f = para.clusters[order[m]];
                    if (f.kind == Cluster::Kind::Tab) break;
                    // For 12.5 only the width of 12 counts, which puts the separator on the stop.
                    // Without a separator the text ends there, as at a right stop.
                    if (kind == 3) {
                        char32_t ch = atoms[f.atom_begin].ch;
                        if (ch == '.' || ch == ',') break;
                    }
                    w += f.advance;
                }
                // With the stop at 10 and a width of 4, centred text starts at 8 and right-aligned
                // text at 6.
                double target = kind == 1 ? stop - w / 2.0 : stop - w;
                // Text too wide for the room before the stop starts at the pen and runs past the
                // stop, rather than moving back over what is already placed.
                x = std::max(x, target);
                break;
            }
            case Cluster::Kind::Object: {
                if (spec.objects && atoms[c.atom_begin].object < spec.objects->size()) {
                    const Placement& obj = (*spec.objects)[atoms[c.atom_begin].object];
                    for (Placed g : obj.glyphs) {
                        g.origin.x += x;
                        // Written only when spaces are pending, so that counts set while the
                        // object itself was built survive.
                        if (spaces > 0) g.spaces_before = take_spaces();
                        out.placement.glyphs.push_back(g);
                    }
                    for (Deco d : obj.decos) {
                        d.a.x += x;
                        d.b.x += x;
                        out.placement.decos.push_back(d);
                    }
                }
                x += c.advance;
                break;
            }
            default: {
                if (c.kind == Cluster::Kind::Space) ++spaces;
                for (std::uint32_t g = c.glyph_begin; g < c.glyph_end; ++g) {
                    const ShapedGlyph& sg = para.glyphs[g];
                    Placed p;
                    p.face = sg.face;
                    p.glyph = sg.glyph;
                    p.ch = sg.ch;
                    p.more = sg.more;
                    p.origin = {x + sg.x_off, sg.y_off};
                    p.em = sg.em;
                    p.wf = st.width_factor;
                    p.shear = st.shear;
                    p.color = st.color;
                    // A space only moves the pen; what remains of it is the count given to the
                    // next glyph.
                    if (c.kind != Cluster::Kind::Space) {
                        p.spaces_before = take_spaces();
                        out.placement.glyphs.push_back(p);
                    }
                    x += sg.advance;
                }
                break;
            }
        }
        const double x1 = x;
        const double h = st.height;
        track(under, st.underline, x0, x1, kUnderline * h, st.shear, st.color, out.placement);
        track(over, st.overline, x0, x1, kOverline * h, st.shear, st.color, out.placement);
        track(strike, st.strike, x0, x1, kStrike * h, st.shear, st.color, out.placement);
        // White space counts here too, so a line of spaces alone still has a height.
        out.cap = std::max(out.cap, h);
        out.descent = std::max(out.descent, style_descent(st));
        // Trailing spaces stay out of end_x, which alignment and justification go by; a trailing
        // tab does move it.
        if (c.kind != Cluster::Kind::Space) out.end_x = x;
        const auto kk = static_cast<std::ptrdiff_t>(k);
        // Same range and same test as in count_gaps, so the gaps add up to justify_extra.
        if (per_gap > 0.0 && kk >= first && kk < last && (spec.justify == 2 || c.kind == Cluster::Kind::Space))
            x += per_gap;
    }
    // Runs that reach the last cluster are still open and would otherwise be lost.
    close(under, out.placement);
    close(over, out.placement);
    close(strike, out.placement);
    out.advance_x = x;
}

namespace {

// A glyph's origin and em axes on the page: its place on the line, then the text's matrix.
struct GlyphAxes {
    Vec2 o, xa, ya;
};

// The origin is mapped as a point and the axes as vectors, without the translation. With em 2,
// width factor 0.5, shear 0.25 and an identity matrix, xa is (1, 0) and ya is (0.5, 2), so the
// glyph point (1, 1) lands at (1.5, 2) from the origin.
GlyphAxes axes_of(const Placed& g, Vec2 offset, const Mat3& m) {
    return {m.apply(g.origin + offset), m.apply_vector({g.em * g.wf, 0.0}), m.apply_vector({g.em * g.shear, g.em})};
}

// The stroke font's strokes of a glyph, or of the missing-glyph mark.
const stroke_font::Strokes& strokes_of(std::uint32_t glyph) {
    const stroke_font::Strokes* s = stroke_font::glyph(glyph);
    return s ? *s : stroke_font::missing();
}

}  // namespace

void emit_glyph(const Placed& g, Vec2 offset, const Mat3& m, Shaped& out, Bounds2& bounds) {
    const auto [o, xa, ya] = axes_of(g, offset, m);
    if (!g.face) {
        for (const auto& stroke : strokes_of(g.glyph)) {
            auto& dst = out.strokes.emplace_back();
            dst.reserve(stroke.size());
            for (Vec2 p : stroke) {
                Vec2 q = o + xa * p.x + ya * p.y;
                bounds.add(q);
                dst.push_back(q);
            }
        }
        return;
    }
    auto outline = g.face->outline(g.glyph);
    // A glyph without contours gets neither an outline entry nor a text record.
    if (outline->contours.empty()) return;
    // Read before the entry is appended, so it is the index of that entry.
    const std::uint64_t index = out.outlines.size();
    auto& contours = out.outlines.emplace_back();
    contours.reserve(outline->contours.size());
    for (const auto& c : outline->contours) {
        auto& dst = contours.emplace_back();
        dst.reserve(c.size());
        for (Vec2 p : c) {
            Vec2 q = o + xa * p.x + ya * p.y;
            bounds.add(q);
            dst.push_back(q);
        }
    }
    // The record holds a 16-bit glyph id: 70000 would be cut to 4464, another glyph. Such a glyph
    // is drawn as an outline only.
    if (g.ch != kNoChar && g.glyph <= 0xFFFF) {
        TextGlyph t;
        t.font = g.face->face().bytes;
        t.face = g.face->face().index;
        t.outline = index;
        t.origin = o;
        t.x_axis = xa;  // width factor and oblique included: the axes reproduce the outline
        t.y_axis = ya;
        t.character = g.ch;
        for (std::size_t k = 0; k < t.more.size(); ++k) t.more[k] = g.more[k];
        t.glyph = static_cast<std::uint16_t>(g.glyph);
        t.spaces_before = g.spaces_before;
        out.glyphs.push_back(std::move(t));
    }
}

void glyph_bounds(const Placed& g, Vec2 offset, const Mat3& m, Bounds2& bounds) {
    const auto [o, xa, ya] = axes_of(g, offset, m);
    // Grown in a box of its own: the caller's may lie anywhere, and writing it point by point
    // keeps the loop from holding it in registers.
    Bounds2 b = bounds;
    if (!g.face) {
        for (const auto& stroke : strokes_of(g.glyph)) {
            for (Vec2 p : stroke) b.add(o + xa * p.x + ya * p.y);
        }
        bounds = b;
        return;
    }
    auto outline = g.face->outline(g.glyph);
    for (const auto& c : outline->contours) {
        for (Vec2 p : c) b.add(o + xa * p.x + ya * p.y);
    }
    bounds = b;
}

void deco_bounds(const Deco& d, Vec2 offset, const Mat3& m, Bounds2& bounds) {
    bounds.add(m.apply(d.a + offset));
    bounds.add(m.apply(d.b + offset));
}

// The colour is not carried over; a caller that needs it picks the Shaped by d.color first, as
// MTEXT layout does.
void emit_deco(const Deco& d, Vec2 offset, const Mat3& m, Shaped& out, Bounds2& bounds) {
    Vec2 a = m.apply(d.a + offset);
    Vec2 b = m.apply(d.b + offset);
    bounds.add(a);
    bounds.add(b);
    out.strokes.push_back({a, b});
}

// Everything goes into one Shaped whatever its colour, glyphs before decorations.
void emit(const Placement& p, Vec2 offset, const Mat3& m, Shaped& out, Bounds2& bounds) {
    // Room for about two strokes a glyph, so that the list is not moved glyph by glyph.
    out.strokes.reserve(out.strokes.size() + 2 * p.glyphs.size() + p.decos.size());
    for (const Placed& g : p.glyphs) emit_glyph(g, offset, m, out, bounds);
    for (const Deco& d : p.decos) emit_deco(d, offset, m, out, bounds);
}

}  // namespace brivok_fonts::internal
