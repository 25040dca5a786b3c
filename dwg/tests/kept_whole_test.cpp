// Records the reader keeps whole (types without a program, and records whose program does not
// end where their streams end) keep their type: written to DXF under their class's or type's
// name with a proxy's groups, they come back as records of their own class, and an end marker
// kept whole still ends its polyline.
#include <algorithm>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "dwg/bridge.hpp"
#include "dwg/document.hpp"
#include "dwg/internal/proxy.hpp"
#include "dwg/internal/reader.hpp"
#include "dwg/internal/schema.hpp"
#include "dwg/internal/writer.hpp"
#include "dxf/tag_reader.hpp"
#include "dwg/tests/kit.hpp"
#include "dwg/tests/real_files.hpp"

namespace fs = std::filesystem;
namespace bd = brivok_dwg;
namespace bi = brivok_dwg::internal;

namespace {

using brivok_dwg::test::read_file;
using brivok_dwg::test::real_dir;

std::string fmt_hex(std::uint64_t h) { return fmt::format("{:X}", h); }

// The records of a DXF text in order: type, handle, owner and whether they hold a proxy's groups.
struct Rec {
    std::string type, handle, owner;
    bool proxy_groups = false;
};
std::vector<Rec> records_of(const bd::Bytes& dxf) {
    auto parsed = brivok_dxf::parse(std::string_view(reinterpret_cast<const char*>(dxf.data()), dxf.size()));
    EXPECT_TRUE(parsed);
    std::vector<Rec> out;
    if (!parsed) return out;
    for (const auto& sec : brivok_dxf::sections(*parsed)) {
        if (sec.name == "HEADER" || sec.name == "CLASSES") continue;
        for (const auto& r : brivok_dxf::records(sec.tags)) {
            Rec x{std::string(r.type), {}, {}, false};
            for (const auto& t : r.tags) {
                if ((t.code == 5 || t.code == 105) && x.handle.empty()) x.handle = t.str();
                if (t.code == 330 && x.owner.empty()) x.owner = t.str();
                if (t.code == 100 && (t.text() == "AcDbProxyEntity" || t.text() == "AcDbProxyObject")) x.proxy_groups = true;
            }
            out.push_back(std::move(x));
        }
    }
    return out;
}

// `r` as the reader keeps a record whose program misreads it: a proxy of its own type, its bits
// those of the record (none, for a record without fields of its own) and `extra` more.
std::shared_ptr<bd::Record> misread_copy(const bd::Record& r, bd::Release release, std::uint8_t extra) {
    auto out = std::make_shared<bd::Record>();
    out->common = r.common;
    out->entity = r.entity;
    out->type = r.type;
    out->schema = &bi::proxy_schema(r.entity);
    out->name = out->schema->name;
    out->fields.resize(out->schema->block.names.size());
    auto set = [&](std::string_view n, bd::Value v) { out->fields[static_cast<std::size_t>(out->schema->slot(n))] = std::move(v); };
    bd::Value v;
    v.v = std::int64_t{r.type};
    set("class_id", v);
    v.v = std::int64_t{bi::dwg_version_of(release)};
    set("version", v);
    v.v = std::int64_t{0};
    for (const char* n : {"maint", "dxf", "stored", "string_bits"}) set(n, v);
    v.v = std::int64_t{extra};
    set("data_bits", v);
    v.v = std::vector<std::uint8_t>{0xA5};
    set("data", v);
    v.v = std::vector<std::uint8_t>{};
    set("strings", v);
    v.v = bd::Items(0, 1);
    set("handles", v);
    return out;
}

}  // namespace

