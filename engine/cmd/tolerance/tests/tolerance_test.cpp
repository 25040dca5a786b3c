// TOLERANCE: the readers of tolerances, datums and symbols, the JSON face and its refusals, the
// typed face, and the explosion of a frame.
#include <algorithm>
#include <string>

#include "engine/command.hpp"
#include "engine/cmd/tolerance/tolerance.hpp"
#include "engine/tests/draw_support.hpp"

using namespace brivok_engine;
using namespace brivok_engine::test::draw;
namespace tol = brivok_engine::cmd::tolerance;
using brivok_doc::gdt::GdtSymbol;
using Type = ent::EntityKind::Type;

namespace {

const brivok_doc::gdt::Tolerance& frame_of(const Session& s, Handle h) {
    return *(*s.doc())->entity(h)->kind.get_if<Type::Tolerance>();
}

std::size_t model_size(const Session& s) { return (*s.doc())->model.len(); }

}  // namespace

TEST(ToleranceFields, ReadsTolerancesDatumsAndMaterials) {
    struct Case {
        const char* text;
        bool diameter;
        const char* value;
        std::optional<std::string> material;
    } cases[] = {
        {"%%C0.05(m)", true, "0.05", "M"},
        {"  \xC3\x98 0.2 (l) ", true, "0.2", "L"},
        {"\xE2\x8C\x80" "1", true, "1", std::nullopt},
        {"DIA 0.3(S)", true, "0.3", "S"},
        {"dia", false, "dia", std::nullopt},  // no value after it: a plain text
        {"0.1(X)", false, "0.1(X)", std::nullopt},
    };
    for (const auto& c : cases) {
        const auto t = tol::parse_tol(c.text);
        EXPECT_EQ(t.diameter, c.diameter) << c.text;
        EXPECT_EQ(t.value, c.value) << c.text;
        EXPECT_EQ(t.material, c.material) << c.text;
    }

    const Json number = 0.1;
    EXPECT_EQ(tol::tol_value(&number)->value, "0.1");
    EXPECT_FALSE(tol::tol_value(&number)->diameter);
    const Json object = Json::parse(R"({"value":2,"diameter":true,"material":"L"})");
    const auto o = tol::tol_value(&object);
    EXPECT_EQ(o->value, "2");
    EXPECT_TRUE(o->diameter);
    EXPECT_EQ(o->material, "L");
    const Json other = Json::array();
    EXPECT_FALSE(tol::tol_value(&other));
    EXPECT_FALSE(tol::tol_value(nullptr));

    // Only the first three elements count, and a number among them is skipped.
    const Json datums = Json::parse(R"(["A", 5, {"letter":"B","material":"M"}, "C"])");
    const auto d = tol::datums_value(&datums);
    ASSERT_EQ(d.size(), 2u);
    EXPECT_EQ(d[0].letter, "A");
    EXPECT_EQ(d[1].letter, "B");
    EXPECT_EQ(d[1].material, "M");
}

TEST(ToleranceFields, SymbolsAreGeometricCharacteristicsOnly) {
    struct Case {
        const char* symbol;
        std::optional<GdtSymbol> want;  // none: no symbol
    } ok[] = {{"j", GdtSymbol::Position}, {"Total-Runout", GdtSymbol::TotalRunout}, {" NoNe ", std::nullopt},
              {"", std::nullopt}, {"flatness", GdtSymbol::Flatness}};
    for (const auto& c : ok) {
        auto line = tol::line_value(Json{{"symbol", c.symbol}});
        ASSERT_TRUE(line) << c.symbol;
        EXPECT_EQ(line->symbol.has_value(), c.want.has_value()) << c.symbol;
        if (c.want) {
            EXPECT_EQ(*line->symbol, *c.want) << c.symbol;
        }
    }
    for (const char* bad : {"n", "m", "projected", "zz"}) {
        auto line = tol::line_value(Json{{"symbol", bad}});
        ASSERT_FALSE(line) << bad;
        EXPECT_EQ(line.error().text(),
                  "invalid parameters for `tolerance`: unknown geometric characteristic `" + std::string(bad) + "`");
    }
}

