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

// After a command, the aligned texts of model space and the layouts (texts, attribute
// definitions, the attributes of references) whose string, style, width factor or baseline length
// the command changed, or whose style's font it changed, store the height they are now drawn at:
// each such object's kind record with its new heights. Texts it made, and those it left alone,
// keep theirs.
std::vector<std::pair<Handle, brivok_doc::entity::EntityKind>> refits(const brivok_doc::Drawing& now,
                                                                      const brivok_doc::Drawing& before);

}  // namespace brivok_engine::text_fit
