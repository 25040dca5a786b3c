// The DXF reader's working state, shared by the driver, the table reader and the entity-sequence
// reader: `Rx` (name maps keyed by handle text, block-record data, references left for the steps
// after the OBJECTS section), `Objects` (what the OBJECTS sections yield), the entries of the
// BLOCKS section and of the LAYOUT objects, and the book of entity handles that keeps every
// entity's handle distinct.
//
// Handle texts used as keys are trimmed and in ASCII upper case; block names used as keys are in
// ASCII upper case. Groups kept for later steps are views into the file's one tag list, which
// lives as long as the read.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "doc/anno_scale.hpp"
#include "doc/array_params.hpp"
#include "doc/handle.hpp"
#include "doc/handle_counter.hpp"
#include "doc/store.hpp"
#include "doc/tables/layout.hpp"
#include "geom/vec.hpp"
#include "io/dxf_read/ext.hpp"
#include "io/dxf_read/groups.hpp"

namespace brivok_io::dxf_read {

using brivok_doc::Handle;

struct StrHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view s) const noexcept { return std::hash<std::string_view>{}(s); }
};
template <class V>
using StrMap = std::unordered_map<std::string, V, StrHash, std::equal_to<>>;
using StrSet = std::unordered_set<std::string, StrHash, std::equal_to<>>;

// Dictionary entries: the name each entry gives the record of its handle, by the handle's
// number. A file may list a million entries; keyed by their texts, reading them grew faster than
// the file. A handle text that is no hexadecimal number names nothing.
class EntryNames {
public:
    // Sets the name of a handle (a later entry of one handle wins); false when the map is full
    // and the handle is new, or the text is no handle.
    bool set(std::string_view handle_text, std::string name, std::size_t cap);
    // The name of a handle text, if any.
    const std::string* find(std::string_view handle_text) const;
    bool empty() const { return names_.empty(); }
    std::size_t size() const { return names_.size(); }

private:
    std::unordered_map<std::uint64_t, std::string> names_;
};

// The handles of the entities read so far, over every sequence of the file (model space, the
// layouts and the block definitions alike), so that no two entities share one. A file handle
// already taken, or above the file handle ceiling, is replaced by a fresh one from the drawing's
// counter; the counter is kept above every file handle met.
class HandleBook {
public:
    // The handle an entity gets: its file handle when usable and not yet taken, else a fresh
    // one. None only when the counter is exhausted (the read then fails).
    std::optional<Handle> assign(brivok_doc::HandleCounter& counter, std::optional<std::uint64_t> file);
    // A fresh handle that no entity has.
    std::optional<Handle> fresh(brivok_doc::HandleCounter& counter);
    // Moves the counter past a handle read from the file (of any record, entity or not).
    static void note(brivok_doc::HandleCounter& counter, std::uint64_t file);
    // Told before any sequence is read that every file handle lies at or below `max_file` (and
    // the counter above it): fresh handles then need no book-keeping, and file handles are kept
    // in a bit set when that is small against the `tag_count` groups of the file.
    void prepare(std::uint64_t max_file, std::size_t tag_count);
    bool contains(Handle h) const;
    bool exhausted() const { return exhausted_; }

    // File handles taken side by side. Where the book keeps its file handles as bits and the
    // counter stands above all of them, taking a file handle below the counter is one bit set and
    // fresh handles never touch the bits: `mark` takes such a handle from any thread (false when
    // it was taken already or is not of that kind) and `unmark` gives a marked one back.
    bool marks_side_by_side(const brivok_doc::HandleCounter& counter) const {
        return prepared_ && !bits_.empty() && counter.next() > max_file_;
    }
    bool mark(std::uint64_t file);
    void unmark(std::uint64_t file);

private:
    static constexpr std::uint64_t kEmpty = ~std::uint64_t{0};  // never a handle a counter gives out
    bool insert(std::uint64_t v);
    void grow();
    std::vector<std::uint64_t> slots_;  // open addressing, linear probing
    std::size_t size_ = 0;
    std::vector<std::uint64_t> bits_;   // when prepared and dense: one bit per handle up to max_file_
    std::uint64_t max_file_ = 0;
    bool prepared_ = false;
    bool exhausted_ = false;
};

struct BlockRecordProps {
    std::uint8_t units = 0;  // insertion units, 0 to 255
    bool explodable = true;
    bool uniform_scale = false;
    bool annotative = false;
};

