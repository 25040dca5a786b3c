// Hostile and odd input through the console program, as users meet it: line ends of old files,
// typed lines read alike on every face, pictures of drawings nested past the depth limit, and
// inputs past the size limits.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "tests/cli_expect.hpp"
#include "tests/support.hpp"

using brivok_test::expect_failure;
using brivok_test::read_file;
using brivok_test::run_cli;
using brivok_test::TempDir;
using brivok_test::write_file;
using nlohmann::json;

namespace {

// The whole drawing as `drawing.inspect` shows it, entities included, without the file's path.
json inspect(const std::string& path) {
    auto r = run_cli({"run", path, "--cmd", R"(drawing.inspect {"entities":true})"});
    EXPECT_EQ(r.code, 0) << path << ": " << r.err;
    json j = json::parse(r.out, nullptr, false);
    if (j.is_object()) j.erase("path");
    return j;
}

// The file with every line end (CR LF or LF) replaced by `end`.
std::string with_line_ends(const std::string& text, const std::string& end) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
        if (text[i] == '\n')
            out += end;
        else
            out += text[i];
    }
    return out;
}

// A DXF file whose model space holds one reference to block B0, where B(i) holds a line and a
// reference to B(i+1): the last line lies `depth` levels deep.
std::string nested_blocks(int depth) {
    std::string s = "0\nSECTION\n2\nBLOCKS\n";
    for (int i = 0; i < depth; ++i) {
        const std::string n = std::to_string(i);
        s += "0\nBLOCK\n2\nB" + n + "\n70\n0\n10\n0.0\n20\n0.0\n";
        s += "0\nLINE\n8\n0\n10\n" + n + ".0\n20\n0.0\n11\n" + n + ".0\n21\n1.0\n";
        if (i + 1 < depth) s += "0\nINSERT\n8\n0\n2\nB" + std::to_string(i + 1) + "\n10\n0.0\n20\n0.0\n";
        s += "0\nENDBLK\n";
    }
    return s + "0\nENDSEC\n0\nSECTION\n2\nENTITIES\n0\nINSERT\n8\n0\n2\nB0\n10\n0.0\n20\n0.0\n0\nENDSEC\n0\nEOF\n";
}

constexpr const char* kNestingNote = "blocks nest more than 16 levels deep: the deeper levels are not drawn\n";

}  // namespace

// Old Macintosh files end lines with a CR alone; edited ones mix the kinds. Every real file opens
// with the same entities whatever its line ends.
TEST(LineEnds, CrOnlyAndMixedTwinsOpenLikeTheOriginal) {
    const std::filesystem::path root = std::filesystem::path(BRIVOK_TESTDATA) / "real";
    if (!std::filesystem::exists(root)) GTEST_SKIP() << "no test data at " << root;
    TempDir dir;
    std::filesystem::create_directories(dir.file("cr"));
    std::filesystem::create_directories(dir.file("mixed"));
    std::size_t seen = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
        if (entry.path().extension() != ".dxf") continue;
        SCOPED_TRACE(entry.path().string());
        const std::string text = read_file(entry.path().string());
        const std::string name = entry.path().filename().string();
        const std::string cr = dir.file("cr/" + name);
        write_file(cr, with_line_ends(text, "\r"));
        const json original = inspect(entry.path().string());
        ASSERT_TRUE(original.is_object());
        EXPECT_TRUE(inspect(cr) == original);
        if (seen++ % 8 == 0) {
            // CR LF, LF and CR in turn (the original files end lines with CR LF or LF).
            std::string mixed = with_line_ends(text, "\n");
            for (std::size_t i = 0, k = 0; i < mixed.size(); ++i) {
                if (mixed[i] != '\n' || i + 1 == mixed.size() || mixed[i + 1] == '\n') continue;
                if (k % 3 == 1) mixed[i] = '\r';
                if (k % 3 == 2) mixed.insert(i++, 1, '\r');
                ++k;
            }
            write_file(dir.file("mixed/" + name), mixed);
            EXPECT_TRUE(inspect(dir.file("mixed/" + name)) == original);
        }
    }
    EXPECT_GT(seen, 0u);
}

// `run --script` reads a line as the MCP command line does: a space acts as Enter.
TEST(TypedLines, RunScriptDrawsWhatTheMcpCommandLineDraws) {
    TempDir dir;
    const std::string typed = dir.file("typed.dxf");
    auto r = run_cli({"run", "--script", "line 0,0 1,1 2,0\\n\\n", "--save", typed});
    ASSERT_EQ(r.code, 0) << r.err;
    const json summary = brivok_test::info_of(typed);
    EXPECT_EQ(summary["counts"], json::parse(R"({"Line":2})"));

    const std::string input =
        R"({"jsonrpc":"2.0","id":1,"method":"tools/call","params":{"name":"command_line","arguments":{"text":"line 0,0 1,1 2,0 "}}})"
        "\n"
        R"({"jsonrpc":"2.0","id":2,"method":"tools/call","params":{"name":"script","arguments":{"text":"line 5,5 6,6\n\n"}}})"
        "\n"
        R"({"jsonrpc":"2.0","id":3,"method":"tools/call","params":{"name":"inspect_drawing","arguments":{}}})"
        "\n";
    auto m = run_cli({"mcp"}, input);
    ASSERT_EQ(m.code, 0) << m.err;
    const std::string last = m.out.substr(m.out.rfind("{\"id\":3"));
    const json reply = json::parse(last);
    const json drawn = json::parse(reply["result"]["content"][0]["text"].get<std::string>());
    EXPECT_EQ(drawn["counts"], json::parse(R"({"Line":3})"));
}