TEST(ToleranceCommand, BuildsTheFrameFromFields) {
    Session s = session();
    auto r = s.execute("tolerance", Json::parse(R"j({"at":[1,2],"symbol":"position","tol1":"%%c0.1(M)",
        "datums":["A","B(M)"],"line2":{"symbol":"flatness","tol1":0.05},"height":2,"projected":true,
        "datumId":"C","rotation":90,"style":"standard"})j"));
    ASSERT_TRUE(r) << r.error().text();
    const std::string text = r->at("text");
    EXPECT_EQ(text,
              "{\\Fgdt;j}%%v{\\Fgdt;n}0.1{\\Fgdt;m}%%v%%vA%%vB{\\Fgdt;m}^J{\\Fgdt;c}%%v0.05^J2{\\Fgdt;p}^JC");
    const auto& f = frame_of(s, *Handle::parse_hex(r->at("handle").get<std::string>()));
    EXPECT_EQ(f.text, text);
    EXPECT_EQ(f.insert, (Vec3{1, 2, 0}));
    EXPECT_NEAR(f.dir.x, 0.0, 1e-12);
    EXPECT_NEAR(f.dir.y, 1.0, 1e-12);
    EXPECT_EQ(f.style, "standard");  // matched without regard to case, stored as given

    // A ready frame text is kept to its first 4096 characters; a rotation that is not a number
    // turns nothing.
    const std::string long_text = "{\\Fgdt;j}%%v" + std::string(5000, 'x');
    auto t = s.execute("tolerance", Json{{"at", {0, 0}}, {"text", long_text}, {"rotation", "90"}});
    ASSERT_TRUE(t);
    EXPECT_EQ(t->at("text").get<std::string>(), long_text.substr(0, 4096));
    const auto& g = frame_of(s, *Handle::parse_hex(t->at("handle").get<std::string>()));
    EXPECT_EQ(g.dir, (Vec3{1, 0, 0}));
}

TEST(ToleranceCommand, RefusesAndLeavesTheDrawingAlone) {
    Session s = session();
    const std::string p = "invalid parameters for `tolerance`: ";
    struct Case {
        const char* params;
        std::string error;
    } cases[] = {
        {R"({"symbol":"j"})", p + "`at` ([x, y]) is required"},
        {R"({"at":[0,0]})", p + "the feature control frame is empty"},
        {R"({"at":[0,0],"symbol":"none","tol1":"  ","datums":[" "]})", p + "the feature control frame is empty"},
        // The empty frame is found before the style is looked at.
        {R"({"at":[0,0],"text":"%%v^J%%v","style":"Nope"})", p + "the feature control frame is empty"},
        {R"({"at":[0,0],"symbol":"j","style":"Nope"})", p + "no dimension style `Nope`"},
        {R"({"at":[0,0],"symbol":"m"})", p + "unknown geometric characteristic `m`"},
        {R"({"at":[0,0],"line2":{"symbol":"n"}})", p + "unknown geometric characteristic `n`"},
    };
    for (const auto& c : cases) {
        auto r = s.execute("tolerance", Json::parse(c.params));
        ASSERT_FALSE(r) << c.params;
        EXPECT_EQ(r.error().text(), c.error) << c.params;
        EXPECT_EQ(model_size(s), 0u) << c.params;
    }
    Session none = Session::empty();
    EXPECT_FALSE(none.execute("tolerance", Json::parse(R"({"at":[0,0],"symbol":"j"})")));
}

TEST(ToleranceCommand, TypedFace) {
    Session s = session();
    ASSERT_TRUE(s.cmdline("tol"));
    EXPECT_EQ(s.active_prompt().display(),
              "Enter geometric characteristic [POsition/COncentricity/SYmmetry/PArallelism/PErpendicularity/"
              "ANgularity/CYlindricity/Flatness/CIrcularity/STraightness/SUrface/LIne/Runout/TOtal/None] <Position>");
    ASSERT_TRUE(s.cmdline("m"));  // a material condition is no characteristic
    EXPECT_EQ(s.output().back(), "Requires a geometric characteristic or None.");
    type(s, {"pa", "%%c0.1(m)"});
    EXPECT_EQ(s.active_prompt().display(), "Enter second tolerance value <none>");
    type(s, {""});
    EXPECT_EQ(s.active_prompt().display(), "Enter datum reference 1 <none>");
    type(s, {"A", "B", "C"});  // the third datum goes straight on to the location
    EXPECT_EQ(s.active_prompt().display(), "Enter tolerance location");
    type(s, {"4,5"});
    EXPECT_FALSE(s.running_machine());
    ASSERT_EQ(model_size(s), 1u);
    const auto& f = frame_of(s, model(s)[0].handle);
    EXPECT_EQ(f.text, "{\\Fgdt;f}%%v{\\Fgdt;n}0.1{\\Fgdt;m}%%v%%vA%%vB%%vC");
    EXPECT_EQ(f.insert, (Vec3{4, 5, 0}));
    EXPECT_EQ(f.style, "Standard");
    ASSERT_TRUE(s.undo());
    EXPECT_EQ(model_size(s), 0u);

    // Enter throughout keeps the position symbol alone; Enter at the location cancels.
    type(s, {"tolerance", "", "", "", ""});
    ASSERT_TRUE(s.running_machine());
    EXPECT_EQ(s.active_prompt().display(), "Enter tolerance location");
    type(s, {""});
    EXPECT_FALSE(s.running_machine());
    EXPECT_EQ(model_size(s), 0u);

    // Datum letters that spell commands which run inside others are datums all the same.
    type(s, {"tolerance", "", "0.1", "", "P", "Z", ""});
    ASSERT_TRUE(s.running_machine());
    EXPECT_EQ(s.active_prompt().display(), "Enter tolerance location");
    type(s, {"1,1"});
    ASSERT_EQ(model_size(s), 1u);
    EXPECT_EQ(frame_of(s, model(s)[0].handle).text, "{\\Fgdt;j}%%v0.1%%v%%vP%%vZ");
    ASSERT_TRUE(s.undo());

    // A value or datum typed as a line with spaces is one answer.
    type(s, {"tolerance", ""});
    for (const char* line : {"dia 0.1", "0.2 (l)", "A (M)", ""}) ASSERT_TRUE(s.type_line(line)) << line;
    ASSERT_TRUE(s.running_machine());
    EXPECT_EQ(s.active_prompt().display(), "Enter tolerance location");
    type(s, {"1,1"});
    ASSERT_EQ(model_size(s), 1u);
    EXPECT_EQ(frame_of(s, model(s)[0].handle).text,
              "{\\Fgdt;j}%%v{\\Fgdt;n}0.1%%v0.2{\\Fgdt;l}%%vA{\\Fgdt;m}");
    ASSERT_TRUE(s.undo());

    // No symbol and nothing else: the frame is empty and the command ends.
    type(s, {"tolerance", "None", "", "", ""});
    EXPECT_FALSE(s.running_machine());
    const auto& out = s.output();
    ASSERT_GE(out.size(), 2u);
    EXPECT_EQ(out[out.size() - 2], "The feature control frame is empty.");
    EXPECT_EQ(model_size(s), 0u);
}

