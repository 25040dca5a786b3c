// ArrayParams: how the items of an associative array are laid out. An associative array is a
// block reference to an array block; that block holds one block reference per item (to the
// source block, or to the block that replaces that item) and carries this record.
//
// The record computes its items, checks an array block's contents against itself
// (sync_names) and builds the item references (item_entities). Counts are bounded: a record
// with more than 10,000,000 items or replaced entries is not valid and yields nothing.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "base/function_ref.hpp"
#include "base/json_sink.hpp"
#include "doc/entity_fwd.hpp"
#include "doc/error.hpp"
#include "doc/handle.hpp"
#include "geom/vec.hpp"

namespace brivok_doc {

struct Drawing;
namespace store {
class EntityStore;
}

struct RectArray {
    std::uint32_t cols = 1;
    std::uint32_t rows = 1;
    double colSpacing = 0.0;    // along the array's x axis
    double rowSpacing = 0.0;    // along its y axis
    double axisAngle = 0.0;     // radians: the direction in which the columns of a row follow
    double rowElevation = 0.0;  // z added per row

    friend bool operator==(const RectArray&, const RectArray&) = default;
};

struct PolarArray {
    brivok_geom::Vec2 center;
    std::uint32_t items = 1;    // per ring
    double fill = 360.0;        // degrees
    bool rotate = true;         // items turn with the array
    std::uint32_t rows = 1;     // concentric rings, the first through the source
    double rowSpacing = 0.0;    // radial distance between rings
    double rowElevation = 0.0;

    friend bool operator==(const PolarArray&, const PolarArray&) = default;
};

using ArrayKind = std::variant<RectArray, PolarArray>;

// An item that places another block than the source. Of several entries for one item the last
// one counts.
struct ReplacedItem {
    std::uint32_t i = 0;      // column, or item along the ring
    std::uint32_t j = 0;      // row, or ring
    std::uint32_t level = 0;
    std::string block;

    friend bool operator==(const ReplacedItem&, const ReplacedItem&) = default;
};

// One generated item, in the array block's coordinates (the source's base point is its origin).
struct ArrayItem {
    brivok_geom::Vec2 position;
    double elevation = 0.0;
    double rotation = 0.0;  // radians
    std::uint32_t i = 0;
    std::uint32_t j = 0;
    std::uint32_t level = 0;

    friend bool operator==(const ArrayItem&, const ArrayItem&) = default;
};

// An open edit of an array's source objects: copies placed at one item for editing in place.
// Kept in the drawing so that undo carries it; never written to files.
struct SourceEdit {
    Handle array;                      // the array reference
    std::uint32_t i = 0;               // the item the copies were placed at
    std::uint32_t j = 0;
    std::uint32_t level = 0;
    std::vector<Handle> handles;       // the placed copies, in the source block's order
    std::uint64_t first_new_handle = 0;  // objects made later have handles at least this
    std::vector<Handle> foreign;       // objects made later from objects outside the edit

    friend bool operator==(const SourceEdit&, const SourceEdit&) = default;
};

struct ArrayParams {
    static constexpr std::uint64_t kMaxItems = 10'000'000;

    std::string source;  // name of the source block
    ArrayKind kind;
    std::uint32_t levels = 1;   // copies stacked in z
    double levelSpacing = 0.0;
    std::vector<ReplacedItem> replaced;
    std::optional<SourceEdit> edit;  // set while the source objects are open for editing

    // The most a drawing file keeps of the record: its JSON text weighed as the file's text
    // groups weigh it, counting a byte beyond ASCII as 7 and a backslash as 6 (never less).
    static constexpr std::size_t kMaxFileWeight = 4095 * 227;

    // Counts at least 1 with a product of at most kMaxItems, a source name that is not blank,
    // finite numbers, and at most kMaxItems replaced entries.
    bool is_valid() const;
    // Whether a drawing file keeps the whole record: a long replaced list can outgrow it.
    bool fits_a_file() const;
    // (columns or items) x rows x levels; the largest 64-bit value when that overflows.
    std::uint64_t item_count() const;
    // The items level by level, row by row, column by column (ring position); none when the
    // record is not valid.
    std::optional<std::vector<ArrayItem>> items() const;
    // The block placed at an item: the last replaced entry for these indices, else the source.
    // One search of the replaced list; item_entities and sync_names, which visit every item,
    // index the list once instead.
    const std::string& block_for(std::uint32_t i, std::uint32_t j, std::uint32_t level) const;
    // The item with these indices; none when the record is not valid or has no such item.
    std::optional<ArrayItem> item(std::uint32_t i, std::uint32_t j, std::uint32_t level) const;
    // Calls f(item, block placed there) for every item in item order while it answers true; the
    // replaced list is indexed once. Nothing when the record is not valid.
    void visit_items(brivok_base::FunctionRef<bool(const ArrayItem&, const std::string&)> f) const;
    // Calls f with every block the record names: the source, then each replaced entry's block.
    // An entry for an item the counts leave out still names its block: the item shows it once
    // the array grows, so whatever keeps or drops blocks counts the record as their user.
    void each_block(brivok_base::FunctionRef<void(const std::string&)> f) const;

    // Checks an array block's entities (in store order) against the record: exactly one block
    // reference per item, each to the block of its replaced entry or, for every other item, to
    // one source block (names compared ignoring ASCII case). When they agree, takes the names
    // from the references (replaced entries get their item's block name, `source` the name as
    // the first source reference spells it) and answers true; otherwise answers false and
    // changes nothing.
    bool sync_names(const store::EntityStore& block_entities);

    // The block references that fill the array block, one per item in item order: layer "0",
    // colour, linetype and lineweight ByBlock, at the item's position and elevation, turned by
    // its rotation, to block_for of its indices. Each takes a new handle from the drawing.
    // Empty (and no handle taken) when the record is not valid; fails, taking no handle, when
    // the drawing's handles cannot cover every item.
    std::expected<std::vector<entity::Entity>, DocError> item_entities(Drawing& drawing) const;

    friend bool operator==(const ArrayParams&, const ArrayParams&) = default;
};

// JSON, compact, keys in member order: the kind as an object with "type" ("rect" or "polar")
// first; "replaced" only when not empty.
void serialize(brivok_base::json::Sink& s, const ArrayKind& k);
void serialize(brivok_base::json::Sink& s, const ReplacedItem& r);
void serialize(brivok_base::json::Sink& s, const ArrayParams& p);

}  // namespace brivok_doc
