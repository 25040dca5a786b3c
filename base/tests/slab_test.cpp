#include "base/slab.hpp"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace {

struct Counted {
    static inline std::atomic<int> alive{0};
    std::string text;
    double values[30] = {};
    explicit Counted(std::string t) : text(std::move(t)) {
        ++alive;
        for (int i = 0; i < 30; ++i) values[i] = i + static_cast<double>(text.size());
    }
    ~Counted() { --alive; }
};

// Objects made in a room keep their contents across many blocks, whatever frees them and in
// whatever order: some with the room still carving, the rest from other threads after it is
// gone; each is destroyed once.
TEST(SlabRoom, ObjectsOutliveTheRoomAndAreFreedFromAnyThread) {
    std::vector<std::shared_ptr<Counted>> made;
    {
        brivok_base::SlabRoom room;
        for (int i = 0; i < 100000; ++i) {  // about 30 blocks
            made.push_back(brivok_base::make_shared_in<Counted>(room, std::string(static_cast<std::size_t>(i % 40), 'a')));
            if (i % 7 == 3) made[static_cast<std::size_t>(i / 2)].reset();
        }
    }
    EXPECT_EQ(Counted::alive.load(), static_cast<int>(std::count_if(made.begin(), made.end(), [](const auto& p) { return p != nullptr; })));
    for (std::size_t i = 0; i < made.size(); ++i) {
        if (!made[i]) continue;
        ASSERT_EQ(made[i]->text.size(), i % 40);
        ASSERT_EQ(made[i]->values[29], 29.0 + static_cast<double>(i % 40));
        ASSERT_EQ(reinterpret_cast<std::uintptr_t>(made[i].get()) % alignof(Counted), 0u);
    }
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&made, t] {
            for (std::size_t i = static_cast<std::size_t>(t); i < made.size(); i += 4) made[i].reset();
        });
    }
    for (auto& t : threads) t.join();
    EXPECT_EQ(Counted::alive.load(), 0);
}

}  // namespace
