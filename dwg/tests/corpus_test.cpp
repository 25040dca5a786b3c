// The real DWG files of the test corpus: every file of the five releases decodes with every
// record read exactly to its handle stream, converts to DXF, agrees with the DXF twins written
// by a real CAD program, and survives damage.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/ascii.hpp"
#include "dwg/bridge.hpp"
#include "dwg/document.hpp"
#include "dwg/internal/reader.hpp"
#include "dxf/codepage.hpp"
#include "dxf/tag_reader.hpp"
#include "dwg/tests/real_files.hpp"

namespace fs = std::filesystem;
namespace bd = brivok_dwg;

namespace {

using brivok_dwg::test::real_dir;
using brivok_dwg::test::read_file;

const char* const release_dirs[] = {"2000", "2004", "2007", "2010", "2013", "2018"};

std::vector<fs::path> corpus(std::string_view ext) {
    std::vector<fs::path> out;
    for (const char* d : release_dirs) {
        fs::path dir = real_dir() / d;
        if (!fs::is_directory(dir)) continue;
        for (const auto& e : fs::directory_iterator(dir))
            if (e.path().extension() == ext) out.push_back(e.path());
    }
    std::sort(out.begin(), out.end());
    return out;
}

struct TextTag {
    int code;
    std::string value;
};

// The tags of an ASCII DXF file, with its text decoded from its code page and its \U+XXXX
// escapes resolved, so that files written either way compare equal.
std::vector<TextTag> parse_tags(const bd::Bytes& b) {
    std::vector<TextTag> out;
    auto decoded = brivok_dxf::codepage::decode_ascii_file(
        std::string_view(reinterpret_cast<const char*>(b.data()), b.size()));
    std::string_view text = decoded.view();
    auto next_line = [&text]() {
        auto at = text.find('\n');
        std::string_view line = text.substr(0, at);
        text = at == std::string_view::npos ? std::string_view() : text.substr(at + 1);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        return line;
    };
    while (!text.empty()) {
        std::string_view code = next_line();
        if (text.empty() && code.empty()) break;
        std::string_view value = next_line();
        while (!code.empty() && code.front() == ' ') code.remove_prefix(1);
        out.push_back({std::atoi(std::string(code).c_str()), brivok_dxf::unescape_unicode(value)});
    }
    return out;
}

struct Entity {
    std::string type;
    std::multimap<int, std::string> groups;
};

// The entities of the BLOCKS and ENTITIES sections (BLOCK and ENDBLK included), the entries
// of the symbol tables that hold drawing data and the table styles, by handle.
std::map<std::string, Entity> entities(const std::vector<TextTag>& tags) {
    static const std::set<std::string> table_types = {"LAYER", "LTYPE", "STYLE", "DIMSTYLE", "APPID", "UCS"};
    std::map<std::string, Entity> out;
    std::string section;
    Entity cur;
    std::string handle;
    auto flush = [&] {
        if (!handle.empty()) out[handle] = std::move(cur);
        handle.clear();
        cur = {};
    };
    for (std::size_t i = 0; i < tags.size(); ++i) {
        const TextTag& t = tags[i];
        if (t.code == 0 && t.value == "SECTION" && i + 1 < tags.size()) {
            flush();
            section = tags[i + 1].value;
            continue;
        }
        if (section != "ENTITIES" && section != "BLOCKS" && section != "TABLES" && section != "OBJECTS") continue;
        if (t.code == 0) {
            flush();
            cur.type = t.value;
            if (section == "TABLES" && !table_types.contains(cur.type)) cur.type.clear();
            if (section == "OBJECTS" && cur.type != "TABLESTYLE") cur.type.clear();
            continue;
        }
        if ((t.code == 5 || t.code == 105) && handle.empty() && !cur.type.empty()) {
            handle = brivok_base::ascii::upper(t.value);
            continue;
        }
        std::string v = t.value;
        while (!v.empty() && v.back() == ' ') v.pop_back();
        while (!v.empty() && v.front() == ' ') v.erase(v.begin());
        cur.groups.emplace(t.code, v);
    }
    flush();
    return out;
}

std::string header_value(const std::vector<TextTag>& tags, std::string_view name) {
    for (std::size_t i = 0; i + 1 < tags.size(); ++i)
        if (tags[i].code == 9 && tags[i].value == name) return tags[i + 1].value;
    return {};
}

bool number(const std::string& s, double& v) {
    char* end = nullptr;
    v = std::strtod(s.c_str(), &end);
    return !s.empty() && end == s.c_str() + s.size();
}

// Half a unit of the last decimal a number was written with: some writers round to six places.
double precision(const std::string& s) {
    auto dot = s.find('.');
    if (dot == std::string::npos || s.find_first_of("eE") != std::string::npos) return 0;
    return 0.5 * std::pow(10.0, -static_cast<double>(s.size() - dot - 1));
}

bool is_handle_code(int c) { return (c >= 320 && c <= 369) || (c >= 390 && c <= 399) || c == 480 || c == 481; }

}  // namespace

