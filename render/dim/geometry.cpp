/*
 * Turns one dimension record and a style into strokes, solid triangles and text outlines. A Work
 * object resolves the scaled sizes and arrowheads, the branch for the dimension's kind fills its
 * DimGeometry, and the end of dimension_geometry_with then cuts the breaks, frames the text and
 * lays out the glyphs. That order keeps the breaks from cutting into the inspection frame. The
 * vectors lines, roles and arcs run in parallel and ext2_lines holds indices into them, so code
 * that adds or removes a line must update them together.
 */
#include "render/dim/geometry.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "doc/dim_style.hpp"
#include "doc/entity/dimension.hpp"
#include "fonts/controls.hpp"
#include "fonts/mtext.hpp"
#include "render/dim/internal/work.hpp"
#include "render/dim/text.hpp"
#include "render/internal/finite.hpp"

namespace brivok_render {

namespace {

using brivok_fonts::MTextLayout;
using brivok_fonts::MTextParams;

// A record may carry any number of breaks; only this many are cut.
constexpr std::size_t kMaxBreaks = 1000;

using brivok_render::internal::finite;

}  // namespace

void DimGeometry::dim(std::vector<Vec2> line) {
    if (line.size() < 2) return;
    lines.push_back(std::move(line));
    roles.push_back(LineRole::Dim);
    // The empty entry keeps arcs as long as lines; without it a later dim_arc would attach its arc
    // to the wrong line.
    arcs.emplace_back();
}

void DimGeometry::dim_arc(const DimArc& arc, std::vector<Vec2> line) {
    if (line.size() < 2) return;
    lines.push_back(std::move(line));
    roles.push_back(LineRole::Dim);
    arcs.emplace_back(arc);
}

void DimGeometry::ext(std::vector<Vec2> line) {
    if (line.size() < 2) return;
    lines.push_back(std::move(line));
    roles.push_back(LineRole::Ext);
    arcs.emplace_back();
}

void DimGeometry::ext_n(std::optional<std::vector<Vec2>> line, bool second) {
    if (!line || line->size() < 2) return;
    // The index is taken before ext appends, so it is the one the new line gets. The length check
    // above must come first: ext drops a short line, and the index would then point at whatever is
    // added next.
    if (second) ext2_lines.push_back(lines.size());
    ext(std::move(*line));
}

void DimGeometry::cut(Vec2 center, double radius, std::uint8_t which) {
    if (!(std::isfinite(radius) && radius > 0.0) || !finite(center)) return;
    const std::size_t count = std::min(lines.size(), roles.size());
    std::vector<std::vector<Vec2>> new_lines;
    std::vector<LineRole> new_roles;
    std::vector<std::optional<DimArc>> new_arcs;
    std::vector<std::size_t> new_ext2;
    const double r2 = radius * radius;

    for (std::size_t i = 0; i < count; ++i) {
        const LineRole role = roles[i];
        // Compares with the numeric values of LineRole, so Dim must stay 0 and Ext 1, and no role
        // may take the value 2.
        const bool selected = which == 2 || static_cast<std::uint8_t>(role) == which;
        const bool is_ext2 = std::find(ext2_lines.begin(), ext2_lines.end(), i) != ext2_lines.end();
        const std::optional<DimArc> arc = i < arcs.size() ? arcs[i] : std::nullopt;
        bool whole = true;
        auto emit = [&](std::vector<Vec2>&& piece) {
            // Indices shift when lines are split or vanish, so each piece of a second extension
            // line is recorded again under its new index.
            if (is_ext2) new_ext2.push_back(new_lines.size());
            std::optional<DimArc> follows = arc;
            if (follows && !whole) {
                // A piece of the arc runs on it between its own ends.
                follows->start = brivok_geom::norm_angle(
                    std::atan2(piece.front().y - arc->center.y, piece.front().x - arc->center.x));
                follows->end = brivok_geom::norm_angle(
                    std::atan2(piece.back().y - arc->center.y, piece.back().x - arc->center.x));
            }
            new_lines.push_back(std::move(piece));
            new_roles.push_back(role);
            new_arcs.push_back(follows);
        };
        // An unselected line passes through with whole still true, so its arc keeps the recorded
        // angles instead of having them worked out again from its points.
        if (!selected) {
            emit(std::move(lines[i]));
            continue;
        }
        whole = false;

        std::vector<std::vector<Vec2>> pieces;
        auto contribute = [&](Vec2 a, Vec2 b) {
            if (a.dist(b) <= 1e-12) return;
            // Exact equality is enough: an uncut segment hands over the very point the next one
            // starts from, so the two join. After a cut the next segment starts at the exit point,
            // which differs from the last piece's end, and a new piece begins.
            if (!pieces.empty() && pieces.back().back() == a) {
                pieces.back().push_back(b);
            } else {
                pieces.push_back({a, b});
            }
        };
        const std::vector<Vec2>& line = lines[i];
        for (std::size_t j = 0; j + 1 < line.size(); ++j) {
            const Vec2 p = line[j];
            const Vec2 s = line[j + 1];
            const Vec2 d = s - p;
            const double v = d.dot(d);
            // v is the squared length, so this catches segments shorter than 1e-12 before v is
            // used as a divisor.
            bool miss = v < 1e-24;
            double t_in = 0.0;
            double t_out = 0.0;
            if (!miss) {
                const Vec2 pc = p - center;
                // Solves |p + t·d − center|² = r² for t. For p (0, 0), s (10, 0), centre (5, 0)
                // and radius 2: v = 100, h = −100, disc = 1600, so t_in = 0.3 and t_out = 0.7,
                // leaving 0–3 and 7–10. A line that only touches the circle has disc 0 and is not
                // cut.
                const double h = 2.0 * pc.dot(d);
                const double disc = h * h - 4.0 * v * (pc.dot(pc) - r2);
                miss = !(disc > 0.0);
                if (!miss) {
                    const double root = std::sqrt(disc);
                    t_out = (root - h) / (2.0 * v);
                    t_in = (-h - root) / (2.0 * v);
                    // The circle meets the endless line through p and s, but before p or after s.
                    miss = t_out <= 0.0 || t_in >= 1.0;
                }
            }
            if (miss) {
                contribute(p, s);
                continue;
            }
            // A segment wholly inside the circle has t_in ≤ 0 and t_out ≥ 1, so neither call runs
            // and it disappears.
            if (t_in > 0.0) contribute(p, p + d * t_in);
            if (t_out < 1.0) contribute(p + d * t_out, s);
        }
        for (std::vector<Vec2>& piece : pieces) emit(std::move(piece));
    }
    lines = std::move(new_lines);
    roles = std::move(new_roles);
    arcs = std::move(new_arcs);
    ext2_lines = std::move(new_ext2);
}

namespace dim::internal {

// The 1e-9 margins let text at 90° stay as it is despite rounding, while 270° turns to 90°. The
// result may be negative: 120° becomes −60°.
double readable(double a) {
    // Bounds π/2 + 1e-9 and 3π/2 + 1e-9.
    if (a > 1.5707963277948966 && a <= 4.71238898138469) {
        // Turned back exactly at multiples of 30° and 45°, keeping the sign of a − π.
        const double t = a - brivok_geom::kPi;
        return t >= 0.0 ? brivok_geom::exact_turn(t) : -brivok_geom::exact_turn(-t);
    }
    return a;
}

// Projects the box's width axis (c, s) and height axis (−s, c) onto d and adds them. A 4 × 2 box
// measured along x gives 2 unrotated and 1 when turned by 90°.
double half_extent(Extent e, double r, Vec2 d) {
    const double c = std::cos(r);
    const double s = std::sin(r);
    return 0.5 * (e.w * std::fabs(c * d.x + s * d.y) + e.h * std::fabs(c * d.y - s * d.x));
}

Work::Work(const brivok_doc::entity::Dimension& dim, const brivok_doc::tables::DimStyle& style, double scale,
           const DimTextSettings& text_settings)
    : d(dim), st(style), settings(text_settings) {
    // The style's own scale wins, then the caller's, then 1. It must be set first because the
    // sizes below are multiplied by it.
    k = std::isfinite(st.scale) && st.scale > 0.0 ? st.scale : std::isfinite(scale) && scale > 0.0 ? scale : 1.0;
    asz = st.arrowSize * k;
    // A fixed text height is used unscaled: with k = 50, a fixed height of 3 stays 3, while a
    // style height of 2.5 becomes 125.
    th = settings.height > 0.0 ? settings.height : st.textHeight * k;
    gap = std::fabs(st.textGap) * k;
    tick = st.tickSize * k;
    ticks = tick > 0.0;
    first = Arrowhead::parse(st.arrowBlock1.empty() ? st.arrowBlock : st.arrowBlock1);
    second = Arrowhead::parse(st.arrowBlock2.empty() ? st.arrowBlock : st.arrowBlock2);
    width_factor = std::isfinite(settings.width_factor) && settings.width_factor > 0.0 ? settings.width_factor : 1.0;
    g.text_height = th;
    text_pos = xy(d.textMid);
}

// Results are cached by text alone, which holds only while th, width_factor and the settings stay
// unchanged after construction.
Extent Work::measure_text(std::string_view text) {
    if (text.empty()) return {};
    // The same few texts (the dimension text, its label and rate, "x" and "x  x") are measured
    // more than once per dimension, and each measurement is a whole text layout.
    for (const auto& [t, e] : measured_) {
        if (t == text) return e;
    }
    // These values must match those in lay_out_text, except for insert and rotation, since the
    // prepared lines may be reused there.
    MTextParams p;
    p.height = th;
    p.width = 0.0;
    p.line_spacing = 1.0;
    p.font = settings.font;
    p.width_factor = width_factor;
    p.oblique = settings.oblique;
    p.attach = 5;
    brivok_geom::Bounds2 b;
    // Filled once, by the first measurement of g.text. If g.text changes afterwards,
    // own_text_layout sees the mismatch and lays the text out afresh.
    if (!own_ && text == g.text) {
        // Kept: the text is drawn with the same lines.
        own_.emplace(text, p);
        own_text_ = text;
        b = own_->bounds(p.insert, p.rotation, p.attach);
    } else {
        b = brivok_fonts::mtext::PreparedMText(text, p).bounds(p.insert, p.rotation, p.attach);
    }
    Extent e;
    if (b.min.x <= b.max.x && b.min.y <= b.max.y) e = {b.max.x - b.min.x, b.max.y - b.min.y};
    measured_.emplace_back(std::string(text), e);
    return e;
}

MTextLayout Work::own_text_layout(const MTextParams& p) {
    if (own_ && own_text_ == g.text) return own_->place(p.insert, p.rotation, p.attach);
    return brivok_fonts::mtext::layout_mtext_with(g.text, p);
}

// If "x" is 2 wide and "x  x" is 7, the blanks add 3.
double Work::two_blank_width() { return std::max(measure_text("x  x").w - 2.0 * measure_text("x").w, 0.0); }

double Work::place_arrow(Arrowhead kind, Vec2 tip, Vec2 dir) {
    if (ticks) {
        // Turns the direction to point right, or up when vertical, so that ticks at opposite ends
        // lean the same way. The vector below is dir turned by 45°: (1, 0) and (−1, 0) both give a
        // tick along (1, 1), 2 · tick long and centred on the tip.
        if (dir.x < -1e-12 || (std::fabs(dir.x) <= 1e-12 && dir.y < 0.0)) dir = -dir;
        const Vec2 v = Vec2(dir.x - dir.y, dir.x + dir.y).normalized() * tick;
        g.dim({tip - v, tip + v});
        return 0.0;
    }
    ArrowGeom a = dim::arrowhead(kind, tip, dir, asz, settings.chord_tolerance);
    for (std::vector<Vec2>& line : a.lines) g.dim(std::move(line));
    for (std::size_t i = 0; i + 3 <= a.fill.size(); i += 3) g.fills.push_back({a.fill[i], a.fill[i + 1], a.fill[i + 2]});
    // Nothing is trimmed here; the caller must shorten the line by the result. With asz 2.5,
    // ClosedBlank gives 2.5, Origin 1.25 and DotBlank 0.625.
    switch (kind) {
        case Arrowhead::ClosedBlank:
        case Arrowhead::DatumBlank: return asz;
        case Arrowhead::DotBlank:
        case Arrowhead::BoxBlank: return asz / 4.0;
        case Arrowhead::Origin:
        case Arrowhead::Origin2: return asz / 2.0;
        default: return 0.0;
    }
}

// The ends of a and b may come in either order. The result lies on the line through origin along
// u, which must be a unit vector for lo and hi to be distances. With lo 2, hi 8, a at 10 and b at
// 0, it runs from 2 to 8.
void Work::segment_within(Vec2 origin, Vec2 u, double lo, double hi, Vec2 a, Vec2 b) {
    const double ta = (a - origin).dot(u);
    const double tb = (b - origin).dot(u);
    // fmax and fmin return the other operand for a NaN one.
    const double s0 = std::fmax(lo, std::fmin(ta, tb));
    const double s1 = std::fmin(hi, std::fmax(ta, tb));
    if (s0 + 1e-12 < s1) g.dim({origin + u * s0, origin + u * s1});
}

void Work::extension_line(Vec2 o, Vec2 p, bool second) {
    const double len = (p - o).len();
    if (!(len >= 1e-12)) return;
    const Vec2 u = (p - o) / len;
    const double off = st.extOffset * k;
    const double ext = st.extExtend * k;
    const double fixed = st.fixedExtLength * k;
    // The fixed length is measured back from the dimension line and applies only if it shortens
    // the line. With offset 1 and fixed length 4, a distance of 10 starts 4 before p, while a
    // distance of 4 starts 1 after o.
    const Vec2 start = st.fixedExt && std::isfinite(fixed) && fixed >= 0.0 && len - off > fixed ? p - u * fixed : o + u * off;
    std::vector<Vec2> line{start, p + u * ext};
    if (second) {
        g.ext_n(std::move(line), true);
    } else {
        g.ext(std::move(line));
    }
}

namespace {

// The frame drawn around an inspection text: separators between label, value and rate, the top
// and bottom edges, and round or angular ends.
void inspection_frame(Work& w, const brivok_doc::entity::Inspection& in) {
    if (in.shape > 1 || w.g.text.empty()) return;
    const Extent e = w.measure_text(w.g.text);
    const Vec2 d = dir_of(w.rotation);
    const Vec2 n(-d.y, d.x);
    const Vec2 t = w.text_pos;
    const double hw = e.w / 2.0 + w.gap;
    const double hh = w.gap + e.h / 2.0;
    const double b = w.two_blank_width();
    const double wl = w.measure_text(in.label).w;
    const double wr = w.measure_text(in.rate).w;
    auto separator = [&](double s) { w.g.dim({t + d * s - n * hh, t + d * s + n * hh}); };

    double x = -e.w / 2.0;
    if (!in.label.empty()) {
        // Each separator stands in the middle of the two blanks between neighbouring texts. For a
        // text 40 wide with label 10, rate 8 and blanks 2, this one falls at −20 + 10 + 1 = −9,
        // and the value starts at x = −8.
        separator(x + wl + b / 2.0);
        x += wl + b;
    }
    if (!in.rate.empty()) {
        // Counts the blank pairs in the text: one before the rate, one more after a label. In the
        // same example the value is 40 − 10 − 8 − 4 = 18 wide, so the separator falls at −8 + 18 +
        // 1 = 11.
        const double m = (in.label.empty() ? 0.0 : 1.0) + 1.0;
        separator(x + std::max(0.0, e.w - wl - wr - b * m) + b / 2.0);
    }
    w.g.dim({t - d * hw + n * hh, t + d * hw + n * hh});
    w.g.dim({t - d * hw - n * hh, t + d * hw - n * hh});
    for (const double side : {-1.0, 1.0}) {
        // Shape 1 ends in a point hh beyond the edges; shape 0 ends in a half circle of radius hh,
        // drawn as 12 chords of 15° each.
        if (in.shape == 1) {
            w.g.dim({t + d * (side * hw) + n * hh, t + d * (side * (hw + hh)), t + d * (side * hw) - n * hh});
        } else {
            std::vector<Vec2> arc;
            arc.reserve(13);
            for (int i = 0; i <= 12; ++i) {
                const double a = i * brivok_geom::kPi / 12.0;
                arc.push_back(t + d * (side * (hh * std::sin(a) + hw)) + n * (hh * std::cos(a)));
            }
            w.g.dim(std::move(arc));
        }
    }
}

void lay_out_text(Work& w) {
    MTextParams p;
    p.insert = w.text_pos;
    p.height = w.th;
    p.width = 0.0;
    p.rotation = w.rotation;
    p.line_spacing = 1.0;
    p.font = w.settings.font;
    p.width_factor = w.width_factor;
    p.oblique = w.settings.oblique;
    p.attach = 5;
    MTextLayout layout = w.own_text_layout(p);
    for (brivok_fonts::MTextPiece& piece : layout.pieces) {
        // Glyph outline indices count within their piece, so they are shifted by the sets already
        // stored: with 12 stored, index 3 becomes 15. The base must be read before this piece's
        // outlines are appended.
        const std::uint64_t base = w.g.text_fills.size();
        for (brivok_fonts::TextGlyph& glyph : piece.shaped.glyphs) {
            glyph.outline += base;
            w.g.glyphs.push_back(std::move(glyph));
        }
        for (auto& stroke : piece.shaped.strokes) w.g.text_outlines.push_back(std::move(stroke));
        for (auto& outline : piece.shaped.outlines) w.g.text_fills.push_back(std::move(outline));
    }
}

}  // namespace
}  // namespace dim::internal

namespace dim {

DimGeometry dimension_geometry_with(const brivok_doc::entity::Dimension& dimension,
                                    const brivok_doc::tables::DimStyle& style, double scale,
                                    const DimTextSettings& settings) {
    using Tag = brivok_doc::entity::DimKind::Tag;
    // Work keeps a reference to this copy, so it must outlive w.
    const brivok_doc::tables::DimStyle st = style.with_overrides(dimension.overrides);
    internal::Work w(dimension, st, scale, settings);

    switch (dimension.kind.tag) {
        case Tag::Linear:
        case Tag::Aligned: w.linear(); break;
        case Tag::Angular:
        case Tag::Angular3P: w.angular(); break;
        case Tag::ArcLength: w.arc_length(); break;
        case Tag::Radius:
            if (dimension.marks.jogged) {
                w.jogged_radius();
            } else {
                w.radial();
            }
            break;
        case Tag::Diameter: w.radial(); break;
        case Tag::Ordinate: w.ordinate(); break;
    }

    // Epilogue.
    if (std::isfinite(dimension.textRotation) && dimension.textRotation != 0.0) w.rotation = dimension.textRotation;
    const std::size_t breaks = std::min(dimension.marks.breaks.size(), kMaxBreaks);
    for (std::size_t i = 0; i < breaks; ++i) {
        const brivok_doc::entity::DimBreak& b = dimension.marks.breaks[i];
        // The break's size is a diameter: size 6 removes what lies within 3 of the point, from
        // dimension and extension lines alike.
        w.g.cut(internal::xy(b.at), b.size / 2.0, 2);
    }
    if (dimension.marks.inspect) internal::inspection_frame(w, *dimension.marks.inspect);
    if (settings.plain) w.g.plain_text = decode_value(w.g.text);
    if (!w.g.text.empty() && settings.glyphs) internal::lay_out_text(w);
    // Set even when no glyphs are laid out, so a caller that turned them off still learns where
    // the text goes.
    w.g.text_pos = w.text_pos;
    w.g.text_rotation = w.rotation;
    // The move is needed because g is a member: returning it plainly would copy all the vectors.
    return std::move(w.g);
}

DimGeometry dimension_geometry(const brivok_doc::entity::Dimension& dimension,
                               const brivok_doc::tables::DimStyle& style, double scale) {
    // The temporary settings last until the call returns, which is as long as Work refers to them.
    return dimension_geometry_with(dimension, style, scale, DimTextSettings{});
}

}  // namespace dim
}  // namespace brivok_render
