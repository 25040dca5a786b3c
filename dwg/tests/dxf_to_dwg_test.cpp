// DXF text read into the codec's document and written as DWG of each release: our own reader
// reads the file back with the same entities, table entries and blocks.
#include <algorithm>
#include <cctype>
#include <expected>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include <gtest/gtest.h>

#include "base/ascii.hpp"
#include "dwg/bridge.hpp"
#include "dwg/codec.hpp"
#include "dwg/internal/dxf_in.hpp"
#include "dwg/internal/objects.hpp"
#include "dwg/internal/reader.hpp"
#include "dwg/internal/schema.hpp"
#include "dwg/internal/writer.hpp"
#include "dwg/tests/kit.hpp"
#include "dwg/tests/real_files.hpp"
#include "dxf/group_code.hpp"
#include "dxf/tag_reader.hpp"

namespace fs = std::filesystem;
namespace bd = brivok_dwg;
namespace bi = brivok_dwg::internal;

namespace {

using brivok_dwg::test::real_dir;
using brivok_dwg::test::read_file;
using brivok_dwg::test::first_of;

// `doc` as a DWG of release `r`, read back: the writer's error or the reader's otherwise.
std::expected<bd::Document, std::string> through_dwg(bd::Document& doc, bd::Release r, bi::ReadReport* report = nullptr) {
    doc.release = r;
    auto written = bi::write_document(doc);
    if (!written) return std::unexpected(written.error());
    return bi::read_dwg(*written, {}, report);
}

std::vector<fs::path> dxf_files() {
    std::vector<fs::path> out;
    if (!fs::is_directory(real_dir())) return out;
    for (const auto& e : fs::recursive_directory_iterator(real_dir()))
        if (e.path().extension() == ".dxf") out.push_back(e.path());
    std::sort(out.begin(), out.end());
    return out;
}

const bd::Value* field(const bd::Record& r, std::string_view name) {
    if (!r.schema) return nullptr;
    int at = r.schema->slot(name);
    return at < 0 ? nullptr : &r.fields[static_cast<std::size_t>(at)];
}

// Names with characters outside the file's code page come back as \U+XXXX escapes, as
// releases before R2007 store them.
std::string unescaped(std::string_view s) {
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s.substr(i, 3) == "\\U+" && i + 7 <= s.size()) {
            std::uint32_t c = static_cast<std::uint32_t>(std::stoul(std::string(s.substr(i + 3, 4)), nullptr, 16));
            if (c < 0x80) {
                out += static_cast<char>(c);
            } else if (c < 0x800) {
                out += static_cast<char>(0xC0 | (c >> 6));
                out += static_cast<char>(0x80 | (c & 0x3F));
            } else {
                out += static_cast<char>(0xE0 | (c >> 12));
                out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
                out += static_cast<char>(0x80 | (c & 0x3F));
            }
            i += 6;
            continue;
        }
        out += s[i];
    }
    return out;
}

// What must survive a DWG round trip: entity counts per type and owner block, and the names of
// the table entries per table.
std::map<std::string, std::size_t> summary(const bd::Document& doc) {
    std::map<std::uint64_t, std::string> names;
    for (const auto& o : doc.objects)
        if (o->name == "BLOCK_RECORD")
            if (const bd::Value* v = field(*o, "name")) names[o->common.handle] = unescaped(v->text());
    std::map<std::string, std::size_t> out;
    for (const auto& e : doc.entities) {
        // Entities of the two spaces may leave their owner to the entity mode.
        auto it = names.find(e->common.owner);
        std::string owner = e->common.entmode == 2   ? "*MODEL_SPACE"
                            : e->common.entmode == 1 ? "*PAPER_SPACE"
                            : it == names.end()      ? std::string("(child)")
                                                     : it->second;
        out["entity " + e->name + " in " + brivok_base::ascii::upper(owner)]++;
    }
    static const char* tables[] = {"LAYER", "LTYPE", "STYLE", "DIMSTYLE", "BLOCK_RECORD", "UCS", "VIEW", "VPORT", "APPID"};
    for (const auto& o : doc.objects)
        for (const char* t : tables)
            if (o->name == t)
                if (const bd::Value* v = field(*o, "name")) out[std::string(t) + " " + unescaped(v->text())]++;
    // Named objects: dictionary entries and XRECORDs with data (whose texts change form with
    // the release).
    for (const auto& o : doc.objects) {
        if (o->name == "DICTIONARY" || o->name == "ACDBDICTIONARYWDFLT")
            if (const bd::Value* v = field(*o, "items"))
                for (auto item : v->items()) out["dictionary entry " + unescaped(item[0].text())]++;
        if (o->name == "XRECORD")
            if (const bd::Value* v = field(*o, "data")) out[v->bytes().empty() ? "empty xrecord" : "xrecord"]++;
    }
    return out;
}

// DXF text written as a DWG of release `r` and read back: the summary of what the file holds,
// or the writer's or reader's error; `dwg` gets the file.
std::expected<std::map<std::string, std::size_t>, std::string> through_dwg_summary(const bd::Bytes& dxf, bd::Release r,
                                                                                    bd::Bytes* dwg = nullptr) {
    auto written = bd::native::dxf_to_dwg_as(dxf, bd::release_code(r));
    if (!written) return std::unexpected(written.error());
    auto doc = bi::read_dwg(*written);
    if (!doc) return std::unexpected(doc.error());
    if (dwg) *dwg = std::move(*written);
    return summary(*doc);
}

std::string difference(const std::map<std::string, std::size_t>& a, const std::map<std::string, std::size_t>& b) {
    std::string out;
    for (const auto& [k, n] : a)
        if (!b.contains(k) || b.at(k) != n)
            out += k + ": " + std::to_string(n) + " then " + std::to_string(b.contains(k) ? b.at(k) : 0) + "\n";
    for (const auto& [k, n] : b)
        if (!a.contains(k)) out += k + ": 0 then " + std::to_string(n) + "\n";
    return out;
}

}  // namespace

TEST(DxfToDwg, CorpusDxfFilesReadBackWithTheSameContent) {
    int compared = 0;
    for (const auto& f : dxf_files()) {
        bd::Bytes dxf = read_file(f);
        auto read = bi::read_dxf(dxf);
        ASSERT_TRUE(read) << f << ": " << read.error();
        auto expected = summary(read->doc);
        for (bd::Release r : bd::all_releases) {
            SCOPED_TRACE(f.string() + " as " + std::string(bd::release_code(r)));
            auto back = through_dwg(read->doc, r);
            ASSERT_TRUE(back) << back.error();
            EXPECT_EQ(back->release, r);
            // From R2010 a table style holds its cell style map itself: the map's entry goes.
            auto want = expected;
            if (r >= bd::Release::AC1024) want.erase("dictionary entry ACAD_ROUNDTRIP_2008_TABLESTYLE_CELLSTYLEMAP");
            EXPECT_EQ(difference(want, summary(*back)), "");
            ++compared;
        }
    }
    if (compared == 0) GTEST_SKIP() << "no corpus under " << real_dir();
}

