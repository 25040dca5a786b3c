// Style objects of real drawings (visual styles, materials, section and detail view styles, cell style
// maps), the associative objects of constraints and a leader's annotation scale data come through
// DWG as the records a real program writes for them in DXF, and go back into DWG of the same release
// unchanged.
#include <algorithm>
#include <cmath>
#include <expected>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <string_view>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "dwg/bridge.hpp"
#include "dwg/internal/reader.hpp"
#include "dwg/internal/schema.hpp"
#include "dwg/internal/writer.hpp"
#include "dwg/tests/kit.hpp"
#include "dwg/tests/real_files.hpp"

namespace fs = std::filesystem;
namespace bd = brivok_dwg;

namespace {

using brivok_dwg::test::read_file;
using brivok_dwg::test::real_dir;
using brivok_dwg::test::text_of;

using Groups = std::vector<std::pair<int, std::string>>;

std::string trim(std::string s) {
    while (!s.empty() && (s.back() == '\r' || s.back() == ' ')) s.pop_back();
    std::size_t i = s.find_first_not_of(' ');
    return i == std::string::npos ? std::string() : s.substr(i);
}

// The records of `type` in DXF text by handle: their groups from the subclass marker on, extended
// data left out.
std::map<std::string, Groups> records(const std::string& dxf, std::string_view type) {
    std::map<std::string, Groups> out;
    std::vector<std::string> lines;
    for (std::size_t at = 0; at < dxf.size();) {
        std::size_t end = dxf.find('\n', at);
        if (end == std::string::npos) end = dxf.size();
        lines.push_back(trim(dxf.substr(at, end - at)));
        at = end + 1;
    }
    Groups* cur = nullptr;
    bool body = false, xdata = false;
    for (std::size_t i = 0; i + 1 < lines.size(); i += 2) {
        const int code = std::atoi(lines[i].c_str());
        const std::string& v = lines[i + 1];
        if (code == 0) {
            cur = nullptr;
            if (v == type) cur = &out["?"];
            body = xdata = false;
            continue;
        }
        if (!cur) continue;
        if (code == 5 && !body) {
            Groups g = std::move(*cur);
            out.erase("?");
            cur = &out[v];
            *cur = std::move(g);
        }
        if (code == 100) body = true;
        if (code == 1001) xdata = true;
        if (body && !xdata) cur->emplace_back(code, v);
    }
    out.erase("?");
    return out;
}

bool same_value(const std::string& a, const std::string& b) {
    if (a == b) return true;
    char* ea = nullptr;
    char* eb = nullptr;
    double x = std::strtod(a.c_str(), &ea), y = std::strtod(b.c_str(), &eb);
    return ea && *ea == 0 && eb && *eb == 0 && !a.empty() && !b.empty() && std::fabs(x - y) < 1e-9;
}

// Some twins were saved with other face lighting and edge settings than their DWG files hold
// (the lighting quality of "Realistic" and the edge style of "Shaded with edges", for example):
// these groups are compared by code only.
bool settings_differ(int code) { return code == 72 || code == 90 || code == 91; }

// What differs between two records, "" when nothing: the index written beside a true colour is
// the writer's choice of a near index, so it is not compared.
std::string difference(const Groups& a, const Groups& b, bool exact = false) {
    if (a.size() != b.size()) return "group counts " + std::to_string(a.size()) + " and " + std::to_string(b.size());
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (a[i].first != b[i].first) return "group " + std::to_string(i) + ": code " + std::to_string(a[i].first) +
                                              " then " + std::to_string(b[i].first);
        const bool near_index = a[i].first >= 62 && a[i].first <= 67 && i + 1 < a.size() && a[i + 1].first >= 420 &&
                                a[i + 1].first <= 427;
        if (!near_index && (exact || !settings_differ(a[i].first)) && !same_value(a[i].second, b[i].second))
            return "group " + std::to_string(a[i].first) + ": " + a[i].second + " then " + b[i].second;
    }
    return "";
}

std::vector<fs::path> twins() {
    std::vector<fs::path> out;
    for (const char* dir : {"2000", "2004", "2007", "2010", "2013", "2018"})
        for (const fs::path& dwg : bd::test::files_of(dir))
            if (fs::exists(fs::path(dwg).replace_extension(".dxf"))) out.push_back(dwg);
    return out;
}

std::string short_name(const fs::path& p) { return p.parent_path().filename().string() + "/" + p.filename().string(); }

// The groups of a material that carry its settings: names, colours, factors and map transforms.
// Real programs differ in which groups at their defaults they write (projections, sources), and
// the twins' file names were rewritten, so those are not compared.
Groups settings(const Groups& g) {
    static const std::set<int> kept = {1, 2, 70, 40, 90, 71, 41, 91, 44, 76, 45, 92, 140, 145, 43, 47, 49, 142, 144, 147};
    Groups out;
    for (const auto& x : g)
        if (kept.contains(x.first)) out.push_back(x);
    return out;
}


