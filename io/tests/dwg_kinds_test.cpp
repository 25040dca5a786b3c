// Every kind a DWG holds comes through: real DWG files open with the entities their DXF twins hold,
// in model space, in each layout and in each block; DXF files saved as DWG of each writable release
// open again with the entities they held; a DWG opened and saved again as DWG of its own release
// keeps every record it held. Known differences are listed with their reasons.
#include <algorithm>
#include <unordered_map>
#include <optional>
#include <cstdio>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "doc/drawing.hpp"
#include "doc/entity/entity.hpp"
#include "dwg/codec.hpp"
#include "dwg/internal/schema.hpp"
#include "io/front_door.hpp"
#include "io/tests/dxf_write_sample.hpp"
#include "io/tests/kit.hpp"

namespace fs = std::filesystem;

namespace {

using brivok_io::test::read_file;
using brivok_io::test::real_dir;

const char* const release_dirs[] = {"2000", "2004", "2007", "2010", "2013", "2018"};

// Entities per space ("model", "layout NAME", "block NAME") and kind (the kind's name, or the
// DXF type of an entity the model keeps as it was read).
using KindCounts = std::map<std::string, std::map<std::string, int>>;

std::string kind_of(const brivok_doc::entity::Entity& e) {
    using Type = brivok_doc::entity::EntityKind::Type;
    if (const auto* u = e.kind.get_if<Type::Unknown>()) {
        // A record kept whole holds a proxy's groups, whether under its class's name (as the DWG
        // reader writes it) or as a proxy (as a writer without the class's application does).
        for (const auto& t : u->tags)
            if (t.code == 100 && t.value == "AcDbProxyEntity") return "(ACAD_PROXY_ENTITY)";
        return "(" + u->dxf_type + ")";
    }
    return std::string(e.kind.type_name());
}

KindCounts counts(const brivok_doc::Drawing& d) {
    KindCounts out;
    for (const auto& e : d.model) ++out["model"][kind_of(*e)];
    for (const auto& l : d.layouts)
        for (const auto& e : l.entities) ++out["layout " + l.name][kind_of(*e)];
    for (const auto& [name, b] : d.blocks)
        for (const auto& e : b->entities) ++out["block " + name][kind_of(*e)];
    return out;
}

// The differences between two counts, one line each, "" when they agree; `skip` names kinds not
// compared.
std::string difference(const KindCounts& a, const KindCounts& b, const std::set<std::string>& skip = {}) {
    std::set<std::string> spaces;
    for (const auto& [s, k] : a) spaces.insert(s);
    for (const auto& [s, k] : b) spaces.insert(s);
    std::string out;
    for (const auto& s : spaces) {
        static const std::map<std::string, int> none;
        const auto& x = a.contains(s) ? a.at(s) : none;
        const auto& y = b.contains(s) ? b.at(s) : none;
        std::set<std::string> kinds;
        for (const auto& [k, n] : x) kinds.insert(k);
        for (const auto& [k, n] : y) kinds.insert(k);
        for (const auto& k : kinds) {
            if (skip.contains(k)) continue;
            int n = x.contains(k) ? x.at(k) : 0, m = y.contains(k) ? y.at(k) : 0;
            if (n != m) out += s + " " + k + ": " + std::to_string(n) + " then " + std::to_string(m) + "\n";
        }
    }
    return out;
}

brivok_doc::Drawing open(const std::string& bytes, const std::string& name) {
    auto d = brivok_io::read(bytes, name);
    EXPECT_TRUE(d) << name << ": " << (d ? "" : d.error().display());
    return d ? std::move(*d) : brivok_doc::Drawing{};
}

std::vector<fs::path> files_of(std::string_view ext) {
    std::vector<fs::path> out;
    for (const char* dir : release_dirs) {
        if (!fs::is_directory(real_dir() / dir)) continue;
        for (const auto& e : fs::directory_iterator(real_dir() / dir))
            if (e.path().extension() == ext) out.push_back(e.path());
    }
    std::sort(out.begin(), out.end());
    return out;
}

std::string short_name(const fs::path& p) { return p.parent_path().filename().string() + "/" + p.filename().string(); }

// Kinds a DWG file holds whose DXF twin holds them otherwise, each with why.
const std::map<std::pair<std::string, std::string>, std::string>& twin_differences() {
    static const std::map<std::pair<std::string, std::string>, std::string> known = [] {
        std::map<std::pair<std::string, std::string>, std::string> m;
        // Surfaces made by extruding, lofting, revolving or sweeping hold the entities they were
        // made from and the parameters of their making, which the codec does not decode: they are
        // kept whole as proxies of their class.
        for (const char* k : {"(EXTRUDEDSURFACE)", "(LOFTEDSURFACE)", "(REVOLVEDSURFACE)", "(SWEPTSURFACE)",
                              "(ACAD_PROXY_ENTITY)"})
            m[{"2004/Surface.dwg", k}] = "surfaces past the plane surface are kept whole, with a proxy's groups";
        return m;
    }();
    return known;
}

}  // namespace

