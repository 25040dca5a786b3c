// 3DFACE: four corners in world space and the flags of its invisible edges.
#include "io/dxf_kinds/fields.hpp"
#include "io/dxf_kinds/kinds.hpp"

namespace brivok_io::dxf_kinds {

namespace {

using brivok_doc::entity::Face3d;

// A group 32 lies 22 above the row's code 10, which makes it corner 2, axis 2: the third corner's
// Z. `fourth_is_third` stays false, so a missing fourth corner reads as 0, 0, 0 and does not
// repeat the third.
constexpr std::array<Field<Face3d>, 2> kFace3dFields = {{
    {.code = 10, .value = Value::Corners, .corners = &Face3d::corners},
    {.code = 70, .value = Value::Byte, .byte = &Face3d::hidden_edges},
}};

brivok_doc::entity::EntityKind read_face3d(Tags tags, const brivok_doc::entity::Common&) {
    return read_fields<kFace3dFields>(tags);
}

void write_face3d(dxf_write::W& w, const brivok_doc::entity::Entity& e, std::string_view owner, bool paper) {
    dxf_write::head(w, e, owner, paper);
    // The entity must already hold a Face3d, as the result of `get_if` is dereferenced directly.
    write_fields(w, e, *e.kind.get_if<brivok_doc::entity::EntityKind::Type::Face3d>(), kFace3dFields);
}

}  // namespace

extern const KindIo kFace3dIo{.type = Type::Face3d, .read = read_face3d, .write = write_face3d};

}  // namespace brivok_io::dxf_kinds