// A DWG as a drawing saves it again: its DXF text, headed as release 2000 text (the release the
// drawing's own writer hands over, whatever release is written), taken into DWG of `release`.
std::expected<bd::Bytes, std::string> saved_through_2000_text(const bd::Bytes& dwg, std::string_view release) {
    auto dxf = bd::native::dwg_to_dxf(dwg);
    if (!dxf) return std::unexpected(dxf.error());
    std::string text = text_of(*dxf);
    const std::string key = "$ACADVER\r\n  1\r\n";
    const std::size_t at = text.find(key);
    if (at == std::string::npos) return std::unexpected(std::string("no $ACADVER"));
    text.replace(at + key.size(), 6, "AC1015");
    return bd::native::dxf_to_dwg_as(bd::test::bytes_of(text), release);
}

// The values a record holds, by name, handles left out (the objects a save adds are numbered anew).
std::string held_values_text(const bd::Record& r) {
    std::function<void(const bd::Value&, std::string&)> put = [&put](const bd::Value& v, std::string& out) {
        if (auto i = std::get_if<std::int64_t>(&v.v)) out += std::to_string(*i);
        else if (auto d = std::get_if<double>(&v.v)) out += fmt::format("{}", *d);
        else if (auto t = std::get_if<bd::Text>(&v.v)) out += "\"" + t->str() + "\"";
        else if (auto b = std::get_if<std::vector<std::uint8_t>>(&v.v)) out += fmt::format("{:02x}", fmt::join(*b, ""));
        else if (auto items = std::get_if<bd::Items>(&v.v)) {
            out += "[";
            for (const bd::Value& x : items->values) {
                put(x, out);
                out += ",";
            }
            out += "]";
        }
    };
    std::string out;
    for (std::size_t i = 0; i < r.fields.size(); ++i) {
        const bd::Value& v = r.fields[i];
        if (std::holds_alternative<std::monostate>(v.v) || std::holds_alternative<bd::HandleRef>(v.v)) continue;
        out += r.schema->block.names[i] + "=";
        put(v, out);
        out += "; ";
    }
    return out;
}

// The records named `type` by handle, with their bytes as the file holds them.
std::map<std::uint64_t, std::pair<const bd::Record*, std::vector<std::uint8_t>>> records_in(const bd::Document& d,
                                                                                              std::string_view type) {
    std::map<std::uint64_t, std::pair<const bd::Record*, std::vector<std::uint8_t>>> out;
    for (const auto& r : d.objects) {
        if (r->name != type || !r->schema || !r->common.raw || !d.object_data) continue;
        const auto from = d.object_data->begin() + static_cast<std::ptrdiff_t>(r->common.raw->offset);
        out[r->common.handle] = {r.get(), std::vector<std::uint8_t>(from, from + r->common.raw->size)};
    }
    return out;
}
}  // namespace

// A material of R2007 on that holds more settings than the default ones decodes exactly: what
// follows the settings read is kept as read, goes back into DWG of its release and stays out of
// DXF.
TEST(DwgStyles, MaterialsWithMoreSettingsKeepThem) {
    int checked = 0;
    for (const char* file : {"2010/Line.dwg", "2018/Line.dwg"}) {
        const fs::path path = real_dir() / file;
        if (!fs::exists(path)) continue;
        SCOPED_TRACE(file);
        auto doc = bd::internal::read_dwg(read_file(path));
        ASSERT_TRUE(doc) << doc.error();
        bd::Record* global = nullptr;
        for (auto& o : doc->objects)
            if (o->name == "MATERIAL" && bd::internal::fv(*o, "name").text() == "Global") global = o.get();
        ASSERT_NE(global, nullptr);
        auto set = [&](std::string_view n, bd::Value v) { global->fields[static_cast<std::size_t>(global->schema->slot(n))] = std::move(v); };
        bd::Value v;
        v.v = std::vector<std::uint8_t>{0xB4, 0x5A, 0x80};
        set("later_data", v);
        v.v = std::int64_t{17};
        set("later_data_bits", v);
        v.v = static_cast<std::int64_t>(doc->release);
        set("later_release", v);
        auto written = bd::internal::write_document(*doc);
        ASSERT_TRUE(written) << written.error();
        bd::internal::ReadReport report;
        auto back = bd::internal::read_dwg(*written, {}, &report);
        ASSERT_TRUE(back) << back.error();
        EXPECT_TRUE(report.misreads.empty());
        const bd::Record* kept = nullptr;
        for (const auto& o : back->objects)
            if (o->name == "MATERIAL" && bd::internal::fv(*o, "name").text() == "Global") kept = o.get();
        ASSERT_NE(kept, nullptr);
        EXPECT_EQ(bd::internal::fv(*kept, "later_data_bits").integer(), 17);
        EXPECT_EQ(bd::internal::fv(*kept, "later_data").bytes(), (std::vector<std::uint8_t>{0xB4, 0x5A, 0x80}));
        EXPECT_EQ(bd::internal::fv(*kept, "version").integer(), bd::internal::fv(*global, "version").integer());
        auto dxf = bd::native::dwg_to_dxf(*written);
        ASSERT_TRUE(dxf) << dxf.error();
        EXPECT_EQ(records(text_of(*dxf), "MATERIAL"), records(text_of(*bd::native::dwg_to_dxf(read_file(path))), "MATERIAL"));
        ++checked;
    }
    if (checked == 0) GTEST_SKIP() << "no corpus under " << real_dir();
}