// Real DWG files hold the entities of their DXF twins, space by space and block by block.
TEST(DwgKinds, RealFilesOpenWithTheirTwinsEntities) {
    int compared = 0;
    for (const fs::path& twin : files_of(".dxf")) {
        fs::path dwg = fs::path(twin).replace_extension(".dwg");
        if (!fs::exists(dwg)) continue;
        const std::string name = short_name(dwg);
        SCOPED_TRACE(name);
        brivok_doc::Drawing from_dwg = open(read_file(dwg), "x.dwg");
        brivok_doc::Drawing from_dxf = open(read_file(twin), "x.dxf");
        std::set<std::string> skip;
        for (const auto& [key, why] : twin_differences())
            if (key.first == name) skip.insert(key.second);
        EXPECT_EQ(difference(counts(from_dxf), counts(from_dwg), skip), "");
        ++compared;
    }
    if (compared == 0) GTEST_SKIP() << "no corpus under " << real_dir();
    EXPECT_GE(compared, 20);
}

// Real DXF files and the sample drawing saved as DWG of every writable release open again with the
// entities they held, space by space and block by block.
TEST(DwgKinds, SavedDrawingsKeepEveryKind) {
    std::vector<std::pair<std::string, brivok_doc::Drawing>> drawings;
    drawings.emplace_back("sample", brivok_io::test::sample_drawing());
    for (const fs::path& f : files_of(".dxf")) drawings.emplace_back(short_name(f), open(read_file(f), "x.dxf"));
    for (const auto& [name, d] : drawings) {
        // What the DWG is made from: the drawing as DXF, read again (the DXF writer's own choices
        // are not the DWG codec's to keep).
        auto dxf = brivok_io::write_with(d, "out.dxf", {false, 0});
        ASSERT_TRUE(dxf) << name << ": " << dxf.error().display();
        const KindCounts expected = counts(open(*dxf, "out.dxf"));
        for (std::uint8_t v : {0, 1, 2, 3, 4, 5}) {
            SCOPED_TRACE(name + " as release " + std::to_string(v));
            auto dwg = brivok_io::write_with(d, "out.dwg", {false, v});
            ASSERT_TRUE(dwg) << dwg.error().display();
            EXPECT_EQ(difference(expected, counts(open(*dwg, "out.dwg"))), "");
        }
    }
}

namespace {

// Why the drawing model does not keep a record of a DWG it opens (the DXF path leaves out the
// same records), or "" when it keeps it.
class Leaves {
public:
    explicit Leaves(const brivok_dwg::Document& doc) {
        for (const auto* list : {&doc.entities, &doc.objects})
            for (const auto& r : *list) by_handle_.emplace(r->common.handle, r.get());
        for (const auto& r : doc.objects) {
            if (r->name == "DICTIONARY" || r->name == "ACDBDICTIONARYWDFLT")
                for (auto item : field(*r, "items").items())
                    if (item.size() > 1) {
                        listed_.emplace(r->common.handle, item[1].handle());
                    }
            if (r->name == "LAYOUT") laid_out_.insert(field(*r, "block_record").handle());
        }
    }

