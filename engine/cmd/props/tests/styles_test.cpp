// Text and dimension styles: creating, changing, listing, renaming with every reference that
// follows, deleting only what nothing uses, and per-dimension overrides.
#include "doc/dim_style.hpp"
#include "doc/foreign.hpp"
#include "doc/gdt.hpp"
#include "doc/table_style.hpp"
#include "engine/cmd/props/styles.hpp"
#include "engine/cmd/props/tests/support.hpp"

using namespace brivok_engine;
using namespace brivok_engine::test::props;
using Type = ent::EntityKind::Type;

namespace {

// The style name is stored exactly as passed, so tests can plant references in another letter
// case.
ent::EntityKind text_in(std::string style) {
    ent::Text t;
    t.height = 1;
    t.value = "x";
    t.style = std::move(style);
    return ent::EntityKind(std::move(t));
}

// Serves both as an attribute of an insert and, wrapped in an EntityKind, as an entity of its own
// inside a block.
ent::Attrib attrib_in(std::string style) {
    ent::Attrib a;
    a.tag.push_back('T');
    a.text.height = 1;
    a.text.style = std::move(style);
    return a;
}

// The block name is filled in so that tests can see a redraw: a command that changes how the
// dimension looks clears `block`, and the tests then find has_value() false.
ent::EntityKind dimension_in(std::string style) {
    ent::Dimension d;
    d.kind = ent::DimKind::linear(0);
    d.p13 = {0, 0, 0};
    d.p14 = {10, 0, 0};
    d.defpt = {10, 5, 0};
    d.textMid = {5, 5, 0};
    d.style = std::move(style);
    d.block = "*D9";
    return ent::EntityKind(std::move(d));
}

}  // namespace

// An oblique angle typed in degrees is stored in radians and reads back as it was typed, not a
// last digit off from the round trip.
TEST(TextStyles, ObliqueReadsBackAsTyped) {
    Session s = session();
    // The comparison is exact, with no tolerance, so plain conversion to radians and back could
    // fail it. Each pass changes the same style, which therefore stays at index 1, behind
    // Standard.
    for (double typed : {15.0, -84.8, 0.1, 72.4, 0.000000001}) {
        const Json r = *run(s, "style", Json{{"name", "Slant"}, {"oblique", typed}}.dump());
        EXPECT_EQ(r.at("styles").at(1).at("oblique"), typed);
    }
}

