// Editing arrays: ARRAYEDIT's parameters, rebuilds, base point moves and replaced items, source
// editing with ARRAYCLOSE, and picking items.
#include <algorithm>
#include <cmath>
#include <iterator>
#include <map>
#include <tuple>

#include "doc/drawing.hpp"
#include "doc/tables/block.hpp"
#include "base/ascii.hpp"
#include "engine/cmd/array/array.hpp"
#include "engine/cmd/array/edit/edit.hpp"
#include "engine/cmd/array/tests/array_support.hpp"

using namespace brivok_engine;
using namespace brivok_engine::test::array;
using Type = ent::EntityKind::Type;
namespace edit = brivok_engine::cmd::array::edit;

namespace {

// One line (0,0)-(1,0) as a 2 x 3 rectangular array with spacings 10, based at the origin.
std::pair<Session, std::string> rect_array() {
    Session s = session();
    const Handle h = add_line(s, {0, 0}, {1, 0});
    const Json r = run(s, "arrayrect", {{"handles", {h.hex()}}, {"rows", 2}, {"cols", 3}, {"colSpacing", 10},
                                        {"rowSpacing", 10}, {"base", {0, 0}}});
    return {std::move(s), r.at("handle").get<std::string>()};
}

std::pair<Session, std::string> polar_array() {
    Session s = session();
    const Handle h = add_line(s, {10, 0}, {11, 0});
    const Json r = run(s, "arraypolar", {{"handles", {h.hex()}}, {"center", {0, 0}}, {"count", 6}, {"base", {10, 0}}});
    return {std::move(s), r.at("handle").get<std::string>()};
}

// The lines the array shows, exploded on a copy of the session's drawing.
std::vector<std::pair<Vec3, Vec3>> shown_lines(const Session& s) {
    std::vector<std::pair<Vec3, Vec3>> out;
    for (const auto& e : model(s)) {
        auto parts = cmd::array::explode_array(**s.doc(), e);
        if (!parts) continue;
        for (const auto& p : *parts) {
            if (const auto* l = p.kind.get_if<Type::Line>()) out.emplace_back(l->a, l->b);
        }
    }
    return out;
}

Json edit_of(const std::string& h, Json more = Json::object()) {
    more["handle"] = h;
    return more;
}

}  // namespace

TEST(ArrayEdit, ParametersAreCheckedByKind) {
    auto [s, h] = rect_array();
    EXPECT_EQ(run(s, "arrayedit", {{"handle", brivok_base::ascii::lower(h)}}), (Json{{"handle", h}}));
    EXPECT_EQ(run(s, "arrayedit", {{"handle", Handle::parse_hex(h)->value()}}), (Json{{"handle", h}}));
    const std::string whole = "invalid parameters for `arrayedit`: `cols` must be a whole number of at least 1";
    for (const Json& bad : {Json(0), Json(-1), Json(2.5), Json(3.0), Json("3")}) {
        EXPECT_EQ(refusal(s, "arrayedit", edit_of(h, {{"cols", bad}})), whole) << bad.dump();
    }
    EXPECT_EQ(refusal(s, "arrayedit", edit_of(h, {{"colSpacing", "4"}})),
              "invalid parameters for `arrayedit`: `colSpacing` must be a number");
    EXPECT_EQ(refusal(s, "arrayedit", {{"handle", true}}),
              "invalid parameters for `arrayedit`: `handle` (the array) is required");
    for (const auto& [key, bad, text] : {std::tuple{"rotate", Json("yes"), "`rotate` (true/false) is required"},
                                         std::tuple{"center", Json("middle"), "`center` ([x, y]) is required"},
                                         std::tuple{"base", Json(5), "`base` ([x, y]) is required"}}) {
        EXPECT_EQ(refusal(s, "arrayedit", edit_of(h, {{key, bad}})),
                  std::string("invalid parameters for `arrayedit`: ") + text)
            << key;
    }
    // Polar keys on a rectangular array are passed over; nulls leave values as they are.
    run(s, "arrayedit", edit_of(h, {{"items", 0}, {"angle", 0}, {"rows", nullptr}, {"cols", 4}, {"axisAngle", 90}}));
    const auto rect = std::get<brivok_doc::RectArray>(the_array(s).first.kind);
    EXPECT_EQ(rect.cols, 4u);
    EXPECT_EQ(rect.rows, 2u);
    EXPECT_NEAR(rect.axisAngle, std::acos(-1.0) / 2, 1e-15);

    auto [p, ph] = polar_array();
    const std::string span = "The items would span more than 360 degrees; enter a smaller angle or fewer items.";
    EXPECT_EQ(refusal(p, "arrayedit", edit_of(ph, {{"angleBetween", 30}, {"items", 14}})), span);
    EXPECT_EQ(refusal(p, "arrayedit", edit_of(ph, {{"angle", 0}})),
              "Requires a fill angle between -360 and 360 degrees (not 0).");
    run(p, "arrayedit", edit_of(ph, {{"angle", 180}, {"angleBetween", 30}, {"items", 4}}));
    EXPECT_DOUBLE_EQ(std::get<brivok_doc::PolarArray>(the_array(p).first.kind).fill, 90.0);
    run(p, "arrayedit", edit_of(ph, {{"angleBetween", 30}, {"items", 12}, {"center", {0, 5}}}));
    const auto polar = std::get<brivok_doc::PolarArray>(the_array(p).first.kind);
    EXPECT_DOUBLE_EQ(polar.fill, 360.0);
    EXPECT_NEAR(polar.center.x, -10.0, 1e-12);  // kept relative to the base point (10, 0)
    EXPECT_NEAR(polar.center.y, 5.0, 1e-12);
}

