// The objects every drawing holds in the newer releases (materials, visual styles, the scale
// list, the standard table and multileader styles, the view styles), added when the drawing
// lacks them: written, read back, consistent with the header and never doubled.
#include <map>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "dwg/bridge.hpp"
#include "dwg/internal/complete_defaults.hpp"
#include "dwg/internal/container.hpp"
#include "dwg/internal/dxf_in.hpp"
#include "dwg/internal/objects.hpp"
#include "dwg/internal/reader.hpp"
#include "dwg/internal/schema.hpp"
#include "dwg/internal/writer.hpp"
#include "dwg/tests/real_files.hpp"

namespace bd = brivok_dwg;
namespace bi = brivok_dwg::internal;

namespace {

// A written file read back with the programs of the default-only types too (readers leave
// those types out): its header and classes, and every object decoded.
struct Drawing {
    bd::Document doc;
    std::map<std::uint64_t, std::shared_ptr<bd::Record>> by_handle;
    std::vector<std::shared_ptr<bd::Record>> entities;
    std::map<std::string, std::size_t> types;  // object counts by name
    std::size_t misread = 0;

    explicit Drawing(const bd::Bytes& dwg) {
        auto read = bi::read_dwg(dwg);
        EXPECT_TRUE(read) << read.error();
        if (!read) return;
        doc = std::move(*read);
        auto c = bi::read_container(dwg, doc.release, 1u << 30);
        EXPECT_TRUE(c) << c.error();
        if (!c) return;
        auto map = bi::decode_map(c->handles, c->objects->size());
        EXPECT_TRUE(map) << map.error();
        if (!map) return;
        bi::ObjectContext ctx{doc.release, &doc.classes, {}, c->objects};
        for (const bd::Class& k : doc.classes) ctx.class_schemas.push_back(bi::default_schema(k.dxf));
        for (const auto& e : *map) {
            auto o = bi::decode_object(e.offset, e.handle, ctx);
            EXPECT_TRUE(o) << o.error();
            if (!o) continue;
            if (o->outcome == bi::Outcome::Misread) ++misread;
            if (o->outcome != bi::Outcome::Decoded) continue;
            if (o->rec->entity) {
                entities.push_back(o->rec);
                continue;
            }
            by_handle[o->rec->common.handle] = o->rec;
            ++types[o->rec->name];
        }
    }
    const bd::Record* find(std::uint64_t h) const {
        auto it = by_handle.find(h);
        return it == by_handle.end() ? nullptr : it->second.get();
    }
    // The entries of a dictionary, by name.
    std::map<std::string, std::uint64_t> entries(const bd::Record* dict) const {
        std::map<std::string, std::uint64_t> out;
        if (!dict) return out;
        for (auto item : bi::fv(*dict, "items").items()) {
            EXPECT_FALSE(out.contains(item[0].text().str())) << "entry " << item[0].text() << " twice";
            out[item[0].text().str()] = item[1].handle();
        }
        return out;
    }
    std::map<std::string, std::uint64_t> root() const {
        return entries(find(header_handle("@DICTIONARY_NAMED_OBJECTS")));
    }
    std::uint64_t header_handle(std::string_view name) const {
        const bd::Value* v = doc.header.find(name);
        return v ? v->handle() : 0;
    }
};

const std::string bare_dxf =
    "  0\r\nSECTION\r\n  2\r\nHEADER\r\n  9\r\n$ACADVER\r\n  1\r\nAC1032\r\n  0\r\nENDSEC\r\n"
    "  0\r\nSECTION\r\n  2\r\nENTITIES\r\n  0\r\nLINE\r\n  8\r\nWalls\r\n 10\r\n1\r\n 20\r\n2\r\n 11\r\n3\r\n"
    " 21\r\n4\r\n  0\r\nVIEWPORT\r\n  8\r\n0\r\n 67\r\n1\r\n 10\r\n5\r\n 20\r\n4\r\n 30\r\n0\r\n 40\r\n10\r\n"
    " 41\r\n8\r\n 68\r\n1\r\n 69\r\n1\r\n  0\r\nENDSEC\r\n  0\r\nEOF\r\n";

// Reads `dwg` back, with every object decoded, and checks the default objects and the handles
// that point at them.
void check_defaults(const bd::Bytes& dwg, bd::Release r) {
    Drawing d(dwg);
    EXPECT_EQ(d.misread, 0u);
    EXPECT_EQ(d.doc.release, r);
    EXPECT_EQ(d.types["MATERIAL"], 3u);
    EXPECT_EQ(d.types["VISUALSTYLE"], 24u);
    EXPECT_EQ(d.types["SCALE"], 33u);
    EXPECT_EQ(d.types["TABLESTYLE"], 1u);
    EXPECT_EQ(d.types["MLEADERSTYLE"], 2u);
    EXPECT_EQ(d.types["ACDBSECTIONVIEWSTYLE"], 1u);
    EXPECT_EQ(d.types["ACDBDETAILVIEWSTYLE"], 1u);

    std::uint64_t root_h = d.header_handle("@DICTIONARY_NAMED_OBJECTS");
    auto root = d.root();
    // Each default sits in its dictionary, owned by it and named as its entry.
    static const std::pair<const char*, const char*> dicts[] = {
        {"ACAD_MATERIAL", "MATERIAL"},        {"ACAD_VISUALSTYLE", "VISUALSTYLE"},
        {"ACAD_SCALELIST", "SCALE"},          {"ACAD_TABLESTYLE", "TABLESTYLE"},
        {"ACAD_MLEADERSTYLE", "MLEADERSTYLE"}, {"ACAD_SECTIONVIEWSTYLE", "ACDBSECTIONVIEWSTYLE"},
        {"ACAD_DETAILVIEWSTYLE", "ACDBDETAILVIEWSTYLE"}};
    for (auto [dict, type] : dicts) {
        SCOPED_TRACE(dict);
        ASSERT_TRUE(root.contains(dict));
        const bd::Record* dr = d.find(root.at(dict));
        ASSERT_NE(dr, nullptr);
        EXPECT_EQ(dr->common.owner, root_h);
        auto items = d.entries(dr);
        EXPECT_EQ(items.size(), d.types[type]);
        for (const auto& [key, h] : items) {
            const bd::Record* o = d.find(h);
            ASSERT_NE(o, nullptr) << key;
            EXPECT_EQ(o->name, type);
            EXPECT_EQ(o->common.owner, dr->common.handle);
            if (std::string_view(type) == "MATERIAL" || std::string_view(type) == "VISUALSTYLE") {
                EXPECT_EQ(bi::fv(*o, "name").text(), key);
            }
        }
    }
    auto materials = d.entries(d.find(root.at("ACAD_MATERIAL")));
    auto styles = d.entries(d.find(root.at("ACAD_VISUALSTYLE")));
    EXPECT_EQ(materials.size(), 3u);
    EXPECT_TRUE(materials.contains("ByLayer") && materials.contains("ByBlock") && materials.contains("Global"));
    EXPECT_TRUE(styles.contains("2dWireframe"));
    if (r >= bd::Release::AC1018) {
        EXPECT_EQ(d.header_handle("@DICTIONARY_MATERIALS"), root.at("ACAD_MATERIAL"));
    }
    if (r >= bd::Release::AC1021) {
        EXPECT_EQ(d.header_handle("@DICTIONARY_VISUALSTYLE"), root.at("ACAD_VISUALSTYLE"));
        EXPECT_EQ(d.header_handle("CMATERIAL"), materials["ByLayer"]);
        for (const auto& [h, o] : d.by_handle) {
            if (o->name == "LAYER") {
                EXPECT_EQ(bi::fv(*o, "material").handle(), materials["Global"]);
            }
            if (o->name == "VPORT") {
                EXPECT_EQ(bi::fv(*o, "visual_style").handle(), styles["2dWireframe"]);
            }
        }
        std::size_t viewports = 0;
        for (const auto& e : d.entities) {
            if (e->name == "VIEWPORT") {
                EXPECT_EQ(bi::fv(*e, "visual_style").handle(), styles["2dWireframe"]);
                ++viewports;
            }
        }
        EXPECT_EQ(viewports, 1u);
    }
    // The variables naming the current styles name defaults that exist.
    auto vars = d.entries(d.find(root.at("AcDbVariableDictionary")));
    for (auto [var, dict] : {std::pair{"CMLEADERSTYLE", "ACAD_MLEADERSTYLE"}, std::pair{"CTABLESTYLE", "ACAD_TABLESTYLE"},
                             std::pair{"CVIEWSECTIONSTYLE", "ACAD_SECTIONVIEWSTYLE"}}) {
        ASSERT_TRUE(vars.contains(var)) << var;
        const bd::Record* v = d.find(vars.at(var));
        ASSERT_NE(v, nullptr);
        EXPECT_TRUE(d.entries(d.find(root.at(dict))).contains(bi::fv(*v, "value").text().str())) << var;
    }
    // The section view style's linetypes and text style resolve to entries of the drawing.
    const bd::Record* section = d.find(d.entries(d.find(root.at("ACAD_SECTIONVIEWSTYLE"))).begin()->second);
    ASSERT_NE(section, nullptr);
    std::size_t refs = 0;
    for (const char* name : {"identifier_style", "arrow_start", "arrow_end", "plane_ltype", "bend_ltype", "label_style"})
        if (std::uint64_t h = bi::fv(*section, name).handle()) {
            const bd::Record* t = d.find(h);
            ASSERT_NE(t, nullptr);
            EXPECT_TRUE(t->name == "LTYPE" || t->name == "STYLE") << t->name;
            ++refs;
        }
    EXPECT_GT(refs, 0u);
    // Its plane and bend lines are continuous, as real files hold them: no linetype the drawing
    // never had is made for them.
    for (const char* name : {"plane_ltype", "bend_ltype"}) {
        const bd::Record* t = d.find(bi::fv(*section, name).handle());
        ASSERT_NE(t, nullptr) << name;
        EXPECT_EQ(bi::fv(*t, "name").text().str(), "Continuous") << name;
    }
    for (const auto& [h, rec] : d.by_handle)
        if (rec->name == "LTYPE") {
            const std::string n = bi::fv(*rec, "name").text().str();
            EXPECT_TRUE(n == "ByBlock" || n == "ByLayer" || n == "Continuous") << n;
        }
    // The classes count what the file holds (from R2004).
    for (const bd::Class& c : d.doc.classes) {
        if (c.dxf == "MATERIAL" && r >= bd::Release::AC1018) {
            EXPECT_EQ(c.instances, 3u);
        }
    }
}

}  // namespace

