// QSELECT and its information command.
#include "engine/cmd/select/qselect.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <unordered_set>

#include <fmt/format.h>

#include "base/ascii.hpp"
#include "base/quote.hpp"
#include "base/unicode.hpp"
#include "base/utf8.hpp"
#include "color/color.hpp"
#include "doc/drawing.hpp"
#include "doc/entity/entity.hpp"
#include "doc/json.hpp"
#include "engine/cmd/kit/entity_names.hpp"
#include "engine/cmd/kit/answers.hpp"
#include "engine/cmd/kit/command.hpp"
#include "engine/cmd/kit/json_answer.hpp"
#include "engine/cmd/kit/entity_props.hpp"
#include "engine/cmd/select/wildcard.hpp"
#include "engine/params.hpp"
#include "engine/session.hpp"
#include "engine/units.hpp"

namespace brivok_engine::cmd::qselect {

namespace {

namespace ascii = brivok_base::ascii;
namespace unicode = brivok_base::unicode;
namespace utf8 = brivok_base::utf8;
namespace ent = brivok_doc::entity;

constexpr std::string_view kId = "qselect";
constexpr std::size_t kInfoNames = 200;
// The keys of the first pass, in order: they come straight from the common properties.
constexpr std::string_view kFirst[] = {"type", "layer", "color", "linetype", "lineweight", "ltscale", "handle",
                                       "visible"};

std::optional<Op> op_of(std::string_view text) {
    struct Spelling {
        std::string_view text;
        Op op;
    };
    static constexpr Spelling kSpellings[] = {
        {"=", Op::Equal},          {"==", Op::Equal},           {"eq", Op::Equal},
        {"equals", Op::Equal},     {"!=", Op::NotEqual},        {"<>", Op::NotEqual},
        {"ne", Op::NotEqual},      {"notequal", Op::NotEqual},  {"not equal", Op::NotEqual},
        {">", Op::Greater},        {"gt", Op::Greater},         {"greater", Op::Greater},
        {"greater than", Op::Greater}, {"<", Op::Less},         {"lt", Op::Less},
        {"less", Op::Less},        {"less than", Op::Less},     {"*", Op::Wildcard},
        {"like", Op::Wildcard},    {"wildcard", Op::Wildcard},  {"wildcard match", Op::Wildcard},
    };
    const std::string low = ascii::lower(unicode::trim(text));
    for (const auto& s : kSpellings) {
        if (s.text == low) return s.op;
    }
    return std::nullopt;
}

std::string lower(std::string_view text) {
    return utf8::is_ascii(text) ? ascii::lower(text) : unicode::lower(text);
}

bool same_colour(std::string_view a, std::string_view b) {
    const auto ca = brivok_color::Color::parse(unicode::trim(a));
    const auto cb = brivok_color::Color::parse(unicode::trim(b));
    return ca && cb && *ca == *cb;
}

// The value of a first-pass property, read without building the record.
std::optional<Json> common_value(const ent::Entity& e, std::string_view normalised) {
    const ent::Common& c = e.common;
    if (normalised == "type") return Json(std::string(e.kind.type_name()));
    if (normalised == "layer") return Json(c.layer);
    if (normalised == "color") return Json(c.color.name());
    if (normalised == "linetype") return Json(c.linetype);
    if (normalised == "lineweight") return Json(c.lineweight.name());
    if (normalised == "ltscale") return std::isfinite(c.ltscale) ? std::optional<Json>(Json(c.ltscale)) : std::nullopt;
    if (normalised == "handle") return Json(e.handle.hex());
    if (normalised == "visible") return Json(c.visible);
    return std::nullopt;
}

// One test of quick select, prepared once for every candidate.
struct Test {
    Op op = Op::Equal;
    Json wanted;
    std::optional<double> wanted_num;
    std::string wanted_text;
    std::optional<Wildcard> pattern;

    Test(Op o, Json w) : op(o), wanted(std::move(w)), wanted_num(as_num(wanted)), wanted_text(as_text(wanted)) {
        if (op == Op::Wildcard) pattern.emplace(unicode::trim(wanted_text));
    }

    bool equal(const Json& p, const std::string& text) const {
        if (p.is_number() && wanted_num) {
            if (const auto a = as_num(p)) {
                const double b = *wanted_num;
                return std::abs(*a - b) <= 1e-9 * std::max({1.0, std::abs(*a), std::abs(b)});
            }
        }
        if (ascii::iequals(text, unicode::trim(wanted_text))) return true;
        return same_colour(text, wanted_text);
    }

