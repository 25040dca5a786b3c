#include "io/dxf_write/entity.hpp"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <limits>
#include <optional>
#include <utility>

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

namespace {

// The length of the shortest text of `v` that reads back as it, in scientific form.
std::ptrdiff_t spelled(double v) {
    char buf[32];
    return std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific).ptr - buf;
}

// Of `full` (the angle when `own`) and the doubles `step(i)` for i from 1 to 8 (below, above,
// nearest first) that turn into `rad` again, the one of fewest digits, the first among equals.
template <class Step>
double shortest_of(double full, double rad, std::ptrdiff_t own, Step step) {
    double best = full;
    std::ptrdiff_t best_len = own;
    for (int i = 1; i <= 8; ++i) {
        const auto [below, above] = step(i);
        for (const double c : {below, above}) {
            if (c * kRadPerDeg != rad) continue;
            if (const auto n = spelled(c); n < best_len) {
                best = c;
                best_len = n;
            }
        }
    }
    return best;
}

constexpr std::ptrdiff_t kNotOwn = std::numeric_limits<std::ptrdiff_t>::max();

// The same for a `full` of size in [1e-99, 1e99), found mostly without the search. Two decimals
// of at most 14 digits lie at least 1e-14 of their size apart, 16 steps of a double there at most
// 4e-15: one of the 17 doubles spelled in 14 digits or fewer is the only one, and, exponents
// being of two digits, spelled shorter than all the others. It is `full` itself or the double
// that the shortest text of `full` rounded to 14 digits names; taken when it turns into `rad`.
double shortest_near(double full, double rad) {
    char buf[40];
    char* end = std::to_chars(buf, buf + sizeof buf, full, std::chars_format::scientific).ptr;
    const std::ptrdiff_t own = full * kRadPerDeg == rad ? end - buf : kNotOwn;
    char* const e = std::find(buf, end, 'e');
    char* const first = buf + (buf[0] == '-' ? 1 : 0);
    // d.ddd: the point follows the first digit when there are more.
    const std::ptrdiff_t digits = e - first > 1 ? e - first - 1 : 1;
    if (digits <= 14 && own != kNotOwn) return full;
    if (digits > 14) {
        // The first 14 digits, the last raised when the next is 5 or more; a carry into the first
        // digit is left to the search.
        char* const last = first + 14;
        bool carried_out = false;
        if (last[1] >= '5') {
            char* c = last;
            for (; c > first && (*c == '9' || *c == '.'); --c)
                if (*c == '9') *c = '0';
            carried_out = *c == '9';
            ++*c;
        }
        double q = 0.0;
        end = std::copy(e, end, last + 1);
        if (!carried_out && std::from_chars(buf, end, q, std::chars_format::scientific).ec == std::errc()) {
            const std::int64_t steps = std::bit_cast<std::int64_t>(q) - std::bit_cast<std::int64_t>(full);
            if (steps >= -8 && steps <= 8 && q * kRadPerDeg == rad) return q;
        }
    }
    // Away from zero and the largest doubles a neighbour is a step of the bits.
    const auto bits = std::bit_cast<std::int64_t>(full);
    const std::int64_t down = full > 0.0 ? -1 : 1;
    return shortest_of(full, rad, own, [&](int i) {
        return std::pair{std::bit_cast<double>(bits + down * i), std::bit_cast<double>(bits - down * i)};
    });
}

}  // namespace

double degrees(double rad) {
    const double full = rad * kDegPerRad;
    if (!std::isfinite(full) || full == 0.0) return full;
    // The angle the file held is `full` or one of the few doubles next to it that turn into
    // `rad` again: of those, the one of fewest digits (the nearest to `full` among equals), so
    // that 250 stays 250 and a 16-digit decimal keeps its 16 digits. `full` itself only when it
    // turns into `rad` again: a shorter text that reads back as other radians would move the
    // angle. Zero is spelled shortest of all.
    if (const double size = std::fabs(full); size >= 1e-99 && size < 1e99) return shortest_near(full, rad);
    double below = full, above = full;
    return shortest_of(full, rad, full * kRadPerDeg == rad ? spelled(full) : kNotOwn, [&](int) {
        below = std::nextafter(below, -HUGE_VAL);
        above = std::nextafter(above, HUGE_VAL);
        return std::pair{below, above};
    });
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
    const std::vector<std::uint64_t>* followers = nullptr;
    if (w.followers) {
        if (auto it = w.followers->find(e.handle.value()); it != w.followers->end()) followers = &it->second;
    }
    if (assoc != nullptr || followers != nullptr) {
        w.s(gc::kAppGroup, "{ACAD_REACTORS");
        if (assoc != nullptr) w.s(gc::kOwner, assoc->handle);
        if (followers != nullptr)
            for (std::uint64_t h : *followers) w.handle(gc::kOwner, h);
        w.s(gc::kAppGroup, "}");
    }
    if (assoc != nullptr) w.group("ACAD_XDICTIONARY", gc::kHardOwner, assoc->xdict);
    w.s(gc::kOwner, owner);
    w.s(gc::kSubclass, "AcDbEntity");
    if (paper) w.i(67, 1);
    const Common& c = e.common;
    layer_and_props(w, c, nullptr);
    scale_and_visibility(w, c);
    // ByBlock names no plot style object; its kind (380) says so, where 390 would say nothing.
    if (same_name(brivok_dxf::trim(c.plotStyle), "ByBlock")) {
        w.i(380, 1);
    } else if (!w.plot_style_handles.empty()) {
        if (const std::string* h = w.plot_style_handle(c.plotStyle)) w.s(390, *h);
    }
    w.s(gc::kSubclass, subclass);
}

void scale_and_visibility(W& w, const Common& c) {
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
