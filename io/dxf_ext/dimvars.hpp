// Dimension-style variables in DXF: the fixed table of group codes, fields and value kinds, one
// value converted in each direction, and the three places the variables travel: the groups of a
// DIMSTYLE record (with its newer variables in the "BRIVOK" DIMVARS list), and the ACAD DSTYLE
// list that holds the overrides of one DIMENSION. Also the names of the standard arrowhead blocks.
//
// Values are JSON values in the form a dimension style holds them (doc/dim_style.hpp). Nothing
// here fails: a value that cannot be converted is left out and the others still are.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include <nlohmann/json_fwd.hpp>

#include "io/dxf_ext/framing.hpp"
#include "io/dxf_read/state.hpp"
#include "io/dxf_write/writer.hpp"

namespace brivok_doc::json {
class Object;
}

namespace brivok_io::dxf_ext {

using dxf_write::DimVal;

// How a variable's value is written; the numbering is the writer's field table's.
enum class VarKind : std::uint8_t { Real, Integer, Flag, Text, Colour, Separator, TextStyle, ArrowBlock, Linetype, Angle };

// One row of the 67-row table, in the order a DIMSTYLE record writes its groups.
struct VarRow {
    std::string_view field;
    std::int32_t code = 0;
    VarKind kind = VarKind::Real;
    bool newer = false;  // written in the DIMVARS list of a DIMSTYLE record, not as a group
};

// The row of a group code; none for codes outside the table (173 among them).
std::optional<VarRow> dim_field(std::int64_t code);
// The row whose field name is exactly `field`.
std::optional<VarRow> dim_code(std::string_view field);

// The writer's resolvers: a text style, arrow block or linetype name (as the style holds it) to
// the handle text of the record the file holds for it, or none.
using Resolve = std::function<std::optional<std::string>(std::string_view)>;
struct Resolvers {
    Resolve text_style, arrow, linetype;
};
// The resolvers of a write, from the names the writer noted.
Resolvers resolvers(const dxf_write::Ctx& ctx);

// The reader's maps from trimmed, upper-cased handle text to the name of the text style, block
// record or linetype read under it.
struct HandleMaps {
    const dxf_read::StrMap<std::string>* text_styles = nullptr;
    const dxf_read::StrMap<std::string>* blocks = nullptr;
    const dxf_read::StrMap<std::string>* linetypes = nullptr;
};
HandleMaps handle_maps(const dxf_read::Rx& rx);

// The value of a field (a field name or a DIM name, any ASCII case) as a default style holds it
// once given the value; none when the name is no field or the style refuses the value.
std::optional<nlohmann::json> canonical(std::string_view name, const nlohmann::json& value);
// A JSON value ready for DXF; none when the kind does not take it or a name resolves to nothing.
std::optional<DimVal> encode(VarKind kind, const nlohmann::json& value, const Resolvers& names);
// A DXF group's value as JSON; none when it gives no value of the kind.
std::optional<nlohmann::json> decode(VarKind kind, const Tag& group, const HandleMaps& maps);

// Variable pairs (1070 code, then the value group) read within a budget of 8192 tags, each
// decoded and made canonical, stored under its field name (a later pair of a field wins).
nlohmann::json read_dimvar_list(Tags list, const HandleMaps& maps);
// The ACAD DSTYLE list of a DIMENSION record: the dimension's overrides.
nlohmann::json read_dstyle(Tags record, const HandleMaps& maps);
// The BRIVOK DIMVARS list of a DIMSTYLE record.
nlohmann::json read_newer_dimvars(Tags record, const HandleMaps& maps);
// The fields of a DIMSTYLE record: every group before the xdata whose code has a row, decoded
// (a later group wins), with the DIMVARS values over them.
nlohmann::json read_dimstyle_fields(Tags record, const HandleMaps& maps);

// The block name and arrowhead kind of an arrow name; none for a blank name or one that names
// no standard arrowhead.
std::optional<std::pair<std::string, std::uint8_t>> arrow_block_name(std::string_view name);
// One of the 20 standard arrowhead names, ASCII case ignored, untrimmed.
bool is_standard_arrow(std::string_view name);

}  // namespace brivok_io::dxf_ext
