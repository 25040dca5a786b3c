#include "base/file.hpp"
#include "base/pages.hpp"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <expected>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <new>
#include <optional>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include <grp.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace fs = std::filesystem;
using namespace brivok_base;

// Named rather than anonymous: the test classes derived from it have external linkage.
namespace file_test {

class TempDir : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() /
               ("brivok_os_" + std::to_string(::getpid()) + "_" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }
    std::string path(const char* name) const { return (dir_ / name).string(); }
    // Every name in the directory except the ones given.
    std::vector<std::string> others(std::initializer_list<const char*> known) const {
        std::vector<std::string> out;
        for (const auto& e : fs::directory_iterator(dir_)) {
            std::string n = e.path().filename().string();
            if (std::find(known.begin(), known.end(), n) == known.end()) out.push_back(n);
        }
        return out;
    }
    static void put(const std::string& p, std::string_view text) { std::ofstream(p) << text; }
    static std::string get(const std::string& p) {
        std::ifstream in(p);
        return {std::istreambuf_iterator<char>(in), {}};
    }
    fs::path dir_;
};

}  // namespace file_test

using ReadFile = file_test::TempDir;
using AtomicWrite = file_test::TempDir;

TEST_F(ReadFile, ReadsRegularFilesWholeWithinTheCap) {
    put(path("a.txt"), "hello");
    auto r = read_file(path("a.txt"));
    ASSERT_TRUE(r);
    EXPECT_EQ(std::string(r->begin(), r->end()), "hello");
    auto capped = read_file(path("a.txt"), 4);
    ASSERT_FALSE(capped);
    EXPECT_EQ(capped.error().kind, FileError::Kind::TooLarge);
    EXPECT_TRUE(read_file(path("a.txt"), 5));
    put(path("big"), std::string((1u << 20) + 1, 'x'));
    auto big = read_file(path("big"), std::uint64_t{1} << 20);
    ASSERT_FALSE(big);
    EXPECT_EQ(big.error().reason, "larger than 1 MB");
}

TEST_F(ReadFile, RefusesWhatIsNotARegularFile) {
    auto dir = read_file(dir_.string());
    ASSERT_FALSE(dir);
    EXPECT_EQ(dir.error().kind, FileError::Kind::NotRegular);
    EXPECT_EQ(dir.error().reason, "not a regular file");
    // A pipe without a writer must not block the read.
    ASSERT_EQ(::mkfifo(path("fifo").c_str(), 0600), 0);
    auto fifo = read_file(path("fifo"));
    ASSERT_FALSE(fifo);
    EXPECT_EQ(fifo.error().kind, FileError::Kind::NotRegular);
    auto missing = read_file(path("missing"));
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().kind, FileError::Kind::System);
    EXPECT_EQ(missing.error().reason, "No such file or directory");
}

TEST_F(AtomicWrite, ReplacesTheTargetAndLeavesNoTemporaryFile) {
    put(path("t.dxf"), "old");
    ASSERT_TRUE(write_file_atomic(path("t.dxf"), std::string_view("new content")));
    EXPECT_EQ(get(path("t.dxf")), "new content");
    ASSERT_TRUE(write_file_atomic(path("fresh.dxf"), std::string_view("")));
    EXPECT_EQ(get(path("fresh.dxf")), "");
    // Pieces go one after the other, empty ones included.
    const std::vector<std::string> pieces = {"in ", "", "pieces", std::string(70000, 'z'), ""};
    ASSERT_TRUE(write_file_atomic(path("t.dxf"), std::span<const std::string>(pieces)));
    EXPECT_EQ(get(path("t.dxf")), "in pieces" + std::string(70000, 'z'));
    // A large file, its room taken at once, is as long as its pieces, not a byte more.
    const std::vector<std::string> large = {std::string((std::size_t{3} << 20) + 7, 'a'), "", std::string(5, 'b')};
    ASSERT_TRUE(write_file_atomic(path("t.dxf"), std::span<const std::string>(large)));
    EXPECT_EQ(get(path("t.dxf")), large[0] + large[2]);
    // A piece longer than the steps it is written in: every byte once, in its place.
    std::string stepped((std::size_t{17} << 20) + 3, '\0');
    for (std::size_t i = 0; i < stepped.size(); ++i) stepped[i] = static_cast<char>(i % 251);
    ASSERT_TRUE(write_file_atomic(path("t.dxf"), std::string_view(stepped)));
    EXPECT_TRUE(get(path("t.dxf")) == stepped);
    // Many small pieces, more than a step of the write together, between large ones: each once,
    // in its place.
    std::vector<std::string> small;
    std::string expected;
    for (std::size_t i = 0; i < 2500; ++i) {
        small.emplace_back(i % 1000 == 999 ? (std::size_t{1} << 20) + i : 4093 + i % 61, static_cast<char>('a' + i % 26));
        expected += small.back();
    }
    PieceList many(small);
    ASSERT_TRUE(write_file_atomic(path("t.dxf"), many));
    EXPECT_TRUE(get(path("t.dxf")) == expected);
    // Pieces taken from a source as it makes them, their room taken piece by piece.
    PieceList source({std::string((std::size_t{2} << 20) + 1, 'c'), "", "d", std::string(std::size_t{1} << 20, 'e')});
    ASSERT_TRUE(write_file_atomic(path("t.dxf"), source));
    EXPECT_EQ(get(path("t.dxf")), std::string((std::size_t{2} << 20) + 1, 'c') + "d" + std::string(std::size_t{1} << 20, 'e'));
    // A source that cannot make its next piece leaves the target as it was and no temporary file.
    struct Failing final : PieceSource {
        int given = 0;
        std::optional<std::string> next() override {
            if (given++ == 0) return std::string("partial");
            throw std::bad_alloc();
        }
    } failing;
    const auto refused = write_file_atomic(path("t.dxf"), failing);
    ASSERT_FALSE(refused.has_value());
    EXPECT_FALSE(refused.error().reason.empty());
    EXPECT_EQ(get(path("t.dxf")), std::string((std::size_t{2} << 20) + 1, 'c') + "d" + std::string(std::size_t{1} << 20, 'e'));
    EXPECT_TRUE(others({"t.dxf", "fresh.dxf"}).empty());
}