// A polyline's end marker that its program misreads is kept whole, and is still the end of its
// polyline: written to DXF as a SEQEND after the vertices, owned by the polyline, with no stray
// record beside it; read into DWG again it is the polyline's one end marker.
TEST(DwgKeptWhole, AMisreadEndMarkerStillEndsItsPolyline) {
    int checked = 0;
    for (const char* file : {"2007/PolyLine3D.dwg", "2010/PolyLine3D.dwg", "2013/PolyLine3D.dwg"}) {
        const fs::path path = real_dir() / file;
        if (!fs::exists(path)) continue;
        SCOPED_TRACE(file);
        const bd::Bytes original = read_file(path);
        auto doc = bi::read_dwg(original);
        ASSERT_TRUE(doc) << doc.error();
        auto seqend = std::find_if(doc->entities.begin(), doc->entities.end(), [](const auto& e) { return e->name == "SEQEND"; });
        ASSERT_NE(seqend, doc->entities.end());
        const std::uint64_t handle = (*seqend)->common.handle, polyline = (*seqend)->common.owner;
        *seqend = misread_copy(**seqend, doc->release, 5);
        auto damaged = bi::write_document(*doc);
        ASSERT_TRUE(damaged) << damaged.error();

        bi::ReadReport report;
        auto again = bi::read_dwg(*damaged, {}, &report);
        ASSERT_TRUE(again) << again.error();
        ASSERT_EQ(report.misreads.size(), 1u);
        EXPECT_EQ(report.misreads[0].handle, handle);
        EXPECT_EQ(report.misreads[0].type, "SEQEND");

        auto dxf = bd::native::dwg_to_dxf(*damaged);
        ASSERT_TRUE(dxf) << dxf.error();
        const auto recs = records_of(*dxf);
        EXPECT_TRUE(std::none_of(recs.begin(), recs.end(), [](const Rec& r) { return r.type.starts_with("ACAD_PROXY"); }));
        auto at = std::find_if(recs.begin(), recs.end(), [&](const Rec& r) { return r.handle == fmt_hex(polyline); });
        ASSERT_NE(at, recs.end());
        ++at;
        while (at != recs.end() && at->type == "VERTEX") ++at;
        ASSERT_NE(at, recs.end());
        EXPECT_EQ(at->type, "SEQEND");
        EXPECT_EQ(at->handle, fmt_hex(handle));
        EXPECT_EQ(at->owner, fmt_hex(polyline));
        EXPECT_EQ(std::count_if(recs.begin(), recs.end(), [](const Rec& r) { return r.type == "SEQEND"; }), 1);

        auto rewritten = bd::native::dxf_to_dwg_as(*dxf, std::string(original.begin(), original.begin() + 6));
        ASSERT_TRUE(rewritten) << rewritten.error();
        bi::ReadReport clean;
        auto back = bi::read_dwg(*rewritten, {}, &clean);
        ASSERT_TRUE(back) << back.error();
        EXPECT_TRUE(clean.misreads.empty());
        EXPECT_EQ(back->entities.size(), doc->entities.size());
        EXPECT_EQ(std::count_if(back->entities.begin(), back->entities.end(), [](const auto& e) { return e->name == "SEQEND"; }), 1);
        ++checked;
    }
    if (checked == 0) GTEST_SKIP() << "no corpus under " << real_dir();
}

// Records of classes without a program are written under their class's name with a proxy's
// groups (the class number in group 91), and go back into DWG of their release as records of
// their own class with the bits they were read with.
TEST(DwgKeptWhole, RecordsWithoutAProgramKeepTheirClassName) {
    const fs::path path = real_dir() / "2010" / "gh209_1.dwg";
    if (!fs::exists(path)) GTEST_SKIP() << "no corpus under " << real_dir();
    const bd::Bytes original = read_file(path);
    auto doc = bi::read_dwg(original);
    ASSERT_TRUE(doc) << doc.error();
    auto dxf = bd::native::dwg_to_dxf(original);
    ASSERT_TRUE(dxf) << dxf.error();
    const auto recs = records_of(*dxf);
    std::map<std::string, int> named;
    for (const Rec& r : recs) {
        EXPECT_FALSE(r.type.starts_with("ACAD_PROXY")) << r.handle;
        if (r.proxy_groups) ++named[r.type];
    }
    // The classes the file holds that no program reads (which ones is up to the programs there are).
    std::map<std::string, int> kept;
    for (const auto& o : doc->objects)
        if (bi::is_proxy(*o) && o->type >= 500) ++kept[std::string(bi::kept_type_name(*o, *doc))];
    ASSERT_FALSE(kept.empty());
    for (const auto& [type, n] : kept) EXPECT_EQ(named[type], n) << type;

    auto again = bd::native::dxf_to_dwg_as(*dxf, "AC1024");
    ASSERT_TRUE(again) << again.error();
    auto back = bi::read_dwg(*again);
    ASSERT_TRUE(back) << back.error();
    for (const auto& [type, n] : kept) {
        SCOPED_TRACE(type);
        auto find = [&](const bd::Document& d) -> const bd::Record* {
            for (const auto& o : d.objects)
                if (bi::kept_type_name(*o, d) == type) return o.get();
            return nullptr;
        };
        const bd::Record* before = find(*doc);
        const bd::Record* after = find(*back);
        ASSERT_NE(before, nullptr);
        ASSERT_NE(after, nullptr);
        EXPECT_GE(after->type, 500);  // its class's number, not a proxy's
        EXPECT_NE(after->type, bi::proxy_object_type);
        EXPECT_EQ(bi::fv(*after, "data").bytes(), bi::fv(*before, "data").bytes());
    }
}