TEST(DwgCorpus, EveryFileDecodesEachRecordExactly) {
    auto files = corpus(".dwg");
    if (files.empty()) GTEST_SKIP() << "no corpus under " << real_dir();
    int read = 0;
    for (const auto& f : files) {
        SCOPED_TRACE(f.string());
        bd::Bytes b = read_file(f);
        bd::internal::ReadReport rep;
        auto doc = bd::internal::read_dwg(b, {}, &rep);
        ASSERT_TRUE(doc) << doc.error();
        ++read;
        EXPECT_EQ(rep.header_detail, "");
        EXPECT_GT(rep.decoded, 0u);
        for (const auto& m : rep.misreads)
            ADD_FAILURE() << std::hex << m.handle << std::dec << " " << m.type << ": " << m.detail;
    }
    EXPECT_GT(read, 90);
}

TEST(DwgCorpus, ConvertsToWellFormedDxf) {
    auto files = corpus(".dwg");
    if (files.empty()) GTEST_SKIP() << "no corpus under " << real_dir();
    for (const auto& f : files) {
        SCOPED_TRACE(f.string());
        bd::Bytes b = read_file(f);
        auto dxf = bd::native::dwg_to_dxf(b);
        ASSERT_TRUE(dxf) << dxf.error();
        // The DXF library reads it, with the six sections in their order.
        auto parsed = brivok_dxf::parse(std::string_view(reinterpret_cast<const char*>(dxf->data()), dxf->size()));
        ASSERT_TRUE(parsed) << parsed.error().message();
        std::vector<std::string> names;
        for (const auto& sec : brivok_dxf::sections(*parsed)) names.push_back(sec.name);
        EXPECT_EQ(names, (std::vector<std::string>{"HEADER", "CLASSES", "TABLES", "BLOCKS", "ENTITIES", "OBJECTS"}));
        auto tags = parse_tags(*dxf);
        ASSERT_GE(tags.size(), 8u);
        EXPECT_EQ(tags[0].value, "SECTION");
        EXPECT_EQ(tags[1].value, "HEADER");
        EXPECT_EQ(tags.back().code, 0);
        EXPECT_EQ(tags.back().value, "EOF");
        EXPECT_EQ(header_value(tags, "$ACADVER"), std::string(reinterpret_cast<const char*>(b.data()), 6));
        // Every record is written once, and every written handle reference names a written record.
        std::set<std::string> handles;
        std::vector<std::string> refs;
        for (std::size_t i = 0; i + 1 < tags.size(); ++i) {
            if (tags[i].code == 0 && (tags[i + 1].code == 5 || tags[i + 1].code == 105) &&
                tags[i].value != "TABLE") {
                EXPECT_TRUE(handles.insert(tags[i + 1].value).second) << "handle written twice: " << tags[i + 1].value;
            }
            if (is_handle_code(tags[i].code) && tags[i].value != "0") refs.push_back(tags[i].value);
        }
        for (std::size_t i = 0; i + 1 < tags.size(); ++i)
            if (tags[i].code == 0 && tags[i].value == "TABLE" && tags[i + 2].code == 5)
                handles.insert(tags[i + 2].value);
        for (const std::string& r : refs) EXPECT_TRUE(handles.contains(r)) << "dangling reference " << r;
        int angbase = 0;
        for (const TextTag& t : tags) angbase += t.code == 9 && t.value == "$ANGBASE";
        EXPECT_EQ(angbase, 1);
    }
}

