// HATCH and GRADIENT typed: the options written back to the HP* variables, picks and objects
// gathered into groups, separate hatches, and the mode the session remembers.
#include <fmt/format.h>
#include <fmt/ranges.h>

#include <filesystem>
#include <fstream>

#include "engine/cmd/hatch/patfile/patfile.hpp"
#include "engine/cmd/hatch/tests/hatch_support.hpp"

using namespace brivok_engine;
using namespace brivok_engine::test::hatch;
namespace patfile = brivok_engine::cmd::hatch::patfile;
using brivok_doc::header::HVal;
using brivok_geom::kPi;

namespace {

const brivok_doc::header::HVal* header(const Session& s, std::string_view name) {
    return (*s.doc())->header.get(name);
}

std::vector<ent::Hatch> model_hatches(const Session& s) {
    std::vector<ent::Hatch> out;
    for (const auto& e : model(s)) {
        if (const auto* h = e.kind.get_if<Type::Hatch>()) out.push_back(*h);
    }
    return out;
}

}  // namespace

TEST(HatchTyped, OptionsAreRemembered) {
    patfile::clear();
    Session s = session();
    type(s, {"hatch"});
    EXPECT_EQ(s.take_output(), std::vector<std::string>{"Current pattern: ANSI31  Scale: 1.0000  Angle: 0"});
    EXPECT_EQ(s.prompt_text(), "Pick internal point [Select objects/Undo/seTtings/Pattern/sCale/Angle/Origin/sEparate]");
    type(s, {"p"});
    EXPECT_EQ(s.prompt_text(), "Enter a pattern name <ANSI31>");
    type(s, {"ansi37", "p", "nosuch"});
    EXPECT_EQ(header(s, "HPNAME")->if_text() ? *header(s, "HPNAME")->if_text() : "", "ANSI37");
    EXPECT_EQ(s.take_output(), std::vector<std::string>{fmt::format("Unknown pattern NOSUCH. Available: {}",
                                                                     fmt::join(patfile::names(), ", "))});
    // Unreadable scales change nothing; the next question shows what was kept.
    type(s, {"c", "0", "c", "-1", "c"});
    EXPECT_EQ(s.prompt_text(), "Specify a scale for the hatch pattern <1.0000>");
    type(s, {"2", "c"});
    EXPECT_EQ(s.prompt_text(), "Specify a scale for the hatch pattern <2.0000>");
    type(s, {""});
    EXPECT_EQ(header(s, "HPSCALE")->as_f64(), 2.0);
    // Clockwise angles are stored negated and shown as typed.
    set_header(s, "ANGDIR", HVal::integer(1));
    type(s, {"a", "45", "a"});
    EXPECT_NEAR(*header(s, "HPANG")->as_f64(), -kPi / 4, 1e-12);
    EXPECT_EQ(s.prompt_text(), "Specify an angle for the hatch pattern <45>");
    type(s, {""});
    type(s, {"e", "e"});
    EXPECT_EQ(s.take_output(), (std::vector<std::string>{"Separate hatches: on", "Separate hatches: off"}));
    EXPECT_EQ(header(s, "HPSEPARATE")->as_i64(), 0);
    type(s, {"o", "t"});
    EXPECT_EQ(header(s, "HPORIGINMODE")->as_i64(), 4);
    type(s, {"o", "3,4"});
    EXPECT_EQ(header(s, "HPORIGINMODE")->as_i64(), 0);
    EXPECT_EQ(*header(s, "HPORIGIN")->if_point(), (brivok_geom::Vec3{3, 4, 0}));
    // Cancelling adds nothing; what was set stays for the next run.
    s.cancel();
    EXPECT_TRUE(model_hatches(s).empty());
    (void)s.take_output();
    type(s, {"hatch"});
    EXPECT_EQ(s.take_output(), std::vector<std::string>{"Current pattern: ANSI37  Scale: 2.0000  Angle: -45"});
}

