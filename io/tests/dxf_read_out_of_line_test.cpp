// A large file, ASCII or binary, is read with its ENTITIES section out of line: runs of its
// records tokenized and read side by side, the rest of the file as one list. Whatever the file, what
// comes out is what the usual read gives; the files that do not suit that way are read the
// usual way.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "doc/drawing.hpp"
#include "doc/entity/entity.hpp"
#include "doc/extents.hpp"
#include "dxf/tag_reader.hpp"
#include "dxf/tag_writer.hpp"
#include "dxf/version.hpp"
#include "io/dxf_ext/mline.hpp"
#include "io/dxf_read/read.hpp"
#include "io/dxf_write/tags.hpp"
#include "io/tests/dxf_read_support.hpp"
#include "io/tests/dxf_write_sample.hpp"
#include "io/tests/kit.hpp"

namespace {

namespace fs = std::filesystem;
namespace dr = brivok_io::dxf_read;
using brivok_io::test::read_file;

// The drawing as the writer gives it, and the read's warnings: what a reader must agree on.
struct WrittenOutcome {
    std::string error;
    std::vector<std::string> warnings;
    brivok_dxf::TagList written;
};

bool same_box(const brivok_geom::Bounds2& a, const brivok_geom::Bounds2& b) {
    return a.min.x == b.min.x && a.min.y == b.min.y && a.max.x == b.max.x && a.max.y == b.max.y;
}

// The model space a read handed over is what measuring and counting the drawing it gave finds;
// none where it gave no drawing.
void expect_measured(const std::expected<brivok_doc::Drawing, dr::ReadError>& d, const std::optional<brivok_doc::extents::StoreMeasure>& measure,
                     const std::string& what) {
    if (!d) {
        EXPECT_FALSE(measure) << what;
        return;
    }
    ASSERT_TRUE(measure) << what;
    std::optional<brivok_geom::Bounds2> but_dimensions;
    const brivok_geom::Bounds2 box = brivok_doc::extents::store_extents(*d, d->model, {}, &but_dimensions);
    std::vector<std::uint64_t> counts(brivok_doc::entity::EntityKind::kCount, 0);
    for (const auto& e : d->model) ++counts[static_cast<std::size_t>(e->kind.type())];
    EXPECT_TRUE(same_box(measure->box, box)) << what;
    EXPECT_EQ(measure->counts, counts) << what;
    ASSERT_EQ(measure->but_dimensions.has_value(), but_dimensions.has_value()) << what;
    if (but_dimensions) {
        EXPECT_TRUE(same_box(*measure->but_dimensions, *but_dimensions)) << what;
    }
}

// The outcome of a read that also measured, checked for its measure.
struct Measured {
    std::optional<brivok_doc::extents::StoreMeasure> measure;
    const std::string& what;
    WrittenOutcome of(const std::expected<brivok_doc::Drawing, dr::ReadError>& d, dr::Warnings& w);
};

WrittenOutcome outcome(const std::expected<brivok_doc::Drawing, dr::ReadError>& d, dr::Warnings& w) {
    WrittenOutcome o;
    if (!d) {
        o.error = d.error().message();
        return o;
    }
    o.warnings = w.take();
    auto tags = brivok_io::dxf_write::tags(*d, brivok_dxf::Version::AC1032);
    if (tags) o.written = std::move(*tags);
    return o;
}

WrittenOutcome Measured::of(const std::expected<brivok_doc::Drawing, dr::ReadError>& d, dr::Warnings& w) {
    expect_measured(d, measure, what);
    return outcome(d, w);
}

void expect_same(const WrittenOutcome& other, const WrittenOutcome& usual, const std::string& what) {
    EXPECT_EQ(other.error, usual.error) << what;
    EXPECT_EQ(other.warnings, usual.warnings) << what;
    EXPECT_TRUE(other.written == usual.written) << what;
}

// Reads the text both ways (out of line with runs of every size given) and expects the same, and
// so its groups (as the DWG bridge hands them over), also from a list the read may give up as it
// goes; gives whether the out-of-line read of the text took the file, and adds to `groups_taken`
// whether that of the groups did and to `read_again` the reads of a list given up that ask for a
// list made anew. Each read of the text also measures the model space it gives.
bool same_both_ways(const std::string& text, const std::string& what, std::size_t* groups_taken = nullptr,
                    std::size_t* read_again = nullptr) {
    dr::Warnings w;
    const WrittenOutcome usual = outcome(dr::read(text, w), w);
    {
        dr::Warnings wm;
        Measured m{std::nullopt, what};
        expect_same(m.of(dr::read(text, wm, m.measure), wm), usual, what + " measured");
    }
    bool taken_once = false;
    for (std::size_t run : {64u, 700u, 1u << 20}) {
        dr::Warnings w2;
        bool taken = false;
        const std::string run_what = what + " " + std::to_string(run);
        Measured m{std::nullopt, run_what};
        expect_same(m.of(dr::read_out_of_line(text, w2, run, &taken, &m.measure), w2), usual, run_what);
        taken_once = taken_once || taken;
    }
    const auto tags = brivok_dxf::parse(text);
    if (!tags) return taken_once;
    dr::Warnings wt;
    const WrittenOutcome usual_tags = outcome(dr::read_tags(*tags, wt), wt);
    expect_same(usual_tags, usual, what + " groups");
    bool tags_taken = false;
    for (std::size_t run : {1u, 9u, 200u, 1u << 16}) {
        dr::Warnings w2;
        bool taken = false;
        expect_same(outcome(dr::read_tags_out_of_line(*tags, w2, run, &taken), w2), usual_tags, what + " groups " + std::to_string(run));
        tags_taken = tags_taken || taken;
        // Given up as it is read (runs many to a thread, and the whole body in one): the same
        // drawing, or none where the list took the usual way (its caller then reads a list made
        // anew, as above).
        if (run != 9u && run != 1u << 16) continue;
        brivok_dxf::TagList given = *tags;
        dr::Warnings w3;
        bool given_taken = false;
        const std::string given_what = what + " given up " + std::to_string(run);
        Measured m{std::nullopt, given_what};
        const auto d = dr::read_tags_letting_go(given, w3, run, &given_taken, &m.measure);
        if (d) {
            expect_same(m.of(*d, w3), usual_tags, given_what);
            EXPECT_EQ(given_taken, taken) << given_what;
        } else {
            EXPECT_FALSE(taken) << given_what;
            EXPECT_FALSE(m.measure) << given_what;
            if (read_again != nullptr) ++*read_again;
        }
    }
    if (groups_taken != nullptr && tags_taken) ++*groups_taken;
    return taken_once;
}

// The same for a binary file: read out of line with runs of every size given against the usual
// read; gives whether the out-of-line read took the file.
bool same_binary_both_ways(const std::string& bytes, const std::string& what) {
    dr::Warnings w;
    const WrittenOutcome usual = outcome(dr::read(bytes, w), w);
    bool taken_once = false;
    for (std::size_t run : {1u, 64u, 700u, 1u << 20}) {
        dr::Warnings w2;
        bool taken = false;
        const std::string run_what = what + " binary " + std::to_string(run);
        Measured m{std::nullopt, run_what};
        expect_same(m.of(dr::read_out_of_line(bytes, w2, run, &taken, &m.measure), w2), usual, run_what);
        taken_once = taken_once || taken;
    }
    return taken_once;
}

std::string binary_of(const std::string& text) {
    const auto tags = brivok_dxf::parse(text);
    EXPECT_TRUE(tags);
    return tags ? brivok_dxf::write_binary(*tags, true) : std::string();
}

TEST(DxfReadOutOfLine, GivesWhatTheUsualReadGives) {
    // Every record the writer writes: polylines with their vertices, references with their
    // attributes, paper-space entities, dimensions, tables, images.
    const auto sample = brivok_io::dxf_write::tags(brivok_io::test::sample_drawing(), brivok_dxf::Version::AC1032);
    ASSERT_TRUE(sample);
    std::size_t sample_groups = 0;
    EXPECT_TRUE(same_both_ways(brivok_dxf::write_ascii_as(*sample, true), "sample", &sample_groups));
    EXPECT_EQ(sample_groups, 1u);
    EXPECT_TRUE(same_binary_both_ways(brivok_dxf::write_binary(*sample, true), "sample"));

    // The real files, with their foreign objects, extended data, reactors and dictionaries.
    const fs::path root = fs::path(BRIVOK_TESTDATA) / "real";
    std::error_code ec;
    if (!fs::is_directory(root, ec)) GTEST_SKIP() << "no real test files";
    std::size_t files = 0, taken = 0, groups_taken = 0, binary_taken = 0;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        if (!entry.is_regular_file() || entry.path().extension() != ".dxf") continue;
        const std::string text = read_file(entry.path());
        if (text.starts_with("AutoCAD Binary DXF")) continue;
        ++files;
        taken += same_both_ways(text, entry.path().string(), &groups_taken) ? 1 : 0;
        // And as a binary file, where its groups give one.
        if (const auto tags = brivok_dxf::parse(text))
            binary_taken += same_binary_both_ways(brivok_dxf::write_binary(*tags, true), entry.path().string()) ? 1 : 0;
    }
    EXPECT_GT(binary_taken, files / 2);
    EXPECT_GT(files, 0u);
    EXPECT_GT(taken, files / 2);
    EXPECT_GT(groups_taken, files / 2);
}

