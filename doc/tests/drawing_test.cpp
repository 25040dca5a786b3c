/*
 * Checks a drawing as a whole: what fresh drawings hold, how entities get handles and are found
 * again, how names are matched, and how comparison and kept file data follow a change. Tests that
 * add entities rely on the handle counter starting at 256, so expected handles depend on the order
 * of the add calls. A copied drawing shares its chunks, blocks and foreign record with the first
 * until one side changes them, and several tests hold on to such a copy to show that it stays as
 * it was. The DrawingKept tests make an edit and then hand the earlier drawing to
 * forget_kept_of_gone.
 */
#include "doc/drawing.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "doc/constraint.hpp"
#include "doc/entity/entity.hpp"
#include "doc/foreign.hpp"
#include "doc/plot_style.hpp"
#include "doc/tables/group.hpp"

using brivok_doc::ArrayParams;
using brivok_doc::Drawing;
using brivok_doc::Handle;
using brivok_doc::HandleCounter;
using brivok_doc::RectArray;
using brivok_doc::Space;
using brivok_doc::entity::Common;
using brivok_doc::entity::Entity;
using brivok_doc::entity::Insert;
using brivok_doc::entity::Text;
using brivok_doc::entity::Viewport;
using brivok_doc::tables::Block;
using brivok_doc::tables::Layer;

namespace {

Common on_layer(std::string layer) {
    Common c;
    c.layer = std::move(layer);
    return c;
}

// Adds a plain text entity and gives back its handle. A refused add is reported but does not end
// the test: the caller gets Handle() instead, so its own comparisons go on without reading a
// missing result.
Handle add(Drawing& d, const Space& s = Space::model(), std::string layer = "0") {
    auto h = d.add(s, on_layer(std::move(layer)), Text{});
    EXPECT_TRUE(h) << h.error().message();
    return h.value_or(Handle());
}

// Keeps the list's order, so comparing the result checks order and spelling as well as presence.
std::vector<std::string> names(const auto& list) {
    std::vector<std::string> out;
    for (const auto& r : list) out.push_back(r.name);
    return out;
}

// Writes to the map directly under the exact spelling given, which lets a test hold two blocks
// whose names differ only in case. A block already under that key is replaced.
void put_block(Drawing& d, const std::string& name) {
    d.blocks[name] = std::make_shared<Block>(name);
}

}  // namespace

TEST(Drawing, Bare) {
    const Drawing d = Drawing::bare();
    EXPECT_EQ(names(d.layers), (std::vector<std::string>{"0", "Defpoints"}));
    EXPECT_TRUE(d.layers[0].plot);
    EXPECT_FALSE(d.layers[1].plot);
    // A default-made Layer is layer "0" itself, so the whole record can be compared.
    EXPECT_EQ(d.layers[0], Layer());
    EXPECT_EQ(names(d.linetypes), (std::vector<std::string>{"ByBlock", "ByLayer", "Continuous"}));
    EXPECT_TRUE(d.linetypes[0].elements.empty() && d.linetypes[0].description.empty());
    EXPECT_EQ(d.linetypes[2].description, "Solid line");
    EXPECT_EQ(names(d.text_styles), (std::vector<std::string>{"Standard"}));
    EXPECT_EQ(names(d.mleader_styles), (std::vector<std::string>{"Standard"}));
    // The inner braces are one default-made style, so this checks the count and the contents
    // together.
    EXPECT_EQ(d.dim_styles, (std::vector<brivok_doc::tables::DimStyle>{{}}));
    EXPECT_EQ(d.table_styles, (std::vector<brivok_doc::tables::TableStyle>{{}}));
    EXPECT_EQ(names(d.mline_styles), (std::vector<std::string>{"STANDARD"}));
    ASSERT_EQ(d.layouts.size(), 2u);
    EXPECT_EQ(d.layouts[0].name, "Layout1");
    EXPECT_EQ(d.layouts[0].tabOrder, 1u);
    EXPECT_EQ(d.layouts[1].name, "Layout2");
    EXPECT_EQ(d.layouts[1].tabOrder, 2u);
    EXPECT_TRUE(d.header.vars.empty());
    // next() only tells which handle comes next, here on a const drawing; take() is the call that
    // uses one up.
    EXPECT_EQ(d.next_handle.next(), 256u);
    EXPECT_EQ(d.entity_count(), 0u);
    EXPECT_TRUE(d.blocks.empty() && d.views.empty() && d.groups.empty() && d.hidden_objects.empty());
}

