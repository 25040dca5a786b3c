// MTEXT records (single-line texts: io/dxf_kinds/text.cpp). A text whose extrusion points down
// is stored unmirrored.
#include <algorithm>
#include <cmath>

#include "io/dxf_read/entity.hpp"
#include "io/dxf_read/mtext_dxf.hpp"

namespace brivok_io::dxf_read {

using brivok_geom::norm_angle;
using brivok_geom::Vec3;

// Collects the wanted groups in one pass and works out the fields afterwards, because several
// depend on each other: the width on the columns, the rotation on the direction vector, and
// rotation and attachment on the extrusion.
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
    // Group 1 is held back during the loop so that it ends the contents wherever it stands among
    // the group 3 pieces. Decoding waits for the joined text, since a code may be split between
    // two pieces.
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
    // A positive group 41 wins, then the width from the column data, then 0.
    if (w41 > 0.0) m.width = w41;
    else if (cols) m.width = cols->width;
    else m.width = std::max(w41, 0.0);
    if (cols) m.columns = std::move(cols->columns);

    const double rx = dx.f(), ry = dy.f();
    // A direction vector takes precedence over the angle in group 50. A vector of length zero has
    // no direction and counts as missing.
    if (dx && dy && !(rx == 0.0 && ry == 0.0)) {
        m.rotation = norm_angle(std::atan2(ry, rx));
    } else {
        const T before(mtext_dxf::before_columns(tags));
        m.rotation = before.f(50) * kDeg;
    }
    // Removes the mirroring: the text gets a half turn, and left and right attachment change
    // places, so 1 becomes 3 and 6 becomes 4. The centred 2, 5 and 8 stay.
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
