// Views as a user meets them through `brivok-cli run`: the tiled model viewports kept across
// saving and reopening.
#include <gtest/gtest.h>

#include <string>

#include "tests/support.hpp"

using brivok_test::run_cli;
using brivok_test::TempDir;

// Each tile keeps the view it was zoomed to, the current tile first, whether the file is written
// by --save or by SAVEAS, as DXF or DWG.
TEST(ViewCli, TiledViewportsKeepTheirViewsInTheFile) {
    TempDir dir;
    for (const std::string name : {"tiles.dxf", "tiles.dwg"}) {
        SCOPED_TRACE(name);
        const std::string path = dir.file(name);
        for (const bool by_command : {false, true}) {
            std::vector<std::string> args{"run",
                                          "--cmd",
                                          R"(-vports {"option":"2"})",
                                          "--cmd",
                                          R"(vports.activate {"index":2})",
                                          "--cmd",
                                          R"(view.set {"center":[1,1],"height":2})",
                                          "--cmd",
                                          R"(vports.activate {"index":1})",
                                          "--cmd",
                                          R"(view.set {"center":[30,40],"height":5})",
                                          "--cmd",
                                          R"(vports.activate {"index":2})"};
            if (by_command) {
                args.insert(args.end(), {"--cmd", R"(saveas {"path":")" + path + R"("})"});
            } else {
                args.insert(args.end(), {"--save", path});
            }
            auto r = run_cli(args);
            ASSERT_EQ(r.code, 0) << r.err;
            r = run_cli({"run", path, "--cmd", R"(-vports {"option":"list"})"});
            ASSERT_EQ(r.code, 0) << r.err;
            // Tile 2 was current: it comes first, and tile 1 follows with its own view.
            EXPECT_NE(r.out.find(R"(1*  0.5000,0.0000  1.0000,1.0000\n  2   0.0000,0.0000  0.5000,1.0000)"),
                      std::string::npos)
                << r.out;
            EXPECT_NE(r.out.find(R"({"center":[30.0,40.0],"current":false,"height":5.0,"index":2)"), std::string::npos)
                << r.out;
        }
    }
}

// The current tile opens at the view it was saved with (not at the extents), and a zoom of it in
// the reopened drawing is what the next save keeps, as DXF and as DWG.
TEST(ViewCli, CurrentTileKeepsItsViewAcrossReopening) {
    TempDir dir;
    for (const std::string name : {"current.dxf", "current.dwg"}) {
        SCOPED_TRACE(name);
        const std::string path = dir.file(name);
        auto r = run_cli({"run", "--cmd", R"(line {"points":[[0,0],[100,50]]})", "--cmd", R"(-vports {"option":"2"})",
                          "--cmd", R"(view.set {"center":[30,40],"height":5})", "--save", path});
        ASSERT_EQ(r.code, 0) << r.err;
        r = run_cli({"run", path, "--cmd", "view.get {}", "--cmd", R"(view.set {"center":[7,8],"height":3})", "--save",
                     path});
        ASSERT_EQ(r.code, 0) << r.err;
        EXPECT_NE(r.out.find(R"({"center":[30.0,40.0],"height":5.0,)"), std::string::npos) << r.out;
        r = run_cli({"run", path, "--cmd", R"(-vports {"option":"list"})"});
        ASSERT_EQ(r.code, 0) << r.err;
        EXPECT_NE(r.out.find(R"({"center":[7.0,8.0],"current":true,"height":3.0,"index":1)"), std::string::npos) << r.out;
    }
}
