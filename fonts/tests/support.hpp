// Shared by the font tests: the DejaVu faces the tests use and a scratch folder.
#pragma once

#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "fonts/font_db.hpp"
#include "fonts/internal/file_read.hpp"
#include "fonts/ttf_face.hpp"

namespace brivok_fonts::fonts_test {

inline const std::filesystem::path kDejaVuDir = "/usr/share/fonts/truetype/dejavu";

inline std::filesystem::path dejavu(const char* file) { return kDejaVuDir / file; }

// The face of one DejaVu file, its bytes read once per test program.
inline ttf::Face dejavu_face(const char* file = "DejaVuSans.ttf") {
    static std::map<std::string, ttf::Face> cache;
    auto& f = cache[file];
    if (!f.bytes) f = ttf::Face{internal::read_font_file(dejavu(file)), 0};
    return f;
}

// A folder under the system temporary folder, removed with everything in it at the end.
class ScratchDir {
public:
    ScratchDir() {
        std::random_device rd;
        path_ = std::filesystem::temp_directory_path() / ("brivok-fonts-" + std::to_string(rd()) + std::to_string(rd()));
        std::filesystem::create_directories(path_);
    }
    ~ScratchDir() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

}  // namespace brivok_fonts::fonts_test
