// DATAEXTRACTION in both faces: gathering, tag columns, combined and plain rows, the text file and
// the table entity.
#include <algorithm>
#include <filesystem>
#include <limits>
#include <numbers>
#include <fstream>
#include <sstream>

#include <fmt/format.h>

#include "doc/entity/insert.hpp"
#include "doc/entity/table.hpp"
#include "engine/cmd/block/attribs/tests/support.hpp"
#include "engine/cmd/block/extract/extract.hpp"
#include "engine/cmd/table/table.hpp"

using namespace brivok_engine;
using namespace brivok_engine::test::attribs;
namespace extract = brivok_engine::cmd::extract;
namespace fs = std::filesystem;

namespace {

// Binary mode keeps CR LF as two bytes on every platform, so the line ends of the written file can
// be compared exactly.
std::string slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// A fresh folder for the files one test writes.
fs::path scratch(const char* name) {
    const fs::path dir = fs::path(BRIVOK_BINARY_DIR) / "test_scratch" / name;
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir;
}

// A failed call comes back as a JSON string with the error text, so a comparison with the expected
// array fails and shows the reason.
Json rows(Session& s, const char* params) {
    auto r = s.execute("dataextraction", Json::parse(params));
    return r ? (*r)["rows"] : Json(r.error().text());
}

// DOOR references with values, one on a layout, one of a missing block, one of an anonymous one.
Session mixed_session() {
    Session s = door_session();
    // The first two references have the same values and combine to one row with count 2. The third
    // has a comma in its value, which the CSV output must quote.
    place(s, {0, 0}, R"({"WIDTH":"900"})");
    place(s, {5, 0}, R"({"WIDTH":"900"})");
    place(s, {1.23456, -0.00004}, R"({"WIDTH":"a,b"})");
    auto& d = **s.doc_mut();
    ent::Insert lost;
    lost.block = "Gone";
    // The lower-case tag "door" becomes the column DOOR. The DOOR block has no such tag, so its
    // rows stay empty in that column.
    lost.attribs.push_back(attdef("door", "x", {0, 0, 0}));
    lost.rotation = std::numbers::pi / 2;
    push(d, d.layouts[0].entities, ent::EntityKind(lost), "L1");
    auto anon = std::make_shared<brivok_doc::tables::Block>("ANON");
    // The flag alone makes this block anonymous, as its name has no star. The reference "anon"
    // reaches it in another letter case, and "*U1" below has no block at all and must be left out
    // by its name.
    anon->anonymous = true;
    d.blocks["ANON"] = anon;
    ent::Insert a;
    a.block = "anon";
    push(d, d.model, ent::EntityKind(a));
    a.block = "*U1";
    push(d, d.model, ent::EntityKind(a));
    return s;
}

}  // namespace

TEST(Extract, CombinedAndPlainRows) {
    Session s = mixed_session();
    auto r = s.execute("dataextraction", Json::object());
    ASSERT_TRUE(r) << r.error().text();
    EXPECT_EQ((*r)["columns"], Json::parse(R"(["Count","Name","WIDTH","DEPTH","MAKER","DOOR"])"))
        << "tags in the order first met, upper-cased; the constant definition takes part";
    // The key order puts "DOOR" with "900" before "DOOR" with "a,b", and "Gone" last. The missing
    // block has no definitions to lend defaults, so "Gone" is empty everywhere but in its own tag.
    EXPECT_EQ((*r)["rows"], Json::parse(R"([[2,"DOOR","900","40","ACME",""],[1,"DOOR","a,b","40","ACME",""],)"
                                        R"([1,"Gone","","","","x"]])"))
        << "anonymous blocks are never taken; the rows in key order";
}

