// The codec's document: what a DWG file holds, decoded into plain records, and what the DWG bridge
// reads and repairs between reading and writing.
//
// Records are shared and copied on write (`std::shared_ptr<Record>`). Most record data sits in a
// field bag (`Record::fields`) filled and read by the record type's field program; the few parts
// that the bridge must reach by name have typed views: the rows, cells and merged ranges of a
// table entity, the flags of a table style, and seven header reals.
#pragma once

#include <compare>
#include <cstdint>
#include <cstring>
#include <iosfwd>
#include <map>
#include <memory>
#include <memory_resource>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "dwg/compact_list.hpp"
#include "dwg/release.hpp"

namespace brivok_dwg {

namespace internal {
struct Schema;
}

struct Point3 {
    double x = 0, y = 0, z = 0;
    bool operator==(const Point3&) const = default;
};

// A handle reference with relative codes already resolved: the code it was stored with (2 soft
// owner, 3 hard owner, 4 soft pointer, 5 hard pointer; 0 for a plain handle) and the absolute handle.
struct HandleRef {
    std::uint8_t code = 0;
    std::uint64_t value = 0;
    bool operator==(const HandleRef&) const = default;
};

struct Value;
// The values of one record, in the order of the record type's field program. A reader may
// allocate them from an arena that its records keep alive (see `Record`); copies of the values
// (not moves) outlive the record.
using Fields = CompactList<Value>;

// The items of a repeated group, each `width` values in the order of the group's program, held
// in one array: item i is values[i * width, (i + 1) * width).
// Width and count are 32-bit, and the values a compact list, so that a value holding a list
// takes no more room than one holding a text: a record's fields are most of its memory.
struct Items {
    CompactList<Value> values;
    std::uint32_t width = 0;
    std::uint32_t count = 0;

    Items() = default;
    Items(std::size_t n, std::size_t w,
          std::pmr::memory_resource* memory = std::pmr::get_default_resource());

    std::size_t size() const { return count; }
    bool empty() const { return count == 0; }
    std::span<const Value> operator[](std::size_t i) const;
    std::span<Value> operator[](std::size_t i);
    std::span<const Value> front() const { return (*this)[0]; }
    std::span<const Value> back() const { return (*this)[count - 1]; }

    class Iterator {
    public:
        Iterator(const Items* items, std::size_t i) : items_(items), i_(i) {}
        std::span<const Value> operator*() const { return (*items_)[i_]; }
        Iterator& operator++() {
            ++i_;
            return *this;
        }
        bool operator==(const Iterator&) const = default;

    private:
        const Items* items_;
        std::size_t i_;
    };
    Iterator begin() const { return {this, 0}; }
    Iterator end() const { return {this, count}; }
};

// A value's text (UTF-8) in 24 bytes rather than a `std::string`'s 32, so that a value takes 32
// bytes: up to 15 bytes are held in place, as a string holds them; longer ones on the heap.
// It reads as a `std::string_view`; a `std::string` is made of it only where asked for (`str`).
class Text {
public:
    Text() noexcept { in_[0] = '\0'; }
    Text(std::string_view s) { assign(s.data(), s.size()); }
    Text(const std::string& s) : Text(std::string_view(s)) {}
    Text(const char* s) : Text(std::string_view(s)) {}
    Text(const Text& o) : Text(o.view()) {}
    Text(Text&& o) noexcept : size_(o.size_), cap_(o.cap_) {
        if (cap_) heap_ = o.heap_;
        else std::memcpy(in_, o.in_, sizeof in_);
        o.cap_ = o.size_ = 0;
        o.in_[0] = '\0';
    }
    Text& operator=(const Text& o) {
        if (this != &o) *this = o.view();
        return *this;
    }
    Text& operator=(Text&& o) noexcept {
        if (this != &o) {
            this->~Text();
            ::new (static_cast<void*>(this)) Text(std::move(o));
        }
        return *this;
    }
    Text& operator=(std::string_view s) {
        Text t(s);
        return *this = std::move(t);
    }
    ~Text() {
        if (cap_) delete[] heap_;
    }

