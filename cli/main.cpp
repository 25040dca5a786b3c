#include <climits>

#include <malloc.h>

#include "cli/cli.hpp"

int main(int argc, char** argv) {
    // Large blocks from the heap rather than mappings of their own: a drawing's read frees and
    // takes again gigabytes in large blocks, and a mapping given back is faulted in afresh, page
    // by page, by the next one. Advice only; the default stays where it is refused.
    (void)mallopt(M_MMAP_THRESHOLD, INT_MAX);
    return brivok_cli::main(argc, argv);
}