// The materials of real DWG files of every release come out with the settings their DXF twins
// hold.
TEST(DwgStyles, MaterialsAsTheirTwinsHoldThem) {
    int compared = 0;
    for (const fs::path& dwg : twins()) {
        SCOPED_TRACE(short_name(dwg));
        auto dxf = bd::native::dwg_to_dxf(read_file(dwg));
        ASSERT_TRUE(dxf) << dxf.error();
        const auto ours = records(text_of(*dxf), "MATERIAL");
        const auto theirs = records(text_of(read_file(fs::path(dwg).replace_extension(".dxf"))), "MATERIAL");
        EXPECT_EQ(ours.size(), theirs.size());
        for (const auto& [handle, groups] : theirs) {
            SCOPED_TRACE(handle);
            auto it = ours.find(handle);
            ASSERT_NE(it, ours.end());
            EXPECT_EQ(difference(settings(groups), settings(it->second)), "");
            ++compared;
        }
    }
    if (compared == 0) GTEST_SKIP() << "no corpus under " << real_dir();
    EXPECT_GE(compared, 90);
}

// The visual styles of real DWG files of every release come out as their DXF twins hold them.
TEST(DwgStyles, VisualStylesAsTheirTwinsHoldThem) {
    int compared = 0;
    for (const fs::path& dwg : twins()) {
        const std::string name = short_name(dwg);
        SCOPED_TRACE(name);
        auto dxf = bd::native::dwg_to_dxf(read_file(dwg));
        ASSERT_TRUE(dxf) << dxf.error();
        const auto ours = records(text_of(*dxf), "VISUALSTYLE");
        const auto theirs = records(text_of(read_file(fs::path(dwg).replace_extension(".dxf"))), "VISUALSTYLE");
        for (const auto& [handle, groups] : ours) {
            auto twin = theirs.find(handle);
            if (twin == theirs.end()) continue;  // the twin was saved with other styles
            SCOPED_TRACE(handle);
            EXPECT_EQ(difference(twin->second, groups), "");
            ++compared;
        }
        EXPECT_EQ(text_of(*dxf).find("AcDbVisualStyle\r\n") == std::string::npos, theirs.empty());
    }
    if (compared == 0) GTEST_SKIP() << "no corpus under " << real_dir();
    EXPECT_GE(compared, 600);
}

// The cell style maps that real DWG files up to R2007 hold beside their table styles come out as
// their DXF twins hold them (the handles aside: the twins were saved apart).
TEST(DwgStyles, CellStyleMapsAsTheirTwinsHoldThem) {
    int compared = 0;
    for (const fs::path& dwg : twins()) {
        const std::string name = short_name(dwg);
        if (!name.starts_with("2000/") && !name.starts_with("2004/") && !name.starts_with("2007/")) continue;
        SCOPED_TRACE(name);
        auto dxf = bd::native::dwg_to_dxf(read_file(dwg));
        ASSERT_TRUE(dxf) << dxf.error();
        const auto ours = records(text_of(*dxf), "CELLSTYLEMAP");
        const auto theirs = records(text_of(read_file(fs::path(dwg).replace_extension(".dxf"))), "CELLSTYLEMAP");
        if (theirs.empty()) continue;  // a twin saved without its table style's map
        ASSERT_EQ(ours.size(), theirs.size());
        EXPECT_EQ(difference(theirs.begin()->second, ours.begin()->second), "");
        ++compared;
    }
    if (compared == 0) GTEST_SKIP() << "no corpus under " << real_dir();
    EXPECT_GE(compared, 15);
}