TEST(ArrayEdit, RebuildsKeepTheHandleAndDropOldBlocks) {
    auto [s, h] = rect_array();
    run(s, "arrayedit", edit_of(h, {{"cols", 4}}));
    run(s, "arrayedit", edit_of(h, {{"rows", 3}}));
    EXPECT_EQ(shown_lines(s).size(), 12u);
    EXPECT_EQ(the_array(s).second.block, anonymous_blocks(s).back());
    EXPECT_EQ(anonymous_blocks(s).size(), 2u);  // the source and the newest array block
    EXPECT_EQ(model(s).front().handle.hex(), h);

    // The limit counts items times source objects; a refusal changes nothing.
    s.settings().maxarray = 16;
    EXPECT_TRUE(s.execute("arrayedit", edit_of(h, {{"cols", 4}, {"rows", 4}})));
    const auto before = *s.doc();
    EXPECT_EQ(refusal(s, "arrayedit", edit_of(h, {{"cols", 17}, {"rows", 1}})),
              "The array would create 17 objects; the limit is 16 (MAXARRAY). Use fewer items or select fewer objects.");
    EXPECT_EQ(*s.doc(), before);
}

TEST(ArrayEdit, BasePointMovesWithoutMovingItems) {
    auto [s, h] = polar_array();
    const auto lines = shown_lines(s);
    run(s, "arrayedit", edit_of(h, {{"base", {3, 4}}}));
    const auto [params, ref] = the_array(s);
    EXPECT_DOUBLE_EQ(ref.insert.x, 3.0);
    EXPECT_DOUBLE_EQ(ref.insert.y, 4.0);
    const auto moved = shown_lines(s);
    ASSERT_EQ(moved.size(), lines.size());
    for (std::size_t i = 0; i < lines.size(); ++i) {
        EXPECT_NEAR(moved[i].first.x, lines[i].first.x, 1e-9);
        EXPECT_NEAR(moved[i].second.y, lines[i].second.y, 1e-9);
    }
    // The old source went with the rebuild: one source block and one array block are left.
    EXPECT_EQ(anonymous_blocks(s).size(), 2u);
    // Moving it to where it already is changes nothing and records no step.
    const auto blocks = anonymous_blocks(s);
    const std::size_t depth = undo_depth(s);
    run(s, "arrayedit", edit_of(h, {{"base", {3, 4}}}));
    EXPECT_EQ(undo_depth(s), depth);
    EXPECT_EQ(anonymous_blocks(s), blocks);
}

// A centre given with a base point move in one call lands where it is given, as in two calls.
TEST(ArrayEdit, CentreGivenWithABasePointMoveLandsWhereGiven) {
    auto [s, h] = polar_array();
    run(s, "arrayedit", edit_of(h, {{"base", {3, 3}}, {"center", {20, 0}}}));
    const auto lines = shown_lines(s);
    ASSERT_EQ(lines.size(), 6u);
    for (std::size_t k = 0; k < lines.size(); ++k) {
        const Vec2 at = Vec2{20, 0} + brivok_geom::Mat3::rotate_about({0, 0}, k * std::acos(-1.0) / 3).apply({-10, 0});
        EXPECT_NEAR(lines[k].first.x, at.x, 1e-9) << k;
        EXPECT_NEAR(lines[k].first.y, at.y, 1e-9) << k;
    }
}

