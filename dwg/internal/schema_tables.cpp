// Field programs of the symbol tables: the control objects and their entries.
#include <algorithm>
#include <cmath>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "dwg/internal/bit_writer.hpp"
#include "dwg/internal/bits.hpp"
#include "dwg/internal/dxf_in.hpp"
#include "dwg/internal/dxf_out.hpp"
#include "dxf/tag_writer.hpp"
#include "dwg/internal/registry.hpp"
#include "dwg/internal/objects.hpp"
#include "dwg/internal/text.hpp"

namespace brivok_dwg::internal {

// The file's helpers, and the enumerators it spells bare, in a namespace of its own: compiled
// in one batch with its neighbours, they stay out of the other files' way.
namespace symbol_table_programs {
namespace {

using enum Code;
using enum Test;

// The view settings shared by VIEW and VPORT.
void view_settings(Builder& b) {
    // The calls here are stream positions: VIEW and VPORT both run this program right after their
    // "twist" field, so moving or adding a field shifts the bits that follow in both records.
    b.f(BD, "lens_length").f(BD, "front_clip").f(BD, "back_clip");
    b.f(B, "view_mode1").f(B, "view_mode2").f(B, "view_mode3").f(B, "view_mode4");
    b.f(RC, "render_mode");
    // These five fields are in the program for R2007 through R2018. The order inside the range is
    // stream order too, with the CMC colour last.
    b.range(R2007, R2018, [](Builder& x) {
        x.f(B, "use_default_lights").f(RC, "default_lighting").f(BD, "brightness");
        x.f(BD, "contrast").f(CMC, "ambient_color");
    });
}

// The 70 flags every table entry shares: 16 xref-dependent. (DXF leaves out the entry's
// "referenced" bit, 64, that DWG keeps.)
std::int64_t entry_flags(const Record& r) { return fv(r, "xdep").integer() ? 16 : 0; }

// DXF's VIEWMODE from the four view-mode bits of DWG (perspective, front clip, back clip, front
// clip at the eye), with the UCS-follow flag that DWG keeps apart.
std::int64_t view_mode(const Record& r, bool ucs_follow) {
    // The fourth bit is stored the other way round: group 71 carries 16 when the DWG bit is 0.
    // With view_mode1 set, the other three clear and no UCS follow, the result is 1 | 16 = 17.
    // `view_mode_in` undoes this mapping, so the two must change together.
    return fv(r, "view_mode1").integer() | fv(r, "view_mode2").integer() << 1 |
           fv(r, "view_mode3").integer() << 2 | (ucs_follow ? 8 : 0) |
           (fv(r, "view_mode4").integer() ? 0 : 16);
}

// Spreads the packed "flags" word over several groups: bits 1, 4 and 8 go to group 70, bit 2
// becomes the sign of the colour, bit 16 decides group 290, and the five bits from 32 up hold the
// lineweight index. `layer_in` packs the same word again.
void layer_dxf(DxfOut& w, const Record& r) {
    std::int64_t v = fv(r, "flags").integer();
    w.tag(100, "AcDbLayerTableRecord");
    w.tag(2, fv(r, "name").text());
    // The bit positions differ between the two forms. A word with 1, 4 and 8 set (13) gives 1 | 2
    // | 4 = 7, plus 16 for an xref-dependent entry. The parentheses are needed because the
    // conditional operator binds more loosely than |.
    w.tag(70, entry_flags(r) | (v & 1 ? 1 : 0) | (v & 4 ? 2 : 0) | (v & 8 ? 4 : 0));
    std::int64_t packed = fv(r, "color").integer();
    std::int64_t color = cmc_aci(packed);
    // Group 62 uses its sign to say that the layer is off, so the index itself must be positive. 0
    // and 256, ByBlock and ByLayer, mean nothing for a layer and become 7 like any other index
    // outside 1 to 255.
    if (color <= 0 || color > 255) color = 7;
    w.tag(62, v & 2 ? -color : color);
    // The index in 62 is written as well, so a reader that ignores true colour still gets a usable
    // value.
    if (auto rgb = cmc_rgb(packed)) w.tag(420, static_cast<std::int64_t>(*rgb));
    if (const Text& names = fv(r, "color_names").text(); !names.empty()) w.tag(430, names.view());
    // The record holds a handle, while DXF wants the linetype's name. A handle that yields no name
    // falls back to Continuous, the same name `layer_in` uses when group 6 is empty.
    std::string_view ltype = w.name_of(fv(r, "ltype").handle());
    w.tag(6, ltype.empty() ? std::string_view("Continuous") : ltype);
    // Only the "not plotted" state is written, because `layer_in` takes a missing 290 as 1.
    if (!(v & 16)) w.tag(290, 0);
    // Five bits above the first five hold an index, not a width. A word of 176 is 5 * 32 + 16, so
    // it gives index 5 on a plotted layer, and the lookup turns that index into the DXF value.
    w.tag(370, std::int64_t{lineweight_from_index(static_cast<std::uint8_t>((v >> 5) & 0x1F))});
    w.ref(390, fv(r, "plotstyle").handle());
    if (w.release() >= Release::AC1021) w.ref(347, fv(r, "material").handle());
}

// Writes just the marker, the name and the flags. The remaining groups of a text style come from
// the g() and deg() mappings attached to STYLE in `define_tables`.
void style_dxf(DxfOut& w, const Record& r) {
    w.tag(100, "AcDbTextStyleTableRecord");
    w.tag(2, fv(r, "name").text());
    w.tag(70, entry_flags(r) | (fv(r, "shape_file").integer() ? 1 : 0) |
                  (fv(r, "vertical").integer() ? 4 : 0));
}

// One UTF-16 unit of a linetype's text area as the one byte an older release holds for it: its
// byte in the code page, or "?" for a character the page has no single byte for. One byte per
// unit keeps every text at the offset its shape code gives.
std::uint8_t narrowed(unsigned unit, const CodepageText* page) {
    // ASCII goes through unchanged and needs no code page, so plain texts survive even when `page`
    // is null.
    if (unit < 0x80) return static_cast<std::uint8_t>(unit);
    // Half of a surrogate pair cannot be converted alone. Each half becomes its own "?", so a pair
    // takes two bytes and the texts behind it keep their offsets.
    if (page == nullptr || (unit >= 0xD800 && unit <= 0xDFFF)) return '?';
    const std::uint8_t two[2] = {static_cast<std::uint8_t>(unit & 0xFF), static_cast<std::uint8_t>(unit >> 8)};
    // The unit goes through UTF-8 because that is what the code page conversion takes. The 1
    // passed here counts UTF-16 units, not bytes.
    std::string utf8;
    utf16_to_utf8(two, 1, utf8);
    const std::string b = page->bytes(utf8);
    // A character that needs two bytes in the page is refused too: writing both would push every
    // later text one byte past its shape code.
    return b.size() == 1 ? static_cast<std::uint8_t>(b[0]) : '?';
}

// Writes the pattern as a flat run of groups, with 49 opening each dash and the groups after it
// describing that dash. `ltype_in` relies on this order when it reads them back.
void ltype_dxf(DxfOut& w, const Record& r) {
    w.tag(100, "AcDbLinetypeTableRecord");
    w.tag(2, fv(r, "name").text());
    w.tag(70, entry_flags(r));
    // The description goes out caret-encoded, and `ltype_in` passes it through `caret_decoded`.
    w.caret_text(3, fv(r, "description").text());
    w.tag(72, 65);
    const Items& dashes = fv(r, "dashes").items();
    const Items& shapes = fv(r, "shape_files").items();
    w.tag(73, static_cast<std::int64_t>(dashes.size()));
    w.real(40, fv(r, "pattern_length").real());
    const auto& area = fv(r, "text_area").bytes();
    for (std::size_t i = 0; i < dashes.size(); ++i) {
        std::span<const Value> d = dashes[i];
        // Dash values are taken by position, in the order of LTYPE's "dashes" repeat: 0 length, 1
        // shape code, 2 and 3 the x and y offsets, 4 scale, 5 rotation, 6 shape flags. A change to
        // that repeat must be carried over to these indices.
        w.real(49, d[0].real());
        std::int64_t flags = d[6].integer();
        w.tag(74, flags);
        // A plain dash has flags of 0 and ends after 49 and 74. The shape or text groups follow
        // only for a dash that draws something.
        if (flags) {
            w.tag(75, d[1].integer());
            // The shape files are a separate list that runs parallel to the dashes, so the index
            // is checked against its own size before use.
            if (i < shapes.size()) w.ref(340, shapes[i][0].handle());
            w.real(46, d[4].real());
            // Radians in both forms: a linetype's element angle is one of the few DXF keeps so.
            w.real(50, d[5].real());
            w.real(44, d[2].real());
            w.real(45, d[3].real());
            if (flags & 2) {
                // Dash texts sit in the text area at the offset the shape code gives.
                std::size_t at = static_cast<std::size_t>(d[1].integer());
                std::string text;
                if (w.release() >= Release::AC1021) {
                    // The shape code counts UTF-16 units, so it is doubled to reach a byte: code 5
                    // starts at byte 10. The scan moves in pairs and stops at a zero unit or at
                    // the end of the area.
                    std::size_t end = at * 2;
                    while (end + 1 < area.size() && (area[end] || area[end + 1])) end += 2;
                    // With an empty text, or an offset at or past the end, `end` has not moved.
                    // The test then avoids indexing outside the area and leaves the text empty.
                    // The length is halved because the converter takes units.
                    if (end > at * 2) utf16_to_utf8(&area[at * 2], (end - at * 2) / 2, text);
                } else {
                    std::string bytes;
                    // In this form one byte is one character and the shape code is a byte offset.
                    // A text that lacks its zero byte ends with the area.
                    for (std::size_t k = at; k < area.size() && area[k]; ++k) bytes += static_cast<char>(area[k]);
                    text = codepage_to_utf8(bytes, w.doc().codepage);
                }
                w.tag(9, text);
            }
        }
    }
}

void block_record_dxf(DxfOut& w, const Record& r) {
    w.tag(100, "AcDbBlockTableRecord");
    // The name is looked up by the record's own handle instead of being read from its "name"
    // field, so it is whatever name the writer gives that handle.
    w.tag(2, w.name_of(r.common.handle));
    w.ref(340, fv(r, "layout").handle());
    // These groups match the "insert_units", "explodable" and "scaling" fields, which the DWG
    // record has from R2007 on.
    if (w.release() >= Release::AC1021) {
        w.tag(70, fv(r, "insert_units").integer());
        w.tag(280, fv(r, "explodable").integer());
        w.tag(281, fv(r, "scaling").integer());
    }
}

// The UCS groups of a viewport table entry or a saved view.
void ucs_groups(DxfOut& w, const Record& r) {
    // A viewport entry writes these groups in all cases, while a saved view writes them only when
    // it has a UCS of its own.
    w.point(110, fv(r, "ucs_origin").point());
    w.point(111, fv(r, "ucs_x").point());
    w.point(112, fv(r, "ucs_y").point());
    w.tag(79, fv(r, "ucs_ortho_type").integer());
    w.real(146, fv(r, "ucs_elevation").real());
    w.ref(345, fv(r, "named_ucs").handle());
    w.ref(346, fv(r, "base_ucs").handle());
}

void vport_dxf(DxfOut& w, const Record& r) {
    w.tag(100, "AcDbViewportTableRecord");
    w.tag(2, fv(r, "name").text());
    w.tag(70, entry_flags(r));
    w.point2(10, fv(r, "lower_left").point());
    w.point2(11, fv(r, "upper_right").point());
    w.point2(12, fv(r, "center").point());
    w.point2(13, fv(r, "snap_base").point());
    w.point2(14, fv(r, "snap_spacing").point());
    w.point2(15, fv(r, "grid_spacing").point());
    w.point(16, fv(r, "direction").point());
    w.point(17, fv(r, "target").point());
    // DWG keeps the view's width; DXF its ratio to the height.
    double h = fv(r, "height").real();
    w.real(40, h);
    // A height of 20 with a width of 30 gives 1.5, and `vport_in` multiplies the two back to 30. A
    // zero height gives a ratio of 0 instead of a division by zero.
    w.real(41, h != 0 ? fv(r, "width").real() / h : 0.0);
    w.real(42, fv(r, "lens_length").real());
    w.real(43, fv(r, "front_clip").real());
    w.real(44, fv(r, "back_clip").real());
    // Angles are held in radians and DXF wants degrees here, unlike the linetype rotation above.
    // `vport_in` converts both angles back.
    w.real(50, rad_to_deg(fv(r, "snap_rotation").real()));
    w.real(51, rad_to_deg(fv(r, "twist").real()));
    // The UCS-follow flag is a field of its own in the viewport record and is merged into 71 as
    // bit 8.
    w.tag(71, view_mode(r, fv(r, "ucs_follow").integer() != 0));
    w.tag(72, fv(r, "circle_zoom").integer());
    w.tag(73, fv(r, "fast_zoom").integer());
    w.tag(74, fv(r, "ucs_icon").integer());
    w.tag(75, fv(r, "snap_on").integer());
    w.tag(76, fv(r, "grid_on").integer());
    w.tag(77, fv(r, "snap_style").integer());
    w.tag(78, fv(r, "snap_isopair").integer());
    w.tag(281, fv(r, "render_mode").integer());
    w.tag(65, fv(r, "ucs_per_viewport").integer());
    ucs_groups(w, r);
    if (w.release() >= Release::AC1021) {
        w.tag(60, fv(r, "grid_flags").integer());
        w.tag(61, fv(r, "grid_major").integer());
        w.ref(332, fv(r, "background").handle());
        w.ref(348, fv(r, "visual_style").handle());
        lighting_groups(w, r);
    }
}

void view_dxf(DxfOut& w, const Record& r) {
    w.tag(100, "AcDbViewTableRecord");
    w.tag(2, fv(r, "name").text());
    // For a view, bit 1 of group 70 marks a paper space view. It is joined with the xref bit that
    // table entries share.
    w.tag(70, entry_flags(r) | (fv(r, "paper_space").integer() ? 1 : 0));
    w.real(40, fv(r, "height").real());
    w.point2(10, fv(r, "center").point());
    w.real(41, fv(r, "width").real());
    w.point(11, fv(r, "direction").point());
    w.point(12, fv(r, "target").point());
    w.real(42, fv(r, "lens_length").real());
    w.real(43, fv(r, "front_clip").real());
    w.real(44, fv(r, "back_clip").real());
    w.real(50, rad_to_deg(fv(r, "twist").real()));
    // The VIEW record has no "ucs_follow" field, so bit 8 is never set for a saved view.
    w.tag(71, view_mode(r, false));
    w.tag(281, fv(r, "render_mode").integer());
    bool ucs = fv(r, "has_ucs").integer();
    w.tag(72, std::int64_t{ucs});
    if (w.release() >= Release::AC1021) w.tag(73, fv(r, "camera_plottable").integer());
    w.ref(332, fv(r, "background").handle());
    w.ref(348, fv(r, "visual_style").handle());
    w.ref(361, fv(r, "sun").handle());
    // The DWG program stores the UCS fields only when "has_ucs" is set, and the groups here follow
    // the same condition that group 72 has just announced.
    if (ucs) {
        ucs_groups(w, r);
    }
}

void ucs_dxf(DxfOut& w, const Record& r) {
    w.tag(100, "AcDbUCSTableRecord");
    w.tag(2, fv(r, "name").text());
    w.tag(70, entry_flags(r));
    w.point(10, fv(r, "origin").point());
    w.point(11, fv(r, "x_dir").point());
    w.point(12, fv(r, "y_dir").point());
    w.tag(79, 0);
    w.real(146, fv(r, "elevation").real());
    w.ref(346, fv(r, "base_ucs").handle());
}

void appid_dxf(DxfOut& w, const Record& r) {
    w.tag(100, "AcDbRegAppTableRecord");
    w.tag(2, fv(r, "name").text());
    w.tag(70, entry_flags(r));
}

// DIMSTYLE groups: (field, code, kind) with kind 0 as stored, 1 degrees, 2 handle, 3 colour.
struct DimGroup {
    // Must be spelled exactly as in the DIMSTYLE program of `define_tables`, since both directions
    // look the field up by this name.
    const char* field;
    int code;
    int kind;
    // The first release whose DXF output carries the group. The parser does not consult it, so a
    // group found in an older file is still read.
    Release min;
};
// One table drives both `dimstyle_dxf` and `dimstyle_in`, and its order is the order of output.
// Codes must stay unique, as the parser finds a variable by its code alone. A new row also needs a
// field in the schema, and an entry in `dim_defaults` if its default is not 0.
constexpr DimGroup dim_groups[] = {
    {"DIMPOST", 3, 0, Release::AC1015}, {"DIMAPOST", 4, 0, Release::AC1015},
    {"DIMSCALE", 40, 0, Release::AC1015}, {"DIMASZ", 41, 0, Release::AC1015},
    {"DIMEXO", 42, 0, Release::AC1015}, {"DIMDLI", 43, 0, Release::AC1015},
    {"DIMEXE", 44, 0, Release::AC1015}, {"DIMRND", 45, 0, Release::AC1015},
    {"DIMDLE", 46, 0, Release::AC1015}, {"DIMTP", 47, 0, Release::AC1015},
    {"DIMTM", 48, 0, Release::AC1015}, {"DIMFXL", 49, 0, Release::AC1021},
    {"DIMJOGANG", 50, 1, Release::AC1021}, {"DIMTFILL", 69, 0, Release::AC1021},
    {"DIMTXT", 140, 0, Release::AC1015},
    {"DIMCEN", 141, 0, Release::AC1015}, {"DIMTSZ", 142, 0, Release::AC1015},
    {"DIMALTF", 143, 0, Release::AC1015}, {"DIMLFAC", 144, 0, Release::AC1015},
    {"DIMTVP", 145, 0, Release::AC1015}, {"DIMTFAC", 146, 0, Release::AC1015},
    {"DIMGAP", 147, 0, Release::AC1015}, {"DIMALTRND", 148, 0, Release::AC1015},
    {"DIMTOL", 71, 0, Release::AC1015}, {"DIMLIM", 72, 0, Release::AC1015},
    {"DIMTIH", 73, 0, Release::AC1015}, {"DIMTOH", 74, 0, Release::AC1015},
    {"DIMSE1", 75, 0, Release::AC1015}, {"DIMSE2", 76, 0, Release::AC1015},
    {"DIMTAD", 77, 0, Release::AC1015}, {"DIMZIN", 78, 0, Release::AC1015},
    {"DIMAZIN", 79, 0, Release::AC1015}, {"DIMARCSYM", 90, 0, Release::AC1021},
    {"DIMALT", 170, 0, Release::AC1015}, {"DIMALTD", 171, 0, Release::AC1015},
    {"DIMTOFL", 172, 0, Release::AC1015}, {"DIMSAH", 173, 0, Release::AC1015},
    {"DIMTIX", 174, 0, Release::AC1015}, {"DIMSOXD", 175, 0, Release::AC1015},
    {"DIMCLRD", 176, 3, Release::AC1015}, {"DIMCLRE", 177, 3, Release::AC1015},
    {"DIMCLRT", 178, 3, Release::AC1015}, {"DIMADEC", 179, 0, Release::AC1015},
    {"DIMDEC", 271, 0, Release::AC1015}, {"DIMTDEC", 272, 0, Release::AC1015},
    {"DIMALTU", 273, 0, Release::AC1015}, {"DIMALTTD", 274, 0, Release::AC1015},
    {"DIMAUNIT", 275, 0, Release::AC1015}, {"DIMFRAC", 276, 0, Release::AC1015},
    {"DIMLUNIT", 277, 0, Release::AC1015}, {"DIMDSEP", 278, 0, Release::AC1015},
    {"DIMTMOVE", 279, 0, Release::AC1015}, {"DIMJUST", 280, 0, Release::AC1015},
    {"DIMSD1", 281, 0, Release::AC1015}, {"DIMSD2", 282, 0, Release::AC1015},
    {"DIMTOLJ", 283, 0, Release::AC1015}, {"DIMTZIN", 284, 0, Release::AC1015},
    {"DIMALTZ", 285, 0, Release::AC1015}, {"DIMALTTZ", 286, 0, Release::AC1015},
    {"DIMUPT", 288, 0, Release::AC1015}, {"DIMATFIT", 289, 0, Release::AC1015},
    {"DIMFXLON", 290, 0, Release::AC1021}, {"DIMTXTDIRECTION", 294, 0, Release::AC1024},
    {"DIMTXSTY", 340, 2, Release::AC1015}, {"DIMLDRBLK", 341, 2, Release::AC1015},
    {"DIMBLK", 342, 2, Release::AC1015}, {"DIMBLK1", 343, 2, Release::AC1015},
    {"DIMBLK2", 344, 2, Release::AC1015}, {"DIMLTYPE", 345, 2, Release::AC1021},
    {"DIMLTEX1", 346, 2, Release::AC1021}, {"DIMLTEX2", 347, 2, Release::AC1021},
    {"DIMLWD", 371, 0, Release::AC1015}, {"DIMLWE", 372, 0, Release::AC1015},
};

void dimstyle_dxf(DxfOut& w, const Record& r) {
    w.tag(100, "AcDbDimStyleTableRecord");
    w.tag(2, fv(r, "name").text());
    w.tag(70, entry_flags(r));
    for (const DimGroup& g : dim_groups) {
        // Tested per row, because the groups added later are spread through the table and not
        // gathered at its end.
        if (w.release() < g.min) continue;
        const Value& v = fv(r, g.field);
        switch (g.kind) {
            case 1: w.real(g.code, rad_to_deg(v.real())); break;
            case 2: w.ref(g.code, v.handle()); break;
            // These groups have room for a colour index only, so the packed colour is reduced to
            // its index.
            case 3: w.tag(g.code, std::int64_t{cmc_aci(v.integer())}); break;
            // Kind 0 covers texts, reals and integers alike; the whole value is handed over and no
            // type is chosen here.
            default: w.value(g.code, v); break;
        }
    }
}

// ---- DXF parsers ----------------------------------------------------------------------------

using brivok_dxf::Tag;

// The parsers below call this first for the fields their records have in common. Bit 16 of group
// 70 becomes "xdep", the reverse of `entry_flags`: a 70 of 17 gives 1, and the remaining 1 is left
// for the caller to interpret.
void entry_in(DxfIn& in) {
    in.set("name", in.text(2));
    in.set("xdep", std::int64_t{(in.integer(70) & 16) != 0});
    in.set("xref_index", std::int64_t{0});
    // The 5 is DWG's reference code for a hard pointer, and the zero handle makes it a null
    // reference.
    in.set_handle("xref_block", 0, 5);
}

// Rebuilds the "flags" word that `layer_dxf` takes apart, then the packed colour and the
// references.
void layer_in(DxfIn& in) {
    entry_in(in);
    std::int64_t f70 = in.integer(70);
    std::int64_t color = in.integer(62, 7);
    // A 70 of 6 with a 62 of -3 gives 4 | 8 | 2 = 14: two bits move up one place, and the negative
    // colour turns into the "off" bit.
    std::int64_t flags = (f70 & 1 ? 1 : 0) | (f70 & 2 ? 4 : 0) | (f70 & 4 ? 8 : 0) | (color < 0 ? 2 : 0);
    // A missing 290 means that the layer is plotted, so the default is 1. The example above
    // becomes 14 | 16 = 30.
    if (in.integer(290, 1) != 0) flags |= 16;
    // -3 is DXF's "default" lineweight, used when 370 is missing. The index is shifted past the
    // five flag bits and must fit the five bits that `layer_dxf` masks out.
    flags |= std::int64_t{lineweight_to_index(static_cast<std::int16_t>(in.integer(370, -3)))} << 5;
    in.set("flags", flags);
    std::optional<std::uint32_t> rgb;
    // Only the low 24 bits are colour; the mask keeps whatever stands above them out of the packed
    // value.
    if (in.has(420)) rgb = static_cast<std::uint32_t>(in.integer(420)) & 0xFFFFFF;
    std::int64_t aci = color < 0 ? -color : color;
    // The sign has already gone into "flags", so the plain index is packed here: a 62 of -3 stores
    // colour 3. Zero and values above 256 become 7 before the cast to 16 bits could wrap them.
    in.set("color", cmc_pack(static_cast<std::int16_t>(aci == 0 || aci > 256 ? 7 : aci), rgb));
    // A colour book's colour is a true colour with its names.
    if (rgb) in.set("color_names", in.text(430));
    std::string lt = in.text(6);
    // DXF refers to the linetype by name and DWG by handle, so the reference is given as a name
    // together with the table to find it in.
    in.set_name("ltype", Table::Ltype, lt.empty() ? "Continuous" : lt, 5);
    in.set_handle("plotstyle", in.hex(390), 5);
    in.set_handle("material", in.hex(347), 5);
}

void style_in(DxfIn& in) {
    entry_in(in);
    std::int64_t f70 = in.integer(70);
    in.set("shape_file", std::int64_t{(f70 & 1) != 0});
    in.set("vertical", std::int64_t{(f70 & 4) != 0});
    // Group 41 also has a g() mapping in `define_tables`. This line supplies the neutral factor 1
    // for a style that leaves the group out.
    in.set("width_factor", in.real(41, 1.0));
}

// The dash texts of a linetype go into its text area at the offsets their shape codes give.
// The fixed slots of LTYPE's dash items (Schema::fixed), which `ltype_in` fills.
enum DashSlot : std::uint8_t { kDashLength, kDashShapeFlags, kDashShapeCode, kDashXOffset, kDashYOffset, kDashScale, kDashRotation };

// Walks the tags in order, because the meaning of a group depends on its place: a 49 opens a new
// dash, and the groups after it fill that dash until the next 49.
void ltype_in(DxfIn& in) {
    entry_in(in);
    in.set("description", caret_decoded(in.text(3)));
    in.set("alignment", in.integer(72, 65));
    double pattern_length = in.real(40);
    Items& dashes = in.list("dashes");
    Items& shapes = in.list("shape_files");
    // These slots were resolved by `define_tables` in the order of `DashSlot`, which is not the
    // order of the record: "shape_flags" comes second here but last in the dash. The enum and that
    // list must be changed together.
    const std::vector<std::size_t>& at = in.rec().schema->fixed;
    const std::size_t length = at[kDashLength], flags = at[kDashShapeFlags], code = at[kDashShapeCode],
                      xo = at[kDashXOffset], yo = at[kDashYOffset], scale = at[kDashScale], rotation = at[kDashRotation];
    // The area is made in the form of R2007 and later: 256 UTF-16 units, a text starting at the
    // unit its shape code gives. Writing an older release narrows it unit by unit.
    constexpr std::size_t kAreaUnits = 256;
    // Two bytes per unit, all zero from the start, so terminators and the unused tail need no
    // writing of their own.
    std::vector<std::uint8_t> area(2 * kAreaUnits, 0);
    // The next free position, counted in units and not in bytes, as the shape codes are.
    std::size_t area_used = 0;
    std::u16string units;
    // The record counts its dashes in one byte: a longer pattern keeps its first 255 dashes, as
    // a record that holds them all cannot be written.
    constexpr std::size_t kMaxDashes = 255;
    // Set at the 256th dash and never cleared. From then on the other groups are skipped as well,
    // since they would otherwise overwrite the last dash that was kept.
    bool full = false;
    for (std::size_t i = 0; i < in.tags.size(); ++i) {
        const Tag& t = in.tags[i];
        if (t.code == 49 && dashes.size() == kMaxDashes) full = true;
        if (full) {
            // The pattern length is the sum of the absolute dash lengths, gaps being negative.
            // With 300 dashes of length 1 and a total of 300, the 45 dropped ones bring it to 255.
            // A length that is not finite is left out, as it would spoil the whole sum.
            if (t.code == 49 && std::isfinite(t.f64())) pattern_length -= std::fabs(t.f64());
            continue;
        }
        if (t.code == 49) {
            // Every slot of the new dash gets a value, so a dash with no further groups is
            // complete: no shape, scale 1, no offset or rotation.
            auto d = in.add(dashes);
            d[length].v = t.f64();
            d[flags].v = std::int64_t{0};
            d[code].v = std::int64_t{0};
            d[xo].v = 0.0;
            d[yo].v = 0.0;
            d[scale].v = 1.0;
            d[rotation].v = 0.0;
            // A shape file entry is added along with every dash, null until a 340 arrives. The two
            // lists must stay equally long, because "num_dashes" sizes both in the DWG record.
            in.add(shapes)[0].v = HandleRef{5, 0};
            continue;
        }
        // Groups ahead of the first 49 belong to no dash. The test also keeps the size() - 1 below
        // from wrapping round on an empty list.
        if (dashes.size() == 0) continue;
        auto d = dashes[dashes.size() - 1];
        switch (t.code) {
            case 74: d[flags].v = t.i64(); break;
            case 75: d[code].v = t.i64(); break;
            case 340: shapes[shapes.size() - 1][0].v = HandleRef{5, DxfIn::hex(&t)}; break;
            case 46: d[scale].v = t.f64(); break;
            case 50: d[rotation].v = t.f64(); break;
            case 44: d[xo].v = t.f64(); break;
            case 45: d[yo].v = t.f64(); break;
            case 9: {
                // A text that does not fit whole keeps what fits; none fitting leaves a plain dash,
                // not one that shows another dash's text.
                if (area_used >= kAreaUnits) {
                    // Clears the text bit and keeps the others, so flags of 3 become 1. This works
                    // on the value set by the dash's 74, which `ltype_dxf` writes ahead of the 9.
                    d[flags].v = d[flags].integer() & ~std::int64_t{2};
                    break;
                }
                units.clear();
                utf8_to_utf16(t.str(), units);
                // One unit is held back for the terminator. With 250 units used, a text of 10
                // units gets min(10, 5) = 5, and the area is then full. The check above keeps this
                // subtraction from going below zero.
                std::size_t n = std::min(units.size(), kAreaUnits - 1 - area_used);
                // A cut right after the first half of a surrogate pair would leave half a
                // character, so that half is dropped as well.
                if (n < units.size() && n > 0 && units[n - 1] >= 0xD800 && units[n - 1] <= 0xDBFF) --n;
                // Taken before the copy moves `area_used` on. Texts of 3 and 2 units in an empty
                // area start at 0 and 4, as the first one is followed by its zero unit.
                d[code].v = static_cast<std::int64_t>(area_used);
                for (std::size_t k = 0; k < n; ++k, ++area_used) {
                    // Low byte first, the order in which `ltype_dxf` and the DWG writer read the
                    // units.
                    area[2 * area_used] = static_cast<std::uint8_t>(units[k] & 0xFF);
                    area[2 * area_used + 1] = static_cast<std::uint8_t>(units[k] >> 8);
                }
                ++area_used;  // the terminating zero unit
                break;
            }
            default: break;
        }
    }
    // The total in group 40 is the file's own claim and may be smaller than the dashes taken off
    // it, so the result is held at 0 or above.
    in.set("pattern_length", std::max(pattern_length, 0.0));
    // Counted from the list and not taken from group 73, so the count always matches the dashes
    // that were really stored.
    in.set("num_dashes", static_cast<std::int64_t>(dashes.size()));
    in.field("text_area").v = std::move(area);
}

void block_record_in(DxfIn& in) {
    entry_in(in);
    in.set_handle("layout", in.hex(340), 5);
    in.set("insert_units", in.integer(70));
    in.set("explodable", in.integer(280, 1));
    in.set("scaling", in.integer(281));
    // The preview is split over several 310 groups of hex digits; their bytes are joined in file
    // order.
    std::string preview;
    for (const Tag& t : in.tags)
        if (t.code == 310) preview += brivok_dxf::hex_bytes(t.str());
    in.field("preview").v = std::vector<std::uint8_t>(preview.begin(), preview.end());
    // The DWG program uses this count to know how many preview bytes to handle, so it must equal
    // the length of the field above.
    in.set("preview_size", static_cast<std::int64_t>(preview.size()));
    in.set("flag64", std::int64_t{1});
}

// The reverse of `view_mode`. A 71 of 17 sets the first bit and leaves the fourth at 0; a 71 of 0
// sets the fourth, because 16 is stored inverted. Bit 8 is left to `vport_in`, as a view has no
// field for it.
void view_mode_in(DxfIn& in, std::int64_t m) {
    in.set("view_mode1", m & 1);
    in.set("view_mode2", (m >> 1) & 1);
    in.set("view_mode3", (m >> 2) & 1);
    in.set("view_mode4", std::int64_t{(m & 16) == 0});
}

void vport_in(DxfIn& in) {
    entry_in(in);
    in.set("lower_left", in.point(10));
    // Together with a lower left corner at the origin, this default makes the viewport fill the
    // whole screen.
    in.set("upper_right", in.point(11, {1, 1, 0}));
    in.set("center", in.point(12));
    in.set("snap_base", in.point(13));
    in.set("snap_spacing", in.point(14));
    in.set("grid_spacing", in.point(15));
    // A zero vector is no viewing direction, so a missing group looks straight down the Z axis.
    in.set("direction", in.point(16, {0, 0, 1}));
    in.set("target", in.point(17));
    double h = in.real(40, 1.0);
    in.set("height", h);
    // Turns the ratio back into a width: height 20 and ratio 1.5 give 30. The same `h` is used for
    // both fields, so a missing height of 1 also scales the width.
    in.set("width", h * in.real(41, 1.0));
    in.set("lens_length", in.real(42, 50));
    in.set("front_clip", in.real(43));
    in.set("back_clip", in.real(44));
    in.set("snap_rotation", deg_to_rad(in.real(50)));
    in.set("twist", deg_to_rad(in.real(51)));
    std::int64_t m = in.integer(71);
    view_mode_in(in, m);
    in.set("ucs_follow", std::int64_t{(m & 8) != 0});
    in.set("circle_zoom", in.integer(72, 1000));
    in.set("fast_zoom", in.integer(73, 1));
    in.set("ucs_icon", in.integer(74, 3));
    in.set("snap_on", in.integer(75));
    in.set("grid_on", in.integer(76));
    in.set("snap_style", in.integer(77));
    in.set("snap_isopair", in.integer(78));
    in.set("render_mode", in.integer(281));
    in.set("ucs_per_viewport", in.integer(65, 1));
    ucs_groups_in(in);
    in.set("grid_flags", in.integer(60, 3));
    in.set("grid_major", in.integer(61, 5));
    in.set_handle("background", in.hex(332), 5);
    in.set_handle("visual_style", in.hex(348), 5);
    lighting_in(in);
    in.set("unknown", std::int64_t{0});
}

void view_in(DxfIn& in) {
    entry_in(in);
    // Bit 1 of group 70 has this meaning for views only; a layer uses the same bit for a flag of
    // its own.
    in.set("paper_space", std::int64_t{(in.integer(70) & 1) != 0});
    in.set("height", in.real(40));
    in.set("center", in.point(10));
    in.set("width", in.real(41));
    in.set("direction", in.point(11, {0, 0, 1}));
    in.set("target", in.point(12));
    in.set("lens_length", in.real(42, 50));
    in.set("front_clip", in.real(43));
    in.set("back_clip", in.real(44));
    in.set("twist", deg_to_rad(in.real(50)));
    view_mode_in(in, in.integer(71));
    in.set("render_mode", in.integer(281));
    bool ucs = in.integer(72) != 0;
    in.set("has_ucs", std::int64_t{ucs});
    in.set("camera_plottable", in.integer(73));
    in.set_handle("background", in.hex(332), 5);
    in.set_handle("visual_style", in.hex(348), 5);
    in.set_handle("sun", in.hex(361), 5);
    in.set_handle("live_section", in.hex(334), 5);
    // Called whether or not the view has a UCS. The DWG program tests "has_ucs" before it stores
    // any of these fields.
    ucs_groups_in(in);
}

void ucs_in(DxfIn& in) {
    entry_in(in);
    in.set("origin", in.point(10));
    // Missing axes default to the world X and Y directions, since zero vectors would not span a
    // plane.
    in.set("x_dir", in.point(11, {1, 0, 0}));
    in.set("y_dir", in.point(12, {0, 1, 0}));
    in.set("elevation", in.real(146));
    in.set("ortho_view_type", in.integer(79));
    in.set("ortho_type", std::int64_t{0});
    in.set_handle("base_ucs", in.hex(346), 5);
    in.set_handle("named_ucs", 0, 5);
}

void appid_in(DxfIn& in) {
    entry_in(in);
    in.set("unknown", std::int64_t{0});
}

// Defaults of the dimension variables a DXF dimension style leaves out.
struct DimDefault {
    const char* field;
    // Held as a double for all kinds of field and cast when the field is an integer, so 46 for
    // DIMDSEP ends up as the character code of a full stop. The 45 of DIMJOGANG is in degrees,
    // because a default goes through the same conversion as group 50. Variables not listed default
    // to 0.
    double value;
};
constexpr DimDefault dim_defaults[] = {
    {"DIMSCALE", 1}, {"DIMASZ", 0.18}, {"DIMEXO", 0.0625}, {"DIMDLI", 0.38}, {"DIMEXE", 0.18},
    {"DIMTXT", 0.18}, {"DIMCEN", 0.09}, {"DIMALTF", 25.4}, {"DIMLFAC", 1}, {"DIMTFAC", 1},
    {"DIMGAP", 0.09}, {"DIMFXL", 1}, {"DIMJOGANG", 45}, {"DIMTIH", 1}, {"DIMTOH", 1}, {"DIMALTD", 2},
    {"DIMDEC", 4}, {"DIMTDEC", 4}, {"DIMALTU", 2}, {"DIMALTTD", 2}, {"DIMLUNIT", 2}, {"DIMDSEP", 46},
    {"DIMATFIT", 3}, {"DIMTOLJ", 1}, {"DIMLWD", -2}, {"DIMLWE", -2}, {"DIMAUNIT", 0}, {"DIMFRAC", 0},
};

// The value groups of the record's BRIVOK DIMVARS list by the variable's group code: the
// variables a DXF keeps there rather than as groups of the record.
std::vector<std::pair<int, const Tag*>> dimstyle_dimvars_list(std::span<const Tag> xdata) {
    // The expected run is 1001 with the application name, 1000 "DIMVARS", 1002 "{", then pairs of
    // a 1070 code and its value, and a closing 1002. A 1070 of 49 followed by a value of 2.5
    // yields the pair (49, tag of 2.5).
    std::vector<std::pair<int, const Tag*>> out;
    bool ours = false;
    for (std::size_t i = 0; i < xdata.size(); ++i) {
        const Tag& t = xdata[i];
        // Reset at every application name, so a DIMVARS string in another application's data is
        // not taken for this list.
        if (t.code == 1001) ours = t.text() == "BRIVOK";
        if (!ours || t.code != 1000 || t.text() != "DIMVARS") continue;
        if (i + 1 >= xdata.size() || xdata[i + 1].code != 1002 || xdata[i + 1].text() != "{") continue;
        // Moves a pair at a time and requires the value tag to exist, so a code cut off at the end
        // of the data is ignored. The closing brace is no 1070 and ends the loop.
        for (std::size_t j = i + 2; j + 1 < xdata.size(); j += 2) {
            if (xdata[j].code != 1070) break;
            // Stores pointers into the caller's tags, so the result must not outlive them.
            out.emplace_back(static_cast<int>(xdata[j].i64()), &xdata[j + 1]);
        }
        break;
    }
    return out;
}

// Runs over `dim_groups` and gives every listed field a value: from the DIMVARS list first, then
// from the record's own group, then from the default.
void dimstyle_in(DxfIn& in) {
    entry_in(in);
    const Schema* s = in.rec().schema;
    const auto listed = dimstyle_dimvars_list(in.xdata);
    for (const DimGroup& g : dim_groups) {
        const Tag* t = in.find(g.code);
        // A value of the list wins over the group; its angle is in radians already.
        const auto it = std::find_if(listed.begin(), listed.end(), [&](const auto& p) { return p.first == g.code; });
        if (it != listed.end()) {
            t = it->second;
            if (g.kind == 1) {
                // Leaves the loop body early, as the conversion from degrees below would otherwise
                // be applied to a value already in radians.
                in.set(g.field, t->f64());
                continue;
            }
        }
        double fallback = 0;
        for (const DimDefault& d : dim_defaults)
            if (std::string_view(d.field) == g.field) fallback = d.value;
        switch (g.kind) {
            case 1: in.set(g.field, deg_to_rad((t ? t->f64() : fallback))); break;
            case 2: in.set_handle(g.field, t ? DxfIn::hex(t) : 0, 5); break;
            // Built from the index alone, without a true colour. A missing group gives index 0.
            case 3: in.set(g.field, cmc_pack(static_cast<std::int16_t>(t ? t->i64() : 0), std::nullopt)); break;
            default: {
                // A kind of 0 does not tell how the field is stored, so its code is looked up in
                // the schema: text for TV, a real for BD, an integer otherwise. A missing DIMSCALE
                // thus gets the real 1.0, and a missing DIMTIH the integer 1.
                Code c = code_of(s->block, s->slot(g.field));
                if (c == Code::TV) in.set(g.field, t ? t->str() : std::string());
                else if (c == Code::BD) in.set(g.field, t ? t->f64() : fallback);
                else in.set(g.field, t ? t->i64() : static_cast<std::int64_t>(fallback));
                break;
            }
        }
    }
    // This field has no row in `dim_groups`, so the loop above does not reach it and it is set
    // here.
    in.set("DIMTFILLCLR", cmc_pack(0, std::nullopt));
    // The sub-unit factors have no DXF group: the value every real file holds, not 0.
    in.set("DIMMZF", 100.0);
    in.set("DIMALTMZF", 100.0);
    in.set("unknown", std::int64_t{0});
}

}  // namespace
}  // namespace symbol_table_programs

// Builds the schema of each control object and table entry. The order of the builder calls is the
// order in the DWG stream, and the release bounds say where a field exists. A custom() call on the
// DXF builder ties a record to its writer and parser above. Renaming a field means renaming it in
// those functions too.
void define_tables(Registry& r) {
    using namespace symbol_table_programs;
    struct Control {
        const char* name;
        std::uint16_t type;
    };
    // An entry's type is its control's type plus one: LAYER_CONTROL is 50 and LAYER 51,
    // DIMSTYLE_CONTROL 68 and DIMSTYLE 69.
    static constexpr Control controls[] = {
        {"BLOCK_CONTROL", 48}, {"LAYER_CONTROL", 50}, {"STYLE_CONTROL", 52}, {"LTYPE_CONTROL", 56},
        {"VIEW_CONTROL", 60},  {"UCS_CONTROL", 62},   {"VPORT_CONTROL", 64}, {"APPID_CONTROL", 66},
        {"DIMSTYLE_CONTROL", 68}, {"VP_ENT_HDR_CONTROL", 70}};
    for (const Control& c : controls) {
        Schema& s = r.define(c.name, c.type, false);
        Builder b(s.block);
        b.f(BL, "num_entries");
        // The dimension style control has a second count, stored directly behind the first, while
        // the handles it counts come last, after the entries.
        if (c.type == 68) b.f(RC, "num_unknown");
        b.repeat("num_entries", "entries", [](Builder& x) { x.f(H, "handle"); });
        // The handles of the two layout spaces stand outside "entries" and are not included in
        // "num_entries".
        if (c.type == 48) b.f(H, "model_space").f(H, "paper_space");
        // Real files name ByBlock first, then ByLayer.
        if (c.type == 56) b.f(H, "byblock").f(H, "bylayer");
        if (c.type == 68) b.repeat("num_unknown", "unknown", [](Builder& x) { x.f(H, "handle"); });
    }
    {
        Schema& s = r.define("BLOCK_RECORD", 49, false);
        Builder b(s.block);
        DxfBuilder(s).custom(block_record_dxf, block_record_in);
        b.f(TV, "name").f(B, "flag64").f(BS, "xref_index", R2000, R2004).f(B, "xdep");
        b.f(B, "anonymous").f(B, "has_attribs").f(B, "is_xref").f(B, "is_overlay").f(B, "loaded");
        // The count of owned objects is present only for a block that is neither an external
        // reference nor an overlay, and only from R2004. Both flags must therefore come earlier in
        // the program.
        b.when("is_xref", Zero, 0, [](Builder& x) {
            x.when("is_overlay", Zero, 0, [](Builder& y) { y.f(BL, "num_owned", R2004); });
        });
        b.f(P3BD, "base").f(TV, "xref_path");
        b.custom([](Streams& st, Value* f, std::uint8_t at) {
            // A run of non-zero bytes, one per insert, closed by a zero byte.
            std::int64_t n = 0;
            while (st.dat->ok() && st.dat->RC() != 0) ++n;
            // Only the length of the run is kept. It later sizes the "inserts" handles, so this
            // step must come before that repeat.
            f[at].v = n;
        }, [](WStreams& st, const Value* f, std::uint8_t at) {
            // The byte values are not preserved: a count of 3 is written as 1, 1, 1, 0.
            for (std::int64_t i = f[at].integer(); i > 0; --i) st.dat->RC(1);
            st.dat->RC(0);
        }, {"num_inserts"});
        b.f(TV, "description").f(BL, "preview_size").bytes("preview_size", "preview");
        b.f(BS, "insert_units", R2007).f(B, "explodable", R2007).f(RC, "scaling", R2007);
        b.f(H, "xref_block").f(H, "block_entity");
        // R2000 names the first and last entity of the block's contents; from R2004 the "owned"
        // list takes that place. The conditions are the same as for the count above.
        b.when("is_xref", Zero, 0, [](Builder& x) {
            x.when("is_overlay", Zero, 0, [](Builder& y) {
                y.f(H, "first_entity", R2000, R2000).f(H, "last_entity", R2000, R2000);
            });
        });
        b.repeat("num_owned", "owned", [](Builder& x) { x.f(H, "handle"); }, R2004);
        b.f(H, "endblk");
        b.repeat("num_inserts", "inserts", [](Builder& x) { x.f(H, "handle"); });
        b.f(H, "layout");
    }
    {
        Schema& s = r.define("LAYER", 51, false);
        Builder b(s.block);
        DxfBuilder(s).custom(layer_dxf, layer_in);
        b.f(TV, "name").f(B, "flag64").f(BS, "xref_index", R2000, R2004).f(B, "xdep").f(BS, "flags");
        // One step fills both fields, since the colour and its names are coded together in the
        // stream.
        b.custom(named_cmc_dec, named_cmc_enc, {"color", "color_names"});
        b.f(H, "xref_block").f(H, "plotstyle").f(H, "material", R2007).f(H, "ltype");
        b.f(H, "unknown", R2013);
    }
    {
        Schema& s = r.define("STYLE", 53, false);
        Builder b(s.block);
        b.f(TV, "name").f(B, "flag64").f(BS, "xref_index", R2000, R2004).f(B, "xdep");
        b.f(B, "shape_file").f(B, "vertical").f(BD, "fixed_height").f(BD, "width_factor");
        b.f(BD, "oblique").f(RC, "generation").f(BD, "last_height").f(TV, "font").f(TV, "bigfont");
        b.f(H, "xref_block");
        DxfBuilder(s).custom(style_dxf, style_in).g(40, "fixed_height").g(41, "width_factor")
            .deg(50, "oblique").g(71, "generation").g(42, "last_height").g(3, "font").g(4, "bigfont");

    }
    {
        Schema& s = r.define("LTYPE", 57, false);
        Builder b(s.block);
        DxfBuilder(s).custom(ltype_dxf, ltype_in);
        b.f(TV, "name").f(B, "flag64").f(BS, "xref_index", R2000, R2004).f(B, "xdep");
        b.f(TV, "description").f(BD, "pattern_length").f(RC, "alignment").f(RC, "num_dashes");
        b.repeat("num_dashes", "dashes", [](Builder& x) {
            x.f(BD, "length").f(BS, "shape_code").f(RD, "x_offset").f(RD, "y_offset");
            x.f(BD, "scale").f(BD, "rotation").f(BS, "shape_flags");
        });
        // Must run after the repeat above has defined the dash fields, and must keep the order of
        // `DashSlot`, because `ltype_in` indexes the result with it.
        s.fixed = resolve_slots(s, {{"dashes", "length"}, {"dashes", "shape_flags"}, {"dashes", "shape_code"},
                                    {"dashes", "x_offset"}, {"dashes", "y_offset"}, {"dashes", "scale"},
                                    {"dashes", "rotation"}});
        b.custom([](Streams& st, Value* f, std::uint8_t at) {
            // The text area: 256 bytes up to R2004; from R2007 512 bytes, present only when a
            // dash draws text.
            std::size_t n = 256;
            // Whether the area is present is not stored in the record; it follows from the dashes,
            // which must already have been read. Index 6 is "shape_flags", the last field of a
            // dash, and bit 2 marks a text.
            if (st.unicode()) {
                n = 0;
                for (auto dash : st.field("dashes").items())
                    if (dash.size() > 6 && (dash[6].integer() & 2)) n = 512;
            }
            f[at].v = st.dat->bytes(n);
        }, [](WStreams& st, const Value* f, std::uint8_t at) {
            // The same rule as in the reader. The two must agree, or everything after the area
            // would be read from the wrong position.
            std::size_t n = 256;
            if (st.unicode()) {
                n = 0;
                for (auto dash : st.field("dashes").items())
                    if (dash.size() > 6 && (dash[6].integer() & 2)) n = 512;
            }
            // The area is held in the form of the release it came from: one byte per character
            // up to R2004, UTF-16 after; it is widened or narrowed to the release written.
            const auto& b = f[at].bytes();
            // The size is the only sign of the form: 512 bytes are UTF-16, 256 or fewer are single
            // bytes.
            bool wide = b.size() > 256;
            // A text writer of another kind gives null here, and `narrowed` then writes "?" for
            // anything outside ASCII.
            const auto* page = dynamic_cast<const CodepageText*>(st.text_out);
            for (std::size_t i = 0; i < n; ++i) {
                std::uint8_t v = 0;
                // Equal forms are copied and padded with zeros. Widening puts byte i / 2 at each
                // even i and 0 at each odd one, so a character at offset 3 lands in bytes 6 and 7.
                // Narrowing makes one byte from each pair. Offsets in units are unchanged either
                // way, so the shape codes need no correction.
                if (st.unicode() == wide) v = i < b.size() ? b[i] : 0;
                else if (st.unicode()) v = i % 2 == 0 && i / 2 < b.size() ? b[i / 2] : 0;
                else if (2 * i + 1 < b.size()) v = narrowed(b[2 * i] | (b[2 * i + 1] << 8), page);
                st.dat->RC(v);
            }
        }, {"text_area"});
        b.f(H, "xref_block");
        // One handle per dash, plain dashes included, so the list can be indexed with the dash
        // number.
        b.repeat("num_dashes", "shape_files", [](Builder& x) { x.f(H, "handle"); });
    }
    {
        Schema& s = r.define("VIEW", 61, false);
        Builder b(s.block);
        DxfBuilder(s).custom(view_dxf, view_in);
        b.f(TV, "name").f(B, "flag64").f(BS, "xref_index", R2000, R2004).f(B, "xdep");
        b.f(BD, "height").f(BD, "width").f(P2RD, "center").f(P3BD, "target").f(P3BD, "direction");
        b.f(BD, "twist");
        view_settings(b);
        b.f(B, "paper_space").f(B, "has_ucs");
        // Without its own UCS, a view has neither these fields nor the two handles below;
        // "has_ucs" has to come first in the program.
        b.when("has_ucs", NonZero, 0, [](Builder& x) {
            x.f(P3BD, "ucs_origin").f(P3BD, "ucs_x").f(P3BD, "ucs_y").f(BD, "ucs_elevation");
            x.f(BS, "ucs_ortho_type");
        });
        b.f(B, "camera_plottable", R2007);
        b.f(H, "xref_block");
        b.f(H, "background", R2007).f(H, "visual_style", R2007).f(H, "sun", R2007);
        // Here "base_ucs" precedes "named_ucs"; in VPORT the two stand the other way round.
        b.when("has_ucs", NonZero, 0, [](Builder& x) { x.f(H, "base_ucs").f(H, "named_ucs"); });
        b.f(H, "live_section", R2007);
    }
    {
        Schema& s = r.define("UCS", 63, false);
        Builder b(s.block);
        DxfBuilder(s).custom(ucs_dxf, ucs_in);
        b.f(TV, "name").f(B, "flag64").f(BS, "xref_index", R2000, R2004).f(B, "xdep");
        b.f(P3BD, "origin").f(P3BD, "x_dir").f(P3BD, "y_dir").f(BD, "elevation");
        b.f(BS, "ortho_view_type").f(BS, "ortho_type");
        b.f(H, "xref_block").f(H, "base_ucs").f(H, "named_ucs");
    }
    {
        Schema& s = r.define("VPORT", 65, false);
        Builder b(s.block);
        DxfBuilder(s).custom(vport_dxf, vport_in);
        b.f(TV, "name").f(B, "flag64").f(BS, "xref_index", R2000, R2004).f(B, "xdep");
        b.f(BD, "height").f(BD, "width").f(P2RD, "center").f(P3BD, "target").f(P3BD, "direction");
        b.f(BD, "twist");
        view_settings(b);
        b.f(P2RD, "lower_left").f(P2RD, "upper_right").f(B, "ucs_follow").f(BS, "circle_zoom");
        // "ucs_icon" is a two-bit field, so it holds 0 to 3; the parser's default of 3 is the
        // largest value it can take.
        b.f(B, "fast_zoom").f(BB, "ucs_icon").f(B, "grid_on").f(P2RD, "grid_spacing");
        b.f(B, "snap_on").f(B, "snap_style").f(BS, "snap_isopair").f(BD, "snap_rotation");
        b.f(P2RD, "snap_base").f(P2RD, "snap_spacing").f(B, "unknown").f(B, "ucs_per_viewport");
        b.f(P3BD, "ucs_origin").f(P3BD, "ucs_x").f(P3BD, "ucs_y").f(BD, "ucs_elevation");
        b.f(BS, "ucs_ortho_type").f(BS, "grid_flags", R2007).f(BS, "grid_major", R2007);
        b.f(H, "xref_block");
        b.f(H, "background", R2007).f(H, "visual_style", R2007).f(H, "sun", R2007);
        b.f(H, "named_ucs").f(H, "base_ucs");
    }
    {
        Schema& s = r.define("APPID", 67, false);
        Builder b(s.block);
        DxfBuilder(s).custom(appid_dxf, appid_in);
        b.f(TV, "name").f(B, "flag64").f(BS, "xref_index", R2000, R2004).f(B, "xdep").f(RC, "unknown");
        b.f(H, "xref_block");
    }
    {
        Schema& s = r.define("DIMSTYLE", 69, false);
        Builder b(s.block);
        DxfBuilder(s).custom(dimstyle_dxf, dimstyle_in);
        b.f(TV, "name").f(B, "flag64").f(BS, "xref_index", R2000, R2004).f(B, "xdep");
        b.f(TV, "DIMPOST").f(TV, "DIMAPOST");
        for (const char* n : {"DIMSCALE", "DIMASZ", "DIMEXO", "DIMDLI", "DIMEXE", "DIMRND", "DIMDLE",
                              "DIMTP", "DIMTM"})
            b.f(BD, n);
        // The release bounds here go with the AC1021 rows of `dim_groups`, as R2007 is AC1021.
        // Changing one side alone would leave the DXF groups out of step with the stored fields.
        b.f(BD, "DIMFXL", R2007).f(BD, "DIMJOGANG", R2007).f(BS, "DIMTFILL", R2007);
        b.f(CMC, "DIMTFILLCLR", R2007);
        for (const char* n : {"DIMTOL", "DIMLIM", "DIMTIH", "DIMTOH", "DIMSE1", "DIMSE2"}) b.f(B, n);
        b.f(BS, "DIMTAD").f(BS, "DIMZIN").f(BS, "DIMAZIN").f(BS, "DIMARCSYM", R2007);
        for (const char* n : {"DIMTXT", "DIMCEN", "DIMTSZ", "DIMALTF", "DIMLFAC", "DIMTVP", "DIMTFAC",
                              "DIMGAP", "DIMALTRND"})
            b.f(BD, n);
        b.f(B, "DIMALT").f(BS, "DIMALTD").f(B, "DIMTOFL").f(B, "DIMSAH").f(B, "DIMTIX");
        b.f(B, "DIMSOXD").f(CMC, "DIMCLRD").f(CMC, "DIMCLRE").f(CMC, "DIMCLRT");
        for (const char* n : {"DIMADEC", "DIMDEC", "DIMTDEC", "DIMALTU", "DIMALTTD", "DIMAUNIT",
                              "DIMFRAC", "DIMLUNIT", "DIMDSEP", "DIMTMOVE", "DIMJUST"})
            b.f(BS, n);
        b.f(B, "DIMSD1").f(B, "DIMSD2").f(BS, "DIMTOLJ").f(BS, "DIMTZIN").f(BS, "DIMALTZ");
        b.f(BS, "DIMALTTZ").f(B, "DIMUPT").f(BS, "DIMATFIT").f(B, "DIMFXLON", R2007);
        // Fields from R2010 on, which is AC1024, the release given for DIMTXTDIRECTION in
        // `dim_groups`.
        b.f(B, "DIMTXTDIRECTION", R2010).f(BD, "DIMALTMZF", R2010).f(TV, "DIMALTMZS", R2010);
        b.f(BD, "DIMMZF", R2010).f(TV, "DIMMZS", R2010);
        b.f(BS, "DIMLWD").f(BS, "DIMLWE").f(B, "unknown");
        b.f(H, "xref_block");
        for (const char* n : {"DIMTXSTY", "DIMLDRBLK", "DIMBLK", "DIMBLK1", "DIMBLK2"}) b.f(H, n);
        b.f(H, "DIMLTYPE", R2007).f(H, "DIMLTEX1", R2007).f(H, "DIMLTEX2", R2007);
    }
    {
        // No DXF writer or parser is attached to this entry here, nor to the control objects
        // above; what is defined is their DWG form.
        Schema& s = r.define("VP_ENT_HDR", 71, false);
        Builder b(s.block);
        b.f(TV, "name").f(B, "flag64").f(BS, "xref_index", R2000, R2004).f(B, "xdep").f(B, "on");
        b.f(H, "xref_block").f(H, "viewport").f(H, "next");
    }
}

}  // namespace brivok_dwg::internal
