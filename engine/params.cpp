#include "engine/params.hpp"

#include <cmath>
#include <unordered_set>

#include "doc/json.hpp"
#include "engine/command.hpp"
#include "engine/range.hpp"
#include "engine/session.hpp"
#include "engine/typed_input.hpp"

namespace brivok_engine::cmd {

const Json* member(const Json& params, std::string_view key) {
    if (!params.is_object()) return nullptr;
    auto it = params.find(key);
    return it == params.end() ? nullptr : &*it;
}

namespace {

std::optional<double> finite_number(const Json& v) {
    if (!v.is_number()) return std::nullopt;
    double d = v.get<double>();
    if (!std::isfinite(d)) return std::nullopt;
    return d;
}

}  // namespace

bool bool_or(const Json& params, std::string_view key, bool fallback) {
    const Json* v = member(params, key);
    return v && v->is_boolean() ? v->get<bool>() : fallback;
}

double f64_or(const Json& params, std::string_view key, double fallback) {
    const Json* v = member(params, key);
    if (!v) return fallback;
    return finite_number(*v).value_or(fallback);
}

std::optional<std::uint64_t> u64_param(const Json& params, std::string_view key) {
    const Json* v = member(params, key);
    if (!v || !v->is_number_integer()) return std::nullopt;
    if (v->is_number_unsigned()) return v->get<std::uint64_t>();
    const auto i = v->get<std::int64_t>();
    if (i < 0) return std::nullopt;
    return static_cast<std::uint64_t>(i);
}

std::expected<double, EngineError> f64_req(std::string_view id, const Json& params,
                                           std::string_view key) {
    const Json* v = member(params, key);
    if (v) {
        if (auto d = finite_number(*v)) return *d;
    }
    return std::unexpected(bad(id, msg::number_required(key)));
}

std::optional<std::string> str_param(const Json& params, std::string_view key) {
    const Json* v = member(params, key);
    if (!v || !v->is_string()) return std::nullopt;
    return v->get<std::string>();
}

std::optional<Vec2> point_value(const Json& value) {
    if (value.is_array()) {
        if (value.size() < 2) return std::nullopt;
        auto x = finite_number(value[0]);
        auto y = finite_number(value[1]);
        if (!x || !y) return std::nullopt;
        return Vec2{*x, *y};
    }
    if (value.is_object()) {
        auto xi = value.find("x");
        auto yi = value.find("y");
        if (xi == value.end() || yi == value.end()) return std::nullopt;
        auto x = finite_number(*xi);
        auto y = finite_number(*yi);
        if (!x || !y) return std::nullopt;
        return Vec2{*x, *y};
    }
    if (value.is_string()) return prompt::parse_point(value.get_ref<const std::string&>());
    return std::nullopt;
}

std::optional<Vec2> point_param(const Json& params, std::string_view key) {
    const Json* v = member(params, key);
    return v ? point_value(*v) : std::nullopt;
}

// A point beyond the range of a drawing is refused under its key.
std::expected<Vec2, EngineError> point_req(std::string_view id, const Json& params,
                                           std::string_view key) {
    auto p = point_param(params, key);
    if (!p) return std::unexpected(bad(id, msg::point_required(key)));
    if (!range::within(*p)) return std::unexpected(bad(id, range::msg::beyond(key)));
    return *p;
}

std::optional<std::vector<Vec2>> points_param(const Json& params, std::string_view key) {
    const Json* v = member(params, key);
    if (!v || !v->is_array()) return std::nullopt;
    std::vector<Vec2> out;
    out.reserve(v->size());
    for (const Json& e : *v) {
        auto p = point_value(e);
        if (!p) return std::nullopt;
        out.push_back(*p);
    }
    return out;
}

std::expected<std::optional<double>, EngineError> size_param(std::string_view id,
                                                             const Json& params,
                                                             std::string_view key,
                                                             bool zero_allowed) {
    const Json* v = member(params, key);
    if (!v || v->is_null()) return std::optional<double>();
    auto d = finite_number(*v);
    if (d && (*d > 0 || (zero_allowed && *d == 0))) return std::optional<double>(*d);
    return std::unexpected(bad(id, msg::must_be_positive(key, zero_allowed)));
}

namespace {

// The value under the key when it is present and not null; null otherwise.
const Json* present(const Json& params, std::string_view key) {
    const Json* v = member(params, key);
    return v == nullptr || v->is_null() ? nullptr : v;
}

EngineError refusal(std::string_view id, std::string_view key, std::string_view what, std::string_view required) {
    return bad(id, required.empty() ? msg::required(key, what) : std::string(required));
}

// An integer, or a finite real without a fraction, from min to max.
std::optional<std::uint64_t> whole_value(const Json& v, std::uint64_t min, std::uint64_t max) {
    std::uint64_t n = 0;
    if (v.is_number_unsigned()) {
        n = v.get<std::uint64_t>();
    } else if (v.is_number_integer()) {
        const auto i = v.get<std::int64_t>();
        if (i < 0) return std::nullopt;
        n = static_cast<std::uint64_t>(i);
    } else if (v.is_number_float()) {
        const double d = v.get<double>();
        // 2^64 itself is past every value; below it the conversion is exact for whole reals.
        if (!std::isfinite(d) || d < 0 || d >= 18446744073709551616.0 || std::floor(d) != d) return std::nullopt;
        n = static_cast<std::uint64_t>(d);
    } else {
        return std::nullopt;
    }
    if (n < min || n > max) return std::nullopt;
    return n;
}

}  // namespace

std::expected<std::optional<bool>, EngineError> opt_bool(std::string_view id, const Json& params,
                                                         std::string_view key, std::string_view required) {
    const Json* v = present(params, key);
    if (v == nullptr) return std::optional<bool>();
    if (!v->is_boolean()) return std::unexpected(refusal(id, key, "true or false", required));
    return std::optional<bool>(v->get<bool>());
}

std::expected<std::optional<std::string>, EngineError> opt_str(std::string_view id, const Json& params,
                                                               std::string_view key, std::string_view required) {
    const Json* v = present(params, key);
    if (v == nullptr) return std::optional<std::string>();
    if (!v->is_string()) return std::unexpected(refusal(id, key, "text", required));
    return std::optional<std::string>(v->get<std::string>());
}

std::expected<std::optional<std::uint64_t>, EngineError> opt_whole(std::string_view id, const Json& params,
                                                                   std::string_view key, std::uint64_t min,
                                                                   std::uint64_t max, std::string_view required) {
    const Json* v = present(params, key);
    if (v == nullptr) return std::optional<std::uint64_t>();
    if (auto n = whole_value(*v, min, max)) return std::optional<std::uint64_t>(*n);
    constexpr auto kSigned = static_cast<std::uint64_t>(INT64_MAX);
    const std::string what = max == UINT64_MAX || max > kSigned
                                 ? msg::whole_from(min)
                                 : msg::whole_numbers(static_cast<std::int64_t>(min), static_cast<std::int64_t>(max));
    return std::unexpected(refusal(id, key, what, required));
}

std::expected<std::optional<double>, EngineError> opt_f64(std::string_view id, const Json& params,
                                                          std::string_view key, std::string_view required) {
    const Json* v = present(params, key);
    if (v == nullptr) return std::optional<double>();
    if (auto d = finite_number(*v)) return std::optional<double>(*d);
    return std::unexpected(refusal(id, key, "number", required));
}

std::expected<std::optional<std::vector<Vec2>>, EngineError> opt_points(std::string_view id, const Json& params,
                                                                        std::string_view key,
                                                                        std::string_view required) {
    if (present(params, key) == nullptr) return std::optional<std::vector<Vec2>>();
    if (auto points = points_param(params, key)) return std::optional<std::vector<Vec2>>(std::move(*points));
    return std::unexpected(refusal(id, key, "[[x, y], \u2026]", required));
}

std::expected<std::optional<std::vector<std::string>>, EngineError> opt_names(std::string_view id,
                                                                              const Json& params,
                                                                              std::string_view key,
                                                                              std::string_view required) {
    const Json* v = present(params, key);
    if (v == nullptr) return std::optional<std::vector<std::string>>();
    std::vector<std::string> out;
    if (v->is_string()) {
        out.push_back(v->get<std::string>());
        return out;
    }
    auto fail = [&] { return std::unexpected(refusal(id, key, "a name or an array of names", required)); };
    if (!v->is_array()) return fail();
    out.reserve(v->size());
    for (const Json& e : *v) {
        if (!e.is_string()) return fail();
        out.push_back(e.get<std::string>());
    }
    return out;
}

std::vector<Vec2> distinct_points(const std::vector<Vec2>& points) {
    std::vector<Vec2> out;
    out.reserve(points.size());
    for (Vec2 p : points) {
        if (!out.empty() && out.back().dist(p) <= 1e-12) continue;
        out.push_back(p);
    }
    return out;
}

}  // namespace brivok_engine::cmd