// A DXF text with nothing but its release gets every table, control object, dictionary and
// layout a drawing needs, and converts through the bridge both ways in every writable release.
TEST(DxfToDwg, ABareDxfBecomesACompleteDwg) {
    const std::string dxf =
        "  0\r\nSECTION\r\n  2\r\nHEADER\r\n  9\r\n$ACADVER\r\n  1\r\nAC1015\r\n  0\r\nENDSEC\r\n"
        "  0\r\nSECTION\r\n  2\r\nENTITIES\r\n  0\r\nLINE\r\n  8\r\nWalls\r\n 10\r\n1\r\n 20\r\n2\r\n 11\r\n3\r\n"
        " 21\r\n4\r\n  0\r\nENDSEC\r\n  0\r\nEOF\r\n";
    const bd::Bytes bytes(dxf.begin(), dxf.end());
    for (bd::Release r : bd::all_releases) {
        SCOPED_TRACE(std::string(bd::release_code(r)));
        bd::Bytes dwg;
        auto summed = through_dwg_summary(bytes, r, &dwg);
        ASSERT_TRUE(summed) << summed.error();
        auto& s = *summed;
        EXPECT_EQ(s["entity LINE in *MODEL_SPACE"], 1u);
        EXPECT_EQ(s["LAYER Walls"], 1u);
        EXPECT_EQ(s["LAYER 0"], 1u);
        EXPECT_EQ(s["BLOCK_RECORD *Model_Space"], 1u);
        EXPECT_EQ(s["dictionary entry ACAD_LAYOUT"], 1u);
        auto text = bd::native::dwg_to_dxf(dwg);
        ASSERT_TRUE(text) << text.error();
        EXPECT_NE(std::string(text->begin(), text->end()).find("Walls"), std::string::npos);
    }
}

namespace {

// Values compare exactly; lists item by item. Values a condition left unwritten are absent on
// one side and compare equal to anything.
bool same(const bd::Value& a, const bd::Value& b) {
    if (std::holds_alternative<std::monostate>(a.v) || std::holds_alternative<std::monostate>(b.v)) return true;
    if (a.v.index() != b.v.index()) return false;
    if (auto x = std::get_if<bd::Items>(&a.v)) {
        const bd::Items& y = std::get<bd::Items>(b.v);
        if (x->count != y.count || x->width != y.width) return false;
        for (std::size_t i = 0; i < x->values.size(); ++i)
            if (!same(x->values[i], y.values[i])) return false;
        return true;
    }
    if (auto x = std::get_if<bd::HandleRef>(&a.v)) return x->value == std::get<bd::HandleRef>(b.v).value;
    return std::visit(
        [&b](const auto& x) {
            using T = std::decay_t<decltype(x)>;
            if constexpr (std::is_same_v<T, bd::Items>) return false;
            else return x == std::get<T>(b.v);
        },
        a.v);
}

// The fields of `a` that differ in `b`, by name.
std::string differing_fields(const bd::Record& a, const bd::Record& b, std::span<const char* const> names) {
    std::string out;
    for (const char* n : names) {
        const bd::Value* x = field(a, n);
        const bd::Value* y = field(b, n);
        if (!x || !y || !same(*x, *y)) out += std::string(n) + " ";
    }
    return out;
}

}  // namespace

// A helix goes into every release with its spline and its own values, and our reader reads it
// back unchanged.
TEST(DxfToDwg, HelixKeepsItsValuesInEveryRelease) {
    fs::path f = real_dir() / "2007" / "Helix.dxf";
    if (!fs::exists(f)) GTEST_SKIP() << "no " << f;
    auto read = bi::read_dxf(read_file(f));
    ASSERT_TRUE(read) << read.error();
    const bd::Record* helix = first_of(read->doc, "HELIX");
    ASSERT_NE(helix, nullptr);
    EXPECT_EQ(field(*helix, "radius")->real(), 6.827831659934211);
    EXPECT_EQ(field(*helix, "major_version")->integer(), 33);
    EXPECT_EQ(field(*helix, "control")->items().size(), 44u);
    static constexpr const char* names[] = {
        "scenario", "degree", "knots", "control", "fit", "major_version", "maint_version", "axis_base", "start",
        "axis_vector", "radius", "turns", "turn_height", "handedness", "constraint"};
    for (bd::Release r : bd::all_releases) {
        SCOPED_TRACE(std::string(bd::release_code(r)));
        bi::ReadReport report;
        auto back = through_dwg(read->doc, r, &report);
        ASSERT_TRUE(back) << back.error();
        EXPECT_TRUE(report.misreads.empty());
        const bd::Record* again = first_of(*back, "HELIX");
        ASSERT_NE(again, nullptr);
        EXPECT_EQ(differing_fields(*helix, *again, names), "");
        EXPECT_FALSE(back->proxied.contains("HELIX"));
    }
}

namespace {

constexpr const char* cell_style_fields[] = {"table_type", "table_data_flags", "table_merge_flags", "table_value_type",
                                             "table_text_height", "table_margin_flags", "table_id", "table_name",
                                             "num_styles", "styles"};

}  // namespace