    const char* data() const noexcept { return cap_ ? heap_ : in_; }
    const char* c_str() const noexcept { return data(); }
    std::size_t size() const noexcept { return size_; }
    std::size_t length() const noexcept { return size_; }
    bool empty() const noexcept { return size_ == 0; }
    const char* begin() const noexcept { return data(); }
    const char* end() const noexcept { return data() + size_; }
    char operator[](std::size_t i) const noexcept { return data()[i]; }
    char front() const noexcept { return data()[0]; }
    char back() const noexcept { return data()[size_ - 1]; }
    std::string_view view() const noexcept { return {data(), size_}; }
    operator std::string_view() const noexcept { return view(); }
    explicit operator std::string() const { return std::string(view()); }
    std::string str() const { return std::string(view()); }

    std::size_t find(std::string_view p, std::size_t at = 0) const noexcept { return view().find(p, at); }
    std::size_t find(char c, std::size_t at = 0) const noexcept { return view().find(c, at); }
    std::size_t rfind(std::string_view p, std::size_t at = std::string_view::npos) const noexcept {
        return view().rfind(p, at);
    }
    std::size_t rfind(char c, std::size_t at = std::string_view::npos) const noexcept { return view().rfind(c, at); }
    bool starts_with(std::string_view p) const noexcept { return view().starts_with(p); }
    bool ends_with(std::string_view p) const noexcept { return view().ends_with(p); }
    std::string substr(std::size_t at, std::size_t n = std::string::npos) const { return std::string(view().substr(at, n)); }
    int compare(std::string_view o) const noexcept { return view().compare(o); }

    friend bool operator==(const Text& a, const Text& b) noexcept { return a.view() == b.view(); }
    friend bool operator==(const Text& a, std::string_view b) noexcept { return a.view() == b; }
    friend bool operator==(const Text& a, const char* b) noexcept { return a.view() == b; }
    friend bool operator==(const Text& a, const std::string& b) noexcept { return a.view() == b; }
    friend auto operator<=>(const Text& a, const Text& b) noexcept { return a.view() <=> b.view(); }
    friend auto operator<=>(const Text& a, std::string_view b) noexcept { return a.view() <=> b; }
    friend std::string operator+(const Text& a, std::string_view b) { return std::string(a.view()) += b; }
    friend std::string operator+(std::string_view a, const Text& b) { return std::string(a) += b.view(); }
    friend std::string operator+(const std::string& a, const Text& b) { return a + std::string(b.view()); }
    friend std::string operator+(const char* a, const Text& b) { return std::string(a) += b.view(); }
    friend std::string operator+(const Text& a, const char* b) { return std::string(a.view()) += b; }
    friend std::string operator+(const Text& a, const std::string& b) { return std::string(a.view()) += b; }
    friend std::ostream& operator<<(std::ostream& out, const Text& t);

private:
    void assign(const char* s, std::size_t n) {
        if (n > UINT32_MAX) throw std::length_error("text too long");
        size_ = static_cast<std::uint32_t>(n);
        if (n < sizeof in_) {
            if (n) std::memcpy(in_, s, n);
            in_[n] = '\0';
            return;
        }
        heap_ = new char[n + 1];
        std::memcpy(heap_, s, n);
        heap_[n] = '\0';
        cap_ = static_cast<std::uint32_t>(n);
    }
    union {
        char* heap_;  // when `cap_` > 0
        char in_[16];
    };
    std::uint32_t size_ = 0;
    std::uint32_t cap_ = 0;  // 0: held in place
};

struct Value {
    using Variant = std::variant<std::monostate, std::int64_t, double, Point3, Text, HandleRef,
                                 std::vector<std::uint8_t>, Items>;
    Variant v;

    // User-provided, so that arrays of values are not zero-filled before construction.
    Value() noexcept {}
    // Holding the `T` made of `args`, made in place.
    template <class T, class... Args>
    explicit Value(std::in_place_type_t<T> t, Args&&... args) : v(t, std::forward<Args>(args)...) {}

