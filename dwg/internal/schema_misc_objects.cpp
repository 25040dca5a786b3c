// Field programs of objects that carry a drawing's settings and annotations beside its geometry:
// fields (the evaluated codes of texts), data tables, geographic data, the sun, block clips,
// section and render settings, and the history of solids (the steps that built them).
//
// Each layout was checked on the real drawings that hold the type: the data, string and handle
// streams end exactly where the program ends, in every record of every release seen, and the
// values agree with the DXF twins where there are any.
#include <algorithm>
#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "color/palette.hpp"
#include "dwg/internal/bits.hpp"
#include "dwg/internal/dxf_in.hpp"
#include "dwg/internal/dxf_out.hpp"
#include "dwg/internal/objects.hpp"
#include "dwg/internal/registry.hpp"
#include "dwg/internal/text.hpp"

namespace brivok_dwg::internal {

// The file's helpers, and the enumerators it spells bare, in a namespace of its own: compiled
// in one batch with its neighbours, they stay out of the other files' way.
namespace misc_programs {
namespace {

using enum Code;
using brivok_dxf::Tag;
using TagSpan = std::span<const Tag>;

// ---- Values of fields -----------------------------------------------------------------------
//
// A value is its flags (R2007+; bit 1: no data), its type, its data, then (R2007+) its unit
// type, its format and its formatted text. The data by type: 0 and 1 a BL, 2 a BD, 4 and 512 a
// text (a count of bytes, then the bytes with a terminating NUL: code-page bytes up to R2004,
// UTF-16 from R2007), 64 a handle, any other a count of bytes and the bytes.

enum ValueSlot : std::uint8_t { VFlags, VType, VData, VUnits, VFormat, VText, VWidth };

bool text_type(std::int64_t type) { return type == 4 || type == 512; }
bool no_data(Release r, const Value* v) { return r >= R2007 && (v[VFlags].integer() & 1); }

void value_data(Streams& s, Value* f, std::uint8_t at) {
    const Value* v = f + at - VData;
    BitReader& d = *s.dat;
    if (no_data(s.release, v)) return;
    const std::int64_t type = v[VType].integer();
    Value& out = f[at];
    switch (type) {
        case 0:
        case 1: out.v = std::int64_t{static_cast<std::int32_t>(d.BL())}; return;
        case 2: out.v = d.BD(); return;
        case 64: out.v = s.ref(); return;
        default: break;
    }
    const std::uint32_t n = d.BL();
    if (n > d.remaining() / 8) {
        d.fail();
        return;
    }
    std::vector<std::uint8_t> b = d.bytes(n);
    if (!text_type(type)) {
        out.v = std::move(b);
        return;
    }
    std::string t;
    if (s.unicode()) {
        std::size_t units = b.size() / 2;
        while (units > 0 && b[2 * units - 2] == 0 && b[2 * units - 1] == 0) --units;
        utf16_to_utf8(b.data(), units, t);
    } else {
        t.assign(b.begin(), b.end());
        while (!t.empty() && t.back() == '\0') t.pop_back();
    }
    out.v = std::move(t);
}

void value_data_enc(WStreams& s, const Value* f, std::uint8_t at) {
    const Value* v = f + at - VData;
    BitWriter& d = *s.dat;
    if (no_data(s.release, v)) return;
    const std::int64_t type = v[VType].integer();
    const Value& in = f[at];
    switch (type) {
        case 0:
        case 1: d.BL(static_cast<std::uint32_t>(in.integer())); return;
        case 2: d.BD(in.real()); return;
        case 64: s.ref(in); return;
        default: break;
    }
    if (!text_type(type)) {
        const auto& b = in.bytes();
        d.BL(static_cast<std::uint32_t>(b.size()));
        d.bytes(b);
        return;
    }
    std::vector<std::uint8_t> b;
    if (s.unicode()) {
        std::u16string u;
        utf8_to_utf16(in.text(), u);
        for (char16_t c : u) {
            b.push_back(static_cast<std::uint8_t>(c));
            b.push_back(static_cast<std::uint8_t>(c >> 8));
        }
        b.push_back(0);
        b.push_back(0);
    } else {
        const auto* cp = dynamic_cast<const CodepageText*>(s.text_out);
        const std::string bytes = cp ? cp->bytes(in.text()) : in.text().str();
        b.assign(bytes.begin(), bytes.end());
        b.push_back(0);
    }
    d.BL(static_cast<std::uint32_t>(b.size()));
    d.bytes(b);
}

// A field's own format: a text of the field up to R2004, the format of its value from R2007.
// Each release's slot takes the other's text when its own is empty, so that a field written to
// the other form keeps its format.
void own_format(Streams& s, Value* f, std::uint8_t at) { f[at].v = s.text(); }
void own_format_enc(WStreams& s, const Value* f, std::uint8_t at) {
    const Text& mine = f[at].text();
    s.text(mine.empty() ? s.field("value_format").text() : mine);
}
void value_format_enc(WStreams& s, const Value* f, std::uint8_t at) {
    const Text& mine = f[at].text();
    s.text(mine.empty() ? s.field("format").text() : mine);
}

// The slots of a value; the field's own value (`main`) takes its format from `format` when it
// has none of its own (see `own_format`).
void value_fields(Builder& b, bool main) {
    b.f(BL, "value_flags", R2007).f(BL, "value_type");
    b.custom(value_data, value_data_enc, {"value_data"});
    b.f(BL, "value_units", R2007);
    if (main) b.custom(own_format, value_format_enc, {"value_format"}, R2007);
    else b.f(TV, "value_format", R2007);
    b.f(TV, "value_text", R2007);
}

// Texts longer than this go to DXF in pieces: the first under `code`, the rest under `more`.
constexpr std::size_t dxf_piece = 250;

void long_text(DxfOut& w, int code, int more, std::string_view text) {
    bool first = true;
    do {
        const std::size_t n = dxf_piece_length(text, dxf_piece);
        w.tag(first ? code : more, text.substr(0, n));
        text.remove_prefix(n);
        first = false;
    } while (!text.empty());
}

void value_dxf(DxfOut& w, const Value* v) {
    const bool newer = w.release() >= R2007;
    if (newer) w.tag(93, v[VFlags].integer());
    const std::int64_t type = v[VType].integer();
    w.tag(90, type);
    if (!newer || !(v[VFlags].integer() & 1)) {
        const Value& d = v[VData];
        switch (type) {
            case 0:
            case 1: w.tag(91, d.integer()); break;
            case 2: w.real(140, d.real()); break;
            case 64: w.ref(330, d.handle()); break;
            default:
                if (text_type(type)) {
                    long_text(w, 1, 2, d.text());
                } else {
                    w.tag(92, static_cast<std::int64_t>(d.bytes().size()));
                    w.binary(310, d.bytes());
                }
                break;
        }
    }
    if (newer) {
        w.tag(94, v[VUnits].integer());
        w.tag(300, v[VFormat].text());
        w.tag(302, v[VText].text());
        w.tag(304, "ACVALUE_END");
    }
}

// Reads DXF groups in order.
class Groups {
public:
    explicit Groups(TagSpan t) : t_(t) {}
    bool at(int code) const { return i_ < t_.size() && t_[i_].code == code; }
    bool done() const { return i_ >= t_.size(); }
    const Tag* take(int code) { return at(code) ? &t_[i_++] : nullptr; }
    std::int64_t integer(int code, std::int64_t fallback = 0) {
        const Tag* x = take(code);
        return x ? x->i64() : fallback;
    }
    double real(int code) {
        const Tag* x = take(code);
        return x ? finite(x->f64()) : 0;
    }
    std::string text(int code) {
        const Tag* x = take(code);
        return x ? x->str() : std::string();
    }
    // A text in pieces: the first under `code`, more under `more`.
    std::string pieces(int code, int more) {
        std::string s = text(code);
        while (at(more)) s += text(more);
        return s;
    }
    void skip() { ++i_; }

private:
    TagSpan t_;
    std::size_t i_ = 0;
};

std::vector<std::uint8_t> hex_bytes(std::string_view h) {
    std::vector<std::uint8_t> out;
    auto nib = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    };
    for (std::size_t i = 0; i + 1 < h.size(); i += 2) {
        int a = nib(h[i]), b = nib(h[i + 1]);
        if (a < 0 || b < 0) break;
        out.push_back(static_cast<std::uint8_t>(a << 4 | b));
    }
    return out;
}

// A value's groups in either DXF form: with its flags and formats (R2007+) or without.
void value_in(Groups& g, Value* v) {
    v[VFlags].v = g.integer(93);
    const std::int64_t type = g.integer(90);
    v[VType].v = type;
    Value& d = v[VData];
    if (g.at(91)) d.v = g.integer(91);
    else if (g.at(140)) d.v = g.real(140);
    else if (g.at(330)) d.v = HandleRef{5, DxfIn::hex(g.take(330))};
    else if (g.at(2) || g.at(1)) {
        std::string s;
        while (g.at(2)) s += g.text(2);
        s += g.text(1);
        d.v = std::move(s);
    } else if (g.at(92)) {
        g.skip();
        std::vector<std::uint8_t> b;
        while (g.at(310)) {
            auto part = hex_bytes(g.take(310)->str());
            b.insert(b.end(), part.begin(), part.end());
        }
        d.v = std::move(b);
    }
    if (d.v.index() == 0) {
        if (text_type(type)) d.v = std::string();
        else if (type == 0 || type == 1) d.v = std::int64_t{0};
        else if (type == 2) d.v = 0.0;
        else if (type == 64) d.v = HandleRef{5, 0};
        else d.v = std::vector<std::uint8_t>();
    }
    v[VUnits].v = g.integer(94);
    v[VFormat].v = g.text(300);
    v[VText].v = g.text(302);
    g.take(304);
}

// ---- FIELD ----------------------------------------------------------------------------------

void field_dxf(DxfOut& w, const Record& r) {
    w.tag(100, "AcDbField");
    w.tag(1, fv(r, "evaluator").text());
    long_text(w, 2, 3, fv(r, "code").text());
    std::vector<std::uint64_t> children;
    for (auto c : fv(r, "children").items())
        if (w.written(c[0].handle())) children.push_back(c[0].handle());
    w.tag(90, static_cast<std::int64_t>(children.size()));
    for (std::uint64_t h : children) w.hex(360, h);
    std::vector<std::uint64_t> objects;
    for (auto o : fv(r, "objects").items())
        if (w.written(o[0].handle())) objects.push_back(o[0].handle());
    w.tag(97, static_cast<std::int64_t>(objects.size()));
    for (std::uint64_t h : objects) w.hex(331, h);
    if (w.release() < R2007) w.tag(4, fv(r, "format").text());
    w.tag(91, fv(r, "eval_options").integer());
    w.tag(92, fv(r, "filing_options").integer());
    w.tag(94, fv(r, "state").integer());
    w.tag(95, fv(r, "eval_status").integer());
    w.tag(96, fv(r, "eval_error").integer());
    w.tag(300, fv(r, "eval_message").text());
    const auto& data = fv(r, "data").items();
    w.tag(93, static_cast<std::int64_t>(data.size()));
    for (auto item : data) {
        w.tag(6, item[0].text());
        value_dxf(w, item.data() + 1);
    }
    w.tag(7, "ACFD_FIELD_VALUE");
    const std::size_t at = static_cast<std::size_t>(r.schema->slot("value_flags"));
    value_dxf(w, r.fields.data() + at);
    long_text(w, 301, 9, fv(r, "value_string").text());
    w.tag(98, fv(r, "value_length").integer());
}

void field_in(DxfIn& in) {
    TagSpan t = in.after("AcDbField");
    if (t.empty()) t = in.tags;
    Groups g(t);
    in.set("evaluator", g.text(1));
    in.set("code", g.pieces(2, 3));
    g.take(90);
    Items& children = in.list("children");
    while (g.at(360)) in.add(children)[0].v = HandleRef{3, DxfIn::hex(g.take(360))};
    in.set("num_children", static_cast<std::int64_t>(children.size()));
    g.take(97);
    Items& objects = in.list("objects");
    while (g.at(331)) in.add(objects)[0].v = HandleRef{5, DxfIn::hex(g.take(331))};
    in.set("num_objects", static_cast<std::int64_t>(objects.size()));
    in.set("format", g.text(4));
    in.set("eval_options", g.integer(91));
    in.set("filing_options", g.integer(92));
    in.set("state", g.integer(94));
    in.set("eval_status", g.integer(95));
    in.set("eval_error", g.integer(96));
    in.set("eval_message", g.text(300));
    g.take(93);
    Items& data = in.list("data");
    while (g.at(6)) {
        std::string key = g.text(6);
        auto item = in.add(data);
        item[0].v = std::move(key);
        value_in(g, item.data() + 1);
    }
    in.set("num_data", static_cast<std::int64_t>(data.size()));
    g.take(7);
    const std::string_view names[VWidth] = {"value_flags", "value_type", "value_data",
                                            "value_units", "value_format", "value_text"};
    Value v[VWidth];
    value_in(g, v);
    for (std::size_t k = 0; k < VWidth; ++k) in.field(names[k]) = std::move(v[k]);
    in.set("value_string", g.pieces(301, 9));
    in.set("value_length", g.integer(98));
}


// ---- Colours ---------------------------------------------------------------------------------

// A colour field (packed, see `cmc_pack`) as groups `code` and `rgb_code`: a true colour stored
// without an index is written with the index nearest to it, as real files write it.
void color_dxf(DxfOut& w, int code, int rgb_code, std::int64_t packed) {
    std::int64_t aci = cmc_aci(packed);
    auto rgb = cmc_rgb(packed);
    if (rgb && aci == 0)
        aci = brivok_color::nearest_aci({static_cast<std::uint8_t>(*rgb >> 16), static_cast<std::uint8_t>(*rgb >> 8),
                                         static_cast<std::uint8_t>(*rgb)});
    w.tag(code, aci);
    if (rgb) w.tag(rgb_code, static_cast<std::int64_t>(*rgb));
}
std::int64_t color_in(TagSpan t, int code, int rgb_code, std::int64_t fallback) {
    std::optional<std::uint32_t> rgb;
    if (DxfIn::find(rgb_code, t)) rgb = static_cast<std::uint32_t>(DxfIn::integer_in(t, rgb_code)) & 0xFFFFFF;
    return cmc_pack(static_cast<std::int16_t>(DxfIn::integer_in(t, code, fallback)), rgb);
}

// ---- SUN ------------------------------------------------------------------------------------

void sun_dxf(DxfOut& w, const Record& r) {
    w.tag(100, "AcDbSun");
    w.tag(90, fv(r, "version").integer());
    w.tag(290, fv(r, "status").integer());
    color_dxf(w, 63, 421, fv(r, "color").integer());
    w.real(40, fv(r, "intensity").real());
    w.tag(291, fv(r, "shadows").integer());
    w.tag(91, fv(r, "julian_day").integer());
    w.tag(92, fv(r, "time").integer());
    w.tag(292, fv(r, "daylight_saving").integer());
    w.tag(70, fv(r, "shadow_type").integer());
    w.tag(71, fv(r, "shadow_map_size").integer());
    w.tag(280, fv(r, "shadow_softness").integer());
}

void sun_in(DxfIn& in) {
    TagSpan t = in.subclass("AcDbSun");
    if (t.empty()) t = in.tags;
    auto integer = [&t](int c, std::int64_t fallback) { return DxfIn::integer_in(t, c, fallback); };
    in.set("version", integer(90, 1));
    in.set("status", integer(290, 1));
    in.set("color", color_in(t, 63, 421, 7));
    in.set("intensity", DxfIn::real_in(t, 40, 1));
    in.set("shadows", integer(291, 1));
    in.set("julian_day", integer(91, 0));
    in.set("time", integer(92, 0));
    in.set("daylight_saving", integer(292, 0));
    in.set("shadow_type", integer(70, 0));
    in.set("shadow_map_size", integer(71, 256));
    in.set("shadow_softness", integer(280, 1));
}

// ---- GEODATA --------------------------------------------------------------------------------

// Only the form of version 2 is read: a record of another version is kept whole.
void geodata_version(Streams& s, Value* f, std::uint8_t at) {
    const std::uint32_t v = s.dat->BL();
    f[at].v = std::int64_t{v};
    if (v != 2) {
        s.declined = true;
        s.dat->fail();
    }
}
void geodata_version_enc(WStreams& s, const Value*, std::uint8_t) { s.dat->BL(2); }

void geodata_dxf(DxfOut& w, const Record& r) {
    w.tag(100, "AcDbGeoData");
    w.tag(90, fv(r, "version").integer());
    w.ref(330, fv(r, "host_block").handle());
    w.tag(70, fv(r, "coordinate_type").integer());
    w.point(10, fv(r, "design_point").point());
    w.point(11, fv(r, "reference_point").point());
    w.real(40, fv(r, "horizontal_scale").real());
    w.tag(91, fv(r, "horizontal_units").integer());
    w.real(41, fv(r, "vertical_scale").real());
    w.tag(92, fv(r, "vertical_units").integer());
    w.point(210, fv(r, "up_direction").point());
    w.point2(12, fv(r, "north_direction").point());
    w.tag(95, fv(r, "scale_estimation").integer());
    w.real(141, fv(r, "user_scale").real());
    w.tag(294, fv(r, "sea_level_correction").integer());
    w.real(142, fv(r, "sea_level_elevation").real());
    w.real(143, fv(r, "projection_radius").real());
    long_text(w, 301, 303, fv(r, "coordinate_system").text());
    w.tag(302, fv(r, "geo_rss").text());
    w.tag(305, fv(r, "observation_from").text());
    w.tag(306, fv(r, "observation_to").text());
    w.tag(307, fv(r, "observation_coverage").text());
    const auto& points = fv(r, "points").items();
    w.tag(93, static_cast<std::int64_t>(points.size()));
    for (auto p : points) {
        w.point2(13, p[0].point());
        w.point2(14, p[1].point());
    }
    const auto& faces = fv(r, "faces").items();
    w.tag(96, static_cast<std::int64_t>(faces.size()));
    for (auto f : faces) {
        w.tag(97, f[0].integer());
        w.tag(98, f[1].integer());
        w.tag(99, f[2].integer());
    }
}

Point3 point_of(Groups& g, int code, bool three) {
    Point3 p;
    p.x = g.real(code);
    p.y = g.real(code + 10);
    if (three) p.z = g.real(code + 20);
    return p;
}

void geodata_in(DxfIn& in) {
    TagSpan t = in.subclass("AcDbGeoData");
    if (t.empty()) t = in.tags;
    Groups g(t);
    in.set("version", g.integer(90, 2));
    in.set_handle("host_block", DxfIn::hex(g.take(330)), 4);
    in.set("coordinate_type", g.integer(70));
    in.set("design_point", point_of(g, 10, true));
    in.set("reference_point", point_of(g, 11, true));
    in.set("horizontal_scale", g.real(40));
    in.set("horizontal_units", g.integer(91));
    in.set("vertical_scale", g.real(41));
    in.set("vertical_units", g.integer(92));
    in.set("up_direction", point_of(g, 210, true));
    in.set("north_direction", point_of(g, 12, false));
    in.set("scale_estimation", g.integer(95));
    in.set("user_scale", g.real(141));
    in.set("sea_level_correction", g.integer(294));
    in.set("sea_level_elevation", g.real(142));
    in.set("projection_radius", g.real(143));
    in.set("coordinate_system", g.pieces(301, 303));
    in.set("geo_rss", g.text(302));
    in.set("observation_from", g.text(305));
    in.set("observation_to", g.text(306));
    in.set("observation_coverage", g.text(307));
    g.take(93);
    Items& points = in.list("points");
    while (g.at(13)) {
        auto p = in.add(points);
        p[0].v = point_of(g, 13, false);
        p[1].v = point_of(g, 14, false);
    }
    in.set("num_points", static_cast<std::int64_t>(points.size()));
    g.take(96);
    Items& faces = in.list("faces");
    while (g.at(97)) {
        auto f = in.add(faces);
        f[0].v = g.integer(97);
        f[1].v = g.integer(98);
        f[2].v = g.integer(99);
    }
    in.set("num_faces", static_cast<std::int64_t>(faces.size()));
}


// ---- Records of plain values ------------------------------------------------------------------
//
// Most settings objects are a run of values, each written to DXF under one group in the same
// order: a table of them gives the DWG steps, the DXF groups and their reading back. An entry
// with a DXF code of 100 and no bit code is a subclass marker.

struct Plain {
    Code code = Code::B;
    std::string_view name;  // the marker's text for a marker
    int dxf = 0;
};
constexpr Code marker = Code::Custom;

// The reference kind of a DXF handle group: soft and hard owners, hard and soft pointers.
std::uint8_t handle_code(int group) {
    if (group >= 350 && group <= 359) return 2;
    if (group >= 360 && group <= 369) return 3;
    if (group >= 340 && group <= 349) return 5;
    return 4;
}

void plain_steps(Builder& b, std::span<const Plain> fields) {
    for (const Plain& f : fields)
        if (f.code != marker) b.f(f.code, f.name);
}

bool real_code(Code c) { return c == BD || c == RD || c == BT; }
bool point_code(Code c) { return c == P3BD || c == P3RD || c == P2RD || c == P2BD || c == BE; }
bool text_code(Code c) { return c == TV || c == TVD || c == TU; }

void plain_groups(DxfOut& w, const Record& r, std::span<const Plain> fields) {
    for (const Plain& f : fields) {
        if (f.code == marker) {
            w.tag(100, f.name);
            continue;
        }
        const Value& v = fv(r, f.name);
        if (f.code == CMC) color_dxf(w, f.dxf, f.dxf == 62 ? 420 : 421, v.integer());
        else if (f.code == H) w.ref(f.dxf, v.handle());
        else if (real_code(f.code) && f.dxf >= 50 && f.dxf <= 58) w.real(f.dxf, rad_to_deg(v.real()));
        else if (real_code(f.code)) w.real(f.dxf, v.real());
        else if (f.code == P2RD || f.code == P2BD) w.point2(f.dxf, v.point());
        else if (point_code(f.code)) w.point(f.dxf, v.point());
        else if (text_code(f.code)) w.tag(f.dxf, v.text());
        else w.tag(f.dxf, v.integer());
    }
}

// The groups in the order written; a group missing from its place leaves its field at the
// neutral value and the next one is looked for there.
void plain_groups_in(DxfIn& in, Groups& g, std::span<const Plain> fields) {
    for (const Plain& f : fields) {
        if (f.code == marker) {
            if (g.at(100)) g.skip();
            continue;
        }
        Value& v = in.field(f.name);
        if (f.code == CMC) {
            std::optional<std::uint32_t> rgb;
            const std::int64_t aci = g.integer(f.dxf, f.dxf == 62 ? 256 : 7);
            if (const int rgb_code = f.dxf == 62 ? 420 : 421; g.at(rgb_code))
                rgb = static_cast<std::uint32_t>(g.integer(rgb_code)) & 0xFFFFFF;
            v.v = cmc_pack(static_cast<std::int16_t>(aci), rgb);
        } else if (f.code == H) {
            v.v = HandleRef{handle_code(f.dxf), DxfIn::hex(g.take(f.dxf))};
        } else if (real_code(f.code) && f.dxf >= 50 && f.dxf <= 58) {
            v.v = deg_to_rad(g.real(f.dxf));
        } else if (real_code(f.code)) {
            v.v = g.real(f.dxf);
        } else if (point_code(f.code)) {
            v.v = point_of(g, f.dxf, !(f.code == P2RD || f.code == P2BD));
        } else if (text_code(f.code)) {
            v.v = g.text(f.dxf);
        } else {
            v.v = g.integer(f.dxf);
        }
    }
}

template <const auto& Fields>
void plain_dxf(DxfOut& w, const Record& r) {
    plain_groups(w, r, Fields);
}

template <const auto& Fields>
void plain_in(DxfIn& in) {
    Groups g(in.tags);
    plain_groups_in(in, g, Fields);
}

template <const auto& Fields>
void define_plain(Registry& r, std::string_view name) {
    Schema& s = r.define(name, 0, false);
    Builder b(s.block);
    plain_steps(b, Fields);
    DxfBuilder(s).custom(plain_dxf<Fields>, plain_in<Fields>);
}

// ---- Render settings ------------------------------------------------------------------------

constexpr Plain render_global[] = {
    {marker, "AcDbRenderGlobal", 100}, {BL, "version", 90},     {BL, "procedure", 90},
    {BL, "destination", 90},           {B, "save_enabled", 290}, {TV, "save_file", 1},
    {BL, "image_width", 90},           {BL, "image_height", 90}, {B, "presets_first", 290},
    {B, "high_info", 290},
};

// A rendering's record: its image, preset and view, the image's size, when it began and ended
// (year, month, day, hour, minute, second, millisecond), how long it took and what it held.
constexpr Plain render_entry[] = {
    {marker, "AcDbRenderEntry", 100},
    {BL, "version", 90}, {TV, "image_file", 1}, {TV, "preset", 1}, {TV, "view", 1},
    {BL, "width", 90}, {BL, "height", 90},
    {BS, "start_year", 70}, {BS, "start_month", 70}, {BS, "start_day", 70}, {BS, "start_hour", 70},
    {BS, "start_minute", 70}, {BS, "start_second", 70}, {BS, "start_millisecond", 70},
    {BS, "end_year", 70}, {BS, "end_month", 70}, {BS, "end_day", 70}, {BS, "end_hour", 70},
    {BS, "end_minute", 70}, {BS, "end_second", 70}, {BS, "end_millisecond", 70},
    {BD, "render_time", 40}, {BL, "memory", 90}, {BL, "materials", 90}, {BL, "lights", 90},
    {BL, "triangles", 90}, {BL, "display_index", 90},
};

// The part every render preset shares, as the DXF twins show it: its name, four switches (fog,
// fog on the background, back faces, the environment image), the image's file, its description
// and its place in the list.
constexpr Plain render_settings[] = {
    {marker, "AcDbRenderSettings", 100}, {BL, "settings_version", 90}, {TV, "name", 1},
    {B, "fog", 290}, {B, "fog_background", 290}, {B, "back_faces", 290},
    {B, "environment_image", 290}, {TV, "environment_file", 1}, {TV, "description", 1},
    {BL, "display_index", 90},
};

template <std::size_t A, std::size_t N>
constexpr std::array<Plain, A + N> joined(const Plain (&a)[A], const Plain (&b)[N]) {
    std::array<Plain, A + N> out{};
    for (std::size_t i = 0; i < A; ++i) out[i] = a[i];
    for (std::size_t i = 0; i < N; ++i) out[A + i] = b[i];
    return out;
}

constexpr Plain rapid_rt_own[] = {
    {marker, "AcDbRapidRTRenderSettings", 100},
    {BL, "version", 90}, {BL, "render_target", 70}, {BL, "render_level", 90}, {BL, "render_time", 90},
    {BL, "lighting_model", 70}, {BL, "filter_type", 70}, {BD, "filter_width", 40},
    {BD, "filter_height", 40}, {B, "predefined", 290},
};

constexpr Plain mental_ray_own[] = {
    {marker, "AcDbMentalRayRenderSettings", 100},
    {BL, "version", 90}, {BL, "samples_min", 90}, {BL, "samples_max", 90}, {BS, "filter_type", 70},
    {BD, "filter_width", 40}, {BD, "filter_height", 40}, {BD, "contrast_red", 40},
    {BD, "contrast_green", 40}, {BD, "contrast_blue", 40}, {BD, "contrast_alpha", 40},
    {BS, "shadow_mode", 70}, {B, "map_shadows", 290}, {B, "ray_tracing", 290},
    {BL, "trace_reflections", 90}, {BL, "trace_refractions", 90}, {BL, "trace_total", 90},
    {B, "global_illumination", 290}, {BL, "gi_samples", 90}, {B, "gi_radius_on", 290},
    {BD, "gi_radius", 40}, {BL, "photons_per_light", 90}, {BL, "photon_reflections", 90},
    {BL, "photon_refractions", 90}, {BL, "photon_total", 90}, {B, "final_gather", 290},
    {BL, "fg_rays", 90}, {B, "fg_min_radius_on", 290}, {B, "fg_max_radius_on", 290},
    {B, "fg_radius_in_pixels", 290}, {BD, "fg_min_radius", 40}, {BD, "fg_max_radius", 40},
    {BD, "luminance_scale", 40}, {BS, "diagnostic_mode", 70}, {BS, "diagnostic_grid", 70},
    {BD, "grid_spacing", 40}, {BS, "diagnostic_photons", 70}, {BS, "diagnostic_bsp", 70},
    {B, "export_mi", 290}, {TV, "mi_file", 1}, {BL, "tile_size", 90}, {BS, "tile_order", 70},
    {BL, "memory_limit", 90}, {B, "diagnostic_samples", 290}, {BD, "energy_multiplier", 40},
};
constexpr auto rapid_rt = joined(render_settings, rapid_rt_own);
constexpr auto mental_ray = joined(render_settings, mental_ray_own);


// ---- SPATIAL_FILTER -------------------------------------------------------------------------
//
// A block reference's clip: its boundary (2D points in the clip's own system), the system's
// normal and origin, whether the boundary shows, the front and back clipping planes, then two
// 3x4 matrices (rows of a rotation and a translation): the inverse of the reference's own
// transform and the transform into the clip's system. Written to DXF as stored.

constexpr int matrix_values = 12;

std::string matrix_slot(std::string_view matrix, int k) { return std::string(matrix) + "_" + std::to_string(k); }

void spatial_filter_dxf(DxfOut& w, const Record& r) {
    w.tag(100, "AcDbFilter");
    w.tag(100, "AcDbSpatialFilter");
    const auto& points = fv(r, "points").items();
    w.tag(70, static_cast<std::int64_t>(points.size()));
    for (auto p : points) w.point2(10, p[0].point());
    w.point(210, fv(r, "normal").point());
    w.point(11, fv(r, "origin").point());
    w.tag(71, fv(r, "display_boundary").integer());
    const std::int64_t front = fv(r, "front_clip").integer(), back = fv(r, "back_clip").integer();
    w.tag(72, front);
    if (front) w.real(40, fv(r, "front_distance").real());
    w.tag(73, back);
    if (back) w.real(41, fv(r, "back_distance").real());
    for (std::string_view m : {"inverse", "clip"})
        for (int k = 0; k < matrix_values; ++k) w.real(40, fv(r, matrix_slot(m, k)).real());
}

void spatial_filter_in(DxfIn& in) {
    TagSpan t = in.after("AcDbSpatialFilter");
    if (t.empty()) t = in.tags;
    Groups g(t);
    g.take(70);
    Items& points = in.list("points");
    while (g.at(10)) in.add(points)[0].v = point_of(g, 10, false);
    in.set("num_points", static_cast<std::int64_t>(points.size()));
    Point3 normal = point_of(g, 210, true);
    if (normal.x == 0 && normal.y == 0 && normal.z == 0) normal.z = 1;
    in.set("normal", normal);
    in.set("origin", point_of(g, 11, true));
    in.set("display_boundary", g.integer(71));
    const std::int64_t front = g.integer(72);
    in.set("front_clip", front);
    in.set("front_distance", front ? g.real(40) : 0.0);
    const std::int64_t back = g.integer(73);
    in.set("back_clip", back);
    in.set("back_distance", back ? g.real(41) : 0.0);
    for (std::string_view m : {"inverse", "clip"})
        for (int k = 0; k < matrix_values; ++k) {
            // A matrix left out is the identity.
            const bool diagonal = k == 0 || k == 5 || k == 10;
            in.set(matrix_slot(m, k), g.at(40) ? g.real(40) : diagonal ? 1.0 : 0.0);
        }
}


// ---- DATATABLE ------------------------------------------------------------------------------
//
// A table of named, typed columns of the same number of rows. The types seen: 1 an integer (BL,
// DXF 93), 2 a real (BD, 40), 3 a text (3), 6 a handle to an owned record (360). A table with a
// column of another type is kept whole.

enum ColumnType : std::int64_t { ColInt = 1, ColReal = 2, ColText = 3, ColOwned = 6 };
bool known_column(std::int64_t t) { return t == ColInt || t == ColReal || t == ColText || t == ColOwned; }
int column_group(std::int64_t t) {
    switch (t) {
        case ColInt: return 93;
        case ColReal: return 40;
        case ColText: return 3;
        default: return 360;
    }
}

void column_values(Streams& s, Value* f, std::uint8_t at) {
    const std::int64_t type = f[at - 2].integer();
    const std::int64_t rows = s.field("num_rows").integer();
    BitReader& d = *s.dat;
    if (!known_column(type)) {
        s.declined = true;
        d.fail();
        return;
    }
    // Each value takes at least two bits of one stream or another.
    if (rows < 0 || static_cast<std::uint64_t>(rows) > d.remaining() + s.str->remaining() + s.hdl->remaining()) {
        d.fail();
        return;
    }
    Items values(0, 1, s.memory);
    for (std::int64_t k = 0; k < rows && d.ok(); ++k) {
        Value& v = values.values.emplace_back();
        ++values.count;
        switch (type) {
            case ColInt: v.v = std::int64_t{static_cast<std::int32_t>(d.BL())}; break;
            case ColReal: v.v = d.BD(); break;
            case ColText: v.v = s.text(); break;
            default: v.v = s.ref(); break;
        }
    }
    f[at].v = std::move(values);
}

void column_values_enc(WStreams& s, const Value* f, std::uint8_t at) {
    const std::int64_t type = f[at - 2].integer();
    const std::int64_t rows = s.field("num_rows").integer();
    const Items& values = f[at].items();
    for (std::int64_t k = 0; k < rows; ++k) {
        static const Value none;
        const Value& v = static_cast<std::size_t>(k) < values.size() ? values[static_cast<std::size_t>(k)][0] : none;
        switch (type) {
            case ColInt: s.dat->BL(static_cast<std::uint32_t>(v.integer())); break;
            case ColReal: s.dat->BD(v.real()); break;
            case ColText: s.text(v.text()); break;
            default: s.ref(v); break;
        }
    }
}

void datatable_dxf(DxfOut& w, const Record& r) {
    w.tag(100, "AcDbDataTable");
    w.tag(70, fv(r, "flags").integer());
    const auto& columns = fv(r, "columns").items();
    const std::int64_t rows = fv(r, "num_rows").integer();
    w.tag(90, static_cast<std::int64_t>(columns.size()));
    w.tag(91, rows);
    w.tag(1, fv(r, "name").text());
    for (auto c : columns) {
        const std::int64_t type = c[0].integer();
        w.tag(92, type);
        w.tag(2, c[1].text());
        const int code = column_group(type);
        for (auto v : c[2].items()) {
            if (type == ColReal) w.real(code, v[0].real());
            else if (type == ColText) w.tag(code, v[0].text());
            else if (type == ColOwned) w.hex(code, w.written(v[0].handle()) ? v[0].handle() : 0);
            else w.tag(code, v[0].integer());
        }
    }
}

void datatable_in(DxfIn& in) {
    TagSpan t = in.after("AcDbDataTable");
    if (t.empty()) t = in.tags;
    Groups g(t);
    in.set("flags", g.integer(70));
    g.take(90);
    const std::int64_t rows = std::max<std::int64_t>(0, g.integer(91));
    in.set("num_rows", rows);
    in.set("name", g.text(1));
    Items& columns = in.list("columns");
    while (g.at(92)) {
        const std::int64_t type = g.integer(92);
        auto c = in.add(columns);
        c[0].v = type;
        c[1].v = g.text(2);
        Items values(0, 1);
        const int code = column_group(type);
        for (std::int64_t k = 0; k < rows; ++k) {
            Value& v = values.values.emplace_back();
            ++values.count;
            if (type == ColReal) v.v = g.real(code);
            else if (type == ColText) v.v = g.text(code);
            else if (type == ColOwned) v.v = HandleRef{3, DxfIn::hex(g.take(code))};
            else v.v = g.integer(code);
        }
        c[2].v = std::move(values);
    }
    in.set("num_columns", static_cast<std::int64_t>(columns.size()));
}

// Tables with columns of types the program does not write are kept as proxies with their groups.
bool datatable_known(TagSpan tags) {
    return std::all_of(tags.begin(), tags.end(), [](const Tag& x) { return x.code != 92 || known_column(x.i64()); });
}


// ---- Section settings -----------------------------------------------------------------------
//
// The section manager lists the drawing's section objects. The settings hold, per kind of
// section, how it is generated (its sources, the block or file it goes to) and the look of each
// kind of geometry it makes: colour, layer, linetype and its scale, plot style, lineweight,
// transparencies and hatch.

void section_manager_dxf(DxfOut& w, const Record& r) {
    w.tag(100, "AcDbSectionManager");
    w.tag(70, fv(r, "requires_update").integer());
    std::vector<std::uint64_t> sections;
    for (auto x : fv(r, "sections").items())
        if (w.written(x[0].handle())) sections.push_back(x[0].handle());
    w.tag(90, static_cast<std::int64_t>(sections.size()));
    for (std::uint64_t h : sections) w.hex(330, h);
}

void section_manager_in(DxfIn& in) {
    TagSpan t = in.after("AcDbSectionManager");
    if (t.empty()) t = in.tags;
    Groups g(t);
    in.set("requires_update", g.integer(70));
    g.take(90);
    Items& sections = in.list("sections");
    while (g.at(330)) in.add(sections)[0].v = HandleRef{4, DxfIn::hex(g.take(330))};
    in.set("num_sections", static_cast<std::int64_t>(sections.size()));
}

void geometry_settings(Builder& b) {
    b.f(BL, "type").f(BL, "geometry").f(BL, "flags").f(CMC, "color").f(TV, "layer").f(TV, "ltype");
    b.f(BD, "ltype_scale").f(TV, "plot_style").f(BL, "lineweight").f(BL, "face_transparency");
    b.f(BL, "edge_transparency").f(BL, "hatch_type").f(TV, "hatch_name").f(BD, "hatch_angle");
    b.f(BD, "hatch_scale").f(BD, "hatch_spacing");
}
enum GeometrySlot : std::uint8_t {
    GType, GGeometry, GFlags, GColor, GLayer, GLtype, GLtypeScale, GPlotStyle, GLineweight, GFace, GEdge,
    GHatchType, GHatchName, GHatchAngle, GHatchScale, GHatchSpacing, GWidth
};
// The DXF group of each slot, in order.
constexpr int geometry_groups[GWidth] = {90, 91, 92, 62, 8, 6, 40, 1, 370, 70, 71, 72, 2, 41, 42, 43};

void section_settings_dxf(DxfOut& w, const Record& r) {
    w.tag(100, "AcDbSectionSettings");
    w.tag(90, fv(r, "current_type").integer());
    const auto& types = fv(r, "types").items();
    w.tag(91, static_cast<std::int64_t>(types.size()));
    const Block* tb = item_block(r.schema->block, "types");
    auto at = [tb](std::string_view n) { return slot_or_throw(*tb, "SECTION_SETTINGS", n); };
    const std::size_t type = at("type"), options = at("options"), sources = at("sources"),
                      destination = at("destination"), file = at("destination_file"), geometries = at("geometries");
    for (auto x : types) {
        w.tag(1, "SectionTypeSettings");
        w.tag(90, x[type].integer());
        w.tag(91, x[options].integer());
        std::vector<std::uint64_t> from;
        for (auto y : x[sources].items())
            if (w.written(y[0].handle())) from.push_back(y[0].handle());
        w.tag(92, static_cast<std::int64_t>(from.size()));
        for (std::uint64_t h : from) w.hex(330, h);
        const std::uint64_t dest = x[destination].handle();
        w.hex(331, w.written(dest) ? dest : 0);
        w.tag(1, x[file].text());
        const auto& geo = x[geometries].items();
        w.tag(93, static_cast<std::int64_t>(geo.size()));
        for (auto gs : geo) {
            w.tag(2, "SectionGeometrySettings");
            for (std::size_t k = 0; k < GWidth; ++k) {
                const int code = geometry_groups[k];
                if (k == GColor) color_dxf(w, 62, 420, gs[k].integer());
                else if (k == GLtypeScale || k >= GHatchAngle) w.real(code, gs[k].real());
                else if (k == GLayer || k == GLtype || k == GPlotStyle || k == GHatchName) w.tag(code, gs[k].text());
                else w.tag(code, gs[k].integer());
            }
            w.tag(3, "SectionGeometrySettingsEnd");
        }
        w.tag(3, "SectionTypeSettingsEnd");
    }
}

void section_settings_in(DxfIn& in) {
    TagSpan t = in.after("AcDbSectionSettings");
    if (t.empty()) t = in.tags;
    Groups g(t);
    in.set("current_type", g.integer(90));
    g.take(91);
    Items& types = in.list("types");
    const int type = in.item_slot("types", "type"), options = in.item_slot("types", "options"),
              num_sources = in.item_slot("types", "num_sources"), sources = in.item_slot("types", "sources"),
              destination = in.item_slot("types", "destination"), file = in.item_slot("types", "destination_file"),
              num_geometries = in.item_slot("types", "num_geometries"),
              geometries = in.item_slot("types", "geometries");
    while (g.at(1)) {
        g.skip();
        auto x = in.add(types);
        x[static_cast<std::size_t>(type)].v = g.integer(90);
        x[static_cast<std::size_t>(options)].v = g.integer(91);
        g.take(92);
        Items from(0, 1);
        while (g.at(330)) {
            from.values.emplace_back().v = HandleRef{4, DxfIn::hex(g.take(330))};
            ++from.count;
        }
        x[static_cast<std::size_t>(num_sources)].v = static_cast<std::int64_t>(from.size());
        x[static_cast<std::size_t>(sources)].v = std::move(from);
        x[static_cast<std::size_t>(destination)].v = HandleRef{4, DxfIn::hex(g.take(331))};
        x[static_cast<std::size_t>(file)].v = g.text(1);
        g.take(93);
        Items geo(0, GWidth);
        while (g.at(2)) {
            g.skip();
            geo.values.resize(geo.values.size() + GWidth);
            auto gs = geo[geo.count++];
            for (std::size_t k = 0; k < GWidth; ++k) {
                const int code = geometry_groups[k];
                if (k == GColor) {
                    std::optional<std::uint32_t> rgb;
                    const std::int64_t aci = g.integer(62, 256);
                    if (g.at(420)) rgb = static_cast<std::uint32_t>(g.integer(420)) & 0xFFFFFF;
                    gs[k].v = cmc_pack(static_cast<std::int16_t>(aci), rgb);
                } else if (k == GLtypeScale || k >= GHatchAngle) {
                    gs[k].v = g.real(code);
                } else if (k == GLayer || k == GLtype || k == GPlotStyle || k == GHatchName) {
                    gs[k].v = g.text(code);
                } else {
                    gs[k].v = g.integer(code);
                }
            }
            g.take(3);
        }
        x[static_cast<std::size_t>(num_geometries)].v = static_cast<std::int64_t>(geo.size());
        x[static_cast<std::size_t>(geometries)].v = std::move(geo);
        g.take(3);
    }
    in.set("num_types", static_cast<std::int64_t>(types.size()));
}


// ---- Solid history ----------------------------------------------------------------------------
//
// A solid's history is a graph of steps (an evaluation graph of nodes): each node is an
// evaluated expression (its id, and a value type that is none in every record seen) and a
// history node (a transform, a colour, a step number and a material); primitives then hold their
// sizes, booleans their operation and operands. Every part has its own version (major, minor),
// which real files of each release write as their program's: stored as read.
//
// The DXF groups follow the twins: the expression's id and version, the node's version, its
// matrix by rows under 40 to 55 (those of 50 on as angles, in degrees, as real files write
// them), its colour, step and material.

// The expression's value type: none (-9999). A record holding a value is kept whole.
constexpr std::int64_t no_value = -9999;
void expr_value_type(Streams& s, Value* f, std::uint8_t at) {
    const auto v = static_cast<std::int16_t>(s.dat->BS());
    f[at].v = std::int64_t{v};
    if (v != no_value) {
        s.declined = true;
        s.dat->fail();
    }
}
void expr_value_type_enc(WStreams& s, const Value*, std::uint8_t) { s.dat->BS(static_cast<std::uint16_t>(no_value)); }

constexpr Plain history_node[] = {
    {marker, "AcDbEvalExpr", 100}, {BL, "expr_id", 90}, {BL, "expr_major", 98}, {BL, "expr_minor", 99},
    {marker, "AcDbShHistoryNode", 100}, {BL, "node_major", 90}, {BL, "node_minor", 91},
    {BD, "m00", 40}, {BD, "m01", 41}, {BD, "m02", 42}, {BD, "m03", 43},
    {BD, "m10", 44}, {BD, "m11", 45}, {BD, "m12", 46}, {BD, "m13", 47},
    {BD, "m20", 48}, {BD, "m21", 49}, {BD, "m22", 50}, {BD, "m23", 51},
    {BD, "m30", 52}, {BD, "m31", 53}, {BD, "m32", 54}, {BD, "m33", 55},
    {CMC, "color", 62}, {BL, "step", 92}, {H, "material", 347},
};

void history_node_steps(Builder& b) {
    b.f(BL, "parent").f(BL, "expr_major").f(BL, "expr_minor");
    b.custom(expr_value_type, expr_value_type_enc, {"value_type"});
    b.f(BL, "expr_id");
    for (const Plain& f : history_node)
        if (f.code != marker && f.name.substr(0, 5) != "expr_") b.f(f.code, f.name);
}

// A node's groups read back: the step's DXF form names no parent and holds no value.
void node_groups_in(DxfIn& in, Groups& g) {
    in.set("parent", std::int64_t{-1});
    in.set("value_type", no_value);
    plain_groups_in(in, g, history_node);
}

// What a fillet or a chamfer step opens with after the node: its marker and the step's kind.
void step_head_dxf(DxfOut& w, const Record& r, const char* marker) {
    plain_groups(w, r, history_node);
    w.tag(100, marker);
    w.tag(90, fv(r, "major").integer());
    w.tag(91, fv(r, "minor").integer());
    w.tag(92, fv(r, "kind").integer());
}

void step_head_in(DxfIn& in, Groups& g) {
    node_groups_in(in, g);
    if (g.at(100)) g.skip();
    in.set("major", g.integer(90));
    in.set("minor", g.integer(91));
    in.set("kind", g.integer(92));
}

// A node with the groups of its own subclasses after the node's.
template <const auto& Own>
void shape_dxf(DxfOut& w, const Record& r) {
    plain_groups(w, r, history_node);
    plain_groups(w, r, Own);
}

template <const auto& Own>
void shape_in(DxfIn& in) {
    Groups g(in.tags);
    node_groups_in(in, g);
    plain_groups_in(in, g, Own);
}

template <const auto& Own>
void define_shape(Registry& r, std::string_view name) {
    Schema& s = r.define(name, 0, false);
    Builder b(s.block);
    history_node_steps(b);
    plain_steps(b, Own);
    DxfBuilder(s).custom(shape_dxf<Own>, shape_in<Own>);
}

constexpr Plain sh_box[] = {
    {marker, "AcDbShPrimitive", 100}, {marker, "AcDbShBox", 100}, {BL, "major", 90}, {BL, "minor", 91},
    {BD, "length", 40}, {BD, "width", 41}, {BD, "height", 42},
};
constexpr Plain sh_wedge[] = {
    {marker, "AcDbShPrimitive", 100}, {marker, "AcDbShWedge", 100}, {BL, "major", 90}, {BL, "minor", 91},
    {BD, "length", 40}, {BD, "width", 41}, {BD, "height", 42},
};
constexpr Plain sh_cylinder[] = {
    {marker, "AcDbShPrimitive", 100}, {marker, "AcDbShCylinder", 100}, {BL, "major", 90}, {BL, "minor", 91},
    {BD, "height", 40}, {BD, "major_radius", 41}, {BD, "minor_radius", 42}, {BD, "x_radius", 43},
};
constexpr Plain sh_cone[] = {
    {marker, "AcDbShPrimitive", 100}, {marker, "AcDbShCone", 100}, {BL, "major", 90}, {BL, "minor", 91},
    {BD, "height", 40}, {BD, "major_radius", 41}, {BD, "minor_radius", 42}, {BD, "top_radius", 43},
};
constexpr Plain sh_torus[] = {
    {marker, "AcDbShPrimitive", 100}, {marker, "AcDbShTorus", 100}, {BL, "major", 90}, {BL, "minor", 91},
    {BD, "major_radius", 40}, {BD, "minor_radius", 41},
};
constexpr Plain sh_boolean[] = {
    {marker, "AcDbShBoolean", 100}, {BL, "major", 90}, {BL, "minor", 91}, {RC, "operation", 280},
    {BL, "operand_1", 92}, {BL, "operand_2", 93},
};

// The history itself: its version, the graph it owns, the step it is at and two flags.
constexpr Plain sh_history[] = {
    {marker, "AcDbShHistory", 100}, {BL, "major", 90}, {BL, "minor", 91}, {H, "graph", 360},
    {BL, "step", 92}, {B, "show_history", 280}, {B, "record_history", 281},
};


// A fillet step: the edges it rounds (each a pair of numbers naming the edge in the solid), its
// radius, and four numbers after it whose meaning the files do not tell (1, 0, 1, 0 in every
// record seen), kept as read.
constexpr std::string_view fillet_tail[] = {"option_1", "option_2", "option_3", "option_4"};

void fillet_dxf(DxfOut& w, const Record& r) {
    step_head_dxf(w, r, "AcDbShFillet");
    const auto& edges = fv(r, "edges").items();
    w.tag(93, static_cast<std::int64_t>(edges.size()));
    for (auto e : edges) {
        w.tag(94, e[0].integer());
        w.tag(95, e[1].integer());
    }
    w.real(41, fv(r, "radius").real());
    int code = 96;
    for (std::string_view n : fillet_tail) w.tag(code++, fv(r, n).integer());
}

void fillet_in(DxfIn& in) {
    Groups g(in.tags);
    step_head_in(in, g);
    g.take(93);
    Items& edges = in.list("edges");
    while (g.at(94)) {
        auto e = in.add(edges);
        e[0].v = g.integer(94);
        e[1].v = g.integer(95);
    }
    in.set("num_edges", static_cast<std::int64_t>(edges.size()));
    in.set("radius", g.real(41));
    int code = 96;
    for (std::string_view n : fillet_tail) in.set(n, g.integer(code++));
}


// A chamfer step: its two distances, the edges it cuts and the face they are measured on.
void chamfer_dxf(DxfOut& w, const Record& r) {
    step_head_dxf(w, r, "AcDbShChamfer");
    w.real(41, fv(r, "base_distance").real());
    w.real(42, fv(r, "other_distance").real());
    const auto& edges = fv(r, "edges").items();
    w.tag(93, static_cast<std::int64_t>(edges.size()));
    for (auto e : edges) w.tag(94, e[0].integer());
    w.tag(95, fv(r, "face").integer());
}

void chamfer_in(DxfIn& in) {
    Groups g(in.tags);
    step_head_in(in, g);
    in.set("base_distance", g.real(41));
    in.set("other_distance", g.real(42));
    g.take(93);
    Items& edges = in.list("edges");
    while (g.at(94)) in.add(edges)[0].v = g.integer(94);
    in.set("num_edges", static_cast<std::int64_t>(edges.size()));
    in.set("face", g.integer(95));
}

}  // namespace
}  // namespace misc_programs

