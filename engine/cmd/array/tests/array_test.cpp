// Array creation: associative arrays and plain copies, their limits and refusals, and EXPLODE of
// an array.
#include "engine/cmd/array/array.hpp"

#include <cmath>
#include <fmt/format.h>

#include "doc/drawing.hpp"
#include "doc/tables/block.hpp"
#include "engine/cmd/array/tests/array_support.hpp"

using namespace brivok_engine;
using namespace brivok_engine::test::array;
using Type = ent::EntityKind::Type;

TEST(ArrayCreate, RectangularAssociativeReplacesTheSources) {
    Session s = session();
    const Handle a = add_line(s, {0, 0}, {1, 0});
    const Handle b = add_line(s, {0, 1}, {1, 1});
    const std::size_t depth = undo_depth(s);
    const Json r = run(s, "arrayrect", {{"handles", {a.hex(), b.hex()}}, {"rows", 3}, {"cols", 4}});
    EXPECT_EQ(r.at("created"), 22);
    EXPECT_EQ(r.at("associative"), true);
    EXPECT_EQ(anonymous_blocks(s), (std::vector<std::string>{"*U1", "*U2"}));
    const auto m = model(s);
    ASSERT_EQ(m.size(), 1u);
    EXPECT_EQ(m[0].handle.hex(), r.at("handle").get<std::string>());
    const auto& ref = *m[0].kind.get_if<Type::Insert>();
    EXPECT_EQ(ref.block, "*U2");
    EXPECT_NEAR(ref.insert.x, 0.5, 1e-12);  // the objects' centre
    EXPECT_NEAR(ref.insert.y, 0.5, 1e-12);
    EXPECT_EQ((*s.doc())->block("*U2")->entities.len(), 12u);
    EXPECT_EQ((*s.doc())->block("*U1")->entities.len(), 2u);
    EXPECT_TRUE((*s.doc())->array_params(m[0]));
    EXPECT_EQ(undo_depth(s), depth + 1);

    // Exploding gives 12 copies of both lines, the first where the sources were.
    const Json ex = run(s, "explode", {{"handles", {m[0].handle.hex()}}});
    const auto lines = model_lines(s);
    ASSERT_EQ(lines.size(), 24u);
    EXPECT_NEAR(lines[0].first.x, 0, 1e-9);
    EXPECT_NEAR(lines[1].first.y, 1, 1e-9);
    EXPECT_NEAR(lines.back().first.x, 3, 1e-9);  // column 3, row 2
    EXPECT_NEAR(lines.back().first.y, 3, 1e-9);

    ASSERT_TRUE(s.undo());
    ASSERT_TRUE(s.undo());
    EXPECT_EQ(model_lines(s).size(), 2u);
    EXPECT_TRUE(anonymous_blocks(s).empty());
}

TEST(ArrayCreate, PolarSpacingAndRotation) {
    struct Case {
        double angle;
        bool rotate;
        double step_deg;
    } cases[] = {{360, true, 60}, {180, true, 36}, {180, false, 36}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.angle);
        Session s = session();
        const Handle h = add_line(s, {-1, 0}, {1, 0});
        run(s, "arraypolar",
            {{"handles", {h.hex()}}, {"center", {10, 0}}, {"angle", c.angle}, {"rotate", c.rotate}, {"associative", false}});
        const auto lines = model_lines(s);
        ASSERT_EQ(lines.size(), 6u);
        const double t = c.step_deg * std::acos(-1.0) / 180.0;
        // Item 1: the source's midpoint (0, 0) turned one step about (10, 0).
        const Vec3 mid{(lines[1].first.x + lines[1].second.x) / 2, (lines[1].first.y + lines[1].second.y) / 2, 0};
        EXPECT_NEAR(mid.x, 10 - 10 * std::cos(t), 1e-9);
        EXPECT_NEAR(mid.y, -10 * std::sin(t), 1e-9);
        const double dir = std::atan2(lines[1].second.y - lines[1].first.y, lines[1].second.x - lines[1].first.x);
        EXPECT_NEAR(dir, c.rotate ? t : 0.0, 1e-9);
    }
}