    std::int64_t integer() const;  // 0 unless an integer
    double real() const;           // integers converted; 0 unless a number
    Point3 point() const;
    const Text& text() const;  // empty unless a text
    std::uint64_t handle() const;     // 0 unless a handle
    const Items& items() const;       // empty unless a list
    const std::vector<std::uint8_t>& bytes() const;
};

// An entity colour. `index` is the ACI number (0 ByBlock, 256 ByLayer); `rgb` is set for a true
// colour (0xRRGGBB) and `transparency` holds the DXF 440 value when one is set. A colour-book
// colour is a reference to a colour object (`Common::color_book`). The two optional parts share
// one flag byte beside the index: 12 bytes instead of 20, in every record.
struct Color {
    std::int16_t index = 256;

    std::optional<std::uint32_t> rgb() const { return (set_ & kRgb) != 0 ? std::optional(rgb_) : std::nullopt; }
    std::optional<std::int32_t> transparency() const {
        return (set_ & kTransparency) != 0 ? std::optional(transparency_) : std::nullopt;
    }
    void set_rgb(std::uint32_t v) {
        rgb_ = v;
        set_ |= kRgb;
    }
    void set_transparency(std::int32_t v) {
        transparency_ = v;
        set_ |= kTransparency;
    }

private:
    static constexpr std::uint8_t kRgb = 1, kTransparency = 2;
    std::uint8_t set_ = 0;
    std::uint32_t rgb_ = 0;
    std::int32_t transparency_ = 0;
};


// A record's DXF name ("LINE", "LAYER", "DICTIONARY", ...) in 8 bytes: a pointer to a text that
// lasts as long as the program. Names are few and every record has one, so each distinct name is
// kept once, the first time it is given, and records point at it.
class RecordName {
public:
    RecordName() noexcept : s_(&none()) {}
    RecordName(std::string_view s) : s_(&kept(s)) {}
    RecordName(const char* s) : RecordName(std::string_view(s)) {}
    RecordName(const std::string& s) : RecordName(std::string_view(s)) {}

    const std::string& str() const noexcept { return *s_; }
    operator const std::string&() const noexcept { return *s_; }
    operator std::string_view() const noexcept { return *s_; }

    std::size_t size() const noexcept { return s_->size(); }
    bool empty() const noexcept { return s_->empty(); }
    const char* c_str() const noexcept { return s_->c_str(); }
    const char* data() const noexcept { return s_->data(); }
    auto begin() const noexcept { return s_->begin(); }
    auto end() const noexcept { return s_->end(); }
    char operator[](std::size_t i) const noexcept { return (*s_)[i]; }
    bool starts_with(std::string_view p) const noexcept { return s_->starts_with(p); }
    bool ends_with(std::string_view p) const noexcept { return s_->ends_with(p); }
    std::size_t find(std::string_view p, std::size_t at = 0) const noexcept { return s_->find(p, at); }
    std::string substr(std::size_t at, std::size_t n = std::string::npos) const { return s_->substr(at, n); }

    // Kept texts are never equal unless their pointers are.
    friend bool operator==(const RecordName& a, const RecordName& b) noexcept { return a.s_ == b.s_; }
    friend bool operator==(const RecordName& a, std::string_view b) noexcept { return *a.s_ == b; }
    friend bool operator==(const RecordName& a, const char* b) noexcept { return *a.s_ == b; }
    friend bool operator==(const RecordName& a, const std::string& b) noexcept { return *a.s_ == b; }
    friend auto operator<=>(const RecordName& a, const RecordName& b) noexcept { return *a.s_ <=> *b.s_; }
    friend auto operator<=>(const RecordName& a, std::string_view b) noexcept {
        return std::string_view(*a.s_) <=> b;
    }