TEST(TextStyles, CreateChangeAndList) {
    Session s = session();
    // The name is trimmed before it is stored, and leaving out `current` makes the new style the
    // current one.
    const Json made = *run(s, "style", R"({"name":"  Notes ","oblique":30,"height":2.5})");
    EXPECT_EQ(made.at("current"), "Notes");
    const Json& notes = made.at("styles").at(1);
    EXPECT_EQ(notes.at("name"), "Notes");
    EXPECT_EQ(notes.at("oblique"), 30.0);
    EXPECT_EQ(notes.at("trueType"), false);
    EXPECT_EQ(notes.at("current"), true);

    // Same style in another case: the stored name stays, TEXTSTYLE takes the name as given; a
    // blank font is passed over.
    const Json changed = *run(s, "style", R"({"name":"NOTES","font":"   ","bigFont":"b.shx"})");
    EXPECT_EQ(changed.at("current"), "NOTES");
    // Two styles, Standard and Notes, show that the name was matched without regard to case and no
    // second style was made. The height of 2.5 below comes from the first call, since fields that
    // are not given keep their values.
    ASSERT_EQ(drawing(s).text_styles.size(), 2u);
    const auto& st = drawing(s).text_styles[1];
    EXPECT_EQ(st.name, "Notes");
    EXPECT_EQ(st.height, 2.5);
    EXPECT_EQ(st.widthFactor, 1.0);
    EXPECT_EQ(st.font, "Brivok Stroke");
    EXPECT_EQ(st.bigFont, "b.shx");
    // With `current` false, TEXTSTYLE stays at NOTES. The angle -85 is the lowest one allowed, so
    // this also tests that end of the range.
    ASSERT_TRUE(run(s, "style", R"({"name":"Other","current":false,"oblique":-85})"));
    EXPECT_EQ(drawing(s).header.str("TEXTSTYLE", ""), "NOTES");
    EXPECT_NEAR(drawing(s).text_styles[2].oblique, -85 * 0.017453292519943295, 1e-15);

    // Each case breaks one rule on an otherwise good request. The limits are tested close by: a
    // widthFactor of 101 against a maximum of 100, and an oblique of 90 against 85.
    const struct {
        const char* params;
        const char* refusal;
    } refused[] = {
        {R"({})", "invalid parameters for `style`: `name` is required"},
        {R"({"name":"   "})", "invalid parameters for `style`: bad style name"},
        {R"({"name":"a|b"})", "invalid parameters for `style`: bad style name"},
        {R"({"name":"Notes","current":"no"})", "invalid parameters for `style`: `current` (true/false) is required"},
        {R"({"name":"Notes","height":-1})", "invalid parameters for `style`: `height` must be zero or positive"},
        {R"({"name":"Notes","widthFactor":0})", "invalid parameters for `style`: `widthFactor` must be above 0 and at most 100"},
        {R"({"name":"Notes","widthFactor":101})", "invalid parameters for `style`: `widthFactor` must be above 0 and at most 100"},
        {R"({"name":"Notes","oblique":90})", "invalid parameters for `style`: `oblique` must be from -85 to 85 (degrees)"},
        {R"({"name":"Notes","bigFont":1})", "invalid parameters for `style`: `bigFont` (text) is required"},
    };
    for (const auto& c : refused) EXPECT_EQ(answer(s, "style", c.params), c.refusal) << c.params;
    // The length limit is tested from both sides: a name of 256 characters is refused and one of
    // 255 is accepted.
    EXPECT_EQ(answer(s, "style", R"({"name":")" + std::string(256, 'n') + "\"}"),
              "invalid parameters for `style`: bad style name");
    EXPECT_TRUE(run(s, "style", R"({"name":")" + std::string(255, 'n') + "\"}"));

    // Unlike `style`, which put the name into TEXTSTYLE as typed, `style.current` writes the
    // stored spelling: asked for "notes", it stores "Notes".
    EXPECT_EQ(answer(s, "style.current", R"({"name":"notes"})"), "null");
    EXPECT_EQ(drawing(s).header.str("TEXTSTYLE", ""), "Notes");
    EXPECT_EQ(answer(s, "style.current", R"({"name":"nope"})"), "invalid parameters for `style.current`: no text style `nope`");
    // Without the variable the listing falls back to Standard, although Notes was current just
    // before.
    writable(s).header.vars.erase("TEXTSTYLE");
    EXPECT_EQ(run(s, "style.list", "{}")->at("current"), "Standard");
}

// A file keeps with a style the family and flags of its face as another application's data: a
// new face drops them (they would bring the old face back in other programs), other changes and
// other applications' data keep them, and the drawing before the change keeps its own.
TEST(TextStyles, NewFaceDropsTheFileFamilyOfTheOld) {
    Session s = session();
    ASSERT_TRUE(run(s, "style", R"({"name":"Notes","font":"Arial.ttf","current":false})"));
    using Tag = brivok_doc::entity::RawTag;
    // A 1001 tag opens one application's group, which runs up to the next 1001. The style's data
    // thus holds two groups, three tags for ACAD and two for OTHERAPP, and only the first may be
    // dropped.
    const std::vector<Tag> family{{1001, "ACAD"}, {1000, "Arial"}, {1071, "34"}};
    const std::vector<Tag> other{{1001, "OTHERAPP"}, {1000, "kept"}};
    auto foreign = std::make_shared<brivok_doc::Foreign>();
    // The key holds the style name in upper case, while the style itself is stored as Notes.
    auto& xdata = foreign->by_name[{"STYLE", "NOTES"}].xdata;
    xdata = family;
    xdata.insert(xdata.end(), other.begin(), other.end());
    writable(s).foreign = foreign;
    // Reads the drawing that is current at the time of the call and returns a copy, so each check
    // sees the result of the latest command.
    const auto kept = [&] { return drawing(s).foreign->by_name.at({"STYLE", "NOTES"}).xdata; };

    // Once trimmed, the font equals the stored one, so this is no new face and all 3 + 2 = 5 tags
    // stay, even though the width factor changes.
    ASSERT_TRUE(run(s, "style", R"({"name":"notes","widthFactor":0.8,"font":" Arial.ttf "})"));
    EXPECT_EQ(kept().size(), family.size() + other.size());
    ASSERT_TRUE(run(s, "style", R"({"name":"NOTES","font":"DejaVu Sans"})"));
    EXPECT_EQ(kept(), other);
    // The test still holds the object that the earlier drawing uses. The command has to edit a
    // copy of it, or undo would bring back a style whose family tags are gone.
    EXPECT_EQ(foreign->by_name.at({"STYLE", "NOTES"}).xdata.size(), family.size() + other.size());
    // Undo brings back the very same shared object, not just one with equal content.
    ASSERT_TRUE(run(s, "u", "{}"));
    EXPECT_EQ(drawing(s).foreign, foreign);
}

