// Checks shared by the tests of the console program's modes.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include <nlohmann/json.hpp>

#include "tests/support.hpp"

namespace brivok_test {

// The mode failed with exactly this text and printed nothing on standard output.
inline void expect_failure(const Run& r, const std::string& message) {
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, message + "\n");
}

// The report of a file written, with the file's size on disk.
inline std::string wrote(const std::string& path) {
    std::error_code ec;
    const auto size = std::filesystem::file_size(path, ec);
    return "wrote " + path + " (" + (ec ? std::string("?") : std::to_string(size)) + " bytes)\n";
}

// The summary `info` prints for a file.
inline nlohmann::json info_of(const std::string& path) {
    const Run r = run_cli({"info", path});
    EXPECT_EQ(r.code, 0) << r.err;
    return nlohmann::json::parse(r.out, nullptr, false);
}

}  // namespace brivok_test

// Every DXF file the program writes must read back in an independent reader without audit
// findings; setup installs that reader (python3-ezdxf).
#define EXPECT_INDEPENDENTLY_READABLE(path)                                                  \
    do {                                                                                     \
        const auto audit_ = brivok_test::independent_dxf_audit(path);                        \
        if (!audit_) {                                                                       \
            ADD_FAILURE() << "python3-ezdxf is not installed (scripts/setup.sh installs it)"; \
        } else {                                                                             \
            EXPECT_EQ(*audit_, "") << (path);                                                \
        }                                                                                    \
    } while (0)
