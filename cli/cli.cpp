#include "cli/cli.hpp"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <limits>
#include <unistd.h>

#include <fmt/format.h>

#include "base/quote.hpp"
#include "cli/hooks.hpp"
#include "cli/modes.hpp"
#include "mcp/mode.hpp"

namespace brivok_cli {

namespace {

std::atomic<bool> g_stdout_gone{false};
bool g_stdout_error = false;

// Writes all of text to a file descriptor; returns 0 or the errno of the failure.
int write_all(int fd, std::string_view text) {
    while (!text.empty()) {
        ssize_t n = ::write(fd, text.data(), text.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        text.remove_prefix(static_cast<std::size_t>(n));
    }
    return 0;
}

}  // namespace

const char* const kVersion = "brivok-cli 0.5.0";

const char* const kUsage =
    "usage:\n"
    "  brivok-cli info FILE.dxf\n"
    "  brivok-cli convert IN.dxf OUT.(dxf|dwg|svg|png|pdf) [FRAMING]\n"
    "  brivok-cli run [FILE | --sample | --metric] [--script TEXT] [--script-file F.scr] [--cmd 'id {json}']... "
    "[--save OUT.dxf] [--export OUT.(png|svg|pdf)] [FRAMING]\n"
    "  brivok-cli commands [FILTER]\n"
    "  brivok-cli mcp [--connect HOST:PORT]\n"
    "  brivok-cli perf [N]\n"
    "  brivok-cli sample (bracket|floorplan) OUT.(dxf|dwg|svg|png)\n"
    "  brivok-cli --version\n"
    "\n"
    "image framing (png 2400x1600, svg, pdf; always model space):\n"
    "  default                  convert: fit the drawing extents.\n"
    "                           run --export: the current view if the script/commands changed it\n"
    "                           (zoom, pan, view.set...), otherwise fit the drawing extents.\n"
    "  --window x0,y0,x1,y1     show this rectangle (drawing units, x0<x1, y0<y1), centred and\n"
    "                           scaled to fit the image without distortion.\n"
    "  --view extents           always fit the drawing extents.\n"
    "  --view current           the current view (as last set by zoom/pan/view.set; a freshly\n"
    "                           opened drawing's view is its extents plus a 10% margin).";

void stdout_failed(int error) {
    if (g_stdout_gone.exchange(true)) return;
    if (error == EPIPE) return;
    print_stderr(fmt::format("brivok-cli: can't write to stdout: {}\n", std::strerror(error)));
    g_stdout_error = true;
}

void print_stdout(std::string_view text) {
    if (g_stdout_gone.load()) return;
    if (int err = write_all(STDOUT_FILENO, text)) stdout_failed(err);
}

void print_stderr(std::string_view text) { (void)write_all(STDERR_FILENO, text); }

void print_message(std::string_view line) {
    print_stderr(brivok_base::quote::lines(line, std::numeric_limits<std::size_t>::max()) + "\n");
}

std::unexpected<std::string> usage_failure() { return std::unexpected(std::string(kUsage)); }

Outcome check_options(std::string_view mode, Args args) {
    for (const auto& arg : args) {
        if (arg.size() >= 2 && arg.starts_with("--")) {
            return std::unexpected(
                fmt::format("{}: unknown option --{}", mode, brivok_base::quote::text(std::string_view(arg).substr(2))));
        }
    }
    return {};
}

std::string wrote(std::string_view path, std::uint64_t bytes) {
    return fmt::format("wrote {} ({} bytes)\n", brivok_base::quote::path(path), bytes);
}

namespace {

Outcome run_mode(const std::vector<std::string>& args) {
    if (args.empty()) return usage_failure();
    const std::string& mode = args[0];
    const Args rest = Args(args).subspan(1);
    if (mode == "info") return mode_info(rest);
    if (mode == "convert") return mode_convert(rest);
    if (mode == "run") return mode_run(rest);
    if (mode == "commands") return mode_commands(rest);
    if (mode == "perf") return mode_perf(rest);
    if (mode == "mcp") return brivok_mcp::run_mode(rest, kUsage);
    if (mode == "sample") return mode_sample(rest);
    if (mode == "--version" || mode == "-V") {
        print_stdout(std::string(kVersion) + "\n");
        return {};
    }
    return usage_failure();
}

}  // namespace

int cli(const std::vector<std::string>& args) {
    install_io();
    Outcome outcome = run_mode(args);
    if (outcome) return 0;
    print_stderr(outcome.error() + "\n");
    return 1;
}

int main(int argc, char** argv) {
    // A closed reader must show up as EPIPE on write, not kill the process.
    std::signal(SIGPIPE, SIG_IGN);
    std::vector<std::string> args(argv + 1, argv + argc);
    int code = cli(args);
    return g_stdout_error ? 1 : code;
}

}  // namespace brivok_cli
