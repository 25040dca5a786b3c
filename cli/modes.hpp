// The modes of the console program and what they share. Every mode gives success or a failure
// text; the dispatcher (cli/cli.cpp) writes the text to standard error and turns it into exit
// code 1. Failures of the engine, of the file formats and of the file system become text where
// they happen.
#pragma once

#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <string_view>

namespace brivok_cli {

using Outcome = std::expected<void, std::string>;
using Args = std::span<const std::string>;

// The usage text as a failure.
std::unexpected<std::string> usage_failure();

// The option check of info, perf, sample and commands: the first argument of at least two
// characters that begins with "--" fails with "{mode}: unknown option --{rest}".
Outcome check_options(std::string_view mode, Args args);

// The report of a file written, "wrote {path} ({bytes} bytes)" and a line feed, for standard
// error: the path quoted as messages quote it, so that a name holding a line feed or a
// terminal control stays on its one line and moves nothing.
std::string wrote(std::string_view path, std::uint64_t bytes);

Outcome mode_info(Args args);
Outcome mode_convert(Args args);
Outcome mode_run(Args args);
Outcome mode_commands(Args args);
Outcome mode_perf(Args args);
Outcome mode_sample(Args args);

}  // namespace brivok_cli
