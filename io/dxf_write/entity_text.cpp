// MTEXT, and INSERT with its ATTRIB (io/dxf_kinds/text.cpp) and SEQEND records.
#include "base/utf8.hpp"
#include "dxf/group_code.hpp"
#include "io/dxf_kinds/text.hpp"
#include "io/dxf_write/internal_kinds.hpp"
#include "io/mtext_codec.hpp"

namespace brivok_io::dxf_write::kinds {

namespace gc = brivok_dxf::gc;

using brivok_doc::entity::EntityKind;
using Type = EntityKind::Type;
namespace mtext_dxf = dxf_read::mtext_dxf;

namespace {

constexpr std::size_t kMTextPiece = 250;  // characters (scalar values) per group 3 or 1

// The contents in pieces of 250 characters: every piece but the last as group 3, the last as 1.
void mtext_contents(W& w, std::string_view s) {
    for (auto piece = brivok_base::utf8::first_chars(s, kMTextPiece); piece.size() < s.size();
         piece = brivok_base::utf8::first_chars(s, kMTextPiece)) {
        w.s(3, piece);
        s.remove_prefix(piece.size());
    }
    w.s(1, s);
}

}  // namespace

bool text(W& w, const Drawing& d, const Entity& e, std::string_view owner, bool paper) {
    const EntityKind& k = e.kind;
    switch (k.type()) {
    case Type::MText: {
        const auto& m = *k.get_if<Type::MText>();
        head(w, e, owner, paper);
        w.p(10, m.insert);
        w.f(40, m.height);
        w.f(41, m.width);
        w.i(71, m.attach);
        w.i(72, 1);
        mtext_contents(w, mtext_dxf::encode_contents(m.contents));
        w.s(7, m.style);
        if (m.rotation != 0.0) w.f(50, degrees(m.rotation));
        w.i(73, m.lineSpacingExact ? 2 : 1);
        w.f(44, m.lineSpacing);
        for (Tag& t : mtext_dxf::column_tags(m)) w.tags.push_back(std::move(t));
        return true;
    }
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
