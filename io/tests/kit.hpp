// Helpers the IO tests share: the real drawings beside the repository, the bytes of a file, and
// an entity added to model space.
#pragma once

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

#include <gtest/gtest.h>

#if defined(__linux__)
#include <sched.h>
#endif

#include "doc/drawing.hpp"
#include "doc/entity/entity.hpp"

namespace brivok_io::test {

// The folder of the real drawings (absent in a checkout without them: tests skip).
inline std::filesystem::path real_dir() { return std::filesystem::path(BRIVOK_TESTDATA) / "real"; }

// Every .dxf file under the real drawings, sorted; none without the folder.
inline std::vector<std::filesystem::path> real_dxf_files() {
    std::vector<std::filesystem::path> files;
    std::error_code ec;
    if (!std::filesystem::is_directory(real_dir(), ec)) return files;
    for (const auto& dir : std::filesystem::recursive_directory_iterator(real_dir()))
        if (dir.is_regular_file() && dir.path().extension() == ".dxf") files.push_back(dir.path());
    std::sort(files.begin(), files.end());
    return files;
}

// The whole file; empty when it cannot be read.
inline std::string read_file(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Adds the entity to model space; the addition must succeed.
inline brivok_doc::Handle add(brivok_doc::Drawing& d, brivok_doc::entity::EntityKind kind,
                              brivok_doc::entity::Common common = {}) {
    auto h = d.add(brivok_doc::Space::model(), std::move(common), std::move(kind));
    EXPECT_TRUE(h.has_value());
    return h ? *h : brivok_doc::Handle();
}

// `f()` with the calling thread held to one of its cores (the writers and the merge ask the
// thread's affinity how many they may use), the thread's cores given back after.
template <class F>
auto with_one_core(F f) {
#if defined(__linux__)
    cpu_set_t all;
    CPU_ZERO(&all);
    sched_getaffinity(0, sizeof all, &all);
    cpu_set_t one;
    CPU_ZERO(&one);
    for (int c = 0; c < CPU_SETSIZE; ++c)
        if (CPU_ISSET(c, &all)) {
            CPU_SET(c, &one);
            break;
        }
    sched_setaffinity(0, sizeof one, &one);
    auto out = f();
    sched_setaffinity(0, sizeof all, &all);
    return out;
#else
    return f();
#endif
}

}  // namespace brivok_io::test