TEST(DwgDefaults, ADrawingWithoutThemGetsTheDefaultObjects) {
    const bd::Bytes bytes(bare_dxf.begin(), bare_dxf.end());
    for (bd::Release r : bd::all_releases) {
        SCOPED_TRACE(std::string(bd::release_code(r)));
        auto dwg = bd::native::dxf_to_dwg_as(bytes, bd::release_code(r));
        ASSERT_TRUE(dwg) << dwg.error();
        check_defaults(*dwg, r);
    }
}

// The multileader styles' flag for their newer fields follows the release written, from one
// document written in turn as several releases; the document itself is left as it was.
TEST(DwgDefaults, MultileaderStylesTakeTheFormatOfEachReleaseWritten) {
    const bd::Bytes bytes(bare_dxf.begin(), bare_dxf.end());
    auto read = bi::read_dxf(bytes);
    ASSERT_TRUE(read) << read.error();
    auto flags = [](const std::vector<std::shared_ptr<bd::Record>>& records) {
        std::vector<std::int64_t> out;
        for (const auto& r : records)
            if (r && r->name == "MLEADERSTYLE") out.push_back(bi::fv(*r, "new_format").integer());
        return out;
    };
    const auto before = flags(read->doc.objects);
    ASSERT_EQ(before.size(), 2u);
    for (bd::Release r : {bd::Release::AC1018, bd::Release::AC1024, bd::Release::AC1021, bd::Release::AC1015,
                          bd::Release::AC1032}) {
        SCOPED_TRACE(std::string(bd::release_code(r)));
        read->doc.release = r;
        auto dwg = bi::write_document(read->doc);
        ASSERT_TRUE(dwg) << dwg.error();
        Drawing d(*dwg);
        std::size_t styles = 0;
        for (const auto& [h, rec] : d.by_handle) {
            if (rec->name != "MLEADERSTYLE") continue;
            ++styles;
            EXPECT_EQ(bi::fv(*rec, "new_format").integer(), r >= bd::Release::AC1024 ? 1 : 0) << h;
        }
        EXPECT_EQ(styles, 2u);
        EXPECT_EQ(flags(read->doc.objects), before);
    }
}

