// The state of one DXF read, and the completion that turns what DXF holds into a document the
// DWG writer can encode for every release: handles made unique, the standard table entries,
// control objects, dictionaries, layouts and default objects (materials, visual styles, the
// scale list, the standard styles) every drawing has, names resolved to handles,
// references to records left out removed, ownership lists and chains, class numbers and the
// header's handles.
#pragma once

#include <algorithm>
#include <array>
#include <functional>
#include <initializer_list>
#include <list>
#include <span>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "dwg/codec.hpp"
#include "dwg/document.hpp"
#include "dwg/internal/dxf_in.hpp"
#include "dxf/tag.hpp"

namespace brivok_dwg::internal {

// Where a name reference's value is: a field's slot, or a list field's slot, an item and the
// slot in the item. Held in place: a reference is made for many records, and settling it
// would otherwise first fetch its path from a block of its own.
class RefPath {
public:
    RefPath() = default;
    RefPath(std::initializer_list<std::size_t> at) {
        for (const std::size_t x : at)
            if (n_ < at_.size()) at_[n_++] = x;
    }
    std::size_t size() const { return n_; }
    bool empty() const { return n_ == 0; }
    std::size_t operator[](std::size_t i) const { return at_[i]; }

private:
    std::array<std::size_t, 3> at_{};
    std::uint8_t n_ = 0;
};

// A name that a record refers to, resolved to a handle once every record is read: the value
// at `path` (a slot, or a list slot, an item index and the item's slot) of `rec`.
struct NameRef {
    std::shared_ptr<Record> rec;
    RefPath path;
    Table table;
    std::string name;
    std::uint8_t code;
};

// The BLOCK and ENDBLK of a block record and the entities between them.
struct BlockDef {
    std::shared_ptr<Record> begin, end;
    std::string name;
    std::int64_t flags = 0;
    Point3 base;
    std::string xref_path, description;
    std::vector<std::shared_ptr<Record>> entities;  // top-level, in file order
};

// A list kept in the runs it was gathered in, one after another: the runs of readings side by
// side join it without being moved into one.
template <class T>
class RunList {
public:
    void push_back(T&& v) {
        if (runs_.empty()) runs_.emplace_back();
        runs_.back().push_back(std::move(v));
    }
    // Room for `n` values more in the last run.
    void reserve_more(std::size_t n) {
        if (runs_.empty()) runs_.emplace_back();
        runs_.back().reserve(runs_.back().size() + n);
    }
    // The values of `more`, after these.
    void append(RunList&& more) {
        for (std::vector<T>& run : more.runs_)
            if (!run.empty()) runs_.push_back(std::move(run));
        more.runs_.clear();
    }
    std::size_t size() const {
        std::size_t n = 0;
        for (const std::vector<T>& run : runs_) n += run.size();
        return n;
    }
    T& operator[](std::size_t i) {
        for (std::vector<T>& run : runs_) {
            if (i < run.size()) return run[i];
            i -= run.size();
        }
        return runs_.back()[i];  // past the end, as a vector's
    }
    // `f(value, i)` for the values at [from, to), in order.
    template <class F>
    void each(std::size_t from, std::size_t to, F&& f) {
        std::size_t at = 0;
        for (std::vector<T>& run : runs_) {
            const std::size_t end = at + run.size();
            for (std::size_t i = std::max(from, at); i < std::min(to, end); ++i) f(run[i - at], i);
            at = end;
            if (at >= to) break;
        }
    }
    std::vector<std::vector<T>>& runs() { return runs_; }
    void swap(RunList& other) noexcept { runs_.swap(other.runs_); }

private:
    std::vector<std::vector<T>> runs_;
};

// Whether the completion looks for records of this name among all (see DxfReader::heads).
bool sought_by_name(std::string_view name);

class DxfReader {
public:
    Release release = Release::AC1032;  // the DXF's $ACADVER
    Document doc;
    DxfReadStats stats;
    // The class number of each CLASS record of the DXF by its place (proxies name classes by
    // place, from 500): a repeated class takes the number of its first record, one without a
    // name 0.
    std::vector<std::uint16_t> class_at;