// Each twin DXF's entities against ours, keyed by handle, group by group. Groups that differ
// only by the writer's habits (defaults written or not, proxy graphics, derived values the DWG
// does not hold) are accepted; see `accepted`.
TEST(DwgCorpus, EntitiesAgreeWithTheirTwinDxfFiles) {
    auto twins = corpus(".dxf");
    if (twins.empty()) GTEST_SKIP() << "no corpus under " << real_dir();
    int compared_files = 0;
    std::map<std::string, int> compared_types;
    for (const auto& twin_path : twins) {
        fs::path dwg_path = fs::path(twin_path).replace_extension(".dwg");
        if (!fs::exists(dwg_path)) continue;
        SCOPED_TRACE(twin_path.string());
        bd::Bytes dwg = read_file(dwg_path);
        auto doc = bd::internal::read_dwg(dwg);
        ASSERT_TRUE(doc) << doc.error();
        auto dxf = bd::native::dwg_to_dxf(dwg);
        ASSERT_TRUE(dxf) << dxf.error();
        auto mine = entities(parse_tags(*dxf));
        auto theirs = entities(parse_tags(read_file(twin_path)));
        std::set<std::string> written;
        for (const auto& [h, e] : mine) written.insert(h);
        ++compared_files;
        int failures = 0;
        for (const auto& [h, t] : theirs) {
            auto it = mine.find(h);
            if (it == mine.end()) {
                // Only records of types without a field program may be missing; proxies stand
                // for entities of classes the file defines; and some twins were written with
                // records added after the drawing was saved (handles from its handle seed on).
                std::uint64_t seed = doc->header.find("HANDSEED") ? doc->header.find("HANDSEED")->handle() : 0;
                bool added = std::stoull(h, nullptr, 16) >= seed;
                EXPECT_TRUE(doc->proxied.contains(t.type) || t.type == "ACAD_PROXY_ENTITY" || added)
                    << h << " " << t.type << " is missing";
                continue;
            }
            const Entity& m = it->second;
            const bool whole = std::any_of(m.groups.begin(), m.groups.end(), [](const auto& g) {
                return g.first == 100 && (g.second == "AcDbProxyEntity" || g.second == "AcDbProxyObject");
            });
            // A twin written by a program without the application of a class holds its records
            // as proxies; ours are kept whole under the class's name.
            if (whole && t.type == "ACAD_PROXY_ENTITY") continue;
            // Known: surfaces made by extruding, lofting, revolving or sweeping hold the entities
            // they were made from and their making's parameters, which are not decoded: they are
            // kept whole, as proxies of their class (a record under a surface's name must hold
            // its modeler data).
            static const std::set<std::string> kept_whole = {"EXTRUDEDSURFACE", "LOFTEDSURFACE", "REVOLVEDSURFACE",
                                                             "SWEPTSURFACE"};
            if (whole) {
                EXPECT_TRUE(m.type == "ACAD_PROXY_ENTITY" && kept_whole.contains(t.type)) << h << " " << t.type << " is kept whole";
                continue;
            }
            if (m.type != t.type) {
                ADD_FAILURE() << h << " is " << m.type << ", the twin says " << t.type;
                continue;
            }
            ++compared_types[t.type];
            bool fit_spline = t.type == "SPLINE" && m.groups.contains(74) && m.groups.find(74)->second != "0";
            // A helix saved by a later writer (its version group 90 says which) has its spline
            // made again, with other control points.
            bool remade_helix = t.type == "HELIX" && t.groups.contains(90) && m.groups.contains(90) &&
                                t.groups.find(90)->second != m.groups.find(90)->second;
            std::set<int> codes;
            for (const auto& [c, v] : t.groups) codes.insert(c);
            for (const auto& [c, v] : m.groups) codes.insert(c);
            for (int c : codes) {
                auto accepted = [&]() {
                    if (c >= 1000 || c == 102 || c == 330 || c == 360 || c == 100 || c == 67 || c == 68)
                        return true;                                     // ownership, xdata, writer habits
                    if (c == 92 || c == 160 || c == 310) return true;    // proxy graphics
                    if (t.type == "BLOCK" && c == 1) return true;        // some writers put the name here
                    if (t.type == "SHAPE" && c == 2) return true;        // the name lives in the shape file
                    // The modeler data are written anew by each save (more digits, other lines).
                    if ((t.type == "REGION" || t.type == "3DSOLID" || t.type == "BODY" || t.type.ends_with("SURFACE")) &&
                        (c == 1 || c == 3))
                        return true;
                    // The binary form goes to DXF as it is (format 2), not turned into text.
                    if (t.type.ends_with("SURFACE") && (c == 70 || c == 310)) return true;
                    if (t.type == "LEADER" && (c == 40 || c == 41)) return true;  // from the annotation
                    // With a true colour the twin adds its nearest palette index; we keep the stored one.
                    if ((c == 62 || c == 63) && t.groups.contains(c + 358)) return true;
                    // Boundary objects of types left out are left out of the count as well.
                    if (t.type == "HATCH" && c == 97) return true;
                    // File names of fonts, written in another case by another save.
                    if (t.type == "STYLE" && (c == 3 || c == 4)) return true;
                    // This twin was saved after its layer had been renamed.
                    if (twin_path.string().ends_with("2018/Leader.dxf") && h == "72E" && c == 8) return true;
                    if (fit_spline && c != 74 && !(c >= 11 && c <= 31 && c % 10 == 1)) return true;
                    if (remade_helix && (c == 10 || c == 20 || c == 30 || c == 40 || c == 72 || c == 73 || c == 90 || c == 91))
                        return true;
                    // Some writers give an unfilled cell the colour 257, others 7 or what is stored.
                    if (t.type == "TABLESTYLE" && c == 63 && t.groups.find(63)->second == "257") return true;
                    return false;
                };
                if (accepted()) continue;
                auto [ma, mb] = m.groups.equal_range(c);
                auto [ta, tb] = t.groups.equal_range(c);
                std::vector<std::string> a, b;
                for (auto i = ma; i != mb; ++i) a.push_back(i->second);
                for (auto i = ta; i != tb; ++i) b.push_back(i->second);
                // Some writers leave out the table style's leading version group.
                if (t.type == "TABLESTYLE" && c == 280 && a.size() == b.size() + 1) a.erase(a.begin());
                auto is_default = [&](const std::vector<std::string>& vs) {
                    for (const auto& v : vs) {
                        double d;
                        if (is_handle_code(c) && !written.contains(v)) continue;  // a left-out record
                        if (number(v, d) && (d == 0 || d == 1)) continue;
                        if (v.empty() || v == "Standard" || v == "STANDARD" || v == "ByLayer") continue;
                        return false;
                    }
                    return true;
                };
                // Dimension styles are written with only the variables that differ from their
                // defaults; we write all of them.
                if (t.type == "DIMSTYLE" && b.empty()) continue;
                if (a.empty() || b.empty()) {
                    if (!is_default(a.empty() ? b : a)) {
                        ADD_FAILURE() << h << " " << t.type << " group " << c << ": ours has " << a.size()
                                      << ", the twin " << b.size() << (b.empty() ? "" : " (" + b[0] + ")");
                        ++failures;
                    }
                    continue;
                }
                if (a.size() != b.size()) {
                    ADD_FAILURE() << h << " " << t.type << " group " << c << ": " << a.size() << " values, the twin "
                                  << b.size();
                    ++failures;
                    continue;
                }
                for (std::size_t k = 0; k < a.size(); ++k) {
                    // Proxy data end in a part byte whose spare bits each writer fills its own way.
                    if (t.type == "ACAD_PROXY_ENTITY" && (c == 310 || c == 311) && a[k].size() == b[k].size() &&
                        a[k].size() >= 2 && a[k].substr(0, a[k].size() - 2) == b[k].substr(0, b[k].size() - 2))
                        continue;
                    double x, y;
                    bool same = number(a[k], x) && number(b[k], y)
                                    ? std::abs(x - y) <= precision(b[k]) + 1e-9 * std::max(1.0, std::abs(y))
                                    : a[k] == b[k];
                    if (!same) {
                        ADD_FAILURE() << h << " " << t.type << " group " << c << ": " << a[k] << ", the twin " << b[k];
                        ++failures;
                    }
                }
            }
            if (failures > 20) FAIL() << "too many differences";
        }
    }
    if (compared_files == 0) GTEST_SKIP() << "no twins";
    for (const char* type : {"LINE", "CIRCLE", "ARC", "LWPOLYLINE", "TEXT", "MTEXT", "INSERT", "DIMENSION",
                             "HATCH", "SPLINE", "POLYLINE", "VERTEX", "LEADER", "VIEWPORT", "IMAGE",
                             "LAYER", "LTYPE", "STYLE", "DIMSTYLE", "TABLESTYLE"})
        EXPECT_GT(compared_types[type], 0) << type << " was never compared";
}