    friend std::string operator+(std::string_view a, const RecordName& b) { return std::string(a) += *b.s_; }
    friend std::string operator+(const RecordName& a, std::string_view b) { return *a.s_ + std::string(b); }
    friend std::ostream& operator<<(std::ostream& out, const RecordName& n);

private:
    static const std::string& none() noexcept;
    static const std::string& kept(std::string_view s);
    const std::string* s_;
};

// One application's extended data: the application id's handle and its undecoded bytes.
struct Eed {
    std::uint64_t app = 0;
    std::vector<std::uint8_t> data;
};

// A value held on the heap and copied with its owner: for parts that few records have, so that
// the others stay small.
template <class T>
class Boxed {
public:
    Boxed() = default;
    Boxed(const Boxed& o) : p_(o.p_ ? std::make_unique<T>(*o.p_) : nullptr) {}
    Boxed(Boxed&&) noexcept = default;
    Boxed& operator=(const Boxed& o) {
        p_ = o.p_ ? std::make_unique<T>(*o.p_) : nullptr;
        return *this;
    }
    Boxed& operator=(Boxed&&) noexcept = default;
    Boxed& operator=(T v) {
        p_ = std::make_unique<T>(std::move(v));
        return *this;
    }
    explicit operator bool() const { return p_ != nullptr; }
    T& operator*() { return *p_; }
    const T& operator*() const { return *p_; }
    T* operator->() { return p_.get(); }
    const T* operator->() const { return p_.get(); }

private:
    std::unique_ptr<T> p_;
};

// A record's bytes as they stand in the file: a range of the document's `object_data`.
struct RawRecord {
    std::uint64_t offset = 0;
    std::uint32_t size = 0;   // an object's size field is 32-bit
    std::uint32_t frame = 0;  // bytes from where the object's size field begins to `offset`
};

// A record's range or none, in the room of the range alone: no object data reaches the last
// offset, which stands for none. Records are many, and an optional's flag would cost 8 bytes.
class MaybeRaw {
public:
    MaybeRaw() = default;
    MaybeRaw(const RawRecord& r) : r_(r) {}  // NOLINT: set as an optional is
    MaybeRaw& operator=(const RawRecord& r) {
        r_ = r;
        return *this;
    }
    bool has_value() const { return r_.offset != kNone; }
    explicit operator bool() const { return has_value(); }
    const RawRecord& operator*() const { return r_; }
    const RawRecord* operator->() const { return &r_; }
    void reset() { r_ = RawRecord{kNone, 0, 0}; }

private:
    static constexpr std::uint64_t kNone = ~std::uint64_t{0};
    RawRecord r_{kNone, 0, 0};
};

// The handles that few records hold: the plot style, material and colour-book references (each
// set only with its flag).
struct SeldomRefs {
    std::uint64_t plotstyle = 0;
    std::uint64_t material = 0;
    std::uint64_t color_book = 0;  // colour-book colour handle
};

struct Common {
    std::uint64_t handle = 0;
    std::uint64_t owner = 0;
    std::uint64_t xdict = 0;  // 0: none
    CompactList<std::uint64_t> reactors;
    CompactList<Eed> eed;
    // The record as it was read from the file (its bytes between the size and the CRC), kept so
    // that a writer can reproduce records it does not know field by field.
    MaybeRaw raw;

    // Entities only.
    std::uint64_t layer = 0;
    std::uint64_t ltype = 0;
    // Boxed, so that the records without them (nearly all) stay small; 0 where none is held.
    Boxed<SeldomRefs> seldom;
    std::uint64_t plotstyle() const { return seldom ? seldom->plotstyle : 0; }
    std::uint64_t material() const { return seldom ? seldom->material : 0; }
    std::uint64_t color_book() const { return seldom ? seldom->color_book : 0; }
    void set_plotstyle(std::uint64_t h) { set(&SeldomRefs::plotstyle, h); }
    void set_material(std::uint64_t h) { set(&SeldomRefs::material, h); }
    void set_color_book(std::uint64_t h) { set(&SeldomRefs::color_book, h); }
    // R2000 entity chain: the previous and next entity of the same owner (0: none stored). Not
    // boxed: a save links every entity it writes, whatever the release.
    std::uint64_t prev = 0, next = 0;
    double ltype_scale = 1.0;
    Color color;
    std::int16_t invisible = 0;
    std::int16_t lineweight = -1;  // DXF 370 value: -1 ByLayer, -2 ByBlock, -3 default
    std::uint8_t entmode = 2;      // 0 owner handle stored, 1 paper space, 2 model space
    std::uint8_t ltype_flags = 0;  // 0 ByLayer, 1 ByBlock, 2 Continuous, 3 `ltype` handle
    std::uint8_t plotstyle_flags = 0;
    std::uint8_t material_flags = 0;
    std::uint8_t shadow = 0;
    bool nolinks = true;
    Boxed<std::vector<std::uint8_t>> graphics;  // proxy graphics, kept undecoded

private:
    void set(std::uint64_t SeldomRefs::*which, std::uint64_t h) {
        if (!seldom) {
            if (h == 0) return;
            seldom = SeldomRefs{};
        }
        (*seldom).*which = h;
    }
};

struct TableCell {
    std::int32_t merged = 0;
    std::int32_t merge_width = 0;   // in columns
    std::int32_t merge_height = 0;  // in rows
};

// A merged range of table cells: zero-based, inclusive indices.
struct MergeRange {
    std::uint64_t top = 0, left = 0, bottom = 0, right = 0;
};

struct TableData {
    std::vector<std::vector<TableCell>> rows;
    std::uint64_t columns = 0;
    std::vector<MergeRange> merges;
};

struct TableStyleData {
    std::uint16_t flags = 0;
    bool title_suppressed = false;
    bool header_suppressed = false;
};

struct Record {
    Record() = default;
    // A record whose values come from `memory` (a reader's arena); copies use the heap. Its
    // reactors and extended data take the heap as well, being few.
    explicit Record(std::pmr::memory_resource* memory) : fields(memory) {}