// A file may hold blocks whose names differ only in case: their references were one row, so the
// take-off gave one block the other's count. References to a missing block still group in any case.
TEST(Extract, BlocksDifferingOnlyInCaseAreRowsApart) {
    // DESK and Desk are both defined and stay two rows with counts 2 and 1. No block answers to
    // "gone" or "GONE", so these two share one row under the spelling met first.
    Session s = session();
    auto& d = **s.doc_mut();
    d.blocks["DESK"] = std::make_shared<brivok_doc::tables::Block>("DESK");
    d.blocks["Desk"] = std::make_shared<brivok_doc::tables::Block>("Desk");
    for (const char* name : {"DESK", "Desk", "DESK", "gone", "GONE"}) {
        ent::Insert r;
        r.block = name;
        push(d, d.model, ent::EntityKind(r));
    }
    EXPECT_EQ(rows(s, "{}"), Json::parse(R"([[2,"DESK"],[1,"Desk"],[2,"gone"]])"));
}

TEST(Extract, RowsAndColumns) {
    Session s = mixed_session();
    // "w*" finds WIDTH in any letter case. "d" has no wildcard and must match a whole tag, so
    // neither DEPTH nor DOOR becomes a column.
    EXPECT_EQ(rows(s, R"({"tags":"w*, d"})"),
              Json::parse(R"([[2,"DOOR","900"],[1,"DOOR","a,b"],[1,"Gone",""]])"));
    // The spaces around the patterns do not count: " g* " still finds "Gone". The other name,
    // eattext, runs the same extraction.
    const auto plain = s.execute("eattext", Json::parse(R"({"combine":false,"tags":"door","blocks":" g* , x"})"));
    ASSERT_TRUE(plain);
    EXPECT_EQ((*plain)["columns"],
              Json::parse(R"(["Name","Handle","Layer","Position X","Position Y","Rotation","DOOR"])"));
    ASSERT_EQ((*plain)["rows"].size(), 1u);
    EXPECT_EQ((*plain)["rows"][0][0], "Gone");
    EXPECT_EQ((*plain)["rows"][0][2], "L1");
    // The reference stores pi/2 radians, and the output gives degrees.
    EXPECT_DOUBLE_EQ((*plain)["rows"][0][5].get<double>(), 90.0);
    // Patterns that match nothing give an empty table rather than an error.
    EXPECT_EQ(rows(s, R"({"combine":true,"blocks":"nothing"})"), Json::array());
    // A value of the wrong kind is refused in DATAEXTRACTION's name from either row.
    for (const char* id : {"dataextraction", "eattext"}) {
        EXPECT_EQ(s.execute(id, Json::parse(R"({"combine":"no","blocks":"nothing"})")).error().text(),
                  "invalid parameters for `dataextraction`: `combine` (true/false) is required");
        EXPECT_EQ(s.execute(id, Json::parse(R"({"tags":["DOOR"]})")).error().text(),
                  "invalid parameters for `dataextraction`: `tags` (text) is required");
    }
}

TEST(Extract, CellTextAndFields) {
    struct Num {
        double v;
        const char* text;
    };
    // Four decimals are written first and trimmed afterwards: 1.23456 rounds to "1.2346", 90 loses
    // its zeros and its point, and -0.00004 rounds to "-0.0000", which ends as "0".
    for (const Num& c : {Num{12.5, "12.5"}, Num{90, "90"}, Num{1.23456, "1.2346"}, Num{-0.00004, "0"},
                         Num{-2, "-2"}, Num{0.1, "0.1"}}) {
        EXPECT_EQ(extract::Cell{c.v}.text(), c.text) << c.v;
    }
    EXPECT_EQ(extract::Cell{std::uint64_t{7}}.text(), "7");
    EXPECT_EQ(extract::Cell{std::numeric_limits<double>::infinity()}.json(), Json());

    struct Field {
        const char* in;
        char sep;
        const char* out;
    };
    // Quotes are needed only for the separator in use, a double quote or a line break. A comma is
    // therefore plain text in a tab-separated file, and a tab is plain text in a comma-separated
    // one.
    for (const Field& c : {Field{"a,b", ',', "\"a,b\""}, Field{"a,b", '\t', "a,b"}, Field{"a\tb", ',', "a\tb"},
                           Field{"a\tb", '\t', "\"a\tb\""}, Field{"say \"hi\"", '\t', "\"say \"\"hi\"\"\""},
                           Field{"two\nlines", ',', "\"two\nlines\""}, Field{"=1+2", ',', "=1+2"}}) {
        EXPECT_EQ(extract::csv_field(c.in, c.sep), c.out) << c.in;
    }
    struct Path {
        const char* path;
        char sep;
    };
    // Only the last extension of the last path component decides, so "dir.txt/out" and
    // "out.txt.csv" take a comma. ".txt" is a name without an extension and takes a comma too.
    for (const Path& c : {Path{"out.TXT", '\t'}, Path{"dir.txt/out", ','}, Path{"out.txt.csv", ','}, Path{"out", ','},
                          Path{".txt", ','}, Path{"a/b/c.txt", '\t'}}) {
        EXPECT_EQ(extract::separator_for(c.path), c.sep) << c.path;
    }
}

