// A damaged DWG opens with what can be read: an object whose data fail their check is left out
// and named in a finding, a damaged page of the object data keeps the objects in it that hold.
#include <algorithm>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "dwg/bridge.hpp"
#include "dwg/document.hpp"
#include "dwg/internal/reader.hpp"
#include "dxf/tag_reader.hpp"
#include "dwg/tests/kit.hpp"
#include "dwg/tests/real_files.hpp"

namespace fs = std::filesystem;
namespace bd = brivok_dwg;
namespace bi = brivok_dwg::internal;

namespace {

using brivok_dwg::test::read_file;
using brivok_dwg::test::real_dir;

// The handles of the records of a DXF text.
std::set<std::string> handles_of(const bd::Bytes& dxf) {
    std::set<std::string> out;
    auto parsed = brivok_dxf::parse(std::string_view(reinterpret_cast<const char*>(dxf.data()), dxf.size()));
    EXPECT_TRUE(parsed);
    if (!parsed) return out;
    for (const auto& sec : brivok_dxf::sections(*parsed))
        for (const auto& r : brivok_dxf::records(sec.tags))
            for (const auto& t : r.tags)
                if (t.code == 5 || t.code == 105) {
                    out.insert(t.str());
                    break;
                }
    return out;
}

// The middle of each data page's stored bytes in a file of the R2004 container (a page's
// 32-byte header is masked with its own address).
std::vector<std::size_t> page_middles(const bd::Bytes& f) {
    std::vector<std::size_t> out;
    for (const brivok_dwg::test::DataPage& p : brivok_dwg::test::data_pages(f)) out.push_back(p.addr + 32 + p.size / 2);
    return out;
}

}  // namespace

// One flipped bit in one object of an R2000 file: the object is left out and named, every other
// record is read.
TEST(DwgDamaged, AnObjectThatFailsItsCheckIsLeftOut) {
    const fs::path path = real_dir() / "2000" / "Leader.dwg";
    if (!fs::exists(path)) GTEST_SKIP() << "no corpus under " << real_dir();
    const bd::Bytes original = read_file(path);
    auto doc = bi::read_dwg(original);
    ASSERT_TRUE(doc) << doc.error();
    auto clean = bd::native::dwg_to_dxf(original);
    ASSERT_TRUE(clean) << clean.error();
    for (const char* type : {"LINE", "MTEXT", "LAYER"}) {
        SCOPED_TRACE(type);
        const bd::Record* victim = nullptr;
        for (const auto* list : {&doc->entities, &doc->objects})
            for (const auto& r : *list)
                if (!victim && r->name == type && r->common.raw) victim = r.get();
        ASSERT_NE(victim, nullptr);
        bd::Bytes damaged = original;
        // R2000 object data are the file itself: a bit in the middle of the record's bytes.
        damaged[victim->common.raw->offset + victim->common.raw->size / 2] ^= 0x10;
        bd::Findings findings;
        auto dxf = bd::native::dwg_to_dxf_with(damaged, bd::max_dwg_input, bd::max_dxf_output, &findings);
        ASSERT_TRUE(dxf) << dxf.error();
        const std::string handle = fmt::format("{:X}", victim->common.handle);
        EXPECT_EQ(findings, (bd::Findings{"object " + handle + " (" + type + ") is damaged and was left out (checksum mismatch)"}));
        std::set<std::string> want = handles_of(*clean);
        // The records it owns (its extension dictionary) go with it.
        want.erase(handle);
        for (const auto* list : {&doc->entities, &doc->objects})
            for (const auto& r : *list)
                if (r->common.owner == victim->common.handle) want.erase(fmt::format("{:X}", r->common.handle));
        std::set<std::string> got = handles_of(*dxf);
        for (const std::string& h : want) EXPECT_TRUE(got.contains(h)) << h;
        EXPECT_FALSE(got.contains(handle));
    }
}

// Flipped bytes in the compressed object data of later releases fail a page's checksum: the page
// is read all the same, its objects whose CRC fails are left out and named, and the others kept.
TEST(DwgDamaged, ADamagedPageKeepsTheObjectsThatHold) {
    int checked = 0;
    for (const char* file : {"2004/Leader.dwg", "2010/Leader.dwg", "2018/Leader.dwg"}) {
        const fs::path path = real_dir() / file;
        if (!fs::exists(path)) continue;
        SCOPED_TRACE(file);
        const bd::Bytes original = read_file(path);
        auto doc = bi::read_dwg(original);
        ASSERT_TRUE(doc) << doc.error();
        const std::size_t records = doc->entities.size() + doc->objects.size();
        // A flip in a page of the object data is what is looked for.
        bool met = false;
        for (std::size_t at : page_middles(original)) {
            if (met) break;
            bd::Bytes damaged = original;
            damaged[at] ^= 0x04;
            bi::ReadReport report;
            auto again = bi::read_dwg(damaged, {}, &report);
            if (!again || again->findings.empty()) continue;
            if (again->findings.front().find("page") == std::string::npos) continue;
            met = true;
            EXPECT_EQ(again->findings.front(), "1 page of the object data is damaged: what it holds was read where its own checks hold");
            // Then each object left out, up to 20, and how many more there are.
            const std::size_t n = report.left_out.size();
            EXPECT_EQ(again->findings.size(), 1 + std::min<std::size_t>(n, 20) + (n > 20 ? 1 : 0));
            EXPECT_EQ(again->entities.size() + again->objects.size() + n, records);
            EXPECT_GT(again->entities.size() + again->objects.size(), 0u);
            EXPECT_TRUE(bd::native::dwg_to_dxf(damaged)) << at;
        }
        EXPECT_TRUE(met);
        ++checked;
    }
    if (checked == 0) GTEST_SKIP() << "no corpus under " << real_dir();
}

