// Reading DXF groups into the DWG codec's records, as a DWG save of a drawing does: groups parsed
// once, then the timed read of every record with its fields and the completion of the document.
// The figure that matters is entities per second of wall time, on all cores; the records'
// memory shows in the whole-process timings (bench/export.sh), as its pages are a large part of
// a save's cost.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <unistd.h>

#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include "dwg/bridge.hpp"
#include "dwg/internal/dxf_in.hpp"
#include "dxf/tag_reader.hpp"

namespace dwg_dxf_in_bench {

namespace {

// A header naming the release, then the opening of the entities.
constexpr std::string_view kEntitiesOpening =
    "  0\nSECTION\n  2\nHEADER\n  9\n$ACADVER\n  1\nAC1015\n  0\nENDSEC\n"
    "  0\nSECTION\n  2\nENTITIES\n";

// DXF text with `n` entities in model space: lines, circles, polylines, texts and multiline texts
// in turn, each with its handle and layer.
std::string drawing(std::int64_t n) {
    std::string s(kEntitiesOpening);
    s.reserve(static_cast<std::size_t>(n) * 160);
    for (std::int64_t i = 0; i < n; ++i) {
        const double x = static_cast<double>(i % 1000), y = static_cast<double>(i / 1000);
        const std::string head = fmt::format("  5\n{:X}\n100\nAcDbEntity\n  8\nL{}\n", 0x100 + i, i % 7);
        switch (i % 5) {
            case 0:
                s += fmt::format("  0\nLINE\n{}100\nAcDbLine\n 10\n{}\n 20\n{}\n 11\n{}\n 21\n{}\n", head, x, y, x + 0.5, y);
                break;
            case 1: s += fmt::format("  0\nCIRCLE\n{}100\nAcDbCircle\n 10\n{}\n 20\n{}\n 40\n0.4\n", head, x, y); break;
            case 2:
                s += fmt::format("  0\nLWPOLYLINE\n{}100\nAcDbPolyline\n 90\n4\n 70\n1\n 10\n{}\n 20\n{}\n 10\n{}\n 20\n{}\n"
                                 " 42\n0.5\n 10\n{}\n 20\n{}\n 10\n{}\n 20\n{}\n",
                                 head, x, y, x + 0.5, y, x + 0.5, y + 0.5, x, y + 0.5);
                break;
            case 3:
                s += fmt::format("  0\nTEXT\n{}100\nAcDbText\n 10\n{}\n 20\n{}\n 40\n0.2\n  1\nT{}\n100\nAcDbText\n", head,
                                 x, y, i);
                break;
            default:
                s += fmt::format("  0\nMTEXT\n{}100\nAcDbMText\n 10\n{}\n 20\n{}\n 40\n0.2\n 41\n3\n 71\n1\n  1\nM{}\n", head,
                                 x, y, i);
                break;
        }
    }
    s += "  0\nENDSEC\n  0\nEOF\n";
    return s;
}

// DXF text with `n` entities, half of them in blocks of ten lines each and the other half
// inserts of those blocks in model space: a drawing of many owners, whose lists the completion
// joins from the runs read side by side.
std::string drawing_of_blocks(std::int64_t n) {
    std::string s = "  0\nSECTION\n  2\nHEADER\n  9\n$ACADVER\n  1\nAC1015\n  0\nENDSEC\n"
                    "  0\nSECTION\n  2\nBLOCKS\n";
    s.reserve(static_cast<std::size_t>(n) * 120);
    std::int64_t h = 0x100;
    const std::int64_t blocks = std::max<std::int64_t>(1, n / 20);
    for (std::int64_t b = 0; b < blocks; ++b) {
        s += fmt::format("  0\nBLOCK\n  5\n{:X}\n100\nAcDbEntity\n  8\n0\n100\nAcDbBlockBegin\n  2\nB{}\n 70\n0\n"
                         " 10\n0\n 20\n0\n 30\n0\n  3\nB{}\n",
                         h++, b, b);
        for (int i = 0; i < 10; ++i)
            s += fmt::format("  0\nLINE\n  5\n{:X}\n100\nAcDbEntity\n  8\n0\n100\nAcDbLine\n 10\n{}\n 20\n0\n 11\n{}\n 21\n1\n",
                             h++, i, i + 1);
        s += fmt::format("  0\nENDBLK\n  5\n{:X}\n100\nAcDbEntity\n  8\n0\n100\nAcDbBlockEnd\n", h++);
    }
    s += "  0\nENDSEC\n  0\nSECTION\n  2\nENTITIES\n";
    for (std::int64_t i = 0; i < n / 2; ++i)
        s += fmt::format("  0\nINSERT\n  5\n{:X}\n100\nAcDbEntity\n  8\nL{}\n100\nAcDbBlockReference\n  2\nB{}\n"
                         " 10\n{}\n 20\n{}\n",
                         h++, i % 7, i % blocks, i % 1000, i / 1000);
    s += "  0\nENDSEC\n  0\nEOF\n";
    return s;
}

// DXF text of `n` / 20 blocks of ten lines each and `n` / 2 inserts of them, every other insert
// with two attributes and its sequence end: the parents whose children the completion finds and
// links, among as many block records as a large drawing's dimensions make.
std::string drawing_of_attributed_inserts(std::int64_t n) {
    std::string s = drawing_of_blocks(n);
    s.resize(s.size() - std::string_view("  0\nENDSEC\n  0\nEOF\n").size());
    std::int64_t h = 0x100000;
    const std::int64_t blocks = std::max<std::int64_t>(1, n / 20);
    for (std::int64_t i = 0; i < n / 4; ++i) {
        s += fmt::format("  0\nINSERT\n  5\n{:X}\n100\nAcDbEntity\n  8\n0\n100\nAcDbBlockReference\n 66\n1\n  2\nB{}\n"
                         " 10\n{}\n 20\n{}\n",
                         h++, i % blocks, i % 1000, i / 1000);
        for (int a = 0; a < 2; ++a)
            s += fmt::format("  0\nATTRIB\n  5\n{:X}\n100\nAcDbEntity\n  8\n0\n100\nAcDbText\n 10\n0\n 20\n0\n 40\n1\n"
                             "  1\nv{}\n100\nAcDbAttribute\n  2\nT{}\n 70\n0\n",
                             h++, i, a);
        s += fmt::format("  0\nSEQEND\n  5\n{:X}\n100\nAcDbEntity\n  8\n0\n", h++);
    }
    s += "  0\nENDSEC\n  0\nEOF\n";
    return s;
}

// DXF text with `n` polylines of 64 vertices each, every fourth vertex with a bulge and every
// eighth with widths: records whose cost is their vertex lists, a vertex at a time.
std::string drawing_of_polylines(std::int64_t n) {
    std::string s(kEntitiesOpening);
    s.reserve(static_cast<std::size_t>(n) * 1600);
    for (std::int64_t i = 0; i < n; ++i) {
        s += fmt::format("  0\nLWPOLYLINE\n  5\n{:X}\n100\nAcDbEntity\n  8\nL{}\n100\nAcDbPolyline\n 90\n64\n 70\n0\n",
                         0x100 + i, i % 7);
        for (int v = 0; v < 64; ++v) {
            s += fmt::format(" 10\n{}\n 20\n{}\n", i % 1000 + v, i / 1000);
            if (v % 8 == 0) s += " 40\n0.1\n 41\n0.2\n";
            if (v % 4 == 0) s += " 42\n0.5\n";
        }
    }
    s += "  0\nENDSEC\n  0\nEOF\n";
    return s;
}

// DXF text with `n` hatches, each with a polyline boundary of 16 vertices and a boundary of four
// line edges and an arc, filled with a pattern of two dashed lines: records whose cost is their
// nested lists, each made from the count before it.
std::string drawing_of_hatches(std::int64_t n) {
    std::string s(kEntitiesOpening);
    s.reserve(static_cast<std::size_t>(n) * 1400);
    for (std::int64_t i = 0; i < n; ++i) {
        const double x = static_cast<double>(i % 1000), y = static_cast<double>(i / 1000);
        s += fmt::format("  0\nHATCH\n  5\n{:X}\n100\nAcDbEntity\n  8\nL{}\n100\nAcDbHatch\n 10\n0\n 20\n0\n 30\n0\n"
                         "210\n0\n220\n0\n230\n1\n  2\nANSI31\n 70\n0\n 71\n0\n 91\n2\n 92\n3\n 72\n0\n 73\n1\n 93\n16\n",
                         0x100 + i, i % 7);
        for (int v = 0; v < 16; ++v) s += fmt::format(" 10\n{}\n 20\n{}\n", x + v * 0.05, y + (v % 2) * 0.5);
        s += fmt::format(" 97\n0\n 92\n1\n 93\n5\n"
                         " 72\n1\n 10\n{0}\n 20\n{1}\n 11\n{2}\n 21\n{1}\n 72\n1\n 10\n{2}\n 20\n{1}\n 11\n{2}\n 21\n{3}\n"
                         " 72\n1\n 10\n{2}\n 20\n{3}\n 11\n{0}\n 21\n{3}\n 72\n1\n 10\n{0}\n 20\n{3}\n 11\n{0}\n 21\n{1}\n"
                         " 72\n2\n 10\n{0}\n 20\n{1}\n 40\n0.1\n 50\n0\n 51\n90\n 73\n1\n 97\n0\n",
                         x, y, x + 0.8, y + 0.8);
        s += " 75\n0\n 76\n1\n 52\n0\n 41\n1\n 77\n0\n 78\n2\n"
             " 53\n45\n 43\n0\n 44\n0\n 45\n-0.1\n 46\n0.1\n 79\n2\n 49\n0.1\n 49\n-0.05\n"
             " 53\n135\n 43\n0\n 44\n0\n 45\n0.1\n 46\n0.1\n 79\n2\n 49\n0.1\n 49\n-0.05\n 98\n0\n";
    }
    s += "  0\nENDSEC\n  0\nEOF\n";
    return s;
}

// DXF text with `n` entities in the form a save of a drawing writes them, the groups a DWG save
// reads its records from: each with its owner and colour, points with their Z, texts with their
// style; lines, circles, points, solids, texts, multiline texts and polylines in the mix of a
// large plan. They lie on `layers` layers named `layer` and a number.
std::string drawing_as_saved(std::int64_t n, std::int64_t layers = 7, std::string_view layer = "L") {
    std::string s = "  0\nSECTION\n  2\nHEADER\n  9\n$ACADVER\n  1\nAC1032\n  0\nENDSEC\n"
                    "  0\nSECTION\n  2\nENTITIES\n";
    s.reserve(static_cast<std::size_t>(n) * 220);
    for (std::int64_t i = 0; i < n; ++i) {
        const double x = static_cast<double>(i % 1000) + 0.25, y = static_cast<double>(i / 1000) + 0.5;
        const std::string head =
            fmt::format("  5\n{:X}\n100\nAcDbEntity\n  8\n{}{}\n 62\n{}\n", 0x100 + i, layer, i % layers, 1 + i % 250);
        switch (i % 10) {
            case 0: case 1: case 2: case 3:
                s += fmt::format("  0\nLINE\n{}100\nAcDbLine\n 10\n{}\n 20\n{}\n 30\n0.0\n 11\n{}\n 21\n{}\n 31\n0.0\n", head, x,
                                 y, x + 0.5, y);
                break;
            case 4: case 5:
                s += fmt::format("  0\nCIRCLE\n{}100\nAcDbCircle\n 10\n{}\n 20\n{}\n 30\n0.0\n 40\n0.4\n", head, x, y);
                break;
            case 6:
                s += fmt::format("  0\nPOINT\n{}100\nAcDbPoint\n 10\n{}\n 20\n{}\n 30\n0.0\n", head, x, y);
                break;
            case 7:
                s += fmt::format("  0\nLWPOLYLINE\n{}100\nAcDbPolyline\n 90\n4\n 70\n1\n 43\n0.0\n 10\n{}\n 20\n{}\n 10\n{}\n"
                                 " 20\n{}\n 10\n{}\n 20\n{}\n 10\n{}\n 20\n{}\n",
                                 head, x, y, x + 0.5, y, x + 0.5, y + 0.5, x, y + 0.5);
                break;
            case 8:
                s += fmt::format("  0\nTEXT\n{}100\nAcDbText\n 10\n{}\n 20\n{}\n 30\n0.0\n 40\n0.2\n  1\nRoom {}\n  7\nStandard\n"
                                 "100\nAcDbText\n",
                                 head, x, y, i);
                break;
            default:
                s += fmt::format("  0\nMTEXT\n{}100\nAcDbMText\n 10\n{}\n 20\n{}\n 30\n0.0\n 40\n0.2\n 41\n3.0\n 71\n1\n"
                                 " 72\n5\n  1\nNote {} on the plan\n  7\nStandard\n",
                                 head, x, y, i);
                break;
        }
    }
    s += "  0\nENDSEC\n  0\nEOF\n";
    return s;
}

// DXF text as a save writes a plan with dimensions: a block record for each of `n` / 10 blocks,
// each block of four lines, two solids and a multiline text, then the `n` entities of
// `drawing_as_saved`. The three sections a DWG save reads in runs side by side.
std::string drawing_as_saved_with_blocks(std::int64_t n) {
    const std::int64_t blocks = std::max<std::int64_t>(1, n / 10);
    std::int64_t h = 0x10000000;
    std::string s = fmt::format("  0\nSECTION\n  2\nHEADER\n  9\n$ACADVER\n  1\nAC1032\n  0\nENDSEC\n"
                                "  0\nSECTION\n  2\nTABLES\n  0\nTABLE\n  2\nBLOCK_RECORD\n  5\n1\n100\nAcDbSymbolTable\n 70\n{}\n",
                                blocks);
    s.reserve(static_cast<std::size_t>(n) * 420);
    for (std::int64_t b = 0; b < blocks; ++b)
        s += fmt::format("  0\nBLOCK_RECORD\n  5\n{:X}\n330\n1\n100\nAcDbSymbolTableRecord\n100\nAcDbBlockTableRecord\n"
                         "  2\n*D{}\n",
                         h + 8 * b, b);
    s += "  0\nENDTAB\n  0\nENDSEC\n  0\nSECTION\n  2\nBLOCKS\n";
    for (std::int64_t b = 0; b < blocks; ++b) {
        const std::int64_t owner = h + 8 * b;
        std::int64_t at = owner + 1;
        const auto head = [&](std::string_view type, std::string_view sub) {
            return fmt::format("  0\n{}\n  5\n{:X}\n330\n{:X}\n100\nAcDbEntity\n  8\n0\n100\n{}\n", type, at++, owner, sub);
        };
        s += head("BLOCK", "AcDbBlockBegin") + fmt::format("  2\n*D{0}\n 70\n1\n 10\n0.0\n 20\n0.0\n 30\n0.0\n  3\n*D{0}\n", b);
        for (int k = 0; k < 4; ++k)
            s += head("LINE", "AcDbLine") +
                 fmt::format(" 10\n{}\n 20\n0.0\n 30\n0.0\n 11\n{}\n 21\n2.5\n 31\n0.0\n", k, k + 0.5);
        for (int k = 0; k < 2; ++k)
            s += head("SOLID", "AcDbTrace") +
                 fmt::format(" 10\n{0}\n 20\n0.0\n 30\n0.0\n 11\n{0}.2\n 21\n0.1\n 31\n0.0\n 12\n{0}.2\n 22\n-0.1\n"
                             " 32\n0.0\n 13\n{0}.2\n 23\n-0.1\n 33\n0.0\n",
                             k * 3);
        s += head("MTEXT", "AcDbMText") +
             fmt::format(" 10\n1.5\n 20\n2.7\n 30\n0.0\n 40\n0.18\n 41\n0.0\n 71\n5\n 72\n5\n  1\n{}.25\n  7\nStandard\n",
                         b);
        s += head("ENDBLK", "AcDbBlockEnd");
    }
    s += "  0\nENDSEC\n";
    const std::string entities = drawing_as_saved(n);
    s += entities.substr(entities.find("  0\nSECTION\n  2\nENTITIES\n"));
    return s;
}

void read(benchmark::State& state, const std::string& text) {
    auto tags = brivok_dxf::parse(text);
    if (!tags) {
        state.SkipWithError(tags.error().message().c_str());
        return;
    }
    for (auto _ : state) {
        auto read = brivok_dwg::internal::read_dxf_tags(*tags);
        if (!read) {
            state.SkipWithError(read.error().c_str());
            break;
        }
        benchmark::DoNotOptimize(read);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

// The groups of `text` in 64 runs cut before a group 0, as a save hands them over: the reading
// then takes the runs as they are, not one list.
std::vector<brivok_dxf::TagList> in_runs(const std::string& text) {
    std::vector<brivok_dxf::TagList> runs;
    auto tags = brivok_dxf::parse(text);
    if (!tags) return runs;
    constexpr std::size_t parts = 64;
    const std::size_t n = tags->size();
    std::size_t from = 0;
    for (std::size_t k = 1; k <= parts; ++k) {
        std::size_t to = k == parts ? n : std::max(from, n * k / parts);
        while (to < n && (*tags)[to].code != 0) ++to;
        runs.emplace_back(tags->begin() + static_cast<std::ptrdiff_t>(from), tags->begin() + static_cast<std::ptrdiff_t>(to));
        from = to;
    }
    return runs;
}

// Finding the sections of the runs and the records of their entities: the steps before any
// record is read.
void find_records_of_runs(benchmark::State& state) {
    const std::vector<brivok_dxf::TagList> lists = in_runs(drawing(state.range(0)));
    const std::vector<std::span<const brivok_dxf::Tag>> runs(lists.begin(), lists.end());
    std::size_t records = 0;
    for (auto _ : state) {
        for (brivok_dwg::internal::RunSection& sec : brivok_dwg::internal::run_sections(runs))
            if (sec.name == "ENTITIES") {
                const brivok_dwg::internal::RecordRun recs(sec.pieces, sec.heads);
                records = recs.size();
                benchmark::DoNotOptimize(recs);
            }
    }
    if (records < static_cast<std::size_t>(state.range(0))) state.SkipWithError("records missing");
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

// Reading the groups of the runs back (as a save from groups does) and finding their sections:
// in a pass of its own first (0), or in the pass that finds the sections (1).
void read_back_sections_of_runs(benchmark::State& state) {
    std::vector<brivok_dxf::TagList> lists = in_runs(drawing(state.range(0)));
    const std::vector<std::span<brivok_dxf::Tag>> runs(lists.begin(), lists.end());
    const std::vector<std::span<const brivok_dxf::Tag>> read(lists.begin(), lists.end());
    const brivok_dwg::Codec::ReadBack read_back = brivok_dwg::read_back_stretch;
    for (auto _ : state) {
        std::vector<brivok_dwg::internal::RunSection> secs;
        if (state.range(1) == 0) {
            brivok_dwg::read_back(lists);
            secs = brivok_dwg::internal::run_sections(read);
        } else {
            std::vector<std::span<const brivok_dxf::Tag>> cut;
            secs = brivok_dwg::internal::run_sections(runs, read_back, cut);
        }
        benchmark::DoNotOptimize(secs);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

// The whole reading of runs of groups, with the completion of the document; where `all` is set,
// a reading that lost entities is no result.
void read_runs(benchmark::State& state, const std::vector<brivok_dxf::TagList>& lists, bool all) {
    const std::vector<std::span<const brivok_dxf::Tag>> runs(lists.begin(), lists.end());
    for (auto _ : state) {
        auto read = brivok_dwg::internal::read_dxf_runs(runs);
        if (!read) {
            state.SkipWithError(read.error().c_str());
            break;
        }
        if (all && read->doc.entities.size() < static_cast<std::size_t>(state.range(0))) {
            state.SkipWithError(fmt::format("{} entities", read->doc.entities.size()).c_str());
            break;
        }
        benchmark::DoNotOptimize(read);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void read_records_of_runs(benchmark::State& state) { read_runs(state, in_runs(drawing(state.range(0))), false); }
// The runs in the form a save writes them, as a DWG save reads them.
void read_saved_records_of_runs(benchmark::State& state) {
    read_runs(state, in_runs(drawing_as_saved(state.range(0))), true);
}

// The same on as many layers as a large plan has, more than a few: their names are looked up
// at every entity.
void read_saved_records_on_many_layers(benchmark::State& state) {
    read_runs(state, in_runs(drawing_as_saved(state.range(0), 41, "Layer ")), true);
}

// The process's resident memory in MB (0 where the system does not tell).
double resident_mb() {
    std::FILE* f = std::fopen("/proc/self/statm", "r");
    if (!f) return 0;
    long size = 0, resident = 0;
    const bool read = std::fscanf(f, "%ld %ld", &size, &resident) == 2;
    std::fclose(f);
    return read ? static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE)) / 1e6 : 0;
}

// The save's own reading: runs of groups read back in the pass that finds their sections, the
// tables, blocks and entities read side by side, each run let go once its records are read.
// Each reading takes a copy of the runs, made and freed outside the time. `grown_MB` is how much
// the resident memory grew while the records were read, held: the fresh pages the records took
// beyond the room of the runs let go, a large part of the reading's cost.
void read_back_saved_drawing_of_runs(benchmark::State& state) {
    const std::vector<brivok_dxf::TagList> lists = in_runs(drawing_as_saved_with_blocks(state.range(0)));
    const brivok_dwg::Codec::ReadBack read_back = brivok_dwg::read_back_stretch;
    double grown = 0;
    for (auto _ : state) {
        state.PauseTiming();
        std::vector<brivok_dxf::TagList> runs = lists;
        const std::vector<std::span<brivok_dxf::Tag>> spans(runs.begin(), runs.end());
        const brivok_dwg::internal::LetRunGo let_go = [&runs](std::size_t k) { brivok_dwg::internal::let_run_go(runs[k]); };
        const double before = resident_mb();
        state.ResumeTiming();
        {
            auto read = brivok_dwg::internal::read_dxf_runs(spans, let_go, read_back);
            if (!read || read->doc.entities.size() < static_cast<std::size_t>(state.range(0))) {
                state.SkipWithError(read ? "entities missing" : read.error().c_str());
                break;
            }
            benchmark::DoNotOptimize(read);
            state.PauseTiming();
            grown += resident_mb() - before;
        }
        runs.clear();
        state.ResumeTiming();
    }
    state.counters["grown_MB"] = benchmark::Counter(grown, benchmark::Counter::kAvgIterations);
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void read_records(benchmark::State& state) { read(state, drawing(state.range(0))); }
void read_records_in_blocks(benchmark::State& state) { read(state, drawing_of_blocks(state.range(0))); }
void read_polylines(benchmark::State& state) { read(state, drawing_of_polylines(state.range(0))); }
void read_hatches(benchmark::State& state) { read(state, drawing_of_hatches(state.range(0))); }
void read_attributed_inserts(benchmark::State& state) { read(state, drawing_of_attributed_inserts(state.range(0))); }

}  // namespace

BENCHMARK(read_records)->Arg(10'000)->Arg(500'000)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(read_records_in_blocks)->Arg(500'000)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(find_records_of_runs)->Arg(500'000)->Unit(benchmark::kMillisecond)->Iterations(10)->UseRealTime();
BENCHMARK(read_back_sections_of_runs)->Args({500'000, 0})->Args({500'000, 1})->Unit(benchmark::kMillisecond)->Iterations(10)->UseRealTime();
BENCHMARK(read_saved_records_of_runs)->Arg(10'000)->Arg(500'000)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(read_saved_records_on_many_layers)->Arg(10'000)->Arg(500'000)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(read_records_of_runs)->Arg(500'000)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(read_polylines)->Arg(50'000)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(read_hatches)->Arg(50'000)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(read_back_saved_drawing_of_runs)->Arg(10'000)->Arg(500'000)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(read_attributed_inserts)->Arg(500'000)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

}  // namespace dwg_dxf_in_bench