// Geometry nested past the depth limit is left out of every picture, which says so.
TEST(NestingCut, PicturesSayTheyCutTheNesting) {
    TempDir dir;
    write_file(dir.file("16.dxf"), nested_blocks(16));
    write_file(dir.file("17.dxf"), nested_blocks(17));
    for (const char* ext : {"png", "svg", "pdf"}) {
        SCOPED_TRACE(ext);
        const std::string out16 = dir.file(std::string("16.") + ext);
        auto r = run_cli({"convert", dir.file("16.dxf"), out16});
        EXPECT_EQ(r.code, 0);
        EXPECT_EQ(r.err, brivok_test::wrote(out16));
        const std::string out17 = dir.file(std::string("17.") + ext);
        r = run_cli({"convert", dir.file("17.dxf"), out17});
        EXPECT_EQ(r.code, 0);
        EXPECT_EQ(r.err, brivok_test::wrote(out17) + kNestingNote);
    }
    // A drawing file keeps every level and says nothing.
    auto r = run_cli({"run", dir.file("17.dxf"), "--export", dir.file("out.dxf")});
    EXPECT_EQ(r.err, brivok_test::wrote(dir.file("out.dxf")));
    // EXPORT says it in its warnings, `info` in its own: the extents leave the deep levels out.
    r = run_cli({"run", dir.file("17.dxf"), "--cmd", "export {\"path\":\"" + dir.file("17b.svg") + "\"}"});
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_NE(r.out.find(R"("warnings":["blocks nest more than 16 levels deep: the deeper levels are not drawn"])"),
              std::string::npos)
        << r.out;
    for (const char* depth : {"16", "17"}) {
        r = run_cli({"info", dir.file(std::string(depth) + ".dxf")});
        EXPECT_EQ(r.code, 0) << r.err;
        const json j = json::parse(r.out, nullptr, false);
        EXPECT_EQ(j.contains("warnings"), std::string(depth) == "17") << r.out;
    }
}

TEST(InputLimits, ParametersAndLinesPastTheLimitsAreRefusedWithAClearMessage) {
    expect_failure(run_cli({"run", "--cmd", "zoom " + std::string(300, '[') + std::string(300, ']')}),
                   "--cmd zoom: recursion limit exceeded");
    TempDir dir;
    const std::string script = dir.file("long.scr");
    write_file(script, "line 0,0 1,1\n\n" + std::string(2 << 20, 'x') + "\n");
    const std::string saved = dir.file("out.dxf");
    auto r = run_cli({"run", "--script-file", script, "--save", saved});
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.err, "script line 3: line too long: 2097152 bytes (at most 1048576)\n");
    EXPECT_FALSE(std::filesystem::exists(saved));
}

