// Layout names, the layout a command acts on, scales, and the layout commands.
#include <limits>
#include <map>

#include "engine/cmd/layout/layout.hpp"
#include "engine/cmd/layout/tests/layout_support.hpp"

using namespace brivok_engine;
using namespace brivok_engine::test::layout;
namespace lay = brivok_engine::cmd::layout;

TEST(LayoutNames, CheckName) {
    brivok_doc::Drawing d = brivok_doc::Drawing::new_imperial();
    d.layouts.emplace_back("Sheet", 3);
    std::string nonascii;
    for (int i = 0; i < 255; ++i) nonascii += "\xC3\xA9";
    struct Case {
        std::string name;
        std::optional<std::string> exempt;
        std::string result;  // the accepted name, or the refusal
    };
    const Case cases[] = {
        {std::string(255, 'a'), {}, std::string(255, 'a')},
        {std::string(256, 'a'), {}, "invalid parameters for `x`: layout name is longer than 255 characters"},
        {nonascii, {}, nonascii},
        {"  Plan A \t", {}, "Plan A"},
        {" \t ", {}, "invalid parameters for `x`: layout name is empty"},
        {"MODEL", {}, "invalid parameters for `x`: `Model` is reserved"},
        {" Model ", {}, "invalid parameters for `x`: `Model` is reserved"},
        {"Model1", {}, "Model1"},
        {"A/B", {}, "invalid parameters for `x`: invalid layout name `A/B`"},
        {"A:B", {}, "invalid parameters for `x`: invalid layout name `A:B`"},
        {"A,B", {}, "invalid parameters for `x`: invalid layout name `A,B`"},
        {"A\tB", {}, "invalid parameters for `x`: invalid layout name `A\\tB`"},
        {"A-B (2)", {}, "A-B (2)"},
        {"SHEET", {}, "invalid parameters for `x`: layout `SHEET` already exists"},
        {"SHEET", "Sheet", "SHEET"},
        {"layout1", "Sheet", "invalid parameters for `x`: layout `layout1` already exists"},
    };
    for (const Case& c : cases) {
        auto r = lay::check_name("x", d, c.name, c.exempt);
        EXPECT_EQ(r ? *r : r.error().text(), c.result) << c.name;
    }
}

TEST(LayoutNames, LookupAndGeneratedNames) {
    brivok_doc::Drawing d = brivok_doc::Drawing::new_imperial();
    EXPECT_EQ(*lay::layout_name("x", d, "layout1"), "Layout1");
    EXPECT_EQ(lay::layout_name("x", d, " layout1").error().text(), "invalid parameters for `x`: no layout ` layout1`");
    d.layouts[1].name = "layout2";
    EXPECT_EQ(lay::next_layout_name(d), "Layout3");
    d.layouts.clear();
    EXPECT_EQ(lay::next_layout_name(d), "Layout1");
}

TEST(LayoutNames, ParseScale) {
    const std::pair<const char*, std::optional<double>> cases[] = {
        {"0.5", 0.5},  {"\"0.5\"", 0.5},   {"\"1:50\"", 0.02}, {"\"1/50\"", 0.02}, {"\" 1 : 50 \"", 0.02},
        {"\"50:1\"", 50}, {"\"2x\"", 2},   {"\"2X\"", 2},      {"\"2 x\"", {}},    {"\"0\"", {}},
        {"\"-1\"", {}}, {"\"1:0\"", {}},   {"\"0:0\"", {}},    {"\"abc\"", {}},    {"\"1:2:3\"", {}},
        {"\"x\"", {}},  {"true", {}},      {"-2", {}},         {"\"inf\"", {}},    {"\"+3\"", 3},
    };
    for (const auto& [text, want] : cases) {
        auto got = lay::parse_scale(parse(text));
        ASSERT_EQ(got.has_value(), want.has_value()) << text;
        if (want) {
            EXPECT_DOUBLE_EQ(*got, *want) << text;
        }
    }
}

