// Writes a generated mixed drawing of N entities as ASCII DXF, for timing whole programs on it:
//   brivok_make_dxf N OUT.dxf
#include <cstdio>
#include <cstdlib>
#include <string>

#include "base/file.hpp"
#include "dxf/tag_writer.hpp"
#include "mixed_dxf.hpp"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fputs("usage: brivok_make_dxf N OUT.dxf\n", stderr);
        return 2;
    }
    char* end = nullptr;
    const unsigned long long n = std::strtoull(argv[1], &end, 10);
    if (end == argv[1] || *end != '\0' || n == 0) {
        std::fputs("brivok_make_dxf: N must be a positive whole number\n", stderr);
        return 2;
    }
    std::string text;
    {
        brivok_bench::Gen g(SIZE_MAX, static_cast<std::size_t>(n), true);
        g.build();
        text = brivok_dxf::write_ascii_as(g.t, true);
    }
    if (auto w = brivok_base::write_file_atomic(argv[2], std::string_view(text)); !w) {
        std::fprintf(stderr, "%s: %s\n", argv[2], w.error().reason.c_str());
        return 1;
    }
    std::fprintf(stderr, "wrote %s (%zu bytes, %llu entities)\n", argv[2], text.size(), n);
    return 0;
}
