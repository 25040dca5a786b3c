#include "base/pages.hpp"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "base/parallel.hpp"
#include "base/sanitized.hpp"

#if defined(__linux__)
#include <fcntl.h>
#include <pthread.h>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <unistd.h>
#endif

// The quick end needs raw system calls (nothing of the loader's or the C library's state may be
// touched once the memory is gone) and no sanitizer, whose leak check runs at the usual end.
#if defined(__linux__) && defined(__x86_64__) && defined(__GLIBC__) && !defined(BRIVOK_SANITIZED)
#define BRIVOK_QUICK_END 1
#endif
#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace brivok_base {

#if defined(__linux__)
namespace {

// The whole pages inside [p, p + n), as [first, last); empty where there are none. The pages at
// the range's ends may hold other data, and the system's advice needs page-aligned starts.
struct WholePages {
    std::uintptr_t first = 0, last = 0, page = 0;
    bool empty() const { return last <= first; }
};
WholePages whole_pages(const void* p, std::size_t n) noexcept {
    const auto page = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
    if (p == nullptr || page == 0) return {};
    const auto at = reinterpret_cast<std::uintptr_t>(p);
    return {(at + page - 1) / page * page, (at + n) / page * page, page};
}

}  // namespace
#endif

void populate_pages_here(void* p, std::size_t n) noexcept {
#if defined(__linux__) && defined(MADV_POPULATE_WRITE)
    const WholePages w = whole_pages(p, n);
    // A system without this advice (older than Linux 5.14) refuses it; the pages then come at
    // first touch as usual.
    if (!w.empty()) (void)::madvise(reinterpret_cast<void*>(w.first), w.last - w.first, MADV_POPULATE_WRITE);
#else
    (void)p;
    (void)n;
#endif
}

void populate_pages(void* p, std::size_t n) noexcept {
#if defined(__linux__) && defined(MADV_POPULATE_WRITE)
    // Asked for on one thread, pages come about as fast as first writes fault them in below this;
    // from a megabyte a thread, asking on several threads is quicker at any size.
    constexpr std::size_t kAlone = std::size_t{16} << 20;
    constexpr std::size_t kSlice = std::size_t{1} << 20;
    const WholePages w = whole_pages(p, n);
    if (w.empty()) return;
    const std::uintptr_t first = w.first, last = w.last, page = w.page;
    const std::size_t bytes = last - first;
    const std::size_t pieces = std::max<std::size_t>(std::min(hardware_threads(), bytes / kSlice), 1);
    if (pieces < 2 && bytes < kAlone) return;
    try {
        parallel_tasks(pieces, [&](std::size_t k) {
            const std::uintptr_t from = first + bytes / pieces * k / page * page;
            const std::uintptr_t to = k + 1 == pieces ? last : first + bytes / pieces * (k + 1) / page * page;
            populate_pages_here(reinterpret_cast<void*>(from), to - from);
        });
    } catch (...) {
        // Without threads the pages come at first touch.
    }
#else
    (void)p;
    (void)n;
#endif
}

void* system_pages(std::size_t n) {
#if defined(__linux__)
    void* p = ::mmap(nullptr, n, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED) throw std::bad_alloc();
    return p;
#else
    return ::operator new(n);
#endif
}

namespace {

// The blocks freed while an `UnmapLater` or a `LendFreedPages` is held: the addresses waiting
// for the last `UnmapLater`, and the blocks kept whole for lending.
struct Unmapping {
    std::mutex guard;
    std::size_t holders = 0;
    std::vector<std::pair<void*, std::size_t>> blocks;
    std::size_t lenders = 0;
    std::size_t lent_bytes = 0;
    std::vector<std::pair<char*, std::size_t>> lent;  // whole pages
};
Unmapping& unmapping() {
    static Unmapping u;
    return u;
}

// More than a few rounds of a growing list take at once: the rest goes back at once.
constexpr std::size_t kLentMost = std::size_t{64} << 20;

#if defined(__linux__)
// A block freed: its addresses listed for the last `UnmapLater` (its pages given back first,
// unless `pages_gone` says they are), or given back now.
void give_back(Unmapping& u, void* p, std::size_t n, bool pages_gone = false) noexcept {
    bool held;
    {
        const std::scoped_lock lock(u.guard);
        held = u.holders > 0;
    }
    // The pages go first: the addresses may be given back by another thread as soon as they are
    // listed.
    if (held && (pages_gone || ::madvise(p, n, MADV_DONTNEED) == 0)) {
        try {
            const std::scoped_lock lock(u.guard);
            if (u.holders > 0) {
                u.blocks.emplace_back(p, n);
                return;
            }
        } catch (const std::bad_alloc&) {
        }
    }
    (void)::munmap(p, n);
}

// Keeps the block for lending, if a lender is held and the bound allows.
bool lend(Unmapping& u, void* p, std::size_t n) noexcept {
#if defined(MREMAP_FIXED)
    const auto page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
    if (page == 0) return false;
    const std::size_t whole = (n + page - 1) / page * page;
    try {
        const std::scoped_lock lock(u.guard);
        if (u.lenders == 0 || u.lent_bytes + whole > kLentMost) return false;
        u.lent.emplace_back(static_cast<char*>(p), whole);
        u.lent_bytes += whole;
        return true;
    } catch (const std::bad_alloc&) {
        return false;
    }
#else
    (void)u;
    (void)p;
    (void)n;
    return false;
#endif
}
#endif

}  // namespace

