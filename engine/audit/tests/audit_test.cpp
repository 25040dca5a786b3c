// The drawing audit: the report's text and JSON, and the stages on small drawings built to hold
// one fault each, checking both the finding and the repaired drawing.
#include "engine/audit/repair.hpp"

#include <gtest/gtest.h>

#include <functional>

#include <nlohmann/json.hpp>

#include "doc/constraint.hpp"
#include "doc/drawing.hpp"
#include "doc/entity/entity.hpp"
#include "engine/tests/draw_support.hpp"
#include "engine/tests/support.hpp"

using namespace brivok_engine;
using namespace brivok_engine::audit;
namespace ent = brivok_doc::entity;
using brivok_doc::Drawing;
using brivok_doc::Space;
using brivok_geom::Vec3;
using brivok_engine::test::line;
using brivok_engine::test::draw::block_ref;

namespace {

Issue plain(std::string message, std::optional<Handle> h = std::nullopt) {
    return issue(Kind::InvalidGeometry, "Model", h, std::move(message), "removed");
}

// Puts an entity with exactly this handle into a block (made when missing).
void put_in_block(Drawing& d, const std::string& block, Handle h, ent::EntityKind k, ent::Common c = {}) {
    auto& slot = d.blocks[block];
    if (!slot) slot = std::make_shared<brivok_doc::tables::Block>(block);
    ASSERT_TRUE(d.block_mut(block)->entities.push(ent::Entity{h, std::move(c), std::move(k)}));
}

std::vector<std::string> messages(const std::vector<Issue>& issues) {
    std::vector<std::string> out;
    for (const auto& i : issues) out.push_back(i.location + ": " + (i.handle ? *i.handle + ": " : "") + i.message);
    return out;
}

}  // namespace

TEST(AuditReport, MessageAndJson) {
    EXPECT_EQ(Report{}.message(), "Audit: 0 errors found, 0 fixed.");
    EXPECT_EQ((Report{{}, true}.to_json().dump()),
              R"({"errors":0,"fixed":0,"issues":[],"message":"Audit: 0 errors found, 0 fixed."})");

    Report one{{plain("Line has zero length", Handle(255))}, false};
    EXPECT_EQ(one.message(),
              "Model: object FF: Line has zero length\nAudit: 1 error found, 0 fixed.\n"
              "Run AUDIT and answer Yes to fix them.");
    one.fixed = true;
    EXPECT_EQ(one.message(), "Model: object FF: Line has zero length (removed)\nAudit: 1 error found, 1 fixed.");
    EXPECT_EQ(one.to_json()["issues"][0].dump(),
              R"({"fix":"removed","handle":"FF","kind":"invalidGeometry","location":"Model","message":"Line has zero length"})");
    EXPECT_EQ(to_json(plain("x", Handle(0)))["handle"], "0");
    EXPECT_FALSE(to_json(plain("x")).contains("handle"));
}

TEST(AuditReport, ShowsTheFirstHundredAndCountsTheRest) {
    for (std::size_t n : {100u, 101u}) {
        SCOPED_TRACE(n);
        Report r{std::vector<Issue>(n, plain("x")), false};
        const std::string text = r.message();
        EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), n == 100 ? 101 : 102);
        EXPECT_EQ(text.find("\u2026 and 1 more\n") != std::string::npos, n == 101);
        EXPECT_EQ(r.to_json()["issues"].size(), n);
    }
    EXPECT_EQ(Loc::layout(7).label({}), "layout ?");
}

TEST(Audit, CleanDrawingIsLeftAlone) {
    Drawing d = Drawing::new_imperial();
    (void)d.add(Space::model(), {}, line(0, 0, 1, 1));
    const Drawing before = d;
    EXPECT_TRUE(repair(d).empty());
    EXPECT_TRUE(d.model.same_as(before.model));
    EXPECT_EQ(d.layers, before.layers);
}

