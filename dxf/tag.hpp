// One DXF group in memory: a `Tag` is a group code and a typed `Value`.
//
// Tag lists (`TagList`) are the currency between the tokenizers (tag_reader.hpp), the
// serialisers (tag_writer.hpp), the drawing reader and writer, the round-trip layer and the DWG
// codec. Files hold tens of millions of groups, so a `Tag` is a 24-byte value: the code, a type
// byte and either a number or a string of up to 18 bytes kept inline (handles, layer names and
// most subclass markers fit), longer strings on the heap. Tags own their values and are copied
// by value.
//
// Reading a value never fails: `as_i64`, `as_f64` and `as_str` give the neutral result (0, 0.0)
// for a value that does not convert.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace brivok_dxf {

namespace internal {
struct ValueFill;  // the tokenizers' unchecked short-string store
// Asks for a group with nothing set, as `grow_unset` makes them.
struct Unset {};
}

class Value {
public:
    // The five variants, in this order.
    enum Type : std::uint8_t { Text, Real, Int, Bool, Binary };

    // An empty text.
    Value() noexcept : len_(0), type_(Text) {}
    // Nothing set, not even the variant: only where a value is made in its place next, before
    // anything reads, assigns or destroys it (see `grow_unset`).
    explicit Value(internal::Unset) noexcept {}
    // UTF-8 text, with DXF Unicode escapes already resolved.
    static Value text(std::string_view s) { return Value(Text, s); }
    static Value real(double d) noexcept { return number(Real, d); }
    // Every integer kind (16, 32 and 64 bits): the width follows from the code when needed.
    static Value integer(std::int64_t i) noexcept { return number(Int, i); }
    static Value boolean(bool b) noexcept { return number(Bool, b); }
    // Binary data as hexadecimal text, two digits per byte (see `hex_bytes` for the bytes).
    static Value binary(std::string_view hex) { return Value(Binary, hex); }

    Value(const Value& o);
    Value(Value&& o) noexcept : len_(o.len_), type_(o.type_) {
        std::memcpy(data_, o.data_, sizeof data_);
        o.len_ = 0;
    }
    Value& operator=(const Value& o);
    Value& operator=(Value&& o) noexcept {
        if (this != &o) {
            release();
            std::memcpy(data_, o.data_, sizeof data_);
            len_ = o.len_;
            type_ = o.type_;
            o.len_ = 0;
        }
        return *this;
    }
    ~Value() { release(); }

    // Replace the value in place (the tokenizers fill their list without temporaries).
    void set_text(std::string_view s) { assign(Text, s); }
    void set_real(double d) noexcept { set_number(Real, d); }
    void set_integer(std::int64_t i) noexcept { set_number(Int, i); }
    void set_boolean(bool b) noexcept { set_number(Bool, b); }
    void set_binary(std::string_view hex) { assign(Binary, hex); }

    Type type() const noexcept { return static_cast<Type>(type_); }
    bool is_text() const noexcept { return type_ == Text; }
    bool is_real() const noexcept { return type_ == Real; }
    bool is_int() const noexcept { return type_ == Int; }
    bool is_bool() const noexcept { return type_ == Bool; }
    bool is_binary() const noexcept { return type_ == Binary; }

    // The stored string of a text or binary value, unchanged; empty for the other variants.
    std::string_view text() const noexcept {
        if (type_ != Text && type_ != Binary) return {};
        if (len_ != heap) return {reinterpret_cast<const char*>(data_), len_};
        const char* p;
        std::size_t n;
        std::memcpy(&p, data_, sizeof p);
        std::memcpy(&n, data_ + sizeof p, sizeof n);
        return {p, n};
    }
    // The payload of a real, integer or boolean value; 0 for the other variants.
    double real() const noexcept { return type_ == Real ? load<double>() : 0.0; }
    std::int64_t integer() const noexcept { return type_ == Int ? load<std::int64_t>() : 0; }
    bool boolean() const noexcept { return type_ == Bool && load<bool>(); }

    // Integer: the integer; boolean 1 or 0; a real truncated toward zero and saturated (0 when
    // not finite); text read by `text_to_i64`; binary 0.
    std::int64_t as_i64() const noexcept;
    // Real: a finite real itself (else 0.0); an integer converted; a boolean 1.0 or 0.0; text
    // read by `text_to_f64`; binary 0.0.
    double as_f64() const noexcept;
    // Text and binary as stored (not trimmed); a real by `format_real`; an integer in decimal;
    // a boolean as 1 or 0.
    std::string as_str() const;
    // `as_str` appended to `out`, without a temporary.
    void append_str(std::string& out) const;

    // A string on the heap freed now, the value left an empty text; any other value is kept. For
    // a list whose reader is done with some of its groups long before the list goes.
    void drop_heap() noexcept {
        if (len_ == heap) {
            free_heap();
            type_ = Text;
        }
    }

