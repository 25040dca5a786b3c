// Multiline text (the MText kind, and the text content of a multileader) and its column settings.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/json_sink.hpp"
#include "color/color.hpp"
#include "geom/vec.hpp"

namespace brivok_doc::entity {

enum class MTextColumnType : std::uint8_t { Static, Dynamic };

struct MTextColumns {
    MTextColumnType type = MTextColumnType::Static;
    std::uint16_t count = 0;     // 0 counts as 1 in the measurements
    double gutter = 0.0;         // space between columns
    double height = 0.0;         // column height
    bool autoHeight = false;     // the column height follows the text
    std::vector<double> heights; // individual column heights, when set
    bool flowReversed = false;   // columns flow from right to left

    // The largest of height and the entries of heights, NaN entries ignored (a NaN height gives
    // way to the first other entry), and at least 0.
    double max_height() const;
    // n x w + (n - 1) x g for n columns of width w, n = count (1 when 0), g the gutter when
    // greater than 0, else 0.
    double total_width(double column_width) const;

    friend bool operator==(const MTextColumns&, const MTextColumns&) = default;
};

// The fill behind a multiline text that masks what lies under it, kept as a file gives it.
struct MTextBackground {
    std::int32_t flags = 1;          // 1 filled with `color`, 2 with the drawing's background; 16 framed
    brivok_color::Color color = brivok_color::Color::by_layer();
    double scale = 1.5;              // the fill's size around the text, as a factor of the height
    std::int32_t transparency = 0;   // as a file holds it

    friend bool operator==(const MTextBackground&, const MTextBackground&) = default;
};

struct MText {
    brivok_geom::Vec3 insert;
    double height = 0.0;         // character height
    double width = 0.0;          // width of the reference box
    std::uint8_t attach = 1;     // attachment point 1 (top left) to 9 (bottom right), rows of three
    double rotation = 0.0;       // radians
    std::string style;           // text style name
    std::string contents;        // with its format codes
    double lineSpacing = 1.0;    // line spacing factor
    bool lineSpacingExact = false;  // true: exact; false: at least
    std::optional<MTextColumns> columns;
    std::optional<MTextBackground> background;  // none: no fill
    std::uint8_t drawingDirection = 1;  // as a file gives it: 1 left to right, 3 top to bottom, 5 by style

    friend bool operator==(const MText&, const MText&) = default;
};

// JSON: "static", "dynamic".
void serialize(brivok_base::json::Sink& s, MTextColumnType t);
// "heights" is left out when empty.
void serialize(brivok_base::json::Sink& s, const MTextColumns& c);
// {"flags", "color", "scale", "transparency"}.
void serialize(brivok_base::json::Sink& s, const MTextBackground& b);
// The members in declared order, "columns" and "background" left out when absent and
// "drawingDirection" when 1, without braces (they follow an entity kind's "type"); serialize writes them as an object.
void serialize_members(brivok_base::json::Sink& s, const MText& t);
void serialize(brivok_base::json::Sink& s, const MText& t);

}  // namespace brivok_doc::entity