// A record of a class no program reads goes under its class to another release that keeps texts
// where its bits keep them (in the data up to R2004, in their own stream from R2007), with the
// same bits; across that line it goes as a proxy that names the release its bits are in.
TEST(DwgKeptWhole, ClassesWithoutAProgramGoUnderTheirClassWhereTextsStayPut) {
    struct Case {
        const char* file;
        const char* target;
        bool own_class;
    };
    const Case cases[] = {
        {"2010/gh209_1.dwg", "AC1021", true},     {"2010/gh209_1.dwg", "AC1027", true},
        {"2010/gh209_1.dwg", "AC1032", true},     {"2010/gh209_1.dwg", "AC1018", false},
        {"2000/PolyLine2D.dwg", "AC1018", true}, {"2000/PolyLine2D.dwg", "AC1024", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(fmt::format("{} as {}", c.file, c.target));
        const fs::path path = real_dir() / c.file;
        if (!fs::exists(path)) GTEST_SKIP() << "no corpus under " << real_dir();
        const bd::Bytes original = read_file(path);
        auto doc = bi::read_dwg(original);
        ASSERT_TRUE(doc) << doc.error();
        auto dxf = bd::native::dwg_to_dxf(original);
        ASSERT_TRUE(dxf) << dxf.error();
        auto again = bd::native::dxf_to_dwg_as(*dxf, c.target);
        ASSERT_TRUE(again) << again.error();
        auto back = bi::read_dwg(*again);
        ASSERT_TRUE(back) << back.error();
        std::map<std::uint64_t, const bd::Record*> by_handle;
        for (const auto& o : back->objects) by_handle[o->common.handle] = o.get();
        int checked = 0;
        for (const auto& o : doc->objects) {
            if (!bi::is_proxy(*o) || o->type < 500) continue;
            const std::string name(bi::kept_type_name(*o, *doc));
            if (name == o->schema->name) continue;  // a class some program reads
            SCOPED_TRACE(name);
            auto it = by_handle.find(o->common.handle);
            ASSERT_NE(it, by_handle.end());
            const bd::Record& after = *it->second;
            ASSERT_TRUE(bi::is_proxy(after));
            if (c.own_class) {
                ASSERT_GE(after.type, 500);
                EXPECT_EQ(back->classes.at(after.type - 500u).dxf, name);
            } else {
                EXPECT_EQ(after.type, bi::proxy_object_type);
                EXPECT_EQ(bi::fv(after, "version").integer(), bi::dwg_version_of(doc->release));
            }
            // Across the line the texts follow the data bits, which stay as they were.
            EXPECT_EQ(bi::fv(after, "data_bits").integer(),
                      bi::fv(*o, "data_bits").integer() + (c.own_class ? 0 : bi::fv(*o, "string_bits").integer()));
            ++checked;
        }
        EXPECT_GT(checked, 0);
    }
}

// The graphics an entity kept as read carries (an underlay's, a section's, a surface's or a
// mesh's) cross between DWG and DXF both ways in every release, as the file held them.
TEST(DwgKeptWhole, EntityGraphicsCrossBetweenDwgAndDxf) {
    using Graphics = std::map<std::uint64_t, std::vector<std::uint8_t>>;
    auto graphics_of = [](const bd::Document& doc) {
        Graphics out;
        for (const auto& e : doc.entities)
            if (e->common.graphics && !e->common.graphics->empty()) out[e->common.handle] = *e->common.graphics;
        return out;
    };
    for (const char* file : {"2004/Underlay.dwg", "2018/LiveSection1.dwg", "2004/Surface.dwg", "2004/Underlay.dxf",
                             "2018/LiveSection1.dxf", "2004/Surface.dxf"}) {
        const fs::path path = real_dir() / file;
        if (!fs::exists(path)) GTEST_SKIP() << "no corpus under " << real_dir();
        const bd::Bytes original = read_file(path);
        bd::Bytes dxf = original;
        Graphics expected;
        if (path.extension() == ".dwg") {
            auto doc = bi::read_dwg(original);
            ASSERT_TRUE(doc) << doc.error();
            expected = graphics_of(*doc);
            auto made = bd::native::dwg_to_dxf(original);
            ASSERT_TRUE(made) << made.error();
            dxf = std::move(*made);
        } else {
            auto doc = bi::read_dwg(*bd::native::dxf_to_dwg_as(original, "AC1018"));
            ASSERT_TRUE(doc) << doc.error();
            expected = graphics_of(*doc);
        }
        // An underlay's graphics hold no more than their own size.
        if (std::string_view(file).starts_with("2004/Underlay")) {
            ASSERT_EQ(expected.size(), 3u);
            EXPECT_EQ(expected.begin()->second, (std::vector<std::uint8_t>{8, 0, 0, 0, 0, 0, 0, 0}));
        }
        EXPECT_FALSE(expected.empty()) << file;
        for (const char* target : {"AC1015", "AC1018", "AC1021", "AC1024", "AC1027", "AC1032"}) {
            SCOPED_TRACE(fmt::format("{} as {}", file, target));
            auto dwg = bd::native::dxf_to_dwg_as(dxf, target);
            ASSERT_TRUE(dwg) << dwg.error();
            auto back = bi::read_dwg(*dwg);
            ASSERT_TRUE(back) << back.error();
            const Graphics got = graphics_of(*back);
            for (const auto& [h, g] : expected) {
                SCOPED_TRACE(fmt_hex(h));
                auto it = got.find(h);
                ASSERT_NE(it, got.end());
                EXPECT_EQ(it->second, g);
            }
        }
    }
}