// A file of many megabytes is flushed to the disk as it grows, beside the writing: every byte
// still lands once in its place, and a source that fails after some flushes leaves the target
// as it was and no temporary file (the flushing stops before the file goes).
TEST_F(AtomicWrite, AFileFlushedAsItGrowsIsWholeAndAFailureLaterKeepsTheTarget) {
    struct Patterned final : PieceSource {
        std::size_t pieces, given = 0;
        bool fail_at_end;
        Patterned(std::size_t n, bool fail) : pieces(n), fail_at_end(fail) {}
        std::optional<std::string> next() override {
            if (given == pieces) {
                if (fail_at_end) throw std::bad_alloc();
                return std::nullopt;
            }
            // Large pieces and small ones, so that both ways of writing run.
            std::string piece(given % 3 == 2 ? std::size_t{4000} : (std::size_t{3} << 20) + given, static_cast<char>('a' + given % 26));
            piece.front() = static_cast<char>(given);
            ++given;
            return piece;
        }
    };
    put(path("t.dxf"), "old");
    Patterned failing(36, true);
    const auto refused = write_file_atomic(path("t.dxf"), failing);
    ASSERT_FALSE(refused.has_value());
    EXPECT_EQ(get(path("t.dxf")), "old");
    EXPECT_TRUE(others({"t.dxf"}).empty());

    Patterned whole(36, false);
    ASSERT_TRUE(write_file_atomic(path("t.dxf"), whole));
    Patterned again(36, false);
    std::string expected;
    while (auto piece = again.next()) expected += *piece;
    ASSERT_GT(expected.size(), std::size_t{70} << 20);
    const auto written = read_file(path("t.dxf"));
    ASSERT_TRUE(written);
    EXPECT_TRUE(std::string_view(reinterpret_cast<const char*>(written->data()), written->size()) == expected);
    EXPECT_TRUE(others({"t.dxf"}).empty());
}

// With the heaps' free memory given back beside a long last flush (a process that ends once its
// file is written): the file is whole, and the quick end right after it, while a trim may still
// be under way, ends with its code after its output.
TEST_F(AtomicWrite, FreeMemoryGivenBackAtTheLastFlushLeavesTheFileWholeAndTheEndItsCode) {
    // On a file system in memory where there is one: its flush is no wait (so no trim comes of
    // it), and the end comes while the trim begun here, as a long flush begins one, is still under
    // way.
    const fs::path shm = "/dev/shm";
    const std::string target =
        fs::is_directory(shm) ? (shm / ("brivok_trim_" + std::to_string(::getpid()) + ".dwg")).string() : path("t.dwg");
    auto write_then_end = [&target] {
        give_back_free_memory_at_last_flush(true);
        // Blocks freed in the heaps of several threads, for the trim to give back.
        std::vector<std::vector<std::unique_ptr<std::string>>> held(4);
        std::vector<std::thread> threads;
        for (auto& list : held) {
            threads.emplace_back([&list] {
                for (int i = 0; i < 100000; ++i) list.push_back(std::make_unique<std::string>(300, 'x'));
                for (std::size_t i = 0; i < list.size(); i += 2) list[i].reset();
            });
        }
        for (auto& t : threads) t.join();
        std::vector<std::string> pieces;
        for (std::size_t k = 0; k < 12; ++k) pieces.emplace_back((std::size_t{4} << 20) + k, static_cast<char>('a' + k));
        const bool ok = write_file_atomic(target, std::span<const std::string>(pieces)).has_value();
        trim_free_memory_aside();
        std::fprintf(stderr, "written %d\n", ok ? 1 : 0);
        end_process(7);
    };
    EXPECT_EXIT(write_then_end(), testing::ExitedWithCode(7), "^written 1\n$");
    std::string expected;
    for (std::size_t k = 0; k < 12; ++k) expected += std::string((std::size_t{4} << 20) + k, static_cast<char>('a' + k));
    EXPECT_TRUE(get(target) == expected);
    fs::remove(target);
}