// Four items round a full circle, as copies and as an associative array exploded: on the axes
// exactly, no rounding of pi left in a coordinate that should be 0.
TEST(ArrayCreate, QuarterTurnsLandOnTheAxes) {
    for (bool associative : {false, true}) {
        SCOPED_TRACE(associative);
        Session s = session();
        const Handle h = add_line(s, {10, 0}, {12, 0});
        const Json r = run(s, "arraypolar", {{"handles", {h.hex()}}, {"center", {0, 0}}, {"count", 4}, {"associative", associative}});
        if (associative) run(s, "explode", {{"handles", {r.at("handle")}}});
        auto lines = model_lines(s);
        ASSERT_EQ(lines.size(), 4u);
        std::sort(lines.begin(), lines.end(), [](const auto& a, const auto& b) { return std::atan2(a.first.y, a.first.x) < std::atan2(b.first.y, b.first.x); });
        const std::pair<Vec3, Vec3> want[] = {{{0, -10, 0}, {0, -12, 0}}, {{10, 0, 0}, {12, 0, 0}}, {{0, 10, 0}, {0, 12, 0}}, {{-10, 0, 0}, {-12, 0, 0}}};
        for (std::size_t i = 0; i < 4; ++i) {
            EXPECT_EQ(lines[i].first, want[i].first) << i;
            EXPECT_EQ(lines[i].second, want[i].second) << i;
        }
    }
}

TEST(ArrayCreate, PlainCopiesStayOnOneLevel) {
    Session s = session();
    const Handle h = add_line(s, {0, 0}, {1, 0});
    (void)s.take_output();
    const Json r = run(s, "arrayrect",
                       {{"handles", {h.hex()}}, {"rows", 1}, {"cols", 3}, {"levels", 2}, {"associative", false}});
    EXPECT_EQ(r, (Json{{"created", 2}}));
    EXPECT_EQ(model_lines(s).size(), 3u);
    EXPECT_EQ(s.take_output(), (std::vector<std::string>{"Levels need an associative array; the copies are made on one level."}));

    // ARRAYASSOCIATIVITY 0 makes copies unless asked otherwise.
    (*s.doc_mut())->header.set_i64("ARRAYASSOCIATIVITY", 0);
    EXPECT_FALSE(run(s, "arrayrect", {{"handles", {h.hex()}}, {"rows", 1}, {"cols", 2}}).contains("handle"));
    EXPECT_TRUE(run(s, "arrayrect", {{"handles", {h.hex()}}, {"rows", 1}, {"cols", 2}, {"associative", true}})
                    .contains("handle"));
}

// Every item, associative or a plain copy, draws its objects one over another as the drawing
// does, not in the order they were picked.
TEST(ArrayCreate, ItemsKeepTheDrawOrderOfTheirObjects) {
    for (const char* kind : {"copies", "associative", "path"}) {
        SCOPED_TRACE(kind);
        Session s = session();
        std::vector<Handle> l;
        for (int i = 0; i < 3; ++i) l.push_back(add_line(s, {0, double(i)}, {1, double(i)}));
        run(s, "draworder.back", {{"handles", {l[2].hex()}}});
        const Json picked = {l[1].hex(), l[0].hex(), l[2].hex()};
        if (std::string_view(kind) == "path") {
            const Handle path = add_line(s, {0, -5}, {10, -5});
            run(s, "arraypath", {{"handles", picked}, {"path", path.hex()}, {"count", 2}, {"align", false}});
        } else {
            const bool associative = std::string_view(kind) == "associative";
            const Json r = run(s, "arrayrect", {{"handles", picked}, {"rows", 1}, {"cols", 2}, {"colSpacing", 10},
                                                {"associative", associative}});
            if (associative) run(s, "explode", {{"handles", {r.at("handle")}}});
        }
        // The second column's item, in draw order.
        std::vector<double> copies;
        for (const auto& e : model(s)) {
            const auto* line = e.kind.get_if<Type::Line>();
            if (line != nullptr && line->a.x > 5 && line->a.y > -1) copies.push_back(line->a.y);
        }
        EXPECT_EQ(copies, (std::vector<double>{2, 0, 1}));
    }
}

