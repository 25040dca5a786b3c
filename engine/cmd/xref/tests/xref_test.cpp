// The xref engine on drawings built in memory: importing a referenced drawing, binding (whole
// xrefs and single symbols), unloading, detaching and reference counting. Reading files is
// exercised end to end in tests/xref_cli_test.cpp.
#include <gtest/gtest.h>

#include "doc/cow.hpp"
#include "doc/drawing.hpp"
#include "doc/entity/entity.hpp"
#include "doc/entity/hatch.hpp"
#include "doc/entity/insert.hpp"
#include "doc/foreign.hpp"
#include "doc/gdt.hpp"
#include "doc/tables/layer_json.hpp"
#include "doc/tables/name.hpp"
#include "engine/audit/repair.hpp"
#include "engine/cmd/kit/layer_rules.hpp"
#include "engine/cmd/layer/tests/support.hpp"
#include "engine/cmd/xref/xref.hpp"
#include "engine/tests/kit.hpp"

using namespace brivok_engine;
using namespace brivok_engine::test::layer;
namespace xref = brivok_engine::cmd::xref;
namespace load = brivok_engine::cmd::xref::load;
using brivok_doc::Drawing;
using brivok_engine::test::draw::push_new;
using brivok_engine::test::draw::undo_depth;
using Type = ent::EntityKind::Type;

namespace {

ent::EntityKind line() { return ent::EntityKind(ent::Line{{0, 0, 0}, {1, 0, 0}}); }
ent::EntityKind ref(std::string block) {
    ent::Insert i;
    i.block = std::move(block);
    return ent::EntityKind(std::move(i));
}

// A referenced drawing: layer WALL drawn DASHED, the block DOOR (a line on WOOD), and in model
// space a line on WALL, a line on 0 and a reference to DOOR.
Drawing plan() {
    Drawing d = Drawing::new_imperial();
    d.linetypes.push_back(brivok_doc::tables::Linetype::simple("DASHED", "Dashed", {0.5, -0.25}));
    brivok_doc::tables::Layer wall("WALL");
    wall.linetype = "DASHED";
    d.layers.push_back(wall);
    d.layers.emplace_back("WOOD");
    auto door = std::make_shared<brivok_doc::tables::Block>("DOOR");
    push_new(d, door->entities, line(), "WOOD");
    door->uniformScale = true;
    d.blocks.insert_or_assign("DOOR", std::move(door));
    push_new(d, d.model, line(), "WALL");
    push_new(d, d.model, line());
    push_new(d, d.model, ref("DOOR"));
    d.header.set("INSBASE", brivok_doc::header::HVal::point({10, 20, 0}));
    d.header.set_i64("INSUNITS", 4);
    return d;
}

// The host `s` gains the loaded xref `name` of the plan.
void attach_plan(Session& s, const std::string& name) {
    Drawing& d = writable(s);
    auto block = std::make_shared<brivok_doc::tables::Block>(name);
    block->xrefPath = name + ".dxf";
    block->xrefStatus = xref::Loaded;
    d.blocks.insert_or_assign(name, std::move(block));
    std::uint64_t objects = 0;
    ASSERT_TRUE(load::import(d, name, plan(), objects).has_value());
    EXPECT_EQ(objects, 4u);
}

// The last entity of a store (its iterators only go forward).
const ent::Entity& last_of(const brivok_doc::store::EntityStore& store) {
    const ent::Entity* last = nullptr;
    for (const auto& e : store) last = e.get();
    return *last;
}

std::vector<std::string> names_with(const Session& s, std::string_view prefix) {
    std::vector<std::string> out;
    for (const auto& l : drawing(s).layers) {
        if (load::has_prefix(l.name, prefix)) out.push_back(l.name);
    }
    return out;
}

}  // namespace

TEST(XrefImport, SymbolsBecomeDependentAndTheModelSpaceFillsTheBlock) {
    Session s = Session::create();
    const auto next = drawing(s).next_handle;
    attach_plan(s, "A");
    const Drawing& d = drawing(s);
    ASSERT_NE(d.layer("A|WALL"), nullptr);
    EXPECT_EQ(d.layer("A|WALL")->linetype, "A|DASHED");
    EXPECT_NE(d.linetype("A|DASHED"), nullptr);
    EXPECT_EQ(d.layer("A|0"), nullptr);
    EXPECT_EQ(d.linetype("A|Continuous"), nullptr);
    const auto a = d.block("A");
    ASSERT_EQ(a->entities.len(), 3u);
    std::vector<std::string> layers;
    for (const auto& e : a->entities) {
        layers.push_back(e->common.layer);
        EXPECT_GE(e->handle.value(), next.next());
    }
    EXPECT_EQ(layers, (std::vector<std::string>{"A|WALL", "0", "0"}));
    EXPECT_EQ(last_of(a->entities).kind.get_if<Type::Insert>()->block, "A|DOOR");
    ASSERT_NE(d.block("A|DOOR"), nullptr);
    EXPECT_EQ((*d.block("A|DOOR")->entities.begin())->common.layer, "A|WOOD");
    EXPECT_TRUE(d.block("A|DOOR")->uniformScale);
    EXPECT_EQ(a->base, (brivok_geom::Vec3{10, 20, 0}));
    EXPECT_EQ(a->units, 4);

    // A reload keeps the rows already there (the host's colour of A|WALL stays).
    writable(s).layer("A|WALL")->color = brivok_color::Color::index(3);
    const auto rows = names_with(s, "A|").size();
    std::uint64_t objects = 0;
    ASSERT_TRUE(load::import(writable(s), "A", plan(), objects).has_value());
    EXPECT_EQ(drawing(s).layer("A|WALL")->color, brivok_color::Color::index(3));
    EXPECT_EQ(names_with(s, "A|").size(), rows);
}

