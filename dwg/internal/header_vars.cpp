/*
 * Writes and reads the header-variables section of a DWG drawing, both ways driven by one table in
 * file order. encode_header and decode_header walk that table with the same release test, so an
 * entry's position, code and range decide which bits it takes in both directions. Before R2007
 * everything lies in one bit stream; from R2007 data, strings and handles are three streams,
 * joined on writing and split again on reading. Named values are looked up by name, unnamed ones
 * are matched by their order alone. Whatever a header lacks is filled from the default tables,
 * since the format leaves no room for a missing value.
 */
#include "dwg/internal/header_vars.hpp"

#include <cmath>

#include <fmt/format.h>

#include "dwg/error.hpp"
#include "dwg/internal/bit_writer.hpp"
#include "dwg/internal/bits.hpp"
#include "dwg/internal/crc.hpp"
#include "dwg/internal/container.hpp"
#include "dwg/internal/objects.hpp"
#include "dwg/internal/schema.hpp"

namespace brivok_dwg::internal {

namespace {

// The table spells its codes bare; the enumerators stay in this namespace, out of the files
// compiled in one batch with this one.
namespace header_table {

using enum HCode;

// In file order. Unnamed entries are values without a variable of their own.
constexpr HeaderVarDef defs[] = {
    {"REQUIREDVERSIONS", BLL, 160, R2013},
    {"", BD, 0}, {"", BD, 0}, {"", BD, 0}, {"", BD, 0},
    {"", TV, 0}, {"", TV, 0}, {"", TV, 0}, {"", TV, 0},
    {"", BL, 0}, {"", BL, 0},
    {"", H, 0, R2000, R2000},  // the current viewport entity header
    {"DIMASO", B, 70}, {"DIMSHO", B, 70},
    {"PLINEGEN", B, 70}, {"ORTHOMODE", B, 70}, {"REGENMODE", B, 70}, {"FILLMODE", B, 70},
    {"QTEXTMODE", B, 70}, {"PSLTSCALE", B, 70}, {"LIMCHECK", B, 70},
    {"", B, 0, R2004},
    {"USRTIMER", B, 70}, {"SKPOLY", B, 70}, {"ANGDIR", B, 70}, {"SPLFRAME", B, 70},
    {"MIRRTEXT", B, 70}, {"WORLDVIEW", B, 70}, {"TILEMODE", B, 70}, {"PLIMCHECK", B, 70},
    {"VISRETAIN", B, 70}, {"DISPSILH", B, 70}, {"", B, 0},  // PELLIPSE, not in DXF
    {"PROXYGRAPHICS", BS, 70}, {"TREEDEPTH", BS, 70}, {"LUNITS", BS, 70}, {"LUPREC", BS, 70},
    {"AUNITS", BS, 70}, {"AUPREC", BS, 70}, {"ATTMODE", BS, 70}, {"PDMODE", BS, 70},
    {"", BL, 0, R2004}, {"", BL, 0, R2004}, {"", BL, 0, R2004},
    {"USERI1", BS, 70}, {"USERI2", BS, 70}, {"USERI3", BS, 70}, {"USERI4", BS, 70},
    {"USERI5", BS, 70}, {"SPLINESEGS", BS, 70}, {"SURFU", BS, 70}, {"SURFV", BS, 70},
    {"SURFTYPE", BS, 70}, {"SURFTAB1", BS, 70}, {"SURFTAB2", BS, 70}, {"SPLINETYPE", BS, 70},
    {"SHADEDGE", BS, 70}, {"SHADEDIF", BS, 70}, {"UNITMODE", BS, 70}, {"MAXACTVP", BS, 70},
    {"ISOLINES", BS, 0}, {"CMLJUST", BS, 70}, {"TEXTQLTY", BS, 0},
    {"LTSCALE", BD, 40}, {"TEXTSIZE", BD, 40}, {"TRACEWID", BD, 40}, {"SKETCHINC", BD, 40},
    {"FILLETRAD", BD, 40}, {"THICKNESS", BD, 40}, {"ANGBASE", BD, 50}, {"PDSIZE", BD, 40},
    {"PLINEWID", BD, 40}, {"USERR1", BD, 40}, {"USERR2", BD, 40}, {"USERR3", BD, 40},
    {"USERR4", BD, 40}, {"USERR5", BD, 40}, {"CHAMFERA", BD, 40}, {"CHAMFERB", BD, 40},
    {"CHAMFERC", BD, 40}, {"CHAMFERD", BD, 40}, {"FACETRES", BD, 0}, {"CMLSCALE", BD, 40},
    {"CELTSCALE", BD, 40},
    {"MENU", TV, 1},
    {"TDCREATE", Date, 40}, {"TDUPDATE", Date, 40},
    {"", BL, 0, R2004}, {"", BL, 0, R2004}, {"", BL, 0, R2004},
    {"TDINDWG", Span, 40}, {"TDUSRTIMER", Span, 40},
    {"CECOLOR", CMC, 62},
    {"HANDSEED", HD, 5},
    {"CLAYER", H, 8}, {"TEXTSTYLE", H, 7}, {"CELTYPE", H, 6},
    {"CMATERIAL", H, 347, R2007},
    {"DIMSTYLE", H, 2}, {"CMLSTYLE", H, 2},
    {"PSVPSCALE", BD, 40},
    {"PINSBASE", P3BD, 10}, {"PEXTMIN", P3BD, 10}, {"PEXTMAX", P3BD, 10},
    {"PLIMMIN", P2RD, 10}, {"PLIMMAX", P2RD, 10}, {"PELEVATION", BD, 40},
    {"PUCSORG", P3BD, 10}, {"PUCSXDIR", P3BD, 10}, {"PUCSYDIR", P3BD, 10}, {"PUCSNAME", H, 2},
    {"PUCSORTHOREF", H, 2}, {"PUCSORTHOVIEW", BS, 70}, {"PUCSBASE", H, 2},
    {"PUCSORGTOP", P3BD, 10}, {"PUCSORGBOTTOM", P3BD, 10}, {"PUCSORGLEFT", P3BD, 10},
    {"PUCSORGRIGHT", P3BD, 10}, {"PUCSORGFRONT", P3BD, 10}, {"PUCSORGBACK", P3BD, 10},
    {"INSBASE", P3BD, 10}, {"EXTMIN", P3BD, 10}, {"EXTMAX", P3BD, 10},
    {"LIMMIN", P2RD, 10}, {"LIMMAX", P2RD, 10}, {"ELEVATION", BD, 40},
    {"UCSORG", P3BD, 10}, {"UCSXDIR", P3BD, 10}, {"UCSYDIR", P3BD, 10}, {"UCSNAME", H, 2},
    {"UCSORTHOREF", H, 2}, {"UCSORTHOVIEW", BS, 70}, {"UCSBASE", H, 2},
    {"UCSORGTOP", P3BD, 10}, {"UCSORGBOTTOM", P3BD, 10}, {"UCSORGLEFT", P3BD, 10},
    {"UCSORGRIGHT", P3BD, 10}, {"UCSORGFRONT", P3BD, 10}, {"UCSORGBACK", P3BD, 10},
    {"DIMPOST", TV, 1}, {"DIMAPOST", TV, 1},
    {"DIMSCALE", BD, 40}, {"DIMASZ", BD, 40}, {"DIMEXO", BD, 40}, {"DIMDLI", BD, 40},
    {"DIMEXE", BD, 40}, {"DIMRND", BD, 40}, {"DIMDLE", BD, 40}, {"DIMTP", BD, 40},
    {"DIMTM", BD, 40},
    {"DIMFXL", BD, 40, R2007}, {"DIMJOGANG", BD, 40, R2007}, {"DIMTFILL", BS, 70, R2007},
    {"DIMTFILLCLR", CMC, 70, R2007},
    {"DIMTOL", B, 70}, {"DIMLIM", B, 70}, {"DIMTIH", B, 70}, {"DIMTOH", B, 70},
    {"DIMSE1", B, 70}, {"DIMSE2", B, 70}, {"DIMTAD", BS, 70}, {"DIMZIN", BS, 70},
    {"DIMAZIN", BS, 70},
    {"DIMARCSYM", BS, 70, R2007},
    {"DIMTXT", BD, 40}, {"DIMCEN", BD, 40}, {"DIMTSZ", BD, 40}, {"DIMALTF", BD, 40},
    {"DIMLFAC", BD, 40}, {"DIMTVP", BD, 40}, {"DIMTFAC", BD, 40}, {"DIMGAP", BD, 40},
    {"DIMALTRND", BD, 40},
    {"DIMALT", B, 70}, {"DIMALTD", BS, 70}, {"DIMTOFL", B, 70}, {"DIMSAH", B, 70},
    {"DIMTIX", B, 70}, {"DIMSOXD", B, 70},
    {"DIMCLRD", CMC, 70}, {"DIMCLRE", CMC, 70}, {"DIMCLRT", CMC, 70},
    {"DIMADEC", BS, 70}, {"DIMDEC", BS, 70}, {"DIMTDEC", BS, 70}, {"DIMALTU", BS, 70},
    {"DIMALTTD", BS, 70}, {"DIMAUNIT", BS, 70}, {"DIMFRAC", BS, 70}, {"DIMLUNIT", BS, 70},
    {"DIMDSEP", BS, 70}, {"DIMTMOVE", BS, 70}, {"DIMJUST", BS, 70},
    {"DIMSD1", B, 70}, {"DIMSD2", B, 70}, {"DIMTOLJ", BS, 70}, {"DIMTZIN", BS, 70},
    {"DIMALTZ", BS, 70}, {"DIMALTTZ", BS, 70}, {"DIMUPT", B, 70}, {"DIMATFIT", BS, 70},
    {"DIMFXLON", B, 70, R2007},
    {"DIMTXTDIRECTION", B, 70, R2010}, {"DIMALTMZF", BD, 0, R2010}, {"DIMALTMZS", TV, 0, R2010},
    {"DIMMZF", BD, 0, R2010}, {"DIMMZS", TV, 0, R2010},
    {"DIMTXSTY", H, 7}, {"DIMLDRBLK", H, 1}, {"DIMBLK", H, 1}, {"DIMBLK1", H, 1},
    {"DIMBLK2", H, 1},
    {"DIMLTYPE", H, 6, R2007}, {"DIMLTEX1", H, 6, R2007}, {"DIMLTEX2", H, 6, R2007},
    {"DIMLWD", BS, 70}, {"DIMLWE", BS, 70},
    {"@BLOCK_CONTROL", H, 0}, {"@LAYER_CONTROL", H, 0}, {"@STYLE_CONTROL", H, 0},
    {"@LTYPE_CONTROL", H, 0}, {"@VIEW_CONTROL", H, 0}, {"@UCS_CONTROL", H, 0},
    {"@VPORT_CONTROL", H, 0}, {"@APPID_CONTROL", H, 0}, {"@DIMSTYLE_CONTROL", H, 0},
    {"@VP_ENT_HDR_CONTROL", H, 0, R2000, R2000},
    {"@DICTIONARY_ACAD_GROUP", H, 0}, {"@DICTIONARY_ACAD_MLINESTYLE", H, 0},
    {"@DICTIONARY_NAMED_OBJECTS", H, 0},
    {"TSTACKALIGN", BS, 0}, {"TSTACKSIZE", BS, 0},
    {"HYPERLINKBASE", TV, 1}, {"STYLESHEET", TV, 1},
    {"@DICTIONARY_LAYOUTS", H, 0}, {"@DICTIONARY_PLOTSETTINGS", H, 0},
    {"@DICTIONARY_PLOTSTYLES", H, 0},
    {"@DICTIONARY_MATERIALS", H, 0, R2004}, {"@DICTIONARY_COLORS", H, 0, R2004},
    {"@DICTIONARY_VISUALSTYLE", H, 0, R2007},
    {"", H, 0, R2013},
    {"", Flags, 0},
    {"INSUNITS", BS, 70},
    {"CEPSNTYPE", Cepsn, 380},
    {"FINGERPRINTGUID", TV, 2}, {"VERSIONGUID", TV, 2},
    {"SORTENTS", RC, 280, R2004}, {"INDEXCTL", RC, 280, R2004}, {"HIDETEXT", RC, 280, R2004},
    {"XCLIPFRAME", RC, 290, R2004}, {"DIMASSOC", RC, 280, R2004}, {"HALOGAP", RC, 280, R2004},
    {"OBSCOLOR", BS, 70, R2004}, {"INTERSECTIONCOLOR", BS, 70, R2004},
    {"OBSLTYPE", RC, 280, R2004}, {"INTERSECTIONDISPLAY", RC, 280, R2004},
    {"PROJECTNAME", TV, 1, R2004},
    {"@BLOCK_RECORD_PSPACE", H, 0}, {"@BLOCK_RECORD_MSPACE", H, 0},
    {"@LTYPE_BYLAYER", H, 0}, {"@LTYPE_BYBLOCK", H, 0}, {"@LTYPE_CONTINUOUS", H, 0},
    {"CAMERADISPLAY", B, 290, R2007}, {"", BL, 0, R2007}, {"", BL, 0, R2007},
    {"", BD, 0, R2007},
    {"STEPSPERSEC", BD, 40, R2007}, {"STEPSIZE", BD, 40, R2007}, {"3DDWFPREC", BD, 40, R2007},
    {"LENSLENGTH", BD, 40, R2007}, {"CAMERAHEIGHT", BD, 40, R2007},
    {"SOLIDHIST", RC, 280, R2007}, {"SHOWHIST", RC, 280, R2007},
    {"PSOLWIDTH", BD, 40, R2007}, {"PSOLHEIGHT", BD, 40, R2007},
    {"LOFTANG1", BD, 40, R2007}, {"LOFTANG2", BD, 40, R2007}, {"LOFTMAG1", BD, 40, R2007},
    {"LOFTMAG2", BD, 40, R2007}, {"LOFTPARAM", BS, 70, R2007}, {"LOFTNORMALS", RC, 280, R2007},
    {"LATITUDE", BD, 40, R2007}, {"LONGITUDE", BD, 40, R2007},
    {"NORTHDIRECTION", BD, 40, R2007}, {"TIMEZONE", BL, 70, R2007},
    {"LIGHTGLYPHDISPLAY", RC, 280, R2007}, {"TILEMODELIGHTSYNCH", RC, 280, R2007},
    {"DWFFRAME", RC, 280, R2007}, {"DGNFRAME", RC, 280, R2007},
    {"REALWORLDSCALE", B, 290, R2007},
    {"INTERFERECOLOR", CMC, 62, R2007},
    {"INTERFEREOBJVS", H, 345, R2007}, {"INTERFEREVPVS", H, 346, R2007},
    {"DRAGVS", H, 349, R2007},
    {"CSHADOW", RC, 280, R2007}, {"SHADOWPLANELOCATION", BD, 40, R2007},
    {"", BS, 0, R2000, R2004}, {"", BS, 0, R2000, R2004}, {"", BS, 0, R2000, R2004},
    {"", BS, 0, R2000, R2004},
};

}  // namespace header_table

// A day number and the milliseconds into that day become one real: day 2451544 with 43,200,000 ms
// gives 2451544.5. The Date and Span cases of encode_header split it again.
double julian(std::uint32_t day, std::uint32_t ms) { return day + ms / 86'400'000.0; }

// Values of unnamed entries and of variables a header may lack, where 0 would be wrong.
struct Default {
    std::string_view name;
    // A double for integer variables too; encode_header truncates it to an integer where the code
    // calls for one, as with -8000 for TIMEZONE.
    double value;
};
// A name missing here counts as 0. CELWEIGHT, ENDCAPS and the others without a table entry are
// here because encode_header packs them into the Flags word. Handles, points, texts and dates do
// not take their fallback from this list.
constexpr Default real_defaults[] = {
    {"LTSCALE", 1},     {"TEXTSIZE", 2.5},   {"TRACEWID", 1},    {"SKETCHINC", 1},  {"PSVPSCALE", 0},
    {"CELTSCALE", 1},   {"CMLSCALE", 1},     {"DIMSCALE", 1},    {"DIMASZ", 2.5},   {"DIMEXO", 0.625},
    {"DIMDLI", 3.75},   {"DIMEXE", 1.25},    {"DIMTXT", 2.5},    {"DIMCEN", 2.5},   {"DIMALTF", 25.4},
    {"DIMLFAC", 1},     {"DIMTFAC", 1},      {"DIMGAP", 0.625},  {"FACETRES", 0.5}, {"PDSIZE", 0},
    {"DIMJOGANG", 0.7853981633974483},       {"DIMFXL", 1},      {"LENSLENGTH", 50},
    {"STEPSPERSEC", 2}, {"STEPSIZE", 6},     {"3DDWFPREC", 2},   {"PSOLWIDTH", 0.25},
    {"PSOLHEIGHT", 4},  {"LOFTANG1", 1.5707963267948966},        {"LOFTANG2", 1.5707963267948966},
    {"LATITUDE", 37.795}, {"LONGITUDE", -122.394}, {"TIMEZONE", -8000}, {"LIMMAX", 0},
    {"SPLINESEGS", 8},  {"SURFU", 6},        {"SURFV", 6},       {"SURFTYPE", 6},   {"SURFTAB1", 6},
    {"SURFTAB2", 6},    {"SPLINETYPE", 6},   {"SHADEDGE", 3},    {"SHADEDIF", 70},  {"MAXACTVP", 64},
    {"ISOLINES", 4},    {"TEXTQLTY", 50},    {"LUNITS", 2},      {"LUPREC", 4},     {"AUPREC", 0},
    {"ATTMODE", 1},     {"TREEDEPTH", 3020}, {"PROXYGRAPHICS", 1}, {"REGENMODE", 1}, {"FILLMODE", 1},
    {"QTEXTMODE", 0},   {"PSLTSCALE", 1},    {"TILEMODE", 1},    {"VISRETAIN", 1},  {"DIMTIH", 1},
    {"DIMTOH", 1},      {"DIMALTD", 2},      {"DIMDEC", 4},      {"DIMTDEC", 4},    {"DIMALTU", 2},
    {"DIMALTTD", 2},    {"DIMLUNIT", 2},     {"DIMDSEP", 46},    {"DIMATFIT", 3},   {"DIMTOLJ", 1},
    {"DIMLWD", -2},     {"DIMLWE", -2},      {"DIMASO", 1},      {"DIMSHO", 1},     {"DIMTFILL", 0},
    {"CECOLOR", 256},   {"DIMCLRD", 0},      {"DIMCLRE", 0},     {"DIMCLRT", 0},    {"MIRRTEXT", 0},
    {"UCSXDIR", 0},     {"LOFTMAG1", 0},     {"LOFTPARAM", 7},   {"LOFTNORMALS", 1}, {"LIGHTGLYPHDISPLAY", 1},
    {"TILEMODELIGHTSYNCH", 1}, {"DWFFRAME", 2}, {"DGNFRAME", 2}, {"SHADOWPLANELOCATION", 0},
    {"INDEXCTL", 0},    {"SORTENTS", 127},   {"HIDETEXT", 1},    {"HALOGAP", 0},    {"OBSCOLOR", 257},
    {"INTERSECTIONCOLOR", 257}, {"DIMASSOC", 2}, {"PROJECTNAME", 0}, {"CSHADOW", 0}, {"CAMERAHEIGHT", 0},
    {"NORTHDIRECTION", 0}, {"XCLIPFRAME", 2}, {"INSUNITS", 0}, {"CELWEIGHT", -1}, {"ENDCAPS", 0},
    {"JOINSTYLE", 0},   {"LWDISPLAY", 0},    {"XEDIT", 1},       {"EXTNAMES", 1},   {"PSTYLEMODE", 1},
    {"OLESTARTUP", 0},  {"UNITMODE", 0},     {"TSTACKALIGN", 1}, {"TSTACKSIZE", 70}, {"PLINEGEN", 0},
    // The sub-unit factors have no DXF group; every real file holds 100 (a hundredth).
    {"DIMMZF", 100},    {"DIMALTMZF", 100},
};

// Values of unnamed entries other than the first ones, by the variable they follow and their
// place after it: what every real file of R2007 and later holds.
struct UnnamedDefault {
    std::string_view after;
    int place;  // 0 for the first unnamed entry after `after`
    double value;
};
// Three unnamed entries follow CAMERADISPLAY: BL, BL, BD. Place 0 has no fallback here and is
// written as 0, place 1 gets 10 and place 2 gets 1. Inserting a table entry among them would shift
// these places.
constexpr UnnamedDefault unnamed_defaults[] = {{"CAMERADISPLAY", 1, 10}, {"CAMERADISPLAY", 2, 1}};

// Null means no special value, and the caller goes on to its other fallbacks. The pointer is into
// a static table and stays valid.
const UnnamedDefault* find_unnamed_default(std::string_view after, int place) {
    for (const auto& d : unnamed_defaults)
        if (d.after == after && d.place == place) return &d;
    return nullptr;
}

const Default* find_default(std::string_view name) {
    for (const auto& d : real_defaults)
        if (d.name == name) return &d;
    return nullptr;
}

}  // namespace

std::span<const HeaderVarDef> header_var_defs() { return header_table::defs; }

// True for a dimension variable that release r has no room for in its header. DIMFXL starts at
// R2007, so it is true for R2004 and false for R2007; DIMALTMZF is refused for each release
// because its DXF group is 0.
bool kept_as_variable(const HeaderVarDef& def, Release r) {
    using enum HCode;
    // The dimension variables: those the drawing's commands set.
    if (!def.name.starts_with("DIM") || def.dxf == 0 || r >= def.min) return false;
    switch (def.code) {
        case B: case BS: case BL: case BLL: case BD: case RC: case RS: case TV: return true;
        // Of the handles, only those DXF gives as a linetype's name.
        case H: return def.dxf == 6;
        // Colours end here, so DIMTFILLCLR is not kept although it has a DXF group.
        default: return false;
    }
}

// A result of 0 can mean a default of 0 or an unknown name. The date fallback in encode_header is
// separate: TDCREATE gives 0 here.
double header_var_default(std::string_view name) {
    const Default* d = find_default(name);
    return d ? d->value : 0;
}

// Looks in the table first, then among the variables that have no entry of their own. 0 stands
// both for a variable without a DXF group and for an unknown name.
int header_var_dxf(std::string_view name) {
    for (const auto& d : header_table::defs)
        if (d.name == name) return d.dxf;
    // The first eight share the Flags word and CPSNID follows CEPSNTYPE, so the table cannot name
    // them. MEASUREMENT is in no entry either: this section neither stores nor yields it.
    static constexpr std::pair<std::string_view, int> flag_vars[] = {
        {"CELWEIGHT", 370}, {"ENDCAPS", 280}, {"JOINSTYLE", 280}, {"LWDISPLAY", 290},
        {"XEDIT", 290},     {"EXTNAMES", 290}, {"PSTYLEMODE", 290}, {"OLESTARTUP", 290},
        {"CPSNID", 390},    {"MEASUREMENT", 70}};
    for (auto [n, code] : flag_vars)
        if (n == name) return code;
    return 0;
}

// Builds the whole section, sentinels and CRC included. Each table entry valid for r is written
// even when h has no value for it, because the reader finds values only by counting through the
// same table.
std::vector<std::uint8_t> encode_header(const Header& h, Release r, std::uint8_t maint, const TextOut& text) {
    using enum HCode;
    // The named variables; the unnamed values in their order, used for the same release only.
    std::vector<const Value*> unnamed;
    // These point into h.vars, which stays unchanged for the length of the call.
    for (const HeaderVar& v : h.vars)
        if (v.name.empty()) unnamed.push_back(&v.value);
    std::size_t next_unnamed = 0;
    std::size_t unnamed_needed = 0;
    // The number depends on the release: the last four BS entries count only up to R2004, the
    // three after CAMERADISPLAY only from R2007. Flags has no name but is left out, as its bits
    // come from named variables and decode_header stores no unnamed value for it.
    for (const HeaderVarDef& def : header_table::defs)
        if (def.name.empty() && def.code != Flags && r >= def.min && r <= def.max) ++unnamed_needed;
    // All or nothing: unnamed values have only their order to identify them, so one too few or too
    // many would put the later ones in the wrong entries. On a mismatch each unnamed entry takes
    // its default.
    bool use_unnamed = unnamed.size() == unnamed_needed;

    BitWriter d, strings, handles;
    const bool unicode = r >= R2007;
    // Before R2007 both references are d itself, so texts and handles fall in place between the
    // other values. The switch below can then write through str and hdl without asking for the
    // release.
    BitWriter& str = unicode ? strings : d;
    BitWriter& hdl = unicode ? handles : d;
    // The guard keeps an unnamed entry from being looked up by its empty name; its value may come
    // only from the ordered list.
    auto find = [&h](std::string_view n) -> const Value* { return n.empty() ? nullptr : h.find(n); };
    // The header's own value comes first, then the default, then 0. An empty name ends at 0.
    auto integer = [&](std::string_view n) -> std::int64_t {
        if (const Value* v = find(n)) return v->integer();
        if (const Default* x = find_default(n)) return static_cast<std::int64_t>(x->value);
        return 0;
    };
    auto real = [&](std::string_view n) -> double {
        if (const Value* v = find(n)) return v->real();
        if (const Default* x = find_default(n)) return x->value;
        return 0;
    };
    // For the first four unnamed BD entries and the first four unnamed TV entries, by position,
    // when the header supplies none.
    static constexpr double unnamed_reals[4] = {412148564080.0, 1.0, 1.0, 1.0};
    static constexpr std::string_view unnamed_texts[4] = {"m", "", "", ""};
    int unnamed_bd = 0, unnamed_tv = 0;
    std::string_view after;  // the named variable the unnamed entries follow
    // Starts at -1 so that the first unnamed entry after a named one gets place 0.
    int place = -1;
    for (const HeaderVarDef& def : header_table::defs) {
        // A skipped entry takes no bits and leaves `after` and `place` alone, so places count only
        // entries this release has.
        if (r < def.min || r > def.max) continue;
        if (!def.name.empty()) {
            after = def.name;
            place = -1;
        } else {
            ++place;
        }
        const UnnamedDefault* fallback = def.name.empty() ? find_unnamed_default(after, place) : nullptr;
        const Value* given = nullptr;
        // Flags is unnamed but must not use up a value from the ordered list, or the unnamed
        // entries after it would each get their neighbour's value.
        if (def.code == Flags) {
        } else if (def.name.empty()) {
            if (use_unnamed && next_unnamed < unnamed.size()) given = unnamed[next_unnamed];
            ++next_unnamed;
        } else {
            given = find(def.name);
        }
        auto int_value = [&]() {
            if (given) return given->integer();
            return fallback ? static_cast<std::int64_t>(fallback->value) : integer(def.name);
        };
        // The order matters: a given value, then the fallback by place, then the fixed reals for
        // the first four unnamed BDs, then the default by name.
        auto real_value = [&]() {
            if (given) return given->real();
            if (fallback) return fallback->value;
            if (def.name.empty() && def.code == BD && unnamed_bd < 4) return unnamed_reals[unnamed_bd];
            return real(def.name);
        };
        switch (def.code) {
            case B: d.B(int_value() != 0); break;
            // Negative values keep their low 16 bits: -2 for DIMLWD goes out as 65534, and
            // decode_header's cast to int16 gives -2 again.
            case BS: d.BS(static_cast<std::uint16_t>(int_value())); break;
            // The same in 32 bits: -8000 for TIMEZONE is written as 4294959296 and read back
            // through int32.
            case BL: d.BL(static_cast<std::uint32_t>(int_value())); break;
            case BLL: d.BLL(static_cast<std::uint64_t>(int_value())); break;
            case BD:
                d.BD(real_value());
                if (def.name.empty()) ++unnamed_bd;
                break;
            // Only the low eight bits survive, and the reader does not extend the sign, so values
            // must lie in 0 to 255 to come back the same.
            case RC: d.RC(static_cast<std::uint8_t>(int_value())); break;
            case RS: d.RS(static_cast<std::uint16_t>(int_value())); break;
            case TV: {
                std::string_view t = given ? std::string_view(given->text())
                                           : (def.name.empty() && unnamed_tv < 4 ? unnamed_texts[unnamed_tv] : "");
                // Counted even when a given text was used, because the index is the entry's
                // position among the unnamed texts.
                if (def.name.empty()) ++unnamed_tv;
                text.write(str, t);
                break;
            }
            case CMC: write_cmc(d, cmc_pack(static_cast<std::int16_t>(int_value()), std::nullopt), r); break;
            case H: {
                // A missing value, or one that holds something other than a handle, still writes a
                // handle; leaving it out would shift each handle after it.
                auto ref = given ? std::get_if<HandleRef>(&given->v) : nullptr;
                hdl.H(ref ? *ref : HandleRef{5, 0});
                break;
            }
            case HD: {
                auto ref = given ? std::get_if<HandleRef>(&given->v) : nullptr;
                // This handle goes into the data stream in each release, not through hdl, and
                // decode_header reads it from there too.
                d.H(ref ? *ref : HandleRef{0, 0});
                break;
            }
            case P2RD: d.P2RD(given ? given->point() : Point3{}); break;
            case P3BD: d.P3BD(given ? given->point() : Point3{}); break;
            case Date:
            case Span: {
                double v = given ? given->real() : (def.code == Date ? 2451544.5 : 0.0);
                // Written with a negation so that NaN fails the test as well and becomes 0. The
                // upper bound keeps the day within 32 bits for the cast below.
                if (!(v >= 0 && v < 4e9)) v = 0;
                // The fallback date 2451544.5 splits into day 2451544 and 43,200,000 ms.
                double day = std::floor(v);
                auto ms = static_cast<std::uint32_t>(std::llround((v - day) * 86'400'000.0));
                d.BL(static_cast<std::uint32_t>(day));
                d.BL(ms);
                break;
            }
            case Flags: {
                // Eight variables share one word: the lineweight index in bits 0 to 4, ENDCAPS in
                // 5 and 6, JOINSTYLE in 7 and 8, then single bits. With the defaults the part
                // above the index is 0x200 + 0x800 + 0x2000 = 0x2A00. The masks keep an oversized
                // value out of its neighbour's bits.
                std::uint32_t f = lineweight_to_index(static_cast<std::int16_t>(integer("CELWEIGHT"))) & 0x1F;
                f |= static_cast<std::uint32_t>(integer("ENDCAPS") & 3) << 5;
                f |= static_cast<std::uint32_t>(integer("JOINSTYLE") & 3) << 7;
                // This bit and the next are inverted: set means the variable is 0.
                if (integer("LWDISPLAY") == 0) f |= 0x200;
                if (integer("XEDIT") == 0) f |= 0x400;
                f |= static_cast<std::uint32_t>(integer("EXTNAMES") & 1) << 11;
                f |= static_cast<std::uint32_t>(integer("PSTYLEMODE") & 1) << 13;
                f |= static_cast<std::uint32_t>(integer("OLESTARTUP") & 1) << 14;
                d.BL(f);
                break;
            }
            case Cepsn: {
                std::int64_t t = int_value();
                d.BS(static_cast<std::uint16_t>(t));
                // The handle exists only for type 3. The reader makes the same test, and if the
                // two differed all later handles would be read one place off.
                if (t == 3) {
                    const Value* id = find("CPSNID");
                    auto ref = id ? std::get_if<HandleRef>(&id->v) : nullptr;
                    hdl.H(ref ? *ref : HandleRef{5, 0});
                }
                break;
            }
        }
    }

    // The section: sentinel, size (and a high size word from R2010), data, CRC, end sentinel.
    std::vector<std::uint8_t> body;
    if (unicode) {
        // R2007+: the bit size of data and strings first, then the string-stream flag; the
        // handles follow.
        BitWriter all;
        std::uint64_t nstr = strings.pos();
        // Strings, their length, then a flag bit, in this order because the reader starts at the
        // flag and works backwards.
        BitWriter tail;
        tail.append(strings);
        if (nstr > 0) {
            // Lengths from 0x8000 on take two words, the high part first, with the top bit of the
            // last word as the mark. 40000 bits become 1 and then 0x9C40; the reader meets 0x9C40
            // first and knows to step back for the other.
            if (nstr >= 0x8000) {
                tail.RS(static_cast<std::uint16_t>(nstr >> 15));
                tail.RS(static_cast<std::uint16_t>((nstr & 0x7FFF) | 0x8000));
            } else {
                tail.RS(static_cast<std::uint16_t>(nstr));
            }
        }
        tail.B(nstr > 0);
        // The 32 is this size field itself, so the count runs from the start of the body to the
        // first handle bit. With 1000 data bits and 300 string bits the tail is 300 + 16 + 1 = 317
        // and the size 1349.
        std::uint64_t bits = 32 + d.pos() + tail.pos();
        all.RL(static_cast<std::uint32_t>(bits));
        all.append(d);
        all.append(tail);
        all.append(handles);
        body = all.take();
    } else {
        while (d.pos() % 8) d.B(true);  // padded with one bits
        body = d.take();
    }
    // Must stay the same as the test in decode_header, or the body would be looked for four bytes
    // off.
    bool high = (r >= R2010 && maint > 3) || r >= R2018;
    std::vector<std::uint8_t> out(header_sentinel, header_sentinel + 16);
    // Lowest byte first: 0x12345678 is stored as 78 56 34 12.
    auto put32 = [&out](std::uint32_t v) {
        for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
    };
    // The size covers the body alone, without the size fields, CRC or sentinels.
    put32(static_cast<std::uint32_t>(body.size()));
    if (high) put32(0);
    out.insert(out.end(), body.begin(), body.end());
    // Starts after the 16 sentinel bytes, so the size fields are covered along with the body. It
    // must be computed before the CRC bytes and the end sentinel are added.
    std::uint16_t crc = crc16(crc16_seed, out.data() + 16, out.size() - 16);
    out.push_back(static_cast<std::uint8_t>(crc));
    out.push_back(static_cast<std::uint8_t>(crc >> 8));
    out.insert(out.end(), header_end_sentinel, header_end_sentinel + 16);
    return out;
}

// Fails only when the section's frame cannot be made out, and then h is untouched. Streams that
// end in the wrong place are not an error: the values stay in h and the returned frame's detail
// describes the mismatch. Variables are appended to h.vars without clearing what is there.
std::expected<HeaderFrame, std::string> decode_header(std::span<const std::uint8_t> sec,
                                                      Release r, std::uint8_t maint, Header& h) {
    using enum HCode;
    bool high = (r >= R2010 && maint > 3) || r >= R2018;
    auto body = section_body(sec, header_sentinel, header_end_sentinel, high, "header section");
    if (!body) return std::unexpected(body.error());
    // The section gives offsets in bytes; the readers below work in bits from the start of sec.
    const std::uint64_t start = body->offset * 8, end = (body->offset + body->size) * 8;
    BitReader d(sec.data(), sec.size(), start, end);
    BitReader strings, handles;
    std::uint64_t data_stop = end;
    if (r >= R2007) {
        std::uint64_t bits = d.RL();
        // The stored size counts its own 32 bits, so it is added to the start of the body. Handles
        // begin at this bit, with no alignment to a byte.
        std::uint64_t endbit = start + bits;
        // 17 is the flag bit and one length word, the least that the first step back below needs.
        if (bits < 17 || endbit > end) return std::unexpected(err::damaged("header section"));
        BitReader probe(sec.data(), sec.size(), start, endbit);
        probe.seek(endbit - 1);
        data_stop = endbit - 1;
        if (probe.B()) {
            std::uint64_t at = endbit - 1 - 16;
            probe.seek(at);
            std::uint64_t len = probe.RS();
            // For the 40000 bits of the writer's example the word is 0x9C40: its low 15 bits are
            // 7232, the word before it holds 1, and 7232 + 32768 gives 40000.
            if (len & 0x8000) {
                at -= 16;
                probe.seek(at);
                len = (len & 0x7FFF) | static_cast<std::uint64_t>(probe.RS()) << 15;
            }
            if (len > at - start) return std::unexpected(err::damaged("header section"));
            // Data ends where the strings begin. Without strings it ends just before the flag bit,
            // as set above.
            data_stop = at - len;
            strings = BitReader(sec.data(), sec.size(), data_stop, at);
        }
        handles = BitReader(sec.data(), sec.size(), endbit, end);
        // The end is known only now; the check after the loop compares the data position with it.
        d.set_end(data_stop);
    }
    BitReader& str = r >= R2007 ? strings : d;
    BitReader& hdl = r >= R2007 ? handles : d;
    const bool unicode = r >= R2007;

    for (const HeaderVarDef& def : header_table::defs) {
        if (r < def.min || r > def.max) continue;
        Value v;
        switch (def.code) {
            case B: v.v = std::int64_t{d.B()}; break;
            // Through int16 so that negative values come back: 65534 is read as -2.
            case BS: v.v = std::int64_t{static_cast<std::int16_t>(d.BS())}; break;
            case BL: v.v = std::int64_t{static_cast<std::int32_t>(d.BL())}; break;
            case BLL: v.v = static_cast<std::int64_t>(d.BLL()); break;
            case BD: v.v = d.BD(); break;
            case RC: v.v = std::int64_t{d.RC()}; break;
            case RS: v.v = std::int64_t{d.RS()}; break;
            case TV: v.v = str.TV(unicode); break;
            case CMC: {
                auto index = static_cast<std::int16_t>(d.BS());
                // From R2004 a colour carries a further number and a byte saying which of two
                // names follow. The names are not kept but must be read, or the texts after them
                // would be out of step.
                if (r >= R2004) {
                    index = cmc_index(index, d.BL());
                    std::uint8_t names = d.RC();
                    if (names & 1) str.TV(unicode);
                    if (names & 2) str.TV(unicode);
                }
                v.v = std::int64_t{index};
                break;
            }
            case H: v.v = hdl.H(); break;
            case HD: v.v = d.H(); break;
            case P2RD: v.v = d.P2RD(); break;
            case P3BD: v.v = d.P3BD(); break;
            case Date:
            case Span: {
                // Read into a variable first: the order in which function arguments are evaluated
                // is not fixed, so two reads within one call could swap day and milliseconds.
                std::uint32_t day = d.BL();
                v.v = julian(day, d.BL());
                break;
            }
            case Flags: {
                std::uint32_t f = d.BL();
                // Each part of the word becomes a named variable, which is how encode_header finds
                // it again.
                auto put = [&h](std::string_view n, std::int64_t x) {
                    HeaderVar& hv = h.vars.emplace_back();
                    hv.name = n;
                    hv.value.v = x;
                };
                put("CELWEIGHT", lineweight_from_index(static_cast<std::uint8_t>(f & 0x1F)));
                put("ENDCAPS", (f >> 5) & 3);
                put("JOINSTYLE", (f >> 7) & 3);
                put("LWDISPLAY", (f & 0x200) ? 0 : 1);
                put("XEDIT", (f & 0x400) ? 0 : 1);
                put("EXTNAMES", (f >> 11) & 1);
                put("PSTYLEMODE", (f >> 13) & 1);
                put("OLESTARTUP", (f >> 14) & 1);
                // Skips the common store below, which would add an unnamed value and upset the
                // count encode_header relies on.
                continue;
            }
            case Cepsn: {
                auto t = static_cast<std::int64_t>(d.BS());
                // Stored here rather than below so that CPSNID can follow it as a variable of its
                // own.
                h.vars.push_back({def.name, {}});
                h.vars.back().value.v = t;
                if (t == 3) {
                    h.vars.push_back({"CPSNID", {}});
                    h.vars.back().value.v = hdl.H();
                }
                continue;
            }
        }
        // A few values are also copied into fields of h. encode_header does not read these fields
        // but looks the variables up by name, so a change to a field alone is not written. The
        // copies must be made before v is moved from below.
        if (def.name == "ANGBASE") h.angbase = v.real();
        else if (def.name == "ANGDIR") h.angdir = static_cast<std::int16_t>(v.integer());
        else if (def.name == "FILLETRAD") h.filletrad = v.real();
        else if (def.name == "CHAMFERA") h.chamfera = v.real();
        else if (def.name == "CHAMFERB") h.chamferb = v.real();
        else if (def.name == "ELEVATION") h.elevation = v.real();
        else if (def.name == "THICKNESS") h.thickness = v.real();
        // Unnamed values are kept too, with an empty name and in table order, so that
        // encode_header can put them back by position.
        h.vars.push_back({def.name, std::move(v)});
    }

    HeaderFrame frame;
    if (!d.ok() || !str.ok() || !hdl.ok()) frame.detail = "a stream ran out";
    else if (r >= R2007) {
        // An exact end is the sign that the table fits the release: an entry too many or too few
        // moves the position of all that follows.
        if (d.pos() != d.end())
            frame.detail = fmt::format("data ends at bit {}, not {}", d.pos() - start, d.end() - start);
        else if (strings.pos() != strings.end())
            frame.detail = fmt::format("strings end {} bits early", strings.end() - strings.pos());
        // The handle stream is followed by some bytes of unknown purpose, so its end is not checked.
    } else if (d.end() - d.pos() >= 16) {  // one writer pads with a whole extra byte
        // Up to 7 padding bits and one extra byte make 15, so only 16 bits or more left over are
        // reported.
        frame.detail = fmt::format("data ends {} bits early", d.end() - d.pos());
    }
    return frame;
}

}  // namespace brivok_dwg::internal
