// Drawing: one whole document in memory (header variables, tables and styles, blocks, the
// entities of model space and of each layout, views, groups, constraints, annotation scales, the
// data kept for the DXF round trip, and the counter of entity handles). Space: where an entity
// lives, model space or a layout.
//
// A drawing is cheap to copy: the copy duplicates the tables and lists, and shares by reference
// count the blocks, the round-trip record, the chunks of the group table and the chunks and index
// shards of every entity store, which are copied only when they change (doc/cow.hpp,
// doc/store.hpp, doc/tables/group_table.hpp). The session keeps undo snapshots this way.
//
// Table and style lookups match names ignoring ASCII case (doc/tables/name.hpp); the first match
// in table order wins. Spaces match layout names byte for byte.
//
// This header is included almost everywhere: it declares entities only (doc/entity_fwd.hpp);
// include doc/entity/entity.hpp to build or look into them.
#pragma once

#include <cstdint>
#include <expected>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "doc/anno.hpp"
#include "doc/anno_scale.hpp"
#include "doc/array_params.hpp"
#include "doc/dim_style.hpp"
#include "doc/entity/mline/style.hpp"
#include "doc/entity_fwd.hpp"
#include "doc/error.hpp"
#include "doc/handle.hpp"
#include "doc/handle_counter.hpp"
#include "doc/header.hpp"
#include "doc/json_object.hpp"
#include "doc/kept.hpp"
#include "doc/store.hpp"
#include "doc/table_style.hpp"
#include "doc/tables/block.hpp"
#include "doc/tables/group_table.hpp"
#include "doc/tables/layer.hpp"
#include "doc/tables/layout.hpp"
#include "doc/tables/linetype.hpp"
#include "doc/tables/mleader_style.hpp"
#include "doc/tables/text_style.hpp"
#include "doc/tables/view.hpp"
#include "geom/bounds.hpp"
#include "geom/mat.hpp"

namespace brivok_doc {

// Records the drawing holds but that are defined elsewhere; the drawing only keeps them.
// The DXF data the model does not own, kept for the round trip; opaque here.
struct Foreign;
namespace plotstyle {
struct PlotStyleTable;
}
namespace constraint {
struct Constraint;
struct Parametric;
}  // namespace constraint

// A list of records held as shared, immutable values: copying the list shares them, and a record
// is changed by putting a changed copy in its place.
template <class T>
using SharedRecords = std::vector<std::shared_ptr<const T>>;

struct Space {
public:
    static Space model() { return Space(); }
    static Space paper(std::string layout) {
        Space s;
        s.paper_ = std::move(layout);
        return s;
    }

    bool is_model() const { return !paper_.has_value(); }
    // The layout name of a paper space; empty for model space.
    const std::string& layout() const;
    // Model, or Paper("name") with the name quoted and escaped.
    std::string debug() const;

    friend bool operator==(const Space&, const Space&) = default;

private:
    std::optional<std::string> paper_;
};

struct Drawing {
    header::Header header;
    std::shared_ptr<Foreign> foreign;  // shared by copies; null until the round-trip layer keeps something
    // What copies and pieces took of `foreign` (Drawing::carry_kept). Held apart so that an edit
    // copies only this small map, never the whole record that the undo steps share.
    std::shared_ptr<const KeptCopies> kept_copies;
    std::vector<tables::Layer> layers;
    std::vector<tables::Linetype> linetypes;
    std::vector<tables::TextStyle> text_styles;
    std::vector<tables::DimStyle> dim_styles;
    std::vector<tables::MLeaderStyle> mleader_styles;
    std::vector<tables::TableStyle> table_styles;
    std::vector<entity::mline::MLineStyle> mline_styles;
    // Keyed by block name in byte order.
    std::map<std::string, std::shared_ptr<const tables::Block>, std::less<>> blocks;
    store::EntityStore model;
    std::vector<tables::Layout> layouts;
    std::vector<tables::NamedView> views;
    std::vector<tables::VportConfig> vport_configs;
    std::vector<tables::Ucs> ucss;
    std::vector<tables::LayerState> layer_states;
    tables::GroupTable groups;
    SharedRecords<plotstyle::PlotStyleTable> plot_style_tables;
    SharedRecords<constraint::Constraint> constraints;
    std::shared_ptr<const constraint::Parametric> parametric;  // null: no parameters, default settings
    std::vector<AnnoScale> anno_scales;
    HandleCounter next_handle;         // the handle the next new entity takes; starts at 256
    std::set<Handle> hidden_objects;   // hidden by the isolate and hide commands
    // The dimension that continued and baseline dimensions follow. Kept here so that undo, redo
    // and a refused command bring it back with the entities; never written to files.
    std::optional<Handle> last_dimension;