    bool operator()(const Json& p) const {
        const std::string text = as_text(p);
        switch (op) {
            case Op::Equal: return equal(p, text);
            case Op::NotEqual: return !equal(p, text);
            case Op::Wildcard: return pattern->matches(text);
            case Op::Greater:
            case Op::Less: break;
        }
        std::optional<double> a;
        if (p.is_number() && wanted_num) a = as_num(p);
        int order = 0;
        if (a) {
            order = *a > *wanted_num ? 1 : *a < *wanted_num ? -1 : 0;
        } else {
            order = lower(text).compare(lower(wanted_text));
        }
        return op == Op::Greater ? order > 0 : order < 0;
    }
};

// Adds a pair unless a pair of the same normalised name is there.
void offer(std::vector<std::pair<std::string, Json>>& list, std::unordered_set<std::string>& seen,
           std::string name, const Json& value) {
    if (value.is_null() || value.is_array() || value.is_object()) return;
    if (!seen.insert(norm(name)).second) return;
    list.emplace_back(std::move(name), value);
}

// applyTo "sel..." or "current": the selection is examined, not the space.
bool on_selection(const std::optional<std::string>& apply_to) {
    const std::string apply = ascii::lower(apply_to.value_or("drawing"));
    return apply.starts_with("sel") || apply == "current";
}

// A quick select call as read: `value` and `color` as given (null when absent), since they are
// compared with property values of any kind.
struct Query {
    std::optional<std::string> type;
    std::optional<Op> op;
    std::optional<std::string> property;
    const Json* value = nullptr;
    std::string mode;
    std::optional<std::string> layer;
    const Json* colour = nullptr;
    bool on_selection = false;
};

Json selection_result(const Session& session) {
    Json handles = Json::array();
    const auto selected = session.selection();
    for (Handle h : selected) handles.push_back(h.hex());
    return Json{{"selected", selected.size()},
                {"handles", std::move(handles)},
                {"message", fmt::format("{} item(s) selected", selected.size())}};
}

}  // namespace

std::string norm(std::string_view text) {
    std::string kept;
    kept.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t at = i;
        const char32_t c = utf8::next(text, i);
        if (c == U'-' || c == U'_' || unicode::is_white_space(c)) continue;
        kept.append(text.substr(at, i - at));
    }
    return lower(kept);
}

std::optional<double> as_num(const Json& v) {
    std::optional<double> out;
    if (v.is_number()) {
        out = v.get<double>();
    } else if (v.is_boolean()) {
        out = v.get<bool>() ? 1.0 : 0.0;
    } else if (v.is_string()) {
        const std::string_view t = unicode::trim(v.get_ref<const std::string&>());
        out = units::parse_distance(t);
        if (!out) {
            double d = 0;
            const auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), d);
            if (ec == std::errc() && end == t.data() + t.size() && !t.empty()) out = d;
        }
    }
    if (out && !std::isfinite(*out)) return std::nullopt;
    return out;
}

std::string as_text(const Json& v) {
    if (v.is_string()) return v.get<std::string>();
    if (v.is_boolean()) return v.get<bool>() ? "Yes" : "No";
    return v.dump();
}

bool compare(const Json& property, Op op, const Json& wanted) { return Test(op, wanted)(property); }

std::expected<std::vector<Handle>, EngineError> candidates(const Session& session, bool selection) {
    if (selection) return session.selection();
    auto doc = session.doc();
    if (!doc) return std::unexpected(doc.error());
    std::vector<Handle> out;
    // Every object of the space that shows, as All selects: the scan is linear, so no count bounds
    // it. One frozen, turned off or hidden would be selected, and then changed, unseen.
    if (const auto* store = (*doc)->space(session.space())) {
        out.reserve(store->len());
        for (const auto& e : *store) {
            if ((*doc)->is_visible(*e)) out.push_back(e->handle);
        }
    }
    return out;
}

bool type_matches(const ent::Entity& e, const std::optional<std::string>& type) {
    if (!type) return true;
    const std::string_view t = unicode::trim(*type);
    if (t.empty() || t == "*" || ascii::iequals(t, "all") || ascii::iequals(t, "multiple")) return true;
    return ascii::iequals(t, e.kind.type_name()) || ascii::iequals(t, kit::dxf_name(e.kind));
}

std::vector<std::pair<std::string, Json>> properties(const brivok_doc::Drawing& drawing, const ent::Entity& e) {
    const Json record = kit::entity_props(drawing, e);
    std::vector<std::pair<std::string, Json>> list;
    std::unordered_set<std::string> seen;
    for (std::string_view key : kFirst) {
        if (auto it = record.find(key); it != record.end()) offer(list, seen, std::string(key), *it);
    }
    // The record keeps its keys in byte order.
    for (const auto& [key, value] : record.items()) {
        if (key == "bounds" || key == "geometry") continue;
        if (std::ranges::find(kFirst, key) != std::end(kFirst)) continue;
        offer(list, seen, key, value);
    }
    if (auto g = record.find("geometry"); g != record.end() && g->is_object()) {
        for (const auto& [key, value] : g->items()) {
            if (key == "type") continue;
            if (value.is_object()) {
                for (const char* axis : {"x", "y", "z"}) {
                    if (auto c = value.find(axis); c != value.end()) {
                        offer(list, seen, key + static_cast<char>(ascii::upper(axis[0])), *c);
                    }
                }
            } else {
                offer(list, seen, key, value);
            }
        }
    }
    return list;
}

