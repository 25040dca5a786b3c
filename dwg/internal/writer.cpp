#include "dwg/internal/writer.hpp"

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

#include <fmt/format.h>

#include "base/ascii.hpp"
#include "base/pages.hpp"
#include "base/parallel.hpp"
#include "dwg/internal/bit_writer.hpp"
#include "dwg/internal/bits.hpp"
#include "dwg/internal/complete.hpp"
#include "dwg/internal/complete_defaults.hpp"
#include "dwg/internal/container.hpp"
#include "dwg/internal/crc.hpp"
#include "dwg/internal/file_r2007.hpp"
#include "dwg/internal/header_vars.hpp"
#include "dwg/internal/lz77.hpp"
#include "dwg/internal/objects.hpp"
#include "dwg/internal/schema.hpp"
#include "dwg/internal/text.hpp"

namespace brivok_dwg::internal {

namespace {

using Bytes = std::vector<std::uint8_t>;
using Pieces = std::vector<std::string>;

constexpr std::uint8_t second_header_sentinel[16] = {0xD4, 0x7B, 0x21, 0xCE, 0x28, 0x93, 0x9F, 0xBF,
                                                     0x53, 0x24, 0x40, 0x09, 0x12, 0x3C, 0xAA, 0x01};
constexpr std::uint8_t preview_sentinel[16] = {0x1F, 0x25, 0x6D, 0x07, 0xD4, 0x36, 0x28, 0x28,
                                               0x9D, 0x57, 0xCA, 0x3F, 0x9D, 0x44, 0x10, 0x2B};
constexpr std::uint8_t preview_end_sentinel[16] = {0xE0, 0xDA, 0x92, 0xF8, 0x2B, 0xC9, 0xD7, 0xD7,
                                                   0x62, 0xA8, 0x35, 0xC0, 0x62, 0xBB, 0xEF, 0xD4};
// The twenty bytes that follow the encrypted file header of every R2004-family file.
constexpr std::uint8_t header_tail[20] = {0xF8, 0x46, 0x6A, 0x04, 0x96, 0x73, 0x0E, 0xD9, 0x16, 0x2F,
                                          0x67, 0x68, 0xD4, 0xF7, 0x4A, 0x4A, 0xD0, 0x57, 0x68, 0x76};

constexpr std::uint32_t page_size = 0x7400;

std::string as_text(const Bytes& b) { return std::string(reinterpret_cast<const char*>(b.data()), b.size()); }

// The pieces one after the other, copied side by side.
Bytes joined(Pieces&& pieces) {
    std::vector<std::size_t> at(pieces.size() + 1, 0);
    for (std::size_t i = 0; i < pieces.size(); ++i) at[i + 1] = at[i] + pieces[i].size();
    Bytes out;
    brivok_base::resize_populated(out, at.back());
    brivok_base::parallel_runs(pieces.size(), 16, [&](std::size_t from, std::size_t to) {
        for (std::size_t i = from; i < to; ++i) {
            if (!pieces[i].empty()) std::memcpy(out.data() + at[i], pieces[i].data(), pieces[i].size());
            std::string().swap(pieces[i]);
        }
    });
    return out;
}

void set32(Bytes& b, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}
void set64(Bytes& b, std::size_t at, std::uint64_t v) {
    set32(b, at, static_cast<std::uint32_t>(v));
    set32(b, at + 4, static_cast<std::uint32_t>(v >> 32));
}

// The DWG version number a release's files carry in their headers.
std::uint8_t version_number(Release r) {
    switch (r) {
        case Release::AC1015: return 0x17;
        case Release::AC1018: return 0x19;
        case Release::AC1021: return 0x1B;
        case Release::AC1024: return 0x1D;
        case Release::AC1027: return 0x1F;
        case Release::AC1032: return 0x21;
    }
    return 0x17;
}

// The maintenance number of the writing application. From R2010 on, readers take a value above
// 3 as the sign that the header and class sections carry a second size word, as these do.
std::uint8_t app_maintenance(Release r) {
    switch (r) {
        case Release::AC1024:
        case Release::AC1027: return 8;
        case Release::AC1032: return 4;
        default: return 0;
    }
}

std::unique_ptr<TextOut> text_for(const Document& doc) {
    if (doc.release >= Release::AC1021) return std::make_unique<UnicodeText>();
    return std::make_unique<CodepageText>(doc.codepage);
}

std::uint64_t header_handle(const Document& doc, std::string_view name) {
    const Value* v = doc.header.find(name);
    return v ? v->handle() : 0;
}

// A julian date of the header as its day and milliseconds.
std::pair<std::uint32_t, std::uint32_t> julian_parts(const Document& doc, std::string_view name) {
    const Value* v = doc.header.find(name);
    double d = v ? v->real() : 2451544.5;
    if (!(d >= 0 && d < 4e9)) d = 0;
    double day = std::floor(d);
    return {static_cast<std::uint32_t>(day), static_cast<std::uint32_t>(std::llround((d - day) * 86'400'000.0))};
}

struct Encoded {
    Bytes objects;                // the object data, opening with its RL marker
    std::vector<Bytes> pieces;    // or the object data as these one after the other, when not joined
    std::vector<MapEntry, UnsetAllocator<MapEntry>> map;  // offsets into the object data, unset when made
    std::uint64_t max_handle = 0;
    std::uint64_t passed = 0;     // bytes at the start of the data handed on in pages, no longer in `objects` or `pieces`
};

// Takes the object data a page at a time as it is written (see `encode_objects`).
using PageSink = std::function<void(std::span<const std::uint8_t>)>;
// Takes whole page `index` of the object data as soon as it is encoded (see `encode_objects`).
using PageReady = std::function<void(std::size_t index, std::span<const std::uint8_t> page)>;

// Records written in place of others of the document (the same handle), sorted by the record
// they stand for: the few a release settles differently, without a copy of the whole document.
using Swaps = std::vector<std::pair<const Record*, const Record*>>;

void prefetch_bytes(const void* p, std::size_t n) {
    const char* c = static_cast<const char*>(p);
    for (std::size_t at = 0; at < n; at += 64) __builtin_prefetch(c + at);
}
void prefetch_record(const Record* r) { prefetch_bytes(r, sizeof(Record)); }
void prefetch_fields(const Record* r) {
    prefetch_bytes(r->fields.data(), std::min<std::size_t>(r->fields.size(), 16) * sizeof(Value));
}
// The lists among the fields (vertices and the like) sit in blocks of their own.
void prefetch_lists(const Record* r) {
    for (const Value& v : r->fields)
        if (auto items = std::get_if<Items>(&v.v)) prefetch_bytes(items->values.data(), std::min<std::size_t>(items->values.size(), 8) * sizeof(Value));
}

// A record and its handle. Left unset when made, as its lists are: they are filled whole side by
// side, and clearing them first would be a pass of its own on one thread.
using Keyed = HandleKey;
using KeyedList = std::vector<Keyed, UnsetAllocator<Keyed>>;
// The records to write, in order; unset when made, for the same reason.
using RecordOrder = std::vector<const Record*, UnsetAllocator<const Record*>>;

constexpr auto by_handle = [](const Keyed& a, const Keyed& b) { return a.first < b.first; };

// The record that writes in place of `r`: its swap if it has one (`swaps` sorted by the first).
const Record* swapped(const Swaps& swaps, const Record* r) {
    auto it = std::lower_bound(swaps.begin(), swaps.end(), r, [](const std::pair<const Record*, const Record*>& s, const Record* x) {
        return std::less<const Record*>()(s.first, x);
    });
    return it != swaps.end() && it->first == r ? it->second : r;
}

// The parts a list of `n` keys is sorted in side by side.
std::size_t sort_parts(std::size_t n) {
    return n == 0 ? 0 : std::max<std::size_t>(1, std::min(brivok_base::hardware_threads(), n / 65536));
}

// The stable sort of keys that are a few rising runs laid into one another, as a completion
// leaves its entities (those read, in the order of the file, among those it made, in theirs), in
// three passes where a merge sort takes many: each key goes to the first of a few piles whose
// last key is not above it, and the piles are merged. A key equal to one before it never goes
// to an earlier pile than that one's (the last keys of those were above it, and only grow), and
// the merge takes the earliest pile of equal keys: equal handles keep their order. False, and
// the keys as they were, where more piles would be needed.
bool sort_in_piles(std::span<Keyed> keys) {
    constexpr std::size_t most = 8;
    const std::size_t n = keys.size();
    std::array<std::uint64_t, most> last{};
    std::size_t piles = 0;
    auto pile_of = [&](std::uint64_t h) {
        std::size_t p = 0;
        while (p < piles && last[p] > h) ++p;
        if (p == piles) {
            if (piles == most) return most;
            ++piles;
        }
        last[p] = h;
        return p;
    };
    std::array<std::size_t, most> count{};
    for (const Keyed& key : keys) {
        const std::size_t p = pile_of(key.first);
        if (p == most) return false;
        ++count[p];
    }
    if (piles < 2) return true;
    // The largest pile stays among the keys: moved up to the front in place (no key is written
    // over before it is read), then to the back. The others go to room of their own, one after
    // another: less than the room a merge sort takes.
    const auto big = static_cast<std::size_t>(std::max_element(count.begin(), count.begin() + piles) - count.begin());
    std::array<std::size_t, most> put{};
    for (std::size_t p = 0, at = 0; p < piles; ++p) {
        put[p] = at;
        if (p != big) at += count[p];
    }
    std::vector<Keyed, UnsetAllocator<Keyed>> laid(n - count[big]);
    Keyed* const out = keys.data();
    std::array<const Keyed*, most> at{}, end{};
    for (std::size_t p = 0; p < piles; ++p) {
        at[p] = p == big ? out + n - count[p] : laid.data() + put[p];
        end[p] = at[p] + count[p];
    }
    piles = 0;
    std::size_t front = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const Keyed key = keys[i];
        const std::size_t p = pile_of(key.first);
        if (p == big) out[front++] = key;
        else laid[put[p]++] = key;
    }
    std::move_backward(out, out + front, out + n);
    // Merged from the front: the next key of the pile among the keys is never behind the place
    // written next, so it is never written over before it is read.
    Keyed* to = out;
    if (piles == 2) {
        const Keyed *a = at[0], *b = at[1];
        while (a != end[0] && b != end[1]) *to++ = b->first < a->first ? *b++ : *a++;
        while (a != end[0]) *to++ = *a++;
        while (b != end[1]) *to++ = *b++;
        return true;
    }
    for (; to != out + n; ++to) {
        std::size_t best = most;
        for (std::size_t p = 0; p < piles; ++p)
            if (at[p] != end[p] && (best == most || at[p]->first < at[best]->first)) best = p;
        *to = *at[best]++;
    }
    return true;
}

// Sorts part `k` of `parts` of `keyed` by handle, stably.
void sort_part(KeyedList& keyed, std::size_t parts, std::size_t k) {
    const std::size_t n = keyed.size(), from = n * k / parts, to = n * (k + 1) / parts;
    sort_by_handle_stably(std::span<Keyed>(keyed.data() + from, to - from));
}

// The runs of `keyed`, its `parts` each in order of handle: neighbours already in order taken
// as one.
void join_runs(const KeyedList& keyed, std::size_t parts, std::vector<std::span<const Keyed>>& runs) {
    const std::size_t n = keyed.size();
    std::size_t begin = 0;
    for (std::size_t k = 1; k <= parts; ++k) {
        const std::size_t cut = n * k / parts;
        if (k < parts && !by_handle(keyed[cut], keyed[cut - 1])) continue;
        runs.emplace_back(keyed.data() + begin, cut - begin);
        begin = cut;
    }
}

// The runs of `keyed` in order of handle: its parts sorted side by side (stably), neighbours
// already in order taken as one.
void sorted_runs(KeyedList& keyed, std::vector<std::span<const Keyed>>& runs) {
    const std::size_t parts = sort_parts(keyed.size());
    brivok_base::parallel_tasks(parts, [&](std::size_t k) { sort_part(keyed, parts, k); });
    join_runs(keyed, parts, runs);
}

// A stable sort by handle: sorted in runs side by side, then merged.
void sort_by_handle(KeyedList& keyed) {
    std::vector<std::span<const Keyed>> runs;
    sorted_runs(keyed, runs);
    // A list in order, as completion leaves most, is spared the merging.
    if (runs.size() < 2) return;
    std::vector<std::size_t> cut(1, 0);
    for (const auto& run : runs) cut.push_back(cut.back() + run.size());
    brivok_base::merge_sorted_parts(keyed.begin(), cut, by_handle);
}

// The records to write, ordered by handle (the first of equal handles kept, objects before
// entities). The keys are read, sorted in runs and merged side by side: a stable sort of the
// lists one after the other, as completion leaves them nearly in order.
RecordOrder records_by_handle(const Document& doc) {
    const std::size_t objects = doc.objects.size(), n = objects + doc.entities.size();
    KeyedList keyed(n);
    brivok_base::parallel_runs(n, 65536, [&](std::size_t from, std::size_t to) {
        for (std::size_t i = from; i < to; ++i) {
            const auto& r = i < objects ? doc.objects[i] : doc.entities[i - objects];
            keyed[i] = r ? Keyed{r->common.handle, r.get()} : Keyed{0, nullptr};
        }
    });
    std::erase_if(keyed, [](const Keyed& k) { return k.second == nullptr; });
    sort_by_handle(keyed);
    RecordOrder all;
    all.reserve(keyed.size());
    for (std::size_t i = 0; i < keyed.size(); ++i)
        if (i == 0 || keyed[i].first != keyed[i - 1].first) all.push_back(keyed[i].second);
    return all;
}

// Calls `visit` with each record to write in handle order (the first of equal handles), taking
// the lists as they stand when each is in handle order already, as completion leaves them: the
// records are then read once, as they are written. Returns false, having visited some, when a
// list is out of order.
template <class Visit>
bool visit_in_order(const Document& doc, Visit&& visit) {
    struct Cursor {
        const std::vector<std::shared_ptr<Record>>* list;
        std::size_t at = 0;
        std::uint64_t last = 0;
    };
    Cursor cursors[2] = {{&doc.objects}, {&doc.entities}};
    const std::size_t lists = 2;
    bool any = false;
    std::uint64_t written = 0;
    for (;;) {
        Cursor* best = nullptr;
        const Record* next = nullptr;
        for (std::size_t k = 0; k < lists; ++k) {
            Cursor& c = cursors[k];
            const auto& list = *c.list;
            while (c.at < list.size() && !list[c.at]) ++c.at;
            if (c.at == list.size()) continue;
            const Record* r = list[c.at].get();
            if (!next || r->common.handle < next->common.handle) {
                next = r;
                best = &c;
            }
        }
        if (!next) return true;
        std::uint64_t h = next->common.handle;
        if (h < best->last) return false;
        best->last = h;
        ++best->at;
        // Records sit apart in memory: fetching the ones a few places ahead hides the wait.
        const auto& list = *best->list;
        if (best->at + 8 < list.size() && list[best->at + 8]) prefetch_record(list[best->at + 8].get());
        if (best->at + 4 < list.size() && list[best->at + 4]) prefetch_fields(list[best->at + 4].get());
        if (best->at + 2 < list.size() && list[best->at + 2]) prefetch_lists(list[best->at + 2].get());
        if (any && h == written) continue;
        any = true;
        written = h;
        visit(next);
    }
}

// The records of `order` with the swaps made, those without a program left out.
void settle_order(RecordOrder& order, const Swaps& swaps) {
    if (!swaps.empty()) {
        brivok_base::parallel_runs(order.size(), 65536, [&](std::size_t from, std::size_t to) {
            for (std::size_t i = from; i < to; ++i) order[i] = swapped(swaps, order[i]);
        });
    }
    {
        // Records without a program are not written; each is looked at side by side.
        std::vector<unsigned char> keep(order.size());
        brivok_base::parallel_runs(order.size(), 65536, [&](std::size_t from, std::size_t to) {
            for (std::size_t i = from; i < to; ++i) keep[i] = order[i]->schema != nullptr;
        });
        std::size_t kept = 0;
        for (std::size_t i = 0; i < order.size(); ++i)
            if (keep[i]) order[kept++] = order[i];
        order.resize(kept);
    }
}

// The records to write in handle order, the first of equal handles, objects before entities,
// with the swaps made, the records without a program still in: what `visit_in_order` gives
// when both lists are in order, else `records_by_handle`, the stable sort of the two lists
// joined. None when a list holds an empty place. The lists' handles are read side by side, cut
// into runs sorted side by side, and the runs merged in parts of handles side by side, a record
// of an earlier run first of equal handles.
std::optional<RecordOrder> in_order_side_by_side(const Document& doc, const Swaps& swaps) {
    const std::size_t threads = brivok_base::hardware_threads();
    if (threads < 2 || doc.objects.size() + doc.entities.size() < 2 * 65536) return std::nullopt;
    // Filled side by side: their fresh pages are made present on every core first.
    KeyedList ko, ke;
    brivok_base::resize_populated(ko, doc.objects.size());
    brivok_base::resize_populated(ke, doc.entities.size());
    // Each part of both lists read and sorted on one thread, all side by side: the part's keys
    // are sorted while they are at hand, and the records' handles, which lie apart in memory,
    // are fetched some records ahead.
    std::atomic<bool> whole{true};
    const std::size_t po = sort_parts(ko.size()), pe = sort_parts(ke.size());
    brivok_base::parallel_tasks(po + pe, [&](std::size_t t) {
        const bool objects = t < po;
        const std::vector<std::shared_ptr<Record>>& list = objects ? doc.objects : doc.entities;
        KeyedList& keyed = objects ? ko : ke;
        const std::size_t parts = objects ? po : pe, k = objects ? t : t - po, n = list.size();
        const std::size_t from = n * k / parts, to = n * (k + 1) / parts;
        for (std::size_t i = from; i < to; ++i) {
            if (i + 16 < to)
                if (const Record* r = list[i + 16].get()) __builtin_prefetch(&r->common.handle);
            if (!list[i]) {
                whole.store(false, std::memory_order_relaxed);
                return;
            }
            keyed[i] = {list[i]->common.handle, list[i].get()};
        }
        if (whole.load(std::memory_order_relaxed)) sort_part(keyed, parts, k);
    });
    if (!whole.load()) return std::nullopt;
    std::vector<std::span<const Keyed>> runs;
    join_runs(ko, po, runs);
    join_runs(ke, pe, runs);
    // The parts' first handles, from a sample of every run as long as it is.
    std::vector<std::uint64_t> sample;
    const std::size_t total = ko.size() + ke.size(), step = std::max<std::size_t>(1, total / 4096);
    for (const auto& run : runs)
        for (std::size_t i = step / 2; i < run.size(); i += step) sample.push_back(run[i].first);
    std::sort(sample.begin(), sample.end());
    // Parts of handles merge at different speeds: many per thread, each taken by the next free
    // one, so that the others wait little for the last.
    const std::size_t parts = std::max<std::size_t>(1, std::min(8 * threads, sample.size()));
    auto below = [](const Keyed& a, std::uint64_t h) { return a.first < h; };
    // cut[k][r]: where part k begins in run r.
    std::vector<std::vector<std::size_t>> cut(parts + 1, std::vector<std::size_t>(runs.size()));
    for (std::size_t r = 0; r < runs.size(); ++r) {
        cut[parts][r] = runs[r].size();
        for (std::size_t k = 1; k < parts; ++k) {
            const std::uint64_t h = sample[sample.size() * k / parts];
            cut[k][r] = static_cast<std::size_t>(std::lower_bound(runs[r].begin(), runs[r].end(), h, below) - runs[r].begin());
        }
    }
    // Each part merged straight into its place in the order, as long as its runs' parts: only
    // equal handles, of which the first is kept, leave room behind, closed up after.
    std::vector<std::size_t> at(parts + 1, 0), made(parts, 0);
    for (std::size_t k = 0; k < parts; ++k) {
        at[k + 1] = at[k];
        for (std::size_t r = 0; r < runs.size(); ++r) at[k + 1] += cut[k + 1][r] - cut[k][r];
    }
    RecordOrder order;
    brivok_base::resize_populated(order, at[parts]);
    brivok_base::parallel_each(parts, [&](std::size_t k) {
        std::vector<std::size_t> pos = cut[k];
        const std::vector<std::size_t>& end = cut[k + 1];
        const Record** out = order.data() + at[k];
        std::size_t m = 0;
        bool any = false;
        std::uint64_t written = 0;
        // The runs with records left, in order, and the handle each is at: the smallest found
        // in one short array, the earliest run of equal handles first.
        std::vector<std::size_t> live;
        std::vector<std::uint64_t> head;
        for (std::size_t r = 0; r < runs.size(); ++r)
            if (pos[r] < end[r]) {
                live.push_back(r);
                head.push_back(runs[r][pos[r]].first);
            }
        while (!live.empty()) {
            std::size_t j = 0;
            for (std::size_t q = 1; q < live.size(); ++q)
                if (head[q] < head[j]) j = q;
            const std::size_t best = live[j];
            const auto [h, found] = runs[best][pos[best]++];
            if (pos[best] < end[best]) {
                head[j] = runs[best][pos[best]].first;
            } else {
                live.erase(live.begin() + static_cast<std::ptrdiff_t>(j));
                head.erase(head.begin() + static_cast<std::ptrdiff_t>(j));
            }
            if (any && h == written) continue;
            any = true;
            written = h;
            // Records without a program are left out by the encoding, which reads each record
            // anyway: the merge reads only the keys.
            out[m++] = swapped(swaps, found);
        }
        made[k] = m;
    });
    std::size_t kept = made[0];
    for (std::size_t k = 1; k < parts; ++k) {
        if (kept != at[k]) std::copy(order.begin() + static_cast<std::ptrdiff_t>(at[k]),
                                     order.begin() + static_cast<std::ptrdiff_t>(at[k] + made[k]),
                                     order.begin() + static_cast<std::ptrdiff_t>(kept));
        kept += made[k];
    }
    order.resize(kept);
    return order;
}

// Encodes every record. Records are encoded in runs side by side, each into a buffer of its
// own, and joined in handle order. With a sink, each whole page of `page` bytes then goes to the
// sink and only the last part is left in `objects`. Not `joined`, the runs are left as the
// pieces of the object data, the marker its first.
// With `ahead` (and `joined` false), each whole page of `page` bytes goes there as soon as the
// runs that hold it and all before them are encoded, on the thread that finished the last of
// them: the pages are compressed beside the encoding of the runs after.
Encoded encode_objects(const Document& doc, const TextOut& text, const Swaps& swaps, const PageSink* sink = nullptr,
                       std::size_t page = 0, bool joined = true, const PageReady* ahead = nullptr) {
    RecordOrder order;
    if (auto ready = in_order_side_by_side(doc, swaps)) {
        order = std::move(*ready);
    } else {
        order.reserve(doc.objects.size() + doc.entities.size());
        if (!visit_in_order(doc, [&order](const Record* r) { order.push_back(r); })) order = records_by_handle(doc);
        settle_order(order, swaps);
    }
    Encoded e;
    brivok_base::resize_populated(e.map, order.size());
    // The place of a record without a program, which is not written.
    constexpr std::uint64_t unwritten = ~std::uint64_t{0};
    std::atomic<bool> left_out{false};
    // Records differ much in their cost: many runs per thread, each taken by the next free one,
    // so that the others wait little for the last.
    const std::size_t parts = std::max<std::size_t>(1, std::min(16 * brivok_base::hardware_threads(), order.size() / 2048));
    std::vector<Bytes> runs(parts);
    std::vector<std::uint64_t> max_handle(parts, 0);
    // The first run is short: every page waits for all the runs before it, and the first records
    // hold the longest one a large drawing has, its model space's block record that lists every
    // entity. The others share the rest evenly.
    const std::size_t first_run = parts < 2 ? order.size() : order.size() / parts / 16;
    auto from_of = [&](std::size_t k) {
        return k == 0 ? 0 : first_run + (order.size() - first_run) * (k - 1) / std::max<std::size_t>(1, parts - 1);
    };
    // The object data as pieces: its RL marker, then the runs. `starts[p]` is where piece p
    // begins, set (under `guard`) once every run up to it is encoded.
    if (joined || page == 0 || parts < 2) ahead = nullptr;
    Bytes marker(4, 0);
    set32(marker, 0, 0x0DCA);
    std::mutex guard;
    std::vector<char> encoded(ahead ? parts : 0, 0);
    std::vector<std::size_t> starts(parts + 2, 0);
    starts[1] = marker.size();
    std::size_t settled = 0, handed = 0;  // runs whose place is known; pages handed to `ahead`
    // Pages `ahead` has taken, and the leading pieces let go once every page over them is taken:
    // the last run is kept (what follows the pages is taken from it), and none goes before four
    // pages are taken (a section of fewer is written a page at a time, from its data).
    std::vector<char> taken;
    std::size_t taken_all = 0, let_go = 0;
    auto piece_of = [&](std::size_t p) -> std::span<const std::uint8_t> { return p == 0 ? marker : runs[p - 1]; };
    // Page `i` of the data, where its bytes are known (`starts` up to `known`).
    auto page_at = [&](std::size_t i, std::size_t known, Bytes& scratch) -> std::span<const std::uint8_t> {
        const std::size_t at = i * page, end = at + page;
        auto p = static_cast<std::size_t>(std::upper_bound(starts.begin(), starts.begin() + static_cast<std::ptrdiff_t>(known), at) -
                                          starts.begin()) - 1;
        if (end <= starts[p + 1]) return piece_of(p).subspan(at - starts[p], page);
        scratch.clear();
        for (std::size_t from = at; from < end; from = starts[++p]) {
            const std::size_t take = std::min(end, starts[p + 1]) - from;
            const auto bytes = piece_of(p).subspan(from - starts[p], take);
            scratch.insert(scratch.end(), bytes.begin(), bytes.end());
        }
        return scratch;
    };
    auto hand_ahead = [&](std::size_t k) {
        std::unique_lock lock(guard);
        encoded[k] = 1;
        for (; settled < parts && encoded[settled]; ++settled) starts[settled + 2] = starts[settled + 1] + runs[settled].size();
        Bytes scratch;
        while ((handed + 1) * page <= starts[settled + 1]) {
            const std::size_t i = handed++, known = settled + 2;
            taken.push_back(0);
            lock.unlock();
            (*ahead)(i, page_at(i, known, scratch));
            lock.lock();
            taken[i] = 1;
            for (; taken_all < handed && taken[taken_all]; ++taken_all) {}
            std::vector<Bytes> going;
            for (; taken_all >= 4 && let_go < parts && let_go <= settled && starts[let_go + 1] <= taken_all * page; ++let_go)
                if (let_go > 0) going.push_back(std::move(runs[let_go - 1]));
            if (going.empty()) continue;
            lock.unlock();
            going.clear();
            lock.lock();
        }
    };
    brivok_base::parallel_each(parts, [&](std::size_t k) {
        EncodeContext ctx{doc.release, &text};
        ctx.classes = &doc.classes;
        ObjectEncoder encoder;
        // Made here and moved to its place once done, as is the largest handle: neighbouring
        // runs' vectors and maxima share cache lines, and a store per record kept moving them
        // between cores.
        Bytes out;
        const std::size_t from = from_of(k), to = from_of(k + 1);
        // Room for what records of a drawing take (a hundred bytes or so each): a run that grows
        // copies all it holds, into pages of its own. Room never written takes no memory.
        out.reserve((to - from) * 160 + 16);
        std::uint64_t most = 0;
        for (std::size_t i = from; i < to; ++i) {
            if (i + 8 < to) prefetch_record(order[i + 8]);
            if (i + 4 < to) prefetch_fields(order[i + 4]);
            if (i + 2 < to) prefetch_lists(order[i + 2]);
            if (!order[i]->schema) {
                e.map[i] = {order[i]->common.handle, unwritten};
                left_out.store(true, std::memory_order_relaxed);
                continue;
            }
            e.map[i] = {order[i]->common.handle, out.size()};
            most = std::max(most, order[i]->common.handle);
            encoder.encode(*order[i], ctx, out);
        }
        max_handle[k] = most;
        runs[k] = std::move(out);
        if (ahead) hand_ahead(k);
    });
    // The runs' places (those handed ahead are known already, and may be gone), then the runs
    // joined in order, each copied to its place on a core of its own.
    for (; settled < parts; ++settled) starts[settled + 2] = starts[settled + 1] + runs[settled].size();
    auto base = [&](std::size_t k) { return starts[k + 1]; };
    for (std::uint64_t h : max_handle) e.max_handle = std::max(e.max_handle, h);
    auto settle_map = [&](std::size_t k) {
        for (std::size_t i = from_of(k); i < from_of(k + 1); ++i)
            if (e.map[i].offset != unwritten) e.map[i].offset += base(k);
    };
    auto drop_unwritten = [&] {
        if (left_out.load()) std::erase_if(e.map, [](const MapEntry& m) { return m.offset == unwritten; });
    };
    if (!joined) {
        brivok_base::parallel_each(parts, settle_map);
        drop_unwritten();
        e.pieces.reserve(parts + 1);
        if (let_go == 0) e.pieces.push_back(std::move(marker));
        for (std::size_t k = let_go == 0 ? 0 : let_go - 1; k < parts; ++k) e.pieces.push_back(std::move(runs[k]));
        e.passed = starts[let_go];
        return e;
    }
    e.objects.resize(base(parts));
    set32(e.objects, 0, 0x0DCA);
    brivok_base::parallel_each(parts, [&](std::size_t k) {
        settle_map(k);
        if (!runs[k].empty()) std::memcpy(e.objects.data() + base(k), runs[k].data(), runs[k].size());
        Bytes().swap(runs[k]);
    });
    drop_unwritten();
    if (sink && page > 0 && e.objects.size() >= page) {
        std::size_t whole = e.objects.size() / page * page;
        for (std::size_t k = 0; k < whole; k += page) (*sink)(std::span(e.objects.data() + k, page));
        e.objects.erase(e.objects.begin(), e.objects.begin() + static_cast<std::ptrdiff_t>(whole));
        e.passed = whole;
    }
    return e;
}

// The auxiliary header: versions, save counts, dates and the handle seed.
Bytes aux_header(const Document& doc, std::uint64_t handseed) {
    Bytes b = {0xFF, 0x77, 0x01};
    std::uint16_t ver = version_number(doc.release), maint = app_maintenance(doc.release);
    put16(b, ver);
    put16(b, maint);
    put32(b, 1);           // saves
    put32(b, 0xFFFFFFFF);
    put16(b, 1);           // saves, first part
    put16(b, 0);           // saves, second part
    put32(b, 0);
    for (int i = 0; i < 2; ++i) {
        put16(b, ver);
        put16(b, maint);
    }
    for (std::uint16_t v : {0x0005, 0x0893, 0x0005, 0x0893, 0x0000, 0x0001}) put16(b, v);
    for (int i = 0; i < 5; ++i) put32(b, 0);
    for (std::string_view date : {"TDCREATE", "TDUPDATE"}) {
        auto [day, ms] = julian_parts(doc, date);
        put32(b, day);
        put32(b, ms);
    }
    put32(b, handseed < 0x7FFFFFFF ? static_cast<std::uint32_t>(handseed) : 0xFFFFFFFF);
    put32(b, 0);  // educational plot stamp
    put16(b, 0);
    put16(b, 1);  // saves, first part less the second
    for (int i = 0; i < 4; ++i) put32(b, 0);
    put32(b, 1);  // saves
    for (int i = 0; i < 3; ++i) put32(b, 0);
    if (doc.release >= Release::AC1032)
        for (int i = 0; i < 3; ++i) put16(b, 0);
    return b;
}

// The template section: an empty description, then MEASUREMENT.
Bytes template_section(const Document& doc) {
    Bytes b;
    put16(b, 0);
    const Value* m = doc.header.find("MEASUREMENT");
    put16(b, static_cast<std::uint16_t>(m ? m->integer() : 0));
    return b;
}

// A preview without images.
Bytes empty_preview() {
    Bytes b(preview_sentinel, preview_sentinel + 16);
    put32(b, 1);
    b.push_back(0);
    b.insert(b.end(), preview_end_sentinel, preview_end_sentinel + 16);
    return b;
}

std::uint64_t handseed_of(const Document& doc, std::uint64_t max_handle) {
    std::uint64_t seed = header_handle(doc, "HANDSEED");
    return std::max(seed, max_handle + 1);
}

// The header with HANDSEED set to `seed`.
Header with_handseed(const Header& h, std::uint64_t seed) {
    Header out = h;
    bool found = false;
    for (HeaderVar& v : out.vars)
        if (v.name == "HANDSEED") {
            v.value.v = HandleRef{0, seed};
            found = true;
        }
    if (!found) {
        HeaderVar v{"HANDSEED", {}};
        v.value.v = HandleRef{0, seed};
        out.vars.push_back(std::move(v));
    }
    return out;
}

// ---- R2000 ----------------------------------------------------------------------------------

// The copy of the file header's locators and the main handles that R2000 files keep after the
// object map.
Bytes second_header(const Document& doc, std::uint64_t at, const std::array<std::pair<std::uint32_t, std::uint32_t>, 6>& loc,
                    std::uint64_t handseed) {
    BitWriter w;
    w.BL(static_cast<std::uint32_t>(at));
    for (char c : std::string_view("AC1015")) w.RC(static_cast<std::uint8_t>(c));
    for (int i = 0; i < 5; ++i) w.RC(0);
    w.RC(default_maintenance(doc.release));
    w.RC(1);
    w.BL(static_cast<std::uint32_t>(version_number(doc.release)) | static_cast<std::uint32_t>(doc.codepage) << 16);
    w.BS(6);
    for (std::uint8_t i = 0; i < 6; ++i) {
        w.RC(i);
        bool kept = i != 3 && i != 4;
        w.BL(kept ? loc[i].first : 0);
        w.BL(kept ? loc[i].second : 0);
    }
    static constexpr std::string_view names[14] = {
        "HANDSEED", "@BLOCK_CONTROL", "@LAYER_CONTROL", "@STYLE_CONTROL", "@LTYPE_CONTROL",
        "@VIEW_CONTROL", "@UCS_CONTROL", "@VPORT_CONTROL", "@APPID_CONTROL", "@DIMSTYLE_CONTROL",
        "@VP_ENT_HDR_CONTROL", "@DICTIONARY_NAMED_OBJECTS", "@DICTIONARY_ACAD_MLINESTYLE",
        "@DICTIONARY_ACAD_GROUP"};
    w.BS(14);
    for (std::uint8_t i = 0; i < 14; ++i) {
        std::uint64_t h = i == 0 ? handseed : header_handle(doc, names[i]);
        std::uint8_t n = 0;
        for (std::uint64_t v = h; v; v >>= 8) ++n;
        w.RC(n);
        w.RC(i);
        for (int k = n - 1; k >= 0; --k) w.RC(static_cast<std::uint8_t>(h >> (8 * k)));
    }
    Bytes data = w.take();
    Bytes out(second_header_sentinel, second_header_sentinel + 16);
    put32(out, static_cast<std::uint32_t>(4 + data.size() + 2 + 8));
    out.insert(out.end(), data.begin(), data.end());
    std::uint16_t crc = crc16(crc16_seed, out.data() + 16, out.size() - 16);
    put16(out, crc);
    out.insert(out.end(), 8, 0);
    for (std::uint8_t s : second_header_sentinel) out.push_back(static_cast<std::uint8_t>(~s));
    return out;
}

Bytes write_r2000(const Document& doc, const TextOut& text, const Swaps& swaps) {
    Encoded enc = encode_objects(doc, text, swaps);
    std::uint64_t handseed = handseed_of(doc, enc.max_handle);
    Header header = with_handseed(doc.header, handseed);

    std::uint8_t maint = default_maintenance(doc.release);
    Bytes aux = aux_header(doc, handseed);
    Bytes preview = empty_preview();
    Bytes head = encode_header(header, doc.release, maint, text);
    Bytes classes = encode_classes(doc.classes, doc.release, maint, text);
    Bytes templ = template_section(doc);

    constexpr std::size_t file_header = 0x19 + 6 * 9 + 2 + 16;
    std::size_t aux_at = file_header;
    std::size_t preview_at = aux_at + aux.size();
    std::size_t head_at = preview_at + preview.size();
    std::size_t classes_at = head_at + head.size();
    std::size_t objects_at = classes_at + classes.size();
    std::size_t map_at = objects_at + enc.objects.size();
    std::vector<MapEntry> map(enc.map.begin(), enc.map.end());
    for (MapEntry& e : map) e.offset += objects_at;
    Bytes handles = encode_map(map);
    std::size_t second_at = map_at + handles.size();
    std::array<std::pair<std::uint32_t, std::uint32_t>, 6> loc = {{
        {static_cast<std::uint32_t>(head_at), static_cast<std::uint32_t>(head.size())},
        {static_cast<std::uint32_t>(classes_at), static_cast<std::uint32_t>(classes.size())},
        {static_cast<std::uint32_t>(map_at), static_cast<std::uint32_t>(handles.size())},
        {0, 0},
        {0, 0},
        {static_cast<std::uint32_t>(aux_at), static_cast<std::uint32_t>(aux.size())},
    }};
    Bytes second = second_header(doc, second_at, loc, handseed);
    std::size_t template_at = second_at + second.size();
    loc[4] = {static_cast<std::uint32_t>(template_at), static_cast<std::uint32_t>(templ.size())};

    Bytes out;
    out.reserve(template_at + templ.size());
    for (char c : release_code(doc.release)) out.push_back(static_cast<std::uint8_t>(c));
    out.insert(out.end(), 5, 0);
    out.push_back(maint);
    out.push_back(1);
    put32(out, static_cast<std::uint32_t>(preview_at));
    out.push_back(version_number(doc.release));
    out.push_back(0);
    put16(out, doc.codepage);
    put32(out, 6);
    for (std::uint8_t i = 0; i < 6; ++i) {
        out.push_back(i);
        put32(out, loc[i].first);
        put32(out, loc[i].second);
    }
    put16(out, crc16(crc16_seed, out.data(), out.size()));
    out.insert(out.end(), locator_end_sentinel, locator_end_sentinel + 16);
    for (const Bytes* part : {&aux, &preview, &head, &classes, &enc.objects, &handles, &second, &templ})
        out.insert(out.end(), part->begin(), part->end());
    return out;
}

// ---- R2004 family ---------------------------------------------------------------------------

// The bytes of the sequence that fills gaps: the same generator that encrypts the file header.
const std::array<std::uint8_t, 0x100>& magic() {
    static const auto table = [] {
        std::array<std::uint8_t, 0x100> t{};
        std::uint32_t seed = 1;
        for (auto& b : t) {
            seed = seed * 0x343FD + 0x269EC3;
            b = static_cast<std::uint8_t>(seed >> 16);
        }
        return t;
    }();
    return table;
}

void pad_to_32(Bytes& out, std::size_t page_start) {
    std::size_t n = (0x20 - (out.size() - page_start) % 0x20) % 0x20;
    const auto& m = magic();
    for (std::size_t i = 0; i < n; ++i) out.push_back(m[i]);
}

// A page compressed ahead of its place: room for its header, its bytes and their padding, as
// `write_page` writes them, with the checksum of its compressed bytes.
struct Packed {
    std::string page;
    std::uint32_t csize = 0;
    std::uint32_t sum = 0;
};

struct Section {
    std::string_view name;
    std::uint32_t id = 0;
    bool compressed = true;
    std::uint32_t encrypted = 0;
    std::uint32_t max_size = page_size;
    Bytes data;
    std::vector<Bytes> pieces;  // or the data as these one after the other
    std::vector<Packed> ahead;  // its first pages, compressed as it was made (the rest follow)
    std::vector<std::uint32_t> fed;  // sizes of the first of those, handed to the feed already
    std::uint64_t dropped = 0;  // bytes of its data before `pieces`, all of them in `ahead`
    std::uint64_t size = 0;  // of all its data, set as its pages are written
    struct Page {
        std::uint32_t number;
        std::uint32_t data_size;
        std::uint64_t start;
    };
    std::vector<Page> pages;
};

struct PageEntry {
    std::uint32_t number;
    std::uint32_t size;
};

// Writes one page of a section at the end of `out`: `data`, a whole page, from byte `start` of
// the section's data. `out` begins at byte `origin` of the file.
void write_page(Bytes& out, Section& s, std::span<const std::uint8_t> data, std::uint64_t start,
                std::uint32_t& next_page, std::vector<PageEntry>& page_map, std::size_t origin) {
    // The data goes straight after room for the page's header.
    std::size_t page_at = out.size();
    out.resize(page_at + 32);
    if (s.compressed) compress_r18(data, out);
    else out.insert(out.end(), data.begin(), data.end());
    const std::uint8_t* packed = out.data() + page_at + 32;
    std::uint32_t csize = static_cast<std::uint32_t>(out.size() - page_at - 32);
    std::uint32_t on_disk = static_cast<std::uint32_t>((32 + csize + 0x1F) & ~std::size_t{0x1F});
    std::uint32_t hdr[8] = {data_page_type, s.id, csize, on_disk, static_cast<std::uint32_t>(start), 0, 0, 0};
    hdr[7] = page_checksum(0, packed, csize);
    std::uint8_t raw[32];
    for (int i = 0; i < 8; ++i) std::memcpy(raw + 4 * i, &hdr[i], 4);  // little-endian host
    hdr[6] = page_checksum(hdr[7], raw, 32);
    auto key = static_cast<std::uint32_t>(0x4164536B ^ (origin + page_at));
    for (int i = 0; i < 8; ++i) set32(out, page_at + 4 * static_cast<std::size_t>(i), hdr[i] ^ key);
    pad_to_32(out, page_at);
    s.pages.push_back({next_page, csize, start});
    page_map.push_back({next_page, on_disk});
    ++next_page;
}

// Compresses one page of data into its own laid-out page, the header left to `head_page`.
Packed pack_page(std::span<const std::uint8_t> data) {
    Packed p;
    const auto made = compress_r18_view(data);
    p.csize = static_cast<std::uint32_t>(made.size());
    p.sum = page_checksum(0, made.data(), made.size());
    const std::size_t on_disk = (32 + made.size() + 0x1F) & ~std::size_t{0x1F};
    p.page.resize_and_overwrite(on_disk, [&](char* to, std::size_t n) {
        if (!made.empty()) std::memcpy(to + 32, made.data(), made.size());
        std::memcpy(to + 32 + made.size(), magic().data(), n - 32 - made.size());
        return n;
    });
    return p;
}

// The header of a page packed ahead, once its place `page_at` in the file is known.
void head_page(Packed& p, std::size_t page_at, std::uint32_t id, std::uint64_t start) {
    const auto on_disk = static_cast<std::uint32_t>(p.page.size());
    std::uint32_t hdr[8] = {data_page_type, id, p.csize, on_disk, static_cast<std::uint32_t>(start), 0, 0, p.sum};
    std::uint8_t raw[32];
    for (int i = 0; i < 8; ++i) std::memcpy(raw + 4 * i, &hdr[i], 4);  // little-endian host
    hdr[6] = page_checksum(hdr[7], raw, 32);
    auto key = static_cast<std::uint32_t>(0x4164536B ^ page_at);
    for (int i = 0; i < 8; ++i) {
        const std::uint32_t v = hdr[i] ^ key;
        std::memcpy(p.page.data() + 4 * i, &v, 4);
    }
}

// Writes the pages of `s.data`, which begins at byte `first` of the section's data (the pages
// before it are written already); a section without data gets one page of zeros. `out` begins
// at byte `origin` of the file. With `apart`, pages compressed side by side are not copied into
// `out` but handed over there, one piece each, to follow it in the file; `out` is then done.
void write_section(Bytes& out, Section& s, std::uint32_t& next_page, std::vector<PageEntry>& page_map,
                   std::uint64_t first = 0, std::size_t origin = 0, std::vector<std::string>* apart = nullptr,
                   PieceSink* feed = nullptr) {
    std::size_t chunk = s.compressed ? page_size : s.max_size;
    // The data in pieces: where each begins.
    std::vector<std::size_t> starts(1, s.pieces.empty() ? 0 : s.dropped);
    if (s.pieces.empty()) starts.push_back(s.data.size());
    for (const Bytes& piece : s.pieces) starts.push_back(starts.back() + piece.size());
    const std::size_t total = starts.back();
    auto piece = [&](std::size_t k) -> std::span<const std::uint8_t> {
        return s.pieces.empty() ? std::span<const std::uint8_t>(s.data) : std::span<const std::uint8_t>(s.pieces[k]);
    };
    s.size = first + total;
    // Every page holds a whole page of data; the last one is padded with zeros.
    const std::size_t count = total == 0 ? (s.pages.empty() ? 1 : 0) : (total + chunk - 1) / chunk;
    Bytes block;
    auto page = [&](std::size_t i, Bytes& padded) {
        const std::size_t at = i * chunk, n = std::min(chunk, total - at);
        std::size_t k = static_cast<std::size_t>(std::upper_bound(starts.begin(), starts.end(), at) - starts.begin()) - 1;
        if (n == chunk && at + n <= starts[k + 1]) return piece(k).subspan(at - starts[k], n);
        // A short last page, or one that runs on into the next pieces.
        padded.clear();
        for (std::size_t from = at; from < at + n; from = starts[++k]) {
            const std::size_t take = std::min(at + n, starts[k + 1]) - from;
            const auto p = piece(k).subspan(from - starts[k], take);
            padded.insert(padded.end(), p.begin(), p.end());
        }
        padded.resize(chunk, 0);
        return std::span<const std::uint8_t>(padded);
    };
    // Pages compress independently: many are compressed side by side, then laid out in order.
    if (s.compressed && count >= 4 && feed) {
        // Each page goes to `feed` as soon as it and all before it are compressed, so the file's
        // write runs beside the compression of the pages after it.
        std::vector<std::uint32_t> on_disk(count), csize(count);
        std::vector<Packed> packed(count);
        std::vector<char> made(count, 0);
        std::mutex order;
        // The first pages may be in the file's feed already.
        std::size_t fed = s.fed.size();
        std::size_t at = origin + out.size();
        for (std::size_t i = 0; i < fed; ++i) {
            on_disk[i] = s.fed[i];
            csize[i] = s.ahead[i].csize;
            made[i] = 1;
            at += s.fed[i];
        }
        auto hand_over = [&] {
            for (; fed < count && made[fed]; ++fed) {
                Packed& q = packed[fed];
                head_page(q, at, s.id, first + fed * chunk);
                on_disk[fed] = static_cast<std::uint32_t>(q.page.size());
                csize[fed] = q.csize;
                at += q.page.size();
                feed->put(std::move(q.page));
                q = Packed{};
            }
        };
        const std::size_t ready = std::min(s.ahead.size(), count);
        for (std::size_t i = fed; i < ready; ++i) {
            packed[i] = std::move(s.ahead[i]);
            made[i] = 1;
        }
        std::vector<Packed>().swap(s.ahead);
        hand_over();
        brivok_base::parallel_each(count - ready, [&](std::size_t j) {
            const std::size_t i = ready + j;
            Bytes padded;
            Packed p = pack_page(page(i, padded));
            const std::scoped_lock lock(order);
            packed[i] = std::move(p);
            made[i] = 1;
            hand_over();
        });
        for (std::size_t i = 0; i < count; ++i) {
            s.pages.push_back({next_page, csize[i], first + i * chunk});
            page_map.push_back({next_page, on_disk[i]});
            ++next_page;
        }
        return;
    }
    if (s.compressed && count >= 4) {
        std::vector<Packed> packed(count);
        const std::size_t ready = std::min(s.ahead.size(), count);
        std::move(s.ahead.begin(), s.ahead.begin() + static_cast<std::ptrdiff_t>(ready), packed.begin());
        std::vector<Packed>().swap(s.ahead);
        // Pages are taken one at a time as each core gets free: some compress slower than others.
        brivok_base::parallel_each(count - ready, [&](std::size_t j) {
            Bytes padded;  // filled for a short last page only
            packed[ready + j] = pack_page(page(ready + j, padded));
        });
        // Their places in the file are known now.
        std::vector<std::size_t> at(count + 1, out.size());
        for (std::size_t i = 0; i < count; ++i) at[i + 1] = at[i] + packed[i].page.size();
        brivok_base::parallel_runs(count, 64, [&](std::size_t from, std::size_t to) {
            for (std::size_t i = from; i < to; ++i) head_page(packed[i], origin + at[i], s.id, first + i * chunk);
        });
        for (std::size_t i = 0; i < count; ++i) {
            s.pages.push_back({next_page, packed[i].csize, first + i * chunk});
            page_map.push_back({next_page, static_cast<std::uint32_t>(at[i + 1] - at[i])});
            ++next_page;
        }
        if (apart) {
            apart->reserve(apart->size() + count);
            for (Packed& p : packed) apart->push_back(std::move(p.page));
            return;
        }
        // Laid out side by side.
        brivok_base::resize_populated(out, at[count]);
        brivok_base::parallel_runs(count, 16, [&](std::size_t from, std::size_t to) {
            for (std::size_t i = from; i < to; ++i) {
                std::memcpy(out.data() + at[i], packed[i].page.data(), packed[i].page.size());
                std::string().swap(packed[i].page);
            }
        });
        return;
    }
    for (std::size_t i = 0; i < count; ++i)
        write_page(out, s, page(i, block), first + i * chunk, next_page, page_map, origin);
}

// A system page: its 20-byte header and its compressed data, padded to 32 bytes.
std::uint32_t write_system_page(Bytes& out, std::uint32_t type, const Bytes& data) {
    std::size_t at = out.size();
    Bytes packed;
    compress_r18(data, packed);
    Bytes head;
    put32(head, type);
    put32(head, static_cast<std::uint32_t>(data.size()));
    put32(head, static_cast<std::uint32_t>(packed.size()));
    put32(head, 2);
    put32(head, 0);
    std::uint32_t sum = page_checksum(page_checksum(0, head.data(), 20), packed.data(), packed.size());
    set32(head, 16, sum);
    out.insert(out.end(), head.begin(), head.end());
    out.insert(out.end(), packed.begin(), packed.end());
    pad_to_32(out, at);
    return static_cast<std::uint32_t>(out.size() - at);
}

Bytes utf16_string(std::string_view s) {
    std::u16string u;
    utf8_to_utf16(s, u);
    Bytes b;
    put16(b, static_cast<std::uint16_t>(u.size() + 1));
    for (char16_t c : u) put16(b, static_cast<std::uint16_t>(c));
    put16(b, 0);
    return b;
}

Bytes byte_string(std::string_view s) {
    Bytes b;
    put16(b, static_cast<std::uint16_t>(s.size() + 1));
    b.insert(b.end(), s.begin(), s.end());
    b.push_back(0);
    return b;
}

Bytes summary_info(const Document& doc) {
    Bytes b;
    bool unicode = doc.release >= Release::AC1021;
    for (int i = 0; i < 8; ++i) {
        Bytes s = unicode ? utf16_string("") : byte_string("");
        b.insert(b.end(), s.begin(), s.end());
    }
    put32(b, 0);  // editing time
    put32(b, 0);
    for (std::string_view date : {"TDCREATE", "TDUPDATE"}) {
        auto [day, ms] = julian_parts(doc, date);
        put32(b, day);
        put32(b, ms);
    }
    put16(b, 0);  // custom properties
    put32(b, 0);
    put32(b, 0);
    return b;
}

// This program's identification: the application that wrote the file. `lead` opens the record
// (3 in the application section, 0 in its history).
Bytes app_info(std::uint32_t lead = 3) {
    Bytes b;
    put32(b, lead);
    Bytes name = utf16_string("AppInfoDataList");
    b.insert(b.end(), name.begin(), name.end());
    put32(b, 3);
    for (std::string_view s : {std::string_view("Brivok"), std::string_view("This file was last saved by Brivok."),
                               std::string_view("<ProductInformation name=\"Brivok\" build_version=\"1\"/>")}) {
        b.insert(b.end(), 16, 0);  // checksum, left zero
        Bytes t = utf16_string(s);
        b.insert(b.end(), t.begin(), t.end());
    }
    return b;
}

// The history of the applications that saved the file: this program alone, after the 32 bytes
// that open the section in every real file.
Bytes app_info_history() {
    Bytes b = hex_to_bytes("53DE381DEC4321CA9619E1E2171A2A673BD97FF73CBBCE08A053D8EDD28DC5C7");
    Bytes record = app_info(0);
    b.insert(b.end(), record.begin(), record.end());
    return b;
}

Bytes obj_free_space(const Document& doc, std::size_t objects) {
    Bytes b;
    put32(b, 0);
    put32(b, static_cast<std::uint32_t>(objects));
    auto [day, ms] = julian_parts(doc, "TDUPDATE");
    put32(b, day);
    put32(b, ms);
    put32(b, 0);
    b.push_back(4);
    for (std::uint32_t v : {0x32u, 0x64u, 0x200u, 0xFFFFFFFFu}) {
        put32(b, v);
        put32(b, 0);
    }
    return b;
}

// The data store (R2013 and later): the layout of an empty store as real files of the release
// have it, that is their schemas with no data records, no search entries and an empty data
// segment. Each segment is a header (signature, name, index, size, revision, alignment) and its
// payload, padded to its size.
void data_store_segment(Bytes& out, std::string_view name, std::uint32_t index, std::uint32_t size, std::uint32_t count,
                        std::uint32_t align, const Bytes& payload, std::uint8_t pad) {
    std::size_t at = out.size();
    put16(out, 0xD5AC);
    out.insert(out.end(), name.begin(), name.end());
    put32(out, index);
    put32(out, 0);
    put64(out, size);
    put32(out, 1);
    put32(out, 0);
    put32(out, count);
    put32(out, align);
    out.insert(out.end(), 8, 0x55);
    out.insert(out.end(), payload.begin(), payload.end());
    out.resize(at + size, pad);
}

Bytes data_store(Release release) {
    // The schema index and schema data segments, as real files of each release hold them.
    static constexpr std::string_view schidx_1027 =
        "050000000000000000000000050000002000000001000000050000006000000002000000050000007200000003000000"
        "05000000840000000400000005000000960000000CF10A00000000000400000000000000050000000000000001000000"
        "050000000800000002000000050000001000000003000000050000001800000004000000737373737373737373737373"
        "05000000416344625F5468756D626E61696C5F536368656D61004163446244733A3A5472656174656441734F626A6563"
        "7444617461536368656D61004163446244733A3A4C6567616379536368656D61004163446244733A3A496E6465786564"
        "50726F7065727479536368656D61004163446244733A3A48616E646C65417474726962757465536368656D6100";
    static constexpr std::string_view schdat_1027 =
        "080000000100000008000000010000000800000001000000080000000000000002000000000000000000010000000000"
        "0000020000000000000000000A00000002000200000000000000030000000000000000000000010000000F0000000000"
        "000001000000000002000000010000000000000001000000000003000000010000000000000001000000000004000000"
        "0100000000000000010008000000050000000700000001000000010000737373060000004163446244733A3A49440054"
        "68756D626E61696C5F44617461004163446244733A3A5472656174656441734F626A6563744461746100416344624473"
        "3A3A4C656761637900416344733A496E64657861626C65004163446244733A3A48616E646C6541747472696275746500";
    static constexpr std::string_view schidx_1032 =
        "06000000000000000000000005000000400000000100000005000000800000000200000005000000C000000003000000"
        "05000000D20000000400000005000000E40000000500000005000000F60000000CF10A00000000000800000000000000"
        "050000000000000002000000050000000800000003000000050000001000000004000000050000001800000005000000"
        "050000002000000002000000050000002800000003000000050000003000000004000000050000003800000005000000"
        "06000000416344625F5468756D626E61696C5F536368656D6100416344623344536F6C69645F41534D5F446174610041"
        "63446244733A3A5472656174656441734F626A65637444617461536368656D61004163446244733A3A4C656761637953"
        "6368656D61004163446244733A3A496E646578656450726F7065727479536368656D61004163446244733A3A48616E64"
        "6C65417474726962757465536368656D6100";
    static constexpr std::string_view schdat_1032 =
        "080000000100000008000000010000000800000001000000080000000000000008000000010000000800000001000000"
        "08000000010000000800000000000000020004000000000000000500000000000000020000000000000000000A000000"
        "02000600000000000000070000000000000000000000010000000F000000000002000000000000000000010000000000"
        "0000020000000000000000000A00000002000200000000000000030000000000000000000000020000000F0000000000"
        "000001000000000003000000010000000000000001000000000004000000010000000000000001000000000005000000"
        "0100000000000000010008000000060000000700000001000000010000737373070000004163446244733A3A49440054"
        "68756D626E61696C5F446174610041534D5F44617461004163446244733A3A5472656174656441734F626A6563744461"
        "7461004163446244733A3A4C656761637900416344733A496E64657861626C65004163446244733A3A48616E646C6541"
        "747472696275746500";
    struct Segment {
        std::string_view name;
        std::uint32_t index, size, count, align;
        Bytes payload;
        std::uint8_t pad;
    };
    const Bytes no_entries(8, 0), no_search(4, 0), none;
    bool r2018 = release >= Release::AC1032;
    // In file order; the segment index comes last from R2018 and first before.
    std::vector<Segment> segments;
    if (r2018) {
        segments = {{"_data_", 2, 0x40, 0, 4, none, 0x62},
                    {"datidx", 4, 0x80, 0, 0, no_entries, 0x70},
                    {"schdat", 5, 0x1C0, 20, 0, hex_to_bytes(schdat_1032), 0x70},
                    {"schidx", 6, 0x1C0, 15, 0, hex_to_bytes(schidx_1032), 0x70},
                    {"search", 7, 0xC0, 0, 0, no_search, 0x70}};
    } else {
        segments = {{"datidx", 2, 0x80, 0, 0, no_entries, 0x70},
                    {"_data_", 3, 0x40, 0, 4, none, 0x62},
                    {"schidx", 4, 0x180, 12, 0, hex_to_bytes(schidx_1027), 0x70},
                    {"schdat", 5, 0x180, 14, 0, hex_to_bytes(schdat_1027), 0x70},
                    {"search", 6, 0x80, 0, 0, no_search, 0x70}};
    }
    const std::uint32_t count = r2018 ? 8 : 7, index_size = r2018 ? 0xC0 : 0x100;
    // Where each segment goes: the file header takes the first 0x80 bytes.
    std::vector<std::pair<std::uint64_t, std::uint32_t>> where(count, {0, 0});
    std::uint64_t at = 0x80;
    if (!r2018) {
        where[1] = {at, index_size};
        at += index_size;
    }
    for (const Segment& s : segments) {
        where[s.index] = {at, s.size};
        at += s.size;
    }
    if (r2018) {
        where[1] = {at, index_size};
        at += index_size;
    }
    Bytes out;
    out.insert(out.end(), {'j', 'a', 'r', 'd'});
    for (std::uint32_t v : {0x80u, 2u, 2u, 0u, 1u, static_cast<std::uint32_t>(where[1].first), 0u, count,
                            r2018 ? 6u : 4u, r2018 ? 4u : 2u, r2018 ? 7u : 6u, 0u, static_cast<std::uint32_t>(at)})
        put32(out, v);
    out.resize(0x80, 0);
    Bytes index;
    for (auto [offset, size] : where) {
        put64(index, offset);
        put32(index, size);
    }
    if (!r2018) data_store_segment(out, "segidx", 1, index_size, 0, 0, index, 0x70);
    for (const Segment& s : segments) data_store_segment(out, s.name, s.index, s.size, s.count, s.align, s.payload, s.pad);
    if (r2018) data_store_segment(out, "segidx", 1, index_size, 0, 0, index, 0x70);
    return out;
}

// What the end of a file of the R2004 family is made from once its object data is encoded: with
// a feed, the pages and the end are made on a thread of their own, when the document is no longer
// needed.
struct R2004End {
    std::vector<Section> sections;
    Bytes out;  // the file's start: the head's room and the sections before the object data
    std::uint32_t next_page = 1;
    std::vector<PageEntry> page_map;
    Encoded enc;
    std::uint8_t maint = 0;
    bool data_store_section = false;
    std::string_view code;
    std::uint8_t version = 0, app = 0;
    std::uint16_t codepage = 0;
    PieceSink* feed = nullptr;
    PieceSink* pages_to = nullptr;  // `feed` where the pages go to it as they are compressed