// Moving the base point of one of two arrays that share their source gives the moved one a
// source of its own whose objects hold handles no other object holds.
TEST(ArrayEdit, BasePointMoveOfASharedSourceRepeatsNoHandle) {
    auto [s, h] = rect_array();
    run(s, "copy", {{"handles", {h}}, {"delta", {0, 50}}});
    run(s, "arrayedit", edit_of(h, {{"base", {3, 4}}}));
    std::map<Handle, int> held;
    for (const auto& e : (*s.doc())->model) ++held[e->handle];
    for (const auto& [name, b] : (*s.doc())->blocks) {
        for (const auto& e : b->entities) ++held[e->handle];
    }
    for (const auto& [handle, times] : held) EXPECT_EQ(times, 1) << handle.hex();
    EXPECT_EQ(shown_lines(s).size(), 12u);
}

// A replaced item stays where it is drawn when the base point moves, as the other items do.
TEST(ArrayEdit, BasePointMoveKeepsReplacedItemsInPlace) {
    auto [s, h] = rect_array();
    const Handle mark = add_line(s, {50, 50}, {52, 50});
    run(s, "arrayedit", edit_of(h, {{"replace", {{"handles", {mark.hex()}}, {"items", {{1, 1}}}}}}));
    run(s, "erase", {{"handles", {mark.hex()}}});
    // Every line the array draws, its replaced items' contents too: exploded twice, then undone.
    auto drawn = [&s, &h] {
        run(s, "explode", {{"handles", {h}}});
        std::vector<std::string> refs;
        for (const auto& e : model(s)) {
            if (e.kind.get_if<Type::Insert>() != nullptr) refs.push_back(e.handle.hex());
        }
        run(s, "explode", {{"handles", refs}});
        auto lines = model_lines(s);
        EXPECT_TRUE(s.undo());
        EXPECT_TRUE(s.undo());
        std::ranges::sort(lines, [](const auto& x, const auto& y) {
            return std::tie(x.first.x, x.first.y) < std::tie(y.first.x, y.first.y);
        });
        return lines;
    };
    const auto before = drawn();
    ASSERT_EQ(before.size(), 6u);
    run(s, "arrayedit", edit_of(h, {{"base", {3, 4}}}));
    EXPECT_DOUBLE_EQ(the_array(s).second.insert.x, 3.0);
    const auto after = drawn();
    ASSERT_EQ(after.size(), before.size());
    for (std::size_t i = 0; i < before.size(); ++i) {
        EXPECT_NEAR(after[i].first.x, before[i].first.x, 1e-9) << i;
        EXPECT_NEAR(after[i].first.y, before[i].first.y, 1e-9) << i;
        EXPECT_NEAR(after[i].second.x, before[i].second.x, 1e-9) << i;
    }
    // The old source and replacement blocks went with the rebuild.
    EXPECT_EQ(anonymous_blocks(s).size(), 3u);
}

TEST(ArrayEdit, ReplacedItemsAndReset) {
    auto [s, h] = rect_array();
    const Handle circle = *(*s.doc_mut())->add_as_is(brivok_doc::Space::model(), {}, ent::Circle{{50, 50, 0}, 1});
    run(s, "arrayedit", edit_of(h, {{"replace", {{"handles", {circle.hex()}}, {"items", {{1}, {1, -2, 3}}}}}}));
    auto params = the_array(s).first;
    ASSERT_EQ(params.replaced.size(), 2u);
    EXPECT_EQ(params.replaced[1].j, 0u);
    EXPECT_EQ(params.replaced[1].level, 3u);  // names no item: kept, without effect
    EXPECT_EQ(shown_lines(s).size(), 5u);
    EXPECT_TRUE((*s.doc())->entity(circle));  // the objects stay
    EXPECT_EQ(refusal(s, "arrayedit", edit_of(h, {{"replace", {{"handles", {circle.hex()}}, {"items", {{"x"}}}}}})),
              "invalid parameters for `arrayedit`: `replace.items` holds [i, j, level] item numbers");
    EXPECT_EQ(refusal(s, "arrayedit", edit_of(h, {{"replace", {{"handles", {circle.hex()}}}}})),
              "invalid parameters for `arrayedit`: `replace.items` must be a list of [i, j, level] or \"source\"");
    EXPECT_EQ(refusal(s, "arrayedit", edit_of(h, {{"replace", {{"handles", {h}}, {"items", "source"}}}})),
              "Select objects other than the array.");
    // Nested values of the wrong kind are refused, not read as the default; nothing changes.
    const auto before = *s.doc();
    const Json circle_only = Json::array({circle.hex()});
    const std::pair<Json, std::string> nested[] = {
        {edit_of(h, {{"replace", {{"handles", circle_only}, {"base", "centre"}, {"items", "source"}}}}),
         "`replace.base` is [x, y]"},
        {edit_of(h, {{"reset", true}, {"replace", {{"handles", circle_only}, {"base", {1}}, {"items", "source"}}}}),
         "`replace.base` is [x, y]"},
        {edit_of(h, {{"source", true}}), "`source` must be an object"},
        {edit_of(h, {{"cols", 5}, {"source", {{1, 1}}}}), "`source` must be an object"},
    };
    for (const auto& [call, text] : nested) {
        EXPECT_EQ(refusal(s, "arrayedit", call), "invalid parameters for `arrayedit`: " + text) << call.dump();
    }
    EXPECT_EQ(*s.doc(), before);
    run(s, "arrayedit", edit_of(h, {{"reset", true}}));
    EXPECT_TRUE(the_array(s).first.replaced.empty());
    EXPECT_EQ(shown_lines(s).size(), 6u);
    run(s, "arrayedit", edit_of(h, {{"replace", {{"handles", {circle.hex()}}, {"items", "SOURCE"}}}}));
    EXPECT_TRUE(shown_lines(s).empty());
}

