// Field programs: one per record type, an ordered list of steps that the interpreter runs to
// decode a record's DWG bits into its field bag, and a list of DXF groups that the DXF writer runs
// to write the same fields. Both refer to the fields by name, so reading, writing and the DXF
// mapping of a type stay in one table.
//
// A step reads one value with a DWG bit code into the next slot of the current block, unless it
// is a control step: a repeated group (its items are blocks of their own), a condition on an
// earlier field, or a hand-written decoder for an irregular layout. Every step carries a release
// range. Handle steps read from the handle stream, text steps from the string stream (R2007+).
#pragma once

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <memory_resource>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "dwg/document.hpp"
#include "dwg/internal/bit_writer.hpp"
#include "dwg/internal/bits.hpp"

namespace brivok_dxf {
struct Tag;
}

namespace brivok_dwg::internal {

// Release names as the format notes give them.
inline constexpr Release R2000 = Release::AC1015, R2004 = Release::AC1018, R2007 = Release::AC1021,
                         R2010 = Release::AC1024, R2013 = Release::AC1027, R2018 = Release::AC1032;

enum class Code : std::uint8_t {
    B, BB, B3, BS, BL, BLL, BD, RC, RS, RL, RD,
    P2RD, P3RD, P2BD, P3BD, BE, BT,
    TV,      // text (string stream from R2007)
    TVD,     // text always in the data stream
    TU,      // UTF-16 text in the data stream
    H,       // handle (handle stream)
    HD,      // handle in the data stream
    Handles, // handles up to the end of the handle stream
    CMC,     // colour: BS index up to R2000; index, RGB, names from R2004 (see cmc_pack)
    CMCX,    // colour in the R2004 form in every release (classes newer than R2000 use it)
    Bytes,   // raw bytes, count in an earlier field
    DDRef,   // BD with default: the value of an earlier field
    Repeat,  // items counted by an earlier field
    If,      // sub-steps when an earlier field tests true
    Custom,  // hand-written
};

// The three streams of a record: data, strings (the data stream itself up to R2004) and handles.
struct Streams {
    BitReader* dat;
    BitReader* str;
    BitReader* hdl;
    Release release;
    std::uint64_t handle;  // the record's own handle, for relative handle codes
    std::uint16_t type = 0;  // the record's type as stored
    Value* root = nullptr;               // the record's own fields
    const Common* common = nullptr;      // the record's common data, read before its fields
    std::pmr::memory_resource* memory = std::pmr::get_default_resource();  // for lists
    const struct Block* root_block = nullptr;
    // Set by a hand-written decoder that meets a form of the record its program does not read:
    // the record is then kept whole, as a proxy, without counting as misread.
    bool declined = false;
    bool unicode() const { return release >= Release::AC1021; }
    // A field of the record by name (for hand-written decoders). A name the record's program
    // does not have is a fault of the program: `field_error` is thrown.
    const Value& field(std::string_view name) const;
    Value& field_mut(std::string_view name);
    std::string text() { return str->TV(unicode()); }
    HandleRef ref() { return hdl->H(handle); }
};

// How texts are written: UTF-16 from R2007, else bytes of the drawing's code page.
class TextOut {
public:
    virtual ~TextOut() = default;
    virtual void write(BitWriter& w, std::string_view utf8) const = 0;
};

// The three streams a record is written to, and what its encoders may look up.
struct WStreams {
    BitWriter* dat;
    BitWriter* str;  // the data stream itself up to R2004
    BitWriter* hdl;
    Release release;
    std::uint64_t handle;
    const TextOut* text_out = nullptr;
    std::uint16_t type = 0;  // the type the record is written with
    const Value* root = nullptr;
    const Common* common = nullptr;
    const struct Block* root_block = nullptr;
    std::size_t root_count = SIZE_MAX;  // the record's values held (see `Schema::always`)
    // For tests: where each step began, by slot name.
    std::vector<std::pair<std::uint64_t, std::string>>* trace = nullptr;
    bool unicode() const { return release >= Release::AC1021; }
    const Value& field(std::string_view name) const;
    void text(std::string_view utf8) { text_out->write(*str, utf8); }
    void ref(const Value& v) { hdl->H(std::get_if<HandleRef>(&v.v) ? *std::get_if<HandleRef>(&v.v) : HandleRef{}, handle); }
};

struct Block;
// A hand-written decoder: fills the consecutive slots from `first` on.
using CustomFn = void (*)(Streams&, Value* fields, std::uint8_t first);
// Its encoder: writes the slots from `first` on.
using CustomEncFn = void (*)(WStreams&, const Value* fields, std::uint8_t first);

enum class Test : std::uint8_t { NonZero, Zero, MaskSet, MaskClear, Equal, NotEqual, Greater };

struct Step {
    Code code = Code::B;
    std::uint8_t slot = 0;      // where the value goes
    Release min = Release::AC1015, max = Release::AC1032;
    std::uint8_t ref = 0;       // count field (Repeat, Bytes), tested field (If), default (DDRef)
    bool outer = false;         // `ref` is a field of the record, not of the current item
    Test test = Test::NonZero;  // If
    std::int64_t arg = 0;       // If: mask or value
    std::shared_ptr<Block> sub;  // Repeat, If
    CustomFn fn = nullptr;
    CustomEncFn enc = nullptr;
    std::uint8_t width = 1;  // Custom: the slots it fills
};

// A list of steps with the names of its slots. A Repeat's items and an If's sub-steps are blocks:
// an If writes into the enclosing block's slots, a Repeat into each item's own.
struct Block {
    std::vector<Step> steps;
    std::vector<std::string> names;  // slot names ("" for unnamed values); unused by If blocks

