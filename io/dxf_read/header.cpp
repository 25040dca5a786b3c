// HEADER sections: each group 9 and the value groups after it become one header variable.
#include <cmath>

#include <fmt/format.h>

#include "base/quote.hpp"
#include "base/utf8.hpp"
#include "doc/header_domain.hpp"
#include "dxf/group_code.hpp"
#include "io/dxf_read/tables.hpp"

namespace brivok_io::dxf_read {

namespace gc = brivok_dxf::gc;

using brivok_doc::header::HVal;

namespace {

std::optional<HVal> value_of(std::string_view name, Tags v) {
    if (name == "SNAPUNIT" || name == "GRIDUNIT") {
        const T g(v);
        const Tag *x = g.find(10), *y = g.find(20);
        if (x == nullptr || y == nullptr) return std::nullopt;
        const double px = x->f64(), py = y->f64();
        const bool ok = name == "GRIDUNIT" ? (px >= 0.0 && py >= 0.0) : (px > 0.0 && py > 0.0);
        if (!ok) return std::nullopt;
        return HVal::point({px, py, 0.0});
    }
    if (v.size() == 1) {
        const brivok_dxf::Value& val = v[0].value;
        switch (val.type()) {
        case brivok_dxf::Value::Real: {
            const double r = val.real();
            if (name == "DIMJOGANG") return HVal::real(std::round(r * 57.29577951308232 * 1e9) / 1e9);
            return HVal::real(r);
        }
        case brivok_dxf::Value::Int:
        case brivok_dxf::Value::Bool: {
            const std::int64_t i = val.as_i64();
            if (name == "DIMDSEP") {
                const bool scalar = i >= 0 && i <= 0x10FFFF && !(i >= 0xD800 && i <= 0xDFFF);
                const bool control = i < 32 || (i >= 127 && i <= 159);
                if (!scalar || control) return std::nullopt;
                std::string s;
                brivok_base::utf8::append(s, static_cast<char32_t>(i));
                return HVal::text(std::move(s));
            }
            return HVal::integer(i);
        }
        case brivok_dxf::Value::Text:
        case brivok_dxf::Value::Binary: return HVal::text(std::string(val.text()));
        }
        return std::nullopt;
    }
    if ((v.size() == 2 || v.size() == 3) && v[0].code == 10)
        return HVal::point({v[0].f64(), v[1].f64(), v.size() == 3 ? v[2].f64() : 0.0});
    return std::nullopt;
}

// A header value as a warning names it: numbers as written, anything else quoted.
std::string shown(const HVal& v) {
    if (const auto* i = v.if_int()) return std::to_string(*i);
    if (const auto* r = v.if_real()) return fmt::format("{}", *r);
    if (const auto* t = v.if_text()) return brivok_base::quote::text(*t);
    return "a point";
}

// Whether a value is a real that is not finite (a binary file's or a DWG's: a text file's number
// already reads as 0, as points' coordinates do).
bool infinite_or_nan(const HVal& v) {
    const double* r = v.if_real();
    return r != nullptr && !std::isfinite(*r);
}

}  // namespace

void header_section(Tags tags, brivok_doc::Drawing& d) {
    std::size_t i = 0;
    while (i < tags.size() && tags[i].code != gc::kVariable) ++i;
    std::string buf;
    while (i < tags.size()) {
        std::string_view raw = text_view(tags[i], buf);
        while (!raw.empty() && raw.front() == '$') raw.remove_prefix(1);
        const std::string name = upper(raw);
        std::size_t j = i + 1;
        while (j < tags.size() && tags[j].code != gc::kVariable) ++j;
        if (auto v = value_of(name, tags.subspan(i + 1, j - i - 1))) d.header.set(name, std::move(*v));
        i = j;
    }
}

void current_plot_style(brivok_doc::header::Header& header, const Rx& rx) {
    const HVal* type = header.get("CEPSNTYPE");
    if (type == nullptr) return;
    std::optional<std::string> name;
    switch (type->as_i64().value_or(-1)) {
    case 0: name = "ByLayer"; break;
    case 1: name = "ByBlock"; break;
    case 3:
        if (const HVal* id = header.get("CPSNID"); id != nullptr && id->if_text() != nullptr) {
            const auto it = rx.plot_styles_by_handle.find(handle_key(*id->if_text()));
            if (it != rx.plot_styles_by_handle.end()) name = it->second;
        }
        break;
    default: break;
    }
    // The handle means nothing once read, and the type is told by the name from here on.
    header.vars.erase("CEPSNTYPE");
    header.vars.erase("CPSNID");
    if (name) header.set_str("CPLOTSTYLE", *name);
}

void header_domains(brivok_doc::header::Header& header, Warnings& w) {
    for (const brivok_doc::header::Domain& dom : brivok_doc::header::domains()) {
        const HVal* v = header.get(dom.name);
        if (v == nullptr) continue;
        auto mended = brivok_doc::header::read_as(dom, *v);
        if (!mended) continue;
        w.add(Warnings::out_of_range(dom.name, shown(*v), brivok_doc::header::values_of(dom), shown(*mended)));
        header.set(dom.name, std::move(*mended));
    }
    // Binary reals are kept bit for bit, so infinities and NaN reach here; none may stay.
    for (auto& [name, v] : header.vars) {
        if (!infinite_or_nan(v)) continue;
        w.add(Warnings::out_of_range(name, shown(v), "a finite number", "0"));
        v = HVal::real(0.0);
    }
}

void header_arrows(brivok_doc::Drawing& d) {
    for (std::string_view var : {"DIMBLK", "DIMBLK1", "DIMBLK2", "DIMLDRBLK"}) {
        const HVal* v = d.header.get(var);
        const std::string* name = v != nullptr ? v->if_text() : nullptr;
        if (name == nullptr || name->empty() || name->starts_with('_') || d.block(*name) != nullptr) continue;
        // A built-in arrow is named without the underscore of its block: back to the block's name.
        const std::string block = "_" + *name;
        if (d.block(block) != nullptr) d.header.set_str(var, block);
    }
}

}  // namespace brivok_io::dxf_read