TEST(LayoutNames, TargetLayoutAndUsableViewports) {
    Session s = session();
    static constexpr cmd::kit::Param kLayout[] = {cmd::kit::text("layout")};
    auto target = [&](const char* params) {
        const Json values = parse(params);
        return lay::target_layout(s, "mview", cmd::kit::Params("mview", kLayout, values, s));
    };
    EXPECT_EQ(target(R"({"layout":"LAYOUT2"})").value(), "Layout2");
    EXPECT_EQ(target(R"({})").error().text(),
              "invalid parameters for `mview`: ** Command not allowed in Model Tab ** (switch to a layout or pass "
              "`layout`)");
    // A layout that is no text is refused, not taken as the current layout.
    EXPECT_EQ(target(R"({"layout":3})").error().text(), "invalid parameters for `mview`: `layout` (text) is required");
    EXPECT_EQ(lay::layout_viewports(s).error().text(),
              "invalid parameters for `mspace`: ** Command not allowed in Model Tab **");
    ASSERT_TRUE(run(s, "layout.set", R"({"name":"Layout1"})"));
    EXPECT_EQ(target(R"({})").value(), "Layout1");
    ent::Viewport usable;
    usable.id = 2;
    usable.height = usable.viewHeight = 1;
    ent::Viewport off = usable, overall = usable, flat = usable, unseen = usable;
    off.on = false;
    overall.id = 1;
    flat.height = 0;
    unseen.viewHeight = 0;
    for (const auto& v : {off, overall, flat, unseen}) add_to(s, "Layout1", v);
    const Handle h = add_to(s, "Layout1", usable);
    auto list = lay::layout_viewports(s);
    ASSERT_EQ(list->size(), 1u);
    EXPECT_EQ(list->front().handle, h);
}

TEST(LayoutNew, CreatesWithAFittedViewport) {
    Session s = session();
    auto r = run(s, "layout.new");
    ASSERT_TRUE(r);
    EXPECT_EQ((*r)["name"], "Layout3");
    const Handle vp = hex((*r)["viewport"]);
    const auto& made = layout_of(s, "Layout3");
    EXPECT_EQ(made.tabOrder, 3u);
    EXPECT_EQ(made.pageSetup.paper, "ANSI A (8.50 x 11.00 Inches)");
    const ent::Viewport v = viewport(s, vp);
    // The printable area of a landscape letter sheet in inches, the empty model's limits fitted.
    EXPECT_NEAR(v.width, 11 - 0.5, 1e-9);
    EXPECT_NEAR(v.height, 8.5 - 0.5, 1e-9);
    EXPECT_EQ(v.id, 2u);
    EXPECT_EQ(v.viewCenter, (Vec2{6, 4.5}));
    EXPECT_NEAR(v.viewHeight, std::max(9.0, 12.0 / (10.5 / 8.0)) * 1.02, 1e-9);
    EXPECT_EQ(doc_of(s).layout, std::nullopt);  // the current layout stays
    auto list = run(s, "layout.list");
    EXPECT_EQ((*list)[2]["tabOrder"], 3);
    EXPECT_EQ((*list)[2]["viewports"], parse("[\"" + vp.hex() + "\"]"));
    EXPECT_EQ(doc_of(s).undo_stack().size(), 1u);
    EXPECT_EQ(doc_of(s).undo_stack().back().label, "New Layout");
    ASSERT_TRUE(s.undo());
    EXPECT_EQ(layout_names(s), (std::vector<std::string>{"Layout1", "Layout2"}));
}

TEST(LayoutNew, Parameters) {
    Session s = session();
    EXPECT_EQ(run(s, "layout.new", R"({"name":"Empty","viewport":false})").value(),
              parse(R"({"name":"Empty","viewport":null})"));
    EXPECT_TRUE(layout_of(s, "Empty").entities.empty());
    // A present value of the wrong type is refused, never taken for the default.
    EXPECT_EQ(fails(s, "layout.new", R"({"name":"Zero","viewport":0})"),
              "invalid parameters for `layout.new`: `viewport` (true/false) is required");
    EXPECT_TRUE(run(s, "layout.new", R"({"name":"Zero"})")->at("viewport").is_string());
    EXPECT_EQ(fails(s, "layout.new", R"({"name":7})"), "invalid parameters for `layout.new`: `name` (text) is required");
    EXPECT_EQ(run(s, "layout.new", R"({})")->at("name"), "Layout3");
    EXPECT_EQ(fails(s, "layout.new", R"({"name":" model "})"), "invalid parameters for `layout.new`: `Model` is reserved");
    EXPECT_EQ(fails(s, "layout.new", R"({"name":"A/B"})"), "invalid parameters for `layout.new`: invalid layout name `A/B`");
    EXPECT_EQ(layout_names(s), (std::vector<std::string>{"Layout1", "Layout2", "Empty", "Zero", "Layout3"}));

    Session metric = session();
    (*metric.doc_mut())->header.set_i64("MEASUREMENT", 1);
    ASSERT_TRUE(run(metric, "layout.new"));
    const auto& page = layout_of(metric, "Layout3").pageSetup;
    EXPECT_EQ(page.paper, "ISO A4 (210.00 x 297.00 MM)");
    EXPECT_EQ(page.widthMm, 210);
    EXPECT_EQ(page.heightMm, 297);

    Session none = Session::empty();
    EXPECT_EQ(fails(none, "layout.list"), "command `layout.list` is not available right now: no drawing open");
}

