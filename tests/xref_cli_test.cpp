// External references as a user meets them through `brivok-cli run`: small DXF files written into
// a temporary folder, a host that names them, and what opening, listing and binding show.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "tests/cli_expect.hpp"
#include "tests/support.hpp"

using brivok_test::has;
using brivok_test::run_cli;
using brivok_test::TempDir;
using brivok_test::write_file;

namespace {

std::string section(const std::string& name, const std::string& body) {
    return "0\nSECTION\n2\n" + name + "\n" + body + "0\nENDSEC\n";
}

std::string line(const std::string& layer, double x1, double y1, double x2, double y2) {
    return "0\nLINE\n8\n" + layer + "\n10\n" + std::to_string(x1) + "\n20\n" + std::to_string(y1) + "\n30\n0\n11\n" +
           std::to_string(x2) + "\n21\n" + std::to_string(y2) + "\n31\n0\n";
}

std::string insert(const std::string& block, double x = 0, double y = 0) {
    return "0\nINSERT\n8\n0\n2\n" + block + "\n10\n" + std::to_string(x) + "\n20\n" + std::to_string(y) + "\n30\n0\n";
}

// The definition of an xref block (flag 4, 8 for an overlay) pointing at `path`.
std::string xref_block(const std::string& name, const std::string& path, bool overlay = false) {
    return "0\nBLOCK\n2\n" + name + "\n70\n" + (overlay ? "12" : "4") + "\n1\n" + path +
           "\n10\n0\n20\n0\n30\n0\n3\n" + name + "\n0\nENDBLK\n";
}

// A host naming the xrefs, each inserted once at the origin.
std::string host(const std::vector<std::pair<std::string, std::string>>& xrefs) {
    std::string blocks;
    std::string entities;
    for (const auto& [name, path] : xrefs) {
        blocks += xref_block(name, path);
        entities += insert(name);
    }
    return section("BLOCKS", blocks) + section("ENTITIES", entities) + "0\nEOF\n";
}

// A referenced drawing: layers 0 and WALL (linetype DASHED), the block DOOR, and in model space a
// line on WALL 100 by 10, a line on 0 and a reference to DOOR.
std::string plan() {
    const std::string tables =
        "0\nTABLE\n2\nLTYPE\n0\nLTYPE\n2\nDASHED\n70\n0\n3\nDashed\n72\n65\n73\n2\n40\n0.75\n49\n0.5\n49\n-0.25\n"
        "0\nENDTAB\n0\nTABLE\n2\nLAYER\n0\nLAYER\n2\nWALL\n70\n0\n62\n1\n6\nDASHED\n0\nENDTAB\n";
    const std::string door = "0\nBLOCK\n2\nDOOR\n70\n0\n10\n0\n20\n0\n30\n0\n3\nDOOR\n" + line("0", 0, 0, 1, 0) +
                             "0\nENDBLK\n";
    return section("TABLES", tables) + section("BLOCKS", door) +
           section("ENTITIES", line("WALL", 0, 0, 100, 10) + line("0", 0, 0, 1, 1) + insert("DOOR", 5, 5)) +
           "0\nEOF\n";
}

}  // namespace

TEST(XrefCli, OpeningLoadsTheXrefsAndKeepsTheDrawingUnchanged) {
    TempDir dir;
    ::mkdir(dir.file("sub").c_str(), 0755);
    write_file(dir.file("sub/a.dxf"), plan());
    write_file(dir.file("host.dxf"), host({{"A", "sub/a.dxf"}}));
    auto r = run_cli({"run", dir.file("host.dxf"), "--cmd", "blocks.list {}", "--cmd", "layer {}", "--cmd",
                      R"(getvar {"name":"DBMOD"})", "--cmd", R"(getvar {"name":"VIEWSIZE"})"});
    ASSERT_EQ(r.code, 0) << r.err;
    const std::string said = r.out + r.err;
    EXPECT_TRUE(has(said, "\"A\" loaded from " + dir.path() + "/sub/a.dxf.")) << said;
    EXPECT_TRUE(has(said, R"("entities":3,"name":"A")")) << said;
    EXPECT_TRUE(has(said, R"("name":"A|DOOR")")) << said;
    EXPECT_TRUE(has(said, R"("linetype":"A|DASHED","lineweight":"Default","locked":false,"name":"A|WALL")")) << said;
    EXPECT_FALSE(has(said, R"("name":"A|0")")) << said;
    EXPECT_TRUE(has(said, R"({"name":"DBMOD","value":0})")) << said;
    // The view fits the loaded model space: 100 by 10 at 1200 by 800 pixels.
    EXPECT_TRUE(has(said, R"({"name":"VIEWSIZE","value":73.333)")) << said;
}

