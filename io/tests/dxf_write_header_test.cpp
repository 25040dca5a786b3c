// HEADER and CLASSES.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <optional>

#include "doc/extents.hpp"
#include "doc/header.hpp"
#include "io/tests/dxf_write_support.hpp"

namespace brivok_io::test {
namespace {

using namespace brivok_doc;
using namespace brivok_doc::entity;
using brivok_doc::header::HVal;
using brivok_geom::Vec3;
using Strings = std::vector<std::string>;

Strings header_of(const Drawing& d) { return show(section(write_tags(d), "HEADER")); }

// The groups after 9 $NAME up to the next 9 (empty when the variable is not written).
Strings var(const Strings& header, const std::string& name) {
    Strings out;
    for (std::size_t i = 0; i < header.size(); ++i) {
        if (header[i] != "9 $" + name) continue;
        for (std::size_t j = i + 1; j < header.size() && !header[j].starts_with("9 "); ++j) out.push_back(header[j]);
    }
    return out;
}

TEST(DxfWriteHeader, EmptyHeader) {
    Drawing d;
    add_model(d, make(0x30, Line{{-1, 2, 0}, {3, 4, 0}}));
    Strings h = header_of(d);
    ASSERT_EQ(h.size(), 14u);
    EXPECT_EQ(Strings(h.begin(), h.begin() + 13),
              (Strings{"9 $ACADVER", "1 AC1032", "9 $DWGCODEPAGE", "3 ANSI_1252", "9 $EXTMIN", "10 -1.0", "20 2.0",
                       "30 0.0", "9 $EXTMAX", "10 3.0", "20 4.0", "30 0.0", "9 $HANDSEED"}));
    EXPECT_TRUE(h[13].starts_with("5 "));
}

// Hiding objects lasts for the session: the file's extents hold them, as the drawing read
// back shows them.
TEST(DxfWriteHeader, ExtentsHoldHiddenObjects) {
    Drawing d;
    add_model(d, make(0x30, Line{{-1, 2, 0}, {3, 4, 0}}));
    add_model(d, make(0x31, Line{{10, 20, 0}, {30, 40, 0}}));
    d.hidden_objects.insert(Handle{0x31});
    const Strings h = header_of(d);
    EXPECT_EQ(var(h, "EXTMIN"), (Strings{"10 -1.0", "20 2.0", "30 0.0"}));
    EXPECT_EQ(var(h, "EXTMAX"), (Strings{"10 30.0", "20 40.0", "30 0.0"}));
}

TEST(DxfWriteHeader, EmptyModelSpaceHasNoExtents) {
    Drawing d;
    d.header.set("EXTMIN", HVal::point({0, 0, 0}));
    d.header.set("EXTMAX", HVal::point({1, 1, 0}));
    Common hidden;
    hidden.visible = false;
    add_model(d, make(0x30, Line{{0, 0, 0}, {5, 5, 0}}, hidden));
    EXPECT_EQ(header_of(d), (Strings{"9 $ACADVER", "1 AC1032", "9 $DWGCODEPAGE", "3 ANSI_1252", "9 $HANDSEED",
                                     header_of(d).back()}));
}

TEST(DxfWriteHeader, ValuesAreCoercedToTheirKind) {
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        const char* name;
        HVal value;
        Strings written;
    } cases[] = {
        {"LTSCALE", HVal::text(" 2.5 "), {"40 2.5"}},
        {"LTSCALE", HVal::text("big"), {}},
        {"LTSCALE", HVal::integer(3), {"40 3.0"}},
        {"LTSCALE", HVal::real(inf), {"40 0.0"}},
        {"LTSCALE", HVal::point({1, 2, 3}), {}},
        {"ANGBASE", HVal::real(0.5), {"50 0.5"}},
        {"ORTHOMODE", HVal::real(0.6), {"70 1"}},
        {"ORTHOMODE", HVal::point({1, 2, 3}), {}},
        {"ORTHOMODE", HVal::text(" 7 "), {"70 7"}},
        {"LWDISPLAY", HVal::integer(1), {"290 1"}},
        {"CELWEIGHT", HVal::integer(-1), {"370 -1"}},
        {"CECOLOR", HVal::integer(256), {"62 256"}},
        {"CLAYER", HVal::integer(3), {}},
        {"CLAYER", HVal::text("Walls"), {"8 Walls"}},
        {"SNAPUNIT", HVal::point({0, 1, 0}), {"10 0.5", "20 0.5"}},
        {"SNAPUNIT", HVal::point({0.25, 1, 0}), {"10 0.25", "20 1.0"}},
        {"GRIDUNIT", HVal::point({0, 1, 0}), {"10 0.0", "20 1.0"}},
        {"GRIDUNIT", HVal::point({inf, 1, 0}), {"10 0.5", "20 0.5"}},
        {"INSBASE", HVal::point({1, 2, std::nan("")}), {"10 1.0", "20 2.0", "30 0.0"}},
        {"LIMMAX", HVal::point({12, 9, 5}), {"10 12.0", "20 9.0"}},
        {"CMLEADERSTYLE", HVal::integer(1), {}},
        {"CMLEADERSTYLE", HVal::text("Standard"), {"2 Standard"}},
        {"CTABLESTYLE", HVal::real(1), {}},
        {"CTABLESTYLE", HVal::text("Grid"), {"2 Grid"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name));
        Drawing d;
        d.header.set(c.name, c.value);
        EXPECT_EQ(var(header_of(d), c.name), c.written);
    }
}

TEST(DxfWriteHeader, VariablesInListOrderCmleaderstyleLast) {
    Drawing d;
    d.header.set_str("CMLEADERSTYLE", "Standard");
    d.header.set_f64("PDSIZE", 1);
    d.header.set_i64("LUNITS", 2);
    d.header.set_i64("ACADMAINTVER", 5);  // not a written variable
    Strings h = header_of(d);
    Strings names;
    for (const auto& g : h) {
        if (g.starts_with("9 ")) names.push_back(g);
    }
    EXPECT_EQ(names, (Strings{"9 $ACADVER", "9 $DWGCODEPAGE", "9 $LUNITS", "9 $PDSIZE", "9 $CMLEADERSTYLE",
                              "9 $HANDSEED"}));
}

// The header of a save given the rest of the extents as the store measured them: its EXTMIN and
// EXTMAX must be those of a save that measures them all itself.
Strings header_given_rest(Drawing& d) {
    std::optional<brivok_geom::Bounds2> rest;
    (void)brivok_doc::extents::store_extents(d, d.model, {}, &rest);
    EXPECT_TRUE(rest.has_value());
    auto given = dxf_write::tags(d, brivok_dxf::Version::AC1032, rest);
    if (!given) {
        ADD_FAILURE() << "the save given the rest failed";
        return {};
    }
    Strings with_rest = show(section(*given, "HEADER"));
    const Strings from_nothing = header_of(d);
    for (const char* name : {"EXTMIN", "EXTMAX"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(var(with_rest, name), var(from_nothing, name));
    }
    return with_rest;
}

// The extents written with the box of model space less its dimensions given, as an open measures
// it, are those measured from nothing: each dimension with the block made for it (it names none,
// or one the drawing lacks) or the one it keeps, hidden ones not at all.
TEST(DxfWriteHeader, ExtentsWithTheRestMeasuredAlready) {
    Drawing d = Drawing::new_metric();
    tables::Layer off("Off");
    off.on = false;
    d.layers.push_back(off);
    auto block = std::make_shared<tables::Block>("*D1");
    ASSERT_TRUE(block->entities.push(make(0x20, Line{{0, 0, 0}, {200, -40, 0}})));
    d.blocks.emplace("*D1", block);
    add_model(d, make(0x30, Line{{0, 0, 0}, {10, 10, 0}}));
    auto dimension = [](Vec3 from, Vec3 to, std::optional<std::string> named) {
        Dimension dim;
        dim.kind = DimKind::of(DimKind::Tag::Aligned);
        dim.p13 = from;
        dim.p14 = to;
        dim.defpt = to + Vec3{0, 5, 0};
        dim.textMid = (from + to) * 0.5;
        dim.style = "Standard";
        dim.block = std::move(named);
        return dim;
    };
    Common hidden;
    hidden.visible = false;
    Common on_off;
    on_off.layer = "Off";
    // A long text beside a radius: only its block's text reaches past its points.
    Dimension wide;
    wide.kind = DimKind::of(DimKind::Tag::Radius);
    wide.defpt = {-50, 0, 0};
    wide.p15 = {-60, 0, 0};
    wide.style = "Standard";
    wide.text = std::string(300, 'x');
    add_model(d, make(0x31, wide));
    add_model(d, make(0x32, dimension({0, 80, 0}, {10, 80, 0}, "*D9")));
    add_model(d, make(0x33, dimension({0, 0, 0}, {5, 0, 0}, "*D1")));
    add_model(d, make(0x34, dimension({-500, 0, 0}, {-400, 0, 0}, std::nullopt), hidden));
    add_model(d, make(0x35, dimension({0, 900, 0}, {5, 900, 0}, std::nullopt), on_off));
    const Strings header = header_given_rest(d);
    // Every dimension shown moved a bound past the line's box, none hidden did.
    const Strings lo = var(header, "EXTMIN"), hi = var(header, "EXTMAX");
    ASSERT_EQ(lo.size(), 3u);
    ASSERT_EQ(hi.size(), 3u);
    EXPECT_LT(std::stod(lo[0].substr(3)), -61.0);  // the radius text
    EXPECT_GT(std::stod(lo[0].substr(3)), -400.0);
    EXPECT_LT(std::stod(lo[1].substr(3)), -39.0);
    EXPECT_GT(std::stod(hi[0].substr(3)), 199.0);
    EXPECT_GT(std::stod(hi[1].substr(3)), 80.0);
    EXPECT_LT(std::stod(hi[1].substr(3)), 900.0);
}

// Thousands of dimensions are measured in runs side by side: the runs holding the lowest and the
// highest bounds (the first, one in the middle, the last) all count, as in the whole measure.
TEST(DxfWriteHeader, ExtentsOfManyDimensionsInRuns) {
    Drawing d = Drawing::new_metric();
    add_model(d, make(0x30, Line{{0, 0, 0}, {10, 10, 0}}));
    constexpr std::uint64_t kDims = 5000;
    for (std::uint64_t i = 0; i < kDims; ++i) {
        // Near the line, but for three far out: down first, left in the middle, right and up last.
        Vec3 at{static_cast<double>(i % 7), static_cast<double>(i % 5), 0};
        if (i == 0) at = {0, -300, 0};
        if (i == kDims / 2) at = {-700, 0, 0};
        if (i == kDims - 1) at = {900, 400, 0};
        Dimension dim;
        dim.kind = DimKind::of(DimKind::Tag::Aligned);
        dim.p13 = at;
        dim.p14 = at + Vec3{4, 0, 0};
        dim.defpt = dim.p14 + Vec3{0, 3, 0};
        dim.textMid = at + Vec3{2, 3, 0};
        dim.style = "Standard";
        add_model(d, make(0x100 + i, dim));
    }
    d.next_handle = HandleCounter(0x100 + kDims);
    const Strings header = header_given_rest(d);
    const Strings lo = var(header, "EXTMIN"), hi = var(header, "EXTMAX");
    ASSERT_EQ(lo.size(), 3u);
    ASSERT_EQ(hi.size(), 3u);
    EXPECT_LT(std::stod(lo[0].substr(3)), -699.0);
    EXPECT_LT(std::stod(lo[1].substr(3)), -299.0);
    EXPECT_GT(std::stod(hi[0].substr(3)), 903.0);
    EXPECT_GT(std::stod(hi[1].substr(3)), 402.0);
}

Strings classes(const Drawing& d) {
    Strings out;
    TagList t = write_tags(d);
    for (const Rec& r : test::records(section(t, "CLASSES"))) out.push_back(*r.get(1));
    return out;
}

TEST(DxfWriteClasses, FiveAlwaysAndHelixWhereverItIs) {
    Drawing d;
    EXPECT_EQ(classes(d), (Strings{"TABLESTYLE", "MLEADERSTYLE", "ACDBDICTIONARYWDFLT", "ACDBPLACEHOLDER", "SCALE"}));
    auto b = std::make_shared<tables::Block>("Spiral");
    ASSERT_TRUE(b->entities.push(make(0x40, Helix{})));
    d.blocks.emplace("Spiral", b);
    d.next_handle = HandleCounter(0x41);
    EXPECT_EQ(classes(d),
              (Strings{"TABLESTYLE", "MLEADERSTYLE", "ACDBDICTIONARYWDFLT", "ACDBPLACEHOLDER", "HELIX", "SCALE"}));
    TagList t = write_tags(d);
    auto recs = test::records(section(t, "CLASSES"));
    EXPECT_EQ(recs[4].shown(),
              (Strings{"0 CLASS", "1 HELIX", "2 AcDbHelix", "3 ObjectDBX Classes", "90 4095", "280 0", "281 1"}));
}

}  // namespace
}  // namespace brivok_io::test