TEST(Drawing, MetricAndImperial) {
    const Drawing m = Drawing::new_metric(), i = Drawing::new_imperial();
    EXPECT_EQ(m.header.str("DIMSTYLE", ""), "ISO-25");
    EXPECT_EQ(m.header.i64("INSUNITS", 0), 4);
    EXPECT_EQ(i.header.str("DIMSTYLE", ""), "Standard");
    EXPECT_EQ(i.header.i64("INSUNITS", 0), 1);
    EXPECT_EQ(names(m.layers), (std::vector<std::string>{"0", "Defpoints"}));
    EXPECT_EQ(names(m.dim_styles), (std::vector<std::string>{"Standard", "ISO-25"}));
    EXPECT_EQ(names(i.dim_styles), (std::vector<std::string>{"Standard"}));
    // Addresses are compared: the result points into the drawing's own list, so it holds only
    // while that list is left alone.
    EXPECT_EQ(m.current_dim_style(), &m.dim_styles[1]);
    EXPECT_EQ(i.current_dim_style(), &i.dim_styles[0]);
    // Leaders and tables are sized as the drawing's dimensions are.
    for (const Drawing* d : {&m, &i}) {
        const auto& dim = *d->current_dim_style();
        ASSERT_EQ(d->mleader_styles.size(), 1u);
        EXPECT_EQ(d->mleader_styles[0].textHeight, dim.textHeight);
        EXPECT_EQ(d->mleader_styles[0].arrowSize, dim.arrowSize);
        // Follows from the current style: an arrow of 2.5 in ISO-25 gives 5, one of 0.18 in
        // Standard gives 0.36.
        EXPECT_EQ(d->mleader_styles[0].dogleg, 2 * dim.arrowSize);
        ASSERT_EQ(d->table_styles.size(), 1u);
        EXPECT_EQ(d->table_styles[0].textHeight, dim.textHeight);
    }
    EXPECT_EQ(m.mleader_styles[0].landingGap, m.current_dim_style()->textGap);
    EXPECT_EQ(m.table_styles[0].margin, m.current_dim_style()->textGap);
    // Standard's sizes are the defaults of these two styles, so an imperial drawing has them
    // unchanged, gaps included.
    EXPECT_EQ(i.mleader_styles[0], brivok_doc::tables::MLeaderStyle{});
    EXPECT_EQ(i.table_styles[0], brivok_doc::tables::TableStyle{});
}

TEST(Drawing, AddTakesHandlesFrom256) {
    Drawing d = Drawing::bare();
    EXPECT_EQ(add(d), Handle(256));
    // The second handle is 257, which hex() writes as 101 without a prefix.
    EXPECT_EQ(add(d).hex(), "101");
    // Spaces share one counter, so the entity on paper gets 258 and its handle alone is enough to
    // find it.
    const Handle paper = add(d, Space::paper("Layout2"));
    EXPECT_EQ(d.entity_count(), 3u);
    EXPECT_EQ(d.space_of(Handle(256)), Space::model());
    EXPECT_EQ(d.space_of(paper), Space::paper("Layout2"));
    EXPECT_EQ(d.space(Space::paper("Layout2"))->len(), 1u);
    EXPECT_EQ(d.entity(paper)->handle, paper);
    EXPECT_EQ(d.entity(Handle(5)), nullptr);
    EXPECT_EQ(d.space_of(Handle(5)), std::nullopt);
}

TEST(Drawing, AddToMissingLayout) {
    Drawing d = Drawing::bare();
    const std::size_t layers = d.layers.size();
    // The first name does not exist at all; the second differs from Layout1 only in case, which is
    // enough for add to refuse it.
    for (const char* name : {"Layout3", "layout1"}) {
        SCOPED_TRACE(name);
        // Each try names a layer of its own, so the layer count below shows what a refused add
        // leaves behind.
        auto r = d.add(Space::paper(name), on_layer(std::string("New") + name), Text{});
        ASSERT_FALSE(r);
        EXPECT_EQ(r.error().message(), std::string("no such space Paper(\"") + name + "\")");
    }
    // The handles stay taken and the layers stay, though nothing was stored.
    EXPECT_EQ(d.next_handle.next(), 258u);
    EXPECT_EQ(d.layers.size(), layers + 2);
    EXPECT_EQ(d.entity_count(), 0u);
    // layout() ignores case but a space needs the exact name, so a name found through layout()
    // must be passed on in its stored spelling.
    EXPECT_NE(d.layout("layout1"), nullptr);
    EXPECT_EQ(d.space(Space::paper("layout1")), nullptr);
    // Quotes, backslashes and line breaks are escaped in the debug form, which add's error message
    // also uses for the space.
    EXPECT_EQ(Space::paper("a\"b\\c\n").debug(), R"(Paper("a\"b\\c\n"))");
    EXPECT_EQ(Space::model().debug(), "Model");
}

TEST(Drawing, AddAsIsLeavesTheLayerTable) {
    Drawing d = Drawing::bare();
    const std::size_t layers = d.layers.size();
    // Unlike add, this call does not create the layer the entity names, so the entity may refer to
    // one that is not in the table.
    auto h = d.add_as_is(Space::paper("Layout1"), on_layer("Unlisted"), Text{});
    ASSERT_TRUE(h);
    EXPECT_EQ(d.layers.size(), layers);
    EXPECT_EQ(d.entity(*h)->common.layer, "Unlisted");
    EXPECT_EQ(d.space_of(*h), Space::paper("Layout1"));
}

