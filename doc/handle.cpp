#include "doc/handle.hpp"

#include <algorithm>
#include <atomic>

#include "base/pages.hpp"
#include "base/parallel.hpp"
#include "base/unicode.hpp"

namespace brivok_doc {

namespace {
// Whether `count` values over a span of `span` are checked in a bitmap over the span, rather
// than sorted: handles come in a few dense runs.
bool bitmap_fits(std::uint64_t span, std::size_t count) {
    return span < std::max<std::uint64_t>(std::uint64_t{1} << 24, static_cast<std::uint64_t>(count) * 64);
}
// Below this many values `repeated_handle_in` checks on one thread.
constexpr std::size_t kParallelCheck = std::size_t{1} << 15;
}  // namespace

std::optional<std::uint64_t> repeated_handle(std::vector<std::uint64_t> values) {
    if (values.empty()) return std::nullopt;
    auto [lo_it, hi_it] = std::minmax_element(values.begin(), values.end());
    const std::uint64_t lo = *lo_it, span = *hi_it - lo;
    if (bitmap_fits(span, values.size())) {
        std::vector<std::uint64_t> bits(static_cast<std::size_t>(span / 64 + 1), 0);
        for (std::uint64_t v : values) {
            std::uint64_t k = v - lo;
            std::uint64_t& word = bits[static_cast<std::size_t>(k / 64)];
            std::uint64_t bit = std::uint64_t{1} << (k % 64);
            if ((word & bit) != 0) return v;
            word |= bit;
        }
        return std::nullopt;
    }
    std::sort(values.begin(), values.end());
    auto dup = std::adjacent_find(values.begin(), values.end());
    if (dup != values.end()) return *dup;
    return std::nullopt;
}

std::optional<std::uint64_t> repeated_handle_in(std::span<const std::span<const std::uint64_t>> runs) {
    std::size_t total = 0;
    for (const auto& r : runs) total += r.size();
    auto joined = [&] {
        std::vector<std::uint64_t> values;
        values.reserve(total);
        for (const auto& r : runs) values.insert(values.end(), r.begin(), r.end());
        return repeated_handle(std::move(values));
    };
    if (total < kParallelCheck || brivok_base::hardware_threads() < 2) return joined();
    constexpr std::size_t kPiece = std::size_t{1} << 15;
    std::vector<std::span<const std::uint64_t>> pieces;
    for (const auto& r : runs)
        for (std::size_t at = 0; at < r.size(); at += kPiece) pieces.push_back(r.subspan(at, std::min(kPiece, r.size() - at)));
    std::vector<std::pair<std::uint64_t, std::uint64_t>> bounds(pieces.size());
    brivok_base::parallel_each(pieces.size(), [&](std::size_t p) {
        auto [lo, hi] = std::minmax_element(pieces[p].begin(), pieces[p].end());
        bounds[p] = {*lo, *hi};
    });
    std::uint64_t lo = UINT64_MAX, hi = 0;
    for (const auto& [l, h] : bounds) {
        lo = std::min(lo, l);
        hi = std::max(hi, h);
    }
    // A wider range is sorted there.
    if (!bitmap_fits(hi - lo, total)) return joined();
    std::vector<std::uint64_t> bits;
    brivok_base::resize_populated(bits, static_cast<std::size_t>((hi - lo) / 64 + 1));
    std::atomic<bool> repeated{false};
    brivok_base::parallel_each(pieces.size(), [&](std::size_t p) {
        for (const std::uint64_t v : pieces[p]) {
            const std::uint64_t k = v - lo, bit = std::uint64_t{1} << (k % 64);
            if ((std::atomic_ref<std::uint64_t>(bits[static_cast<std::size_t>(k / 64)]).fetch_or(bit, std::memory_order_relaxed) & bit) != 0) {
                repeated.store(true, std::memory_order_relaxed);
                return;
            }
        }
    });
    return repeated.load() ? joined() : std::nullopt;
}

std::string Handle::hex() const {
    static constexpr char digits[] = "0123456789ABCDEF";
    char buf[16];
    std::size_t n = 0;
    std::uint64_t v = value_;
    do {
        buf[n++] = digits[v & 15];
        v >>= 4;
    } while (v != 0);
    std::string out;
    while (n > 0) out += buf[--n];
    return out;
}

std::string Handle::debug() const { return "Handle(" + std::to_string(value_) + ")"; }

std::optional<Handle> Handle::parse_hex(std::string_view text) {
    // Handle texts rarely carry spaces: a text that starts and ends with a visible ASCII
    // character has no White_Space at either end, so it needs no trimming.
    auto visible = [](char c) { return c > ' ' && c < '\x7f'; };
    std::string_view s = !text.empty() && visible(text.front()) && visible(text.back()) ? text : brivok_base::unicode::trim(text);
    if (s.empty()) return std::nullopt;
    // A leading "-" is not skipped: it fails below as a bad digit.
    if (s.front() == '+') {
        s.remove_prefix(1);
        if (s.empty()) return std::nullopt;
    }
    std::uint64_t v = 0;
    for (char c : s) {
        int d;
        if (c >= '0' && c <= '9') d = c - '0';
        else if (c >= 'a' && c <= 'f') d = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F') d = c - 'A' + 10;
        else return std::nullopt;
        if (v >> 60 != 0) return std::nullopt;  // one more digit would not fit
        v = (v << 4) | std::uint64_t(d);
    }
    return Handle(v);
}

void serialize(brivok_base::json::Sink& s, Handle h) { s.uinteger(h.value()); }

void serialize(brivok_base::json::Sink& s, const std::vector<Handle>& handles) {
    s.begin_array();
    for (Handle h : handles) s.uinteger(h.value());
    s.end_array();
}

}  // namespace brivok_doc
