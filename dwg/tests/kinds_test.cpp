// Kinds and forms that DWG files hold beyond the plain entities: dimension associations, proxies
// through the DXF exchange, extension dictionaries of table heads, a drawing's own scale list.
#include <filesystem>
#include <charconv>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "dwg/bridge.hpp"
#include "dwg/internal/dxf_in.hpp"
#include "dwg/internal/reader.hpp"
#include "dwg/internal/schema.hpp"
#include "dwg/internal/writer.hpp"
#include "dwg/tests/kit.hpp"
#include "dwg/tests/real_files.hpp"

namespace fs = std::filesystem;
namespace bd = brivok_dwg;
namespace bi = brivok_dwg::internal;

namespace {

using brivok_dwg::test::read_file;
using brivok_dwg::test::real_dir;
using brivok_dwg::test::first_of;
using brivok_dwg::test::text_of;

constexpr bd::Release writable[] = {bd::Release::AC1015, bd::Release::AC1018, bd::Release::AC1021,
                                    bd::Release::AC1024, bd::Release::AC1027, bd::Release::AC1032};

// The class names the proxies of a document name, counted.
std::map<std::string, int> proxy_classes(const bd::Document& doc) {
    std::map<std::string, int> out;
    for (const auto* list : {&doc.entities, &doc.objects})
        for (const auto& r : *list)
            if ((r->name == "ACAD_PROXY_ENTITY" || r->name == "ACAD_PROXY_OBJECT") && r->type >= 500 &&
                r->type - 500u < doc.classes.size())
                ++out[doc.classes[r->type - 500u].dxf];
    return out;
}

}  // namespace

// A dimension association goes into every release with its references, and comes back with
// the values its DXF gave it.
TEST(DwgKinds, DimensionAssociationsInEveryRelease) {
    fs::path f = real_dir() / "2000" / "TS1.dxf";
    if (!fs::exists(f)) GTEST_SKIP() << "no " << f;
    for (bd::Release r : writable) {
        SCOPED_TRACE(std::string(bd::release_code(r)));
        auto dwg = bd::native::dxf_to_dwg_as(read_file(f), bd::release_code(r));
        ASSERT_TRUE(dwg) << dwg.error();
        bi::ReadReport report;
        auto doc = bi::read_dwg(*dwg, {}, &report);
        ASSERT_TRUE(doc) << doc.error();
        EXPECT_TRUE(report.misreads.empty());
        const bd::Record* a = first_of(*doc, "DIMASSOC");
        ASSERT_NE(a, nullptr);
        EXPECT_EQ(bi::fv(*a, "flags").integer(), 2);
        const bd::Items& refs = bi::fv(*a, "refs").items();
        ASSERT_EQ(refs.size(), 1u);
        const bi::Block* item = bi::item_block(a->schema->block, "refs");
        EXPECT_EQ(refs[0][static_cast<std::size_t>(item->slot_of("osnap"))].integer(), 3);
        EXPECT_EQ(refs[0][static_cast<std::size_t>(item->slot_of("subent"))].integer(), 2);
        EXPECT_EQ(refs[0][static_cast<std::size_t>(item->slot_of("class_name"))].text(), "AcDbOsnapPointRef");
        EXPECT_EQ(refs[0][static_cast<std::size_t>(item->slot_of("mains"))].items().size(), 1u);
    }
}

// An association to an intersection, a form the program does not write, is kept as a proxy and
// comes back as the DXF record it was.
TEST(DwgKinds, AnIntersectionAssociationComesBackWhole) {
    const std::string dxf =
        "0\nSECTION\n2\nHEADER\n9\n$ACADVER\n1\nAC1032\n0\nENDSEC\n"
        "0\nSECTION\n2\nENTITIES\n0\nLINE\n5\n2A\n8\n0\n10\n0\n20\n0\n11\n1\n21\n1\n0\nENDSEC\n"
        "0\nSECTION\n2\nOBJECTS\n0\nDICTIONARY\n5\nC\n330\n0\n100\nAcDbDictionary\n3\nMY_ASSOC\n350\n40\n"
        "0\nDIMASSOC\n5\n40\n330\nC\n100\nAcDbDimAssoc\n330\n0\n90\n1\n70\n0\n71\n0\n1\nAcDbOsnapPointRef\n"
        "72\n6\n331\n2A\n73\n1\n91\n0\n40\n0.0\n10\n0.0\n20\n0.0\n30\n0.0\n332\n2A\n74\n1\n92\n0\n75\n0\n"
        "0\nENDSEC\n0\nEOF\n";
    for (bd::Release r : writable) {
        SCOPED_TRACE(std::string(bd::release_code(r)));
        auto dwg = bd::native::dxf_to_dwg_as(bd::Bytes(dxf.begin(), dxf.end()), bd::release_code(r));
        ASSERT_TRUE(dwg) << dwg.error();
        auto back = bd::native::dwg_to_dxf(*dwg);
        ASSERT_TRUE(back) << back.error();
        const std::string t = text_of(*back);
        const auto at = t.find("\nDIMASSOC\r\n");
        ASSERT_NE(at, std::string::npos);
        EXPECT_NE(t.find("332\r\n", at), std::string::npos);
    }
}

