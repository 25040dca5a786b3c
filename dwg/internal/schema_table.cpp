// The program of ACAD_TABLE. A table is a block reference (its rendered block) with a grid of
// cells. Up to R2007 the grid is stored as rows of cells with their texts and overrides, then the
// table's own overrides (checked on a real R2000 file). From R2010 the table holds its content as
// a table-content record does: columns, rows of cells whose contents are values, fields or blocks,
// cell style overrides and the merged ranges, then its break data.
//
// DXF keeps the older form in every release: rows, columns, their sizes and a group 171 per cell,
// the cell's value from R2007 between "CELL_VALUE" and "ACVALUE_END". The newer form is written
// to DXF in the older one, and a table read from DXF is written to a newer release from it.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "dwg/internal/dxf_in.hpp"
#include "dwg/internal/dxf_out.hpp"
#include "dwg/internal/objects.hpp"
#include "dwg/internal/registry.hpp"
#include "dwg/internal/text.hpp"

namespace brivok_dwg::internal {

// The file's helpers, and the enumerators it spells bare, in a namespace of its own: compiled
// in one batch with its neighbours, they stay out of the other files' way.
namespace table_programs {
namespace {

using enum Code;
using enum Test;
using brivok_dxf::Tag;
using Tags = std::span<const Tag>;

// ---- Values (of cells and custom data) -----------------------------------------------------

// A value's data by its type: 1 (and 0) a BL, 2 a BD, 4 and 512 a text as bytes (UTF-16 from
// R2007), 8 a date as bytes, 16 and 32 points as bytes, 64 a handle. Kept as read: the data of
// the types read as bytes stay bytes.
void value_data(Streams& s, Value* f, std::uint8_t at) {
    BitReader& d = *s.dat;
    // The offsets count back over slots: at - 1 is value_type and at - 2 is value_flags, as
    // value() lays them out. A field put between them would make this read the wrong type and lose
    // its place in the stream.
    std::int64_t type = f[at - 1].integer();
    Value& v = f[at];
    // With flag bit 1 set nothing is read and the slot stays as it was. Before R2007 the flags are
    // not stored, so the release is tested first and the data is read whatever the slot holds.
    if (s.release >= Release::AC1021 && (f[at - 2].integer() & 1)) return;  // no data
    switch (type) {
        case 0:
        // The 32 bits are taken as signed before they are widened, so a stored 0xFFFFFFFF becomes
        // -1 and not 4294967295. The writer's cast back to 32 unsigned bits restores the same
        // pattern.
        case 1: v.v = std::int64_t{static_cast<std::int32_t>(d.BL())}; break;
        case 2: v.v = d.BD(); break;
        case 64: v.v = s.ref(); break;
        default: {
            std::uint32_t n = d.BL();
            // The length comes from the stream, so it is checked against what is left before any
            // bytes are taken. remaining() is divided by 8 to compare bytes with bytes: with 80
            // bits left, a length of 10 passes and 11 fails the read.
            if (n > d.remaining() / 8) {
                d.fail();
                return;
            }
            v.v = d.bytes(n);
            break;
        }
    }
}

void value_data_enc(WStreams& s, const Value* f, std::uint8_t at) {
    BitWriter& d = *s.dat;
    std::int64_t type = f[at - 1].integer();
    const Value& v = f[at];
    // The same test as in value_data: both sides must skip the data under the same condition, or
    // every field after it is shifted.
    if (s.release >= Release::AC1021 && (f[at - 2].integer() & 1)) return;
    switch (type) {
        case 0:
        case 1: d.BL(static_cast<std::uint32_t>(v.integer())); break;
        case 2: d.BD(v.real()); break;
        case 64: s.ref(v); break;
        default: {
            // Any type not listed above goes out as a length and raw bytes, so points and dates
            // return just as they were read. An empty vector writes a length of 0.
            const auto& b = v.bytes();
            d.BL(static_cast<std::uint32_t>(b.size()));
            d.bytes(b);
            break;
        }
    }
}

// A value's fields: flags (R2007+, bit 1 says there is no data), type, data, then (R2007+) the
// unit type, the format and the formatted text.
void value(Builder& b) {
    // The flags and the type must come directly before the data, which looks them up by position.
    // The value_ prefix keeps the names apart from those of the block the fields join, such as the
    // type of a cell's content.
    b.f(BL, "value_flags", R2007).f(BL, "value_type");
    b.custom(value_data, value_data_enc, {"value_data"});
    b.f(BL, "value_units", R2007).f(TV, "value_format", R2007).f(TV, "value_text", R2007);
}

// The text of a text value as UTF-8: UTF-16 from R2007, code-page bytes before (a text cell's
// own string stays what it was read as).
std::string value_string(const std::vector<std::uint8_t>& b, bool unicode) {
    // Trailing zeros are cut and zeros inside the text are kept. In UTF-16 the bytes 41 00 42 00
    // 00 00 are three units, of which the last is zero, so two remain and give "AB". An odd last
    // byte falls away in the division by two.
    std::string s;
    if (unicode) {
        std::size_t units = b.size() / 2;
        while (units > 0 && b[2 * units - 2] == 0 && b[2 * units - 1] == 0) --units;
        utf16_to_utf8(b.data(), units, s);
    } else {
        s.assign(b.begin(), b.end());
        while (!s.empty() && s.back() == '\0') s.pop_back();
    }
    return s;
}

std::vector<std::uint8_t> value_bytes(std::string_view utf8, bool unicode) {
    // The bytes before R2007 are copied unchanged and get no terminator. The UTF-16 form below
    // ends in a zero unit, which value_string cuts off again.
    if (!unicode) return std::vector<std::uint8_t>(utf8.begin(), utf8.end());
    std::u16string u;
    utf8_to_utf16(utf8, u);
    std::vector<std::uint8_t> out;
    // Low byte first, whatever the byte order of the machine: "A" becomes 41 00, and a character
    // outside the basic plane is two units, hence four bytes.
    for (char16_t c : u) {
        out.push_back(static_cast<std::uint8_t>(c));
        out.push_back(static_cast<std::uint8_t>(c >> 8));
    }
    out.push_back(0);
    out.push_back(0);
    return out;
}

void custom_data(Builder& b) {
    // The same list hangs on columns, rows and cells of the newer form. Each entry is a name
    // followed by a complete value, so value_data's look back at its neighbours works inside the
    // entry's own slots.
    b.f(BL, "num_custom");
    b.repeat("num_custom", "custom", [](Builder& x) {
        x.f(TV, "name");
        value(x);
    });
}

// ---- The form up to R2007 ------------------------------------------------------------------

// The number of cells (rows by columns) for the cell list; nothing is stored for it.
void cell_count(Streams& s, Value* f, std::uint8_t at) {
    // The product is taken only once it is known to be at most 2^31. The limit is tested by
    // division, which cannot overflow: with 3 rows, up to 715827882 columns pass. Zero rows skip
    // the division and give zero cells. On failure the count is set to 0, so that the cell list
    // has nothing to run over.
    std::int64_t rows = s.field("num_rows").integer(), cols = s.field("num_columns").integer();
    if (rows < 0 || cols < 0 || (rows > 0 && cols > (std::int64_t{1} << 31) / rows)) {
        s.dat->fail();
        f[at].v = std::int64_t{0};
        return;
    }
    f[at].v = rows * cols;
}
// Nothing to write, as the reader derives the count from the rows and columns already in the
// stream. The function stands so that both directions have their half.
void cell_count_enc(WStreams&, const Value*, std::uint8_t) {}

// A cell's text: present when the cell's value has no record of its own, up to R2004.
void cell_text(Streams& s, Value* f, std::uint8_t at) {
    // at - 1 is value_handle and at - 8 is the cell's type, counted over the field order in
    // older_form. Adding or moving a field between type and text means changing both offsets here
    // and in the writer. A cell that is not text, or has a value handle, reads nothing and gets an
    // empty string.
    f[at].v = f[at - 1].handle() == 0 && f[at - 8].integer() == 1 ? s.text() : std::string();
}
void cell_text_enc(WStreams& s, const Value* f, std::uint8_t at) {
    // A slot that holds no handle at all counts as a null one, so a cell that was never given a
    // value record still writes its text.
    const auto* h = std::get_if<HandleRef>(&f[at - 1].v);
    if ((!h || h->value == 0) && f[at - 8].integer() == 1) s.text(f[at].text());
}

void border_override(Builder& b, std::string_view flags, std::int64_t color, std::int64_t weight,
                     std::int64_t visible, std::string_view edge) {
    // An owned copy, since a string_view cannot be joined with +. The lambdas capture it by
    // reference and so rely on when() running them before it returns. For "top" the fields are
    // top_color, top_weight and top_visible.
    std::string e(edge);
    b.when(flags, MaskSet, color, [&](Builder& x) { x.f(CMC, e + "_color"); });
    b.when(flags, MaskSet, weight, [&](Builder& x) { x.f(BS, e + "_weight"); });
    b.when(flags, MaskSet, visible, [&](Builder& x) { x.f(BS, e + "_visible"); });
}

void older_form(Builder& b) {
    // Columns are counted before rows, yet the cells further down go row by row. The two counts
    // must be read before num_cells, which is worked out from them.
    b.f(BS, "value_flag").f(P3BD, "direction").f(BL, "num_columns").f(BL, "num_rows");
    b.repeat("num_columns", "column_widths", [](Builder& x) { x.f(BD, "width"); });
    b.repeat("num_rows", "row_heights", [](Builder& x) { x.f(BD, "height"); });
    b.f(H, "table_style");
    b.custom(cell_count, cell_count_enc, {"num_cells"});
    // The order of the first nine fields is fixed twice, by the stream and by the offsets in
    // cell_text. The value handle serves both kinds of cell: for type 2 it is the block shown,
    // which is how cells_of and table_in use it.
    b.repeat("num_cells", "cells", [](Builder& c) {
        c.f(BS, "type").f(RC, "edge_flags").f(B, "merged").f(B, "autofit").f(BL, "merge_width");
        c.f(BL, "merge_height").f(BD, "rotation").f(H, "value_handle");
        c.custom(cell_text, cell_text_enc, {"text"}, R2000, R2004);
        c.when("type", Equal, 2, [](Builder& x) {
            x.f(BD, "block_scale").f(B, "has_attdefs");
            x.when("has_attdefs", NonZero, 0, [](Builder& y) {
                y.f(BS, "num_attdefs");
                y.repeat("num_attdefs", "attdefs", [](Builder& z) { z.f(H, "attdef").f(BS, "index").f(TV, "text"); });
            });
        });
        c.f(B, "has_overrides");
        // Each bit of the mask says whether its field is stored, and the fields follow in the
        // order of the list, not grouped by edge across kinds. With overrides 0x21, only alignment
        // and text_height are there.
        c.when("has_overrides", NonZero, 0, [](Builder& x) {
            x.f(BL, "overrides").f(RC, "virtual_edges");
            x.when("overrides", MaskSet, 0x01, [](Builder& y) { y.f(BS, "alignment"); });
            x.when("overrides", MaskSet, 0x02, [](Builder& y) { y.f(B, "background_none"); });
            x.when("overrides", MaskSet, 0x04, [](Builder& y) { y.f(CMC, "background"); });
            x.when("overrides", MaskSet, 0x08, [](Builder& y) { y.f(CMC, "content_color"); });
            x.when("overrides", MaskSet, 0x10, [](Builder& y) { y.f(H, "text_style"); });
            x.when("overrides", MaskSet, 0x20, [](Builder& y) { y.f(BD, "text_height"); });
            // The three masks of an edge are its colour, weight and visibility bits, each four
            // bits above the one before. From one edge to the next each mask doubles: 0x40 for the
            // top colour, 0x80 for the right, 0x100 for the bottom, 0x200 for the left.
            border_override(x, "overrides", 0x40, 0x400, 0x4000, "top");
            border_override(x, "overrides", 0x80, 0x800, 0x8000, "right");
            border_override(x, "overrides", 0x100, 0x1000, 0x10000, "bottom");
            border_override(x, "overrides", 0x200, 0x2000, 0x20000, "left");
        });
        // Only R2007 stores the value inline here. The releases before it have the plain text
        // above instead, so a cell keeps its text in one of two places, and table_in fills both.
        c.range(R2007, R2007, [](Builder& x) {
            x.f(BL, "unknown");
            value(x);
        });
    });
    b.f(B, "has_table_overrides");
    b.when("has_table_overrides", NonZero, 0, [](Builder& x) {
        x.f(BL, "table_overrides");
        // Shortens the list below to a bit, a code and a name. As in border_override, the captures
        // by reference hold only while when() calls its lambda at once.
        auto when = [&x](std::int64_t bit, Code code, std::string name) {
            x.when("table_overrides", MaskSet, bit, [&](Builder& y) { y.f(code, name); });
        };
        when(0x1, B, "title_suppressed");
        when(0x2, B, "header_suppressed");
        when(0x4, BS, "flow_direction");
        when(0x8, BD, "horizontal_margin");
        when(0x10, BD, "vertical_margin");
        when(0x20, CMC, "title_color");
        when(0x40, CMC, "header_color");
        when(0x80, CMC, "data_color");
        when(0x100, B, "title_fill_none");
        when(0x200, B, "header_fill_none");
        when(0x400, B, "data_fill_none");
        when(0x800, CMC, "title_fill");
        when(0x1000, CMC, "header_fill");
        when(0x2000, CMC, "data_fill");
        when(0x4000, BS, "title_alignment");
        when(0x8000, BS, "header_alignment");
        when(0x10000, BS, "data_alignment");
        when(0x20000, H, "title_style");
        when(0x40000, H, "header_style");
        when(0x80000, H, "data_style");
        when(0x100000, BD, "title_height");
        when(0x200000, BD, "header_height");
        when(0x400000, BD, "data_height");
    });
    // Border colours, weights and visibility of the title, header and data rows: 18 each.
    for (auto [has, flags, code, prefix] : {std::tuple{"has_border_colors", "border_color_flags", CMC, "border_color"},
                                            std::tuple{"has_border_weights", "border_weight_flags", BS, "border_weight"},
                                            std::tuple{"has_border_visibility", "border_visibility_flags", BS, "border_visible"}}) {
        b.f(B, has);
        // The init captures make ordinary variables of the structured bindings, which the nested
        // lambda can then capture in its turn.
        b.when(has, NonZero, 0, [&, flags = flags, code = code, prefix = prefix](Builder& x) {
            x.f(BL, flags);
            // Bit i guards field i, and the fields stand in ascending order. Colour flags of 0x5
            // store border_color0 and border_color2 and nothing else; the last of the 18 is bit
            // 17, 0x20000.
            for (int i = 0; i < 18; ++i)
                x.when(flags, MaskSet, std::int64_t{1} << i,
                       [&](Builder& y) { y.f(code, std::string(prefix) + std::to_string(i)); });
        });
    }
}

// ---- The form from R2010 -------------------------------------------------------------------

void content_format(Builder& b) {
    // These fields join the block of a cell's content, which has fields of its own such as type,
    // so the prefix format_ is needed for a lookup by name to find the right one.
    b.f(BL, "format_overrides").f(BL, "format_flags").f(BL, "format_value_type").f(BL, "format_unit_type");
    b.f(TV, "format_text").f(BD, "format_rotation").f(BD, "format_scale").f(BL, "format_alignment");
    b.f(CMCX, "format_color").f(H, "format_style").f(BD, "format_height");
}

void newer_form(Builder& b) {
    // new_unknown3 is stored from R2013 and new_unknown4 in R2010 alone, so each release has
    // exactly one of them. Both keep their slot in the schema, and table_in may set one without
    // regard to the release written.
    b.f(RC, "new_unknown1").f(H, "new_unknown_handle").f(BL, "new_unknown2");
    b.f(BL, "new_unknown3", R2013).f(B, "new_unknown4", R2010, R2010);
    b.f(TV, "content_name").f(TV, "content_description");
    // num_columns and num_rows bear the same names as in the older form, so code such as table_in
    // and table_finish uses them for either.
    b.f(BL, "num_columns");
    b.repeat("num_columns", "columns", [](Builder& x) {
        x.f(TV, "name").f(BL, "custom_flags");
        custom_data(x);
        cell_style_data(x, "style_");
        x.f(BL, "style_id").f(BD, "width");
    });
    b.f(BL, "num_rows");
    // Cells are nested in their rows here, each row with its own count, where the older form has
    // one flat list. Rows may therefore differ in length, and table_finish takes each row's length
    // from its list.
    b.repeat("num_rows", "rows", [](Builder& x) {
        x.f(BL, "num_cells");
        x.repeat("num_cells", "cells", [](Builder& c) {
            c.f(BL, "state").f(TV, "tooltip").f(BL, "custom_flags");
            custom_data(c);
            c.f(BL, "has_link");
            c.when("has_link", NonZero, 0, [](Builder& y) {
                y.f(H, "link").f(BL, "link_rows").f(BL, "link_columns").f(BL, "link_unknown");
            });
            c.f(BL, "num_contents");
            c.repeat("num_contents", "contents", [](Builder& y) {
                // The type picks one of three payloads: 1 a value, 2 a field, 4 a block. Any other
                // type stores none of them and goes straight on to the attributes.
                y.f(BL, "type");
                y.when("type", Equal, 1, [](Builder& z) { value(z); });
                y.when("type", Equal, 2, [](Builder& z) { z.f(H, "field"); });
                y.when("type", Equal, 4, [](Builder& z) { z.f(H, "block"); });
                y.f(BL, "num_attributes");
                y.repeat("num_attributes", "attributes", [](Builder& z) {
                    z.f(H, "attdef").f(TV, "text").f(BL, "index");
                });
                y.f(BS, "has_format");
                y.when("has_format", NonZero, 0, [](Builder& z) { content_format(z); });
            });
            cell_style_data(c, "style_");
            c.f(BL, "style_id").f(BL, "geometry_flag");
            // Two similar names do different work: geometry_flag says whether there is any
            // geometry, and geometry_flags, stored inside it, whether the positions and sizes
            // follow.
            c.when("geometry_flag", NonZero, 0, [](Builder& y) {
                y.f(BL, "geometry_unknown").f(BD, "geometry_width").f(BD, "geometry_height");
                y.f(BL, "geometry_flags").f(H, "geometry_handle");
                y.when("geometry_flags", NonZero, 0, [](Builder& z) {
                    z.f(P3BD, "top_left").f(P3BD, "center").f(BD, "content_width").f(BD, "content_height");
                    z.f(BD, "width").f(BD, "height").f(BL, "flags");
                });
            });
        });
        x.f(BL, "custom_flags");
        custom_data(x);
        cell_style_data(x, "style_");
        x.f(BL, "style_id").f(BD, "height");
    });
    b.f(BL, "num_field_refs");
    b.repeat("num_field_refs", "field_refs", [](Builder& x) { x.f(H, "field"); });
    // The prefix differs from the style_ of columns, rows and cells, so the table's own style type
    // is found as table_style_type.
    cell_style_data(b, "table_style_");
    // The bounds are inclusive row and column indices counted from 0, as table_in makes them: a
    // merge of one row and three columns at the origin is 0, 0, 0, 2.
    b.f(BL, "num_merges");
    b.repeat("num_merges", "merges", [](Builder& x) {
        x.f(BL, "top").f(BL, "left").f(BL, "bottom").f(BL, "right");
    });
    b.f(H, "content_table_style");
    b.f(BS, "new_unknown5").f(P3BD, "direction").f(BL, "has_breaks");
    b.when("has_breaks", NonZero, 0, [](Builder& x) {
        x.f(BL, "break_options").f(BL, "break_flow").f(BD, "break_spacing").f(BL, "break_unknown1");
        x.f(BL, "break_unknown2").f(BL, "num_break_heights");
        x.repeat("num_break_heights", "break_heights", [](Builder& y) {
            y.f(P3BD, "position").f(BD, "height").f(BL, "flags");
        });
    });
    // Like the merges, a range includes its end: five rows in one piece are start 0, end 4.
    b.f(BL, "num_row_ranges");
    b.repeat("num_row_ranges", "row_ranges", [](Builder& x) {
        x.f(P3BD, "position").f(BL, "start").f(BL, "end");
    });
}

void define(Builder& b) {
    // The block reference's fields and handles come first, as a table is one. The two ranges below
    // do not overlap, so a release stores one form only, while the schema has slots for both. That
    // lets table_in fill both and leave the choice to the writer.
    insert_fields(b);
    insert_handles(b);
    b.range(R2000, R2007, older_form);
    b.range(R2010, R2018, newer_form);
}

// ---- The typed view the bridge repairs, and DXF ---------------------------------------------

const Block* sub(const Block& b, std::string_view list) { return item_block(b, list); }
const Value& at(std::span<const Value> item, const Block* b, std::string_view name) {
    // Stands in for a missing field. Being static it can be returned by reference, and callers can
    // ask for a field that only one form or release has without testing for it first.
    static const Value none;
    int k = b ? b->slot_of(name) : -1;
    return k < 0 ? none : item[static_cast<std::size_t>(k)];
}

// The text a cell shows: its own string (up to R2004), or its value's text.
std::string cell_shown(std::span<const Value> cell, const Block* cb, bool unicode) {
    // The order matters: the cell's own string first, then the formatted text, and the raw data
    // last. Only data held as bytes is decoded, so a number with no formatted text gives an empty
    // string.
    const Value& text = at(cell, cb, "text");
    if (!text.text().empty()) return text.text().str();
    if (!at(cell, cb, "value_text").text().empty()) return at(cell, cb, "value_text").text().str();
    const Value& data = at(cell, cb, "value_data");
    if (std::holds_alternative<std::vector<std::uint8_t>>(data.v)) return value_string(data.bytes(), unicode);
    return {};
}

// What one cell of either form gives DXF.
struct CellOut {
    // The defaults describe a plain text cell without flags or rotation. Cells of the newer form
    // fill in only the type, the text and the block, and leave the rest at these values.
    std::int64_t type = 1, edge_flags = 0, autofit = 0, overrides = 0, virtual_edges = 0;
    double rotation = 0;
    std::string text;
    std::uint64_t block = 0;
};

// Both tests are needed. A table read from DXF has rows filled whatever its release, so rows alone
// do not decide; and a late release without rows falls back to the older fields.
bool newer(const Record& r, Release release) { return release >= Release::AC1024 && !fv(r, "rows").items().empty(); }

// Both branches give the cells row by row from the top left, the order in which DXF lists them and
// in which table_dxf matches them with the merges by index.
std::vector<CellOut> cells_of(const Record& r, Release release) {
    std::vector<CellOut> out;
    const Block& rb = r.schema->block;
    const bool unicode = release >= Release::AC1021;
    if (release < Release::AC1024) {
        const Block* cb = sub(rb, "cells");
        for (auto c : fv(r, "cells").items()) {
            CellOut o;
            o.type = at(c, cb, "type").integer();
            o.edge_flags = at(c, cb, "edge_flags").integer();
            o.autofit = at(c, cb, "autofit").integer();
            o.overrides = at(c, cb, "overrides").integer();
            o.virtual_edges = at(c, cb, "virtual_edges").integer();
            o.rotation = at(c, cb, "rotation").real();
            o.text = cell_shown(c, cb, unicode);
            // In a text cell the same handle slot can point to a value record, so it is taken as a
            // block only for type 2.
            o.block = o.type == 2 ? at(c, cb, "value_handle").handle() : 0;
            out.push_back(std::move(o));
        }
        return out;
    }
    const Block* rowb = sub(rb, "rows");
    const Block* cb = rowb ? sub(*rowb, "cells") : nullptr;
    const Block* contb = cb ? sub(*cb, "contents") : nullptr;
    for (auto row : fv(r, "rows").items())
        for (auto c : at(row, rowb, "cells").items()) {
            CellOut o;
            const Items& contents = at(c, cb, "contents").items();
            if (!contents.empty()) {
                // DXF gets one content per cell, so the first one stands for the cell and any
                // further ones are passed over. A cell without contents goes out as an empty text
                // cell.
                auto first = contents[0];
                if (at(first, contb, "type").integer() == 4) {
                    o.type = 2;
                    o.block = at(first, contb, "block").handle();
                } else {
                    // Always decoded as UTF-16, because this branch is reached only from R2010 on.
                    o.text = cell_shown(first, contb, true);
                }
            }
            out.push_back(std::move(o));
        }
    return out;
}

// The table's rows, columns and merges as the bridge repairs them.
void table_finish(Record& r) {
    // Built aside and moved into the record at the end, replacing any earlier view. Rows of the
    // newer form are preferred when there are any, so a table read from DXF is described by its
    // nested rows and its merge ranges.
    TableData t;
    const Block& rb = r.schema->block;
    const Items& old_cells = fv(r, "cells").items();
    const Items& rows = fv(r, "rows").items();
    if (!rows.empty()) {
        const Block* rowb = sub(rb, "rows");
        const Block* mb = sub(rb, "merges");
        // A negative count is raised to 0 first, as the cast to unsigned would turn -1 into a huge
        // number.
        t.columns = static_cast<std::uint64_t>(std::max<std::int64_t>(fv(r, "num_columns").integer(), 0));
        // Each row gets as many default cells as it really has. In this form the merges are not in
        // the cells but in the list of ranges filled next.
        for (auto row : rows) t.rows.emplace_back(at(row, rowb, "cells").items().size());
        for (auto m : fv(r, "merges").items())
            t.merges.push_back({static_cast<std::uint64_t>(at(m, mb, "top").integer()),
                                static_cast<std::uint64_t>(at(m, mb, "left").integer()),
                                static_cast<std::uint64_t>(at(m, mb, "bottom").integer()),
                                static_cast<std::uint64_t>(at(m, mb, "right").integer())});
    } else {
        const Block* cb = sub(rb, "cells");
        std::int64_t nrows = fv(r, "num_rows").integer(), ncols = fv(r, "num_columns").integer();
        t.columns = static_cast<std::uint64_t>(std::max<std::int64_t>(ncols, 0));
        std::size_t k = 0;
        // Cuts the flat list into rows and stops when it runs out, so a count larger than the list
        // neither reads past it nor adds rows without end. With three columns and five cells the
        // rows have 3 and 2 cells.
        for (std::int64_t i = 0; i < nrows && k < old_cells.size(); ++i) {
            auto& row = t.rows.emplace_back();
            for (std::int64_t j = 0; j < ncols && k < old_cells.size(); ++j, ++k) {
                auto c = old_cells[k];
                row.push_back({static_cast<std::int32_t>(at(c, cb, "merged").integer()),
                               static_cast<std::int32_t>(at(c, cb, "merge_width").integer()),
                               static_cast<std::int32_t>(at(c, cb, "merge_height").integer())});
            }
        }
    }
    r.table = std::move(t);
}

void table_dxf(DxfOut& w, const Record& r) {
    const Release rel = w.release();
    // Inside this function the name is the flag and hides the function newer_form. It chooses the
    // source of each field that the two forms keep in different places.
    const bool newer_form = newer(r, rel);
    w.tag(100, "AcDbBlockReference");
    std::string_view block = w.name_of(fv(r, "block").handle());
    w.tag(2, block);
    w.point(10, fv(r, "insertion").point());
    // A scale that was never set is taken as 1 on each axis. Only factors other than 1 are
    // written, which matches the default table_in uses for a missing group.
    Point3 sc = std::holds_alternative<Point3>(fv(r, "scale").v) ? fv(r, "scale").point() : Point3{1, 1, 1};
    if (sc.x != 1) w.real(41, sc.x);
    if (sc.y != 1) w.real(42, sc.y);
    if (sc.z != 1) w.real(43, sc.z);
    if (double a = fv(r, "rotation").real()) w.real(50, rad_to_deg(a));
    // Left out both when it is the usual Z axis and when it is the zero vector, which is no
    // direction at all.
    if (fv(r, "extrusion").point() != Point3{0, 0, 1} && fv(r, "extrusion").point() != Point3{})
        w.point(210, fv(r, "extrusion").point());
    w.tag(100, "AcDbTable");
    if (rel >= Release::AC1024) w.tag(280, std::int64_t{0});
    w.ref(342, fv(r, newer_form ? "content_table_style" : "table_style").handle());
    w.ref(343, fv(r, "block").handle());
    w.point(11, fv(r, "direction").point());
    w.tag(90, newer_form ? std::int64_t{22} : fv(r, "value_flag").integer());
    std::vector<double> heights, widths;
    if (newer_form) {
        const Block* rowb = sub(r.schema->block, "rows");
        const Block* colb = sub(r.schema->block, "columns");
        for (auto row : fv(r, "rows").items()) heights.push_back(at(row, rowb, "height").real());
        for (auto col : fv(r, "columns").items()) widths.push_back(at(col, colb, "width").real());
    } else {
        // An item of these lists has a single field, so slot 0 is the height or the width.
        for (auto h : fv(r, "row_heights").items()) heights.push_back(h[0].real());
        for (auto x : fv(r, "column_widths").items()) widths.push_back(x[0].real());
    }
    // The counts come from the lists gathered above and not from num_rows and num_columns, so they
    // agree with the number of 141 and 142 groups that follow.
    w.tag(91, static_cast<std::int64_t>(heights.size()));
    w.tag(92, static_cast<std::int64_t>(widths.size()));
    w.tag(93, newer_form ? 0 : fv(r, "table_overrides").integer());
    w.tag(94, newer_form ? 0 : fv(r, "border_color_flags").integer());
    w.tag(95, newer_form ? 0 : fv(r, "border_weight_flags").integer());
    w.tag(96, newer_form ? 0 : fv(r, "border_visibility_flags").integer());
    for (double h : heights) w.real(141, h);
    for (double x : widths) w.real(142, x);
    std::vector<CellOut> cells = cells_of(r, rel);
    // Merges from the typed view, which the bridge may have completed.
    std::vector<TableCell> merge;
    // Flattened row by row, so that index k here and index k in cells mean the same cell.
    if (r.table)
        for (const auto& row : r.table->rows)
            for (const auto& c : row) merge.push_back(c);
    for (std::size_t k = 0; k < cells.size(); ++k) {
        const CellOut& c = cells[k];
        // A cell for which the typed view has no entry is written as unmerged, one by one.
        TableCell m = k < merge.size() ? merge[k] : TableCell{0, 1, 1};
        w.tag(171, c.type);
        w.tag(172, c.edge_flags);
        w.tag(173, std::int64_t{m.merged});
        w.tag(174, c.autofit);
        // A merged cell of size 0 by 0 keeps its zeros; in any other case the size is raised to at
        // least 1. Merged with width 3 and height 0 gives 3 and 1, while an unmerged cell of width
        // 0 gives 1.
        w.tag(175, std::int64_t{m.merged && m.merge_width == 0 && m.merge_height == 0 ? 0 : std::max(m.merge_width, 1)});
        w.tag(176, std::int64_t{m.merged && m.merge_width == 0 && m.merge_height == 0 ? 0 : std::max(m.merge_height, 1)});
        // Group 177 is a 16-bit integer in DXF, so the mask is cut to its low 16 bits there; group
        // 91 has room for all of it.
        if (rel >= Release::AC1021) w.tag(91, c.overrides);
        else w.tag(177, c.overrides & 0xFFFF);
        w.tag(178, c.virtual_edges);
        w.real(145, c.rotation);
        // A block cell ends with its handle. The continue keeps the value and text groups below to
        // text cells.
        if (c.type == 2) {
            w.ref(340, c.block);
            continue;
        }
        if (rel >= Release::AC1021) {
            w.tag(92, std::int64_t{0});
            w.tag(301, "CELL_VALUE");
            w.tag(93, std::int64_t{6});
            // 4 is the text type of value_data: whatever type the value had, it goes out as the
            // text the cell shows.
            w.tag(90, std::int64_t{4});
        }
        // Long texts go in pieces of 250 characters, the last as group 1.
        std::string_view text = c.text;
        // The limit is on the length in the string's own bytes, and a text of exactly 250 goes
        // whole into group 1. The loop relies on dxf_piece_length returning more than 0. Group 1
        // is written even when the text is empty.
        while (text.size() > 250) {
            const std::size_t n = dxf_piece_length(text, 250);
            w.caret_text(2, text.substr(0, n));
            text.remove_prefix(n);
        }
        w.caret_text(1, text);
        if (rel >= Release::AC1021) {
            w.tag(94, std::int64_t{0});
            w.tag(300, "");
            // The formatted text repeats the whole string in one group, unsplit, so it is taken
            // from c.text and not from the view the loop has shortened.
            w.caret_text(302, c.text);
            w.tag(304, "ACVALUE_END");
        }
    }
}

// ---- DXF in: both forms from the older one --------------------------------------------------

struct CellIn {
    // The defaults hold for groups a file leaves out, and for cells it leaves out altogether: an
    // unmerged text cell, one by one and empty.
    std::int64_t type = 1, edge_flags = 0, merged = 0, autofit = 0, width = 1, height = 1, virtual_edges = 0;
    double rotation = 0;
    std::string text;
    std::uint64_t block = 0;
};

void table_in(DxfIn& in) {
    Record& r = in.rec();
    const Block& rb = r.schema->block;
    Tags all = in.tags;
    Tags ref = in.subclass("AcDbBlockReference");
    Tags t = in.after("AcDbTable");
    // When the subclass marker yields nothing, all tags are searched instead; the block
    // reference's groups get the same fallback below.
    if (t.empty()) t = all;
    auto real_in = [](Tags g, int c, double fallback) {
        const Tag* x = DxfIn::find(c, g);
        return x ? finite(x->f64()) : fallback;
    };
    in.set_name("block", Table::Block, DxfIn::find(2, ref.empty() ? all : ref) ? DxfIn::find(2, ref.empty() ? all : ref)->str() : "", 5);
    Tags head = ref.empty() ? all : ref;
    in.set("insertion", Point3{real_in(head, 10, 0), real_in(head, 20, 0), real_in(head, 30, 0)});
    // A missing factor must read as 1 and not 0, since the writer leaves out factors of 1. The
    // extrusion's Z is treated in the same way.
    in.set("scale", Point3{real_in(head, 41, 1), real_in(head, 42, 1), real_in(head, 43, 1)});
    in.set("rotation", deg_to_rad(real_in(head, 50, 0)));
    in.set("extrusion", Point3{real_in(head, 210, 0), real_in(head, 220, 0), real_in(head, 230, 1)});
    in.set("has_attribs", std::int64_t{0});
    std::uint64_t style = DxfIn::hex(DxfIn::find(342, t));
    // Each form has its own field for the style, so the one handle is stored in both.
    in.set_handle("table_style", style, 5);
    in.set_handle("content_table_style", style, 5);
    Point3 dir{real_in(t, 11, 1), real_in(t, 21, 0), real_in(t, 31, 0)};
    in.set("direction", dir);
    in.set("value_flag", DxfIn::find(90, t) ? DxfIn::find(90, t)->i64() : std::int64_t{22});

    // Rows, columns and cells, in file order; a cell's groups run to the next 171.
    std::vector<double> heights, widths;
    std::vector<CellIn> cells;
    std::int64_t nrows = 0, ncols = 0;
    bool in_value = false;
    // The first 171 divides the groups in two. Before it they describe the table, after it the
    // last cell begun. The codes 91 and 92 occur on both sides, so testing for an empty cell list
    // keeps a cell's 91 from being taken as the row count.
    for (const Tag& x : t) {
        // Codes from 1000 up are extended data, which comes after the object's own groups.
        if (x.code >= 1000) break;
        if (x.code == 171) {
            cells.emplace_back().type = x.i64();
            in_value = false;
            continue;
        }
        if (cells.empty()) {
            switch (x.code) {
                case 91: nrows = x.i64(); break;
                case 92: ncols = x.i64(); break;
                case 141: heights.push_back(finite(x.f64())); break;
                case 142: widths.push_back(finite(x.f64())); break;
                default: break;
            }
            continue;
        }
        CellIn& c = cells.back();
        if (x.code == 301) in_value = true;
        else if (x.code == 304) in_value = false;
        switch (x.code) {
            case 172: c.edge_flags = x.i64(); break;
            case 173: c.merged = x.i64(); break;
            case 174: c.autofit = x.i64(); break;
            case 175: c.width = x.i64(); break;
            case 176: c.height = x.i64(); break;
            case 178: c.virtual_edges = x.i64(); break;
            case 145: c.rotation = finite(x.f64()); break;
            case 340: c.block = DxfIn::hex(&x); break;
            case 2:
            case 3: c.text += x.str(); break;
            case 1:
                if (!in_value || c.text.empty()) c.text += x.str();
                break;
            default: break;
        }
    }
    // The counts come from the file and set the size of everything below. Each is held to 0 to
    // 10000, which also keeps the product from overflowing. A grid of more than a million cells is
    // dropped whole: 1000 by 1000 stays, 2000 by 1000 becomes an empty table.
    nrows = std::clamp<std::int64_t>(nrows, 0, 10000);
    ncols = std::clamp<std::int64_t>(ncols, 0, 10000);
    if (nrows * ncols > 1'000'000) nrows = ncols = 0;
    // From here on the lists have exactly the sizes the counts promise. Missing sizes and cells
    // get defaults and surplus ones are cut, so the loops below can index without tests.
    heights.resize(static_cast<std::size_t>(nrows), 0.27);
    widths.resize(static_cast<std::size_t>(ncols), 2.5);
    cells.resize(static_cast<std::size_t>(nrows * ncols));
    // A cell's control characters and carets stand as caret escapes in DXF, as themselves in DWG.
    for (CellIn& c : cells) c.text = caret_decoded(c.text);
    in.set("num_rows", nrows);
    in.set("num_columns", ncols);
    // Not stored in the file, but set here because on this path cell_count does not run to work it
    // out.
    in.set("num_cells", nrows * ncols);

    // The older form.
    Items& cw = in.list("column_widths");
    for (double x : widths) in.add(cw)[0].v = x;
    Items& rh = in.list("row_heights");
    for (double x : heights) in.add(rh)[0].v = x;
    Items& oc = in.list("cells");
    const Block* cb = sub(rb, "cells");
    // Stricter than at(): a name the block does not have is reported as an error and not passed
    // over, so a renamed field shows up here at once.
    auto put = [](std::span<Value> item, const Block* b, std::string_view name, auto v) {
        int k = b->slot_of(name);
        if (k < 0) field_error("ACAD_TABLE", name);
        item[static_cast<std::size_t>(k)].v = v;
    };
    for (const CellIn& c : cells) {
        auto item = in.add(oc);
        put(item, cb, "type", c.type);
        put(item, cb, "edge_flags", c.edge_flags);
        put(item, cb, "merged", std::int64_t{c.merged != 0});
        put(item, cb, "autofit", c.autofit);
        put(item, cb, "merge_width", c.width);
        put(item, cb, "merge_height", c.height);
        put(item, cb, "rotation", c.rotation);
        // A text cell gets a null handle, and this is what makes cell_text_enc write its string.
        put(item, cb, "value_handle", HandleRef{5, c.type == 2 ? c.block : 0});
        put(item, cb, "text", c.text);
        // With 0 here no override mask or override field is stored for the cell.
        put(item, cb, "has_overrides", std::int64_t{0});
        put(item, cb, "block_scale", 1.0);
        put(item, cb, "value_type", std::int64_t{4});
        put(item, cb, "value_flags", std::int64_t{0});
        // UTF-16 without a look at the release, because these value fields are stored only from
        // R2007 on. Earlier releases use the text field set above.
        put(item, cb, "value_data", value_bytes(c.text, true));
        put(item, cb, "value_text", c.text);
    }

    // The newer form: columns, rows of cells with one text value each, the merged ranges.
    const Block* colb = sub(rb, "columns");
    const Block* rowb = sub(rb, "rows");
    const Block* ncb = sub(*rowb, "cells");
    const Block* contb = sub(*ncb, "contents");
    Items& cols = in.list("columns");
    for (double x : widths) {
        auto item = in.add(cols);
        put(item, colb, "width", x);
        put(item, colb, "style_type", std::int64_t{3});
        // An empty list still carries the width of its items, taken from the number of fields in
        // the nested block.
        put(item, colb, "custom", Items(0, sub(*colb, "custom")->names.size()));
    }
    Items& rows = in.list("rows");
    Items& merges = in.list("merges");
    const Block* mb = sub(rb, "merges");
    for (std::int64_t i = 0; i < nrows; ++i) {
        auto row = in.add(rows);
        put(row, rowb, "height", heights[static_cast<std::size_t>(i)]);
        put(row, rowb, "style_type", std::int64_t{2});
        put(row, rowb, "num_cells", ncols);
        put(row, rowb, "custom", Items(0, sub(*rowb, "custom")->names.size()));
        // Built by hand and moved into the row when its cells are complete. The row's own span
        // stays usable meanwhile, since nothing is added to rows inside the inner loop.
        Items row_cells(0, ncb->names.size());
        for (std::int64_t j = 0; j < ncols; ++j) {
            const CellIn& c = cells[static_cast<std::size_t>(i * ncols + j)];
            auto cell = std::span<Value>();
            // Storage first, then the count, then the span: resizing may move the values, so a
            // span taken before it would point to freed memory.
            row_cells.values.resize((row_cells.count + 1) * row_cells.width);
            ++row_cells.count;
            cell = row_cells[row_cells.count - 1];
            put(cell, ncb, "style_type", std::int64_t{1});
            put(cell, ncb, "custom", Items(0, sub(*ncb, "custom")->names.size()));
            Items contents(0, contb->names.size());
            // An empty text cell gets no content at all; any other cell gets exactly one.
            if (c.type == 2 || !c.text.empty()) {
                contents.values.resize(contb->names.size());
                contents.count = 1;
                auto content = contents[0];
                // The numbering changes between the forms: a block is type 2 as a cell of the
                // older form and type 4 as a content of the newer one.
                put(content, contb, "type", std::int64_t{c.type == 2 ? 4 : 1});
                put(content, contb, "block", HandleRef{5, c.block});
                put(content, contb, "value_flags", std::int64_t{0});
                put(content, contb, "value_type", std::int64_t{4});
                put(content, contb, "value_data", value_bytes(c.text, true));
                put(content, contb, "value_text", c.text);
                put(content, contb, "attributes", Items(0, sub(*contb, "attributes")->names.size()));
            }
            put(cell, ncb, "num_contents", static_cast<std::int64_t>(contents.count));
            put(cell, ncb, "contents", std::move(contents));
            // Only the cell that carries the size makes a range; a merged cell of size 0 or 1 both
            // ways adds none. A cell in row 2, column 1 with width 3 and height 2 gives top 2,
            // left 1, bottom 3, right 3.
            if (c.merged && (c.width > 1 || c.height > 1)) {
                auto m = in.add(merges);
                put(m, mb, "top", i);
                put(m, mb, "left", j);
                put(m, mb, "bottom", i + c.height - 1);
                put(m, mb, "right", j + c.width - 1);
            }
        }
        put(row, rowb, "cells", std::move(row_cells));
    }
    in.set("num_merges", static_cast<std::int64_t>(merges.count));
    in.set("table_style_type", std::int64_t{4});
    in.set("new_unknown4", std::int64_t{1});
    in.set("new_unknown5", std::int64_t{38});
    Items& ranges = in.list("row_ranges");
    // One range covers all rows, starting at the insertion point, which must therefore be set by
    // now. An empty table gets none, as its end would be -1.
    if (nrows > 0) {
        auto range = in.add(ranges);
        const Block* rrb = sub(rb, "row_ranges");
        put(range, rrb, "position", in.field("insertion").point());
        put(range, rrb, "start", std::int64_t{0});
        put(range, rrb, "end", nrows - 1);
    }
    in.set("num_row_ranges", static_cast<std::int64_t>(ranges.count));
    // Must come last, because it reads the lists and counts filled above.
    table_finish(r);
}

}  // namespace
}  // namespace table_programs

void define_table(Registry& r) {
    using namespace table_programs;
    Schema& s = r.define("ACAD_TABLE", 0, true);
    Builder b(s.block);
    // The schema is laid out before the hooks are attached. table_finish serves as the schema's
    // finish step, and table_in also calls it directly.
    define(b);
    s.finish = table_finish;
    DxfBuilder(s).custom(table_dxf, table_in);
}

}  // namespace brivok_dwg::internal
