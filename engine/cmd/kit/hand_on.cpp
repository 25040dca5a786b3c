/*
 * Walks a command's schema and rebuilds its declared parameters as one JSON object, reading each
 * entry through the Params reader that fits its shape. run_handed_on passes that object to a
 * function that takes JSON and wraps the result as an Answer. given_or_null reads a single key
 * instead, with the same value read followed by given_null that put_entry uses.
 */
#include "engine/cmd/kit/hand_on.hpp"

#include "engine/cmd/kit/json_answer.hpp"

#include <string>

#include "doc/json.hpp"

namespace brivok_engine::cmd::kit {

namespace {

// The outer result carries a refusal, the inner optional an absent key. An absent key writes
// nothing, so the object lacks the key rather than holding a null.
template <class T>
std::expected<void, EngineError> put(Json& out, const Param& e, const Params::Read<std::optional<T>>& v) {
    if (!v) return std::unexpected(v.error());
    if (*v) out[std::string(e.key)] = **v;
    return {};
}

template <class T>
std::expected<void, EngineError> put_required(Json& out, const Param& e, const Params::Read<T>& v) {
    if (!v) return std::unexpected(v.error());
    out[std::string(e.key)] = *v;
    return {};
}

std::expected<void, EngineError> put_entry(const Params& p, const Param& e, Json& out) {
    const std::string_view k = e.key;
    switch (e.shape) {
        case Shape::Text: return e.optional ? put(out, e, p.opt_text(k)) : put_required(out, e, p.text(k));
        case Shape::Boolean: return e.optional ? put(out, e, p.opt_boolean(k)) : put_required(out, e, p.boolean(k));
        case Shape::Number: return e.optional ? put(out, e, p.opt_number(k)) : put_required(out, e, p.number(k));
        case Shape::Integer: return e.optional ? put(out, e, p.opt_integer(k)) : put_required(out, e, p.integer(k));
        case Shape::Point: {
            std::optional<Vec2> at;
            if (e.optional) {
                auto v = p.opt_point(k);
                if (!v) return std::unexpected(v.error());
                at = *v;
            } else {
                auto v = p.point(k);
                if (!v) return std::unexpected(v.error());
                at = *v;
            }
            // The point (3, 4) becomes the array [3, 4]; an optional point that was not given adds
            // no key.
            if (at) out[std::string(k)] = Json::array({Json(at->x), Json(at->y)});
            return {};
        }
        case Shape::Value: {
            auto v = e.optional ? p.opt_value(k) : p.required_value(k);
            if (!v) return std::unexpected(v.error());
            if (*v != nullptr) {
                out[std::string(k)] = **v;
                return {};
            }
            // The null pointer alone does not tell a missing key from a JSON null, so given_null
            // decides: only a null that was really given is written.
            auto null = p.given_null(k);
            if (!null) return std::unexpected(null.error());
            if (*null) out[std::string(k)] = nullptr;
            return {};
        }
        // A shape without a case above adds no key and is no refusal.
        default: return {};
    }
}

}  // namespace

Params::Read<const Json*> given_or_null(const Params& p, std::string_view key) {
    static const Json kNull = nullptr;
    // A key the schema does not declare is read as optional.
    bool optional = true;
    for (const Param& e : p.schema()) {
        if (e.key == key) optional = e.optional;
    }
    auto v = optional ? p.opt_value(key) : p.required_value(key);
    if (!v) return std::unexpected(v.error());
    if (*v != nullptr) return *v;
    auto null = p.given_null(key);
    if (!null) return std::unexpected(null.error());
    return *null ? &kNull : nullptr;
}

// The function gets the object by reference and it is gone on return, so the function must not
// keep a pointer into it.
Params::Read<Answer> run_handed_on(Session& session, const Params& p, CountedRun fn, int count) {
    auto params = handed_on(p);
    if (!params) return std::unexpected(params.error());
    auto r = fn(session, *params, count);
    if (!r) return std::unexpected(r.error());
    return answer_of(*r);
}

Params::Read<Json> handed_on(const Params& p) {
    Json out = Json::object();
    for (const Param& e : p.schema()) {
        if (auto r = put_entry(p, e, out); !r) return std::unexpected(r.error());
    }
    return out;
}

}  // namespace brivok_engine::cmd::kit
