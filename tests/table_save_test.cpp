// Table cells through saves, as a user meets them through `brivok-cli`: texts holding line
// breaks, tabs and carets (a data link brings line breaks in quoted fields) read back as they
// were from the DXF file and from the DWG file made of it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support.hpp"

using brivok_test::run_cli;
using brivok_test::TempDir;

TEST(TableSave, CellTextsKeepLineBreaksAndCarets) {
    TempDir dir;
    const std::string dxf = dir.file("t.dxf");
    const std::string dwg = dir.file("t.dwg");
    // The 251st character of the last text is a line break: its escape falls across the first
    // two of the pieces the text is saved in.
    const std::string long_text = std::string(250, 'a') + "\\n" + std::string(40, 'b');
    const std::string make = R"(table {"at":[0,0],"cells":[["line1\nline2","x\r\ny","tab\there"],)"
                             R"(["a ^J b ^","^ ","cr\rlf"],[")" + long_text + R"(","",""]]})";
    auto r = run_cli({"run", "--cmd", make, "--save", dxf});
    ASSERT_EQ(r.code, 0) << r.err;
    r = run_cli({"convert", dxf, dwg});
    ASSERT_EQ(r.code, 0) << r.err;
    for (const std::string& file : {dxf, dwg}) {
        SCOPED_TRACE(file);
        r = run_cli({"run", file, "--cmd", "entities {}"});
        ASSERT_EQ(r.code, 0) << r.err;
        for (const std::string& text : std::vector<std::string>{R"("line1\nline2")", R"("x\r\ny")", R"("tab\there")", R"("a ^J b ^")",
                                       R"("^ ")", R"("cr\rlf")", "\"" + long_text + "\""}) {
            EXPECT_NE(r.out.find(R"("text":)" + text), std::string::npos) << text;
        }
    }
}