// A file whose last tenth is cut off opens with what its intact pages hold, and a finding that
// says so first: an R2000 file, whose object map was lost, and one of the R2004 container, whose
// header variables, classes and map sit last.
TEST(DwgDamaged, AFileCutShortGivesWhatItsIntactPagesHold) {
    struct Case {
        const char* file;
        const char* finding;
        std::vector<const char*> entities;  // some that the intact part holds
    };
    const Case cases[] = {
        {"2000/Leader.dwg", "the file ends early: only what its intact part holds could be read", {"LEADER", "MTEXT", "LINE"}},
        {"2018/LiveSection1.dwg",
         "the file ends early: only what its intact part holds could be read (its header variables and classes were lost)",
         {"LINE", "TEXT", "DIMENSION"}},
    };
    int checked = 0;
    for (const Case& c : cases) {
        const fs::path path = real_dir() / c.file;
        if (!fs::exists(path)) continue;
        SCOPED_TRACE(c.file);
        const bd::Bytes original = read_file(path);
        const bd::Bytes cut(original.begin(), original.begin() + static_cast<std::ptrdiff_t>(original.size() * 9 / 10));
        bd::Findings findings;
        auto dxf = bd::native::dwg_to_dxf_with(cut, bd::max_dwg_input, bd::max_dxf_output, &findings);
        ASSERT_TRUE(dxf) << dxf.error();
        ASSERT_FALSE(findings.empty());
        EXPECT_EQ(findings.front(), c.finding);
        auto parsed = brivok_dxf::parse(std::string_view(reinterpret_cast<const char*>(dxf->data()), dxf->size()));
        ASSERT_TRUE(parsed);
        std::set<std::string> types;
        for (const auto& sec : brivok_dxf::sections(*parsed))
            if (sec.name == "ENTITIES")
                for (const auto& r : brivok_dxf::records(sec.tags)) types.insert(std::string(r.type));
        for (const char* t : c.entities) EXPECT_TRUE(types.contains(t)) << t;
        ++checked;
    }
    if (checked == 0) GTEST_SKIP() << "no corpus under " << real_dir();
}

// The type a finding names comes from the file (a class's name, for objects of the classes the
// file declares): damaged, it can hold control characters, which the finding shows escaped, so
// that a warning printed is one line that moves no cursor.
TEST(DwgDamaged, AFindingShowsTheFilesTypeNameEscaped) {
    const std::string dxf =
        "  0\r\nSECTION\r\n  2\r\nHEADER\r\n  9\r\n$ACADVER\r\n  1\r\nAC1015\r\n  0\r\nENDSEC\r\n"
        "  0\r\nSECTION\r\n  2\r\nENTITIES\r\n  0\r\nLINE\r\n  8\r\n0\r\n 10\r\n1\r\n 20\r\n2\r\n 11\r\n3\r\n"
        " 21\r\n4\r\n  0\r\nENDSEC\r\n  0\r\nEOF\r\n";
    auto written = bd::native::dxf_to_dwg_as(brivok_dwg::test::bytes_of(dxf), "AC1015");
    ASSERT_TRUE(written) << written.error();
    auto doc = bi::read_dwg(*written);
    ASSERT_TRUE(doc) << doc.error();
    // An object of a declared class, and that class renamed as a damaged file could name it.
    const bd::Record* victim = nullptr;
    bd::Class* cls = nullptr;
    for (const auto& r : doc->objects)
        for (bd::Class& c : doc->classes)
            if (!victim && r->name == c.dxf) victim = r.get(), cls = &c;
    ASSERT_NE(victim, nullptr);
    const std::string renamed = "X\x1b[2J\r\nY\xff";
    const std::string old_name = cls->dxf;
    for (bd::Class& c : doc->classes)
        if (c.dxf == old_name) c.dxf = renamed;
    auto again = bi::write_document(*doc);
    ASSERT_TRUE(again) << again.error();
    auto redone = bi::read_dwg(*again);
    ASSERT_TRUE(redone) << redone.error();
    const bd::Record* moved = nullptr;
    for (const auto& r : redone->objects)
        if (r->common.handle == victim->common.handle) moved = r.get();
    ASSERT_NE(moved, nullptr);
    ASSERT_TRUE(moved->common.raw);
    bd::Bytes damaged = *again;
    damaged[moved->common.raw->offset + moved->common.raw->size / 2] ^= 0x10;
    bd::Findings findings;
    auto out = bd::native::dwg_to_dxf_with(damaged, bd::max_dwg_input, bd::max_dxf_output, &findings);
    ASSERT_TRUE(out) << out.error();
    EXPECT_EQ(findings, (bd::Findings{fmt::format("object {:X} (X\\x1B[2J\\r\\nY\\U+FFFD) is damaged and was left out (checksum mismatch)",
                                                  victim->common.handle)}));
}