TEST(Extract, FileIsWrittenWhole) {
    const fs::path dir = scratch("extract_file");
    Session s = mixed_session();
    const std::string csv = (dir / "o.csv").string();
    auto r = s.execute("dataextraction", Json{{"file", csv}, {"tags", "width"}});
    ASSERT_TRUE(r) << r.error().text();
    EXPECT_EQ((*r)["file"], csv);
    // The last line ends in CR LF as well, and the missing WIDTH of "Gone" is an empty field after
    // its comma.
    EXPECT_EQ(slurp(csv), "Count,Name,WIDTH\r\n2,DOOR,900\r\n1,DOOR,\"a,b\"\r\n1,Gone,\r\n");
    const std::string txt = (dir / "o.TXT").string();
    ASSERT_TRUE(s.execute("dataextraction", Json{{"file", txt}, {"tags", "width"}, {"blocks", "gone"}}));
    // The one reference taken has no WIDTH, so the pattern finds no tag and only Count and Name
    // remain. The extension "TXT" switches the separator to a tab.
    EXPECT_EQ(slurp(txt), "Count\tName\r\n1\tGone\r\n");

    // The folder "missing" is never created, so the write has to fail.
    const std::string bad = (dir / "missing" / "o.csv").string();
    auto failed = s.execute("dataextraction", Json{{"file", bad}});
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error().text().rfind(bad + ": ", 0), 0u) << failed.error().text();
    // The two entries are o.csv and o.TXT from the successful calls.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 2) << "no temporary file stays";

    // The file of the open drawing, by any spelling, is not written over.
    const std::string plan = (dir / "plan.dxf").string();
    std::ofstream(plan) << "the plan";
    (*s.state())->path = plan;
    // The second spelling has a "." component, so comparing the path strings alone would not find
    // that both name the same file.
    for (const std::string& target : {plan, (dir / "." / "plan.dxf").string()}) {
        auto over = s.execute("dataextraction", Json{{"file", target}});
        ASSERT_FALSE(over);
        EXPECT_EQ(over.error().text(), target + ": the file of an open drawing");
    }
    EXPECT_EQ(slurp(plan), "the plan");
}

