// Hand-off points of the DXF writer to the extension-object modules: the drawing's own payloads and
// xdata, and the writers of image definitions, multiline styles, multileaders, regions, table data
// and table style cells (the records of images and multilines: io/dxf_kinds/). The writer calls
// each point where its groups go; until the module that owns it fills it in, each one answers as a
// drawing without that kind of data would (ext.cpp): no payload and no xdata, no image definition,
// a multiline style dictionary without styles, and no record for a multileader or region (those
// entities are left out of the file).
// Filling a point in changes its definition only, never the writer.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "doc/drawing_fwd.hpp"
#include "doc/entity_fwd.hpp"
#include "color/color.hpp"
#include "dxf/tag.hpp"
#include "geom/vec.hpp"
#include "io/dxf_write/ext_plans.hpp"
#include "io/dxf_write/writer.hpp"

namespace brivok_doc::entity {
struct Image;
struct MLeader;
struct Table;
struct Dimension;
struct DimAssoc;
namespace mline {
struct MLine;
}
namespace region {
struct Region;
}
using mline::MLine;
using region::Region;
}  // namespace brivok_doc::entity
namespace brivok_doc::tables {
struct TableStyle;
namespace cellstyle {
struct CellStyle;
}
}  // namespace brivok_doc::tables

namespace brivok_io::dxf_write::ext {

using Texts = std::vector<std::string>;

// ---- Payloads of the drawing's own data: the JSON text in pieces, none when nothing is kept.
std::optional<Texts> constraint_chunks(const brivok_doc::Drawing& d);   // BRIVOK_CONSTRAINTS
std::optional<Texts> layer_state_chunks(const brivok_doc::Drawing& d);  // BRIVOK_LAYERSTATES
std::optional<Texts> variable_chunks(const brivok_doc::Drawing& d);     // BRIVOK_VARIABLES
std::optional<Texts> plot_style_chunks(const brivok_doc::Drawing& d);   // BRIVOK_PLOTSTYLES
// BRIVOK_ANNOTATION, of the entities has_anno_scales tells, in the order model space, layouts,
// block definitions.
std::optional<Texts> anno_chunks(const brivok_doc::Drawing& d, std::span<const brivok_doc::entity::Entity* const> objects);
bool has_anno_scales(const brivok_doc::entity::Entity& e);

// ---- Xdata groups of the application BRIVOK (after its 1001), each list starting with its
// ---- keyword.
TagList assoc_xdata(const std::vector<brivok_doc::entity::DimAssoc>& assoc);  // ASSOC, non-empty list
TagList marks_xdata(const brivok_doc::entity::Dimension& d);                  // empty without marks
TagList arclen_xdata(const brivok_geom::Vec3& p);                             // ARCLEN
TagList frozen_xdata(const std::vector<std::string>& layers);                 // VPFROZEN
TagList layer_colors_xdata(const brivok_color::LayerColors& colors);          // VPCOLORS

// ---- Images: the definitions to write and their handles.
ImagePlan image_plan(const std::vector<const brivok_doc::entity::Entity*>& all, W& w);
// The image dictionary, definitions, their reactors and the raster variables, owned by `owner`.
TagList image_objects(const ImagePlan& plan, std::string_view owner);

// ---- Multiline styles: the styles to write with their handles, and their dictionary's.
MlinePlan mline_plan(const brivok_doc::Drawing& d, const std::vector<const brivok_doc::entity::Entity*>& all, W& w);
// The multiline style dictionary owned by `owner` and its MLINESTYLE objects.
TagList mline_objects(const MlinePlan& plan, std::string_view owner);


// ---- Tables and table styles.
// The texts of the TABLEX xdata of a table (keyword first); empty without extra data.
Texts table_xdata(const brivok_doc::entity::Table& t);
// The groups of one cell type of a TABLESTYLE object.
TagList cell_type_tags(const brivok_doc::tables::cellstyle::CellStyle& c, std::string_view text_style);
// The texts of the CELLSTYLES xdata (keyword first); empty without cell styles of its own.
Texts cell_styles_xdata(const brivok_doc::tables::TableStyle& s);

}  // namespace brivok_io::dxf_write::ext
