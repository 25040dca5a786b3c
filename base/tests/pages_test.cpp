#include "base/pages.hpp"

#include <cstring>
#include <vector>

#include <gtest/gtest.h>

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

}  // namespace
