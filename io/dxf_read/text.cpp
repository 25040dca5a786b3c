// Text records: TEXT, ATTDEF (and the ATTRIB records of block references, through text_from)
// and MTEXT. Texts of records whose extrusion points down are stored unmirrored.
#include <algorithm>
#include <cmath>

#include "io/dxf_read/entity.hpp"
#include "io/dxf_read/mtext_dxf.hpp"

namespace brivok_io::dxf_read {

using brivok_geom::norm_angle;
using brivok_geom::Vec3;
using entity::HAlign;
using entity::VAlign;

entity::Text text_from(Tags tags) {
    Pick x, y, z, ax, ay, az, h, r, w, ob, style, value, ha, va3, va4, ex, ey, ez;
    for (const Tag& t : tags) {
        switch (t.code) {
        case 10: x.take(t); break;
        case 20: y.take(t); break;
        case 30: z.take(t); break;
        case 11: ax.take(t); break;
        case 21: ay.take(t); break;
        case 31: az.take(t); break;
        case 40: h.take(t); break;
        case 50: r.take(t); break;
        case 41: w.take(t); break;
        case 51: ob.take(t); break;
        case 7: style.take(t); break;
        case 1: value.take(t); break;
        case 72: ha.take(t); break;
        case 73: va3.take(t); break;
        case 74: va4.take(t); break;
        case 210: ex.take(t); break;
        case 220: ey.take(t); break;
        case 230: ez.take(t); break;
        default: break;
        }
    }
    entity::Text txt;
    const std::int64_t hv = ha ? ha.t->i64() : 0;
    txt.halign = hv >= 0 && hv <= 5 ? static_cast<HAlign>(hv) : HAlign::Left;
    // Group 74 counts only in a record without any group 73.
    const Pick& vsrc = va3 ? va3 : va4;
    const std::int64_t vv = vsrc ? vsrc.t->i64() : 0;
    txt.valign = vv >= 1 && vv <= 3 ? static_cast<VAlign>(vv) : VAlign::Baseline;
    txt.insert = Vec3(x.f(), y.f(), z.f());
    const bool has_align = static_cast<bool>(ax);
    const Vec3 align(ax.f(), ay.f(), az.f());
    const bool plain = txt.halign == HAlign::Left && txt.valign == VAlign::Baseline;
    if (has_align && !plain) txt.alignPt = align;
    txt.height = std::max(h.f(0.2), 1e-9);
    txt.value = value ? text_of(*value.t) : std::string();
    txt.rotation = r.f() * kDeg;
    txt.widthFactor = w.f(1.0);
    txt.oblique = ob.f() * kDeg;
    txt.style = style ? text_of(*style.t) : std::string("Standard");

    // Mirrored back only for a present, finite, negative group 230 (the number rule makes an
    // unparsable one 0).
    if (ez && ez.f() < 0.0) {
        const Vec3 n(ex.f(), ey.f(), ez.f());
        const Vec3 P = ocs_n(n, txt.insert);
        const Vec3 A = has_align ? ocs_n(n, align) : Vec3();
        txt.rotation = norm_angle(-txt.rotation);
        const bool vset = txt.valign != VAlign::Baseline;
        switch (txt.halign) {
        case HAlign::Left:
            txt.halign = HAlign::Right;
            txt.insert = P;
            txt.alignPt = has_align && vset ? A : P;
            break;
        case HAlign::Center:
        case HAlign::Middle:
            txt.insert = P;
            if (has_align) txt.alignPt = A;
            else txt.alignPt.reset();
            break;
        case HAlign::Right:
            txt.halign = HAlign::Left;
            txt.insert = has_align ? A : P;
            if (vset) txt.alignPt = txt.insert;
            else txt.alignPt.reset();
            break;
        case HAlign::Aligned:
        case HAlign::Fit:
            txt.insert = has_align ? A : P;
            txt.alignPt = P;
            break;
        }
    }
    return txt;
}

entity::Attrib attdef(Tags tags) {
    const T g(tags);
    entity::Attrib a;
    a.text = text_from(tags);
    a.tag = g.s(2).value_or("");
    const std::int64_t f = g.i(70).value_or(0);
    a.invisible = (f & 1) != 0;
    a.constant = (f & 2) != 0;
    a.prompt = g.s(3).value_or("");
    return a;
}

entity::MText mtext(Tags tags, const entity::Common& c) {
    entity::MText m;
    std::string contents, buf;
    Pick x, y, z, h, w, style, spacing, exact, attach, dx, dy, last;
    for (const Tag& t : tags) {
        switch (t.code) {
        case 3: contents += text_view(t, buf); break;
        case 1: last.take(t); break;
        case 10: x.take(t); break;
        case 20: y.take(t); break;
        case 30: z.take(t); break;
        case 40: h.take(t); break;
        case 41: w.take(t); break;
        case 7: style.take(t); break;
        case 44: spacing.take(t); break;
        case 73: exact.take(t); break;
        case 71: attach.take(t); break;
        case 11: dx.take(t); break;
        case 21: dy.take(t); break;
        default: break;
        }
    }
    if (last) contents += text_of(*last.t);
    m.contents = mtext_dxf::decode_contents(contents);
    m.insert = Vec3(x.f(), y.f(), z.f());
    m.height = std::max(h.f(0.2), 1e-9);
    m.style = style ? text_of(*style.t) : std::string("Standard");
    m.lineSpacing = spacing.f(1.0);
    m.lineSpacingExact = exact && exact.t->i64() == 2;
    m.attach = static_cast<std::uint8_t>(std::clamp<std::int64_t>(attach ? attach.t->i64() : 1, 1, 9));

    const double w41 = w.f();
    auto cols = mtext_dxf::read_columns(tags);
    if (w41 > 0.0) m.width = w41;
    else if (cols) m.width = cols->width;
    else m.width = std::max(w41, 0.0);
    if (cols) m.columns = std::move(cols->columns);

    const double rx = dx.f(), ry = dy.f();
    if (dx && dy && !(rx == 0.0 && ry == 0.0)) {
        m.rotation = norm_angle(std::atan2(ry, rx));
    } else {
        const T before(mtext_dxf::before_columns(tags));
        m.rotation = before.f(50) * kDeg;
    }
    if (c.extrusion.z < 0.0) {
        m.rotation = norm_angle(m.rotation + brivok_geom::kPi);
        switch (m.attach) {
        case 1: case 4: case 7: m.attach = static_cast<std::uint8_t>(m.attach + 2); break;
        case 3: case 6: case 9: m.attach = static_cast<std::uint8_t>(m.attach - 2); break;
        default: break;
        }
    }
    return m;
}

}  // namespace brivok_io::dxf_read
