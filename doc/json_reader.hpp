// Reading records from JSON member by member, with the same code for JSON text and for a JSON
// value. The document is first turned into a flat list of tokens (nesting limit 256, a key given
// twice in one object refused); readers then walk it like a stream, can hold a member's value
// and come back to it, and word their failures with the message builders of doc/json.hpp. Read
// from text, every failure ends with " at line L column C": the position just past the token
// that failed (for a missing member, the object's closing brace).
#pragma once

#include <cstddef>
#include <cstdint>
#include <array>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "geom/vec.hpp"

namespace brivok_doc::json {

class Reader {
public:
    enum class Token : std::uint8_t {
        Null, Bool, Int, UInt, Float, String, Key, BeginObject, EndObject, BeginArray, EndArray, End,
    };

    // Parses JSON text; a syntax error, too deep a nesting or a repeated key fails with its
    // position.
    static std::expected<Reader, std::string> parse(std::string_view text);
    // Reads a value already in memory; failures carry no position.
    explicit Reader(const nlohmann::json& value);

    Token peek() const { return tokens_[pos_].kind; }
    // The payload of the token at the cursor.
    bool boolean() const { return tokens_[pos_].b; }
    std::int64_t int_value() const { return tokens_[pos_].i; }
    std::uint64_t uint_value() const { return tokens_[pos_].u; }
    double float_value() const { return tokens_[pos_].f; }
    const std::string& text() const { return strings_[tokens_[pos_].str]; }  // String and Key

    void next() { if (pos_ + 1 < tokens_.size()) ++pos_; }
    // Moves past the whole value at the cursor.
    void skip();
    // Where the cursor is, to come back to a value held unread.
    std::size_t tell() const { return pos_; }
    void seek(std::size_t pos) { pos_ = pos; }

    // "integer `5`", "floating point `7.5`", "string \"a\"", "boolean `true`", "null", "map",
    // "sequence": the value at the cursor, as failure texts name it.
    std::string describe() const;
    // msg, with the position just past the last token moved over.
    std::string error(std::string_view msg) const;
    // msg, with the position just past the token at the cursor.
    std::string error_here(std::string_view msg) const;
    // "invalid type: {describe()}, expected {expected}" at the cursor.
    std::string invalid_type(std::string_view expected) const;

private:
    struct Tok {
        Token kind = Token::End;
        bool b = false;
        std::int64_t i = 0;
        std::uint64_t u = 0;
        double f = 0.0;
        std::uint32_t str = 0;
        std::size_t end = 0;  // offset just past the token in the text
    };
    friend class TapeBuilder;
    Reader() = default;
    std::string at(std::string_view msg, std::size_t token) const;

