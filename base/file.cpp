#include "base/file.hpp"

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <climits>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <random>
#include <string_view>
#include <stop_token>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "base/pages.hpp"
#include "base/parallel.hpp"

#include <dirent.h>
#include <sys/mman.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/uio.h>
#include <unistd.h>

namespace brivok_base {

namespace {

constexpr std::string_view kTempSuffix = ".brivok-tmp";

FileError system_error(int err) { return FileError{FileError::Kind::System, std::strerror(err)}; }

class Fd {
public:
    explicit Fd(int fd) : fd_(fd) {}
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    Fd& operator=(Fd&& other) noexcept {
        if (this != &other) {
            if (fd_ >= 0) ::close(fd_);
            fd_ = std::exchange(other.fd_, -1);
        }
        return *this;
    }
    ~Fd() {
        if (fd_ >= 0) ::close(fd_);
    }
    int get() const { return fd_; }
    // Gives the descriptor up without closing it.
    int release() { return std::exchange(fd_, -1); }
    // Closes now and reports the failure of the close itself (a late write error).
    int close() {
        int r = ::close(fd_);
        fd_ = -1;
        return r;
    }

private:
    int fd_;
};

// The temporary files this process is writing, for the SIGINT/SIGTERM handler: fixed slots that
// the handler walks without allocating or locking. A slot is claimed (Filling), given its name
// (Named), and freed after the rename; the handler takes a named slot over (Removing) so that a
// slot is never refilled under it.
enum SlotState : int { Free, Filling, Named, Removing };
struct TempSlot {
    std::atomic<int> state{Free};
    pid_t owner = 0;  // a child made by fork() shares the table but not the files
    char path[PATH_MAX];
};
static_assert(std::atomic<int>::is_always_lock_free);
constexpr int kSlots = 32;
TempSlot g_slots[kSlots];

extern "C" void remove_temporaries_and_die(int sig) {
    const int saved = errno;
    const pid_t self = ::getpid();
    for (TempSlot& slot : g_slots) {
        int named = Named;
        if (slot.state.compare_exchange_strong(named, Removing) && slot.owner == self) ::unlink(slot.path);
    }
    // The default action, now: the process ends as the signal says.
    struct sigaction dfl {};
    dfl.sa_handler = SIG_DFL;
    ::sigemptyset(&dfl.sa_mask);
    ::sigaction(sig, &dfl, nullptr);
    ::raise(sig);
    errno = saved;
}

// A program that handles or ignores the signal itself keeps its own way; only the default
// action (ending the process) gets the removal first.
void install_interrupt_cleanup() {
    static std::once_flag once;
    std::call_once(once, [] {
        for (int sig : {SIGINT, SIGTERM}) {
            struct sigaction old {};
            if (::sigaction(sig, nullptr, &old) != 0) continue;
            if ((old.sa_flags & SA_SIGINFO) != 0 || old.sa_handler != SIG_DFL) continue;
            struct sigaction sa {};
            sa.sa_handler = remove_temporaries_and_die;
            ::sigemptyset(&sa.sa_mask);
            ::sigaddset(&sa.sa_mask, SIGINT);
            ::sigaddset(&sa.sa_mask, SIGTERM);
            sa.sa_flags = SA_RESTART;
            ::sigaction(sig, &sa, nullptr);
        }
    });
}

// Registers a temporary name before the file exists, so that no moment leaves a file the
// handler does not know. Without a free slot (or with an overlong name) the file is simply not
// removed on a signal; a later save of the same target removes it.
class TempGuard {
public:
    explicit TempGuard(const std::string& path) {
        if (path.size() >= PATH_MAX) return;
        for (TempSlot& s : g_slots) {
            int free = Free;
            if (!s.state.compare_exchange_strong(free, Filling)) continue;
            s.owner = ::getpid();
            std::memcpy(s.path, path.c_str(), path.size() + 1);
            s.state.store(Named, std::memory_order_release);
            slot_ = &s;
            return;
        }
    }
    TempGuard(const TempGuard&) = delete;
    TempGuard& operator=(const TempGuard&) = delete;
    ~TempGuard() {
        if (slot_ == nullptr) return;
        // A slot the handler has taken over stays taken: the process is ending.
        int named = Named;
        slot_->state.compare_exchange_strong(named, Free);
    }

private:
    TempSlot* slot_ = nullptr;
};

// What a temporary name adds to the file name it starts with, at most: "." pid "-" two 64-bit
// numbers in hex, then the suffix.
constexpr std::size_t kTempTail = 1 + 20 + 1 + 32 + kTempSuffix.size();

// The start of the temporary names of the file `name` (a name within one folder): the name, cut
// where a longer one would leave a temporary name past the longest name a folder holds, so that
// a file whose name is near that length is saved too. Not cut inside a UTF-8 character.
std::string_view temp_stem(std::string_view name) {
    constexpr std::size_t keep = NAME_MAX - kTempTail;
    if (name.size() <= keep) return name;
    std::size_t n = keep;
    while (n > 0 && (static_cast<unsigned char>(name[n]) & 0xC0) == 0x80) --n;
    return name.substr(0, n);
}

// The name of a temporary file of `target`: "<target's name>.<pid>-<hex>.brivok-tmp" in its
// folder, the name cut by `temp_stem`. The pid tells a later save whether the writer still runs;
// the random part keeps the name unpredictable.
std::string temp_name(const std::string& target) {
    static std::atomic<std::uint64_t> counter{0};
    thread_local std::mt19937_64 rng{std::random_device{}()};
    char part[64];
    std::snprintf(part, sizeof part, ".%ld-%016llx%llx", static_cast<long>(::getpid()),
                  static_cast<unsigned long long>(rng()), static_cast<unsigned long long>(counter.fetch_add(1)));
    const std::size_t slash = target.rfind('/');
    const std::size_t name_at = slash == std::string::npos ? 0 : slash + 1;
    std::string out = target.substr(0, name_at);
    out += temp_stem(std::string_view(target).substr(name_at));
    return out + part + std::string(kTempSuffix);
}

// The pid in a temporary name of the file `base` (a name within one folder), or 0 when `name` is
// not one: "<base>.<digits>-<hex digits>.brivok-tmp".
pid_t temp_writer(std::string_view name, std::string_view base) {
    if (!name.starts_with(base) || !name.ends_with(kTempSuffix)) return 0;
    name.remove_prefix(base.size());
    name.remove_suffix(kTempSuffix.size());
    if (name.empty() || name.front() != '.') return 0;
    name.remove_prefix(1);
    long pid = 0;
    auto [end, ec] = std::from_chars(name.data(), name.data() + name.size(), pid);
    if (ec != std::errc{} || pid <= 0 || end == name.data() + name.size() || *end != '-') return 0;
    std::string_view rest(end + 1, name.data() + name.size());
    if (rest.empty()) return 0;
    for (char c : rest) {
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return 0;
    }
    return static_cast<pid_t>(pid);
}

// Removes the temporary files of `target` that writers which no longer run left behind. A file
// is kept while its pid runs (it may be a different program by now: kept all the same) and
// while anyone holds its lock (a writer in another pid namespace or on another host).
// The folder that holds `target`.
std::string folder_of(const std::string& target) {
    const std::size_t slash = target.rfind('/');
    return slash == std::string::npos ? "." : slash == 0 ? "/" : target.substr(0, slash);
}

// Flushes the entries of folder `dir`; 0 where done or where the folder can't be opened or its
// file system keeps no such flush (nothing more can be done there), else the error.
int sync_folder(const std::string& dir) {
    const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return 0;
    Fd folder(fd);
    if (::fsync(fd) == 0) return 0;
    return errno == EINVAL || errno == ENOTSUP || errno == EROFS || errno == EBADF ? 0 : errno;
}

void remove_stale_temporaries(const std::string& target) {
    const std::size_t slash = target.rfind('/');
    const std::string dir = folder_of(target);
    const std::string_view base = temp_stem(slash == std::string::npos ? std::string_view(target)
                                                                         : std::string_view(target).substr(slash + 1));
    DIR* d = ::opendir(dir.c_str());
    if (d == nullptr) return;
    const int dfd = ::dirfd(d);
    while (const dirent* e = ::readdir(d)) {
        const pid_t pid = temp_writer(e->d_name, base);
        if (pid == 0 || pid == ::getpid()) continue;
        if (::kill(pid, 0) == 0 || errno != ESRCH) continue;
        const int fd = ::openat(dfd, e->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) continue;
        Fd file(fd);
        struct stat st {};
        if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) continue;
        if (::flock(fd, LOCK_SH | LOCK_NB) != 0) continue;
        ::unlinkat(dfd, e->d_name, 0);
    }
    ::closedir(d);
}

// The file a save of `path` replaces: `path`, or the end of its chain of symbolic links, so that
// a link stays a link and the file it points to gets the new content.
std::expected<std::string, FileError> resolve_links(const std::string& path) {
    std::string p = path;
    for (int hops = 0; hops < 40; ++hops) {
        struct stat st {};
        if (::lstat(p.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return p;
        std::string to(static_cast<std::size_t>(st.st_size > 0 ? st.st_size : PATH_MAX) + 1, '\0');
        const ssize_t n = ::readlink(p.c_str(), to.data(), to.size());
        if (n < 0) return std::unexpected(system_error(errno));
        if (static_cast<std::size_t>(n) >= to.size()) return std::unexpected(system_error(ENAMETOOLONG));
        to.resize(static_cast<std::size_t>(n));
        if (to.starts_with('/')) {
            p = std::move(to);
        } else {
            const std::size_t slash = p.rfind('/');
            p = slash == std::string::npos ? std::move(to) : p.substr(0, slash + 1) + to;
        }
    }
    return std::unexpected(system_error(ELOOP));
}

// Gives the new file the existing target's owner, group and permission bits, as far as this
// process may; 0 or the system's error. Where the group cannot be kept, the new group gets no
// more than both the old group and others had: nobody gains access by the save.
int copy_access(int fd, const struct stat& target) {
    if (::fchown(fd, target.st_uid, target.st_gid) != 0) (void)::fchown(fd, static_cast<uid_t>(-1), target.st_gid);
    struct stat now {};
    if (::fstat(fd, &now) != 0) return errno;
    mode_t mode = target.st_mode & 0777;
    if (now.st_gid != target.st_gid) mode &= ~(070 & ~((mode & 07) << 3));
    return ::fchmod(fd, mode) != 0 ? errno : 0;
}

}  // namespace

namespace {

// A regular file of at most `cap` bytes opened for reading, with the size seen at the start.
struct OpenedFile {
    int fd = -1;
    std::uint64_t size = 0;
};

FileError too_large(std::uint64_t cap) {
    return FileError{FileError::Kind::TooLarge, "larger than " + std::to_string(cap >> 20) + " MB"};
}

FileError not_regular() { return FileError{FileError::Kind::NotRegular, "not a regular file"}; }

std::expected<OpenedFile, FileError> open_regular(const std::string& path, std::uint64_t cap) {
    if (auto bad = bad_path(path)) return std::unexpected(std::move(*bad));
    // O_NONBLOCK keeps the open of a FIFO from waiting for a writer; the type test below refuses
    // it before any read.
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return std::unexpected(system_error(errno));
    struct stat st {};
    const int err = ::fstat(fd, &st) != 0 ? errno : 0;
    if (err != 0 || !S_ISREG(st.st_mode) || static_cast<std::uint64_t>(st.st_size) > cap) {
        ::close(fd);
        if (err != 0) return std::unexpected(system_error(err));
        if (!S_ISREG(st.st_mode)) return std::unexpected(not_regular());
        return std::unexpected(too_large(cap));
    }
    return OpenedFile{fd, static_cast<std::uint64_t>(st.st_size)};
}

// The file from its current offset to its end, within the cap.
std::expected<std::vector<std::uint8_t>, FileError> read_to_end(int fd, std::uint64_t size_hint, std::uint64_t cap) {
    std::vector<std::uint8_t> out;
    out.reserve(static_cast<std::size_t>(size_hint));
    std::uint8_t chunk[65536];
    for (;;) {
        ssize_t n = ::read(fd, chunk, sizeof chunk);
        if (n < 0) {
            if (errno == EINTR) continue;
            return std::unexpected(system_error(errno));
        }
        if (n == 0) break;
        // The file may grow while it is read: the cap holds for what is read, not for the size
        // seen at the start.
        if (out.size() + static_cast<std::size_t>(n) > cap) return std::unexpected(too_large(cap));
        out.insert(out.end(), chunk, chunk + n);
    }
    return out;
}

// Writes all of `bytes` at `at`; 0, or the system's error.
int pwrite_all(int fd, std::string_view bytes, std::uint64_t at) {
    while (!bytes.empty()) {
        const ssize_t n = ::pwrite(fd, bytes.data(), bytes.size(), static_cast<off_t>(at));
        if (n < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        if (n == 0) return EIO;
        bytes.remove_prefix(static_cast<std::size_t>(n));
        at += static_cast<std::uint64_t>(n);
    }
    return 0;
}

// Reads [from, to) of the file into `dst`; 0, the errno of a failure, or -1 where the file ended
// first.
int pread_all(int fd, std::uint8_t* dst, std::uint64_t from, std::uint64_t to) {
    while (from < to) {
        const ssize_t n = ::pread(fd, dst + from, static_cast<std::size_t>(to - from), static_cast<off_t>(from));
        if (n < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        if (n == 0) return -1;
        from += static_cast<std::uint64_t>(n);
    }
    return 0;
}

// The large files read as mappings of the file itself, for the SIGBUS handler: fixed slots that
// it walks without allocating or locking. A slot is claimed (`used`), given its range (`end`
// before `begin`, which the handler tests first) and let go before the mapping is.
struct MappedSlot {
    std::atomic<bool> used{false};
    std::atomic<std::uintptr_t> begin{0}, end{0};
    std::atomic<bool> shrank{false};
};
constexpr std::size_t kMappedSlots = 32;
MappedSlot g_mapped[kMappedSlots];
std::uintptr_t g_page_size = 4096;
struct sigaction g_bus_before {};

// A page of a mapped file that has lost its end since it was mapped faults with SIGBUS: the pages
// from there to the mapping's end become zeros, the bytes as the reader then sees them, and the
// slot notes that the file shrank. Any other SIGBUS goes where it went before.
extern "C" void mapped_file_fault(int sig, siginfo_t* info, void* context) {
    const auto at = reinterpret_cast<std::uintptr_t>(info->si_addr);
    for (MappedSlot& slot : g_mapped) {
        const std::uintptr_t begin = slot.begin.load(std::memory_order_acquire);
        const std::uintptr_t end = slot.end.load(std::memory_order_acquire);
        if (begin == 0 || at < begin || at >= end) continue;
        const std::uintptr_t page = at / g_page_size * g_page_size;
        void* zeros = ::mmap(reinterpret_cast<void*>(page), end - page, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0);
        if (zeros == MAP_FAILED) break;
        slot.shrank.store(true, std::memory_order_release);
        return;
    }
    if ((g_bus_before.sa_flags & SA_SIGINFO) != 0 && g_bus_before.sa_sigaction != nullptr) {
        g_bus_before.sa_sigaction(sig, info, context);
        return;
    }
    if (g_bus_before.sa_handler != SIG_DFL && g_bus_before.sa_handler != SIG_IGN) {
        g_bus_before.sa_handler(sig);
        return;
    }
    // The fault comes again on return, with the default action.
    struct sigaction dfl {};
    dfl.sa_handler = SIG_DFL;
    ::sigemptyset(&dfl.sa_mask);
    ::sigaction(sig, &dfl, nullptr);
}

bool install_mapped_file_guard() {
    static std::once_flag once;
    static bool installed = false;
    std::call_once(once, [] {
        const long page = ::sysconf(_SC_PAGESIZE);
        if (page <= 0) return;
        g_page_size = static_cast<std::uintptr_t>(page);
        struct sigaction sa {};
        sa.sa_sigaction = mapped_file_fault;
        ::sigemptyset(&sa.sa_mask);
        sa.sa_flags = SA_SIGINFO | SA_RESTART;
        installed = ::sigaction(SIGBUS, &sa, &g_bus_before) == 0;
    });
    return installed;
}

// A free slot for a mapping of `bytes` bytes at `p`, or -1 when all are taken.
int claim_mapped_slot(const void* p, std::size_t bytes) {
    for (std::size_t k = 0; k < kMappedSlots; ++k) {
        bool free_slot = false;
        if (!g_mapped[k].used.compare_exchange_strong(free_slot, true)) continue;
        const auto begin = reinterpret_cast<std::uintptr_t>(p);
        g_mapped[k].shrank.store(false, std::memory_order_relaxed);
        g_mapped[k].end.store(begin + (bytes + g_page_size - 1) / g_page_size * g_page_size, std::memory_order_release);
        g_mapped[k].begin.store(begin, std::memory_order_release);
        return static_cast<int>(k);
    }
    return -1;
}

void free_mapped_slot(int k) {
    if (k < 0) return;
    g_mapped[k].begin.store(0, std::memory_order_release);
    g_mapped[k].end.store(0, std::memory_order_release);
    g_mapped[k].used.store(false, std::memory_order_release);
}

// Below this a file is read in one stream; above it, by parts side by side into fresh pages
// (faulting the pages in and copying them out of the page cache is most of a large read).
constexpr std::uint64_t kPartsFrom = std::uint64_t{16} << 20;
constexpr std::uint64_t kPart = std::uint64_t{8} << 20;

}  // namespace

std::optional<FileError> bad_path(std::string_view path) {
    if (path.empty()) return FileError{FileError::Kind::BadPath, "no file name given"};
    if (path.find('\0') != std::string_view::npos) return FileError{FileError::Kind::BadPath, "the path holds a NUL character"};
    return std::nullopt;
}

std::expected<std::vector<std::uint8_t>, FileError> read_file(const std::string& path, std::uint64_t cap) {
    auto opened = open_regular(path, cap);
    if (!opened) return std::unexpected(opened.error());
    Fd file(opened->fd);
    return read_to_end(file.get(), opened->size, cap);
}

FileBytes::FileBytes(FileBytes&& other) noexcept
    : vec_(std::move(other.vec_)),
      pages_(std::exchange(other.pages_, nullptr)),
      mapped_(std::exchange(other.mapped_, 0)),
      size_(std::exchange(other.size_, 0)),
      slot_(std::exchange(other.slot_, -1)) {}

FileBytes& FileBytes::operator=(FileBytes&& other) noexcept {
    if (this != &other) {
        FileBytes old(std::move(*this));
        vec_ = std::move(other.vec_);
        pages_ = std::exchange(other.pages_, nullptr);
        mapped_ = std::exchange(other.mapped_, 0);
        size_ = std::exchange(other.size_, 0);
        slot_ = std::exchange(other.slot_, -1);
    }
    return *this;
}

FileBytes::~FileBytes() {
    free_mapped_slot(slot_);
    if (pages_ != nullptr) ::munmap(pages_, mapped_);
}

bool FileBytes::shrank() const { return slot_ >= 0 && g_mapped[slot_].shrank.load(std::memory_order_acquire); }

void release_read_pages(const void* p, std::size_t n) noexcept {
    const auto from = reinterpret_cast<std::uintptr_t>(p);
    for (const MappedSlot& slot : g_mapped) {
        const std::uintptr_t begin = slot.begin.load(std::memory_order_acquire);
        const std::uintptr_t end = slot.end.load(std::memory_order_acquire);
        if (begin == 0 || from < begin || from >= end || n > end - from) continue;
        // Whole pages inside the range only. The mapping is of the file and never written, so a
        // page let go comes back from the file, as it was, should it be read again.
        const std::uintptr_t first = (from + g_page_size - 1) / g_page_size * g_page_size;
        const std::uintptr_t last = (from + n) / g_page_size * g_page_size;
        if (last > first) (void)::madvise(reinterpret_cast<void*>(first), last - first, MADV_DONTNEED);
        return;
    }
}

void release_read_pages_apart(const void* p, std::size_t n) noexcept {
    constexpr std::size_t kPiece = std::size_t{4} << 20;
    const std::size_t pieces = std::min(hardware_threads(), n / kPiece);
    if (pieces < 2) return release_read_pages(p, n);
    const auto from = reinterpret_cast<std::uintptr_t>(p);
    // Cut at whole pages, so that no page lies across two pieces and stays.
    auto cut = [&](std::size_t k) {
        return k == 0 ? from : k == pieces ? from + n : (from + n / pieces * k) / g_page_size * g_page_size;
    };
    try {
        parallel_tasks(pieces, [&](std::size_t k) {
            release_read_pages(reinterpret_cast<const void*>(cut(k)), cut(k + 1) - cut(k));
        });
    } catch (...) {
        release_read_pages(p, n);
    }
}

std::expected<FileBytes, FileError> read_file_bytes(const std::string& path, std::uint64_t cap) {
    auto opened = open_regular(path, cap);
    if (!opened) return std::unexpected(opened.error());
    Fd file(opened->fd);
    const std::uint64_t size = opened->size;
    auto streamed = [&]() -> std::expected<FileBytes, FileError> {
        if (::lseek(file.get(), 0, SEEK_SET) != 0) return std::unexpected(system_error(errno));
        auto bytes = read_to_end(file.get(), size, cap);
        if (!bytes) return std::unexpected(bytes.error());
        return FileBytes(std::move(*bytes));
    };
    if (size < kPartsFrom) return streamed();

    // The file mapped as it is: no copy, and pages that the reader may let go as it is done with
    // them. A file that loses its end while it is read gives zeros from there and is told by
    // `shrank`.
    if (install_mapped_file_guard()) {
        void* mapped = ::mmap(nullptr, static_cast<std::size_t>(size), PROT_READ, MAP_PRIVATE, file.get(), 0);
        if (mapped != MAP_FAILED) {
            FileBytes out;
            out.slot_ = claim_mapped_slot(mapped, static_cast<std::size_t>(size));
            if (out.slot_ >= 0) {
                out.pages_ = static_cast<std::uint8_t*>(mapped);
                out.mapped_ = static_cast<std::size_t>(size);
                out.size_ = static_cast<std::size_t>(size);
                (void)::madvise(mapped, out.mapped_, MADV_WILLNEED);
                return out;
            }
            ::munmap(mapped, static_cast<std::size_t>(size));
        }
    }

    FileBytes out;
    out.mapped_ = static_cast<std::size_t>(size);
    void* pages = ::mmap(nullptr, out.mapped_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (pages == MAP_FAILED) return streamed();
    out.pages_ = static_cast<std::uint8_t*>(pages);
    const std::size_t parts = static_cast<std::size_t>((size + kPart - 1) / kPart);
    std::vector<int> failed(parts, 0);
    parallel_runs(parts, 1, [&](std::size_t from, std::size_t to) {
        for (std::size_t k = from; k < to; ++k)
            failed[k] = pread_all(file.get(), out.pages_, k * kPart, std::min<std::uint64_t>(size, (k + 1) * kPart));
    });
    for (int err : failed) {
        if (err > 0) return std::unexpected(system_error(err));
    }
    // A file that shrank or grew while it was read is read again in one stream, as the small ones.
    std::uint8_t probe = 0;
    ssize_t more = 0;
    do {
        more = ::pread(file.get(), &probe, 1, static_cast<off_t>(size));
    } while (more < 0 && errno == EINTR);
    if (more < 0) return std::unexpected(system_error(errno));
    if (more > 0 || std::find(failed.begin(), failed.end(), -1) != failed.end()) return streamed();
    out.size_ = static_cast<std::size_t>(size);
    return out;
}

namespace {

constexpr std::uint64_t kReserveFrom = std::uint64_t{1} << 20;
constexpr std::size_t kWriteStep = std::size_t{8} << 20;
// How much a large file grows between the flushes made while it is written.
constexpr std::uint64_t kFlushStep = std::uint64_t{32} << 20;

// Flushes the bytes of a large file written so far to the disk on a thread of its own, while
// the rest is made and written: a disk that keeps written data in a cache of its own until a
// flush then has little left for the flush at the end. What a flush put on the disk leaves the
// file cache (the file reads back from the disk), so that the pages written next take that
// memory again. The failure of a flush is kept for the write to report, since the system tells it
// once only. Without a thread, nothing is flushed early.
class EarlyFlush {
public:
    explicit EarlyFlush(int fd) : fd_(fd) {
        try {
            thread_ = std::jthread([this] { run(); });
        } catch (const std::system_error&) {
        }
    }
    EarlyFlush(const EarlyFlush&) = delete;
    EarlyFlush& operator=(const EarlyFlush&) = delete;
    ~EarlyFlush() { (void)stop(); }
    // The file now holds `bytes` bytes written.
    void written(std::uint64_t bytes) {
        if (!thread_.joinable()) return;
        {
            std::lock_guard lock(mutex_);
            written_ = bytes;
        }
        wake_.notify_one();
    }
    // No flush starts from now on; one under way goes on.
    void last() {
        if (!thread_.joinable()) return;
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        wake_.notify_one();
    }
    // Waits for the flush under way; the first failure of a flush, else 0.
    int stop() {
        if (thread_.joinable()) {
            {
                std::lock_guard lock(mutex_);
                stopping_ = true;
            }
            wake_.notify_one();
            thread_.join();
        }
        return error_;
    }

private:
    void run() {
        std::unique_lock lock(mutex_);
        std::uint64_t flushed = 0;
        for (;;) {
            wake_.wait(lock, [&] { return stopping_ || written_ - flushed >= kFlushStep; });
            if (stopping_) return;
            const std::uint64_t upto = written_;
            lock.unlock();
            const int err = ::fdatasync(fd_) != 0 ? errno : 0;
            if (err == 0) (void)::posix_fadvise(fd_, static_cast<off_t>(flushed), static_cast<off_t>(upto - flushed), POSIX_FADV_DONTNEED);
            lock.lock();
            if (err != 0 && error_ == 0) error_ = err;
            flushed = upto;
        }
    }

    int fd_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::uint64_t written_ = 0;
    bool stopping_ = false;
    int error_ = 0;
    std::jthread thread_;  // last: ends before the rest goes
};

// The rest of a large file written past the file cache, straight to the disk: the bytes gathered
// in aligned buffers, each written by a thread of its own while the next is filled. Through the
// cache, the one thread that writes takes a fresh page of memory for each page of the file (which
// the system may clear first) and the pages are flushed afterwards; here the disk takes the bytes
// from a few buffers used again and again, and the flush at the end has little left. Only on the
// local file systems known to take such writes; where the system refuses the first one, the
// same thread writes through the cache after all. The bytes before the first whole page of the
// rest, and those after its last whole buffer, go through the cache.
class DirectWrites {
public:
    // None where the file cannot be written so, or nothing could be had for it. `at` is where
    // the file's bytes end now; `reserved`: the room of the whole file is taken already.
    static std::unique_ptr<DirectWrites> start(int fd, std::uint64_t at, bool reserved) {
        struct statfs fs {};
        if (::fstatfs(fd, &fs) != 0 || !local_disk(fs)) return nullptr;
        std::unique_ptr<DirectWrites> w;
        try {
            w.reset(new DirectWrites(fd, at, reserved));
            w->free_.reserve(kBuffers);
            for (auto& b : w->buffers_) {
                b = static_cast<char*>(system_pages(kBuffer));
                w->free_.push_back(b);
            }
        } catch (const std::bad_alloc&) {
            return nullptr;
        }
        try {
            w->thread_ = std::jthread([p = w.get()] { p->run(); });
        } catch (const std::system_error&) {
            return nullptr;
        }
        return w;
    }
    DirectWrites(const DirectWrites&) = delete;
    DirectWrites& operator=(const DirectWrites&) = delete;
    ~DirectWrites() {
        {
            const std::scoped_lock lock(guard_);
            abandoned_ = true;
        }
        stop();
        for (char* b : buffers_) {
            if (b != nullptr) free_system_pages(b, kBuffer);
        }
    }

    // The next bytes of the file; 0, or the failure of a write before.
    int add(std::string_view bytes) {
        while (!bytes.empty()) {
            if (lead_ > 0) {
                // Up to the first whole page, through the cache: the buffers start on pages.
                const std::size_t n = std::min<std::size_t>(lead_, bytes.size());
                if (const int err = pwrite_all(fd_, bytes.substr(0, n), at_); err != 0) return err;
                at_ += n;
                lead_ -= n;
                bytes.remove_prefix(n);
                continue;
            }
            if (filling_ == nullptr && (filling_ = take_free()) == nullptr) return failed();
            const std::size_t n = std::min(kBuffer - filled_, bytes.size());
            std::memcpy(filling_ + filled_, bytes.data(), n);
            filled_ += n;
            bytes.remove_prefix(n);
            if (filled_ == kBuffer) hand_over();
        }
        return 0;
    }
    // Writes what is left (its last part through the cache), waits for the writes and leaves
    // the file as it was opened; 0, or the first failure.
    int finish() {
        stop();
        if (error_ == 0 && filling_ != nullptr && filled_ > 0) {
            error_ = pwrite_all(fd_, std::string_view(filling_, filled_), at_);
            at_ += filled_;
        }
        filled_ = 0;
        return error_;
    }

private:
    static constexpr std::size_t kBuffer = std::size_t{8} << 20;
    static constexpr std::size_t kBuffers = 3;
    static constexpr std::size_t kPage = 4096;

    // The writes handed over done (or given up after a failure), the file as it was opened.
    void stop() noexcept {
        if (thread_.joinable()) {
            {
                const std::scoped_lock lock(guard_);
                ending_ = true;
            }
            changed_.notify_all();
            thread_.join();
            (void)set_direct(fd_, false);
        }
    }

    // Turns the file's writes past the cache on or off; whether that was done.
    static bool set_direct(int fd, bool on) {
        const int flags = ::fcntl(fd, F_GETFL);
        return flags >= 0 && ::fcntl(fd, F_SETFL, on ? flags | O_DIRECT : flags & ~O_DIRECT) == 0;
    }

    static bool local_disk(const struct statfs& fs) {
        constexpr long kExt = 0xEF53, kXfs = 0x58465342, kBtrfs = 0x9123683E;
        return fs.f_type == kExt || fs.f_type == kXfs || fs.f_type == kBtrfs;
    }

    DirectWrites(int fd, std::uint64_t at, bool reserved)
        : fd_(fd), reserved_(reserved), at_(at), lead_((kPage - at % kPage) % kPage) {}

    char* take_free() {
        std::unique_lock lock(guard_);
        changed_.wait(lock, [this] { return !free_.empty() || error_ != 0; });
        if (error_ != 0) return nullptr;
        char* b = free_.back();
        free_.pop_back();
        return b;
    }
    int failed() {
        const std::scoped_lock lock(guard_);
        return error_;
    }
    void hand_over() {
        {
            const std::scoped_lock lock(guard_);
            full_.push_back({filling_, at_});
        }
        changed_.notify_all();
        at_ += kBuffer;
        filling_ = nullptr;
        filled_ = 0;
    }
    void run() {
        // Past the cache from the first buffer on: the bytes before it went through the cache.
        bool direct = false, tried = false;
        std::unique_lock lock(guard_);
        for (;;) {
            changed_.wait(lock, [this] { return ending_ || !full_.empty(); });
            if (full_.empty()) return;
            const Full f = full_.front();
            full_.pop_front();
            if (error_ != 0 || abandoned_) {
                free_.push_back(f.buffer);
                changed_.notify_all();
                continue;
            }
            lock.unlock();
            if (!tried) {
                tried = true;
                direct = set_direct(fd_, true);
            }
            const std::string_view bytes(f.buffer, kBuffer);
            // The room taken first: a disk that is full says so here rather than part way.
            int err = !reserved_ && ::fallocate(fd_, 0, static_cast<off_t>(f.at), static_cast<off_t>(kBuffer)) != 0 &&
                              errno == ENOSPC ? ENOSPC : 0;
            if (err == 0) err = pwrite_all(fd_, bytes, f.at);
            if (err == EINVAL && direct) {
                // The system takes no such write here after all: through the cache from now on.
                direct = false;
                err = set_direct(fd_, false) ? pwrite_all(fd_, bytes, f.at) : errno;
            }
            lock.lock();
            if (err != 0 && error_ == 0) error_ = err;
            free_.push_back(f.buffer);
            changed_.notify_all();
        }
    }

    struct Full {
        char* buffer;
        std::uint64_t at;
    };
    const int fd_;
    const bool reserved_;
    std::uint64_t at_;    // where the buffer being filled starts
    std::size_t lead_;    // bytes still to write through the cache up to a page's start
    char* filling_ = nullptr;
    std::size_t filled_ = 0;
    std::array<char*, kBuffers> buffers_{};
    std::mutex guard_;
    std::condition_variable changed_;
    std::vector<char*> free_;
    std::deque<Full> full_;
    bool ending_ = false;
    bool abandoned_ = false;  // the file goes: what is queued is not written
    int error_ = 0;
    std::jthread thread_;  // last: joined before the rest goes
};

std::atomic<bool> free_back_at_last_flush{false};

// The heaps' free memory given back (`trim_free_memory_aside`) once a flush has kept the save
// waiting this long, unless the flush ends first. With the file sent to the disk as it was
// written, the last flush is mostly over in a few milliseconds; a trim, on one thread, would
// then only lengthen the end, which gives all of the memory back on every core anyway.
constexpr auto kTrimAfter = std::chrono::milliseconds(30);

class TrimIfFlushIsLong {
public:
    TrimIfFlushIsLong() noexcept {
        try {
            waiter_ = std::jthread([this](std::stop_token stop) {
                std::unique_lock lock(guard_);
                (void)wake_.wait_for(lock, stop, kTrimAfter, [] { return false; });
                if (!stop.stop_requested()) trim_free_memory_aside();
            });
        } catch (const std::system_error&) {
            // Without a thread, the end gives the memory back.
        }
    }

private:
    std::mutex guard_;
    std::condition_variable_any wake_;
    std::jthread waiter_;  // last: stopped and joined before the rest goes
};

// Most pieces one write takes.
constexpr std::size_t kBatchMost = IOV_MAX;

// `next()` gives the pieces in order (views valid until `release(n)` lets the first n given and
// not yet let go be freed), none at the end; `total`, when not none, is their length.
template <class Next, class Release, class Head>
std::expected<void, FileError> write_parts_atomic(const std::string& path, std::optional<std::uint64_t> total, Next&& next,
                                                  Release&& release, Head&& head_last) {
    if (auto bad = bad_path(path)) return std::unexpected(std::move(*bad));
    auto resolved = resolve_links(path);
    if (!resolved) return std::unexpected(resolved.error());
    const std::string& target = *resolved;
    struct stat existing {};
    const bool exists = ::stat(target.c_str(), &existing) == 0;
    // The rename would put a regular file in the place of a device or a pipe (or fail on a
    // folder with the system's puzzling text): such a target is not a file a save replaces.
    if (exists && !S_ISREG(existing.st_mode)) return std::unexpected(not_regular());
    const bool replaces = exists;
    // A file the user may not change keeps its content, even where the folder would allow the
    // rename.
    if (replaces && ::faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0 && errno == EACCES) {
        return std::unexpected(FileError{FileError::Kind::ReadOnly, "the file is read-only"});
    }
    install_interrupt_cleanup();
    std::string tmp;
    std::optional<TempGuard> guard;
    int fd = -1;
    // A collision with an existing name is only possible by chance or by someone planting
    // names; a few fresh tries settle it either way. A file that replaces another starts
    // private and gets the target's access below.
    for (int attempt = 0; attempt < 16; ++attempt) {
        tmp = temp_name(target);
        guard.reset();
        guard.emplace(tmp);
        fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, replaces ? 0600 : 0666);
        if (fd >= 0 || errno != EEXIST) break;
    }
    if (fd < 0) return std::unexpected(system_error(errno));
    Fd file(fd);
    // Made once the file is large (and gone before the file closes): the early flush, or the
    // writes past the cache of what follows.
    std::optional<EarlyFlush> early;
    std::unique_ptr<DirectWrites> direct;
    // Past the cache from where the file is large, once (see `DirectWrites`).
    bool direct_wanted = true;
    auto fail = [&](int err) -> std::expected<void, FileError> {
        direct.reset();
        early.reset();
        if (file.get() >= 0) file.close();
        ::unlink(tmp.c_str());
        return std::unexpected(system_error(err));
    };
    // Held until the file is closed: a save in another pid namespace or on another host sees
    // that the file is still being written.
    (void)::flock(fd, LOCK_EX | LOCK_NB);
    if (replaces) {
        if (int err = copy_access(fd, existing); err != 0) return fail(err);
    }
    // The blocks of a large file taken at once (of a file whose length is not known yet, piece
    // by piece): writing into them then costs less than growing the file page by page. Where
    // the file system cannot, the writes take them as before, and report a lack of room
    // themselves.
    const bool reserved = total && *total >= kReserveFrom;
    if (reserved) (void)::fallocate(fd, 0, 0, static_cast<off_t>(*total));
    // The cached pages of a large file this one replaces, let go beside the writing: the rename
    // that drops the old file would otherwise free them all itself. Only clean copies of what is
    // on the disk go; the old file stays whole until the rename. It is held open over the
    // rename, so that freeing its blocks (long, for a large file) waits for the last close, made
    // beside whatever follows the save. Declared before the thread, which is joined first.
    Fd old_file(-1);
    std::jthread dropping;
    if (replaces && static_cast<std::uint64_t>(existing.st_size) >= kReserveFrom) {
        try {
            dropping = std::jthread([&target, &old_file] {
                const int old = ::open(target.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
                if (old < 0) return;
                (void)::posix_fadvise(old, 0, 0, POSIX_FADV_DONTNEED);
                old_file = Fd(old);
            });
        } catch (const std::system_error&) {
        }
    }
    std::uint64_t at = 0;
    // Where the bytes not yet started on their way to the disk begin.
    std::uint64_t unsent = 0;
    // A source that throws (it could not make a piece) fails the write as an error and leaves
    // no temporary file behind; the exception goes no further.
    bool unmade = false;
    auto take = [&]() -> std::optional<std::string_view> {
        try {
            return next();
        } catch (...) {
            unmade = true;
            return std::nullopt;
        }
    };
    auto note_written = [&](std::uint64_t bytes) {
        // What follows goes past the cache, or is still to: no early flush.
        if (direct || (direct_wanted && bytes >= kFlushStep)) return;
        if (!early && bytes >= kFlushStep) early.emplace(fd);
        if (early) early->written(bytes);
    };
    // The writes past the cache begun where the file's `bytes` written end, once: whether they
    // were. Where they cannot be, the early flush takes the file from here.
    auto go_direct = [&](std::uint64_t bytes) {
        direct_wanted = false;
        direct = DirectWrites::start(fd, bytes, reserved);
        if (!direct) note_written(bytes);
        return direct != nullptr;
    };
    // Small pieces go together, up to a step at a time, in one call: each call of its own would
    // cost more than its bytes (the file's times are kept with every write).
    std::vector<iovec> batch;
    std::uint64_t batch_bytes = 0;
    std::size_t given = 0;  // pieces taken and not yet let go
    auto flush = [&](std::size_t keep) -> int {
        if (!total && batch_bytes >= kReserveFrom)
            (void)::fallocate(fd, 0, static_cast<off_t>(at - batch_bytes), static_cast<off_t>(batch_bytes));
        for (std::size_t first = 0; first < batch.size();) {
            const ssize_t n = ::writev(fd, batch.data() + first, static_cast<int>(batch.size() - first));
            if (n < 0) {
                if (errno == EINTR) continue;
                return errno;
            }
            auto done = static_cast<std::size_t>(n);
            while (first < batch.size() && done >= batch[first].iov_len) done -= batch[first++].iov_len;
            if (done > 0) {
                batch[first].iov_base = static_cast<char*>(batch[first].iov_base) + done;
                batch[first].iov_len -= done;
            }
        }
        batch.clear();
        batch_bytes = 0;
        if (at - unsent >= kWriteStep) {
            (void)::sync_file_range(fd, static_cast<off_t>(unsent), static_cast<off_t>(at - unsent), SYNC_FILE_RANGE_WRITE);
            unsent = at;
        }
        note_written(at);
        release(given - keep);
        given = keep;
        return 0;
    };
    while (const std::optional<std::string_view> part = take()) {
        ++given;
        if (direct_wanted && at >= kFlushStep) {
            // What is gathered goes first, through the cache; the rest past it from this piece on.
            if (!batch.empty()) {
                if (int err = flush(1); err != 0) return fail(err);
            }
            go_direct(at);
        }
        if (direct) {
            if (int err = direct->add(*part); err != 0) return fail(err);
            at += part->size();
            release(given);
            given = 0;
            continue;
        }
        if (part->size() < kReserveFrom) {
            if (!part->empty()) {
                batch.push_back(iovec{const_cast<char*>(part->data()), part->size()});
                batch_bytes += part->size();
                at += part->size();
            }
            if (batch_bytes >= kWriteStep || batch.size() == kBatchMost) {
                if (int err = flush(0); err != 0) return fail(err);
            }
            continue;
        }
        if (!batch.empty()) {
            if (int err = flush(1); err != 0) return fail(err);
        }
        const char* p = part->data();
        std::size_t left = part->size();
        const std::uint64_t from = at, size = left;
        if (!total) (void)::fallocate(fd, 0, static_cast<off_t>(from), static_cast<off_t>(size));
        at += left;
        // A large piece goes in steps, each started on its way to the disk as soon as it is
        // written (and at its end), while the next ones are made and written: the flush at the
        // end then waits for little more than the last.
        while (left > 0) {
            ssize_t n = ::write(fd, p, std::min<std::size_t>(left, kWriteStep));
            if (n < 0) {
                if (errno == EINTR) continue;
                return fail(errno);
            }
            p += n;
            left -= static_cast<std::size_t>(n);
            const std::uint64_t done = from + (size - left);
            if (done - unsent >= kWriteStep || left == 0) {
                (void)::sync_file_range(fd, static_cast<off_t>(unsent), static_cast<off_t>(done - unsent), SYNC_FILE_RANGE_WRITE);
                unsent = done;
                note_written(done);
            }
            // A piece that takes the file past its first steps: its rest past the cache.
            if (left > 0 && direct_wanted && done >= kFlushStep && go_direct(done)) {
                if (int err = direct->add(std::string_view(p, left)); err != 0) return fail(err);
                left = 0;
            }
        }
        release(given);
        given = 0;
    }
    if (int err = flush(0); err != 0) return fail(err);
    if (direct) {
        if (int err = direct->finish(); err != 0) return fail(err);
        direct.reset();
    }
    if (unmade) return fail(ENOMEM);
    std::string head;
    try {
        head = head_last();
    } catch (...) {
        return fail(ENOMEM);
    }
    // A head longer than the pieces would leave a hole's zeros in the file.
    if (head.size() > at) return fail(EINVAL);
    if (int err = pwrite_all(fd, head, 0); err != 0) return fail(err);
    // The last flush need not wait for one started early: it covers what that one does, and
    // begins while that one's data is still on its way. A failure either reports is the save's.
    if (early) early->last();
    std::optional<TrimIfFlushIsLong> trim;
    if (early && free_back_at_last_flush.load(std::memory_order_relaxed)) trim.emplace();
    const int synced = ::fsync(fd) != 0 ? errno : 0;
    if (early) {
        if (const int err = early->stop(); err != 0) return fail(err);
    }
    trim.reset();
    if (synced != 0) return fail(synced);
    early.reset();
    if (file.close() != 0) return fail(errno);
    if (dropping.joinable()) dropping.join();
    if (::rename(tmp.c_str(), target.c_str()) != 0) return fail(errno);
    if (const int old = old_file.release(); old >= 0) brivok_base::close_aside(old);
    remove_stale_temporaries(target);
    // The new name lasts a power loss only once its folder's entry is on the disk: until then a
    // save reported as done could come back as the old file.
    if (const int err = sync_folder(folder_of(target)); err != 0) return std::unexpected(system_error(err));
    return {};
}

std::expected<void, FileError> write_parts_atomic(const std::string& path, std::span<const std::string_view> parts) {
    std::uint64_t total = 0;
    for (std::string_view part : parts) total += part.size();
    std::size_t i = 0;
    return write_parts_atomic(
        path, total,
        [&]() -> std::optional<std::string_view> {
            if (i == parts.size()) return std::nullopt;
            return parts[i++];
        },
        [](std::size_t) {}, [] { return std::string(); });
}

}  // namespace

void give_back_free_memory_at_last_flush(bool on) noexcept { free_back_at_last_flush.store(on, std::memory_order_relaxed); }

std::expected<void, FileError> write_file_atomic(const std::string& path,
                                                 std::span<const std::uint8_t> bytes) {
    const std::string_view one[] = {std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size())};
    return write_parts_atomic(path, one);
}

std::expected<void, FileError> write_file_atomic(const std::string& path, std::string_view bytes) {
    const std::string_view one[] = {bytes};
    return write_parts_atomic(path, one);
}

std::expected<void, FileError> write_file_atomic(const std::string& path, std::span<const std::string> pieces) {
    std::vector<std::string_view> parts(pieces.begin(), pieces.end());
    return write_parts_atomic(path, parts);
}

std::expected<void, FileError> write_file_atomic(const std::string& path, PieceSource& source) {
    // Each piece is let go once written, while the source makes the next ones. A deque keeps the
    // pieces held in place (a short text lives inside its string).
    std::deque<std::string> held;
    return write_parts_atomic(
        path, std::nullopt,
        [&]() -> std::optional<std::string_view> {
            std::optional<std::string> more = source.next();
            if (!more) return std::nullopt;
            held.push_back(std::move(*more));
            return std::string_view(held.back());
        },
        [&](std::size_t n) {
            for (; n > 0 && !held.empty(); --n) held.pop_front();
        },
        [&] { return source.head_last(); });
}

}  // namespace brivok_base
