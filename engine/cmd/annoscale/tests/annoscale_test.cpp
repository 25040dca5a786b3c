// The annotation-scale commands: the scale list and its refusals, the scales annotative objects
// carry, the current scale through SETVAR, the display switch and the typed faces.
#include <algorithm>

#include "doc/anno.hpp"
#include "doc/foreign.hpp"
#include "engine/cmd/annoscale/annoscale.hpp"
#include "engine/tests/edit_support.hpp"

using namespace brivok_engine;
using namespace brivok_engine::test::edit;
using brivok_doc::AnnoScale;
using brivok_doc::Space;

namespace {

// Most objects below start with this scale. It is also the current scale of a fresh session, so it
// cannot be deleted there until another scale is made current.
const AnnoScale kOne{"1:1", 1, 1};

// The style name matters as much as the kind: ANNOUPDATE goes by the style, and CurrentScale turns
// the first text style annotative and expects this text to follow.
ent::EntityKind text() {
    ent::Text t;
    t.value = "T";
    t.height = 1;
    t.style = "Standard";
    return t;
}

// An entity on a layer, in a space, with these annotation scales.
Handle add_scaled(Session& s, ent::EntityKind kind, std::vector<AnnoScale> scales, std::string layer = "0",
                  Space space = Space::model()) {
    ent::Common c;
    c.layer = std::move(layer);
    c.annoScales = std::move(scales);
    // The object goes straight into the document, not through a command, so it carries just the
    // scales passed in. Both dereferences need an open document and an add that succeeded. An
    // empty scale list makes an object the commands treat as not annotative.
    return *(*s.doc_mut())->add(space, c, std::move(kind));
}

// Names come out in stored order, so the comparisons below also check that a new scale is appended
// after those the object already has.
std::vector<std::string> scales_of(const Session& s, Handle h) {
    std::vector<std::string> out;
    for (const AnnoScale& a : entity(s, h).common.annoScales) out.push_back(a.name);
    return out;
}

std::vector<std::string> list_names(const Session& s) {
    std::vector<std::string> out;
    for (const AnnoScale& a : (*s.doc())->anno_scales) out.push_back(a.name);
    return out;
}

// Runs a command that must be refused and gives its error text. When the command succeeds instead,
// the expectation records it and the empty string keeps the caller from reading an error that is
// not there; the caller's own comparison then fails too.
std::string fails(Session& s, const char* id, const std::string& params) {
    auto r = s.execute(id, Json::parse(params));
    EXPECT_FALSE(r) << id << " " << params;
    return r ? std::string() : r.error().text();
}

}  // namespace

