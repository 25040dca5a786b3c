/*
 * Carries the data of tables and table styles between the document and DXF groups. Writing builds
 * one JSON object, checks its size and cuts it into strings that follow a keyword, TABLEX for a
 * table and CELLSTYLES for a style; reading finds the keyword, joins the strings, parses them and
 * applies the same limits again. A table style is first read from its plain groups, and its JSON
 * is then laid over the result. JSON that is missing or cannot be read leaves the table, or the
 * style read so far, as it is. A table must have its cells before its extra data is read, because
 * entries are matched to existing rows and columns.
 */
#include "io/dxf_table/table_data.hpp"

#include <array>
#include <cmath>

#include <fmt/format.h>

#include "base/json_sink.hpp"
#include "base/quote.hpp"
#include "base/utf8.hpp"
#include "doc/entity/lineweight.hpp"
#include "doc/entity/table.hpp"
#include "doc/json_reader.hpp"
#include "doc/table_style.hpp"
#include "doc/table_style_json.hpp"
#include "dxf/caret.hpp"
#include "dxf/group_code.hpp"
#include "dxf/log.hpp"
#include "dxf/number.hpp"
#include "geom/finite.hpp"
#include "io/dxf_ext/framing.hpp"
#include "io/dxf_ext/json_payload.hpp"
#include "io/dxf_read/groups.hpp"