    // `type`: the record's type, a kept record's by its class.
    std::string reason(const brivok_dwg::Record& r, std::string_view type) const {
        if (type == "APPID") return "the writer declares the application ids that the written data uses";
        if (type == "VP_ENT_HDR") return "viewport entity headers follow the viewports written";
        if (type == "SUN") return "the sun belongs to the viewport table entry, which the writer makes anew";
        if (!r.entity && r.common.owner && !by_handle_.contains(r.common.owner))
            return "a record whose owner the file does not hold is not written to DXF";
        const brivok_dwg::Record* x = &r;
        for (int depth = 0; x && depth < 64; ++depth) {
            if (x->type == 29 || x->type == 30) return "polyface and polygon meshes are held by the model as 3D faces";
            if (x->name == "BLOCK_RECORD") {
                const std::string n = upper(name(*x));
                if (n.starts_with("_")) return "arrowhead blocks are made by the writer for what uses them";
                if (n.starts_with("*PAPER_SPACE") && !laid_out_.contains(x->common.handle))
                    return "paper space blocks that no layout shows are not kept";
            }
            auto owner = by_handle_.find(x->common.owner);
            const brivok_dwg::Record* next = owner == by_handle_.end() ? nullptr : owner->second;
            if (next && !x->entity && (next->name == "DICTIONARY" || next->name == "ACDBDICTIONARYWDFLT") &&
                !listed_.contains({next->common.handle, x->common.handle}))
                return "an object that its dictionary does not list is not kept";
            x = next;
        }
        return "";
    }

private:
    static std::string upper(std::string s) {
        for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        return s;
    }
    static const brivok_dwg::Value& field(const brivok_dwg::Record& r, std::string_view f) {
        static const brivok_dwg::Value none;
        int at = r.schema ? r.schema->slot(f) : -1;
        return at >= 0 ? r.fields[static_cast<std::size_t>(at)] : none;
    }
    static std::string name(const brivok_dwg::Record& r) { return field(r, "name").text().str(); }

    std::unordered_map<std::uint64_t, const brivok_dwg::Record*> by_handle_;
    std::set<std::uint64_t> laid_out_;                      // paper space blocks of layouts
    std::set<std::pair<std::uint64_t, std::uint64_t>> listed_;  // (dictionary, entry)
};

// The record types of a DWG file, by name, as the codec reads them: a record kept whole counts
// under its class's name. With `leaves`, the records the model does not keep are counted under
// their reasons instead.
std::map<std::string, int> record_types(const std::string& bytes, std::map<std::string, int>* left = nullptr) {
    std::map<std::string, int> out;
    auto doc = brivok_dwg::native_codec().read_dwg(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
    EXPECT_TRUE(doc) << (doc ? "" : doc.error());
    if (!doc) return out;
    std::optional<Leaves> leaves;
    if (left) leaves.emplace(*doc);
    for (const auto* list : {&doc->entities, &doc->objects})
        for (const auto& r : *list) {
            std::string type = r->name;
            if ((type == "ACAD_PROXY_ENTITY" || type == "ACAD_PROXY_OBJECT") && r->type >= 500 &&
                r->type - 500u < doc->classes.size())
                type = doc->classes[r->type - 500u].dxf;
            if (leaves) {
                if (std::string why = leaves->reason(*r, type); !why.empty()) {
                    ++(*left)[why];
                    continue;
                }
            }
            ++out[type];
        }
    return out;
}

}  // namespace

// A DWG opened and saved again as DWG of its own release keeps every record it held: no record
// type is held fewer times, apart from the records the drawing model does not keep (it leaves
// the same out of DXF files; each with its reason, in `Leaves`). The writer adds records of its
// own (its application id, the Defpoints layer, its handle seed...), which are not counted
// against it.
TEST(DwgKinds, DwgSavedAgainKeepsEveryRecord) {
    int compared = 0;
    std::map<std::string, int> left;
    for (const fs::path& f : files_of(".dwg")) {
        const std::string name = short_name(f);
        const std::string bytes = read_file(f);
        SCOPED_TRACE(name);
        brivok_doc::Drawing d = open(bytes, "x.dwg");
        const std::string code = bytes.substr(0, 6);
        std::uint8_t release = code == "AC1015" ? 0 : code == "AC1018" ? 1 : code == "AC1021" ? 2
                               : code == "AC1024" ? 3 : code == "AC1027" ? 4 : 5;
        auto again = brivok_io::write_with(d, "out.dwg", {false, release});
        ASSERT_TRUE(again) << again.error().display();
        auto before = record_types(bytes, &left), after = record_types(*again);
        std::string lost;
        for (const auto& [t, n] : before) {
            int m = after.contains(t) ? after.at(t) : 0;
            if (m < n) lost += t + ": " + std::to_string(n) + " then " + std::to_string(m) + "\n";
        }
        EXPECT_EQ(lost, "");
        ++compared;
    }
    if (compared == 0) GTEST_SKIP() << "no corpus under " << real_dir();
    EXPECT_GE(compared, 50);
    for (const auto& [why, n] : left) std::printf("left out of the comparison: %d records: %s\n", n, why.c_str());
}
