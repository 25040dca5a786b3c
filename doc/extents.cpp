#include "doc/extents.hpp"

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <optional>
#include <span>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "base/parallel.hpp"
#include "base/unicode.hpp"
#include "base/utf8.hpp"
#include "doc/anno.hpp"
#include "doc/dim_style.hpp"
#include "doc/drawing.hpp"
#include "doc/entity/entity.hpp"
#include "doc/entity/prim.hpp"
#include "doc/gdt_frame.hpp"
#include "doc/store.hpp"
#include "doc/tables/name.hpp"

namespace brivok_doc::extents {

namespace utf8 = brivok_base::utf8;

using brivok_geom::Bounds2;
using brivok_geom::Vec2;
using brivok_geom::Vec3;
using namespace brivok_doc::entity;

// ---- BlockCache ----

const Bounds2* BlockCache::find(std::string_view block) const {
    const auto it = boxes_.find(block);
    return it == boxes_.end() ? nullptr : &it->second;
}

void BlockCache::put(std::string_view block, const Bounds2& box) { boxes_.insert_or_assign(std::string(block), box); }

bool BlockCache::enter(std::string_view block) {
    if (std::find(active_.begin(), active_.end(), block) != active_.end()) {
        cut_ = true;
        return false;
    }
    active_.push_back(block);
    return true;
}

void BlockCache::leave() {
    if (!active_.empty()) active_.pop_back();
}

// ---- Boxes of texts ----

namespace {

constexpr double kCharWidth = 0.9;      // single-line text, per character and unit height
constexpr double kMTextCharWidth = 0.8; // multiline text
constexpr double kLineSpacing = 1.66;   // multiline text, per line and unit height

// The rectangle (x0, y0)-(x1, y1) turned by `rotation` about the origin and moved by `at`.
FramedBox framed_rect(double x0, double y0, double x1, double y1, double rotation, Vec2 at) {
    FramedBox f;
    f.origin = at;
    f.rotation = rotation;
    // All four corners, so that a corner with a coordinate that is not finite drops out alone.
    for (Vec2 p : {Vec2(x0, y0), Vec2(x1, y0), Vec2(x1, y1), Vec2(x0, y1)}) f.local.add(p);
    return f;
}

std::array<Vec2, 4> local_corners(const Bounds2& b) {
    return {Vec2(b.min.x, b.min.y), Vec2(b.max.x, b.min.y), Vec2(b.max.x, b.max.y), Vec2(b.min.x, b.max.y)};
}

}  // namespace

Bounds2 FramedBox::placed() const {
    Bounds2 b;
    if (local.is_empty()) return b;
    const double c = std::cos(rotation), s = std::sin(rotation);
    for (Vec2 p : local_corners(local)) b.add(Vec2(origin.x + p.x * c - p.y * s, origin.y + p.x * s + p.y * c));
    return b;
}

Vec2 FramedBox::to_local(Vec2 p) const {
    const double c = std::cos(rotation), s = std::sin(rotation);
    const Vec2 r = p - origin;
    return Vec2(r.x * c + r.y * s, r.y * c - r.x * s);
}

std::vector<Vec2> FramedBox::outline() const {
    std::vector<Vec2> out;
    if (local.is_empty()) return out;
    const double c = std::cos(rotation), s = std::sin(rotation);
    for (Vec2 p : local_corners(local)) out.emplace_back(origin.x + p.x * c - p.y * s, origin.y + p.x * s + p.y * c);
    out.push_back(out.front());
    return out;
}

// The baseline of an aligned or fit text that has its second point: such a text is drawn from
// its first point to its second, whatever its characters measure.
static std::optional<Vec2> spanned_baseline(const Text& t) {
    if ((t.halign != HAlign::Aligned && t.halign != HAlign::Fit) || !t.alignPt) return std::nullopt;
    const Vec2 d = t.alignPt->xy() - t.insert.xy();
    const double len = std::hypot(d.x, d.y);
    if (!std::isfinite(len) || len <= 1e-9 * (1.0 + std::fabs(t.insert.x) + std::fabs(t.insert.y))) return std::nullopt;
    return d;
}

static FramedBox text_framed(const Text& t, std::size_t chars) {
    const double h = t.height;
    const double w = std::fmax(std::fabs(t.widthFactor), 0.01) * kCharWidth * h *
                     static_cast<double>(std::max<std::size_t>(chars, 1));
    if (const auto d = spanned_baseline(t)) {
        // Fit keeps the height; aligned scales it with the width it is stretched to.
        const double len = std::hypot(d->x, d->y);
        const double hh = t.halign == HAlign::Fit || !(w > 0.0) ? h : h * len / w;
        // Drawn backwards it still runs between its points; upside down it hangs below them.
        return framed_rect(0.0, t.upsideDown ? -hh : 0.0, len, t.upsideDown ? 0.0 : hh, std::atan2(d->y, d->x),
                           t.insert.xy());
    }
    Vec2 at = t.insert.xy();
    const bool at_insert = (t.halign == HAlign::Left && t.valign == VAlign::Baseline) || t.halign == HAlign::Aligned ||
                           t.halign == HAlign::Fit;
    if (!at_insert && t.alignPt) at = t.alignPt->xy();
    double x = 0.0;
    if (t.halign == HAlign::Center || t.halign == HAlign::Middle) x = -w / 2.0;
    if (t.halign == HAlign::Right) x = -w;
    double y = 0.0;
    if (t.halign == HAlign::Middle) {
        y = -h / 2.0;
    } else {
        switch (t.valign) {
        case VAlign::Baseline: y = 0.0; break;
        case VAlign::Bottom: y = h / 3.0; break;
        case VAlign::Middle: y = -h / 2.0; break;
        case VAlign::Top: y = -h; break;
        }
    }
    // A text drawn backwards or upside down is laid out as above and then turned over about its
    // point, so its box turns over with it.
    if (t.backwards) x = -(x + w);
    if (t.upsideDown) y = -(y + h);
    return framed_rect(x, y, x + w, y + h, t.rotation, at);
}

// The characters a piece of multiline contents shows, its format codes left out: a code's
// letter and its value up to ";" show nothing, a stack shows its longer part, and an escaped
// character, a \U+ or \M+ character and a percent code each show one.
static double shown_chars(std::string_view s) {
    double n = 0.0;
    std::size_t i = 0;
    while (i < s.size()) {
        const char c = s[i];
        if (c == '{' || c == '}') {
            ++i;
            continue;
        }
        if (c == '%' && i + 2 < s.size() && s[i + 1] == '%') {
            n += 1.0;
            i += 3;
            continue;
        }
        if (c != '\\' || i + 1 >= s.size()) {
            n += 1.0;
            utf8::next(s, i);
            continue;
        }
        const char code = s[i + 1];
        switch (code) {
        case 'L': case 'l': case 'O': case 'o': case 'K': case 'k': case 'N': case 'X': i += 2; break;
        case 'U': case 'M': {
            // \U+XXXX and \M+NXXXX: one character.
            std::size_t j = i + 2;
            if (j < s.size() && s[j] == '+') ++j;
            const std::size_t digits = code == 'U' ? 4 : 5;
            i = std::min(s.size(), j + digits);
            n += 1.0;
            break;
        }
        case 'A': case 'C': case 'c': case 'F': case 'f': case 'H': case 'h': case 'Q': case 'q':
        case 'T': case 't': case 'W': case 'w': case 'p': case 'S': {
            const std::size_t end = s.find(';', i + 2);
            const std::size_t stop = end == std::string_view::npos ? s.size() : end;
            if (code == 'S') {
                // The longer of the stack's two parts, whichever mark parts them.
                const std::string_view stack = s.substr(i + 2, stop - (i + 2));
                const std::size_t mark = stack.find_first_of("/#^");
                const std::string_view top = stack.substr(0, mark);
                const std::string_view bottom = mark == std::string_view::npos ? std::string_view() : stack.substr(mark + 1);
                n += std::max(shown_chars(top), shown_chars(bottom));
            }
            i = end == std::string_view::npos ? s.size() : end + 1;
            break;
        }
        default:
            // An escaped character ("\\", "\{", "\~" and the like) shows itself.
            n += 1.0;
            i += 2;
            break;
        }
    }
    return n;
}

// The lines a paragraph takes once wrapped at its blanks within `room` characters; a word
// longer than the room keeps a line of its own.
static std::size_t wrapped_lines(std::string_view paragraph, double room) {
    std::size_t lines = 1;
    double used = 0.0;
    bool words = false;
    std::size_t i = 0;
    while (i <= paragraph.size()) {
        std::size_t end = paragraph.find(' ', i);
        if (end == std::string_view::npos) end = paragraph.size();
        const double word = shown_chars(paragraph.substr(i, end - i));
        if (end == i) {
            // A blank after a blank starts no line.
            used += words ? 1.0 : 0.0;
        } else if (words && used + 1.0 + word > room) {
            ++lines;
            used = word;
        } else {
            used += (words ? 1.0 : 0.0) + word;
        }
        words = true;
        i = end + 1;
    }
    return lines;
}

Bounds2 text_box(const Text& t, std::size_t chars) { return text_framed(t, chars).placed(); }

static FramedBox mtext_framed(const MText& t) {
    const double h = t.height, width = t.width;
    // A reference width wraps the lines as the stroke font's characters would fill it.
    const double room = width > 0.0 && h > 0.0 ? width / (kCharWidth * h) : 0.0;
    const bool wraps = std::isfinite(room) && room > 0.0;
    std::size_t lines = 0, longest = 0;
    std::string_view rest = t.contents;
    for (;;) {
        const std::size_t at = rest.find("\\P");
        const std::string_view paragraph = rest.substr(0, at);
        longest = std::max(longest, utf8::count(paragraph));
        lines += wraps ? wrapped_lines(paragraph, room) : 1;
        if (at == std::string_view::npos) break;
        rest.remove_prefix(at + 2);
    }
    double f = width > 0.0 ? width : kMTextCharWidth * h * static_cast<double>(longest);
    // Lines stand their spacing factor apart, as they are drawn.
    const double spacing =
        std::isfinite(t.lineSpacing) && t.lineSpacing >= 0.25 && t.lineSpacing <= 4.0 ? t.lineSpacing : 1.0;
    double e = static_cast<double>(lines) * h * kLineSpacing * spacing;
    if (width > 0.0 && t.columns) {
        f = t.columns->total_width(width);
        const double m = t.columns->max_height();
        if (m > 0.0) e = m;
    }
    double x0 = 0.0, y1 = 0.0;
    switch (t.attach) {
    case 2: case 5: case 8: x0 = -f / 2.0; break;
    case 3: case 6: case 9: x0 = -f; break;
    default: break;
    }
    switch (t.attach) {
    case 4: case 5: case 6: y1 = e / 2.0; break;
    case 7: case 8: case 9: y1 = e; break;
    default: break;
    }
    return framed_rect(x0, y1 - e, x0 + f, y1, t.rotation, t.insert.xy());
}

Bounds2 mtext_box(const MText& t) { return mtext_framed(t).placed(); }

bool blank(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size()) {
        if (text[i] == '\\' && i + 1 < text.size() && text[i + 1] == '~') {
            i += 2;  // the non-breaking space code counts as a space
            continue;
        }
        if (!brivok_base::unicode::is_white_space(utf8::next(text, i))) return false;
    }
    return true;
}