    Section& find(std::string_view n) {
        for (Section& s : sections)
            if (s.name == n) return s;
        return sections.front();
    }
};

// The object data's pages, the sections after them, the maps and the file header, from `st`.
// Without a feed, the file's pieces; with one, they go there (the first whole, or, with
// `pages_to`, its head alone comes back) and the rest of what comes back is empty.
Pieces write_r2004_end(R2004End& st) {
    std::vector<Section>& sections = st.sections;
    Bytes& out = st.out;
    std::uint32_t& next_page = st.next_page;
    std::vector<PageEntry>& page_map = st.page_map;
    PieceSink* const pages_to = st.pages_to;
    auto find = [&st](std::string_view n) -> Section& { return st.find(n); };
    Section& objects = find("AcDb:AcDbObjects");
    // The handle map needs only the records' places: it is made beside the pages. The pages
    // stay the pieces they are made in, never copied into one buffer.
    Bytes handles;
    Pieces pages;
    const std::size_t pages_from = page_map.size();
    // The file's start went ahead of the first page fed while the data was encoded.
    if (pages_to && objects.fed.empty()) pages_to->put(as_text(out));
    brivok_base::parallel_tasks(2, [&](std::size_t k) {
        if (k == 0) write_section(out, objects, next_page, page_map, 0, 0, &pages, pages_to);
        else handles = encode_map(st.enc.map);
    });
    // What follows the pages, from this byte of the file.
    std::size_t tail_at = out.size();
    for (const std::string& page : pages) tail_at += page.size();
    if (pages_to)
        for (std::size_t i = pages_from; i < page_map.size(); ++i) tail_at += page_map[i].size;
    Bytes tail;
    tail.reserve(handles.size() + (std::size_t{1} << 20));
    std::vector<Bytes>().swap(objects.pieces);

    find("AcDb:Handles").data = std::move(handles);
    for (std::string_view n : {"AcDb:ObjFreeSpace", "AcDb:Template", "AcDb:Handles", "AcDb:Classes", "AcDb:AuxHeader",
                               "AcDb:Header"})
        write_section(tail, find(n), next_page, page_map, 0, tail_at);
    if (st.data_store_section) write_section(tail, find("AcDb:AcDsPrototype_1b"), next_page, page_map, 0, tail_at);

    // The section map: a head, then each section with its pages; the empty section "" first.
    Bytes smap;
    std::uint32_t count = static_cast<std::uint32_t>(sections.size() + 1);
    for (std::uint32_t v : {count, 2u, page_size, 0u, count}) put32(smap, v);
    auto describe = [&smap](std::uint64_t size, std::uint32_t pages, std::uint32_t max_size, std::uint32_t compressed,
                            std::uint32_t id, std::uint32_t encrypted, std::string_view name) {
        put64(smap, size);
        put32(smap, pages);
        put32(smap, max_size);
        put32(smap, 1);
        put32(smap, compressed);
        put32(smap, id);
        put32(smap, encrypted);
        std::size_t at = smap.size();
        smap.resize(at + 64, 0);
        std::memcpy(smap.data() + at, name.data(), std::min<std::size_t>(name.size(), 63));
    };
    describe(0, 0, page_size, 2, 0, 0, "");
    for (const Section& s : sections) {
        describe(s.size, static_cast<std::uint32_t>(s.pages.size()), s.max_size, s.compressed ? 2 : 1, s.id,
                 s.encrypted, s.name);
        for (const auto& p : s.pages) {
            put32(smap, p.number);
            put32(smap, p.data_size);
            put64(smap, p.start);
        }
    }
    std::uint32_t smap_id = next_page++;
    std::uint32_t smap_size = write_system_page(tail, section_map_type, smap);
    page_map.push_back({smap_id, smap_size});

    // The page map lists every page, itself included, in file order from 0x100.
    std::uint32_t pmap_id = next_page++;
    std::size_t pmap_at = tail_at + tail.size();
    Bytes pmap;
    for (const PageEntry& p : page_map) {
        put32(pmap, p.number);
        put32(pmap, p.size);
    }
    // Its own size is known only once it is written: compressing eight more bytes of a run of
    // distinct numbers may change the size, so the entry is settled by trying.
    std::uint32_t own = 0x40;
    for (int attempt = 0; attempt < 8; ++attempt) {
        Bytes trial = pmap;
        put32(trial, pmap_id);
        put32(trial, own);
        Bytes tmp;
        std::uint32_t size = write_system_page(tmp, page_map_type, trial);
        if (size == own) break;
        own = size;
    }
    put32(pmap, pmap_id);
    put32(pmap, own);
    write_system_page(tail, page_map_type, pmap);
    std::size_t second_at = tail_at + tail.size();

    // The file header, encrypted at 0x80 and copied at the end of the file.
    Bytes h(0x6C, 0);
    std::memcpy(h.data(), "AcFssFcAJMB", 12);
    set32(h, 0x0C, 0);
    set32(h, 0x10, 0x6C);
    set32(h, 0x14, 0x04);
    set32(h, 0x24, 1);
    set32(h, 0x28, pmap_id);
    set64(h, 0x2C, pmap_at + own - 0x100);
    set64(h, 0x34, second_at);
    set32(h, 0x3C, 0);
    set32(h, 0x40, static_cast<std::uint32_t>(page_map.size() + 1));
    set32(h, 0x44, 0x20);
    set32(h, 0x48, 0x80);
    set32(h, 0x4C, 0x40);
    set32(h, 0x50, pmap_id);
    set64(h, 0x54, pmap_at - 0x100);
    set32(h, 0x5C, smap_id);
    set32(h, 0x60, pmap_id);
    set32(h, 0x64, 0);
    set32(h, 0x68, crc32(0, h.data(), h.size()));
    const auto& m = magic();
    Bytes encrypted(0x6C);
    for (std::size_t i = 0; i < 0x6C; ++i) encrypted[i] = static_cast<std::uint8_t>(h[i] ^ m[i]);
    tail.insert(tail.end(), encrypted.begin(), encrypted.end());

    // The plain file header.
    std::memcpy(out.data(), st.code.data(), 6);
    out[0x0B] = st.maint;
    out[0x0C] = 3;
    const Section& pv = find("AcDb:Preview");
    const Section& si = find("AcDb:SummaryInfo");
    const Section& ai = find("AcDb:AppInfo");
    // Addresses of section data: the page's place in the file plus its 32-byte header.
    auto page_address = [&page_map](std::uint32_t number) {
        std::uint64_t at = 0x100;
        for (const PageEntry& p : page_map) {
            if (p.number == number) return at;
            at += p.size;
        }
        return at;
    };
    set32(out, 0x0D, static_cast<std::uint32_t>(page_address(pv.pages.front().number) + 0x20));
    out[0x11] = st.version;
    out[0x12] = st.app;
    out[0x13] = static_cast<std::uint8_t>(st.codepage);
    out[0x14] = static_cast<std::uint8_t>(st.codepage >> 8);
    set32(out, 0x18, 0);  // no password, no signature
    set32(out, 0x20, static_cast<std::uint32_t>(page_address(si.pages.front().number) + 0x20));
    set32(out, 0x24, 0);  // no VBA project
    set32(out, 0x28, 0x80);
    set32(out, 0x2C, static_cast<std::uint32_t>(page_address(ai.pages.front().number) + 0x20));
    std::memcpy(out.data() + 0x80, encrypted.data(), 0x6C);
    std::memcpy(out.data() + 0xEC, header_tail, 20);
    if (pages_to) {
        pages_to->put(as_text(tail));
        out.resize(0x100);
        return Pieces{as_text(out)};
    }
    Pieces file;
    file.reserve(pages.size() + 2);
    file.push_back(as_text(out));
    for (std::string& page : pages) file.push_back(std::move(page));
    file.push_back(as_text(tail));
    if (!st.feed) return file;
    for (std::string& piece : file) st.feed->put(std::move(piece));
    return Pieces{std::string()};
}

// The file in the pieces it is made in: the file header and the sections before the object
// data, the object data's pages one piece each, and the rest.
// With `feed`, the pieces go there as they are made, the first with its head left zeros (then
// handed over last, the pages and the end made beside) or whole; nothing comes back.
Pieces write_r2004(const Document& doc, const TextOut& text, const Swaps& swaps, PieceSink* feed = nullptr) {
    const std::uint8_t maint = default_maintenance(doc.release);

    // Sections in the order of the section map, each with its id; their pages go to the file
    // in the order written below. The sections after the object data depend on it: they are
    // filled once it is written.
    auto st = std::make_shared<R2004End>();
    std::vector<Section>& sections = st->sections;
    auto add = [&sections](std::string_view name, std::uint32_t id, bool compressed, std::uint32_t max_size, Bytes data,
                           std::uint32_t encrypted = 0) {
        Section s;
        s.name = name;
        s.id = id;
        s.compressed = compressed;
        s.max_size = max_size;
        s.data = std::move(data);
        s.encrypted = encrypted;
        sections.push_back(std::move(s));
    };
    auto small = [](std::size_t n) {
        std::uint32_t m = 0x80;
        while (m < n) m *= 2;
        return m;
    };
    Bytes summary = summary_info(doc), preview = empty_preview(), appinfo = app_info();
    Bytes filedeps(8, 0);
    Bytes revhistory(16, 0);
    revhistory[8] = 1;
    bool data_store_section = doc.release >= Release::AC1027;
    add("AcDb:FileDepList", data_store_section ? 13 : 12, false, 0x80, filedeps, 2);
    if (data_store_section) add("AcDb:AcDsPrototype_1b", 12, true, page_size, data_store(doc.release));
    add("AcDb:AppInfo", 11, false, small(appinfo.size()), appinfo);
    add("AcDb:Preview", 10, false, small(preview.size()), preview);
    add("AcDb:SummaryInfo", 9, false, small(summary.size()), summary);
    add("AcDb:RevHistory", 8, true, page_size, revhistory);
    for (auto [name, id] : {std::pair<std::string_view, std::uint32_t>{"AcDb:AcDbObjects", 7}, {"AcDb:ObjFreeSpace", 6},
                            {"AcDb:Template", 5}, {"AcDb:Handles", 4}, {"AcDb:Classes", 3}, {"AcDb:AuxHeader", 2},
                            {"AcDb:Header", 1}})
        add(name, id, true, page_size, {});
    auto find = [&st](std::string_view n) -> Section& { return st->find(n); };

    Bytes& out = st->out;
    out.assign(0x100, 0);
    out.reserve(std::size_t{64} << 10);
    std::uint32_t& next_page = st->next_page;
    std::vector<PageEntry>& page_map = st->page_map;
    for (std::string_view n : {"AcDb:SummaryInfo", "AcDb:Preview", "AcDb:AppInfo", "AcDb:FileDepList", "AcDb:RevHistory"})
        write_section(out, find(n), next_page, page_map);

    // The object data, its pages compressed side by side.
    Section& objects = find("AcDb:AcDbObjects");
    // The object data stays in the encoders' runs: its pages are taken from them.
    Encoded& enc = st->enc;
    // Its whole pages are compressed as soon as they are encoded, beside the encoding of the rest.
    // With a feed, once the data is known to take four pages or more (it is then fed as it is
    // compressed, below), the file's start and each page once it and all before it are
    // compressed go to the feed at once: the file is written beside the encoding. A page's head
    // needs only its place in the file, which the pages before it settle.
    std::mutex ahead_guard;
    std::vector<Packed> ahead;
    std::vector<char> packed;
    bool many = false;
    std::size_t fed_at = out.size();
    const PageReady pack_ahead = [&](std::size_t i, std::span<const std::uint8_t> data) {
        Packed p = pack_page(data);
        const std::scoped_lock lock(ahead_guard);
        if (ahead.size() <= i) {
            ahead.resize(i + 1);
            packed.resize(i + 1, 0);
        }
        ahead[i] = std::move(p);
        packed[i] = 1;
        many = many || i >= 3;
        if (!feed || !many) return;
        for (std::size_t k = objects.fed.size(); k < ahead.size() && packed[k]; k = objects.fed.size()) {
            if (k == 0) feed->put(as_text(out));
            Packed& q = ahead[k];
            head_page(q, fed_at, objects.id, std::uint64_t{k} * page_size);
            const auto size = static_cast<std::uint32_t>(q.page.size());
            objects.fed.push_back(size);
            fed_at += size;
            feed->put(std::move(q.page));
            q.page = std::string();
        }
    };
    enc = encode_objects(doc, text, swaps, nullptr, page_size, false, &pack_ahead);
    objects.ahead = std::move(ahead);
    std::size_t data_size = enc.passed;
    for (const Bytes& piece : enc.pieces) data_size += piece.size();
    objects.pieces = std::move(enc.pieces);
    objects.dropped = enc.passed;
    // The sections after the object data that need the document.
    const std::uint64_t handseed = handseed_of(doc, enc.max_handle);
    find("AcDb:ObjFreeSpace").data = obj_free_space(doc, enc.map.size());
    find("AcDb:Template").data = template_section(doc);
    find("AcDb:Classes").data = encode_classes(doc.classes, doc.release, maint, text);
    find("AcDb:AuxHeader").data = aux_header(doc, handseed);
    find("AcDb:Header").data = encode_header(with_handseed(doc.header, handseed), doc.release, maint, text);
    st->maint = maint;
    st->data_store_section = data_store_section;
    st->code = release_code(doc.release);
    st->version = version_number(doc.release);
    st->app = app_maintenance(doc.release);
    st->codepage = doc.codepage;
    st->feed = feed;
    // Fed as they are made where the object data is compressed side by side (four pages or more);
    // a smaller file goes to `feed` whole at the end.
    st->pages_to = feed && data_size > 3 * std::size_t{page_size} ? feed : nullptr;
    if (!st->pages_to) return write_r2004_end(*st);
    feed->head(std::move(write_r2004_end(*st).front()));
    return {};
}

// ---- R2007 ----------------------------------------------------------------------------------

Bytes write_r2007(const Document& doc, const TextOut& text, const Swaps& swaps) {
    const std::uint8_t maint = default_maintenance(doc.release);
    Bytes summary = summary_info(doc), preview = empty_preview(), appinfo = app_info(), history = app_info_history();
    Bytes filedeps(8, 0);
    Bytes revhistory(16, 0);
    revhistory[8] = 1;
    auto small = [](std::size_t n) { return std::max<std::uint64_t>(0x80, (n + 0x7F) & ~std::uint64_t{0x7F}); };

    // Room for the pages: object data is rarely above 32 bytes a record once compressed.
    R2007Writer w((doc.entities.size() + doc.objects.size()) * 32 + (std::size_t{64} << 10));
    using Coding = R2007Writer::Coding;
    // The sections in the order of the section map.
    const std::size_t deps = w.section("AcDb:FileDepList", small(filedeps.size()), Coding::Plain, 2);
    // Readers of this release look for the history as well.
    const std::size_t aih = w.section("AcDb:AppInfoHistory", small(history.size()), Coding::Plain);
    const std::size_t ai = w.section("AcDb:AppInfo", small(appinfo.size()), Coding::Plain);
    const std::size_t pv = w.section("AcDb:Preview", small(preview.size()), Coding::Plain);
    const std::size_t si = w.section("AcDb:SummaryInfo", small(summary.size()), Coding::Plain);
    const std::size_t rev = w.section("AcDb:RevHistory", 0x1000, Coding::Interleaved);
    const std::size_t obj = w.section("AcDb:AcDbObjects", 0xF800, Coding::Interleaved);
    const std::size_t free = w.section("AcDb:ObjFreeSpace", 0xF800, Coding::Interleaved);
    const std::size_t tmpl = w.section("AcDb:Template", 0x400, Coding::Interleaved);
    const std::size_t map = w.section("AcDb:Handles", 0xF800, Coding::Interleaved);
    const std::size_t cls = w.section("AcDb:Classes", 0xF800, Coding::Interleaved);
    const std::size_t aux = w.section("AcDb:AuxHeader", 0x800, Coding::Interleaved);
    const std::size_t hdr = w.section("AcDb:Header", 0x800, Coding::Interleaved);

    // The pages in file order; the object data goes out a page at a time as it is encoded.
    R2007Writer::Meta meta{release_code(doc.release), maint, version_number(doc.release), app_maintenance(doc.release),
                           doc.codepage};
    meta.summary = w.page(si, summary);
    meta.preview = w.page(pv, preview);
    meta.app_info = w.page(ai, appinfo);
    meta.app_info_history = w.page(aih, history);
    w.page(deps, filedeps);
    w.pages(rev, revhistory);
    PageSink sink = [&](std::span<const std::uint8_t> page) { w.page(obj, page); };
    Encoded enc = encode_objects(doc, text, swaps, &sink, 0xF800);
    w.pages(obj, enc.objects);
    Bytes().swap(enc.objects);

    const std::uint64_t handseed = handseed_of(doc, enc.max_handle);
    const Header header = with_handseed(doc.header, handseed);
    w.pages(free, obj_free_space(doc, enc.map.size()));
    w.pages(tmpl, template_section(doc));
    w.pages(map, encode_map(enc.map));
    w.pages(cls, encode_classes(doc.classes, doc.release, maint, text));
    w.pages(aux, aux_header(doc, handseed));
    w.pages(hdr, encode_header(header, doc.release, maint, text));
    return w.finish(meta);
}

}  // namespace