TEST(Drawing, AddNeverReusesAHandle) {
    Drawing d = Drawing::bare();
    // A store filled past the counter: the counter's next handles are taken already.
    ASSERT_TRUE(d.model.push(Entity{Handle(256), {}, Text{}}));
    // Pushing into the stores leaves the counter at 256. The add below has to pass over 256 in
    // model space and 257 on a layout, so looking for a taken handle in one store would not do.
    ASSERT_TRUE(d.layouts[0].entities.push(Entity{Handle(257), {}, Text{}}));
    EXPECT_EQ(add(d), Handle(258));
    EXPECT_EQ(d.entity_count(), 3u);

    // Once the largest handle is given out, adding fails instead of repeating it.
    d.next_handle = HandleCounter(UINT64_MAX);
    // The largest value is still a usable handle; only the add after it fails, and the counter
    // does not wrap round to small numbers.
    EXPECT_EQ(add(d), Handle(UINT64_MAX));
    auto r = d.add(Space::model(), {}, Text{});
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().message(), "handle space exhausted");
    // Three from before and the one with the largest handle; the refused add stored nothing.
    EXPECT_EQ(d.entity_count(), 4u);
}

// A viewport added with an id another sheet's viewport holds (a copy of one) takes the next free
// id; an id nobody holds is kept as given.
TEST(Drawing, AddedViewportTakesAFreeId) {
    Drawing d = Drawing::bare();
    // Reads the id from the stored entity, since add may have changed it there. The pointer is
    // used unchecked, so pass only handles of viewports.
    auto vp_id = [&](Handle h) { return d.entity(h)->kind.get_if<brivok_doc::entity::EntityKind::Type::Viewport>()->id; };
    auto add_vp = [&](const Space& s, std::uint32_t id) {
        Viewport vp;
        vp.id = id;
        auto h = d.add_as_is(s, {}, vp);
        EXPECT_TRUE(h);
        return h.value_or(Handle());
    };
    // Ids 1, 2 and 7 are unused when they arrive, so they are kept, leaving a gap from 3 to 6.
    const Handle sheet = add_vp(Space::paper("Layout1"), 1);
    const Handle first = add_vp(Space::paper("Layout1"), 2);
    const Handle other = add_vp(Space::paper("Layout2"), 7);
    EXPECT_EQ(vp_id(sheet), 1u);
    EXPECT_EQ(vp_id(first), 2u);
    EXPECT_EQ(vp_id(other), 7u);
    // Copies of the sheet's own viewport and of the others, in the same or another layout.
    EXPECT_EQ(vp_id(add_vp(Space::paper("Layout1"), 1)), 8u);
    // The id given is one above the highest held on any layout: 8 is the highest by now, so this
    // one gets 9, and the gap from 3 to 6 is not filled.
    EXPECT_EQ(vp_id(add_vp(Space::paper("Layout2"), 2)), 9u);
    EXPECT_EQ(vp_id(add_vp(Space::paper("Layout1"), 7)), 10u);
    // Nobody holds 20, so it stays, although 11 would have come next.
    EXPECT_EQ(vp_id(add_vp(Space::paper("Layout1"), 20)), 20u);
}

TEST(Drawing, CopyAndModifyKeepsOtherChunks) {
    Drawing a = Drawing::bare();
    for (int k = 0; k < 5000; ++k) add(a);
    put_block(a, "B");
    Drawing b = a;
    ASSERT_TRUE(b.model.same_as(a.model));
    // The map holds shared pointers, so this compares identity: the copy has the very same block,
    // not an equal one.
    EXPECT_EQ(b.blocks.at("B"), a.blocks.at("B"));

    // The handles run from 256 to 5255 in order of adding, so this is the entity of loop step
    // 3000.
    const Handle target(256 + 3000);
    ASSERT_TRUE(b.modify_entity(target, [](Entity& e) { e.common.layer = "Changed"; }));
    EXPECT_EQ(a.entity(target)->common.layer, "0");
    EXPECT_EQ(b.entity(target)->common.layer, "Changed");
    const auto ca = a.model.chunk_slices(), cb = b.model.chunk_slices();
    ASSERT_EQ(ca.size(), cb.size());
    std::size_t changed = 0;
    for (std::size_t i = 0; i < ca.size(); ++i) {
        // The comparison counts as 0 or 1, so the sum is the number of chunks that differ.
        changed += ca[i]->serial() != cb[i]->serial();
        // Equal serials and being the same chunk must go together; otherwise a reader that
        // compares serials would miss a change or see one that is not there.
        EXPECT_EQ(ca[i] == cb[i], ca[i]->serial() == cb[i]->serial());
    }
    EXPECT_EQ(changed, 1u);

    // Blocks are copied when changed, not before.
    b.block_mut("b")->description = "mine";
    // Asking for a block to change gives b a record of its own; writing through the shared one
    // would have changed a as well.
    EXPECT_NE(b.blocks.at("B"), a.blocks.at("B"));
    EXPECT_EQ(a.blocks.at("B")->description, "");
    EXPECT_EQ(b.block_mut("missing"), nullptr);

    auto missing = b.modify_entity(Handle(1), [](Entity&) {});
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().message(), "no such entity Handle(1)");
}

TEST(Drawing, RemoveEntity) {
    Drawing d = Drawing::bare();
    const Handle m = add(d), p = add(d, Space::paper("Layout1"));
    const Drawing before = d;
    // Looking for an unknown handle gives null and must leave the stores shared with the copy, not
    // rewrite them with equal contents.
    EXPECT_EQ(d.remove_entity(Handle(4242)), nullptr);
    EXPECT_TRUE(d.model.same_as(before.model));
    EXPECT_TRUE(d.layouts[0].entities.same_as(before.layouts[0].entities));
    // The removed entity is handed back, while the copy made before still counts both.
    EXPECT_EQ(d.remove_entity(p)->handle, p);
    EXPECT_EQ(d.remove_entity(m)->handle, m);
    EXPECT_EQ(d.entity_count(), 0u);
    EXPECT_EQ(before.entity_count(), 2u);
}