// ---- Measuring kinds ----

// Named, not anonymous: Measurer::State, a class with linkage, holds a Ctx, which then needs
// linkage too (compiled in a batch, the file is no longer the main file and GCC warns). The free
// functions stay file-local.
// The frame of a text, multiline text or attribute definition as stored; none for a blank one.
static std::optional<FramedBox> kind_text_frame(const EntityKind& k) {
    using T = EntityKind::Type;
    if (const auto* t = k.get_if<T::Text>()) {
        if (blank(t->value)) return std::nullopt;
        return text_framed(*t, utf8::count(t->value));
    }
    if (const auto* m = k.get_if<T::MText>()) {
        if (blank(m->contents)) return std::nullopt;
        return mtext_framed(*m);
    }
    if (const auto* a = k.get_if<T::AttDef>()) return text_framed(a->text, utf8::count(a->tag));
    return std::nullopt;
}

namespace measuring {

// Every layer on and thawed: visibility then needs no layer lookup.
static bool every_layer_shown(const Drawing& d) {
    return std::none_of(d.layers.begin(), d.layers.end(), [](const tables::Layer& l) { return !l.on || l.frozen; });
}

static void prefetch_entity(const Entity* e) {
    const char* p = reinterpret_cast<const char*>(e);
    for (std::size_t at = 0; at < sizeof(Entity); at += 64) __builtin_prefetch(p + at);
}

// One measure: the drawing, the cache it fills, and what it reads once.
struct Ctx {
    Ctx(const Drawing& drawing, BlockCache& blocks) : d(drawing), cache(blocks) {}

    const Drawing& d;
    BlockCache& cache;
    std::optional<std::optional<double>> dimscale;  // the header's DIMSCALE, once read
    std::optional<bool> all_layers_shown;           // every layer on and thawed, once read
    std::optional<std::int64_t> attmode;            // the header's ATTMODE, once read
    std::vector<Prim> prims;                        // reused between primitive measures
    // The blocks references named last, each with the name as spelled in the reference: a
    // drawing's many references name a handful of blocks.
    struct Named {
        std::string name;
        const tables::Block* block = nullptr;  // held by the drawing
    };
    std::array<Named, 4> named;
    std::size_t named_next = 0;
    bool without_dimension_block = false;  // a dimension measured as if it named no block