// Real drawings go to DXF text and back to DWG of their release: every proxy names the class it
// named (drawings whose class lists repeat a class included), an entity proxy among the objects
// comes back as one, and a table head keeps its extension dictionary.
TEST(DwgKinds, ProxiesAndTableDictionariesThroughDxf) {
    const char* names[] = {"2000/PolyLine2D.dwg", "2007/Constraints.dwg", "2013/gh44-error.dwg", "2013/Text.dwg",
                           "2018/Dynblocks.dwg"};
    int compared = 0;
    for (const char* name : names) {
        fs::path f = real_dir() / name;
        if (!fs::exists(f)) continue;
        SCOPED_TRACE(name);
        bd::Bytes bytes = read_file(f);
        auto doc = bi::read_dwg(bytes);
        ASSERT_TRUE(doc) << doc.error();
        auto dxf = bd::native::dwg_to_dxf(bytes);
        ASSERT_TRUE(dxf) << dxf.error();
        auto dwg = bd::native::dxf_to_dwg_as(*dxf, std::string(reinterpret_cast<const char*>(bytes.data()), 6));
        ASSERT_TRUE(dwg) << dwg.error();
        auto again = bi::read_dwg(*dwg);
        ASSERT_TRUE(again) << again.error();
        // The completion may add default records (view styles) of its own; none goes.
        auto before = proxy_classes(*doc), after = proxy_classes(*again);
        for (const auto& [klass, n] : before) EXPECT_EQ(after[klass], n) << klass;
        auto layers = [](const bd::Document& d) {
            for (const auto& o : d.objects)
                if (o->type == 50) return o->common.xdict != 0;
            return false;
        };
        EXPECT_EQ(layers(*doc), layers(*again));
        ++compared;
    }
    if (compared == 0) GTEST_SKIP() << "no corpus under " << real_dir();
}

// Each class counts the records of its type a written file holds, those kept as proxies of DXF
// records too (the associative networks of a file with constraints come as proxies).
TEST(DwgKinds, ClassesCountTheRecordsOfTheirType) {
    int compared = 0;
    for (const char* name : {"2018/Constraints.dxf", "2018/TS1.dxf", "2010/gh209_1.dxf"}) {
        fs::path f = real_dir() / name;
        if (!fs::exists(f)) continue;
        SCOPED_TRACE(name);
        auto dwg = bd::native::dxf_to_dwg_as(read_file(f), "AC1032");
        ASSERT_TRUE(dwg) << dwg.error();
        auto doc = bi::read_dwg(*dwg);
        ASSERT_TRUE(doc) << doc.error();
        // A record of a class's type, or a proxy (types 498 and 499) naming the class.
        std::map<std::int64_t, std::uint32_t> held;
        for (const auto* list : {&doc->entities, &doc->objects})
            for (const auto& r : *list)
                ++held[r->type == 498 || r->type == 499 ? bi::fv(*r, "class_id").integer() : std::int64_t{r->type}];
        for (const bd::Class& c : doc->classes) EXPECT_EQ(c.instances, held[c.number]) << c.dxf;
        ++compared;
    }
    if (compared == 0) GTEST_SKIP() << "no corpus under " << real_dir();
}