    std::uint16_t type = 0;  // the DWG object type as stored (500 and up: a class)
    bool entity = false;     // beside the type, where it takes no room of its own
    RecordName name;
    Common common;
    const internal::Schema* schema = nullptr;  // the program that filled `fields`, if any
    Fields fields;
    Boxed<TableData> table;             // table entities
    Boxed<TableStyleData> table_style;  // table style objects
};

struct HeaderVar {
    std::string_view name;  // without the "$"; static storage
    Value value;
};

struct Header {
    double angbase = 0;  // radians
    std::int16_t angdir = 0;
    double filletrad = 0;
    double chamfera = 0;
    double chamferb = 0;
    double elevation = 0;
    double thickness = 0;
    // Every other variable read, in file order.
    std::vector<HeaderVar> vars;

    const Value* find(std::string_view name) const;
};

struct Class {
    std::uint16_t number = 0;
    std::uint16_t proxy_flags = 0;
    std::string app, cpp, dxf;
    bool zombie = false;
    bool entity = false;  // item class id 0x1F2
    std::uint32_t instances = 0;
    // The release and maintenance numbers of the class's own format (R2004+ class sections).
    std::uint32_t dwg_version = 0, maint_version = 0;
};

// An allocator whose containers leave the values they grow by unset (`resize(n)` writes
// nothing): for the object data, a hundred megabytes and more that its reader fills whole, over
// pages the system has just cleared.
template <class T>
struct UnsetAllocator : std::allocator<T> {
    UnsetAllocator() = default;
    template <class U>
    UnsetAllocator(const UnsetAllocator<U>&) noexcept {}
    template <class U>
    void construct(U* p) noexcept(std::is_nothrow_default_constructible_v<U>) {
        ::new (static_cast<void*>(p)) U;
    }
    template <class U, class... Args>
    void construct(U* p, Args&&... args) {
        ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
    }
};
using ObjectBytes = std::vector<std::uint8_t, UnsetAllocator<std::uint8_t>>;

struct Document {
    Release release = Release::AC1032;
    std::uint16_t codepage = 30;  // the file's code page number (30 = ANSI_1252); texts are UTF-8
    std::uint8_t maintenance = 0;
    Header header;
    std::vector<Class> classes;
    std::vector<std::shared_ptr<Record>> entities;  // in file order
    std::vector<std::shared_ptr<Record>> objects;   // every non-entity record, in file order
    // Records no field program decoded, kept whole as proxies, by DXF or class name.
    std::map<std::string, std::size_t, std::less<>> proxied;
    // What the reader met and went on past (objects left out, a file cut short), one message
    // each, for the user: an opening passes them on as warnings.
    std::vector<std::string> findings;
    // The object data the records' raw ranges point into, and the release it was read from.
    std::shared_ptr<const ObjectBytes> object_data;
    Release object_data_release = Release::AC1015;
};

}  // namespace brivok_dwg
