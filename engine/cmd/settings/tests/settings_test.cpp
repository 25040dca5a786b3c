// The drafting toggles, OSNAP, DSETTINGS and the system variable commands, both faces.
#include <numbers>

#include "color/color.hpp"
#include "engine/cmd/hatch/hatch.hpp"
#include "engine/cmd/settings/settings.hpp"
#include "engine/sysvar.hpp"
#include "engine/tests/draw_support.hpp"
#include "engine/tests/kit.hpp"

using namespace brivok_engine;
using namespace brivok_engine::test::draw;

TEST(Toggles, OnSetsAndAnythingElseFlips) {
    Session s = session();
    EXPECT_EQ(run(s, "ortho", R"({"on":true})"), Json::parse(R"({"on":true,"message":"<Ortho on>"})"));
    EXPECT_EQ(run(s, "ortho", R"({"on":true})"), Json::parse(R"({"on":true,"message":"<Ortho on>"})"));
    EXPECT_EQ(run(s, "ortho", "null").at("on"), false);
    EXPECT_EQ(run(s, "ortho", "{}").at("on"), true);
    // 1 is not a boolean: refused, and the grid (on by default) stays on.
    EXPECT_EQ(refusal(s, "grid", R"({"on":1})"), "invalid parameters for `grid`: `on` (true/false) is required");
    EXPECT_TRUE(s.settings().gridmode);
    EXPECT_EQ(run(s, "grid", R"({"on":null})"), Json::parse(R"({"on":false,"message":"<Grid off>"})"));
    // Each toggle reaches its own field, and the variables read the same field.
    run(s, "otrack", "{}");
    run(s, "transparencydisplay", "{}");
    EXPECT_FALSE(s.settings().otrack);
    EXPECT_EQ(*sysvars::get(s, "AUTOSNAP"), 37 + 8);
    EXPECT_EQ(*sysvars::get(s, "TRANSPARENCYDISPLAY"), 1);
    EXPECT_EQ(run(s, "selectioncycling", "{}").at("message"), "<Selection Cycling on>");
    // Session state: no undo step, and no document needed.
    EXPECT_EQ((**s.state()).undo_depth(), 0u);
    Session none = Session::empty();
    EXPECT_EQ(run(none, "snap", "{}").at("on"), true);
    EXPECT_TRUE(none.settings().snapmode);
}

TEST(Osnap, ModesOsmodeAndTheOffBit) {
    struct Case {
        const char* params;
        std::uint32_t osmode;
        std::vector<std::string> modes;
        bool on;
    };
    const Case cases[] = {
        {R"({"modes":["END","midpoint","bogus","en"]})", 3, {"Endpoint", "Midpoint"}, true},
        {R"({"modes":[]})", 0, {}, true},
        {R"({"osmode":1,"modes":["cen"]})", 4, {"Center"}, true},
        {R"({"osmode":16391})", 16391, {"Endpoint", "Midpoint", "Center"}, false},
        {R"({"osmode":70000})", 4464, {"Quadrant", "Intersection", "Extension", "Insertion", "Tangent"}, true},
        {R"({"on":false})", 20517, {"Endpoint", "Center", "Intersection", "Extension"}, false},
        {R"({"on":true})", 4133, {"Endpoint", "Center", "Intersection", "Extension"}, true},
        // Nothing to act on: the off bit flips.
        {"{}", 20517, {"Endpoint", "Center", "Intersection", "Extension"}, false},
    };
    for (const Case& c : cases) {
        Session s = session();
        const Json r = run(s, "osnap", c.params);
        EXPECT_EQ(r.at("osmode"), c.osmode) << c.params;
        EXPECT_EQ(r.at("modes"), Json(c.modes)) << c.params;
        EXPECT_EQ(r.at("on"), c.on) << c.params;
        EXPECT_EQ(r.at("message"), c.on ? "<Osnap on>" : "<Osnap off>") << c.params;
        EXPECT_EQ(s.settings().osmode, c.osmode) << c.params;
    }
    // Values of the wrong kind are refused and change nothing.
    const std::pair<const char*, const char*> refused[] = {
        {R"({"osmode":-3})", "`osmode` must be a whole number, 0 or more"},
        {R"({"osmode":2.5})", "`osmode` must be a whole number, 0 or more"},
        {R"({"modes":"end"})", R"(`modes` (["end","mid",...]) is required)"},
        {R"({"modes":["end",5]})", R"(`modes` (["end","mid",...]) is required)"},
        {R"({"on":"no"})", "`on` (true/false) is required"},
    };
    for (const auto& [params, text] : refused) {
        Session s = session();
        EXPECT_EQ(refusal(s, "osnap", params), std::string("invalid parameters for `osnap`: ") + text);
        EXPECT_EQ(s.settings().osmode, 4133u) << params;
    }
}