// Objects on locked layers, and objects kept as read (which no item's matrix can place), stay
// where they are, outside the array.
TEST(ArrayCreate, LockedAndKeptAsReadObjectsAreLeftOutAndNotCounted) {
    Session s = session();
    const Handle free = add_line(s, {0, 0}, {1, 0});
    const Handle held = add_line(s, {0, 1}, {1, 1}, "Held");
    auto mesh = (*s.doc_mut())->add(brivok_doc::Space::model(), {}, ent::Unknown{"MESH", {{10, "0.0"}, {20, "0.0"}}});
    ASSERT_TRUE(mesh);
    {
        auto d = s.doc_mut();
        (*d)->ensure_layer("Held");
        (*d)->layer("Held")->locked = true;
    }
    const Json r = run(s, "arrayrect", {{"handles", {free.hex(), held.hex(), mesh->hex()}}, {"rows", 1}, {"cols", 3}});
    EXPECT_EQ(r.at("created"), 2);
    EXPECT_TRUE((*s.doc())->entity(held));
    EXPECT_TRUE((*s.doc())->entity(*mesh));
    EXPECT_FALSE((*s.doc())->entity(free));
    const auto* source = (*s.doc())->block((*s.doc())->array_params(*(*s.doc())->entity(Handle::parse_hex(r.at("handle").get<std::string>()).value()))->source).get();
    ASSERT_NE(source, nullptr);
    EXPECT_EQ(source->entities.len(), 1u);
    for (const Handle alone : {held, *mesh}) {
        EXPECT_EQ(refusal(s, "arrayrect", {{"handles", {alone.hex()}}}),
                  "No objects to array (objects on locked layers are left out).");
    }
}

TEST(ArrayCreate, RefusalsLeaveTheDrawingAsItWas) {
    const std::string kNoObjects = "No objects to array (objects on locked layers are left out).";
    const std::string kBadFillText = "Requires a fill angle between -360 and 360 degrees (not 0).";
    Session s = session();
    const Handle a = add_line(s, {0, 0}, {1, 0});
    const Handle b = add_line(s, {0, 1}, {1, 1});
    s.settings().maxarray = 100000;
    const Json two = {a.hex(), b.hex()};
    const struct {
        std::string_view id;
        Json params;
        std::string message;
    } cases[] = {
        {"array", {{"type", "p"}},
         "invalid parameters for `array`: `type` must be \"rectangular\", \"polar\" or \"path\""},
        {"array", {{"type", ""}},
         "invalid parameters for `array`: `type` must be \"rectangular\", \"polar\" or \"path\""},
        {"arrayrect", {{"handles", two}, {"rows", 300}, {"cols", 200}},
         "The array would create 120000 objects; the limit is 100000 (MAXARRAY). Use fewer items or select fewer "
         "objects."},
        {"arrayrect", {{"handles", two}, {"rows", 4294967296ULL * 4}, {"cols", 4294967296ULL * 4}},
         "The array would create 18446744073709551615 objects; the limit is 100000 (MAXARRAY). Use fewer items or "
         "select fewer objects."},
        {"arrayrect", {{"handles", two}, {"colSpacing", 1e308}},
         "invalid parameters for `arrayrect`: `colSpacing` must be at most 1e12 in size"},
        {"arraypolar", {{"handles", two}, {"center", {0, 0}}, {"rowSpacing", -1e308}},
         "invalid parameters for `arraypolar`: `rowSpacing` must be at most 1e12 in size"},
        {"arraypolar", {{"handles", two}}, "invalid parameters for `arraypolar`: `center` ([x, y]) is required"},
        // A fill that would stack items on one another, as the typed face and ARRAYEDIT refuse it.
        {"arraypolar", {{"handles", two}, {"center", {0, 0}}, {"count", 4}, {"angle", 0}}, kBadFillText},
        {"arraypolar", {{"handles", two}, {"center", {0, 0}}, {"count", 4}, {"angle", 720}}, kBadFillText},
        {"array", {{"type", "polar"}, {"handles", two}, {"center", {0, 0}}, {"angle", -400}, {"associative", false}},
         kBadFillText},
        // Handles that name no object array nothing, plain or associative, by any of the commands.
        {"arrayrect", {{"handles", {"1FF"}}, {"rows", 3}, {"cols", 1}, {"associative", false}}, kNoObjects},
        {"arrayrect", {{"handles", {"1FF"}}, {"associative", true}}, kNoObjects},
        {"arraypolar", {{"handles", {"1FF"}}, {"center", {0, 0}}, {"count", 4}, {"associative", false}}, kNoObjects},
        {"array", {{"type", "polar"}, {"handles", {"1FF"}}, {"center", {0, 0}}, {"associative", true}}, kNoObjects},
        {"array", {{"handles", {"1FF", "2FF"}}, {"associative", false}}, kNoObjects},
    };
    const auto before = *s.doc();
    const std::size_t depth = undo_depth(s);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.params.dump());
        EXPECT_EQ(refusal(s, c.id, c.params), c.message);
        EXPECT_EQ(*s.doc(), before);
    }
    EXPECT_EQ(undo_depth(s), depth);
}