TEST(TextStyles, RenameFollowsEveryReference) {
    Session s = session();
    ASSERT_TRUE(run(s, "style", R"({"name":"Notes"})"));
    ASSERT_TRUE(run(s, "style", R"({"name":"Titles","current":false})"));
    // References to Notes are planted in several letter cases, because the rename has to match
    // names without regard to case. The uses of Titles are there as controls and must come through
    // unchanged.
    brivok_doc::Drawing& d = writable(s);
    d.dim_styles[0].textStyle = "notes";
    d.mleader_styles[0].textStyle = "NOTES";
    brivok_doc::tables::TableStyle ts;
    ts.name = "Grid";
    brivok_doc::tables::cellstyle::CellStyle cell;
    cell.name = "Data";
    cell.textStyle = "Notes";
    ts.cellStyles.push_back(cell);
    d.table_styles.push_back(ts);
    brivok_doc::tables::DashElement dash;
    dash.text = "GAS";
    dash.style = "notes";
    d.linetypes.push_back({"GASLINE", "Gas", {dash}});
    const Handle text = add(s, text_in("notes"));
    const Handle other = add(s, text_in("Titles"));
    // The same insert goes into the model and into a block, so the rename must look inside block
    // definitions as well. Its two attributes show that each one is judged by its own style.
    ent::Insert ins;
    ins.block = "B";
    ins.attribs = {attrib_in("Notes"), attrib_in("Titles")};
    const Handle ref_in_model = add(s, ent::EntityKind(ins));
    const Handle ref_in_block = in_block(s, "Holder", ent::EntityKind(ins));
    ent::MLeader ml;
    ml.text = ent::MText{};
    ml.text->style = "Notes";
    const Handle leader = add(s, ent::EntityKind(std::move(ml)));
    // This leader carries an insert instead of text, so its style names sit one level deeper, in
    // the attributes of that insert.
    ent::MLeader tag;
    tag.block = ins;
    const Handle tag_in_block = in_block(s, "Holder", ent::EntityKind(std::move(tag)));
    // The override names the text style under the variable name DIMTXSTY; another test uses the
    // field name textStyle for the same thing.
    ent::EntityKind overridden = dimension_in("Standard");
    overridden.get_if<Type::Dimension>()->overrides = brivok_doc::json::Object(Json{{"DIMTXSTY", "notes"}, {"textHeight", 1}});
    const Handle dim = add(s, overridden);

    // The refusals come before the real rename, while Notes still exists. TITLES clashes with
    // Titles because names are compared without regard to case, and the message repeats the name
    // as it was typed.
    EXPECT_EQ(answer(s, "style.rename", R"({"from":"notes","to":"TITLES"})"),
              "invalid parameters for `style.rename`: a text style `TITLES` already exists");
    EXPECT_EQ(answer(s, "style.rename", R"({"from":"standard","to":"x"})"),
              "invalid parameters for `style.rename`: the Standard style cannot be renamed");
    EXPECT_EQ(answer(s, "style.rename", R"({"from":"nope","to":"x"})"), "invalid parameters for `style.rename`: no such style");
    EXPECT_EQ(answer(s, "style.rename", R"({"from":"notes","to":"  "})"), "invalid parameters for `style.rename`: `to` is required");
    EXPECT_EQ(answer(s, "style.rename", R"({"from":"notes","to":"a:b"})"),
              "invalid parameters for `style.rename`: bad style name");

    ASSERT_TRUE(run(s, "style.rename", R"({"from":"notes","to":" Labels "})"));
    // Taken after the rename so that it refers to the drawing the command produced.
    const auto& r = drawing(s);
    EXPECT_EQ(r.text_styles[1].name, "Labels");
    // The header follows because Notes was made current when it was created; Titles was made with
    // `current` false.
    EXPECT_EQ(r.header.str("TEXTSTYLE", ""), "Labels");
    EXPECT_EQ(r.dim_styles[0].textStyle, "Labels");
    EXPECT_EQ(r.mleader_styles[0].textStyle, "Labels");
    EXPECT_EQ(r.table_styles.back().cellStyles[0].textStyle, "Labels");
    EXPECT_EQ(*r.linetypes.back().elements[0].style, "Labels");
    EXPECT_EQ(kind_of<Type::Text>(s, text).style, "Labels");
    EXPECT_EQ(kind_of<Type::Text>(s, other).style, "Titles");
    for (const auto& i : {kind_of<Type::Insert>(s, ref_in_model),
                          *block_entity(s, "Holder", ref_in_block).kind.get_if<Type::Insert>()}) {
        EXPECT_EQ(i.attribs[0].text.style, "Labels");
        EXPECT_EQ(i.attribs[1].text.style, "Titles");
    }
    EXPECT_EQ(kind_of<Type::MLeader>(s, leader).text->style, "Labels");
    const ent::Entity tag_entity = block_entity(s, "Holder", tag_in_block);
    const auto& tag_attribs = tag_entity.kind.get_if<Type::MLeader>()->block->attribs;
    EXPECT_EQ(tag_attribs[0].text.style, "Labels");
    EXPECT_EQ(tag_attribs[1].text.style, "Titles");
    // Standard here names a dimension style, which a text style rename must leave alone. In the
    // overrides only the value changes: the key keeps its spelling and the text height stays.
    EXPECT_EQ(kind_of<Type::Dimension>(s, dim).style, "Standard");
    EXPECT_EQ(kind_of<Type::Dimension>(s, dim).overrides.value().dump(), R"({"DIMTXSTY":"Labels","textHeight":1})");
    // A case-only rename is allowed.
    EXPECT_TRUE(run(s, "style.rename", R"({"from":"labels","to":"LABELS"})"));
}