TEST(Audit, TablesHeaderAndHandleSeed) {
    Drawing d = Drawing::new_imperial();
    d.layers.clear();
    d.layers.emplace_back("Walls");
    d.layers.back().linetype = "Dashed";
    d.linetypes.erase(d.linetypes.begin());  // ByBlock
    d.header.set_i64("CLAYER", 5);
    d.header.set_str("CELTYPE", "bylayer");
    d.header.set_str("TEXTSTYLE", "Gone");
    d.header.set_str("CMLSTYLE", "Gone");
    ASSERT_TRUE(d.model.push(ent::Entity{Handle(0x100), {}, line(0, 0, 1, 0)}));
    d.next_handle = brivok_doc::HandleCounter(0x100);

    auto issues = repair(d);
    EXPECT_EQ(messages(issues), (std::vector<std::string>{
                                    "tables: the layer \"0\" is missing",
                                    "tables: the linetype \"ByBlock\" is missing",
                                    "tables: layer \"Walls\" uses linetype \"Dashed\", which doesn't exist",
                                    "header: the current layer (CLAYER) is a value that is not a name, which doesn't exist",
                                    "header: the current text style (TEXTSTYLE) is \"Gone\", which doesn't exist",
                                    "header: the current multiline style (CMLSTYLE) is \"Gone\", which doesn't exist",
                                    "header: the next handle (100) is not above the largest one in use (100)",
                                }));
    EXPECT_EQ(d.layers.front().name, "0");
    EXPECT_EQ(d.layers.size(), 2u);
    EXPECT_EQ(d.linetypes.back().name, "ByBlock");
    EXPECT_EQ(d.layer("Walls")->linetype, "Continuous");
    EXPECT_EQ(d.header.str("CLAYER", ""), "0");
    EXPECT_EQ(d.header.str("TEXTSTYLE", ""), "Standard");
    EXPECT_EQ(d.header.str("CMLSTYLE", ""), "STANDARD");
    EXPECT_EQ(d.next_handle.next(), 0x101u);
}

TEST(Audit, SpentHandleCounterIsNeverLeftOnAHandleInUse) {
    Drawing d = Drawing::new_imperial();
    const std::uint64_t top = std::numeric_limits<std::uint64_t>::max();
    ASSERT_TRUE(d.model.push(ent::Entity{Handle(top), {}, line(0, 0, 1, 0)}));
    auto issues = repair(d);
    ASSERT_EQ(issues.size(), 1u);
    EXPECT_EQ(issues[0].kind, Kind::Handseed);
    // No later addition can reuse the largest handle.
    EXPECT_FALSE(d.add(Space::model(), {}, line(0, 0, 2, 0)).has_value());
    EXPECT_EQ(d.model.len(), 1u);
}

TEST(Audit, EntityRecords) {
    Drawing d = Drawing::new_imperial();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const Handle zero = *d.add(Space::model(), {}, line(1, 2, 1, 2));
    const Handle tiny = *d.add(Space::model(), {}, ent::Line{Vec3{1, 2, 0}, Vec3{1, 2, 1e-300}});
    const Handle circle = *d.add(Space::model(), {}, ent::Circle{Vec3{}, 0});
    const Handle arc = *d.add(Space::model(), {}, ent::Arc{Vec3{}, -1, 0, 1});
    ent::Ellipse flat;
    flat.major = Vec3{1, 0, 0};
    flat.ratio = 0;
    const Handle ellipse = *d.add(Space::model(), {}, flat);
    ent::Text text;
    text.insert = Vec3{nan, 0, 0};
    text.style = "Standard";
    const Handle bad_text = *d.add(Space::model(), {}, text);
    // The same handle in model space and in a block, and an entity without a handle.
    const Handle shared = *d.add(Space::model(), {}, line(0, 0, 5, 0));
    put_in_block(d, "B", shared, line(0, 0, 3, 0));
    put_in_block(d, "B", Handle(0), line(0, 0, 4, 0));
    const std::uint64_t next = d.next_handle.next();

    auto issues = repair(d);
    EXPECT_EQ(messages(issues), (std::vector<std::string>{
                                    "Model: " + zero.hex() + ": Line has zero length",
                                    "Model: " + circle.hex() + ": Circle has no radius",
                                    "Model: " + arc.hex() + ": Arc has no radius",
                                    "Model: " + ellipse.hex() + ": Ellipse has no size",
                                    "Model: " + bad_text.hex() + ": Text has infinite or undefined numbers",
                                    "block B: " + shared.hex() + ": Line has the same handle as another object",
                                    "block B: 0: Line has no handle",
                                }));
    EXPECT_EQ(issues[5].kind, Kind::DuplicateHandle);
    EXPECT_EQ(d.model.len(), 2u);  // the 1e-300 line and the shared one stay
    EXPECT_TRUE(d.model.contains(tiny));
    // Both lines that shared a handle are found by handle afterwards, the block's under a fresh one.
    ASSERT_NE(d.model.get(shared), nullptr);
    const auto& block = d.block("B")->entities;
    EXPECT_FALSE(block.contains(shared));
    EXPECT_FALSE(block.contains(Handle(0)));
    ASSERT_NE(block.get(Handle(next)), nullptr);
    EXPECT_EQ(block.get(Handle(next))->kind, line(0, 0, 3, 0));
    ASSERT_NE(block.get(Handle(next + 1)), nullptr);
    EXPECT_EQ(d.next_handle.next(), next + 2);
}