// Every record of every section that a twin and ours both hold has the twin's type, and every
// entity the twin's owner (its space or block): records of classes no program reads are written
// under their class's name, not as anonymous proxies. Accepted: dictionaries and records the twin's
// later save numbered anew, and records the twin holds as proxies: because its writer lacked
// their class's application (ours hold a proxy's groups under the class's name), or because the
// DWG stored them as proxies with their DXF groups (ours are named after the class they name);
// and the surfaces kept whole as proxies of their class.
TEST(DwgCorpus, RecordsHaveTheTypesTheirTwinsHold) {
    auto twins = corpus(".dxf");
    if (twins.empty()) GTEST_SKIP() << "no corpus under " << real_dir();
    struct Held {
        std::string type, section, owner;
    };
    auto held = [](const std::vector<TextTag>& tags) {
        std::map<std::string, Held> out;
        std::string section;
        Held cur;
        std::string handle;
        auto flush = [&] {
            if (!handle.empty() && !out.contains(handle)) out[handle] = cur;
            handle.clear();
        };
        for (std::size_t i = 0; i < tags.size(); ++i) {
            const TextTag& t = tags[i];
            if (t.code == 0) {
                flush();
                if (t.value == "SECTION" && i + 1 < tags.size()) section = tags[i + 1].value;
                cur = {t.value, section, {}};
                continue;
            }
            if (section == "HEADER" || cur.type == "SECTION" || cur.type == "CLASS") continue;
            if ((t.code == 5 || t.code == 105) && handle.empty()) handle = brivok_base::ascii::upper(t.value);
            if (t.code == 330 && cur.owner.empty()) cur.owner = brivok_base::ascii::upper(t.value);
        }
        flush();
        return out;
    };
    int compared = 0;
    for (const auto& twin_path : twins) {
        fs::path dwg_path = fs::path(twin_path).replace_extension(".dwg");
        if (!fs::exists(dwg_path)) continue;
        SCOPED_TRACE(twin_path.string());
        bd::Bytes dwg = read_file(dwg_path);
        auto dxf = bd::native::dwg_to_dxf(dwg);
        ASSERT_TRUE(dxf) << dxf.error();
        const auto mine = held(parse_tags(*dxf));
        const auto theirs = held(parse_tags(read_file(twin_path)));
        for (const auto& [h, t] : theirs) {
            if (t.type == "TABLE" || t.type == "CLASS") continue;
            auto it = mine.find(h);
            if (it == mine.end()) continue;
            const Held& m = it->second;
            static const std::set<std::string> renumbered = {"DICTIONARY", "XRECORD", "DICTIONARYVAR", "CELLSTYLEMAP"};
            if (renumbered.contains(t.type) && renumbered.contains(m.type)) continue;
            if (t.type.starts_with("ACAD_PROXY_")) continue;
            // Surfaces made from other entities are kept whole as proxies of their class (see above).
            if (m.type == "ACAD_PROXY_ENTITY" && t.type.ends_with("SURFACE")) continue;
            EXPECT_FALSE(m.type.starts_with("ACAD_PROXY_")) << h << " is an anonymous proxy, the twin says " << t.type;
            EXPECT_EQ(m.type, t.type) << h;
            if (t.section == "ENTITIES" || t.section == "BLOCKS") {
                EXPECT_EQ(m.owner, t.owner) << h << " " << t.type;
            }
            ++compared;
        }
    }
    EXPECT_GT(compared, 1000);
}

