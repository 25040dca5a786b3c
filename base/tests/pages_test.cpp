#include "base/pages.hpp"

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "base/parallel.hpp"
#include "base/sanitized.hpp"

#if defined(__linux__)
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace {

// Populating pages changes no byte, whatever the range: unaligned, small, large, or none.
TEST(PopulatePages, LeavesTheBytesAsTheyWere) {
    std::vector<unsigned char> bytes((std::size_t{40} << 20) + 123);
    for (std::size_t i = 0; i < bytes.size(); i += 4093) bytes[i] = static_cast<unsigned char>(i * 7);
    const std::vector<unsigned char> before = bytes;
    brivok_base::populate_pages(bytes.data() + 5, bytes.size() - 9);
    brivok_base::populate_pages(bytes.data(), 100);
    brivok_base::populate_pages(nullptr, 1u << 30);
    EXPECT_TRUE(bytes == before);
    std::vector<unsigned char> fresh;
    fresh.reserve(std::size_t{64} << 20);
    brivok_base::populate_pages(fresh.data(), fresh.capacity());
    fresh.resize(fresh.capacity());
    EXPECT_EQ(fresh[fresh.size() / 2], 0);
}

#if defined(__linux__)
// Whether [p, p + n) is mapped, and how many of its pages are present.
std::pair<bool, std::size_t> mapped(void* p, std::size_t n) {
    const auto page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
    std::vector<unsigned char> in((n + page - 1) / page);
    if (::mincore(p, n, in.data()) != 0) return {false, 0};
    std::size_t present = 0;
    for (unsigned char c : in) present += c & 1;
    return {true, present};
}

// Blocks freed while unmapping waits give their pages back at once and their addresses once the
// last holder (of any thread) ends; without a holder both go at once.
TEST(UnmapLater, BlocksKeepTheirAddressesUntilTheLastHolderEnds) {
    constexpr std::size_t n = std::size_t{4} << 20;
    auto filled = [] {
        void* p = brivok_base::system_pages(n);
        std::memset(p, 1, n);
        return p;
    };
    void* first = filled();
    void* second = filled();
    {
        auto outer = std::make_unique<brivok_base::UnmapLater>();
        std::thread([&] {
            const brivok_base::UnmapLater inner;
            brivok_base::free_system_pages(first, n);
        }).join();
        EXPECT_EQ(mapped(first, n), std::pair(true, std::size_t{0}));
        brivok_base::free_system_pages(second, n);
        EXPECT_EQ(mapped(second, n), std::pair(true, std::size_t{0}));
        outer.reset();
        EXPECT_FALSE(mapped(first, n).first);
        EXPECT_FALSE(mapped(second, n).first);
    }
    void* third = filled();
    brivok_base::free_system_pages(third, n);
    EXPECT_FALSE(mapped(third, n).first);
}

// While lending, blocks freed are kept and their pages move into another room with what they
// hold, in order, however the room is cut; beyond the bound, outside the lending and after it
// nothing is kept, and what is left over goes back at its end.
TEST(LendFreedPages, FreedBlocksMoveIntoARoomWithTheirBytes) {
    const auto page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
    const std::size_t n = 3 * page;
    auto block = [&](unsigned char v) {
        auto* p = static_cast<unsigned char*>(brivok_base::system_pages(n));
        for (std::size_t i = 0; i < 3; ++i) std::memset(p + i * page, v + static_cast<int>(i), page);
        return p;
    };
    auto holds = [&](const unsigned char* p, unsigned char v) {
        return std::all_of(p, p + page, [v](unsigned char b) { return b == v; });
    };
    auto* room = static_cast<unsigned char*>(brivok_base::system_pages(8 * page));
    brivok_base::free_system_pages(block(1), n);  // not lent: nothing to take
    unsigned char* left = nullptr;
    {
        const brivok_base::LendFreedPages lending;
        EXPECT_EQ(brivok_base::fill_lent_pages(room, page), 0u);
        brivok_base::free_system_pages(block(10), n);
        // One page, then more than is left, then a range holding no whole page.
        EXPECT_EQ(brivok_base::fill_lent_pages(room, page), page);
        EXPECT_EQ(brivok_base::fill_lent_pages(room + page, 4 * page), 2 * page);
        brivok_base::free_system_pages(block(40), n);
        EXPECT_EQ(brivok_base::fill_lent_pages(room + 4 * page + 1, page), 0u);
        EXPECT_EQ(brivok_base::fill_lent_pages(room + 4 * page, page), page);
        // A room starting inside a page: the reach counts from its start.
        EXPECT_EQ(brivok_base::fill_lent_pages(room + 5 * page + 1, 2 * page), 2 * page - 1);
        void* huge = brivok_base::system_pages(std::size_t{65} << 20);  // never touched, past the bound
        brivok_base::free_system_pages(huge, std::size_t{65} << 20);
        EXPECT_FALSE(mapped(huge, std::size_t{65} << 20).first);
        left = block(20);
        brivok_base::free_system_pages(left, n);
        EXPECT_TRUE(mapped(left, n).first);
    }
    EXPECT_FALSE(mapped(left, n).first);
    for (unsigned char i = 0; i < 3; ++i) EXPECT_TRUE(holds(room + i * page, static_cast<unsigned char>(10 + i))) << int(i);
    EXPECT_TRUE(holds(room + 3 * page, 0));
    EXPECT_TRUE(holds(room + 4 * page, 40));
    EXPECT_TRUE(holds(room + 5 * page, 0));
    EXPECT_TRUE(holds(room + 6 * page, 41));
    brivok_base::free_system_pages(room, 8 * page);
}
#endif

}  // namespace