    // Layers "0" and "Defpoints" (not plotted), linetypes ByBlock, ByLayer and Continuous, the
    // default text, dimension, multileader, table and multiline styles, layouts Layout1 and Layout2, an
    // empty header.
    static Drawing bare();
    // A bare drawing with the metric header and the dimension style "ISO-25" after "Standard",
    // made current by DIMSTYLE.
    static Drawing new_metric();
    // A bare drawing with the imperial header.
    static Drawing new_imperial();

    // ---- Lookups by name (ASCII case ignored, first match) ----
    const tables::Layer* layer(std::string_view name) const;
    tables::Layer* layer(std::string_view name);
    const tables::Linetype* linetype(std::string_view name) const;
    const tables::TextStyle* text_style(std::string_view name) const;
    const tables::DimStyle* dim_style(std::string_view name) const;
    const tables::Layout* layout(std::string_view name) const;
    tables::Layout* layout(std::string_view name);
    // The name is trimmed of white space first (the stored names are not).
    const entity::mline::MLineStyle* mline_style(std::string_view name) const;
    // A copy of the style that CMLSTYLE names when it holds text (else "STANDARD"), else of the
    // style "STANDARD", else the default style.
    entity::mline::MLineStyle current_mline_style() const;
    // The block stored under exactly that name, else the first in key order whose name matches
    // ignoring ASCII case; null when none.
    std::shared_ptr<const tables::Block> block(std::string_view name) const;
    // The same block, made this drawing's own for changing (copied when another drawing shares
    // it); null when none. Valid until the block map changes.
    tables::Block* block_mut(std::string_view name);

    // ---- Dimension styles and variables (doc/dim_vars.cpp) ----
    // The style that DIMSTYLE names when it holds text, else "Standard"; null when the table
    // has no such style.
    const tables::DimStyle* current_dim_style() const;
    // The overrides a new dimension takes: for each DIM* variable the header holds, the field's
    // value once the variable is applied to the current style, where that differs from the
    // style's own (names of styles, blocks and linetypes compared ignoring ASCII case). Keyed by
    // field key; empty without a current style.
    json::Object dim_overrides() const;
    // Writes the current style's values into the DIM* variables the header already holds
    // (adding none), in the kind each holds when the value fits it, else in the field's own kind
    // (a colour as its colour number, a fractional double as a real). Never removes a variable.
    void sync_dim_vars();

    // ---- Annotative scaling (doc/anno_draw.cpp) ----
    // The first annotation scale whose name equals the given one trimmed of white space, ASCII
    // case ignored; null when none. No validity test.
    const AnnoScale* anno_scale(std::string_view name) const;
    // ANNOALLVISIBLE: true when missing or not an integer, else whether it is not 0.
    bool anno_all_visible() const;
    // The scale CANNOSCALE names (when it holds text; else "1:1"), trimmed, ASCII case ignored:
    // a copy of the first such list entry when its units and factor are finite and > 0, else the
    // unit scale "1:1".
    AnnoScale current_anno_scale() const;
    // Whether an entity of this kind is annotative through its style: the text style of a text
    // or multiline text, the block of a reference, the dimension style of a dimension, the
    // multileader style of a multileader, HPANNOTATIVE for a hatch; false for other kinds and
    // for missing styles.
    bool annotative_by_style(const entity::EntityKind& kind) const;
    // How the entity is drawn here: Plain when it is not annotative; Scaled at 1 on a layout;
    // in model space (also inside blocks and when not stored) at the current scale's factor when
    // one of its scales matches it, else Hidden when ANNOALLVISIBLE is 0, else Scaled at its
    // first scale's factor.
    anno::AnnoDraw anno_draw(const entity::Entity& e) const;

