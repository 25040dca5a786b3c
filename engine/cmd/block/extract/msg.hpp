// The texts of data extraction: parameter messages (wrapped in `cmd::bad` of "dataextraction"),
// plain messages, echoes and prompts.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace brivok_engine::cmd::extract::msg {

inline constexpr std::string_view kAtPoint = "`at` must be a point [x, y]";
// "Too much data for a table ({rows} rows, {cols} columns)."
std::string too_much(std::size_t rows, std::size_t cols);
// "{path}: {reason}"
std::string write_failed(std::string_view path, std::string_view reason);
// "{n} row{s} extracted."
std::string extracted(std::size_t n);
// "Written to {path}."
std::string written(std::string_view path);

inline constexpr std::string_view kInvalidKeyword = "Invalid option keyword.";
inline constexpr std::string_view kBlocksPrompt = "Enter block names to extract";
inline constexpr std::string_view kCombinePrompt = "Combine identical rows?";
inline constexpr std::string_view kWherePrompt = "Where should the data go?";
inline constexpr std::string_view kPointPrompt = "Specify insertion point of the table";
inline constexpr std::string_view kFilePrompt = "Enter file name";

}  // namespace brivok_engine::cmd::extract::msg
