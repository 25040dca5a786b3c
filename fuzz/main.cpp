// The libFuzzer program of one entry point; BRIVOK_FUZZ_TARGET names it (fuzz/CMakeLists.txt).
// A printed line that breaks the printing rules stops the run as a crash would, so that the
// fuzzer finds what the replay of kept inputs refuses.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "fuzz/entries.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    for (const std::string& line : brivok_fuzz::BRIVOK_FUZZ_TARGET(brivok_fuzz::Bytes(data, size))) {
        if (!brivok_fuzz::printable(line)) {
            std::fprintf(stderr, "unprintable line: %s\n", line.c_str());
            std::abort();
        }
    }
    return 0;
}
