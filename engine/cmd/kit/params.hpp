// The parameters of a typed command: its schema (`Param`, one entry per key, declared beside the
// command's code and checked against the row's parameter text by the kit's tests) and the reader
// over one call's JSON object (`Params`).
//
// Every refusal of a parameter is made here, in one form: a missing required value gets
// "`{key}` ({what}) is required"; a present value of the wrong type, sign or range gets the same
// text, or "`{key}` must be {rule}" where the shape or the entry names a rule. An optional value
// is refused exactly like a required one whenever it is present: only a missing key or JSON null
// counts as absent. Unknown keys are ignored. Reading a key the schema does not declare, or
// declares with another shape or optionality, is a fault of the command and fails as an internal
// error, so a command's reads and its schema cannot drift apart.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <limits>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/doc_fwd.hpp"
#include "engine/error.hpp"
#include "engine/json_fwd.hpp"
#include "geom/vec.hpp"

namespace brivok_engine {
class Session;
}

namespace brivok_engine::cmd::kit {

using brivok_geom::Vec2;

// What a parameter holds.
enum class Shape : std::uint8_t {
    Handles,     // the objects a command acts on: "handles", else "handle", else the selection
    HandleList,  // an array of object handles under its own key
    Point,       // [x, y], {x, y} or point text, within the range of a drawing
    Points,      // an array of points
    Number,      // a finite number (integers converted)
    Integer,     // a JSON integer within [min, max]
    Boolean,     // true or false
    Text,        // a string, as it is
    Word,        // one of the entry's words, matched trimmed and without regard to ASCII case
    Value,       // any value, for a key whose row allows several forms: the command's own reader takes it
};

// The sign a number must have.
enum class Sign : std::uint8_t { Any, Positive, ZeroOrPositive };

// One parameter of a command's schema. Written with the builders below, which are constexpr, so
// a schema is a constant array beside the command's run function.
struct Param {
private:
    // Defined ahead of the setters that call it: a compiler that instantiates it only where the
    // class ends refuses the constant tables of parameters made with them.
    template <class F>
    constexpr Param with(F f) const {
        Param p = *this;
        f(p);
        return p;
    }

public:
    std::string_view key{};
    Shape shape = Shape::Text;
    bool optional = true;
    Sign sign = Sign::Any;
    std::int64_t min = std::numeric_limits<std::int64_t>::min();
    std::int64_t max = std::numeric_limits<std::int64_t>::max();
    std::span<const std::string_view> words{};
    // A word refused ends with ", got {the value as JSON}".
    bool shows_given = false;
    // The value named in "`{key}` ({what}) is required"; empty: the shape's own ("[x, y]",
    // "number", ...).
    std::string_view what{};
    // The rule named in "`{key}` must be {must}" when a present value is refused; empty: the
    // shape's own refusal.
    std::string_view must{};
    // A refusal names the key alone: "`{key}` is required", whatever the value.
    bool bare = false;

    constexpr Param required() const { return with([](Param& p) { p.optional = false; }); }
    constexpr Param positive() const { return with([](Param& p) { p.sign = Sign::Positive; }); }
    constexpr Param zero_or_positive() const { return with([](Param& p) { p.sign = Sign::ZeroOrPositive; }); }
    constexpr Param given() const { return with([](Param& p) { p.shows_given = true; }); }
    constexpr Param described(std::string_view text) const { return with([text](Param& p) { p.what = text; }); }
    constexpr Param must_be(std::string_view rule) const { return with([rule](Param& p) { p.must = rule; }); }
    constexpr Param bare_refusal() const { return with([](Param& p) { p.bare = true; }); }

