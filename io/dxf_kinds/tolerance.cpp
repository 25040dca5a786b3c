// TOLERANCE: a feature control frame, its text in tolerance syntax at a point along a direction.
#include <cmath>

#include "base/utf8.hpp"
#include "doc/gdt.hpp"
#include "io/dxf_kinds/fields.hpp"
#include "io/dxf_kinds/kinds.hpp"

namespace brivok_io::dxf_kinds {

namespace {

using brivok_doc::gdt::Tolerance;

// The most characters of a frame's text that are read.
constexpr std::size_t kMaxToleranceChars = 4096;

constexpr std::array<Field<Tolerance>, 4> kToleranceFields = {{
    {.code = 3, .value = Value::Text, .text = &Tolerance::style, .absent_text = "Standard"},
    {.code = 10, .value = Value::Point, .point = &Tolerance::insert},
    {.code = 1, .value = Value::Text, .text = &Tolerance::text},
    {.code = 11, .value = Value::Point, .point = &Tolerance::dir},
}};

brivok_doc::entity::EntityKind read_tolerance(Tags tags, const brivok_doc::entity::Common&) {
    Tolerance t = read_fields<kToleranceFields>(tags);
    // A direction without length is the x axis.
    if (!(std::hypot(t.dir.x, t.dir.y) > 1e-12)) t.dir = brivok_geom::Vec3(1.0, 0.0, 0.0);
    // Never cutting a character in two.
    t.text.resize(brivok_base::utf8::first_chars(t.text, kMaxToleranceChars).size());
    return t;
}

void write_tolerance(dxf_write::W& w, const brivok_doc::entity::Entity& e, std::string_view owner, bool paper) {
    dxf_write::head(w, e, owner, paper);
    write_fields(w, e, *e.kind.get_if<brivok_doc::entity::EntityKind::Type::Tolerance>(), kToleranceFields);
}

}  // namespace

extern const KindIo kToleranceIo{.type = Type::Tolerance, .read = read_tolerance, .write = write_tolerance};

}  // namespace brivok_io::dxf_kinds
