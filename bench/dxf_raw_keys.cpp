// The keys of the records a large drawing's open makes again: about 66,000 records below the
// model space (two attributes and the end of their list for each of 22,000 inserts, whose own
// handles stay theirs), after a few named records. `BM_RecordKeysOnCores` keys the records,
// `BM_KeptHandlesOnCores` sorts their keys (in file order), on the first 1, 2 or 8 cores the
// process may run on. `BM_KeepReadHandlesOnCores` gives a written list of 1.6 million groups,
// one record in ten with a new handle, the handles it was read with, and
// `BM_KeepReadHandlesOfNewBlocksOnCores` a list of 44,000 new blocks. `BM_IdentitiesOnCores` finds
// the identities of a written drawing's block records and blocks (`BM_FilteredIdentitiesOnCores` as a
// save's keying holds them), `BM_FilteredKeysOfManyBlocksOnCores`
// the keys of those records that a few kept keys can match, `BM_FilteredKeysBelowInsertsOnCores`
// those of the attributes of many inserts.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "bench/cores.hpp"
#include "doc/drawing.hpp"
#include "doc/foreign.hpp"
#include "doc/handle.hpp"
#include "dxf/tag.hpp"
#include "io/dxf_raw/keys.hpp"
#include "io/dxf_raw/scan.hpp"