// Copies get new handles: a hatch must follow the copy of its boundary, never whatever host
// object took the old number; styles named by tolerance frames and dimension overrides move with
// the other references.
TEST(XrefImport, HatchesFollowTheirBoundaryCopiesAndEveryStyleReferenceMoves) {
    Drawing src = Drawing::new_imperial();
    src.dim_styles.push_back(src.dim_styles.front());
    src.dim_styles.back().name = "GDT";
    const Handle edge = push_new(src, src.model, line());
    ent::Hatch hatch;
    hatch.associative = true;
    hatch.loops.push_back(ent::HatchLoop{{}, true, {edge, Handle(0xFFFF)}});
    const Handle hatched = push_new(src, src.model, ent::EntityKind(std::move(hatch)));
    brivok_doc::gdt::Tolerance frame;
    frame.style = "GDT";
    push_new(src, src.model, ent::EntityKind(std::move(frame)));

    Session s = Session::create();
    Drawing& host = writable(s);
    // The host holds objects under the source's handle numbers.
    while (host.next_handle.next() <= hatched.value() + 1) (void)host.next_handle.take();
    auto block = std::make_shared<brivok_doc::tables::Block>("X");
    host.blocks.insert_or_assign("X", std::move(block));
    std::uint64_t objects = 0;
    ASSERT_TRUE(load::import(host, "X", src, objects).has_value());

    std::vector<const ent::Entity*> copies;
    for (const auto& e : drawing(s).block("X")->entities) copies.push_back(e.get());
    ASSERT_EQ(copies.size(), 3u);
    const auto* h = copies[1]->kind.get_if<Type::Hatch>();
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(h->loops[0].sources, std::vector<Handle>{copies[0]->handle});
    EXPECT_TRUE(h->associative);
    EXPECT_EQ(copies[2]->kind.get_if<Type::Tolerance>()->style, "X|GDT");
}

// What the referenced file kept of its objects (other applications' data) goes with their copies,
// model space and blocks alike, and on with a block bound alone: a binding saves it with the host.
TEST(XrefImport, CopiesTakeWhatTheFileKeptOfTheirObjects) {
    Drawing src = plan();
    const Handle wall = (*src.model.begin())->handle;
    const Handle wood = (*src.block("DOOR")->entities.begin())->handle;
    auto kept = std::make_shared<brivok_doc::Foreign>();
    kept->by_handle[wall].xdata = {{1001, "OTHERAPP"}, {1000, "wall"}};
    kept->by_handle[wood].xdata = {{1001, "OTHERAPP"}, {1000, "wood"}};
    src.foreign = kept;

    Session s = Session::create();
    Drawing& host = writable(s);
    auto block = std::make_shared<brivok_doc::tables::Block>("X1");
    block->xrefPath = "x1.dxf";
    block->xrefStatus = xref::Loaded;
    host.blocks.insert_or_assign("X1", std::move(block));
    std::uint64_t objects = 0;
    ASSERT_TRUE(load::import(host, "X1", src, objects).has_value());
    ASSERT_EQ(xref::bind::xbind(writable(s), load::Sym::Block, "X1|DOOR").value_or(""), "X1$0$DOOR");
    const Drawing& d = drawing(s);
    const auto written = d.foreign_to_write();
    ASSERT_NE(written, nullptr);
    auto said = [&](const brivok_doc::store::EntityStore& store) -> std::string {
        const auto it = written->by_handle.find((*store.begin())->handle);
        return it == written->by_handle.end() || it->second.xdata.size() < 2 ? "" : it->second.xdata[1].value;
    };
    EXPECT_EQ(said(d.block("X1")->entities), "wall");
    EXPECT_EQ(said(d.block("X1|DOOR")->entities), "wood");
    EXPECT_EQ(said(d.block("X1$0$DOOR")->entities), "wood");
}

TEST(XrefImport, TheObjectLimitHoldsAcrossLoadsBeforeAnythingIsCopied) {
    Session s = Session::create();
    std::uint64_t objects = load::kMaxObjects - 3;
    Drawing& d = writable(s);
    const auto before = d.layers.size();
    EXPECT_EQ(load::import(d, "A", plan(), objects).error(), "more than 4000000 objects");
    EXPECT_EQ(d.layers.size(), before);
    EXPECT_EQ(d.block("A|DOOR"), nullptr);
}

TEST(XrefPrefix, CaseAndCharacterBoundaries) {
    struct Case {
        std::string_view name, prefix;
        bool want;
    } cases[] = {{"x1|WALL", "X1|", true}, {"X1|", "X1|", true}, {"X1", "X1|", false},
                 {"X2|WALL", "X1|", false}, {"anything", "", true}, {"\xC3\xA9", "\xC3", false}};
    for (const auto& c : cases) EXPECT_EQ(load::has_prefix(c.name, c.prefix), c.want) << c.name << " " << c.prefix;
}