UnmapLater::UnmapLater() noexcept {
    Unmapping& u = unmapping();
    const std::scoped_lock lock(u.guard);
    ++u.holders;
}

UnmapLater::~UnmapLater() {
    Unmapping& u = unmapping();
    std::vector<std::pair<void*, std::size_t>> blocks;
    {
        const std::scoped_lock lock(u.guard);
        if (--u.holders == 0) blocks.swap(u.blocks);
    }
#if defined(__linux__)
    for (const auto& [p, n] : blocks) (void)::munmap(p, n);
#endif
}

LendFreedPages::LendFreedPages() noexcept {
    Unmapping& u = unmapping();
    const std::scoped_lock lock(u.guard);
    ++u.lenders;
}

LendFreedPages::~LendFreedPages() {
    Unmapping& u = unmapping();
    std::vector<std::pair<char*, std::size_t>> left;
    {
        const std::scoped_lock lock(u.guard);
        if (--u.lenders > 0) return;
        u.lent_bytes = 0;
        left.swap(u.lent);
    }
#if defined(__linux__)
    // Tens of megabytes may be left, a few milliseconds on one thread: their pages go on every
    // core first, which only reads the memory map.
    std::vector<char> gone;
    try {
        gone.resize(left.size());
        parallel_each(left.size(), [&](std::size_t i) { gone[i] = ::madvise(left[i].first, left[i].second, MADV_DONTNEED) == 0; });
    } catch (...) {
        gone.clear();
    }
    for (std::size_t i = 0; i < left.size(); ++i) give_back(u, left[i].first, left[i].second, i < gone.size() && gone[i]);
#endif
}

std::size_t fill_lent_pages(void* to, std::size_t n) noexcept {
#if defined(__linux__) && defined(MREMAP_FIXED)
    const WholePages w = whole_pages(to, n);
    if (w.empty()) return 0;
    auto* at = reinterpret_cast<char*>(w.first);
    n = w.last - w.first;
    Unmapping& u = unmapping();
    const std::scoped_lock lock(u.guard);
    std::size_t done = 0;
    while (done < n && !u.lent.empty()) {
        auto& [p, size] = u.lent.back();
        const std::size_t moved = std::min(size, n - done);
        // The pages move with what they hold; the room's own, never written, are dropped.
        if (::mremap(p, moved, moved, MREMAP_MAYMOVE | MREMAP_FIXED, at + done) == MAP_FAILED) break;
        p += moved;
        size -= moved;
        u.lent_bytes -= moved;
        done += moved;
        if (size == 0) u.lent.pop_back();
    }
    // Counted from `to`, with the part page before the first whole one: that one holds the end of
    // what the room follows, there already.
    return done == 0 ? 0 : w.first - reinterpret_cast<std::uintptr_t>(to) + done;
#else
    (void)to;
    (void)n;
    return 0;
#endif
}

void free_system_pages(void* p, std::size_t n) noexcept {
#if defined(__linux__)
    Unmapping& u = unmapping();
    if (!lend(u, p, n)) give_back(u, p, n);
#else
    (void)n;
    ::operator delete(p);
#endif
}

void release_pages(void* p, std::size_t n) noexcept {
#if defined(__linux__)
    const WholePages w = whole_pages(p, n);
    if (!w.empty()) (void)::madvise(reinterpret_cast<void*>(w.first), w.last - w.first, MADV_DONTNEED);
#else
    (void)p;
    (void)n;
#endif
}