TEST(Drawing, EntitiesInBlocksBelongToNoSpace) {
    Drawing d = Drawing::bare();
    auto b = std::make_shared<Block>("B");
    ASSERT_TRUE(b->entities.push(Entity{Handle(900), {}, Text{}}));
    d.blocks["B"] = b;
    // Contents of a block are left out of the count and out of handle lookups, so they have to be
    // changed through the block and not through modify_entity.
    EXPECT_EQ(d.entity_count(), 0u);
    EXPECT_EQ(d.entity(Handle(900)), nullptr);
    auto r = d.modify_entity(Handle(900), [](Entity&) {});
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().message(), "no such entity Handle(900)");
    // A handle in two stores (which no operation makes) is found in model space first.
    ASSERT_TRUE(d.layouts[1].entities.push(Entity{Handle(5), {}, Text{}}));
    ASSERT_TRUE(d.model.push(Entity{Handle(5), on_layer("M"), Text{}}));
    // Model space wins although the layout's entity was pushed first, so the answer does not
    // depend on the order of insertion.
    EXPECT_EQ(d.space_of(Handle(5)), Space::model());
    EXPECT_EQ(d.entity(Handle(5))->common.layer, "M");
}

TEST(Drawing, LookupsIgnoreAsciiCase) {
    Drawing d = Drawing::bare();
    // True means that a layer was created. Here the name matches Defpoints when case is ignored,
    // so the table stays at two.
    EXPECT_FALSE(d.ensure_layer("DEFPOINTS"));
    EXPECT_EQ(d.layers.size(), 2u);
    EXPECT_TRUE(d.ensure_layer("Walls"));
    EXPECT_FALSE(d.ensure_layer("WALLS"));
    // The first spelling is kept; asking again as WALLS does not rename it.
    EXPECT_EQ(d.layers.back().name, "Walls");
    d.layers.push_back(Layer("walls"));
    EXPECT_EQ(d.layer("wALLS"), &d.layers[2]);  // the first match wins
    EXPECT_EQ(d.layer("Wall"), nullptr);
    EXPECT_EQ(d.layer(""), nullptr);
    EXPECT_NE(d.linetype("continuous"), nullptr);
    EXPECT_NE(d.text_style("STANDARD"), nullptr);
    EXPECT_EQ(d.layout("LAYOUT2"), &d.layouts[1]);
    // Non-ASCII letters do not fold.
    d.ensure_layer("Ä");
    // Only the letters A to Z fold, so these two names stand for two different layers.
    EXPECT_EQ(d.layer("ä"), nullptr);

    // Case is ignored by the lookup, not by the map, so both keys can be present at once.
    put_block(d, "door");
    put_block(d, "DOOR");
    EXPECT_EQ(d.block("DOOR")->name, "DOOR");  // the exact key first
    EXPECT_EQ(d.block("Door")->name, "DOOR");  // else the first in key order ("D" < "d")
    EXPECT_EQ(d.block("window"), nullptr);
}

TEST(Drawing, Visibility) {
    Drawing d = Drawing::bare();
    d.layers.push_back(Layer("Frozen"));
    d.layers.back().frozen = true;
    d.layers.push_back(Layer("Off"));
    d.layers.back().on = false;
    d.layers.push_back(Layer("Locked"));
    d.layers.back().locked = true;
    // To be shown, an entity needs its own flag set, a handle that is not hidden, and a layer that
    // is on and not frozen. A locked layer still shows, and so does a name missing from the table.
    // FROZEN finds the layer Frozen, so case does not matter here either.
    struct Case {
        const char* layer;
        bool visible_flag;
        bool hidden;
        bool shown;
    } cases[] = {
        {"0", true, false, true},        {"Missing", true, false, true}, {"FROZEN", true, false, false},
        {"Off", true, false, false},     {"Locked", true, false, true},  {"0", false, false, false},
        {"0", true, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.layer);
        // The entity is never added to the drawing: the check works from the entity passed in and
        // its handle.
        Entity e{Handle(300), on_layer(c.layer), Text{}};
        e.common.visible = c.visible_flag;
        // The set outlives a loop step, so it is emptied before the next case.
        d.hidden_objects.clear();
        if (c.hidden) d.hidden_objects.insert(Handle(300));
        EXPECT_EQ(d.is_visible(e), c.shown);
        EXPECT_EQ(d.is_hidden_object(Handle(300)), c.hidden);
    }
}