// The R2010+ DXF form of a table style keeps its cell styles in a cell style map under the
// style's extension dictionary. Read from there and written from R2010 on, they are the cell
// styles of the real drawing the DXF was saved from; the map itself is no record of the DWG.
TEST(DxfToDwg, TableStyleCellStylesComeFromTheCellStyleMap) {
    int compared = 0;
    for (const char* name : {"2010/Constraints", "2013/Constraints", "2018/LiveSection1"}) {
        fs::path dxf = real_dir() / (std::string(name) + ".dxf"), dwg = real_dir() / (std::string(name) + ".dwg");
        if (!fs::exists(dxf) || !fs::exists(dwg)) continue;
        SCOPED_TRACE(name);
        auto real = bi::read_dwg(read_file(dwg));
        ASSERT_TRUE(real) << real.error();
        const bd::Record* theirs = first_of(*real, "TABLESTYLE");
        ASSERT_NE(theirs, nullptr);
        auto read = bi::read_dxf(read_file(dxf));
        ASSERT_TRUE(read) << read.error();
        for (bd::Release r : {bd::Release::AC1024, bd::Release::AC1027, bd::Release::AC1032}) {
            SCOPED_TRACE(std::string(bd::release_code(r)));
            auto back = through_dwg(read->doc, r);
            ASSERT_TRUE(back) << back.error();
            const bd::Record* mine = first_of(*back, "TABLESTYLE");
            ASSERT_NE(mine, nullptr);
            EXPECT_EQ(differing_fields(*theirs, *mine, cell_style_fields), "");
            EXPECT_EQ(first_of(*back, "CELLSTYLEMAP"), nullptr);
            ++compared;
        }
    }
    if (compared == 0) GTEST_SKIP() << "no corpus under " << real_dir();
    // The map's values win over the rows': rename a cell style in the map only.
    bd::Bytes dxf = read_file(real_dir() / "2010" / "Constraints.dxf");
    std::string text(dxf.begin(), dxf.end());
    std::size_t map = text.find("CELLSTYLEMAP\r\n  5\r\n");
    ASSERT_NE(map, std::string::npos);
    std::size_t data = text.find("\r\n_DATA\r\n", map);
    ASSERT_NE(data, std::string::npos);
    text.replace(data + 2, 5, "_BODY");
    auto read = bi::read_dxf(bd::Bytes(text.begin(), text.end()));
    ASSERT_TRUE(read) << read.error();
    auto back = through_dwg(read->doc, bd::Release::AC1032);
    ASSERT_TRUE(back) << back.error();
    const bd::Record* mine = first_of(*back, "TABLESTYLE");
    ASSERT_NE(mine, nullptr);
    const bi::Block* items = bi::item_block(mine->schema->block, "styles");
    ASSERT_NE(items, nullptr);
    const bd::Items& styles = field(*mine, "styles")->items();
    ASSERT_EQ(styles.size(), 3u);
    EXPECT_EQ(styles[2][static_cast<std::size_t>(items->slot_of("name"))].text(), "_BODY");
}

// The codec reads DXF rows in the order real files give them (data, title, header), which is the
// order DWG stores them in: a real DXF's rows match its DWG twin's row for row.
TEST(DxfToDwg, RealDxfRowsMatchTheirDwgTwin) {
    int compared = 0;
    for (const char* name : {"2000/Constraints", "2004/Constraints"}) {
        fs::path dxf = real_dir() / (std::string(name) + ".dxf"), dwg = real_dir() / (std::string(name) + ".dwg");
        if (!fs::exists(dxf) || !fs::exists(dwg)) continue;
        SCOPED_TRACE(name);
        auto real = bi::read_dwg(read_file(dwg));
        ASSERT_TRUE(real) << real.error();
        auto read = bi::read_dxf(read_file(dxf));
        ASSERT_TRUE(read) << read.error();
        const bd::Record* theirs = first_of(*real, "TABLESTYLE");
        const bd::Record* mine = first_of(read->doc, "TABLESTYLE");
        ASSERT_NE(theirs, nullptr);
        ASSERT_NE(mine, nullptr);
        const bi::Block* items = bi::item_block(theirs->schema->block, "rows");
        ASSERT_NE(items, nullptr);
        const bd::Items& a = field(*theirs, "rows")->items();
        const bd::Items& b = field(*mine, "rows")->items();
        ASSERT_EQ(a.size(), 3u);
        ASSERT_EQ(b.size(), 3u);
        const std::size_t height = static_cast<std::size_t>(items->slot_of("text_height"));
        EXPECT_EQ(a[1][height].real(), 0.25);  // the title
        for (const char* f : {"text_height", "alignment", "text_color", "fill"}) {
            const std::size_t at = static_cast<std::size_t>(items->slot_of(f));
            for (std::size_t i = 0; i < 3; ++i) {
                const bd::Value& v = b[i][at];
                EXPECT_TRUE(v.v.index() != 0 && same(v, a[i][at])) << f << " of row " << i;
            }
        }
        ++compared;
    }
    if (compared == 0) GTEST_SKIP() << "no corpus under " << real_dir();
}

