#include "io/dxf_read/entity.hpp"

#include <algorithm>
#include <cmath>

#include "doc/entity/descriptor.hpp"
#include "dxf/group_code.hpp"
#include "dxf/number.hpp"
#include "geom/mat.hpp"
#include "io/dxf_kinds/kinds.hpp"
#include "io/dxf_read/ext.hpp"

namespace brivok_io::dxf_read {

namespace gc = brivok_dxf::gc;

using brivok_color::Color;
using brivok_color::Rgb;
using brivok_geom::Vec3;
using entity::Common;
using entity::EntityKind;
using Type = EntityKind::Type;

namespace {

Color aci_color(std::int64_t v) {
    if (v < 0) return Color::by_layer();
    const auto low = static_cast<std::uint16_t>(v & 0xFFFF);
    if (low == 0) return Color::by_block();
    if (low < 256) return Color::index(static_cast<std::uint8_t>(low));
    return Color::by_layer();
}

Color true_color(std::int64_t v) {
    return Color::true_color(Rgb{static_cast<std::uint8_t>((v >> 16) & 0xFF), static_cast<std::uint8_t>((v >> 8) & 0xFF),
                                 static_cast<std::uint8_t>(v & 0xFF)});
}

entity::Lineweight lineweight(std::int64_t v) {
    return entity::Lineweight::from_dxf(static_cast<std::int16_t>(static_cast<std::uint16_t>(v & 0xFFFF)));
}

entity::Transparency transparency(std::int64_t v) {
    const auto u = static_cast<std::uint32_t>(v);
    const std::uint32_t type = u >> 24, alpha = u & 0xFF;
    if (type == 2) return entity::Transparency::percent(static_cast<std::uint8_t>(std::min<std::uint32_t>(100 - (alpha * 100 + 127) / 255, 90)));
    if (type == 1) return entity::Transparency::by_block();
    return entity::Transparency::by_layer();
}

entity::Unknown unknown(std::string_view type, Tags tags) {
    entity::Unknown u;
    u.dxf_type = std::string(type);
    u.tags.reserve(tags.size());
    for (const Tag& t : tags) u.tags.push_back(entity::RawTag{t.code, text_of(t)});
    return u;
}

// A marker's text trimmed of white space; most have none at either end (printable ASCII there,
// which no white space is part of) and need no look inside.
std::string_view trim_marker(std::string_view v) {
    auto plain = [](char c) { return c > ' ' && c < '\x7F'; };
    if (!v.empty() && plain(v.front()) && plain(v.back())) return v;
    return brivok_dxf::trim(v);
}

}  // namespace

Scan scan(Tags tags) {
    Scan s;
    bool inside = false, xdata = false;
    // The common properties live in the AcDbEntity subclass; once the kind's own subclass starts,
    // groups such as 48 (an MTEXT column width) or 62 mean something else.
    bool in_entity_class = false, past_entity_class = false;
    std::string buf;
    auto first = [](const Tag*& slot, const Tag& t) {
        if (slot == nullptr) slot = &t;
    };
    auto first_common = [&](const Tag*& slot, const Tag& t) {
        if (!past_entity_class && slot == nullptr) slot = &t;
    };
    std::size_t i = 0;
    for (; i < tags.size(); ++i) {
        const Tag& t = tags[i];
        switch (t.code) {
        case gc::kType: s.end = i; return s;
        case gc::kHandle: first(s.g5, t); break;
        case 66: first(s.g66, t); break;
        case 67: first_common(s.g67, t); break;
        case 8: first_common(s.g8, t); break;
        case 6: first_common(s.g6, t); break;
        case 62: first_common(s.g62, t); break;
        case 420: first_common(s.g420, t); break;
        case 370: first_common(s.g370, t); break;
        case 48: first_common(s.g48, t); break;
        case 60: first_common(s.g60, t); break;
        case 440: first_common(s.g440, t); break;
        case 39: first(s.g39, t); break;
        case 210: first(s.g210, t); break;
        case 220: first(s.g220, t); break;
        case 230: first(s.g230, t); break;
        case gc::kAppGroup: {
            const std::string_view v = trim_marker(text_view(t, buf));
            if (!v.empty() && v.front() == '{') inside = true;
            else if (!v.empty() && v.front() == '}') inside = false;
            break;
        }
        case gc::kOwner:
            if (!inside && !xdata) first(s.owner, t);
            break;
        case gc::kSubclass: {
            const std::string_view v = trim_marker(text_view(t, buf));
            if (in_entity_class) past_entity_class = true;
            if (v == "AcDbEntity") in_entity_class = true;
            break;
        }
        default:
            if (t.code >= gc::kXdataString) xdata = true;
            break;
        }
    }
    s.end = i;
    return s;
}

void common_into(const Scan& s, Common& c) {
    std::string buf;
    if (s.g8 != nullptr) c.layer.assign(text_view(*s.g8, buf));
    if (s.g6 != nullptr) c.linetype.assign(text_view(*s.g6, buf));
    if (s.g62 != nullptr) c.color = aci_color(s.g62->i64());
    if (s.g420 != nullptr) c.color = true_color(s.g420->i64());
    if (s.g370 != nullptr) c.lineweight = lineweight(s.g370->i64());
    if (s.g48 != nullptr) {
        const double v = num(*s.g48);
        c.ltscale = v > 0.0 ? v : 1.0;
    }
    if (s.g60 != nullptr && s.g60->i64() == 1) c.visible = false;
    if (s.g440 != nullptr) c.transparency = transparency(s.g440->i64());
    if (s.g39 != nullptr) c.thickness = num(*s.g39);
    c.extrusion = Vec3(s.g210 ? num(*s.g210) : 0.0, s.g220 ? num(*s.g220) : 0.0, s.g230 ? num(*s.g230) : 1.0);
}

Common common(const Scan& s) {
    Common c;
    common_into(s, c);
    return c;
}

Common common(Tags tags) { return common(scan(tags)); }

Vec3 ocs_n(Vec3 n, Vec3 p) {
    if (std::fabs(n.x) <= 1e-12 && std::fabs(n.y) <= 1e-12 && std::fabs(n.z - 1.0) <= 1e-12) return p;
    // The arbitrary-axis matrix is affine (its last row is 0, 0, 0, 1), so no division follows.
    return brivok_geom::Mat4::ocs(n).apply(p);
}

bool kind_into(std::string_view type, std::optional<Type> kind, Tags tags, entity::Entity& e) {
    if (kind == Type::Unknown) kind.reset();
    const Common& c = e.common;
    if (!kind) {
        e.kind = unknown(type, tags);
        return true;
    }
    // Every kind but Unknown is read by its own file.
    const dxf_kinds::KindIo* io = dxf_kinds::kind_io(*kind);
    if (io == nullptr || (io->read_or_none == nullptr && io->read == nullptr)) {
        e.kind = unknown(type, tags);
    } else if (io->read_or_none != nullptr) {
        std::optional<EntityKind> k = io->read_or_none(tags, c);
        if (!k) return false;
        e.kind = std::move(*k);
    } else {
        e.kind = io->read(tags, c);
    }
    return true;
}

std::optional<entity::Entity> entity_of(std::string_view type, Tags tags, const Scan& s) {
    std::optional<entity::Entity> out(std::in_place, brivok_doc::Handle(), common(s), EntityKind(entity::Line{}));
    if (!kind_into(type, entity::kind_of_dxf_name(type), tags, *out)) return std::nullopt;
    return out;
}

std::optional<Read> read_entity(std::string_view type, Tags tags) {
    std::optional<entity::Entity> e = entity_of(type, tags, scan(tags));
    if (!e) return std::nullopt;
    return Read{std::move(e->common), std::move(e->kind)};
}

}  // namespace brivok_io::dxf_read