// A drawing that holds them already keeps its own: through DXF and back to DWG (in another
// release) nothing is doubled.
TEST(DwgDefaults, ADrawingThatHasThemGetsNoSecondCopy) {
    const bd::Bytes bytes(bare_dxf.begin(), bare_dxf.end());
    auto first = bd::native::dxf_to_dwg_as(bytes, "AC1032");
    ASSERT_TRUE(first) << first.error();
    auto dxf = bd::native::dwg_to_dxf(*first);
    ASSERT_TRUE(dxf) << dxf.error();
    for (bd::Release r : {bd::Release::AC1018, bd::Release::AC1024, bd::Release::AC1032}) {
        SCOPED_TRACE(std::string(bd::release_code(r)));
        auto again = bd::native::dxf_to_dwg_as(*dxf, bd::release_code(r));
        ASSERT_TRUE(again) << again.error();
        check_defaults(*again, r);
    }
}

// A drawing's own multileader styles stand for the defaults: one without "Annotative" (purged or
// renamed) gets no new one, or every save would bring it back.
TEST(DwgDefaults, ADrawingsOwnMultileaderStylesGetNoDefaultBeside) {
    const bd::Bytes bytes(bare_dxf.begin(), bare_dxf.end());
    auto first = bd::native::dxf_to_dwg_as(bytes, "AC1032");
    ASSERT_TRUE(first) << first.error();
    auto dxf = bd::native::dwg_to_dxf(*first);
    ASSERT_TRUE(dxf) << dxf.error();
    // The DXF without the "Annotative" style: its dictionary entry and its record.
    std::vector<std::string> lines;
    std::string line;
    for (char c : *dxf) {
        if (c == '\n') {
            if (!line.empty() && line.back() == '\r') line.pop_back();
            lines.push_back(std::move(line));
            line.clear();
        } else {
            line += c;
        }
    }
    std::string handle;
    for (std::size_t i = 0; i + 3 < lines.size(); i += 2) {
        if (lines[i] == "  3" && lines[i + 1] == "Annotative" && lines[i + 2] == "350") handle = lines[i + 3];
    }
    ASSERT_FALSE(handle.empty());
    std::string kept;
    for (std::size_t i = 0; i + 1 < lines.size(); i += 2) {
        if (lines[i] == "  3" && lines[i + 1] == "Annotative" && lines[i + 3] == handle) {
            i += 2;
            continue;
        }
        if (lines[i] == "  0" && lines[i + 1] == "MLEADERSTYLE" && lines[i + 3] == handle) {
            while (i + 2 < lines.size() && lines[i + 2] != "  0") i += 2;
            continue;
        }
        kept += lines[i] + "\r\n" + lines[i + 1] + "\r\n";
    }
    for (bd::Release r : {bd::Release::AC1018, bd::Release::AC1032}) {
        SCOPED_TRACE(std::string(bd::release_code(r)));
        auto again = bd::native::dxf_to_dwg_as(bd::Bytes(kept.begin(), kept.end()), bd::release_code(r));
        ASSERT_TRUE(again) << again.error();
        Drawing d(*again);
        EXPECT_EQ(d.misread, 0u);
        EXPECT_EQ(d.types["MLEADERSTYLE"], 1u);
        auto styles = d.entries(d.find(d.root().at("ACAD_MLEADERSTYLE")));
        EXPECT_EQ(styles.size(), 1u);
        EXPECT_TRUE(styles.contains("Standard"));
    }
}