// Files that do not suit are read the usual way, with the usual repairs and messages: records
// that share a handle, a TABLES section after the entities, an EOF or a second section inside
// ENTITIES, a file that ends inside the section, a damaged value.
TEST(DxfReadOutOfLine, UnsuitedFilesAreReadTheUsualWay) {
    const auto sample = brivok_io::dxf_write::tags(brivok_io::test::sample_drawing(), brivok_dxf::Version::AC1032);
    ASSERT_TRUE(sample);
    const std::string text = brivok_dxf::write_ascii_as(*sample, true);
    const std::size_t entities = text.find("ENTITIES\r\n");
    const std::size_t endsec = text.find("\r\n  0\r\nENDSEC\r\n", entities);
    ASSERT_NE(entities, std::string::npos);
    ASSERT_NE(endsec, std::string::npos);
    const std::size_t mid = text.find("\r\n  0\r\nLINE\r\n", entities) + 2;
    ASSERT_LT(mid, endsec);

    // A handle twice: the second holder gets a fresh one, with a warning.
    const std::size_t first_handle = text.find("\r\n  5\r\n", mid);
    const std::size_t value_end = text.find("\r\n", first_handle + 7);
    const std::string handle = text.substr(first_handle + 7, value_end - first_handle - 7);
    const std::string twice = text.substr(0, endsec) + "\r\n  0\r\nPOINT\r\n  5\r\n" + handle + "\r\n  8\r\n0\r\n 10\r\n1.0\r\n 20\r\n2.0" +
                              text.substr(endsec);
    EXPECT_FALSE(same_both_ways(twice, "twice"));
    EXPECT_FALSE(same_binary_both_ways(binary_of(twice), "twice"));
    // A table record's handle again in the body: the heads before the body count too.
    const std::size_t table_handle = text.find("\r\n  5\r\n", text.find("TABLES\r\n"));
    ASSERT_LT(table_handle, entities);
    const std::string of_table = text.substr(table_handle + 7, text.find("\r\n", table_handle + 7) - table_handle - 7);
    const std::string table_twice =
        text.substr(0, endsec) + "\r\n  0\r\nPOINT\r\n  5\r\n" + of_table + "\r\n  8\r\n0\r\n 10\r\n1.0\r\n 20\r\n2.0" + text.substr(endsec);
    EXPECT_FALSE(same_both_ways(table_twice, "a table record's handle"));
    // The null handle: a fresh one, with a warning.
    const std::string null_handle =
        text.substr(0, endsec) + "\r\n  0\r\nPOINT\r\n  5\r\n0\r\n  8\r\n0\r\n 10\r\n1.0\r\n 20\r\n2.0" + text.substr(endsec);
    EXPECT_FALSE(same_both_ways(null_handle, "null handle"));
    EXPECT_FALSE(same_binary_both_ways(binary_of(null_handle), "null handle"));
    // And on a record before the body.
    const std::string null_before = text.substr(0, table_handle + 7) + "0" + text.substr(table_handle + 7 + of_table.size());
    EXPECT_FALSE(same_both_ways(null_before, "null handle before the body"));
    // No handle on a record that keeps extended data: it is given one, so the data stays.
    const std::string headless = text.substr(0, endsec) +
                                 "\r\n  0\r\nPOINT\r\n  8\r\n0\r\n 10\r\n1.0\r\n 20\r\n2.0\r\n1001\r\nACAD\r\n1000\r\nkept" +
                                 text.substr(endsec);
    EXPECT_FALSE(same_both_ways(headless, "no handle, extended data"));

    const std::size_t eof = text.rfind("  0\r\nEOF");
    const std::string tables_after = text.substr(0, eof) + "  0\r\nSECTION\r\n  2\r\nTABLES\r\n  0\r\nENDSEC\r\n" + text.substr(eof);
    EXPECT_FALSE(same_both_ways(tables_after, "tables after"));
    const std::string eof_inside = text.substr(0, mid) + "  0\r\nEOF\r\n" + text.substr(mid);
    EXPECT_FALSE(same_both_ways(eof_inside, "eof inside"));
    const std::string section_inside = text.substr(0, mid) + "  0\r\nSECTION\r\n  2\r\nBLOCKS\r\n" + text.substr(mid);
    EXPECT_FALSE(same_both_ways(section_inside, "section inside"));
    // The same far into the body, past where a list's sections are first looked for.
    for (const std::string frame : {"  0\r\nEOF\r\n", "  0\r\nSECTION\r\n  2\r\nBLOCKS\r\n", "  0\r\nendsec\r\n"}) {
        const std::string late = text.substr(0, endsec + 2) + frame + text.substr(endsec + 2);
        EXPECT_FALSE(same_both_ways(late, "late " + frame)) << frame;
    }
    EXPECT_FALSE(same_both_ways(text.substr(0, mid), "cut short"));
    const std::string bad_code = text.substr(0, mid) + "  X\r\n" + text.substr(mid);
    EXPECT_FALSE(same_both_ways(bad_code, "bad code"));
    for (const auto& [what, damaged] : {std::pair{"tables after", tables_after}, {"eof inside", eof_inside}, {"section inside", section_inside}})
        EXPECT_FALSE(same_binary_both_ways(binary_of(damaged), what)) << what;

    // A damaged binary file: cut short in the body, a group whose code gives its value another
    // length (the rest is read out of step), a string running past the end, a string that does
    // not decode. Whatever the usual read makes of it, the other read gives too; a file that ends
    // inside a group is never taken.
    const std::string bytes = brivok_dxf::write_binary(*sample, true);
    const std::size_t line = bytes.find(std::string("\0\0LINE\0", 7), bytes.find(std::string("ENTITIES\0", 9)));
    ASSERT_NE(line, std::string::npos);
    std::string other_code = bytes;
    other_code[line + 7] = '\x0A';  // the handle group after LINE read as a real
    const struct {
        const char* what;
        std::string bytes;
        bool ends_inside;
    } damaged[] = {
        {"cut short", bytes.substr(0, line + 3), true},
        {"cut short in a value", bytes.substr(0, line + 12), true},
        {"a string to the end", bytes.substr(0, line) + std::string("\x01\0abc", 6), true},
        {"another code", other_code, false},
        {"a string that does not decode", bytes.substr(0, line) + std::string("\x01\0caf\xe9\0", 8) + bytes.substr(line), false},
    };
    for (const auto& c : damaged) {
        const bool taken = same_binary_both_ways(c.bytes, c.what);
        if (c.ends_inside) {
            EXPECT_FALSE(taken) << c.what;
        }
    }
}