// Flipped bytes and truncations give a "DWG: ..." message or a conversion, never a crash; the
// checks catch most flips, which then either refuse the file or leave the damaged part out with
// a finding.
TEST(DwgCorpus, DamagedFilesFailWithAMessage) {
    std::vector<fs::path> files;
    for (const char* f : {"2000/Line.dwg", "2004/Arc.dwg", "2010/Text.dwg", "2013/circle.dwg", "2018/Spline.dwg"})
        if (fs::exists(real_dir() / f)) files.push_back(real_dir() / f);
    if (files.empty()) GTEST_SKIP() << "no corpus under " << real_dir();
    std::mt19937 rng(20240601);
    for (const auto& f : files) {
        SCOPED_TRACE(f.string());
        const bd::Bytes original = read_file(f);
        auto check = [](const bd::Bytes& b, const std::string& what) {
            auto r = bd::native::dwg_to_dxf(b);
            if (!r) {
                EXPECT_TRUE(r.error().starts_with("DWG: ")) << what << ": " << r.error();
            }
        };
        int caught = 0;
        for (int i = 0; i < 120; ++i) {
            bd::Bytes b = original;
            std::size_t at = 6 + rng() % (b.size() - 6);
            b[at] ^= static_cast<std::uint8_t>(1 + rng() % 255);
            bd::Findings findings;
            auto r = bd::native::dwg_to_dxf_with(b, bd::max_dwg_input, bd::max_dxf_output, &findings);
            if (!r) {
                EXPECT_TRUE(r.error().starts_with("DWG: ")) << "flip at " << at << ": " << r.error();
            }
            caught += !r || !findings.empty();
        }
        EXPECT_GT(caught, 30) << "checksums should catch most flipped bytes";
        for (std::size_t n : {std::size_t{7}, std::size_t{0x40}, std::size_t{0x100}, original.size() / 4,
                              original.size() / 2, original.size() - 1})
            check(bd::Bytes(original.begin(), original.begin() + static_cast<std::ptrdiff_t>(n)),
                  "truncated to " + std::to_string(n));
    }
}