// A replaced entry for an item beyond the counts keeps its block through rebuilds: the item shows
// it once the array grows, and no later array block takes over its name.
TEST(ArrayEdit, ReplacementBeyondTheCountsKeepsItsBlock) {
    auto [s, h] = rect_array();
    const Handle circle = *(*s.doc_mut())->add_as_is(brivok_doc::Space::model(), {}, ent::Circle{{50, 50, 0}, 1});
    run(s, "arrayedit", edit_of(h, {{"replace", {{"handles", {circle.hex()}}, {"items", {{5}}}}}}));
    const std::string block = the_array(s).first.replaced.at(0).block;
    run(s, "arrayedit", edit_of(h, {{"rowSpacing", 20}}));
    run(s, "arrayedit", edit_of(h, {{"rows", 1}}));
    ASSERT_TRUE((*s.doc())->block(block));
    run(s, "arrayedit", edit_of(h, {{"cols", 6}}));
    const ent::Insert ref = the_array(s).second;
    EXPECT_EQ(shown_lines(s).size(), 5u);
    std::size_t shown = 0;
    for (const auto& e : (*s.doc())->block(ref.block)->entities) {
        const auto* item = e->kind.get_if<Type::Insert>();
        ASSERT_NE(item, nullptr);
        EXPECT_FALSE(brivok_base::ascii::iequals(item->block, ref.block));
        if (brivok_base::ascii::iequals(item->block, block)) ++shown;
    }
    EXPECT_EQ(shown, 1u);
    EXPECT_EQ((*s.doc())->block(block)->entities.len(), 1u);
    // Reset lets the block go with the next rebuild.
    run(s, "arrayedit", edit_of(h, {{"reset", true}}));
    EXPECT_FALSE((*s.doc())->block(block));
}

// More replaced items than a drawing file keeps of an array are refused, not dropped on saving.
TEST(ArrayEdit, ReplacedItemsBeyondWhatAFileKeepsAreRefused) {
    Session s = session();
    const Handle line = add_line(s, {0, 0}, {1, 0});
    const Handle mark = add_line(s, {5, 5}, {6, 6});
    const std::string h = run(s, "arrayrect", {{"handles", {line.hex()}}, {"rows", 150}, {"cols", 200}})
                              .at("handle")
                              .get<std::string>();
    Json items = Json::array();
    for (int i = 0; i < 200; ++i) {
        for (int j = 0; j < 150; ++j) items.push_back({i, j, 0});
    }
    const auto before = *s.doc();
    EXPECT_EQ(refusal(s, "arrayedit", edit_of(h, {{"replace", {{"handles", {mark.hex()}}, {"items", items}}}})),
              "The array's replaced items would not fit in a drawing file, which keeps at most 929565 characters of "
              "an array's parameters; restore some items first.");
    EXPECT_EQ(*s.doc(), before);
    items.erase(items.begin() + 1000, items.end());
    run(s, "arrayedit", edit_of(h, {{"replace", {{"handles", {mark.hex()}}, {"items", items}}}}));
    EXPECT_EQ(the_array(s).first.replaced.size(), 1000u);
}