    // ---- Spaces and entities ----
    // The store of a space: model space, or the first layout whose name is byte-wise equal.
    const store::EntityStore* space(const Space& s) const;
    store::EntityStore* space_mut(const Space& s);
    // The space whose store holds the handle (model space first, then the layouts in order).
    std::optional<Space> space_of(Handle h) const;
    // The entity of a handle in model space or a layout (block definitions are not searched).
    store::EntityPtr entity(Handle h) const;
    // Of the given handles, those of model space and the layouts, each once, as they are drawn:
    // model space in its draw order, then each layout's in turn. Commands that make new objects
    // of a set take them so, and the new objects cover one another as the originals did.
    std::vector<Handle> in_draw_order(std::span<const Handle> handles) const;
    // Entities of model space and of all layouts (not those inside block definitions).
    std::uint64_t entity_count() const;
    // The named records a rename moves.
    enum class Named : std::uint8_t {
        Layer, Linetype, TextStyle, DimStyle, Block, Ucs, View, MLeaderStyle, TableStyle, MLineStyle, Group, Layout,
        VportConfig
    };
    // A named record was renamed: what the drawing keeps of it from the file it was read from
    // (its handle, extension dictionary, other applications' data: Foreign::rename) follows it.
    void rename_kept(Named kind, std::string_view from, std::string_view to);
    // A named record was removed: nothing the drawing keeps of it from its file (Foreign::forget)
    // passes to a record made later under the same name.
    void forget_kept(Named kind, std::string_view name);
    // The record changed so that what one application's data on it says (Foreign::forget_app) no
    // longer holds: that data goes, and a save does not bring the old value back in other programs.
    void forget_kept_app(Named kind, std::string_view name, std::string_view app);
    // The same for every named record `before` held that this drawing holds no more (names
    // compared as identities are): the session asks it after every command, so that no way of
    // removing a record leaves its kept data to a later namesake. A renamed record's data has
    // moved already (rename_kept). True when anything went.
    bool forget_kept_of_gone(const Drawing& before);
    // What `foreign` becomes so, in a record of its own; null when nothing kept goes.
    std::shared_ptr<Foreign> kept_without_gone(const Drawing& before) const;
    // The block a table is drawn with in a file: the one it was read with, while no command changed
    // the table or the text and table styles and the drawing still holds that block; none
    // otherwise (saving then draws the table anew and drops that block).
    std::optional<std::string> kept_table_block(const entity::Entity& table) const;
    // What the drawing keeps from the file that names the layer `from` by name (other
    // applications' data, group 1003) names `to`: a layer renamed, or merged into `to`.
    void rename_kept_layer_refs(std::string_view from, std::string_view to);
    // The entities `moved` were mapped by `m`: the positions, directions and sizes that other
    // applications' data keeps of them follow (transform_xdata).
    void transform_kept(std::span<const Handle> moved, const brivok_geom::Mat3& m);
    // Each pair's second entity was made from its first (a copy, a piece, the same object under a
    // new handle): it takes what the drawing keeps of the first from the file it was read from and
    // that goes with any copy of it (other applications' extended data, its colour-book name, its
    // material and shadow groups). An extension dictionary and reactors belong to one object and
    // stay with it.
    void carry_kept(std::span<const std::pair<Handle, Handle>> made) { carry_kept(kept(), made); }
    // The same for objects brought from another drawing, `from` what that one keeps.
    void carry_kept(const KeptData& from, std::span<const std::pair<Handle, Handle>> made);
    // The same for copies placed by `placed` from where their sources stand (a block's objects
    // put where its reference is, a copy moved): what they keep of places follows them.
    void carry_kept(const KeptData& from, std::span<const std::pair<Handle, Handle>> made,
                    const brivok_geom::Mat3& placed);
    void carry_kept(std::span<const std::pair<Handle, Handle>> made, const brivok_geom::Mat3& placed) {
        carry_kept(kept(), made, placed);
    }
    // A named record brought from another drawing, `from` what that one keeps: it takes what goes
    // with any copy of the record there (other applications' data, its colour-book name), as a
    // copied entity does; its handle and extension dictionary stay behind.
    struct BroughtRecord {
        Named kind;
        std::string from;  // its name there
        std::string to;    // its name here
    };
    void carry_kept_records(const KeptData& from, std::span<const BroughtRecord> records);
    // The same two for objects and records brought from another drawing's file (a paste, INSERT
    // of a file, IMPORT): the handles in what they take (groups 1005) named objects of that file,
    // and the same numbers here are other objects or none. Each now names the copy of an object
    // brought along (`made`), or the record of the name it named (a block under the name it was
    // brought as), or nothing. Called once for the whole bring, when every object brought has its
    // copy: a record's data may name any of them. Kept data of this drawing's own file is carried
    // as it is.
    void bring_kept(const KeptData& from, std::span<const std::pair<Handle, Handle>> made,
                    std::span<const BroughtRecord> records);
    KeptData kept() const { return {foreign, kept_copies}; }
    // `foreign` with what the copies took added, as a writer merges it; `foreign` itself when
    // they took nothing.
    std::shared_ptr<Foreign> foreign_to_write() const;
    // Adds an entity with a new handle: takes the handle, ensures its layer, finds the space's
    // store and appends the entity. Fails with "no such space Paper(\"name\")" when no layout has
    // the name (the handle stays taken and a new layer stays), and with "handle space exhausted"
    // once every handle has been given out. A handle that a space already holds (a store filled
    // past the counter) is passed over, so no two entities ever share one.
    std::expected<Handle, DocError> add(Space space, entity::Common common, entity::EntityKind kind);
    // A viewport whose id a viewport of any sheet holds already (a copy of one) is given the next
    // free id, the largest held plus 1; any other kind, or a free id, is left as it is. Adding an
    // entity does this itself; a caller that fills a store directly asks for it.
    void free_viewport_id(entity::EntityKind& kind) const;
    // The same without touching the layer table: copies and pieces of existing entities keep
    // their source's layer name as it is, listed or not.
    std::expected<Handle, DocError> add_as_is(Space space, entity::Common common, entity::EntityKind kind);
    // Takes the entity out of the space that holds it; null when none does.
    store::EntityPtr remove_entity(Handle h);
    // What replaces `was` (pieces, or what it was joined into), added to its space already,
    // takes its place and `was` goes: the heirs are drawn where it was, in the given order, and
    // stand in its place in every group that held it.
    struct Heirs {
        Handle was;
        std::span<const Handle> heirs;
    };
    void replace_by_heirs(Handle was, std::span<const Handle> heirs) { replace_by_heirs({{Heirs{was, heirs}}}); }
    // The same for many at once, each heir listed once: many in a store take one pass over it.
    void replace_by_heirs(std::span<const Heirs> all);
    // Takes out every listed entity a space holds, as remove_entity does one after the other (a
    // handle listed twice is taken once); returns how many were taken.
    std::size_t remove_entities(std::span<const Handle> handles);
    // Runs edit(Entity&) on the entity of a handle, copy on write. Fails with no_entity when no
    // space holds the handle (block definitions belong to no space).
    template <class F>
    std::expected<void, DocError> modify_entity(Handle h, F&& edit) {
        store::EntityStore* s = store_holding(h);
        if (s == nullptr || !s->modify(h, std::forward<F>(edit))) return std::unexpected(DocError::no_entity(h));
        return {};
    }
    // As modify_entity, answering whether the edit left the entity different: a command that
    // counts the objects it changed does not count one an edit had nothing to do to.
    template <class F>
    std::expected<bool, DocError> modify_entity_changed(Handle h, F&& edit) {
        bool changed = false;
        auto done = modify_entity(h, [&](auto& e) {
            const auto was = e;
            edit(e);
            changed = !(e == was);
        });
        if (!done) return std::unexpected(done.error());
        return changed;
    }
    // The box of the visible entities of a space (doc/extents.hpp measures each); empty for a
    // space with nothing measurable and for a layout that does not exist.
    brivok_geom::Bounds2 extents(const Space& s) const;
    // Shown: its visible flag is set, its layer (when the table has it) is on and not frozen, and
    // it is not among the hidden objects. A locked layer hides nothing.
    bool is_visible(const entity::Entity& e) const;
    bool is_hidden_object(Handle h) const { return hidden_objects.contains(h); }
    // The one lock rule every edit follows: the entity's layer (the first table entry whose name
    // matches, ASCII case ignored) is locked. A layer the table lacks is not locked.
    bool on_locked_layer(const entity::Entity& e) const;