TEST(Extract, TableEntityAndLimits) {
    const fs::path dir = scratch("extract_table");
    Session s = session();
    {
        auto& d = **s.doc_mut();
        auto b = std::make_shared<brivok_doc::tables::Block>("P");
        push(d, b->entities, ent::EntityKind::of<Type::AttDef>(attdef("T", "", {0, 0, 0})));
        d.blocks["P"] = b;
    }
    // 1999 references are one more than kMaxTableRows allows. The first one gets a value of 200
    // characters for the width check further down, and the others are empty.
    for (int i = 0; i < 1999; ++i) {
        ASSERT_TRUE(cmd::blocks::insert_with(s, "P", {double(i), 0}, 1, 1, 0, std::nullopt,
                                             Json{{"T", i == 0 ? std::string(200, 'w') : std::string()}}));
    }
    const std::string file = (dir / "o.csv").string();
    const auto before = *s.doc();
    // Without combining there is a row for each reference, and the seven columns are Name, Handle,
    // Layer, Position X, Position Y, Rotation and T. The refusal has to come before the file is
    // written and before the drawing changes.
    EXPECT_EQ(s.execute("dataextraction", Json{{"combine", false}, {"at", {0, 0}}, {"file", file}}).error().text(),
              "Too much data for a table (1999 rows, 7 columns).");
    EXPECT_FALSE(fs::exists(file));
    EXPECT_EQ(*s.doc(), before);

    // Combined, the empty values share one row; the table gets header and title rows.
    auto r = s.execute("dataextraction", Json{{"at", {1, 2}}, {"title", "Parts"}});
    ASSERT_TRUE(r) << r.error().text();
    const auto t = *entity(s, *Handle::parse_hex((*r)["table"].get<std::string>())).kind.get_if<Type::Table>();
    // The 1999 references have two distinct values of T, the long text and the empty one, so two
    // data rows remain.
    ASSERT_EQ(t.cells.size(), 4u) << "title, header and two data rows";
    EXPECT_EQ(t.cells[1][2].text, "T");
    const double h = t.textHeight;
    const double m = cmd::tables::style_of(s).margin;
    // The width counts min(200, 80) = 80 characters at 0.9 of the text height, one more text
    // height and a margin on both sides.
    EXPECT_NEAR(t.colWidths[2], 2 * m + 80 * h * 0.9 + h, 1e-12) << "the longest text, at most 80 characters";
    EXPECT_NEAR(t.colWidths[0], 2 * m + 5 * h * 0.9 + h, 1e-12) << "\"Count\"";

    // A table that can't be added writes no file; a file that can't be written
    // takes the table back.
    (**s.doc_mut()).next_handle = brivok_doc::HandleCounter(std::numeric_limits<std::uint64_t>::max());
    // Taking the last handle leaves the counter with none to give, so adding the table entity must
    // fail.
    ASSERT_TRUE((**s.doc_mut()).next_handle.take()) << "the last handle";
    // The snapshot is taken after the counter is used up, so the comparison below sees only what
    // the extraction itself changed.
    const auto spent = *s.doc();
    ASSERT_FALSE(s.execute("dataextraction", Json{{"at", {0, 0}}, {"file", file}}));
    EXPECT_FALSE(fs::exists(file));
    EXPECT_EQ(*s.doc(), spent);
    (**s.doc_mut()).next_handle = brivok_doc::HandleCounter(brivok_doc::HandleCounter::kFirst + 100000);
    // With handles to give again the table can be added, and the only thing left to fail is the
    // write into the missing folder.
    const auto fresh = *s.doc();
    ASSERT_FALSE(s.execute("dataextraction", Json{{"at", {0, 0}}, {"file", (dir / "missing" / "o.csv").string()}}));
    EXPECT_EQ(*s.doc(), fresh);

    EXPECT_EQ(s.execute("eattext", Json::parse(R"({"at":"x"})")).error().text(),
              "invalid parameters for `dataextraction`: `at` must be a point [x, y]");
}

TEST(Extract, ListedHandles) {
    Session s = door_session();
    const Handle a = place(s, {0, 0});
    place(s, {1, 0});
    const Handle line = add_line(s, {0, 0}, {1, 0});
    // The line is no block reference, and the handle FFFF adds no row either; both are passed over
    // without an error. The pattern "x" matches no tag, which keeps the rows down to Count and
    // Name.
    EXPECT_EQ(rows(s, fmt::format(R"({{"handles":["{0}","{0}","{1}","FFFF"],"tags":"x"}})", hex(a), hex(line)).c_str()),
              Json::parse(R"([[1,"DOOR"]])"))
        << "a handle given twice counts once";
    s.set_selection({a});
    EXPECT_EQ(rows(s, R"({"handles":null,"tags":"x"})"), Json::parse(R"([[1,"DOOR"]])")) << "null takes the selection";
    EXPECT_EQ(rows(s, R"({"tags":"x"})"), Json::parse(R"([[2,"DOOR"]])")) << "without the keys the selection is not used";
}

