// `plotstyle` (assigning named plot styles, CPLOTSTYLE and the report of styles on offer).
#include <gtest/gtest.h>

#include "base/utf8.hpp"
#include "doc/drawing.hpp"
#include "doc/entity/entity.hpp"
#include "doc/tables/layer.hpp"
#include "doc/tables/layout.hpp"
#include "engine/cmd/layout/tests/layout_support.hpp"

using namespace brivok_engine;
using namespace brivok_engine::test::layout;

namespace {

Handle add_line(Session& s, std::string layer, brivok_doc::Space space = brivok_doc::Space::model()) {
    ent::Common c;
    c.layer = std::move(layer);
    return *(*s.doc_mut())->add(space, c, ent::Line{{0, 0, 0}, {1, 1, 0}});
}

std::string style_of(const Session& s, Handle h) { return drawing(s).entity(h)->common.plotStyle; }

TEST(PlotStyle, ReportsCurrentStyleAndTheNamedStylesInUse) {
    Session s = session();
    EXPECT_EQ(run(s, "plotstyle")->dump(),
              R"({"current":"ByLayer","styles":["Normal","Black","Screened 50%","Thick"]})");
    // Once a layout plots with a named table, only its styles are offered.
    (*s.doc_mut())->layout("Layout2")->pageSetup.plotStyleTable = "monochrome.stb";
    ASSERT_TRUE(run(s, "plotstyle", R"({"name":"Thick"})"));
    EXPECT_EQ(run(s, "plotstyle", "[1]")->dump(), R"({"current":"Thick","styles":["Normal","Screened 50%"]})");
}

TEST(PlotStyle, NameIsNormalisedAndMadeCurrentWithoutTargets) {
    const std::string long_name = [] {
        std::string n;
        for (int i = 0; i < 300; ++i) n += "\xC3\xA9";  // é
        return n;
    }();
    struct Case {
        std::string given, stored;
    };
    for (const auto& [given, stored] : {Case{" bylayer ", "ByLayer"}, Case{"BYBLOCK", "ByBlock"},
                                        Case{" Screened 50% ", "Screened 50%"}, Case{"No Such Style", "No Such Style"},
                                        Case{long_name, long_name.substr(0, 510)}}) {
        Session s = session();
        auto r = run(s, "plotstyle", Json{{"name", given}}.dump());
        ASSERT_TRUE(r) << given;
        EXPECT_EQ((*r)["current"], stored);
        EXPECT_EQ(s.current_common().plotStyle, stored);
    }
    Session s = session();
    EXPECT_EQ(fails(s, "plotstyle", R"({"name":null})"),
              "invalid parameters for `plotstyle`: `name` must be a plot style name");
    EXPECT_EQ(fails(s, "plotstyle", R"({"name":" \t "})"), "invalid parameters for `plotstyle`: the plot style name is empty");
}

TEST(PlotStyle, AssignsToTargetsSkippingLockedLayersInOneUndoStep) {
    Session s = session();
    (*s.doc_mut())->ensure_layer("Locked");
    (*s.doc_mut())->layer("locked")->locked = true;
    const Handle a = add_line(s, "0");
    const Handle held = add_line(s, "LOCKED");
    const Handle paper = add_line(s, "Gone", brivok_doc::Space::paper("Layout1"));  // no such layer record
    s.set_selection({a, held, paper});
    const auto steps = doc_of(s).undo_depth();

    auto r = run(s, "plotstyle", R"({"name":"Thick"})");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->dump(), R"({"changed":2,"plotStyle":"Thick"})");
    EXPECT_EQ(style_of(s, a), "Thick");
    EXPECT_EQ(style_of(s, held), "ByLayer");
    EXPECT_EQ(style_of(s, paper), "Thick");
    EXPECT_EQ(doc_of(s).undo_depth(), steps + 1);
    // Objects that have the style already are not counted, and no step is recorded.
    EXPECT_EQ(run(s, "plotstyle", R"({"name":"Thick"})")->dump(), R"({"changed":0,"plotStyle":"Thick"})");
    EXPECT_EQ(doc_of(s).undo_depth(), steps + 1);
    ASSERT_TRUE(s.undo());
    EXPECT_EQ(style_of(s, a), "ByLayer");

    // An explicit empty list sets the current style even with a selection.
    EXPECT_EQ(run(s, "plotstyle", R"({"name":"Black","handles":[]})")->dump(), R"({"current":"Black"})");
    EXPECT_EQ(style_of(s, a), "ByLayer");
}

TEST(PlotStyle, UnknownHandleFailsAndChangesNothing) {
    Session s = session();
    const Handle a = add_line(s, "0");
    const Handle b = add_line(s, "0");
    (*s.doc_mut())->remove_entity(b);
    const Handle c = add_line(s, "0");
    const auto params = Json{{"name", "Black"}, {"handles", {a.hex(), b.hex(), c.hex()}}}.dump();
    EXPECT_EQ(fails(s, "plotstyle", params), "invalid parameters for `plotstyle`: no object " + b.hex());
    EXPECT_EQ(style_of(s, a), "ByLayer");
    EXPECT_EQ(style_of(s, c), "ByLayer");
    EXPECT_NE(fails(s, "plotstyle", R"({"name":"Black","handles":["zz"]})").find("zz"), std::string::npos);
}

}  // namespace