    // The row's text shows the key without "?" though the command gives it a default (the text
    // is kept as it is): the schema check takes the optional entry for the key as listed.
    bool listed_required = false;
    constexpr Param defaulted() const { return with([](Param& p) { p.listed_required = true; }); }
    // Points beyond the range of a drawing are taken as they are, for a command whose guard on
    // what it makes refuses them in its own words (LINE, POINT).
    bool any_range = false;
    constexpr Param unbounded() const { return with([](Param& p) { p.any_range = true; }); }
    // Every refusal of the entry is this whole text, as a test checks it: `line`'s "`points`
    // [[x,y],...] (2 or more) is required" (a point beyond the drawing's range keeps its own).
    std::string_view refusal{};
    constexpr Param refused_as(std::string_view text) const { return with([text](Param& p) { p.refusal = text; }); }

    // The row's text does not state this entry as it is read: the key is missing from the text,
    // or shown there as required where callers of an older form leave it out. The schema check
    // takes such an entry as it is; the reader treats it like any other.
    bool not_in_row = false;
    constexpr Param unlisted() const { return with([](Param& p) { p.not_in_row = true; }); }
};

// The entry of "handles" (with the single "handle" and the selection as fallbacks); always
// optional.
constexpr Param handles() { return Param{.key = "handles", .shape = Shape::Handles}; }
constexpr Param handle_list(std::string_view key) { return Param{.key = key, .shape = Shape::HandleList}; }
constexpr Param point(std::string_view key) { return Param{.key = key, .shape = Shape::Point}; }
constexpr Param points(std::string_view key) { return Param{.key = key, .shape = Shape::Points}; }
constexpr Param number(std::string_view key) { return Param{.key = key, .shape = Shape::Number}; }
constexpr Param integer(std::string_view key, std::int64_t min = std::numeric_limits<std::int64_t>::min(),
                        std::int64_t max = std::numeric_limits<std::int64_t>::max()) {
    return Param{.key = key, .shape = Shape::Integer, .min = min, .max = max};
}
constexpr Param boolean(std::string_view key) { return Param{.key = key, .shape = Shape::Boolean}; }
constexpr Param text(std::string_view key) { return Param{.key = key, .shape = Shape::Text}; }
constexpr Param word(std::string_view key, std::span<const std::string_view> words) {
    return Param{.key = key, .shape = Shape::Word, .words = words};
}
constexpr Param value(std::string_view key) { return Param{.key = key, .shape = Shape::Value}; }

// Whether a JSON number is a whole number past every integer's reach: parsed as a floating
// value (1e300, or digits beyond 2^64) at 2^63 or more, where every such value is whole. A
// count without an upper bound takes it for the largest.
bool past_integers(const Json& v);

// The reader of one call's parameters against the command's schema. It refers to the values,
// the schema and the session; all must outlive it.
class Params {
public:
    template <class T>
    using Read = std::expected<T, EngineError>;

    Params(std::string_view id, std::span<const Param> schema, const Json& values, const Session& session);

    // The command id the refusals name.
    std::string_view id() const { return id_; }
    std::span<const Param> schema() const { return schema_; }
    // Whether the key holds a value other than null.
    bool has(std::string_view key) const;

    // The objects to act on: the "handles" array (hexadecimal texts or integers of 0 or more; an
    // empty array gives none), else the single "handle", else a copy of the selection. A bad
    // value is refused as a plain message naming it.
    Read<std::vector<Handle>> handles() const;
    // An array of object handles under the key, refused in the words of "handles" (its values
    // are read the same way).
    Read<std::vector<Handle>> handle_list(std::string_view key) const;
    Read<std::optional<std::vector<Handle>>> opt_handle_list(std::string_view key) const;

    Read<Vec2> point(std::string_view key) const;
    Read<std::optional<Vec2>> opt_point(std::string_view key) const;
    Read<std::vector<Vec2>> points(std::string_view key) const;
    Read<std::optional<std::vector<Vec2>>> opt_points(std::string_view key) const;
    Read<double> number(std::string_view key) const;
    Read<std::optional<double>> opt_number(std::string_view key) const;
    Read<std::int64_t> integer(std::string_view key) const;
    Read<std::optional<std::int64_t>> opt_integer(std::string_view key) const;
    Read<bool> boolean(std::string_view key) const;
    Read<std::optional<bool>> opt_boolean(std::string_view key) const;
    Read<std::string> text(std::string_view key) const;
    Read<std::optional<std::string>> opt_text(std::string_view key) const;
    // The position of the value among the entry's words.
    Read<std::size_t> word(std::string_view key) const;
    Read<std::optional<std::size_t>> opt_word(std::string_view key) const;