TEST(ExtractTyped, Dialogue) {
    const fs::path dir = scratch("extract_typed");
    Session s = door_session();
    place(s, {0, 0});
    (*s.state())->path = (dir / "site.dxf").string();
    // The two empty answers are Enter, taking the defaults of the first two questions.
    type(s, {"dataextraction", "", ""});
    EXPECT_EQ(s.prompt_text(), "Where should the data go? [Table/File/Both] <Table>");
    type(s, {"sideways"});
    EXPECT_EQ(s.output().back(), "Invalid option keyword.");
    type(s, {""});
    EXPECT_EQ(s.prompt_text(), "Specify insertion point of the table");
    type(s, {""});
    EXPECT_FALSE(s.running_command()) << "Enter at the point cancels";
    // The door reference is still alone in model space, so the cancelled command added no table.
    EXPECT_EQ(model(s).size(), 1u);

    // The command answers to its alias "dx", and the keywords "No" and "File" to their first
    // letters.
    type(s, {"dx", "d*", "n", "f"});
    EXPECT_EQ(s.prompt_text(), fmt::format("Enter file name <{}>", (dir / "site.csv").string()));
    type(s, {""});
    EXPECT_FALSE(s.running_command());
    const auto& out = s.output();
    EXPECT_EQ(out[out.size() - 2], "1 row extracted.");
    EXPECT_EQ(out.back(), fmt::format("Written to {}.", (dir / "site.csv").string()));
    // Answering "n" gives the columns of the plain form. Only the start of the file is compared,
    // because the row behind it holds a handle.
    EXPECT_EQ(slurp(dir / "site.csv").rfind("Name,Handle,Layer,Position X,Position Y,Rotation,WIDTH,DEPTH,MAKER\r\n", 0), 0u);

    // Even with no row to show, both targets are served: the file is written and a table entity is
    // added at the point.
    type(s, {"dataextraction", "nothing", "", "both", "3,4"});
    EXPECT_EQ(s.prompt_text(), fmt::format("Enter file name <{}>", (dir / "site.csv").string()));
    ASSERT_TRUE(s.cmdline((dir / "b.txt").string()));
    EXPECT_EQ(s.output()[s.output().size() - 2], "0 rows extracted.");
    EXPECT_TRUE(fs::exists(dir / "b.txt"));
    // The door reference and the table added by the last extraction.
    EXPECT_EQ(model(s).size(), 2u) << "the table";
}

// A typed file name is outside text: the echo of where the rows went must not pass its control
// bytes to the terminal.
TEST(ExtractTyped, WrittenPathIsQuoted) {
    const fs::path dir = scratch("extract_quoted");
    Session s = door_session();
    place(s, {0, 0});
    type(s, {"dataextraction", "", "", "file"});
    // The name holds an escape sequence and a backspace. The file must be created under exactly
    // these bytes, while the echo must not contain them.
    ASSERT_TRUE(s.cmdline((dir / "a\x1b[2J\bz.csv").string()));
    EXPECT_TRUE(fs::exists(dir / "a\x1b[2J\bz.csv"));
    const std::string& line = s.output().back();
    EXPECT_EQ(line.rfind("Written to ", 0), 0u) << line;
    // The cast makes bytes above 0x7F count as large values where char is signed, so UTF-8 text in
    // the path is not taken for control characters.
    EXPECT_EQ(std::count_if(line.begin(), line.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20; }), 0)
        << line;
}

TEST(ExtractTyped, DefaultFileNames) {
    struct Case {
        std::optional<std::string> path;
        const char* name;
        const char* want;
    };
    // The path wins over the drawing's name when both are there, and the name is used only without
    // a path. The cases also cover a dot in a folder name, device names in either letter case and
    // a name that starts with a dot.
    const Case cases[] = {
        {"/plans/site.dxf", "site", "/plans/site.csv"},
        {"/plans.v2/site", "site", "/plans.v2/site.csv"},
        {std::nullopt, "Drawing1", "Drawing1.csv"},
        {std::nullopt, "con", "_con.csv"},       // a device name on some systems
        {"/plans/LPT1.dxf", "x", "/plans/_LPT1.csv"},
        {"/plans/.hidden", "x", "/plans/.hidden.csv"},
    };
    for (const auto& c : cases) {
        Session s = session();
        (*s.state())->path = c.path;
        (*s.state())->name = c.name;
        // The dialogue stops at the file question, so the default is read from the prompt and
        // nothing is written.
        type(s, {"dataextraction", "", "", "file"});
        EXPECT_EQ(s.prompt_text(), fmt::format("Enter file name <{}>", c.want)) << c.name;
    }
}
