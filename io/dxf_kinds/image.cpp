// IMAGE: a frame (origin and the pixel's two axes), the size in pixels, the definition and its
// reactor, display flags, clipping, brightness, contrast and fade, and the clip boundary in
// pixel coordinates. The groups are read from the subclass marker on, each the first of its
// code; this file maps them both ways, the definition's and reactor's handles given by the
// write's image plan (an image the plan has no place for writes nothing).
#include <algorithm>
#include <vector>

#include "dxf/group_code.hpp"
#include "io/dxf_ext/image.hpp"
#include "io/dxf_ext/text_util.hpp"
#include "io/dxf_kinds/kinds.hpp"
#include "io/dxf_write/entity.hpp"

namespace brivok_io::dxf_image {

namespace gc = brivok_dxf::gc;

namespace {

using brivok_geom::Vec2;
using dxf_ext::fin;

const Tag* first_group(Tags tags, std::int32_t code) {
    for (const Tag& t : tags) {
        if (t.code == code) return &t;
    }
    return nullptr;
}

// The groups from the subclass marker on; all of them without one.
Tags image_body(Tags tags, std::string_view marker) {
    for (std::size_t i = 0; i < tags.size(); ++i) {
        if (tags[i].code == gc::kSubclass && tags[i].value.text() == marker) return tags.subspan(i);
    }
    return tags;
}

}  // namespace

TagList entity_tags(const Image& im, std::string_view def, std::string_view reactor) {
    TagList o;
    auto i = [&](std::int32_t c, std::int64_t v) { o.push_back(Tag::integer(c, v)); };
    auto f = [&](std::int32_t c, double v) { o.push_back(Tag::real(c, fin(v))); };
    auto p3 = [&](std::int32_t c, const brivok_geom::Vec3& v) {
        f(c, v.x);
        f(c + 10, v.y);
        f(c + 20, v.z);
    };
    i(90, 0);
    p3(10, im.insert);
    p3(11, im.u);
    p3(12, im.v);
    f(13, im.size.x);
    f(23, im.size.y);
    o.push_back(Tag::text(340, def));
    i(70, im.display);
    i(280, im.clipping ? 1 : 0);
    i(281, std::min<int>(im.brightness, 100));
    i(282, std::min<int>(im.contrast, 100));
    i(283, std::min<int>(im.fade, 100));
    o.push_back(Tag::text(gc::kHardOwner, reactor));
    std::vector<Vec2> clip = im.clip;
    if (clip.size() < 2) clip = {{-0.5, -0.5}, {im.size.x - 0.5, im.size.y - 0.5}};
    i(71, clip.size() == 2 ? 1 : 2);
    i(91, static_cast<std::int64_t>(clip.size()));
    for (const Vec2& v : clip) {
        f(14, v.x);
        f(24, v.y);
    }
    return o;
}

Image read_entity(Tags tags) {
    const Tags g = image_body(tags, "AcDbRasterImage");
    auto num = [&](std::int32_t code, double dflt) {
        const Tag* t = first_group(g, code);
        return t ? t->f64() : dflt;
    };
    auto pct = [&](std::int32_t code, int dflt) {
        const Tag* t = first_group(g, code);
        return static_cast<std::uint8_t>(t ? std::clamp<std::int64_t>(t->value.as_i64(), 0, 100) : dflt);
    };
    Image im;
    im.insert = {num(10, 0), num(20, 0), num(30, 0)};
    im.u = {num(11, 0), num(21, 0), num(31, 0)};
    im.v = {num(12, 0), num(22, 0), num(32, 0)};
    im.size = {num(13, 1), num(23, 1)};
    std::vector<double> xs, ys;
    for (const Tag& t : g) {
        if (t.code == 14 && xs.size() < kMaxClip) xs.push_back(t.f64());
        if (t.code == 24 && ys.size() < kMaxClip) ys.push_back(t.f64());
    }
    for (std::size_t k = 0; k < std::min(xs.size(), ys.size()); ++k) im.clip.push_back({xs[k], ys[k]});
    if (const Tag* t = first_group(g, 71); t && t->value.as_i64() == 1 && im.clip.size() > 2) im.clip.resize(2);
    if (const Tag* t = first_group(g, 280)) im.clipping = t->value.as_i64() != 0;
    im.display = 7;
    if (const Tag* t = first_group(g, 70)) {
        const std::int64_t v = t->value.as_i64();
        if (v >= 0 && v <= 65535) im.display = static_cast<std::uint16_t>(v);
    }
    im.brightness = pct(281, 50);
    im.contrast = pct(282, 50);
    im.fade = pct(283, 0);
    im.pixelSize = {1.0, 1.0};
    im.resolutionUnits = 0;
    return im;
}

}  // namespace brivok_io::dxf_image

namespace brivok_io::dxf_kinds {

namespace {

brivok_doc::entity::EntityKind read_image(dxf_read::Tags tags, const brivok_doc::entity::Common&) { return dxf_image::read_entity(tags); }

void write_image(dxf_write::W& w, const brivok_doc::Drawing&, const brivok_doc::entity::Entity& e, std::string_view owner,
                 bool paper, const dxf_write::Ctx& ctx) {
    const auto planned = ctx.image_plan.images.find(e.handle.value());
    if (planned == ctx.image_plan.images.end()) return;
    dxf_write::head(w, e, owner, paper);
    for (brivok_dxf::Tag& t : dxf_image::entity_tags(*e.kind.get_if<brivok_doc::entity::EntityKind::Type::Image>(),
                                                     planned->second.first, planned->second.second))
        w.tags.push_back(std::move(t));
}

}  // namespace

extern const KindIo kImageIo{.type = Type::Image, .read = read_image, .write_with = write_image};

}  // namespace brivok_io::dxf_kinds