TEST(LayoutNew, TypedName) {
    Session s = session();
    type(s, {"layout.new"});
    EXPECT_EQ(s.prompt_text(), "Enter name of new layout <Layout3>");
    type(s, {"  Plan  "});
    EXPECT_EQ(s.running_command(), nullptr);
    type(s, {"layout.new", ""});
    type(s, {"layout.new", "plan"});
    EXPECT_EQ(s.output().back(), "invalid parameters for `layout.new`: layout `plan` already exists");
    EXPECT_NE(s.running_command(), nullptr);
    type(s, {"Model"});
    EXPECT_EQ(s.output().back(), "invalid parameters for `layout.new`: `Model` is reserved");
    type(s, {"Third"});
    EXPECT_EQ(layout_names(s), (std::vector<std::string>{"Layout1", "Layout2", "Plan", "Layout3", "Third"}));
    EXPECT_EQ(layout_of(s, "Third").entities.len(), 1u);
    EXPECT_EQ(doc_of(s).undo_stack().size(), 3u);
}

TEST(LayoutCopy, NamesHandlesAndClips) {
    Session s = session();
    const Handle line = add_to(s, "Layout1", ent::Line{{0, 0, 0}, {1, 1, 0}});
    const Handle circle = add_to(s, "Layout1", ent::Circle{{5, 5, 0}, 2});
    ent::Viewport clipped;
    clipped.id = 2;
    clipped.clip = circle;
    const Handle vp = add_to(s, "Layout1", clipped);
    const Handle other = add_to(s, "Layout2", ent::Circle{{5, 5, 0}, 1});
    ent::Viewport foreign = clipped;
    foreign.id = 3;
    foreign.clip = other;
    add_to(s, "Layout1", foreign);
    const auto seed = drawing(s).next_handle.next();

    EXPECT_EQ(run(s, "layout.copy", R"({"from":"layout1"})").value(), parse(R"j({"name":"Layout1 (2)"})j"));
    const auto& copy = layout_of(s, "Layout1 (2)");
    EXPECT_EQ(copy.tabOrder, 3u);
    std::vector<ent::Entity> copied;
    for (const auto& e : copy.entities) copied.push_back(*e);
    ASSERT_EQ(copied.size(), 4u);
    for (std::size_t i = 0; i < copied.size(); ++i) EXPECT_EQ(copied[i].handle.value(), seed + i);
    // The copy is clipped by the copy of its boundary; a clip by another layout's object goes.
    EXPECT_EQ(copied[2].kind.get_if<ent::EntityKind::Type::Viewport>()->clip, copied[1].handle);
    EXPECT_EQ(copied[3].kind.get_if<ent::EntityKind::Type::Viewport>()->clip, std::nullopt);
    EXPECT_EQ(viewport(s, vp).clip, circle);
    EXPECT_TRUE(layout_of(s, "Layout1").entities.contains(line));

    EXPECT_EQ(run(s, "layout.copy", R"({"from":"Layout1"})")->at("name"), "Layout1 (3)");
    ASSERT_TRUE(run(s, "layout.delete", R"j({"name":"layout1 (2)"})j"));
    EXPECT_EQ(run(s, "layout.copy", R"({"from":"LAYOUT1"})")->at("name"), "Layout1 (2)");
    EXPECT_EQ(run(s, "layout", R"({"option":"copy","name":"Layout2","to":"X"})")->at("name"), "X");
    EXPECT_EQ(fails(s, "layout.copy", R"({"to":"Y"})"), "invalid parameters for `layout.copy`: `from` is required");
    EXPECT_EQ(fails(s, "layout.copy", R"({"from":"nope"})"), "invalid parameters for `layout.copy`: no layout `nope`");
    EXPECT_EQ(fails(s, "layout.copy", R"({"from":"Layout2","to":"x"})"),
              "invalid parameters for `layout.copy`: layout `x` already exists");
}

