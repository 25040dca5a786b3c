// DIMEDIT, its oblique row and DIMTEDIT: the edits by mode, the refusals before any change, and
// the machines at the command line.
#include <cmath>

#include <fmt/format.h>

#include "doc/drawing.hpp"
#include "doc/json.hpp"
#include "engine/cmd/dim/tests/dim_support.hpp"

using namespace brivok_engine;
using namespace brivok_engine::test::dim;
using brivok_geom::kPi;

namespace {

struct Fixture {
    Session s = session();
    Handle lin;
    Handle rad;

    Fixture() {
        lin = handle_of(run(s, "dimlinear", R"({"p1":[0,0],"p2":[10,0],"at":[5,5],"text":"old"})"));
        const Handle c = *s.add_entity(ent::Circle{{50, 50, 0}, 5});
        rad = handle_of(run(s, "dimradius", R"({"handle":")" + c.hex() + R"("})"));
        for (Handle h : {lin, rad}) {
            EXPECT_TRUE((*s.doc_mut())->modify_entity(h, [](ent::Entity& e) {
                auto& d = *e.kind.get_if<Type::Dimension>();
                d.block = "*D1";
                d.userTextPos = true;
                d.textRotation = 1.0;
                d.overrides = brivok_doc::json::Object(Json{{"textJust", 2}, {"dimasz", 0.5}});
            }));
        }
    }
    std::string both() const { return R"("handles":[")" + lin.hex() + R"(",")" + rad.hex() + R"("])"; }
};

}  // namespace

TEST(DimEditJson, Modes) {
    struct Case {
        const char* id;
        const char* params;  // after the handles
        std::size_t changed;
        double rotation;     // of the linear dimension afterwards
        const char* text;
    };
    const Case cases[] = {
        {"dimedit", R"()", 2, 0, "old"},  // home by default
        {"dimedit", R"(,"mode":"HOME")", 2, 0, "old"},
        {"dimedit", R"(,"mode":"new","text":" <> ")", 2, 1, ""},
        {"dimedit", R"(,"mode":"new")", 2, 1, ""},
        {"dimedit", R"(,"mode":"new","text":" a ")", 2, 1, " a "},
        {"dimedit", R"(,"mode":"rotate","angle":-90)", 2, 3 * kPi / 2, "old"},
        {"dimedit", R"(,"mode":"rotate","angle":720)", 2, 0, "old"},
        {"dimedit", R"(,"mode":"oblique","angle":15)", 1, 1, "old"},
        {"dimedit.oblique", R"(,"mode":"home","angle":15)", 1, 1, "old"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.id) + c.params);
        Fixture f;
        const Json r = run(f.s, c.id, fmt::format("{{{}{}}}", f.both(), c.params));
        EXPECT_EQ(r.at("changed").get<std::size_t>(), c.changed);
        const auto d = dimension(f.s, f.lin);
        EXPECT_NEAR(d.textRotation, c.rotation, 1e-12);
        EXPECT_EQ(d.text, c.text);
        EXPECT_FALSE(d.block);
        const bool home = std::string(c.params).empty() || std::string(c.params).find("HOME") != std::string::npos;
        EXPECT_EQ(d.userTextPos, !home);
        EXPECT_EQ(d.overrides.value().contains("textJust"), !home);
        EXPECT_TRUE(d.overrides.value().contains("dimasz"));
        if (c.changed == 1) {
            EXPECT_NEAR(*d.marks.oblique, 15 * kPi / 180, 1e-12);
            EXPECT_TRUE(dimension(f.s, f.rad).block) << "a radius dimension is no oblique target";
        }
    }
    // Oblique without an angle takes the slant away and still counts.
    Fixture f;
    run(f.s, "dimedit.oblique", "{" + f.both() + R"(,"angle":15})");
    EXPECT_EQ(run(f.s, "dimedit.oblique", "{" + f.both() + "}").at("changed"), 1);
    EXPECT_FALSE(dimension(f.s, f.lin).marks.oblique);
}

// An edit that leaves a dimension as it was keeps its graphics: dropping them made the drawing
// differ, so each such edit recorded an undo step and a save wrote the block under a new name.
TEST(DimEditJson, EditsThatChangeNothingKeepTheDimension) {
    Session s = session();
    const Handle lin = handle_of(run(s, "dimlinear", R"({"p1":[0,0],"p2":[10,0],"at":[5,5]})"));
    ASSERT_TRUE((*s.doc_mut())->modify_entity(lin, [](ent::Entity& e) { e.kind.get_if<Type::Dimension>()->block = "*D1"; }));
    const std::string one = R"("handles":[")" + lin.hex() + R"("])";
    const std::pair<const char*, std::string> cases[] = {
        {"dimtedit.home", "{" + one + "}"},
        {"dimedit", "{" + one + R"(,"mode":"home"})"},
        {"dimedit.oblique", "{" + one + "}"},
        {"dimstyle.update", "{" + one + "}"},
        {"dimoverride", "{" + one + R"(,"text":""})"},
        {"dimspace", R"({"base":")" + lin.hex() + R"(",)" + one + "}"},
        {"dimoverride", "{" + one + R"(,"clear":true})"},
        {"dimstyle.override", "{" + one + R"(,"clear":true})"},
        {"textedit", R"({"handle":")" + lin.hex() + R"(","text":"<>"})"},
    };
    const std::size_t depth = (*s.state())->undo_depth();
    for (const auto& [id, params] : cases) {
        SCOPED_TRACE(id);
        const auto before = *s.doc();
        run(s, id, params);
        EXPECT_EQ(*s.doc(), before);
        EXPECT_EQ((*s.state())->undo_depth(), depth);
    }
    // A real change still draws the dimension again.
    run(s, "dimtedit.angle", "{" + one + R"(,"angle":30})");
    EXPECT_FALSE(dimension(s, lin).block);
    EXPECT_EQ((*s.state())->undo_depth(), depth + 1);
}

