// VIEWPORT records; one that is the paper view of its layout yields no entity.
#include <algorithm>
#include <cmath>

#include "base/ascii.hpp"
#include "dxf/group_code.hpp"
#include "dxf/number.hpp"
#include "io/dxf_read/entity.hpp"
#include "io/dxf_read/ext.hpp"

namespace brivok_io::dxf_read {

namespace gc = brivok_dxf::gc;


// The first string of the extended data alone decides; a later PAPERVIEW is not looked at.
bool is_paper_view(Tags tags) {
    const Tags xd = xdata(tags, "BRIVOK");
    std::string buf;
    for (const Tag& t : xd) {
        if (t.code != gc::kXdataString) continue;
        return brivok_base::ascii::iequals(brivok_dxf::trim(text_view(t, buf)), "PAPERVIEW");
    }
    return false;
}

entity::Viewport viewport(Tags tags) {
    const T g(tags);
    entity::Viewport v;
    v.center = g.p(10);
    v.width = g.f(40, 1.0);
    v.height = g.f(41, 1.0);
    v.viewCenter = brivok_geom::Vec2(g.f(12), g.f(22));
    v.viewHeight = g.f(45, 1.0);
    // Keeps the low 32 bits, so -1 becomes 4294967295.
    v.id = static_cast<std::uint32_t>(static_cast<std::uint64_t>(g.i(69).value_or(0)) & 0xFFFFFFFFu);
    const std::int64_t status = g.i(90).value_or(0);
    v.locked = (status & 0x4000) != 0;
    // The bit means off, so a record without group 90 gives a viewport that is on, unlocked and
    // unclipped.
    v.on = (status & 0x20000) == 0;
    // The clip boundary needs three things: its status bit, a handle that parses and a handle
    // other than 0. A leftover 340 without the bit is ignored.
    if ((status & 0x10000) != 0) {
        if (const Tag* t = g.find(340)) {
            std::string buf;
            if (auto h = parse_handle(text_view(*t, buf)); h && h->value() != 0) v.clip = *h;
        }
    }
    // Frozen layers: the 1000 groups among the first 4096 groups after the keyword.
    const Tags frozen = xdata_list(xdata(tags, "BRIVOK"), "VPFROZEN");
    const std::size_t n = std::min<std::size_t>(frozen.size(), 4096);
    for (std::size_t i = 0; i < n; ++i)
        if (frozen[i].code == gc::kXdataString) v.frozenLayers.push_back(text_of(frozen[i]));
    // The colours are read from the whole record rather than from the VPFROZEN list above.
    v.layerColors = ext::viewport_layer_colors(tags);
    return v;
}

}  // namespace brivok_io::dxf_read
