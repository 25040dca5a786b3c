#include "base/parallel.hpp"
#include "base/crew.hpp"
#include "base/pages.hpp"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <new>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#if defined(__linux__)
#include <sched.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#endif

namespace {

// A run that throws, the caller's or another's, fails the call as an exception once every run
// has ended, rather than ending the process; the next call runs as usual.
TEST(ParallelRuns, AThrowReachesTheCallerOnceAllRunsEnded) {
    constexpr std::size_t n = 64'000;
    for (std::size_t bad : {std::size_t{0}, n - 1}) {
        std::vector<std::atomic<int>> seen(n);
        EXPECT_THROW(brivok_base::parallel_runs(n, 1'000,
                                                [&](std::size_t from, std::size_t to) {
                                                    for (std::size_t i = from; i < to; ++i) seen[i].fetch_add(1);
                                                    if (from <= bad && bad < to) throw std::bad_alloc();
                                                }),
                     std::bad_alloc)
            << bad;
        std::size_t missed = 0;
        for (const auto& v : seen) missed += v.load() != 1;
        EXPECT_EQ(missed, 0u) << bad;
    }
    std::atomic<std::size_t> total{0};
    brivok_base::parallel_runs(n, 1'000, [&](std::size_t from, std::size_t to) { total.fetch_add(to - from); });
    EXPECT_EQ(total.load(), n);
}

// Every index is visited once, whatever the count and the smallest run, including none; a count
// too small for two runs is one run on the caller's thread.
TEST(ParallelRuns, VisitsEachIndexOnce) {
    for (std::size_t n : {0, 1, 7, 100, 127, 128, 100'003}) {
        for (std::size_t min_run : {0, 1, 64, 1'000'000}) {
            std::vector<std::atomic<int>> seen(n);
            std::atomic<int> runs{0}, elsewhere{0};
            const auto caller = std::this_thread::get_id();
            brivok_base::parallel_runs(n, min_run, [&](std::size_t from, std::size_t to) {
                runs.fetch_add(1);
                if (std::this_thread::get_id() != caller) elsewhere.fetch_add(1);
                for (std::size_t i = from; i < to; ++i) seen[i].fetch_add(1);
            });
            for (std::size_t i = 0; i < n; ++i) ASSERT_EQ(seen[i].load(), 1) << n << " " << min_run << " " << i;
            if (n / std::max<std::size_t>(1, min_run) < 2) {
                EXPECT_EQ(runs.load(), n > 0 ? 1 : 0) << n << " " << min_run;
                EXPECT_EQ(elsewhere.load(), 0) << n << " " << min_run;
            }
        }
    }
}

// Every task runs once, and a task that throws does not stop the others: the exception of the
// lowest-numbered one that threw comes out once all have ended.
TEST(ParallelTasks, RunsEachTaskOnceAndPassesOnTheFirstFailure) {
    for (std::size_t n : {0, 1, 3, 16}) {
        std::vector<std::atomic<int>> ran(n);
        brivok_base::parallel_tasks(n, [&](std::size_t k) { ran[k].fetch_add(1); });
        for (std::size_t k = 0; k < n; ++k) EXPECT_EQ(ran[k].load(), 1) << n << " " << k;
    }
    std::vector<std::atomic<int>> ran(6);
    try {
        brivok_base::parallel_tasks(6, [&](std::size_t k) {
            ran[k].fetch_add(1);
            if (k == 2 || k == 4) throw std::runtime_error("task " + std::to_string(k));
        });
        ADD_FAILURE() << "no exception";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "task 2");
    }
    for (auto& r : ran) EXPECT_EQ(r.load(), 1);
    EXPECT_GE(brivok_base::hardware_threads(), 1u);
}

// Every task has a thread of its own for as long as it runs, however many tasks and however
// often threads are reused: tasks that wait for each other all meet, in nested calls too.
TEST(ParallelTasks, EachTaskHasAThreadOfItsOwn) {
    for (int round = 0; round < 20; ++round) {
        const std::size_t n = 2 + static_cast<std::size_t>(round % 5) * 7;  // up to 30, past the cores
        std::atomic<std::size_t> arrived{0};
        std::atomic<int> inner{0};
        brivok_base::parallel_tasks(n, [&](std::size_t k) {
            arrived.fetch_add(1);
            while (arrived.load() < n) std::this_thread::yield();
            if (k % 3 == 0) {
                std::atomic<int> met{0};
                brivok_base::parallel_tasks(3, [&](std::size_t) {
                    met.fetch_add(1);
                    while (met.load() < 3) std::this_thread::yield();
                });
                inner.fetch_add(1);
            }
        });
        EXPECT_EQ(arrived.load(), n);
        EXPECT_EQ(inner.load(), static_cast<int>((n + 2) / 3));
    }
}

// Many short calls from several threads at once each get their own tasks done, every task of a
// call side by side with the others (they meet before any returns), and none runs twice.
TEST(ParallelTasks, ManyCallsFromSeveralThreadsAtOnce) {
    constexpr int kCallers = 4, kCalls = 150;
    std::atomic<int> wrong{0};
    std::vector<std::thread> callers;
    for (int c = 0; c < kCallers; ++c) {
        callers.emplace_back([&, c] {
            for (int i = 0; i < kCalls; ++i) {
                const std::size_t n = 2 + static_cast<std::size_t>((c + i) % 4);
                std::vector<std::atomic<int>> ran(n);
                std::atomic<std::size_t> arrived{0};
                brivok_base::parallel_tasks(n, [&](std::size_t k) {
                    ran[k].fetch_add(1);
                    arrived.fetch_add(1);
                    while (arrived.load() < n) std::this_thread::yield();
                });
                for (auto& r : ran)
                    if (r.load() != 1) wrong.fetch_add(1);
            }
        });
    }
    for (auto& t : callers) t.join();
    EXPECT_EQ(wrong.load(), 0);
}

// Steps of every kind in the tasks of a step, round after round: none waits on another's
// threads, and each visits every index of its own once.
TEST(ParallelTasks, NestedStepsOfEveryKindVisitEachIndexOnce) {
    constexpr std::size_t kInner = 5000;
    for (int round = 0; round < 25; ++round) {
        std::vector<std::vector<std::atomic<int>>> seen(4);
        for (auto& s : seen) s = std::vector<std::atomic<int>>(kInner);
        std::vector<std::size_t> kept;
        brivok_base::parallel_tasks(seen.size(), [&](std::size_t o) {
            auto& mine = seen[o];
            auto visit = [&](std::size_t i) { mine[i].fetch_add(1); };
            switch (o) {
                case 0:
                    brivok_base::parallel_runs(kInner, 100, [&](std::size_t from, std::size_t to) {
                        for (std::size_t i = from; i < to; ++i) visit(i);
                    });
                    break;
                case 1: brivok_base::parallel_each(kInner, visit); break;
                case 2: brivok_base::Crew(3).each(kInner, visit); break;
                default:
                    kept = brivok_base::parallel_indexes(kInner, 100, [&](std::size_t i) {
                        visit(i);
                        return i % 3 == 0;
                    });
            }
        });
        for (std::size_t o = 0; o < seen.size(); ++o) {
            std::size_t wrong = 0;
            for (const auto& v : seen[o]) wrong += v.load() != 1;
            EXPECT_EQ(wrong, 0u) << "round " << round << ", step " << o;
        }
        std::vector<std::size_t> thirds((kInner + 2) / 3);
        for (std::size_t j = 0; j < thirds.size(); ++j) thirds[j] = 3 * j;
        EXPECT_EQ(kept, thirds) << round;
    }
}

#if defined(__linux__)
// The threads of this process, as the system counts them.
std::size_t threads_now() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("Threads:", 0) == 0) return std::stoul(line.substr(8));
    return 0;
}