// A copied sheet's hatches and dimensions stay tied to the copies of their objects, so editing
// the copy's boundary reshapes the copy's hatch and leaves the source's alone.
TEST(LayoutCopy, TiesFollowTheCopies) {
    Session s = in_layout1();
    const Handle circle = hex(run(s, "circle", R"({"center":[3,3],"radius":1})")->at("handle"));
    const Handle hatch = hex(run(s, "hatch", R"({"handles":[")" + circle.hex() + R"("],"associative":true})")->at("handle"));
    const Handle line = hex(run(s, "line", R"({"points":[[0,0],[2,0]]})")->at("handles")[0]);
    const Handle dim = hex(run(s, "dimlinear", R"({"object":")" + line.hex() + R"(","at":[1,-1]})")->at("handle"));
    ASSERT_FALSE(drawing(s).entity(dim)->kind.get_if<ent::EntityKind::Type::Dimension>()->assoc.empty());
    ASSERT_TRUE(run(s, "layout.copy", R"({"from":"Layout1","to":"Copy"})"));

    std::map<ent::EntityKind::Type, Handle> copied;
    for (const auto& e : layout_of(s, "Copy").entities) copied[e->kind.type()] = e->handle;
    const auto* h = drawing(s).entity(copied.at(ent::EntityKind::Type::Hatch))->kind.get_if<ent::EntityKind::Type::Hatch>();
    EXPECT_TRUE(h->associative);
    EXPECT_EQ(h->loops.at(0).sources, std::vector<Handle>{copied.at(ent::EntityKind::Type::Circle)});
    const auto loops_before = h->loops;
    const auto* d = drawing(s).entity(copied.at(ent::EntityKind::Type::Dimension))->kind.get_if<ent::EntityKind::Type::Dimension>();
    ASSERT_FALSE(d->assoc.empty());
    for (const auto& a : d->assoc) EXPECT_EQ(a.handle, copied.at(ent::EntityKind::Type::Line));

    const auto source_hatch = drawing(s).entity(hatch)->kind;
    ASSERT_TRUE(run(s, "layout.set", R"({"name":"Copy"})"));
    s.take_output();
    ASSERT_TRUE(run(s, "properties.set",
                    R"({"handles":[")" + copied.at(ent::EntityKind::Type::Circle).hex() + R"("],"radius":2})"));
    EXPECT_EQ(s.take_output(), std::vector<std::string>{});
    const auto* moved = drawing(s).entity(copied.at(ent::EntityKind::Type::Hatch))->kind.get_if<ent::EntityKind::Type::Hatch>();
    EXPECT_TRUE(moved->associative);
    EXPECT_NE(moved->loops, loops_before);
    EXPECT_EQ(drawing(s).entity(hatch)->kind, source_hatch);
}