// The body ends at the first ENDSEC after it whatever follows: another section before the
// objects, no objects at all, or objects that come first.
TEST(DxfReadOutOfLine, TheBodyEndsWhereItsSectionDoes) {
    const auto sample = brivok_io::dxf_write::tags(brivok_io::test::sample_drawing(), brivok_dxf::Version::AC1032);
    ASSERT_TRUE(sample);
    const std::string text = brivok_dxf::write_ascii_as(*sample, true);
    const std::string header = "  0\r\nSECTION\r\n  2\r\n";
    const std::size_t objects = text.find(header + "OBJECTS\r\n");
    const std::size_t entities = text.find(header + "ENTITIES\r\n");
    const std::size_t eof = text.rfind("  0\r\nEOF");
    ASSERT_NE(objects, std::string::npos);
    ASSERT_LT(entities, objects);
    const std::string empty = header + "ACDSDATA\r\n  0\r\nENDSEC\r\n";
    const std::string objects_section = text.substr(objects, eof - objects);
    const struct {
        const char* what;
        std::string text;
    } cases[] = {
        {"a section before the objects", text.substr(0, objects) + empty + text.substr(objects)},
        {"no objects", text.substr(0, objects) + text.substr(eof)},
        {"objects first", text.substr(0, entities) + objects_section + text.substr(entities, objects - entities) + text.substr(eof)},
    };
    for (const auto& c : cases) {
        EXPECT_TRUE(same_both_ways(c.text, c.what)) << c.what;
        EXPECT_TRUE(same_binary_both_ways(binary_of(c.text), c.what)) << c.what;
    }
}