namespace dxf_raw_keys_bench {

namespace {

namespace raw = brivok_io::dxf_raw;
using brivok_dxf::Tag;
using raw::KeyedHandle;

constexpr std::size_t kInserts = 22'000;

// The groups: a table of block records holding the model space's, then the records below it.
const std::vector<Tag>& model_space_groups() {
    static const std::vector<Tag> tags = [] {
        std::vector<Tag> out;
        auto record = [&](const char* type, std::uint64_t handle, std::uint64_t owner) {
            out.push_back(Tag::text(0, type));
            out.push_back(Tag::text(5, brivok_doc::Handle(handle).hex()));
            out.push_back(Tag::text(330, brivok_doc::Handle(owner).hex()));
        };
        record("TABLE", 0x1, 0x0);
        out.push_back(Tag::text(2, "BLOCK_RECORD"));
        record("BLOCK_RECORD", 0x1F, 0x1);
        out.push_back(Tag::text(2, "*Model_Space"));
        std::uint64_t handle = 0x100;
        for (std::size_t insert = 0; insert < kInserts; ++insert) {
            handle += 40;  // the entities between them, whose handles stay theirs
            for (const char* type : {"ATTRIB", "ATTRIB", "SEQEND"}) {
                record(type, handle++, 0x1F);
                out.push_back(Tag::text(8, "0"));
                out.push_back(Tag::real(10, static_cast<double>(insert)));
            }
        }
        return out;
    }();
    return tags;
}

void BM_RecordKeysOnCores(benchmark::State& state) {
    const std::vector<raw::Record> records = raw::split(model_space_groups());
    const std::span<const raw::Record> tables(records.data(), 2), entities(records.data() + 2, records.size() - 2);
    const raw::Identities ids = raw::identities(tables, {}, {});
    // Only the inserts, which these records do not hold, keep their handles.
    const std::function<bool(std::uint64_t)> stable = [](std::uint64_t v) { return v >= 0x100 && (v - 0x100) % 43 < 40; };
    brivok_bench::on_cores(state, static_cast<int>(state.range(0)), [&] {
        for (auto _ : state) benchmark::DoNotOptimize(raw::record_keys({tables, {}, entities, {}}, ids, stable).size());
        state.counters["keys"] = static_cast<double>(raw::record_keys({tables, {}, entities, {}}, ids, stable).size());
    });
}
BENCHMARK(BM_RecordKeysOnCores)->Arg(1)->Arg(2)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();

const std::vector<KeyedHandle>& model_space_keys() {
    static const std::vector<KeyedHandle> keys = [] {
        const std::string sep(1, '\x1f');
        std::vector<KeyedHandle> out;
        std::uint64_t handle = 0x100;
        for (const char* layer : {"0", "WALLS", "DOORS", "TEXT"}) out.emplace_back("N" + sep + "LAYER" + sep + layer, handle++);
        const std::string parent = "O" + sep + "N" + sep + "BLOCK_RECORD" + sep + "*MODEL_SPACE" + sep;
        for (std::size_t insert = 0; insert < kInserts; ++insert) {
            handle += 40;  // the entities between them keep their handles
            out.emplace_back(parent + "ATTRIB" + sep + std::to_string(2 * insert), handle++);
            out.emplace_back(parent + "ATTRIB" + sep + std::to_string(2 * insert + 1), handle++);
            out.emplace_back(parent + "SEQEND" + sep + std::to_string(insert), handle++);
        }
        return out;
    }();
    return keys;
}

void BM_KeptHandlesOnCores(benchmark::State& state) {
    const std::vector<KeyedHandle>& keys = model_space_keys();
    brivok_bench::on_cores(state, static_cast<int>(state.range(0)), [&] {
        // The copy made and the last answer let go outside the timing.
        std::vector<std::pair<std::string, brivok_doc::Handle>> kept;
        for (auto _ : state) {
            state.PauseTiming();
            kept = {};
            std::vector<KeyedHandle> copy = keys;
            state.ResumeTiming();
            kept = brivok_io::dxf_raw::kept_handles(std::move(copy));
            benchmark::DoNotOptimize(kept.data());
        }
    });
}
BENCHMARK(BM_KeptHandlesOnCores)->Arg(1)->Arg(2)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();

// A written list: the header's seed, a layer among the tables, and 200,000 lines, one in ten new
// (new handles from 200000 on) and owned by a new block record.
const std::vector<Tag>& written_groups() {
    static const std::vector<Tag> tags = [] {
        std::vector<Tag> out;
        auto g = [&](std::int32_t code, std::string_view text) { out.push_back(Tag::text(code, text)); };
        auto h = [](std::uint64_t v) { return brivok_doc::Handle(v).hex(); };
        std::uint64_t fresh = 0x200000;
        g(0, "SECTION"), g(2, "HEADER"), g(9, "$HANDSEED"), g(5, h(0x300000)), g(0, "ENDSEC");
        g(0, "SECTION"), g(2, "TABLES"), g(0, "TABLE"), g(2, "LAYER"), g(5, "2");
        g(0, "LAYER"), g(5, h(fresh++)), g(330, "2"), g(2, "0"), g(0, "ENDTAB");
        const std::string owner = h(fresh++);
        g(0, "TABLE"), g(2, "BLOCK_RECORD"), g(5, "1"), g(0, "BLOCK_RECORD"), g(5, owner), g(330, "1"), g(2, "*U1"), g(0, "ENDTAB");
        g(0, "ENDSEC"), g(0, "SECTION"), g(2, "ENTITIES");
        for (std::uint64_t i = 0; i < 200'000; ++i) {
            const bool is_new = i % 10 == 0;
            g(0, "LINE"), g(5, h(is_new ? fresh++ : 0x1000 + i)), g(330, is_new ? owner : "1F"), g(8, "0");
            out.push_back(Tag::real(10, 0.0)), out.push_back(Tag::real(20, 0.0)), out.push_back(Tag::real(11, 1.0)), out.push_back(Tag::real(21, 1.0));
        }
        g(0, "ENDSEC"), g(0, "EOF");
        return out;
    }();
    return tags;
}

// Keeps the read handles of a fresh copy of `written` at each pass, on the cores the state asks for.
void keep_handles_of(benchmark::State& state, const std::vector<Tag>& written, const brivok_doc::Drawing& d,
                     std::uint64_t first, std::uint64_t end) {
    brivok_bench::on_cores(state, static_cast<int>(state.range(0)), [&] {
        std::vector<Tag> list;
        for (auto _ : state) {
            state.PauseTiming();
            list = written;
            const std::vector<std::span<Tag>> runs{std::span<Tag>(list)};
            raw::RecordHandles heads{&list[3], {}};
            state.ResumeTiming();
            benchmark::DoNotOptimize(raw::keep_read_handles(runs, d, first, end, end, &heads));
            benchmark::DoNotOptimize(heads.pieces.data());
        }
    });
}

void BM_KeepReadHandlesOnCores(benchmark::State& state) {
    brivok_doc::Drawing d;
    d.foreign = std::make_shared<brivok_doc::Foreign>();
    d.foreign->handles.emplace_back(std::string("N\x1f") + "LAYER\x1f" + "0", brivok_doc::Handle(0x10));
    const std::uint64_t first = 0x200000, end = first + 2 + 20'000;
    keep_handles_of(state, written_groups(), d, first, end);
}
BENCHMARK(BM_KeepReadHandlesOnCores)->Arg(1)->Arg(2)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();

// A written list of many new blocks, as a save of a drawing of many dimensions makes them: 44,000
// block records among the tables, each block's BLOCK, eight lines and ENDBLK, every handle new;
// then 100,000 lines of the model space, whose handles stay theirs.
const std::vector<Tag>& written_blocks() {
    static const std::vector<Tag> tags = [] {
        constexpr std::size_t kBlocks = 44'000, kLines = 8;
        std::vector<Tag> out;
        auto g = [&](std::int32_t code, std::string_view text) { out.push_back(Tag::text(code, text)); };
        auto h = [](std::uint64_t v) { return brivok_doc::Handle(v).hex(); };
        const std::uint64_t records = 0x200000;
        std::uint64_t fresh = records + kBlocks;
        g(0, "SECTION"), g(2, "HEADER"), g(9, "$HANDSEED"), g(5, h(0x800000)), g(0, "ENDSEC");
        g(0, "SECTION"), g(2, "TABLES"), g(0, "TABLE"), g(2, "LAYER"), g(5, "2");
        g(0, "LAYER"), g(5, h(fresh++)), g(330, "2"), g(2, "0"), g(0, "ENDTAB");
        g(0, "TABLE"), g(2, "BLOCK_RECORD"), g(5, "1");
        g(0, "BLOCK_RECORD"), g(5, "1F"), g(330, "1"), g(2, "*Model_Space");
        for (std::size_t b = 0; b < kBlocks; ++b)
            g(0, "BLOCK_RECORD"), g(5, h(records + b)), g(330, "1"), g(100, "AcDbSymbolTableRecord"), g(2, "*D" + std::to_string(b + 1));
        g(0, "ENDTAB"), g(0, "ENDSEC"), g(0, "SECTION"), g(2, "BLOCKS");
        for (std::size_t b = 0; b < kBlocks; ++b) {
            const std::string record = h(records + b);
            g(0, "BLOCK"), g(5, h(fresh++)), g(330, record), g(8, "0"), g(2, "*D" + std::to_string(b + 1));
            for (std::size_t e = 0; e < kLines; ++e) {
                g(0, "LINE"), g(5, h(fresh++)), g(330, record), g(8, "0");
                out.push_back(Tag::real(10, 0.0)), out.push_back(Tag::real(20, 0.0)), out.push_back(Tag::real(11, 1.0)), out.push_back(Tag::real(21, 1.0));
            }
            g(0, "ENDBLK"), g(5, h(fresh++)), g(330, record), g(8, "0");
        }
        g(0, "ENDSEC"), g(0, "SECTION"), g(2, "ENTITIES");
        for (std::uint64_t i = 0; i < 100'000; ++i) {
            g(0, "LINE"), g(5, h(0x1000 + i)), g(330, "1F"), g(8, "0");
            out.push_back(Tag::real(10, 0.0)), out.push_back(Tag::real(20, 0.0)), out.push_back(Tag::real(11, 1.0)), out.push_back(Tag::real(21, 1.0));
        }
        g(0, "ENDSEC"), g(0, "EOF");
        return out;
    }();
    return tags;
}

// The handles that list takes back, the drawing read before keeping the handles of its layer and
// of its model space's record only, on the first 1, 2 or 8 cores the process may run on.
void BM_KeepReadHandlesOfNewBlocksOnCores(benchmark::State& state) {
    brivok_doc::Drawing d;
    d.foreign = std::make_shared<brivok_doc::Foreign>();
    d.foreign->handles.emplace_back(std::string("N\x1f") + "BLOCK_RECORD\x1f*MODEL_SPACE", brivok_doc::Handle(0x1F));
    d.foreign->handles.emplace_back(std::string("N\x1f") + "LAYER\x1f" + "0", brivok_doc::Handle(0x10));
    const std::uint64_t first = 0x200000, end = first + 44'000 + 1 + 44'000 * 10;
    keep_handles_of(state, written_blocks(), d, first, end);
}
BENCHMARK(BM_KeepReadHandlesOfNewBlocksOnCores)->Arg(1)->Arg(2)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();

// The named records of a written drawing of many blocks: 44,000 block records, each block's
// BLOCK, two entities and ENDBLK.
struct WrittenNames {
    std::vector<Tag> tables, blocks;
    std::vector<raw::Record> table_records, block_records;
};
const WrittenNames& named_records() {
    static const WrittenNames named = [] {
        constexpr std::size_t kBlocks = 44'000;
        WrittenNames n;
        auto h = [](std::uint64_t v) { return brivok_doc::Handle(v).hex(); };
        for (std::size_t b = 0; b < kBlocks; ++b) {
            const std::string name = "*U" + std::to_string(b), record = h(0x1000 + b);
            n.tables.insert(n.tables.end(), {Tag::text(0, "BLOCK_RECORD"), Tag::text(5, record), Tag::text(330, "1"),
                                             Tag::text(100, "AcDbSymbolTableRecord"), Tag::text(2, name)});
            const std::uint64_t at = 0x100000 + 4 * b;
            n.blocks.insert(n.blocks.end(), {Tag::text(0, "BLOCK"), Tag::text(5, h(at)), Tag::text(330, record), Tag::text(8, "0"),
                                             Tag::text(2, name), Tag::real(10, 0.0), Tag::real(20, 0.0)});
            for (std::uint64_t e = 1; e <= 2; ++e)
                n.blocks.insert(n.blocks.end(), {Tag::text(0, "LINE"), Tag::text(5, h(at + e)), Tag::text(330, record), Tag::text(8, "0")});
            n.blocks.insert(n.blocks.end(), {Tag::text(0, "ENDBLK"), Tag::text(5, h(at + 3)), Tag::text(330, record), Tag::text(8, "0")});
        }
        n.table_records = raw::split(n.tables);
        n.block_records = raw::split(n.blocks);
        return n;
    }();
    return named;
}

// The identities of those records, on the first 1, 2 or 8 cores the process may run on.
void BM_IdentitiesOnCores(benchmark::State& state) {
    const WrittenNames& n = named_records();
    brivok_bench::on_cores(state, static_cast<int>(state.range(0)), [&] {
        for (auto _ : state) {
            raw::Identities ids = raw::identities(n.table_records, n.block_records, {});
            benchmark::DoNotOptimize(ids.size());
        }
    });
}
BENCHMARK(BM_IdentitiesOnCores)->Arg(1)->Arg(2)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same records' identities as a save's keying holds them: in full only those that the keys
// of a drawing read before (66,000 records below its model space, a few names) could be or lie
// below, asked of those keys as the save asks them.
void BM_FilteredIdentitiesOnCores(benchmark::State& state) {
    const WrittenNames& n = named_records();
    const std::string sep(1, '\x1f');
    raw::KeptKeys::Kept kept;
    for (const char* name : {"*MODEL_SPACE", "*PAPER_SPACE", "*U7"}) kept.emplace_back("N" + sep + "BLOCK_RECORD" + sep + name, brivok_doc::Handle(1));
    for (std::size_t i = 0; i < 66'000; ++i)
        kept.emplace_back("O" + sep + "N" + sep + "BLOCK_RECORD" + sep + "*MODEL_SPACE" + sep + (i % 3 == 2 ? "SEQEND" : "ATTRIB") + sep + std::to_string(i),
                          brivok_doc::Handle(0x100 + i));
    std::sort(kept.begin(), kept.end());
    brivok_bench::on_cores(state, static_cast<int>(state.range(0)), [&] {
        for (auto _ : state) {
            const raw::KeptKeys below(kept);
            const std::function<bool(const brivok_doc::Identity&)> keep = [&](const brivok_doc::Identity& id) {
                thread_local std::string key, under;
                key.assign("N").append(sep).append(id.first).append(sep).append(id.second);
                under.assign("O").append(sep).append(key).append(sep);
                return below(key) || below(under);
            };
            raw::NamedRecords ids = raw::identities(n.table_records, n.block_records, {}, keep);
            benchmark::DoNotOptimize(ids.find(0x1000));
        }
    });
}
BENCHMARK(BM_FilteredIdentitiesOnCores)->Arg(1)->Arg(2)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();

// The keys of those records that a few kept keys can match, as a write of the drawing asks for
// them: the kept keys of every thousandth block record, none below a block, on the first 1, 2 or
// 8 cores the process may run on.
void BM_FilteredKeysOfManyBlocksOnCores(benchmark::State& state) {
    const WrittenNames& n = named_records();
    const raw::Identities ids = raw::identities(n.table_records, n.block_records, {});
    const std::function<bool(std::uint64_t)> stable = [](std::uint64_t) { return false; };
    std::vector<std::string> kept;
    for (const auto& [key, handle] : raw::record_keys({n.table_records, n.block_records, {}, {}}, ids, stable))
        if (handle >= 0x1000 && handle < 0x100000 && (handle - 0x1000) % 1000 == 0) kept.push_back(key);
    std::sort(kept.begin(), kept.end());
    const raw::KeyFilter filter = [&](std::string_view prefix) {
        auto it = std::lower_bound(kept.begin(), kept.end(), prefix, [](const std::string& k, std::string_view p) { return k < p; });
        return it != kept.end() && std::string_view(*it).starts_with(prefix);
    };
    brivok_bench::on_cores(state, static_cast<int>(state.range(0)), [&] {
        for (auto _ : state)
            benchmark::DoNotOptimize(raw::record_keys({n.table_records, n.block_records, {}, {}}, ids, stable, &filter).size());
        state.counters["keys"] = static_cast<double>(raw::record_keys({n.table_records, n.block_records, {}, {}}, ids, stable, &filter).size());
    });
}
BENCHMARK(BM_FilteredKeysOfManyBlocksOnCores)->Arg(1)->Arg(2)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same for the attributes of a written drawing's inserts: 22,000 inserts, whose handles stay
// theirs, each owning two attributes and the end of their list, and a kept key for one layer.
void BM_FilteredKeysBelowInsertsOnCores(benchmark::State& state) {
    static const std::vector<Tag> tags = [] {
        std::vector<Tag> out{Tag::text(0, "LAYER"), Tag::text(5, "100"), Tag::text(2, "0")};
        std::uint64_t handle = 0x1000;
        for (std::size_t insert = 0; insert < kInserts; ++insert) {
            const std::string owner = brivok_doc::Handle(0x100000 + insert).hex();
            for (const char* type : {"ATTRIB", "ATTRIB", "SEQEND"})
                out.insert(out.end(), {Tag::text(0, type), Tag::text(5, brivok_doc::Handle(handle++).hex()), Tag::text(330, owner),
                                       Tag::text(8, "0")});
        }
        return out;
    }();
    const std::vector<raw::Record> records = raw::split(tags);
    const std::span<const raw::Record> tables(records.data(), 1), entities(records.data() + 1, records.size() - 1);
    const raw::Identities ids = raw::identities(tables, {}, {});
    const std::function<bool(std::uint64_t)> stable = [](std::uint64_t v) { return v >= 0x100000; };
    const std::string kept = std::string("N\x1f") + "LAYER\x1f" + "0";
    const raw::KeyFilter filter = [&](std::string_view prefix) { return std::string_view(kept).starts_with(prefix); };
    brivok_bench::on_cores(state, static_cast<int>(state.range(0)), [&] {
        for (auto _ : state) benchmark::DoNotOptimize(raw::record_keys({tables, {}, entities, {}}, ids, stable, &filter).size());
        state.counters["keys"] = static_cast<double>(raw::record_keys({tables, {}, entities, {}}, ids, stable, &filter).size());
    });
}
BENCHMARK(BM_FilteredKeysBelowInsertsOnCores)->Arg(1)->Arg(2)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

}  // namespace dxf_raw_keys_bench