TEST(ArraySource, RoundTripThroughARotatedScaledArray) {
    auto [s, h] = rect_array();
    const Handle ah = *Handle::parse_hex(h);
    ASSERT_TRUE((*s.doc_mut())->modify_entity(ah, [](ent::Entity& e) {
        auto& ref = *e.kind.get_if<Type::Insert>();
        ref.insert = {100, 50, 0};
        ref.rotation = std::acos(-1.0) / 2;
        ref.scale = {2, 2, 1};
    }));
    const Json r = run(s, "arrayedit", edit_of(h, {{"source", Json::object()}}));
    ASSERT_EQ(r.at("source").size(), 1u);
    const Handle copy = *Handle::parse_hex(r.at("source")[0].get<std::string>());
    const auto placed = entity(s, copy);
    const auto& line = *placed.kind.get_if<Type::Line>();
    EXPECT_NEAR(line.a.x, 100, 1e-9);
    EXPECT_NEAR(line.a.y, 50, 1e-9);
    EXPECT_NEAR(line.b.x, 100, 1e-9);
    EXPECT_NEAR(line.b.y, 52, 1e-9);
    EXPECT_EQ(s.selection(), std::vector<Handle>{copy});

    EXPECT_EQ(refusal(s, "arrayedit", edit_of(h)), "An array's source objects are being edited; enter ARRAYCLOSE first.");
    EXPECT_EQ(run(s, "arrayclose", Json::object()), (Json{{"saved", true}}));
    EXPECT_FALSE((*s.doc())->entity(copy));
    const auto params = the_array(s).first;
    const auto source = (*s.doc())->block(params.source);
    ASSERT_EQ(source->entities.len(), 1u);
    const auto& back = *(*source->entities.begin())->kind.get_if<Type::Line>();
    EXPECT_NEAR(back.a.x, 0, 1e-9);
    EXPECT_NEAR(back.b.x, 1, 1e-9);
    EXPECT_NEAR(back.b.y, 0, 1e-9);
    EXPECT_EQ(refusal(s, "arrayclose", Json::object()), "No array is being edited.");
}

// Far from the origin, objects left untouched go back into the source exactly as they were, however
// often it is opened and saved; one that was moved lands where it was moved to.
TEST(ArraySource, UntouchedObjectsGoBackExactlyFarFromTheOrigin) {
    Session s = session();
    const Handle line = add_line(s, {512000.1, 4187000.2}, {512001.3, 4187000.7});
    const Handle arc = *(*s.doc_mut())->add(brivok_doc::Space::model(), {}, ent::Arc{{512000, 4187002, 0}, 0.5, 0.2, 1.7});
    const Json r = run(s, "arraypolar", {{"handles", {line.hex(), arc.hex()}}, {"center", {512010.3, 4187003.7}},
                                         {"count", 7}, {"base", {512000.3, 4187000.9}}});
    const std::string h = r.at("handle").get<std::string>();
    auto source_kinds = [&s] {
        std::vector<ent::EntityKind> out;
        for (const auto& e : (*s.doc())->block(the_array(s).first.source)->entities) out.push_back(e->kind);
        return out;
    };
    const auto before = source_kinds();
    for (const int item : {3, 5, 1}) {
        run(s, "arrayedit", edit_of(h, {{"source", {{"item", {item}}}}}));
        run(s, "arrayclose", Json::object());
    }
    EXPECT_EQ(source_kinds(), before);

    // A copy given another colour keeps it, and its geometry as it was.
    const Json opened = run(s, "arrayedit", edit_of(h, {{"source", {{"item", {2}}}}}));
    run(s, "move", {{"handles", {opened.at("source")[0]}}, {"delta", {1, 0}}});
    run(s, "properties.set", {{"handles", {opened.at("source")[1]}}, {"color", "red"}});
    run(s, "arrayclose", Json::object());
    const auto after = source_kinds();
    ASSERT_EQ(after.size(), 2u);
    EXPECT_EQ(after[1], before[1]);
    const auto source = (*s.doc())->block(the_array(s).first.source);
    EXPECT_EQ((*std::next(source->entities.begin()))->common.color.name(), "Red");
    // Moved by 1 along the item's own turned x axis (item 2 of 7 over a full turn).
    const double turn = 2 * 2 * std::acos(-1.0) / 7;
    const auto& was = *before[0].get_if<Type::Line>();
    const auto& now = *after[0].get_if<Type::Line>();
    EXPECT_NEAR(now.a.x - was.a.x, std::cos(-turn), 1e-9);
    EXPECT_NEAR(now.a.y - was.a.y, std::sin(-turn), 1e-9);
}