struct Rx {
    // (table entity, table style handle text) for tables whose style is given by handle.
    std::vector<std::pair<Handle, std::string>> table_style_refs;
    // Multileaders whose styles live in OBJECTS (filled by the multileader hand-off).
    std::vector<std::pair<Handle, ext::MLeaderPending>> pending_mleaders;
    StrMap<std::string> text_styles_by_handle;
    StrMap<std::string> block_records_by_handle;  // block record name as written in the file
    StrMap<std::string> linetypes_by_handle;
    StrMap<std::string> layers_by_handle;
    // (viewport, handle texts of the layers frozen in it) from the viewports' 331 groups.
    std::vector<std::pair<Handle, std::vector<std::string>>> viewport_frozen_refs;
    // Dimensions whose file gives no measurement: they hold the bare measure of their points.
    std::vector<Handle> bare_dimensions;
    StrMap<BlockRecordProps> block_record_props;  // by upper-cased block name
    StrMap<std::string> xref_paths;               // upper-cased block name to path
    StrMap<std::string> plot_styles_by_handle;
    StrMap<brivok_doc::ArrayParams> array_params;  // upper-cased block name

    // The texts of the entities' owner groups, in lists that never move their texts, so that
    // every owner handed to an item sink stays valid for the whole read.
    std::deque<std::deque<std::string>> owner_texts;

    HandleBook handles;
    // Grows whenever `block_records_by_handle` changes, so that owners resolved while entities
    // were read can be checked again when they are placed.
    std::uint64_t block_record_changes = 0;

    // Free what the read no longer needs beside its later steps (the runs' lists, the list model
    // space's store was built of); last, so joined first.
    std::jthread letting_go;
    std::jthread letting_go_items;
};

// A saved paper view of a layout.
struct LayoutView {
    std::string layout;
    double x = 0.0;
    double y = 0.0;
    double height = 0.0;
};

struct Objects {
    std::vector<brivok_doc::AnnoScale> scales;
    std::vector<std::pair<std::string, Tags>> table_styles;  // (handle text, groups)
    std::vector<Tags> dim_assocs;
    std::vector<std::pair<std::string, Tags>> mleader_styles;
    std::vector<std::pair<std::string, Tags>> groups;
    std::vector<LayoutView> layout_views;
    std::vector<std::pair<std::string, std::unordered_map<Handle, Handle>>> sort_tables;
    EntryNames dictionary_entries;  // entry handle to entry name
    // Every XRECORD as (handle text, groups), in file order; only the few payload records are
    // ever looked up, so a file of a million others pays no index for them.
    std::vector<std::pair<std::string, Tags>> xrecords;
    // Payload name ("BRIVOK_...", or the wipeout settings' entry) to the handle text of the entry
    // that names its record: the root dictionary's entry of that name, else the first in file order.
    StrMap<std::pair<std::string, bool>> entry_by_name;  // (handle text, listed by the root)
    // The WIPEOUTVARIABLES records as (handle text, frame mode of group 70), in file order.
    std::vector<std::pair<std::string, std::int64_t>> wipeout_vars;
    // The DICTIONARYVAR records as (handle text, value of group 1), in file order.
    std::vector<std::pair<std::string, std::string>> dictionary_vars;
    bool root_dictionary_seen = false;                    // the first DICTIONARY is the root
};

// One LAYOUT object as read.
struct LayoutEntry {
    std::string name;
    std::uint32_t tab_order = 0;
    std::string block_record;  // handle text of its paper-space block record, ASCII upper case
    brivok_doc::tables::PageSetup page_setup;
    std::optional<std::int64_t> paper_units;  // group 72: 0 inches, 1 millimetres, in which its scale is given
    brivok_doc::tables::SheetLimits limits;
};

// Where paper-space content goes once the layouts are built: the layout of each paper-space
// block record (by upper-cased name), and the first layout for everything else.
struct Placement {
    StrMap<std::string> paper_blocks;
    std::string default_layout;
    StrMap<std::size_t> layouts;  // layout name (exact) to the position of the first of that name

    // The layout name for a paper-space block record name in ASCII upper case.
    const std::string& layout_for(std::string_view upper_name) const;
    // The store of the first layout named exactly so; null when there is none.
    brivok_doc::store::EntityStore* layout_store(std::vector<brivok_doc::tables::Layout>& layouts, std::string_view name) const;
};

// One BLOCK ... ENDBLK span as read: its entities already in a store of their own, and the
// layers they use in order of first use (model-space content ensures them when placed).
struct BlockEntry {
    std::string name;
    std::string description;
    brivok_geom::Vec3 base;
    std::int64_t xref_flags = 0;  // group 70 masked with 12: 4 external reference, 8 overlay
    brivok_doc::store::EntityStore entities;
    std::vector<std::string> layers;
};

}  // namespace brivok_io::dxf_read