// The drawing of the command acceptance: one finding of each of six kinds.
Drawing damaged_drawing() {
    Drawing d = Drawing::new_imperial();
    (void)d.add(Space::model(), {}, line(1, 1, 1, 1));
    (void)d.add(Space::model(), {}, block_ref("Door"));
    ent::Common on_missing;
    on_missing.layer = "Walls";
    (void)d.add_as_is(Space::model(), on_missing, line(0, 0, 1, 0));
    d.header.set_i64("CLAYER", 5);
    put_in_block(d, "Self", Handle(0x500), block_ref("Self"));
    d.next_handle = brivok_doc::HandleCounter(0x200);
    return d;
}

TEST(Audit, OneFindingOfEachKindAndItsRepair) {
    Drawing d = damaged_drawing();
    auto issues = repair(d);
    std::vector<std::string> kinds;
    for (const auto& i : issues) kinds.emplace_back(kind_name(i.kind));
    EXPECT_EQ(kinds, (std::vector<std::string>{"missingCurrent", "handseed", "invalidGeometry", "missingBlock",
                                               "missingLayer", "blockCycle"}));
    EXPECT_EQ(issues[3].message, "1 block reference to \"Door\", which has no definition");
    EXPECT_EQ(issues[5].location, "block Self");
    EXPECT_EQ(issues[5].message, "block contains a reference to itself");
    EXPECT_NE(d.block("Door"), nullptr);
    EXPECT_NE(d.layer("Walls"), nullptr);
    EXPECT_TRUE(d.block("Self")->entities.empty());
    // A second audit finds nothing left.
    EXPECT_TRUE(repair(d).empty());
}

TEST(Audit, ReferencesAreCountedPerNameAndMended) {
    Drawing d = Drawing::new_imperial();
    ent::Common dashed;
    dashed.linetype = "DASH2";
    const Handle first = *d.add_as_is(Space::model(), dashed, line(0, 0, 1, 0));
    (void)d.add_as_is(Space::paper("Layout1"), dashed, line(0, 0, 2, 0));
    ent::Common blank;
    blank.layer = "   ";
    const Handle nameless = *d.add_as_is(Space::model(), blank, line(0, 0, 3, 0));
    ent::Insert door;
    door.block = "Door";
    for (int i = 0; i < 2; ++i) {
        ent::Attrib a;
        a.text.style = "Roman";
        door.attribs.push_back(a);
    }
    (void)d.add(Space::model(), {}, door);
    d.blocks.emplace("Door", std::make_shared<brivok_doc::tables::Block>("Door"));

    auto issues = repair(d);
    EXPECT_EQ(messages(issues), (std::vector<std::string>{
                                    "Model: 1 object uses layer no name, which doesn't exist",
                                    "Model: 2 objects use linetype \"DASH2\", which doesn't exist",
                                    "Model: 2 objects use text style \"Roman\", which doesn't exist",
                                }));
    EXPECT_EQ(issues[1].fix, "set to ByLayer");
    EXPECT_EQ(d.model.get(first)->common.linetype, "ByLayer");
    EXPECT_EQ(d.model.get(nameless)->common.layer, "0");
}

