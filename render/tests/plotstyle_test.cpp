/*
 * Checks how a plot style table changes the ink, lineweight, pen and linetype of what is drawn. A
 * Styler is built from a drawing and a table. With a colour-dependent table the ink picks the
 * style; with a named table the caller first gets an index from named_index and hands it to the
 * other calls. An index of nullopt with a named table means that no style applies, and the entity
 * keeps its own properties.
 */
#include "render/plotstyle.hpp"

#include <memory>

#include <gtest/gtest.h>

#include "color/palette.hpp"
#include "doc/drawing.hpp"
#include "doc/entity/common.hpp"
#include "doc/plot_style.hpp"
#include "render/context.hpp"

namespace br = brivok_render;
namespace ps = brivok_doc::plotstyle;
using brivok_color::Rgb;

namespace {

std::shared_ptr<const ps::PlotStyleTable> ctb(const std::function<ps::PlotStyle(std::uint8_t)>& maker) {
    return std::make_shared<ps::PlotStyleTable>(ps::PlotStyleTable::color_dependent("t.ctb", "", maker));
}

// PlotStyleTable::named puts "Normal" at index 0, so the styles passed in start at 1. A table
// without "Normal" has to be filled in by hand.
std::shared_ptr<const ps::PlotStyleTable> stb(std::vector<ps::PlotStyle> styles, bool with_normal = true) {
    if (with_normal) return std::make_shared<ps::PlotStyleTable>(ps::PlotStyleTable::named("t.stb", "", std::move(styles)));
    ps::PlotStyleTable t;
    t.name = "t.stb";
    t.kind = ps::PlotStyleKind::Named;
    t.styles = std::move(styles);
    return std::make_shared<ps::PlotStyleTable>(std::move(t));
}

ps::PlotStyle named_style(std::string name) {
    ps::PlotStyle s = ps::PlotStyle::object(std::move(name));
    return s;
}

// Fields in order: contrast flag, red, green, blue, colour index.
const br::Ink kContrast{true, 255, 255, 255, 7};

}  // namespace

TEST(Styler, ColourDependentScreeningAndContrast) {
    const brivok_doc::Drawing d = brivok_doc::Drawing::bare();
    std::uint8_t screening = 100;
    // Reads screening by reference while the table is built, so the value must be set before each
    // call.
    auto table = [&] {
        return ctb([&](std::uint8_t) {
            ps::PlotStyle s = ps::PlotStyle::object("x");
            s.screening = screening;
            return s;
        });
    };
    br::Styler full(d, table());
    EXPECT_EQ(full.apply(kContrast, std::nullopt, 0.5f, true).first, kContrast);
    screening = 50;
    br::Styler half(d, table());
    const br::Ink got = half.apply(kContrast, std::nullopt, 0.5f, true).first;
    // Screening below 100 fixes the ink to a grey: the contrast flag goes, while the colour index
    // 7 stays.
    EXPECT_EQ(got, (br::Ink{false, 128, 128, 128, 7}));
}

TEST(Styler, TrueColourUsesTheNearestAci) {
    const brivok_doc::Drawing d = brivok_doc::Drawing::bare();
    // Guards the premise of the test: pure red has to be entry 1 for the style below to be the one
    // chosen.
    ASSERT_EQ(brivok_color::palette()[1], (Rgb{255, 0, 0}));
    br::Styler s(d, ctb([](std::uint8_t aci) {
        ps::PlotStyle p = ps::PlotStyle::object("x");
        if (aci == 1) p.color = Rgb{0, 0, 255};
        return p;
    }));
    const br::Ink red{false, 255, 0, 0, 0};
    const br::Ink out = s.apply(red, std::nullopt, 0, false).first;
    EXPECT_EQ(out.b, 255);
    // The nearest index only selects the style. It is not written back, so the ink remains a true
    // colour with index 0.
    EXPECT_EQ(out.aci, 0);
}

TEST(Styler, LineweightGreyAndPen) {
    const brivok_doc::Drawing d = brivok_doc::Drawing::bare();
    br::Styler s(d, ctb([](std::uint8_t) {
        ps::PlotStyle p = ps::PlotStyle::object("x");
        // In hundredths of a millimetre: 211 becomes 2.11.
        p.lineweight = 211;
        p.grayscale = true;
        p.color = Rgb{255, 0, 0};
        p.end = ps::EndStyle::Round;
        p.fill = ps::FillStyle::Crosshatch;
        return p;
    }));
    auto [ink, w] = s.apply(kContrast, std::nullopt, 0.25f, true);
    EXPECT_FLOAT_EQ(w, 2.11f);
    // The style's red replaces the ink first and is then turned to grey. In the other order the
    // result would be red.
    EXPECT_EQ(ink.r, 54);  // 0.2126 × 255 = 54.2
    EXPECT_EQ(ink.g, 54);
    EXPECT_FALSE(ink.contrast);
    // With the last argument false, the style's lineweight is ignored and the given width comes
    // back.
    EXPECT_FLOAT_EQ(s.apply(kContrast, std::nullopt, 0.25f, false).second, 0.25f);
    // The join is not set in the style, so its place in the pen stays 0.
    EXPECT_EQ(s.pen(kContrast, std::nullopt), (br::pen::Pen{3, 0, 3}));
}

