// TOLERANCE's JSON face and the readers of its fields, shared with the typed face.
#include "engine/cmd/tolerance/tolerance.hpp"

#include <cmath>

#include <fmt/format.h>

#include "base/ascii.hpp"
#include "base/quote.hpp"
#include "base/unicode.hpp"
#include "base/utf8.hpp"
#include "doc/drawing.hpp"
#include "doc/entity/entity.hpp"
#include "doc/json.hpp"
#include "engine/cmd/dim/annotate.hpp"
#include "engine/cmd/tolerance/msg.hpp"
#include "engine/params.hpp"
#include "engine/session.hpp"

namespace brivok_engine::cmd::tolerance {

namespace {

using brivok_doc::gdt::GdtFrame;
using brivok_doc::gdt::GdtSymbol;

EngineError bad_quoted(std::string_view pattern, std::string_view text) {
    return bad(msg::kId, fmt::format(fmt::runtime(pattern), brivok_base::quote::text(text)));
}

// A number as its JSON text ("0.1", "2"), a string as it is, anything else empty.
std::string value_text(const Json* v) {
    if (v == nullptr) return {};
    if (v->is_number()) return v->dump();
    if (v->is_string()) return v->get<std::string>();
    return {};
}

std::optional<std::string> string_member(const Json& object, std::string_view key) {
    const Json* v = member(object, key);
    if (v == nullptr || !v->is_string()) return std::nullopt;
    return v->get<std::string>();
}

// The leading diameter signs a typed tolerance may start with.
constexpr std::string_view kDiameterSigns[] = {"%%c", "%%C", "\xC3\x98", "\xC3\xB8", "\xE2\x8C\x80"};

}  // namespace

std::pair<std::string, std::optional<std::string>> split_material(std::string_view text) {
    if (text.size() >= 3) {
        const std::string end = brivok_base::ascii::upper(text.substr(text.size() - 3));
        for (std::string_view m : {"(M)", "(L)", "(S)"}) {
            if (end != m) continue;
            // Trailing white space only: the front is the caller's to trim.
            const std::string_view head = text.substr(0, text.size() - 3);
            const std::string_view t = brivok_base::unicode::trim(head);
            const std::string_view kept = head.substr(0, t.empty() ? 0 : static_cast<std::size_t>(t.data() - head.data()) + t.size());
            return {std::string(kept), std::string(1, m[1])};
        }
    }
    return {std::string(text), std::nullopt};
}

GdtTol parse_tol(std::string_view text) {
    std::string_view t = brivok_base::unicode::trim(text);
    GdtTol tol;
    for (std::string_view sign : kDiameterSigns) {
        if (t.starts_with(sign)) {
            tol.diameter = true;
            t.remove_prefix(sign.size());
            break;
        }
    }
    if (!tol.diameter && t.size() > 3 && (t.starts_with("dia ") || t.starts_with("DIA "))) {
        tol.diameter = true;
        t.remove_prefix(4);
    }
    t = brivok_base::unicode::trim(t);
    auto [value, material] = split_material(t);
    tol.value = std::move(value);
    tol.material = std::move(material);
    return tol;
}

GdtDatum parse_datum(std::string_view text) {
    auto [letter, material] = split_material(brivok_base::unicode::trim(text));
    return GdtDatum{std::move(letter), std::move(material)};
}

std::optional<GdtTol> tol_value(const Json* value) {
    if (value == nullptr) return std::nullopt;
    if (value->is_number()) return GdtTol{value->dump(), std::nullopt, false};
    if (value->is_string()) return parse_tol(value->get_ref<const std::string&>());
    if (value->is_object()) {
        GdtTol tol;
        tol.value = value_text(member(*value, "value"));
        tol.diameter = bool_or(*value, "diameter", false);
        tol.material = string_member(*value, "material");
        return tol;
    }
    return std::nullopt;
}

std::vector<GdtDatum> datums_value(const Json* value) {
    std::vector<GdtDatum> out;
    if (value == nullptr || !value->is_array()) return out;
    for (std::size_t i = 0; i < value->size() && i < 3; ++i) {
        const Json& d = (*value)[i];
        if (d.is_string()) {
            out.push_back(parse_datum(d.get_ref<const std::string&>()));
        } else if (d.is_object()) {
            out.push_back(GdtDatum{string_member(d, "letter").value_or(""), string_member(d, "material")});
        }
    }
    return out;
}

std::expected<GdtLine, EngineError> line_value(const Json& object) {
    GdtLine line;
    line.symbol.reset();
    if (auto s = string_member(object, "symbol")) {
        const std::string_view t = brivok_base::unicode::trim(*s);
        if (!t.empty() && !brivok_base::ascii::iequals(t, "none")) {
            std::optional<GdtSymbol> symbol = GdtSymbol::parse(t);
            if (!symbol && brivok_base::utf8::count(t) == 1) {
                std::size_t i = 0;
                symbol = GdtSymbol::from_code(brivok_base::utf8::next(t, i));
            }
            if (!symbol || *symbol > GdtSymbol::TotalRunout) return std::unexpected(bad_quoted(msg::kUnknownSymbol, t));
            line.symbol = *symbol;
        }
    }
    line.tol1 = tol_value(member(object, "tol1"));
    line.tol2 = tol_value(member(object, "tol2"));
    line.datums = datums_value(member(object, "datums"));
    return line;
}

bool frame_is_empty(std::string_view text) {
    for (const auto& line : brivok_doc::gdt::parse_frame(text)) {
        for (const auto& compartment : line) {
            if (!brivok_doc::gdt::compartment_is_empty(compartment)) return false;
        }
    }
    return true;
}

std::string current_dimstyle(const Session& session) { return annotate::style(session); }

std::expected<Json, EngineError> run_tolerance(Session& session, const Json& params) {
    auto at = point_req(msg::kId, params, "at");
    if (!at) return std::unexpected(at.error());

    std::string text;
    if (auto given = str_param(params, "text")) {
        text = std::string(brivok_base::utf8::first_chars(*given, kMaxFrameChars));
    } else {
        GdtFrame frame;
        auto first = line_value(params);
        if (!first) return std::unexpected(first.error());
        frame.lines.push_back(std::move(*first));
        if (const Json* l2 = member(params, "line2"); l2 != nullptr && l2->is_object()) {
            auto second = line_value(*l2);
            if (!second) return std::unexpected(second.error());
            frame.lines.push_back(std::move(*second));
        }
        if (const Json* h = member(params, "height"); h != nullptr && (h->is_string() || h->is_number())) {
            frame.height = value_text(h);
        }
        frame.projected = bool_or(params, "projected", false);
        frame.datumId = str_param(params, "datumId").value_or("");
        text = brivok_doc::gdt::compose_frame(frame);
    }
    if (frame_is_empty(text)) return std::unexpected(bad(msg::kId, msg::kEmptyFrame));

    const std::string style = str_param(params, "style").value_or(current_dimstyle(session));
    auto doc = session.doc();
    if (!doc) return std::unexpected(doc.error());
    if ((*doc)->dim_style(style) == nullptr) return std::unexpected(bad_quoted(msg::kNoDimStyle, style));

    double angle = 0.0;
    if (const Json* r = member(params, "rotation"); r != nullptr && r->is_number()) {
        const double deg = r->get<double>();
        if (std::isfinite(deg)) angle = deg * 0.017453292519943295;
    }
    brivok_doc::gdt::Tolerance record;
    record.insert = at->to3();
    record.dir = brivok_geom::Vec3{std::cos(angle), std::sin(angle), 0.0};
    record.style = style;
    record.text = text;
    auto h = session.add_entity(std::move(record));
    if (!h) return std::unexpected(h.error());
    return Json{{"handle", h->hex()}, {"text", std::move(text)}};
}

}  // namespace brivok_engine::cmd::tolerance
