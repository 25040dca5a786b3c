// What the driver of a DXF write decides before the first tag: the block records with their
// handles, the generated blocks, the entities to walk, and the handles of the OBJECTS section.
// The section writers only read it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "doc/anno_scale.hpp"
#include "doc/drawing.hpp"
#include "doc/entity/entity.hpp"
#include "dxf/version.hpp"
#include "geom/bounds.hpp"
#include "io/dxf_write/entity.hpp"
#include "io/dxf_write/writer.hpp"

namespace brivok_render {
struct DimTextSettings;
}

namespace brivok_io::dxf_write {

using brivok_doc::Drawing;
using brivok_doc::entity::Entity;

// One paper-space layout in tab order: its block record and its LAYOUT object.
struct LayoutEntry {
    std::string record_name;    // "*Paper_Space", "*Paper_Space0", ...
    std::string record_handle;
    const brivok_doc::tables::Layout* layout = nullptr;
    std::string object_handle;  // its LAYOUT object
};

// A block definition of the drawing written as such.
struct UserBlock {
    std::string name;
    std::string record_handle;
    const brivok_doc::tables::Block* block = nullptr;
};

// A block that exists only in the written file (dimension, arrowhead and table blocks); its
// entities without a handle get one when the BLOCKS section writes them.
struct GeneratedBlock {
    std::string name;
    std::string record_handle;
    std::vector<Entity> entities;
};

// The entities the objects' plan looks at, each list in the order of all entities (most entities
// are of none of these kinds), and the plot style names they hold.
struct Candidates {
    std::vector<const Entity*> dims_with_overrides, tables, images, mlines;
    std::vector<const Entity*> associated;  // dimensions of model space and the layouts with associations
    std::vector<const Entity*> annotated;   // entities with annotation scales (ext::has_anno_scales)
    std::vector<const Entity*> hatches;     // associative hatches, whose boundary objects name them
    // Each name once whatever its case, in the order they first come; in a run's Candidates, once
    // in that run.
    std::vector<std::string_view> plot_styles;
};

// Which anonymous dimension (and table) blocks are not written again, and which dimensions get
// a new block.
struct DimBlockPlan {
    std::set<std::string> dropped;  // upper-cased names
    // The dimensions of model space and the layouts, and those of block definitions, that do
    // not keep their block, in the all-entities order, in runs.
    std::vector<std::vector<const Entity*>> space_dims, block_dims;
    // How many of `space_dims` lie in model space: they come first.
    std::size_t model_planned = 0;
    // Every dimension of model space in store order, block kept or not, in runs.
    std::vector<std::vector<const Entity*>> model_dims;
    // The dimensions among all the entities whose text point is made (not stored): no text
    // position of the user's and no block kept, in the all-entities order, in runs.
    std::vector<std::vector<const brivok_doc::entity::Dimension*>> text_dims;
    // The kinds that need a class of their own, found among all the entities.
    bool any_helix = false;
    bool any_mleader = false;
    bool any_wipeout = false;
    // What the objects' plan needs of all the entities, in runs.
    std::vector<Candidates> for_objects;
    // The handles of the entities of unknown kinds, in the all-entities order, in runs.
    std::vector<std::vector<std::uint64_t>> unknown;
};

// One named XRECORD of the drawing's own data.
struct XrecordPlan {
    std::string handle;
    std::string name;
    std::vector<std::string> chunks;
};

// Handles of the OBJECTS section, drawn before the HEADER section, and the lists its objects
// are written from.
struct ObjectPlan {
    std::string root;          // the root dictionary
    std::string group_dict;    // ACAD_GROUP
    std::string layout_dict;   // ACAD_LAYOUT
    std::string table_style_dict;  // ACAD_TABLESTYLE
    std::string scale_dict;        // ACAD_SCALELIST
    std::string plot_style_dict;   // ACAD_PLOTSTYLENAME
    std::string model_layout;  // the "Model" LAYOUT object
    std::vector<XrecordPlan> xrecords;  // BRIVOK_HANDSEED first
    std::vector<std::pair<brivok_doc::AnnoScale, std::string>> scales;  // valid scales, drawing order
    std::vector<std::pair<std::string, std::string>> plot_styles;       // (name, handle), "Normal" first
    // ACAD_WIPEOUT_VARS: the wipeout frame mode the drawing holds (0 to 2) and the handle of the
    // settings object written for it; none when the drawing holds no mode.
    std::optional<std::pair<std::int64_t, std::string>> wipeout_vars;
    // AcDbVariableDictionary, where files keep the current annotation scale: its CANNOSCALE and
    // the handles of the dictionary and of its variable; none at 1:1, or when the drawing keeps
    // the dictionary of the file it was read from.
    struct AnnoScaleVar {
        std::string value, dict, var;
    };
    std::optional<AnnoScaleVar> anno_scale_var;
};

struct Plan {
    std::string model_record;  // "*Model_Space"
    std::vector<LayoutEntry> layouts;
    std::vector<UserBlock> user_blocks;
    std::vector<GeneratedBlock> dim_blocks;
    std::vector<std::uint64_t> dim_handles;  // the handle of the dimension of each of `dim_blocks`
    std::vector<GeneratedBlock> arrow_blocks;
    std::vector<GeneratedBlock> table_blocks;
    // Model space, each layout in the drawing's order, then every block definition by name.
    std::vector<const Entity*> all_entities;
    // How many of `all_entities` lie in model space and the layouts (the first ones).
    std::size_t space_entities = 0;
    ObjectPlan objects;
    // Model-space extents, as the HEADER section writes them.
    brivok_geom::Bounds2 extents;
    // Every dimension of model space in store order (see DimBlockPlan::model_dims).
    std::vector<const Entity*> model_dims;
    // For the first of `dim_blocks`, those of model-space dimensions: the dimension and its box
    // with that block, measured as the extents measure it while the block was made.
    std::vector<std::pair<const Entity*, brivok_geom::Bounds2>> dim_boxes;
    // Entity kinds that need a class of their own, found anywhere in the all-entities list (by
    // the dimension block plan's walk).
    bool any_helix = false;
    bool any_mleader = false;
    bool any_wipeout = false;
    // Linetype name (upper-cased) -> LTYPE handle, the first of a name; the multileader styles
    // of the OBJECTS section read it.
    std::unordered_map<std::string, std::string> section_linetypes;
};

// ---- Steps of the write, in the order the driver runs them ----

// The drawing written instead of the given one when records depending on external references
// have to be left out; none when the given one is written.
std::optional<Drawing> saved_view(const Drawing& d);
// Whether a dimension is written with the block it names, as it is (its text point then as
// stored, too): it names a block the drawing holds. Commands clear the block name of the
// dimensions they change, so only those get a block of their geometry and a text point made.
bool keeps_block(const Drawing& d, const brivok_doc::entity::Dimension& dim);
// The names the drawing's blocks hold, upper-cased: a new block's name is free when this does
// not hold it upper-cased (looking each name up in the drawing goes through every block for each
// name it does not find).
std::unordered_set<std::string> held_block_names(const Drawing& d);
// The block a table is written with as it is: the one it was read with, while no command
// changed the table or the text and table styles and the drawing still holds that block; none otherwise (the table then gets
// a block of its geometry).
std::optional<std::string> kept_table_block(const Drawing& d, const Entity& table);
// First half of the dimension block plan, over `plan.all_entities`, with the dimensions found:
// also the old blocks of tables that no table keeps and nothing else names, which are not
// written again either. The one walk over every entity: what the other steps need of all of
// them is found in it too.
DimBlockPlan dim_block_plan(const Drawing& d, const Plan& plan);
// Text points taken from the geometry a dimension's block is made of, where that geometry is
// the one its text point comes from (see text_point_from).
using MadeTextPoints = std::vector<std::pair<const brivok_doc::entity::Dimension*, brivok_geom::Vec3>>;
// Second half: the dimension blocks and their record handles, with the text points their
// geometry gives.
void plan_dim_blocks(const Drawing& d, const DimBlockPlan& dims, W& w, Plan& plan, MadeTextPoints& points);
// `dim_block_names` for the blocks planned (the first of a repeated handle wins).
void name_dim_blocks(const Plan& plan, Ctx& ctx);
// Where a dimension's text is written (group 11): as stored when the user placed it or its block
// is kept, else where its geometry puts it.
brivok_geom::Vec3 dim_text_point(const Drawing& d, const brivok_doc::entity::Dimension& dim);
// Whether the geometry of a dimension whose block is not kept, made with its effective style and
// inputs that `text_point_inputs` found alike, is the one its text point is taken from, so that
// the point can be read off it: the same style, text settings and scale.
bool text_point_from(const brivok_doc::entity::Dimension& dim, bool inputs_alike);
// What of that depends on the inputs alone, told once for many dimensions made with the same.
bool text_point_inputs(const Drawing& d, const brivok_render::DimTextSettings& settings, double scale);
// `dim_text_points` of those dimensions: the points made already, and the others measured.
void plan_dim_text_points(const Drawing& d, std::span<const brivok_doc::entity::Dimension* const> dims,
                          MadeTextPoints made, Ctx& ctx);
// What the OBJECTS section's plan reads of the drawing alone: the texts of its payload records
// (none where a record is not written) and its plot style names, "Normal" first. Made apart
// from the steps that draw handles, so that it can be made beside them.
struct ObjectInputs {
    std::optional<std::vector<std::string>> constraints, layer_states, plot_styles, annotation, variables;
    std::vector<std::string> plot_style_names;
    Candidates found;  // the runs of the dimension plan joined, but for the plot style names
};
ObjectInputs object_inputs(const Drawing& d, const DimBlockPlan& dims);
// Generated blocks and the handle plans of the extension objects and of the OBJECTS section;
// installs `plot_style_handles` in the writer.
void plan_objects(const Drawing& d, W& w, Ctx& ctx, Plan& plan, ObjectInputs inputs);

// HEADER, for a DXF file or the groups of a DWG; returns the position of the $HANDSEED value tag.
std::size_t header_section(W& w, const Drawing& d, brivok_dxf::Version version, const Plan& plan, bool dwg);
void classes_section(W& w, const Ctx& ctx, const Plan& plan);
// SECTION TABLES, VPORT, LTYPE, LAYER and STYLE.
void vport_table(W& w, const Drawing& d, const Plan& plan);
void ltype_layer_style_tables(W& w, const Drawing& d, Ctx& ctx, Plan& plan);
// VIEW, UCS, APPID and DIMSTYLE.
void view_ucs_appid_dimstyle_tables(W& w, const Drawing& d, const Ctx& ctx);
// BLOCK_RECORD and ENDSEC, BLOCKS, ENTITIES.
void block_record_table(W& w, const Plan& plan);
void blocks_section(W& w, const Drawing& d, const Ctx& ctx, Plan& plan);
void entities_section(W& w, const Drawing& d, const Ctx& ctx, const Plan& plan);
// OBJECTS, up to and including its ENDSEC.
void objects_section(W& w, const Drawing& d, const Ctx& ctx, const Plan& plan);
// The groups after (1001, "BRIVOK") on the block record of an associative array's block.
TagList array_xdata(const brivok_doc::ArrayParams& params);
// Merges what the drawing kept from the file it was read from into the written list; true when
// it changed the list. `unknown`: the handles of the drawing's entities of unknown kinds.
bool round_trip_finish(W& w, const Drawing& d, std::unordered_set<std::uint64_t> unknown);
// Marks the BLOCK entities of external references (flags and path) in the finished list, held
// in runs that never split a record.
void mark_xrefs(std::span<const std::span<Tag>> runs, const Drawing& d);

// The six groups of annotative xdata: 1001 AcadAnnotative, 1000 AnnotativeData, 1002 {,
// 1070 1, 1070 1, 1002 }.
void annotative_xdata(W& w);
// The blocks of tables: their solids (fills), lines (grid) and multiline texts, handle-less.
std::vector<Entity> table_block_entities(const Drawing& d, const Entity& table);

// One LAYOUT object with its plot settings; `mm_paper` marks paper units of millimetres (a metric
// drawing), in which the plot scale is given, else inches.
void layout_object(W& w, std::string_view owner, std::string_view handle, std::string_view name,
                   std::uint32_t tab_order, std::string_view record, const brivok_doc::tables::PageSetup& page,
                   const brivok_doc::tables::SheetLimits& limits,
                   const std::optional<brivok_doc::tables::PaperView>& view, bool mm_paper);
// The extents of model space. Dimensions are measured with the blocks planned for them, which
// the file holds, so that the extents written are those the file gives when it is read. With the
// box of model space less its dimensions measured already (see tags), only the dimensions are
// measured (`plan.model_dims`), most of them boxed already (`plan.dim_boxes`).
void scan_entities(const Drawing& d, Plan& plan,
                   const std::optional<brivok_geom::Bounds2>& model_but_dimensions = std::nullopt);

}  // namespace brivok_io::dxf_write
