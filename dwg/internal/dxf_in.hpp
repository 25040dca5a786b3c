// Reading DXF text into the codec's document: the DXF-parse direction of the field programs,
// and the completion of what DWG needs and DXF leaves out (control objects, ownership lists and
// chains, class numbers, header handles, the standard entries and objects every drawing has).
// The document that comes out is complete for every release the writer knows.
#pragma once

#include <array>
#include <cmath>
#include <cstdint>
#include <deque>
#include <expected>
#include <functional>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "dwg/codec.hpp"
#include "dwg/document.hpp"
#include "dwg/internal/schema.hpp"
#include "dwg/internal/spline_fit.hpp"
#include "dxf/tag.hpp"
#include "dxf/tag_reader.hpp"

namespace brivok_dwg::internal {

// The tables whose entries records name.
enum class Table : std::uint8_t {
    Layer, Ltype, Style, Dimstyle, Block, Ucs, View, Vport, Appid, MlineStyle, TableStyle, Count
};

// The name a shape's style reference is resolved by: DXF names no shape file for a shape, and
// the text style of a shape file is unnamed, so a shape takes the drawing's first such style.
// No table entry can be called this (names hold no '*' outside blocks).
inline constexpr std::string_view shape_file_style = "*SHAPE FILE";

class DxfReader;

// A field of a record's program as a parser has looked it up: its slot (-1 when the program has
// no such field) and its name, for the error of a slot the program lacks.
struct FieldSlot {
    int slot = -1;
    std::string_view name;
};

// One DXF record being read into one document record.
class DxfIn {
public:
    // `rec` is held by the caller while this reads it: no count is taken for each record.
    DxfIn(DxfReader& reader, const std::shared_ptr<Record>& rec, std::span<const brivok_dxf::Tag> groups)
        : tags(groups), rec_(rec.get()), shared_(&rec), reader_(reader) {}
    DxfIn(DxfReader&, std::shared_ptr<Record>&&, std::span<const brivok_dxf::Tag>) = delete;

    Record& rec() { return *rec_; }
    const Schema* schema() const { return rec_->schema; }
    const std::shared_ptr<Record>& shared() const { return *shared_; }
    // The DXF file's release ($ACADVER).
    Release release() const;
    // Fit data of the record that its DWG form cannot hold, kept as extended data instead.
    void keep_fit(KeptFit fit);
    // The name of a shape whose number is not known, kept as extended data instead.
    void keep_shape_name(std::string name);

    // The groups of the record after its group 0 (common groups included).
    std::span<const brivok_dxf::Tag> tags;
    // Its extended data, from the first 1001 on; empty where a caller gives none.
    std::span<const brivok_dxf::Tag> xdata;

    // The first group with `code` in `in` (the record's groups by default), or null.
    const brivok_dxf::Tag* find(int code) const {
        if (static_cast<unsigned>(code) >= kIndexed || tags.size() < kIndexFrom) return find(code, tags);
        return find_indexed(code);
    }
    static const brivok_dxf::Tag* find(int code, std::span<const brivok_dxf::Tag> in);
    // The value of the first group with `code` in `in`, or `fallback`; a real that is not
    // finite reads as 0.
    static double real_in(std::span<const brivok_dxf::Tag> in, int code, double fallback = 0);
    static std::int64_t integer_in(std::span<const brivok_dxf::Tag> in, int code, std::int64_t fallback = 0);
    bool has(int code) const { return find(code) != nullptr; }
    double real(int code, double fallback = 0) const;
    std::int64_t integer(int code, std::int64_t fallback = 0) const;
    std::string text(int code) const;
    // The same where the group holds it, with no copy; `made` holds it where the group holds
    // a number. Good while the groups and `made` are.
    std::string_view text_at(int code, std::string& made) const;
    // A point from `code`, `code`+10 and `code`+20 (2D: Z is 0).
    Point3 point(int code, Point3 fallback = {}) const;
    // The same where `first` is `find(code)`, found already.
    Point3 point_from(const brivok_dxf::Tag* first, int code, Point3 fallback = {}) const;
    // The groups after the subclass marker `marker` (group 100), or none.
    std::span<const brivok_dxf::Tag> after(std::string_view marker) const;
    // The groups of subclass `marker`, up to the next subclass; empty without it.
    std::span<const brivok_dxf::Tag> subclass(std::string_view marker) const;

