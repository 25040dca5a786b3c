#include <cmath>

#include "base/ascii.hpp"
#include "doc/drawing.hpp"
#include "doc/entity/entity.hpp"
#include "dxf/group_code.hpp"
#include "io/dxf_ext/mleader.hpp"
#include "io/dxf_ext/text_util.hpp"

namespace brivok_io::dxf_mleader {

namespace gc = brivok_dxf::gc;

namespace entity = brivok_doc::entity;
using brivok_geom::Vec3;

namespace {

using dxf_ext::fin;

constexpr std::int64_t kColorByBlock = -1056964608;  // C1000000
constexpr std::int64_t kColorByLayer = -939524096;   // C8000000

struct Out {
    TagList t;
    void i(std::int32_t c, std::int64_t v) { t.push_back(Tag::integer(c, v)); }
    void f(std::int32_t c, double v) { t.push_back(Tag::real(c, fin(v))); }
    void s(std::int32_t c, std::string_view v) { t.push_back(Tag::text(c, v)); }
    void p(std::int32_t c, double x, double y, double z) {
        f(c, x);
        f(c + 10, y);
        f(c + 20, z);
    }
    void p(std::int32_t c, const Vec3& v) { p(c, v.x, v.y, v.z); }
};

}  // namespace

TagList entity_tags(const brivok_doc::Drawing& d, const entity::MLeader& m, const Refs& refs) {
    brivok_doc::tables::MLeaderStyle style;
    for (const auto& s : d.mleader_styles) {
        if (brivok_base::ascii::iequals(s.name, m.style)) {
            style = s;
            break;
        }
    }
    const bool block = m.block.has_value() && refs.block.has_value();
    const bool text = !block && m.text.has_value();
    const bool lines = !m.leaders.empty();

    const double dir = m.content_side();
    std::int64_t V = 0, H = 0;
    if (text && m.text->attach != 0) {
        const int a = m.text->attach;
        V = a <= 3 ? 0 : a <= 6 ? 2 : 4;
        H = (std::min(a, 9) - 1) % 3;
    }

    std::shared_ptr<const brivok_doc::tables::Block> def;
    if (block) def = d.block(m.block->block);

    Out o;
    o.i(270, 2);
    o.s(300, "CONTEXT_DATA{");
    o.f(40, 1.0);
    o.p(10, m.landing.x + dir * m.dogleg, m.landing.y, m.landing.z);
    o.f(41, text ? m.text->height : style.textHeight);
    o.f(140, m.arrowSize);
    o.f(145, style.landingGap);
    o.i(174, V);
    o.i(175, V);
    o.i(176, H);
    o.i(177, 1);
    o.i(290, text ? 1 : 0);
    if (text) {
        const entity::MText& t = *m.text;
        o.s(304, t.contents);
        o.p(11, 0.0, 0.0, 1.0);
        if (refs.text_style) o.s(340, *refs.text_style);
        o.p(12, t.insert);
        o.p(13, std::cos(t.rotation), std::sin(t.rotation), 0.0);
        o.f(42, t.rotation);
        o.f(43, t.width);
        o.f(44, 0.0);
        o.f(45, t.lineSpacing);
        o.i(170, t.lineSpacingExact ? 2 : 1);
        o.i(90, kColorByBlock);
        o.i(171, H + 1);
        o.i(172, 1);
        o.i(91, kColorByLayer);
        o.f(141, 1.5);
        o.i(92, 0);
        o.i(291, 0);
        o.i(292, 0);
        o.i(173, 0);
        o.i(293, 0);
        o.f(142, 0.0);
        o.f(143, 0.0);
        o.i(294, 0);
        o.i(295, 0);
    }
    o.i(296, block ? 1 : 0);
    if (block) {
        const entity::Insert& b = *m.block;
        o.s(341, *refs.block);
        o.p(14, 0.0, 0.0, 1.0);
        o.p(15, b.insert);
        o.p(16, b.scale);
        o.f(46, b.rotation);
        o.i(93, kColorByBlock);
        const double c = std::cos(b.rotation), s = std::sin(b.rotation);
        const double sx = b.scale.x, sy = b.scale.y, sz = b.scale.z;
        const Vec3 B = def ? def->base : Vec3{};
        const Vec3 P = b.insert;
        const double tx = P.x - (sx * c * B.x - sy * s * B.y);
        const double ty = P.y - (sx * s * B.x + sy * c * B.y);
        const double tz = P.z - sz * B.z;
        for (double v : {sx * c, -sy * s, 0.0, tx, sx * s, sy * c, 0.0, ty, 0.0, 0.0, sz, tz, 0.0, 0.0, 0.0, 1.0})
            o.f(47, v);
    }
    o.p(110, 0.0, 0.0, m.landing.z);
    o.p(111, 1.0, 0.0, 0.0);
    o.p(112, 0.0, 1.0, 0.0);
    o.i(297, 0);
    if (lines) {
        o.s(302, "LEADER{");
        o.i(290, 1);
        o.i(291, 1);
        o.p(10, m.landing);
        o.p(11, dir, 0.0, 0.0);
        o.i(90, 0);
        o.f(40, m.dogleg);
        for (std::size_t i = 0; i < m.leaders.size(); ++i) {
            o.s(304, "LEADER_LINE{");
            for (const Vec3& v : m.leaders[i]) o.p(10, v);
            o.i(91, static_cast<std::int64_t>(i));
            o.s(305, "}");
        }
        o.i(271, 0);
        o.s(303, "}");
    }
    o.i(272, 9);
    o.i(273, 9);
    o.s(301, "}");
    o.s(340, refs.style);
    o.i(90, 593617);
    o.i(170, !lines ? 0 : m.spline ? 2 : 1);
    o.i(91, kColorByBlock);
    o.i(171, -2);
    o.i(290, 1);
    o.i(291, m.dogleg > 0.0 ? 1 : 0);
    o.f(41, m.dogleg);
    o.f(42, m.arrowSize);
    o.i(172, block ? 1 : text ? 2 : 0);
    if (refs.text_style) o.s(343, *refs.text_style);
    o.i(173, V);
    o.i(95, V);
    o.i(174, 1);
    o.i(175, H);
    o.i(92, kColorByBlock);
    o.i(292, 0);
    if (block) {
        const entity::Insert& b = *m.block;
        o.s(344, *refs.block);
        o.i(93, kColorByBlock);
        o.p(10, b.scale);
        o.f(43, b.rotation);
        o.i(176, 1);
        if (def) {
            std::vector<std::pair<brivok_doc::Handle, const std::string*>> defs;
            for (const auto& e : def->entities) {
                if (const auto* a = e->kind.get_if<entity::EntityKind::Type::AttDef>()) defs.emplace_back(e->handle, &a->tag);
            }
            std::int64_t k = 0;
            for (const entity::Attrib& a : b.attribs) {
                for (const auto& [h, tag] : defs) {
                    if (!brivok_base::ascii::iequals(*tag, a.tag)) continue;
                    o.s(gc::kOwner, h.hex());
                    o.i(177, k++);
                    o.f(44, 0.0);
                    o.s(302, a.text.value);
                    break;
                }
            }
        }
    }
    o.i(293, 0);
    o.i(294, 0);
    o.i(178, 0);
    o.i(179, 1);
    o.f(45, 1.0);
    o.i(271, 0);
    o.i(272, 9);
    o.i(273, 9);
    return std::move(o.t);
}

}  // namespace brivok_io::dxf_mleader
