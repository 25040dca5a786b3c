// The kinds whose DXF reading and writing live in one file of this folder, each driven by its
// code-to-field table (fields.hpp) where its groups are flat. The reader and the writer ask here
// first and have no case for these kinds: such a kind spans its descriptor, its file here and its
// DWG schema row. The registry (kinds.cpp) is built from the entries the files of this folder
// define, found by the build (cmake/kind_entries.cmake): a new file needs no list edited.
#pragma once

#include <array>
#include <optional>
#include <string_view>
#include <vector>

#include "doc/drawing_fwd.hpp"
#include "doc/entity/entity.hpp"
#include "io/dxf_read/groups.hpp"
#include "io/dxf_write/writer.hpp"

namespace brivok_io::dxf_read {
class RecordCursor;
}  // namespace brivok_io::dxf_read

namespace brivok_io::dxf_kinds {

using Type = brivok_doc::entity::EntityKind::Type;

// A file's entry is one definition at the start of a line, naming its kind first, e.g.
//     extern const KindIo kSolidIo{.type = Type::Solid, .read = read_solid, .write = write_solid};
// so that the build can list it without compiling anything (`extern`: only the registry refers
// to it, from its own file).
struct KindIo {
    // The kind the entry is for; the registry puts the entry in this kind's place.
    Type type;
    // The record from the groups after its group 0, given its common properties. Null for a kind
    // read by one of the readers below, and for one that no record of its name is read as (such a
    // record is kept whole as an unknown entity).
    brivok_doc::entity::EntityKind (*read)(dxf_read::Tags tags, const brivok_doc::entity::Common& common) = nullptr;
    // The whole record: group 0, head and groups. Null for a kind written by `write_with`.
    void (*write)(dxf_write::W& w, const brivok_doc::entity::Entity& e, std::string_view owner, bool paper) = nullptr;
    // For a kind whose record may give no entity (a layout's paper view, a further part of a
    // region) or an entity of another kind (a region kept as a polyline): read in place of `read`;
    // none for no entity.
    std::optional<brivok_doc::entity::EntityKind> (*read_or_none)(dxf_read::Tags tags,
                                                                  const brivok_doc::entity::Common& common) = nullptr;
    // For a kind whose record heads a run of records (its VERTEX records up to SEQEND): the record
    // and its run, the cursor standing at the run's first record and left after its end. None when
    // the run gives no entity; further entities made from it (faces of a mesh) go to `extras`.
    std::optional<brivok_doc::entity::EntityKind> (*read_run)(dxf_read::Tags tags, const brivok_doc::entity::Common& common,
                                                              dxf_read::RecordCursor& run,
                                                              std::vector<brivok_doc::entity::EntityKind>& extras) = nullptr;
    // For a kind whose writing needs the drawing or the plan of the write: in place of `write`.
    void (*write_with)(dxf_write::W& w, const brivok_doc::Drawing& d, const brivok_doc::entity::Entity& e,
                       std::string_view owner, bool paper, const dxf_write::Ctx& ctx) = nullptr;
};

// The reading and writing of a kind; null for Unknown only (every other kind has its file here,
// checked where the registry is built, the error naming the kind).
const KindIo* kind_io(Type t);

}  // namespace brivok_io::dxf_kinds