    Bounds2 kind(const EntityKind& k, std::uint64_t depth);
    Bounds2 block_box(const tables::Block& b, std::uint64_t depth);
    Bounds2 insert(const Insert& ins, std::uint64_t depth);
    Bounds2 dimension(const Dimension& dim, std::uint64_t depth);
    Bounds2 primitives(const EntityKind& k);
    std::optional<double> header_dimscale();
    bool measured_in_block(const Entity& e);
    bool attribute_drawn(bool invisible);
    const tables::Block* referenced_block(const std::string& name);
};

static void unite(Bounds2& into, const Bounds2& b) { into = into.union_with(b); }

std::optional<double> Ctx::header_dimscale() {
    if (!dimscale) {
        const header::HVal* v = d.header.get("DIMSCALE");
        std::optional<double> s = v != nullptr ? v->as_f64() : std::nullopt;
        if (s && !std::isfinite(*s)) s.reset();
        dimscale = s;
    }
    return *dimscale;
}

// Attributes are measured as ATTMODE draws them: none, the visible ones, or all.
bool Ctx::attribute_drawn(bool invisible) {
    if (!attmode) attmode = d.header.i64("ATTMODE", 1);
    return attribute_shown(*attmode, invisible);
}

// The entities of a block that count for its box: no attribute definitions but the constant ones
// a reference shows, nothing invisible, and on layer "0", on a layer the table lacks, or on a
// layer that is on and thawed.
bool Ctx::measured_in_block(const Entity& e) {
    if (const Attrib* a = e.kind.get_if<EntityKind::Type::AttDef>();
        a && (!a->constant || !attribute_drawn(a->invisible))) {
        return false;
    }
    if (!e.common.visible) return false;
    if (e.common.layer == "0") return true;
    if (!all_layers_shown) all_layers_shown = every_layer_shown(d);
    if (*all_layers_shown) return true;
    const tables::Layer* l = d.layer(e.common.layer);
    return l == nullptr || (l->on && !l->frozen);
}

// The untransformed box of a block's contents, measured once per cache. A block met again while
// it is being measured contributes nothing there, which ends any cycle at its first turn.
Bounds2 Ctx::block_box(const tables::Block& b, std::uint64_t depth) {
    if (const Bounds2* k = cache.find(b.name)) return *k;
    if (!cache.enter(b.name)) return Bounds2();
    Bounds2 k;
    // The entities lie all over memory: they are asked for at once rather than each in turn.
    for (const store::ChunkPtr& chunk : b.entities.chunk_slices()) {
        const auto& list = chunk->entities;
        const std::size_t n = list.size();
        for (std::size_t i = 0; i < n && i < 16; ++i) prefetch_entity(list[i].get());
        for (std::size_t i = 0; i < n; ++i) {
            if (i + 16 < n) prefetch_entity(list[i + 16].get());
            const Entity& e = *list[i];
            if (!measured_in_block(e)) continue;
            // A constant definition shows its value through the reference, not its tag.
            if (const Attrib* a = e.kind.get_if<EntityKind::Type::AttDef>()) {
                if (!blank(a->text.value)) unite(k, text_box(a->text, utf8::count(a->text.value)));
            } else {
                unite(k, kind(e.kind, depth + 1));
            }
        }
    }
    cache.leave();
    cache.put(b.name, k);
    return k;
}

const tables::Block* Ctx::referenced_block(const std::string& name) {
    for (const Named& n : named) {
        if (n.block != nullptr && n.name == name) return n.block;
    }
    const tables::Block* block = d.block(name).get();
    if (block != nullptr) {
        named[named_next] = Named{name, block};
        named_next = (named_next + 1) % named.size();
    }
    return block;
}

Bounds2 Ctx::insert(const Insert& ins, std::uint64_t depth) {
    if (depth > kMaxDepth) {
        cache.note_cut();
        return Bounds2();
    }
    const auto block = referenced_block(ins.block);
    if (!block) return Bounds2();
    const brivok_geom::Mat3 t = ins.transform(block->base.xy());
    const Bounds2 k = block_box(*block, depth);
    Bounds2 b;
    if (!k.is_empty()) {
        for (Vec2 p : {k.min, Vec2(k.max.x, k.min.y), k.max, Vec2(k.min.x, k.max.y)}) b.add(t.apply(p));
    }
    if (ins.cols >= 2 || ins.rows >= 2) {
        const double cols = static_cast<double>(std::max<std::uint32_t>(ins.cols, 1)) - 1.0;
        const double rows = static_cast<double>(std::max<std::uint32_t>(ins.rows, 1)) - 1.0;
        const double c = std::cos(ins.rotation), s = std::sin(ins.rotation);
        // A turned array's outermost cells are its four corner cells, not only the last one.
        const Vec2 oc(cols * ins.colSpacing * c, cols * ins.colSpacing * s);
        const Vec2 orow(-rows * ins.rowSpacing * s, rows * ins.rowSpacing * c);
        if (!b.is_empty()) {
            const Bounds2 one = b;
            for (Vec2 o : {oc, orow, oc + orow}) unite(b, Bounds2::of(one.min + o, one.max + o));
        }
    }
    for (const Attrib& a : ins.attribs) {
        if (attribute_drawn(a.invisible)) unite(b, text_box(a.text, utf8::count(a.text.value)));
    }
    return b;
}

Bounds2 Ctx::dimension(const Dimension& dim, std::uint64_t depth) {
    using Tag = DimKind::Tag;
    Bounds2 b;
    auto add = [&](std::initializer_list<Vec3> points) {
        for (const Vec3& p : points) b.add(p.xy());
    };
    switch (dim.kind.tag) {
    case Tag::Linear: case Tag::Aligned: case Tag::ArcLength: add({dim.defpt, dim.p13, dim.p14}); break;
    case Tag::Angular: add({dim.defpt, dim.p13, dim.p14, dim.p15, dim.p16}); break;
    case Tag::Angular3P: add({dim.defpt, dim.p13, dim.p14, dim.p15}); break;
    case Tag::Diameter: case Tag::Radius: add({dim.defpt, dim.p15}); break;
    case Tag::Ordinate: add({dim.p13, dim.p14}); break;
    }
    if (dim.userTextPos) add({dim.textMid});

    // The size that pads the points: the text height at the dimension's scale.
    const std::optional<double> dimscale = header_dimscale();
    double s;
    if (const tables::DimStyle* style = d.dim_style(dim.style)) {
        if (dim.overrides.empty()) {
            s = style->textHeight * style->effective_scale(dimscale.value_or(1.0));
        } else {
            const tables::DimStyle with = style->with_overrides(dim.overrides);
            s = with.textHeight * with.effective_scale(dimscale.value_or(1.0));
        }
    } else {
        s = dimscale ? 0.18 * std::fmax(*dimscale, 1e-9) : 0.18;
    }
    if (!b.is_empty()) {
        const double pad = 2.5 * s;
        b = Bounds2::of({b.min.x - pad, b.min.y - pad}, {b.max.x + pad, b.max.y + pad});
    }

    // The drawn graphics, in drawing coordinates. Cached like any block, so that dimension
    // blocks holding dimensions of the same block cannot multiply the work.
    if (dim.block && without_dimension_block) {
        // Measured as a copy without it is.
    } else if (dim.block && depth <= kMaxDepth) {
        if (const auto block = d.block(*dim.block)) unite(b, block_box(*block, depth));
    } else if (dim.block) {
        cache.note_cut();
    }
    return b;
}

static Bounds2 prim_box(const Prim& p) {
    Bounds2 b;
    if (const auto* seg = p.as<Prim::Seg>()) {
        if (const auto* line = seg->seg.as_line()) {
            b.add(line->a);
            b.add(line->b);
        } else {
            b = seg->seg.as_arc()->arc.bounds();
        }
    } else if (const auto* c = p.as<Prim::Circle>()) {
        b.add(c->center - Vec2(c->radius, c->radius));
        b.add(c->center + Vec2(c->radius, c->radius));
    } else if (const auto* e = p.as<Prim::Ellipse>()) {
        b = e->ellipse.bounds();
    } else if (const auto* sp = p.as<Prim::Spline>()) {
        b = sp->spline.bounds();
    } else if (const auto* pt = p.as<Prim::Point>()) {
        b.add(pt->p);
    } else if (const auto* poly = p.as<Prim::Polygon>()) {
        for (Vec2 q : poly->points) b.add(q);
    }
    // Rays and construction lines have no box.
    return b;
}

Bounds2 Ctx::primitives(const EntityKind& k) {
    prims.clear();
    k.append_prims(prims);
    Bounds2 b;
    for (const Prim& p : prims) unite(b, prim_box(p));
    return b;
}

// A polyline with widths: its centre line, then the outer edges of every wide piece.
static Bounds2 lw_polyline(const LwPolyline& pl) {
    Bounds2 b = pl.polyline().bounds();
    const std::size_t n = pl.vertices.size();
    const std::size_t pieces = pl.closed ? n : (n > 0 ? n - 1 : 0);
    auto half = [](double w) { return w > 0.0 && std::isfinite(w) ? w / 2.0 : 0.0; };
    std::vector<Vec2> points;
    for (std::size_t i = 0; i < pieces; ++i) {
        const brivok_geom::PolyVertex& v = pl.vertices[i];
        const Vec2 p0 = v.p, p1 = pl.vertices[(i + 1) % n].p;
        double s, e;
        if (pl.const_width > 0.0) {
            s = e = half(pl.const_width);
        } else {
            s = half(v.start_width);
            e = half(v.end_width);
        }
        if (s == 0.0 && e == 0.0) continue;
        const auto arc = brivok_geom::curve::bulge_to_arc(p0, p1, v.bulge);
        if (!arc) {
            const double len = p0.dist(p1);
            if (!(len > 1e-9)) continue;
            const Vec2 nrm = Vec2(-(p1.y - p0.y), p1.x - p0.x) / len;
            b.add(p0 + nrm * s);
            b.add(p0 - nrm * s);
            b.add(p1 + nrm * e);
            b.add(p1 - nrm * e);
            continue;
        }
        const brivok_geom::curve::Arc& a = arc->arc;
        points.clear();
        a.tessellate((std::max(s, e) + a.radius) * 1e-4, points);
        const std::size_t m = points.size();
        const double last = static_cast<double>(std::max<std::size_t>(m, 2) - 1);
        for (std::size_t k = 0; k < m; ++k) {
            // The arc is stored counter-clockwise: for a negative bulge it starts at the piece's end.
            const double t = arc->ccw ? static_cast<double>(k) / last : 1.0 - static_cast<double>(k) / last;
            const double w = s + t * (e - s);
            const Vec2 r = points[k] - a.center;
            const double dist = r.len();
            const Vec2 u = dist > 1e-9 ? r / dist : Vec2();
            b.add(a.center + u * (a.radius + w));
            b.add(a.center + u * (a.radius - w));
        }
        // The edges reach farthest at the quarter turns the arc passes, which the tessellation
        // cuts across: a donut of outer diameter 2 measured 1.9997 tall.
        const double sweep = a.sweep();
        for (int quarter = 0; quarter < 4; ++quarter) {
            const double at = quarter * (brivok_geom::kPi / 2.0);
            if (!(sweep > 0.0) || !a.contains_angle(at)) continue;
            const double along = std::min(brivok_geom::norm_angle(at - a.start) / sweep, 1.0);
            const double w = s + (arc->ccw ? along : 1.0 - along) * (e - s);
            const Vec2 u = Vec2::from_angle(at);
            b.add(a.center + u * (a.radius + w));
            b.add(a.center + u * (a.radius - w));
        }
    }
    return b;
}

// Grows `b` by a box that surely holds the arc of the piece from p0 to p1 (|bulge| not zero), as
// grow_by_vertices tells it; false when unsure.
static bool grow_by_piece(Vec2 p0, Vec2 p1, double bulge, Bounds2& b) {
    // The chord lies between the larger of its sides and their sum.
    const double dx = std::fabs(p1.x - p0.x), dy = std::fabs(p1.y - p0.y);
    const double c_lo = std::max(dx, dy), c_hi = dx + dy;
    const double r = c_hi * (1.0 + bulge * bulge) / (4.0 * bulge);
    const double m = std::max({std::fabs(p0.x), std::fabs(p0.y), std::fabs(p1.x), std::fabs(p1.y)});
    if (!((m + r) * 1e-12 < c_lo)) return false;
    const double tol = 1e-9 * (m + r);
    if (bulge <= 1.0) {
        const double g = bulge * c_hi * 0.5 + tol;
        b.add(Vec2(std::min(p0.x, p1.x) - g, std::min(p0.y, p1.y) - g));
        b.add(Vec2(std::max(p0.x, p1.x) + g, std::max(p0.y, p1.y) + g));
    } else {
        const double g = 2.0 * r + tol;
        b.add(p0 - Vec2(g, g));
        b.add(p0 + Vec2(g, g));
    }
    return true;
}

// Grows `b` by a box that surely holds the pieces of a bulge polyline's vertices (each vertex
// and each piece's line or arc, as the polyline's bounds and segments make them), without
// following the arcs: an arc of half a circle or less lies within its sagitta (|bulge| x chord /
// 2) of its chord, a longer one within its diameter of its start. The rounding of the arcs'
// centres and angles stays far below the tolerance of 1e-9 x (coordinates + radius) added. False
// when unsure: a coordinate or bulge that is not finite, or an arc whose chord is not long against
// that rounding (its end angles might round round to a whole circle).
static bool grow_by_vertices(std::span<const brivok_geom::PolyVertex> vertices, bool closed, Bounds2& b) {
    for (const brivok_geom::PolyVertex& v : vertices) {
        if (!std::isfinite(v.p.x) || !std::isfinite(v.p.y) || !std::isfinite(v.bulge)) return false;
        b.add(v.p);
    }
    const std::size_t n = vertices.size();
    const std::size_t pieces = closed ? n : n - 1;
    for (std::size_t i = 0; i < pieces; ++i) {
        const double bulge = std::fabs(vertices[i].bulge);
        if (bulge == 0.0) continue;
        if (!grow_by_piece(vertices[i].p, vertices[(i + 1) % n].p, bulge, b)) return false;
    }
    return true;
}

static bool strictly_inside(const Bounds2& b, const Bounds2& held) {
    return b.min.x > held.min.x && b.min.y > held.min.y && b.max.x < held.max.x && b.max.y < held.max.y;
}

// Whether lw_polyline's box surely lies strictly inside `held`: no widths, and the vertices' bound.
static bool lw_polyline_inside(const LwPolyline& pl, const Bounds2& held) {
    if (pl.vertices.empty() || pl.has_width()) return false;
    Bounds2 b;
    return grow_by_vertices(pl.vertices, pl.closed, b) && strictly_inside(b, held);
}

// A polyline without widths measured as lw_polyline measures it, less the arcs of pieces that
// surely lie strictly inside the box of `held` and the vertices. Whoever keeps a box that holds
// `held` then gets the same box by uniting either. Following an arc costs its angles and their
// sines; a drawing's long polylines mostly bend well inside what is already measured.
static Bounds2 lw_polyline_beyond(const LwPolyline& pl, const Bounds2& held) {
    Bounds2 b;
    for (const brivok_geom::PolyVertex& v : pl.vertices) b.add(v.p);
    const std::size_t n = pl.vertices.size();
    if (n == 0) return b;
    const Bounds2 known = held.union_with(b);
    const std::size_t pieces = pl.closed ? n : n - 1;
    for (std::size_t i = 0; i < pieces; ++i) {
        const Vec2 p0 = pl.vertices[i].p;
        const Vec2 p1 = pl.vertices[(i + 1) % n].p;
        const double bulge = pl.vertices[i].bulge;
        // As the polyline's bounds take each piece.
        const bool straight = std::fabs(bulge) < 1e-12;
        const bool finite = std::isfinite(p0.x) && std::isfinite(p0.y) && std::isfinite(p1.x) && std::isfinite(p1.y);
        if (straight && finite) continue;
        if (p0.near(p1, 1e-9) && straight) continue;
        if (finite && std::isfinite(bulge)) {
            Bounds2 g;
            if (grow_by_piece(p0, p1, std::fabs(bulge), g) && strictly_inside(g, known)) continue;
        }
        if (auto arc = brivok_geom::curve::bulge_to_arc(p0, p1, bulge))
            b = b.union_with(brivok_geom::Segment(*arc).bounds());
        else
            b = b.union_with(brivok_geom::Segment(brivok_geom::Segment::Line{p0, p1}).bounds());
    }
    return b;
}

// Whether text_box's box of a single-line text surely lies strictly inside `held`, told without
// reading its characters: none has more characters than bytes, and every corner lies within the
// text's width and twice its height of where it is placed, whatever the rotation.
static bool text_inside(const Text& t, const Bounds2& held) {
    const double h = std::fabs(t.height);
    const double w = std::fmax(std::fabs(t.widthFactor), 0.01) * kCharWidth * h *
                     static_cast<double>(std::max<std::size_t>(t.value.size(), 1));
    const bool at_insert = (t.halign == HAlign::Left && t.valign == VAlign::Baseline) || t.halign == HAlign::Aligned ||
                           t.halign == HAlign::Fit;
    const Vec2 at = !at_insert && t.alignPt ? t.alignPt->xy() : t.insert.xy();
    double reach = w + 2.0 * h;
    if (const auto d = spanned_baseline(t)) {
        // An aligned text is tallest with one character.
        const double len = std::hypot(d->x, d->y);
        const double one = std::fmax(std::fabs(t.widthFactor), 0.01) * kCharWidth * h;
        reach = len + 2.0 * std::fmax(h, one > 0.0 ? h * len / one : h);
    }
    const double r = reach * (1.0 + 1e-9) + 1e-9 * (std::fabs(at.x) + std::fabs(at.y));
    return strictly_inside(Bounds2::of({at.x - r, at.y - r}, {at.x + r, at.y + r}), held);
}

// Whether mtext_box's box of a multiline text without columns surely lies strictly inside
// `held`, told without reading its characters: no line has more characters than the text has
// bytes, nor the text more lines than half its bytes and one (each wrapped line but the last
// ends in a blank), nor its lines more than four times their spacing apart.
static bool mtext_inside(const MText& t, const Bounds2& held) {
    if (t.columns) return false;
    const double h = std::fabs(t.height);
    const double bytes = static_cast<double>(t.contents.size());
    const double f = t.width > 0.0 ? t.width : kMTextCharWidth * h * bytes;
    const double e = (bytes / 2.0 + 1.0) * h * kLineSpacing * 4.0;
    const Vec2 at = t.insert.xy();
    const double r = (f + e) * (1.0 + 1e-9) + 1e-9 * (std::fabs(at.x) + std::fabs(at.y));
    return strictly_inside(Bounds2::of({at.x - r, at.y - r}, {at.x + r, at.y + r}), held);
}

// Whether a hatch's box, that of its loops' pieces, surely lies strictly inside `held`.
static bool hatch_inside(const Hatch& h, const Bounds2& held) {
    Bounds2 b;
    for (const HatchLoop& loop : h.loops) {
        if (loop.vertices.empty()) continue;
        if (!grow_by_vertices(loop.vertices, true, b)) return false;
    }
    return !b.is_empty() && strictly_inside(b, held);
}

// Whether the box of a kind measured at depth 0 surely adds nothing to `held`, told cheaply; the
// exact measure is then left out. Only kinds whose exact measure is costly are told.
static bool adds_nothing(const EntityKind& k, const Bounds2& held) {
    using T = EntityKind::Type;
    switch (k.type()) {
    case T::Spline: return k.get_if<T::Spline>()->bounds_inside(held);
    case T::LwPolyline: return lw_polyline_inside(*k.get_if<T::LwPolyline>(), held);
    case T::Hatch: return hatch_inside(*k.get_if<T::Hatch>(), held);
    default: return false;
    }
}

static Bounds2 image(const Image& im) {
    const Vec2 o = im.insert.xy(), u = im.u.xy() * im.size.x, v = im.v.xy() * im.size.y;
    return Bounds2::from_points({o, o + u, o + v, o + u + v});
}

static Bounds2 table(const Table& t) {
    if (t.is_broken()) return t.bounds();
    double w = 0.0, h = 0.0;
    for (double c : t.colWidths) w += c;
    for (double r : t.rowHeights) h += r;
    if (std::isnan(w)) w = 0.0;
    if (std::isnan(h)) h = 0.0;
    const double x = t.insert.x, y = t.insert.y;
    return Bounds2::of({std::fmin(x, x + w), std::fmin(y, y - h)}, {std::fmax(x, x + w), std::fmax(y, y - h)});
}

static double char_width(std::string_view text, double height) {
    return static_cast<double>(utf8::count(text)) * kCharWidth * height;
}

Bounds2 Ctx::kind(const EntityKind& k, std::uint64_t depth) {
    using T = EntityKind::Type;
    switch (k.type()) {
    case T::LwPolyline: return lw_polyline(*k.get_if<T::LwPolyline>());
    case T::Text:
    case T::MText:
    case T::AttDef: {
        const auto f = kind_text_frame(k);
        return f ? f->placed() : Bounds2();
    }
    case T::Insert: return insert(*k.get_if<T::Insert>(), depth);
    case T::Dimension: return dimension(*k.get_if<T::Dimension>(), depth);
    case T::MLeader: {
        const MLeader& m = *k.get_if<T::MLeader>();
        Bounds2 b;
        for (const auto& path : m.leaders) {
            for (const Vec3& p : path) b.add(p.xy());
        }
        b.add(m.landing.xy());
        b.add(m.landing_end());
        if (m.text) {
            b.add(m.text->insert.xy());
            if (!blank(m.text->contents)) unite(b, mtext_box(*m.text));
        }
        if (m.block) unite(b, insert(*m.block, depth));
        return b;
    }
    case T::Image: return image(*k.get_if<T::Image>());
    case T::Table: return table(*k.get_if<T::Table>());
    case T::Spline: return k.get_if<T::Spline>()->bounds();
    // The commonest kinds, measured as their primitives would be, without making them.
    case T::Line: {
        const Line& l = *k.get_if<T::Line>();
        Bounds2 b;
        b.add(l.a.xy());
        b.add(l.b.xy());
        return b;
    }
    case T::Circle: {
        const Circle& c = *k.get_if<T::Circle>();
        const Vec2 at = c.center.xy();
        const double r = std::fabs(c.radius);
        Bounds2 b;
        b.add(at - Vec2(r, r));
        b.add(at + Vec2(r, r));
        return b;
    }
    case T::Point: {
        Bounds2 b;
        b.add(k.get_if<T::Point>()->p.xy());
        return b;
    }
    case T::Tolerance: return k.get_if<T::Tolerance>()->layout(d, char_width).bounds;
    default: return primitives(k);
    }
}

static Bounds2 measure_entity(Ctx& ctx, const Entity& e, std::uint64_t depth) {
    if (depth == 0) {
        const anno::AnnoDraw how = ctx.d.anno_draw(e);
        if (how.kind == anno::AnnoDraw::Kind::Hidden) return Bounds2();
        if (how.kind == anno::AnnoDraw::Kind::Scaled) return ctx.kind(anno::anno_scaled(e, how.factor).kind, 0);
    }
    return ctx.kind(e.kind, depth);
}

}  // namespace measuring

