// Field programs of the visual styles, materials and section and detail view styles.
//
// A visual style has three forms: fixed fields up to R2007; the same fields each followed by a
// flag word in R2010; a list of 58 typed properties, each with its flag word, from R2013. A
// record keeps the form it was read in (from DWG or DXF); written for a release of another form,
// the release's default style of the same name stands in for it.
#include <array>
#include <optional>
#include <tuple>
#include <string>
#include <string_view>

#include "color/palette.hpp"
#include "dwg/internal/objects.hpp"
#include "dwg/internal/complete_defaults.hpp"
#include "dwg/internal/dxf_in.hpp"
#include "dwg/internal/dxf_out.hpp"
#include "dwg/internal/registry.hpp"

namespace brivok_dwg::internal {

// The file's helpers, and the enumerators it spells bare, in a namespace of its own: compiled
// in one batch with its neighbours, they stay out of the other files' way.
namespace style_programs {
namespace {

using enum Code;
using enum Test;

// Code::CMC here stands for a colour of the style: a BS index up to R2000; from R2004 the index,
// an RGB word with its method byte and a flag byte (names follow when it is set).
struct Field {
    std::string_view name;
    Code code;  // up to R2007
    int dxf;
    Code code2010;  // in R2010
};

constexpr Field fields[] = {
    {"face_lighting_model", BS, 71, BS},   {"face_lighting_quality", BS, 72, BS},
    {"face_color_mode", BS, 73, BS},       {"face_modifier", BL, 90, BL},
    {"face_opacity", BD, 40, BD},          {"face_specular", BD, 41, BD},
    {"face_mono_color", CMC, 63, CMC},     {"edge_model", BS, 74, BS},
    {"edge_style", BL, 91, BL},            {"edge_intersection_color", CMC, 64, CMC},
    {"edge_obscured_color", CMC, 65, CMC}, {"edge_obscured_ltype", BS, 75, BS},
    {"edge_intersection_ltype", BS, 175, BS}, {"edge_crease_angle", BD, 42, BD},
    {"edge_modifier", BL, 92, BL},         {"edge_color", CMC, 66, CMC},
    {"edge_opacity", BD, 43, BD},          {"edge_width", BS, 76, BS},
    {"edge_overhang", BS, 77, BS},         {"edge_jitter", BS, 78, BS},
    {"edge_silhouette_color", CMC, 67, CMC}, {"edge_silhouette_width", BS, 79, BS},
    {"edge_halo_gap", RC, 170, BS},        {"edge_isolines", BS, 171, BS},
    {"edge_hide_precision", B, 290, B},    {"display_style", BS, 174, Custom},
    {"display_settings", BL, 93, BL},      {"brightness", BL, 44, BD},
    {"shadow_type", BS, 173, BS},
};

const Field& field(std::string_view name) {
    for (const Field& f : fields)
        if (f.name == name) return f;
    throw FieldError("VISUALSTYLE has no field " + std::string(name));
}

// The order of the fields in DWG up to R2007 (DXF and R2010 list them in table order).
constexpr std::string_view old_order[] = {
    "face_lighting_model", "face_lighting_quality", "face_color_mode", "face_opacity", "face_specular",
    "face_mono_color", "face_modifier", "edge_model", "edge_style", "edge_intersection_color",
    "edge_obscured_color", "edge_obscured_ltype", "edge_crease_angle", "edge_modifier", "edge_color",
    "edge_opacity", "edge_width", "edge_overhang", "edge_jitter", "edge_silhouette_color",
    "edge_silhouette_width", "edge_halo_gap", "edge_isolines", "edge_hide_precision", "display_style",
    "edge_intersection_ltype", "display_settings", "brightness", "shadow_type",
};

// The DXF group codes of the properties from R2013, in order: 90 integer, 40 real, 62 colour,
// 290 flag, 1 text.
constexpr std::array<int, 58> props = {
    90, 90, 90, 90, 40, 40, 62, 90, 90, 62, 62, 90, 90, 40, 90, 62, 40, 90, 90, 90, 62, 90, 90, 90, 290, 90, 40, 90, 290,
    290, 290, 290, 290, 290, 290, 290, 290, 90, 40, 40, 90, 62, 90, 90, 62, 290, 90, 90, 90, 290, 90, 62, 40, 90, 1, 290,
    40, 40,
};

std::string prop_name(std::size_t i) { return "property_" + std::to_string(i); }

// The word of the R2004 form for an ACI number (256 ByLayer, 0 ByBlock, 257 none).
std::uint32_t word_of_aci(std::int64_t aci) {
    return aci == 256 ? 0xC0000000u : aci == 0 ? 0xC1000000u : aci == 257 ? 0xC8000000u
                                                                         : 0xC3000000u | static_cast<std::uint32_t>(aci & 0xFF);
}

// The ACI number of a colour held as its index and (from R2004) its word; a true colour gives its
// index, else the index nearest to it.
std::int64_t aci_of(std::int64_t index, std::uint32_t word) {
    switch (word >> 24) {
        case 0xC0: return 256;
        case 0xC1: return 0;
        case 0xC3: return word & 0xFF;
        case 0xC8: return 257;
        case 0xC2: {
            const std::uint32_t rgb = word & 0xFFFFFF;
            return index ? index
                         : brivok_color::nearest_aci({static_cast<std::uint8_t>(rgb >> 16), static_cast<std::uint8_t>(rgb >> 8),
                                                      static_cast<std::uint8_t>(rgb)});
        }
        default: return index;
    }
}

// A colour's slots: index, word, flags, colour name, book name. Read as the file holds it; written
// in the form of the release written, whichever form the record holds: one read from DWG up to
// R2000, or from DXF, holds no word, and one read from a later DWG holds it.
enum ColorSlot : std::uint8_t { cIndex, cWord, cFlags, cColorName, cBookName, cSlots };

void color_dec(Streams& s, Value* f, std::uint8_t at) {
    Value* c = f + at;
    c[cIndex].v = std::int64_t{static_cast<std::int16_t>(s.dat->BS())};
    if (s.release < R2004) return;
    c[cWord].v = std::int64_t{static_cast<std::int32_t>(s.dat->BL())};
    const std::uint8_t flags = s.dat->RC();
    c[cFlags].v = std::int64_t{flags};
    if (flags & 1) c[cColorName].v = s.text();
    if (flags & 2) c[cBookName].v = s.text();
}

void color_enc(WStreams& s, const Value* f, std::uint8_t at) {
    const Value* c = f + at;
    const bool has_word = std::holds_alternative<std::int64_t>(c[cWord].v);
    const auto word = static_cast<std::uint32_t>(c[cWord].integer());
    if (!has_word && std::holds_alternative<std::monostate>(c[cIndex].v)) {  // none held: the neutral values
        s.dat->BS(0);
        if (s.release >= R2004) {
            s.dat->BL(0);
            s.dat->RC(0);
        }
        return;
    }
    if (s.release < R2004) {
        s.dat->BS(static_cast<std::uint16_t>(has_word ? aci_of(c[cIndex].integer(), word) : c[cIndex].integer()));
        return;
    }
    if (!has_word) {
        s.dat->BS(0);
        s.dat->BL(word_of_aci(c[cIndex].integer()));
        s.dat->RC(0);
        return;
    }
    const auto flags = static_cast<std::uint8_t>(c[cFlags].integer());
    s.dat->BS(static_cast<std::uint16_t>(c[cIndex].integer()));
    s.dat->BL(word);
    s.dat->RC(flags);
    if (flags & 1) s.text(c[cColorName].text());
    if (flags & 2) s.text(c[cBookName].text());
}

void color(Builder& b, std::string_view name) {
    const std::string n(name);
    const std::array<std::string, cSlots> slots = {n + "_index", n + "_word", n + "_flags", n + "_color_name", n + "_book_name"};
    const std::array<std::string_view, cSlots> views = {slots[0], slots[1], slots[2], slots[3], slots[4]};
    b.custom(color_dec, color_enc, views);
}

void value(Builder& b, std::string_view name, Code c) {
    if (c == CMC) color(b, name);
    else b.f(c, name);
}

Code prop_code(int dxf) {
    switch (dxf) {
        case 90: return BL;
        case 40: return BD;
        case 62: return CMC;
        case 290: return B;
        default: return TV;
    }
}

// The form a record holds: 0 up to R2007, 1 R2010, 2 from R2013.
int form_of(Release r) { return r >= R2013 ? 2 : r >= R2010 ? 1 : 0; }

void form(Streams& s, Value* f, std::uint8_t at) { f[at].v = std::int64_t{form_of(s.release)}; }
void form_enc(WStreams&, const Value*, std::uint8_t) {}

// A record of another form: the release's default style of its name, past the name.
void default_enc(WStreams& s, const Value*, std::uint8_t) {
    const DefaultObject* d = default_object("VISUALSTYLE", s.field("name").text(), s.release);
    if (!d) return;
    auto [data, strings] = default_rest_bits(*d, s.release);
    write_default_bits(*s.dat, data);
    if (s.str != s.dat) write_default_bits(*s.str, strings);
}
void default_dec(Streams&, Value*, std::uint8_t) {}

// ---- Colours in DXF ----

std::int64_t int_field(const Record& r, const std::string& name) { return fv(r, name).integer(); }

// The ACI number and, for a true colour, its RGB.
std::pair<std::int64_t, std::optional<std::uint32_t>> dxf_color(const Record& r, std::string_view name) {
    std::string n(name);
    const auto word = static_cast<std::uint32_t>(int_field(r, n + "_word"));
    const std::int64_t aci = aci_of(int_field(r, n + "_index"), word);
    if ((word >> 24) == 0xC2) return {aci, word & 0xFFFFFF};
    return {aci, {}};
}

void put_color(DxfIn& in, std::string_view name, std::int64_t aci, std::optional<std::uint32_t> rgb) {
    std::string n(name);
    if (rgb) {
        in.set(n + "_index", std::int64_t{0});
        in.set(n + "_word", std::int64_t{0xC2000000u | (*rgb & 0xFFFFFF)});
    } else if (in.release() < R2004) {
        in.set(n + "_index", aci);
    } else {
        in.set(n + "_index", std::int64_t{0});
        in.set(n + "_word", std::int64_t{word_of_aci(aci)});
    }
    in.set(n + "_flags", std::int64_t{0});
}

void write_value(DxfOut& w, const Record& r, int code, std::string_view name, int true_color_code) {
    if (code == 62 || (code >= 63 && code <= 67)) {
        auto [aci, rgb] = dxf_color(r, name);
        w.tag(code, aci);
        if (rgb) w.tag(true_color_code, std::int64_t{*rgb});
        return;
    }
    const Value& v = fv(r, name);
    if (code == 1) w.tag(code, v.text());
    else if (code >= 40 && code <= 45) w.real(code, v.real());
    else w.tag(code, v.integer());
}

void visualstyle_dxf(DxfOut& w, const Record& r) {
    w.tag(100, "AcDbVisualStyle");
    w.tag(2, fv(r, "name").text());
    w.tag(70, fv(r, "type").integer());
    const std::int64_t f = fv(r, "form").integer();
    if (f == 0) {
        for (const Field& x : fields) {
            if (x.name == "face_mono_color") w.tag(62, 5);  // written by real files, stored nowhere
            write_value(w, r, x.dxf, x.name, 421 + (x.dxf - 63));
        }
        w.tag(291, fv(r, "internal").integer());
        w.real(45, fv(r, "unknown").real());
        return;
    }
    w.tag(177, f == 1 ? 2 : 3);
    w.tag(291, fv(r, "internal").integer());
    if (f == 1) {
        for (const Field& x : fields) {
            if (x.code2010 == Custom) continue;
            write_value(w, r, x.dxf, x.name, 421 + (x.dxf - 63));
            w.tag(176, fv(r, std::string(x.name) + "_flag").integer());
        }
        return;
    }
    w.tag(70, static_cast<std::int64_t>(props.size()));
    for (std::size_t i = 0; i < props.size(); ++i) {
        const std::string n = prop_name(i);
        write_value(w, r, props[i], n, 420);
        w.tag(176, fv(r, n + "_flag").integer());
    }
}

void visualstyle_in(DxfIn& in) {
    auto g = in.after("AcDbVisualStyle");
    bool flags = false;
    int seventies = 0;
    for (const auto& t : g) {
        if (t.code == 176) flags = true;
        if (t.code == 70) ++seventies;
    }
    const int f = !flags ? 0 : seventies > 1 ? 2 : 1;
    in.set("form", std::int64_t{f});
    in.set("name", DxfIn::find(2, g) ? DxfIn::find(2, g)->str() : std::string());
    in.set("type", DxfIn::integer_in(g, 70));
    in.set("internal", DxfIn::integer_in(g, 291));
    if (f > 0) in.set("version", std::int64_t{2});
    auto put = [&in](std::string_view name, Code c, std::span<const brivok_dxf::Tag> at, std::size_t i) {
        const brivok_dxf::Tag& t = at[i];
        if (c == CMC) {
            std::optional<std::uint32_t> rgb;
            if (i + 1 < at.size() && at[i + 1].code >= 420 && at[i + 1].code <= 427)
                rgb = static_cast<std::uint32_t>(at[i + 1].i64());
            put_color(in, name, t.i64(), rgb);
        } else if (c == BD) {
            in.set(name, finite(t.f64()));
        } else if (c == TV) {
            in.set(name, std::string(t.text()));
        } else {
            in.set(name, t.f64() < 0 ? -static_cast<std::int64_t>(-t.f64() + 0.5) : static_cast<std::int64_t>(t.f64() + 0.5));
        }
    };
    if (f == 2) {
        // The properties follow the count (the second group 70), each with its flag.
        std::size_t i = 0;
        int seen = 0;
        while (i < g.size() && seen < 2) seen += g[i++].code == 70;
        std::size_t k = 0;
        for (; i < g.size(); ++i) {
            const auto& t = g[i];
            if (t.code >= 420 && t.code <= 427) continue;
            if (t.code == 176) {
                if (k > 0) in.set(prop_name(k - 1) + "_flag", t.i64());
                continue;
            }
            if (k == props.size()) break;
            put(prop_name(k), prop_code(props[k]), g, i);
            ++k;
        }
        return;
    }
    for (std::size_t i = 0; i < g.size(); ++i) {
        for (const Field& x : fields) {
            if (g[i].code != x.dxf) continue;
            const Code c = f == 0 ? x.code : x.code2010;
            if (c == Custom) break;
            put(x.name, c, g, i);
            if (f == 1 && i + 1 < g.size()) {
                std::size_t j = i + 1;
                if (g[j].code >= 420 && g[j].code <= 427) ++j;
                if (j < g.size() && g[j].code == 176) in.set(std::string(x.name) + "_flag", g[j].i64());
            }
            break;
        }
        if (f == 0 && g[i].code == 45) in.set("unknown", finite(g[i].f64()));
    }
}


// ---- Materials ----

// A material's maps, in DWG order, with their DXF groups: blend factor, source, file name,
// projection, tiling, automatic transform and the 16 values of the transform matrix.
struct Map {
    std::string_view name;
    int blend, source, file, projection, tiling, transform, matrix;
    std::int64_t default_source;
};

constexpr Map maps[] = {
    {"diffuse", 42, 72, 3, 73, 74, 75, 43, 1},      {"specular", 46, 77, 4, 78, 79, 170, 47, 1},
    {"reflection", 48, 171, 6, 172, 173, 174, 49, 1}, {"opacity", 141, 175, 7, 176, 177, 178, 142, 1},
    {"bump", 143, 179, 8, 270, 271, 272, 144, 1},     {"refraction", 146, 273, 9, 274, 275, 276, 147, 0},
};

std::string at(std::string_view map, std::string_view part) { return std::string(map) + "_" + std::string(part); }
std::string matrix_at(std::string_view map, int i) { return at(map, "matrix_") + std::to_string(i); }

void map_fields(Builder& b, std::string_view m) {
    b.f(BD, at(m, "blend")).f(RC, at(m, "projection")).f(RC, at(m, "tiling")).f(RC, at(m, "transform"));
    for (int i = 0; i < 16; ++i) b.f(BD, matrix_at(m, i));
    b.f(RC, at(m, "source"));
    // Only a map taken from a file names one.
    b.when(at(m, "source"), Equal, 1, [&m](Builder& x) { x.f(TV, at(m, "file")); });
}

// A colour of a material: its method (1 when the material's own colour overrides), its factor,
// and the colour when it overrides.
void material_color(Builder& b, std::string_view c) {
    b.f(RC, at(c, "method")).f(BD, at(c, "factor"));
    b.when(at(c, "method"), Equal, 1, [&c](Builder& x) { x.f(BL, at(c, "color")); });
}

// The groups a real program writes: only those that differ from their defaults.
void material_dxf(DxfOut& w, const Record& r) {
    w.tag(100, "AcDbMaterial");
    w.tag(1, fv(r, "name").text());
    if (!fv(r, "description").text().empty()) w.tag(2, fv(r, "description").text());
    auto integer = [&](int code, const std::string& name, std::int64_t fallback) {
        if (fv(r, name).integer() != fallback) w.tag(code, fv(r, name).integer());
    };
    auto real = [&](int code, const std::string& name, double fallback) {
        if (fv(r, name).real() != fallback) w.real(code, fv(r, name).real());
    };
    auto color = [&](std::string_view c, int method, int factor, int value) {
        integer(method, at(c, "method"), 0);
        real(factor, at(c, "factor"), 1);
        if (fv(r, at(c, "method")).integer() == 1) w.tag(value, fv(r, at(c, "color")).integer());
    };
    auto map = [&](const Map& m) {
        real(m.blend, at(m.name, "blend"), 1);
        integer(m.source, at(m.name, "source"), m.default_source);
        if (!fv(r, at(m.name, "file")).text().empty()) w.tag(m.file, fv(r, at(m.name, "file")).text());
        integer(m.projection, at(m.name, "projection"), 2);
        integer(m.tiling, at(m.name, "tiling"), 1);
        integer(m.transform, at(m.name, "transform"), 1);
        bool identity = true;
        for (int i = 0; i < 16; ++i) identity = identity && fv(r, matrix_at(m.name, i)).real() == (i % 5 == 0 ? 1.0 : 0.0);
        if (!identity)
            for (int i = 0; i < 16; ++i) w.real(m.matrix, fv(r, matrix_at(m.name, i)).real());
    };
    color("ambient", 70, 40, 90);
    color("diffuse", 71, 41, 91);
    map(maps[0]);
    real(44, "specular_gloss", 0.5);
    color("specular", 76, 45, 92);
    map(maps[1]);
    map(maps[2]);
    real(140, "opacity", 1);
    map(maps[3]);
    map(maps[4]);
    real(145, "refraction_index", 1);
    map(maps[5]);
    if (w.release() >= R2007) w.tag(94, fv(r, "version").integer());
}

void material_in(DxfIn& in) {
    auto g = in.after("AcDbMaterial");
    auto text = [&g](int code) {
        const brivok_dxf::Tag* t = DxfIn::find(code, g);
        return t ? t->str() : std::string();
    };
    in.set("name", text(1));
    in.set("description", text(2));
    auto color = [&](std::string_view c, int method, int factor, int value) {
        in.set(at(c, "method"), DxfIn::integer_in(g, method));
        in.set(at(c, "factor"), DxfIn::real_in(g, factor, 1));
        in.set(at(c, "color"), DxfIn::integer_in(g, value));
    };
    auto map = [&](const Map& m) {
        in.set(at(m.name, "blend"), DxfIn::real_in(g, m.blend, 1));
        in.set(at(m.name, "source"), DxfIn::integer_in(g, m.source, m.default_source));
        in.set(at(m.name, "file"), text(m.file));
        in.set(at(m.name, "projection"), DxfIn::integer_in(g, m.projection, 2));
        in.set(at(m.name, "tiling"), DxfIn::integer_in(g, m.tiling, 1));
        in.set(at(m.name, "transform"), DxfIn::integer_in(g, m.transform, 1));
        int i = 0;
        for (const auto& t : g)
            if (t.code == m.matrix && i < 16) in.set(matrix_at(m.name, i++), finite(t.f64()));
        if (i < 16)
            for (int k = 0; k < 16; ++k) in.set(matrix_at(m.name, k), k % 5 == 0 ? 1.0 : 0.0);
    };
    color("ambient", 70, 40, 90);
    color("diffuse", 71, 41, 91);
    map(maps[0]);
    in.set("specular_gloss", DxfIn::real_in(g, 44, 0.5));
    color("specular", 76, 45, 92);
    map(maps[1]);
    map(maps[2]);
    in.set("opacity", DxfIn::real_in(g, 140, 1));
    map(maps[3]);
    map(maps[4]);
    in.set("refraction_index", DxfIn::real_in(g, 145, 1));
    map(maps[5]);
    in.set("version", DxfIn::integer_in(g, 94, 63));
}


// ---- Section and detail view styles ----
//
// Both open with the fields of a model documentation view style (version, description, a
// modified flag; from R2018 a display name and flags). Their DWG fields come in another order
// than their DXF groups, which group them in numbered sections (groups 71) and list their
// handles among them. Colours are written to DXF from R2004 only, as real files of R2000 do.

// One DXF group of a view style: a field, or the section number `marker` (group 71) when the
// field is empty.
struct ViewGroup {
    int code;
    std::string_view field;
    int marker = 0;
    Release min = R2000;
};

constexpr ViewGroup detail_groups[] = {
    {70, "version"}, {71, "", 0}, {90, "flags"}, {71, "", 1}, {340, "identifier_style"},
    {62, "identifier_color"}, {40, "identifier_height"}, {340, "arrow_symbol"}, {62, "arrow_color"},
    {40, "arrow_size"}, {300, "identifier_exclude"}, {40, "identifier_offset"}, {280, "identifier_placement"},
    {71, "", 2}, {340, "boundary_ltype"}, {90, "boundary_lineweight"}, {62, "boundary_color"}, {71, "", 3},
    {340, "label_style"}, {62, "label_color"}, {40, "label_height"}, {90, "label_attachment"},
    {40, "label_offset"}, {90, "label_alignment"}, {300, "label_pattern"}, {71, "", 4},
    {340, "connection_ltype"}, {90, "connection_lineweight"}, {62, "connection_color"},
    {340, "border_ltype"}, {90, "border_lineweight"}, {62, "border_color"}, {280, "model_edge"},
};

constexpr ViewGroup section_groups[] = {
    {70, "version"}, {71, "", 0}, {90, "flags"}, {71, "", 1}, {340, "identifier_style"},
    {62, "identifier_color"}, {40, "identifier_height"}, {340, "arrow_start"}, {340, "arrow_end"},
    {62, "arrow_color"}, {40, "arrow_size"}, {300, "identifier_exclude"}, {40, "arrow_extension"},
    {90, "identifier_position"}, {40, "identifier_offset"}, {90, "arrow_position"}, {71, "", 2},
    {340, "plane_ltype"}, {90, "plane_lineweight"}, {62, "plane_color"}, {340, "bend_ltype"},
    {90, "bend_lineweight"}, {62, "bend_color"}, {40, "bend_length"}, {40, "end_offset"},
    {40, "end_length"}, {71, "", 3}, {340, "label_style"}, {62, "label_color"}, {40, "label_height"},
    {90, "label_attachment"}, {40, "label_offset"}, {90, "label_alignment"}, {300, "label_pattern"},
    {71, "", 4}, {62, "hatch_color"}, {62, "hatch_background"}, {300, "hatch_pattern"},
    {40, "hatch_scale"}, {90, "hatch_transparency"}, {290, "unknown_1"}, {290, "unknown_2"},
};

constexpr ViewGroup doc_groups[] = {
    {70, "doc_version"}, {3, "description"}, {290, "modified"},
    {300, "display_name", 0, R2018}, {90, "doc_flags", 0, R2018},
};

// A colour that may be "none" (the background of a section's hatch).
void none_color(Streams& s, Value* f, std::uint8_t at) { f[at].v = read_cmc(s, false, true); }
void none_color_enc(WStreams& s, const Value* f, std::uint8_t at) {
    write_cmc(*s.dat, f[at].integer(), s.release, false, true);
}

void view_doc_fields(Builder& b) {
    b.f(BS, "doc_version").f(TV, "description").f(B, "modified");
    b.f(TV, "display_name", R2018).f(BL, "doc_flags", R2018);
}

void view_groups_dxf(DxfOut& w, const Record& r, std::span<const ViewGroup> groups) {
    for (const ViewGroup& g : groups) {
        if (w.release() < g.min) continue;
        if (g.field.empty()) {
            w.tag(g.code, g.marker);
            continue;
        }
        const Value& v = fv(r, g.field);
        switch (g.code) {
            case 340: w.hex(340, w.written(v.handle()) ? v.handle() : 0); break;
            case 62:
                if (w.release() < R2004) break;
                w.tag(62, std::int64_t{cmc_aci(v.integer())});
                if (auto rgb = cmc_rgb(v.integer())) w.tag(420, std::int64_t{*rgb});
                break;
            case 40: w.real(40, v.real()); break;
            case 3:
            case 300: w.tag(g.code, v.text()); break;
            default: w.tag(g.code, v.integer());
        }
    }
}

// The groups in order: each field takes the next group when its code is that field's, and keeps
// its default otherwise.
void view_groups_in(DxfIn& in, std::span<const brivok_dxf::Tag> tags, std::span<const ViewGroup> groups) {
    std::size_t i = 0;
    for (const ViewGroup& g : groups) {
        if (g.field.empty()) {
            if (i < tags.size() && tags[i].code == g.code) ++i;
            continue;
        }
        const brivok_dxf::Tag* t = i < tags.size() && tags[i].code == g.code ? &tags[i++] : nullptr;
        switch (g.code) {
            case 340: in.set_handle(g.field, t ? DxfIn::hex(t) : 0, 5); break;
            case 62: {
                std::optional<std::uint32_t> rgb;
                if (t && i < tags.size() && tags[i].code == 420) rgb = static_cast<std::uint32_t>(tags[i++].i64()) & 0xFFFFFF;
                const std::int16_t fallback = g.field == "hatch_background" ? cmc_none : 256;
                in.set(g.field, cmc_pack(t ? static_cast<std::int16_t>(t->i64()) : fallback, rgb));
                break;
            }
            case 40: in.set(g.field, t ? finite(t->f64()) : 0.0); break;
            case 3:
            case 300: in.set(g.field, t ? t->str() : std::string()); break;
            default: in.set(g.field, t ? t->i64() : std::int64_t{0});
        }
    }
}

void view_doc_dxf(DxfOut& w, const Record& r) {
    w.tag(100, "AcDbModelDocViewStyle");
    view_groups_dxf(w, r, doc_groups);
}

void view_doc_in(DxfIn& in) {
    view_groups_in(in, in.subclass("AcDbModelDocViewStyle"), doc_groups);
    if (in.release() < R2018) in.set("display_name", in.field("description").text().str());
}

void detail_dxf(DxfOut& w, const Record& r) {
    view_doc_dxf(w, r);
    w.tag(100, "AcDbDetailViewStyle");
    view_groups_dxf(w, r, detail_groups);
}

void detail_in(DxfIn& in) {
    view_doc_in(in);
    view_groups_in(in, in.subclass("AcDbDetailViewStyle"), detail_groups);
}

void section_dxf(DxfOut& w, const Record& r) {
    view_doc_dxf(w, r);
    w.tag(100, "AcDbSectionViewStyle");
    view_groups_dxf(w, r, section_groups);
    const Items& angles = fv(r, "hatch_angles").items();
    w.tag(90, static_cast<std::int64_t>(angles.size()));
    for (auto a : angles) w.real(40, a[0].real());
}

void section_in(DxfIn& in) {
    view_doc_in(in);
    auto g = in.subclass("AcDbSectionViewStyle");
    view_groups_in(in, g, section_groups);
    // The hatch angles follow their count, the last group 90.
    std::size_t i = g.size();
    while (i > 0 && g[i - 1].code != 90) --i;
    Items& angles = in.list("hatch_angles");
    for (std::size_t k = i; i > 0 && k < g.size() && g[k].code == 40; ++k) in.add(angles)[0].v = finite(g[k].f64());
    in.set("num_hatch_angles", static_cast<std::int64_t>(angles.size()));
}

// ---- Cell style maps: the cell styles of a table style, in the nested DXF form ----

void cellstylemap_dxf(DxfOut& w, const Record& r) {
    w.tag(100, "AcDbCellStyleMap");
    const Items& styles = fv(r, "styles").items();
    w.tag(90, static_cast<std::int64_t>(styles.size()));
    const Block* item = item_block(r.schema->block, "styles");
    const Block* border = item ? item_block(*item, "borders") : nullptr;
    if (!item || !border) return;
    auto value = [](const Block& b, std::span<const Value> v, std::string_view n) -> const Value& {
        return v[slot_or_throw(b, "CELLSTYLEMAP", n)];
    };
    auto color = [&w](int code, std::int64_t packed) {
        w.tag(code, std::int64_t{cmc_aci(packed)});
        if (auto rgb = cmc_rgb(packed)) w.tag(420, std::int64_t{*rgb});
    };
    auto handle = [&w](int code, const Value& v) { w.hex(code, w.written(v.handle()) ? v.handle() : 0); };
    for (auto st : styles) {
        auto f = [&](std::string_view n) -> const Value& { return value(*item, st, n); };
        w.tag(300, "CELLSTYLE");
        w.tag(1, "TABLEFORMAT_BEGIN");
        w.tag(90, f("type").integer());
        w.tag(170, f("data_flags").integer());
        w.tag(91, f("overrides").integer());
        w.tag(92, f("merge_flags").integer());
        color(62, f("background").integer());
        w.tag(93, f("layout").integer());
        w.tag(300, "CONTENTFORMAT");
        w.tag(1, "CONTENTFORMAT_BEGIN");
        w.tag(90, f("format_overrides").integer());
        w.tag(91, f("format_flags").integer());
        w.tag(92, f("value_type").integer());
        w.tag(93, f("unit_type").integer());
        w.tag(300, f("format").text());
        w.real(40, f("rotation").real());
        w.real(140, f("block_scale").real());
        w.tag(94, f("alignment").integer());
        color(62, f("content_color").integer());
        handle(340, f("text_style"));
        w.real(144, f("text_height").real());
        w.tag(309, "CONTENTFORMAT_END");
        w.tag(171, f("margin_flags").integer());
        if (f("margin_flags").integer()) {
            w.tag(301, "MARGIN");
            w.tag(1, "CELLMARGIN_BEGIN");
            for (std::string_view m : {"margin_vertical", "margin_horizontal", "margin_bottom", "margin_right",
                                       "margin_hspacing", "margin_vspacing"})
                w.real(40, f(m).real());
            w.tag(309, "CELLMARGIN_END");
        }
        const Items& borders = f("borders").items();
        w.tag(94, static_cast<std::int64_t>(borders.size()));
        for (auto b : borders) {
            auto g = [&](std::string_view n) -> const Value& { return value(*border, b, n); };
            w.tag(95, g("edges").integer());
            w.tag(302, "GRIDFORMAT");
            w.tag(1, "GRIDFORMAT_BEGIN");
            w.tag(90, g("overrides").integer());
            w.tag(91, g("type").integer());
            color(62, g("color").integer());
            w.tag(92, g("lineweight").integer());
            handle(340, g("ltype"));
            w.tag(93, g("invisible").integer());
            w.real(40, g("double_spacing").real());
            w.tag(309, "GRIDFORMAT_END");
        }
        w.tag(309, "TABLEFORMAT_END");
        w.tag(1, "CELLSTYLE_BEGIN");
        w.tag(90, f("id").integer());
        w.tag(91, f("class").integer());
        w.tag(300, f("name").text());
        w.tag(309, "CELLSTYLE_END");
    }
}

void cellstylemap_in(DxfIn& in) { tablestyle_cell_styles_in(in, in.after("AcDbCellStyleMap")); }

// ---- The settings of a material from R2007 on ----
//
// Every material of the default set holds four numbers, a version (DXF group 94) and one more
// number there, and nothing after them. A material of a drawing's own may hold more (advanced and
// physical settings): what follows the six is kept as read (its bits and the release they are
// in), written back to that release and left out of DXF, which takes none of these settings.
// Written for another release, the six stand alone, as DXF leaves them.

constexpr std::string_view material_later_slots[] = {"later_1", "later_2", "later_3", "later_4", "version",
                                                     "later_5", "later_data", "later_data_bits", "later_strings",
                                                     "later_string_bits", "later_release"};
enum MaterialLater : std::uint8_t { Later1, Later2, Later3, Later4, LaterVersion, Later5, LaterData, LaterDataBits,
                                    LaterStrings, LaterStringBits, LaterRelease };

void material_later(Streams& s, Value* f, std::uint8_t at) {
    Value* v = f + at;
    BitReader probe = *s.dat;
    for (int k = 0; k < 4; ++k) probe.BS();
    probe.BL();
    probe.BS();
    if (probe.ok()) {
        for (int k = Later1; k <= Later4; ++k) v[k].v = std::int64_t{s.dat->BS()};
        v[LaterVersion].v = std::int64_t{s.dat->BL()};
        v[Later5].v = std::int64_t{s.dat->BS()};
    }
    if (s.dat->remaining() == 0 && (s.str == s.dat || s.str->remaining() == 0)) return;
    read_rest(*s.dat, v[LaterData], v[LaterDataBits]);
    if (s.str != s.dat) read_rest(*s.str, v[LaterStrings], v[LaterStringBits]);
    v[LaterRelease].v = static_cast<std::int64_t>(s.release);
}

void material_later_enc(WStreams& s, const Value* f, std::uint8_t at) {
    const Value* v = f + at;
    for (int k = Later1; k <= Later4; ++k) s.dat->BS(static_cast<std::uint16_t>(v[k].integer()));
    s.dat->BL(static_cast<std::uint32_t>(v[LaterVersion].integer()));
    s.dat->BS(static_cast<std::uint16_t>(v[Later5].integer()));
    if (std::holds_alternative<std::int64_t>(v[LaterRelease].v) && v[LaterRelease].integer() == static_cast<std::int64_t>(s.release)) {
        const auto& data = v[LaterData].bytes();
        write_bits(*s.dat, data.data(), std::min<std::uint64_t>(static_cast<std::uint64_t>(v[LaterDataBits].integer()), data.size() * 8ull));
        if (s.str != s.dat) {
            const auto& str = v[LaterStrings].bytes();
            write_bits(*s.str, str.data(),
                       std::min<std::uint64_t>(static_cast<std::uint64_t>(std::max<std::int64_t>(v[LaterStringBits].integer(), 0)),
                                               str.size() * 8ull));
        }
    }
}

// The margins a table style gives its cell styles by default; a map has none of its own.
void no_bits(Streams&, Value*, std::uint8_t) {}
void no_bits_enc(WStreams&, const Value*, std::uint8_t) {}

}  // namespace
}  // namespace style_programs

void define_styles(Registry& r) {
    using namespace style_programs;
    Schema& s = r.define("VISUALSTYLE", 0, false);
    Builder b(s.block);
    b.f(TV, "name");
    b.custom(form, form_enc, {"form"});
    b.range(R2000, R2007, [](Builder& x) {
        x.when("form", Equal, 0, [](Builder& y) {
            y.f(BL, "type");
            for (std::string_view n : old_order) value(y, n, field(n).code);
            y.f(BD, "unknown", R2007);
            y.f(B, "internal");
        });
    });
    b.range(R2010, R2010, [](Builder& x) {
        x.when("form", Equal, 1, [](Builder& y) {
            y.f(BL, "type").f(BS, "version").f(B, "internal");
            for (const Field& f : fields) {
                if (f.code2010 == Custom) continue;
                value(y, f.name, f.code2010);
                y.f(BS, std::string(f.name) + "_flag");
            }
        });
    });
    b.range(R2013, R2018, [](Builder& x) {
        x.when("form", Equal, 2, [](Builder& y) {
            y.f(BL, "type").f(BS, "version").f(B, "internal");
            for (std::size_t i = 0; i < props.size(); ++i) {
                value(y, prop_name(i), prop_code(props[i]));
                y.f(BS, prop_name(i) + "_flag");
            }
        });
    });
    // A record of another form than the release's: the default style of its name.
    for (auto [min, max, k] : {std::tuple{R2000, R2007, 0}, std::tuple{R2010, R2010, 1}, std::tuple{R2013, R2018, 2}})
        b.range(min, max, [k](Builder& x) {
            x.when("form", NotEqual, k, [](Builder& y) { y.custom(default_dec, default_enc, std::span<const std::string_view>()); });
        });
    b.f(Handles, "refs");
    DxfBuilder(s).custom(visualstyle_dxf, visualstyle_in);

    Schema& m = r.define("MATERIAL", 0, false);
    Builder mb(m.block);
    mb.f(TV, "name").f(TV, "description");
    material_color(mb, "ambient");
    material_color(mb, "diffuse");
    map_fields(mb, "diffuse");
    material_color(mb, "specular");
    map_fields(mb, "specular");
    mb.f(BD, "specular_gloss");
    map_fields(mb, "reflection");
    mb.f(BD, "opacity");
    map_fields(mb, "opacity");
    map_fields(mb, "bump");
    mb.f(BD, "refraction_index");
    map_fields(mb, "refraction");
    // Later releases add settings (see material_later); their DXF groups other than 94 are not
    // known, so they are kept as read and not written to DXF.
    mb.custom(material_later, material_later_enc, material_later_slots, R2007);
    mb.f(Handles, "refs");
    DxfBuilder(m).custom(material_dxf, material_in);

    Schema& d = r.define("ACDBDETAILVIEWSTYLE", 0, false);
    Builder db(d.block);
    view_doc_fields(db);
    db.f(BS, "version").f(BL, "flags");
    db.f(CMC, "identifier_color").f(BD, "identifier_height").f(TV, "identifier_exclude");
    db.f(BD, "identifier_offset").f(RC, "identifier_placement");
    db.f(CMC, "arrow_color").f(BD, "arrow_size");
    db.f(BL, "boundary_lineweight").f(CMC, "boundary_color");
    db.f(CMC, "label_color").f(BD, "label_height").f(BL, "label_attachment").f(BD, "label_offset");
    db.f(BL, "label_alignment").f(TV, "label_pattern");
    db.f(BL, "connection_lineweight").f(CMC, "connection_color");
    db.f(BL, "border_lineweight").f(CMC, "border_color").f(RC, "model_edge");
    db.f(H, "identifier_style").f(H, "arrow_symbol").f(H, "boundary_ltype").f(H, "label_style");
    db.f(H, "connection_ltype").f(H, "border_ltype");
    DxfBuilder(d).custom(detail_dxf, detail_in);

    Schema& v = r.define("ACDBSECTIONVIEWSTYLE", 0, false);
    Builder vb(v.block);
    view_doc_fields(vb);
    vb.f(BS, "version").f(BL, "flags");
    vb.f(CMC, "identifier_color").f(BD, "identifier_height");
    vb.f(CMC, "arrow_color").f(BD, "arrow_size").f(TV, "identifier_exclude").f(BD, "arrow_extension");
    vb.f(BL, "plane_lineweight").f(CMC, "plane_color").f(BL, "bend_lineweight").f(CMC, "bend_color");
    vb.f(BD, "bend_length").f(BD, "end_length");
    vb.f(CMC, "label_color").f(BD, "label_height").f(BL, "label_attachment").f(BD, "label_offset");
    vb.f(BL, "label_alignment").f(TV, "label_pattern");
    vb.f(CMC, "hatch_color").custom(none_color, none_color_enc, {"hatch_background"}).f(TV, "hatch_pattern");
    vb.f(BD, "hatch_scale").f(BL, "hatch_transparency").f(B, "unknown_1").f(B, "unknown_2");
    vb.f(BL, "identifier_position").f(BD, "identifier_offset").f(BL, "arrow_position").f(BD, "end_offset");
    vb.f(BL, "num_hatch_angles");
    vb.repeat("num_hatch_angles", "hatch_angles", [](Builder& x) { x.f(BD, "angle"); });
    vb.f(H, "identifier_style").f(H, "arrow_start").f(H, "arrow_end").f(H, "plane_ltype").f(H, "bend_ltype");
    vb.f(H, "label_style");
    DxfBuilder(v).custom(section_dxf, section_in);

    Schema& c = r.define("CELLSTYLEMAP", 0, false);
    Builder cb(c.block);
    cb.f(BL, "num_styles");
    cb.repeat("num_styles", "styles", [](Builder& y) {
        y.f(BL, "unknown", R2010);
        cell_style_data(y, "");
        y.f(BL, "id").f(BL, "class").f(TV, "name");
    });
    cb.custom(no_bits, no_bits_enc, {"horizontal_margin", "vertical_margin"});
    cb.f(Handles, "refs");
    DxfBuilder(c).custom(cellstylemap_dxf, cellstylemap_in);
}

}  // namespace brivok_dwg::internal
