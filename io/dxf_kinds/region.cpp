// REGION: no record is read as a region (a REGION record, whose body is modeler data, is kept
// whole). A region is written as closed LWPOLYLINE records, one a loop, the first carrying the
// region's structure (io/dxf_ext/region.hpp), and read again by the polyline's file.
#include "doc/entity/descriptor.hpp"
#include "dxf/group_code.hpp"
#include "io/dxf_ext/region.hpp"
#include "io/dxf_kinds/fields.hpp"
#include "io/dxf_kinds/kinds.hpp"

namespace brivok_io::dxf_kinds {

namespace {

using brivok_doc::entity::EntityKind;

void write_region(dxf_write::W& w, const brivok_doc::entity::Entity& e, std::string_view owner, bool paper) {
    std::vector<brivok_dxf::TagList> pieces = dxf_region::polylines(*e.kind.get_if<EntityKind::Type::Region>());
    const brivok_doc::entity::KindDescriptor& polyline = brivok_doc::entity::describe(EntityKind::Type::LwPolyline);
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        w.s(brivok_dxf::gc::kType, polyline.dxf_name);
        if (i == 0) {
            dxf_write::common_x(w, e, owner, paper, polyline.subclasses[0], nullptr);
        } else {
            // A further piece: the region's properties under a new handle (only those are read).
            brivok_doc::entity::Entity part{brivok_doc::Handle(w.h_value()), e.common, EntityKind(brivok_doc::entity::Wipeout{})};
            dxf_write::common_x(w, part, owner, paper, polyline.subclasses[0], nullptr);
        }
        dxf_write::append(w, std::move(pieces[i]));
    }
}

}  // namespace

extern const KindIo kRegionIo{.type = Type::Region, .write = write_region};

}  // namespace brivok_io::dxf_kinds