// A handle that two records of a long BLOCKS or ENTITIES section share, one near its start and
// one at its end (the section is looked through in parts side by side), is found all the same,
// and so is the null handle at the end of a long ENTITIES section.
TEST(DxfReadOutOfLine, AHandleSharedAcrossALongSectionIsFound) {
    const auto sample = brivok_io::dxf_write::tags(brivok_io::test::sample_drawing(), brivok_dxf::Version::AC1032);
    ASSERT_TRUE(sample);
    const std::string text = brivok_dxf::write_ascii_as(*sample, true);
    const std::size_t endblk = text.find("  0\r\nENDBLK\r\n");
    ASSERT_NE(endblk, std::string::npos);
    enum class Last { Distinct, Repeat, Null };
    auto points = [](Last last) {
        std::string s;
        for (int i = 0; i < 60000; ++i) {
            const bool at_end = i == 59999;
            const std::string h = at_end && last == Last::Null ? "0" : "F" + std::to_string(100000 + (at_end && last == Last::Repeat ? 0 : i));
            s += "  0\r\nPOINT\r\n  5\r\n" + h + "\r\n  8\r\n0\r\n 10\r\n1.0\r\n 20\r\n2.0\r\n";
        }
        return s;
    };
    EXPECT_TRUE(same_both_ways(text.substr(0, endblk) + points(Last::Distinct) + text.substr(endblk), "distinct"));
    EXPECT_FALSE(same_both_ways(text.substr(0, endblk) + points(Last::Repeat) + text.substr(endblk), "shared"));
    const std::size_t entities = text.find("ENTITIES\r\n");
    const std::size_t endsec = text.find("  0\r\nENDSEC\r\n", entities);
    ASSERT_NE(endsec, std::string::npos);
    // Found only once the body's runs are read: a list given up by then is asked for again.
    std::size_t again = 0;
    EXPECT_TRUE(same_both_ways(text.substr(0, endsec) + points(Last::Distinct) + text.substr(endsec), "entities distinct", nullptr, &again));
    EXPECT_EQ(again, 0u);
    EXPECT_FALSE(same_both_ways(text.substr(0, endsec) + points(Last::Repeat) + text.substr(endsec), "entities shared", nullptr, &again));
    EXPECT_EQ(again, 2u);
    EXPECT_FALSE(same_both_ways(text.substr(0, endsec) + points(Last::Null) + text.substr(endsec), "entities null", nullptr, &again));
    EXPECT_EQ(again, 4u);
    EXPECT_TRUE(same_binary_both_ways(binary_of(text.substr(0, endblk) + points(Last::Distinct) + text.substr(endblk)), "distinct"));
    EXPECT_FALSE(same_binary_both_ways(binary_of(text.substr(0, endblk) + points(Last::Repeat) + text.substr(endblk)), "shared"));
}