void sort_by_handle_stably(std::span<HandleKey> keys) {
    if (std::is_sorted(keys.begin(), keys.end(), by_handle) || sort_in_piles(keys)) return;
    std::stable_sort(keys.begin(), keys.end(), by_handle);
}

std::uint8_t default_maintenance(Release r) {
    switch (r) {
        case Release::AC1015: return 15;
        case Release::AC1018: return 0x68;
        case Release::AC1021: return 0x32;
        case Release::AC1024: return 0x6D;
        case Release::AC1027: return 8;
        case Release::AC1032: return 4;
    }
    return 0;
}

std::vector<std::uint8_t> encode_classes(const std::vector<Class>& classes, Release r, std::uint8_t maint,
                                         const TextOut& text) {
    BitWriter d, strings;
    const bool unicode = r >= Release::AC1021;
    BitWriter& str = unicode ? strings : d;
    std::uint16_t max_number = 499;
    for (const Class& c : classes)
        if (!c.dxf.empty()) max_number = std::max(max_number, c.number);
    if (r >= Release::AC1018) {
        d.BS(max_number);
        d.RC(0);
        d.RC(0);
        d.B(true);
    }
    for (const Class& c : classes) {
        if (c.dxf.empty() || c.number < 500) continue;
        d.BS(c.number);
        d.BS(c.proxy_flags);
        text.write(str, c.app);
        text.write(str, c.cpp);
        text.write(str, c.dxf);
        d.B(c.zombie);
        d.BS(c.entity ? 0x1F2 : 0x1F3);
        if (r >= Release::AC1018) {
            d.BL(c.instances);
            d.BL(c.dwg_version);
            d.BL(c.maint_version);
            d.BL(0);
            d.BL(0);
        }
    }
    Bytes body;
    if (unicode) {
        BitWriter all, tail;
        std::uint64_t n = strings.pos();
        tail.append(strings);
        if (n > 0) {
            if (n >= 0x8000) {
                tail.RS(static_cast<std::uint16_t>(n >> 15));
                tail.RS(static_cast<std::uint16_t>((n & 0x7FFF) | 0x8000));
            } else {
                tail.RS(static_cast<std::uint16_t>(n));
            }
        }
        tail.B(n > 0);
        all.RL(static_cast<std::uint32_t>(32 + d.pos() + tail.pos()));
        all.append(d);
        all.append(tail);
        body = all.take();
    } else {
        while (d.pos() % 8) d.B(true);  // padded with one bits
        body = d.take();
    }
    bool high = (r >= Release::AC1024 && maint > 3) || r >= Release::AC1032;
    Bytes out(classes_sentinel, classes_sentinel + 16);
    put32(out, static_cast<std::uint32_t>(body.size()));
    if (high) put32(out, 0);
    out.insert(out.end(), body.begin(), body.end());
    put16(out, crc16(crc16_seed, out.data() + 16, out.size() - 16));
    out.insert(out.end(), classes_end_sentinel, classes_end_sentinel + 16);
    return out;
}