TEST(XrefDetach, RemovesEveryTraceAndCountsTheReferences) {
    Session s = Session::create();
    attach_plan(s, "A");
    Drawing& d = writable(s);
    push_new(d, d.model, ref("A"));
    push_new(d, d.model, ref("a"));
    push_new(d, d.layouts.front().entities, ref("A"));
    auto frame = std::make_shared<brivok_doc::tables::Block>("FRAME");
    push_new(d, frame->entities, ref("A"));
    d.blocks.insert_or_assign("FRAME", std::move(frame));
    // Host objects, rows and current values that name the xref's symbols: a layer made
    // current, a linetype, text and dimension styles, a reference to a dependent block.
    const Handle mine = push_new(d, d.model, line(), "a|wall");
    d.header.set_str("CLAYER", "A|WALL");
    const Handle dashed = push_new(d, d.model, line());
    d.model.modify(dashed, [](ent::Entity& e) { e.common.linetype = "A|DASHED"; });
    brivok_doc::tables::Layer host_layer("MINE");
    host_layer.linetype = "a|dashed";
    d.layers.push_back(host_layer);
    d.header.set_str("CELTYPE", "A|DASHED");
    d.header.set_str("TEXTSTYLE", "A|Standard");
    d.header.set_str("DIMSTYLE", "A|Standard");
    push_new(d, d.model, ref("A|DOOR"));
    const Handle vp = viewport(s, {"A|WALL", "MINE"});
    Drawing before = drawing(s);
    ASSERT_TRUE(brivok_engine::audit::repair(before).empty());
    EXPECT_EQ(xref::reference_count(drawing(s), "A"), 4u);

    EXPECT_EQ(load::detach(writable(s), "A"), 5u);
    EXPECT_EQ(xref::reference_count(drawing(s), "A"), 0u);
    EXPECT_EQ(drawing(s).block("A"), nullptr);
    EXPECT_EQ(drawing(s).block("A|DOOR"), nullptr);
    EXPECT_TRUE(names_with(s, "a|").empty());
    EXPECT_EQ(drawing(s).linetype("A|DASHED"), nullptr);
    // Nothing keeps naming a layer that went.
    EXPECT_EQ(layer_of(s, mine), "0");
    EXPECT_EQ(drawing(s).header.get("CLAYER")->if_text() ? *drawing(s).header.get("CLAYER")->if_text() : "", "0");
    EXPECT_EQ(drawing(s).entity(dashed)->common.linetype, "ByLayer");
    EXPECT_EQ(drawing(s).layer("MINE")->linetype, "Continuous");
    EXPECT_EQ(drawing(s).entity(vp)->kind.get_if<Type::Viewport>()->frozenLayers, std::vector<std::string>{"MINE"});
    // The audit finds nothing left pointing at what went.
    Drawing after = drawing(s);
    for (const auto& issue : brivok_engine::audit::repair(after)) ADD_FAILURE() << issue.message;
}

TEST(XrefUnload, KeepsTheRowsAndEmptiesTheBlock) {
    Session s = Session::create();
    attach_plan(s, "A");
    load::unload(writable(s), "A");
    EXPECT_EQ(drawing(s).block("A")->entities.len(), 0u);
    EXPECT_EQ(drawing(s).block("A")->xrefStatus, xref::Unloaded);
    EXPECT_EQ(drawing(s).block("A|DOOR"), nullptr);
    EXPECT_NE(drawing(s).layer("A|WALL"), nullptr);
}

TEST(XrefBind, BindTypeNumbersNamesAndEverythingFollows) {
    Session s = Session::create();
    attach_plan(s, "X1");
    Drawing& d = writable(s);
    d.layers.emplace_back("X1$0$WALL");  // unrelated, already there
    const Handle mine = push_new(d, d.model, line(), "X1|WALL");
    d.header.set_str("CLAYER", "x1|wall");
    const Handle vp = viewport(s, {"X1|WALL"});
    // LAYUNISO would put this back: it must name the bound layer and linetype.
    d.header.set_str(brivok_engine::cmd::kit::layers::kIsolationVar, brivok_doc::tables::layers_to_json(d.layers));
    // A reference of the xref whose attribute keeps the xref's text style, as its definition
    // gave it.
    ent::Insert host_ref;
    host_ref.block = "X1";
    ent::Attrib width;
    width.tag = "W";
    width.text.style = "x1|standard";
    host_ref.attribs.push_back(width);
    const Handle placed = push_new(d, d.model, ent::EntityKind(host_ref));
    ASSERT_NE(brivok_doc::tables::find_named(d.text_styles, "X1|Standard"), nullptr);
    // What the host's file kept of a dependent layer and block goes with them to their new names.
    auto kept = std::make_shared<brivok_doc::Foreign>();
    kept->by_name[{"LAYER", "X1|WALL"}].xdict = Handle(0x70);
    kept->by_name[{"BLOCK_RECORD", "X1|DOOR"}].xdict = Handle(0x71);
    d.foreign = kept;
    ASSERT_TRUE(xref::bind::bind(writable(s), "x1", false).has_value());
    const Drawing& b = drawing(s);
    EXPECT_EQ(b.foreign->by_name.at({"LAYER", "X1$1$WALL"}).xdict, Handle(0x70));
    EXPECT_EQ(b.foreign->by_name.at({"BLOCK_RECORD", "X1$0$DOOR"}).xdict, Handle(0x71));
    EXPECT_FALSE(b.foreign->by_name.contains({"LAYER", "X1|WALL"}));
    EXPECT_EQ(b.layer("X1|WALL"), nullptr);
    ASSERT_NE(b.layer("X1$1$WALL"), nullptr);
    EXPECT_EQ(b.layer("X1$1$WALL")->linetype, "X1$0$DASHED");
    EXPECT_NE(b.block("X1$0$DOOR"), nullptr);
    EXPECT_EQ(b.block("X1|DOOR"), nullptr);
    const auto x1 = b.block("X1");
    EXPECT_FALSE(x1->xrefPath.has_value());
    EXPECT_EQ(x1->xrefStatus, xref::NotLoaded);
    EXPECT_EQ((*x1->entities.begin())->common.layer, "X1$1$WALL");
    EXPECT_EQ(last_of(x1->entities).kind.get_if<Type::Insert>()->block, "X1$0$DOOR");
    EXPECT_EQ((*b.block("X1$0$DOOR")->entities.begin())->common.layer, "X1$0$WOOD");
    EXPECT_EQ(layer_of(s, mine), "X1$1$WALL");
    EXPECT_EQ(*b.header.get("CLAYER")->if_text(), "X1$1$WALL");
    EXPECT_EQ(viewport_of(s, vp).frozenLayers, (std::vector<std::string>{"X1$1$WALL"}));
    const auto isolated = brivok_engine::cmd::kit::layers::read_record(b, brivok_engine::cmd::kit::layers::kIsolationVar);
    ASSERT_TRUE(isolated.has_value());
    const auto* bound = brivok_doc::tables::find_named(*isolated, "X1$1$WALL");
    ASSERT_NE(bound, nullptr);
    EXPECT_EQ(bound->linetype, "X1$0$DASHED");
    EXPECT_EQ(b.entity(placed)->kind.get_if<Type::Insert>()->attribs.at(0).text.style, "X1$0$Standard");
    EXPECT_NE(brivok_doc::tables::find_named(b.text_styles, "X1$0$Standard"), nullptr);
}

