// The height an aligned text stores is the height it is drawn at: its characters spread over its
// baseline decide it, so a new string, a new style or a style's new font changes it.
#pragma once

#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/doc_fwd.hpp"

namespace brivok_doc::entity {
struct Text;
}  // namespace brivok_doc::entity

namespace brivok_engine::text_fit {

// The height the aligned text (its own string, or `shown` such as an attribute definition's tag)
// is drawn at between its two points; none when it is not aligned, has no baseline or no width.
std::optional<double> aligned_height(const brivok_doc::Drawing& drawing, const brivok_doc::entity::Text& text,
                                     std::string_view shown);

// What the objects of model space and the layouts that a command changed are to store anew, found
// in one reading of them. `refits`: the aligned texts (texts, attribute definitions, the
// attributes of references) whose string, style, width factor or baseline length the command
// changed, or whose style's font it changed, each object's kind record with the heights they are
// now drawn at (texts it made, and those it left alone, keep theirs). `measures`: the dimensions
// that are to store another measurement (`dim_measure::new_measurement`).
struct Refreshed {
    std::vector<std::pair<Handle, brivok_doc::entity::EntityKind>> refits;
    std::vector<std::pair<Handle, double>> measures;
};
Refreshed refreshes(const brivok_doc::Drawing& now, const brivok_doc::Drawing& before);

}  // namespace brivok_engine::text_fit
