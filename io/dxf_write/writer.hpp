// The vocabulary of the DXF writer: `W`, the growing tag list of one write with its handle
// counter and plot-style map, and `Ctx`, the names and plans that earlier steps of a write leave
// for later ones (a record written late points at one written early through them).
//
// Every handle of a write that is not an entity's own comes from `W::h`, so the order of the
// calls fixes the handle values of the file. Handles are upper-case hexadecimal without leading
// zeros. Reals that are not finite are written as 0.0. Nothing here fails.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "doc/drawing_fwd.hpp"
#include "dxf/caret.hpp"
#include "dxf/codepage.hpp"
#include "dxf/group_code.hpp"
#include "base/ascii.hpp"
#include "dxf/tag.hpp"
#include "geom/vec.hpp"
#include "io/dxf_write/ext_plans.hpp"
#include "io/open_places.hpp"

namespace brivok_io::dxf_write {

using brivok_dxf::Tag;
using brivok_dxf::TagList;

// Upper-case hexadecimal of a handle value, without leading zeros ("0" for 0). `buf` holds 16.
std::size_t hex_to(char* buf, std::uint64_t v) noexcept;
std::string hex(std::uint64_t v);
// ASCII letters a-z raised, every other byte kept.
using brivok_base::ascii::upper;

// One dimension-style value prepared for writing.
struct DimVal {
    enum class Kind : std::uint8_t { Real, Int, Text, Handle };
    Kind kind = Kind::Real;
    double real = 0.0;
    std::int64_t integer = 0;
    std::string text;  // Text and Handle

    static DimVal of_real(double v) { return {Kind::Real, v, 0, {}}; }
    static DimVal of_int(std::int64_t v) { return {Kind::Int, 0.0, v, {}}; }
    static DimVal of_text(std::string v) { return {Kind::Text, 0.0, 0, std::move(v)}; }
    static DimVal of_handle(std::string v) { return {Kind::Handle, 0.0, 0, std::move(v)}; }
    friend bool operator==(const DimVal&, const DimVal&) = default;
};

class W {
public:
    static constexpr std::uint64_t kLastHandle = ~std::uint64_t{0};

    explicit W(std::uint64_t first_handle) : next_handle(first_handle) {}

    TagList tags;
    // The handle of every record written so far (its group 5, or 105), noted as it is written so
    // that the write can refuse a handle given twice without reading the list again.
    std::vector<std::uint64_t> record_handles;
    // The handles noted by parts written side by side, each list to go in before the value of
    // `record_handles` at its place: held apart, not copied in on one thread.
    std::vector<std::pair<std::size_t, std::vector<std::uint64_t>>> handle_parts;
    void defer_handles(std::vector<std::uint64_t>&& part) { handle_parts.emplace_back(record_handles.size(), std::move(part)); }
    // `record_handles` and the parts' handles as runs in the order they were written.
    std::vector<std::span<const std::uint64_t>> record_handle_runs() const;
    // ASCII upper-cased plot style name -> handle of its entry in the plot style name dictionary.
    std::unordered_map<std::string, std::string> plot_style_handles;
    // Object handle -> the associative hatches that follow it, written as its reactors.
    using Followers = std::unordered_map<std::uint64_t, std::vector<std::uint64_t>>;
    std::shared_ptr<const Followers> followers;
    // The handle of the entry for a plot style name (trimmed, ASCII case ignored), none when it has
    // none. Neighbouring entities mostly name the same style: the last answer is kept, by value.
    const std::string* plot_style_handle(std::string_view name);
    std::uint64_t next_handle;
    // Where the BRIVOK_HANDSEED record's value is, filled in with the seed at the end.
    std::size_t seed_record = SIZE_MAX;
    // A part of a write made on its own thread takes its new handles from `local_from` up, far
    // above any real one, and notes every group that holds one (position, value), so that the
    // part can take its real numbers once the parts before it are counted.
    std::uint64_t local_from = kLastHandle;
    std::vector<std::pair<std::size_t, std::uint64_t>> local_groups;
    // Parts of the list written side by side that wait outside it, each to go in before the
    // group of the list at its place in `deferred_pos` (the last at `deferred_at`): a write that
    // needs no step over the whole list turns them into text where they are.
    std::vector<TagList> deferred;
    std::vector<std::size_t> deferred_pos;
    std::size_t deferred_at = 0;
    // Sets a part aside to go in at the end of the list as it stands.
    void defer(TagList&& part) {
        deferred_at = tags.size();
        deferred.push_back(std::move(part));
        deferred_pos.push_back(deferred_at);
    }
    // Set, to the text's Unicode choice, for a write whose list goes straight to ASCII text and
    // needs no step over the whole of it: the parts then become text as they are written (in
    // `deferred_text`, in order, in place of `deferred`), so that the groups of a large drawing
    // are never all held at once.
    std::optional<bool> text_unicode;
    std::vector<std::string> deferred_text;
    // The store of the block definition being written, none outside one: what the entities of a
    // block may refer to besides the spaces (a hatch's boundary objects in the same block).
    const brivok_doc::store::EntityStore* block_store = nullptr;
    // Puts the parts waiting outside into the list; positions noted in the list follow.
    void merge_deferred();
    // The list and the parts waiting outside as lists that follow one another in file order,
    // taken from the writer: the stretches of the list between parts each become a list of
    // their own, the parts stay as they are.
    std::vector<TagList> take_parts();
    // The list as runs of groups in file order, the parts waiting outside among them.
    std::vector<std::span<const Tag>> runs() const;
    // The same runs, to change groups in place.
    std::vector<std::span<Tag>> mutable_runs();
    // For each run of `runs()`, the part waiting outside it is (its place in `deferred`), or
    // SIZE_MAX for a stretch of the list itself.
    std::vector<std::size_t> run_parts() const;
    // Lets go of the list and its parts side by side (tens of millions of groups in a large
    // write); the writer holds no groups after.
    void release();

