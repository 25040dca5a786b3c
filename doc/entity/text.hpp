// Single-line text (the Text kind, and the text of an attribute) and its alignments.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "base/json_sink.hpp"
#include "geom/vec.hpp"

namespace brivok_doc::entity {

// Horizontal alignment; the order is the DXF group 72 value. Aligned stretches the text between
// the two alignment points keeping its proportions; Fit changes only its width.
enum class HAlign : std::uint8_t { Left, Center, Right, Aligned, Middle, Fit };
// Vertical alignment; the order is the DXF group 73 value.
enum class VAlign : std::uint8_t { Baseline, Bottom, Middle, Top };

struct Text {
    brivok_geom::Vec3 insert;                  // first alignment point
    std::optional<brivok_geom::Vec3> alignPt;  // second alignment point, for alignments other than left on the baseline
    double height = 0.0;
    std::string value;                         // with its %% control codes as stored
    double rotation = 0.0;                     // radians
    double widthFactor = 1.0;
    double oblique = 0.0;                      // radians
    std::string style;                         // text style name
    HAlign halign = HAlign::Left;
    VAlign valign = VAlign::Baseline;
    // Mirrored by the record itself, as a file's text generation flags say (drawn mirrored also
    // when only its style is).
    bool backwards = false;
    bool upsideDown = false;

    friend bool operator==(const Text&, const Text&) = default;
};

// JSON: "left", "center", "right", "aligned", "middle", "fit"; "baseline", "bottom", "middle",
// "top".
void serialize(brivok_base::json::Sink& s, HAlign a);
void serialize(brivok_base::json::Sink& s, VAlign a);
// The members in declared order ("alignPt" null when absent; "backwards" and "upsideDown" left
// out when clear), without braces: they follow an entity kind's "type". serialize writes them as
// an object.
void serialize_members(brivok_base::json::Sink& s, const Text& t);
void serialize(brivok_base::json::Sink& s, const Text& t);

}  // namespace brivok_doc::entity