TEST(DimEditJson, RefusalsChangeNothing) {
    Fixture f;
    const Handle line = add_line(f.s, 0, 0, 1, 1);
    const std::string bad = "invalid parameters for `dimedit`: ";
    const std::pair<std::string, std::string> cases[] = {
        {R"({"handles":[")" + line.hex() + R"(","FFFFF"]})", bad + "select dimensions"},
        {"{" + f.both() + R"(,"mode":"home","angle":"30"})", bad + "`angle` must be a number (degrees)"},
        {"{" + f.both() + R"(,"mode":"rotate"})", bad + "`angle` (degrees) is required"},
        {"{" + f.both() + R"(,"mode":"Slant"})", bad + "unknown mode `slant` (home, new, rotate, oblique)"},
    };
    for (const auto& [params, message] : cases) EXPECT_EQ(refusal(f.s, "dimedit", params), message);
    EXPECT_EQ(refusal(f.s, "dimtedit.angle", "{" + f.both() + "}"),
              "invalid parameters for `dimtedit`: `angle` (degrees) is required");
    EXPECT_EQ(refusal(f.s, "dimtedit", R"({"handles":[")" + line.hex() + R"("]})"),
              "invalid parameters for `dimtedit`: select dimensions");
}

TEST(DimTextEditJson, ModesAndPosition) {
    Fixture f;
    const std::string one = R"({"handles":[")" + f.lin.hex() + R"("]})";
    EXPECT_EQ(run(f.s, "dimtedit.left", one).at("changed"), 1);
    auto d = dimension(f.s, f.lin);
    EXPECT_EQ(d.overrides.value().at("textJust"), 1);
    EXPECT_FALSE(d.userTextPos);
    EXPECT_FALSE(d.block);
    run(f.s, "dimtedit", R"({"handles":[")" + f.lin.hex() + R"("],"mode":"CENTER"})");
    EXPECT_EQ(dimension(f.s, f.lin).overrides.value().at("textJust"), 0);
    run(f.s, "dimtedit.home", one);
    d = dimension(f.s, f.lin);
    EXPECT_FALSE(d.overrides.value().contains("textJust"));
    EXPECT_EQ(d.textRotation, 0);
    run(f.s, "dimtedit.angle", R"({"handles":[")" + f.lin.hex() + R"("],"angle":90})");
    EXPECT_NEAR(dimension(f.s, f.lin).textRotation, kPi / 2, 1e-12);

    // A position alone: the text goes there and the dimension line follows it.
    run(f.s, "dimtedit", R"({"handles":[")" + f.lin.hex() + R"("],"at":[3,8]})");
    d = dimension(f.s, f.lin);
    expect_xy(d.textMid, {3, 8}, "text");
    EXPECT_TRUE(d.userTextPos);
    EXPECT_NEAR(d.defpt.y, 8, 1e-9);
    // Repeats count once, other entities not at all; an unknown mode changes only the block.
    const Handle line = add_line(f.s, 0, 0, 1, 1);
    const Json r = run(f.s, "dimtedit",
                       R"({"handles":[")" + line.hex() + R"(",")" + f.lin.hex() + R"(",")" + f.lin.hex() +
                           R"("],"mode":"sideways"})");
    EXPECT_EQ(r.at("changed"), 1);
    EXPECT_EQ(dimension(f.s, f.lin).textMid, d.textMid);
}

