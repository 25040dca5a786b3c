// The HEADER and TABLES sections: header variables, and the symbol tables (layers, linetypes,
// text styles, dimension styles, views, UCSs, viewport configurations) with the handle maps and
// block-record data that the rest of the reader needs.
#pragma once

#include "doc/drawing.hpp"
#include "doc/json_object.hpp"
#include "io/dxf_read/error.hpp"
#include "io/dxf_read/groups.hpp"
#include "io/dxf_read/state.hpp"

namespace brivok_io::dxf_read {

// One HEADER section into the drawing's header: each group 9 names a variable (leading $
// removed, ASCII upper case), its value groups become an integer, real, text or point; a
// variable of no accepted shape is skipped and keeps its earlier value.
void header_section(Tags tags, brivok_doc::Drawing& d);
// After the HEADER and the plot style names: the current plot style kept as CEPSNTYPE and
// CPSNID (a handle among those names) becomes CPLOTSTYLE, the name the drawing works with.
void current_plot_style(brivok_doc::header::Header& header, const Rx& rx);
// After every HEADER section: a variable whose value lies outside the values it may hold (the
// unit formats and precisions, PDMODE, ...) is read as what the drawing shows for it, with a
// warning, so that the drawing keeps working and is saved with a value that reads back. A real that
// is not finite is read as 0, with a warning.
void header_domains(brivok_doc::header::Header& header, Warnings& w);
// After the BLOCKS: an arrow variable naming a built-in arrow without the underscore that its
// block's name has ("DOT" for the block "_DOT") is given the block's name.
void header_arrows(brivok_doc::Drawing& d);

// One TABLES section into the drawing and `rx`.
void tables(Tags tags, brivok_doc::Drawing& d, Rx& rx);

// One VPORT record: adds its tile to the viewport configuration of its name.
void vport_record(brivok_doc::Drawing& d, Tags tags);

// What a DIMSTYLE record holds: its name, its annotative flag and its dimension-style fields
// (JSON, by field name).
struct DimStyleRecord {
    std::string name;
    bool annotative = false;
    brivok_doc::json::Object fields;
};
DimStyleRecord dimstyle_record(Tags tags, const Rx& rx);

}  // namespace brivok_io::dxf_read
