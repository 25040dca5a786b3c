/*
 * Checks the variable functions that need no session, working on a plain `Settings` value or on
 * bare JSON values. Reads and writes go by variable name and convert between the stored fields and
 * the form a user sees, such as radians against degrees or a boolean against 0 and 1. Refused
 * values are checked both for their exact message and for leaving the settings as they were. The
 * last tests take the angle list through text and back, the form POLARADDANG is read and written
 * in.
 */
#include "engine/sysvar.hpp"

#include <cmath>
#include <numbers>
#include <string>

#include <gtest/gtest.h>

#include "base/json_sink.hpp"
#include "doc/json.hpp"

using namespace brivok_engine;
namespace dj = brivok_doc::json;

TEST(Settings, NewSessionValuesInKeyOrder) {
    // Compared as text, so a renamed, reordered or added field fails here as much as a changed
    // default. The angle is in radians and the switches are booleans, unlike the values the
    // variables give.
    EXPECT_EQ(brivok_base::json::to_text(Settings{}),
              R"({"osmode":4133,"orthomode":false,"polarmode":true,"polarang":1.5707963267948966,)"
              R"("gridmode":true,"snapmode":false,"snapunit":{"x":0.5,"y":0.5},"osnaphatch":false,)"
              R"("gridunit":{"x":0.5,"y":0.5},"gridmajor":5,"zoomfactor":60,"viewLayerSnapshot":true,)"
              R"("dynmode":true,"dyndigrip":31,"dyndivis":1,"dynpiCartesian":false,)"
              R"("dynpiAbsolute":false,"dynprompt":true,"lwdisplay":false,)"
              R"("transparencyDisplay":false,"selectionCycling":false,"selectsimilarmode":130,)"
              R"("otrack":true,"pickbox":3.0,"aperture":10.0,"pickfirst":true,"pickadd":true,)"
              R"("pickstyle":1,"gripsize":5.0,"cursorsize":5.0,"maxarray":100000,"isodraft":false,)"
              R"("isoplane":"left","annoallvisible":true,"annoautoscale":false,"qpmode":false,)"
              R"("polarFlags":0,"polaraddang":[],"polarsnap":false,"polardist":0.0})");
}

TEST(SettingVariables, ReadTheirFields) {
    Settings s;
    // A name that is no setting gives an empty optional, shown here as the quoted text "absent";
    // an empty string value dumps as two quotes, so the two can't be confused.
    auto get = [&](const char* name) { return dj::dump(sysvars::get_setting(s, name).value_or(Json("absent"))); };
    EXPECT_EQ(get("osmode"), "4133");
    // Spaces around a name and its letter case don't matter to the lookup.
    EXPECT_EQ(get(" OrthoMode "), "0");
    EXPECT_EQ(get("GRIDMODE"), "1");
    EXPECT_EQ(get("AUTOSNAP"), "61");  // 37 + 8 (polar) + 16 (object snap tracking)
    // The field holds pi/2 radians; the variable gives degrees.
    EXPECT_EQ(get("POLARANG"), "90.0");
    // Reads 0 although the `polarmode` field is true by default: that switch shows in AUTOSNAP, as
    // the 8 in its sum.
    EXPECT_EQ(get("POLARMODE"), "0");
    EXPECT_EQ(get("PICKBOX"), "3.0");
    EXPECT_EQ(get("SELECTSIMILARMODE"), "130");
    EXPECT_EQ(get("MAXARRAY"), "100000");
    EXPECT_EQ(get("SNAPSTYL"), "0");
    EXPECT_EQ(get("SNAPISOPAIR"), "0");
    EXPECT_EQ(get("POLARADDANG"), "\"\"");
    EXPECT_EQ(get("CMDNAMES"), "\"absent\"");  // computed by the session, not a setting
    EXPECT_EQ(get("NOSUCHVAR"), "\"absent\"");
    auto names = sysvars::setting_names();
    EXPECT_TRUE(std::is_sorted(names.begin(), names.end()));
}