void define_misc_objects(Registry& r) {
    using namespace misc_programs;
    {
        Schema& s = r.define("FIELD", 0, false);
        Builder b(s.block);
        b.f(TV, "evaluator").f(TV, "code").f(BL, "num_children");
        b.repeat("num_children", "children", [](Builder& x) { x.f(H, "child"); });
        b.f(BL, "num_objects");
        b.repeat("num_objects", "objects", [](Builder& x) { x.f(H, "object"); });
        b.custom(own_format, own_format_enc, {"format"}, R2000, R2004);
        b.f(BL, "eval_options").f(BL, "filing_options").f(BL, "state").f(BL, "eval_status");
        b.f(BL, "eval_error").f(TV, "eval_message");
        value_fields(b, true);
        b.f(TV, "value_string").f(BL, "value_length").f(BL, "num_data");
        b.repeat("num_data", "data", [](Builder& x) {
            x.f(TV, "key");
            value_fields(x, false);
        });
        DxfBuilder(s).custom(field_dxf, field_in);
    }
    {
        Schema& s = r.define("SUN", 0, false);
        Builder b(s.block);
        b.f(BL, "version").f(B, "status").f(CMC, "color").f(BD, "intensity").f(B, "shadows");
        b.f(BL, "julian_day").f(BL, "time").f(B, "daylight_saving").f(BL, "shadow_type");
        b.f(BS, "shadow_map_size").f(RC, "shadow_softness");
        DxfBuilder(s).custom(sun_dxf, sun_in);
    }
    {
        Schema& s = r.define("GEODATA", 0, false);
        Builder b(s.block);
        b.custom(geodata_version, geodata_version_enc, {"version"}).f(H, "host_block");
        b.f(BS, "coordinate_type").f(P3BD, "design_point").f(P3BD, "reference_point");
        b.f(BD, "horizontal_scale").f(BL, "horizontal_units").f(BD, "vertical_scale").f(BL, "vertical_units");
        b.f(P3BD, "up_direction").f(P2RD, "north_direction").f(BL, "scale_estimation").f(BD, "user_scale");
        b.f(B, "sea_level_correction").f(BD, "sea_level_elevation").f(BD, "projection_radius");
        b.f(TV, "coordinate_system").f(TV, "geo_rss").f(TV, "observation_from").f(TV, "observation_to");
        b.f(TV, "observation_coverage").f(BL, "num_points");
        b.repeat("num_points", "points", [](Builder& x) { x.f(P2RD, "source").f(P2RD, "destination"); });
        b.f(BL, "num_faces");
        b.repeat("num_faces", "faces", [](Builder& x) { x.f(BL, "a").f(BL, "b").f(BL, "c"); });
        DxfBuilder(s).custom(geodata_dxf, geodata_in);
    }
    define_plain<render_global>(r, "RENDERGLOBAL");
    define_plain<render_entry>(r, "RENDERENTRY");
    define_plain<rapid_rt>(r, "RAPIDRTRENDERSETTINGS");
    define_plain<mental_ray>(r, "MENTALRAYRENDERSETTINGS");
    {
        Schema& s = r.define("SPATIAL_FILTER", 0, false);
        Builder b(s.block);
        b.f(BS, "num_points");
        b.repeat("num_points", "points", [](Builder& x) { x.f(P2RD, "point"); });
        b.f(P3BD, "normal").f(P3BD, "origin").f(BS, "display_boundary");
        b.f(BS, "front_clip").when("front_clip", Test::NonZero, 0, [](Builder& x) { x.f(BD, "front_distance"); });
        b.f(BS, "back_clip").when("back_clip", Test::NonZero, 0, [](Builder& x) { x.f(BD, "back_distance"); });
        for (std::string_view m : {"inverse", "clip"})
            for (int k = 0; k < matrix_values; ++k) b.f(BD, matrix_slot(m, k));
        DxfBuilder(s).custom(spatial_filter_dxf, spatial_filter_in);
    }
    {
        Schema& s = r.define("DATATABLE", 0, false);
        Builder b(s.block);
        b.f(BS, "flags").f(BL, "num_columns").f(BL, "num_rows").f(TV, "name");
        b.repeat("num_columns", "columns", [](Builder& x) {
            x.f(BL, "type").f(TV, "name").custom(column_values, column_values_enc, {"values"});
        });
        s.dxf_known = datatable_known;
        DxfBuilder(s).custom(datatable_dxf, datatable_in);
    }
    {
        Schema& s = r.define("SECTION_MANAGER", 0, false);
        Builder b(s.block);
        b.f(B, "requires_update").f(BL, "num_sections");
        b.repeat("num_sections", "sections", [](Builder& x) { x.f(H, "section"); });
        DxfBuilder(s).custom(section_manager_dxf, section_manager_in);
    }
    {
        Schema& s = r.define("SECTION_SETTINGS", 0, false);
        Builder b(s.block);
        b.f(BL, "current_type").f(BL, "num_types");
        b.repeat("num_types", "types", [](Builder& x) {
            x.f(BL, "type").f(BL, "options").f(BL, "num_sources");
            x.repeat("num_sources", "sources", [](Builder& y) { y.f(H, "source"); });
            x.f(H, "destination").f(TV, "destination_file").f(BL, "num_geometries");
            x.repeat("num_geometries", "geometries", geometry_settings);
        });
        DxfBuilder(s).custom(section_settings_dxf, section_settings_in);
    }
    define_plain<sh_history>(r, "ACSH_HISTORY_CLASS");
    define_shape<sh_box>(r, "ACSH_BOX_CLASS");
    define_shape<sh_wedge>(r, "ACSH_WEDGE_CLASS");
    define_shape<sh_cylinder>(r, "ACSH_CYLINDER_CLASS");
    define_shape<sh_cone>(r, "ACSH_CONE_CLASS");
    define_shape<sh_torus>(r, "ACSH_TORUS_CLASS");
    define_shape<sh_boolean>(r, "ACSH_BOOLEAN_CLASS");
    {
        Schema& s = r.define("ACSH_FILLET_CLASS", 0, false);
        Builder b(s.block);
        history_node_steps(b);
        b.f(BL, "major").f(BL, "minor").f(BL, "kind").f(BL, "num_edges");
        b.repeat("num_edges", "edges", [](Builder& x) { x.f(BL, "edge").f(BL, "part"); });
        b.f(BD, "radius");
        for (std::string_view n : fillet_tail) b.f(BL, n);
        DxfBuilder(s).custom(fillet_dxf, fillet_in);
    }
    {
        Schema& s = r.define("ACSH_CHAMFER_CLASS", 0, false);
        Builder b(s.block);
        history_node_steps(b);
        b.f(BL, "major").f(BL, "minor").f(BL, "kind").f(BD, "base_distance").f(BD, "other_distance");
        b.f(BL, "num_edges");
        b.repeat("num_edges", "edges", [](Builder& x) { x.f(BL, "edge"); });
        b.f(BL, "face");
        DxfBuilder(s).custom(chamfer_dxf, chamfer_in);
    }
}

}  // namespace brivok_dwg::internal
