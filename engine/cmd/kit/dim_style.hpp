// The style a dimension is drawn with, for the commands that place or edit dimensions and those
// that move a dimension's text by its grip.
#pragma once

#include "engine/doc_fwd.hpp"

namespace brivok_doc::entity {
struct Dimension;
}
namespace brivok_doc::tables {
struct DimStyle;
}

namespace brivok_engine::cmd::kit {

// The drawing's style of the dimension's name (the default style when there is none) with the
// dimension's own overrides applied.
brivok_doc::tables::DimStyle effective_style(const brivok_doc::Drawing& drawing,
                                            const brivok_doc::entity::Dimension& dimension);

}  // namespace brivok_engine::cmd::kit