// The section and detail view styles of real DWG files of every release come out group for group as
// their DXF twins hold them (colours only from R2004, the display name only in R2018).
TEST(DwgStyles, ViewStylesAsTheirTwinsHoldThem) {
    int compared = 0;
    for (const fs::path& dwg : twins()) {
        SCOPED_TRACE(short_name(dwg));
        auto dxf = bd::native::dwg_to_dxf(read_file(dwg));
        ASSERT_TRUE(dxf) << dxf.error();
        const bd::Bytes twin_bytes = read_file(fs::path(dwg).replace_extension(".dxf"));
        const std::string twin = text_of(twin_bytes);
        // The twin itself written as DWG of its release and read back holds the same records.
        const bd::Bytes head = read_file(dwg);
        auto written = bd::native::dxf_to_dwg_as(twin_bytes, std::string(head.begin(), head.begin() + 6));
        ASSERT_TRUE(written) << written.error();
        auto back = bd::native::dwg_to_dxf(*written);
        ASSERT_TRUE(back) << back.error();
        for (const char* type : {"ACDBDETAILVIEWSTYLE", "ACDBSECTIONVIEWSTYLE"}) {
            SCOPED_TRACE(type);
            const auto ours = records(text_of(*dxf), type);
            const auto theirs = records(twin, type);
            for (const auto& [handle, groups] : ours) {
                SCOPED_TRACE(handle);
                auto it = theirs.find(handle);
                if (it == theirs.end()) continue;  // the twin was saved with other styles
                EXPECT_EQ(difference(it->second, groups), "");
                ++compared;
            }
            // (Drawings without view styles get the release's default ones.)
            const auto again = records(text_of(*back), type);
            for (const auto& [handle, groups] : theirs) {
                auto it = again.find(handle);
                ASSERT_NE(it, again.end()) << handle;
                EXPECT_EQ(difference(groups, it->second), "") << handle;
            }
        }
    }
    if (compared == 0) GTEST_SKIP() << "no corpus under " << real_dir();
    EXPECT_GE(compared, 50);
}

// A DWG's visual styles, materials and view styles taken through DXF and written again in the file's own
// release are those it held; and written in another release they read back as records of that
// release.
TEST(DwgStyles, StylesGoBackIntoDwg) {
    int compared = 0, view_styles = 0;
    for (const char* dir : {"2000", "2004", "2007", "2010", "2013", "2018"}) {
        const auto files = bd::test::files_of(dir);
        if (files.empty()) continue;
        const fs::path& dwg = files.front();
        SCOPED_TRACE(short_name(dwg));
        const bd::Bytes bytes = read_file(dwg);
        auto dxf = bd::native::dwg_to_dxf(bytes);
        ASSERT_TRUE(dxf) << dxf.error();
        const std::string release(bytes.begin(), bytes.begin() + 6);
        auto again = bd::native::dxf_to_dwg_as(*dxf, release);
        ASSERT_TRUE(again) << again.error();
        auto dxf2 = bd::native::dwg_to_dxf(*again);
        ASSERT_TRUE(dxf2) << dxf2.error();
        std::vector<std::string> moved;  // the DXF of the DWG written in other releases
        for (std::string_view other : {"AC1015", "AC1021", "AC1032"}) {
            auto dwg2 = bd::native::dxf_to_dwg_as(*dxf, other);
            ASSERT_TRUE(dwg2) << dwg2.error();
            auto back = bd::native::dwg_to_dxf(*dwg2);
            ASSERT_TRUE(back) << back.error();
            moved.push_back(text_of(*back));
        }
        for (const char* type : {"VISUALSTYLE", "MATERIAL", "ACDBDETAILVIEWSTYLE", "ACDBSECTIONVIEWSTYLE", "CELLSTYLEMAP"}) {
            SCOPED_TRACE(type);
            // Later releases hold a table style's cell styles in the style itself.
            if (std::string_view(type) == "CELLSTYLEMAP" && release > "AC1021") continue;
            const auto before = records(text_of(*dxf), type);
            const bool view_style = std::string_view(type).ends_with("VIEWSTYLE");
            if (view_style && before.empty()) continue;  // a drawing saved before there were view styles
            ASSERT_FALSE(before.empty());
            view_styles += view_style;
            const auto after = records(text_of(*dxf2), type);
            for (const auto& [handle, groups] : before) {
                auto it = after.find(handle);
                ASSERT_NE(it, after.end()) << handle;
                EXPECT_EQ(it->second, groups) << handle;
            }
            // The release's default records that the file lacks are added; the cell style maps
            // go into their table styles from R2010 (the last release written).
            for (std::size_t k = 0; k < moved.size(); ++k) {
                const auto records_there = records(moved[k], type);
                if (std::string_view(type) == "CELLSTYLEMAP" && k + 1 == moved.size()) {
                    EXPECT_TRUE(records_there.empty());
                    continue;
                }
                for (const auto& [handle, groups] : before) EXPECT_TRUE(records_there.contains(handle)) << handle;
                if (std::string_view(type) == "VISUALSTYLE") {
                    for (const auto& [handle, groups] : records_there) EXPECT_GT(groups.size(), 30u) << handle;
                }
            }
        }
        ++compared;
    }
    if (compared == 0) GTEST_SKIP() << "no corpus under " << real_dir();
    EXPECT_GE(view_styles, 8);
}

