#include "io/dxf_ext/dimvars.hpp"

#include <array>
#include <cmath>
#include <limits>

#include "base/ascii.hpp"
#include "base/utf8.hpp"
#include "doc/color_json.hpp"
#include "doc/dim_style.hpp"
#include "doc/dim_vars.hpp"
#include "doc/header.hpp"
#include "doc/header_domain.hpp"
#include "doc/json.hpp"
#include "doc/json_object.hpp"
#include "doc/tables/name.hpp"
#include "dxf/group_code.hpp"
#include "dxf/number.hpp"
#include "io/dxf_read/groups.hpp"
#include "io/dxf_write/dimstyle_fields.hpp"
#include "render/dim/arrowhead.hpp"

namespace brivok_io::dxf_ext {

namespace gc = brivok_dxf::gc;

namespace ascii = brivok_base::ascii;

using brivok_color::Color;
using Json = nlohmann::json;

namespace {

// The writer's field table is the one table; a row of it as seen here.
VarRow row_of(const dxf_write::DimField& f) {
    return VarRow{f.field, f.code, static_cast<VarKind>(f.kind), f.extension};
}

std::optional<std::string> find(const std::unordered_map<std::string, std::string>& map, std::string_view name,
                                bool trimmed) {
    auto it = map.find(dxf_write::upper(trimmed ? brivok_dxf::trim(name) : name));
    if (it == map.end()) return std::nullopt;
    return it->second;
}

std::optional<std::string> lookup(const dxf_read::StrMap<std::string>* map, std::string_view handle_text) {
    if (map == nullptr) return std::nullopt;
    auto it = map->find(dxf_read::handle_key(handle_text));
    if (it == map->end()) return std::nullopt;
    return it->second;
}

Json color_json(const Color& c) { return brivok_doc::json::to_value(c); }

constexpr std::array<std::string_view, 20> kArrowNames = {
    "_ClosedFilled", "_ClosedBlank", "_Closed", "_Dot",     "_DotSmall",    "_DotBlank",    "_Oblique",
    "_ArchTick",     "_Open",        "_Open90", "_Open30",  "_Origin",      "_Origin2",     "_Small",
    "_BoxFilled",    "_BoxBlank",    "_DatumFilled",        "_DatumBlank",  "_Integral",    "_None",
};

// A file's whole number outside its variable's values, read as the drawing shows it (a
// precision of 9 as 8, a placement of 7 as above the line), so that the style neither refuses it
// silently nor holds what a save would write otherwise.
Json as_shown(const VarRow& row, Json v) {
    if (row.kind != VarKind::Integer || !v.is_number_integer()) return v;
    const brivok_doc::tables::DimField* f = brivok_doc::tables::dim_field(row.field);
    const brivok_doc::header::Domain* d = f != nullptr ? brivok_doc::header::find_domain(f->var) : nullptr;
    if (d == nullptr) return v;
    auto mended = brivok_doc::header::read_as(*d, brivok_doc::header::HVal::integer(v.get<std::int64_t>()));
    if (!mended || mended->if_int() == nullptr) return v;
    return Json(*mended->if_int());
}

}  // namespace

std::optional<VarRow> dim_field(std::int64_t code) {
    for (const auto& f : dxf_write::kDimFields)
        if (f.code == code) return row_of(f);
    return std::nullopt;
}

std::optional<VarRow> dim_code(std::string_view field) {
    for (const auto& f : dxf_write::kDimFields)
        if (field == f.field) return row_of(f);
    return std::nullopt;
}

Resolvers resolvers(const dxf_write::Ctx& ctx) {
    return Resolvers{
        [&ctx](std::string_view n) { return ctx.style(n); },
        [&ctx](std::string_view n) { return find(ctx.arrow_block_handles, n, true); },
        [&ctx](std::string_view n) { return find(ctx.linetype_handles, n, true); },
    };
}

HandleMaps handle_maps(const dxf_read::Rx& rx) {
    return HandleMaps{&rx.text_styles_by_handle, &rx.block_records_by_handle, &rx.linetypes_by_handle};
}

std::optional<Json> canonical(std::string_view name, const Json& value) {
    const auto field = brivok_doc::tables::DimStyle::field_name(name);
    if (!field || *field == "name" || *field == "annotative") return std::nullopt;
    brivok_doc::tables::DimStyle style;
    Json one = Json::object();
    one[std::string(*field)] = value;
    if (!style.apply_fields(one).empty()) return std::nullopt;
    Json all = brivok_doc::json::to_value(style);
    auto it = all.find(std::string(*field));
    if (it == all.end()) return std::nullopt;
    return std::move(*it);
}

std::optional<DimVal> encode(VarKind kind, const Json& v, const Resolvers& names) {
    auto resolve = [&](const Resolve& r, std::string_view n) -> std::optional<std::string> {
        return r ? r(n) : std::nullopt;
    };
    switch (kind) {
    case VarKind::Real:
    case VarKind::Angle: {
        if (!v.is_number()) return std::nullopt;
        const double r = v.get<double>();
        if (!std::isfinite(r)) return std::nullopt;
        return DimVal::of_real(kind == VarKind::Angle ? r * 0.017453292519943295 : r);
    }
    case VarKind::Integer:
        if (v.is_number_unsigned()) {
            const auto u = v.get<std::uint64_t>();
            if (u > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) return std::nullopt;
            return DimVal::of_int(static_cast<std::int64_t>(u));
        }
        if (v.is_number_integer()) return DimVal::of_int(v.get<std::int64_t>());
        if (v.is_number_float()) {
            const double r = v.get<double>();
            if (std::isfinite(r) && r == std::trunc(r) && std::fabs(r) < 9.2e18) {
                return DimVal::of_int(static_cast<std::int64_t>(r));
            }
        }
        return std::nullopt;
    case VarKind::Flag:
        if (!v.is_boolean()) return std::nullopt;
        return DimVal::of_int(v.get<bool>() ? 1 : 0);
    case VarKind::Text:
        if (!v.is_string()) return std::nullopt;
        return DimVal::of_text(v.get<std::string>());
    case VarKind::Colour:
        if (auto c = brivok_doc::json::read_color(v)) return DimVal::of_int(c->to_aci());
        return std::nullopt;
    case VarKind::Separator: {
        if (!v.is_string()) return std::nullopt;
        const auto& s = v.get_ref<const std::string&>();
        if (s.empty()) return DimVal::of_int(46);
        // The code of the first character, decoded from UTF-8.
        auto b = static_cast<unsigned char>(s[0]);
        std::uint32_t cp = b;
        const std::size_t n = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
        if (n > 1 && s.size() >= n) {
            cp = b & (0xFF >> (n + 1));
            for (std::size_t k = 1; k < n; ++k) cp = cp << 6 | (static_cast<unsigned char>(s[k]) & 0x3F);
        }
        return DimVal::of_int(cp);
    }
    case VarKind::TextStyle: {
        if (!v.is_string()) return std::nullopt;
        if (auto h = resolve(names.text_style, v.get_ref<const std::string&>())) return DimVal::of_handle(*h);
        return std::nullopt;
    }
    case VarKind::ArrowBlock:
    case VarKind::Linetype: {
        if (!v.is_string()) return std::nullopt;
        const auto& s = v.get_ref<const std::string&>();
        if (brivok_dxf::trim(s).empty()) {
            if (kind == VarKind::ArrowBlock) return DimVal::of_handle("0");
            return std::nullopt;
        }
        if (auto h = resolve(kind == VarKind::ArrowBlock ? names.arrow : names.linetype, s))
            return DimVal::of_handle(*h);
        // "." names the closed filled arrow, as the empty name does; left out, an override of a
        // style's other arrow would be lost.
        if (kind == VarKind::ArrowBlock && brivok_dxf::trim(s) == ".") return DimVal::of_handle("0");
        return std::nullopt;
    }
    }
    return std::nullopt;
}

std::optional<Json> decode(VarKind kind, const Tag& g, const HandleMaps& maps) {
    std::string buf;
    switch (kind) {
    case VarKind::Real: return Json(dxf_read::num(g));
    case VarKind::Integer: return Json(g.value.as_i64());
    case VarKind::Flag: return Json(g.value.as_i64() != 0);
    case VarKind::Text: return Json(g.str());
    case VarKind::Colour: {
        const std::int64_t n = g.value.as_i64();
        if (n < -32768 || n > 32767) return std::nullopt;
        if (n == 0) return color_json(Color::by_block());
        if (n >= 1 && n <= 255) return color_json(Color::index(static_cast<std::uint8_t>(n)));
        return color_json(Color::by_layer());
    }
    case VarKind::Separator: {
        const std::int64_t n = g.value.as_i64();
        if (n < 32 || (n >= 127 && n <= 159) || (n >= 0xD800 && n <= 0xDFFF) || n > 0x10FFFF) return std::nullopt;
        std::string s;
        brivok_base::utf8::append(s, static_cast<char32_t>(n));
        return Json(std::move(s));
    }
    case VarKind::TextStyle: {
        if (auto name = lookup(maps.text_styles, dxf_read::text_view(g, buf))) return Json(std::move(*name));
        return std::nullopt;
    }
    case VarKind::ArrowBlock:
    case VarKind::Linetype: {
        const std::string key = dxf_read::handle_key(dxf_read::text_view(g, buf));
        if (key.empty() || key == "0") return Json(std::string());
        if (auto name = lookup(kind == VarKind::ArrowBlock ? maps.blocks : maps.linetypes, key)) return Json(std::move(*name));
        return std::nullopt;
    }
    case VarKind::Angle: return Json(std::round(dxf_read::num(g) * 57.29577951308232 * 1e9) / 1e9);
    }
    return std::nullopt;
}

Json read_dimvar_list(Tags list, const HandleMaps& maps) {
    Json out = Json::object();
    std::size_t budget = 8192;
    std::size_t i = 0;
    while (budget > 0 && i < list.size()) {
        const Tag& t = list[i];
        if (t.code != gc::kXdataInt16) {
            --budget;
            ++i;
            continue;
        }
        if (i + 1 >= list.size() || budget == 1) break;
        const Tag& value = list[i + 1];
        budget -= 2;
        i += 2;
        const std::int64_t code = t.value.as_i64();
        if (code < std::numeric_limits<std::int32_t>::min() || code > std::numeric_limits<std::int32_t>::max()) continue;
        const auto row = dim_field(code);
        if (!row) continue;
        auto v = decode(row->kind, value, maps);
        if (!v) continue;
        auto c = canonical(row->field, as_shown(*row, std::move(*v)));
        if (!c) continue;
        out[std::string(row->field)] = std::move(*c);
    }
    return out;
}

Json read_dstyle(Tags record, const HandleMaps& maps) {
    return read_dimvar_list(xdata_list(xdata(record, "ACAD"), "DSTYLE"), maps);
}

Json read_newer_dimvars(Tags record, const HandleMaps& maps) {
    return read_dimvar_list(brivok_list(record, "DIMVARS"), maps);
}

Json read_dimstyle_fields(Tags record, const HandleMaps& maps) {
    Json out = Json::object();
    for (const Tag& t : record) {
        if (t.code >= gc::kXdataString) break;
        const auto row = dim_field(t.code);
        if (!row) continue;
        if (auto v = decode(row->kind, t, maps)) out[std::string(row->field)] = as_shown(*row, std::move(*v));
    }
    Json newer = read_newer_dimvars(record, maps);
    for (auto& [key, value] : newer.items()) out[key] = std::move(value);
    return out;
}

std::optional<std::pair<std::string, std::uint8_t>> arrow_block_name(std::string_view name) {
    const std::string_view trimmed = brivok_dxf::trim(name);
    if (trimmed.empty()) return std::nullopt;
    const auto kind = static_cast<std::uint8_t>(brivok_render::Arrowhead::parse(trimmed));
    std::string_view standard;
    if (kind >= 1 && kind < kArrowNames.size()) {
        standard = kArrowNames[kind];
    } else {
        std::string key;
        std::size_t i = 0;
        while (i < trimmed.size() && trimmed[i] == '_') ++i;
        for (; i < trimmed.size(); ++i) {
            char c = trimmed[i];
            if (ascii::is_alnum(c)) key += ascii::lower(c);
        }
        if (key != "filled" && key != "closedfilled") return std::nullopt;
        standard = kArrowNames[0];
    }
    bool plain = trimmed.front() == '_';
    for (std::size_t i = 1; plain && i < trimmed.size(); ++i) plain = ascii::is_alnum(trimmed[i]);
    return std::pair{std::string(plain ? trimmed : standard), kind};
}

bool is_standard_arrow(std::string_view name) {
    if (name.empty() || name.size() >= 16) return false;
    for (std::string_view n : kArrowNames)
        if (brivok_doc::tables::same_name(n, name)) return true;
    return false;
}

}  // namespace brivok_io::dxf_ext