TEST(XrefCli, XrefsThatCannotLoadAreReportedAndTheDrawingStillOpens) {
    TempDir dir;
    ::mkfifo(dir.file("pipe.dxf").c_str(), 0644);
    write_file(dir.file("host.dxf"),
               host({{"A", "sub/a.dxf"}, {"B", "host.dxf"}, {"C", "pipe.dxf"}}));
    auto r = run_cli({"run", dir.file("host.dxf"), "--cmd", R"(getvar {"name":"DBMOD"})"});
    ASSERT_EQ(r.code, 0) << r.err;
    const std::string said = r.out + r.err;
    EXPECT_TRUE(has(said, "Xref \"A\" not loaded: sub/a.dxf: file not found.")) << said;
    EXPECT_TRUE(has(said, "Xref \"B\" not loaded: circular reference.")) << said;
    // A pipe named by a drawing is never read (it would block the opening for ever).
    EXPECT_TRUE(has(said, "Xref \"C\" not loaded: " + dir.file("pipe.dxf") + ": not a regular file.")) << said;
    EXPECT_TRUE(has(said, R"({"name":"DBMOD","value":0})")) << said;
}

TEST(XrefCli, NestedXrefsLoadUpToTheDepthLimit) {
    TempDir dir;
    // f1 references f2 ... f17: f17 sits at depth 16 below the host.
    for (int i = 1; i <= 17; ++i) {
        // Built by appending: the concatenated form draws a false overlap warning from the compiler.
        std::string next = "f";
        next += std::to_string(i + 1);
        next += ".dxf";
        std::string name = "f";
        name += std::to_string(i);
        name += ".dxf";
        const std::string body = i < 17 ? section("BLOCKS", xref_block("N", next)) +
                                              section("ENTITIES", insert("N") + line("0", 0, 0, i, 1))
                                        : section("ENTITIES", line("0", 0, 0, 1, 1));
        write_file(dir.file(name), body + "0\nEOF\n");
    }
    // A cycle: c1 references c2, which references c1 again.
    write_file(dir.file("c1.dxf"), section("BLOCKS", xref_block("C2", "c2.dxf")) + "0\nEOF\n");
    write_file(dir.file("c2.dxf"), section("BLOCKS", xref_block("C1", "c1.dxf")) + "0\nEOF\n");
    write_file(dir.file("host.dxf"), host({{"A", "f1.dxf"}, {"C", "c1.dxf"}}));
    auto r = run_cli({"run", dir.file("host.dxf"), "--cmd", "blocks.list {}"});
    ASSERT_EQ(r.code, 0) << r.err;
    const std::string said = r.out + r.err;
    EXPECT_TRUE(has(said, "\"A\" loaded from " + dir.path() + "/f1.dxf.\nXref \"\" not loaded: nested xref \"N\" "
                          "not loaded: xrefs are nested too deeply.\n"))
        << said;
    EXPECT_TRUE(has(said, "\"C\" loaded from " + dir.path() + "/c1.dxf.\nXref \"\" not loaded: nested xref \"C1\" "
                          "not loaded: circular reference.\n"))
        << said;
    // Sixteen levels arrived: A|N|N|...|N with fifteen bars below A.
    std::string deepest = "A";
    for (int i = 0; i < 15; ++i) deepest += "|N";
    EXPECT_TRUE(has(said, "\"name\":\"" + deepest + "\"")) << said;
}