// Visual styles saved again through the release 2000 text a drawing writes hold the values they
// were read with when written in the release they came from, and a second save writes each with
// the bytes of the first, in that release and in 2004 (where a style of a later form stands in as
// the release's default of its name). Their colours were held in the form of the text's release,
// index only, and written so for later releases: a save lost their colour words, and each save
// of a style from a later release lost them again.
TEST(DwgStyles, VisualStylesSavedAgainAsTheyWereRead) {
    int compared = 0;
    for (const char* dir : {"2000", "2004", "2007", "2010", "2013", "2018"}) {
        const auto files = bd::test::files_of(dir);
        if (files.empty()) continue;
        SCOPED_TRACE(short_name(files.front()));
        const bd::Bytes bytes = read_file(files.front());
        const std::string own(bytes.begin(), bytes.begin() + 6);
        auto read = bd::internal::read_dwg(bytes);
        ASSERT_TRUE(read) << read.error();
        const auto original = records_in(*read, "VISUALSTYLE");
        ASSERT_FALSE(original.empty());
        for (const std::string& release : {own, std::string("AC1018")}) {
            SCOPED_TRACE(release);
            auto once = saved_through_2000_text(bytes, release);
            ASSERT_TRUE(once) << once.error();
            auto twice = saved_through_2000_text(*once, release);
            ASSERT_TRUE(twice) << twice.error();
            auto first = bd::internal::read_dwg(*once);
            ASSERT_TRUE(first) << first.error();
            auto second = bd::internal::read_dwg(*twice);
            ASSERT_TRUE(second) << second.error();
            const auto a = records_in(*first, "VISUALSTYLE"), b = records_in(*second, "VISUALSTYLE");
            for (const auto& [handle, rec] : original) {
                SCOPED_TRACE(fmt::format("{:X}", handle));
                auto x = a.find(handle), y = b.find(handle);
                ASSERT_NE(x, a.end());
                ASSERT_NE(y, b.end());
                if (release == own) {
                    EXPECT_EQ(held_values_text(*x->second.first), held_values_text(*rec.first));
                }
                EXPECT_EQ(held_values_text(*y->second.first), held_values_text(*x->second.first));
                EXPECT_EQ(y->second.second, x->second.second);
                ++compared;
            }
        }
    }
    if (compared == 0) GTEST_SKIP() << "no corpus under " << real_dir();
}

// A visual style that holds its colours as a release from 2004 writes them (an index beside a
// colour word) goes into DWG of release 2000 with the colour numbers that word names.
TEST(DwgStyles, VisualStyleColourWordsGoIntoRelease2000AsNumbers) {
    const fs::path path = real_dir() / "2004" / "Polygon.dwg";
    if (!fs::exists(path)) GTEST_SKIP() << "no corpus under " << real_dir();
    auto dxf = bd::native::dwg_to_dxf(read_file(path));
    ASSERT_TRUE(dxf) << dxf.error();
    auto written = bd::native::dxf_to_dwg_as(*dxf, "AC1015");
    ASSERT_TRUE(written) << written.error();
    auto back = bd::native::dwg_to_dxf(*written);
    ASSERT_TRUE(back) << back.error();
    const auto before = records(text_of(*dxf), "VISUALSTYLE"), after = records(text_of(*back), "VISUALSTYLE");
    ASSERT_FALSE(before.empty());
    for (const auto& [handle, groups] : before) {
        auto it = after.find(handle);
        ASSERT_NE(it, after.end()) << handle;
        EXPECT_EQ(difference(groups, it->second, true), "") << handle;
    }
}

// The extended data of the records of real files of releases 2000 and 2004 (each text with the
// code page it is held in) goes back into DWG of their release as the files hold it: the code
// page of each text was written low byte first.
TEST(DwgStyles, ExtendedDataGoesBackAsFilesHoldIt) {
    int compared = 0;
    for (const char* dir : {"2000", "2004"}) {
        const auto files = bd::test::files_of(dir);
        if (files.empty()) continue;
        SCOPED_TRACE(short_name(files.front()));
        const bd::Bytes bytes = read_file(files.front());
        auto written = saved_through_2000_text(bytes, std::string(bytes.begin(), bytes.begin() + 6));
        ASSERT_TRUE(written) << written.error();
        auto before = bd::internal::read_dwg(bytes);
        ASSERT_TRUE(before) << before.error();
        auto after = bd::internal::read_dwg(*written);
        ASSERT_TRUE(after) << after.error();
        std::map<std::uint64_t, const bd::Record*> again;
        for (const auto& r : after->objects) again[r->common.handle] = r.get();
        for (const auto& r : before->objects) {
            if (r->common.eed.empty()) continue;
            auto it = again.find(r->common.handle);
            if (it == again.end() || it->second->name != r->name) continue;
            SCOPED_TRACE(fmt::format("{} {:X}", r->name.str(), r->common.handle));
            ASSERT_EQ(it->second->common.eed.size(), r->common.eed.size());
            for (std::size_t k = 0; k < r->common.eed.size(); ++k) EXPECT_EQ(it->second->common.eed[k].data, r->common.eed[k].data);
            ++compared;
        }
    }
    if (compared == 0) GTEST_SKIP() << "no corpus under " << real_dir();
}