// The DXF form of releases before R2010 (and Brivok's own) has rows only: from R2010 they become
// the three cell styles, and the title and header switches go into the flag word. DXF and DWG
// both give the rows data, title, header.
TEST(DxfToDwg, TableStyleRowsBecomeCellStyles) {
    auto row = [](const char* style, const char* height, int align, int color, int fill_color, int fill, int weight) {
        auto g = [](int code, const std::string& v) { return std::to_string(code) + "\r\n" + v + "\r\n"; };
        std::string s = g(7, style) + g(140, height) + g(170, std::to_string(align)) + g(62, std::to_string(color)) +
                        g(63, std::to_string(fill_color)) + g(283, std::to_string(fill));
        for (int k = 0; k < 6; ++k)
            s += g(274 + k, std::to_string(weight)) + g(284 + k, k == 2 ? "0" : "1") + g(64 + k, "3");
        return s;
    };
    const std::string dxf =
        "  0\r\nSECTION\r\n  2\r\nHEADER\r\n  9\r\n$ACADVER\r\n  1\r\nAC1015\r\n  0\r\nENDSEC\r\n"
        "  0\r\nSECTION\r\n  2\r\nTABLES\r\n  0\r\nTABLE\r\n  2\r\nSTYLE\r\n  0\r\nSTYLE\r\n  5\r\n11\r\n"
        "100\r\nAcDbSymbolTableRecord\r\n100\r\nAcDbTextStyleTableRecord\r\n  2\r\nNotes\r\n 70\r\n0\r\n"
        "  0\r\nENDTAB\r\n  0\r\nENDSEC\r\n"
        "  0\r\nSECTION\r\n  2\r\nOBJECTS\r\n  0\r\nTABLESTYLE\r\n  5\r\nA0\r\n100\r\nAcDbTableStyle\r\n"
        "  3\r\nPlans\r\n 70\r\n0\r\n 71\r\n0\r\n 40\r\n0.1\r\n 41\r\n0.05\r\n280\r\n1\r\n281\r\n0\r\n" +
        row("Notes", "0.2", 5, 1, 7, 0, 25) + row("Standard", "0.4", 2, 2, 4, 1, 35) + row("Notes", "0.3", 8, 256, 7, 0, -2) +
        "  0\r\nENDSEC\r\n  0\r\nEOF\r\n";
    const bd::Bytes bytes(dxf.begin(), dxf.end());
    for (bd::Release r : bd::all_releases) {
        SCOPED_TRACE(std::string(bd::release_code(r)));
        auto dwg = bd::native::convert(bytes, r);
        ASSERT_TRUE(dwg) << dwg.error();
        bi::ReadReport report;
        auto doc = bi::read_dwg(*dwg, {}, &report);
        ASSERT_TRUE(doc) << doc.error();
        EXPECT_TRUE(report.misreads.empty());
        const bd::Record* style = first_of(*doc, "TABLESTYLE");
        ASSERT_NE(style, nullptr);
        ASSERT_TRUE(style->table_style);
        EXPECT_TRUE(style->table_style->flags & 1 || style->table_style->title_suppressed);
        EXPECT_EQ(field(*style, "description")->text(), "Plans");
        if (r < bd::Release::AC1024) {
            const bi::Block* items = bi::item_block(style->schema->block, "rows");
            ASSERT_NE(items, nullptr);
            auto at = [items](const char* n) { return static_cast<std::size_t>(items->slot_of(n)); };
            const bd::Items& rows = field(*style, "rows")->items();
            ASSERT_EQ(rows.size(), 3u);
            // Data, title, header, as the DXF gave them.
            const double height[3] = {0.2, 0.4, 0.3};
            const std::int64_t alignment[3] = {5, 2, 8};
            const std::int64_t fill[3] = {0, 1, 0};
            for (std::size_t i = 0; i < 3; ++i) {
                EXPECT_EQ(rows[i][at("text_height")].real(), height[i]) << i;
                EXPECT_EQ(rows[i][at("alignment")].integer(), alignment[i]) << i;
                EXPECT_EQ(rows[i][at("fill")].integer(), fill[i]) << i;
                EXPECT_NE(rows[i][at("text_style")].handle(), 0u) << i;
            }
            EXPECT_NE(rows[1][at("text_style")].handle(), rows[2][at("text_style")].handle());
        } else {
            const bi::Block* items = bi::item_block(style->schema->block, "styles");
            ASSERT_NE(items, nullptr);
            auto at = [items](const char* n) { return static_cast<std::size_t>(items->slot_of(n)); };
            const bd::Items& styles = field(*style, "styles")->items();
            ASSERT_EQ(styles.size(), 3u);
            struct Want {
                const char* name;
                double height;
                std::int64_t alignment;
                std::int16_t color;
                std::int16_t background;
                std::int64_t lineweight;
            };
            // Stored title, header, data; the DXF gave data, title, header. Unfilled rows have no
            // background colour (257).
            const Want want[3] = {{"_TITLE", 0.4, 2, 2, 4, 35}, {"_HEADER", 0.3, 8, 256, 257, -2}, {"_DATA", 0.2, 5, 1, 257, 25}};
            for (std::size_t i = 0; i < 3; ++i) {
                auto s = styles[i];
                EXPECT_EQ(s[at("name")].text(), want[i].name);
                EXPECT_EQ(s[at("text_height")].real(), want[i].height);
                EXPECT_EQ(s[at("alignment")].integer(), want[i].alignment);
                EXPECT_EQ(bi::cmc_aci(s[at("content_color")].integer()), want[i].color);
                EXPECT_EQ(bi::cmc_aci(s[at("background")].integer()), want[i].background);
                EXPECT_NE(s[at("text_style")].handle(), 0u);
                const bd::Items& borders = s[at("borders")].items();
                ASSERT_EQ(borders.size(), 6u);
                const bi::Block* b = bi::item_block(*items, "borders");
                EXPECT_EQ(borders[2][static_cast<std::size_t>(b->slot_of("lineweight"))].integer(), want[i].lineweight);
                EXPECT_EQ(borders[2][static_cast<std::size_t>(b->slot_of("invisible"))].integer(), 1);
                EXPECT_EQ(borders[3][static_cast<std::size_t>(b->slot_of("invisible"))].integer(), 0);
            }
            EXPECT_EQ(field(*style, "table_margin_horizontal")->real(), 0.1);
            EXPECT_EQ(field(*style, "table_margin_vertical")->real(), 0.05);
        }
        // And back to DXF: the rows as they were, in their order.
        auto text = bd::native::dwg_to_dxf(*dwg);
        ASSERT_TRUE(text) << text.error();
        std::string out(text->begin(), text->end());
        std::size_t at = out.find("100\r\nAcDbTableStyle");
        ASSERT_NE(at, std::string::npos);
        std::string rest = out.substr(at, out.find("\r\n  0\r\n", at) - at);
        EXPECT_NE(rest.find("280\r\n1\r\n281\r\n0\r\n"), std::string::npos) << rest;
        std::vector<std::string> heights, styles;
        for (std::size_t k = rest.find("140\r\n"); k != std::string::npos; k = rest.find("140\r\n", k + 1))
            heights.push_back(rest.substr(k + 5, rest.find('\r', k + 5) - (k + 5)));
        for (std::size_t k = rest.find("  7\r\n"); k != std::string::npos; k = rest.find("  7\r\n", k + 1))
            styles.push_back(rest.substr(k + 5, rest.find('\r', k + 5) - (k + 5)));
        EXPECT_EQ(heights, (std::vector<std::string>{"0.2", "0.4", "0.3"})) << rest;
        EXPECT_EQ(styles, (std::vector<std::string>{"Notes", "Standard", "Notes"})) << rest;
    }
}

// Attributes keep their fields in every release: the lock position from R2007 on, and from R2018
// the byte that makes them single-line attributes.
TEST(DxfToDwg, AttributesKeepTheirFields) {
    const std::string dxf =
        "0\nSECTION\n2\nHEADER\n9\n$ACADVER\n1\nAC1015\n0\nENDSEC\n"
        "0\nSECTION\n2\nBLOCKS\n0\nBLOCK\n8\n0\n2\nB\n70\n2\n10\n0\n20\n0\n30\n0\n3\nB\n"
        "0\nATTDEF\n8\n0\n100\nAcDbEntity\n100\nAcDbText\n10\n1\n20\n2\n30\n0\n40\n0.5\n1\nDEFAULT\n"
        "100\nAcDbAttributeDefinition\n3\nWhat?\n2\nTAG\n70\n8\n73\n0\n280\n1\n"
        "0\nENDBLK\n8\n0\n0\nENDSEC\n"
        "0\nSECTION\n2\nENTITIES\n0\nINSERT\n8\n0\n100\nAcDbBlockReference\n66\n1\n2\nB\n10\n5\n20\n5\n30\n0\n"
        "0\nATTRIB\n8\n0\n100\nAcDbEntity\n100\nAcDbText\n10\n6\n20\n7\n30\n0\n40\n0.5\n1\nVALUE\n"
        "100\nAcDbAttribute\n2\nTAG\n70\n8\n73\n0\n280\n1\n0\nSEQEND\n8\n0\n0\nENDSEC\n0\nEOF\n";
    auto read = bi::read_dxf(bd::Bytes(dxf.begin(), dxf.end()));
    ASSERT_TRUE(read) << read.error();
    for (bd::Release r : bd::all_releases) {
        SCOPED_TRACE(std::string(bd::release_code(r)));
        auto back = through_dwg(read->doc, r);
        ASSERT_TRUE(back) << back.error();
        int seen = 0;
        for (const auto& e : back->entities) {
            if (e->name != "ATTRIB" && e->name != "ATTDEF") continue;
            ++seen;
            EXPECT_EQ(field(*e, "tag")->text(), "TAG");
            EXPECT_EQ(field(*e, "flags")->integer(), 8);
            EXPECT_EQ(field(*e, "lock_position")->integer(), r >= bd::Release::AC1021 ? 1 : 0);
            EXPECT_EQ(field(*e, "attrib_type")->integer(), r >= bd::Release::AC1032 ? 1 : 0);
        }
        EXPECT_EQ(seen, 2);
    }
}

