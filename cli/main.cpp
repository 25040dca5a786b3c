#include <climits>
#include <cstddef>
#include <string_view>

#include <malloc.h>
#include <pthread.h>

#include "base/file.hpp"
#include "base/pages.hpp"
#include "base/parallel.hpp"
#include "cli/cli.hpp"
#include "dwg/bridge.hpp"
#include "io/front_door.hpp"

namespace {

// Threads started from now on get stacks of at most 4 MB, where the system's default is larger.
void smaller_thread_stacks() {
    constexpr std::size_t kStack = std::size_t{4} << 20;
    pthread_attr_t attr;
    if (pthread_getattr_default_np(&attr) != 0) return;
    std::size_t size = 0;
    if (pthread_attr_getstacksize(&attr, &size) == 0 && size > kStack && pthread_attr_setstacksize(&attr, kStack) == 0)
        (void)pthread_setattr_default_np(&attr);
    (void)pthread_attr_destroy(&attr);
}

}  // namespace

int main(int argc, char** argv) {
    // Large blocks from the heap rather than mappings of their own: a drawing's read frees and
    // takes again gigabytes in large blocks, and a mapping given back is faulted in afresh, page
    // by page, by the next one. Only for the modes that end once their one file is done: the
    // server and command sessions, which may run long, give large blocks back as they free them.
    // Advice only; the default stays where it is refused.
    bool one_file = false;
    if (argc > 1) {
        const std::string_view mode = argv[1];
        one_file = mode == "info" || mode == "convert" || mode == "run";
        if (mode == "info" || mode == "convert" || mode == "perf") (void)mallopt(M_MMAP_THRESHOLD, INT_MAX);
        // As many heaps as cores rather than the C library's eight a core: a conversion's steps run
        // on threads started afresh each time, and a thread given a heap of its own fills fresh
        // pages while the blocks its step's predecessors freed lie unused in theirs (a DWG save
        // peaked 50-100 MB higher so, a text save up to 250 MB). With one a core, the steps share
        // what the steps before them freed; fewer would hold threads up on each other's heaps.
        if (mode == "convert") (void)mallopt(M_ARENA_MAX, static_cast<int>(brivok_base::hardware_threads()));
        // The worker threads' heaps made writable whole when they are made, not a page at a time as
        // they grow: each step is a call that holds back every thread's page faults. It costs the
        // memory a heap keeps once freed; `perf`, whose figure is memory as much as time, keeps the
        // default. A command run over a whole drawing copies its entities on every core.
        if (mode == "info" || mode == "convert" || mode == "run") (void)mallopt(M_TOP_PAD, 64 << 20);
        // Smaller stacks for the worker threads (none of their tasks recurses deeply): a read starts
        // a few hundred threads, and stacks of the system's default size (8 MB) overflow the
        // C library's cache of freed stacks, so most threads mapped a stack afresh and unmapped
        // it at their end, each a call that holds back every other thread's page faults.
        if (one_file) smaller_thread_stacks();
        // The process ends once the file is written: a DWG save's document is left to that, and
        // what the heaps hold free goes back while the disk makes the file durable.
        if (mode == "convert") {
            brivok_dwg::native::leave_documents_to_exit(true);
            brivok_base::give_back_free_memory_at_last_flush(true);
        }
        // Those modes leave the drawing to the exit too: so the groups a DWG read converts to.
        if (mode == "info" || mode == "convert") brivok_io::leave_converted_groups_to_exit(true);
    }
    const int code = brivok_cli::main(argc, argv);
    // Their drawing was left to the end: its memory goes back from every core, not from one.
    if (one_file) brivok_base::end_process(code);
    return code;
}