    // A word as the enumerator at its position: the words are listed in the enumeration's order.
    template <class E>
    Read<E> choice(std::string_view key) const {
        auto i = word(key);
        if (!i) return std::unexpected(std::move(i.error()));
        return static_cast<E>(*i);
    }
    // The value as given, for the command's own reader of a key that takes several forms (a
    // number, a text or an object); null when absent. Only its reader needs the JSON header.
    Read<const Json*> opt_value(std::string_view key) const;

    template <class E>
    Read<std::optional<E>> opt_choice(std::string_view key) const {
        auto i = opt_word(key);
        if (!i) return std::unexpected(std::move(i.error()));
        if (!*i) return std::optional<E>();
        return std::optional<E>(static_cast<E>(**i));
    }

    // The refusal of the key as a missing required value, for a key that only some of the
    // command's other values make required.
    EngineError missing(std::string_view key) const;
    // The refusal the key's entry gives a value that does not fit it, for checks beyond its
    // shape (too few points, a handle of the wrong kind).
    EngineError refuse(std::string_view key) const;
    // `EngineError::bad_params` of the command with the text, for the checks a command makes
    // beyond its parameters' shapes.
    EngineError bad(std::string_view message) const;

private:
    // A present value to the value read, or the refusal's text (empty: the entry's own refusal).
    template <class T>
    using Fit = std::expected<T, std::string> (*)(const Param& p, const Json& value);
    // The value under the key, none when absent (a required key is refused instead).
    template <class T>
    Read<std::optional<T>> read(std::string_view key, Shape shape, bool optional, Fit<T> fit) const;
    // The schema entry of the key, if it has this shape and optionality; else the internal error.
    Read<const Param*> declared(std::string_view key, Shape shape, bool optional) const;
    // The value under the key; null when it is missing or JSON null.
    const Json* value(std::string_view key) const;
    // The refusal of a present value that does not fit the entry (or of a missing required one).
    EngineError refused(const Param& p) const;

    std::string_view id_;
    std::span<const Param> schema_;
    const Json* values_;
    const Session* session_;

public:
    // The value of a required key of several forms as given (`kit::value(key).required()`); null
    // when absent, for a reader that refuses its absence in the command's own words.
    Read<const Json*> required_value(std::string_view key) const;

    // One object handle under its own key (see `object_handle` below).
    Read<Handle> object_handle(std::string_view key) const;
    Read<std::optional<Handle>> opt_object_handle(std::string_view key) const;
    // The value of a required `value` entry as given, for its command's own reader; a missing
    // one gets the entry's refusal.
    Read<const Json*> given_value(std::string_view key) const;

    // Whether a declared key is given as JSON null, for a command where null says "clear it" and
    // a missing key "keep it". Every other reader takes null as absent.
    Read<bool> given_null(std::string_view key) const;

    // The whole call as given, for a command whose keys are not a fixed set (OPTIONS takes
    // variables by any name) or that hands its call on as it is to the command it names (ARRAY,
    // MEASUREGEOM). Only a source that has the JSON header can read it.
    const Json& whole() const { return *values_; }
};

// One object handle under its own key, beside or in place of the objects entry: hexadecimal
// text or a whole number from 0. Anything else is refused as the entry's own refusal
// ("`{key}` (object handle) is required" unless described otherwise).
constexpr Param object_handle(std::string_view key) {
    return Param{.key = key, .shape = Shape::Value, .what = "object handle"};
}

}  // namespace brivok_engine::cmd::kit