TEST(ScaleList, ReadsRatiosAndWritesUnits) {
    using brivok_engine::cmd::annoscale::fmt_units;
    using brivok_engine::cmd::annoscale::parse_ratio;
    // An empty want means the text is refused. The feet and inches case comes out in inches: a
    // quarter inch is 0.25 and 1'-0" is 12. Zero, a negative side, a third part and a lone number
    // are all refused.
    struct Case {
        const char* text;
        std::optional<std::pair<double, double>> want;
    } cases[] = {
        {"1:50", std::pair{1.0, 50.0}},  {" 2 : 1 ", std::pair{2.0, 1.0}}, {"1 = 4", std::pair{1.0, 4.0}},
        {"1/4\"=1'-0\"", std::pair{0.25, 12.0}}, {"1:2:3", std::nullopt},  {"0:1", std::nullopt},
        {"1:-5", std::nullopt}, {"50", std::nullopt}, {"", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(parse_ratio(c.text), c.want) << c.text;
    EXPECT_EQ(fmt_units(50), "50");
    EXPECT_EQ(fmt_units(0.25), "0.25");
    // Six decimals are kept and trailing zeros dropped: 2.0000004 rounds to 2.000000 and is
    // written as 2, while 1e-6 is the smallest step that still shows, written without an exponent.
    EXPECT_EQ(fmt_units(1.0 / 3.0), "0.333333");
    EXPECT_EQ(fmt_units(2.0000004), "2");
    EXPECT_EQ(fmt_units(1e-6), "0.000001");
}

TEST(ScaleList, AddsAndRefusesLeavingTheListAsItWas) {
    Session s = session();
    // A call without any edit only reports the list and the current scale.
    const Json listed = run(s, "scalelistedit", "{}");
    EXPECT_EQ(listed.at("current"), "1:1");
    EXPECT_EQ(listed.at("scales").size(), (*s.doc())->anno_scales.size());

    // The blanks around the name are cut before it is stored, and the new scale goes to the end of
    // the list.
    const Json added = run(s, "scalelistedit", R"({"add":{"name":" Detail A ","ratio":"1:25"}})");
    EXPECT_EQ(added.at("scales").back(), Json::parse(R"({"name":"Detail A","paperUnits":1.0,"drawingUnits":25.0})"));
    // The ratio here is a number, not text, and the two unit members decide the scale: 1 and 100,
    // with nothing of the 3 left.
    run(s, "scalelistedit", R"({"add":{"name":"B","ratio":3,"paperUnits":1,"drawingUnits":100}})");
    EXPECT_EQ((*s.doc())->anno_scales.back(), (AnnoScale{"B", 1, 100}));

    // Taken after both additions, because cases below count on "Detail A" being in the list: once
    // as a name that differs only in case, once as a deletion that must not happen when the next
    // array element is bad.
    const auto before = *s.doc();
    const std::string prefix = "invalid parameters for `scalelistedit`: ";
    struct Case {
        std::string params;
        std::string error;
    } cases[] = {
        {R"({"add":{"name":"detail a","ratio":"1:2"}})", "a scale named `detail a` already exists"},
        {R"({"add":{"name":"C","ratio":"1:0"}})", "`1:0` is not a ratio such as 1:50"},
        {R"({"add":{"name":"C","paperUnits":1}})", "`drawingUnits` (number) is required"},
        {R"({"add":{"name":"C","paperUnits":1e-300,"drawingUnits":1e300}})", "paper and drawing units must be positive"},
        {R"({"add":{"name":"   ","ratio":"1:2"}})", "a scale name has 1 to 255 characters"},
        {R"({"add":{"name":")" + std::string(256, 'x') + R"(","ratio":"1:2"}})", "a scale name has 1 to 255 characters"},
        {R"({"add":{"name":"a\nb","ratio":"1:2"}})", "a scale name has no control characters"},
        {R"({"add":{"name":"a\u0001b","ratio":"1:2"}})", "a scale name has no control characters"},
        {R"({"add":{"name":"a\u0085b","ratio":"1:2"}})", "a scale name has no control characters"},
        {R"({"add":{"ratio":"1:2"}})", "`add.name` is required"},
        {R"({"reset":"metrics"})", "`reset` is true, \"metric\" or \"imperial\""},
        {R"({"reset":1})", "`reset` is true, \"metric\" or \"imperial\""},
        {R"({"delete":5})", "expected a scale name or an array of scale names"},
        {R"({"delete":["Detail A",5]})", "scale names must be strings"},
        {R"({"delete":"1:1"})", "`1:1` is the current annotation scale"},
        // The reset happened before the failing deletion, and is undone with it.
        {R"({"reset":"METRIC","delete":"none such"})", "`none such` is not in the scale list"},
    };
    // The cases share one session, so a refusal that left a trace would upset the ones after it.
    // In the case with 1e-300 and 1e300 both numbers are positive, yet their quotient is too small
    // for a double and comes to 0.
    for (const auto& c : cases) {
        EXPECT_EQ(fails(s, "scalelistedit", c.params), prefix + c.error) << c.params;
        EXPECT_EQ(*s.doc(), before) << c.params;
    }
    // Files keep 255 bytes of a name: 255 two-byte characters would read back cut, 127 of them
    // and one more byte are kept whole.
    std::string wide;
    // Each pass adds one character of two bytes, giving 255 characters in 510 bytes: within the
    // limit on characters, so only the limit on bytes can refuse it.
    for (int i = 0; i < 255; ++i) wide += "\xC3\xA9";
    EXPECT_EQ(fails(s, "scalelistedit", Json{{"add", {{"name", wide}, {"ratio", "1:3"}}}}.dump()),
              prefix + "a scale name takes at most 255 bytes in UTF-8");
    EXPECT_EQ(*s.doc(), before);
    // 254 bytes end on a character boundary, after 127 whole characters; the added x brings the
    // name to exactly 255 bytes, the longest one accepted.
    wide.resize(254);
    wide += "x";
    run(s, "scalelistedit", Json{{"add", {{"name", wide}, {"ratio", "1:3"}}}}.dump());
    EXPECT_EQ(list_names(s).back(), wide);
}

TEST(ScaleList, DeletesOnlyWhatNothingNeedsAndResetsKeepingUsedScales) {
    Session s = session();
    // Three scales, each held in a different way: Detail by a text in paper space, OnLine by a
    // line only, Current by being the current scale.
    run(s, "scalelistedit", R"({"add":{"name":"Detail","ratio":"1:3"}})");
    run(s, "scalelistedit", R"({"add":{"name":"OnLine","ratio":"1:7"}})");
    run(s, "scalelistedit", R"({"add":{"name":"Current","ratio":"1:9"}})");
    const AnnoScale detail{"Detail", 1, 3};
    add_scaled(s, text(), {detail}, "0", Space::paper("Layout1"));
    // Only the annotation kinds count: a line carrying a scale does not keep it.
    add_scaled(s, ent::Line{{0, 0, 0}, {1, 0, 0}}, {{"OnLine", 1, 7}});
    // The value is matched without regard to case; the answer to the reset below shows the listed
    // spelling, Current.
    run(s, "setvar", R"({"name":"CANNOSCALE","value":"current"})");

    // The refusal names the scale as the list spells it, not as it was typed.
    EXPECT_EQ(fails(s, "scalelistedit", R"({"delete":"detail"})"),
              "invalid parameters for `scalelistedit`: `Detail` is used by annotative objects");
    // Names to delete are trimmed and matched without regard to case, as added ones are.
    run(s, "scalelistedit", R"({"delete":[" online "]})");
    EXPECT_EQ(std::ranges::count(list_names(s), "OnLine"), 0);

    const Json reset = run(s, "scalelistedit", R"({"reset":"metric"})");
    auto want = brivok_doc::anno::metric_scales();
    // Scales that survive a reset follow the standard ones, the current scale first and then those
    // in use, although Detail was added to the list before Current.
    want.push_back({"Current", 1, 9});
    want.push_back(detail);
    EXPECT_EQ((*s.doc())->anno_scales, want);
    EXPECT_EQ(reset.at("current"), "Current");
}

// A scale that scale data kept from the file read names (an object annotative there, which the
// drawing keeps as read) is in use: deleted or reset away, the saved data named no scale.
TEST(ScaleList, KeepsTheScalesThatKeptScaleDataNames) {
    Session s = session();
    run(s, "scalelistedit", R"({"add":{"name":"Kept","ratio":"1:7"}})");
    // Nothing refers to this one, so the reset must drop it while Kept stays; without it the test
    // could not tell keeping used scales from keeping all of them.
    run(s, "scalelistedit", R"({"add":{"name":"Free","ratio":"1:9"}})");
    auto kept = std::make_shared<brivok_doc::Foreign>();
    // The kept data names the scale in capitals while the list has "Kept", so the lookup has to
    // ignore case to find it in use. No object in the drawing carries the scale; this reference
    // alone holds it.
    kept->refs.emplace(Handle(0x135), brivok_doc::Identity{"NOD/ACAD_SCALELIST", "SCALE KEPT"});
    (*s.doc_mut())->foreign = kept;

    EXPECT_EQ(fails(s, "scalelistedit", R"({"delete":"kept"})"),
              "invalid parameters for `scalelistedit`: `Kept` is used by annotative objects");
    run(s, "scalelistedit", R"({"reset":"metric"})");
    auto want = brivok_doc::anno::metric_scales();
    want.push_back({"Kept", 1, 7});
    EXPECT_EQ((*s.doc())->anno_scales, want);
}

TEST(ObjectScale, AddsAndRemovesScalesOfAnnotativeObjectsOnly) {
    Session s = session();
    run(s, "scalelistedit", R"({"add":{"name":"Half","ratio":"1:2"}})");
    const Handle t = add_scaled(s, text(), {kOne});
    // Without scales a text counts as not annotative, whatever its kind; the hatch below does
    // carry one and so counts.
    const Handle plain = add(s, text());
    const Handle l1 = add_line(s, {0, 0}, {1, 0});
    const Handle hatch_ok = add_scaled(s, ent::Hatch{}, {kOne});
    // The second argument is raw JSON, one or more members without braces, put after the handles.
    auto call = [&](std::vector<Handle> hs, const std::string& rest) {
        Json handles = Json::array();
        for (Handle h : hs) handles.push_back(h.hex());
        return run(s, "objectscale", "{\"handles\":" + handles.dump() + "," + rest + "}");
    };

    Json r = call({t}, R"("add":"1:50")");
    EXPECT_EQ(r.at("changed"), 1);
    EXPECT_EQ(r.at("annotative"), 1);
    EXPECT_EQ(r.at("message"), "1 of 1 object(s) changed");
    EXPECT_EQ(r.at("objects"), Json::parse("[{\"handle\":\"" + t.hex() + "\",\"scales\":[\"1:1\",\"1:50\"]}]"));
    // The trailing blank is cut, so this is a scale the object already has: the call succeeds and
    // changes nothing.
    EXPECT_EQ(call({t}, R"("add":"1:50 ")").at("message"), "0 of 1 object(s) changed");

    // Both old scales can go only because the added one counts when the deletions are judged: the
    // text goes from 1:1 and 1:50 to Half alone. The hatch never had 1:50, and that does not stop
    // its change.
    r = call({t, plain, l1, hatch_ok}, R"("add":"half","delete":["1:1","1:50"])");
    EXPECT_EQ(r.at("message"), "2 of 4 object(s) changed, 2 not annotative");
    EXPECT_EQ(scales_of(s, t), std::vector<std::string>{"Half"});
    EXPECT_EQ(scales_of(s, hatch_ok), std::vector<std::string>{"Half"});
    EXPECT_TRUE(scales_of(s, plain).empty());
    EXPECT_TRUE(scales_of(s, l1).empty());

    // Asking for an object's last scale to go is not an error. The scale stays and the message
    // counts it, so an annotative object does not lose that status through this command.
    EXPECT_EQ(call({t}, R"("delete":"HALF")").at("message"),
              "0 of 1 object(s) changed, 1 scale(s) kept as an object's only scale");

    const auto before = *s.doc();
    // The first name is in the list and the second is not. All names must be found before any
    // object changes, so the call is refused whole.
    Json bad_names = {{"handles", {t.hex()}}, {"add", {"1:1", "Nope"}}};
    EXPECT_EQ(fails(s, "objectscale", bad_names.dump()), "invalid parameters for `objectscale`: `Nope` is not in the scale list");
    EXPECT_EQ(*s.doc(), before);
    // Without handles the command falls back on the selection, which must be empty here for the
    // refusal. The error names objectscale, under which the short commands report.
    s.set_selection({});
    EXPECT_EQ(fails(s, "aiobjectscaleadd", "{}"), "invalid parameters for `objectscale`: nothing selected");

    // The two short commands take no scale name; they add or remove the current scale. Half is now
    // the only scale on the text, so removing it is held back as above.
    run(s, "setvar", R"({"name":"CANNOSCALE","value":"Half"})");
    r = run(s, "aiobjectscaleremove", "{\"handles\":[\"" + t.hex() + "\"]}");
    EXPECT_EQ(r.at("message"), "0 of 1 object(s) changed, 1 scale(s) kept as an object's only scale");
    r = run(s, "aiobjectscaleadd", "{\"handles\":[\"" + plain.hex() + "\"]}");
    EXPECT_EQ(r.at("message"), "0 of 1 object(s) changed, 1 not annotative");
}

// An annotative object on a locked layer keeps its scales and is not counted, least of all as an
// object that is not annotative.
TEST(ObjectScale, PassesOverObjectsOnLockedLayersWithoutCountingThem) {
    Session s = session();
    (*s.doc_mut())->ensure_layer("locked");
    (*s.doc_mut())->layer("locked")->locked = true;
    const Handle open = add_scaled(s, text(), {kOne});
    const Handle held = add_scaled(s, text(), {kOne}, "locked");
    Json params = {{"handles", {open.hex(), held.hex()}}, {"add", "1:50"}};
    Json r = run(s, "objectscale", params.dump());
    EXPECT_EQ(r.at("message"), "1 of 1 object(s) changed");
    EXPECT_EQ(scales_of(s, held), std::vector<std::string>{"1:1"});
    // Only the handles are replaced; the scale to add stays in the parameters.
    params["handles"] = {held.hex()};
    // With every object passed over the total is 0 as well, and the call still succeeds.
    EXPECT_EQ(run(s, "objectscale", params.dump()).at("message"), "0 of 0 object(s) changed");
    EXPECT_EQ(run(s, "annoreset", params.dump()).at("objects"), 0);
    // Nor does ANNOUPDATE strip the scales its style no longer asks for.
    EXPECT_EQ(run(s, "annoupdate", Json{{"handles", {held.hex()}}}.dump()).at("updated"), 0);
    EXPECT_EQ(scales_of(s, held), std::vector<std::string>{"1:1"});
}

TEST(CurrentScale, SetvarTakesOnlyListedScalesAndAutoScalesUsableModelObjects) {
    Session s = session();
    run(s, "scalelistedit", R"({"add":{"name":"Twenty","ratio":"1:20"}})");
    {
        auto d = s.doc_mut();
        for (const char* name : {"locked", "frozen", "off"}) (*d)->ensure_layer(name);
        (*d)->layer("locked")->locked = true;
        (*d)->layer("frozen")->frozen = true;
        (*d)->layer("off")->on = false;
    }
    const Handle usable = add_scaled(s, text(), {kOne});
    // Adding the object also puts the layer "gone" at the end of the table, where the next line
    // takes it off. The other layers must exist before this point, or the wrong one would be
    // removed.
    const Handle unlisted_layer = add_scaled(s, text(), {kOne}, "gone");
    (*s.doc_mut())->layers.pop_back();  // the layer "gone" leaves the table
    const Handle locked = add_scaled(s, text(), {kOne}, "locked");
    const Handle frozen = add_scaled(s, text(), {kOne}, "frozen");
    const Handle off = add_scaled(s, text(), {kOne}, "off");
    const Handle plain = add(s, text());
    // Carries the same scale on an ordinary layer, so only its space can keep it from being
    // scaled.
    const Handle paper = add_scaled(s, text(), {kOne}, "0", Space::paper("Layout1"));

    const auto before = *s.doc();
    EXPECT_EQ(fails(s, "setvar", R"({"name":"CANNOSCALE","value":"1:3000"})"),
              "invalid parameters for `setvar`: `1:3000` is not in the scale list");
    EXPECT_EQ(*s.doc(), before);

    run(s, "setvar", R"({"name":"CANNOSCALE","value":" twenty "})");
    // The variable gives back the listed spelling, not the typed one with its blanks and small
    // letters.
    EXPECT_EQ(run(s, "getvar", R"({"name":"CANNOSCALE"})").dump().find("Twenty") != std::string::npos, true);
    EXPECT_EQ(scales_of(s, usable), std::vector<std::string>{"1:1"});  // ANNOAUTOSCALE is off

    s.settings().annoautoscale = true;
    // Twenty is already current, so the scale first goes back to 1:1 to make the next call a real
    // change. The annotative objects all have 1:1, so this step adds nothing to them.
    run(s, "setvar", R"({"name":"CANNOSCALE","value":"1:1"})");
    run(s, "setvar", R"({"name":"CANNOSCALE","value":"TWENTY"})");
    const std::vector<std::string> both{"1:1", "Twenty"};
    const std::vector<std::string> one{"1:1"};
    EXPECT_EQ(scales_of(s, usable), both);
    EXPECT_EQ(scales_of(s, unlisted_layer), both);
    // Each of these fails one condition: a locked, frozen or switched-off layer, or paper space.
    for (Handle h : {locked, frozen, off, paper}) EXPECT_EQ(scales_of(s, h), one);
    EXPECT_TRUE(scales_of(s, plain).empty());
}

TEST(CurrentScale, ResetUpdateAndVisibility) {
    Session s = session();
    const Handle t = add_scaled(s, text(), {kOne});
    const Handle l = add_line(s, {0, 0}, {1, 0});
    // The line goes along in each call to show that objects which are not annotative are passed
    // over without an error or a count.
    const Json two = {{"handles", {t.hex(), l.hex()}}};
    EXPECT_EQ(run(s, "annoreset", two.dump()), Json::parse(R"({"message":"1 annotative object(s) synchronized","objects":1})"));

    // The text's style is not annotative: it loses its scales; then its style becomes annotative.
    EXPECT_EQ(run(s, "annoupdate", two.dump()).at("updated"), 1);
    EXPECT_TRUE(scales_of(s, t).empty());
    // The scales are gone and the style still asks for none, so a second run finds nothing to do.
    EXPECT_EQ(run(s, "annoupdate", two.dump()).at("updated"), 0);
    (*s.doc_mut())->text_styles.front().annotative = true;
    EXPECT_EQ(run(s, "annoupdate", two.dump()).at("message"), "1 object(s) updated");
    // The text had no scales left to restore, so it receives the current one, 1:1.
    EXPECT_EQ(scales_of(s, t), std::vector<std::string>{"1:1"});

    (*s.doc_mut())->header.vars.erase("ANNOALLVISIBLE");
    // The variable was erased above, and an unset one counts as 1: the first toggle therefore
    // gives 0.
    EXPECT_EQ(run(s, "annovisible.toggle", "{}"), Json::parse(R"({"annoallvisible":0})"));
    EXPECT_FALSE((*s.doc())->anno_all_visible());
    EXPECT_EQ(run(s, "annovisible.toggle", "{}"), Json::parse(R"({"annoallvisible":1})"));
    // Asking for the value it already has changes nothing and records no undo step.
    const std::size_t depth = undo_depth(s);
    EXPECT_EQ(run(s, "annovisible.all", "{}"), Json::parse(R"({"annoallvisible":1})"));
    EXPECT_EQ(undo_depth(s), depth);
    run(s, "annovisible.current", "{}");
    // The value goes from 1 to 0 here, a real change, and so records exactly one step.
    EXPECT_EQ(undo_depth(s), depth + 1);
}

TEST(AnnoScaleTyped, ScaleListMenuAndObjectScaleMachine) {
    Session s = session();
    type(s, {"scalelistedit"});
    EXPECT_EQ(s.prompt_text(), "Enter option [?/Add/Delete/Reset/Exit] <Exit>");
    // The name is checked as soon as it is given, before a ratio is asked for; the next word is
    // then read as an option again.
    type(s, {"a", "1:1"});
    EXPECT_EQ(s.output().back(), "A scale named \"1:1\" already exists.");
    type(s, {"bogus"});
    EXPECT_EQ(s.output().back(), "Invalid option keyword.");
    type(s, {"add", "Detail B"});
    EXPECT_EQ(s.prompt_text(), "Enter scale ratio (paper units:drawing units) <1:1>");
    type(s, {"x"});
    EXPECT_EQ(s.output().back(), "Enter a ratio such as 1:50.");
    // A bad ratio repeats the prompt rather than ending the command, and an empty answer takes the
    // 1:1 it offers. Detail B thus has the same units as the scale 1:1, which is allowed since
    // only names must differ.
    type(s, {""});
    // The refusal is the one the JSON call gives, prefix included, and the menu stays open after
    // it.
    type(s, {"d", "1:1"});
    EXPECT_EQ(s.output().back(), "invalid parameters for `scalelistedit`: `1:1` is the current annotation scale");
    // The reset is declined, so the listing must still end with the scale added above.
    type(s, {"r", "n", "?"});
    EXPECT_EQ(s.output().back(), "  Detail B  (1 paper = 1 drawing)");
    type(s, {""});
    EXPECT_EQ(s.prompt_text(), "Command:");
    EXPECT_EQ((*s.doc())->anno_scales.back(), (AnnoScale{"Detail B", 1, 1}));

    const Handle t = add_scaled(s, text(), {kOne});
    s.set_selection({t});
    type(s, {"objectscale"});
    EXPECT_EQ(s.prompt_text(), "Enter an option [Add/Delete/?]");
    // The default offered is the current scale.
    type(s, {"a"});
    EXPECT_EQ(s.prompt_text(), "Enter named scale to add [?] <1:1>");
    type(s, {"detail b"});
    EXPECT_EQ(s.output().back(), "1 of 1 object(s) changed");
    type(s, {"?"});
    EXPECT_EQ(s.output().back(), "Scales of the selected objects: 1:1, Detail B");
    type(s, {""});
    EXPECT_EQ(scales_of(s, t), (std::vector<std::string>{"1:1", "Detail B"}));

    // With only a line selected the command ends at once, without asking for an option.
    s.set_selection({add_line(s, {0, 0}, {1, 1})});
    type(s, {"objectscale"});
    EXPECT_EQ(s.output().back(), "No annotative objects selected.");
    EXPECT_EQ(s.prompt_text(), "Command:");
}

// Typed at the command line a space ends an entry, yet scale names and ratios hold spaces and
// quotes: those prompts take the rest of the line.
TEST(AnnoScaleTyped, NamesAndRatiosWithSpacesAreOneAnswer) {
    Session s = session();
    // In "a Detail A" the first blank ends the option and the rest is one name. The ratio after it
    // takes its whole line too, blanks and quotes included.
    for (const char* line : {"-scalelistedit", "a Detail A", "1/4\" = 1'-0\"", "d 1/8\" = 1'-0\"", "e"}) {
        // A refused line would leave the later ones answering the wrong prompts, so the test stops
        // there.
        ASSERT_TRUE(s.type_line(line)) << line;
    }
    const auto names = list_names(s);
    EXPECT_EQ((*s.doc())->anno_scales.back(), (AnnoScale{"Detail A", 0.25, 12}));
    EXPECT_EQ(std::count(names.begin(), names.end(), "1/8\" = 1'-0\""), 0);
    // The listed scale whose name is the ratio typed above stays in the list once: the text served
    // only as a ratio and did not become a name.
    EXPECT_EQ(std::count(names.begin(), names.end(), "1/4\" = 1'-0\""), 1);

    const Handle t = add_scaled(s, text(), {kOne});
    s.set_selection({t});
    // 1:1 is deleted last, when the object has two other scales and can spare it; the empty line
    // ends the command.
    for (const char* line : {"objectscale", "a 1/4\" = 1'-0\"", "a Detail A", "d 1:1", ""}) {
        ASSERT_TRUE(s.type_line(line)) << line;
    }
    EXPECT_EQ(scales_of(s, t), (std::vector<std::string>{"1/4\" = 1'-0\"", "Detail A"}));
}