    std::vector<NameRef> refs;
    // Header variables naming table entries: the variable's index in the header and the name.
    struct HeaderRef {
        std::size_t var;
        Table table;
        std::string name;
    };
    std::vector<HeaderRef> header_refs;
    // Extended data groups of each record, encoded once the application ids are known.
    std::vector<std::pair<std::shared_ptr<Record>, std::span<const brivok_dxf::Tag>>> xdata;
    // Splines whose fit data go as extended data, added once the application ids are known.
    std::vector<std::pair<std::shared_ptr<Record>, KeptFit>> kept_fits;
    // Shapes whose names go as extended data (see `kept_shape_name_groups`), likewise.
    std::vector<std::pair<std::shared_ptr<Record>, std::string>> kept_shape_names;
    // Entities in a colour book's colour, with its names as group 430 gives them; they refer to
    // its colour object once the dictionaries are known.
    std::vector<std::pair<std::shared_ptr<Record>, std::string>> color_books;
    // Table entries by name (upper case) per table, filled as entries are read.
    std::array<std::unordered_map<std::string, std::uint64_t>, static_cast<std::size_t>(Table::Count)> names;
    // The control object of each table (by its DXF table name) and its entries in file order.
    struct TableData {
        std::shared_ptr<Record> control;
        std::vector<std::shared_ptr<Record>> entries;
    };
    std::unordered_map<std::string, TableData> tables;
    std::unordered_map<std::uint64_t, BlockDef> blocks;      // by block record handle
    std::vector<BlockDef> orphan_blocks;                       // blocks without a block record
    std::vector<std::shared_ptr<Record>> top;                 // top-level entities in file order
    // The VERTEX, ATTRIB and SEQEND records of each POLYLINE and INSERT.
    std::unordered_map<const Record*, std::vector<std::shared_ptr<Record>>> children;
    // The layer and linetype each entity names. The record is held by `all` while these are
    // read: a count of its own here would cost a locked step on every entity, twice.
    // The names point into `entity_name_texts`, where each text the reading met is kept once:
    // a drawing's million entities name a few layers and linetypes.
    struct EntityNames {
        Record* rec;
        const std::string* layer;  // null: none or empty, layer "0"
        const std::string* ltype;  // null: none or empty
    };
    RunList<EntityNames> entity_names;
    std::list<std::string> entity_name_texts;  // a list: joined readings splice theirs, in place
    std::vector<std::shared_ptr<Record>> all;                 // every record read, in file order
    // The handle of each record of `all` by place, as it was read, with `sought` set where the
    // completion looks for the record by its name: its first pass over every record then
    // fetches only those. Noted by the reading only, in the runs of its readers (joined into one
    // list, they would raise the save's peak); of use while as long as `all` and whole.
    static constexpr std::uint64_t sought = std::uint64_t{1} << 63;
    RunList<std::uint64_t> heads;
    bool heads_whole = true;  // no handle read took the bit of `sought`
    void note_head(const Record& rec) {
        const std::uint64_t h = rec.common.handle;
        if (h & sought) heads_whole = false;
        heads.push_back(sought_by_name(rec.name) ? h | sought : std::uint64_t{h});
    }
    std::unordered_set<std::uint64_t> dropped;                // handles of records left out
    std::uint64_t max_handle = 0;

    std::uint64_t new_handle() { return ++max_handle; }
    std::uint64_t name_lookup(Table t, std::string_view name) const;
};

// Completes the document of `r`.
void complete(DxfReader& r);

// Extended data groups (from the first 1001 on) as the DWG bytes of each application, texts as
// UTF-16; `app` gives the handle of an application id by name, `layer` that of a layer.
std::vector<Eed> encode_xdata(std::span<const brivok_dxf::Tag> groups,
                              const std::function<std::uint64_t(std::string_view)>& app,
                              const std::function<std::uint64_t(std::string_view)>& layer);

// The bytes of extended data with their texts turned from one form into the other: UTF-16
// (R2007 and later) or code-page bytes with the code page number (earlier releases).
std::vector<std::uint8_t> transcode_eed(std::span<const std::uint8_t> data, bool to_unicode, std::uint16_t codepage);
// The same for the data of an XRECORD.
std::vector<std::uint8_t> transcode_xrecord(std::span<const std::uint8_t> data, bool to_unicode, std::uint16_t codepage);

}  // namespace brivok_dwg::internal