// Objects of a sheet given by handle from model space: the array stays on that sheet, and undo
// puts the objects back there.
TEST(ArrayCreate, AnArrayStandsInTheSpaceOfItsObjects) {
    Session s = session();
    const auto sheet = brivok_doc::Space::paper("Layout1");
    const Handle a = add_on(s, "0", ent::Line{{0, 0, 0}, {1, 0, 0}}, sheet);
    const std::size_t model_before = model(s).size();
    const auto before = *s.doc();
    const Json r = run(s, "arrayrect", {{"handles", {a.hex()}}, {"rows", 1}, {"cols", 3}});
    const auto h = Handle::parse_hex(r.at("handle").get<std::string>());
    ASSERT_TRUE(h);
    EXPECT_EQ((*s.doc())->space_of(*h), sheet);
    EXPECT_EQ(model(s).size(), model_before);
    run(s, "undo", Json::object());
    EXPECT_EQ(*s.doc(), before);
    EXPECT_EQ((*s.doc())->space_of(a), sheet);
}

TEST(ArrayCreate, NoFreeBlockNameChangesNothing) {
    Session s = session();
    const Handle a = add_line(s, {0, 0}, {1, 0});
    {
        auto d = s.doc_mut();
        // Only the source block's name is free: the array block finds none.
        for (int n = 2; n <= 1'000'001; ++n) (*d)->blocks.emplace(fmt::format("*U{}", n), nullptr);
    }
    const auto before = *s.doc();
    EXPECT_EQ(refusal(s, "arrayrect", {{"handles", {a.hex()}}}), "No free anonymous block name is left for the array.");
    EXPECT_EQ(*s.doc(), before);
    EXPECT_TRUE((*s.doc())->entity(a));
}

TEST(ArrayCreate, ArrayDispatchesByType) {
    Session s = session();
    const Handle h = add_line(s, {0, 0}, {1, 0});
    const Json r = run(s, "array", {{"type", "PO"}, {"handles", {h.hex()}}, {"center", {5, 0}}, {"count", 4}});
    EXPECT_EQ(r.at("created"), 3);
    const Handle g = add_line(s, {0, 0}, {1, 0});
    EXPECT_EQ(run(s, "array", {{"handles", {g.hex()}}}).at("created"), 11);  // rectangular
    // A type of the wrong kind is refused, not taken as the default.
    EXPECT_EQ(refusal(s, "array", {{"type", 7}, {"handles", {g.hex()}}}),
              "invalid parameters for `array`: `type` (text) is required");
}

