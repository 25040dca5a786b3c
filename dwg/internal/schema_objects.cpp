// Field programs of the non-graphical objects.
#include <algorithm>
#include <bit>
#include <cstring>

#include "base/ascii.hpp"
#include "color/palette.hpp"
#include "dwg/internal/bits.hpp"
#include "dwg/internal/complete_defaults.hpp"
#include "dwg/internal/dxf_in.hpp"
#include "dwg/internal/text.hpp"
#include "dxf/tag_writer.hpp"
#include "dwg/internal/dxf_out.hpp"
#include "dwg/internal/objects.hpp"
#include "dwg/internal/registry.hpp"

namespace brivok_dwg::internal {

namespace ascii = brivok_base::ascii;

// The file's helpers, and the enumerators it spells bare, in a namespace of its own: compiled
// in one batch with its neighbours, they stay out of the other files' way.
namespace object_programs {
namespace {

using enum Code;
using enum Test;

// Shared by DICTIONARY and ACDBDICTIONARYWDFLT; the second appends its "default" handle after
// these fields, so what stands here has to stay a common prefix. The order inside an item matters
// as well: dictionary_dxf and dictionary_in address the name as item[0] and the handle as item[1]
// by position.
void dictionary(Builder& b) {
    b.f(BL, "num_items").f(BS, "cloning").f(RC, "hard_owner");
    b.repeat("num_items", "items", [](Builder& x) { x.f(TV, "name").f(H, "handle"); });
}

// The colours of a cell style keep "none" (a background without fill).
void cell_color(Streams& s, Value* f, std::uint8_t at) { f[at].v = read_cmc(s, true, true); }
// The counterpart of cell_color. The two trailing true arguments are the same pair the reader
// passes, so a change to one of the two functions has to be made in the other, or a colour would
// be written in a form the reader does not expect.
void cell_color_enc(WStreams& s, const Value* f, std::uint8_t at) {
    write_cmc(*s.dat, f[at].integer(), s.release, true, true);
}

}  // namespace
}  // namespace object_programs

// A table cell style (R2010+): formats of the cell, its content and its borders. `p` prefixes
// the names, so that the table's own style and the listed ones can share the record's fields.
void cell_style_data(Builder& b, std::string_view prefix) {
    using namespace object_programs;
    // A string of its own is needed because n joins it with a C string. n holds p by reference,
    // and the nested lambdas hold n by reference, so they have to run before this function
    // returns. With the prefix "table_", n("type") gives "table_type"; with an empty prefix it
    // gives plain "type".
    std::string p(prefix);
    auto n = [&p](const char* name) { return p + name; };
    b.f(BL, n("type")).f(BS, n("data_flags"));
    // With data flags of zero the record holds nothing more of the cell's format: the fields
    // inside this block are then not in the stream. Code that reads the fields has to test
    // data_flags first, as tablestyle_dxf_cells does before it picks between a stored value and a
    // default.
    b.when(n("data_flags"), NonZero, 0, [&](Builder& x) {
        x.f(BL, n("overrides")).f(BL, n("merge_flags"));
        x.custom(cell_color, cell_color_enc, {n("background")}).f(BL, n("layout"));
        x.f(BL, n("format_overrides")).f(BL, n("format_flags")).f(BL, n("value_type"));
        x.f(BL, n("unit_type")).f(TV, n("format")).f(BD, n("rotation")).f(BD, n("block_scale"));
        x.f(BL, n("alignment")).custom(cell_color, cell_color_enc, {n("content_color")}).f(H, n("text_style"));
        x.f(BD, n("text_height")).f(BS, n("margin_flags"));
        // Six margins or none. They come in the order vertical, horizontal, bottom, right,
        // horizontal spacing, vertical spacing, which is also the order of the `margins` table in
        // tablestyle_cell_styles_in.
        x.when(n("margin_flags"), NonZero, 0, [&](Builder& y) {
            y.f(BD, n("margin_vertical")).f(BD, n("margin_horizontal")).f(BD, n("margin_bottom"));
            y.f(BD, n("margin_right")).f(BD, n("margin_hspacing")).f(BD, n("margin_vspacing"));
        });
        x.f(BL, n("num_borders"));
        // The fields of a border carry no prefix, since they live in the block of the repeated
        // group and not among the fields around it. That is why they are looked up by their bare
        // names ("edges", "color") through an ItemSlots made for "borders".
        x.repeat(n("num_borders"), n("borders"), [](Builder& y) {
            y.f(BL, "edges");
            // A border whose edge mask is zero consists of the mask alone. Code that makes borders
            // must therefore set a nonzero mask for the line weight, colour and visibility to be
            // stored; border_defaults does so with one bit per border.
            y.when("edges", NonZero, 0, [](Builder& z) {
                z.f(BL, "overrides").f(BL, "type").custom(cell_color, cell_color_enc, {"color"});
                z.f(BL, "lineweight").f(H, "ltype");
                z.f(BL, "invisible").f(BD, "double_spacing");
            });
        });
    });
}

namespace object_programs {
namespace {

// A table style's cell style: its data, then its number, class and name.
void cell_style(Builder& b, std::string_view prefix) {
    cell_style_data(b, prefix);
    std::string p(prefix);
    // These three stand outside the data_flags condition of cell_style_data, so a cell style
    // without any format still has its number, class and name. tablestyle_dxf_cells relies on the
    // number to find the style of a row.
    b.f(BL, p + "id").f(BL, p + "class").f(TV, p + "name");
}

// Shared by PLOTSETTINGS and LAYOUT. A layout record starts with the whole of these fields and
// goes on with its own, so a field added at the end here also moves the start of the layout's
// part.
void plot_settings(Builder& b) {
    b.f(TV, "page_name").f(TV, "printer").f(BS, "plot_flags").f(BD, "margin_left");
    b.f(BD, "margin_bottom").f(BD, "margin_right").f(BD, "margin_top").f(BD, "paper_width");
    b.f(BD, "paper_height").f(TV, "paper_size").f(P2BD, "plot_origin").f(BS, "paper_units");
    b.f(BS, "plot_rotation").f(BS, "plot_type").f(P2BD, "window_min").f(P2BD, "window_max");
    // The plotted view is stored by name in R2000 and by handle (plot_view below) from R2004 on,
    // so a given release holds one of the two. The DXF side differs: plot_settings_dxf writes
    // group 6 for any release and adds the handle, group 333, from AC1018.
    b.f(TV, "plot_view_name", R2000, R2000);
    b.f(BD, "real_world_units").f(BD, "drawing_units").f(TV, "style_sheet").f(BS, "scale_type");
    b.f(BD, "scale_factor").f(P2BD, "image_origin");
    b.f(BS, "shade_plot_mode", R2004).f(BS, "shade_plot_res", R2004).f(BS, "shade_plot_dpi", R2004);
    b.f(H, "plot_view", R2004);
    b.f(H, "visual_style", R2007);
}

// Entries pointing at records that are not written are left out with their names.
void dictionary_dxf(DxfOut& w, const Record& r) {
    w.tag(100, "AcDbDictionary");
    bool hard = fv(r, "hard_owner").integer();
    // The ownership flag is written just when it is set, and dictionary_in starts from 0 to match.
    // The same flag picks the group of each entry's handle below: 360 for a hard owner, 350
    // otherwise.
    if (hard) w.tag(280, 1);
    w.tag(281, fv(r, "cloning").integer());
    for (auto item : fv(r, "items").items()) {
        std::uint64_t h = item[1].handle();
        if (!w.written(h)) continue;
        // The name has to come right before its handle: dictionary_in remembers the latest group 3
        // and gives it to the next 350 or 360. Both are written after the test on the handle, so a
        // skipped entry leaves no name behind that would attach itself to the next one.
        w.tag(3, item[0].text());
        w.hex(hard ? 360 : 350, h);
    }
    // Both dictionary types use this function, and the "default" field exists in the schema of
    // this one alone, hence the test on the record's name before the field is asked for.
    if (r.name == "ACDBDICTIONARYWDFLT") {
        w.tag(100, "AcDbDictionaryWithDefault");
        w.ref(340, fv(r, "default").handle());
    }
}

// XRECORD data: a group code, then a value whose form the code decides.
void xrecord_dxf(DxfOut& w, const Record& r) {
    // The data is one packed run of bytes: two for the group code, then a value whose size follows
    // from the code. There is no overall index, so a value that is cut short, or a code that has
    // no known size, ends the walk; the groups written up to there stay. For example the bytes 46
    // 00 05 00 are code 70 with the value 5.
    w.tag(100, "AcDbXrecord");
    w.tag(280, fv(r, "cloning").integer());
    const auto& data = fv(r, "data").bytes();
    const std::uint8_t* p = data.data();
    std::size_t n = data.size(), i = 0;
    // Texts have two forms. From AC1021 a text is a 16-bit count of UTF-16 units and then the
    // units; before that it is a 16-bit byte count, one byte of code page and then the bytes. The
    // length therefore counts different things in the two branches, and is doubled in the first.
    bool unicode = w.release() >= Release::AC1021;
    // The test is k <= n - i and not i + k <= n, so a large k cannot wrap around. It needs i <= n,
    // which holds because the loop condition or a call of `need` stands before each step that
    // moves i forward.
    auto need = [&](std::size_t k) { return k <= n - i; };
    while (i + 2 <= n) {
        // The code is read as a signed number, so the bytes FF FF give -1 and not 65535. A
        // negative code falls in none of the ranges below and ends the walk.
        int code = static_cast<std::int16_t>(le16(p + i));
        i += 2;
        auto in = [code](int a, int b) { return code >= a && code <= b; };
        // The ranges are tested in order and the first that matches decides the size of the value.
        // xrecord_in frames its values by the same ranges, so a range moved here has to move there
        // too, or a record read from DXF would be cut at the wrong bytes when it is written out
        // again.
        if (in(0, 9) || code == 100 || code == 102 || in(300, 309) || in(410, 419) || in(430, 439) ||
            in(470, 479) || code == 999 || in(1000, 1009)) {
            std::string s;
            if (unicode) {
                if (!need(2)) return;
                std::size_t len = le16(p + i);
                i += 2;
                if (!need(len * 2)) return;
                utf16_to_utf8(p + i, len, s);
                i += len * 2;
            } else {
                if (!need(3)) return;
                std::size_t len = le16(p + i);
                i += 3;  // length and code page
                if (!need(len)) return;
                // The code page byte in front of the text has been stepped over; the conversion
                // uses the code page of the drawing as a whole.
                s = codepage_to_utf8(std::string_view(reinterpret_cast<const char*>(p + i), len), w.doc().codepage);
                i += len;
            }
            drop_end_zeros(s);
            w.tag(code, s);
        } else if (in(10, 18) || in(1010, 1013) || in(110, 112) || in(210, 210)) {
            // A point is stored as three reals under a single group code, so the 24 bytes are
            // tested once and then copied out. memcpy is used because p + i need not be aligned
            // for a double.
            if (!need(24)) return;
            Point3 pt;
            std::memcpy(&pt.x, p + i, 8);
            std::memcpy(&pt.y, p + i + 8, 8);
            std::memcpy(&pt.z, p + i + 16, 8);
            i += 24;
            w.point(code, pt);
        } else if (in(19, 59) || in(113, 149) || in(211, 239) || in(460, 469) || in(1014, 1059)) {
            if (!need(8)) return;
            double d;
            std::memcpy(&d, p + i, 8);
            i += 8;
            w.real(code, d);
        } else if (in(60, 79) || in(170, 179) || in(270, 279) || in(370, 389) || in(400, 409) ||
                   in(1060, 1070)) {
            if (!need(2)) return;
            // Sign extension from 16 bits: the bytes FE FF come out as -2. The 32-bit groups below
            // are treated the same way, while the one-byte groups 280 to 299 are unsigned, so FF
            // there is 255.
            w.tag(code, std::int64_t{static_cast<std::int16_t>(le16(p + i))});
            i += 2;
        } else if (in(280, 299)) {
            if (!need(1)) return;
            w.tag(code, std::int64_t{p[i++]});
        } else if (in(90, 99) || in(420, 429) || in(440, 449) || code == 1071) {
            if (!need(4)) return;
            w.tag(code, std::int64_t{static_cast<std::int32_t>(le32(p + i))});
            i += 4;
        } else if (in(160, 169) || in(450, 459)) {
            if (!need(8)) return;
            w.tag(code, static_cast<std::int64_t>(le64(p + i)));
            i += 8;
        } else if (in(320, 369) || in(390, 399) || in(480, 481) || code == 105 || code == 5 || code == 1005) {
            if (!need(8)) return;
            std::uint64_t h = le64(p + i);
            i += 8;
            if (in(320, 369) || in(390, 399) || in(480, 481)) w.ref(code, h);
            else w.hex(code, h);
        } else if (in(310, 319) || code == 1004) {
            if (!need(1)) return;
            // A single byte gives the length, so one chunk holds at most 255 bytes; longer binary
            // data takes several groups. An empty chunk still gives its group, with an empty text,
            // so that the number of groups stays as stored.
            std::size_t len = p[i++];
            if (!need(len)) return;
            if (len == 0) w.tag(code, std::string_view());
            else w.binary(code, std::span(p + i, len), len);  // one group, as stored
            i += len;
        } else {
            return;  // a code this reader does not frame: the rest cannot be read
        }
    }
}

// Writes the plot part both for a PLOTSETTINGS record and, through layout_dxf, at the head of a
// LAYOUT. Several groups used here (1, 70, 76) return under AcDbLayout with other meanings, which
// is why the readers narrow the groups to one subclass before they look anything up.
void plot_settings_dxf(DxfOut& w, const Record& r) {
    w.tag(100, "AcDbPlotSettings");
    w.tag(1, fv(r, "page_name").text());
    w.tag(2, fv(r, "printer").text());
    w.tag(4, fv(r, "paper_size").text());
    w.tag(6, fv(r, "plot_view_name").text());
    w.real(40, fv(r, "margin_left").real());
    w.real(41, fv(r, "margin_bottom").real());
    w.real(42, fv(r, "margin_right").real());
    w.real(43, fv(r, "margin_top").real());
    w.real(44, fv(r, "paper_width").real());
    w.real(45, fv(r, "paper_height").real());
    // The origin, the two window corners and the image origin are not written as DXF points but as
    // separate reals for x and y. plot_settings_in puts the pairs together again with z = 0, so
    // the pairs 46/47, 48/49, 140/141 and 148/149 have to agree in both functions.
    w.real(46, fv(r, "plot_origin").point().x);
    w.real(47, fv(r, "plot_origin").point().y);
    w.real(48, fv(r, "window_min").point().x);
    w.real(49, fv(r, "window_min").point().y);
    w.real(140, fv(r, "window_max").point().x);
    w.real(141, fv(r, "window_max").point().y);
    w.real(142, fv(r, "real_world_units").real());
    w.real(143, fv(r, "drawing_units").real());
    w.tag(70, fv(r, "plot_flags").integer());
    w.tag(72, fv(r, "paper_units").integer());
    w.tag(73, fv(r, "plot_rotation").integer());
    w.tag(74, fv(r, "plot_type").integer());
    w.tag(7, fv(r, "style_sheet").text());
    w.tag(75, fv(r, "scale_type").integer());
    w.real(147, fv(r, "scale_factor").real());
    w.real(148, fv(r, "image_origin").point().x);
    w.real(149, fv(r, "image_origin").point().y);
    // AC1018 is R2004, the release from which plot_settings puts the shade plot fields and the
    // view handle into the record. An older drawing does not get these groups.
    if (w.release() >= Release::AC1018) {
        w.tag(76, fv(r, "shade_plot_mode").integer());
        w.tag(77, fv(r, "shade_plot_res").integer());
        w.tag(78, fv(r, "shade_plot_dpi").integer());
        w.ref(333, fv(r, "plot_view").handle());
    }
}

void layout_dxf(DxfOut& w, const Record& r) {
    // The plot part goes first, under its own subclass marker. Group 1 is then the page name in
    // the first subclass and the layout's name in the second, and group 76 the shade plot mode and
    // then the orthographic view type; the marker in between is what keeps them apart.
    plot_settings_dxf(w, r);
    w.tag(100, "AcDbLayout");
    w.tag(1, fv(r, "name").text());
    w.tag(70, fv(r, "flags").integer());
    w.tag(71, fv(r, "tab_order").integer());
    w.point2(10, fv(r, "limmin").point());
    w.point2(11, fv(r, "limmax").point());
    w.point(12, fv(r, "insbase").point());
    w.point(14, fv(r, "extmin").point());
    w.point(15, fv(r, "extmax").point());
    w.real(146, fv(r, "elevation").real());
    w.point(13, fv(r, "ucs_origin").point());
    w.point(16, fv(r, "ucs_x").point());
    w.point(17, fv(r, "ucs_y").point());
    w.tag(76, fv(r, "ortho_view_type").integer());
    w.ref(330, fv(r, "block_record").handle());
    w.ref(331, fv(r, "last_viewport").handle());
    w.ref(345, fv(r, "named_ucs").handle());
    w.ref(346, fv(r, "base_ucs").handle());
}

// A multiline style's or a colour object's colour: its index, the nearest one for a true colour
// stored without one (as real files store it), then the true colour itself.
void mline_color_dxf(DxfOut& w, std::int64_t packed) {
    // An index of 0 is taken as "no index" just when a true colour is present; without one, 0 goes
    // out as it is. The nearest colour is found from the three bytes of the packed value: 0xFF8000
    // is split into 255, 128 and 0.
    std::int64_t aci = cmc_aci(packed);
    const auto rgb = cmc_rgb(packed);
    if (rgb && aci == 0)
        aci = brivok_color::nearest_aci({static_cast<std::uint8_t>(*rgb >> 16), static_cast<std::uint8_t>(*rgb >> 8),
                                         static_cast<std::uint8_t>(*rgb)});
    // The index goes before the true colour. mlinestyle_in depends on it: its group 62 replaces
    // the whole colour of an element, and its group 420 then adds the true colour while it keeps
    // the index, so the opposite order would lose the true colour.
    w.tag(62, aci);
    if (rgb) w.tag(420, static_cast<std::int64_t>(*rgb));
}

void mlinestyle_dxf(DxfOut& w, const Record& r) {
    w.tag(100, "AcDbMlineStyle");
    w.tag(2, fv(r, "name").text());
    w.tag(70, fv(r, "flags").integer());
    w.caret_text(3, fv(r, "description").text());
    mline_color_dxf(w, fv(r, "fill_color").integer());
    // The record holds the angles in radians and DXF has them in degrees; mlinestyle_in converts
    // back. A quarter turn, about 1.5708, is written as 90.
    w.real(51, rad_to_deg(fv(r, "start_angle").real()));
    w.real(52, rad_to_deg(fv(r, "end_angle").real()));
    const Items& lines = fv(r, "lines").items();
    w.tag(71, static_cast<std::int64_t>(lines.size()));
    // The items are addressed by position, in the order in which define_objects declares them: 0
    // is the offset, 1 the colour, 2 the linetype index and 3 the linetype handle. A field put in
    // between there shifts the numbers here.
    for (auto l : lines) {
        w.real(49, l[0].real());
        mline_color_dxf(w, l[1].integer());
        std::string_view lt;
        // AC1032 is R2018, where the element refers to its linetype by handle. Up to R2013 it
        // holds an index, of which 32767 stands for BYLAYER and 32766 for BYBLOCK. An empty name
        // becomes BYLAYER in the step below, so group 6 is not left empty.
        if (w.release() >= Release::AC1032) {
            lt = w.name_of(l[3].handle());
        } else {
            std::int64_t index = l[2].integer();
            lt = index == 32767 ? "BYLAYER" : index == 32766 ? "BYBLOCK" : "";
        }
        // DXF spells the two special linetypes in capitals here.
        if (lt.empty() || ascii::iequals(lt, "BYLAYER")) lt = "BYLAYER";
        else if (ascii::iequals(lt, "BYBLOCK")) lt = "BYBLOCK";
        w.tag(6, lt);
    }
}

// A colour book's colour: the true colour with the book's and the colour's names.
void dbcolor_dxf(DxfOut& w, const Record& r) {
    w.tag(100, "AcDbColor");
    mline_color_dxf(w, fv(r, "color").integer());
    if (const Text& names = fv(r, "color_names").text(); !names.empty()) w.tag(430, names.view());
}

void group_dxf(DxfOut& w, const Record& r) {
    w.tag(100, "AcDbGroup");
    w.caret_text(300, fv(r, "description").text());
    w.tag(70, fv(r, "unnamed").integer());
    w.tag(71, fv(r, "selectable").integer());
    // No count is written for the entities. group_in collects the groups 340 and sets num_handles
    // from what it found.
    for (auto e : fv(r, "entities").items()) w.ref(340, e[0].handle());
}

// A colour as DXF writes it in one 32-bit group: a method byte, then an index or RGB.
std::int64_t color_word(std::int64_t packed) {
    // The top byte tells the kind: C2 for a true colour, C0 for by layer (index 256), C1 for by
    // block (index 0) and C3 for a plain index in the low byte. The true colour is tested first,
    // so it wins over the index packed beside it. color_from_word takes the word apart again.
    std::int16_t aci = cmc_aci(packed);
    std::uint32_t word;
    if (auto rgb = cmc_rgb(packed)) word = 0xC2000000u | *rgb;
    else if (aci == 256) word = 0xC0000000u;
    else if (aci == 0) word = 0xC1000000u;
    else word = 0xC3000000u | static_cast<std::uint32_t>(aci & 0xFF);
    // The top bit of the word is set in each of the four cases, so as a signed 32-bit number it is
    // negative. Index 1 gives 0xC3000001, which is written as -1023410175. Without the step
    // through int32 it would be the positive 3271557121.
    return static_cast<std::int32_t>(word);
}

// Fields are fetched by name, so the order here is that of the DXF groups and may differ from the
// order in the DWG record; there, for one, "annotative" comes before "changed". The tests on the
// release follow those of the schema: AC1024 is R2010 and AC1027 is R2013.
void mleaderstyle_dxf(DxfOut& w, const Record& r) {
    w.tag(100, "AcDbMLeaderStyle");
    if (w.release() >= Release::AC1024) w.tag(179, fv(r, "version").integer());
    w.tag(170, fv(r, "content_type").integer());
    w.tag(171, fv(r, "draw_mleader_order").integer());
    w.tag(172, fv(r, "draw_leader_order").integer());
    w.tag(90, fv(r, "max_points").integer());
    w.real(40, fv(r, "first_angle").real());
    w.real(41, fv(r, "second_angle").real());
    w.tag(173, fv(r, "leader_type").integer());
    w.tag(91, color_word(fv(r, "leader_color").integer()));
    w.ref(340, fv(r, "leader_ltype").handle());
    w.tag(92, fv(r, "leader_lineweight").integer());
    w.tag(290, fv(r, "landing").integer());
    w.real(42, fv(r, "landing_gap").real());
    w.tag(291, fv(r, "dogleg").integer());
    w.real(43, fv(r, "landing_distance").real());
    w.tag(3, fv(r, "description").text());
    w.ref(341, fv(r, "arrow_block").handle());
    w.real(44, fv(r, "arrow_size").real());
    w.tag(300, fv(r, "text_default").text());
    w.ref(342, fv(r, "text_style").handle());
    w.tag(174, fv(r, "left_attachment").integer());
    w.tag(178, fv(r, "right_attachment").integer());
    // Follows the condition in the schema, where this field is stored just when new_format is set.
    // Without that flag the record has no such value, and the group is left out in place of a
    // made-up number.
    if (fv(r, "new_format").integer()) w.tag(175, fv(r, "text_angle_type").integer());
    w.tag(176, fv(r, "text_alignment").integer());
    w.tag(93, color_word(fv(r, "text_color").integer()));
    w.real(45, fv(r, "text_height").real());
    w.tag(292, fv(r, "text_frame").integer());
    w.tag(297, fv(r, "text_align_left").integer());
    w.real(46, fv(r, "align_space").real());
    w.ref(343, fv(r, "block").handle());
    w.tag(94, color_word(fv(r, "block_color").integer()));
    // The three factors have no run of neighbouring codes: x is 47, y is 49 and z is 140.
    // mleaderstyle_in gathers them with 1 for any that is absent.
    Point3 sc = fv(r, "block_scale").point();
    w.real(47, sc.x);
    w.real(49, sc.y);
    w.real(140, sc.z);
    w.tag(293, fv(r, "block_scale_on").integer());
    w.real(141, fv(r, "block_rotation").real());
    w.tag(294, fv(r, "block_rotation_on").integer());
    w.tag(177, fv(r, "block_connection").integer());
    w.real(142, fv(r, "scale").real());
    w.tag(295, fv(r, "changed").integer());
    w.tag(296, fv(r, "annotative").integer());
    w.real(143, fv(r, "break_size").real());
    if (w.release() >= Release::AC1024) {
        w.tag(271, fv(r, "attachment_direction").integer());
        w.tag(272, fv(r, "bottom_attachment").integer());
        w.tag(273, fv(r, "top_attachment").integer());
    }
    if (w.release() >= Release::AC1027) w.tag(298, fv(r, "unknown").integer());
}

// The slots of a repeated group's items, by name.
struct ItemSlots {
    // Points into the schema's own steps and owns nothing, so an ItemSlots must not outlive the
    // schema. A null block, or a name the block does not have, gives SIZE_MAX. Callers compare the
    // slot with the item's size, so a field that does not exist is skipped on writing and reads as
    // an empty value, without a test by name.
    const Block* block = nullptr;
    std::size_t operator()(std::string_view n) const {
        int at = block ? block->slot_of(n) : -1;
        return at < 0 ? SIZE_MAX : static_cast<std::size_t>(at);
    }
};

// `at` is the group's slot; the sub-steps of an If fill the slots of the block around them.
ItemSlots item_slots(const Block& b, int at) {
    // Repeated groups are compared but not entered, since their blocks number their slots from
    // their own start and the same number would mean another field there. The blocks of an If
    // share the numbering around them, so the search goes down into those with the same `at`.
    for (const Step& st : b.steps) {
        if (st.code == Code::Repeat && st.slot == at) return {st.sub.get()};
        if (st.code == Code::If)
            if (ItemSlots in = item_slots(*st.sub, at); in.block) return in;
    }
    return {};
}

ItemSlots item_slots(const Block& b, std::string_view group) {
    // A group that the block does not know gives an ItemSlots with a null block. Callers that
    // cannot go on without the group test `block` and return.
    int at = b.slot_of(group);
    return at < 0 ? ItemSlots{} : item_slots(b, at);
}

// From R2010 the flag word holds the title and header switches (bits 1 and 2), which a style read
// from DXF keeps in fields of their own.
void tablestyle_flags(Streams& s, Value*, std::uint8_t) { s.field_mut("flags").v = std::int64_t{s.dat->BL()}; }
// The reader above stores the word whole in "flags" and leaves the two switch fields empty, so a
// record read from such a release gets its word back unchanged. When either switch field is set,
// both low bits are made anew from the fields: flags 11 with the title shown and the header
// suppressed gives 8 + 2 = 10.
void tablestyle_flags_enc(WStreams& s, const Value*, std::uint8_t) {
    std::int64_t flags = s.field("flags").integer();
    const Value& title = s.field("title_suppressed");
    const Value& header = s.field("header_suppressed");
    if (!std::holds_alternative<std::monostate>(title.v) || !std::holds_alternative<std::monostate>(header.v))
        flags = (flags & ~std::int64_t{3}) | (title.integer() ? 1 : 0) | (header.integer() ? 2 : 0);
    s.dat->BL(static_cast<std::uint32_t>(flags));
}

// DXF and DWG both give a table style's rows in the order data, title, header. The cell style
// ids, classes and names of the rows, in that order.
struct RowStyle {
    std::int64_t id, cls;
    std::string_view name;
};
// Used in both directions: tablestyle_dxf_cells searches a record's cell styles for these ids, and
// tablestyle_in stamps them on the ones it makes. The position in the table is the row number in
// DXF, so the data row, with id 3, comes first.
constexpr RowStyle row_styles[3] = {{3, 2, "_DATA"}, {1, 1, "_TITLE"}, {2, 1, "_HEADER"}};

// The table style from R2010: the rows come from the cell styles "_DATA", "_HEADER" and "_TITLE".
void tablestyle_dxf_cells(DxfOut& w, const Record& r) {
    std::int64_t merge = fv(r, "table_merge_flags").integer();
    // The flow direction has no field of its own in this form; it is one bit of the table's merge
    // flags. A value of 0x18000 gives group 70 = 1, and 0x8000 gives 0. tablestyle_in sets the
    // same bit from group 70.
    w.tag(70, std::int64_t{(merge & 0x10000) != 0});  // flow bottom to top
    // The flag word holds more than the DXF word shows (8 in newer files); the two suppression
    // bits are the ones known.
    w.tag(71, r.table_style ? r.table_style->flags & 3 : 0);
    // Without margin flags the record holds no margins, so 0.06 is written. It is the same number
    // that tablestyle_in takes when groups 40 and 41 are absent.
    bool margins = fv(r, "table_margin_flags").integer() != 0;
    w.real(40, margins ? fv(r, "table_margin_horizontal").real() : 0.06);
    w.real(41, margins ? fv(r, "table_margin_vertical").real() : 0.06);
    w.tag(280, std::int64_t{r.table_style && r.table_style->title_suppressed});
    w.tag(281, std::int64_t{r.table_style && r.table_style->header_suppressed});
    ItemSlots at = item_slots(r.schema->block, "styles");
    if (!at.block) return;
    ItemSlots border = item_slots(*at.block, "borders");
    const Items& styles = fv(r, "styles").items();
    // Hands out a reference, so the value for a slot outside the item has to outlive the call;
    // that is why `none` is static. Together with the SIZE_MAX of ItemSlots this turns an unknown
    // field, and an empty span, into an empty value.
    auto get = [](std::span<const Value> item, std::size_t i) -> const Value& {
        static const Value none;
        return i < item.size() ? item[i] : none;
    };
    for (const RowStyle& rs : row_styles) {
        std::span<const Value> st;
        // The rows are found by id and not by position, because the cell styles may stand in any
        // order and there may be more than three. The loop runs to the end, so of two styles with
        // the same id the later one is used. A row whose style is not found is left out as a
        // whole.
        for (auto item : styles)
            if (get(item, at("id")).integer() == rs.id) st = item;
        if (st.empty()) continue;
        // When the cell style holds no format, its height, alignment and value type are not in the
        // record; the row then gets 0.18, 1 and 512, the values cell_style_defaults uses for the
        // same fields.
        bool data = get(st, at("data_flags")).integer() != 0;
        std::string_view style = w.name_of(get(st, at("text_style")).handle());
        w.tag(7, style.empty() ? std::string_view("Standard") : style);
        w.real(140, data ? get(st, at("text_height")).real() : 0.18);
        w.tag(170, data ? get(st, at("alignment")).integer() : 1);
        w.tag(62, std::int64_t{cmc_aci(get(st, at("content_color")).integer())});
        // A background of no colour (or colour 0) is unfilled; DXF then gives the default 7.
        std::int16_t fill = cmc_aci(get(st, at("background")).integer());
        // A background of 5 gives group 63 = 5 and 283 = 1. No background gives 63 = 7 and 283 =
        // 0, and tablestyle_in turns a zero 283 back into "no colour" whatever 63 says.
        bool filled = fill != 0 && fill != cmc_none;
        w.tag(63, std::int64_t{filled ? fill : std::int16_t{7}});
        w.tag(283, std::int64_t{filled});
        w.tag(90, data ? get(st, at("value_type")).integer() : 512);
        w.tag(91, get(st, at("unit_type")).integer());
        w.tag(1, get(st, at("format")).text());
        const Items& borders = get(st, at("borders")).items();
        // Each row gets six borders, with codes counted up from 274, 284 and 64: border 2 is
        // written as 276, 286 and 66. The k-th stored border is taken for the k-th of DXF. One
        // that is absent, or has no edges, is written with line weight -2, visible and colour 0,
        // the defaults that tablestyle_in also takes.
        for (int k = 0; k < 6; ++k) {
            std::span<const Value> b;
            if (static_cast<std::size_t>(k) < borders.size()) b = borders[static_cast<std::size_t>(k)];
            bool known = !b.empty() && get(b, border("edges")).integer() != 0;
            w.tag(274 + k, known ? get(b, border("lineweight")).integer() : -2);
            // The sense is turned round: the record says whether a border is invisible, and DXF
            // whether it is visible.
            w.tag(284 + k, std::int64_t{!known || get(b, border("invisible")).integer() == 0});
            w.tag(64 + k, known ? std::int64_t{cmc_aci(get(b, border("color")).integer())} : 0);
        }
    }
}

void tablestyle_dxf(DxfOut& w, const Record& r) {
    w.tag(100, "AcDbTableStyle");
    // From AC1021 a group 280 opens the subclass, ahead of the description. The same code is used
    // further down for the title switch, and tablestyle_in tells the two apart by the group 3 that
    // follows the first.
    if (w.release() >= Release::AC1021) w.tag(280, 0);
    w.tag(3, fv(r, "description").text());
    // The form is chosen by what the record holds and not by the release written. tablestyle_in
    // fills both the rows and the cell styles, so a style that came from DXF also takes this way;
    // the code below is for records that hold rows alone.
    if (fv(r, "styles").items().size() > 0 || fv(r, "table_type").integer() != 0) {
        tablestyle_dxf_cells(w, r);
        return;
    }
    w.tag(70, fv(r, "flow_direction").integer());
    w.tag(71, r.table_style ? r.table_style->flags : fv(r, "flags").integer());
    w.real(40, fv(r, "horizontal_margin").real());
    w.real(41, fv(r, "vertical_margin").real());
    w.tag(280, r.table_style ? r.table_style->title_suppressed : fv(r, "title_suppressed").integer());
    w.tag(281, r.table_style ? r.table_style->header_suppressed : fv(r, "header_suppressed").integer());
    const Items& rows = fv(r, "rows").items();
    for (std::size_t i = 0; i < rows.size(); ++i) {
        // Positions in a row follow the order of the R2000 to R2007 program in define_objects:
        // text style 0, height 1, alignment 2, text colour 3, fill colour 4, fill 5, border count
        // 6, borders 7, and from R2007 data type 8, unit type 9, format 10.
        auto row = rows[i];
        std::string_view style = w.name_of(row[0].handle());
        w.tag(7, style.empty() ? std::string_view("Standard") : style);
        w.real(140, row[1].real());
        w.tag(170, row[2].integer());
        w.tag(62, std::int64_t{cmc_aci(row[3].integer())});
        w.tag(63, std::int64_t{cmc_aci(row[4].integer())});
        w.tag(283, row[5].integer());
        if (w.release() >= Release::AC1021) {
            w.tag(90, row[8].integer());
            w.tag(91, row[9].integer());
            w.tag(1, row[10].text());
        }
        const Items& borders = row[7].items();
        // The limit of six keeps the codes within 274 to 279, 284 to 289 and 64 to 69. A seventh
        // border would be written as group 280, which belongs to the title switch.
        for (std::size_t i = 0; i < borders.size() && i < 6; ++i) {
            int k = static_cast<int>(i);
            w.tag(274 + k, borders[i][0].integer());
            w.tag(284 + k, borders[i][1].integer());
            w.tag(64 + k, std::int64_t{cmc_aci(borders[i][2].integer())});
        }
    }
}

void sortents_dxf(DxfOut& w, const Record& r) {
    w.tag(100, "AcDbSortentsTable");
    w.ref(330, fv(r, "block").handle());
    for (auto e : fv(r, "entries").items()) {
        // An entry whose entity is not written is dropped together with its sort handle. The pair
        // has to go out side by side, entity (331) and then sort handle (5), because sortents_in
        // accepts it just in that form; in the item the two stand the other way round.
        if (!w.written(e[1].handle())) continue;
        w.hex(331, e[1].handle());
        w.hex(5, e[0].handle());
    }
}


// ---- DXF parsers ----------------------------------------------------------------------------

using brivok_dxf::Tag;
using TagSpan = std::span<const Tag>;

// The groups of subclass `marker`, up to the next subclass.
// Runs `fn` with the record's groups narrowed to one subclass.
template <class Fn>
void within(DxfIn& in, std::string_view marker, Fn fn) {
    // The groups are put back after the call so that a second subclass can be looked up
    // afterwards. layout_in needs that: it narrows to AcDbPlotSettings first and then to
    // AcDbLayout, which is not among the narrowed groups.
    TagSpan all = in.tags;
    in.tags = in.subclass(marker);
    fn();
    in.tags = all;
}

// Pairs each name with the handle that follows it. `pending` is set by a group 3 and cleared by
// the handle that uses it, so a handle without a name is ignored, and of two handles after one
// name just the first counts: 3 "A", 350 1F, 350 20 gives the single entry A with 1F. An empty
// name is still a name, which is why the key itself is not tested.
void dictionary_in(DxfIn& in) {
    TagSpan t = in.subclass("AcDbDictionary");
    std::int64_t hard = 0;
    Items& items = in.list("items");
    std::string key;
    bool pending = false;
    for (const Tag& g : t) {
        switch (g.code) {
            case 280: hard = g.i64(); break;
            case 3:
                key = g.str();
                pending = true;
                break;
            case 350:
            case 360:
                if (!pending) break;
                {
                    auto item = in.add(items);
                    item[0].v = key;
                    // The kind of reference follows the group of the entry itself, 3 for 360 and 2
                    // for 350. The hard_owner field is set from group 280 instead, independently
                    // of the entries.
                    item[1].v = HandleRef{static_cast<std::uint8_t>(g.code == 360 ? 3 : 2), DxfIn::hex(&g)};
                }
                pending = false;
                break;
            default: break;
        }
    }
    in.set("hard_owner", hard);
    in.set("cloning", DxfIn::find(281, t) ? DxfIn::find(281, t)->i64() : std::int64_t{1});
    // The stored count is taken from the list after all groups are read, since the DWG program
    // uses num_items for the length of the repeated items. The other parsers here set their counts
    // in the same way.
    in.set("num_items", static_cast<std::int64_t>(items.size()));
    if (in.rec().name == "ACDBDICTIONARYWDFLT")
        in.set_handle("default", DxfIn::hex(DxfIn::find(340, in.subclass("AcDbDictionaryWithDefault"))), 5);
}

// Appends the low `bytes` bytes, lowest first: 0x1234 with 2 gives 34 12. Higher bytes are cut
// off, so a negative number cast to unsigned keeps its two's complement form: -2 with 2 bytes
// gives FE FF, which xrecord_dxf reads as -2 again.
void put_le(std::vector<std::uint8_t>& b, std::uint64_t v, int bytes) {
    for (int k = 0; k < bytes; ++k) b.push_back(static_cast<std::uint8_t>(v >> (8 * k)));
}
// Copies the bits of the double into an integer, so that put_le sets the byte order and not the
// machine.
void put_real(std::vector<std::uint8_t>& b, double d) {
    std::uint64_t u;
    std::memcpy(&u, &d, 8);
    put_le(b, u, 8);
}

// XRECORD data in the R2007 form (texts as UTF-16), as the codec's DXF reader holds it.
void xrecord_in(DxfIn& in) {
    TagSpan t = in.subclass("AcDbXrecord");
    std::size_t i = 0;
    std::int64_t cloning = 1;
    // Just a group 280 at the very start is the cloning flag. One that comes later is data of the
    // record and is framed as a one-byte value, like the other codes from 280 to 299.
    if (!t.empty() && t[0].code == 280) cloning = t[i++].i64();
    std::vector<std::uint8_t> data;
    auto in_range = [](int c, int a, int b) { return c >= a && c <= b; };
    for (; i < t.size(); ++i) {
        const Tag& g = t[i];
        int code = g.code;
        // The code is stored in 16 bits and read back as a signed number. A code outside that
        // range would come back as a different one, so its group is dropped before anything is
        // appended.
        if (code < -32768 || code > 32767) continue;
        // Marks where this group starts. The code is appended before it is known whether its value
        // can be framed, and the last branch cuts the data back to this point; a code left without
        // its value would shift the reading of all that follows.
        std::size_t head = data.size();
        put16(data, static_cast<std::uint16_t>(code));
        if (in_range(code, 0, 9) || code == 100 || code == 102 || in_range(code, 300, 309) ||
            in_range(code, 410, 419) || in_range(code, 430, 439) || in_range(code, 470, 479) || code == 999 ||
            in_range(code, 1000, 1009)) {
            std::u16string u;
            const std::string text = g.str();
            std::string room;
            utf8_to_utf16(guarded_text(text, room), u);
            // The count in front of the text has 16 bits, so the text is cut to 0x7FFF units
            // before the count is written; count and units then agree.
            if (u.size() > 0x7FFF) u.resize(0x7FFF);
            put16(data, static_cast<std::uint16_t>(u.size()));
            for (char16_t c : u) put16(data, static_cast<std::uint16_t>(c));
        } else if (in_range(code, 10, 18) || in_range(code, 1010, 1013) || in_range(code, 110, 112) || code == 210) {
            double x = g.f64(), y = 0, z = 0;
            // DXF gives a point as three groups and the record as one code with three reals. The y
            // and z are taken just when they directly follow with the codes +10 and +20 (10, 20,
            // 30 or 210, 220, 230), and i moves past them; otherwise they would be framed again as
            // groups of their own. An absent one is 0.
            if (i + 1 < t.size() && t[i + 1].code == code + 10) y = t[++i].f64();
            if (i + 1 < t.size() && t[i + 1].code == code + 20) z = t[++i].f64();
            put_real(data, x);
            put_real(data, y);
            put_real(data, z);
        } else if (in_range(code, 19, 59) || in_range(code, 113, 149) || in_range(code, 211, 239) ||
                   in_range(code, 460, 469) || in_range(code, 1014, 1059)) {
            put_real(data, g.f64());
        } else if (in_range(code, 60, 79) || in_range(code, 170, 179) || in_range(code, 270, 279) ||
                   in_range(code, 370, 389) || in_range(code, 400, 409) || in_range(code, 1060, 1070)) {
            put_le(data, static_cast<std::uint64_t>(g.i64()), 2);
        } else if (in_range(code, 280, 299)) {
            data.push_back(static_cast<std::uint8_t>(g.i64()));
        } else if (in_range(code, 90, 99) || in_range(code, 420, 429) || in_range(code, 440, 449) || code == 1071) {
            put_le(data, static_cast<std::uint64_t>(g.i64()), 4);
        } else if (in_range(code, 160, 169) || in_range(code, 450, 459)) {
            put_le(data, static_cast<std::uint64_t>(g.i64()), 8);
        } else if (in_range(code, 320, 369) || in_range(code, 390, 399) || in_range(code, 480, 481) || code == 105 ||
                   code == 5 || code == 1005) {
            put_le(data, DxfIn::hex(&g), 8);
        } else if (in_range(code, 310, 319) || code == 1004) {
            std::string bytes = brivok_dxf::hex_bytes(g.str());
            // The length is stored in one byte, so a chunk is cut to 255 bytes.
            if (bytes.size() > 255) bytes.resize(255);
            data.push_back(static_cast<std::uint8_t>(bytes.size()));
            data.insert(data.end(), bytes.begin(), bytes.end());
        } else {
            data.resize(head);  // a code DWG cannot frame
        }
    }
    in.set("cloning", cloning);
    // The size has to be set before the buffer is moved away in the next step, after which
    // data.size() no longer tells it. The DWG program takes the length of "data" from this field.
    in.set("num_bytes", static_cast<std::int64_t>(data.size()));
    in.field("data").v = std::move(data);
}

// A reference opens with its group 1; a reference to an intersection (group 332) keeps its
// record out of this program (the reader keeps such a record whole).
// The fixed slots of DIMASSOC's reference items (Schema::fixed), which `dimassoc_in` fills.
enum RefSlot : std::uint8_t { kRefClass, kRefOsnap, kRefNumMains, kRefMains, kRefSubent, kRefGsMarker, kRefNumPaths,
                              kRefPaths, kRefDistance, kRefPoint, kRefHasLast };

void dimassoc_in(DxfIn& in) {
    TagSpan t = in.subclass("AcDbDimAssoc");
    std::size_t i = 0;
    // The groups ahead of the first group 1 belong to the dimension as a whole. The loop leaves i
    // on that group, so the second loop starts with the first reference.
    for (; i < t.size() && t[i].code != 1; ++i) {
        switch (t[i].code) {
            case 330: in.set_handle("dimension", DxfIn::hex(&t[i]), 4); break;
            case 90: in.set("flags", t[i].i64()); break;
            case 70: in.set("trans_space", t[i].i64()); break;
            case 71: in.set("rotated_type", t[i].i64()); break;
            default: break;
        }
    }
    Items& refs = in.list("refs");
    // The enumerators of RefSlot index this list, so their order has to be the order of the names
    // given to resolve_slots for DIMASSOC in define_objects. A name put into one of the two alone
    // would send values into the wrong fields.
    const std::vector<std::size_t>& at = in.rec().schema->fixed;
    const std::size_t cls = at[kRefClass], osnap = at[kRefOsnap], nmains = at[kRefNumMains], mains = at[kRefMains],
                      subent = at[kRefSubent], gs = at[kRefGsMarker], npaths = at[kRefNumPaths], paths = at[kRefPaths],
                      dist = at[kRefDistance], pt = at[kRefPoint], last = at[kRefHasLast];
    // Appends one value to a list whose items are one value wide, which is why the number of
    // values equals the count. A value that holds no list yet is made an empty one first.
    auto push = [](Value& list, Value v) {
        if (!std::holds_alternative<Items>(list.v)) list.v = Items(0, 1);
        Items& items = std::get<Items>(list.v);
        items.values.resize(items.count + 1);
        items.values[items.count++] = std::move(v);
    };
    std::span<Value> ref;
    for (; i < t.size(); ++i) {
        const Tag& g = t[i];
        if (g.code == 1) {
            // The span points into the storage of refs, which may move when an item is added, so
            // it is taken anew for each reference. The two inner lists are set to empty ones at
            // once, so that a reference without any 331 or 301 still has a list whose length can
            // be read at the end.
            ref = in.add(refs);
            ref[cls].v = g.str();
            ref[mains].v = Items(0, 1);
            ref[paths].v = Items(0, 1);
            continue;
        }
        if (ref.empty()) continue;
        Value v;
        switch (g.code) {
            case 72: ref[osnap].v = g.i64(); break;
            case 331: v.v = HandleRef{4, DxfIn::hex(&g)}; push(ref[mains], std::move(v)); break;
            case 73: ref[subent].v = g.i64(); break;
            case 91: ref[gs].v = g.i64(); break;
            case 301: v.v = g.str(); push(ref[paths], std::move(v)); break;
            case 40: ref[dist].v = finite(g.f64()); break;
            case 10: {
                Point3 p{g.f64(), 0, 0};
                if (i + 1 < t.size() && t[i + 1].code == 20) p.y = t[++i].f64();
                if (i + 1 < t.size() && t[i + 1].code == 30) p.z = t[++i].f64();
                ref[pt].v = p;
                break;
            }
            case 75: ref[last].v = g.i64(); break;
            default: break;
        }
    }
    for (std::size_t k = 0; k < refs.count; ++k) {
        auto r = refs[k];
        r[nmains].v = static_cast<std::int64_t>(r[mains].items().count);
        r[npaths].v = static_cast<std::int64_t>(r[paths].items().count);
    }
    // The references stand for the set bits of the flags, lowest first.
    std::int64_t flags = in.field("flags").integer();
    // The DWG record holds no count of references: dimassoc_count derives it from the four low
    // bits of the flags. When the two disagree, the flags are made to fit: one reference too many
    // with flags 1 and two references gives 3. With five references the flags become 15 and the
    // fifth is dropped, along with its values.
    if (std::popcount(static_cast<std::uint64_t>(flags & 15)) != static_cast<int>(refs.count)) {
        flags &= ~std::int64_t{15};
        for (std::size_t k = 0; k < refs.count && k < 4; ++k) flags |= std::int64_t{1} << k;
        in.set("flags", flags);
        refs.count = std::min<std::size_t>(refs.count, 4);
        refs.values.resize(refs.count * refs.width);
    }
    in.set("num_refs", static_cast<std::int64_t>(refs.count));
}

void group_in(DxfIn& in) {
    TagSpan t = in.subclass("AcDbGroup");
    in.tags = t;
    // The text goes through caret_decoded because group_dxf writes it with caret_text;
    // mlinestyle_in does the same for its description. The group counts as selectable when group
    // 71 is absent.
    in.set("description", caret_decoded(in.text(300)));
    in.set("unnamed", in.integer(70));
    in.set("selectable", in.integer(71, 1));
    Items& ents = in.list("entities");
    for (const Tag& g : t)
        if (g.code == 340) in.add(ents)[0].v = HandleRef{5, DxfIn::hex(&g)};
    in.set("num_handles", static_cast<std::int64_t>(ents.size()));
}

// ---- A drawing's list of fields: a set of object ids (checked on a real R2000 drawing and its
// DXF twin). After the count, a flag that the DXF record does not hold (0 in the drawing seen).

void fieldlist_dxf(DxfOut& w, const Record& r) {
    w.tag(100, "AcDbIdSet");
    // The handles are gathered before anything is written because the count, group 90, comes ahead
    // of them and has to leave out the fields that are not written.
    std::vector<std::uint64_t> fields;
    for (auto f : fv(r, "fields").items())
        if (w.written(f[0].handle())) fields.push_back(f[0].handle());
    w.tag(90, static_cast<std::int64_t>(fields.size()));
    for (std::uint64_t h : fields) w.hex(330, h);
    w.tag(100, "AcDbFieldList");
}

void fieldlist_in(DxfIn& in) {
    Items& fields = in.list("fields");
    for (const Tag& g : in.subclass("AcDbIdSet"))
        if (g.code == 330) in.add(fields)[0].v = HandleRef{4, DxfIn::hex(&g)};
    in.set("num_fields", static_cast<std::int64_t>(fields.size()));
    in.set("unknown", std::int64_t{0});
}

void sortents_in(DxfIn& in) {
    TagSpan t = in.subclass("AcDbSortentsTable");
    in.set_handle("block", DxfIn::hex(DxfIn::find(330, t)), 4);
    Items& entries = in.list("entries");
    // The condition i + 1 < size holds back the last group, which has no partner, and does not run
    // for an empty list. An entry needs a 331 with a 5 right behind it; any other group is stepped
    // over singly, so a 331 without its partner is dropped and the search goes on with the next
    // group.
    for (std::size_t i = 0; i + 1 < t.size(); ++i) {
        if (t[i].code != 331 || t[i + 1].code != 5) continue;
        auto e = in.add(entries);
        e[0].v = HandleRef{0, DxfIn::hex(&t[i + 1])};
        e[1].v = HandleRef{4, DxfIn::hex(&t[i])};
        ++i;
    }
    in.set("num_entries", static_cast<std::int64_t>(entries.size()));
}

void dbcolor_in(DxfIn& in) {
    std::optional<std::uint32_t> rgb;
    if (in.has(420)) rgb = static_cast<std::uint32_t>(in.integer(420)) & 0xFFFFFF;
    // An index outside 0 to 256, or none at all, becomes 7. The true colour is cut to its low 24
    // bits, so anything in the top byte of group 420 does not reach the packed colour.
    const std::int64_t aci = in.integer(62, 7);
    in.set("color", cmc_pack(static_cast<std::int16_t>(aci < 0 || aci > 256 ? 7 : aci), rgb));
    in.set("color_names", in.text(430));
}

void mlinestyle_in(DxfIn& in) {
    TagSpan t = in.subclass("AcDbMlineStyle");
    in.tags = t;
    in.set("name", in.text(2));
    in.set("flags", in.integer(70));
    in.set("description", caret_decoded(in.text(3)));
    // The fill's 62 and 420 come before the first element's 49.
    std::optional<std::uint32_t> fill_rgb;
    for (const Tag& g : t) {
        // Past the first group 49 the groups 420 belong to the elements, so the search for the
        // fill's true colour stops there.
        if (g.code == 49) break;
        if (g.code == 420) fill_rgb = static_cast<std::uint32_t>(g.i64()) & 0xFFFFFF;
    }
    in.set("fill_color", cmc_pack(static_cast<std::int16_t>(in.integer(62, 256)), fill_rgb));
    in.set("start_angle", deg_to_rad(in.real(51, 90)));
    in.set("end_angle", deg_to_rad(in.real(52, 90)));
    Items& lines = in.list("lines");
    int offset = in.item_slot("lines", "offset"), color = in.item_slot("lines", "color"),
        index = in.item_slot("lines", "ltype_index"), ltype = in.item_slot("lines", "ltype");
    for (const Tag& g : t) {
        if (g.code == 49) {
            // Each group 49 opens an element, and the groups up to the next 49 add to it. The
            // element starts with colour 256 and linetype index 32767, both "by layer", so that
            // one without groups 62 and 6 is complete. The slot tests leave out a field that the
            // schema does not have.
            auto l = in.add(lines);
            if (offset >= 0) l[static_cast<std::size_t>(offset)].v = g.f64();
            if (color >= 0) l[static_cast<std::size_t>(color)].v = cmc_pack(256, std::nullopt);
            if (index >= 0) l[static_cast<std::size_t>(index)].v = std::int64_t{32767};
            continue;
        }
        if (lines.empty()) continue;
        // Fetched anew for each group, since adding an element may move the storage that an
        // earlier span pointed to.
        auto l = lines[lines.size() - 1];
        if (g.code == 62 && color >= 0 && g.i64() >= 0 && g.i64() <= 256)
            l[static_cast<std::size_t>(color)].v = cmc_pack(static_cast<std::int16_t>(g.i64()), std::nullopt);
        // Keeps the index that a group 62 before it has set, and adds the true colour to it.
        // Without a group 62 the index is still the 256 of a new element.
        if (g.code == 420 && color >= 0) {
            const std::int64_t was = l[static_cast<std::size_t>(color)].integer();
            l[static_cast<std::size_t>(color)].v = cmc_pack(cmc_aci(was), static_cast<std::uint32_t>(g.i64()) & 0xFFFFFF);
        }
        if (g.code == 6) {
            std::string name = g.str();
            const std::string up = ascii::upper(name);
            // Sets both ways of naming a linetype, as the releases differ: the index for those up
            // to R2013, and the name, handed to set_item_name for the handle, for R2018. The
            // comparison ignores case because it works on the capitals of the name.
            if (index >= 0) l[static_cast<std::size_t>(index)].v = std::int64_t{up == "BYBLOCK" ? 32766 : up == "BYLAYER" ? 32767 : 0};
            if (ltype >= 0) in.set_item_name("lines", lines.size() - 1, ltype, Table::Ltype, name, 5);
        }
    }
    in.set("num_lines", static_cast<std::int64_t>(lines.size()));
}

// Reads the groups that plot_settings_dxf writes, for a PLOTSETTINGS record or for the first part
// of a LAYOUT. An absent group still sets its field. Where a zero would make no sense as a factor,
// the default is 1: for the real-world units, the drawing units and the scale.
void plot_settings_in(DxfIn& in) {
    within(in, "AcDbPlotSettings", [&in] {
        in.set("page_name", in.text(1));
        in.set("printer", in.text(2));
        in.set("paper_size", in.text(4));
        in.set("plot_view_name", in.text(6));
        in.set("margin_left", in.real(40));
        in.set("margin_bottom", in.real(41));
        in.set("margin_right", in.real(42));
        in.set("margin_top", in.real(43));
        in.set("paper_width", in.real(44));
        in.set("paper_height", in.real(45));
        in.set("plot_origin", Point3{in.real(46), in.real(47), 0});
        in.set("window_min", Point3{in.real(48), in.real(49), 0});
        in.set("window_max", Point3{in.real(140), in.real(141), 0});
        in.set("real_world_units", in.real(142, 1));
        in.set("drawing_units", in.real(143, 1));
        in.set("plot_flags", in.integer(70, 688));
        in.set("paper_units", in.integer(72));
        in.set("plot_rotation", in.integer(73));
        in.set("plot_type", in.integer(74, 5));
        in.set("style_sheet", in.text(7));
        in.set("scale_type", in.integer(75));
        in.set("scale_factor", in.real(147, 1));
        in.set("image_origin", Point3{in.real(148), in.real(149), 0});
        in.set("shade_plot_mode", in.integer(76));
        in.set("shade_plot_res", in.integer(77));
        in.set("shade_plot_dpi", in.integer(78, 300));
        in.set_handle("plot_view", in.hex(333), 5);
    });
}

void layout_in(DxfIn& in) {
    // Restores in.tags when it is done, so the layout's own subclass can be found afterwards.
    // Without that, the second call of `within` would search the groups of the plot settings.
    plot_settings_in(in);
    within(in, "AcDbLayout", [&in] {
        in.set("name", in.text(1));
        in.set("flags", in.integer(70));
        in.set("tab_order", in.integer(71));
        in.set("limmin", in.point(10));
        in.set("limmax", in.point(11, {12, 9, 0}));
        in.set("insbase", in.point(12));
        in.set("extmin", in.point(14));
        in.set("extmax", in.point(15));
        in.set("elevation", in.real(146));
        in.set("ucs_origin", in.point(13));
        // The axes default to the unit vectors of x and y, so a layout without these groups still
        // has a coordinate system that spans a plane; zero vectors would not.
        in.set("ucs_x", in.point(16, {1, 0, 0}));
        in.set("ucs_y", in.point(17, {0, 1, 0}));
        in.set("ortho_view_type", in.integer(76));
        in.set_handle("block_record", in.hex(330), 4);
        in.set_handle("last_viewport", in.hex(331), 4);
        in.set_handle("named_ucs", in.hex(345), 5);
        in.set_handle("base_ucs", in.hex(346), 5);
    });
    // The DXF groups read here name just the last viewport, so the list of viewports is left empty
    // and its count has to say so; the DWG program repeats the viewports by this number.
    in.set("num_viewports", std::int64_t{0});
}

// What the cell styles of a table style hold beyond what the DXF rows say, as real files give it.
constexpr double cell_spacing = 0.18, border_spacing = 0.045;

// Fills the cell format of a cell style (R2010+) with the values every real style has, for the
// fields named with `p` in front; `at` gives a field's slot.
template <class Put>
void cell_style_defaults(Put put, std::string_view p, double horizontal, double vertical) {
    // Goes through `put`, so that the same values can fill the record's own fields (prefix
    // "table_") or an item of the "styles" list (no prefix). Callers run it first and then
    // overwrite what they know from DXF; in the opposite order the known values would be lost.
    auto n = [&p](const char* name) { return std::string(p) + name; };
    put(n("type"), std::int64_t{5});
    // Has to be nonzero: cell_style_data stores the rest of the format just when these flags are
    // set. The margin flags below are 1 for the same reason, or the six margins would not be
    // written.
    put(n("data_flags"), std::int64_t{1});
    put(n("overrides"), std::int64_t{0});
    put(n("merge_flags"), std::int64_t{0});
    put(n("background"), cmc_pack(cmc_none, std::nullopt));
    put(n("layout"), std::int64_t{1});
    put(n("format_overrides"), std::int64_t{0});
    put(n("format_flags"), std::int64_t{0});
    put(n("value_type"), std::int64_t{512});
    put(n("unit_type"), std::int64_t{0});
    put(n("format"), std::string());
    put(n("rotation"), 0.0);
    put(n("block_scale"), 1.0);
    put(n("alignment"), std::int64_t{1});
    put(n("content_color"), cmc_pack(0, std::nullopt));
    put(n("text_style"), HandleRef{5, 0});
    put(n("text_height"), 0.18);
    put(n("margin_flags"), std::int64_t{1});
    put(n("margin_vertical"), vertical);
    put(n("margin_horizontal"), horizontal);
    // DXF gives one vertical and one horizontal margin. Bottom repeats the vertical one and right
    // the horizontal one, while the two spacings take the fixed cell_spacing.
    put(n("margin_bottom"), vertical);
    put(n("margin_right"), horizontal);
    put(n("margin_hspacing"), cell_spacing);
    put(n("margin_vspacing"), cell_spacing);
    // No borders yet: callers that have some set the count together with the list afterwards, as
    // the two have to agree.
    put(n("num_borders"), std::int64_t{0});
}

// One border of a cell style (R2010+) with the values real files give the ones DXF leaves out.
void border_defaults(std::span<Value> b, const ItemSlots& at, int k) {
    auto put = [&](std::string_view name, auto v) {
        if (std::size_t i = at(name); i < b.size()) b[i].v = v;
    };
    // One bit for each border: k = 0 gives 1 and k = 5 gives 32. It is nonzero for each k, which
    // the schema needs in order to store the remaining fields. tablestyle_cell_styles_in passes 0
    // and then replaces the mask by the one from the file.
    put("edges", std::int64_t{1} << k);
    put("overrides", std::int64_t{0});
    put("type", std::int64_t{1});
    put("color", cmc_pack(0, std::nullopt));
    put("lineweight", std::int64_t{-2});
    put("ltype", HandleRef{5, 0});
    put("invisible", std::int64_t{0});
    put("double_spacing", border_spacing);
}

// The table style as DXF gives it: the table's values and three rows (data, title, header), each
// with six borders. From R2010 the same style is stored as cell styles; they are made from the
// rows here, and replaced by the cell style map of the R2010+ DXF form when the file has one
// (`tablestyle_cell_styles_in`).
void tablestyle_in(DxfIn& in) {
    TagSpan t = in.subclass("AcDbTableStyle");
    std::size_t i = 0;
    if (t.size() > 1 && t[0].code == 280 && t[1].code == 3) i = 1;  // the version of R2007 and later
    TagSpan head = t.subspan(i);
    std::size_t rows_at = 0;
    while (rows_at < head.size() && head[rows_at].code != 7) ++rows_at;
    // The groups are narrowed to those before the first row, so that a lookup for the table cannot
    // run into a row's groups. From here on in.tags stays narrowed; each row below sets its own
    // range.
    in.tags = head.first(rows_at);
    in.set("description", in.text(3));
    std::int64_t flow = in.integer(70);
    in.set("flow_direction", flow);
    std::int64_t flags = in.integer(71);
    in.set("flags", flags);
    double horizontal = in.real(40, 0.06), vertical = in.real(41, 0.06);
    in.set("horizontal_margin", horizontal);
    in.set("vertical_margin", vertical);
    std::int64_t title = in.integer(280), header = in.integer(281);
    in.set("title_suppressed", title);
    in.set("header_suppressed", header);
    // Keeps the switches beside the fields, in the form that the writers look at first. For a
    // record with the same fields the schema's `finish` function builds the same structure.
    in.rec().table_style = TableStyleData{static_cast<std::uint16_t>(flags), title != 0, header != 0};
    // The table's own cell style (R2010+).
    in.set("unknown1", std::int64_t{0});
    in.set("unknown3", std::int64_t{101});
    in.set_handle("unknown4", 0, 3);
    // The table's own cell style lies among the record's fields, hence the prefix and the `put`
    // that goes by field name. The values that differ from the defaults, such as the merge flags
    // with the flow bit 0x10000, follow after it.
    cell_style_defaults([&in](std::string_view n, auto v) { in.field(n).v = v; }, "table_", horizontal, vertical);
    in.set("table_merge_flags", std::int64_t{flow ? 0x10000 : 0});
    in.set("table_id", std::int64_t{4});
    in.set("table_class", std::int64_t{2});
    in.set("table_name", std::string("Table"));
    in.list("table_borders");
    Items& rows = in.list("rows");
    Items& styles = in.list("styles");
    ItemSlots at = item_slots(in.rec().schema->block, "rows");
    ItemSlots st = item_slots(in.rec().schema->block, "styles");
    if (!at.block || !st.block) return;
    ItemSlots border = item_slots(*at.block, "borders");
    ItemSlots st_border = item_slots(*st.block, "borders");
    // The fallback widths are the numbers of fields a border has in the schema: three for a row's
    // border (line weight, visible, color) and eight for a cell style's border.
    const std::size_t border_width = border.block ? border.block->names.size() : 3;
    const std::size_t st_border_width = st_border.block ? st_border.block->names.size() : 8;
    auto put = [](std::span<Value> item, std::size_t slot, auto v) {
        if (slot < item.size()) item[slot].v = v;
    };
    // Rows are stored as DXF gives them; cell styles title, header, data.
    rows = Items(3, rows.width);
    styles = Items(3, styles.width);
    // Maps the row number in DXF to the place of its cell style: row 0 (data) goes to 2, row 1
    // (title) to 0 and row 2 (header) to 1. The ids given by row_styles then stand in the order 1,
    // 2, 3.
    constexpr std::size_t style_at[3] = {2, 0, 1};
    TagSpan rest = head.subspan(rows_at);
    // Three rows are made whatever the file holds, as the DWG program for the older releases takes
    // three without storing a count. Once the groups have run out, `end` is 0 and the row is made
    // from the defaults: style "Standard", height 0.18, six visible borders. Otherwise `end`
    // starts at 1 to step over the row's own group 7.
    for (int r = 0; r < 3; ++r) {
        // One row: from its group 7 to the next.
        std::size_t end = rest.empty() ? 0 : 1;
        while (end < rest.size() && rest[end].code != 7) ++end;
        in.tags = rest.first(end);
        rest = rest.subspan(end);
        auto row = rows[static_cast<std::size_t>(r)];
        std::string style = in.text(7);
        if (style.empty()) style = "Standard";
        in.set_item_name("rows", static_cast<std::size_t>(r), static_cast<int>(at("text_style")), Table::Style, style, 5);
        put(row, at("text_style"), HandleRef{5, 0});
        double height = in.real(140, 0.18);
        // The alignment has different defaults: 5 for the data row, 2 for the title and header
        // rows.
        std::int64_t alignment = in.integer(170, r == 0 ? 5 : 2);
        std::int64_t text_color = cmc_pack(static_cast<std::int16_t>(in.integer(62, 256)), std::nullopt);
        std::int64_t fill_color = cmc_pack(static_cast<std::int16_t>(in.integer(63, 7)), std::nullopt);
        std::int64_t fill = in.integer(283);
        std::int64_t value_type = in.integer(90, 512), unit_type = in.integer(91);
        std::string format = in.text(1);
        put(row, at("text_height"), height);
        put(row, at("alignment"), alignment);
        put(row, at("text_color"), text_color);
        put(row, at("fill_color"), fill_color);
        put(row, at("fill"), fill);
        put(row, at("num_borders"), std::int64_t{6});
        put(row, at("data_type"), value_type);
        put(row, at("unit_type"), unit_type);
        put(row, at("format"), format);
        Items borders(6, border_width);
        Items st_borders(6, st_border_width);
        for (int k = 0; k < 6; ++k) {
            auto b = borders[static_cast<std::size_t>(k)];
            // The codes are counted up as in the writer: border 5 is read from 279, 289 and 69.
            // The same three values go into the row's border and the cell style's border, where
            // the visibility is turned round into "invisible".
            std::int64_t lineweight = in.integer(274 + k, -2), visible = in.integer(284 + k, 1);
            std::int64_t color = cmc_pack(static_cast<std::int16_t>(in.integer(64 + k, 0)), std::nullopt);
            put(b, border("lineweight"), lineweight);
            put(b, border("visible"), visible);
            put(b, border("color"), color);
            auto sb = st_borders[static_cast<std::size_t>(k)];
            // The defaults come first, as they set the line weight, colour and visibility too; the
            // values from the row then replace them.
            border_defaults(sb, st_border, k);
            put(sb, st_border("lineweight"), lineweight);
            put(sb, st_border("invisible"), std::int64_t{visible == 0});
            put(sb, st_border("color"), color);
        }
        // The list is moved out, so nothing may use `borders` after this. The next row makes a new
        // one.
        put(row, at("borders"), std::move(borders));
        // The same row as a cell style.
        auto cs = styles[style_at[r]];
        cell_style_defaults([&](std::string_view n, auto v) { put(cs, st(n), v); }, "", horizontal, vertical);
        const RowStyle& rs = row_styles[r];
        put(cs, st("unknown"), rs.id);
        put(cs, st("merge_flags"), std::int64_t{rs.id == 1 ? 0x8000 : 0});  // a title spans the table
        // A row that is not filled gets "no colour" and its group 63 is not used. A row with 63 =
        // 7 and 283 = 0 thus stays unfilled, where the index alone would give a background of
        // colour 7.
        put(cs, st("background"), fill ? fill_color : cmc_pack(cmc_none, std::nullopt));
        put(cs, st("value_type"), value_type);
        put(cs, st("unit_type"), unit_type);
        put(cs, st("format"), format);
        put(cs, st("alignment"), alignment);
        put(cs, st("content_color"), text_color);
        in.set_item_name("styles", style_at[r], static_cast<int>(st("text_style")), Table::Style, style, 5);
        put(cs, st("text_height"), height);
        put(cs, st("num_borders"), std::int64_t{6});
        put(cs, st("borders"), std::move(st_borders));
        put(cs, st("id"), rs.id);
        put(cs, st("class"), rs.cls);
        put(cs, st("name"), std::string(rs.name));
    }
    in.set("num_rows", std::int64_t{3});
    in.set("num_styles", std::int64_t{3});
}

}  // namespace
}  // namespace object_programs

// Walks the marked groups of the map once. `where` holds the section the walk is in, because the
// same code means different things in different sections; each value goes to the last style in the
// list, or to its last border. It has to run after tablestyle_in, whose margins it reads and whose
// cell styles it throws away, also when the map turns out to hold none.
void tablestyle_cell_styles_in(DxfIn& in, std::span<const brivok_dxf::Tag> map) {
    using namespace object_programs;
    ItemSlots st = item_slots(in.rec().schema->block, "styles");
    if (!st.block) return;
    ItemSlots border = item_slots(*st.block, "borders");
    const std::size_t border_width = border.block ? border.block->names.size() : 8;
    Items& styles = in.list("styles");
    styles = Items(0, styles.width);
    double horizontal = in.field("horizontal_margin").real(), vertical = in.field("vertical_margin").real();
    auto put = [](std::span<Value> item, std::size_t slot, auto v) {
        if (slot < item.size()) item[slot].v = v;
    };
    auto color = [](const Tag& g) {
        // An index outside 0 to cmc_none becomes 0. The upper limit is cmc_none and not 256 so
        // that "no colour" passes through, which a background without fill needs.
        std::int64_t aci = g.i64();
        return cmc_pack(static_cast<std::int16_t>(aci < 0 || aci > cmc_none ? 0 : aci), std::nullopt);
    };
    auto true_color = [](std::int64_t packed, const Tag& g) {
        return cmc_pack(cmc_aci(packed), static_cast<std::uint32_t>(g.i64()) & 0xFFFFFF);
    };
    // Group 90, for one, is the cell's type in Table, the format overrides in Content, the
    // border's overrides in Grid and the style's id in Style. Outside a section, in None, just the
    // start of a new style is looked for.
    enum class In { None, Table, Content, Margin, Grid, Style } where = In::None;
    Items borders(0, border_width);
    std::size_t margin = 0;
    static constexpr std::string_view margins[6] = {"margin_vertical", "margin_horizontal", "margin_bottom",
                                                    "margin_right",    "margin_hspacing",   "margin_vspacing"};
    // Gives the borders gathered so far to the last style and starts an empty list. The borders
    // are kept apart while a style is read, so this has to run both before the next style is added
    // and after the last group. The count is taken before the list is moved. Before the first
    // style it does nothing.
    auto finish = [&] {
        if (styles.empty()) return;
        auto cs = styles[styles.size() - 1];
        put(cs, st("num_borders"), static_cast<std::int64_t>(borders.size()));
        put(cs, st("borders"), std::move(borders));
        borders = Items(0, border_width);
    };
    for (const Tag& g : map) {
        // Groups 1 and 309 are used for nothing but section marks here: one with an unknown text
        // is passed over and leaves the section as it is. The end of a content, margin or grid
        // section leads back to Table and not to None, because those sections lie inside the table
        // format and more of its groups may follow.
        if (g.code == 1 || g.code == 309) {
            std::string_view k = g.text();
            if (k == "TABLEFORMAT_BEGIN") where = In::Table;
            else if (k == "CONTENTFORMAT_BEGIN") where = In::Content;
            else if (k == "CELLMARGIN_BEGIN") where = In::Margin, margin = 0;
            else if (k == "GRIDFORMAT_BEGIN") where = In::Grid;
            else if (k == "CELLSTYLE_BEGIN") where = In::Style;
            else if (k == "CONTENTFORMAT_END" || k == "CELLMARGIN_END" || k == "GRIDFORMAT_END") where = In::Table;
            else if (k == "TABLEFORMAT_END" || k == "CELLSTYLE_END") where = In::None;
            continue;
        }
        if (where == In::None) {
            // Group 300 opens a style just outside the sections. Inside them it is an ordinary
            // text, the format in Content and the name in Style. The new style starts from the
            // defaults with the table's margins, and the groups that follow replace them.
            if (g.code == 300 && g.text() == "CELLSTYLE") {
                finish();
                auto cs = in.add(styles);
                cell_style_defaults([&](std::string_view n, auto v) { put(cs, st(n), v); }, "", horizontal, vertical);
            }
            continue;
        }
        if (styles.empty()) continue;
        auto cs = styles[styles.size() - 1];
        auto set = [&](std::string_view n, auto v) { put(cs, st(n), v); };
        auto get = [&](std::string_view n) -> std::int64_t {
            std::size_t i = st(n);
            return i < cs.size() ? cs[i].integer() : 0;
        };
        switch (where) {
            case In::Table:
                switch (g.code) {
                    case 90: set("type", g.i64()); break;
                    case 170: set("data_flags", g.i64()); break;
                    case 91: set("overrides", g.i64()); break;
                    case 92: set("merge_flags", g.i64()); break;
                    case 62: set("background", color(g)); break;
                    case 420: set("background", true_color(get("background"), g)); break;
                    case 93: set("layout", g.i64()); break;
                    case 171: set("margin_flags", g.i64()); break;
                    // Opens a new border with this edge mask. The grid section that follows fills
                    // in the rest, so the grid groups apply to the border added last. The mask
                    // comes from the file as it is, in place of the 1 that border_defaults has
                    // set.
                    case 95: {
                        auto b = in.add(borders);
                        border_defaults(b, border, 0);
                        put(b, border("edges"), g.i64());
                        break;
                    }
                    default: break;
                }
                break;
            case In::Content:
                switch (g.code) {
                    case 90: set("format_overrides", g.i64()); break;
                    case 91: set("format_flags", g.i64()); break;
                    case 92: set("value_type", g.i64()); break;
                    case 93: set("unit_type", g.i64()); break;
                    case 300: set("format", g.str()); break;
                    case 40: set("rotation", g.f64()); break;
                    case 140: set("block_scale", g.f64()); break;
                    case 94: set("alignment", g.i64()); break;
                    case 62: set("content_color", color(g)); break;
                    case 420: set("content_color", true_color(get("content_color"), g)); break;
                    case 340: set("text_style", HandleRef{5, DxfIn::hex(&g)}); break;
                    case 144: set("text_height", g.f64()); break;
                    default: break;
                }
                break;
            case In::Margin:
                // The margins come as repeated groups 40 without names, so the position tells
                // which is which: the third one in a section is margin_bottom. The counter starts
                // again at each CELLMARGIN_BEGIN, and groups after the sixth are passed over.
                if (g.code == 40 && margin < 6) set(margins[margin++], g.f64());
                break;
            case In::Grid: {
                if (borders.empty()) break;
                auto b = borders[borders.size() - 1];
                auto bset = [&](std::string_view n, auto v) { put(b, border(n), v); };
                switch (g.code) {
                    case 90: bset("overrides", g.i64()); break;
                    case 91: bset("type", g.i64()); break;
                    case 62: bset("color", color(g)); break;
                    // Needs the colour as it stands, to keep the index that a group 62 has set. It
                    // is read through the slot directly because bset can only store, and the slot
                    // is tested since border() gives SIZE_MAX for a field that is not there.
                    case 420: {
                        std::size_t i = border("color");
                        if (i < b.size()) b[i].v = true_color(b[i].integer(), g);
                        break;
                    }
                    case 92: bset("lineweight", g.i64()); break;
                    case 340: bset("ltype", HandleRef{5, DxfIn::hex(&g)}); break;
                    // Stored as it is: this form says "invisible" like the record, unlike the rows
                    // of the older form with their groups 284 to 289 for "visible".
                    case 93: bset("invisible", g.i64()); break;
                    case 40: bset("double_spacing", g.f64()); break;
                    default: break;
                }
                break;
            }
            case In::Style:
                switch (g.code) {
                    // The number goes into both fields, as in tablestyle_in, where "unknown" and
                    // "id" also get the same value.
                    case 90:
                        set("id", g.i64());
                        set("unknown", g.i64());
                        break;
                    case 91: set("class", g.i64()); break;
                    case 300: set("name", g.str()); break;
                    default: break;
                }
                break;
            case In::None: break;
        }
    }
    // The last style has no successor to trigger this, so its borders are still waiting.
    finish();
    in.set("num_styles", static_cast<std::int64_t>(styles.size()));
}

namespace object_programs {
namespace {

// A colour from its DXF word (method byte, then index or RGB), as the packed form.
std::int64_t color_from_word(std::int64_t word) {
    // The inverse of color_word. The cast to 32 bits makes the negative number from the file a
    // plain bit pattern again: -1023410175 is 0xC3000001, hence index 1. A true colour gets the
    // index 7 beside it, and a word with any other top byte is taken as by layer.
    auto w = static_cast<std::uint32_t>(word);
    switch (w >> 24) {
        case 0xC0: return cmc_pack(256, std::nullopt);
        case 0xC1: return cmc_pack(0, std::nullopt);
        case 0xC2: return cmc_pack(7, w & 0xFFFFFF);
        case 0xC3: return cmc_pack(static_cast<std::int16_t>(w & 0xFF), std::nullopt);
        default: return cmc_pack(256, std::nullopt);
    }
}

void mleaderstyle_in(DxfIn& in) {
    in.tags = in.subclass("AcDbMLeaderStyle");
    in.set("version", in.integer(179, 2));
    in.set("content_type", in.integer(170, 2));
    in.set("draw_mleader_order", in.integer(171, 1));
    in.set("draw_leader_order", in.integer(172));
    in.set("max_points", in.integer(90, 2));
    in.set("first_angle", in.real(40));
    in.set("second_angle", in.real(41));
    in.set("leader_type", in.integer(173, 1));
    // The default is spelled as the signed number that DXF would hold. Its top byte is C1, so an
    // absent colour is by block; the text and block colours below use the same default.
    in.set("leader_color", color_from_word(in.integer(91, static_cast<std::int32_t>(0xC1000000u))));
    in.set_handle("leader_ltype", in.hex(340), 5);
    in.set("leader_lineweight", in.integer(92, -2));
    in.set("landing", in.integer(290, 1));
    in.set("landing_gap", in.real(42, 0.09));
    in.set("dogleg", in.integer(291, 1));
    in.set("landing_distance", in.real(43, 0.36));
    in.set("description", in.text(3));
    in.set_handle("arrow_block", in.hex(341), 5);
    in.set("arrow_size", in.real(44, 0.18));
    in.set("text_default", in.text(300));
    in.set_handle("text_style", in.hex(342), 5);
    in.set("left_attachment", in.integer(174, 1));
    in.set("right_attachment", in.integer(178, 1));
    in.set("text_angle_type", in.integer(175, 1));
    in.set("text_alignment", in.integer(176));
    in.set("text_color", color_from_word(in.integer(93, static_cast<std::int32_t>(0xC1000000u))));
    in.set("text_height", in.real(45, 0.18));
    in.set("text_frame", in.integer(292));
    in.set("text_align_left", in.integer(297));
    in.set("align_space", in.real(46, 4));
    in.set_handle("block", in.hex(343), 5);
    in.set("block_color", color_from_word(in.integer(94, static_cast<std::int32_t>(0xC1000000u))));
    in.set("block_scale", Point3{in.real(47, 1), in.real(49, 1), in.real(140, 1)});
    in.set("block_scale_on", in.integer(293, 1));
    in.set("block_rotation", in.real(141));
    in.set("block_rotation_on", in.integer(294, 1));
    in.set("block_connection", in.integer(177));
    in.set("scale", in.real(142, 1));
    in.set("changed", in.integer(295));
    in.set("annotative", in.integer(296));
    in.set("break_size", in.real(143, 0.125));
    in.set("attachment_direction", in.integer(271));
    in.set("bottom_attachment", in.integer(272, 9));
    in.set("top_attachment", in.integer(273, 9));
    in.set("unknown", in.integer(298));
}

// Records whose fields past their names are kept as read: the rest of the data stream and of
// the string stream, as bits, and the release they were read for. Written back unchanged for
// that release; for any other the release's default record of the type (by name) stands in.
void rest(Streams& st, Value* f, std::uint8_t at) {
    // Five slots in a row: data bits, their count, string bits, their count, and the release.
    // Releases without a string stream of their own have both names pointing to the same stream,
    // which the first call has already read; the two string slots then stay empty.
    read_rest(*st.dat, f[at], f[at + 1]);
    if (st.str != st.dat) read_rest(*st.str, f[at + 2], f[at + 3]);
    f[at + 4].v = static_cast<std::int64_t>(st.release);
}

// The index is the template argument of kept_rest in define_objects, so the order here and the
// numbers there belong together. rest_enc uses the name to look up the default record.
constexpr std::string_view rest_types[] = {"MATERIAL", "VISUALSTYLE", "ACDBSECTIONVIEWSTYLE", "ACDBDETAILVIEWSTYLE"};

// K picks the type's name from rest_types; it is a template argument because a function handed to
// `custom` has a fixed signature with no room for it.
template <std::size_t K>
void rest_enc(WStreams& st, const Value* f, std::uint8_t at) {
    const auto& data = f[at].bytes();
    // The second test rejects a slot that was not filled: its integer() says nothing about whether
    // a release was ever stored. Just bits kept for this very release are copied, since the layout
    // of the rest is not known and cannot be converted.
    if (f[at + 4].integer() == static_cast<std::int64_t>(st.release) && std::holds_alternative<std::int64_t>(f[at + 4].v)) {
        // The count may not be larger than the buffer holds. For 13 bits kept in 2 bytes the limit
        // is min(13, 16) = 13; a count of 20 would be cut to 16.
        write_bits(*st.dat, data.data(), std::min<std::uint64_t>(static_cast<std::uint64_t>(f[at + 1].integer()), data.size() * 8ull));
        if (st.str != st.dat) {
            const auto& str = f[at + 2].bytes();
            write_bits(*st.str, str.data(), std::min<std::uint64_t>(static_cast<std::uint64_t>(f[at + 3].integer()), str.size() * 8ull));
        }
        return;
    }
    // Two of the types, the section and detail view styles, have no name field, so their default
    // is looked up with an empty name. When no default is found, nothing is written after the
    // fields that came before.
    const bool named = st.root_block && st.root_block->slot_of("name") >= 0;
    const DefaultObject* d = default_object(rest_types[K], named ? st.field("name").text().view() : std::string_view(), st.release);
    if (!d) return;
    auto [bits, strings] = default_rest_bits(*d, st.release);
    write_default_bits(*st.dat, bits);
    if (st.str != st.dat) write_default_bits(*st.str, strings);
}

// ---- Associative actions and networks: the actions of a drawing's constraints and associative
// objects ----
//
// An action holds its version, status, the network that owns it, its body, its index and its
// dependencies, each owned or only referred to (a flag in the data, the handle in the handle
// stream). A network is an action that lists its actions the same way, then the actions it holds
// apart from that list (their handles only). Checked on a real R2004 drawing and its DXF twin.
// From version 2 four more numbers follow the dependency count: where a list of dependencies then
// stands was not seen, so a record of a later version with dependencies, or with those numbers
// set, is kept whole.

void action_check(Streams& s, Value*, std::uint8_t) {
    // Looks at fields that have been read before it, so in the program it has to stand after them.
    // Setting `declined` reads and changes nothing else. An action of version 1 or lower passes
    // without a look at the later numbers, which it does not have.
    if (s.field("version").integer() > 1) {
        if (s.field("num_dependencies").integer() != 0) s.declined = true;
        for (std::string_view n : {"later_1", "later_2", "later_3", "later_4"})
            if (s.field(n).integer() != 0) s.declined = true;
    }
}
void action_check_enc(WStreams&, const Value*, std::uint8_t) {}

// The common start of ACDBASSOCACTION and ACDBASSOCNETWORK; a network adds its own lists after it.
// Each dependency has a flag first and then its handle, the order on which action_dxf and
// ActionGroups rely with d[0] and d[1].
void action_fields(Builder& b) {
    b.f(BL, "version").f(BL, "status").f(H, "owning_network").f(H, "action_body").f(BL, "action_index");
    b.f(BL, "max_dependency_index").f(BL, "num_dependencies");
    b.repeat("num_dependencies", "dependencies", [](Builder& x) { x.f(B, "owned").f(H, "dependency"); });
    b.when("version", Greater, 1, [](Builder& x) {
        x.f(BL, "later_1").f(BL, "later_2").f(BL, "later_3").f(BL, "later_4");
    });
    // Adds a step without fields of its own, hence the empty list of names and the writer that
    // does nothing. It stands last so that the count and the four later numbers are known when it
    // runs.
    b.custom(action_check, action_check_enc, std::span<const std::string_view>());
}

void action_dxf(DxfOut& w, const Record& r) {
    // A handle of an object that is not written becomes 0, and its group stays. Leaving it out, as
    // the dictionary does, would not do here: the lists are read by their counts, and one handle
    // too few would no longer match the number before them.
    auto handle = [&](int code, std::uint64_t h) { w.hex(code, w.written(h) ? h : 0); };
    w.tag(100, "AcDbAssocAction");
    // Most numbers share the code 90, so just their order tells them apart. The calls in action_in
    // follow the same order; a number added or moved here needs the same change there.
    w.tag(90, fv(r, "version").integer());
    w.tag(90, fv(r, "status").integer());
    handle(330, fv(r, "owning_network").handle());
    handle(360, fv(r, "action_body").handle());
    w.tag(90, fv(r, "action_index").integer());
    w.tag(90, fv(r, "max_dependency_index").integer());
    const Items& deps = fv(r, "dependencies").items();
    w.tag(90, static_cast<std::int64_t>(deps.size()));
    for (auto d : deps) handle(d[0].integer() ? 360 : 330, d[1].handle());
    // The condition is the one of the schema and of action_in. The four numbers would otherwise be
    // taken for something else by a reader that goes by order.
    if (fv(r, "version").integer() > 1)
        for (std::string_view n : {"later_1", "later_2", "later_3", "later_4"}) w.tag(90, fv(r, n).integer());
}

void network_dxf(DxfOut& w, const Record& r) {
    auto handle = [&](int code, std::uint64_t h) { w.hex(code, w.written(h) ? h : 0); };
    // The action's subclass comes first, complete with its dependencies; the network's numbers
    // then start under a marker of their own, so network_in can count them from the beginning. The
    // held actions are written as 330 throughout, as they carry no ownership flag.
    action_dxf(w, r);
    w.tag(100, "AcDbAssocNetwork");
    w.tag(90, fv(r, "network_version").integer());
    w.tag(90, fv(r, "max_action_index").integer());
    const Items& actions = fv(r, "actions").items();
    w.tag(90, static_cast<std::int64_t>(actions.size()));
    for (auto a : actions) handle(a[0].integer() ? 360 : 330, a[1].handle());
    const Items& held = fv(r, "held").items();
    w.tag(90, static_cast<std::int64_t>(held.size()));
    for (auto a : held) handle(330, a[0].handle());
}

// The groups of a subclass in order: numbers (90) and the handles (330 referred to, 360 owned)
// of the lists they count.
class ActionGroups {
public:
    // Keeps a position that moves forward and does not go back, so the calls have to follow the
    // order of the groups in the file.
    explicit ActionGroups(TagSpan t) : t_(t) {}
    // Passes over anything that is not a 90 on its way. That is how action_in gets from the status
    // to the action index, across the two handles between them. At the end of the groups it gives
    // 0, so a short subclass ends in zeros.
    std::int64_t number() {
        while (i_ < t_.size() && t_[i_].code != 90) ++i_;
        return i_ < t_.size() ? t_[i_++].i64() : 0;
    }
    // Up to `n` handles of the groups that follow, as items of the list `name` (flag and handle,
    // or handle alone).
    void handles(DxfIn& in, std::string_view name, std::int64_t n, bool flagged) {
        Items& items = in.list(name);
        // Stops at the first group that is not a handle, also when fewer than `n` were found, so a
        // count that is too large takes in nothing foreign. Callers therefore set the stored count
        // from the list and not from the number in the file. A negative or zero `n` gives an empty
        // list.
        for (std::int64_t k = 0; k < n && i_ < t_.size() && (t_[i_].code == 330 || t_[i_].code == 360); ++k, ++i_) {
            auto item = in.add(items);
            const bool owned = t_[i_].code == 360;
            HandleRef h{static_cast<std::uint8_t>(owned ? 3 : 4), DxfIn::hex(&t_[i_])};
            if (flagged) {
                item[0].v = std::int64_t{owned};
                item[1].v = h;
            } else {
                item[0].v = h;
            }
        }
    }

private:
    TagSpan t_;
    std::size_t i_ = 0;
};

void action_in(DxfIn& in) {
    TagSpan action = in.subclass("AcDbAssocAction");
    ActionGroups g(action);
    std::int64_t version = g.number();
    in.set("version", version);
    in.set("status", g.number());
    // The first 330 and the first 360 of the subclass are the owner and the body. That holds
    // because action_dxf writes both ahead of the dependencies, with 0 when there is none;
    // otherwise the handle of a dependency would be found in their place.
    in.set_handle("owning_network", DxfIn::hex(DxfIn::find(330, action)), 4);
    in.set_handle("action_body", DxfIn::hex(DxfIn::find(360, action)), 3);
    in.set("action_index", g.number());
    in.set("max_dependency_index", g.number());
    std::int64_t deps = g.number();
    g.handles(in, "dependencies", deps, true);
    in.set("num_dependencies", static_cast<std::int64_t>(in.field("dependencies").items().size()));
    // The fields are set for any version, to 0 up to version 1, so that action_check and the
    // writers find numbers there. The names count from 1 while k counts from 0: k = 0 fills
    // "later_1".
    for (int k = 0; k < 4; ++k) in.set("later_" + std::to_string(k + 1), version > 1 ? g.number() : std::int64_t{0});
}

void network_in(DxfIn& in) {
    action_in(in);
    // A new reader, since the positions in the two subclasses have nothing to do with each other.
    ActionGroups g(in.subclass("AcDbAssocNetwork"));
    in.set("network_version", g.number());
    in.set("max_action_index", g.number());
    // The call of number() among the arguments is finished before handles() begins, so the
    // position already stands behind the count when the handles are taken.
    g.handles(in, "actions", g.number(), true);
    in.set("num_actions", static_cast<std::int64_t>(in.field("actions").items().size()));
    g.handles(in, "held", g.number(), false);
    in.set("num_held", static_cast<std::int64_t>(in.field("held").items().size()));
}

// ---- A leader's data for one annotation scale ----

void leader_context_dxf(DxfOut& w, const Record& r) {
    w.tag(100, "AcDbObjectContextData");
    w.tag(70, fv(r, "version").integer());
    w.tag(290, fv(r, "default").integer());
    w.tag(100, "AcDbAnnotScaleObjectContextData");
    // Written as 0 when the scale is not in the output; the group itself stays in place. Group 70
    // is used twice in this record, as the version under the first marker and as the number of
    // points under the second.
    w.hex(340, w.written(fv(r, "scale").handle()) ? fv(r, "scale").handle() : 0);
    const Items& points = fv(r, "points").items();
    w.tag(70, static_cast<std::int64_t>(points.size()));
    for (auto p : points) w.point(10, p[0].point());
    w.point(11, fv(r, "x_direction").point());
    w.tag(290, fv(r, "hookline_on_x").integer());
    w.point(12, fv(r, "offset_block").point());
    w.point(13, fv(r, "offset_annotation").point());
}

void leader_context_in(DxfIn& in) {
    TagSpan head = in.subclass("AcDbObjectContextData");
    in.set("version", DxfIn::integer_in(head, 70, 3));
    in.set("default", DxfIn::integer_in(head, 290));
    TagSpan g = in.subclass("AcDbAnnotScaleObjectContextData");
    in.set_handle("scale", DxfIn::hex(DxfIn::find(340, g)), 5);
    Items& points = in.list("points");
    // Looks for y and z in the two groups right after the x, under the codes +10 and +20, in
    // either order. It does not move i; the main loop then meets those groups (20 to 23 and 30 to
    // 33) itself and passes over them, as none of its branches asks for these codes.
    auto point_at = [&g](std::size_t i) {
        Point3 p;
        for (std::size_t k = i + 1; k < g.size() && k <= i + 2; ++k) {
            if (g[k].code == g[i].code + 10) p.y = finite(g[k].f64());
            if (g[k].code == g[i].code + 20) p.z = finite(g[k].f64());
        }
        p.x = finite(g[i].f64());
        return p;
    };
    for (std::size_t i = 0; i < g.size(); ++i) {
        const int c = g[i].code;
        if (c == 10) in.add(points)[0].v = point_at(i);
        else if (c == 11) in.set("x_direction", point_at(i));
        else if (c == 290) in.set("hookline_on_x", g[i].i64());
        else if (c == 12) in.set("offset_block", point_at(i));
        else if (c == 13) in.set("offset_annotation", point_at(i));
    }
    // Counted from the points found. The number in group 70 is not read, so the two cannot
    // disagree in the record.
    in.set("num_points", static_cast<std::int64_t>(points.size()));
}

// ---- DIMASSOC: the points of a dimension tied to the geometry they measure --------------------

// One reference per bit set among the four low bits of the flags; none is counted in the data.
void dimassoc_count(Streams& s, Value* f, std::uint8_t first) {
    // Fills num_refs from the flags without reading from the stream: flags 9 (binary 1001) give 2.
    // The flags field therefore has to stand before this step in the program, and the repeated
    // references after it.
    f[first].v = std::int64_t{std::popcount(static_cast<std::uint64_t>(s.field("flags").integer() & 15))};
}
// Nothing to write, as the count is not part of the data. The number of references in a record
// must then match its flags, or a reader would take too many or too few; dimassoc_in brings the
// two into line.
void dimassoc_count_enc(WStreams&, const Value*, std::uint8_t) {}

// Object snaps whose references hold more than the common part (intersections, and the
// perpendicular snap with its last point): not read here, their records are kept whole.
bool dimassoc_snap_beyond(std::int64_t osnap) { return osnap == 6 || osnap == 8 || osnap == 11; }

void dimassoc_osnap(Streams& s, Value* f, std::uint8_t first) {
    // The test comes right after the snap type is read, before any field that would be framed
    // wrongly for such a reference. One reference of this kind is enough to decline the whole
    // record.
    std::int64_t v = s.dat->RC();
    if (dimassoc_snap_beyond(v)) {
        s.declined = true;
        s.dat->fail();  // stops the program here
    }
    f[first].v = v;
}
void dimassoc_osnap_enc(WStreams& s, const Value* f, std::uint8_t first) {
    s.dat->RC(static_cast<std::uint8_t>(f[first].integer()));
}

void dimassoc_dxf(DxfOut& w, const Record& r) {
    w.tag(100, "AcDbDimAssoc");
    w.ref(330, fv(r, "dimension").handle());
    w.tag(90, fv(r, "flags").integer());
    w.tag(70, fv(r, "trans_space").integer());
    w.tag(71, fv(r, "rotated_type").integer());
    const Block* item = item_block(r.schema->block, "refs");
    // The slots are looked up once by name before the loop. A name that the schema lacks is an
    // error here, unlike with ItemSlots, where it gives SIZE_MAX.
    auto at = [item](std::string_view name) { return slot_or_throw(*item, "DIMASSOC", name); };
    const std::size_t cls = at("class_name"), osnap = at("osnap"), mains = at("mains"), subent = at("subent"),
                      gs = at("gs_marker"), paths = at("paths"), dist = at("distance"), pt = at("point"),
                      last = at("has_last");
    for (auto ref : fv(r, "refs").items()) {
        const Text& name = ref[cls].text();
        // The class name opens each reference and must not be empty, since dimassoc_in starts a
        // new item at group 1. The handles (331) and paths (301) are written one group for each
        // entry, without a count.
        w.tag(1, name.empty() ? std::string_view("AcDbOsnapPointRef") : std::string_view(name));
        w.tag(72, ref[osnap].integer());
        for (auto m : ref[mains].items()) w.ref(331, m[0].handle());
        w.tag(73, ref[subent].integer());
        w.tag(91, ref[gs].integer());
        for (auto p : ref[paths].items()) w.tag(301, p[0].text());
        w.real(40, ref[dist].real());
        w.point(10, ref[pt].point());
        w.tag(75, ref[last].integer());
    }
}

// The end of the program for the types whose contents are kept as bits. The five names stand for
// the slots at to at + 4 of `rest` and rest_enc, so their order is fixed. The step takes what is
// left of the data and string streams, so a field to be read from them has to stand before it.
template <std::size_t K>
void kept_rest(Builder& b) {
    static constexpr std::string_view slots[] = {"rest", "rest_bits", "rest_strings", "rest_string_bits", "rest_release"};
    b.custom(rest, rest_enc<K>, slots);
    b.f(Handles, "refs");
}

}  // namespace
}  // namespace object_programs

// Each block defines one type. The Builder lists the fields in the order in which they lie in the
// DWG stream, so moving one changes the format read and written. The DxfBuilder then adds the DXF
// form, either as a table of groups or as a pair of functions. Steps that look up slots or a
// defined type come after the steps that create them.
void define_objects(Registry& r) {
    using namespace object_programs;
    {
        Schema& s = r.define("DICTIONARY", 42, false);
        Builder b(s.block);
        dictionary(b);
        DxfBuilder(s).custom(dictionary_dxf, dictionary_in);
    }
    {
        Schema& s = r.define("ACDBDICTIONARYWDFLT", 0, false);
        Builder b(s.block);
        dictionary(b);
        b.f(H, "default");
        DxfBuilder(s).custom(dictionary_dxf, dictionary_in);
    }
    r.define("ACDBPLACEHOLDER", 80, false);
    // The schema has to be defined first, as the result of by_type is dereferenced at once.
    // XRECORD and LAYOUT follow the same order.
    r.alias("ACDBPLACEHOLDER", *r.by_type(80));
    {
        Schema& s = r.define("XRECORD", 79, false);
        Builder b(s.block);
        // The byte count stands ahead of the data because the data's length is taken from it.
        b.f(BL, "num_bytes").bytes("num_bytes", "data").f(BS, "cloning").f(Handles, "object_ids");
        DxfBuilder(s).custom(xrecord_dxf, xrecord_in);
    }
    r.alias(std::string_view("XRECORD"), *r.by_type(79));
    {
        Schema& s = r.define("DICTIONARYVAR", 0, false);
        Builder b(s.block);
        b.f(RC, "schema").f(TV, "value");
        // The plain types, whose groups match their fields one to one, list them in this way and
        // need no functions of their own.
        DxfBuilder(s).sub("DictionaryVariables").g(280, "schema").g(1, "value");
    }
    {
        Schema& s = r.define("DBCOLOR", 0, false);
        Builder b(s.block);
        b.custom(named_cmc_dec, named_cmc_enc, {"color", "color_names"});
        DxfBuilder(s).custom(dbcolor_dxf, dbcolor_in);
    }
    {
        Schema& s = r.define("SCALE", 0, false);
        Builder b(s.block);
        b.f(BS, "flag").f(TV, "name").f(BD, "paper_units").f(BD, "drawing_units").f(B, "unit_scale");
        DxfBuilder(s).sub("AcDbScale").g(70, "flag").g(300, "name").g(140, "paper_units")
            .g(141, "drawing_units").g(290, "unit_scale");
    }
    {
        Schema& s = r.define("MLINESTYLE", 73, false);
        Builder b(s.block);
        b.f(TV, "name").f(TV, "description").f(BS, "flags").f(CMC, "fill_color");
        b.f(BD, "start_angle").f(BD, "end_angle").f(RC, "num_lines");
        b.repeat("num_lines", "lines", [](Builder& x) {
            // The two linetype fields exclude each other by release, the index up to R2013 and the
            // handle from R2018, but both have a slot in each item. mlinestyle_dxf makes the same
            // division at AC1032.
            x.f(BD, "offset").f(CMC, "color").f(BS, "ltype_index", R2000, R2013);
            x.f(H, "ltype", R2018);
        });
        s.fixed = resolve_slots(s, {{"lines", "offset"}, {"lines", "color"}, {"lines", "ltype_index"}, {"lines", "ltype"}});
        DxfBuilder(s).custom(mlinestyle_dxf, mlinestyle_in);
    }
    {
        Schema& s = r.define("GROUP", 72, false);
        Builder b(s.block);
        b.f(TV, "description").f(BS, "unnamed").f(BS, "selectable").f(BL, "num_handles");
        b.repeat("num_handles", "entities", [](Builder& x) { x.f(H, "handle"); });
        DxfBuilder(s).custom(group_dxf, group_in);
    }
    {
        Schema& s = r.define("DIMASSOC", 0, false);
        Builder b(s.block);
        b.f(H, "dimension").f(BL, "flags").f(B, "trans_space").f(RC, "rotated_type");
        // Placed after the flags, from which it works out the number, and before the list that is
        // repeated by it.
        b.custom(dimassoc_count, dimassoc_count_enc, {"num_refs"});
        b.repeat("num_refs", "refs", [](Builder& x) {
            x.f(TV, "class_name").custom(dimassoc_osnap, dimassoc_osnap_enc, {"osnap"}).f(BS, "num_mains");
            x.repeat("num_mains", "mains", [](Builder& y) { y.f(H, "handle"); });
            x.f(BS, "subent").f(BL, "gs_marker").f(BS, "num_paths");
            x.repeat("num_paths", "paths", [](Builder& y) { y.f(TV, "path"); });
            x.f(BD, "distance").f(P3BD, "point").f(B, "has_last");
            x.when("has_last", NonZero, 0, [](Builder& y) { y.f(P3BD, "last_point"); });
        });
        // These names are in the order of the RefSlot enumerators; dimassoc_in uses the result by
        // their numbers. The call stands after the program is complete, since it looks up slots
        // that the steps above create.
        s.fixed = resolve_slots(s, {{"refs", "class_name"}, {"refs", "osnap"}, {"refs", "num_mains"}, {"refs", "mains"},
                                    {"refs", "subent"}, {"refs", "gs_marker"}, {"refs", "num_paths"}, {"refs", "paths"},
                                    {"refs", "distance"}, {"refs", "point"}, {"refs", "has_last"}});
        DxfBuilder(s).custom(dimassoc_dxf, dimassoc_in);
    }
    {
        Schema& s = r.define("ACDBASSOCACTION", 0, false);
        Builder b(s.block);
        action_fields(b);
        DxfBuilder(s).custom(action_dxf, action_in);
    }
    {
        Schema& s = r.define("ACDBASSOCNETWORK", 0, false);
        Builder b(s.block);
        action_fields(b);
        b.f(BL, "network_version").f(BL, "max_action_index").f(BL, "num_actions");
        b.repeat("num_actions", "actions", [](Builder& x) { x.f(B, "owned").f(H, "action"); });
        b.f(BL, "num_held");
        b.repeat("num_held", "held", [](Builder& x) { x.f(H, "action"); });
        DxfBuilder(s).custom(network_dxf, network_in);
    }
    {
        Schema& s = r.define("ACDB_LEADEROBJECTCONTEXTDATA_CLASS", 0, false);
        Builder b(s.block);
        b.f(BS, "version").f(B, "default").f(H, "scale").f(BS, "num_points");
        b.repeat("num_points", "points", [](Builder& x) { x.f(P3BD, "point"); });
        b.f(P3BD, "x_direction").f(B, "hookline_on_x").f(P3BD, "offset_block").f(P3BD, "offset_annotation");
        DxfBuilder(s).custom(leader_context_dxf, leader_context_in);
    }
    {
        Schema& s = r.define("FIELDLIST", 0, false);
        Builder b(s.block);
        b.f(BL, "num_fields").f(B, "unknown");
        b.repeat("num_fields", "fields", [](Builder& x) { x.f(H, "field"); });
        DxfBuilder(s).custom(fieldlist_dxf, fieldlist_in);
    }
    {
        Schema& s = r.define("SORTENTSTABLE", 0, false);
        Builder b(s.block);
        b.f(BL, "num_entries").f(H, "block");
        b.repeat("num_entries", "entries", [](Builder& x) { x.f(HD, "sort").f(H, "entity"); });
        DxfBuilder(s).custom(sortents_dxf, sortents_in);
    }
    {
        Schema& s = r.define("IMAGEDEF", 0, false);
        Builder b(s.block);
        b.f(BL, "version").f(P2RD, "size").f(TV, "path").f(B, "loaded").f(RC, "resolution_units");
        b.f(P2RD, "pixel_size");
        DxfBuilder(s).sub("AcDbRasterImageDef").g(90, "version").g(1, "path").p2(10, "size")
            .p2(11, "pixel_size").g(280, "loaded").g(281, "resolution_units");
    }
    {
        Schema& s = r.define("IMAGEDEF_REACTOR", 0, false);
        Builder b(s.block);
        b.f(BL, "version");
        DxfBuilder(s).sub("AcDbRasterImageDefReactor").g(90, "version");
    }
    {
        Schema& s = r.define("RASTERVARIABLES", 0, false);
        Builder b(s.block);
        b.f(BL, "version").f(BS, "frame").f(BS, "quality").f(BS, "units");
        DxfBuilder(s).sub("AcDbRasterVariables").g(90, "version").g(70, "frame").g(71, "quality")
            .g(72, "units");
    }
    {
        Schema& s = r.define("WIPEOUTVARIABLES", 0, false);
        Builder b(s.block);
        b.f(BS, "frame");
        DxfBuilder(s).sub("AcDbWipeoutVariables").g(70, "frame");
    }
    {
        Schema& s = r.define("PLOTSETTINGS", 0, false);
        Builder b(s.block);
        plot_settings(b);
        DxfBuilder(s).custom(plot_settings_dxf, plot_settings_in);
    }
    {
        Schema& s = r.define("LAYOUT", 82, false);
        Builder b(s.block);
        plot_settings(b);
        b.f(TV, "name").f(BS, "tab_order").f(BS, "flags").f(P3BD, "ucs_origin").f(P2RD, "limmin");
        b.f(P2RD, "limmax").f(P3BD, "insbase").f(P3BD, "ucs_x").f(P3BD, "ucs_y").f(BD, "elevation");
        // The number of viewports is stored here, among the data, while the viewports themselves
        // come after the other handles below. Both are bound to R2004 and later; the limits have
        // to be changed together.
        b.f(BS, "ortho_view_type").f(P3BD, "extmin").f(P3BD, "extmax").f(BL, "num_viewports", R2004);
        b.f(H, "block_record").f(H, "last_viewport").f(H, "base_ucs").f(H, "named_ucs");
        b.repeat("num_viewports", "viewports", [](Builder& x) { x.f(H, "handle"); }, R2004);
        DxfBuilder(s).custom(layout_dxf, layout_in);
    }
    r.alias(std::string_view("LAYOUT"), *r.by_type(82));
    {
        // The table style: rows of cell formats up to R2007, cell styles from R2010.
        Schema& s = r.define("TABLESTYLE", 0, false);
        Builder b(s.block);
        b.range(R2000, R2007, [](Builder& x) {
            x.f(TV, "description").f(BS, "flow_direction").f(BS, "flags").f(BD, "horizontal_margin");
            x.f(BD, "vertical_margin").f(B, "title_suppressed").f(B, "header_suppressed");
            // The three rows are a fixed part of the format, and no count is read for them. The
            // step just sets the number that the repeated group needs; the six borders of a row
            // below are handled in the same way.
            x.custom([](Streams&, Value* f, std::uint8_t at) { f[at].v = std::int64_t{3}; }, {"num_rows"});
            x.repeat("num_rows", "rows", [](Builder& y) {
                y.f(H, "text_style").f(BD, "text_height").f(BS, "alignment").f(CMCX, "text_color");
                y.f(CMCX, "fill_color").f(B, "fill");
                y.custom([](Streams&, Value* f, std::uint8_t at) { f[at].v = std::int64_t{6}; }, {"num_borders"});
                y.repeat("num_borders", "borders", [](Builder& z) {
                    z.f(BS, "lineweight").f(B, "visible").f(CMCX, "color");
                });
                y.f(BL, "data_type", R2007).f(BL, "unit_type", R2007).f(TV, "format", R2007);
            });
        });
        b.range(R2010, R2018, [](Builder& x) {
            x.f(RC, "unknown1").f(TV, "description");
            // Has no field of its own. The functions go by name to "flags", which the program for
            // the older releases declares, so one field serves both forms and the DXF functions
            // need not tell them apart.
            x.custom(tablestyle_flags, tablestyle_flags_enc, {});
            x.f(BL, "unknown3");
            x.f(H, "unknown4");
            // The table's own cell style, with its fields in the record itself. The styles in the
            // list below use the same function without a prefix, as their fields lie in items.
            cell_style(x, "table_");
            x.f(BL, "num_styles");
            x.repeat("num_styles", "styles", [](Builder& y) {
                y.f(BL, "unknown");
                cell_style(y, "");
            });
        });
        DxfBuilder(s).custom(tablestyle_dxf, tablestyle_in);
        // Builds the small structure that the DXF writers look at before the fields. The slots are
        // used without a test, so the three names have to stay declared in the program above.
        s.finish = [](Record& rec) {
            auto get = [&rec](std::string_view n) { return rec.fields[static_cast<std::size_t>(rec.schema->slot(n))].integer(); };
            rec.table_style = TableStyleData{static_cast<std::uint16_t>(get("flags")), get("title_suppressed") != 0,
                                             get("header_suppressed") != 0};
        };

    }
    {
        Schema& s = r.define("MLEADERSTYLE", 0, false);
        Builder b(s.block);
        // Before R2010 the newer fields are there when the style carries the version in its
        // extended data.
        b.custom([](Streams& st, Value* f, std::uint8_t at) {
            f[at].v = std::int64_t{st.release >= Release::AC1024 || !st.common->eed.empty()};
        }, {"new_format"});
        b.f(BS, "version", R2010);
        b.f(BS, "content_type").f(BS, "draw_mleader_order").f(BS, "draw_leader_order");
        b.f(BL, "max_points").f(BD, "first_angle").f(BD, "second_angle").f(BS, "leader_type");
        b.f(CMC, "leader_color").f(H, "leader_ltype").f(BL, "leader_lineweight");
        b.f(B, "landing").f(BD, "landing_gap").f(B, "dogleg").f(BD, "landing_distance");
        b.f(TV, "description").f(H, "arrow_block").f(BD, "arrow_size").f(TV, "text_default");
        b.f(H, "text_style").f(BS, "left_attachment").f(BS, "right_attachment");
        // The flag has to be known before this point, which is why it is worked out as the first
        // step of the program. With a wrong flag one field too many or too few would be read here,
        // and the fields after it would be taken from the wrong bits.
        b.when("new_format", NonZero, 0, [](Builder& x) { x.f(BS, "text_angle_type"); });
        b.f(BS, "text_alignment").f(CMC, "text_color");
        b.f(BD, "text_height").f(B, "text_frame").f(B, "text_align_left").f(BD, "align_space");
        b.f(H, "block").f(CMC, "block_color").f(P3BD, "block_scale").f(B, "block_scale_on");
        b.f(BD, "block_rotation").f(B, "block_rotation_on").f(BS, "block_connection");
        b.f(BD, "scale").f(B, "annotative").f(B, "changed").f(BD, "break_size");
        b.f(BS, "attachment_direction", R2010).f(BS, "bottom_attachment", R2010);
        b.f(BS, "top_attachment", R2010);
        b.f(B, "unknown", R2013);
        DxfBuilder(s).custom(mleaderstyle_dxf, mleaderstyle_in);
    }
    // Registered apart from the names that readers look up: the writer makes its default records
    // with them. Those whose DXF form is not known are left out of read drawings; visual styles
    // are read by their own program.
    {
        Schema& s = r.define(default_only_key("MATERIAL"), 0, false);
        // The schema is registered under a key of its own, and the record's name is then set back
        // to the plain type name.
        s.name = "MATERIAL";
        Builder b(s.block);
        b.f(TV, "name").f(TV, "description");
        // The number is the place of the type in rest_types, 0 for MATERIAL. A wrong one would
        // compile all the same and write the default record of another type.
        kept_rest<0>(b);
    }
    {
        Schema& s = r.define(default_only_key("VISUALSTYLE"), 0, false);
        s.name = "VISUALSTYLE";
        Builder b(s.block);
        b.f(TV, "name");
        kept_rest<1>(b);
    }
    {
        Schema& s = r.define(default_only_key("ACDBSECTIONVIEWSTYLE"), 0, false);
        s.name = "ACDBSECTIONVIEWSTYLE";
        Builder b(s.block);
        // Without a name field ahead of it, the kept bits begin with the first bit of the type's
        // own data, and rest_enc asks for the default record by type alone.
        kept_rest<2>(b);
    }
    {
        Schema& s = r.define(default_only_key("ACDBDETAILVIEWSTYLE"), 0, false);
        s.name = "ACDBDETAILVIEWSTYLE";
        Builder b(s.block);
        kept_rest<3>(b);
    }
}

}  // namespace brivok_dwg::internal