// The body is read before any block takes a handle: a block's entity without one takes a fresh
// handle above every handle of the body (a record's head or any other of its handle groups), as
// the usual read gives, on either path. A TABLES
// section between the blocks and the entities (the body's reading takes the names the tables
// give) sends the file the usual way.
TEST(DxfReadOutOfLine, TheBodysHandlesAreKnownBeforeTheBlocksTakeAny) {
    const auto sample = brivok_io::dxf_write::tags(brivok_io::test::sample_drawing(), brivok_dxf::Version::AC1032);
    ASSERT_TRUE(sample);
    const std::string text = brivok_dxf::write_ascii_as(*sample, true);
    const std::size_t endblk = text.find("  0\r\nENDBLK\r\n");
    const std::size_t entities = text.find("  0\r\nSECTION\r\n  2\r\nENTITIES\r\n");
    ASSERT_NE(endblk, std::string::npos);
    ASSERT_NE(entities, std::string::npos);
    const std::size_t endsec = text.find("  0\r\nENDSEC\r\n", entities);
    const std::string unnamed = "  0\r\nPOINT\r\n  8\r\n0\r\n 10\r\n1.0\r\n 20\r\n2.0\r\n";
    const std::string point = "  8\r\n0\r\n 10\r\n3.0\r\n 20\r\n4.0\r\n";
    const std::string highs[] = {
        "  0\r\nPOINT\r\n  5\r\nFFFFF0\r\n" + point,
        // The highest handle in a group after the head's, or inside a group before it.
        "  0\r\nPOINT\r\n  5\r\nA0000\r\n" + point + "  5\r\nFFFFF0\r\n",
        "  0\r\nPOINT\r\n102\r\n{ACAD_REACTORS\r\n  5\r\nFFFFF0\r\n102\r\n}\r\n  5\r\nA0001\r\n" + point,
    };
    std::string fresh;
    for (const std::string& high : highs) {
        fresh = text.substr(0, endblk) + unnamed + text.substr(endblk, endsec - endblk) + high + text.substr(endsec);
        EXPECT_TRUE(same_both_ways(fresh, "a block entity without a handle: " + high));
        EXPECT_TRUE(same_binary_both_ways(binary_of(fresh), "a block entity without a handle: " + high));
    }
    // And a body entity without one where the highest handle lies before the body, in a group
    // that is not its record's head.
    for (const std::string& high : {highs[1], highs[2]}) {
        const std::string before = text.substr(0, endblk) + high + text.substr(endblk, endsec - endblk) + unnamed + text.substr(endsec);
        EXPECT_TRUE(same_both_ways(before, "a body entity without a handle: " + high));
    }
    const std::size_t at = fresh.find("  0\r\nSECTION\r\n  2\r\nENTITIES\r\n");
    const std::string tables_between = fresh.substr(0, at) + "  0\r\nSECTION\r\n  2\r\nTABLES\r\n  0\r\nENDSEC\r\n" + fresh.substr(at);
    EXPECT_FALSE(same_both_ways(tables_between, "tables between"));
    EXPECT_FALSE(same_binary_both_ways(binary_of(tables_between), "tables between"));
}