Bounds2 bounds_in(const Drawing& drawing, const EntityKind& kind, std::uint64_t depth, BlockCache& cache) {
    measuring::Ctx ctx{drawing, cache};
    return ctx.kind(kind, depth);
}

Bounds2 entity_bounds(const Drawing& drawing, const Entity& e, std::uint64_t depth) {
    BlockCache cache;
    measuring::Ctx ctx{drawing, cache};
    return measuring::measure_entity(ctx, e, depth);
}

std::optional<FramedBox> text_frame(const Drawing& drawing, const Entity& e) {
    const auto t = e.kind.type();
    if (t != EntityKind::Type::Text && t != EntityKind::Type::MText && t != EntityKind::Type::AttDef) return std::nullopt;
    // As measure_entity takes it at the top level.
    const anno::AnnoDraw how = drawing.anno_draw(e);
    if (how.kind == anno::AnnoDraw::Kind::Hidden) return std::nullopt;
    if (how.kind == anno::AnnoDraw::Kind::Scaled) return kind_text_frame(anno::anno_scaled(e, how.factor).kind);
    return kind_text_frame(e.kind);
}

std::vector<FramedBox> shown_text_frames(const Drawing& drawing, const Entity& e) {
    std::vector<FramedBox> out;
    if (e.kind.get_if<EntityKind::Type::Insert>() == nullptr) return out;
    const std::int64_t attmode = drawing.header.i64("ATTMODE", 1);
    const anno::AnnoDraw how = drawing.anno_draw(e);
    if (how.kind == anno::AnnoDraw::Kind::Hidden) return out;
    std::optional<Entity> scaled;
    if (how.kind == anno::AnnoDraw::Kind::Scaled) scaled = anno::anno_scaled(e, how.factor);
    const auto* ins = (scaled ? *scaled : e).kind.get_if<EntityKind::Type::Insert>();
    if (ins == nullptr) return out;
    // Layer "0" of what the block holds is the reference's own, which is on show.
    const auto layer_shown = [&](std::string_view name) {
        if (tables::same_name(name, "0")) return true;
        const tables::Layer* l = drawing.layer(name);
        return l == nullptr || (l->on && !l->frozen);
    };
    const auto block = drawing.block(ins->block);
    // The block's definitions once, so that matching tags costs nothing per block entity.
    std::vector<const Entity*> defs;
    if (block) {
        for (const auto& inner : block->entities)
            if (inner->kind.type() == EntityKind::Type::AttDef) defs.push_back(inner.get());
    }
    for (const Attrib& a : ins->attribs) {
        if (!attribute_shown(attmode, a.invisible) || blank(a.text.value)) continue;
        std::string_view layer = "0";  // without a definition, ByBlock
        if (a.props.layer) {
            layer = *a.props.layer;
        } else {
            const auto def = std::find_if(defs.begin(), defs.end(), [&](const Entity* d) {
                return tables::same_name(d->kind.get_if<EntityKind::Type::AttDef>()->tag, a.tag);
            });
            if (def != defs.end()) layer = (*def)->common.layer;
        }
        if (layer_shown(layer)) out.push_back(text_framed(a.text, utf8::count(a.text.value)));
    }
    // The labels of its block (texts and constant attributes), where its first copy draws them.
    if (!block) return out;
    const brivok_geom::Mat3 m = ins->transform({block->base.x, block->base.y});
    for (const auto& inner : block->entities) {
        const auto t = inner->kind.type();
        const auto* def = inner->kind.get_if<EntityKind::Type::AttDef>();
        const bool label = t == EntityKind::Type::Text || t == EntityKind::Type::MText ||
                           (def != nullptr && def->constant && attribute_shown(attmode, def->invisible));
        if (!label || !inner->common.visible || !layer_shown(inner->common.layer)) continue;
        EntityKind kind = def != nullptr ? EntityKind::of<EntityKind::Type::Text>(def->text) : inner->kind;
        kind.transform(m, TextMirror::Mirrored);
        if (auto f = kind_text_frame(kind)) out.push_back(*f);
    }
    return out;
}