TEST(TextStyles, DeleteOnlyWhatNothingUses) {
    Session s = session();
    // None of these becomes current, so the refusals below come from a use and not from the check
    // on the current style.
    for (const char* n : {"Notes", "Cells", "Dashes", "Free", "Dims", "Kept"}) {
        ASSERT_TRUE(run(s, "style", fmt::format(R"({{"name":"{}","current":false}})", n)));
    }
    // Only an attribute definition in a block that nothing inserts uses Notes; only a
    // dimension's override uses Free.
    in_block(s, "Unused", ent::EntityKind(attrib_in("Notes")));
    ent::EntityKind overridden = dimension_in("Standard");
    // The field name textStyle counts as a use just as DIMTXSTY does, and the upper-case value
    // still matches Free.
    overridden.get_if<Type::Dimension>()->overrides = brivok_doc::json::Object(Json{{"textStyle", "FREE"}});
    const Handle dim = add(s, overridden);
    brivok_doc::Drawing& d = writable(s);
    brivok_doc::tables::TableStyle ts;
    ts.name = "Grid";
    brivok_doc::tables::cellstyle::CellStyle cell;
    cell.textStyle = "cells";
    ts.cellStyles.push_back(cell);
    d.table_styles.push_back(ts);
    brivok_doc::tables::DashElement dash;
    dash.text = "X";
    dash.style = "DASHES";
    d.linetypes.push_back({"XLINE", "", {dash}});
    // Only the header's DIMTXSTY, the style new dimensions take, names Dims.
    d.header.set_str("DIMTXSTY", "dims");
    // Only a leader's overrides kept from the file name Kept, by handle.
    const Handle leader = add(s, ent::Leader{{{0, 0, 0}, {1, 1, 0}}, true, false, "Standard"});
    auto kept = std::make_shared<brivok_doc::Foreign>();
    // The use is found in steps: the leader's handle leads to these tags, the 1005 tag holds the
    // handle 77C, and `refs` resolves 77C to the style KEPT. The leader's own fields never mention
    // the text style.
    kept->by_handle[leader].xdata = {{1001, "ACAD"}, {1000, "DSTYLE"}, {1070, "340"}, {1005, "77C"}};
    kept->refs[Handle(0x77C)] = {"STYLE", "KEPT"};
    writable(s).foreign = std::move(kept);

    // The name is looked up without regard to case but is not trimmed, so " Free" finds nothing
    // although Free exists. Messages repeat the name as given.
    const struct {
        const char* name;
        const char* refusal;
    } cases[] = {
        {"Notes", "invalid parameters for `style.delete`: text style `Notes` is in use"},
        {"Cells", "invalid parameters for `style.delete`: text style `Cells` is in use"},
        {"Dashes", "invalid parameters for `style.delete`: text style `Dashes` is in use"},
        {"Dims", "invalid parameters for `style.delete`: text style `Dims` is in use"},
        {"Kept", "invalid parameters for `style.delete`: text style `Kept` is in use"},
        {"standard", "invalid parameters for `style.delete`: the Standard style cannot be deleted"},
        {" Free", "invalid parameters for `style.delete`: no text style ` Free`"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(answer(s, "style.delete", fmt::format(R"({{"name":"{}"}})", c.name)), c.refusal) << c.name;
    }
    EXPECT_EQ(answer(s, "style.delete", R"({"name":"free"})"),
              "invalid parameters for `style.delete`: text style `free` is in use");
    // Clearing the overrides removes the only use of Free, so the next refusal can only be due to
    // its being current.
    ASSERT_TRUE(run(s, "dimstyle.override", on(dim, R"("clear":true)")));
    ASSERT_TRUE(run(s, "style.current", R"({"name":"free"})"));
    EXPECT_EQ(answer(s, "style.delete", R"({"name":"FREE"})"),
              "invalid parameters for `style.delete`: the current text style cannot be deleted");
    ASSERT_TRUE(run(s, "style.current", R"({"name":"Standard"})"));
    // Standard and the six styles made above are seven; deleting Free leaves six.
    EXPECT_EQ(run(s, "style.delete", R"({"name":"free"})")->at("styles").size(), 6u);
}

TEST(DimStyles, CreateFromCurrentAndRefreshHeader) {
    Session s = session();
    // A starting value other than 0.5 makes the later check meaningful: the header can only read
    // 0.5 if making Base current refreshed it.
    writable(s).header.set_f64("DIMASZ", 0.18);
    ASSERT_TRUE(run(s, "dimstyle", R"({"name":"Base","DIMASZ":0.5})"));
    // A new style copies the current one; the header follows the current style only.
    const Json made = *run(s, "dimstyle", R"({"name":" D1 ","dimtxt":0.3,"colour":1,"Name":"x","current":false})");
    // Variable names match in any letter case, so "dimtxt" is taken, but the option `name` must be
    // in lower case, so "Name" lands among the ignored keys. Those are listed in byte order, which
    // puts the capital N before the small c.
    EXPECT_EQ(made.dump(), R"({"current":"Base","ignored":["Name","colour"],"styles":["Standard","Base","D1"]})");
    // The request gave no arrow size, so 0.5 can only have been copied from Base, the current
    // style.
    EXPECT_EQ(drawing(s).dim_style("d1")->arrowSize, 0.5);
    EXPECT_EQ(drawing(s).dim_style("d1")->textHeight, 0.3);
    EXPECT_EQ(drawing(s).header.get("DIMASZ")->as_f64(), 0.5);
    // D1 is not current yet, so its 0.7 must not reach the header until `dimstyle.current` selects
    // it.
    ASSERT_TRUE(run(s, "dimstyle", R"({"name":"d1","arrowSize":0.7,"current":false})"));
    EXPECT_EQ(drawing(s).header.get("DIMASZ")->as_f64(), 0.5);
    EXPECT_EQ(run(s, "dimstyle.current", R"({"name":"D1"})")->at("current"), "D1");
    EXPECT_EQ(drawing(s).header.get("DIMASZ")->as_f64(), 0.7);

    const Json listed = *run(s, "dimstyle.list", R"({"name":"d1"})");
    EXPECT_EQ(listed.at("style").at("name"), "D1");
    EXPECT_EQ(listed.at("variables").size(), 67u);
    EXPECT_EQ(listed.at("variables").at("DIMASZ"), 0.7);
    EXPECT_EQ(answer(s, "dimstyle.list", R"({"name":5})"), "invalid parameters for `dimstyle.list`: `name` (text) is required");
    EXPECT_EQ(answer(s, "dimstyle.list", R"({"name":"nope"})"),
              "invalid parameters for `dimstyle.list`: no dimension style `nope`");
    // Refusals of `dimstyle.dimension` are worded as those of `dimstyle`.
    EXPECT_EQ(answer(s, "dimstyle.dimension", R"({"name":" "})"), "invalid parameters for `dimstyle`: bad style name");
    EXPECT_EQ(answer(s, "dimstyle.dimension", R"({"name":"D2","current":"no"})"),
              "invalid parameters for `dimstyle`: `current` (true/false) is required");
    // The name D2 was good, yet the bad `current` stops the command before any style is made.
    EXPECT_EQ(drawing(s).dim_style("D2"), nullptr);
}

// Changing a style changes the dimensions drawn with it, wherever they are: each loses the block
// it was drawn with. Those of another style, and all of them when nothing changed, keep theirs.
TEST(DimStyles, ChangingAStyleRedrawsItsDimensions) {
    Session s = session();
    ASSERT_TRUE(run(s, "dimstyle", R"({"name":"D1","current":false})"));
    // The style is named in lower case here and in upper case in the nested dimension; both have
    // to be recognised as users of D1.
    const Handle own = add(s, dimension_in("d1"));
    const Handle other = add(s, dimension_in("Standard"));
    const Handle nested = in_block(s, "Detail", dimension_in("D1"));
    // Gives one flag each for the D1 dimension, the Standard one and the nested one, where true
    // means that it still has its block. The entities are read anew on each call, so the flags
    // follow the latest command.
    auto blocks = [&] {
        return std::vector<bool>{kind_of<Type::Dimension>(s, own).block.has_value(),
                                 kind_of<Type::Dimension>(s, other).block.has_value(),
                                 block_entity(s, "Detail", nested).kind.get_if<Type::Dimension>()->block.has_value()};
    };
    // D1 already has this arrow size, so the command changes nothing and no dimension may lose its
    // block.
    ASSERT_TRUE(run(s, "dimstyle", R"({"name":"D1","current":false,"DIMASZ":0.18})"));
    EXPECT_EQ(blocks(), (std::vector<bool>{true, true, true}));
    // 0.5 is a real change: both D1 dimensions lose their blocks, while the Standard one between
    // them keeps its own.
    ASSERT_TRUE(run(s, "dimstyle", R"({"name":"D1","current":false,"DIMASZ":0.5})"));
    EXPECT_EQ(blocks(), (std::vector<bool>{false, true, false}));
}

// So does changing the text style a dimension's text is drawn with: its style's, or the one its
// overrides name.
TEST(DimStyles, ChangingATextStyleRedrawsTheDimensionsOfIt) {
    Session s = session();
    ASSERT_TRUE(run(s, "style", R"({"name":"Notes","current":false})"));
    ASSERT_TRUE(run(s, "dimstyle", R"({"name":"D1","current":false,"DIMTXSTY":"Notes"})"));
    const Handle by_style = add(s, dimension_in("D1"));
    const Handle other = add(s, dimension_in("Standard"));
    ent::EntityKind overridden = dimension_in("Standard");
    // This dimension belongs to Standard and reaches Notes only through its override, so a search
    // by dimension style alone would miss it.
    overridden.get_if<Type::Dimension>()->overrides.edit()["textStyle"] = "notes";
    const Handle by_override = add(s, std::move(overridden));
    auto blocks = [&] {
        return std::vector<bool>{kind_of<Type::Dimension>(s, by_style).block.has_value(),
                                 kind_of<Type::Dimension>(s, other).block.has_value(),
                                 kind_of<Type::Dimension>(s, by_override).block.has_value()};
    };
    // Naming the style without any new value changes nothing, so all three blocks stay.
    ASSERT_TRUE(run(s, "style", R"({"name":"Notes","current":false})"));
    EXPECT_EQ(blocks(), (std::vector<bool>{true, true, true}));
    // The new height reaches the first dimension through D1 and the third through its override.
    // The second, which draws with another text style, is left alone.
    ASSERT_TRUE(run(s, "style", R"({"name":"notes","current":false,"height":2})"));
    EXPECT_EQ(blocks(), (std::vector<bool>{false, true, false}));
}

TEST(DimStyles, RenameAndDeleteFollowTheirUsers) {
    Session s = session();
    ASSERT_TRUE(run(s, "dimstyle", R"({"name":"D1"})"));
    ASSERT_TRUE(run(s, "dimstyle", R"({"name":"Spare","current":false})"));
    // D1 gets three users of different types in different places: a dimension in the model, a
    // tolerance inside a block and a leader in paper space. The rename has to reach all of them.
    const Handle dim = add(s, dimension_in("d1"));
    brivok_doc::gdt::Tolerance tol;
    tol.style = "D1";
    const Handle frame = in_block(s, "Detail", ent::EntityKind(tol));
    ent::Leader leader;
    leader.style = "d1";
    const Handle in_paper =
        *writable(s).add_as_is(brivok_doc::Space::paper("Layout1"), ent::Common{}, ent::EntityKind(leader));

    // D1 is both current and in use at this point, and the refusal names the first reason.
    // Standard is then made current so that the second can show.
    EXPECT_EQ(answer(s, "dimstyle.delete", R"({"name":"d1"})"),
              "invalid parameters for `dimstyle.delete`: the current dimension style cannot be deleted");
    ASSERT_TRUE(run(s, "dimstyle.current", R"({"name":"standard"})"));
    EXPECT_EQ(answer(s, "dimstyle.delete", R"({"name":"d1"})"),
              "invalid parameters for `dimstyle.delete`: dimension style `d1` is in use");
    EXPECT_EQ(answer(s, "dimstyle.rename", R"({"from":"d1","to":"spare"})"),
              "invalid parameters for `dimstyle.rename`: a dimension style `spare` already exists");
    EXPECT_EQ(answer(s, "dimstyle.rename", R"({"from":"Standard","to":"x"})"),
              "invalid parameters for `dimstyle.rename`: the Standard style cannot be renamed");
    EXPECT_EQ(answer(s, "dimstyle.rename", R"({"from":"x","to":"y"})"),
              "invalid parameters for `dimstyle.rename`: no such dimension style");

    // The general `rename` command, given the table name, has to update users just as a rename by
    // style command would.
    ASSERT_TRUE(run(s, "rename", R"({"table":"dimstyle","from":"d1","to":"D2"})"));
    EXPECT_EQ(kind_of<Type::Dimension>(s, dim).style, "D2");
    EXPECT_EQ(block_entity(s, "Detail", frame).kind.get_if<Type::Tolerance>()->style, "D2");
    EXPECT_EQ(drawing(s).entity(in_paper)->kind.get_if<Type::Leader>()->style, "D2");
    // Nothing uses Spare, so it goes at once. Repeating the command finds no such style, which
    // shows that the name was really removed.
    EXPECT_EQ(answer(s, "dimstyle.delete", R"({"name":"spare"})"), R"({"current":"Standard","styles":["Standard","D2"]})");
    EXPECT_EQ(answer(s, "dimstyle.delete", R"({"name":"spare"})"),
              "invalid parameters for `dimstyle.delete`: no dimension style `spare`");
}

TEST(DimOverrides, StoreAndClear) {
    Session s = session();
    const Handle dim = add(s, dimension_in("Standard"));
    // A line has no dimension overrides; it is passed along later to show that it is skipped and
    // not counted as changed.
    const Handle line = add(s, ent::EntityKind(ent::Line{{0, 0, 0}, {1, 0, 0}}));
    const auto overrides = [&] { return kind_of<Type::Dimension>(s, dim).overrides.value().dump(); };

    // Variable names are accepted in any letter case and stored under their field names, so
    // DIMSCALE becomes `scale`. The unknown key is reported without stopping the rest.
    EXPECT_EQ(answer(s, "dimstyle.override", on(dim, R"("DIMSCALE":2,"dimasz":0.25,"foo":1)")),
              R"({"changed":1,"ignored":["foo"]})");
    EXPECT_EQ(overrides(), R"({"arrowSize":0.25,"scale":2})");
    EXPECT_FALSE(kind_of<Type::Dimension>(s, dim).block.has_value());
    // Two keys naming one field: the later in byte order wins; a value the field refuses is ignored.
    EXPECT_EQ(answer(s, "dimstyle.override",
                     fmt::format(R"({{"handles":["{}","{}"],"DIMASZ":1,"arrowSize":3,"DIMTXT":"big"}})", dim.hex(),
                                 line.hex())),
              R"({"changed":1,"ignored":["DIMTXT"]})");
    EXPECT_EQ(overrides(), R"({"arrowSize":3,"scale":2})");
    // Clearing happens before the new values are stored, whatever their place in the request; in
    // the other order the text height would be lost too.
    EXPECT_EQ(answer(s, "dimstyle.override", on(dim, R"("clear":true,"DIMTXT":0.2)")), R"({"changed":1,"ignored":[]})");
    EXPECT_EQ(overrides(), R"({"textHeight":0.2})");

    // A text style or linetype the drawing does not hold is ignored, as the style command ignores it.
    EXPECT_EQ(answer(s, "dimstyle.override", on(dim, R"("DIMTXSTY":"Nope","DIMLTYPE":"Continuous","DIMLTEX1":"Gone")")),
              R"({"changed":1,"ignored":["DIMLTEX1","DIMTXSTY"]})");
    EXPECT_EQ(overrides(), R"({"dimLinetype":"Continuous","textHeight":0.2})");
    // An empty linetype, the "." and blank arrow names, and _Oblique are all accepted without the
    // drawing holding anything by those names. Only the three names that cannot be found are
    // ignored, and the arrow size is still stored.
    EXPECT_EQ(answer(s, "dimstyle", R"({"name":"N","DIMTXSTY":"Nope","dimLinetype":"","DIMLTEX2":"Gone","DIMASZ":1,)"
                                    R"("DIMBLK":"Gone","DIMBLK1":"_Oblique","DIMBLK2":".","DIMLDRBLK":" "})"),
              R"({"current":"N","ignored":["DIMBLK","DIMLTEX2","DIMTXSTY"],"styles":["Standard","N"]})");
    EXPECT_EQ(drawing(s).dim_style("N")->arrowBlock1, "_Oblique");
    // The unknown text style was passed over, so N keeps the one it copied from the current style.
    EXPECT_EQ(drawing(s).dim_style("N")->textStyle, "Standard");
    EXPECT_EQ(drawing(s).dim_style("N")->arrowSize, 1.0);

    // Giving `clear` as false is not enough to make a request valid, and being an option it is not
    // listed as ignored, which leaves that list empty. A 1 is not taken for true. `name` has no
    // meaning here and is ignored like any unknown key.
    const struct {
        const char* rest;
        const char* refusal;
    } refused[] = {
        {R"("foo":1,"bar":2)", "invalid parameters for `dimoverride`: no valid dimension variables given (ignored: bar, foo)"},
        {R"("clear":false)", "invalid parameters for `dimoverride`: no valid dimension variables given (ignored: )"},
        {R"("clear":1)", "invalid parameters for `dimoverride`: `clear` (true or false) is required"},
        {R"("name":"x")", "invalid parameters for `dimoverride`: no valid dimension variables given (ignored: name)"},
    };
    for (const auto& c : refused) EXPECT_EQ(answer(s, "dimstyle.override", on(dim, c.rest)), c.refusal) << c.rest;
    // The message gives the handle in decimal: FFFF is 65535.
    EXPECT_EQ(answer(s, "dimstyle.override", R"({"handles":["FFFF"],"clear":true})"), "no such entity Handle(65535)");
    // `clear` set to true is enough by itself, with no variables given, and leaves an empty
    // object.
    EXPECT_EQ(answer(s, "dimstyle.override", on(dim, R"("clear":true)")), R"({"changed":1,"ignored":[]})");
    EXPECT_EQ(overrides(), "{}");
}