    // The record's field in slot `f`, looked up by name or beforehand (`FieldSlots`); a
    // `FieldError` when the program has no such field.
    Value& field(FieldSlot f) {
        if (f.slot < 0 || static_cast<std::size_t>(f.slot) >= rec_->fields.size()) record_field_error(*rec_, f.name);
        return rec_->fields[static_cast<std::size_t>(f.slot)];
    }
    Value& field(std::string_view name) { return field(slot(name)); }
    // The field in slot `slot` of the record's program, for a caller that has looked it up.
    Value& field_at(std::size_t slot);
    bool has_field(std::string_view name) const { return slot_of(name) >= 0; }
    void set(FieldSlot f, std::int64_t v) { put<std::int64_t>(field(f), v); }
    void set(FieldSlot f, int v) { put<std::int64_t>(field(f), std::int64_t{v}); }
    void set(FieldSlot f, double v) { put<double>(field(f), v); }
    void set(FieldSlot f, Point3 v) { put<Point3>(field(f), v); }
    void set(FieldSlot f, std::string v) { put<Text>(field(f), std::string_view(v)); }
    // `set(f, text(code))`, the text made once where it is kept.
    void set_text(FieldSlot f, int code) {
        std::string made;
        put<Text>(field(f), text_at(code, made));
    }
    // `to` holding the `T` made of `v`. A field not set yet holds nothing to destroy: it is made
    // in place, without the visit that an assignment over another alternative makes.
    template <class T, class V>
    static void put(Value& to, V&& v) {
        if (to.v.index() == 0) ::new (static_cast<void*>(&to.v)) Value::Variant(std::in_place_type<T>, std::forward<V>(v));
        else to.v = T(std::forward<V>(v));
    }
    template <class T>
    void set(std::string_view name, T v) {
        set(slot(name), std::move(v));
    }
    void set_handle(std::string_view name, std::uint64_t h, std::uint8_t code) { field(name).v = HandleRef{code, h}; }
    // For the parsers shared by kinds whose programs differ: sets the field only when the
    // program has it.
    template <class T>
    void set_if_present(FieldSlot f, T v) {
        if (f.slot >= 0) set(f, std::move(v));
    }
    template <class T>
    void set_if_present(std::string_view name, T v) {
        set_if_present(slot(name), std::move(v));
    }
    // A reference by name, resolved once every record is read.
    void set_name(FieldSlot f, Table table, std::string_view target, std::uint8_t code);
    void set_name(std::string_view name, Table table, std::string_view target, std::uint8_t code) {
        set_name(slot(name), table, target, code);
    }

    // A list field: new items are added with `add`, each a span over its values. `width` is
    // the item width of a list that a hand-written decoder fills (0: from the program).
    Items& list(std::string_view name, std::size_t width = 0);
    std::span<Value> add(Items& items);
    // `n` new items at once, as `n` calls of `add` leave them.
    void add(Items& items, std::size_t n);
    // A new item holding `first` in its first values, each made once in place, and nothing in
    // the rest: for the lists `list_of` gave their room, which `add` would fill with empty
    // values to set after. `items` must be at least that wide.
    template <class... V>
    static void append_item(Items& items, V&&... first) {
        (items.values.emplace_back(std::in_place_type<std::decay_t<V>>, std::forward<V>(first)), ...);
        for (std::size_t k = sizeof...(V); k < items.width; ++k) items.values.emplace_back();
        ++items.count;
    }
    // The list field `name` emptied, with room for `n` items taken from where the record's own
    // values come: for lists whose length is known before they are filled, which then never
    // grow (a reading's arena keeps what a growing list lets go).
    Items& list_of(std::string_view name, std::size_t n);
    // The slot of `field` in the items of the list `list_name` (-1 when absent).
    int item_slot(std::string_view list_name, std::string_view field) const;
    // A name reference held by an item value: `value` is item `index`'s slot `slot` of list `list_name`.
    void set_item_name(std::string_view list_name, std::size_t index, int slot, Table table, std::string_view target,
                       std::uint8_t code);