    std::vector<Tok> tokens_;
    std::vector<std::string> strings_;
    std::vector<std::size_t> line_starts_;  // empty when not read from text
    std::size_t pos_ = 0;
};

template <class T>
using Read = std::expected<T, std::string>;

// Scalars, worded as the other JSON front ends word them ("a boolean", "u8", "f64", ...).
Read<bool> read_bool(Reader& r);
Read<double> read_f64(Reader& r);  // an integer or a fraction; null fails
Read<std::uint8_t> read_u8(Reader& r);
Read<std::uint16_t> read_u16(Reader& r);
Read<std::uint32_t> read_u32(Reader& r);
Read<std::uint64_t> read_u64(Reader& r);
Read<std::string> read_string(Reader& r);
// A point as {"x":..,"y":..} (other members skipped) or [x, y].
Read<brivok_geom::Vec2> read_vec2(Reader& r);
// An array, each element read by f(r) -> Read<T>.
template <class T, class F>
Read<std::vector<T>> read_seq(Reader& r, F&& f) {
    if (r.peek() != Reader::Token::BeginArray) return std::unexpected(r.invalid_type("a sequence"));
    r.next();
    std::vector<T> out;
    while (r.peek() != Reader::Token::EndArray) {
        auto v = f(r);
        if (!v) return std::unexpected(std::move(v.error()));
        out.push_back(std::move(*v));
    }
    r.next();
    return out;
}

// An enumeration: its word as a string, matched exactly (case counts), or, when allow_object, an
// object with that word as its one key and null as its value. Gives the word's index in words;
// an unknown word fails with "unknown variant `w`, expected one of ...".
Read<std::size_t> read_variant(Reader& r, const std::vector<std::string_view>& words, bool allow_object = true);

// null as none, anything else through f(r) -> Read<T>.
template <class T, class F>
Read<std::optional<T>> read_nullable(Reader& r, F&& f) {
    if (r.peek() == Reader::Token::Null) {
        r.next();
        return std::optional<T>();
    }
    auto v = f(r);
    if (!v) return std::unexpected(std::move(v.error()));
    return std::optional<T>(std::move(*v));
}

// One member of a record: its key, how its value is read into the record, and whether it must
// be present. Build the reader with into<&R::member, read_fn>.
template <class R>
struct RecordMember {
    std::string_view key;
    Read<bool> (*read)(Reader&, R&);
    bool required = false;
};

namespace detail {
template <class>
struct member_of;
template <class C, class T>
struct member_of<T C::*> {
    using type = C;
};
std::string record_length_error(const Reader& r, std::size_t n, std::string_view name, std::size_t fields);
std::string record_missing(const Reader& r, std::string_view key);
}  // namespace detail

// Reads a member's value with F(r) -> Read<T> into rec.*M.
template <auto M, auto F>
Read<bool> into(Reader& r, typename detail::member_of<decltype(M)>::type& rec) {
    auto v = F(r);
    if (!v) return std::unexpected(std::move(v.error()));
    rec.*M = std::move(*v);
    return true;
}

// A record given as an object (members by key in any order, missing ones keep their value in
// start, unknown ones are skipped, a required one missing fails with "missing field `k`") or as
// an array of its member values in field order (missing trailing values keep theirs unless
// required; surplus values fail). Anything else fails with "invalid type: ..., expected {name}".
template <class R, std::size_t N>
Read<R> read_record(Reader& r, std::string_view name, const std::array<RecordMember<R>, N>& fields, R start = R{}) {
    static_assert(N <= 64);
    R rec = std::move(start);
    if (r.peek() == Reader::Token::BeginArray) {
        r.next();
        std::size_t n = 0;
        while (r.peek() != Reader::Token::EndArray) {
            if (n == N) {
                while (r.peek() != Reader::Token::EndArray) {
                    r.skip();
                    ++n;
                }
                r.next();
                return std::unexpected(detail::record_length_error(r, n, name, N));
            }
            auto ok = fields[n++].read(r, rec);
            if (!ok) return std::unexpected(std::move(ok.error()));
        }
        r.next();
        for (std::size_t i = n; i < N; ++i) {
            if (fields[i].required) return std::unexpected(detail::record_length_error(r, n, name, N));
        }
        return rec;
    }
    if (r.peek() != Reader::Token::BeginObject) return std::unexpected(r.invalid_type(name));
    r.next();
    std::uint64_t seen = 0;
    while (r.peek() == Reader::Token::Key) {
        const std::string& key = r.text();
        std::size_t i = 0;
        while (i < N && fields[i].key != key) ++i;
        r.next();
        if (i == N) {
            r.skip();
            continue;
        }
        auto ok = fields[i].read(r, rec);
        if (!ok) return std::unexpected(std::move(ok.error()));
        seen |= std::uint64_t{1} << i;
    }
    r.next();
    for (std::size_t i = 0; i < N; ++i) {
        if (fields[i].required && !(seen & (std::uint64_t{1} << i))) {
            return std::unexpected(detail::record_missing(r, fields[i].key));
        }
    }
    return rec;
}

// Reads a whole text with f(r) -> Read<T>; the text must hold exactly that one value.
template <class T, class F>
Read<T> read_text(std::string_view text, F&& f) {
    auto r = Reader::parse(text);
    if (!r) return std::unexpected(std::move(r.error()));
    return f(*r);
}

}  // namespace brivok_doc::json