TEST(ArrayCreate, NestingDepthIsBounded) {
    Session s = session();
    // Blocks B1..B15: Bk holds a reference to B(k+1); B15 holds a line.
    {
        auto d = s.doc_mut();
        for (int k = 15; k >= 1; --k) {
            auto b = std::make_shared<brivok_doc::tables::Block>(fmt::format("B{}", k));
            if (k == 15) {
                ASSERT_TRUE(b->entities.push(ent::Entity{Handle(5000), {}, ent::Line{{0, 0, 0}, {1, 0, 0}}}));
            } else {
                ent::Insert in;
                in.block = fmt::format("B{}", k + 1);
                ASSERT_TRUE(b->entities.push(ent::Entity{Handle(5000 + static_cast<std::uint64_t>(k)), {}, in}));
            }
            (*d)->blocks[b->name] = b;
        }
    }
    auto ref_to = [&](const char* block) {
        ent::Insert in;
        in.block = block;
        return *(*s.doc_mut())->add_as_is(brivok_doc::Space::model(), {}, in);
    };
    const Handle deep = ref_to("B1");   // 15 levels
    const Handle fits = ref_to("B2");   // 14 levels
    EXPECT_EQ(refusal(s, "arrayrect", {{"handles", {deep.hex()}}}),
              "The objects nest block references too deeply to array (more than 16 levels).");
    EXPECT_EQ(run(s, "arrayrect", {{"handles", {fits.hex()}}}).at("created"), 11);
    EXPECT_EQ(run(s, "arrayrect", {{"handles", {deep.hex()}}, {"associative", false}}).at("created"), 11);
}

TEST(ArrayCreate, ExplodePassesPropertiesThroughTheItems) {
    Session s = session();
    ent::Common src;
    src.layer = "0";
    src.color = brivok_color::Color::by_block();
    const Handle h = *(*s.doc_mut())->add_as_is(brivok_doc::Space::model(), src, ent::Line{{0, 0, 0}, {1, 0, 0}});
    const Json r = run(s, "arrayrect", {{"handles", {h.hex()}}, {"rows", 1}, {"cols", 2}, {"base", {0, 0}}});
    const Handle arr = *Handle::parse_hex(r.at("handle").get<std::string>());
    ASSERT_TRUE((*s.doc_mut())->modify_entity(arr, [](ent::Entity& e) {
        e.common.layer = "Walls";
        e.common.color = brivok_color::Color::index(3);
    }));
    const auto pieces = cmd::array::explode_array(**s.doc(), *(*s.doc())->entity(arr));
    ASSERT_TRUE(pieces);
    ASSERT_EQ(pieces->size(), 2u);
    for (const auto& p : *pieces) {
        EXPECT_EQ(p.common.layer, "Walls");
        EXPECT_EQ(p.common.color, brivok_color::Color::index(3));
    }
    EXPECT_NEAR(pieces->at(1).kind.get_if<Type::Line>()->a.x, 1, 1e-12);
    EXPECT_FALSE(cmd::array::explode_array(**s.doc(), ent::Entity{Handle(1), {}, ent::Line{}}));
}

// The pieces of an exploded array stand at their items' heights: levels and row elevation on top
// of the source's own z.
TEST(ArrayCreate, ExplodeKeepsLevelsAndRowElevation) {
    Session s = session();
    const Handle h = add_on(s, "0", ent::Line{{0, 0, 3}, {1, 0, 3}});
    const Json r = run(s, "arrayrect", {{"handles", {h.hex()}}, {"rows", 2}, {"cols", 1}, {"rowSpacing", -5},
                                        {"levels", 2}, {"levelSpacing", 7}, {"rowElevation", 1}, {"base", {0, 0}}});
    run(s, "explode", {{"handles", {r.at("handle")}}});
    std::vector<double> zs;
    for (const auto& e : model(s)) {
        const auto* l = e.kind.get_if<Type::Line>();
        ASSERT_NE(l, nullptr);
        EXPECT_DOUBLE_EQ(l->a.z, l->b.z);
        zs.push_back(l->a.z);
    }
    EXPECT_EQ(zs, (std::vector<double>{3, 4, 10, 11}));
}