// None of the kinds told is drawn otherwise at an annotation scale but a hatch, whose boundary
// stays as it is at every scale (only its pattern scales), or whose box is empty when hidden.
bool surely_inside(const Entity& e, const Bounds2& held) { return measuring::adds_nothing(e.kind, held); }

Bounds2 entity_bounds_in(const Drawing& drawing, const Entity& e, BlockCache& cache, std::int64_t attmode) {
    measuring::Ctx ctx{drawing, cache};
    ctx.attmode = attmode;
    return measuring::measure_entity(ctx, e, 0);
}

// ---- Measurer ----

struct Measurer::State {
    BlockCache cache;
    measuring::Ctx ctx;
    explicit State(const Drawing& d) : ctx{d, cache} {}
};

Measurer::Measurer(const Drawing& drawing) : state_(std::make_unique<State>(drawing)) {}
Measurer::~Measurer() = default;

Bounds2 Measurer::entity_bounds(const Entity& e) { return measuring::measure_entity(state_->ctx, e, 0); }

Bounds2 Measurer::entity_bounds_without_block(const Entity& e) {
    // Only the dimension itself: its block is the one measure that would reach others.
    measuring::Ctx& ctx = state_->ctx;
    ctx.without_dimension_block = e.kind.type() == EntityKind::Type::Dimension;
    const Bounds2 b = measuring::measure_entity(ctx, e, 0);
    ctx.without_dimension_block = false;
    return b;
}