TEST(XrefBind, InsertTypeMergesIntoTheHostsSymbols) {
    Session s = Session::create();
    writable(s).layers.emplace_back("WALL");
    attach_plan(s, "X1");
    ASSERT_TRUE(xref::bind::bind(writable(s), "X1", true).has_value());
    const Drawing& d = drawing(s);
    EXPECT_EQ(d.layer("X1|WALL"), nullptr);
    EXPECT_EQ((*d.block("X1")->entities.begin())->common.layer, "WALL");
    EXPECT_NE(d.layer("WOOD"), nullptr);  // no host row: renamed in place
    EXPECT_NE(d.block("DOOR"), nullptr);
}

// The Insert type never merges one of the xref's blocks into a block that shows the xref: the
// xref itself (its file has a block of the xref's name) or a host block reaching a reference to
// it. Such a block keeps apart as XREF$0$NAME; a host block that does not show the xref merges.
TEST(XrefBind, InsertTypeNeverMakesTheXrefShowItself) {
    struct Case {
        const char* xref;
        bool host_door;      // the host has a block DOOR (a circle) ...
        bool door_shows;     // ... that reaches a reference to the xref through another block
        const char* door;    // what the xref's reference to its DOOR then names
        Type first;          // the first object of that block
    };
    for (const Case& c : {Case{"DOOR", false, false, "DOOR$0$DOOR", Type::Line},
                          Case{"X1", true, true, "X1$0$DOOR", Type::Line}, Case{"X1", true, false, "DOOR", Type::Circle}}) {
        SCOPED_TRACE(testing::Message() << c.xref << " " << c.door);
        Session s = Session::create();
        if (c.host_door) {
            Drawing& d = writable(s);
            auto door = std::make_shared<brivok_doc::tables::Block>("DOOR");
            push_new(d, door->entities, ent::EntityKind(ent::Circle{{0, 0, 0}, 1}));
            if (c.door_shows) push_new(d, door->entities, ref("FRAME"));
            auto frame = std::make_shared<brivok_doc::tables::Block>("FRAME");
            push_new(d, frame->entities, ref(c.xref));
            d.blocks.insert_or_assign("DOOR", std::move(door));
            d.blocks.insert_or_assign("FRAME", std::move(frame));
        }
        attach_plan(s, c.xref);
        ASSERT_TRUE(xref::bind::bind(writable(s), c.xref, true).has_value());
        const Drawing& d = drawing(s);
        EXPECT_EQ(last_of(d.block(c.xref)->entities).kind.get_if<Type::Insert>()->block, c.door);
        ASSERT_NE(d.block(c.door), nullptr);
        EXPECT_EQ((*d.block(c.door)->entities.begin())->kind.type(), c.first);
    }
}

// A dimension's block of the xref stays its own, in both types: a fresh anonymous block, not the
// host's block of the same name (which it would be merged into) nor a bound name holding "*".
TEST(XrefBind, AnXrefsAnonymousBlocksStayItsOwn) {
    for (const bool insert : {true, false}) {
        SCOPED_TRACE(insert ? "insert" : "bind");
        Session s = Session::create();
        Drawing& d = writable(s);
        auto host = std::make_shared<brivok_doc::tables::Block>("*D1");
        push_new(d, host->entities, line());
        d.blocks.insert_or_assign("*D1", host);
        attach_plan(s, "X1");
        Drawing& x = writable(s);
        auto own = std::make_shared<brivok_doc::tables::Block>("X1|*D1");
        own->anonymous = true;  // as the xref's *D1 comes in
        push_new(x, own->entities, ent::EntityKind(ent::Circle{{0, 0, 0}, 1}));
        x.blocks.insert_or_assign("X1|*D1", own);
        ent::Dimension dim;
        dim.block = "X1|*D1";
        const Handle h = push_new(x, brivok_doc::cow::make_mut(x.blocks.at("X1"))->entities, ent::EntityKind(dim));
        ASSERT_TRUE(xref::bind::bind(writable(s), "X1", insert).has_value());
        const Drawing& b = drawing(s);
        const auto named = b.block("X1")->entities.get(h)->kind.get_if<Type::Dimension>()->block;
        ASSERT_TRUE(named);
        EXPECT_NE(*named, "*D1");
        EXPECT_TRUE(named->starts_with("*D")) << *named;
        const auto bound = b.block(*named);
        ASSERT_NE(bound, nullptr);
        EXPECT_TRUE(bound->anonymous);
        EXPECT_EQ((*bound->entities.begin())->kind.type(), Type::Circle);
        EXPECT_EQ((*b.block("*D1")->entities.begin())->kind.type(), Type::Line) << "the host's own stays";
    }
}