namespace {

// One entry of the object map, the handle's increase `dh` (UMC) then the offset's change `delta`
// (MC), whole bytes each, written at `to`; gives its size. With `to` null it only counts.
inline std::size_t map_entry(std::uint8_t* to, std::uint64_t dh, std::int64_t delta) {
    std::size_t n = 0;
    auto put = [&](std::uint8_t b) {
        if (to) to[n] = b;
        ++n;
    };
    for (std::uint64_t m = dh;; m >>= 7) {
        if (m <= 0x7F) {
            put(static_cast<std::uint8_t>(m));
            break;
        }
        put(static_cast<std::uint8_t>((m & 0x7F) | 0x80));
    }
    const bool negative = delta < 0;
    for (std::uint64_t m = negative ? 0 - static_cast<std::uint64_t>(delta) : static_cast<std::uint64_t>(delta);; m >>= 7) {
        if (m <= 0x3F) {
            put(static_cast<std::uint8_t>(m | (negative ? 0x40 : 0)));
            break;
        }
        put(static_cast<std::uint8_t>((m & 0x7F) | 0x80));
    }
    return n;
}
inline std::size_t map_entry(std::uint8_t* to, const MapEntry& e, std::uint64_t handle, std::uint64_t offset) {
    return map_entry(to, e.handle - handle, static_cast<std::int64_t>(e.offset) - static_cast<std::int64_t>(offset));
}

}  // namespace