bool Measurer::cut() const { return state_->cache.cut(); }

namespace {

// Below this many entities a store is measured on the calling thread alone.
constexpr std::uint64_t kParallelFrom = 20000;
// From this many references to blocks on, they are measured side by side first.
constexpr std::size_t kParallelDeferred = 8192;
// Parts for each thread when measuring side by side: entities differ much in cost, so each
// thread takes the next part left as it gets free.
constexpr std::size_t kPartsPerThread = 8;

bool refers_to_blocks(EntityKind::Type t) {
    return t == EntityKind::Type::Insert || t == EntityKind::Type::Dimension || t == EntityKind::Type::MLeader;
}

Bounds2 unite_real(Bounds2 out, const Bounds2& b) {
    return b.min.x <= b.max.x && b.min.y <= b.max.y ? out.union_with(b) : out;
}

// One part of the chunks: the box of its visible entities that refer to no block, its counts by
// kind, and the entities it left for the measurer of block references.
struct Part {
    std::size_t first = 0, last = 0;  // chunk positions, last exclusive
    Bounds2 box;
    std::array<std::uint64_t, EntityKind::kCount> counts{};
    std::vector<const Entity*> deferred;
};

// What one thread keeps over the parts it takes: its measurer, and the box of every entity it
// has measured, against which an entity that surely adds nothing is left out.
struct Worker {
    explicit Worker(const Drawing& d) : m(d), layers_show_all(measuring::every_layer_shown(d)) {}
    Measurer m;
    bool layers_show_all;  // then visibility needs no layer lookup
    Bounds2 held;
};

void measure_part(const Drawing& d, std::span<const store::ChunkPtr> chunks, Part& part, Worker& w) {
    for (std::size_t c = part.first; c < part.last; ++c) {
        const auto& list = chunks[c]->entities;
        const std::size_t n = list.size();
        for (std::size_t i = 0; i < n && i < 8; ++i) measuring::prefetch_entity(list[i].get());
        for (std::size_t i = 0; i < n; ++i) {
            // The entities lie all over memory: they are asked for ahead.
            if (i + 8 < n) measuring::prefetch_entity(list[i + 8].get());
            const store::EntityPtr& e = list[i];
            ++part.counts[static_cast<std::size_t>(e->kind.type())];
            const bool visible = w.layers_show_all ? e->common.visible && !d.hidden_objects.contains(e->handle) : d.is_visible(*e);
            if (!visible) continue;
            if (refers_to_blocks(e->kind.type())) {
                part.deferred.push_back(e.get());
                continue;
            }
            // The box held is a union of boxes that all go into the result: an entity strictly
            // inside it adds nothing, and its exact box, costly to find, is left unmeasured; so is
            // a polyline's arc strictly inside it. (Of the kinds adds_nothing tells only a hatch
            // may be annotative, and its box is the same at every scale or none; a text or a
            // polyline with annotation scales is measured as the measurer measures it.)
            const bool plain = e->common.annoScales.empty();
            Bounds2 b;
            const LwPolyline* pl = e->kind.get_if<EntityKind::Type::LwPolyline>();
            const Text* text = e->kind.get_if<EntityKind::Type::Text>();
            const MText* mtext = e->kind.get_if<EntityKind::Type::MText>();
            if (pl != nullptr && plain && !pl->has_width()) {
                b = measuring::lw_polyline_beyond(*pl, w.held);
            } else if (text != nullptr && plain && measuring::text_inside(*text, w.held)) {
                continue;
            } else if (mtext != nullptr && plain && measuring::mtext_inside(*mtext, w.held)) {
                continue;
            } else {
                if (measuring::adds_nothing(e->kind, w.held)) continue;
                b = w.m.entity_bounds(*e);
            }
            part.box = unite_real(part.box, b);
            w.held = unite_real(w.held, b);
        }
    }
}

// Many references to blocks (a drawing's dimensions, each with a block of its own) measured in
// parts side by side, each thread with a measurer of its own. A block's box is then the same
// whichever measurer finds it, and the boxes unite alike in any order, unless some measure was cut
// short (a block met inside itself, a reference too deep), where the first measure of a block
// decides what later ones reuse: none then, and they are measured by one measurer in store order.
// Gives the box of all of them and that of those that are no dimension.
std::optional<std::pair<Bounds2, Bounds2>> deferred_side_by_side(const Drawing& d, const std::vector<Part>& measured) {
    std::vector<const Entity*> all;
    std::size_t n = 0;
    for (const Part& part : measured) n += part.deferred.size();
    const std::size_t threads = brivok_base::hardware_threads();
    if (n < kParallelDeferred || threads < 2) return std::nullopt;
    all.reserve(n);
    for (const Part& part : measured) all.insert(all.end(), part.deferred.begin(), part.deferred.end());
    const std::size_t parts = std::min<std::size_t>(threads * kPartsPerThread, n / (kParallelDeferred / 64));
    std::vector<Bounds2> boxes(parts), rest(parts);
    std::atomic<bool> cut{false};
    std::atomic<std::size_t> next{0};
    brivok_base::parallel_tasks(std::min(threads, parts), [&](std::size_t) {
        Measurer m(d);
        for (std::size_t k; (k = next.fetch_add(1, std::memory_order_relaxed)) < parts;) {
            const std::size_t to = n * (k + 1) / parts;
            for (std::size_t i = n * k / parts; i < to; ++i) {
                // The entities lie all over memory: they are asked for ahead.
                if (i + 8 < n) measuring::prefetch_entity(all[i + 8]);
                const Bounds2 b = m.entity_bounds(*all[i]);
                boxes[k] = unite_real(boxes[k], b);
                if (all[i]->kind.type() != EntityKind::Type::Dimension) rest[k] = unite_real(rest[k], b);
            }
        }
        if (m.cut()) cut = true;
    });
    if (cut) return std::nullopt;
    std::pair<Bounds2, Bounds2> out;
    for (std::size_t k = 0; k < parts; ++k) {
        out.first = unite_real(out.first, boxes[k]);
        out.second = unite_real(out.second, rest[k]);
    }
    return out;
}

}  // namespace