TEST(XrefBind, RefusalsChangeNothingAndNumbersRunOut) {
    Session s = Session::create();
    attach_plan(s, "X1");
    writable(s).block_mut("X1")->xrefStatus = xref::Unloaded;
    auto plain = std::make_shared<brivok_doc::tables::Block>("PLAIN");
    writable(s).blocks.insert_or_assign("PLAIN", plain);
    const Drawing before = drawing(s);
    EXPECT_EQ(xref::bind::bind(writable(s), "x1", false).error(), "xref \"x1\" is not loaded");
    EXPECT_EQ(xref::bind::bind(writable(s), "PLAIN", false).error(), "\"PLAIN\" is not an xref");
    EXPECT_EQ(xref::bind::bind(writable(s), "NOPE", false).error(), "no xref \"NOPE\"");
    EXPECT_EQ(drawing(s).layers, before.layers);

    writable(s).block_mut("X1")->xrefStatus = xref::Loaded;
    for (int i = 0; i < 10'000; ++i) writable(s).layers.emplace_back("X1$" + std::to_string(i) + "$WALL");
    EXPECT_EQ(xref::bind::bind(writable(s), "X1", false).error(),
              "no free bound name for \"X1|WALL\" (10000 numbers taken)");
}

TEST(XrefXbind, BindsWhatTheSymbolNeedsAndRecognisesItsOwnCopy) {
    Session s = Session::create();
    attach_plan(s, "X1");
    auto r = xref::bind::xbind(writable(s), load::Sym::Layer, "X1|WALL");
    ASSERT_TRUE(r.has_value()) << r.error();
    EXPECT_EQ(*r, "X1$0$WALL");
    EXPECT_EQ(drawing(s).layer("X1$0$WALL")->linetype, "X1$0$DASHED");
    EXPECT_NE(drawing(s).layer("X1|WALL"), nullptr);
    const auto count = drawing(s).layers.size();
    EXPECT_EQ(*xref::bind::xbind(writable(s), load::Sym::Layer, "X1|WALL"), "X1$0$WALL");
    EXPECT_EQ(drawing(s).layers.size(), count);
    // An unrelated row of that name is never taken for the copy.
    writable(s).layer("X1$0$WALL")->color = brivok_color::Color::index(5);
    EXPECT_EQ(*xref::bind::xbind(writable(s), load::Sym::Layer, "X1|WALL"), "X1$1$WALL");

    auto door = xref::bind::xbind(writable(s), load::Sym::Block, "X1|DOOR");
    ASSERT_TRUE(door.has_value()) << door.error();
    EXPECT_EQ((*drawing(s).block("X1$0$DOOR")->entities.begin())->common.layer, "X1$0$WOOD");
    EXPECT_TRUE(drawing(s).block("X1$0$DOOR")->uniformScale);

    struct Case {
        std::string_view name, want;
    } refusals[] = {{"|WALL", "\"|WALL\" is not an xref-dependent name"},
                    {"X1|", "\"X1|\" is not an xref-dependent name"},
                    {"X2|WALL", "xref \"X2\" is not loaded"},
                    {"X1|NOPE", "no symbol \"X1|NOPE\""}};
    for (const auto& c : refusals) EXPECT_EQ(xref::bind::xbind(writable(s), load::Sym::Layer, c.name).error(), c.want);
}

// A block bound alone whose dimension draws an anonymous block of the xref: the picture is bound
// as a fresh anonymous block, not as X1$0$*D1 (no block name may hold a "*"); binding the block
// again adds nothing.
TEST(XrefXbind, AnonymousBlocksItNeedsStayAnonymous) {
    Session s = Session::create();
    attach_plan(s, "X1");
    Drawing& x = writable(s);
    auto picture = std::make_shared<brivok_doc::tables::Block>("X1|*D1");
    picture->anonymous = true;
    push_new(x, picture->entities, line());
    x.blocks.insert_or_assign("X1|*D1", std::move(picture));
    ent::Dimension dim;
    dim.block = "X1|*D1";
    push_new(x, brivok_doc::cow::make_mut(x.blocks.at("X1|DOOR"))->entities, ent::EntityKind(dim));
    ASSERT_EQ(*xref::bind::xbind(writable(s), load::Sym::Block, "X1|DOOR"), "X1$0$DOOR");
    const Drawing& d = drawing(s);
    const auto blocks = d.blocks.size();
    std::string named;
    for (const auto& e : d.block("X1$0$DOOR")->entities) {
        if (const auto* dm = e->kind.get_if<Type::Dimension>(); dm && dm->block) named = *dm->block;
    }
    EXPECT_TRUE(named.starts_with("*D")) << named;
    ASSERT_NE(d.block(named), nullptr);
    EXPECT_TRUE(d.block(named)->anonymous);
    for (const auto& [key, block] : d.blocks) EXPECT_EQ(key.find("$*"), std::string::npos) << key;
    EXPECT_EQ(*xref::bind::xbind(writable(s), load::Sym::Block, "X1|DOOR"), "X1$0$DOOR");
    EXPECT_EQ(drawing(s).blocks.size(), blocks);
}

// A block bound alone keeps the ties among its objects: its hatch follows the copy of its boundary,
// not the dependent block's object, which goes when the xref is reloaded or detached.
TEST(XrefXbind, ABoundBlocksHatchFollowsItsOwnBoundary) {
    Session s = Session::create();
    attach_plan(s, "X1");
    Drawing& d = writable(s);
    auto frame = std::make_shared<brivok_doc::tables::Block>("X1|FRAME");
    const Handle edge = push_new(d, frame->entities, line());
    ent::Hatch hatch;
    hatch.associative = true;
    hatch.loops.push_back(ent::HatchLoop{{}, true, {edge}});
    push_new(d, frame->entities, ent::EntityKind(std::move(hatch)));
    d.blocks.insert_or_assign("X1|FRAME", std::move(frame));
    ASSERT_EQ(xref::bind::xbind(writable(s), load::Sym::Block, "X1|FRAME").value_or(""), "X1$0$FRAME");
    std::vector<const ent::Entity*> copies;
    for (const auto& e : drawing(s).block("X1$0$FRAME")->entities) copies.push_back(e.get());
    ASSERT_EQ(copies.size(), 2u);
    EXPECT_NE(copies[0]->handle, edge);
    const auto* h = copies[1]->kind.get_if<Type::Hatch>();
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(h->loops[0].sources, std::vector<Handle>{copies[0]->handle});
    EXPECT_TRUE(h->associative);
}

// Renaming an xref takes its dependent symbols and blocks along: loading, binding and detaching
// under the new name find them, and nothing is left naming the old ones.
TEST(XrefRename, DependentNamesFollowTheXref) {
    Session s = Session::create();
    attach_plan(s, "A");
    Drawing& d = writable(s);
    push_new(d, d.model, ref("A"));
    const Handle mine = push_new(d, d.model, line(), "A|WALL");
    d.header.set_str("CLAYER", "A|WALL");
    const Handle vp = viewport(s, {"A|WALL"});
    ASSERT_TRUE(s.execute("rename", Json::parse(R"({"table":"block","from":"a","to":"B"})")));

    EXPECT_TRUE(names_with(s, "A|").empty());
    EXPECT_EQ(drawing(s).block("A|DOOR"), nullptr);
    ASSERT_NE(drawing(s).block("B|DOOR"), nullptr);
    ASSERT_NE(drawing(s).layer("B|WALL"), nullptr);
    EXPECT_EQ(drawing(s).layer("B|WALL")->linetype, "B|DASHED");
    EXPECT_NE(drawing(s).linetype("B|DASHED"), nullptr);
    EXPECT_EQ(last_of(drawing(s).block("B")->entities).kind.get_if<Type::Insert>()->block, "B|DOOR");
    EXPECT_EQ(layer_of(s, mine), "B|WALL");
    EXPECT_EQ(*drawing(s).header.get("CLAYER")->if_text(), "B|WALL");
    EXPECT_EQ(drawing(s).entity(vp)->kind.get_if<Type::Viewport>()->frozenLayers, std::vector<std::string>{"B|WALL"});

    EXPECT_EQ(load::detach(writable(s), "B"), 1u);
    EXPECT_TRUE(names_with(s, "B|").empty());
    Drawing after = drawing(s);
    for (const auto& issue : brivok_engine::audit::repair(after)) ADD_FAILURE() << issue.message;
}

// What a file kept of the xref's dependent records (their handles, other applications' data)
// follows them to the new name, their own data naming them by the old name naming the new one;
// detached, they take it along.
TEST(XrefRename, KeptDataOfDependentRecordsFollowsThem) {
    Session s = Session::create();
    attach_plan(s, "A");
    auto kept = std::make_shared<brivok_doc::Foreign>();
    const std::vector<brivok_doc::Identity> ids = {
        {"LAYER", "A|WALL"}, {"LTYPE", "A|DASHED"}, {"BLOCK_RECORD", "A|DOOR"}, {"BLOCK_RECORD", "A"}};
    for (const auto& id : ids) kept->by_name[id].xdata = {{1001, "OTHERAPP"}, {1000, id.second}};
    writable(s).foreign = kept;
    ASSERT_TRUE(s.execute("rename", Json::parse(R"({"table":"block","from":"A","to":"B"})")));
    const brivok_doc::Foreign& now = *drawing(s).foreign;
    for (const auto& [table, name] : ids) {
        const std::string moved = "B" + name.substr(1);
        EXPECT_FALSE(now.keeps(table, name)) << name;
        ASSERT_TRUE(now.by_name.contains({table, moved})) << moved;
        EXPECT_EQ(now.by_name.at({table, moved}).xdata, (std::vector<brivok_doc::entity::RawTag>{{1001, "OTHERAPP"}, {1000, moved}}));
    }
    ASSERT_TRUE(s.execute("-xref", Json::parse(R"({"option":"detach","names":"B"})")));
    EXPECT_TRUE(drawing(s).foreign->by_name.empty());
}

// The host's own current settings never name an xref's dependent symbol: the saved file leaves
// such symbols out while the xref is loaded, so new objects would sit on a layer, linetype or
// style that reopening replaces, or that a drawing whose xref file is gone lacks altogether.
TEST(XrefDependentUse, NoCurrentSettingTakesOne) {
    Session s = Session::create();
    attach_plan(s, "A");
    // A host object a file left on a dependent layer.
    const Handle stray = line_on(s, "A|WALL");
    struct Case {
        const char* id;
        std::string params;
        const char* refusal;
    };
    const Case cases[] = {
        {"layer.current", R"({"name":"a|wall"})", "`A|WALL` is an xref-dependent layer"},
        {"laymcur", R"({"handles":[")" + stray.hex() + R"("]})", "`A|WALL` is an xref-dependent layer"},
        {"linetype", R"({"current":"A|DASHED"})", "`A|DASHED` is an xref-dependent linetype"},
        {"style.current", R"({"name":"a|standard"})", "`A|Standard` is an xref-dependent text style"},
        {"dimstyle.current", R"({"name":"A|Standard"})", "`A|Standard` is an xref-dependent dimension style"},
        {"setvar", R"({"name":"clayer","value":"A|WALL"})", "`A|WALL` is an xref-dependent layer"},
        {"setvar", R"({"name":"CELTYPE","value":"A|DASHED"})", "`A|DASHED` is an xref-dependent linetype"},
        {"setvar", R"({"name":"TEXTSTYLE","value":"A|Standard"})", "`A|Standard` is an xref-dependent text style"},
        {"setvar", R"({"name":"DIMSTYLE","value":"A|Standard"})",
         "`A|Standard` is an xref-dependent dimension style"},
        {"setvar", R"({"name":"CMLEADERSTYLE","value":"A|Standard"})",
         "`A|Standard` is an xref-dependent multileader style"},
        {"setvar", R"({"name":"CTABLESTYLE","value":"A|Standard"})", "`A|Standard` is an xref-dependent table style"},
    };
    const auto before = *s.doc();
    const std::size_t steps = undo_depth(s);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.params);
        EXPECT_EQ(answer(s, c.id, c.params), std::string("invalid parameters for `") + c.id + "`: " + c.refusal);
    }
    EXPECT_EQ(*s.doc(), before);
    EXPECT_EQ(undo_depth(s), steps);
    // The typed faces that make one current say why and change nothing.
    EXPECT_EQ(typed(s, {"-layer", "s", "A|WALL", ""}).back(), "`A|WALL` is an xref-dependent layer");
    EXPECT_EQ(typed(s, {"text", "s", "A|Standard"}).back(), "`A|Standard` is an xref-dependent text style");
    s.cancel();
    EXPECT_EQ(drawing(s).header.str("CLAYER", "0"), "0");
    EXPECT_EQ(drawing(s).header.str("TEXTSTYLE", "Standard"), "Standard");
    // The host's own rows still become current.
    EXPECT_EQ(answer(s, "layer.current", R"({"name":"0"})"), "null");
}

