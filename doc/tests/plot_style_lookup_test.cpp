#include "doc/plot_style_lookup.hpp"

#include <gtest/gtest.h>

#include "doc/drawing.hpp"
#include "doc/plot_style.hpp"
#include "doc/tables/name.hpp"

using brivok_doc::Drawing;
using brivok_doc::plotstyle::PlotStyleTable;
namespace ps = brivok_doc::plotstyle;

namespace {
PlotStyleTable table_named(const char* name) {
    PlotStyleTable t;
    t.name = name;
    return t;
}
}  // namespace

TEST(PlotStyleLookup, TableByName) {
    Drawing d = Drawing::bare();
    for (const char* none : {"None", "", "  ", " nONe\t"}) {
        SCOPED_TRACE(none);
        EXPECT_EQ(ps::plot_style_table(d, none), nullptr);
    }
    EXPECT_EQ(ps::plot_style_table(d, "mono"), nullptr);
    auto builtin = ps::plot_style_table(d, " MONOCHROME.CTB ");
    ASSERT_NE(builtin, nullptr);
    EXPECT_EQ(builtin->name, "monochrome.ctb");

    auto mine = std::make_shared<const PlotStyleTable>(table_named("Monochrome.ctb"));
    d.plot_style_tables.push_back(mine);
    EXPECT_EQ(ps::plot_style_table(d, "MONOCHROME.CTB"), mine);  // the drawing's table hides the built-in one
    EXPECT_EQ(ps::plot_style_table(d, "grayscale.ctb")->name, "grayscale.ctb");
}

TEST(PlotStyleLookup, Names) {
    Drawing d = Drawing::bare();
    EXPECT_EQ(ps::plot_style_table_names(d),
              (std::vector<std::string>{"default.ctb", "monochrome.ctb", "grayscale.ctb", "default.stb", "monochrome.stb"}));
    d.plot_style_tables.push_back(std::make_shared<const PlotStyleTable>(table_named("Plot.stb")));
    d.plot_style_tables.push_back(std::make_shared<const PlotStyleTable>(table_named("DEFAULT.CTB")));
    EXPECT_EQ(ps::plot_style_table_names(d), (std::vector<std::string>{"Plot.stb", "DEFAULT.CTB", "monochrome.ctb",
                                                                        "grayscale.ctb", "default.stb", "monochrome.stb"}));
}