std::string join_releasing(std::span<std::string> pieces) {
    // Copied in steps of this size, each step's source given back before the next.
    constexpr std::size_t kStep = std::size_t{1} << 20;
    std::vector<std::size_t> at(pieces.size() + 1, 0);
    for (std::size_t i = 0; i < pieces.size(); ++i) at[i + 1] = at[i] + pieces[i].size();
    std::string out;
    out.resize_and_overwrite(at.back(), [&](char* p, std::size_t size) {
        const std::size_t n = pieces.size();
        const std::size_t threads = std::max<std::size_t>(1, std::min(n, hardware_threads()));
        parallel_tasks(threads, [&](std::size_t k) {
            for (std::size_t i = n * k / threads; i < n * (k + 1) / threads; ++i) {
                char* src = pieces[i].data();
                const std::size_t len = pieces[i].size();
                for (std::size_t from = 0; from < len; from += kStep) {
                    const std::size_t step = std::min(kStep, len - from);
                    std::memcpy(p + at[i] + from, src + from, step);
                    if (step == kStep) release_pages(src + from, step);
                }
                std::string().swap(pieces[i]);
            }
        });
        return size;
    });
    return out;
}

namespace {
// The closes of `close_aside` that may go on at once, each on a thread of its own.
constexpr std::size_t kCloserSlots = 8;
}  // namespace

