// The options of a multiline text being placed: their values, the sub-prompts that MTEXT opens
// from its opposite-corner prompt, the text entity built from them and the two corners, and the
// readers of the `mtext` command's attachment, column and paragraph parameters.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "doc/entity/mtext.hpp"
#include "engine/cmd/kit/params.hpp"
#include "engine/error.hpp"
#include "engine/interactive.hpp"

namespace brivok_engine::cmd::mtext_opts {

// The largest text height, box width and column height either face accepts: the largest view a
// zoom gives, so that a text can always be brought into view.
inline constexpr double kMaxSize = 1e12;

struct MTextOpts {
    std::optional<double> width;  // box width without an opposite corner; for columns one column's
    std::string style = "Standard";
    std::optional<brivok_doc::entity::MTextColumns> columns;
    double height = 0.2;
    double line_spacing = 1.0;
    double rotation = 0.0;     // radians, counter-clockwise
    double total_width = 0.0;  // of static columns, while they are asked for
    bool exact_spacing = false;
    std::uint8_t attach = 1;   // 1 top left ... 9 bottom right

    // The defaults with the height from TEXTSIZE and the style from TEXTSTYLE of the active
    // drawing (zero and negative heights as they are).
    static MTextOpts from_drawing(const Session& session);

    // The text with its box from the first corner to the opposite corner in the frame of the
    // rotation, its insertion point on the box where the attachment says; without an opposite
    // corner at the first corner with the Width option's width. Columns only with a width.
    brivok_doc::entity::MText mtext(Vec2 corner, std::optional<Vec2> opposite, std::string contents) const;
};

// The open option sub-prompt, in the order of their flows.
enum class MTextAsk : std::uint8_t {
    Height,
    Justify,
    LineSpacingType,
    LineSpacingFactor,
    Rotation,
    Style,
    Width,
    ColumnType,
    ColumnWidth,
    ColumnCount,
    Gutter,
    ColumnHeight,
};

// The sub-prompt a keyword of the opposite-corner prompt opens (compared exactly).
std::optional<MTextAsk> from_keyword(std::string_view keyword);
// The sub-prompt's prompt, built from the options.
Prompt prompt(MTextAsk ask, const MTextOpts& opts, Vec2 corner);
// One answer to the sub-prompt: the sub-prompt to show next (the same one when the input is
// ignored), none when the option is closed, or the refusal (the options unchanged, except
// the height of a Height answer without a document).
std::expected<std::optional<MTextAsk>, EngineError> input(MTextAsk ask, Session& session, const Input& in,
                                                          MTextOpts& opts, Vec2 corner);

// The attachment of a justification code TL ... BR (trimmed, ASCII case ignored): 1..9.
std::optional<std::uint8_t> attach_code(std::string_view code);
// The contents with the list labels or the paragraph code the parameters ask for.
std::expected<std::string, EngineError> json_paragraphs(const kit::Params& p, std::string contents);
// The column settings of the parameters for the text height and the column width.
std::expected<std::optional<brivok_doc::entity::MTextColumns>, EngineError> json_columns(const kit::Params& p,
                                                                                        double height, double width);
// The most columns a text has, and the most column heights it keeps.
inline constexpr std::uint16_t kMaxColumns = 100;
inline constexpr std::size_t kMaxHeights = 1000;
// A number for a prompt default: four decimals, then trailing zeros and point removed.
std::string trim(double value);

// Why a text would make no drawing: a height not above 0 (or beyond the largest size), or a
// width, column width or column height beyond the largest size; none when it is drawable.
enum class Undrawable : std::uint8_t { Height, Size };
std::optional<Undrawable> undrawable(const brivok_doc::entity::MText& text);

}  // namespace brivok_engine::cmd::mtext_opts