namespace {

// Record kinds that come only as parts of others or of the file's frame.
bool part_kind(std::string_view name) {
    for (std::string_view p : {"BLOCK", "ENDBLK", "SEQEND", "VERTEX", "ATTRIB", "BLOCK_RECORD", "DICTIONARY",
                               "VP_ENT_HDR", "ACAD_PROXY_ENTITY", "ACAD_PROXY_OBJECT"})
        if (name == p) return true;
    return false;
}

bool table_kind(std::string_view name) {
    for (std::string_view t : {"LAYER", "LTYPE", "STYLE", "VIEW", "UCS", "VPORT", "APPID", "DIMSTYLE"})
        if (name == t) return true;
    return false;
}

std::string hex(std::uint64_t v) {
    char buf[17];
    auto end = std::to_chars(buf, buf + sizeof buf, v, 16).ptr;
    std::string out(buf, end);
    for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return out;
}

struct Kind {
    std::string name;
    bool entity = false;
};

// A DXF file of release `code` holding one record of each kind, each with its head and the
// groups `form`; handles from 100 on, in the order of `kinds`.
std::string one_of_each(const std::vector<Kind>& kinds, std::string_view form, std::string_view code) {
    std::string tables, entities, objects, entries;
    for (std::size_t i = 0; i < kinds.size(); ++i) {
        const std::string& k = kinds[i].name;
        const std::string h = hex(0x100 + i);
        if (table_kind(k)) {
            tables += "0\nTABLE\n2\n" + k + "\n5\n" + hex(0x80 + i) + "\n330\n0\n100\nAcDbSymbolTable\n70\n1\n";
            tables += "0\n" + k + "\n5\n" + h + "\n2\nT" + h + "\n" + std::string(form) + "0\nENDTAB\n";
        } else if (kinds[i].entity) {
            entities += "0\n" + k + "\n5\n" + h + "\n8\n0\n" + std::string(form);
        } else {
            objects += "0\n" + k + "\n5\n" + h + "\n330\nC\n" + std::string(form);
            entries += "3\nK" + h + "\n350\n" + h + "\n";
        }
    }
    return "0\nSECTION\n2\nHEADER\n9\n$ACADVER\n1\n" + std::string(code) + "\n0\nENDSEC\n" +
           "0\nSECTION\n2\nTABLES\n" + tables + "0\nENDSEC\n0\nSECTION\n2\nENTITIES\n" + entities +
           "0\nENDSEC\n0\nSECTION\n2\nOBJECTS\n0\nDICTIONARY\n5\nC\n330\n0\n100\nAcDbDictionary\n" + entries +
           objects + "0\nENDSEC\n0\nEOF\n";
}

// "" when the file converts to DWG and reads back whole, else what failed.
std::string written_and_read(const std::string& dxf, std::string_view code) {
    auto dwg = bd::native::dxf_to_dwg_as(bd::Bytes(dxf.begin(), dxf.end()), code);
    if (!dwg) return "not written: " + dwg.error();
    bi::ReadReport report;
    auto doc = bi::read_dwg(*dwg, {}, &report);
    if (!doc) return "written, not read: " + doc.error();
    std::string out;
    for (const auto& m : report.misreads) out += "misread " + hex(m.handle) + " (" + m.type + "): " + m.detail + "; ";
    return out;
}

}  // namespace

// Every record kind that the codec takes from DXF, in the smallest forms a file may give it (its
// head alone, its name alone, an empty subclass), written as DWG of every release and read back
// whole: the writer never writes a record its reader refuses. A failing file is tried again one
// kind at a time, so that the failure names the kind.
TEST(DwgKinds, EveryKindInItsSmallestFormsReadsBack) {
    std::map<std::string, bool> names;  // name -> entity
    for (const bi::Schema* s : bi::all_schemas())
        if (!s->dxf.empty() && !part_kind(s->name)) names.try_emplace(s->name, s->entity);
    std::vector<Kind> kinds;
    for (const auto& [name, entity] : names) kinds.push_back({name, entity});
    EXPECT_GT(kinds.size(), 60u);
    for (std::string_view form : {"", "1\nX\n", "1\nX\n2\nX\n3\nX\n", "100\nAcDbX\n"}) {
        for (bd::Release r : writable) {
            const std::string_view code = bd::release_code(r);
            SCOPED_TRACE(std::string(code) + " [" + std::string(form) + "]");
            if (written_and_read(one_of_each(kinds, form, code), code).empty()) continue;
            for (const Kind& k : kinds) EXPECT_EQ(written_and_read(one_of_each({k}, form, code), code), "") << k.name;
        }
    }
}

