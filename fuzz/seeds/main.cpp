// fuzz_seeds OUT TESTDATA: the generated part of the fuzzers' seed corpus, one folder per entry
// point under OUT. Drawings: the two sample drawings written as ASCII DXF, binary DXF (without
// the sentinel, which the binary entry adds) and DWG, and the real files of TESTDATA, the DXF ones
// also as binary DXF. Command parameters: "{}" for every command of the table, and a few shapes
// of parameters for each. scripts/fuzz.sh adds the hand-written seeds of fuzz/seeds/ and fonts.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "base/file.hpp"
#include "doc/drawing.hpp"
#include "dxf/tag_reader.hpp"
#include "engine/command.hpp"
#include "engine/sample.hpp"
#include "io/front_door.hpp"

namespace fs = std::filesystem;

namespace {

bool put(const fs::path& path, std::string_view bytes) {
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(f);
}

// A binary DXF without its sentinel.
void put_binary(const fs::path& path, const brivok_doc::Drawing& d) {
    auto bytes = brivok_io::write_with(d, "seed.dxf", brivok_io::WriteOptions{true, 255});
    if (bytes && brivok_dxf::is_binary(*bytes)) put(path, std::string_view(*bytes).substr(brivok_dxf::binary_sentinel.size()));
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: fuzz_seeds OUT TESTDATA\n");
        return 2;
    }
    const fs::path out = argv[1];
    const fs::path testdata = argv[2];
    for (const char* d : {"dxf_ascii", "dxf_binary", "dwg", "command_json"}) fs::create_directories(out / d);

    const std::pair<const char*, brivok_doc::Drawing> samples[] = {
        {"bracket", brivok_engine::sample::bracket()},
        {"floorplan", brivok_engine::sample::floor_plan()},
    };
    for (const auto& [name, d] : samples) {
        const std::string n = name;
        if (auto b = brivok_io::write_with(d, "seed.dxf", {false, 255})) put(out / "dxf_ascii" / (n + ".dxf"), *b);
        if (auto b = brivok_io::write_with(d, "seed.dxf", {false, 0})) put(out / "dxf_ascii" / (n + "-2000.dxf"), *b);
        put_binary(out / "dxf_binary" / (n + ".bin"), d);
        for (std::uint8_t v : {std::uint8_t{0}, std::uint8_t{5}}) {
            if (auto b = brivok_io::write_with(d, "seed.dwg", {false, v})) {
                put(out / "dwg" / (n + "-" + std::to_string(v) + ".dwg"), *b);
            }
        }
    }

    std::error_code ec;
    for (fs::recursive_directory_iterator it(testdata, ec), end; !ec && it != end; it.increment(ec)) {
        if (!it->is_regular_file()) continue;
        const fs::path& p = it->path();
        const std::string ext = p.extension().string();
        const std::string flat = p.parent_path().filename().string() + "-" + p.filename().string();
        auto bytes = brivok_base::read_file(p.string());
        if (!bytes) continue;
        const std::string_view content(reinterpret_cast<const char*>(bytes->data()), bytes->size());
        if (ext == ".dxf") {
            put(out / "dxf_ascii" / flat, content);
            if (auto d = brivok_io::read(content, p.filename().string())) put_binary(out / "dxf_binary" / (flat + ".bin"), *d);
        } else if (ext == ".dwg") {
            put(out / "dwg" / flat, content);
        }
    }

    // The first two bytes pick the command (entries.hpp).
    const auto specs = brivok_engine::cmd::command_specs();
    const char* shapes[] = {
        "{}",
        R"({"points":[[0,0],[10,5],[3,7]]})",
        R"({"center":[1,2],"height":5,"radius":2,"point":[0,0]})",
        R"({"handles":["1A","2B"],"handle":"1F"})",
        R"({"name":"A","value":1,"on":true,"index":0})",
    };
    for (std::size_t i = 0; i < specs.size(); ++i) {
        for (std::size_t k = 0; k < std::size(shapes); ++k) {
            std::string seed{static_cast<char>(i >> 8), static_cast<char>(i & 0xFF)};
            seed += shapes[k];
            put(out / "command_json" / (std::string(specs[i].id) + "-" + std::to_string(k) + ".json"), seed);
        }
    }
    return 0;
}