// The associative objects of real drawings (networks, actions, 2D constraint groups and geometry
// dependencies) come out as their twins hold them, group for group, in the form of each release:
// those of the constraints drawings, and the networks and actions (with their dependencies and
// the actions a network holds apart) of a drawing of surfaces, and a drawing's field list. Taken
// through DXF into DWG of their release they are records of their own class again, with the same
// groups.
TEST(DwgStyles, AssocObjectsAsTheirTwinsHoldThem) {
    struct Case {
        std::string file;
        std::vector<std::pair<const char*, std::size_t>> kinds;
    };
    std::vector<Case> cases;
    for (const char* dir : {"2000", "2004", "2007", "2010", "2013"})
        cases.push_back({std::string(dir) + "/Constraints.dwg",
                         {{"ACDBASSOCNETWORK", 2}, {"ACDBASSOC2DCONSTRAINTGROUP", 1}, {"ACDBASSOCGEOMDEPENDENCY", 2}}});
    cases.push_back({"2004/Surface.dwg", {{"ACDBASSOCNETWORK", 2}, {"ACDBASSOCACTION", 5}}});
    cases.push_back({"2000/TS1.dwg", {{"FIELDLIST", 1}}});
    int compared = 0;
    for (const Case& c : cases) {
        const fs::path dwg = real_dir() / c.file;
        if (!fs::exists(dwg) || !fs::exists(fs::path(dwg).replace_extension(".dxf"))) continue;
        SCOPED_TRACE(short_name(dwg));
        const bd::Bytes bytes = read_file(dwg);
        auto doc = bd::internal::read_dwg(bytes);
        ASSERT_TRUE(doc) << doc.error();
        for (const auto& [type, count] : c.kinds) EXPECT_FALSE(doc->proxied.contains(type)) << type;
        auto dxf = bd::native::dwg_to_dxf(bytes);
        ASSERT_TRUE(dxf) << dxf.error();
        auto again = bd::native::dxf_to_dwg_as(*dxf, std::string(bytes.begin(), bytes.begin() + 6));
        ASSERT_TRUE(again) << again.error();
        auto back = bd::native::dwg_to_dxf(*again);
        ASSERT_TRUE(back) << back.error();
        const std::string twin = text_of(read_file(fs::path(dwg).replace_extension(".dxf")));
        for (const auto& [type, count] : c.kinds) {
            SCOPED_TRACE(type);
            const auto ours = records(text_of(*dxf), type);
            const auto theirs = records(twin, type);
            ASSERT_EQ(ours.size(), count);
            ASSERT_EQ(ours.size(), theirs.size());
            for (const auto& [handle, groups] : theirs) {
                auto it = ours.find(handle);
                ASSERT_NE(it, ours.end()) << handle;
                EXPECT_EQ(difference(groups, it->second, true), "") << handle;
            }
            EXPECT_EQ(records(text_of(*back), type), ours);
        }
        ++compared;
    }
    if (compared == 0) GTEST_SKIP() << "no corpus under " << real_dir();
}

// The constraint groups and geometry dependencies of both DXF forms (up to R2010 and from R2013)
// go into DWG of every release the writer knows, as records of their own class that hold what the
// real program's record of that release holds, group for group.
TEST(DwgStyles, ConstraintsGoIntoDwgOfEveryRelease) {
    const fs::path early = real_dir() / "2000" / "Constraints.dxf", late = real_dir() / "2013" / "Constraints.dxf";
    if (!fs::exists(early) || !fs::exists(late)) GTEST_SKIP() << "no corpus under " << real_dir();
    const std::string forms[] = {text_of(read_file(early)), text_of(read_file(late))};
    for (const std::string& source : forms) {
        for (const char* release : {"AC1015", "AC1018", "AC1024", "AC1027", "AC1032"}) {
            SCOPED_TRACE(release);
            const bool later = std::string_view(release) >= "AC1027";
            auto dwg = bd::native::dxf_to_dwg_as(bd::Bytes(source.begin(), source.end()), release);
            ASSERT_TRUE(dwg) << dwg.error();
            auto doc = bd::internal::read_dwg(*dwg);
            ASSERT_TRUE(doc) << doc.error();
            EXPECT_FALSE(doc->proxied.contains("ACDBASSOC2DCONSTRAINTGROUP"));
            EXPECT_FALSE(doc->proxied.contains("ACDBASSOCGEOMDEPENDENCY"));
            auto back = bd::native::dwg_to_dxf(*dwg);
            ASSERT_TRUE(back) << back.error();
            for (const char* type : {"ACDBASSOC2DCONSTRAINTGROUP", "ACDBASSOCGEOMDEPENDENCY"}) {
                SCOPED_TRACE(type);
                const auto ours = records(text_of(*back), type);
                const auto theirs = records(forms[later ? 1 : 0], type);
                ASSERT_EQ(ours.size(), theirs.size());
                for (const auto& [handle, groups] : theirs) {
                    auto it = ours.find(handle);
                    ASSERT_NE(it, ours.end()) << handle;
                    EXPECT_EQ(difference(groups, it->second, true), "") << handle;
                }
            }
        }
    }
}