TEST(Drawing, AnonymousBlockNames) {
    Drawing d = Drawing::bare();
    EXPECT_EQ(d.anonymous_block_name("*U"), "*U1");
    put_block(d, "*U1");
    put_block(d, "*u2");
    put_block(d, "*U04");  // no candidate has a leading zero
    put_block(d, "*UX5");
    // 1 and 2 are taken, the second in lower case; *U04 and *UX5 block nothing, so 3 is the lowest
    // free number.
    EXPECT_EQ(d.anonymous_block_name("*U"), "*U3");
    put_block(d, "*U3");
    EXPECT_EQ(d.anonymous_block_name("*U"), "*U4");
    EXPECT_EQ(d.anonymous_block_name("*D"), "*D1");
    // The prefix comes back as it was given, but names in either case count as taken, so *U1 to
    // *U3 rule out 1 to 3.
    EXPECT_EQ(d.anonymous_block_name("*u"), "*u4");

    // Every candidate taken: no name rather than one that would overwrite a block.
    Drawing full = Drawing::bare();
    // Null records are enough, because the search has to get by on the names alone.
    for (int n = 1; n <= 1'000'001; ++n) full.blocks.emplace(std::string(1, 'X').append(std::to_string(n)), nullptr);
    EXPECT_EQ(full.anonymous_block_name("X"), std::nullopt);
    full.blocks.erase("X777");
    // The one gap is found again, with the case of the prefix asked for.
    EXPECT_EQ(full.anonymous_block_name("x"), "x777");
}

TEST(Drawing, ArrayParamsOfReference) {
    Drawing d = Drawing::bare();
    // The record stands for 2 by 1 items, and the loop below puts two references in the block so
    // that both agree.
    ArrayParams params{std::string("Src"), RectArray{2, 1, 5.0, 0.0, 0.0, 0.0}, 1, 0.0, {}, std::nullopt};
    auto arr = std::make_shared<Block>("*U1");
    arr->array = params;
    for (std::uint64_t h : {900, 901}) {
        Insert ins;
        // Both spellings differ from the record's Src, so the result shows which of the three
        // names was used.
        ins.block = h == 900 ? "SRC" : "src";
        ASSERT_TRUE(arr->entities.push(Entity{Handle(h), {}, ins}));
    }
    d.blocks["*U1"] = arr;
    put_block(d, "Plain");

    Insert ref;
    ref.block = "*u1";
    // The reference says *u1 and the block is *U1, so the block is found without regard to case.
    const auto got = d.array_params(Entity{Handle(300), {}, ref});
    ASSERT_TRUE(got);
    // The source name is taken from a reference inside the block, not from the record, and goes
    // into the result only.
    EXPECT_EQ(got->source, "SRC");
    EXPECT_EQ(d.blocks.at("*U1")->array->source, "Src");  // the stored record is not changed

    ref.block = "Plain";
    // Plain is an existing block without an array record, so a reference to it is an ordinary one;
    // a missing block and an entity that is no reference give nothing either.
    EXPECT_FALSE(d.array_params(Entity{Handle(300), {}, ref}));
    ref.block = "Missing";
    EXPECT_FALSE(d.array_params(Entity{Handle(300), {}, ref}));
    EXPECT_FALSE(d.array_params(Entity{Handle(300), {}, Text{}}));
    // Contents that disagree with the record: an ordinary reference.
    d.block_mut("*U1")->entities.remove(Handle(901));
    ref.block = "*U1";
    // One reference is left where the record stands for two.
    EXPECT_FALSE(d.array_params(Entity{Handle(300), {}, ref}));
}

TEST(Drawing, MultilineStyles) {
    using brivok_doc::entity::mline::MLineStyle;
    Drawing d = Drawing::bare();
    MLineStyle wide;
    wide.name = "Wide";
    wide.description = "two metres";
    d.mline_styles.push_back(wide);
    // Blanks and tabs around the name are dropped and case is ignored, but the rest has to match
    // in full.
    EXPECT_EQ(d.mline_style(" wide\t")->name, "Wide");
    EXPECT_EQ(d.mline_style("Wid"), nullptr);

    // The current style is found in steps: the one named by CMLSTYLE, then STANDARD from the list,
    // then a default-made style when the list has neither.
    EXPECT_EQ(d.current_mline_style().name, "STANDARD");  // no CMLSTYLE
    d.header.set_str("CMLSTYLE", "  WIDE ");
    EXPECT_EQ(d.current_mline_style(), wide);
    d.header.set_str("CMLSTYLE", "missing");
    EXPECT_EQ(d.current_mline_style().name, "STANDARD");
    d.header.set_i64("CMLSTYLE", 3);  // not text: looks for STANDARD
    // The changed text tells the drawing's own STANDARD from a default-made one with the same
    // name.
    d.mline_styles[0].description = "mine";
    EXPECT_EQ(d.current_mline_style().description, "mine");
    d.mline_styles.clear();
    EXPECT_EQ(d.current_mline_style(), MLineStyle());
}

