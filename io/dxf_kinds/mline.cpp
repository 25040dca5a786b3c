// MLINE: its vertices, each with its direction, miter and per element a list of parameters
// (the cuts along the element), hold nothing a flat code-to-field table could: this file maps
// the groups after the subclass marker both ways (a group read is the last of its code, from the
// marker on), and writes the record with the handle of its style from the write's plan.
#include <algorithm>
#include <cmath>

#include "base/utf8.hpp"
#include "dxf/group_code.hpp"
#include "io/dxf_ext/mline.hpp"
#include "io/dxf_ext/text_util.hpp"
#include "io/dxf_kinds/kinds.hpp"
#include "io/dxf_write/entity.hpp"

namespace brivok_io::dxf_mline {

namespace gc = brivok_dxf::gc;

namespace ml = brivok_doc::entity::mline;
using brivok_geom::Vec2;
using brivok_geom::Vec3;

namespace {

using dxf_ext::fin;

// Collects groups in the order they are added. A point takes three codes ten apart: p(11, ...)
// gives 11, 21 and 31. Reals pass through fin, integers do not.
struct Out {
    TagList t;
    void i(std::int32_t c, std::int64_t v) { t.push_back(Tag::integer(c, v)); }
    void f(std::int32_t c, double v) { t.push_back(Tag::real(c, fin(v))); }
    void p(std::int32_t c, double x, double y, double z) {
        f(c, x);
        f(c + 10, y);
        f(c + 20, z);
    }
};

double len(Vec2 v) { return std::hypot(v.x, v.y); }

// A vertex as the record gives it. Each group 74 opens one list, so a list's index is its
// element's index; its first value is the distance along the miter, the rest place the cuts.
struct RawVertex {
    Vec3 p, dir, miter;
    std::vector<std::vector<double>> lists;
};

}  // namespace

// The parts of [0, L] that the element's cuts leave drawn, in order. With L = 10, cuts (2, 3) and
// (8, 1e12) leave (0, 2) and (3, 8). Empty when the cuts cover the whole length, or when L is 0.
std::vector<std::pair<double, double>> on_pieces(std::span<const ml::MLineCut> cuts, std::size_t element, double L) {
    std::vector<std::pair<double, double>> iv;
    for (const ml::MLineCut& c : cuts) {
        if (c.element != element || !std::isfinite(c.start) || !std::isfinite(c.end)) continue;
        // A cut may have its ends in either order and may run past the segment; what lies outside
        // [0, L] is clipped, and a cut with nothing left is dropped.
        const double lo = std::max(std::min(c.start, c.end), 0.0);
        const double hi = std::min(std::max(c.start, c.end), L);
        if (lo < hi) iv.emplace_back(lo, hi);
    }
    std::stable_sort(iv.begin(), iv.end(), [](const auto& a, const auto& b) {
        return std::strong_order(a.first, b.first) < 0;
    });
    std::vector<std::pair<double, double>> out;
    double x = 0.0;
    for (const auto& [lo, hi] : iv) {
        if (lo > x + 1e-12) out.emplace_back(x, lo);
        // The max matters for overlapping cuts: after (1, 8), a cut (2, 3) must not bring x back
        // to 3.
        x = std::max(x, hi);
    }
    if (L > x + 1e-12) out.emplace_back(x, L);
    return out;
}

// The inverse of the list entity_tags writes: v[0] is no cut position, v[1] is where the line
// starts, and later values, measured from that start, switch it off and on in turn. {0.5, 0, 2, 3,
// 8} gives the cuts (2, 3) and (8, 1e12).
std::vector<std::pair<double, double>> gaps(std::span<const double> v) {
    std::vector<std::pair<double, double>> out;
    if (v.size() < 2) return out;
    const double a = v[1];
    if (a > 1e-12) out.emplace_back(0.0, a);
    std::size_t i = 2;
    for (; i + 1 < v.size(); i += 2) out.emplace_back(v[i] + a, v[i + 1] + a);
    // An unpaired last value switches the line off for good. The segment's length is not known
    // here, so the cut gets a far end, which on_pieces clips to L.
    if (i < v.size()) out.emplace_back(v[i] + a, 1e12);
    // Written as a negation so that a pair with a NaN goes too, along with empty and reversed
    // ones.
    std::erase_if(out, [](const auto& c) { return !(c.second > c.first); });
    return out;
}

TagList entity_tags(const MLine& m, std::string_view style_handle) {
    Out o;
    const std::size_t n = m.vertices.size();
    o.t.push_back(Tag::text(2, brivok_base::utf8::first_chars(m.style, 32)));
    o.t.push_back(Tag::text(340, style_handle));
    o.f(40, m.scale);
    o.i(70, m.justification == ml::MLineJust::Top ? 0 : m.justification == ml::MLineJust::Zero ? 1 : 2);
    o.i(71, (n > 0 ? 1 : 0) | (m.closed ? 2 : 0) | (m.noStartCaps ? 4 : 0) | (m.noEndCaps ? 8 : 0));
    o.i(72, static_cast<std::int64_t>(n));
    o.i(73, static_cast<std::int64_t>(m.def.elements.size()));
    if (n > 0) o.p(10, m.vertices[0].p.x, m.vertices[0].p.y, m.vertices[0].p.z);
    else o.p(10, 0.0, 0.0, 0.0);
    o.p(210, 0.0, 0.0, 1.0);

    const std::vector<Vec2> dirs = m.directions();
    const std::vector<Vec2> miters = m.miters();
    const std::vector<double> offsets = m.offsets();
    // The number of segments: four vertices make three when open, four when closed.
    const std::size_t K = n < 2 ? 0 : m.closed ? n : n - 1;
    for (std::size_t i = 0; i < n; ++i) {
        const ml::MLineVertex& vx = m.vertices[i];
        o.p(11, vx.p.x, vx.p.y, vx.p.z);
        // Past the last direction, as at the end of an open path, that last one is repeated.
        const Vec2 d = dirs.empty() ? Vec2{1.0, 0.0} : dirs[std::min(i, dirs.size() - 1)];
        o.p(12, d.x, d.y, 0.0);
        const Vec2 mi = i < miters.size() ? miters[i] : Vec2{};
        // The miter is written as a unit vector, so its length goes into each element's first
        // parameter instead: length 1.25 and offset 2 give 2.5.
        const double ml_len = len(mi);
        if (ml_len > 1e-9) o.p(13, mi.x / ml_len, mi.y / ml_len, 0.0);
        else o.p(13, 0.0, 0.0, 0.0);
        for (std::size_t e = 0; e < offsets.size(); ++e) {
            const double U = offsets[e];
            std::vector<double> params{U * ml_len};
            if (i < K) {
                const std::size_t j = (i + 1) % n;
                const Vec2 mj = j < miters.size() ? miters[j] : Vec2{};
                // Cuts are measured along the element's own line, which runs between the miter
                // points of the two vertices; its length differs from the segment's where the
                // miters lean.
                const Vec2 a{vx.p.x + mi.x * U, vx.p.y + mi.y * U};
                const Vec2 b{m.vertices[j].p.x + mj.x * U, m.vertices[j].p.y + mj.y * U};
                const double L = std::hypot(b.x - a.x, b.y - a.y);
                const auto pieces = on_pieces(vx.cuts, e, L);
                if (pieces.empty()) {
                    // Nothing drawn: the line starts at its own end, which gaps reads back as the
                    // cut (0, L).
                    params.push_back(L);
                } else {
                    const double s = pieces[0].first;
                    params.push_back(s);
                    // A piece that reaches the end gets no closing value, so an uncut element is
                    // just its miter distance and 0.
                    const bool last_full = std::abs(pieces.back().second - L) <= 1e-9;
                    for (std::size_t k = 0; k < pieces.size(); ++k) {
                        if (k > 0) params.push_back(pieces[k].first - s);
                        if (!(k + 1 == pieces.size() && last_full)) params.push_back(pieces[k].second - s);
                    }
                }
            } else {
                // The last vertex of an open path starts no segment, but still has a list per
                // element.
                params.push_back(0.0);
            }
            o.i(74, static_cast<std::int64_t>(params.size()));
            for (double v : params) o.f(41, v);
            o.i(75, 0);
        }
    }
    return std::move(o.t);
}

MLine read_entity(Tags tags) {
    // Without the marker the record is read from its first group.
    std::size_t start = 0;
    for (std::size_t i = 0; i < tags.size(); ++i) {
        if (tags[i].code == gc::kSubclass && tags[i].value.text() == "AcDbMline") {
            start = i;
            break;
        }
    }
    std::string name;
    double scale = 1.0;
    ml::MLineJust just = ml::MLineJust::Top;
    std::int64_t flags = 0;
    std::vector<RawVertex> vs;
    bool open = false;
    for (std::size_t i = start; i < tags.size(); ++i) {
        const Tag& t = tags[i];
        const double f = t.f64();
        // Taken afresh for each group, since adding a vertex may move the others. Null before the
        // first group 11, when vertex groups are ignored.
        RawVertex* v = vs.empty() ? nullptr : &vs.back();
        switch (t.code) {
        case 2: name = t.str(); break;
        case 11:
            // A break would leave the switch only; moving i to the end stops the loop, so groups
            // after the limit are not read.
            if (vs.size() >= kMaxVertices) i = tags.size();
            else {
                vs.emplace_back();
                vs.back().p.x = f;
                // While open is true the current vertex has a list. A new vertex has none yet, and
                // lists.back() must not be reached before its first group 74.
                open = false;
            }
            break;
        case 21: if (v) v->p.y = f; break;
        case 31: if (v) v->p.z = f; break;
        case 12: if (v) v->dir.x = f; break;
        case 22: if (v) v->dir.y = f; break;
        case 32: if (v) v->dir.z = f; break;
        case 13: if (v) v->miter.x = f; break;
        case 23: if (v) v->miter.y = f; break;
        case 33: if (v) v->miter.z = f; break;
        case 40: scale = f; break;
        case 70: {
            const std::int64_t j = t.i64();
            just = j == 1 ? ml::MLineJust::Zero : j == 2 ? ml::MLineJust::Bottom : ml::MLineJust::Top;
            break;
        }
        case 71: flags = t.i64(); break;
        case 74:
            if (v && v->lists.size() < kMaxElements) {
                v->lists.emplace_back();
                open = true;
            } else {
                // The values of a list over the limit must not run on into the last one kept.
                open = false;
            }
            break;
        case 41:
            if (open && v && v->lists.back().size() < kMaxParams) v->lists.back().push_back(f);
            break;
        default: break;
        }
    }

    const std::size_t t_count = vs.empty() || vs[0].lists.empty() ? 1 : std::min(vs[0].lists.size(), kMaxElements);
    // The first segment's direction: from group 12, else towards the second vertex, else along X
    // for a lone vertex.
    Vec2 dir{};
    if (!vs.empty()) {
        const Vec2 d0{vs[0].dir.x, vs[0].dir.y};
        if (len(d0) > 1e-9) dir = {d0.x / len(d0), d0.y / len(d0)};
    }
    if (dir.x == 0.0 && dir.y == 0.0) {
        if (vs.size() < 2) dir = {1.0, 0.0};
        else {
            const Vec2 d{vs[1].p.x - vs[0].p.x, vs[1].p.y - vs[0].p.y};
            if (len(d) > 1e-9) dir = {d.x / len(d), d.y / len(d)};
        }
    }
    Vec2 u{};
    if (!vs.empty()) {
        const Vec2 m0{vs[0].miter.x, vs[0].miter.y};
        if (len(m0) > 1e-9) u = {m0.x / len(m0), m0.y / len(m0)};
    }
    // With no usable miter, the left-hand normal of the direction.
    if (u.x == 0.0 && u.y == 0.0) u = {-dir.y, dir.x};
    // The sine of the angle from direction to miter turns a distance along the miter into an
    // offset across the line. Direction (1, 0) and miter (0.6, 0.8) give 0.8, so a first value of
    // 2.5 at scale 2 is an offset of 1.
    const double s = dir.x * u.y - dir.y * u.x;
    const double divisor = std::abs(scale) > 1e-12 ? scale : 1.0;

    MLine m;
    m.style = name.empty() ? std::string("STANDARD") : name;
    m.def = MLineStyle{};
    m.def.name = m.style;
    // Cleared so that the elements are just those counted from the first vertex's lists, with
    // offsets worked out from the record.
    m.def.elements.clear();
    for (std::size_t i = 0; i < t_count; ++i) {
        double first = 0.0;
        if (!vs.empty() && i < vs[0].lists.size() && !vs[0].lists[i].empty()) first = vs[0].lists[i][0];
        ml::MLineElement el;
        el.offset = fin(first * s / divisor);
        m.def.elements.push_back(el);
    }
    for (RawVertex& rv : vs) {
        ml::MLineVertex out;
        out.p = rv.p;
        // The limit on cuts is for the vertex as a whole, over its elements together, hence the
        // test in both loops.
        for (std::size_t j = 0; j < rv.lists.size() && out.cuts.size() < kMaxCuts; ++j) {
            for (const auto& [a, b] : gaps(rv.lists[j])) {
                if (out.cuts.size() >= kMaxCuts) break;
                out.cuts.push_back({j, a, b});
            }
        }
        m.vertices.push_back(std::move(out));
    }
    m.scale = std::isfinite(scale) ? scale : 0.0;
    m.justification = just;
    // Bit 1, written when there are vertices, is not needed here: the vertices themselves tell.
    m.closed = (flags & 2) != 0;
    m.noStartCaps = (flags & 4) != 0;
    m.noEndCaps = (flags & 8) != 0;
    return m;
}

}  // namespace brivok_io::dxf_mline

namespace brivok_io::dxf_kinds {

namespace {

brivok_doc::entity::EntityKind read_mline(dxf_read::Tags tags, const brivok_doc::entity::Common&) { return dxf_mline::read_entity(tags); }

void write_mline(dxf_write::W& w, const brivok_doc::Drawing&, const brivok_doc::entity::Entity& e, std::string_view owner,
                 bool paper, const dxf_write::Ctx& ctx) {
    const dxf_mline::MLine& m = *e.kind.get_if<brivok_doc::entity::EntityKind::Type::MLine>();
    dxf_write::head(w, e, owner, paper);
    // The head has to be in place first, as these groups are appended to the same list. The
    // temporary list lasts as long as the loop, so its tags can be moved out.
    for (brivok_dxf::Tag& t : dxf_mline::entity_tags(m, ctx.mline_plan.handle(m.style))) w.tags.push_back(std::move(t));
}

}  // namespace

// Written through write_with because the style's handle comes from ctx.
extern const KindIo kMLineIo{.type = Type::MLine, .read = read_mline, .write_with = write_mline};

}  // namespace brivok_io::dxf_kinds