    // Each fills a new tag in place: a million-entity drawing makes over ten million of them.
    void s(std::int32_t code, std::string_view text) {
        // The reader resolves escapes in every text: a literal one is guarded to read back as is.
        if (brivok_dxf::has_unicode_escape(text)) [[unlikely]] {
            std::string guarded;
            brivok_dxf::append_guarded(guarded, text);
            fresh(code).value.set_text(guarded);
        } else {
            fresh(code).value.set_text(text);
        }
        if (code == brivok_dxf::gc::kHandle || code == brivok_dxf::gc::kStyleHandle) note(text);
    }
    // A free text that the reader gives back with its caret escapes undone (a record's
    // description): escaped, so that a line break stays one and a caret reads back as itself,
    // and guarded as any text.
    void caret_text(std::int32_t code, std::string_view text) {
        if (brivok_dxf::needs_caret_escapes(text)) [[unlikely]] s(code, brivok_dxf::caret_escaped(text));
        else s(code, text);
    }
    // A single-line text read with its caret escapes undone (a text's value): its line breaks
    // go as blanks, as in any one-line group, its other control characters and carets escaped.
    void caret_line(std::int32_t code, std::string_view text) {
        if (!brivok_dxf::needs_caret_escapes(text)) [[likely]] return s(code, text);
        std::string line(text);
        for (char& c : line)
            if (c == '\r' || c == '\n') c = ' ';
        s(code, brivok_dxf::caret_escaped(line));
    }
    // A group 5 that is not a record's handle (the $HANDSEED value).
    void not_a_handle(std::int32_t code, std::string_view text) { fresh(code).value.set_text(text); }
    void f(std::int32_t code, double v) { fresh(code).value.set_real(finite(v)); }
    void i(std::int32_t code, std::int64_t v) { fresh(code).value.set_integer(v); }
    void p(std::int32_t code, double x, double y, double z) {
        f(code, x);
        f(code + 10, y);
        f(code + 20, z);
    }
    void p(std::int32_t code, const brivok_geom::Vec3& v) { p(code, v.x, v.y, v.z); }
    void p2(std::int32_t code, double x, double y) {
        f(code, x);
        f(code + 10, y);
    }
    // A handle group: the value as upper-case hexadecimal.
    void handle(std::int32_t code, std::uint64_t v) {
        char buf[16];
        fresh(code).value.set_text(std::string_view(buf, hex_to(buf, v)));
        if (code == brivok_dxf::gc::kHandle || code == brivok_dxf::gc::kStyleHandle) record_handles.push_back(v);
        if (v >= local_from) local_groups.emplace_back(tags.size() - 1, v);
    }
    // 102 "{name", code text, 102 "}": an application-defined group such as the reactors.
    void group(std::string_view name, std::int32_t code, std::string_view text);
    // Plain form: the code with the value (an empty text or the handle "0" writes nothing).
    // Xdata form: 1040, 1070, 1000 or 1005 with the value, always.
    void dimval(std::int32_t code, const DimVal& v, bool xdata);
    // A new handle: the counter as text, the counter then raised by one unless it is already the
    // largest value (where it stays; the write then refuses the file as holding a handle twice).
    std::string h();
    // The same as a number.
    std::uint64_t h_value() {
        std::uint64_t v = next_handle;
        if (next_handle != kLastHandle) ++next_handle;
        return v;
    }
    // What the (i+1)-th of the next calls of `h_value` would give, and those handles taken: for
    // handing many out side by side.
    std::uint64_t h_ahead(std::uint64_t i) const { return i < kLastHandle - next_handle ? next_handle + i : kLastHandle; }
    void skip_handles(std::uint64_t n) { next_handle = h_ahead(n); }

