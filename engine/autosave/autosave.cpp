/*
 * Holds two process-wide settings and recognises the file names that belong to autosave. The
 * settings live in function-local statics, one atomic and one behind a mutex, so they can be read
 * and set from different threads. The two name parsers share one check for the instance part, so
 * copies and locks are matched by the same rule. Their results are views into the caller's text,
 * which must outlive them.
 */
#include "engine/autosave/autosave.hpp"

#include <algorithm>
#include <atomic>
#include <charconv>
#include <mutex>

#include "base/ascii.hpp"
#include "base/unicode.hpp"

namespace brivok_engine::autosave {

namespace {

// Being a local static, the value is built on first call, so use during another file's static
// initialisation still finds 10.
std::atomic<std::uint32_t>& savetime_value() {
    static std::atomic<std::uint32_t> v{10};
    return v;
}

struct Folder {
    std::mutex lock;
    std::string text;
};

Folder& folder() {
    static Folder f;
    return f;
}

bool all_of(std::string_view s, bool (*ok)(char)) { return std::all_of(s.begin(), s.end(), ok); }
using brivok_base::ascii::is_digit;
bool hex_lower(char c) { return is_digit(c) || (c >= 'a' && c <= 'f'); }

bool is_instance(std::string_view text) {
    // Splitting at the first minus leaves a second one in the hex part, where it fails:
    // "123-ab-cd" is refused.
    const auto minus = text.find('-');
    if (minus == std::string_view::npos) return false;
    const std::string_view digits = text.substr(0, minus);
    const std::string_view hex = text.substr(minus + 1);
    return !digits.empty() && digits.size() <= 10 && all_of(digits, is_digit) && !hex.empty() && hex.size() <= 32 &&
           all_of(hex, hex_lower);
}

}  // namespace

std::uint32_t savetime() { return savetime_value().load(); }

void set_savetime(std::uint32_t value) { savetime_value().store(std::min(value, kMaxSavetime)); }

std::string savefilepath() {
    std::lock_guard guard(folder().lock);
    return folder().text;
}

void set_savefilepath(std::string_view text) {
    std::string trimmed(brivok_base::unicode::trim(text));
    // Trimming is done by now, so the lock covers just the move.
    std::lock_guard guard(folder().lock);
    folder().text = std::move(trimmed);
}

std::optional<CopyName> parse_file_name(std::string_view name) {
    constexpr std::string_view kEnding = ".sv$";
    if (!name.ends_with(kEnding)) return std::nullopt;
    const std::string_view stem = name.substr(0, name.size() - kEnding.size());
    // Cutting from the right lets the drawing keep its underscores: "my_plan_v2_123-ab12_7" gives
    // serial 7, instance "123-ab12", drawing "my_plan_v2".
    const auto last = stem.rfind('_');
    if (last == std::string_view::npos) return std::nullopt;
    const std::string_view serial_text = stem.substr(last + 1);
    const std::string_view left = stem.substr(0, last);
    const auto middle = left.rfind('_');
    if (middle == std::string_view::npos) return std::nullopt;
    CopyName out;
    out.drawing = left.substr(0, middle);
    out.instance = left.substr(middle + 1);
    if (serial_text.empty() || !all_of(serial_text, is_digit)) return std::nullopt;
    const auto [end, ec] = std::from_chars(serial_text.data(), serial_text.data() + serial_text.size(), out.serial);
    // Digits alone can still overflow: 18446744073709551616 is refused here. Leading zeros pass,
    // so "007" gives 7.
    if (ec != std::errc() || end != serial_text.data() + serial_text.size()) return std::nullopt;
    if (out.drawing.empty() || !is_instance(out.instance)) return std::nullopt;
    return out;
}

std::optional<std::string_view> parse_lock_name(std::string_view name) {
    constexpr std::string_view kEnding = ".lock";
    if (!name.ends_with(kEnding)) return std::nullopt;
    const std::string_view instance = name.substr(0, name.size() - kEnding.size());
    if (!is_instance(instance)) return std::nullopt;
    return instance;
}

}  // namespace brivok_engine::autosave