TEST(ToleranceExplode, FrameBecomesLinesAndTextsOnItsLayer) {
    Session s = session();
    {
        auto d = *s.doc_mut();
        brivok_doc::tables::TextStyle narrow;
        narrow.name = "Narrow";
        narrow.widthFactor = 0.0;  // unusable: the texts take 1
        d->text_styles.push_back(narrow);
        brivok_doc::tables::TextStyle wide;
        wide.name = "Wide";
        wide.widthFactor = 2.0;
        d->text_styles.push_back(wide);
        brivok_doc::tables::DimStyle a;
        a.name = "GA";
        a.textStyle = "Narrow";
        d->dim_styles.push_back(a);
        a.name = "GB";
        a.textStyle = "Wide";
        d->dim_styles.push_back(a);
    }
    for (auto [style, width] : {std::pair{"GA", 1.0}, std::pair{"GB", 2.0}}) {
        brivok_doc::gdt::Tolerance t;
        t.insert = {1, 1, 0};
        t.dir = {1, 0, 0};
        t.style = style;
        t.text = "{\\Fgdt;c}%%v0.05%%vA";
        ent::Common c;
        c.layer = "Frames";
        c.color = brivok_color::Color::index(3);
        const auto pieces = tol::explode(**s.doc(), c, t);
        std::size_t lines = 0;
        std::vector<std::string> texts;
        for (const auto& p : pieces) {
            EXPECT_EQ(p.common, c);
            if (p.kind.type() == Type::Line) ++lines;
            if (const auto* x = p.kind.get_if<Type::Text>()) {
                texts.push_back(x->value);
                EXPECT_EQ(x->style, style == std::string("GA") ? "Narrow" : "Wide");
                EXPECT_EQ(x->widthFactor, width);
                EXPECT_GT(x->height, 0.0);
            }
        }
        EXPECT_GE(lines, 4u) << style;
        EXPECT_EQ(texts, (std::vector<std::string>{"0.05", "A"})) << style;
    }

    // EXPLODE puts the pieces in the frame's place.
    auto r = s.execute("tolerance", Json::parse(R"({"at":[0,0],"symbol":"j","tol1":"0.1","datums":["A"]})"));
    ASSERT_TRUE(r);
    auto e = s.execute("explode", Json{{"handles", {r->at("handle")}}});
    ASSERT_TRUE(e) << e.error().text();
    bool frame_left = false;
    std::size_t texts = 0;
    for (const auto& x : model(s)) {
        frame_left = frame_left || x.kind.type() == Type::Tolerance;
        texts += x.kind.type() == Type::Text ? 1 : 0;
    }
    EXPECT_FALSE(frame_left);
    EXPECT_EQ(texts, 2u);
}

TEST(ToleranceCatalogue, ModuleSitsBetweenTablesAndConstraints) {
    const auto mods = cmd::modules();
    auto it = std::find_if(mods.begin(), mods.end(), [](const cmd::Module& m) { return m.name == "tolerance"; });
    ASSERT_NE(it, mods.end());
    EXPECT_EQ(it[-1].name, "table");
    EXPECT_EQ(it[1].name, "constraints");
    const CommandSpec* row = cmd::find_command("tolerance");
    ASSERT_NE(row, nullptr);
    EXPECT_TRUE(row->undo);
    EXPECT_TRUE(row->machine);
    EXPECT_EQ(cmd::resolve_alias("TOL"), "tolerance");
}