// A large store is measured by several threads over parts of its chunks; the references to
// blocks (whose boxes a measurer keeps) are measured afterwards, side by side where that gives the
// same box, else by one measurer in store order, so the result is the same however the store is
// split. The parts' boxes unite in store order: the sign of a zero bound may follow the order.
Bounds2 store_extents(const Drawing& drawing, const store::EntityStore& store, std::span<std::uint64_t> counts,
                      std::optional<Bounds2>* but_dimensions) {
    const std::span<const store::ChunkPtr> chunks = store.chunk_slices();
    const std::size_t threads =
        store.len() < kParallelFrom ? 1 : std::max<std::size_t>(1, std::min<std::size_t>(brivok_base::hardware_threads(), chunks.size()));
    const std::size_t count = threads == 1 ? 1 : std::min(chunks.size(), threads * kPartsPerThread);
    std::vector<Part> parts(count);
    for (std::size_t i = 0; i < count; ++i) {
        parts[i].first = chunks.size() * i / count;
        parts[i].last = chunks.size() * (i + 1) / count;
    }
    std::atomic<std::size_t> next{0};
    brivok_base::parallel_tasks(threads, [&](std::size_t) {
        Worker w(drawing);
        for (std::size_t k; (k = next.fetch_add(1, std::memory_order_relaxed)) < count;) measure_part(drawing, chunks, parts[k], w);
    });
    Bounds2 out;
    for (const Part& part : parts) {
        out = unite_real(out, part.box);
        for (std::size_t t = 0; t < counts.size() && t < part.counts.size(); ++t) counts[t] += part.counts[t];
    }
    if (std::optional<std::pair<Bounds2, Bounds2>> refs = deferred_side_by_side(drawing, parts)) {
        if (but_dimensions != nullptr) *but_dimensions = unite_real(out, refs->second);
        return unite_real(out, refs->first);
    }
    Bounds2 rest = out;
    Measurer blocks(drawing);
    for (const Part& part : parts) {
        // Asking for the next entities early keeps this one thread from waiting on each in turn.
        constexpr std::size_t kAhead = 8;
        const std::size_t n = part.deferred.size();
        for (std::size_t i = 0; i < n; ++i) {
            if (i + kAhead < n) measuring::prefetch_entity(part.deferred[i + kAhead]);
            const Bounds2 b = blocks.entity_bounds(*part.deferred[i]);
            out = unite_real(out, b);
            if (part.deferred[i]->kind.type() != EntityKind::Type::Dimension) rest = unite_real(rest, b);
        }
    }
    if (but_dimensions != nullptr) {
        if (blocks.cut()) but_dimensions->reset();
        else *but_dimensions = rest;
    }
    return out;
}