TEST(Dsettings, UnitsAngleAndGridMajor) {
    Session s = session();
    // A spacing or angle out of range is refused, and nothing of the call is set.
    const std::pair<const char*, const char*> refused[] = {
        {R"({"snapunit":[0,1],"gridmajor":7})", "`snapunit` must be a point above 0 in x and y"},
        {R"({"gridunit":[0,-1],"gridmajor":7})", "`gridunit` must be a point of 0 or more in x and y"},
        {R"({"polarang":-5,"gridmajor":7})", "`polarang` must be positive"},
        {R"({"gridmajor":-1})", "`gridmajor` must be a whole number, 0 or more"},
    };
    for (const auto& [params, text] : refused) {
        EXPECT_EQ(refusal(s, "dsettings", params), std::string("invalid parameters for `dsettings`: ") + text);
        EXPECT_NE(s.settings().gridmajor, 7u) << params;
    }
    Json r = run(s, "dsettings", R"({"gridunit":[0,0],"polarang":45,"gridmajor":0})");
    EXPECT_EQ(r.at("snapunit"), Json::parse(R"({"x":0.5,"y":0.5})"));
    EXPECT_EQ(r.at("gridunit"), Json::parse(R"({"x":0.0,"y":0.0})"));
    EXPECT_DOUBLE_EQ(s.settings().polarang, std::numbers::pi / 4);
    EXPECT_EQ(s.settings().gridmajor, 1u);
    r = run(s, "dsettings", R"({"snapunit":"2,3","gridmajor":250})");
    EXPECT_EQ(r.at("snapunit"), Json::parse(R"({"x":2.0,"y":3.0})"));
    EXPECT_DOUBLE_EQ(s.settings().polarang, std::numbers::pi / 4);
    EXPECT_EQ(s.settings().gridmajor, 100u);
    // The units belong to the drawing and are undone with it.
    ASSERT_TRUE(s.undo());
    ASSERT_TRUE(s.undo());
    EXPECT_EQ(*sysvars::get(s, "SNAPUNIT"), Json::parse("[0.5,0.5]"));

    Session none = Session::empty();
    EXPECT_EQ(refusal(none, "dsettings", R"({"snapunit":[1,1]})"), "no active document");
    EXPECT_EQ(run(none, "dsettings", "{}").at("gridunit"), Json::parse(R"({"x":0.5,"y":0.5})"));
}

// A large angle in degrees stays finite in radians, whichever face sets it.
TEST(Dsettings, LargeAnglesStayFinite) {
    Session s = session();
    run(s, "dsettings", R"({"polarang":1e308})");
    EXPECT_TRUE(std::isfinite(s.settings().polarang));
    EXPECT_DOUBLE_EQ(sysvars::get(s, "POLARANG")->get<double>(), 1e308);
    run(s, "setvar", R"({"name":"POLARADDANG","value":"1e308;10"})");
    ASSERT_EQ(s.settings().polaraddang.size(), 2u);
    EXPECT_TRUE(std::isfinite(s.settings().polaraddang[0]));
    EXPECT_DOUBLE_EQ(s.settings().polaraddang[1], std::numbers::pi / 18);
    EXPECT_EQ(*sysvars::get(s, "POLARADDANG"), Json("1e+308;10"));
}

TEST(Getvar, NamesValuesAndRefusals) {
    Session s = session();
    EXPECT_EQ(run(s, "getvar", R"({"name":" osmode "})"), Json::parse(R"({"name":" OSMODE ","value":4133})"));
    EXPECT_EQ(refusal(s, "getvar", R"({"name":5})"), "invalid parameters for `getvar`: `name` is required");
    EXPECT_EQ(refusal(s, "getvar", "null"), "invalid parameters for `getvar`: `name` is required");
    EXPECT_EQ(refusal(s, "getvar", R"({"name":"noSuch"})"), "invalid parameters for `getvar`: unknown variable `noSuch`");
    EXPECT_EQ(run(s, "sysvars", "null"), sysvars::list(s));
}