// Text moved by hand on an annotative dimension takes its line along at the annotation scale it
// is drawn at, as a plain dimension of the same drawn size does at DIMSCALE: the line was set at
// DIMSCALE 1, so at 1:50 it ran through the text.
TEST(DimTextEditJson, MovedTextOfAnnotativeDimension) {
    for (const std::string how : {"dimtedit", "grip.stretch"}) {
        SCOPED_TRACE(how);
        Session s = session();
        run(s, "dimstyle", R"({"name":"Plan","annotative":true,"DIMTAD":1})");
        run(s, "dimstyle", R"({"name":"Big","DIMSCALE":50,"DIMTAD":1})");
        run(s, "setvar", R"({"name":"CANNOSCALE","value":"1:50"})");
        std::vector<double> line_y;
        for (const char* style : {"Big", "Plan"}) {
            run(s, "dimstyle.current", fmt::format(R"({{"name":"{}"}})", style));
            const Handle d = handle_of(run(s, "dimlinear", R"({"p1":[0,0],"p2":[1000,0],"at":[500,200]})"));
            const std::string params = how == "dimtedit"
                                           ? R"({"handles":[")" + d.hex() + R"("],"at":[300,600]})"
                                           : R"({"handle":")" + d.hex() + R"(","index":3,"to":[300,600]})";
            run(s, how, params);
            ASSERT_NEAR(dimension(s, d).textMid.y, 600, 1e-9);
            line_y.push_back(dimension(s, d).defpt.y);
        }
        EXPECT_LT(line_y[0], 600 - 5);
        EXPECT_NEAR(line_y[1], line_y[0], 1e-9);
    }
}

// The text point an annotative dimension stores is the one it is drawn with at its annotation
// scale, as a plain dimension of the same drawn size stores at DIMSCALE, when placed, sent home
// and turned: it was settled at DIMSCALE 1, off the drawn text.
TEST(DimTextEditJson, TextPointOfAnnotativeDimension) {
    Session s = session();
    run(s, "dimstyle", R"({"name":"Plan","annotative":true,"DIMTAD":1})");
    run(s, "dimstyle", R"({"name":"Big","DIMSCALE":50,"DIMTAD":1})");
    run(s, "setvar", R"({"name":"CANNOSCALE","value":"1:50"})");
    Handle dims[2];
    for (int i = 0; i < 2; ++i) {
        run(s, "dimstyle.current", fmt::format(R"({{"name":"{}"}})", i == 0 ? "Big" : "Plan"));
        dims[i] = handle_of(run(s, "dimlinear", R"({"p1":[0,0],"p2":[1000,0],"at":[500,200]})"));
    }
    const auto same = [&](const char* what) {
        SCOPED_TRACE(what);
        const Vec3 plain = dimension(s, dims[0]).textMid;
        const Vec3 anno = dimension(s, dims[1]).textMid;
        EXPECT_GT(std::abs(plain.x - 500) + std::abs(plain.y - 200), 5.0);
        EXPECT_NEAR(anno.x, plain.x, 1e-9);
        EXPECT_NEAR(anno.y, plain.y, 1e-9);
        EXPECT_FALSE(dimension(s, dims[1]).userTextPos);
    };
    same("placed");
    for (const Handle d : dims) {
        run(s, "dimtedit", R"({"handles":[")" + d.hex() + R"("],"at":[300,600]})");
        run(s, "dimtedit", R"({"handles":[")" + d.hex() + R"("],"mode":"home"})");
    }
    same("home");
    for (const Handle d : dims) run(s, "rotate", R"({"handles":[")" + d.hex() + R"("],"base":[0,0],"angle":30})");
    same("turned");
}

TEST(DimEditTyped, Machines) {
    Fixture f;
    // Two dimensions selected first: Home edits them at once and empties the selection.
    f.s.set_selection({f.lin, f.rad});
    type(f.s, {"dimedit"});
    EXPECT_EQ(f.s.prompt_text(), "Enter type of dimension editing [Home/New/Rotate/Oblique] <Home>");
    type(f.s, {"nonsense"});
    EXPECT_EQ(f.s.output().back(), "Invalid option keyword.");
    type(f.s, {""});
    EXPECT_EQ(f.s.output().back(), "2 dimension(s) changed.");
    EXPECT_TRUE(f.s.selection().empty());
    EXPECT_FALSE(dimension(f.s, f.lin).userTextPos);

    // Oblique: the angle after the selection; Enter there takes the slant away.
    f.s.set_selection({f.lin});
    type(f.s, {"dimedit.oblique"});
    EXPECT_EQ(f.s.prompt_text(), "Enter obliquing angle (press ENTER for none)");
    type(f.s, {"abc"});
    EXPECT_EQ(f.s.output().back(), "Requires a valid angle.");
    type(f.s, {"30"});
    EXPECT_NEAR(*dimension(f.s, f.lin).marks.oblique, kPi / 6, 1e-12);
    f.s.set_selection({f.lin});
    type(f.s, {"dimedit", "O", ""});
    EXPECT_FALSE(dimension(f.s, f.lin).marks.oblique);

    // Rotate and New ask first, then select.
    type(f.s, {"dimedit", "R", "45"});
    EXPECT_EQ(f.s.prompt_text(), "Select objects");

    // DIMTEDIT: pick a dimension, then the angle stage.
    Fixture g;
    g.s.set_selection({g.lin});
    type(g.s, {"dimtedit"});
    EXPECT_EQ(g.s.prompt_text(), "Specify new location for dimension text [Left/Right/Center/Home/Angle]");
    type(g.s, {"A", "30"});
    EXPECT_NEAR(dimension(g.s, g.lin).textRotation, kPi / 6, 1e-12);
    type(g.s, {"dimtedit", "L"});
    EXPECT_EQ(dimension(g.s, g.lin).overrides.value().at("textJust"), 1);
}