// A list given up as it is read holds none of its body's strings afterwards; the rest of it is
// as it was.
TEST(DxfReadOutOfLine, AListGivenUpLetsItsBodyGo) {
    const auto sample = brivok_io::dxf_write::tags(brivok_io::test::sample_drawing(), brivok_dxf::Version::AC1032);
    ASSERT_TRUE(sample);
    const std::string text = brivok_dxf::write_ascii_as(*sample, true);
    const std::size_t endsec = text.find("  0\r\nENDSEC\r\n", text.find("ENTITIES\r\n"));
    ASSERT_NE(endsec, std::string::npos);
    const std::string layer = "a layer of a name too long to hold inline";
    std::string points;
    for (int i = 0; i < 20000; ++i)
        points += "  0\r\nPOINT\r\n  5\r\nF" + std::to_string(100000 + i) + "\r\n  8\r\n" + layer + "\r\n 10\r\n1.0\r\n 20\r\n2.0\r\n";
    const auto tags = brivok_dxf::parse(text.substr(0, endsec) + points + text.substr(endsec));
    ASSERT_TRUE(tags);
    dr::Warnings w;
    const WrittenOutcome usual = outcome(dr::read_tags(*tags, w), w);
    brivok_dxf::TagList given = *tags;
    dr::Warnings wg;
    bool taken = false;
    const auto d = dr::read_tags_letting_go(given, wg, 300, &taken);
    ASSERT_TRUE(d);
    EXPECT_TRUE(taken);
    expect_same(outcome(*d, wg), usual, "given up");
    ASSERT_EQ(given.size(), tags->size());
    const auto sections = brivok_dxf::sections(*tags);
    for (const auto& s : sections) {
        const std::size_t at = static_cast<std::size_t>(s.tags.data() - tags->data());
        for (std::size_t i = at; i < at + s.tags.size(); ++i) {
            if (s.name == "ENTITIES") {
                ASSERT_NE(given[i].text(), layer) << i;
            } else {
                ASSERT_TRUE(given[i] == (*tags)[i]) << s.name << " " << i;
            }
        }
    }
}