TEST(HatchTyped, PicksAndGroups) {
    Session s = session();
    add_square(s, 0, 0, 10);
    add_square(s, 20, 0, 10);
    type(s, {"h", "5,5", "50,50", "25,5", ""});
    EXPECT_EQ(s.take_output(), (std::vector<std::string>{"Current pattern: ANSI31  Scale: 1.0000  Angle: 0",
                                                         "Analyzing the selected data... 1 loop(s)",
                                                         "Valid hatch boundary not found.",
                                                         "Analyzing the selected data... 1 loop(s)"}));
    auto hatches = model_hatches(s);
    ASSERT_EQ(hatches.size(), 1u);
    EXPECT_EQ(hatches[0].loops.size(), 2u);
    // Separate: one hatch per pick, the second drawn first.
    type(s, {"h", "e", "5,5", "25,5", ""});
    hatches = model_hatches(s);
    ASSERT_EQ(hatches.size(), 3u);
    for (const auto& v : hatches[0].loops[0].vertices) EXPECT_GE(v.p.x, 20.0);
    EXPECT_EQ(hatches[1].loops.size(), 1u);
    // Undo forgets every pick.
    type(s, {"h", "5,5", "25,5", "u", ""});
    EXPECT_EQ(model_hatches(s).size(), 3u);
    EXPECT_EQ(s.running_command(), nullptr);
}

TEST(HatchTyped, SelectObjectsModeAndGradient) {
    Session s = session();
    const Handle a = add_circle(s, 0, 0, 1);
    const Handle line = add_line(s, 5, 5, 6, 6);
    type(s, {"gd", "s"});
    EXPECT_EQ(s.prompt_text(), "Select objects [picK internal point/Undo/seTtings/sCale/Angle/Origin/sEparate]");
    (void)s.take_output();
    ASSERT_TRUE(s.feed(Input::point({0, 0})));  // a point while objects are asked for
    ASSERT_TRUE(s.feed(Input::handles({line})));
    ASSERT_TRUE(s.feed(Input::handles({a, line})));
    type(s, {""});
    EXPECT_EQ(s.take_output(), (std::vector<std::string>{"No closed boundary objects selected.", "2 found"}));
    const auto hatches = model_hatches(s);
    ASSERT_EQ(hatches.size(), 1u);
    EXPECT_EQ(hatches[0].pattern, "SOLID");
    EXPECT_TRUE(hatches[0].solid);
    ASSERT_TRUE(hatches[0].gradient.has_value());
    EXPECT_EQ(hatches[0].gradient->name, "LINEAR");
    EXPECT_EQ(hatches[0].gradient->angle, 0.0);
    // The angle typed turns the gradient, as the parameter does.
    (void)s.take_output();
    type(s, {"gd", "a", "30"});
    ASSERT_TRUE(s.feed(Input::handles({a})));
    type(s, {""});
    const auto both = model_hatches(s);
    const auto turned = std::find_if(both.begin(), both.end(), [](const ent::Hatch& h) { return h.angle != 0.0; });
    ASSERT_NE(turned, both.end());
    ASSERT_TRUE(turned->gradient.has_value());
    EXPECT_NEAR(turned->gradient->angle, kPi / 6, 1e-12);
    // The next HATCH of the session starts where the last one left.
    type(s, {"hatch"});
    EXPECT_EQ(s.prompt_text(), "Select objects [picK internal point/Undo/seTtings/sCale/Angle/Origin/sEparate]");
    type(s, {"k"});
    s.cancel();
    type(s, {"hatch"});
    EXPECT_EQ(s.prompt_text().substr(0, 19), "Pick internal point");
}

TEST(HatchTyped, PatternFiles) {
    patfile::clear();
    Session s = session();
    const auto dir = std::filesystem::temp_directory_path() / "brivok-hatch-typed-test";
    std::filesystem::create_directories(dir);
    const std::string path = (dir / "Stone.PAT").string();
    std::ofstream(path) << "*STONE2,b\n0, 0,0, 0,1\n*STONE,a\n45, 0,0, 0,.125\n";
    type(s, {"hatch", "p"});
    (void)s.take_output();
    type(s, {path.c_str()});
    EXPECT_EQ(s.take_output(), std::vector<std::string>{fmt::format("2 pattern(s) loaded from {}: STONE2, STONE", path)});
    EXPECT_EQ(*header(s, "HPNAME")->if_text(), "STONE");
    // A file that can't be read is reported and changes nothing.
    const std::string missing = (dir / "none.pat").string();
    type(s, {"p", missing.c_str()});
    const auto out = s.take_output();
    ASSERT_EQ(out.size(), 1u);
    EXPECT_TRUE(out[0].starts_with("invalid parameters for `hatch`: " + missing + ": ")) << out[0];
    EXPECT_EQ(*header(s, "HPNAME")->if_text(), "STONE");
    s.cancel();
    std::filesystem::remove_all(dir);
    patfile::clear();
}