// A multi-line attribute definition's embedded text object (from group 101) holds groups 3, 70
// and 73 of its own: its text pieces once became the prompt, its line spacing the field length.
TEST(DxfToDwg, MultiLineAttributeKeepsItsOwnGroups) {
    const std::string dxf =
        "0\nSECTION\n2\nHEADER\n9\n$ACADVER\n1\nAC1032\n0\nENDSEC\n"
        "0\nSECTION\n2\nBLOCKS\n0\nBLOCK\n8\n0\n2\nB\n70\n2\n10\n0\n20\n0\n30\n0\n3\nB\n"
        "0\nATTDEF\n8\n0\n100\nAcDbEntity\n100\nAcDbText\n10\n1\n20\n2\n30\n0\n40\n0.5\n1\nDEFAULT\n"
        "100\nAcDbAttributeDefinition\n3\nWhat?\n2\nTAG\n70\n8\n"
        "101\nEmbedded Object\n10\n1\n20\n2\n30\n0\n40\n0.5\n70\n1\n3\nDEFAULT\\Pmore\n1\ntext\n73\n1\n"
        "0\nENDBLK\n8\n0\n0\nENDSEC\n0\nSECTION\n2\nENTITIES\n0\nENDSEC\n0\nEOF\n";
    auto read = bi::read_dxf(bd::Bytes(dxf.begin(), dxf.end()));
    ASSERT_TRUE(read) << read.error();
    for (bd::Release r : bd::all_releases) {
        SCOPED_TRACE(std::string(bd::release_code(r)));
        auto back = through_dwg(read->doc, r);
        ASSERT_TRUE(back) << back.error();
        const bd::Record* def = nullptr;
        for (const auto& e : back->entities) {
            if (e->name == "ATTDEF") def = e.get();
        }
        ASSERT_NE(def, nullptr);
        EXPECT_EQ(field(*def, "prompt")->text(), "What?");
        EXPECT_EQ(field(*def, "flags")->integer(), 8);
        EXPECT_EQ(field(*def, "field_length")->integer(), 0);
    }
}

// An insert flagged as followed by attributes that has none keeps no end of their run; one with
// an attribute keeps its own.
TEST(DxfToDwg, AnInsertWithoutAttributesKeepsNoEndOfThem) {
    const std::string dxf =
        "0\nSECTION\n2\nHEADER\n9\n$ACADVER\n1\nAC1015\n0\nENDSEC\n"
        "0\nSECTION\n2\nBLOCKS\n0\nBLOCK\n8\n0\n2\nB\n70\n2\n10\n0\n20\n0\n30\n0\n3\nB\n0\nENDBLK\n8\n0\n0\nENDSEC\n"
        "0\nSECTION\n2\nENTITIES\n"
        "0\nINSERT\n5\nA0\n8\n0\n100\nAcDbBlockReference\n66\n1\n2\nB\n10\n5\n20\n5\n30\n0\n0\nSEQEND\n5\nA1\n8\n0\n"
        "0\nINSERT\n5\nA2\n8\n0\n100\nAcDbBlockReference\n66\n1\n2\nB\n10\n5\n20\n5\n30\n0\n"
        "0\nATTRIB\n5\nA3\n8\n0\n100\nAcDbEntity\n100\nAcDbText\n10\n6\n20\n7\n30\n0\n40\n0.5\n1\nV\n"
        "100\nAcDbAttribute\n2\nTAG\n70\n0\n0\nSEQEND\n5\nA4\n8\n0\n0\nENDSEC\n0\nEOF\n";
    auto read = bi::read_dxf(bd::Bytes(dxf.begin(), dxf.end()));
    ASSERT_TRUE(read) << read.error();
    std::vector<std::uint64_t> ends;
    for (const auto& e : read->doc.entities)
        if (e->name == "SEQEND") ends.push_back(e->common.handle);
    EXPECT_EQ(ends, std::vector<std::uint64_t>{0xA4});
}

// A chain of objects whose first owner is missing leaves the document, down to the last.
TEST(DxfToDwg, ObjectsUnderAMissingOwnerLeaveTheDocument) {
    const std::string dxf =
        "0\nSECTION\n2\nHEADER\n9\n$ACADVER\n1\nAC1015\n0\nENDSEC\n0\nSECTION\n2\nOBJECTS\n"
        "0\nDICTIONARY\n5\nF0000\n330\nEEEEE\n100\nAcDbDictionary\n3\nX\n350\nF0001\n"
        "0\nXRECORD\n5\nF0001\n330\nF0000\n100\nAcDbXrecord\n1\na\n"
        "0\nXRECORD\n5\nF0002\n330\nF0001\n100\nAcDbXrecord\n1\nb\n0\nENDSEC\n0\nEOF\n";
    auto read = bi::read_dxf(bd::Bytes(dxf.begin(), dxf.end()));
    ASSERT_TRUE(read) << read.error();
    EXPECT_EQ(read->stats.records_left_out, 3u);
    for (const auto& o : read->doc.objects)
        EXPECT_TRUE(o->common.handle < 0xF0000 || o->common.handle > 0xF0002) << o->name;
}

