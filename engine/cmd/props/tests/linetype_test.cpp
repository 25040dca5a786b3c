// LINETYPE and -LINETYPE: the library, linetype files and texts, reloading, the current
// linetype, and the typed option loop.
#include <filesystem>
#include <fstream>

#include "engine/cmd/props/tests/support.hpp"

using namespace brivok_engine;
using namespace brivok_engine::test::props;

namespace {

std::vector<std::string> names(const Session& s) {
    std::vector<std::string> out;
    for (const auto& l : drawing(s).linetypes) out.push_back(l.name);
    return out;
}

constexpr const char* kLin =
    "*BORDER,Mine __ __ .\n"
    "A,.7,-.2\n"
    "*Continuous,Solid\n"
    "A,1\n"
    "*MYLINE,My line\n"
    "A,.5,-.25\n"
    "*GAS,Gas ---- GAS ----\n"
    "A,.5,-.2,[\"GAS\",NOTES,S=.1,X=-0.1,Y=-.05],-.25\n"
    "*BAD|NAME,Bar\n"
    "A,.5,-.25\n";

Json with_text(std::string_view extra) {
    Json p = brivok_doc::json::parse(std::string("{") + std::string(extra) + "}").value();
    p["text"] = kLin;
    return p;
}

}  // namespace

TEST(Linetype, LibraryAndCurrent) {
    Session s = session();
    const Json listing = *run(s, "linetype", "{}");
    EXPECT_EQ(listing.at("library").size(), 19u);
    EXPECT_EQ(listing.at("library").at(0), "BORDER");
    EXPECT_EQ(listing.at("loaded").at(2).dump(), R"({"description":"Solid line","name":"Continuous"})");

    ASSERT_TRUE(run(s, "linetype", R"({"load":"dashed","current":"dashed"})"));
    EXPECT_EQ(names(s).back(), "DASHED");
    EXPECT_EQ(drawing(s).header.str("CELTYPE", ""), "dashed");
    const std::size_t count = names(s).size();
    EXPECT_TRUE(run(s, "linetype", R"({"load":"DASHED"})"));
    EXPECT_TRUE(run(s, "linetype", R"({"load":"Continuous","current":"BYBLOCK"})"));
    EXPECT_EQ(names(s).size(), count);
    EXPECT_EQ(drawing(s).header.str("CELTYPE", ""), "BYBLOCK");

    const struct {
        const char* params;
        const char* refusal;
    } refused[] = {
        {R"({"load":"NOPE"})", "invalid parameters for `linetype`: linetype `NOPE` not found in the library"},
        {R"({"load":"HIDDEN","current":"CENTER"})", "invalid parameters for `linetype`: linetype `CENTER` is not loaded"},
        {R"({"text":5})", "invalid parameters for `linetype`: `file` or `text` is required"},
        {R"({"file":7})", "invalid parameters for `linetype`: `file` must be a file path"},
        {R"({"text":"","load":"X"})", "invalid parameters for `linetype`: no linetype matching `X` in the given text"},
        // Values of the wrong kind are refused as `linetype` from this row too, not passed over.
        {R"({"load":5})", "invalid parameters for `linetype`: `load` (text) is required"},
        {R"({"current":true})", "invalid parameters for `linetype`: `current` (text) is required"},
        {R"({"text":"*X,x\nA,1","reload":"yes"})", "invalid parameters for `linetype`: `reload` (true/false) is required"},
    };
    for (const auto& c : refused) EXPECT_EQ(answer(s, "-linetype", c.params), c.refusal) << c.params;
    EXPECT_EQ(names(s).size(), count);
    EXPECT_EQ(drawing(s).header.str("CELTYPE", ""), "BYBLOCK");

    // The whole library, in library order after what the drawing has; inches times 25.4 in a
    // metric drawing.
    ASSERT_TRUE(run(s, "linetype", R"({"load":"*"})"));
    EXPECT_EQ(names(s).size(), 3u + 19u);
    Session metric = session();
    (*metric.doc_mut())->header.set_i64("MEASUREMENT", 1);
    ASSERT_TRUE(run(metric, "linetype", R"({"load":"dashed"})"));
    EXPECT_DOUBLE_EQ(drawing(metric).linetypes.back().elements[0].length,
                     drawing(s).linetype("DASHED")->elements[0].length * 25.4);
}