// An array reference stretched along one axis (as a file may hold it) explodes into pieces where
// its items are drawn: each source object goes through its item's placement and then the
// array's, turned items included.
TEST(ArrayCreate, ExplodeFollowsANonUniformArrayScale) {
    Session s = session();
    const Handle h = add_line(s, {0, 0}, {1, 0});
    const Json r = run(s, "arraypolar", {{"handles", {h.hex()}}, {"center", {0, -5}}, {"count", 4}, {"base", {0, 0}}});
    const Handle arr = *Handle::parse_hex(r.at("handle").get<std::string>());
    ASSERT_TRUE((*s.doc_mut())->modify_entity(arr, [](ent::Entity& e) {
        e.kind.get_if<Type::Insert>()->scale = {2, 1, 1};
    }));
    const auto pieces = cmd::array::explode_array(**s.doc(), *(*s.doc())->entity(arr));
    ASSERT_TRUE(pieces);
    ASSERT_EQ(pieces->size(), 4u);
    // Item k turns the line by k quarter turns about (0, -5); the array then doubles x.
    const std::vector<std::pair<Vec2, Vec2>> want{
        {{0, 0}, {2, 0}}, {{-10, -5}, {-10, -4}}, {{0, -10}, {-2, -10}}, {{10, -5}, {10, -6}}};
    for (std::size_t k = 0; k < want.size(); ++k) {
        const auto* l = pieces->at(k).kind.get_if<Type::Line>();
        ASSERT_NE(l, nullptr);
        EXPECT_NEAR(l->a.x, want[k].first.x, 1e-9) << k;
        EXPECT_NEAR(l->a.y, want[k].first.y, 1e-9) << k;
        EXPECT_NEAR(l->b.x, want[k].second.x, 1e-9) << k;
        EXPECT_NEAR(l->b.y, want[k].second.y, 1e-9) << k;
    }
}

// An array turned (or mirrored) as a whole explodes onto exact turns: the item's turn and the
// array's add up to one, where multiplying their matrices kept both roundings, so the item at no
// turn at all came out at x = 9.999999999999998.
TEST(ArrayCreate, ExplodeOfATurnedArrayLandsOnExactTurns) {
    constexpr double deg = 0.017453292519943295;
    for (const bool mirrored : {false, true}) {
        SCOPED_TRACE(mirrored);
        Session s = session();
        const Handle h = add_line(s, {10, 0}, {12, 0});
        const Json r = run(s, "arraypolar", {{"handles", {h.hex()}}, {"center", {0, 0}}, {"count", 12}, {"base", {0, 0}}});
        const std::string arr = r.at("handle").get<std::string>();
        run(s, "rotate", {{"handles", {arr}}, {"base", {0, 0}}, {"angle", 30}});
        if (mirrored) run(s, "mirror", {{"handles", {arr}}, {"p1", {0, 0}}, {"p2", {0, 1}}, {"erase", true}});
        const auto pieces = cmd::array::explode_array(**s.doc(), *(*s.doc())->entity(*Handle::parse_hex(arr)));
        ASSERT_TRUE(pieces);
        ASSERT_EQ(pieces->size(), 12u);
        for (std::size_t k = 0; k < 12; ++k) {
            const auto* l = pieces->at(k).kind.get_if<Type::Line>();
            ASSERT_NE(l, nullptr);
            const int turn = mirrored ? 150 - 30 * static_cast<int>(k) : 30 + 30 * static_cast<int>(k);
            const Vec2 at = Vec2::from_angle(((turn % 360 + 360) % 360) * deg) * 10;
            EXPECT_EQ(l->a, Vec3(at.x, at.y, 0)) << k;
        }
    }
}
