// Hand-off points of the DXF reader to the parts of the file that other modules read: the
// application's own extension data and the extension entities (multileaders, regions, table
// extension data, dimension-style variables, array parameters), the OBJECTS records other than
// layouts (dictionaries, groups, scales, styles, payload XRECORDs, draw order, dimension
// associations) and the round-trip capture of everything the model does not own.
//
// The reader calls each point at the place where its result is used; the modules that own them
// fill them in (ext_data.cpp, ext_extensions.cpp). An extension entity a module does not handle
// is kept as an Unknown entity with all its groups. Filling a point in changes its definition
// only, never the reader.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "color/color.hpp"
#include "doc/array_params.hpp"
#include "doc/drawing_fwd.hpp"
#include "doc/entity_fwd.hpp"
#include "doc/handle.hpp"
#include "dxf/tag.hpp"
#include "geom/vec.hpp"

namespace brivok_dxf {
struct Section;
}
namespace brivok_doc::json {
class Object;
}
namespace brivok_doc::entity {
struct Table;
struct MLeader;
struct DimAssoc;
struct DimMarks;
}  // namespace brivok_doc::entity

namespace brivok_io::dxf_read {

struct Rx;
struct Objects;
struct Placement;

namespace ext {

using Tags = std::span<const brivok_dxf::Tag>;
using Sections = std::span<const brivok_dxf::Section>;

// What a multileader read from ENTITIES keeps until its style and content can be bound after
// the OBJECTS section (io/dxf_ext/mleader.hpp binds it).
struct MLeaderPending {
    // (attribute definition handle text, value text), in record order.
    std::vector<std::pair<std::string, std::string>> attributes;
    // The MLEADERSTYLE handle text, trimmed and upper-cased.
    std::optional<std::string> style;
};

// ---- Extension entities, each from the groups of its record; none: not handled (the record
// ---- is kept as an Unknown entity).

// A multileader read from ENTITIES: binds its content block name, keeps the block, and gives
// what waits for the OBJECTS section (noted in `rx.pending_mleaders` with the entity's handle).
MLeaderPending mleader_pending(Tags tags, brivok_doc::entity::MLeader& m, const Rx& rx);

// ---- Extension data of modelled entities.
// Row styles, table breaks and data link of a table.
void table_xdata(Tags tags, brivok_doc::entity::Table& table);
// Per-viewport layer colours of a VIEWPORT record.
brivok_color::LayerColors viewport_layer_colors(Tags tags);
// The style overrides of one DIMENSION record (its ACAD DSTYLE list), as dimension-style fields.
void dimension_overrides(Tags tags, const Rx& rx, brivok_doc::json::Object& out);
// Dimension associations, arc-length point and marks kept in the application's extension data.
std::vector<brivok_doc::entity::DimAssoc> dimension_assoc(Tags tags);
std::optional<brivok_geom::Vec3> dimension_arclen(Tags tags);
void dimension_marks(Tags tags, brivok_doc::entity::DimMarks& out);

// ---- Table records.
// The array parameters stored on a BLOCK_RECORD record.
std::optional<brivok_doc::ArrayParams> block_array(Tags tags);
// The dimension-style fields of one DIMSTYLE record: its standard groups and the newer
// variables of its extension data, handle groups resolved through the maps of `rx`.
void dimstyle_fields(Tags tags, const Rx& rx, brivok_doc::json::Object& out);

// ---- OBJECTS.
// Plot style names by handle, from the first OBJECTS section, before any section is read.
void plot_style_names(Tags objects_section, Rx& rx);
// One record of an OBJECTS section other than LAYOUT (dictionaries, SCALE, GROUP, TABLESTYLE,
// MLEADERSTYLE, XRECORD, SORTENTSTABLE, DIMASSOC), collected into `objects`.
void collect_object(std::string_view type, Tags tags, Objects& objects);
// The handle seed kept in the objects; none without one.
std::optional<std::uint64_t> handle_seed(const Objects& objects);
// WIPEOUTFRAME from the frame mode of the wipeout settings object the root dictionary names,
// for a drawing whose header holds none; a mode outside 0 to 2 is ignored.
void apply_wipeout_frame(brivok_doc::Drawing& d, const Objects& objects);
// The dimension variables that files of the releases before their header held them keep among
// the drawing's variables (DIMASSOC, DIMLTYPE, DIMFXL and the like), for a drawing whose header
// holds none of that name.
void apply_dimension_variables(brivok_doc::Drawing& d, const Objects& objects);
// CANNOSCALE from the drawing's variable of that name, where files keep the current annotation
// scale; the annotation payload read after it has the last word.
void apply_current_anno_scale(brivok_doc::Drawing& d, const Objects& objects);
// The draw order of the sort tables, once the entities are placed.
void apply_sort_tables(brivok_doc::Drawing& d, const Objects& objects, const Rx& rx, const Placement& placement);
// Table styles, then the table style references of `rx`, then the constraint payload. (The
// reader then sets the annotation scale list from `objects.scales`.)
void apply_table_styles_and_constraints(brivok_doc::Drawing& d, Objects& objects, Rx& rx);
// The annotation payload, layer states, plot style tables, multileader styles and the pending
// multileaders, in that order. (The reader then applies the layouts' saved views.)
void apply_annotation_to_mleaders(brivok_doc::Drawing& d, Objects& objects, Rx& rx);
// Groups, then dimension associations (after the layouts' saved views).
void apply_groups_and_associations(brivok_doc::Drawing& d, Objects& objects, Rx& rx);

// ---- After the objects.
// Images and multilines completed from their definition and style objects.
void resolve_images(Sections sections, brivok_doc::Drawing& d);
// Without `multilines` (no multiline record in the sections) only the styles are merged.
void resolve_mlines(Sections sections, brivok_doc::Drawing& d, bool multilines = true);
// The round-trip capture: keeps in the drawing what the model does not own, for writing back.
// With `unknowns`, the entities of unknown kinds it finds (see dxf_raw::read).
void capture_round_trip(Sections sections, brivok_doc::Drawing& d, std::vector<const brivok_doc::entity::Entity*>* unknowns = nullptr,
                        bool model_known = false);

}  // namespace ext
}  // namespace brivok_io::dxf_read