// The same once the threads that ended are gone from the count, which comes a little after they
// are joined; at most `limit` unless that does not come within a while.
std::size_t threads_settled(std::size_t limit) {
    std::size_t now = threads_now();
    for (int i = 0; i < 2000 && now > limit; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        now = threads_now();
    }
    return now;
}

// A step's threads are kept for the next, one for each hardware thread beside the caller's:
// steps one after the other with a task for each of those run them on the same threads (by the
// system's numbers, which it does not hand out again soon), a step whose task threw keeps them
// too. Nested steps that need three times as many threads at once get them all, and the threads
// past those kept end with their step, round after round.
TEST(ParallelTasks, KeepsOneThreadForEachCoreForLaterSteps) {
    const std::size_t kept = std::max<std::size_t>(brivok_base::hardware_threads(), 2) - 1;
    auto threads_of = [](std::size_t n, bool throws) {
        std::vector<pid_t> tids(n);
        std::atomic<std::size_t> arrived{0};
        try {
            brivok_base::parallel_tasks(n, [&](std::size_t k) {
                tids[k] = ::gettid();
                arrived.fetch_add(1);
                while (arrived.load() < n) std::this_thread::yield();
                if (throws && k == 1) throw std::runtime_error("1");
            });
        } catch (const std::runtime_error&) {
        }
        EXPECT_EQ(tids[0], ::gettid());
        std::vector<pid_t> others(tids.begin() + 1, tids.end());
        std::sort(others.begin(), others.end());
        EXPECT_EQ(std::adjacent_find(others.begin(), others.end()), others.end()) << "a thread ran two tasks";
        return others;
    };
    const std::vector<pid_t> first = threads_of(kept + 1, false);
    EXPECT_EQ(threads_of(kept + 1, true), first);
    EXPECT_EQ(threads_of(kept + 1, false), first);
    const std::size_t before = threads_now();

    const std::size_t outer = kept + 1, all = 3 * outer;
    for (int round = 0; round < 10; ++round) {
        std::atomic<std::size_t> met{0};
        brivok_base::parallel_tasks(outer, [&](std::size_t) {
            brivok_base::parallel_tasks(3, [&](std::size_t) {
                met.fetch_add(1);
                while (met.load() < all) std::this_thread::yield();
            });
        });
        EXPECT_EQ(met.load(), all);
        EXPECT_LE(threads_settled(before), before) << round;
    }
    EXPECT_EQ(threads_of(kept + 1, false), first);
}

