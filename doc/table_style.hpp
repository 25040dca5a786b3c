// TableStyle: a named table style (text height and cell margin of its built-in cell styles,
// title and header rows, stored cell styles), and CellStyle: how a cell looks and how numbers
// computed for it are written.
//
// Every table style has three built-in cell styles, "Title", "Header" and "Data", derived on
// demand from its own text height and margin and never stored. The stored list holds only cell
// styles that differ from the built-in one of their name (overrides) and styles of other names:
// at most 64, each cleaned (CellStyle::sanitized), no two names equal ignoring ASCII case.
// set_cell_style is the one way in that keeps these rules.
//
// Names compare ignoring ASCII case only (A-Z = a-z, every other byte exact, no trimming).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/json_sink.hpp"
#include "color/color.hpp"
#include "doc/entity/lineweight.hpp"

namespace brivok_doc::tables {

namespace cellstyle {

struct CellBorder {
    bool visible = true;
    brivok_color::Color color = brivok_color::Color::by_block();
    entity::Lineweight lineweight = entity::Lineweight::by_block();

    friend bool operator==(const CellBorder&, const CellBorder&) = default;
};

struct CellBorders {
    CellBorder top;
    CellBorder insideH;  // the inner horizontal lines
    CellBorder bottom;
    CellBorder left;
    CellBorder insideV;  // the inner vertical lines
    CellBorder right;

    friend bool operator==(const CellBorders&, const CellBorders&) = default;
};

// How numbers computed for a cell are written (format_number).
enum class CellFormat : std::uint8_t { General, Decimal, Percent, Text };

struct CellStyle {
    std::string name = "Data";
    std::string textStyle = "Standard";
    double textHeight = 0.18;
    brivok_color::Color textColor = brivok_color::Color::by_block();
    std::optional<brivok_color::Color> fill;  // background; none: no fill
    // 1 top left, 2 top centre, 3 top right, 4 middle left ... 9 bottom right.
    std::uint8_t align = 4;
    double marginH = 0.06;  // kept between the text and the left and right edges
    double marginV = 0.06;  // kept between the text and the top and bottom edges
    CellBorders borders;
    CellFormat format = CellFormat::General;
    std::uint8_t precision = 2;  // decimal places; above 8 acts as 8
    bool merge = false;          // set in the built-in "Title"

    // "Data", "Title" or "Header", ASCII case ignored.
    static bool is_builtin(std::string_view name);
    // The text of a number in a cell of this style: "#NUM" when not finite; else fixed-point
    // with min(precision, 8) decimals, correctly rounded (ties to even); percent multiplies by
    // 100 and appends "%"; general and text drop trailing zeros and a trailing point, and write
    // "-0" as "0".
    std::string format_number(double v) const;
    // A copy fit for storing: the name trimmed and cut to 255 characters; a blank text style
    // "Standard"; a text height that is not finite and > 0 becomes 0.18, margins that are not
    // finite and >= 0 become 0, both capped at 1e9; align outside 1..9 becomes 4; precision at
    // most 8. Colours, fill, borders, format and merge are kept.
    CellStyle sanitized() const;

    friend bool operator==(const CellStyle&, const CellStyle&) = default;
};

// JSON: a border {"visible","color","lineweight"}; borders {"top","insideH","bottom","left",
// "insideV","right"}; a format "general", "decimal", "percent" or "text"; a cell style all twelve
// keys in member order, "fill" null when there is none.
void serialize(brivok_base::json::Sink& s, const CellBorder& b);
void serialize(brivok_base::json::Sink& s, const CellBorders& b);
void serialize(brivok_base::json::Sink& s, CellFormat f);
void serialize(brivok_base::json::Sink& s, const CellStyle& c);

}  // namespace cellstyle

struct TableStyle {
    std::string name = "Standard";
    double textHeight = 0.18;  // of the built-in cell styles ("Title" 1.4 times it)
    double margin = 0.06;      // both margins of the built-in cell styles
    bool title = true;         // tables of this style have a title row
    bool header = true;        // and a header row
    std::vector<cellstyle::CellStyle> cellStyles;  // stored overrides and other styles, in storing order
    // The description a file gave the style, written back to the files it is saved to; not part
    // of the JSON form.
    std::string description;

    static constexpr std::size_t kMaxCellStyles = 64;

    // The built-in cell style of a name ("Data", "Header", "Title" in any ASCII case; returned
    // with that spelling) as this table style derives it; none for any other name.
    std::optional<cellstyle::CellStyle> base_cell_style(std::string_view name) const;
    // The effective cell style of a name: the stored one of that name, else the built-in one,
    // else the stored "Data", else the built-in "Data".
    cellstyle::CellStyle cell_style(std::string_view name) const;
    // The name is built-in or stored.
    bool has_cell_style(std::string_view name) const;
    // Cleans the style and stores it at the end of the list, replacing one of its name; a style
    // of a built-in name equal to the built-in one (apart from its name) only removes the stored
    // override. A new name beyond 64 stored styles is dropped silently: callers that must report
    // it check the count first.
    void set_cell_style(const cellstyle::CellStyle& style);
    // "Title", "Header", "Data", then the stored names that are not built-in, in list order.
    std::vector<std::string> cell_style_names() const;

    friend bool operator==(const TableStyle&, const TableStyle&) = default;
};

// {"name","textHeight","margin","title","header","cellStyles"}, "cellStyles" left out when the
// list is empty. Written as a JSON value (keys sorted); never read back.
void serialize(brivok_base::json::Sink& s, const TableStyle& t);

}  // namespace brivok_doc::tables
