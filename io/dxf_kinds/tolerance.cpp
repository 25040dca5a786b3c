// TOLERANCE: a feature control frame, its text in tolerance syntax at a point along a direction.
#include <cmath>
#include <string>
#include <string_view>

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

// A line feed breaks the frame into rows as "^J" does, but a DXF group cannot hold it (it would
// be written as a space, joining the rows): it goes to the file as the frame's own "^J".
std::string file_text(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        if (c == '\n') {
            out += "^J";
        } else {
            out += c;
        }
    }
    return out;
}

void write_tolerance(dxf_write::W& w, const brivok_doc::entity::Entity& e, std::string_view owner, bool paper) {
    dxf_write::head(w, e, owner, paper);
    const Tolerance& given = *e.kind.get_if<brivok_doc::entity::EntityKind::Type::Tolerance>();
    if (given.text.find('\n') == std::string::npos) {
        write_fields(w, e, given, kToleranceFields);
        return;
    }
    Tolerance written = given;
    written.text = file_text(given.text);
    write_fields(w, e, written, kToleranceFields);
}

}  // namespace

extern const KindIo kToleranceIo{.type = Type::Tolerance, .read = read_tolerance, .write = write_tolerance};

}  // namespace brivok_io::dxf_kinds