    // A handle group's value (hexadecimal text), 0 when absent or malformed.
    static std::uint64_t hex(const brivok_dxf::Tag* t);
    std::uint64_t hex(int code) const { return hex(find(code)); }

private:
    // The slot of field `name` in the record's program, -1 when it has none.
    int slot_of(std::string_view name) const;
    FieldSlot slot(std::string_view name) const { return {slot_of(name), name}; }

    // `find` for a code below `kIndexed` among `tags` of `kIndexFrom` groups and more: the
    // parsers look up a record's groups by code one after another, each a scan from the start,
    // so the place of each code's first group is noted in one pass, when first asked for.
    static constexpr unsigned kIndexed = 512;
    static constexpr std::size_t kIndexFrom = 8;
    static constexpr std::uint8_t kUnplaced = 255;  // not among the first 255 groups
    const brivok_dxf::Tag* find_indexed(int code) const;

    Record* rec_;
    const std::shared_ptr<Record>* shared_;
    DxfReader& reader_;
    // The groups `first_` was made for (`tags` may be set to others while a record is read).
    mutable const brivok_dxf::Tag* indexed_ = nullptr;
    mutable std::size_t indexed_size_ = 0;
    mutable std::array<std::uint8_t, kIndexed> first_;
};

// The slots of the fields a hand-written parser sets, in the programs of the records it reads:
// looked up once per program on each thread rather than by name for every record. A parser
// keeps one, thread-local, with the names in the order of its own numbering of them.
template <std::size_t N>
class FieldSlots {
public:
    using Names = std::array<std::string_view, N>;

    class Of {
    public:
        Of(const std::array<int, N>& at, const Names& names) : at_(at), names_(names) {}
        FieldSlot operator[](std::size_t k) const { return {at_[k], names_[k]}; }

    private:
        const std::array<int, N>& at_;
        const Names& names_;
    };

    // The slots of `names` in program `s` (a record's, which may be null), good until the next call.
    Of of(const Schema* s, const Names& names) {
        for (const Entry& e : entries_)
            if (e.schema == s && s) return {e.at, names};
        Entry& e = entries_[next_++ % entries_.size()];
        e.schema = s;
        for (std::size_t k = 0; k < N; ++k) e.at[k] = s ? s->block.slot_of(names[k]) : -1;
        return {e.at, names};
    }

private:
    struct Entry {
        const Schema* schema = nullptr;
        std::array<int, N> at{};
    };
    // A parser serves a few programs (the kinds of dimension, text and attributes).
    std::array<Entry, 8> entries_{};
    std::size_t next_ = 0;
};

// The records of a run of groups, as `brivok_dxf::records` gives them (views into the groups,
// which must outlive them): a long run's groups 0 are found in parts side by side.
class RecordRun {
public:
    explicit RecordRun(std::span<const brivok_dxf::Tag> tags);
    // The records of pieces that follow one another, none of which runs on into the next piece
    // (see `records_apart`): those of the pieces joined.
    explicit RecordRun(std::span<const std::span<const brivok_dxf::Tag>> pieces);
    // The same from the places of each piece's groups 0 (in the piece, in order), found
    // beforehand: its groups are not read again, and each record is made from its place when
    // asked for, by the reader that reads its groups anyway. Without places for every piece,
    // they are found.
    RecordRun(std::span<const std::span<const brivok_dxf::Tag>> pieces, std::vector<std::vector<std::uint32_t>> heads);
    RecordRun(const RecordRun&) = delete;  // the names of a copy would point into the original
    RecordRun& operator=(const RecordRun&) = delete;

    std::size_t size() const { return size_; }
    brivok_dxf::Record operator[](std::size_t i) const { return heads_.empty() ? items_[i] : noted(i); }
    // Where the records of each piece end, by their place among the records.
    std::span<const std::size_t> piece_ends() const { return piece_ends_; }

private:
    void find(std::span<const std::span<const brivok_dxf::Tag>> pieces);
    brivok_dxf::Record noted(std::size_t i) const;