    // ---- Other operations ----
    // Appends a new layer of that name when none matches; true when it did.
    bool ensure_layer(std::string_view name);
    // The prefix followed by the smallest number from 1 to 1,000,001 whose name block() does not
    // find; none when all of them are taken (a taken name would overwrite a block).
    std::optional<std::string> anonymous_block_name(std::string_view prefix) const;
    // A copy of the array parameters of an associative array's block reference, when its block
    // carries them and its contents agree with them (ArrayParams::sync_names); else none.
    std::optional<ArrayParams> array_params(const entity::Entity& e) const;

private:
    store::EntityStore* store_holding(Handle h);
    std::expected<Handle, DocError> append(const Space& space, entity::Common common, entity::EntityKind kind,
                                           bool make_layer);
};

// Whether two drawings hold the same content: every member equal, the parts the two share (blocks,
// store chunks, entities, the round-trip record) taken as equal without looking inside them. The
// session asks it of a command that took the drawing for writing, so that a command that changed
// nothing records nothing; the members are compared in the order a real change is most likely
// found (entities first), so a changed drawing answers after little work. A member added to
// Drawing must be compared here too (doc/drawing_compare.cpp).
bool same_content(const Drawing& a, const Drawing& b);

// Whether the two drawings hold the same content but for the header variable `name`.
bool same_but_header_var(const Drawing& a, const Drawing& b, std::string_view name);

// Whether `after` holds what `before` held and differs only in its handle counter, moved on by
// objects made and removed again (a typed line undone to its start). `before`'s counter must lie
// past every handle in use, so that going back to it gives no live handle out twice.
bool same_but_spent_handles(const Drawing& before, const Drawing& after);

}  // namespace brivok_doc
