// The system variables that need the session or the drawing: the computed variables, the
// header source, and the lookup over all four sources.
#include <array>
#include <cmath>
#include <numbers>
#include <utility>

#include "base/ascii.hpp"
#include "doc/cow.hpp"
#include "doc/current_record.hpp"
#include "doc/dim_vars.hpp"
#include "doc/drawing.hpp"
#include "doc/header_domain.hpp"
#include "doc/json.hpp"
#include "doc/tables/name.hpp"
#include "engine/bounds.hpp"
#include "engine/command.hpp"
#include "engine/params.hpp"
#include "engine/session.hpp"
#include "engine/sysvar.hpp"
#include "engine/units.hpp"
#include "render/dim/arrowhead.hpp"

namespace brivok_engine::sysvars {

namespace {

using brivok_doc::header::HVal;
using Kind = brivok_doc::header::HVal::Kind;

Json xy(Vec2 p) { return Json::array({p.x, p.y}); }

Json real(double d) { return std::isfinite(d) ? Json(d) : Json(); }

// The computed, read-only variables; none for another name or a drawing variable without a
// document.
std::optional<Json> computed(const Session& session, const std::string& n) {
    if (n == "CMDNAMES") {
        // The suspended command first, then the transparent one running over it, joined by the
        // apostrophe that starts a transparent command on the command line.
        std::string names;
        const CommandSpec* running = session.running_command();
        if (running == nullptr) running = session.stepping_command();
        for (const CommandSpec* spec : {session.suspended_command(), running}) {
            if (spec == nullptr) continue;
            if (!names.empty()) names += '\'';
            names += brivok_base::ascii::upper(spec->id);
        }
        return Json(std::move(names));
    }
    if (n == "LASTPOINT") return xy(session.last_point().value_or(Vec2{}));
    auto s = session.state();
    if (!is_computed(n) || !s) return std::nullopt;
    const DocState& doc = **s;
    if (n == "DWGNAME") return Json(doc.name);
    if (n == "DBMOD") return Json(doc.modified() ? 1 : 0);
    if (n == "CTAB") return Json(doc.layout.value_or("Model"));
    if (n == "VIEWCTR") return xy(doc.view().center);
    if (n == "VIEWSIZE") return real(doc.view().height);
    if (n == "UNDOCTL") return Json(doc.undo_ctl().bits());
    if (n == "UNDOMARKS") return Json(doc.undo_marks());
    // The handle the drawing really gives next: a header value read from a file goes stale with
    // the first new object, and a set one would be ignored by both the counter and a save.
    if (n == "HANDSEED") return Json(Handle(doc.current->next_handle.next()).hex());
    const brivok_geom::Bounds2 box = bounds::space(*doc.current, session.space());
    // An empty space reads as the inverted box that drawing files use for "no extents".
    if (box.is_empty()) return n == "EXTMIN" ? xy({1e20, 1e20}) : xy({-1e20, -1e20});
    return xy(n == "EXTMIN" ? box.min : box.max);
}

const TableVar* table_row(const std::string& n) {
    for (const TableVar& row : table_vars()) {
        if (row.name == n) return &row;
    }
    return nullptr;
}


// The shown form of a header value: angles in degrees, 2D units as [x, y], points as [x, y, z].
Json header_value(const std::string& n, const HVal& v) {
    if (n == "ANGBASE") {
        auto d = v.as_f64();
        return d ? real(units::shown_degrees(*d)) : Json();
    }
    switch (v.kind()) {
        case Kind::Int: return Json(*v.if_int());
        case Kind::Real: return real(*v.if_real());
        case Kind::Str: return Json(*v.if_text());
        case Kind::Point: {
            const auto& p = *v.if_point();
            if (n == "SNAPUNIT" || n == "GRIDUNIT") return xy({p.x, p.y});
            return Json::array({real(p.x), real(p.y), real(p.z)});
        }
    }
    return Json();
}

// Header variables that commands write or only read, with the kind they are kept in and, where
// their readers have one, the value those take while the drawing holds none yet. SETVAR stores
// these in their kind whether or not the header holds them, so the readers see what was set.
// (A command module that registers its own variable, such as POLYSIDES or CIRCLERAD, is asked
// first and needs no row here.) A fallback of null is a variable with no value until one is set:
// GETVAR answers null for it and the listing leaves it out.
struct KnownVar {
    std::string_view name;
    Kind kind;
    Json (*fallback)(const brivok_doc::header::Header&);
    // The whole numbers an Int row takes, as a refusal names them; none for any.
    std::optional<std::pair<std::int64_t, std::int64_t>> range = std::nullopt;
    std::string_view values = {};
};

const std::array<KnownVar, 27> kKnownVars = {{
    // Arrays are associative unless this reads as 0.
    {"ARRAYASSOCIATIVITY", Kind::Int, [](const brivok_doc::header::Header&) { return Json(1); }},
    {"ATTMODE", Kind::Int, [](const brivok_doc::header::Header&) { return Json(1); }},
    // Held only while the current colour is a true colour (red x 65536 + green x 256 + blue).
    {"CECOLOR_RGB", Kind::Int, [](const brivok_doc::header::Header&) { return Json(); },
     std::pair<std::int64_t, std::int64_t>{0, 0xFFFFFF}, "a whole number from 0 to 16777215"},
    {"CENTEREXE", Kind::Real,
     [](const brivok_doc::header::Header& h) { return Json(h.is_metric() ? 3.5 : 0.12); }},
    {"CMLJUST", Kind::Int, [](const brivok_doc::header::Header&) { return Json(0); }},
    {"CMLSCALE", Kind::Real,
     [](const brivok_doc::header::Header& h) { return Json(h.is_metric() ? 20.0 : 1.0); }},
    {"CMLSTYLE", Kind::Str, [](const brivok_doc::header::Header&) { return Json("STANDARD"); }},
    {"CPLOTSTYLE", Kind::Str, [](const brivok_doc::header::Header&) { return Json("ByLayer"); }},
    // New dimensions follow the geometry under them unless this reads as 0.
    {"DIMASSOC", Kind::Int, [](const brivok_doc::header::Header&) { return Json(2); }},
    // The hatch options HATCH reads and the typed HATCH remembers (HPANG in radians, as stored).
    {"HPANG", Kind::Real, [](const brivok_doc::header::Header&) { return Json(0.0); }},
    {"HPANNOTATIVE", Kind::Int, [](const brivok_doc::header::Header&) { return Json(0); }},
    {"HPASSOC", Kind::Int, [](const brivok_doc::header::Header&) { return Json(1); }},
    {"HPGAPTOL", Kind::Real, [](const brivok_doc::header::Header&) { return Json(0.0); }},
    {"HPISLANDDETECTION", Kind::Int, [](const brivok_doc::header::Header&) { return Json(0); }},
    {"HPORIGIN", Kind::Point, [](const brivok_doc::header::Header&) { return Json::array({0.0, 0.0, 0.0}); }},
    {"HPORIGINMODE", Kind::Int, [](const brivok_doc::header::Header&) { return Json(0); }},
    {"HPSCALE", Kind::Real, [](const brivok_doc::header::Header&) { return Json(1.0); }},
    {"HPSEPARATE", Kind::Int, [](const brivok_doc::header::Header&) { return Json(0); }},
    // The block INSERT offers by default; none until one is chosen.
    {"INSNAME", Kind::Str, [](const brivok_doc::header::Header&) { return Json(""); }},
    // The width of the Default lineweight, in hundredths of a millimetre.
    {"LWDEFAULT", Kind::Int, [](const brivok_doc::header::Header&) { return Json(25); }},
    // OFFSET and XLINE take a missing distance differently (Through, and 1).
    {"OFFSETDIST", Kind::Real, [](const brivok_doc::header::Header&) { return Json(); }},
    // Written to files with the header; a new drawing's polylines start at no width.
    {"PLINEWID", Kind::Real, [](const brivok_doc::header::Header&) { return Json(0.0); }},
    {"REVCLOUDARCLEN", Kind::Real,
     [](const brivok_doc::header::Header& h) { return Json(h.is_metric() ? 15.0 : 0.5); }},
    {"SPLINESEGS", Kind::Int, [](const brivok_doc::header::Header&) { return Json(8); }},
    {"SPLKNOTS", Kind::Int, [](const brivok_doc::header::Header&) { return Json(0); }},
    {"TEXTFILL", Kind::Int, [](const brivok_doc::header::Header&) { return Json(1); }},
    {"TEXTSIZE", Kind::Real,
     [](const brivok_doc::header::Header& h) { return Json(h.is_metric() ? 2.5 : 0.2); }},
}};

// The spacings SNAPUNIT and GRIDUNIT take, as their refusals name them.
constexpr std::string_view kSnapSpacing = "a point or a number, above 0 in x and y";
constexpr std::string_view kGridSpacing = "a point or a number, 0 or more in x and y";

const KnownVar* known_var(const std::string& n) {
    for (const KnownVar& v : kKnownVars) {
        if (v.name == n) return &v;
    }
    return nullptr;
}

// The name of the record of that kind ("text style", "linetype" or "block") as its table spells
// it; the name as given when the drawing has none.
std::string stored_record_name(const brivok_doc::Drawing& drawing, std::string_view word, const std::string& name) {
    if (word == "linetype") {
        if (const auto* lt = drawing.linetype(name)) return lt->name;
    } else if (word == "block") {
        if (const auto b = drawing.block(name)) return b->name;
    } else if (const auto* ts = drawing.text_style(name)) {
        return ts->name;
    }
    return name;
}

// What the header source cannot judge alone: a DIM* variable must hold a value its style field
// takes (new dimensions would drop any other).
std::expected<void, EngineError> fits_drawing(const brivok_doc::Drawing& drawing,
                                              const brivok_doc::header::Header& header, const std::string& n) {
    const HVal* held = header.get(n);
    if (held == nullptr) return {};
    const brivok_doc::tables::DimField* field = brivok_doc::tables::dim_field(n);
    if (field != nullptr && field->var == n && !brivok_doc::tables::dim_var_takes(drawing, n, *held)) {
        return std::unexpected(cmd::bad("setvar", msg::invalid_value(n)));
    }
    // A text style, linetype or arrow by name: one the drawing holds (or a built-in arrow), or a
    // save would not keep it. An xref's is held but left out of the saved file.
    const bool own = field != nullptr && field->var == n;
    const std::string_view word = own ? brivok_doc::tables::named_record(n) : std::string_view();
    if (const std::string* text = held->if_text(); !word.empty() && text != nullptr) {
        if (auto why = msg::xref_refusal(word, stored_record_name(drawing, word, *text))) {
            return std::unexpected(cmd::bad("setvar", *why));
        }
    }
    if (field != nullptr && field->var == n && held->if_text() != nullptr &&
        !brivok_doc::tables::unheld_names(drawing, Json{{n, *held->if_text()}}, &brivok_render::Arrowhead::is_builtin_name)
             .empty()) {
        const std::string values = word == "block" ? "a built-in arrow or " + msg::record_of_drawing(word)
                                                   : msg::record_of_drawing(word);
        return std::unexpected(cmd::bad("setvar", msg::invalid_value(n, values)));
    }
    return {};
}

}  // namespace

std::optional<Json> header_get(const brivok_doc::header::Header& header, std::string_view name) {
    const std::string n = normalize(name);
    const HVal* v = header.get(n);
    if (v == nullptr) {
        const KnownVar* known = known_var(n);
        if (known == nullptr || known->fallback == nullptr) return std::nullopt;
        return known->fallback(header);
    }
    return header_value(n, *v);
}

std::expected<void, EngineError> header_set(brivok_doc::header::Header& header, std::string_view name,
                                            const Json& value) {
    const std::string n = normalize(name);
    // A variable with a range or a set of values names them when it refuses one.
    const brivok_doc::header::Domain* domain = brivok_doc::header::find_domain(n);
    const KnownVar* known = known_var(n);
    auto invalid = [&] {
        std::string values = domain != nullptr ? brivok_doc::header::values_of(*domain) : std::string();
        if (known != nullptr && !known->values.empty()) values = known->values;
        return std::unexpected(cmd::bad("setvar", !values.empty() ? msg::invalid_value(n, values) : msg::invalid_value(n)));
    };
    if (n == "SNAPUNIT" || n == "GRIDUNIT") {
        const bool snap = n == "SNAPUNIT";
        auto p = read_point(value);
        const bool ok = p && std::isfinite(p->x) && std::isfinite(p->y) &&
                        (snap ? (p->x > 0 && p->y > 0) : (p->x >= 0 && p->y >= 0));
        if (!ok) {
            return std::unexpected(cmd::bad("setvar", msg::invalid_value(n, snap ? kSnapSpacing : kGridSpacing)));
        }
        header.set(n, HVal::point({p->x, p->y, 0.0}));
        return {};
    }
    const HVal* old = header.get(n);
    if (old == nullptr && known == nullptr && domain == nullptr) {
        return std::unexpected(cmd::bad("setvar", msg::unknown_variable(n)));
    }
    if (n == "ANGBASE") {
        std::optional<double> radians;
        if (value.is_number()) {
            if (auto d = read_real(value)) radians = *d / units::kDegreesPerRadian;
        } else if (value.is_string()) {
            radians = units::parse_units(value.get_ref<const std::string&>(),
                                         static_cast<int>(header.i64("AUNITS", 0)));
        }
        if (!radians || !std::isfinite(*radians)) return invalid();
        header.set_f64(n, *radians);
        return {};
    }
    // The kind a command writes, else the kind of the variable's values, else the stored one.
    Kind kind = old != nullptr ? old->kind() : Kind::Int;
    if (domain != nullptr) {
        using Form = brivok_doc::header::Domain::Form;
        kind = domain->form == Form::Positive || domain->form == Form::NonNegative ? Kind::Real
               : domain->form == Form::Character                                   ? Kind::Str
                                                                                   : Kind::Int;
    }
    if (known != nullptr) kind = known->kind;
    switch (kind) {
        case Kind::Int: {
            std::optional<std::int64_t> i;
            if (value.is_number_integer()) {
                if (value.is_number_unsigned() &&
                    value.get<std::uint64_t>() > static_cast<std::uint64_t>(INT64_MAX)) {
                    return invalid();
                }
                i = value.get<std::int64_t>();
            } else if (value.is_boolean()) {
                i = value.get<bool>() ? 1 : 0;
            } else if (value.is_string() || value.is_number_float()) {
                auto d = value.is_string() ? units::parse_number(value.get_ref<const std::string&>())
                                           : std::optional<double>(value.get<double>());
                if (!d && value.is_string()) {
                    if (auto sw = read_switch(value)) d = *sw ? 1.0 : 0.0;
                }
                if (d && std::isfinite(*d) && *d == std::floor(*d) && std::fabs(*d) < 9.0e15) {
                    i = static_cast<std::int64_t>(*d);
                }
            }
            if (!i || (domain != nullptr && !brivok_doc::header::holds(*domain, *i))) return invalid();
            if (known != nullptr && known->range && (*i < known->range->first || *i > known->range->second)) {
                return invalid();
            }
            header.set_i64(n, *i);
            // The true colour is held only while it is the current colour: a colour number set
            // here replaces it, as the COLOR command's does.
            if (n == "CECOLOR") header.vars.erase("CECOLOR_RGB");
            return {};
        }
        case Kind::Real: {
            auto d = read_real(value);
            if (!d || (domain != nullptr && !brivok_doc::header::holds(*domain, *d))) return invalid();
            header.set_f64(n, *d);
            return {};
        }
        case Kind::Str:
            if (!value.is_string()) return invalid();
            if (domain != nullptr && !brivok_doc::header::holds_text(*domain, value.get_ref<const std::string&>())) {
                return invalid();
            }
            header.set_str(n, value.get_ref<const std::string&>());
            return {};
        case Kind::Point: {
            auto p = read_point(value);
            if (!p) return invalid();
            // A point variable the drawing does not hold yet (or holds in another kind) gets z 0.
            const double z = old != nullptr && old->if_point() != nullptr ? old->if_point()->z : 0.0;
            header.set(n, HVal::point({p->x, p->y, z}));
            return {};
        }
    }
    return invalid();
}

std::optional<Json> get(const Session& session, std::string_view name) {
    const std::string n = normalize(name);
    if (is_computed(n)) return computed(session, n);
    if (auto v = get_setting(session.settings(), n)) return v;
    if (const TableVar* row = table_row(n)) return row->get ? row->get(session) : std::nullopt;
    auto d = session.doc();
    if (!d) return std::nullopt;
    if (auto v = header_get((*d)->header, n)) return v;
    // A DIM* variable the header does not hold reads as the current style has it.
    if (auto v = brivok_doc::tables::dim_var_value(**d, n)) return header_value(n, *v);
    return std::nullopt;
}

namespace {

std::expected<void, EngineError> set_in_its_source(Session& session, const std::string& n, const Json& value) {
    if (is_read_only(n)) return std::unexpected(cmd::bad("setvar", msg::read_only(n)));
    if (auto r = set_setting(session.settings(), n, value)) return *r;
    if (const TableVar* row = table_row(n)) {
        if (!row->set) return std::unexpected(cmd::bad("setvar", msg::read_only(n)));
        return row->set(session, value);
    }
    auto d = session.doc();
    if (!d) return std::unexpected(d.error());
    // A current record is one the drawing holds, spelt as its table spells it: a name it lacks
    // would put new objects on a layer, linetype or style that does not exist.
    Json given = value;
    if (const auto* current = brivok_doc::find_current_record(n); current != nullptr && value.is_string()) {
        auto stored = current->stored(**d, value.get_ref<const std::string&>());
        if (!stored) return std::unexpected(cmd::bad("setvar", msg::invalid_value(n, msg::record_of_drawing(current->word))));
        // Nor one an xref brought in: the saved file leaves it out while the xref is loaded.
        if (auto why = msg::xref_refusal(current->word, *stored)) return std::unexpected(cmd::bad("setvar", *why));
        given = Json(std::move(*stored));
    }
    // A refused value leaves the drawing as it was (and unshared): try it on a copy first.
    brivok_doc::header::Header header = (*d)->header;
    // A DIM* variable the header does not hold yet starts from the current style's value, in
    // its kind.
    if (header.get(n) == nullptr) {
        if (auto v = brivok_doc::tables::dim_var_value(**d, n)) header.set(n, std::move(*v));
    }
    if (auto r = header_set(header, n, given); !r) return r;
    if (auto r = fits_drawing(**d, header, n); !r) return r;
    auto drawing = session.doc_mut();
    if (!drawing) return std::unexpected(drawing.error());
    (*drawing)->header = std::move(header);
    // The DIM* variables follow the style made current: left at the old style's values, they
    // would differ from the new one and every new dimension would carry them as overrides.
    if (n == "DIMSTYLE") (*drawing)->sync_dim_vars();
    // A layer made current is thawed, as every other way of making it current does: new
    // objects would otherwise go onto a layer that is not shown.
    if (n == "CLAYER") {
        const std::string current = (*drawing)->header.str("CLAYER", "0");
        for (auto& layer : (*drawing)->layers) {
            if (ascii::iequals(layer.name, current)) {
                layer.frozen = false;
                break;
            }
        }
    }
    return {};
}

}  // namespace

std::expected<void, EngineError> set(Session& session, std::string_view name, const Json& value) {
    const std::string n = normalize(name);
    auto state = session.state();
    const DrawingPtr before = state ? (*state)->current : nullptr;
    const std::optional<Json> was = before ? get(session, n) : std::nullopt;
    if (auto r = set_in_its_source(session, n, value); !r) return r;
    // The value it already read as, now held by the header where the default stood: nothing a
    // reader of the drawing sees has changed, so the drawing stays the one it was, with no undo
    // step and no unsaved change.
    state = session.state();
    if (was && state && (*state)->current != before && get(session, n) == was &&
        brivok_doc::same_but_header_var(*before, *(*state)->current, n)) {
        (*state)->current = before;
    }
    return {};
}

Json list(const Session& session) {
    Json out = Json::object();
    for (std::string_view n : computed_names()) {
        if (auto v = computed(session, std::string(n))) out[std::string(n)] = std::move(*v);
    }
    for (std::string_view n : setting_names()) {
        if (auto v = get_setting(session.settings(), n)) out[std::string(n)] = std::move(*v);
    }
    std::vector<std::pair<std::string, Json>> table;
    for (const TableVar& row : table_vars()) {
        if (!row.get) continue;
        if (auto v = row.get(session)) table.emplace_back(std::string(row.name), std::move(*v));
    }
    // The sources are asked in the order `get` asks them, so a name both sources know shows
    // the value `get` gives.
    for (auto& [n, v] : table) {
        if (!out.contains(n)) out[n] = std::move(v);
    }
    if (auto d = session.doc()) {
        for (const auto& [n, v] : (*d)->header.vars) {
            if (n.starts_with("BRIVOK_") || out.contains(n)) continue;
            out[n] = header_value(n, v);
        }
        for (const KnownVar& known : kKnownVars) {
            const std::string n(known.name);
            if (out.contains(n) || known.fallback == nullptr) continue;
            if (Json v = known.fallback((*d)->header); !v.is_null()) out[n] = std::move(v);
        }
    }
    return out;
}

}  // namespace brivok_engine::sysvars