std::vector<std::uint8_t> encode_map(std::span<const MapEntry> entries) {
    const std::size_t n = entries.size();
    // A block closes once it holds 2032 bytes or more. Its first entry steps from handle and
    // offset 0, the others from the entry before. The steps' sizes are counted side by side;
    // the blocks are then cut on one pass over them, and written side by side at their places.
    std::vector<std::uint8_t, UnsetAllocator<std::uint8_t>> step(n);
    brivok_base::parallel_runs(n, 65536, [&](std::size_t from, std::size_t to) {
        for (std::size_t i = std::max<std::size_t>(from, 1); i < to; ++i)
            step[i] = static_cast<std::uint8_t>(map_entry(nullptr, entries[i], entries[i - 1].handle, entries[i - 1].offset));
    });
    struct Block {
        std::size_t first, at;  // its first entry, and where it begins in the map
    };
    std::vector<Block> blocks;
    blocks.reserve(n / 256 + 1);
    std::size_t size = 0;
    for (std::size_t i = 0; i < n;) {
        blocks.push_back({i, size});
        std::size_t held = 2 + map_entry(nullptr, entries[i], 0, 0);
        for (++i; i < n && held < 2032; ++i) held += step[i];
        size += held + 2;
    }
    blocks.push_back({n, size});
    Bytes out;
    brivok_base::resize_populated(out, size + 4);
    brivok_base::parallel_runs(blocks.size() - 1, 64, [&](std::size_t from, std::size_t to) {
        for (std::size_t k = from; k < to; ++k) {
            const std::size_t start = blocks[k].at, held = blocks[k + 1].at - start - 2;
            std::uint8_t* p = out.data() + start;
            p[0] = static_cast<std::uint8_t>(held >> 8);
            p[1] = static_cast<std::uint8_t>(held);
            std::size_t at = 2;
            std::uint64_t handle = 0, offset = 0;
            for (std::size_t i = blocks[k].first; i < blocks[k + 1].first; ++i) {
                at += map_entry(p + at, entries[i], handle, offset);
                handle = entries[i].handle;
                offset = entries[i].offset;
            }
            const std::uint16_t crc = crc16(crc16_seed, p, held);
            p[held] = static_cast<std::uint8_t>(crc >> 8);
            p[held + 1] = static_cast<std::uint8_t>(crc);
        }
    });
    // The closing block: its size (2) and CRC.
    std::uint8_t* end = out.data() + size;
    end[0] = 0;
    end[1] = 2;
    const std::uint16_t crc = crc16(crc16_seed, end, 2);
    end[2] = static_cast<std::uint8_t>(crc >> 8);
    end[3] = static_cast<std::uint8_t>(crc);
    return out;
}

