// System variables over the whole session: computed values, the header source, refusals, the
// listing; and the handle lists of command targets.
#include <gtest/gtest.h>

#include "engine/params.hpp"
#include "engine/sysvar.hpp"
#include "engine/tests/support.hpp"

using namespace brivok_engine;
using namespace brivok_engine::test;
namespace dj = brivok_doc::json;

namespace {

std::string get(const Session& s, const char* name) {
    auto v = sysvars::get(s, name);
    return v ? dj::dump(*v) : "none";
}

std::string set(Session& s, const char* name, const char* json) {
    auto r = sysvars::set(s, name, *dj::parse(json));
    return r ? "ok" : r.error().text();
}

}  // namespace

TEST(SessionVariables, ComputedValues) {
    Session s = Session::empty();
    s.use_commands(&test_table());
    EXPECT_EQ(get(s, "DWGNAME"), "none");
    EXPECT_EQ(get(s, "cmdnames"), R"("")");
    s.new_drawing(false);
    EXPECT_EQ(get(s, "DWGNAME"), R"("Drawing1")");
    EXPECT_EQ(get(s, "DBMOD"), "0");
    EXPECT_EQ(get(s, "CTAB"), R"("Model")");
    EXPECT_EQ(get(s, "VIEWCTR"), "[6.0,4.5]");
    EXPECT_EQ(get(s, "VIEWSIZE"), "10.0");
    EXPECT_EQ(get(s, "EXTMIN"), "[1e20,1e20]");
    EXPECT_EQ(get(s, "UNDOCTL"), "1");
    ASSERT_TRUE(s.cmdline("t.line"));
    EXPECT_EQ(get(s, "CMDNAMES"), R"("T.LINE")");
    // A transparent command over it: both, the suspended one first.
    ASSERT_TRUE(s.cmdline("'t.zoom"));
    EXPECT_EQ(get(s, "CMDNAMES"), R"("T.LINE'T.ZOOM")");
    ASSERT_TRUE(s.cmdline(""));
    EXPECT_EQ(get(s, "CMDNAMES"), R"("T.LINE")");
    ASSERT_TRUE(s.cmdline("1,2"));
    ASSERT_TRUE(s.cmdline("3,5"));
    ASSERT_TRUE(s.cmdline(""));
    EXPECT_EQ(get(s, "LASTPOINT"), "[3.0,5.0]");
    EXPECT_EQ(get(s, "DBMOD"), "1");
    EXPECT_EQ(get(s, "EXTMIN"), "[1.0,2.0]");
    EXPECT_EQ(get(s, "EXTMAX"), "[3.0,5.0]");
    EXPECT_EQ(set(s, "DBMOD", "0"), "invalid parameters for `setvar`: DBMOD is read-only");
}

// HANDSEED is the handle the drawing gives next, on a new drawing too, and no set moves it: a
// file's header value was answered after new objects had passed it, and a set one was answered
// while the counter and every save ignored it.
TEST(SessionVariables, HandleSeedIsTheNextHandle) {
    Session s = session();
    EXPECT_EQ(get(s, "HANDSEED"), R"("100")");
    (*s.doc_mut())->header.set_str("HANDSEED", "22C");
    (*s.doc_mut())->next_handle.raise_to(0x22C);
    ASSERT_TRUE(s.cmdline("t.line"));
    ASSERT_TRUE(s.cmdline("0,0"));
    ASSERT_TRUE(s.cmdline("1,1"));
    ASSERT_TRUE(s.cmdline(""));
    EXPECT_EQ(get(s, "handseed"), R"("22D")");
    const DrawingPtr before = *s.doc();
    for (const char* v : {R"("zz")", R"("FFFF")", "4096"}) {
        EXPECT_EQ(set(s, "HANDSEED", v), "invalid parameters for `setvar`: HANDSEED is read-only") << v;
    }
    EXPECT_EQ(*s.doc(), before);
    EXPECT_EQ(dj::dump(sysvars::list(s).at("HANDSEED")), R"("22D")");
}

// Header variables with a range or a set of values refuse the others, naming them, and the
// drawing stays as it was; the ends of each range are taken. A variable the drawing does not
// hold yet is still known by its values.
TEST(SessionVariables, HeaderVariablesRefuseValuesOutsideTheirRange) {
    Session s = session();
    ASSERT_TRUE((*s.doc_mut())->header.vars.erase("LUPREC"));
    const DrawingPtr before = *s.doc();
    struct Case {
        const char* name;
        const char* value;
        const char* values;  // none: taken
    };
    constexpr const char* kList = "0, 5, 9, 13, 15, 18, 20, 25, 30, 35, 40, 50, 53, 60, 70, 80, 90, 100, 106, 120, "
                                  "140, 158, 200, 211";
    const std::string weights =
        std::string("-3 (Default), -2 (ByBlock), -1 (ByLayer) or a standard lineweight in hundredths of a millimetre: ") +
        kList;
    const std::string widths = std::string("a standard lineweight in hundredths of a millimetre: ") + kList;
    const char* kWeights = weights.c_str();
    const char* kWidths = widths.c_str();
    const Case cases[] = {
        {"LUPREC", "99", "a whole number from 0 to 8"},
        {"LUNITS", "-5", "a whole number from 1 to 5"},
        {"LUNITS", "0", "a whole number from 1 to 5"},
        {"AUNITS", "9", "a whole number from 0 to 4"},
        {"AUPREC", R"("9")", "a whole number from 0 to 8"},
        {"INSUNITS", "25", "a whole number from 0 to 24"},
        {"PDMODE", "5", "0 to 4, plus 32 and/or 64"},
        {"PDMODE", "101", "0 to 4, plus 32 and/or 64"},
        {"ATTMODE", "3", "0, 1 or 2"},
        {"CECOLOR", "257", "a whole number from 0 to 256"},
        {"CELWEIGHT", "-4", kWeights},
        // A width between the standard ones: files would keep the nearest one instead.
        {"CELWEIGHT", "14", kWeights},
        {"DIMLWD", "14", kWeights},
        {"DIMLWE", "212", kWeights},
        {"LWDEFAULT", "-1", kWidths},
        {"LWDEFAULT", "212", kWidths},
        {"LTSCALE", "0", "a number above 0"},
        // Kept in files in one byte, 16 bits or one bit: a larger value came back as another.
        {"DIMASSOC", "256", "0, 1 or 2"},
        {"SPLINESEGS", "40000", "a whole number from -32768 to 32767"},
        {"PSLTSCALE", "2", "0 or 1"},
        {"TEXTFILL", "2", "0 or 1"},
        {"ARRAYASSOCIATIVITY", "-1", "0 or 1"},
        {"HPSEPARATE", "2", "0 or 1"},
        {"HPISLANDDETECTION", "3", "0, 1 or 2"},
        {"HPGAPTOL", "-1", "a number, 0 or more"},
        {"CELWEIGHT", "13", nullptr},
        {"LWDEFAULT", "211", nullptr},
        {"DIMASSOC", "0", nullptr},
        {"SPLINESEGS", "-32768", nullptr},
        {"HPGAPTOL", "0.5", nullptr},
        {"LUPREC", "8", nullptr},
        {"LUNITS", "5", nullptr},
        {"PDMODE", "100", nullptr},
        {"CELWEIGHT", "-3", nullptr},
        {"LTSCALE", "0.5", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " " + c.value);
        const std::string expected =
            c.values == nullptr ? "ok"
                                : "invalid parameters for `setvar`: invalid value for " + std::string(c.name) +
                                      " (expected " + c.values + ")";
        EXPECT_EQ(set(s, c.name, c.value), expected);
        if (c.values != nullptr) {
            EXPECT_EQ(*s.doc(), before);
        }
    }
    EXPECT_EQ(get(s, "LUPREC"), "8");
    EXPECT_EQ(get(s, "PDMODE"), "100");
    EXPECT_EQ(get(s, "LTSCALE"), "0.5");
}

TEST(SessionVariables, HeaderVariables) {
    Session s = session();
    const DrawingPtr before = *s.doc();
    EXPECT_EQ(get(s, "$aunits"), "0");
    EXPECT_EQ(get(s, "SNAPUNIT"), "[0.5,0.5]");
    EXPECT_EQ(get(s, "LIMMAX"), "[12.0,9.0,0.0]");
    EXPECT_EQ(set(s, "SNAPUNIT", R"("1,2")"), "ok");
    EXPECT_EQ(get(s, "snapunit"), "[1.0,2.0]");
    EXPECT_EQ(s.drafting_settings().snapunit, (Vec2{1, 2}));
    EXPECT_EQ(set(s, "GRIDUNIT", "0"), "ok");
    EXPECT_EQ(set(s, "SNAPUNIT", "-1"), "invalid parameters for `setvar`: invalid value for SNAPUNIT (expected a "
                                        "point or a number, above 0 in x and y)");
    EXPECT_EQ(set(s, "ANGBASE", "90"), "ok");
    EXPECT_EQ(get(s, "ANGBASE"), "90.0");
    EXPECT_NEAR(s.angle_settings().angbase, 1.5707963267948966, 1e-15);
    EXPECT_EQ(set(s, "AUNITS", R"("3")"), "ok");
    EXPECT_EQ(s.angle_settings().aunits, 3);
    EXPECT_EQ(set(s, "AUNITS", "1.5"),
              "invalid parameters for `setvar`: invalid value for AUNITS (expected a whole number from 0 to 4)");
    EXPECT_EQ(set(s, "CLAYER", "7"), "invalid parameters for `setvar`: invalid value for CLAYER");
    EXPECT_EQ(set(s, "NOSUCH", "1"), "invalid parameters for `setvar`: unknown variable `NOSUCH`");
    // Settings variables stay with the session.
    EXPECT_EQ(set(s, "orthomode", R"("on")"), "ok");
    EXPECT_TRUE(s.settings().orthomode);
    EXPECT_NE(*s.doc(), before);  // the header changes were made on a copy

    Json all = sysvars::list(s);
    EXPECT_EQ(all["DWGNAME"], "Drawing1");
    EXPECT_EQ(all["ORTHOMODE"], 1);
    EXPECT_EQ(all["ANGBASE"], 90.0);
    EXPECT_EQ(all["SNAPUNIT"], Json::array({1.0, 2.0}));
    EXPECT_TRUE(all.contains("ACADVER"));
    EXPECT_EQ(sysvars::get(s, "DWGNAME"), std::optional<Json>("Drawing1"));

    s.close_all();
    EXPECT_EQ(set(s, "SNAPUNIT", "1"), "no active document");
    EXPECT_EQ(get(s, "ACADVER"), "none");
}

// A variable that names the current layer, linetype or style takes only a record the drawing
// holds, spelt as its table spells it; any other name is refused and the drawing stays as it was.
TEST(SessionVariables, CurrentRecordsAreRecordsOfTheDrawing) {
    Session s = session();
    ASSERT_TRUE((*s.doc_mut())->ensure_layer("Wall"));
    const DrawingPtr before = *s.doc();
    struct Case {
        const char* name;
        const char* word;
        const char* given;
        const char* stored;
    };
    const Case cases[] = {
        {"CLAYER", "layer", "wall", "Wall"},
        {"CELTYPE", "linetype", "continuous", "Continuous"},
        {"TEXTSTYLE", "text style", "STANDARD", "Standard"},
        {"DIMSTYLE", "dimension style", "standard", "Standard"},
        {"CMLEADERSTYLE", "multileader style", "Standard", "Standard"},
        {"CTABLESTYLE", "table style", "standard", "Standard"},
        // A DWG keeps the current multiline style as the record itself: a name of none came back
        // as STANDARD.
        {"CMLSTYLE", "multiline style", "standard", "STANDARD"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string refusal = "invalid parameters for `setvar`: invalid value for " + std::string(c.name) +
                                    " (expected the name of a " + c.word + " of the drawing)";
        EXPECT_EQ(set(s, c.name, R"("nope")"), refusal);
        EXPECT_EQ(set(s, c.name, R"("")"), refusal);
        EXPECT_EQ(*s.doc(), before);
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(set(s, c.name, (std::string("\"") + c.given + "\"").c_str()), "ok");
        EXPECT_EQ(get(s, c.name), std::string("\"") + c.stored + "\"");
    }
}

// ACADVER, the release the drawing is saved in, takes a release by its code or its year and
// stores the code; any other text is refused, leaving the drawing as it was.
TEST(SessionVariables, ReleaseIsOneADrawingIsSavedIn) {
    Session s = session();
    const DrawingPtr before = *s.doc();
    const std::string refusal = "invalid parameters for `setvar`: invalid value for ACADVER (expected AC1015, "
                                "AC1018, AC1021, AC1024, AC1027 or AC1032)";
    for (const char* v : {R"("garbage")", R"("AC1009")", R"("")", "1018"}) {
        EXPECT_EQ(set(s, "ACADVER", v), refusal) << v;
        EXPECT_EQ(*s.doc(), before);
    }
    EXPECT_EQ(set(s, "ACADVER", R"("ac1018")"), "ok");
    EXPECT_EQ(get(s, "ACADVER"), R"("AC1018")");
    EXPECT_EQ(set(s, "ACADVER", R"("2013")"), "ok");
    EXPECT_EQ(get(s, "ACADVER"), R"("AC1027")");
}

// A DIM* variable takes what its style field takes: a value that new dimensions would drop is
// refused. Making another style current through DIMSTYLE brings its values into the DIM*
// variables, so a dimension drawn next carries no leftovers of the old style as overrides.
TEST(SessionVariables, DimensionVariablesFollowTheirStyle) {
    Session s = session();
    {
        brivok_doc::Drawing& d = **s.doc_mut();
        d.header.set_f64("DIMASZ", 0.18);
        d.header.set_f64("DIMTXT", 0.18);
        d.header.set_i64("DIMDEC", 4);
        d.header.set_f64("DIMJOGANG", 45.0);
        brivok_doc::tables::DimStyle& big = d.dim_styles.emplace_back();
        big.name = "Big";
        big.arrowSize = 5.0;
        big.textHeight = 2.0;
    }
    const DrawingPtr before = *s.doc();
    for (auto [name, value] : {std::pair{"DIMASZ", "-1"}, {"DIMASZ", R"("-0.5")"}, {"DIMTXT", "0"},
                               {"DIMJOGANG", "4"}, {"DIMJOGANG", "91"}}) {
        SCOPED_TRACE(std::string(name) + " " + value);
        EXPECT_EQ(set(s, name, value), "invalid parameters for `setvar`: invalid value for " + std::string(name));
        EXPECT_EQ(*s.doc(), before);
    }
    // The variables with a set of values name it; the style fields take the same set.
    struct Refused {
        const char* name;
        const char* value;
        const char* values;
    };
    for (const Refused& r : {Refused{"DIMDEC", "9", "a whole number from 0 to 8"},
                             Refused{"DIMDEC", "256", "a whole number from 0 to 8"},
                             Refused{"DIMTAD", "5", "a whole number from 0 to 4"},
                             Refused{"DIMCLRD", "300", "a whole number from 0 to 256"},
                             Refused{"DIMCLRT", "-1", "a whole number from 0 to 256"},
                             Refused{"DIMATFIT", "4", "a whole number from 0 to 3"},
                             Refused{"DIMDSEP", R"("ab")", "one character"},
                             Refused{"DIMDSEP", R"("")", "one character"},
                             Refused{"DIMTXSTY", R"("Nope")", "the name of a text style of the drawing"},
                             Refused{"DIMLTEX1", R"("Gone")", "the name of a linetype of the drawing"},
                             Refused{"DIMBLK", R"("Gone")", "a built-in arrow or the name of a block of the drawing"}}) {
        SCOPED_TRACE(std::string(r.name) + " " + r.value);
        EXPECT_EQ(set(s, r.name, r.value), "invalid parameters for `setvar`: invalid value for " + std::string(r.name) +
                                               " (expected " + r.values + ")");
        EXPECT_EQ(*s.doc(), before);
    }
    for (auto [name, value] : {std::pair{"DIMASZ", "0"}, {"DIMDEC", "8"}, {"DIMJOGANG", "90"}, {"DIMDSEP", R"(",")"},
                               {"DIMCLRD", "256"}}) {
        SCOPED_TRACE(std::string(name) + " " + value);
        EXPECT_EQ(set(s, name, value), "ok");
    }
    EXPECT_EQ(dj::dump((*s.doc())->dim_overrides().value()),
              R"({"arrowSize":0.0,"decimalSeparator":",","decimals":8,"dimLineColor":{"kind":"byLayer"},"jogAngle":90.0})");

    EXPECT_EQ(set(s, "DIMSTYLE", R"("big")"), "ok");
    EXPECT_EQ(get(s, "DIMASZ"), "5.0");
    EXPECT_EQ(get(s, "DIMTXT"), "2.0");
    EXPECT_EQ(get(s, "DIMDEC"), "4");
    EXPECT_TRUE((*s.doc())->dim_overrides().empty());
    // Arrows: a built-in one by any of its names, the closed filled one as "." or empty.
    for (const char* arrow : {R"("_Dot")", R"("right angle")", R"(".")", R"("")"}) EXPECT_EQ(set(s, "DIMLDRBLK", arrow), "ok") << arrow;
}

// A new drawing's header holds no DIM* variable but DIMSCALE: the others read as the current
// style has them and take a value in that kind, which new dimensions then carry.
TEST(SessionVariables, DimensionVariablesOfANewDrawing) {
    Session s = session();
    ASSERT_EQ((*s.doc())->header.get("DIMASZ"), nullptr);
    EXPECT_EQ(get(s, "DIMASZ"), "0.18");
    EXPECT_EQ(get(s, "dimdec"), "4");
    EXPECT_EQ(get(s, "DIMTIH"), "1");
    EXPECT_EQ(get(s, "DIMCLRD"), "0");
    EXPECT_EQ(get(s, "DIMTXSTY"), R"("Standard")");
    EXPECT_EQ(get(s, "DIMNOSUCH"), "none");
    const DrawingPtr before = *s.doc();
    EXPECT_EQ(set(s, "DIMASZ", "-1"), "invalid parameters for `setvar`: invalid value for DIMASZ");
    EXPECT_EQ(set(s, "DIMDEC", "2.5"),
              "invalid parameters for `setvar`: invalid value for DIMDEC (expected a whole number from 0 to 8)");
    EXPECT_EQ(*s.doc(), before);
    EXPECT_EQ(set(s, "DIMASZ", R"("0.5")"), "ok");
    EXPECT_EQ(set(s, "DIMTIH", "0"), "ok");
    EXPECT_EQ(get(s, "DIMASZ"), "0.5");
    EXPECT_EQ(dj::dump((*s.doc())->dim_overrides().value()), R"({"arrowSize":0.5,"textInsideHorizontal":false})");
}

TEST(Targets, HandleListsAndTheSelection) {
    Session s = session();
    s.set_selection(hs({0x101, 0x102}));
    auto t = [&](const char* json) -> std::string {
        auto r = cmd::targets(s, *dj::parse(json));
        if (!r) return r.error().text();
        std::string out;
        for (Handle h : *r) out += h.hex() + " ";
        return out;
    };
    EXPECT_EQ(t(R"({"handles":["1A2",26]})"), "1A2 1A ");
    EXPECT_EQ(t(R"({"handles":[]})"), "");
    // Each handle once, where it first comes, however it is written.
    EXPECT_EQ(t(R"({"handles":["1A2",26,"1a2"," 1A ",418,"1A2"]})"), "1A2 1A ");
    EXPECT_EQ(t(R"({"handles":[-1]})"), "`handles`: -1 is not an object handle (a hex string such as \"1A2\")");
    EXPECT_EQ(t(R"({"handles":["zz"]})"), "`handles`: \"zz\" is not an object handle (a hex string such as \"1A2\")");
    EXPECT_EQ(t(R"({"handles":[1.0]})"), "`handles`: 1.0 is not an object handle (a hex string such as \"1A2\")");
    EXPECT_EQ(t(R"({"handles":"1A2"})"), "`handles` must be an array of object handles, got \"1A2\"");
    EXPECT_EQ(t(R"({"handles":null,"handle":" +ff "})"), "FF ");
    EXPECT_EQ(t(R"({"handle":true})"), "`handle`: true is not an object handle (a hex string such as \"1A2\")");
    EXPECT_EQ(t(R"({})"), "101 102 ");
    EXPECT_EQ(t("[1]"), "101 102 ");
}

TEST(Options, SettingsAfterTheDefaults) {
    Session s = Session::create();
    s.settings().orthomode = true;
    auto r = s.execute("options", *dj::parse(R"({"reset":true,"OSMODE":0})"));
    ASSERT_TRUE(r) << r.error().text();
    EXPECT_EQ(dj::dump(*r), R"({"settings":{"OSMODE":0}})");
    EXPECT_EQ(s.settings().osmode, 0u);
    EXPECT_FALSE(s.settings().orthomode);
    EXPECT_EQ(s.execute("options", *dj::parse(R"({"PICKBOX":-3})")).error().text(),
              "invalid parameters for `setvar`: invalid value for PICKBOX (expected a number of pixels, 0 or more)");
    // The template of `new` is a table-backed variable of the document module.
    EXPECT_EQ(set(s, "qnewtemplate", R"(" /t/a.dwt ")"), "ok");
    EXPECT_EQ(get(s, "QNEWTEMPLATE"), R"("/t/a.dwt")");
    EXPECT_EQ(set(s, "QNEWTEMPLATE", "1"), "invalid parameters for `setvar`: invalid value for QNEWTEMPLATE");
    EXPECT_EQ(set(s, "QNEWTEMPLATE", R"(".")"), "ok");
    EXPECT_EQ(get(s, "QNEWTEMPLATE"), R"("")");
}

TEST(Options, ARefusedSettingLeavesEverySettingAsItWas) {
    Session s = Session::create();
    s.settings().orthomode = true;
    ASSERT_EQ(set(s, "QNEWTEMPLATE", R"("/t/a.dwt")"), "ok");
    ASSERT_EQ(set(s, "LTSCALE", "2"), "ok");
    // Each refused last (names apply in order): what came before it, the defaults asked for by
    // `reset` among them, is put back.
    for (const char* params : {R"({"PICKBOX":9,"ZZZ":1})", R"({"reset":true,"ZZZ":1})",
                               R"({"LTSCALE":5,"ORTHOMODE":0,"PICKBOX":-1})",
                               R"({"QNEWTEMPLATE":"/t/b.dwt","ZZZ":1})"}) {
        SCOPED_TRACE(params);
        EXPECT_FALSE(s.execute("options", *dj::parse(params)));
        EXPECT_EQ(get(s, "PICKBOX"), "3.0");
        EXPECT_TRUE(s.settings().orthomode);
        EXPECT_EQ(get(s, "QNEWTEMPLATE"), R"("/t/a.dwt")");
        EXPECT_EQ(get(s, "LTSCALE"), "2.0");
    }
    EXPECT_EQ(set(s, "QNEWTEMPLATE", R"(".")"), "ok");
}

TEST(Options, ADrawingVariableIsUndoneAsOneStepOfItsOwn) {
    Session s = Session::create();
    const std::string ltscale = get(s, "LTSCALE");
    ASSERT_TRUE(s.execute("line", *dj::parse(R"({"points":[[0,0],[10,0]]})")));
    ASSERT_TRUE(s.execute("options", *dj::parse(R"({"LTSCALE":3})")));
    auto u = s.execute("u", Json::object());
    ASSERT_TRUE(u) << u.error().text();
    EXPECT_EQ(dj::dump(*u), R"({"message":"Options...","undone":["Options..."]})");
    EXPECT_EQ(get(s, "LTSCALE"), ltscale);
    // A session setting is no edit of the drawing: the next step back is still the line.
    ASSERT_TRUE(s.execute("options", *dj::parse(R"({"ORTHOMODE":1})")));
    u = s.execute("u", Json::object());
    ASSERT_TRUE(u) << u.error().text();
    EXPECT_EQ(dj::dump(*u), R"({"message":"Line","undone":["Line"]})");
    EXPECT_TRUE(s.settings().orthomode);
}
