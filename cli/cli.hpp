// The console program: argument dispatch over the modes, the usage and version texts, exit
// codes, and the rule for a standard output that fails.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace brivok_cli {

// Program entry: runs cli() and forces exit code 1 when standard output failed for a reason
// other than a broken pipe.
int main(int argc, char** argv);

// Dispatches on the first argument; returns 0 or 1.
int cli(const std::vector<std::string>& args);

// Called with the errno of every failed write to standard output; reports the first failure
// unless it is a broken pipe.
void stdout_failed(int error);

// Writes to standard output unless an earlier write failed; failures go to stdout_failed.
void print_stdout(std::string_view text);
// Writes to standard error; failures there are not checked.
void print_stderr(std::string_view text);
// One line of the session's messages to standard error, then a line feed. The messages repeat
// what drawings hold (a text's content, a layer's name), so their controls are shown escaped:
// a file's terminal controls never reach the terminal.
void print_message(std::string_view line);

extern const char* const kUsage;
extern const char* const kVersion;

}  // namespace brivok_cli