    std::size_t size_ = 0;
    std::vector<brivok_dxf::Record> items_;  // as found
    // As noted: each piece and the places of its groups 0 (none at all when found).
    std::vector<std::span<const brivok_dxf::Tag>> pieces_;
    std::vector<std::vector<std::uint32_t>> heads_;
    std::vector<std::size_t> piece_ends_;
    // Of heads that hold a number; a deque, so that views stay put. Named as asked when noted,
    // from any thread.
    mutable std::deque<std::string> names_;
    mutable std::mutex naming_;
};

// Whether no record of the pieces (taken as one list) runs on from one piece into the next.
bool records_apart(std::span<const std::span<const brivok_dxf::Tag>> pieces);

// A section of groups held in runs that follow one another: the pieces of the runs it covers.
struct RunSection {
    std::string name;
    std::vector<std::span<const brivok_dxf::Tag>> pieces;
    // The places of each piece's groups 0, where the finding of the sections noted them (none
    // for a single run).
    std::vector<std::vector<std::uint32_t>> heads;
};
// The sections of the runs taken as one list, as `brivok_dxf::sections` finds them there.
std::vector<RunSection> run_sections(std::span<const std::span<const brivok_dxf::Tag>> runs);
// The same, where the pass that finds the sections first reads every group back by
// `read_back`, and the runs end at the first 0 EOF it finds: `cut` gets the runs as cut.
std::vector<RunSection> run_sections(std::span<const std::span<brivok_dxf::Tag>> runs, const Codec::ReadBack& read_back,
                                     std::vector<std::span<const brivok_dxf::Tag>>& cut);

// `v`, or 0 when it is not finite (DXF text may hold anything). Inline: the parsers call it at
// nearly every number they read.
inline double finite(double v) { return std::isfinite(v) ? v : 0.0; }

// Told, on any thread, that run `k` of the groups given is no longer needed by the reading.
using LetRunGo = std::function<void(std::size_t)>;

// Lets the groups of a run go. Inside the `let_go` of a reading, their room serves the records
// that reading makes after (its pages are in memory already), and is freed with them.
void let_run_go(brivok_dxf::TagList& list) noexcept;

// Reads DXF bytes (ASCII or binary) into a complete document.
std::expected<DxfRead, std::string> read_dxf(std::span<const std::uint8_t> bytes);
// The same from groups already read (as the tokenizer gives them).
std::expected<DxfRead, std::string> read_dxf_tags(std::span<const brivok_dxf::Tag> tags);
// The same from groups in runs that follow one another, read where they are: as the runs joined.
std::expected<DxfRead, std::string> read_dxf_runs(std::span<const std::span<const brivok_dxf::Tag>> runs);
// The same, telling `let_go` of each run read only as the records of BLOCKS and ENTITIES, and
// holding nothing the document keeps a view of, once the last of its records is read: the
// caller may let its groups go while the rest is read.
std::expected<DxfRead, std::string> read_dxf_runs(std::span<const std::span<const brivok_dxf::Tag>> runs,
                                                  const LetRunGo& let_go);
// The same, where the groups are first read back in place by `read_back` and end at the first
// 0 EOF it finds, as `run_sections` with `read_back` cuts them.
std::expected<DxfRead, std::string> read_dxf_runs(std::span<const std::span<brivok_dxf::Tag>> runs,
                                                  const LetRunGo& let_go, const Codec::ReadBack& read_back);
// For a document `read_dxf_runs` made with `let_go` and left to the process's end (never read or
// freed again): a handle whose going gives the pages of its records back to the system, side by
// side, beside whatever the process does meanwhile. None for any other reading.
std::shared_ptr<void> pages_given_back(const DxfRead& read);
// Holds `held` until the process ends, never freed: what a handle of `pages_given_back` empties.
// Without the memory for that, it is left to its other holders.
void leave_for_good(std::shared_ptr<void> held) noexcept;

// Replaces the cell styles of the table style being read with those of its cell style map: the
// groups of the CELLSTYLEMAP record under the style's extension dictionary, the R2010+ DXF form.
void tablestyle_cell_styles_in(DxfIn& in, std::span<const brivok_dxf::Tag> map);

// The lighting groups (292, 282, 141, 142, 63/421, 361) of a viewport or viewport table entry.
void lighting_in(DxfIn& in);
// The UCS groups (110-112, 79, 146, 345, 346) of a viewport, viewport table entry or view.
void ucs_groups_in(DxfIn& in);

// Runs a type's generic DXF groups (those without a hand-written parser) over the record.
void parse_groups(DxfIn& in, const std::vector<Emit>& groups);

}  // namespace brivok_dwg::internal