// A source may give the file's head last, once what it tells of is written: it is laid over the
// start, large pieces and small ones after it untouched, though the start was on its way to the
// disk by then (the file is long enough to be sent there as it grows). A head longer than the
// file is refused and the target kept.
TEST_F(AtomicWrite, AHeadGivenLastIsLaidOverTheStart) {
    struct Headed final : PieceSource {
        std::vector<std::string> pieces;
        std::string head;
        std::size_t given = 0;
        std::optional<std::string> next() override {
            if (given == pieces.size()) return std::nullopt;
            return pieces[given++];
        }
        std::string head_last() override { return head; }
    };
    const std::string large((std::size_t{40} << 20) + 5, 'x');
    Headed headed;
    headed.pieces = {std::string(6, '0') + "ab", "cd", large, "ef"};
    headed.head = "HEAD!!";
    ASSERT_TRUE(write_file_atomic(path("t.dwg"), headed));
    EXPECT_EQ(get(path("t.dwg")), "HEAD!!abcd" + large + "ef");

    put(path("t.dwg"), "old");
    Headed too_long;
    too_long.pieces = {"abc"};
    too_long.head = "abcd";
    EXPECT_FALSE(write_file_atomic(path("t.dwg"), too_long));
    EXPECT_EQ(get(path("t.dwg")), "old");
    EXPECT_TRUE(others({"t.dwg"}).empty());
}

// Past its first tens of megabytes a large file goes straight to the disk from buffers of its
// own (where the file system takes that, else through the cache as it is flushed): every byte
// still lands once in its place, whatever the pieces' lengths do to the pages and buffers they
// fall on, before and after a head laid over the start.
TEST_F(AtomicWrite, ALargeFileIsWholeWhereverItsPiecesFall) {
    const std::size_t mb = std::size_t{1} << 20;
    // Bytes that repeat every 251 (a prime): a piece put a page or a buffer away from its place
    // shows.
    constexpr std::size_t kPeriod = 251;
    std::string pattern(2 * mb + kPeriod, '\0');
    for (std::size_t i = 0; i < pattern.size(); ++i) pattern[i] = static_cast<char>(i % kPeriod * 7);
    auto laid = [&pattern](std::size_t from, std::size_t n) {
        std::string out;
        out.reserve(n);
        while (out.size() < n) {
            const std::size_t at = from + out.size();
            out.append(pattern, at % kPeriod, std::min(n - out.size(), pattern.size() - kPeriod));
        }
        return out;
    };
    struct Laid final : PieceSource {
        std::vector<std::size_t> sizes;
        std::function<std::string(std::size_t, std::size_t)> bytes;
        std::string head;
        std::size_t given = 0, at = 0;
        std::optional<std::string> next() override {
            if (given == sizes.size()) return std::nullopt;
            std::string piece = bytes(at, sizes[given++]);
            at += piece.size();
            return piece;
        }
        std::string head_last() override { return head; }
    };
    struct Case {
        const char* name;
        std::vector<std::size_t> sizes;
        std::string head;
    };
    std::vector<std::size_t> small(9000, 4000);  // gathered ones, past the first 32 MB
    small.insert(small.end(), {7, 3 * mb + 1, 4095, 1});
    const std::vector<Case> cases = {
        {"pieces across pages and buffers", {33 * mb + 7, 1, 4095, 8 * mb, 8 * mb - 1, 5, 20 * mb + 11, 3}, ""},
        {"small pieces", small, "HEAD"},
        {"on whole buffers", {32 * mb, 8 * mb, 8 * mb}, ""},
        {"a large piece from an odd place", {5, 40 * mb, 3}, ""},
        {"a head over a file gone to the disk", {40 * mb + 5, 9 * mb, 2}, "0123456789"},
    };
    // Also on a file system in memory, where there is one: there the file goes through the cache,
    // flushed as it grows.
    std::vector<std::string> targets = {path("t.dwg")};
    if (fs::is_directory("/dev/shm")) targets.push_back("/dev/shm/brivok_whole_" + std::to_string(::getpid()) + ".dwg");
    for (const std::string& target : targets) {
        for (const Case& c : cases) {
            SCOPED_TRACE(target + ": " + c.name);
            fs::remove(target);
            Laid source;
            source.sizes = c.sizes;
            source.bytes = laid;
            source.head = c.head;
            ASSERT_TRUE(write_file_atomic(target, source));
            std::string expected = laid(0, source.at);
            expected.replace(0, c.head.size(), c.head);
            const auto written = read_file(target);
            ASSERT_TRUE(written);
            EXPECT_TRUE(std::string_view(reinterpret_cast<const char*>(written->data()), written->size()) == expected);
        }
        // Bytes given whole, their length known (the file's room taken at the start).
        SCOPED_TRACE(target + ": given whole");
        const std::string whole = laid(3, 41 * mb + 9);
        ASSERT_TRUE(write_file_atomic(target, std::string_view(whole)));
        const auto written = read_file(target);
        ASSERT_TRUE(written);
        EXPECT_TRUE(std::string_view(reinterpret_cast<const char*>(written->data()), written->size()) == whole);
        fs::remove(target);
    }
    EXPECT_TRUE(others({}).empty());
}