// The file limit holds for one -XREF reload or path as for the opening: two xrefs that each
// bring in 601 files reach it together. Each xref started again from zero, so a pattern naming
// many xrefs multiplied what one command read.
TEST(XrefCli, OneReloadOrPathKeepsToOneFileLimit) {
    TempDir dir;
    write_file(dir.file("leaf.dxf"), section("ENTITIES", line("0", 0, 0, 1, 1)) + "0\nEOF\n");
    std::string fan;
    for (int i = 0; i < 600; ++i) fan += xref_block("N" + std::to_string(i), "leaf.dxf");
    write_file(dir.file("fan.dxf"), section("BLOCKS", fan) + "0\nEOF\n");
    write_file(dir.file("host.dxf"), host({{"X1", "fan.dxf"}, {"X2", "fan.dxf"}}));
    auto refusals = [&](std::vector<std::string> cmds) {
        std::vector<std::string> args{"run", dir.file("host.dxf")};
        for (std::string& c : cmds) {
            args.emplace_back("--cmd");
            args.push_back(std::move(c));
        }
        auto r = run_cli(args);
        EXPECT_EQ(r.code, 0) << r.err;
        const std::string said = r.out + r.err;
        std::size_t n = 0;
        for (std::size_t at = said.find("too many referenced files"); at != std::string::npos;
             at = said.find("too many referenced files", at + 1))
            ++n;
        return n;
    };
    const std::size_t opening = refusals({});
    EXPECT_EQ(opening, 202u);
    EXPECT_EQ(refusals({R"(-xref {"option":"reload"})"}), 2 * opening);
    EXPECT_EQ(refusals({R"(-xref {"option":"path","path":"fan.dxf"})"}), 2 * opening);
}

TEST(XrefCli, AFileOverTheSizeCapIsNotRead) {
    TempDir dir;
    const std::string big = dir.file("big.dxf");
    {
        std::ofstream(big, std::ios::binary).put('0');
    }
    ASSERT_EQ(::truncate(big.c_str(), (512LL << 20) + 1), 0);
    write_file(dir.file("host.dxf"), host({{"A", "big.dxf"}}));
    auto r = run_cli({"run", dir.file("host.dxf")});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_TRUE(has(r.out + r.err, "Xref \"A\" not loaded: " + big + ": the file is larger than 512 MB."))
        << r.out << r.err;
}

// A referenced file that ends before its end (cut off while copied): what could be read loads,
// and the reader's warning follows the loaded line wherever the file is loaded, nested or not.
TEST(XrefCli, AnXrefReadOnlyInPartSaysSo) {
    TempDir dir;
    const std::string whole = plan();
    write_file(dir.file("cut.dxf"), whole.substr(0, whole.rfind("0\nINSERT\n")));
    write_file(dir.file("outer.dxf"), section("BLOCKS", xref_block("N", "cut.dxf")) + section("ENTITIES", insert("N")) +
                                          "0\nEOF\n");
    write_file(dir.file("host.dxf"), host({{"A", "cut.dxf"}, {"B", "outer.dxf"}}));
    auto r = run_cli({"run", dir.file("host.dxf"), "--cmd", R"(-xref {"option":"reload","names":"A"})", "--cmd",
                      R"(xattach {"path":")" + dir.file("cut.dxf") + R"(","name":"C"})"});
    ASSERT_EQ(r.code, 0) << r.err;
    const std::string out = r.out + r.err;
    const std::string warning = dir.file("cut.dxf") + ": warning: the file ends early, inside the ENTITIES section";
    EXPECT_TRUE(has(out, "\"A\" loaded from " + dir.file("cut.dxf") + ".\n" + warning)) << out;
    EXPECT_TRUE(has(out, "\"B\" loaded from " + dir.file("outer.dxf") + ".\n" + warning)) << out;
    EXPECT_TRUE(has(out, "\"C\" loaded from " + dir.file("cut.dxf") + ".\n" + warning)) << out;
    // Opening (A, and N inside B), the reload and the attach: each read says so once.
    std::size_t said_times = 0;
    for (std::size_t at = out.find(warning); at != std::string::npos; at = out.find(warning, at + 1)) ++said_times;
    EXPECT_EQ(said_times, 4u) << out;
}

