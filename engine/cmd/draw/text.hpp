// TEXT: the justification codes, the text entity both faces build, and the machine.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "doc/entity/text.hpp"
#include "engine/command.hpp"
#include "engine/interactive.hpp"

namespace brivok_engine::cmd::draw {

// TEXTSIZE (0.2 when missing, unreadable or without a document).
double text_size(const Session& session);
// TEXTSTYLE when it is a text, else "Standard".
std::string text_style_name(const Session& session);

// The height a text style of the drawing fixes for its texts: none when it fixes none (a height
// of 0), when there is no such style or no document.
std::optional<double> fixed_height(const Session& session, std::string_view style);
// The height a new text of the style gets unless one is given: the style's fixed one, else
// TEXTSIZE.
double new_text_height(const Session& session, std::string_view style);

// The factor at which a new text of the style is drawn in the session's current space: the current
// annotation scale's when the style is annotative and the space is model space, else 1. A size
// picked in the drawing for such a text is that many times its paper size.
double annotative_factor(const Session& session, std::string_view style);

// The alignment of a code (ASCII case ignored, not trimmed): L, C, R, A, M, F and their words,
// and the nine two-letter codes; none for any other text.
std::optional<std::pair<brivok_doc::entity::HAlign, brivok_doc::entity::VAlign>> justify(std::string_view code);

// The text at the point, its alignment point there too unless it is left on the baseline.
brivok_doc::entity::Text make_text(const Session& session, Vec2 at, std::string text, double height,
                                   double rotation, brivok_doc::entity::HAlign h, brivok_doc::entity::VAlign v);

class TextM final : public Interactive {
public:
    std::string name() const override { return "TEXT"; }
    StepResult begin(Session& session) override;
    Prompt prompt(const Session& session) const override;
    StepResult input(Session& session, const Input& in) override;

private:
    StepResult choose_style(Session& session, const Input& in);
    StepResult place_line(Session& session, const std::string& value);
    // Aligned and fit texts run along a baseline given by two points.
    bool spread() const;

    std::optional<Vec2> start_;
    std::optional<double> height_;
    std::optional<double> rotation_;
    std::optional<Vec2> end_;  // the baseline's second point of an aligned or fit text
    double below_ = 0.0;       // how far below the first line's baseline the last line's lies
    double last_drawn_ = 0.0;  // the drawn height of the last aligned or fit line
    std::size_t lines_ = 0;
    brivok_doc::entity::HAlign halign_ = brivok_doc::entity::HAlign::Left;
    brivok_doc::entity::VAlign valign_ = brivok_doc::entity::VAlign::Baseline;
    bool justifying_ = false;
    bool styling_ = false;  // the style-name prompt of the Style keyword is open
};


}  // namespace brivok_engine::cmd::draw
