// INSERT with its ATTRIB (io/dxf_kinds/text.cpp) and SEQEND records.
#include "dxf/group_code.hpp"
#include "io/dxf_kinds/text.hpp"
#include "io/dxf_write/internal_kinds.hpp"

namespace brivok_io::dxf_write::kinds {

namespace gc = brivok_dxf::gc;

using brivok_doc::entity::EntityKind;
using Type = EntityKind::Type;

bool text(W& w, const Drawing& d, const Entity& e, std::string_view owner, bool paper) {
    const EntityKind& k = e.kind;
    switch (k.type()) {
    case Type::Insert: {
        const auto& r = *k.get_if<Type::Insert>();
        head(w, e, owner, paper);
        if (!r.attribs.empty()) w.i(66, 1);
        w.s(2, r.block);
        w.p(10, r.insert);
        w.f(41, r.scale.x);
        w.f(42, r.scale.y);
        w.f(43, r.scale.z);
        w.f(50, degrees(r.rotation));
        if (r.cols >= 2 || r.rows >= 2) {
            w.i(70, r.cols);
            w.i(71, r.rows);
            w.f(44, r.colSpacing);
            w.f(45, r.rowSpacing);
        }
        if (r.attribs.empty()) return true;
        for (const auto& a : r.attribs) dxf_kinds::write_attrib(w, d, e, a);
        w.s(gc::kType, "SEQEND");
        w.handle(gc::kHandle, w.h_value());
        w.handle(gc::kOwner, e.handle.value());
        w.s(gc::kSubclass, "AcDbEntity");
        w.s(8, e.common.layer);
        return true;
    }
    default: return false;
    }
}

}  // namespace brivok_io::dxf_write::kinds