// Everything a run prints: its results and its echoed lines.
std::string said(std::vector<std::string> args) {
    auto r = run_cli(args);
    return r.out + r.err;
}

TEST(XrefCli, ListingAndTheOptionsOfDashXref) {
    TempDir dir;
    write_file(dir.file("a.dxf"), plan());
    write_file(dir.file("host.dxf"), host({{"A", "a.dxf"}}));
    const std::string h = dir.file("host.dxf");
    const std::string found = dir.file("a.dxf");
    std::string out = said({"run", h, "--cmd", "xref {}", "--cmd", R"(-xref {"option":" UNLOAD ","names":"a"})", "--cmd",
                            "xref {}", "--cmd", R"(-xref {"option":"r","names":["A"]})", "--cmd",
                            R"(-xref {"option":"type","overlay":true})", "--cmd", R"(-xref {"option":"detach","names":"A"})",
                            "--cmd", "layer {}", "--cmd", "xref {}"});
    EXPECT_TRUE(has(out, R"({"xrefs":[{"foundAt":")" + found +
                             R"(","name":"A","objects":3,"path":"a.dxf","references":1,"status":"Loaded","type":"Attach"}]})"))
        << out;
    EXPECT_TRUE(has(out, "Xref \"A\" unloaded.")) << out;
    EXPECT_TRUE(has(out, R"({"unloaded":["A"]})")) << out;
    EXPECT_TRUE(has(out, R"("objects":0,"path":"a.dxf","references":1,"status":"Unloaded")")) << out;
    EXPECT_TRUE(has(out, R"({"xrefs":[{"detail":")" + found + R"(","name":"A","status":"Loaded"}]})")) << out;
    EXPECT_TRUE(has(out, R"({"type":"Overlay","xrefs":["A"]})")) << out;
    EXPECT_TRUE(has(out, "Xref \"A\" detached.")) << out;
    EXPECT_TRUE(has(out, R"({"detached":["A"],"erased":1})")) << out;
    EXPECT_FALSE(has(out, "\"name\":\"A|")) << out;
    EXPECT_TRUE(has(out, "No xrefs are attached.")) << out;
    EXPECT_TRUE(has(out, R"({"xrefs":[]})")) << out;

    struct Case {
        std::string params, want;
    } refusals[] = {
        {R"({"option":"t"})", "invalid parameters for `-xref`: unknown option \"t\""},
        {R"({"option":"path","path":" "})", "invalid parameters for `-xref`: `path` is required"},
        {R"({"option":"detach","names":"Q*"})", "invalid parameters for `-xref`: no xref matches \"Q*\""},
    };
    for (const auto& c : refusals) {
        out = said({"run", h, "--cmd", "-xref " + c.params});
        EXPECT_TRUE(has(out, c.want)) << out;
    }
}

