#include "io/pdf/objects.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <zlib.h>

namespace pdf = brivok_io::pdf;

TEST(PdfNum, OneNumberForm) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const std::pair<double, const char*> cases[] = {
        {2.0, "2"},        {1.5, "1.5"},          {12.3456, "12.346"},    {0.0004, "0"},
        {-0.0004, "0"},    {-3.25, "-3.25"},      {1e9, "10000000"},      {nan, "0"},
        {-inf, "0"}, {0.0625, "0.062"},   {0.0635, "0.064"},      {-0.0002, "0"},
        {9999999.9999, "10000000"}, {-0.0, "0"},  {841.8897637795276, "841.89"}, {100.0, "100"},
    };
    for (const auto& [v, want] : cases) EXPECT_EQ(pdf::num(v), want) << v;
    std::string out = "x ";
    pdf::num(out, 0.5);
    EXPECT_EQ(out, "x 0.5");
}

TEST(PdfNum, SameDigitsAsExactRounding) {
    // Numbers of every size, and thousandths near the midpoint between two, against the
    // exactly rounded digits.
    std::uint64_t seed = 3;
    auto next = [&seed] {
        seed = seed * 6364136223846793005ull + 1442695040888963407ull;
        return static_cast<double>(seed >> 11) / 9007199254740992.0;
    };
    for (int i = 0; i < 200000; ++i) {
        const double magnitude = std::pow(10.0, next() * 10.0 - 3.0);
        double v = (next() - 0.5) * magnitude;
        if (i % 2 == 0) v = (std::round(v * 1000.0) + 0.5 + (next() - 0.5) * 1e-7) / 1000.0;
        v = std::clamp(v, -1e7, 1e7);
        std::array<char, 40> buf{};
        const auto r = std::to_chars(buf.data(), buf.data() + buf.size(), v, std::chars_format::fixed, 3);
        std::string want(buf.data(), r.ptr);
        while (want.back() == '0') want.pop_back();
        if (want.back() == '.') want.pop_back();
        if (want == "-0") want = "0";
        ASSERT_EQ(pdf::num(v), want) << v;
    }
}

TEST(PdfString, LiteralOrUtf16) {
    EXPECT_EQ(pdf::pdf_string("a(b)c\\"), "(a\\(b\\)c\\\\)");
    EXPECT_EQ(pdf::pdf_string(""), "()");
    EXPECT_EQ(pdf::pdf_string("\xC3\x9C"), "<FEFF00DC>");
    EXPECT_EQ(pdf::pdf_string("a\tb"), "<FEFF006100090062>");
    EXPECT_EQ(pdf::pdf_string("\xF0\x9F\x98\x80"), "<FEFFD83DDE00>");
    // Only the first 1000 characters count, also for the choice of form.
    EXPECT_EQ(pdf::pdf_string(std::string(1500, 'x')), "(" + std::string(1000, 'x') + ")");
    EXPECT_EQ(pdf::pdf_string(std::string(1000, 'y') + "\xC3\xA9"), "(" + std::string(1000, 'y') + ")");
}

TEST(PdfRefsAndColor, Texts) {
    const std::vector<std::size_t> two{3, 7};
    EXPECT_EQ(pdf::refs(two), "3 0 R 7 0 R");
    EXPECT_EQ(pdf::refs({}), "");
    std::string c;
    pdf::color(c, pdf::pack_rgb(255, 128, 0), "RG");
    EXPECT_EQ(c, "1 0.502 0 RG\n");
}

TEST(PdfStream, PlainAndDeflated) {
    EXPECT_EQ(pdf::stream("abcde", false, ""), "<< /Length 5 >>\nstream\nabcde\nendstream");
    const std::string data(10000, 'q');
    const std::string s = pdf::stream(data, true, " /Length1 10000");
    const std::string head = "<< /Length ";
    ASSERT_EQ(s.rfind(head, 0), 0u);
    const std::size_t len = std::stoul(s.substr(head.size()));
    const std::string dict_end = " /Filter /FlateDecode /Length1 10000 >>\nstream\n";
    const std::size_t at = s.find(dict_end);
    ASSERT_NE(at, std::string::npos);
    const std::size_t begin = at + dict_end.size();
    ASSERT_EQ(s.size(), begin + len + std::string("\nendstream").size());
    std::vector<unsigned char> back(data.size());
    uLongf back_len = back.size();
    ASSERT_EQ(uncompress(back.data(), &back_len, reinterpret_cast<const Bytef*>(s.data() + begin), len), Z_OK);
    EXPECT_EQ(std::string(back.begin(), back.begin() + static_cast<std::ptrdiff_t>(back_len)), data);
}

TEST(PdfObjects, FileLayout) {
    pdf::Objects o;
    EXPECT_EQ(o.add(""), 1u);
    EXPECT_EQ(o.add("<< /A 1 >>"), 2u);
    EXPECT_EQ(o.add("<< /B 2 >>"), 3u);
    o.set(2, "<< /A 2 >>");
    o.set(0, "dropped");
    o.set(4, "dropped");
    EXPECT_EQ(o.size(), 3u);
    const std::string f = o.finish(2, 3);
    ASSERT_EQ(f.substr(0, 15), std::string("%PDF-1.4\n%\xE2\xE3\xCF\xD3\n"));
    // The reserved object stays empty but is listed.
    EXPECT_NE(f.find("1 0 obj\n\nendobj\n"), std::string::npos);
    const std::size_t xref = f.find("xref\n0 4\n0000000000 65535 f \n");
    ASSERT_NE(xref, std::string::npos);
    // Each entry points at its object's number.
    for (int i = 1; i <= 3; ++i) {
        const std::string entry = f.substr(xref + 9 + 20 * i, 20);
        ASSERT_EQ(entry.substr(10), " 00000 n \n");
        EXPECT_EQ(f.substr(std::stoul(entry.substr(0, 10)), 8), std::to_string(i) + " 0 obj\n");
    }
    EXPECT_NE(f.find("trailer\n<< /Size 4 /Root 2 0 R /Info 3 0 R >>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n"),
              std::string::npos);
    EXPECT_EQ(f.substr(f.size() - 6), "%%EOF\n");
}