TEST(Drawing, SameContentSeesEveryMember) {
    Drawing base = Drawing::new_imperial();
    // These get handles 0x100 to 0x102 and the one on Layout1 gets 0x103; the changes listed
    // further down use these numbers.
    for (int i = 0; i < 3; ++i) add(base);
    auto block = std::make_shared<Block>("B");
    base.blocks["B"] = block;
    (void)add(base, Space::paper("Layout1"));
    const Drawing copy = base;
    EXPECT_TRUE(brivok_doc::same_content(base, copy));

    // Rewriting what is there, or holding equal entities in other chunks and records, is no change.
    Drawing rewritten = base;
    (void)rewritten.modify_entity(Handle(0x100), [](Entity& e) { e.common.layer = "0"; });
    rewritten.blocks["B"] = std::make_shared<Block>(*block);
    // Makes sure the rewrite really gave the model new storage; if it were still shared, the next
    // check would prove nothing about comparing contents.
    EXPECT_FALSE(rewritten.model.same_as(base.model));
    EXPECT_TRUE(brivok_doc::same_content(base, rewritten));
    Drawing rechunked = base;
    // The entities and their order stay the same and only the chunk borders move, so chunks cannot
    // simply be compared pair by pair.
    rechunked.model.split_chunk(0);
    EXPECT_TRUE(brivok_doc::same_content(base, rechunked));

    // One change for each part of the drawing that must count. A new member of Drawing needs an
    // entry here, or a comparison that forgets it will go unnoticed.
    const std::pair<const char*, std::function<void(Drawing&)>> changes[] = {
        {"an entity", [](Drawing& d) { (void)d.modify_entity(Handle(0x101), [](Entity& e) { e.common.layer = "X"; }); }},
        {"the draw order", [](Drawing& d) { d.model.send_to_back(Handle(0x102)); }},
        {"a removed entity", [](Drawing& d) { d.remove_entity(Handle(0x101)); }},
        {"a layout's entity", [](Drawing& d) { d.remove_entity(Handle(0x103)); }},
        {"a layout", [](Drawing& d) { d.layouts[0].tabOrder = 9; }},
        {"the handle counter", [](Drawing& d) { (void)d.next_handle.take(); }},
        {"the header", [](Drawing& d) { d.header.set_i64("MIRRTEXT", 1); }},
        {"a block", [](Drawing& d) { d.block_mut("B")->description = "changed"; }},
        {"a block's entities", [](Drawing& d) { (void)d.block_mut("B")->entities.push(Entity{Handle(0x900), {}, Text{}}); }},
        {"a new block", [](Drawing& d) { d.blocks["C"] = std::make_shared<Block>("C"); }},
        {"a layer", [](Drawing& d) { d.layers[0].locked = true; }},
        {"a linetype", [](Drawing& d) { d.linetypes.pop_back(); }},
        {"a text style", [](Drawing& d) { d.text_styles[0].height = 2; }},
        {"a dimension style", [](Drawing& d) { d.dim_styles[0].arrowSize = 2; }},
        {"a multileader style", [](Drawing& d) { d.mleader_styles[0].arrowSize = 2; }},
        {"a table style", [](Drawing& d) { d.table_styles.pop_back(); }},
        {"a multiline style", [](Drawing& d) { d.mline_styles.pop_back(); }},
        {"a view", [](Drawing& d) { d.views.emplace_back(); }},
        {"a viewport configuration", [](Drawing& d) { d.vport_configs.emplace_back(); }},
        {"a coordinate system", [](Drawing& d) { d.ucss.emplace_back(); }},
        {"a layer state", [](Drawing& d) { d.layer_states.emplace_back(); }},
        {"a group", [](Drawing& d) { d.groups.emplace_back(); }},
        {"the hidden objects", [](Drawing& d) { d.hidden_objects.insert(Handle(0x100)); }},
        {"an annotation scale", [](Drawing& d) { d.anno_scales.emplace_back(); }},
        {"the round-trip record", [](Drawing& d) { d.foreign = std::make_shared<brivok_doc::Foreign>(); }},
        {"a plot style table",
         [](Drawing& d) { d.plot_style_tables.push_back(std::make_shared<const brivok_doc::plotstyle::PlotStyleTable>()); }},
        {"a constraint",
         [](Drawing& d) { d.constraints.push_back(std::make_shared<const brivok_doc::constraint::Constraint>()); }},
        {"the parameters", [](Drawing& d) { d.parametric = std::make_shared<const brivok_doc::constraint::Parametric>(); }},
    };
    for (const auto& [what, change] : changes) {
        Drawing changed = base;
        change(changed);
        EXPECT_FALSE(brivok_doc::same_content(base, changed)) << what;
        // Tried both ways round, so that something present on one side only is seen whichever side
        // it is on.
        EXPECT_FALSE(brivok_doc::same_content(changed, base)) << what;
        // None of the changes touches INSNAME, so leaving that variable out must not hide them.
        EXPECT_FALSE(brivok_doc::same_but_header_var(base, changed, "INSNAME")) << what;
    }

    // One header variable left out, whether added, changed or removed; the rest still counts.
    Drawing named = base;
    named.header.set_str("INSNAME", "DOOR");
    // The variable is missing from base and set in named, and its name is matched without regard
    // to case.
    EXPECT_TRUE(brivok_doc::same_but_header_var(base, named, "insname"));
    EXPECT_TRUE(brivok_doc::same_but_header_var(named, base, "INSNAME"));
    Drawing renamed = named;
    renamed.header.set_str("INSNAME", "WIN");
    EXPECT_TRUE(brivok_doc::same_but_header_var(named, renamed, "INSNAME"));
    renamed.header.set_i64("MIRRTEXT", 1);
    EXPECT_FALSE(brivok_doc::same_but_header_var(named, renamed, "INSNAME"));
}