// The source of an array turned as a whole opens exactly where its item is drawn, on the exact
// turn of an exploded item, not on the rounding of two turns multiplied.
TEST(ArraySource, OpensOnTheItemOfATurnedArray) {
    Session s = session();
    const Handle line = add_line(s, {10, 0}, {12, 0});
    const Json r = run(s, "arraypolar", {{"handles", {line.hex()}}, {"center", {0, 0}}, {"count", 12}, {"base", {0, 0}}});
    const std::string h = r.at("handle").get<std::string>();
    run(s, "rotate", {{"handles", {h}}, {"base", {0, 0}}, {"angle", 30}});
    const auto shown = shown_lines(s);
    ASSERT_EQ(shown.size(), 12u);
    for (const std::uint32_t item : {0u, 5u, 8u}) {
        SCOPED_TRACE(item);
        const Json opened = run(s, "arrayedit", edit_of(h, {{"source", {{"item", {item}}}}}));
        const auto copy = entity(s, *Handle::parse_hex(opened.at("source")[0].get<std::string>()));
        const auto& l = *copy.kind.get_if<Type::Line>();
        EXPECT_EQ(l.a, shown[item].first);
        EXPECT_EQ(l.b, shown[item].second);
        run(s, "arrayclose", {{"save", false}});
    }
}

// The source opened at an item of a raised level stands at that item's height, and goes back into
// the source at its own height when saved.
TEST(ArraySource, OpenedAtTheItemsHeight) {
    auto [s, h] = rect_array();
    run(s, "arrayedit", edit_of(h, {{"levels", 2}, {"levelSpacing", 4}, {"rowElevation", 1}}));
    const Json r = run(s, "arrayedit", edit_of(h, {{"source", {{"item", {2, 1, 1}}}}}));
    const Handle copy = *Handle::parse_hex(r.at("source")[0].get<std::string>());
    const ent::Line line = *entity(s, copy).kind.get_if<Type::Line>();
    EXPECT_NEAR(line.a.z, 5, 1e-12);
    EXPECT_NEAR(line.a.x, 20, 1e-12);
    run(s, "arrayclose", Json::object());
    const auto source = (*s.doc())->block(the_array(s).first.source);
    ASSERT_EQ(source->entities.len(), 1u);
    EXPECT_NEAR((*source->entities.begin())->kind.get_if<Type::Line>()->a.z, 0, 1e-12);
}

// A viewport drawn on the sheet during a source edit stays there when the edit is saved, and one
// picked among replacement objects stays out of the replacement: a block draws it as an empty frame.
TEST(ArraySource, ViewportsStayOnTheirSheet) {
    Session s = session();
    run(s, "layout.set", {{"name", "Layout1"}});
    const auto sheet = brivok_doc::Space::paper("Layout1");
    const Handle line = *(*s.doc_mut())->add(sheet, {}, ent::Line{{0, 0, 0}, {1, 0, 0}});
    const std::string h =
        run(s, "arrayrect", {{"handles", {line.hex()}}, {"rows", 1}, {"cols", 2}, {"colSpacing", 10}, {"base", {0, 0}}})
            .at("handle")
            .get<std::string>();
    auto viewport = [&] {
        ent::Viewport port;
        port.center = {3, 3, 0};
        port.width = 4;
        port.height = 3;
        port.id = 2;
        return *(*s.doc_mut())->add(sheet, {}, port);
    };
    // The array stands on the sheet, out of model space.
    auto params = [&] { return edit::array_of(**s.doc(), *Handle::parse_hex(h))->params; };
    auto no_viewport_in_blocks = [&] {
        for (const auto& [name, block] : (*s.doc())->blocks) {
            for (const auto& e : block->entities) EXPECT_NE(e->kind.type(), Type::Viewport) << name;
        }
    };
    run(s, "arrayedit", edit_of(h, {{"source", Json::object()}}));
    const Handle drawn = viewport();
    EXPECT_EQ(run(s, "arrayclose", Json::object()), (Json{{"saved", true}}));
    EXPECT_EQ((*s.doc())->space_of(drawn), sheet);
    EXPECT_EQ((*s.doc())->block(params().source)->entities.len(), 1u);
    no_viewport_in_blocks();

    // A source edit left holding only a viewport has nothing to save.
    const Json opened = run(s, "arrayedit", edit_of(h, {{"source", Json::object()}}));
    run(s, "erase", {{"handles", opened.at("source")}});
    const Handle alone = viewport();
    EXPECT_EQ(refusal(s, "arrayclose", Json::object()),
              "The source would have no objects; enter ARRAYCLOSE No to discard the changes, or erase the array.");
    run(s, "arrayclose", {{"save", false}});
    EXPECT_FALSE((*s.doc())->entity(alone));

    const Handle mark = *(*s.doc_mut())->add(sheet, {}, ent::Circle{{5, 5, 0}, 1});
    run(s, "arrayedit", edit_of(h, {{"replace", {{"handles", {drawn.hex(), mark.hex()}}, {"items", {{1}}}}}}));
    EXPECT_EQ((*s.doc())->block(params().replaced.at(0).block)->entities.len(), 1u);
    no_viewport_in_blocks();
    EXPECT_EQ(refusal(s, "arrayedit", edit_of(h, {{"replace", {{"handles", {drawn.hex()}}, {"items", {{0}}}}}})),
              "Select objects other than the array.");
}