TEST(SettingVariables, SetFromValuesAndTexts) {
    Settings s;
    // Two layers come back: an outer optional, empty when the name is no setting, and inside it
    // the success or the error. The helper expects the outer one to be filled, so it suits only
    // names that exist.
    auto set = [&](const char* name, const char* json) {
        auto r = sysvars::set_setting(s, name, *dj::parse(json));
        EXPECT_TRUE(r.has_value()) << name;
        return r && *r ? std::string("ok") : r ? r->error().text() : std::string("absent");
    };
    EXPECT_EQ(set("orthomode", R"("1")"), "ok");
    EXPECT_TRUE(s.orthomode);
    EXPECT_EQ(set("ORTHOMODE", "false"), "ok");
    EXPECT_FALSE(s.orthomode);
    EXPECT_EQ(set("osmode", "7"), "ok");
    EXPECT_EQ(s.osmode, 7u);
    EXPECT_EQ(set("osmode", R"(" 39 ")"), "ok");
    EXPECT_EQ(s.osmode, 39u);
    EXPECT_EQ(set("osmode", "32767"), "ok");  // every mode and the off bit
    EXPECT_EQ(s.osmode, 32767u);
    EXPECT_EQ(set("osmode", "39"), "ok");
    // One number carries several switches: 8 has the polar bit but not 16, so the same write turns
    // object snap tracking off.
    EXPECT_EQ(set("AUTOSNAP", "8"), "ok");
    EXPECT_TRUE(s.polarmode);
    EXPECT_FALSE(s.otrack);
    EXPECT_EQ(set("POLARANG", "45"), "ok");
    EXPECT_NEAR(s.polarang, std::numbers::pi / 4, 1e-15);
    // The suffix g means gradians, 400 to a full turn: 50 × 360 / 400 = 45 degrees, or pi/4.
    EXPECT_EQ(set("POLARANG", R"("50g")"), "ok");
    EXPECT_NEAR(s.polarang, std::numbers::pi / 4, 1e-15);
    EXPECT_EQ(set("SNAPISOPAIR", "2"), "ok");
    EXPECT_EQ(s.isoplane, IsoPlane::Right);
    EXPECT_EQ(set("SNAPSTYL", "1"), "ok");
    EXPECT_TRUE(s.isodraft);
    EXPECT_EQ(set("PICKBOX", R"("5")"), "ok");
    EXPECT_EQ(s.pickbox, 5.0);
    // The blank piece between the separators is skipped, so the list reads back with two angles.
    EXPECT_EQ(set("POLARADDANG", R"("15; ;30;")"), "ok");
    EXPECT_EQ(set("SELECTSIMILARMODE", "255"), "ok");
    EXPECT_EQ(dj::dump(*sysvars::get_setting(s, "POLARADDANG")), R"("15;30")");

    // Taken after the accepted writes; the refusals below must leave every field equal to this
    // copy.
    const Settings before = s;
    // 32768 is one past the top of the range, and 4294967295 still fits 32 unsigned bits, so the
    // range itself has to refuse it.
    for (const char* v : {"null", "-3", "2.5", "32768", "4294967295"}) {
        EXPECT_EQ(set("OSMODE", v), "invalid parameters for `setvar`: invalid value for OSMODE (expected a whole number from 0 to 32767)") << v;
    }
    EXPECT_EQ(set("orthomode", "2"), "invalid parameters for `setvar`: invalid value for ORTHOMODE (expected 0 or 1)");
    EXPECT_EQ(set("snapisopair", "3"), "invalid parameters for `setvar`: invalid value for SNAPISOPAIR (expected 0, 1 or 2 for left, top or right)");
    EXPECT_EQ(set("POLARANG", "-5"), "invalid parameters for `setvar`: invalid value for POLARANG (expected an angle above 0)");
    EXPECT_EQ(set("GRIDMAJOR", "0"), "invalid parameters for `setvar`: invalid value for GRIDMAJOR (expected a whole number from 1 to 100)");
    // A number written as text meets the same range as a plain one.
    for (const char* v : {"4", "255", "\"7\""}) {
        EXPECT_EQ(set("PICKSTYLE", v), "invalid parameters for `setvar`: invalid value for PICKSTYLE (expected a whole number from 0 to 3)") << v;
    }
    for (const char* v : {"256", "999", "\"4294967295\""}) {
        EXPECT_EQ(set("SELECTSIMILARMODE", v),
                  "invalid parameters for `setvar`: invalid value for SELECTSIMILARMODE (expected a whole number from 0 to 255)")
            << v;
    }
    EXPECT_EQ(set("PICKBOX", "-1"), "invalid parameters for `setvar`: invalid value for PICKBOX (expected a number of pixels, 0 or more)");
    EXPECT_EQ(set("POLARADDANG", R"("abc")"), "invalid parameters for `setvar`: invalid value for POLARADDANG (expected up to 10 angles in degrees, separated by \";\")");
    EXPECT_EQ(s, before);
    // Called directly because an empty outer optional is the expected result here, which the
    // helper would report as a failure.
    EXPECT_FALSE(sysvars::set_setting(s, "CMDNAMES", Json(1)).has_value());
}

TEST(SystemVariables, ReadOnlyNames) {
    for (const char* n : {"CMDNAMES", "dwgname", " DBMOD ", "CTAB", "LASTPOINT", "VIEWCTR",
                          "VIEWSIZE", "EXTMIN", "EXTMAX", "UNDOCTL", "UndoMarks"}) {
        EXPECT_TRUE(sysvars::is_read_only(n)) << n;
    }
    EXPECT_FALSE(sysvars::is_read_only("OSMODE"));
    EXPECT_FALSE(sysvars::is_read_only("CLAYER"));
    EXPECT_EQ(sysvars::normalize("  snapUnit "), "SNAPUNIT");
}

