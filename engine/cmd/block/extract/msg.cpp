/*
 * Formats the texts of data extraction that carry counts or paths and returns them as strings for
 * the caller to show; written() quotes its path, which keeps control characters out of the echo.
 */
#include "engine/cmd/block/extract/msg.hpp"
#include "engine/error.hpp"

#include <fmt/format.h>

#include "base/quote.hpp"

namespace brivok_engine::cmd::extract::msg {

std::string too_much(std::size_t rows, std::size_t cols) {
    return fmt::format("Too much data for a table ({} rows, {} columns).", rows, cols);
}
std::string write_failed(std::string_view path, std::string_view reason) { return brivok_engine::msg::path_error(path, reason); }
// Only a count of one drops the "s", so zero gives "0 rows extracted."
std::string extracted(std::size_t n) { return fmt::format("{} row{} extracted.", n, n == 1 ? "" : "s"); }
std::string written(std::string_view path) { return fmt::format("Written to {}.", brivok_base::quote::path(path)); }

}  // namespace brivok_engine::cmd::extract::msg