// A drawing that brings its own scale list, under keys of its own, keeps it as it is: the
// default scales are not added beside it.
TEST(DwgKinds, ADrawingsOwnScaleListStands) {
    const std::string dxf =
        "0\nSECTION\n2\nHEADER\n9\n$ACADVER\n1\nAC1032\n0\nENDSEC\n"
        "0\nSECTION\n2\nOBJECTS\n0\nDICTIONARY\n5\nC\n330\n0\n100\nAcDbDictionary\n3\nACAD_SCALELIST\n350\n40\n"
        "0\nDICTIONARY\n5\n40\n330\nC\n100\nAcDbDictionary\n3\nS0\n350\n41\n3\nS1\n350\n42\n"
        "0\nSCALE\n5\n41\n330\n40\n100\nAcDbScale\n70\n0\n300\n1:1\n140\n1.0\n141\n1.0\n290\n1\n"
        "0\nSCALE\n5\n42\n330\n40\n100\nAcDbScale\n70\n0\n300\n1:2\n140\n1.0\n141\n2.0\n290\n0\n"
        "0\nENDSEC\n0\nEOF\n";
    auto dwg = bd::native::dxf_to_dwg_as(bd::Bytes(dxf.begin(), dxf.end()), "AC1032");
    ASSERT_TRUE(dwg) << dwg.error();
    auto doc = bi::read_dwg(*dwg);
    ASSERT_TRUE(doc) << doc.error();
    int scales = 0;
    for (const auto& o : doc->objects) scales += o->name == "SCALE";
    EXPECT_EQ(scales, 2);
}

// A field that a program does not have is the codec's own fault: looking it up fails, in every
// direction, instead of handing out a stand-in value that every record would share.
TEST(DwgKinds, AFieldTheProgramLacksIsAnError) {
    const bi::Schema* line = bi::schema_for_type(19);
    ASSERT_NE(line, nullptr);
    std::vector<bd::Value> fields(line->block.names.size());
    bi::BitReader none;
    bi::Streams in{&none, &none, &none, bd::Release::AC1032, 1};
    in.root = fields.data();
    in.root_block = &line->block;
    EXPECT_NO_THROW(in.field("start"));
    EXPECT_THROW(in.field("no_such_field"), bi::FieldError);
    EXPECT_THROW(in.field_mut("no_such_field"), bi::FieldError);
    bi::BitWriter w;
    bi::WStreams out{&w, &w, &w, bd::Release::AC1032, 1};
    out.root = fields.data();
    out.root_block = &line->block;
    EXPECT_THROW(out.field("no_such_field"), bi::FieldError);
}

// Conversions running at once in both directions give what each gives alone.
TEST(DwgKinds, ConversionsAtOnceShareNothing) {
    std::vector<bd::Bytes> dwgs;
    for (const char* name : {"2007/ATMOS-DC22S.dwg", "2013/gh44-error.dwg", "2018/Constraints.dwg"})
        if (fs::exists(real_dir() / name)) dwgs.push_back(read_file(real_dir() / name));
    if (dwgs.empty()) GTEST_SKIP() << "no corpus under " << real_dir();
    std::vector<bd::Bytes> dxfs, back;
    for (const auto& b : dwgs) {
        auto dxf = bd::native::dwg_to_dxf(b);
        ASSERT_TRUE(dxf) << dxf.error();
        auto dwg = bd::native::dxf_to_dwg_as(*dxf, "AC1021");
        ASSERT_TRUE(dwg) << dwg.error();
        dxfs.push_back(std::move(*dxf));
        back.push_back(std::move(*dwg));
    }
    std::vector<int> wrong(4, 0);
    {
        std::vector<std::jthread> runs;
        for (std::size_t t = 0; t < wrong.size(); ++t)
            runs.emplace_back([&, t] {
                for (std::size_t k = 0; k < dwgs.size(); ++k) {
                    std::size_t i = (k + t) % dwgs.size();
                    auto dxf = bd::native::dwg_to_dxf(dwgs[i]);
                    auto dwg = bd::native::dxf_to_dwg_as(dxfs[i], "AC1021");
                    wrong[t] += !dxf || *dxf != dxfs[i];
                    wrong[t] += !dwg || *dwg != back[i];
                }
            });
    }
    for (int w : wrong) EXPECT_EQ(w, 0);
}