// Nor do the host's own objects, layers and styles: PROPERTIES, the layer commands, MTEXT,
// TOLERANCE, MLEADERSTYLE and INSERT refuse to put them on an xref's layer, linetype, style or
// block, which a save drops while objects kept naming them. An xref's own layer may still take its linetypes.
TEST(XrefDependentUse, HostObjectsAndLayersTakeNone) {
    Session s = Session::create();
    attach_plan(s, "A");
    const Handle own = line_on(s, "0");
    const std::string handles = R"({"handles":[")" + own.hex() + R"("],)";
    struct Case {
        const char* id;
        std::string params;
        const char* refusal;
    };
    const Case cases[] = {
        {"properties.set", handles + R"("layer":" a|wall "})", "`A|WALL` is an xref-dependent layer"},
        {"properties.set", handles + R"("linetype":"a|dashed"})", "`A|DASHED` is an xref-dependent linetype"},
        {"properties.set", handles + R"("dimStyle":"A|Standard"})",
         "`A|Standard` is an xref-dependent dimension style"},
        {"layer.new", R"({"name":"N","linetype":"A|DASHED"})", "`A|DASHED` is an xref-dependent linetype"},
        {"layer.set", R"({"name":"0","linetype":"A|DASHED"})", "`A|DASHED` is an xref-dependent linetype"},
        {"mtext", R"({"at":[0,0],"text":"x","style":"a|standard"})", "`A|Standard` is an xref-dependent text style"},
        {"mleaderstyle", R"({"name":"Notes","textStyle":"a|standard"})",
         "`A|Standard` is an xref-dependent text style"},
        {"tolerance", R"({"at":[0,0],"text":"x","style":"a|standard"})",
         "`A|Standard` is an xref-dependent dimension style"},
    };
    const auto before = *s.doc();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.params);
        EXPECT_EQ(answer(s, c.id, c.params), std::string("invalid parameters for `") + c.id + "`: " + c.refusal);
    }
    EXPECT_EQ(*s.doc(), before);
    EXPECT_EQ(typed(s, {"-layer", "l", "A|DASHED", "0", ""}).back(),
              "Layer \"0\": `A|DASHED` is an xref-dependent linetype");
    EXPECT_EQ(typed(s, {"mtext", "0,0", "s", "A|Standard"}).back(), "`A|Standard` is an xref-dependent text style");
    s.cancel();
    // A reference of the host's own to the xref's block: INSERT and whatever places blocks.
    EXPECT_EQ(answer(s, "insert", R"({"name":"a|door","at":[0,0]})"), "`A|DOOR` is an xref-dependent block");
    EXPECT_EQ(typed(s, {"-insert", "A|DOOR"}).back(), "`A|DOOR` is an xref-dependent block");
    s.cancel();
    // A multileader's block content too: the saved multileader came back with none.
    EXPECT_EQ(answer(s, "mleader", R"({"points":[[0,0],[10,10]],"block":"a|door"})"),
              "invalid parameters for `mleader`: `A|DOOR` is an xref-dependent block");
    EXPECT_EQ(typed(s, {"mleader", "o", "c", "b", "a|door"}).back(), "`A|DOOR` is an xref-dependent block");
    s.cancel();
    EXPECT_EQ(*s.doc(), before);
    EXPECT_EQ(answer(s, "layer.set", R"({"name":"A|WALL","linetype":"A|DASHED","color":3})"), "null");
    EXPECT_EQ(drawing(s).layer("A|WALL")->color, brivok_color::Color::index(3));
}