namespace {

// The block a reference or dimension draws, if any.
const std::string* referenced(const EntityKind& k) {
    using T = EntityKind::Type;
    if (const auto* ins = k.get_if<T::Insert>()) return &ins->block;
    if (const auto* dim = k.get_if<T::Dimension>()) return dim->block ? &*dim->block : nullptr;
    return nullptr;
}

// The levels of references in a block and below it (0 for a block without references), each
// block counted once; a block met again while it is counted adds nothing, as when measured.
std::uint64_t block_levels(const Drawing& d, const std::string& name,
                           std::unordered_map<std::string, std::uint64_t>& levels) {
    if (auto it = levels.find(name); it != levels.end()) return it->second;
    const auto block = d.block(name);
    levels[name] = 0;  // while counted
    if (!block) return 0;
    std::uint64_t most = 0;
    for (const auto& e : block->entities) {
        if (e->kind.type() == EntityKind::Type::AttDef || !e->common.visible) continue;
        if (const std::string* child = referenced(e->kind)) most = std::max(most, 1 + block_levels(d, *child, levels));
        if (most > kMaxDepth + 1) break;
    }
    levels[name] = most;
    return most;
}

// Whether a block's entities hold a reference that block_levels counts. A block without is 0
// levels deep whenever it is counted, and counting it changes no other block's count: it need not
// be counted.
bool holds_references(const store::EntityStore& entities) {
    return std::any_of(entities.begin(), entities.end(), [](const auto& e) {
        return e->kind.type() != EntityKind::Type::AttDef && e->common.visible && referenced(e->kind) != nullptr;
    });
}
bool holds_references(const Drawing& d, const std::string& name) {
    const auto block = d.block(name);
    return block && holds_references(block->entities);
}

}  // namespace

bool nests_past_limit(const Drawing& drawing, const store::EntityStore& store) {
    // Where no block holds a reference, nothing the store names nests at all: told from the
    // blocks alone when they hold fewer entities than the store, which is then not looked at.
    // The blocks looked through side by side: a drawing may hold a block for each of its many
    // dimensions, their entities all over memory.
    std::uint64_t in_blocks = 0;
    std::vector<const store::EntityStore*> lists;
    lists.reserve(drawing.blocks.size());
    for (const auto& [name, block] : drawing.blocks) {
        in_blocks += block->entities.len();
        lists.push_back(&block->entities);
    }
    if (in_blocks < store.len()) {
        std::atomic<bool> some{false};
        brivok_base::parallel_runs(lists.size(), 256, [&](std::size_t from, std::size_t to) {
            for (std::size_t i = from; i < to && !some.load(std::memory_order_relaxed); ++i)
                if (holds_references(*lists[i])) some.store(true, std::memory_order_relaxed);
        });
        if (!some.load()) return false;
    }
    // The blocks the store refers to that hold references themselves, each once, in the order the
    // store first names them: the levels depend on that order where blocks refer to each other in
    // a ring. The naming is found in parts side by side; the levels are counted on one thread,
    // once per block.
    const std::span<const store::ChunkPtr> chunks = store.chunk_slices();
    const std::size_t count = store.len() < kParallelFrom ? 1 : std::min(chunks.size(), brivok_base::hardware_threads() * kPartsPerThread);
    std::vector<std::vector<const std::string*>> named(count);
    auto name_part = [&](std::size_t k) {
        std::unordered_set<std::string_view> seen;
        const std::string* last = nullptr;
        for (std::size_t c = chunks.size() * k / count; c < chunks.size() * (k + 1) / count; ++c) {
            for (const store::EntityPtr& e : chunks[c]->entities) {
                const std::string* child = referenced(e->kind);
                if (child == nullptr || (last != nullptr && *last == *child)) continue;
                last = child;
                if (seen.insert(*child).second && holds_references(drawing, *child)) named[k].push_back(child);
            }
        }
    };
    if (count == 1) name_part(0);
    else brivok_base::parallel_each(count, name_part);
    std::unordered_map<std::string, std::uint64_t> levels;
    for (const std::vector<const std::string*>& part : named) {
        // A reference of the store lies at depth 0; one at depth kMaxDepth + 1 measures nothing.
        for (const std::string* child : part)
            if (block_levels(drawing, *child, levels) > kMaxDepth) return true;
    }
    return false;
}

}  // namespace brivok_doc::extents

namespace brivok_doc {

brivok_geom::Bounds2 Drawing::extents(const Space& s) const {
    const store::EntityStore* store = space(s);
    if (store == nullptr) return {};
    return extents::store_extents(*this, *store);
}

}  // namespace brivok_doc