// Records in forms the programs do not write stay proxies with their groups: a geometry
// dependency on another kind of subentity, and a constraint group with a node class it does not
// know. Both go into DWG and come back with every group, the references in their bodies too.
TEST(DwgStyles, UnknownConstraintFormsStayProxies) {
    const fs::path twin = real_dir() / "2000" / "Constraints.dxf";
    if (!fs::exists(twin)) GTEST_SKIP() << "no corpus under " << real_dir();
    std::string dxf = text_of(read_file(twin));
    for (auto [from, to] : {std::pair<std::string, std::string>{"AcDbAssocSingleEdgePersSubentId", "AcDbAssocIndexPersSubentId"},
                            {"AcPointCoincidenceConstraint", "AcTangentConstraint"}}) {
        std::size_t at = dxf.find(from);
        ASSERT_NE(at, std::string::npos);
        dxf.replace(at, from.size(), to);
    }
    for (const char* release : {"AC1015", "AC1032"}) {
        SCOPED_TRACE(release);
        auto dwg = bd::native::dxf_to_dwg_as(bd::Bytes(dxf.begin(), dxf.end()), release);
        ASSERT_TRUE(dwg) << dwg.error();
        auto doc = bd::internal::read_dwg(*dwg);
        ASSERT_TRUE(doc) << doc.error();
        // Kept by the proxy program under their class names.
        std::size_t proxies = 0;
        for (const auto& r : doc->objects)
            proxies += r->name.starts_with("ACDBASSOC") && r->schema && r->schema->type == 499;
        auto back = bd::native::dwg_to_dxf(*dwg);
        ASSERT_TRUE(back) << back.error();
        for (const char* type : {"ACDBASSOC2DCONSTRAINTGROUP", "ACDBASSOCGEOMDEPENDENCY"}) {
            SCOPED_TRACE(type);
            const auto theirs = records(dxf, type);
            const auto ours = records(text_of(*back), type);
            ASSERT_EQ(ours.size(), theirs.size());
            for (const auto& [handle, groups] : theirs) {
                auto it = ours.find(handle);
                ASSERT_NE(it, ours.end()) << handle;
                EXPECT_EQ(difference(groups, it->second, true), "") << handle;
            }
        }
        EXPECT_EQ(proxies, 2u);
    }
}

// A leader's data for an annotation scale comes out as the twins hold it, and goes back into DWG
// of the file's release as the record it was.
TEST(DwgStyles, LeaderContextDataAsTheTwinsHoldIt) {
    int compared = 0;
    for (const char* dir : {"2000", "2004", "2007", "2010", "2013", "2018"}) {
        const fs::path dwg = real_dir() / dir / "Leader.dwg";
        if (!fs::exists(dwg) || !fs::exists(fs::path(dwg).replace_extension(".dxf"))) continue;
        SCOPED_TRACE(short_name(dwg));
        const bd::Bytes bytes = read_file(dwg);
        auto dxf = bd::native::dwg_to_dxf(bytes);
        ASSERT_TRUE(dxf) << dxf.error();
        const char* type = "ACDB_LEADEROBJECTCONTEXTDATA_CLASS";
        const auto ours = records(text_of(*dxf), type);
        const auto theirs = records(text_of(read_file(fs::path(dwg).replace_extension(".dxf"))), type);
        ASSERT_EQ(ours.size(), 1u);
        ASSERT_EQ(ours.size(), theirs.size());
        EXPECT_EQ(difference(theirs.begin()->second, ours.begin()->second), "");
        auto again = bd::native::dxf_to_dwg_as(*dxf, std::string(bytes.begin(), bytes.begin() + 6));
        ASSERT_TRUE(again) << again.error();
        auto back = bd::native::dwg_to_dxf(*again);
        ASSERT_TRUE(back) << back.error();
        EXPECT_EQ(records(text_of(*back), type), ours);
        ++compared;
    }
    if (compared == 0) GTEST_SKIP() << "no corpus under " << real_dir();
}

namespace {

// A record's groups without its action part, whose form (version 1 up to R2010, 2 with four
// more numbers from R2013) follows the release it is written in.
Groups without_action_part(const Groups& g) {
    Groups out;
    bool action = false;
    for (const auto& x : g) {
        if (x.first == 100) action = x.second == "AcDbAssocAction";
        if (!action) out.push_back(x);
    }
    return out;
}

std::map<std::string, Groups> assoc_records(const bd::Bytes& dxf, std::string_view type) {
    auto out = records(text_of(dxf), type);
    for (auto& [handle, groups] : out) groups = without_action_part(groups);
    return out;
}

}  // namespace