namespace brivok_io::dxf_table {

namespace gc = brivok_dxf::gc;

namespace utf8 = brivok_base::utf8;

namespace json = brivok_doc::json;
using brivok_color::Color;
using brivok_doc::entity::Lineweight;
using brivok_doc::entity::Table;
using brivok_doc::tables::TableStyle;
using brivok_doc::tables::cellstyle::CellBorder;
using brivok_doc::tables::cellstyle::CellStyle;
using brivok_doc::tables::tablebreak::DataLink;
using brivok_doc::tables::tablebreak::TableBreak;
using brivok_base::json::TextSink;
using json::Reader;
using Tok = json::Reader::Token;

namespace {

void warn(const std::string& message) { brivok_dxf::log::warn(dxf_ext::kLogTarget, message); }

// The payload pieces of a JSON text, or none (with a message) when the reader would refuse the
// joined text for its size.
std::optional<Texts> pieces(std::string_view what, const std::string& json_text) {
    // Measured after the backslashes are protected, because that is the text whose pieces
    // group_payload() joins and measures against the same limit.
    const std::string text = dxf_ext::protect_backslashes(json_text);
    if (text.size() > kPayloadBytes) {
        warn(fmt::format("{} take {} bytes, more than the {} a file keeps; they were not saved", what, text.size(),
                         kPayloadBytes));
        return std::nullopt;
    }
    return chunks(text);
}

// ---- Groups of a record: the first of a code within a run.
const Tag* first(Tags tags, std::int32_t code) {
    for (const Tag& t : tags)
        if (t.code == code) return &t;
    return nullptr;
}

// 0 is by block and 1 to 255 are indexed colours. Everything else, such as 256 or a negative
// number, is by layer.
Color color_of(std::int64_t v) {
    if (v == 0) return Color::by_block();
    if (v >= 1 && v <= 255) return Color::index(static_cast<std::uint8_t>(v));
    return Color::by_layer();
}

// Weights are in hundredths of a millimetre, so 25 is 0.25 mm. The order of the tests matters: a
// value that does not fit 16 bits becomes by block, while one that fits but has no meaning here,
// such as 212 or -7, falls through to by layer together with -1.
Lineweight lineweight_of(std::int64_t v) {
    if (v < -32768 || v > 32767) return Lineweight::by_block();
    if (v == -3) return Lineweight::default_weight();
    if (v == -2) return Lineweight::by_block();
    if (v >= 0 && v <= 211) return Lineweight::mm100(static_cast<std::uint16_t>(v));
    return Lineweight::by_layer();
}

// The position in this array fixes the group codes of a border, for writing and reading alike:
// position k goes with 274 + k, 284 + k and 64 + k, so the bottom border at 2 has 276, 286 and 66.
// Both overloads must keep the same order. The pointers lead into c and are good only as long as
// it lives.
std::array<CellBorder*, 6> borders_of(CellStyle& c) {
    auto& b = c.borders;
    return {&b.top, &b.insideH, &b.bottom, &b.left, &b.insideV, &b.right};
}
std::array<const CellBorder*, 6> borders_of(const CellStyle& c) {
    const auto& b = c.borders;
    return {&b.top, &b.insideH, &b.bottom, &b.left, &b.insideV, &b.right};
}

// Keeps infinities and values that are not numbers out of the written groups.
double finite(double v) { return std::isfinite(v) ? v : 0.0; }

// One cell entry of TABLEX: [row, column, style, formula or null].
struct CellEntry {
    std::uint64_t row = 0;
    std::uint64_t col = 0;
    std::string style;
    std::optional<std::string> formula;
};

// Accepts a number of either integer token as long as it is not negative. The token is consumed
// only on success.
std::optional<std::uint64_t> read_index(Reader& r) {
    std::optional<std::uint64_t> v;
    if (r.peek() == Tok::UInt) v = r.uint_value();
    else if (r.peek() == Tok::Int && r.int_value() >= 0) v = static_cast<std::uint64_t>(r.int_value());
    if (v) r.next();
    return v;
}

// Takes exactly four elements, as in [2, 0, "Title", null]. A refusal leaves the reader somewhere
// inside the array, so reading cannot go on with the next entry.
std::optional<CellEntry> read_cell_entry(Reader& r) {
    if (r.peek() != Tok::BeginArray) return std::nullopt;
    r.next();
    CellEntry e;
    auto row = read_index(r);
    if (!row) return std::nullopt;
    auto col = read_index(r);
    if (!col) return std::nullopt;
    if (r.peek() != Tok::String) return std::nullopt;
    e.row = *row;
    e.col = *col;
    e.style = r.text();
    r.next();
    if (r.peek() == Tok::String) {
        e.formula = r.text();
    } else if (r.peek() != Tok::Null) {
        return std::nullopt;
    }
    r.next();
    if (r.peek() != Tok::EndArray) return std::nullopt;
    r.next();
    return e;
}

std::optional<std::string> read_text(Reader& r) {
    if (r.peek() != Tok::String) return std::nullopt;
    std::string s = r.text();
    r.next();
    return s;
}

}  // namespace

Texts chunks(std::string_view text) { return dxf_ext::weighted_pieces(text, 250); }

namespace {

// The payload after the keyword in an application group (see `payload`).
std::optional<std::string> group_payload(Tags group, std::string_view keyword) {
    std::string buf;
    std::size_t i = 0;
    while (i < group.size() &&
           !(group[i].code == gc::kXdataString && brivok_dxf::trim(dxf_read::text_view(group[i], buf)) == keyword))
        ++i;
    // No keyword gives no payload, whereas a keyword with no string after it gives an empty one.
    if (i == group.size()) return std::nullopt;
    std::string out;
    for (++i; i < group.size(); ++i) {
        if (group[i].code != gc::kXdataString) continue;
        const std::string_view piece = dxf_read::text_view(group[i], buf);
        // Tested before the piece is added, so the joined text never grows past the limit. Text
        // that is too long is refused whole, because JSON cut short could not be parsed.
        if (out.size() + piece.size() > kPayloadBytes) return std::nullopt;
        // The pieces are joined untrimmed, unlike the keyword: a space at the edge of a piece may
        // belong to a name in the JSON.
        out += piece;
    }
    return out;
}

// The part of a table's application group where the TABLEX keyword can stand: past the table's
// own items (1000 "TABLE", its flags and height, then 1000 its style name), so that a style
// named "TABLEX" is read as the name it is and not as the keyword.
Tags past_table_items(Tags group) {
    std::string buf;
    std::size_t i = 0;
    while (i < group.size() && !(group[i].code == gc::kXdataString && dxf_read::text_view(group[i], buf) == "TABLE")) ++i;
    // Without the TABLE item there is nothing to step over, and the whole group is searched.
    if (i == group.size()) return group;
    for (++i; i < group.size(); ++i)
        if (group[i].code == gc::kXdataString) return group.subspan(i + 1);
    // TABLE without a style name after it leaves an empty range, so no keyword is found.
    return group.subspan(group.size());
}

}  // namespace

std::optional<std::string> payload(Tags record, std::string_view keyword) {
    return group_payload(dxf_ext::xdata(record, dxf_ext::kApp), keyword);
}

// ---- Tables ----

Texts table_xdata(const Table& t) {
    // Counts what had to be shortened or dropped, so that one message for the table is given at
    // the end instead of one for each cell.
    std::size_t long_names = 0, long_formulas = 0;
    auto name = [&](const std::string& s) {
        // Lengths are counted in characters and not bytes, so a name is cut between characters and
        // stays valid UTF-8.
        if (utf8::count(s) <= kStyleChars) return s;
        ++long_names;
        return std::string(utf8::first_chars(s, kStyleChars));
    };
    bool any_cell = false;
    for (const auto& row : t.cells)
        for (const auto& cell : row) any_cell = any_cell || !cell.style.empty() || cell.formula.has_value();
    // A table with none of these extras gets no TABLEX data at all.
    if (t.rowStyles.empty() && !any_cell && !t.breaks && !t.dataLink) return {};

    std::string text;
    TextSink s(text);
    s.begin_object();
    s.member_uint("v", 1);
    if (!t.rowStyles.empty()) {
        s.key("rows");
        s.begin_array();
        for (const std::string& r : t.rowStyles) s.string(name(r));
        s.end_array();
    }
    if (any_cell) {
        s.key("cells");
        s.begin_array();
        for (std::size_t r = 0; r < t.cells.size(); ++r) {
            for (std::size_t c = 0; c < t.cells[r].size(); ++c) {
                const auto& cell = t.cells[r][c];
                // Plain cells are left out, which is why each entry carries its row and column.
                if (cell.style.empty() && !cell.formula) continue;
                s.begin_array();
                s.uinteger(r);
                s.uinteger(c);
                s.string(name(cell.style));
                // A formula that is too long is written as null, not cut, since a shortened
                // formula would mean something else. The style of the cell is still saved.
                if (cell.formula && utf8::count(*cell.formula) <= kFormulaChars) {
                    s.string(*cell.formula);
                } else {
                    if (cell.formula) ++long_formulas;
                    s.null();
                }
                s.end_array();
            }
        }
        s.end_array();
    }
    if (t.breaks) {
        // Worked on as a copy, so that cutting the lists does not change the table being saved.
        TableBreak b = *t.breaks;
        if (b.heights.size() > kBreakEntries || b.offsets.size() > kBreakEntries) {
            warn(fmt::format("the break settings of a table were saved with their first {} heights and offsets",
                             kBreakEntries));
            if (b.heights.size() > kBreakEntries) b.heights.resize(kBreakEntries);
            if (b.offsets.size() > kBreakEntries) b.offsets.resize(kBreakEntries);
        }
        // JSON has no way to write an infinity or a value that is not a number, so one such value
        // leaves out all the break settings.
        if (brivok_geom::finite::is_finite(b)) {
            s.key("breaks");
            serialize(s, b);
        } else {
            warn("the break settings of a table hold a value that is not a finite number; they were not saved");
        }
    }
    if (t.dataLink) {
        const std::string_view path = t.dataLink->path;
        // The same test as in read_table_xdata(), so a path written here is not refused there for
        // its length or for being blank.
        if (!brivok_dxf::trim(path).empty() && path.size() <= kLinkBytes) {
            s.key("link");
            serialize(s, *t.dataLink);
        } else {
            warn(fmt::format("a table's data link path of {} bytes was not saved", path.size()));
        }
    }
    s.end_object();
    if (long_names > 0) warn(fmt::format("{} style names of a table were saved cut to {} characters", long_names, kStyleChars));
    if (long_formulas > 0) {
        warn(fmt::format("{} formulas of a table are longer than {} characters and were not saved", long_formulas,
                         kFormulaChars));
    }
    auto p = pieces("the extra data of a table", text);
    // A text that is too large leaves out everything, the keyword included; pieces() has given the
    // message.
    if (!p) return {};
    Texts out;
    out.reserve(p->size() + 1);
    out.emplace_back("TABLEX");
    for (std::string& piece : *p) out.push_back(std::move(piece));
    return out;
}

// Everything is parsed into local values and handed to the table only after the whole object was
// accepted, so a damaged payload cannot leave the table half changed.
void read_table_xdata(Tags record, Table& table) {
    const auto text = group_payload(past_table_items(dxf_ext::xdata(record, dxf_ext::kApp)), "TABLEX");
    if (!text) return;
    auto r = Reader::parse(*text);
    if (!r) return;
    std::vector<std::string> rows;
    std::vector<CellEntry> cells;
    std::optional<TableBreak> breaks;
    std::optional<DataLink> link;
    const bool ok = dxf_ext::read_versioned(*r, "v", {"v", "rows", "cells", "breaks", "link"}, [&](std::string_view key) {
        // The lists are read without a limit on their length; entries that do not fit the table
        // are dropped further down.
        if (key == "rows") return dxf_ext::read_list(*r, SIZE_MAX, rows, read_text);
        if (key == "cells") return dxf_ext::read_list(*r, SIZE_MAX, cells, read_cell_entry);
        if (key == "breaks") {
            breaks = dxf_ext::as_optional(brivok_doc::tables::tablebreak::read_table_break(*r));
            return breaks.has_value();
        }
        // Of the keys listed in the call only link is left at this point. A key added to that list
        // needs a branch of its own above.
        link = dxf_ext::as_optional(brivok_doc::tables::tablebreak::read_data_link(*r));
        return link.has_value();
    });
    if (!ok) return;

    const std::size_t n = table.cells.size();
    table.rowStyles.clear();
    // At most one style for each row of the table; with 3 rows and 5 names the last two are
    // dropped.
    for (std::size_t i = 0; i < rows.size() && i < n; ++i) table.rowStyles.emplace_back(utf8::first_chars(rows[i], kStyleChars));
    for (CellEntry& e : cells) {
        // The row is tested first, since the size of a row can be asked only if that row exists.
        // An entry outside the table is skipped and the rest still count.
        if (e.row >= n || e.col >= table.cells[e.row].size()) continue;
        auto& cell = table.cells[e.row][e.col];
        cell.style = utf8::first_chars(e.style, kStyleChars);
        // The entry decides both style and formula of its cell, so a null or overlong formula
        // clears one that was there. Cells without an entry are not touched.
        if (e.formula && utf8::count(*e.formula) <= kFormulaChars) cell.formula = std::move(e.formula);
        else cell.formula.reset();
    }
    if (breaks) {
        if (breaks->heights.size() > kBreakEntries) breaks->heights.resize(kBreakEntries);
        if (breaks->offsets.size() > kBreakEntries) breaks->offsets.resize(kBreakEntries);
    }
    // Also run when the payload has no breaks, which clears any settings the table had. The link
    // below is treated the same way.
    table.breaks = std::move(breaks);
    if (link && !brivok_dxf::trim(link->path).empty() && link->path.size() <= kLinkBytes) table.dataLink = std::move(link);
    else table.dataLink.reset();
}

// ---- Table styles ----

TagList cell_type_tags(const CellStyle& c, std::string_view text_style) {
    TagList out;
    out.reserve(30);
    // Has to stay the first group: read_table_style() starts a new cell-type block at each group 7
    // and would give anything before it to the previous block.
    out.push_back(Tag::text(7, text_style));
    out.push_back(Tag::real(140, finite(c.textHeight)));
    // Keeps the written value within 1 to 9: an alignment of 0 is written as 1 and one of 12 as 9.
    out.push_back(Tag::integer(170, c.align == 0 ? 1 : std::min<int>(c.align, 9)));
    out.push_back(Tag::integer(62, c.textColor.to_aci()));
    // A colour is written even without a fill. Group 283 after it tells whether it applies, and
    // the reader ignores 63 when 283 is 0.
    out.push_back(Tag::integer(63, c.fill ? c.fill->to_aci() : 7));
    out.push_back(Tag::integer(283, c.fill ? 1 : 0));
    const auto b = borders_of(c);
    for (std::size_t k = 0; k < 6; ++k) out.push_back(Tag::integer(static_cast<std::int32_t>(274 + k), b[k]->lineweight.to_dxf()));
    for (std::size_t k = 0; k < 6; ++k) out.push_back(Tag::integer(static_cast<std::int32_t>(284 + k), b[k]->visible ? 1 : 0));
    for (std::size_t k = 0; k < 6; ++k) out.push_back(Tag::integer(static_cast<std::int32_t>(64 + k), b[k]->color.to_aci()));
    return out;
}

Texts cell_styles_xdata(const TableStyle& style) {
    if (style.cellStyles.empty()) return {};
    std::size_t n = style.cellStyles.size();
    if (n > kCellStyles) {
        warn(fmt::format("table style \"{}\" has {} cell styles; the first {} were saved", brivok_base::quote::text(style.name), n, kCellStyles));
        n = kCellStyles;
    }
    std::string text;
    TextSink s(text);
    s.begin_object();
    s.member_uint("v", 1);
    s.key("styles");
    s.begin_array();
    for (std::size_t i = 0; i < n; ++i) serialize(s, style.cellStyles[i]);
    s.end_array();
    // The style's own text height and margin: the cell-type blocks carry the stored cell styles,
    // from which they could not be told.
    if (std::isfinite(style.textHeight)) s.member("textHeight", style.textHeight);
    if (std::isfinite(style.margin)) s.member("margin", style.margin);
    s.end_object();
    auto p = pieces(fmt::format("the cell styles of table style \"{}\"", brivok_base::quote::text(style.name)), text);
    if (!p) return {};
    Texts out;
    out.reserve(p->size() + 1);
    out.emplace_back("CELLSTYLES");
    for (std::string& piece : *p) out.push_back(std::move(piece));
    return out;
}

// Reads in two layers. The plain groups give a complete style with its three basic cell styles,
// and the CELLSTYLES data, if it is good, then replaces the cell styles and may set height and
// margin. Each early return hands back the result of the first layer.
TableStyle read_table_style(std::string name, Tags record) {
    TableStyle s;
    s.name = std::move(name);
    std::string buf;

    // Stays 0 when the subclass marker is missing, so the whole record up to its extended data is
    // then taken as the body.
    std::size_t start = 0;
    for (std::size_t i = 0; i < record.size(); ++i) {
        if (record[i].code == gc::kSubclass && dxf_read::text_view(record[i], buf) == "AcDbTableStyle") {
            start = i;
            break;
        }
    }
    std::size_t end = start;
    while (end < record.size() && record[end].code < gc::kXdataString) ++end;
    const Tags body = record.subspan(start, end - start);

    std::vector<std::size_t> sevens;
    for (std::size_t i = 0; i < body.size(); ++i)
        if (body[i].code == 7) sevens.push_back(i);
    // Everything before the first group 7 describes the style as a whole. Each 7 opens a block
    // that runs to the next one: with sevens at 12, 36 and 60 the head is 0 to 11 and the blocks
    // start at 12, 36 and 60. Blocks after the third are not read.
    const Tags head = body.first(sevens.empty() ? body.size() : sevens.front());
    std::vector<Tags> blocks;
    for (std::size_t k = 0; k < sevens.size() && k < 3; ++k) {
        const std::size_t to = k + 1 < sevens.size() ? sevens[k + 1] : body.size();
        blocks.push_back(body.subspan(sevens[k], to - sevens[k]));
    }

    // Default for a style without a usable height; the first block's group 140 replaces it if
    // positive. It is set before the blocks are read because their cell styles start from
    // base_cell_style() of s.
    s.textHeight = 0.18;
    if (!blocks.empty())
        if (const Tag* t = first(blocks[0], 140); t != nullptr && dxf_read::num(*t) > 0.0) s.textHeight = dxf_read::num(*t);
    s.margin = 0.06;
    if (const Tag* t = first(head, 40); t != nullptr && dxf_read::num(*t) >= 0.0) s.margin = dxf_read::num(*t);
    // Files of newer releases open the object with a 280 of its own (the object's version, before
    // the description 3); the title switch is the 280 after it.
    Tags after_version = head;
    for (std::size_t i = 0; i + 1 < head.size(); ++i) {
        if (head[i].code != 280) continue;
        // A first 280 directly followed by the description is the version. In 280, 3, 280 the
        // search therefore starts at the 3 and finds the second 280; in 3, 280 the only 280 is the
        // title switch. Without this step a version other than 0 would turn the title off.
        if (head[i + 1].code == 3) after_version = head.subspan(i + 1);
        break;
    }
    if (const Tag* t = first(head, 3); t != nullptr) s.description = brivok_dxf::caret_decoded(dxf_read::text_view(*t, buf));
    // The switch says that the title is suppressed, so a value other than 0 turns it off. Group
    // 281 does the same for the header.
    if (const Tag* t = first(after_version, 280); t != nullptr && t->value.as_i64() != 0) s.title = false;
    if (const Tag* t = first(head, 281); t != nullptr && t->value.as_i64() != 0) s.header = false;
    // Left empty when group 41 is missing or negative, so that the cell styles keep their own
    // vertical margin. Group 40 above goes to the margin of the style instead.
    std::optional<double> margin_v;
    if (const Tag* t = first(head, 41); t != nullptr && dxf_read::num(*t) >= 0.0) margin_v = dxf_read::num(*t);

    // Real files give the cell-type blocks in this order.
    static constexpr std::array<std::string_view, 3> kTypes = {"Data", "Title", "Header"};
    for (std::size_t k = 0; k < blocks.size(); ++k) {
        const Tags b = blocks[k];
        // Starts from a copy of the basic style, so a group missing from the block leaves the
        // basic value in place.
        CellStyle c = *s.base_cell_style(kTypes[k]);
        const double start_height = c.textHeight;
        if (margin_v) c.marginV = *margin_v;
        if (const Tag* t = first(b, 7)) {
            const std::string_view v = brivok_dxf::trim(dxf_read::text_view(*t, buf));
            if (!v.empty()) c.textStyle = std::string(v);
        }
        if (const Tag* t = first(b, 140)) {
            const double h = dxf_read::num(*t);
            // A height that differs from the starting one by rounding only is not taken over, so
            // the exact value survives. For a start of 0.25 the tolerance is 1e-9, and above 1 it
            // grows with the height.
            if (h > 0.0 && std::abs(h - start_height) > std::max(start_height, 1.0) * 1e-9) c.textHeight = h;
        }
        if (const Tag* t = first(b, 170)) {
            const std::int64_t a = t->value.as_i64();
            if (a >= 1 && a <= 9) c.align = static_cast<std::uint8_t>(a);
        }
        if (const Tag* t = first(b, 62)) c.textColor = color_of(t->value.as_i64());
        if (const Tag* t = first(b, 283); t != nullptr && t->value.as_i64() != 0) {
            // A fill that is switched on but has no colour group gets colour 7, the value
            // cell_type_tags() writes when there is no fill.
            const Tag* f = first(b, 63);
            c.fill = f != nullptr ? color_of(f->value.as_i64()) : Color::index(7);
        } else {
            c.fill.reset();
        }
        const auto borders = borders_of(c);
        // Uses the order of borders_of(), so i = 0 is the top border with groups 274, 284 and 64.
        for (std::int32_t i = 0; i < 6; ++i) {
            CellBorder& border = *borders[static_cast<std::size_t>(i)];
            if (const Tag* t = first(b, 274 + i)) border.lineweight = lineweight_of(t->value.as_i64());
            if (const Tag* t = first(b, 284 + i)) border.visible = t->value.as_i64() != 0;
            if (const Tag* t = first(b, 64 + i)) border.color = color_of(t->value.as_i64());
        }
        s.set_cell_style(c);
    }

    const auto text = payload(record, "CELLSTYLES");
    if (!text) return s;
    auto r = Reader::parse(*text);
    if (!r) return s;
    std::vector<std::optional<CellStyle>> styles;  // the first 64 entries, past them none
    std::optional<double> height, margin;
    bool have_styles = false;
    const bool ok = dxf_ext::read_versioned(*r, "v", {"v", "styles", "textHeight", "margin"}, [&](std::string_view key) {
        if (key == "styles") {
            if (r->peek() != Tok::BeginArray) return false;
            r->next();
            // If the key is repeated, the last list counts.
            styles.clear();
            std::size_t n = 0;
            while (r->peek() != Tok::EndArray) {
                // Text that ends inside the list never yields the closing bracket, so this test is
                // what ends the loop.
                if (r->peek() == Tok::End) return false;
                if (n++ >= kCellStyles) {
                    // Entries past the limit are still stepped over one by one, so that the reader
                    // reaches the end of the list and the members after it.
                    r->skip();
                    continue;
                }
                auto c = brivok_doc::tables::cellstyle::read_cell_style(*r);
                if (!c) return false;
                styles.emplace_back(std::move(*c));
            }
            r->next();
            have_styles = true;
            return true;
        }
        // Only textHeight and margin are left here; a value that is not a number refuses the whole
        // payload.
        auto v = json::read_f64(*r);
        if (!v) return false;
        (key == "textHeight" ? height : margin) = *v;
        return true;
    });
    // Height and margin are not used on their own: without a list of styles the whole payload is
    // ignored.
    if (!ok || !have_styles) return s;
    if (height && std::isfinite(*height) && *height > 0.0) s.textHeight = *height;
    if (margin && std::isfinite(*margin) && *margin >= 0.0) s.margin = *margin;
    // Removes the cell styles made from the blocks, so that the saved list stands alone. An empty
    // list therefore leaves the style with none.
    s.cellStyles.clear();
    for (const auto& c : styles)
        if (c && !brivok_dxf::trim(c->name).empty()) s.set_cell_style(*c);
    return s;
}

}  // namespace brivok_io::dxf_table
