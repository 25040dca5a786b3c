// WIPEOUT: a polygon that masks what lies under it. The model keeps the outline in the drawing's
// plane, at the origin's height; the record gives an image frame (origin and the pixel's two axes) and the outline in
// its units, so nothing of it is a flat code-to-field table: this file maps both ways.
#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "io/dxf_kinds/fields.hpp"
#include "io/dxf_kinds/kinds.hpp"

namespace brivok_io::dxf_kinds {

namespace {

using brivok_doc::entity::Wipeout;
using brivok_geom::Vec2;
using brivok_geom::Vec3;

brivok_doc::entity::EntityKind read_wipeout(Tags tags, const brivok_doc::entity::Common&) {
    const dxf_read::T g(tags);
    const Vec3 p = g.p(10), u = g.p(11), v = g.p(12);
    Wipeout w;
    if (std::isfinite(p.z)) w.elevation = p.z;
    std::vector<Vec2> clip = g.pts(14);
    // A polygonal clip boundary is written closed, its first vertex repeated at the end; the
    // outline is taken as closed already, so that vertex would be one corner too many.
    if (clip.size() >= 3 && clip.back() == clip.front()) clip.pop_back();
    // A rectangular clip boundary is given by two opposite corners: the outline is all four,
    // which two points alone would not enclose.
    if (clip.size() == 2) {
        const Vec2 a = clip[0], b = clip[1];
        clip = {a, {b.x, a.y}, b, {a.x, b.y}};
    }
    for (Vec2 q : clip)
        w.boundary.emplace_back(p.x + u.x * (q.x + 0.5) + v.x * (0.5 - q.y), p.y + u.y * (q.x + 0.5) + v.y * (0.5 - q.y));
    return w;
}

void write_wipeout(dxf_write::W& w, const brivok_doc::entity::Entity& e, std::string_view owner, bool paper) {
    const auto& wipeout = *e.kind.get_if<brivok_doc::entity::EntityKind::Type::Wipeout>();
    const auto& b = wipeout.boundary;
    double lo_x = std::numeric_limits<double>::infinity(), lo_y = lo_x;
    double hi_x = -lo_x, hi_y = -lo_x;
    bool any = false;
    for (const auto& p : b) {
        if (!std::isfinite(p.x) || !std::isfinite(p.y)) continue;
        any = true;
        lo_x = std::min(lo_x, p.x);
        lo_y = std::min(lo_y, p.y);
        hi_x = std::max(hi_x, p.x);
        hi_y = std::max(hi_y, p.y);
    }
    double ox = 0.0, oy = 0.0, width = 1.0, height = 1.0;
    if (any) {
        ox = lo_x;
        oy = lo_y;
        if (hi_x - lo_x > 0.0) width = hi_x - lo_x;
        if (hi_y - lo_y > 0.0) height = hi_y - lo_y;
    }
    dxf_write::head(w, e, owner, paper);
    w.i(90, 0);
    w.p(10, ox, oy, wipeout.elevation);
    w.p(11, width, 0.0, 0.0);
    w.p(12, 0.0, height, 0.0);
    w.f(13, 1.0);
    w.f(23, 1.0);
    w.i(70, 7);
    w.i(280, 1);
    w.i(281, 50);
    w.i(282, 50);
    w.i(283, 0);
    w.i(71, 2);
    // The boundary written closed: the first point again at the end, also after a last point
    // equal to it, which the reader then keeps as the corner it is. A single point stays one.
    std::vector<brivok_geom::Vec2> pts = b;
    if (pts.size() >= 2) pts.push_back(pts.front());
    w.i(91, static_cast<std::int64_t>(pts.size()));
    for (const auto& p : pts) {
        w.f(14, (p.x - ox) / width - 0.5);
        w.f(24, 0.5 - (p.y - oy) / height);
    }
}

}  // namespace

extern const KindIo kWipeoutIo{.type = Type::Wipeout, .read = read_wipeout, .write = write_wipeout};

}  // namespace brivok_io::dxf_kinds
