// Records kept as the file had them while what they describe stays as read: on reading, the
// round trip notes the text styles without a name (shape files), the layout whose paper space
// was active, the block of each table, and each entity whose extension dictionary holds its
// dimension association, its annotation scale data or a field, as it was read. On writing, that
// data goes back only with an entity no command changed since (a field: whose text no command
// changed): a changed one is written from what the model holds, and its old data, which would
// contradict it, is left out.
#pragma once

#include <cstdint>
#include <span>
#include <unordered_map>
#include <unordered_set>

#include "doc/drawing_fwd.hpp"
#include "io/dxf_raw/scan.hpp"

namespace brivok_io::dxf_raw {

// Whether an entity is the one the drawing was read with (the same record, or an equal one);
// false for an entity the drawing did not note as read.
bool unchanged(const Foreign& f, const brivok_doc::entity::Entity& e);

// On reading, once the kept objects and extras are in `f`: the shape-file styles of `tables`,
// the active layout (from the LAYOUT `objects` and the block records of `tables`), the block of
// each table among `table_records` (ACAD_TABLE records of the ENTITIES and BLOCKS sections), and
// the entities whose kept extension dictionaries hold association or annotation scale data (for
// a record `attached` to an entity, an attribute by its handle, its entity stands for it), and
// the groups of each LEADER record among `leaders` that tie it to an annotation (it names one by
// a usable handle), each with its entity as read.
void note_as_read(std::span<const Record> tables, std::span<const Record> objects, std::span<const Record> table_records,
                  std::span<const Record> leaders, const std::unordered_map<std::uint64_t, std::uint64_t>& attached,
                  const brivok_doc::Drawing& d, Foreign& f);
// Groups a leader keeps before its vertices (the annotation's kind, hook, box and colour); the
// others come after them.
bool leader_group_before_path(std::int32_t code);
// The leaders that write their kept tie: each still the one read, its annotation still in the
// drawing as a multiline text, a tolerance or a block reference. Leader -> annotation handle.
std::unordered_map<std::uint64_t, std::uint64_t> leader_links(const brivok_doc::Drawing& d);

// What a write does with the kept data of entities.
struct EntityData {
    // Kept objects not written back: the data of an entity changed since it was read.
    std::unordered_set<std::uint64_t> stale;
    // Dimensions whose kept association object is written back (the writer makes none for them).
    std::unordered_set<std::uint64_t> dims_keeping_assoc;
    // Records whose kept annotation scale data is written back: their annotative mark goes with it.
    std::unordered_set<std::uint64_t> annotation_kept;
};
EntityData entity_data(const brivok_doc::Drawing& d);

}  // namespace brivok_io::dxf_raw
