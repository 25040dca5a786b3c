#include "io/dxf_write/dimstyle_fields.hpp"

#include <cmath>

#include "doc/color_json.hpp"
#include "doc/json.hpp"
#include "dxf/number.hpp"
#include "io/dxf_ext/dimvars.hpp"
#include "io/dxf_write/writer.hpp"

namespace brivok_io::dxf_write {

using brivok_doc::json::Value;

const DimField kDimFields[kDimFieldCount] = {
    {"post", 3, 3, false},
    {"altPost", 4, 3, false},
    {"scale", 40, 0, false},
    {"arrowSize", 41, 0, false},
    {"extOffset", 42, 0, false},
    {"baselineSpacing", 43, 0, false},
    {"extExtend", 44, 0, false},
    {"round", 45, 0, false},
    {"dimLineExtend", 46, 0, false},
    {"tolPlus", 47, 0, false},
    {"tolMinus", 48, 0, false},
    {"textHeight", 140, 0, false},
    {"centerMark", 141, 0, false},
    {"tickSize", 142, 0, false},
    {"altFactor", 143, 0, false},
    {"linearFactor", 144, 0, false},
    {"tolScale", 146, 0, false},
    {"textGap", 147, 0, false},
    {"altRound", 148, 0, false},
    {"tolerance", 71, 2, false},
    {"limits", 72, 2, false},
    {"textInsideHorizontal", 73, 2, false},
    {"textOutsideHorizontal", 74, 2, false},
    {"suppressExt1", 75, 2, false},
    {"suppressExt2", 76, 2, false},
    {"textAbove", 77, 1, false},
    {"zeroSuppression", 78, 1, false},
    {"alt", 170, 2, false},
    {"altDecimals", 171, 1, false},
    {"dimLineColor", 176, 4, false},
    {"extLineColor", 177, 4, false},
    {"textColor", 178, 4, false},
    {"angularDecimals", 179, 1, false},
    {"decimals", 271, 1, false},
    {"tolDecimals", 272, 1, false},
    {"altUnit", 273, 1, false},
    {"angularUnit", 275, 1, false},
    {"fractionFormat", 276, 1, false},
    {"linearUnit", 277, 1, false},
    {"decimalSeparator", 278, 5, false},
    {"textJust", 280, 1, false},
    {"tolZeroSuppression", 284, 1, false},
    {"altZeroSuppression", 285, 1, false},
    {"textStyle", 340, 6, false},
    {"arrowBlock", 342, 7, false},
    {"arrowBlock1", 343, 7, false},
    {"arrowBlock2", 344, 7, false},
    {"fixedExtLength", 49, 0, true},
    {"jogAngle", 50, 9, true},
    {"angularZeroSuppression", 79, 1, false},
    {"arcSymbol", 90, 1, true},
    {"textVerticalPos", 145, 0, false},
    {"forceLineInside", 172, 2, false},
    {"textInside", 174, 2, false},
    {"suppressOutsideArrows", 175, 2, false},
    {"textMove", 279, 1, false},
    {"suppressDim1", 281, 2, false},
    {"suppressDim2", 282, 2, false},
    {"tolJust", 283, 1, false},
    {"fit", 289, 1, false},
    {"fixedExt", 290, 2, true},
    {"leaderArrowBlock", 341, 7, false},
    {"dimLinetype", 345, 8, true},
    {"extLinetype1", 346, 8, true},
    {"extLinetype2", 347, 8, true},
    {"dimLineweight", 371, 1, false},
    {"extLineweight", 372, 1, false},
};

// One encoder for every writer of dimension-style values: the table's and the overrides'.
std::optional<DimVal> Ctx::encode(std::uint8_t kind, const nlohmann::json& v) const {
    return dxf_ext::encode(static_cast<dxf_ext::VarKind>(kind), v, dxf_ext::resolvers(*this));
}

}  // namespace brivok_io::dxf_write