// The image and multiline steps see the records of a body read in runs: an image, or a
// multiline, at the far end of a body whose kept records are many (each line here keeps its
// extended data) is completed from its objects, as the usual read completes it.
TEST(DxfReadOutOfLine, ImagesAndMultilinesOfALongBodyAreCompleted) {
    using dxf_test::Groups;
    using Type = brivok_doc::entity::EntityKind::Type;
    namespace ml = brivok_doc::entity::mline;
    Groups lines;
    for (int i = 0; i < 8000; ++i)
        lines.insert(lines.end(), {{0, "LINE"}, {5, brivok_doc::Handle::from_file(0x1000 + i)->hex()}, {8, "0"}, {10, "0"}, {20, "0"},
                                   {11, "1"}, {21, std::to_string(i)}, {1001, "APP"}, {1000, "kept"}});
    const Groups image{{0, "IMAGE"}, {5, "A1"}, {100, "AcDbEntity"}, {8, "0"}, {100, "AcDbRasterImage"}, {340, "A3"}};
    Groups mline{{0, "MLINE"}, {5, "A1"}, {100, "AcDbEntity"}, {8, "0"}, {100, "AcDbMline"}};
    ml::MLine m = ml::MLine::make({}, std::vector<brivok_geom::Vec2>{{0, 0}, {10, 0}}, false, ml::MLineJust::Zero, 1.0);
    m.style = "Pipe";
    for (const brivok_dxf::Tag& t : brivok_io::dxf_mline::entity_tags(m, "A4")) mline.emplace_back(t.code, t.str());
    const Groups objs{{0, "DICTIONARY"}, {5, "C"}, {3, "Plan"}, {350, "A3"}, {0, "IMAGEDEF"}, {5, "A3"},
                      {100, "AcDbRasterImageDef"}, {1, "plan.png"}, {11, "0.25"}, {21, "0.5"}, {0, "MLINESTYLE"}, {5, "A4"},
                      {100, "AcDbMlineStyle"}, {2, "Pipe"}, {70, "1"}, {62, "3"}, {49, "0.5"}, {49, "-0.5"}};
    for (const auto& [what, tail] : {std::pair{"image", image}, {"multiline", mline}}) {
        const std::string text = dxf_test::file({dxf_test::section("ENTITIES", dxf_test::concat({lines, tail})), dxf_test::section("OBJECTS", objs)});
        EXPECT_TRUE(same_both_ways(text, what)) << what;
        dr::Warnings w;
        bool taken = false;
        const auto d = dr::read_out_of_line(text, w, 4096, &taken);
        ASSERT_TRUE(d) << what;
        ASSERT_TRUE(taken) << what;
        const auto& kind = d->model.get(*brivok_doc::Handle::from_file(0xA1))->kind;
        if (const auto* im = kind.get_if<Type::Image>()) EXPECT_EQ(im->path, "plan.png");
        else if (const auto* ln = kind.get_if<Type::MLine>()) EXPECT_EQ(ln->def.fill, brivok_color::Color::index(3));
        else ADD_FAILURE() << what;
    }
}

}  // namespace