// A write the system refuses partway (here: past the process's file size limit), in a large
// piece, among small ones, in bytes given whole or in those written past the file cache, fails
// with the system's text and leaves the target as it was and no temporary file.
TEST_F(AtomicWrite, AWriteRefusedPartwayKeepsTheTarget) {
    put(path("t.dxf"), "old");
    const std::size_t mb = std::size_t{1} << 20;
    struct Case {
        const char* name;
        std::vector<std::size_t> sizes;  // the pieces' lengths
        bool whole;                      // given as one string rather than from a source
        std::size_t limit = 16 * mb + 100;
    };
    const std::vector<Case> cases = {
        {"large pieces", {3 * mb, 20 * mb, 9 * mb + 5, 12 * mb}, false},
        {"small pieces", std::vector<std::size_t>(12000, 4000), false},
        {"bytes given whole", {44 * mb + 3}, true},
        // Ending on a whole buffer written past the cache: only that writing meets the limit.
        {"past the file cache", {34 * mb + 1, 16 * mb + 4095}, false, 40 * mb + 100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // The limit is the child's own; past it a write fails (EFBIG) instead of a signal.
            std::signal(SIGXFSZ, SIG_IGN);
            const rlimit limit{c.limit, c.limit};
            if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) ::_exit(10);
            std::vector<std::string> pieces;
            for (std::size_t k = 0; k < c.sizes.size(); ++k) pieces.emplace_back(c.sizes[k], static_cast<char>('a' + k % 26));
            std::expected<void, FileError> r;
            if (c.whole) {
                r = write_file_atomic(path("t.dxf"), std::string_view(pieces.front()));
            } else {
                PieceList source(std::move(pieces));
                r = write_file_atomic(path("t.dxf"), source);
            }
            if (r.has_value()) ::_exit(11);
            if (r.error().reason.empty()) ::_exit(12);
            ::_exit(0);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 0);
        EXPECT_TRUE(get(path("t.dxf")) == "old");
        EXPECT_TRUE(others({"t.dxf"}).empty());
    }
}

