// The kinds whose DXF reading and writing live in one file of this folder, each driven by its
// code-to-field table (fields.hpp). The reader and the writer ask here first; a kind found here
// needs no case of its own in either.
#pragma once

#include <string_view>

#include "doc/drawing_fwd.hpp"
#include "doc/entity/entity.hpp"
#include "io/dxf_read/groups.hpp"
#include "io/dxf_write/writer.hpp"

namespace brivok_io::dxf_kinds {

struct KindIo {
    // The record from the groups after its group 0, given its common properties.
    brivok_doc::entity::EntityKind (*read)(dxf_read::Tags tags, const brivok_doc::entity::Common& common);
    // The whole record: group 0, head and groups.
    void (*write)(dxf_write::W& w, const brivok_doc::entity::Entity& e, std::string_view owner, bool paper);
    // ---- m310t ----
    // In place of `write` (then null), for a kind whose record points at records planned for the
    // whole write (a style, a definition): the whole record, given the drawing and the write's
    // context; nothing when the plan has no place for it.
    void (*write_in_context)(dxf_write::W& w, const brivok_doc::Drawing& d, const brivok_doc::entity::Entity& e,
                             std::string_view owner, bool paper, const dxf_write::Ctx& ctx) = nullptr;
};

// The reading and writing of a kind, or null for a kind read and written elsewhere.
const KindIo* kind_io(brivok_doc::entity::EntityKind::Type t);

// One per file.
extern const KindIo kLineIo;
extern const KindIo kPointIo;
extern const KindIo kCircleIo;
extern const KindIo kArcIo;
extern const KindIo kEllipseIo;
extern const KindIo kRayIo;
extern const KindIo kXLineIo;
extern const KindIo kSolidIo;
extern const KindIo kTraceIo;
extern const KindIo kFace3dIo;
extern const KindIo kToleranceIo;
extern const KindIo kLeaderIo;
extern const KindIo kWipeoutIo;
extern const KindIo kSplineIo;
extern const KindIo kHelixIo;
// ---- m310t ----
extern const KindIo kTextIo;
extern const KindIo kAttDefIo;
extern const KindIo kMTextIo;
extern const KindIo kMLineIo;
extern const KindIo kImageIo;

}  // namespace brivok_io::dxf_kinds
