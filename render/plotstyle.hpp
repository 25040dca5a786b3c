// Styler: a plot style table prepared for one build. It answers, per primitive, the style's pen
// (end, join and fill), its colour and lineweight, and its linetype override. Colour-dependent
// tables pick the style by the ink's ACI colour (the nearest one for a true colour); named
// tables by the entity's plot style, resolved once per entity by named_index.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "color/color.hpp"
#include "doc/drawing_fwd.hpp"
#include "doc/entity_fwd.hpp"
#include "doc/tables/linetype.hpp"
#include "render/display_list.hpp"

namespace brivok_doc::plotstyle {
struct PlotStyleTable;
}

namespace brivok_render {

struct Ctx;

class Styler {
public:
    // What a style does to the linetype: keep the entity's, draw continuous, or use a copy.
    struct LinetypeOverride {
        enum class Kind : std::uint8_t { Keep, Continuous, Copy };
        Kind kind = Kind::Keep;
        brivok_doc::tables::Linetype linetype;  // for Copy
    };

    // What the styler keeps of one plot style: all it needs per primitive, in flat form.
    struct Style {
        std::optional<brivok_color::Rgb> color;
        bool grayscale = false;
        std::uint8_t screening = 100;
        std::optional<std::uint16_t> lineweight;  // hundredths of a millimetre
        pen::Pen pen;
    };

    // A styler over styles already prepared: named, or colour-dependent (style n − 1 for ACI n).
    // Named styles then have no names: named_index finds none.
    Styler(bool named, std::vector<Style> styles);
    // The table prepared for building a drawing: each style's linetype looked up once (the
    // drawing's linetypes first, then the built-in ones; "solid" and "continuous" draw
    // continuous; a name found nowhere keeps the entity's linetype).
    Styler(const brivok_doc::Drawing& drawing, std::shared_ptr<const brivok_doc::plotstyle::PlotStyleTable> table);

    bool named() const { return named_; }
    const std::shared_ptr<const brivok_doc::plotstyle::PlotStyleTable>& table() const { return table_; }
    const std::vector<Style>& styles() const { return styles_; }

    // The style that applies to an ink and a named index, or none.
    const Style* style_for(const Ink& ink, std::optional<std::size_t> named_index) const;
    // The style's pen; the zero pen when no style applies.
    pen::Pen pen(const Ink& ink, std::optional<std::size_t> named_index) const;
    // The ink and width after the style: lineweight (when the switch is on), colour, grayscale
    // and screening. Unchanged when no style applies.
    std::pair<Ink, float> apply(const Ink& ink, std::optional<std::size_t> named_index, float width,
                                bool lineweights) const;

    // Named tables: the index of the entity's plot style ("ByBlock" the context's, "ByLayer" or
    // empty the layer's, else by name; "Normal" when not found; none without "Normal").
    // Colour-dependent tables: none.
    std::optional<std::size_t> named_index(const Ctx& ctx, const brivok_doc::entity::Common& common) const;
    // The style's linetype override: none when no style applies or it keeps the linetype; else a
    // null pointer for continuous, or the linetype to use.
    std::optional<const brivok_doc::tables::Linetype*> linetype(const Ink& ink,
                                                                std::optional<std::size_t> named_index) const;

private:
    std::optional<std::size_t> by_name(std::string_view name) const;

    bool named_ = false;
    std::vector<Style> styles_;
    std::vector<LinetypeOverride> linetypes_;  // one per style; empty: all keep
    std::shared_ptr<const brivok_doc::plotstyle::PlotStyleTable> table_;
    std::optional<std::size_t> normal_;  // the index of "Normal"
};

}  // namespace brivok_render