TEST(HatchTyped, VariablesKnownBeforeTheDrawingHoldsThem) {
    Session s = session();
    EXPECT_EQ(run(s, "getvar", R"({"name":"hpname"})").at("value"), "ANSI31");
    EXPECT_EQ(run(s, "getvar", R"({"name":"HPSCALE"})").at("value"), 1.0);
    run(s, "setvar", R"({"name":"HPORIGIN","value":"3,4"})");
    run(s, "setvar", R"({"name":"HPSCALE","value":"2"})");
    EXPECT_EQ(*header(s, "HPORIGIN")->if_point(), (brivok_geom::Vec3{3, 4, 0}));
    type(s, {"hatch"});
    EXPECT_EQ(s.take_output(), std::vector<std::string>{"Current pattern: ANSI31  Scale: 2.0000  Angle: 0"});
}

// An area is taken once however it is gathered: the same object selected again, or a point
// picked in an object taken before, would give its loop twice, and two equal loops cancel out.
TEST(HatchTyped, AnAreaGatheredTwiceIsTakenOnce) {
    for (const bool separate : {false, true}) {
        SCOPED_TRACE(separate);
        Session s = session();
        const Handle disk = add_circle(s, 0, 0, 2);
        const Handle picked = add_circle(s, 30, 0, 2);
        add_square(s, 10, 0, 4);
        set_header(s, "HPSEPARATE", HVal::integer(separate ? 1 : 0));
        type(s, {"h", "12,1", "30,0", "s"});
        ASSERT_TRUE(s.feed(Input::handles({disk})));
        ASSERT_TRUE(s.feed(Input::handles({disk})));
        ASSERT_TRUE(s.feed(Input::handles({picked})));
        type(s, {"k", "0,0", "13,3", ""});
        std::size_t loops = 0;
        for (const auto& h : model_hatches(s)) loops += h.loops.size();
        EXPECT_EQ(loops, 3u);
    }
}

// SETVAR HPNAME takes only a pattern there are lines for, stored in upper case as the typed
// HATCH stores it: a name of no pattern made every later hatch one that is drawn and saved as
// nothing.
TEST(HatchTyped, HpnameIsAPatternThereAreLinesFor) {
    patfile::clear();
    Session s = session();
    const auto before = *s.doc();
    for (const char* given : {R"("NOSUCH")", R"("")", "5"}) {
        EXPECT_EQ(refusal(s, "setvar", fmt::format(R"({{"name":"hpname","value":{}}})", given)),
                  "invalid parameters for `setvar`: invalid value for HPNAME (expected the name of a built-in or "
                  "loaded hatch pattern)")
            << given;
    }
    EXPECT_EQ(*s.doc(), before);
    EXPECT_EQ(run(s, "getvar", R"({"name":"HPNAME"})").at("value"), "ANSI31");
    EXPECT_EQ(run(s, "setvar", R"({"name":"hpname","value":" ansi37 "})").at("value"), "ANSI37");
    patfile::load("*MINE,mine\n0, 0,0, 0,1\n");
    EXPECT_EQ(run(s, "setvar", R"({"name":"hpname","value":"mine"})").at("value"), "MINE");
    add_square(s, 0, 0, 4);
    EXPECT_EQ(made(s, "hatch", R"({"points":[[1,1]]})").pattern, "MINE");
    patfile::clear();
}

// A file's HPNAME names a user pattern that is not loaded now: new hatches, made by JSON or
// typed, take the default pattern instead of one with no lines, drawn and saved as nothing.
TEST(HatchTyped, HpnameOfAPatternNotLoadedGivesTheDefault) {
    patfile::clear();
    Session s = session();
    set_header(s, "HPNAME", HVal::text("mine"));
    add_square(s, 0, 0, 4);
    const ent::Hatch by_json = made(s, "hatch", R"({"points":[[1,1]]})");
    EXPECT_EQ(by_json.pattern, "ANSI31");
    EXPECT_FALSE(by_json.solid);
    add_square(s, 10, 0, 4);
    type(s, {"hatch"});
    EXPECT_EQ(s.take_output(), std::vector<std::string>{"Current pattern: ANSI31  Scale: 1.0000  Angle: 0"});
    type(s, {"11,1", ""});
    const auto hatches = model_hatches(s);
    ASSERT_EQ(hatches.size(), 2u);
    for (const auto& h : hatches) EXPECT_EQ(h.pattern, "ANSI31");
    // Loaded again, the file's pattern is taken once more.
    patfile::load("*MINE,mine\n0, 0,0, 0,1\n");
    add_square(s, 20, 0, 4);
    EXPECT_EQ(made(s, "hatch", R"({"points":[[21,1]]})").pattern, "MINE");
    patfile::clear();
}