    int slot_of(std::string_view name) const;  // -1 when absent
    // Lets `slot_of` find the names of this block and of the blocks inside it by a hash, for a
    // block complete and not yet shared between threads. A name added later is still found.
    void index();

    // Slot + 1 of the names by hash (0 for none), and the names it covers.
    std::vector<std::uint16_t> by_hash;
    std::size_t hashed = 0;
};

// Records hold angles in radians, DXF groups in degrees. The two conversions are those of
// Brivok's own DXF reader and writer, and each undoes the other: an angle read from DWG comes
// back from DXF bit for bit, through this codec's DXF or through the drawing's.
inline constexpr double to_deg = 57.29577951308232;        // degrees per radian
inline constexpr double to_rad = 0.017453292519943295;     // radians per degree
inline double deg_to_rad(double deg) { return deg * to_rad; }
// The degrees to write for `rad`: of rad·to_deg and the few doubles next to it that
// `deg_to_rad` turns into `rad` again, the one of fewest decimals (250 stays 250, not
// 249.99999999999997), else the nearest; rad·to_deg when none does.
double rad_to_deg(double rad);

// How the DXF writer writes a field.
enum class Out : std::uint8_t {
    Plain,       // as its value type
    Deg,         // radians to degrees
    Point2,      // a point as its X and Y only
    Ref,         // a handle in hex; left out when the target is not written
    Name,        // a handle written as the name of the table entry it points to
    Marker,      // a literal text (subclass marker and the like)
    Int,         // a literal integer
    Loop,        // the items of a Repeat field
    Custom,      // hand-written
};

class DxfOut;
using DxfFn = void (*)(DxfOut&, const Record&);
class DxfIn;
// The DXF-parse direction of a hand-written DXF writer: fills the record's fields from the
// groups of its DXF record.
using DxfInFn = void (*)(DxfIn&);

struct Emit {
    Out out = Out::Plain;
    int code = 0;
    int slot = -1;
    // Left out when equal to this (with `omit` set): plain numbers and points compare all parts.
    bool omit = false;
    double omit_value = 0;
    bool omit_extrusion = false;  // left out when the point is (0, 0, 1)
    std::string text;             // Marker
    std::int64_t value = 0;       // Int
    std::vector<Emit> sub;        // Loop: the groups of one item
    DxfFn fn = nullptr;
    DxfInFn parse = nullptr;      // Custom: the other direction
    Release min = Release::AC1015;  // only for releases from this one
};

struct Schema {
    RecordName name;       // DXF record name
    std::uint16_t type = 0;  // fixed DWG type; 0 for class-based records
    bool entity = false;
    Release max = Release::AC1032;  // later releases store the type in a form not read here
    void (*finish)(Record&) = nullptr;  // fills typed views after decoding
    // Whether the program writes a DXF record's form (its groups, common ones included); a record
    // it does not is kept as a proxy with its groups. Null: every form.
    bool (*dxf_known)(std::span<const brivok_dxf::Tag>) = nullptr;
    Block block;
    std::vector<Emit> dxf;
    // Slots inside repeated groups that hand-written code indexes, resolved and checked when the
    // schema is built (`resolve_slots`), in the order its definition lists them.
    std::vector<std::size_t> fixed;
    // A record of the program holds its slots [0, always) and after them only up to the last one
    // filled: the slots most records leave empty are numbered last (`fill_order`), and a record's
    // fields may be fewer than the names, the ones it lacks reading as empty. Every record holds
    // all unless the program says so.
    std::size_t always = SIZE_MAX;
    // For each slot from `always` on: one past the last slot of the step that fills it, so that a
    // hand-written step's slots are held all or none.
    std::vector<std::uint8_t> held_with;

