// The floor an ASCII DXF open is measured against: the file mapped, cut at entity starts
// ("\n  0\n"), every group code parsed as an integer and every real with from_chars, one piece
// per thread. Prints the group count and the sum of the reals (so that nothing is left out).
//
//   g++ -O2 -std=c++20 -pthread bench/tools/plain_tokenizer.cpp -o /tmp/plain_tokenizer
//   taskset -c 6-13 /tmp/plain_tokenizer FILE.dxf [THREADS]
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <thread>
#include <vector>

namespace {

bool is_real(int c) {
    return (c >= 10 && c <= 59) || (c >= 110 && c <= 149) || (c >= 210 && c <= 239) || (c >= 1010 && c <= 1059);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: plain_tokenizer FILE.dxf [THREADS]\n");
        return 2;
    }
    const int fd = open(argv[1], O_RDONLY);
    struct stat st {};
    if (fd < 0 || fstat(fd, &st) != 0 || st.st_size == 0) {
        std::perror(argv[1]);
        return 1;
    }
    const auto n = static_cast<std::size_t>(st.st_size);
    const auto* p = static_cast<const char*>(mmap(nullptr, n, PROT_READ, MAP_PRIVATE, fd, 0));
    if (p == MAP_FAILED) {
        std::perror("mmap");
        return 1;
    }
    const unsigned t = argc > 2 ? static_cast<unsigned>(std::atoi(argv[2])) : std::thread::hardware_concurrency();
    const std::string_view all(p, n);
    std::vector<std::size_t> cut{0};
    for (unsigned i = 1; i < t; ++i) {
        // A record starts at a group code 0, written with or without its two leading spaces, its
        // line ended by LF or CR LF. Found line by line from the cut: searching for each way of
        // writing it would read to the end of the file for the ways the file does not use.
        const std::size_t from = n / t * i;
        std::size_t at = std::string_view::npos;
        for (std::size_t nl = all.find('\n', from); nl != std::string_view::npos; nl = all.find('\n', nl + 1)) {
            std::size_t j = nl + 1;
            while (j < n && j - nl <= 2 && all[j] == ' ') ++j;
            if (j < n && all[j] == '0' && (all.substr(j + 1, 1) == "\n" || all.substr(j + 1, 2) == "\r\n")) {
                at = nl;
                break;
            }
        }
        cut.push_back(at == std::string_view::npos ? n : at + 1);
    }
    cut.push_back(n);
    std::vector<long> groups(t);
    std::vector<double> sums(t);
    std::vector<std::thread> threads;
    for (unsigned i = 0; i < t; ++i)
        threads.emplace_back([&, i] {
            const char* s = p + cut[i];
            const char* e = p + cut[i + 1];
            long k = 0;
            double sum = 0;
            while (s < e) {
                while (s < e && *s == ' ') ++s;
                int code = 0;
                s = std::from_chars(s, e, code).ptr;
                while (s < e && *s != '\n') ++s;
                ++s;
                const char* v = s;
                const auto* ve = static_cast<const char*>(std::memchr(s, '\n', static_cast<std::size_t>(e - s)));
                if (ve == nullptr) ve = e;
                if (is_real(code)) {
                    double d = 0;
                    while (v < ve && *v == ' ') ++v;
                    std::from_chars(v, ve, d);
                    sum += d;
                }
                s = ve + 1;
                ++k;
            }
            groups[i] = k;
            sums[i] = sum;
        });
    for (auto& th : threads) th.join();
    long k = 0;
    double sum = 0;
    for (unsigned i = 0; i < t; ++i) {
        k += groups[i];
        sum += sums[i];
    }
    std::printf("%ld groups, reals summing to %g\n", k, sum);
    return 0;
}