// Real drawings bring their own: what their DXF holds of these objects is kept or, where the
// DXF reader leaves it out, replaced once, and the header's current material follows.
TEST(DwgDefaults, RealDrawingsGetEachDefaultOnce) {
    int checked = 0;
    for (const char* name : {"2004/material.dxf", "2013/Leader.dxf", "2018/Leader.dxf"}) {
        auto path = bd::test::real_dir() / name;
        if (!std::filesystem::exists(path)) continue;
        SCOPED_TRACE(name);
        auto read = bi::read_dxf(bd::test::read_file(path));
        ASSERT_TRUE(read) << read.error();
        for (bd::Release r : {bd::Release::AC1018, bd::Release::AC1032}) {
            SCOPED_TRACE(std::string(bd::release_code(r)));
            read->doc.release = r;
            auto dwg = bi::write_document(read->doc);
            ASSERT_TRUE(dwg) << dwg.error();
            Drawing d(*dwg);
            EXPECT_EQ(d.misread, 0u);
            for (const auto& [h, o] : d.by_handle)
                if (o->name == "DICTIONARY") d.entries(o.get());  // no entry twice
            auto root = d.root();
            auto materials = d.entries(d.find(root["ACAD_MATERIAL"]));
            EXPECT_EQ(d.types["MATERIAL"], materials.size());
            EXPECT_EQ(d.types["VISUALSTYLE"], d.entries(d.find(root["ACAD_VISUALSTYLE"])).size());
            EXPECT_EQ(d.types["SCALE"], d.entries(d.find(root["ACAD_SCALELIST"])).size());
            ASSERT_TRUE(materials.contains("ByLayer"));
            if (r >= bd::Release::AC1021) {
                EXPECT_EQ(d.header_handle("CMATERIAL"), materials["ByLayer"]);
            }
        }
        ++checked;
    }
    if (checked == 0) GTEST_SKIP() << "no corpus";
}