// A target that is there and is not a regular file, itself or at the end of its links, is
// refused and stays as it is: a save never puts a file in the place of a pipe or a device.
// Replacing a large file holds the old one open over the rename and lets it go afterwards:
// a reader that still has the old file open keeps reading the old bytes, a hard link keeps
// them too, and no descriptor stays open once the save (and the close it left behind) is done.
TEST_F(AtomicWrite, ALargeFileReplacedLeavesNoDescriptorOpen) {
    auto open_descriptors = [] {
        std::size_t n = 0;
        for ([[maybe_unused]] const auto& e : fs::directory_iterator("/proc/self/fd")) ++n;
        return n;
    };
    const std::string old_bytes((std::size_t{3} << 20) + 1, 'o');
    put(path("t.dxf"), old_bytes);
    fs::create_hard_link(path("t.dxf"), path("other-name.dxf"));
    std::ifstream reader(path("t.dxf"));
    const std::size_t before = open_descriptors();
    for (char c : {'a', 'b', 'c'}) {
        const std::string bytes((std::size_t{2} << 20) + 3, c);
        ASSERT_TRUE(write_file_atomic(path("t.dxf"), std::string_view(bytes)));
        EXPECT_TRUE(get(path("t.dxf")) == bytes);
    }
    // A failed replacement lets go of the old file too.
    struct Failing final : PieceSource {
        std::optional<std::string> next() override { throw std::bad_alloc(); }
    } failing;
    EXPECT_FALSE(write_file_atomic(path("t.dxf"), failing).has_value());
    EXPECT_EQ(get(path("t.dxf")), std::string((std::size_t{2} << 20) + 3, 'c'));
    EXPECT_TRUE(std::string(std::istreambuf_iterator<char>(reader), {}) == old_bytes);
    EXPECT_TRUE(get(path("other-name.dxf")) == old_bytes);
    // The closes run on threads of their own: given a while to end.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (open_descriptors() > before && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_EQ(open_descriptors(), before);
    EXPECT_TRUE(others({"t.dxf", "other-name.dxf"}).empty());
}

TEST_F(AtomicWrite, ATargetThatIsNotARegularFileIsRefusedAndKept) {
    fs::create_directory(path("D"));
    put(path("D/inside"), "kept");
    ASSERT_EQ(::mkfifo(path("fifo").c_str(), 0600), 0);
    fs::create_symlink(path("fifo"), path("to-fifo"));
    for (const std::string& target : {path("D"), path("D") + "/", path("fifo"), path("to-fifo")}) {
        SCOPED_TRACE(target);
        auto r = write_file_atomic(target, std::string_view("bytes"));
        ASSERT_FALSE(r);
        EXPECT_EQ(r.error().kind, FileError::Kind::NotRegular);
        EXPECT_EQ(r.error().reason, "not a regular file");
    }
    EXPECT_TRUE(fs::is_directory(path("D")));
    EXPECT_EQ(get(path("D/inside")), "kept");
    EXPECT_TRUE(fs::is_fifo(path("fifo")));
    EXPECT_TRUE(fs::is_symlink(path("to-fifo")));
    EXPECT_TRUE(others({"D", "fifo", "to-fifo"}).empty());
    // A device too (nothing is written there: the refusal comes first).
    auto dev = write_file_atomic("/dev/null", std::string_view("bytes"));
    ASSERT_FALSE(dev);
    EXPECT_EQ(dev.error().kind, FileError::Kind::NotRegular);
}

// A path holding a NUL would reach the system cut at the NUL, naming another file; an empty one
// names none. Both are refused before anything is made.
TEST_F(AtomicWrite, PathsThatNameNoFileAreRefused) {
    const std::string cut = path("b.png");
    const std::string with_nul = cut + std::string("\0.dxf", 5);
    for (const auto& [given, reason] : {std::pair{with_nul, "the path holds a NUL character"},
                                        std::pair{std::string(), "no file name given"}}) {
        SCOPED_TRACE(reason);
        auto w = write_file_atomic(given, std::string_view("bytes"));
        ASSERT_FALSE(w);
        EXPECT_EQ(w.error().kind, FileError::Kind::BadPath);
        EXPECT_EQ(w.error().reason, reason);
        auto r = read_file(given);
        ASSERT_FALSE(r);
        EXPECT_EQ(r.error().reason, reason);
        auto b = read_file_bytes(given);
        ASSERT_FALSE(b);
        EXPECT_EQ(b.error().reason, reason);
    }
    EXPECT_FALSE(fs::exists(cut));
    EXPECT_TRUE(others({}).empty());
}

TEST_F(AtomicWrite, AMissingFolderFailsWithTheSystemText) {
    auto r = write_file_atomic(path("no/such/dir/x.dxf"), std::string_view("bytes"));
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().reason, "No such file or directory");
}

