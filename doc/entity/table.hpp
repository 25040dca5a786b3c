// Table: a grid of cells with its column widths, row heights, style, and optional break settings
// and data link.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "doc/tables/tablebreak.hpp"
#include "geom/json_sink.hpp"
#include "geom/vec.hpp"

namespace brivok_doc::entity {

struct TableCell {
    std::string text;
    // For the first cell of a merged range: the rows and columns it covers (0 counts as 1).
    std::optional<std::pair<std::uint32_t, std::uint32_t>> merged;
    std::string style;                   // cell style name; empty: the row's style
    std::optional<std::string> formula;

    friend bool operator==(const TableCell&, const TableCell&) = default;
};

struct Table {
    brivok_geom::Vec3 insert;                // the top-left corner
    std::vector<double> colWidths;
    std::vector<double> rowHeights;
    std::vector<std::vector<TableCell>> cells;  // row by row
    std::string style;                       // table style name
    double textHeight = 0.0;
    bool title = false;                      // the first row is a title row
    bool header = false;                     // the row after the title (or the first row) is a header row
    std::vector<std::string> rowStyles;      // cell style name of each row, by row index
    std::optional<tables::tablebreak::TableBreak> breaks;
    std::optional<tables::tablebreak::DataLink> dataLink;

    friend bool operator==(const Table&, const Table&) = default;
};

// "merged" is [rows, columns] or null; "style" is left out when empty, "formula" when absent.
void serialize(brivok_geom::json::Sink& s, const TableCell& c);
// The members in declared order ("rowStyles" left out when empty, "breaks" and "dataLink" when
// absent), without braces (they follow an entity kind's "type"); serialize writes them as an
// object.
void serialize_members(brivok_geom::json::Sink& s, const Table& t);
void serialize(brivok_geom::json::Sink& s, const Table& t);

}  // namespace brivok_doc::entity