// Records of one owner come in runs, and a pass asks about the owner once per run: a record
// under a missing owner leaves, and the next under a held one stays, in whatever order the runs
// of held and missing owners come.
TEST(DxfToDwg, EachRecordLeavesOrStaysByItsOwnOwner) {
    const std::vector<std::vector<std::string>> cases = {
        {"C", "EEEEE", "EEEEE", "C", "DDDDD", "C"},
        {"EEEEE", "C", "C", "DDDDD", "DDDDD", "EEEEE"},
        {"C", "C", "EEEEE", "DDDDD", "EEEEE", "C"},
    };
    for (const auto& owners : cases) {
        std::string dxf = "0\nSECTION\n2\nHEADER\n9\n$ACADVER\n1\nAC1015\n0\nENDSEC\n0\nSECTION\n2\nOBJECTS\n"
                          "0\nDICTIONARY\n5\nC\n330\n0\n100\nAcDbDictionary\n";
        std::set<std::uint64_t> kept;
        for (std::size_t i = 0; i < owners.size(); ++i) {
            dxf += "0\nXRECORD\n5\n" + std::to_string(100 + i) + "\n330\n" + owners[i] + "\n100\nAcDbXrecord\n1\nx\n";
            if (owners[i] == "C") kept.insert(0x100 + i);
        }
        dxf += "0\nENDSEC\n0\nEOF\n";
        SCOPED_TRACE(dxf);
        auto read = bi::read_dxf(bd::Bytes(dxf.begin(), dxf.end()));
        ASSERT_TRUE(read) << read.error();
        EXPECT_EQ(read->stats.records_left_out, owners.size() - kept.size());
        std::set<std::uint64_t> records;
        for (const auto& o : read->doc.objects)
            if (o->name == "XRECORD") records.insert(o->common.handle);
        EXPECT_EQ(records, kept);
    }
}

// A root dictionary entry of a key whose dictionary the writer fills (its default records, its
// variables) that names another kind of record: the record keeps a key of its own, the key names
// a dictionary, and the file is written and read back in every release.
TEST(DxfToDwg, ARootEntryOfADefaultKeyNamingAnotherRecordKeepsIt) {
    for (const char* key : {"ACAD_MATERIAL", "ACAD_VISUALSTYLE", "AcDbVariableDictionary", "ACAD_GROUP"}) {
        for (bd::Release r : {bd::Release::AC1015, bd::Release::AC1021, bd::Release::AC1032}) {
            SCOPED_TRACE(std::string(key) + " " + std::string(bd::release_code(r)));
            const std::string dxf = std::string("0\nSECTION\n2\nHEADER\n9\n$ACADVER\n1\nAC1032\n0\nENDSEC\n0\nSECTION\n2\nOBJECTS\n"
                                                "0\nDICTIONARY\n5\nC\n330\n0\n100\nAcDbDictionary\n3\n") +
                                    key + "\n350\n21\n0\nXRECORD\n5\n21\n330\nC\n100\nAcDbXrecord\n1\nkept\n0\nENDSEC\n0\nEOF\n";
            auto read = bi::read_dxf(bd::Bytes(dxf.begin(), dxf.end()));
            ASSERT_TRUE(read) << read.error();
            auto back = through_dwg(read->doc, r);
            ASSERT_TRUE(back) << back.error();
            std::map<std::string, std::string> root;  // key -> record type
            std::map<std::uint64_t, std::string> types;
            for (const auto& o : back->objects) types[o->common.handle] = o->name;
            for (const auto& o : back->objects) {
                if (o->name != "DICTIONARY" || o->common.owner != 0) continue;
                for (auto item : field(*o, "items")->items()) root[brivok_base::ascii::upper(item[0].text())] = types[item[1].handle()];
            }
            EXPECT_EQ(root[brivok_base::ascii::upper(key)], "DICTIONARY");
            EXPECT_EQ(root[brivok_base::ascii::upper(key) + "-1"], "XRECORD");
        }
    }
}

// References to missing records are cleared, and counted, only in the records kept: the root
// dictionary's entry naming nothing goes; that of a dictionary left out with its owner is not
// counted.
TEST(DxfToDwg, ReferencesDroppedAreCountedInRecordsKept) {
    const std::string dxf =
        "0\nSECTION\n2\nHEADER\n9\n$ACADVER\n1\nAC1015\n0\nENDSEC\n0\nSECTION\n2\nOBJECTS\n"
        "0\nDICTIONARY\n5\nC\n330\n0\n100\nAcDbDictionary\n3\nZ\n350\nCCCCC\n"
        "0\nDICTIONARY\n5\nF0000\n330\nEEEEE\n100\nAcDbDictionary\n3\nX\n350\nF0001\n3\nY\n350\nDDDDD\n"
        "0\nXRECORD\n5\nF0001\n330\nF0000\n100\nAcDbXrecord\n1\na\n0\nENDSEC\n0\nEOF\n";
    auto read = bi::read_dxf(bd::Bytes(dxf.begin(), dxf.end()));
    ASSERT_TRUE(read) << read.error();
    EXPECT_EQ(read->stats.records_left_out, 2u);
    EXPECT_EQ(read->stats.references_dropped, 1u);
    for (const auto& o : read->doc.objects) {
        if (o->common.handle != 0xC) continue;
        for (auto item : field(*o, "items")->items()) EXPECT_NE(item[0].text(), "Z");
    }
}

// A list entry that goes for one missing reference still counts its other references to records
// that go: of the sort tables' entries, one names a missing entity and a record left out with
// its owner, the other no entity and a record left out a round later.
TEST(DxfToDwg, ReferencesDroppedCountEveryOneOfAnEntryThatGoes) {
    const std::string dxf =
        "0\nSECTION\n2\nHEADER\n9\n$ACADVER\n1\nAC1015\n0\nENDSEC\n0\nSECTION\n2\nOBJECTS\n"
        "0\nDICTIONARY\n5\nC\n330\n0\n100\nAcDbDictionary\n3\nS\n350\nD0\n3\nT\n350\nD1\n"
        "0\nSORTENTSTABLE\n5\nD0\n330\nC\n100\nAcDbSortentsTable\n330\nC\n331\nBBBBB\n5\nF0001\n"
        "0\nSORTENTSTABLE\n5\nD1\n330\nC\n100\nAcDbSortentsTable\n330\nC\n331\n0\n5\nF0002\n"
        "0\nXRECORD\n5\nF0001\n330\nEEEEE\n100\nAcDbXrecord\n1\na\n"
        "0\nXRECORD\n5\nF0002\n330\nF0001\n100\nAcDbXrecord\n1\nb\n0\nENDSEC\n0\nEOF\n";
    auto read = bi::read_dxf(bd::Bytes(dxf.begin(), dxf.end()));
    ASSERT_TRUE(read) << read.error();
    EXPECT_EQ(read->stats.records_left_out, 2u);
    EXPECT_EQ(read->stats.references_dropped, 3u);
    int seen = 0;
    for (const auto& o : read->doc.objects) {
        if (o->common.handle != 0xD0 && o->common.handle != 0xD1) continue;
        ++seen;
        EXPECT_EQ(field(*o, "entries")->items().size(), 0u);
    }
    EXPECT_EQ(seen, 2);
}