namespace {

mode_t mode_of(const std::string& p) {
    struct stat st {};
    EXPECT_EQ(::stat(p.c_str(), &st), 0) << p;
    return st.st_mode & 07777;
}

// Runs `fn` as a user who owns none of the test's files: as root, in a child that becomes
// nobody; otherwise here. Its result, or -1 when the child did not end normally.
int as_another_user(const std::function<int()>& fn) {
    if (::geteuid() != 0) return fn();
    const pid_t child = ::fork();
    if (child == 0) {
        if (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(100);
        ::_exit(fn());
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A process id that no process has: a child that has ended and been reaped.
pid_t dead_pid() {
    const pid_t child = ::fork();
    if (child == 0) ::_exit(0);
    ::waitpid(child, nullptr, 0);
    return child;
}

}  // namespace

TEST_F(AtomicWrite, AReplacedFileKeepsItsPermissionBits) {
    for (mode_t mode : {0600, 0640, 0751}) {
        put(path("t.dxf"), "old");
        ASSERT_EQ(::chmod(path("t.dxf").c_str(), mode), 0);
        ASSERT_TRUE(write_file_atomic(path("t.dxf"), std::string_view("new")));
        EXPECT_EQ(mode_of(path("t.dxf")), mode);
        EXPECT_EQ(get(path("t.dxf")), "new");
    }
    // A new file gets what the process's mask allows.
    const mode_t old_mask = ::umask(022);
    ASSERT_TRUE(write_file_atomic(path("fresh.dxf"), std::string_view("x")));
    ::umask(old_mask);
    EXPECT_EQ(mode_of(path("fresh.dxf")), 0644u);
    EXPECT_TRUE(others({"t.dxf", "fresh.dxf"}).empty());
}

TEST_F(AtomicWrite, ASymbolicLinkStaysAndTheFileItNamesIsReplaced) {
    fs::create_directory(path("sub"));
    put(path("sub/real.dxf"), "old");
    ASSERT_EQ(::chmod(path("sub/real.dxf").c_str(), 0600), 0);
    fs::create_symlink("sub/real.dxf", path("rel.dxf"));  // relative to the link's folder
    fs::create_symlink(path("rel.dxf"), path("abs.dxf"));  // a chain of two
    ASSERT_TRUE(write_file_atomic(path("abs.dxf"), std::string_view("new")));
    EXPECT_EQ(fs::read_symlink(path("abs.dxf")), path("rel.dxf"));
    EXPECT_EQ(fs::read_symlink(path("rel.dxf")), "sub/real.dxf");
    EXPECT_EQ(get(path("sub/real.dxf")), "new");
    EXPECT_EQ(mode_of(path("sub/real.dxf")), 0600u);
    // A link to a file not there yet creates that file; a loop of links is refused.
    fs::create_symlink("sub/later.dxf", path("later.dxf"));
    ASSERT_TRUE(write_file_atomic(path("later.dxf"), std::string_view("made")));
    EXPECT_TRUE(fs::is_symlink(path("later.dxf")));
    EXPECT_EQ(get(path("sub/later.dxf")), "made");
    fs::create_symlink("loop2", path("loop1"));
    fs::create_symlink("loop1", path("loop2"));
    auto loop = write_file_atomic(path("loop1"), std::string_view("x"));
    ASSERT_FALSE(loop);
    EXPECT_EQ(loop.error().reason, "Too many levels of symbolic links");
    EXPECT_TRUE(others({"sub", "rel.dxf", "abs.dxf", "later.dxf", "loop1", "loop2"}).empty());
    EXPECT_EQ(fs::directory_entry(path("sub")).exists(), true);
}

TEST_F(AtomicWrite, OwnerAndGroupAreKeptWhereTheProcessMaySetThem) {
    if (::geteuid() != 0) GTEST_SKIP() << "only a privileged process may give a file to another user";
    put(path("t.dxf"), "old");
    ASSERT_EQ(::chown(path("t.dxf").c_str(), 65534, 65534), 0);
    ASSERT_EQ(::chmod(path("t.dxf").c_str(), 0640), 0);
    ASSERT_TRUE(write_file_atomic(path("t.dxf"), std::string_view("new")));
    struct stat st {};
    ASSERT_EQ(::stat(path("t.dxf").c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, 65534u);
    EXPECT_EQ(st.st_gid, 65534u);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
}

TEST_F(AtomicWrite, AFileTheUserMayNotWriteIsRefusedAndKept) {
    ASSERT_EQ(::chmod(dir_.c_str(), 0777), 0);
    put(path("ro.dxf"), "precious");
    ASSERT_EQ(::chmod(path("ro.dxf").c_str(), 0444), 0);
    const std::string ro = path("ro.dxf");
    EXPECT_EQ(as_another_user([&] {
                  auto r = write_file_atomic(ro, std::string_view("new"));
                  return !r && r.error().kind == FileError::Kind::ReadOnly && r.error().reason == "the file is read-only"
                             ? 0
                             : 1;
              }),
              0);
    EXPECT_EQ(get(ro), "precious");
    EXPECT_TRUE(others({"ro.dxf"}).empty());
    if (::geteuid() != 0) return;
    // Written by a user outside the file's group: the new group (the writer's) sees no more
    // than others did.
    put(path("shared.dxf"), "old");
    ASSERT_EQ(::chmod(path("shared.dxf").c_str(), 0662), 0);
    const std::string shared = path("shared.dxf");
    EXPECT_EQ(as_another_user([&] { return write_file_atomic(shared, std::string_view("new")) ? 0 : 1; }), 0);
    EXPECT_EQ(get(shared), "new");
    EXPECT_EQ(mode_of(shared), 0622u);
}

TEST_F(AtomicWrite, AFolderTheWriterMayNotListStillTakesTheSave) {
    // Its entries can't be flushed by this writer: the save stands as the system keeps it.
    const std::string sub = path("drop");
    ASSERT_EQ(::mkdir(sub.c_str(), 0700), 0);
    ASSERT_EQ(::chmod(dir_.c_str(), 0777), 0);
    ASSERT_EQ(::chmod(sub.c_str(), ::geteuid() == 0 ? 0733 : 0300), 0);
    const std::string target = sub + "/t.dxf";
    EXPECT_EQ(as_another_user([&] { return write_file_atomic(target, std::string_view("new")) ? 0 : 1; }), 0);
    ASSERT_EQ(::chmod(sub.c_str(), 0700), 0);
    EXPECT_EQ(get(target), "new");
}

TEST_F(AtomicWrite, ASaveRemovesOnlyTheStaleTemporaryFilesOfItsTarget) {
    const std::string dead = std::to_string(dead_pid());
    const std::string self = std::to_string(::getpid());
    const std::string stale = "t.dxf." + dead + "-0af3.brivok-tmp";
    const std::vector<std::string> kept = {
        "t.dxf." + self + "-0af3.brivok-tmp",       // its writer runs
        "t.dxf." + dead + "-77.brivok-tmp",         // locked below: a writer elsewhere
        "u.dxf." + dead + "-0af3.brivok-tmp",       // another target
        "t.dxf.x." + dead + "-0af3.brivok-tmp",     // the target "t.dxf.x"
        "t.dxf." + dead + "-0aZ3.brivok-tmp",       // not a name the writer makes
        "t.dxf." + dead + "-0af3.brivok-tmp.keep",  // nor this
    };
    put(path(stale.c_str()), "half");
    for (const auto& k : kept) put(path(k.c_str()), "other");
    const int locked = ::open(path(kept[1].c_str()).c_str(), O_WRONLY);
    ASSERT_EQ(::flock(locked, LOCK_EX), 0);
    ASSERT_TRUE(write_file_atomic(path("t.dxf"), std::string_view("new")));
    ::close(locked);
    EXPECT_FALSE(fs::exists(path(stale.c_str())));
    for (const auto& k : kept) EXPECT_TRUE(fs::exists(path(k.c_str()))) << k;
    EXPECT_EQ(get(path("t.dxf")), "new");
}

TEST_F(AtomicWrite, ANameNearTheLongestAFolderHoldsIsSaved) {
    // The temporary name starts with the target's name: whole, it would be past the limit.
    std::string accented = std::string(101, 'a');
    while (accented.size() < NAME_MAX - 5) accented += "\u00e9";
    for (const std::string& name : {std::string(NAME_MAX - 4, 'a') + ".dxf", accented + ".dxf"}) {
        SCOPED_TRACE(name.size());
        const std::string target = (dir_ / name).string();
        put(target, "old");
        ASSERT_TRUE(write_file_atomic(target, std::string_view("new")));
        EXPECT_EQ(get(target), "new");
        EXPECT_EQ(others({}), std::vector<std::string>{name});
        fs::remove(target);
    }
    // A stale temporary of such a target, named as a writer of it names them, goes at its save.
    const std::string name = std::string(NAME_MAX - 4, 'b') + ".dxf";
    const std::string stale = name.substr(0, 190) + "." + std::to_string(dead_pid()) + "-0af3.brivok-tmp";
    put((dir_ / stale).string(), "half");
    ASSERT_TRUE(write_file_atomic((dir_ / name).string(), std::string_view("new")));
    EXPECT_EQ(others({}), std::vector<std::string>{name});
}

TEST_F(AtomicWrite, AnInterruptedWriteRemovesItsTemporaryFile) {
    const std::string target = path("big.dxf");
    for (int sig : {SIGINT, SIGTERM}) {
        put(target, "old");
        const pid_t child = ::fork();
        if (child == 0) {
            const std::string bytes(std::size_t{48} << 20, 'x');
            for (;;) (void)write_file_atomic(target, std::string_view(bytes));
        }
        // Signalled while a temporary file is there.
        bool seen = false;
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!seen && std::chrono::steady_clock::now() < until) {
            seen = !others({"big.dxf"}).empty();
            if (!seen) std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        ::kill(child, sig);
        int status = 0;
        ::waitpid(child, &status, 0);
        ASSERT_TRUE(seen);
        ASSERT_TRUE(WIFSIGNALED(status)) << status;
        EXPECT_EQ(WTERMSIG(status), sig);
        EXPECT_TRUE(others({"big.dxf"}).empty()) << sig;
        const auto size = fs::file_size(target);
        EXPECT_TRUE(size == 3 || size == std::size_t{48} << 20) << size;
    }
}

// A large file is mapped: pages let go (on one thread or on every core) come back as they were;
// a file cut short while it is mapped reads as zeros past its new end and says so, where the
// system would end the process. Pages of bytes that are not a mapped file are never let go.
TEST_F(ReadFile, MappedFileBytesSurviveReleaseAndTruncation) {
    std::string large((std::size_t{24} << 20) + 777, '\0');
    for (std::size_t i = 0; i < large.size(); ++i) large[i] = static_cast<char>(1 + (i * 7 + i / 4099) % 250);
    put(path("large"), large);
    auto r = read_file_bytes(path("large"));
    ASSERT_TRUE(r);
    ASSERT_EQ(r->size(), large.size());
    auto same = [&] {
        return std::equal(large.begin(), large.end(), r->data(), [](char a, std::uint8_t b) { return static_cast<std::uint8_t>(a) == b; });
    };
    release_read_pages(r->data() + 1000, large.size() - 2000);
    EXPECT_TRUE(same());
    release_read_pages_apart(r->data() + 1000, large.size() - 2000);
    EXPECT_TRUE(same());
    EXPECT_FALSE(r->shrank());

    const std::size_t kept = std::size_t{10} << 20;
    release_read_pages(r->data(), r->size());  // what is past the new end is faulted in afresh
    fs::resize_file(path("large"), kept);
    std::size_t nonzero_past = 0;
    for (std::size_t i = kept + 4096; i < r->size(); i += 4096) nonzero_past += r->data()[i] != 0;
    EXPECT_EQ(nonzero_past, 0u);
    EXPECT_TRUE(r->shrank());
    EXPECT_TRUE(std::equal(large.begin(), large.begin() + static_cast<std::ptrdiff_t>(kept), r->data(),
                           [](char a, std::uint8_t b) { return static_cast<std::uint8_t>(a) == b; }));
    FileBytes moved = std::move(*r);
    EXPECT_TRUE(moved.shrank());
    auto again = read_file_bytes(path("large"));
    ASSERT_TRUE(again);
    EXPECT_FALSE(again->shrank());

    std::vector<std::uint8_t> held(std::size_t{24} << 20, 7);
    release_read_pages(held.data(), std::size_t{1} << 20);
    release_read_pages_apart(held.data(), held.size());
    EXPECT_TRUE(std::all_of(held.begin(), held.end(), [](std::uint8_t b) { return b == 7; }));
}

// A large file's bytes: every byte in place, at page and part boundaries too; small files and
// refusals as read_file gives them.
TEST_F(ReadFile, ReadFileBytesKeepsEveryByteOfLargeAndSmallFiles) {
    std::string large((std::size_t{37} << 20) + 12345, '\0');
    for (std::size_t i = 0; i < large.size(); ++i) large[i] = static_cast<char>((i * 31 + i / 4093) % 251);
    put(path("large"), large);
    auto r = read_file_bytes(path("large"));
    ASSERT_TRUE(r);
    ASSERT_EQ(r->size(), large.size());
    EXPECT_TRUE(std::equal(large.begin(), large.end(), r->data(), [](char a, std::uint8_t b) { return static_cast<std::uint8_t>(a) == b; }));
    FileBytes moved = std::move(*r);
    EXPECT_EQ(moved.size(), large.size());
    EXPECT_EQ(std::span<const std::uint8_t>(moved).back(), static_cast<std::uint8_t>(large.back()));
    auto capped = read_file_bytes(path("large"), std::uint64_t{32} << 20);
    ASSERT_FALSE(capped);
    EXPECT_EQ(capped.error().reason, "larger than 32 MB");

    put(path("a.txt"), "hello");
    auto small = read_file_bytes(path("a.txt"));
    ASSERT_TRUE(small);
    EXPECT_EQ(std::string(small->data(), small->data() + small->size()), "hello");
    auto dir = read_file_bytes(dir_.string());
    ASSERT_FALSE(dir);
    EXPECT_EQ(dir.error().reason, "not a regular file");
    auto missing = read_file_bytes(path("missing"));
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().reason, "No such file or directory");
}