    static double finite(double v) { return v - v == 0.0 ? v : 0.0; }

private:
    void note(std::string_view hex_text);
    std::string last_style_, last_style_handle_;
    bool last_style_asked_ = false, last_style_found_ = false;
    Tag& fresh(std::int32_t code) {
        Tag& t = tags.emplace_back();
        t.code = code;
        return t;
    }
};

// The DIMASSOC record planned for one associative dimension: one object snap reference.
struct OsnapRef {
    bool intersection = false;
    std::uint64_t other = 0;  // the second object of an intersection
    std::int64_t snap = 0;    // object snap type
    std::uint64_t object = 0;
    double param = 0.0;
    brivok_geom::Vec3 point;
};

struct AssocObj {
    std::string xdict;   // handle of the dimension's extension dictionary
    std::string handle;  // handle of the DIMASSOC object
    std::vector<OsnapRef> refs;
    std::int64_t flags = 0;  // bit i: definition point i is associated
};

using NamedHandles = std::vector<std::pair<std::string, std::string>>;

struct Ctx {
    NamedHandles table_style_handles;   // (table style name, handle), drawing order
    NamedHandles mleader_style_handles; // (multileader style name, handle), drawing order
    std::unordered_map<std::uint64_t, std::size_t> paper_views;       // viewport handle -> layout index
    // Dimension handle -> the place of the name of the block planned for it (views of the plan's
    // names; the first of a repeated handle), and dimension (by address) -> the place of its text
    // point, measured ahead for every dimension written. Tens of thousands each in a large
    // drawing: open tables, not a node each.
    FirstPlaceOf dim_block_of;
    std::vector<std::string_view> dim_block_names;
    FirstPlaceOf dim_text_point_of;
    std::vector<brivok_geom::Vec3> dim_text_points;
    std::unordered_map<std::string, std::string> text_style_handles;  // upper-cased name -> handle
    std::unordered_map<std::string, std::string> arrow_block_handles; // trimmed, upper-cased name -> handle
    std::unordered_map<std::string, std::string> linetype_handles;    // upper-cased name -> handle
    std::unordered_map<std::string, std::string> layer_handles;       // upper-cased name -> handle
    std::unordered_map<std::uint64_t, AssocObj> assoc_plan;           // dimension handle -> DIMASSOC
    std::unordered_map<std::uint64_t, std::uint64_t> leader_links;    // leader writing its kept tie -> annotation
    std::unordered_map<std::uint64_t, std::pair<std::string, std::string>> table_blocks;  // table -> (block, record)
    std::unordered_map<std::string, std::string> block_record_handles;  // upper-cased user block name -> record
    ext::ImagePlan image_plan;
    ext::MlinePlan mline_plan;

    // The name of the block planned for the dimension of a handle, none when no block was.
    const std::string_view* dim_block_name(std::uint64_t handle) const {
        const std::size_t at = dim_block_of.find(handle);
        return at == FirstPlaceOf::kNone ? nullptr : &dim_block_names[at];
    }
    // The text point measured ahead for a dimension, none when none was.
    const brivok_geom::Vec3* dim_text_point(const void* dim) const {
        const std::size_t at = dim_text_point_of.find(reinterpret_cast<std::uintptr_t>(dim));
        return at == FirstPlaceOf::kNone ? nullptr : &dim_text_points[at];
    }
    // The STYLE handle of a text style: the name upper-cased, not trimmed.
    std::optional<std::string> style(std::string_view name) const;
    // The handle of the first pair whose name matches ignoring ASCII case; else the first pair's;
    // "0" for an empty list.
    static std::string named(const NamedHandles& list, std::string_view name);
    // A dimension-style value of a field kind (dimstyle_fields.hpp) prepared for writing, its
    // text style, arrowhead and linetype names resolved to handles here; none when it cannot be.
    std::optional<DimVal> encode(std::uint8_t kind, const nlohmann::json& value) const;
};

// Appends groups made elsewhere, noting the handles of the records among them.
inline void append(W& w, TagList&& tags) {
    for (Tag& t : tags) {
        if ((t.code == brivok_dxf::gc::kHandle || t.code == brivok_dxf::gc::kStyleHandle) && t.value.is_text()) w.s(t.code, t.text());
        else w.tags.push_back(std::move(t));
    }
}

// Opens a symbol table: a new handle, 0 TABLE, 2 name, 5 handle, 330 "0", 100 AcDbSymbolTable,
// 70 count. Returns the table's handle.
std::string table_head(W& w, std::string_view name, std::int64_t count);
// Opens a table record: a new handle, 0 type, 5 (105 for "DIMSTYLE") handle, 330 owner,
// 100 AcDbSymbolTableRecord, 100 subclass. Returns the record's handle.
std::string record_head(W& w, std::string_view type, std::string_view owner, std::string_view subclass);
// A name of an anonymous dimension block: "*D" or "*d" followed by anything.
bool is_dim_block(std::string_view name);

}  // namespace brivok_io::dxf_write