TEST(ArraySource, CloseTakesWhatWasDrawnAndLeavesOthersAlone) {
    auto [s, h] = rect_array();
    // A block reference outside the edit, exploded during it: its pieces are no part of the edit.
    auto outside = std::make_shared<brivok_doc::tables::Block>("Pair");
    (void)outside->entities.push(ent::Entity{Handle(9000), {}, ent::Line{{0, 0, 0}, {0, 1, 0}}});
    (void)outside->entities.push(ent::Entity{Handle(9001), {}, ent::Line{{1, 0, 0}, {1, 1, 0}}});
    (*s.doc_mut())->blocks["Pair"] = outside;
    ent::Insert pair;
    pair.block = "Pair";
    pair.insert = {40, 40, 0};
    const Handle ref = *(*s.doc_mut())->add_as_is(brivok_doc::Space::model(), {}, pair);

    const Json opened = run(s, "arrayedit", edit_of(h, {{"source", {{"item", {1, 1}}}}}));
    const Handle copy = *Handle::parse_hex(opened.at("source")[0].get<std::string>());
    EXPECT_NEAR(entity(s, copy).kind.get_if<Type::Line>()->a.x, 10, 1e-9);  // item (1, 1)
    const Json pieces = run(s, "explode", {{"handles", {ref.hex()}}});
    const Json drawn = run(s, "line", {{"points", {{10, 10}, {10, 12}}}});

    run(s, "arrayclose", {{"save", false}});
    for (const auto& p : pieces.at("handles")) EXPECT_TRUE((*s.doc())->entity(*Handle::parse_hex(p.get<std::string>())));
    EXPECT_FALSE((*s.doc())->entity(copy));
    EXPECT_FALSE((*s.doc())->entity(answer_handles(drawn).front()));

    // Saved: the copy and the line drawn meanwhile make the new source, placed back by the item.
    run(s, "arrayedit", edit_of(h, {{"source", {{"item", {1, 1}}}}}));
    run(s, "line", {{"points", {{10, 10}, {10, 12}}}});
    // A `save` of the wrong type is refused rather than read as the default.
    EXPECT_EQ(s.execute("arrayclose", Json{{"save", "no"}}).error().text(),
              "invalid parameters for `arrayclose`: `save` (true or false) is required");
    EXPECT_EQ(run(s, "arrayclose", {{"save", true}}), (Json{{"saved", true}}));
    const auto source = (*s.doc())->block(the_array(s).first.source);
    ASSERT_EQ(source->entities.len(), 2u);
    const auto& added = *(*std::next(source->entities.begin()))->kind.get_if<Type::Line>();
    EXPECT_NEAR(added.a.x, 0, 1e-9);
    EXPECT_NEAR(added.b.y, 2, 1e-9);
    EXPECT_EQ(shown_lines(s).size(), 12u);
    for (const auto& p : pieces.at("handles")) EXPECT_TRUE((*s.doc())->entity(*Handle::parse_hex(p.get<std::string>())));
}

TEST(ArraySource, EmptyOrMissingArrayOnClose) {
    auto [s, h] = rect_array();
    const Json opened = run(s, "arrayedit", edit_of(h, {{"source", Json::object()}}));
    run(s, "erase", {{"handles", opened.at("source")}});
    EXPECT_EQ(refusal(s, "arrayclose", Json::object()),
              "The source would have no objects; enter ARRAYCLOSE No to discard the changes, or erase the array.");
    EXPECT_EQ(run(s, "arrayclose", {{"save", false}}), (Json{{"saved", false}}));

    const Json again = run(s, "arrayedit", edit_of(h, {{"source", Json::object()}}));
    run(s, "erase", {{"handles", {h}}});
    (void)s.take_output();
    EXPECT_EQ(run(s, "arrayclose", Json::object()), (Json{{"saved", false}}));
    EXPECT_EQ(s.take_output(), (std::vector<std::string>{"The array no longer exists; the edited objects stay in the drawing."}));
    EXPECT_TRUE((*s.doc())->entity(*Handle::parse_hex(again.at("source")[0].get<std::string>())));
}