TEST(LayoutRename, NamesViewsAndCurrentLayout) {
    Session s = session();
    EXPECT_EQ(fails(s, "layout.rename", R"({"to":"A"})"),
              "invalid parameters for `layout.rename`: `from` is required in the Model tab");
    ASSERT_TRUE(run(s, "layout.set", R"({"name":"layout1"})"));
    ASSERT_TRUE(run(s, "layout.rename", R"({"from":"Layout2","to":"Sheet"})"));
    EXPECT_EQ(run(s, "layout.rename", R"({"from":"sheet","to":"SHEET"})").value(),
              parse(R"({"from":"Sheet","to":"SHEET"})"));
    EXPECT_EQ(fails(s, "layout.rename", R"({"from":"SHEET","to":"layout1"})"),
              "invalid parameters for `layout.rename`: layout `layout1` already exists");
    EXPECT_EQ(fails(s, "layout.rename", R"({"from":"SHEET","to":"model"})"),
              "invalid parameters for `layout.rename`: `Model` is reserved");
    EXPECT_EQ(fails(s, "layout.rename", R"({"from":"SHEET"})"), "invalid parameters for `layout.rename`: `to` is required");
    const auto changes = doc_of(s).changes;
    EXPECT_EQ(run(s, "layout.rename", R"({"to":"Front"})").value(), parse(R"({"from":"Layout1","to":"Front"})"));
    EXPECT_EQ(doc_of(s).layout, "Front");
    EXPECT_GT(doc_of(s).changes, changes);
    bool front_view = false;
    for (const auto& [space, v] : doc_of(s).views()) {
        EXPECT_NE(space, "Layout1");
        front_view = front_view || space == "Front";
    }
    EXPECT_TRUE(front_view);
    // Undo and redo of the rename keep the same sheet current, and its views, under the name it
    // has in the drawing restored; the other layout's undone rename takes nothing with it.
    ASSERT_TRUE(run(s, "vports.1", R"({"p1":[1,1],"p2":[5,5]})"));
    ASSERT_TRUE(run(s, "mspace"));
    ASSERT_TRUE(doc_of(s).viewport);
    ASSERT_TRUE(s.undo());  // the viewport
    ASSERT_TRUE(s.undo());  // the rename
    EXPECT_EQ(layout_names(s), (std::vector<std::string>{"Layout1", "SHEET"}));
    EXPECT_EQ(doc_of(s).layout, "Layout1");
    for (const auto& [space, v] : doc_of(s).views()) EXPECT_NE(space, "Front");
    ASSERT_TRUE(s.redo());
    ASSERT_TRUE(s.redo());
    EXPECT_EQ(doc_of(s).layout, "Front");
    // The viewport's undone creation left it: its redo brings it back on the sheet, not active.
    EXPECT_EQ(doc_of(s).viewport, std::nullopt);
    ASSERT_TRUE(s.undo());
    ASSERT_TRUE(s.undo());
    ASSERT_TRUE(s.undo());  // SHEET back to Sheet, while Layout1 is current
    EXPECT_EQ(layout_names(s), (std::vector<std::string>{"Layout1", "Sheet"}));
    EXPECT_EQ(doc_of(s).layout, "Layout1");
    // The views of a sheet renamed from the Model tab follow its undone rename too.
    ASSERT_TRUE(run(s, "layout.set", R"({"name":"Model"})"));
    ASSERT_TRUE(run(s, "layout.rename", R"({"from":"Layout1","to":"Plan"})"));
    ASSERT_TRUE(s.undo());
    bool layout1_view = false;
    for (const auto& [space, v] : doc_of(s).views()) {
        EXPECT_NE(space, "Plan");
        layout1_view = layout1_view || space == "Layout1";
    }
    EXPECT_TRUE(layout1_view);
    // A new layout made current and then undone is gone: editing returns to model space.
    ASSERT_TRUE(run(s, "layout.new", R"({"name":"Extra"})"));
    ASSERT_TRUE(run(s, "layout.set", R"({"name":"Extra"})"));
    ASSERT_TRUE(s.undo());
    EXPECT_EQ(doc_of(s).layout, std::nullopt);
}

TEST(LayoutRename, NamedViewsOfTheSheetFollowIt) {
    Session s = in_layout1();
    ASSERT_TRUE(run(s, "view", R"({"option":"save","name":"Sheet view"})"));
    ASSERT_TRUE(run(s, "layout.set", R"({"name":"Model"})"));
    ASSERT_TRUE(run(s, "view", R"({"option":"save","name":"Plan"})"));
    ASSERT_TRUE(run(s, "layout", R"({"option":"rename","name":"LAYOUT1","to":"Front"})"));
    auto layout_of_view = [&s](std::string_view name) {
        for (const auto& v : drawing(s).views) {
            if (v.name == name) return v.layout;
        }
        return std::optional<std::string>("(no view)");
    };
    EXPECT_EQ(layout_of_view("Sheet view"), "Front");
    EXPECT_EQ(layout_of_view("Plan"), std::nullopt);
    // Restored, it shows its own sheet under the new name, also after a layout took the old one.
    ASSERT_TRUE(run(s, "layout.new", R"({"name":"Layout1"})"));
    ASSERT_TRUE(run(s, "view", R"({"option":"restore","name":"Sheet view"})"));
    EXPECT_EQ(doc_of(s).layout, "Front");
    ASSERT_TRUE(s.undo());  // the new layout
    ASSERT_TRUE(s.undo());  // the rename
    EXPECT_EQ(layout_of_view("Sheet view"), "Layout1");
}