// A light polyline's vertex lists, each made to its length before it is filled, hold every
// vertex's point, bulge, widths and id, in order, as read and again once written.
TEST(DxfToDwg, LightPolylineListsKeepEveryVertex) {
    struct Case {
        const char* name;
        const char* vertices;  // the groups after 90/70
        std::vector<double> xs, bulges, widths;  // widths: start, end of each vertex
        std::vector<std::int64_t> ids;
    };
    const Case cases[] = {
        {"points only", " 10\r\n1\r\n 20\r\n2\r\n 10\r\n3\r\n 20\r\n4\r\n 10\r\n5\r\n 20\r\n6\r\n", {1, 3, 5}, {}, {}, {}},
        {"a bulge on one vertex", " 10\r\n1\r\n 20\r\n2\r\n 10\r\n3\r\n 20\r\n4\r\n 42\r\n0.5\r\n", {1, 3}, {0, 0.5}, {}, {}},
        {"widths and ids",
         " 10\r\n1\r\n 20\r\n2\r\n 40\r\n0.25\r\n 41\r\n0.75\r\n 91\r\n7\r\n 10\r\n3\r\n 20\r\n4\r\n 91\r\n9\r\n"
         " 10\r\n5\r\n 20\r\n6\r\n 40\r\n1\r\n",
         {1, 3, 5}, {}, {0.25, 0.75, 0, 0, 1, 0}, {7, 9, 0}},
    };
    auto values = [](const bd::Record& r, std::string_view list) {
        std::vector<double> out;
        for (auto item : field(r, list)->items())
            for (const bd::Value& v : item)
                out.push_back(std::holds_alternative<bd::Point3>(v.v) ? v.point().x : v.real());
        return out;
    };
    auto ids_of = [](const bd::Record& r) {
        std::vector<std::int64_t> out;
        for (auto item : field(r, "ids")->items()) out.push_back(item[0].integer());
        return out;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string dxf = std::string("  0\r\nSECTION\r\n  2\r\nENTITIES\r\n  0\r\nLWPOLYLINE\r\n  8\r\n0\r\n 90\r\n") +
                                std::to_string(c.xs.size()) + "\r\n 70\r\n0\r\n" + c.vertices +
                                "  0\r\nENDSEC\r\n  0\r\nEOF\r\n";
        auto read = bi::read_dxf(bd::Bytes(dxf.begin(), dxf.end()));
        ASSERT_TRUE(read) << read.error();
        auto back = through_dwg(read->doc, bd::Release::AC1032);
        ASSERT_TRUE(back) << back.error();
        for (const bd::Document* doc : {&read->doc, &*back}) {
            const bd::Record* p = first_of(*doc, "LWPOLYLINE");
            ASSERT_NE(p, nullptr);
            EXPECT_EQ(values(*p, "points"), c.xs);
            EXPECT_EQ(values(*p, "bulges"), c.bulges);
            EXPECT_EQ(values(*p, "widths"), c.widths);
            EXPECT_EQ(ids_of(*p), c.ids);
            EXPECT_EQ(field(*p, "num_points")->integer(), static_cast<std::int64_t>(c.xs.size()));
        }
    }
}

