#include "io/dxf_write/writer.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

#include "io/tests/dxf_write_support.hpp"

namespace brivok_io::dxf_write {
namespace {

using test::show;
using Strings = std::vector<std::string>;

TEST(DxfWriter, RealsThatAreNotFiniteAreWrittenAsZero) {
    W w(0x100);
    const double inf = std::numeric_limits<double>::infinity();
    w.f(40, inf);
    w.p(10, 1.5, std::nan(""), -inf);
    w.p2(11, 2.0, inf);
    EXPECT_EQ(show(w.tags), (Strings{"40 0.0", "10 1.5", "20 0.0", "30 0.0", "11 2.0", "21 0.0"}));
}

TEST(DxfWriter, HandlesCountUpAndStopAtTheLastValue) {
    W w(0x10FF);
    EXPECT_EQ(w.h(), "10FF");
    EXPECT_EQ(w.next_handle, 0x1100u);
    W last(W::kLastHandle);
    EXPECT_EQ(last.h(), "FFFFFFFFFFFFFFFF");
    EXPECT_EQ(last.h(), "FFFFFFFFFFFFFFFF");
    EXPECT_EQ(last.next_handle, W::kLastHandle);
    EXPECT_EQ(hex(0), "0");
    EXPECT_EQ(hex(4352), "1100");
}

// Parts set aside at several places (two at one place, one at the very end, one before the seed's
// record) join in order, and the seed's record is still found where it was noted.
TEST(DxfWriter, DeferredPartsJoinInOrder) {
    auto part = [](std::string_view a, std::string_view b) {
        W p(1);
        p.s(1, a);
        p.s(1, b);
        return std::move(p.tags);
    };
    W w(1);
    w.s(0, "A");
    w.defer(part("p1", "p2"));
    w.defer(part("q1", "q2"));
    w.s(0, "B");
    w.seed_record = w.tags.size();
    w.s(1, "seed");
    w.defer(part("r1", "r2"));
    w.s(0, "C");
    w.defer(part("s1", "s2"));
    const Strings want{"0 A", "1 p1", "1 p2", "1 q1", "1 q2", "0 B", "1 seed", "1 r1", "1 r2", "0 C", "1 s1", "1 s2"};
    w.merge_deferred();
    EXPECT_EQ(show(w.tags), want);
    EXPECT_TRUE(w.deferred.empty());
    EXPECT_EQ(w.tags[w.seed_record].text(), "seed");
}

TEST(DxfWriter, ApplicationGroupIsThreeTags) {
    W w(1);
    w.group("ACAD_REACTORS", 330, "1F");
    EXPECT_EQ(show(w.tags), (Strings{"102 {ACAD_REACTORS", "330 1F", "102 }"}));
}

TEST(DxfWriter, DimensionValuesInPlainAndXdataForm) {
    struct Case {
        DimVal v;
        Strings plain;
        Strings xdata;
    } cases[] = {
        {DimVal::of_real(0.5), {"41 0.5"}, {"1040 0.5"}},
        {DimVal::of_real(std::numeric_limits<double>::infinity()), {"41 0.0"}, {"1040 0.0"}},
        {DimVal::of_int(3), {"41 3"}, {"1070 3"}},
        {DimVal::of_text(""), {}, {"1000 "}},
        {DimVal::of_text("mm"), {"41 mm"}, {"1000 mm"}},
        {DimVal::of_handle("0"), {}, {"1005 0"}},
        {DimVal::of_handle("2A"), {"41 2A"}, {"1005 2A"}},
    };
    for (const Case& c : cases) {
        W plain(1), xdata(1);
        plain.dimval(41, c.v, false);
        xdata.dimval(41, c.v, true);
        EXPECT_EQ(show(plain.tags), c.plain);
        EXPECT_EQ(show(xdata.tags), c.xdata);
    }
}

TEST(DxfWriterCtx, NamedLookups) {
    EXPECT_EQ(Ctx::named({}, "Standard"), "0");
    NamedHandles list = {{"Standard", "A1"}, {"Other", "A2"}};
    EXPECT_EQ(Ctx::named(list, "standard"), "A1");
    EXPECT_EQ(Ctx::named(list, "OTHER"), "A2");
    EXPECT_EQ(Ctx::named(list, "missing"), "A1");

    Ctx ctx;
    ctx.text_style_handles["STANDARD"] = "B0";
    EXPECT_EQ(ctx.style("standard"), "B0");
    EXPECT_EQ(ctx.style(" Standard"), std::nullopt);
}

TEST(DxfWriter, TableAndRecordHeads) {
    W w(0x20);
    EXPECT_EQ(table_head(w, "LAYER", 2), "20");
    EXPECT_EQ(record_head(w, "DIMSTYLE", "20", "AcDbDimStyleTableRecord"), "21");
    EXPECT_EQ(record_head(w, "dimstyle", "20", "X"), "22");
    EXPECT_EQ(show(w.tags), (Strings{"0 TABLE", "2 LAYER", "5 20", "330 0", "100 AcDbSymbolTable", "70 2",
                                     "0 DIMSTYLE", "105 21", "330 20", "100 AcDbSymbolTableRecord",
                                     "100 AcDbDimStyleTableRecord", "0 dimstyle", "5 22", "330 20",
                                     "100 AcDbSymbolTableRecord", "100 X"}));
}

TEST(DxfWriter, DimensionBlockNames) {
    for (const char* yes : {"*D12", "*d", "*Dx"}) EXPECT_TRUE(is_dim_block(yes)) << yes;
    for (const char* no : {"*", "D1", "*E3", ""}) EXPECT_FALSE(is_dim_block(no)) << no;
}

}  // namespace
}  // namespace brivok_io::dxf_write
