#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "doc/entity/entity.hpp"
#include "engine/sample.hpp"

using brivok_doc::Drawing;
namespace ent = brivok_doc::entity;
namespace sample = brivok_engine::sample;

namespace {

std::vector<std::string> layer_names(const Drawing& d) {
    std::vector<std::string> out;
    for (const auto& l : d.layers) out.push_back(l.name);
    return out;
}

std::vector<ent::Entity> entities(const Drawing& d) {
    std::vector<ent::Entity> out;
    for (const auto& e : d.model) out.push_back(*e);
    return out;
}

const ent::Entity& nth(const std::vector<ent::Entity>& all, std::size_t position) { return all.at(position - 1); }

// The record of an entity that must be of kind T.
template <class T>
const T& rec(const ent::Entity& e) {
    static const T none{};
    const T* r = e.kind.as<T>();
    EXPECT_NE(r, nullptr) << "handle " << e.handle.value();
    return r != nullptr ? *r : none;
}

}  // namespace

TEST(Sample, EachCallBuildsTheSameDrawing) {
    for (auto build : {&sample::bracket, &sample::floor_plan}) {
        const Drawing a = build();
        const Drawing b = build();
        EXPECT_EQ(a.layers, b.layers);
        EXPECT_EQ(a.linetypes, b.linetypes);
        EXPECT_EQ(a.header, b.header);
        EXPECT_EQ(entities(a), entities(b));
    }
}

TEST(Sample, BracketTablesAndHeader) {
    const Drawing d = sample::bracket();
    EXPECT_EQ(layer_names(d), (std::vector<std::string>{"0", "Defpoints", "Outline", "Center", "Hidden", "Dimensions",
                                                        "Hatch", "Notes", "Title"}));
    const auto* center = d.layer("Center");
    ASSERT_NE(center, nullptr);
    EXPECT_EQ(center->color, brivok_color::Color::index(1));
    EXPECT_EQ(center->lineweight, ent::Lineweight::mm100(18));
    EXPECT_EQ(center->plotStyle, "Normal");
    // The layers' linetypes resolve because the built-in ones follow the drawing's own.
    for (const auto& l : d.layers) EXPECT_NE(d.linetype(l.linetype), nullptr) << l.name;
    EXPECT_EQ(d.linetypes.size(), 3u + 19u);
    EXPECT_EQ(d.linetypes[3].name, "BORDER");
    EXPECT_EQ(*d.header.get("CLAYER")->if_text(), "Outline");
    EXPECT_EQ(*d.header.get("LTSCALE")->if_real(), 0.5);
    EXPECT_EQ(d.model.len(), 46u);
    for (const auto& l : d.layouts) EXPECT_EQ(l.entities.len(), 0u) << l.name;
    EXPECT_TRUE(d.blocks.empty());
}

TEST(Sample, BracketRecords) {
    const Drawing d = sample::bracket();
    const auto all = entities(d);
    // Handles are consecutive from the first one, in the order listed.
    for (std::size_t i = 0; i < all.size(); ++i) EXPECT_EQ(all[i].handle.value(), 256 + i);
    for (const auto& e : all) {
        EXPECT_EQ(e.common, sample::on(e.common.layer));
    }

    const auto& plate = rec<ent::LwPolyline>(nth(all, 1));
    ASSERT_EQ(plate.vertices.size(), 8u);
    EXPECT_TRUE(plate.closed);
    EXPECT_EQ(plate.vertices[1].bulge, 0.4142135623730951);
    EXPECT_EQ(plate.vertices[2].bulge, 0.0);

    EXPECT_EQ(rec<ent::Circle>(nth(all, 5)).center, (brivok_geom::Vec3{8, 2, 0}));
    EXPECT_EQ(nth(all, 6).common.layer, "Center");
    EXPECT_EQ(nth(all, 16).common.layer, "Hidden");

    const auto& hatch = rec<ent::Hatch>(nth(all, 25));
    EXPECT_EQ(hatch.pattern, "ANSI31");
    ASSERT_EQ(hatch.loops.size(), 1u);
    const auto& loop = hatch.loops[0].vertices;
    ASSERT_EQ(loop.size(), 4u);
    EXPECT_EQ(loop[0].p, (brivok_geom::Vec2{11, 4.375}));  // lower left, then counter-clockwise
    EXPECT_EQ(loop[1].p, (brivok_geom::Vec2{11.5, 4.375}));
    EXPECT_EQ(loop[2].p, (brivok_geom::Vec2{11.5, 6}));
    EXPECT_TRUE(hatch.loops[0].outer);

    const auto& vertical = rec<ent::Dimension>(nth(all, 30));
    EXPECT_EQ(vertical.kind, ent::DimKind::linear(1.5707963267948966));
    EXPECT_EQ(vertical.style, "Standard");
    const auto& radius = rec<ent::Dimension>(nth(all, 34));
    EXPECT_EQ(radius.kind.tag, ent::DimKind::Tag::Radius);
    EXPECT_EQ(radius.text, "4X <>");
    EXPECT_EQ(radius.defpt, (brivok_geom::Vec3{8, 2, 0}));

    const auto& notes = rec<ent::MText>(nth(all, 37));
    EXPECT_EQ(notes.contents.substr(0, 17), "NOTES:\\P1. MATERI");
    EXPECT_NE(notes.contents.find("%%c1.750"), std::string::npos);
    EXPECT_EQ(notes.attach, 1);
    EXPECT_EQ(notes.width, 3.4);

    EXPECT_EQ(rec<ent::Text>(nth(all, 43)).value, "BRIVOK SAMPLE  DWG NO. KV-0001");
    EXPECT_EQ(nth(all, 46).common.layer, "Title");
}

TEST(Sample, FloorPlan) {
    const Drawing d = sample::floor_plan();
    EXPECT_EQ(layer_names(d),
              (std::vector<std::string>{"0", "Defpoints", "A-WALL", "A-DOOR", "A-GLAZ", "A-ANNO", "A-FURN"}));
    EXPECT_EQ(*d.header.get("CLAYER")->if_text(), "0");  // left as the new drawing has it
    EXPECT_EQ(*d.header.get("LUNITS")->if_int(), 4);
    EXPECT_EQ(*d.header.get("LUPREC")->if_int(), 4);
    EXPECT_EQ(d.model.len(), 16u);
    const auto all = entities(d);
    const auto& swing = rec<ent::Arc>(nth(all, 5));
    EXPECT_EQ(swing.radius, 36);
    EXPECT_EQ(swing.end, 1.5707963267948966);
    EXPECT_EQ(rec<ent::Line>(nth(all, 11)), (ent::Line{{240, 3, 0}, {288, 3, 0}}));
    EXPECT_EQ(rec<ent::Dimension>(nth(all, 14)).p14, (brivok_geom::Vec3{360, 0, 0}));
    EXPECT_EQ(rec<ent::Circle>(nth(all, 16)).radius, 24);
    EXPECT_EQ(sample::default_sample().model.len(), 46u);
}