namespace {

// A document whose extended data and XRECORD data hold their texts in the form of the release
// written: code-page bytes up to R2004, UTF-16 after. Records are copied where they change.
Document with_texts_of_release(const Document& doc) {
    const bool to_unicode = doc.release >= Release::AC1021;
    Document out = doc;
    // Raw records of another release cannot be written anyway.
    out.object_data.reset();
    out.object_data_release = doc.release;
    for (auto* list : {&out.entities, &out.objects}) {
        for (auto& r : *list) {
            if (!r) continue;
            bool xrecord = r->name == "XRECORD" && r->schema;
            if (r->common.eed.empty() && !xrecord) continue;
            auto c = std::make_shared<Record>(*r);
            for (Eed& e : c->common.eed) {
                auto t = transcode_eed(e.data, to_unicode, doc.codepage);
                e.data.assign(t.begin(), t.end());
            }
            if (xrecord) {
                int data = c->schema->slot("data"), size = c->schema->slot("num_bytes");
                if (data >= 0 && size >= 0) {
                    auto t = transcode_xrecord(c->fields[static_cast<std::size_t>(data)].bytes(), to_unicode, doc.codepage);
                    c->fields[static_cast<std::size_t>(size)].v = static_cast<std::int64_t>(t.size());
                    c->fields[static_cast<std::size_t>(data)].v = std::move(t);
                }
            }
            r = std::move(c);
        }
    }
    return out;
}

// Before R2010 a multileader style stores its newer fields when it carries its version in
// extended data; the flag that says so follows the record, not where it was read. Returns the
// records to write in place of others.
std::vector<std::pair<const Record*, std::shared_ptr<Record>>> settled_new_format(const Document& doc) {
    std::vector<std::pair<const Record*, std::shared_ptr<Record>>> out;
    for (std::size_t i = 0; i < doc.objects.size(); ++i) {
        const auto& r = doc.objects[i];
        if (!r || r->name != "MLEADERSTYLE" || !r->schema) continue;
        int at = r->schema->slot("new_format");
        if (at < 0) continue;
        const Value& v = r->fields[static_cast<std::size_t>(at)];
        std::int64_t want = doc.release >= Release::AC1024 || !r->common.eed.empty();
        if (std::holds_alternative<std::int64_t>(v.v) && v.integer() == want) continue;
        auto c = std::make_shared<Record>(*r);
        c->fields[static_cast<std::size_t>(at)].v = want;
        out.emplace_back(r.get(), std::move(c));
    }
    return out;
}

// From R2010 a table style holds its cell styles itself; the cell style maps that earlier
// releases keep beside it are left out, with their dictionary entries. Returns the document
// without them, or nothing when it has none.
std::optional<Document> without_cell_style_maps(const Document& doc) {
    if (doc.release < Release::AC1024) return std::nullopt;
    std::unordered_set<std::uint64_t> maps;
    for (const auto& r : doc.objects)
        if (r && r->name == "CELLSTYLEMAP") maps.insert(r->common.handle);
    if (maps.empty()) return std::nullopt;
    Document out = doc;
    std::erase_if(out.objects, [&maps](const auto& r) { return r && maps.contains(r->common.handle); });
    for (auto& r : out.objects) {
        if (!r || r->name != "DICTIONARY" || !r->schema) continue;
        const int items_at = r->schema->slot("items"), count_at = r->schema->slot("num_items");
        if (items_at < 0 || count_at < 0) continue;
        const Items& items = r->fields[static_cast<std::size_t>(items_at)].items();
        Items kept(0, items.width);
        for (auto item : items) {
            if (item.size() > 1 && maps.contains(item[1].handle())) continue;
            kept.values.insert(kept.values.end(), item.begin(), item.end());
            ++kept.count;
        }
        if (kept.count == items.count) continue;
        auto c = std::make_shared<Record>(*r);
        c->fields[static_cast<std::size_t>(count_at)].v = static_cast<std::int64_t>(kept.count);
        c->fields[static_cast<std::size_t>(items_at)].v = std::move(kept);
        r = std::move(c);
    }
    for (Class& k : out.classes)
        if (k.dxf == "CELLSTYLEMAP") k.instances = 0;
    return out;
}

// The value of a record's field, null where its program has none.
const Value* slot_field(const Record& r, std::string_view name) {
    if (!r.schema) return nullptr;
    const int at = r.schema->slot(name);
    return at >= 0 && static_cast<std::size_t>(at) < r.fields.size() ? &r.fields[static_cast<std::size_t>(at)] : nullptr;
}

// The text a variable-dictionary entry gives the header variable, none where it names a record
// the drawing lacks.
std::optional<std::string> carried_text(const HeaderVarDef& def, const Value& v,
                                        const std::unordered_map<std::uint64_t, const Record*>& by_handle) {
    if (def.code == HCode::H) {
        if (std::holds_alternative<Text>(v.v)) return std::string(v.text().view());
        // None named: an entry of the file read before says so too.
        if (v.handle() == 0) return std::string();
        auto it = by_handle.find(v.handle());
        if (it == by_handle.end()) return std::nullopt;
        const Value* name = slot_field(*it->second, "name");
        return name ? std::optional<std::string>(std::string(name->text().view())) : std::nullopt;
    }
    if (def.code == HCode::TV) return std::string(v.text().view());
    if (def.code == HCode::BD) return fmt::format("{}", v.real());
    return std::to_string(v.integer());
}

// Before the releases whose headers hold them, the later variables the drawing sets (the
// dimension association, the dimension linetypes and the like) are kept as entries of its
// variable dictionary, as files of those releases keep them: the header has no room. Returns
// the document with those entries made or brought up to date, or nothing when they are.
std::optional<Document> with_kept_variables(const Document& doc) {
    std::vector<std::pair<const HeaderVarDef*, const Value*>> wanted;
    for (const HeaderVarDef& def : header_var_defs()) {
        if (!kept_as_variable(def, doc.release)) continue;
        const Value* v = doc.header.find(def.name);
        if (!v || std::holds_alternative<std::monostate>(v->v)) continue;
        wanted.emplace_back(&def, v);
    }
    if (wanted.empty()) return std::nullopt;
    // The dictionaries, their entries and the linetypes are objects; the entities are looked at
    // only when an entry is made.
    std::unordered_map<std::uint64_t, const Record*> by_handle;
    by_handle.reserve(doc.objects.size());
    for (const auto& r : doc.objects)
        if (r) by_handle.emplace(r->common.handle, r.get());
    auto entry = [&by_handle](const Record* dict, std::string_view key) -> const Record* {
        const Value* items = dict ? slot_field(*dict, "items") : nullptr;
        if (!items) return nullptr;
        for (auto item : items->items())
            if (item.size() > 1 && brivok_base::ascii::iequals(item[0].text().view(), key)) {
                auto it = by_handle.find(item[1].handle());
                return it == by_handle.end() ? nullptr : it->second;
            }
        return nullptr;
    };
    auto root = by_handle.find(header_handle(doc, "@DICTIONARY_NAMED_OBJECTS"));
    const Record* vars = entry(root == by_handle.end() ? nullptr : root->second, "AcDbVariableDictionary");
    if (!vars || !slot_field(*vars, "items")) return std::nullopt;
    // A new entry is made after one the dictionary holds.
    const Record* model = nullptr;
    for (auto item : slot_field(*vars, "items")->items())
        if (auto it = item.size() > 1 ? by_handle.find(item[1].handle()) : by_handle.end();
            it != by_handle.end() && it->second->name == "DICTIONARYVAR" && slot_field(*it->second, "value")) {
            model = it->second;
            break;
        }

    std::vector<std::pair<const Record*, std::string>> updates;
    std::vector<std::pair<std::string_view, std::string>> added;
    for (auto [def, v] : wanted) {
        auto text = carried_text(*def, *v, by_handle);
        const Record* held = entry(vars, def->name);
        if (held && held->name == "DICTIONARYVAR" && slot_field(*held, "value")) {
            if (text && slot_field(*held, "value")->text().view() != *text) updates.emplace_back(held, std::move(*text));
            continue;
        }
        if (held || !model || !text) continue;
        // A value that a read without the entry gives as well needs none.
        if (def->code == HCode::H || def->code == HCode::TV ? text->empty() : v->real() == header_var_default(def->name))
            continue;
        added.emplace_back(def->name, std::move(*text));
    }
    if (updates.empty() && added.empty()) return std::nullopt;

    std::uint64_t top = 0;
    if (!added.empty())
        for (const auto* list : {&doc.objects, &doc.entities})
            for (const auto& r : *list)
                if (r) top = std::max(top, r->common.handle);
    Document out = doc;
    std::uint64_t next = std::max(header_handle(doc, "HANDSEED"), top + 1);
    std::shared_ptr<Record> dict;
    for (auto& r : out.objects) {
        if (!r) continue;
        for (auto& [held, text] : updates)
            if (r.get() == held) {
                r = std::make_shared<Record>(*r);
                r->fields[static_cast<std::size_t>(r->schema->slot("value"))].v = Text(text);
            }
        if (r.get() == vars) dict = r = std::make_shared<Record>(*r);
    }
    if (added.empty()) return out;
    // The completion makes the viewport entity header control last; it stays last, so that a
    // drawing read back, which does not hold it, gets it at the same handle again.
    std::shared_ptr<Record> control;
    for (auto& r : out.objects)
        if (r && r->name == "VP_ENT_HDR_CONTROL" && r->common.handle == top) {
            const Value* entries = slot_field(*r, "entries");
            if (!entries || entries->items().empty()) control = r = std::make_shared<Record>(*r);
        }
    if (control) next = control->common.handle;
    Value& items_value = dict->fields[static_cast<std::size_t>(dict->schema->slot("items"))];
    Items items = items_value.items();
    if (items.width < 2) return out;
    for (auto& [name, text] : added) {
        auto rec = std::make_shared<Record>(*model);
        rec->common = Common();
        rec->common.handle = next++;
        rec->common.owner = dict->common.handle;
        rec->common.reactors.push_back(dict->common.handle);
        rec->fields[static_cast<std::size_t>(rec->schema->slot("value"))].v = Text(text);
        items.values.resize((items.count + 1) * items.width);
        ++items.count;
        auto item = items[items.count - 1];
        item[0].v = Text(name);
        item[1].v = HandleRef{2, rec->common.handle};
        out.objects.push_back(std::move(rec));
    }
    items_value.v = std::move(items);
    if (int n = dict->schema->slot("num_items"); n >= 0)
        dict->fields[static_cast<std::size_t>(n)].v = static_cast<std::int64_t>(slot_field(*dict, "items")->items().count);
    for (Class& k : out.classes)
        if (k.dxf == "DICTIONARYVAR") k.instances += static_cast<std::uint32_t>(added.size());
    if (control) {
        control->common.handle = next++;
        for (HeaderVar& v : out.header.vars)
            if (v.name == "@VP_ENT_HDR_CONTROL") v.value.v = HandleRef{3, control->common.handle};
    }
    out.header = with_handseed(out.header, next);
    return out;
}

}  // namespace

