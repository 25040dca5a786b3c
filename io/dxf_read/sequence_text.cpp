// An ENTITIES section read from its text in runs on several threads (read_out_of_line.cpp cuts
// the runs): each run tokenized again and read, the records the later steps look at kept.
#include <algorithm>
#include <array>
#include <atomic>
#include <cstddef>
#include <deque>
#include <limits>
#include <memory>
#include <new>
#include <type_traits>
#include <utility>
#include <vector>

#include "base/file.hpp"
#include "base/pages.hpp"
#include "base/parallel.hpp"
#include "doc/entity/descriptor.hpp"
#include "dxf/group_code.hpp"
#include "dxf/tag_reader.hpp"
#include "io/dxf_raw/scan.hpp"
#include "io/dxf_read/sequence.hpp"
#include "io/dxf_read/sequence_commit.hpp"

namespace brivok_io::dxf_read {

namespace gc = brivok_dxf::gc;

using brivok_doc::Handle;
using entity::Entity;
using entity::EntityKind;
using internal::Parsed;
using internal::Parser;
using Type = EntityKind::Type;

namespace internal {

// The lists of one thread's runs, carved in order from large blocks straight from the system
// (the allocator would keep them in the filling threads' arenas, where the freeing thread's later
// allocations cannot use them), their pages made present a step at a time ahead. A list in pages
// of its own took a call to the system to make and one to free, and each such call stalls every
// other thread's page faults; a block serves many runs. A list freed gives its whole pages back
// at once; the blocks go when the last list made in them is freed.
//
// A room `whole` gives nothing back as its lists are freed, only all its blocks at once when the
// last goes: for lists all freed together, a few calls in place of one a list. It makes present
// no more than it has carved.
class ListRoom {
public:
    ListRoom() = default;
    explicit ListRoom(bool whole) : whole_(whole) {}
    ListRoom(const ListRoom&) = delete;
    ListRoom& operator=(const ListRoom&) = delete;
    ~ListRoom() {
        for (const auto& [p, n] : blocks_) brivok_base::free_system_pages(p, n);
    }

    // `n` bytes at the alignment of max_align_t. Throws std::bad_alloc.
    void* carve(std::size_t n) {
        if (n > std::numeric_limits<std::size_t>::max() / 2) throw std::bad_alloc();
        n = (std::max(n, kAlign) + kAlign - 1) / kAlign * kAlign;
        if (static_cast<std::size_t>(end_ - at_) < n) {
            const std::size_t size = std::max(kBlock, (n + kBlock - 1) / kBlock * kBlock);
            blocks_.reserve(blocks_.size() + 1);
            auto* block = static_cast<char*>(brivok_base::system_pages(size));
            blocks_.emplace_back(block, size);
            at_ = present_ = block;
            end_ = block + size;
        }
        char* p = at_;
        at_ += n;
        if (at_ > present_) {
            char* to = whole_ ? at_ : at_ + std::min<std::size_t>(kStep, static_cast<std::size_t>(end_ - at_));
            brivok_base::populate_pages_here(present_, static_cast<std::size_t>(to - present_));
            present_ = to;
        }
        return p;
    }
    bool whole() const { return whole_; }

private:
    static constexpr std::size_t kBlock = std::size_t{8} << 20;
    static constexpr std::size_t kStep = std::size_t{512} << 10;
    static constexpr std::size_t kAlign = alignof(std::max_align_t);
    std::vector<std::pair<char*, std::size_t>> blocks_;
    char* at_ = nullptr;
    char* end_ = nullptr;
    char* present_ = nullptr;  // the current block's pages below it made present
    bool whole_ = false;
};

// A list's memory from a thread's room; without one (a list made before its run), straight from
// the system, given back to it when freed.
template <class T>
struct RoomAllocator {
    using value_type = T;
    using propagate_on_container_move_assignment = std::true_type;
    using propagate_on_container_swap = std::true_type;

