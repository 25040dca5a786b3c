// DIMENSION: the points, texts, measurement and text rotation of every sub-kind from the table,
// the sub-kind from the flags (70) with a linear dimension's rotation (50), and the block name.
// The written record's tail depends on the sub-kind (its subclass markers and points), so this
// file writes it: then the style overrides (ACAD DSTYLE) and the system's own dimension data
// (BRIVOK). A dimension's overrides, associations and marks are read from the extension data by
// the sequence reader and start out empty here.
#include <cmath>
#include <limits>
#include <numbers>
#include <string>
#include <string_view>

#include "doc/dim_style.hpp"
#include "doc/entity/dimension.hpp"
#include "doc/json.hpp"
#include "dxf/group_code.hpp"
#include "dxf/number.hpp"
#include "io/dxf_kinds/fields.hpp"
#include "io/dxf_kinds/kinds.hpp"
#include "io/dxf_read/entity.hpp"
#include "io/dxf_write/dim_values.hpp"
#include "io/dxf_write/dimstyle_fields.hpp"
#include "io/dxf_write/ext.hpp"
#include "io/dxf_write/plan.hpp"
#include "render/dim/measure.hpp"

namespace brivok_io::dxf_kinds {

namespace {

namespace gc = brivok_dxf::gc;

using brivok_doc::entity::Dimension;
using brivok_doc::entity::DimKind;

// A dimension's text is multiline text: a line break it holds is drawn as a new paragraph, so it
// goes to the file as the paragraph code, where the group would hold it as a space. A carriage
// return draws nothing and is left out.
std::string dim_text_for_file(std::string_view text) {
    if (text.find_first_of("\r\n") == std::string_view::npos) return std::string(text);
    std::string out;
    out.reserve(text.size() + 8);
    for (const char c : text) {
        if (c == '\n') {
            out += "\\P";
        } else if (c != '\r') {
            out += c;
        }
    }
    return out;
}

// The record's groups: the dimension's own members, and those that give its sub-kind and block.
struct DimGroups : Dimension {
    std::uint8_t flags = 0;  // 70: the sub-kind in the low four bits, 64 ordinate x, 128 text placed
    double rotation = 0.0;   // 50: a linear dimension's
    std::string block_name;  // 2: empty for none
};

constexpr std::array<Field<DimGroups>, 13> kDimensionFields = {{
    {.code = 2, .value = Value::Text, .text = &DimGroups::block_name},
    {.code = 10, .value = Value::Point, .point = &DimGroups::defpt},
    {.code = 11, .value = Value::Point, .point = &DimGroups::textMid},
    {.code = 70, .value = Value::Byte, .byte = &DimGroups::flags},
    {.code = 42, .value = Value::Real, .real = &DimGroups::measurement, .absent = std::numeric_limits<double>::quiet_NaN()},
    {.code = 1, .value = Value::CaretText, .text = &DimGroups::text},
    {.code = 3, .value = Value::Text, .text = &DimGroups::style, .absent_text = "Standard"},
    {.code = 53, .value = Value::Angle, .real = &DimGroups::textRotation, .written_when_zero = false},
    {.code = 13, .value = Value::Point, .point = &DimGroups::p13},
    {.code = 14, .value = Value::Point, .point = &DimGroups::p14},
    {.code = 50, .value = Value::Angle, .real = &DimGroups::rotation},
    {.code = 15, .value = Value::Point, .point = &DimGroups::p15},
    {.code = 16, .value = Value::Point, .point = &DimGroups::p16},
}};

brivok_doc::entity::EntityKind read_dimension(Tags tags, const brivok_doc::entity::Common& c) {
    DimGroups g = read_fields<kDimensionFields>(tags);
    const std::uint8_t f = g.flags;
    switch (f & 15) {
    case 0: g.kind = DimKind::linear(g.rotation); break;
    case 2: g.kind = DimKind::of(DimKind::Tag::Angular); break;
    case 3: g.kind = DimKind::of(DimKind::Tag::Diameter); break;
    case 4: g.kind = DimKind::of(DimKind::Tag::Radius); break;
    case 5: g.kind = DimKind::of(DimKind::Tag::Angular3P); break;
    case 6: g.kind = DimKind::ordinate((f & 64) != 0); break;
    case 8: g.kind = DimKind::of(DimKind::Tag::ArcLength); break;
    default: g.kind = DimKind::of(DimKind::Tag::Aligned); break;  // 1, 7 and 9 to 15
    }
    if (c.extrusion.z < 0.0) g.textMid = dxf_read::ocs(c, g.textMid);
    // A file may leave the measurement out: it is then the bare measure of the points here. The
    // style's length factor is not known this early (its overrides are read after it): the reader
    // applies it once the styles are read.
    if (std::isnan(g.measurement)) {
        const double m = brivok_render::dim::measured_value(g);
        g.measurement = std::isfinite(m) ? m : 0.0;
    }
    g.userTextPos = (f & 128) != 0;
    if (!g.block_name.empty()) g.block = std::move(g.block_name);
    return static_cast<Dimension&&>(g);
}

constexpr double kTau = 2.0 * std::numbers::pi;

// An angle brought into [0, 2 pi); 0 when it is not finite.
double turn(double a) {
    if (!std::isfinite(a)) return 0.0;
    double r = std::fmod(a, kTau);
    if (r < 0.0) r += kTau;
    return r >= kTau ? 0.0 : r;
}

// 52, the oblique angle of extension lines in degrees measured from `base` (radians) and brought
// into [0, 360); nothing when there is no finite oblique angle.
void oblique_52(dxf_write::W& w, const std::optional<double>& oblique, double base) {
    if (!oblique || !std::isfinite(*oblique)) return;
    // Exact turns stay exact: the difference of an isometric oblique and base rounds, and 30
    // from a base of 90 was written as 299.99999999999994.
    using brivok_geom::exact_turn;
    w.f(52, dxf_write::degrees(exact_turn(turn(exact_turn(turn(*oblique)) - exact_turn(turn(base))))));
}

const dxf_write::DimField* field_row(std::string_view field) {
    for (const dxf_write::DimField& f : dxf_write::kDimFields)
        if (field == f.field) return &f;
    return nullptr;
}

// The ACAD DSTYLE list of a dimension's overrides.
void overrides(dxf_write::W& w, const Dimension& dim, const dxf_write::Ctx& ctx) {
    if (dim.overrides.empty()) return;
    const std::size_t mark = w.tags.size();
    w.s(gc::kXdataApp, "ACAD");
    w.s(gc::kXdataString, "DSTYLE");
    w.s(gc::kXdataControl, "{");
    bool any = false, arrows = false;
    for (const auto& [key, value] : dim.overrides.value().items()) {
        const auto field = brivok_doc::tables::DimStyle::field_name(key);
        if (!field) continue;
        const dxf_write::DimField* row = field_row(*field);
        if (row == nullptr) continue;
        const auto canonical = dxf_write::canonical_dim_value(*field, value);
        if (!canonical) continue;
        auto v = ctx.encode(row->kind, *canonical);
        // An override back to no linetype goes as the null handle, which reads back as no
        // linetype: left out, the dimension would take its style's linetype again.
        if (!v && row->kind == 8 && canonical->is_string() && brivok_dxf::trim(canonical->get_ref<const std::string&>()).empty()) {
            v = dxf_write::DimVal::of_handle("0");
        }
        if (!v || (v->kind == dxf_write::DimVal::Kind::Int && (v->integer < -32768 || v->integer > 32767))) continue;
        w.i(gc::kXdataInt16, row->code);
        w.dimval(row->code, *v, true);
        any = true;
        arrows = arrows || row->code == 343 || row->code == 344;
    }
    if (!any) {
        w.tags.resize(mark);
        return;
    }
    if (arrows) {
        w.i(gc::kXdataInt16, 173);
        w.i(gc::kXdataInt16, 1);
    }
    w.s(gc::kXdataControl, "}");
}

void write_dimension(dxf_write::W& w, const brivok_doc::Drawing& d, const brivok_doc::entity::Entity& e,
                     std::string_view owner, bool paper, const dxf_write::Ctx& ctx) {
    const Dimension& dim = *e.kind.get_if<brivok_doc::entity::EntityKind::Type::Dimension>();
    auto planned = ctx.assoc_plan.find(e.handle.value());
    dxf_write::head(w, e, owner, paper, planned != ctx.assoc_plan.end() ? &planned->second : nullptr);
    if (const std::string_view* b = ctx.dim_block_name(e.handle.value())) w.s(2, *b);
    else w.s(2, dim.block.value_or(""));
    w.p(10, dim.defpt);
    if (const brivok_geom::Vec3* p = ctx.dim_text_point(&dim)) w.p(11, *p);
    else w.p(11, dxf_write::dim_text_point(d, dim));
    std::int64_t type = 0;
    switch (dim.kind.tag) {
    case DimKind::Tag::Linear: type = 32; break;
    case DimKind::Tag::Aligned:
    case DimKind::Tag::ArcLength: type = 33; break;
    case DimKind::Tag::Angular: type = 34; break;
    case DimKind::Tag::Diameter: type = 35; break;
    case DimKind::Tag::Radius: type = 36; break;
    case DimKind::Tag::Angular3P: type = 37; break;
    case DimKind::Tag::Ordinate: type = 38 + (dim.kind.x_type ? 64 : 0); break;
    }
    w.i(70, type + (dim.userTextPos ? 128 : 0));
    // The stored measurement is written even when 0: a file without it is read as measuring
    // what its points give, so leaving 0 out would not bring 0 back.
    w.f(42, dim.measurement);
    if (!dim.text.empty()) w.caret_line(1, dim_text_for_file(dim.text));
    w.s(3, dim.style);
    if (dim.textRotation != 0.0) w.f(53, dxf_write::degrees(dim.textRotation));
    const std::optional<double>& oblique = dim.marks.oblique;
    switch (dim.kind.tag) {
    case DimKind::Tag::Linear:
        w.s(gc::kSubclass, "AcDbAlignedDimension");
        w.p(13, dim.p13);
        w.p(14, dim.p14);
        w.f(50, dxf_write::degrees(dim.kind.rotation));
        oblique_52(w, oblique, dim.kind.rotation);
        w.s(gc::kSubclass, "AcDbRotatedDimension");
        break;
    case DimKind::Tag::Aligned:
        w.s(gc::kSubclass, "AcDbAlignedDimension");
        w.p(13, dim.p13);
        w.p(14, dim.p14);
        oblique_52(w, oblique, turn(std::atan2(dim.p14.y - dim.p13.y, dim.p14.x - dim.p13.x)));
        break;
    case DimKind::Tag::ArcLength:
    case DimKind::Tag::Ordinate:
        w.s(gc::kSubclass, dim.kind.tag == DimKind::Tag::Ordinate ? "AcDbOrdinateDimension" : "AcDbAlignedDimension");
        w.p(13, dim.p13);
        w.p(14, dim.p14);
        break;
    case DimKind::Tag::Angular:
        w.s(gc::kSubclass, "AcDb2LineAngularDimension");
        w.p(13, dim.p13);
        w.p(14, dim.p14);
        w.p(15, dim.p15);
        w.p(16, dim.p16);
        break;
    case DimKind::Tag::Angular3P:
        w.s(gc::kSubclass, "AcDb3PointAngularDimension");
        w.p(13, dim.p13);
        w.p(14, dim.p14);
        w.p(15, dim.p15);
        break;
    case DimKind::Tag::Diameter:
    case DimKind::Tag::Radius:
        w.s(gc::kSubclass, dim.kind.tag == DimKind::Tag::Diameter ? "AcDbDiametricDimension" : "AcDbRadialDimension");
        w.p(15, dim.p15);
        w.f(40, 0.0);
        break;
    }
    overrides(w, dim, ctx);
    dxf_write::TagList own;
    auto add = [&own](dxf_write::TagList more) {
        own.insert(own.end(), std::make_move_iterator(more.begin()), std::make_move_iterator(more.end()));
    };
    if (dim.kind.tag == DimKind::Tag::ArcLength) add(dxf_write::ext::arclen_xdata(dim.p15));
    if (!dim.assoc.empty()) add(dxf_write::ext::assoc_xdata(dim.assoc));
    add(dxf_write::ext::marks_xdata(dim));
    if (!own.empty()) {
        w.s(gc::kXdataApp, "BRIVOK");
        dxf_write::append(w, std::move(own));
    }
}

}  // namespace

extern const KindIo kDimensionIo{.type = Type::Dimension, .read = read_dimension, .write_with = write_dimension};

}  // namespace brivok_io::dxf_kinds