TEST(XrefCli, AttachPlacesAReferenceAndOpenShowsTheFile) {
    TempDir dir;
    write_file(dir.file("plan.dxf"), plan());
    const std::string p = dir.file("plan.dxf");
    std::string upper = p;
    upper.replace(upper.size() - 8, 8, "PLAN.DXF");
    std::string out = said({"run", "--cmd", R"(xattach {"path":")" + p + R"(","at":[5,5]})", "--cmd",
                            R"(xattach {"path":")" + upper + R"("})", "--cmd", R"(xopen {"name":"PLAN"})", "--cmd",
                            "blocks.list {}"});
    EXPECT_TRUE(has(out, "\"plan\" loaded from " + p + ".")) << out;
    EXPECT_TRUE(has(out, R"("name":"plan","xref":{"foundAt":")" + p + R"(","name":"plan","objects":3,"path":")" + p +
                             R"(","references":1,"status":"Loaded","type":"Attach"}})"))
        << out;
    EXPECT_TRUE(has(out, R"("references":2,"status":"Loaded")")) << out;
    // The opened xref file is the active document now: its own blocks are listed.
    EXPECT_TRUE(has(out, R"({"blocks":[{"base":[0.0,0.0],"description":"","entities":1,"name":"DOOR"}]})")) << out;

    // A pipe or a device is found and then refused by the reading, as every other file read is;
    // a folder is never an xref's file.
    ::mkfifo(dir.file("pipe.dxf").c_str(), 0644);
    ::mkdir(dir.file("folder.dxf").c_str(), 0755);
    struct Case {
        std::string cmd, want;
    } refusals[] = {
        {R"(xattach {"path":")" + dir.file("none.dxf") + R"("})",
         "invalid parameters for `xattach`: " + dir.file("none.dxf") + " can't be attached: " + dir.file("none.dxf") +
             ": file not found"},
        {R"(xattach {"path":")" + dir.file("folder.dxf") + R"("})",
         "invalid parameters for `xattach`: " + dir.file("folder.dxf") + " can't be attached: " + dir.file("folder.dxf") +
             ": file not found"},
        {R"(xattach {"path":")" + dir.file("pipe.dxf") + R"("})",
         "invalid parameters for `xattach`: " + dir.file("pipe.dxf") + " can't be attached: " + dir.file("pipe.dxf") +
             ": not a regular file"},
        {R"(-xref {"option":"overlay","path":"/dev/null"})",
         "invalid parameters for `xattach`: /dev/null can't be attached: /dev/null: not a regular file"},
        {R"(xattach {"path":")" + p + R"(","scale":[1,0]})", "invalid parameters for `xattach`: scale must be a non-zero number"},
        {R"(xattach {"path":")" + p + R"(","scale":[1,1e13]})", "invalid parameters for `xattach`: `scale` must be at most 1e12"},
        {R"(-xref {"option":"attach","path":")" + p + R"(","scale":-1e300})",
         "invalid parameters for `xattach`: `scale` must be at most 1e12"},
        {R"(xopen {"name":"nope"})", "invalid parameters for `xopen`: no xref \"nope\""},
    };
    for (const auto& c : refusals) {
        out = said({"run", "--cmd", c.cmd, "--cmd", "xref {}"});
        EXPECT_TRUE(has(out, c.want)) << out;
        EXPECT_FALSE(has(out, R"("name":"plan")")) << out;
    }
    out = said({"run", "--cmd", R"(insert {"name":"B","file":")" + p + R"(","at":[0,0]})", "--cmd",
                R"(xattach {"path":")" + p + R"(","name":"b"})"});
    EXPECT_TRUE(has(out, "invalid parameters for `xattach`: a block named \"B\" already exists")) << out;
}

// A host opened by a bare file name from its own folder: the file the xref loaded (found there
// by its file name, its stored folder gone) is the one listed and the one XOPEN opens.
TEST(XrefCli, AHostNamedWithoutAFolderListsAndOpensTheFileItLoaded) {
    TempDir dir;
    write_file(dir.file("a.dxf"), plan());
    write_file(dir.file("host.dxf"), host({{"A", "gone/a.dxf"}}));
    char* was = ::getcwd(nullptr, 0);
    ASSERT_NE(was, nullptr);
    ASSERT_EQ(::chdir(dir.path().c_str()), 0);
    const std::string out = said({"run", "host.dxf", "--cmd", "xref {}", "--cmd", R"(xopen {"name":"A"})"});
    EXPECT_EQ(::chdir(was), 0);
    std::free(was);
    EXPECT_TRUE(has(out, "\"A\" loaded from ./a.dxf.")) << out;
    EXPECT_TRUE(has(out, R"({"foundAt":"./a.dxf","name":"A","objects":3,"path":"gone/a.dxf")")) << out;
    EXPECT_TRUE(has(out, R"({"entities":3,"index":1})")) << out;
}