namespace {

std::uint32_t le32_at(const bd::Bytes& b, std::size_t at) {
    return static_cast<std::uint32_t>(b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<std::uint32_t>(b[at + 3]) << 24);
}

// The segments of a data store by name (the data segments by name and index), checking that the
// segment index points at each one's header.
std::map<std::string, bd::Bytes> data_store_segments(const bd::Bytes& ds) {
    std::map<std::string, bd::Bytes> out;
    EXPECT_GE(ds.size(), 0x80u);
    if (ds.size() < 0x80) return out;
    EXPECT_EQ(std::string(ds.begin(), ds.begin() + 4), "jard");
    EXPECT_EQ(le32_at(ds, 0x34), ds.size());
    std::size_t index_at = le32_at(ds, 0x18), count = le32_at(ds, 0x20);
    for (std::size_t i = 0; i < count; ++i) {
        std::size_t e = index_at + 0x30 + i * 12;
        if (e + 12 > ds.size()) {
            ADD_FAILURE() << "segment index runs past the end";
            break;
        }
        std::size_t at = le32_at(ds, e), size = le32_at(ds, e + 8);
        if (size == 0) continue;
        if (at + size > ds.size()) {
            ADD_FAILURE() << "segment " << i << " runs past the end";
            continue;
        }
        EXPECT_EQ(ds[at] | ds[at + 1] << 8, 0xD5AC);
        EXPECT_EQ(le32_at(ds, at + 8), i);
        EXPECT_EQ(le32_at(ds, at + 0x10), size);
        std::string name(ds.begin() + static_cast<std::ptrdiff_t>(at + 2), ds.begin() + static_cast<std::ptrdiff_t>(at + 8));
        if (name == "_data_") name += std::to_string(i);
        out[name] = bd::Bytes(ds.begin() + static_cast<std::ptrdiff_t>(at + 0x30), ds.begin() + static_cast<std::ptrdiff_t>(at + size));
    }
    return out;
}

}  // namespace

// From R2013 the file holds an empty data store laid out as real files of the release lay it out:
// the same schemas, no data records.
TEST(DwgDefaults, TheDataStoreIsWrittenEmptyFromR2013) {
    const bd::Bytes bytes(bare_dxf.begin(), bare_dxf.end());
    const std::pair<bd::Release, const char*> cases[] = {{bd::Release::AC1018, nullptr}, {bd::Release::AC1024, nullptr},
                                                         {bd::Release::AC1027, "2013/circle.dwg"},
                                                         {bd::Release::AC1032, "2018/Point.dwg"}};
    for (auto [r, real] : cases) {
        SCOPED_TRACE(std::string(bd::release_code(r)));
        auto dwg = bd::native::dxf_to_dwg_as(bytes, bd::release_code(r));
        ASSERT_TRUE(dwg) << dwg.error();
        auto c = bi::read_container(*dwg, r, 1u << 30, true);
        ASSERT_TRUE(c) << c.error();
        if (!real) {
            EXPECT_TRUE(c->data_store.empty());
            continue;
        }
        auto ours = data_store_segments(c->data_store);
        ASSERT_TRUE(ours.contains("datidx") && ours.contains("search") && ours.contains("schidx") &&
                    ours.contains("schdat"));
        EXPECT_EQ(le32_at(ours["datidx"], 0), 0u);  // no data records
        EXPECT_EQ(le32_at(ours["search"], 0), 0u);
        auto path = bd::test::real_dir() / real;
        if (!std::filesystem::exists(path)) continue;
        bd::Bytes file = bd::test::read_file(path);
        auto rc = bi::read_container(file, r, 1u << 30, true);
        ASSERT_TRUE(rc) << rc.error();
        auto theirs = data_store_segments(rc->data_store);
        for (const char* s : {"schidx", "schdat", "segidx", "datidx", "search"}) {
            ASSERT_TRUE(theirs.contains(s)) << s;
            EXPECT_EQ(ours[s].size(), theirs[s].size()) << s;
        }
        EXPECT_EQ(ours["schidx"], theirs["schidx"]);
        EXPECT_EQ(ours["schdat"], theirs["schdat"]);
    }
}