TEST(Setvar, JsonFace) {
    Session s = session();
    EXPECT_EQ(run(s, "setvar", R"({"name":"orthomode","value":"1"})"),
              Json::parse(R"({"name":"ORTHOMODE","value":1})"));
    EXPECT_EQ(run(s, "ortho", "{}").at("on"), false);
    EXPECT_EQ(refusal(s, "setvar", R"({"name":"osmode"})"), "invalid parameters for `setvar`: `value` is required");
    EXPECT_EQ(refusal(s, "setvar", R"({"name":"osmode","value":null})"),
              "invalid parameters for `setvar`: invalid value for OSMODE (expected a whole number from 0 to 32767)");
    EXPECT_EQ(refusal(s, "setvar", R"({"name":"cmdnames","value":1})"),
              "invalid parameters for `setvar`: CMDNAMES is read-only");
    EXPECT_EQ(s.settings().osmode, 4133u);
    Session none = Session::empty();
    EXPECT_EQ(refusal(none, "setvar", R"({"name":"osmode","value":1})"),
              "command `setvar` is not available right now: no drawing open");
}

// The header variables that commands write or read have their kind (and the default the readers
// take) before a new drawing holds them.
TEST(Setvar, DrawingVariablesTakeTheirKind) {
    struct Case {
        const char* name;
        Json before;
        Json value;
        Json after;
    };
    const Case cases[] = {
        {"POLYSIDES", 4, "6", 6},
        {"CMLSTYLE", "STANDARD", "standard", "STANDARD"},
        {"CMLSCALE", 1.0, "2.5", 2.5},
        {"CMLJUST", 0, 2, 2},
        {"DONUTOD", 1.0, 3, 3.0},
        {"TEXTSIZE", 0.2, "0.5", 0.5},
        {"CIRCLERAD", 0.0, "2", 2.0},
        {"HPGAPTOL", 0.0, "0.5", 0.5},
        {"CPLOTSTYLE", "ByLayer", "Thin", "Thin"},
        {"DIMASSOC", 2, "0", 0},
        {"SPLINESEGS", 8, "12", 12},
        {"CENTEREXE", 0.12, 1, 1.0},
        // No value until one is set: no true colour, no distance the offsetting commands share.
        {"CECOLOR_RGB", nullptr, "16711680", 16711680},
        {"OFFSETDIST", nullptr, "2", 2.0},
        // Written to files, so known before a file or command sets it.
        {"PLINEWID", 0.0, "0.25", 0.25},
    };
    for (const Case& c : cases) {
        Session s = session();
        EXPECT_EQ(sysvars::get(s, c.name).value_or(Json("none")), c.before) << c.name;
        const Json r = run(s, "setvar", Json{{"name", c.name}, {"value", c.value}}.dump().c_str());
        EXPECT_EQ(r.at("value"), c.after) << c.name;
        EXPECT_EQ(r.at("value").type(), c.after.type()) << c.name;
    }
    Session s = session();
    EXPECT_EQ(refusal(s, "setvar", R"({"name":"POLYSIDES","value":"many"})"),
              "invalid parameters for `setvar`: invalid value for POLYSIDES (expected a whole number from 3 to 1024)");
    EXPECT_EQ(refusal(s, "setvar", R"({"name":"CMLSTYLE","value":3})"),
              "invalid parameters for `setvar`: invalid value for CMLSTYLE");
    EXPECT_EQ(refusal(s, "setvar", R"({"name":"NOSUCHVAR","value":3})"),
              "invalid parameters for `setvar`: unknown variable `NOSUCHVAR`");
    EXPECT_EQ(refusal(s, "setvar", R"({"name":"CECOLOR_RGB","value":16777216})"),
              "invalid parameters for `setvar`: invalid value for CECOLOR_RGB (expected a whole number from 0 to 16777215)");
    // A value the commands cannot use is refused, not stored: a hatch pattern scale or a text
    // height of 0 or less (the typed HATCH made a hatch of scale 1e-9 from it), a switch other
    // than 0 or 1.
    const std::pair<const char*, const char*> refused[] = {
        {"HPSCALE", "0"}, {"HPSCALE", "-2"}, {"TEXTSIZE", "0"}, {"TEXTSIZE", "-1"},
        {"MIRRTEXT", "2"}, {"ANGDIR", "-1"}, {"FILLMODE", "5"}, {"MEASUREMENT", "2"},
        {"PLINEWID", "-0.5"},
    };
    for (const auto& [name, value] : refused) {
        SCOPED_TRACE(name);
        const Json before = *sysvars::get(s, name);
        const std::string n = name;
        const std::string want = n == "HPSCALE" || n == "TEXTSIZE" ? "a number above 0"
                                 : n == "PLINEWID"                 ? "a number, 0 or more"
                                                                   : "0 or 1";
        EXPECT_EQ(refusal(s, "setvar", Json{{"name", name}, {"value", value}}.dump().c_str()),
                  "invalid parameters for `setvar`: invalid value for " + std::string(name) + " (expected " + want + ")");
        EXPECT_EQ(*sysvars::get(s, name), before);
    }
    type(s, {"setvar", "hpscale", "2"});
    EXPECT_EQ(cmd::hatch::HatchSettings::current(s, false).scale, 2.0);
    // What SETVAR stores is what the readers take.
    type(s, {"setvar", "hpgaptol", "2.5"});
    EXPECT_EQ(cmd::hatch::gap_tolerance(**s.doc()), 2.5);
    run(s, "setvar", R"({"name":"CECOLOR_RGB","value":65280})");
    EXPECT_EQ(s.current_common().color, brivok_color::Color::true_color(brivok_color::Rgb{0, 255, 0}));
    // A colour number replaces the true colour.
    run(s, "setvar", R"({"name":"CECOLOR","value":1})");
    EXPECT_EQ(s.current_common().color, brivok_color::Color::index(1));
    EXPECT_EQ(*sysvars::get(s, "CECOLOR_RGB"), Json());
    EXPECT_FALSE(sysvars::list(session()).contains("CECOLOR_RGB"));
    // Typed, a variable with no value yet offers no default.
    Session t = session();
    type(t, {"setvar", "cecolor_rgb"});
    EXPECT_EQ(t.prompt_text(), "Enter new value for CECOLOR_RGB");
    (*s.doc_mut())->header.set_i64("MEASUREMENT", 1);
    EXPECT_EQ(*sysvars::get(s, "CMLSCALE"), 20.0);
    EXPECT_EQ(*sysvars::get(s, "CENTEREXE"), 3.5);
}