// A child made by fork() has none of its parent's threads, parked ones neither: its steps start
// threads of their own, nested too, and its end ends them.
TEST(ParallelTasks, AForkedChildRunsItsOwnSteps) {
#if defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "the thread checker starts no threads after a fork";
#endif
    brivok_base::parallel_tasks(4, [](std::size_t) {});  // threads parked in the parent
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::alarm(10);  // a step handed to a thread the child lacks would never end
        std::atomic<int> met{0};
        brivok_base::parallel_tasks(4, [&](std::size_t) {
            brivok_base::parallel_tasks(2, [&](std::size_t) {
                met.fetch_add(1);
                while (met.load() < 8) std::this_thread::yield();
            });
        });
        brivok_base::end_process(met.load() == 8 ? 7 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << "signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
    EXPECT_EQ(WEXITSTATUS(status), 7);
}
#endif

#if defined(__linux__)
// A task runs on the cores its caller may run on, whichever thread takes it: a caller held to
// one core gets one-core tasks (and their own parallel steps one thread), the others all cores,
// in either order.
TEST(ParallelTasks, TasksRunOnTheCallersCores) {
    cpu_set_t all;
    ASSERT_EQ(sched_getaffinity(0, sizeof all, &all), 0);
    const int cores = CPU_COUNT(&all);
    int first = 0;
    while (!CPU_ISSET(first, &all)) ++first;
    auto counts_seen = [](std::size_t tasks) {
        std::vector<std::size_t> seen(tasks);
        brivok_base::parallel_tasks(tasks, [&](std::size_t k) { seen[k] = brivok_base::hardware_threads(); });
        return seen;
    };
    for (int round = 0; round < 3; ++round) {
        std::vector<std::size_t> held, free;
        std::thread([&] {
            cpu_set_t one;
            CPU_ZERO(&one);
            CPU_SET(first, &one);
            ASSERT_EQ(sched_setaffinity(0, sizeof one, &one), 0);
            held = counts_seen(4);
        }).join();
        free = counts_seen(4);
        EXPECT_EQ(held, std::vector<std::size_t>(4, 1)) << round;
        EXPECT_EQ(free, std::vector<std::size_t>(4, static_cast<std::size_t>(cores))) << round;
    }
}
#endif

// The indexes kept come in order, the same whether the range is looked at in one part or many.
TEST(ParallelIndexes, KeepsTheOrderOfOnePart) {
    for (std::size_t n : {0, 1, 7, 100'000}) {
        auto keep = [](std::size_t i) { return i % 7 == 3 || i % 1000 == 0; };
        std::vector<std::size_t> want;
        for (std::size_t i = 0; i < n; ++i)
            if (keep(i)) want.push_back(i);
        EXPECT_EQ(brivok_base::parallel_indexes(n, 1000, keep), want) << n;
        EXPECT_EQ(brivok_base::parallel_indexes(n, n + 1, keep), want) << n;
    }
}

// Kept threads run one job after another: each job's tasks once each, none of an earlier job's
// late, and the fault of the lowest task that threw.
TEST(Crew, RunsEachJobsTasksOnceAndPassesOnItsFirstFault) {
    for (std::size_t threads : {1, 2, 5}) {
        brivok_base::Crew crew(threads);
        // Jobs of every size, from none and one up to many more than the threads, each with tasks
        // of its own, which go once it ends.
        for (int turn = 0; turn < 40; ++turn)
            for (std::size_t n : {0, 1, 2, 3, 7, 64, 1000}) {
                auto runs = std::make_unique<std::atomic<int>[]>(n + 1);
                crew.each(n, [&, n](std::size_t k) { runs[k < n ? k : n].fetch_add(1); });
                std::size_t wrong = 0;
                for (std::size_t k = 0; k < n; ++k) wrong += runs[k].load() != 1;
                EXPECT_EQ(wrong, 0u) << threads << " threads, " << n << " tasks";
                EXPECT_EQ(runs[n].load(), 0);
            }
        std::atomic<int> ran{0};
        try {
            crew.each(40, [&](std::size_t k) {
                ran.fetch_add(1);
                if (k == 9 || k == 5 || k == 30) throw std::runtime_error(std::to_string(k));
            });
            ADD_FAILURE() << "no fault passed on";
        } catch (const std::runtime_error& e) {
            EXPECT_STREQ(e.what(), "5") << threads << " threads";
        }
        EXPECT_GE(ran.load(), 6);
        // The crew goes on with the next job.
        std::atomic<int> after{0};
        crew.each(100, [&](std::size_t) { after.fetch_add(1); });
        EXPECT_EQ(after.load(), 100);
    }
}

}  // namespace
