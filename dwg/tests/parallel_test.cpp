// The codec spreads long runs of records over the cores it may use: what it writes and reads must
// not depend on how many that is.
#include <algorithm>
#include <atomic>
#include <iterator>
#include <cstring>
#include <map>
#include <optional>
#include <stdexcept>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#if defined(__linux__)
#include <sched.h>
#endif

#include "dwg/bridge.hpp"
#include "dwg/internal/dxf_in.hpp"
#include "dwg/internal/dxf_out.hpp"
#include "dwg/internal/handle_table.hpp"
#include "dwg/internal/reader.hpp"
#include "dwg/internal/writer.hpp"
#include "dxf/tag_reader.hpp"
#include "dxf/tag_writer.hpp"

namespace bd = brivok_dwg;

namespace {

// Runs `f` with the calling thread held to its first `n` cores (the codec asks the thread's
// affinity how many cores it may use; fewer where it has fewer), then gives the thread its cores
// back.
template <class F>
auto on_first_cores(int n, F f) {
#if defined(__linux__)
    cpu_set_t all;
    CPU_ZERO(&all);
    sched_getaffinity(0, sizeof all, &all);
    cpu_set_t some;
    CPU_ZERO(&some);
    for (int c = 0, taken = 0; c < CPU_SETSIZE && taken < n; ++c)
        if (CPU_ISSET(c, &all)) {
            CPU_SET(c, &some);
            ++taken;
        }
    sched_setaffinity(0, sizeof some, &some);
    auto out = f();
    sched_setaffinity(0, sizeof all, &all);
    return out;
#else
    (void)n;
    return f();
#endif
}

template <class F>
auto on_one_core(F f) {
    return on_first_cores(1, f);
}

// A drawing long enough to be read and written in parts: blocks of lines, then model space with
// lines on several layers, polylines with vertices, inserts with attributes and extended data.
std::string drawing() {
    std::string s;
    std::uint64_t h = 0x100;
    auto g = [&s](int code, std::string_view v) { s += fmt::format("{}\n{}\n", code, v); };
    auto handle = [&] { return fmt::format("{:X}", h++); };
    g(0, "SECTION"), g(2, "HEADER"), g(9, "$ACADVER"), g(1, "AC1015"), g(0, "ENDSEC");
    g(0, "SECTION"), g(2, "TABLES"), g(0, "TABLE"), g(2, "APPID"), g(70, "1");
    g(0, "APPID"), g(5, handle()), g(100, "AcDbSymbolTableRecord"), g(100, "AcDbRegAppTableRecord"), g(2, "APP"),
        g(70, "0");
    g(0, "ENDTAB"), g(0, "ENDSEC");
    auto line = [&](std::string_view layer, int i) {
        g(0, "LINE"), g(5, handle()), g(100, "AcDbEntity"), g(8, layer), g(100, "AcDbLine");
        g(10, fmt::format("{}", i)), g(20, "0"), g(30, "0"), g(11, fmt::format("{}", i + 1)), g(21, "2"), g(31, "0");
    };
    g(0, "SECTION"), g(2, "BLOCKS");
    for (int b = 0; b < 300; ++b) {
        g(0, "BLOCK"), g(5, handle()), g(100, "AcDbEntity"), g(8, "0"), g(100, "AcDbBlockBegin");
        g(2, fmt::format("B{}", b)), g(70, "0"), g(10, "0"), g(20, "0"), g(30, "0"), g(3, fmt::format("B{}", b));
        for (int i = 0; i < 50; ++i) line(fmt::format("L{}", b % 7), i);
        g(0, "ENDBLK"), g(5, handle()), g(100, "AcDbEntity"), g(8, "0"), g(100, "AcDbBlockEnd");
    }
    g(0, "ENDSEC");
    g(0, "SECTION"), g(2, "ENTITIES");
    for (int i = 0; i < 20000; ++i) {
        switch (i % 6) {
            case 0:
                g(0, "POLYLINE"), g(5, handle()), g(100, "AcDbEntity"), g(8, "P"), g(100, "AcDb2dPolyline");
                g(66, "1"), g(10, "0"), g(20, "0"), g(30, "0"), g(70, "1");
                for (int v = 0; v < 3; ++v) {
                    g(0, "VERTEX"), g(5, handle()), g(100, "AcDbEntity"), g(8, "P"), g(100, "AcDbVertex");
                    g(100, "AcDb2dVertex"), g(10, fmt::format("{}", v)), g(20, fmt::format("{}", i)), g(30, "0");
                }
                g(0, "SEQEND"), g(5, handle()), g(100, "AcDbEntity"), g(8, "P");
                break;
            case 1:
                g(0, "INSERT"), g(5, handle()), g(100, "AcDbEntity"), g(8, "I"), g(100, "AcDbBlockReference");
                g(66, "1"), g(2, fmt::format("B{}", i % 200)), g(10, fmt::format("{}", i)), g(20, "5"), g(30, "0");
                g(0, "ATTRIB"), g(5, handle()), g(100, "AcDbEntity"), g(8, "I"), g(100, "AcDbText");
                g(10, "0"), g(20, "0"), g(30, "0"), g(40, "1"), g(1, fmt::format("v{}", i)), g(100, "AcDbAttribute");
                g(2, "TAG"), g(70, "0");
                g(0, "SEQEND"), g(5, handle()), g(100, "AcDbEntity"), g(8, "I");
                break;
            case 2:
                line("X", i);
                g(1001, "APP"), g(1000, fmt::format("note {}", i)), g(1070, "7");
                break;
            default: line(fmt::format("L{}", i % 11), i); break;
        }
    }
    g(0, "ENDSEC"), g(0, "EOF");
    return s;
}

std::span<const std::uint8_t> bytes(const std::string& s) {
    return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

struct Trip {
    bd::Bytes dwg;
    std::string dxf;  // the DWG read back, as the groups' text
};

Trip trip(const brivok_dxf::TagList& groups, std::string_view release) {
    Trip t;
    auto dwg = bd::native::tags_to_dwg_as(groups, release);
    if (!dwg) return t;
    t.dwg = std::move(*dwg);
    auto back = bd::native::dwg_to_tags_with(t.dwg, bd::max_dwg_input, bd::max_dxf_output);
    if (back) t.dxf = brivok_dxf::write_ascii_as(*back, true);
    return t;
}

// `text` as DWG and read back, on one core and on every core: the same files. `every` gets
// every core's.
void trip_as_on_one_core(const std::string& text, Trip& every) {
    auto groups = brivok_dxf::parse(text);
    ASSERT_TRUE(groups.has_value());
    Trip one = on_one_core([&] { return trip(*groups, "AC1032"); });
    every = trip(*groups, "AC1032");
    ASSERT_FALSE(every.dxf.empty());
    EXPECT_TRUE(one.dwg == every.dwg);
    EXPECT_TRUE(one.dxf == every.dxf);
}

}  // namespace

// On four cores the model space's groups are written in rounds that overlap: a thread done
// with a round's pieces goes on to the next round's while the last ones are written.
TEST(DwgParallel, OneCoreAndEveryCoreGiveTheSameFiles) {
    const std::string text = drawing();
    auto groups = brivok_dxf::parse(text);
    ASSERT_TRUE(groups.has_value());
    for (std::string_view release : {"AC1015", "AC1018", "AC1032"}) {
        SCOPED_TRACE(release);
        Trip one = on_one_core([&] { return trip(*groups, release); });
        Trip four = on_first_cores(4, [&] { return trip(*groups, release); });
        Trip every = trip(*groups, release);
        ASSERT_FALSE(one.dwg.empty());
        ASSERT_FALSE(one.dxf.empty());
        EXPECT_TRUE(one.dwg == every.dwg);
        EXPECT_TRUE(one.dxf == every.dxf);
        EXPECT_TRUE(one.dxf == four.dxf);
        // The text forms go through the same parts.
        auto dwg = bd::native::dxf_to_dwg_as(bytes(text), release);
        ASSERT_TRUE(dwg.has_value());
        EXPECT_TRUE(*dwg == every.dwg);
        auto dxf = bd::native::dwg_to_dxf(every.dwg);
        ASSERT_TRUE(dxf.has_value());
        auto reread = brivok_dxf::parse(std::string_view(reinterpret_cast<const char*>(dxf->data()), dxf->size()));
        ASSERT_TRUE(reread.has_value());
        EXPECT_TRUE(brivok_dxf::write_ascii_as(*reread, true) == every.dxf);
    }
}

// A long model space's entities, and many blocks' entities, go from the document as the rounds
// that write them end. Later lookups of them (here the last entities name some of the first
// round's where their layer belongs, as a damaged file may, paper space lists some again, and
// blocks list entities of other blocks' rounds) find a stand-in that answers as the record would: the groups are those of a writer that keeps every record, on one core,
// on two (read in stretches whose memory goes with their records, written in several rounds:
// a freed record read shows under the address checker) and on every core. Up to R2000, whose
// entity lists are chains walked through their records, none goes; nor from a list out of the
// order of its handles.
TEST(DwgParallel, EntitiesLetGoAsTheirGroupsAreMadeGiveTheGroupsOfRecordsKept) {
    auto groups = brivok_dxf::parse(drawing());
    ASSERT_TRUE(groups.has_value());
    for (std::string_view release : {"AC1015", "AC1018", "AC1032"}) {
        SCOPED_TRACE(release);
        auto dwg = bd::native::tags_to_dwg_as(*groups, release);
        ASSERT_TRUE(dwg.has_value());
        auto damaged = [&] {
            auto doc = bd::internal::read_dwg(*dwg);
            if (!doc) return bd::Document{};
            const bd::Value* ms = doc->header.find("@BLOCK_RECORD_MSPACE");
            const bd::Value* ps = doc->header.find("@BLOCK_RECORD_PSPACE");
            std::vector<bd::Record*> model;
            for (const auto& e : doc->entities)
                if (e->common.entmode == 2 || (ms && e->common.entmode == 0 && e->common.owner == ms->handle()))
                    model.push_back(e.get());
            for (std::size_t k = 0; k < 50 && model.size() > 9000; ++k)
                model[model.size() - 1 - k]->common.layer = model[8000 + k]->common.handle;
            // Blocks' entities go in rounds too: a block of the first round lists a block's ENDBLK
            // of the second, one of the second an entity of the first's, and model space names
            // an entity of the first as a layer.
            std::vector<bd::Record*> in_blocks, ends;
            for (const auto& e : doc->entities) {
                if (e->common.entmode != 0 || (ms && e->common.owner == ms->handle()) || (ps && e->common.owner == ps->handle()))
                    continue;
                (e->type == 5 ? ends : in_blocks).push_back(e.get());
            }
            if (!model.empty() && in_blocks.size() > 100) model.back()->common.layer = in_blocks[60]->common.handle;
            // A list of owned handles with more handles after its own.
            const auto list_more = [](bd::Value& owned, const std::vector<std::uint64_t>& extra) {
                const bd::Items was = owned.items();
                const std::size_t width = std::max<std::size_t>(was.width, 1);
                bd::Items more(was.size() + extra.size(), width);
                for (std::size_t i = 0; i < was.size(); ++i)
                    for (std::size_t j = 0; j < width; ++j) more[i][j] = was[i][j];
                for (std::size_t k = 0; k < extra.size(); ++k) more[was.size() + k][0].v = bd::HandleRef{4, extra[k]};
                owned.v = std::move(more);
            };
            for (const auto& o : doc->objects) {
                if (o->type != 49 || !o->schema || o->schema->slot("owned") < 0 || o->schema->slot("name") < 0) continue;
                const bd::Text& name = o->fields[static_cast<std::size_t>(o->schema->slot("name"))].text();
                if ((name != "B20" && name != "B250") || ends.size() < 290) continue;
                list_more(o->fields[static_cast<std::size_t>(o->schema->slot("owned"))],
                          {(name == "B20" ? ends[280] : in_blocks[70])->common.handle});
            }
            // Paper space lists the first entities of model space too.
            for (const auto& o : doc->objects) {
                if (!ps || o->common.handle != ps->handle() || !o->schema || o->schema->slot("owned") < 0) continue;
                std::vector<std::uint64_t> again;
                for (std::size_t k = 0; k < 3 && model.size() > 9000; ++k) again.push_back(model[8000 + k]->common.handle);
                list_more(o->fields[static_cast<std::size_t>(o->schema->slot("owned"))], again);
            }
            return std::move(*doc);
        };
        struct Written {
            std::string text;
            std::size_t gone = 0;
        };
        auto written = [&](bool let_go, bool out_of_order = false) {
            Written w;
            bd::Document doc = damaged();
            // Two entities of the list swapped: no longer in ascending order of handles.
            if (out_of_order && doc.entities.size() > 2)
                std::swap(doc.entities[doc.entities.size() / 2], doc.entities[doc.entities.size() / 2 + 1]);
            bd::CappedTags sink(bd::max_dxf_output);
            auto done = let_go ? bd::internal::write_dxf_tags_letting_go(doc, sink) : bd::internal::write_dxf_tags(doc, sink);
            EXPECT_TRUE(done.has_value());
            w.text = brivok_dxf::write_ascii_as(sink.tags(), true);
            for (const auto& e : doc.entities) w.gone += e == nullptr;
            return w;
        };
        const Written kept = written(false);
        ASSERT_FALSE(kept.text.empty());
        EXPECT_EQ(kept.gone, 0u);
        const Written one = on_one_core([&] { return written(true); });
        const Written two = on_first_cores(2, [&] { return written(true); });
        const Written every = written(true);
        EXPECT_TRUE(one.text == kept.text);
        EXPECT_TRUE(two.text == kept.text);
        EXPECT_TRUE(every.text == kept.text);
        // Model space's 20,000 entities with their children go, and the blocks' 15,000 lines.
        const bool chains = release == "AC1015";
        EXPECT_EQ(one.gone > 35000u, !chains);
        EXPECT_EQ(two.gone > 35000u, !chains);
        EXPECT_EQ(every.gone > 35000u, !chains);
        if (chains) {
            EXPECT_EQ(every.gone, 0u);
        }
        // A list out of the order of its handles lets nothing go, and gives the same groups.
        if (release == "AC1032") {
            const Written unordered = written(true, true);
            EXPECT_EQ(unordered.gone, 0u);
            EXPECT_TRUE(unordered.text == written(false, true).text);
        }
    }
}

// Groups in lists that follow one another give the file of the lists joined, wherever they are
// cut: between records as a writer's parts are, within a record, between a 0 SECTION and its
// name.
TEST(DwgParallel, PartsGiveTheFileOfTheListJoined) {
    auto groups = brivok_dxf::parse(drawing());
    ASSERT_TRUE(groups.has_value());
    const brivok_dxf::TagList& tags = *groups;
    auto whole = bd::native::tags_to_dwg_as(tags, "AC1032");
    ASSERT_TRUE(whole) << whole.error();
    const std::size_t n = tags.size();
    std::vector<std::size_t> records;  // about seven places, each at a group 0
    for (std::size_t k = 1; k < 8; ++k) {
        std::size_t at = n * k / 8;
        while (tags[at].code != 0) ++at;
        records.push_back(at);
    }
    std::size_t section = 0;
    while (!tags[section].is(0, "SECTION") || !tags[section + 1].is(2, "ENTITIES")) ++section;
    std::vector<std::size_t> inside = records;
    inside.insert(inside.begin() + 4, records[3] + 1);
    const std::vector<std::size_t> cuts[] = {records, inside, {section + 1, records[6]}};
    for (const auto& at : cuts) {
        SCOPED_TRACE(testing::PrintToString(at));
        std::vector<brivok_dxf::TagList> parts;
        std::size_t from = 0;
        for (std::size_t to : at) {
            parts.emplace_back(tags.begin() + static_cast<std::ptrdiff_t>(from), tags.begin() + static_cast<std::ptrdiff_t>(to));
            from = to;
        }
        parts.emplace_back(tags.begin() + static_cast<std::ptrdiff_t>(from), tags.end());
        auto got = bd::native::parts_to_dwg_as(std::move(parts), "AC1032");
        ASSERT_TRUE(got) << got.error();
        EXPECT_TRUE(*got == *whole);
    }
}

// A damaged page of the object data is read past, its objects that fail their checks left out:
// on every core as on one, with the same findings.
TEST(DwgParallel, ADamagedPageReadsAsOnOneCore) {
    auto groups = brivok_dxf::parse(drawing());
    ASSERT_TRUE(groups.has_value());
    auto dwg = bd::native::tags_to_dwg_as(*groups, "AC1018");
    ASSERT_TRUE(dwg.has_value());
    // Bytes amid the object data's pages, and amid a page's own header.
    for (std::size_t at : {dwg->size() / 3, dwg->size() / 2 + 7}) {
        SCOPED_TRACE(at);
        bd::Bytes bad = *dwg;
        bad[at] ^= 0x5A;
        bd::Findings on_one, on_every;
        auto one = on_one_core([&] { return bd::native::dwg_to_tags_with(bad, bd::max_dwg_input, bd::max_dxf_output, &on_one); });
        auto every = bd::native::dwg_to_tags_with(bad, bd::max_dwg_input, bd::max_dxf_output, &on_every);
        ASSERT_TRUE(one.has_value()) << one.error();
        ASSERT_TRUE(every.has_value()) << every.error();
        EXPECT_FALSE(on_one.empty());
        EXPECT_EQ(on_every, on_one);
        EXPECT_TRUE(*every == *one);
    }
}

TEST(DwgParallel, TheOutputCapHoldsForGroupsWrittenInParts) {
    auto groups = brivok_dxf::parse(drawing());
    ASSERT_TRUE(groups.has_value());
    auto dwg = bd::native::tags_to_dwg_as(*groups, "AC1032");
    ASSERT_TRUE(dwg.has_value());
    // Caps that end the model space's entities at their start, in their midst and near their end.
    for (std::uint64_t cap : {std::uint64_t{200'000}, std::uint64_t{4'000'000}, std::uint64_t{9'000'000}}) {
        SCOPED_TRACE(cap);
        auto one = on_one_core([&] { return bd::native::dwg_to_tags_with(*dwg, bd::max_dwg_input, cap); });
        auto four = on_first_cores(4, [&] { return bd::native::dwg_to_tags_with(*dwg, bd::max_dwg_input, cap); });
        auto every = bd::native::dwg_to_tags_with(*dwg, bd::max_dwg_input, cap);
        ASSERT_FALSE(one.has_value());
        ASSERT_FALSE(four.has_value());
        ASSERT_FALSE(every.has_value());
        EXPECT_EQ(four.error(), one.error());
        EXPECT_EQ(every.error(), one.error());
        EXPECT_NE(every.error().find("MB"), std::string::npos) << every.error();
    }
}

TEST(DwgParallel, RecordsOwnedByRecordsLeftOutGoAsOnOneCore) {
    // A chain of objects whose first owner is missing: each goes, down to the last.
    std::string text = drawing();
    text.erase(text.rfind("0\nEOF\n"));
    auto g = [&text](int code, std::string_view v) { text += fmt::format("{}\n{}\n", code, v); };
    g(0, "SECTION"), g(2, "OBJECTS");
    g(0, "DICTIONARY"), g(5, "F0000"), g(330, "EEEEE"), g(100, "AcDbDictionary"), g(3, "X"), g(350, "F0001");
    g(0, "XRECORD"), g(5, "F0001"), g(330, "F0000"), g(100, "AcDbXrecord"), g(1, "a");
    g(0, "XRECORD"), g(5, "F0002"), g(330, "F0001"), g(100, "AcDbXrecord"), g(1, "b");
    g(0, "ENDSEC"), g(0, "EOF");
    Trip every;
    ASSERT_NO_FATAL_FAILURE(trip_as_on_one_core(text, every));
    for (std::string_view h : {"\nF0000\r\n", "\nF0001\r\n", "\nF0002\r\n"})
        EXPECT_EQ(every.dxf.find(h), std::string::npos) << h;
    EXPECT_NE(every.dxf.find("\nLINE\r\n"), std::string::npos);
}

// Objects whose owner is gone, in a document read from a file that keeps them so (the writer
// mends that, so the document is damaged here): the groups' writer leaves them out, and those
// they own, on one core and on every core.
TEST(DwgParallel, ObjectsWhoseOwnerIsGoneAreLeftOutOfTheGroups) {
    auto groups = brivok_dxf::parse(drawing());
    ASSERT_TRUE(groups.has_value());
    auto dwg = bd::native::tags_to_dwg_as(*groups, "AC1032");
    ASSERT_TRUE(dwg.has_value());
    struct Written {
        std::string text;
        std::vector<std::uint64_t> gone;  // a dictionary whose owner is gone, then one it owns
    };
    auto written = [&](bool damaged) {
        Written w;
        auto doc = bd::internal::read_dwg(*dwg);
        if (!doc) return w;
        // Two dictionaries of the root that own nothing: the second is made the first's, and the
        // first's owner a handle no record holds.
        std::set<std::uint64_t> owners;
        for (const auto& o : doc->objects) owners.insert(o->common.owner);
        for (const auto& e : doc->entities) owners.insert(e->common.owner);
        std::vector<bd::Record*> picked;
        for (const auto& o : doc->objects)
            if (o->type == 42 && o->common.owner != 0 && !owners.contains(o->common.handle) && picked.size() < 2)
                picked.push_back(o.get());
        EXPECT_EQ(picked.size(), 2u);
        if (picked.size() != 2) return w;
        w.gone = {picked[0]->common.handle, picked[1]->common.handle};
        if (damaged) {
            picked[0]->common.owner = 0xEEEEE;
            picked[1]->common.owner = picked[0]->common.handle;
        }
        bd::CappedTags sink(bd::max_dxf_output);
        EXPECT_TRUE(bd::internal::write_dxf_tags_letting_go(*doc, sink).has_value());
        w.text = brivok_dxf::write_ascii_as(sink.tags(), true);
        return w;
    };
    const Written one = on_one_core([&] { return written(true); }), every = written(true), kept = written(false);
    ASSERT_EQ(every.gone.size(), 2u);
    EXPECT_TRUE(one.text == every.text);
    for (std::uint64_t h : every.gone) {
        const std::string group = fmt::format("\n{:X}\r\n", h);
        EXPECT_EQ(every.text.find(group), std::string::npos) << h;
        EXPECT_NE(kept.text.find(group), std::string::npos) << h;
    }
    EXPECT_NE(every.text.find("\nLINE\r\n"), std::string::npos);
}

// Records whose handle another record holds already, or that hold none, keep their place and
// get new handles, as on one core.
TEST(DwgParallel, RepeatedAndMissingHandlesGetNewOnesAsOnOneCore) {
    std::string text = drawing();
    text.erase(text.rfind("0\nENDSEC\n0\nEOF\n"));
    auto g = [&text](int code, std::string_view v) { text += fmt::format("{}\n{}\n", code, v); };
    for (std::string_view h : {"100", "200", "200", ""}) {
        g(0, "LINE");
        if (!h.empty()) g(5, h);
        g(100, "AcDbEntity"), g(8, "Z"), g(100, "AcDbLine"), g(10, "1"), g(20, "2"), g(11, "3"), g(21, "4");
    }
    g(0, "ENDSEC"), g(0, "EOF");
    Trip every;
    ASSERT_NO_FATAL_FAILURE(trip_as_on_one_core(text, every));
    auto back = brivok_dxf::parse(every.dxf);
    ASSERT_TRUE(back.has_value());
    std::set<std::string> handles;
    std::size_t on_z = 0;
    for (std::size_t i = 0; i + 1 < back->size(); ++i) {
        if ((*back)[i].code == 5) {
            EXPECT_TRUE(handles.insert((*back)[i].str()).second) << (*back)[i].str();
        }
        if ((*back)[i].code == 8 && (*back)[i].str() == "Z") ++on_z;
    }
    EXPECT_EQ(on_z, 4u);
}

// The handles of a long run, read in parts, stay with their own records (each text names its
// handle): a record without a handle, or holding that of a record far before it, gets a new one.
TEST(DwgParallel, EachRecordOfALongRunKeepsItsOwnHandle) {
    constexpr int count = 30000, odd = 21000;
    auto handle_of = [](int i) { return fmt::format("{:X}", 0x200000 + i); };
    for (const std::string& odd_handle : {std::string(), handle_of(7)}) {
        SCOPED_TRACE(odd_handle);
        std::string text = drawing();
        text.erase(text.rfind("0\nENDSEC\n0\nEOF\n"));
        auto g = [&text](int code, std::string_view v) { text += fmt::format("{}\n{}\n", code, v); };
        for (int i = 0; i < count; ++i) {
            const std::string h = i == odd ? odd_handle : handle_of(i);
            g(0, "TEXT");
            if (!h.empty()) g(5, h);
            g(100, "AcDbEntity"), g(8, "T"), g(100, "AcDbText"), g(10, "0"), g(20, "0"), g(30, "0"), g(40, "1");
            g(1, fmt::format("t{}", i)), g(100, "AcDbText");
        }
        g(0, "ENDSEC"), g(0, "EOF");
        Trip every;
        ASSERT_NO_FATAL_FAILURE(trip_as_on_one_core(text, every));
        auto back = brivok_dxf::parse(every.dxf);
        ASSERT_TRUE(back.has_value());
        std::map<int, std::string> handle_of_text;
        std::string last_handle;
        for (const auto& t : *back) {
            if (t.code == 0) last_handle.clear();
            if (t.code == 5) last_handle = t.str();
            if (t.code == 1 && t.str().starts_with("t")) handle_of_text[std::stoi(t.str().substr(1))] = last_handle;
        }
        ASSERT_EQ(handle_of_text.size(), static_cast<std::size_t>(count));
        std::set<std::string> seen;
        for (const auto& [i, h] : handle_of_text) {
            EXPECT_TRUE(seen.insert(h).second) << h;
            EXPECT_FALSE(h.empty() || h == "0") << i;
            if (i != odd) {
                EXPECT_EQ(h, handle_of(i)) << i;
            }
        }
        EXPECT_NE(handle_of_text[odd], handle_of(7));
    }
}

// Model space's entities are chained in parts for R2000, whose reader walks that chain: the links
// where parts meet, across a long stretch of paper space, and an entity at either end must give
// every entity back in file order, as on one core. Paper space keeps its own order too.
TEST(DwgParallel, ALongModelSpaceChainedInPartsReadsBackInOrder) {
    struct Case {
        const char* name;
        int before, paper, after;  // model space entities, then paper space ones, then model space again
    };
    for (const Case& c : {Case{"one stretch", 140000, 0, 0}, Case{"paper between", 30000, 90000, 30000},
                          Case{"paper first", 0, 60000, 80000}}) {
        SCOPED_TRACE(c.name);
        std::string s;
        std::uint64_t h = 0x100;
        auto g = [&s](int code, std::string_view v) { s += fmt::format("{}\n{}\n", code, v); };
        g(0, "SECTION"), g(2, "HEADER"), g(9, "$ACADVER"), g(1, "AC1015"), g(0, "ENDSEC");
        g(0, "SECTION"), g(2, "ENTITIES");
        int model = 0, paper = 0;
        auto text = [&](bool in_paper) {
            g(0, "TEXT"), g(5, fmt::format("{:X}", h++)), g(100, "AcDbEntity");
            if (in_paper) g(67, "1");
            g(8, "0"), g(100, "AcDbText"), g(10, "0"), g(20, "0"), g(30, "0"), g(40, "1");
            g(1, in_paper ? fmt::format("p{}", paper++) : fmt::format("m{}", model++)), g(100, "AcDbText");
        };
        for (int i = 0; i < c.before; ++i) text(false);
        for (int i = 0; i < c.paper; ++i) text(true);
        for (int i = 0; i < c.after; ++i) text(false);
        g(0, "ENDSEC"), g(0, "EOF");
        auto groups = brivok_dxf::parse(s);
        ASSERT_TRUE(groups.has_value());
        Trip one = on_one_core([&] { return trip(*groups, "AC1015"); });
        Trip every = trip(*groups, "AC1015");
        ASSERT_FALSE(every.dxf.empty());
        EXPECT_TRUE(one.dwg == every.dwg);
        EXPECT_TRUE(one.dxf == every.dxf);
        auto back = brivok_dxf::parse(every.dxf);
        ASSERT_TRUE(back.has_value());
        int next_model = 0, next_paper = 0;
        for (const auto& t : *back) {
            if (t.code != 1 || t.str().size() < 2) continue;
            const std::string v(t.str());
            if (v[0] == 'm') {
                EXPECT_EQ(v, fmt::format("m{}", next_model++));
            } else if (v[0] == 'p') {
                EXPECT_EQ(v, fmt::format("p{}", next_paper++));
            }
            if (::testing::Test::HasFailure()) break;
        }
        EXPECT_EQ(next_model, model);
        EXPECT_EQ(next_paper, paper);
    }
}

TEST(DwgParallel, ALongRunOutOfHandleOrderNamingMissingLayersGivesTheOneCoreFile) {
    // Enough entities for the layer names, the style references and the handle order to be
    // settled in several runs: the handles are a permutation, and layers no table defines are
    // first named in different runs, so they must be made in the order of their first use.
    constexpr int count = 140000;
    std::string s;
    auto g = [&s](int code, std::string_view v) { s += fmt::format("{}\n{}\n", code, v); };
    g(0, "SECTION"), g(2, "HEADER"), g(9, "$ACADVER"), g(1, "AC1015"), g(0, "ENDSEC");
    g(0, "SECTION"), g(2, "ENTITIES");
    for (int i = 0; i < count; ++i) {
        const std::string handle = fmt::format("{:X}", 0x1000 + (i * 7919) % count);
        const std::string layer = i % 3 == 0 ? fmt::format("N{}", 20 - i / 9000) : std::string("0");
        if (i % 9 == 4) {
            g(0, "TEXT"), g(5, handle), g(100, "AcDbEntity"), g(8, layer), g(100, "AcDbText");
            g(10, "0"), g(20, fmt::format("{}", i)), g(30, "0"), g(40, "1"), g(1, "t");
            g(7, i % 2 ? "Standard" : "Missing");
        } else {
            g(0, "LINE"), g(5, handle), g(100, "AcDbEntity"), g(8, layer), g(100, "AcDbLine");
            g(10, fmt::format("{}", i)), g(20, "0"), g(30, "0"), g(11, "0"), g(21, "1"), g(31, "0");
        }
    }
    g(0, "ENDSEC"), g(0, "EOF");
    Trip every;
    ASSERT_NO_FATAL_FAILURE(trip_as_on_one_core(s, every));
    // Each missing layer is made once, in the order the entities first name them.
    std::size_t last = 0;
    for (int n = 20; n >= 5; --n) {
        const std::string entry = fmt::format("\n  2\r\nN{}\r\n", n);
        const std::size_t at = every.dxf.find(entry);
        ASSERT_NE(at, std::string::npos) << n;
        EXPECT_GT(at, last) << n;
        EXPECT_EQ(every.dxf.find(entry, at + 1), std::string::npos) << n;
        last = at;
    }
}

// Enough parents for their families, the block inserts and the owner lists to be settled in
// several runs: polylines with and without a sequence end, inserts with attributes, and inserts
// whose attribute list holds nothing but its end, of blocks named all over the run. Enough
// blocks for their records to be settled in runs too, anonymous ones and some without an end.
TEST(DwgParallel, ManyParentsSettledInRunsGiveTheOneCoreFile) {
    constexpr int count = 140000;
    std::string s;
    std::uint64_t h = 0x100;
    auto g = [&s](int code, std::string_view v) { s += fmt::format("{}\n{}\n", code, v); };
    auto handle = [&] { return fmt::format("{:X}", h++); };
    auto head = [&](std::string_view type, std::string_view sub) {
        g(0, type), g(5, handle()), g(100, "AcDbEntity"), g(8, "0"), g(100, sub);
    };
    g(0, "SECTION"), g(2, "HEADER"), g(9, "$ACADVER"), g(1, "AC1015"), g(0, "ENDSEC");
    g(0, "SECTION"), g(2, "BLOCKS");
    for (int b = 0; b < 2500; ++b) {
        const std::string name = (b >= 5 && b % 7 == 0 ? "*U" : "B") + std::to_string(b);
        head("BLOCK", "AcDbBlockBegin");
        g(2, name), g(70, b % 3 == 0 ? "1" : "0"), g(10, "0"), g(20, "0"), g(30, "0"), g(3, name);
        head("LINE", "AcDbLine"), g(10, "0"), g(20, "0"), g(30, "0"), g(11, "1"), g(21, "1"), g(31, "0");
        if (b % 5 != 2) head("ENDBLK", "AcDbBlockEnd");
    }
    g(0, "ENDSEC");
    g(0, "SECTION"), g(2, "ENTITIES");
    for (int i = 0; i < count; ++i) {
        const std::string y = fmt::format("{}", i);
        switch (i % 8) {
            case 0:
            case 4:
                head("POLYLINE", "AcDb2dPolyline"), g(66, "1"), g(10, "0"), g(20, "0"), g(30, "0"), g(70, "0");
                for (int v = 0; v < 2; ++v) {
                    head("VERTEX", "AcDbVertex"), g(100, "AcDb2dVertex");
                    g(10, fmt::format("{}", v)), g(20, y), g(30, "0");
                }
                if (i % 8 == 4) head("SEQEND", "AcDbSequenceEnd");
                break;
            case 1:
            case 5:
                head("INSERT", "AcDbBlockReference"), g(66, "1"), g(2, fmt::format("B{}", (i / 8) % 5));
                g(10, y), g(20, "0"), g(30, "0");
                if (i % 8 == 1) {
                    head("ATTRIB", "AcDbText"), g(10, "0"), g(20, "0"), g(30, "0"), g(40, "1"), g(1, y);
                    g(100, "AcDbAttribute"), g(2, "TAG"), g(70, "0");
                }
                head("SEQEND", "AcDbSequenceEnd");
                break;
            default:
                head("LINE", "AcDbLine"), g(10, y), g(20, "0"), g(30, "0"), g(11, "1"), g(21, "1"), g(31, "0");
                break;
        }
    }
    g(0, "ENDSEC"), g(0, "EOF");
    Trip every;
    ASSERT_NO_FATAL_FAILURE(trip_as_on_one_core(s, every));
    // Every parent keeps its own children, read in whichever part it was.
    auto records = [&every](std::string_view type) {
        const std::string head = fmt::format("  0\r\n{}\r\n", type);
        std::size_t n = 0;
        for (std::size_t at = every.dxf.find(head); at != std::string::npos; at = every.dxf.find(head, at + 1)) ++n;
        return n;
    };
    EXPECT_EQ(records("VERTEX"), std::size_t{count / 8 * 2 * 2});
    EXPECT_EQ(records("ATTRIB"), std::size_t{count / 8});
}

// Blocks read in runs side by side each keep their own entities, wherever the runs' shares of
// the records end: blocks of no entity up to one of thousands, and a block without its ENDBLK.
TEST(DwgParallel, BlocksReadInRunsKeepTheirOwnEntities) {
    std::string s;
    auto g = [&s](int code, std::string_view v) { s += fmt::format("{}\n{}\n", code, v); };
    auto lines_of = [](int b) { return b == 700 ? 20000 : b % 7; };
    g(0, "SECTION"), g(2, "HEADER"), g(9, "$ACADVER"), g(1, "AC1032"), g(0, "ENDSEC");
    g(0, "SECTION"), g(2, "BLOCKS");
    for (int b = 0; b < 3000; ++b) {
        g(0, "BLOCK"), g(8, "0"), g(2, fmt::format("B{}", b)), g(70, "0"), g(10, "0"), g(20, "0"), g(30, "0");
        for (int k = 0; k < lines_of(b); ++k)
            g(0, "LINE"), g(8, "0"), g(10, fmt::format("{}", b)), g(20, fmt::format("{}", k)), g(11, "1"), g(21, "1");
        if (b % 97 != 5) g(0, "ENDBLK"), g(8, "0");
    }
    g(0, "ENDSEC"), g(0, "SECTION"), g(2, "ENTITIES"), g(0, "ENDSEC"), g(0, "EOF");
    Trip every;
    ASSERT_NO_FATAL_FAILURE(trip_as_on_one_core(s, every));
    auto back = brivok_dxf::parse(every.dxf);
    ASSERT_TRUE(back.has_value());
    // Each block's lines, by their X: the block's number.
    std::map<std::string, std::vector<double>> got;
    for (const brivok_dxf::Section& sec : brivok_dxf::sections(*back)) {
        if (sec.name != "BLOCKS") continue;
        std::vector<double>* into = nullptr;
        for (const auto& rec : brivok_dxf::records(sec.tags)) {
            if (rec.type == "BLOCK") {
                const brivok_dxf::Tag* name = nullptr;
                for (const brivok_dxf::Tag& t : rec.tags)
                    if (t.code == 2 && !name) name = &t;
                into = name && name->str().starts_with("B") ? &got[name->str()] : nullptr;
            } else if (rec.type == "LINE" && into) {
                for (const brivok_dxf::Tag& t : rec.tags)
                    if (t.code == 10) into->push_back(t.f64());
            }
        }
    }
    ASSERT_EQ(got.size(), 3000u);
    for (int b = 0; b < 3000; ++b) {
        const std::vector<double>& xs = got[fmt::format("B{}", b)];
        EXPECT_EQ(static_cast<int>(xs.size()), lines_of(b)) << b;
        EXPECT_TRUE(std::all_of(xs.begin(), xs.end(), [b](double x) { return x == b; })) << b;
    }
}

// Block records filed beside the reading of the blocks after them are all there, the blocks that
// name none given theirs by name: each block keeps the record of its own name, as on one core.
TEST(DwgParallel, BlocksFindTheirBlockRecordsByNameAsTheyAreFiled) {
    std::string s;
    auto g = [&s](int code, std::string_view v) { s += fmt::format("{}\n{}\n", code, v); };
    constexpr int count = 12000;
    g(0, "SECTION"), g(2, "HEADER"), g(9, "$ACADVER"), g(1, "AC1032"), g(0, "ENDSEC");
    g(0, "SECTION"), g(2, "TABLES"), g(0, "TABLE"), g(2, "BLOCK_RECORD"), g(5, "1"), g(70, fmt::format("{}", count));
    for (int b = 0; b < count; ++b) {
        g(0, "BLOCK_RECORD"), g(5, fmt::format("{:X}", 0x1000 + b)), g(100, "AcDbSymbolTableRecord");
        g(100, "AcDbBlockTableRecord"), g(2, fmt::format("B{}", b));
    }
    g(0, "ENDTAB"), g(0, "ENDSEC");
    g(0, "SECTION"), g(2, "BLOCKS");
    // In reverse order, so that no block's record is filed near where the block is read.
    for (int b = count; b-- > 0;) {
        g(0, "BLOCK"), g(8, "0"), g(2, fmt::format("b{}", b)), g(70, "0"), g(10, "0"), g(20, "0"), g(30, "0");
        g(0, "LINE"), g(8, "0"), g(10, fmt::format("{}", b)), g(20, "0"), g(11, "1"), g(21, "1");
        g(0, "ENDBLK"), g(8, "0");
    }
    g(0, "ENDSEC"), g(0, "SECTION"), g(2, "ENTITIES"), g(0, "ENDSEC"), g(0, "EOF");
    Trip every;
    ASSERT_NO_FATAL_FAILURE(trip_as_on_one_core(s, every));
    auto back = brivok_dxf::parse(every.dxf);
    ASSERT_TRUE(back.has_value());
    auto first = [](const brivok_dxf::Record& rec, int code) {
        for (const brivok_dxf::Tag& t : rec.tags)
            if (t.code == code) return t.str();
        return std::string();
    };
    std::map<std::string, std::string> record_name;  // by handle
    std::map<std::string, std::string> owner_name;   // of each block, by the block's name
    for (const brivok_dxf::Section& sec : brivok_dxf::sections(*back))
        for (const auto& rec : brivok_dxf::records(sec.tags)) {
            if (sec.name == "TABLES" && rec.type == "BLOCK_RECORD") record_name[first(rec, 5)] = first(rec, 2);
            if (sec.name == "BLOCKS" && rec.type == "BLOCK") owner_name[first(rec, 2)] = first(rec, 330);
        }
    int wrong = 0;
    for (int b = 0; b < count; ++b) {
        const auto it = owner_name.find(fmt::format("B{}", b));
        wrong += it == owner_name.end() || record_name[it->second] != fmt::format("B{}", b);
    }
    EXPECT_EQ(wrong, 0);
}

// The records go to the file in handle order, the first of equal handles and an object before
// an entity of the same handle, those without a program left out, whatever order the lists hold
// them in: as on one core.
TEST(DwgParallel, RecordsOutOfOrderAndOfEqualHandlesAreWrittenAsOnOneCore) {
    std::string s;
    auto g = [&s](int code, std::string_view v) { s += fmt::format("{}\n{}\n", code, v); };
    g(0, "SECTION"), g(2, "HEADER"), g(9, "$ACADVER"), g(1, "AC1015"), g(0, "ENDSEC");
    g(0, "SECTION"), g(2, "ENTITIES");
    for (int i = 0; i < 140000; ++i) {
        g(0, "LINE"), g(5, fmt::format("{:X}", 0x1000 + i)), g(100, "AcDbEntity"), g(8, "0"), g(100, "AcDbLine");
        g(10, fmt::format("{}", i)), g(20, "0"), g(30, "0"), g(11, "1"), g(21, "1"), g(31, "0");
    }
    g(0, "ENDSEC"), g(0, "EOF");
    auto read = bd::internal::read_dxf(bytes(s));
    ASSERT_TRUE(read.has_value());
    bd::Document& doc = read->doc;
    ASSERT_GT(doc.objects.size(), 20u);
    // Entities taking objects' handles and each other's, and lists out of order.
    for (std::size_t i = 0; i < 10; ++i) doc.entities[1000 + 9000 * i]->common.handle = doc.objects[i]->common.handle;
    doc.entities[70000]->common.handle = doc.entities[30000]->common.handle;
    std::swap(doc.objects[3], doc.objects[15]);
    std::swap(doc.entities[5], doc.entities[120000]);
    // Records without a program are not written, the first of a handle among them.
    for (std::size_t i : {0u, 30000u, 77777u, 139999u}) doc.entities[i]->schema = nullptr;
    auto one = on_one_core([&] { return bd::internal::write_document(doc); });
    auto every = bd::internal::write_document(doc);
    ASSERT_TRUE(one.has_value());
    ASSERT_TRUE(every.has_value());
    EXPECT_TRUE(*one == *every);
}

// A long TABLES section is read in runs side by side: entries, names given twice (the first
// holds), a table given twice and entries with extended data come out as on one core.
TEST(DwgParallel, ALongTablesSectionGivesTheOneCoreFile) {
    constexpr int count = 20000;
    std::string s;
    std::uint64_t h = 0x100;
    auto g = [&s](int code, std::string_view v) { s += fmt::format("{}\n{}\n", code, v); };
    auto handle = [&] { return fmt::format("{:X}", h++); };
    g(0, "SECTION"), g(2, "HEADER"), g(9, "$ACADVER"), g(1, "AC1015"), g(0, "ENDSEC");
    g(0, "SECTION"), g(2, "TABLES");
    g(0, "TABLE"), g(2, "APPID"), g(5, handle()), g(70, "1");
    g(0, "APPID"), g(5, handle()), g(100, "AcDbSymbolTableRecord"), g(100, "AcDbRegAppTableRecord"), g(2, "APP"), g(70, "0");
    g(0, "ENDTAB");
    for (int table = 0; table < 2; ++table) {
        g(0, "TABLE"), g(2, "LAYER"), g(5, handle()), g(70, "1");
        for (int i = 0; i < (table == 0 ? count : 50); ++i) {
            g(0, "LAYER"), g(5, handle()), g(100, "AcDbSymbolTableRecord"), g(100, "AcDbLayerTableRecord");
            g(2, fmt::format("L{}", (i + table * 7) % (count - 5000))), g(70, "0"), g(62, fmt::format("{}", 1 + i % 250));
            g(6, "Continuous");
            if (i % 997 == 0) g(1001, "APP"), g(1000, fmt::format("layer {}", i));
        }
        g(0, "ENDTAB");
    }
    g(0, "ENDSEC");
    g(0, "SECTION"), g(2, "ENTITIES");
    for (int i = 0; i < 100; ++i) {
        g(0, "LINE"), g(5, handle()), g(100, "AcDbEntity"), g(8, fmt::format("L{}", i * 149)), g(100, "AcDbLine");
        g(10, "0"), g(20, "0"), g(30, "0"), g(11, "1"), g(21, fmt::format("{}", i)), g(31, "0");
    }
    g(0, "ENDSEC"), g(0, "EOF");
    Trip every;
    ASSERT_NO_FATAL_FAILURE(trip_as_on_one_core(s, every));
    EXPECT_NE(every.dxf.find("\nlayer 997\r\n"), std::string::npos);
}

namespace {

// The viewports of a DXF text in file order, as (x of the centre, number).
std::vector<std::pair<std::string, std::int64_t>> viewport_numbers(const std::string& dxf) {
    auto back = brivok_dxf::parse(dxf);
    if (!back) {
        ADD_FAILURE() << "the DXF text does not parse";
        return {};
    }
    std::vector<std::pair<std::string, std::int64_t>> viewports;
    for (std::size_t i = 0; i < back->size(); ++i) {
        if (!(*back)[i].is(0, "VIEWPORT")) continue;
        std::string x;
        std::int64_t id = -1;
        for (std::size_t j = i + 1; j < back->size() && (*back)[j].code != 0; ++j) {
            if ((*back)[j].code == 10) x = (*back)[j].str();
            if ((*back)[j].code == 69) id = (*back)[j].i64();
        }
        viewports.emplace_back(x, id);
    }
    return viewports;
}

}  // namespace

// A paper space list long enough to be chosen in several runs, with viewports in different runs:
// they are numbered in list order, from 1, as on one core.
TEST(DwgParallel, ViewportsOfALongListAreNumberedInOrderAsOnOneCore) {
    constexpr int count = 100000;
    std::string s;
    auto g = [&s](int code, std::string_view v) { s += fmt::format("{}\n{}\n", code, v); };
    g(0, "SECTION"), g(2, "HEADER"), g(9, "$ACADVER"), g(1, "AC1032"), g(0, "ENDSEC");
    g(0, "SECTION"), g(2, "ENTITIES");
    for (int i = 0; i < count; ++i) {
        if (i == 3 || i == 40000 || i == 77777) {
            g(0, "VIEWPORT"), g(8, "0"), g(67, "1"), g(10, fmt::format("{}", i)), g(20, "4"), g(30, "0");
            g(40, "10"), g(41, "8"), g(68, "1"), g(69, "9");
        } else {
            g(0, "LINE"), g(8, "0"), g(67, "1"), g(10, fmt::format("{}", i)), g(20, "0"), g(11, "0"), g(21, "1");
        }
    }
    g(0, "ENDSEC"), g(0, "EOF");
    Trip every;
    ASSERT_NO_FATAL_FAILURE(trip_as_on_one_core(s, every));
    const auto viewports = viewport_numbers(every.dxf);
    const std::vector<std::pair<std::string, std::int64_t>> want = {{"3.0", 1}, {"40000.0", 2}, {"77777.0", 3}};
    EXPECT_EQ(viewports, want);
}

// Many blocks are chosen side by side: viewports in them are numbered within their block, in
// block order.
TEST(DwgParallel, ViewportsOfManyBlocksAreNumberedWithinTheirBlock) {
    std::string s;
    auto g = [&s](int code, std::string_view v) { s += fmt::format("{}\n{}\n", code, v); };
    auto viewport = [&](int x) {
        g(0, "VIEWPORT"), g(8, "0"), g(10, fmt::format("{}", x)), g(20, "4"), g(30, "0");
        g(40, "10"), g(41, "8"), g(68, "1"), g(69, "9");
    };
    g(0, "SECTION"), g(2, "HEADER"), g(9, "$ACADVER"), g(1, "AC1032"), g(0, "ENDSEC");
    g(0, "SECTION"), g(2, "BLOCKS");
    for (int b = 0; b < 300; ++b) {
        g(0, "BLOCK"), g(8, "0"), g(2, fmt::format("B{}", b)), g(70, "0"), g(10, "0"), g(20, "0"), g(30, "0");
        if (b == 10 || b == 250) viewport(b);
        g(0, "LINE"), g(8, "0"), g(10, "0"), g(20, "0"), g(11, "1"), g(21, "1");
        if (b == 10) viewport(b + 1);
        g(0, "ENDBLK"), g(8, "0");
    }
    g(0, "ENDSEC"), g(0, "SECTION"), g(2, "ENTITIES");
    g(0, "LINE"), g(8, "0"), g(10, "0"), g(20, "0"), g(11, "1"), g(21, "1");
    g(0, "ENDSEC"), g(0, "EOF");
    Trip every;
    ASSERT_NO_FATAL_FAILURE(trip_as_on_one_core(s, every));
    const auto viewports = viewport_numbers(every.dxf);
    const std::vector<std::pair<std::string, std::int64_t>> want = {{"10.0", 1}, {"11.0", 2}, {"250.0", 1}};
    EXPECT_EQ(viewports, want);
}

// Records looked for by kind and name are noted in runs: of two line styles of one name far
// apart, the first is the current one, and of two dictionaries without an owner the first is the
// root, as on one core.
TEST(DwgParallel, TheFirstOfRecordsLookedForByNameIsTakenAsOnOneCore) {
    constexpr int count = 140000;
    std::string s;
    auto g = [&s](int code, std::string_view v) { s += fmt::format("{}\n{}\n", code, v); };
    auto style = [&](std::string_view handle, std::string_view name) {
        g(0, "MLINESTYLE"), g(5, handle), g(330, "C"), g(100, "AcDbMlineStyle"), g(2, name), g(70, "0"), g(3, "");
        g(62, "256"), g(51, "90"), g(52, "90"), g(71, "0");
    };
    g(0, "SECTION"), g(2, "HEADER"), g(9, "$ACADVER"), g(1, "AC1032"), g(0, "ENDSEC");
    g(0, "SECTION"), g(2, "ENTITIES");
    g(0, "LINE"), g(8, "0"), g(10, "0"), g(20, "0"), g(11, "1"), g(21, "1");
    g(0, "ENDSEC"), g(0, "SECTION"), g(2, "OBJECTS");
    g(0, "DICTIONARY"), g(5, "C"), g(330, "0"), g(100, "AcDbDictionary"), g(3, "ACAD_MLINESTYLE"), g(350, "D");
    g(0, "DICTIONARY"), g(5, "D"), g(330, "C"), g(100, "AcDbDictionary"), g(3, "Standard"), g(350, "E1");
    style("E1", "Standard");
    for (int i = 0; i < count; ++i)
        g(0, "XRECORD"), g(5, fmt::format("{:X}", 0x1000 + i)), g(330, "C"), g(100, "AcDbXrecord"), g(1, "x");
    style("E2", "STANDARD");
    g(0, "DICTIONARY"), g(5, "F"), g(330, "0"), g(100, "AcDbDictionary");
    g(0, "ENDSEC"), g(0, "EOF");
    Trip every;
    ASSERT_NO_FATAL_FAILURE(trip_as_on_one_core(s, every));
    EXPECT_NE(every.dxf.find("$CMLSTYLE\r\n  2\r\nStandard\r\n"), std::string::npos);
    EXPECT_NE(every.dxf.find("\nACAD_MLINESTYLE\r\n350\r\nD\r\n"), std::string::npos);
}

TEST(DwgParallel, HandleTableFilledSideBySideOnlyWithDistinctHandles) {
    using Table = brivok_dwg::internal::HandleTable<const int*>;
    constexpr std::size_t n = 200'000;
    std::vector<int> values(n);
    auto entry = [&](std::uint64_t repeat_at, std::uint64_t zero_at) {
        return [&values, repeat_at, zero_at](std::size_t i) -> std::optional<std::pair<std::uint64_t, const int*>> {
            if (i % 3 == 2) return std::nullopt;  // left out
            std::uint64_t h = i == repeat_at ? 10 : i == zero_at ? 0 : 10 + i;
            return std::pair{h, &values[i]};
        };
    };
    Table t;
    ASSERT_TRUE(t.fill_apart(n, entry(n, n)));
    for (std::size_t i : {std::size_t{0}, std::size_t{1}, std::size_t{2}, n / 2, n - 1}) {
        const int* const* r = t.get(10 + i);
        if (i % 3 == 2) EXPECT_TRUE(r == nullptr || *r == nullptr) << i;
        else ASSERT_TRUE(r != nullptr && *r == &values[i]) << i;
    }
    // A handle twice or a handle 0: the order decides, so nothing is filled side by side.
    for (auto [repeat_at, zero_at] : {std::pair{n - 2, n}, std::pair{n, n / 2}}) {
        Table u;
        EXPECT_FALSE(u.fill_apart(n, entry(repeat_at, zero_at)));
        EXPECT_FALSE(u.contains(10)) << repeat_at;
        EXPECT_FALSE(u.contains(11)) << repeat_at;
    }
}

// Handles numbered one after another share stretches of the table: dense ranges, ranges far
// apart, strides that put every handle at the start of its stretch, and the largest handles are
// all found after the table grows, whether it was grown one handle at a time or filled at once.
TEST(DwgParallel, HandleTableFindsHandlesOfEveryPattern) {
    using Table = brivok_dwg::internal::HandleTable<std::uint64_t>;
    std::vector<std::uint64_t> handles;
    for (std::uint64_t i = 1; i <= 50'000; ++i) handles.push_back(i);
    for (std::uint64_t i = 0; i < 50'000; ++i) handles.push_back((std::uint64_t{1} << 40) + i);
    for (std::uint64_t k = 1; k <= 20'000; ++k) handles.push_back((std::uint64_t{1} << 32) + 64 * k);
    for (std::uint64_t k = 1; k <= 5'000; ++k) handles.push_back(k << 20 | 7);
    for (std::uint64_t i = 0; i < 100; ++i) handles.push_back(UINT64_MAX - i);
    Table grown, filled;
    for (std::uint64_t h : handles) grown[h] = h ^ 0x55;
    ASSERT_TRUE(filled.fill_apart(handles.size(), [&](std::size_t i) {
        return std::optional(std::pair{handles[i], handles[i] ^ 0x55});
    }));
    for (Table* t : {&grown, &filled}) {
        for (std::uint64_t h : handles) {
            const std::uint64_t* v = t->get(h);
            ASSERT_TRUE(v != nullptr && *v == (h ^ 0x55)) << h;
        }
        for (std::uint64_t h : {std::uint64_t{50'001}, (std::uint64_t{1} << 40) + 50'000, (std::uint64_t{1} << 32) + 65,
                                (std::uint64_t{1} << 20), UINT64_MAX - 100})
            EXPECT_FALSE(t->contains(h)) << h;
        // An erased handle stays behind without its record; those after it in its stretch are
        // still found.
        for (std::uint64_t h = 1000; h < 1064; h += 2) t->erase(h);
        for (std::uint64_t h = 1000; h < 1064; ++h) EXPECT_EQ(t->contains(h), h % 2 == 1) << h;
    }
}

// The data pages of a file written in parts lie one after another from 0x100, each with a
// header for its own place and its padding drawn from the start of the one padding sequence,
// whether its section was laid out page by page (the small ones) or side by side (the objects).
TEST(DwgParallel, DataPagesLaidOutSideBySideAsOneByOne) {
    auto groups = brivok_dxf::parse(drawing());
    ASSERT_TRUE(groups.has_value());
    for (std::string_view release : {"AC1018", "AC1032"}) {
        SCOPED_TRACE(release);
        const bd::Bytes dwg = trip(*groups, release).dwg;
        ASSERT_GT(dwg.size(), 0x100u);
        auto u32 = [&dwg](std::size_t at) {
            std::uint32_t v = 0;
            std::memcpy(&v, dwg.data() + at, 4);
            return v;
        };
        std::vector<std::uint8_t> padding;  // the longest padding met
        std::size_t pages = 0, at = 0x100;
        for (; at + 32 <= dwg.size(); ++pages) {
            const auto key = static_cast<std::uint32_t>(0x4164536B ^ at);
            if ((u32(at) ^ key) != 0x4163043B) break;  // the system pages follow the data pages
            const std::uint32_t csize = u32(at + 8) ^ key, on_disk = u32(at + 12) ^ key;
            ASSERT_EQ(on_disk % 32, 0u) << "page at " << at;
            ASSERT_GE(on_disk, csize + 32) << "page at " << at;
            ASSERT_LE(at + on_disk, dwg.size()) << "page at " << at;
            const std::uint8_t* pad = dwg.data() + at + 32 + csize;
            const std::size_t n = on_disk - 32 - csize, common = std::min(n, padding.size());
            EXPECT_TRUE(std::equal(pad, pad + common, padding.begin())) << "page at " << at;
            if (n > padding.size()) padding.assign(pad, pad + n);
            at += on_disk;
        }
        EXPECT_GT(pages, 8u);
        EXPECT_TRUE(std::any_of(padding.begin(), padding.end(), [](std::uint8_t b) { return b != 0; }));
    }
}

TEST(DwgParallel, HandleTableSetSideBySideTellsHandlesHeldOrRepeated) {
    using Table = brivok_dwg::internal::HandleTable<bool>;
    constexpr std::size_t n = 200'000;
    auto every_other = [](std::uint64_t extra) {
        return [extra](std::size_t i) -> std::optional<std::uint64_t> {
            if (i % 2 == 1) return std::nullopt;  // left out
            return i == n - 2 && extra != 0 ? extra : 10 + i;
        };
    };
    {
        Table t;
        t[5] = true;
        t[7] = false;  // a handle left behind without its record counts as free
        ASSERT_TRUE(t.set_apart(n, [&](std::size_t i) { return i == 1 ? std::optional<std::uint64_t>(7) : every_other(0)(i); }, true));
        for (std::uint64_t h : {std::uint64_t{5}, std::uint64_t{7}, std::uint64_t{10}, std::uint64_t{10 + n / 2}, std::uint64_t{8 + n}})
            EXPECT_TRUE(t.contains(h)) << h;
        EXPECT_FALSE(t.contains(11));
        EXPECT_FALSE(t.contains(9 + n));
    }
    // A handle given twice, or one that holds a record already: setting them one after another
    // would tell, so the answer is no.
    for (std::uint64_t extra : {std::uint64_t{10}, std::uint64_t{5}}) {
        Table t;
        t[5] = true;
        EXPECT_FALSE(t.set_apart(n, every_other(extra), true)) << extra;
    }
}

// Entities on many layers, in no order, each come out on their own layer: the writer keeps the
// names of the layers it meets, more of them than it has room for.
TEST(DwgParallel, EachEntityKeepsItsLayerAmongManyLayers) {
    constexpr int count = 20000, layers = 40;
    auto layer_of = [](int i) { return fmt::format("Layer{}", (i * 7 + i / 100) % layers); };
    std::string s;
    auto g = [&s](int code, std::string_view v) { s += fmt::format("{}\n{}\n", code, v); };
    g(0, "SECTION"), g(2, "HEADER"), g(9, "$ACADVER"), g(1, "AC1015"), g(0, "ENDSEC");
    g(0, "SECTION"), g(2, "ENTITIES");
    for (int i = 0; i < count; ++i) {
        g(0, "LINE"), g(5, fmt::format("{:X}", 0x1000 + i)), g(100, "AcDbEntity"), g(8, layer_of(i)), g(100, "AcDbLine");
        g(10, fmt::format("{}", i)), g(20, "0"), g(30, "0"), g(11, "0"), g(21, "1"), g(31, "0");
    }
    g(0, "ENDSEC"), g(0, "EOF");
    auto groups = brivok_dxf::parse(s);
    ASSERT_TRUE(groups.has_value());
    auto dwg = bd::native::tags_to_dwg_as(*groups, "AC1032");
    ASSERT_TRUE(dwg.has_value()) << dwg.error();
    auto back = bd::native::dwg_to_tags_with(*dwg, bd::max_dwg_input, bd::max_dxf_output);
    ASSERT_TRUE(back.has_value()) << back.error();
    int lines = 0;
    for (std::size_t k = 0; k < back->size(); ++k) {
        if (!(*back)[k].is(0, "LINE")) continue;
        std::string layer;
        int at = -1;
        for (std::size_t j = k + 1; j < back->size() && (*back)[j].code != 0; ++j) {
            if ((*back)[j].code == 8) layer = (*back)[j].str();
            if ((*back)[j].code == 10) at = static_cast<int>((*back)[j].f64());
        }
        ASSERT_GE(at, 0);
        EXPECT_EQ(layer, layer_of(at)) << at;
        ++lines;
    }
    EXPECT_EQ(lines, count);
}

// A file written in pieces is the file written whole: its pages apart, those of the sections
// after them at their places in the file, whatever the release.
TEST(DwgParallel, AFileInPiecesIsTheWholeFile) {
    std::string s;
    auto g = [&s](int code, std::string_view v) { s += fmt::format("{}\n{}\n", code, v); };
    g(0, "SECTION"), g(2, "HEADER"), g(9, "$ACADVER"), g(1, "AC1015"), g(0, "ENDSEC");
    g(0, "SECTION"), g(2, "ENTITIES");
    // Enough records for the handle map to take several pages as well.
    constexpr int lines = 40000;
    for (int i = 0; i < lines; ++i) {
        g(0, "LINE"), g(5, fmt::format("{:X}", 0x1000 + i)), g(100, "AcDbEntity"), g(8, "0"), g(100, "AcDbLine");
        g(10, fmt::format("{}", i)), g(20, "0"), g(30, "0"), g(11, "1"), g(21, fmt::format("{}", i % 7)), g(31, "0");
    }
    g(0, "ENDSEC"), g(0, "EOF");
    auto read = bd::internal::read_dxf(bytes(s));
    ASSERT_TRUE(read.has_value());
    for (bd::Release r : {bd::Release::AC1015, bd::Release::AC1018, bd::Release::AC1021, bd::Release::AC1032}) {
        read->doc.release = r;
        auto whole = bd::internal::write_document(read->doc);
        auto pieces = bd::internal::write_document_pieces(read->doc);
        ASSERT_TRUE(whole.has_value());
        ASSERT_TRUE(pieces.has_value());
        std::string joined;
        for (const std::string& piece : *pieces) joined += piece;
        EXPECT_EQ(joined, std::string(whole->begin(), whole->end()));
        const bool paged = r == bd::Release::AC1018 || r == bd::Release::AC1032;
        EXPECT_EQ(pieces->size() > 2, paged);
        auto back = bd::internal::read_dwg(bytes(joined));
        ASSERT_TRUE(back.has_value()) << back.error();
        ASSERT_EQ(back->entities.size(), read->doc.entities.size());
        // Each record is found where the map says: its data holds its own handle. (The first
        // pages are compressed as the runs are encoded, and the runs they hold let go.)
        std::size_t misplaced = 0;
        for (std::size_t i = 0; i < back->entities.size(); ++i)
            misplaced += back->entities[i]->common.handle != read->doc.entities[i]->common.handle;
        EXPECT_EQ(misplaced, 0u);
    }
}

// A reading told it may let runs go lets go those read only as records of BLOCKS and ENTITIES,
// once their records are read, and never one holding extended data (encoded only at the end)
// or the groups of another section: the runs it lets go are overwritten there and then, and the
// file is the one read with every run held.
TEST(DwgParallel, RunsLetGoAsTheirRecordsAreReadGiveTheFileOfRunsHeld) {
    auto parsed = brivok_dxf::parse(drawing());
    ASSERT_TRUE(parsed.has_value());
    brivok_dxf::TagList plain;  // the same drawing without extended data
    std::copy_if(parsed->begin(), parsed->end(), std::back_inserter(plain), [](const brivok_dxf::Tag& t) { return t.code < 1000; });
    for (const brivok_dxf::TagList* tags : {&*parsed, &plain}) {
        const bool xdata = tags == &*parsed;
        SCOPED_TRACE(xdata ? "with extended data" : "without");
        // About 24 runs, each cut at a group 0; where each section's groups begin.
        std::vector<std::size_t> cut{0};
        for (std::size_t k = 1; k < 24; ++k) {
            std::size_t at = std::max(cut.back() + 1, tags->size() * k / 24);
            while (at < tags->size() && (*tags)[at].code != 0) ++at;
            if (at < tags->size()) cut.push_back(at);
        }
        cut.push_back(tags->size());
        std::size_t entities = 0, blocks = 0;
        for (std::size_t i = 0; i + 1 < tags->size(); ++i) {
            if ((*tags)[i].is(0, "SECTION") && (*tags)[i + 1].is(2, "ENTITIES")) entities = i;
            if ((*tags)[i].is(0, "SECTION") && (*tags)[i + 1].is(2, "BLOCKS")) blocks = i;
        }
        // Runs held to the end; let go and overwritten at once; let go to lend their room to
        // the records read after them.
        enum class Letting { held, overwritten, lent };
        auto read = [&](Letting letting) {
            std::vector<brivok_dxf::TagList> lists;
            for (std::size_t k = 0; k + 1 < cut.size(); ++k)
                lists.emplace_back(tags->begin() + static_cast<std::ptrdiff_t>(cut[k]), tags->begin() + static_cast<std::ptrdiff_t>(cut[k + 1]));
            std::vector<std::span<const brivok_dxf::Tag>> runs(lists.begin(), lists.end());
            std::vector<std::atomic<bool>> gone(lists.size());
            auto let_go = [&](std::size_t k) {
                EXPECT_FALSE(gone[k].exchange(true)) << "run " << k << " let go twice";
                if (letting == Letting::overwritten) {
                    std::fill(lists[k].begin(), lists[k].end(), brivok_dxf::Tag::text(1, "gone"));
                } else {
                    bd::internal::let_run_go(lists[k]);
                    EXPECT_TRUE(lists[k].empty() && lists[k].capacity() == 0);
                }
            };
            auto doc = letting == Letting::held ? bd::internal::read_dxf_runs(runs) : bd::internal::read_dxf_runs(runs, let_go);
            std::vector<bool> went;
            for (auto& g : gone) went.push_back(g.load());
            if (!doc) return std::pair{std::vector<std::uint8_t>(), went};
            auto dwg = bd::internal::write_document(doc->doc);
            return std::pair{dwg ? *dwg : std::vector<std::uint8_t>(), went};
        };
        const auto held = read(Letting::held).first;
        ASSERT_FALSE(held.empty());
        const auto [lent, lent_went] = read(Letting::lent);
        EXPECT_TRUE(lent == held);
        const auto [dwg, went] = read(Letting::overwritten);
        EXPECT_EQ(went, lent_went);
        EXPECT_TRUE(dwg == held);
        for (std::size_t k = 0; k + 1 < cut.size(); ++k) {
            SCOPED_TRACE(k);
            const bool in_entities = cut[k] > entities + 1 && cut[k + 1] < tags->size() - 2;
            if (cut[k] < blocks) {
                EXPECT_FALSE(went[k]);  // the header and the tables
            } else if (in_entities) {
                EXPECT_EQ(went[k], !xdata);
            } else if (cut[k] > blocks + 1 && cut[k + 1] < entities) {
                EXPECT_TRUE(went[k]);  // blocks without extended data
            }
        }
    }
}

// Each reader of a part of a long section leaves the rest of its last block of records unused;
// where that block was room of runs let go, the rest is lent again to the readers after it. The
// records read into it, and those before it in the block, are those read with every run held,
// on one core as on all.
TEST(DwgParallel, RecordsReadIntoRoomLeftByEarlierReadersAreThoseOfRunsHeld) {
    std::string s;
    std::uint64_t h = 0x100;
    auto g = [&s](int code, std::string_view v) { s += fmt::format("{}\n{}\n", code, v); };
    g(0, "SECTION"), g(2, "HEADER"), g(9, "$ACADVER"), g(1, "AC1032"), g(0, "ENDSEC");
    g(0, "SECTION"), g(2, "ENTITIES");
    // Multiline texts and polylines of many vertices: records large enough that each reader's
    // blocks grow past a megabyte.
    for (int i = 0; i < 48000; ++i) {
        g(0, i % 3 == 0 ? "LWPOLYLINE" : i % 3 == 1 ? "MTEXT" : "LINE"), g(5, fmt::format("{:X}", h++));
        g(100, "AcDbEntity"), g(8, fmt::format("L{}", i % 5));
        if (i % 3 == 0) {
            g(100, "AcDbPolyline"), g(90, "24"), g(70, "0");
            for (int v = 0; v < 24; ++v) g(10, fmt::format("{}", i + v)), g(20, fmt::format("{}", v)), g(42, "0.25");
        } else if (i % 3 == 1) {
            g(100, "AcDbMText"), g(10, fmt::format("{}", i)), g(20, "1"), g(30, "0"), g(40, "2.5");
            g(1, fmt::format("A note of more than fifteen bytes, number {}", i));
        } else {
            g(100, "AcDbLine"), g(10, fmt::format("{}", i)), g(20, "0"), g(30, "0"), g(11, "1"), g(21, "2"), g(31, "0");
        }
    }
    g(0, "ENDSEC"), g(0, "EOF");
    auto parsed = brivok_dxf::parse(s);
    ASSERT_TRUE(parsed.has_value());
    // A few long runs: rooms that hold several of a reader's blocks.
    constexpr std::size_t parts = 4;
    auto read = [&](bool letting) {
        std::vector<brivok_dxf::TagList> lists;
        for (std::size_t k = 0, from = 0; k < parts; ++k) {
            std::size_t to = k + 1 == parts ? parsed->size() : std::max(from, parsed->size() * (k + 1) / parts);
            while (to < parsed->size() && (*parsed)[to].code != 0) ++to;
            lists.emplace_back(parsed->begin() + static_cast<std::ptrdiff_t>(from), parsed->begin() + static_cast<std::ptrdiff_t>(to));
            from = to;
        }
        const std::vector<std::span<const brivok_dxf::Tag>> runs(lists.begin(), lists.end());
        const bd::internal::LetRunGo let_go = [&lists](std::size_t k) { bd::internal::let_run_go(lists[k]); };
        auto doc = letting ? bd::internal::read_dxf_runs(runs, let_go) : bd::internal::read_dxf_runs(runs);
        if (!doc) return std::vector<std::uint8_t>();
        auto dwg = bd::internal::write_document(doc->doc);
        return dwg ? *dwg : std::vector<std::uint8_t>();
    };
    const std::vector<std::uint8_t> held = read(false);
    ASSERT_FALSE(held.empty());
    // On few cores the readers end one after another, so that later ones take the rests.
    EXPECT_TRUE(on_first_cores(2, [&] { return read(true); }) == held);
    EXPECT_TRUE(on_one_core([&] { return read(true); }) == held);
}

namespace {

// Takes the groups it is given in order, refusing every put once it holds `most`.
class CountingSink : public bd::TagSink {
public:
    explicit CountingSink(std::size_t most = SIZE_MAX) : most_(most) {}
    std::expected<void, std::string> put(std::span<brivok_dxf::Tag> tags) override {
        if (refused) ++after_refusal;
        if (refused || values.size() + tags.size() > most_) {
            refused = true;
            return std::unexpected(std::string("refused"));
        }
        for (const brivok_dxf::Tag& t : tags) values.push_back(t.value.as_i64());
        return {};
    }
    std::vector<std::int64_t> values;
    std::size_t after_refusal = 0;  // puts of later rounds once one was refused
    bool refused = false;

private:
    std::size_t most_;
};

}  // namespace

// Items written in parts reach the sink in order, round after round, on any number of cores;
// a part that throws ends the writing with its exception, and a sink that refuses a round gets
// no later one.
TEST(DwgParallel, RoundsOfPartsReachTheSinkInOrder) {
    namespace bi = brivok_dwg::internal;
    constexpr std::size_t n = 100'000;
    const bd::Document doc;
    // Whether the writing ended with the part's exception (caught here: the cores are set back
    // once it returns).
    auto write_all = [&](CountingSink& sink, std::size_t throw_at) {
        bi::DxfOut out(doc, sink);
        try {
            out.in_parts(n, 64, [&](bi::DxfOut& w, std::size_t i, std::size_t) {
                if (i == throw_at) throw std::runtime_error("part failed");
                w.tag(90, static_cast<std::int64_t>(i));
            });
        } catch (const std::runtime_error&) {
            return true;
        }
        return false;
    };
    for (int cores : {1, 2, 4, 64}) {
        SCOPED_TRACE(cores);
        CountingSink sink;
        ASSERT_FALSE(on_first_cores(cores, [&] { return write_all(sink, SIZE_MAX); }));
        ASSERT_EQ(sink.values.size(), n);
        for (std::size_t i = 0; i < n; ++i) ASSERT_EQ(sink.values[i], static_cast<std::int64_t>(i));

        CountingSink failing;
        EXPECT_TRUE(on_first_cores(cores, [&] { return write_all(failing, n / 2); }));
        EXPECT_LT(failing.values.size(), n / 2 + 1);
        for (std::size_t i = 0; i < failing.values.size(); ++i) ASSERT_EQ(failing.values[i], static_cast<std::int64_t>(i));

        CountingSink refusing(n / 3);
        ASSERT_FALSE(on_first_cores(cores, [&] { return write_all(refusing, SIZE_MAX); }));
        EXPECT_TRUE(refusing.refused);
        EXPECT_LE(refusing.values.size(), n / 3);
        EXPECT_EQ(refusing.after_refusal, 0u);
    }
}
