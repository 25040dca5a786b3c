// LINE: two points.
#include "io/dxf_kinds/fields.hpp"
#include "io/dxf_kinds/kinds.hpp"

namespace brivok_io::dxf_kinds {

namespace {

using brivok_doc::entity::Line;

// The one table serves both ways, so a row added here is read and written alike. The thickness row
// names no member of Line, unlike the two points.
constexpr std::array<Field<Line>, 3> kLineFields = {{
    {39, Value::Thickness},
    {10, Value::Point, &Line::a},
    {11, Value::Point, &Line::b},
}};

brivok_doc::entity::EntityKind read_line(Tags tags, const brivok_doc::entity::Common&) {
    return read_fields<kLineFields>(tags);
}

// The entity must hold a Line: the result of get_if is dereferenced unchecked.
void write_line(dxf_write::W& w, const brivok_doc::entity::Entity& e, std::string_view owner, bool paper) {
    dxf_write::head(w, e, owner, paper);
    write_fields(w, e, *e.kind.get_if<brivok_doc::entity::EntityKind::Type::Line>(), kLineFields);
}

}  // namespace

extern const KindIo kLineIo{.type = Type::Line, .read = read_line, .write = write_line};

}  // namespace brivok_io::dxf_kinds