TEST(LayoutDelete, KeepsOneAndLeavesTheCurrentLayout) {
    Session s = session();
    ASSERT_TRUE(run(s, "layout.set", R"({"name":"Layout2"})"));
    ASSERT_TRUE(run(s, "vports.1", R"({"p1":[1,1],"p2":[5,5]})"));
    ASSERT_TRUE(run(s, "mspace"));
    EXPECT_EQ(fails(s, "layout.delete"), "invalid parameters for `layout.delete`: `name` is required");
    EXPECT_EQ(fails(s, "layout.delete", R"({"name":"nope"})"), "invalid parameters for `layout.delete`: no layout `nope`");
    EXPECT_EQ(run(s, "layout.delete", R"({"name":"LAYOUT2"})").value(), parse(R"({"deleted":"Layout2"})"));
    EXPECT_EQ(doc_of(s).layout, std::nullopt);
    EXPECT_EQ(doc_of(s).viewport, std::nullopt);
    for (const auto& [space, v] : doc_of(s).views()) EXPECT_NE(space, "Layout2");
    EXPECT_EQ(fails(s, "layout.delete", R"({"name":"Layout1"})"),
              "invalid parameters for `layout.delete`: a drawing must keep at least one layout");
    EXPECT_EQ(layout_names(s), (std::vector<std::string>{"Layout1"}));
}