namespace {

// Quick select compares property values of any kind with a `value` and a `color` of any kind, so
// those two are taken as given (a list or an object, which no property holds, is refused); the
// other keys are texts.
constexpr std::string_view kScalar = "number, text or true/false";
constexpr kit::Param kQselectParams[] = {
    kit::text("type"),
    kit::text("property"),
    kit::text("operator"),
    kit::value("value").described(kScalar),
    kit::text("mode"),
    kit::text("applyTo"),
    kit::text("layer"),
    kit::value("color").described(kScalar),
};

bool scalar(const Json* v) { return v == nullptr || !(v->is_array() || v->is_object()); }
constexpr kit::Param kInfoParams[] = {kit::text("applyTo"), kit::text("type")};

// The call read in a fixed order, so that the first bad value in that order is the one reported.
std::expected<Query, EngineError> read_query(const kit::Params& p) {
    Query q;
    auto type = p.opt_text("type");
    if (!type) return std::unexpected(type.error());
    q.type = std::move(*type);
    auto op_text = p.opt_text("operator");
    if (!op_text) return std::unexpected(op_text.error());
    if (*op_text) {
        q.op = op_of(**op_text);
        if (!q.op) return std::unexpected(bad(kId, fmt::format("unknown operator `{}` (use =, !=, >, <, *)", brivok_base::quote::text(**op_text))));
    }
    auto property = p.opt_text("property");
    if (!property) return std::unexpected(property.error());
    q.property = std::move(*property);
    auto value = p.opt_value("value");
    if (!value) return std::unexpected(value.error());
    q.value = *value;
    if (q.value == nullptr) {
        // A `value` of null is given: it is compared as the text "null", not taken as missing.
        auto null = p.given_null("value");
        if (!null) return std::unexpected(null.error());
        static const Json kNullValue;
        if (*null) q.value = &kNullValue;
    }
    if (!scalar(q.value)) return std::unexpected(p.refuse("value"));
    if (q.property && q.value == nullptr && q.op.value_or(Op::Equal) != Op::Wildcard) {
        return std::unexpected(bad(kId, "`value` is required with `property`"));
    }
    auto mode = p.opt_text("mode");
    if (!mode) return std::unexpected(mode.error());
    q.mode = ascii::lower(mode->value_or("new"));
    if (q.mode != "new" && q.mode != "include" && q.mode != "append" && q.mode != "exclude") {
        return std::unexpected(bad(kId, fmt::format("unknown mode `{}` (use new, append or exclude)", brivok_base::quote::text(q.mode))));
    }
    auto layer = p.opt_text("layer");
    if (!layer) return std::unexpected(layer.error());
    q.layer = std::move(*layer);
    auto colour = p.opt_value("color");
    if (!colour) return std::unexpected(colour.error());
    q.colour = *colour;
    if (!scalar(q.colour)) return std::unexpected(p.refuse("color"));
    auto apply_to = p.opt_text("applyTo");
    if (!apply_to) return std::unexpected(apply_to.error());
    q.on_selection = on_selection(*apply_to);
    return q;
}

std::expected<Json, EngineError> qselect_call(Session& session, const Query& q) {
    const std::optional<std::string>& type = q.type;
    const std::optional<Op>& op = q.op;
    const std::optional<std::string>& property = q.property;
    const Json* value = q.value;
    const std::string& mode = q.mode;
    const std::optional<std::string>& layer = q.layer;
    const Json* colour = q.colour;

    auto doc = session.doc();
    if (!doc) return std::unexpected(doc.error());
    const brivok_doc::Drawing& drawing = **doc;

    const std::optional<Test> colour_test = colour ? std::optional<Test>(Test(Op::Equal, *colour)) : std::nullopt;
    std::optional<Test> property_test;
    std::string wanted_name;
    if (property) {
        property_test.emplace(op.value_or(Op::Equal), value != nullptr ? *value : Json("*"));
        wanted_name = norm(*property);
    }
    const bool first_pass = std::ranges::find(kFirst, wanted_name) != std::end(kFirst);

    std::vector<Handle> matching;
    std::vector<Handle> others;
    const auto examine = [&](const ent::Entity& e) {
        // What does not show is never examined, so no mode selects it unseen.
        if (!drawing.is_visible(e) || !type_matches(e, type)) return;
        bool ok = !layer || ascii::iequals(e.common.layer, *layer);
        if (ok && colour_test) ok = (*colour_test)(Json(e.common.color.name()));
        if (ok && property_test) {
            std::optional<Json> tested;
            if (wanted_name == "objecttype") {
                tested = Json(std::string(e.kind.type_name()));
            } else if (first_pass) {
                tested = common_value(e, wanted_name);
            } else {
                for (auto& [name, v] : properties(drawing, e)) {
                    if (norm(name) == wanted_name) {
                        tested = std::move(v);
                        break;
                    }
                }
            }
            ok = tested && (*property_test)(*tested);
        }
        (ok ? matching : others).push_back(e.handle);
    };
    if (q.on_selection) {
        for (Handle h : session.selection()) {
            if (const auto e = drawing.entity(h)) examine(*e);
        }
    } else if (const auto* store = drawing.space(session.space())) {
        // Every object of the space, in store order.
        for (const auto& e : *store) examine(*e);
    }
    std::vector<Handle> selection;
    if (mode == "append") {
        selection = session.selection();
        selection.insert(selection.end(), matching.begin(), matching.end());
    } else {
        selection = mode == "exclude" ? std::move(others) : std::move(matching);
    }
    session.set_selection(selection);
    return selection_result(session);
}

std::expected<Json, EngineError> info_call(Session& session, const kit::Params& p) {
    auto apply_to = p.opt_text("applyTo");
    if (!apply_to) return std::unexpected(apply_to.error());
    auto type = p.opt_text("type");
    if (!type) return std::unexpected(type.error());
    auto handles = candidates(session, on_selection(*apply_to));
    if (!handles) return std::unexpected(handles.error());
    auto doc = session.doc();
    if (!doc) return std::unexpected(doc.error());
    const brivok_doc::Drawing& drawing = **doc;
    std::vector<std::pair<std::string, std::uint64_t>> counts;
    std::vector<std::string> names;
    std::unordered_set<std::string> collected;
    for (Handle h : *handles) {
        const auto e = drawing.entity(h);
        if (!e || !drawing.is_visible(*e)) continue;
        const std::string_view type_name = e->kind.type_name();
        auto it = std::ranges::find_if(counts, [&](const auto& c) { return c.first == type_name; });
        if (it == counts.end()) {
            counts.emplace_back(std::string(type_name), 1);
        } else {
            ++it->second;
        }
        if (!type_matches(*e, *type) || names.size() >= kInfoNames) continue;
        for (auto& [name, v] : properties(drawing, *e)) {
            if (name != "handle" && collected.insert(name).second) names.push_back(name);
        }
    }
    std::ranges::sort(counts, {}, &std::pair<std::string, std::uint64_t>::first);
    Json types = Json::array();
    for (const auto& [name, n] : counts) types.push_back(Json{{"type", name}, {"count", n}});
    return Json{{"count", handles->size()},
                {"types", std::move(types)},
                {"properties", names},
                {"operators", Json::array({"=", "!=", ">", "<", "*"})}};
}

std::expected<kit::Answer, EngineError> run_qselect(Session& session, const kit::Params& p) {
    auto q = read_query(p);
    if (!q) return std::unexpected(q.error());
    auto r = qselect_call(session, *q);
    if (!r) return std::unexpected(std::move(r.error()));
    return kit::answer_of(*r);
}

std::expected<kit::Answer, EngineError> run_qselect_info(Session& session, const kit::Params& p) {
    auto r = info_call(session, p);
    if (!r) return std::unexpected(std::move(r.error()));
    return kit::answer_of(*r);
}

}  // namespace

const kit::Register qselect_commands{
    kit::Command("qselect", "Quick Select...", {.enabled = &has_doc})
        .menu({"Edit", "Quick Select..."})
        .aliases({"qs"})
        .params(
            "{type?: \"Line\"|\"Circle\"|..., property?, operator?: \"=\"|\"!=\"|\">\"|\"<\"|\"*\" (wildcard), "
            "value?, mode?: new|append|exclude, applyTo?: drawing|selection, layer?, color?} \u2192 selected handles")
        .machine(nullptr)
        .schema(kQselectParams)
        .run(&run_qselect),
    kit::Command("qselect.info", "Quick Select Properties", {.enabled = &has_doc})
        .params(
            "{applyTo?: drawing|selection, type?} \u2192 object types with counts and the properties available for "
            "`type`")
        .machine(nullptr)
        .schema(kInfoParams)
        .run(&run_qselect_info),
};

}  // namespace brivok_engine::cmd::qselect
