// Bounds on what front ends hand the engine: a command's JSON parameters and a typed line, as
// files are bounded when they are read. Each input is measured whole before any of it is acted
// on, so a hostile or mistaken input costs one scan and a clear message, never a command run
// over millions of values or a line of a million entries.
//
// The parameter bounds hold on every path: the text faces parse with them (`parse_params`), and
// `Session::execute` checks the value it is given (`check_params`), whoever built it. The line
// bounds hold for `Session::cmdline`, `type_line` and every line of a script.
#pragma once

#include <cstddef>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "engine/json_fwd.hpp"

namespace brivok_engine::limits {

// The text of a command's parameters: as long as one MCP request line, so that a drawing can
// travel as base64 inside it.
inline constexpr std::size_t kParamsBytes = std::size_t{256} << 20;
// Nesting levels of parameters (the JSON layer's limit).
inline constexpr std::size_t kParamsDepth = 256;
// Values in parameters, containers and scalars alike: a polyline of a million vertices given as
// [x, y] pairs holds three million.
inline constexpr std::size_t kParamsValues = 4'000'000;
// One typed line, in bytes; a text's content typed at its prompt is the longest line expected.
inline constexpr std::size_t kLineBytes = std::size_t{1} << 20;
// Entries on one typed line (a space acts as Enter, so each space starts one more).
inline constexpr std::size_t kLineEntries = 100'000;

// Parameters given as text: longer than kParamsBytes fails before parsing; the parse stops at
// the nesting and value limits. The failure text.
std::expected<Json, std::string> parse_params(std::string_view text);
// Parameters given as a value: the failure text when it nests deeper or holds more values than
// the limits allow (the same texts the parse gives), else none.
std::optional<std::string> check_params(const Json& params);
// A typed line: the failure text when it is longer than kLineBytes, holds more than
// kLineEntries entries or is not UTF-8 text, else none.
std::optional<std::string> check_line(std::string_view line);

}  // namespace brivok_engine::limits
