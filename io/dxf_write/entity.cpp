#include "io/dxf_write/entity.hpp"

#include <charconv>
#include <cmath>
#include <limits>

#include "color/color.hpp"
#include "doc/drawing.hpp"
#include "doc/entity/descriptor.hpp"
#include "doc/entity/entity.hpp"
#include "doc/tables/name.hpp"
#include "dxf/group_code.hpp"
#include "dxf/number.hpp"
#include "io/dxf_kinds/kinds.hpp"
#include "doc/drawing.hpp"
#include "doc/entity/descriptor.hpp"
#include "doc/entity/entity.hpp"
#include "io/dxf_write/entity.hpp"

namespace brivok_io::dxf_write {

namespace gc = brivok_dxf::gc;

double degrees(double rad) {
    const double full = rad * kDegPerRad;
    if (!std::isfinite(full)) return full;
    // The angle the file held is `full` or one of the few doubles next to it that turn into
    // `rad` again: of those, the one of fewest digits (the nearest to `full` among equals), so
    // that 250 stays 250 and a 16-digit decimal keeps its 16 digits.
    auto digits = [](double v) {
        char buf[32];
        return std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific).ptr - buf;
    };
    // `full` itself only when it turns into `rad` again: a shorter text that reads back as other
    // radians would move the angle.
    double best = full;
    auto best_len = full * kRadPerDeg == rad ? digits(full) : std::numeric_limits<std::ptrdiff_t>::max();
    double below = full, above = full;
    for (int i = 0; i < 8; ++i) {
        below = std::nextafter(below, -HUGE_VAL);
        above = std::nextafter(above, HUGE_VAL);
        for (const double c : {below, above}) {
            if (c * kRadPerDeg != rad) continue;
            if (const auto n = digits(c); n < best_len) {
                best = c;
                best_len = n;
            }
        }
    }
    return best;
}

using brivok_color::Color;
using brivok_doc::entity::Common;
using brivok_doc::entity::EntityKind;
using brivok_doc::entity::Lineweight;
using brivok_doc::entity::Transparency;
using brivok_doc::tables::same_name;
using Type = EntityKind::Type;

namespace {

void write_kind(W& w, const brivok_doc::Drawing& drawing, const brivok_doc::entity::Entity& e, std::string_view owner,
                bool paper, const Ctx& ctx) {
    // Every kind but Unknown is written by its own file; the round trip places the kept record
    // of an unknown entity.
    const dxf_kinds::KindIo* io = dxf_kinds::kind_io(e.kind.type());
    if (io == nullptr) return;
    if (io->write_with != nullptr) io->write_with(w, drawing, e, owner, paper, ctx);
    else io->write(w, e, owner, paper);
}

}  // namespace

void entity(W& w, const brivok_doc::Drawing& drawing, const brivok_doc::entity::Entity& e, std::string_view owner,
            bool paper, const Ctx& ctx) {
    if (e.handle.value() == 0 && e.kind.type() != Type::Unknown) {
        // A record without a handle is no valid DXF record: it gets one from the counter.
        brivok_doc::entity::Entity copy = e;
        copy.handle = brivok_doc::Handle(w.h_value());
        write_kind(w, drawing, copy, owner, paper, ctx);
        return;
    }
    write_kind(w, drawing, e, owner, paper, ctx);
}

void head(W& w, const brivok_doc::entity::Entity& e, std::string_view owner, bool paper, const AssocObj* assoc) {
    const brivok_doc::entity::KindDescriptor& d = brivok_doc::entity::describe(e.kind.type());
    w.s(gc::kType, d.dxf_name);
    common_x(w, e, owner, paper, d.subclasses[0], assoc);
}

void second_subclass(W& w, const brivok_doc::entity::Entity& e) {
    w.s(gc::kSubclass, brivok_doc::entity::describe(e.kind.type()).subclasses[1]);
}

void common_x(W& w, const brivok_doc::entity::Entity& e, std::string_view owner, bool paper, std::string_view subclass,
              const AssocObj* assoc) {
    w.handle(gc::kHandle, e.handle.value());
    if (assoc != nullptr) {
        w.group("ACAD_REACTORS", gc::kOwner, assoc->handle);
        w.group("ACAD_XDICTIONARY", gc::kHardOwner, assoc->xdict);
    }
    w.s(gc::kOwner, owner);
    w.s(gc::kSubclass, "AcDbEntity");
    if (paper) w.i(67, 1);
    const Common& c = e.common;
    layer_and_props(w, c, nullptr);
    if (std::fabs(c.ltscale - 1.0) > 1e-12) w.f(48, c.ltscale);
    if (!c.visible) w.i(60, 1);
    switch (c.transparency.kind()) {
    case Transparency::Kind::ByLayer: break;
    case Transparency::Kind::ByBlock: w.i(440, 0x1000000); break;
    case Transparency::Kind::Percent: {
        std::int64_t t = std::min<std::int64_t>(c.transparency.value(), 90);
        w.i(440, 0x2000000 + (100 - t) * 255 / 100);
        break;
    }
    }
    if (!w.plot_style_handles.empty()) {
        auto it = w.plot_style_handles.find(upper(brivok_dxf::trim(c.plotStyle)));
        if (it != w.plot_style_handles.end()) w.s(390, it->second);
    }
    w.s(gc::kSubclass, subclass);
}

void layer_and_props(W& w, const Common& props, const Common* parent) {
    w.s(8, props.layer);
    bool bylayer_lt = same_name(props.linetype, "ByLayer");
    if (!bylayer_lt || (parent != nullptr && !same_name(parent->linetype, "ByLayer"))) w.s(6, props.linetype);
    const Color& col = props.color;
    switch (col.kind()) {
    case Color::Kind::ByLayer:
        if (parent != nullptr && parent->color.kind() != Color::Kind::ByLayer) w.i(62, 256);
        break;
    case Color::Kind::ByBlock: w.i(62, 0); break;
    case Color::Kind::Index: w.i(62, col.aci()); break;
    case Color::Kind::True: {
        auto rgb = col.rgb();
        w.i(62, col.to_aci());
        w.i(420, std::int64_t{rgb.r} * 65536 + std::int64_t{rgb.g} * 256 + rgb.b);
        break;
    }
    }
    const Lineweight& lw = props.lineweight;
    if (lw.kind() == Lineweight::Kind::ByLayer) {
        if (parent != nullptr && parent->lineweight.kind() != Lineweight::Kind::ByLayer) w.i(370, -1);
    } else {
        w.i(370, lw.to_dxf());
    }
}

}  // namespace brivok_io::dxf_write