// The join is the pieces one after the other, whatever their sizes (empty, below and across the
// steps whose pages are given back, unaligned), and leaves every piece empty.
TEST(JoinReleasing, JoinsThePiecesInOrderAndEmptiesThem) {
    std::vector<std::string> pieces{"head", "", std::string((std::size_t{3} << 20) + 17, 'a'), "b",
                                    std::string((std::size_t{1} << 20) - 1, 'c'), std::string(std::size_t{1} << 20, 'd')};
    for (std::size_t i = 0; i < pieces[2].size(); i += 4099) pieces[2][i] = static_cast<char>('A' + i % 26);
    std::string expected;
    for (const std::string& p : pieces) expected += p;
    const std::string joined = brivok_base::join_releasing(pieces);
    EXPECT_TRUE(joined == expected);
    for (const std::string& p : pieces) EXPECT_TRUE(p.empty());
    std::vector<std::string> none;
    EXPECT_EQ(brivok_base::join_releasing(none), "");
}

// The quick end: a process holding a few hundred megabytes in the heaps of several threads (and
// in the main one) ends with its code, after what it wrote.
TEST(EndProcess, EndsWithItsCodeAfterItsOutput) {
    auto end_holding_memory = [](int code) {
        std::vector<std::vector<std::unique_ptr<std::string>>> held(4);
        std::vector<std::thread> threads;
        for (auto& list : held) {
            threads.emplace_back([&list] {
                for (int i = 0; i < 200000; ++i) list.push_back(std::make_unique<std::string>(200, 'x'));
            });
        }
        for (auto& t : threads) t.join();
        std::fprintf(stderr, "held %zu\n", held[3].size());
        brivok_base::end_process(code);
    };
    EXPECT_EXIT(end_holding_memory(3), testing::ExitedWithCode(3), "^held 200000\n$");
    EXPECT_EXIT(end_holding_memory(0), testing::ExitedWithCode(0), "^held 200000\n$");
}