#if defined(BRIVOK_QUICK_END)
namespace {

long raw_call(long number, long a, long b, long c) noexcept {
    long out;
    asm volatile("syscall" : "=a"(out) : "a"(number), "D"(a), "S"(b), "d"(c) : "rcx", "r11", "memory");
    return out;
}

[[noreturn]] void raw_exit(int code) noexcept {
    for (;;) (void)raw_call(SYS_exit_group, code, 0, 0);
}

struct EndRange {
    std::uintptr_t from, to;
};

// What the threads of the end share, on the stack of the one that ends the process (never given
// back); the lists in a mapping of their own.
struct EndShared {
    static constexpr std::size_t kThreads = 16;
    // The end's threads, then the closes that go on through it.
    static constexpr std::size_t kKept = kThreads + kCloserSlots;
    std::atomic<std::size_t> ready{0}, done{0}, next{0};
    std::atomic<bool> go{false};
    std::uintptr_t stack[kKept] = {}, tls[kKept] = {};
    EndRange* ranges = nullptr;
    std::size_t count = 0;
};

// Pieces of this size are what the threads take in turn.
constexpr std::uintptr_t kEndPiece = std::uintptr_t{4} << 20;

void end_share(EndShared& s) noexcept {
    for (;;) {
        const std::size_t k = s.next.fetch_add(1, std::memory_order_relaxed);
        // The k-th piece: ranges are walked from the start, each cut into pieces of its own.
        std::size_t seen = 0;
        bool found = false;
        for (std::size_t i = 0; i < s.count && !found; ++i) {
            const std::size_t pieces = (s.ranges[i].to - s.ranges[i].from + kEndPiece - 1) / kEndPiece;
            if (k < seen + pieces) {
                const std::uintptr_t from = s.ranges[i].from + (k - seen) * kEndPiece;
                const std::uintptr_t to = std::min(s.ranges[i].to, from + kEndPiece);
                (void)raw_call(SYS_madvise, static_cast<long>(from), static_cast<long>(to - from), MADV_DONTNEED);
                found = true;
            }
            seen += pieces;
        }
        if (!found) return;
    }
}

std::uintptr_t here() noexcept {
    volatile char mark = 0;
    return reinterpret_cast<std::uintptr_t>(&mark);
}

// A helper of the end: its arguments come by value, so that once the memory goes it reads only
// its own stack and what `s` points to.
void end_worker(EndShared* s, std::size_t t) noexcept {
    s->stack[t] = here();
    s->tls[t] = reinterpret_cast<std::uintptr_t>(__builtin_thread_pointer());
    s->ready.fetch_add(1, std::memory_order_release);
    while (!s->go.load(std::memory_order_acquire)) (void)raw_call(SYS_sched_yield, 0, 0, 0);
    end_share(*s);
    s->done.fetch_add(1, std::memory_order_release);
    for (;;) (void)raw_call(SYS_pause, 0, 0, 0);
}

// Reads the process's mappings into `text`; false when they do not fit.
bool read_maps(char* text, std::size_t room, std::size_t& size) noexcept {
    const int fd = ::open("/proc/self/maps", O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    size = 0;
    for (;;) {
        const ssize_t got = ::read(fd, text + size, room - size);
        if (got <= 0) break;
        size += static_cast<std::size_t>(got);
        if (size == room) break;
    }
    (void)::close(fd);
    return size < room;
}

std::uintptr_t hex_at(std::string_view& line) noexcept {
    std::uintptr_t v = 0;
    std::size_t i = 0;
    for (; i < line.size(); ++i) {
        const char c = line[i];
        const int d = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
        if (d < 0) break;
        v = v * 16 + static_cast<std::uintptr_t>(d);
    }
    line.remove_prefix(i);
    return v;
}

// The private anonymous writable mappings (heaps and the allocator's own mappings) that hold
// nothing the end still uses: no thread's stack or thread block, not the given lists.
std::size_t end_ranges(std::string_view maps, const EndShared& s, std::size_t threads, std::uintptr_t keep_from,
                       std::uintptr_t keep_to, EndRange* out, std::size_t room) noexcept {
    std::size_t n = 0;
    while (!maps.empty() && n < room) {
        const std::size_t eol = maps.find('\n');
        std::string_view line = maps.substr(0, eol);
        maps.remove_prefix(eol == std::string_view::npos ? maps.size() : eol + 1);
        const std::uintptr_t from = hex_at(line);
        if (line.empty() || line[0] != '-') continue;
        line.remove_prefix(1);
        const std::uintptr_t to = hex_at(line);
        // " rw-p 00000000 00:00 0" and then no name, or the heap's.
        if (!line.starts_with(" rw-p 00000000 00:00 0")) continue;
        line.remove_prefix(22);
        while (line.starts_with(' ')) line.remove_prefix(1);
        if (!line.empty() && line != "[heap]" && !line.starts_with("[anon:")) continue;
        bool kept = from < keep_to && keep_from < to;
        for (std::size_t t = 0; t < threads && !kept; ++t) {
            kept = (s.stack[t] >= from && s.stack[t] < to) || (s.tls[t] >= from && s.tls[t] < to);
        }
        if (!kept && to > from) out[n++] = {from, to};
    }
    return n;
}

}  // namespace
#endif

namespace {

// The threads of `close_aside`, in fixed slots that the end reads without the heap. A slot's
// thread tells where its stack is before its close (Closing); one that finds the end has marked
// it (Parked) after its close stays off everything but that stack until the process is gone.
enum CloserState : int { kCloserFree, kCloserStarting, kCloserClosing, kCloserExiting, kCloserParked };
struct Closer {
    std::atomic<int> state{kCloserFree};
    std::uintptr_t stack = 0, tls = 0;
    std::thread thread;
};
struct Closers {
    std::mutex guard;
    Closer slot[kCloserSlots];
    ~Closers() {
        for (Closer& c : slot) {
            if (c.thread.joinable()) c.thread.join();
        }
    }
};
Closers& closers();

// A child made by fork() has none of its parent's threads: its slots start empty.
void forget_closers_in_child() noexcept {
    Closers& all = closers();
    new (&all.guard) std::mutex();
    for (Closer& c : all.slot) {
        new (&c.thread) std::thread();
        c.state.store(kCloserFree, std::memory_order_relaxed);
    }
}

Closers& closers() {
    static Closers all;
    static const bool watched = (::pthread_atfork(nullptr, nullptr, forget_closers_in_child), true);
    (void)watched;
    return all;
}

// Its arguments by value: once it is parked it reads nothing but its own stack.
[[gnu::noinline]] void close_in_slot(int fd, Closer* c) noexcept {
#if defined(BRIVOK_QUICK_END)
    c->stack = here();
    c->tls = reinterpret_cast<std::uintptr_t>(__builtin_thread_pointer());
#endif
    c->state.store(kCloserClosing, std::memory_order_release);
    (void)::close(fd);
    int closing = kCloserClosing;
    if (c->state.compare_exchange_strong(closing, kCloserExiting, std::memory_order_acq_rel)) return;
#if defined(BRIVOK_QUICK_END)
    for (;;) (void)raw_call(SYS_pause, 0, 0, 0);
#endif
}

}  // namespace

void close_aside(int fd) noexcept {
    Closers& all = closers();
    try {
        const std::scoped_lock lock(all.guard);
        for (Closer& c : all.slot) {
            const int state = c.state.load(std::memory_order_acquire);
            if (state != kCloserFree && state != kCloserExiting) continue;
            if (c.thread.joinable()) c.thread.join();
            c.state.store(kCloserStarting, std::memory_order_relaxed);
            try {
                c.thread = std::thread(close_in_slot, fd, &c);
                return;
            } catch (const std::system_error&) {
                c.state.store(kCloserFree, std::memory_order_relaxed);
                break;
            }
        }
    } catch (const std::system_error&) {
    }
    (void)::close(fd);
}

namespace {

// The thread of `trim_free_memory_aside`; `done` once it has given back what it could.
struct Trimming {
    std::mutex guard;
    std::thread thread;
    std::atomic<bool> done{false};
    ~Trimming() { wait(); }
    void wait() noexcept {
        try {
            const std::scoped_lock lock(guard);
            if (thread.joinable()) thread.join();
        } catch (const std::system_error&) {
        }
    }
};
Trimming& trimming();

// A child made by fork() has none of its parent's threads: nothing of it to wait for.
void forget_trimming_in_child() noexcept {
    Trimming& t = trimming();
    new (&t.guard) std::mutex();
    new (&t.thread) std::thread();
}

Trimming& trimming() {
    static Trimming t;
    static const bool watched = (::pthread_atfork(nullptr, nullptr, forget_trimming_in_child), true);
    (void)watched;
    return t;
}

}  // namespace

void trim_free_memory_aside() noexcept {
    Trimming& t = trimming();
    try {
        const std::scoped_lock lock(t.guard);
        if (t.thread.joinable()) {
            if (!t.done.load(std::memory_order_acquire)) return;
            t.thread.join();
        }
        t.done.store(false, std::memory_order_relaxed);
        t.thread = std::thread([&t] {
            trim_free_memory();
            t.done.store(true, std::memory_order_release);
        });
    } catch (const std::system_error&) {
    }
}

void end_process(int code) noexcept {
    (void)std::fflush(nullptr);
    // A trim still under way walks the heaps the end gives back.
    trimming().wait();
    // A thread its caller left running may still be on the memory the end hands back, or on its
    // own stack among it.
    end_left_running();
#if defined(BRIVOK_QUICK_END)
    const std::size_t threads = std::min(hardware_threads(), EndShared::kThreads);
    constexpr std::size_t kText = std::size_t{8} << 20, kRanges = std::size_t{1} << 16;
    const std::size_t bytes = kText + kRanges * sizeof(EndRange);
    void* room = threads < 2 ? MAP_FAILED
                             : ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (room == MAP_FAILED) std::exit(code);
    char* text = static_cast<char*>(room);
    EndShared s;
    s.stack[0] = here();
    s.tls[0] = reinterpret_cast<std::uintptr_t>(__builtin_thread_pointer());
    std::size_t started = 1;
    for (; started < threads; ++started) {
        try {
            std::thread(end_worker, &s, started).detach();
        } catch (...) {
            break;
        }
    }
    while (s.ready.load(std::memory_order_acquire) + 1 < started) (void)raw_call(SYS_sched_yield, 0, 0, 0);
    std::size_t size = 0;
    if (!read_maps(text, kText, size)) {
        // Too many mappings to tell apart: the usual end. The threads wait for nothing.
        std::exit(code);
    }
    // A close still going on goes on through the end on its own stack; one done is let finish.
    std::size_t kept = started;
    {
        Closers& all = closers();
        const std::scoped_lock lock(all.guard);
        for (Closer& c : all.slot) {
            int state = c.state.load(std::memory_order_acquire);
            while (state == kCloserStarting) {
                (void)raw_call(SYS_sched_yield, 0, 0, 0);
                state = c.state.load(std::memory_order_acquire);
            }
            if (state == kCloserClosing &&
                c.state.compare_exchange_strong(state, kCloserParked, std::memory_order_acq_rel)) {
                s.stack[kept] = c.stack;
                s.tls[kept] = c.tls;
                ++kept;
            } else if (c.thread.joinable()) {
                c.thread.join();
                c.state.store(kCloserFree, std::memory_order_relaxed);
            }
        }
    }
    s.ranges = reinterpret_cast<EndRange*>(text + kText);
    const auto keep_from = reinterpret_cast<std::uintptr_t>(room);
    s.count = end_ranges(std::string_view(text, size), s, kept, keep_from, keep_from + bytes, s.ranges, kRanges);
    s.go.store(true, std::memory_order_release);
    end_share(s);
    while (s.done.load(std::memory_order_acquire) + 1 < started) (void)raw_call(SYS_sched_yield, 0, 0, 0);
    raw_exit(code);
#else
    std::exit(code);
#endif
}

void trim_free_memory() noexcept {
#if defined(__GLIBC__)
    (void)::malloc_trim(0);
#endif
}

}  // namespace brivok_base