// The dependencies, variables, action parameters, surface action bodies, dimension dependency
// bodies and subentity id managers of real drawings are read as their own class in every file that holds them, come out
// in DXF as the twin holds them where there is one, and keep their class and values when written
// to DWG of other releases and when a DXF of them goes into DWG.
TEST(DwgStyles, AssocFrameworkRecordsTravelBetweenReleases) {
    struct Case {
        const char* file;
        std::vector<std::pair<const char*, std::size_t>> kinds;
    };
    const Case cases[] = {
        {"2004/Surface.dwg",
         {{"ACDBASSOCDEPENDENCY", 12}, {"ACDBASSOCPATHACTIONPARAM", 9}, {"ACDBASSOCEDGEACTIONPARAM", 7},
          {"ACDBASSOCPERSSUBENTMANAGER", 1}, {"ACDBASSOCPLANESURFACEACTIONBODY", 1},
          {"ACDBASSOCEXTRUDEDSURFACEACTIONBODY", 1}, {"ACDBASSOCLOFTEDSURFACEACTIONBODY", 1},
          {"ACDBASSOCREVOLVEDSURFACEACTIONBODY", 1}, {"ACDBASSOCSWEPTSURFACEACTIONBODY", 1}}},
        {"2000/Cone.dwg", {{"ACDBASSOCPERSSUBENTMANAGER", 1}, {"ACDBPERSSUBENTMANAGER", 1}}},
        {"2007/ATMOS-DC22S.dwg", {{"ACDBPERSSUBENTMANAGER", 1}}},
        {"2018/Dynblocks.dwg",
         {{"ACDBASSOCDEPENDENCY", 18}, {"ACDBASSOCVALUEDEPENDENCY", 18}, {"ACDBASSOCVARIABLE", 22},
          {"ASSOCDIMDEPENDENCYBODY", 18}}},
    };
    int compared = 0;
    for (const Case& c : cases) {
        const fs::path dwg = real_dir() / c.file;
        if (!fs::exists(dwg)) continue;
        SCOPED_TRACE(c.file);
        const bd::Bytes bytes = read_file(dwg);
        auto doc = bd::internal::read_dwg(bytes);
        ASSERT_TRUE(doc) << doc.error();
        auto dxf = bd::native::dwg_to_dxf(bytes);
        ASSERT_TRUE(dxf) << dxf.error();
        const fs::path twin_path = fs::path(dwg).replace_extension(".dxf");
        const std::string twin = fs::exists(twin_path) ? text_of(read_file(twin_path)) : std::string();
        std::map<std::string, std::map<std::string, Groups>> ours;
        for (const auto& [type, count] : c.kinds) {
            SCOPED_TRACE(type);
            EXPECT_FALSE(doc->proxied.contains(type));
            EXPECT_EQ(std::count_if(doc->objects.begin(), doc->objects.end(), [&](const auto& r) { return r->name == type; }),
                      static_cast<std::ptrdiff_t>(count));
            const auto mine = records(text_of(*dxf), type);
            ASSERT_EQ(mine.size(), count);
            if (!twin.empty()) {
                const auto theirs = records(twin, type);
                ASSERT_EQ(theirs.size(), count);
                for (const auto& [handle, groups] : theirs) {
                    auto it = mine.find(handle);
                    ASSERT_NE(it, mine.end()) << handle;
                    EXPECT_EQ(difference(groups, it->second, true), "") << handle;
                }
            }
            ours[type] = assoc_records(*dxf, type);
        }
        // What a written file holds: every record of its own class, with the groups read first.
        auto holds_them = [&](const bd::Bytes& written, std::string_view how) {
            SCOPED_TRACE(how);
            auto back = bd::internal::read_dwg(written);
            ASSERT_TRUE(back) << back.error();
            auto again = bd::native::dwg_to_dxf(written);
            ASSERT_TRUE(again) << again.error();
            for (const auto& [type, count] : c.kinds) {
                SCOPED_TRACE(type);
                EXPECT_FALSE(back->proxied.contains(type));
                const auto theirs = assoc_records(*again, type);
                ASSERT_EQ(theirs.size(), count);
                for (const auto& [handle, groups] : ours[type]) {
                    auto it = theirs.find(handle);
                    ASSERT_NE(it, theirs.end()) << handle;
                    EXPECT_EQ(difference(groups, it->second, true), "") << handle;
                }
            }
        };
        for (bd::Release r : {bd::Release::AC1015, bd::Release::AC1024, bd::Release::AC1032}) {
            if (r == doc->release) continue;
            bd::Document copy = *doc;
            copy.release = r;
            auto written = bd::internal::write_document(copy);
            ASSERT_TRUE(written) << written.error();
            holds_them(*written, bd::release_code(r));
        }
        for (const char* release : {"AC1018", "AC1032"}) {
            auto from_dxf = bd::native::dxf_to_dwg_as(*dxf, release);
            ASSERT_TRUE(from_dxf) << from_dxf.error();
            holds_them(*from_dxf, std::string("from DXF as ") + release);
            if (twin.empty()) continue;
            auto from_twin = bd::native::dxf_to_dwg_as(bd::Bytes(twin.begin(), twin.end()), release);
            ASSERT_TRUE(from_twin) << from_twin.error();
            holds_them(*from_twin, std::string("from the twin as ") + release);
        }
        ++compared;
    }
    if (compared == 0) GTEST_SKIP() << "no corpus under " << real_dir();
}