    int slot(std::string_view n) const { return block.slot_of(n); }
};

// Numbers the slots of `s` (whose DXF groups name fields by name only) so that those every
// record fills come first, then those of steps limited to some releases, then those of
// conditions; counts and tested fields first within each. The steps keep their order, so the
// bits read and written are the same. Sets `always` and `held_with`.
void fill_order(Schema& s);
// The values a record of `s` holds of `f`, its full set of slots: up to the last one filled.
std::size_t held_count(const Schema& s, std::span<const Value> f);
// Slot `at` of a record's fields, empty where the record does not hold it.
inline const Value& field_at(const Fields& f, std::size_t at) {
    static const Value none;
    return at < f.size() ? f[at] : none;
}

// One field of a repeated group's items: the group's path from the record's own block ("vertices"
// or, nested, "vertices/lines") and the field's name.
struct SlotPath {
    std::string_view group;
    std::string_view field;
};
// The slots of `paths` in `s`, in order. A group or field the program lacks is `field_error`:
// the registry is not built with a name that would index nothing later.
std::vector<std::size_t> resolve_slots(const Schema& s, std::initializer_list<SlotPath> paths);

// The fixed slots of MLINESTYLE's line items, which the completion step fills for its default
// style.
enum MlineStyleSlot : std::uint8_t { kStyleLineOffset, kStyleLineColor, kStyleLineLtypeIndex, kStyleLineLtype };

// The value of the record's field `name`; an empty value when its schema has no such field.
const Value& fv(const Record& r, std::string_view name);
// The same by the field's slot in the record's program, found beforehand (negative: none).
const Value& fv_at(const Record& r, int slot);

// Thrown when code names a field that the record's program does not have: a fault of the
// codec itself, never of the file. The bridge reports it as the codec's failure; the tests
// meet it as an exception. Nothing is ever written to a stand-in value instead.
struct FieldError : std::logic_error {
    using std::logic_error::logic_error;
};
[[noreturn]] void field_error(std::string_view schema, std::string_view name);
// The same for a field of one record, which the text names by type and handle.
[[noreturn]] void record_field_error(const Record& rec, std::string_view name);
// The slot of field `name` in `block`, or `field_error`.
std::size_t slot_or_throw(const Block& block, std::string_view schema, std::string_view name);

// Runs `block` over the streams, appending to `out`. Returns false when a count is out of range
// (a stream's failure flag tells about bits that ran out).
bool decode_block(const Block& block, Streams& s, Value* out);
// The item block of the repeated group `field` of `block` (looked for inside conditions too).
const Block* item_block(const Block& block, std::string_view field);
// The bit code of the step that fills slot `slot` of `block` (Custom when none).
Code code_of(const Block& block, int slot);
// Runs `block` the other way: writes the values of `in` to the streams. Absent values are
// written as their type's neutral value (0, empty, a null handle, the Z axis for extrusions), and
// so are those from `count` on (a record holding fewer values than its program has slots).
void encode_block(const Block& block, WStreams& s, const Value* in, std::size_t count = SIZE_MAX);

// The colour "none" (method 0xC8, a background without fill) as the packed index that keeps it,
// where a record keeps it at all (`keep_none`); elsewhere it reads as ByBlock.
inline constexpr std::int16_t cmc_none = 257;

// A CMC colour (the packed form of `cmc_pack`) in the form of the release: a BS index up to
// R2000 unless `full`; an index, an RGB word with its method byte and name flags from R2004.
std::int64_t read_cmc(Streams& s, bool full = false, bool keep_none = false);
// `flags` false leaves out the name flags byte, for a writer that writes it and the names itself.
void write_cmc(BitWriter& w, std::int64_t packed, Release r, bool full = false, bool keep_none = false,
               bool flags = true);
// A CMC colour with its names, in two slots: the packed colour and the names as DXF group 430
// gives them ("BOOK$COLOR", or a colour name alone; none when the colour has no name).
void named_cmc_dec(Streams& s, Value* f, std::uint8_t at);
void named_cmc_enc(WStreams& s, const Value* f, std::uint8_t at);

// The bits left in `r` (to its end), kept as bytes (first bit most significant, the last byte
// padded with zero bits) and their count; and writing such bits back.
void read_rest(BitReader& r, Value& bytes, Value& bits);
void write_bits(BitWriter& w, const std::uint8_t* p, std::uint64_t n);

// ---- Building programs ----

class Builder;
// The data of a table cell style (R2010+: formats of the cell, its content and its borders), its
// fields named with `prefix`; shared by table styles and tables.
void cell_style_data(Builder& b, std::string_view prefix);
// The fields of a block reference (insertion, scale, rotation, extrusion, attributes) and its
// handles (the block, its attributes), shared by INSERT and tables.
void insert_fields(Builder& b);
void insert_handles(Builder& b);

// ------------------------------------------------------------------

// Collects the steps of one block; names become slots in order of first appearance.
class Builder {
public:
    explicit Builder(Block& b) : b_(b), names_(b), root_(b) {}
    Builder(Block& steps, Block& names, Block& root) : b_(steps), names_(names), root_(root) {}