TEST(Audit, DanglingReferencesCyclesGroupsAndConstraints) {
    Drawing d = Drawing::new_imperial();
    const Handle kept = *d.add(Space::model(), {}, line(0, 0, 1, 0));
    const Handle gone(0x7777);
    ent::Dimension dim;
    dim.style = "Standard";
    dim.block = "*D9";
    dim.assoc = {ent::DimAssoc{"p13", kept, {}}, ent::DimAssoc{"p14", gone, {}}};
    const Handle dh = *d.add(Space::model(), {}, dim);
    ent::Viewport vp;
    vp.frozenLayers = {"0", "Nowhere"};
    const Handle vh = *d.add(Space::paper("Layout1"), {}, vp);
    d.layouts[0].entities.modify(vh, [&](ent::Entity& e) { e.kind.get_if<ent::EntityKind::Type::Viewport>()->clip = vh; });
    put_in_block(d, "A", Handle(0x900), block_ref("B"));
    put_in_block(d, "B", Handle(0x901), block_ref("a"));  // case differs: still names A
    d.next_handle = brivok_doc::HandleCounter(0x1000);
    d.groups.push_back({"Doors", "", {gone, kept, Handle(0x7778)}, true});
    auto c1 = std::make_shared<brivok_doc::constraint::Constraint>();
    c1->id = 4;
    c1->refs = {{kept, {}}, {gone, {}}};
    auto c2 = std::make_shared<brivok_doc::constraint::Constraint>();
    c2->id = 5;
    d.constraints = {c1, c2};

    auto issues = repair(d);
    EXPECT_EQ(messages(issues), (std::vector<std::string>{
                                    "Model: " + dh.hex() + ": dimension's block \"*D9\" doesn't exist",
                                    "Model: " + dh.hex() + ": dimension is associated with an object that doesn't exist",
                                    "layout Layout1: " + vh.hex() + ": viewport lists layer settings for layers that don't exist",
                                    "layout Layout1: " + vh.hex() + ": viewport's clip boundary doesn't exist",
                                    "block B: 901: reference to block \"A\" makes the block contain itself",
                                    "groups: group \"Doors\" lists 2 objects that don't exist",
                                    "constraints: 7777: constraint 4 refers to an object that doesn't exist",
                                }));
    const auto* fixed = d.model.get(dh)->kind.get_if<ent::EntityKind::Type::Dimension>();
    EXPECT_FALSE(fixed->block.has_value());
    ASSERT_EQ(fixed->assoc.size(), 1u);
    EXPECT_EQ(fixed->assoc[0].handle, kept);
    const auto* v = d.layouts[0].entities.get(vh)->kind.get_if<ent::EntityKind::Type::Viewport>();
    EXPECT_EQ(v->frozenLayers, std::vector<std::string>{"0"});
    EXPECT_FALSE(v->clip.has_value());
    EXPECT_EQ(d.block("A")->entities.len(), 1u);
    EXPECT_TRUE(d.block("B")->entities.empty());
    EXPECT_EQ(d.groups[0].members, std::vector<Handle>{kept});
    ASSERT_EQ(d.constraints.size(), 1u);
    EXPECT_EQ(d.constraints[0]->id, 5u);
}