// Paths written with backslashes, as drawings made on another system store them: found with
// forward slashes, or by their file name in the host's folder.
TEST(XrefCli, BackslashPathsAreFoundAsTheirFolders) {
    TempDir dir;
    ::mkdir(dir.file("sub").c_str(), 0755);
    write_file(dir.file("a.dxf"), plan());
    write_file(dir.file("sub/b.dxf"), plan());
    write_file(dir.file("host.dxf"), host({{"A", R"(C:\plans\a.dxf)"}, {"B", R"(sub\b.dxf)"}}));
    const std::string out = said({"run", dir.file("host.dxf"), "--cmd", "xref {}"});
    EXPECT_TRUE(has(out, "\"A\" loaded from " + dir.file("a.dxf") + ".")) << out;
    EXPECT_TRUE(has(out, "\"B\" loaded from " + dir.file("sub/b.dxf") + ".")) << out;
}

// A backslash path names the xref by its file name, whichever way it is attached: the folders
// once became part of the name, which a block name may not hold, so the attach was refused.
TEST(XrefCli, BackslashPathsAttachUnderTheirFileName) {
    TempDir dir;
    ::mkdir(dir.file("sub").c_str(), 0755);
    for (const char* f : {"sub/b.dxf", "sub/c.dxf", "d.e.dxf"}) write_file(dir.file(f), plan());
    write_file(dir.file("host.dxf"), host({}));
    const std::string out =
        said({"run", dir.file("host.dxf"), "--cmd", R"(xattach {"path":"sub\\b.dxf"})", "--cmd",
              R"(-xref {"option":"overlay","path":"C:\\plans\\sub\\d.e.dxf"})", "--script",
              "XATTACH\nsub\\c.dxf\n0,0\n\n\n\n", "--cmd", "xref {}"});
    EXPECT_TRUE(has(out, R"("name":"b","objects":3,"path":"sub\\b.dxf")")) << out;
    EXPECT_TRUE(has(out, R"("name":"c","objects":3,"path":"sub\\c.dxf")")) << out;
    // An absolute path of another system is found by its file name beside the host.
    EXPECT_TRUE(has(out, R"("name":"d.e","objects":3,"path":"C:\\plans\\sub\\d.e.dxf")")) << out;
}

// A host saved in another folder keeps showing the files its relative xref paths named: the
// paths are rewritten from the new folder, whether by --save, --export, convert or SAVEAS; an
// absolute path and a path that names no file stay as written.
TEST(XrefCli, RelativePathsFollowTheHostSavedInAnotherFolder) {
    TempDir dir;
    ::mkdir(dir.file("pl äne").c_str(), 0755);
    ::mkdir(dir.file("out").c_str(), 0755);
    ::mkdir(dir.file("out/deeper").c_str(), 0755);
    write_file(dir.file("pl äne/ü a.dxf"), plan());
    write_file(dir.file("b.dxf"), plan());
    write_file(dir.file("host.dxf"),
               host({{"A", "pl äne/ü a.dxf"}, {"B", dir.file("b.dxf")}, {"C", "gone.dxf"}}));
    const std::string saved = dir.file("out/by save.dxf");
    const std::string saved_as = dir.file("out/by saveas.dwg");
    const std::string converted = dir.file("out/by convert.dwg");
    const std::string exported = dir.file("out/deeper/by export.dxf");
    std::string out = said({"run", dir.file("host.dxf"), "--save", saved});
    ASSERT_TRUE(has(out, "wrote " + saved)) << out;
    ASSERT_EQ(run_cli({"convert", dir.file("host.dxf"), converted}).code, 0);
    // The export after a save in another folder is rewritten from the host's own folder.
    out = said({"run", dir.file("host.dxf"), "--save", dir.file("out/first.dxf"), "--export", exported});
    ASSERT_TRUE(has(out, "wrote " + exported)) << out;
    out = said({"run", exported, "--cmd", "xref {}"});
    EXPECT_TRUE(has(out, R"("name":"A","objects":3,"path":"../../pl äne/ü a.dxf","references":1,"status":"Loaded")"))
        << out;
    out = said({"run", dir.file("host.dxf"), "--cmd", R"(saveas {"path":")" + saved_as + R"("})", "--cmd",
                R"(-xref {"option":"reload","names":"A"})"});
    EXPECT_TRUE(has(out, R"({"xrefs":[{"detail":")" + dir.file("out/../pl äne/ü a.dxf") +
                             R"(","name":"A","status":"Loaded"}]})"))
        << out;
    // A step undone after the save comes back with the paths of the new folder too.
    const std::string undone = dir.file("out/undone.dxf");
    out = said({"run", dir.file("host.dxf"), "--cmd", R"(line {"points":[[0,0],[1,1]]})", "--cmd",
                R"(saveas {"path":")" + undone + R"("})", "--cmd", "u {}", "--cmd", "save {}"});
    ASSERT_TRUE(has(out, R"("undone":["Line"])")) << out;
    for (const std::string& h : {saved, saved_as, undone, converted}) {
        out = said({"run", h, "--cmd", "xref {}"});
        EXPECT_TRUE(has(out, R"("name":"A","objects":3,"path":"../pl äne/ü a.dxf","references":1,"status":"Loaded")"))
            << out;
        EXPECT_TRUE(has(out, R"("name":"B","objects":3,"path":")" + dir.file("b.dxf") + "\"")) << out;
        EXPECT_TRUE(has(out, R"("name":"C","objects":0,"path":"gone.dxf")")) << out;
    }
}

