// AnnoScale: an annotation scale, as many paper units to as many drawing units ("1:50" is one
// paper unit for fifty drawing units), and the two standard scale lists a drawing starts from.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "base/json_sink.hpp"
#include "doc/json_reader.hpp"

namespace brivok_doc {

struct AnnoScale {
    std::string name;
    double paperUnits = 1.0;
    double drawingUnits = 1.0;

    // "1:1" with both units 1.
    static AnnoScale unit();

    // drawingUnits / paperUnits; 1 when either unit is not a finite number greater than zero, or
    // the quotient is not.
    double factor() const;
    // |factor() - x| <= max(factor(), |x|, 1e-12) x 1e-9; a NaN or infinite x matches nothing.
    bool has_factor(double x) const;

    friend bool operator==(const AnnoScale&, const AnnoScale&) = default;
};

// JSON: {"name":..,"paperUnits":..,"drawingUnits":..}.
void serialize(brivok_base::json::Sink& s, const AnnoScale& scale);

namespace json {
// An object with all three members (in any order, others skipped) or [name, paperUnits,
// drawingUnits].
Read<AnnoScale> read_anno_scale(Reader& r);
Read<std::vector<AnnoScale>> read_anno_scales(Reader& r);
Read<AnnoScale> read_anno_scale_text(std::string_view text);
}  // namespace json

namespace anno {
// The most scales a drawing's list holds: what the file readers keep.
inline constexpr std::size_t kMaxScales = 1'000;

// The 17 metric scales, "1:1" to "1:100" then "2:1" to "100:1"; a new list on every call.
std::vector<AnnoScale> metric_scales();
// The metric scales followed by the 16 architectural ones, 1/128" = 1'-0" to 1'-0" = 1'-0".
std::vector<AnnoScale> imperial_scales();
}  // namespace anno

}  // namespace brivok_doc