namespace brivok_engine::cmd {

namespace {

std::expected<Handle, EngineError> handle_value(std::string_view key, const Json& v) {
    if (v.is_string()) {
        if (auto h = Handle::parse_hex(v.get_ref<const std::string&>())) return *h;
    } else if (v.is_number_integer() && (v.is_number_unsigned() || v.get<std::int64_t>() >= 0)) {
        return Handle(v.get<std::uint64_t>());
    }
    return std::unexpected(EngineError::message(msg::not_a_handle(key, brivok_doc::json::dump(v))));
}

}  // namespace

std::vector<Handle> unique_handles(std::vector<Handle> handles) {
    if (handles.size() < 2) return handles;
    std::unordered_set<Handle> seen;
    seen.reserve(handles.size());
    std::size_t kept = 0;
    for (const Handle h : handles) {
        if (seen.insert(h).second) handles[kept++] = h;
    }
    handles.resize(kept);
    return handles;
}

std::vector<Handle> unique_handles(std::span<const Handle> handles) {
    return unique_handles(std::vector<Handle>(handles.begin(), handles.end()));
}

std::expected<std::optional<std::vector<Handle>>, EngineError> opt_handles(const Json& params, std::string_view key) {
    const Json* list = member(params, key);
    if (list == nullptr || list->is_null()) return std::optional<std::vector<Handle>>();
    if (!list->is_array()) {
        return std::unexpected(EngineError::message(msg::handles_not_array(key, brivok_doc::json::dump(*list))));
    }
    std::vector<Handle> out;
    out.reserve(list->size());
    for (const Json& e : *list) {
        auto h = handle_value(key, e);
        if (!h) return std::unexpected(h.error());
        out.push_back(*h);
    }
    return std::optional<std::vector<Handle>>(std::move(out));
}

std::expected<std::vector<Handle>, EngineError> targets(const Session& session, const Json& params) {
    if (const Json* list = member(params, "handles"); list && !list->is_null()) {
        if (!list->is_array()) {
            return std::unexpected(EngineError::message(msg::handles_not_array("handles", brivok_doc::json::dump(*list))));
        }
        std::vector<Handle> out;
        out.reserve(list->size());
        for (const Json& e : *list) {
            auto h = handle_value("handles", e);
            if (!h) return std::unexpected(h.error());
            out.push_back(*h);
        }
        return unique_handles(std::move(out));
    }
    if (const Json* one = member(params, "handle"); one && !one->is_null()) {
        auto h = handle_value("handle", *one);
        if (!h) return std::unexpected(h.error());
        return std::vector<Handle>{*h};
    }
    return session.shown_selection();
}

}  // namespace brivok_engine::cmd