// Nor do the host's dimension styles and overrides: a text style, linetype or arrow block of an
// xref is refused as one the drawing lacks, since the saved file leaves it out. They took one,
// and the style came back from the file with the standard text style and no arrow.
TEST(XrefDependentUse, NoDimensionStyleOfTheHostNamesOne) {
    Session s = Session::create();
    attach_plan(s, "A");
    const std::string dim = answer(s, "dimlinear", R"({"p1":[0,0],"p2":[10,0],"at":[5,5]})");
    const std::string handle = Json::parse(dim).at("handle").get<std::string>();
    const auto before = *s.doc();
    const std::size_t steps = undo_depth(s);
    const std::string styled =
        answer(s, "dimstyle", R"({"name":"Standard","textStyle":"A|Standard","DIMBLK":"a|door","DIMLTYPE":"A|DASHED"})");
    EXPECT_EQ(Json::parse(styled).at("ignored"), Json::parse(R"(["DIMBLK","DIMLTYPE","textStyle"])"));
    struct Case {
        const char* id;
        std::string params;
        const char* refusal;
    };
    const Case cases[] = {
        {"dimoverride", R"({"handles":[")" + handle + R"("],"DIMTXSTY":"A|Standard"})",
         "no valid dimension variables given (ignored: DIMTXSTY)"},
        {"setvar", R"({"name":"DIMTXSTY","value":"a|standard"})", "`A|Standard` is an xref-dependent text style"},
        {"setvar", R"({"name":"DIMLDRBLK","value":"A|DOOR"})", "`A|DOOR` is an xref-dependent block"},
        {"setvar", R"({"name":"DIMLTEX1","value":"A|DASHED"})", "`A|DASHED` is an xref-dependent linetype"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.params);
        EXPECT_EQ(answer(s, c.id, c.params), std::string("invalid parameters for `") + c.id + "`: " + c.refusal);
    }
    EXPECT_EQ(*s.doc(), before);
    EXPECT_EQ(undo_depth(s), steps);
}

