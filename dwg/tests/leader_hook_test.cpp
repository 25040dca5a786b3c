// A leader's hook line, which DWG leaves to the reader and DXF holds among the vertices.
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "dwg/bridge.hpp"
#include "dwg/tests/kit.hpp"

namespace bd = brivok_dwg;

namespace {

// The vertices (x, y) of the DXF text's first LEADER, and whether it says it has a hook line.
std::pair<std::vector<std::pair<double, double>>, bool> leader_of(const std::string& dxf) {
    std::vector<std::string> lines;
    for (std::size_t at = 0; at < dxf.size();) {
        std::size_t end = dxf.find('\n', at);
        if (end == std::string::npos) end = dxf.size();
        std::string line = dxf.substr(at, end - at);
        while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
        line.erase(0, line.find_first_not_of(' '));
        lines.push_back(line);
        at = end + 1;
    }
    std::vector<std::pair<double, double>> points;
    bool hook = false, in = false;
    for (std::size_t i = 0; i + 1 < lines.size(); i += 2) {
        if (lines[i] == "0") {
            if (in) break;
            in = lines[i + 1] == "LEADER";
        } else if (in && lines[i] == "10") {
            points.emplace_back(std::stod(lines[i + 1]), 0.0);
        } else if (in && lines[i] == "20" && !points.empty()) {
            points.back().second = std::stod(lines[i + 1]);
        } else if (in && lines[i] == "75") {
            hook = lines[i + 1] == "1";
        }
    }
    return {points, hook};
}

// A drawing of one text and one leader to it with the groups `leader` after its vertex count.
std::string drawing(const std::string& leader) {
    return "0\nSECTION\n2\nHEADER\n9\n$ACADVER\n1\nAC1032\n0\nENDSEC\n0\nSECTION\n2\nENTITIES\n"
           "0\nMTEXT\n5\n101\n8\n0\n100\nAcDbMText\n10\n3\n20\n2\n30\n0\n40\n0.18\n1\nNOTE\n"
           "0\nLEADER\n5\n100\n8\n0\n100\nAcDbLeader\n3\nStandard\n" +
           leader + "0\nENDSEC\n0\nEOF\n";
}

}  // namespace

// Written as DWG and read back, a straight leader to its annotation whose last segment runs off
// the horizontal gets its hook line back, one arrowhead long (the leader's own arrow size and
// scale first), on the side its flag says; one without a text or tolerance frame, a spline, or
// one that runs along the horizontal or nearly so gets none.
TEST(DwgLeader, HookLineComesBackFromDwg) {
    const std::string diagonal = "76\n2\n10\n0\n20\n0\n30\n0\n10\n2\n20\n2\n30\n0\n340\n101\n";
    const std::string dstyle = "1001\nACAD\n1000\nDSTYLE\n1002\n{\n1070\n40\n1040\n2.0\n1070\n41\n1040\n0.5\n1002\n}\n";
    struct Case {
        const char* what;
        std::string groups;
        std::vector<std::pair<double, double>> points;
    };
    const Case cases[] = {
        {"text, against the horizontal", "73\n0\n74\n0\n" + diagonal, {{0, 0}, {1.82, 2}, {2, 2}}},
        {"text, along the horizontal", "73\n0\n74\n1\n" + diagonal, {{0, 0}, {2.18, 2}, {2, 2}}},
        {"overridden arrow size and scale", "73\n0\n74\n0\n" + diagonal + dstyle, {{0, 0}, {1, 2}, {2, 2}}},
        {"tolerance frame", "73\n1\n74\n0\n" + diagonal, {{0, 0}, {1.82, 2}, {2, 2}}},
        {"no annotation", "73\n3\n74\n0\n" + diagonal, {{0, 0}, {2, 2}}},
        {"block", "73\n2\n74\n0\n" + diagonal, {{0, 0}, {2, 2}}},
        {"spline", "72\n1\n73\n0\n74\n0\n" + diagonal, {{0, 0}, {2, 2}}},
        {"ten degrees off", "73\n0\n74\n0\n76\n2\n10\n0\n20\n0\n30\n0\n10\n10\n20\n1.7632698\n30\n0\n340\n101\n",
         {{0, 0}, {10, 1.7632698}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto dwg = bd::native::dxf_to_dwg_as(bd::test::bytes_of(drawing(c.groups)), "AC1032");
        ASSERT_TRUE(dwg) << dwg.error();
        auto dxf = bd::native::dwg_to_dxf(*dwg);
        ASSERT_TRUE(dxf) << dxf.error();
        const auto [points, hook] = leader_of(bd::test::text_of(*dxf));
        ASSERT_EQ(points.size(), c.points.size());
        for (std::size_t i = 0; i < points.size(); ++i) {
            EXPECT_NEAR(points[i].first, c.points[i].first, 1e-9) << i;
            EXPECT_NEAR(points[i].second, c.points[i].second, 1e-9) << i;
        }
        EXPECT_EQ(hook, c.points.size() > 2);
        // Read again, the hook line is among the vertices and is not added twice.
        auto again = bd::native::dxf_to_dwg_as(*dxf, "AC1032");
        ASSERT_TRUE(again) << again.error();
        auto dxf2 = bd::native::dwg_to_dxf(*again);
        ASSERT_TRUE(dxf2) << dxf2.error();
        EXPECT_EQ(leader_of(bd::test::text_of(*dxf2)).first.size(), c.points.size());
    }
}