// A drawing begun from a template shows the template's xrefs at once, their relative paths
// still naming the files beside the template, before and after it is saved in another folder:
// they came in not loaded, and from the new drawing's folder named nothing.
TEST(XrefCli, ATemplatesXrefsLoadInTheNewDrawing) {
    TempDir dir;
    ::mkdir(dir.file("tpl").c_str(), 0755);
    ::mkdir(dir.file("out").c_str(), 0755);
    write_file(dir.file("tpl/a.dxf"), plan());
    write_file(dir.file("tpl/t.dxf"), host({{"A", "a.dxf"}}));
    std::string out = said({"run", "--cmd", R"(new {"template":")" + dir.file("tpl/t.dxf") + R"("})", "--cmd",
                            "xref {}", "--cmd", R"(saveas {"path":")" + dir.file("out/n.dxf") + R"("})"});
    EXPECT_TRUE(has(out, R"("name":"A","objects":3,)")) << out;
    EXPECT_TRUE(has(out, R"("references":1,"status":"Loaded","type":"Attach"}]})")) << out;
    out = said({"run", dir.file("out/n.dxf"), "--cmd", "xref {}"});
    EXPECT_TRUE(has(out, R"("name":"A","objects":3,"path":"../tpl/a.dxf","references":1,"status":"Loaded")")) << out;
}

// A recovered drawing shows its xrefs as an opened one does, and so does an unsaved copy, whose
// relative xref paths still name the files beside the file read: they came in not loaded, and
// the copy read them from the working folder.
TEST(XrefCli, ARecoveredDrawingLoadsItsXrefs) {
    TempDir dir;
    ::mkdir(dir.file("sub").c_str(), 0755);
    ::mkdir(dir.file("out").c_str(), 0755);
    write_file(dir.file("sub/a.dxf"), plan());
    write_file(dir.file("host.dxf"), host({{"A", "sub/a.dxf"}}));
    for (const char* copy : {"false", "true"}) {
        SCOPED_TRACE(copy);
        const std::string out = said({"run", "--cmd",
                                      R"(recover {"path":")" + dir.file("host.dxf") + R"(","copy":)" + copy + "}",
                                      "--cmd", "xref {}", "--cmd",
                                      R"(saveas {"path":")" + dir.file("out/r.dxf") + R"("})"});
        EXPECT_TRUE(has(out, "\"A\" loaded from ")) << out;
        EXPECT_TRUE(has(out, R"("name":"A","objects":3,)")) << out;
        EXPECT_TRUE(has(out, R"("references":1,"status":"Loaded","type":"Attach"}]})")) << out;
        EXPECT_TRUE(has(out, R"("errors":0,"fixed":0,)")) << out;
        const std::string back = said({"run", dir.file("out/r.dxf"), "--cmd", "xref {}"});
        EXPECT_TRUE(has(back, R"("name":"A","objects":3,"path":"../sub/a.dxf","references":1,"status":"Loaded")"))
            << back;
    }
}

