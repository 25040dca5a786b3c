#include "doc/header_domain.hpp"

#include <limits>

#include <gtest/gtest.h>

using brivok_doc::header::HVal;
namespace hd = brivok_doc::header;

// A value read from a file outside its variable's values becomes what the drawing already
// showed for it: precisions clamp, a format or code outside its set reads as the default the
// readers take, PDMODE keeps its circle and square bits and draws an unknown shape as a dot.
TEST(HeaderDomain, ValuesOutsideAreReadAsTheDrawingShowsThem) {
    struct Case {
        const char* name;
        HVal value;
        std::optional<HVal> read_as;  // none: kept
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const Case cases[] = {
        {"LUPREC", HVal::integer(99), HVal::integer(8)},
        {"$luprec", HVal::integer(-3), HVal::integer(0)},
        {"AUPREC", HVal::real(12.4), HVal::integer(8)},
        {"LUPREC", HVal::integer(8), std::nullopt},
        {"LUPREC", HVal::text(" 5 "), std::nullopt},
        {"LUPREC", HVal::text("many"), std::nullopt},  // no number: the readers' default covers it
        {"LUNITS", HVal::integer(-5), HVal::integer(2)},
        {"LUNITS", HVal::integer(9), HVal::integer(2)},
        {"AUNITS", HVal::integer(9), HVal::integer(0)},
        {"INSUNITS", HVal::integer(30), HVal::integer(0)},
        {"CECOLOR", HVal::integer(300), HVal::integer(256)},
        {"CELWEIGHT", HVal::integer(212), HVal::integer(-1)},
        {"ATTMODE", HVal::integer(-1), HVal::integer(1)},
        {"CMLJUST", HVal::integer(7), HVal::integer(0)},
        {"PDMODE", HVal::integer(5), HVal::integer(0)},
        {"PDMODE", HVal::integer(101), HVal::integer(96)},
        {"PDMODE", HVal::integer(-2), HVal::integer(0)},
        {"PDMODE", HVal::integer(99), std::nullopt},
        {"LTSCALE", HVal::real(0.0), HVal::real(1.0)},
        {"LTSCALE", HVal::real(nan), HVal::real(1.0)},
        {"LTSCALE", HVal::integer(-2), HVal::real(1.0)},
        {"LTSCALE", HVal::real(0.25), std::nullopt},
        {"CELTSCALE", HVal::real(0.0), HVal::real(1.0)},
        {"CELTSCALE", HVal::real(-2.0), HVal::real(1.0)},
        {"CELTSCALE", HVal::real(0.5), std::nullopt},
        {"TEXTSIZE", HVal::real(0.0), HVal::real(1.0)},
        {"HPSCALE", HVal::real(-1.0), HVal::real(1.0)},
        {"MIRRTEXT", HVal::integer(2), HVal::integer(1)},
        {"FILLMODE", HVal::integer(-1), HVal::integer(1)},
        {"ANGDIR", HVal::integer(3), HVal::integer(0)},
        {"MEASUREMENT", HVal::integer(2), HVal::integer(0)},
        // The dimension variables read as their dimensions draw them.
        {"DIMDEC", HVal::integer(9), HVal::integer(8)},
        {"DIMTDEC", HVal::integer(-1), HVal::integer(0)},
        {"DIMTAD", HVal::integer(5), HVal::integer(1)},
        {"DIMTAD", HVal::integer(4), std::nullopt},
        {"DIMCLRD", HVal::integer(300), HVal::integer(256)},
        {"DIMCLRT", HVal::integer(0), std::nullopt},
        {"DIMLUNIT", HVal::integer(0), HVal::integer(2)},
        {"DIMAUNIT", HVal::integer(7), HVal::integer(0)},
        {"DIMFRAC", HVal::integer(3), HVal::integer(0)},
        {"DIMATFIT", HVal::integer(4), HVal::integer(3)},
        {"DIMLWD", HVal::integer(300), HVal::integer(211)},
        {"DIMLWE", HVal::integer(14), HVal::integer(13)},
        {"DIMDSEP", HVal::text(","), std::nullopt},
        {"PLINEWID", HVal::real(-0.5), HVal::real(0.0)},
        {"PLINEWID", HVal::real(nan), HVal::real(0.0)},
        {"PLINEWID", HVal::real(0.0), std::nullopt},
        // A lineweight between the standard ones reads as the nearest, as the writers keep it.
        {"CELWEIGHT", HVal::integer(14), HVal::integer(13)},
        {"CELWEIGHT", HVal::integer(-2), std::nullopt},
        {"LWDEFAULT", HVal::integer(14), HVal::integer(13)},
        {"LWDEFAULT", HVal::integer(500), HVal::integer(25)},
        {"LWDEFAULT", HVal::integer(-1), HVal::integer(25)},
        // Switches and counts that files keep in a bit, a byte or 16 bits.
        {"DIMASSOC", HVal::integer(300), HVal::integer(2)},
        {"SPLINESEGS", HVal::integer(40000), HVal::integer(32767)},
        {"SPLINESEGS", HVal::integer(-8), std::nullopt},
        {"PSLTSCALE", HVal::integer(2), HVal::integer(1)},
        {"TEXTFILL", HVal::integer(-1), HVal::integer(1)},
        {"HPISLANDDETECTION", HVal::integer(5), HVal::integer(2)},
        {"HPGAPTOL", HVal::real(-1.0), HVal::real(0.0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const hd::Domain* d = hd::find_domain(c.name);
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(hd::read_as(*d, c.value), c.read_as);
    }
    EXPECT_EQ(hd::find_domain("PDSIZE"), nullptr);
}

TEST(HeaderDomain, HoldsTheEndsOfEachRangeAndNothingBeyond) {
    for (const hd::Domain& d : hd::domains()) {
        SCOPED_TRACE(d.name);
        if (d.form != hd::Domain::Form::Range) continue;
        EXPECT_TRUE(hd::holds(d, d.min));
        EXPECT_TRUE(hd::holds(d, d.max));
        EXPECT_FALSE(hd::holds(d, d.min - 1));
        EXPECT_FALSE(hd::holds(d, d.max + 1));
        // What a value outside reads as is itself inside.
        ASSERT_TRUE(hd::read_as(d, HVal::integer(d.max + 1)));
        EXPECT_TRUE(hd::holds(d, *hd::read_as(d, HVal::integer(d.max + 1))->if_int()));
    }
    const hd::Domain& pdmode = *hd::find_domain("PDMODE");
    for (std::int64_t v : {0, 4, 32, 36, 64, 68, 96, 100}) EXPECT_TRUE(hd::holds(pdmode, v)) << v;
    for (std::int64_t v : {5, 31, 37, 69, 101, -1}) EXPECT_FALSE(hd::holds(pdmode, v)) << v;
    const hd::Domain& celweight = *hd::find_domain("CELWEIGHT");
    for (std::int64_t v : {-3, -1, 0, 5, 13, 106, 211}) EXPECT_TRUE(hd::holds(celweight, v)) << v;
    for (std::int64_t v : {-4, 1, 14, 210, 212}) EXPECT_FALSE(hd::holds(celweight, v)) << v;
    EXPECT_FALSE(hd::holds(*hd::find_domain("LWDEFAULT"), std::int64_t{-1}));
    EXPECT_FALSE(hd::holds(*hd::find_domain("LUPREC"), 4.5));
    EXPECT_TRUE(hd::holds(*hd::find_domain("LUPREC"), 4.0));
}

// The decimal separator is one printable character, however many bytes it takes.
TEST(HeaderDomain, SeparatorIsOnePrintableCharacter) {
    const hd::Domain& sep = *hd::find_domain("dimdsep");
    for (const char* t : {",", ".", " ", "\u00b7", "\u20ac", "\U0001F600"}) EXPECT_TRUE(hd::holds_text(sep, t)) << t;
    for (const char* t : {"", "ab", ",,", "\t", "\x7f", "\u0085", "\xc3", "\xe2\x82"}) EXPECT_FALSE(hd::holds_text(sep, t)) << t;
    EXPECT_FALSE(hd::holds_text(*hd::find_domain("DIMDEC"), ","));
}
