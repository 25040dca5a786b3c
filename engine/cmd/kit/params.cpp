/*
 * Reads a command's parameters from a JSON object, checked against a schema of `Param` entries,
 * and words the refusals. Most typed readers go through `read`, which finds the schema entry with
 * `declared`, looks up the value and hands both to the fit function of that shape. A fit gives the
 * value or a refusal text, and an empty text means that `refused` words it from the schema entry.
 * The handle list readers follow the same steps but build their errors themselves. A key read in a
 * way the schema does not declare ends in an internal error, apart from refusals of what the user
 * gave.
 */
#include "engine/cmd/kit/params.hpp"

#include <cmath>

#include "base/ascii.hpp"
#include "base/quote.hpp"
#include "doc/json.hpp"
#include "engine/cmd/kit/curves.hpp"
#include "engine/cmd/kit/msg.hpp"
#include "engine/command.hpp"
#include "engine/params.hpp"
#include "engine/range.hpp"
#include "engine/session.hpp"

namespace brivok_engine::cmd::kit {

namespace {

namespace ascii = brivok_base::ascii;

// Names a shape in messages: for an entry without a `what` of its own, and in the error for an
// undeclared key.
std::string_view shape_name(Shape shape) {
    switch (shape) {
        case Shape::Handles: return "object handles";
        case Shape::HandleList: return "object handles";
        case Shape::Point: return "[x, y]";
        case Shape::Points: return "[[x, y], \u2026]";
        case Shape::Number: return "number";
        case Shape::Integer: return "whole number";
        case Shape::Boolean: return "true/false";
        case Shape::Text: return "text";
        case Shape::Word: return "word";
        case Shape::Value: return "value";
    }
    return "value";
}

// A given value as a refusal shows it: its compact JSON text. The one place that decides how a
// user's value appears in a parameter message.
// As the messages quote what was given: a long value is cut with an ellipsis.
std::string shown(const Json& v) { return brivok_base::quote::text(brivok_doc::json::dump(v)); }

// Whole numbers are accepted too and widened, so 3 reads as 3.0.
std::optional<double> finite(const Json& v) {
    if (!v.is_number()) return std::nullopt;
    const double d = v.get<double>();
    if (!std::isfinite(d)) return std::nullopt;
    return d;
}

bool sign_fits(Sign sign, double d) {
    switch (sign) {
        case Sign::Any: return true;
        case Sign::Positive: return d > 0;
        case Sign::ZeroOrPositive: return d >= 0;
    }
    return false;
}

// Goes by how the JSON number is held, not by its value: 3.0 is a floating-point number and gives
// none. An unsigned value above the signed maximum also gives none, since the cast would turn it
// negative.
std::optional<std::int64_t> integer_of(const Json& v) {
    if (!v.is_number_integer()) return std::nullopt;
    if (v.is_number_unsigned()) {
        const auto u = v.get<std::uint64_t>();
        if (u > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) return std::nullopt;
        return static_cast<std::int64_t>(u);
    }
    return v.get<std::int64_t>();
}

}  // namespace

// 0x1p63 is 2 to the power 63, one more than the largest signed 64-bit integer. 1e19 passes this
// test; 1e18 and negative numbers do not.
bool past_integers(const Json& v) { return v.is_number_float() && v.get<double>() >= 0x1p63; }

// Keeps the addresses of `values` and `session`, so both must outlive this object.
Params::Params(std::string_view id, std::span<const Param> schema, const Json& values, const Session& session)
    : id_(id), schema_(schema), values_(&values), session_(&session) {}

bool Params::has(std::string_view key) const { return value(key) != nullptr; }

EngineError Params::bad(std::string_view message) const { return cmd::bad(id_, message); }

// An explicit null reads the same as a missing key, here and in the readers built on this. Only
// `given_null` tells the two apart.
const Json* Params::value(std::string_view key) const {
    const Json* v = member(*values_, key);
    return v == nullptr || v->is_null() ? nullptr : v;
}

// Key, shape and optionality must all match, so asking for the optional form of a required key
// fails as well. The search goes on past an entry that has the key but differs otherwise.
Params::Read<const Param*> Params::declared(std::string_view key, Shape shape, bool optional) const {
    for (const Param& p : schema_) {
        if (p.key == key && p.shape == shape && p.optional == optional) return &p;
    }
    return std::unexpected(EngineError::internal(std::string(id_), msg::undeclared(key, shape_name(shape), optional)));
}

// Goes by the key alone and uses the first entry that has it, whatever its shape. `bare` wins over
// `what`, and the shape's name fills in when `what` is empty.
EngineError Params::missing(std::string_view key) const {
    for (const Param& p : schema_) {
        if (p.key == key && p.bare) return bad(msg::required_bare(p.key));
        if (p.key == key) return bad(msg::required(p.key, p.what.empty() ? shape_name(p.shape) : p.what));
    }
    return EngineError::internal(std::string(id_), msg::undeclared(key, "any shape", true));
}

// Lets a caller that judges the value itself, such as `opt_handle_or_switch`, refuse it in the
// schema's wording.
EngineError Params::refuse(std::string_view key) const {
    for (const Param& p : schema_) {
        if (p.key == key) return refused(p);
    }
    return EngineError::internal(std::string(id_), msg::undeclared(key, "any shape", true));
}

// The first wording that applies wins: `bare`, then the entry's full `refusal`, then `must`, then
// one made from the shape. It serves both absent and unfit values, so the shape cases look the
// value up again to tell which it was.
EngineError Params::refused(const Param& p) const {
    if (p.bare) return bad(msg::required_bare(p.key));
    if (!p.refusal.empty()) return bad(p.refusal);
    if (!p.must.empty()) return bad(msg::must_be(p.key, p.must));
    switch (p.shape) {
        case Shape::Word: {
            const Json* v = value(p.key);
            if (p.shows_given && v != nullptr) return bad(msg::one_of_given(p.key, p.words, shown(*v)));
            return bad(msg::one_of(p.key, p.words));
        }
        case Shape::Integer:
            // The allowed range is told only to someone who gave a value; an absent one leaves the
            // switch for the "required" message.
            if (value(p.key) != nullptr) return bad(msg::whole_number(p.key, p.min, p.max));
            break;
        case Shape::Number:
            // With `Sign::Any` there is no sign rule to tell, so a value that is no number also
            // gets the "required" message.
            if (p.sign != Sign::Any && value(p.key) != nullptr) {
                return bad(brivok_engine::msg::must_be_positive(p.key, p.sign == Sign::ZeroOrPositive));
            }
            break;
        default: break;
    }
    return bad(msg::required(p.key, p.what.empty() ? shape_name(p.shape) : p.what));
}

// ---- handles ----

namespace {

// A string is read as hexadecimal and a number as it stands: "10" is handle 16, while 10 is handle
// 10. The unsigned test comes before the signed read, so a large unsigned value is not taken for a
// negative one. Negative and fractional numbers are refused.
std::expected<Handle, EngineError> handle_value(std::string_view key, const Json& v) {
    if (v.is_string()) {
        if (auto h = Handle::parse_hex(v.get_ref<const std::string&>())) return *h;
    } else if (v.is_number_integer() && (v.is_number_unsigned() || v.get<std::int64_t>() >= 0)) {
        return Handle(v.get<std::uint64_t>());
    }
    return std::unexpected(
        EngineError::message(brivok_engine::msg::not_a_handle(key, shown(v))));
}

// A "handles" array: each element read as a handle; anything but an array is refused.
std::expected<std::vector<Handle>, EngineError> handle_array(const Json& list) {
    if (!list.is_array()) {
        return std::unexpected(EngineError::message(brivok_engine::msg::handles_not_array(shown(list))));
    }
    std::vector<Handle> out;
    out.reserve(list.size());
    for (const Json& e : list) {
        auto h = handle_value("handles", e);
        // One bad element refuses the whole list; no partial list is returned.
        if (!h) return std::unexpected(std::move(h.error()));
        out.push_back(*h);
    }
    // Each object once, as every handle list a command takes (engine/params.hpp).
    return unique_handles(std::move(out));
}

}  // namespace

// Takes the first source present: `handles`, then `handle`, then the selection. An empty `handles`
// array counts as given and yields no objects, whereas a null one falls through to the next
// source. Only `handles` is checked against the schema.
Params::Read<std::vector<Handle>> Params::handles() const {
    if (auto p = declared("handles", Shape::Handles, true); !p) return std::unexpected(std::move(p.error()));
    if (const Json* list = value("handles")) return handle_array(*list);
    if (const Json* one = value("handle")) {
        auto h = handle_value("handle", *one);
        if (!h) return std::unexpected(std::move(h.error()));
        return std::vector<Handle>{*h};
    }
    // Objects frozen, turned off or hidden since they were selected would be changed unseen.
    return session_->shown_selection();
}

Params::Read<std::optional<std::vector<Handle>>> Params::opt_handle_list(std::string_view key) const {
    auto p = declared(key, Shape::HandleList, true);
    if (!p) return std::unexpected(std::move(p.error()));
    const Json* v = value(key);
    // Absent gives none, while an empty array gives a present but empty list; callers can tell the
    // two apart.
    if (v == nullptr) return std::optional<std::vector<Handle>>();
    auto list = handle_array(*v);
    if (!list) return std::unexpected(std::move(list.error()));
    return std::optional<std::vector<Handle>>(std::move(*list));
}

Params::Read<std::vector<Handle>> Params::handle_list(std::string_view key) const {
    auto p = declared(key, Shape::HandleList, false);
    if (!p) return std::unexpected(std::move(p.error()));
    const Json* v = value(key);
    // An absent value is worded by the schema entry, but one that is not an array gets the message
    // of `handle_array`.
    if (v == nullptr) return std::unexpected(refused(**p));
    return handle_array(*v);
}

// ---- the other shapes: one fit per shape, shared by the required and the optional form ----

namespace {

// Each fit takes a present value: the value read, or the refusal (empty: the entry's own).
using Unfit = std::unexpected<std::string>;

// Something that is no point gets the entry's own wording, while a point too far out gets a text
// naming the range. `any_range` lifts that limit for the entry.
std::expected<Vec2, std::string> fit_point(const Param& p, const Json& v) {
    auto pt = point_value(v);
    if (!pt) return Unfit("");
    if (!p.any_range && !range::within(*pt)) return Unfit(range::msg::beyond(p.key));
    return *pt;
}

// An element's refusal stands for the whole array. An empty array fits, as no least count is
// checked here.
std::expected<std::vector<Vec2>, std::string> fit_points(const Param& p, const Json& v) {
    if (!v.is_array()) return Unfit("");
    std::vector<Vec2> out;
    out.reserve(v.size());
    for (const Json& e : v) {
        auto pt = fit_point(p, e);
        if (!pt) return Unfit(std::move(pt.error()));
        out.push_back(*pt);
    }
    return out;
}

// Only the sign is checked; the entry's `min` and `max` play no part for this shape.
std::expected<double, std::string> fit_number(const Param& p, const Json& v) {
    auto d = finite(v);
    if (!d || !sign_fits(p.sign, *d)) return Unfit("");
    return *d;
}

std::expected<std::int64_t, std::string> fit_integer(const Param& p, const Json& v) {
    // A whole number too large for the reader is still one: with no upper bound it reads as the
    // largest, which the command refuses as out of its own range.
    if (p.max == std::numeric_limits<std::int64_t>::max()) {
        // With no upper bound, 1e19 reads as 9223372036854775807. With a bound of 100 this block
        // is skipped and the same value is refused below.
        if (past_integers(v)) return p.max;
        if (v.is_number_unsigned() && v.get<std::uint64_t>() > static_cast<std::uint64_t>(p.max)) return p.max;
    }
    auto i = integer_of(v);
    if (!i || *i < p.min || *i > p.max) return Unfit("");
    return *i;
}

std::expected<bool, std::string> fit_boolean(const Param&, const Json& v) {
    if (!v.is_boolean()) return Unfit("");
    return v.get<bool>();
}

// The text is kept as given: blanks are not trimmed and an empty string fits.
std::expected<std::string, std::string> fit_text(const Param&, const Json& v) {
    if (!v.is_string()) return Unfit("");
    return v.get<std::string>();
}

// Gives the position in `words`, so a command's meaning for each index depends on the order in the
// schema. Only the given text is trimmed and lowercased, so the schema's words must be lowercase
// to match. With words "on" and "off", " OFF " gives 1.
std::expected<std::size_t, std::string> fit_word(const Param& p, const Json& v) {
    if (!v.is_string()) return Unfit("");
    const std::string w = ascii::lower(ascii::trim(v.get_ref<const std::string&>()));
    for (std::size_t i = 0; i < p.words.size(); ++i) {
        if (p.words[i] == w) return i;
    }
    return Unfit("");
}

}  // namespace

template <class T>
Params::Read<std::optional<T>> Params::read(std::string_view key, Shape shape, bool optional, Fit<T> fit) const {
    // The schema check comes before the value is looked at, so a wrong declaration shows up even
    // when the user left the key out.
    auto p = declared(key, shape, optional);
    if (!p) return std::unexpected(std::move(p.error()));
    const Json* v = value(key);
    if (v == nullptr) {
        if (optional) return std::optional<T>();
        return std::unexpected(refused(**p));
    }
    // The fit sees only a present value that is not null, so no fit tests for absence.
    auto got = fit(**p, *v);
    if (!got) return std::unexpected(got.error().empty() ? refused(**p) : bad(got.error()));
    return std::optional<T>(std::move(*got));
}

namespace {

// The value of a required read, which is never absent.
template <class T>
Params::Read<T> needed(Params::Read<std::optional<T>> r) {
    if (!r) return std::unexpected(std::move(r.error()));
    // The first dereference opens the expected and the second the optional. The second relies on
    // `read` having been called with `optional` false, which turns an absent value into an error
    // before this point.
    return std::move(**r);
}

}  // namespace

// In this pair and those that follow, both forms share one fit and differ in the flag passed to
// `read`. The flag must agree with the schema entry, and it decides whether absence is a refusal
// or an empty optional.
Params::Read<Vec2> Params::point(std::string_view key) const {
    return needed(read<Vec2>(key, Shape::Point, false, &fit_point));
}
Params::Read<std::optional<Vec2>> Params::opt_point(std::string_view key) const {
    return read<Vec2>(key, Shape::Point, true, &fit_point);
}
Params::Read<std::vector<Vec2>> Params::points(std::string_view key) const {
    return needed(read<std::vector<Vec2>>(key, Shape::Points, false, &fit_points));
}
Params::Read<std::optional<std::vector<Vec2>>> Params::opt_points(std::string_view key) const {
    return read<std::vector<Vec2>>(key, Shape::Points, true, &fit_points);
}
Params::Read<double> Params::number(std::string_view key) const {
    return needed(read<double>(key, Shape::Number, false, &fit_number));
}
Params::Read<std::optional<double>> Params::opt_number(std::string_view key) const {
    return read<double>(key, Shape::Number, true, &fit_number);
}
Params::Read<std::int64_t> Params::integer(std::string_view key) const {
    return needed(read<std::int64_t>(key, Shape::Integer, false, &fit_integer));
}
Params::Read<std::optional<std::int64_t>> Params::opt_integer(std::string_view key) const {
    return read<std::int64_t>(key, Shape::Integer, true, &fit_integer);
}
Params::Read<bool> Params::boolean(std::string_view key) const {
    return needed(read<bool>(key, Shape::Boolean, false, &fit_boolean));
}
Params::Read<std::optional<bool>> Params::opt_boolean(std::string_view key) const {
    return read<bool>(key, Shape::Boolean, true, &fit_boolean);
}
Params::Read<std::string> Params::text(std::string_view key) const {
    return needed(read<std::string>(key, Shape::Text, false, &fit_text));
}
Params::Read<std::optional<std::string>> Params::opt_text(std::string_view key) const {
    return read<std::string>(key, Shape::Text, true, &fit_text);
}
// The result is an index into the entry's `words`, not the word itself.
Params::Read<std::size_t> Params::word(std::string_view key) const {
    return needed(read<std::size_t>(key, Shape::Word, false, &fit_word));
}
Params::Read<std::optional<std::size_t>> Params::opt_word(std::string_view key) const {
    return read<std::size_t>(key, Shape::Word, true, &fit_word);
}


// A null pointer means absent or null. Otherwise the pointer leads into the JSON values given to
// the constructor, and the caller checks the kind of value.
Params::Read<const Json*> Params::opt_value(std::string_view key) const {
    auto p = declared(key, Shape::Value, true);
    if (!p) return std::unexpected(std::move(p.error()));
    return value(key);
}

// Unlike `given_value`, this does not refuse an absent value: it succeeds with a null pointer,
// which the caller must test before use.
Params::Read<const Json*> Params::required_value(std::string_view key) const {
    auto p = declared(key, Shape::Value, false);
    if (!p) return std::unexpected(std::move(p.error()));
    return value(key);
}

namespace {

// Gives no text of its own, so a bad handle is refused in the entry's wording, unlike in the
// handle lists.
std::expected<Handle, std::string> fit_object_handle(const Param&, const Json& v) {
    if (auto h = curves::handle_value(v)) return *h;
    return Unfit("");
}

}  // namespace

// The key must be declared with `Shape::Value`, as there is no shape for a single handle.
Params::Read<Handle> Params::object_handle(std::string_view key) const {
    return needed(read<Handle>(key, Shape::Value, false, &fit_object_handle));
}
Params::Read<std::optional<Handle>> Params::opt_object_handle(std::string_view key) const {
    return read<Handle>(key, Shape::Value, true, &fit_object_handle);
}


Params::Read<const Json*> Params::given_value(std::string_view key) const {
    auto p = declared(key, Shape::Value, false);
    if (!p) return std::unexpected(std::move(p.error()));
    const Json* v = value(key);
    // Past this point the pointer is never null, so callers may dereference it once the read has
    // succeeded.
    if (v == nullptr) return std::unexpected(refused(**p));
    return v;
}

// ---- null ----
Params::Read<bool> Params::given_null(std::string_view key) const {
    // An entry with this key is enough, whatever its shape or optionality.
    for (const Param& p : schema_) {
        if (p.key == key) {
            // Looks the member up directly, because `value` would hide the null. A null under the
            // key gives true; a missing key or another value gives false.
            const Json* v = member(*values_, key);
            return v != nullptr && v->is_null();
        }
    }
    return std::unexpected(EngineError::internal(std::string(id_), msg::undeclared(key, "any shape", true)));
}

}  // namespace brivok_engine::cmd::kit