TEST(SystemVariables, ValueReaders) {
    EXPECT_EQ(sysvars::read_switch(Json("on")), true);
    EXPECT_EQ(sysvars::read_switch(Json(" No ")), false);
    EXPECT_EQ(sysvars::read_switch(Json(2)), std::nullopt);
    // A switch takes 0 and 1 in every spelling a whole number has: ORTHOMODE refused 1.0 while
    // OSMODE took 7.0.
    for (const Json& v : {Json(1.0), Json("1.0"), Json(" +1 "), Json(1)}) EXPECT_EQ(sysvars::read_switch(v), true) << v.dump();
    // Negative zero equals zero, so it reads as off.
    for (const Json& v : {Json(0.0), Json(-0.0), Json("0.00"), Json(false)}) EXPECT_EQ(sysvars::read_switch(v), false) << v.dump();
    // Neither a fraction nor a whole number other than 0 and 1 is a switch; 1e400 is beyond the
    // range of a double.
    for (const Json& v : {Json(0.5), Json("2"), Json("1e400"), Json(nullptr), Json("maybe")}) {
        EXPECT_EQ(sysvars::read_switch(v), std::nullopt) << v.dump();
    }
    // The second argument is the upper limit; a double with no fraction counts as whole.
    EXPECT_EQ(sysvars::read_unsigned(Json(7.0), 10), 7u);
    EXPECT_EQ(sysvars::read_unsigned(Json(11), 10), std::nullopt);
    // Feet and inches are read as inches: 1 × 12 + 6 = 18.
    EXPECT_EQ(sysvars::read_real(Json("1'6\"")), 18.0);
    // A single number serves as both x and y.
    EXPECT_EQ(sysvars::read_point(Json(2)), (brivok_geom::Vec2{2, 2}));
    EXPECT_EQ(sysvars::read_point(*dj::parse("[1,2]")), (brivok_geom::Vec2{1, 2}));
    EXPECT_EQ(sysvars::read_point(Json("3,4")), (brivok_geom::Vec2{3, 4}));
    EXPECT_EQ(sysvars::read_point(Json(true)), std::nullopt);
}

TEST(PolarAngleList, ReadsAndWrites) {
    auto list = sysvars::parse_angle_list("15; ;30;");
    ASSERT_TRUE(list);
    ASSERT_EQ(list->size(), 2u);
    EXPECT_NEAR((*list)[0], 15 * std::numbers::pi / 180, 1e-15);
    // One unreadable piece refuses the whole list, not just that piece.
    EXPECT_FALSE(sysvars::parse_angle_list("15;abc"));
    EXPECT_FALSE(sysvars::parse_angle_list("1e400"));
    // Ten angles are the most a list takes; the eleventh refuses it.
    EXPECT_TRUE(sysvars::parse_angle_list("1;2;3;4;5;6;7;8;9;10"));
    EXPECT_FALSE(sysvars::parse_angle_list("1;2;3;4;5;6;7;8;9;10;11"));
    // Empty text is a valid list of no angles, distinct from a refusal.
    EXPECT_EQ(sysvars::parse_angle_list("")->size(), 0u);

    const double pi = std::numbers::pi;
    EXPECT_EQ(sysvars::format_angle_list(std::vector<double>{pi / 8}), "22.5");
    EXPECT_EQ(sysvars::format_angle_list(std::vector<double>{pi / 4, 0.1 * pi / 180}), "45;0.1");
    // Rounds to zero in degrees, and the minus sign must go with it rather than leave "-0".
    EXPECT_EQ(sysvars::format_angle_list(std::vector<double>{-1e-12}), "0");
    // Degrees are rounded to six decimals; trailing zeros are dropped, as in "45" above.
    EXPECT_EQ(sysvars::format_angle_list(std::vector<double>{1.23456789 * pi / 180}), "1.234568");
    EXPECT_EQ(sysvars::format_angle_list({}), "");
}

// A huge angle is written so that it reads back: the text was empty, or "inf", which the reader
// itself refuses.
TEST(PolarAngleList, HugeAnglesReadBack) {
    EXPECT_FALSE(sysvars::parse_angle_list("1e309"));
    // 1e308 degrees is about 1.745e306 radians, which is finite, yet multiplying that by 180
    // before dividing by pi would pass the largest double, near 1.798e308.
    for (const char* typed : {"1e308", "-1.7e308", "1e300", "-2.5e200", "1e20"}) {
        SCOPED_TRACE(typed);
        auto list = sysvars::parse_angle_list(typed);
        ASSERT_TRUE(list);
        const std::string text = sysvars::format_angle_list(*list);
        auto again = sysvars::parse_angle_list(text);
        ASSERT_TRUE(again) << text;
        ASSERT_EQ(again->size(), 1u);
        // Compared as a ratio, since an absolute tolerance means nothing at these sizes.
        EXPECT_NEAR((*again)[0] / (*list)[0], 1.0, 1e-12) << text;
    }
}
