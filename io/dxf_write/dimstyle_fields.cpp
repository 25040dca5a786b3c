#include "io/dxf_write/dimstyle_fields.hpp"

#include <cmath>

#include "doc/color_json.hpp"
#include "doc/json.hpp"
#include "dxf/number.hpp"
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

namespace {

std::optional<std::string> lookup(const std::unordered_map<std::string, std::string>& map, std::string_view name) {
    auto it = map.find(upper(brivok_dxf::trim(name)));
    if (it == map.end()) return std::nullopt;
    return it->second;
}

}  // namespace

std::optional<DimVal> Ctx::encode(std::uint8_t kind, const nlohmann::json& v) const {
    switch (kind) {
    case 0:
        if (!v.is_number()) return std::nullopt;
        if (double r = v.get<double>(); std::isfinite(r)) return DimVal::of_real(r);
        return std::nullopt;
    case 1:
        if (v.is_number_integer()) return DimVal::of_int(v.get<std::int64_t>());
        if (v.is_number_float()) {
            double r = v.get<double>();
            if (std::isfinite(r) && r == std::trunc(r) && std::fabs(r) < 9.2e18) {
                return DimVal::of_int(static_cast<std::int64_t>(r));
            }
        }
        return std::nullopt;
    case 2:
        if (v.is_boolean()) return DimVal::of_int(v.get<bool>() ? 1 : 0);
        return std::nullopt;
    case 3:
        if (v.is_string()) return DimVal::of_text(v.get<std::string>());
        return std::nullopt;
    case 4:
        if (auto c = brivok_doc::json::read_color(v)) return DimVal::of_int(c->to_aci());
        return std::nullopt;
    case 5: {
        if (!v.is_string()) return std::nullopt;
        const auto& s = v.get_ref<const std::string&>();
        if (s.empty()) return DimVal::of_int(46);
        // The code of the first character, decoded from UTF-8.
        auto b = static_cast<unsigned char>(s[0]);
        std::uint32_t cp = b;
        std::size_t n = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
        if (n > 1 && s.size() >= n) {
            cp = b & (0xFF >> (n + 1));
            for (std::size_t k = 1; k < n; ++k) cp = cp << 6 | (static_cast<unsigned char>(s[k]) & 0x3F);
        }
        return DimVal::of_int(cp);
    }
    case 6: {
        if (!v.is_string()) return std::nullopt;
        if (auto h = style(v.get_ref<const std::string&>())) return DimVal::of_handle(*h);
        return std::nullopt;
    }
    case 7: {
        if (!v.is_string()) return std::nullopt;
        const auto& s = v.get_ref<const std::string&>();
        if (brivok_dxf::trim(s).empty()) return DimVal::of_handle("0");
        if (auto h = lookup(arrow_block_handles, s)) return DimVal::of_handle(*h);
        // "." names the closed filled arrow, as the empty name does; left out, an override of a
        // style's other arrow would be lost.
        if (brivok_dxf::trim(s) == ".") return DimVal::of_handle("0");
        return std::nullopt;
    }
    case 8: {
        if (!v.is_string()) return std::nullopt;
        const auto& s = v.get_ref<const std::string&>();
        if (brivok_dxf::trim(s).empty()) return std::nullopt;
        if (auto h = lookup(linetype_handles, s)) return DimVal::of_handle(*h);
        return std::nullopt;
    }
    case 9:
        if (!v.is_number()) return std::nullopt;
        if (double r = v.get<double>(); std::isfinite(r)) return DimVal::of_real(r * (3.141592653589793 / 180.0));
        return std::nullopt;
    default: return std::nullopt;
    }
}

}  // namespace brivok_io::dxf_write