namespace {

// A record of every named kind, each called "K1", with what a file kept of it (application data,
// its handle and that of a record below it), beside a layer "STAY" whose kept data must stay.
struct KeptKind {
    const char* label;
    std::vector<std::string> tables;  // the record types its kept data is filed under
    // The two may use another spelling than the K1 of the kept data, but remove must use the one
    // that add stored.
    std::function<void(Drawing&)> add, remove;
};

// Files kept data under a record type and name, plus two handles: h for the record itself and h +
// 1 for one below it, whose key wraps the record's key between a prefix and XRECORD.
void keep_record(brivok_doc::Foreign& f, const std::string& table, const std::string& name, std::uint64_t h) {
    f.by_name[{table, name}].xdata = {{1001, "OTHERAPP"}, {1000, "about " + name}};
    std::string key;
    brivok_doc::put_named_key(key, {table, name});
    // This entry has to be made first, since the next line moves the key away.
    f.handles.emplace_back(std::string("O") + brivok_doc::kKeySep + key + brivok_doc::kKeySep + "XRECORD", Handle(h + 1));
    f.handles.emplace_back(std::move(key), Handle(h));
}

std::shared_ptr<brivok_doc::Foreign> kept_for(const std::vector<std::string>& tables) {
    auto f = std::make_shared<brivok_doc::Foreign>();
    keep_record(*f, "LAYER", "STAY", 0x500);
    std::uint64_t h = 0x600;
    // The step comes before the use, so the first type gets 0x602 and 0x603, the next 0x604 and
    // 0x605, and no handle repeats.
    for (const std::string& t : tables) keep_record(*f, t, "K1", h += 2);
    // The entries were appended without regard to order, so they are sorted by key before a
    // drawing gets them.
    std::sort(f->handles.begin(), f->handles.end());
    return f;
}

// Compares the spelling exactly, so a record stored as "k1" or " K1" must be named that way to be
// dropped.
template <class Rows>
void drop_named(Rows& rows, std::string_view name) {
    std::erase_if(rows, [&](const auto& r) { return r.name == name; });
}

// A record with default values and just a name, for lists that a bare drawing leaves empty.
template <class T>
T called(std::string name) {
    T r{};
    r.name = std::move(name);
    return r;
}

// Copies the first record and renames the copy, so the list must not be empty. The copy is made
// before the push, which may move the list's storage.
template <class Rows>
void add_named(Rows& rows, std::string name) {
    auto r = rows.front();
    r.name = std::move(name);
    rows.push_back(std::move(r));
}

}  // namespace

// Whichever kind of named record goes, what its file kept goes with it, and only that; the
// drawing before keeps its own record untouched (undo brings it back).
TEST(DrawingKept, RecordsGoneTakeTheirKeptDataAlong) {
    using brivok_doc::tables::Group;
    using brivok_doc::tables::NamedView;
    using brivok_doc::tables::Ucs;
    using brivok_doc::tables::VportConfig;
    // The layer is stored as "k1" and the multiline style as " K1", while their data is filed
    // under "K1", so both must be matched by the rules for their names. A block has data under
    // three record types, and they must go together.
    const std::vector<KeptKind> kinds = {
        {"layer", {"LAYER"}, [](Drawing& d) { d.layers.emplace_back("k1"); }, [](Drawing& d) { drop_named(d.layers, "k1"); }},
        {"linetype", {"LTYPE"}, [](Drawing& d) { add_named(d.linetypes, "K1"); }, [](Drawing& d) { drop_named(d.linetypes, "K1"); }},
        {"text style", {"STYLE"}, [](Drawing& d) { add_named(d.text_styles, "K1"); }, [](Drawing& d) { drop_named(d.text_styles, "K1"); }},
        {"dimension style", {"DIMSTYLE"}, [](Drawing& d) { add_named(d.dim_styles, "K1"); }, [](Drawing& d) { drop_named(d.dim_styles, "K1"); }},
        {"multileader style", {"NOD/ACAD_MLEADERSTYLE"}, [](Drawing& d) { add_named(d.mleader_styles, "K1"); },
         [](Drawing& d) { drop_named(d.mleader_styles, "K1"); }},
        {"table style", {"NOD/ACAD_TABLESTYLE"}, [](Drawing& d) { add_named(d.table_styles, "K1"); },
         [](Drawing& d) { drop_named(d.table_styles, "K1"); }},
        {"multiline style", {"NOD/ACAD_MLINESTYLE"}, [](Drawing& d) { add_named(d.mline_styles, " K1"); },
         [](Drawing& d) { drop_named(d.mline_styles, " K1"); }},
        {"block", {"BLOCK_RECORD", "BLOCK", "ENDBLK"}, [](Drawing& d) { put_block(d, "K1"); }, [](Drawing& d) { d.blocks.erase("K1"); }},
        {"layout", {"NOD/ACAD_LAYOUT"}, [](Drawing& d) { d.layouts.emplace_back("K1", 3); }, [](Drawing& d) { drop_named(d.layouts, "K1"); }},
        {"view", {"VIEW"}, [](Drawing& d) { d.views.push_back(called<NamedView>("K1")); }, [](Drawing& d) { drop_named(d.views, "K1"); }},
        {"ucs", {"UCS"}, [](Drawing& d) { d.ucss.push_back(called<Ucs>("K1")); }, [](Drawing& d) { drop_named(d.ucss, "K1"); }},
        {"viewport configuration", {"VPORT"}, [](Drawing& d) { d.vport_configs.push_back(called<VportConfig>("K1")); },
         [](Drawing& d) { drop_named(d.vport_configs, "K1"); }},
        {"group", {"NOD/ACAD_GROUP"}, [](Drawing& d) { d.groups.push_back(Group{"K1", "", {Handle(0x100)}, true}); },
         [](Drawing& d) { d.groups.erase_if([](const Group& g) { return g.name == "K1"; }); }},
    };
    for (const KeptKind& k : kinds) {
        SCOPED_TRACE(k.label);
        Drawing d = Drawing::bare();
        d.layers.emplace_back("Stay");
        k.add(d);
        d.foreign = kept_for(k.tables);
        // Taken after the data is attached and before the record goes, as forget_kept_of_gone
        // finds what is gone by comparing with it.
        const Drawing before = d;
        EXPECT_FALSE(d.forget_kept_of_gone(before)) << "nothing gone, nothing forgotten";
        k.remove(d);
        ASSERT_TRUE(d.forget_kept_of_gone(before));
        // The record is shared with the earlier drawing, so forgetting has to work on a new one.
        EXPECT_NE(d.foreign, before.foreign);
        for (const std::string& t : k.tables) {
            EXPECT_FALSE(d.foreign->keeps(t, "K1")) << t;
            EXPECT_TRUE(before.foreign->keeps(t, "K1")) << t;
        }
        EXPECT_TRUE(d.foreign->keeps("LAYER", "STAY"));
        // For the block this goes down from eight handles, two for STAY and two for each of three
        // record types.
        EXPECT_EQ(d.foreign->handles.size(), 2u) << "the handles of STAY and the record below it";
    }
}