// A variable given the value it already reads as changes nothing, on either face, also where a
// new drawing holds no value and the default stands: no undo step, no unsaved change.
TEST(Setvar, TheValueItReadsAsIsNoChange) {
    const std::pair<const char*, const char*> same[] = {
        {"CIRCLERAD", "0"}, {"DONUTID", "0.5"}, {"TRIMMODE", "1"},   {"POLYSIDES", "4"},
        {"PLINEWID", "0"},  {"HPNAME", "ANSI31"}, {"WIPEOUTFRAME", "1"}, {"LUNITS", "2"},
    };
    for (const bool typed : {false, true}) {
        for (const auto& [name, value] : same) {
            SCOPED_TRACE(std::string(name) + (typed ? " typed" : " json"));
            Session s = session();
            if (typed) {
                type(s, {"setvar", name, value});
            } else {
                run(s, "setvar", Json{{"name", name}, {"value", value}});
            }
            EXPECT_EQ(undo_depth(s), 0u);
            EXPECT_FALSE((**s.state()).modified());
        }
    }
    // Another value is a change, undone in one step.
    Session s = session();
    run(s, "setvar", R"({"name":"POLYSIDES","value":6})");
    EXPECT_EQ(undo_depth(s), 1u);
    ASSERT_TRUE(s.undo());
    EXPECT_EQ(*sysvars::get(s, "POLYSIDES"), 4);
}

// Angles kept in radians read back in the degrees given, not a last digit off.
TEST(Setvar, AnglesReadBackInTheDegreesGiven) {
    Session s = session();
    for (const char* name : {"POLARANG", "ANGBASE"}) {
        for (const Json& given : {Json(15), Json("15"), Json(72.4), Json("72.4")}) {
            const Json r = run(s, "setvar", Json{{"name", name}, {"value", given}}.dump().c_str());
            const Json expected = given.is_string() ? Json(std::stod(given.get<std::string>())) : Json(given.get<double>());
            EXPECT_EQ(r.at("value"), expected) << name << " " << given;
        }
    }
}