// A sheet's zoomed view comes back with the sheet when its deletion, or its creation, is undone
// and redone, and the view a sheet shows is the one its file keeps and reopens on.
TEST(LayoutDelete, UndoBringsBackTheSheetsView) {
    Session s = session();
    auto shown = [&](const char* name) {
        EXPECT_TRUE(run(s, "layout.set", std::string(R"({"name":")") + name + R"("})"));
        return run(s, "view.get").value();
    };
    ASSERT_TRUE(run(s, "layout.set", R"({"name":"Layout2"})"));
    ASSERT_TRUE(run(s, "zoom", R"({"mode":"window","p1":[10,10],"p2":[50,40]})"));
    const Json zoomed = run(s, "view.get").value();
    ASSERT_TRUE(run(s, "layout.set", R"({"name":"Model"})"));
    ASSERT_TRUE(run(s, "layout.delete", R"({"name":"Layout2"})"));
    const auto depth = doc_of(s).undo_depth();
    ASSERT_TRUE(s.undo());
    EXPECT_EQ(doc_of(s).undo_depth(), depth - 1);
    EXPECT_EQ(shown("Layout2"), zoomed);
    ASSERT_TRUE(s.redo());
    for (const auto& [space, v] : doc_of(s).views()) EXPECT_NE(space, "Layout2");
    ASSERT_TRUE(s.undo());
    EXPECT_EQ(shown("Layout2"), zoomed);

    ASSERT_TRUE(run(s, "layout.new", R"({"name":"Extra"})"));
    ASSERT_TRUE(run(s, "layout.set", R"({"name":"Extra"})"));
    ASSERT_TRUE(run(s, "zoom", R"({"mode":"window","p1":[1,2],"p2":[3,4]})"));
    const Json extra = run(s, "view.get").value();
    ASSERT_TRUE(s.undo());
    ASSERT_TRUE(s.redo());
    EXPECT_EQ(shown("Extra"), extra);

    const DrawingPtr file = doc_of(s).written();
    std::optional<brivok_doc::tables::PaperView> kept;
    for (const auto& l : file->layouts) {
        if (l.name == "Layout2") kept = l.paperView;
    }
    ASSERT_TRUE(kept);
    EXPECT_EQ(Json::array({kept->centerX, kept->centerY}), zoomed["center"]);
    EXPECT_EQ(kept->height, zoomed["height"].get<double>());
    s.open_drawing(file, "again", std::nullopt);
    EXPECT_EQ(shown("Layout2"), zoomed);
}

TEST(LayoutList, SortsByTabOrder) {
    Session s = session();
    ASSERT_TRUE(run(s, "layout.new", R"({"name":"C","viewport":false})"));
    auto& layouts = (*s.doc_mut())->layouts;
    layouts[0].tabOrder = 3;
    layouts[1].tabOrder = 1;
    layouts[2].tabOrder = 1;
    ASSERT_TRUE(run(s, "layout.set", R"({"name":"c"})"));
    auto list = run(s, "layout", R"({})");
    ASSERT_EQ(list->size(), 3u);
    EXPECT_EQ((*list)[0]["name"], "Layout2");
    EXPECT_EQ((*list)[1]["name"], "C");
    EXPECT_EQ((*list)[1]["current"], true);
    EXPECT_EQ((*list)[2]["name"], "Layout1");
    EXPECT_EQ((*list)[2]["current"], false);
    EXPECT_EQ((*list)[0]["page"]["paper"], "ANSI A (8.50 x 11.00 Inches)");
}

TEST(LayoutDispatch, Options) {
    Session s = session();
    EXPECT_EQ(run(s, "layout", R"({"option":"NEW","name":"N"})")->at("name"), "N");
    for (const char* option : {R"({"option":" new"})", R"({"option":""})", R"({"option":"x"})"}) {
        EXPECT_EQ(fails(s, "layout", option),
                  "invalid parameters for `layout`: option must be new, copy, delete, rename, set or list");
    }
    EXPECT_EQ(run(s, "layout", R"({"option":"r","name":"N","to":"M"})")->at("to"), "M");
    EXPECT_TRUE(run(s, "layout", R"({"option":"s","name":"M"})"));
    EXPECT_EQ(doc_of(s).layout, "M");
    EXPECT_EQ(run(s, "layout", R"({"option":"d","name":"M"})")->at("deleted"), "M");
    EXPECT_EQ(run(s, "layout", R"({"option":"?"})")->size(), 2u);
}

// A value of the wrong type is refused, not taken as absent, and the table stays as it was.
TEST(LayoutDispatch, WrongTypedValuesAreRefused) {
    Session s = session();
    const std::pair<const char*, const char*> cases[] = {
        {R"({"option":5})", "`option` (text) is required"},
        {R"({"option":"new","viewport":"no"})", "`viewport` (true/false) is required"},
        {R"({"option":"new","name":7})", "`name` (text) is required"},
        {R"({"option":"copy","from":7,"name":"Layout1"})", "`from` (text) is required"},
        {R"({"option":"set","name":["Layout1"]})", "`name` (text) is required"},
    };
    for (const auto& [params, message] : cases) {
        EXPECT_EQ(fails(s, "layout", params), std::string("invalid parameters for `layout`: ") + message) << params;
    }
    EXPECT_EQ(drawing(s).layouts.size(), 2u);
    EXPECT_EQ(doc_of(s).layout, std::nullopt);
    // `from` wins over `name`; a null `from` is absent, so `name` stands in.
    EXPECT_EQ(run(s, "layout", R"({"option":"r","from":"Layout2","name":"Layout1","to":"X"})")->dump(),
              R"({"from":"Layout2","to":"X"})");
    EXPECT_EQ(run(s, "layout", R"({"option":"r","from":null,"name":"Layout1","to":"Y"})")->dump(),
              R"({"from":"Layout1","to":"Y"})");
}

TEST(LayoutNew, AFailureKeepsNoHalfMadeLayout) {
    Session s = session();
    add_to(s, "Layout1", ent::Line{{0, 0, 0}, {1, 1, 0}});
    auto& counter = (*s.doc_mut())->next_handle;
    counter = brivok_doc::HandleCounter(std::numeric_limits<std::uint64_t>::max());
    ASSERT_TRUE(counter.take());
    const auto before = s.doc().value();
    EXPECT_FALSE(run(s, "layout.new"));
    EXPECT_FALSE(run(s, "layout.copy", R"({"from":"Layout1"})"));
    EXPECT_EQ(s.doc().value(), before);
    EXPECT_EQ(doc_of(s).undo_stack().size(), 0u);
    EXPECT_EQ(run(s, "layout.new", R"({"viewport":false})")->at("name"), "Layout3");
}