// Values that make no drawing are refused alike through JSON (--cmd), run --script and MCP,
// and the drawing stays as it was.
TEST(NoDrawingValues, EveryFaceRefusesThem) {
    auto mcp = [](const std::string& tool, const std::string& arguments) {
        const std::string input = R"({"jsonrpc":"2.0","id":1,"method":"tools/call","params":{"name":")" + tool +
                                  R"(","arguments":)" + arguments + "}}\n" +
                                  R"({"jsonrpc":"2.0","id":2,"method":"tools/call","params":{"name":"inspect_drawing","arguments":{}}})" +
                                  "\n";
        auto r = run_cli({"mcp"}, input);
        EXPECT_EQ(r.code, 0) << r.err;
        std::vector<json> replies;
        for (std::size_t at = 0; at < r.out.size();) {
            const auto nl = r.out.find('\n', at);
            replies.push_back(json::parse(r.out.substr(at, nl - at)));
            at = nl == std::string::npos ? r.out.size() : nl + 1;
        }
        EXPECT_EQ(replies.size(), 2u);
        const json summary = json::parse(replies.back()["result"]["content"][0]["text"].get<std::string>());
        return std::make_pair(replies.front()["result"], summary["entityCount"].get<int>());
    };

    // A point beyond the doubles: JSON text cannot even hold the number, typed text is refused
    // at the point prompt.
    auto r = run_cli({"run", "--cmd", R"(point {"at":[1e999,1e999]})"});
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.err, "--cmd point: number overflow parsing '1e999' at line 1 column 12\n");
    r = run_cli({"run", "--script", "point 1e999,1e999"});
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.err, "Invalid point.\n");
    auto [typed, count] = mcp("command_line", R"({"text":"point 1e999,1e999"})");
    EXPECT_NE(typed.dump().find("Invalid point."), std::string::npos) << typed;
    EXPECT_EQ(count, 0);
    auto [script, script_count] = mcp("script", R"({"text":"point 1e999,1e999"})");
    EXPECT_EQ(script["content"][0]["text"], "Invalid point.");
    EXPECT_EQ(script_count, 0);

    // A point beyond the range of a drawing: the typed faces refuse it at the prompt (which
    // stands), JSON refuses the line it would make.
    r = run_cli({"run", "--cmd", R"(line {"points":[[0,0],[2e12,0]]})"});
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.err, "object 100: the result lies beyond \u00b11e12; the drawing was kept as it was\n");
    r = run_cli({"run", "--script", "line 0,0 2e12,0"});
    EXPECT_EQ(r.err, "The point must be at most 1e12 in x and y.\n");
    auto [far, far_count] = mcp("command_line", R"({"text":"line 0,0 2e12,0"})");
    EXPECT_NE(far.dump().find("The point must be at most 1e12 in x and y."), std::string::npos) << far;
    EXPECT_EQ(far_count, 0);
    auto [far_json, far_json_count] = mcp("execute", R"({"command":"line","params":{"points":[[0,0],[2e12,0]]}})");
    EXPECT_EQ(far_json["content"][0]["text"], "object 100: the result lies beyond \u00b11e12; the drawing was kept as it was");
    EXPECT_EQ(far_json_count, 0);

    // Views no picture could show: a height beyond the range, and none at all.
    r = run_cli({"run", "--cmd", R"(view.set {"center":[0,0],"height":1e308})"});
    EXPECT_EQ(r.err, "invalid parameters for `view.set`: height must be at most 1e12\n");
    auto [view, view_count] = mcp("execute", R"({"command":"view.set","params":{"center":[0,0],"height":1e308}})");
    EXPECT_EQ(view["content"][0]["text"], "invalid parameters for `view.set`: height must be at most 1e12");
    r = run_cli({"run", "--cmd", R"(zoom {"mode":"center","center":[1,2],"height":0})"});
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.err, "invalid parameters for `zoom`: height must be positive\n");
    auto [zoom, zoom_count] = mcp("execute", R"({"command":"zoom","params":{"mode":"center","center":[1,2],"height":-1}})");
    EXPECT_EQ(zoom["content"][0]["text"], "invalid parameters for `zoom`: height must be positive");
}

// Outside text that a message quotes is shown safely, whichever face it came through: control
// characters escaped, bytes that are not UTF-8 replaced, at most 60 characters.
TEST(SafeMessages, QuotedOutsideTextIsEscapedAndCut) {
    const std::string hostile = "\x1b]0;owned\x07\r\xff" + std::string(80, 'z');
    const std::string shown = "\\x1B]0;owned\\x07\\r\xEF\xBF\xBD" + std::string(48, 'z') + "\u2026";

    auto r = run_cli({"run", "--cmd", hostile});
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.err, "unknown command `" + shown + "`\n");
    r = run_cli({"run", "--script", hostile});
    EXPECT_EQ(r.code, 1);
    // A typed line must be UTF-8 text, as a drawing's texts are: refused before anything runs.
    EXPECT_EQ(r.err, "script line 1: the line is not UTF-8 text\n");
    r = run_cli({"run", "--script", "\x1b]0;owned\x07\r" + std::string(80, 'z')});
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.err, "unknown command `\\x1B]0;owned\\x07\\r" + std::string(49, 'z') + "\u2026`\n");

    // JSON text holds no bytes that are not UTF-8; the rest is shown the same way.
    const std::string name = "\x1b[2J\r" + std::string(70, 'z');
    const json request = {{"jsonrpc", "2.0"}, {"id", 1}, {"method", "tools/call"},
                          {"params", {{"name", name}, {"arguments", json::object()}}}};
    r = run_cli({"mcp"}, request.dump() + "\n");
    const json expected = "unknown tool `\\x1B[2J\\r" + std::string(55, 'z') + "\u2026`";
    const std::string inner = expected.dump().substr(1, expected.dump().size() - 2);
    EXPECT_NE(r.out.find(inner), std::string::npos) << r.out;

    // A damaged file's group code (its bytes read in the file's code page).
    TempDir dir;
    const std::string path = dir.file("damaged.dxf");
    const char damaged[] = "0\nSECTION\n\x1b[2J\0\xfe\n0\n";
    write_file(path, std::string(damaged, sizeof damaged - 1));
    r = run_cli({"info", path});
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.err.find("line 3: bad group code `\\x1B[2J\\x00\xC3\xBE`"), std::string::npos) << r.err;
}