TEST(XrefCli, BindingWholeXrefsAndSingleSymbols) {
    TempDir dir;
    write_file(dir.file("x1.dxf"), plan());
    write_file(dir.file("host.dxf"), host({{"X1", "x1.dxf"}, {"X2", "missing.dxf"}}));
    const std::string h = dir.file("host.dxf");
    std::string out = said({"run", h, "--cmd", R"(-xref {"option":"bind","names":"X1,X2"})"});
    EXPECT_TRUE(has(out, "invalid parameters for `-xref`: xref \"X2\" is not loaded")) << out;
    EXPECT_FALSE(has(out, "bound.")) << out;

    out = said({"run", h, "--cmd", R"(xbind {"type":" LA ","names":"X1|WALL"})", "--cmd",
                R"(-xref {"option":"bind","names":"X1"})", "--cmd", "layer {}", "--cmd", "xref {}"});
    EXPECT_TRUE(has(out, "1 symbol(s) bound.")) << out;
    EXPECT_TRUE(has(out, R"({"bound":["X1$0$WALL"]})")) << out;
    // The single binding took X1$0$WALL (the same properties); the whole binding takes the next.
    EXPECT_TRUE(has(out, "Xref \"X1\" bound.")) << out;
    EXPECT_TRUE(has(out, R"({"bound":["X1"]})")) << out;
    EXPECT_TRUE(has(out, R"("name":"X1$1$WALL")")) << out;
    EXPECT_FALSE(has(out, R"("name":"X1|)")) << out;
    EXPECT_TRUE(has(out, R"({"xrefs":[{"foundAt":null,"name":"X2")")) << out;

    out = said({"run", h, "--cmd", R"(xbind {"type":"l","names":"x"})"});
    EXPECT_TRUE(has(out, "invalid parameters for `xbind`: `type` must be block, dimstyle, layer, linetype or style"))
        << out;
    out = said({"run", h, "--cmd", R"(xbind {"type":"la","names":"WALL"})"});
    EXPECT_TRUE(has(out, "invalid parameters for `xbind`: no xref-dependent symbol matches \"WALL\"")) << out;
}

TEST(XrefCli, TypedCommands) {
    TempDir dir;
    write_file(dir.file("a.dxf"), plan());
    write_file(dir.file("b.dxf"), plan());
    write_file(dir.file("host.dxf"), host({{"A", "a.dxf"}}));
    const std::string out = said({"run", dir.file("host.dxf"), "--script",
                                  "-XREF\n?\n\nXBIND\nLA\nA|WALL\n-XREF\nx\nU\nA\n-XREF\nP\nA\n" + dir.file("a.dxf") +
                                      "\nXATTACH\n" + dir.file("b.dxf") + "\n3,3\n\n\n\n",
                                  "--cmd", "xref {}"});
    EXPECT_TRUE(has(out, "Xref name                Type     Status       Path\nA                        Attach   Loaded       a.dxf\n"
                         "Total xref(s): 1"))
        << out;
    EXPECT_TRUE(has(out, "1 symbol(s) bound.")) << out;
    EXPECT_TRUE(has(out, "Invalid option keyword.")) << out;
    EXPECT_TRUE(has(out, "Xref \"A\" unloaded.")) << out;
    EXPECT_TRUE(has(out, "\"A\" loaded from " + dir.file("a.dxf") + ".")) << out;
    EXPECT_TRUE(has(out, R"("path":")" + dir.file("a.dxf") + R"(","references":1,"status":"Loaded")")) << out;
    EXPECT_TRUE(has(out, R"("name":"b","objects":3,"path":")" + dir.file("b.dxf") + R"(","references":1)")) << out;
}