TEST(Setvar, Typed) {
    Session s = session();
    type(s, {"setvar", "osmode"});
    EXPECT_EQ(s.prompt_text(), "Enter new value for OSMODE <4133>");
    type(s, {"7"});
    EXPECT_EQ(s.settings().osmode, 7u);
    EXPECT_EQ(s.prompt_text(), "Command:");

    type(s, {"setvar"});
    EXPECT_EQ(s.prompt_text(), "Enter variable name or [?]");
    type(s, {"nosuch"});
    type(s, {"setvar", "cmdnames"});
    type(s, {"setvar", "snapunit", "-1"});
    EXPECT_EQ(s.prompt_text(), "Enter new value for SNAPUNIT <0.5,0.5>");
    type(s, {"0.25,0.5"});
    EXPECT_EQ(*sysvars::get(s, "SNAPUNIT"), Json::parse("[0.25,0.5]"));
    // A value outside the range is refused, naming it, and asked for again.
    type(s, {"setvar", "luprec", "99"});
    EXPECT_EQ(s.prompt_text(), "Enter new value for LUPREC <4>");
    type(s, {"2"});
    EXPECT_EQ(*sysvars::get(s, "LUPREC"), Json(2));
    const std::vector<std::string> expected = {
        "Unknown variable NOSUCH. Type SETVAR ? to list variables.",
        "invalid parameters for `setvar`: invalid value for SNAPUNIT (expected a point or a number, above 0 in x and y)",
        "invalid parameters for `setvar`: invalid value for LUPREC (expected a whole number from 0 to 8)",
    };
    std::vector<std::string> out = s.take_output();
    EXPECT_NE(std::find_if(out.begin(), out.end(),
                           [](const std::string& l) { return l.starts_with("CMDNAMES = ") && l.ends_with(" (read only)"); }),
              out.end());
    for (const std::string& line : expected) {
        EXPECT_NE(std::find(out.begin(), out.end(), line), out.end()) << line;
    }

    // A pair of double quotes empties a text variable; a number variable refuses them.
    type(s, {"setvar", "dimpost", "<>mm"});
    EXPECT_EQ(*sysvars::get(s, "DIMPOST"), Json("<>mm"));
    for (const char* quotes : {"\"\"", " \"\" "}) {
        type(s, {"setvar", "dimpost", quotes});
        EXPECT_EQ(*sysvars::get(s, "DIMPOST"), Json("")) << quotes;
        type(s, {"setvar", "dimpost", "a"});
    }
    type(s, {"setvar", "luprec", "\"\""});
    EXPECT_EQ(s.prompt_text(), "Enter new value for LUPREC <2>");
    type(s, {""});
    EXPECT_EQ(*sysvars::get(s, "LUPREC"), Json(2));

    type(s, {"setvar", "?"});
    out = s.take_output();
    EXPECT_NE(std::find(out.begin(), out.end(), "OSMODE       7"), out.end());
    EXPECT_NE(std::find(out.begin(), out.end(), "TRANSPARENCYDISPLAY 0"), out.end());
    EXPECT_EQ(s.prompt_text(), "Command:");
}

// While a typed command works on its input, CMDNAMES still names it, and the command under it
// when it runs transparently.
TEST(Setvar, TypedReadsItselfInCmdnames) {
    Session s = session();
    type(s, {"setvar", "cmdnames"});
    type(s, {"line", "0,0", "'setvar", "cmdnames"});
    std::vector<std::string> out = s.take_output();
    EXPECT_NE(std::find(out.begin(), out.end(), "CMDNAMES = SETVAR (read only)"), out.end());
    EXPECT_NE(std::find(out.begin(), out.end(), "CMDNAMES = LINE'SETVAR (read only)"), out.end());
    EXPECT_EQ(s.prompt_text(), "Specify next point or [Undo]");
}

// A frozen layer set as CLAYER is thawed, as making a layer current does, on both faces; one
// undo step freezes it again and restores the old current layer.
TEST(Setvar, CurrentLayerIsThawed) {
    auto frozen = [](const Session& s) {
        for (const auto& layer : (*s.doc())->layers) {
            if (layer.name == "Hidden") return layer.frozen;
        }
        return false;
    };
    for (const bool typed : {false, true}) {
        SCOPED_TRACE(typed ? "typed" : "json");
        Session s = session();
        ASSERT_TRUE((*s.doc_mut())->ensure_layer("Hidden"));
        for (auto& layer : (*s.doc_mut())->layers) {
            if (layer.name == "Hidden") layer.frozen = true;
        }
        const std::string old_current = (*s.doc())->header.str("CLAYER", "0");
        if (typed) {
            type(s, {"setvar", "clayer", "hidden"});
        } else {
            run(s, "setvar", R"({"name":"CLAYER","value":"hidden"})");
        }
        EXPECT_EQ((*s.doc())->header.str("CLAYER", "0"), "Hidden");
        EXPECT_FALSE(frozen(s));
        ASSERT_TRUE(s.undo());
        EXPECT_TRUE(frozen(s));
        EXPECT_EQ((*s.doc())->header.str("CLAYER", "0"), old_current);
    }
}

TEST(Setvar, ShowValue) {
    EXPECT_EQ(cmd::settings::show_value(Json::parse(R"([0.5,0.5])")), "0.5,0.5");
    EXPECT_EQ(cmd::settings::show_value(Json("Model")), "Model");
    EXPECT_EQ(cmd::settings::show_value(Json::parse(R"({"a":["x"]})")), R"({"a":["x"]})");
    EXPECT_EQ(cmd::settings::show_value(Json()), "null");
}