// The end while lettings go left running by their callers are still under way (a save's groups,
// a read's spent lists, let go beside what follows): those threads are still on their stacks and
// on blocks of the heaps the end gives back, and the end waits for every one of them, also past
// the few left running at once (the oldest waited for as the next comes).
TEST(EndProcess, WaitsForEveryLettingGoLeftRunning) {
    auto end_while_letting_go = [](int lettings) {
        struct Slow {
            std::vector<std::unique_ptr<std::string>> held;
            std::chrono::milliseconds takes;
            ~Slow() {
                std::this_thread::sleep_for(takes);
                held.clear();
                std::fprintf(stderr, "let go\n");
            }
        };
        for (int k = 0; k < lettings; ++k) {
            // The first two end well before the others.
            auto slow = std::make_shared<Slow>();
            slow->takes = std::chrono::milliseconds(k < 2 ? 100 : 400);
            for (int i = 0; i < 20000; ++i) slow->held.push_back(std::make_unique<std::string>(200, 'x'));
            brivok_base::let_go_left_running(std::move(slow));
        }
        std::fprintf(stderr, "handed over\n");
        brivok_base::end_process(4);
    };
    EXPECT_EXIT(end_while_letting_go(1), testing::ExitedWithCode(4), "^handed over\nlet go\n$");
    EXPECT_EXIT(end_while_letting_go(3), testing::ExitedWithCode(4), "^handed over\n(let go\n){3}$");
    // Past the few at once, the oldest are let go before the last are handed over (on a busy
    // machine handing the rest over may outlast more of them: at least those two, and all ten).
    std::string ten = "^(";
    for (int before = 2; before <= 10; ++before) {
        ten += (before > 2 ? "|" : "") + std::string("(let go\n){") + std::to_string(before) + "}handed over\n";
        if (before < 10) ten += "(let go\n){" + std::to_string(10 - before) + "}";
    }
    ten += ")$";
    EXPECT_EXIT(end_while_letting_go(10), testing::ExitedWithCode(4), ten);
}

// The end with threads kept for parallel steps: parked ones, whose stacks and blocks are among
// the memory the end gives back, and one still on a task of the step whose first task ends the
// process, which the end waits for.
TEST(EndProcess, EndsTheThreadsOfParallelSteps) {
    auto end_after_steps = [](bool during) {
        std::vector<std::unique_ptr<std::string>> held(200000);
        for (int round = 0; round < 20; ++round)
            brivok_base::parallel_tasks(6, [&](std::size_t k) {
                for (std::size_t i = k; i < held.size(); i += 6) held[i] = std::make_unique<std::string>(200, 'x');
            });
        std::fprintf(stderr, "held %zu\n", held.size());
        if (!during) brivok_base::end_process(5);
        brivok_base::parallel_tasks(2, [](std::size_t k) {
            if (k == 0) {
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
                brivok_base::end_process(5);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(150));
            std::fprintf(stderr, "task done\n");
        });
    };
    EXPECT_EXIT(end_after_steps(false), testing::ExitedWithCode(5), "^held 200000\n$");
    EXPECT_EXIT(end_after_steps(true), testing::ExitedWithCode(5), "^held 200000\ntask done\n$");
}

// Closes aside: more at once than there are threads for them, each closed all the same (the
// read end of its pipe then sees the end), and again once those are done.
TEST(CloseAside, ClosesEveryDescriptorGiven) {
    for (int round = 0; round < 2; ++round) {
        std::vector<std::array<int, 2>> pipes(20);
        for (auto& p : pipes) ASSERT_EQ(::pipe(p.data()), 0);
        for (auto& p : pipes) brivok_base::close_aside(p[1]);
        for (auto& p : pipes) {
            char c = 0;
            EXPECT_EQ(::read(p[0], &c, 1), 0);
            ::close(p[0]);
        }
    }
}

// The end while a close goes on beside it (the last close of a large file already unlinked, or
// one that is done by then): the process holding memory in the heaps still ends with its code.
TEST(CloseAside, TheEndLetsACloseGoOnAndEndsWithItsCode) {
    auto end_while_closing = [](bool wait) {
        char name[] = "/tmp/brivok-close-aside-XXXXXX";
        const int fd = ::mkstemp(name);
        if (fd < 0) std::_Exit(90);
        const std::string block(std::size_t{1} << 20, 'z');
        for (int i = 0; i < 48; ++i) {
            if (::write(fd, block.data(), block.size()) != static_cast<ssize_t>(block.size())) std::_Exit(91);
        }
        ::unlink(name);
        std::vector<std::unique_ptr<std::string>> held;
        for (int i = 0; i < 200000; ++i) held.push_back(std::make_unique<std::string>(200, 'x'));
        brivok_base::close_aside(fd);
        if (wait) std::this_thread::sleep_for(std::chrono::milliseconds(200));
        std::fprintf(stderr, "held %zu\n", held.size());
        brivok_base::end_process(6);
    };
    EXPECT_EXIT(end_while_closing(false), testing::ExitedWithCode(6), "^held 200000\n$");
    EXPECT_EXIT(end_while_closing(true), testing::ExitedWithCode(6), "^held 200000\n$");
}
