// What a plain read and save of a real drawing keeps as the file had it, compared with the
// source's own groups: the dimensions (text point, block, definition points and the block's
// records), and the records the model holds no form of (dimension associations, annotation
// scale data, draw orders, shape-file styles, the active layout).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "base/ascii.hpp"
#include "dxf/tag_reader.hpp"
#include "io/front_door.hpp"
#include "io/tests/dxf_write_support.hpp"
#include "io/tests/kit.hpp"

namespace brivok_io::test {
namespace {

using Strings = std::vector<std::string>;

struct Parsed {
    TagList tags;
    std::vector<Rec> entities;                      // ENTITIES records
    std::map<std::string, std::vector<Rec>> blocks;  // upper-cased block name -> its records, BLOCK and ENDBLK left out
    std::vector<Rec> tables, objects;               // TABLES and OBJECTS records
};

Parsed parsed(const std::string& bytes) {
    Parsed p;
    auto tags = brivok_dxf::parse(bytes);
    EXPECT_TRUE(tags);
    if (!tags) return p;
    p.tags = std::move(*tags);
    p.entities = test::records(section(p.tags, "ENTITIES"));
    p.tables = test::records(section(p.tags, "TABLES"));
    p.objects = test::records(section(p.tags, "OBJECTS"));
    std::string block;
    for (const Rec& r : test::records(section(p.tags, "BLOCKS"))) {
        if (r.type() == "BLOCK") {
            block = brivok_base::ascii::upper(r.get(2).value_or(""));
            p.blocks[block];
        } else if (r.type() == "ENDBLK") {
            block.clear();
        } else if (!block.empty()) {
            p.blocks[block].push_back(r);
        }
    }
    return p;
}

std::string upper_text(const std::optional<std::string>& s) { return brivok_base::ascii::upper(s.value_or("")); }

// Two groups agree when their texts do, or when both are numbers within a part in 1e12 (the
// written text of a real is the shortest that reads back).
bool same_value(const std::optional<std::string>& a, const std::optional<std::string>& b) {
    if (a == b) return true;
    if (!a || !b) return false;
    char* end_a = nullptr;
    char* end_b = nullptr;
    const double x = std::strtod(a->c_str(), &end_a), y = std::strtod(b->c_str(), &end_b);
    if (end_a == a->c_str() || end_b == b->c_str()) return false;
    return std::abs(x - y) <= 1e-12 * std::max({1.0, std::abs(x), std::abs(y)});
}

// The records of a block as type and handle, in order.
Strings block_shape(const std::vector<Rec>& recs) {
    Strings out;
    for (const Rec& r : recs) out.push_back(r.type() + " " + r.get(5).value_or("") + " " + r.get(8).value_or(""));
    return out;
}

// The records of a type among the entities of a source, those in blocks included, by handle.
std::map<std::string, Rec> entities_of(const Parsed& p, std::string_view type) {
    std::map<std::string, Rec> out;
    for (const Rec& r : p.entities)
        if (r.type() == type) out.emplace(r.get(5).value_or(""), r);
    for (const auto& [name, recs] : p.blocks)
        for (const Rec& r : recs)
            if (r.type() == type) out.emplace(r.get(5).value_or(""), r);
    return out;
}
std::map<std::string, Rec> dimensions(const Parsed& p) { return entities_of(p, "DIMENSION"); }

// Every dimension of `source` is in `written` as the source had it: the block it names with the
// same records (definition-point POINTs and arrowhead references among them) under the same
// handles, the text point (also where the program placed the text itself), the definition points
// and the measurement. Gives how many were compared.
std::size_t expect_dimensions_as_in(const Parsed& source, const Parsed& written) {
    const auto want = dimensions(source);
    const auto got = dimensions(written);
    std::size_t dims = 0;
    for (const auto& [handle, src] : want) {
        SCOPED_TRACE("dimension " + handle);
        auto it = got.find(handle);
        if (it == got.end()) {
            ADD_FAILURE() << "not written";
            continue;
        }
        const Rec& w = it->second;
        for (std::int32_t code : {10, 20, 30, 11, 21, 31, 13, 23, 33, 14, 24, 34, 15, 25, 35, 16, 26, 36, 42})
            EXPECT_TRUE(same_value(src.get(code), w.get(code)))
                << "group " << code << ": " << src.get(code).value_or("-") << " then " << w.get(code).value_or("-");
        const std::string block = upper_text(src.get(2));
        EXPECT_EQ(upper_text(w.get(2)), block);
        if (!written.blocks.contains(block) || !source.blocks.contains(block)) {
            ADD_FAILURE() << "block " << block << " missing";
            continue;
        }
        EXPECT_EQ(block_shape(written.blocks.at(block)), block_shape(source.blocks.at(block)));
        ++dims;
    }
    return dims;
}

// A real drawing read and saved keeps every dimension as the file had it.
TEST(DxfKeptAsRead, RealDimensionsKeepTheirTextBlocksAndDefinitionPoints) {
    std::size_t dims = 0;
    for (const auto& path : real_dxf_files()) {
        const std::string bytes = read_file(path);
        const Parsed source = parsed(bytes);
        if (dimensions(source).empty()) continue;
        SCOPED_TRACE(path.string());
        auto d = read(bytes, path.string());
        ASSERT_TRUE(d) << d.error().display();
        auto out = write_with(*d, "out.dxf", WriteOptions{});
        ASSERT_TRUE(out) << out.error().display();
        dims += expect_dimensions_as_in(source, parsed(*out));
    }
    if (dims == 0) GTEST_SKIP() << "no dimensions under " << real_dir();
    EXPECT_GE(dims, 20u);
}

// So does a DWG drawing saved as DXF (its dimensions pass through the DXF read): they are as its
// DXF twin, written by the program that made the drawing, has them.
TEST(DxfKeptAsRead, RealDwgDimensionsSavedAsDxfAreAsInTheirTwins) {
    std::size_t dims = 0;
    for (const auto& twin : real_dxf_files()) {
        const auto dwg = std::filesystem::path(twin).replace_extension(".dwg");
        if (!std::filesystem::exists(dwg)) continue;
        const Parsed source = parsed(read_file(twin));
        if (dimensions(source).empty()) continue;
        SCOPED_TRACE(dwg.string());
        auto d = read(read_file(dwg), dwg.string());
        ASSERT_TRUE(d) << d.error().display();
        auto out = write_with(*d, "out.dxf", WriteOptions{});
        ASSERT_TRUE(out) << out.error().display();
        dims += expect_dimensions_as_in(source, parsed(*out));
    }
    if (dims == 0) GTEST_SKIP() << "no DWG drawings with dimensions and a DXF twin under " << real_dir();
}

// So does every table: the block it names, with the same records.
TEST(DxfKeptAsRead, RealTablesKeepTheirBlocks) {
    std::size_t tables = 0;
    for (const auto& path : real_dxf_files()) {
        const std::string bytes = read_file(path);
        const Parsed source = parsed(bytes);
        const auto want = entities_of(source, "ACAD_TABLE");
        if (want.empty()) continue;
        SCOPED_TRACE(path.string());
        auto d = read(bytes, path.string());
        ASSERT_TRUE(d) << d.error().display();
        auto out = write_with(*d, "out.dxf", WriteOptions{});
        ASSERT_TRUE(out) << out.error().display();
        const Parsed written = parsed(*out);
        const auto got = entities_of(written, "ACAD_TABLE");
        for (const auto& [handle, src] : want) {
            auto it = got.find(handle);
            ASSERT_NE(it, got.end()) << handle;
            const std::string block = upper_text(src.get(2));
            ASSERT_EQ(upper_text(it->second.get(2)), block);
            ASSERT_TRUE(written.blocks.contains(block));
            EXPECT_EQ(block_shape(written.blocks.at(block)), block_shape(source.blocks.at(block)));
            ++tables;
        }
    }
    if (tables == 0) GTEST_SKIP() << "no tables under " << real_dir();
}

// What a file holds of the records the model has no form of, by handle: a text naming each
// record of those kinds with what it refers to. Dimension associations with the objects they
// follow, annotation scale data with its scale's name and the annotative mark of the entities
// holding it, draw-order tables with their pairs, text styles without a name with their font
// file, and the active layout's name.
Strings unmodelled(const Parsed& p) {
    std::map<std::string, std::string> by_handle;  // handle -> type
    std::map<std::string, std::string> scale_names;
    for (const Rec& r : p.objects)
        if (r.type() == "SCALE") scale_names[r.get(5).value_or("")] = r.get(300).value_or("");
    Strings out;
    for (const Rec& r : p.objects) {
        const std::string t = r.type(), h = r.get(5).value_or("");
        if (t == "DIMASSOC") {
            std::string refs;
            for (const auto& o : r.all(331)) refs += " " + o;
            out.push_back("DIMASSOC " + h + refs);
        } else if (t.find("OBJECTCONTEXTDATA") != std::string::npos) {
            const std::string scale = r.get(340).value_or("");
            out.push_back(t + " " + h + " " + (scale_names.contains(scale) ? scale_names[scale] : "<" + scale + ">"));
        } else if (t == "SORTENTSTABLE") {
            std::string pairs;
            const auto entities = r.all(331), sorts = r.all(5);
            for (std::size_t i = 0; i < entities.size() && i + 1 < sorts.size(); ++i)
                if (entities[i] != "0") pairs += " " + entities[i] + ":" + sorts[i + 1];
            out.push_back("SORTENTSTABLE " + h + pairs);
        }
    }
    auto mark = [&](const Rec& r) {
        const auto apps = r.all(1001);
        if (std::find(apps.begin(), apps.end(), "AcadAnnotative") != apps.end())
            out.push_back("annotative " + r.type() + " " + r.get(5).value_or(""));
    };
    for (const Rec& r : p.entities) mark(r);
    for (const auto& [name, recs] : p.blocks)
        for (const Rec& r : recs) mark(r);
    std::map<std::string, std::string> records;  // block record handle -> name
    for (const Rec& r : p.tables) {
        if (r.type() == "BLOCK_RECORD") records[r.get(5).value_or("")] = upper_text(r.get(2));
        if (r.type() == "STYLE" && r.get(2).value_or("x").find_first_not_of(' ') == std::string::npos)
            out.push_back("STYLE " + r.get(5).value_or("") + " " + r.get(3).value_or(""));
    }
    for (const Rec& r : p.objects)
        if (r.type() == "LAYOUT") {
            const auto owners = r.all(330);
            if (!owners.empty() && records[owners.back()] == "*PAPER_SPACE") out.push_back("active " + r.get(1).value_or(""));
        }
    std::sort(out.begin(), out.end());
    return out;
}

// A real drawing read and saved keeps those records under their handles, each with what it
// refers to.
TEST(DxfKeptAsRead, RealFilesKeepWhatTheModelHoldsNoFormOf) {
    std::size_t records = 0;
    for (const auto& path : real_dxf_files()) {
        SCOPED_TRACE(path.string());
        const std::string bytes = read_file(path);
        const Strings want = unmodelled(parsed(bytes));
        auto d = read(bytes, path.string());
        ASSERT_TRUE(d) << d.error().display();
        auto out = write_with(*d, "out.dxf", WriteOptions{});
        ASSERT_TRUE(out) << out.error().display();
        EXPECT_EQ(unmodelled(parsed(*out)), want);
        records += want.size();
    }
    if (records == 0) GTEST_SKIP() << "no drawings under " << real_dir();
}

// The groups of a leader tying it to its annotation, as code=value, and whether the annotation
// names the leader among its reactors.
Strings leader_tie(const Rec& r, bool with_box) {
    Strings out;
    for (std::int32_t code : {73, 74, 340, 211, 221, 212, 222, 213, 223, 233})
        if (auto v = r.get(code)) out.push_back(std::to_string(code) + "=" + *v);
    if (with_box)
        for (std::int32_t code : {40, 41})
            if (auto v = r.get(code)) out.push_back(std::to_string(code) + "=" + std::to_string(std::stod(*v)));
    return out;
}
bool names_as_reactor(const Parsed& p, const std::string& annotation, const std::string& leader) {
    for (const Rec& r : p.entities) {
        if (r.get(5) != annotation) continue;
        bool in = false;
        for (const Tag& t : r.tags.subspan(1)) {
            if (t.code == 102) in = t.value.as_str() == "{ACAD_REACTORS";
            else if (in && t.code == 330 && t.value.as_str() == leader) return true;
        }
    }
    return false;
}

// A real leader read and saved keeps its tie to its annotation (kind, hook side, box, handle and
// offsets), and its annotation keeps naming it: saved as DXF, as DWG read back, and read from
// its DWG twin (whose later releases hold no box).
TEST(DxfKeptAsRead, RealLeadersKeepTheirTieToTheirAnnotations) {
    std::size_t leaders = 0;
    for (const auto& path : real_dxf_files()) {
        const std::string bytes = read_file(path);
        const Parsed source = parsed(bytes);
        std::map<std::string, Rec> tied;
        for (const auto& [h, r] : entities_of(source, "LEADER"))
            if (r.get(340)) tied.emplace(h, r);
        if (tied.empty()) continue;
        SCOPED_TRACE(path.string());
        auto d = read(bytes, path.string());
        ASSERT_TRUE(d) << d.error().display();
        auto as_dxf = write_with(*d, "out.dxf", WriteOptions{});
        ASSERT_TRUE(as_dxf) << as_dxf.error().display();
        auto as_dwg = write_with(*d, "out.dwg", WriteOptions{});
        ASSERT_TRUE(as_dwg) << as_dwg.error().display();
        auto back = read(*as_dwg, "out.dwg");
        ASSERT_TRUE(back) << back.error().display();
        auto dwg_as_dxf = write_with(*back, "out.dxf", WriteOptions{});
        ASSERT_TRUE(dwg_as_dxf) << dwg_as_dxf.error().display();
        struct Out {
            const char* what;
            std::string bytes;
            bool with_box;
        };
        std::vector<Out> outs{{"dxf", *as_dxf, true}, {"dwg", *dwg_as_dxf, false}};
        const auto twin = std::filesystem::path(path).replace_extension(".dwg");
        if (std::filesystem::exists(twin)) {
            auto t = read(read_file(twin), twin.string());
            ASSERT_TRUE(t) << t.error().display();
            auto out = write_with(*t, "out.dxf", WriteOptions{});
            ASSERT_TRUE(out) << out.error().display();
            outs.push_back({"dwg twin", *out, false});
        }
        for (const Out& o : outs) {
            SCOPED_TRACE(o.what);
            const Parsed written = parsed(o.bytes);
            const auto got = entities_of(written, "LEADER");
            for (const auto& [h, src] : tied) {
                SCOPED_TRACE("leader " + h);
                auto it = got.find(h);
                ASSERT_NE(it, got.end());
                EXPECT_EQ(leader_tie(it->second, o.with_box), leader_tie(src, o.with_box));
                EXPECT_TRUE(names_as_reactor(written, *src.get(340), h));
            }
        }
        leaders += tied.size();
    }
    if (leaders == 0) GTEST_SKIP() << "no leaders tied to annotations under " << real_dir();
}

}  // namespace
}  // namespace brivok_io::test