namespace {

// The document as `form` writes it, once settled for its release.
template <class Out, class Form>
std::expected<Out, std::string> write_settled(const Document& doc, Form form) {
    if ((doc.object_data_release >= Release::AC1021) != (doc.release >= Release::AC1021))
        return write_settled<Out>(with_texts_of_release(doc), form);
    if (auto lean = without_cell_style_maps(doc)) return write_settled<Out>(*lean, form);
    if (auto kept = with_kept_variables(doc)) return write_settled<Out>(*kept, form);
    const auto settled = settled_new_format(doc);
    Swaps swaps;
    for (const auto& [was, rec] : settled) swaps.emplace_back(was, rec.get());
    std::sort(swaps.begin(), swaps.end(),
              [](const auto& a, const auto& b) { return std::less<const Record*>()(a.first, b.first); });
    auto text = text_for(doc);
    return form(doc, *text, swaps);
}

}  // namespace

std::expected<std::vector<std::uint8_t>, std::string> write_document(const Document& doc) {
    return write_settled<Bytes>(doc, [](const Document& d, const TextOut& text, const Swaps& swaps) {
        if (d.release == Release::AC1015) return write_r2000(d, text, swaps);
        if (d.release == Release::AC1021) return write_r2007(d, text, swaps);
        return joined(write_r2004(d, text, swaps));
    });
}

std::expected<std::vector<std::string>, std::string> write_document_pieces(const Document& doc) {
    return write_settled<Pieces>(doc, [](const Document& d, const TextOut& text, const Swaps& swaps) {
        if (d.release == Release::AC1015 || d.release == Release::AC1021) {
            Pieces one;
            one.push_back(as_text(d.release == Release::AC1015 ? write_r2000(d, text, swaps) : write_r2007(d, text, swaps)));
            return one;
        }
        return write_r2004(d, text, swaps);
    });
}

std::expected<void, std::string> write_document_fed(const Document& doc, PieceSink& sink) {
    auto fed = write_settled<bool>(doc, [&sink](const Document& d, const TextOut& text, const Swaps& swaps) {
        if (d.release == Release::AC1015 || d.release == Release::AC1021)
            sink.put(as_text(d.release == Release::AC1015 ? write_r2000(d, text, swaps) : write_r2007(d, text, swaps)));
        else
            write_r2004(d, text, swaps, &sink);
        return true;
    });
    if (!fed) return std::unexpected(std::move(fed.error()));
    return {};
}

}  // namespace brivok_dwg::internal
