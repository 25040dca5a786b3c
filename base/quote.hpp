// Outside text and numbers made safe to print inside a message. Whatever a file, a client or a
// user gave (a name, a keyword, a group code, a JSON string) can hold control characters that
// move a terminal's cursor or clear its line, bytes that are not UTF-8, or megabytes of text;
// a message that quotes it shows this form instead, so that every message is one line of valid
// UTF-8 of a readable length.
//
//   fmt::format("unknown command `{}`", quote::text(name))
//
// Standard library only, so that every library can use it.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace brivok_base::quote {

// How many characters of outside text a message shows.
inline constexpr std::size_t kMaxChars = 60;
// How many characters of a file path: as many as a path the system takes may hold, so that a
// message names the very file, yet a hostile megabyte stays out.
inline constexpr std::size_t kMaxPathChars = 4096;

// `s` as a message quotes it: tab, line feed and carriage return as \t, \n and \r, every other
// C0 control character and DEL as \xHH, the C1 controls and the characters that turn or cut a
// line of text (bidirectional controls, line and paragraph separators) as \u{HHHH}; each byte
// that starts no well-formed UTF-8 sequence as U+FFFD; and only the first `max_chars`
// characters of `s`, then "…" when there are more. The quote marks are the caller's.
std::string text(std::string_view s, std::size_t max_chars = kMaxChars);
// As text, but a line feed stays a line feed: for outside text shown on the lines it holds, as
// the text a prompt offers to edit, where every other control is made safe all the same.
std::string lines(std::string_view s, std::size_t max_chars = kMaxChars);
// A file path as a message quotes it: text(s, kMaxPathChars).
inline std::string path(std::string_view s) { return text(s, kMaxPathChars); }

// A real number as a message shows it: the shortest decimal form that reads back to the same
// double, without an exponent ("5", "0.5", "1000000000000", "0.000000000001") when that takes
// at most 24 characters, else with one ("1e-320", "-1.5e+300"); "nan", "inf" and "-inf" for
// the values that are not finite.
std::string real(double v);

}  // namespace brivok_base::quote
