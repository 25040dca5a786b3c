// The header variables section: the variables in their fixed order with release ranges, decoded
// into the document's header, and the DXF group code of each.
#pragma once

#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "dwg/document.hpp"

namespace brivok_dwg::internal {

enum class HCode : std::uint8_t {
    B, BS, BL, BLL, BD, RC, RS, TV, CMC,
    H,       // handle (handle stream from R2007)
    HD,      // handle always in the data stream (HANDSEED)
    P2RD, P3BD,
    Date,    // two BLs: Julian day and milliseconds, as a real day number
    Span,    // two BLs: days and milliseconds, as a real number of days
    Flags,   // the R2000+ flag word holding CELWEIGHT, ENDCAPS and others
    Cepsn,   // CEPSNTYPE, with a handle when it is 3
};

struct HeaderVarDef {
    std::string_view name;  // without "$"; empty for values that have no variable
    HCode code;
    int dxf;  // group code, 0 when not written
    Release min = Release::AC1015, max = Release::AC1032;
};

std::span<const HeaderVarDef> header_var_defs();
// The DXF group code of a header variable read by `decode_header`, 0 when it is not written.
int header_var_dxf(std::string_view name);
// Whether files of release `r` keep the variable among the drawing's variables (the
// AcDbVariableDictionary) for want of room in their header: a dimension variable of a later
// release, written to DXF, holding a number, a text or a record's name.
bool kept_as_variable(const HeaderVarDef& def, Release r);
// What the header encoding writes for a variable the header lacks: its default, else 0.
double header_var_default(std::string_view name);

struct HeaderFrame {
    std::string detail;  // empty when the section was read exactly to its end
};

class TextOut;

// Encodes `header` as the header-variable section of `release` (sentinels, size, data and CRC).
// Variables the header lacks are written with their defaults.
std::vector<std::uint8_t> encode_header(const Header& header, Release release, std::uint8_t maintenance,
                                        const TextOut& text);

// Decodes the header variables of `section` (from its opening sentinel) into `header`.
std::expected<HeaderFrame, std::string> decode_header(std::span<const std::uint8_t> section,
                                                      Release release, std::uint8_t maintenance,
                                                      Header& header);

}  // namespace brivok_dwg::internal