    Builder& f(Code c, std::string_view name, Release min = Release::AC1015,
               Release max = Release::AC1032);
    Builder& bytes(std::string_view count, std::string_view name);
    Builder& dd(std::string_view name, std::string_view fallback);
    Builder& repeat(std::string_view count, std::string_view name, std::function<void(Builder&)> body,
                    Release min = Release::AC1015, Release max = Release::AC1032);
    Builder& when(std::string_view field, Test t, std::int64_t arg, std::function<void(Builder&)> body,
                  Release min = Release::AC1015, Release max = Release::AC1032);
    // A hand-written decoder filling the named slots, which must be new, in this order.
    Builder& custom(CustomFn fn, std::span<const std::string_view> slots,
                    Release min = Release::AC1015, Release max = Release::AC1032);
    Builder& custom(CustomFn fn, std::initializer_list<std::string_view> slots,
                    Release min = Release::AC1015, Release max = Release::AC1032) {
        return custom(fn, std::span<const std::string_view>(slots.begin(), slots.size()), min, max);
    }
    // The same with its encoder.
    Builder& custom(CustomFn fn, CustomEncFn enc, std::span<const std::string_view> slots,
                    Release min = Release::AC1015, Release max = Release::AC1032);
    Builder& custom(CustomFn fn, CustomEncFn enc, std::initializer_list<std::string_view> slots,
                    Release min = Release::AC1015, Release max = Release::AC1032) {
        return custom(fn, enc, std::span<const std::string_view>(slots.begin(), slots.size()), min, max);
    }
    Builder& range(Release min, Release max, std::function<void(Builder&)> body);

    int slot(std::string_view name);

private:
    Block& b_;      // receives the steps
    Block& names_;  // owns the slot names (the enclosing block for an If)
    Block& root_;   // the record's block
    std::pair<std::uint8_t, bool> ref(std::string_view name);
    Release min_ = Release::AC1015, max_ = Release::AC1032;
    Step& add(Code c, std::string_view name, Release min, Release max);
};

// Collects the DXF groups of a type, naming fields of `block` (the record's, or a Repeat's items).
class DxfBuilder {
public:
    DxfBuilder(std::vector<Emit>& out, const Block& block) : out_(out), block_(block) {}
    explicit DxfBuilder(Schema& s) : out_(s.dxf), block_(s.block) {}

    DxfBuilder& sub(std::string_view marker);                   // 100 marker
    DxfBuilder& g(int code, std::string_view field);            // as stored
    DxfBuilder& opt(int code, std::string_view field, double omit_value);  // left out when equal
    DxfBuilder& deg(int code, std::string_view field);          // radians as degrees
    DxfBuilder& p2(int code, std::string_view field);           // X and Y only
    DxfBuilder& ext(int code, std::string_view field);          // left out when (0, 0, 1)
    DxfBuilder& ref(int code, std::string_view field);          // handle, when written
    DxfBuilder& name(int code, std::string_view field);         // name of the referred entry
    DxfBuilder& lit(int code, std::int64_t value);
    DxfBuilder& text(int code, std::string_view value);
    DxfBuilder& loop(std::string_view field, const std::function<void(DxfBuilder&)>& body);
    DxfBuilder& custom(DxfFn fn, DxfInFn parse = nullptr);
    DxfBuilder& since(Release r);  // applies to the group added last

private:
    Emit& add(Out out, int code, std::string_view field);
    std::vector<Emit>& out_;
    const Block& block_;
};

// The program of a fixed DWG type number (1 to 499) or of a class's DXF name.
const Schema* schema_for_type(std::uint16_t type);
const Schema* schema_for_class(std::string_view dxf_name);
// Every program the codec has (for tests that go over every kind).
std::vector<const Schema*> all_schemas();
// The program of the fixed DWG type whose DXF record name is `name`, when only one fixed type
// has that name (REGION, 3DSOLID, OLE2FRAME, ...); null otherwise.
const Schema* schema_for_fixed_name(std::string_view name);

}  // namespace brivok_dwg::internal