// A renamed block's own kept data that names it by its old name names it by the new one, as files
// keep a block's original name beside it; other texts, and other records' data, stay as they were.
TEST(DrawingKept, RenamedBlockKeepsItsNameInItsOwnData) {
    Drawing d = Drawing::bare();
    d.foreign = std::make_shared<brivok_doc::Foreign>();
    const std::vector<brivok_doc::entity::RawTag> own = {{1001, "OTHERAPP"}, {1000, "DOOR"}, {1000, "Door frame"}, {1070, "1"}};
    d.foreign->by_name[{"BLOCK_RECORD", "DOOR"}].xdata = own;
    // Names the renamed block too, but belongs to WINDOW, so it has to stay.
    d.foreign->by_name[{"BLOCK_RECORD", "WINDOW"}].xdata = {{1001, "OTHERAPP"}, {1000, "Door"}};
    const Drawing before = d;
    d.rename_kept(Drawing::Named::Block, "Door", "Gate");
    auto want = own;
    // Only a text that is the whole name changes: DOOR matches Door without regard to case, while
    // "Door frame" stays. The new text is spelled as given, though the record is now filed under
    // GATE.
    want[1].value = "Gate";
    EXPECT_EQ((d.foreign->by_name.at({"BLOCK_RECORD", "GATE"}).xdata), want);
    EXPECT_EQ((d.foreign->by_name.at({"BLOCK_RECORD", "WINDOW"}).xdata), (before.foreign->by_name.at({"BLOCK_RECORD", "WINDOW"}).xdata));
    EXPECT_EQ((before.foreign->by_name.at({"BLOCK_RECORD", "DOOR"}).xdata), own) << "undo keeps the drawing before";
}

// A rename has carried the data to the new name already: nothing goes. The tiling in use is
// written whatever the drawing holds, so its handle stays; the active layout gone is forgotten.
TEST(DrawingKept, RenamedAndWriterMadeRecordsKeepTheirData) {
    Drawing d = Drawing::bare();
    d.layers.emplace_back("K1");
    d.vport_configs.push_back(called<brivok_doc::tables::VportConfig>("*Active"));
    d.foreign = kept_for({"LAYER", "VPORT"});
    // Filed in capitals for the configuration called *Active; the lookup below finds it under
    // either spelling.
    d.foreign->by_name[{"VPORT", "*ACTIVE"}].xdata = {{1001, "OTHERAPP"}};
    d.foreign->active_layout = "Layout2";
    const Drawing before = d;
    d.layers.back().name = "K2";
    // To the comparison K1 is a layer that has gone. Its data survives because it is filed under
    // K2 by the time that comparison is made.
    d.rename_kept(Drawing::Named::Layer, "K1", "K2");
    d.vport_configs.clear();
    // Fetched after the rename, which may have put a new record in place; the check below then
    // shows that forgetting left this very record alone.
    const auto renamed = d.foreign;
    EXPECT_FALSE(d.forget_kept_of_gone(before));
    EXPECT_EQ(d.foreign, renamed);
    EXPECT_TRUE(d.foreign->keeps("LAYER", "K2"));
    EXPECT_TRUE(d.foreign->keeps("VPORT", "*Active"));
    // Takes away Layout2, the last of the two layouts and the one noted as active.
    d.layouts.pop_back();
    ASSERT_TRUE(d.forget_kept_of_gone(before));
    EXPECT_FALSE(d.foreign->active_layout);
    EXPECT_TRUE(d.foreign->keeps("LAYER", "K2"));
}