// A block may draw itself through any object that shows a block, not only a reference: the
// cycle search follows the blocks every object draws or names.
TEST(Audit, CyclesThroughObjectsThatShowABlock) {
    auto mleader = [](const std::string& shown) {
        ent::MLeader ml;
        ml.style = "Standard";
        ml.block = block_ref(shown);
        return ent::EntityKind(std::move(ml));
    };
    auto arrow = [](const std::string& shown) {
        ent::Dimension dim;
        dim.style = "Standard";
        dim.overrides = brivok_doc::json::Object(Json{{"arrowBlock1", shown}});
        return ent::EntityKind(std::move(dim));
    };
    auto picture = [](const std::string& shown) {
        ent::Dimension dim;
        dim.style = "Standard";
        dim.block = shown;
        return ent::EntityKind(std::move(dim));
    };
    struct Case {
        const char* name;
        std::function<ent::EntityKind(const std::string&)> shows;
    };
    for (const Case& c : {Case{"multileader content", mleader}, Case{"dimension arrowhead", arrow},
                          Case{"dimension picture", picture}}) {
        SCOPED_TRACE(c.name);
        Drawing d = Drawing::new_imperial();
        put_in_block(d, "DOT", Handle(0x900), c.shows("dot"));
        put_in_block(d, "RING", Handle(0x901), c.shows("WHEEL"));
        put_in_block(d, "WHEEL", Handle(0x902), c.shows("RING"));
        put_in_block(d, "PLAIN", Handle(0x903), c.shows("DOT"));
        d.next_handle = brivok_doc::HandleCounter(0x1000);
        EXPECT_EQ(messages(repair(d)), (std::vector<std::string>{
                                           "block DOT: 900: block contains a reference to itself",
                                           "block WHEEL: 902: reference to block \"RING\" makes the block contain itself",
                                       }));
        EXPECT_TRUE(d.block("DOT")->entities.empty());
        EXPECT_TRUE(d.block("WHEEL")->entities.empty());
        EXPECT_EQ(d.block("RING")->entities.len(), 1u);
        EXPECT_EQ(d.block("PLAIN")->entities.len(), 1u);
        EXPECT_TRUE(repair(d).empty());
    }
}

TEST(Audit, ReferencesNamingASpaceAreRemovedNotDefined) {
    Drawing d = Drawing::new_imperial();
    const Handle in_model = *d.add(Space::model(), {}, block_ref("*Model_Space"));
    put_in_block(d, "Wing", Handle(0x900), block_ref("*paper_space0"));
    const Handle door = *d.add(Space::model(), {}, block_ref("Door"));
    d.next_handle = brivok_doc::HandleCounter(0x1000);
    const std::size_t blocks = d.blocks.size();

    auto issues = repair(d);
    EXPECT_EQ(messages(issues), (std::vector<std::string>{
                                    "tables: 1 block reference to \"*Model_Space\", which has no definition",
                                    "tables: 1 block reference to \"*paper_space0\", which has no definition",
                                    "tables: 1 block reference to \"Door\", which has no definition",
                                }));
    EXPECT_EQ(issues[0].fix, "removed");
    EXPECT_EQ(issues[2].fix, "created an empty block definition");
    // Only "Door" is defined: a block named for a space would be saved beside the space's own.
    EXPECT_EQ(d.blocks.size(), blocks + 1);
    EXPECT_EQ(d.block("*Model_Space"), nullptr);
    EXPECT_FALSE(d.model.contains(in_model));
    EXPECT_TRUE(d.model.contains(door));
    EXPECT_TRUE(d.block("Wing")->entities.empty());
    EXPECT_TRUE(repair(d).empty());
}

// What an xref's block and its dependent blocks hold comes from the xref's file and is replaced
// by its next load: the audit neither reports nor mends it, so a host whose xref file has faults
// does not show them as its own after every reload. A bar in the name of a block that no xref
// owns does not spare it.
TEST(Audit, LeavesAnXrefsContentToItsFile) {
    Drawing d = Drawing::new_imperial();
    ent::Common ghost;
    ghost.layer = "X|GONE";
    put_in_block(d, "X", Handle(0x40), line(1, 1, 1, 1));
    put_in_block(d, "X", Handle(0x41), line(0, 0, 1, 0), ghost);
    put_in_block(d, "X", Handle(0x42), block_ref("X|MISSING"));
    d.block_mut("X")->xrefPath = "x.dxf";
    put_in_block(d, "x|DOOR", Handle(0x43), line(2, 2, 2, 2));
    put_in_block(d, "P|Q", Handle(0x44), line(3, 3, 3, 3));
    (void)d.add(Space::model(), {}, block_ref("X"));
    const auto xref = d.blocks.at("X");
    const auto door = d.blocks.at("x|DOOR");

    const auto issues = repair(d);
    EXPECT_EQ(messages(issues), (std::vector<std::string>{"block P|Q: 44: Line has zero length"}));
    EXPECT_EQ(d.blocks.at("X"), xref);
    EXPECT_EQ(d.blocks.at("x|DOOR"), door);
    EXPECT_EQ(d.layer("X|GONE"), nullptr);
    EXPECT_FALSE(d.blocks.contains("X|MISSING"));
}