TEST(Styler, NamedIndex) {
    brivok_doc::Drawing d = brivok_doc::Drawing::bare();
    brivok_doc::tables::Layer walls("Walls");
    // The spaces and the lower case are deliberate: the name still has to find "Thick".
    walls.plotStyle = " thick ";
    d.layers.push_back(walls);
    const br::Styler s(d, stb({named_style("Thick"), named_style("Thin")}));  // Normal, Thick, Thin
    br::Ctx top = br::top_ctx(d, brivok_geom::Mat3::identity(), 1, {}, {});
    brivok_doc::entity::Common c;
    struct Case {
        const char* layer;
        const char* style;
        std::optional<std::size_t> want;
    } cases[] = {
        {"Walls", "ByLayer", 1}, {"Walls", "  ", 1}, {"0", "ByLayer", 0}, {"Nowhere", "bylayer", 0},
        {"0", "THIN", 2},        {"0", "Unknown", 0}, {"0", "ByBlock", 0},
    };
    // An entity's own style name comes first. ByLayer and a blank name ask the layer, and a
    // missing layer or an unknown name ends at "Normal", index 0.
    for (const Case& k : cases) {
        SCOPED_TRACE(k.style);
        c.layer = k.layer;
        c.plotStyle = k.style;
        EXPECT_EQ(s.named_index(top, c), k.want);
    }
    // ByBlock takes the index from the context. At the top level it gave 0 above; with 2 set here
    // it gives "Thin".
    top.block_style = 2;
    c.plotStyle = "byblock";
    EXPECT_EQ(s.named_index(top, c), 2u);
    // Without "Normal", an unknown name gets no style, and the entity keeps its properties.
    const br::Styler bare(d, stb({named_style("Thick")}, false));
    c.plotStyle = "Unknown";
    EXPECT_EQ(bare.named_index(top, c), std::nullopt);
    EXPECT_EQ(bare.apply(kContrast, std::nullopt, 0.3f, true), std::make_pair(kContrast, 0.3f));
    // Colour-dependent tables have no named index.
    EXPECT_EQ(br::Styler(d, ctb([](std::uint8_t) { return ps::PlotStyle::object("x"); })).named_index(top, c),
              std::nullopt);
}

// The result has three states: nullopt keeps the entity's linetype, a null pointer means
// continuous, and any other pointer is the linetype to use.
TEST(Styler, LinetypeOverrides) {
    brivok_doc::Drawing d = brivok_doc::Drawing::bare();
    d.linetypes.push_back(brivok_doc::tables::Linetype::simple("Mine", "", {1, -1}));
    d.linetypes.push_back(brivok_doc::tables::Linetype::simple("Bare", "", {}));
    int n = 0;
    auto with = [&n](const char* lt) {
        std::string name = "S";
        // The counter gives each style its own name, S0, S1 and so on. Because "Normal" comes
        // first, S0 sits at index 1.
        name += std::to_string(n++);
        ps::PlotStyle p = ps::PlotStyle::object(std::move(name));
        if (lt) p.linetype = lt;
        return p;
    };
    const br::Styler s(d, stb({with("SOLID"), with("mine"), with("dashed"), with("Nowhere"), with(nullptr), with("bare")}));
    auto lt = [&](std::size_t i) { return s.linetype(kContrast, i); };
    EXPECT_EQ(lt(0), std::nullopt);  // Normal keeps
    EXPECT_EQ(lt(1), std::optional<const brivok_doc::tables::Linetype*>(nullptr));
    // Tests the optional and then the pointer inside it, since the next line follows both.
    ASSERT_TRUE(lt(2) && *lt(2));
    // The drawing's own linetype is found although the style writes "mine" in lower case.
    EXPECT_EQ((*lt(2))->name, "Mine");
    ASSERT_TRUE(lt(3) && *lt(3));
    EXPECT_EQ((*lt(3))->name, "DASHED");  // from the built-in linetypes
    EXPECT_EQ(lt(4), std::nullopt);       // found nowhere: keeps
    EXPECT_EQ(lt(5), std::nullopt);       // no linetype: keeps
    EXPECT_EQ(lt(6), std::optional<const brivok_doc::tables::Linetype*>(nullptr));  // no elements: continuous
    EXPECT_EQ(s.linetype(kContrast, std::nullopt), std::nullopt);
}