// No rename takes an xref's symbol for the host: its objects would move onto a host row, and its
// next load would bring the old row back beside it. The xref itself is still renamed whole.
TEST(XrefDependentUse, NoRenameTakesOne) {
    Session s = Session::create();
    attach_plan(s, "A");
    struct Case {
        const char* id;
        const char* params;
        const char* refusal;
        const char* refused_by = nullptr;  // a layer's rename is layer.set's, whose refusal it is
    };
    const Case cases[] = {
        {"layer.set", R"({"name":"a|wall","newName":"W"})", "`A|WALL` is an xref-dependent layer"},
        {"rename", R"({"from":"A|WALL","to":"W"})", "`A|WALL` is an xref-dependent layer", "layer.set"},
        {"rename", R"({"table":"ltype","from":"a|dashed","to":"D"})", "`A|DASHED` is an xref-dependent linetype"},
        {"rename", R"({"table":"block","from":"A|DOOR","to":"D"})", "`A|DOOR` is an xref-dependent block"},
        {"style.rename", R"({"from":"A|Standard","to":"S"})", "`A|Standard` is an xref-dependent text style"},
        {"dimstyle.rename", R"({"from":"A|Standard","to":"S"})", "`A|Standard` is an xref-dependent dimension style"},
        {"rename", R"({"table":"mleaderstyle","from":"A|Standard","to":"S"})",
         "`A|Standard` is an xref-dependent multileader style"},
        {"rename", R"({"table":"tablestyle","from":"a|standard","to":"S"})",
         "`A|Standard` is an xref-dependent table style"},
    };
    const auto before = *s.doc();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.params);
        const std::string by = c.refused_by != nullptr ? c.refused_by : c.id;
        EXPECT_EQ(answer(s, c.id, c.params), "invalid parameters for `" + by + "`: " + c.refusal);
    }
    EXPECT_EQ(*s.doc(), before);
    EXPECT_EQ(typed(s, {"-rename", "b", "A|DOOR", "D"}).back(), "`A|DOOR` is an xref-dependent block");
    s.cancel();
    EXPECT_EQ(*s.doc(), before);
    EXPECT_EQ(answer(s, "rename", R"({"table":"block","from":"A","to":"B"})"), "null");
    EXPECT_NE(drawing(s).layer("B|WALL"), nullptr);
}

// A bound name holds at most 255 bytes, as every symbol name: binding refuses, changing nothing,
// when the xref's name and a symbol's name make a longer one. It made X$0$DASHED of 257 bytes.
TEST(XrefBind, BoundNamesFitTheNameLimit) {
    for (const std::size_t length : {240u, 248u}) {
        SCOPED_TRACE(length);
        Session s = Session::create();
        const std::string name(length, 'X');
        attach_plan(s, name);
        const auto before = *s.doc();
        const std::string bind = Json{{"option", "bind"}, {"names", name}}.dump();
        const std::string xbind = Json{{"type", "layer"}, {"names", name + "|WALL"}}.dump();
        if (length == 248) {
            const std::string refusal =
                "the bound name of \"" + name.substr(0, 60) + "…\" would be longer than 255 bytes";
            EXPECT_EQ(answer(s, "-xref", bind), "invalid parameters for `-xref`: " + refusal);
            EXPECT_EQ(answer(s, "xbind", xbind), "invalid parameters for `xbind`: " + refusal);
            EXPECT_EQ(*s.doc(), before);
            continue;
        }
        EXPECT_EQ(answer(s, "xbind", xbind), R"({"bound":[")" + name + R"($0$WALL"]})");
        EXPECT_EQ(answer(s, "-xref", bind), R"({"bound":[")" + name + R"("]})");
        for (const auto& l : drawing(s).layers) EXPECT_LE(l.name.size(), 255u) << l.name;
        for (const auto& l : drawing(s).linetypes) EXPECT_LE(l.name.size(), 255u) << l.name;
    }
}
