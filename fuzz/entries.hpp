// Fuzz entry points: one function per kind of input that reaches Brivok from outside (a file, a
// client, a user at the command line). Each takes the raw bytes of one input and must never
// crash, leak, hang or trip a sanitizer, whatever they hold; each returns the lines the program
// would print for that input (error texts, warnings, echoed lines, replies), so that tests can
// hold them to the printing rules. The libFuzzer programs (fuzz/main.cpp, built by
// scripts/fuzz.sh) call them, and this library's test program replays every input ever kept in
// fuzz/regressions/ through them.
//
// Nothing here writes a file: the sessions run without the file-format hooks, so no save can
// produce bytes, and MCP requests that name a "path" anywhere are skipped.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace brivok_fuzz {

using Bytes = std::span<const std::uint8_t>;
using Lines = std::vector<std::string>;

// A DXF file as given, opened through the front door; a drawing that opens is then written as
// DXF and its model space built into a display list, as `convert` would.
Lines dxf_ascii(Bytes bytes);
// The bytes after the binary DXF sentinel (the entry puts the sentinel in front), as dxf_ascii.
Lines dxf_binary(Bytes bytes);
// A DWG file, as dxf_ascii.
Lines dwg(Bytes bytes);
// A command's JSON parameters: the first two bytes, high byte first, pick the command (its index
// in the command table, modulo its size), the rest is the parameter text, run through a session
// holding the bracket.
Lines command_json(Bytes bytes);
// Typed command lines, one per line of the input, each read as the command line reads it, in a
// session holding the bracket; a refused line does not stop the next.
Lines command_line(Bytes bytes);
// One MCP request line, handled by a server over a fresh headless session.
Lines mcp_request(Bytes bytes);
// A TrueType or OpenType file (or collection): found by a font folder scan, then a text placed
// with it and its glyphs subset as a PDF embeds them.
Lines font(Bytes bytes);
// A hatch pattern file: read, then every pattern (up to a few) drawn as a hatch of a square.
Lines hatch_pattern(Bytes bytes);
// A linetype file: read, then every linetype (up to a few) drawn along a polyline.
Lines linetype(Bytes bytes);

struct Target {
    std::string_view name;  // also the libFuzzer program's name after "fuzz_"
    Lines (*run)(Bytes bytes);
};
// Every entry point, in the order above.
std::span<const Target> targets();
// The target of that name, or null.
const Target* find(std::string_view name);

// The printing rules for a line a user sees: valid UTF-8 and no control character (the line feed
// that ends it is the printer's).
bool printable(std::string_view line);

}  // namespace brivok_fuzz