// Records found in parts side by side are those one pass finds: groups before the first group 0
// dropped, a record running over several parts, heads that hold a number named by their digits.
TEST(RecordRun, SameRecordsAsOnePass) {
    using brivok_dxf::Tag;
    auto check = [](const std::vector<Tag>& tags) {
        const auto want = brivok_dxf::records(tags);
        const bi::RecordRun got(tags);
        ASSERT_EQ(got.size(), want.size());
        for (std::size_t i = 0; i < want.size(); ++i) {
            ASSERT_EQ(got[i].type, want[i].type) << i;
            ASSERT_EQ(got[i].head, want[i].head) << i;
            ASSERT_EQ(got[i].tags.data(), want[i].tags.data()) << i;
            ASSERT_EQ(got[i].tags.size(), want[i].tags.size()) << i;
        }
    };
    check({});
    check({Tag::integer(70, 1), Tag::text(0, "LINE"), Tag::real(10, 1), Tag::integer(0, 7), Tag::text(8, "0")});
    // Long enough to be cut in parts on any machine with two cores or more.
    std::vector<Tag> tags;
    tags.push_back(Tag::integer(999, 1));
    for (int i = 0; i < 300'000; ++i) {
        tags.push_back(i % 1000 == 0 ? Tag::integer(0, i) : Tag::text(0, "LINE"));
        tags.push_back(Tag::real(10, i));
        if (i == 150'000)  // one record over a million groups: parts without a group 0
            for (int j = 0; j < 1'000'000; ++j) tags.push_back(Tag::real(20, j));
    }
    tags.push_back(Tag::text(0, "EOF"));
    check(tags);
}

// Handles past 2^48 (a drawing whose handle counter was seeded near there hands them out) stay
// as they are: the block record given a new one left the entities that name it as their owner
// behind, and the DWG held none.
TEST(DxfToDwg, HandlesPast48BitsKeepTheirRecordsTogether) {
    const std::string dxf =
        "0\nSECTION\n2\nHEADER\n9\n$ACADVER\n1\nAC1032\n9\n$HANDSEED\n5\n1000000000010\n0\nENDSEC\n"
        "0\nSECTION\n2\nTABLES\n0\nTABLE\n2\nBLOCK_RECORD\n5\n1000000000001\n330\n0\n100\nAcDbSymbolTable\n"
        "0\nBLOCK_RECORD\n5\n1000000000002\n330\n1000000000001\n100\nAcDbSymbolTableRecord\n"
        "100\nAcDbBlockTableRecord\n2\n*Model_Space\n0\nENDTAB\n0\nENDSEC\n"
        "0\nSECTION\n2\nENTITIES\n0\nLINE\n5\n1000000000003\n330\n1000000000002\n100\nAcDbEntity\n8\n0\n"
        "100\nAcDbLine\n10\n1\n20\n2\n11\n3\n21\n4\n0\nENDSEC\n0\nEOF\n";
    const bd::Bytes bytes(dxf.begin(), dxf.end());
    for (bd::Release r : bd::all_releases) {
        SCOPED_TRACE(std::string(bd::release_code(r)));
        auto s = through_dwg_summary(bytes, r);
        ASSERT_TRUE(s) << s.error();
        EXPECT_EQ((*s)["entity LINE in *MODEL_SPACE"], 1u);
        EXPECT_EQ((*s)["BLOCK_RECORD *Model_Space"], 1u);
    }
}

namespace {

// The texts a DXF's reader gives for the groups of each record type and code (a multiline
// text's pieces joined), "$NAME" for a header variable's.
std::map<std::string, std::string> texts_by_group(const bd::Bytes& dxf) {
    std::map<std::string, std::string> out;
    auto parsed = brivok_dxf::parse(std::string_view(reinterpret_cast<const char*>(dxf.data()), dxf.size()));
    EXPECT_TRUE(parsed) << parsed.error().message();
    if (!parsed) return out;
    for (const auto& sec : brivok_dxf::sections(*parsed)) {
        if (sec.name == "HEADER") {
            std::string var;
            for (const auto& t : sec.tags) {
                if (t.code == 9) var = t.str();
                else if (!var.empty()) out[var] = t.str();
            }
            continue;
        }
        for (const auto& r : brivok_dxf::records(sec.tags))
            for (const auto& t : r.tags) {
                const bool piece = r.type == "MTEXT" && (t.code == 3 || t.code == 1);
                if (brivok_dxf::kind_of(t.code) == brivok_dxf::ValueKind::Text)
                    out[std::string(r.type) + " " + std::to_string(piece ? 1 : t.code)] += t.str();
            }
    }
    return out;
}

}  // namespace

// DXF texts hold an escape's characters meant literally with its backslash guarded (\U+005C);
// a DWG file's texts are read with their escapes resolved too, so the codec's document holds
// them guarded again: each comes back from a DWG of every release as written, whether the DXF
// came as text or as the writer's groups, and a real escape still gives its character (one
// outside the code page is stored as an escape before R2007). A multiline text's literal
// escape may be cut between two of its pieces.
TEST(DxfToDwg, LiteralEscapesReadBackAsWritten) {
    const std::string mtext_head(245, 'm');
    const std::vector<std::pair<int, std::string>> groups = {
        {0, "SECTION"}, {2, "HEADER"}, {9, "$ACADVER"}, {1, "AC1015"}, {9, "$HYPERLINKBASE"}, {1, "H\\U+005CU+0041"},
        {0, "ENDSEC"},
        {0, "SECTION"}, {2, "TABLES"}, {0, "TABLE"}, {2, "APPID"}, {0, "APPID"}, {2, "ESC"}, {70, "0"}, {0, "ENDTAB"},
        {0, "ENDSEC"},
        {0, "SECTION"}, {2, "BLOCKS"}, {0, "BLOCK"}, {8, "0"}, {2, "B"}, {70, "2"}, {10, "0"}, {20, "0"}, {30, "0"},
        {3, "B"}, {0, "ATTDEF"}, {8, "0"}, {100, "AcDbEntity"}, {100, "AcDbText"}, {10, "0"}, {20, "0"}, {30, "0"},
        {40, "1"}, {1, "D\\U+005CU+0041"}, {100, "AcDbAttributeDefinition"}, {3, "P"}, {2, "TAG"}, {70, "0"},
        {0, "ENDBLK"}, {8, "0"}, {0, "ENDSEC"},
        {0, "SECTION"}, {2, "ENTITIES"},
        {0, "TEXT"}, {8, "0"}, {10, "0"}, {20, "0"}, {30, "0"}, {40, "1"}, {1, "T\\U+005CU+0041 \\U+00E9 \\U+4E2D"},
        {1001, "ESC"}, {1000, "X\\U+005CU+0041"},
        {0, "MTEXT"}, {8, "0"}, {10, "0"}, {20, "0"}, {30, "0"}, {40, "1"}, {3, mtext_head + "\\U+00"}, {1, "41 M"},
        {0, "INSERT"}, {8, "0"}, {66, "1"}, {2, "B"}, {10, "0"}, {20, "0"}, {30, "0"},
        {0, "ATTRIB"}, {8, "0"}, {100, "AcDbEntity"}, {100, "AcDbText"}, {10, "0"}, {20, "0"}, {30, "0"}, {40, "1"},
        {1, "V\\U+005CU+0041"}, {100, "AcDbAttribute"}, {2, "TAG"}, {70, "0"}, {0, "SEQEND"}, {8, "0"},
        {0, "ENDSEC"},
        {0, "SECTION"}, {2, "OBJECTS"}, {0, "DICTIONARY"}, {5, "C"}, {330, "0"}, {100, "AcDbDictionary"}, {3, "ESC"},
        {350, "D"}, {0, "XRECORD"}, {5, "D"}, {330, "C"}, {100, "AcDbXrecord"}, {280, "1"}, {1, "R\\U+005CU+0041"},
        {0, "ENDSEC"}, {0, "EOF"},
    };
    std::string text;
    brivok_dxf::TagList tags;
    for (const auto& [code, value] : groups) {
        text += std::to_string(code) + "\n" + value + "\n";
        tags.push_back(brivok_dxf::Tag::text(code, value));
    }
    const std::map<std::string, std::string> want = {
        {"$HYPERLINKBASE", "H\\U+0041"},
        {"ATTDEF 1", "D\\U+0041"},
        {"ATTRIB 1", "V\\U+0041"},
        {"TEXT 1", "T\\U+0041 \xC3\xA9 \xE4\xB8\xAD"},
        {"TEXT 1000", "X\\U+0041"},
        {"MTEXT 1", mtext_head + "\\U+0041 M"},
        {"XRECORD 1", "R\\U+0041"},
    };
    for (bd::Release r : bd::all_releases)
        for (bool as_text : {true, false}) {
            SCOPED_TRACE(std::string(bd::release_code(r)) + (as_text ? " from text" : " from groups"));
            auto dwg = as_text ? bd::native::dxf_to_dwg_as(bd::Bytes(text.begin(), text.end()), bd::release_code(r))
                               : bd::native::tags_to_dwg_as(tags, bd::release_code(r));
            ASSERT_TRUE(dwg) << dwg.error();
            auto dxf = bd::native::dwg_to_dxf(*dwg);
            ASSERT_TRUE(dxf) << dxf.error();
            const auto got = texts_by_group(*dxf);
            for (const auto& [key, value] : want) {
                ASSERT_TRUE(got.contains(key)) << key;
                EXPECT_EQ(got.at(key), value) << key;
            }
        }
}