    RoomAllocator() = default;
    explicit RoomAllocator(std::shared_ptr<ListRoom> r) noexcept : room(std::move(r)) {}
    template <class U>
    RoomAllocator(const RoomAllocator<U>& other) noexcept : room(other.room) {}

    T* allocate(std::size_t n) {
        if (n > std::numeric_limits<std::size_t>::max() / sizeof(T)) throw std::bad_alloc();
        return static_cast<T*>(room ? room->carve(n * sizeof(T)) : brivok_base::system_pages(n * sizeof(T)));
    }
    void deallocate(T* p, std::size_t n) noexcept {
        if (!room) brivok_base::free_system_pages(p, n * sizeof(T));
        else if (!room->whole()) brivok_base::release_pages(p, n * sizeof(T));
    }
    template <class U>
    bool operator==(const RoomAllocator<U>& other) const noexcept {
        return room == other.room;
    }

    std::shared_ptr<ListRoom> room;
};

}  // namespace internal

namespace {

// Whether a record is one that the steps after the walk look at (the round-trip capture, the
// images and multilines), whatever it yields: records with reactors, an extension dictionary,
// other applications' data, shadow or material groups or a colour-book name (`later_code`);
// images, multilines, tables and leaders (the capture notes a table's block and a leader's tie to
// its annotation).
constexpr bool later_code(std::int32_t c) {
    return c == gc::kAppGroup || c == gc::kXdataApp || c == 284 || c == 347 || c == 430;
}
bool looked_at_later_type(std::string_view type) {
    return type == describe(Type::Image).dxf_name || type == describe(Type::MLine).dxf_name ||
           type == describe(Type::Table).dxf_name || type == describe(Type::Leader).dxf_name;
}

// What the walk of a run looks for in a group, by its code: one load a group, not a compare for
// each code it looks for.
enum CodeMark : std::uint8_t { kHandleMark = 1, kLaterMark = 2, kTypeMark = 4 };
constexpr std::size_t kMarkedCodes = 1072;
constexpr std::array<std::uint8_t, kMarkedCodes> code_marks = [] {
    std::array<std::uint8_t, kMarkedCodes> m{};
    for (std::size_t c = 0; c < kMarkedCodes; ++c) {
        const auto code = static_cast<std::int32_t>(c);
        m[c] = static_cast<std::uint8_t>((code == gc::kType ? kTypeMark : 0) | (later_code(code) ? kLaterMark : 0) |
                                         (code == gc::kHandle || code == gc::kStyleHandle ? kHandleMark : 0));
    }
    return m;
}();
static_assert(gc::kXdataApp < static_cast<std::int32_t>(kMarkedCodes), "every code later_code names is marked");
inline std::uint8_t code_mark(std::int32_t c) noexcept {
    const auto u = static_cast<std::uint32_t>(c);
    return u < kMarkedCodes ? code_marks[u] : 0;
}

// A run's records in one walk over its groups (see `RunWalk`).
void walk_run(Tags all, std::vector<RunRecord>& records, std::vector<const Tag*>& other_handles, std::string& buf) {
    records.clear();
    other_handles.clear();
    for (std::size_t i = 0; i < all.size();) {
        RunRecord r;
        r.at = i;
        std::size_t j = i + 1, handles = 0;
        unsigned seen = 0;
        for (; j < all.size(); ++j) {
            const std::uint8_t m = code_mark(all[j].code);
            if (m & kTypeMark) break;
            seen |= m;
            handles += m & kHandleMark;
        }
        const bool later = (seen & kLaterMark) != 0;
        r.end = j;
        const Tags rec = all.subspan(i + 1, j - i - 1);
        r.head = dxf_raw::head_handle_group(rec);
        // Read once here for the look and the keeping after the parse.
        if (r.head != nullptr) {
            if (auto h = parse_handle(text_view(*r.head, buf))) r.head_number = h->value();
        }
        r.looked_at_later = later;
        // Most records have one handle group, their head's.
        if (handles > (r.head != nullptr ? 1U : 0U)) {
            for (const Tag& g : rec)
                if ((g.code == gc::kHandle || g.code == gc::kStyleHandle) && &g != r.head) other_handles.push_back(&g);
        }
        records.push_back(r);
        i = j;
    }
}

}  // namespace

// What the runs of a body give before they are handed to the drawing: each run's items, the
// extra kinds they made, their owner texts and the records kept of it.
struct EntityRunsRead {
    struct Piece {
        std::vector<Parsed, internal::RoomAllocator<Parsed>> items;
        std::vector<EntityKind> extras;
        std::deque<std::string> owners;
        std::vector<brivok_dxf::Tag, internal::RoomAllocator<brivok_dxf::Tag>> kept;
        bool failed = false;
    };
    std::vector<Piece> read;
};

void EntityRunsDeleter::operator()(EntityRunsRead* r) const { delete r; }

EntityRuns read_entity_runs(const EntityText& body, const Rx& rx, const RunLook& look) {
    // The runs are taken one at a time by as many threads as there are pieces, so that a thread
    // slowed by others on the machine holds nobody up; each run keeps what it read.
    const std::size_t threads = body.piece_starts.size();
    using Piece = EntityRunsRead::Piece;
    const std::size_t runs = body.size();
    EntityRuns out(new EntityRunsRead{std::vector<Piece>(runs)});
    std::vector<Piece>& read = out->read;
    std::atomic<std::size_t> next_run{0};
    std::atomic<bool> failed{false};
    brivok_base::parallel_tasks(threads, [&](std::size_t thread) {
        brivok_dxf::TagList tags;  // reused from run to run
        std::vector<std::pair<std::size_t, std::size_t>> kept_spans;  // the groups a run keeps
        std::size_t kept_groups = 0;
        std::vector<RunRecord> records;
        std::vector<const Tag*> other_handles;
        std::string type_buf;
        // Records in a row share their owner: its space is looked up once for them.
        std::string last_owner;
        bool last_paper = false, owner_seen = false;
        auto paper_owned = [&](std::string_view owner) {
            if (!owner_seen || owner != last_owner) {
                last_owner.assign(owner);
                last_paper = paper_owner(rx, owner);
                owner_seen = true;
            }
            return last_paper;
        };
        // The thread's entities side by side in blocks of their own, in file order: no allocator
        // bookkeeping and no page fault for each.
        brivok_base::SlabRoom room;
        const auto lists = std::make_shared<internal::ListRoom>();
        // The kept records go all at once when the commit has moved them on.
        const auto kept_lists = std::make_shared<internal::ListRoom>(true);
        for (std::size_t r = next_run++; r < runs && !failed.load(std::memory_order_relaxed); r = next_run++) {
            Piece& piece = read[r];
            Parser parser(rx, piece.owners, &room);
            Tags all;
            if (body.runs.empty()) {
                all = body.group_runs[r];
            } else {
                tags.clear();
                bool eof = false;
                constexpr auto no_limit = std::numeric_limits<std::uint64_t>::max();
                const bool bad = body.binary ? !brivok_dxf::tokenize_binary_run(body.runs[r], body.decoding, tags)
                                             : brivok_dxf::tokenize_lines(body.runs[r], tags, no_limit, eof) || eof;
                if (bad) {
                    piece.failed = true;
                    failed = true;
                    return;
                }
                all = tags;
            }
            walk_run(all, records, other_handles, type_buf);
            if (!look(r, all, RunWalk{records, other_handles}, thread)) {
                piece.failed = true;
                failed = true;
                return;
            }
            // The groups hold their own values: the run's text is not read again (but by the
            // usual reading, should this one fail), and a mapped file's pages of it can go.
            if (!body.runs.empty()) brivok_base::release_read_pages(body.runs[r].data(), body.runs[r].size());
            auto& run_items = piece.items;
            run_items = decltype(piece.items)(internal::RoomAllocator<Parsed>(lists));
            piece.kept = decltype(piece.kept)(internal::RoomAllocator<brivok_dxf::Tag>(kept_lists));
            // At most one item a record: room for that, and no more, in each of the many runs.
            run_items.reserve(records.size());
            parser.walked(records);
            parser.run(all, [&](Parsed&& p, std::span<EntityKind> extras) {
                for (EntityKind& x : extras) piece.extras.push_back(std::move(x));
                run_items.push_back(std::move(p));
            });
            // The records the later steps look at, or whose handle may end up with no entity,
            // are kept; of the others the entity keeps its record's handle.
            std::size_t next_item = 0;
            for (const RunRecord& rr : records) {
                const std::size_t i = rr.at, j = rr.end;
                while (next_item < run_items.size() && run_items[next_item].at < i) ++next_item;
                Parsed* item = next_item < run_items.size() && run_items[next_item].at == i ? &run_items[next_item] : nullptr;
                // The value `dxf_raw::head_handle_value` gives.
                const std::optional<std::uint64_t> v = rr.head_number ? dxf_raw::usable(*rr.head_number) : std::nullopt;
                const bool model_keeps = item != nullptr && v && item->has_file_handle && item->file_handle == *v &&
                                         brivok_doc::Handle::from_file(*v) && !item->paper &&
                                         !(item->has_owner && paper_owned(item->owner));
                if (rr.looked_at_later || looked_at_later_type(text_view(all[i], type_buf)) || (v && !model_keeps)) {
                    if (!kept_spans.empty() && kept_spans.back().second == i) kept_spans.back().second = j;
                    else kept_spans.emplace_back(i, j);
                    kept_groups += j - i;
                } else if (item != nullptr && v) {
                    item->keeps_handle = true;
                }
            }
            // Sized once: each growth of a list in pages of its own is a call to the system. The
            // run's own groups are done with and move over; groups given by the caller are copied.
            piece.kept.reserve(kept_groups);
            for (const auto& [i, j] : kept_spans) {
                const auto from = static_cast<std::ptrdiff_t>(i), to = static_cast<std::ptrdiff_t>(j);
                if (body.runs.empty())
                    piece.kept.insert(piece.kept.end(), all.begin() + from, all.begin() + to);
                else
                    piece.kept.insert(piece.kept.end(), std::make_move_iterator(tags.begin() + from), std::make_move_iterator(tags.begin() + to));
            }
            kept_spans.clear();
            kept_groups = 0;
        }
    });
    if (failed) return nullptr;
    return out;
}

std::size_t hand_entity_runs(EntityRuns runs, brivok_doc::Drawing& d, Rx& rx, ItemSink& sink, brivok_dxf::TagList& kept) {
    using Piece = EntityRunsRead::Piece;
    std::vector<Piece>& read = runs->read;
    std::size_t kept_groups = kept.size();
    for (const Piece& piece : read) kept_groups += piece.kept.size();
    kept.reserve(kept_groups);
    // Filled on one thread beside the handing over: its pages made ready side by side first.
    if (kept.capacity() > kept.size()) brivok_base::populate_pages(kept.data() + kept.size(), (kept.capacity() - kept.size()) * sizeof(brivok_dxf::Tag));
    const std::size_t broken = internal::commit_parts(read, d, rx, [&sink](std::size_t) -> ItemSink& { return sink; }, [&kept](Piece& piece) {
        kept.insert(kept.end(), std::make_move_iterator(piece.kept.begin()), std::make_move_iterator(piece.kept.end()));
        // Given back with the last of its thread's lists, in its room's few blocks: a call to the
        // system a list, here while every other thread hands items over, stalled them all.
        piece.kept = decltype(piece.kept)();
    });
    // The runs' item lists, in pages of their own, go back to the system one call each: on a
    // thread beside the rest of the read, not on the way to the drawing.
    rx.letting_go = brivok_base::let_go_beside(std::make_shared<std::vector<Piece>>(std::move(read)));
    return broken;
}

}  // namespace brivok_io::dxf_read