TEST(Linetype, FilesAndTexts) {
    Session s = session();
    ASSERT_TRUE(run(s, "linetype", R"({"load":"BORDER"})"));
    const Json first = *s.execute("linetype", with_text(""));
    EXPECT_EQ(first.at("added").dump(), R"(["MYLINE","GAS"])");
    EXPECT_EQ(first.at("alreadyLoaded").dump(), R"(["BORDER"])");
    EXPECT_EQ(first.at("reloaded").dump(), "[]");
    EXPECT_EQ(first.at("warnings").dump(),
              R"(["Continuous is a reserved name; not loaded","BAD|NAME is not a valid linetype name; not loaded",)"
              R"("GAS: text style NOTES is not in this drawing; its text uses the default style"])");
    EXPECT_NE(drawing(s).linetype("BORDER")->description, "Mine __ __ .");

    const Json again = *s.execute("linetype", with_text(R"("load":" bor* , my?ine,,","reload":true,"current":"myline")"));
    EXPECT_EQ(again.at("reloaded").dump(), R"(["BORDER","MYLINE"])");
    EXPECT_EQ(drawing(s).linetype("BORDER")->description, "Mine __ __ .");
    EXPECT_EQ(drawing(s).header.str("CELTYPE", ""), "myline");

    // A refused "current" takes the loaded linetypes back out.
    Session fresh = session();
    const auto refused = fresh.execute("linetype", with_text(R"("current":"NOPE")"));
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().text(), "invalid parameters for `linetype`: linetype `NOPE` is not loaded");
    EXPECT_EQ(drawing(fresh).linetype("MYLINE"), nullptr);

    const auto missing = (std::filesystem::temp_directory_path() / "brivok-no-such.lin").string();
    EXPECT_TRUE(answer(s, "linetype", R"({"file":")" + missing + "\"}").starts_with(
        "invalid parameters for `linetype`: " + missing + ": "));
    Json huge{{"text", std::string((8u << 20) + 1, ';')}};
    EXPECT_EQ(s.execute("linetype", huge).error().text(), "invalid parameters for `linetype`: `text` is larger than 8 MB");
}

TEST(Linetype, TypedOptionLoop) {
    Session s = session();
    EXPECT_EQ(typed(s, {"-LINETYPE", "L", "DASHED,CENTER", ""}),
              (Lines{"Current linetype: \"ByLayer\"", "Linetype(s) DASHED loaded.", "Linetype(s) CENTER loaded."}));
    EXPECT_EQ(s.prompt_text(), "Enter an option [?/Load/Set]");
    EXPECT_EQ(typed(s, {"lo", "DASHED, nope", ""}),
              (Lines{"Linetype DASHED is already loaded.",
                     "invalid parameters for `linetype`: linetype `nope` not found in the library"}));
    EXPECT_EQ(typed(s, {"bogus"}), Lines{"Invalid option keyword."});
    EXPECT_EQ(typed(s, {"s", "?"})[0], "Loaded linetypes:");
    EXPECT_EQ(s.prompt_text(), "Specify linetype name [?] <ByLayer>");
    EXPECT_EQ(typed(s, {"HIDDEN"}), Lines{"invalid parameters for `linetype`: linetype `HIDDEN` is not loaded"});
    EXPECT_EQ(typed(s, {"s", "center"}), Lines{});
    EXPECT_EQ(drawing(s).header.str("CELTYPE", ""), "center");

    // From a file: new linetypes load at once, loaded ones are asked about in file order.
    const auto path = (std::filesystem::temp_directory_path() / "brivok-typed-test.lin").string();
    std::ofstream(path) << "*DASHED,Redone\nA,.3,-.1\n*CENTER,Redone\nA,.3,-.1\n*MYLINE,Mine\nA,.5,-.25\n";
    const auto missing = (std::filesystem::temp_directory_path() / "brivok-no-such.lin").string();
    const Lines read = typed(s, {"L", "*", missing});
    ASSERT_EQ(read.size(), 1u);
    EXPECT_TRUE(read[0].starts_with("invalid parameters for `linetype`: " + missing));
    EXPECT_EQ(s.prompt_text(), "Enter name of linetype file <built-in library>");
    EXPECT_EQ(typed(s, {path}), Lines{"Linetype MYLINE loaded."});
    EXPECT_EQ(s.prompt_text(), "Linetype DASHED is already loaded. Reload it? [Yes/No] <Yes>");
    EXPECT_EQ(typed(s, {""}), Lines{"Linetype DASHED reloaded."});
    EXPECT_EQ(typed(s, {"n"}), Lines{});
    EXPECT_EQ(drawing(s).linetype("DASHED")->description, "Redone");
    EXPECT_NE(drawing(s).linetype("CENTER")->description, "Redone");
    EXPECT_EQ(typed(s, {"?"})[3], "Continuous           Solid line");
    // A file's name and description may hold control bytes: shown made safe to print.
    writable(s).linetypes.push_back(brivok_doc::tables::Linetype::simple("BAD\x1b[2J", "\x07" "dots", {1.0, -1.0}));
    EXPECT_EQ(typed(s, {"?"}).back(), "BAD\\x1B[2J           \\x07dots");
    writable(s).header.set_str("CELTYPE", "BAD\x1b[2J");
    typed(s, {"s"});
    EXPECT_EQ(s.prompt_text(), "Specify linetype name [?] <BAD\\x1B[2J>");
    typed(s, {""});
    EXPECT_EQ(typed(s, {""}), Lines{});
    EXPECT_EQ(s.running_machine(), nullptr);
    std::filesystem::remove(path);
}