// A hatch and its boundary keep their tie through every block that editing makes: the copies
// opened for editing, the source saved back, and a replacement block.
TEST(ArraySource, TiesAmongTheObjectsHoldThroughEditing) {
    Session s = session();
    const Handle circle = add(s, ent::Circle{{0, 0, 0}, 2});
    const Json hatch = run(s, "hatch", {{"handles", {circle.hex()}}, {"pattern", "SOLID"}, {"associative", true}});
    const Json made = run(s, "arrayrect", {{"handles", {circle.hex(), hatch.at("handle")}}, {"rows", 1}, {"cols", 2},
                                           {"colSpacing", 10}, {"base", {0, 0}}});
    const std::string h = made.at("handle").get<std::string>();
    // The hatch among some entities, and the handle of the one object its loop follows.
    auto tie_of = [](const auto& entities) -> std::pair<Handle, Handle> {
        Handle bound{0};
        Handle hatched{0};
        for (const auto& e : entities) {
            const ent::Entity& x = *e;
            if (const auto* hk = x.kind.template get_if<Type::Hatch>()) {
                EXPECT_TRUE(hk->associative);
                if (!hk->loops.empty() && hk->loops[0].sources.size() == 1) hatched = hk->loops[0].sources[0];
            } else {
                bound = x.handle;
            }
        }
        return {bound, hatched};
    };
    auto in_block = [&](const std::string& name) {
        const auto b = (*s.doc())->block(name);
        EXPECT_TRUE(b);
        return b ? tie_of(b->entities) : std::pair<Handle, Handle>{};
    };

    const Json opened = run(s, "arrayedit", edit_of(h, {{"source", Json::object()}}));
    std::vector<std::shared_ptr<const ent::Entity>> copies;
    for (const auto& c : opened.at("source")) copies.push_back((*s.doc())->entity(*Handle::parse_hex(c.get<std::string>())));
    ASSERT_EQ(copies.size(), 2u);
    const auto [copy_bound, copy_hatched] = tie_of(copies);
    EXPECT_EQ(copy_hatched, copy_bound);

    run(s, "arrayclose", Json::object());
    const auto [saved_bound, saved_hatched] = in_block(the_array(s).first.source);
    EXPECT_EQ(saved_hatched, saved_bound);

    const Handle other = add(s, ent::Circle{{50, 0, 0}, 1});
    const Json other_hatch = run(s, "hatch", {{"handles", {other.hex()}}, {"pattern", "SOLID"}, {"associative", true}});
    run(s, "arrayedit", edit_of(h, {{"replace", {{"handles", {other.hex(), other_hatch.at("handle")}}, {"items", {{1}}}}}}));
    const auto [new_bound, new_hatched] = in_block(the_array(s).first.replaced.at(0).block);
    EXPECT_EQ(new_hatched, new_bound);
}

TEST(ArrayItems, PickingAndPlacing) {
    auto [s, h] = rect_array();
    const Handle ah = *Handle::parse_hex(h);
    EXPECT_EQ(edit::item_at(s, ah, {10.5, 10}, 0.1), (edit::Triple{1, 1, 0}));
    EXPECT_EQ(edit::item_at(s, ah, {5, 5}, 0.1), std::nullopt);
    // A tolerance that reaches two items: the nearer box centre wins, the earlier on a tie.
    EXPECT_EQ(edit::item_at(s, ah, {5.4, 0}, 5), (edit::Triple{0, 0, 0}));
    EXPECT_EQ(edit::item_at(s, ah, {5.6, 0}, 5), (edit::Triple{1, 0, 0}));
    EXPECT_EQ(edit::item_at(s, ah, {5.5, 0}, 5), (edit::Triple{0, 0, 0}));
    // Lookups are bounded like rebuilds.
    s.settings().maxarray = 5;
    EXPECT_EQ(edit::item_at(s, ah, {10.5, 10}, 0.1), std::nullopt);

    const auto params = the_array(s).first;
    const auto place = edit::item_place(params, {2, 1, 0});
    ASSERT_TRUE(place);
    EXPECT_NEAR(place->apply({0, 0}).x, 20, 1e-12);
    EXPECT_EQ(edit::item_place(params, {3, 0, 0}).error().text(), "The array has no such item.");
}

TEST(ArrayItems, UnusedAnonymousBlocksGo) {
    auto [s, h] = rect_array();
    auto [unused, named] = std::pair{std::string("*U77"), std::string("Named")};
    (*s.doc_mut())->blocks[unused] = std::make_shared<brivok_doc::tables::Block>(unused);
    (*s.doc_mut())->blocks[named] = std::make_shared<brivok_doc::tables::Block>(named);
    const std::string source = the_array(s).first.source;
    const std::string names[] = {unused, named, source, the_array(s).second.block};
    edit::drop_unused(**s.doc_mut(), names);
    EXPECT_FALSE((*s.doc())->blocks.contains(unused));
    EXPECT_TRUE((*s.doc())->blocks.contains(named));
    EXPECT_TRUE((*s.doc())->blocks.contains(source));
}
