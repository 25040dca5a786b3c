// DXF text read into the codec's document and written as DWG of each release: our own reader
// reads the file back with the same entities, table entries and blocks.
#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "dwg/bridge.hpp"
#include "dwg/codec.hpp"
#include "dwg/internal/dxf_in.hpp"
#include "dwg/internal/reader.hpp"
#include "dwg/internal/schema.hpp"
#include "dwg/internal/writer.hpp"
#include "dwg/tests/real_files.hpp"

namespace fs = std::filesystem;
namespace bd = brivok_dwg;
namespace bi = brivok_dwg::internal;

namespace {

using brivok_dwg::test::real_dir;
using brivok_dwg::test::read_file;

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
        for (char& c : owner) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        out["entity " + e->name + " in " + owner]++;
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

std::string difference(const std::map<std::string, std::size_t>& a, const std::map<std::string, std::size_t>& b) {
    std::string out;
    for (const auto& [k, n] : a)
        if (!b.contains(k) || b.at(k) != n)
            out += k + ": " + std::to_string(n) + " then " + std::to_string(b.contains(k) ? b.at(k) : 0) + "\n";
    for (const auto& [k, n] : b)
        if (!a.contains(k)) out += k + ": 0 then " + std::to_string(n) + "\n";
    return out;
}

constexpr bd::Release writable[] = {bd::Release::AC1015, bd::Release::AC1018, bd::Release::AC1024,
                                    bd::Release::AC1027, bd::Release::AC1032};

}  // namespace

TEST(DxfToDwg, CorpusDxfFilesReadBackWithTheSameContent) {
    int compared = 0;
    for (const auto& f : dxf_files()) {
        bd::Bytes dxf = read_file(f);
        auto read = bi::read_dxf(dxf);
        ASSERT_TRUE(read) << f << ": " << read.error();
        auto expected = summary(read->doc);
        for (bd::Release r : writable) {
            SCOPED_TRACE(f.string() + " as " + std::string(bd::release_code(r)));
            read->doc.release = r;
            auto written = bi::write_document(read->doc);
            ASSERT_TRUE(written) << written.error();
            auto back = bi::read_dwg(*written);
            ASSERT_TRUE(back) << back.error();
            EXPECT_EQ(back->release, r);
            EXPECT_EQ(difference(expected, summary(*back)), "");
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
    for (bd::Release r : writable) {
        SCOPED_TRACE(std::string(bd::release_code(r)));
        auto dwg = bd::native::dxf_to_dwg_as(bytes, bd::release_code(r));
        ASSERT_TRUE(dwg) << dwg.error();
        auto doc = bi::read_dwg(*dwg);
        ASSERT_TRUE(doc) << doc.error();
        auto s = summary(*doc);
        EXPECT_EQ(s["entity LINE in *MODEL_SPACE"], 1u);
        EXPECT_EQ(s["LAYER Walls"], 1u);
        EXPECT_EQ(s["LAYER 0"], 1u);
        EXPECT_EQ(s["BLOCK_RECORD *Model_Space"], 1u);
        EXPECT_EQ(s["dictionary entry ACAD_LAYOUT"], 1u);
        auto text = bd::native::dwg_to_dxf(*dwg);
        ASSERT_TRUE(text) << text.error();
        EXPECT_NE(std::string(text->begin(), text->end()).find("Walls"), std::string::npos);
    }
}