    // Same variant and payload; reals compare by their bits (NaN equals NaN, -0.0 differs from
    // 0.0), so a list compares equal exactly when it would be written the same.
    friend bool operator==(const Value& a, const Value& b) noexcept;

private:
    friend struct internal::ValueFill;
    static constexpr std::uint8_t inline_capacity = 18;
    static constexpr std::uint8_t heap = 0xFF;

    Value(Type t, std::string_view s) : len_(0), type_(t) { assign(t, s); }
    void assign(Type t, std::string_view s) {
        // The common case inline: a short string replacing anything but a heap string (which
        // `s` might point into).
        if (s.size() <= inline_capacity && len_ != heap) {
            type_ = t;
            if (!s.empty()) std::memcpy(data_, s.data(), s.size());  // an empty view may hold null
            len_ = static_cast<std::uint8_t>(s.size());
            return;
        }
        assign_slow(t, s);
    }
    void assign_slow(Type t, std::string_view s);
    template <class T>
    static Value number(Type t, T v) noexcept {
        Value r;
        r.set_number(t, v);
        return r;
    }
    template <class T>
    void set_number(Type t, T v) noexcept {
        release();
        type_ = t;
        len_ = 0;
        std::memcpy(data_, &v, sizeof v);
    }
    template <class T>
    T load() const noexcept {
        T v;
        std::memcpy(&v, data_, sizeof v);
        return v;
    }
    void release() noexcept {
        if (len_ == heap) free_heap();
    }
    void free_heap() noexcept;

    // Inline string bytes, a heap pointer and length, or a number; all accessed through memcpy
    // so that the value needs no alignment and a `Tag` packs into 24 bytes.
    unsigned char data_[inline_capacity];
    std::uint8_t len_;  // inline string length, or `heap`
    std::uint8_t type_;
};

struct Tag {
    std::int32_t code;
    Value value;

    Tag() noexcept : code(0) {}
    Tag(std::int32_t c, Value v) noexcept : code(c), value(std::move(v)) {}
    // Nothing set (see `Value(internal::Unset)`).
    explicit Tag(internal::Unset u) noexcept : value(u) {}
    // Sets nothing. Only `grow_unset` names it: a list's insert can assign what it inserts,
    // though not at the list's end, where that inserts.
    Tag& operator=(internal::Unset) noexcept { return *this; }

    static Tag text(std::int32_t code, std::string_view s) { return {code, Value::text(s)}; }
    static Tag real(std::int32_t code, double d) noexcept { return {code, Value::real(d)}; }
    static Tag integer(std::int32_t code, std::int64_t i) noexcept {
        return {code, Value::integer(i)};
    }
    static Tag boolean(std::int32_t code, bool b) noexcept { return {code, Value::boolean(b)}; }
    static Tag binary(std::int32_t code, std::string_view hex) {
        return {code, Value::binary(hex)};
    }

    std::int64_t i64() const noexcept { return value.as_i64(); }
    double f64() const noexcept { return value.as_f64(); }
    std::string str() const { return value.as_str(); }
    // The stored string of a text or binary value without a copy (empty for numbers).
    std::string_view text() const noexcept { return value.text(); }
    // True when the code is `c` and the value's text (`Value::as_str`) is exactly `s`: the test
    // for markers such as 0 SECTION and 0 EOF.
    bool is(std::int32_t c, std::string_view s) const noexcept {
        return code == c && (value.is_text() || value.is_binary()) && value.text() == s;
    }

    friend bool operator==(const Tag& a, const Tag& b) noexcept = default;
};

static_assert(sizeof(Tag) == 24, "a Tag stays 24 bytes: files hold tens of millions");

using TagList = std::vector<Tag>;

// Grows `list` by `n` groups with nothing set, at no cost a group: for room that is filled next
// by making a group in the place of each (`std::uninitialized_move` and the like), before
// anything reads, assigns or destroys one, as the room of a long list moved in on many threads.
// A list that must grow into new room keeps its groups as they were when that room cannot be had.
void grow_unset(TagList& list, std::size_t n);
// Moves the groups of [from, from + n) into groups with nothing set at `to` (see `grow_unset`)
// as `std::uninitialized_move` does, and leaves those of `from` empty texts. Where the processor
// can, the groups are written past its caches: for a long list filled part by part, whose room
// would otherwise be read in before each part is written over it and is not read again soon.
// A group's move is a copy of its bytes. Ends with the writes ordered before the caller's own
// later ones, so that the usual hand-over between threads publishes them.
void move_into_unset(Tag* from, std::size_t n, Tag* to) noexcept;

// The one DXF text of a real: the shortest decimal that reads back as the same double, always
// in positional notation (never an exponent), with ".0" when it has no fraction; infinities and
// NaN give "0.0". So 1.0, 0.1, -0.0, 0.0000025.
std::string format_real(double d);
void append_real(std::string& out, double d);
// The same text written to `out`, which must hold `max_real_chars`; returns its length.
inline constexpr std::size_t max_real_chars = 352;  // -2.2250738585072014e-308 takes 328
std::size_t format_real_to(char* out, double d) noexcept;

}  // namespace brivok_dxf
