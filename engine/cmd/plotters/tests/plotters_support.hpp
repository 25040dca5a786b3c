// A settings folder of its own for each plotter test (BRIVOK_CONFIG_DIR), with writers of device
// files into it.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include <unistd.h>

#include "engine/cmd/layout/tests/layout_support.hpp"
#include "engine/cmd/plotters/plotters.hpp"

namespace brivok_engine::test::plotters {

namespace fs = std::filesystem;
namespace cmdp = brivok_engine::cmd::plotters;
using brivok_doc::plotter::Orientation;
using brivok_doc::plotter::PlotterConfig;
using brivok_engine::test::layout::run;

// Fixture that points the settings folder at a temporary one through the environment, so tests
// neither see nor change a user's real devices.
class Plotters : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id and test name keep parallel runs apart; leftovers from an earlier run are
        // cleared first.
        root_ = fs::temp_directory_path() /
                ("brivok-plotters-" + std::to_string(::getpid()) + "-" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(root_);
        fs::create_directories(root_);
        ::setenv("BRIVOK_CONFIG_DIR", root_.c_str(), 1);
    }
    void TearDown() override {
        ::unsetenv("BRIVOK_CONFIG_DIR");
        ::unsetenv("APPDATA");
        fs::remove_all(root_);
    }

    // SetUp doesn't create this folder, so a test starts with it missing until something writes to
    // it.
    fs::path dir() const { return root_ / "plotters"; }

    // Binary mode keeps the size exact, which the file size limit test needs.
    void write(const std::string& file, const std::string& text) {
        fs::create_directories(dir());
        std::ofstream(dir() / file, std::ios::binary) << text;
    }
    // File name and device name are independent, so tests can make them disagree.
    void device(const std::string& file, const std::string& name, Orientation o = Orientation::Landscape,
                std::vector<brivok_doc::plotter::DevicePaper> papers = {}) {
        PlotterConfig c;
        c.name = name;
        c.orientation = o;
        c.papers = std::move(papers);
        write(file, *c.to_file_text());
    }
    static std::vector<std::string> names() { return cmdp::device_names(); }

    fs::path root_;
};

// An unexpected success comes back as text too, so a comparison with a message fails and shows the
// result.
inline std::string detail(Session& s, std::string_view id, std::string_view params) {
    auto r = run(s, id, params);
    return r ? "(succeeded: " + r->dump() + ")" : r.error().detail();
}

}  // namespace brivok_engine::test::plotters
